#!/usr/bin/env bash
# Compiles every board header on its own as a board header (SWEETSWAP_BOARD_HEADER_CHECK): one
# that includes a goals or progress header, even through another board header, fails.
#   check_board_headers.sh COMPILER SOURCE_DIR RAPIDJSON_INCLUDE
set -euo pipefail
cxx=$1 src=$2 json=$3
status=0
for h in "$src"/board/include/board/*.h; do
  "$cxx" -std=c++20 -fsyntax-only -x c++ -DSWEETSWAP_GAME_CODE -DSWEETSWAP_RULES_CODE \
    -DSWEETSWAP_BOARD_HEADER_CHECK -I"$src" -I"$src/board/include" -I"$src/goals/include" \
    -I"$src/progress/include" -I"$src/platform" -I"$json" "$h" || status=1
done
exit $status

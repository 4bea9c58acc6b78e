#!/usr/bin/env bash
# Compiles every header of a folder on its own with its library's flags: a header that includes
# one of a layer above (not on the library's include path, or refusing by its macros), even
# through another header, fails.
#   check_headers.sh COMPILER HEADER_FOLDER FLAG...
set -euo pipefail
cxx=$1 dir=$2
shift 2
status=0
for h in "$dir"/*.h; do
  "$cxx" -std=c++20 -fsyntax-only -x c++ "$@" "$h" || status=1
done
exit $status

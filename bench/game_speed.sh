#!/usr/bin/env bash
# Timed command: how much faster than real time the headless game runs while the board
# cascades, and the peak resident size of a headless run.
#   bash bench/game_speed.sh [BUILD_DIR]
# Plays level 5 (a random board, seed 3) for 200 swipes with 1.5 s of game time after each, and
# prints game seconds, CPU seconds, the ratio and the peak resident size.
set -euo pipefail
build=${1:-build}
script=$(mktemp)
trap 'rm -f "$script"' EXIT
{
  echo "wait 3"
  for i in $(seq 0 199); do
    r=$(( (i * 5) % 8 )); c=$(( (i * 3) % 7 ))
    case $(( i % 2 )) in 0) d=right ;; 1) d=up ;; esac
    [ $r -eq 7 ] && d=right
    echo "swipe $r $c $d"
    echo "wait 1.5"
  done
  echo "dump"
} > "$script"
out=$( { /usr/bin/time -f "%U %S %M" "$build/sweetswap" --headless --seed 3 --level 5 \
          --data "$build/data" --settings "$(mktemp -u)" --script "$script" >/tmp/game_speed_dump.txt; } 2>&1 | tail -1)
read -r user sys rss <<<"$out"
game=$(python3 -c "import json;print(json.loads(open('/tmp/game_speed_dump.txt').read().splitlines()[-1])['time'])")
python3 - "$game" "$user" "$sys" "$rss" <<'PY'
import sys
game, user, sys_, rss = map(float, sys.argv[1:])
cpu = user + sys_
print(f"game time {game:.1f} s, CPU {cpu:.2f} s, {game / max(cpu, 1e-6):.0f}x real time, "
      f"peak resident {rss / 1024:.1f} MB")
PY

#!/usr/bin/env bash
# Timed command: the peak resident size of window runs.
#
#   bash bench/window_memory.sh [ROUNDS] [BUILD_DIR ...]     (defaults: 3, build)
#
# Four runs under Xvfb, each measured by /usr/bin/time (%M, the peak resident size): level 9 and
# level 5 opened at once (settle, three swipes each followed by settle, a second, quit), the
# normal start (the loading screen, the level map settled, a tap on level 1's button, which is
# what `press level 1` does and older builds understand too, two swipes, quit), and the round
# trip: the normal start, then back to the map (the back key), level 1 once more, back again.
# The runs load the shader programs an earlier start kept in the user's cache folder (what every
# start but the first does); COLD=1 gives each run an empty one (a first start; the driver's
# own shader cache stays where it was); COLD=fresh empties the driver's shader cache too (the very
# first start on a new account: Mesa keeps it in the same cache folder).
# SWEETSWAP_KEEP_DRIVER_CODE=1 keeps the GL driver's start-up code resident (the window drops it
# once its context is up), to measure what that saves.
# With several build folders the runs alternate, so a shared machine loads each alike; the
# median of each run kind and build is printed last, in MiB.
set -euo pipefail
rounds=${1:-3}
shift $(( $# >= 1 ? 1 : 0 ))
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(build)
for b in "${builds[@]}"; do
  [ -x "$b/sweetswap" ] || { echo "window_memory: no $b/sweetswap (build first)" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "window_memory: xvfb-run is needed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "window_memory: /usr/bin/time is needed (Debian package time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'settle\nswipe 0 2 left\nsettle\nswipe 3 3 up\nsettle\nswipe 5 4 right\nsettle\nwait 1\nquit\n' \
  >"$work/level.txt"
printf 'settle\ntap 261 170\nwait 3\nswipe 0 2 left\nwait 2\nswipe 3 3 up\nwait 2\nquit\n' \
  >"$work/start.txt"
printf 'settle\ntap 261 170\nwait 3\nswipe 0 2 left\nwait 2\nswipe 3 3 up\nwait 2\nkey back\nsettle\nwait 1\ntap 261 170\nwait 3\nswipe 3 3 up\nwait 2\nkey back\nsettle\nwait 1\nquit\n' \
  >"$work/trip.txt"
declare -A peaks
for ((r = 1; r <= rounds; r++)); do
  for b in "${builds[@]}"; do
    for run in "level 9" "level 5" "start" "round trip"; do
      case $run in
        "level 9") args=(--level 9 --script "$work/level.txt") ;;
        "level 5") args=(--level 5 --script "$work/level.txt") ;;
        start) args=(--script "$work/start.txt") ;;
        "round trip") args=(--script "$work/trip.txt") ;;
      esac
      rm -rf "$work/home" "$work/cache" && mkdir -p "$work/home"
      cache=()
      [ "${COLD:-0}" = 1 ] &&
        cache=(XDG_CACHE_HOME="$work/cache" MESA_SHADER_CACHE_DIR="${XDG_CACHE_HOME:-$HOME/.cache}")
      [ "${COLD:-0}" = fresh ] && cache=(-u MESA_SHADER_CACHE_DIR XDG_CACHE_HOME="$work/cache")
      kb=$(env "${cache[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/time -f "%M" "$b/sweetswap" --seed 1 \
             --settings "$work/home/settings.json" "${args[@]}" 2>&1 >/dev/null | tail -1)
      [[ $kb =~ ^[0-9]+$ ]] || { echo "window_memory: $b $run failed" >&2; exit 1; }
      peaks["$b|$run"]+="$kb "
      printf 'round %d %s %s: %.1f MiB (load %s)\n' "$r" "$b" "$run" "$(echo "$kb / 1024" | bc -l)" \
        "$(cut -d' ' -f1 /proc/loadavg)"
    done
  done
done
for b in "${builds[@]}"; do
  for run in "level 9" "level 5" "start" "round trip"; do
    median=$(echo ${peaks["$b|$run"]} | tr ' ' '\n' | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
    printf 'median %s %s: %.1f MiB (%d KB)\n' "$b" "$run" "$(echo "$median / 1024" | bc -l)" "$median"
  done
done

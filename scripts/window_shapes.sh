#!/usr/bin/env bash
# Screenshots of every screen in windows of several shapes, to look at with an image viewer:
#   bash scripts/window_shapes.sh [OUT] [WxH ...]
# OUT (default /tmp/sweetswap-shapes) gets a folder per size with the loading screen, the level
# map (its first view, the settings drop-down, the privacy notice), the first-play guide, a level
# in play with its pause panel and the question to leave, a first-appearance card, the win panel,
# the extra-moves offer and the loss panel. Runs the desktop build in build/ (or $BUILD_DIR)
# under xvfb-run, each run with a fresh save and window state of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
game=${BUILD_DIR:-build}/sweetswap
out=${1:-/tmp/sweetswap-shapes}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(432x640 360x780 390x844 800x800 1280x720 1920x1080)
levels="$PWD/tests/app/end_to_end/levels"

# shot SIZE NAME [game options]: plays the script on standard input, SHOT standing for the
# picture's path without its ".png".
shot() {
  local size=$1 name=$2 dir
  shift 2
  dir=$(mktemp -d)
  sed "s#SHOT#$out/$size/$name#g" > "$dir/script.txt"
  XDG_STATE_HOME=$dir XDG_DATA_HOME=$dir timeout 120 xvfb-run -a -s "-screen 0 1920x1200x24" \
    "$game" --window "$size" --settings "$dir/settings.json" "$@" --script "$dir/script.txt" \
    > /dev/null 2> "$out/$size/$name.log" || echo "$size $name: the run failed (see $out/$size/$name.log)" >&2
  rm -rf "$dir"
}

for size in "${sizes[@]}"; do
  mkdir -p "$out/$size"
  shot "$size" start <<'S'
wait 0.6
screenshot SHOT-loading.png
settle 10
screenshot SHOT-map.png
press settings
wait 1
screenshot SHOT-map-settings.png
press settings
wait 1
press privacy
wait 0.5
screenshot SHOT-privacy.png
quit
S
  shot "$size" guide --level 1 --seed 1 <<'S'
wait 2.5
screenshot SHOT.png
quit
S
  shot "$size" play --level 5 --seed 1 <<'S'
settle 10
screenshot SHOT.png
press pause
wait 1
screenshot SHOT-pause.png
press map
wait 0.6
screenshot SHOT-leave.png
quit
S
  shot "$size" card --level 6 --seed 1 <<'S'
await 10
wait 0.5
screenshot SHOT.png
quit
S
  shot "$size" win --level 3 --seed 3 --overlay "$levels" <<'S'
wait 3.5
swipe 0 3 left
settle 120
screenshot SHOT.png
quit
S
  shot "$size" loss --level 4 --seed 3 --overlay "$levels" <<'S'
wait 3.5
swipe 3 0 down
settle 10
screenshot SHOT-offer.png
press watch
wait 0.5
swipe 3 2 down
settle 10
swipe 3 4 down
settle 10
swipe 3 6 down
settle 10
swipe 7 1 down
settle 10
swipe 7 3 down
wait 8
screenshot SHOT.png
quit
S
done
echo "pictures in $out" >&2

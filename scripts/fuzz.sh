#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (coverage, address and undefined-behaviour sanitizers)
# into build-fuzz/ and runs each for SECONDS (default 60), several at once. Each target starts
# from its seeds in fuzz/corpus/<target> plus what earlier runs found (build-fuzz/corpus/), and
# puts any input that breaks it in build-fuzz/crashes/<target>/. Prints per target: executions,
# corpus size, crashes found by this run. Exits non-zero when any target found one.
#   scripts/fuzz.sh 20          # the short run scripts/test.sh does
#   scripts/fuzz.sh 3600        # an hour each
#   FUZZ_TARGETS="level_file image" FUZZ_JOBS=2 scripts/fuzz.sh 600
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSWEETSWAP_FUZZ=ON \
  -DSWEETSWAP_SDL=OFF -DSWEETSWAP_BENCH=OFF -DSWEETSWAP_WERROR=ON >/dev/null
targets=${FUZZ_TARGETS:-"level_file settings sheet animations bmfont particles tmx image script command_line vorbis curve shard tmx_files bmfont_draw particle_tiff audio level_check report map_sync program_file driver_code"}
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-8}" --target $(for t in $targets; do echo "fuzz_$t"; done) >/dev/null
cores=$(nproc)
jobs=${FUZZ_JOBS:-$(( cores / 2 > 0 ? cores / 2 : 1 ))}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
# Leaks in libraries we do not build, each with its reason, are listed there.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
run_one() {
  local t=$1 seconds=$2 build=$3
  local corpus="$build/corpus/$t" crashes="$build/crashes/$t" log="$build/logs/$t.log"
  mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
  local since="$build/logs/$t.start"
  touch "$since"
  local status=0
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" "fuzz/corpus/$t" >"$log" 2>&1 ||
    status=$?
  local runs size found
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  size=$(find "$corpus" -type f | wc -l)
  found=$(find "$crashes" -type f -newer "$since" | wc -l)  # this run's only
  printf '%-14s %12s executions  %6s corpus files  %3s crashes  (status %s)\n' \
    "$t" "${runs:-?}" "$size" "$found" "$status"
  [ "$status" = 0 ] && [ "$found" = 0 ]
}
export -f run_one
failed=0
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$build" || failed=1
if [ "$failed" != 0 ]; then
  echo "fuzz: a target failed; see $build/logs/ and $build/crashes/" >&2
  exit 1
fi

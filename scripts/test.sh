#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the unit and game tests, the window
# tests under Xvfb, the browser build in headless Chromium, the unit tests again in an address +
# undefined-behaviour sanitizer build made with clang, and each fuzz target for a short while
# (FUZZ_SECONDS, default 20; SKIP_FUZZ=1 skips).
set -euo pipefail
# A failing step ends the run at once; say which one (ctest lists its failed tests above this).
trap 'status=$?; echo "scripts/test.sh: FAILED (status $status) at line $LINENO: $BASH_COMMAND" >&2' ERR
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# CI's builds treat every compiler warning as an error.
bash scripts/build.sh -DSWEETSWAP_WERROR=ON
# Window tests need a display: run the whole suite inside one Xvfb server.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
# The browser build, played in headless Chromium (compared with the desktop build's picture),
# and the level editor beside it (drawn, checked, played, estimated against the native bot).
if [ "${SKIP_WEB:-0}" != 1 ]; then
  bash scripts/web.sh --no-serve
  node tests/web/browser_test.mjs
  node tests/web/editor_test.mjs
fi
if [ "${SKIP_SANITIZE:-0}" != 1 ]; then
  CC=clang CXX=clang++ BUILD_DIR=build-sanitize BUILD_TYPE=Debug bash scripts/build.sh \
    -DSWEETSWAP_SANITIZE=ON -DSWEETSWAP_BENCH=OFF -DSWEETSWAP_SDL=OFF -DSWEETSWAP_WERROR=ON
  ASAN_OPTIONS=detect_leaks=0 LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-suppressions.txt \
    ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)" --timeout 900
fi
if [ "${SKIP_FUZZ:-0}" != 1 ]; then
  bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
fi

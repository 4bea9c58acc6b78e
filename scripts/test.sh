#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the unit and game tests, the window
# tests under Xvfb, the browser build in headless Chromium, and the unit tests again in an address + undefined-behaviour sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# Window tests need a display: run the whole suite inside one Xvfb server.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
# The browser build, played in headless Chromium (compared with the desktop build's picture).
if [ "${SKIP_WEB:-0}" != 1 ]; then
  bash scripts/web.sh --no-serve
  node tests/web/browser_test.mjs
fi
if [ "${SKIP_SANITIZE:-0}" != 1 ]; then
  BUILD_DIR=build-asan BUILD_TYPE=Debug bash scripts/build.sh -DSWEETSWAP_SANITIZE=ON -DSWEETSWAP_BENCH=OFF -DSWEETSWAP_SDL=OFF
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 900
fi

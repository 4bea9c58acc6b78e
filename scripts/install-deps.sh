#!/usr/bin/env bash
# Installs every Debian package the build, the asset generator, the game and the tests need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
pkgs=(
  build-essential cmake pkg-config git
  libsdl2-dev libvorbis-dev libgles-dev libegl-dev
  rapidjson-dev libpugixml-dev libcli11-dev libstb-dev zlib1g-dev
  libspng-dev libturbojpeg0-dev
  # The level bot's difficulty plot.
  libcairo2-dev
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 python3-cairo python3-pil python3-numpy vorbis-tools fonts-dejavu-core fonts-quicksand
  xvfb xauth mesa-utils libgl1-mesa-dri libegl-mesa0 libgles2
  # The install test checks the desktop entry and the AppStream entry with their validators.
  desktop-file-utils appstream
  # The level bot's cluster test: a one-node Slurm with munge, and YAML for the Kubernetes
  # manifest's test.
  slurm-wlm munge python3-yaml
  # The browser build and its test: Emscripten (its JS tools need acorn), Debian's own sources
  # of the C libraries it compiles (apt-get source), Chromium driven by Playwright from npm.
  emscripten node-acorn dpkg-dev chromium
)
# Node and npm: Debian's, unless the machine already has its own (which may bundle npm).
command -v node >/dev/null || pkgs+=(nodejs)
command -v npm >/dev/null || pkgs+=(npm)
# apt-get source needs deb-src lines; add Debian's own when none are configured.
if ! grep -rqs '^deb-src\|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  cat > /etc/apt/sources.list.d/sweetswap-deb-src.sources <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  need_update=1
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ "${need_update:-0}" = 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  [ ${#missing[@]} -eq 0 ] || apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The browser test's npm packages, exactly as pinned in its lock file (no browser download:
# the test uses Debian's Chromium).
cd "$(dirname "$0")/../tests/web"
if [ ! -d node_modules/playwright-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi

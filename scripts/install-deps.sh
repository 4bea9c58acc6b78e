#!/usr/bin/env bash
# Installs every Debian package the build, the asset generator, the game and the tests need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
pkgs=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev
  rapidjson-dev libpugixml-dev libcli11-dev libstb-dev zlib1g-dev
  libspng-dev libturbojpeg0-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 python3-cairo python3-pil python3-numpy vorbis-tools fonts-dejavu-core
  xvfb xauth mesa-utils libgl1-mesa-dri libegl-mesa0 libgles2
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

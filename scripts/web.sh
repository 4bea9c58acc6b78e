#!/usr/bin/env bash
# Builds the browser version into build-web/ (index.html and everything it loads, and the level
# editor, editor.html, with its own module sweetswap-editor.*) and serves both on
# http://localhost:8080. --no-serve only builds. Needs the packages of scripts/install-deps.sh
# (Emscripten, and the deb-src lines it adds for the Debian sources of pugixml and zlib).
set -euo pipefail
cd "$(dirname "$0")/.."
serve=1
[ "${1:-}" = --no-serve ] && serve=0
root=$PWD
out=$root/build-web
deps=$out/deps
# Debian's Emscripten runs its JS tools with node and finds acorn there.
export NODE_PATH=/usr/share/nodejs
mkdir -p "$deps/include" "$out/cmake"

# pugixml, zlib, libspng, libjpeg-turbo, libogg and libvorbis from Debian's own sources,
# compiled for WebAssembly.
for pkg in pugixml zlib libspng libjpeg-turbo libogg libvorbis; do
  if [ ! -d "$deps/$pkg" ]; then
    rm -rf "$deps/src-$pkg" && mkdir -p "$deps/src-$pkg"
    (cd "$deps/src-$pkg" && apt-get source -qq "$pkg" >/dev/null 2>&1) || {
      echo "web.sh: apt-get source $pkg failed (run scripts/install-deps.sh first)" >&2
      exit 1
    }
    mv "$(find "$deps/src-$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$deps/$pkg"
    rm -rf "$deps/src-$pkg"
  fi
done
# libjpeg-turbo has a build of its own (no SIMD in WebAssembly; its size checks cannot run
# under Emscripten, so the sizes are given).
if [ ! -f "$deps/jpeg-build/libturbojpeg.a" ]; then
  emcmake cmake -S "$deps/libjpeg-turbo" -B "$deps/jpeg-build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-Oz -DNDEBUG" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_JAVA=OFF \
    -DWITH_TURBOJPEG=ON -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4 \
    >/dev/null
  cmake --build "$deps/jpeg-build" -j"${WEB_JOBS:-8}" --target turbojpeg-static >/dev/null
fi
# libogg's type header is made by its configure script; these are WebAssembly's sizes.
cat > "$deps/libogg/include/ogg/config_types.h" <<'TYPES'
#ifndef __CONFIG_TYPES_H__
#define __CONFIG_TYPES_H__
#include <stdint.h>
typedef int16_t ogg_int16_t;
typedef uint16_t ogg_uint16_t;
typedef int32_t ogg_int32_t;
typedef uint32_t ogg_uint32_t;
typedef int64_t ogg_int64_t;
typedef uint64_t ogg_uint64_t;
#endif
TYPES
# Header-only libraries come straight from the Debian packages (only their own folders, never
# the host's /usr/include as a whole).
ln -sfn /usr/include/rapidjson "$deps/include/rapidjson"

# The asset pack: the generator's output plus the level files, without build bookkeeping.
pack=$out/pack
gen=$out/pack-gen
if [ ! -f "$gen/.assets-stamp" ] || [ -n "$(find tools/assetgen -newer "$gen/.assets-stamp" -name '*.py')" ]; then
  rm -rf "$gen"
  /usr/bin/python3 tools/assetgen/assetgen.py --out "$gen" >/dev/null
  touch "$gen/.assets-stamp"
fi
rm -rf "$pack" && mkdir -p "$pack"
cp -r "$gen/." "$pack/"
cp -r data/. "$pack/"
find "$pack" -name '.*-stamp' -delete

emcmake cmake -S platform/backends/web -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release \
  -DWEB_DEPS="$deps" -DWEB_PACK="$pack" -DWEB_OUT="$out" >/dev/null
cmake --build "$out/cmake" -j"${WEB_JOBS:-8}"

# Installable and offline: the web app manifest, the icons (drawn by the asset generator) and
# the service worker, whose cache is named after a hash of everything it keeps, so a new build
# replaces the old copy on the player's phone.
/usr/bin/python3 tools/assetgen/assetgen.py --icons "$out/icon-sizes" >/dev/null
mkdir -p "$out/icons"
for n in 192 512; do cp "$out/icon-sizes/${n}x$n/apps/sweetswap.png" "$out/icons/sweetswap-$n.png"; done
cp platform/backends/web/manifest.webmanifest "$out/"
stamp=$(cd "$out" && cat index.html sweetswap.js sweetswap.wasm sweetswap.data manifest.webmanifest \
          icons/sweetswap-192.png icons/sweetswap-512.png "$root/platform/backends/web/sw.js" |
        sha256sum | cut -c1-16)
sed "s/@STAMP@/$stamp/" platform/backends/web/sw.js > "$out/sw.js"

for f in sweetswap.wasm sweetswap.js sweetswap.data sweetswap-editor.wasm sweetswap-editor.js; do
  printf '%-22s %9d bytes, %9d gzipped\n' "$f" "$(stat -c %s "$out/$f")" "$(gzip -9c "$out/$f" | wc -c)"
done

if [ $serve = 1 ]; then
  echo "Serving http://localhost:8080 (the editor: http://localhost:8080/editor.html; Ctrl-C stops)"
  cd "$out" && exec /usr/bin/python3 -m http.server 8080 --bind 127.0.0.1
fi

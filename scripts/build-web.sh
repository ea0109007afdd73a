#!/usr/bin/env bash
# Builds the browser version: the libraries (cached outside the clone, see
# scripts/build-web-deps.sh), then the game with Emscripten into
# WEB_BUILD/web, packing the resources of the desktop build NATIVE_BUILD
# (which must have been built: the resource generator runs natively).
#   scripts/build-web.sh [NATIVE_BUILD] [WEB_BUILD]   (defaults: build, build-web)
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build}
web=${2:-build-web}

if [ ! -f "$native/resources/GameAtlas_EN.plist" ]; then
  echo "build-web: no resources in $native/resources (build the desktop version first)" >&2
  exit 2
fi
./scripts/install-web.sh
# emcc's optimiser runs under node and needs Debian's node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
deps=$(./scripts/build-web-deps.sh)
emcmake cmake -S . -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARBLEGLEN_TESTS=OFF -DMARBLEGLEN_BENCH=OFF \
  -DMARBLEGLEN_WEB_DEPS="$deps" -DMARBLEGLEN_WEB_RESOURCES="$(cd "$native/resources" && pwd)" >/dev/null
cmake --build "$web" -j "${MARBLEGLEN_JOBS:-$(nproc)}"
echo "build-web: the page is in $web/web"

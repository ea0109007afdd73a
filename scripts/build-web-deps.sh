#!/usr/bin/env bash
# Builds the libraries the browser version links (SDL2 with image, ttf and
# mixer, freetype, libpng, zlib, SQLite, tinyxml2, jsoncpp) with Emscripten,
# from Debian's source packages, into a cache folder outside the clone:
#   ${MARBLEGLEN_WEB_CACHE:-~/.cache/marbleglen-web}/<key>/
# The key is made of the source packages' versions and the compiler's, so a
# cache is reused only for exactly what it was built from. Prints the prefix.
#
# Needs: emscripten, dpkg-dev, tclsh (for SQLite's amalgamation) and a deb-src
# source (scripts/install-web.sh sets these up).
set -euo pipefail

packages=(zlib libpng1.6 freetype libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer sqlite3 tinyxml2 libjsoncpp)
jobs=${MARBLEGLEN_JOBS:-$(nproc)}

versions=""
for p in "${packages[@]}"; do
  v=$(apt-cache showsrc "$p" 2>/dev/null | awk '/^Version:/ {print $2; exit}')
  if [ -z "$v" ]; then
    echo "build-web-deps: no source package $p (is a deb-src source configured? scripts/install-web.sh)" >&2
    exit 2
  fi
  versions+="$p=$v;"
done
versions+="emcc=$(emcc --version | sed -n 1p);"
# And this script itself: a changed recipe builds afresh.
versions+="recipe=$(sha256sum "$0" | cut -c1-16)"
key=$(printf '%s' "$versions" | sha256sum | cut -c1-16)
cache=${MARBLEGLEN_WEB_CACHE:-$HOME/.cache/marbleglen-web}
prefix=$cache/$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"
log=$prefix/build.log
: >"$log"
step() { echo "build-web-deps: $*" >&2; }
run() { "$@" >>"$log" 2>&1 || { echo "build-web-deps: failed: $* (see $log)" >&2; tail -20 "$log" >&2; exit 1; }; }

cd "$work"
step "fetching sources"
run apt-get source -q --download-only "${packages[@]}"
for dsc in *.dsc; do run dpkg-source --no-check -x "$dsc"; done
src() { find "$work" -maxdepth 1 -type d -name "$1-[0-9]*" | head -1; }

# emcc's optimiser runs under node and needs Debian's node modules, which a
# node from elsewhere on the PATH does not look for.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Code that throws (jsoncpp) and code that catches (the game) must agree.
export CFLAGS="-O2" CXXFLAGS="-O2 -fexceptions" LDFLAGS="-fexceptions"
cmake_lib() { # <source dir> <build dir> <cmake options...>
  local s=$1 b=$2
  shift 2
  run emcmake cmake -S "$s" -B "$b" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
  run cmake --build "$b" -j "$jobs"
  run cmake --install "$b"
}

step "zlib"
z=$(src zlib)
# zlib's CMake insists on a shared library: its files are compiled directly.
(cd "$z" && for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees \
  trees uncompr zutil; do emcc -O2 -c $f.c -o $f.o; done && emar rcs "$prefix/lib/libz.a" ./*.o) >>"$log" 2>&1
cp "$z/zlib.h" "$z/zconf.h" "$prefix/include/"
zlib=(-DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include")

step "libpng"
cmake_lib "$(src libpng1.6)" png -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_BUILD_ZLIB=OFF "${zlib[@]}" -DM_LIBRARY=""

step "freetype"
# With the zlib above: its own copy would clash with it at link time.
cmake_lib "$(src freetype)" ft -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
  -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON "${zlib[@]}"

step "SDL2"
# One thread: the page runs the game on its main thread.
cmake_lib "$(src libsdl2)" sdl -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF

step "SDL2_image"
cmake_lib "$(src libsdl2-image)" img -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF \
  -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_TIF=OFF \
  -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_AVIF=OFF "${zlib[@]}" \
  -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include"

step "SDL2_ttf"
cmake_lib "$(src libsdl2-ttf)" ttf -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF

step "SDL2_mixer"
cmake_lib "$(src libsdl2-mixer)" mix -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_WAVPACK=OFF

step "SQLite"
s=$(src sqlite3)
# Debian's source has no amalgamation: it is made natively first.
(cd "$s" && ./configure >/dev/null && make sqlite3.c) >>"$log" 2>&1
(cd "$s" && emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c sqlite3.c -o sqlite3.o &&
  emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o) >>"$log" 2>&1
cp "$s/sqlite3.h" "$prefix/include/"

step "tinyxml2"
cmake_lib "$(src tinyxml2)" xml -Dtinyxml2_BUILD_TESTING=OFF

step "jsoncpp"
cmake_lib "$(src libjsoncpp)" json -DBUILD_STATIC_LIBS=ON -DJSONCPP_WITH_TESTS=OFF \
  -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF -DJSONCPP_WITH_CMAKE_PACKAGE=ON

echo "$versions" >"$prefix/.complete"
echo "$prefix"

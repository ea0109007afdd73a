#!/usr/bin/env bash
# Installs the Debian packages the build, the game, the service and the tests need.
# Idempotent: packages already present are skipped, and apt is not touched at all
# when nothing is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git python3
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libcurl4-openssl-dev libsqlite3-dev libtinyxml2-dev libjsoncpp-dev
  libsodium-dev libcpp-httplib-dev libssl-dev libmicrohttpd-dev
  libpq-dev postgresql haproxy supervisor python3-prometheus-client
  libgtest-dev libgmock-dev libbenchmark-dev
  iproute2
  xvfb
  libmp3lame-dev libvorbis-dev libogg-dev
  fonts-droid-fallback
  fonts-wqy-microhei
  python3-fonttools
  clang-format
  default-jdk-headless
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"

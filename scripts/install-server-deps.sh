#!/usr/bin/env bash
# Installs the Debian packages an operator needs to build and run the game
# service alone (scripts/cluster.sh): the compiler, the service's libraries,
# PostgreSQL, HAProxy and the process manager. Nothing of the game (SDL, a
# JDK, clang). Idempotent: apt is not touched when nothing is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3 curl
  libsqlite3-dev libtinyxml2-dev libjsoncpp-dev libsodium-dev libmicrohttpd-dev libpq-dev
  postgresql haproxy supervisor
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"

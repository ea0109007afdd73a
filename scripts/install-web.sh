#!/usr/bin/env bash
# Installs what the browser version needs beside scripts/install-deps.sh's list:
# Emscripten, Chromium (for its tests), the tools that unpack and prepare
# Debian's source packages, and a deb-src source so apt-get source finds them.
# Idempotent: nothing is touched when all of it is there.
set -euo pipefail

packages=(emscripten chromium dpkg-dev tcl xz-utils)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done

# Source packages come from the same suites as the binary ones.
sources=/etc/apt/sources.list.d/marbleglen-src.sources
need_update=0
if ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version:'; then
  if [ ! -f "$sources" ]; then
    . /etc/os-release
    echo "Adding a deb-src source for ${VERSION_CODENAME} ($sources)"
    $SUDO tee "$sources" >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: ${VERSION_CODENAME} ${VERSION_CODENAME}-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  fi
  need_update=1
fi
if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ]; then
  $SUDO apt-get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

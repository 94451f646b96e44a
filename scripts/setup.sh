#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test Tovrel.
#   scripts/setup.sh [--windows]
set -euo pipefail
packages=(build-essential cmake pkg-config zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev xvfb xauth clang libclang-rt-14-dev nlohmann-json3-dev libspng-dev time)
# --windows: also the MinGW-w64 cross build (cmake/mingw-w64.cmake) and Wine
# to run its programs (scripts/win32-window-test.sh, scripts/screenshot-win32.sh).
if [ "${1:-}" = "--windows" ]; then
  packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine wine64 fonts-wine)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test Tovrel.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(build-essential cmake pkg-config zlib1g-dev libdeflate-dev libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev xvfb xauth clang libclang-rt-14-dev nlohmann-json3-dev libspng-dev time
          desktop-file-utils appstream man-db lintian  # these check the installation and the package
          imagemagick python3-pil optipng  # paint tools that edit frames in the tests of the way back
          pybind11-dev python3-dev python3-numpy python3-venv python3-pytest)  # the Python module and its tests
# The Windows build: MinGW-w64 with zlib, GoogleTest's sources, and Wine to run it
# (with its recommended libraries and fonts, which its windows and boxes need).
windows_packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine wine64 fonts-wine)
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
updated=no
# install [apt-get options] -- packages: installs those that are missing.
install() {
  local options=()
  while [ "$1" != "--" ]; do options+=("$1"); shift; done
  shift
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ $updated = no ]; then $SUDO apt-get update -q; updated=yes; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${options[@]}" "${missing[@]}"
}
install --no-install-recommends -- "${packages[@]}"
if [ "${TOVREL_WINDOWS:-yes}" = yes ]; then
  install -- "${windows_packages[@]}"
fi
# The browser tests: Debian's Chromium (driven by playwright-core from npm;
# no browser is ever downloaded), node with npm (Debian's, unless a node is
# there already) and the npm packages locked in tests/browser/package-lock.json.
if [ "${TOVREL_BROWSER:-yes}" = yes ]; then
  install --no-install-recommends -- chromium
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    install --no-install-recommends -- nodejs npm
  fi
  lock=tests/browser/package-lock.json
  if [ ! -f tests/browser/node_modules/.package-lock.json ] || [ $lock -nt tests/browser/node_modules/.package-lock.json ]; then
    (cd tests/browser && npm ci --no-audit --no-fund)
  fi
fi

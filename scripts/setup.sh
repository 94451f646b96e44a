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
# libdeflate for the Windows build: Debian has no MinGW-w64 package of it, so
# its Debian source package (bookworm's) is fetched into build-deps/libdeflate
# and the cross build compiles it. apt-get reads the source index through
# lists of its own there, leaving the machine's sources as they are.
# The address of the Debian archive that apt installs bookworm from here, as
# its sources name it (a .sources file's URIs, or a sources.list line).
debian_archive() {
  local uri
  uri=$(awk '/^URIs:/ { u = $2 } /^Suites:/ && / bookworm( |$)/ && u { print u; exit }' \
          /etc/apt/sources.list.d/*.sources 2>/dev/null)
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $0 ~ / bookworm / { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }' \
            /etc/apt/sources.list)
  fi
  printf '%s' "$uri"
}
libdeflate_source() {
  local deps=$PWD/build-deps dest=$PWD/build-deps/libdeflate
  [ -f "$dest/libdeflate.h" ] && return 0
  local apt="$deps/apt" options
  mkdir -p "$apt/lists/partial" "$deps/fetch"
  # The sources of the Debian archive this machine installs from, with its keys.
  local archive
  archive=$(debian_archive)
  if [ -z "$archive" ]; then
    echo "setup: no Debian archive found in apt's sources: the Windows build deflates with zlib alone" >&2
    return 0
  fi
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive bookworm main" >"$apt/sources.list"
  options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/none"
           -o "Dir::State::Lists=$apt/lists" -o "APT::Sandbox::User=$(id -un)")
  if ! apt-get -q "${options[@]}" update >/dev/null ||
     ! (cd "$deps/fetch" && apt-get -q "${options[@]}" source libdeflate >/dev/null 2>&1); then
    echo "setup: libdeflate's Debian source could not be fetched: the Windows build deflates with zlib alone" >&2
    rm -rf "$deps/fetch"
    return 0
  fi
  local unpacked
  unpacked=$(find "$deps/fetch" -mindepth 1 -maxdepth 1 -type d -name 'libdeflate-*' | head -n 1)
  if [ -z "$unpacked" ] || [ ! -f "$unpacked/libdeflate.h" ]; then
    echo "setup: libdeflate's Debian source did not unpack: the Windows build deflates with zlib alone" >&2
    rm -rf "$deps/fetch"
    return 0
  fi
  rm -rf "$dest"
  mv "$unpacked" "$dest"
  rm -rf "$deps/fetch"
}
if [ "${TOVREL_WINDOWS:-yes}" = yes ]; then
  install -- "${windows_packages[@]}"
  libdeflate_source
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

#!/usr/bin/env bash
# The Debian package of a build folder (default: build): packs it with
# cpack -G DEB and checks what it holds, depends on and recommends, and
# lintian's verdict (no error; its warnings are printed); then, as root and
# only when no tovrel package is installed yet, installs it with apt-get,
# runs tovrel-cli from PATH in a clean folder and on the demo, and removes
# the package again.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
app_id=$(sed -n 's/^TOVREL_APP_ID:STRING=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb=$build/tovrel_${version}_$arch.deb

rm -f "$deb"
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
[ -f "$deb" ] || { echo "FAIL: cpack wrote no $deb" >&2; exit 1; }
echo "$deb: $(du -k "$deb" | cut -f1) KiB"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# What it holds: the programs, stripped, and the files below /usr/share.
contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort)
for path in /usr/bin/tovrel /usr/bin/tovrel-cli "/usr/share/applications/$app_id.desktop" \
  "/usr/share/metainfo/$app_id.metainfo.xml" /usr/share/icons/hicolor/scalable/apps/tovrel.svg \
  /usr/share/icons/hicolor/128x128/apps/tovrel.png /usr/share/man/man1/tovrel-cli.1.gz \
  /usr/share/man/man1/tovrel.1.gz /usr/share/bash-completion/completions/tovrel-cli \
  /usr/share/doc/tovrel/guide.md /usr/share/doc/tovrel/the-way-back.md /usr/share/doc/tovrel/copyright \
  /usr/share/doc/tovrel/changelog.gz; do
  grep -qx -- "$path" <<<"$contents" || fail "$deb does not hold $path"
done
[ -z "$(grep -v '^/usr/' <<<"$contents")" ] || fail "$deb holds files outside /usr: $(grep -v '^/usr/' <<<"$contents")"

# What it depends on: the libraries the programs link, with versions.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for package in libc6 libstdc++6 zlib1g libqt6widgets6 libqt6gui6 libqt6core6; do
  grep -qxF "$package" <<<"$names" || fail "Depends lacks $package"
done

# bash-completion, which the completion needs, is recommended (so apt installs it).
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -qxF bash-completion <<<"$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$recommends")" ||
  fail "Recommends [$recommends] lacks bash-completion"

# Debian's own checks of the package: no error; the rest is shown.
command -v lintian >/dev/null || fail "lintian is not installed: apt-get install lintian (./scripts/setup.sh installs it)"
lintian_log=$build/lintian.log
lintian --fail-on error --display-info --pedantic "$deb" >"$lintian_log" 2>&1 || { cat "$lintian_log" >&2; fail "lintian finds errors in $deb"; }
grep -E "^[EWIP]: " "$lintian_log" | sed "s/^/lintian: /" || true
echo "lintian: no error ($(grep -c '^W: ' "$lintian_log" || true) warnings)"

if [ "$(id -u)" -ne 0 ]; then
  echo "Not root: the package is checked, not installed."
  exit 0
fi
if dpkg-query -W -f='${Status}' tovrel 2>/dev/null | grep -q "install ok installed"; then
  echo "A tovrel package is installed on this machine: it is left alone, the package is not installed."
  exit 0
fi

work=$(mktemp -d)
cleanup() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 tovrel >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
# (Without what it recommends: the machine gets nothing it did not have.)
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 "$(realpath "$deb")" \
  >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install $deb"; }

[ "$(command -v tovrel-cli)" = /usr/bin/tovrel-cli ] || fail "tovrel-cli is not found on PATH as /usr/bin/tovrel-cli"
mkdir "$work/clean"
[ "$(cd "$work/clean" && tovrel-cli --version)" = "tovrel-cli $version" ] || fail "tovrel-cli --version in a clean folder"
[ -z "$(ls -A "$work/clean")" ] || fail "tovrel-cli --version wrote into the current folder"
# (A machine whose dpkg leaves out manual pages, as small container images do, has none to find.)
if [ -f /usr/share/man/man1/tovrel-cli.1.gz ]; then
  [ "$(man -w tovrel-cli)" = /usr/share/man/man1/tovrel-cli.1.gz ] || fail "man does not find tovrel-cli(1)"
fi
# (The desktop entry and metainfo it installs are the build's, validated by the suite's install.desktop.)

# The installed program on the demo: its own folder is no output root, the
# current folder is (the demo's lists lie below output/, given with --root).
before=$(ls /usr/bin | md5sum)
"$build/tools/tovrel-mkdemo" "$work/demo" >/dev/null
(cd "$work/demo" && tovrel-cli --quiet WholeH3bitmaplod >/dev/null) || fail "tovrel-cli WholeH3bitmaplod on the demo"
ls "$work/demo/gamebitmaps/"*.bmp >/dev/null 2>&1 || fail "no images written below the demo folder"
(cd "$work/demo" && tovrel-cli --quiet --root output sprites.sll >/dev/null) || fail "tovrel-cli --root output sprites.sll"
[ "$(ls /usr/bin | md5sum)" = "$before" ] || fail "the installed tovrel-cli wrote into /usr/bin"
echo "Installed with apt-get, ran from PATH and removed: $(basename "$deb")"

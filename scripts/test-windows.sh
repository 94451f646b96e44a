#!/usr/bin/env bash
# Builds the Windows programs with MinGW-w64 and tests them under Wine,
# headless: the unit and end-to-end suite, the native window driven through
# its controls, and the demo exported by tovrel-cli.exe compared byte for byte
# with what the Linux build writes. Then packs the zip for Windows users.
# Expects the Linux build in build/ (scripts/test.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

echo "== Windows: cross build"
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTOVREL_BUILD_WINDOW=OFF -DTOVREL_BUILD_BENCH=OFF >/dev/null
cmake --build build-win -j"$(nproc)"

# A Wine of our own, made afresh, quiet.
export WINEPREFIX=$root/build-win/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
wineboot --init >/dev/null 2>&1 || true

echo "== Windows: the suite under Wine"
wine build-win/tests/tovrel_tests.exe --gtest_brief=1

if [ -x scripts/win32-window-test.sh ]; then
  echo "== Windows: the native window under Wine"
  ./scripts/win32-window-test.sh
fi

echo "== Windows: the demo, byte for byte as on Linux"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/tools/tovrel-mkdemo "$work/linux" >/dev/null
cp -r "$work/linux" "$work/windows"
entries=(Mapobjects WholeH3spritelod WholeH3bitmaplod sprites.sll images.bll)
(cd "$work/linux" && for e in "${entries[@]}"; do "$root/build/frontends/cli/tovrel-cli" --root output "$e"; done) \
  >"$work/linux.out"
(cd "$work/windows" && for e in "${entries[@]}"; do wine "$root/build-win/frontends/cli/tovrel-cli.exe" --root output "$e"; done) \
  >"$work/windows.out"
diff "$work/linux.out" "$work/windows.out"
diff -r "$work/linux/output" "$work/windows/output"
echo "$(find "$work/windows/output" -type f | wc -l) files, the same bytes, the same captions"

echo "== Windows: the zip"
(cd build-win && cpack -G ZIP >/dev/null)
ls build-win/*.zip

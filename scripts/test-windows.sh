#!/usr/bin/env bash
# Builds the Windows programs with MinGW-w64 and tests them under Wine,
# headless: the unit and end-to-end suite, the native window driven through
# its controls (on Xvfb), and the demo exported by tovrel-cli.exe compared
# byte for byte with what the Linux build writes. Then packs the zip for
# Windows users. Expects the Linux build in build/ (scripts/test.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
start=$SECONDS

echo "== Windows: cross build"
# Only what the steps below run: the two test programs (which bring the
# tools their tests start) and the two programs of the zip; cpack packs
# without building everything first.
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTOVREL_BUILD_WINDOW=OFF -DTOVREL_BUILD_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build build-win -j"$(nproc)" --target tovrel_tests tovrel_win32window_tests tovrel-cli tovrel

# Wine runs as an ordinary user where it can: root writes through every
# permission, so a read-only file would not refuse a write as on Windows.
# Each run starts from a Wine prefix made afresh.
wine_user=""
if [ "$(id -u)" -eq 0 ]; then
  id tovrel-wine >/dev/null 2>&1 || useradd --create-home --shell /bin/bash tovrel-wine
  if runuser -u tovrel-wine -- test -x "$root/build-win/tests/tovrel_tests.exe" -a -r "$root/docs/guide.md"; then
    wine_user=tovrel-wine
  else
    echo "(the checkout is closed to other users: Wine runs as root)"
  fi
fi
if [ -n "$wine_user" ]; then
  wine_home=$(runuser -u "$wine_user" -- sh -c 'echo $HOME')
  prefix=$wine_home/tovrel-wine
  in_prefix() { local p=$1; shift; runuser -u "$wine_user" -- env WINEPREFIX="$p" WINEDEBUG=-all "$@"; }
else
  prefix=$root/build-win/wine
  in_prefix() { local p=$1; shift; env WINEPREFIX="$p" WINEDEBUG=-all "$@"; }
fi
as_wine() { in_prefix "$prefix" "$@"; }
# The demo's prefix (Wine as the caller, below) is made meanwhile.
export WINEDEBUG=-all
demo_prefix=$root/build-win/wine-demo
(export WINEPREFIX=$demo_prefix; [ -d "$WINEPREFIX" ] || { wineboot --init >/dev/null 2>&1; wineserver -w; } || true) &
demo_prefix_made=$!
as_wine sh -c 'rm -rf "$WINEPREFIX" && wineboot --init >/dev/null 2>&1; wineserver -w' || true

echo "== Windows: the suite under Wine"
# One case is left to the Linux run: its 65,535 list files take Wine some
# 12 minutes to create (Wine reads the whole folder for each new name to
# match letter case); the code it checks is the same on both systems.
# The suite runs in four shards at once (GoogleTest's sharding), each in a
# copy of the prefix: one Wine server for all of them would keep them
# waiting on it; four take well under half the time of one, even on two
# cores.
shards=4
as_wine sh -c 'for i in $(seq 1 $(($0 - 1))); do rm -rf "$WINEPREFIX-$i" && cp -a "$WINEPREFIX" "$WINEPREFIX-$i"; done' $shards
logs=$(mktemp -d)
declare -a shard_pid
for i in $(seq 0 $((shards - 1))); do
  shard_prefix=$prefix
  [ "$i" -eq 0 ] || shard_prefix=$prefix-$i
  in_prefix "$shard_prefix" env GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX="$i" \
    sh -c 'cd "$(dirname "$WINEPREFIX")" && exec wine "$0" --gtest_brief=1 "$1"' \
    "$root/build-win/tests/tovrel_tests.exe" --gtest_filter=-ConfigurationTest.ListFileNamesStopBeforeTheirEntriesLeave16Bits \
    >"$logs/$i" 2>&1 </dev/null &
  shard_pid[$i]=$!
done
failed=0
for i in $(seq 0 $((shards - 1))); do
  status=0
  wait "${shard_pid[$i]}" || status=$?
  echo "-- shard $((i + 1)) of $shards"
  cat "$logs/$i"
  [ "$status" -eq 0 ] || failed=1
done
rm -rf "$logs"
for i in $(seq 1 $((shards - 1))); do
  in_prefix "$prefix-$i" sh -c 'wineserver -w; rm -rf "$WINEPREFIX"' || true
done
[ "$failed" -eq 0 ] || { echo "the suite under Wine failed" >&2; exit 1; }

echo "== Windows: the native window under Wine"
as_wine "$root/scripts/win32-window-test.sh" "$root/build-win/tests/win32/tovrel_win32window_tests.exe" --gtest_brief=1

echo "== Windows: the demo, byte for byte as on Linux"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/tools/tovrel-mkdemo "$work/linux" >/dev/null
cp -r "$work/linux" "$work/windows"
entries=(Mapobjects WholeH3spritelod WholeH3bitmaplod sprites.sll images.bll)
(cd "$work/linux" && for e in "${entries[@]}"; do "$root/build/frontends/cli/tovrel-cli" --root output "$e"; done) \
  >"$work/linux.out"
wait "$demo_prefix_made"
export WINEPREFIX=$demo_prefix
(cd "$work/windows" && for e in "${entries[@]}"; do wine "$root/build-win/frontends/cli/tovrel-cli.exe" --root output "$e"; done) \
  >"$work/windows.out"
diff "$work/linux.out" "$work/windows.out"
diff -r "$work/linux/output" "$work/windows/output"
echo "$(find "$work/windows/output" -type f | wc -l) files written, the same bytes and captions as on Linux"

echo "== Windows: the zip, unzipped and set up as its README.txt says"
rm -f build-win/tovrel-*-windows-x64.zip
(cd build-win && cpack -G ZIP >/dev/null)
zip=$(ls build-win/tovrel-*-windows-x64.zip)
# Step 1: unzipped into a folder of its own, the programs lie right there.
tovrel="$work/Tovrel"
mkdir "$tovrel"
(cd "$tovrel" && cmake -E tar xf "$root/$zip")
zipped=(tovrel.exe tovrel-cli.exe README.txt guide.txt Tovrel.ini.example)
# Programs that hold libdeflate carry its licence notice.
[ -f build-deps/libdeflate/libdeflate.h ] && zipped+=(libdeflate-COPYING.txt)
for f in "${zipped[@]}"; do
  [ -f "$tovrel/$f" ] || { echo "the zip holds no $f at its top level" >&2; exit 1; }
done
grep -q 'tovrel-cli --init "C:\\Games\\MyGame"' "$tovrel/README.txt" ||
  { echo "README.txt no longer says: tovrel-cli --init \"C:\\Games\\MyGame\"" >&2; exit 1; }
# Step 2: in that folder, --init for a game folder (the demo's), then a job.
build/tools/tovrel-mkdemo "$work/mygame" >/dev/null
game="Z:$(echo "$work/mygame/game" | tr / '\\')"
# What they print is shown only when they fail.
(cd "$tovrel" && wine "$tovrel/tovrel-cli.exe" --init "$game" && wine "$tovrel/tovrel-cli.exe" 2) \
  >"$work/zip.out" 2>"$work/zip.err" && [ "$(tail -n 1 "$work/zip.out")" = "Tovrel - done !" ] ||
  { cat "$work/zip.out" "$work/zip.err"; echo "the zip's programs did not set up and run as README.txt says" >&2; exit 1; }
written=$(find "$tovrel" -name '*.bmp' | wc -l)
[ "$written" -gt 0 ] || { echo "tovrel-cli.exe 2 wrote no file below the unzipped folder" >&2; exit 1; }
echo "$zip: unzipped, --init and job 2 wrote $written files"
echo "Windows: every test passed in $((SECONDS - start)) s."

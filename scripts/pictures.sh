#!/usr/bin/env bash
# Makes the pictures of the README's "PNG and sprite sheets" section from the
# demo installation: one sprite sheet with its JSON and two PNG frames, as
# tovrel-cli --format png --sheets writes them for the Mapobjects entry.
#
#   docs/sheet-letters.png   mapobjects/Banners/letters.png
#   docs/sheet-letters.json  mapobjects/Banners/letters.json
#   docs/frame-letter_T.png  mapobjects/Banners/letters/letter_T.png
#   docs/frame-circle2.png   mapobjects/Beacons/circle/circle2.png
#
# Set TOVREL_NO_BUILD=1 to use the binaries already in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${TOVREL_NO_BUILD:-}" ]; then
  TOVREL_WINDOWS=no ./scripts/setup.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$(nproc)" --target tovrel-cli tovrel-mkdemo
fi
docs="$PWD/docs"
cli="$PWD/build/frontends/cli/tovrel-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

build/tools/tovrel-mkdemo "$work/demo" >/dev/null
cd "$work/demo"
"$cli" --quiet --root png-output --format png --sheets Mapobjects >/dev/null
out=png-output/mapobjects
cp "$out/Banners/letters.png" "$docs/sheet-letters.png"
cp "$out/Banners/letters.json" "$docs/sheet-letters.json"
cp "$out/Banners/letters/letter_T.png" "$docs/frame-letter_T.png"
cp "$out/Beacons/circle/circle2.png" "$docs/frame-circle2.png"
echo "Pictures written to docs/: sheet-letters.png, sheet-letters.json, frame-letter_T.png, frame-circle2.png"

#!/usr/bin/env bash
# Installs what is missing, builds tovrel-cli, the window tovrel and the demo
# generator, writes the demo installation into demo/ and runs every job on it
# with tovrel-cli.
set -euo pipefail
cd "$(dirname "$0")/.."
TOVREL_WINDOWS=no TOVREL_BROWSER=no ./scripts/setup.sh  # the Windows toolchain and the browser are for the tests
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target tovrel-cli tovrel tovrel-mkdemo
rm -rf demo
build/tools/tovrel-mkdemo demo
cli="$PWD/build/frontends/cli/tovrel-cli"
cd demo
echo "== Entries offered"
"$cli" --root output
for entry in Mapobjects WholeH3spritelod WholeH3bitmaplod sprites.sll images.bll; do
  echo "== $entry"
  "$cli" --root output "$entry"
done
echo
echo "The BMP files are in $PWD/output/:"
(cd output && find . -name '*.bmp' | sort | sed 's|^\./|  |')
echo
echo "The window, on a desktop:"
echo "  cp build/frontends/window/tovrel demo/output/ && (cd demo && output/tovrel)"

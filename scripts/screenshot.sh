#!/usr/bin/env bash
# Takes docs/window.png: the window opened on the demo installation, as an X
# server without a window manager (Xvfb) shows it, so without a frame. Then
# docs/pictures/first-run.png: the window's first start in a folder without
# Tovrel.ini, where Qt's folder dialog asks for the game folder.
#
# The window's program folder (output root and base of the lists folder) is
# the folder of its executable, so a copy of it goes into demo/output/, the
# folder the demo uses as the output root.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f demo/Tovrel.ini ] || ./scripts/demo.sh
TOVREL_WINDOWS=no ./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target tovrel tovrel-screengrab
cp build/frontends/window/tovrel demo/output/tovrel
mkdir -p docs

# The window opens at 245, 77 with a client area of 236 x 22.
xvfb-run -a -s "-screen 0 640x200x24" bash -c '
  set -euo pipefail
  (cd demo && QT_QPA_PLATFORM=xcb exec output/tovrel) &
  window=$!
  status=0
  QT_QPA_PLATFORM=xcb build/frontends/window/tovrel-screengrab 245 77 236 22 docs/window.png || status=$?
  kill "$window"
  wait "$window" 2>/dev/null || true
  exit "$status"
'
echo "Screenshot written to docs/window.png"

# The first start: a player's folder with the program and a folder of games
# (the demo's game as "My Game"), no Tovrel.ini, which is also the home
# folder the dialog's side bar shows. The dialog opens on that folder; the
# screen is grabbed whole once the folder list has been read, and cut to the
# dialog (the bare screen around it is black). The folder has a fixed,
# neutral name, since the dialog shows its path.
command -v convert >/dev/null || ./scripts/setup.sh
work="${TMPDIR:-/tmp}/tovrel-first-run"
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
build/tools/tovrel-mkdemo "$work/demo" >/dev/null
mkdir -p "$work/Player/Games" docs/pictures
mv "$work/demo/game" "$work/Player/Games/My Game"
cp build/frontends/window/tovrel "$work/Player/"
touch -d 2024-05-04T10:00 "$work/Player/Games"
xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  set -euo pipefail
  (cd "$1" && HOME="$1" QT_QPA_PLATFORM=xcb exec ./tovrel) &
  window=$!
  sleep 2
  status=0
  QT_QPA_PLATFORM=xcb build/frontends/window/tovrel-screengrab 0 0 800 600 "$2" || status=$?
  kill "$window"
  wait "$window" 2>/dev/null || true
  exit "$status"
' bash "$work/Player" "$work/screen.png"
convert "$work/screen.png" -trim +repage docs/pictures/first-run.png
echo "Screenshot written to docs/pictures/first-run.png"

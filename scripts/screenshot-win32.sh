#!/usr/bin/env bash
# Takes docs/pictures/window-wine.png: tovrel.exe, cross-built for Windows,
# opened under Wine on the demo installation; then
# docs/pictures/first-run-wine.png: its first start in a folder without
# Tovrel.ini, where the shell's folder dialog asks for the game folder. No window manager runs under
# Xvfb, so Wine shows the window inside a desktop of its own, where it draws
# the frame itself: the picture shows the frame and caption bar as well.
#
# The window's program folder (output root and base of the lists folder) is
# the folder of its executable, so the program goes into demo/output/, the
# folder the demo uses as the output root. Wine runs in a prefix of its own,
# made for this run and removed after it.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
./scripts/setup.sh
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DTOVREL_BUILD_WINDOW=OFF -DTOVREL_BUILD_BENCH=OFF >/dev/null
cmake --build build-win -j2 --target tovrel tovrel-mkdemo
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target tovrel-screengrab
mkdir -p docs/pictures

work="$(mktemp -d)"
export WINEPREFIX="$work/wine" WINEDEBUG=-all
display_file="$work/display"
xvfb="" program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  wineserver -k 2>/dev/null || true  # this run's prefix only
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
[ -s "$display_file" ] || { echo "screenshot-win32: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$display_file")"

# The demo installation, written by the Windows build of the demo generator
# (its first run also makes the prefix).
(cd "$work" && wine "$root/build-win/tools/tovrel-mkdemo.exe" demo)
cp build-win/frontends/win32/tovrel.exe "$work/demo/output/"
# Debian's Wine does not load the fonts of its own data folder; the frame's
# buttons are drawn with Marlett.
ln -sf /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf"

(cd "$work/demo" && exec wine explorer /desktop=Tovrel,640x240 output/tovrel.exe) &
program=$!
# The frame's top-left corner is at 245, 77; its outer size is 244 x 49 under
# Wine's default metrics. The picture has a margin of 8 pixels around it.
QT_QPA_PLATFORM=xcb build/frontends/window/tovrel-screengrab 237 69 260 65 docs/pictures/window-wine.png
echo "Screenshot written to docs/pictures/window-wine.png"

# The first start: tovrel.exe alone in C:\Tovrel, as unzipped there, the
# demo's game in C:\Games\My Game, no Tovrel.ini. The folder dialog opens on
# C:\Tovrel in a desktop of its own, which is grabbed whole once the dialog
# has been drawn and cut to the dialog (the desktop around it is one colour).
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
wineserver -k 2>/dev/null || true  # this run's prefix only
drive_c="$WINEPREFIX/drive_c"
mkdir -p "$drive_c/Tovrel" "$drive_c/Games"
cp build-win/frontends/win32/tovrel.exe "$drive_c/Tovrel/"
cp -r "$work/demo/game" "$drive_c/Games/My Game"
(cd "$drive_c/Tovrel" && exec wine explorer /desktop=FirstRun,800x600 tovrel.exe) &
program=$!
sleep 3
QT_QPA_PLATFORM=xcb build/frontends/window/tovrel-screengrab 0 0 800 600 "$work/first-run.png"
convert "$work/first-run.png" -trim +repage docs/pictures/first-run-wine.png
echo "Screenshot written to docs/pictures/first-run-wine.png"

#!/usr/bin/env bash
# Takes docs/window.png: the window opened on the demo installation, as an X
# server without a window manager (Xvfb) shows it, so without a frame.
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

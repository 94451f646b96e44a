#!/usr/bin/env bash
# Runs the Win32 window's tests under Wine on a private X server (Xvfb).
#
#   scripts/win32-window-test.sh [TESTS.exe [GTEST OPTIONS...]]
#
# Without TESTS.exe it first cross-builds tovrel_win32window_tests in
# build-win/. Exits with the tests' status. WINEPREFIX may name the Wine
# prefix to use (default /tmp/wineprefix-win32; made on first use).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ $# -ge 1 ]; then
  exe="$1"
  shift
else
  "$root/scripts/setup.sh"
  cmake -S "$root" -B "$root/build-win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTOVREL_BUILD_WINDOW=OFF -DTOVREL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$root/build-win" -j2 --target tovrel_win32window_tests
  exe="$root/build-win/tests/win32/tovrel_win32window_tests.exe"
fi
export WINEPREFIX="${WINEPREFIX:-/tmp/wineprefix-win32}"
export WINEDEBUG="${WINEDEBUG:--all}"

# An X server on the first free display: Xvfb picks it and writes its number.
display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "win32-window-test: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$display_file" ] || { echo "win32-window-test: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$display_file")"

# No window manager runs, so Wine need not wait for one to map or unmap each
# window (some two seconds per test otherwise).
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

status=0
wine "$exe" "$@" || status=$?
# The prefix's Wine processes end before their X server does.
timeout 30 wineserver -w || true
exit "$status"

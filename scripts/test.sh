#!/usr/bin/env bash
# Sets up, builds and runs every test: the suite as shipped, its Debian
# package (installed and removed again when run as root), the suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer, every fuzz target
# over its seeds and regression inputs, and the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
start=$SECONDS

echo "== Build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
export TOVREL_REQUIRE_BROWSER=1  # setup.sh installed the browser tests' needs: a skip would hide a fault
export TOVREL_REQUIRE_EDITORS=1  # and the paint tools of the pictures' tests
ctest --test-dir build --output-on-failure -j"$(nproc)"

echo "== The way back's writers killed at random moments"
./scripts/kill-test.sh build

echo "== The exports killed at random moments, and two at once"
./scripts/export-kill-test.sh build

echo "== The Debian package"
./scripts/test-deb.sh build

echo "== Build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_SANITIZE=ON -DTOVREL_BUILD_WINDOW=OFF \
  -DTOVREL_BUILD_BENCH=OFF -DTOVREL_BROWSER_TESTS=OFF >/dev/null
cmake --build build-asan -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)"

echo "== Fuzz targets over their seeds and regression inputs"
./scripts/fuzz-replay.sh

echo "== The Windows build under Wine"
./scripts/test-windows.sh

echo "Every test passed in $((SECONDS - start)) s."

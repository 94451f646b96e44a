#!/usr/bin/env bash
# Sets up, builds and runs every test: the suite as shipped, its Debian
# package (installed and removed again when run as root), the suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer in a clang build whose
# fuzz targets then run over their seeds and regression inputs, and the
# Windows build under Wine. The time of each step is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
start=$SECONDS
steps=""
step_start=$SECONDS
# Notes how long the step just ended took; all are printed at the end.
step_done() {
  steps+="  $1: $((SECONDS - step_start)) s"$'\n'
  step_start=$SECONDS
}

echo "== Build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
export TOVREL_REQUIRE_BROWSER=1  # setup.sh installed the browser tests' needs: a skip would hide a fault
export TOVREL_REQUIRE_EDITORS=1  # and the paint tools of the pictures' tests
ctest --test-dir build --output-on-failure -j"$(nproc)"
step_done "the build and its suite"

echo "== The way back's writers killed at random moments"
./scripts/kill-test.sh build
step_done "the way back's kill test"

echo "== The exports killed at random moments, and two at once"
./scripts/export-kill-test.sh build
step_done "the exports' kill test"

echo "== The Debian package"
./scripts/test-deb.sh build
step_done "the Debian package"

echo "== One clang build with AddressSanitizer and UndefinedBehaviorSanitizer: the suite, then the fuzz targets"
# The fuzz targets' instrumentation and the sanitizers in one build of src/,
# which both the suite and the fuzz replay run. What only compiles (the
# layering probes) or only installs is checked by the first build alone.
CC=clang CXX=clang++ cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_FUZZ=ON \
  -DTOVREL_BUILD_WINDOW=OFF -DTOVREL_BUILD_BENCH=OFF -DTOVREL_BROWSER_TESTS=OFF >/dev/null
cmake --build build-san -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-san --output-on-failure -j"$(nproc)" -E '^(Layering|install)\.'
step_done "the sanitizer build and its suite"

echo "== Fuzz targets over their seeds and regression inputs"
./scripts/fuzz-replay.sh build-san
step_done "the fuzz replay"

echo "== The Windows build under Wine"
./scripts/test-windows.sh
step_done "the Windows build under Wine"

printf 'Steps:\n%s' "$steps"
echo "Every test passed in $((SECONDS - start)) s."

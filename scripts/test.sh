#!/usr/bin/env bash
# Sets up, builds and runs every test: the suite as shipped, its Debian
# package (installed and removed again when run as root), the suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer in a clang build whose
# fuzz targets then run over their seeds and regression inputs, and the
# Windows build under Wine. The time of each step is printed at the end.
#
# After the first build and its suite, the steps share nothing but that
# build: a machine with cores to spare (8 or more) runs them side by side,
# each one's output shown when it ends; a smaller one runs them one after
# the other.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
start=$SECONDS
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
step_start=$SECONDS
# Notes how long the step just ended took; all are printed at the end.
step_done() {
  echo "  $1: $((SECONDS - step_start)) s" >>"$work/steps"
  step_start=$SECONDS
}

echo "== Build and test"
# Line tables (-g1) are all a failing test's backtrace needs; full debug
# information would cost a third of the build's time.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
export TOVREL_REQUIRE_BROWSER=1  # setup.sh installed the browser tests' needs: a skip would hide a fault
export TOVREL_REQUIRE_EDITORS=1  # and the paint tools of the pictures' tests
ctest --test-dir build --output-on-failure -j"$(nproc)"
step_done "the build and its suite"

way_back_kill_test() {
  echo "== The way back's writers killed at random moments"
  ./scripts/kill-test.sh build
  step_done "the way back's kill test"
}

exports_kill_test() {
  echo "== The exports killed at random moments, and two at once"
  ./scripts/export-kill-test.sh build
  step_done "the exports' kill test"
}

debian_package() {
  echo "== The Debian package"
  ./scripts/test-deb.sh build
  step_done "the Debian package"
}

sanitizer_build() {
  echo "== One clang build with AddressSanitizer and UndefinedBehaviorSanitizer: the suite, then the fuzz targets"
  # The fuzz targets' instrumentation and the sanitizers in one build of src/,
  # which both the suite and the fuzz replay run. What only compiles (the
  # layering probes) or only installs is checked by the first build alone.
  # Line tables here too: all the reports need for their stacks.
  CC=clang CXX=clang++ cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_FUZZ=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DTOVREL_BUILD_WINDOW=OFF -DTOVREL_BUILD_BENCH=OFF -DTOVREL_BROWSER_TESTS=OFF >/dev/null
  cmake --build build-san -j"$(nproc)"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-san --output-on-failure -j"$(nproc)" -E '^(Layering|install)\.'
  step_done "the sanitizer build and its suite"

  echo "== Fuzz targets over their seeds and regression inputs"
  ./scripts/fuzz-replay.sh build-san
  step_done "the fuzz replay"
}

windows_build() {
  echo "== The Windows build under Wine"
  ./scripts/test-windows.sh
  step_done "the Windows build under Wine"
}

strands=(way_back_kill_test exports_kill_test debian_package sanitizer_build windows_build)
if [ "$(nproc)" -lt 8 ]; then
  for strand in "${strands[@]}"; do "$strand"; done
  heading="Steps:"
else
  # Side by side: the two builds at a lower priority, so that the kill
  # tests, the longest strand, keep their cores.
  declare -A pid
  for strand in "${strands[@]}"; do
    (
      [[ $strand != *_build ]] || renice -n 10 -p "$BASHPID" >/dev/null
      step_start=$SECONDS
      "$strand"
    ) </dev/null >"$work/$strand.log" 2>&1 &
    pid[$strand]=$!
  done
  failed=""
  for strand in "${strands[@]}"; do
    status=0
    wait "${pid[$strand]}" || status=$?
    cat "$work/$strand.log"
    [ "$status" -eq 0 ] || failed+=" $strand"
  done
  heading="Steps (after the suite, side by side):"
  if [ -n "$failed" ]; then
    printf '%s\n%s\n' "$heading" "$(cat "$work/steps")"
    echo "FAILED:$failed" >&2
    exit 1
  fi
fi
printf '%s\n%s\n' "$heading" "$(cat "$work/steps")"
echo "Every test passed in $((SECONDS - start)) s."

#!/usr/bin/env bash
# A fuzzing campaign for one target:
#
#   scripts/fuzz-campaign.sh TARGET RUNS [CORPUS]
#
# TARGET is a fuzz target's name without "fuzz_": NAME for each
# fuzz/fuzz_NAME.cpp (def, lod, lodimage, ini, objectlists, listfile, job,
# spritealpha, ...). The campaign runs RUNS inputs
# with -timeout=10 (a hang is a finding) in a build checked by
# UndefinedBehaviorSanitizer only, several times faster than with
# AddressSanitizer; then every input of the corpus it grew is replayed by
# the AddressSanitizer build. CORPUS (default fuzz-corpus/TARGET) starts
# from the writers' seeds and is kept for the next campaign. A finding is
# written as fuzz-corpus/TARGET-findings/crash-... (or timeout-...): keep it in
# fuzz/regressions/TARGET/ under the fault's name once it is fixed.
# FUZZ_PROCESSES=N (default: one per core) shares the runs among N processes
# that grow the one corpus; each one's log is fuzz-corpus/TARGET-N.log.
# FUZZ_MAX_SECONDS=S stops each process after S seconds if its runs are not
# done by then (its statistics are printed all the same). FUZZ_KEEP_GOING=1
# goes on past a finding (libFuzzer's fork mode, one child at a time per
# process): every crash, timeout and memory excess is written to the findings.
# In the UndefinedBehaviorSanitizer build a timeout whose alarm lands inside
# malloc can hang its process (libFuzzer's alarm handler allocates too):
# a log that stops growing for minutes is such a process, to be ended by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1 runs=$2 corpus=${3:-fuzz-corpus/$1}
findings=fuzz-corpus/$target-findings
if [ ! -f "fuzz/fuzz_$target.cpp" ]; then
  echo "no fuzz target $target: the targets are $(cd fuzz && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//' | tr '\n' ' ')" >&2
  exit 2
fi
# FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION shrinks the limits meant for
# people's files (a picture's free pixels) to what a fuzzer explores quickly.
common=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_FUZZ=ON -DTOVREL_BUILD_TESTS=OFF -DTOVREL_BUILD_WINDOW=OFF
        -DTOVREL_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS=-DFUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
CC=clang CXX=clang++ cmake -S . -B build-fuzzfast "${common[@]}" -DTOVREL_FUZZ_SANITIZERS=undefined >/dev/null
CC=clang CXX=clang++ cmake -S . -B build-fuzz "${common[@]}" >/dev/null
cmake --build build-fuzzfast -j"$(nproc)" --target "fuzz_$target" tovrel-fuzz-seeds
cmake --build build-fuzz -j"$(nproc)" --target "fuzz_$target"
mkdir -p "$corpus" "$findings"
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
build-fuzzfast/fuzz/tovrel-fuzz-seeds "$seeds" >/dev/null
cp -n "$seeds/$target"/* "$corpus"/ 2>/dev/null || true
processes=${FUZZ_PROCESSES:-$(nproc)}
limit=()
if [ -n "${FUZZ_MAX_SECONDS:-}" ]; then limit+=(-max_total_time="$FUZZ_MAX_SECONDS"); fi
if [ "${FUZZ_KEEP_GOING:-0}" = 1 ]; then limit+=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1); fi
pids=()
for n in $(seq "$processes"); do
  build-fuzzfast/fuzz/fuzz_"$target" -runs=$(((runs + processes - 1) / processes)) -timeout=10 -print_final_stats=1 "${limit[@]}" \
    -artifact_prefix="$findings/" "$corpus" >"fuzz-corpus/$target-$n.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=$?; done
for n in $(seq "$processes"); do
  echo "== process $n"
  grep -E "^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units|^Done|ERROR|SUMMARY" "fuzz-corpus/$target-$n.log" || true
  grep -E "^#[0-9]+: cov:" "fuzz-corpus/$target-$n.log" | tail -n 1 || true  # fork mode's last figures
done
echo "== the corpus ($(find "$corpus" -type f | wc -l) inputs) under AddressSanitizer"
build-fuzz/fuzz/fuzz_"$target" -runs=0 -timeout=10 "$corpus" 2>&1 | tail -n 2
exit "$status"

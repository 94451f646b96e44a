#!/usr/bin/env bash
# A fuzzing campaign for one target:
#
#   scripts/fuzz-campaign.sh TARGET RUNS [CORPUS]
#
# TARGET is a fuzz target's name without "fuzz_" (def, lod, lodimage, ini,
# objectlists, listfile, job, spritealpha). The campaign runs RUNS inputs
# with -timeout=10 (a hang is a finding) in a build checked by
# UndefinedBehaviorSanitizer only, several times faster than with
# AddressSanitizer; then every input of the corpus it grew is replayed by
# the AddressSanitizer build. CORPUS (default fuzz-corpus/TARGET) starts
# from the writers' seeds and is kept for the next campaign. A finding is
# written as fuzz-corpus/TARGET-findings/crash-... (or timeout-...): keep it in
# fuzz/regressions/TARGET/ under the fault's name once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1 runs=$2 corpus=${3:-fuzz-corpus/$1}
findings=fuzz-corpus/$target-findings
common=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_FUZZ=ON -DTOVREL_BUILD_TESTS=OFF -DTOVREL_BUILD_WINDOW=OFF
        -DTOVREL_BUILD_BENCH=OFF)
CC=clang CXX=clang++ cmake -S . -B build-fuzzfast "${common[@]}" -DTOVREL_FUZZ_SANITIZERS=undefined >/dev/null
CC=clang CXX=clang++ cmake -S . -B build-fuzz "${common[@]}" >/dev/null
cmake --build build-fuzzfast -j"$(nproc)" --target "fuzz_$target" tovrel-fuzz-seeds
cmake --build build-fuzz -j"$(nproc)" --target "fuzz_$target"
mkdir -p "$corpus" "$findings"
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
build-fuzzfast/fuzz/tovrel-fuzz-seeds "$seeds" >/dev/null
cp -n "$seeds/$target"/* "$corpus"/ 2>/dev/null || true
build-fuzzfast/fuzz/fuzz_"$target" -runs="$runs" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$findings/" "$corpus" 2>&1 | grep -E "^#[0-9]+ +DONE|^stat::|^Done|ERROR|SUMMARY" || true
echo "== the corpus ($(find "$corpus" -type f | wc -l) inputs) under AddressSanitizer"
build-fuzz/fuzz/fuzz_"$target" -runs=0 -timeout=10 "$corpus" 2>&1 | tail -n 2

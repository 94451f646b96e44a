#!/usr/bin/env bash
# Builds the fuzz targets with clang (sanitizers on) and runs each once over
# its seed corpus (made by the writers) and its regression inputs: every input
# that ever found a fault, kept in fuzz/regressions/TARGET/ under the fault's name.
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_FUZZ=ON \
  -DTOVREL_BUILD_TESTS=OFF -DTOVREL_BUILD_WINDOW=OFF -DTOVREL_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)"
seeds=build-fuzz/seeds
rm -rf "$seeds"
build-fuzz/fuzz/tovrel-fuzz-seeds "$seeds"
declare -A corpus=([fuzz_lod]=lod [fuzz_def]=def [fuzz_lodimage]=lodimage [fuzz_ini]=ini
                   [fuzz_objectlists]=objectlists [fuzz_listfile]=listfile [fuzz_job]=job)
for target in "${!corpus[@]}"; do
  name=${corpus[$target]}
  inputs=("$seeds/$name")
  [ -d "fuzz/regressions/$name" ] && inputs+=("fuzz/regressions/$name")
  count=$(find "${inputs[@]}" -type f | wc -l)
  echo "== $target: $count inputs"
  "build-fuzz/fuzz/$target" -runs=0 -timeout=10 "${inputs[@]}" 2>&1 | tail -n 2
done
echo "Fuzz replay: every seed and regression input ran without a finding."

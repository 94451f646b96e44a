#!/usr/bin/env bash
# Builds the fuzz targets with clang (sanitizers on) and runs each once over
# its seed corpus (made by the writers) and its regression inputs: every input
# that ever found a fault, kept in fuzz/regressions/TARGET/ under the fault's name.
set -euo pipefail
cd "$(dirname "$0")/.."
#
#   scripts/fuzz-replay.sh [BUILD]   BUILD: a build folder configured with
#                                    TOVREL_FUZZ=ON and built (scripts/test.sh's
#                                    build-san); without it, build-fuzz is made
build=${1:-}
if [ -z "$build" ]; then
  build=build-fuzz
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_FUZZ=ON \
    -DTOVREL_BUILD_TESTS=OFF -DTOVREL_BUILD_WINDOW=OFF -DTOVREL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)"
fi
seeds=$build/seeds
rm -rf "$seeds"
"$build/fuzz/tovrel-fuzz-seeds" "$seeds"
# Every fuzz/fuzz_NAME.cpp is a target (fuzz/CMakeLists.txt builds each one it
# finds); its seeds are seeds/NAME and its regression inputs fuzz/regressions/NAME.
for folder in fuzz/regressions/*/; do
  name=$(basename "$folder")
  if [ ! -f "fuzz/fuzz_$name.cpp" ]; then
    echo "fuzz/regressions/$name: no target fuzz/fuzz_$name.cpp replays it" >&2
    exit 1
  fi
done
targets=0
for source in fuzz/fuzz_*.cpp; do
  target=$(basename "$source" .cpp)
  name=${target#fuzz_}
  if [ ! -x "$build/fuzz/$target" ]; then
    echo "$target: $source was not built as $build/fuzz/$target" >&2
    exit 1
  fi
  if [ ! -d "$seeds/$name" ]; then
    echo "$target: no seeds; fuzz/seeds.cpp must write some into $seeds/$name" >&2
    exit 1
  fi
  inputs=("$seeds/$name")
  [ -d "fuzz/regressions/$name" ] && inputs+=("fuzz/regressions/$name")
  count=$(find "${inputs[@]}" -type f | wc -l)
  echo "== $target: $count inputs"
  "$build/fuzz/$target" -runs=0 -timeout=10 "${inputs[@]}" 2>&1 | tail -n 2
  targets=$((targets + 1))
done
echo "Fuzz replay: every seed and regression input of the $targets targets ran without a finding."

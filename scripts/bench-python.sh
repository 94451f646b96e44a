#!/usr/bin/env bash
# Times the Python module against the C++ it binds, on installations made by
# tovrel-mkbench, and keeps the figures in their own section of BENCHMARKS.md
# ("## Python module"; scripts/bench.sh runs this script and keeps the
# section). In a virtual environment of Debian's Python into which pip
# installs the module (built in the benchmark's Release build folder):
#
# - decoding every frame of every sprite of the realistic installation's
#   sprite archive into NumPy arrays (tovrel.decode_sprite), against, in the
#   same run, the C++ decoder alone on the same frames (the export's drawing
#   into one reused bitmap) and the library face in C++ (the module's drawing
#   without Python): target at most 1.2 x the C++ decoder;
# - opening an archive of 10,000 entries and reading its index
#   (tovrel.open_archive and entries()): target at most 20 ms.
#
# The three sides run one after the other REPS times, each process timing its
# own decoding (the entries read first, untimed) REPS times; the fastest
# counts. Each process's whole time (start, reading, decoding, end) is shown too.
#
#   ./scripts/bench-python.sh [--reps N] [--data DIR] [--out FILE] [--build DIR] [--keep-data]
set -euo pipefail
cd "$(dirname "$0")/.."
REPO=$(pwd)
REPS=3
DATA=/tmp/tovrel-bench
[ -d /dev/shm ] && [ -w /dev/shm ] && DATA=/dev/shm/tovrel-bench
OUT="$REPO/BENCHMARKS.md"
BUILD="$REPO/build-bench"
KEEP=0
while [ $# -gt 0 ]; do
  case "$1" in
    --reps) REPS=$2; shift 2 ;;
    --data) DATA=$2; shift 2 ;;
    --out) OUT=$2; shift 2 ;;
    --build) BUILD=$2; shift 2 ;;
    --keep-data) KEEP=1; shift ;;
    *) sed -n '2,22p' "$0" >&2; exit 2 ;;
  esac
done

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTOVREL_BUILD_TESTS=OFF -DTOVREL_BUILD_WINDOW=OFF \
  -DTOVREL_PYTHON=ON >/dev/null
cmake --build "$BUILD" -j"${TOVREL_BUILD_JOBS:-$(nproc)}" --target _tovrel tovrel_python_files tovrel-pydecode tovrel-mkbench >/dev/null
mkdir -p "$DATA"
DATA=$(realpath "$DATA")
make_set() {  # SET ARGS...: writes the installation unless kept
  local set=$1; shift
  if [ "$KEEP" = 1 ] && [ -f "$DATA/$set/Tovrel.ini" ]; then return; fi
  rm -rf "${DATA:?}/$set"
  echo "writing the $set installation" >&2
  "$BUILD/tools/tovrel-mkbench" "$@" "$DATA/$set" >/dev/null
}
make_set realistic --realistic
make_set scale10000 --scale 10000

VENV="$DATA/python-venv"
rm -rf "$VENV"
/usr/bin/python3 -m venv --system-site-packages "$VENV"
TOVREL_PYTHON_BUILD="$BUILD" PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 \
  "$VENV/bin/pip" install --quiet --no-cache-dir "$REPO"

SPRITES="$DATA/realistic/game/data/h3sprite.lod"
INDEX="$DATA/scale10000/game/data/h3sprite.lod"
now() { date +%s%N; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b - a) / 1e6 }'; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
field() { awk -v k="$1" '{ for (i = 1; i < NF; i++) if ($i == k) print $(i + 1) }'; }

cpp="" library="" python="" cppWall="" pyWall="" openMs="" openWall="" frames="" pixels="" sprites="" entries=""
for ((r = 0; r < REPS; r++)); do
  t0=$(now); line=$("$BUILD/bench/tovrel-pydecode" "$SPRITES" "$REPS"); t1=$(now)
  cpp=$(min "$cpp" "$(echo "$line" | field decode_ms)")
  library=$(min "$library" "$(echo "$line" | field library_ms)")
  cppWall=$(min "$cppWall" "$(ms "$t0" "$t1")")
  t0=$(now); line=$("$VENV/bin/python" "$REPO/bench/python/decode.py" sprites "$SPRITES" "$REPS"); t1=$(now)
  python=$(min "$python" "$(echo "$line" | field decode_ms)")
  pyWall=$(min "$pyWall" "$(ms "$t0" "$t1")")
  frames=$(echo "$line" | field frames); pixels=$(echo "$line" | field pixels); sprites=$(echo "$line" | field sprites)
  t0=$(now); line=$("$VENV/bin/python" "$REPO/bench/python/decode.py" index "$INDEX" "$REPS"); t1=$(now)
  openMs=$(min "$openMs" "$(echo "$line" | field open_ms)")
  openWall=$(min "$openWall" "$(ms "$t0" "$t1")")
  entries=$(echo "$line" | field entries)
done
echo "decoding: Python $python ms, C++ decoder $cpp ms, library in C++ $library ms; open: $openMs ms" >&2

SECTION=$(
  echo "## Python module"
  echo
  echo "Latest run of \`./scripts/bench-python.sh\` ($(date -u +%Y-%m-%d), commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown), $REPS runs of"
  echo "$REPS each, fastest kept; $(nproc) cores, Linux $(uname -r), Debian's Python $(/usr/bin/python3 -c 'import platform; print(platform.python_version())'))."
  echo "The module is installed with pip into a virtual environment (\`--system-site-packages\`, NumPy"
  echo "from Debian) and built in the benchmarks' Release build."
  echo
  echo "Every frame of the realistic installation's sprite archive ($sprites sprites, $frames frames,"
  echo "$(awk -v p="$pixels" 'BEGIN { printf "%.0f", p / 1e6 }') million pixels), the entries read first (untimed): decoded into NumPy arrays by"
  echo "\`tovrel.decode_sprite\`, against, in the same run, the C++ decoder alone on the same frames (the"
  echo "export's drawing into one reused bitmap, \`bench/pydecode\`) and the library face in C++ (the"
  echo "module's drawing, without Python). Target: Python at most 1.2 x the C++ decoder."
  echo
  echo "| decoding every frame | decoding (ms) | x C++ decoder | whole process: reading, $REPS decodings (ms) |"
  echo "|---|---:|---:|---:|"
  awk -v c="$cpp" -v l="$library" -v p="$python" -v cw="$cppWall" -v pw="$pyWall" 'BEGIN {
    printf "| C++ decoder (the export'"'"'s drawing) | %.1f | 1.00 | %.0f (both C++ sides) |\n", c, cw
    printf "| library face in C++ | %.1f | %.2f | |\n", l, l / c
    printf "| Python: tovrel.decode_sprite into NumPy arrays | %.1f | %.2f | %.0f |\n", p, p / c, pw }'
  echo
  echo "Opening an archive of $entries entries and reading its index (\`tovrel.open_archive\` and"
  echo "\`entries()\`, the scale installation's sprite archive): $openMs ms (target: at most 20 ms);"
  echo "the whole Python process, start-up and import included, $openWall ms."
)
echo
echo "$SECTION"
if [ "$OUT" != "-" ]; then
  # The section replaces its last version; every other section stays as it is.
  if [ -f "$OUT" ]; then
    awk '/^## / { own = ($0 == "## Python module") } !own { print }' "$OUT" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$OUT.part"
  else
    : >"$OUT.part"
  fi
  { cat "$OUT.part"; echo; echo "$SECTION"; } >"$OUT.new"
  rm -f "$OUT.part"
  mv "$OUT.new" "$OUT"
fi
rm -rf "$VENV"

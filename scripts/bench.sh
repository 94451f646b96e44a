#!/usr/bin/env bash
# Times every export job with tovrel-cli on installations made by
# tovrel-mkbench, each against its floor measured in the same run: copying the
# job's own output tree with cp -r, plus reading and inflating what the job
# read with zlib alone (tovrel-floor). Prints the table and keeps it in
# BENCHMARKS.md with the machine it ran on. On the realistic installation it
# also times each job writing PNG files, PNG files with sprite sheets, PNG
# files with previews and with every output option at once, against the same
# job writing BMP (the five runs one after the other, REPS times, the median
# of each kept; once on every core and once pinned to two), prints each ratio
# with its target and whether it holds, compares the PNG files' size with
# what optipng -o2 makes of them (a sample of each job's files; optipng is
# installed when missing), and times each job's PNG files encoded on one
# thread against two (tovrel-twocores). The sprite archive and map objects
# jobs are also timed writing animated previews (--previews) against the same
# job without them. The set gallery times each realistic job with --gallery
# against the same job without, and opens and filters the page of all three
# in headless Chromium (tests/browser/gallery-timing.mjs; skipped without
# Chromium and the npm packages, which ./scripts/setup.sh installs). The set
# hostile runs the hostile sprites of tovrel-mkbench --hostile with sheets and
# previews. Every run's peak RSS (/usr/bin/time) is reported per option set
# against the target of 64 MB. The set wine (not among the defaults) times
# the Windows build under Wine the same way, with libdeflate and with zlib alone.
#
#   ./scripts/bench.sh [--reps N] [--timeout SECONDS] [--data DIR] [--only SETS]
#                      [--cli PATH] [--out FILE] [--keep-data]
#
#   --reps N       runs of each measurement; the fastest counts, the median for the format runs (default 3)
#   --timeout S    a job run longer than S seconds is stopped and shown as such (default 300)
#   --data DIR     where the installations and outputs go (default /dev/shm/tovrel-bench, a
#                  memory file system, or /tmp/tovrel-bench without one: on a disk, removing
#                  tens of thousands of output folders between runs can take minutes)
#   --only SETS    comma-separated sets: realistic, scale2000, scale32000, claims, pack, gallery, hostile
#                  (default all; pack: the realistic installation's entries packed back into archives
#                  with tovrel-cli pack-lod, against zlib compressing the same bytes at the same level;
#                  hostile: the hostile sprites of tovrel-mkbench --hostile, for their peak RSS;
#                  wine, only when named: the Windows build under Wine, see above)
#   --cli PATH     time this tovrel-cli instead of the one built here
#   --out FILE     the table's file (default BENCHMARKS.md; "-" for none)
#   --keep-data    reuse installations already written in DIR
#   --no-png       leave out the PNG runs and the optipng comparison
#   --sample N     PNG files of each job given to optipng (default 300; 0: all; none: no optipng)
#   --no-previews  leave out the previews runs
set -euo pipefail
cd "$(dirname "$0")/.."
REPO=$(pwd)

REPS=3
TIMEOUT=300
DATA=/tmp/tovrel-bench
[ -d /dev/shm ] && [ -w /dev/shm ] && DATA=/dev/shm/tovrel-bench
ONLY=realistic,scale2000,scale32000,claims,pack,gallery,hostile
CLI=""
OUT="$REPO/BENCHMARKS.md"
KEEP=0
PNG=1
TWOCORES=""
PREVIEWS=1
SAMPLE=300
while [ $# -gt 0 ]; do
  case "$1" in
    --reps) REPS=$2; shift 2 ;;
    --timeout) TIMEOUT=$2; shift 2 ;;
    --data) DATA=$2; shift 2 ;;
    --only) ONLY=$2; shift 2 ;;
    --cli) CLI=$(realpath "$2"); shift 2 ;;
    --out) OUT=$2; shift 2 ;;
    --keep-data) KEEP=1; shift ;;
    --no-png) PNG=0; shift ;;
    --no-previews) PREVIEWS=0; shift ;;
    --sample) SAMPLE=$2; shift 2 ;;
    *) sed -n '2,43p' "$0" >&2; exit 2 ;;
  esac
done

TOVREL_WINDOWS=no ./scripts/setup.sh
if [ "$PNG" = 1 ] && ! command -v optipng >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q optipng >/dev/null
fi
BUILD="$REPO/build-bench"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTOVREL_BUILD_TESTS=OFF -DTOVREL_BUILD_WINDOW=OFF >/dev/null
JOBS=$(( $(nproc) < 8 ? $(nproc) : 8 ))  # other builds may share the machine
cmake --build "$BUILD" -j"$JOBS" --target tovrel-cli tovrel-mkbench tovrel-floor tovrel-twocores >/dev/null
[ -n "$CLI" ] || CLI="$BUILD/frontends/cli/tovrel-cli"
MKBENCH="$BUILD/tools/tovrel-mkbench"
FLOOR="$BUILD/bench/tovrel-floor"

mkdir -p "$DATA"
DATA=$(realpath "$DATA")
wanted() { [[ ",$ONLY," == *",$1,"* ]]; }
options_name() {  # OPTIONS...: how an option set reads in the tables
  local words=() w format=BMP
  for w in "$@"; do
    case "$w" in
      --format) ;;
      png) format=PNG ;;
      --*) words+=("${w#--}") ;;
    esac
  done
  local IFS=+
  if [ ${#words[@]} -gt 0 ]; then echo "$format + ${words[*]}" | sed 's/+/ + /g; s/  */ /g'; else echo "$format"; fi
}

make_set() {  # SET ARGS...: writes the installation unless kept
  local set=$1; shift
  if [ "$KEEP" = 1 ] && [ -f "$DATA/$set/Tovrel.ini" ]; then return; fi
  rm -rf "${DATA:?}/$set"
  echo "writing the $set installation" >&2
  "$MKBENCH" "$@" "$DATA/$set" >/dev/null
}
(wanted realistic || wanted pack || wanted gallery || wanted wine) && make_set realistic --realistic
wanted scale2000 && make_set scale2000 --scale 2000
wanted scale32000 && make_set scale32000 --scale 32000
wanted claims && make_set claims --claims 2000
if wanted hostile; then
  rm -rf "${DATA:?}/hostile"
  "$MKBENCH" --hostile "$DATA/hostile" >/dev/null
fi

now() { date +%s%N; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b - a) / 1e6 }'; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# Peak RSS of every run that measured it: WHAT|OPTIONS|KB (the largest of its runs).
MEMROWS=()

ROWS=()
# job SET ENTRY FOLDER FLOOR-MODE LABEL: times one job REPS times with its floor.
job() {
  local set=$1 entry=$2 folder=$3 mode=$4 label=$5
  local dir="$DATA/$set" out="$DATA/$set/output" copy="$DATA/copy"
  local archive="$dir/game/data/h3sprite.lod"
  [ "$mode" = pcx ] && archive="$dir/game/data/h3bitmap.lod"
  local floorArgs=("$archive" "$mode")
  if [ "$mode" = names ]; then
    tail -n +2 "$dir/objects.txt" | awk '{ print $1 }' >"$dir/objects.names"
    floorArgs+=("$dir/objects.names")
  fi
  local best="" bestCopy="" bestRead="" rss=0 outputs=0 caption="" timedOut=0
  for ((r = 0; r < REPS; r++)); do
    rm -rf "${out:?}/$folder" "$copy"
    local t0 t1 status=0
    t0=$(now)
    (cd "$dir" && /usr/bin/time -f %M -o "$DATA/rss" timeout "$TIMEOUT" "$CLI" --root "$out" --quiet "$entry" \
      >"$DATA/caption" 2>"$DATA/stderr") || status=$?
    t1=$(now)
    caption=$(tail -n 1 "$DATA/caption")
    local kb
    kb=$(grep -Eo '^[0-9]+$' "$DATA/rss" | tail -n 1 || echo 0)
    [ "$kb" -gt "$rss" ] && rss=$kb
    if [ "$status" = 124 ]; then timedOut=1; best=$((TIMEOUT * 1000)); break; fi
    [ "$status" = 0 ] || echo "warning: $label: exit status $status, caption '$caption'" >&2
    best=$(min "$best" "$(ms "$t0" "$t1")")
    outputs=$(find "$out/$folder" -type f | wc -l)
    t0=$(now); cp -r "$out/$folder" "$copy"; t1=$(now)
    bestCopy=$(min "$bestCopy" "$(ms "$t0" "$t1")")
    rm -rf "$copy"
    t0=$(now); "$FLOOR" "${floorArgs[@]}" >/dev/null; t1=$(now)
    bestRead=$(min "$bestRead" "$(ms "$t0" "$t1")")
  done
  if [ "$timedOut" = 1 ] && [ -z "$bestCopy" ]; then
    # No complete run: the floor is measured on what the stopped run wrote.
    outputs=$(find "$out/$folder" -type f | wc -l)
    t0=$(now); cp -r "$out/$folder" "$copy"; t1=$(now); bestCopy=$(ms "$t0" "$t1"); rm -rf "$copy"
    t0=$(now); "$FLOOR" "${floorArgs[@]}" >/dev/null; t1=$(now); bestRead=$(ms "$t0" "$t1")
  fi
  rm -rf "${out:?}/$folder"
  ROWS+=("$label|$set|$outputs|$best|$bestCopy|$bestRead|$((rss / 1024))|$timedOut|$caption")
  echo "$label: ${best} ms (copy ${bestCopy} ms, read ${bestRead} ms), $outputs outputs, $((rss / 1024)) MB" >&2
}

# The same job writing BMP, PNG, PNG with sheets, PNG with previews and with
# every option, one after the other, REPS times (the median of each counts),
# on every core and pinned to two; then a sample of its PNG files (every
# k-th of the sorted list, about SAMPLE) and of its sheets (about SAMPLE / 5)
# recompressed by optipng -o2, as it is and with -nx (no reductions: the same
# palette and pixels, as the PNG files must keep them).
FROWS=()
SROWS=()
bytes_of() { if [ $# -eq 0 ]; then echo 0; else cat "$@" | wc -c; fi; }
optipng_sample() {  # LABEL COUNT LIST-FILE: one size row for the files listed
  local label=$1 want=$2 list=$3
  local total picked=() k=1 i=0
  total=$(wc -l <"$list")
  [ "$total" -gt 0 ] || return 0
  [ "$want" -gt 0 ] && [ "$total" -gt "$want" ] && k=$(( (total + want - 1) / want ))
  while IFS= read -r f; do
    [ $((i % k)) = 0 ] && picked+=("$f")
    i=$((i + 1))
  done <"$list"
  local work="$DATA/optipng"
  rm -rf "$work"; mkdir -p "$work/plain" "$work/nx"
  local n=0
  for f in "${picked[@]}"; do
    cp "$f" "$work/plain/$n.png"; cp "$f" "$work/nx/$n.png"; n=$((n + 1))
  done
  local ours plain nx
  ours=$(bytes_of "$work"/plain/*.png)
  find "$work/plain" -name '*.png' -print0 | xargs -0 -n 16 -P "$(nproc)" optipng -quiet -o2 >/dev/null 2>&1 || true
  find "$work/nx" -name '*.png' -print0 | xargs -0 -n 16 -P "$(nproc)" optipng -quiet -o2 -nx >/dev/null 2>&1 || true
  plain=$(bytes_of "$work"/plain/*.png)
  nx=$(bytes_of "$work"/nx/*.png)
  rm -rf "$work"
  SROWS+=("$label|$n|$total|$ours|$plain|$nx")
  echo "$label: $n of $total files, ours $ours bytes, optipng -o2 $plain, -o2 -nx $nx" >&2
}
# The option sets of the format runs: BMP, PNG, PNG with sheets, PNG with
# previews, and every output option at once; each PNG set has its target as a
# multiple of the BMP run of the same job in the same run.
FORMAT_MODES=(bmp png sheets previews all)
declare -A FORMAT_ARGS=([bmp]="" [png]="--format png" [sheets]="--format png --sheets"
  [previews]="--format png --previews" [all]="--format png --sheets --previews --manifest --gallery")
declare -A FORMAT_NAME=([bmp]="BMP" [png]="PNG" [sheets]="PNG + sheets" [previews]="PNG + previews"
  [all]="PNG + sheets + previews + manifest + gallery")
declare -A FORMAT_TARGET=([png]=1.6 [sheets]=2.2 [previews]=1.8)
PIN2="taskset -c 0,1"  # two cores: compression bounds a PNG run there
# What format_job runs (the Windows build under Wine for the set wine) and
# the rows it adds to.
FORMAT_CMD=()
FORMAT_ROWS=FROWS
format_job() {  # SET ENTRY FOLDER LABEL [PINNED]: PINNED 1 runs every mode on two cores
  local set=$1 entry=$2 folder=$3 label=$4 pinned=${5:-0}
  local dir="$DATA/$set" out="$DATA/$set/output" pin=() cmd=("${FORMAT_CMD[@]}")
  local -n rows=$FORMAT_ROWS
  [ ${#cmd[@]} -gt 0 ] || cmd=("$CLI")
  [ "$pinned" = 1 ] && read -ra pin <<<"$PIN2"
  local -A times=() rss=() files=() bytes=()
  local r mode
  for ((r = 0; r < REPS; r++)); do
    for mode in "${FORMAT_MODES[@]}"; do
      local args=()
      read -ra args <<<"${FORMAT_ARGS[$mode]}"
      rm -rf "${out:?}/$folder" "$out/index.html" "$out/gallery.json"
      local t0 t1 status=0 kb
      t0=$(now)
      (cd "$dir" && "${pin[@]}" /usr/bin/time -f %M -o "$DATA/rss" timeout "$TIMEOUT" "${cmd[@]}" --root "$out" --quiet \
        "${args[@]}" "$entry" >"$DATA/caption" 2>"$DATA/stderr") || status=$?
      t1=$(now)
      [ "$status" = 0 ] || echo "warning: $label ($mode): exit status $status" >&2
      times[$mode]+=" $(ms "$t0" "$t1")"
      kb=$(grep -Eo '^[0-9]+$' "$DATA/rss" | tail -n 1 || echo 0)
      [ "$kb" -gt "${rss[$mode]:-0}" ] && rss[$mode]=$kb
      if [ "$r" = 0 ] && [ "$pinned" = 0 ]; then
        files[$mode]=$(find "$out/$folder" -type f | wc -l)
        bytes[$mode]=$(find "$out/$folder" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
        [ "$FORMAT_ROWS" = FROWS ] || continue
        if [ "$mode" = png ] && [ "$SAMPLE" != none ]; then
          find "$out/$folder" -type f -name '*.png' | LC_ALL=C sort >"$DATA/png-list"
          optipng_sample "$label: PNG files" "$SAMPLE" "$DATA/png-list"
        fi
        if [ "$mode" = sheets ] && [ "$SAMPLE" != none ]; then
          find "$out/$folder" -type f -name '*.json' ! -name '*.anim.json' | sed 's/\.json$/.png/' | LC_ALL=C sort >"$DATA/png-list"
          optipng_sample "$label: sheets" "$((SAMPLE / 5))" "$DATA/png-list"
        fi
      fi
    done
  done
  rm -rf "${out:?}/$folder" "$out/index.html" "$out/gallery.json" "$DATA/png-list"
  local row="$label|$pinned" line="$label$([ "$pinned" = 1 ] && echo ", two cores"):"
  for mode in "${FORMAT_MODES[@]}"; do
    local m
    m=$(median ${times[$mode]})
    row+="|$m|$((rss[$mode] / 1024))"
    line+=" ${FORMAT_NAME[$mode]} $m ms,"
    [ "$FORMAT_ROWS" = FROWS ] && MEMROWS+=("$label|${FORMAT_NAME[$mode]}|${rss[$mode]}")
  done
  [ "$pinned" = 0 ] && row+="|${files[png]:-0}|${bytes[png]:-0}|${files[sheets]:-0}|${bytes[sheets]:-0}"
  rows+=("$row")
  echo "${line%,} (medians of $REPS)" >&2
}

# The same job without and with --previews (BMP frames both times), one after
# the other, REPS times, the fastest of each kept; the previews' count and bytes.
PROWS=()
previews_job() {  # SET ENTRY FOLDER LABEL
  local set=$1 entry=$2 folder=$3 label=$4
  local dir="$DATA/$set" out="$DATA/$set/output"
  local -A best=() rss=()
  local r mode count=0 size=0
  for ((r = 0; r < REPS; r++)); do
    for mode in plain previews; do
      local args=()
      [ "$mode" = previews ] && args=(--previews)
      rm -rf "${out:?}/$folder"
      local t0 t1 status=0 kb
      t0=$(now)
      (cd "$dir" && /usr/bin/time -f %M -o "$DATA/rss" timeout "$TIMEOUT" "$CLI" --root "$out" --quiet "${args[@]}" \
        "$entry" >"$DATA/caption" 2>"$DATA/stderr") || status=$?
      t1=$(now)
      [ "$status" = 0 ] || echo "warning: $label ($mode): exit status $status" >&2
      best[$mode]=$(min "${best[$mode]:-}" "$(ms "$t0" "$t1")")
      kb=$(grep -Eo '^[0-9]+$' "$DATA/rss" | tail -n 1 || echo 0)
      [ "$kb" -gt "${rss[$mode]:-0}" ] && rss[$mode]=$kb
      if [ "$r" = 0 ] && [ "$mode" = previews ]; then
        # A preview is a .png beside a folder of frames (BMP runs write no other PNG).
        count=$(find "$out/$folder" -type f -name '*.png' | wc -l)
        size=$(find "$out/$folder" -type f -name '*.png' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
      fi
    done
  done
  rm -rf "${out:?}/$folder"
  PROWS+=("$label|${best[plain]}|${best[previews]}|$((rss[plain] / 1024))|$((rss[previews] / 1024))|$count|$size")
  MEMROWS+=("$label|BMP + previews|${rss[previews]}")
  echo "$label: without previews ${best[plain]} ms, with ${best[previews]} ms, $count previews" >&2
}

if wanted realistic; then
  job realistic WholeH3spritelod h3sprite def "realistic: sprite archive"
  job realistic WholeH3bitmaplod h3bitmap pcx "realistic: bitmap archive"
  job realistic Mapobjects mapobjects names "realistic: map objects"
  if [ "$PNG" = 1 ]; then
    for pinned in 0 1; do
      format_job realistic WholeH3spritelod h3sprite "sprite archive" $pinned
      format_job realistic WholeH3bitmaplod h3bitmap "bitmap archive" $pinned
      format_job realistic Mapobjects mapobjects "map objects" $pinned
    done
    # The second core's gain, each job run in one process (tovrel-twocores).
    TWOCORES=$("$BUILD/bench/tovrel-twocores" "$DATA/realistic" "$REPS")
    echo "$TWOCORES" >&2
  fi
  if [ "$PREVIEWS" = 1 ]; then
    previews_job realistic WholeH3spritelod h3sprite "sprite archive"
    previews_job realistic Mapobjects mapobjects "map objects"
  fi
fi
# The Windows build under Wine (the set wine, not among the defaults: it
# needs MinGW-w64 and Wine, which ./scripts/setup.sh installs): tovrel-cli.exe
# cross-built twice, with libdeflate compiled from its source (as the zip is
# built when setup.sh could fetch it) and with zlib alone, each job run as
# format_job runs it, under one Wine server kept running for the whole set.
WROWS=()
WINE_LIBDEFLATE=no
# libdeflate's gain under Wine: each job writing PNG with the libdeflate build
# and the zlib build in turn, REPS times, the median of each; runs minutes
# apart under Wine differ more than the builds do, so the two alternate.
GAINROWS=()
wine_gain() {
  local set entry folder label r variant
  for job in "WholeH3spritelod|h3sprite|sprite archive" "WholeH3bitmaplod|h3bitmap|bitmap archive" \
             "Mapobjects|mapobjects|map objects"; do
    IFS='|' read -r entry folder label <<<"$job"
    local dir="$DATA/realistic" out="$DATA/realistic/output"
    local -A times=()
    for ((r = 0; r < REPS; r++)); do
      for variant in libdeflate zlib; do
        local build="$REPO/build-win-bench" t0 t1
        [ "$variant" = zlib ] && build="$REPO/build-win-bench-zlib"
        rm -rf "${out:?}/$folder"
        t0=$(now)
        (cd "$dir" && timeout "$TIMEOUT" wine "$build/frontends/cli/tovrel-cli.exe" --root "$out" --quiet --format png \
          "$entry" >"$DATA/caption" 2>"$DATA/stderr") || echo "warning: $label ($variant): failed" >&2
        t1=$(now)
        times[$variant]+=" $(ms "$t0" "$t1")"
      done
    done
    rm -rf "${out:?}/$folder"
    GAINROWS+=("$label|$(median ${times[libdeflate]})|$(median ${times[zlib]})")
    echo "$label under Wine, PNG: libdeflate $(median ${times[libdeflate]}) ms, zlib $(median ${times[zlib]}) ms" >&2
  done
}
if wanted wine; then
  ./scripts/setup.sh
  for variant in libdeflate zlib; do
    build="$REPO/build-win-bench" flags=()
    [ "$variant" = zlib ] && build="$REPO/build-win-bench-zlib" flags=(-DTOVREL_LIBDEFLATE=OFF)
    cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
      -DTOVREL_BUILD_TESTS=OFF -DTOVREL_BUILD_BENCH=OFF -DTOVREL_BUILD_WINDOW=OFF "${flags[@]}" >/dev/null
    cmake --build "$build" -j"$JOBS" --target tovrel-cli >/dev/null
  done
  [ -f "$REPO/build-win-bench/libtovrel_libdeflate.a" ] && WINE_LIBDEFLATE=yes
  export WINEPREFIX="$DATA/wine" WINEDEBUG=-all
  [ -d "$WINEPREFIX" ] || { wineboot --init >/dev/null 2>&1; wineserver -w; } || true
  wineserver -p  # kept running: no run pays for starting it
  FORMAT_ROWS=WROWS
  for variant in libdeflate zlib; do
    [ "$variant" = libdeflate ] && [ "$WINE_LIBDEFLATE" = no ] && continue
    build="$REPO/build-win-bench"
    [ "$variant" = zlib ] && build="$REPO/build-win-bench-zlib"
    FORMAT_CMD=(wine "$build/frontends/cli/tovrel-cli.exe")
    format_job realistic WholeH3spritelod h3sprite "sprite archive, $variant" 0
    format_job realistic WholeH3bitmaplod h3bitmap "bitmap archive, $variant" 0
    format_job realistic Mapobjects mapobjects "map objects, $variant" 0
  done
  FORMAT_CMD=()
  FORMAT_ROWS=FROWS
  [ "$WINE_LIBDEFLATE" = yes ] && wine_gain
  wineserver -k || true
fi

# The gallery: each job with --gallery against the same job without, one
# after the other, REPS times (the fastest of each kept); then the page of
# the three jobs together opened and filtered in headless Chromium.
GROWS=()
GPAGE=""
gallery_job() {  # SET ENTRY FOLDER LABEL
  local set=$1 entry=$2 folder=$3 label=$4
  local dir="$DATA/$set" out="$DATA/$set/output"
  local -A best=()
  local r mode rss=0
  for ((r = 0; r < REPS; r++)); do
    for mode in plain gallery; do
      local args=()
      [ "$mode" = gallery ] && args=(--gallery)
      rm -rf "${out:?}/$folder" "$out/index.html" "$out/gallery.json"
      local t0 t1 status=0
      t0=$(now)
      (cd "$dir" && /usr/bin/time -f %M -o "$DATA/rss" timeout "$TIMEOUT" "$CLI" --root "$out" --quiet "${args[@]}" \
        "$entry" >"$DATA/caption" 2>"$DATA/stderr") || status=$?
      t1=$(now)
      [ "$status" = 0 ] || echo "warning: $label ($mode): exit status $status" >&2
      best[$mode]=$(min "${best[$mode]:-}" "$(ms "$t0" "$t1")")
      local kb
      kb=$(grep -Eo '^[0-9]+$' "$DATA/rss" | tail -n 1 || echo 0)
      [ "$mode" = gallery ] && [ "$kb" -gt "$rss" ] && rss=$kb
    done
  done
  MEMROWS+=("$label|BMP + gallery|$rss")
  local cards bytes
  cards=$(grep -o 'class="card"' "$out/index.html" | wc -l)
  bytes=$(stat -c %s "$out/index.html")
  rm -rf "${out:?}/$folder" "$out/index.html" "$out/gallery.json"
  GROWS+=("$label|${best[plain]}|${best[gallery]}|$cards|$bytes")
  echo "$label: ${best[plain]} ms, with --gallery ${best[gallery]} ms, $cards cards" >&2
}
gallery_page() {  # SET: the three jobs into one root, its page timed in Chromium
  local dir="$DATA/$1" out="$DATA/$1/gallery-page"
  rm -rf "$out"
  for entry in Mapobjects WholeH3spritelod WholeH3bitmaplod; do
    (cd "$dir" && "$CLI" --root "$out" --quiet --gallery "$entry" >/dev/null) || echo "warning: $entry failed" >&2
  done
  if ! command -v node >/dev/null || [ ! -d "$REPO/tests/browser/node_modules/playwright-core" ] ||
     [ ! -x /usr/bin/chromium ]; then
    echo "gallery page: not timed (needs node, chromium and npm ci in tests/browser: ./scripts/setup.sh)" >&2
  else
    local json
    json=$(node "$REPO/tests/browser/gallery-timing.mjs" "$out/index.html" a e1 "no name holds this" "" | tail -n 1)
    GPAGE=$(node -e '
      const j = JSON.parse(process.argv[1]);
      const f = Object.entries(j.filters).map(([t, v]) => `${t}: ${v.ms} ms (${v.shown} shown)`).join("; ");
      console.log(`${j.cards} cards, ${j.pictures} pictures: DOM ready ${j.domContentLoaded} ms, load event ` +
                  `${j.loadEvent} ms (${j.openWallMs} ms from the request to open it); filtering, from typing to ` +
                  `the next painted frame: ${f}; ${j.errors} console errors`);' "$json")
    echo "gallery page: $GPAGE" >&2
  fi
  rm -rf "$out"
}
if wanted gallery; then
  gallery_job realistic WholeH3spritelod h3sprite "sprite archive"
  gallery_job realistic WholeH3bitmaplod h3bitmap "bitmap archive"
  gallery_job realistic Mapobjects mapobjects "map objects"
  gallery_page realistic
fi
# pack ARCHIVE LABEL: the archive's entries, extracted as files, packed back
# with pack-lod, against reading and compressing the same files at the same
# level with zlib alone and writing what it gives (tovrel-floor compress).
pack() {
  local archive="$DATA/realistic/game/data/$1" label=$2 files="$DATA/pack-files" out="$DATA/pack-out.lod"
  rm -rf "$files"; mkdir -p "$files"
  "$FLOOR" "$archive" extract "$files"
  local outputs best="" bestFloor="" rss=0
  outputs=$(find "$files" -type f | wc -l)
  for ((r = 0; r < REPS; r++)); do
    rm -f "$out"
    local t0 t1
    t0=$(now)
    /usr/bin/time -f %M -o "$DATA/rss" "$CLI" pack-lod --quiet "$files" "$out"
    t1=$(now)
    best=$(min "$best" "$(ms "$t0" "$t1")")
    local kb
    kb=$(grep -Eo '^[0-9]+$' "$DATA/rss" | tail -n 1 || echo 0)
    [ "$kb" -gt "$rss" ] && rss=$kb
    t0=$(now); "$FLOOR" "$files" compress "$DATA/pack-floor" >/dev/null; t1=$(now)
    bestFloor=$(min "$bestFloor" "$(ms "$t0" "$t1")")
  done
  rm -rf "$files" "$out" "$DATA/pack-floor"
  PACKROWS+=("$label|$outputs|$best|$bestFloor|$((rss / 1024))")
  echo "$label: ${best} ms (floor ${bestFloor} ms), $outputs entries, $((rss / 1024)) MB" >&2
}
PACKROWS=()
if wanted pack; then
  pack h3sprite.lod "realistic sprite archive packed back"
  pack h3bitmap.lod "realistic bitmap archive packed back"
fi

# The hostile sprites (tovrel-mkbench --hostile: one installation each, the
# cases the hardening tests refuse or bound): each through the sprite archive
# and map objects jobs with sheets and previews, once each, for its peak RSS.
HOSTILE_SETS=("--sheets --previews" "--format png --sheets --previews"
              "--format png --sheets --previews --manifest --gallery")
hostile_runs() {
  local dir entry options
  for dir in "$DATA/hostile"/*/; do
    local name
    name=$(basename "$dir")
    for entry in WholeH3spritelod Mapobjects; do
      for options in "${HOSTILE_SETS[@]}"; do
        local args=() status=0 kb
        read -ra args <<<"$options"
        rm -rf "${dir:?}output"
        (cd "$dir" && /usr/bin/time -f %M -o "$DATA/rss" timeout "$TIMEOUT" "$CLI" --root output --quiet "${args[@]}" \
          "$entry" >"$DATA/caption" 2>"$DATA/stderr") || status=$?
        kb=$(grep -Eo '^[0-9]+$' "$DATA/rss" | tail -n 1 || echo 0)
        local outcome="done"
        [ "$status" = 0 ] || outcome="refused"
        [ "$status" = 124 ] && outcome="stopped"
        MEMROWS+=("hostile: $name, $entry ($outcome)|$(options_name "${args[@]}")|$kb")
      done
    done
    rm -rf "${dir:?}output"
  done
  echo "hostile sprites: $(ls -d "$DATA/hostile"/*/ | wc -l) installations, ${#HOSTILE_SETS[@]} option sets each" >&2
}
wanted hostile && hostile_runs

wanted scale2000 && job scale2000 WholeH3bitmaplod h3bitmap pcx "2,000 images, one folder"
wanted scale32000 && job scale32000 WholeH3bitmaplod h3bitmap pcx "32,000 images, one folder"
wanted scale2000 && job scale2000 WholeH3spritelod h3sprite def "2,000 one-frame sprites"
wanted scale32000 && job scale32000 WholeH3spritelod h3sprite def "32,000 one-frame sprites"
if wanted claims; then
  job claims WholeH3spritelod h3sprite def "2,000 sprites claiming 1 GiB each"
  job claims WholeH3bitmaplod h3bitmap pcx "2,000 images claiming 1 GiB each"
fi

# The table, and the figures the targets are stated in.
TABLE=$(
  echo "| job | outputs | time (s) | floor (s) = copy + read | x floor | x copy | µs per output | peak RSS (MB) |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|"
  for row in "${ROWS[@]}"; do
    IFS='|' read -r label set outputs t copy read rss timedOut caption <<<"$row"
    awk -v l="$label" -v n="$outputs" -v t="$t" -v c="$copy" -v r="$read" -v m="$rss" -v to="$timedOut" 'BEGIN {
      f = c + r
      ts = sprintf("%.2f", t / 1000); if (to == 1) ts = "> " ts " (stopped)"
      printf "| %s | %d | %s | %.2f = %.2f + %.2f | %.2f | %.2f | %.0f | %d |\n",
        l, n, ts, f / 1000, c / 1000, r / 1000, (f > 0 ? t / f : 0), (c > 0 ? t / c : 0), (n > 0 ? t * 1000 / n : 0), m }'
  done
)
if [ ${#PACKROWS[@]} -gt 0 ]; then
  TABLE+=$'\n\n'"Packing with \`tovrel-cli pack-lod FOLDER OUT.lod\` (target: at most 1.5 x floor; the floor reads the same"
  TABLE+=$'\n'"files, compresses each with zlib alone at the same level and writes the result, \`tovrel-floor compress\`):"$'\n\n'
  TABLE+="| packing | entries | time (s) | floor (s) | x floor | peak RSS (MB) |"$'\n'"|---|---:|---:|---:|---:|---:|"
  for row in "${PACKROWS[@]}"; do
    IFS='|' read -r label n t f m <<<"$row"
    TABLE+=$'\n'$(awk -v l="$label" -v n="$n" -v t="$t" -v f="$f" -v m="$m" 'BEGIN {
      printf "| %s | %d | %.2f | %.2f | %.2f | %d |", l, n, t / 1000, f / 1000, (f > 0 ? t / f : 0), m }')
  done
fi
perOutput() {  # LABEL: microseconds per output of that row
  for row in "${ROWS[@]}"; do
    IFS='|' read -r label set outputs t rest <<<"$row"
    [ "$label" = "$1" ] && awk -v t="$t" -v n="$outputs" 'BEGIN { printf "%.1f", (n > 0 ? t * 1000 / n : 0) }'
  done
  return 0
}
GROWTH=""
for pair in "images, one folder|images" "one-frame sprites|one-frame sprites"; do
  IFS='|' read -r suffix kind <<<"$pair"
  small=$(perOutput "2,000 $suffix")
  large=$(perOutput "32,000 $suffix")
  if [ -n "$small" ] && [ -n "$large" ]; then
    GROWTH+="- $kind: µs per output at 32,000 / at 2,000 = $(awk -v a="$large" -v b="$small" 'BEGIN { printf "%.2f", a / b }')"$'\n'
  fi
done

# RATIO TARGET: "1.45 (holds)" or "1.95 (over by 12 %)"
against() {
  awk -v r="$1" -v t="$2" 'BEGIN { if (r <= t) printf "%.2f (holds)", r; else printf "%.2f (over by %.0f %%)", r, (r / t - 1) * 100 }'
}
PNGREPORT=""
if [ ${#FROWS[@]} -gt 0 ]; then
  echo >&2
  for row in "${FROWS[@]}"; do
    IFS='|' read -r label pinned bmp rb png rp sheets rs previews rv all ra rest <<<"$row"
    for pair in "png|$png" "sheets|$sheets" "previews|$previews"; do
      IFS='|' read -r mode t <<<"$pair"
      ratio=$(awk -v t="$t" -v b="$bmp" 'BEGIN { printf "%.2f", (b > 0 ? t / b : 0) }')
      echo "$label$([ "$pinned" = 1 ] && echo ", two cores"): ${FORMAT_NAME[$mode]} x BMP = $(against "$ratio" "${FORMAT_TARGET[$mode]}"), target ${FORMAT_TARGET[$mode]}" >&2
    done
  done
  PNGREPORT=$(
    echo "## PNG output and sprite sheets"
    echo
    echo "The realistic installation, each job writing BMP, PNG (\`--format png\`), PNG with sheets, PNG"
    echo "with previews, and with every output option (\`--format png --sheets --previews --manifest"
    echo "--gallery\`): the five runs one after the other, $REPS times, the median of each kept; once on"
    echo "every core, once pinned to two (\`$PIN2\`). Targets, against the BMP run of the same job in"
    echo "the same run: PNG at most ${FORMAT_TARGET[png]} x, PNG with sheets at most ${FORMAT_TARGET[sheets]} x, PNG with previews at most ${FORMAT_TARGET[previews]} x."
    echo
    echo "| job | cores | BMP (s) | PNG (s) | PNG x BMP (≤ ${FORMAT_TARGET[png]}) | + sheets (s) | x BMP (≤ ${FORMAT_TARGET[sheets]}) | + previews (s) | x BMP (≤ ${FORMAT_TARGET[previews]}) | every option (s) | x BMP |"
    echo "|---|---|---:|---:|---|---:|---|---:|---|---:|---:|"
    for row in "${FROWS[@]}"; do
      IFS='|' read -r label pinned bmp rb png rp sheets rs previews rv all ra rest <<<"$row"
      cores="all $(nproc)"; [ "$pinned" = 1 ] && cores="two"
      x() { awk -v t="$1" -v b="$bmp" 'BEGIN { printf "%.2f", (b > 0 ? t / b : 0) }'; }
      s() { awk -v t="$1" 'BEGIN { printf "%.2f", t / 1000 }'; }
      echo "| $label | $cores | $(s "$bmp") | $(s "$png") | $(against "$(x "$png")" "${FORMAT_TARGET[png]}") | $(s "$sheets") |" \
           "$(against "$(x "$sheets")" "${FORMAT_TARGET[sheets]}") | $(s "$previews") | $(against "$(x "$previews")" "${FORMAT_TARGET[previews]}") |" \
           "$(s "$all") | $(x "$all") |"
    done
    echo
    echo "| job | PNG files, MB | with sheets: files, MB |"
    echo "|---|---:|---:|"
    for row in "${FROWS[@]}"; do
      IFS='|' read -r label pinned bmp rb png rp sheets rs previews rv all ra fp bp fs bs <<<"$row"
      [ "$pinned" = 0 ] || continue
      awk -v l="$label" -v fp="$fp" -v bp="$bp" -v fs="$fs" -v bs="$bs" 'BEGIN {
        printf "| %s | %d, %.1f | %d, %.1f |\n", l, fp, bp / 1e6, fs, bs / 1e6 }'
    done
    if [ -n "${TWOCORES:-}" ]; then
      echo
      echo "The second core (\`tovrel-twocores\`): each job in one process, every PNG file encoded on the"
      echo "job's own thread against PNG files encoded ahead on a second thread (the default), one after the"
      echo "other, $REPS times, the fastest of each kept."
      echo
      echo "$TWOCORES"
    fi
    if [ ${#SROWS[@]} -gt 0 ]; then
      echo
      echo "Size against \`optipng -o2\` (Debian's optipng $(optipng -v 2>/dev/null | head -n 1 | awk '{ print $3 }')) of copies of the same files: every k-th file"
      echo "of the sorted list, about $SAMPLE per job (about $((SAMPLE / 5)) sheets). \`-nx\` keeps palette, bit depth and"
      echo "colour type, as Tovrel's files must (every pixel keeps its BMP index): it only recompresses."
      echo "Target: at most 1.1 x."
      echo
      echo "| files | sample | our bytes | optipng -o2 | ours / -o2 | optipng -o2 -nx | ours / -o2 -nx |"
      echo "|---|---:|---:|---:|---:|---:|---:|"
      for row in "${SROWS[@]}"; do
        IFS='|' read -r label n total ours plain nx <<<"$row"
        awk -v l="$label" -v n="$n" -v t="$total" -v o="$ours" -v p="$plain" -v x="$nx" 'BEGIN {
          printf "| %s | %d of %d | %d | %d | %.2f | %d | %.2f |\n", l, n, t, o, p, (p > 0 ? o / p : 0), x, (x > 0 ? o / x : 0) }'
      done
    fi
  )
fi

WINEREPORT=""
if [ ${#WROWS[@]} -gt 0 ]; then
  WINEREPORT=$(
    echo "## The Windows build under Wine"
    echo
    echo "\`tovrel-cli.exe\` (MinGW-w64, static) under Wine $(wine --version 2>/dev/null | sed 's/^wine-//'), one Wine server kept running, on the"
    echo "realistic installation: each job writing BMP, PNG, PNG with sheets, PNG with previews and with"
    echo "every output option, one after the other, $REPS times, the median of each kept; every ratio is"
    echo "against the BMP run of the same build under Wine in the same run. \"libdeflate\": the build"
    if [ "$WINE_LIBDEFLATE" = yes ]; then
      echo "compiling libdeflate from Debian's source package (what \`scripts/setup.sh\` fetches); \"zlib\": the"
    else
      echo "compiling libdeflate from Debian's source package (not fetched this time: left out); \"zlib\": the"
    fi
    echo "same build with \`-DTOVREL_LIBDEFLATE=OFF\`, zlib alone. Targets as on Linux."
    echo
    echo "| job, build | BMP (s) | PNG (s) | PNG x BMP (≤ ${FORMAT_TARGET[png]}) | + sheets (s) | x BMP (≤ ${FORMAT_TARGET[sheets]}) | + previews (s) | x BMP (≤ ${FORMAT_TARGET[previews]}) | every option (s) | x BMP | PNG files, MB |"
    echo "|---|---:|---:|---|---:|---|---:|---|---:|---:|---:|"
    for row in "${WROWS[@]}"; do
      IFS='|' read -r label pinned bmp rb png rp sheets rs previews rv all ra fp bp fs bs <<<"$row"
      x() { awk -v t="$1" -v b="$bmp" 'BEGIN { printf "%.2f", (b > 0 ? t / b : 0) }'; }
      s() { awk -v t="$1" 'BEGIN { printf "%.2f", t / 1000 }'; }
      echo "| $label | $(s "$bmp") | $(s "$png") | $(against "$(x "$png")" "${FORMAT_TARGET[png]}") | $(s "$sheets") |" \
           "$(against "$(x "$sheets")" "${FORMAT_TARGET[sheets]}") | $(s "$previews") | $(against "$(x "$previews")" "${FORMAT_TARGET[previews]}") |" \
           "$(s "$all") | $(x "$all") | $(awk -v f="$fp" -v b="$bp" 'BEGIN { printf "%d, %.1f", f, b / 1e6 }') |"
    done
    if [ "$WINE_LIBDEFLATE" = yes ]; then
      echo
      echo "libdeflate's gain: each job writing PNG with the libdeflate build and with the zlib build in"
      echo "turn, $REPS times, the median of each (runs minutes apart under Wine differ more than the builds do:"
      echo "see the BMP runs above, the same code in both builds); the PNG files' size from the table above."
      echo
      echo "| job | PNG, libdeflate (s) | PNG, zlib (s) | zlib / libdeflate | PNG MB, zlib / libdeflate |"
      echo "|---|---:|---:|---:|---:|"
      for g in "${GAINROWS[@]}"; do
        IFS='|' read -r job mine theirs <<<"$g"
        for row in "${WROWS[@]}"; do
          IFS='|' read -r l2 p2 b2 x2 png2 y2 sheets2 z2 previews2 v2 all2 w2 fp2 bp2 rest2 <<<"$row"
          [ "$l2" = "$job, libdeflate" ] && mine_mb=$bp2
          [ "$l2" = "$job, zlib" ] && theirs_mb=$bp2
        done
        awk -v j="$job" -v a="$mine" -v b="$theirs" -v m="${mine_mb:-0}" -v n="${theirs_mb:-0}" 'BEGIN {
          printf "| %s | %.2f | %.2f | %.2f x | %.1f / %.1f |\n", j, a / 1000, b / 1000, (a > 0 ? b / a : 0), n / 1e6, m / 1e6 }'
      done
    fi
  )
fi
PREVIEWREPORT=""
if [ ${#PROWS[@]} -gt 0 ]; then
  PREVIEWREPORT=$(
    echo "## Animated previews"
    echo
    echo "The realistic installation, the sprite archive and map objects jobs writing BMP frames without"
    echo "and with \`--previews\` (one APNG per group of each sprite), one after the other, $REPS times, the"
    echo "fastest of each kept."
    echo
    echo "| job | without (s) | with previews (s) | with x without | peak RSS without / with (MB) | previews | previews, MB |"
    echo "|---|---:|---:|---:|---:|---:|---:|"
    for row in "${PROWS[@]}"; do
      IFS='|' read -r label plain with rp rw n b <<<"$row"
      awk -v l="$label" -v p="$plain" -v w="$with" -v rp="$rp" -v rw="$rw" -v n="$n" -v b="$b" 'BEGIN {
        printf "| %s | %.2f | %.2f | %.2f | %d / %d | %d | %.1f |\n", l, p / 1000, w / 1000, (p > 0 ? w / p : 0), rp, rw, n, b / 1e6 }'
    done
  )
fi
GREPORT=""
if [ ${#GROWS[@]} -gt 0 ]; then
  GREPORT=$(
    echo "## Gallery page"
    echo
    echo "The realistic installation, each job with \`--gallery\` against the same job without it"
    echo "(BMP files, one after the other, $REPS times, the fastest of each kept): the gallery is"
    echo "recorded as the files are written and written once at the end (index.html and gallery.json)."
    echo
    echo "| job | without (s) | with --gallery (s) | x | cards | index.html (KB) |"
    echo "|---|---:|---:|---:|---:|---:|"
    for row in "${GROWS[@]}"; do
      IFS='|' read -r label plain gal cards bytes <<<"$row"
      awk -v l="$label" -v p="$plain" -v g="$gal" -v c="$cards" -v b="$bytes" 'BEGIN {
        printf "| %s | %.2f | %.2f | %.2f | %d | %.0f |\n", l, p / 1000, g / 1000, (p > 0 ? g / p : 0), c, b / 1024 }'
    done
    if [ -n "$GPAGE" ]; then
      echo
      echo "The page of the three jobs together, opened from file:// in headless Chromium"
      echo "(\`tests/browser/gallery-timing.mjs\`, viewport 1280 x 900): $GPAGE."
    fi
  )
fi

# Peak memory: one table of the realistic runs and one of the hostile sprites,
# a row per job (or case and job), a column per option set; each figure the
# largest of its runs, against the target of 64 MB.
MEM_TARGET_MB=64
MEMREPORT=""
mem_table() {  # FILTER (awk regex on the row's first field) FIRST-COLUMN
  printf '%s\n' "${MEMROWS[@]}" | awk -F'|' -v re="$1" -v head="$2" -v target="$MEM_TARGET_MB" '
    $1 ~ re {
      what = $1; sub(/^hostile: /, "", what)
      if (!(what in seenRow)) { seenRow[what] = 1; rows[++nr] = what }
      if (!($2 in seenCol)) { seenCol[$2] = 1; cols[++nc] = $2 }
      k = what SUBSEP $2
      if (!(k in kb) || $3 + 0 > kb[k]) kb[k] = $3 + 0
    }
    END {
      if (nr == 0) exit
      line = "| " head; sep = "|---"
      for (c = 1; c <= nc; c++) { line = line " | " cols[c]; sep = sep "|---:" }
      print line " | largest ≤ " target " MB |"; print sep "|---|"
      for (r = 1; r <= nr; r++) {
        line = "| " rows[r]; most = 0
        for (c = 1; c <= nc; c++) {
          k = rows[r] SUBSEP cols[c]
          if (k in kb) { line = line sprintf(" | %.1f", kb[k] / 1024); if (kb[k] > most) most = kb[k] }
          else line = line " | "
        }
        verdict = (most <= target * 1024) ? "holds" : sprintf("over by %.1f MB", most / 1024 - target)
        print line " | " verdict " |"
      }
    }'
}
if [ ${#MEMROWS[@]} -gt 0 ]; then
  REALMEM=$(mem_table '^[^h]|^h[^o]' "realistic: job")
  HOSTMEM=$(mem_table '^hostile: ' "hostile sprite, job (outcome)")
  MEMREPORT=$(
    echo "## Peak memory"
    echo
    echo "Peak RSS of \`tovrel-cli\` (\`/usr/bin/time\`, MB of 1,048,576 bytes) in every run above that"
    echo "measured it, the largest of its runs (on every core and on two alike). Target: at most"
    echo "$MEM_TARGET_MB MB with every output option, on the realistic installation and on the hostile sprites."
    if [ -n "$REALMEM" ]; then
      echo
      echo "$REALMEM"
    fi
    if [ -n "$HOSTMEM" ]; then
      echo
      echo "The hostile sprites (\`tovrel-mkbench --hostile\`, one installation each: the cases the hardening"
      echo "tests refuse or bound), each run once; \"refused\": the job ended in its error, as those tests expect."
      echo
      echo "$HOSTMEM"
    fi
  )
  echo "$MEMREPORT" >&2
fi

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
mem=$(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo)
fs=$(df -T "$DATA" | awk 'NR == 2 { print $2 }')
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
git diff --quiet HEAD 2>/dev/null || commit="$commit (with local changes)"
REPORT=$(
  echo "# Benchmarks"
  echo
  echo "Latest run of \`./scripts/bench.sh\` ($(date -u +%Y-%m-%d), commit $commit, $REPS runs each, fastest kept)."
  echo "Machine: $cpu, $(nproc) cores, $mem RAM, $fs file system, Linux $(uname -r)."
  echo
  echo "Each job runs with \`tovrel-cli --quiet\` into an empty output folder. Its floor is"
  echo "copying the job's own output tree with \`cp -r\` plus reading what the job read"
  echo "from the archive, compressed entries inflated with zlib alone (\`tovrel-floor\`)."
  echo "\"x floor\" and \"x copy\" are the job's time over those; peak RSS is the job's"
  echo "maximum resident memory (\`/usr/bin/time\`)."
  echo
  echo "$TABLE"
  if [ -n "$GROWTH" ]; then
    echo
    echo "Growth of the cost per output from 2,000 to 32,000 outputs in one folder:"
    echo
    printf '%s' "$GROWTH"
  fi
  if [ -n "$PNGREPORT" ]; then
    echo
    echo "$PNGREPORT"
  fi
  if [ -n "$PREVIEWREPORT" ]; then
    echo
    echo "$PREVIEWREPORT"
  fi
  if [ -n "$GREPORT" ]; then
    echo
    echo "$GREPORT"
  fi
  if [ -n "$WINEREPORT" ]; then
    echo
    echo "$WINEREPORT"
  fi
  if [ -n "$MEMREPORT" ]; then
    echo
    echo "$MEMREPORT"
  fi
)
# Sections written by hand after the generated ones stay (the PNG, previews,
# gallery and memory sections are the script's own, and are written anew when they ran).
KEPT=""
if [ "$OUT" != "-" ] && [ -f "$OUT" ]; then
  KEPT=$(awk -v png="$([ -n "$PNGREPORT" ] && echo 1)" -v previews="$([ -n "$PREVIEWREPORT" ] && echo 1)" \
             -v gal="$([ -n "$GREPORT" ] && echo 1)" -v mem="$([ -n "$MEMREPORT" ] && echo 1)" \
             -v win="$([ -n "$WINEREPORT" ] && echo 1)" '
    /^## / { on = 1; own = ($0 == "## PNG output and sprite sheets" && png) || ($0 == "## Animated previews" && previews) ||
                        ($0 == "## Gallery page" && gal) || ($0 == "## Peak memory" && mem) ||
                        ($0 == "## The Windows build under Wine" && win) }
    on && !own { print }' "$OUT")
fi
echo
echo "$REPORT"
if [ "$OUT" != "-" ]; then
  if [ -n "$KEPT" ]; then printf '%s\n\n%s\n' "$REPORT" "$KEPT" >"$OUT"; else echo "$REPORT" >"$OUT"; fi
fi
rm -rf "${DATA:?}/copy" "$DATA/rss" "$DATA/caption" "$DATA/stderr"

# ---- The Python module (scripts/bench-python.sh): decoding into NumPy arrays
# against the C++ decoder on the realistic installation, and opening an index
# of 10,000 entries; its own section of the table's file, written after it.
if wanted realistic || wanted python; then
  ./scripts/bench-python.sh --reps "$REPS" --data "$DATA" --out "$OUT" --build "$BUILD" --keep-data
fi
# ---- end of the Python module's part

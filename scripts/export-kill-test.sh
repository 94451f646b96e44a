#!/usr/bin/env bash
# The kill test of the exports: the three jobs, as BMP and as PNG with
# sheets, previews, manifests and the gallery, killed at random moments with
# SIGKILL, SIGINT and SIGTERM. After each kill every file under a final name
# is whole (byte for byte the file an uninterrupted run writes there);
# SIGINT and SIGTERM leave no part file; the next run, which must succeed,
# leaves the same tree as an uninterrupted run. Then two runs at once into one
# root: both succeed, and the tree is again the same. The installation is made
# by the project's writer (tovrel-mkbench).
#
#   scripts/export-kill-test.sh [BUILD]   BUILD: the build folder (default
#                                         build), holding tovrel-cli and
#                                         tovrel-mkbench
# TOVREL_EXPORT_KILLS (default 300) is the number of runs killed.
set -euo pipefail
build=$(realpath "${1:-build}")
kills_wanted=${TOVREL_EXPORT_KILLS:-300}
cli=$build/frontends/cli/tovrel-cli
for program in "$cli" "$build/tools/tovrel-mkbench"; do
  [[ -x $program ]] || { echo "export-kill-test: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d)
# Only this shell removes it: a run killed while it is still a copy of this
# shell (forked, not yet the program) may run the copy of this trap.
main_shell=$BASHPID
trap '[[ $BASHPID == "$main_shell" ]] && rm -rf "$work"' EXIT
cd "$work"
"$build/tools/tovrel-mkbench" game 150 >/dev/null
cd game

# Each case: a job and the options of its outputs.
cases=()
declare -A entry options
for job in Mapobjects WholeH3spritelod WholeH3bitmaplod; do
  entry[$job.bmp]=$job
  options[$job.bmp]="--format bmp"
  entry[$job.png]=$job
  options[$job.png]="--format png --sheets --previews --manifest --gallery"
  cases+=("$job.bmp" "$job.png")
done
run() {  # run CASE ROOT: the case's job into ROOT
  "$cli" --quiet --root "$2" ${options[$1]} "${entry[$1]}" >/dev/null
}
# The files under a root with their checksums, part files left out.
tree_of() { (cd "$1" && find . -type f ! -name '*.tovrel-*.part' -print0 | sort -z | xargs -0 -r md5sum); }
part_files() { find "$1" -name '*.tovrel-*.part' | sort; }

# What an uninterrupted run writes, and how long it takes.
declare -A nanoseconds
for case in "${cases[@]}"; do
  start=$(date +%s%N)
  run "$case" "../ref.$case"
  nanoseconds[$case]=$(($(date +%s%N) - start))
  tree_of "../ref.$case" >"../ref.$case.md5"
  [[ -s ../ref.$case.md5 ]] || { echo "export-kill-test: $case wrote nothing" >&2; exit 1; }
done

# Job control reports each killed job on standard error: the loop's standard
# error is dropped, and what fails is told on the script's own (3).
exec 3>&2
fail() { echo "export-kill-test: $*" >&3; exit 1; }

# Nothing is ever written to this pipe: reading it waits for its time-out.
mkfifo ../never.fifo
exec 9<>../never.fifo

# Background runs get the signals a user's Ctrl-C sends (without job control
# a shell's background commands ignore SIGINT).
set -m
exec 2>/dev/null
signals=(KILL INT TERM)
declare -A kills
runs=0 parts_removed=0
while ((runs < kills_wanted)); do
  case=${cases[RANDOM % ${#cases[@]}]}
  signal=${signals[RANDOM % 3]}
  root=../root.$case
  # Every fourth run of a case starts from nothing; the others replace what
  # the last one wrote.
  ((RANDOM % 4 == 0)) && rm -rf "$root"
  delay_us=$(( (RANDOM * 32768 + RANDOM) % (nanoseconds[$case] / 1000 + 1) ))
  # The program itself, not a shell around it, gets the signal.
  "$cli" --quiet --root "$root" ${options[$case]} "${entry[$case]}" >/dev/null &
  pid=$!
  read -r -t "$(printf '%d.%06d' $((delay_us / 1000000)) $((delay_us % 1000000)))" -u 9 || true
  kill -s "$signal" "$pid" 2>/dev/null || true
  wait "$pid" || true
  runs=$((runs + 1))
  kills[$case.$signal]=$(( ${kills[$case.$signal]:-0} + 1 ))
  what="$case killed by SIG$signal after ${delay_us} us"
  if [[ -d $root ]]; then
    cut=$(tree_of "$root" | sort | comm -23 - <(sort "../ref.$case.md5"))
    [[ -z $cut ]] || fail "$what: files not as a whole run writes them: $cut"
    if [[ $signal != KILL ]]; then
      [[ -z $(part_files "$root") ]] || fail "$what: part files left: $(part_files "$root")"
    fi
    [[ -n $(part_files "$root") ]] && parts_removed=$((parts_removed + 1))
  fi
  run "$case" "$root" 2>&3 || fail "$what: the next run failed"
  cmp -s <(tree_of "$root") "../ref.$case.md5" || fail "$what: the next run's tree differs from a whole run's"
  [[ -z $(part_files "$root") ]] || fail "$what: part files left after the next run: $(part_files "$root")"
done
set +m
exec 2>&3

# Two runs at once into one root: both succeed, with the same tree.
pairs=0
for case in "${cases[@]}"; do
  for round in 1 2 3; do
    rm -rf ../together
    status1=0 status2=0
    run "$case" ../together 2>../first.err &
    first=$!
    run "$case" ../together 2>../second.err &
    second=$!
    wait "$first" || status1=$?
    wait "$second" || status2=$?
    [[ $status1 == 0 && $status2 == 0 ]] ||
      fail "two runs of $case at once: exit statuses $status1 and $status2: $(cat ../first.err ../second.err)"
    cmp -s <(tree_of ../together) "../ref.$case.md5" || fail "two runs of $case at once: the tree differs"
    [[ -z $(part_files ../together) ]] || fail "two runs of $case at once: part files left"
    pairs=$((pairs + 1))
  done
done

summary=""
for key in $(printf '%s\n' "${!kills[@]}" | sort); do summary+=" $key=${kills[$key]}"; done
echo "export-kill-test: $runs runs killed ($summary ); every file under its final name whole;" \
  "$parts_removed kills left part files, every one removed by the next run; $pairs pairs of runs at once," \
  "each with the tree of one run"

#!/usr/bin/env bash
# The kill test of the way back's writers: `pack-lod --update`, `pack-def`
# and `pack-image` killed at random moments with SIGKILL, SIGINT and SIGTERM.
# After each kill the output is the old file or the whole new one, byte for
# byte (never a part, never lost); SIGINT and SIGTERM leave no part file; after
# SIGKILL the next run, which must succeed, leaves none. The inputs are made by
# the project's writers (tovrel-mkdemo, tovrel-mkbench) and exported with
# tovrel-cli.
#
#   scripts/kill-test.sh [BUILD]   BUILD: the build folder (default build),
#                                  holding tovrel-cli, tovrel-mkdemo and
#                                  tovrel-mkbench
# TOVREL_KILLS (default 500) is the number of runs killed; TOVREL_KILL_SECONDS
# (default 40) bounds the time spent killing, for a slow machine.
set -euo pipefail
build=$(realpath "${1:-build}")
kills_wanted=${TOVREL_KILLS:-500}
seconds=${TOVREL_KILL_SECONDS:-40}
cli=$build/frontends/cli/tovrel-cli
for program in "$cli" "$build/tools/tovrel-mkdemo" "$build/tools/tovrel-mkbench"; do
  [[ -x $program ]] || { echo "kill-test: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d)
# Only this shell removes it: a run killed while it is still a copy of this
# shell (forked, not yet the program) may run the copy of this trap.
main_shell=$BASHPID
trap '[[ $BASHPID == "$main_shell" ]] && rm -rf "$work"' EXIT
cd "$work"
"$build/tools/tovrel-mkdemo" demo >/dev/null
"$build/tools/tovrel-mkbench" bench 300 >/dev/null
(cd demo && "$cli" --quiet --root output --manifest WholeH3spritelod >/dev/null &&
  "$cli" --quiet --root output WholeH3bitmaplod >/dev/null)
mkdir out
cp bench/game/data/h3sprite.lod out/sprites.lod  # an archive of 300 sprites, about 3 MB
cp bench/game/data/h3bitmap.lod extra.lod         # the entry an update adds

# Each case: its output, and the command that writes it.
names=(update def image)
declare -A target command
target[update]=out/sprites.lod
command[update]="$cli pack-lod --quiet --update out/sprites.lod --add extra.lod"
target[def]=out/circle.def
command[def]="$cli pack-def --quiet demo/output/gamesprites/circle out/circle.def"
target[image]=out/sky.pcx
command[image]="$cli pack-image --quiet demo/output/gamebitmaps/sky.bmp out/sky.pcx"

# The old files (an earlier version: another sprite, another picture), the
# new ones as a whole run writes them, and how long a whole run takes.
"$cli" pack-def --quiet demo/output/gamesprites/checker out/circle.def
"$cli" pack-image --quiet demo/output/gamebitmaps/title.bmp out/sky.pcx
declare -A nanoseconds
for name in "${names[@]}"; do
  cp "${target[$name]}" "$name.old"
  nanoseconds[$name]=0
  for round in 1 2 3; do
    cp "$name.old" "${target[$name]}"
    start=$(date +%s%N)
    ${command[$name]}
    nanoseconds[$name]=$(( nanoseconds[$name] + ($(date +%s%N) - start) / 3 ))
  done
  cp "${target[$name]}" "$name.new"
  cp "$name.old" "${target[$name]}"
  if cmp -s "$name.old" "$name.new"; then echo "kill-test: $name: the new file is the old one" >&2; exit 1; fi
done

# Job control reports each killed job on standard error: the loop's standard
# error is dropped, and what fails is told on the script's own (3).
exec 3>&2
fail() { echo "kill-test: $*" >&3; ls -la out >&3 2>&3 || true; exit 1; }
part_files() { find out -name '*.tovrel-*.part' | sort; }

# Nothing is ever written to this pipe: reading it waits for its time-out.
mkfifo never.fifo
exec 9<>never.fifo

# Background runs get the signals a user's Ctrl-C sends (without job control
# a shell's background commands ignore SIGINT).
set -m
exec 2>/dev/null
signals=(KILL INT TERM)
declare -A kills outcomes
runs=0
end=$((SECONDS + seconds))
while ((runs < kills_wanted && SECONDS < end)); do
  name=${names[RANDOM % 3]}
  signal=${signals[RANDOM % 3]}
  # A moment during a whole run (as long as the three above on average;
  # some runs are quicker, so some kills come after the end).
  delay_us=$(( (RANDOM * 32768 + RANDOM) % (nanoseconds[$name] * 7 / 10000 + 1) ))
  ${command[$name]} &
  pid=$!
  read -r -t "$(printf '0.%06d' "$delay_us")" -u 9 || true  # a wait without starting a program
  kill -s "$signal" "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
  runs=$((runs + 1))
  kills[$name.$signal]=$(( ${kills[$name.$signal]:-0} + 1 ))
  what="$name killed by SIG$signal after ${delay_us} us (status $status)"
  if cmp -s "${target[$name]}" "$name.new"; then
    state=new
  elif cmp -s "${target[$name]}" "$name.old"; then
    state=old
  else
    fail "$what: ${target[$name]} is neither the old file nor the new one"
  fi
  [[ $status -ne 0 || $state == new ]] || fail "$what: exit status 0, the old file left"
  outcomes[$state]=$(( ${outcomes[$state]:-0} + 1 ))
  if [[ $signal != KILL ]]; then
    [[ -z $(part_files) ]] || fail "$what: part files left: $(part_files)"
  else
    # The next run removes what the killed one left, and succeeds.
    cp "$name.old" "${target[$name]}"
    ${command[$name]} 2>&3 || fail "$what: the next run failed"
    cmp -s "${target[$name]}" "$name.new" || fail "$what: the next run did not write the new file"
    [[ -z $(part_files) ]] || fail "$what: part files left after the next run: $(part_files)"
  fi
  cp "$name.old" "${target[$name]}"
done
set +m
exec 2>&3

# Two updates at once: each either is refused (exit status 1, saying that
# another run writes the archive) or its entry is in the archive at the end;
# never both done with one of them lost.
cp extra.lod second.lod
together=0
for round in $(seq 1 12); do
  cp update.old out/sprites.lod
  "$cli" pack-lod --quiet --update out/sprites.lod --add extra.lod 2>first.err &
  first=$!
  "$cli" pack-lod --quiet --update out/sprites.lod --add second.lod 2>second.err &
  second=$!
  status1=0 status2=0
  wait "$first" || status1=$?
  wait "$second" || status2=$?
  entries=$("$cli" list out/sprites.lod | cut -f1)
  for run in "first $status1 extra.lod" "second $status2 second.lod"; do
    read -r which status entry <<<"$run"
    if [[ $status == 0 ]]; then
      grep -qx "$entry" <<<"$entries" || fail "two updates at once: the $which exited 0 and its $entry is lost"
    elif [[ $status != 1 ]] || ! grep -q "another tovrel-cli" "$which.err"; then
      fail "two updates at once: the $which failed with status $status: $(cat "$which.err")"
    fi
  done
  [[ $status1 == 0 && $status2 == 0 ]] && together=$((together + 1))
  [[ -z $(part_files) ]] || fail "two updates at once: part files left: $(part_files)"
done

summary=""
for key in $(printf '%s\n' "${!kills[@]}" | sort); do summary+=" $key=${kills[$key]}"; done
echo "kill-test: a whole run takes $((nanoseconds[update] / 1000)) us (update)," \
  "$((nanoseconds[def] / 1000)) us (def), $((nanoseconds[image] / 1000)) us (image)"
echo "kill-test: $runs runs killed ($summary ), ${outcomes[old]:-0} leaving the old file and" \
  "${outcomes[new]:-0} the new one, no part file left;" \
  "12 pairs of updates at once, $together of them both done one after the other, none lost"

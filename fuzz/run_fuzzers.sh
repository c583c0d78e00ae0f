#!/usr/bin/env bash
# Usage: fuzz/run_fuzzers.sh BUILD_DIR [SECONDS]
#
# Runs both libFuzzer fuzzers of BUILD_DIR (a clang build with
# -DSERIES_SOLVER_FUZZ=ON) at once, one a core, each for SECONDS (30 unless given)
# from the seed corpus beside this script, and ends one that is still running 90 s
# after that. Prints each one's number of runs and runs a second. The first to fail
# ends the other (timeout passes the TERM on to it) and this script, with the end
# of its log; the log and what the fuzzer found stay in its scratch folder. A
# fuzzer that passes leaves nothing behind. Exits 0 when both pass.
set -euo pipefail

(($# == 1 || $# == 2)) || { echo "usage: fuzz/run_fuzzers.sh BUILD_DIR [SECONDS]" >&2; exit 2; }
build=$1
seconds=${2:-30}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "run_fuzzers.sh: SECONDS must be a whole number of seconds, not '$seconds'" >&2; exit 2; }
limit=$((seconds + 90))
corpus=$(dirname "$0")/corpus
names=(number_forms dialogue)
for name in "${names[@]}"; do
  [[ -x $build/fuzz/${name}_fuzzer ]] ||
    { echo "run_fuzzers.sh: no $build/fuzz/${name}_fuzzer: build $build with -DSERIES_SOLVER_FUZZ=ON" >&2; exit 2; }
done

declare -A work name_of
for name in "${names[@]}"; do
  work[$name]=$(mktemp -d)
  # New inputs go to the scratch folder; the committed seeds are only read. An
  # input that runs for 10 s counts as hung and fails the fuzzer.
  timeout --kill-after=10 "$limit" "$build/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="${work[$name]}/" "${work[$name]}" "$corpus/$name" >"${work[$name]}/log" 2>&1 &
  name_of[$!]=$name
done
while ((${#name_of[@]} > 0)); do
  status=0
  wait -n -p ended "${!name_of[@]}" || status=$?
  name=${name_of[$ended]}
  unset "name_of[$ended]"
  # A fuzzer that failed early printed no statistics: no line found is an answer.
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "${work[$name]}/log" | sed "s/^/$name: /" || true
  if ((status != 0)); then
    ((status == 124 || status == 137)) && echo "the $name fuzzer: no end after $limit s"
    echo "the $name fuzzer failed (status $status); the end of its log, all of it in ${work[$name]}/log:"
    tail -n 40 "${work[$name]}/log"
    for other in "${!name_of[@]}"; do
      # It may have ended on its own meanwhile (both reach their limit together),
      # when kill finds no process: that is an answer here, not a failure.
      kill "$other" 2>/dev/null || true
      wait "$other" || true  # ended by that TERM or on its own: not the failure reported
      echo "the ${name_of[$other]} fuzzer was stopped, if it still ran; its log is ${work[${name_of[$other]}]}/log"
    done
    exit 1
  fi
  rm -rf "${work[$name]}"
done

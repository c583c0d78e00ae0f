#!/usr/bin/env bash
# Times the whole program as a process with hyperfine, input piped from a file and
# output written two ways: to /dev/null, which costs nothing, so that the program's
# own work shows; and through a pipe to a reader (cat), the cheapest sink a user
# really has. Beside them, a trivial C++ program that only reads its input
# (bench/read_and_exit, from the same build) with each sink. Then each run's peak
# memory with /usr/bin/time.
# Usage: process_bench.sh path/to/series-solver [hyperfine options...]
# (without options: --warmup 5 --runs 200)
set -euo pipefail
program=$(realpath "$1")
floor=$(dirname "$program")/bench/read_and_exit
shift
(($# > 0)) || set -- --warmup 5 --runs 200
names=('N=10' 'N=2147483647 finite' 'N=10^8 infinite')
inputs=(
  '10 1 0\n\n'                # a classroom run
  '2147483647 1 0\n\n'        # the largest N, finite: 18 terms written
  '100000000 1e39 -1e39\n\n'  # infinite: 66.7 million terms, 1.5 GB
)
sinks=('>/dev/null' '| cat >/dev/null')
sink_names=('to /dev/null' 'piped to cat')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for i in "${!inputs[@]}"; do printf "${inputs[i]}" >"$work/$i.in"; done
arguments=()
for s in "${!sinks[@]}"; do
  arguments+=(--command-name "read and exit, ${sink_names[s]}" "'$floor' <'$work/0.in' ${sinks[s]}")
  for i in "${!inputs[@]}"; do
    arguments+=(--command-name "${names[i]}, ${sink_names[s]}" "'$program' <'$work/$i.in' ${sinks[s]}")
  done
done
hyperfine "$@" "${arguments[@]}"

echo
echo "Peak memory (maximum resident set size):"
for i in "${!inputs[@]}"; do
  kib=$(/usr/bin/time -f '%M' "$program" <"$work/$i.in" 2>&1 >/dev/null | tail -1)
  printf '  %-22s %8s KiB\n' "${names[i]}" "$kib"
done

#!/usr/bin/env bash
# Times the whole program as a process, input piped from a file and output to
# /dev/null, with hyperfine, beside a trivial C++ program that only reads its
# input (bench/read_and_exit, from the same build); then reports each run's peak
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
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

arguments=(--command-name 'read and exit' "'$floor' <'$work/0.in' >/dev/null")
for i in "${!inputs[@]}"; do
  printf "${inputs[i]}" >"$work/$i.in"
  arguments+=(--command-name "${names[i]}" "'$program' <'$work/$i.in' >/dev/null")
done
hyperfine "$@" "${arguments[@]}"

echo
echo "Peak memory (maximum resident set size):"
for i in "${!inputs[@]}"; do
  kib=$(/usr/bin/time -f '%M' "$program" <"$work/$i.in" 2>&1 >/dev/null | tail -1)
  printf '  %-22s %8s KiB\n' "${names[i]}" "$kib"
done

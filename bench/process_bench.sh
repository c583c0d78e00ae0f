#!/usr/bin/env bash
# Times the whole program as a process, input piped from a file and output to
# /dev/null, with hyperfine, then reports its peak memory with /usr/bin/time.
# Usage: process_bench.sh path/to/series-solver [hyperfine options...]
# (without options: --warmup 3)
set -euo pipefail
program=$(realpath "$1")
shift
(($# > 0)) || set -- --warmup 3
names=('N=10' 'N=10^7 finite' 'N=10^7 infinite')
inputs=(
  '10 1 0\n\n'              # a classroom run
  '10000000 1 1\n\n'        # long table, finite: 7 terms written
  '10000000 1e39 -1e39\n\n' # long table, infinite: 6.7 million terms, 136 MB
)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

arguments=()
for i in "${!inputs[@]}"; do
  printf "${inputs[i]}" >"$work/$i.in"
  arguments+=(--command-name "${names[i]}" "'$program' <'$work/$i.in' >/dev/null")
done
hyperfine "$@" "${arguments[@]}"

echo
echo "Peak memory (maximum resident set size):"
for i in "${!inputs[@]}"; do
  kib=$(/usr/bin/time -f '%M' "$program" <"$work/$i.in" 2>&1 >/dev/null | tail -1)
  printf '  %-18s %8s KiB\n' "${names[i]}" "$kib"
done

#!/usr/bin/env bash
# Times the check of the course program on every built-in dialogue against the same
# runs with each dialogue's entries given at once through a pipe, with hyperfine,
# and prints the ratio of the two means. The check's runs go one at a time, in its
# pseudo-terminals, each entry typed when the program waits for it, all inside one
# sandbox (and once more without it); the piped runs one after another in one
# shell, as a grader that feeds a file to each run would.
# Usage: check_bench.sh path/to/series-solver-check path/to/series-solver [hyperfine options...]
# (without options: --warmup 3 --runs 30)
set -euo pipefail
check=$(realpath "$1")
program=$(realpath "$2")
shift 2
(($# > 0)) || set -- --warmup 3 --runs 30
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The piped runs: one printf a dialogue, from the check's own list.
"$check" --list >"$work/dialogues.json"
/usr/bin/python3 - "$work/dialogues.json" "$program" >"$work/piped.sh" <<'EOF'
import json, shlex, sys
dialogues, program = sys.argv[1], sys.argv[2]
print("set -u")
for dialogue in json.load(open(dialogues)):
    entries = dialogue["entries"]
    # The program's status is not the point here: some dialogues end with 1.
    if entries:
        print("printf '%s\\n' " + " ".join(shlex.quote(e) for e in entries) + " | " + shlex.quote(program) + " >/dev/null || :")
    else:
        print(shlex.quote(program) + " </dev/null >/dev/null || :")
EOF
count=$(grep -c "$program" "$work/piped.sh")

# Every dialogue the same, or the comparison means nothing.
"$check" -- "$program" >/dev/null || { echo "the check does not find the course program the same as itself" >&2; exit 1; }

hyperfine "$@" --export-json "$work/times.json" \
  --command-name "piped: $count runs" "bash '$work/piped.sh'" \
  --command-name "check, sandboxed" "'$check' -- '$program'" \
  --command-name "check, no sandbox" "'$check' --sandbox off -- '$program'"

/usr/bin/python3 - "$work/times.json" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
piped = results[0]["mean"]
print()
for result in results[1:]:
    ratio = result["mean"] / piped
    print(f"{result['command']}: {ratio:.2f} times the piped runs ({result['mean'] * 1000:.0f} ms against "
          f"{piped * 1000:.0f} ms){'' if ratio <= 2 else ': more than twice'}")
EOF

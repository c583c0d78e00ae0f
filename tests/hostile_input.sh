#!/usr/bin/env bash
# Hostile input through the real executable: input cut at every byte, binary junk,
# NUL bytes, huge tokens and runs of white space. Every run must end promptly, by
# exit and not by a signal, with the status the input calls for.
# Usage: hostile_input.sh path/to/series-solver
set -u
program=$1
source "$(dirname "$0")/script_checks.sh"

# check NAME EXPECTED-STATUS SECONDS: runs the program on $work/NAME.in within
# SECONDS, output to $work/NAME.out; checks the status and that no signal ended it.
check() {
  local name=$1 expected=$2 seconds=$3 status
  timeout -s KILL "$seconds" "$program" <"$work/$name.in" >"$work/$name.out" 2>"$work/$name.err"
  status=$?
  if ((status >= 124)); then
    fail "$name: ended by a signal or the time limit (status $status)"
  elif [[ $status != "$expected" ]]; then
    fail "$name: status $status, expected $expected; stderr: $(head -c 200 "$work/$name.err")"
  fi
}

# End of input at every byte: a complete run (status 0) once y'(0) has been read,
# even with nothing after it, and status 1 before that.
cut_everywhere() {
  local label=$1 text=$2 complete_from=$3 length
  for ((length = 0; length <= ${#text}; length++)); do
    printf '%s' "${text:0:length}" >"$work/$label-$length.in"
    check "$label-$length" "$((length >= complete_from ? 0 : 1))" 1
  done
}
cut_everywhere worked $'1\n10\n1\n0\n\n' 8
cut_everywhere one_line '10 1 0' 6

# Binary junk where N should be, and NUL bytes before and after the entries.
printf '\x00\x01\x7f\x80\xfe\xff\x1b[2J' >"$work/junk.in"
check junk 1 1
grep -q 'no number for N' "$work/junk.err" || fail "junk: no message naming N"
printf '\0\0\0' >"$work/nul_first.in"
check nul_first 1 1
printf '10 1 0\0\0\0' >"$work/nul_after.in"  # the pauses take NUL bytes like any other
check nul_after 0 1

# A token of a million digits: leading zeros for N, nines for y(0), which reads its
# first 349 and leaves the rest to y'(0) and the pauses. Memory stays small.
{ printf '%01000000d' 10; printf ' 1 0\n\n'; } >"$work/long_count.in"
check long_count 0 5
{ printf '10 '; head -c 1000000 /dev/zero | tr '\0' 9; printf '\n\n'; } >"$work/long_real.in"
check long_real 0 5
grep -q '^Infinityx^0+(Infinity)x^1+(-Infinity)x^3' "$work/long_real.out" || fail "long_real: unexpected series line"
if [[ -z ${SERIES_SOLVER_SANITIZED:-} ]]; then
  kib=$(/usr/bin/time -f '%M' "$program" <"$work/long_real.in" 2>&1 >/dev/null | tail -1)
  ((kib < 16384)) || fail "long_real: peak memory $kib KiB"
fi

# A line of 100,000 spaces before N, and CR LF line ends.
{ head -c 100000 /dev/zero | tr '\0' ' '; printf '10\n1\n0\n\n'; } >"$work/spaces.in"
check spaces 0 5
grep -q '^1x^0+(-0.166667)x^3' "$work/spaces.out" || fail "spaces: unexpected series line"
printf '10\r\n1\r\n0\r\n\r\n' >"$work/crlf.in"
check crlf 0 1

finish hostile-input

#!/usr/bin/env bash
# Runs the real executable with piped input and checks what it prints and its exit
# status. Usage: end_to_end.sh [RUNNER...] path/to/series-solver
# For the Windows executable the runner is wine, and the console's "\r\n" line ends
# are turned back into "\n" before comparing.
set -u
program=("$@")
[[ ${program[-1]} == *.exe ]] && windows=1 || windows=
source "$(dirname "$0")/script_checks.sh"

# run NAME INPUT [OUTPUT]: runs the program on INPUT (printf %b escapes), leaving
# its standard output (unless OUTPUT names another file), standard error and status
# in $work/NAME.{out,err,status}.
run() {
  local name=$1 input=$2 output=${3:-$work/$1.out}
  printf '%b' "$input" | timeout 60 "${program[@]}" >"$output" 2>"$work/$name.err"
  echo $? >"$work/$name.status"
  if [[ $windows ]]; then
    [[ -f $output ]] && sed -i 's/\r$//' "$output"
    sed -i 's/\r$//' "$work/$name.err"
  fi
}

expect_status() {
  local got
  got=$(cat "$work/$1.status")
  [[ $got == "$2" ]] || fail "$1: status $got, expected $2"
}

expect_err() {
  local got
  got=$(cat "$work/$1.err")
  [[ $got == "$2" ]] || fail "$1: standard error '$got', expected '$2'"
}

# The worked example: 1 is refused, then N = 10, y(0) = 1, y'(0) = 0, and an empty
# line for the second pause. Piped input is not echoed.
printf '%s' "This program solves the differential equation y''=-xy
using the method of undetermined coefficients.

Written by Velmora for the Numerical Analysis course.

Please enter how many terms you need in your solution.
N=Please enter a value larger than 1
N=
Please enter the boundary values:
y(0)=
y'(0)=
Press enter to continue

1x^0+(-0.166667)x^3+(0.00555556)x^6+(-7.71605e-05)x^9
Press enter to continue" >"$work/expected.out"
run worked '1\n10\n1\n0\n\n'
expect_status worked 0
expect_err worked ''
cmp -s "$work/worked.out" "$work/expected.out" || fail "worked example: output differs: $(diff "$work/expected.out" "$work/worked.out")"

# The same entries on one line, and with CR LF line ends.
run one_line '1 10 1 0\n\n'
cmp -s "$work/one_line.out" "$work/expected.out" || fail "one line: output differs"
run crlf '1\r\n10\r\n1\r\n0\r\n\r\n'
cmp -s "$work/crlf.out" "$work/expected.out" || fail "CR LF: output differs"
expect_status crlf 0

# A value that cannot be read: a line end closes the prompt, status 1.
run no_y0 '10\n'
expect_status no_y0 1
expect_err no_y0 'series-solver: no number for y(0)'
tail -c 6 "$work/no_y0.out" | cmp -s - <(printf 'y(0)=\n') || fail "no y(0): output does not end with the prompt and a line end"
run empty ''
expect_status empty 1
expect_err empty 'series-solver: no number for N'

# Standard output that cannot be written: a full device, or closed.
run full '10 1 0\n\n' /dev/full
expect_status full 1
expect_err full 'series-solver: cannot write to standard output: No space left on device'
printf '10 1 0\n\n' | timeout 60 "${program[@]}" >&- 2>"$work/closed.err"
echo $? >"$work/closed.status"
[[ $windows ]] && sed -i 's/\r$//' "$work/closed.err"
expect_status closed 1
expect_err closed 'series-solver: cannot write to standard output: Bad file descriptor'

finish end-to-end

# Shared by the shell tests: a scratch folder removed at exit, a failure counter,
# and the closing summary. Source it, then call `fail MESSAGE` for each failed
# check and end with `finish WHAT`.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Prints the summary and exits 1 when any check failed.
finish() {
  if ((failures > 0)); then
    echo "$failures $1 check(s) failed"
    exit 1
  fi
  echo "all $1 checks passed"
}

"""Checks the table of coefficients' CSV downloads, written by
page_test.mjs --table-data DIR, against sources of their own:

- each float, bit for bit, against the native program's recurrence: the tool
  coefficient_bits (tests/coefficient_bits.cpp, built for this machine) given N
  and y(0), y'(0) as the program reads them (Python's float(), correctly
  rounded to double, then struct's rounding to single precision); its
  9-digit text reads back to the same float;
- each exact value against Python's fractions, from the same floats: the
  fraction itself, its 17-digit text and the error in epsilons, 2^23 *
  (float - exact) / exact, to 17 digits (rounded with a tie away from zero);
- the printed text against the series line of the transcript, and the notes:
  subnormal, zero while the exact value is not, printed digits that differ from
  the exact value's at 6 significant digits.

    /usr/bin/python3 tests/browser/table_check.py COEFFICIENT_BITS DIR

Exits with 77 (skipped) when DIR holds no data, unless
SERIES_SOLVER_REQUIRE_BROWSER=1.
"""
import csv
import decimal
import json
import os
import re
import subprocess
import sys
from fractions import Fraction
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
from series_reference import (error_in_epsilons, exact_coefficients, from_single_bits, kind,  # noqa: E402
                              printed_texts, rounded, single_bits)

SKIP = 77


def number(text):
    """A number of the CSV as a Decimal, or None when it is not one."""
    try:
        return decimal.Decimal(text)
    except decimal.InvalidOperation:
        return None


def native_bits(tool, n, y0, dy0):
    out = subprocess.run([tool, n, f"{y0:08x}", f"{dy0:08x}"], check=True, capture_output=True, text=True).stdout
    return [int(line.split()[1], 16) for line in out.splitlines()]


def check_run(tool, folder, run):
    n, y0_text, dy0_text, line = run["n"], run["y0"], run["dy0"], run["line"]
    what = f"{run['csv']}, N = {n}, y(0) = {y0_text}, y'(0) = {dy0_text}"
    problems = []
    with open(folder / run["csv"], newline="") as f:
        rows = list(csv.reader(f))[1:]
    y0, dy0 = single_bits(y0_text), single_bits(dy0_text)
    floats = native_bits(tool, n, y0, dy0)
    if len(rows) != len(floats):
        return [f"{what}: {len(rows)} rows, the native program computes {len(floats)} entries"]
    printed = printed_texts(line)
    exact = exact_coefficients(from_single_bits(y0), from_single_bits(dy0), len(rows))
    firsts = {}
    for k, (row, bits, x) in enumerate(zip(rows, floats, exact)):
        at = f"{what}, k = {k}"
        page_k, float9, page_bits, page_printed, fraction, exact17, error17, note = row
        f = Fraction(from_single_bits(bits))
        if int(page_k) != k:
            problems.append(f"{at}: the row says k = {page_k}")
        if int(page_bits, 16) != bits:
            problems.append(f"{at}: bits {page_bits}, the native program's {bits:08x}")
        if number(float9) is None or single_bits(float9) != bits or len(float9.lstrip("-").replace(".", "").split("e")[0].lstrip("0") or "0") > 9:
            problems.append(f"{at}: {float9} is not the float with bits {bits:08x} in at most 9 digits")
        if not re.fullmatch(r"-?\d+/\d+", fraction) or Fraction(fraction) != x:
            problems.append(f"{at}: exact {fraction}, expected {x}")
        if number(exact17) != rounded(x, 17) or (x != 0 and len(re.sub(r"e.*|[-.]", "", exact17).lstrip("0")) != 17):
            problems.append(f"{at}: exact text {exact17}, expected {rounded(x, 17)}")
        error = error_in_epsilons(f, x)
        if (error is None) != (error17 == "") or error is not None and number(error17) != rounded(error, 17):
            problems.append(f"{at}: error {error17!r} epsilons, expected {error if error is None else rounded(error, 17)}")
        if page_printed != printed.get(k, ""):
            problems.append(f"{at}: printed {page_printed!r}, the series line has {printed.get(k, '')!r}")
        what_it_is = kind(f, x)
        firsts.setdefault(what_it_is, k)
        want = []
        if what_it_is == "subnormal":
            want.append("first subnormal" if firsts[what_it_is] == k else "subnormal")
        if what_it_is == "zero":
            want.append("first zero, exact is not" if firsts[what_it_is] == k else "zero, exact is not")
        if k in printed and decimal.Decimal(printed[k]) != rounded(x, 6):
            want.append("printed ≠ exact to 6 digits")
        if note != "; ".join(want):
            problems.append(f"{at}: the note {note!r}, expected {'; '.join(want)!r}")
    print(f"{what}: {len(rows)} rows; first subnormal at k = {firsts.get('subnormal')}, "
          f"first zero of a non-zero exact value at k = {firsts.get('zero')}")
    return problems


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: table_check.py COEFFICIENT_BITS DIR")
    tool, folder = sys.argv[1], Path(sys.argv[2])
    runs_file = folder / "runs.json"
    if not runs_file.exists():
        if os.environ.get("SERIES_SOLVER_REQUIRE_BROWSER") == "1":
            sys.exit(f"FAIL: no table data in {folder}")
        print(f"skip: no table data in {folder} (page_test.mjs --table-data writes it)")
        sys.exit(SKIP)
    problems = []
    for run in json.loads(runs_file.read_text()):
        problems += check_run(tool, folder, run)
    for problem in problems[:50]:
        print(f"FAIL: {problem}")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()

"""Checks the plot's CSV downloads, written by page_test.mjs --plot-data DIR,
against sources of its own:

- the exact solution against mpmath's Airy functions, c1*Ai(-x) + c2*Bi(-x)
  through the typed y(0) and y'(0) rounded to single precision, to 1e-9 of its
  size (its largest magnitude on the interval: near a zero any relative error
  grows without bound);
- each series against the polynomial of the printed coefficients, read from the
  series line in the transcript as exact fractions, to 1e-12 of the sum of its
  terms' magnitudes (what rounding in double can move it by); its error column
  is series - exact;
- where truncation overtakes the rounding of the printed coefficients for
  y(0) = 1, y'(0) = 0 and N = 10, 20, 40: about x = 0.94, 2.5 and 5.5.

    /usr/bin/python3 tests/browser/plot_check.py DIR

Needs Debian's python3-mpmath. Exits with 77 (skipped) when DIR holds no data
or mpmath is missing, unless SERIES_SOLVER_REQUIRE_BROWSER=1.
"""
import csv
import json
import os
import re
import struct
import sys
from fractions import Fraction
from pathlib import Path

SKIP = 77
CROSSOVERS = {"10": 0.94, "20": 2.5, "40": 5.5}  # for y(0) = 1, y'(0) = 0


def cannot_run(why):
    if os.environ.get("SERIES_SOLVER_REQUIRE_BROWSER") == "1":
        sys.exit(f"FAIL: {why}")
    print(f"skip: {why}")
    sys.exit(SKIP)


try:
    import mpmath as mp
except ImportError:
    cannot_run("mpmath is missing (Debian: python3-mpmath, for /usr/bin/python3)")
mp.mp.dps = 30


def single(text):
    """The typed value as the program keeps it: a double rounded to single precision."""
    return struct.unpack("<f", struct.pack("<f", float(text)))[0]


def printed_terms(line):
    """{power: coefficient} of a printed series line, each number as an exact fraction."""
    number = r"-?\d+(?:\.\d+)?(?:e[+-]\d+)?"
    if not re.fullmatch(rf"{number}x\^\d+(?:\+\({number}\)x\^\d+)*", line):
        raise ValueError(f"not a finite series line: {line}")
    return {int(power): Fraction(text) for text, power in re.findall(rf"\(?({number})\)?x\^(\d+)", line)}


def exact_solution(a, b):
    """c1*Ai(-x) + c2*Bi(-x) with y(0) = a, y'(0) = b (d/dx Ai(-x) = -Ai'(-x))."""
    matrix = mp.matrix([[mp.airyai(0), mp.airybi(0)], [-mp.airyai(0, 1), -mp.airybi(0, 1)]])
    c1, c2 = mp.lu_solve(matrix, mp.matrix([a, b]))
    return lambda x: c1 * mp.airyai(-x) + c2 * mp.airybi(-x)


def truncated(a, b, n):
    """The first n exact coefficients: (k-1)*k*a_k = -a_{k-3}, a_2 = 0."""
    coefficients = [Fraction(a), Fraction(b), Fraction(0)]
    for k in range(3, n):
        coefficients.append(-coefficients[k - 3] / ((k - 1) * k))
    return coefficients[:n]


def crossover(xs, truncation, rounding):
    """The first x from which on the truncation error is the larger one."""
    at = None
    for x, t, r in zip(xs, truncation, rounding):
        if abs(t) > abs(r):
            at = x if at is None else at
        else:
            at = None
    return at


def check(folder):
    problems = []
    runs_file = folder / "runs.json"
    if not runs_file.exists():
        cannot_run(f"no plot data in {folder} (page_test.mjs --plot-data writes it)")
    seen = set()  # (y(0) == 0, y'(0) == 0) of each run
    crossed = set()
    for part in json.loads(runs_file.read_text()):
        with open(folder / part["csv"], newline="") as f:
            rows = list(csv.reader(f))
        header, rows = rows[0], rows[1:]
        xs = [float(row[0]) for row in rows]
        for i, (n, y0, dy0, line) in enumerate(part["runs"]):
            what = f"{part['csv']}, N = {n}, y(0) = {y0}, y'(0) = {dy0}"
            tag = f" (N={n}, y(0)={y0}, y'(0)={dy0})"
            if header[1 + 3 * i: 4 + 3 * i] != ["exact" + tag, "series" + tag, "error" + tag]:
                problems.append(f"{what}: the columns are {header[1 + 3 * i: 4 + 3 * i]}")
                continue
            a, b = single(y0), single(dy0)
            seen.add((a == 0, b == 0))
            exact = exact_solution(a, b)
            ys = [exact(mp.mpf(x)) for x in xs]
            scale = max(abs(y) for y in ys)
            terms = printed_terms(line)
            worst = [0, 0, 0]
            for x, y, row in zip(xs, ys, rows):
                page_exact, page_series, page_error = (float(v) for v in row[1 + 3 * i: 4 + 3 * i])
                fx = Fraction(x)
                polynomial = sum(c * fx**k for k, c in terms.items())
                magnitude = sum(abs(c) * abs(fx)**k for k, c in terms.items())
                worst[0] = max(worst[0], float(abs(page_exact - y) / scale))
                worst[1] = max(worst[1], float(abs(Fraction(page_series) - polynomial) / max(magnitude, Fraction(1, 10**300))))
                worst[2] = max(worst[2], abs(page_error - (page_series - page_exact)) / max(abs(page_error), 1e-300))
            if worst[0] > 1e-9:
                problems.append(f"{what}: the exact solution is off mpmath's by {worst[0]:.2e} of its size")
            if worst[1] > 1e-12:
                problems.append(f"{what}: the series is off the printed polynomial by {worst[1]:.2e} of its terms")
            if worst[2] > 1e-15:
                problems.append(f"{what}: the error column is not series - exact ({worst[2]:.2e})")
            print(f"{what}: exact {worst[0]:.1e} of its size, series {worst[1]:.1e} of its terms")
            if (y0, dy0) == ("1", "0") and n in CROSSOVERS:
                exact_terms = truncated(a, b, int(n))
                truncation, rounding = [], []
                for x, y, row in zip(xs, ys, rows):
                    kept = sum(mp.mpf(c.numerator) / c.denominator * mp.mpf(x)**k for k, c in enumerate(exact_terms))
                    truncation.append(y - kept)
                    rounding.append(float(row[2 + 3 * i]) - kept)
                at = crossover(xs, truncation, rounding)
                want = CROSSOVERS[n]
                crossed.add(n)
                print(f"{what}: truncation overtakes rounding at x = {at}")
                if at is None or abs(at - want) > 0.05 * want:
                    problems.append(f"{what}: truncation overtakes rounding at x = {at}, not about {want}")
    if not seen >= {(True, False), (False, True)}:
        problems.append(f"the runs do not have y(0) = 0 and y'(0) = 0 in turn: {seen}")
    if crossed != set(CROSSOVERS):
        problems.append(f"no runs with y(0) = 1, y'(0) = 0 for N = {sorted(set(CROSSOVERS) - crossed)}")
    return problems


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: plot_check.py DIR")
    problems = check(Path(sys.argv[1]))
    for problem in problems:
        print(f"FAIL: {problem}")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()

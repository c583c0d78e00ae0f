"""Checks the plot's CSV downloads, written by page_test.mjs --plot-data DIR,
against sources of its own:

- the exact solution against mpmath's Airy functions, c1*Ai(-x) + c2*Bi(-x)
  through the typed y(0) and y'(0) rounded to single precision, to 1e-12 of its
  size near each point (its largest magnitude within 1/2 of it: near a zero any
  relative error grows without bound, and on an interval reaching x = -10 the
  solution's largest value is far from its size at x > 0);
- each series against the polynomial of the printed coefficients, read from the
  series line in the transcript as exact fractions, to 1e-12 of the sum of its
  terms' magnitudes (what rounding in double can move it by); its error column
  is series - exact;
- the columns' labels: N, and numbers that read back to the floats typed;
- where the text under the plot says each series' error passes 1e-3 of the
  solution's size (its largest |y| from 0 to x): the first x = i/20 where it
  does, by mpmath and the exact fractions;
- where truncation overtakes the rounding of the printed coefficients for
  y(0) = 1, y'(0) = 0 and N = 10, 20, 40: about x = 0.94, 2.5 and 5.5.

    /usr/bin/python3 tests/browser/plot_check.py DIR

The series line's reading and the Airy reference are tools/series_reference.py's,
which the README figure's script shares. Needs Debian's python3-mpmath. Exits
with 77 (skipped) when DIR holds no data or mpmath is missing, unless
SERIES_SOLVER_REQUIRE_BROWSER=1.
"""
import csv
import json
import os
import re
import sys
from fractions import Fraction
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
from series_reference import Solution, exact_coefficients, printed_terms, single  # noqa: E402

SKIP = 77
CROSSOVERS = {"10": 0.94, "20": 2.5, "40": 5.5}  # for y(0) = 1, y'(0) = 0
LOCAL = 1e-12  # of the solution's size near each point
REACH = 0.5  # "near": within this distance
PASSES = re.compile(r"N = (\d+), y\(0\) = (\S+), y'\(0\) = (\S+): the error (?:passes 1e-3 at "
                    r"(x ≈ -?[\d.]+)(?: and (x ≈ -?[\d.]+))?|stays below 1e-3 here)\.")
COLUMNS = re.compile(r"exact \(N=(\d+), y\(0\)=(\S+), y'\(0\)=(\S+)\)")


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


def near_sizes(xs, ys):
    """The largest |y| among the points within REACH of each point."""
    out, lo, hi = [], 0, 0
    for x in xs:
        while xs[lo] < x - REACH:
            lo += 1
        while hi < len(xs) and xs[hi] <= x + REACH:
            hi += 1
        out.append(max(abs(y) for y in ys[lo:hi]))
    return out


def real(fraction):
    """An exact fraction as an mpmath number."""
    return mp.mpf(fraction.numerator) / fraction.denominator


def departure(solution, terms, sign, limit):
    """The first x = sign * i/20 within limit where |series - exact| reaches 1e-3
    of the solution's size, the largest |exact| from 0 to x; None if none does."""
    grid = [Fraction(sign * i, 20) for i in range(int(limit * 20 + 1e-9) + 1)]
    for x, size in zip(grid, solution.sizes(real(x) for x in grid)):
        error = abs(real(sum(c * x**k for k, c in terms.items())) - solution(real(x)))
        if error > 0 and error >= mp.mpf("1e-3") * size:
            return float(x)
    return None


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
        said = {match[:3]: match[3:] for match in PASSES.findall(part.get("summary", ""))}
        for i, (n, y0, dy0, line) in enumerate(part["runs"]):
            what = f"{part['csv']}, N = {n}, y(0) = {y0}, y'(0) = {dy0}"
            a, b = single(y0), single(dy0)
            columns = header[1 + 3 * i: 4 + 3 * i]
            labels = COLUMNS.fullmatch(columns[0]) if columns else None
            tag = columns[0][len("exact"):] if labels else None
            if (labels is None or columns[1:] != ["series" + tag, "error" + tag] or labels[1] != n
                    or (single(labels[2]), single(labels[3])) != (a, b)):
                problems.append(f"{what}: the columns are {columns}")
                continue
            seen.add((a == 0, b == 0))
            exact = Solution(a, b)
            ys = [exact(mp.mpf(x)) for x in xs]
            sizes = near_sizes(xs, ys)
            terms = printed_terms(line)
            worst = [0, 0, 0]
            for x, y, size, row in zip(xs, ys, sizes, rows):
                page_exact, page_series, page_error = (float(v) for v in row[1 + 3 * i: 4 + 3 * i])
                fx = Fraction(x)
                polynomial = sum(c * fx**k for k, c in terms.items())
                magnitude = sum(abs(c) * abs(fx)**k for k, c in terms.items())
                worst[0] = max(worst[0], float(abs(page_exact - y) / size) if size > 0 else abs(page_exact))
                worst[1] = max(worst[1], float(abs(Fraction(page_series) - polynomial) / max(magnitude, Fraction(1, 10**300))))
                worst[2] = max(worst[2], abs(page_error - (page_series - page_exact)) / max(abs(page_error), 1e-300))
            if worst[0] > LOCAL:
                problems.append(f"{what}: the exact solution is off mpmath's by {worst[0]:.2e} of its size near there")
            if worst[1] > 1e-12:
                problems.append(f"{what}: the series is off the printed polynomial by {worst[1]:.2e} of its terms")
            if worst[2] > 1e-15:
                problems.append(f"{what}: the error column is not series - exact ({worst[2]:.2e})")
            print(f"{what}: exact {worst[0]:.1e} of its size near each point, series {worst[1]:.1e} of its terms")
            if "summary" in part:
                labelled = (n, labels[2], labels[3])
                sides = ((1, xs[-1]), (-1, -xs[0]))
                found = [departure(exact, terms, sign, limit) for sign, limit in sides if limit > 0]
                want = [f"x ≈ {x:.2f}" for x in found if x is not None]
                got = [x for x in said.get(labelled, ("none said",)) if x != ""]
                print(f"{what}: the error passes 1e-3 at {want or 'no x'}, the page says {got}")
                if got != want:
                    problems.append(f"{what}: the error passes 1e-3 at {want}, the page says {got}")
            if (y0, dy0) == ("1", "0") and n in CROSSOVERS:
                exact_terms = exact_coefficients(a, b, int(n))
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

#!/usr/bin/env python3
"""Writes plot_math_table.json, the reference for tests/plot_math_test.mjs: the
exact solution of y'' = -x*y and its size (the largest |y| from 0 to x) at
x = i/20 for x from -10 to 30, for initial pairs as the program keeps them
(rounded to single precision), computed with mpmath's Airy functions at 30
digits, independently of the page's step-by-step solution.

    /usr/bin/python3 tests/make_plot_math_table.py > tests/plot_math_table.json

Needs Debian's python3-mpmath. Each number is the double nearest mpmath's value,
written in the fewest digits that read back to it.
"""
import json
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tools"))
import mpmath as mp  # noqa: E402
from series_reference import Solution, single  # noqa: E402

mp.mp.dps = 30
FIRST, LAST = -200, 600  # x = i / 20
# (y(0), y'(0)) as typed: values single precision holds exactly and values it
# does not (0.1, 1/3), of every size it holds.
PAIRS = [("1", "0"), ("0", "1"), ("0.1", "0.333333333"), ("-2.5", "0.75"),
         ("1e20", "-3e19"), ("1e-30", "2.5e-31")]


def column(solution):
    """y and its size at each x of the table, the sizes from 0 outwards."""
    xs = [i / 20 for i in range(FIRST, LAST + 1)]
    ys = [float(solution(mp.mpf(x))) for x in xs]
    right = [x for x in xs if x >= 0]
    left = [x for x in reversed(xs) if x < 0]
    sizes = dict(zip(right, solution.sizes(right)))
    sizes.update(zip(left, solution.sizes(left)))
    return ys, [float(sizes[x]) for x in xs]


def main():
    pairs = []
    for y0, dy0 in PAIRS:
        a, b = single(y0), single(dy0)
        ys, sizes = column(Solution(a, b))
        pairs.append({"typed": [y0, dy0], "a": a, "b": b, "y": ys, "size": sizes})
    table = {"x": {"first": FIRST, "last": LAST, "per_unit": 20}, "pairs": pairs}
    json.dump(table, sys.stdout, separators=(",", ":"))
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()

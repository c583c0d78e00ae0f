"""Draws the truncated series that series-solver prints against the exact solution
of y'' = -x*y, y(0) = 1, y'(0) = 0, and the error of each on a logarithmic scale.

    /usr/bin/python3 doc/plot_series.py build/series-solver doc/series_vs_airy.png

The program is run with piped input for each term count; its series line is the
one just before the final "Press enter to continue". The exact solution is
c1*Ai(-x) + c2*Bi(-x), evaluated with mpmath. The reading of the series line and
the exact solution are tools/series_reference.py's, which the page's plot check
shares. Needs Debian's python3-matplotlib and python3-mpmath. Exits with a
message and status 1 if the program fails or its output cannot be read.
"""
import subprocess
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (after choosing the backend)
import mpmath as mp  # noqa: E402

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tools"))
from series_reference import Solution, printed_terms  # noqa: E402

Y0, DY0 = 1, 0
TERM_COUNTS = (10, 20, 40)
X_MAX = 8
POINTS = 801
# Printing at 6 significant digits moves a coefficient by at most half a unit in the
# 6th digit, 5e-6 of its value; single precision adds at most 2^-24 (plus a hair for
# the rounding through double) at each of the k // 3 recurrence steps behind a_k.
PRINT_ROUNDING = 5e-6
STEP_ROUNDING = 2.0**-23
PAUSE = "Press enter to continue"

mp.mp.dps = 40


def fail(message):
    sys.exit(f"plot_series: {message}")


def printed_series(program, n):
    """Runs the program for N = n and returns its terms as {power: coefficient}."""
    try:
        run = subprocess.run([program], input=f"{n} {Y0} {DY0}\n\n", capture_output=True,
                             text=True, timeout=60)
    except (OSError, subprocess.SubprocessError) as error:
        fail(f"cannot run {program}: {error}")
    if run.returncode != 0:
        fail(f"{program} exited with status {run.returncode}: {run.stderr.strip()}")
    lines = run.stdout.splitlines()
    if len(lines) < 2 or lines[-1] != PAUSE:
        fail(f"no series line in the output for N = {n}:\n{run.stdout}")
    try:
        printed = printed_terms(lines[-2])
    except ValueError as error:
        fail(f"N = {n}: {error}")
    terms = {power: mp.mpf(c.numerator) / c.denominator for power, c in printed.items()}
    if max(terms) >= n or len(terms) != lines[-2].count("x^"):
        fail(f"unexpected powers in the series line for N = {n}: {lines[-2]}")
    return terms


def exact_coefficients(count):
    """The recurrence (k-1)*k*a_k = -a_{k-3}, a_2 = 0, worked in 40-digit arithmetic."""
    a = [mp.mpf(Y0), mp.mpf(DY0), mp.mpf(0)]
    for k in range(3, count):
        a.append(-a[k - 3] / ((k - 1) * k))
    return a


def main():
    if len(sys.argv) != 3:
        fail("usage: plot_series.py PROGRAM OUTPUT.png")
    program, output = sys.argv[1:]
    xs = [mp.mpf(X_MAX) * i / (POINTS - 1) for i in range(POINTS)]
    exact = Solution(Y0, DY0)
    ys = [exact(x) for x in xs]
    # How far the rounded coefficients can move the longest series; a_0 = 1 and
    # a_1 = 0 are printed exactly, so the sum starts at a_3.
    a = exact_coefficients(max(TERM_COUNTS))
    bound = [mp.fsum((PRINT_ROUNDING + k // 3 * STEP_ROUNDING) * abs(a[k]) * x**k
                     for k in range(3, len(a))) for x in xs]

    figure, (top, bottom) = plt.subplots(2, 1, figsize=(8, 9), sharex=True,
                                         gridspec_kw={"height_ratios": [1, 1.2]})
    top.plot(xs, ys, color="black", linewidth=2.5, label="exact: $c_1$Ai($-x$) + $c_2$Bi($-x$)")
    for n, color in zip(TERM_COUNTS, ("tab:red", "tab:orange", "tab:blue")):
        terms = printed_series(program, n)
        series = [mp.fsum(c * x**k for k, c in terms.items()) for x in xs]
        label = f"series, N = {n} (up to $x^{{{max(terms)}}}$)"
        top.plot(xs, series, color=color, label=label)
        errors = [abs(s - y) for s, y in zip(series, ys)]
        bottom.plot(xs[1:], errors[1:], color=color, label=label)  # the error at x = 0 is 0
    bottom.plot(xs, bound, color="gray", linestyle="--",
                label=f"bound on the coefficients' rounding, N = {max(TERM_COUNTS)}")

    top.set_ylim(-2, 2)
    top.set_ylabel("y(x)")
    top.set_title("y'' = −x·y, y(0) = 1, y'(0) = 0: the printed series against the exact solution")
    top.legend(loc="lower left", fontsize=9)
    bottom.set_yscale("log")
    bottom.set_ylim(1e-10, 1e4)
    bottom.set_xlim(0, X_MAX)
    bottom.set_xlabel("x")
    bottom.set_ylabel("|series − exact|")
    bottom.set_title("Absolute error: the rounding of the 6-digit coefficients, until truncation takes over",
                     fontsize=10)
    bottom.legend(loc="lower right", fontsize=9)
    for axes in (top, bottom):
        axes.grid(True, which="major", alpha=0.3)
    figure.tight_layout()
    figure.savefig(output, dpi=100, metadata={"Software": None})


if __name__ == "__main__":
    main()

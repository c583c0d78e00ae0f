"""The Python side's one reading of a printed series line, one exact solution of
y'' = -x*y, one rounding to single precision and one exact recurrence with its
errors, shared by the README figure's script (doc/plot_series.py), the checks of
the page's plot and table data (tests/browser/plot_check.py, table_check.py) and
the makers of the tests' tables (tests/make_*.py). Here, in tools/, because a figure's script and several tests
use it, and none of them owns it.

Needs mpmath (Debian's python3-mpmath, hence /usr/bin/python3) for the exact
solution; the reading of a series line needs nothing but the standard library.
"""
import decimal
import re
import struct
from fractions import Fraction

NUMBER = r"-?\d+(?:\.\d+)?(?:e[+-]\d+)?"
SERIES_LINE = re.compile(rf"{NUMBER}x\^\d+(?:\+\({NUMBER}\)x\^\d+)*")
TERM = re.compile(rf"\(?({NUMBER})\)?x\^(\d+)")


def single(value):
    """A number as the program keeps it: rounded to single precision (to nearest,
    ties to even), as a double."""
    return struct.unpack("<f", struct.pack("<f", float(value)))[0]


def single_bits(value):
    """The bits of a number (or its decimal text) rounded to single precision."""
    return struct.unpack("<I", struct.pack("<f", float(value)))[0]


def from_single_bits(bits):
    """The single-precision value with these bits, as a double."""
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def printed_texts(line):
    """{power: coefficient's text} of a printed series line with finite
    coefficients. Raises ValueError for any other text (a line with Infinity in
    it included)."""
    if not SERIES_LINE.fullmatch(line):
        raise ValueError(f"not a finite series line: {line}")
    return {int(power): text for text, power in TERM.findall(line)}


def printed_terms(line):
    """{power: coefficient} of a printed series line with finite coefficients,
    each coefficient as the exact fraction its decimal text stands for; raises
    ValueError as printed_texts does."""
    return {power: Fraction(text) for power, text in printed_texts(line).items()}


SMALLEST_NORMAL = Fraction(1, 2**126)


def exact_coefficients(a, b, count):
    """a_0 .. a_{count-1} of (k-1)*k*a_k = -a_{k-3}, a_0 = a, a_1 = b, a_2 = 0,
    as exact fractions (a and b any numbers Fraction takes exactly)."""
    coefficients = [Fraction(a), Fraction(b), Fraction(0)]
    for k in range(3, count):
        coefficients.append(-coefficients[k - 3] / ((k - 1) * k))
    return coefficients[:count]


def error_in_epsilons(value, exact):
    """(value - exact) / exact in units of 2^-23, single precision's epsilon, as a
    fraction: 0 when both are zero, None when only the exact value is."""
    if exact == 0:
        return Fraction(0) if value == 0 else None
    return (Fraction(value) - exact) / exact * 2**23


def kind(value, exact):
    """What a single-precision value is beside its exact one: "exact zero",
    "zero" (underflowed while the exact value is not), "subnormal" or "normal"."""
    if value == 0:
        return "exact zero" if exact == 0 else "zero"
    return "subnormal" if abs(Fraction(value)) < SMALLEST_NORMAL else "normal"


def rounded(value, digits):
    """A fraction to `digits` significant digits, a tie away from zero (as
    JavaScript's toPrecision rounds), as a Decimal."""
    context = decimal.Context(prec=digits, rounding=decimal.ROUND_HALF_UP)
    return context.divide(decimal.Decimal(value.numerator), decimal.Decimal(value.denominator))


class Solution:
    """y(x) = c1*Ai(-x) + c2*Bi(-x) through y(0) = a and y'(0) = b (any numbers
    mpmath takes, exactly), evaluated with mpmath at its working precision."""

    def __init__(self, a, b):
        import mpmath as mp

        self.mp = mp
        # y'(x) = -c1*Ai'(-x) - c2*Bi'(-x)
        matrix = mp.matrix([[mp.airyai(0), mp.airybi(0)], [-mp.airyai(0, 1), -mp.airybi(0, 1)]])
        self.c1, self.c2 = mp.lu_solve(matrix, mp.matrix([mp.mpf(a), mp.mpf(b)]))

    def __call__(self, x):
        mp = self.mp
        return self.c1 * mp.airyai(-x) + self.c2 * mp.airybi(-x)

    def slope(self, x):
        mp = self.mp
        return -self.c1 * mp.airyai(-x, 1) - self.c2 * mp.airybi(-x, 1)

    def sizes(self, xs):
        """Yields the largest |y| on the interval from 0 to each x of xs, which
        run from 0 outwards in steps short enough that y' has at most one zero
        between neighbours (less than 0.57 for |x| <= 30): the values at the
        points and at each zero of y' between them, found by bisection to 64
        bits. That is far more than enough: near a zero of y', y moves by about
        |x y| h^2 / 2 over a distance h (y'' = -x y), under 10^-36 of |y| here."""
        mp = self.mp
        size, previous = abs(self(0)), mp.mpf(0)
        previous_slope = self.slope(previous)
        for x in xs:
            x = mp.mpf(x)
            size = max(size, abs(self(x)))
            slope = self.slope(x)
            if previous_slope * slope < 0:
                lo, hi, lo_slope = previous, x, previous_slope
                for _ in range(64):
                    mid = (lo + hi) / 2
                    mid_slope = self.slope(mid)
                    if mid_slope * lo_slope > 0:
                        lo, lo_slope = mid, mid_slope
                    else:
                        hi = mid
                size = max(size, abs(self((lo + hi) / 2)))
            yield size
            previous, previous_slope = x, slope

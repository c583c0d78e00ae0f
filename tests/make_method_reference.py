#!/usr/bin/python3
"""Writes method_reference.json: the power series of y'' = -x*y about x = 0 as
SymPy solves it, and the coefficients with a run's y(0) and y'(0) put in, worked
out here with Python's fractions and decimal modules, independently of
web/method.js, which tests/web/method_test.mjs checks against it.

"series": for each order N, SymPy's dsolve with the hint
2nd_power_series_ordinary, whose solution is C1*(...) + C2*(...) up to x^(N-1).
The largest order, 91, reaches x^90, the last power the page's method shows.
Which constant is y(0) and which y'(0) is not assumed: the solution and its
derivative at x = 0 are set equal to y(0) and y'(0) and solved for the
constants. Each power's coefficient is then c*y(0) + d*y'(0); the file has c and
d as "n/d" texts.

"values": for a few pairs of floats, each power's coefficient with y(0) and
y'(0) put in: the floats as the exact fractions they are (struct rounds a double
to the nearest single, keeping subnormals, and Fraction takes it exactly) times
SymPy's c and d. Beside each its text as the page is to show it: the fraction
when numerator and denominator have at most 12 digits each, else its decimal to
9 significant digits (rounded to nearest, a tie away from zero), written as
JavaScript's toPrecision writes it, after "=" when that decimal is the value
exactly and after "≈" when it is not.

Needs python3-sympy (Debian), hence /usr/bin/python3.

Usage: /usr/bin/python3 make_method_reference.py > method_reference.json
"""
import contextlib
import decimal
import json
import struct
import sys
from fractions import Fraction

import sympy
import sympy.solvers.ode.ode as sympy_ode

ORDERS = [4, 10, 13, 25, 91]
# Orders small enough to be solved with the order term too, as a check that
# leaving it out changes nothing.
CHECKED_ORDERS = [4, 10]
SHORT_DIGITS = 12
DECIMAL_DIGITS = 9


@contextlib.contextmanager
def without_order_term():
    """The power-series solver returns its sum + Order(x**N), and SymPy 1.11
    adds the order term by checking each term of the sum against it with a
    limit: about 30 s at N = 13, minutes at N = 16, growing fast. The sum is all
    this script needs, so while solving, the solver's Order is a stand-in that
    adds nothing; the recurrence that gives the sum is untouched (and main()
    checks for small N that the sums agree)."""
    saved = sympy_ode.Order
    sympy_ode.Order = lambda *args: sympy.S.Zero
    try:
        yield
    finally:
        sympy_ode.Order = saved


def power_series(order, order_term=False):
    """[(c, d)] for the powers 0 .. order-1: the coefficient of x^k is
    c*y(0) + d*y'(0), c and d Fractions. order_term: solved with the solver's
    order term left in (slow beyond small orders)."""
    x = sympy.Symbol("x")
    f = sympy.Function("f")
    equation = f(x).diff(x, 2) + x * f(x)
    if order_term:
        solution = sympy.dsolve(equation, f(x), hint="2nd_power_series_ordinary", n=order)
        assert solution.rhs.has(sympy.Order), solution
    else:
        with without_order_term():
            solution = sympy.dsolve(equation, f(x), hint="2nd_power_series_ordinary", n=order)
    series = solution.rhs.removeO()
    constants = sorted(series.free_symbols - {x}, key=str)
    assert len(constants) == 2, constants
    y0, dy0 = sympy.symbols("y0 dy0")
    at_zero = sympy.solve([sympy.Eq(series.subs(x, 0), y0), sympy.Eq(series.diff(x).subs(x, 0), dy0)],
                          constants, dict=True)
    assert len(at_zero) == 1, at_zero
    polynomial = sympy.Poly(sympy.expand(series.subs(at_zero[0])), x)
    assert polynomial.degree() <= order - 1, polynomial
    rows = []
    for k in range(order):
        coefficient = sympy.expand(polynomial.coeff_monomial(x**k))
        c, d = coefficient.coeff(y0), coefficient.coeff(dy0)
        assert sympy.expand(coefficient - c * y0 - d * dy0) == 0, coefficient
        rows.append((Fraction(int(c.p), int(c.q)), Fraction(int(d.p), int(d.q))))
    return rows


def fraction_text(r):
    return f"{r.numerator}/{r.denominator}"


def single_bits(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def single(value):
    """value rounded to single precision, as the exact fraction it then is."""
    return Fraction(struct.unpack("<f", struct.pack("<f", value))[0])


def precision_text(r, digits):
    """r (non-zero) to `digits` significant digits, as toPrecision writes it:
    fixed notation for decimal exponents -6 .. digits-1, else d.ddd…e±x."""
    with decimal.localcontext() as context:
        context.prec = digits
        context.rounding = decimal.ROUND_HALF_UP
        q = decimal.Decimal(r.numerator) / decimal.Decimal(r.denominator)
    sign, ds, _ = q.as_tuple()
    ds = "".join(map(str, ds)).ljust(digits, "0")[:digits]
    e = q.adjusted()
    sign = "-" if sign else ""
    if e < -6 or e >= digits:
        return f"{sign}{ds[0]}.{ds[1:]}e{'-' if e < 0 else '+'}{abs(e)}"
    if e >= 0:
        return sign + ds[:e + 1] + ("." + ds[e + 1:] if e + 1 < digits else "")
    return f"{sign}0.{'0' * (-e - 1)}{ds}"


def shown(r):
    """The value as the page is to show it, with "=" or "≈" before it."""
    if len(str(abs(r.numerator))) <= SHORT_DIGITS and len(str(r.denominator)) <= SHORT_DIGITS:
        return "= " + (str(r.numerator) if r.denominator == 1 else fraction_text(r))
    text = precision_text(r, DECIMAL_DIGITS)
    return ("= " if Fraction(decimal.Decimal(text)) == r else "≈ ") + text


def compact(value, indent=""):
    """JSON text with each object or list of plain values on one line."""
    if not isinstance(value, (dict, list)) or all(not isinstance(v, (dict, list))
                                                   for v in (value.values() if isinstance(value, dict) else value)):
        return json.dumps(value, ensure_ascii=False)
    inner = indent + " "
    if isinstance(value, dict):
        items = [f"{inner}{json.dumps(key)}: {compact(v, inner)}" for key, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + indent + "}"
    return "[\n" + ",\n".join(inner + compact(v, inner) for v in value) + "\n" + indent + "]"


def main():
    series = {order: power_series(order) for order in ORDERS}
    for order in CHECKED_ORDERS:
        assert power_series(order, order_term=True) == series[order], order
    longest = series[max(ORDERS)]
    # (y(0), y'(0)) as typed; each is rounded to single precision as the
    # program reads it.
    # The largest float and the smallest subnormal, the smallest normal, zeros
    # of both signs, and 1.024e13 = 9765625 * 2^20, whose 14 digits are too
    # many for a fraction but whose 9-digit decimal is exact.
    inputs = [(0.1, -2.5), (1.0, 1.0), (-0.0, 1e20), (3.4028234663852886e38, 1e-45), (1.17549435e-38, 3.0),
              (1024.0, -0.0), (1.024e13, 0.5)]
    values = []
    for typed_y0, typed_dy0 in inputs:
        y0, dy0 = single(typed_y0), single(typed_dy0)
        rows = []
        for k, (c, d) in enumerate(longest):
            value = c * y0 + d * dy0
            rows.append({"k": k, "value": fraction_text(value), "shown": shown(value)})
        values.append({"y0": f"{single_bits(typed_y0):08x}", "dy0": f"{single_bits(typed_dy0):08x}",
                       "typed": f"y(0) = {typed_y0!r}, y'(0) = {typed_dy0!r}", "rows": rows})
    reference = {
        "series": [{"order": order, "coefficients": [{"k": k, "y0": fraction_text(c), "dy0": fraction_text(d)}
                                                    for k, (c, d) in enumerate(rows)]}
                   for order, rows in series.items()],
        "values": values,
    }
    print(compact(reference))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Writes exact_coefficients_reference.json: the page's table of coefficients
worked out here with Python's fractions and decimal modules, independently of
web/exact_coefficients.js, which tests/web/exact_coefficients_test.mjs checks
against it.

For each case: the single-precision recurrence as the program runs it (Python's
float division is IEEE double division, struct's "f" rounds a double to the
nearest float, ties to even, keeping subnormals), until the three entries before
the next are zero, as the program stops; the exact coefficients of the same
recurrence from the same y(0) and y'(0) as fractions; each entry's relative error
in units of 2^-23; what each float is beside its exact value. Decimal text has
17 significant digits, rounded to nearest with a tie away from zero (decimal's
ROUND_HALF_UP), in the form JavaScript's toPrecision gives. Also a few fractions
whose 17-digit text is a tie, or rounds up to the next power of ten.

Usage: /usr/bin/python3 make_exact_coefficients_reference.py > exact_coefficients_reference.json
"""
import json
import sys
from fractions import Fraction
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tools"))
from series_reference import (error_in_epsilons, exact_coefficients, from_single_bits, kind,  # noqa: E402
                              rounded, single, single_bits)


def text(value, digits=17):
    """value (a Fraction) to `digits` significant digits, as toPrecision writes."""
    if value == 0:
        return "0." + "0" * (digits - 1) if digits > 1 else "0"
    q = rounded(value, digits)
    sign, ds, _ = q.as_tuple()
    ds = "".join(map(str, ds)).ljust(digits, "0")[:digits]
    e = q.adjusted()
    sign = "-" if sign else ""
    if e < -6 or e >= digits:
        mantissa = ds[0] + ("." + ds[1:] if digits > 1 else "")
        return f"{sign}{mantissa}e{'-' if e < 0 else '+'}{abs(e)}"
    if e >= 0:
        return sign + ds[:e + 1] + ("." + ds[e + 1:] if e + 1 < digits else "")
    return f"{sign}0.{'0' * (-e - 1)}{ds}"


def case(name, n, y0_bits, dy0_bits):
    floats = [from_single_bits(y0_bits), from_single_bits(dy0_bits), 0.0]
    k = 3
    while k < n and not (floats[k - 3] == floats[k - 2] == floats[k - 1] == 0):
        floats.append(single(-floats[k - 3] / ((k - 1) * k)))
        k += 1
    floats = floats[:min(n, k)]
    exact = exact_coefficients(floats[0], floats[1], len(floats))
    rows = []
    facts = {"firstSubnormal": -1, "firstZero": -1, "worstNormal": -1, "worstSubnormal": -1, "beyondBound": []}
    worst = {"normal": Fraction(-1), "subnormal": Fraction(-1)}
    for k, (f, x) in enumerate(zip(floats, exact)):
        what_it_is = kind(f, x)
        error = error_in_epsilons(f, x)
        rows.append({"k": k, "bits": f"{single_bits(f):08x}", "exact": f"{x.numerator}/{x.denominator}",
                     "exact17": text(x), "error17": None if error is None else text(error), "kind": what_it_is})
        if what_it_is == "subnormal" and facts["firstSubnormal"] < 0:
            facts["firstSubnormal"] = k
        if what_it_is == "zero" and facts["firstZero"] < 0:
            facts["firstZero"] = k
        if what_it_is in worst and error is not None and (error != 0 or what_it_is == "subnormal"):
            if abs(error) > worst[what_it_is]:
                worst[what_it_is] = abs(error)
                facts["worstNormal" if what_it_is == "normal" else "worstSubnormal"] = k
            if what_it_is == "normal" and abs(error) > Fraction(k // 3, 2):
                facts["beyondBound"].append(k)
    return {"name": name, "n": n, "y0": f"{y0_bits:08x}", "dy0": f"{dy0_bits:08x}", "rows": rows, "facts": facts}


def main():
    cases = [
        case("N = 90, y(0) = 3e38, y'(0) = 0", 90, single_bits(3e38), 0),
        case("N = 90, y(0) = 0.1, y'(0) = 0", 90, single_bits(0.1), 0),
        case("N = 90, y(0) = 0, y'(0) = 1", 90, 0, single_bits(1.0)),
        case("N = 10, y(0) = 1, y'(0) = 0", 10, single_bits(1.0), 0),
        case("N = 30, y(0) = -2.5, y'(0) = 0.75", 30, single_bits(-2.5), single_bits(0.75)),
        case("N = 200, y(0) = FLT_MAX, y'(0) = -FLT_MAX", 200, 0x7F7FFFFF, 0xFF7FFFFF),
        case("N = 2, y(0) = -0, y'(0) = the smallest subnormal", 2, 0x80000000, 0x00000001),
        case("N = 50, y(0) = the smallest normal, y'(0) = the largest subnormal", 50, 0x00800000, 0x007FFFFF),
    ]
    # Ties at 17 digits (away from zero), one that rounds up to the next power of
    # ten, and a few digit counts.
    fractions = [(Fraction(100000000000000005, 10**17), 17), (Fraction(-100000000000000015, 10**17), 17),
                 (Fraction(99999999999999999500, 10**20), 17), (Fraction(1, 3), 1), (Fraction(-2, 3), 9),
                 (Fraction(123456789, 1), 3), (Fraction(1, 10**7), 5), (Fraction(5, 10**7), 1),
                 (Fraction(25, 100), 1), (Fraction(1, 7 * 2**149), 17)]
    decimals = [{"fraction": f"{f.numerator}/{f.denominator}", "digits": d, "text": text(f, d)} for f, d in fractions]
    json.dump({"cases": cases, "decimals": decimals}, sys.stdout, indent=0)
    print()


if __name__ == "__main__":
    main()

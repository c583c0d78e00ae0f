#!/usr/bin/env python3
"""The sizes of the longest series lines that the READMEs state, worked out from
the line's form alone: "Infinityx^0" first, then "+(VALUE)x^K" for each later
non-zero term, where every coefficient of a chain (k ≡ 0, 1 mod 3) started by an
infinite boundary value is infinite, its sign flipping at each step of the chain
(a_k = -a_{k-3} / ((k-1)k)); the chain of k ≡ 2 mod 3 is zero (a_2 = 0).

Usage: readme_sizes_test.py README.md web/README.md
Each stated size ("about 16.5 GB", "136 MB", ...) must be the computed one
rounded as written."""
import re
import sys


def digits_total(residue, last):
    """The decimal digits of every k ≤ last with k ≡ residue (mod 3), summed."""
    total, width, low = 0, 1, 0
    while low <= last:
        high = min(10**width - 1, last)
        first = low + (residue - low) % 3
        if first <= high:
            total += width * ((high - first) // 3 + 1)
        low, width = 10**width, width + 1
    return total


def line_bytes(n, chains):
    """The series line's length for N = n with the chains in `chains` ({residue:
    sign of its first value}) infinite, without its line end."""
    last = n - 1
    total = 0
    for residue, sign in chains.items():
        terms = (last - residue) // 3 + 1
        # The values alternate in sign from `sign`: "-Infinity" is one longer.
        negative = terms // 2 if sign > 0 else (terms + 1) // 2
        total += terms * len("+(Infinity)x^") + negative + digits_total(residue, last)
    # The first term has neither "+(" nor ")".
    return total - 3


# What each README says, and the line it says it of.
BIG_N, TEN_MILLION = 2147483647, 10**7
STATED = [
    (r"y\(0\) = 1e39: a line\s+of about ([\d.]+) GB", 10**9, line_bytes(BIG_N, {0: +1})),
    (r"y'\(0\) = −1e39 too, about ([\d.]+) GB", 10**9, line_bytes(BIG_N, {0: +1, 1: -1})),
    (r"\(([\d.]+) GB of output for y\(0\) = 1e39, y'\(0\) = -1e39\)", 10**9, line_bytes(BIG_N, {0: +1, 1: -1})),
    (r"y\(0\) = 1e39, y'\(0\) = -1e39 writes ([\d.]+) MB", 10**6, line_bytes(TEN_MILLION, {0: +1, 1: -1})),
]


def main():
    text = " ".join(" ".join(open(path, encoding="utf-8").read().split()) for path in sys.argv[1:])
    problems = []
    # The hand-checkable case: N = 10 with both values infinite (tests/program_test.py's
    # reference line), 97 characters.
    small = "Infinityx^0+(Infinity)x^1+(-Infinity)x^3+(-Infinity)x^4+(Infinity)x^6+(Infinity)x^7+(-Infinity)x^9"
    if line_bytes(10, {0: +1, 1: +1}) != len(small):
        problems.append(f"the count for N = 10 is {line_bytes(10, {0: +1, 1: +1})}, not {len(small)}")
    for pattern, unit, size in STATED:
        found = re.findall(pattern, text)
        if not found:
            problems.append(f"no statement matching {pattern!r}")
        for stated in found:
            decimals = len(stated.split(".")[1]) if "." in stated else 0
            if f"{size / unit:.{decimals}f}" != stated:
                problems.append(f"{pattern!r} states {stated}, the line is {size} bytes")
    for problem in problems:
        print(f"FAIL: {problem}")
    if not problems:
        print(f"ok: {len(STATED)} stated sizes")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

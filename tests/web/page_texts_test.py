#!/usr/bin/python3
"""What the page draws and says of a run, read back and checked against sources
of its own, for the reference cases and a few random runs:

- the method's MathML (web/method.js), read back by a small walker (mrow, mfrac,
  msup, msub, munderover, mo, mi, mn, mtable) into SymPy expressions: the
  derivation's equations against SymPy's written here, the recurrence applied
  against the recurrence's own fractions, the two fundamental series with their
  brackets and "y(x) =" against SymPy's check of y'' + x*y = 0 and y(0), y'(0),
  and the values with the run's floats against Python's fractions; the long
  series' lines each within the width, filled before breaking, each series
  opening its bracket on its first line and closing it on its last;
- the table of coefficients' summary (coefficient_table.js), each sentence
  against the rows worked out here with fractions: the rows' range, the largest
  error, the closest approach to the bound, underflow and the worst subnormal
  error, the zeros, the infinite chains, the -0 entries;
- the plot's summary (plot_math.js), each departure against mpmath's Airy
  solution and the printed polynomial in fractions: on each side of 0 the
  interval reaches, and only inside it.

The runs' series lines come from the program itself; their floats from the
single-precision recurrence worked out here. tests/web/page_texts.mjs writes
the page's texts for them under Node.

Usage: /usr/bin/python3 page_texts_test.py NODE PROGRAM [PageTexts.test_NAME ...]
"""
import functools
import json
import math
import random
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
from decimal import ROUND_HALF_UP, Context, Decimal
from fractions import Fraction
from pathlib import Path

import sympy as sp
from sympy.parsing.sympy_parser import parse_expr

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tools"))
from series_reference import Solution, printed_terms, single  # noqa: E402

if len(sys.argv) < 3:
    sys.exit(f"usage: {sys.argv[0]} NODE PROGRAM [PageTexts.test_NAME ...]")
NODE, PROGRAM = sys.argv[1:3]

# ---------------------------------------------------------------------------
# The runs.

# (N, y(0), y'(0)) as typed: the worked example, a long series from each
# initial value, edges of the float range, a zero run, an infinite y(0), a
# subnormal y(0) that is the one subnormal entry, exact, or is followed by zeros.
REFERENCE = [
    (10, "1", "0"), (10, "1", "1"), (2, "2", "3"), (4, "0", "1"), (100, "1", "1"), (90, "0.1", "-2.5"),
    (100, "3e38", "-3e38"), (60, "1e-40", "1"), (100, "1e-30", "2e-38"), (30, "0", "0"), (25, "-0", "1"),
    (20, "1e39", "1"), (2, "1e-40", "1"), (10, "1e-45", "0"),
]
rng = random.Random(43)
RANDOM = [(rng.randint(2, 120), f"{rng.choice('-+')}{rng.uniform(1, 10):.6g}e{rng.randint(-44, 38)}",
           f"{rng.choice('-+')}{rng.uniform(1, 10):.6g}e{rng.randint(-44, 38)}") for _ in range(6)]
RANDOM += [(rng.randint(2, 60), f"{rng.uniform(-5, 5):.4g}", f"{rng.uniform(-5, 5):.4g}") for _ in range(4)]
INTERVALS = [(0, 30), (-6, 6), (-1, 1)]
# A run whose entries are not the recurrence's (as a faulty program's would be),
# for the table to show: a_3 = -0.17 for -1/6, 2% off, far past its bound.
FAULTY = {"typed": (10, "1", "0"), "entries": {3: -0.17}}

MAX_COMPUTED = 86


def computed_entries(n, y0, dy0):
    """The entries the program computes: a_0 = y(0), a_1 = y'(0), a_2 = 0, then
    each from the one three before, in double and rounded to single precision,
    until the three entries before the next are zeros or not finite."""
    floats = [y0, dy0, 0.0][:min(n, 3)]
    k = 3
    while k < min(n, MAX_COMPUTED) and not all(v == 0 or not math.isfinite(v) for v in floats[k - 3:k]):
        floats.append(single(-floats[k - 3] / ((k - 1) * k)))
        k += 1
    return floats


def single_of(typed):
    """A typed number as the program reads it: rounded to single precision, an
    infinity beyond the largest float."""
    try:
        return single(typed)
    except OverflowError:
        return math.copysign(math.inf, float(typed))


def number(value):
    """A double for JSON: the non-finite ones as their JavaScript names."""
    return value if math.isfinite(value) else str(value).replace("inf", "Infinity").replace("nan", "NaN")


def program_line(n, y0, dy0):
    """The program's series line for this input."""
    out = subprocess.run([PROGRAM], input=f"{n}\n{y0}\n{dy0}\n\n\n", capture_output=True, text=True,
                         timeout=30, check=True).stdout
    return out.split("Press enter to continue\n\n")[1].split("\n")[0]


def make_runs():
    runs = []
    for n, y0, dy0 in REFERENCE + RANDOM:
        a, b = single_of(y0), single_of(dy0)
        line = program_line(n, y0, dy0)
        finite = "Infinity" not in line and "NaN" not in line
        runs.append({"typed": [n, y0, dy0], "termCount": n, "y0": a, "dy0": b,
                     "coefficients": computed_entries(n, a, b), "line": line,
                     "intervals": INTERVALS if finite else []})
    n, y0, dy0 = FAULTY["typed"]
    entries = computed_entries(n, single_of(y0), single_of(dy0))
    for j, v in FAULTY["entries"].items():
        entries[j] = single(v)
    runs.append({"typed": ["faulty", n, y0, dy0], "termCount": n, "y0": single_of(y0), "dy0": single_of(dy0),
                 "coefficients": entries, "line": program_line(n, y0, dy0), "intervals": []})
    return runs


def page_texts(runs):
    with tempfile.NamedTemporaryFile("w", suffix=".json") as given:
        json.dump({"runs": [{**run, "y0": number(run["y0"]), "dy0": number(run["dy0"]),
                             "coefficients": [number(v) for v in run["coefficients"]]} for run in runs]}, given)
        given.flush()
        done = subprocess.run([NODE, str(HERE / "page_texts.mjs"), given.name], capture_output=True, text=True,
                              timeout=120, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"page_texts.mjs failed: {done.stderr}")
    return json.loads(done.stdout)


# ---------------------------------------------------------------------------
# MathML read back.

M = "{http://www.w3.org/1998/Math/MathML}"
OPERATORS = {"\u2212": "-", "+": "+", "\u22c5": "*", "\u2062": "*", "\u00d7": "*", "(": "(", ")": ")",
             "=": "=", "\u2248": "\u2248", ",": ","}
PRIMED = {"\u2032": "p", "\u2033": "pp"}
x, k, y, yp, ypp, ETC = sp.symbols("x k y yp ypp ETC")
a, Y, Yp = sp.Function("a"), sp.Function("Y"), sp.Function("Yp")
NAMES = {"x": x, "k": k, "y": y, "yp": yp, "ypp": ypp, "ETC": ETC, "a": a, "Y": Y, "Yp": Yp, "Sum": sp.Sum,
         "oo": sp.oo, "Rational": sp.Rational, "Integer": sp.Integer}


class Unreadable(Exception):
    """MathML that does not read as mathematics."""


def name(e):
    return e.tag.removeprefix(M)


def text(e):
    return "".join(e.itertext())


def token(e):
    """One element as a token: ("op", symbol), ("fname", y/yp/ypp), ("number",
    text), ("term", text) or ("sum", lower) for a ∑ whose body follows in the
    same row."""
    tag = name(e)
    if tag not in ("mo", "mi", "mn") and ((e.text or "").strip() or any((c.tail or "").strip() for c in e)):
        raise Unreadable(f"text outside a token in <{tag}>")
    if tag == "mo":
        t = text(e)
        if t == "\u22ef":
            return ("term", "ETC")
        if t not in OPERATORS:
            raise Unreadable(f"operator {t!r}")
        return ("op", OPERATORS[t])
    if tag == "mi":
        t = text(e)
        if t == "\u221e":
            return ("term", "oo")
        if t not in ("x", "k", "y", "a"):
            raise Unreadable(f"identifier {t!r}")
        return ("fname", "y") if t == "y" else ("term", t)
    if tag == "mn":
        t = text(e)
        if not re.fullmatch(r"\d+(\.\d+)?", t):
            raise Unreadable(f"number {t!r}")
        return ("number", f"Rational('{t}')" if "." in t else f"Integer({t})")
    if tag == "mrow":
        children = list(e)
        # y′, y″: a name and a prime after it.
        if len(children) == 2 and name(children[0]) == "mi" and text(children[0]) == "y" \
                and name(children[1]) == "mo" and text(children[1]) in PRIMED:
            return ("fname", "y" + PRIMED[text(children[1])])
        return ("term", f"({join(children)})")
    if tag == "mfrac":
        numerator, denominator = operands(e, 2)
        return ("term", f"(({join([numerator])})/({join([denominator])}))")
    if tag == "msup":
        base, exponent = operands(e, 2)
        return ("term", f"(({join([base])})**({join([exponent])}))")
    if tag == "msub":
        base, index = operands(e, 2)
        if name(base) != "mi" or text(base) != "a":
            raise Unreadable("a subscript on something other than a")
        return ("term", f"a({join([index])})")
    if tag == "munderover":
        sigma, under, over = operands(e, 3)
        if text(sigma) != "\u2211" or text(over) != "\u221e":
            raise Unreadable("a sum that is not from k to infinity")
        parts = [token(c) for c in (under if name(under) == "mrow" else [under])]
        if [t[0] for t in parts] != ["term", "op", "number"] or parts[0][1] != "k" or parts[1][1] != "=":
            raise Unreadable(f"a sum's lower limit {text(under)!r}")
        return ("sum", parts[2][1])
    raise Unreadable(f"element <{tag}>")


def operands(e, count):
    children = list(e)
    if len(children) != count:
        raise Unreadable(f"<{name(e)}> with {len(children)} children")
    return children


def join(elements):
    """Elements side by side as one expression's text: a name before "(" is a
    function's value, y(0); side by side operands are a product, as printed
    mathematics has them, save two numbers, which would read as one; a ∑ takes
    the rest of its row as its body, which must be a product."""
    tokens = [token(e) for e in elements]
    out, previous = [], None
    for i, (kind, value) in enumerate(tokens):
        if kind == "sum":
            body = elements[i + 1:]
            body_tokens = [token(c) for c in body]
            if not body:
                raise Unreadable("a sum without a body")
            if any(t == ("op", s) for t in body_tokens for s in "+-=,"):
                raise Unreadable("a sum whose body is not one product")
            if previous in ("term", "number", ")", "fname"):
                out.append("*")
            out.append(f"Sum({join(body)}, (k, {value}, oo))")
            return "".join(out)
        if kind == "op" and value == "(" and previous == "fname":
            out[-1] = out[-1].replace("y", "Y", 1) + "("
            previous = "("
            continue
        starts = kind in ("term", "number", "fname") or value == "("
        if starts and previous in ("term", "number", ")", "fname"):
            if kind == "number" and previous == "number":
                raise Unreadable("two numbers side by side")
            out.append("*")
        out.append(value)
        previous = value if kind == "op" and value in "()" else (kind if kind != "op" else "op")
    return "".join(out)


def expression(elements):
    return parsed(join(elements))


@functools.lru_cache(maxsize=None)
def parsed(source):
    """SymPy's reading of an expression's text; the runs share most steps."""
    try:
        return parse_expr(source, local_dict=NAMES)
    except Exception as error:  # SyntaxError, TypeError and the like: not mathematics
        raise Unreadable(f"{source}: {error}") from error


def split(elements, separator):
    """Top-level elements cut at each operator `separator`."""
    parts = [[]]
    for e in elements:
        if name(e) == "mo" and text(e) == separator:
            parts.append([])
        else:
            parts[-1].append(e)
    return parts


def math_root(source):
    root = ET.fromstring(source)
    assert name(root) == "math" and root.get("display") == "block", source[:80]
    return root


def equations(source):
    """A <math> of equations (several separated by commas) as lists of the
    expressions that each chain of "=" joins."""
    return [[expression(side) for side in split(part, "=")] for part in split(list(math_root(source)), ",")]


def normal(e):
    """An expression with its sums' bodies expanded, for comparing two forms."""
    e = sp.sympify(e)
    return sp.expand(e.replace(lambda s: isinstance(s, sp.Sum), lambda s: sp.Sum(sp.expand(s.function), *s.limits)))


def same(got, want):
    return got == want or sp.expand(normal(got) - normal(want)) == 0


# ---------------------------------------------------------------------------
# Independent facts.

def exact_chain(y0, dy0, count):
    """The exact coefficients from the floats, None for an infinite start's chain."""
    start = [None if not math.isfinite(v) else Fraction(v) for v in (y0, dy0)] + [Fraction(0)]
    out = start[:count]
    for j in range(3, count):
        previous = out[j - 3]
        out.append(None if previous is None else -previous / ((j - 1) * j))
    return out


def fundamental_series(count):
    """The two fundamental series' coefficients: from a_0 = 1, a_1 = 0 and 0, 1."""
    return exact_chain(1.0, 0.0, count), exact_chain(0.0, 1.0, count)


def decimal_text(value, digits):
    """A fraction rounded to `digits` significant digits, a tie away from zero."""
    context = Context(prec=digits, rounding=ROUND_HALF_UP)
    return context.divide(Decimal(value.numerator), Decimal(value.denominator))


# The widest line of a broken series, in characters of its text.
LINE_WIDTH = 48


class PageTexts(unittest.TestCase):
    texts = None
    runs = None

    @classmethod
    def setUpClass(cls):
        cls.runs = make_runs()
        cls.texts = page_texts(cls.runs)

    def test_derivation_reads_as_sympys_equations(self):
        def s(body, lower):
            return sp.Sum(body, (k, lower, sp.oo))
        want = [
            [ypp + x * y, 0],
            [y, s(a(k) * x**k, 0)],
            [ypp, s(k * (k - 1) * a(k) * x**(k - 2), 2)],
            [ypp, s((k + 2) * (k + 1) * a(k + 2) * x**k, 0)],
            [x * y, s(a(k) * x**(k + 1), 0), s(a(k - 1) * x**k, 1)],
            [s((k + 2) * (k + 1) * a(k + 2) * x**k, 0) + s(a(k - 1) * x**k, 1), 0],
            [2 * a(2), 0],
            [(k + 2) * (k + 1) * a(k + 2) + a(k - 1), 0],
            [(k - 1) * k * a(k), -a(k - 3)],
            [a(k), -a(k - 3) / ((k - 1) * k)],
        ]
        got = [equations(m) for m in self.texts["derivation"]]
        self.assertEqual(len(got), len(want) + 1)
        for i, (chains, sides) in enumerate(zip(got, want)):
            self.assertEqual(len(chains), 1, f"step {i + 1}")
            self.assertEqual(len(chains[0]), len(sides), f"step {i + 1}: {chains[0]}")
            for g, w in zip(chains[0], sides):
                if not same(g, w):
                    self.fail(f"step {i + 1}: {g}, expected {w}")
        self.assertEqual([[str(e) for e in c] for c in got[-1]], [["a(0)", "Y(0)"], ["a(1)", "Yp(0)"]])

    def test_recurrence_applied_reads_as_the_fractions(self):
        for run, texts in zip(self.runs, self.texts["runs"]):
            method = texts["method"]
            shown_to = method["shownTo"]
            ofY0, ofDy0 = fundamental_series(shown_to + 1)
            self.assertEqual(len(method["steps"]), shown_to + 1, run["typed"])
            for j, source in enumerate(method["steps"]):
                what = f"{run['typed']}: a_{j}"
                (chain,) = equations(source)
                value = ofY0[j] * Y(0) + ofDy0[j] * Yp(0)
                want = [a(j), value] if j < 3 else [a(j), -a(j - 3) / ((j - 1) * j), value]
                if len(chain) != len(want):
                    self.fail(f"{what}: {chain}")
                for g, w in zip(chain, want):
                    if not same(g, w):
                        self.fail(f"{what}: {g}, expected {w}")
                if j >= 3:  # the divisor as (k - 1)⋅k, unevaluated
                    self.assertIn(f"<mn>{j - 1}</mn><mo>\u22c5</mo><mn>{j}</mn>", source, what)

    def test_fundamental_series_with_brackets_and_lines(self):
        for run, texts in zip(self.runs, self.texts["runs"]):
            what = str(run["typed"])
            shown_to = texts["method"]["shownTo"]
            root = math_root(texts["method"]["fundamental"])
            (table,) = list(root)
            self.assertEqual(name(table), "mtable", what)
            rows = list(table)
            cells = [list(r) for r in rows]
            self.assertTrue(all(name(r) == "mtr" and len(c) == 2 for r, c in zip(rows, cells)), what)
            # "y(x) =" once, on the first line.
            left = split(list(cells[0][0]), "=")
            self.assertEqual(len(left), 2, f"{what}: {text(cells[0][0])}")
            self.assertEqual(str(expression(left[0])), "Y(x)", what)
            self.assertEqual(left[1], [], what)
            self.assertEqual([text(c[0]) for c in cells[1:]], [""] * (len(cells) - 1), what)

            # The right side, its lines side by side, against SymPy: the sum of
            # y(0) times one series and y'(0) times the other, each ending "+ ⋯".
            def inner(line):
                return list(line[0]) if len(line) == 1 and name(line[0]) == "mrow" else line

            flat = [inner(list(c[1])) for c in cells]
            right = expression([e for line in flat for e in line])
            ofY0, ofDy0 = fundamental_series(shown_to + 1)
            first = sum(c * x**p for p, c in enumerate(ofY0) if c)
            second = sum(c * x**p for p, c in enumerate(ofDy0) if c)
            want = Y(0) * (first + ETC) + (Yp(0) * (second + ETC) if second else ETC)
            if not same(right, want):
                self.fail(f"{what}: {right}")
            # Each series, as read, solves y'' + x*y = 0 up to its last power with
            # its initial values (SymPy's derivatives, no recurrence).
            for factor, start in ((Y(0), (1, 0)), (Yp(0), (0, 1))):
                part = sp.expand(right).coeff(factor).subs(ETC, 0)
                if part == 0:
                    continue
                self.assertEqual((part.subs(x, 0), sp.diff(part, x).subs(x, 0)), start, f"{what}: {factor}")
                residual = sp.Poly(sp.expand(sp.diff(part, x, 2) + x * part), x)
                if any(c != 0 for (p,), c in residual.terms() if p < shown_to - 1):
                    self.fail(f"{what}: {part}")
                self.assertLessEqual(sp.degree(part, x), shown_to, what)

            # The lines: each within the width unless it holds one term, filled
            # before a break; each series from a line of its own, its bracket
            # opened on its first line and closed on its last.
            def units(line):
                """A line's terms: cut before each sign at its top level, save a
                sign right after a bracket and the "+" of "+ ⋯"."""
                out = [[]]
                for i, e in enumerate(line):
                    sign = name(e) == "mo" and text(e) in ("+", "\u2212")
                    after_open = i > 0 and text(line[i - 1]) == "("
                    before_etc = i + 1 < len(line) and text(line[i + 1]) == "\u22ef"
                    if sign and out[-1] and not after_open and not before_etc:
                        out.append([])
                    out[-1].append(e)
                return out

            width = [sum(len(text(e)) for e in line) for line in flat]
            starts = []
            for i, line in enumerate(flat):
                heads = [text(e) for e in line[:4]]
                top = [text(e) for e in line if name(e) == "mo" and text(e) in "()"]
                opens = heads[1:3] == ["\u22c5", "("] or heads[2:4] == ["\u22c5", "("]
                if opens:
                    starts.append(i)
                self.assertEqual(top.count("("), 1 if opens else 0, f"{what}, line {i}: {top}")
                if len(units(line)) > 1:
                    self.assertLessEqual(width[i], LINE_WIDTH, f"{what}, line {i}")
            self.assertEqual(starts, [0, starts[1]] if len(starts) == 2 else [0], what)
            ends = [s - 1 for s in starts[1:]] + [len(flat) - 1]
            for start, end in zip(starts, ends):
                closes = [i for i in range(start, end + 1) if any(text(e) == ")" for e in flat[i])]
                self.assertEqual(closes, [end], f"{what}: the bracket opened on line {start}")
                for i in range(start, end):
                    self.assertGreater(width[i] + sum(len(text(e)) for e in units(flat[i + 1])[0]), LINE_WIDTH,
                                       f"{what}: line {i} could hold the next term")
            if shown_to >= 40:
                self.assertGreater(len(flat), 2, f"{what}: a long series is broken")

    def test_values_read_as_the_runs_fractions(self):
        for run, texts in zip(self.runs, self.texts["runs"]):
            what = str(run["typed"])
            source = texts["method"]["values"]
            shown_to = texts["method"]["shownTo"]
            exact = exact_chain(run["y0"], run["dy0"], shown_to + 1)
            if any(v is None for v in exact):
                self.assertIsNone(source, what)
                continue
            (table,) = list(math_root(source))
            rows = list(table)
            self.assertEqual(len(rows), shown_to + 1, what)
            for j, row in enumerate(rows):
                name_cell, relation, value_cell = list(row)
                self.assertEqual(str(expression(list(name_cell))), f"a({j})", what)
                got = expression(list(value_cell))
                want = exact[j]
                short = len(str(abs(want.numerator))) <= 12 and len(str(want.denominator)) <= 12
                rounded = Fraction(decimal_text(want, 9)) if want else want
                relation = text(relation)
                if short or rounded == want:
                    self.assertEqual(relation, "=", f"{what}, a_{j}")
                    self.assertEqual(got, sp.Rational(want.numerator, want.denominator), f"{what}, a_{j}")
                else:
                    self.assertEqual(relation, "\u2248", f"{what}, a_{j}")
                    self.assertEqual(got, sp.Rational(rounded.numerator, rounded.denominator), f"{what}, a_{j}")
                decimal_form = any("." in text(e) for e in value_cell.iter(M + "mn")) or "\u00d7" in text(value_cell)
                if short:
                    self.assertFalse(decimal_form, f"{what}, a_{j}: a short fraction is shown as itself")

    def test_table_summary_states_the_rows_facts(self):
        for run, texts in zip(self.runs, self.texts["runs"]):
            what = str(run["typed"])
            summary = texts["table"]
            check_table_summary(self, run, summary, what)

    def test_plot_summary_states_each_departure_inside_the_interval(self):
        for run, texts in zip(self.runs, self.texts["runs"]):
            for plotted in texts["plot"]:
                check_plot_summary(self, run, plotted, f"{run['typed']} on [{plotted['from']}, {plotted['to']}]")


# ---------------------------------------------------------------------------
# The table's summary.

ROW_CAP = 90
SMALLEST_NORMAL = 2.0**-126


def three(value):
    """A number to 3 significant digits as the summary writes it (JavaScript's
    String of the number): 0.379, 1870, 1310000, 2.5e-7."""
    d = decimal_text(value, 3).normalize()
    if d == 0:
        return "0"
    if Decimal("1e-6") <= abs(d) < Decimal("1e21"):
        return format(d, "f")
    mantissa, exponent = format(d, "e").split("e")
    return f"{mantissa}e{int(exponent):+d}"


def check_table_summary(case, run, summary, what):
    n, computed = run["termCount"], run["coefficients"]
    last = min(n - 1, ROW_CAP)
    values = list(computed)
    for j in range(len(values), last + 1):
        values.append(-values[j - 3])
    end = len(values)
    while end > len(computed) and values[end - 1] == 0:
        end -= 1
    values = values[:end]
    exact = exact_chain(run["y0"], run["dy0"], end)
    rows = []
    for j, (v, e) in enumerate(zip(values, exact)):
        if e is None:
            kind, error = "infinite", None
        elif v == 0:
            kind, error = ("exact zero" if e == 0 else "zero"), (Fraction(0) if e == 0 else None)
        else:
            kind = "subnormal" if abs(v) < SMALLEST_NORMAL else "normal"
            error = abs((Fraction(v) - e) / e) * 2**23
        rows.append((j, v, kind, error))

    def sentence(pattern):
        m = re.search(pattern, summary)
        case.assertIsNotNone(m, f"{what}: no {pattern!r} in {summary}")
        return m

    sentence(rf": the coefficients for k = 0 to {end - 1}, errors relative")
    for start, label in ((0, "y\\(0\\)"), (1, "y'\\(0\\)")):
        infinite = any(kind == "infinite" and j % 3 == start for j, _, kind, _ in rows)
        said = re.search(rf"{label} is beyond 3\.40282e\+38.*?every k = {start}, {start + 3}, {start + 6}, … "
                         "is infinite", summary)
        case.assertEqual(said is not None, infinite, f"{what}: the infinite chain from k = {start}")
    # The sentence says the recurrence made each -0 it names from the zero three
    # places before: those, and no -0 that an underflow made.
    negative_zeros = [j for j, v, _, _ in rows if j >= 3 and v == 0 and math.copysign(1, v) < 0 and values[j - 3] == 0]
    if negative_zeros:
        shown = ", ".join(map(str, negative_zeros[:3])) + (", …" if len(negative_zeros) > 3 else "")
        sentence(rf"−0 \(k = {re.escape(shown)}\) is zero with a minus sign")
    else:
        case.assertNotIn("is zero with a minus sign", summary, what)

    normal = [(j, e) for j, _, kind, e in rows if kind == "normal"]
    erring = [(j, e) for j, e in normal if e != 0]
    if not normal:
        case.assertNotRegex(summary, r"(of a|Every) normal value", what)
    elif not erring:
        sentence(r"Every normal value is exact\.")
    else:
        m = sentence(r"The largest error of a normal value is (\S+) ε, at k = (\d+), where the bound allows (\S+) ε")
        worst = max(e for _, e in erring)
        k_stated = int(m[2])
        stated_error = dict(erring).get(k_stated)
        case.assertIsNotNone(stated_error, f"{what}: k = {k_stated} is no normal value with an error")
        case.assertLessEqual(abs(stated_error - worst), worst * Fraction(1, 10**12), f"{what}: the largest error")
        case.assertEqual(m[1], three(stated_error), what)
        case.assertEqual(float(m[3]), (k_stated // 3) / 2, what)
        beyond = [j for j, e in erring if e > Fraction(j // 3, 2)]
        if beyond:
            counted = "1 normal value exceeds its" if len(beyond) == 1 else f"{len(beyond)} normal values exceed their"
            sentence(rf"{counted} bound, at k = {', '.join(map(str, beyond))}\.")
        else:
            m = sentence(r"Every normal value keeps within its bound; the closest comes to (\d+) % of it \(k = (\d+)\)\.")
            shares = {j: e / Fraction(j // 3, 2) for j, e in erring}
            top = max(shares.values())
            k_stated = int(m[2])
            case.assertIn(k_stated, shares, what)
            case.assertLessEqual(abs(shares[k_stated] - top), top * Fraction(1, 10**12), f"{what}: the closest")
            case.assertEqual(int(m[1]), round(float(shares[k_stated]) * 100), what)

    subnormal = [(j, e) for j, _, kind, e in rows if kind == "subnormal"]
    zeros = [j for j, _, kind, _ in rows if kind == "zero"]
    if subnormal:
        m = sentence(r"Underflow sets in at k = (\d+), the first subnormal value, with fewer significant bits: "
                     r"subnormal errors reach (\S+) ε \(k = (\d+)\)\.")
        case.assertEqual(int(m[1]), subnormal[0][0], f"{what}: where underflow sets in")
        worst = max(e for _, e in subnormal)
        stated = dict(subnormal)[int(m[3])]
        case.assertLessEqual(abs(stated - worst), worst * Fraction(1, 10**12), f"{what}: the worst subnormal error")
        case.assertEqual(m[2], three(stated), what)
    else:
        case.assertNotIn("Underflow sets in", summary, what)
    if zeros:
        sentence(rf"From k = {zeros[0]} on, values are zero while the exact ones are not\.")
    else:
        case.assertNotIn("values are zero", summary, what)
    case.assertEqual("No value underflows." in summary, not subnormal and not zeros, what)


# ---------------------------------------------------------------------------
# The plot's summary.

GRID = 20
LEVEL = 1e-3


def departures(run, sign, limit):
    """The grid points i/20 (i = 0, 1, ...) on one side of 0, up to `limit`,
    where the printed series' error relative to the solution's size (its largest
    |y| from 0 to x) reaches 1e-3 first, as a range: the first that reaches it
    less a millionth, the first that reaches it plus one; None for either where
    none does."""
    import mpmath as mp
    mp.mp.dps = 30
    terms = printed_terms(run["line"])
    solution = Solution(run["y0"], run["dy0"])
    xs = [Fraction(sign * i, GRID) for i in range(int(limit * GRID + Fraction(1, 10**9)) + 1)]
    low = high = None
    for x_, size in zip(xs, solution.sizes(mp.mpf(v.numerator) / v.denominator for v in xs)):
        size = size if x_ else abs(mp.mpf(run["y0"]))
        series = sum(c * x_**p for p, c in terms.items())
        exact = solution(mp.mpf(x_.numerator) / x_.denominator) if x_ else mp.mpf(run["y0"])
        error = abs(mp.mpf(series.numerator) / series.denominator - exact)
        relative = error / size if error else 0
        if low is None and relative >= LEVEL * (1 - 1e-6):
            low = x_
        if relative >= LEVEL * (1 + 1e-6):
            high = x_
            break
    return low, high


def check_plot_summary(case, run, plotted, what):
    summary, lo, hi = plotted["text"], plotted["from"], plotted["to"]
    m = re.fullmatch(r"The exact solution and 1 printed series for (\S+) ≤ x ≤ (\S+), above; .*?\. "
                     r"N = (\d+), y\(0\) = (\S+), y'\(0\) = (\S+): (.*)", summary)
    case.assertIsNotNone(m, f"{what}: {summary}")
    case.assertEqual((float(m[1]), float(m[2])), (lo, hi), what)
    case.assertEqual((int(m[3]), single_of(m[4]), single_of(m[5])), (run["termCount"], run["y0"], run["dy0"]), what)
    said = m[6]
    if all(c == 0 for c in printed_terms(run["line"]).values()):
        # The zero line is the zero solution.
        case.assertEqual(said, "the series is the solution itself, so its error is 0 and nothing is drawn below.", what)
        return
    found = [float(v) for v in re.findall(r"x ≈ (-?\d+\.\d\d)", said)]
    if found:
        case.assertRegex(said, r"^the error passes 1e-3 at x ≈ \S+( and x ≈ \S+)?\.$", what)
    else:
        case.assertEqual(said, "the error stays below 1e-3 here.", what)
    want = []
    for sign, limit in ((1, hi), (-1, -lo)):
        if limit <= 0:
            continue
        low, high = departures(run, sign, limit)
        stated = [v for v in found if (v > 0 if sign > 0 else v < 0) or v == 0 and sign > 0]
        if low is None:
            case.assertEqual(stated, [], f"{what}: no departure on the side {sign}")
            continue
        want.append(sign)
        case.assertEqual(len(stated), 1, f"{what}: one departure on the side {sign}: {said}")
        bounds = sorted(float(v) for v in (low, high if high is not None else low))
        case.assertTrue(bounds[0] <= stated[0] <= bounds[1] and lo <= stated[0] <= hi,
                        f"{what}: departure at {stated[0]}, expected {bounds}")
    case.assertEqual(len(found), len(want), f"{what}: {said}")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])

// The method of undetermined coefficients for y'' = -x*y, as the page's section
// "The method" shows it: the recurrence derived step by step, the recurrence
// applied to the run, the two fundamental series, and the coefficients with the
// run's own y(0) and y'(0) put in. Pure, no page in here: the page puts the
// strings in place, and tests/web/method_test.mjs checks them under Node.
//
// Each equation comes as MathML Core (a `<math display="block">` element as a
// string: mi, mn, mo, mfrac, msub, msup, mrow, munderover for the sums, mtable
// for the values) and as its spoken form: plain words a screen reader speaks
// reliably, since Chromium's MathML accessibility is weak. The page puts the
// spoken form in the math element's aria-label or in a visually hidden twin.
// In the spoken forms signs are words ("minus", "plus"), a fraction is "over"
// (with commas around it when its numerator or denominator has several parts:
// "minus a sub k minus 3, over, open bracket k minus 1 close bracket times k"),
// a power is "x to the power 3", y(0) is "y of 0", y'(0) "y prime of 0".
//
// API:
//
//   derivation() -> [{prose, math, spoken}]
//     The derivation of the recurrence, one equation a step, each after a short
//     sentence of plain prose (not inside the math).
//
// Prose is plain text in the program's own notation ("x = 0", "y'(0)", "k + 2");
// spoken.js's speak() gives its words for a screen reader.
//
//   appliedSteps(lastPower, y0, dy0) -> {
//       steps: [{k, math, spoken, exact: {of: "y0" | "dy0" | null, n, d}}],
//       fundamental: {math, spoken},
//       values: {math, spoken, rows: [{k, math, spoken, value: {n, d}, approximate}]} | null,
//       prose: {steps, fundamental, values, cut},
//       shownTo, cut}
//     lastPower: the power of the last printed term (an integer, 0 up to N - 1,
//     which may be 2147483646); y0, dy0: y(0) and y'(0) as the program read
//     them (single-precision values as numbers). One step for each k from 0 up
//     to shownTo = min(lastPower, METHOD_CAP): a_0 = y(0), a_1 = y'(0), a_2 = 0,
//     then a_k = -a_{k-3}/((k-1)k) = its value, `exact` being that value as the
//     fraction n/d (BigInts, d > 0, lowest terms) of y(0) ("y0"), of y'(0)
//     ("dy0"), or zero (of null, 0/1). `fundamental` is y(x) as y(0) times one
//     series plus y'(0) times the other, up to x^shownTo, over several lines (a
//     table of two columns: "y(x) =", then each series from a line of its own,
//     broken between its terms). `values` has each a_k
//     as the exact fraction the program's floats give (shown as the fraction
//     when numerator and denominator have at most 12 digits each, else as its
//     9-significant-digit decimal after "≈", or "=" when that decimal is
//     exact); null when y(0) or y'(0) is an infinity or NaN, which no fraction
//     is. `cut` is true when lastPower > METHOD_CAP: the page says "…" after
//     the last step (prose.cut is a sentence for it, empty when not cut).
//
//   METHOD_CAP = 90
//     The largest power whose step is shown. A run of finite y(0), y'(0) has
//     no printed term beyond x^82 (from y'(0) = 3.4e38, the largest float;
//     past it every single-precision coefficient has underflowed to zero), so
//     such a run is shown whole; only a line of infinities, which goes on to
//     x^(N-1), is cut. It also bounds the BigInt work: at most 91 fractions,
//     with denominators of under 100 digits, whatever N is.

import { coefficients, decimal } from "./exact_coefficients.js";

export const METHOD_CAP = 90;

// Numerator and denominator of a value shown as a fraction have at most this
// many digits; a longer one is shown as its decimal.
const SHORT_DIGITS = 12;
// Significant digits of that decimal.
const DECIMAL_DIGITS = 9;

// ---------------------------------------------------------------------------
// Pieces of an equation: its MathML and its words together, so that the two
// cannot say different things. `compound` marks a piece of several parts,
// which is set off by commas in words where it is a numerator, a denominator,
// a subscript or an exponent.

const piece = (m, s, compound = false) => ({m, s, compound});
const mi = (name, words = name) => piece(`<mi>${name}</mi>`, words);
const mn = (digits) => piece(`<mn>${digits}</mn>`, String(digits));
const mo = (symbol, words) => piece(`<mo>${symbol}</mo>`, words);

const MINUS = () => mo("\u2212", "minus");
const PLUS = () => mo("+", "plus");
const EQUALS = () => mo("=", "equals");
const TIMES = () => mo("\u22c5", "times");           // a dot: 2⋅3
const IMPLIED = () => mo("\u2062", "times");          // invisible times: k a_k
// "+ ⋯" at the end of a series, in words ", and so on".
const ETC = () => piece("<mo>+</mo><mo>\u22ef</mo>", ", and so on,");

const words = (parts) => parts.join(" ");

// Several pieces in one mrow; one piece stays as it is.
function row(...parts) {
  if (parts.length === 1) return parts[0];
  return piece(`<mrow>${parts.map((p) => p.m).join("")}</mrow>`, words(parts.map((p) => p.s)), true);
}

// Pieces side by side, in no mrow of their own (the top level of an equation).
const seq = (...parts) => piece(parts.map((p) => p.m).join(""), words(parts.map((p) => p.s)), parts.length > 1);

// A compound piece is closed by a comma in words when something follows it.
const closed = (p) => (p.compound ? `${p.s},` : p.s);

const sub = (base, index) =>
  piece(`<msub>${base.m}${index.m}</msub>`, `${base.s} sub ${closed(index)}`, index.compound);
const sup = (base, exponent) =>
  piece(`<msup>${base.m}${exponent.m}</msup>`, `${base.s} to the power ${closed(exponent)}`, exponent.compound);

function frac(numerator, denominator) {
  const spoken = numerator.compound || denominator.compound
    ? `${numerator.s}, over, ${closed(denominator)}`
    : `${numerator.s} over ${denominator.s}`;
  return piece(`<mfrac>${numerator.m}${denominator.m}</mfrac>`, spoken, true);
}

// Brackets as tall as the text, as printed mathematics has them around (k - 1):
// stretched, Chromium draws them far taller than what they hold.
const OPEN = () => piece('<mo stretchy="false">(</mo>', "open bracket");
const CLOSE = () => piece('<mo stretchy="false">)</mo>', "close bracket");
const bracket = (...parts) => {
  const inner = row(...parts);
  return piece(`<mrow>${OPEN().m}${inner.m}${CLOSE().m}</mrow>`, `open bracket ${inner.s} close bracket`, true);
};

// y(0), y'(0), y(x): a function's value, its brackets not stretched.
function valueAt(name, argument) {
  return piece(`<mrow>${name.m}${OPEN().m}${argument.m}${CLOSE().m}</mrow>`, `${name.s} of ${argument.s}`);
}

// y′ and y″: the prime an operator after the name, on its baseline, as the prime
// character is already raised. In a superscript (msup) Chromium and WebKit raise
// it a second time, to a tick floating above the y.
const PRIMES = ["", "\u2032", "\u2033"];
const PRIME_WORDS = ["", "prime", "double prime"];
const primed = (name, count) =>
  piece(`<mrow><mi>${name}</mi><mo>${PRIMES[count]}</mo></mrow>`, `${name} ${PRIME_WORDS[count]}`);

const x = () => mi("x");
const k = () => mi("k");
const y = () => mi("y");
const Y0 = () => valueAt(mi("y"), mn(0));
const DY0 = () => valueAt(primed("y", 1), mn(0));
const a = (index) => sub(mi("a"), index);
const ak = (n) => a(mn(n));
// k + c or k - c, for an index or a factor.
const kPlus = (c) => row(k(), c < 0 ? MINUS() : PLUS(), mn(Math.abs(c)));
// x^p: none for the power 0 (the coefficient alone), x for the power 1.
const power = (p) => (p === 0 ? null : p === 1 ? x() : sup(x(), mn(p)));

// The sum for k from `lower` to infinity of `body`.
function sum(lower, ...body) {
  const under = row(k(), EQUALS(), mn(lower));
  const m = `<munderover><mo>\u2211</mo>${under.m}<mi>\u221e</mi></munderover>`;
  return piece(`<mrow>${m}${body.map((p) => p.m).join("")}</mrow>`,
    `the sum for k from ${lower} to infinity of ${words(body.map((p) => p.s))},`, true);
}

// An equation as a <math> element and its words: commas doubled or left at the
// end by the pieces' closing are taken out.
const mathBlock = (m) => `<math xmlns="http://www.w3.org/1998/Math/MathML" display="block">${m}</math>`;
function spokenOf(parts) {
  return seq(...parts).s.replace(/\s+/g, " ").replace(/ ,/g, ",").replace(/,(\s*,)+/g, ",")
    .replace(/[\s,]+$/, "").trim();
}
function equation(...parts) {
  return {math: mathBlock(seq(...parts).m), spoken: spokenOf(parts)};
}

// The characters a line of a broken equation holds, at most, counted as the
// text of its MathML (a fraction counts both its numerator and its denominator,
// so a line is narrower than this): about half a page's width.
const LINE_TEXT = 48;
const textLength = (parts) => parts.reduce((total, p) => total + p.m.replace(/<[^>]*>/g, "").length, 0);

// An equation too wide for one line, over several, as printed mathematics breaks
// one (MathML does not break lines): `left` and "=" on the first line, then the
// right side's groups, each from a line of its own, their units kept whole, as
// many to a line as LINE_TEXT allows, in a table of two columns; a bracket
// opened on one line may close on a later one. In words it is the equation as
// one line.
function brokenEquation(left, groups) {
  const lines = [];
  for (const units of groups) {
    let line = null;
    for (const unit of units) {
      if (line === null || textLength(line) + textLength(unit) > LINE_TEXT) lines.push(line = []);
      line.push(...unit);
    }
  }
  const rows = lines.map((line, i) =>
    `<mtr><mtd>${i === 0 ? seq(...left, EQUALS()).m : ""}</mtd><mtd>${row(...line).m}</mtd></mtr>`);
  return {math: mathBlock(`<mtable>${rows.join("")}</mtable>`),
    spoken: spokenOf([...left, EQUALS(), ...groups.flat(2)])};
}

// ---------------------------------------------------------------------------
// The derivation.

export function derivation() {
  const steps = [
    ["The equation, with every term on one side:",
      [primed("y", 2), PLUS(), x(), IMPLIED(), y(), EQUALS(), mn(0)]],
    ["Look for the solution as a power series about x = 0, with unknown coefficients:",
      [y(), EQUALS(), sum(0, a(k()), IMPLIED(), sup(x(), k()))]],
    ["Differentiate it twice, term by term; the constant and the linear term vanish, so the sum starts at k = 2:",
      [primed("y", 2), EQUALS(), sum(2, k(), IMPLIED(), bracket(kPlus(-1)), IMPLIED(), a(k()), IMPLIED(),
        sup(x(), kPlus(-2)))]],
    ["Shift the index by two, writing k + 2 for k, so that the power of x is k:",
      [primed("y", 2), EQUALS(), sum(0, bracket(kPlus(2)), IMPLIED(), bracket(kPlus(1)), IMPLIED(), a(kPlus(2)),
        IMPLIED(), sup(x(), k()))]],
    ["Multiply the series by x, which raises every power by one, and shift the index the other way:",
      [x(), IMPLIED(), y(), EQUALS(), sum(0, a(k()), IMPLIED(), sup(x(), kPlus(1))), EQUALS(),
        sum(1, a(kPlus(-1)), IMPLIED(), sup(x(), k()))]],
    ["Put both series into the equation:",
      [sum(0, bracket(kPlus(2)), IMPLIED(), bracket(kPlus(1)), IMPLIED(), a(kPlus(2)), IMPLIED(), sup(x(), k())),
        PLUS(), sum(1, a(kPlus(-1)), IMPLIED(), sup(x(), k())), EQUALS(), mn(0)]],
    ["A power series is zero only when every coefficient is. " +
      "The constant term, the power 0 of x, comes from the first sum alone:",
      [mn(2), IMPLIED(), ak(2), EQUALS(), mn(0)]],
    ["For every power k from 1 on, both sums have a term; their coefficients add up to zero:",
      [bracket(kPlus(2)), IMPLIED(), bracket(kPlus(1)), IMPLIED(), a(kPlus(2)), PLUS(), a(kPlus(-1)), EQUALS(),
        mn(0)]],
    ["Shift the index once more, writing k for k + 2, so that the equation names its newest coefficient, " +
      "for k from 3 on:",
      [bracket(kPlus(-1)), IMPLIED(), k(), IMPLIED(), a(k()), EQUALS(), MINUS(), a(kPlus(-3))]],
    ["Solved for that coefficient: each follows from the one three places before it:",
      [a(k()), EQUALS(), MINUS(), frac(a(kPlus(-3)), row(bracket(kPlus(-1)), IMPLIED(), k()))]],
    ["At x = 0 only the first term of y and of its derivative is left, " +
      "so the first two coefficients are the initial values, and they are free:",
      [ak(0), EQUALS(), Y0(), mo(",", ","), ak(1), EQUALS(), DY0()]],
  ];
  return steps.map(([prose, parts]) => ({prose: /** @type {string} */ (prose), ...equation(...parts)}));
}

// ---------------------------------------------------------------------------
// The recurrence applied.

const abs = (n) => (n < 0n ? -n : n);

// The pieces of the fraction r times `symbol` (a piece, or null for the number
// alone), its sign first: -y(0)/6, y'(0)/504, -x^3/6, 2/3, 0. `signed`: a
// negative value starts with its minus; else the sign is left to the caller
// (a term after the first: "− x³/6").
function times(r, symbol, signed = true) {
  if (r.n === 0n) return [mn(0)];
  const sign = signed && r.n < 0n ? [MINUS()] : [];
  const n = abs(r.n);
  let numerator;
  if (symbol === null) numerator = mn(n);
  else if (n === 1n) numerator = symbol;
  else numerator = row(mn(n), IMPLIED(), symbol);
  return [...sign, r.d === 1n ? numerator : frac(numerator, mn(r.d))];
}

// A series' terms r_k x^k for k up to `last`, the zero ones left out, each as its
// pieces with its sign after the first, and "+ ⋯" after the last.
function series(coefficientsOf, last) {
  const terms = [];
  for (let p = 0; p <= last; p++) {
    const r = coefficientsOf[p];
    if (r.n === 0n) continue;
    const sign = terms.length === 0 ? [] : [r.n < 0n ? MINUS() : PLUS()];
    terms.push([...sign, ...times(r, power(p), terms.length === 0)]);
  }
  if (terms.length > 0) terms.at(-1).push(ETC());
  return terms;
}

// A fraction as its decimal text's exact value, to tell whether a decimal is
// the value itself: "1.024e+13" -> 10240000000000/1.
function decimalValue(text) {
  const [mantissa, exponent = "0"] = text.split("e");
  const [whole, fractional = ""] = mantissa.split(".");
  const e = Number(exponent) - fractional.length;
  const digits = BigInt(whole + fractional);
  return e >= 0 ? {n: digits * 10n ** BigInt(e), d: 1n} : {n: digits, d: 10n ** BigInt(-e)};
}
const sameValue = (r, s) => r.n * s.d === s.n * r.d;

// The pieces of a value the program's floats give: the fraction when short,
// else its decimal ("≈" before it, or "=" when it is exact), in MathML's form
// of the e-notation: 1.66666672 × 10^−8.
function shown(r) {
  const n = abs(r.n);
  if (n.toString().length <= SHORT_DIGITS && r.d.toString().length <= SHORT_DIGITS) {
    return {approximate: false, parts: [EQUALS(), ...times(r, null)]};
  }
  const text = decimal(r, DECIMAL_DIGITS);
  const exact = sameValue(decimalValue(text), r);
  const relation = exact ? EQUALS() : mo("\u2248", "is approximately");
  const negative = text.startsWith("-");
  const [mantissa, exponent] = (negative ? text.slice(1) : text).split("e");
  const parts = [relation, ...(negative ? [MINUS()] : []), mn(mantissa)];
  if (exponent !== undefined) {
    const e = Number(exponent);
    const tenPower = e < 0 ? row(MINUS(), mn(-e)) : mn(e);
    parts.push(mo("\u00d7", "times"), sup(mn(10), tenPower));
  }
  return {approximate: !exact, parts};
}

const SYMBOL_OF = {y0: Y0, dy0: DY0};

export function appliedSteps(lastPower, y0, dy0) {
  if (!Number.isSafeInteger(lastPower) || lastPower < 0) throw new RangeError(`no power ${lastPower}`);
  const shownTo = Math.min(lastPower, METHOD_CAP);
  const count = shownTo + 1;
  // The two series, each from the recurrence with exact fractions: the one
  // started from a_0 = 1, a_1 = 0 is y(0)'s, the one from 0, 1 is y'(0)'s.
  const ofY0 = coefficients(count, 1, 0);
  const ofDy0 = coefficients(count, 0, 1);
  const exactOf = (j) => {
    if (ofY0[j].n !== 0n) return {of: "y0", ...ofY0[j]};
    if (ofDy0[j].n !== 0n) return {of: "dy0", ...ofDy0[j]};
    return {of: null, n: 0n, d: 1n};
  };
  const valueOf = (r) => (r.of === null ? [mn(0)] : times(r, SYMBOL_OF[r.of]()));

  const steps = [];
  for (let j = 0; j < count; j++) {
    const exact = exactOf(j);
    const parts = [ak(j), EQUALS()];
    if (j >= 3) {
      parts.push(MINUS(), frac(ak(j - 3), row(mn(j - 1), TIMES(), mn(j))), EQUALS());
    }
    parts.push(...valueOf(exact));
    steps.push({k: j, ...equation(...parts), exact});
  }

  // Each series as y(0) ⋅ ( its terms ), a unit for each term, for a line to
  // break between two of them; its bracket opened with the first and closed
  // with the last. Each series starts a line.
  const group = (factor, terms) => {
    if (terms.length > 0) {
      terms[0].unshift(factor, TIMES(), OPEN());
      terms.at(-1).push(CLOSE());
    }
    return terms;
  };
  const first = group(Y0(), series(ofY0, shownTo));
  const second = group(DY0(), series(ofDy0, shownTo));
  const both = first.length > 0 && second.length > 0;
  if (both) second[0].unshift(PLUS());
  const groups = both ? [first, second] : [[...first, ...second, [ETC()]]];
  const fundamental = brokenEquation([valueAt(y(), x())], groups);

  let values = null;
  if (Number.isFinite(y0) && Number.isFinite(dy0)) {
    const rows = coefficients(count, y0, dy0).map((r, j) => {
      const {approximate, parts} = shown(r);
      const cells = [ak(j), ...parts];
      return {k: j, ...equation(...cells), value: r, approximate, cells};
    });
    // Three columns: a_k, "=" or "≈", the value.
    const table = rows.map(({cells: [name, relation, ...number]}) =>
      `<mtr><mtd>${name.m}</mtd><mtd>${relation.m}</mtd><mtd>${row(...number).m}</mtd></mtr>`).join("");
    values = {
      math: `<math xmlns="http://www.w3.org/1998/Math/MathML" display="block"><mtable>${table}</mtable></math>`,
      spoken: rows.map((r) => r.spoken).join("; "),
      rows: rows.map(({cells, ...rest}) => rest),
    };
  }

  const cut = lastPower > METHOD_CAP;
  return {
    steps, fundamental, values, shownTo, cut,
    prose: {
      steps: "From the initial values, the recurrence gives each coefficient in turn, " +
        "as a multiple of y(0) or of y'(0):",
      fundamental: "Gathering the terms of y(0) and those of y'(0) gives two series, each a solution on its own; " +
        "every solution is a combination of them:",
      values: "With the values the program read put in, each float being an exact fraction, the coefficients are " +
        (values !== null && values.rows.some((r) => r.approximate)
          ? `exact fractions too. Where a fraction's numerator or denominator has more than ${SHORT_DIGITS} digits, ` +
            `too many to read, it is shown as its decimal rounded to ${DECIMAL_DIGITS} significant digits, after ≈ ` +
            "(approximately equal), or after = when that decimal is the fraction itself:"
          : "exact fractions too:"),
      cut: cut ? `Beyond the power ${METHOD_CAP} the steps go on in the same way, up to the power ${lastPower}.` : "",
    },
  };
}

// The method's equations (web/method.js) under Node, against sources of their
// own:
// - method_reference.json (make_method_reference.py): SymPy's power series
//   solution of y'' + x*y = 0 for orders 4, 10, 13, 25 and 91, each power's
//   coefficient as a multiple of y(0) and of y'(0); and, with Python's fractions
//   and decimal modules, the coefficients with a few pairs of floats put in and
//   the text each is to be shown as;
// - the closed form a_3m = (-1)^m y(0) / prod (3j-1)(3j), a_3m+1 = (-1)^m y'(0) /
//   prod (3j)(3j+1), a_3m+2 = 0, worked out here with BigInts;
// - the worked example (N = 10, y(0) = y'(0) = 1) and the spoken forms, by hand.
// The MathML is read as text: a small well-formedness check and regular
// expressions, no browser.
//
// Usage: node tests/web/method_test.mjs
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import test from "node:test";
import { METHOD_CAP, appliedSteps, derivation } from "../../web/method.js";

const reference = JSON.parse(readFileSync(new URL("../method_reference.json", import.meta.url), "utf8"));

const view = new DataView(new ArrayBuffer(4));
function floatOf(hex) {
  view.setUint32(0, parseInt(hex, 16));
  return view.getFloat32(0);
}
const fractionText = (r) => `${r.n}/${r.d}`;

// A MathML string checked as XML of MathML Core's elements: tags nest and
// match, one <math display="block"> holds everything, token elements hold text
// only, and each script or fraction has as many children as it needs.
const CHILDREN = {mfrac: 2, msub: 2, msup: 2, munderover: 3};
const TOKENS = new Set(["mi", "mn", "mo"]);
const ELEMENTS = new Set(["math", "mrow", "mtable", "mtr", "mtd", ...TOKENS, ...Object.keys(CHILDREN)]);
function assertWellFormed(math, what) {
  assert.match(math, /^<math xmlns="http:\/\/www\.w3\.org\/1998\/Math\/MathML" display="block">.*<\/math>$/s, what);
  const stack = [];
  let roots = 0;
  for (const [, text, closing, name, attributes] of math.matchAll(/([^<]*)<(\/?)([a-z]+)((?:\s+[a-z]+="[^"<>&]*")*)\s*>/g)) {
    assert.ok(!/[<>&]/.test(text), `${what}: stray text ${text}`);
    if (text.trim() !== "") assert.ok(stack.length > 0 && TOKENS.has(stack.at(-1).name), `${what}: text ${text} outside a token`);
    assert.ok(ELEMENTS.has(name), `${what}: <${name}>`);
    if (closing) {
      const open = stack.pop();
      assert.equal(open?.name, name, `${what}: </${name}> closes <${open?.name}>`);
      if (name in CHILDREN) assert.equal(open.children, CHILDREN[name], `${what}: <${name}> with ${open.children} children`);
      if (TOKENS.has(name)) assert.equal(open.children, 0, `${what}: <${name}> holds elements`);
    } else {
      if (stack.length === 0) roots++;
      else stack.at(-1).children++;
      stack.push({name, children: 0});
      if (name !== "math") assert.ok(attributes === "" || /^ stretchy="false"$/.test(attributes), `${what}: ${attributes}`);
    }
  }
  assert.equal(stack.length, 0, `${what}: unclosed ${stack.map((e) => e.name)}`);
  assert.equal(roots, 1, what);
  assert.ok(math.endsWith("</math>") && !/>[^<]+$/.test(math), what);
}

// Spoken forms: words, digits, decimal points and commas; no symbol a screen
// reader might skip.
const assertSpoken = (spoken, what) => assert.match(spoken, /^[a-z0-9][a-z0-9 ,.]*[a-z0-9]$/i, what);

// A value's MathML after "a_k" as text: "= -1/6", "≈ 5.84549204e-8".
function shownText(math) {
  const body = math.replace(/^<math[^>]*><msub><mi>a<\/mi><mn>\d+<\/mn><\/msub>|<\/math>$/g, "")
    .replace(/<mfrac><mn>(\d+)<\/mn><mn>(\d+)<\/mn><\/mfrac>/g, "$1/$2")
    .replace(/<mo>×<\/mo><msup><mn>10<\/mn>(?:<mrow><mo>−<\/mo><mn>(\d+)<\/mn><\/mrow>|<mn>(\d+)<\/mn>)<\/msup>/g,
      (_, down, up) => (down ? `e-${down}` : `e+${up}`))
    .replace(/<[^>]*>/g, "").replace(/−/g, "-");
  return `${body[0]} ${body.slice(1)}`;
}

test("each coefficient of the recurrence applied is SymPy's, as a multiple of y(0) or of y'(0)", () => {
  for (const {order, coefficients} of reference.series) {
    const {steps, cut, shownTo} = appliedSteps(order - 1, 1, 1);
    assert.equal(steps.length, order);
    assert.equal(cut, false);
    assert.equal(shownTo, order - 1);
    for (const [k, want] of coefficients.entries()) {
      const {exact} = steps[k];
      const got = {y0: exact.of === "y0" ? fractionText(exact) : "0/1", dy0: exact.of === "dy0" ? fractionText(exact) : "0/1"};
      assert.equal(steps[k].k, k);
      assert.deepEqual(got, {y0: want.y0, dy0: want.dy0}, `order ${order}, a_${k}`);
      assert.equal(exact.of === null, want.y0 === "0/1" && want.dy0 === "0/1", `order ${order}, a_${k} is zero`);
    }
  }
});

test("each coefficient up to the cap is the closed form's", () => {
  const {steps} = appliedSteps(METHOD_CAP, 1, 1);
  assert.equal(steps.length, METHOD_CAP + 1);
  let ofY0 = 1n, ofDy0 = 1n;  // the products up to m
  for (let m = 0; 3 * m <= METHOD_CAP; m++) {
    if (m > 0) {
      ofY0 *= BigInt((3 * m - 1) * 3 * m);
      ofDy0 *= BigInt(3 * m * (3 * m + 1));
    }
    const sign = m % 2 === 0 ? 1n : -1n;
    const want = [{of: "y0", n: sign, d: ofY0}, {of: "dy0", n: sign, d: ofDy0}, {of: null, n: 0n, d: 1n}];
    for (const [i, exact] of want.entries()) {
      if (3 * m + i <= METHOD_CAP) assert.deepEqual(steps[3 * m + i].exact, exact, `a_${3 * m + i}`);
    }
  }
});

test("the program's floats put in: each value is Python's fraction, shown as a short fraction or its decimal", () => {
  for (const {y0, dy0, typed, rows} of reference.values) {
    const {values} = appliedSteps(rows.length - 1, floatOf(y0), floatOf(dy0));
    assert.equal(values.rows.length, rows.length, typed);
    assertWellFormed(values.math, `${typed}: the table`);
    assert.equal((values.math.match(/<mtr>/g) ?? []).length, rows.length, typed);
    assert.equal(values.spoken, values.rows.map((r) => r.spoken).join("; "), typed);
    for (const [k, want] of rows.entries()) {
      const row = values.rows[k];
      const what = `${typed}, a_${k}`;
      assert.equal(fractionText(row.value), want.value, what);
      assertWellFormed(row.math, what);
      assert.equal(shownText(row.math), want.shown, what);
      assert.equal(row.approximate, want.shown.startsWith("≈"), what);
      assertSpoken(row.spoken, what);
    }
  }
});

test("N = 10, y(0) = y'(0) = 1: the steps, the two series and the values hold the worked-out fractions", () => {
  const {steps, fundamental, values} = appliedSteps(9, 1, 1);
  const y0 = '<mrow><mi>y</mi><mo stretchy="false">(</mo><mn>0</mn><mo stretchy="false">)</mo></mrow>';
  const dy0 = '<mrow><mrow><mi>y</mi><mo>′</mo></mrow><mo stretchy="false">(</mo><mn>0</mn><mo stretchy="false">)</mo></mrow>';
  // a_3 .. a_9 as worked out by hand from a_k = -a_{k-3} / ((k-1) k).
  /** @type {[number, string | null, string?, number?][]} [k, sign, numerator, denominator] */
  const worked = [[3, "−", y0, 6], [4, "−", dy0, 12], [5, null], [6, "", y0, 180], [7, "", dy0, 504], [8, null],
    [9, "−", y0, 12960]];
  for (const [k, sign, symbol, d] of worked) {
    const {math} = steps[k];
    assertWellFormed(math, `a_${k}`);
    const step = `<msub><mi>a</mi><mn>${k}</mn></msub><mo>=</mo><mo>−</mo><mfrac><msub><mi>a</mi><mn>${k - 3}</mn></msub>` +
      `<mrow><mn>${k - 1}</mn><mo>⋅</mo><mn>${k}</mn></mrow></mfrac><mo>=</mo>`;
    const result = sign === null ? "<mn>0</mn>" : `${sign && "<mo>−</mo>"}<mfrac>${symbol}<mn>${d}</mn></mfrac>`;
    assert.ok(math.includes(step + result + "</math>"), `a_${k}: ${math}`);
    const value = shownText(values.rows[k].math);
    assert.equal(value, sign === null ? "= 0" : `= ${sign && "-"}1/${d}`, `a_${k}`);
  }
  assert.deepEqual(steps.slice(0, 3).map((s) => s.math.replace(/^<math[^>]*>|<\/math>$/g, "")),
    [`<msub><mi>a</mi><mn>0</mn></msub><mo>=</mo>${y0}`, `<msub><mi>a</mi><mn>1</mn></msub><mo>=</mo>${dy0}`,
      "<msub><mi>a</mi><mn>2</mn></msub><mo>=</mo><mn>0</mn>"]);
  // The two series: the terms x^k / d, each with its sign, in order.
  assertWellFormed(fundamental.math, "the two series");
  const terms = Array.from(fundamental.math.matchAll(/<mo>([−+])<\/mo><mfrac><msup><mi>x<\/mi><mn>(\d+)<\/mn><\/msup><mn>(\d+)<\/mn><\/mfrac>/g),
    (m) => [m[1], Number(m[2]), Number(m[3])]);
  assert.deepEqual(terms, [["−", 3, 6], ["+", 6, 180], ["−", 9, 12960], ["−", 4, 12], ["+", 7, 504]]);
});

test("the derivation: each step's words, worked out by hand, and its MathML well formed", () => {
  const spoken = [
    "y double prime plus x times y equals 0",
    "y equals the sum for k from 0 to infinity of a sub k times x to the power k",
    "y double prime equals the sum for k from 2 to infinity of k times open bracket k minus 1 close bracket " +
      "times a sub k times x to the power k minus 2",
    "y double prime equals the sum for k from 0 to infinity of open bracket k plus 2 close bracket times " +
      "open bracket k plus 1 close bracket times a sub k plus 2, times x to the power k",
    "x times y equals the sum for k from 0 to infinity of a sub k times x to the power k plus 1, " +
      "equals the sum for k from 1 to infinity of a sub k minus 1, times x to the power k",
    "the sum for k from 0 to infinity of open bracket k plus 2 close bracket times open bracket k plus 1 close bracket " +
      "times a sub k plus 2, times x to the power k, plus the sum for k from 1 to infinity of a sub k minus 1, " +
      "times x to the power k, equals 0",
    "2 times a sub 2 equals 0",
    "open bracket k plus 2 close bracket times open bracket k plus 1 close bracket times a sub k plus 2, " +
      "plus a sub k minus 1, equals 0",
    "open bracket k minus 1 close bracket times k times a sub k equals minus a sub k minus 3",
    "a sub k equals minus a sub k minus 3, over, open bracket k minus 1 close bracket times k",
    "a sub 0 equals y of 0, a sub 1 equals y prime of 0",
  ];
  const steps = derivation();
  assert.deepEqual(steps.map((s) => s.spoken), spoken);
  // The step from the sums to the coefficients says why it may be taken.
  assert.ok(steps[6].prose.startsWith("A power series is zero only when every coefficient is. "), steps[6].prose);
  for (const [i, {prose, math}] of steps.entries()) {
    assert.match(prose, /^[A-Z][^<>]*:$/, `step ${i + 1}'s prose`);
    assertWellFormed(math, `step ${i + 1}`);
  }
  assert.match(steps[1].math, /<munderover><mo>∑<\/mo><mrow><mi>k<\/mi><mo>=<\/mo><mn>0<\/mn><\/mrow><mi>∞<\/mi><\/munderover>/);
  assert.equal(steps[9].math, '<math xmlns="http://www.w3.org/1998/Math/MathML" display="block">' +
    "<msub><mi>a</mi><mi>k</mi></msub><mo>=</mo><mo>−</mo><mfrac>" +
    "<msub><mi>a</mi><mrow><mi>k</mi><mo>−</mo><mn>3</mn></mrow></msub>" +
    '<mrow><mrow><mo stretchy="false">(</mo><mrow><mi>k</mi><mo>−</mo><mn>1</mn></mrow><mo stretchy="false">)</mo></mrow>' +
    "<mo>\u2062</mo><mi>k</mi></mrow>" +
    "</mfrac></math>");
});

test("the applied steps in words: signs as words, fractions as over", () => {
  const {steps, fundamental} = appliedSteps(4, 1, 0);
  assert.deepEqual(steps.map((s) => s.spoken), [
    "a sub 0 equals y of 0",
    "a sub 1 equals y prime of 0",
    "a sub 2 equals 0",
    "a sub 3 equals minus a sub 0, over, 2 times 3, equals minus y of 0 over 6",
    "a sub 4 equals minus a sub 1, over, 3 times 4, equals minus y prime of 0 over 12",
  ]);
  assert.equal(fundamental.spoken, "y of x equals y of 0 times open bracket 1 minus x to the power 3 over 6, and so on, " +
    "close bracket plus y prime of 0 times open bracket x minus x to the power 4 over 12, and so on, close bracket");
  const {values} = appliedSteps(12, floatOf("3dcccccd"), floatOf("c0200000"));  // 0.1 and -2.5 as floats
  assert.deepEqual([0, 9, 12].map((k) => values.rows[k].spoken), [
    "a sub 0 equals 13421773 over 134217728",
    "a sub 9 is approximately minus 0.00000771604950",
    "a sub 12 is approximately 5.84549204 times 10 to the power minus 8",
  ]);
  for (const {spoken} of [...derivation(), ...appliedSteps(METHOD_CAP, 1, 1).steps, fundamental]) assertSpoken(spoken, spoken);
});

test("the steps stop at the cap, whatever N is; an infinite y(0) has no values", () => {
  const far = appliedSteps(2147483646, Infinity, 1);
  assert.equal(far.cut, true);
  assert.equal(far.shownTo, METHOD_CAP);
  assert.equal(far.steps.length, METHOD_CAP + 1);
  assert.equal(far.values, null);
  assert.match(far.prose.cut, new RegExp(`${METHOD_CAP}.*2147483646`));
  assert.match(far.fundamental.math, new RegExp(`<msup><mi>x</mi><mn>${METHOD_CAP}</mn></msup>`));
  assert.doesNotMatch(far.fundamental.math, new RegExp(`<mn>${METHOD_CAP + 1}</mn>`));
  assert.equal(appliedSteps(METHOD_CAP, 1, 1).cut, false);
  assert.equal(appliedSteps(METHOD_CAP, 1, 1).prose.cut, "");
  assert.equal(appliedSteps(5, NaN, 1).values, null);
  // N = 1: a_0 alone.
  const one = appliedSteps(0, 2, 3);
  assert.deepEqual(one.steps.map((s) => s.spoken), ["a sub 0 equals y of 0"]);
  assert.deepEqual(one.values.rows.map((r) => r.spoken), ["a sub 0 equals 2"]);
  for (const bad of [-1, 1.5, NaN, 2 ** 53]) assert.throws(() => appliedSteps(bad, 1, 1), RangeError, String(bad));
});

test("primes stand on the baseline after their y, and no bracket stretches", () => {
  // y′ and y″ as an operator after the name (MathML Core's plain <mo>′</mo>),
  // never a superscript, which some engines raise a second time; every bracket
  // an unstretched <mo>, as tall as the text it holds.
  const {steps, fundamental, values} = appliedSteps(METHOD_CAP, 0.5, -2);
  const all = [...derivation(), ...steps, fundamental, values].map((e) => e.math).join("");
  const primes = Array.from(all.matchAll(/<mrow><mi>y<\/mi><mo>([′″])<\/mo><\/mrow>/g), (m) => m[1]);
  assert.ok(primes.includes("′") && primes.includes("″"), "y′ and y″ are there");
  assert.equal((all.match(/[′″]/g) ?? []).length, primes.length, "every prime is one after a y");
  assert.doesNotMatch(all, /<msup><mi>y<\/mi>/);
  const brackets = all.match(/<mo[^>]*>[()]<\/mo>/g);
  assert.ok(brackets.length > 100, `${brackets.length} brackets`);
  for (const b of brackets) assert.match(b, /^<mo stretchy="false">[()]<\/mo>$/);
  // In words, y″ is still "y double prime" (the derivation's words are checked above).
  assert.ok(derivation()[0].spoken.startsWith("y double prime plus"));
});

test("the sentences before the steps, the two series and the values are whole: a capital first, a colon last", () => {
  for (const run of [appliedSteps(12, 0.1, -2.5), appliedSteps(9, 1, 1)]) {
    for (const [what, sentence] of Object.entries(run.prose)) {
      if (what !== "cut") assert.match(sentence, /^[A-Z][^<>]*\S:$/, what);
    }
  }
});

test("the sentence over the values says why an entry is shown after ≈, where one is", () => {
  // 0.1 as a float makes a_9 = -13421773/(134217728 * 12960) (by hand: 0.1f is
  // 13421773/2^27), a denominator of 13 digits: shown after ≈.
  const tenth = appliedSteps(12, floatOf("3dcccccd"), floatOf("c0200000"));
  assert.equal(tenth.values.rows[9].approximate, true);
  assert.match(tenth.prose.values, /exact fractions too\. Where a fraction's numerator or denominator has more than 12 digits.*≈/);
  const whole = appliedSteps(9, 1, 1);
  assert.ok(whole.values.rows.every((r) => !r.approximate));
  assert.ok(whole.prose.values.endsWith("the coefficients are exact fractions too:"), whole.prose.values);
  assert.doesNotMatch(whole.prose.values, /≈/);
});

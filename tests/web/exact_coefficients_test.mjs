// web/exact_coefficients.js under Node, against sources of its own:
// - exact_coefficients_reference.json, written with Python's fractions and decimal
//   modules (make_exact_coefficients_reference.py): the exact coefficients, their
//   17-digit text, each float's error in epsilons, what each float is beside its
//   exact value, and what the rows show, for runs from y(0) = 3e38, 0.1, 0 and
//   edge cases of the float range; fractions whose 17-digit text is a tie;
// - JavaScript's own toPrecision, for the decimal text of floats at 1 to 21
//   digits (both round a tie away from zero).
//
// Usage: node tests/web/exact_coefficients_test.mjs
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import test from "node:test";
import * as exact from "../../web/exact_coefficients.js";

const reference = JSON.parse(readFileSync(new URL("../exact_coefficients_reference.json", import.meta.url), "utf8"));
const check = (condition, message) => assert.ok(condition, message);

const view = new DataView(new ArrayBuffer(4));
function floatOf(bits) {
  view.setUint32(0, bits);
  return view.getFloat32(0);
}
const fractionText = (r) => `${r.n}/${r.d}`;

test("every row of every case, and the facts drawn from them, are the reference's", () => {
  for (const c of reference.cases) {
    const values = Float32Array.from(c.rows, (row) => floatOf(parseInt(row.bits, 16)));
    const rows = exact.rows(values, floatOf(parseInt(c.y0, 16)), floatOf(parseInt(c.dy0, 16)));
    check(rows.length === c.rows.length, `${c.name}: ${rows.length} rows, expected ${c.rows.length}`);
    for (const [k, want] of c.rows.entries()) {
      const got = rows[k];
      const what = `${c.name}, a_${k}`;
      check(got.bits === parseInt(want.bits, 16), `${what}: bits ${got.bits.toString(16)}, expected ${want.bits}`);
      check(fractionText(got.exact) === want.exact, `${what}: exact ${fractionText(got.exact)}, expected ${want.exact}`);
      check(exact.decimal(got.exact, 17) === want.exact17, `${what}: ${exact.decimal(got.exact, 17)}, expected ${want.exact17}`);
      const error = got.error === null ? null : exact.decimal(got.error, 17);
      check(error === want.error17, `${what}: error ${error} epsilons, expected ${want.error17}`);
      check(got.kind === want.kind, `${what}: ${got.kind}, expected ${want.kind}`);
    }
    const facts = exact.analyse(rows);
    const got = {
      firstSubnormal: facts.firstSubnormal, firstZero: facts.firstZero,
      worstNormal: facts.worstNormal?.k ?? -1, worstSubnormal: facts.worstSubnormal?.k ?? -1,
      beyondBound: facts.beyondBound,
    };
    check(JSON.stringify(got) === JSON.stringify(c.facts), `${c.name}: the rows show ${JSON.stringify(got)}, expected ${JSON.stringify(c.facts)}`);
    if (facts.worstNormal !== null) {
      check(facts.worstNormal.bound === Math.floor(facts.worstNormal.k / 3) / 2, `${c.name}: the bound at the largest error`);
    }
  }
});

test("decimal texts: ties, and rounding up to the next power of ten", () => {
  for (const { fraction, digits, text } of reference.decimals) {
    const [n, d] = fraction.split("/").map(BigInt);
    assert.equal(exact.decimal({ n, d }, digits), text, `${fraction} to ${digits} digits`);
  }
});

test("the decimal text of floats, normal and subnormal, both signs, is toPrecision's", () => {
  // Bit patterns 0x00000001 to 0x7f7fffff in steps of a prime, with each sign.
  let compared = 0;
  for (let bits = 1; bits <= 0x7f7fffff; bits += 2654435) {
    for (const sign of [0, 0x80000000]) {
      const value = floatOf((bits | sign) >>> 0);
      const digits = 1 + (compared % 21);
      assert.equal(exact.decimal(exact.fromFloat(value), digits), value.toPrecision(digits), `${value} to ${digits} digits`);
      compared++;
    }
  }
  // Zero of either sign, which has no decade of its own.
  for (const value of [0, -0]) {
    for (let digits = 1; digits <= 21; digits++) {
      assert.equal(exact.decimal(exact.fromFloat(value), digits), value.toPrecision(digits), `${value} to ${digits} digits`);
    }
  }
});

test("a float's fraction comes from its bits, and an infinity or a NaN has none", () => {
  // -0, the smallest subnormal, the largest float.
  for (const [bits, want] of [[0x80000000, "0/1"], [0x00000001, `1/${2n ** 149n}`],
    [0x7f7fffff, `${(2n ** 24n - 1n) * 2n ** 104n}/1`], [0xbf400000, "-3/4"]]) {
    assert.equal(fractionText(exact.fromFloat(floatOf(bits))), want, `the float with bits ${bits.toString(16)}`);
  }
  for (const value of [Infinity, -Infinity, NaN]) assert.equal(exact.fromFloat(value), null, `a fraction for ${value}`);
});

test("a chain that starts from an infinite value has no exact value; the others keep theirs", () => {
  // y(0) read as Infinity (1e39 typed), y'(0) = 0.5: a_{3m} infinite, a_{3m+1} =
  // 1/2, -1/24, 1/1008 by hand ((k-1)k = 12 at k = 4, 42 at k = 7), a_{3m+2} zero.
  const values = Float32Array.from([Infinity, 0.5, 0, -Infinity, -1 / 24, -0, Infinity, 1 / 1008]);
  const rows = exact.rows(values, Infinity, 0.5);
  assert.deepEqual(rows.map((row) => row.kind),
    ["infinite", "normal", "exact zero", "infinite", "normal", "exact zero", "infinite", "normal"]);
  assert.deepEqual(rows.map((row) => row.exact && fractionText(row.exact)),
    [null, "1/2", "0/1", null, "-1/24", "0/1", null, "1/1008"]);
  assert.ok([0, 3, 6].every((k) => rows[k].error === null), "an infinite entry has no error");
  assert.equal(rows[1].error.n, 0n, "1/2 is a float: no error");
  assert.equal(fractionText(rows[2].error), "0/1", "a zero where the exact value is zero: no error");
  const facts = exact.analyse(rows);
  assert.ok([4, 7].includes(facts.worstNormal.k), "the normal values' largest error is among the finite chain's");
  assert.deepEqual([facts.firstSubnormal, facts.firstZero], [-1, -1]);
});

test("a float's exact value is written cut, never rounded, and said when it is not what is shown", () => {
  // The exact values of the floats from Python's struct and decimal modules
  // (Decimal(struct.unpack('<f', struct.pack('<f', 0.1))[0])), cut by hand after
  // 15 significant digits.
  /** @type {[number, string, string][]} [bits, shown, exact text] */
  const cases = [
    [0x3dcccccd, "0.1", "0.100000001490116…"],  // 0.100000001490116119384765625
    [0x7f61b1e6, "3e38", "3.00000000549775…e+38"],  // 300000000549775575777803994281145270272
    [0x3eaaaaab, "0.33333334", "0.333333343267440…"],  // 0.3333333432674407958984375
    [0x00000001, "1e-45", "1.40129846432481…e-45"],
    [0x4996b439, "1234567.1", "1234567.125"],  // exactly, in 10 digits
    [0xc0200000, "-2.5", "-2.5"],
    [0x3f800000, "1", "1"],
    [0x00000000, "0", "0"],
    [0x447a0000, "1000", "1000"],  // the integer's own zeros kept
    [0x4e800001, "1.073742e9", "1073741952"],  // 2^30 + 128: an integer, unlike the one shown
    [0x37000000, "7.6293945e-6", "0.00000762939453125"],  // 2^-17: fixed notation down to 10^-6
    [0x35800000, "9.536743e-7", "9.5367431640625e-7"],  // 2^-20: below 10^-6, exactly
    [0x58800000, "1.1258999e15", "1.12589990684262…e+15"],  // 2^50 = 1125899906842624: 16 digits
  ];
  // The shown texts are the page's own (number_text.js's shortest text of the
  // float); the exact values Python's, as above.
  for (const [bits, shown, text] of cases) {
    const value = floatOf(bits);
    assert.equal(exact.exactText(value), text, shown);
    const note = exact.storedNote("y(0)", value, shown);
    assert.equal(note, text === shown ? "" : `y(0) = ${shown} is stored as ${text}, the nearest single-precision number.`,
      shown);
  }
  assert.equal(exact.storedNote("y'(0)", floatOf(0x80000000), "0"),
    "y'(0) = −0 as typed: a float keeps the minus sign of a zero, and −0 equals 0.");
  assert.equal(exact.storedNote("y'(0)", 0, "0"), "");
  // The same number written otherwise is no difference: 1.5e9 is a float.
  assert.equal(exact.exactText(floatOf(0x4eb2d05e)), "1500000000");
  assert.equal(exact.storedNote("y(0)", floatOf(0x4eb2d05e), "1.5e9"), "");
  assert.equal(exact.exactText(floatOf(0x80000000)), "-0");
  assert.equal(exact.exactText(Infinity), null);
});

test("past the computed entries, each entry is the one three places before with its sign bit flipped", () => {
  // y(0) = 1e39 (an infinity), y'(0) = -0: the program computes a_0 .. a_2 and
  // prints terms to x^(N-1); by hand: a_3 = -inf, a_4 = 0, a_5 = -0, a_6 = inf, ...
  const entries = exact.entriesTo(Float32Array.from([Infinity, -0, 0]), 9);
  const signs = Array.from(entries, (v) => (Object.is(v, -0) ? "-0" : String(v)));
  assert.deepEqual(signs, ["Infinity", "-0", "0", "-Infinity", "0", "-0", "Infinity", "-0", "0", "-Infinity"]);
  // Computed entries are kept as they are, and none added when they reach `last`.
  const computed = Float32Array.from([1, 2, 0, -1 / 6]);
  assert.deepEqual(Array.from(exact.entriesTo(computed, 2)), Array.from(computed));
  // A NaN keeps its payload bits, its sign flipped.
  const nan = exact.entriesTo(Float32Array.from([floatOf(0x7fc00001), 0, 0]), 3);
  assert.equal(exact.bitsOf(nan[3]) >>> 0, 0xffc00001);
});

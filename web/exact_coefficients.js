// The exact coefficients of the recurrence beside the single-precision ones: no
// page in here, so that Node tests it (tests/web/exact_coefficients_test.mjs).
//
// a_0 = y(0), a_1 = y'(0), a_2 = 0 and (k-1)*k*a_k = -a_{k-3}, started from the
// single-precision values the program read, are rationals: each float is m*2^e
// exactly, and each step divides by an integer. They are kept as BigInt fractions
// in lowest terms, {n, d} with d > 0.

const EPSILON_SHIFT = 23n;  // single precision's epsilon, 2^-23
const SMALLEST_NORMAL = 2 ** -126;

/** A fraction in lowest terms, d > 0.
 * @typedef {{n: bigint, d: bigint}} Fraction */

/** @param {bigint} x */
const abs = (x) => (x < 0n ? -x : x);
/** @param {bigint} a @param {bigint} b */
function gcd(a, b) {
  a = abs(a);
  b = abs(b);
  while (b !== 0n) [a, b] = [b, a % b];
  return a;
}
/** @param {bigint} n @param {bigint} d @returns {Fraction} */
function fraction(n, d) {
  if (d < 0n) [n, d] = [-n, -d];
  const g = gcd(n, d) || 1n;
  return {n: n / g, d: d / g};
}
const ZERO = {n: 0n, d: 1n};

/** A float's 32 bits, read through a DataView: -0 keeps its sign.
 * @param {number} value */
export function bitsOf(value) {
  const view = new DataView(new ArrayBuffer(4));
  view.setFloat32(0, value);
  return view.getUint32(0);
}

// A finite float as the fraction it is, from its bits: sign, biased exponent and
// significand; a subnormal has exponent field 0 and no implicit leading bit.
// null for an infinity or a NaN.
/** @param {number} value @returns {Fraction | null} */
export function fromFloat(value) {
  const bits = bitsOf(value);
  const field = (bits >>> 23) & 0xff;
  if (field === 0xff) return null;
  const significand = BigInt(field === 0 ? bits & 0x7fffff : (bits & 0x7fffff) | 0x800000);
  const m = bits >>> 31 ? -significand : significand;
  const e = BigInt((field === 0 ? 1 : field) - 150);  // value = m * 2^e
  return e >= 0n ? fraction(m << e, 1n) : fraction(m, 1n << -e);
}

// a_0 .. a_{count-1} exactly, from the floats y0 and dy0; null for each entry of
// a chain that starts from an infinite value, which no fraction is.
/** @param {number} count @param {number} y0 @param {number} dy0 */
export function coefficients(count, y0, dy0) {
  const a = [fromFloat(y0), fromFloat(dy0), ZERO].slice(0, count);
  for (let k = 3; k < count; k++) {
    const p = a[k - 3];
    a.push(p === null ? null : fraction(-p.n, p.d * BigInt((k - 1) * k)));
  }
  return a;
}

// floor(log10(|r|)) for r != 0.
function decade(r) {
  let e = abs(r.n).toString().length - r.d.toString().length;
  // 10^e <= |n|/d < 10^(e+1), from the digit counts give or take one.
  const n = abs(r.n);
  const below = (e) => (e >= 0 ? n < r.d * 10n ** BigInt(e) : n * 10n ** BigInt(-e) < r.d);
  while (below(e)) e--;
  while (!below(e + 1)) e++;
  return e;
}

// r to `digits` significant digits, in the form Number.prototype.toPrecision
// writes a double: fixed notation for decimal exponents -6 .. digits-1, else
// d.ddd…e±x; rounded to nearest, a tie away from zero, as toPrecision rounds.
// Exact for any fraction: BigInt arithmetic throughout.
/** @param {Fraction} r @param {number} digits */
export function decimal(r, digits) {
  if (r.n === 0n) return digits > 1 ? "0." + "0".repeat(digits - 1) : "0";
  let e = decade(r);
  const shift = digits - 1 - e;  // |r| * 10^shift lies in [10^(digits-1), 10^digits)
  let num = abs(r.n), den = r.d;
  if (shift >= 0) num *= 10n ** BigInt(shift);
  else den *= 10n ** BigInt(-shift);
  let q = num / den;
  if (2n * (num % den) >= den) q++;
  if (q === 10n ** BigInt(digits)) {
    q /= 10n;
    e++;
  }
  const s = q.toString();
  const sign = r.n < 0n ? "-" : "";
  if (e < -6 || e >= digits) {
    return `${sign}${s[0]}${digits > 1 ? "." + s.slice(1) : ""}e${e < 0 ? "-" : "+"}${Math.abs(e)}`;
  }
  if (e >= 0) return sign + s.slice(0, e + 1) + (e + 1 < digits ? "." + s.slice(e + 1) : "");
  return `${sign}0.${"0".repeat(-e - 1)}${s}`;
}

// A finite float's exact value in decimal, cut after `digits` significant digits
// with "…" where more follow (never rounded: the digits shown are the value's
// own), in fixed notation for decimal exponents -6 .. digits-1, else
// d.ddd…e±x: 0.1 as a float is 0.100000001490116…; null for an infinity or NaN.
/** @param {number} value @param {number} digits */
export function exactText(value, digits = 15) {
  const r = fromFloat(value);
  if (r === null) return null;
  const sign = bitsOf(value) >>> 31 ? "-" : "";
  if (r.n === 0n) return sign + "0";
  const e = decade(r);
  const shift = digits - 1 - e;
  let num = abs(r.n), den = r.d;
  if (shift >= 0) num *= 10n ** BigInt(shift);
  else den *= 10n ** BigInt(-shift);
  const more = num % den !== 0n;
  let s = (num / den).toString();
  if (!more) s = s.replace(/0+$/, "") || "0";
  const cut = more ? "…" : "";
  if (e < -6 || e >= digits) {
    return `${sign}${s[0]}${s.length > 1 ? "." + s.slice(1) : ""}${cut}e${e < 0 ? "-" : "+"}${Math.abs(e)}`;
  }
  if (e >= 0) {
    const whole = s.slice(0, e + 1).padEnd(e + 1, "0");
    return sign + whole + (s.length > e + 1 ? "." + s.slice(e + 1) : "") + cut;
  }
  return `${sign}0.${"0".repeat(-e - 1)}${s}${cut}`;
}

// What a student may not expect of an entry the program read, in words, or ""
// when there is nothing to say: a zero typed with its minus sign, which a float
// keeps, and a value that single precision cannot hold exactly, said with the
// value it holds. `name` is "y(0)" or "y'(0)"; `shown` the entry as the page
// shows it (its shortest text that reads back to the same float).
export function storedNote(name, value, shown) {
  if (Object.is(value, -0)) {
    return `${name} = −0 as typed: a float keeps the minus sign of a zero, and −0 equals 0.`;
  }
  const text = exactText(value);
  if (text === null || sameDecimal(text, shown)) return "";
  return `${name} = ${shown} is stored as ${text}, the nearest single-precision number.`;
}

// Whether two decimal texts are the same number, exactly (no "…" in either).
function sameDecimal(a, b) {
  if (a.includes("…") || b.includes("…")) return false;
  const value = (text) => {
    const [mantissa, exponent = "0"] = text.toLowerCase().split("e");
    const negative = mantissa.startsWith("-");
    const [whole, fractional = ""] = mantissa.replace("-", "").split(".");
    const e = Number(exponent) - fractional.length;
    const n = BigInt(whole + fractional) * (negative ? -1n : 1n);
    return e >= 0 ? fraction(n * 10n ** BigInt(e), 1n) : fraction(n, 10n ** BigInt(-e));
  };
  const x = value(a), y = value(b);
  return x.n === y.n && x.d === y.d;
}

// The entries a_0 .. a_last from the program's computed ones: past them the
// recurrence only negates, a_k = -a_(k-3) (the entries there are zeros or
// infinities; their bits are kept, the sign bit flipped).
export function entriesTo(computed, last) {
  const count = Math.max(computed.length, last + 1);
  const bits = new Uint32Array(count);
  const view = new DataView(new ArrayBuffer(4));
  for (let k = 0; k < count; k++) {
    if (k < computed.length) {
      view.setFloat32(0, computed[k]);
      bits[k] = view.getUint32(0);
    } else {
      bits[k] = (bits[k - 3] ^ 0x80000000) >>> 0;
    }
  }
  return new Float32Array(bits.buffer);
}

// The fraction as a double, near enough for words and comparisons: its
// 17-digit decimal read back.
export const toNumber = (r) => Number(decimal(r, 17));

// The relative error of the float against the exact value, (float - exact) /
// exact, in units of 2^-23, exactly; zero when both are zero, null when only
// the exact value is (it is never so for a chain that is not zero throughout)
// and when there is no exact value (an infinite chain).
/** @param {number} value @param {Fraction | null} exact */
export function errorInEpsilons(value, exact) {
  if (exact === null) return null;
  const f = fromFloat(value);
  if (exact.n === 0n) return f.n === 0n ? ZERO : null;
  // (f.n/f.d - x.n/x.d) / (x.n/x.d) = (f.n*x.d - x.n*f.d) / (f.d*x.n)
  return fraction((f.n * exact.d - exact.n * f.d) << EPSILON_SHIFT, f.d * exact.n);
}

// What the float is beside the exact value: "infinite" (its chain started from
// an infinite value: there is no exact value), "exact zero" (both are zero),
// "zero" (it has underflowed to zero while the exact value has not),
// "subnormal" or "normal".
export function kind(value, exact) {
  if (exact === null) return "infinite";
  if (value === 0) return exact.n === 0n ? "exact zero" : "zero";
  return Math.abs(value) < SMALLEST_NORMAL ? "subnormal" : "normal";
}

// The rows for the program's computed entries (floats) and y(0), y'(0) as it
// read them: {k, value, bits, exact, error (fraction or null), kind}.
export function rows(values, y0, dy0) {
  const exact = coefficients(values.length, y0, dy0);
  return Array.from(values, (value, k) => ({
    k, value, bits: bitsOf(value), exact: exact[k],
    error: errorInEpsilons(value, exact[k]), kind: kind(value, exact[k]),
  }));
}

// The bound on the recurrence's rounding: each step's quotient is rounded once,
// which adds at most 2^-24 (half an epsilon) of relative error, and a_k is ⌊k/3⌋
// steps from y(0) or y'(0), so its error is within ⌊k/3⌋/2 epsilons.
export const bound = (k) => Math.floor(k / 3) / 2;

// What the rows show: the largest error of a normal value (k, epsilons) and its
// bound there; the normal values past their bound; the largest share of its
// bound any normal value uses (k, share); the largest error of a subnormal value;
// the first subnormal entry and the first that is zero while the exact value is
// not (k, or -1 when there is none).
export function analyse(table) {
  const facts = {worstNormal: null, beyondBound: [], nearest: null, worstSubnormal: null,
    firstSubnormal: -1, firstZero: -1};
  for (const row of table) {
    if (row.kind === "subnormal" && facts.firstSubnormal < 0) facts.firstSubnormal = row.k;
    if (row.kind === "zero" && facts.firstZero < 0) facts.firstZero = row.k;
    if (row.error === null || row.error.n === 0n && row.kind !== "subnormal") continue;
    const size = Math.abs(toNumber(row.error));
    if (row.kind === "normal") {
      if (facts.worstNormal === null || size > facts.worstNormal.size) facts.worstNormal = {k: row.k, size, bound: bound(row.k)};
      if (size > bound(row.k)) facts.beyondBound.push(row.k);
      const share = size / bound(row.k);
      if (facts.nearest === null || share > facts.nearest.share) facts.nearest = {k: row.k, share};
    } else if (row.kind === "subnormal") {
      if (facts.worstSubnormal === null || size > facts.worstSubnormal.size) facts.worstSubnormal = {k: row.k, size};
    }
  }
  return facts;
}


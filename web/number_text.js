// The text of numbers in the page, in one place, each form named for what it
// is: labels on the plot and in sentences, a single-precision value in its
// fewest digits, a float to nine or three significant digits, a double as a
// lecture link holds it, a count of bytes. No page in here: the tests import it
// under Node. (The exact fractions' decimals are exact_coefficients.js's; the
// program's own text of its coefficients is read, never made, by the page.)

/** v to `digits` significant digits (1 to 17).
 * @param {number} v @param {number} digits */
export const rounded = (v, digits) => Number(v.toPrecision(Math.min(Math.max(digits, 1), 17)));

/** A number as a label: plain from 1e-4 up to 1e7, else as 1e20 or -2.5e-7 (no
 * "+", no trailing zeros). `v` is expected to be rounded already.
 * @param {number} v */
export function labelText(v) {
  if (v === 0 || !isFinite(v)) return String(v === 0 ? 0 : v);
  const size = Math.abs(v);
  if (size >= 1e-4 && size < 1e7) return String(v);
  return v.toExponential().replace("e+", "e");
}

/** A single-precision value in the fewest significant digits that read back to
 * it, as a label: 0.1 for the float nearest 0.1, 1e20 for the one nearest 1e20.
 * @param {number} v */
export function shortestFloatText(v) {
  if (!isFinite(v)) return String(v);
  for (let p = 1; p < 9; p++) {
    if (Math.fround(rounded(v, p)) === v) return labelText(rounded(v, p));
  }
  return labelText(rounded(v, 9));
}

/** A float to 9 significant digits, enough to tell every float apart, in
 * toPrecision's form; a zero as "0" or "-0".
 * @param {number} v */
export const nineDigitText = (v) => (v === 0 ? (Object.is(v, -0) ? "-0" : "0") : v.toPrecision(9));

/** A size to 3 significant digits, with no trailing zeros (an error in ε).
 * @param {number} v */
export const threeDigitText = (v) => String(Number(v.toPrecision(3)));

/** A double as a lecture link holds it: its shortest text, -0 kept.
 * @param {number} v */
export const shortestDoubleText = (v) => (Object.is(v, -0) ? "-0" : String(v));

/** A count with its thousands grouped, as "1,048,576".
 * @param {number} count */
export const countText = (count) => count.toLocaleString("en-US");

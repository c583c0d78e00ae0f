// The printed series in other forms, to paste elsewhere: LaTeX, Python (NumPy
// reads the same expression with x an array) and plain text for graphing tools.
// Each coefficient keeps the digits the program printed, exactly; only its sign
// and its exponent are written in the form's own way. Pure, no page in here:
// tests/web/series_forms_test.mjs checks it under Node.
//
// API:
//
//   seriesForms(terms) -> {forms: {latex, python, plain}, reason: null}
//                       | {forms: null, reason: string}
//     terms: a printed series line's terms as program_output.js's termTexts
//     reads them, [power, text] pairs, for the line
//     "1x^0+(-0.166667)x^3+(0.00555556)x^6+(-7.71605e-05)x^9"; null for a text
//     that is not a series line. A line with an infinite coefficient has no
//     forms (no finite polynomial is the same series), nor has a text that is
//     not a series line; `reason` says which.
//
// The forms of the line above:
//   latex   1 - 0.166667x^{3} + 0.00555556x^{6} - 7.71605\cdot 10^{-5}x^{9}
//   python  1 - 0.166667*x**3 + 0.00555556*x**6 - 7.71605e-05*x**9
//   plain   1 - 0.166667x^3 + 0.00555556x^6 - 0.0000771605x^9
// - A term's sign is written as the operator between terms (" - ", " + "); the
//   first term keeps a minus of its own ("-2.5 + ..."). A printed "-0" keeps
//   its minus too: the digits and signs are the program's.
// - The power 0 is the coefficient alone; the power 1 is x with no exponent
//   (0.5x, 0.5*x, 0.5x); higher powers are x^{k}, x**k, x^k.
// - LaTeX writes e-notation as "\cdot 10^{…}", the exponent without a "+" or
//   leading zeros (1e+20 is 1\cdot 10^{20}); Python keeps the printed text,
//   which it reads as it is; the plain form has no e-notation: the decimal
//   point is moved within the printed digits (7.71605e-05 is 0.0000771605,
//   1e+20 is 100000000000000000000), a change of the text alone, so the value
//   is the printed one exactly.

// A printed coefficient's parts: its sign ("-" or ""), its text without the
// sign, and that text's mantissa and decimal exponent (0 when it has none).
function parts(text) {
  const sign = text.startsWith("-") ? "-" : "";
  const body = text.slice(sign.length);
  const [mantissa, exponent] = body.split("e");
  return {sign, body, mantissa, exponent: exponent === undefined ? 0 : Number(exponent)};
}

// mantissa * 10^exponent in fixed notation: the point moved within the digit
// string, with zeros added where it moves past either end.
function fixed(mantissa, exponent) {
  if (exponent === 0) return mantissa;
  const [whole, fraction = ""] = mantissa.split(".");
  const digits = whole + fraction;
  const point = whole.length + exponent;  // where the point goes in `digits`
  if (point <= 0) return `0.${"0".repeat(-point)}${digits}`;
  if (point >= digits.length) return digits + "0".repeat(point - digits.length);
  return `${digits.slice(0, point)}.${digits.slice(point)}`;
}

// One form: each term written as number(its coefficient's parts) followed by
// power(k), the terms joined by their signs as operators.
function form(terms, number, power) {
  return terms.map(([k, text], i) => {
    const p = parts(text);
    const term = number(p) + power(k);
    if (i === 0) return p.sign + term;
    return (p.sign === "-" ? " - " : " + ") + term;
  }).join("");
}

/** @param {[number, string][] | null} terms */
export function seriesForms(terms) {
  if (terms === null) return {forms: null, reason: "this is not a series line as the program prints it"};
  if (terms.some(([, text]) => text.includes("Infinity"))) {
    return {forms: null, reason: "a coefficient is infinite, so no polynomial has the same terms"};
  }
  return {
    forms: {
      latex: form(terms, (p) => (p.exponent === 0 ? p.mantissa : `${p.mantissa}\\cdot 10^{${p.exponent}}`),
        (k) => (k === 0 ? "" : k === 1 ? "x" : `x^{${k}}`)),
      python: form(terms, (p) => p.body, (k) => (k === 0 ? "" : k === 1 ? "*x" : `*x**${k}`)),
      plain: form(terms, (p) => fixed(p.mantissa, p.exponent), (k) => (k === 0 ? "" : k === 1 ? "x" : `x^${k}`)),
    },
    reason: null,
  };
}

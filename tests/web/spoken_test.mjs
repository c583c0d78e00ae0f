// The spoken forms of web/spoken.js, under Node: a table of what the program and
// the page write and the words a screen reader is to be given for each, worked
// out by hand from the forms spoken.js documents.
//
// Usage: node tests/web/spoken_test.mjs
import assert from "node:assert/strict";
import test from "node:test";
import { speak } from "../../web/spoken.js";

const CASES = [
  // The worked example's series: every sign and exponent in words.
  ["1x^0+(-0.166667)x^3+(0.00555556)x^6+(-7.71605e-05)x^9",
    "1 times x to the power 0 plus minus 0.166667 times x to the power 3 plus 0.00555556 times x to the power 6 " +
    "plus minus 7.71605 times 10 to the power minus 5 times x to the power 9"],
  // A negative first term, a positive exponent, minus zero, infinities and NaN.
  ["-2.5x^0+(1e+10)x^1+(-0)x^3+(-Infinity)x^4+(NaN)x^6",
    "minus 2.5 times x to the power 0 plus 1 times 10 to the power 10 times x to the power 1 plus minus 0 times " +
    "x to the power 3 plus minus infinity times x to the power 4 plus not a number times x to the power 6"],
  ["(-1.17549e-38)x^12", "minus 1.17549 times 10 to the power minus 38 times x to the power 12"],
  // The banner's equation and the prompts.
  ["This program solves the differential equation y''=-xy",
    "This program solves the differential equation y double prime equals minus xy"],
  ["N=", "N equals"],
  ["y(0)=", "y of 0 equals"],
  ["y'(0)=", "y prime of 0 equals"],
  // Answers as a student may type them: a plus sign, no digit before the point,
  // an exponent far down or in capitals.
  ["+2", "plus 2"], ["N=+2", "N equals plus 2"], ["10 +2 -3", "10 plus 2 minus 3"],
  ["y(0)=-.5", "y of 0 equals minus .5"], [".55", ".55"], ["1e-45", "1 times 10 to the power minus 45"],
  ["y'(0)=+1E+3", "y prime of 0 equals plus 1 times 10 to the power 3"], ["1e05", "1 times 10 to the power 5"],
  // The table's summary: a power of a number, not of x.
  ["ε = 2^-23", "ε equals 2 to the power minus 23"],
  ["x ≥ 0", "x greater than or equal to 0"],
  // Three primes are each said.
  ["y'''(0)", "y prime prime prime of 0"],
  // A word put in for a symbol at a line's end keeps no space before the line end.
  ["N =\nnext", "N equals\nnext"],
  // Standard error: a hyphen between letters stays a hyphen.
  ["series-solver: no number for y'(0)", "series-solver: no number for y prime of 0"],
  // Prose and its apostrophes stay as they are.
  ["Please enter how many terms you need in your solution.", "Please enter how many terms you need in your solution."],
  ["the program's input", "the program's input"],
  // A word's closing apostrophe is not a prime: only a lone letter's marks are.
  ["each series' error", "each series' error"],
  // The page's own texts: the plot's summary.
  ["for -2.5 ≤ x ≤ 4.5, the error passes 1e-3 at x ≈ 1.90 and x ≈ −1.90.",
    "for minus 2.5 less than or equal to x less than or equal to 4.5, the error passes 1 times 10 to the power " +
    "minus 3 at x approximately 1.90 and x approximately minus 1.90."],
  // Line ends stay; a cut-off term is still read sign by sign.
  ["Press enter to continue\n\n1x^0+(-0.5", "Press enter to continue\n\n1 times x to the power 0 plus ( minus 0.5"],
  ["", ""],
];

test("each text's spoken form", () => {
  for (const [text, words] of CASES) assert.equal(speak(text), words, JSON.stringify(text));
});

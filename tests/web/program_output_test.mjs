// The reading of what the program prints (web/program_output.js) under Node:
// series lines, whole and cut; and the texts of numbers (web/number_text.js),
// against values worked out by hand.
//
// Usage: node tests/web/program_output_test.mjs
import assert from "node:assert/strict";
import test from "node:test";
import { seriesAt } from "../../web/plot_math.js";
import { labelText, shortestFloatText } from "../../web/number_text.js";
import * as output from "../../web/program_output.js";

test("the printed series line is read term by term, as printed", () => {
  assert.deepEqual(output.parseSeries("1x^0+(-0.166667)x^3+(-7.71605e-05)x^9"), [[0, 1], [3, -0.166667], [9, -7.71605e-05]]);
  assert.deepEqual(output.parseSeries("0x^0+(1e+20)x^1"), [[0, 0], [1, 1e20]]);
  assert.deepEqual(output.parseSeries("Infinityx^0+(-Infinity)x^1"), [[0, Infinity], [1, -Infinity]]);
  for (const text of ["", "1x^0+", "1x^0 +(2)x^1", "1.x^0", "x^0", "1x^0+2x^1"]) {
    assert.equal(output.parseSeries(text), null, JSON.stringify(text));
  }
  assert.equal(seriesAt([[0, 1], [2, -0.5], [5, 2]], 3), 1 - 4.5 + 486);
});

test("the series line is the line after the first pause and its blank line, given once it is whole", () => {
  const PAUSE = "Press enter to continue";  // as the program writes it, not as the module has it
  const read = output.seriesLineReader();
  const pieces = ["y'(0)=", `\n${PAUSE}\n`, "\n1x^0+(-0.1", "66667)x^3", `\n${PAUSE}`];
  assert.deepEqual(pieces.map(read), [null, null, null, null, "1x^0+(-0.166667)x^3"]);
  assert.equal(read("\nmore"), null, "a second line after it");
  // Cut (part of a long line left out) or past 64 KiB before the line: none.
  const cut = output.seriesLineReader();
  assert.deepEqual([`${PAUSE}\n\nInfinityx^0`, undefined, `\n${PAUSE}`].map(cut), [null, null, null]);
  const long = output.seriesLineReader();
  assert.deepEqual([`${PAUSE}\n\n`, "9".repeat(65536), `x^0\n${PAUSE}`].map(long), [null, null, null]);
  // 64 KiB exactly before the piece that ends the line: not past it.
  const full = output.seriesLineReader();
  const digits = 65536 - `${PAUSE}\n\n`.length;
  assert.deepEqual([`${PAUSE}\n\n`, "9".repeat(digits), `x^0\n${PAUSE}`].map(full),
    [null, null, `${"9".repeat(digits)}x^0`]);
});

test("numbers in labels: plain from 1e-4 up to 1e7, compact beyond", () => {
  /** @type {[number, string][]} */
  const labels = [[0, "0"], [1e-4, "0.0001"], [9.9e-5, "9.9e-5"], [9999999, "9999999"], [1e7, "1e7"],
    [-2.5e-7, "-2.5e-7"], [1e20, "1e20"], [123.25, "123.25"]];
  for (const [value, text] of labels) {
    assert.equal(labelText(value), text, String(value));
  }
  /** @type {[number, string][]} */
  const floats = [[Math.fround(0.1), "0.1"], [Math.fround(1e20), "1e20"], [1234567, "1234567"],
    [Math.fround(3.4028234663852886e38), "3.4028235e38"], [Math.fround(1e-45), "1e-45"], [-2.5, "-2.5"]];
  for (const [value, text] of floats) {
    assert.equal(shortestFloatText(value), text, String(value));
  }
});

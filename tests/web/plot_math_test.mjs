// The plot's maths (web/plot_math.js) under Node, with no program: the exact
// solution against plot_math_table.json, made with mpmath, and the axes, ticks
// and intervals against values worked out by hand. tests/plot_math_program_test.mjs
// checks it on the program's own runs.
//
// Usage: node tests/web/plot_math_test.mjs
import assert from "node:assert/strict";
import test from "node:test";
import * as plotMath from "../../web/plot_math.js";
import { LOCAL, TABLE, XS, at, localSizes, pair, worst } from "./plot_table.mjs";

test("the exact solution agrees with mpmath's to 1e-12 of its size near each point, for -10 <= x <= 30", () => {
  for (const { typed, a, b, y } of TABLE.pairs) {
    // In the table's order, and shuffled: the solution does not depend on it.
    const shuffled = XS.map((x, i) => [x, i]).sort((p, q) => Math.sin(p[1] * 7.1) - Math.sin(q[1] * 7.1));
    for (const xs of [XS, shuffled.map(([x]) => x)]) {
      const { ys } = plotMath.solve(a, b, xs);
      const want = xs.map((x) => y[at(x)]);
      const { off, at: where } = worst(ys, want, xs.map((x) => localSizes(y)[at(x)]), xs);
      assert.ok(off <= LOCAL, `y(0) = ${typed[0]}, y'(0) = ${typed[1]}: off by ${off} of its local size at x = ${where}`);
    }
  }
});

test("an interval away from 0 is reached from 0: its values and sizes are the table's", () => {
  const { a, b, y, size } = pair("0.1", "0.333333333");
  for (const [from, to] of [[2.5, 7], [-7, -2.5], [29.5, 30]]) {
    const xs = XS.filter((x) => x >= from && x <= to);
    const { ys, sizes } = plotMath.solve(a, b, xs);
    const local = localSizes(y);
    const values = worst(ys, xs.map((x) => y[at(x)]), xs.map((x) => local[at(x)]), xs);
    assert.ok(values.off <= LOCAL, `[${from}, ${to}]: off by ${values.off} of its local size at x = ${values.at}`);
    const largest = worst(sizes, xs.map((x) => size[at(x)]), xs.map((x) => size[at(x)]), xs);
    assert.ok(largest.off <= LOCAL, `[${from}, ${to}]: the size is off by ${largest.off} at x = ${largest.at}`);
  }
});

test("the solution's size is its largest |y| from 0 to x, to 1e-12", () => {
  for (const { typed, a, b, size } of TABLE.pairs) {
    const { sizes } = plotMath.solve(a, b, XS);
    const { off, at: where } = worst(sizes, size, size);
    assert.ok(off <= LOCAL, `y(0) = ${typed[0]}, y'(0) = ${typed[1]}: the size is off by ${off} at x = ${where}`);
  }
});

test("ticks: round steps of 1, 2 or 5 times a power of ten, labels that tell them apart", () => {
  const cases = [
    [0, 3.5, 5, [[0, "0"], [1, "1"], [2, "2"], [3, "3"]]],
    [0, 3.5, 8, [0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5].map((v) => [v, String(v)])],
    [-1.5e20, 2.2e20, 5, [[-1e20, "-1e20"], [0, "0"], [1e20, "1e20"], [2e20, "2e20"]]],
    [0.99998, 1.00002, 4, [[0.99998, "0.99998"], [0.99999, "0.99999"], [1, "1"], [1.00001, "1.00001"], [1.00002, "1.00002"]]],
    [-0.3, 0.3, 3, [[-0.2, "-0.2"], [0, "0"], [0.2, "0.2"]]],
    [2, 2, 5, [[2, "2"]]],
  ];
  for (const [lo, hi, count, want] of cases) assert.deepEqual(plotMath.ticks(lo, hi, count), want, `[${lo}, ${hi}]`);
  assert.deepEqual(plotMath.valueRange([1, 3]), [0.5, 3.5]);
  assert.deepEqual(plotMath.valueRange([0, 0]), [-1, 1]);
  assert.deepEqual(plotMath.valueRange([1e20, 1e20]), [1e20 - 1e14, 1e20 + 1e14]);
});

test("the error axis: from the smallest error's decade to the largest's, 3 to 12 decades, at most 1e2", () => {
  for (const [errors, want] of [[[0, 2e-8, 0.5], [-8, 0]], [[1e-9, 1e30], [-9, 2]], [[1e-20, 5e-3], [-14, -2]],
    [[0, 0], [-3, 0]], [[3e-6, 4e-6], [-8, -5]], [[500, 1e9], [-1, 2]]]) {
    assert.deepEqual(plotMath.errorDecades(errors), want, JSON.stringify(errors));
  }
  assert.deepEqual(plotMath.decadeTicks(-8, 0).map(([, t]) => t), ["1e-8", "1e-6", "1e-4", "1e-2", "1"]);
  assert.deepEqual(plotMath.decadeTicks(-3, 0).map(([d]) => d), [-3, -2, -1, 0]);
});

test("an interval typed is drawn only when it can be, and otherwise says why", () => {
  for (const [from, to, want] of [["-3", "2", { interval: [-3, 2] }], ["-30", "30", { interval: [-30, 30] }],
    ["2", "2", { problem: "from x must be less than to x" }], ["5", "1", { problem: "from x must be less than to x" }],
    ["", "1", { problem: "from x is not a number" }], ["0", "abc", { problem: "to x is not a number" }],
    ["0", "Infinity", { problem: "to x is not a number" }], ["-31", "0", { problem: "the interval must lie within -30 ≤ x ≤ 30" }],
    ["0", "30.5", { problem: "the interval must lie within -30 ≤ x ≤ 30" }]]) {
    assert.deepEqual(plotMath.readInterval(from, to), want, `${from} .. ${to}`);
  }
});

test("the error is drawn only where it is above 0: stretches of samples, none for a series that is exact", () => {
  const cases = [
    [[0, 0, 0], []],  // y(0) = y'(0) = 0: the series and the solution are both 0
    [[0, 1e-9, 2e-9, 0, 0, 3e-3, 0, 1], [[1, 2], [5, 5], [7, 7]]],
    [[1, 2, 0, 4], [[0, 1], [3, 3]]],
    [[5], [[0, 0]]],
    [[], []],
  ];
  for (const [values, want] of cases) assert.deepEqual(plotMath.positiveStretches(values), want, String(values));
});

test("twelve runs, each its own pair of colour and dash; neighbours differ in both", () => {
  const styles = Array.from({length: 12}, (_, i) => plotMath.runStyle(i));
  assert.equal(new Set(styles.map((s) => `${s.colour}|${s.dash}`)).size, 12);
  assert.equal(new Set(styles.map((s) => s.colour)).size, 6);
  assert.equal(new Set(styles.map((s) => s.dash)).size, 6);
  for (let i = 1; i < 12; i++) {
    assert.notEqual(styles[i].colour, styles[i - 1].colour, `runs ${i - 1} and ${i}`);
    assert.notEqual(styles[i].dash, styles[i - 1].dash, `runs ${i - 1} and ${i}`);
  }
  // The first run solid, as before; run 6 (the seventh) no longer solid blue like run 0.
  assert.deepEqual(styles[0], {colour: "run0", dash: ""});
  assert.equal(styles[6].colour, "run0");
  assert.notEqual(styles[6].dash, "");
});

test("the text under the plot says why nothing is drawn of an error that is 0", () => {
  // y(0) = y'(0) = 0: the series line is 0x^0 and the solution is 0.
  const zero = {n: 13, y0: "0", dy0: "0", a: 0, b: 0, terms: [[0, 0]]};
  assert.ok(plotMath.describe([zero], -2, 30).endsWith(
    "N = 13, y(0) = 0, y'(0) = 0: the series is the solution itself, so its error is 0 and nothing is drawn below."));
  // A series that is not exact (N = 4, y(0) = 1: 1 - x^3/6) is not said so.
  const four = {n: 4, y0: "1", dy0: "0", a: 1, b: 0, terms: [[0, 1], [3, -0.166667]]};
  assert.doesNotMatch(plotMath.describe([four], 0, 3), /solution itself/);
});

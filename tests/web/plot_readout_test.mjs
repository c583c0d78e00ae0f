// The plot read at a point (web/plot_math.js's readout, stepX and readoutText)
// under Node: the exact solution and its size against plot_math_table.json, made
// with mpmath, series whose values are worked out by hand, every value bit for
// bit the plot's own samples at the same x, the keys' steps along the samples,
// and the sentence a screen reader is given.
//
// Usage: node tests/web/plot_readout_test.mjs
import assert from "node:assert/strict";
import test from "node:test";
import { parseSeries } from "../../web/program_output.js";
import { readout, readoutText, sample, stepX } from "../../web/plot_math.js";
import { speak } from "../../web/spoken.js";
import { LOCAL, TABLE, at, localSizes } from "./plot_table.mjs";

// A run as the plot keeps it, for a pair of the table, with the given terms.
function run(n, p, terms) {
  return {n, y0: p.typed[0], dy0: p.typed[1], a: p.a, b: p.b, terms};
}

test("at the table's points: the exact value and size are mpmath's, the series a + b·x, its errors from them", () => {
  // The interval from -10 to 30 has its 801 samples 1/20 apart: the table's points,
  // to the last bits of -10 + 40·i/800.
  // Each run's series is its pair's first two terms, a + b·x; the runs share
  // pairs, so the pairs are fewer than the runs.
  const runs = [...TABLE.pairs.map((p, i) => run(10 + i, p, [[0, p.a], [1, p.b]])),
    run(40, TABLE.pairs[3], [[1, TABLE.pairs[3].b], [0, TABLE.pairs[3].a]])];
  for (const x of [-10, -7.5, -2.55, -0.05, 0, 0.05, 1.9, 2.5, 10, 17.35, 29.95, 30]) {
    const reading = readout(runs, -10, 30, x);
    assert.ok(Math.abs(reading.x - x) <= 1e-14, `read at x = ${reading.x} for ${x}`);
    const s = (p) => p.a + p.b * reading.x;  // each run's series there
    assert.equal(reading.index, Math.round((x + 10) * 20));
    assert.deepEqual(reading.exact.map((p) => [p.y0, p.dy0]), TABLE.pairs.map((p) => p.typed), "one entry a pair");
    assert.deepEqual(reading.runs.map((r) => r.pair), [0, 1, 2, 3, 4, 5, 3]);
    for (const [i, r] of reading.runs.entries()) {
      const p = TABLE.pairs[r.pair];
      const [y, size, local] = [p.y[at(x)], p.size[at(x)], localSizes(p.y)[at(x)]];
      const where = `y(0) = ${p.typed[0]}, y'(0) = ${p.typed[1]} at x = ${x}`;
      assert.ok(Math.abs(r.exact - y) <= LOCAL * local, `${where}: exact ${r.exact}, mpmath ${y}`);
      assert.ok(Math.abs(reading.exact[r.pair].size - size) <= LOCAL * size, `${where}: size`);
      assert.equal(r.exact, reading.exact[r.pair].y);
      assert.equal(r.series, s(p), `${where}: series`);
      assert.equal(r.n, runs[i].n);
      assert.ok(Math.abs(r.error - (s(p) - y)) <= LOCAL * local, `${where}: error ${r.error}`);
      // No error relative to a solution of size 0 (0 at x = 0 when y(0) = 0), where the series is 0 too.
      if (size === 0) assert.equal(r.relative, 0, `${where}: relative error`);
      else assert.ok(Math.abs(r.relative - Math.abs(s(p) - y) / size) <= LOCAL * local / size, `${where}: relative error`);
    }
  }
  // The zero solution and its zero series: no error at all.
  const zero = readout([{n: 2, y0: "0", dy0: "0", a: 0, b: 0, terms: [[0, 0]]}], 0, 8, 5).runs[0];
  assert.deepEqual([zero.exact, zero.series, zero.error, zero.relative], [0, 0, 0, 0]);
});

test("a readout is the plot's sample at the same x, bit for bit, on any interval", () => {
  const p = Object.fromEntries(TABLE.pairs.map((q) => [q.typed.join(" "), q]));
  const worked = parseSeries("1x^0+(-0.166667)x^3+(0.00555556)x^6+(-7.71605e-05)x^9");
  const runs = [run(10, p["1 0"], worked), run(2, p["0 1"], [[1, 1]]), run(10, p["0.1 0.333333333"], [[0, 0.1], [1, 0.333333]]),
    run(10, p["1e20 -3e19"], [[0, 1e20], [1, -3e19], [3, -1.66667e19]]), run(3, p["1 0"], [[0, 1], [3, -0.166667]]),
    run(2, p["1e-30 2.5e-31"], [[0, 1e-30], [1, 2.5e-31]])];
  for (const [from, to] of [[0, 4.5], [-10, 30], [2.5, 7], [-7, -2.5], [-3, 3], [0.1, 0.7], [-30, 29.9]]) {
    const data = sample(runs, from, to, 801);
    for (const i of [0, 1, 2, 137, 399, 400, 401, 613, 799, 800]) {
      // Read at the sample itself and near it.
      for (const x of [data.xs[i], data.xs[i] + (to - from) / 2000]) {
        const reading = readout(runs, from, to, x);
        const where = `[${from}, ${to}] at sample ${i}`;
        assert.equal(reading.index, i, where);
        assert.equal(reading.x, data.xs[i], where);
        reading.runs.forEach((r, k) => {
          const c = data.columns[k];
          assert.deepEqual([r.exact, r.series, r.error, r.relative], [c.ys[i], c.ss[i], c.es[i], c.rs[i]], `${where}, run ${k}`);
        });
      }
    }
  }
});

test("keys move the readout along the plot's samples, a tenth of the interval at a time with Page keys, never past the ends", () => {
  // [x, from, to, direction, large, the index of the sample reached]
  /** @type {[number, number, number, number, boolean, number][]} [x, from, to, direction, large, sample] */
  const cases = [
    [2.5, 0, 8, 1, false, 251], [2.5, 0, 8, -1, false, 249], [2.5, 0, 8, 1, true, 330], [2.5, 0, 8, -1, true, 170],
    [2.514, 0, 8, 0, false, 251], [2.516, 0, 8, 0, false, 252], [7.95, 0, 8, 1, true, 800], [0.003, 0, 8, -1, false, 0],
    [-5, 0, 8, 1, false, 1], [12, 0, 8, -1, false, 799], [4, 0, 8, -Infinity, false, 0], [4, 0, 8, Infinity, false, 800],
    [0, -3, 3, 1, false, 401], [0, -3, 3, -1, true, 320], [3, -3, 3, 1, false, 800], [0.3, 0.1, 0.7, 1, false, 268],
  ];
  for (const [x, from, to, direction, large, i] of cases) {
    const want = sample([], from, to, 801).xs[i];
    assert.equal(stepX(x, from, to, direction, large), want, `from ${x} on [${from}, ${to}], ${direction}, ${large}`);
  }
  // On [0, 8] the samples are 0.01 apart.
  assert.deepEqual([stepX(2.5, 0, 8, 1), stepX(2.5, 0, 8, 1, true), stepX(0, 0, 8, -1)], [2.51, 3.3, 0]);
});

test("the readout in words: x, the exact value (one for each pair when there are several), each series and its errors", () => {
  const one = {x: 2.5, index: 250, exact: [{y0: "1", dy0: "0", y: -0.5097967530309893, size: 1}],
    runs: [{n: 10, y0: "1", dy0: "0", pair: 0, exact: -0.5097967530309893, series: -0.4795, error: 0.0302967530309893,
      relative: 0.0302967530309893}]};
  const two = {x: 0.0074999999999998401, index: 401,
    exact: [{y0: "1", dy0: "0", y: 0.99999992969, size: 1}, {y0: "1e20", dy0: "-3e19", y: 9.99999e19, size: 1.0000000200408773e20}],
    runs: [{n: 10, y0: "1", dy0: "0", pair: 0, exact: 0.99999992969, series: 0.99999992969, error: 0, relative: 0},
      {n: 3, y0: "1e20", dy0: "-3e19", pair: 1, exact: 9.99999e19, series: 9.99999e19 - 1.234e12, error: -1.234e12,
        relative: 1.23399997e-8}]};
  const cases = [
    [one, "At x = 2.5: exact -0.509797; N = 10: series -0.4795, error 0.03, relative error 0.03."],
    [two, "At x = 0.0075: exact 1 for y(0) = 1, y'(0) = 0; exact 9.99999e19 for y(0) = 1e20, y'(0) = -3e19; " +
      "N = 10, y(0) = 1, y'(0) = 0: series 1, error 0, relative error 0; " +
      "N = 3, y(0) = 1e20, y'(0) = -3e19: series 9.99999e19, error -1.2e12, relative error 1.2e-8."],
    [{x: -30, index: 0, exact: [], runs: []}, "At x = -30: nothing is drawn."],
  ];
  for (const [reading, want] of cases) assert.equal(readoutText(reading), want);
  // With the samples' spacing, x to the decimal place that tells them apart: on
  // [0, 8.5] the samples are 8.5/800 = 0.010625 apart, to two places (by hand:
  // sample 201 is 2.135625, 202 is 2.14625); on [0, 4.5], 0.005625 apart, to three
  // (sample 379 is 2.131875).
  const at = (x, step) => readoutText({x, step, index: 0, exact: [], runs: []});
  assert.deepEqual([at(2.135625, 0.010625), at(2.14625, 0.010625), at(2.131875, 0.005625), at(-1.5, 0.075),
    at(-0.0001, 0.075), at(3.2e-7, 1.25e-9)],
  ["At x = 2.14: nothing is drawn.", "At x = 2.15: nothing is drawn.", "At x = 2.132: nothing is drawn.",
    "At x = -1.5: nothing is drawn.", "At x = 0: nothing is drawn.", "At x = 3.2e-7: nothing is drawn."]);
  // readout gives the spacing of the samples it reads.
  assert.equal(readout([], 0, 8.5, 2.1).step, 0.010625);
  // Its signs and exponents survive a screen reader's leaving punctuation out.
  assert.equal(speak(readoutText(one)), "At x equals 2.5: exact minus 0.509797; N equals 10: series minus 0.4795, " +
    "error 0.03, relative error 0.03.");
});

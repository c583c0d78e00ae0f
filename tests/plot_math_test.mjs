// The plot's maths (web/plot_math.js) under Node, against plot_math_table.json,
// which make_plot_math_table.py makes with mpmath: the exact solution and its size
// for x from -10 to 30, for initial pairs as the program keeps them. The entries
// and the printed series come from the program itself, the WebAssembly module
// run under Node's WASI with its record of what it read (as in the page), so a
// plot that took the typed decimal for the float the program read fails here.
//
// Usage: node tests/plot_math_test.mjs build-web/series-solver.wasm
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import assert from "node:assert/strict";
import os from "node:os";
import path from "node:path";
import test, { after } from "node:test";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const WEB = path.join(HERE, "..", "web", "plot_math.js");
// The page's script as the page runs it: a classic script defining plotMath.
const plotMath = vm.runInThisContext(readFileSync(WEB, "utf8") + "\nplotMath", { filename: WEB });
const TABLE = JSON.parse(readFileSync(path.join(HERE, "plot_math_table.json"), "utf8"));
const XS = [];
for (let i = TABLE.x.first; i <= TABLE.x.last; i++) XS.push(i / TABLE.x.per_unit);
const at = (x) => Math.round(x * TABLE.x.per_unit) - TABLE.x.first;  // x's index in the table
const pair = (y0, dy0) => TABLE.pairs.find((p) => p.typed[0] === y0 && p.typed[1] === dy0);

if (process.argv.length !== 3) {
  console.error("usage: node plot_math_test.mjs series-solver.wasm");
  process.exit(2);
}
process.removeAllListeners("warning");  // Node's note that WASI is experimental
const { WASI } = await import("node:wasi");
const program = await WebAssembly.compile(readFileSync(process.argv[2]));
const scratch = mkdtempSync(path.join(os.tmpdir(), "plot-math-test-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

// Runs the program on `input`; gives its record (as worker.js posts it to the
// page) and its series line.
function runProgram(input) {
  const file = (name) => path.join(scratch, name);
  writeFileSync(file("in"), input);
  const fds = [openSync(file("in"), "r"), openSync(file("out"), "w"), openSync(file("err"), "w")];
  const wasi = new WASI({ version: "preview1", args: ["series-solver"], env: {}, returnOnExit: true,
    stdin: fds[0], stdout: fds[1], stderr: fds[2] });
  let record = null;
  const instance = new WebAssembly.Instance(program, { ...wasi.getImportObject(), series_solver: {
    dialogue_record(termCount, y0, dy0, computed, count) {
      const coefficients = new Float32Array(instance.exports.memory.buffer.slice(computed, computed + 4 * count));
      record = { type: "record", termCount, y0, dy0, coefficients };
    } } });
  const status = wasi.start(instance);
  fds.forEach(closeSync);
  assert.equal(status, 0, `the program's exit status for ${JSON.stringify(input)}`);
  const line = readFileSync(file("out"), "utf8").split("Press enter to continue\n\n")[1].split("\n")[0];
  return { record, line };
}

// A run as the plot keeps it, from the program's own record and output.
function plotted(n, y0, dy0) {
  const { record, line } = runProgram(`${n}\n${y0}\n${dy0}\n\n\n`);
  return { ...plotMath.entries(record), terms: plotMath.parseSeries(line) };
}

// The size of the solution near each point of the table: its largest |y| within
// 1/2 of it (more than half the distance between its extremes for |x| <= 30).
function localSizes(ys) {
  const reach = TABLE.x.per_unit / 2;
  return ys.map((_, i) => Math.max(...ys.slice(Math.max(0, i - reach), i + reach + 1).map(Math.abs)));
}

// The largest |got - want| / scale (0 where they agree, a scale of 0 included;
// NaN counts as the largest), and where.
function worst(got, want, scale, xs = XS) {
  let largest = -1, where = NaN;
  got.forEach((g, i) => {
    const off = g === want[i] ? 0 : Math.abs(g - want[i]) / scale[i];
    if (!(off <= largest) && !Number.isNaN(largest)) [largest, where] = [off, xs[i]];
  });
  return { off: largest, at: where };
}

const LOCAL = 1e-12;  // of the solution's size near the point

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

test("the entries are the floats the program read, labelled in the fewest digits that read back to them", () => {
  const labels = { "1": "1", "0": "0", "0.1": "0.1", "0.333333333": "0.33333334", "-2.5": "-2.5", "0.75": "0.75",
    "1e20": "1e20", "-3e19": "-3e19", "1e-30": "1e-30", "2.5e-31": "2.5e-31" };
  for (const { typed, a, b, y } of TABLE.pairs) {
    const run = plotted(20, ...typed);
    assert.ok(Object.is(run.a, a) && Object.is(run.b, b), `typed ${typed}: the plot takes ${run.a}, ${run.b}`);
    assert.deepEqual([run.y0, run.dy0], typed.map((text) => labels[text]), `the labels for ${typed}`);
    const { ys } = plotMath.solve(run.a, run.b, XS);
    const { off, at: where } = worst(ys, y, localSizes(y));
    assert.ok(off <= LOCAL, `typed ${typed}: the solution through the entries is off by ${off} at x = ${where}`);
  }
});

// Where the printed series leaves the solution through (scale * y(0), scale *
// y'(0)) of a pair of the table, by the table: the first point of the grid on
// the side `sign` gives where |series - exact| reaches `level` times the
// solution's size. The series is summed term by term here, not by Horner's rule.
function tableDeparture(terms, { y, size }, scale, level, sign, limit) {
  for (let i = 0; i <= limit * TABLE.x.per_unit; i++) {
    const x = sign * i / TABLE.x.per_unit;
    const s = terms.reduce((sum, [k, c]) => sum + c * x ** k, 0);
    const error = Math.abs(s - scale * y[at(x)]);
    if (error > 0 && error >= level * Math.abs(scale) * size[at(x)]) return x;
  }
  return Infinity;
}

test("N = 20, y'(0) = 0: every size of y(0) leaves the solution where the table says, the same for all", () => {
  const one = pair("1", "0");
  const found = [];
  for (const y0 of ["0.0001", "1", "1234567", "1e20"]) {
    const run = plotted(20, y0, "0");
    const want = tableDeparture(run.terms, one, run.a, 1e-3, 1, 30);
    const leave = tableDeparture(run.terms, one, run.a, 1, 1, 25);
    assert.equal(plotMath.departure(run, 1e-3, 1, 30), want, `y(0) = ${y0}: where the error passes 1e-3`);
    assert.equal(plotMath.departure(run, 1, 1, 25), leave, `y(0) = ${y0}: where the series leaves`);
    assert.deepEqual(plotMath.defaultInterval([run]), [0, Math.ceil(leave * 1.2 * 2) / 2], `y(0) = ${y0}: the default interval`);
    const text = plotMath.describe([run], 0, 30);
    assert.ok(text.includes(`y(0) = ${y0}, y'(0) = 0: the error passes 1e-3 at x ≈ ${want.toFixed(2)}.`), text);
    found.push([want, leave]);
  }
  assert.ok(found.every(([want, leave]) => want === found[0][0] && leave === found[0][1]), JSON.stringify(found));
  assert.ok(found[0][0] > 3 && found[0][0] < 3.5, `N = 20 leaves at ${found[0][0]}`);
});

test("more terms move the departure out, on both sides of 0, as the table says", () => {
  for (const [n, y0, dy0] of [["10", "1", "0"], ["40", "1", "0"], ["20", "0.1", "0.333333333"],
    ["30", "-2.5", "0.75"], ["20", "1e-30", "2.5e-31"], ["20", "0", "1"]]) {
    const run = plotted(n, y0, dy0);
    for (const sign of [1, -1]) {
      const want = tableDeparture(run.terms, pair(y0, dy0), 1, 1e-3, sign, sign > 0 ? 30 : 10);
      assert.equal(plotMath.departure(run, 1e-3, sign, sign > 0 ? 30 : 10), want, `N = ${n}, ${y0}, ${dy0}, side ${sign}`);
    }
  }
});

test("a zero solution has no error, and an interval with no departure says so", () => {
  const run = plotted(20, "0", "0");
  const data = plotMath.sample([run], -2, 3, 11);
  assert.ok(data.columns[0].ys.every((v) => v === 0) && data.columns[0].rs.every((v) => v === 0));
  assert.equal(plotMath.departure(run, 1e-3, 1, 30), Infinity);
  assert.ok(plotMath.describe([run], -2, 3).endsWith("the error stays below 1e-3 here."));
  assert.deepEqual(plotMath.defaultInterval([run]), [0, 30]);
});

test("the samples: the series by Horner's rule, series - exact, and the error relative to the size", () => {
  const run = plotted(10, "0.1", "0.333333333");
  const table = pair("0.1", "0.333333333");
  const data = plotMath.sample([run], -1, 2, 61);
  assert.deepEqual(data.xs.slice(0, 3), [-1, -1 + 3 / 60, -1 + 6 / 60]);
  const { ys, ss, es, rs } = data.columns[0];
  data.xs.forEach((x, i) => {
    const s = run.terms.reduce((sum, [k, c]) => sum + c * x ** k, 0);
    assert.ok(Math.abs(ss[i] - s) <= 1e-15 * run.terms.reduce((sum, [k, c]) => sum + Math.abs(c * x ** k), 0));
    assert.equal(es[i], ss[i] - ys[i]);
    const size = table.size[at(x)];  // x = -1 + i / 20 is a point of the table
    assert.ok(Math.abs(rs[i] - Math.abs(es[i]) / size) <= 1e-9 * rs[i], `x = ${x}: ${rs[i]}`);
  });
});

test("the printed series line is read term by term, as printed", () => {
  assert.deepEqual(plotMath.parseSeries("1x^0+(-0.166667)x^3+(-7.71605e-05)x^9"), [[0, 1], [3, -0.166667], [9, -7.71605e-05]]);
  assert.deepEqual(plotMath.parseSeries("0x^0+(1e+20)x^1"), [[0, 0], [1, 1e20]]);
  assert.deepEqual(plotMath.parseSeries("Infinityx^0+(-Infinity)x^1"), [[0, Infinity], [1, -Infinity]]);
  for (const text of ["", "1x^0+", "1x^0 +(2)x^1", "1.x^0", "x^0", "1x^0+2x^1"]) {
    assert.equal(plotMath.parseSeries(text), null, JSON.stringify(text));
  }
  assert.equal(plotMath.seriesAt([[0, 1], [2, -0.5], [5, 2]], 3), 1 - 4.5 + 486);
});

test("the series line is the line after the first pause and its blank line, given once it is whole", () => {
  const PAUSE = "Press enter to continue";
  const read = plotMath.seriesLineReader();
  const pieces = ["y'(0)=", `\n${PAUSE}\n`, "\n1x^0+(-0.1", "66667)x^3", `\n${PAUSE}`];
  assert.deepEqual(pieces.map(read), [null, null, null, null, "1x^0+(-0.166667)x^3"]);
  assert.equal(read("\nmore"), null, "a second line after it");
  // Cut (part of a long line left out) or past 64 KiB before the line: none.
  const cut = plotMath.seriesLineReader();
  assert.deepEqual([`${PAUSE}\n\nInfinityx^0`, undefined, `\n${PAUSE}`].map(cut), [null, null, null]);
  const long = plotMath.seriesLineReader();
  assert.deepEqual([`${PAUSE}\n\n`, "9".repeat(65536), `x^0\n${PAUSE}`].map(long), [null, null, null]);
});

test("numbers in labels: plain from 1e-4 up to 1e7, compact beyond", () => {
  for (const [value, text] of [[0, "0"], [1e-4, "0.0001"], [9.9e-5, "9.9e-5"], [9999999, "9999999"], [1e7, "1e7"],
    [-2.5e-7, "-2.5e-7"], [1e20, "1e20"], [123.25, "123.25"]]) {
    assert.equal(plotMath.numberText(value), text, String(value));
  }
  for (const [value, text] of [[Math.fround(0.1), "0.1"], [Math.fround(1e20), "1e20"], [1234567, "1234567"],
    [Math.fround(3.4028234663852886e38), "3.4028235e38"], [Math.fround(1e-45), "1e-45"], [-2.5, "-2.5"]]) {
    assert.equal(plotMath.floatText(value), text, String(value));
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

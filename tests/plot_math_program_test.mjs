// The plot's maths (web/plot_math.js) on the program's own runs: the entries and
// printed series come from the WebAssembly module run under Node's WASI, with its
// record of what it read (as in the page), so a plot that took the typed decimal
// for the float the program read fails here. Where each series leaves the
// solution is checked against plot_math_table.json, made with mpmath.
//
// Usage: node tests/plot_math_program_test.mjs build-web/series-solver.wasm
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import assert from "node:assert/strict";
import os from "node:os";
import path from "node:path";
import test, { after } from "node:test";
import { recordImport } from "../web/dialogue_record.js";
import * as plotMath from "../web/plot_math.js";
import { seriesLineIn } from "../web/program_output.js";
import { wholeRun } from "../web/run_join.js";
import { LOCAL, TABLE, XS, at, localSizes, pair, worst } from "./web/plot_table.mjs";

if (process.argv.length !== 3) {
  console.error("usage: node plot_math_program_test.mjs series-solver.wasm");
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
  const instance = new WebAssembly.Instance(program, { ...wasi.getImportObject(),
    ...recordImport(() => instance.exports.memory, (made) => { record = made; }) });
  const status = wasi.start(instance);
  fds.forEach(closeSync);
  assert.equal(status, 0, `the program's exit status for ${JSON.stringify(input)}`);
  const line = seriesLineIn(readFileSync(file("out"), "utf8"));
  return { record, line };
}

// A run as the plot keeps it, from the program's own record and output.
function plotted(n, y0, dy0) {
  const { record, line } = runProgram(`${n}\n${y0}\n${dy0}\n\n\n`);
  return plotMath.entries(wholeRun(record, line));
}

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

test("a zero solution has no error, and the text under the plot says so; an interval with no departure says so", () => {
  const run = plotted(20, "0", "0");
  const data = plotMath.sample([run], -2, 3, 11);
  assert.ok(data.columns[0].ys.every((v) => v === 0) && data.columns[0].rs.every((v) => v === 0));
  assert.equal(plotMath.departure(run, 1e-3, 1, 30), Infinity);
  assert.ok(plotMath.describe([run], -2, 3).endsWith(
    "N = 20, y(0) = 0, y'(0) = 0: the series is the solution itself, so its error is 0 and nothing is drawn below."));
  // N = 20, y(0) = 1 passes 1e-3 only past x = 3 (the test above), and not
  // down to x = -2.
  assert.ok(plotMath.describe([plotted(20, "1", "0")], -2, 3).endsWith("the error stays below 1e-3 here."));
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

// The joining of a run's pieces (web/run_join.js): the record and the series line
// in either order make one run, handed on once, its line read into terms and its
// entries into a label; a run without its line is not.
//
// Usage: node tests/web/run_join_test.mjs
import assert from "node:assert/strict";
import test from "node:test";
import { joinRun } from "../../web/run_join.js";

const RECORD = { termCount: 10, y0: 1, dy0: 0, coefficients: new Float32Array([1, 0, 0, -1 / 6]) };
const LINE = "1x^0+(-0.166667)x^3";
// What the line and the entries read as, by hand.
const READ = { terms: [[0, "1"], [3, "-0.166667"]], values: [[0, 1], [3, -0.166667]], y0Text: "1", dy0Text: "0",
  label: "N = 10, y(0) = 1, y'(0) = 0" };

test("the record and the line, in either order, are handed on together once, read", () => {
  for (const order of [["record", "line"], ["line", "record"]]) {
    const handed = [];
    const join = joinRun((run) => handed.push(run));
    for (const piece of order) join[piece](piece === "record" ? RECORD : LINE);
    join.line("a later line");
    join.record(RECORD);
    assert.equal(handed.length, 1, order.join(" then "));
    assert.deepEqual(handed[0], { ...RECORD, line: LINE, ...READ }, order.join(" then "));
  }
});

test("a run with only one of its pieces is handed to no view", () => {
  const handed = [];
  joinRun((run) => handed.push(run)).record(RECORD);
  joinRun((run) => handed.push(run)).line(LINE);
  assert.deepEqual(handed, []);
});

test("a line that is not a series line has no terms; the label has each entry in its fewest digits", () => {
  const record = { termCount: 13, y0: Math.fround(0.1), dy0: -0, coefficients: new Float32Array([Math.fround(0.1)]) };
  const handed = [];
  const join = joinRun((whole) => handed.push(whole));
  join.line("1x^0+");
  join.record(record);
  const [run] = handed;
  assert.deepEqual([run.terms, run.values], [null, null]);
  assert.equal(run.label, "N = 13, y(0) = 0.1, y'(0) = 0");
});

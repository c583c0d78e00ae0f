// The joining of a run's pieces (web/run_join.js): the record and the series line
// in either order make one run, handed on once; a run without its line is not.
//
// Usage: node tests/web/run_join_test.mjs
import assert from "node:assert/strict";
import test from "node:test";
import { joinRun } from "../../web/run_join.js";

const RECORD = { termCount: 10, y0: 1, dy0: 0, coefficients: new Float32Array([1, 0, 0, -1 / 6]) };
const LINE = "1x^0+(-0.166667)x^3";

test("the record and the line, in either order, are handed on together once", () => {
  for (const order of [["record", "line"], ["line", "record"]]) {
    const handed = [];
    const join = joinRun((run) => handed.push(run));
    for (const piece of order) join[piece](piece === "record" ? RECORD : LINE);
    join.line("a later line");
    join.record(RECORD);
    assert.equal(handed.length, 1, order.join(" then "));
    assert.deepEqual(handed[0], { ...RECORD, line: LINE }, order.join(" then "));
  }
});

test("a run with only one of its pieces is handed to no view", () => {
  const handed = [];
  joinRun((run) => handed.push(run)).record(RECORD);
  joinRun((run) => handed.push(run)).line(LINE);
  assert.deepEqual(handed, []);
});

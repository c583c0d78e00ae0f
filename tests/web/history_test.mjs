// The console's line history (web/history.js) under Node: keys pressed at a
// console and what each brings into the line, worked out by hand from how GNU
// Readline behaves at a terminal.
//
// Usage: node tests/web/history_test.mjs
import assert from "node:assert/strict";
import test from "node:test";
import { commit, lines, makeHistory, newer, older } from "../../web/history.js";

// A history with the worked example's lines sent, the Enter at the pause among
// them: N=1 (refused), N=10, y(0)=1, y'(0)=0, then Enter.
function workedExample() {
  const history = makeHistory();
  for (const line of ["1", "10", "1", "0", ""]) commit(history, line);
  return history;
}

// Presses keys at a line that holds `text`: "up", "down", or any other string,
// which is the line edited to that text. Gives what each key brings (the text,
// or null for nothing, the line left as it was).
function press(history, text, keys) {
  const got = [];
  for (const key of keys) {
    if (key !== "up" && key !== "down") {
      text = key;
      continue;
    }
    const brought = (key === "up" ? older : newer)(history, text);
    got.push(brought);
    if (brought !== null) text = brought;
  }
  return got;
}

test("↑ and ↓ bring back the lines sent, newest first, and the line being typed after them", () => {
  /** @type {[string, string[], (string | null)[]][]} [what the line holds, keys, what each key brings] */
  const cases = [
    ["", ["up", "up", "up"], ["0", "1", "10"]],
    ["", ["up", "up", "up", "up", "up", "up"], ["0", "1", "10", "1", null, null]],
    ["2.5", ["up", "down"], ["0", "2.5"]],
    ["2.5", ["up", "up", "up", "down", "down", "down", "down"], ["0", "1", "10", "1", "0", "2.5", null]],
    ["", ["down"], [null]],
    // Past the oldest line nothing moves: ↓ then brings the next newer.
    ["", ["up", "up", "up", "up", "up", "down"], ["0", "1", "10", "1", null, "10"]],
    // The draft is what the line held when ↑ left it, edits made there included.
    ["2", ["2.5", "up", "up", "down", "down"], ["0", "1", "0", "2.5"]],
  ];
  for (const [draft, keys, want] of cases) {
    assert.deepEqual(press(workedExample(), draft, keys), want, `${JSON.stringify(draft)}: ${keys.join(" ")}`);
  }
  assert.deepEqual(press(makeHistory(), "7", ["up", "down", "up"]), [null, null, null], "no lines yet");
});

test("a recalled line keeps its edits while ↑ and ↓ move about, and the edited line is what Enter records", () => {
  const history = workedExample();
  // y'(0)=0 recalled, edited to 0.5, left and come back to: still 0.5.
  assert.deepEqual(press(history, "", ["up", "0.5", "up", "up", "down", "down", "down"]),
    ["0", "1", "10", "1", "0.5", ""]);
  // The edited line sent with Enter.
  assert.equal(older(history, ""), "0.5");
  commit(history, "0.5");
  assert.deepEqual(lines(history), ["1", "10", "1", "0", "0.5"]);
  // After Enter the line recalled and edited is as it was sent, the draft is new.
  assert.deepEqual(press(history, "", ["up", "up", "up", "down", "down", "down"]), ["0.5", "0", "1", "0", "0.5", ""]);
});

test("empty lines are not recorded; a line the same as the one before is", () => {
  const history = makeHistory();
  for (const line of ["", "10", "10", "", "", " ", "1e20"]) commit(history, line);
  assert.deepEqual(lines(history), ["10", "10", " ", "1e20"]);
  // A recalled line sent unchanged is recorded again, as the newest.
  assert.equal(older(history, ""), "1e20");
  assert.equal(older(history, "1e20"), " ");
  commit(history, " ");
  assert.deepEqual(lines(history), ["10", "10", " ", "1e20", " "]);
});

test("the history keeps its last 500 lines, each of at most 1024 characters, across runs", () => {
  const history = makeHistory();
  // Three runs' worth and more, with the Enter at each pause.
  for (let i = 1; i <= 501; i++) {
    commit(history, String(i));
    if (i % 3 === 0) commit(history, "");
  }
  const kept = lines(history);
  assert.equal(kept.length, 500);
  assert.deepEqual([kept[0], kept[499]], ["2", "501"]);
  assert.deepEqual(press(history, "", Array(501).fill("up")).slice(-3), ["3", "2", null]);

  const long = makeHistory();
  commit(long, "9".repeat(1024));
  commit(long, "9".repeat(1025));
  assert.deepEqual(lines(long).map((line) => line.length), [1024]);
  // A smaller history, as makeHistory's options set it.
  const small = makeHistory({size: 2, longest: 3});
  for (const line of ["1", "1234", "20", "300"]) commit(small, line);
  assert.deepEqual(lines(small), ["20", "300"]);
});

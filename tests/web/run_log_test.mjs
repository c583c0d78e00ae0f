// The runs typed at the console, kept for a lecture link (web/run_log.js), under
// Node: what the console reports, and the runs a link gets and the sentences for
// those it leaves out, written out by hand.
//
// Usage: node tests/web/run_log_test.mjs
import assert from "node:assert/strict";
import test from "node:test";
import { clearRuns, lastLines, linkRuns, makeRunLog, sentLine, sentWithoutEnd, startRun } from "../../web/run_log.js";

// A log from what the console reports: "start", "ctrl-d", "clear", or a line sent.
function logOf(events) {
  const log = makeRunLog();
  for (const event of events) {
    if (event === "start") startRun(log);
    else if (event === "ctrl-d") sentWithoutEnd(log);
    else if (event === "clear") clearRuns(log);
    else sentLine(log, event);
  }
  return log;
}

test("each run's lines as sent, empty ones included; runs with nothing sent are left out without a word", () => {
  const cases = [
    // The worked example, then N = 10, 20 and 40 by Run again, the last at its pause;
    // Run again once more, with nothing typed yet.
    [["start", "1", "10", "1", "0", "", "start", "10", "1", "0", "start", "20", "1", "0", "start", "40", "1", "0", "start"],
      [["1", "10", "1", "0", ""], ["10", "1", "0"], ["20", "1", "0"], ["40", "1", "0"]]],
    [["start", "", " 10", "1,5 0", "start", "start", "abc"], [["", " 10", "1,5 0"], ["abc"]]],
    // A line sent before the console reported any start belongs to a first run.
    [["7"], [["7"]]],
    [[], []],
    [["start"], []],
  ];
  for (const [events, runs] of cases) assert.deepEqual(linkRuns(logOf(events)), {runs, leftOut: []}, events.join(" "));
});

test("the runs a link is given are copies: changing them leaves the log as it was", () => {
  const log = logOf(["start", "10", "1", "0"]);
  linkRuns(log).runs[0].push("20");
  assert.deepEqual(linkRuns(log).runs, [["10", "1", "0"]]);
});

test("a run a link cannot replay is left out, and the sentence names it by its number from the page's opening", () => {
  const only = "a lecture link may not hold; a line in it holds only letters, digits, spaces, “+”, “-”, “.” and “,”";
  const cases = [
    [["start", "10", "ctrl-d", "start", "20", "1", "0"], [["20", "1", "0"]],
      ["Run 1 is left out: Ctrl-D was used in it, which a lecture link cannot replay."]],
    // Ctrl-D on an empty line before anything was sent.
    [["start", "ctrl-d", "start", "10 1 0"], [["10 1 0"]],
      ["Run 1 is left out: Ctrl-D was used in it, which a lecture link cannot replay."]],
    [["start", "10 1 0", "start", "café", "start", "5", "<b>"], [["10 1 0"]],
      [`Run 2 is left out. Run 2, line 1 has “é” (U+00E9), which ${only}.`,
        `Run 3 is left out. Run 3, line 2 has “<”, which ${only}.`]],
    [["start", "1".repeat(41), "start", ...Array(17).fill("1")], [],
      ["Run 1 is left out. Run 1, line 1 is 41 characters long; a line has at most 40.",
        "Run 2 is left out. Run 2 of the link has 17 lines; a run has at most 16."]],
  ];
  for (const [events, runs, leftOut] of cases) {
    assert.deepEqual(linkRuns(logOf(events)), {runs, leftOut}, events.join(" ").slice(0, 60));
  }
});

test("a link takes the last 12 runs; the plot's Clear leaves out the runs before the one going on", () => {
  // Runs 1 to 14 with N = 1 .. 14, and the 15th with nothing typed.
  const fourteen = [];
  for (let n = 1; n <= 14; n++) fourteen.push("start", String(n));
  assert.deepEqual(linkRuns(logOf([...fourteen, "start"])), {
    runs: Array.from({length: 12}, (_, i) => [String(i + 3)]),
    leftOut: ["Runs 1 to 2 are left out: a lecture link holds the last 12 runs."],
  });
  // One run too many, and four: the sentence names the first and the last left out.
  for (const [count, sentence] of /** @type {[number, string][]} */ ([[13, "Run 1 is left out: a lecture link holds the last 12 runs."],
    [16, "Runs 1 to 4 are left out: a lecture link holds the last 12 runs."]])) {
    const events = Array.from({length: count}, (_, i) => ["start", String(i + 1)]).flat();
    assert.deepEqual(linkRuns(logOf(events)), {runs: Array.from({length: 12}, (_, i) => [String(count - 11 + i)]),
      leftOut: [sentence]}, `${count} runs`);
  }
  // Run 1 used Ctrl-D; runs 2 to 14 are 13 that can be written.
  assert.deepEqual(linkRuns(logOf(["start", "ctrl-d", ...fourteen.slice(2)])).leftOut,
    ["Run 2 is left out: a lecture link holds the last 12 runs.",
      "Run 1 is left out: Ctrl-D was used in it, which a lecture link cannot replay."]);
  const cases = [
    // Cleared while the third run waits at its pause: only it is left.
    [["start", "10 1 0", "start", "20 1 0", "start", "40 1 0", "clear"], [["40 1 0"]]],
    // Cleared, then more typed in the same run and in the next; Ctrl-D in a run cleared away says nothing.
    [["start", "10", "ctrl-d", "start", "20", "clear", "1", "0", "start", "30 1 0"], [["20", "1", "0"], ["30 1 0"]]],
    [["clear", "start", "clear", "5"], [["5"]]],
  ];
  for (const [events, runs] of cases) assert.deepEqual(linkRuns(logOf(events)), {runs, leftOut: []}, events.join(" "));
  // After a Clear, runs keep their numbers from the page's opening.
  assert.deepEqual(linkRuns(logOf(["start", "1", "start", "2", "clear", "start", "3", "ctrl-d"])).leftOut,
    ["Run 3 is left out: Ctrl-D was used in it, which a lecture link cannot replay."]);
});

test("the check's entries: the lines of the latest run with any, Ctrl-D or not, or none", () => {
  const cases = [
    [[], null],
    [["start"], null],
    // Run again started with nothing typed yet: the run before it.
    [["start", "1", "10", "1", "0", "", "start"], ["1", "10", "1", "0", ""]],
    [["start", "10", "start", "20", "ctrl-d"], ["20"]],
    [["start", "10", "start", "20", "clear", "start"], ["20"]],
  ];
  for (const [events, want] of cases) assert.deepEqual(lastLines(logOf(events)), want, JSON.stringify(events));
});

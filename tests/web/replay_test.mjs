// Replaying a lecture link's runs (web/replay.js) under Node: what the program
// does, as the console reports it, and what the replay answers each time,
// worked out by hand from the dialogue (N=, y(0)=, y'(0)=, the two pauses).
//
// Usage: node tests/web/replay_test.mjs
import assert from "node:assert/strict";
import test from "node:test";
import { ended, makeReplay, progress, waiting } from "../../web/replay.js";

// Plays `events` ("wait" or "end") against a replay of `runs`; gives each answer
// in short: the line sent, "next" or "done".
function play(runs, events) {
  const replay = makeReplay(runs);
  return events.map((event) => {
    const answer = (event === "wait" ? waiting : ended)(replay);
    return answer.send ?? (answer.next ? "next" : answer.done ? "done" : JSON.stringify(answer));
  });
}

test("each line is sent when the program waits; a run whose lines are sent gives way to the next", () => {
  const cases = [
    // The worked example, then N = 20 left at its last pause. The program waits
    // at N= (twice: 1 is refused), y(0)=, y'(0)=; then, as the Enter after 0
    // answers the first pause, at the second pause, where the empty line ends
    // it. The second run's lines are all sent when it waits at its last pause.
    [[["1", "10", "1", "0", ""], ["20", "1", "0"]],
      ["wait", "wait", "wait", "wait", "wait", "end", "wait", "wait", "wait", "wait"],
      ["1", "10", "1", "0", "", "next", "20", "1", "0", "done"]],
    // One line answers three prompts; N=10 1 0 waits next at the second pause.
    [[["10 1 0"], ["40 1 0", ""]], ["wait", "wait", "wait", "wait", "wait", "end"],
      ["10 1 0", "next", "40 1 0", "", "done", "done"]],
    // The program ends with lines left ("abc" is refused at once): they are not sent.
    [[["abc", "10"], ["5"]], ["wait", "end", "wait", "wait"], ["abc", "next", "5", "done"]],
    // A run that ends before its first wait (the module could not start).
    [[["10"], ["20"]], ["end", "wait", "end", "wait"], ["next", "20", "done", "done"]],
    // An empty line alone: Enter at N=, which the program passes over.
    [[[""]], ["wait", "wait"], ["", "done"]],
  ];
  for (const [runs, events, want] of cases) {
    assert.deepEqual(play(runs, events), want, JSON.stringify(runs));
  }
});

test("progress names the run being replayed, from 1, and no further than the last", () => {
  const replay = makeReplay([["10", "1", "0"], ["20 1 0"], ["40 1 0"]]);
  /** @type {({run: number, runs: number} | number)[]} */
  const seen = [progress(replay)];
  // Run 1's three lines and its wait after them, run 2's line and its wait
  // after it, run 3's line and its end, and an end more.
  for (const event of [waiting, waiting, waiting, waiting, waiting, waiting, waiting, ended, ended]) {
    event(replay);
    seen.push(progress(replay).run);
  }
  assert.deepEqual(seen, [{run: 1, runs: 3}, 1, 1, 1, 2, 2, 3, 3, 3, 3]);
});

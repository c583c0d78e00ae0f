// The check's transcript for the eye (web/check_transcript.js), under Node: the
// marks a line's invisible characters get, and the rows shown of short and long
// texts, written out by hand.
//
// Usage: node tests/web/check_transcript_test.mjs
import assert from "node:assert/strict";
import test from "node:test";
import { LONGEST, MOST_LINES, markedLine, shownStretch, transcriptRows } from "../../web/check_transcript.js";

// A line's pieces in one string, each mark in brackets.
const drawn = (line) => markedLine(line).map((p) => p.mark === undefined ? p.text : `[${p.mark}]`).join("");

test("each invisible character is a mark of its own, spaces only at the line's end", () => {
  const cases = [
    ["N=10", "N=10"],
    ["a b  ", "a b[·][·]"],
    ["x\ty", "x[→]y"],
    ["Press enter\r", "Press enter[CR]"],
    ["1\u00a0x^0", "1[°]x^0"],
    ["\u0000\u0007\u001b\u001f\u007f", "[NUL][BEL][ESC][US][DEL]"],
    // Spaces before a line's CR are at its end on screen; those before other text are not.
    ["a  \r", "a[·][·][CR]"],
    ["a \r b", "a [CR] b"],
    ["", ""],
  ];
  for (const [line, want] of cases) assert.equal(drawn(line), want, JSON.stringify(line));
});

test("short texts are shown whole, line against line, the difference's row marked", () => {
  const rows = transcriptRows("N=10\nPress enter\n", "N=10\nPress Enter\nBye", 2);
  assert.deepEqual(rows, [
    {number: 1, expected: {text: "N=10", noEnd: false}, got: {text: "N=10", noEnd: false}, differs: false},
    {number: 2, expected: {text: "Press enter", noEnd: false}, got: {text: "Press Enter", noEnd: false}, differs: true},
    // Past the course program's last line; the text ends without a line end.
    {number: 3, expected: null, got: {text: "Bye", noEnd: true}, differs: false},
  ]);
  // No difference: every line, none marked.
  assert.deepEqual(transcriptRows("a\n", "a\n", 0).map((r) => r.differs), [false]);
});

test("a long text is shown around its difference, the lines left out said", () => {
  const lines = MOST_LINES + 200;
  const text = Array.from({length: lines}, (_, i) => `line ${i + 1}`).join("\n") + "\n";
  const rows = transcriptRows(text, text, 250);
  assert.equal(rows[0].leftOut, "lines 1 to 209 not shown");
  assert.deepEqual([rows[1].number, rows.at(-2).number], [210, 290]);
  assert.equal(rows.find((r) => r.differs).number, 250);
  assert.equal(rows.at(-1).leftOut, `lines 291 to ${lines} not shown`);
  // Near the start: nothing left out before it.
  const first = transcriptRows(text, text, 1);
  assert.equal(first[0].number, 1);
  assert.deepEqual([first.at(-2).number, first.at(-1).leftOut], [41, `lines 42 to ${lines} not shown`]);
});

test("a long line is shown around the difference's column, else from its start", () => {
  assert.deepEqual(shownStretch(50, 30), [0, 50]);
  assert.deepEqual(shownStretch(10000, 0), [0, LONGEST]);
  assert.deepEqual(shownStretch(10000, 5001), [5000 - LONGEST / 2, 5000 + LONGEST / 2]);
  assert.deepEqual(shownStretch(10000, 10000), [10000 - LONGEST, 10000]);
  assert.deepEqual(shownStretch(10000, 3), [0, LONGEST]);
});

// The lecture link (web/share_link.js) under Node: states and the links that
// hold them, written out by hand, both ways; links written by hand; and links
// that must be refused, each with the sentence a student is shown.
//
// Usage: node tests/web/share_link_test.mjs
import assert from "node:assert/strict";
import test from "node:test";
import { decodeLink, encodeLink, lectureLink } from "../../web/share_link.js";

const NONE = {runs: [], interval: null, open: []};

/** @typedef {{runs: string[][], interval: number[] | null, open: string[]}} LinkState */

test("a state is written as its link and read back from it, the same", () => {
  /** @type {[LinkState, string][]} */
  const cases = [
    // The worked example (N=1 refused, then the Enter at the last pause) and N = 20.
    [{runs: [["1", "10", "1", "0", ""], ["20", "1", "0", ""]], interval: [0, 6], open: ["plot", "table"]},
      "v1&run=1;10;1;0;&run=20;1;0;&x=0;6&open=plot,table"],
    // Three entries on one line, Enter at a prompt, words, a decimal comma, signs.
    [{runs: [["10 1 0", ""], ["abc"], ["", " 10", "1,5", "1e+20", "-0.5", "inf", "INF"]], interval: null, open: []},
      "v1&run=10%201%200;&run=abc&run=;%2010;1%2C5;1e%2B20;-0.5;inf;INF"],
    [NONE, "v1"],
    [{runs: [[""]], interval: null, open: []}, "v1&run="],
    [{runs: [], interval: [-30, 30], open: ["method"]}, "v1&x=-30;30&open=method"],
    [{runs: [], interval: [-0, 1e-7], open: ["table", "plot", "method"]}, "v1&x=-0;1e-7&open=table,plot,method"],
    [{runs: [["5"]], interval: [-2.5, 29.999999999999996], open: []}, "v1&run=5&x=-2.5;29.999999999999996"],
    // The most a link holds: 12 runs, 16 lines of 40 characters in one.
    [{runs: [Array(16).fill("1".repeat(40)), ...Array(11).fill(["2"])], interval: null, open: []},
      `v1&run=${Array(16).fill("1".repeat(40)).join(";")}${"&run=2".repeat(11)}`],
  ];
  for (const [state, fragment] of cases) {
    assert.deepEqual(encodeLink(state), {fragment}, fragment);
    for (const given of [fragment, `#${fragment}`]) {
      // Plain data only: a strict deepEqual compares prototypes too.
      assert.deepEqual(decodeLink(given), {state}, given);
    }
  }
  for (const fragment of ["", "#"]) assert.deepEqual(decodeLink(fragment), {state: null}, "no lecture link");
});

test("a link written by hand: run=, x= and open= in any order, characters a browser may leave unescaped", () => {
  /** @type {[string, LinkState][]} */
  const cases = [
    ["#v1&open=table&x=-3;3&run=10 1 0;&run=1,5;+2;1e+20", {runs: [["10 1 0", ""], ["1,5", "+2", "1e+20"]],
      interval: [-3, 3], open: ["table"]}],
    ["v1&x=%2D1.5;.5E1&open=", {runs: [], interval: [-1.5, 5], open: []}],
    ["v1&run=%31%30", {runs: [["10"]], interval: null, open: []}],
    // Numbers as a student may type them: no digit before the point, none after
    // it, a sign, far below 1; the interval's edges themselves.
    ["v1&run=.55;1e-45;+2;5.", {runs: [[".55", "1e-45", "+2", "5."]], interval: null, open: []}],
    ["v1&x=.55;1e1", {runs: [], interval: [0.55, 10], open: []}],
    ["v1&x=1e-45;5.", {runs: [], interval: [1e-45, 5], open: []}],
    ["v1&x=-30.0;+30", {runs: [], interval: [-30, 30], open: []}],
  ];
  for (const [fragment, state] of cases) assert.deepEqual(decodeLink(fragment), {state}, fragment);
});

test("a link that cannot be replayed is refused, with what is wrong and where", () => {
  const only = "a lecture link may not hold; a line in it holds only letters, digits, spaces, “+”, “-”, “.” and “,”";
  const broken = "has a broken %-escape (a % must begin a character's code, as %20 for a space)";
  const notInterval = "The link's interval must be two numbers, from x and to x, as in x=0;6.";
  const unknown = (after) => `The link has something this page does not know after its ${after} “&”: a lecture link ` +
    "holds only v1, then run=…, x=… and open=…, each after an “&”.";
  const cases = [
    // What would be markup or script, escaped or not, and what would end a line.
    ["#v1&run=<script>alert(1)</script>", `Run 1, line 1 of the link has “<”, which ${only}.`],
    ["v1&run=1;0;%3Cscript%3E", `Run 1, line 3 of the link has “<”, which ${only}.`],
    ["v1&run=1&run=2;1%3E0", `Run 2, line 2 of the link has “>”, which ${only}.`],
    ["v1&run=%22", `Run 1, line 1 of the link has “"”, which ${only}.`],
    ["v1&run=it%27s", `Run 1, line 1 of the link has “'”, which ${only}.`],
    ["v1&run=1%262", `Run 1, line 1 of the link has “&”, which ${only}.`],
    ["v1&run=1;2=3", `Run 1, line 2 of the link has “=”, which ${only}.`],
    ["v1&run=10%0A1", `Run 1, line 1 of the link has the character U+000A, which ${only}.`],
    ["v1&run=%00", `Run 1, line 1 of the link has the character U+0000, which ${only}.`],
    ["v1&run=1%092", `Run 1, line 1 of the link has the character U+0009, which ${only}.`],
    ["v1&run=1%C2%A0", `Run 1, line 1 of the link has the character U+00A0, which ${only}.`],
    ["v1&run=%E2%88%923", `Run 1, line 1 of the link has “−” (U+2212), which ${only}.`],
    ["v1&run=caf%C3%A9", `Run 1, line 1 of the link has “é” (U+00E9), which ${only}.`],
    ["v1&run=1;\u{1F600}", `Run 1, line 2 of the link has “\u{1F600}” (U+1F600), which ${only}.`],
    ["v1&run=~", `Run 1, line 1 of the link has “~”, which ${only}.`],
    // Broken escapes: no code, half a code, not hexadecimal, not UTF-8.
    ["v1&run=1%", `Run 1, line 1 of the link ${broken}.`],
    ["v1&run=1;%E2%88", `Run 1, line 2 of the link ${broken}.`],
    ["v1&run=%ZZ", `Run 1, line 1 of the link ${broken}.`],
    ["v1&run=%FF", `Run 1, line 1 of the link ${broken}.`],
    ["v1&x=%;1", `The link's interval ${broken}.`],
    // Sizes.
    [`v1&run=${"1".repeat(41)}`, "Run 1, line 1 of the link is 41 characters long; a line has at most 40."],
    [`v1&run=${Array(17).fill("1").join(";")}`, "Run 1 of the link has 17 lines; a run has at most 16."],
    [`v1${"&run=10;1;0;".repeat(13)}`, "The link has 13 runs; a lecture link has at most 12."],
    [`v1&x=0;1${"&run=1".repeat(14)}&open=plot`, "The link has 14 runs; a lecture link has at most 12."],
    // The version.
    ["v2&run=1", "The link is a lecture link of version 2; this page reads those of version 1."],
    ["run=10;1;0", "This is not a lecture link: after # it must begin with v1."],
    ["V1&run=1", "This is not a lecture link: after # it must begin with v1."],
    ["#plot", "This is not a lecture link: after # it must begin with v1."],
    ["v12&run=1", "The link is a lecture link of version 12; this page reads those of version 1."],
    ["xv2&run=1", "This is not a lecture link: after # it must begin with v1."],
    ["v2x&run=1", "This is not a lecture link: after # it must begin with v1."],
    ["v1234567&run=1", "This is not a lecture link: after # it must begin with v1."],
    // The interval.
    ["v1&x=5;1", "The link's interval cannot be drawn: from x must be less than to x."],
    ["v1&x=2;2", "The link's interval cannot be drawn: from x must be less than to x."],
    ["v1&x=0;31", "The link's interval cannot be drawn: the interval must lie within -30 ≤ x ≤ 30."],
    ["v1&x=-1e2;0", "The link's interval cannot be drawn: the interval must lie within -30 ≤ x ≤ 30."],
    ["v1&x=0", notInterval], ["v1&x=0;1;2", notInterval], ["v1&x=;1", notInterval], ["v1&x=0;Infinity", notInterval],
    ["v1&x=0x1;2", notInterval], ["v1&x=1;2e", notInterval], ["v1&x=0; 6", notInterval],
    ["v1&x=0;6&x=1;2", "The link gives x= twice."],
    ["v1&x=.;1", notInterval], ["v1&x=5.5.;6", notInterval],
    ["v1&x=-30.5;0", "The link's interval cannot be drawn: the interval must lie within -30 ≤ x ≤ 30."],
    // The sections.
    ["v1&open=plot,plot", "The link names the section plot twice."],
    ["v1&open=plot,foo", "The link opens a section the page does not have, “foo”; its sections are plot, table and method."],
    ["v1&open=Plot", "The link opens a section the page does not have, “Plot”; its sections are plot, table and method."],
    ["v1&open=plot,,table", "The link opens a section the page does not have, number 2; its sections are plot, table and method."],
    ["v1&open=<b>", "The link opens a section the page does not have, number 1; its sections are plot, table and method."],
    // A name is shown only when it is letters alone, 20 at most.
    ...["1plot", "plot2", "<b>x", "a".repeat(21)].map((name) => [`v1&open=${name}`,
      "The link opens a section the page does not have, number 1; its sections are plot, table and method."]),
    [`v1&open=${"a".repeat(20)}`, `The link opens a section the page does not have, “${"a".repeat(20)}”; its sections are ` +
      "plot, table and method."],
    ["v1&open=plot&open=table", "The link gives open= twice."],
    // What this page does not know.
    ["v1&foo=1", unknown("1st")],
    ["v1&run=1&run", unknown("2nd")],
    ["v1&run=1&", unknown("2nd")],
    ["v1&run=1;0&run=2&x=0;1&open=plot&plot=1", unknown("5th")],
    ["v1&__proto__=1", unknown("1st")],
    // A field without "=", however near a name it is; the ordinals past the 2nd.
    ["v1&run5", unknown("1st")], ["v1&run=1&x", unknown("2nd")], ["v1&run=1&run=2&open", unknown("3rd")],
    ["v1&run=1&run=2&x=0;1&foo", unknown("4th")],
    [`v1${"&run=1".repeat(10)}&foo`, unknown("11th")], [`v1${"&run=1".repeat(11)}&foo`, unknown("12th")],
    [`v1${"&run=1".repeat(12)}&foo`, unknown("13th")], [`v1${"&run=1".repeat(12)}&x=0;1&open=plot&&`, unknown("15th")],
  ];
  for (const [fragment, problem] of cases) assert.deepEqual(decodeLink(fragment), {problem}, fragment);
});

test("a fragment's length is checked first: 4096 characters at most, whatever they are", () => {
  // A link of exactly 4096 characters: six runs of 16 lines of 40 characters
  // (660 characters each with "&run="), and one of 3 such lines and one of 6.
  const full = Array(16).fill("7".repeat(40));
  const state = {runs: [...Array(6).fill(full), ["7".repeat(40), "7".repeat(40), "7".repeat(40), "123456"]],
    interval: null, open: []};
  const {fragment} = encodeLink(state);
  assert.equal(fragment.length, 4096);
  assert.deepEqual(decodeLink(`#${fragment}`), {state});
  assert.deepEqual(decodeLink(`${fragment}7`),
    {problem: "The link is 4097 characters long; a lecture link has at most 4096."});
  assert.deepEqual(decodeLink(`#v1&run=${"%".repeat(2 ** 20 - 7)}`),
    {problem: "The link is 1048576 characters long; a lecture link has at most 4096."});
  assert.deepEqual(decodeLink(undefined), {problem: "The link has no text after #."});
});

test("a state the page cannot write as a link is said so, and nothing is written", () => {
  const only = "a lecture link may not hold; a line in it holds only letters, digits, spaces, “+”, “-”, “.” and “,”";
  const lines = (...runs) => ({runs, interval: null, open: []});
  const cases = [
    [lines(["10", "<b>"]), `Run 1, line 2 has “<”, which ${only}.`],
    [lines(["1"], ["10;1"]), `Run 2, line 1 has “;”, which ${only}.`],
    [lines(["1\uD800"]), `Run 1, line 1 has the character U+D800, which ${only}.`],
    [lines(["1".repeat(41)]), "Run 1, line 1 is 41 characters long; a line has at most 40."],
    [lines(Array(17).fill("1")), "Run 1 of the link has 17 lines; a run has at most 16."],
    [lines(...Array(13).fill(["1"])), "A lecture link holds at most 12 runs; there are 13."],
    [lines(["1"], []), "Run 2 has no lines typed in it to write in a link."],
    [lines(...Array(12).fill(Array(16).fill("1".repeat(40)))),
      "The link would be 7922 characters long; a lecture link has at most 4096. Leave out some runs."],
    [{runs: [], interval: [5, 1], open: []}, "The link's interval cannot be drawn: from x must be less than to x."],
    [{runs: [], interval: [0, 40], open: []}, "The link's interval cannot be drawn: the interval must lie within -30 ≤ x ≤ 30."],
    [{runs: [], interval: [0, NaN], open: []}, "The link's interval must be two numbers, from x and to x, as in x=0;6."],
    [{runs: [], interval: null, open: ["plot,table"]}, "A lecture link opens only the page's sections, plot, table and method."],
    [{runs: [], interval: null, open: ["plot", "plot"]}, "The link names the section plot twice."],
  ];
  for (const [state, problem] of cases) assert.deepEqual(encodeLink(state), {problem}, JSON.stringify(state).slice(0, 80));
});

test("the lecture link is the page's address with the state after #, in place of any fragment it had", () => {
  const state = {runs: [["10", "1", "0", ""]], interval: null, open: ["plot"]};
  const cases = [
    ["file:///home/teacher/series-solver.html", "file:///home/teacher/series-solver.html#v1&run=10;1;0;&open=plot"],
    ["https://course.example/na/series-solver.html#v1&run=2", "https://course.example/na/series-solver.html#v1&run=10;1;0;&open=plot"],
    ["https://course.example/?week=3#", "https://course.example/?week=3#v1&run=10;1;0;&open=plot"],
  ];
  for (const [address, link] of cases) {
    assert.deepEqual(lectureLink(address, state), {link}, address);
    assert.deepEqual(decodeLink(new URL(link).hash), {state}, link);
  }
  assert.deepEqual(lectureLink("file:///s.html", {runs: [["1", "<"]], interval: null, open: []}),
    {problem: "Run 1, line 2 has “<”, which a lecture link may not hold; a line in it holds only letters, digits, spaces, " +
      "“+”, “-”, “.” and “,”."});
});

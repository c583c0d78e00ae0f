// A lecture link: the page's address with, after #, the lines typed in each run,
// the plot's interval and the sections open, so that a teacher can hand out a
// link that shows a class the same runs. No page in here: the page (page.js)
// writes a link for what it shows and reads the one it is opened with;
// tests/web/share_link_test.mjs tests it under Node.
//
//   encodeLink(state)          {fragment} (the text after #, without it), or
//                              {problem} when the state cannot be written as a
//                              lecture link (a sentence saying why)
//   lectureLink(address, state)
//                              {link}: the address with its fragment replaced by
//                              the state's, or {problem}
//   decodeLink(fragment)       {state}, or {problem}: a sentence a student
//                              understands; {state: null} for an empty fragment
//                              (no lecture link). A leading # is allowed.
//   SECTIONS, LIMITS           the sections a link may open, and its limits
//
// The state, plain data both ways:
//   {runs: [[line, ...], ...], interval: [from, to] or null, open: [section, ...]}
// `interval` null is the plot's default interval; the sections not in `open` are
// closed. Whatever encodeLink writes, decodeLink reads back as the same state.
//
// The form, readable and writable by hand:
//   v1&run=1;10;1;0;&run=20;1;0;&x=0;6&open=plot,table
// v1 first, then any of: run=LINES (once a run, in order), LINES being the lines
// separated by ";", each percent-encoded (encodeURIComponent: a space is %20);
// x=FROM;TO, two decimal numbers with FROM < TO within -30 ≤ x ≤ 30; open=NAMES,
// section names separated by ",".
//
// The lines of a run are every line the user sent in it with Enter, as sent,
// the empty ones included. The page replays a run as it was typed: it starts the
// program afresh and sends the lines one at a time, each when the program waits
// for input, so that the program reads the same text in the same pieces and the
// transcript is the same, echo and all. Nothing is guessed: in an ordinary run
// the Enter after y'(0)'s number already answers the first "Press enter to
// continue", so the user presses Enter once more, at the second (the last,
// empty line, of "1;10;1;0;": N=1 refused, N=10, y(0)=1, y'(0)=0, then Enter);
// an Enter at a prompt, which the program passes over, shows as an empty line
// in the transcript and is kept as one; and one line may answer several prompts
// ("10 1 0"). A run whose lines end before the program does is left waiting for
// the user at the prompt reached ("10;1;0" stops at the last pause); lines left
// when the program ends (after "abc;10", which it refuses at once) are not sent,
// as they would not have belonged to that run. Ctrl-D,
// which sends a line without its line end or ends the input, has no place in a
// line: a run that used it cannot be written in a link.
//
// Any fragment is untrusted input. Its length is checked before anything else
// is done with it; then the version, the number of runs and of lines, each
// line's length and characters, the interval and the sections. A line holds only
// letters, digits, spaces and + - . , (what a number needs, a decimal comma and
// words such as "abc" or "inf" to show how the program refuses them): never
// < > " ' &, control characters or anything else. A broken %-escape is a problem
// like any other, not an exception. Nothing in a fragment is ever evaluated.
import { shortestDoubleText } from "./number_text.js";
import { readInterval } from "./plot_math.js";

export const SECTIONS = ["plot", "table", "method"];
export const LIMITS = {length: 4096, runs: 12, lines: 16, lineLength: 40};

const VERSION = "v1";
const LINE = /^[A-Za-z0-9 +\-.,]*$/;
const NUMBER = /^[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?$/;
const ALLOWED = "letters, digits, spaces, “+”, “-”, “.” and “,”";
const SECTION_LIST = `${SECTIONS.slice(0, -1).join(", ")} and ${SECTIONS.at(-1)}`;

// A character named for a message: itself in quotes when it can be seen, with its
// code when it is not ASCII, or only its code (a control character, a space
// other than the ASCII one).
function characterName(c) {
  const code = `U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}`;
  if (/^[\p{L}\p{N}\p{P}\p{S}]$/u.test(c)) return `“${c}”${c > "~" ? ` (${code})` : ""}`;
  return `the character ${code}`;
}

// What is wrong with a line, or null; `where` names it.
function lineProblem(line, where) {
  if (!LINE.test(line)) {
    const bad = [...line].find((c) => !LINE.test(c));
    return `${where} has ${characterName(bad)}, which a lecture link may not hold; a line in it holds only ${ALLOWED}.`;
  }
  if (line.length > LIMITS.lineLength) {
    return `${where} is ${line.length} characters long; a line has at most ${LIMITS.lineLength}.`;
  }
  return null;
}

// decodeURIComponent, with null for a broken escape.
function unescape(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return null;
  }
}

const BROKEN = "has a broken %-escape (a % must begin a character's code, as %20 for a space)";

// One run's lines from LINES, or a problem.
function readRun(text, number) {
  const pieces = text.split(";");
  if (pieces.length > LIMITS.lines) {
    return {problem: `Run ${number} of the link has ${pieces.length} lines; a run has at most ${LIMITS.lines}.`};
  }
  const lines = [];
  for (const [i, piece] of pieces.entries()) {
    const where = `Run ${number}, line ${i + 1} of the link`;
    const line = unescape(piece);
    if (line === null) return {problem: `${where} ${BROKEN}.`};
    const problem = lineProblem(line, where);
    if (problem !== null) return {problem};
    lines.push(line);
  }
  return {lines};
}

// The interval from FROM;TO, or a problem.
function readLinkInterval(text) {
  const pieces = text.split(";").map(unescape);
  if (pieces.includes(null)) return {problem: `The link's interval ${BROKEN}.`};
  if (pieces.length !== 2 || !pieces.every((p) => NUMBER.test(p))) {
    return {problem: "The link's interval must be two numbers, from x and to x, as in x=0;6."};
  }
  const read = readInterval(pieces[0], pieces[1]);
  return read.interval ? read : {problem: `The link's interval cannot be drawn: ${read.problem}.`};
}

// The sections from NAMES, or a problem.
function readSections(text) {
  const names = text === "" ? [] : text.split(",");
  for (const [i, name] of names.entries()) {
    if (!SECTIONS.includes(name)) {
      const shown = /^[A-Za-z]{1,20}$/.test(name) ? `“${name}”` : `number ${i + 1}`;
      return {problem: `The link opens a section the page does not have, ${shown}; its sections are ${SECTION_LIST}.`};
    }
    if (names.indexOf(name) !== i) return {problem: `The link names the section ${name} twice.`};
  }
  return {open: names};
}

// 1st, 2nd, 3rd, 4th, ..., 11th, ..., 21st.
function ordinal(n) {
  const tens = Math.floor(n / 10) % 10, units = n % 10;
  return `${n}${tens !== 1 && units >= 1 && units <= 3 ? ["st", "nd", "rd"][units - 1] : "th"}`;
}

export function decodeLink(fragment) {
  if (typeof fragment !== "string") return {problem: "The link has no text after #."};
  const text = fragment.startsWith("#") ? fragment.slice(1) : fragment;
  if (text.length > LIMITS.length) {
    return {problem: `The link is ${text.length} characters long; a lecture link has at most ${LIMITS.length}.`};
  }
  if (text === "") return {state: null};
  const [version, ...fields] = text.split("&");
  if (version !== VERSION) {
    return {problem: /^v\d{1,6}$/.test(version)
      ? `The link is a lecture link of version ${version.slice(1)}; this page reads those of version 1.`
      : `This is not a lecture link: after # it must begin with ${VERSION}.`};
  }
  const state = {runs: [], interval: null, open: []};
  const seen = new Set();
  for (const [i, field] of fields.entries()) {
    const equals = field.indexOf("=");
    const name = equals < 0 ? null : field.slice(0, equals);
    const value = field.slice(equals + 1);
    if (name === "run") {
      if (state.runs.length === LIMITS.runs) {
        const runs = fields.filter((f) => f.startsWith("run=")).length;
        return {problem: `The link has ${runs} runs; a lecture link has at most ${LIMITS.runs}.`};
      }
      const run = readRun(value, state.runs.length + 1);
      if (run.problem) return run;
      state.runs.push(run.lines);
    } else if (name === "x" || name === "open") {
      if (seen.has(name)) return {problem: `The link gives ${name}= twice.`};
      seen.add(name);
      const read = name === "x" ? readLinkInterval(value) : readSections(value);
      if (read.problem) return read;
      if (name === "x") state.interval = read.interval;
      else state.open = read.open;
    } else {
      return {problem: `The link has something this page does not know after its ${ordinal(i + 1)} “&”: a lecture ` +
        `link holds only ${VERSION}, then run=…, x=… and open=…, each after an “&”.`};
    }
  }
  return {state};
}

export function encodeLink(state) {
  const {runs, interval, open} = state;
  if (runs.length > LIMITS.runs) {
    return {problem: `A lecture link holds at most ${LIMITS.runs} runs; there are ${runs.length}.`};
  }
  for (const [r, lines] of runs.entries()) {
    if (lines.length === 0) return {problem: `Run ${r + 1} has no lines typed in it to write in a link.`};
    // Checked before they are escaped: encodeURIComponent throws on half a surrogate pair.
    for (const [i, line] of lines.entries()) {
      const problem = lineProblem(line, `Run ${r + 1}, line ${i + 1}`);
      if (problem !== null) return {problem};
    }
  }
  if (!open.every((name) => SECTIONS.includes(name))) {
    return {problem: `A lecture link opens only the page's sections, ${SECTION_LIST}.`};
  }
  const fields = [VERSION, ...runs.map((lines) => `run=${lines.map(encodeURIComponent).join(";")}`)];
  if (interval !== null) fields.push(`x=${interval.map((v) => encodeURIComponent(shortestDoubleText(v))).join(";")}`);
  if (open.length > 0) fields.push(`open=${open.join(",")}`);
  const fragment = fields.join("&");
  if (fragment.length > LIMITS.length) {
    return {problem: `The link would be ${fragment.length} characters long; a lecture link has at most ${LIMITS.length}. ` +
      "Leave out some runs."};
  }
  // What the link cannot hold (a character, a line too long, an interval or a
  // section the page refuses), said as a student opening it would be told.
  const read = decodeLink(fragment);
  return read.problem ? read : {fragment};
}

export function lectureLink(address, state) {
  const written = encodeLink(state);
  if (written.problem) return written;
  const hash = address.indexOf("#");
  return {link: `${hash < 0 ? address : address.slice(0, hash)}#${written.fragment}`};
}

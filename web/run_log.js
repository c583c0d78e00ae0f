// The runs typed at the console, kept for a lecture link (share_link.js): the
// lines sent in each run since it started, as sent. No page in here: the console
// (page.js) tells it each start and each line, and the Link control asks it for
// the runs to write; tests/web/run_log_test.mjs tests it under Node.
//
//   makeRunLog()          a log with no runs
//   startRun(log)         a run starts (the page's first, Run again, a link's next)
//   sentLine(log, line)   Enter (or a line end typed or pasted) sent `line`, the
//                         text without its line end, to the run going on
//   sentWithoutEnd(log)   Ctrl-D sent text without a line end, or ended the input:
//                         a lecture link cannot hold that, so the run is left out
//   clearRuns(log)        the plot's Clear: the runs before the one going on are
//                         left out, as they are no longer shown
//   lastLines(log)        the lines of the latest run with any, or null: the
//                         check's entries (check_view.js)
//   linkRuns(log)         {runs: [[line, ...], ...], leftOut: [sentence, ...]}: the
//                         runs a link can replay, oldest first, and why any other
//                         run with lines typed in it is left out
//
// Runs are numbered from the page's opening, each start one more, cleared or
// not, so that a sentence names a run the same way whenever it is asked for. A
// run in which nothing was sent (the one that Run again has just started, say)
// is left out without a word: it would replay as nothing. Of the runs that can be
// written, a link takes the last LIMITS.runs; each other is left out with a
// sentence: one that used Ctrl-D, one that a lecture link cannot hold (a
// character, a line too long, too many lines; the sentence is share_link.js's).
import { LIMITS, encodeLink } from "./share_link.js";

/** The log: each run's lines and whether Ctrl-D was used in it; `first` is the
 * number of the first run still kept.
 * @typedef {{runs: {lines: string[], withoutEnd: boolean}[], first: number}} RunLog */

/** @returns {RunLog} */
export function makeRunLog() {
  return {runs: [], first: 1};
}

/** @param {RunLog} log */
export function startRun(log) {
  log.runs.push({lines: [], withoutEnd: false});
}

function current(log) {
  if (log.runs.length === 0) startRun(log);
  return log.runs.at(-1);
}

/** @param {RunLog} log @param {string} line */
export function sentLine(log, line) {
  current(log).lines.push(line);
}

/** @param {RunLog} log */
export function sentWithoutEnd(log) {
  current(log).withoutEnd = true;
}

/** @param {RunLog} log @returns {string[] | null} */
export function lastLines(log) {
  const run = log.runs.findLast((each) => each.lines.length > 0);
  return run === undefined ? null : [...run.lines];
}

/** @param {RunLog} log */
export function clearRuns(log) {
  if (log.runs.length <= 1) return;
  log.first += log.runs.length - 1;
  log.runs.splice(0, log.runs.length - 1);
}

// Why a run cannot be written in a link, or null. encodeLink numbers the one run
// it is given as run 1; the sentence gets the run's own number.
function runProblem(lines, number) {
  const written = encodeLink({runs: [lines], interval: null, open: []});
  return written.problem === undefined ? null : written.problem.replace(/^Run 1\b/, `Run ${number}`);
}

/** @param {RunLog} log */
export function linkRuns(log) {
  const kept = [];
  const leftOut = [];
  log.runs.forEach(({lines, withoutEnd}, i) => {
    const number = log.first + i;
    if (withoutEnd) {
      leftOut.push(`Run ${number} is left out: Ctrl-D was used in it, which a lecture link cannot replay.`);
    } else if (lines.length > 0) {
      const problem = runProblem(lines, number);
      if (problem === null) kept.push({lines, number});
      else leftOut.push(`Run ${number} is left out. ${problem}`);
    }
  });
  const dropped = kept.splice(0, Math.max(0, kept.length - LIMITS.runs));
  if (dropped.length > 0) {
    const which = dropped.length === 1 ? `Run ${dropped[0].number} is` : `Runs ${dropped[0].number} to ${dropped.at(-1).number} are`;
    leftOut.unshift(`${which} left out: a lecture link holds the last ${LIMITS.runs} runs.`);
  }
  return {runs: kept.map(({lines}) => lines.slice()), leftOut};
}

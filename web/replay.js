// A lecture link's runs (share_link.js) typed into the program again, as the user
// typed them: each run a fresh start of the program, its lines sent one at a
// time, each when the program waits for input, so that it reads the same text in
// the same pieces and the console shows the same dialogue. No page in here: the
// console (page.js, through lecture_link.js) tells it what the program does and
// does what it answers; tests/web/replay_test.mjs tests it under Node.
//
//   makeReplay(runs)      a replay of `runs` ([[line, ...], ...], each with a line
//                         at least), whose first run is the one the page has
//                         started (or is about to start) for it
//   waiting(replay)       the program waits for input: gives {send: line}, the
//                         next line of the run to send with its line end;
//                         {next: true}, the run's lines are all sent and the page
//                         starts the next run (as Run again does); or {done: true}
//   ended(replay)         the program ended (its exit, or a failure): {next: true}
//                         or {done: true}; lines of the run not yet sent are not
//                         sent, as the program would not have read them
//   progress(replay)      {run, runs}: the run being replayed (from 1) and how many
//
// {done: true} is given once, when the last run's lines are all sent and the
// program waits again or ends, or when it ends before; the last run is then left
// as it is, waiting for the user or ended. Whatever is asked after that gives
// {done: true} again.

/** A replay: `run` indexes `runs`; `sent` counts the lines of that run sent.
 * @typedef {{runs: string[][], run: number, sent: number}} Replay */
/** What to do now: a line to send, the next run to start, or nothing more.
 * @typedef {{send?: string, next?: boolean, done?: boolean}} Step */

/** @param {string[][]} runs @returns {Replay} */
export function makeReplay(runs) {
  return {runs, run: 0, sent: 0};
}

/** @param {Replay} replay @returns {Step} */
function nextRun(replay) {
  replay.sent = 0;
  replay.run += 1;
  return replay.run < replay.runs.length ? {next: true} : {done: true};
}

/** @param {Replay} replay @returns {Step} */
export function waiting(replay) {
  if (replay.run >= replay.runs.length) return {done: true};
  const lines = replay.runs[replay.run];
  if (replay.sent < lines.length) return {send: lines[replay.sent++]};
  return nextRun(replay);
}

/** @param {Replay} replay @returns {Step} */
export function ended(replay) {
  if (replay.run >= replay.runs.length) return {done: true};
  return nextRun(replay);
}

/** @param {Replay} replay */
export function progress(replay) {
  return {run: Math.min(replay.run + 1, replay.runs.length), runs: replay.runs.length};
}

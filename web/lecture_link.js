// The lecture link in the page: the Link control, which writes a link to the page
// that shows its runs again, and the page opened with such a link, which shows
// them. The link's form and its checks are share_link.js's; the runs typed are
// run_log.js's; typing a link's runs into the program is replay.js's.
//
// Link (#make-link) writes the page's address with, after #, the runs kept in the
// log (those since the page opened or the plot was last cleared; run_log.js says
// which it leaves out and why), the plot's interval when one was set, and the
// sections open (plot, table, method, each asked through its view's handle). The
// address is shown in a read-only field, selected, and copied to the clipboard
// where the browser allows it (clipboard.js): the note beside it says "Copied"
// only once the clipboard has taken it.
//
// A page opened with a lecture link, and a page whose fragment changes to one
// (a course page's links to the same file, one after another), shows its runs:
// each is a run of the program (the first one the page's own first run; on a
// change of fragment, the plot is cleared first and a fresh run started, so
// that the page shows what opening the link shows), and its lines are sent, each
// when the program waits, through the console as if typed: echoed, in the
// history, in the log. The plot and the table take each run from the program's
// output as for any run. After the last run, the interval is set and the
// sections named opened, the others closed. While a link replays, typing is held
// off: what is typed is dropped, as when no program runs, and the note says so
// from the start; Stop or Run again (or Ctrl-C) end the replay and give the
// console back.
//
// A fragment that is not a lecture link (share_link.js's checks: its length
// first, then its version, runs, lines, characters, interval and sections)
// shows nothing: no line is sent and no run started beyond the page's own first
// one, which waits for the user as on any opening. The note says why, in the
// sentence decodeLink gives. The note (#link-note) is a polite live region and
// always in the page, so that screen readers hear its changes; every text goes
// into the page as text, never as markup.
import { copyText } from "./clipboard.js";
import { $ } from "./element.js";
import { decodeLink, lectureLink, SECTIONS } from "./share_link.js";
import { linkRuns, clearRuns } from "./run_log.js";
import * as replay from "./replay.js";

const plural = (count, word) => `${count} ${word}${count === 1 ? "" : "s"}`;

// `plot`: the plot's view (its interval read and set, its runs cleared);
// `sections`: the views' folds by name (plot, table, method); `log`:
// the runs typed (run_log.js); `run`: the console's start() (as Run again,
// without ending a replay) and type(line) (a line sent with its line end, as
// Enter sends it).
/**
 * @param {{plot: {clear: () => void, getInterval: () => number[] | null, setInterval: (interval: number[]) => void},
 *   sections: Record<string, import("./element.js").Fold>, log: import("./run_log.js").RunLog,
 *   run: {start: () => void, type: (line: string) => void}}} parts
 */
export function mountLink({plot, sections, log, run}) {
  const note = $("link-note");
  const field = $("link-field");
  const address = $("link-address");
  let replaying = null;  // the replay going on (replay.js), or null
  let after = null;  // the state whose interval and sections are set after the runs

  // The note's text; a problem is shown as one.
  const say = (text, problem = false) => {
    note.textContent = text;
    note.classList.toggle("problem", problem);
  };

  function finish() {
    const {runs} = replay.progress(replaying);
    replaying = null;
    settle(after);
    say(`This lecture link's ${plural(runs, "run")} ${runs === 1 ? "is" : "are"} shown.`);
  }

  // The interval and the sections a link names.
  function settle(state) {
    if (state.interval !== null) plot.setInterval(state.interval);
    for (const name of SECTIONS) {
      sections[name].setOpen(state.open.includes(name));
    }
  }

  // Does what the replay answers.
  function answer(step) {
    if (step.send !== undefined) {
      run.type(step.send);
    } else if (step.next) {
      run.start();
    } else if (step.done && replaying !== null) {
      finish();
    }
  }

  // Shows the link in `fragment`; `fresh`: the page is already in use, and
  // starts afresh for it.
  function show(fragment, fresh) {
    const read = decodeLink(fragment);
    if (read.problem !== undefined) {
      say(`Nothing from this lecture link was run. ${read.problem}`, true);
      return;
    }
    const state = read.state;
    if (state === null) return;
    if (state.runs.length === 0) {
      settle(state);
      say("This lecture link holds no runs: its interval and sections are set.");
      return;
    }
    replaying = replay.makeReplay(state.runs);
    after = state;
    say(`Showing this lecture link: ${plural(state.runs.length, "run")}, typed in as they were. ` +
      "Until they are shown, what is typed is not taken.");
    if (fresh) {
      plot.clear();
      run.start();
      clearRuns(log);
    }
  }

  async function makeLink() {
    const {runs, leftOut} = linkRuns(log);
    const open = SECTIONS.filter((name) => sections[name].isOpen());
    const made = lectureLink(location.href, {runs, interval: plot.getInterval(), open});
    if (made.problem !== undefined) {
      field.hidden = true;
      say(`No link was made. ${made.problem}`, true);
      return;
    }
    const holds = `It holds ${plural(runs.length, "run")}.`;
    field.hidden = false;
    address.value = made.link;
    const copied = await copyText(address, made.link);
    say([copied ? `Copied the link to the clipboard. ${holds}` : `The link is selected: copy it (Ctrl-C). ${holds}`,
      ...leftOut].join(" "));
  }

  $("make-link").addEventListener("click", makeLink);
  addEventListener("hashchange", () => {
    replaying = null;
    show(location.hash, true);
  });

  return {
    // Whether a link's runs are being typed in: the console holds typing off.
    replaying: () => replaying !== null,
    // The program waits for input, or its run ended (exit, failure, or Stop).
    waiting() {
      if (replaying !== null) answer(replay.waiting(replaying));
    },
    ended() {
      if (replaying !== null) answer(replay.ended(replaying));
    },
    // The user took the console back (Stop, Ctrl-C, Run again): the replay ends
    // where it is.
    abandon() {
      if (replaying === null) return;
      const {run: at, runs} = replay.progress(replaying);
      replaying = null;
      say(`Stopped showing this lecture link at run ${at} of ${runs}.`);
    },
    // The page has started its first run: the link it was opened with, if any.
    opened() {
      show(location.hash, false);
    },
  };
}

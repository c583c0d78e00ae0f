// The console's line history, as GNU Readline keeps it at a terminal: ↑ and ↓
// bring back earlier lines into the line being typed, where they can be edited;
// nothing is sent until Enter. No page in here: the console (page.js) keeps one
// history while the page is open, across runs of the program, and tells it the
// keys; tests/web/history_test.mjs tests it under Node.
//
//   makeHistory({size, longest})  a history with no lines; it keeps the last
//                                 `size` lines (500), of at most `longest`
//                                 characters each (1024)
//   older(history, text)          ↑: `text` is what the line holds now; gives the
//                                 text to show in its place, or null when there is
//                                 nothing older (the line stays as it is)
//   newer(history, text)          ↓: the same, the other way; past the newest line
//                                 it gives back the draft, the line as it was
//                                 being typed before the first ↑; null when the
//                                 draft is already shown
//   commit(history, line)         Enter (or Ctrl-D sending a line): records
//                                 `line`, the text sent, and goes back to a new,
//                                 empty draft
//   lines(history)                the recorded lines, oldest first
//
// As Readline does (with revert-all-at-newline on): the first ↑ saves the line
// being typed as the draft; a recalled line edited and left with ↑ or ↓ keeps its
// edits while the user moves about the history, and the edited text is what Enter
// sends and records; at Enter every recalled line goes back to what was recorded.
// An empty line (the Enter that answers "Press enter to continue") is not
// recorded; a line the same as the one before is, as bash records it by default.
// A line longer than `longest` is not recorded at all: recalled cut, it would
// send what was never typed.
//
// A history is a plain object that these functions change in place.

export function makeHistory({size = 500, longest = 1024} = {}) {
  // `at` is the position shown: an index into `recorded`, or recorded.length for
  // the draft. `edited` holds the edits of recalled lines, by index.
  return {size, longest, recorded: [], at: 0, draft: "", edited: new Map()};
}

export function lines(history) {
  return history.recorded.slice();
}

// The text shown at position `at`: the draft, a recalled line's edit, or the line.
function shown(history, at) {
  if (at === history.recorded.length) return history.draft;
  return history.edited.has(at) ? history.edited.get(at) : history.recorded[at];
}

// Keeps what the line holds now as the text of the position shown.
function keep(history, text) {
  const {recorded, at} = history;
  if (at === recorded.length) history.draft = text;
  else if (text === recorded[at]) history.edited.delete(at);
  else history.edited.set(at, text);
}

function move(history, text, by) {
  keep(history, text);
  const to = history.at + by;
  if (to < 0 || to > history.recorded.length) return null;
  history.at = to;
  return shown(history, to);
}

export function older(history, text) {
  return move(history, text, -1);
}

export function newer(history, text) {
  return move(history, text, 1);
}

export function commit(history, line) {
  const {recorded} = history;
  if (line !== "" && line.length <= history.longest) {
    recorded.push(line);
    if (recorded.length > history.size) recorded.splice(0, recorded.length - history.size);
  }
  history.edited.clear();
  history.draft = "";
  history.at = recorded.length;
}

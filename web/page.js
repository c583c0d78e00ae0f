// The page: a console for the program, which runs in a Web Worker (worker.js).
//
// #transcript holds what a terminal would show: the program's standard output,
// the typed input echoed as a terminal echoes it (the line being typed included),
// and its standard error, each in a span of its own kind. A line longer than
// HEAD + TAIL bytes is shown as its first HEAD and last TAIL bytes with a note
// between them of how many are left out; the first CAP bytes of standard output
// can be downloaded as they were written. The plot (plot.js) and the table of
// coefficients (coefficient_table.js) are told of each start and handed each
// whole run once: what the program read and computed (the worker's record,
// dialogue_record.js) with the run's series line (read once here from the
// standard output), whichever came first; and nothing else.
//
// Screen readers get the transcript's twin, #spoken (role=log, a polite live
// region, not shown, not in a selection to copy), and not #transcript itself
// (aria-hidden): what the program writes goes there in its spoken form
// (spoken.js: "minus" for "-", "x to the power 3" for "x^3", ...), as screen
// readers speak a live region with its punctuation left out. All that is said at
// once is one paragraph of it, added when the program waits for input or ends
// or a line's middle is left out: Orca says only the last of several objects
// added close together, and Chromium, given a growing text, reported it all as
// removed and inserted again, and Orca read it all again. What is typed is not in
// it, as the screen reader's key echo speaks it; the note of a long line's
// left-out bytes changes at most once a second and at the line's end. It has no
// label, which a screen reader would say before each paragraph. The end of a run
// ("exit status N", "stopped") is said in it, not by #status, which counts bytes
// as they come; after it, in the same paragraph, the texts given during the run
// to announceOnce(text), so that none comes between a prompt and its answer: the
// plot's and the table's summaries, whenever their views show a new one.
//
// The lines sent are kept in a history for as long as the page is open, across
// runs (history.js): ↑ and ↓ bring them back into the line being typed, where they
// can be edited, and nothing is sent until Enter. On a touch screen the buttons ↑
// and ↓ at the footer's end, next to the on-screen keyboard, do the same; shown
// only where there is a coarse pointer, they keep the focus where it is, as the
// other buttons do, so that a keyboard that is up stays up. The lines sent in
// each run are kept too (run_log.js), for the Link control, and a page opened
// with a lecture link types its runs in again (lecture_link.js); meanwhile what
// is typed is dropped.
//
// Each run's worker comes from program_start.js, the first run's started with
// the page, before its body was parsed; this module is set up once the body is
// there and that worker has been given the module (start.js, the page's entry).
import { mountTable } from "./coefficient_table.js";
import { commit, makeHistory, newer, older } from "./history.js";
import { mountLink } from "./lecture_link.js";
import { appendBreakable } from "./line_breaks.js";
import { mountMethod } from "./method_view.js";
import { mountPlot } from "./plot.js";
import { CAP, HEAD, TAIL, compiled, takeWorker } from "./program_start.js";
import { seriesLineReader } from "./program_output.js";
import { joinRun } from "./run_join.js";
import { clearRuns, makeRunLog, sentLine, sentWithoutEnd, startRun } from "./run_log.js";
import { saveFile } from "./save_file.js";
import { mountScrollCue } from "./scroll_cue.js";
import { speak } from "./spoken.js";

const $ = (id) => document.getElementById(id);
const body = document.body;
const screen = $("screen");
const transcript = $("transcript");
const line = $("line");  // the line being typed, not yet sent
const cursor = $("cursor");
const keys = $("keys");  // where typing goes
const status = $("status");
const footer = status.parentElement;
const downloadButton = $("download");
const downloadNote = $("download-note");
const encoder = new TextEncoder();

const spoken = $("spoken");

let worker = null;
let running = false;
let capture = [];  // the first CAP bytes of standard output
let written = 0;  // bytes of standard output in all
let notes = {};  // fd: {span, twin, count, shown, shownAt} of a line being left out, while it grows
let readSeriesLine = null;  // the run's series line from its output (program_output.js)
let run = null;  // this run's record and series line, joined (run_join.js)
let unsaid = "";  // output not yet in #spoken
let announcements = [];  // texts for announceOnce to say at the run's end
const NOTE_INTERVAL_MS = 1000;  // the note changes at most this often, and at the line's end

function setStatus(text, ended) {
  status.textContent = text;
  footer.classList.toggle("ended", ended);
  // Ctrl-D and Stop are for a running program, and so is the history.
  $("end-input").disabled = ended;
  $("stop").disabled = ended;
  $("history-older").disabled = ended;
  $("history-newer").disabled = ended;
}

function formatCount(count) {
  return count.toLocaleString("en-US");
}

// Appends text of a kind ("out", "err", "typed") before the line being typed.
// The program's standard output wraps only where line_breaks.js lets it.
function append(text, kind) {
  if (text === "") return;
  let span = line.previousSibling;
  if (span === null || span.className !== kind) {
    span = document.createElement("span");
    span.className = kind;
    transcript.insertBefore(span, line);
  }
  if (kind === "out") {
    appendBreakable(span, text);
  } else if (span.firstChild === null) {
    span.textContent = text;
  } else {
    span.firstChild.appendData(text);
  }
}

// #spoken gets one paragraph for all that is to be said at once, as Orca says
// only the last of several objects added close together: the spoken form of
// each line of `texts` that is not blank, one a line, then the element `more`.
function say(texts, more = null) {
  const lines = texts.flatMap((text) => text.split("\n")).filter((line) => line.trim() !== "");
  if (lines.length === 0 && more === null) return;
  const piece = document.createElement("p");
  piece.textContent = lines.map(speak).join("\n");
  if (more !== null) piece.append(lines.length > 0 ? "\n" : "", more);
  spoken.append(piece);
}

// Output is said when the program waits or ends or a line's middle is left out
// (the program's every line is followed by one of these soon), and, while it
// writes on, its whole lines once they are more than HEAD bytes. Not sooner:
// Orca skips a piece when the next one comes before it has got to it, which a
// busy machine makes seconds.
function sayLater(text) {
  unsaid += text;
  if (unsaid.length <= HEAD) return;
  const end = unsaid.lastIndexOf("\n") + 1;
  say([unsaid.slice(0, end)]);
  unsaid = unsaid.slice(end);
}
function sayUnsaid(texts = [], more = null) {
  say([unsaid, ...texts], more);
  unsaid = "";
}

function announceOnce(text) {
  if (running) {
    announcements.push(text);
  } else {
    say([text]);
  }
}

function writeNote(note) {
  note.span.textContent = note.twin.textContent = `… ${formatCount(note.count)} bytes of this line left out here …`;
  note.shown = note.count;
  note.shownAt = performance.now();
}

function showOmitted(fd, count) {
  let note = notes[fd];
  if (note === undefined) {
    const span = document.createElement("span");
    span.className = "omitted";
    transcript.insertBefore(span, line);
    const twin = document.createElement("span");
    note = notes[fd] = {span, twin, count, shown: 0, shownAt: 0};
    writeNote(note);
    sayUnsaid([], twin);
  }
  note.count = count;
  if (performance.now() - note.shownAt >= NOTE_INTERVAL_MS) writeNote(note);
}

// The line's end, or the run's: the note says the final count.
function finishNote(fd) {
  const note = notes[fd];
  if (note === undefined) return;
  if (note.shown !== note.count) writeNote(note);
  delete notes[fd];
}

// Keeps the end of the transcript in view while it grows, unless the reader has
// scrolled back.
let following = true;
let scrollPending = false;
let placed = -1;  // where the page itself last scrolled the console to
screen.addEventListener("scroll", () => {
  // The page's own scrolling is reported late, when more may have been written
  // or the console been made shorter: only the reader's counts.
  if (screen.scrollTop === placed) return;
  following = screen.scrollTop + screen.clientHeight >= screen.scrollHeight - 8;
});
function placeKeys() {
  // The hidden input sits at the cursor, so that the browser keeps it (and the
  // on-screen keyboard's text) in view.
  keys.style.left = `${cursor.offsetLeft}px`;
  keys.style.top = `${cursor.offsetTop}px`;
}
function afterChange() {
  if (scrollPending) return;
  scrollPending = true;
  requestAnimationFrame(() => {
    scrollPending = false;
    placeKeys();
    if (!following) return;
    screen.scrollTop = screen.scrollHeight;
    placed = screen.scrollTop;
  });
}
// And while the console's height changes under it: an on-screen keyboard
// coming up, the views appearing below it or beside it.
new ResizeObserver(afterChange).observe(screen);

function updateDownload() {
  downloadButton.disabled = written === 0;
  downloadNote.textContent = written > CAP
    ? `(the download holds the first ${formatCount(CAP)} of ${formatCount(written)} bytes written)`
    : "";
}

// After the run's end, beside its status, what it means and how to start again,
// in words: a student reads "exit status 0" as nothing, and what is typed then
// goes nowhere. Said to a screen reader too when something is typed after the end.
const endNote = document.createElement("span");
endNote.id = "end-note";
status.after(" ", endNote);
let endNoteSaid = false;
function endWords(text) {
  const code = /^exit status (\d+)$/.exec(text)?.[1];
  const what = code === undefined ? (text === "stopped" ? "You stopped the program." : "")
    : code === "0" ? "0 means the program finished with no error."
    : `${code} means the program ended with an error, which its message above says.`;
  return `${what} To start again, press Run again.`.trim();
}
function typedAfterEnd() {
  if (running || endNoteSaid || endNote.textContent === "") return;
  endNoteSaid = true;
  endNote.textContent = `The program has ended: what is typed goes nowhere. ${endNote.textContent}`;
  say([endNote.textContent]);
}

function ended(text) {
  running = false;
  endNote.textContent = endWords(text);
  endNoteSaid = false;
  finishNote(1);
  finishNote(2);
  sayUnsaid([text, ...announcements]);
  announcements = [];
  body.classList.remove("live");
  // What was typed and not sent stays on the screen, as at a terminal.
  append(line.textContent, "typed");
  newLine();
  if (worker !== null) worker.terminate();
  worker = null;
  setStatus(text, true);
  updateDownload();
  afterChange();
  link.ended();
}

// The table and the method scroll sideways where the screen is too narrow for
// them, and then say so.
mountScrollCue($("table-scroll"), $("table-scroll-cue"));
mountScrollCue($("method-math"), $("method-math-cue"));

// The views, each handed every whole run once (run_join.js).
const plot = mountPlot();
const table = mountTable();
const method = mountMethod();
function showRun(whole) {
  plot.show(whole);
  table.show(whole);
  method.show(whole);
}

// The lines sent, for ↑ and ↓ (history.js) and, run by run, for a lecture link
// (run_log.js); the plot's Clear leaves the runs it removes out of a link.
const lineHistory = makeHistory();
const log = makeRunLog();
$("plot-clear").addEventListener("click", () => clearRuns(log));
const link = mountLink({plot, log, run: {start, type: sendLine}});

function onMessage(event) {
  const message = event.data;
  if (message.type === "show") {
    for (const item of message.items) {
      const seriesLine = item.fd === 1 ? readSeriesLine(item.text) : null;  // text undefined: a line's middle left out
      if (seriesLine !== null) run.line(seriesLine);
      if (item.text !== undefined) {
        finishNote(item.fd);
        append(item.text, item.fd === 2 ? "err" : "out");
        sayLater(item.text);
      } else {
        showOmitted(item.fd, item.omitted);
      }
    }
    for (const chunk of message.capture) capture.push(chunk);
    written = message.written;
    if (running) setStatus(written > HEAD + TAIL ? `running: ${formatCount(written)} bytes written` : "running", false);
    updateDownload();
    afterChange();
  } else if (message.type === "record") {
    run.record(message.record);
  } else if (message.type === "waiting") {
    sayUnsaid();
    setStatus("waiting for input", false);
    link.waiting();
  } else if (message.type === "exit") {
    ended(`exit status ${message.status}`);
  } else if (message.type === "fault") {
    ended(`the program failed: ${message.message}`);
  }
}

function onError(event) {
  ended(`the page's runtime failed: ${event.message}`);
}

function start() {
  if (worker !== null) worker.terminate();
  for (const node of Array.from(transcript.childNodes)) {
    if (node !== line && node !== cursor) node.remove();
  }
  spoken.textContent = "";
  // What a run ended by this one had still to say comes first in the next
  // paragraph, not in one of its own that the next could cut short.
  unsaid = announcements.map((text) => text + "\n").join("");
  announcements = [];
  newLine();
  capture = [];
  written = 0;
  notes = {};
  // The transcript emptied is scrolled to its top by the page itself, so that the
  // scroll this reports, which may come after more is written, is not taken for
  // the reader's.
  following = true;
  screen.scrollTop = 0;
  placed = screen.scrollTop;
  running = true;
  body.classList.add("live");
  setStatus("running", false);
  endNote.textContent = "";
  updateDownload();
  readSeriesLine = seriesLineReader();
  run = joinRun(showRun);
  startRun(log);
  table.start();
  const {worker: started, said} = takeWorker();
  worker = started;
  worker.onmessage = onMessage;
  worker.onerror = onError;
  compiled.catch((error) => { if (worker === started) ended(`this browser cannot run the program: ${error}`); });
  typeHere();
  afterChange();
  // What the first run's worker said before the console was there, as if now.
  for (const event of said) {
    if (worker !== started) break;
    (event.type === "message" ? onMessage : onError)(event);
  }
}

// A terminal's line discipline: text typed is echoed and held until Enter sends
// the line; Ctrl-D sends what is held, or, on an empty line, ends the input.
function send(text) {
  append(text, "typed");
  worker.postMessage({type: "input", bytes: encoder.encode(text)});
}

// Whether what is typed goes to the program: not when none runs, nor while a
// lecture link's runs are typed in.
const accepting = () => running && !link.replaying();

// The line being typed emptied, and the history's place with it: the next ↑
// starts from the newest line again (an empty line recorded is none).
function newLine() {
  keys.value = "";
  line.textContent = "";
  commit(lineHistory, "");
}

// A line sent with its line end: kept in the history and in the run's log.
function sendLine(text) {
  commit(lineHistory, text);
  sentLine(log, text);
  send(text + "\n");
}

function enter() {
  const text = keys.value;
  newLine();
  typedAfterEnd();
  if (accepting()) sendLine(text);
  afterChange();
}

function endInput() {
  if (!accepting()) return;
  const text = keys.value;
  newLine();
  commit(lineHistory, text);
  sentWithoutEnd(log);
  if (text !== "") {
    send(text);
  } else {
    worker.postMessage({type: "end"});
  }
  afterChange();
}

function stop(echo) {
  if (!running) return;
  link.abandon();
  append(line.textContent + echo, "typed");
  line.textContent = "";
  ended("stopped");
}

// ↑ and ↓: the line shows the text the history gives, as if typed, the caret at
// its end; where there is nothing further, the line stays as it is.
function recall(move) {
  if (!accepting()) return;
  const text = move(lineHistory, keys.value);
  if (text === null) return;
  keys.value = text;
  keys.setSelectionRange(text.length, text.length);
  line.textContent = text;
  afterChange();
}

// Whether text is selected to copy: in the page, or in the field typed into,
// whose selection Firefox's getSelection() does not see.
const selected = () => String(getSelection()) !== "" || keys.selectionStart !== keys.selectionEnd;

keys.addEventListener("keydown", (event) => {
  if (event.isComposing) return;
  const plainCtrl = event.ctrlKey && !event.altKey && !event.metaKey;
  const plain = !event.ctrlKey && !event.altKey && !event.metaKey && !event.shiftKey;
  if (event.key === "Enter") {
    event.preventDefault();
    enter();
    consoleInView();
  } else if (plain && (event.key === "ArrowUp" || event.key === "ArrowDown")) {
    event.preventDefault();
    recall(event.key === "ArrowUp" ? older : newer);
  } else if (plainCtrl && (event.key === "d" || event.key === "D")) {
    event.preventDefault();
    endInput();
  } else if (plainCtrl && (event.key === "c" || event.key === "C") && !selected()) {
    // As at a terminal, when there is nothing selected to copy.
    event.preventDefault();
    stop("^C");
  }
});
// Text arrives here however it is typed (keys, an on-screen keyboard, pasting);
// line ends within it (a phone's Enter, pasted lines) send lines.
keys.addEventListener("input", () => {
  if (!accepting()) {
    keys.value = "";
    typedAfterEnd();
    return;
  }
  const lines = keys.value.split(/\r\n|\r|\n/);
  keys.value = lines.pop();
  for (const text of lines) sendLine(text);
  line.textContent = keys.value;
  afterChange();
  consoleInView();
});
keys.addEventListener("focus", () => body.classList.add("focused"));
keys.addEventListener("blur", () => body.classList.remove("focused"));
// Given the focus before this module was set up (start.js).
body.classList.toggle("focused", document.activeElement === keys);

// A click or tap on the console types there, unless it selected text to copy.
screen.addEventListener("mouseup", () => {
  if (!selected()) keys.focus();
});

// The buttons do not take the focus from where typing goes, and give it back
// after a click; not after a tap, which would bring a phone's keyboard up.
let tapped = false;
for (const button of document.querySelectorAll("nav button, footer button")) {
  button.addEventListener("mousedown", (event) => event.preventDefault());
  button.addEventListener("pointerdown", (event) => { tapped = event.pointerType === "touch"; });
}
function typeHere() {
  if (!tapped) keys.focus();
}
$("end-input").addEventListener("click", () => {
  endInput();
  typeHere();
});
$("stop").addEventListener("click", () => {
  stop("");
  typeHere();
});
$("run-again").addEventListener("click", () => {
  link.abandon();
  start();
});
$("history-older").addEventListener("click", () => {
  recall(older);
  typeHere();
});
$("history-newer").addEventListener("click", () => {
  recall(newer);
  typeHere();
});
downloadButton.addEventListener("click", () => {
  saveFile(capture, "text/plain", "series-solver-output.txt");
  typeHere();
});

// On a phone the on-screen keyboard covers the bottom of the page, where the
// prompt being answered is. Where the browser does not shrink the page for it
// (the viewport's interactive-widget=resizes-content asks that of those that
// can), the page is fitted to what is visible (not while it is zoomed in), and
// the line being typed is scrolled into view.
if (window.visualViewport) {
  visualViewport.addEventListener("resize", () => {
    if (visualViewport.scale === 1) {
      document.documentElement.style.setProperty("--visible", `${visualViewport.height}px`);
    } else {
      document.documentElement.style.removeProperty("--visible");
    }
    if (document.activeElement === keys) requestAnimationFrame(() => cursor.scrollIntoView({block: "nearest"}));
  });
}

// The page scrolls as a document, the views under the console (page.css): what
// is typed brings the console back into view when the page has been scrolled
// to a view, as a terminal's window comes to the front.
const consoleColumn = $("console");
function consoleInView() {
  const box = consoleColumn.getBoundingClientRect();
  const visible = window.visualViewport ? visualViewport.height : innerHeight;
  if (box.top < -1 || box.bottom > visible + 1) consoleColumn.scrollIntoView({block: "nearest"});
}

// Printed, both views are open, whatever is closed on the screen; as they were after.
let closedForPrint = [];
addEventListener("beforeprint", () => {
  closedForPrint = Array.from(document.querySelectorAll("#views details:not([open])"));
  for (const details of closedForPrint) details.open = true;
});
addEventListener("afterprint", () => {
  for (const details of closedForPrint) details.open = false;
  closedForPrint = [];
});

// The plot's and the table of coefficients' summaries, each said once for each
// new one while its view is shown, the plot's first.
const summaries = [["plot", "plot-summary"], ["table", "table-summary"]]
  .map(([view, id]) => ({view: $(view), text: $(id), said: ""}));
const summaryWatch = new MutationObserver(() => {
  for (const summary of summaries) {
    const text = summary.view.hidden ? "" : summary.text.textContent;
    if (text !== "" && text !== summary.said) announceOnce(text);
    summary.said = text;
  }
});
for (const {text} of summaries) summaryWatch.observe(text, {childList: true, characterData: true, subtree: true});

// The lecture link the page was opened with, if any: its first run is the one
// started now, whose worker may be waiting for input already.
link.opened();
try {
  start();
} catch (error) {
  ended(`this browser cannot run the program: ${error}`);
}
performance.mark("console ready");

// The page: the wiring of the console for the program (run in a Web Worker,
// worker.js) and of the views of its runs, and the runs themselves. Each part
// holds its own state and elements, and is given the others' handles or
// callbacks here: the transcript (transcript.js), the screen reader's log
// (spoken_log.js), the status line (status_line.js), the line discipline with
// its history (line_discipline.js), the console in the window (viewport.js);
// the plot, the table and the method, each handed every whole run once
// (run_join.js), their summaries said through a callback; the lecture link,
// which starts runs and types into them through the console's calls. Set up
// once the body is there and the first run's worker, started with the page
// (program_start.js), has been given the module (start.js).
import { mountCheck } from "./check_view.js";
import { mountTable } from "./coefficient_table.js";
import { $ } from "./element.js";
import { mountLink } from "./lecture_link.js";
import { mountLineDiscipline } from "./line_discipline.js";
import { mountMethod } from "./method_view.js";
import { countText } from "./number_text.js";
import { HEAD, TAIL } from "./output_bounds.js";
import { mountPlot } from "./plot.js";
import { compiled, takeWorker } from "./program_start.js";
import { seriesLineReader } from "./program_output.js";
import { joinRun } from "./run_join.js";
import { clearRuns, lastLines, makeRunLog, startRun } from "./run_log.js";
import { mountSpokenLog } from "./spoken_log.js";
import { mountStatusLine } from "./status_line.js";
import { mountTranscript } from "./transcript.js";
import { mountViewport } from "./viewport.js";

/** @type {Worker | null} */
let worker = null;
let running = false;
let readSeriesLine = seriesLineReader();  // the run's series line from its output
let run = joinRun(() => {});  // this run's record and series line, joined
const encoder = new TextEncoder();
const log = makeRunLog();  // the lines sent in each run, for a lecture link

const spoken = mountSpokenLog();
const transcript = mountTranscript({onNote: (twin) => spoken.sayUnsaid([], twin), onSaved: () => viewport.typeHere()});
const status = mountStatusLine({
  onSay: (text) => spoken.say([text]),
  // Stop, Ctrl-D and the history are for a running program.
  onEnded: (end) => { $("stop").disabled = end; lines.enable(!end); },
});
const plot = mountPlot({onClear: () => clearRuns(log), onSummary: spoken.announce});
const table = mountTable({onSummary: spoken.announce});
const method = mountMethod();
const check = mountCheck({lastEntries: () => lastLines(log)});
const lines = mountLineDiscipline({
  log, show: transcript.typing, stop, typed: status.typed,
  accepting: () => running && !link.replaying(),  // typing goes to a running program, not to a replay
  send: (text) => { transcript.append(text, "typed"); worker.postMessage({type: "input", bytes: encoder.encode(text)}); },
  endInput: () => worker.postMessage({type: "end"}),
  changed: () => viewport.follow(), typing: () => viewport.inView(), typeHere: () => viewport.typeHere(),
});
const viewport = mountViewport({placed: () => lines.placeAt(transcript.caret()), showCaret: transcript.showCaret,
  typingHasFocus: lines.hasFocus, focusTyping: lines.focus, pointed: lines.pointed, views: [plot, table, method]});
const link = mountLink({plot, sections: {plot, table, method}, log, run: {start, type: lines.sendLine}});

/** @param {string} text */
function ended(text) {
  running = false;
  transcript.ended();
  spoken.ended(text);
  document.body.classList.remove("live");
  transcript.keepTyped();
  lines.newLine();
  worker?.terminate();
  worker = null;
  status.set(text, true);
  viewport.follow();
  link.ended();
  check.runEnded();
}

/** @param {MessageEvent} event */
function onMessage(event) {
  const message = event.data;
  if (message.type === "show") {
    for (const item of message.items) {
      const seriesLine = item.fd === 1 ? readSeriesLine(item.text) : null;  // text undefined: a line's middle left out
      if (seriesLine !== null) run.line(seriesLine);
      transcript.item(item);
      if (item.text !== undefined) spoken.later(item.text);
    }
    const written = transcript.kept(message.capture, message.written);
    if (running) status.set(written > HEAD + TAIL ? `running: ${countText(written)} bytes written` : "running", false);
    viewport.follow();
  } else if (message.type === "record") {
    run.record(message.record);
  } else if (message.type === "waiting") {
    spoken.sayUnsaid();
    status.set("waiting for input", false);
    link.waiting();
  } else if (message.type === "exit") {
    ended(`exit status ${message.status}`);
  } else if (message.type === "fault") {
    ended(`the program failed: ${message.message}`);
  }
}

/** @param {ErrorEvent} event */
const onError = (event) => ended(`the page's runtime failed: ${event.message}`);

function start() {
  worker?.terminate();
  transcript.clear();
  spoken.started();
  lines.newLine();
  viewport.restart();
  running = true;
  document.body.classList.add("live");
  status.set("running", false);
  readSeriesLine = seriesLineReader();
  run = joinRun((whole) => [plot, table, method].forEach((view) => view.show(whole)));
  startRun(log);
  table.start();
  const {worker: started, said} = takeWorker();
  worker = started;
  worker.onmessage = onMessage;
  worker.onerror = onError;
  compiled.catch((error) => { if (worker === started) ended(`this browser cannot run the program: ${error}`); });
  viewport.typeHere();
  viewport.follow();
  // What the first run's worker said before the console was there, as if now.
  for (const event of said) {
    if (worker !== started) break;
    (event.type === "message" ? onMessage : onError)(event);
  }
}

/** Stop or Ctrl-C: the program ended, what was typed kept, then `echo`.
 * @param {string} echo */
function stop(echo) {
  if (!running) return;
  link.abandon();
  transcript.keepTyped(echo);
  ended("stopped");
}

$("stop").addEventListener("click", () => { stop(""); viewport.typeHere(); });
$("run-again").addEventListener("click", () => { link.abandon(); start(); });

// The lecture link the page was opened with, if any: its first run is the one
// started now, whose worker may be waiting for input already.
link.opened();
try {
  start();
} catch (error) {
  ended(`this browser cannot run the program: ${error}`);
}
performance.mark("console ready");

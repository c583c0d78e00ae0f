// The transcript, #transcript: what a terminal would show. The program's
// standard output, the typed input echoed as a terminal echoes it (the line
// being typed included, #line, with the cursor after it) and its standard error,
// each in a span of its own kind. The output wraps only where line_breaks.js
// lets it. A line longer than HEAD + TAIL bytes (output_bounds.js) comes from
// the worker as its first HEAD and last TAIL bytes, with a note between them of
// how many are left out, which changes at most once a second and at the line's
// end; each note has a twin, handed to `onNote` once, for the screen reader's
// log. The first CAP bytes of standard output are kept, and Download saves them.
import { $ } from "./element.js";
import { appendBreakable } from "./line_breaks.js";
import { countText } from "./number_text.js";
import { CAP } from "./output_bounds.js";
import { saveFile } from "./save_file.js";

const NOTE_INTERVAL_MS = 1000;  // the note changes at most this often, and at the line's end

/** @typedef {{span: HTMLElement, twin: HTMLElement, count: number, shown: number, shownAt: number}} Note */

/**
 * The transcript; `onNote(twin)`: a note of left-out bytes began, and `twin` is
 * its copy for the screen reader's log, kept equal to it; `onSaved()`: Download
 * was pressed, and the output saved.
 * @param {{onNote: (twin: HTMLElement) => void, onSaved: () => void}} callbacks
 */
export function mountTranscript({onNote, onSaved}) {
  const transcript = $("transcript");
  const line = $("line");  // the line being typed, not yet sent
  const cursor = $("cursor");
  const downloadButton = $("download");
  const downloadNote = $("download-note");
  /** @type {Uint8Array[]} */
  let capture = [];  // the first CAP bytes of standard output
  let written = 0;  // bytes of standard output in all
  /** @type {Record<number, Note>} */
  let notes = {};  // by fd, the note of a line being left out, while it grows

  /** Appends text of a kind ("out", "err", "typed") before the line being typed.
   * @param {string} text @param {string} kind */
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

  /** @param {Note} note */
  function writeNote(note) {
    note.span.textContent = note.twin.textContent = `… ${countText(note.count)} bytes of this line left out here …`;
    note.shown = note.count;
    note.shownAt = performance.now();
  }

  /** @param {number} fd @param {number} count */
  function showOmitted(fd, count) {
    let note = notes[fd];
    if (note === undefined) {
      const span = document.createElement("span");
      span.className = "omitted";
      transcript.insertBefore(span, line);
      const twin = document.createElement("span");
      note = notes[fd] = {span, twin, count, shown: 0, shownAt: 0};
      writeNote(note);
      onNote(twin);
    }
    note.count = count;
    if (performance.now() - note.shownAt >= NOTE_INTERVAL_MS) writeNote(note);
  }

  /** The line's end, or the run's: the note says the final count.
   * @param {number} fd */
  function finishNote(fd) {
    const note = notes[fd];
    if (note === undefined) return;
    if (note.shown !== note.count) writeNote(note);
    delete notes[fd];
  }

  function updateDownload() {
    downloadButton.disabled = written === 0;
    downloadNote.textContent = written > CAP
      ? `(the download holds the first ${countText(CAP)} of ${countText(written)} bytes written)`
      : "";
  }

  downloadButton.addEventListener("click", () => {
    saveFile(capture, "text/plain", "series-solver-output.txt");
    onSaved();
  });

  return {
    // A run starts: the transcript emptied but for the line being typed.
    clear() {
      for (const node of Array.from(transcript.childNodes)) {
        if (node !== line && node !== cursor) node.remove();
      }
      capture = [];
      written = 0;
      notes = {};
      updateDownload();
    },
    append,
    /** One item of the worker's report: a piece of a line, or the count of a
     * line's bytes left out so far.
     * @param {{fd: number, text?: string, omitted?: number}} item */
    item(item) {
      if (item.text !== undefined) {
        finishNote(item.fd);
        append(item.text, item.fd === 2 ? "err" : "out");
      } else {
        showOmitted(item.fd, item.omitted);
      }
    },
    /** The report's bytes of standard output kept, and the count written in all,
     * which it gives back.
     * @param {Uint8Array[]} chunks @param {number} count */
    kept(chunks, count) {
      for (const chunk of chunks) capture.push(chunk);
      written = count;
      updateDownload();
      return written;
    },
    // The run ended: each note says its final count.
    ended() {
      finishNote(1);
      finishNote(2);
      updateDownload();
    },
    /** The line being typed shows `text`. @param {string} text */
    typing(text) {
      line.textContent = text;
    },
    /** What is typed and not sent stays on the screen, as at a terminal, then
     * `echo` (Ctrl-C's "^C"); the line being typed is emptied.
     * @param {string} echo */
    keepTyped(echo = "") {
      append(line.textContent + echo, "typed");
      line.textContent = "";
    },
    // Where the cursor is in the console's scrolled content, and bringing it
    // into what is visible.
    caret: () => ({left: cursor.offsetLeft, top: cursor.offsetTop}),
    showCaret: () => cursor.scrollIntoView({block: "nearest"}),
  };
}

// The check of a program's output in the page: the entries (those of the
// console's last run, until they are edited or another run ends), the text the
// student's program printed (pasted, typed, or read from a file chosen or
// dropped), and the verdict of the check's own comparison, compiled into the
// page's module (check_exports.cpp) and run in a worker of its own, so that a
// text of megabytes leaves the page responsive. Nothing here compares or words a
// difference: the verdict's class, place, sentence and the course program's text
// come from the module as they are; check_transcript.js draws the two texts.
//
// A paste is taken from the clipboard as it stands (a text field would turn each
// CR LF into LF), a file as its bytes; either holds until the text is edited.
import { MARKS, drawTranscript, markClass, transcriptRows } from "./check_transcript.js";
import { $ } from "./element.js";
import { checkWorker, forCheck } from "./program_start.js";
import { mountScrollCue } from "./scroll_cue.js";

// The course's worked example: the entries before any run has been typed.
const WORKED_ENTRIES = ["1", "10", "1", "0", ""];
// The largest text checked: larger ones are refused with a sentence.
export const TEXT_LIMIT = 8 * 1024 * 1024;
// The most of a pasted or read text that its field shows: a field of megabytes
// takes the browser seconds to lay out, the page frozen meanwhile.
const SHOWN = 65536;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

/** The request to the module: fields, each its length in bytes, a colon, its bytes.
 * @param {string[]} entries @param {Uint8Array} text */
export function checkRequest(entries, text) {
  /** @type {Uint8Array[]} */
  const parts = [];
  /** @param {Uint8Array} bytes */
  const field = (bytes) => parts.push(encoder.encode(`${bytes.length}:`), bytes);
  field(encoder.encode(String(entries.length)));
  for (const entry of entries) field(encoder.encode(entry));
  field(text);
  const request = new Uint8Array(parts.reduce((size, part) => size + part.length, 0));
  let at = 0;
  for (const part of parts) {
    request.set(part, at);
    at += part.length;
  }
  return request;
}

/**
 * The module's answer read: null when it has none (a request it could not read).
 * @typedef {{verdict: string, line: number, column: number, sentence: string,
 *   echoesTakenOut: number, note: string, expectedText: string}} Verdict
 * @param {Uint8Array} answer @returns {Verdict | null}
 */
export function readAnswer(answer) {
  /** @type {string[]} */
  const fields = [];
  let at = 0;
  while (at < answer.length) {
    const colon = answer.indexOf(58, at);
    if (colon < 0) return null;
    const length = Number(decoder.decode(answer.subarray(at, colon)));
    fields.push(decoder.decode(answer.subarray(colon + 1, colon + 1 + length)));
    at = colon + 1 + length;
  }
  if (fields.length !== 7) return null;
  const [verdict, line, column, sentence, echoes, note, expectedText] = fields;
  return {verdict, line: Number(line), column: Number(column), sentence, echoesTakenOut: Number(echoes), note,
    expectedText};
}

/**
 * @param {{lastEntries: () => string[] | null}} options the console's last run's
 *   lines, or null when none was typed
 */
export function mountCheck({lastEntries}) {
  const entries = $("check-entries");
  const field = $("check-text");
  const verdict = $("check-verdict");
  const lines = $("check-lines");
  const rows = $("check-rows");
  const shownNote = $("check-shown");
  let entriesEdited = false;
  /** @type {Uint8Array | null} the text as pasted or read, until it is edited */
  let taken = null;
  /** @type {Worker | null} */
  let worker = null;
  let asked = 0;  // the number of the latest Check, whose answer is the one shown

  const fillEntries = () => {
    if (!entriesEdited) entries.value = (lastEntries() ?? WORKED_ENTRIES).join("\n");
  };
  fillEntries();
  $("check").querySelector("details").addEventListener("toggle", fillEntries);
  entries.addEventListener("input", () => { entriesEdited = true; });
  legend();
  mountScrollCue($("check-scroll"), $("check-scroll-cue"));
  field.addEventListener("input", () => {
    taken = null;
    shownNote.textContent = "";
  });
  field.addEventListener("paste", (/** @type {ClipboardEvent} */ event) => {
    const text = event.clipboardData?.getData("text/plain");
    if (text === undefined) return;
    event.preventDefault();
    take(encoder.encode(text), text);
  });
  $("check-file").addEventListener("change", () => {
    const file = $("check-file").files[0];
    if (file) takeFile(file);
  });
  // A file dropped on the field is read as one chosen.
  field.addEventListener("dragover", (/** @type {DragEvent} */ event) => {
    if (event.dataTransfer?.types.includes("Files")) event.preventDefault();
  });
  field.addEventListener("drop", (/** @type {DragEvent} */ event) => {
    const file = event.dataTransfer?.files[0];
    if (!file) return;
    event.preventDefault();
    takeFile(file);
  });

  /** @param {File} file */
  async function takeFile(file) {
    if (file.size > TEXT_LIMIT) {
      show(`The file is ${file.size} bytes long; the check takes at most ${TEXT_LIMIT}.`);
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    take(bytes, decoder.decode(bytes));
  }

  // A text pasted or read, kept whole for the check; its field shows it, or
  // its first SHOWN characters and says so.
  /** @param {Uint8Array} bytes @param {string} text */
  function take(bytes, text) {
    taken = bytes;
    field.value = text.length > SHOWN ? text.slice(0, SHOWN) : text;
    shownNote.textContent = text.length > SHOWN
      ? `The text is ${bytes.length} bytes long: the field shows its beginning, and Check takes it whole ` +
        "(editing the field takes what it shows instead)."
      : "";
  }

  /** @param {string} sentence @param {Verdict | null} found @param {Uint8Array | null} text */
  function show(sentence, found = null, text = null) {
    verdict.textContent = sentence;
    lines.hidden = found === null || text === null;
    if (found !== null && text !== null) {
      drawTranscript(rows, transcriptRows(found.expectedText, decoder.decode(text), found.line), found.column);
    }
  }

  $("check-run").addEventListener("click", () => {
    const text = taken ?? encoder.encode(field.value);
    if (text.length > TEXT_LIMIT) {
      show(`The text is ${text.length} bytes long; the check takes at most ${TEXT_LIMIT}.`);
      return;
    }
    const typed = entries.value === "" ? [] : entries.value.split("\n");
    const number = ++asked;
    show("Checking…");
    worker ??= checkWorker();
    worker.onmessage = (event) => {
      if (number !== asked) return;
      if (event.data.type === "fault") show(`The check failed: ${event.data.message}`);
      if (event.data.type !== "checked") return;
      const found = readAnswer(event.data.answer);
      if (found === null) {
        show("The check could not read these entries and text.");
        return;
      }
      const words = found.verdict === "same" ? found.sentence : `${found.verdict}: ${found.sentence}`;
      show([found.note, words].filter(Boolean).join(" "), found, text);
    };
    worker.onerror = (event) => show(`The check failed: ${event.message}`);
    const request = checkRequest(typed, text);
    worker.postMessage({type: "check", ...forCheck(), request}, [request.buffer]);
  });

  return {
    // A run has ended: its entries are the ones to check, in place of any edited.
    runEnded() {
      entriesEdited = false;
      fillEntries();
    },
  };
}

// The marks' legend, from the marks themselves.
function legend() {
  const words = Object.values(MARKS).map(({mark, words}) => {
    const span = document.createElement("span");
    span.className = markClass(mark);
    span.textContent = mark;
    return [span, ` ${words}`];
  });
  $("check-legend").replaceChildren("Marks: ", ...words.flatMap((pair, i) => i === 0 ? pair : ["; ", ...pair]), ".");
}

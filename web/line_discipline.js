// A terminal's line discipline for the console: text typed (#keys, a field that
// stands at the cursor) is echoed in the line being typed and held until Enter
// sends the line; Backspace edits it until then; Ctrl-D sends what is held, or,
// on an empty line, ends the input (so does the Ctrl-D button); Ctrl-C with
// nothing selected to copy stops the program. Text arrives however it is typed
// (keys, an on-screen keyboard, pasting); line ends within it (a phone's Enter,
// pasted lines) send lines.
//
// The lines sent are kept in a history for as long as the page is open, across
// runs (history.js): ↑ and ↓ bring them back into the line being typed, where
// they can be edited, and nothing is sent until Enter. On a touch screen the
// buttons ↑ and ↓ at the footer's end, next to the on-screen keyboard, do the
// same. The lines sent in each run are kept in the run log too (run_log.js),
// for the Link control.
import { $ } from "./element.js";
import { commit, makeHistory, newer, older } from "./history.js";
import { sentLine, sentWithoutEnd } from "./run_log.js";

/**
 * @typedef {object} Wiring
 * @property {import("./run_log.js").RunLog} log the runs' lines, for a lecture link
 * @property {() => boolean} accepting whether what is typed goes to the program
 * @property {(text: string) => void} send text sent to the program, echoed
 * @property {() => void} endInput the input ended (Ctrl-D on an empty line)
 * @property {(text: string) => void} show the line being typed now shows this
 * @property {(echo: string) => void} stop Ctrl-C: the program stopped, "^C" echoed
 * @property {() => void} typed something was typed (after the end it goes nowhere)
 * @property {() => void} changed the console's text changed
 * @property {() => void} typing a line was typed into: the console comes into view
 * @property {() => void} typeHere a button was used: the focus goes back to typing
 */

/** @param {Wiring} wiring */
export function mountLineDiscipline(wiring) {
  const {log, accepting, send, show, changed} = wiring;
  /** @type {HTMLTextAreaElement} */
  const keys = $("keys");
  const buttons = ["end-input", "history-older", "history-newer"].map($);
  const history = makeHistory();
  const body = document.body;

  // The line being typed emptied, and the history's place with it: the next ↑
  // starts from the newest line again (an empty line recorded is none).
  function newLine() {
    keys.value = "";
    show("");
    commit(history, "");
  }

  /** A line sent with its line end: kept in the history and in the run's log.
   * @param {string} text */
  function sendLine(text) {
    commit(history, text);
    sentLine(log, text);
    send(text + "\n");
  }

  function enter() {
    const text = keys.value;
    newLine();
    wiring.typed();
    if (accepting()) sendLine(text);
    changed();
  }

  function endInput() {
    if (!accepting()) return;
    const text = keys.value;
    newLine();
    commit(history, text);
    sentWithoutEnd(log);
    if (text !== "") {
      send(text);
    } else {
      wiring.endInput();
    }
    changed();
  }

  /** ↑ and ↓: the line shows the text the history gives, as if typed, the caret
   * at its end; where there is nothing further, the line stays as it is.
   * @param {typeof older} move */
  function recall(move) {
    if (!accepting()) return;
    const text = move(history, keys.value);
    if (text === null) return;
    keys.value = text;
    keys.setSelectionRange(text.length, text.length);
    show(text);
    changed();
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
      wiring.typing();
    } else if (plain && (event.key === "ArrowUp" || event.key === "ArrowDown")) {
      event.preventDefault();
      recall(event.key === "ArrowUp" ? older : newer);
    } else if (plainCtrl && (event.key === "d" || event.key === "D")) {
      event.preventDefault();
      endInput();
    } else if (plainCtrl && (event.key === "c" || event.key === "C") && !selected()) {
      // As at a terminal, when there is nothing selected to copy.
      event.preventDefault();
      wiring.stop("^C");
    }
  });
  keys.addEventListener("input", () => {
    if (!accepting()) {
      keys.value = "";
      wiring.typed();
      return;
    }
    const lines = keys.value.split(/\r\n|\r|\n/);
    keys.value = lines.pop();
    for (const text of lines) sendLine(text);
    show(keys.value);
    changed();
    wiring.typing();
  });
  const [endButton, olderButton, newerButton] = buttons;
  for (const [button, act] of [[endButton, endInput], [olderButton, () => recall(older)], [newerButton, () => recall(newer)]]) {
    button.addEventListener("click", () => {
      act();
      wiring.typeHere();
    });
  }
  keys.addEventListener("focus", () => body.classList.add("focused"));
  keys.addEventListener("blur", () => body.classList.remove("focused"));
  // Given the focus before this module was set up (start.js).
  body.classList.toggle("focused", document.activeElement === keys);

  return {
    newLine,
    sendLine,
    /** The buttons of a running program's input (Ctrl-D, ↑, ↓) on or off.
     * @param {boolean} on */
    enable(on) {
      for (const button of buttons) button.disabled = !on;
    },
    focus: () => keys.focus(),
    hasFocus: () => document.activeElement === keys,
    // A click or tap on the console types there, unless it selected text to copy.
    pointed() {
      if (!selected()) keys.focus();
    },
    /** The field stands at the cursor, so that the browser keeps it (and the
     * on-screen keyboard's text) in view.
     * @param {{left: number, top: number}} at */
    placeAt(at) {
      keys.style.left = `${at.left}px`;
      keys.style.top = `${at.top}px`;
    },
  };
}

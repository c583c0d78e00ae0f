// The status line under the console, #status: "running", "waiting for input",
// bytes written, and at the end "exit status N" or why the run ended. After the
// end, beside it (#end-note), what that means and how to start again, in
// words: a student reads "exit status 0" as nothing, and what is typed then goes
// nowhere. That is told to `onSay`, for a screen reader, when something is typed
// after the end. Each status tells `onEnded` whether the run has ended, for the
// controls that are only for a running program.
import { $ } from "./element.js";

/** The words beside an ended run's status.
 * @param {string} text */
function endWords(text) {
  const code = /^exit status (\d+)$/.exec(text)?.[1];
  const what = code === undefined ? (text === "stopped" ? "You stopped the program." : "")
    : code === "0" ? "0 means the program finished with no error."
    : `${code} means the program ended with an error, which its message above says.`;
  return `${what} To start again, press Run again.`.trim();
}

/** @param {{onSay: (text: string) => void, onEnded: (ended: boolean) => void}} callbacks */
export function mountStatusLine({onSay, onEnded}) {
  const status = $("status");
  const endNote = document.createElement("span");
  endNote.id = "end-note";
  status.after(" ", endNote);
  let ended = false;
  let endNoteSaid = false;

  return {
    /** The status; `end`: the run has ended, and this is why.
     * @param {string} text @param {boolean} end */
    set(text, end) {
      status.textContent = text;
      status.classList.toggle("ended", end);
      endNote.textContent = end ? endWords(text) : "";
      endNoteSaid = false;
      ended = end;
      onEnded(end);
    },
    // Something was typed: after the end, the note says where it went, once.
    typed() {
      if (!ended || endNoteSaid || endNote.textContent === "") return;
      endNoteSaid = true;
      endNote.textContent = `The program has ended: what is typed goes nowhere. ${endNote.textContent}`;
      onSay(endNote.textContent);
    },
  };
}

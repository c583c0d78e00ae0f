// The screen reader's log: the transcript's twin, #spoken (role=log, a polite
// live region, not shown, not in a selection to copy), which screen readers get
// in place of #transcript itself (aria-hidden). What the program writes goes
// there in its spoken form (spoken.js: "minus" for "-", "x to the power 3" for
// "x^3", ...), as screen readers speak a live region with its punctuation left
// out. All that is said at once is one paragraph of it, added when the program
// waits for input or ends or a line's middle is left out: Orca says only the
// last of several objects added close together, and Chromium, given a growing
// text, reported it all as removed and inserted again, and Orca read it all
// again. What is typed is not in it, as the screen reader's key echo speaks it.
// It has no label, which a screen reader would say before each paragraph. The
// end of a run ("exit status N", "stopped") is said in it, not by the status
// line, which counts bytes as they come; after it, in the same paragraph, the
// texts announced during the run (the plot's and the table's summaries), so
// that none comes between a prompt and its answer.
import { $ } from "./element.js";
import { HEAD } from "./output_bounds.js";
import { speak } from "./spoken.js";

export function mountSpokenLog() {
  const spoken = $("spoken");
  let running = false;
  let unsaid = "";  // output not yet said
  /** @type {string[]} */
  let announcements = [];  // texts to say at the run's end

  /** One paragraph for all that is to be said at once: the spoken form of each
   * line of `texts` that is not blank, one a line, then the element `more`.
   * @param {string[]} texts @param {Node | null} more */
  function say(texts, more = null) {
    const lines = texts.flatMap((text) => text.split("\n")).filter((line) => line.trim() !== "");
    if (lines.length === 0 && more === null) return;
    const piece = document.createElement("p");
    piece.textContent = lines.map(speak).join("\n");
    if (more !== null) piece.append(lines.length > 0 ? "\n" : "", more);
    spoken.append(piece);
  }

  /** Output not yet said, then `texts` and `more`, said now.
   * @param {string[]} texts @param {Node | null} more */
  function sayUnsaid(texts = [], more = null) {
    say([unsaid, ...texts], more);
    unsaid = "";
  }

  return {
    say,
    sayUnsaid,
    /** Output is said when the program waits or ends or a line's middle is left
     * out (the program's every line is followed by one of these soon), and,
     * while it writes on, its whole lines once they are more than HEAD bytes.
     * Not sooner: Orca skips a piece when the next one comes before it has got
     * to it, which a busy machine makes seconds.
     * @param {string} text */
    later(text) {
      unsaid += text;
      if (unsaid.length <= HEAD) return;
      const end = unsaid.lastIndexOf("\n") + 1;
      say([unsaid.slice(0, end)]);
      unsaid = unsaid.slice(end);
    },
    /** Said at the run's end, after its status; at once when none runs.
     * @param {string} text */
    announce(text) {
      if (running) {
        announcements.push(text);
      } else {
        say([text]);
      }
    },
    // A run starts: the log emptied. What a run ended by this one had still to
    // say comes first in the next paragraph, not in one of its own that the
    // next could cut short.
    started() {
      spoken.textContent = "";
      unsaid = announcements.map((text) => text + "\n").join("");
      announcements = [];
      running = true;
    },
    /** The run ended, as `status` says. @param {string} status */
    ended(status) {
      running = false;
      sayUnsaid([status, ...announcements]);
      announcements = [];
    },
  };
}

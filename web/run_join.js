// One run, joined and read once: the program's record of what it read and
// computed (dialogue_record.js) and the run's series line (program_output.js)
// arrive on their own, in either order; the views are handed the two together,
// once, with the line read into its terms and the entries' label, so that no
// view reads the line or writes the label again. A run that never prints its
// series line (its output cut, or ended before it) is handed to none.
import { shortestFloatText } from "./number_text.js";
import { termTexts } from "./program_output.js";

/** @typedef {import("./dialogue_record.js").Record} Record */
/**
 * A whole run, as the views are handed it.
 * @typedef {object} Run
 * @property {number} termCount N
 * @property {number} y0 y(0) as the program holds it (a float)
 * @property {number} dy0 y'(0) as the program holds it
 * @property {Float32Array} coefficients the entries the recurrence computed
 * @property {string} line the series line as printed
 * @property {[number, string][] | null} terms the line's terms, [power, the
 *   coefficient's text as printed]; null when the line is not a series line
 * @property {[number, number][] | null} values the same terms, each coefficient
 *   the number its text reads as
 * @property {string} y0Text y(0) in the fewest digits that read back to it
 * @property {string} dy0Text y'(0) likewise
 * @property {string} label "N = 10, y(0) = 1, y'(0) = 0"
 */

/** The label of a run's entries, N and the texts of y(0) and y'(0).
 * @param {number} n @param {string} y0Text @param {string} dy0Text */
export const entriesLabel = (n, y0Text, dy0Text) => `N = ${n}, y(0) = ${y0Text}, y'(0) = ${dy0Text}`;

/** A run's record and its series line, read into a whole run.
 * @param {Record} record @param {string} line @returns {Run} */
export function wholeRun(record, line) {
  const terms = termTexts(line);
  const y0Text = shortestFloatText(record.y0);
  const dy0Text = shortestFloatText(record.dy0);
  return {
    ...record,
    line,
    terms,
    values: terms && terms.map(([k, text]) => /** @type {[number, number]} */ ([k, Number(text)])),
    y0Text,
    dy0Text,
    label: entriesLabel(record.termCount, y0Text, dy0Text),
  };
}

/** A joiner for one run: give it each piece as it comes; `handOn(run)` is called
 * once both are there.
 * @param {(run: Run) => void} handOn */
export function joinRun(handOn) {
  /** @type {Record | null} */
  let record = null;
  /** @type {string | null} */
  let line = null;
  let handed = false;
  const offer = () => {
    if (handed || record === null || line === null) return;
    handed = true;
    handOn(wholeRun(record, line));
  };
  return {
    /** @param {Record} made */
    record(made) {
      record = made;
      offer();
    },
    /** @param {string} printed */
    line(printed) {
      line = printed;
      offer();
    },
  };
}

// The reading of what the program prints, in one place for the page and the
// tests: the pause, the series line and its terms (src/console/series_line.cpp
// writes them). A run's line is read once, where the run is joined
// (run_join.js). No page in here: the tests import it under Node.

// The pause that comes before and after the series line, with the blank line
// that the Enter typed at it leaves.
export const PAUSE = "Press enter to continue\n\n";

// A coefficient as the program writes it: %g's form, or an infinity.
const NUMBER = "-?(?:Infinity|\\d+(?:\\.\\d+)?(?:e[+-]\\d+)?)";
const LINE = new RegExp(`^${NUMBER}x\\^\\d+(?:\\+\\(${NUMBER}\\)x\\^\\d+)*$`);
const TERM = new RegExp(`\\(?(${NUMBER})\\)?x\\^(\\d+)`, "g");

// The series line in a run's standard output: the line after the first pause
// and the blank line after it; null until that line is complete.
/** @param {string} output */
export function seriesLineIn(output) {
  const start = output.indexOf(PAUSE);
  const end = start < 0 ? -1 : output.indexOf("\n", start + PAUSE.length);
  return end < 0 ? null : output.slice(start + PAUSE.length, end);
}

// A reader of one run's standard output, given to it piece by piece: it gives
// the series line once that line is complete, and null before and after. A run
// whose output is cut (a piece undefined: part of a long line left out) or
// grows past 64 KiB before its series line (only lines of infinities do) has
// none.
export function seriesLineReader() {
  let output = "";
  let done = false;
  /** @param {string | undefined} text @returns {string | null} */
  return (text) => {
    if (done) return null;
    if (text === undefined || output.length > 65536) {
      done = true;
      return null;
    }
    output += text;
    const line = seriesLineIn(output);
    done = line !== null;
    return line;
  };
}

// The terms of a printed series line as [power, coefficient's text] pairs, or
// null when the text is not one.
/** @param {string} line @returns {[number, string][] | null} */
export function termTexts(line) {
  if (!LINE.test(line)) return null;
  return Array.from(line.matchAll(TERM), (m) => /** @type {[number, string]} */ ([Number(m[2]), m[1]]));
}

// The terms of a printed series line as [power, coefficient] pairs, or null
// when the text is not one.
/** @param {string} line @returns {[number, number][] | null} */
export function parseSeries(line) {
  const terms = termTexts(line);
  return terms && terms.map(([k, text]) => [k, Number(text)]);
}

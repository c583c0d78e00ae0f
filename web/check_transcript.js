// The check's transcript for the eye: the course program's text and the one
// checked, line by line side by side, the first difference's line and character
// marked, and the characters a screen does not show drawn as marks. The verdict's
// sentence names those characters in words for everyone; this table is for
// sight, and is kept from screen readers, which would read the marks as symbols.
//
// Pure functions (the marks, the rows shown) and one that draws them.

/** A line's pieces: text as it stands, or a mark standing for one invisible character.
 * @typedef {{text: string, mark?: string}} Piece */

// The marks, each with its words for the legend: symbols every font has, and
// short names where none is plain (the control pictures of Unicode are missing
// from common fonts).
export const MARKS = Object.freeze({
  space: {mark: "·", words: "a space at the end of a line"},
  tab: {mark: "→", words: "a tab"},
  cr: {mark: "CR", words: "a carriage return"},
  nbsp: {mark: "°", words: "a non-breaking space"},
  control: {mark: "NUL", words: "and the like: other control characters, by their names"},
  noEnd: {mark: "no line end", words: "where a text's last line has none"},
});

// The names of the control characters U+0000 to U+001F, and of DEL.
const CONTROL_NAMES = ["NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT", "LF", "VT", "FF", "CR",
  "SO", "SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"];

// Lines longer than this are shown as a stretch of it: around the difference on
// its line, their beginning on the others (the whole text is the student's own).
export const LONGEST = 160;
// Texts of more lines than this are shown around the difference only.
export const MOST_LINES = 300;
const AROUND = 40;  // lines shown either side of the difference in a long text

/**
 * `line` (without its line end) as pieces, each invisible character a mark of
 * its own: spaces at its end, tabs, CRs, non-breaking spaces, other control
 * characters. A piece of text is one or more characters; a mark stands for one.
 * @param {string} line @returns {Piece[]}
 */
export function markedLine(line) {
  // Spaces are marked at the line's end, where the eye cannot see them: after its
  // last character, CRs aside (a CR LF line's "x  \r" ends in two spaces on screen).
  const end = line.length - line.replace(/[ \r]+$/, "").length;
  /** @type {Piece[]} */
  const pieces = [];
  let text = "";
  /** @param {string} mark */
  const mark = (mark) => {
    if (text !== "") pieces.push({text});
    text = "";
    pieces.push({text: "", mark});
  };
  for (const c of line.slice(0, line.length - end)) {
    if (c === "\t") mark(MARKS.tab.mark);
    else if (c === "\r") mark(MARKS.cr.mark);
    else if (c === "\u00a0") mark(MARKS.nbsp.mark);
    else if (c < " ") mark(CONTROL_NAMES[c.charCodeAt(0)]);
    else if (c === "\u007f") mark("DEL");
    else text += c;
  }
  for (const c of line.slice(line.length - end)) mark(c === "\r" ? MARKS.cr.mark : MARKS.space.mark);
  if (text !== "") pieces.push({text});
  return pieces;
}

/**
 * A line of a text: its characters without the line end, and whether the text
 * ends there without one.
 * @typedef {{text: string, noEnd: boolean}} Line
 */

/**
 * A row of the table: the line's number and the two texts' lines (null past a
 * text's end), and whether it is the line of the difference; or, for lines left
 * out of a long text, the words that say which.
 * @typedef {{number: number, expected: Line | null, got: Line | null, differs: boolean,
 *   leftOut?: string}} Row
 */

/** @param {string} text @returns {Line[]} */
function linesOf(text) {
  const lines = text.split("\n").map((line) => ({text: line, noEnd: false}));
  // A final line end closes the last line rather than open an empty one.
  if (lines[lines.length - 1].text === "") lines.pop();
  else lines[lines.length - 1].noEnd = true;
  return lines;
}

/**
 * The rows shown for the two texts, the difference on line `line` (0: none):
 * every line of texts up to MOST_LINES lines, else AROUND lines either side of
 * the difference (of the start, with none), with a row for each stretch left out.
 * @param {string} expected @param {string} got @param {number} line
 * @returns {Row[]}
 */
export function transcriptRows(expected, got, line) {
  const e = linesOf(expected), g = linesOf(got);
  const count = Math.max(e.length, g.length);
  let from = 1, to = count;
  if (count > MOST_LINES) {
    const at = Math.min(Math.max(line, 1), count);
    from = Math.max(1, at - AROUND);
    to = Math.min(count, at + AROUND);
  }
  /** @type {Row[]} */
  const rows = [];
  /** @param {number} first @param {number} last */
  const leftOut = (first, last) => {
    if (first > last) return;
    rows.push({number: 0, expected: null, got: null, differs: false,
      leftOut: first === last ? `line ${first} not shown` : `lines ${first} to ${last} not shown`});
  };
  leftOut(1, from - 1);
  for (let n = from; n <= to; ++n) {
    rows.push({number: n, expected: e[n - 1] ?? null, got: g[n - 1] ?? null, differs: n === line});
  }
  leftOut(to + 1, count);
  return rows;
}

/**
 * The stretch of a long line shown: [start, end) in characters, around `column`
 * (1-based; 0 for none) or from its start.
 * @param {number} length @param {number} column
 */
export function shownStretch(length, column) {
  if (length <= LONGEST) return [0, length];
  const start = column > 0 ? Math.max(0, Math.min(column - 1 - LONGEST / 2, length - LONGEST)) : 0;
  return [start, start + LONGEST];
}

/**
 * Draws `rows` into `body` (a table's tbody), the character at `column` of the
 * differing line marked in both texts.
 * @param {HTMLElement} body @param {Row[]} rows @param {number} column
 */
export function drawTranscript(body, rows, column) {
  const document = body.ownerDocument;
  /** @param {string} tag @param {string} [text] @param {string} [className] */
  const element = (tag, text = "", className = "") => {
    const made = document.createElement(tag);
    made.textContent = text;
    if (className) made.className = className;
    return made;
  };
  /** @param {Line | null} line @param {boolean} differs */
  const cell = (line, differs) => {
    const td = element("td");
    if (line === null) return td;
    const chars = Array.from(line.text);
    const [start, end] = shownStretch(chars.length, differs ? column : 0);
    // Each character shown, as itself or as its mark.
    /** @type {Piece[]} */
    const shown = [];
    for (const piece of markedLine(chars.slice(start, end).join(""))) {
      if (piece.mark !== undefined) shown.push(piece);
      else for (const c of piece.text) shown.push({text: c});
    }
    // The difference's character (past the line's end: a space marked there).
    let at = differs && column > 0 ? column - 1 - start : -1;
    if (at >= shown.length) {
      shown.push({text: " "});
      at = shown.length - 1;
    }
    if (start > 0) td.append(element("span", "…", "cut"));
    let i = 0;
    while (i < shown.length) {
      const piece = shown[i];
      if (i === at || piece.mark !== undefined) {
        td.append(element(i === at ? "mark" : "span", piece.mark ?? piece.text, markClass(piece.mark)));
        ++i;
        continue;
      }
      let text = "";
      for (; i < shown.length && i !== at && shown[i].mark === undefined; ++i) text += shown[i].text;
      td.append(document.createTextNode(text));
    }
    if (end < chars.length) td.append(element("span", "…", "cut"));
    if (line.noEnd) td.append(element("span", MARKS.noEnd.mark, markClass(MARKS.noEnd.mark)));
    return td;
  };
  const rowsMade = rows.map((row) => {
    const tr = element("tr", "", row.differs ? "differs" : "");
    if (row.leftOut) {
      const td = element("td", row.leftOut, "left-out");
      td.setAttribute("colspan", "3");
      tr.append(td);
      return tr;
    }
    tr.append(element("th", `${row.differs ? "▶ " : ""}${row.number}`), cell(row.expected, row.differs),
      cell(row.got, row.differs));
    return tr;
  });
  body.replaceChildren(...rowsMade);
}

/** The class of a mark's element: "mark", and "name" for a name in letters; none for text.
 * @param {string | undefined} mark */
export function markClass(mark) {
  return mark === undefined ? "" : /^[A-Za-z]/.test(mark) ? "mark name" : "mark";
}

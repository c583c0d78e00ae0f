// Where the program's output may wrap on the screen and on paper: at its spaces
// and line ends, and after a "+", nowhere else. The series line has no spaces, so
// it breaks only after the "+" that opens a term ("...x^3+" | "(0.00555556)x^6"),
// as a typeset formula breaks after a binary operator, and never inside a number:
// a break after the "-" of "e-05" reads as a hyphenated word on paper, and text
// taken from such a PDF loses the hyphen and gives a wrong number.
//
// Each run of other characters stands in an inline block of its own (class
// "unbroken"), which a line never breaks inside, and a line may end between two:
// so after each "+", which ends a run. Neither adds a character: the text copied
// from the page is the text written. Output arriving in pieces continues the open
// run, so a number split between two pieces is still one run. (Inline spans that
// do not wrap, with a <wbr> after each "+", break the same way, but Firefox took
// seconds to lay out a long line of them.)

// Appends `text` to `span`, an element that holds only what this function wrote.
export function appendBreakable(span, text) {
  for (const [piece] of text.matchAll(/\s+|[^\s+]*\+|[^\s+]+/g)) {
    if (/^\s/.test(piece)) {
      const last = span.lastChild;
      if (last !== null && last.nodeType === Node.TEXT_NODE) {
        last.appendData(piece);
      } else {
        span.append(piece);
      }
      continue;
    }
    // The open run is the last child, unless a "+" ended it.
    const last = span.lastChild;
    if (last !== null && last.nodeType === Node.ELEMENT_NODE && !last.textContent.endsWith("+")) {
      last.firstChild.appendData(piece);
    } else {
      const run = document.createElement("span");
      run.className = "unbroken";
      run.textContent = piece;
      span.append(run);
    }
  }
}

// The table of coefficients: for the last run with finite values, each computed
// coefficient in single precision beside the text the program printed for it, its
// exact value (exact_coefficients.js) and its relative error in epsilons; the
// entries that are subnormal, or zero while the exact value is not, marked and
// said in words; a summary under it, which the table is described by.
//
// Fed as the plot is (page.js): the start of each run, and each whole run
// (run_join.js), the program's record of what it read and computed with its
// series line's terms. The floats are the record's, bit for bit the program's;
// the printed text is the terms'. Each new summary is told to `onSummary` as
// the table shows it, for screen readers.
import { $, foldOf } from "./element.js";
import * as exact from "./exact_coefficients.js";
import { nineDigitText, threeDigitText } from "./number_text.js";
import { saveFile } from "./save_file.js";
import { mountScrollCue } from "./scroll_cue.js";

// The limits of single precision, as the program prints numbers (%g).
const LARGEST = "3.40282e+38";  // the largest finite float
const SMALLEST_NORMAL = "1.17549e-38";  // below it a float is subnormal

// The last row shown: as far as the method's steps go. Only a line of
// infinities has printed terms past the computed entries (at most a_85), and
// those terms go on to x^(N-1).
const ROW_CAP = 90;

const fractionText = (r, digits) => (r === null ? "—" : r.n === 0n ? "0" : exact.decimal(r, digits));
// The note for a row, in words: the first subnormal entry and the first zero of
// an exact value that is not are said so. The table's cells also say why an
// entry is subnormal or infinite (`why`); the CSV keeps the notes alone.
function note(row, facts, printed, why = false) {
  const words = [];
  if (row.kind === "subnormal") {
    words.push((row.k === facts.firstSubnormal ? "first subnormal" : "subnormal") + (why ? ` (below ${SMALLEST_NORMAL})` : ""));
  }
  if (row.kind === "zero") words.push(row.k === facts.firstZero ? "first zero, exact is not" : "zero, exact is not");
  if (row.kind === "infinite" && why) words.push(`infinite: ${row.k % 3 === 0 ? "y(0)" : "y'(0)"} beyond ${LARGEST}`);
  if (printed !== undefined && row.exact !== null && Number(printed) !== Number(fractionText(row.exact, 6))) {
    words.push("printed ≠ exact to 6 digits");
  }
  return words.join("; ");
}

// The summary under the table, which describes it: what its columns mean where
// they are used (ε, the bound, -0, infinite entries) and what its rows show.
function describe(rows, facts, run, stored) {
  const words = [`${run}: the coefficients for k = 0 to ${rows.length - 1}, errors relative to the exact value in ` +
    "units of ε = 2^-23, the gap between 1 and the next float.", ...stored];
  const infinite = [0, 1].filter((start) => rows.some((row) => row.kind === "infinite" && row.k % 3 === start));
  for (const start of infinite) {
    words.push(`${start === 0 ? "y(0)" : "y'(0)"} is beyond ${LARGEST}, the largest float, so the program holds it as ` +
      `${start === 0 ? "" : "an "}infinity, and every k = ${start}, ${start + 3}, ${start + 6}, … is infinite, with no exact value.`);
  }
  // A -0 typed is said by storedNote; those the recurrence makes from a zero, here
  // (one that a value's underflow leaves is said with the zeros below).
  const negativeZeros = rows.filter((row) => row.k >= 3 && Object.is(row.value, -0) && rows[row.k - 3].value === 0)
    .map((row) => row.k);
  if (negativeZeros.length > 0) {
    words.push(`−0 (k = ${negativeZeros.slice(0, 3).join(", ")}${negativeZeros.length > 3 ? ", …" : ""}) is zero with ` +
      "a minus sign: a_k = −a_(k−3)/((k−1)k) puts a minus in front of the zero three places before, and a float " +
      "keeps it. It equals 0, so the series line leaves it out.");
  }
  const worst = facts.worstNormal;
  if (worst === null) {
    if (rows.some((row) => row.kind === "normal")) words.push("Every normal value is exact.");
  } else {
    words.push(`The largest error of a normal value is ${threeDigitText(worst.size)} ε, at k = ${worst.k}, where the bound ` +
      `allows ${worst.bound} ε: each step rounds once, adding at most ε/2, and a_k is ⌊k/3⌋ steps from y(0) or ` +
      "y'(0), so its error is within ⌊k/3⌋/2 ε.");
    words.push(facts.beyondBound.length > 0
      ? `${facts.beyondBound.length === 1 ? "1 normal value exceeds its" : `${facts.beyondBound.length} normal values exceed their`} ` +
        `bound, at k = ${facts.beyondBound.join(", ")}.`
      : `Every normal value keeps within its bound; the closest comes to ` +
        `${Math.round(facts.nearest.share * 100)} % of it (k = ${facts.nearest.k}).`);
  }
  if (facts.firstSubnormal >= 0) {
    words.push(`Underflow sets in at k = ${facts.firstSubnormal}, the first subnormal value, with fewer significant ` +
      `bits: subnormal errors reach ${threeDigitText(facts.worstSubnormal.size)} ε (k = ${facts.worstSubnormal.k}).`);
  }
  words.push(facts.firstZero >= 0
    ? `From k = ${facts.firstZero} on, values are zero while the exact ones are not.`
    : facts.firstSubnormal < 0 ? "No value underflows." : "");
  return words.join(" ").trim();
}

// The panel in the page; gives back `start` (a run began: the table of the last
// is hidden until this one's is there), `show` (a whole run) and its fold.
/** @param {{onSummary: (text: string) => void}} callbacks */
export function mountTable({onSummary}) {
  const panel = $("table");
  let csv = "";
  let said = "";  // the last summary told

  // A whole run's table; infinite entries (from an entry beyond the largest
  // float) are shown, and said why.
  function show(run) {
    const printed = new Map(run.terms ?? []);
    // Every row up to the last printed power, up to ROW_CAP: past the computed
    // entries only infinities are printed, and they go on to x^(N-1) (found from
    // N and the entries, as a line that long is not kept whole).
    const computed = run.coefficients.length;
    let values = exact.entriesTo(run.coefficients, Math.min(run.termCount - 1, ROW_CAP));
    let end = values.length;
    while (end > computed && values[end - 1] === 0) end--;
    values = values.subarray(0, end);
    const rows = exact.rows(values, run.y0, run.dy0);
    // The last k below N whose chain (k mod 3) goes on infinite past the rows.
    const lastPrinted = [1, 2, 3].map((i) => run.termCount - i)
      .find((k) => k >= end && [...values.keys()].some((j) => j >= computed && j % 3 === k % 3 && values[j] !== 0)) ?? -1;
    const stored = [["y(0)", run.y0, run.y0Text], ["y'(0)", run.dy0, run.dy0Text]]
      .map(([name, value, text]) => exact.storedNote(name, value, text)).filter((note) => note !== "");
    if (stored.some((note) => note.includes("stored as"))) {
      stored.push("The exact values are those of the numbers stored.");
    }
    const beyond = lastPrinted > ROW_CAP
      ? [`Beyond k = ${ROW_CAP} the entries go on in the same way, each the one three places before with its sign ` +
        `changed, up to k = ${lastPrinted}.`]
      : [];
    const facts = exact.analyse(rows);
    const entries = run.label;
    const html = [];
    const lines = ["k,float (9 significant digits),float bits (hex),printed,exact (fraction),exact (17 significant digits)," +
      "error in epsilons (17 significant digits),note"];
    for (const row of rows) {
      const text = printed.get(row.k);
      const words = note(row, facts, text);
      const said = note(row, facts, text, true);
      const error = row.error === null ? "" : fractionText(row.error, 17);
      const cells = [row.k, nineDigitText(row.value), text ?? "not printed", fractionText(row.exact, 17),
        row.error === null ? "—" : row.error.n === 0n ? "0" : exact.decimal(row.error, 3), said];
      html.push(`<tr class="${row.kind.replace(" ", "-")}"><th scope="row">${cells[0]}</th><td>${cells.slice(1).join("</td><td>")}</td></tr>`);
      lines.push([row.k, nineDigitText(row.value), row.bits.toString(16).padStart(8, "0"), text ?? "",
        row.exact === null ? "" : `${row.exact.n}/${row.exact.d}`, row.exact === null ? "" : fractionText(row.exact, 17),
        error, `"${words}"`].join(","));
    }
    csv = lines.join("\n") + "\n";
    $("table-caption").textContent = `The coefficients for ${entries}`;
    $("table-rows").innerHTML = html.join("");
    const summary = [describe(rows, facts, entries, stored), ...beyond].join(" ");
    $("table-summary").textContent = summary;
    panel.hidden = false;
    if (summary !== said) onSummary(summary);
    said = summary;
  }

  $("table-csv").addEventListener("click", () => saveFile([csv], "text/csv", "series-solver-coefficients.csv"));
  // Where the screen is too narrow for the table, it scrolls sideways, and says so.
  mountScrollCue($("table-scroll"), $("table-scroll-cue"));
  return {
    ...foldOf(panel),
    start() {
      panel.hidden = true;
    },
    show,
  };
}

// The table of coefficients: for the last run with finite values, each computed
// coefficient in single precision beside the text the program printed for it, its
// exact value (exact_coefficients.js) and its relative error in epsilons; the
// entries that are subnormal, or zero while the exact value is not, marked and
// said in words; a summary under it, which the table is described by.
//
// Fed as the plot is (page.js): the start of each run, and each whole run, the
// program's record of what it read and computed with its series line. The floats
// are the record's, bit for bit the program's; the printed text is the series
// line's terms (program_output.js). The page has screen readers told the summary
// whenever a new one shows.
import * as exact from "./exact_coefficients.js";
import { floatText as shortest, termTexts } from "./program_output.js";
import { saveFile } from "./save_file.js";

const zeroText = (v) => (Object.is(v, -0) ? "-0" : "0");
const floatText = (v) => (v === 0 ? zeroText(v) : v.toPrecision(9));
const fractionText = (r, digits) => (r.n === 0n ? "0" : exact.decimal(r, digits));
const short = (v) => String(Number(v.toPrecision(3)));
// The note for a row, in words: the first subnormal entry and the first zero of
// an exact value that is not are said so.
function note(row, facts, printed) {
  const words = [];
  if (row.kind === "subnormal") words.push(row.k === facts.firstSubnormal ? "first subnormal" : "subnormal");
  if (row.kind === "zero") words.push(row.k === facts.firstZero ? "first zero, exact is not" : "zero, exact is not");
  if (printed !== undefined && Number(printed) !== Number(fractionText(row.exact, 6))) words.push("printed ≠ exact to 6 digits");
  return words.join("; ");
}

function describe(rows, facts, run) {
  const words = [`${run}: the coefficients for k = 0 to ${rows.length - 1}, errors in units of ε = 2^-23, single precision's epsilon.`];
  const worst = facts.worstNormal;
  if (worst === null) {
    words.push("Every normal value is exact.");
  } else {
    words.push(`The largest error of a normal value is ${short(worst.size)} ε, at k = ${worst.k}, where the README's ` +
      `bound of 2^-24 a step, ⌊k/3⌋/2 ε, allows ${worst.bound} ε.`);
    words.push(facts.beyondBound.length > 0
      ? `${facts.beyondBound.length} normal values exceed their bound, at k = ${facts.beyondBound.join(", ")}.`
      : `Every normal value keeps within its bound; the closest comes to ` +
        `${Math.round(facts.nearest.share * 100)} % of it (k = ${facts.nearest.k}).`);
  }
  if (facts.firstSubnormal >= 0) {
    words.push(`Underflow sets in at k = ${facts.firstSubnormal}, the first subnormal value, with fewer significant ` +
      `bits: subnormal errors reach ${short(facts.worstSubnormal.size)} ε (k = ${facts.worstSubnormal.k}).`);
  }
  words.push(facts.firstZero >= 0
    ? `From k = ${facts.firstZero} on, values are zero while the exact ones are not.`
    : facts.firstSubnormal < 0 ? "No value underflows." : "");
  return words.join(" ").trim();
}

// The panel in the page; gives back `start` (a run began: the table of the last
// is hidden until this one's is there) and `show` (a whole run).
export function mountTable() {
  const $ = (id) => document.getElementById(id);
  const panel = $("table");
  let csv = "";

  function show(run) {
    const printed = new Map(termTexts(run.line) ?? []);
    const rows = exact.rows(run.coefficients, run.y0, run.dy0);
    const facts = exact.analyse(rows);
    const entries = `N = ${run.termCount}, y(0) = ${shortest(run.y0)}, y'(0) = ${shortest(run.dy0)}`;
    const html = [];
    const lines = ["k,float (9 significant digits),float bits (hex),printed,exact (fraction),exact (17 significant digits)," +
      "error in epsilons (17 significant digits),note"];
    for (const row of rows) {
      const text = printed.get(row.k);
      const words = note(row, facts, text);
      const error = row.error === null ? "" : fractionText(row.error, 17);
      const cells = [row.k, floatText(row.value), text ?? "not printed", fractionText(row.exact, 17),
        row.error === null ? "—" : row.error.n === 0n ? "0" : exact.decimal(row.error, 3), words];
      html.push(`<tr class="${row.kind.replace(" ", "-")}"><th scope="row">${cells[0]}</th><td>${cells.slice(1).join("</td><td>")}</td></tr>`);
      lines.push([row.k, floatText(row.value), row.bits.toString(16).padStart(8, "0"), text ?? "", `${row.exact.n}/${row.exact.d}`,
        fractionText(row.exact, 17), error, `"${words}"`].join(","));
    }
    csv = lines.join("\n") + "\n";
    $("table-caption").textContent = `The coefficients for ${entries}`;
    $("table-rows").innerHTML = html.join("");
    $("table-summary").textContent = describe(rows, facts, entries);
    panel.hidden = false;
  }

  // A whole run's table; none for a run whose values are not all finite.
  function showRun(run) {
    if (run.coefficients.every(isFinite)) show(run);
  }

  $("table-csv").addEventListener("click", () => saveFile([csv], "text/csv", "series-solver-coefficients.csv"));
  return {
    start() {
      panel.hidden = true;
    },
    show: showRun,
  };
}

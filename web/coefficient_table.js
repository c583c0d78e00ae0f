// The table of coefficients: for the last run with finite values, each computed
// coefficient in single precision beside the text the program printed for it, its
// exact value (exact_coefficients.js) and its relative error in epsilons; the
// entries that are subnormal, or zero while the exact value is not, marked and
// said in words; a summary under it, which the table is described by.
//
// Fed as the plot is (page.js): the start of each run, its series line and the
// program's record of what it read and computed. The floats are the record's,
// bit for bit the program's; the printed text is the series line's terms, read as
// the plot reads them (plot_math.js). The page has screen readers told the summary
// whenever a new one shows.
"use strict";
const seriesTable = (() => {
  const exact = exactCoefficients;
  const $ = (id) => document.getElementById(id);
  const panel = $("table");
  let record = null;
  let line = null;  // the series line, once it is complete
  let csv = "";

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

  function show() {
    const printed = new Map(plotMath.termTexts(line) ?? []);
    const values = record.coefficients;
    const rows = exact.rows(values, record.y0, record.dy0);
    const facts = exact.analyse(rows);
    const run = `N = ${record.termCount}, y(0) = ${plotMath.floatText(record.y0)}, y'(0) = ${plotMath.floatText(record.dy0)}`;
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
    $("table-caption").textContent = `The coefficients for ${run}`;
    $("table-rows").innerHTML = html.join("");
    $("table-summary").textContent = describe(rows, facts, run);
    panel.hidden = false;
  }

  // A table once both the series line and the record are there; none for a cut
  // or overlong output, or a run whose values are not all finite.
  function showWhenReady() {
    if (line !== null && record !== null && record.coefficients.every(isFinite)) show();
  }

  $("table-csv").addEventListener("click", () => saveFile([csv], "text/csv", "series-solver-coefficients.csv"));

  const view = {
    begin() {
      record = null;
      line = null;
      panel.hidden = true;
    },
    seriesLine(printed) {
      line = printed;
      showWhenReady();
    },
    record(message) {
      record = message;
      showWhenReady();
    },
  };
  return view;
})();

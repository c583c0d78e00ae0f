// Writes what the page draws and says for given runs, for page_texts_test.py to
// read back and check with SymPy, fractions and mpmath: the method's MathML
// (web/method.js), the table of coefficients' summary (coefficient_table.js,
// mounted on a stand-in for the few elements it sets) and the plot's summary
// (plot_math.js) for given intervals.
//
// Usage: node tests/web/page_texts.mjs RUNS.json > TEXTS.json
//   RUNS.json: {"runs": [{"termCount", "y0", "dy0", "coefficients": [...],
//   "line", "intervals": [[from, to], ...]}]}, the floats as numbers (exact:
//   JSON's numbers are doubles; "Infinity", "-Infinity" and "NaN" as text), `line`
//   the program's series line.
import { readFileSync } from "node:fs";
import { appliedSteps, derivation } from "../../web/method.js";
import { mountTable } from "../../web/coefficient_table.js";
import * as plotMath from "../../web/plot_math.js";
import { parseSeries } from "../../web/program_output.js";
import { wholeRun } from "../../web/run_join.js";

// The table's panel sets text, HTML and `hidden` on elements found by id, listens
// for its CSV button's click, and watches its scrolling region's size and content:
// a stand-in element for each id, and observers that watch nothing.
const elements = new Map();
const global = /** @type {any} */ (globalThis);
global.document = {
  /** @param {string} id */
  getElementById(id) {
    if (!elements.has(id)) {
      elements.set(id, {id, textContent: "", innerHTML: "", hidden: true, addEventListener() {},
        classList: {toggle() {}}, scrollWidth: 0, clientWidth: 0, querySelector: () => ({open: false})});
    }
    return elements.get(id);
  },
};
global.ResizeObserver = global.MutationObserver = class { observe() {} };
const table = mountTable({onSummary: () => {}});

const {runs} = JSON.parse(readFileSync(process.argv[2], "utf8"));
const texts = runs.map((given) => {
  // Non-finite floats come as their names ("Infinity"), which JSON has no number for.
  const run = {...given, y0: Number(given.y0), dy0: Number(given.dy0),
    coefficients: Float32Array.from(given.coefficients, Number)};
  const terms = parseSeries(run.line);
  // As the method's view calls it: up to the last printed power.
  const lastPower = terms.length > 0 ? terms.at(-1)[0] : 0;
  const applied = appliedSteps(lastPower, run.y0, run.dy0);
  const whole = wholeRun(run, run.line);
  table.show(whole);
  const plotted = plotMath.entries(whole);
  return {
    method: {
      lastPower, shownTo: applied.shownTo,
      steps: applied.steps.map((s) => s.math),
      fundamental: applied.fundamental.math,
      values: applied.values?.math ?? null,
    },
    table: document.getElementById("table-summary").textContent,
    plot: given.intervals.map(([from, to]) => ({from, to, text: plotMath.describe([plotted], from, to)})),
  };
});
process.stdout.write(JSON.stringify({derivation: derivation().map((s) => s.math), runs: texts}));

// The plot: each run's printed series against the exact solution of y'' = -x*y
// through the same y(0) and y'(0), and the error relative to the solution's size
// on a logarithmic scale.
//
// Fed by the console (page.js) with each whole run: the program's record of its
// entries and the run's series line; it reads that line exactly as printed
// and takes the entries as the program read them, and changes nothing in the
// console. Runs are kept until Clear. The numbers, ticks and labels come from
// plot_math.js; the drawing is an SVG made here; the data can be saved as CSV.
import * as plotMath from "./plot_math.js";
import { numberText, parseSeries } from "./program_output.js";
import { saveFile } from "./save_file.js";

const POINTS = 801;
const COLORS = ["#ff6b6b", "#ffb347", "#5aa9ff", "#7bd88f", "#d58cff", "#4dd0e1"];
const {label} = plotMath;

function csv(runs, data) {
  const head = ["x"];
  for (const run of runs) {
    const tag = ` (${label(run).replaceAll(" = ", "=")})`;
    head.push("exact" + tag, "series" + tag, "error" + tag);
  }
  const rows = [head.map((h) => `"${h}"`).join(",")];
  data.xs.forEach((x, i) => {
    const row = [x];
    for (const c of data.columns) row.push(c.ys[i], c.ss[i], c.es[i]);
    rows.push(row.join(","));
  });
  return rows.join("\n") + "\n";
}

const esc = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;");

// The picture as SVG text, `width` pixels wide: values above, the relative
// error (log scale) below, the legend under them. The left margin holds the
// longest label.
function draw(runs, data, width) {
  const {xs, columns} = data;
  const [lo, hi] = plotMath.valueRange(columns.flatMap((c) => c.ys));
  const [dlow, dtop] = plotMath.errorDecades(columns.flatMap((c) => c.rs));
  const yTicks = plotMath.ticks(lo, hi, 5);
  const eTicks = plotMath.decadeTicks(dlow, dtop);
  const longest = Math.max(...[...yTicks, ...eTicks].map(([, text]) => text.length));
  const left = Math.max(40, Math.ceil(12 + 6.5 * longest)), right = 10, ph = width < 500 ? 170 : 220, gap = 34;
  const pw = width - left - right;
  const pairs = [...new Map(runs.map((r, i) => [`${r.a},${r.b}`, i])).values()];
  const legend = [...pairs.map((i) => [`exact, y(0) = ${runs[i].y0}, y'(0) = ${runs[i].dy0}`, "#e8e8e8"]),
    ...runs.map((r, i) => [`series, ${label(r)}`, COLORS[i % COLORS.length]])];
  const height = 10 + 2 * ph + gap + 24 + legend.length * 17;
  const from = xs[0], to = xs[xs.length - 1];
  const px = (x) => left + (x - from) / (to - from) * pw;
  const top1 = 10, top2 = 10 + ph + gap;
  const py = (y) => top1 + (hi - y) / (hi - lo) * ph;
  const pe = (e) => top2 + (dtop - Math.log10(Math.max(e, 10 ** dlow))) / (dtop - dlow) * ph;
  const clampY = (v) => Math.max(-5000, Math.min(5000, v)).toFixed(1);
  const line = (ys, map, color, w) => `<polyline fill="none" stroke="${color}" stroke-width="${w}" points="${
    ys.map((y, i) => `${px(xs[i]).toFixed(1)},${clampY(map(y))}`).join(" ")}"/>`;
  const out = [`<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}" font-family="sans-serif" font-size="11" fill="#d8d8d8">`,
    `<rect width="100%" height="100%" fill="#101214"/>`,
    `<defs><clipPath id="p1"><rect x="${left}" y="${top1}" width="${pw}" height="${ph}"/></clipPath>`,
    `<clipPath id="p2"><rect x="${left}" y="${top2}" width="${pw}" height="${ph}"/></clipPath></defs>`];
  const xt = plotMath.ticks(from, to, Math.max(3, pw / 70));
  for (const [top, yts] of [[top1, yTicks.map(([v, text]) => [py(v), text])],
    [top2, eTicks.map(([d, text]) => [pe(10 ** d), text])]]) {
    for (const [x, text] of xt) out.push(`<line x1="${px(x)}" x2="${px(x)}" y1="${top}" y2="${top + ph}" stroke="#2a2e33"/>`,
      `<text x="${px(x)}" y="${top + ph + 13}" text-anchor="middle">${text}</text>`);
    for (const [y, text] of yts) out.push(`<line x1="${left}" x2="${left + pw}" y1="${y}" y2="${y}" stroke="#2a2e33"/>`,
      `<text x="${left - 4}" y="${y + 4}" text-anchor="end">${text}</text>`);
    out.push(`<rect x="${left}" y="${top}" width="${pw}" height="${ph}" fill="none" stroke="#4a525c"/>`);
  }
  out.push(`<text x="${left + 4}" y="${top1 + 13}">y(x)</text>`,
    `<text x="${left + 4}" y="${top2 + 13}">|series − exact| / largest |exact| from 0 to x</text>`,
    `<g clip-path="url(#p1)">`);
  for (const i of pairs) out.push(line(columns[i].ys, py, "#e8e8e8", 3));
  columns.forEach((c, i) => out.push(line(c.ss, py, COLORS[i % COLORS.length], 1.5)));
  out.push(`</g><g clip-path="url(#p2)">`);
  columns.forEach((c, i) => out.push(line(c.rs, pe, COLORS[i % COLORS.length], 1.5)));
  out.push("</g>");
  legend.forEach(([text, color], i) => {
    const y = top2 + ph + 34 + i * 17;
    out.push(`<line x1="${left}" x2="${left + 22}" y1="${y - 4}" y2="${y - 4}" stroke="${color}" stroke-width="3"/>`,
      `<text x="${left + 28}" y="${y}">${esc(text)}</text>`);
  });
  out.push("</svg>");
  return out.join("");
}

// The panel in the page: shows each run it is given, and gives back `show`.
export function mountPlot() {
  const $ = (id) => document.getElementById(id);
  const panel = $("plot");
  const picture = $("plot-picture");
  const note = $("plot-note");
  let runs = [];
  let interval = null;  // [from, to] as the user set it; null: the default
  let data = null;

  // Draws the runs over the interval set, or the default one, and shows it in
  // the fields.
  function redraw() {
    panel.hidden = runs.length === 0 && note.textContent === "";
    $("plot-tools").hidden = runs.length === 0;
    sayInterval("");
    if (runs.length === 0) {
      picture.innerHTML = "";
      $("plot-summary").textContent = "";
      return;
    }
    const [from, to] = interval || plotMath.defaultInterval(runs);
    $("plot-from").value = from;
    $("plot-to").value = to;
    data = plotMath.sample(runs, from, to, POINTS);
    paint();
    $("plot-summary").textContent = plotMath.describe(runs, from, to);
  }

  // The picture, as wide as the panel.
  function paint() {
    picture.innerHTML = draw(runs, data, Math.max(280, Math.floor(picture.clientWidth || 600)));
  }

  // What is wrong with the interval typed, beside the fields (a polite live
  // region), or nothing.
  function sayInterval(problem) {
    $("plot-interval-note").textContent = problem;
    for (const id of ["plot-from", "plot-to"]) {
      if (problem === "") $(id).removeAttribute("aria-invalid"); else $(id).setAttribute("aria-invalid", "true");
    }
  }

  // An interval typed is drawn; one that cannot be is said so, and the plot
  // stays as it is.
  function takeInterval() {
    const typed = plotMath.readInterval($("plot-from").value, $("plot-to").value);
    if (typed.interval) {
      interval = typed.interval;
      redraw();
      return;
    }
    if (data === null) return;
    const shown = `${numberText(data.xs[0])} ≤ x ≤ ${numberText(data.xs.at(-1))}`;
    sayInterval(`Not drawn: ${typed.problem}. The plot still shows ${shown}.`);
  }
  $("plot-from").addEventListener("change", takeInterval);
  $("plot-to").addEventListener("change", takeInterval);
  $("plot-default").addEventListener("click", () => { interval = null; redraw(); });
  $("plot-clear").addEventListener("click", () => { runs = []; interval = null; note.textContent = ""; redraw(); });
  $("plot-csv").addEventListener("click", () => saveFile([csv(runs, data)], "text/csv", "series-solver-plot.csv"));
  $("plot-svg").addEventListener("click", () => saveFile([draw(runs, data, 760)], "image/svg+xml", "series-solver-plot.svg"));
  // A new width redraws the picture alone: the fields keep what is being typed
  // in them (a phone's keyboard coming up for them resizes the window).
  let resizing = 0;
  window.addEventListener("resize", () => {
    clearTimeout(resizing);
    resizing = setTimeout(() => { if (runs.length > 0) paint(); }, 150);
  });

  // A whole run (page.js): its series drawn when its coefficients are finite.
  function show(run) {
    const terms = parseSeries(run.line);
    if (terms === null) return;
    const entries = plotMath.entries(run);
    if (!terms.every(([, v]) => isFinite(v))) {
      // Only an entry beyond the largest float makes one: the recurrence divides.
      const beyond = [["y(0)", run.y0], ["y'(0)", run.dy0]].filter(([, v]) => !isFinite(v)).map(([name]) => name);
      note.textContent = `N = ${entries.n}: ${beyond.join(" and ")} ${beyond.length > 1 ? "are" : "is"} beyond ` +
        "3.40282e+38, the largest single-precision number, so the program holds " +
        `${beyond.length > 1 ? "them as infinities" : "it as an infinity"}: the series has infinite coefficients, ` +
        "so there is nothing to draw.";
    } else {
      note.textContent = "";
      runs.push({...entries, terms});
    }
    redraw();
  }

  // The interval as the user set it, or null for the default (a lecture link
  // holds it); and one set from elsewhere (a lecture link's), drawn as if typed.
  const getInterval = () => interval && [...interval];
  function chooseInterval(chosen) {
    interval = [...chosen];
    redraw();
  }

  return {show, getInterval, setInterval: chooseInterval};
}

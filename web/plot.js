// The plot: each run's printed series against the exact solution of y'' = -x*y
// through the same y(0) and y'(0), and the error relative to the solution's size
// on a logarithmic scale; read at a point with a pointer, a finger or the keys.
//
// Fed by the page (page.js) with each whole run (run_join.js): the program's
// record of its entries and the run's series line read into its terms; it takes
// the terms exactly as printed and the entries as the program read them. Runs
// are kept until Clear, the button or a call of `clear` (a lecture link's); both
// tell `onClear`. Each new summary under the plot, the text that describes it, is
// told to `onSummary` while the plot is shown. The numbers, ticks and labels come from
// plot_math.js; the drawing is an SVG made here; the data can be saved as CSV.
//
// Each run has a colour and a dash pattern of its own (by its place in the
// list, for as long as it is kept), so that the curves are told apart in grey
// and without red-green colour vision. The legend is HTML, above the picture:
// each series' entry is a toggle button (aria-pressed) that hides the run and
// shows it again. A hidden run is left out of the drawing, the readout and the
// default interval, and the text under the plot names it as not drawn; the CSV
// keeps every run, hidden or not (the data, not the view). The colours in the
// page are the page's scheme's (page.css, by class); the SVG saved is light and
// carries its own legend.
//
// The picture is a slider along x (role="slider", in the Tab order): a pointer
// or a finger over it reads the plot at the nearest sample, drawing a vertical
// line and a marker on each curve, and writes the reading under the picture;
// the arrow keys step one sample, Page Up and Page Down a tenth of the interval,
// Home and End go to its ends, and each key's reading is also the slider's
// aria-valuetext in its spoken form (spoken.js), which a screen reader says.
// A pointer's moves change only the text under the picture, so that a screen
// reader is not flooded with them. That text is no description of the slider
// (its description is the hint under it, which does not change): Orca says a
// description each time it changes, and would say this one's signs as nothing.
import * as plotMath from "./plot_math.js";
import { $, foldOf } from "./element.js";
import { labelText } from "./number_text.js";
import { saveFile } from "./save_file.js";
import { speak } from "./spoken.js";

const {POINTS, label} = plotMath;
// The SVG saved stands alone: the light scheme's colours (page.css's) written
// into it.
const LIGHT = {"plot-grid": "#e3e6ea", "plot-frame": "#8a939c", "plot-exact": "#868e96", run0: "#0072b2",
  run1: "#c24f00", run2: "#007a5a", run3: "#a8407a", run4: "#7a6200", run5: "#4f4fa0"};
const FONT = 13;  // every text in the picture, in CSS pixels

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
// Each run's curves: its colour's class (page.css, .run0 ...) and dash pattern.
const colourOf = (i) => plotMath.runStyle(i).colour;
const dashOf = (i) => plotMath.runStyle(i).dash;

// The indices of the runs, one for each initial pair, in the order the runs
// first have it.
function pairsOf(runs, indices) {
  return [...new Map(indices.map((i) => [`${runs[i].a},${runs[i].b}`, i])).values()];
}

// Where everything goes in a picture `width` pixels wide with panels `ph` high,
// for the runs `shown` (indices into data.columns): the scales and the map from
// values to pixels. The left margin holds the longest label.
function layout(data, shown, width, ph) {
  const {xs, columns} = data;
  const [lo, hi] = plotMath.valueRange(shown.flatMap((i) => columns[i].ys));
  const [dlow, dtop] = plotMath.errorDecades(shown.flatMap((i) => columns[i].rs));
  const yTicks = plotMath.ticks(lo, hi, 5);
  const eTicks = plotMath.decadeTicks(dlow, dtop);
  const longest = Math.max(...[...yTicks, ...eTicks].map(([, text]) => text.length));
  const left = Math.max(44, Math.ceil(14 + 7.6 * longest)), right = 22, gap = 40;
  const pw = width - left - right;
  const top1 = 12, top2 = top1 + ph + gap;
  const from = xs[0], to = xs[xs.length - 1];
  return {
    width, ph, left, pw, top1, top2, from, to, lo, hi, dlow, dtop, yTicks, eTicks,
    height: top2 + ph + 26,
    px: (x) => left + (x - from) / (to - from) * pw,
    py: (y) => top1 + (hi - y) / (hi - lo) * ph,
    pe: (e) => top2 + (dtop - Math.log10(Math.max(e, 10 ** dlow))) / (dtop - dlow) * ph,
  };
}

// The picture as SVG text: values above, the relative error (log scale) below;
// with `standalone` (the file saved), its own colours and a legend under both.
function draw(runs, data, shown, width, ph, standalone = false) {
  const {xs, columns} = data;
  const g = layout(data, shown, width, ph);
  const {left, pw, top1, top2, px, py, pe} = g;
  const pairs = pairsOf(runs, shown);
  const legend = standalone
    ? [...pairs.map((i) => [`exact, y(0) = ${runs[i].y0}, y'(0) = ${runs[i].dy0}`, "plot-exact", "", 4]),
      ...shown.map((i) => [`series, ${label(runs[i])}`, colourOf(i), dashOf(i), 2.5])]
    : [];
  const height = g.height + (standalone ? 12 + legend.length * 20 : 0);
  const clampY = (v) => Math.max(-5000, Math.min(5000, v)).toFixed(1);
  // A line's class, and in the file saved its colour.
  const ink = (cls) => `class="${cls}"` + (standalone ? ` stroke="${LIGHT[cls]}"` : "");
  // A line through ys, the values at xs from index `from` on.
  const line = (ys, map, cls, w, dash = "", from = 0) => `<polyline fill="none" ${ink(cls)} stroke-width="${w}"${
    dash === "" ? "" : ` stroke-dasharray="${dash}"`} points="${
    ys.map((y, i) => `${px(xs[from + i]).toFixed(1)},${clampY(map(y))}`).join(" ")}"/>`;
  const out = [`<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}" ` +
    `font-family="system-ui, sans-serif" font-size="${FONT}">`];
  if (standalone) out[0] = out[0].replace(">", ` fill="#1b1d1f"><rect width="100%" height="100%" fill="#ffffff"/>`);
  out.push(`<defs><clipPath id="p1"><rect x="${left}" y="${top1}" width="${pw}" height="${ph}"/></clipPath>`,
    `<clipPath id="p2"><rect x="${left}" y="${top2}" width="${pw}" height="${ph}"/></clipPath></defs>`);
  const xt = plotMath.ticks(g.from, g.to, Math.max(3, pw / 75));
  for (const [top, yts] of [[top1, g.yTicks.map(([v, text]) => [py(v), text])],
    [top2, g.eTicks.map(([d, text]) => [pe(10 ** d), text])]]) {
    for (const [x, text] of xt) out.push(`<line ${ink("plot-grid")} x1="${px(x)}" x2="${px(x)}" y1="${top}" y2="${top + g.ph}"/>`,
      `<text x="${px(x)}" y="${top + g.ph + 17}" text-anchor="middle">${text}</text>`);
    for (const [y, text] of yts) out.push(`<line ${ink("plot-grid")} x1="${left}" x2="${left + pw}" y1="${y}" y2="${y}"/>`,
      `<text x="${left - 5}" y="${y + 4.5}" text-anchor="end">${text}</text>`);
    out.push(`<rect ${ink("plot-frame")} fill="none" x="${left}" y="${top}" width="${pw}" height="${g.ph}"/>`);
  }
  out.push(`<text x="${left + 6}" y="${top1 + 16}">y(x)</text>`,
    `<text x="${left + 6}" y="${top2 + 16}">relative error (log scale)</text>`,
    `<g clip-path="url(#p1)">`);
  for (const i of pairs) out.push(line(columns[i].ys, py, "plot-exact", 4));
  for (const i of shown) out.push(line(columns[i].ss, py, colourOf(i), 2, dashOf(i)));
  out.push(`</g><g clip-path="url(#p2)">`);
  // The relative error where it is above 0 (none on a logarithmic scale where the
  // series is exact): a line for each stretch of such samples.
  for (const i of shown) {
    for (const [first, last] of plotMath.positiveStretches(columns[i].rs)) {
      out.push(line(columns[i].rs.slice(first, last + 1), pe, colourOf(i), 2, dashOf(i), first));
    }
  }
  out.push("</g>");
  legend.forEach(([text, cls, dash, w], i) => {
    const y = g.height + 14 + i * 20;
    out.push(`<line ${ink(cls)} x1="${left}" x2="${left + 30}" y1="${y - 4.5}" y2="${y - 4.5}" stroke-width="${w}"${
      dash === "" ? "" : ` stroke-dasharray="${dash}"`}/>`, `<text x="${left + 38}" y="${y}">${esc(text)}</text>`);
  });
  if (!standalone) out.push(`<g id="plot-cursor"></g>`);
  out.push("</svg>");
  return {svg: out.join(""), geometry: g};
}

// A swatch of a curve's colour and dash for the legend (hidden from screen
// readers: the entry's text names the curve).
function swatch(cls, width, dash = "") {
  return `<svg class="swatch" width="34" height="12" viewBox="0 0 34 12" aria-hidden="true" focusable="false">` +
    `<line class="${cls}" x1="1" x2="33" y1="6" y2="6" stroke-width="${width}"${dash === "" ? "" : ` stroke-dasharray="${dash}"`}/></svg>`;
}

// The height of each panel: less on a short or narrow screen, so that the
// picture and its legend fit in what is visible.
function panelHeight(width) {
  const tall = width < 500 ? 170 : 220;
  return Math.round(Math.max(130, Math.min(tall, (window.innerHeight - 200) / 2)));
}

// The panel in the page: shows each run it is given, and gives back `show`.
/** @param {{onClear: () => void, onSummary: (text: string) => void}} callbacks */
export function mountPlot({onClear, onSummary}) {
  const panel = $("plot");
  const picture = $("plot-picture");
  const note = $("plot-note");
  const legend = $("plot-legend");
  const readoutLine = $("plot-readout");
  let runs = [];
  let hidden = new Set();  // the runs not drawn, by index
  let interval = null;  // [from, to] as the user set it; null: the default
  let data = null;
  let geometry = null;  // of the picture shown
  let readAt = null;  // the x where the plot was last read; null: not yet

  const shownRuns = () => runs.map((run, i) => i).filter((i) => !hidden.has(i));
  const drawnInterval = () => [data.xs[0], data.xs[data.xs.length - 1]];

  // The legend, made again when the runs change: an entry for each initial
  // pair's exact solution, and a toggle button for each run's series.
  function makeLegend() {
    const items = [];
    pairsOf(runs, runs.map((run, i) => i)).forEach((i) => {
      items.push(`<li class="exact-entry" data-pair="${runs[i].a},${runs[i].b}">${swatch("plot-exact", 4)}` +
        `exact, y(0) = ${esc(runs[i].y0)}, y'(0) = ${esc(runs[i].dy0)}</li>`);
    });
    runs.forEach((run, i) => {
      items.push(`<li data-run="${i}"><button type="button" aria-pressed="true" title="Show or hide this series">` +
        `${swatch(colourOf(i), 2.5, dashOf(i))}series, ${esc(label(run))}</button></li>`);
    });
    legend.innerHTML = items.join("");
  }

  // The legend's states: each button pressed while its run is drawn; an exact
  // solution's entry there while one of its runs is.
  function markLegend() {
    for (const item of legend.querySelectorAll("li[data-run]")) {
      const i = Number(item.dataset.run);
      item.classList.toggle("hidden-run", hidden.has(i));
      item.firstChild.setAttribute("aria-pressed", String(!hidden.has(i)));
    }
    const drawn = new Set(shownRuns().map((i) => `${runs[i].a},${runs[i].b}`));
    for (const item of legend.querySelectorAll("li[data-pair]")) item.hidden = !drawn.has(item.dataset.pair);
  }

  legend.addEventListener("click", (event) => {
    const button = event.target.closest("button");
    if (button === null) return;
    const i = Number(button.parentElement.dataset.run);
    if (hidden.has(i)) hidden.delete(i); else hidden.add(i);
    redraw();
  });

  // Draws the runs shown over the interval set, or the default one (of the runs
  // shown), and shows it in the fields.
  function redraw() {
    panel.hidden = runs.length === 0 && note.textContent === "";
    $("plot-tools").hidden = runs.length === 0;
    legend.hidden = runs.length === 0;
    sayInterval("");
    markLegend();
    if (runs.length === 0) {
      picture.innerHTML = "";
      data = geometry = null;
      readAt = null;
      readoutLine.textContent = "";
      summarize("");
      return;
    }
    const shown = shownRuns().map((i) => runs[i]);
    const [from, to] = interval || plotMath.defaultInterval(shown.length > 0 ? shown : runs);
    $("plot-from").value = from;
    $("plot-to").value = to;
    data = plotMath.sample(runs, from, to, POINTS);
    paint();
    const notDrawn = runs.filter((run, i) => hidden.has(i));
    summarize((shown.length > 0 ? plotMath.describe(shown, from, to)
      : `Every series is hidden, so nothing is drawn for ${labelText(from)} ≤ x ≤ ${labelText(to)}.`) +
      (shown.length > 0 && notDrawn.length > 0
        ? ` Hidden, not drawn: ${notDrawn.map((run) => label(run)).join("; ")}.` : ""));
  }

  // The summary under the plot, told once for each new one while the plot is
  // shown.
  let said = "";
  function summarize(text) {
    $("plot-summary").textContent = text;
    const shown = panel.hidden ? "" : text;
    if (shown !== "" && shown !== said) onSummary(shown);
    said = shown;
  }

  // The picture, as wide as the panel; the plot read again where it was.
  function paint() {
    const shown = shownRuns();
    if (shown.length === 0) {
      picture.innerHTML = "";
      geometry = null;
    } else {
      const width = Math.max(280, Math.floor(picture.clientWidth || 600));
      const drawn = draw(runs, data, shown, width, panelHeight(width));
      picture.innerHTML = drawn.svg;
      geometry = drawn.geometry;
    }
    const [from, to] = drawnInterval();
    picture.setAttribute("aria-valuemin", String(from));
    picture.setAttribute("aria-valuemax", String(to));
    read(readAt === null ? from : plotMath.stepX(readAt, from, to, 0), true, readAt !== null);
  }

  // The plot read at the sample nearest x: the text under the picture and, with
  // `say` (a key, or the picture drawn anew), the slider's value, which a
  // screen reader says when the slider has the focus; with `mark`, the vertical
  // line and the markers on the picture (without, none of these).
  function read(x, say, mark = true) {
    const [from, to] = drawnInterval();
    const shown = shownRuns();
    const reading = plotMath.readout(shown.map((i) => runs[i]), from, to, x);
    const text = plotMath.readoutText(reading);
    if (mark) {
      readAt = reading.x;
      readoutLine.textContent = text;
      readoutLine.dataset.x = String(reading.x);
    } else {
      readoutLine.textContent = "";
      delete readoutLine.dataset.x;
    }
    if (say) {
      picture.setAttribute("aria-valuenow", String(reading.x));
      picture.setAttribute("aria-valuetext", speak(text));
    }
    const layer = picture.querySelector("#plot-cursor");
    if (layer === null || geometry === null) return;
    if (!mark) {
      layer.innerHTML = "";
      return;
    }
    const {px, py, pe, top1, top2, ph} = geometry;
    const at = px(reading.x).toFixed(1);
    const inside = (y, top) => y >= top && y <= top + ph;
    const marks = [`<line class="plot-cursor" x1="${at}" x2="${at}" y1="${top1}" y2="${top1 + ph}" stroke-width="1.5"/>`,
      `<line class="plot-cursor" x1="${at}" x2="${at}" y1="${top2}" y2="${top2 + ph}" stroke-width="1.5"/>`];
    for (const pair of reading.exact) {
      const y = py(pair.y);
      if (inside(y, top1)) marks.push(`<circle class="plot-marker plot-exact" cx="${at}" cy="${y.toFixed(1)}" r="5" stroke-width="2.5"/>`);
    }
    reading.runs.forEach((run, j) => {
      const cls = `plot-marker ${colourOf(shown[j])}`;
      const y = py(run.series), e = pe(run.relative);
      if (inside(y, top1)) marks.push(`<circle class="${cls}" cx="${at}" cy="${y.toFixed(1)}" r="3.5" stroke-width="2"/>`);
      if (run.relative > 0 && inside(e, top2)) marks.push(`<circle class="${cls}" cx="${at}" cy="${e.toFixed(1)}" r="3.5" stroke-width="2"/>`);
    });
    layer.innerHTML = marks.join("");
  }

  // A pointer or a finger over the picture: read at the sample nearest it, at
  // most once a frame; the text under the picture changes, nothing is said.
  let pointed = null;
  function pointAt(event) {
    if (geometry === null) return;
    const svg = picture.querySelector("svg");
    const box = svg.getBoundingClientRect();
    const scale = box.width / geometry.width;
    const sx = (event.clientX - box.left) / scale;
    const sy = (event.clientY - box.top) / scale;
    if (sx < geometry.left - 8 || sx > geometry.left + geometry.pw + 8 || sy < 0 || sy > geometry.height) return;
    const [from, to] = drawnInterval();
    const x = from + (sx - geometry.left) / geometry.pw * (to - from);
    if (pointed === null) {
      requestAnimationFrame(() => {
        const at = pointed;
        pointed = null;
        if (data !== null) read(plotMath.stepX(at, ...drawnInterval(), 0), false);
      });
    }
    pointed = x;
  }
  picture.addEventListener("pointermove", pointAt);
  picture.addEventListener("pointerdown", pointAt);

  // The keys, while the picture has the focus: a step of one sample, a tenth of
  // the interval, or an end; each reading said.
  const KEYS = {ArrowRight: [1, false], ArrowUp: [1, false], ArrowLeft: [-1, false], ArrowDown: [-1, false],
    PageUp: [1, true], PageDown: [-1, true], Home: [-Infinity, false], End: [Infinity, false]};
  picture.addEventListener("keydown", (event) => {
    const move = KEYS[event.key];
    if (move === undefined || data === null || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    const [from, to] = drawnInterval();
    read(plotMath.stepX(readAt ?? from, from, to, ...move), true);
  });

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
    const shown = `${labelText(data.xs[0])} ≤ x ≤ ${labelText(data.xs.at(-1))}`;
    sayInterval(`Not drawn: ${typed.problem}. The plot still shows ${shown}.`);
  }
  $("plot-from").addEventListener("change", takeInterval);
  $("plot-to").addEventListener("change", takeInterval);
  $("plot-default").addEventListener("click", () => { interval = null; redraw(); });
  // Every run removed, the interval back to the default.
  function clear() {
    runs = [];
    hidden = new Set();
    interval = null;
    note.textContent = "";
    makeLegend();
    redraw();
    onClear();
  }
  $("plot-clear").addEventListener("click", clear);
  $("plot-csv").addEventListener("click", () => saveFile([csv(runs, data)], "text/csv", "series-solver-plot.csv"));
  $("plot-svg").addEventListener("click", () => {
    saveFile([draw(runs, data, shownRuns(), 760, 220, true).svg], "image/svg+xml", "series-solver-plot.svg");
  });
  // A new width redraws the picture alone: the fields keep what is being typed
  // in them (a phone's keyboard coming up for them resizes the window).
  let resizing = 0;
  window.addEventListener("resize", () => {
    clearTimeout(resizing);
    resizing = window.setTimeout(() => { if (runs.length > 0) paint(); }, 150);
  });

  // A whole run (page.js): its series drawn when its coefficients are finite.
  function show(run) {
    if (run.values === null) return;
    const entries = plotMath.entries(run);
    if (!run.values.every(([, v]) => isFinite(v))) {
      // Only an entry beyond the largest float makes one: the recurrence divides.
      const beyond = [["y(0)", run.y0], ["y'(0)", run.dy0]].filter(([, v]) => !isFinite(v)).map(([name]) => name);
      note.textContent = `N = ${entries.n}: ${beyond.join(" and ")} ${beyond.length > 1 ? "are" : "is"} beyond ` +
        "3.40282e+38, the largest single-precision number, so the program holds " +
        `${beyond.length > 1 ? "them as infinities" : "it as an infinity"}: the series has infinite coefficients, ` +
        "so there is nothing to draw.";
    } else {
      note.textContent = "";
      runs.push(entries);
      makeLegend();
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

  return {show, clear, getInterval, setInterval: chooseInterval, ...foldOf(panel)};
}

// The plot: each run's printed series against the exact solution of y'' = -x*y
// through the same y(0) and y'(0), and the absolute error on a logarithmic scale.
//
// Fed by the console (page.js) with the run's standard output, the program's
// record of its entries and the start of each run; it reads the series line
// exactly as printed and takes the entries as the program read them, and changes
// nothing in the console. Runs are kept until Clear. The drawing is an SVG made here; the data can be saved as CSV.
"use strict";
const seriesPlot = (() => {
  const PAUSE = "Press enter to continue\n\n";
  const POINTS = 801;
  const LIMIT = 30;  // |x| the interval may reach
  const COLORS = ["#ff6b6b", "#ffb347", "#5aa9ff", "#7bd88f", "#d58cff", "#4dd0e1"];
  const NUMBER = "-?(?:Infinity|\\d+(?:\\.\\d+)?(?:e[+-]\\d+)?)";
  const LINE = new RegExp(`^${NUMBER}x\\^\\d+(?:\\+\\(${NUMBER}\\)x\\^\\d+)*$`);
  const TERM = new RegExp(`\\(?(${NUMBER})\\)?x\\^(\\d+)`, "g");

  // The terms of a printed series line as [power, coefficient] pairs, or null
  // when the text is not one.
  function parseSeries(line) {
    if (!LINE.test(line)) return null;
    return Array.from(line.matchAll(TERM), (m) => [Number(m[2]), Number(m[1])]);
  }

  // A single-precision value in the fewest significant digits that read back to
  // it, as a label: 0.1 for the float nearest 0.1.
  function floatText(v) {
    for (let p = 1; p < 9; p++) {
      const t = Number(v.toPrecision(p));
      if (Math.fround(t) === v) return String(t);
    }
    return String(Number(v.toPrecision(9)));
  }

  // A run's entries from the program's record of them (worker.js): N, and y(0)
  // and y'(0) as the single-precision values it read.
  function readEntries(record) {
    return {n: record.termCount, y0: floatText(record.y0), dy0: floatText(record.dy0), a: record.y0, b: record.dy0};
  }

  // y(x) for y'' = -x*y, y(0) = a, y'(0) = b, that is c1*Ai(-x) + c2*Bi(-x), in
  // double precision: steps of at most 1/2 from 0 to x, each by the Taylor series
  // about its start c, (k+2)(k+1) t_{k+2} = -(c*t_k + t_{k-1}), summed until its
  // terms no longer count. Short steps keep the terms from growing much beyond
  // the sum, so little is lost to cancellation.
  function exact(a, b, x) {
    if (x === 0) return a;
    const steps = Math.max(1, Math.ceil(Math.abs(x) * 2));
    const h = x / steps;
    let y = a;
    let dy = b;
    for (let s = 0; s < steps; s++) {
      const c = s * h;
      // t[k] = y^(k)(c) h^k / k!, the terms of y(c + h); k * t[k] / h those of y'(c + h).
      let t0 = y, t1 = dy * h, t2 = -c * y * h * h / 2;
      let sum = t0 + t1 + t2;
      let dsum = dy + 2 * t2 / h;
      for (let k = 1; k < 200; k++) {
        const t3 = -(c * t1 * h * h + t0 * h * h * h) / ((k + 2) * (k + 1));
        sum += t3;
        dsum += (k + 2) * t3 / h;
        if (Math.abs(t3) + Math.abs(t2) + Math.abs(t1) <= 1e-18 * (Math.abs(sum) + Math.abs(dsum * h))) break;
        t0 = t1; t1 = t2; t2 = t3;
      }
      y = sum;
      dy = dsum;
    }
    return y;
  }

  // The printed polynomial at x (Horner's rule, every power up to the highest).
  function series(terms, x) {
    let top = 0;
    for (const [k] of terms) top = Math.max(top, k);
    const c = new Array(top + 1).fill(0);
    for (const [k, v] of terms) c[k] = v;
    let sum = 0;
    for (let k = top; k >= 0; k--) sum = sum * x + c[k];
    return sum;
  }

  // The samples of each run: x, then per run the exact solution, the series and
  // series - exact.
  function sample(runs, from, to) {
    const xs = Array.from({length: POINTS}, (_, i) => from + (to - from) * i / (POINTS - 1));
    const columns = runs.map((run) => {
      const ys = xs.map((x) => exact(run.a, run.b, x));
      const ss = xs.map((x) => series(run.terms, x));
      return {ys, ss, es: ss.map((s, i) => s - ys[i])};
    });
    return {xs, columns};
  }

  // The first x on the side of 0 that `sign` gives, within `limit`, where the
  // run's error reaches `level`, stepping by 1/20; Infinity when it does not.
  function passes(run, level, sign, limit) {
    for (let i = 0; i * 0.05 <= limit + 1e-9; i++) {
      const x = sign * i * 0.05;
      if (Math.abs(series(run.terms, x) - exact(run.a, run.b, x)) >= level) return x;
    }
    return Infinity;
  }

  // The default interval: from 0 to a little past where the last series leaves
  // the solution (its error reaches 1).
  function defaultInterval(runs) {
    const leave = Math.max(...runs.map((run) => passes(run, 1, 1, LIMIT / 1.2)).filter(isFinite), 1);
    return [0, Math.ceil(leave * 1.2 * 2) / 2];
  }

  function label(run) {
    return `N = ${run.n}, y(0) = ${run.y0}, y'(0) = ${run.dy0}`;
  }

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

  // Round numbers for the ticks of [lo, hi], about `count` of them.
  function ticks(lo, hi, count) {
    const raw = (hi - lo) / count;
    const unit = 10 ** Math.floor(Math.log10(raw));
    const step = unit * ([1, 2, 5, 10].find((f) => f * unit >= raw) || 10);
    const out = [];
    for (let v = Math.ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) out.push(Math.abs(v) < step * 1e-9 ? 0 : v);
    return out;
  }

  const short = (v) => String(Number(v.toPrecision(4)));
  const esc = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;");

  // The picture as SVG text, `width` pixels wide: values above, the absolute error
  // (log scale) below, the legend under them.
  function draw(runs, data, width) {
    const {xs, columns} = data;
    const left = 50, right = 10, ph = width < 500 ? 170 : 220, gap = 34;
    const pw = width - left - right;
    const pairs = [...new Map(runs.map((r, i) => [`${r.a},${r.b}`, i])).values()];
    const legend = [...pairs.map((i) => [`exact, y(0) = ${runs[i].y0}, y'(0) = ${runs[i].dy0}`, "#e8e8e8"]),
      ...runs.map((r, i) => [`series, ${label(r)}`, COLORS[i % COLORS.length]])];
    const height = 10 + 2 * ph + gap + 24 + legend.length * 17;
    const from = xs[0], to = xs[xs.length - 1];
    const px = (x) => left + (x - from) / (to - from) * pw;
    let lo = Infinity, hi = -Infinity;
    for (const c of columns) for (const y of c.ys) { lo = Math.min(lo, y); hi = Math.max(hi, y); }
    if (!(hi > lo)) { lo -= 1; hi += 1; }
    [lo, hi] = [lo - (hi - lo) * 0.25, hi + (hi - lo) * 0.25];
    let emax = 0, emin = Infinity;
    for (const c of columns) for (const e of c.es) if (e !== 0) { emax = Math.max(emax, Math.abs(e)); emin = Math.min(emin, Math.abs(e)); }
    const dtop = emax > 0 ? Math.min(4, Math.ceil(Math.log10(emax))) : 0;
    const dlow = Math.max(dtop - 14, emax > 0 ? Math.floor(Math.log10(emin)) : -3, -16);
    const top1 = 10, top2 = 10 + ph + gap;
    const py = (y) => top1 + (hi - y) / (hi - lo) * ph;
    const pe = (e) => top2 + (dtop - Math.log10(Math.max(Math.abs(e), 10 ** dlow))) / (dtop - dlow) * ph;
    const clampY = (v) => Math.max(-5000, Math.min(5000, v)).toFixed(1);
    const line = (ys, map, color, w) => `<polyline fill="none" stroke="${color}" stroke-width="${w}" points="${
      ys.map((y, i) => `${px(xs[i]).toFixed(1)},${clampY(map(y))}`).join(" ")}"/>`;
    const out = [`<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}" font-family="sans-serif" font-size="11" fill="#d8d8d8">`,
      `<rect width="100%" height="100%" fill="#101214"/>`,
      `<defs><clipPath id="p1"><rect x="${left}" y="${top1}" width="${pw}" height="${ph}"/></clipPath>`,
      `<clipPath id="p2"><rect x="${left}" y="${top2}" width="${pw}" height="${ph}"/></clipPath></defs>`];
    const xt = ticks(from, to, Math.max(3, pw / 70));
    for (const [top, yts] of [[top1, ticks(lo, hi, 5).map((v) => [py(v), short(v)])],
      [top2, ticks(dlow, dtop, 6).filter(Number.isInteger).map((d) => [pe(10 ** d), `1e${d}`])]]) {
      for (const x of xt) out.push(`<line x1="${px(x)}" x2="${px(x)}" y1="${top}" y2="${top + ph}" stroke="#2a2e33"/>`,
        `<text x="${px(x)}" y="${top + ph + 13}" text-anchor="middle">${short(x)}</text>`);
      for (const [y, text] of yts) out.push(`<line x1="${left}" x2="${left + pw}" y1="${y}" y2="${y}" stroke="#2a2e33"/>`,
        `<text x="${left - 4}" y="${y + 4}" text-anchor="end">${text}</text>`);
      out.push(`<rect x="${left}" y="${top}" width="${pw}" height="${ph}" fill="none" stroke="#4a525c"/>`);
    }
    out.push(`<text x="${left + 4}" y="${top1 + 13}">y(x)</text>`, `<text x="${left + 4}" y="${top2 + 13}">|series − exact|</text>`,
      `<g clip-path="url(#p1)">`);
    for (const i of pairs) out.push(line(columns[i].ys, py, "#e8e8e8", 3));
    columns.forEach((c, i) => out.push(line(c.ss, py, COLORS[i % COLORS.length], 1.5)));
    out.push(`</g><g clip-path="url(#p2)">`);
    columns.forEach((c, i) => out.push(line(c.es, pe, COLORS[i % COLORS.length], 1.5)));
    out.push("</g>");
    legend.forEach(([text, color], i) => {
      const y = top2 + ph + 34 + i * 17;
      out.push(`<line x1="${left}" x2="${left + 22}" y1="${y - 4}" y2="${y - 4}" stroke="${color}" stroke-width="3"/>`,
        `<text x="${left + 28}" y="${y}">${esc(text)}</text>`);
    });
    out.push("</svg>");
    return out.join("");
  }

  // What the plot shows, in words: where each series' error passes 1e-3.
  function describe(runs, from, to) {
    const where = runs.map((run) => {
      const at = [];
      if (to > 0) at.push(passes(run, 1e-3, 1, to));
      if (from < 0) at.push(passes(run, 1e-3, -1, -from));
      const found = at.filter(isFinite).map((x) => `x ≈ ${x.toFixed(2)}`);
      return `${label(run)}: ` + (found.length > 0 ? `the error passes 1e-3 at ${found.join(" and ")}.`
        : "the error stays below 1e-3 here.");
    });
    return `The exact solution and ${runs.length} printed series ` +
      `for ${short(from)} ≤ x ≤ ${short(to)}, above; their absolute errors on a logarithmic scale, below. ` + where.join(" ");
  }

  // ---------------------------------------------------------------------------
  // The panel in the page.

  const $ = (id) => document.getElementById(id);
  const panel = $("plot");
  const picture = $("plot-picture");
  const note = $("plot-note");
  let runs = [];
  let interval = null;  // [from, to] as the user set it; null: the default
  let data = null;
  let output = "";  // the current run's standard output, until its series line
  let entries = null;  // the current run's, from the program's record
  let done = false;

  function redraw() {
    panel.hidden = runs.length === 0 && note.textContent === "";
    $("plot-tools").hidden = runs.length === 0;
    if (runs.length === 0) {
      picture.innerHTML = "";
      $("plot-summary").textContent = "";
      return;
    }
    const [from, to] = interval || defaultInterval(runs);
    $("plot-from").value = from;
    $("plot-to").value = to;
    data = sample(runs, from, to);
    picture.innerHTML = draw(runs, data, Math.max(280, Math.floor(picture.clientWidth || 600)));
    $("plot-summary").textContent = describe(runs, from, to);
  }

  function save(text, type, name) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([text], {type}));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  function takeInterval() {
    const from = Number($("plot-from").value), to = Number($("plot-to").value);
    if (isFinite(from) && isFinite(to) && from < to && from >= -LIMIT && to <= LIMIT) {
      interval = [from, to];
      redraw();
    }
  }
  $("plot-from").addEventListener("change", takeInterval);
  $("plot-to").addEventListener("change", takeInterval);
  $("plot-default").addEventListener("click", () => { interval = null; redraw(); });
  $("plot-clear").addEventListener("click", () => { runs = []; interval = null; note.textContent = ""; redraw(); });
  $("plot-csv").addEventListener("click", () => save(csv(runs, data), "text/csv", "series-solver-plot.csv"));
  $("plot-svg").addEventListener("click", () => save(draw(runs, data, 760), "image/svg+xml", "series-solver-plot.svg"));
  let resizing = 0;
  window.addEventListener("resize", () => {
    clearTimeout(resizing);
    resizing = setTimeout(() => { if (runs.length > 0) redraw(); }, 150);
  });

  // A run's series line: the line after the first pause. A run whose output is
  // cut (`text` undefined: part of a long line left out) or grows long before it
  // has no finite series to draw.
  function seriesLine() {
    const start = output.indexOf(PAUSE);
    const end = start < 0 ? -1 : output.indexOf("\n", start + PAUSE.length);
    if (end < 0) return;
    done = true;
    const terms = parseSeries(output.slice(start + PAUSE.length, end));
    if (terms === null || entries === null) return;
    if (!terms.every(([, v]) => isFinite(v))) {
      note.textContent = `N = ${entries.n}: the series has an infinite coefficient, so there is nothing to draw.`;
    } else {
      note.textContent = "";
      runs.push({...entries, terms});
    }
    redraw();
  }

  return {
    begin() {
      output = "";
      entries = null;
      done = false;
    },
    output(text) {
      if (done) return;
      if (text === undefined || output.length > 65536) {
        done = true;
        return;
      }
      output += text;
      seriesLine();
    },
    record(message) {
      entries = readEntries(message);
    },
  };
})();

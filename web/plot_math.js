// The plot's mathematics, with no page in it: the printed polynomial's value, the
// exact solution of y'' = -x*y through the same y(0) and y'(0), the error
// measured against the solution's size, where a series leaves the solution, the
// default interval, the axes' ticks and the labels, and the plot read at a point
// (readout, stepX, readoutText). The series line itself is read by
// program_output.js.
// plot.js draws with it; tests/plot_math_test.mjs tests it under Node against a
// table made with mpmath. Only arithmetic (+ - * /) goes into the numbers plotted,
// so every engine computes them bit for bit alike.
import { labelText, rounded } from "./number_text.js";
import { entriesLabel } from "./run_join.js";

const LIMIT = 30;  // |x| an interval may reach
const GRID = 20;  // a series' departure is looked for at multiples of 1/GRID

// The printed polynomial at x (Horner's rule, every power up to the highest).
export function seriesAt(terms, x) {
  let top = 0;
  for (const [k] of terms) top = Math.max(top, k);
  const c = new Array(top + 1).fill(0);
  for (const [k, v] of terms) c[k] = v;
  let sum = 0;
  for (let k = top; k >= 0; k--) sum = sum * x + c[k];
  return sum;
}

// A run as the plot has it, from a whole run (run_join.js): N, the labels of y(0)
// and y'(0), the single-precision values the program read (a, b), and the
// printed terms' values.
export function entries(run) {
  return {n: run.termCount, y0: run.y0Text, dy0: run.dy0Text, a: run.y0, b: run.dy0, terms: run.values};
}

// One step of y'' = -x*y from c to c + h, |h| <= 1/4, from y(c) and y'(c): the
// Taylor series of y about c, t_k = y^(k)(c) h^k / k!, whose terms follow
// (k+2)(k+1) t_{k+2} = -(c h^2 t_k + h^3 t_{k-1}), summed until they no longer
// count. Short steps keep the terms near the size of their sum, so little is
// lost to cancellation. Gives y and y' at c + h and `peak`, the largest |y|
// inside the step: where y' = 0 there, found by bisection. Zeros of y' lie more
// than 0.57 apart for |x| <= 30, so a step holds at most one, and only where
// y' changes sign.
function step(c, y, dy, h) {
  const t = [y, dy * h, -c * y * h * h / 2];
  let sum = t[0] + t[1] + t[2];
  let dsum = t[1] + 2 * t[2];
  for (let k = 3; k < 200; k++) {
    const next = -(c * h * h * t[k - 2] + h * h * h * t[k - 3]) / (k * (k - 1));
    t.push(next);
    sum += next;
    dsum += k * next;
    if (Math.abs(next) + Math.abs(t[k - 1]) + Math.abs(t[k - 2]) <= 1e-18 * (Math.abs(sum) + Math.abs(dsum))) break;
  }
  const at = (s) => { let p = 0; for (let k = t.length - 1; k >= 0; k--) p = p * s + t[k]; return p; };
  const slope = (s) => { let p = 0; for (let k = t.length - 1; k >= 1; k--) p = p * s + k * t[k]; return p; };
  let peak = 0;
  if (t[1] * dsum < 0) {
    let lo = 0, hi = 1;
    for (let i = 0; i < 64; i++) {
      const mid = (lo + hi) / 2;
      if (mid === lo || mid === hi) break;
      if (slope(mid) * t[1] > 0) lo = mid; else hi = mid;
    }
    peak = Math.abs(at((lo + hi) / 2));
  }
  return {y: at(1), dy: dsum / h, peak};
}

// The exact solution through y(0) = a, y'(0) = b, that is c1*Ai(-x) + c2*Bi(-x),
// at each of xs (any order), and the solution's size there: the largest |y| on
// the interval from 0 to x. In double precision, in steps of at most 1/4 from 0
// outwards through the points of each side in turn.
export function solve(a, b, xs) {
  const ys = new Array(xs.length), sizes = new Array(xs.length);
  for (const side of [1, -1]) {
    const order = xs.map((x, i) => i).filter((i) => side * xs[i] > 0 || (side === 1 && xs[i] === 0))
      .sort((i, j) => side * (xs[i] - xs[j]));
    let c = 0, y = a, dy = b, size = Math.abs(a);
    for (const i of order) {
      while (c !== xs[i]) {
        const left = xs[i] - c;
        const h = Math.abs(left) <= 0.25 ? left : side * 0.25;
        const next = step(c, y, dy, h);
        c = Math.abs(left) <= 0.25 ? xs[i] : c + h;
        ({y, dy} = next);
        size = Math.max(size, next.peak, Math.abs(y));
      }
      ys[i] = y;
      sizes[i] = size;
    }
  }
  return {ys, sizes};
}

// The error of a series value s against the exact value y, relative to the
// solution's size: 0 where they agree (a zero solution included).
function relativeError(s, y, size) {
  const error = Math.abs(s - y);
  return error === 0 ? 0 : error / size;
}

// The points x = sign * i / GRID, i = 0, 1, ... up to `limit`.
function grid(sign, limit) {
  return Array.from({length: Math.floor(limit * GRID + 1e-9) + 1}, (_, i) => sign * i / GRID);
}

// Each run's relative error at the grid's points up to the limit, on each side
// of 0 (worked out once per run: runs do not change).
const gridErrors = new WeakMap();
function errorsOnGrid(run, sign) {
  if (!gridErrors.has(run)) gridErrors.set(run, new Map());
  const known = gridErrors.get(run);
  if (!known.has(sign)) {
    const xs = grid(sign, LIMIT);
    const {ys, sizes} = solve(run.a, run.b, xs);
    known.set(sign, xs.map((x, i) => relativeError(seriesAt(run.terms, x), ys[i], sizes[i])));
  }
  return known.get(sign);
}

// Where a run's series leaves the solution on the side of 0 that `sign` gives,
// within `limit`: the first point of the grid where its relative error reaches
// `level`; Infinity when it does not.
export function departure(run, level, sign, limit) {
  const errors = errorsOnGrid(run, sign);
  const i = errors.findIndex((e, i) => i / GRID <= limit + 1e-9 && e >= level);
  return i < 0 ? Infinity : sign * i / GRID;
}

// The default interval: from 0 to a fifth past where the last series leaves the
// solution (its error reaches the solution's size), in halves, at most to the
// limit, and to the limit when a series stays with the solution that far.
export function defaultInterval(runs) {
  const leave = Math.max(0.5, ...runs.map((run) => Math.min(departure(run, 1, 1, LIMIT / 1.2), LIMIT / 1.2)));
  return [0, Math.min(LIMIT, Math.ceil(leave * 1.2 * 2) / 2)];
}

// The interval typed in the fields, or what is wrong with it.
export function readInterval(fromText, toText) {
  const from = fromText.trim() === "" ? NaN : Number(fromText);
  const to = toText.trim() === "" ? NaN : Number(toText);
  if (!isFinite(from)) return {problem: "from x is not a number"};
  if (!isFinite(to)) return {problem: "to x is not a number"};
  if (!(from < to)) return {problem: "from x must be less than to x"};
  if (from < -LIMIT || to > LIMIT) return {problem: `the interval must lie within ${-LIMIT} ≤ x ≤ ${LIMIT}`};
  return {interval: [from, to]};
}

// The samples of each run over [from, to]: x, then per run the exact solution,
// the series, series - exact and the relative error.
export function sample(runs, from, to, points) {
  const xs = Array.from({length: points}, (_, i) => from + (to - from) * i / (points - 1));
  const columns = runs.map((run) => {
    const {ys, sizes} = solve(run.a, run.b, xs);
    const ss = xs.map((x) => seriesAt(run.terms, x));
    return {ys, ss, es: ss.map((s, i) => s - ys[i]), rs: ss.map((s, i) => relativeError(s, ys[i], sizes[i]))};
  });
  return {xs, columns};
}

// The points sampled across the interval drawn.
export const POINTS = 801;

// The index of the sample nearest x among `points` across [from, to] (the
// first or last for an x outside).
function nearest(x, from, to, points) {
  const i = Math.round((x - from) / (to - from) * (points - 1));
  return Math.min(points - 1, Math.max(0, Number.isNaN(i) ? 0 : i));
}

// The i-th of `points` samples across [from, to], as `sample` places it.
const sampleX = (from, to, i, points) => from + (to - from) * i / (points - 1);

// Where the plot is read after a key: from the sample nearest x, `direction`
// samples on (-1 or 1 for the arrow keys, -Infinity or Infinity for Home and
// End, 0 for the sample nearest x itself, where a pointer is), or a tenth of
// the interval on when `large` (Page Up and Page Down); never past either end.
export function stepX(x, from, to, direction, large = false, points = POINTS) {
  const by = large ? Math.round((points - 1) / 10) : 1;
  const i = Math.min(points - 1, Math.max(0, nearest(x, from, to, points) + direction * by));
  return sampleX(from, to, i, points);
}

// The plot of `runs` over [from, to] read at the sample nearest x: that x and
// its index; for each initial pair, in the order the runs first have it
// ({a, b, y0, dy0} as the runs carry them), the exact solution `y` and its size;
// for each run ({n, y0, dy0} as it carries them) its pair's index in `exact`,
// the exact value, the series, series - exact and the relative error. Bit for
// bit the values `sample(runs, from, to, points)` gives at that index: the
// solution is taken from 0 through the same samples (those between 0 and x), as
// each value depends, in its last bits, on the steps that reached it.
export function readout(runs, from, to, x, points = POINTS) {
  const index = nearest(x, from, to, points);
  const at = sampleX(from, to, index, points);
  const side = at > 0 || at === 0 ? 1 : -1;
  const path = [];
  for (let i = 0; i < points; i++) {
    const p = sampleX(from, to, i, points);
    if ((side * p > 0 || (side === 1 && p === 0)) && side * p <= side * at) path.push(p);
  }
  const last = path.lastIndexOf(at);
  const pairs = new Map();
  const exact = [];
  const read = runs.map((run) => {
    const key = `${run.a},${run.b}`;
    if (!pairs.has(key)) {
      const {ys, sizes} = solve(run.a, run.b, path);
      pairs.set(key, exact.length);
      exact.push({a: run.a, b: run.b, y0: run.y0, dy0: run.dy0, y: ys[last], size: sizes[last]});
    }
    const pair = pairs.get(key);
    const {y, size} = exact[pair];
    const series = seriesAt(run.terms, at);
    return {n: run.n, y0: run.y0, dy0: run.dy0, pair, exact: y, series, error: series - y,
      relative: relativeError(series, y, size)};
  });
  return {x: at, index, step: (to - from) / (points - 1), exact, runs: read};
}

// x as a reading gives it: to the decimal place that tells one sample from the
// next (the samples `step` apart), rather than the sample's own digits (2.14
// for 2.135625 when the samples are 0.010625 apart); without a step, to 6
// significant digits.
export function readingX(x, step) {
  if (!(step > 0)) return labelText(rounded(x, 6));
  const places = Math.min(20, Math.max(0, Math.ceil(-Math.log10(step))));
  return labelText(Number(x.toFixed(places)) + 0);
}

// A readout in one sentence, for the screen reader and the eye: x, the exact
// value (for each initial pair when there are several) and each run's series,
// error and relative error; values to 6 significant digits, as the program
// prints them, errors to 2. Signs and exponents are written as on the plot
// ("-0.5", "1.2e-8"): a screen reader is to be given spoken.js's speak() of it.
export function readoutText(reading) {
  const value = (v) => labelText(rounded(v, 6));
  const error = (v) => labelText(rounded(v, 2));
  const several = reading.exact.length > 1;
  const pair = (p) => `y(0) = ${p.y0}, y'(0) = ${p.dy0}`;
  const phrases = reading.exact.map((p) => `exact ${value(p.y)}` + (several ? ` for ${pair(p)}` : ""));
  for (const run of reading.runs) {
    phrases.push(`${several ? label(run) : `N = ${run.n}`}: series ${value(run.series)}, ` +
      `error ${error(run.error)}, relative error ${error(run.relative)}`);
  }
  if (phrases.length === 0) phrases.push("nothing is drawn");
  return `At x = ${readingX(reading.x, reading.step)}: ${phrases.join("; ")}.`;
}

// Round values for the ticks of [lo, hi], about `count` of them, each with its
// label: as many digits as tell the ticks apart, in compact form.
export function ticks(lo, hi, count) {
  if (!(hi > lo)) return [[lo, labelText(rounded(lo, 6))]];
  const raw = (hi - lo) / count;
  const unit = 10 ** Math.floor(Math.log10(raw));
  const size = [1, 2, 5, 10].find((f) => f * unit >= raw) || 10;
  const step = size * unit;
  const first = Math.ceil(lo / step), last = Math.floor(hi / step + 1e-9);
  const top = Math.max(Math.abs(first), Math.abs(last)) * step;
  const digits = Math.floor(Math.log10(top)) - Math.floor(Math.log10(step)) + 1;
  const out = [];
  for (let k = first; k <= last; k++) {
    const v = k === 0 ? 0 : rounded(k * step, 15);
    out.push([v, labelText(rounded(v, digits))]);
  }
  return out;
}

// The range of values drawn, with a quarter of it to spare each side; a flat
// set of values gets a range of its own size.
export function valueRange(values) {
  let lo = Infinity, hi = -Infinity;
  for (const v of values) { lo = Math.min(lo, v); hi = Math.max(hi, v); }
  if (!(hi > lo)) {
    const spread = Math.max(Math.abs(hi), Math.abs(lo)) * 1e-6 || 1;
    return [lo - spread, hi + spread];
  }
  return [lo - (hi - lo) * 0.25, hi + (hi - lo) * 0.25];
}

// The decades of the relative error's logarithmic axis: up to that of its
// largest value, and no higher than 1e2 (a hundred times the solution's size is
// far gone); down to that of its smallest value other than 0, at most 12 decades
// below the top and at least 3.
export function errorDecades(errors) {
  let largest = 0, smallest = Infinity;
  for (const e of errors) if (e > 0) { largest = Math.max(largest, e); smallest = Math.min(smallest, e); }
  if (largest === 0) return [-3, 0];
  const top = Math.min(2, Math.ceil(Math.log10(largest))) + 0;  // + 0: never -0
  const bottom = Math.min(top - 3, Math.max(top - 12, Math.floor(Math.log10(Math.min(smallest, 10 ** top)))));
  return [bottom, top];
}

// The labelled decades of [bottom, top], at most 7 of them.
export function decadeTicks(bottom, top) {
  const every = Math.ceil((top - bottom) / 6);
  const out = [];
  for (let d = top; d >= bottom; d -= every) out.unshift([d, d === 0 ? "1" : `1e${d}`]);
  return out;
}

// The stretches of consecutive samples whose value is above 0, as [first, last]
// index pairs: the relative error is drawn on a logarithmic scale, where 0 has
// no place, so where the series is exact nothing is drawn.
export function positiveStretches(values) {
  const stretches = [];
  let first = -1;
  values.forEach((v, i) => {
    if (v > 0 && first < 0) first = i;
    if (!(v > 0) && first >= 0) {
      stretches.push([first, i - 1]);
      first = -1;
    }
  });
  if (first >= 0) stretches.push([first, values.length - 1]);
  return stretches;
}

// Each run's colour (the class run0 .. run5, page.css) and dash pattern, by its
// place: six colours, and six dashes shifted by one for each six runs, so that
// up to 36 runs each have a pair of their own (two runs of one colour differ in
// dash), and neighbours differ in both.
const DASHES = ["", "9 4", "2 3", "10 3 2 3", "5 5", "14 4"];
export function runStyle(i) {
  return {colour: `run${i % 6}`, dash: DASHES[(i + Math.floor(i / 6)) % 6]};
}

export const label = (run) => entriesLabel(run.n, run.y0, run.dy0);

// What the plot shows, in words: where each series' relative error passes 1e-3.
export function describe(runs, from, to) {
  const where = runs.map((run) => {
    const at = [];
    if (to > 0) at.push(departure(run, 1e-3, 1, to));
    if (from < 0) at.push(departure(run, 1e-3, -1, -from));
    const found = at.filter(isFinite).map((x) => `x ≈ ${x.toFixed(2)}`);
    const sides = [...(to > 0 ? [1] : []), ...(from < 0 ? [-1] : [])];
    if (sides.every((sign) => errorsOnGrid(run, sign).every((e) => e === 0))) {
      return `${label(run)}: the series is the solution itself, so its error is 0 and nothing is drawn below.`;
    }
    return `${label(run)}: ` + (found.length > 0 ? `the error passes 1e-3 at ${found.join(" and ")}.`
      : "the error stays below 1e-3 here.");
  });
  return `The exact solution and ${runs.length} printed series for ${labelText(rounded(from, 6))} ≤ x ≤ ` +
    `${labelText(rounded(to, 6))}, above; below, on a logarithmic scale, each series' error relative to the ` +
    "solution's size (|series − exact| over the largest |exact| from 0 to x). " + where.join(" ");
}


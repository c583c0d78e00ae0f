// The plot's table, tests/plot_math_table.json, which make_plot_math_table.py
// makes with mpmath: the exact solution and its size for x from -10 to 30, for
// initial pairs as the program keeps them; and the comparisons the plot's tests
// make against it.
import { readFileSync } from "node:fs";

export const TABLE = JSON.parse(readFileSync(new URL("../plot_math_table.json", import.meta.url), "utf8"));
export const XS = [];
for (let i = TABLE.x.first; i <= TABLE.x.last; i++) XS.push(i / TABLE.x.per_unit);
export const at = (x) => Math.round(x * TABLE.x.per_unit) - TABLE.x.first;  // x's index in the table
export const pair = (y0, dy0) => TABLE.pairs.find((p) => p.typed[0] === y0 && p.typed[1] === dy0);

export const LOCAL = 1e-12;  // of the solution's size near the point

// The size of the solution near each point of the table: its largest |y| within
// 1/2 of it (more than half the distance between its extremes for |x| <= 30).
export function localSizes(ys) {
  const reach = TABLE.x.per_unit / 2;
  return ys.map((_, i) => Math.max(...ys.slice(Math.max(0, i - reach), i + reach + 1).map(Math.abs)));
}

// The largest |got - want| / scale (0 where they agree, a scale of 0 included;
// NaN counts as the largest), and where.
export function worst(got, want, scale, xs = XS) {
  let largest = -1, where = NaN;
  got.forEach((g, i) => {
    const off = g === want[i] ? 0 : Math.abs(g - want[i]) / scale[i];
    if (!(off <= largest) && !Number.isNaN(largest)) [largest, where] = [off, xs[i]];
  });
  return { off: largest, at: where };
}

// The printed series in other forms (web/series_forms.js) under Node:
// - each form of a table of printed lines, written out by hand;
// - the Python form evaluated by Python itself, against the printed polynomial
//   evaluated here from the line's terms (at x whose powers are exact in
//   doubles, so both sides round alike);
// - the LaTeX form read by KaTeX (Debian's libjs-katex), and its superscripts
//   read back from KaTeX's MathML;
// - the plain form read back: no e-notation, and each coefficient the printed
//   value exactly.
// A check whose tool is missing is skipped, with a message naming what to install.
//
// Usage: node tests/web/series_forms_test.mjs
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import test from "node:test";
import { termTexts } from "../../web/program_output.js";
import { seriesForms } from "../../web/series_forms.js";

const CASES = [
  {line: "1x^0+(-0.166667)x^3+(0.00555556)x^6+(-7.71605e-05)x^9",  // the worked example
    latex: String.raw`1 - 0.166667x^{3} + 0.00555556x^{6} - 7.71605\cdot 10^{-5}x^{9}`,
    python: "1 - 0.166667*x**3 + 0.00555556*x**6 - 7.71605e-05*x**9",
    plain: "1 - 0.166667x^3 + 0.00555556x^6 - 0.0000771605x^9"},
  {line: "0x^0+(1e+20)x^1+(-1.66667e+19)x^4",  // exponents with "+", the power 1
    latex: String.raw`0 + 1\cdot 10^{20}x - 1.66667\cdot 10^{19}x^{4}`,
    python: "0 + 1e+20*x - 1.66667e+19*x**4",
    plain: "0 + 100000000000000000000x - 16666700000000000000x^4"},
  {line: "-2.5x^0+(3)x^1+(0.416667)x^3+(-0.25)x^4",  // a negative first term
    latex: String.raw`-2.5 + 3x + 0.416667x^{3} - 0.25x^{4}`,
    python: "-2.5 + 3*x + 0.416667*x**3 - 0.25*x**4",
    plain: "-2.5 + 3x + 0.416667x^3 - 0.25x^4"},
  {line: "-0x^0+(1)x^1+(-0)x^3",  // minus zero, first and later
    latex: "-0 + 1x - 0x^{3}",
    python: "-0 + 1*x - 0*x**3",
    plain: "-0 + 1x - 0x^3"},
  {line: "1.17549e-38x^0+(-1.95915e-39)x^3+(6.53049e-41)x^6",  // near the smallest normal
    latex: String.raw`1.17549\cdot 10^{-38} - 1.95915\cdot 10^{-39}x^{3} + 6.53049\cdot 10^{-41}x^{6}`,
    python: "1.17549e-38 - 1.95915e-39*x**3 + 6.53049e-41*x**6",
    plain: `0.${"0".repeat(37)}117549 - 0.${"0".repeat(38)}195915x^3 + 0.${"0".repeat(40)}653049x^6`},
  {line: "1x^0+(1.23457e+06)x^1+(-0.000123457)x^12",  // the point moved inside the digits
    latex: String.raw`1 + 1.23457\cdot 10^{6}x - 0.000123457x^{12}`,
    python: "1 + 1.23457e+06*x - 0.000123457*x**12",
    plain: "1 + 1234570x - 0.000123457x^12"},
];

test("each form of each line, as worked out by hand", () => {
  for (const {line, latex, python, plain} of CASES) {
    assert.deepEqual(seriesForms(termTexts(line)), {forms: {latex, python, plain}, reason: null}, line);
  }
});

test("a line with an infinite coefficient, or a text that is no series line, has no forms", () => {
  /** @type {[string, RegExp][]} */
  const cases = [["Infinityx^0+(-Infinity)x^3", /infinite/], ["1x^0+(-Infinity)x^3", /infinite/],
    ["", /not a series line/], ["1x^0+(2)x^1 and more", /not a series line/]];
  for (const [line, because] of cases) {
    const {forms, reason} = seriesForms(termTexts(line));
    assert.equal(forms, null, line);
    assert.match(reason, because, line);
  }
});

// The printed polynomial at x, from the line's terms, in the order printed.
function printedAt(line, x) {
  return termTexts(line).reduce((sum, [k, text]) => sum + Number(text) * x ** k, 0);
}

test("Python reads the Python form as the printed polynomial", (t) => {
  const xs = [0, 1, -1, 0.5, 2, -1.5, 3];
  const program = "import json, sys\n" +
    "for expression in json.loads(sys.argv[1]):\n" +
    "    f = eval('lambda x: ' + expression)\n" +
    "    print(' '.join(repr(float(f(float(x)))) for x in json.loads(sys.argv[2])))\n";
  const run = spawnSync("python3", ["-c", program, JSON.stringify(CASES.map(({line}) => seriesForms(termTexts(line)).forms.python)), JSON.stringify(xs)],
    {encoding: "utf8"});
  if (/** @type {NodeJS.ErrnoException | undefined} */ (run.error)?.code === "ENOENT") {
    t.skip("python3 is not installed (Debian package python3)");
    return;
  }
  assert.equal(run.status, 0, run.stderr);
  const lines = run.stdout.trim().split("\n");
  assert.equal(lines.length, CASES.length);
  for (const [i, {line}] of CASES.entries()) {
    // Zeros compared without their sign: Python reads "-0" as the integer 0.
    const values = lines[i].split(" ").map(Number);
    assert.deepEqual(values.map((v) => v + 0), xs.map((x) => printedAt(line, x) + 0), line);
  }
});

const KATEX = "/usr/share/javascript/katex/katex.mjs";

// KaTeX's MathML for a formula, read back as text: its tokens in order, each
// superscript as ^{…}; KaTeX's minus and dot as "-" and "\cdot ".
function readBack(mathml) {
  let text = mathml.replace(/^.*<semantics>|<annotation.*$/gs, "");
  const token = "<m[ino]>[^<]*</m[ino]>";
  const superscript = new RegExp(`<msup>(${token})(<mrow>(?:${token})*</mrow>|${token})</msup>`, "g");
  text = text.replace(superscript, (_, base, exponent) => `${base}^{${exponent}}`);
  return text.replace(/<[^>]*>/g, "").replace(/\u2212/g, "-").replace(/\u22c5/g, String.raw`\cdot `);
}

test("KaTeX reads the LaTeX form, with each superscript where it belongs", async (t) => {
  if (!existsSync(KATEX)) {
    t.skip(`KaTeX is not installed (Debian package libjs-katex, for ${KATEX})`);
    return;
  }
  const katex = (await import(KATEX)).default;
  for (const {line} of CASES) {
    const {latex} = seriesForms(termTexts(line)).forms;
    const html = katex.renderToString(latex, {throwOnError: true, output: "mathml"});
    // KaTeX has no spaces in its tokens; a power of ten's exponent sits on its
    // last digit, as in TeX, and reads back the same.
    assert.equal(readBack(html), latex.replace(/ (?=[-+])|(?<=[-+]) /g, ""), latex);
  }
});

test("the plain form holds no e-notation, and each of its coefficients is the printed value exactly", () => {
  for (const {line} of CASES) {
    const {plain} = seriesForms(termTexts(line)).forms;
    assert.ok(!/e/i.test(plain), plain);
    const read = plain.replace(/ ([-+]) /g, "$1").match(/[-+]?[^-+]+/g).map((term) => {
      const m = /^([-+]?)(\d+(?:\.\d+)?)(x(?:\^(\d+))?)?$/.exec(term);
      assert.ok(m, `${term} in ${plain}`);
      return [m[3] === undefined ? 0 : m[4] === undefined ? 1 : Number(m[4]), m[1] === "-" ? `-${m[2]}` : m[2]];
    });
    const printed = termTexts(line);
    assert.deepEqual(read.map(([k]) => k), printed.map(([k]) => k), plain);
    for (const [i, [k, text]] of read.entries()) {
      assert.ok(Object.is(Number(text), Number(printed[i][1])), `x^${k}: ${text} for ${printed[i][1]}`);
    }
  }
});

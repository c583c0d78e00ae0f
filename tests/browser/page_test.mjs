// The page in a real browser: Debian's chromium, headless, driven by
// playwright-core. Opens series-solver.html from disk, types as a person types,
// and checks what the page shows (the #transcript element's text, the status
// line) and what it lets one download.
//
// Usage: node page_test.mjs [--only NAME[,NAME...]] [--screenshot FILE.png]
//   [--plot-screenshot FILE.png] [--plot-data DIR] PAGE.html
// (npm install --no-package-lock in this folder first). --plot-data empties DIR
// and writes there the plot's CSV downloads and the series lines they come from,
// for plot_check.py. CHROMIUM names the browser
// (default /usr/bin/chromium). When playwright-core or the browser is missing the
// run is skipped with status 77, or fails with SERIES_SOLVER_REQUIRE_BROWSER=1.
//
// Every test also fails when the page asks for anything but itself, blob: and
// data: URLs, or logs an error.
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const SKIP = 77;

function usage(message) {
  console.error(`page_test.mjs: ${message}`);
  console.error("usage: node page_test.mjs [--only NAME[,NAME...]] [--screenshot FILE.png] " +
    "[--plot-screenshot FILE.png] [--plot-data DIR] PAGE.html");
  process.exit(2);
}

const args = process.argv.slice(2);
const only = [];
let screenshot = null;
let plotScreenshot = null;
let plotData = null;
let pageFile = null;
while (args.length > 0) {
  const arg = args.shift();
  if (arg === "--only") only.push(...(args.shift() || "").split(",").filter(Boolean));
  else if (arg === "--screenshot") screenshot = args.shift();
  else if (arg === "--plot-screenshot") plotScreenshot = args.shift();
  else if (arg === "--plot-data") plotData = path.resolve(args.shift() || usage("--plot-data needs a folder"));
  else if (pageFile === null && !arg.startsWith("-")) pageFile = path.resolve(arg);
  else usage(`unexpected ${arg}`);
}
if (pageFile === null) usage("no page given");
// No data from an earlier run is left to be checked.
if (plotData !== null) rmSync(plotData, { recursive: true, force: true });

function cannotRun(why) {
  if (process.env.SERIES_SOLVER_REQUIRE_BROWSER === "1") {
    console.log(`FAIL: ${why}`);
    process.exit(1);
  }
  console.log(`skip: every test: ${why}`);
  process.exit(SKIP);
}

const executablePath = process.env.CHROMIUM || "/usr/bin/chromium";
if (!existsSync(executablePath)) cannotRun(`no browser at ${executablePath} (Debian: chromium)`);
let chromium;
try {
  ({ chromium } = await import("playwright-core"));
} catch {
  cannotRun(`playwright-core is not installed (npm install --no-package-lock in ${HERE})`);
}

// ---------------------------------------------------------------------------
// What the program shows.

const PAUSE = "Press enter to continue";
const WORKED_SCREEN = readFileSync(path.join(HERE, "..", "worked_example.txt"), "utf8");
const WORKED_SERIES = WORKED_SCREEN.split(PAUSE + "\n\n")[1].split("\n")[0];

// The standard output alone (what a download holds): the screen without the
// echoed entries and without the last pause's Enter.
function pipedForm(screen) {
  let text = screen;
  for (const [echoed, prompt] of [["N=1\n", "N="], ["N=10\n", "N="], ["y(0)=1\n", "y(0)="], ["y'(0)=0\n", "y'(0)="]]) {
    if (!text.includes(echoed)) throw new Error(`worked_example.txt does not show ${echoed}`);
    text = text.replace(echoed, prompt);
  }
  return text.slice(0, -1);
}
const WORKED_PIPED = pipedForm(WORKED_SCREEN);

function noNumber(name) {
  return `series-solver: no number for ${name}\n`;
}

// The series line for y(0) = Infinity and y'(0) = -Infinity (1e39 and -1e39 read
// as floats): a_{3m} = (-1)^m Infinity, a_{3m+1} = (-1)^(m+1) Infinity, a_{3m+2} = 0,
// as a_k = -a_{k-3} / ((k-1)k) gives for infinite values. The terms up to index
// n - 1, or until the text is `limit` characters long.
function infiniteSeries(n, limit = Infinity) {
  const parts = [];
  let length = 0;
  for (let k = 0; k < n && length < limit; k++) {
    if (k % 3 === 2) continue;
    const m = Math.floor(k / 3);
    const positive = (m % 2 === 0) === (k % 3 === 0);
    const value = positive ? "Infinity" : "-Infinity";
    const term = k === 0 ? `${value}x^0` : `+(${value})x^${k}`;
    parts.push(term);
    length += term.length;
  }
  return parts.join("");
}

// ---------------------------------------------------------------------------
// The browser.

class Failure extends Error {}

function expect(condition, message) {
  if (!condition) throw new Failure(message);
}

function shorten(text, at, width = 120) {
  const start = Math.max(0, at - width / 2);
  return (start > 0 ? "..." : "") + JSON.stringify(text.slice(start, start + width)) +
    (start + width < text.length ? "..." : "");
}

function expectEqual(got, want, what) {
  if (got === want) return;
  let at = 0;
  while (at < got.length && at < want.length && got[at] === want[at]) at++;
  throw new Failure(`${what} differs at character ${at} (length ${got.length}, expected ${want.length}): ` +
    `got ${shorten(got, at)}, expected ${shorten(want, at)}`);
}

const pageUrl = pathToFileURL(pageFile).href;
const browser = await chromium.launch({
  executablePath,
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"],
});

// Opens the page in a fresh context; `problems` collects requests for anything
// outside the page and errors it logs.
async function openPage(viewport = { width: 760, height: 640 }) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  const problems = [];
  context.on("request", (request) => {
    const url = request.url();
    if (url !== pageUrl && !url.startsWith("blob:") && !url.startsWith("data:")) {
      problems.push(`the page asked for ${url}`);
    }
  });
  const page = await context.newPage();
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console error: ${message.text()}`);
  });
  page.on("worker", (worker) => {
    const url = worker.url();
    if (!url.startsWith("blob:")) problems.push(`a worker from ${url}`);
  });
  const opened = performance.now();
  await page.goto(pageUrl);
  return { context, page, problems, opened };
}

async function closePage({ context, problems }) {
  await context.close();
  expect(problems.length === 0, problems.join("; "));
}

const transcriptText = (page) => page.evaluate(() => document.getElementById("transcript").textContent);
const statusText = (page) => page.evaluate(() => document.getElementById("status").textContent);

// Waits until the transcript ends with `text` (and, with `count`, holds it that
// many times).
async function waitForScreen(page, text, seconds = 30, count = 1) {
  try {
    await page.waitForFunction(([text, count]) => {
      const screen = document.getElementById("transcript").textContent;
      return screen.endsWith(text) && screen.split(text).length - 1 >= count;
    }, [text, count], { timeout: seconds * 1000, polling: 20 });
  } catch {
    const screen = await transcriptText(page);
    throw new Failure(`the transcript does not end with ${JSON.stringify(text)}: ${shorten(screen, screen.length)}`);
  }
}

async function waitForStatus(page, text, seconds = 30) {
  try {
    await page.waitForFunction((text) => document.getElementById("status").textContent === text, text,
      { timeout: seconds * 1000, polling: 20 });
  } catch {
    throw new Failure(`the status is ${JSON.stringify(await statusText(page))}, expected ${JSON.stringify(text)}`);
  }
}

// Types keys as a person does, one key at a time.
async function type(page, text) {
  await page.keyboard.type(text, { delay: 15 });
}

async function typeWorkedExample(page) {
  for (const [prompt, entry] of [["N=", "1"], ["N=", "10"], ["y(0)=", "1"], ["y'(0)=", "0"]]) {
    await waitForScreen(page, prompt);
    await type(page, entry);
    await page.keyboard.press("Enter");
  }
  await waitForScreen(page, WORKED_SERIES + "\n" + PAUSE);
}

// What the button with id `id` saves.
async function download(page, id = "download") {
  const [file] = await Promise.all([page.waitForEvent("download"), page.click(`#${id}`)]);
  return readFileSync(await file.path());
}

// Clicks the button with id `id` as a script does (the focus stays where it is).
async function click(page, id) {
  await page.evaluate((id) => document.getElementById(id).click(), id);
}

async function saveScreenshot(page, file) {
  await page.screenshot({ path: file });
}

// ---------------------------------------------------------------------------
// The tests.

const TESTS = [];
const test = (fn) => TESTS.push(fn);

test(async function worked_example() {
  // The README's session, typed at the page; the transcript is the terminal's.
  // The window is the screenshot's size.
  const session = await openPage({ width: 600, height: 500 });
  const { page } = session;
  await typeWorkedExample(page);
  await page.waitForTimeout(500);
  expectEqual(await statusText(page), "waiting for input", "the status at the second pause");
  await page.keyboard.press("Enter");
  await waitForStatus(page, "exit status 0");
  expectEqual(await transcriptText(page), WORKED_SCREEN, "the transcript");
  expectEqual((await download(page)).toString("utf8"), WORKED_PIPED, "the downloaded output");
  if (screenshot !== null) await page.screenshot({ path: screenshot });
  await closePage(session);
});

test(async function end_of_input() {
  // Ctrl-D at an empty line ends the input; after text it sends the text; the
  // button does what Ctrl-D does. The message is standard error, shown apart.
  const cases = [
    // [what to do at each prompt], status, how the transcript ends, the message
    [[["N=", "key"]], 1, "N=\n" + noNumber("N"), "N"],
    [[["N=", "button"]], 1, "N=\n" + noNumber("N"), "N"],
    [[["N=", "10", "key", "key"]], 1, "N=10\nPlease enter the boundary values:\ny(0)=\n" + noNumber("y(0)"), "y(0)"],
    [[["N=", "10\n"], ["y(0)=", "1\n"], ["y'(0)=", "25", "key", "button"]], 0,
      "y'(0)=25\n" + PAUSE + "\n\n" + "1x^0+(25)x^1+(-0.166667)x^3+(-2.08333)x^4+(0.00555556)x^6+(0.0496032)x^7" +
      "+(-7.71605e-05)x^9\n" + PAUSE, null],
  ];
  const failed = [];
  for (const [steps, status, ending, name] of cases) {
    const what = steps.map(([, ...keys]) => keys.join(" ")).join(", then ");
    const session = await openPage();
    const { page } = session;
    try {
      for (const [prompt, ...keys] of steps) {
        await waitForScreen(page, prompt);
        for (const key of keys) {
          if (key === "key") await page.keyboard.press("Control+d");
          else if (key === "button") await page.click("#end-input");
          else await type(page, key.replace("\n", ""));
          if (key.endsWith("\n")) await page.keyboard.press("Enter");
          await page.waitForTimeout(50);
        }
      }
      await waitForStatus(page, `exit status ${status}`);
      const screen = await transcriptText(page);
      expect(screen.endsWith(ending), `the transcript ends ${shorten(screen, screen.length)}`);
      if (name !== null) {
        const styled = await page.evaluate(() => {
          const errors = Array.from(document.querySelectorAll("#transcript .err"));
          const output = document.querySelector("#transcript .out");
          return { text: errors.map((e) => e.textContent).join(""),
            apart: errors.every((e) => getComputedStyle(e).color !== getComputedStyle(output).color) };
        });
        expectEqual(styled.text, noNumber(name), "standard error's text");
        expect(styled.apart, "standard error is styled as the output is");
      }
      expect(await page.evaluate(() => document.activeElement.id) === "keys", "typing no longer goes to the console");
      await closePage(session);
    } catch (error) {
      failed.push(`${what}: ${error.message}`);
      await session.context.close();
    }
  }
  expect(failed.length === 0, failed.join("; "));
});

test(async function run_again_and_stop() {
  // On a phone-sized screen: Stop ends a waiting program, Run again starts a fresh
  // dialogue in the same page (no reload), also while one runs; nothing is wider
  // than the screen.
  const session = await openPage({ width: 360, height: 640 });
  const { page } = session;
  await page.evaluate(() => { window.notReloaded = true; });
  await waitForScreen(page, "N=");
  await type(page, "10");
  await page.keyboard.press("Enter");
  await waitForScreen(page, "y(0)=");
  await page.click("#stop");
  await waitForStatus(page, "stopped");
  await page.click("#run-again");
  await waitForScreen(page, "N=");
  let screen = await transcriptText(page);
  expectEqual(screen, WORKED_SCREEN.slice(0, WORKED_SCREEN.indexOf("N=") + 2), "the transcript after Run again");
  await type(page, "10 1 0");
  await page.keyboard.press("Enter");
  await waitForScreen(page, WORKED_SERIES + "\n" + PAUSE);
  await page.click("#run-again");  // while it waits at the second pause
  await waitForScreen(page, "N=");
  // Text and line end as an on-screen keyboard gives them: no key events.
  await page.keyboard.insertText("10 1 0\n");
  await waitForScreen(page, PAUSE, 30, 2);
  await page.keyboard.press("Enter");
  await waitForStatus(page, "exit status 0");
  screen = await transcriptText(page);
  const want = WORKED_PIPED.replace("N=Please enter a value larger than 1\n", "").replace("N=", "N=10 1 0\n") + "\n";
  expectEqual(screen, want, "the transcript of the third run");
  // Ctrl-C with nothing selected stops the program, as at a terminal.
  await page.click("#run-again");
  await waitForScreen(page, "N=");
  await type(page, "12");
  await page.keyboard.press("Control+c");
  await waitForStatus(page, "stopped");
  screen = await transcriptText(page);
  expect(screen.endsWith("N=12^C"), `the transcript after Ctrl-C ends ${shorten(screen, screen.length)}`);
  expect(await page.evaluate(() => window.notReloaded === true), "the page was reloaded");
  const widths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  expect(widths[0] <= widths[1], `the page is ${widths[0]} pixels wide on a screen of ${widths[1]}`);
  await closePage(session);
});

// The longest the page may take to answer while the program writes: far more
// than it takes here, even on a busy machine, far less than a page that lays out
// a line of megabytes takes (seconds).
const RESPONSIVE_MS = 1500;

// How long the page takes to answer while the program writes.
async function slowestAnswer(page, seconds) {
  let slowest = 0;
  const until = performance.now() + seconds * 1000;
  while (performance.now() < until) {
    const asked = performance.now();
    await page.evaluate(() => document.getElementById("status").textContent);
    slowest = Math.max(slowest, performance.now() - asked);
    await page.waitForTimeout(20);
  }
  return slowest;
}

test(async function long_line() {
  // N = 10000000 with infinite boundary values: a line of 136 MB, shown as its
  // beginning and end; the page stays responsive, both pauses are shown, typing
  // still goes to the console, the last Enter ends the run; the download is the
  // first 32 MiB of the output.
  const cap = 32 << 20;
  const session = await openPage();
  const { page } = session;
  await waitForScreen(page, "N=");
  for (const [prompt, entry] of [["N=", "10000000"], ["y(0)=", "1e39"], ["y'(0)=", "-1e39"]]) {
    await waitForScreen(page, prompt);
    await type(page, entry);
    await page.keyboard.press("Enter");
  }
  const slowest = await slowestAnswer(page, 1.5);
  await waitForScreen(page, PAUSE, 30, 2);
  expect(slowest < RESPONSIVE_MS, `the page took ${slowest.toFixed(0)} ms to answer while the program wrote`);
  const screen = await transcriptText(page);
  const head = infiniteSeries(10000000, 16384).slice(0, 16384);
  expect(screen.includes("\n" + head), "the line does not start as it should");
  // a_9999997 = a_{3m+1} and a_9999999 = a_{3m'}, m = 3333332 even and m' odd.
  const tail = "+(-Infinity)x^9999997+(-Infinity)x^9999999\n" + PAUSE;
  expect(screen.endsWith(tail), `the transcript ends ${shorten(screen, screen.length)}`);
  expect(screen.length < 100000, `the transcript holds ${screen.length} characters`);
  const note = await page.evaluate(() => document.querySelector("#transcript .omitted")?.textContent);
  expect(note !== undefined && /\d[\d,]* bytes/.test(note), `the note of what is left out: ${note}`);
  expect(await page.evaluate(() => document.activeElement.id) === "keys", "typing no longer goes to the console");
  const saved = await download(page);
  expect(saved.length === cap, `the download holds ${saved.length} bytes, expected ${cap}`);
  const before = WORKED_PIPED.split(WORKED_SERIES)[0].replace("N=Please enter a value larger than 1\n", "");
  const want = before + infiniteSeries(10000000, cap);
  expect(saved.equals(Buffer.from(want.slice(0, cap), "latin1")), "the download is not the output's beginning");
  await page.keyboard.press("Enter");
  await waitForStatus(page, "exit status 0");
  await closePage(session);
});

test(async function endless_line() {
  // N = 2147483647: a line of 16 GB. The page stays responsive and its memory
  // small while the program writes; Stop ends it.
  const session = await openPage();
  const { page } = session;
  await waitForScreen(page, "N=");
  await type(page, "2147483647 1e39 -1e39");
  await page.keyboard.press("Enter");
  const slowest = await slowestAnswer(page, 4);
  expect(slowest < RESPONSIVE_MS, `the page took ${slowest.toFixed(0)} ms to answer while the program wrote`);
  const status = await statusText(page);
  const written = Number((/running: ([\d,]+) bytes written/.exec(status) || ["", "0"])[1].replaceAll(",", ""));
  expect(written > 100e6, `the status says ${JSON.stringify(status)}`);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const { metrics } = await cdp.send("Performance.getMetrics");
  const heap = metrics.find((m) => m.name === "JSHeapUsedSize").value;
  expect(heap < 100 << 20, `the page's heap holds ${heap} bytes`);
  await page.click("#stop");
  await waitForStatus(page, "stopped");
  await closePage(session);
});

// Runs the program with N, y(0) and y'(0) typed one per prompt, as in the
// README's session, and returns its series line once the program waits at the
// second pause.
async function runSeries(page, n, y0, dy0) {
  for (const [prompt, entry] of [["N=", n], ["y(0)=", y0], ["y'(0)=", dy0]]) {
    await waitForScreen(page, prompt);
    await type(page, entry);
    await page.keyboard.press("Enter");
  }
  await waitForScreen(page, PAUSE, 30, 2);
  const screen = await transcriptText(page);
  return screen.split(PAUSE + "\n\n")[1].split("\n")[0];
}

// What the plot shows: whether it is there, the CSV's header, the text
// alternative, the legend's and the note's text.
const plotState = (page) => page.evaluate(() => ({
  shown: !document.getElementById("plot").hidden,
  labelled: document.getElementById("plot-picture").getAttribute("aria-labelledby"),
  summary: document.getElementById("plot-summary").textContent,
  note: document.getElementById("plot-note").textContent,
  svgWidth: document.querySelector("#plot-picture svg")?.getBoundingClientRect().width ?? 0,
}));

const csvHeader = (runs) => ["\"x\"", ...runs.flatMap(([n, y0, dy0]) =>
  ["exact", "series", "error"].map((what) => `"${what} (N=${n}, y(0)=${y0}, y'(0)=${dy0})"`))].join(",");

test(async function plot_against_exact() {
  // N = 10, 20 and 40 with y(0) = 1, y'(0) = 0, each by Run again, are kept in the
  // plot side by side; the CSV holds x and, for each run, the exact solution, the
  // series and its error; Clear empties the plot, a run with an infinite
  // coefficient draws nothing and says so, and runs through other initial values
  // (y(0) = 0, then values of both signs) follow. With --plot-data the CSVs and the
  // printed series lines are written for plot_check.py, which checks the numbers.
  const session = await openPage({ width: 760, height: 1150 });
  const { page } = session;
  const sets = [[["10", "1", "0"], ["20", "1", "0"], ["40", "1", "0"]],
    [["40", "0", "1"], ["10", "1e39", "0"], ["30", "-2.5", "0.75"]]];
  const written = [];
  for (const [index, runs] of sets.entries()) {
    const plotted = [];
    for (const [i, [n, y0, dy0]] of runs.entries()) {
      if (index > 0 || i > 0) await click(page, "run-again");
      const line = await runSeries(page, n, y0, dy0);
      const state = await plotState(page);
      expect(state.shown, `no plot after N = ${n}, y(0) = ${y0}, y'(0) = ${dy0}`);
      if (line.includes("Infinity")) {
        expect(state.note.includes("nothing to draw"), `the note for an infinite series: ${JSON.stringify(state.note)}`);
        continue;
      }
      plotted.push([n, y0, dy0, line]);
      expect(state.summary.includes(`N = ${n}, y(0) = ${y0}, y'(0) = ${dy0}: the error passes 1e-3 at x ≈ `),
        `the text alternative does not say where the error for N = ${n} passes 1e-3: ${state.summary}`);
    }
    const state = await plotState(page);
    expect(state.labelled === "plot-summary", "the picture is not labelled by its text alternative");
    if (index === 0 && plotScreenshot !== null) await saveScreenshot(page, plotScreenshot);
    const csv = (await download(page, "plot-csv")).toString("utf8");
    expectEqual(csv.split("\n")[0], csvHeader(plotted), "the CSV's header");
    const rows = csv.trimEnd().split("\n").slice(1);
    expect(rows.length > 100 && rows.every((row) => row.split(",").length === 1 + 3 * plotted.length),
      `the CSV has ${rows.length} rows, not all of ${1 + 3 * plotted.length} numbers`);
    written.push({ csv: `plot-${index + 1}.csv`, text: csv, runs: plotted });
    // Every control of the plot takes the keyboard's focus.
    const unreachable = await page.evaluate(() => ["plot-from", "plot-to", "plot-default", "plot-clear", "plot-csv",
      "plot-svg"].filter((id) => { const e = document.getElementById(id); e.focus(); return document.activeElement !== e; }));
    expect(unreachable.length === 0, `the keyboard does not reach ${unreachable.join(", ")}`);
    await click(page, "plot-clear");
    expect(!(await plotState(page)).shown, "the plot is still shown after Clear");
  }
  await closePage(session);
  if (plotData !== null) {
    mkdirSync(plotData, { recursive: true });
    for (const { csv, text } of written) writeFileSync(path.join(plotData, csv), text);
    writeFileSync(path.join(plotData, "runs.json"),
      JSON.stringify(written.map(({ csv, runs }) => ({ csv, runs })), null, 1) + "\n");
  }
});

test(async function plot_on_a_phone() {
  // On a phone-sized screen the plot fits the width; the interval typed is the
  // one drawn and saved; the SVG download is a picture of both panels.
  const session = await openPage({ width: 360, height: 640 });
  const { page } = session;
  await runSeries(page, "20", "1", "0");
  let state = await plotState(page);
  const widths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  expect(state.shown && state.svgWidth > 200 && widths[0] <= widths[1],
    `the plot is ${state.svgWidth} pixels wide and the page ${widths[0]} on a screen of ${widths[1]}`);
  await page.evaluate(() => {
    for (const [id, value] of [["plot-from", "-3"], ["plot-to", "2"]]) {
      const input = document.getElementById(id);
      input.value = value;
      input.dispatchEvent(new Event("change"));
    }
  });
  state = await plotState(page);
  expect(state.summary.includes("for -3 ≤ x ≤ 2"), `the text alternative after a new interval: ${state.summary}`);
  const rows = (await download(page, "plot-csv")).toString("utf8").trimEnd().split("\n");
  expect(rows[1].startsWith("-3,") && rows[rows.length - 1].startsWith("2,"),
    `the CSV runs from ${rows[1].split(",")[0]} to ${rows[rows.length - 1].split(",")[0]}`);
  const svg = (await download(page, "plot-svg")).toString("utf8");
  expect(svg.startsWith("<svg xmlns=\"http://www.w3.org/2000/svg\"") && svg.endsWith("</svg>") &&
    (svg.match(/<polyline /g) || []).length === 3, "the SVG is not the picture of one run");
  await closePage(session);
});

// ---------------------------------------------------------------------------

const known = new Map(TESTS.map((fn) => [fn.name, fn]));
const unknown = only.filter((name) => !known.has(name));
if (unknown.length > 0) usage(`no test named ${unknown.join(", ")}; the tests: ${[...known.keys()].join(", ")}`);
let failures = 0;
for (const fn of only.length > 0 ? only.map((name) => known.get(name)) : TESTS) {
  const began = performance.now();
  try {
    await fn();
    console.log(`ok: ${fn.name} (${((performance.now() - began) / 1000).toFixed(1)} s)`);
  } catch (error) {
    failures++;
    console.log(`FAIL: ${fn.name}: ${error instanceof Failure ? error.message : error.stack}`);
  }
}
await browser.close();
process.exit(failures > 0 ? 1 : 0);

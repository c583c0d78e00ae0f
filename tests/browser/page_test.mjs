// The page in real browsers: one list of checks, run in one engine at a time
// (--engine chromium, firefox or webkit; see drivers.mjs for how each is driven).
// Opens series-solver.html from disk (in Firefox over HTTP: see pageUrl), types as
// a person types, and checks what the page shows (the #transcript element's text,
// the status line) and what it lets one download.
//
// Usage: node page_test.mjs [--engine NAME] [--only NAME[,NAME...]] [--screenshot FILE.png]
//   [--plot-screenshot FILE.png] [--phone-screenshot FILE.png] [--plot-data DIR] PAGE.html
// (npm install --no-package-lock in this folder first). --plot-data empties DIR
// and writes there the plot's CSV downloads and the series lines they come from,
// for plot_check.py. When the engine cannot be
// started (its browser or driver package missing) the run is skipped with status
// 77, or fails with SERIES_SOLVER_REQUIRE_BROWSER=1.
//
// The page is tested as a copy with the test's hooks (HOOKS below) put before its
// own script: they record errors, requests the page's policy refused, workers not
// made from the page itself, downloads, and compilations of WebAssembly. Every
// test also fails when the page asks for anything but itself, blob: and data:
// URLs, or logs an error.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createHash } from "node:crypto";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { CannotStart, ENGINES, launch, residentBytes } from "./drivers.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const SKIP = 77;

function usage(message) {
  console.error(`page_test.mjs: ${message}`);
  console.error("usage: node page_test.mjs [--engine NAME] [--only NAME[,NAME...]] [--screenshot FILE.png] " +
    "[--plot-screenshot FILE.png] [--phone-screenshot FILE.png] [--plot-data DIR] PAGE.html");
  process.exit(2);
}

const args = process.argv.slice(2);
const only = [];
let screenshot = null;
let plotScreenshot = null;
let phoneScreenshot = null;
let plotData = null;
let pageFile = null;
let engine = "chromium";
while (args.length > 0) {
  const arg = args.shift();
  if (arg === "--only") only.push(...(args.shift() || "").split(",").filter(Boolean));
  else if (arg === "--screenshot") screenshot = path.resolve(args.shift());
  else if (arg === "--engine") engine = args.shift();
  else if (arg === "--plot-screenshot") plotScreenshot = path.resolve(args.shift());
  else if (arg === "--phone-screenshot") phoneScreenshot = path.resolve(args.shift());
  else if (arg === "--plot-data") plotData = path.resolve(args.shift() || usage("--plot-data needs a folder"));
  else if (pageFile === null && !arg.startsWith("-")) pageFile = path.resolve(arg);
  else usage(`unexpected ${arg}`);
}
if (pageFile === null) usage("no page given");
if (!ENGINES.includes(engine)) usage(`no engine named ${engine}; the engines: ${ENGINES.join(", ")}`);
// No data from an earlier run is left to be checked.
if (plotData !== null) rmSync(plotData, { recursive: true, force: true });

function cannotRun(why) {
  if (process.env.SERIES_SOLVER_REQUIRE_BROWSER === "1") {
    console.log(`FAIL: ${engine}: ${why}`);
    process.exit(1);
  }
  console.log(`skip: every test in ${engine}: ${why}`);
  process.exit(SKIP);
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

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Run in the page before its own script. window.testHooks: errors (what the page
// logged or threw, what its policy refused, workers from elsewhere), downloads
// (each link clicked to save a file, recorded rather than followed), compiles (of
// WebAssembly modules, on the page's thread), started (for each worker started,
// whether it was given a compiled module), notes (each change of a long line's
// note, with its time).
const HOOKS = `<script>
"use strict";
(() => {
  const hooks = window.testHooks = {errors: [], downloads: [], compiles: 0};
  addEventListener("error", (event) => hooks.errors.push("page error: " + event.message));
  addEventListener("unhandledrejection", (event) => hooks.errors.push("page error: " + event.reason));
  document.addEventListener("securitypolicyviolation",
    (event) => hooks.errors.push("the page asked for " + event.blockedURI + " (" + event.violatedDirective + ")"));
  const consoleError = console.error;
  console.error = (...parts) => {
    hooks.errors.push("console error: " + parts.join(" "));
    consoleError.apply(console, parts);
  };
  const PageWorker = Worker;
  window.Worker = function Worker(url, options) {
    if (!String(url).startsWith("blob:")) hooks.errors.push("a worker from " + url);
    return new PageWorker(url, options);
  };
  // The page's policy lets it read none of its blob: URLs, so the hooks keep them.
  hooks.blobs = new Map();
  const createObjectURL = URL.createObjectURL;
  URL.createObjectURL = function (object) {
    const url = createObjectURL.call(URL, object);
    if (object instanceof Blob) hooks.blobs.set(url, object);
    return url;
  };
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (this.download === "") return click.call(this);
    hooks.downloads.push({name: this.download, href: this.href});
  };
  // What each worker is sent to start with: a compiled module or not.
  hooks.started = [];
  const postMessage = PageWorker.prototype.postMessage;
  PageWorker.prototype.postMessage = function (message, ...rest) {
    if (message && message.type === "start") hooks.started.push(message.module instanceof WebAssembly.Module);
    return postMessage.call(this, message, ...rest);
  };
  // Each change of a long line's note: [when, its text].
  hooks.notes = [];
  new MutationObserver((records) => {
    const note = records.map((r) => r.target.nodeType === 1 ? r.target : r.target.parentElement)
      .find((element) => element && element.classList.contains("omitted"));
    if (note) hooks.notes.push([performance.now(), note.textContent]);
  }).observe(document, {subtree: true, childList: true, characterData: true});
  const compile = WebAssembly.compile;
  WebAssembly.compile = function (...args) {
    hooks.compiles++;
    return compile.apply(this, args);
  };
})();
</script>
`;

const scratch = mkdtempSync(path.join(os.tmpdir(), "series-solver-page-test-"));
const testedFile = path.join(scratch, "series-solver.html");
const testedHtml = (() => {
  const html = readFileSync(pageFile, "utf8");
  const at = html.indexOf("<title>");
  if (at < 0) throw new Error(`${pageFile} has no <title>`);
  return html.slice(0, at) + HOOKS + html.slice(at);
})();
writeFileSync(testedFile, testedHtml);
// The page as a student opens it: from disk, or from a course's web site. Firefox
// gets it from a web server of the test's own on the loopback address: driven over
// WebDriver BiDi, it loads file: pages in a process of their own, and there a
// new browser's first page now and then never finished loading (one start in
// about seven here; none in 120 over HTTP). The server gives the page and nothing else.
let server = null;
let pageUrl = pathToFileURL(testedFile).href;
if (engine === "firefox") {
  server = http.createServer((request, response) => {
    const found = request.url === "/series-solver.html";
    response.writeHead(found ? 200 : 404, { "Content-Type": "text/html; charset=utf-8" });
    response.end(found ? testedHtml : undefined);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  pageUrl = `http://127.0.0.1:${server.address().port}/series-solver.html`;
}

let browser;
try {
  browser = await launch(engine);
} catch (error) {
  rmSync(scratch, { recursive: true, force: true });
  if (error instanceof CannotStart) cannotRun(error.message);
  console.log(`FAIL: ${engine} does not start: ${error.stack}`);
  process.exit(1);
}

// Opens the page in a fresh document of `viewport`'s size (with `touch`, as a
// phone or a tablet); `problems` gives what the page logged or asked for.
async function openPage(viewport = { width: 760, height: 640 }) {
  const page = await browser.newPage(viewport);
  const opened = performance.now();
  await page.goto(pageUrl);
  const problems = async () => [...page.logged, ...(await page.evaluate(() => window.testHooks.errors))];
  return { page, problems, opened, close: () => page.close() };
}

async function closePage(session) {
  const problems = await session.problems();
  await session.close();
  expect(problems.length === 0, problems.join("; "));
}

const transcriptText = (page) => page.evaluate(() => document.getElementById("transcript").textContent);
const statusText = (page) => page.evaluate(() => document.getElementById("status").textContent);

// Waits until fn(arg) in the page is true, asking every 20 ms.
async function waitFor(page, fn, arg, seconds) {
  const until = performance.now() + seconds * 1000;
  for (;;) {
    if (await page.evaluate(fn, arg)) return true;
    if (performance.now() > until) return false;
    await sleep(20);
  }
}

// Waits until the transcript ends with `text` (and, with `count`, holds it that
// many times).
async function waitForScreen(page, text, seconds = 30, count = 1) {
  const found = await waitFor(page, ([text, count]) => {
    const screen = document.getElementById("transcript").textContent;
    return screen.endsWith(text) && screen.split(text).length - 1 >= count;
  }, [text, count], seconds);
  if (!found) {
    const screen = await transcriptText(page);
    throw new Failure(`the transcript does not end with ${JSON.stringify(text)}: ${shorten(screen, screen.length)}`);
  }
}

async function waitForStatus(page, text, seconds = 30) {
  if (!await waitFor(page, (text) => document.getElementById("status").textContent === text, text, seconds)) {
    throw new Failure(`the status is ${JSON.stringify(await statusText(page))}, expected ${JSON.stringify(text)}`);
  }
}

// Types keys as a person does, one key at a time.
async function type(page, text) {
  await page.type(text, 15);
}

// Waits for the prompt, then types the entry and Enter.
async function answer(page, prompt, entry) {
  await waitForScreen(page, prompt);
  await type(page, entry);
  await page.press("Enter");
}

async function typeWorkedExample(page) {
  for (const [prompt, entry] of [["N=", "1"], ["N=", "10"], ["y(0)=", "1"], ["y'(0)=", "0"]]) {
    await answer(page, prompt, entry);
  }
  await waitForScreen(page, WORKED_SERIES + "\n" + PAUSE);
}

const AXE_SOURCE = readFileSync(path.join(HERE, "node_modules", "axe-core", "axe.min.js"), "utf8");

// An axe-core audit of the page as it is now (axe put into the page by the test,
// once): no violation of any rule.
async function expectNoViolation(page, when) {
  const violations = await page.evaluate(async (source) => {
    if (window.axe === undefined) (0, eval)(source);
    const results = await window.axe.run(document);
    return results.violations.map((v) => `${v.id} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`);
  }, AXE_SOURCE);
  expect(violations.length === 0, `axe, ${when}: ${violations.join("; ")}`);
}

// What a screen reader is told: not the transcript (aria-hidden, typed text and
// all), but its twin #spoken, a log without a label, outside the transcript and
// out of any selection to copy, that holds what is said at once as one paragraph
// each: the output's lines in words (web/spoken.js), the run's end, and the
// plot's summary after it. Waits up to 5 s for #spoken's paragraphs to be `want`
// (a RegExp matches one).
async function expectSpoken(page, want) {
  const read = () => page.evaluate(() => {
    const transcript = document.getElementById("transcript");
    const spoken = document.getElementById("spoken");
    return {
      structure: [transcript.getAttribute("aria-hidden"), transcript.getAttribute("role"),
        spoken.getAttribute("role"), spoken.hasAttribute("aria-label") || spoken.hasAttribute("aria-labelledby"),
        spoken.closest("[aria-hidden=true]") !== null, transcript.contains(spoken),
        getComputedStyle(spoken).userSelect || getComputedStyle(spoken).webkitUserSelect].join(),
      pieces: [...spoken.children].map((piece) => piece.textContent),
    };
  });
  const matches = (pieces) => pieces.length === want.length &&
    pieces.every((piece, i) => (want[i] instanceof RegExp ? want[i].test(piece) : piece === want[i]));
  let got = await read();
  for (const until = performance.now() + 5000; !matches(got.pieces) && performance.now() < until;) {
    await sleep(50);
    got = await read();
  }
  expectEqual(got.structure, "true,,log,false,false,false,none", "the transcript's and #spoken's attributes");
  expect(matches(got.pieces), `#spoken holds ${JSON.stringify(got.pieces)}, expected ${want.map(String).join(" | ")}`);
}

// The pieces that #spoken is to hold, in the words of web/spoken.js, worked out by hand.
const SPOKEN_BANNER = "This program solves the differential equation y double prime equals minus xy\n" +
  "using the method of undetermined coefficients.\nWritten by Velmora for the Numerical Analysis course.\n" +
  "Please enter how many terms you need in your solution.\nN equals";
const SPOKEN_WORKED = [
  SPOKEN_BANNER,
  "Please enter a value larger than 1\nN equals",
  "Please enter the boundary values:\ny of 0 equals",
  "y prime of 0 equals",
  "Press enter to continue\n1 times x to the power 0 plus minus 0.166667 times x to the power 3 plus 0.00555556 " +
    "times x to the power 6 plus minus 7.71605 times 10 to the power minus 5 times x to the power 9\nPress enter to continue",
  /^exit status 0\nThe exact solution and 1 printed series for /,
];

// Text as an on-screen keyboard or an input method gives it: an input event for
// the whole text, no key events.
async function insertText(page, text) {
  const inserted = await page.evaluate((text) => document.execCommand("insertText", false, text), text);
  expect(inserted, "the browser inserted no text");
}

// The name of the file that each button saves.
const SAVED_AS = {
  "download": "series-solver-output.txt",
  "plot-csv": "series-solver-plot.csv",
  "plot-svg": "series-solver-plot.svg",
};

// Clicks the button with id `id` and keeps the file it saves in the page
// (window.testHooks.saved); gives its size.
async function save(page, id) {
  const before = await page.evaluate(() => window.testHooks.downloads.length);
  await page.click(`#${id}`);
  if (!await waitFor(page, (count) => window.testHooks.downloads.length > count, before, 10)) {
    throw new Failure(`${id} saved nothing`);
  }
  const { name, size } = await page.evaluate(async () => {
    const { name, href } = window.testHooks.downloads.at(-1);
    window.testHooks.saved = new Uint8Array(await window.testHooks.blobs.get(href).arrayBuffer());
    return { name, size: window.testHooks.saved.length };
  });
  expectEqual(name, SAVED_AS[id], "the downloaded file's name");
  return size;
}

// Clicks the button with id `id` (Download by default) and gives the bytes of the
// file it saves, read from the page a MiB at a time.
async function download(page, id = "download") {
  const size = await save(page, id);
  const parts = [];
  const PART = 1 << 20;
  for (let at = 0; at < size; at += PART) {
    parts.push(Buffer.from(await page.evaluate(([at, length]) => {
      const bytes = window.testHooks.saved.subarray(at, at + length);
      let text = "";
      for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
      return btoa(text);
    }, [at, PART]), "base64"));
  }
  await page.evaluate(() => { delete window.testHooks.saved; });
  return Buffer.concat(parts);
}

// Clicks Download and gives the size and SHA-256 (in hex) of the file it saves,
// worked out in the page: a file of many MiB is slow to carry over a driver's
// connection (WebDriver's JSON in WebKit's case).
async function downloadDigest(page) {
  const size = await save(page, "download");
  const sha256 = await page.evaluate(async () => {
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", window.testHooks.saved));
    delete window.testHooks.saved;
    return Array.from(digest, (byte) => byte.toString(16).padStart(2, "0")).join("");
  });
  return { size, sha256 };
}

// Clicks the button with id `id` as a script does (the focus stays where it is).
async function click(page, id) {
  await page.evaluate((id) => document.getElementById(id).click(), id);
}

// ---------------------------------------------------------------------------
// The tests.

const TESTS = [];
const test = (fn) => TESTS.push(fn);

test(async function worked_example() {
  // The README's session, typed at the page; the transcript is the terminal's.
  // The window is the screenshot's size. An axe audit at the first prompt; what
  // a screen reader is told.
  const session = await openPage({ width: 600, height: 500 });
  const { page } = session;
  await waitForScreen(page, "N=");
  await expectNoViolation(page, "at the first prompt");
  await typeWorkedExample(page);
  await sleep(500);
  expectEqual(await statusText(page), "waiting for input", "the status at the second pause");
  await page.press("Enter");
  await waitForStatus(page, "exit status 0");
  expectEqual(await transcriptText(page), WORKED_SCREEN, "the transcript");
  await expectSpoken(page, SPOKEN_WORKED);
  expectEqual((await download(page)).toString("utf8"), WORKED_PIPED, "the downloaded output");
  if (screenshot !== null) await page.screenshot(screenshot);
  await closePage(session);
});

test(async function end_of_input() {
  // Ctrl-D at an empty line ends the input; after text it sends the text; the
  // button does what Ctrl-D does. The message is standard error, shown apart,
  // and passes an axe audit.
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
  for (const [index, [steps, status, ending, name]] of cases.entries()) {
    const what = steps.map(([, ...keys]) => keys.join(" ")).join(", then ");
    const session = await openPage();
    const { page } = session;
    try {
      for (const [prompt, ...keys] of steps) {
        await waitForScreen(page, prompt);
        for (const key of keys) {
          if (key === "key") await page.press("Control+d");
          else if (key === "button") await page.click("#end-input");
          else await type(page, key.replace("\n", ""));
          if (key.endsWith("\n")) await page.press("Enter");
          await sleep(50);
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
        if (index === 0) await expectNoViolation(page, "with a message on standard error");
      }
      expect(await page.evaluate(() => document.activeElement.id) === "keys", "typing no longer goes to the console");
      await closePage(session);
    } catch (error) {
      failed.push(`${what}: ${error.message}`);
      await session.close();
    }
  }
  expect(failed.length === 0, failed.join("; "));
});

test(async function run_again_and_stop() {
  // On a phone-sized screen: Stop ends a waiting program, Run again starts a fresh
  // dialogue in the same page (no reload), also while one runs, from the module
  // compiled once; nothing is wider than the screen. Stop and the run's end are
  // announced.
  const session = await openPage({ width: 360, height: 640 });
  const { page } = session;
  await page.evaluate(() => { window.notReloaded = true; });
  await answer(page, "N=", "10");
  await waitForScreen(page, "y(0)=");
  await page.click("#stop");
  await waitForStatus(page, "stopped");
  await expectSpoken(page, [SPOKEN_BANNER, "Please enter the boundary values:\ny of 0 equals", "stopped"]);
  await page.click("#run-again");
  await waitForScreen(page, "N=");
  await expectSpoken(page, [SPOKEN_BANNER]);
  let screen = await transcriptText(page);
  expectEqual(screen, WORKED_SCREEN.slice(0, WORKED_SCREEN.indexOf("N=") + 2), "the transcript after Run again");
  await type(page, "10 1 0");
  await page.press("Enter");
  await waitForScreen(page, WORKED_SERIES + "\n" + PAUSE);
  await page.click("#run-again");  // while it waits at the second pause
  await waitForScreen(page, "N=");
  // Text and line end as an on-screen keyboard gives them: no key events.
  await insertText(page, "10 1 0\n");
  await waitForScreen(page, PAUSE, 30, 2);
  await page.press("Enter");
  await waitForStatus(page, "exit status 0");
  screen = await transcriptText(page);
  const want = WORKED_PIPED.replace("N=Please enter a value larger than 1\n", "").replace("N=", "N=10 1 0\n") + "\n";
  expectEqual(screen, want, "the transcript of the third run");
  // Ctrl-C with nothing selected stops the program, as at a terminal.
  await page.click("#run-again");
  await waitForScreen(page, "N=");
  await type(page, "12");
  // With the typed text selected, Ctrl-C copies it and the program goes on.
  await page.evaluate(() => document.getElementById("keys").select());
  await page.press("Control+c");
  await sleep(300);
  expectEqual(await statusText(page), "waiting for input", "the status after Ctrl-C with text selected");
  await page.evaluate(() => document.getElementById("keys").setSelectionRange(2, 2));
  await page.press("Control+c");
  await waitForStatus(page, "stopped");
  screen = await transcriptText(page);
  expect(screen.endsWith("N=12^C"), `the transcript after Ctrl-C ends ${shorten(screen, screen.length)}`);
  expect(await page.evaluate(() => window.notReloaded === true), "the page was reloaded");
  // The module was compiled once, on the page's thread; each of the four workers
  // was given the compiled module.
  const { compiles, started } = await page.evaluate(() => window.testHooks);
  expect(compiles === 1 && started.length === 4 && started.every(Boolean),
    `${compiles} compilations for ${started.length} runs, given compiled modules: ${started}`);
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
    await sleep(20);
  }
  return slowest;
}

test(async function long_line() {
  // N = 10000000 with infinite boundary values: a line of 136 MB, shown as its
  // beginning and end; the page stays responsive, both pauses are shown, typing
  // still goes to the console, the last Enter ends the run; the download is the
  // first 32 MiB of the output. The note of bytes left out counts them exactly,
  // changes at most once a second, and passes an axe audit.
  const cap = 32 << 20;
  const session = await openPage();
  const { page } = session;
  for (const [prompt, entry] of [["N=", "10000000"], ["y(0)=", "1e39"], ["y'(0)=", "-1e39"]]) {
    await answer(page, prompt, entry);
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
  // The line's length, term by term: "Infinity" or "-Infinity" in each term
  // (k = 0: "Infx^0"; else "+(Inf)x^k"), less the 16384 bytes at each end shown.
  let length = 0;
  for (let k = 0; k < 10000000; k++) {
    if (k % 3 === 2) continue;
    const negative = (Math.floor(k / 3) % 2 === 0) !== (k % 3 === 0);
    length += (negative ? 9 : 8) + (k === 0 ? 3 : 5 + String(k).length);
  }
  const omitted = (length - 2 * 16384).toLocaleString("en-US");
  const notes = await page.evaluate(() => window.testHooks.notes);
  expectEqual(notes.at(-1)?.[1] ?? "", `… ${omitted} bytes of this line left out here …`, "the note at the line's end");
  // For a screen reader's sake the note changes at most once a second, but at
  // the line's end.
  for (let i = 1; i < notes.length - 1; i++) {
    const gap = notes[i][0] - notes[i - 1][0];
    expect(gap >= 990, `the note changed ${gap.toFixed(0)} ms after its last change: ${notes[i][1]}`);
  }
  await expectNoViolation(page, "with a long line's note");
  expect(await page.evaluate(() => document.activeElement.id) === "keys", "typing no longer goes to the console");
  const saved = await downloadDigest(page);
  expect(saved.size === cap, `the download holds ${saved.size} bytes, expected ${cap}`);
  const before = WORKED_PIPED.split(WORKED_SERIES)[0].replace("N=Please enter a value larger than 1\n", "");
  const want = Buffer.from((before + infiniteSeries(10000000, cap)).slice(0, cap), "latin1");
  expectEqual(saved.sha256, createHash("sha256").update(want).digest("hex"), "the download's SHA-256 (the output's beginning)");
  await page.press("Enter");
  await waitForStatus(page, "exit status 0");
  await closePage(session);
});

test(async function endless_line() {
  // N = 2147483647: a line of about 33 GB. The page stays responsive while the
  // program writes, and the browser's memory (all its processes) grows by less
  // than half the gigabyte or more written (a page that kept the text would hold
  // all of it; garbage not yet collected takes up to a quarter of a gigabyte
  // here); Stop ends it.
  const session = await openPage();
  const { page } = session;
  await waitForScreen(page, "N=");
  const memoryBefore = residentBytes(browser.processIds());
  await type(page, "2147483647 1e39 -1e39");
  await page.press("Enter");
  const slowest = await slowestAnswer(page, 4);
  expect(slowest < RESPONSIVE_MS, `the page took ${slowest.toFixed(0)} ms to answer while the program wrote`);
  // Until the line's end the status counts the bytes written; a fast engine may
  // write all 33 GB in a few seconds and wait at the last pause.
  const until = performance.now() + 60000;
  for (;;) {
    const status = await statusText(page);
    if (status === "waiting for input") {
      const screen = await transcriptText(page);
      const tail = "+(Infinity)x^2147483644+(Infinity)x^2147483646\n" + PAUSE;
      expect(screen.endsWith(tail), `the transcript ends ${shorten(screen, screen.length)}`);
      break;
    }
    const written = Number((/running: ([\d,]+) bytes written/.exec(status) || ["", "0"])[1].replaceAll(",", ""));
    if (written >= 1e9) break;
    expect(performance.now() < until, `a minute on, the status says ${JSON.stringify(status)}`);
    await sleep(100);
  }
  const grown = residentBytes(browser.processIds()) - memoryBefore;
  expect(grown < 512 << 20, `the browser's memory grew by ${grown} bytes while the program wrote a gigabyte`);
  await page.click("#stop");
  await waitForStatus(page, "stopped");
  await closePage(session);
});

// Runs the program with N, y(0) and y'(0) typed one per prompt, as in the
// README's session, and returns its series line once the program waits at the
// second pause.
async function runSeries(page, n, y0, dy0) {
  for (const [prompt, entry] of [["N=", n], ["y(0)=", y0], ["y'(0)=", dy0]]) {
    await answer(page, prompt, entry);
  }
  await waitForScreen(page, PAUSE, 30, 2);
  const screen = await transcriptText(page);
  return screen.split(PAUSE + "\n\n")[1].split("\n")[0];
}

test(async function keyboard_alone() {
  // From the console, Shift+Tab reaches every button of a running program
  // (Download too: it saves what is written so far) and Tab goes back, each
  // outlined while it has the focus (the console's outline is its screen's);
  // Enter on Stop stops.
  const session = await openPage();
  const { page } = session;
  await waitForScreen(page, "N=");
  const focus = () => page.evaluate(() => {
    const element = document.activeElement;
    const outline = getComputedStyle(element.id === "keys" ? document.getElementById("screen") : element);
    return [element.id || element.tagName, outline.outlineStyle !== "none" && parseFloat(outline.outlineWidth) > 0];
  });
  const walk = async (key, count) => {
    const reached = [];
    for (let i = 0; i < count; i++) {
      await page.press(key);
      const [id, outlined] = await focus();
      expect(outlined, `${id} has the focus without an outline`);
      reached.push(id);
    }
    return reached.join();
  };
  expectEqual((await focus()).join(), "keys,true", "the focus at the start");
  expectEqual(await walk("Shift+Tab", 4), "download,run-again,stop,end-input", "what Shift+Tab reaches, in order");
  expectEqual(await walk("Tab", 4), "stop,run-again,download,keys", "what Tab reaches, in order");
  await walk("Shift+Tab", 3);
  await page.press("Enter");
  await waitForStatus(page, "stopped");
  await closePage(session);
});

test(async function phone_keyboard() {
  // On a phone, 360 pixels wide with touch: the prompt being answered stays in
  // view when an on-screen keyboard takes the lower half of the screen; a tap on
  // a button does not bring the keyboard up (the focus stays off the field typed
  // into), where a click gives the focus back to it; the page fits the width.
  const session = await openPage({ width: 360, height: 640, touch: true });
  const { page } = session;
  // Refusals, until the transcript is taller than the screen.
  for (let i = 0; i < 12; i++) await answer(page, "N=", "1");
  await answer(page, "N=", "10");
  await waitForScreen(page, "y(0)=");
  // The keyboard comes up: what is visible is 300 pixels high.
  await page.resize(360, 300);
  await sleep(300);
  const place = await page.evaluate(() => {
    const cursor = document.getElementById("cursor").getBoundingClientRect();
    const visible = window.visualViewport ? visualViewport.height : innerHeight;
    return { top: cursor.top, bottom: cursor.bottom, visible, wide: document.documentElement.scrollWidth, width: innerWidth };
  });
  expect(place.top >= 0 && place.bottom <= place.visible,
    `the prompt is at ${place.top.toFixed(0)}..${place.bottom.toFixed(0)} of ${place.visible} visible pixels`);
  expect(place.wide <= place.width, `the page is ${place.wide} pixels wide on a screen of ${place.width}`);
  if (phoneScreenshot !== null) await page.screenshot(phoneScreenshot);
  // A button pressed as a finger or a mouse presses it.
  const press = (id, pointerType) => page.evaluate(([id, pointerType]) => {
    const button = document.getElementById(id);
    button.dispatchEvent(new PointerEvent("pointerdown", { pointerType, bubbles: true }));
    button.click();
    return document.activeElement.id;
  }, [id, pointerType]);
  await page.evaluate(() => document.getElementById("keys").blur());
  for (const id of ["download", "end-input", "run-again", "stop"]) {
    const focused = await press(id, "touch");
    expect(focused !== "keys", `a tap on ${id} brought the keyboard up`);
  }
  expectEqual(await press("run-again", "mouse"), "keys", "where typing goes after a click on Run again");
  await closePage(session);
});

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
    if (index === 0 && plotScreenshot !== null) await page.screenshot(plotScreenshot);
    if (index === 0) await expectNoViolation(page, "with the plot of three runs");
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
  await expectNoViolation(page, "with the plot on a phone-sized screen");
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
    console.log(`ok: ${engine}: ${fn.name} (${((performance.now() - began) / 1000).toFixed(1)} s)`);
  } catch (error) {
    failures++;
    console.log(`FAIL: ${engine}: ${fn.name}: ${error instanceof Failure ? error.message : error.stack}`);
  }
}
await browser.close();
server?.close();
rmSync(scratch, { recursive: true, force: true });
process.exit(failures > 0 ? 1 : 0);

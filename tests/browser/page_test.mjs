// The page in real browsers: one list of checks, run in one engine at a time
// (--engine chromium, firefox or webkit; see drivers.mjs for how each is driven).
// Opens series-solver.html from disk (in Firefox over HTTP: see pageUrl), types as
// a person types, and checks what the page shows (the #transcript element's text,
// the status line) and what it lets one download.
//
// Usage: node page_test.mjs [--engine NAME] [--only NAME[,NAME...]] [--screenshot FILE.png]
//   [--plot-screenshot FILE.png] [--phone-screenshot FILE.png] [--plot-data DIR]
//   [--table-screenshot FILE.png] [--table-data DIR] [--layout-screenshot FILE.png]
//   [--print-pdf FILE.pdf] PAGE.html
// (npm ci in this folder first). --plot-data empties DIR
// and writes there the plot's CSV downloads and the series lines they come from,
// for plot_check.py; --table-data does the same with the table of coefficients'
// CSVs, for table_check.py. --layout-screenshot is the page at 1280×800 after
// three runs, both views open (console_keeps_its_room); --print-pdf keeps the
// PDF that the test `printed` checks. When the engine cannot be
// started (its browser or driver package missing) the run is skipped with status
// 77, or fails with SERIES_SOLVER_REQUIRE_BROWSER=1.
//
// The page is tested as a copy with the test's hooks (HOOKS below) put before its
// own script: they record errors, requests the page's policy refused, workers not
// made from the page itself, downloads, and compilations of WebAssembly. Every
// test also fails when the page asks for anything but itself, blob: and data:
// URLs, or logs an error.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import nodeTest from "node:test";
import * as plotMath from "../../web/plot_math.js";
import { wholeRun } from "../../web/run_join.js";
import { speak } from "../../web/spoken.js";
import { CannotStart, ENGINES, launch, residentBytes } from "./drivers.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const SKIP = 77;

function usage(message) {
  console.error(`page_test.mjs: ${message}`);
  console.error("usage: node page_test.mjs [--engine NAME] [--only NAME[,NAME...]] [--screenshot FILE.png] " +
    "[--plot-screenshot FILE.png] [--phone-screenshot FILE.png] [--plot-data DIR] [--table-screenshot FILE.png] " +
    "[--table-data DIR] [--layout-screenshot FILE.png] [--print-pdf FILE.pdf] PAGE.html");
  process.exit(2);
}

const args = process.argv.slice(2);
const only = [];
let screenshot = null;
let plotScreenshot = null;
let phoneScreenshot = null;
let plotData = null;
let tableScreenshot = null;
let tableData = null;
let layoutScreenshot = null;
let printPdf = null;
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
  else if (arg === "--table-screenshot") tableScreenshot = path.resolve(args.shift());
  else if (arg === "--layout-screenshot") layoutScreenshot = path.resolve(args.shift());
  else if (arg === "--print-pdf") printPdf = path.resolve(args.shift());
  else if (arg === "--table-data") tableData = path.resolve(args.shift() || usage("--table-data needs a folder"));
  else if (pageFile === null && !arg.startsWith("-")) pageFile = path.resolve(arg);
  else usage(`unexpected ${arg}`);
}
if (pageFile === null) usage("no page given");
if (!ENGINES.includes(engine)) usage(`no engine named ${engine}; the engines: ${ENGINES.join(", ")}`);
// No data from an earlier run is left to be checked.
if (plotData !== null) rmSync(plotData, { recursive: true, force: true });
if (tableData !== null) rmSync(tableData, { recursive: true, force: true });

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
// what it was sent to start with: "packed", the module as the page holds it, to
// compile; "module", a compiled one; "other"), notes (each change of a long line's
// note, with its time), transcripts (each run's #transcript text as it stood when
// the next run cleared it), held (the lines sent while holdInput is set, kept
// from the program). An alert, a confirm or a prompt is an error.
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
  // What each worker is sent to start with: the packed module or a compiled one. While
  // holdInput is set, the lines sent are kept from the program (held), as if it
  // were slow to read them.
  hooks.started = [];
  hooks.holdInput = false;
  hooks.held = [];
  const postMessage = PageWorker.prototype.postMessage;
  PageWorker.prototype.postMessage = function (message, ...rest) {
    if (message && (message.type === "start" || message.type === "compile")) {
      hooks.started.push(message.type === "compile" && typeof message.packed === "string" ? "packed"
        : message.type === "start" && message.module instanceof WebAssembly.Module ? "module" : "other");
    }
    if (hooks.holdInput && message && message.type === "input") {
      hooks.held.push(new TextDecoder().decode(message.bytes));
      return;
    }
    return postMessage.call(this, message, ...rest);
  };
  // Each change of a long line's note: [when, its text], timed as the page writes
  // it (its textContent set), not when an observer hears of it: an observer's
  // callback comes after the rest of the task, which a busy machine makes tens
  // of milliseconds late for one change and not the next.
  hooks.notes = [];
  const textContent = Object.getOwnPropertyDescriptor(Node.prototype, "textContent");
  Object.defineProperty(Node.prototype, "textContent", {...textContent, set(value) {
    textContent.set.call(this, value);
    if (this.nodeType === 1 && this.classList.contains("omitted")) hooks.notes.push([performance.now(), String(value)]);
  }});
  // Each run's transcript when the next run clears it: the text of what it removes
  // from #transcript, then what it removes from the line being typed.
  hooks.transcripts = [];
  new MutationObserver((records) => {
    let cleared = null;
    for (const record of records) {
      if (record.type !== "childList" || record.removedNodes.length === 0) continue;
      const id = record.target.id;
      if (id !== "transcript" && !(id === "line" && cleared !== null)) continue;
      cleared = (cleared ?? "") + Array.from(record.removedNodes, (node) => node.textContent).join("");
    }
    if (cleared !== null) hooks.transcripts.push(cleared);
  }).observe(document, {subtree: true, childList: true});
  for (const name of ["alert", "confirm", "prompt"]) {
    window[name] = (text) => { hooks.errors.push("the page called " + name + "(" + text + ")"); };
  }
  for (const name of ["compile", "compileStreaming"]) {
    const compile = WebAssembly[name];
    if (compile === undefined) continue;
    WebAssembly[name] = function (...args) {
      hooks.compiles++;
      return compile.apply(this, args);
    };
  }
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

// Opens the page (at `url`, the page's own address by default) in a fresh
// document of `viewport`'s size (with `touch`, as a phone or a tablet);
// `problems` gives what the page logged or asked for.
async function openPage(viewport = { width: 760, height: 640 }, url = pageUrl) {
  const page = await browser.newPage(viewport);
  const opened = performance.now();
  await page.goto(url);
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
    // Violations alone: axe then works out no selectors for the rules passed,
    // which took about half its time here.
    const results = await window.axe.run(document, {resultTypes: ["violations"]});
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
  "table-csv": "series-solver-coefficients.csv",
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
  // and passes an axe audit; beside the exit status, what it means and how to
  // start again.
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
      expectEqual(await page.evaluate(() => document.getElementById("end-note").textContent), status === 0
        ? "0 means the program finished with no error. To start again, press Run again."
        : `${status} means the program ended with an error, which its message above says. To start again, press Run again.`,
      "the words beside the exit status");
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
  expectEqual(await page.evaluate(() => document.getElementById("end-note").textContent),
    "You stopped the program. To start again, press Run again.", "the words beside the status after Stop");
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
  // With the typed text selected, Ctrl-C copies it and the program goes on: the
  // browser's copy happens (not prevented), its copy event with the selection.
  await page.evaluate(() => {
    const keys = document.getElementById("keys");
    window.testHooks.copied = [];
    document.addEventListener("copy",
      () => window.testHooks.copied.push(keys.value.slice(keys.selectionStart, keys.selectionEnd)));
    keys.select();
  });
  await page.press("Control+c");
  await sleep(300);
  expectEqual(await statusText(page), "waiting for input", "the status after Ctrl-C with text selected");
  expectEqual(JSON.stringify(await page.evaluate(() => window.testHooks.copied)), JSON.stringify(["12"]),
    "what Ctrl-C with text selected copied");
  await page.evaluate(() => document.getElementById("keys").setSelectionRange(2, 2));
  await page.press("Control+c");
  await waitForStatus(page, "stopped");
  expectEqual(JSON.stringify(await page.evaluate(() => window.testHooks.copied)), JSON.stringify(["12"]),
    "what Ctrl-C with nothing selected copied");
  screen = await transcriptText(page);
  expect(screen.endsWith("N=12^C"), `the transcript after Ctrl-C ends ${shorten(screen, screen.length)}`);
  expect(await page.evaluate(() => window.notReloaded === true), "the page was reloaded");
  // The module was compiled once: the first worker was sent it to compile, each
  // of the three after it the module that one compiled; the page's thread compiled
  // nothing.
  const { compiles, started } = await page.evaluate(() => window.testHooks);
  expectEqual(`${compiles} ${started}`, "0 packed,module,module,module",
    "the compilations on the page's thread, and what each run's worker was sent");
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

// Three runs, N = 10, 20 and 40 with y(0) = 1, y'(0) = 0, each after the last
// one's end (Enter at its second pause, "exit status 0", then Run again, pressed
// by `runAgain`: as a script does unless given a person's click); `atPause(n, i)`
// is called at each run's second pause.
async function runThree(page, atPause = async () => {}, runAgain = (page) => click(page, "run-again")) {
  for (const [i, n] of ["10", "20", "40"].entries()) {
    if (i > 0) {
      await page.press("Enter");
      await waitForStatus(page, "exit status 0");
      await runAgain(page);
    }
    await runSeries(page, n, "1", "0");
    await atPause(n, i);
  }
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

// Where the line being typed (the cursor) is, against what is visible, and
// whether the page fits the width.
const cursorPlace = (page) => page.evaluate(() => {
  const cursor = document.getElementById("cursor").getBoundingClientRect();
  const visible = window.visualViewport ? visualViewport.height : innerHeight;
  return { top: cursor.top, bottom: cursor.bottom, visible, wide: document.documentElement.scrollWidth, width: innerWidth };
});

function expectInView(place, what) {
  expect(place.top >= 0 && place.bottom <= place.visible,
    `${what} is at ${place.top.toFixed(0)}..${place.bottom.toFixed(0)} of ${place.visible} visible pixels`);
  expect(place.wide <= place.width, `the page is ${place.wide} pixels wide on a screen of ${place.width}`);
}

test(async function phone_keyboard() {
  // On a phone, 360 pixels wide with touch: the prompt being answered stays in
  // view when an on-screen keyboard takes the lower half of the screen, with a
  // plot shown too; a tap on a button (the driver's own tap where it has one: a
  // touch's pointer, touch and mouse events) presses it and does not bring the
  // keyboard up (the focus stays off the field typed into), where a click gives
  // the focus back to it; the page fits the width. The keyboard is a smaller
  // window here, which shrinks the layout viewport with the visual one, as in
  // browsers that resize the page for it: Safari's case, a keyboard over an
  // unchanged layout viewport (page.js fits the page to visualViewport), arises
  // in no engine here.
  const session = await openPage({ width: 360, height: 640, touch: true });
  const { page } = session;
  // Refusals, until the transcript is taller than the screen.
  for (let i = 0; i < 12; i++) await answer(page, "N=", "1");
  await answer(page, "N=", "10");
  await waitForScreen(page, "y(0)=");
  // The keyboard comes up: what is visible is 300 pixels high.
  await page.resize(360, 300);
  await sleep(300);
  expectInView(await cursorPlace(page), "the prompt");
  if (phoneScreenshot !== null) await page.screenshot(phoneScreenshot);
  // The run's series line brings the plot up under the console, the keyboard
  // still up: the pause's prompt is in view; and, after Run again (by key, as
  // the keyboard stays), the next run's first prompt.
  await answer(page, "y(0)=", "1");
  await answer(page, "y'(0)=", "0");
  await waitForScreen(page, PAUSE, 30, 2);
  await sleep(300);
  expect((await plotState(page)).shown, "no plot after the run's series line");
  expectInView(await cursorPlace(page), "the pause's prompt, with the plot shown,");
  await click(page, "run-again");
  await page.evaluate(() => document.getElementById("keys").focus());
  await answer(page, "N=", "1");
  await waitForScreen(page, "N=", 30, 2);
  await sleep(300);
  expect((await plotState(page)).shown, "the plot is gone after Run again");
  expectInView(await cursorPlace(page), "the next run's prompt, with the plot shown,");
  // A button tapped or clicked is pressed; where the focus is then.
  const press = async (id, how) => {
    await page.evaluate((id) => {
      window.testHooks.pressed = 0;
      document.getElementById(id).addEventListener("click", () => { window.testHooks.pressed++; }, { once: true });
    }, id);
    if (how === "click") {
      await page.click(`#${id}`);
    } else if (page.touchTaps) {
      await page.tap(`#${id}`);
    } else {
      // No finger in this engine's driver (see drivers.mjs): a touch's pointer
      // event and a click, made in the page, stand in for one.
      await page.evaluate((id) => {
        const button = document.getElementById(id);
        button.dispatchEvent(new PointerEvent("pointerdown", { pointerType: "touch", bubbles: true }));
        button.click();
      }, id);
    }
    expect(await waitFor(page, () => window.testHooks.pressed === 1, undefined, 5), `a ${how} on ${id} did not press it`);
    await sleep(100);
    return page.evaluate(() => document.activeElement.id);
  };
  await page.evaluate(() => document.getElementById("keys").blur());
  for (const id of ["download", "end-input", "run-again", "stop"]) {
    const focused = await press(id, "tap");
    expect(focused !== "keys", `a tap on ${id} brought the keyboard up`);
  }
  expectEqual(await press("run-again", "click"), "keys", "where typing goes after a click on Run again");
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

// With --plot-data: the CSVs saved, each with the runs it holds (N, y(0) and
// y'(0) as typed, the printed series line) and the text under the plot, for
// plot_check.py; each test that saves some adds them to runs.json.
function keepPlotData(parts) {
  if (plotData === null) return;
  mkdirSync(plotData, { recursive: true });
  const list = path.join(plotData, "runs.json");
  let kept = [];
  try { kept = JSON.parse(readFileSync(list, "utf8")); } catch { /* none yet: this is the first part */ }
  for (const { csv, text } of parts) writeFileSync(path.join(plotData, csv), text);
  kept.push(...parts.map(({ csv, runs, summary }) => ({ csv, runs, summary })));
  writeFileSync(list, JSON.stringify(kept, null, 1) + "\n");
}

// A run as the plot keeps it, from what was typed (read as the program reads it:
// rounded to single precision) and the series line printed.
function expectedRun(n, y0, dy0, line) {
  const record = { termCount: Number(n), y0: Math.fround(Number(y0)), dy0: Math.fround(Number(dy0)), coefficients: new Float32Array(0) };
  return plotMath.entries(wholeRun(record, line));
}

// What the page drew: the fields, the text, the labels of the value and error
// axes (left of each panel), whether every text lies within the picture, and
// how many points of each error curve lie inside its panel rather than on its
// edges.
const drawing = (page) => page.evaluate(() => {
  const svg = document.querySelector("#plot-picture svg");
  const box = svg.getBoundingClientRect();
  const panel = svg.querySelector("#p2 rect");
  const [top, height] = ["y", "height"].map((name) => Number(panel.getAttribute(name)));
  return {
    from: document.getElementById("plot-from").value,
    to: document.getElementById("plot-to").value,
    summary: document.getElementById("plot-summary").textContent,
    axes: [...svg.querySelectorAll("text[text-anchor=end]")].map((t) => t.textContent),
    outside: [...svg.querySelectorAll("text")].filter((t) => {
      const r = t.getBoundingClientRect();
      return r.left < box.left || r.right > box.right || r.top < box.top || r.bottom > box.bottom;
    }).map((t) => t.textContent),
    inside: [...svg.querySelectorAll("g[clip-path='url(#p2)'] polyline")].map((line) => line.getAttribute("points")
      .split(" ").filter((point) => { const y = Number(point.split(",")[1]); return y > top + 0.5 && y < top + height - 0.5; }).length),
  };
});

// Checks the page's plot of `runs` over [from, to] against the maths: the text,
// the axes' labels, and every number of the CSV (saved, for plot_check.py, as
// `name`); gives what was drawn.
async function expectPlotOf(page, runs, [from, to], name, written) {
  const drawn = await drawing(page);
  const plotted = runs.map((run) => expectedRun(...run));
  expectEqual(`${drawn.from} ${drawn.to}`, `${from} ${to}`, "the interval in the fields");
  expectEqual(drawn.summary, plotMath.describe(plotted, from, to), "the text under the plot");
  const data = plotMath.sample(plotted, from, to, 801);
  const values = plotMath.valueRange(data.columns.flatMap((c) => c.ys));
  const decades = plotMath.errorDecades(data.columns.flatMap((c) => c.rs));
  const axes = [...plotMath.ticks(...values, 5), ...plotMath.decadeTicks(...decades)].map(([, text]) => text);
  expectEqual(drawn.axes.join(" "), axes.join(" "), "the axes' labels");
  expect(drawn.outside.length === 0, `labels outside the picture: ${drawn.outside.join(", ")}`);
  expect(drawn.inside.every((count) => count > 100), `points of the error curves inside their panel: ${drawn.inside}`);
  const text = (await download(page, "plot-csv")).toString("utf8");
  const rows = text.trimEnd().split("\n").slice(1).map((row) => row.split(",").map(Number));
  const want = data.xs.map((x, i) => [x, ...data.columns.flatMap((c) => [c.ys[i], c.ss[i], c.es[i]])]);
  const differs = rows.findIndex((row, i) => row.length !== want[i].length || row.some((v, j) => v !== want[i][j]));
  expect(rows.length === want.length && differs < 0, `the CSV's row ${differs + 1} is ${rows[differs]}, not ${want[differs]}`);
  written.push({ csv: name, text, runs, summary: drawn.summary });
  return drawn;
}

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
    // Under the console at this width: the plot's section alone.
    if (index === 0 && plotScreenshot !== null) await page.screenshot(plotScreenshot, "#plot");
    if (index === 0) await expectNoViolation(page, "with the plot of three runs");
    const csv = (await download(page, "plot-csv")).toString("utf8");
    expectEqual(csv.split("\n")[0], csvHeader(plotted), "the CSV's header");
    const rows = csv.trimEnd().split("\n").slice(1);
    expect(rows.length > 100 && rows.every((row) => row.split(",").length === 1 + 3 * plotted.length),
      `the CSV has ${rows.length} rows, not all of ${1 + 3 * plotted.length} numbers`);
    written.push({ csv: `plot-${index + 1}.csv`, text: csv, runs: plotted, summary: state.summary });
    // Every control of the plot takes the keyboard's focus.
    const unreachable = await page.evaluate(() => ["plot-from", "plot-to", "plot-default", "plot-clear", "plot-csv",
      "plot-svg"].filter((id) => { const e = document.getElementById(id); e.focus(); return document.activeElement !== e; }));
    expect(unreachable.length === 0, `the keyboard does not reach ${unreachable.join(", ")}`);
    await click(page, "plot-clear");
    expect(!(await plotState(page)).shown, "the plot is still shown after Clear");
  }
  await closePage(session);
  keepPlotData(written);
});

test(async function plot_at_every_scale() {
  // The equation is linear: N = 20 with y'(0) = 0 leaves the solution at one x
  // whatever y(0) is, and the page says so, with the same default interval and
  // an error curve and axes that fit for each. The text, the axes and the CSV
  // are plot_math.js's for the entries as the program read them; so are they
  // for an interval reaching x = -10, through values single precision does not
  // hold exactly.
  const session = await openPage({ width: 760, height: 1150 });
  const { page } = session;
  const written = [];
  const seen = [];
  for (const [i, y0] of ["0.0001", "1", "1234567", "1e20"].entries()) {
    if (i > 0) {
      await click(page, "plot-clear");
      await click(page, "run-again");
    }
    const run = ["20", y0, "0", await runSeries(page, "20", y0, "0")];
    const interval = plotMath.defaultInterval([expectedRun(...run)]);
    const drawn = await expectPlotOf(page, [run], interval, `scale-${i + 1}.csv`, written);
    const at = (/passes 1e-3 at (x ≈ [-\d.]+)\./.exec(drawn.summary) || [])[1];
    expect(at !== undefined && at !== "x ≈ 0.00", `y(0) = ${y0}: ${drawn.summary}`);
    seen.push(`${y0}: ${drawn.from} ≤ x ≤ ${drawn.to}, ${at}`);
  }
  const same = seen.map((text) => text.replace(/^[^:]*: /, ""));
  expect(same.every((text) => text === same[0]), `not the same interval and departure: ${seen.join("; ")}`);
  console.log(`  ${seen.join("; ")}`);
  await click(page, "plot-clear");
  await click(page, "run-again");
  const run = ["20", "0.1", "0.333333333", await runSeries(page, "20", "0.1", "0.333333333")];
  await page.evaluate(() => {
    for (const [id, value] of [["plot-from", "-10"], ["plot-to", "30"]]) {
      const input = document.getElementById(id);
      input.value = value;
      input.dispatchEvent(new Event("change"));
    }
  });
  await expectPlotOf(page, [run], [-10, 30], "wide.csv", written);
  await closePage(session);
  keepPlotData(written);
});

test(async function plot_on_a_phone() {
  // On a phone-sized screen the plot fits the width; the interval typed is the
  // one drawn and saved; the SVG download is a picture of both panels; an
  // interval that cannot be drawn is refused beside the fields.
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
    (svg.match(/<polyline /g) || []).length === 4, "the SVG is not the picture of one run (the exact solution, the " +
    "series, and its error either side of x = 0, sample 480 of [-3, 2], where the series is exact and nothing is drawn)");
  // An interval that cannot be drawn is said so beside the fields, politely,
  // and the plot stays; one that can be clears the note.
  const typeInterval = (from, to) => page.evaluate(([from, to]) => {
    document.getElementById("plot-from").value = from;
    document.getElementById("plot-to").value = to;
    document.getElementById("plot-to").dispatchEvent(new Event("change"));
    const note = document.getElementById("plot-interval-note");
    return {note: note.textContent, live: note.getAttribute("aria-live"), summary: document.getElementById("plot-summary").textContent,
      invalid: document.getElementById("plot-from").getAttribute("aria-invalid"),
      described: document.getElementById("plot-to").getAttribute("aria-describedby")};
  }, [from, to]);
  for (const [from, to, problem] of [["2", "-1", "from x must be less than to x"], ["", "1", "from x is not a number"],
    ["-3", "40", "the interval must lie within -30 ≤ x ≤ 30"]]) {
    const got = await typeInterval(from, to);
    expectEqual(got.note, `Not drawn: ${problem}. The plot still shows -3 ≤ x ≤ 2.`, `the note for ${from} .. ${to}`);
    expect(got.live === "polite" && got.invalid === "true" && got.described === "plot-interval-note",
      `the note for ${from} .. ${to} is not a polite live region the fields are described by: ${JSON.stringify(got)}`);
    expectEqual(got.summary, state.summary, `the text under the plot after ${from} .. ${to}`);
  }
  await expectNoViolation(page, "with an interval that cannot be drawn");
  // A new size (a phone's keyboard coming up for the fields) redraws the picture
  // and leaves the fields and the note as they are.
  await page.resize(360, 400);
  await sleep(400);
  const kept = await page.evaluate(() => ["plot-from", "plot-to", "plot-interval-note"].map((id) => {
    const element = document.getElementById(id);
    return element.value ?? element.textContent;
  }).join(" | "));
  expectEqual(kept, "-3 | 40 | Not drawn: the interval must lie within -30 ≤ x ≤ 30. The plot still shows -3 ≤ x ≤ 2.",
    "the fields and the note after a new window size");
  const drawn = await typeInterval("-1", "4");
  expect(drawn.note === "" && drawn.invalid === null && drawn.summary.includes("for -1 ≤ x ≤ 4"),
    `after an interval that can be drawn: ${JSON.stringify(drawn)}`);
  await closePage(session);
});

// What the table of coefficients shows: whether it is there, its headers, what
// describes it, each row's cells and class, and whether it scrolls within itself.
const tableState = (page) => page.evaluate(() => {
  const table = document.querySelector("#table table");
  const scroller = document.getElementById("table-scroll");
  return {
    shown: !document.getElementById("table").hidden,
    headers: [...table.querySelectorAll("thead th")].map((th) => `${th.getAttribute("scope")}:${th.textContent}`).join(),
    describedBy: table.getAttribute("aria-describedby"),
    summary: document.getElementById("table-summary").textContent,
    rows: [...table.querySelectorAll("tbody tr")].map((tr) => [tr.className, ...[...tr.cells].map((c) => c.textContent)]),
    scroller: [scroller.tabIndex, scroller.getAttribute("role"), scroller.getAttribute("aria-label"),
      scroller.scrollWidth > scroller.clientWidth],
    pageWidth: [document.documentElement.scrollWidth, window.innerWidth],
  };
});

// Where underflow sets in for each run, from the table that Python's fractions
// made (tests/exact_coefficients_reference.json).
const REFERENCE = JSON.parse(readFileSync(path.join(HERE, "..", "exact_coefficients_reference.json"), "utf8"));

test(async function coefficient_table() {
  // After N = 90 with y(0) = 3e38, y'(0) = 0, then y(0) = 0.1 and y(0) = 0,
  // y'(0) = 1 (Run again), the table lists every computed coefficient: the printed
  // text of each term of the series line, the rows where values become subnormal
  // and where they are zero while the exact ones are not marked by class and in
  // words, and the summary under it (which describes the table) says where. Its
  // headers are column headers; on a phone-sized screen it scrolls sideways within
  // itself, and the page does not. With --table-data the CSVs and the series lines
  // are written for table_check.py, which checks every number.
  const session = await openPage({ width: 880, height: 1000 });
  const { page } = session;
  const runs = [["90", "3e38", "0"], ["90", "0.1", "0"], ["90", "0", "1"]];
  const written = [];
  for (const [i, [n, y0, dy0]] of runs.entries()) {
    if (i > 0) await click(page, "run-again");
    const line = await runSeries(page, n, y0, dy0);
    await page.evaluate(() => { document.querySelector("#table details").open = true; });
    const state = await tableState(page);
    const what = `N = ${n}, y(0) = ${y0}, y'(0) = ${dy0}`;
    expect(state.shown, `no table after ${what}`);
    expectEqual(state.headers, "col:k,col:single precision,col:printed,col:exact,col:error (ε),col:note", "the table's headers");
    expectEqual(state.describedBy, "table-summary", "what describes the table");
    const printed = new Map(Array.from(line.matchAll(/\(?(-?[\d.e+-]+)\)?x\^(\d+)/g), (m) => [Number(m[2]), m[1]]));
    state.rows.forEach(([, k, , text], index) => {
      expectEqual(k, String(index), "the row's k");
      expectEqual(text, printed.get(index) ?? "not printed", `${what}: the printed text at k = ${index}`);
    });
    const reference = REFERENCE.cases.find((c) => c.name === what);
    const facts = reference.facts;
    expectEqual(String(state.rows.length), String(reference.rows.length), `${what}: the number of rows`);
    const marked = (kind) => state.rows.filter(([cls]) => cls === kind).map(([, k, , , , , note]) => [Number(k), note]);
    const subnormal = marked("subnormal"), zero = marked("zero");
    expect(subnormal.length > 0 && subnormal[0][0] === facts.firstSubnormal && subnormal[0][1].includes("first subnormal") &&
      subnormal.every(([, note]) => note.includes("subnormal")), `${what}: the subnormal rows ${JSON.stringify(subnormal)}`);
    expect(zero.length > 0 && zero[0][0] === facts.firstZero && zero[0][1].includes("first zero, exact is not") &&
      zero.every(([, note]) => note.includes("exact is not")), `${what}: the rows of zeros ${JSON.stringify(zero)}`);
    for (const words of [`Underflow sets in at k = ${facts.firstSubnormal}`, `From k = ${facts.firstZero} on, values are zero`,
      `The largest error of a normal value is `, `, at k = ${facts.worstNormal}, `]) {
      expect(state.summary.includes(words), `${what}: the summary does not say "${words}": ${state.summary}`);
    }
    if (i === 0) {
      if (tableScreenshot !== null) {
        await page.evaluate(() => {
          document.querySelector("#plot details").open = false;
          const panel = document.getElementById("table");
          panel.scrollTop = panel.scrollHeight;
          panel.scrollIntoView({ block: "end" });  // the page scrolls, the table does not
        });
        await page.screenshot(tableScreenshot);
        await page.evaluate(() => { document.querySelector("#plot details").open = true; });
      }
    }
    const csv = (await download(page, "table-csv")).toString("utf8");
    expect(csv.trimEnd().split("\n").length === 1 + state.rows.length, `${what}: the CSV does not have a line for each row`);
    written.push({ csv: `table-${i + 1}.csv`, text: csv, run: { n, y0, dy0, line } });
  }
  // On a phone-sized screen the table scrolls sideways within itself, and can be
  // reached and scrolled by the keyboard.
  await page.resize(360, 640);
  await sleep(300);
  const state = await tableState(page);
  expectEqual(state.scroller.slice(0, 3).join(), "0,region,The coefficients, scrolling sideways", "the table's scrolling region");
  expect(state.scroller[3] && state.pageWidth[0] <= state.pageWidth[1],
    `on a phone the table scrolls: ${state.scroller[3]}; the page is ${state.pageWidth[0]} pixels wide on ${state.pageWidth[1]}`);
  await expectNoViolation(page, "with the table of coefficients on a phone-sized screen");
  await closePage(session);
  if (tableData !== null) {
    mkdirSync(tableData, { recursive: true });
    for (const { csv, text } of written) writeFileSync(path.join(tableData, csv), text);
    writeFileSync(path.join(tableData, "runs.json"),
      JSON.stringify(written.map(({ csv, run }) => ({ csv, ...run })), null, 1) + "\n");
  }
});

test(async function table_explains_itself() {
  // The table says what its signs and columns mean where they are used: after
  // N = 10, y(0) = 1, y'(0) = 0, its summary defines ε as 2^-23, the gap between 1
  // and the next float, states the bound in the page (no pointer elsewhere), and
  // explains −0 (a_4 = −a_1/12 = −0/12 and a_5 = −a_2/20 = −0/20) once. After
  // y(0) = 1e39, beyond the largest float 3.40282e+38, the table shows the
  // infinite entries and says why, and so does the plot's note.
  const session = await openPage({ width: 880, height: 1000 });
  const { page } = session;
  await runSeries(page, "10", "1", "0");
  let state = await tableState(page);
  expect(state.shown, "no table after the worked example");
  for (const words of ["ε = 2^-23, the gap between 1 and the next float", "each step rounds once, adding at most ε/2",
    "−0 (k = 4, 5) is zero with a minus sign"]) {
    expect(state.summary.includes(words), `the summary does not say ${JSON.stringify(words)}: ${state.summary}`);
  }
  expect(state.summary.split("zero with a minus sign").length === 2, `−0 is explained more than once: ${state.summary}`);
  expect(!state.summary.includes("README"), `the summary points elsewhere: ${state.summary}`);
  expectEqual(state.rows.filter(([, , value]) => value === "-0").map(([, k]) => k).join(), "4,5",
    "the rows of −0 (by hand: a_4 = −0/12 and a_5 = −0/20; a_7 and a_8 are −(−0)/… = 0)");
  await click(page, "run-again");
  await runSeries(page, "10", "1e39", "0.5");
  state = await tableState(page);
  expect(state.shown, "no table for a run with infinite entries");
  const infinite = state.rows.filter(([cls]) => cls === "infinite").map(([, k, value, , , , note]) => `${k}:${value}:${note}`);
  expectEqual(infinite.join("|"), ["0:Infinity", "3:-Infinity", "6:Infinity", "9:-Infinity"]
    .map((row) => `${row}:infinite: y(0) beyond 3.40282e+38`).join("|"), "the infinite rows and their notes");
  expect(state.summary.includes("y(0) is beyond 3.40282e+38, the largest float"), `the summary: ${state.summary}`);
  const note = await page.evaluate(() => document.getElementById("plot-note").textContent);
  expect(note.includes("y(0) is beyond 3.40282e+38, the largest single-precision number") && note.includes("nothing to draw"),
    `the plot's note: ${note}`);
  await expectNoViolation(page, "with infinite entries in the table");
  await closePage(session);
});

test(async function odd_inputs() {
  // What a student may not expect, said in words:
  // - y(0) = 0.1 is held as the float 0.100000001490116119384765625 (Python:
  //   Decimal(struct.unpack('<f', struct.pack('<f', 0.1))[0])): said, cut after 15
  //   digits, in the method and under the table; the method's a_9, whose
  //   denominator 2^27·12960 = 1739461754880 has 13 digits (by hand), is shown
  //   after ≈, and the sentence over the values says why;
  // - after the end, beside "exit status 0", what it means and how to start
  //   again; something typed then goes nowhere, which the page says then, to a
  //   screen reader too;
  // - y(0) = -0, y'(0) = 0: the typed −0 said as typed; the series and the
  //   solution are 0, so the error panel draws nothing, and marks nothing when read;
  // - y(0) = 1e39: for N = 13 a row for each k to 12, the last printed power
  //   (Infinity at k = 0, 6, 12, -Infinity at 3, 9, 0 and -0 between, by hand from
  //   a_k = -a_(k-3)); for N = 100 rows to k = 90, and the rest said to go on to 99.
  const session = await openPage({ width: 880, height: 1000 });
  const { page } = session;
  const said = (page) => page.evaluate(() => ({
    run: document.getElementById("method-run").textContent,
    values: document.getElementById("method-values").textContent,
    a9: document.querySelectorAll("#method-values mtr")[9]?.textContent ?? "",
    table: document.getElementById("table-summary").textContent,
  }));
  await runSeries(page, "13", "0.1", "-2.5");
  const tenth = await said(page);
  const stored = "y(0) = 0.1 is stored as 0.100000001490116…, the nearest single-precision number.";
  expect(tenth.run.includes(stored) && tenth.table.includes(stored),
    `the method and the table do not say how 0.1 is stored: ${tenth.run} | ${tenth.table}`);
  expect(tenth.a9.includes("≈") && /more than 12 digits.*≈/.test(tenth.values),
    `a_9 (${tenth.a9}) is not shown after ≈ with why: ${tenth.values.slice(0, 400)}`);

  await page.press("Enter");
  await waitForStatus(page, "exit status 0");
  const ending = () => page.evaluate(() => {
    const note = document.getElementById("end-note");
    const [n, f] = [note.getBoundingClientRect(), note.parentElement.getBoundingClientRect()];
    return { text: note.textContent, inFooter: note.parentElement.tagName === "FOOTER" && n.width > 0 && n.top >= f.top &&
      n.bottom <= f.bottom && n.bottom <= window.innerHeight, spoken: document.getElementById("spoken").lastElementChild?.textContent ?? "" };
  });
  const ended = await ending();
  expectEqual(ended.text, "0 means the program finished with no error. To start again, press Run again.",
    "the words beside the exit status");
  expect(ended.inFooter, "the words are not shown beside the status");
  const screen = await transcriptText(page);
  await type(page, "7");
  await page.press("Enter");
  await sleep(200);
  const typedAfter = await ending();
  expectEqual(await transcriptText(page), screen, "the transcript after typing at the end");
  expectEqual(typedAfter.text, "The program has ended: what is typed goes nowhere. " + ended.text,
    "the words beside the exit status after typing");
  expect(typedAfter.spoken.includes("press Run again") && !ended.spoken.includes("press Run again"),
    `a screen reader is not told how to start again when something is typed: ${typedAfter.spoken}`);

  await click(page, "run-again");
  expectEqual((await ending()).text, "", "the words beside the status while a run goes");
  await click(page, "plot-clear");  // the plot keeps runs until then
  await runSeries(page, "13", "-0", "0");
  const zero = await said(page);
  expect(zero.table.includes("y(0) = −0 as typed: a float keeps the minus sign of a zero, and −0 equals 0.") &&
    !zero.table.includes("quotient"), `the typed −0 under the table: ${zero.table}`);
  await page.evaluate(() => document.getElementById("plot-picture").focus());
  await page.press("End");
  await sleep(100);
  const errorPanel = await page.evaluate(() => {
    const svg = document.querySelector("#plot-picture svg");
    const panel = svg.querySelector("#p2 rect");
    const top = Number(panel.getAttribute("y"));
    return { lines: svg.querySelectorAll("g[clip-path='url(#p2)'] polyline").length,
      markers: [...svg.querySelectorAll("#plot-cursor circle")].filter((c) => Number(c.getAttribute("cy")) >= top).length };
  });
  expectEqual(JSON.stringify(errorPanel), '{"lines":0,"markers":0}', "what the error panel draws for a zero error");
  const zeroSummary = await page.evaluate(() => document.getElementById("plot-summary").textContent);
  expect(zeroSummary.endsWith("the series is the solution itself, so its error is 0 and nothing is drawn below."),
    `the text under the plot does not say why nothing is drawn of the error: ${zeroSummary}`);

  const rowsOf = (state) => state.rows.map(([, k, value]) => `${k}:${value}`).join(" ");
  await click(page, "run-again");
  await runSeries(page, "13", "1e39", "0");
  let state = await tableState(page);
  expectEqual(rowsOf(state), "0:Infinity 1:0 2:0 3:-Infinity 4:-0 5:-0 6:Infinity 7:0 8:0 9:-Infinity 10:-0 11:-0 12:Infinity",
    "the rows for y(0) = 1e39, N = 13");
  await click(page, "run-again");
  await runSeries(page, "100", "1e39", "0");
  state = await tableState(page);
  expectEqual(`${state.rows.length} ${state.rows.at(-1)[1]}:${state.rows.at(-1)[2]}`, "91 90:Infinity", "the last row for N = 100");
  const beyond = "Beyond k = 90 the entries go on in the same way, each the one three places before with its sign changed, up to k = 99.";
  expect(state.summary.endsWith(beyond), `the summary for N = 100 does not end with ${beyond}: ${state.summary}`);
  await closePage(session);
});

test(async function twelve_runs() {
  // Twelve runs (N = 5 to 16, y(0) = 1, y'(0) = 0, from a lecture link): each
  // series' curve and its legend swatch with a colour and dash of its own, as the
  // engine computes their style (no two runs alike: N = 5 and N = 11 were both
  // solid blue).
  const runs = Array.from({ length: 12 }, (_, i) => `run=${i + 5};1;0`).join("&");
  const session = await openPage({ width: 1280, height: 800 }, `${pageUrl}#v1&${runs}&open=plot`);
  const { page } = session;
  await waitForNote(page, "This lecture link's 12 runs are shown.", 60);
  const styles = await page.evaluate(() => {
    const style = (e) => `${getComputedStyle(e).stroke} ${e.getAttribute("stroke-dasharray") ?? "solid"}`;
    return {
      curves: [...document.querySelectorAll("#plot-picture g[clip-path='url(#p1)'] polyline")].slice(1).map(style),
      swatches: [...document.querySelectorAll("#plot-legend button .swatch line")].map(style),
    };
  });
  expectEqual(String(styles.curves.length), "12", "the series' curves");
  expectEqual(String(new Set(styles.curves).size), "12", `different colours and dashes among ${styles.curves.join(", ")}`);
  expectEqual(styles.swatches.join(", "), styles.curves.join(", "), "the legend's swatches, run by run");
  await closePage(session);
});

test(async function method_section() {
  // "The method" after N = 10, y(0) = 1, y'(0) = 1: the derivation and the
  // recurrence applied as MathML that the engine draws, a_3 … a_9 as the
  // fractions SymPy's power series give (-1/6 y(0), -1/12 y'(0), 0, 1/180 y(0),
  // 1/504 y'(0), 0, -1/12960 y(0)), each equation's words for a screen reader
  // with its signs; then, after the worked example's entries, the series in the
  // forms other tools read, as worked out by hand from the printed line.
  const session = await openPage({ width: 880, height: 1000 });
  const { page } = session;
  await runSeries(page, "10", "1", "1");
  await page.evaluate(() => { document.querySelector("#method details").open = true; });
  const state = await page.evaluate(() => {
    const steps = [...document.querySelectorAll("#method-steps .equation")];
    return {
      shown: !document.getElementById("method").hidden,
      derivation: document.querySelectorAll("#method-derivation math").length,
      drawn: [...document.querySelectorAll("#method math")].every((math) => {
        const box = math.getBoundingClientRect();
        return box.width > 0 && box.height > 0 && math.closest("[aria-hidden=true]") !== null;
      }),
      steps: steps.map((step) => ({
        words: step.querySelector(".unseen").textContent,
        // The last fraction of the step: its value's numerator and denominator.
        fraction: [...step.querySelectorAll("mfrac")].at(-1)?.textContent ?? "",
      })),
    };
  });
  expect(state.shown && state.derivation >= 5 && state.drawn,
    `the method: shown ${state.shown}, ${state.derivation} equations derived, drawn and hidden from screen readers: ${state.drawn}`);
  // Drawn legibly, by the boxes the engine gives: each prime beside its y, at
  // its size and its top (not a script's tick floating above it); each bracket
  // as tall as that of y(0) (not stretched: Chromium stretched those of (k − 1)k
  // far taller); each subscript lower than its letter, at 10 pixels or more.
  const drawnForms = await page.evaluate(() => {
    const box = (e) => e.getBoundingClientRect();
    const primes = [...document.querySelectorAll("#method mo")].filter((mo) => /[′″]/.test(mo.textContent)).map((mo) => {
      const [y, p] = [box(mo.previousElementSibling), box(mo)];
      const size = (e) => getComputedStyle(e).fontSize;
      return {name: mo.previousElementSibling.textContent + mo.textContent,
        beside: p.left >= y.left + 0.6 * y.width && p.left <= y.right + 0.3 * y.width,
        level: Math.abs(p.top - y.top) <= 0.4 * y.height && size(mo) === size(mo.previousElementSibling)};
    });
    // Against the bracket of y(0) in the last step derived, which holds a digit.
    const opening = (within) => [...document.querySelectorAll(`${within} mo`)].filter((mo) => mo.textContent === "(");
    const line = box(opening("#method-derivation .equation:last-child")[0]).height;
    const brackets = opening("#method").map((mo) => box(mo).height - line);
    const subscripts = [...document.querySelectorAll("#method-steps msub")].map((msub) => {
      const [base, script] = [box(msub.firstElementChild), box(msub.lastElementChild)];
      return {lower: script.bottom > base.bottom, size: parseFloat(getComputedStyle(msub.lastElementChild).fontSize)};
    });
    return {primes, brackets, subscripts};
  });
  expect(drawnForms.primes.length === 8 && drawnForms.primes.every((p) => p.beside && p.level),
    `of ${drawnForms.primes.length} primes (8: y″ three times and y′ once derived, y′(0) in a_1, a_4, a_7 and the series), not beside their y at its size: ${JSON.stringify(drawnForms.primes.filter((p) => !p.beside || !p.level))}`);
  expect(drawnForms.brackets.length >= 20 && drawnForms.brackets.every((taller) => taller <= 0.5),
    `brackets taller than y(0)'s, by ${drawnForms.brackets.map((r) => r.toFixed(1))} pixels`);
  expect(drawnForms.subscripts.length === 17 && drawnForms.subscripts.every((s) => s.lower && s.size >= 10),
    `of 17 subscripts (a_0 … a_9, a_0 … a_6 in the steps), ${drawnForms.subscripts.length} there, these not below their letter or small: ${JSON.stringify(drawnForms.subscripts.filter((s) => !s.lower || s.size < 10))}`);
  expectEqual(String(state.steps.length), "10", "the steps a_0 to a_9");
  const want = [[3, "minus y of 0 over 6", "y(0)6"], [4, "minus y prime of 0 over 12", "y′(0)12"],
    [6, "y of 0 over 180", "y(0)180"], [7, "y prime of 0 over 504", "y′(0)504"], [9, "minus y of 0 over 12960", "y(0)12960"]];
  for (const [k, words, fraction] of want) {
    expect(state.steps[k].words.startsWith(`a sub ${k} equals `) && state.steps[k].words.endsWith(`equals ${words}`),
      `a_${k} in words: ${state.steps[k].words}`);
    expectEqual(state.steps[k].fraction.replace("'", "′"), fraction, `a_${k}'s fraction`);
  }
  for (const k of [5, 8]) expect(state.steps[k].words.endsWith("equals 0"), `a_${k} in words: ${state.steps[k].words}`);
  await expectNoViolation(page, "with the method open");
  await page.press("Enter");
  await click(page, "run-again");
  await runSeries(page, "10", "1", "0");
  const forms = await page.evaluate(() => ["latex", "python", "plain"].map((name) =>
    document.getElementById(`method-form-${name}`).value));
  expectEqual(forms.join("\n"), ["1 - 0.166667x^{3} + 0.00555556x^{6} - 7.71605\\cdot 10^{-5}x^{9}",
    "1 - 0.166667*x**3 + 0.00555556*x**6 - 7.71605e-05*x**9",
    "1 - 0.166667x^3 + 0.00555556x^6 - 0.0000771605x^9"].join("\n"), "the series in other forms");
  await closePage(session);
});

// The line being typed (#line, inside the transcript), the field typed into, and
// where the focus is.
const typedLine = (page) => page.evaluate(() =>
  [document.getElementById("line").textContent, document.getElementById("keys").value, document.activeElement.id]);

// Presses ↑ or ↓ (by key, "ArrowUp"/"ArrowDown") and checks what the line shows after each.
async function expectRecalls(page, keys, lines, what) {
  for (const [i, key] of keys.entries()) {
    await page.press(key);
    const [shown, value] = await typedLine(page);
    expectEqual(`${shown}|${value}`, `${lines[i]}|${lines[i]}`, `${what}: the line and the field after ${keys.slice(0, i + 1).join(" ")}`);
  }
}

test(async function history_keys() {
  // ↑ and ↓ as at a terminal: after the worked example (1, 10, 1, 0 and Enter at
  // the last pause) and Run again, ↑ three times at N= brings back 0, 1, then
  // 10, shown on the line as typed text and not sent, and Enter answers 10; a
  // recalled line edited is sent as edited; ↓ past the newest line brings back the
  // line being typed. On a screen without a coarse pointer the touch buttons are
  // not shown; on a touch screen that has one (where the engine emulates it) they
  // are, ↑ and ↓ tapped do what the keys do and leave the focus in the field.
  const session = await openPage();
  const { page } = session;
  await typeWorkedExample(page);
  await page.press("Enter");
  await waitForStatus(page, "exit status 0");
  await page.click("#run-again");
  await waitForScreen(page, "N=");
  const banner = WORKED_SCREEN.slice(0, WORKED_SCREEN.indexOf("N=") + 2);
  await expectRecalls(page, ["ArrowUp", "ArrowUp", "ArrowUp"], ["0", "1", "10"], "at N=");
  // Nothing recalled is sent: the program still waits, the transcript is the
  // banner and the line.
  await sleep(300);
  expectEqual(await statusText(page), "waiting for input", "the status after ↑");
  expectEqual(await transcriptText(page), banner + "10", "the transcript with 10 recalled");
  await page.press("Enter");
  await waitForScreen(page, "N=10\n\nPlease enter the boundary values:\ny(0)=");
  // The newest line is 10 now; edited to 1.5 and sent.
  await expectRecalls(page, ["ArrowUp"], ["10"], "at y(0)=");
  await page.press("Backspace");
  await type(page, ".5");
  await page.press("Enter");
  await waitForScreen(page, "y(0)=1.5\n\ny'(0)=");
  // A draft typed, ↑ and ↓ about the history, and ↓ back to the draft.
  await type(page, "2");
  await expectRecalls(page, ["ArrowUp", "ArrowUp", "ArrowDown", "ArrowDown", "ArrowDown"],
    ["1.5", "10", "1.5", "2", "2"], "at y'(0)=");
  await page.press("Enter");
  // a_0 = 1.5, a_1 = 2, a_3 = -a_0/6: the program read 1.5 and 2.
  await waitForScreen(page, PAUSE, 30, 2);
  const screen = await transcriptText(page);
  expect(screen.includes("y'(0)=2\n\nPress enter to continue\n\n1.5x^0+(2)x^1+(-0.25)x^3+"),
    `the run after the entries 10, 1.5 and 2: ${shorten(screen, screen.indexOf("y(0)="))}`);
  const coarse = (touchPage) => touchPage.evaluate(() => [matchMedia("(any-pointer: coarse)").matches,
    ["history-older", "history-newer"].map((id) => {
      const button = document.getElementById(id);
      return `${button.getBoundingClientRect().width > 0}:${button.getAttribute("aria-label")}`;
    }).join()]);
  const [desktopCoarse, desktopButtons] = await coarse(page);
  expectEqual(desktopButtons, `${desktopCoarse}:Earlier entry,${desktopCoarse}:Later entry`, "the touch buttons, shown or not");
  await closePage(session);

  const phone = await openPage({ width: 360, height: 640, touch: true });
  const touch = phone.page;
  await answer(touch, "N=", "20 1 0");
  await waitForScreen(touch, PAUSE, 30, 2);
  await click(touch, "run-again");
  await waitForScreen(touch, "N=");
  const [phoneCoarse, phoneButtons] = await coarse(touch);
  expectEqual(phoneButtons, `${phoneCoarse}:Earlier entry,${phoneCoarse}:Later entry`, "the touch buttons on a phone, shown or not");
  if (phoneCoarse) {
    await touch.evaluate(() => document.getElementById("keys").focus());
    const tap = async (id) => {
      if (touch.touchTaps) {
        await touch.tap(`#${id}`);
      } else {
        await touch.evaluate((id) => {
          const button = document.getElementById(id);
          button.dispatchEvent(new PointerEvent("pointerdown", { pointerType: "touch", bubbles: true }));
          button.click();
        }, id);
      }
      await sleep(100);
      return (await typedLine(touch)).join("|");
    };
    expectEqual(await tap("history-older"), "20 1 0|20 1 0|keys", "the line and the focus after ↑ tapped");
    expectEqual(await tap("history-newer"), "||keys", "the line and the focus after ↓ tapped");
    expectEqual(await tap("history-older"), "20 1 0|20 1 0|keys", "the line and the focus after ↑ tapped again");
    await touch.press("Enter");
    await waitForScreen(touch, PAUSE, 30, 2);
  } else {
    console.log(`  no coarse pointer in ${engine} with touch: the touch buttons are not shown, and not tapped`);
  }
  await closePage(phone);
});

// What shows the runs in a page: each run's transcript (those before the last as
// the next run found them: window.testHooks.transcripts), the plot's legend and
// the text under it, the interval's fields, the sections open, the table's rows.
const shownRuns = (page) => page.evaluate(() => {
  const $ = (id) => document.getElementById(id);
  return {
    transcripts: [...window.testHooks.transcripts, $("transcript").textContent],
    legend: [...document.querySelectorAll("#plot-legend li")].map((item) => item.textContent.trim()),
    summary: $("plot-summary").textContent,
    interval: `${$("plot-from").value} ${$("plot-to").value}`,
    open: ["plot", "table"].map((id) => `${id}:${document.querySelector(`#${id} details`).open}`).join(),
    table: [...document.querySelectorAll("#table-rows tr")].map((tr) => tr.textContent).join("\n"),
  };
});

const linkNote = (page) => page.evaluate(() => document.getElementById("link-note").textContent);

async function waitForNote(page, text, seconds = 30) {
  if (!await waitFor(page, (text) => document.getElementById("link-note").textContent === text, text, seconds)) {
    throw new Failure(`the link's note is ${JSON.stringify(await linkNote(page))}, expected ${JSON.stringify(text)}`);
  }
}

test(async function lecture_link_round_trip() {
  // N = 10, 20 and 40 with y(0) = 1, y'(0) = 0 typed, each by Run again, an
  // interval typed and the table opened; Link shows the page's address with the
  // runs, the interval and the open sections after # (written out here by hand),
  // selected, and says "copied" only when the clipboard took it. Opened in a new
  // page, that address shows the same three runs with nothing typed: each run's
  // transcript the same, character for character (the first the worked example's
  // without its refused N), the same legend, text under the plot, interval,
  // table and sections open; three runs of the one compiled module. Its lines
  // are then in the history, and Link there writes the same link.
  const session = await openPage({ width: 760, height: 900 });
  const { page } = session;
  for (const [i, n] of ["10", "20", "40"].entries()) {
    if (i > 0) await click(page, "run-again");
    await runSeries(page, n, "1", "0");
  }
  await page.evaluate(() => {
    for (const [id, value] of [["plot-from", "-1"], ["plot-to", "7"]]) {
      const input = document.getElementById(id);
      input.value = value;
      input.dispatchEvent(new Event("change"));
    }
    document.querySelector("#table details").open = true;
  });
  const typed = await shownRuns(page);
  expectEqual(String(typed.transcripts.length), "3", "the runs' transcripts collected");
  expectEqual(typed.transcripts[0], WORKED_SCREEN.replace("N=1\nPlease enter a value larger than 1\n", "").slice(0, -1),
    "the first run's transcript");
  expectEqual(typed.legend.join(" | "), "exact, y(0) = 1, y'(0) = 0 | series, N = 10, y(0) = 1, y'(0) = 0 | " +
    "series, N = 20, y(0) = 1, y'(0) = 0 | series, N = 40, y(0) = 1, y'(0) = 0", "the legend");
  expectEqual(typed.open, "plot:true,table:true", "the sections open");

  // The clipboard as the page finds it: one that takes the text, or one that refuses.
  const makeLink = async (page, takes) => {
    await page.evaluate((takes) => {
      window.testHooks.copied = [];
      Object.defineProperty(navigator, "clipboard", { configurable: true, value: { writeText: (text) => {
        window.testHooks.copied.push(text);
        return takes ? Promise.resolve() : Promise.reject(new DOMException("not allowed", "NotAllowedError"));
      } } });
      document.getElementById("link-note").textContent = "";
    }, takes);
    await page.click("#make-link");
    await waitFor(page, () => document.getElementById("link-note").textContent !== "", undefined, 10);
    return page.evaluate(() => {
      const field = document.getElementById("link-address");
      return { note: document.getElementById("link-note").textContent, link: field.value,
        selected: document.activeElement === field && field.selectionStart === 0 && field.selectionEnd === field.value.length,
        shown: !document.getElementById("link-field").hidden, copied: window.testHooks.copied };
    });
  };
  const fragment = "#v1&run=10;1;0&run=20;1;0&run=40;1;0&x=-1;7&open=plot,table";
  const made = await makeLink(page, true);
  expectEqual(made.link, pageUrl + fragment, "the link");
  expect(made.shown && made.selected, `the link is not shown selected: ${JSON.stringify(made)}`);
  expectEqual(JSON.stringify(made.copied), JSON.stringify([made.link]), "what was copied");
  expectEqual(made.note, "Copied the link to the clipboard. It holds 3 runs.", "the note when the clipboard took the link");
  const refused = await makeLink(page, false);
  expectEqual(refused.link, made.link, "the link made again");
  expectEqual(refused.note, "The link is selected: copy it (Ctrl-C). It holds 3 runs.", "the note when the clipboard refused");
  expect(refused.selected, "the link made again is not selected");
  await expectNoViolation(page, "with the link shown");
  await closePage(session);

  const opened = await openPage({ width: 760, height: 900 }, made.link);
  const shown = opened.page;
  await waitForNote(shown, "This lecture link's 3 runs are shown.");
  await waitForStatus(shown, "waiting for input");
  const replayed = await shownRuns(shown);
  expectEqual(String(replayed.transcripts.length), "3", "the replayed runs' transcripts");
  for (const [i, text] of typed.transcripts.entries()) {
    expectEqual(replayed.transcripts[i], text, `run ${i + 1}'s transcript in the page opened with the link`);
  }
  for (const what of ["legend", "summary", "interval", "open", "table"]) {
    expectEqual(JSON.stringify(replayed[what]), JSON.stringify(typed[what]), `the ${what} in the page opened with the link`);
  }
  const { compiles, started } = await shown.evaluate(() => window.testHooks);
  expectEqual(`${compiles} ${started}`, "0 packed,module,module",
    "the compilations on the page's thread, and what each run's worker was sent");
  // The console is the user's again; the link's lines are in the history, and
  // its runs in what Link writes: the same link.
  await expectRecalls(shown, ["ArrowUp", "ArrowUp"], ["0", "1"], "after the link's runs");
  expectEqual((await makeLink(shown, true)).link, made.link, "the link made in the page opened with it");
  await closePage(opened);
});

test(async function lecture_link_refused() {
  // A fragment that is not a lecture link the page can show (markup and script
  // in an entry, 1 MB of text, a broken %-escape, another version) runs nothing:
  // the page's own first run waits at N= with nothing sent, no other run starts,
  // and the note (a live region) says why, as text. No script of the link runs:
  // nothing is logged or thrown, no alert, no element added. Opened with the
  // first two; the others come as new fragments of the open page. Then a
  // fragment that can be shown, its line kept from the program so that the
  // replay goes on: a fresh run is started and its line sent; what is typed
  // meanwhile is dropped; Stop ends the run and the replay.
  const only = "a lecture link may not hold; a line in it holds only letters, digits, spaces, “+”, “-”, “.” and “,”";
  const cases = [
    ["v1&run=10;<script>alert(1)</script>;0", `Run 1, line 2 of the link has “<”, which ${only}.`],
    [`v1&run=${"1".repeat(1000000 - 7)}`, "The link is 1000000 characters long; a lecture link has at most 4096."],
    ["v1&run=10;1%E2%88;0", "Run 1, line 2 of the link has a broken %-escape (a % must begin a character's code, as %20 for a space)."],
    ["v2&run=10;1;0", "The link is a lecture link of version 2; this page reads those of version 1."],
  ];
  const banner = WORKED_SCREEN.slice(0, WORKED_SCREEN.indexOf("N=") + 2);
  const state = (page) => page.evaluate(() => {
    const note = document.getElementById("link-note");
    return [note.textContent, note.getAttribute("role"), note.className, note.children.length,
      document.scripts.length, window.testHooks.started.length, window.testHooks.transcripts.length,
      document.getElementById("transcript").textContent, document.getElementById("status").textContent].join("|");
  });
  const want = (problem) => [`Nothing from this lecture link was run. ${problem}`, "status", "problem", 0, 4, 1, 0,
    banner, "waiting for input"].join("|");
  let session = null;
  for (const [i, [fragment, problem]] of cases.entries()) {
    if (i < 2) {
      if (session !== null) await closePage(session);
      session = await openPage(undefined, `${pageUrl}#${fragment}`);
    } else {
      await session.page.evaluate((fragment) => { location.hash = fragment; }, fragment);
    }
    await waitForScreen(session.page, "N=");
    await waitForNote(session.page, `Nothing from this lecture link was run. ${problem}`, 10);
    await sleep(300);
    expectEqual(await state(session.page), want(problem), `the page opened with ${fragment.slice(0, 40)}`);
  }
  await expectNoViolation(session.page, "with a link refused");
  const { page } = session;
  await page.evaluate(() => {
    window.testHooks.holdInput = true;
    location.hash = "v1&run=10 1 0";
  });
  await waitForNote(page, "Showing this lecture link: 1 run, typed in as they were. Until they are shown, what is typed is not taken.", 10);
  expect(await waitFor(page, () => window.testHooks.held.length === 1, undefined, 30), "the link's line was not sent");
  await type(page, "7");
  await page.press("Enter");
  await page.press("ArrowUp");
  await page.press("Control+d");
  await sleep(300);
  const during = await page.evaluate(() => [document.getElementById("line").textContent, document.getElementById("keys").value,
    document.getElementById("status").textContent, JSON.stringify(window.testHooks.held)].join("|"));
  expectEqual(during, `||waiting for input|${JSON.stringify(["10 1 0\n"])}`, "the line, the status and what was sent after typing during the replay");
  await page.click("#stop");
  await waitForStatus(page, "stopped");
  expectEqual(await linkNote(page), "Stopped showing this lecture link at run 1 of 1.", "the note after Stop");
  const after = await page.evaluate(() => ({
    typed: [...document.querySelectorAll("#transcript .typed")].map((span) => span.textContent).join(""),
    started: window.testHooks.started.length, transcripts: window.testHooks.transcripts,
  }));
  expectEqual(after.typed, "10 1 0\n", "what was typed in the replayed run");
  expectEqual(`${after.started} ${JSON.stringify(after.transcripts)}`, `2 ${JSON.stringify([banner])}`,
    "the runs started and the transcript the new one cleared");
  await closePage(session);
});

// ---------------------------------------------------------------------------
// The page as a whole: its layout at a phone's, a laptop's and a zoomed laptop's
// size, its colour schemes, on paper, and the plot read at a point.

// The sizes the layout is checked at: a phone, a laptop, and the laptop's
// 1280×800 screen at 150 % zoom.
const SIZES = [[360, 640], [1280, 800], [853, 533]];

// Where the console's last three lines are (the first pause, the series line and
// the second pause, from the last run's first pause on) against what is visible
// of the console and of the viewport, each line's box from the text itself (a
// Range); what is at the middle of each line (elementFromPoint: nothing lies
// over it); whether the console and the views overlap; every element that
// scrolls vertically within itself; every text in the plot smaller than 12 CSS
// pixels; the page's width.
const layoutState = (page) => page.evaluate((pause) => {
  const screen = document.getElementById("screen");
  const transcript = document.getElementById("transcript");
  const text = transcript.textContent;
  const start = text.lastIndexOf(pause, text.lastIndexOf(pause) - 1);
  const end = text.lastIndexOf(pause) + pause.length;
  const range = document.createRange();
  let at = 0;
  const walker = document.createTreeWalker(transcript, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
    const length = node.data.length;
    if (start >= at && start < at + length) range.setStart(node, start - at);
    if (end > at && end <= at + length) range.setEnd(node, end - at);
    at += length;
  }
  const screenBox = screen.getBoundingClientRect();
  const visibleHeight = window.visualViewport ? visualViewport.height : innerHeight;
  const visible = {
    top: Math.max(0, screenBox.top + screen.clientTop), left: Math.max(0, screenBox.left + screen.clientLeft),
    bottom: Math.min(visibleHeight, screenBox.top + screen.clientTop + screen.clientHeight),
    right: Math.min(innerWidth, screenBox.left + screen.clientLeft + screen.clientWidth),
  };
  const lines = [...range.getClientRects()].filter((r) => r.width > 0 && r.height > 0);
  const round = (r) => [r.left, r.top, r.right, r.bottom].map((v) => Math.round(v)).join(",");
  const outside = lines.filter((r) => r.top < visible.top - 1 || r.bottom > visible.bottom + 1 ||
    r.left < visible.left - 1 || r.right > visible.right + 1).map(round);
  const covered = [lines[0], lines[Math.floor(lines.length / 2)], lines.at(-1)].filter(Boolean).filter((r) => {
    const x = Math.min(r.left + 4, r.right - 1), y = (r.top + r.bottom) / 2;
    const found = document.elementFromPoint(x, y);
    return found === null || !transcript.contains(found);
  }).map(round);
  const boxes = ["console", "plot", "table"].map((id) => document.getElementById(id))
    .filter((element) => element !== null && !element.hidden).map((element) => [element.id, element.getBoundingClientRect()]);
  const overlaps = [];
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      const [a, b] = [boxes[i][1], boxes[j][1]];
      if (a.left < b.right - 1 && b.left < a.right - 1 && a.top < b.bottom - 1 && b.top < a.bottom - 1) {
        overlaps.push(`${boxes[i][0]} and ${boxes[j][0]}`);
      }
    }
  }
  const scrollers = [...document.querySelectorAll("body *")].filter((element) => {
    const overflow = getComputedStyle(element).overflowY;
    return (overflow === "auto" || overflow === "scroll") && element.scrollHeight > element.clientHeight + 1;
  }).map((element) => element.id || element.tagName);
  const small = [...document.querySelectorAll("#plot *")].filter((element) =>
    [...element.childNodes].some((node) => node.nodeType === 3 && node.data.trim() !== "") &&
    element.getClientRects().length > 0 && parseFloat(getComputedStyle(element).fontSize) < 12)
    .map((element) => `${element.textContent.slice(0, 20)} (${getComputedStyle(element).fontSize})`);
  return {
    found: start >= 0 && lines.length >= 3, lines: lines.length, outside, covered, overlaps, scrollers, small,
    visible: round(visible), plotTexts: document.querySelectorAll("#plot-picture svg text").length,
    wide: [document.documentElement.scrollWidth, innerWidth],
  };
}, PAUSE);

function expectRoom(state, when) {
  expect(state.found, `${when}: the console's last three lines are not in the transcript (${state.lines} boxes)`);
  expect(state.outside.length === 0,
    `${when}: lines of the console's last three outside what is visible of it (${state.visible}): ${state.outside.join(" ")}`);
  expect(state.covered.length === 0, `${when}: something lies over the console's last lines at ${state.covered.join(" ")}`);
  expect(state.overlaps.length === 0, `${when}: views overlap: ${state.overlaps.join(", ")}`);
  expectEqual(state.scrollers.filter((id) => id !== "screen").join(), "",
    `${when}: elements other than the console that scroll vertically within themselves`);
  expect(state.small.length === 0, `${when}: texts in the plot under 12 px: ${state.small.join(", ")}`);
  expect(state.wide[0] <= state.wide[1], `${when}: the page is ${state.wide[0]} pixels wide on a screen of ${state.wide[1]}`);
}

// Clicks where a person would: on the element's middle, scrolled into view.
async function clickOn(page, selector) {
  await page.evaluate((selector) => document.querySelector(selector).scrollIntoView({ block: "center" }), selector);
  await page.click(selector);
}

test(async function console_keeps_its_room() {
  // At a phone's, a laptop's and a zoomed laptop's size: three runs (N = 10, 20
  // and 40, Run again between them), the table of coefficients opened after the
  // first and the plot closed and opened again; after each, at the second pause,
  // the console's last three lines (the first pause, the series line, the second
  // pause) are visible together within the console and the viewport, with
  // nothing over them; the console and the views do not overlap; the console is
  // the one element that scrolls vertically within itself (the page scrolls as a
  // document); every text in the plot is 12 CSS pixels or more; nothing is
  // wider than the screen.
  for (const [width, height] of SIZES) {
    const session = await openPage({ width, height });
    const { page } = session;
    const where = `${width}×${height}`;
    await runThree(page, async (n, i) => {
      await sleep(300);
      expectRoom(await layoutState(page), `${where}, N = ${n}`);
      if (i === 0) {
        // A person opens the table and the method, closes and opens the plot,
        // and goes back to the console to type.
        await clickOn(page, "#table-title");
        await clickOn(page, "#method-title");
        await clickOn(page, "#plot-title");
        await clickOn(page, "#plot-title");
        const open = await page.evaluate(() => ["plot", "table", "method"].map((id) => document.querySelector(`#${id} details`).open).join());
        expectEqual(open, "true,true,true", `${where}: the plot, the table and the method open`);
        await clickOn(page, "#screen");
        await sleep(300);
        expectRoom(await layoutState(page), `${where}, N = ${n}, both views open`);
      }
    }, (page) => page.click("#run-again"));
    const state = await layoutState(page);
    expect(state.plotTexts > 10, `${where}: ${state.plotTexts} texts in the plot`);
    if (layoutScreenshot !== null && width === 1280) await page.screenshot(layoutScreenshot);
    await closePage(session);
  }
});

// The series line's line boxes as the page draws it: its text cut where one box
// ends and the next begins (from each character's box, which moves down and back
// to the left where a line wraps), its width and the console's, and the text a
// selection of it copies.
const seriesLineBoxes = (page) => page.evaluate((pause) => {
  const transcript = document.getElementById("transcript");
  const text = transcript.textContent;
  const start = text.indexOf(pause + "\n\n") + pause.length + 2;
  const end = text.indexOf("\n", start);
  const walker = document.createTreeWalker(transcript, NodeFilter.SHOW_TEXT);
  const range = document.createRange();
  const lines = [];
  const selection = document.createRange();
  let at = 0;
  let previous = null;
  let right = 0;
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
    const length = node.data.length;
    for (let i = Math.max(start - at, 0); i < Math.min(end - at, length); i++) {
      if (at + i === start) selection.setStart(node, i);
      if (at + i === end - 1) selection.setEnd(node, i + 1);
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const box = range.getBoundingClientRect();
      if (previous === null || (box.top >= previous.bottom - 1 && box.left < previous.left)) lines.push("");
      lines[lines.length - 1] += node.data[i];
      right = Math.max(right, box.right);
      previous = box;
    }
    at += length;
  }
  const screen = document.getElementById("screen").getBoundingClientRect();
  getSelection().removeAllRanges();
  getSelection().addRange(selection);
  const copied = getSelection().toString();
  getSelection().removeAllRanges();
  return { lines, copied, right, screenRight: screen.right };
}, PAUSE);

test(async function series_line_breaks() {
  // At a phone's, a laptop's and a projector's size, the series line of N = 40
  // (y(0) = 1, y'(0) = 1: numbers in e-notation, powers of two digits) wraps
  // only after the "+" that opens a term: every line box but the last ends with
  // "+" and every one but the first begins with "(", no box is wider than the
  // console, and the line selected copies as the program wrote it. On a phone
  // it takes several boxes.
  for (const [width, height] of SIZES) {
    const session = await openPage({ width, height });
    const { page } = session;
    const where = `${width}×${height}`;
    const line = await runSeries(page, "40", "1", "1");
    expect(line.includes("e-") && line.endsWith("x^39"), `${where}: the series line is ${JSON.stringify(line)}`);
    const boxes = await seriesLineBoxes(page);
    expectEqual(boxes.lines.join(""), line, `${where}: the series line's boxes joined`);
    for (const [i, text] of boxes.lines.entries()) {
      expect(i === boxes.lines.length - 1 || text.endsWith("+"),
        `${where}: line box ${i + 1} of the series line ends inside a term: ${JSON.stringify(text.slice(-24))}`);
      expect(i === 0 || text.startsWith("("),
        `${where}: line box ${i + 1} of the series line begins inside a term: ${JSON.stringify(text.slice(0, 24))}`);
    }
    expect(boxes.right <= boxes.screenRight + 0.5, `${where}: the series line reaches ${boxes.right}, past the console's edge at ${boxes.screenRight}`);
    if (width === 360) expect(boxes.lines.length > 3, `${where}: the series line takes ${boxes.lines.length} line boxes`);
    expectEqual(boxes.copied, line, `${where}: the series line copied`);
    await closePage(session);
  }
});

// The table's and the method's regions: whether each is wider than its pane,
// whether its cue (the line that says it scrolls) is shown, whether it is marked
// as scrolling, each row's first cell's left edge against the region's when it is
// scrolled to its end, the cells whose text takes more than one line box, and the
// page's width against the screen's.
const viewsState = (page) => page.evaluate(() => {
  const region = (id, cue) => {
    const element = document.getElementById(id);
    const cueElement = document.getElementById(cue);
    return {
      wider: element.scrollWidth > element.clientWidth + 1, widths: [element.scrollWidth, element.clientWidth],
      cue: !cueElement.hidden && cueElement.getBoundingClientRect().height > 0, marked: element.classList.contains("scrolls"),
    };
  };
  const scroller = document.getElementById("table-scroll");
  scroller.scrollLeft = scroller.scrollWidth;
  const left = scroller.getBoundingClientRect().left + scroller.clientLeft;
  const firstCells = [...document.querySelectorAll("#table tr > :first-child")].map((cell) => cell.getBoundingClientRect().left - left);
  const range = document.createRange();
  const broken = [...document.querySelectorAll("#table td:not(:last-child), #table th")].filter((cell) => {
    range.selectNodeContents(cell);
    const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
    return tops.size > 1;
  }).map((cell) => cell.textContent);
  scroller.scrollLeft = 0;
  return {
    table: region("table-scroll", "table-scroll-cue"), method: region("method-math", "method-math-cue"),
    stuck: firstCells.every((x) => Math.abs(x) <= 1), firstCells: firstCells.slice(0, 3), broken,
    pageWidth: [document.documentElement.scrollWidth, innerWidth],
  };
});

test(async function views_fit_or_scroll() {
  // After N = 60, y(0) = y'(0) = 1 (rows with every kind of note: subnormal,
  // zero while the exact value is not, printed unlike the exact value to 6
  // digits), the table and the method open: on a laptop (1280×800) and a
  // projector (853×533) both fit their pane, no cue shown; on a phone (360×640)
  // both are wider than the screen, each says so in a line that is shown and is
  // marked as scrolling, and scrolled to its end the table keeps k at its left.
  // At every size no number or heading of the table is broken over two lines,
  // and the page is no wider than the screen.
  for (const [width, height] of SIZES) {
    const session = await openPage({ width, height });
    const { page } = session;
    const where = `${width}×${height}`;
    await runSeries(page, "60", "1", "1");
    await page.evaluate(() => { for (const details of document.querySelectorAll("#views details")) details.open = true; });
    await sleep(300);
    const state = await viewsState(page);
    const phone = width < 500;
    for (const what of ["table", "method"]) {
      const region = state[what];
      expect(region.wider === phone, `${where}: the ${what} is ${region.widths[0]} pixels wide in a pane of ${region.widths[1]}`);
      expect(region.cue === region.wider && region.marked === region.wider,
        `${where}: the ${what} ${region.wider ? "scrolls" : "fits"}, and its cue is ${region.cue ? "" : "not "}shown, ` +
        `its region ${region.marked ? "" : "not "}marked as scrolling`);
    }
    if (phone) expect(state.stuck, `${where}: scrolled to its end, the table's first cells stand at ${state.firstCells.join(", ")} from its left`);
    expectEqual(state.broken.join(" | "), "", `${where}: the table's cells broken over two lines`);
    expect(state.pageWidth[0] <= state.pageWidth[1], `${where}: the page is ${state.pageWidth[0]} pixels wide on a screen of ${state.pageWidth[1]}`);
    await closePage(session);
  }
});

// Where the console's last three lines and the plot's upper panel are: each
// within the screen, and not covered by anything else; and the console's first
// line against the header above it.
const lectureState = (page) => page.evaluate(() => {
  const frame = document.querySelector("#plot-picture svg .plot-frame");
  const panel = frame === null ? new DOMRect(0, -1, 0, 0) : frame.getBoundingClientRect();
  const header = document.querySelector("#console header").getBoundingClientRect();
  const screen = document.getElementById("screen");
  const range = document.createRange();
  range.setStart(document.getElementById("transcript").firstChild.firstChild ?? document.getElementById("transcript").firstChild, 0);
  range.setEnd(range.startContainer, 1);
  const first = range.getBoundingClientRect();
  const found = document.elementFromPoint((panel.left + panel.right) / 2, (panel.top + panel.bottom) / 2);
  return {
    panel: [panel.top, panel.bottom].map(Math.round), height: innerHeight,
    panelShown: frame !== null && panel.top >= -1 && panel.bottom <= innerHeight + 1 && found !== null &&
      document.getElementById("plot-picture").contains(found),
    firstLine: [Math.round(first.top), Math.round(header.bottom)], scrolled: screen.scrollTop,
  };
});

test(async function lecture_screen() {
  // On a projector's screen (853×533, a laptop at 150 %) and a 1280×720 one,
  // after N = 10, 20 and 40 with the plot open: the console's last three lines
  // and the plot's upper panel are on the screen together, neither covered. On a
  // phone, with the pointer on the plot's upper panel, the readout is on the
  // screen too.
  for (const [width, height] of [[853, 533], [1280, 720]]) {
    const session = await openPage({ width, height });
    const { page } = session;
    const where = `${width}×${height}`;
    await waitForScreen(page, "N=");
    const start = await lectureState(page);
    expect(start.firstLine[0] >= start.firstLine[1] - 1,
      `${where}: the console's first line (top ${start.firstLine[0]}) is not wholly under its header (bottom ${start.firstLine[1]})`);
    await runThree(page, async (n) => {
      await sleep(300);
      expectRoom(await layoutState(page), `${where}, N = ${n}`);
      const state = await lectureState(page);
      expect(state.panelShown, `${where}, N = ${n}: the plot's upper panel is at ${state.panel.join(" to ")} on a screen ${state.height} high, or covered`);
    });
    await closePage(session);
  }
  const session = await openPage({ width: 360, height: 640 });
  const { page } = session;
  await runSeries(page, "20", "1", "0");
  const point = await page.evaluate(() => {
    const panel = document.querySelector("#plot-picture svg .plot-frame");
    panel.scrollIntoView({ block: "start" });
    const box = panel.getBoundingClientRect();
    return [Math.round((box.left + box.right) / 2), Math.round((box.top + box.bottom) / 2)];
  });
  await page.move(point[0], point[1]);
  await sleep(300);
  const readout = await page.evaluate(() => {
    const box = document.getElementById("plot-readout").getBoundingClientRect();
    return { text: document.getElementById("plot-readout").textContent, top: box.top, bottom: box.bottom, height: innerHeight };
  });
  expect(readout.text.startsWith("At x = "), `on a phone, the readout with the pointer on the upper panel: ${JSON.stringify(readout.text)}`);
  expect(readout.top >= 0 && readout.bottom <= readout.height + 1,
    `on a phone, the readout is at ${Math.round(readout.top)} to ${Math.round(readout.bottom)} on a screen ${readout.height} high`);
  await closePage(session);
});

// The relative luminance of a CSS colour "rgb(r, g, b)" (WCAG's formula), and
// the contrast of two.
function luminance(color) {
  const [r, g, b] = (color.match(/[\d.]+/g) || []).slice(0, 3).map((v) => {
    const c = Number(v) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
const contrast = (a, b) => (Math.max(luminance(a), luminance(b)) + 0.05) / (Math.min(luminance(a), luminance(b)) + 0.05);

test(async function color_schemes() {
  // A light setting gives a light page, a dark setting a dark one: the page's
  // background, the console's text, the plot's texts and each run's curve
  // against the background (text 4.5 : 1, the curves 3 : 1, WCAG AA), with both
  // views open after two runs and the plot read at a point; an axe audit in each
  // (its colour-contrast rule included).
  for (const scheme of ["light", "dark"]) {
    const session = await openPage({ width: 1280, height: 800, colorScheme: scheme });
    const { page } = session;
    await runSeries(page, "10", "1", "0");
    await page.press("Enter");
    await waitForStatus(page, "exit status 0");
    await click(page, "run-again");
    await runSeries(page, "20", "1", "0");
    await page.evaluate(() => {
      for (const details of document.querySelectorAll("#views details")) details.open = true;
      const picture = document.getElementById("plot-picture");
      picture.focus();
      picture.dispatchEvent(new KeyboardEvent("keydown", { key: "End", bubbles: true }));
    });
    await sleep(200);
    const colors = await page.evaluate(() => {
      const style = (selector, property) => getComputedStyle(document.querySelector(selector))[property];
      return {
        scheme: matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light",
        background: style("body", "backgroundColor"),
        text: style("#transcript .out", "color"),
        plotText: style("#plot-picture svg text", "fill"),
        summary: style("#plot-summary", "color"),
        runs: [...document.querySelectorAll("#plot-picture svg g[clip-path] polyline")].map((line) => getComputedStyle(line).stroke),
      };
    });
    expectEqual(colors.scheme, scheme, "the scheme the page sees");
    const light = luminance(colors.background);
    expect(scheme === "light" ? light > 0.9 : light < 0.02, `${scheme}: the page's background is ${colors.background}`);
    for (const [what, color] of [["the console's text", colors.text], ["the plot's text", colors.plotText],
      ["the text under the plot", colors.summary]]) {
      expect(contrast(color, colors.background) >= 4.5,
        `${scheme}: ${what}, ${color} on ${colors.background}: contrast ${contrast(color, colors.background).toFixed(2)}`);
    }
    for (const color of colors.runs) {
      expect(contrast(color, colors.background) >= 3,
        `${scheme}: a curve, ${color} on ${colors.background}: contrast ${contrast(color, colors.background).toFixed(2)}`);
    }
    expect(colors.runs.length === 5, `${scheme}: ${colors.runs.length} curves drawn for two runs`);
    await expectNoViolation(page, `in the ${scheme} scheme, both views open, the plot read`);
    await closePage(session);
  }
});

// A PDF's text (poppler's pdftotext), all of it or one page's.
function pdfText(file, pageNumber) {
  const options = pageNumber === undefined ? [] : ["-f", String(pageNumber), "-l", String(pageNumber)];
  const result = spawnSync("pdftotext", [...options, "-layout", "-enc", "UTF-8", file, "-"], { encoding: "utf8" });
  if (result.error) throw new Failure(`pdftotext (Debian: poppler-utils): ${result.error.message}`);
  return result.stdout;
}

// The mean grey (0 black, 255 white) of a PDF's first page, drawn small by
// poppler's pdftoppm.
function pdfGrey(file) {
  const result = spawnSync("pdftoppm", ["-f", "1", "-l", "1", "-r", "20", "-gray", file], { maxBuffer: 1 << 24 });
  if (result.error) throw new Failure(`pdftoppm (Debian: poppler-utils): ${result.error.message}`);
  const image = result.stdout;
  // P5, width, height, maxval, each after white space, then the bytes.
  let at = 0;
  for (let fields = 0; fields < 4; fields++) {
    while (/\s/.test(String.fromCharCode(image[at]))) at++;
    while (!/\s/.test(String.fromCharCode(image[at]))) at++;
  }
  const pixels = image.subarray(at + 1);
  return pixels.reduce((sum, v) => sum + v, 0) / pixels.length;
}

// White space left out, and ligatures (ﬂ) written as their letters.
const squeeze = (text) => text.normalize("NFKC").replace(/\s+/g, "");

test(async function printed() {
  // Printed to PDF (A4) in the dark scheme, with the table of coefficients
  // closed on the screen: the page is light; the PDF's text holds the run's
  // dialogue and series line, the plot's legend, the text under the plot to its
  // last words, the whole table (its last row and the text under it), the
  // series' other forms whole (on the screen, fields that show what fits), and no
  // button's text; the picture's two panels are on one page. Where the engine's
  // driver cannot print (WebKit's), it is skipped.
  const session = await openPage({ width: 1280, height: 800, colorScheme: "dark" });
  const { page } = session;
  if (page.pdf === null) {
    console.log("  skipped: this engine's driver cannot print");
    await closePage(session);
    return;
  }
  await runThree(page);
  const shown = await page.evaluate(() => ({
    summary: document.getElementById("plot-summary").textContent,
    table: document.getElementById("table-summary").textContent,
    lastRow: document.querySelector("#table-rows tr:last-child td:nth-child(4)").textContent,
    tableOpen: document.querySelector("#table details").open,
    forms: ["latex", "python", "plain"].map((name) => document.getElementById(`method-form-${name}`).value),
  }));
  expect(!shown.tableOpen, "the table is open before printing");
  const file = path.join(scratch, "printed.pdf");
  await page.pdf(file);
  if (printPdf !== null) writeFileSync(printPdf, readFileSync(file));
  const text = pdfText(file);
  const flat = squeeze(text);
  const transcript = await transcriptText(page);
  const line = transcript.split(PAUSE + "\n\n").at(-1).split("\n")[0];
  for (const [what, words] of [["the series line", line], ["the dialogue", "Please enter how many terms you need in your solution."],
    ["the plot's legend", "series, N = 40, y(0) = 1, y'(0) = 0"],
    ["the text under the plot, to its last words", shown.summary.split(" ").slice(-12).join(" ")],
    ["the start of the text under the plot", shown.summary.split(" ").slice(0, 8).join(" ")],
    ["the table's last row's exact value", shown.lastRow], ["the text under the table, to its last words", shown.table.split(" ").slice(-8).join(" ")],
    ...shown.forms.map((form, i) => [`the series' ${["LaTeX", "Python", "plain"][i]} form`, form])]) {
    expect(flat.includes(squeeze(words)), `the PDF does not hold ${what}: ${JSON.stringify(words)}`);
  }
  // The series line as text taken from the PDF: its printed lines, each ending
  // with the "+" that opens the next term, joined, are the line exactly, with no
  // character lost or added at a break.
  const printedLines = text.split("\n").map((row) => row.trim());
  const first = printedLines.findLastIndex((row) => row.startsWith(line.slice(0, line.indexOf("+") + 1)));
  let last = first;
  while (last >= 0 && last + 1 < printedLines.length && printedLines[last].endsWith("+")) last++;
  expectEqual(printedLines.slice(first, last + 1).join(""), line, "the series line taken from the PDF");
  expect(last > first, `the series line of N = 40 is printed on ${last - first + 1} line`);
  // Each form's lines end with the sign between two terms, never inside a number.
  const formLines = text.split("The series in other forms")[1]?.split("\n").map((l) => l.trim())
    .filter((l) => /^(1|[-+]?\s*\d|10\^|\d)/.test(l) && /[\dx{}*^.+-]$/.test(l)) ?? [];
  const lastLines = shown.forms.map((form) => form.split(" ").at(-1));
  const inside = formLines.filter((l) => !/ [+-]$/.test(l) && !lastLines.some((last) => l.endsWith(last)));
  expect(formLines.length >= 6 && inside.length === 0,
    `the forms' printed lines (${formLines.length}) that end inside a term: ${JSON.stringify(inside)}`);
  for (const button of ["Ctrl-D", "Run again", "Download", "Default", "Clear", "CSV", "SVG", "Link", "Copy"]) {
    expect(!text.includes(button), `the PDF holds a button's text, ${JSON.stringify(button)}`);
  }
  const grey = pdfGrey(file);
  expect(grey > 200, `the printed page is dark: its mean grey is ${grey.toFixed(0)} of 255`);
  // The picture's two panels on one page: the page with the first panel's name
  // has the second's too.
  const pages = Number(/Pages:\s+(\d+)/.exec(spawnSync("pdfinfo", [file], { encoding: "utf8" }).stdout)?.[1] ?? 0);
  const withPicture = Array.from({ length: pages }, (_, i) => pdfText(file, i + 1))
    .filter((pageText) => pageText.includes("y(x)") || pageText.includes("relative error (log scale)"));
  expect(withPicture.length === 1 && withPicture[0].includes("y(x)") && withPicture[0].includes("relative error (log scale)"),
    `the picture is on ${withPicture.length} of ${pages} pages, not whole on one`);
  const after = await page.evaluate(() => document.querySelector("#table details").open);
  expect(!after, "the table stays open after printing");
  await closePage(session);
});

// The runs of the readout test, as the plot keeps them.
const READ_RUNS = [["10", "1", "0"], ["20", "1", "0"], ["40", "1", "0"]];

// What the plot's readout shows: the text under the picture and the x it is
// read at, the slider's value and its text, the vertical line's place, the
// markers, the legend's buttons, the interval and the text under the plot.
const readoutState = (page) => page.evaluate(() => {
  const picture = document.getElementById("plot-picture");
  const readout = document.getElementById("plot-readout");
  const cursor = picture.querySelector("#plot-cursor line");
  return {
    text: readout.textContent, x: readout.dataset.x === undefined ? null : Number(readout.dataset.x),
    now: Number(picture.getAttribute("aria-valuenow")), valueText: picture.getAttribute("aria-valuetext"),
    role: picture.getAttribute("role"), tabIndex: picture.tabIndex,
    lineX: cursor === null ? null : Number(cursor.getAttribute("x1")),
    markers: picture.querySelectorAll("#plot-cursor circle").length,
    pressed: [...document.querySelectorAll("#plot-legend button")].map((b) => b.getAttribute("aria-pressed")).join(),
    from: Number(document.getElementById("plot-from").value), to: Number(document.getElementById("plot-to").value),
    summary: document.getElementById("plot-summary").textContent,
    polylines: picture.querySelectorAll("polyline").length,
    panel: ["x", "width"].map((name) => Number(picture.querySelector("#p1 rect").getAttribute(name))),
    svg: (() => { const r = picture.querySelector("svg").getBoundingClientRect(); return [r.left, r.top, r.width]; })(),
    svgWidth: Number(picture.querySelector("svg").getAttribute("width")),
  };
});

// ---------------------------------------------------------------------------
// The check of a program's output.

// Pastes `text` into the check's field, as the clipboard hands it over: a paste
// event made with its text, which Chromium and WebKit deliver as it is; Firefox
// hands such an event no text, and is given a real paste instead, the text
// written to its clipboard and Ctrl-V pressed.
async function pasteIntoCheck(page, text) {
  const pasted = await page.evaluate((text) => {
    const field = document.getElementById("check-text");
    field.value = "";
    field.focus();
    const clipboardData = new DataTransfer();
    clipboardData.setData("text/plain", text);
    field.dispatchEvent(new ClipboardEvent("paste", {clipboardData, bubbles: true, cancelable: true}));
    return field.value !== "";
  }, text);
  if (pasted) return;
  await page.evaluate((text) => navigator.clipboard.writeText(text), text);
  await page.press("Control+v");
  expect(await waitFor(page, () => document.getElementById("check-text").value !== "", undefined, 10), "nothing was pasted");
}

// Clicks Check and waits for its verdict (the status that follows "Checking…").
async function checkVerdict(page, seconds = 10) {
  await page.click("#check-run");
  const done = await waitFor(page, () => {
    const text = document.getElementById("check-verdict").textContent;
    return text !== "" && text !== "Checking…";
  }, undefined, seconds);
  expect(done, `no verdict within ${seconds} s`);
  return page.evaluate(() => document.getElementById("check-verdict").textContent);
}

// The screens of the check's gallery of students' programs whose fault a text
// shows, each with the class and sentence series-solver-check gives it on the
// terminal (tests/check/gallery_screens.py keeps them true to the check).
const GALLERY_SCREENS = JSON.parse(readFileSync(path.join(HERE, "..", "check", "gallery_screens.json"), "utf8"));
// The note of a console's copy with the worked example's five entries taken out.
const TAKEN_OUT = "Your text holds what was typed, as a console window shows it (N=1): 5 entries were taken out and " +
  "compared where they were typed, the lines counted as in your text.";

// The check's transcript as drawn: each row's line number and its two cells,
// each mark in brackets and the marked character in braces.
async function checkRows(page) {
  return page.evaluate(() => [...document.querySelectorAll("#check-rows tr")].map((tr) => {
    const cell = (td) => [...td.childNodes].map((node) => {
      if (node.nodeName === "MARK") return `{${node.textContent}}`;
      if (node.nodeType === Node.ELEMENT_NODE && node.classList.contains("mark")) return `[${node.textContent}]`;
      return node.textContent;
    }).join("");
    return [...tr.children].map(cell);
  }));
}

test(async function check_output() {
  // Every screen of the check's gallery whose fault a text shows, pasted as a
  // console's copy, gets the class and sentence that series-solver-check gives
  // that program on the terminal, after the note that its entries were taken
  // out; the transcripts are drawn side by side, the difference's line and
  // character marked, CR and trailing spaces as marks, and kept from screen
  // readers. A copy whose lines end in CR LF keeps its CRs through a paste, and a
  // file dropped on the field keeps every byte. A hostile paste of 5 MB (markup,
  // control characters) is checked within 5 s as text, runs nothing, and leaves
  // the page responsive. A run's end gives the check its entries, in place of
  // those edited. The section says what a text cannot show; where no run has
  // compiled the module, the check's worker compiles it from the packed one.
  const session = await openPage({ width: 760, height: 900 });
  const { page } = session;
  await waitForScreen(page, "N=");
  await page.click("#check-title");
  expectEqual(await page.evaluate(() => document.getElementById("check-entries").value), "1\n10\n1\n0\n",
    "the entries before any run");
  // What a text cannot show is said before anything is pasted.
  const intro = await page.evaluate(() => document.querySelector("#check p").textContent);
  for (const words of ["a wait where the course program does not wait", "an entry left unread", "a crash",
    "an endless loop", "its exit status", "series-solver-check runs the program itself"]) {
    expect(intro.includes(words), `the section does not say what a text cannot show (${words}): ${intro}`);
  }
  const setEntries = (entries) => page.evaluate((entries) => {
    const field = document.getElementById("check-entries");
    field.value = entries.join("\n");
    field.dispatchEvent(new Event("input", {bubbles: true}));
  }, entries);
  for (const {program, entries, screen, class: verdict, message} of GALLERY_SCREENS) {
    await setEntries(entries);
    await pasteIntoCheck(page, screen);
    const got = await checkVerdict(page);
    const words = verdict === "same" ? message : `${verdict}: ${message}`;
    const note = got.slice(0, Math.max(0, got.length - words.length - 1));
    expect(got.endsWith(` ${words}`) && /^Your text holds what was typed, as a console window shows it \(N=\d+\): \d+ entries were taken out/.test(note),
      `${program}: the page said\n  ${got}\nthe terminal's check:\n  ${words}`);
  }
  // The seven-digit program's copy: its verdict word for word, and its lines side by side.
  await setEntries(["1", "10", "1", "0", ""]);
  const sevenDigits = WORKED_SCREEN.replace("(-0.166667)", "(-0.1666667)").replace("(0.00555556)", "(0.005555556)");
  await pasteIntoCheck(page, sevenDigits);
  expectEqual(await checkVerdict(page), `${TAKEN_OUT} number-text: Line 18, column 7: you printed -0.1666667, 7 ` +
    "significant digits; the course prints 6: -0.166667. Expected \"1x^0+(-0.166667)x^3+(0.00555556)x^6+(-...\", " +
    "got \"1x^0+(-0.1666667)x^3+(0.005555556)x^6+...\".", "the verdict on the seven-digit program's copy");
  let rows = await checkRows(page);
  const screenLines = WORKED_SCREEN.split("\n").slice(0, -1);
  expectEqual(rows.length, screenLines.length, "rows drawn for the worked session's lines");
  expectEqual(JSON.stringify(rows[17]), JSON.stringify(["▶ 18", "1x^0+({-}0.166667)x^3+(0.00555556)x^6+(-7.71605e-05)x^9",
    "1x^0+({-}0.1666667)x^3+(0.005555556)x^6+(-7.71605e-05)x^9"]), "the differing line, its 7th character marked");
  expectEqual(JSON.stringify(rows[6]), JSON.stringify(["7", "N=1", "N=1"]), "a line alike in both");
  const hidden = await page.evaluate(() => [document.getElementById("check-lines").getAttribute("aria-hidden"),
    document.getElementById("check-legend").textContent]);
  expectEqual(hidden[0], "true", "the drawn transcript kept from screen readers");
  expect(hidden[1].startsWith("Marks: · a space at the end of a line; → a tab; CR a carriage return"), `the legend: ${hidden[1]}`);
  // A CR LF copy: its CRs arrive, and are drawn.
  await pasteIntoCheck(page, WORKED_SCREEN.replaceAll("\n", "\r\n"));
  const crlf = await checkVerdict(page);
  expect(crlf.startsWith(`${TAKEN_OUT} line-ends: Line 1, column 54: you end lines with CR LF`), `the verdict on a CR LF copy: ${crlf}`);
  rows = await checkRows(page);
  expectEqual(JSON.stringify(rows[0]), JSON.stringify(["▶ 1", "This program solves the differential equation y''=-xy{ }",
    "This program solves the differential equation y''=-xy{CR}"]), "a CR drawn as a mark, and marked");
  // A file dropped on the field: trailing spaces kept, and drawn as marks.
  const spaced = WORKED_SCREEN.replace("Press enter to continue\n", "Press enter to continue  \n");
  await page.evaluate((text) => {
    const dataTransfer = new DataTransfer();
    dataTransfer.items.add(new File([text], "output.txt", {type: "text/plain"}));
    document.getElementById("check-text").dispatchEvent(new DragEvent("drop", {dataTransfer, bubbles: true, cancelable: true}));
  }, spaced);
  expect(await waitFor(page, () => document.getElementById("check-text").value.includes("continue  "), undefined, 10),
    "the dropped file was not taken");
  const dropped = await checkVerdict(page);
  expect(dropped.startsWith(`${TAKEN_OUT} spacing: Line 16, column 24:`) && dropped.includes("trailing space"),
    `the verdict on a dropped file with trailing spaces: ${dropped}`);
  rows = await checkRows(page);
  expectEqual(JSON.stringify(rows[15]), JSON.stringify(["▶ 16", "Press enter to continue{ }", "Press enter to continue{·}[·]"]),
    "trailing spaces drawn as marks, the first marked");
  const hostile = "<script>alert(1)</script><img src=x onerror=alert(2)>\u0000\u0007\r\t\u00a0".repeat(90000);
  await pasteIntoCheck(page, hostile);
  const started = performance.now();
  const verdict = await checkVerdict(page, 5);
  expect(performance.now() - started < 5000, `the 5 MB paste took ${performance.now() - started} ms`);
  expect(verdict.startsWith("prompt: Line 1, column 1:"), `the verdict on the hostile paste: ${verdict.slice(0, 200)}`);
  const state = await page.evaluate(() => [document.querySelectorAll("#check img, #check script").length,
    document.getElementById("status").textContent]);
  expectEqual(JSON.stringify(state), JSON.stringify([0, "waiting for input"]), "elements made and the console's status");
  // Where no run's worker has compiled the module yet, the check's worker is sent
  // the packed one, and compiles it: a check of the worked session's screen.
  const packedCheck = await page.evaluate((screen) => new Promise((resolve) => {
    const url = [...window.testHooks.blobs].find(([, blob]) => blob.type === "text/javascript")[0];
    const worker = new Worker(url);
    const text = new TextEncoder().encode(screen);
    const request = new Uint8Array([...new TextEncoder().encode("1:5" + ["1", "10", "1", "0", ""].map((e) => `${e.length}:${e}`).join("") +
      `${text.length}:`), ...text]);
    worker.onmessage = (event) => {
      if (event.data.type === "ready") return;
      worker.terminate();
      resolve(event.data.type === "checked" ? new TextDecoder().decode(event.data.answer).slice(0, 6) : event.data.message);
    };
    worker.postMessage({type: "check", packed: document.getElementById("module").textContent, request});
  }), WORKED_SCREEN);
  expectEqual(packedCheck, "4:same", "the check's answer with the packed module");
  // A run typed at the console, the section open: its end gives the check its entries.
  await page.evaluate(() => document.getElementById("keys").focus());
  await runSeries(page, "5", "2", "0");
  await page.press("Enter");
  await waitForStatus(page, "exit status 0");
  expectEqual(await page.evaluate(() => document.getElementById("check-entries").value), "5\n2\n0\n",
    "the entries after a run");
  await closePage(session);
});

test(async function plot_readout() {
  // After N = 10, 20 and 40 (y(0) = 1, y'(0) = 0): the mouse over the plot
  // reads it at the sample nearest the pointer, and the text under the picture
  // is plot_math's readoutText of its readout there, with the vertical line at
  // that x, a marker on each curve inside its panel, and the slider's value
  // unchanged (nothing said); the keys (Home, End, the arrows, Page Up and Page
  // Down) step as stepX steps, and each reading is the slider's value and its
  // text in spoken form (spoken.js), which a screen reader says; a touch (a
  // mouse's press where the driver has no finger) reads too. The legend's
  // button for N = 20 hides it (aria-pressed false: left out of the drawing,
  // the readout and the default interval, named as not drawn in the text under
  // the plot, kept in the CSV), then N = 40 too, and both show again; by the
  // keyboard too. An axe audit with a run hidden and the plot read.
  const session = await openPage({ width: 760, height: 900, touch: engine !== "webkit" });
  const { page } = session;
  const plotted = [];
  for (const [i, [n, y0, dy0]] of READ_RUNS.entries()) {
    if (i > 0) await click(page, "run-again");
    plotted.push(expectedRun(n, y0, dy0, await runSeries(page, n, y0, dy0)));
  }
  await page.evaluate(() => document.getElementById("plot-legend").scrollIntoView({ block: "start" }));
  await sleep(300);
  let state = await readoutState(page);
  expectEqual(`${state.role} ${state.tabIndex}`, "slider 0", "the picture's role and tab stop");
  const [from, to] = plotMath.defaultInterval(plotted);
  expectEqual(`${state.from} ${state.to}`, `${from} ${to}`, "the interval");
  const expectReading = (state, runs, x, what, said) => {
    const reading = plotMath.readout(runs, state.from, state.to, x);
    expectEqual(state.text, plotMath.readoutText(reading), `${what}: the text under the picture`);
    // Its x to the plot's scale: within half a sample of the sample read, in no
    // more decimals than tell one sample from the next (two for samples 0.0106 apart).
    const shownX = /^At x = (-?[\d.]+):/.exec(state.text)?.[1] ?? "";
    const spacing = (state.to - state.from) / (plotMath.POINTS - 1);
    expect(Math.abs(Number(shownX) - reading.x) <= spacing / 2 &&
      (shownX.split(".")[1] ?? "").length <= Math.ceil(-Math.log10(spacing)),
    `${what}: x is written ${shownX} for the sample at ${reading.x}, ${spacing} from the next`);
    expect(state.x === reading.x, `${what}: read at x = ${state.x}, expected ${reading.x}`);
    const [left, pw] = state.panel;
    const px = left + (reading.x - state.from) / (state.to - state.from) * pw;
    expect(state.lineX !== null && Math.abs(state.lineX - px) < 0.06, `${what}: the vertical line at ${state.lineX}, not ${px}`);
    if (said) {
      expect(state.now === reading.x, `${what}: the slider's value is ${state.now}, not ${reading.x}`);
      expectEqual(state.valueText, speak(plotMath.readoutText(reading)), `${what}: the slider's value in words`);
    }
  };
  // The mouse at 30 % of the way along the upper panel.
  const valueBefore = state.valueText;
  const scale = state.svg[2] / state.svgWidth;
  const pointX = state.svg[0] + (state.panel[0] + 0.3 * state.panel[1]) * scale;
  await page.move(pointX, state.svg[1] + 60 * scale);
  await sleep(300);
  state = await readoutState(page);
  const pointed = from + ((pointX - state.svg[0]) / scale - state.panel[0]) / state.panel[1] * (to - from);
  const nearest = plotMath.stepX(pointed, from, to, 0);
  expect(state.x !== null && Math.abs(state.x - nearest) <= 1.5 * (to - from) / (plotMath.POINTS - 1),
    `the mouse at x ≈ ${pointed} read the plot at ${state.x}`);
  expectReading(state, plotted, state.x, "the mouse", false);
  expect(state.markers >= 3, `${state.markers} markers on the curves`);
  expectEqual(state.valueText, valueBefore, "the slider's value in words after the mouse moved (nothing is said)");
  // The keys, from where the mouse left it.
  await page.evaluate(() => document.getElementById("plot-picture").focus());
  let x = state.x;
  for (const [key, direction, large] of [["End", Infinity, false], ["ArrowLeft", -1, false], ["PageDown", -1, true],
    ["Home", -Infinity, false], ["ArrowRight", 1, false], ["ArrowUp", 1, false], ["PageUp", 1, true], ["ArrowDown", -1, false]]) {
    await page.press(key);
    await sleep(50);
    x = plotMath.stepX(x, from, to, direction, large);
    expectReading(await readoutState(page), plotted, x, `after ${key}`, true);
  }
  // A touch (or, without a finger, the mouse pressed) at the picture's middle.
  await page.tap("#plot-picture svg");
  await sleep(300);
  state = await readoutState(page);
  expect(state.x !== null && Math.abs(state.x - (from + to) / 2) < (to - from) / 10, `a touch at the middle read x = ${state.x}`);
  expectReading(state, plotted, state.x, "a touch", false);
  // The legend's buttons hide a run and show it again.
  const toggle = (n) => page.evaluate((n) => [...document.querySelectorAll("#plot-legend button")]
    .find((b) => b.textContent.includes(`N = ${n},`)).click(), n);
  await toggle(20);
  state = await readoutState(page);
  const without20 = [plotted[0], plotted[2]];
  expectEqual(state.pressed, "true,false,true", "the legend's buttons after N = 20 is hidden");
  expectEqual(`${state.from} ${state.to}`, plotMath.defaultInterval(without20).join(" "), "the interval without N = 20");
  expectEqual(state.summary, plotMath.describe(without20, state.from, state.to) +
    " Hidden, not drawn: N = 20, y(0) = 1, y'(0) = 0.", "the text under the plot without N = 20");
  expect(state.polylines === 5, `${state.polylines} curves drawn for two runs shown`);
  expectReading(state, without20, state.x, "with N = 20 hidden", true);
  const header = (await download(page, "plot-csv")).toString("utf8").split("\n")[0];
  expectEqual(header, csvHeader(READ_RUNS), "the CSV's header with N = 20 hidden (every run is kept)");
  const svg = (await download(page, "plot-svg")).toString("utf8");
  expect((svg.match(/<polyline /g) || []).length === 5 && svg.includes("series, N = 40, y(0) = 1, y'(0) = 0") &&
    !svg.includes("N = 20"), "the SVG saved is not the picture of the runs shown with their legend");
  await expectNoViolation(page, "with a run hidden and the plot read");
  await toggle(40);
  state = await readoutState(page);
  expectEqual(state.pressed, "true,false,false", "the legend's buttons after N = 40 is hidden too");
  expectEqual(`${state.from} ${state.to}`, plotMath.defaultInterval([plotted[0]]).join(" "), "the interval with N = 10 alone");
  expectReading(state, [plotted[0]], state.x, "with N = 10 alone", true);
  // By the keyboard: the button for N = 20 focused, Enter; then N = 40's, Space.
  for (const [n, key] of [["20", "Enter"], ["40", " "]]) {
    await page.evaluate((n) => [...document.querySelectorAll("#plot-legend button")]
      .find((b) => b.textContent.includes(`N = ${n},`)).focus(), n);
    await page.press(key);
    await sleep(100);
  }
  state = await readoutState(page);
  expectEqual(state.pressed, "true,true,true", "the legend's buttons after both are shown again by the keyboard");
  expectEqual(state.summary, plotMath.describe(plotted, from, to), "the text under the plot with every run shown");
  expect(state.polylines === 7, `${state.polylines} curves drawn for three runs`);
  expectReading(state, plotted, state.x, "with every run shown", true);
  await closePage(session);
});

// ---------------------------------------------------------------------------

const known = new Map(TESTS.map((fn) => [fn.name, fn]));
const unknown = only.filter((name) => !known.has(name));
if (unknown.length > 0) usage(`no test named ${unknown.join(", ")}; the tests: ${[...known.keys()].join(", ")}`);
// Node's test runner, one test at a time: they share the browser.
for (const fn of only.length > 0 ? only.map((name) => known.get(name)) : TESTS) {
  await nodeTest(`${engine}: ${fn.name}`, fn);
}
await browser.close();
server?.close();
rmSync(scratch, { recursive: true, force: true });

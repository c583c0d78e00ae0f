// Measures the page (a measurement, not a test: nothing here passes or fails):
// its size raw and gzipped, the time from opening it to the first prompt, and the
// time for the 136 MB line (N = 10000000, y(0) = 1e39, y'(0) = -1e39) from the
// Enter after y'(0) until the second pause is on the page, beside the native
// program and the same module under Node writing that line into a pipe.
//
// Usage: node measure_page.mjs [--runs N] PAGE.html [NATIVE_PROGRAM [MODULE.wasm]]
// (npm ci in this folder first; CHROMIUM names the
// browser, default /usr/bin/chromium).
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { gzipSync } from "node:zlib";
import puppeteer from "puppeteer-core";
import { CHROMIUM_ARGS } from "./drivers.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
let runs = 5;
if (args[0] === "--runs") {
  runs = Number(args[1]);
  args.splice(0, 2);
}
const [pageFile, native, module] = args;
if (!pageFile || !(runs > 0)) {
  console.error("usage: node measure_page.mjs [--runs N] PAGE.html [NATIVE_PROGRAM [MODULE.wasm]]");
  process.exit(2);
}
const LONG_INPUT = ["10000000", "1e39", "-1e39"];
const PAUSE = "Press enter to continue";

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(0)} ms`;
const summary = (values) => `median ${ms(median(values))}, min ${ms(Math.min(...values))}, ` +
  `max ${ms(Math.max(...values))} (${values.length} runs)`;

const bytes = readFileSync(pageFile);
console.log(`page: ${bytes.length} bytes raw (${(bytes.length / 1024).toFixed(0)} KiB), ` +
  `${gzipSync(bytes, { level: 9 }).length} bytes gzipped (${(gzipSync(bytes, { level: 9 }).length / 1024).toFixed(0)} KiB)`);

const browser = await puppeteer.launch({
  browser: "chrome",
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: CHROMIUM_ARGS,
});

// In the page, on its own clock (0 is when the navigation began): when the
// transcript first ends with the first prompt, when Enter was last pressed, and
// when the transcript first holds both pauses.
function watch(pause) {
  const times = { prompt: 0, enter: 0, pauses: 0 };
  window.measured = times;
  document.addEventListener("keydown", (event) => {
    if (event.key === "Enter") times.enter = performance.now();
  }, true);
  new MutationObserver(() => {
    const transcript = document.getElementById("transcript");
    if (transcript === null) return;
    const text = transcript.textContent;
    if (times.prompt === 0 && text.endsWith("N=")) times.prompt = performance.now();
    if (times.pauses === 0 && text.split(pause).length === 3) times.pauses = performance.now();
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

const firstPrompt = [];
const longLine = [];
for (let run = 0; run < runs; run++) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(watch, PAUSE);
  await page.goto(pathToFileURL(path.resolve(pageFile)).href);
  await page.waitForFunction(() => window.measured.prompt > 0, { polling: 10 });
  firstPrompt.push(await page.evaluate(() => window.measured.prompt));
  for (const [i, entry] of LONG_INPUT.entries()) {
    if (i > 0) {
      const prompt = i === 1 ? "y(0)=" : "y'(0)=";
      await page.waitForFunction((p) => document.getElementById("transcript").textContent.endsWith(p), {}, prompt);
    }
    await page.keyboard.type(entry);
    await page.keyboard.press("Enter");
  }
  await page.waitForFunction(() => window.measured.pauses > 0, { polling: 10, timeout: 120000 });
  longLine.push(await page.evaluate(() => window.measured.pauses - window.measured.enter));
  await context.close();
}
await browser.close();
console.log(`first prompt after opening the page: ${summary(firstPrompt)}`);
console.log(`136 MB line in the page, Enter to second pause: ${summary(longLine)}`);

// A program with the long line's entries piped in and its output read from a
// pipe: the time from its start to its end, and how many bytes it wrote.
function timeProgram(argv) {
  return new Promise((resolve, reject) => {
    const began = performance.now();
    const child = spawn(argv[0], argv.slice(1), { stdio: ["pipe", "pipe", "ignore"] });
    let written = 0;
    child.stdout.on("data", (chunk) => { written += chunk.length; });
    child.on("error", reject);
    child.on("close", () => resolve({ ms: performance.now() - began, written }));
    child.stdin.end(LONG_INPUT.join("\n") + "\n\n");
  });
}

async function measureProgram(what, argv) {
  const times = [];
  let written = 0;
  for (let run = 0; run < runs; run++) {
    const result = await timeProgram(argv);
    times.push(result.ms);
    written = result.written;
  }
  console.log(`136 MB line, ${what}, start to end, ${written} bytes into a pipe: ${summary(times)}`);
}

if (native) await measureProgram("native program", [path.resolve(native)]);
if (module) {
  await measureProgram("the module under Node's WASI",
    [process.execPath, path.join(HERE, "..", "run_wasi.mjs"), path.resolve(module)]);
}

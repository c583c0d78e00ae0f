// The page's first prompt against its floor, in Chromium, side by side in one
// run: the time from opening series-solver.html (file://) until the console ends
// with "N=", beside a page of the same size whose script only starts a worker that
// posts "N=" at once. The floor is what the page cannot go below without becoming
// smaller: reading and parsing the file, its style, and starting a worker. Also, on
// each page's own clock, when its load event came (in Chromium's traces a worker
// created while its page loads began to run only after the page's load event, so
// what the page does before that event delays its worker), and when the page's
// stages ended (the marks the page makes: its script started, the console ready,
// the compiled module back from the first worker, that worker's first message).
//
// Usage: node bench/page_first_prompt.mjs [--runs N] PAGE.html
// (npm ci in tests/browser first, whose puppeteer-core drives Debian's chromium;
// CHROMIUM names another)
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { CHROMIUM_ARGS } from "../tests/browser/drivers.mjs";

const require = createRequire(new URL("../tests/browser/package.json", import.meta.url));
const { default: puppeteer } = await import(pathToFileURL(require.resolve("puppeteer-core")).href);

const args = process.argv.slice(2);
let runs = 9;
if (args[0] === "--runs") {
  runs = Number(args[1]);
  args.splice(0, 2);
}
const [pageFile] = args;
if (!pageFile || !(runs > 0)) {
  console.error("usage: node bench/page_first_prompt.mjs [--runs N] PAGE.html");
  process.exit(2);
}

// The floor: the page's own script replaced, where it stands, by one that starts
// a worker, from a blob as the page does, which posts "N=" at once, and puts it
// in the console as soon as the console is there; padded with a comment so that
// the page keeps its size. Everything else, the style, the worker's text and the
// module's, is the page's.
const page = readFileSync(pageFile, "utf8");
const OPEN = "<script>\n";
const start = page.lastIndexOf(OPEN) + OPEN.length;
const end = page.indexOf("</script>", start);
if (start < OPEN.length || end < 0) throw new Error(`${pageFile} has no script of its own`);
const floorScript = 'const worker = new Worker(URL.createObjectURL(new Blob([\'postMessage("N=")\'], ' +
  '{type: "text/javascript"})));\nworker.onmessage = (event) => {\n' +
  '  const show = () => document.getElementById("line").before(event.data);\n' +
  '  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", show); else show();\n};';
const padding = Buffer.byteLength(page.slice(start, end)) - Buffer.byteLength(floorScript) - 5;
const floor = page.slice(0, start) + floorScript + "\n/*" + " ".repeat(Math.max(0, padding)) + "*/" + page.slice(end);
const scratch = mkdtempSync(path.join(os.tmpdir(), "page-first-prompt-"));
const files = { page: path.join(scratch, "page.html"), floor: path.join(scratch, "floor.html") };
writeFileSync(files.page, page);
writeFileSync(files.floor, floor);

const browser = await puppeteer.launch({
  browser: "chrome",
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: CHROMIUM_ARGS,
});

// In the page, on its own clock (0 is when the navigation began): when the
// transcript first ends with the first prompt. Waited for as a promise, so that
// nothing polls the page while it loads.
function watch() {
  window.firstPrompt = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      const transcript = document.getElementById("transcript");
      if (transcript !== null && transcript.textContent.endsWith("N=")) {
        resolve(performance.now());
        observer.disconnect();
      }
    });
    observer.observe(document, { subtree: true, childList: true, characterData: true });
  });
}

// Each page in a tab of its own, in the browser's one window: a new window (a
// browser context) costs Chromium work of its own for its toolbar while the page
// loads.
async function open(file) {
  const tab = await browser.newPage();
  await tab.evaluateOnNewDocument(watch);
  await tab.goto(pathToFileURL(file).href);
  const result = await tab.evaluate(async () => ({
    prompt: await window.firstPrompt,
    load: performance.getEntriesByType("navigation")[0].loadEventStart,
    marks: performance.getEntriesByType("mark").map((mark) => [mark.name, mark.startTime]),
  }));
  await tab.close();
  return result;
}

// Each opened once first, unmeasured, so that neither is the browser's first.
await open(files.page);
await open(files.floor);
const times = { page: [], floor: [] };
const loads = { page: [], floor: [] };
const stages = new Map();
for (let run = 0; run < runs; run++) {
  // Alternately, so that a slow moment of the machine falls on both.
  for (const which of run % 2 === 0 ? ["page", "floor"] : ["floor", "page"]) {
    const { prompt, load, marks } = await open(files[which]);
    times[which].push(prompt);
    loads[which].push(load);
    if (which === "page") for (const [name, at] of marks) stages.set(name, [...(stages.get(name) ?? []), at]);
  }
}
await browser.close();
rmSync(scratch, { recursive: true, force: true });

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(0)} ms`;
const summary = (values) => `median ${ms(median(values))}, min ${ms(Math.min(...values))}, max ${ms(Math.max(...values))}`;
console.log(`page: ${Buffer.byteLength(page)} bytes; floor: ${Buffer.byteLength(floor)} bytes; ${runs} runs each, Chromium, file://`);
console.log(`first prompt, the page:  ${summary(times.page)}`);
console.log(`first prompt, the floor: ${summary(times.floor)}`);
console.log(`the load event: the page's median ${ms(median(loads.page))}, the floor's ${ms(median(loads.floor))}`);
for (const [name, at] of stages) console.log(`  the page's "${name}": median ${ms(median(at))}`);
console.log(`the page / the floor, medians: ${(median(times.page) / median(times.floor)).toFixed(2)}`);

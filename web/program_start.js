// The program's start, made as soon as the page's script runs, in the page's
// head, before the body is parsed (start.js): the first run's worker is started
// and sent the module as the page holds it (gzipped, in base64: make_page.py);
// the worker decodes, inflates and compiles it, hands the compiled module back
// to the page, and runs the program to its first prompt.
//
// Starting the worker is the longest step, and it waits for the page's load:
// whatever the page's thread does before then delays it. So the page does no
// work on the module at all, and the worker compiles it the moment its script
// has run, while the page is still being parsed or the console set up. The
// console (page.js) is set up only once the first worker's script has run
// (firstStarted), so that its setting up does not delay the worker's start; what
// the first worker says before the console takes it is kept for the console.
//
// The module is compiled once per page load: each later run's worker is given the
// module the first one compiled. (Should the first worker end before it has
// compiled, as when its run is stopped at once, the next one is sent the module
// to compile in its turn.) The page's timeline is marked when the script starts,
// when the compiled module comes back and at the first worker's first message
// (for bench/page_first_prompt.mjs).

performance.mark("script started");
const workerUrl = URL.createObjectURL(
  new Blob([document.getElementById("worker-source").textContent], {type: "text/javascript"}));
const packed = document.getElementById("module").textContent;

/** @type {(module: WebAssembly.Module) => void} */
let received = () => {};
/** @type {(error: Error) => void} */
let refused = () => {};
// The compiled module, as the first worker to compile it hands it back; rejected
// with the reason when it cannot be compiled here (no DecompressionStream, no
// WebAssembly), which the first run's start then says (page.js).
/** @type {Promise<WebAssembly.Module>} */
export const compiled = new Promise((resolve, reject) => {
  received = resolve;
  refused = reject;
});
/** @type {WebAssembly.Module | null} */
let module = null;
compiled.then((given) => {
  performance.mark("module received");
  module = given;
}, () => {});

// A worker whose program is started: given the compiled module if there is one
// yet, else the packed one to compile and hand back. Messages posted before the
// worker's script has run wait for it.
function startWorker() {
  const worker = new Worker(workerUrl);
  if (module !== null) {
    worker.postMessage({type: "start", module});
    return worker;
  }
  worker.addEventListener("message", (event) => {
    if (event.data.type !== "compiled") return;
    if (event.data.module) received(event.data.module);
    else refused(new Error(event.data.error));
  });
  worker.postMessage({type: "compile", packed});
  return worker;
}

// The first run's worker, created before anything else is done, as its start
// takes longest. What it says before the console takes it is kept for the
// console.
/** @type {Worker | null} */
let first = null;
let early = [];
try {
  first = startWorker();
  // Before the console's handler, which takes the place of this one's.
  /** @param {MessageEvent} event */
  const markFirst = (event) => {
    if (event.data.type === "ready" || event.data.type === "compiled") return;
    performance.mark("first message");
    first?.removeEventListener("message", markFirst);
  };
  first.addEventListener("message", markFirst);
  first.onmessage = (event) => {
    if (event.data.type !== "ready" && event.data.type !== "compiled") early.push(event);
  };
  first.onerror = (event) => early.push(event);
} catch (error) {
  // No worker here (a browser that forbids it): the first run's start says why.
  refused(error instanceof Error ? error : new Error(String(error)));
}

// Settles once the first run's worker's script has run, or cannot: no worker, or
// a worker whose script failed.
export const firstStarted = new Promise((resolve) => {
  if (first === null) {
    resolve(undefined);
    return;
  }
  first.addEventListener("message", (event) => {
    if (event.data.type === "ready") resolve(undefined);
  });
  first.addEventListener("error", () => resolve(undefined));
});

// A run's worker, its program started, and the events it has sent so far: the
// first run's, started with the page, and a new one for each run after it.
export function takeWorker() {
  if (first === null) return {worker: startWorker(), said: []};
  const taken = {worker: first, said: early};
  first = null;
  early = [];
  return taken;
}

// A worker of the page's script for the page's check of pasted output
// (check_view.js), which sends it forCheck() with each request.
export const checkWorker = () => new Worker(workerUrl);

// The module for a check: the compiled one, or, where no run's worker has
// compiled it yet (the first run stopped before it could), the packed one for the
// check's worker to compile, so that a check never waits for a run.
/** @returns {{module: WebAssembly.Module} | {packed: string}} */
export const forCheck = () => module !== null ? {module} : {packed};

// The program's start, made as soon as the page's script runs, in the page's
// head, before the body is parsed (start.js): the first run's worker is started
// and the module, which is in the page gzipped (make_page.py), is decoded,
// inflated and compiled by the browser, then given to that worker once it says
// that its script has run; the worker then runs the program to its first prompt.
//
// Starting the worker is the longest step, and the browser needs the page's
// thread for it now and then (to hear that the worker's script is there, to hand
// on a message): begun here, it overlaps the parsing of the rest of the page,
// which leaves the thread free between its pieces. The console (page.js) is set
// up only once the first worker has been given the module (firstStarted), so
// that its setting up delays neither the worker's start nor the module's
// handing on. What the first worker says before the console takes it is kept for
// the console.
//
// The module is compiled once per page load; each later run's worker is given the
// compiled module. Each stage marks the page's timeline when it ends (for
// bench/page_first_prompt.mjs).

// The browser's own decoder where it has one (it skips white space), else atob.
/** @param {string} text */
function decodeBase64(text) {
  /** @type {{fromBase64?: (text: string) => Uint8Array<ArrayBuffer>}} */
  const decoder = /** @type {any} */ (Uint8Array);  // fromBase64 is too new for the type checker's library
  if (decoder.fromBase64) return decoder.fromBase64(text);
  const binary = atob(text.replace(/\s+/g, ""));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

performance.mark("script started");
const workerUrl = URL.createObjectURL(
  new Blob([document.getElementById("worker-source").textContent], {type: "text/javascript"}));

// The first run's worker, created before anything else is done, as its start
// takes longest. What it says before the console takes it is kept for the
// console.
let first = null;
let early = [];
try {
  first = new Worker(workerUrl);
  // Before the console's handler, which takes the place of this one's.
  const markFirst = (event) => {
    if (event.data.type === "ready") return;
    performance.mark("first message");
    event.currentTarget.removeEventListener("message", markFirst);
  };
  first.addEventListener("message", markFirst);
  first.onmessage = (event) => {
    if (event.data.type !== "ready") early.push(event);
  };
  first.onerror = (event) => early.push(event);
} catch {
  // No worker here (a browser that forbids it): the first run's start says why.
}

// Compiled as it is inflated. A browser that cannot (no DecompressionStream, no
// WebAssembly) is told so at the first run's start (page.js), not here.
function compile() {
  const packed = decodeBase64(document.getElementById("module").textContent);
  performance.mark("module decoded");
  const inflated = new Response(packed).body.pipeThrough(new DecompressionStream("gzip"));
  return WebAssembly.compileStreaming
    ? WebAssembly.compileStreaming(new Response(inflated, {headers: {"Content-Type": "application/wasm"}}))
    : new Response(inflated).arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
}
export const compiled = new Promise((resolve) => resolve(compile())).then((module) => {
  performance.mark("module compiled");
  return module;
});

// Gives the worker the compiled module, which starts the program there, once
// the worker's script has run: a message posted before that waits for the page's
// thread to hand it on when it hears that the script has run. Then tells
// `given`, as it does when the module cannot be compiled. Lines typed meanwhile
// may reach the worker first; it queues them until the program reads.
/** @param {Worker} worker @param {(value?: unknown) => void} given */
function startProgram(worker, given = () => {}) {
  worker.addEventListener("message", (event) => {
    if (event.data.type !== "ready") return;
    compiled.then((module) => {
      worker.postMessage({type: "start", module});
      given();
    }, given);
  });
}

// Settles once the first run's worker has been given the module, or cannot be:
// no worker, a worker whose script failed, a module that did not compile.
export const firstStarted = new Promise((resolve) => {
  if (first === null) {
    resolve();
    return;
  }
  startProgram(first, resolve);
  first.addEventListener("error", () => resolve());
});

// A run's worker, its program started, and the events it has sent so far: the
// first run's, started with the page, and a new one for each run after it.
export function takeWorker() {
  if (first === null) {
    const worker = new Worker(workerUrl);
    startProgram(worker);
    return {worker, said: []};
  }
  const taken = {worker: first, said: early};
  first = null;
  early = [];
  return taken;
}

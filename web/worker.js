// The page's runtime for the program: runs series-solver.wasm in a Web Worker, off
// the page's thread, through the few WebAssembly System Interface calls it makes.
//
// Standard input is the lines that the page sends, one read taking at most one
// line, as a terminal gives them; a read with nothing typed yet unwinds the
// module's call stack (it is asyncified, see async_buffer.cpp) and is rewound when
// the next line arrives. Standard output and error go to the page as text to
// show, each line of at most HEAD + TAIL bytes (output_bounds.js) whole, a longer
// one as its first HEAD and its last TAIL bytes with the count of those left out
// between them; the first CAP bytes of standard output go to the page as well,
// for downloading. What this worker holds is bounded by those sizes, whatever
// the program writes.
//
// To the page first, once this script has run: {type: "ready"}. From the page,
// first (and possibly before that): {type: "compile", packed: the module gzipped,
// in base64}, which this worker compiles and hands back, {type: "compiled",
// module} (or {type: "compiled", error} when it cannot), then runs; or {type:
// "start", module: a compiled WebAssembly.Module}, compiled by an earlier run's
// worker. Then {type: "input", bytes} for each line typed (the line end included) or text
// ended by Ctrl-D, and {type: "end"} for Ctrl-D on an empty line (one read returns
// 0).
// To the page, once started: {type: "show", items: [{fd, text} or {fd,
// omitted}], capture: [chunks], written}, {type: "waiting"}, {type: "exit",
// status, written}, {type: "fault", message} and, once the program has read its
// entries and computed the coefficients, {type: "record", record}: the run's
// record as dialogue_record.js defines it.
//
// The entry of the worker's bundle, which the page holds as text and starts from
// a blob: URL (make_page.py).
//
// A worker's postMessage, as the type checker (which sees the page's globals)
// is told: a message and the buffers it hands over.
/** @typedef {(message: unknown, transfer: Transferable[]) => void} PostMessage */
import { recordImport } from "./dialogue_record.js";
import { CAP, HEAD, TAIL } from "./output_bounds.js";

// WASI error numbers.
const SUCCESS = 0;
const EBADF = 8;
const ENOSYS = 52;
const ESPIPE = 70;

// asyncify_get_state
const UNWINDING = 1;
const REWINDING = 2;

// How often, while the program writes without waiting, the page hears of it.
const REPORT_INTERVAL_MS = 100;


/**
 * The module's exports that this runtime calls: the program's entry, asyncify's
 * controls and the buffer it unwinds into (async_buffer.cpp).
 * @typedef {{memory: WebAssembly.Memory, _start: () => void, asyncify_get_state: () => number,
 *   asyncify_start_unwind: (buffer: number) => void, asyncify_stop_unwind: () => void,
 *   asyncify_start_rewind: (buffer: number) => void, asyncify_stop_rewind: () => void,
 *   series_solver_async_buffer: () => number, series_solver_async_buffer_size: () => number}} Exports
 */
/** @type {Exports | null} */
let exports = null;
let memory = null;
let asyncBuffer = 0;
let asyncBufferSize = 0;
let waiting = false;  // the call stack is unwound: the program waits for a line
const input = [];  // lines typed and not yet read; null for an end of input
let written = 0;  // bytes of standard output so far

// What goes to the page at the next report.
let items = [];
let capture = [];
let captureBatch = null;
let captureUsed = 0;
let lastReport = 0;

const CAPTURE_BATCH = 1 << 20;

// The program's standard output (1) and error (2), each a line at a time.
function makeLineView(fd) {
  return {
    fd,
    decoder: new TextDecoder(),
    shown: 0,  // bytes of the current line passed on whole
    held: [],  // the line's last bytes, at most TAIL, passed on at its end
    heldLength: 0,
    omitted: 0,  // bytes of the line left out between the shown and the held ones
  };
}
const views = {1: makeLineView(1), 2: makeLineView(2)};

function showText(view, bytes) {
  const text = view.decoder.decode(bytes, {stream: true});
  if (text === "") return;
  const last = items[items.length - 1];
  if (last !== undefined && last.fd === view.fd && last.text !== undefined) {
    last.text += text;
  } else {
    items.push({fd: view.fd, text});
  }
}

function showOmitted(view) {
  const last = items[items.length - 1];
  if (last !== undefined && last.fd === view.fd && last.omitted !== undefined) {
    last.omitted = view.omitted;
  } else {
    items.push({fd: view.fd, omitted: view.omitted});
  }
}

// Keeps the last TAIL bytes of the line; what falls out of them is left out.
function hold(view, bytes) {
  if (bytes.length >= TAIL) {
    view.omitted += view.heldLength + bytes.length - TAIL;
    view.held = [bytes.slice(bytes.length - TAIL)];
    view.heldLength = TAIL;
  } else {
    view.held.push(bytes.slice());
    view.heldLength += bytes.length;
    while (view.heldLength > TAIL) {
      const excess = view.heldLength - TAIL;
      const first = view.held[0];
      if (first.length <= excess) {
        view.held.shift();
        view.heldLength -= first.length;
        view.omitted += first.length;
      } else {
        view.held[0] = first.slice(excess);
        view.heldLength -= excess;
        view.omitted += excess;
      }
    }
  }
  if (view.omitted > 0) showOmitted(view);
}

// Passes on the held bytes; the line's later bytes, if any, are held again.
function release(view) {
  if (view.omitted > 0) {
    showOmitted(view);
    // The tail starts at an arbitrary byte, not where the decoder left off.
    view.decoder = new TextDecoder();
  }
  for (const bytes of view.held) showText(view, bytes);
  view.held = [];
  view.heldLength = 0;
  view.omitted = 0;
}

function writeLine(view, bytes) {
  let start = 0;
  while (start < bytes.length) {
    const lineEnd = bytes.indexOf(10, start);
    let part = bytes.subarray(start, lineEnd < 0 ? bytes.length : lineEnd);
    if (view.shown < HEAD && view.heldLength === 0) {
      const whole = part.subarray(0, HEAD - view.shown);
      showText(view, whole);
      view.shown += whole.length;
      part = part.subarray(whole.length);
    }
    if (part.length > 0) hold(view, part);
    if (lineEnd < 0) break;
    release(view);
    showText(view, bytes.subarray(lineEnd, lineEnd + 1));
    view.shown = 0;
    start = lineEnd + 1;
  }
}

// Keeps what fits below CAP of the bytes after the first `written`.
function keep(bytes) {
  let rest = bytes.subarray(0, Math.max(0, Math.min(bytes.length, CAP - written)));
  while (rest.length > 0) {
    if (captureBatch === null) {
      captureBatch = new Uint8Array(CAPTURE_BATCH);
      captureUsed = 0;
    }
    const take = Math.min(rest.length, captureBatch.length - captureUsed);
    captureBatch.set(rest.subarray(0, take), captureUsed);
    captureUsed += take;
    rest = rest.subarray(take);
    if (captureUsed === captureBatch.length) {
      capture.push(captureBatch);
      captureBatch = null;
    }
  }
}

function report() {
  if (captureBatch !== null && captureUsed > 0) {
    capture.push(captureBatch.slice(0, captureUsed));
    captureUsed = 0;
  }
  if (items.length > 0 || capture.length > 0) {
    /** @type {PostMessage} */ (postMessage)({type: "show", items, capture, written}, capture.map((chunk) => chunk.buffer));
  }
  items = [];
  capture = [];
  lastReport = performance.now();
}

// Before the program waits or ends: everything written is on the page.
function reportAll() {
  for (const view of Object.values(views)) {
    if (view.heldLength > 0) {
      release(view);
      view.shown = HEAD;  // more of this line is held again
    }
  }
  report();
}

function bytesAt(address, length) {
  return new Uint8Array(memory.buffer, address, length);
}

function ioVectors(iovs, count) {
  const view = new DataView(memory.buffer);
  const vectors = [];
  for (let i = 0; i < count; i++) {
    vectors.push({address: view.getUint32(iovs + 8 * i, true), length: view.getUint32(iovs + 8 * i + 4, true)});
  }
  return vectors;
}

function setSize(address, value) {
  new DataView(memory.buffer).setUint32(address, value, true);
}

function fd_write(fd, iovs, count, writtenAddress) {
  const view = views[fd];
  if (view === undefined) return EBADF;
  let total = 0;
  for (const {address, length} of ioVectors(iovs, count)) {
    const bytes = bytesAt(address, length);
    writeLine(view, bytes);
    if (fd === 1) {
      keep(bytes);
      written += length;
    }
    total += length;
  }
  setSize(writtenAddress, total);
  if (performance.now() - lastReport >= REPORT_INTERVAL_MS) report();
  return SUCCESS;
}

function fd_read(fd, iovs, count, readAddress) {
  if (exports.asyncify_get_state() === REWINDING) {
    exports.asyncify_stop_rewind();
  } else if (fd === 0 && input.length === 0) {
    // Nothing typed yet: unwind to run(), which waits for the next line.
    const header = new DataView(memory.buffer);
    header.setUint32(asyncBuffer, asyncBuffer + 8, true);
    header.setUint32(asyncBuffer + 4, asyncBuffer + asyncBufferSize, true);
    exports.asyncify_start_unwind(asyncBuffer);
    return SUCCESS;
  }
  if (fd !== 0) return EBADF;
  const line = input[0];
  let total = 0;
  if (line === null) {
    input.shift();  // end of input answers this one read
  } else {
    for (const {address, length} of ioVectors(iovs, count)) {
      const take = Math.min(length, input[0].length);
      bytesAt(address, take).set(input[0].subarray(0, take));
      input[0] = input[0].subarray(take);
      total += take;
      if (input[0].length === 0) {
        input.shift();
        break;
      }
    }
  }
  setSize(readAddress, total);
  return SUCCESS;
}

// What the program read and computed: passed on to the page.
const own = recordImport(() => memory, (record) =>
  /** @type {PostMessage} */ (postMessage)({type: "record", record}, [record.coefficients.buffer]));

// proc_exit ends the run by this exception.
function Exit(status) {
  this.status = status;
}

function makeImports(module) {
  const calls = {
    fd_write,
    fd_read,
    // The standard streams are a terminal: nothing to seek, nothing to close.
    fd_seek: () => ESPIPE,
    fd_close: () => SUCCESS,
    proc_exit: (status) => {
      throw new Exit(status);
    },
    // No arguments, no environment.
    args_sizes_get: (countAddress, sizeAddress) => {
      setSize(countAddress, 0);
      setSize(sizeAddress, 0);
      return SUCCESS;
    },
    args_get: () => SUCCESS,
    environ_sizes_get: (countAddress, sizeAddress) => {
      setSize(countAddress, 0);
      setSize(sizeAddress, 0);
      return SUCCESS;
    },
    environ_get: () => SUCCESS,
  };
  /** @type {WebAssembly.Imports} */
  const imports = {};
  for (const {module: name, name: field, kind} of WebAssembly.Module.imports(module)) {
    if (kind !== "function") continue;
    imports[name] = imports[name] || {};
    // Anything else the module imports (poll_oneoff, which it calls only when a
    // descriptor would block, and these never do) is not available here.
    const call = name === "wasi_snapshot_preview1" ? calls[field] : own[name]?.[field];
    imports[name][field] = call || (() => ENOSYS);
  }
  return imports;
}

function finish(status) {
  reportAll();
  postMessage({type: "exit", status, written});
  close();
}

// Runs the program from the start, or on from where it waits once a line is there.
function run() {
  try {
    if (waiting) {
      waiting = false;
      exports.asyncify_start_rewind(asyncBuffer);
    }
    exports._start();
    if (exports.asyncify_get_state() === UNWINDING) {
      exports.asyncify_stop_unwind();
      waiting = true;
      reportAll();
      postMessage({type: "waiting"});
      return;
    }
    finish(0);
  } catch (error) {
    if (error instanceof Exit) {
      finish(error.status);
    } else {
      reportAll();
      postMessage({type: "fault", message: String(error)});
      close();
    }
  }
}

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

// The module as the page holds it, decoded, then compiled as it is inflated.
/** @param {string} packed */
function compile(packed) {
  const inflated = new Response(decodeBase64(packed)).body.pipeThrough(new DecompressionStream("gzip"));
  return WebAssembly.compileStreaming
    ? WebAssembly.compileStreaming(new Response(inflated, {headers: {"Content-Type": "application/wasm"}}))
    : new Response(inflated).arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
}

// Compiles the packed module, hands it to the page (which gives it to later runs'
// workers), and starts the program; or tells the page why it cannot. Handed back
// first, so that the page has it before it hears of the program's first prompt,
// and any stop after that.
/** @param {string} packed */
async function compileAndStart(packed) {
  let module;
  try {
    module = await compile(packed);
  } catch (error) {
    postMessage({type: "compiled", error: String(error)});
    return;
  }
  postMessage({type: "compiled", module});
  await start(module);
}

/** @param {WebAssembly.Module} module */
async function start(module) {
  const instance = await WebAssembly.instantiate(module, makeImports(module));
  exports = /** @type {Exports} */ (/** @type {unknown} */ (instance.exports));
  memory = exports.memory;
  asyncBuffer = exports.series_solver_async_buffer();
  asyncBufferSize = exports.series_solver_async_buffer_size();
  lastReport = performance.now();
  run();
}

// The page's check of pasted output (check_view.js): the module's check in an
// instance of its own, made for the request, whose imports are never called
// (the check reads and writes no file), then its answer to the page.
/** @param {WebAssembly.Module} module @param {Uint8Array} request */
async function check(module, request) {
  /** @type {Record<string, Record<string, () => number>>} */
  const imports = {};
  for (const {module: name, name: field, kind} of WebAssembly.Module.imports(module)) {
    if (kind === "function") (imports[name] ??= {})[field] = () => ENOSYS;
  }
  const instance = await WebAssembly.instantiate(module, imports);
  const checker = /** @type {{memory: WebAssembly.Memory, series_solver_check_request: (size: number) => number,
    series_solver_check: () => number, series_solver_check_answer_size: () => number}} */
    (/** @type {unknown} */ (instance.exports));
  const at = checker.series_solver_check_request(request.length);
  new Uint8Array(checker.memory.buffer, at, request.length).set(request);
  const answerAt = checker.series_solver_check();
  const answer = new Uint8Array(checker.memory.buffer, answerAt, checker.series_solver_check_answer_size()).slice();
  /** @type {PostMessage} */ (postMessage)({type: "checked", answer}, [answer.buffer]);
}

onmessage = (event) => {
  const message = event.data;
  if (message.type === "check") {
    // The compiled module, or the packed one where the page has none yet.
    (message.module ? Promise.resolve(message.module) : compile(message.packed))
      .then((module) => check(module, message.request))
      .catch((error) => postMessage({type: "fault", message: String(error)}));
    return;
  }
  if (message.type === "start" || message.type === "compile") {
    (message.type === "start" ? start(message.module) : compileAndStart(message.packed))
      .catch((error) => postMessage({type: "fault", message: String(error)}));
    return;
  }
  input.push(message.type === "end" ? null : message.bytes);
  if (waiting) run();
};

// Said when this script has run: the page sets its console up then
// (program_start.js).
postMessage({type: "ready"});

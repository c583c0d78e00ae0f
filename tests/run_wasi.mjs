// Runs a WebAssembly System Interface program under Node's WASI, on this process's
// standard input, output and error, and ends with its exit status:
//   node run_wasi.mjs PROGRAM.wasm
// With SERIES_SOLVER_MEMORY_LIMIT=BYTES the run fails (a message on standard
// error, status 70) when the module's memory has grown past BYTES: the module's
// counterpart of a limit on a native process's address space. Memory only grows,
// so its size at the end is its peak.
import { readFile } from "node:fs/promises";
import { recordImport } from "../web/dialogue_record.js";

// Node warns that WASI is experimental; that line would mix with the program's.
process.removeAllListeners("warning");
const { WASI } = await import("node:wasi");

const path = process.argv[2];
const limit = Number(process.env.SERIES_SOLVER_MEMORY_LIMIT || Infinity);
const wasi = new WASI({ version: "preview1", args: [path], env: {}, returnOnExit: true });
const module = await WebAssembly.compile(await readFile(path));
// The page's record of the entries and coefficients has no use here.
const imports = { ...wasi.getImportObject(), ...recordImport(() => instance.exports.memory, () => {}) };
const instance = await WebAssembly.instantiate(module, imports);
const status = wasi.start(instance);
const size = instance.exports.memory.buffer.byteLength;
if (size > limit) {
  process.stderr.write(`run_wasi.mjs: the module's memory grew to ${size} bytes, past ${limit}\n`);
  process.exitCode = 70;
} else {
  process.exitCode = status;
}

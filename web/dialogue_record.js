// The program's record of a run, as the page receives it: what the dialogue read
// and computed, reported through the module's one import of its own,
// series_solver.dialogue_record, which src/console/main.cpp declares (the other
// side of this boundary: its arguments and their order are defined there and
// here, nowhere else). The page's worker (worker.js) and the tests that run the
// module under Node build the import with `recordImport`.

// A run's record: N, y(0) and y'(0) as the program read them (the floats, not
// the text typed) and the computed coefficients a_0, a_1, ... bit for bit the
// program's.
/**
 * @typedef {object} Record
 * @property {number} termCount
 * @property {number} y0
 * @property {number} dy0
 * @property {Float32Array} coefficients
 */

// The import object's part for the module: `memory()` gives the module's memory
// when the call comes; `deliver(record)` takes each record. The coefficients are
// copied out of that memory during the call, as the program frees them after it.
/** @param {() => WebAssembly.Memory} memory @param {(record: Record) => void} deliver */
export function recordImport(memory, deliver) {
  return {
    series_solver: {
      /** @param {number} termCount @param {number} y0 @param {number} dy0 @param {number} computed @param {number} count */
      dialogue_record(termCount, y0, dy0, computed, count) {
        const coefficients = new Float32Array(memory().buffer.slice(computed, computed + 4 * count));
        deliver({termCount, y0, dy0, coefficients});
      },
    },
  };
}

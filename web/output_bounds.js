// How much of the program's output the page holds, whatever it writes: a line's
// first HEAD and last TAIL bytes are shown whole, and the first CAP bytes of
// standard output are kept for downloading. The worker keeps to them
// (worker.js), and the console says so (transcript.js).
export const HEAD = 16384;
export const TAIL = 16384;
export const CAP = 32 << 20;

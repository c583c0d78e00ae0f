// Room for the program's call stack while the page waits for typing.
//
// In a browser a read of standard input cannot block. The module is transformed
// after linking (binaryen's asyncify, with fd_read as the one import that waits),
// so that a read with nothing typed yet unwinds the whole call stack into this
// buffer and returns to the page's runtime (worker.js), which rewinds it from
// here once a line has been typed. Only the WebAssembly build links this file.
#include <cstddef>

namespace {

// The saved locals of the calls between main and the read: a few hundred bytes.
alignas(16) char savedCallStack[16384];

}  // namespace

extern "C" {

__attribute__((export_name("series_solver_async_buffer"))) char* seriesSolverAsyncBuffer() {
  return savedCallStack;
}

__attribute__((export_name("series_solver_async_buffer_size"))) std::size_t seriesSolverAsyncBufferSize() {
  return sizeof savedCallStack;
}

}  // extern "C"

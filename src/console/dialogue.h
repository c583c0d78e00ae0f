// The program's conversation: banner, term count, boundary values, two pauses and
// the series line.
#pragma once

#include "console/io.h"

namespace series_solver {

// Runs the whole dialogue on `in` and `out`, writing diagnostics to `err` (`in`
// tied to `out`, see makeInput, so that each prompt is out while it waits). Returns
// the exit status: 0 when the dialogue completes; 1 when N, y(0) or y'(0) cannot be
// read (a line end on `out` and a message naming the value on `err`), or when
// writing to `out` failed (a message on `err`).
int runDialogue(Input& in, Output& out, Output& err);

}  // namespace series_solver

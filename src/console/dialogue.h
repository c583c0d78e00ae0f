// The program's conversation: banner, term count, boundary values, two pauses and
// the series line.
#pragma once

#include <cstddef>
#include <span>

#include "console/io.h"

namespace series_solver {

// Runs the whole dialogue on `in` and `out`, writing diagnostics to `err`. Returns
// the exit status: 0 when the dialogue completes; 1 when N, y(0) or y'(0) cannot be
// read (a line end on `out` and a message naming the value on `err`), when the
// table does not fit in memory, or when writing to `out` failed.
int runDialogue(Input& in, Output& out, Output& err);

// Writes a line end and "Press enter to continue", then takes one character of
// input, whatever it is; returns at once at end of input or when a mark is set.
void pauseForEnter(Input& in, Output& out);

// Writes the non-zero terms of the series, no line end: the first as "a_zx^z", each
// later one as "+(a_k)x^k". z is findFirstNonZero(table); when every entry is
// zero (z == table.size()) the line is "0x^0". Streams through `out`'s buffer, so
// the line is never held whole in memory.
void writeSeriesLine(Output& out, std::span<const float> table, std::size_t z);

}  // namespace series_solver

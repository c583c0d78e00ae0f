// The program's conversation: banner, term count, boundary values, two pauses and
// the series line.
#pragma once

#include <cstdint>

#include "console/io.h"
#include "series/coefficients.h"

namespace series_solver {

// What a dialogue read and computed: N, y(0) and y'(0) as read, and the
// coefficients the series line is written from.
struct DialogueRecord {
  std::int32_t termCount = 0;
  float y0 = 0;
  float dy0 = 0;
  const SeriesCoefficients* coefficients = nullptr;
};

// Told of the record once, when the coefficients are computed (before the first
// pause), by a caller that shows more than the console does: the page's plot and
// its table of coefficients.
using DialogueObserver = void (*)(const DialogueRecord& record);

// Runs the whole dialogue on `in` and `out`, writing diagnostics to `err` (`in`
// tied to `out`, see makeInput, so that each prompt is out while it waits). Returns
// the exit status: 0 when the dialogue completes; 1 when N, y(0) or y'(0) cannot be
// read (a line end on `out` and a message naming the value on `err`), or when
// writing to `out` failed (a message on `err`). `observe`, when given, is told what
// the dialogue read and computed; it changes nothing in the dialogue.
int runDialogue(Input& in, Output& out, Output& err, DialogueObserver observe = nullptr);

}  // namespace series_solver

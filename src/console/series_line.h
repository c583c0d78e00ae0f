// The line that shows the solution series.
#pragma once

#include "console/io.h"
#include "series/coefficients.h"

namespace series_solver {

// Writes the non-zero terms of the series, no line end: the first, at index z, as
// "a_zx^z", each later one as "+(a_k)x^k", zero entries left out. When every entry
// is zero the line is "0x^0".
//
// The line goes out as it is formatted and is never held whole; writing stops
// early once `out` has failed. Past the computed entries the terms repeat every six
// indices and only the indices change, so that stretch goes out from one prepared
// block of text whose leading index digits are patched in place for each block.
void writeSeriesLine(Output& out, const SeriesCoefficients& coefficients);

}  // namespace series_solver

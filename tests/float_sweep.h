// Sweeps over float bit patterns, split across threads, checking the number forms
// against the C library: formatReal against snprintf("%.6g") for every finite
// value (infinities and NaNs against their own spelling), and readReal of each
// finite value printed with "%.9g" giving back the same bits.
#pragma once

#include <cstdint>
#include <string>

namespace series_solver::testing {

struct SweepResult {
  std::uint64_t checked = 0;  // the patterns checked (readReal leaves out the non-finite ones)
  std::uint64_t mismatches = 0;
  std::string firstMismatch;  // empty when there is none
};

// Checks the bit patterns 0, stride, 2*stride, ... below 2^32 on `threads` threads.
SweepResult sweepFormatReal(std::uint64_t stride, unsigned threads);
SweepResult sweepReadReal(std::uint64_t stride, unsigned threads);

}  // namespace series_solver::testing

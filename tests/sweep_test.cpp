// Fixed-stride samples of the float sweeps, in the default test run: 4.2 million
// bit patterns, spread over every exponent and sign.
#include <gtest/gtest.h>

#include "float_sweep.h"

namespace series_solver::testing {
namespace {

constexpr std::uint64_t kStride = 1021;  // prime, so every low-bit pattern occurs

TEST(FloatSweepSample, FormatRealMatchesPrintf) {
  const SweepResult result = sweepFormatReal(kStride, 2);
  EXPECT_EQ(result.mismatches, 0u) << result.firstMismatch;
  EXPECT_EQ(result.checked, (std::uint64_t{1} << 32) / kStride + 1);
}

TEST(FloatSweepSample, ReadRealRoundTripsNineDigits) {
  const SweepResult result = sweepReadReal(kStride, 2);
  EXPECT_EQ(result.mismatches, 0u) << result.firstMismatch;
}

}  // namespace
}  // namespace series_solver::testing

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
  // The finite ones of the 4206629 multiples of 1021 below 2^32. The rest have an
  // exponent of all ones: 0x7f800000..0x7fffffff holds the multiples 1021 * 2095098
  // to 1021 * 2103314 (8217 of them), 0xff800000..0xffffffff 1021 * 4198413 to
  // 1021 * 4206628 (8216).
  EXPECT_EQ(result.checked, 4206629u - 8217u - 8216u);
}

}  // namespace
}  // namespace series_solver::testing

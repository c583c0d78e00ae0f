// Fixed-stride samples of the float sweeps, in the default test run: 4.2 million
// bit patterns, spread over every exponent and sign. SERIES_SOLVER_SWEEP_STRIDE=8191
// takes an eighth of them (0.5 million, every exponent and sign still), for a run
// in which every instruction is emulated (the 32-bit Windows build under Wine on
// QEMU's user-mode emulator), where the default sample takes minutes of the
// machine's two cores.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "float_sweep.h"

namespace series_solver::testing {
namespace {

// A stride and what its sample holds, worked out by hand.
struct Sample {
  std::uint64_t stride;    // prime, so every low-bit pattern occurs
  std::uint64_t patterns;  // the multiples of the stride below 2^32
  std::uint64_t finite;    // those without an exponent of all ones
};
constexpr Sample kSamples[] = {
    // 0x7f800000..0x7fffffff holds the multiples 1021 * 2095098 to 1021 * 2103314
    // (8217 of them), 0xff800000..0xffffffff 1021 * 4198413 to 1021 * 4206628 (8216).
    {1021, 4206629, 4206629 - 8217 - 8216},
    // 0x7f800000..0x7fffffff holds 8191 * 261152 to 8191 * 262176 (1025),
    // 0xff800000..0xffffffff 8191 * 523328 to 8191 * 524352 (1025).
    {8191, 524353, 524353 - 1025 - 1025},
};

// The sample SERIES_SOLVER_SWEEP_STRIDE names (1021 when it is not set), or none.
const Sample* chosenSample() {
  const char* text = std::getenv("SERIES_SOLVER_SWEEP_STRIDE");
  if (text == nullptr) return &kSamples[0];
  for (const Sample& sample : kSamples) {
    if (std::to_string(sample.stride) == text) return &sample;
  }
  return nullptr;
}

TEST(FloatSweepSample, FormatRealMatchesPrintf) {
  const Sample* sample = chosenSample();
  ASSERT_NE(sample, nullptr) << "SERIES_SOLVER_SWEEP_STRIDE must be 1021 or 8191";
  const SweepResult result = sweepFormatReal(sample->stride, 2);
  EXPECT_EQ(result.mismatches, 0u) << result.firstMismatch;
  EXPECT_EQ(result.checked, sample->patterns);
}

TEST(FloatSweepSample, ReadRealRoundTripsNineDigits) {
  const Sample* sample = chosenSample();
  ASSERT_NE(sample, nullptr) << "SERIES_SOLVER_SWEEP_STRIDE must be 1021 or 8191";
  const SweepResult result = sweepReadReal(sample->stride, 2);
  EXPECT_EQ(result.mismatches, 0u) << result.firstMismatch;
  // The finite ones: the sweep leaves out infinities and NaNs.
  EXPECT_EQ(result.checked, sample->finite);
}

}  // namespace
}  // namespace series_solver::testing

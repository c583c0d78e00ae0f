// The preconditions that debug builds check: a caller that breaks one stops there,
// instead of writing past a buffer or reading past the computed entries.
#include <gtest/gtest.h>

#include "console/io.h"
#include "series/coefficients.h"

namespace series_solver {
namespace {

#ifndef NDEBUG

TEST(ContractDeathTest, OutputRoomNoLargerThanTheBuffer) {
  std::string written;
  Output out = makeOutput([&written](std::span<const char> bytes) {
    written.append(bytes.data(), bytes.size());
    return 0;
  }, 8);
  EXPECT_DEATH(reserveOutput(out, 9), "");
  writeText(out, "abc");
  char* room = reserveOutput(out, 5);
  EXPECT_DEATH(commitOutput(out, room + 6), "");
  EXPECT_DEATH(commitOutput(out, room - 1), "");  // before the pending text's end
  commitOutput(out, room);  // an empty commit is no fault
}

TEST(ContractDeathTest, CoefficientsOfAtLeastTwoTermsReadWithinTheirSize) {
  EXPECT_DEATH(computeSeriesCoefficients(1, 1.0f, 0.0f), "");
  const SeriesCoefficients coefficients = computeSeriesCoefficients(10, 1.0f, 0.0f);
  EXPECT_DEATH(coefficientAt(coefficients, 10), "");
}

#endif

}  // namespace
}  // namespace series_solver

#include "console/series_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

namespace series_solver {
namespace {

using testing::kInfinity;
using testing::outputTo;

// The series line written the plain way, from the table filled by the recurrence
// for every entry, each number through the C library's "%.6g" and "%zu".
std::string referenceLine(std::size_t n, float y0, float dy0) {
  std::vector<float> table(n);
  table[0] = y0;
  table[1] = dy0;
  computeSeriesCoefficientsByRecurrence(table);
  std::string line;
  for (std::size_t k = 0; k < n; ++k) {
    if (table[k] == 0.0f) continue;
    char text[64];
    if (std::isinf(table[k])) {
      std::snprintf(text, sizeof text, "%s", table[k] < 0 ? "-Infinity" : "Infinity");
    } else {
      std::snprintf(text, sizeof text, "%.6g", static_cast<double>(table[k]));
    }
    char index[32];
    std::snprintf(index, sizeof index, "%zu", k);
    line += line.empty() ? std::string(text) + "x^" : "+(" + std::string(text) + ")x^";
    line += index;
  }
  return line.empty() ? "0x^0" : line;
}

std::string seriesLine(std::size_t n, float y0, float dy0, std::size_t capacity) {
  const SeriesCoefficients coefficients = computeSeriesCoefficients(n, y0, dy0);
  std::string written;
  Output out = makeOutput(
      [&written](std::span<const char> bytes) {
        written.append(bytes.data(), bytes.size());
        return 0;
      },
      capacity);
  writeSeriesLine(out, coefficients);
  flushOutput(out);
  return written;
}

// Lines far longer than the output buffer, through a buffer of the program's size
// and through one barely wider than a term: term by term up to the first multiple
// of 3000 past the computed entries and after the last whole block, in blocks of
// 3000 indices between, the leading index digits (the index without its last
// three) growing from one to four (past index 10^6), a block whose leading digits
// grow longer within it (at 9000 .. 11999, written term by term), and table ends on
// both sides of a block edge.
TEST(SeriesLine, MatchesThePlainWriter) {
  const struct {
    std::size_t n;
    float y0, dy0;
  } cases[] = {
      {2, 3.0f, 4.0f},          {5, -2.0f, 0.5f},          {86, kInfinity, 1.0f},   {87, 1.0f, -kInfinity},
      {999, kInfinity, 0.0f},   {1000, kInfinity, 0.0f},   {1001, 0.0f, -kInfinity}, {2999, -kInfinity, kInfinity},
      {3001, 1.0f, kInfinity},  {10001, kInfinity, -1.0f}, {123457, -kInfinity, kInfinity},
      {1001000, kInfinity, -kInfinity}, {2000000, -kInfinity, 1.0f}, {7, 0.0f, -0.0f},
  };
  for (const auto& c : cases) {
    const std::string expected = referenceLine(c.n, c.y0, c.dy0);
    for (const std::size_t capacity : {std::size_t{64}, std::size_t{1} << 16}) {
      const std::string line = seriesLine(c.n, c.y0, c.dy0, capacity);
      EXPECT_TRUE(line == expected) << "n=" << c.n << " y0=" << c.y0 << " dy0=" << c.dy0 << " capacity=" << capacity
                                    << ": " << line.size() << " bytes written, " << expected.size() << " expected";
    }
  }
}

// The longest line, about 30 GB, stops once its destination has failed: a writer
// that went on would run for minutes and hit the test's time limit.
TEST(SeriesLine, StopsWhenTheDestinationFails) {
  const SeriesCoefficients coefficients = computeSeriesCoefficients(2147483647, kInfinity, -kInfinity);
  std::size_t offered = 0;
  Output out = makeOutput([&offered](std::span<const char> bytes) {
    offered += bytes.size();
    return offered > 1000000 ? EPIPE : 0;
  });
  writeSeriesLine(out, coefficients);
  EXPECT_EQ(out.error, EPIPE);
  EXPECT_LE(offered, 1000000u + (std::size_t{1} << 16));
}

}  // namespace
}  // namespace series_solver

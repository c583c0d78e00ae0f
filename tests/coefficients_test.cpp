#include "series/coefficients.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "test_support.h"

namespace series_solver {
namespace {

using testing::bitsOf;
using testing::kInfinity;

// A table of n entries with y(0) and y'(0), the rest poisoned so that an entry the
// recurrence forgets shows up.
std::vector<float> tableOf(std::size_t n, float y0, float dy0) {
  std::vector<float> table(n, std::numeric_limits<float>::quiet_NaN());
  table[0] = y0;
  table[1] = dy0;
  return table;
}

// Every entry of the coefficients, for tables small enough to hold.
std::vector<float> entriesOf(const SeriesCoefficients& coefficients) {
  std::vector<float> entries;
  for (std::size_t k = 0; k < coefficients.size; ++k) entries.push_back(coefficientAt(coefficients, k));
  return entries;
}

// The index of the first entry that does not compare equal to zero, or the size.
std::size_t firstNonZeroOf(std::span<const float> table) {
  return static_cast<std::size_t>(std::find_if(table.begin(), table.end(), [](float v) { return v != 0.0f; }) -
                                  table.begin());
}

void expectSameBits(std::span<const float> actual, std::span<const float> expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t k = 0; k < actual.size(); ++k) {
    ASSERT_EQ(bitsOf(actual[k]), bitsOf(expected[k])) << "entry " << k << ": " << actual[k] << " vs " << expected[k];
  }
}

// The reference fills every entry past the boundary values, short tables included:
// a2 = 0, a3 = -1/6, a4 = -1/12, a5 = -(+0)/20 = -0, each rounded to float.
TEST(CoefficientsByRecurrence, FillsEveryEntryOfShortTables) {
  const std::vector<float> expected = {1.0f, 1.0f, 0.0f, -0x1.555556p-3f, -0x1.555556p-4f, -0.0f};
  for (std::size_t n = 2; n <= expected.size(); ++n) {
    SCOPED_TRACE(::testing::Message() << "n=" << n);
    std::vector<float> table = tableOf(n, 1.0f, 1.0f);
    computeSeriesCoefficientsByRecurrence(table);
    expectSameBits(table, std::span(expected).first(n));
  }
}

TEST(Coefficients, TwoTermsAreTheBoundaryValues) {
  expectSameBits(entriesOf(computeSeriesCoefficients(2, 3.0f, -0.0f)), std::vector<float>{3.0f, -0.0f});
}

// The boundary values come back bit for bit, signalling NaNs (quiet bit 0x00400000
// clear) with their signs and payloads too, in short and long tables alike.
TEST(Coefficients, BoundaryValuesKeepTheirBits) {
  constexpr std::uint32_t kBits[] = {0x7fa00000u, 0xff800001u, 0x7fbfffffu, 0xffc00123u, 0x80000000u, 0x00000001u};
  for (const std::uint32_t y0Bits : kBits) {
    for (const std::uint32_t dy0Bits : kBits) {
      // Copied as bytes: a float that a function returns by value may lose them.
      float y0;
      float dy0;
      std::memcpy(&y0, &y0Bits, sizeof y0);
      std::memcpy(&dy0, &dy0Bits, sizeof dy0);
      for (const std::size_t n : {2u, 3u, 1000u}) {
        const SeriesCoefficients coefficients = computeSeriesCoefficients(n, y0, dy0);
        EXPECT_EQ(bitsOf(coefficientAt(coefficients, 0)), y0Bits) << std::hex << "n=" << n << " y0 bits 0x" << y0Bits;
        EXPECT_EQ(bitsOf(coefficientAt(coefficients, 1)), dy0Bits) << std::hex << "n=" << n << " y'0 bits 0x" << dy0Bits;
      }
    }
  }
}

TEST(Coefficients, ThreeTermsAddPositiveZero) {
  expectSameBits(entriesOf(computeSeriesCoefficients(3, 0.0f, 2.5f)), std::vector<float>{0.0f, 2.5f, 0.0f});
}

// a3 = -1/6, a6 = -a3/30, a9 = -a6/72, each rounded to float; the zero chains
// alternate their sign: a4 = -0/12 and a5 = -(+0)/20 are -0.
TEST(Coefficients, TenTermsFromOneAndZero) {
  const SeriesCoefficients coefficients = computeSeriesCoefficients(10, 1.0f, 0.0f);
  expectSameBits(entriesOf(coefficients), std::vector<float>{1.0f, 0.0f, 0.0f, -0x1.555556p-3f, -0.0f, -0.0f,
                                                             0x1.6c16c2p-8f, 0.0f, 0.0f, -0x1.43a274p-14f});
  EXPECT_EQ(findFirstNonZero(coefficients), 0u);
}

TEST(Coefficients, TermsFromZeroAndOne) {
  const SeriesCoefficients coefficients = computeSeriesCoefficients(8, 0.0f, 1.0f);
  EXPECT_EQ(bitsOf(coefficientAt(coefficients, 4)), bitsOf(-0x1.555556p-4f));  // nearest -1/12
  EXPECT_EQ(bitsOf(coefficientAt(coefficients, 7)), bitsOf(0x1.041042p-9f));   // nearest -a4/42
  EXPECT_EQ(findFirstNonZero(coefficients), 1u);
}

// Gradual underflow: the chain from a0 = 1 passes through subnormals down to the
// negative smallest subnormal at a51, never flushed early, then zero for good.
TEST(Coefficients, SubnormalTailEndsAtIndex51) {
  const SeriesCoefficients coefficients = computeSeriesCoefficients(200, 1.0f, 0.0f);
  EXPECT_EQ(bitsOf(coefficientAt(coefficients, 48)), bitsOf(0x1.79ep-138f));
  EXPECT_EQ(bitsOf(coefficientAt(coefficients, 51)), bitsOf(-0x1p-149f));
  EXPECT_EQ(findNextNonZero(coefficients, 52), 200u);
}

TEST(Coefficients, AllZeroBoundaryValuesGiveNoNonZeroEntry) {
  for (const std::size_t n : {2u, 3u, 1000u}) {
    EXPECT_EQ(findFirstNonZero(computeSeriesCoefficients(n, 0.0f, -0.0f)), n);
  }
}

// The recurrence runs until the entries of the three chains before the next index
// are zero or infinite, so the computed entries end right after the later of the
// first zeros of the chains from y(0) and y'(0) (the chain from a2 is zero from the
// start), or at N. Those first zeros, worked out independently by the recurrence in
// Python (each quotient rounded to float through struct): a_54 from y(0) = 1 (a_51,
// the smallest subnormal, its last non-zero entry), a_52 from y'(0) = 1, a_84 from
// y(0) = +-FLT_MAX and a_85 from y'(0) = +-FLT_MAX, the slowest there are (a chain
// shrinks no slower from a larger start); a_3 from the smallest subnormal, whose
// quotient by 6 rounds to -0. Zeros and infinities are settled from the start.
TEST(Coefficients, ComputedEntriesEndWhereEveryChainHasSettled) {
  constexpr float kMax = std::numeric_limits<float>::max();
  const struct {
    std::size_t n;
    float y0, dy0;
    std::size_t computedCount;
  } cases[] = {
      {100000, kMax, -kMax, 86},     {2147483647, -kMax, kMax, 86}, {100000, 0.0f, kMax, 86},
      {100000, 3e38f, 3e38f, 86},    {100000, kMax, 0.0f, 85},      {100000, 1.0f, 0.0f, 55},
      {100000, 1.0f, 1.0f, 55},      {100000, 0.0f, 1.0f, 53},      {100000, kInfinity, 1.0f, 53},
      {100000, 0x1p-149f, 0.0f, 4},  {100000, 0.0f, -0.0f, 3},      {100000, kInfinity, -kInfinity, 3},
      {86, kMax, kMax, 86},          {85, kMax, kMax, 85},          {50, kMax, 1.0f, 50},
      {3, kMax, kMax, 3},            {2, kMax, kMax, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(computeSeriesCoefficients(c.n, c.y0, c.dy0).computedCount, c.computedCount)
        << "n=" << c.n << " y0=" << c.y0 << " dy0=" << c.dy0;
  }
}

// The table holds kMaxComputedEntries entries: no boundary value needs more, and
// the largest float needs them all. For each value, in each place (the chains from
// y(0) and y'(0) run apart), the entries up to a few past the table's end are those
// of the plain recurrence, bit for bit: were the table too small for a value, the
// entries after it would repeat values that had not settled. The values: every
// 65521st bit pattern (a prime stride, so every exponent and low-bit pattern
// occurs), with the largest floats and the infinities, NaN among the patterns.
TEST(Coefficients, NoBoundaryValueNeedsMoreThanTheTableHolds) {
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr std::size_t kPast = kMaxComputedEntries + 2 * kSettledPeriod;
  std::size_t largest = 0;
  std::size_t failures = 0;
  const auto tryValue = [&](float value) {
    for (const bool first : {true, false}) {
      const float y0 = first ? value : 0.0f;
      const float dy0 = first ? 0.0f : value;
      std::vector<float> plain = tableOf(kPast, y0, dy0);
      computeSeriesCoefficientsByRecurrence(plain);
      const SeriesCoefficients c = computeSeriesCoefficients(100000, y0, dy0);
      largest = std::max(largest, c.computedCount);
      for (std::size_t k = 0; k < kPast; ++k) {
        if (bitsOf(coefficientAt(c, k)) == bitsOf(plain[k])) continue;
        // A few values are enough to show the fault.
        if (++failures <= 5) {
          ADD_FAILURE() << "y0=" << y0 << " dy0=" << dy0 << " (bits 0x" << std::hex << bitsOf(value) << std::dec
                        << "): entry " << k << " is " << coefficientAt(c, k) << ", the recurrence gives " << plain[k]
                        << "; " << c.computedCount << " entries computed";
        }
        break;
      }
    }
  };
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 65521) {
    tryValue(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  }
  for (const float value : {kMax, -kMax, 3e38f, kInfinity, -kInfinity}) tryValue(value);
  EXPECT_EQ(failures, 0u) << "values whose entries past the computed ones are not the recurrence's";
  EXPECT_EQ(largest, kMaxComputedEntries);
}

// The value must give, for every entry, the bits that the recurrence run for every
// entry gives: for every kind of boundary value (zeros, the smallest subnormals,
// values that settle late, the largest floats, infinities, NaN, random values) and
// for every N up to past the point where each chain settles, and for long tables.
TEST(Coefficients, ValueIsBitIdenticalToTheRecurrence) {
  constexpr float kMax = std::numeric_limits<float>::max();
  std::vector<float> values = {1.0f,       -1.0f,     0.0f,       -0.0f,          0x1p-149f,  -0x1p-149f,
                               0x1p-148f,  -0x1p-126f, 0.1f,      -3.75f,         1e-30f,     1234.5f,
                               kMax,       -kMax,      0x1.fffffcp127f, 3e38f,    kInfinity,  -kInfinity,
                               std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::signaling_NaN()};
  std::mt19937 random(12);
  while (values.size() < 28) {
    const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (std::isfinite(value)) values.push_back(value);
  }
  constexpr std::size_t kLong = 30000;
  for (const float y0 : values) {
    for (const float dy0 : values) {
      SCOPED_TRACE(::testing::Message() << "y0=" << y0 << " dy0=" << dy0);
      std::vector<float> plain = tableOf(kLong, y0, dy0);
      computeSeriesCoefficientsByRecurrence(plain);
      // Every N up to well past the settling point, then a long table.
      for (std::size_t n = 2; n <= 130; ++n) {
        SCOPED_TRACE(::testing::Message() << "n=" << n);
        const SeriesCoefficients coefficients = computeSeriesCoefficients(n, y0, dy0);
        ASSERT_LE(coefficients.computedCount, n) << "entries stored past the end";
        expectSameBits(entriesOf(coefficients), std::span(plain).first(n));
        EXPECT_EQ(findFirstNonZero(coefficients), firstNonZeroOf(std::span(plain).first(n)));
        if (::testing::Test::HasFatalFailure()) return;
      }
      expectSameBits(entriesOf(computeSeriesCoefficients(kLong, y0, dy0)), plain);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Entries at the far end of the longest table follow the settled rule a_k = -a_{k-3}
// from a known entry: the infinity of a0 flips its sign at every step of its chain,
// and the zero that ends the chain from a1 = 1 is +0 at a_55 (-a52, a52 being -0).
TEST(Coefficients, FarEntriesOfTheLongestTableFollowTheRule) {
  constexpr std::size_t kN = 2147483647;
  const SeriesCoefficients coefficients = computeSeriesCoefficients(kN, kInfinity, 1.0f);
  EXPECT_EQ(coefficients.computedCount, 53u);  // a_52, the first zero of the chain from a1, is the last
  for (const std::size_t k : {kN - 1, kN - 2, kN - 3, kN - 4, kN - 5, kN - 6, std::size_t{1000000002}}) {
    SCOPED_TRACE(k);
    const std::size_t steps = k / 3;  // steps from the first entry of k's chain
    const float expected = k % 3 == 0   ? (steps % 2 == 0 ? kInfinity : -kInfinity)
                           : k % 3 == 1 ? ((k - 55) / 3 % 2 == 0 ? 0.0f : -0.0f)
                                        : (steps % 2 == 0 ? 0.0f : -0.0f);
    EXPECT_EQ(bitsOf(coefficientAt(coefficients, k)), bitsOf(expected));
  }
}

// (k-1)*k for k = 70000 is 4899930000: reduced modulo 2^32 it would be 604962704,
// and as a signed 32-bit product negative.
TEST(Coefficients, DivisorIsExactPast32Bits) {
  EXPECT_EQ(bitsOf(nextCoefficient(1.0f, 70000)), bitsOf(-0x1.c0c964p-33f));
}

// FNV-1a over the entries' bits, as make_recurrence_reference.py computes it.
std::uint64_t hashOfBits(std::span<const float> table) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const float entry : table) {
    const std::uint32_t bits = bitsOf(entry);
    for (int shift = 0; shift < 32; shift += 8) {
      hash = (hash ^ ((bits >> shift) & 0xffu)) * 0x100000001b3u;
    }
  }
  return hash;
}

// Tables of 200 entries computed independently, in Python, for boundary values that
// exercise rounding (the edges of the float range, subnormals, neighbours of 1, and
// random values): every build, the 32-bit Windows one included, must give exactly
// these bits.
void expectReferenceTables() {
  struct Reference {
    std::uint32_t y0;
    std::uint32_t dy0;
    std::uint64_t hash;
  };
  static constexpr Reference kReferences[] = {
#include "recurrence_reference.inc"
  };
  for (const Reference& reference : kReferences) {
    const std::vector<float> entries =
        entriesOf(computeSeriesCoefficients(200, std::bit_cast<float>(reference.y0), std::bit_cast<float>(reference.dy0)));
    EXPECT_EQ(hashOfBits(entries), reference.hash) << std::hex << "y0 bits 0x" << reference.y0 << ", y'0 bits 0x"
                                                 << reference.dy0;
  }
}

TEST(Coefficients, MatchIndependentlyComputedTables) { expectReferenceTables(); }

// The first non-zero entry from a given index: in the computed entries and in the
// settled stretch past them, where only some of every six entries are non-zero.
TEST(FindNextNonZero, StopsAtTheFirstEntryThatIsNotZero) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const struct {
    std::size_t n;
    float y0, dy0;
    std::size_t from, expected;
  } cases[] = {
      {2, 5.0f, 0.0f, 0, 0},         {2, 0.0f, -1.0f, 0, 1},       {2, 0.0f, 0.0f, 0, 2},
      {2, -0.0f, -0.0f, 1, 2},       {3, 0.0f, 0x1p-149f, 0, 1},   {10, kNaN, 0.0f, 0, 0},
      {10, 0.0f, kNaN, 0, 1},        {10, 1.0f, 0.0f, 1, 3},       {200, 1.0f, 0.0f, 51, 51},
      {200, 1.0f, 0.0f, 52, 200},    {1000, kInfinity, 0.0f, 500, 501},
      {1000, kInfinity, 0.0f, 502, 504}, {1000, 0.0f, -kInfinity, 500, 502},
      {1000, 0.0f, -kInfinity, 999, 1000}, {1000, kInfinity, 1.0f, 998, 999},
      {1000, kInfinity, 1.0f, 1000, 1000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findNextNonZero(computeSeriesCoefficients(c.n, c.y0, c.dy0), c.from), c.expected)
        << "n=" << c.n << " y0=" << c.y0 << " dy0=" << c.dy0 << " from=" << c.from;
  }
}

}  // namespace
}  // namespace series_solver

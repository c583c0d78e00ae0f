#include "series/coefficients.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "test_support.h"

namespace series_solver {
namespace {

using testing::bitsOf;
using testing::kInfinity;

// A table of n entries with y(0) and y'(0), the rest poisoned so that an entry the
// fill forgets shows up.
std::vector<float> tableOf(std::size_t n, float y0, float dy0) {
  std::vector<float> table(n, std::numeric_limits<float>::quiet_NaN());
  table[0] = y0;
  table[1] = dy0;
  return table;
}

void expectSameBits(std::span<const float> actual, std::span<const float> expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t k = 0; k < actual.size(); ++k) {
    ASSERT_EQ(bitsOf(actual[k]), bitsOf(expected[k])) << "entry " << k << ": " << actual[k] << " vs " << expected[k];
  }
}

TEST(Coefficients, TwoTermsLeaveTheBoundaryValuesAndWriteNothingElse) {
  std::vector<float> storage = {3.0f, 4.0f, 99.0f};
  computeSeriesCoefficients(std::span(storage).first(2));
  EXPECT_EQ(storage, (std::vector<float>{3.0f, 4.0f, 99.0f}));
}

TEST(Coefficients, ThreeTermsAddPositiveZero) {
  std::vector<float> table = tableOf(3, 0.0f, 2.5f);
  computeSeriesCoefficients(table);
  expectSameBits(table, std::vector<float>{0.0f, 2.5f, 0.0f});
}

// a3 = -1/6, a6 = -a3/30, a9 = -a6/72, each rounded to float; the zero chains
// alternate their sign: a4 = -0/12 and a5 = -(+0)/20 are -0.
TEST(Coefficients, TenTermsFromOneAndZero) {
  std::vector<float> table = tableOf(10, 1.0f, 0.0f);
  computeSeriesCoefficients(table);
  expectSameBits(table, std::vector<float>{1.0f, 0.0f, 0.0f, -0x1.555556p-3f, -0.0f, -0.0f, 0x1.6c16c2p-8f,
                                           0.0f, 0.0f, -0x1.43a274p-14f});
  EXPECT_EQ(findFirstNonZero(table), 0u);
}

TEST(Coefficients, TermsFromZeroAndOne) {
  std::vector<float> table = tableOf(8, 0.0f, 1.0f);
  computeSeriesCoefficients(table);
  EXPECT_EQ(bitsOf(table[4]), bitsOf(-0x1.555556p-4f));  // nearest -1/12
  EXPECT_EQ(bitsOf(table[7]), bitsOf(0x1.041042p-9f));   // nearest -a4/42
  EXPECT_EQ(findFirstNonZero(table), 1u);
}

// Gradual underflow: the chain from a0 = 1 passes through subnormals down to the
// negative smallest subnormal at a51, never flushed early, then zero for good.
TEST(Coefficients, SubnormalTailEndsAtIndex51) {
  std::vector<float> table = tableOf(200, 1.0f, 0.0f);
  computeSeriesCoefficients(table);
  EXPECT_EQ(bitsOf(table[48]), bitsOf(0x1.79ep-138f));
  EXPECT_EQ(bitsOf(table[51]), bitsOf(-0x1p-149f));
  for (std::size_t k = 52; k < table.size(); ++k) ASSERT_EQ(table[k], 0.0f) << "entry " << k;
}

TEST(Coefficients, AllZeroBoundaryValuesGiveAnAllZeroTable) {
  std::vector<float> table = tableOf(1000, 0.0f, -0.0f);
  computeSeriesCoefficients(table);
  for (const float entry : table) ASSERT_EQ(entry, 0.0f);
  EXPECT_EQ(findFirstNonZero(table), 1000u);
}

// An infinite y(0) stays infinite along its chain with alternating sign, to the
// end of a table long enough that the divisor (k-1)*k passes 2^32 (k > 65536).
TEST(Coefficients, InfinityAlternatesSignToTheEndOfALongTable) {
  for (auto fill : {computeSeriesCoefficients, computeSeriesCoefficientsByRecurrence}) {
    std::vector<float> table = tableOf(100000, kInfinity, 0.0f);
    fill(table);
    for (std::size_t k = 0; k < table.size(); k += 3) {
      ASSERT_EQ(table[k], (k / 3) % 2 == 0 ? kInfinity : -kInfinity) << "entry " << k;
    }
  }
}

// (k-1)*k for k = 70000 is 4899930000: reduced modulo 2^32 it would be 604962704,
// and as a signed 32-bit product negative.
TEST(Coefficients, DivisorIsExactPast32Bits) {
  EXPECT_EQ(bitsOf(nextCoefficient(1.0f, 70000)), bitsOf(-0x1.c0c964p-33f));
}

// The fast fill stops the recurrence once every chain is zero or infinite and
// repeats the last six entries; it must agree bit for bit with the recurrence run
// for every entry, for every kind of boundary value and around its block size.
TEST(Coefficients, FastFillIsBitIdenticalToTheRecurrence) {
  constexpr float kMax = std::numeric_limits<float>::max();
  const float values[] = {1.0f,  -1.0f,  0.0f,       -0.0f,       0.1f,      -3.75f,   kMax, -kMax,
                          0x1p-149f, -0x1p-126f, 1e-30f, kInfinity, -kInfinity, 1234.5f,
                          std::numeric_limits<float>::quiet_NaN()};
  const std::size_t sizes[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 50, 84, 85, 86, 87, 88, 89, 200, 3000, 6200, 6240, 6300, 13000, 20000};
  for (const float y0 : values) {
    for (const float dy0 : values) {
      for (const std::size_t n : sizes) {
        SCOPED_TRACE(::testing::Message() << "y0=" << y0 << " dy0=" << dy0 << " n=" << n);
        std::vector<float> fast = tableOf(n, y0, dy0);
        std::vector<float> plain = tableOf(n, y0, dy0);
        computeSeriesCoefficients(fast);
        computeSeriesCoefficientsByRecurrence(plain);
        expectSameBits(fast, plain);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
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
    std::vector<float> table = tableOf(200, std::bit_cast<float>(reference.y0), std::bit_cast<float>(reference.dy0));
    computeSeriesCoefficients(table);
    EXPECT_EQ(hashOfBits(table), reference.hash) << std::hex << "y0 bits 0x" << reference.y0 << ", y'0 bits 0x"
                                                 << reference.dy0;
  }
}

TEST(Coefficients, MatchIndependentlyComputedTables) { expectReferenceTables(); }

// The scan steps over blocks of 64 zeros; a non-zero entry on either side of a block
// edge, or a NaN (which compares unequal to zero), must stop it.
TEST(FindFirstNonZero, StopsAtTheFirstEntryThatIsNotZero) {
  struct Case {
    std::size_t n;
    std::size_t nonZeroAt;  // n when the table is all zeros
    float value;
  };
  const Case cases[] = {{2, 0, 5.0f},   {2, 1, -1.0f},   {2, 2, 0.0f},     {63, 62, 1.0f},   {64, 63, 1.0f},
                        {65, 64, 1.0f}, {200, 127, 2.0f}, {200, 128, 0x1p-149f}, {200, 199, -kInfinity},
                        {200, 70, std::numeric_limits<float>::quiet_NaN()}, {200, 200, 0.0f}, {1000, 1000, 0.0f}};
  for (const Case& c : cases) {
    // Zeros of both signs before the non-zero entry, and a non-zero entry after it.
    std::vector<float> table(c.n);
    for (std::size_t k = 0; k < c.n; ++k) table[k] = (k % 2 != 0) ? -0.0f : 0.0f;
    if (c.nonZeroAt < c.n) table[c.nonZeroAt] = c.value;
    if (c.nonZeroAt + 1 < c.n) table[c.nonZeroAt + 1] = 1.0f;
    EXPECT_EQ(findFirstNonZero(table), c.nonZeroAt) << "n=" << c.n;
  }
}

}  // namespace
}  // namespace series_solver

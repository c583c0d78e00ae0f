#include "console/number_forms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "test_support.h"

namespace series_solver {
namespace {

using testing::bitsOf;
using testing::inputFrom;
using testing::kInfinity;
using testing::unreadRest;

using testing::kWhole;

template <typename T>
struct ReadCase {
  std::string input;
  std::optional<T> value;  // nullopt: the read fails
  std::string unread;
};

// Runs each case with the input served whole and one byte per read, so that every
// refill boundary falls inside some token. The value is compared as bits, so the
// sign of zero counts.
template <typename T, typename Read>
void checkReads(const std::vector<ReadCase<T>>& cases, Read read) {
  for (const std::size_t chunk : {kWhole, std::size_t{1}}) {
    for (const ReadCase<T>& c : cases) {
      SCOPED_TRACE("input \"" + c.input + "\", chunk " + std::to_string(chunk));
      Input in = inputFrom(c.input, chunk);
      const std::optional<T> value = read(in);
      ASSERT_EQ(value.has_value(), c.value.has_value());
      if (value) {
        if constexpr (std::is_same_v<T, float>) {
          EXPECT_EQ(bitsOf(*value), bitsOf(*c.value)) << *value << " vs " << *c.value;
        } else {
          EXPECT_EQ(*value, *c.value);
        }
      }
      EXPECT_EQ(unreadRest(in), c.unread);
    }
  }
}

TEST(ReadTermCount, Table) {
  const std::string digits400(400, '7');
  checkReads<std::int32_t>(
      {
          {"  +12abc", 12, "abc"},
          {"- 5\n", -5, "\n"},
          {"-\n7 ", -7, " "},
          {"\t\v\f\r 3;", 3, ";"},
          {"010 ", 10, " "},
          {"0x1A", 0, "x1A"},
          {"10", 10, ""},  // input ending right after the digits
          // Digits accumulate modulo 2^64; the low 32 bits are the result.
          {"4294967298 ", 2, " "},
          {"2147483647 ", 2147483647, " "},
          {"2147483648 ", -2147483647 - 1, " "},
          {"-2147483649 ", 2147483647, " "},
          {"18446744073709551617 ", 1, " "},
          {"99999999999999999999999 ", -159383553, " "},
          {digits400 + "x", 0x71c71c71, "x"},
          // Failures.
          {"", std::nullopt, ""},
          {" \n\t", std::nullopt, ""},
          {"-", std::nullopt, ""},
          {"+ \n", std::nullopt, ""},
          {"abc", std::nullopt, "abc"},
          {"+-5", std::nullopt, "-5"},
          {".5", std::nullopt, ".5"},
          {std::string("\0""1", 2), std::nullopt, std::string("\0""1", 2)},
      },
      readTermCount);
}

TEST(ReadReal, Table) {
  const std::string zeros400(400, '0');
  const std::string ones400(400, '1');
  checkReads<float>(
      {
          {".5 ", 0.5f, " "},
          {"5. ", 5.0f, " "},
          {"-.5 ", -0.5f, " "},
          {"+2.25\n", 2.25f, "\n"},
          {"1.2.3", 0x1.333334p+0f, ".3"},
          {"1E-2 ", 0x1.47ae14p-7f, " "},
          {"1e+5x", 100000.0f, "x"},
          {"0 ", 0.0f, " "},
          {"-0 ", -0.0f, " "},
          // Out of range keeps the sign: infinity above, subnormals and zero below.
          {"1e39 ", kInfinity, " "},
          {"-1e400 ", -kInfinity, " "},
          {"-1e-46 ", -0.0f, " "},
          {"1e-40 ", 0x1.16c2p-133f, " "},
          {"7.1e-46 ", 0x1p-149f, " "},
          // The float range ends halfway between the largest float and 2^128; just
          // below that, the decimal still rounds to the halfway double first.
          {"3.4028235e38 ", std::numeric_limits<float>::max(), " "},
          {"340282356779733661637539395458142568447 ", kInfinity, " "},
          {"340282356779733661637539395458142568448 ", kInfinity, " "},
          // Rounded to double first: 1 + 2^-24 + 10^-36 becomes the double 1 + 2^-24, a
          // tie between two floats that goes to the even one, 1 (rounding straight to
          // float would give 1 + 2^-23).
          {"1.000000059604644775390625000000000001 ", 1.0f, " "},
          // An exponent mark without digits goes back with its sign.
          {"1e ", 1.0f, "e "},
          {"2e-x", 2.0f, "e-x"},
          {"3E+", 3.0f, "E+"},
          {"0x10", 0.0f, "x10"},
          {"4-", 4.0f, "-"},
          {"5 e3", 5.0f, " e3"},
          // At most 349 characters; the rest stays for the next read.
          {zeros400, 0.0f, std::string(51, '0')},
          {ones400.substr(0, 349) + "9", kInfinity, "9"},
          {std::string(1, '1') + std::string(346, '0') + "e-3", kInfinity, "e-3"},
          // Input ending right after the token.
          {"2.5", 2.5f, ""},
          // No mantissa digit: everything taken goes back.
          {"", std::nullopt, ""},
          {"  \n ", std::nullopt, ""},
          {"-\n", std::nullopt, "-\n"},
          {"-", std::nullopt, "-"},
          {"+.", std::nullopt, "+."},
          {".e5", std::nullopt, ".e5"},
          {"--5", std::nullopt, "--5"},
          {"e5", std::nullopt, "e5"},
          {"inf", std::nullopt, "inf"},
          {"nan", std::nullopt, "nan"},
      },
      readReal);
}

// Reads back to back from one input, each token ending where its own text ends:
// a short one after a long one, the longest token with a digit after it that
// would change its value ("1e-" and 346 zeros, then 5), and a token whose
// exponent mark goes back.
TEST(ReadReal, ATokenEndsWhereItsTextEnds) {
  Input in = inputFrom("0.000125 7 1e-" + std::string(346, '0') + "5 3e+ ");
  EXPECT_EQ(readReal(in), 0.000125f);
  EXPECT_EQ(readReal(in), 7.0f);
  EXPECT_EQ(readReal(in), 1.0f);
  EXPECT_EQ(readReal(in), 5.0f);
  EXPECT_EQ(readReal(in), 3.0f);
  EXPECT_EQ(unreadRest(in), "e+ ");
}

// Values from the C library's "%.6g" and by hand; both sides of each switch between
// fixed and exponent form, and of rounding up into the next decade.
TEST(FormatReal, Table) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {1.0f, "1"},
      {-1.0f / 6.0f, "-0.166667"},
      {1.0f / 180.0f, "0.00555556"},
      {-7.716049e-05f, "-7.71605e-05"},
      {120.0f, "120"},
      {10.03125f, "10.0312"},  // exact half at the sixth digit goes to even
      {10.09375f, "10.0938"},
      {999999.0f, "999999"},
      {999999.4375f, "999999"},
      {999999.5f, "1e+06"},
      {1000005.0f, "1e+06"},
      {1234567.0f, "1.23457e+06"},
      {123456.0f, "123456"},
      {0.0001f, "0.0001"},
      {0.00001f, "1e-05"},
      {0.000099999997f, "0.0001"},
      {1.5e-8f, "1.5e-08"},
      {1e-40f, "9.99995e-41"},
      {0x1p-149f, "1.4013e-45"},
      {-0x1p-149f, "-1.4013e-45"},
      {std::numeric_limits<float>::max(), "3.40282e+38"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {kInfinity, "Infinity"},
      {-kInfinity, "-Infinity"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<float>::quiet_NaN(), "-NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatReal(c.value), c.text) << c.value;
}

// Every finite float prints as the C library's "%.6g" prints it widened to double.
TEST(FormatReal, MatchesPrintfOnRandomBitPatterns) {
  std::mt19937 random(20261212);
  for (int i = 0; i < 300000; ++i) {
    const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (!std::isfinite(value)) continue;
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.6g", static_cast<double>(value));
    ASSERT_EQ(formatReal(value), expected) << std::hexfloat << value;
  }
}

}  // namespace
}  // namespace series_solver

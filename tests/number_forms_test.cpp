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

struct Marks {
  bool failed;
  bool end;
};
constexpr Marks kNone{false, false};
constexpr Marks kFailed{true, false};
constexpr Marks kBoth{true, true};
constexpr Marks kEnd{false, true};

template <typename T>
struct ReadCase {
  std::string input;
  std::optional<T> value;  // nullopt: the read fails
  std::string unread;
  Marks marks;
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
      EXPECT_EQ(in.failedMark, c.marks.failed);
      EXPECT_EQ(in.endMark, c.marks.end);
      EXPECT_EQ(unreadRest(in), c.unread);
    }
  }
}

TEST(ReadTermCount, Table) {
  const std::string digits400(400, '7');
  checkReads<std::int32_t>(
      {
          {"  +12abc", 12, "abc", kNone},
          {"- 5\n", -5, "\n", kNone},
          {"-\n7 ", -7, " ", kNone},
          {"\t\v\f\r 3;", 3, ";", kNone},
          {"010 ", 10, " ", kNone},
          {"0x1A", 0, "x1A", kNone},
          {"10", 10, "", kNone},  // input ending right after digits sets no mark
          // Digits accumulate modulo 2^64; the low 32 bits are the result.
          {"4294967298 ", 2, " ", kNone},
          {"2147483647 ", 2147483647, " ", kNone},
          {"2147483648 ", -2147483647 - 1, " ", kNone},
          {"-2147483649 ", 2147483647, " ", kNone},
          {"18446744073709551617 ", 1, " ", kNone},
          {"99999999999999999999999 ", -159383553, " ", kNone},
          {digits400 + "x", 0x71c71c71, "x", kNone},
          // Failures.
          {"", std::nullopt, "", kBoth},
          {" \n\t", std::nullopt, "", kBoth},
          {"-", std::nullopt, "", kBoth},
          {"+ \n", std::nullopt, "", kBoth},
          {"abc", std::nullopt, "abc", kFailed},
          {"+-5", std::nullopt, "-5", kFailed},
          {".5", std::nullopt, ".5", kFailed},
          {std::string("\0""1", 2), std::nullopt, std::string("\0""1", 2), kFailed},
      },
      readTermCount);
}

TEST(ReadReal, Table) {
  const std::string zeros400(400, '0');
  const std::string ones400(400, '1');
  checkReads<float>(
      {
          {".5 ", 0.5f, " ", kNone},
          {"5. ", 5.0f, " ", kNone},
          {"-.5 ", -0.5f, " ", kNone},
          {"+2.25\n", 2.25f, "\n", kNone},
          {"1.2.3", 0x1.333334p+0f, ".3", kNone},
          {"1E-2 ", 0x1.47ae14p-7f, " ", kNone},
          {"1e+5x", 100000.0f, "x", kNone},
          {"0 ", 0.0f, " ", kNone},
          {"-0 ", -0.0f, " ", kNone},
          // Out of range keeps the sign: infinity above, subnormals and zero below.
          {"1e39 ", kInfinity, " ", kNone},
          {"-1e400 ", -kInfinity, " ", kNone},
          {"-1e-46 ", -0.0f, " ", kNone},
          {"1e-40 ", 0x1.16c2p-133f, " ", kNone},
          {"7.1e-46 ", 0x1p-149f, " ", kNone},
          // The float range ends halfway between the largest float and 2^128; just
          // below that, the decimal still rounds to the halfway double first.
          {"3.4028235e38 ", std::numeric_limits<float>::max(), " ", kNone},
          {"340282356779733661637539395458142568447 ", kInfinity, " ", kNone},
          {"340282356779733661637539395458142568448 ", kInfinity, " ", kNone},
          // Rounded to double first: 1 + 2^-24 + 10^-36 becomes the double 1 + 2^-24, a
          // tie between two floats that goes to the even one, 1 (rounding straight to
          // float would give 1 + 2^-23).
          {"1.000000059604644775390625000000000001 ", 1.0f, " ", kNone},
          // An exponent mark without digits goes back with its sign.
          {"1e ", 1.0f, "e ", kNone},
          {"2e-x", 2.0f, "e-x", kNone},
          {"3E+", 3.0f, "E+", kEnd},
          {"0x10", 0.0f, "x10", kNone},
          {"4-", 4.0f, "-", kNone},
          {"5 e3", 5.0f, " e3", kNone},
          // At most 349 characters; the rest stays for the next read.
          {zeros400, 0.0f, std::string(51, '0'), kNone},
          {ones400.substr(0, 349) + "9", kInfinity, "9", kNone},
          {std::string(1, '1') + std::string(346, '0') + "e-3", kInfinity, "e-3", kNone},
          // Input ending right after the token sets the end mark.
          {"2.5", 2.5f, "", kEnd},
          // No mantissa digit: everything taken goes back.
          {"", std::nullopt, "", kBoth},
          {"  \n ", std::nullopt, "", kBoth},
          {"-\n", std::nullopt, "-\n", kFailed},
          {"-", std::nullopt, "-", kBoth},
          {"+.", std::nullopt, "+.", kBoth},
          {".e5", std::nullopt, ".e5", kFailed},
          {"--5", std::nullopt, "--5", kFailed},
          {"e5", std::nullopt, "e5", kFailed},
          {"inf", std::nullopt, "inf", kFailed},
          {"nan", std::nullopt, "nan", kFailed},
      },
      readReal);
}

TEST(Reads, FailAtOnceWithoutTouchingInputOrFlushingOnceAMarkIsSet) {
  for (const bool endMark : {false, true}) {
    std::string written;
    Output out = testing::outputTo(written);
    Input in = inputFrom(" 12 3.5");
    in.tie = &out;
    in.failedMark = !endMark;
    in.endMark = endMark;
    writeText(out, "N=");
    EXPECT_FALSE(readTermCount(in));
    EXPECT_FALSE(readReal(in));
    EXPECT_EQ(written, "");
    EXPECT_EQ(unreadRest(in), " 12 3.5");
  }
}

// The input arrives in one read and every token ends before it does, so after the
// first read only the readers' own flush sends a prompt.
TEST(Reads, FlushTheTiedOutputFirst) {
  std::string written;
  Output out = testing::outputTo(written);
  Input in = inputFrom("7 8 9 ");
  in.tie = &out;
  writeText(out, "N=");
  EXPECT_EQ(readTermCount(in), 7);
  EXPECT_EQ(written, "N=");
  writeText(out, "y(0)=");
  EXPECT_EQ(readReal(in), 8.0f);
  EXPECT_EQ(written, "N=y(0)=");
  writeText(out, "N=");
  EXPECT_EQ(readTermCount(in), 9);
  EXPECT_EQ(written, "N=y(0)=N=");
}

// A short token read after a long one: it must end where its own text ends, not
// run on into what the longer one left behind ("7" over "0.000125" would read as
// 7.000125). The reads run back to back, with nothing called between them, so that
// the second's token buffer lies where the first's did and still holds its text.
TEST(ReadReal, ATokenEndsWhereItsTextEnds) {
  Input in = inputFrom("0.000125 7 ");
  const std::optional<float> first = readReal(in);
  const std::optional<float> second = readReal(in);
  EXPECT_EQ(first, 0.000125f);
  EXPECT_EQ(second, 7.0f);
}

TEST(Reads, AFailedReadLeavesTheMarkForTheNext) {
  Input in = inputFrom("  12abc 5");
  EXPECT_EQ(readTermCount(in), 12);
  EXPECT_FALSE(readTermCount(in));
  EXPECT_TRUE(in.failedMark);
  EXPECT_FALSE(readReal(in));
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

// The number readers over arbitrary bytes, checked against the C library:
// - a successful real read equals strtod of the token it took, rounded to float;
// - a successful integer read equals the token's value modulo 2^32;
// - what a read took plus what it left unread is the input;
// - a failed real read leaves the input as it was after the white space.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "console/number_forms.h"
#include "fuzz_check.h"
#include "test_support.h"

namespace {

using series_solver::Input;
using series_solver::isWhiteSpace;
using series_solver::testing::inputFrom;
using series_solver::testing::unreadRest;

std::size_t leadingWhiteSpace(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && isWhiteSpace(static_cast<unsigned char>(text[n]))) ++n;
  return n;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The float nearest to a double, ties to even. Converting a value beyond the
// largest float is undefined, so that case is worked out here: the two candidates
// are the largest float and 2^128 (the next value, were there exponent room for
// it, which the float range spells infinity); the nearer one wins, and a tie goes
// to 2^128, whose significand is even.
float nearestFloat(double value) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  constexpr auto kLargestWide = static_cast<double>(kLargest);
  const double magnitude = std::fabs(value);
  if (magnitude <= kLargestWide) return static_cast<float>(value);
  const double twoTo128 = std::ldexp(1.0, 128);
  // Between the two candidates both distances are exact: each subtraction's
  // operands lie within a factor of two of each other.
  const bool infinite = magnitude >= twoTo128 || magnitude - kLargestWide >= twoTo128 - magnitude;
  const float nearest = infinite ? std::numeric_limits<float>::infinity() : kLargest;
  return std::signbit(value) ? -nearest : nearest;
}

void checkRealRead(const std::string& input, std::size_t chunk) {
  Input in = inputFrom(input, chunk);
  const std::optional<float> value = series_solver::readReal(in);
  const std::string rest = unreadRest(in);
  FUZZ_CHECK(std::string_view(input).ends_with(rest));
  const std::size_t skipped = leadingWhiteSpace(input);
  if (!value) {
    FUZZ_CHECK(rest == input.substr(std::min(skipped, input.size())));
    return;
  }
  const std::string token = input.substr(skipped, input.size() - rest.size() - skipped);
  FUZZ_CHECK(!token.empty() && token.size() <= series_solver::kMaxRealToken);
  FUZZ_CHECK(token.find_first_not_of("0123456789+-.eE") == std::string::npos);
  char* end = nullptr;
  const double expected = std::strtod(token.c_str(), &end);
  FUZZ_CHECK(end == token.c_str() + token.size());
  FUZZ_CHECK(std::bit_cast<std::uint32_t>(*value) == std::bit_cast<std::uint32_t>(nearestFloat(expected)));
}

void checkIntegerRead(const std::string& input, std::size_t chunk) {
  Input in = inputFrom(input, chunk);
  const std::optional<std::int32_t> value = series_solver::readTermCount(in);
  const std::string rest = unreadRest(in);
  FUZZ_CHECK(std::string_view(input).ends_with(rest));
  if (!value) return;
  FUZZ_CHECK(rest.empty() || !isDigit(rest[0]));
  // The token: white space, an optional sign, white space, then digits to its end.
  std::string_view token(input.data(), input.size() - rest.size());
  token.remove_prefix(leadingWhiteSpace(token));
  const bool negative = token.starts_with('-');
  if (negative || token.starts_with('+')) {
    token.remove_prefix(1);
    token.remove_prefix(leadingWhiteSpace(token));
  }
  FUZZ_CHECK(!token.empty());
  std::uint32_t expected = 0;  // the value modulo 2^32
  for (const char c : token) {
    FUZZ_CHECK(isDigit(c));
    expected = static_cast<std::uint32_t>((std::uint64_t{expected} * 10 + static_cast<std::uint64_t>(c - '0')) %
                                          (std::uint64_t{1} << 32));
  }
  if (negative) expected = 0u - expected;
  FUZZ_CHECK(static_cast<std::uint32_t>(*value) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Served whole, and a byte at a time so that refills fall inside tokens.
  for (const std::size_t chunk : {input.size() + 1, std::size_t{1}}) {
    checkRealRead(input, chunk);
    checkIntegerRead(input, chunk);
  }
  return 0;
}

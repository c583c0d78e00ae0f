#include "console/number_forms.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace series_solver {

bool isWhiteSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

namespace {

bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isSign(int c) { return c == '+' || c == '-'; }
bool isPoint(int c) { return c == '.'; }
bool isExponentMark(int c) { return c == 'e' || c == 'E'; }

// Takes white space up to the next other character or the end of input.
void skipWhiteSpace(Input& in) {
  while (isWhiteSpace(peekChar(in))) takeChar(in);
}

// Rounds a double to the nearest float, ties to even, with overflow to infinity
// spelled out: a conversion of a value beyond the float range is not defined.
float roundToFloat(double value) {
  // Halfway between the largest float and 2^128; from here on the nearest is infinity.
  constexpr double kOverflowThreshold = 0x1.ffffffp+127;
  if (std::fabs(value) >= kOverflowThreshold) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    return std::signbit(value) ? -kInfinity : kInfinity;
  }
  return static_cast<float>(value);
}

// The characters of a real's token, taken one at a time after examining each.
struct Token {
  std::array<char, kMaxRealToken + 1> text{};  // zeros, with room for the terminating NUL
  std::size_t length = 0;
};

// Takes the next character when the token has room and `accepts` it (end of input
// is accepted by none).
template <typename Predicate>
bool takeInto(Input& in, Token& token, Predicate accepts) {
  if (token.length == kMaxRealToken) return false;
  const int c = peekChar(in);
  if (!accepts(c)) return false;
  token.text[token.length++] = static_cast<char>(c);
  takeChar(in);
  return true;
}

// Gives the token's characters from `length` on back to the input, last first.
void giveBack(Input& in, Token& token, std::size_t length) {
  while (token.length > length) unreadChar(in, token.text[--token.length]);
}

}  // namespace

std::optional<std::int32_t> readTermCount(Input& in) {
  skipWhiteSpace(in);
  const int sign = peekChar(in);
  if (isSign(sign)) {
    takeChar(in);
    skipWhiteSpace(in);
  }
  std::uint64_t value = 0;
  bool anyDigit = false;
  for (int c; isDigit(c = peekChar(in)); takeChar(in)) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    anyDigit = true;
  }
  if (!anyDigit) return std::nullopt;
  if (sign == '-') value = 0 - value;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::optional<float> readReal(Input& in) {
  skipWhiteSpace(in);
  Token token;
  takeInto(in, token, isSign);
  bool anyDigit = false;
  bool anyPoint = false;
  for (;;) {
    if (takeInto(in, token, isDigit)) {
      anyDigit = true;
    } else if (!anyPoint && takeInto(in, token, isPoint)) {
      anyPoint = true;
    } else {
      break;
    }
  }
  if (!anyDigit) {
    giveBack(in, token, 0);
    return std::nullopt;
  }
  const std::size_t mantissaLength = token.length;
  if (takeInto(in, token, isExponentMark)) {
    takeInto(in, token, isSign);
    bool anyExponentDigit = false;
    while (takeInto(in, token, isDigit)) anyExponentDigit = true;
    if (!anyExponentDigit) giveBack(in, token, mantissaLength);
  }
  token.text[token.length] = '\0';  // the text ends with the token, before an exponent mark given back
  // The token is plain decimal, so strtod (in the "C" locale the program keeps)
  // reads it whole, correctly rounded, with overflow to infinity.
  return roundToFloat(std::strtod(token.text.data(), nullptr));
}

char* formatReal(char* out, float value) {
  if (std::signbit(value)) *out++ = '-';
  const float magnitude = std::fabs(value);
  const auto spell = [out](std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
  };
  if (std::isinf(magnitude)) return spell("Infinity");
  if (std::isnan(magnitude)) return spell("NaN");
  if (magnitude == 0.0f) return spell("0");
  // The general form of the widened value; it needs at most 11 characters
  // ("1.17549e-38"), the sign already written.
  return std::to_chars(out, out + kMaxRealText - 1, static_cast<double>(magnitude),
                       std::chars_format::general, 6)
      .ptr;
}

std::string formatReal(float value) {
  std::array<char, kMaxRealText> text;
  return std::string(text.data(), formatReal(text.data(), value));
}

}  // namespace series_solver

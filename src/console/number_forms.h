// The text forms in which the dialogue reads and writes numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/io.h"

namespace series_solver {

// White space between entries: space, tab, line feed, vertical tab, form feed and
// carriage return.
bool isWhiteSpace(int c);

// Reads a signed 32-bit decimal integer. Skips white space, takes an optional sign
// (white space may follow it), then decimal digits, accumulating modulo 2^64; the
// result is the value, negated for "-", reduced to its low 32 bits as two's
// complement (so 4294967298 reads as 2 and 2147483648 as -2147483648). The first
// character that is not a digit stays unread. Fails when no digit comes, end of
// input included; what was skipped and the sign stay taken.
std::optional<std::int32_t> readTermCount(Input& in);

// The longest token readReal takes; the character after it stays unread.
inline constexpr std::size_t kMaxRealToken = 349;

// Reads a single-precision real. Skips white space, then takes the longest token
// of the form [sign] digits-with-at-most-one-point [e|E [sign] digits], at most
// kMaxRealToken characters, with at least one mantissa digit. An exponent mark
// without digits goes back to the input, sign and all. The token's decimal value is
// rounded to double and that double to float (each to nearest, ties to even): too
// large gives an infinity, too small a subnormal or a zero, keeping the sign.
// Without a mantissa digit (end of input included) the read fails and every
// character of the token goes back, so the input is as it was after the white
// space. Input ending right after a token still delivers its value.
std::optional<float> readReal(Input& in);

// Widest text formatReal writes ("-1.17549e-38" and the like are 12 characters).
inline constexpr std::size_t kMaxRealText = 16;

// Writes value as printf's "%g" at precision 6 would write it widened to double,
// except that a set sign bit always gives "-" (so -0 is "-0") and infinities and
// NaNs are spelled "Infinity" and "NaN". Writes at most kMaxRealText characters at
// out and returns the end of what it wrote.
char* formatReal(char* out, float value);
std::string formatReal(float value);

}  // namespace series_solver

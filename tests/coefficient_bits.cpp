// The coefficients the program computes, as bit patterns: the native side of the
// check of the page's table of coefficients (tests/browser/table_check.py).
//
// Usage: coefficient_bits N Y0_BITS DY0_BITS
// y(0) and y'(0) are given as their 32 bits in hexadecimal (3f800000 for 1), so
// that what is checked is the recurrence alone. Prints computeSeriesCoefficients'
// computed entries, one line each: k and the entry's bits as 8 hexadecimal digits.
#include <bit>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "series/coefficients.h"

namespace {

bool parse(const char* text, int base, unsigned long long limit, unsigned long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, base);
  return *text != '\0' && *end == '\0' && errno == 0 && value <= limit;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long n = 0, y0 = 0, dy0 = 0;
  if (argc != 4 || !parse(argv[1], 10, 0xFFFFFFFFull, n) || n < 2 || !parse(argv[2], 16, 0xFFFFFFFFull, y0) ||
      !parse(argv[3], 16, 0xFFFFFFFFull, dy0)) {
    std::fprintf(stderr, "usage: coefficient_bits N Y0_BITS DY0_BITS (N from 2 to 2^32-1, the bits in hexadecimal)\n");
    return 2;
  }
  const auto coefficients = series_solver::computeSeriesCoefficients(
      static_cast<std::size_t>(n), std::bit_cast<float>(static_cast<std::uint32_t>(y0)),
      std::bit_cast<float>(static_cast<std::uint32_t>(dy0)));
  for (std::size_t k = 0; k < coefficients.computedCount; ++k) {
    std::printf("%zu %08" PRIx32 "\n", k, std::bit_cast<std::uint32_t>(coefficients.computed[k]));
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

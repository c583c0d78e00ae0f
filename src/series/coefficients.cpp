#include "series/coefficients.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace series_solver {

float nextCoefficient(float previous, std::size_t k) {
  const std::uint64_t divisor = static_cast<std::uint64_t>(k - 1) * k;
  return static_cast<float>(-static_cast<double>(previous) / static_cast<double>(divisor));
}

void computeSeriesCoefficientsByRecurrence(std::span<float> table) {
  if (table.size() < 3) return;
  table[2] = 0.0f;
  for (std::size_t k = 3; k < table.size(); ++k) table[k] = nextCoefficient(table[k - 3], k);
}

namespace {

// Zero and infinity are the fixed points of the recurrence up to sign: the next
// entry of such a chain is the same value negated, whatever the divisor.
bool isSettled(float value) { return value == 0.0f || std::isinf(value); }

// Fills table[from..] given that table[from-3..from) have settled, so that
// table[k] = -table[k-3] from here on: the entries repeat with period 6.
void repeatSettledPattern(std::span<float> table, std::size_t from) {
  constexpr std::size_t kPeriod = 6;
  // Copies of whole periods grow by doubling up to a block that stays in the
  // first-level cache, which is then copied over the rest of the table.
  constexpr std::size_t kBlock = kPeriod * 1024;
  float* const start = table.data() + from;
  const std::size_t size = table.size() - from;
  for (std::size_t j = 0; j < std::min(kPeriod, size); ++j) {
    const float last = table[from - 3 + j % 3];
    start[j] = (j < 3) ? -last : last;
  }
  std::size_t done = std::min(kPeriod, size);
  while (done < size) {
    const std::size_t chunk = std::min({done, kBlock, size - done});
    std::memcpy(start + done, start + (done < kBlock ? 0 : done - kBlock), chunk * sizeof(float));
    done += chunk;
  }
}

}  // namespace

void computeSeriesCoefficients(std::span<float> table) {
  if (table.size() < 3) return;
  table[2] = 0.0f;
  std::size_t k = 3;
  while (k < table.size() &&
         !(isSettled(table[k - 3]) && isSettled(table[k - 2]) && isSettled(table[k - 1]))) {
    table[k] = nextCoefficient(table[k - 3], k);
    ++k;
  }
  if (k < table.size()) repeatSettledPattern(table, k);
}

bool anyNonZero(std::span<const float, kZeroScanBlock> block) {
  // The magnitude bits are zero exactly for +0 and -0.
  std::uint32_t bits = 0;
  for (const float value : block) bits |= std::bit_cast<std::uint32_t>(value) & 0x7fffffffu;
  return bits != 0;
}

std::size_t findFirstNonZero(std::span<const float> table) {
  std::size_t k = 0;
  while (k + kZeroScanBlock <= table.size() && !anyNonZero(table.subspan(k).first<kZeroScanBlock>())) {
    k += kZeroScanBlock;
  }
  while (k < table.size() && table[k] == 0.0f) ++k;
  return k;
}

}  // namespace series_solver

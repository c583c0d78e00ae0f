#include "series/coefficients.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>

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

// Whether the recurrence only negates `value` from step k on. Zeros, infinities and
// NaNs divided by any divisor give themselves, so once the step at k negates such
// a value bit for bit, every later step does too. (The step is tried rather than
// assumed, so that a signalling NaN, which the first division quietens, counts only
// from then on.)
bool isSettled(float value, std::size_t k) {
  return (value == 0.0f || !std::isfinite(value)) &&
         std::bit_cast<std::uint32_t>(nextCoefficient(value, k)) == std::bit_cast<std::uint32_t>(-value);
}

}  // namespace

SeriesCoefficients computeSeriesCoefficients(std::size_t termCount, float y0, float dy0) {
  assert(termCount >= 2);
  SeriesCoefficients coefficients;
  coefficients.size = termCount;
  float* const a = coefficients.computed.data();
  a[0] = y0;
  a[1] = dy0;
  std::size_t k = 2;
  if (termCount > 2) a[k++] = 0.0f;
  // Runs the recurrence until the three entries before k have settled, so that
  // a_k = -a_{k-3} from k on.
  while (k < termCount && !(isSettled(a[k - 3], k) && isSettled(a[k - 2], k) && isSettled(a[k - 1], k))) {
    assert(k < kMaxComputedEntries);
    if (k == kMaxComputedEntries) break;  // cannot happen for IEEE arithmetic; stays in bounds regardless
    a[k] = nextCoefficient(a[k - 3], k);
    ++k;
  }
  coefficients.computedCount = k;
  if (k < termCount) {
    // a_k = -a_{k-3} from here on: the last three computed entries negated, then as
    // they are.
    for (std::size_t i = 0; i < 3; ++i) {
      coefficients.settled[i] = -a[k - 3 + i];
      coefficients.settled[i + 3] = a[k - 3 + i];
    }
  }
  return coefficients;
}

const float& coefficientAt(const SeriesCoefficients& coefficients, std::size_t k) {
  assert(k < coefficients.size);
  if (k < coefficients.computedCount) return coefficients.computed[k];
  return coefficients.settled[(k - coefficients.computedCount) % kSettledPeriod];
}

std::size_t findNextNonZero(const SeriesCoefficients& coefficients, std::size_t from) {
  // One period past the computed entries shows every value the rest repeats.
  const std::size_t end =
      std::min(coefficients.size, std::max(from, coefficients.computedCount) + kSettledPeriod);
  for (std::size_t k = from; k < end; ++k) {
    if (coefficientAt(coefficients, k) != 0.0f) return k;
  }
  return coefficients.size;
}

}  // namespace series_solver

// Power-series coefficients of the solution of y'' = -x*y about x = 0.
//
// Writing y(x) = sum a_k x^k and equating powers of x gives a_2 = 0 and
// (k-1)*k*a_k = -a_{k-3} for k >= 3, so each coefficient descends from the one
// three places before it. Coefficients are single-precision values; each step
// divides in double precision and rounds the quotient once to single precision.
//
// Every chain of coefficients (k = 0, 1, 2 mod 3) either dies out to zero or stays
// infinite (or NaN) within the first 86 entries, whatever the boundary values. From
// there on the recurrence only flips signs, a_k = -a_{k-3} exactly, so N
// coefficients are described by the entries up to that point and that rule: the
// coefficients are a value of fixed size, whatever N is.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace series_solver {

// a_k from a_{k-3}, for 3 <= k < 2^32: -a_{k-3} / ((k-1)*k), the divisor an exact
// 64-bit product, the quotient rounded to double and then to float (both to
// nearest, ties to even). The divisor converts to double exactly while it is below
// 2^53 (k up to about 9.4e7); past that every chain has long been zero or
// infinite, and the quotient of a zero or an infinity does not depend on it.
float nextCoefficient(float previous, std::size_t k);

// The most entries the recurrence computes: it stops once the three entries before
// the next are zero or non-finite. A chain's entries shrink no slower when it
// starts from a larger magnitude, so the slowest start from the largest float,
// FLT_MAX: a_84 and a_85 are the first zeros of the chains from y(0) and y'(0), and
// the entries a_0 .. a_85 are computed.
inline constexpr std::size_t kMaxComputedEntries = 86;

// Past the computed entries the coefficients repeat with this period:
// a_k = -a_{k-3} = a_{k-6}.
inline constexpr std::size_t kSettledPeriod = 6;

// The coefficients a_0 .. a_{size-1}.
struct SeriesCoefficients {
  std::size_t size = 0;
  // Entries [0, computedCount) as the recurrence gives them; computedCount is size,
  // or the index from which a_k = -a_{k-3} for every k (the three entries before it
  // are then zeros, infinities or NaNs that the recurrence only negates).
  std::size_t computedCount = 0;
  std::array<float, kMaxComputedEntries> computed{};
  // When computedCount < size: the six entries from computedCount on, which then
  // repeat, a_k = settled[(k - computedCount) % 6]. So every entry is a stored float.
  std::array<float, kSettledPeriod> settled{};
};

// The coefficients of `termCount` terms (>= 2, < 2^32) for a_0 = y(0) and
// a_1 = y'(0). Every entry, as coefficientAt gives it, is bit for bit what running
// nextCoefficient for every k gives; the work and the result's size do not depend
// on termCount.
SeriesCoefficients computeSeriesCoefficients(std::size_t termCount, float y0, float dy0);

// a_k, for k < coefficients.size: the stored entry itself, so that the caller gets
// its bits. (A float returned by value passes, on 32-bit x86, through the x87
// register stack, and loading a signalling NaN there makes it quiet.)
const float& coefficientAt(const SeriesCoefficients& coefficients, std::size_t k);

// The first index k >= from whose entry does not compare equal to zero (+0 and -0
// do, a NaN does not), or coefficients.size when there is none. Constant time past
// the computed entries, where the pattern repeats every six.
std::size_t findNextNonZero(const SeriesCoefficients& coefficients, std::size_t from);

// The first entry that is not zero, or coefficients.size.
inline std::size_t findFirstNonZero(const SeriesCoefficients& coefficients) {
  return findNextNonZero(coefficients, 0);
}

// The whole table, filled by running the recurrence for every entry: the reference
// that the value above is checked and measured against. table[0] and table[1] hold
// y(0) and y'(0) and stay as they are.
void computeSeriesCoefficientsByRecurrence(std::span<float> table);

}  // namespace series_solver

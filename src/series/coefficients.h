// Power-series coefficients of the solution of y'' = -x*y about x = 0.
//
// Writing y(x) = sum a_k x^k and equating powers of x gives a_2 = 0 and
// (k-1)*k*a_k = -a_{k-3} for k >= 3, so each coefficient descends from the one
// three places before it. The table stores single-precision values; each step
// divides in double precision and rounds the quotient once to single precision.
#pragma once

#include <cstddef>
#include <span>

namespace series_solver {

// a_k from a_{k-3}, for 3 <= k < 2^32: -a_{k-3} / ((k-1)*k), the divisor an exact
// 64-bit product, the quotient rounded to double and then to float (both to
// nearest, ties to even). The divisor converts to double exactly while it is below
// 2^53 (k up to about 9.4e7); past that every chain has long been zero or
// infinite, and the quotient of a zero or an infinity does not depend on it.
float nextCoefficient(float previous, std::size_t k);

// Fills table[2..] given table[0] = y(0) and table[1] = y'(0), which stay as they
// are; needs table.size() >= 2 and < 2^32. Each entry is bit-identical to running
// nextCoefficient for every k, but the recurrence runs only until the three chains
// (k = 0, 1, 2 mod 3) have settled into zero or infinity, usually within 85
// entries; from there on a_k = -a_{k-3} exactly, a pattern of period 6 that is
// copied at memory speed.
void computeSeriesCoefficients(std::span<float> table);

// The same table by running the recurrence for every entry: the reference that the
// fast fill is checked and measured against.
void computeSeriesCoefficientsByRecurrence(std::span<float> table);

// Index of the first entry that does not compare equal to zero (+0 and -0 do, a NaN
// does not), or table.size() when there is none.
std::size_t findFirstNonZero(std::span<const float> table);

// True when some entry of the block is not +0 or -0. Branch-free over a block of
// fixed size so that the compiler vectorises it; the scan above and the series
// writer use it to step over runs of zeros.
inline constexpr std::size_t kZeroScanBlock = 64;
bool anyNonZero(std::span<const float, kZeroScanBlock> block);

}  // namespace series_solver

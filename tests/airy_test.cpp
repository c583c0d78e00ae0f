// The computed series against the exact solutions of y'' = -x*y, which are Airy
// functions of -x: with y(0) = Ai(0) and y'(0) = -Ai'(0) the solution is Ai(-x),
// with y(0) = Bi(0) and y'(0) = -Bi'(0) it is Bi(-x) (d/dx Ai(-x) = -Ai'(-x)).
// Boost.Math evaluates them independently of the recurrence.
#include <gtest/gtest.h>

#include <boost/math/special_functions/airy.hpp>
#include <cmath>
#include <limits>
#include <vector>

#include "series/coefficients.h"

namespace series_solver {
namespace {

struct Solution {
  const char* name;
  double (*exact)(double x);  // y(x)
  double y0;
  double dy0;
};

// Compares the float series of n terms at x with the exact solution. The error may
// be no more than
// - the truncation: the tail sum over k >= n of |a_k| x^k of the exact series,
//   bounded by its first three terms over 1 - r, where r = x^3 / ((n+1)(n+2)) bounds
//   the ratio |a_{k+3} x^{k+3}| / |a_k x^k| from there on;
// - the float rounding: a_k passes through k/3 + 1 roundings to float, each with a
//   relative error of at most 2^-24, so it is off by at most (k/3 + 1) 2^-24 |a_k|
//   (with a little room for the double steps and the summation).
void expectWithinBounds(const Solution& solution, std::size_t n, double x) {
  const SeriesCoefficients coefficients =
      computeSeriesCoefficients(n, static_cast<float>(solution.y0), static_cast<float>(solution.dy0));

  std::vector<double> exact(n + 3);
  exact[0] = solution.y0;
  exact[1] = solution.dy0;
  exact[2] = 0.0;
  for (std::size_t k = 3; k < exact.size(); ++k) exact[k] = -exact[k - 3] / static_cast<double>((k - 1) * k);

  double series = 0.0;
  double roundingBound = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const double power = std::pow(x, static_cast<double>(k));
    series += static_cast<double>(coefficientAt(coefficients, k)) * power;
    roundingBound += static_cast<double>(k / 3 + 1) * 0x1p-24 * 1.01 * std::fabs(exact[k]) * power;
  }
  double tail = 0.0;
  for (std::size_t k = n; k < n + 3; ++k) tail += std::fabs(exact[k]) * std::pow(x, static_cast<double>(k));
  const double ratio = x * x * x / static_cast<double>((n + 1) * (n + 2));
  ASSERT_LT(ratio, 1.0);
  const double truncationBound = tail / (1.0 - ratio);

  const double error = std::fabs(series - solution.exact(x));
  EXPECT_LE(error, truncationBound + roundingBound + 1e-12)
      << solution.name << " n=" << n << " x=" << x << ": truncation bound " << truncationBound
      << ", rounding bound " << roundingBound;
}

TEST(AiryOracle, SeriesApproachesAiAndBiOfMinusX) {
  using boost::math::airy_ai;
  using boost::math::airy_ai_prime;
  using boost::math::airy_bi;
  using boost::math::airy_bi_prime;
  const Solution solutions[] = {
      {"Ai(-x)", [](double x) { return airy_ai(-x); }, airy_ai(0.0), -airy_ai_prime(0.0)},
      {"Bi(-x)", [](double x) { return airy_bi(-x); }, airy_bi(0.0), -airy_bi_prime(0.0)},
  };
  const std::size_t termCounts[] = {10, 16, 25};
  for (const Solution& solution : solutions) {
    for (const std::size_t n : termCounts) {
      for (const double x : {0.5, 1.0, 2.0}) expectWithinBounds(solution, n, x);
    }
  }
}

}  // namespace
}  // namespace series_solver

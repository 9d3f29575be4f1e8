// The regression-quantile simplex on small designs: the residuals are y - X b
// whatever the signs of y, the objective is the check function of them, the
// extreme quantiles give envelopes, a dependent column is set aside, and
// the pivot limit ends the search.
#include "engine/commands/robust/quantile_simplex.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vk::real;
using vec = std::vector<real>;

const real tol = VK_R(1e-10);

// Nine points around y = 2 - x with uneven errors; column 1 x, column 2 ones.
const vec xs = {1, 2, 3, 4, 5, 6, 7, 8, 9};
const vec ys = {1.5, -0.5, -0.2, -2.5, -2.0, -4.7, -4.2, -6.9, -6.0};

vec design(int extra_copy) {
  vec X;
  for (real x : xs) X.push_back(x);
  for (std::size_t i = 0; i < xs.size(); ++i) X.push_back(1);
  if (extra_copy)
    for (real x : xs) X.push_back(2 * x);
  return X;
}

real check_objective(const vec& res, real theta) {
  real s = 0;
  for (real e : res) s += e >= 0 ? theta * e : (theta - 1) * e;
  return s;
}

TEST(QuantileSimplex, ResidualsAndObjectiveAtEveryQuantile) {
  const vec X = design(0);
  const std::int64_t n = 9;
  for (real theta : {VK_R(0.0), VK_R(0.25), VK_R(0.5), VK_R(0.8), VK_R(1.0)}) {
    SCOPED_TRACE(static_cast<double>(theta));
    vk::quantile_fit f = vk::RQ(n, 2, X.data(), n, ys.data(), theta, tol, 1000);
    ASSERT_LE(f.exit_code, 1);
    int below = 0, above = 0;
    for (std::int64_t i = 0; i < n; ++i) {
      const real e = ys[i] - (f.beta[0] * xs[i] + f.beta[1]);
      EXPECT_LT(vk::fabs(f.res[i] - e), 1e-12);
      below += e < -1e-12 ? 1 : 0;
      above += e > 1e-12 ? 1 : 0;
    }
    EXPECT_LT(vk::fabs(f.objective - check_objective(f.res, theta)), 1e-12);
    // At most n theta points below the plane and n (1 - theta) above it.
    EXPECT_LE(below, static_cast<double>(theta * n) + 1e-9);
    EXPECT_LE(above, static_cast<double>((1 - theta) * n) + 1e-9);
    EXPECT_EQ(f.rank, 2);
  }
}

TEST(QuantileSimplex, LeastAbsoluteErrorsObjectiveIsHalfTheSum) {
  const vec X = design(0);
  vk::quantile_fit f = vk::RQ(9, 2, X.data(), 9, ys.data(), VK_R(0.5), tol, 1000);
  ASSERT_EQ(f.exit_code, 1);
  real sae = 0;
  for (real e : f.res) sae += vk::fabs(e);
  EXPECT_LT(vk::fabs(f.objective - sae / 2), 1e-12);
}

TEST(QuantileSimplex, DependentColumnIsSetAside) {
  const vec X = design(1), X2 = design(0);
  vk::quantile_fit f = vk::RQ(9, 3, X.data(), 9, ys.data(), VK_R(0.5), tol, 1000);
  vk::quantile_fit g = vk::RQ(9, 2, X2.data(), 9, ys.data(), VK_R(0.5), tol, 1000);
  EXPECT_EQ(f.exit_code, 0);
  EXPECT_EQ(f.rank, 2);
  int zero = 0;
  for (real b : f.beta) zero += b == 0 ? 1 : 0;
  EXPECT_GE(zero, 1);
  EXPECT_LT(vk::fabs(f.objective - g.objective), 1e-10);
}

TEST(QuantileSimplex, PivotLimitAndEmptyDesign) {
  const vec X = design(0);
  EXPECT_EQ(vk::RQ(9, 2, X.data(), 9, ys.data(), VK_R(0.5), tol, 1).exit_code, 6);
  EXPECT_EQ(vk::RQ(0, 2, X.data(), 9, ys.data(), VK_R(0.5), tol, 10).exit_code, 5);
  EXPECT_EQ(vk::RQ(9, 0, X.data(), 9, ys.data(), VK_R(0.5), tol, 10).exit_code, 5);
}

}  // namespace

// The sandwich covariance: the kernel-weighted meat of the scores, the
// product with the bread, and the consistent covariance of a regression on
// cases small enough to work out by hand.
#include "engine/estimation/sandwich.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/packed_index.hpp"

namespace vk::test {
namespace {

double d(real x) { return static_cast<double>(x); }
constexpr double sandwich_tol = 1e-12;

TEST(Sandwich, MeatSumsTheWeightedAutocovariancesOfTheScores) {
  // Two scores over four rows, g1 = (1, 2, 3, 4), g2 = (1, -1, 1, -1).
  const std::vector<real> g{1, 2, 3, 4, 1, -1, 1, -1};
  struct row {
    int first, last;
    real w1, w2;
    double m11, m12, m22;
  } cases[] = {
      // Lag 0: sums of products.
      {0, 0, 0, 0, 30, -2, 4},
      // Lag 1 alone, weight 1/2: 2 * 0.5 * (2 + 6 + 12) = 20; the cross
      // term 0.5 * sum (g1_t g2_{t-1} + g1_{t-1} g2_t) = 0.5 * ((2 - 1) + (-3 + 2) + (4 - 3));
      // 2 * 0.5 * (-3) = -3.
      {1, 1, VK_R(0.5), 0, 20, 0.5, -3},
      // Lags 0 to 2 with weights 2/3 and 1/3.
      {0, 2, VK_R(2.0) / 3, VK_R(1.0) / 3, 30 + 2 * 20.0 * 2 / 3 + 2 * 11.0 / 3,
       -2 + 1.0 * 2 / 3 - 2.0 / 3, 4 - 2 * 3.0 * 2 / 3 + 2 * 2.0 / 3},
  };
  for (const row& c : cases) {
    std::vector<real> meat(3, 0);
    est::add_hac_terms(meat, g, 4, 2, c.first, c.last, {1, c.w1, c.w2});
    SCOPED_TRACE(c.last);
    EXPECT_NEAR(d(meat[packed_at(1, 1)]), c.m11, sandwich_tol);
    EXPECT_NEAR(d(meat[packed_at(1, 2)]), c.m12, sandwich_tol);
    EXPECT_NEAR(d(meat[packed_at(2, 2)]), c.m22, sandwich_tol);
  }
}

TEST(Sandwich, ProductOfBreadAndMeat) {
  // A = [[2, 1], [1, 3]], M = [[1, 0], [0, 2]]: A M A = [[6, 8], [8, 19]].
  const std::vector<real> h = est::sandwich({2, 1, 3}, {1, 0, 2}, 2);
  ASSERT_EQ(h.size(), 3u);
  EXPECT_NEAR(d(h[packed_at(1, 1)]), 6, sandwich_tol);
  EXPECT_NEAR(d(h[packed_at(1, 2)]), 8, sandwich_tol);
  EXPECT_NEAR(d(h[packed_at(2, 2)]), 19, sandwich_tol);
  // The meat equal to the inverse of the bread gives the bread back.
  const std::vector<real> back = est::sandwich({2, 1, 3}, {VK_R(0.6), VK_R(-0.2), VK_R(0.4)}, 2);
  const double want[] = {2, 1, 3};
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(d(back[static_cast<std::size_t>(i)]), want[i], sandwich_tol);
}

TEST(Sandwich, RegressionOnAConstant) {
  // y = constant + e with e = (1, -1, 2, -2): (X'X)^-1 = 1/4, the White
  // meat sum e^2 = 10, the autocovariance sums -7 (lag 1) and 4 (lag 2).
  // Stacked in two blocks, observation t owns rows t and t + 2: its score
  // is e_t + e_{t+2}, (3, -3).
  const std::vector<real> X{1, 1, 1, 1, 0}, e{1, -1, 2, -2};
  struct row {
    int lags, stacked;
    double var;
  } cases[] = {{0, 1, 10.0 / 16},
               {1, 1, (10 - 7.0) / 16},
               {2, 1, (10 - 2 * 7.0 * 2 / 3 + 2 * 4.0 / 3) / 16},
               {0, 2, 18.0 / 16},
               {1, 2, (18 - 9.0) / 16}};
  for (const row& c : cases) {
    const std::vector<real> v =
        est::regression_sandwich({VK_R(0.25)}, X, 5, 4, 1, e, c.lags, c.stacked);
    EXPECT_NEAR(d(v[0]), c.var, sandwich_tol) << "lags " << c.lags << " stacked " << c.stacked;
  }
}

TEST(Sandwich, KernelWeightsAndLagLength) {
  struct row {
    const char* kernel;
    int j, L;
    double w;
  } cases[] = {{"BARTLETT", 1, 1, 0.5}, {"BARTLETT", 2, 2, 1.0 / 3},
               {"PARZEN", 1, 1, 0.25},  {"PARZEN", 1, 3, 1 - 6.0 / 16 + 6.0 / 64},
               {"TUKEY", 1, 1, 0.5},    {"TRUNC", 3, 4, 1},
               {"HETCOV", 1, 1, 1}};
  for (const row& c : cases)
    EXPECT_NEAR(d(est::hac_kernel_weight(c.kernel, c.j, c.L)), c.w, sandwich_tol)
        << c.kernel << c.j;
  // The quadratic spectral kernel near 0 is near 1 and falls below 0 past
  // x = 1.
  EXPECT_NEAR(d(est::hac_kernel_weight("QS", 1, 99)), 1, 1e-3);
  EXPECT_LT(d(est::hac_kernel_weight("QS", 3, 1)), 0);
  EXPECT_TRUE(est::is_hac_kernel("QS"));
  EXPECT_FALSE(est::is_hac_kernel("IDENTITY"));
  // 4 (n / 100)^r, rounded: at n = 100 every kernel takes 4 lags.
  for (const char* k : {"BARTLETT", "PARZEN", "QS", "TRUNC"})
    EXPECT_EQ(est::hac_automatic_lag(k, 100), 4) << k;
  EXPECT_EQ(est::hac_automatic_lag("BARTLETT", 1000), 7);  // 4 * 10^(2/9) = 6.68
}

}  // namespace
}  // namespace vk::test

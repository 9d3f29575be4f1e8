// Exact Durbin-Watson p-values and critical value against Imhof's formula
// integrated in R (tests/data/diagnostics/exact_dw.R) on diag30.txt.
#include "engine/regress/exact_durbin_watson.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../expr/expr_fixture.hpp"

namespace vk::test {
namespace {

class ExactDurbinWatsonTest : public ExprFixture {
 protected:
  void SetUp() override {
    ExprFixture::SetUp();
    std::ifstream in(std::string(VK_TEST_DATA_DIR) + "/diagnostics/diag30.txt");
    double yv, x1, x2;
    std::vector<real> c1, c2;
    while (in >> yv >> x1 >> x2) {
      y.push_back(static_cast<real>(yv));
      c1.push_back(static_cast<real>(x1));
      c2.push_back(static_cast<real>(x2));
    }
    n = static_cast<int>(y.size());
    x = c1;
    x.insert(x.end(), c2.begin(), c2.end());
    x.insert(x.end(), static_cast<std::size_t>(n), VK_R(1.0));
  }
  std::vector<real> x, y;
  int n = 0;
};

TEST_F(ExactDurbinWatsonTest, PValuesAndCriticalValueMatchImhof) {
  ASSERT_EQ(n, 30);
  const exact_dw_result r = exact_durbin_watson(x, n, 3, y, 0, VK_R(0.05));
  ASSERT_TRUE(r.ok);
  EXPECT_NEAR(static_cast<double>(r.dw), 1.7173784184, 1e-9);
  ASSERT_EQ(r.lambda.size(), 27u);
  const auto [lo, hi] = std::minmax_element(r.lambda.begin(), r.lambda.end());
  EXPECT_NEAR(static_cast<double>(*hi), 3.98685645, 1e-7);
  EXPECT_NEAR(static_cast<double>(*lo), 0.04230301, 1e-7);
  // Imhof's integral carries a 1e-5 tolerance.
  EXPECT_NEAR(static_cast<double>(r.p_positive), 0.22897314, 1e-4);
  EXPECT_NEAR(static_cast<double>(r.p_negative), 0.77102686, 1e-4);
  EXPECT_NEAR(static_cast<double>(r.critical), 1.409438, 1e-3);
  EXPECT_LT(r.critical_steps, 60);
}

TEST_F(ExactDurbinWatsonTest, UnreachableLevelStopsAndInvalidInputIsRefused) {
  // A level above 1 cannot be reached: the search ends at its step limit
  // with the trial point pressed against the upper bound 4.
  const exact_dw_result r = exact_durbin_watson(x, n, 3, y, 0, VK_R(1.5));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.critical_steps, 59);
  EXPECT_NEAR(static_cast<double>(r.critical), 4.0, 1e-6);
  struct bad_case {
    int n, k;
    real rho;
  };
  for (const bad_case& c :
       {bad_case{n, 3, VK_R(1.0)}, bad_case{n, 3, VK_R(-1.5)}, bad_case{3, 3, VK_R(0.0)}}) {
    EXPECT_FALSE(exact_durbin_watson(x, c.n, c.k, y, c.rho).ok) << c.n << " " << c.k;
  }
}

}  // namespace
}  // namespace vk::test

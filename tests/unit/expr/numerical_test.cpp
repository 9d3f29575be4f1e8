// Romberg extrapolation step and the grouped response-curve model.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/expr/grouped_model.hpp"
#include "engine/expr/interpreter.hpp"
#include "engine/numlib/quasi_newton.hpp"
#include "expr_fixture.hpp"

namespace vk::test {
namespace {

using namespace vk::expr;

TEST(Romberg, NevilleIsExactForPolynomials) {
  // Five points of a quartic: the interpolant is the quartic itself.
  auto f = [](real x) { return 3 - 2 * x + x * x * x - VK_R(0.5) * x * x * x * x; };
  const real xs[] = {1, VK_R(0.25), VK_R(0.0625), VK_R(0.015625), VK_R(0.00390625)};
  real ys[5];
  for (int i = 0; i < 5; ++i) ys[i] = f(xs[i]);
  real y = 0, err = 0;
  RMBEXT(xs, ys, 5, VK_R(0.0), y, err);
  EXPECT_NEAR(static_cast<double>(y), 3.0, 1e-13);
  RMBEXT(xs, ys, 5, VK_R(0.5), y, err);
  EXPECT_NEAR(static_cast<double>(y), static_cast<double>(f(VK_R(0.5))), 1e-13);
}

class GroupedModelTest : public ExprFixture {
 protected:
  void SetUp() override {
    ExprFixture::SetUp();
    grouped_model_reset();
    // Two groups of three observations: response, regressor, level, size,
    // start mark.
    const double y[] = {4.1, 3.2, 2.9, 6.0, 5.1, 4.4};
    const double z[] = {1.0, 2.0, 3.0, 1.0, 2.0, 4.0};
    for (int t = 0; t < 6; ++t) {
      D(t, 1) = static_cast<real>(y[t]);
      D(t, 2) = static_cast<real>(z[t]);
      D(t, 3) = t < 3 ? 4 : 6;
      D(t, 4) = t == 0 || t == 3 ? 3 : 0;
      D(t, 5) = t == 0 || t == 3 ? 1 : 2;
    }
  }
  real& D(int t, int c) { return data[static_cast<std::size_t>((c - 1) * 6 + t)]; }
  real data[30] = {};
};

TEST_F(GroupedModelTest, LikelihoodMatchesDirectComputation) {
  const real p[] = {VK_R(0.5), VK_R(0.2), VK_R(4.0), VK_R(6.0)};
  double ssr = 0;
  for (int t = 0; t < 6; ++t) {
    const double v = t < 3 ? 4.0 : 6.0, a = 0.5, e = 0.2;
    const double c = (20 * e * std::pow(50.0, -a) + v) /
                     (1 + (20 * e / v) * std::pow(static_cast<double>(D(t, 2)), -a));
    const double r = static_cast<double>(D(t, 1)) - c;
    ssr += r * r;
  }
  const double expected = 0.5 * 6 * std::log(6.2831853071796 * ssr / 6) + 0.5 * 6;
  EXPECT_NEAR(static_cast<double>(MINCBK(p, data, 6, 2)), expected, 1e-12);
}

TEST_F(GroupedModelTest, WholeSampleFitsEachGroupLevel) {
  const real b[] = {VK_R(0.5), VK_R(0.2)};
  real value = 0, msq = 0;
  MINDRV(2, 2, b, data, 6, 0, value, msq);
  // The fitted levels are in column 3, constant within each group, and the
  // likelihood is the concentrated one at those levels.
  EXPECT_EQ(D(0, 3), D(2, 3));
  EXPECT_EQ(D(3, 3), D(5, 3));
  const real p[] = {b[0], b[1], D(0, 3), D(3, 3)};
  EXPECT_NEAR(static_cast<double>(value), static_cast<double>(MINCBK(p, data, 6, 2)), 1e-12);
  // Each level minimises its group's sum of squares: moving it raises it.
  for (int g : {0, 3}) {
    real x = D(g, 3);
    const real s0 = MINHLP(&x, data, 6, 1, g + 1, g + 3, b);
    real xp = x + VK_R(0.01), xm = x - VK_R(0.01);
    EXPECT_GT(MINHLP(&xp, data, 6, 1, g + 1, g + 3, b), s0);
    EXPECT_GT(MINHLP(&xm, data, 6, 1, g + 1, g + 3, b), s0);
  }
  // A negative code gives the fitted value of one observation.
  real fitted = 0;
  MINDRV(-2, 2, b, data, 6, 2, fitted, msq);
  EXPECT_NEAR(static_cast<double>(fitted),
              static_cast<double>(response_curve(D(1, 2), D(1, 3), b[0], b[1])), 1e-14);
  captured();
}

}  // namespace
}  // namespace vk::test

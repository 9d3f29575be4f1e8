// The built-in MLE densities: the digamma and trigamma functions at known
// values, and for every type the analytic gradient against central
// differences of the likelihood and the closed-form second derivatives
// against central differences of the gradient, on one small data set.
#include "engine/commands/nonlin/densities.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using vk::real;
namespace nl = vk::nl;

real rel(real a, real b) { return vk::fabs(a - b) / std::max(real(1), vk::fabs(b)); }

TEST(Densities, DigammaAndTrigammaAtKnownValues) {
  const real pi = VK_R(3.141592653589793238462643383279503);
  const real gamma = VK_R(0.5772156649015328606065120900824024);
  const real ln2 = VK_R(0.6931471805599453094172321214581766);
  EXPECT_LT(rel(nl::digamma(1), -gamma), 1e-14);
  EXPECT_LT(rel(nl::digamma(VK_R(0.5)), -gamma - 2 * ln2), 1e-14);
  EXPECT_LT(rel(nl::trigamma(1), pi * pi / 6), 1e-14);
  EXPECT_LT(rel(nl::trigamma(VK_R(0.5)), pi * pi / 2), 1e-14);
  // Far out the series alone: psi'(x) - psi'(x + 1) = 1/x^2.
  const real x = VK_R(23.7);
  EXPECT_LT(rel(nl::trigamma(x) - nl::trigamma(x + 1), 1 / (x * x)), 1e-12);
}

// y in (0, 1) serves every type; the mean 0.2 + 0.05 x is inside (0, 1).
nl::density_data fixture(int code) {
  nl::density_data d;
  d.code = code;
  d.m = 2;
  d.nobs = 6;
  d.x = {1, 2, 3, 4, 5, 6, 1, 1, 1, 1, 1, 1};
  d.y = {VK_R(0.2), VK_R(0.35), VK_R(0.5), VK_R(0.3), VK_R(0.6), VK_R(0.45)};
  d.w = {1, 2, 1, VK_R(0.5), 1, VK_R(1.5)};
  d.wsum = 7;
  if (code == nl::d_mbeta) d.q = 1;
  return d;
}

struct point {
  int code;
  std::vector<real> p;  // the index coefficients, then the own parameters
};

// Inside each type's domain (EDGE's expansion stays positive there).
const std::vector<point> points = {
    {nl::d_weibull, {VK_R(0.05), VK_R(0.2), VK_R(1.7)}},
    {nl::d_exp, {VK_R(0.05), VK_R(0.2)}},
    {nl::d_gamma, {VK_R(0.05), VK_R(0.2), VK_R(2.5)}},
    {nl::d_gambot, {VK_R(0.05), VK_R(0.2), VK_R(0.1), VK_R(1.2)}},
    {nl::d_weibot, {VK_R(0.05), VK_R(0.2), VK_R(0.1), VK_R(1.5)}},
    {nl::d_gg, {VK_R(0.05), VK_R(0.2), VK_R(1.3), VK_R(1.8)}},
    {nl::d_halfnorm, {VK_R(0.05), VK_R(0.2)}},
    {nl::d_lognorm, {VK_R(0.05), VK_R(0.2), VK_R(0.6)}},
    {nl::d_beta, {VK_R(0.05), VK_R(0.2), 3}},
    {nl::d_edge, {VK_R(0.05), VK_R(0.2), VK_R(0.2), VK_R(0.3), VK_R(0.1)}},
    {nl::d_eweibull, {VK_R(0.05), VK_R(0.2), VK_R(0.3)}},
    {nl::d_extremev, {VK_R(0.05), VK_R(0.2)}},
    {nl::d_egamma, {VK_R(0.05), VK_R(0.2), VK_R(1.5)}},
    {nl::d_egg, {VK_R(0.05), VK_R(0.2), VK_R(1.4), VK_R(0.3)}},
    {nl::d_poisson, {VK_R(0.05), VK_R(0.2)}},
    {nl::d_epoisson, {VK_R(0.05), VK_R(0.2)}},
    {nl::d_ebeta, {VK_R(0.1), VK_R(0.3), VK_R(0.2), VK_R(0.9)}},
    {nl::d_mbeta, {VK_R(0.3), VK_R(-1.2), VK_R(0.4), VK_R(1.1)}},
};

TEST(Densities, AnalyticGradientMatchesDifferences) {
  for (const point& pt : points) {
    if (!nl::analytic_gradient(pt.code)) continue;
    nl::density_data d = fixture(pt.code);
    std::vector<real> p = pt.p, g(p.size());
    real f = 0;
    ASSERT_TRUE(nl::density_value(d, p.data(), f, g.data())) << nl::density_words[pt.code];
    for (std::size_t k = 0; k < p.size(); ++k) {
      const real h = VK_R(1e-6), pk = p[k];
      real fp = 0, fm = 0;
      p[k] = pk + h;
      ASSERT_TRUE(nl::density_value(d, p.data(), fp, nullptr));
      p[k] = pk - h;
      ASSERT_TRUE(nl::density_value(d, p.data(), fm, nullptr));
      p[k] = pk;
      EXPECT_LT(rel(g[k], (fp - fm) / (2 * h)), 1e-6)
          << nl::density_words[pt.code] << " parameter " << k + 1;
    }
  }
}

TEST(Densities, ClosedFormSecondDerivativesMatchDifferencedGradient) {
  for (const point& pt : points) {
    if (!nl::has_information(pt.code)) continue;
    nl::density_data d = fixture(pt.code);
    const int K = static_cast<int>(pt.p.size());
    std::vector<real> p = pt.p, H(static_cast<std::size_t>(K) * (K + 1) / 2), gp(p.size()),
                      gm(p.size());
    real f = 0;
    ASSERT_TRUE(nl::density_value(d, p.data(), f, nullptr, nullptr, H.data()))
        << nl::density_words[pt.code];
    for (int j = 0; j < K; ++j) {
      const real h = VK_R(1e-5), pj = p[j];
      p[j] = pj + h;
      ASSERT_TRUE(nl::density_value(d, p.data(), f, gp.data()));
      p[j] = pj - h;
      ASSERT_TRUE(nl::density_value(d, p.data(), f, gm.data()));
      p[j] = pj;
      for (int i = 0; i <= j; ++i)
        EXPECT_LT(rel(H[static_cast<std::size_t>(j) * (j + 1) / 2 + i], (gp[i] - gm[i]) / (2 * h)),
                  1e-6)
            << nl::density_words[pt.code] << " element " << i + 1 << "," << j + 1;
    }
  }
}

// A mean at or below zero leaves the positive types without a value (and
// without second derivatives), never an infinite one.
TEST(Densities, MeanAtZeroHasNoValue) {
  for (int code : {nl::d_exp, nl::d_gamma, nl::d_poisson}) {
    nl::density_data d = fixture(code);
    std::vector<real> p = {VK_R(-0.2), VK_R(0.2), VK_R(2.5)};
    std::vector<real> H(6);
    real f = 0;
    EXPECT_FALSE(nl::density_value(d, p.data(), f, nullptr, nullptr, H.data()))
        << nl::density_words[code];
    EXPECT_GT(d.negative_means, 0);
  }
}

}  // namespace

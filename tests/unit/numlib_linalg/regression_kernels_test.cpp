// Gram-Schmidt regression, moment transforms, cross products and dot
// product, against exact rational references
// (tests/data/numlib_linalg/make_exact.py) and hand-computed cases.
#include "engine/numlib/regression_kernels.hpp"

#include "linalg_support.hpp"

using namespace linalg_test;

namespace {

// Lays out regressors then y in a block with one work row and `extra`
// spare rows below it.
std::vector<real> gs_block(const std::vector<real>& x, const std::vector<real>& y, int n, int k,
                           int extra, int& lda) {
  lda = n + 1 + extra;
  std::vector<real> blk(static_cast<std::size_t>(lda) * (k + 1), VK_R(0.0));
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < n; ++i) blk[j * lda + i] = x[j * n + i];
  for (int i = 0; i < n; ++i) blk[k * lda + i] = y[i];
  return blk;
}

// Modified Gram-Schmidt: coefficient errors within 100 eps cond(X'X).
TEST(GramSchmidtRegression, MatchesExactLeastSquares) {
  for (const auto& c : cases_of("exact_systems.txt", "ls")) {
    SCOPED_TRACE(c.name);
    const int n = c.dims[0], k = c.dims[1];
    std::vector<real> xtx(k * k);
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j) {
        real s = 0;
        for (int t = 0; t < n; ++t) s += c["x"][i * n + t] * c["x"][j * n + t];
        xtx[j * k + i] = s;
      }
    const real tol = 100 * eps() * condition(xtx, c["cov"], k);
    for (int extra : {0, 8}) {
      int lda = 0;
      std::vector<real> blk = gs_block(c["x"], c["y"], n, k, extra, lda);
      const int b = n + 1, cols = k + 1;
      int collin = -1;
      vk::GSREG(blk.data(), b, cols, lda, true, collin);
      EXPECT_EQ(collin, 0);
      std::vector<real> beta(k), cov;
      for (int j = 0; j < k; ++j) beta[j] = blk[j * lda + (b - 2)];
      EXPECT_LT(rel_error(beta.data(), c["beta"]), tol);
      EXPECT_LT(vk::fabs(blk[k * lda + (b - 1)] - c["sse"][0]) / c["sse"][0], tol);
      for (int j = 0; j < k; ++j)
        for (int i = 0; i <= j; ++i) cov.push_back(blk[j * lda + i]);
      EXPECT_LT(rel_error(cov.data(), packed(c["cov"], k)), tol);
    }
  }
}

TEST(GramSchmidtRegression, EdgeCases) {
  int lda = 0, collin = -1;
  // Exactly as many observations as regressors: exact fit, no covariance.
  {
    std::vector<real> blk = gs_block({1, 1, 1, 2}, {3, 5}, 2, 2, 0, lda);
    std::vector<real> before = blk;
    vk::GSREG(blk.data(), 3, 3, lda, true, collin);
    EXPECT_EQ(collin, 0);
    EXPECT_LT(vk::fabs(blk[0 * lda + 1] - 1) + vk::fabs(blk[1 * lda + 1] - 2), 16 * eps());
    EXPECT_LT(vk::fabs(blk[2 * lda + 2]), 64 * eps());  // residual sum of squares
  }
  // An exact multiple of an earlier regressor: collinearity word 2 and,
  // with the covariance switch, the inversion-failure line.
  {
    std::vector<real> blk = gs_block({1, 2, 3, 4, 2, 4, 6, 8}, {1, 0, 2, 1}, 4, 2, 0, lda);
    const std::string out = capture([&] { vk::GSREG(blk.data(), 5, 3, lda, true, collin); });
    EXPECT_EQ(collin, 2);
    EXPECT_NE(out.find(" ...ERROR..MATRIX INVERSION FAILED IN ROW    2"), std::string::npos);
    std::vector<real> again = gs_block({1, 2, 3, 4, 2, 4, 6, 8}, {1, 0, 2, 1}, 4, 2, 0, lda);
    const std::string none = capture([&] { vk::GSREG(again.data(), 5, 3, lda, false, collin); });
    EXPECT_EQ(collin, 2);
    EXPECT_EQ(none, "");
    // The coefficient of the collinear column on the first: 2.
    EXPECT_LT(vk::fabs(again[0 * lda + 3] - 2), 8 * eps());
  }
  // A first regressor of zeros: collinearity word 1.
  {
    std::vector<real> blk = gs_block({0, 0, 0, 1, 2, 3}, {1, 2, 4}, 3, 2, 0, lda);
    vk::GSREG(blk.data(), 4, 3, lda, false, collin);
    EXPECT_EQ(collin, 1);
  }
  // No regressors: d(1) is the sum of squares of y.
  {
    std::vector<real> blk{1, 2, 3, 0};
    vk::GSREG(blk.data(), 4, 1, 4, true, collin);
    EXPECT_EQ(collin, 0);
    EXPECT_EQ(blk[3], 14);
  }
  // Fewer observations than regressors.
  {
    std::vector<real> blk(12, 1);
    const std::string out = capture([&] { vk::GSREG(blk.data(), 2, 4, 3, true, collin); });
    EXPECT_EQ(collin, 999);
    EXPECT_NE(out.find(" ...ERROR..FEWER OBSERVATIONS THAN VARIABLES:"), std::string::npos);
  }
  // A well-scaled regression on tiny numbers is not collinear.
  {
    const real s = VK_R(1e-10);
    std::vector<real> blk =
        gs_block({s, s, s, s, 1 * s, 2 * s, 3 * s, 5 * s}, {s, 3 * s, 4 * s, 7 * s}, 4, 2, 0, lda);
    vk::GSREG(blk.data(), 5, 3, lda, true, collin);
    EXPECT_EQ(collin, 0);
  }
}

TEST(MomentKernels, ModesCrossProductsAndDot) {
  // A = [[4, 2], [2, 9]] packed; x = (1, 2); w = (4, 9).
  const std::vector<real> a{4, 2, 9}, x{1, 2}, w{4, 9}, wz{0, 9};
  struct mode_case {
    int mode;
    real s;
    std::vector<real> want;
    bool zero_weight;
  };
  const real third = VK_R(1.0) / 3;
  const std::vector<mode_case> cases = {
      {1, 2, {2, -2, 1}, false},
      {9, 2, {2, -2, 1}, false},
      {2, 1, {5, 4, 13}, false},
      {3, 2, {2, 1, VK_R(4.5)}, false},
      {4, 1, {1, third, 1}, false},
      {4, 2, {VK_R(0.5), third / 2, VK_R(0.5)}, false},
      {5, 1, {VK_R(0.8), 2 / vk::sqrt(VK_R(65.0)), VK_R(9.0) / 13}, false},
      {6, 1, {5, 3, 10}, false},
      {7, 1, {VK_R(0.8), 2 / vk::sqrt(VK_R(50.0)), VK_R(0.9)}, false},
      {4, 1, {1, 0, 1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<real> b(3);
    std::vector<real> in = c.zero_weight ? std::vector<real>{0, 2, 9} : a;
    vk::MATMOM(in.data(), b.data(), 2, c.s, x.data(), c.zero_weight ? wz.data() : w.data(), c.mode);
    EXPECT_LT(rel_error(b.data(), c.want), 4 * eps());
  }
  // In place.
  std::vector<real> inplace = a;
  vk::MATMOM(inplace.data(), inplace.data(), 2, 2, x.data(), w.data(), 3);
  EXPECT_EQ(inplace, (std::vector<real>{2, 1, VK_R(4.5)}));

  const std::vector<real> xm{1, 2, 3, 4, 5, 6};  // 3 by 2
  std::vector<real> cp(3);
  vk::WCROSS(xm.data(), xm.data(), cp.data(), 2, 2, 3);
  EXPECT_EQ(cp, (std::vector<real>{14, 32, 77}));
  EXPECT_EQ(vk::DOTPR(0, xm.data(), xm.data()), 0);
  EXPECT_EQ(vk::DOTPR(3, xm.data(), xm.data() + 3), 32);
}

}  // namespace

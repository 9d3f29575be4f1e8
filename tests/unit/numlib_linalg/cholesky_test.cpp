// Packed Cholesky factor, solve, inverse, inverse factor and log-determinant
// against exact rational solutions (tests/data/numlib_linalg/make_exact.py).
#include <cmath>

#include "engine/numlib/cholesky_packed.hpp"
#include "linalg_support.hpp"

using namespace linalg_test;

namespace {

// Both builds: relative error within 50 eps cond (backward-stable Cholesky);
// in binary128 that is below 1e-25 for every case here (cond < 1e6).
TEST(PackedCholesky, SolveInverseAndDeterminantMatchExactSolutions) {
  for (const auto& c : cases_of("exact_systems.txt", "spd")) {
    SCOPED_TRACE(c.name);
    const int n = c.dims[0];
    const real tol = 50 * eps() * condition(c["a"], c["inv"], n);
    if (vk::quad_build) {
      EXPECT_LT(tol, VK_R(1e-25));
    }

    std::vector<real> a = packed(c["a"], n), b = c["b"];
    int fault = 99;
    ASSERT_EQ(vk::PCHSLV(a.data(), n, b.data(), fault), 0);
    EXPECT_EQ(fault, 0);
    EXPECT_LT(rel_error(b.data(), c["x"]), tol);

    real logdet = 0;
    EXPECT_EQ(vk::LDETPK(a.data(), n, logdet), 0);
    EXPECT_LT(vk::fabs(logdet - vk::log(c["det"][0])), tol);

    // Inverse from the factor left by the solve equals the inverse from scratch.
    std::vector<real> inv1 = a;
    ASSERT_EQ(vk::PCHINV(inv1.data(), -n, fault), 0);
    std::vector<real> inv2 = packed(c["a"], n);
    ASSERT_EQ(vk::PCHINV(inv2.data(), n, fault), 0);
    std::vector<real> want = packed(c["inv"], n);
    EXPECT_LT(rel_error(inv1.data(), want), tol);
    EXPECT_LT(rel_error(inv2.data(), want), tol);

    // DSYMP leaves T = U^-1 with T T' = A^-1.
    std::vector<real> t = packed(c["a"], n);
    ASSERT_EQ(vk::DSYMP(t.data(), n, fault), 0);
    std::vector<real> tt;
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= j; ++i) {
        real s = 0;
        for (int k = j; k <= n; ++k) s += t[k * (k - 1) / 2 + i - 1] * t[k * (k - 1) / 2 + j - 1];
        tt.push_back(s);
      }
    EXPECT_LT(rel_error(tt.data(), want), tol);
  }
}

struct failure_case {
  const char* name;
  std::vector<real> packed_a;
  int fault;
};

TEST(PackedCholesky, FailuresNameTheColumnAndSign) {
  const real e = eps();  // 1 + eps: the second pivot is lost to rounding
  const std::vector<failure_case> cases = {
      {"first element zero", {0, 1, 4}, 1},
      {"first element negative", {-2}, 1},
      {"exactly singular 2x2", {1, 1, 1}, 2},
      {"indefinite third column", {4, 2, 5, 2, 3, -6}, 3},
      {"pivot below rounding", {1, 1, 1 + e}, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>((std::sqrt(8.0 * c.packed_a.size() + 1) - 1) / 2);
    std::vector<real> a = c.packed_a;
    int fault = 0;
    EXPECT_EQ(vk::PCHOL(a.data(), n, fault), 1);
    EXPECT_EQ(fault, c.fault);
    if (c.fault == 1) {
      EXPECT_EQ(a, c.packed_a);  // untouched
    }
    a = c.packed_a;
    std::vector<real> b(n, 1);
    EXPECT_EQ(vk::PCHSLV(a.data(), n, b.data(), fault), 1);
    EXPECT_EQ(b, std::vector<real>(n, 1));
    a = c.packed_a;
    EXPECT_EQ(vk::PCHINV(a.data(), n, fault), 1);
    EXPECT_EQ(fault, c.fault);
    a = c.packed_a;
    EXPECT_EQ(vk::DSYMP(a.data(), n, fault), 1);
  }
}

TEST(PackedCholesky, SmallOrdersAndSignConventions) {
  // n = 1: factor 1/sqrt(a), inverse 1/a, solution b/a.
  std::vector<real> a{4};
  int fault = 5;
  EXPECT_EQ(vk::PCHOL(a.data(), 1, fault), 0);
  EXPECT_EQ(a[0], VK_R(0.5));
  a = {4};
  EXPECT_EQ(vk::PCHINV(a.data(), 1, fault), 0);
  EXPECT_EQ(a[0], VK_R(0.25));
  a = {4};
  real b = 3;
  EXPECT_EQ(vk::PCHSLV(a.data(), 1, &b, fault), 0);
  EXPECT_EQ(b, VK_R(0.75));
  // n = 0 touches nothing, not even the fault word.
  fault = 7;
  EXPECT_EQ(vk::PCHSLV(a.data(), 0, &b, fault), 0);
  EXPECT_EQ(fault, 7);
  // n < 0 solves with the given factor and leaves the fault word unwritten.
  std::vector<real> ident{1, 0, 1, 0, 0, 1};
  std::vector<real> rhs{1, 2, 3};
  fault = 7;
  EXPECT_EQ(vk::PCHSLV(ident.data(), -3, rhs.data(), fault), 0);
  EXPECT_EQ(fault, 7);
  EXPECT_EQ(rhs, (std::vector<real>{1, 2, 3}));
  // The identity is its own factor and inverse.
  EXPECT_EQ(vk::PCHINV(ident.data(), 3, fault), 0);
  EXPECT_EQ(ident, (std::vector<real>{1, 0, 1, 0, 0, 1}));
}

TEST(PackedCholesky, LogDeterminantAndInverseFactorEdgeCases) {
  struct ldet_case {
    std::vector<real> factor;
    int n;
    real want;
  };
  const real ln36 = vk::log(VK_R(36.0));
  for (const auto& c : std::vector<ldet_case>{
           {{1, 0, 1}, 2, 0}, {{VK_R(0.5), 0, VK_R(1.0) / 3}, 2, ln36}, {{}, 0, 0}}) {
    real d = 99;
    EXPECT_EQ(vk::LDETPK(c.factor.data(), c.n, d), 0);
    EXPECT_LT(vk::fabs(d - c.want), 4 * eps() * (1 + c.want));
  }
  std::vector<real> bad{VK_R(0.5), 0, -1};
  real d = 0;
  int status = 0;
  const std::string out = capture([&] { status = vk::LDETPK(bad.data(), 2, d); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("...ERROR..MATRIX IS NOT POSITIVE DEFINITE"), std::string::npos);
  EXPECT_EQ(d, vk::log(VK_R(0.5)));  // partial sum, not multiplied by -2

  int fault = 0;
  std::vector<real> one{4};
  EXPECT_EQ(vk::DSYMP(one.data(), 1, fault), 0);
  EXPECT_EQ(one[0], VK_R(0.5));
  std::vector<real> diag{4, 0, 9};
  EXPECT_EQ(vk::DSYMP(diag.data(), 2, fault), 0);
  EXPECT_EQ(diag[0], VK_R(0.5));
  EXPECT_EQ(diag[1], 0);
  EXPECT_LT(vk::fabs(diag[2] - VK_R(1.0) / 3), eps());
}

}  // namespace

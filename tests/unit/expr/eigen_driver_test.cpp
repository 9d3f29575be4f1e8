// The eigenvalue driver of MATRIX: the symmetry test, the 1 by 1 case, the
// layout of complex eigenvectors and the descending order with its ties.
#include <gtest/gtest.h>

#include <vector>

#include "engine/expr/matrix_run.hpp"
#include "expr_fixture.hpp"

namespace vk::test {
namespace {

using vk::expr::EIGDRV;

struct eig_result {
  std::vector<real> wr, wi, z, a;
  int ierr = 0;
};

eig_result eig(std::vector<real> a, int n, int wantv) {
  eig_result r;
  r.wr.assign(static_cast<std::size_t>(n), 0);
  r.wi.assign(static_cast<std::size_t>(n), 0);
  r.z.assign(static_cast<std::size_t>(n * n), 0);
  EIGDRV(a.data(), n, n, r.wr.data(), r.wi.data(), r.z.data(), r.ierr, wantv);
  r.a = a;
  return r;
}

double d(real x) { return static_cast<double>(x); }

class EigenDriverTest : public ExprFixture {};

TEST_F(EigenDriverTest, OneByOneIsItsOwnEigenvalue) {
  const eig_result r = eig({5}, 1, 1);
  EXPECT_EQ(r.wr[0], 5);
  EXPECT_EQ(r.wi[0], 0);
  EXPECT_EQ(r.z[0], 1);
  EXPECT_EQ(r.a[0], 0);
  EXPECT_EQ(r.ierr, 0);
}

TEST_F(EigenDriverTest, SymmetryToleranceIsAbsoluteOneInTenBillion) {
  // [[2, d], [0, 1]]: symmetric path up to d = 1e-10 (vectors orthonormal
  // and the matrix area cleared), general path above it.
  const eig_result sym = eig({2, 0, VK_R(1e-10), 1}, 2, 0);
  EXPECT_EQ(sym.a, (std::vector<real>{0, 0, 0, 0}));
  EXPECT_NEAR(d(sym.wr[0]), 2.0, 1e-9);
  const eig_result gen = eig({2, 0, VK_R(1.1e-10), 1}, 2, 0);
  EXPECT_EQ(gen.wr[0], 2);
  EXPECT_EQ(gen.wr[1], 1);
}

TEST_F(EigenDriverTest, RotationGivesConjugatePairWithNegativeImaginaryFirst) {
  const eig_result r = eig({0, 1, -1, 0}, 2, 1);
  EXPECT_EQ(r.ierr, 0);
  EXPECT_NEAR(d(r.wr[0]), 0.0, 1e-15);
  EXPECT_NEAR(d(r.wr[1]), 0.0, 1e-15);
  EXPECT_NEAR(d(r.wi[0]), -1.0, 1e-15);
  EXPECT_NEAR(d(r.wi[1]), 1.0, 1e-15);
  // Column j: z(:, j) + i a(:, j) satisfies R v = lambda v.
  const real R[2][2] = {{0, -1}, {1, 0}};
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      real re = 0, im = 0;
      for (int k = 0; k < 2; ++k) {
        re += R[i][k] * r.z[j * 2 + k];
        im += R[i][k] * r.a[j * 2 + k];
      }
      // lambda v = (wr + i wi)(zr + i zi)
      const real lre = r.wr[j] * r.z[j * 2 + i] - r.wi[j] * r.a[j * 2 + i];
      const real lim = r.wr[j] * r.a[j * 2 + i] + r.wi[j] * r.z[j * 2 + i];
      EXPECT_NEAR(d(re - lre), 0.0, 1e-14);
      EXPECT_NEAR(d(im - lim), 0.0, 1e-14);
    }
  }
}

TEST_F(EigenDriverTest, DiagonalSortsDescendingWithVectors) {
  const eig_result r = eig({1, 0, 0, 0, 3, 0, 0, 0, 2}, 3, 1);
  EXPECT_EQ(r.wr, (std::vector<real>{3, 2, 1}));
  EXPECT_EQ(r.wi, (std::vector<real>{0, 0, 0}));
  // Unit vectors e2, e3, e1 (up to sign).
  EXPECT_EQ(vk::fabs(r.z[1]), 1);
  EXPECT_EQ(vk::fabs(r.z[5]), 1);
  EXPECT_EQ(vk::fabs(r.z[6]), 1);
}

}  // namespace
}  // namespace vk::test

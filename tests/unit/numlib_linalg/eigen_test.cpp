// Symmetric and general eigenproblems and singular values against R
// (tests/data/numlib_linalg/make_eigen.R) and closed forms; binary128 is
// held to its own epsilon through residual, orthogonality and closed-form
// checks.
#include <algorithm>
#include <complex>
#include <string>

#include "engine/numlib/eigen_general.hpp"
#include "engine/numlib/eigen_symmetric.hpp"
#include "engine/numlib/svd.hpp"
#include "engine/numlib/tridiagonal.hpp"
#include "linalg_support.hpp"

using namespace linalg_test;

namespace {

// R's values are correct to about 1e-15 relative to the matrix norm.
real r_tolerance() { return VK_R(1e-13); }

real frobenius(const std::vector<real>& a) {
  real s = 0;
  for (real x : a) s += x * x;
  return vk::sqrt(s);
}

// ||A v - lambda v|| and ||V'V - I|| for the eigenvectors in columns of v.
void check_eigenvectors(const std::vector<real>& a, int n, const real* d, const real* v) {
  const real tol = 50 * n * eps() * frobenius(a);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      real s = -d[j] * v[j * n + i];
      for (int k = 0; k < n; ++k) s += a[k * n + i] * v[j * n + k];
      EXPECT_LT(vk::fabs(s), tol) << "residual row " << i << " vector " << j;
    }
    for (int l = 0; l <= j; ++l) {
      real s = 0;
      for (int i = 0; i < n; ++i) s += v[j * n + i] * v[l * n + i];
      EXPECT_LT(vk::fabs(s - (l == j ? 1 : 0)), 50 * n * eps());
    }
  }
}

TEST(SymmetricEigen, MatchesReferenceWithOrthonormalVectors) {
  for (const auto& c : cases_of("eigen_svd.txt", "sym")) {
    SCOPED_TRACE(c.name);
    const int n = c.dims[0];
    std::vector<real> a = packed(c["a"], n);
    a.resize(static_cast<std::size_t>(n) * n);
    std::vector<real> d(2 * n);
    int fault = 0;
    ASSERT_EQ(vk::SYMEIG(a.data(), n, d.data(), fault, 0, true), 0);
    EXPECT_EQ(fault, 0);
    const real scale = max_abs(c["values"]);
    for (int i = 0; i < n; ++i)
      EXPECT_LT(vk::fabs(d[i] - c["values"][i]), r_tolerance() * scale) << i;
    // Vectors agree with R up to sign.
    for (int j = 0; j < n; ++j) {
      const real sgn =
          (a[j * n] * c["vectors"][j * n] + a[j * n + 1] * c["vectors"][j * n + 1]) < 0 ? -1 : 1;
      for (int i = 0; i < n; ++i)
        EXPECT_LT(vk::fabs(sgn * a[j * n + i] - c["vectors"][j * n + i]), VK_R(1e-10));
    }
    check_eigenvectors(c["a"], n, d.data(), a.data());
  }
}

TEST(SymmetricEigen, ValuesAloneMatchReferenceAndTheFullProblem) {
  // The values without the vectors: against R, and (where the build's own
  // routines answer) the same bits as the reduction with its orthogonal
  // matrix followed by QL with vectors. A 40 by 40 matrix of pseudo-random
  // elements reaches the blocked loops of the reduction.
  auto full_of = [](int n) {
    std::vector<real> f(static_cast<std::size_t>(n) * n);
    unsigned u = 12345;
    for (int j = 0; j < n; ++j)
      for (int i = j; i < n; ++i) {
        u = u * 1103515245u + 12345u;
        f[j * n + i] = f[i * n + j] = static_cast<real>((u >> 8) % 2001) / 1000 - 1;
      }
    return f;
  };
  struct sym_case {
    std::string name;
    int n;
    std::vector<real> a, values;
  };
  std::vector<sym_case> cases;
  for (const auto& c : cases_of("eigen_svd.txt", "sym")) {
    const int n = c.dims[0];
    cases.push_back({c.name, n, c["a"], c["values"]});
  }
  cases.push_back({"pseudo-random 40", 40, full_of(40), {}});
  for (const sym_case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.n;
    std::vector<real> z = c.a, d(n), e(n);
    int fault = -1;
    vk::SYMVAL(n, n, z.data(), d.data(), e.data(), fault);
    EXPECT_EQ(fault, 0);
    std::vector<real> zf = c.a, df(n), ef(n);
    int ff = 0;
    vk::TRIHH(n, n, vk::trihh_tolerance(n, n, zf.data()), df.data(), ef.data(), zf.data());
    vk::TRIQL(n, n, df.data(), ef.data(), zf.data(), ff, true);
    ASSERT_EQ(ff, 0);
    check_eigenvectors(c.a, n, df.data(), zf.data());
    if (vk::quad_build) {
      EXPECT_EQ(d, df);
    } else {
      const real scale = vk::max(vk::fabs(df[0]), vk::fabs(df[n - 1]));
      for (int i = 0; i < n; ++i) EXPECT_LT(vk::fabs(d[i] - df[i]), r_tolerance() * scale) << i;
    }
    for (std::size_t i = 0; i < c.values.size(); ++i)
      EXPECT_LT(vk::fabs(d[i] - c.values[i]), r_tolerance() * max_abs(c.values)) << i;
    // The reduction alone gives the same diagonal and subdiagonal with or
    // without forming its orthogonal matrix.
    std::vector<real> z1 = c.a, z2 = c.a, d1(n), e1(n), d2(n), e2(n);
    const real tol = vk::trihh_tolerance(n, n, z1.data());
    vk::TRIHH(n, n, tol, d1.data(), e1.data(), z1.data(), true);
    vk::TRIHH(n, n, tol, d2.data(), e2.data(), z2.data(), false);
    EXPECT_EQ(d1, d2);
    EXPECT_EQ(e1, e2);
  }
}

TEST(SymmetricEigen, TridiagonalToeplitzClosedForm) {
  // 2 on the diagonal, -1 beside it: eigenvalues 2 - 2 cos(k pi / (n + 1)).
  for (int n : {2, 5, 12}) {
    SCOPED_TRACE(n);
    std::vector<real> full(n * n, 0);
    for (int i = 0; i < n; ++i) {
      full[i * n + i] = 2;
      if (i + 1 < n) full[i * n + i + 1] = full[(i + 1) * n + i] = -1;
    }
    std::vector<real> a = packed(full, n);
    a.resize(n * n);
    std::vector<real> d(2 * n);
    int fault = 0;
    ASSERT_EQ(vk::SYMEIG(a.data(), n, d.data(), fault, 0, true), 0);
    for (int k = 1; k <= n; ++k)
      EXPECT_LT(vk::fabs(d[k - 1] - (2 - 2 * vk::cos(k * vk::num::pi() / (n + 1)))),
                16 * n * eps());
    check_eigenvectors(full, n, d.data(), a.data());
  }
}

TEST(SymmetricEigen, SmallOrdersDiagonalAndTinyScales) {
  // n = 1: the value and the vector 1.
  std::vector<real> one{VK_R(-2.5)}, d1(2);
  int fault = 0;
  EXPECT_EQ(vk::SYMEIG(one.data(), 1, d1.data(), fault, 0, true), 0);
  EXPECT_EQ(d1[0], VK_R(-2.5));
  EXPECT_EQ(one[0], 1);
  // Diagonal: no iteration; sorted with the vectors permuted.
  std::vector<real> diag{3, 0, 1, 0, 0, 2, 0, 0, 0}, d(6);
  ASSERT_EQ(vk::SYMEIG(diag.data(), 3, d.data(), fault, 0, true), 0);
  EXPECT_EQ(d[0], 1);
  EXPECT_EQ(d[1], 2);
  EXPECT_EQ(d[2], 3);
  EXPECT_EQ(diag[0 * 3 + 1], 1);  // eigenvalue 1 belongs to e2
  EXPECT_EQ(diag[1 * 3 + 2], 1);
  EXPECT_EQ(diag[2 * 3 + 0], 1);
  // A well-scaled matrix of tiny elements is reduced like any other: its
  // eigenvalues scale with it.
  const real s = VK_R(1e-12);
  std::vector<real> full{4 * s, 1 * s, 2 * s, 1 * s, 3 * s, 1 * s, 2 * s, 1 * s, 5 * s};
  std::vector<real> big{4, 1, 2, 1, 3, 1, 2, 1, 5};
  std::vector<real> a1 = packed(full, 3), a2 = packed(big, 3);
  a1.resize(9);
  a2.resize(9);
  std::vector<real> e1(6), e2(6);
  ASSERT_EQ(vk::SYMEIG(a1.data(), 3, e1.data(), fault, 0, true), 0);
  ASSERT_EQ(vk::SYMEIG(a2.data(), 3, e2.data(), fault, 0, true), 0);
  for (int i = 0; i < 3; ++i) EXPECT_LT(vk::fabs(e1[i] / s - e2[i]), 64 * eps()) << i;
}

// Orders large enough for the reduction by panels (binary128): matrices of
// known eigenvalues held exactly, min(i, j) (eigenvalues 1 / (4 sin^2((2k -
// 1) pi / (4n + 2)))) and H D H for the reflection H = I - (2/n) u u', u of
// +-1, D of integers from 1 to 2^48 of both signs and an eigenvalue of
// multiplicity 3; a matrix with a leading block already tridiagonal and a
// zero row and column. The error against the exact values is within a
// few eps |A|, and its sum of squares no more than twice the row-by-row
// reduction's (beside the QL step both share).
TEST(SymmetricEigen, ReductionByPanelsIsAsAccurateAsRowByRow) {
  struct big_case {
    std::string name;
    int n;
    std::vector<real> a, values;
  };
  std::vector<big_case> cases;
  {
    const int n = 200;
    big_case c{"min(i, j)", n, std::vector<real>(static_cast<std::size_t>(n) * n), {}};
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) c.a[j * n + i] = std::min(i, j) + 1;
    for (int k = n; k >= 1; --k) {
      const real s = vk::sin((2 * k - 1) * vk::num::pi() / (4 * n + 2));
      c.values.push_back(1 / (4 * s * s));
    }
    cases.push_back(c);
  }
  for (const int n : {256, 130}) {
    big_case c{"H D H " + std::to_string(n), n, std::vector<real>(static_cast<std::size_t>(n) * n),
               std::vector<real>(static_cast<std::size_t>(n))};
    std::vector<real> u(static_cast<std::size_t>(n));
    unsigned r = 777;
    real sum = 0;
    for (int i = 0; i < n; ++i) {
      r = r * 1103515245u + 12345u;
      u[i] = (r >> 16) % 2 == 0 ? 1 : -1;
      const real mag = vk::pow(VK_R(2.0), (i * 7) % 49);
      c.values[i] = i < 3 ? VK_R(1e6) : ((r >> 17) % 2 == 0 ? mag : -mag) + i;
      sum += c.values[i];
    }
    // H D H = D - (2/n) u u' (D_i + D_j) + (4/n^2) u u' sum(D): exact here.
    const real h = VK_R(2.0) / n;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        c.a[j * n + i] = (i == j ? c.values[i] : 0) -
                         h * u[i] * u[j] * (c.values[i] + c.values[j]) + h * h * u[i] * u[j] * sum;
    std::sort(c.values.begin(), c.values.end());
    cases.push_back(c);
  }
  {
    // diag(2..), first 60 rows tridiagonal, then min(i, j) - like rows; row 100 zero.
    const int n = 180;
    big_case c{
        "partly tridiagonal, zero row", n, std::vector<real>(static_cast<std::size_t>(n) * n), {}};
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        real v = 0;
        if (i >= 60 && j >= 60)
          v = std::min(i, j) - 59;
        else if (i == j)
          v = 2;
        else if (i == j + 1 || j == i + 1)
          v = -1;
        c.a[j * n + i] = i == 100 || j == 100 ? 0 : v;
      }
    cases.push_back(c);
  }
  real squares = 0, squares_rows = 0;
  for (const big_case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.n;
    std::vector<real> z = c.a, d(n), e(n), zr = c.a, dr(n), er(n);
    int fault = -1, fr = -1;
    vk::SYMVAL(n, n, z.data(), d.data(), e.data(), fault);
    ASSERT_EQ(fault, 0);
    vk::TRIHH(n, n, vk::trihh_tolerance(n, n, zr.data()), dr.data(), er.data(), zr.data(), false);
    vk::TRIQL(n, n, dr.data(), er.data(), nullptr, fr, true);
    ASSERT_EQ(fr, 0);
    const real size = frobenius(c.a);
    real err = 0;
    if (c.values.empty()) {
      // No closed form: the two reductions agree to rounding.
      for (int i = 0; i < n; ++i) err = vk::max(err, vk::fabs(d[i] - dr[i]));
      EXPECT_LT(err, 16 * eps() * size);
      continue;
    }
    for (int i = 0; i < n; ++i) {
      const real e1 = (d[i] - c.values[i]) / (eps() * size),
                 e2 = (dr[i] - c.values[i]) / (eps() * size);
      err = vk::max(err, vk::fabs(e1));
      squares += e1 * e1;
      squares_rows += e2 * e2;
    }
    EXPECT_LT(err, 16);
  }
  // Over all values, in units of eps |A| (a root mean square of about 0.8
  // either way).
  EXPECT_LE(squares, 2 * squares_rows)
      << static_cast<double>(squares) << " against " << static_cast<double>(squares_rows);
  if (!vk::quad_build) {
    std::vector<real> z(9, 1), d(3), e(3);
    EXPECT_FALSE(vk::blocked_tridiagonal(3, 3, 0, d.data(), e.data(), z.data()));
  }
}

TEST(SymmetricEigen, TridiagonalReductionLeavesSimpleCasesAlone) {
  // n = 2: diagonal, off-diagonal in e(2), identity transformation; values
  // above the diagonal are not read.
  std::vector<real> z{1, 7, 99, 4}, d(2), e(2);
  vk::TRIHH(2, 2, 0, d.data(), e.data(), z.data());
  EXPECT_EQ(d, (std::vector<real>{1, 4}));
  EXPECT_EQ(e, (std::vector<real>{0, 7}));
  EXPECT_EQ(z, (std::vector<real>{1, 0, 0, 1}));
}

TEST(EigenFailures, NonConvergenceIsReported) {
  const real nan = vk::sqrt(VK_R(-1.0));
  ASSERT_TRUE(vk::isnan(nan));
  // Symmetric: failure at the first eigenvalue is a failure, not a count 0.
  std::vector<real> full{2, 1, 0, 1, nan, 1, 0, 1, 2};
  std::vector<real> a = packed(full, 3), d(6);
  a.resize(9);
  int fault = -1, status = 0;
  const std::string out =
      capture([&] { status = vk::SYMEIG(a.data(), 3, d.data(), fault, 0, true); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(fault, 0);
  EXPECT_NE(out.find(" ...WARNING..ONLY   0EIGENVALUES HAVE BEEN FOUND"), std::string::npos);
  // General: the index of the eigenvalue that was not isolated.
  for (bool vectors : {false, true}) {
    std::vector<real> g{1, 2, 0, 3, nan, 1, 0, 2, 4};
    std::vector<real> wr(3), wi(3), z(9);
    int ierr = 0;
    vk::EIGPRE(3, 3, 1, 3, g.data(), wi.data());
    if (vectors) {
      vk::HESACC(3, 3, 1, 3, g.data(), wi.data(), z.data());
      vk::HQRVEC(3, 3, 1, 3, g.data(), wr.data(), wi.data(), z.data(), ierr);
    } else {
      vk::HQRVAL(3, 3, 1, 3, g.data(), wr.data(), wi.data(), ierr);
    }
    EXPECT_EQ(ierr, 3);
  }
  // Singular values: a status and the failure line.
  std::vector<real> m{1, 2, nan, 4, 5, 6}, w(2), e(2);
  int failed = 0;
  const std::string sv =
      capture([&] { failed = vk::SVDCMP(m.data(), w.data(), 3, 3, 2, e.data()); });
  EXPECT_GT(failed, 0);
  EXPECT_NE(sv.find("SINGULAR VALUES NOT FOUND IN 40 ITERATIONS"), std::string::npos);
}

// ---- general matrices ----------------------------------------------------

struct eig_result {
  std::vector<real> wr, wi, z;
  int ierr = -1;
};

eig_result general_eigen(const std::vector<real>& a0, int n, bool vectors) {
  eig_result r;
  std::vector<real> a = a0;
  r.wr.assign(n, 0);
  r.wi.assign(n, 0);
  vk::EIGPRE(n, n, 1, n, a.data(), r.wi.data());
  if (vectors) {
    r.z.assign(n * n, 0);
    vk::HESACC(n, n, 1, n, a.data(), r.wi.data(), r.z.data());
    vk::HQRVEC(n, n, 1, n, a.data(), r.wr.data(), r.wi.data(), r.z.data(), r.ierr);
  } else {
    vk::HQRVAL(n, n, 1, n, a.data(), r.wr.data(), r.wi.data(), r.ierr);
  }
  return r;
}

// || A x - lambda x || relative to ||A|| ||x|| for every eigenpair.
void check_general_vectors(const std::vector<real>& a, int n, const eig_result& r) {
  using cx = std::complex<real>;
  for (int j = 0; j < n; ++j) {
    std::vector<cx> x(n);
    if (r.wi[j] == 0) {
      for (int i = 0; i < n; ++i) x[i] = cx(r.z[j * n + i], 0);
    } else if (r.wi[j] > 0) {
      for (int i = 0; i < n; ++i) x[i] = cx(r.z[j * n + i], r.z[(j + 1) * n + i]);
    } else {
      for (int i = 0; i < n; ++i) x[i] = cx(r.z[(j - 1) * n + i], -r.z[j * n + i]);
    }
    const cx lambda(r.wr[j], r.wi[j]);
    real xnorm = 0, res = 0;
    for (int i = 0; i < n; ++i) {
      cx s = -lambda * x[i];
      for (int k = 0; k < n; ++k) s += a[k * n + i] * x[k];
      res = vk::max(res, vk::hypot(s.real(), s.imag()));
      xnorm = vk::max(xnorm, vk::hypot(x[i].real(), x[i].imag()));
    }
    EXPECT_LT(res, 100 * n * eps() * frobenius(a) * xnorm) << "pair " << j;
  }
}

TEST(GeneralEigen, ValuesMatchReferenceAndVectorsSatisfyTheirEquation) {
  for (const auto& c : cases_of("eigen_svd.txt", "gen")) {
    SCOPED_TRACE(c.name);
    const int n = c.dims[0];
    for (bool vectors : {false, true}) {
      eig_result r = general_eigen(c["a"], n, vectors);
      ASSERT_EQ(r.ierr, 0);
      // Pairs come positive imaginary part first.
      for (int j = 0; j < n; ++j)
        if (r.wi[j] > 0) {
          EXPECT_LT(r.wi[j + 1], 0);
        }
      std::vector<bool> used(n, false);
      for (int i = 0; i < n; ++i) {
        int best = -1;
        real dist = 0;
        for (int j = 0; j < n; ++j) {
          const real dd = vk::hypot(r.wr[j] - c["re"][i], r.wi[j] - c["im"][i]);
          if (!used[j] && (best < 0 || dd < dist)) {
            best = j;
            dist = dd;
          }
        }
        used[best] = true;
        EXPECT_LT(dist, r_tolerance() * frobenius(c["a"])) << i;
      }
      if (vectors) check_general_vectors(c["a"], n, r);
    }
  }
}

TEST(GeneralEigen, CompanionMatrixWithIntegerRoots) {
  // x^4 - 10x^3 + 35x^2 - 50x + 24 = (x-1)(x-2)(x-3)(x-4), companion form.
  const int n = 4;
  std::vector<real> a(n * n, 0);
  const real coef[4] = {-24, 50, -35, 10};
  for (int i = 1; i < n; ++i) a[(i - 1) * n + i] = 1;
  for (int i = 0; i < n; ++i) a[(n - 1) * n + i] = coef[i];
  for (bool vectors : {false, true}) {
    eig_result r = general_eigen(a, n, vectors);
    ASSERT_EQ(r.ierr, 0);
    std::vector<real> wr = r.wr;
    std::sort(wr.begin(), wr.end());
    for (int k = 0; k < n; ++k) {
      EXPECT_LT(vk::fabs(wr[k] - (k + 1)), 1e4 * eps()) << k;
      EXPECT_EQ(r.wi[k], 0);
    }
    if (vectors) check_general_vectors(a, n, r);
  }
}

TEST(GeneralEigen, RotationTriangularCyclicAndOrderOne) {
  // Rotation [[0, -1], [1, 0]]: +i first, vectors as documented.
  eig_result rot = general_eigen({0, 1, -1, 0}, 2, true);
  ASSERT_EQ(rot.ierr, 0);
  EXPECT_EQ(rot.wr, (std::vector<real>{0, 0}));
  EXPECT_EQ(rot.wi, (std::vector<real>{1, -1}));
  EXPECT_EQ(rot.z, (std::vector<real>{-1, 0, 0, 1}));
  // cos t +- i sin t without vectors.
  const real t = VK_R(0.3), c = vk::cos(t), s = vk::sin(t);
  eig_result r2 = general_eigen({c, s, -s, c}, 2, false);
  EXPECT_LT(vk::fabs(r2.wr[0] - c) + vk::fabs(r2.wi[0] - s) + vk::fabs(r2.wi[1] + s), 8 * eps());
  // Triangular: the diagonal, also with low = igh = n.
  std::vector<real> tri{5, 0, 0, 1, -2, 0, 4, 3, 7}, wr(3), wi(3);
  int ierr = -1;
  vk::HQRVAL(3, 3, 3, 3, tri.data(), wr.data(), wi.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(wr, (std::vector<real>{5, -2, 7}));
  EXPECT_EQ(wi, (std::vector<real>{0, 0, 0}));
  // Cyclic permutation: 1 and -1/2 +- i sqrt(3)/2 after exceptional shifts.
  for (bool vectors : {false, true}) {
    std::vector<real> cyc{0, 1, 0, 0, 0, 1, 1, 0, 0};
    eig_result r = general_eigen(cyc, 3, vectors);
    ASSERT_EQ(r.ierr, 0);
    real found_real = 0, found_im = 0;
    for (int j = 0; j < 3; ++j) {
      if (r.wi[j] == 0) found_real = r.wr[j];
      if (r.wi[j] > 0) {
        found_im = r.wi[j];
        EXPECT_LT(vk::fabs(r.wr[j] + VK_R(0.5)), 16 * eps());
      }
    }
    EXPECT_LT(vk::fabs(found_real - 1), 16 * eps());
    EXPECT_LT(vk::fabs(found_im - vk::sqrt(VK_R(3.0)) / 2), 16 * eps());
    if (vectors) check_general_vectors(cyc, 3, r);
  }
  // Order 1.
  eig_result one = general_eigen({VK_R(-4.0)}, 1, true);
  EXPECT_EQ(one.wr[0], -4);
  EXPECT_EQ(one.z[0], 1);
}

// ---- singular values -----------------------------------------------------

TEST(SingularValues, MatchReferenceAndFrobeniusNorm) {
  for (const auto& c : cases_of("eigen_svd.txt", "svd")) {
    SCOPED_TRACE(c.name);
    const int m = c.dims[0], n = c.dims[1];
    std::vector<real> a = c["a"], w(n), e(n);
    ASSERT_EQ(vk::SVDCMP(a.data(), w.data(), m, m, n, e.data()), 0);
    const real scale = c["d"][0];
    for (std::size_t i = 0; i < c["d"].size(); ++i)
      EXPECT_LT(vk::fabs(w[i] - c["d"][i]), r_tolerance() * scale) << i;
    // Values beyond the row count vanish to rounding.
    for (int i = static_cast<int>(c["d"].size()); i < n; ++i)
      EXPECT_LT(vk::fabs(w[i]), 64 * eps() * scale);
    real s2 = 0;
    for (real x : w) s2 += x * x;
    const real f = frobenius(c["a"]);
    EXPECT_LT(vk::fabs(s2 - f * f), 64 * eps() * f * f);
    for (int i = 1; i < n; ++i) EXPECT_GE(w[i - 1], w[i]);
  }
}

TEST(SingularValues, ClosedFormsAndEdgeCases) {
  // [[1, 2, 3], [4, 5, 6]]: squares of the values are (91 +- sqrt(8065)) / 2.
  const real r = vk::sqrt(VK_R(8065.0));
  const real s1 = vk::sqrt((91 + r) / 2), s2 = vk::sqrt((91 - r) / 2);
  std::vector<real> wide{1, 4, 2, 5, 3, 6}, w(3), e(3);
  ASSERT_EQ(vk::SVDCMP(wide.data(), w.data(), 2, 2, 3, e.data()), 0);
  EXPECT_LT(vk::fabs(w[0] - s1), 32 * eps() * s1);
  EXPECT_LT(vk::fabs(w[1] - s2), 32 * eps() * s1);
  EXPECT_EQ(w[2], 0);
  std::vector<real> tall{1, 2, 3, 4, 5, 6}, w2(2), e2(2);
  ASSERT_EQ(vk::SVDCMP(tall.data(), w2.data(), 3, 3, 2, e2.data()), 0);
  EXPECT_LT(vk::fabs(w2[0] - s1) + vk::fabs(w2[1] - s2), 64 * eps() * s1);
  // 1 by 1, zero matrix, n = 0.
  std::vector<real> m1{-3}, w1(1), e1(1);
  EXPECT_EQ(vk::SVDCMP(m1.data(), w1.data(), 1, 1, 1, e1.data()), 0);
  EXPECT_EQ(w1[0], 3);
  std::vector<real> zero(6, 0), wz(2, 9), ez(2);
  const std::string out = capture([&] { vk::SVDCMP(zero.data(), wz.data(), 3, 3, 2, ez.data()); });
  EXPECT_EQ(wz, (std::vector<real>{0, 0}));
  EXPECT_EQ(out, "");
  real untouched = 5;
  EXPECT_EQ(vk::SVDCMP(&untouched, &untouched, 1, 1, 0, &untouched), 0);
  EXPECT_EQ(untouched, 5);
  // A tiny but well-scaled matrix keeps its values (no absolute cut-off).
  std::vector<real> tiny{VK_R(3e-12), VK_R(1e-12), VK_R(1e-12), VK_R(2e-12)}, wt(2), et(2);
  ASSERT_EQ(vk::SVDCMP(tiny.data(), wt.data(), 2, 2, 2, et.data()), 0);
  EXPECT_GT(wt[1], VK_R(1e-12));
  // Two equal values.
  std::vector<real> eq{2, 0, 0, 2}, we(2), ee(2);
  ASSERT_EQ(vk::SVDCMP(eq.data(), we.data(), 2, 2, 2, ee.data()), 0);
  EXPECT_EQ(we, (std::vector<real>{2, 2}));
}

}  // namespace

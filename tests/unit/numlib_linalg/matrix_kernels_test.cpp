// General matrix kernels against exact rational references
// (tests/data/numlib_linalg/make_exact.py) and their documented edge cases.
#include "engine/numlib/matrix_kernels.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

#include "linalg_support.hpp"

using namespace linalg_test;

namespace {

real pow10(int e) { return vk::pow(VK_R(10.0), e); }

// Gaussian elimination with partial pivoting: relative errors within
// 50 eps cond in both builds (below 1e-25 in binary128 for these cases).
TEST(MatrixKernels, DeterminantAndInverseMatchExactSolutions) {
  std::vector<ref_case> all = cases_of("exact_systems.txt", "gen");
  for (auto& c : cases_of("exact_systems.txt", "spd")) all.push_back(c);
  for (const auto& c : all) {
    SCOPED_TRACE(c.name);
    const int n = c.dims[0];
    const real tol = 50 * eps() * condition(c["a"], c["inv"], n);
    const real det = c["det"][0];

    std::vector<real> a = c["a"];
    real mant = 0;
    int ex = 7;
    vk::LUDET(a.data(), n, n, mant, ex);
    EXPECT_EQ(ex % 15, 0);
    EXPECT_LT(vk::fabs(mant * pow10(ex) - det) / vk::fabs(det), tol);

    std::vector<real> b(n * n), piv(n);
    real cond = 0;
    int miss = 0;
    vk::GJINV(n, n, c["a"].data(), piv.data(), n, b.data(), mant, ex, cond, miss, {});
    EXPECT_EQ(miss, 0);
    EXPECT_LT(vk::fabs(mant * pow10(ex) - det) / vk::fabs(det), tol);
    EXPECT_LT(rel_error(b.data(), c["inv"]), tol);
    real s1 = 0, s2 = 0;
    for (int i = 0; i < n * n; ++i) {
      s1 += c["a"][i] * c["a"][i];
      s2 += c["inv"][i] * c["inv"][i];
    }
    EXPECT_LT(vk::fabs(cond - vk::sqrt(s1 * s2) / n), tol * cond);
  }
}

TEST(MatrixKernels, DeterminantEdgeCases) {
  struct det_case {
    const char* name;
    std::vector<real> a;
    int n;
    real mant;
    int ex;
  };
  const std::vector<det_case> cases = {
      {"swap", {0, 1, 1, 0}, 2, -1, 0},
      {"zero column", {1, 2, 0, 0}, 2, 0, 0},
      {"diag 1e20", {VK_R(1e20), 0, 0, VK_R(1e20)}, 2, VK_R(1e25), 15},
      {"order 1", {VK_R(-7.5)}, 1, VK_R(-7.5), 0},
      {"order 0", {}, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<real> a = c.a;
    real mant = 99;
    int ex = 99;
    vk::LUDET(a.data(), c.n, c.n > 0 ? c.n : 1, mant, ex);
    EXPECT_LE(vk::fabs(mant - c.mant), 4 * eps() * vk::fabs(c.mant));
    EXPECT_EQ(ex, c.ex);
  }
}

// Pivots whose product with the scaled determinant leaves the normal range:
// the value is still mantissa x 10^exponent (it overflowed to infinity, or
// fell below the normal range, and the scaling then looped or lost it).
TEST(MatrixKernels, DeterminantBeyondTheNormalRange) {
  struct det_case {
    const char* name;
    real diagonal;
    int n;
    double log10_det;
  };
  const std::vector<det_case> cases = {
      {"1e300 order 3", VK_R(1e300), 3, 900},
      {"-1e300 order 4", VK_R(-1e300), 4, 1200},
      {"1e-300 order 3", VK_R(1e-300), 3, -900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<real> a(static_cast<std::size_t>(c.n) * c.n, 0);
    for (int i = 0; i < c.n; ++i) a[static_cast<std::size_t>(i) * c.n + i] = c.diagonal;
    real mant = 0;
    int ex = 0;
    vk::LUDET(a.data(), c.n, c.n, mant, ex);
    ASSERT_TRUE(vk::isfinite(mant));
    ASSERT_NE(mant, 0);
    EXPECT_EQ(ex % 15, 0);
    EXPECT_NEAR(static_cast<double>(vk::log10(vk::fabs(mant))) + ex, c.log10_det, 1e-9);
    // The sign of (-1e300)^4.
    EXPECT_GT(mant, 0);
  }
  std::vector<real> inf_matrix = {static_cast<real>(std::numeric_limits<double>::infinity()), 0, 0,
                                  1};
  real mant = 0;
  int ex = 0;
  vk::LUDET(inf_matrix.data(), 2, 2, mant, ex);
  EXPECT_TRUE(vk::isinf(mant));
}

TEST(MatrixKernels, GaussJordanEdgeCases) {
  std::vector<real> piv(3), b(9);
  real mant = 5, cond = 5;
  int ex = 5, miss = 0;
  // [0]: step 1, pivot 0.
  const std::string out = capture([&] {
    vk::GJINV(1, 1, std::vector<real>{0}.data(), piv.data(), 1, b.data(), mant, ex, cond, miss, {});
  });
  EXPECT_NE(out.find(" STEP    1  PIVOT ="), std::string::npos);
  EXPECT_NE(out.find("INVERSION DISCONTINUED"), std::string::npos);
  EXPECT_EQ(mant, 0);
  EXPECT_EQ(ex, 0);
  EXPECT_EQ(cond, 0);
  // Swap matrix: its own inverse, determinant -1.
  vk::GJINV(2, 2, std::vector<real>{0, 1, 1, 0}.data(), piv.data(), 2, b.data(), mant, ex, cond,
            miss, {});
  EXPECT_EQ(std::vector<real>(b.begin(), b.begin() + 4), (std::vector<real>{0, 1, 1, 0}));
  EXPECT_EQ(mant, -1);
  EXPECT_EQ(ex, 0);
  EXPECT_EQ(piv[0], 2);
  // diag(1e10, 1e10, 1e10): mantissa rescaled twice.
  vk::GJINV(3, 3, std::vector<real>{VK_R(1e10), 0, 0, 0, VK_R(1e10), 0, 0, 0, VK_R(1e10)}.data(),
            piv.data(), 3, b.data(), mant, ex, cond, miss, {});
  EXPECT_EQ(ex, 30);
  EXPECT_LT(vk::fabs(mant - 1), 4 * eps());
  // A well-scaled matrix of tiny elements is not singular.
  vk::GJINV(2, 2, std::vector<real>{VK_R(2e-20), VK_R(1e-20), VK_R(1e-20), VK_R(3e-20)}.data(),
            piv.data(), 2, b.data(), mant, ex, cond, miss, {});
  EXPECT_NE(mant, 0);
  EXPECT_LT(vk::fabs(b[0] - VK_R(0.6e20)), 8 * eps() * VK_R(1e20));
  // A singular one is, and the print switch silences the diagnostic.
  vk::missing_rule quiet;
  quiet.print = false;
  const std::string none = capture([&] {
    vk::GJINV(2, 2, std::vector<real>{1, 2, 2, 4}.data(), piv.data(), 2, b.data(), mant, ex, cond,
              miss, quiet);
  });
  EXPECT_EQ(mant, 0);
  EXPECT_EQ(none, "");
  // Missing values under SET SKIPMISS: message, all missing, flag set.
  vk::missing_rule skip;
  skip.skipmiss = true;
  mant = 3;
  const std::string msg = capture([&] {
    vk::GJINV(2, 2, std::vector<real>{1, vk::missing_value(), 0, 1}.data(), piv.data(), 2, b.data(),
              mant, ex, cond, miss, skip);
  });
  EXPECT_NE(msg.find(" ...ERROR..CAN NOT INVERT MATRIX WITH MISSING VALUES"), std::string::npos);
  EXPECT_EQ(miss, -1);
  EXPECT_EQ(mant, 3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], vk::missing_value());
}

// The blocked inversion against the one-step-at-a-time kernel on orders
// that leave partial panels and halves: the same pivots, the same
// determinant and condition estimate within rounding, inverses that agree
// within the rounding both leave; a matrix that turns singular at a late
// step stops at the same step.
TEST(MatrixKernels, BlockedInverseFollowsGaussJordan) {
  struct inverse_case {
    const char* name;
    int n;
    int copied_column;  // -1, or a column made equal to column 3
  };
  for (const inverse_case tc :
       {inverse_case{"order 65", 65, -1}, inverse_case{"order 333", 333, -1},
        inverse_case{"singular at a late step", 300, 211}}) {
    SCOPED_TRACE(tc.name);
    const int n = tc.n;
    std::vector<real> a(static_cast<std::size_t>(n) * n);
    std::uint64_t state = 12345;
    for (real& x : a) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      x = static_cast<real>(static_cast<std::int64_t>(state >> 11) - (std::int64_t{1} << 52)) *
          VK_R(0x1p-52);
    }
    if (tc.copied_column >= 0)
      std::copy(&a[3 * n], &a[4 * n], &a[static_cast<std::size_t>(tc.copied_column) * n]);
    std::vector<real> b1(a.size()), b2(a.size()), p1(n), p2(n);
    real m1 = 0, m2 = 0, c1 = 0, c2 = 0;
    int e1 = 0, e2 = 0, miss = 0;
    const std::string out1 =
        capture([&] { vk::GJINV(n, n, a.data(), p1.data(), n, b1.data(), m1, e1, c1, miss, {}); });
    const std::string out2 = capture([&] {
      vk::blocked_gauss_jordan_inverse(n, a.data(), p2.data(), b2.data(), m2, e2, c2, true);
    });
    if (tc.copied_column >= 0) {
      // The step is the same; the pivot left there is rounding noise,
      // which differs with the order of the sums.
      EXPECT_EQ(out1.substr(0, out1.find("PIVOT")), out2.substr(0, out2.find("PIVOT")));
      EXPECT_NE(out2.find("INVERSION DISCONTINUED"), std::string::npos);
      EXPECT_EQ(m2, 0);
      EXPECT_EQ(c2, 0);
      continue;
    }
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(e1, e2);
    const real tol = 50 * eps() * c1;
    EXPECT_LT(vk::fabs(m1 - m2), tol * vk::fabs(m1));
    EXPECT_LT(vk::fabs(c1 - c2), tol * c1);
    real diff = 0, size = 0;
    for (std::size_t x = 0; x < a.size(); ++x) {
      diff = vk::max(diff, vk::fabs(b1[x] - b2[x]));
      size = vk::max(size, vk::fabs(b1[x]));
    }
    EXPECT_LT(diff, tol * size);
  }
}

TEST(MatrixKernels, ProductWithMissingValueRule) {
  const real M = vk::missing_value();
  // A (2 by 3) with one missing element, B (3 by 2).
  const std::vector<real> a{1, M, 2, 4, 3, 5}, bm{1, 2, 3, 4, 5, 6};
  std::vector<real> c(4);
  int miss = 0;
  vk::missing_rule skip{true, true, true};
  const std::string warn =
      capture([&] { vk::DGMULT(a.data(), bm.data(), c.data(), 2, 3, 2, 2, 3, 2, miss, skip); });
  EXPECT_EQ(miss, -1);
  // Row 2 loses its first term: 4*2 + 5*3 = 23 and 4*5 + 5*6 = 50.
  EXPECT_EQ(c, (std::vector<real>{1 + 4 + 9, 23, 4 + 10 + 18, 50}));
  EXPECT_NE(warn.find(" ...WARNING..MISSING OBSERVATIONS ON RIGHT SIDE SET TO ZERO"),
            std::string::npos);
  // A row entirely missing gives missing codes.
  const std::vector<real> allmiss{M, 1, M, 1};
  vk::DGMULT(allmiss.data(), bm.data(), c.data(), 2, 2, 1, 2, 2, 2, miss, skip);
  EXPECT_EQ(c[0], M);
  EXPECT_EQ(c[1], 3);
  // SET SKIPMISS off: the code is an ordinary number, except that a term
  // whose product is the code itself (M times 1) counts as zero.
  miss = 0;
  const std::string quiet =
      capture([&] { vk::DGMULT(a.data(), bm.data(), c.data(), 2, 3, 2, 2, 3, 2, miss, {}); });
  EXPECT_EQ(c[1], 4 * 2 + 5 * 3);
  EXPECT_EQ(c[3], M * 4 + 4 * 5 + 5 * 6);
  EXPECT_EQ(miss, -1);
  EXPECT_EQ(quiet, "");
  // Leading dimensions larger than the row counts.
  const std::vector<real> a3{1, 2, 99, 3, 4, 99}, b3{1, 0, 99, 0, 1, 99};
  std::vector<real> c3(6, 7);
  miss = 0;
  vk::DGMULT(a3.data(), b3.data(), c3.data(), 2, 2, 2, 3, 3, 3, miss, {});
  EXPECT_EQ(c3, (std::vector<real>{1, 2, 7, 3, 4, 7}));
  EXPECT_EQ(miss, 0);
}

// The dense product takes, for every element, the terms a(i,l) b(l,j) in
// ascending order of l (zero elements of B left out), whatever its blocking
// for the cache: the same bits as the plain loop, on sizes that end inside
// and on the edges of the blocks, with values of mixed signs and scales.
TEST(MatrixKernels, DenseProductSumsInAscendingOrder) {
  struct shape {
    std::int64_t m, k, n;
  };
  for (const shape s : {shape{1, 1, 1}, shape{3, 5, 2}, shape{64, 128, 3}, shape{65, 129, 4},
                        shape{130, 300, 5}, shape{7, 257, 66}}) {
    std::vector<real> a(static_cast<std::size_t>(s.m * s.k)),
        b(static_cast<std::size_t>(s.k * s.n));
    std::uint64_t state = 12345;
    auto next = [&] {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      const auto r = static_cast<std::int64_t>(state >> 33) - (std::int64_t{1} << 30);
      return static_cast<real>(r) / VK_R(7.0) * pow10(static_cast<int>(state % 7) - 3);
    };
    for (real& x : a) x = next();
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = i % 5 == 2 ? VK_R(0.0) : next();
    std::vector<real> c(static_cast<std::size_t>(s.m * s.n), VK_R(99.0));
    vk::dense_product(a.data(), b.data(), c.data(), s.m, s.k, s.n);
    for (std::int64_t j = 0; j < s.n; ++j)
      for (std::int64_t i = 0; i < s.m; ++i) {
        real sum = 0, size = 0;
        for (std::int64_t l = 0; l < s.k; ++l) {
          const real blj = b[static_cast<std::size_t>(j * s.k + l)];
          if (blj != 0) sum += a[static_cast<std::size_t>(l * s.m + i)] * blj;
          size += vk::fabs(a[static_cast<std::size_t>(l * s.m + i)] * blj);
        }
        const real got = c[static_cast<std::size_t>(j * s.m + i)];
#if VK_QUAD
        ASSERT_EQ(got, sum) << s.m << "x" << s.k << "x" << s.n << " at " << i << "," << j;
#else
        // Binary64 goes to BLAS when the build has it: its own order.
        ASSERT_LE(vk::fabs(got - sum), VK_R(1e-13) * size);
#endif
      }
  }
}

TEST(MatrixKernels, RankVectorsAndCopies) {
  struct rank_case {
    const char* name;
    std::vector<real> a;
    int m, n, rank;
  };
  const real t = VK_R(1e-13);
  const std::vector<rank_case> cases = {
      {"third column is the sum", {1, 4, 7, 2, 5, 8, 3, 9, 15}, 3, 3, 2},
      {"full rank", {2, 1, 0, 1, 3, 1, 0, 1, 4}, 3, 3, 3},
      {"tiny but well scaled", {2 * t, 1 * t, 0, 1 * t, 3 * t, t, 0, t, 4 * t}, 3, 3, 3},
      {"zero matrix", {0, 0, 0, 0}, 2, 2, 0},
      {"wide", {1, 2, 2, 4, 0, 1}, 2, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<real> a = c.a, p(c.m);
    int r = -1;
    EXPECT_EQ(vk::GAUSPV(a.data(), c.m, c.n, c.m, p.data(), VK_R(1e-10), r), c.rank);
    EXPECT_EQ(r, c.rank);
  }

  const std::vector<real> a{1, 2, 3, 4, 5, 6}, x{1, -1, 2};
  std::vector<real> y(2, 9);
  vk::MTVEC(a.data(), x.data(), y.data(), 2, 3);
  EXPECT_EQ(y, (std::vector<real>{1 - 2 + 6, 4 - 5 + 12}));
  vk::MTVEC(a.data(), x.data(), y.data(), 2, 0);
  EXPECT_EQ(y, (std::vector<real>{0, 0}));

  std::vector<real> xs{1, 2, 3, 4, 5, 6, 7}, ys{7, 6, 5, 4, 3, 2, 1}, z(7);
  vk::AXPYZ(7, z.data(), 2, xs.data(), ys.data());
  EXPECT_EQ(z, (std::vector<real>{9, 10, 11, 12, 13, 14, 15}));

  // Kind 2 then 3 restores a symmetric matrix; kind 4 zeroes the upper part.
  std::vector<real> sym{1, 2, 3, 2, 4, 5, 3, 5, 6}, p(6), back(9);
  vk::MACOPY(sym.data(), p.data(), 3, 2, 1);
  EXPECT_EQ(p, (std::vector<real>{1, 2, 4, 3, 5, 6}));
  vk::MACOPY(back.data(), p.data(), 3, 3, 1);
  EXPECT_EQ(back, sym);
  vk::MACOPY(back.data(), p.data(), 3, 4, 1);
  EXPECT_EQ(back, (std::vector<real>{1, 2, 3, 0, 4, 5, 0, 0, 6}));
  std::vector<real> every(3);
  vk::MACOPY(sym.data(), every.data(), 9, 1, 3);
  EXPECT_EQ(every, (std::vector<real>{1, 2, 3}));
}

#if VK_HAVE_CBLAS && VK_QUAD

// Deterministic draws for the sliced-product cases: full 113-bit
// significands, both signs.
struct quad_draws {
  std::uint64_t state = 88172645463325252ULL;
  std::uint64_t bits() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  // Uniform in (-1, 1) with every significand bit random.
  real uniform() {
    const real hi = static_cast<real>(bits() >> 11) * VK_R(0x1p-53);
    const real lo = static_cast<real>(bits() >> 11) * VK_R(0x1p-106);
    return (bits() & 1) != 0 ? -(hi + lo) : hi + lo;
  }
};

// The exact products' sum, to well beyond binary128: each product split
// into its rounded value and exact error, both summed with the error of
// every addition carried along.
real long_sum(const real* a, const real* b, std::int64_t m, std::int64_t k, std::int64_t i,
              std::int64_t j, real& size) {
  real s = 0, carry = 0;
  size = 0;
  auto add = [&](real x) {
    const real t = s + x;
    const real z = t - s;
    carry += (s - (t - z)) + (x - z);
    s = t;
  };
  for (std::int64_t l = 0; l < k; ++l) {
    const real x = a[l * m + i], y = b[j * k + l];
    const real p = x * y;
    add(p);
    add(fmaq(x, y, -p));
    size += vk::fabs(p);
  }
  return s + carry;
}

// Largest error of c against the long sums, in units of 2^-113 sum |a||b|,
// and whether every element is within half a unit of that plus half an
// ulp of the exact sum (the sliced product's bound).
struct product_error {
  real worst = 0;
  bool within_bound = true;
};

product_error error_of(const std::vector<real>& c, const std::vector<real>& a,
                       const std::vector<real>& b, std::int64_t m, std::int64_t k, std::int64_t n) {
  product_error e;
  const real unit = VK_R(0x1p-113);
  for (std::int64_t j = 0; j < n; ++j)
    for (std::int64_t i = 0; i < m; ++i) {
      real size = 0;
      const real exact = long_sum(a.data(), b.data(), m, k, i, j, size);
      const real err = vk::fabs(c[static_cast<std::size_t>(j * m + i)] - exact);
      if (size > 0) e.worst = vk::max(e.worst, err / (unit * size));
      if (err > unit * size + unit * vk::fabs(exact)) e.within_bound = false;
    }
  return e;
}

// The sliced product keeps every element within half a unit of sum |a||b|
// plus its final rounding, and is never less accurate than the plain loop:
// full-significand values, rows and columns scaled far apart, a product
// that cancels to nearly zero, a matrix times its own transpose (where
// rounding errors of the cut slices would all have one sign) and zero rows
// and columns.
TEST(MatrixKernels, SlicedProductIsAsAccurateAsThePlainSum) {
  struct product_case {
    const char* name;
    std::int64_t m, k, n;
    std::function<void(std::vector<real>&, std::vector<real>&, quad_draws&)> fill;
  };
  const std::int64_t big_k = 600;
  const std::vector<product_case> cases{
      {"uniform", 40, big_k, 36, [](auto&, auto&, auto&) {}},
      {"rows and columns scaled apart", 50, 300, 45,
       [](std::vector<real>& a, std::vector<real>& b, quad_draws&) {
         for (std::int64_t l = 0; l < 300; ++l)
           for (std::int64_t i = 0; i < 50; ++i)
             a[l * 50 + i] *= pow10(static_cast<int>(i % 9) * 9 - 40);
         for (std::int64_t j = 0; j < 45; ++j)
           for (std::int64_t l = 0; l < 300; ++l)
             b[j * 300 + l] *= pow10(35 - static_cast<int>(j % 7) * 11);
       }},
      {"cancelling", 33, 200, 34,
       [](std::vector<real>& a, std::vector<real>& b, quad_draws&) {
         // The second half of every row of A repeats the first; the
         // second half of every column of B is the negated first half
         // plus a tiny change, so each element is a small difference.
         for (std::int64_t l = 100; l < 200; ++l)
           for (std::int64_t i = 0; i < 33; ++i) a[l * 33 + i] = a[(l - 100) * 33 + i];
         for (std::int64_t j = 0; j < 34; ++j)
           for (std::int64_t l = 100; l < 200; ++l)
             b[j * 200 + l] = -b[j * 200 + l - 100] * (1 + VK_R(1e-20) * static_cast<real>(l % 3));
       }},
      {"times its transpose", 40, 500, 40,
       [](std::vector<real>& a, std::vector<real>& b, quad_draws&) {
         for (std::int64_t i = 0; i < 40; ++i)
           for (std::int64_t l = 0; l < 500; ++l) {
             a[l * 40 + i] = vk::fabs(a[l * 40 + i]);
             b[i * 500 + l] = a[l * 40 + i];
           }
       }},
      {"zero rows and columns, several blocks of columns", 32, 64, 300,
       [](std::vector<real>& a, std::vector<real>& b, quad_draws&) {
         for (std::int64_t l = 0; l < 64; ++l) a[l * 32 + 5] = 0;
         for (const std::int64_t j : {7, 260})
           for (std::int64_t l = 0; l < 64; ++l)
             b[j * 64 + l] = l % 2 == 0 ? VK_R(0.0) : -VK_R(0.0);
       }},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    quad_draws g;
    std::vector<real> a(static_cast<std::size_t>(tc.m * tc.k)),
        b(static_cast<std::size_t>(tc.k * tc.n));
    for (real& x : a) x = g.uniform();
    for (real& x : b) x = g.uniform();
    tc.fill(a, b, g);
    std::vector<real> fast(static_cast<std::size_t>(tc.m * tc.n), VK_R(99.0)), plain = fast;
    ASSERT_TRUE(vk::sliced_product(a.data(), b.data(), fast.data(), tc.m, tc.k, tc.n));
    vk::blocked_product(a.data(), b.data(), plain.data(), tc.m, tc.k, tc.n);
    const product_error ef = error_of(fast, a, b, tc.m, tc.k, tc.n);
    const product_error ep = error_of(plain, a, b, tc.m, tc.k, tc.n);
    EXPECT_TRUE(ef.within_bound);
    EXPECT_LE(ef.worst, ep.worst) << "sliced " << static_cast<double>(ef.worst) << " plain "
                                  << static_cast<double>(ep.worst);
    for (std::size_t x = 0; x < fast.size(); ++x) {
      if (plain[x] == 0) {
        ASSERT_TRUE(fast[x] == 0 && !signbitq(fast[x])) << x;
      }
    }
  }
}

// Integers of up to 60 bits: every product and sum is exact in 128-bit
// integers, so each element must be the exact sum rounded once to nearest.
TEST(MatrixKernels, SlicedProductRoundsTheExactSumOnce) {
  const std::int64_t m = 34, k = 40, n = 33;
  quad_draws g;
  std::vector<__int128> ai(static_cast<std::size_t>(m * k)), bi(static_cast<std::size_t>(k * n));
  std::vector<real> a(ai.size()), b(bi.size());
  for (std::size_t x = 0; x < ai.size(); ++x) {
    // Lengths from 1 to 60 bits in every row.
    const int len = 1 + static_cast<int>(g.bits() % 60);
    ai[x] = static_cast<__int128>(g.bits() >> (64 - len)) * ((g.bits() & 1) != 0 ? -1 : 1);
    a[x] = static_cast<real>(ai[x]);
  }
  for (std::size_t x = 0; x < bi.size(); ++x) {
    bi[x] = static_cast<__int128>(g.bits() >> 4) * ((g.bits() & 1) != 0 ? -1 : 1);
    b[x] = static_cast<real>(bi[x]);
  }
  std::vector<real> c(static_cast<std::size_t>(m * n));
  ASSERT_TRUE(vk::sliced_product(a.data(), b.data(), c.data(), m, k, n));
  int inexact = 0;
  for (std::int64_t j = 0; j < n; ++j)
    for (std::int64_t i = 0; i < m; ++i) {
      __int128 s = 0;
      for (std::int64_t l = 0; l < k; ++l)
        s += ai[static_cast<std::size_t>(l * m + i)] * bi[static_cast<std::size_t>(j * k + l)];
      const real want = static_cast<real>(s);
      if (static_cast<__int128>(want) != s) ++inexact;
      ASSERT_EQ(c[static_cast<std::size_t>(j * m + i)], want) << i << "," << j;
    }
  EXPECT_GT(inexact, m * n / 2);  // most sums need the rounding
}

// Elements the slices cannot hold exactly enough go to the plain sum (a
// row whose one huge element makes the others lose their bits on the
// row's grid), and values the slices do not take at all leave the whole
// product to the plain loop: dense_product then gives its bits.
TEST(MatrixKernels, SlicedProductLeavesIllScaledValuesToThePlainSum) {
  const std::int64_t m = 32, k = 48, n = 32;
  quad_draws g;
  std::vector<real> a(static_cast<std::size_t>(m * k)), b(static_cast<std::size_t>(k * n));
  for (real& x : a) x = g.uniform();
  for (real& x : b) x = g.uniform();
  // Row 3 of A: one element 2^80 times the others, paired with a zero.
  a[10 * m + 3] = VK_R(0x1p80);
  for (std::int64_t j = 0; j < n; ++j) b[j * k + 10] = 0;
  std::vector<real> fast(static_cast<std::size_t>(m * n)), plain = fast;
  ASSERT_TRUE(vk::sliced_product(a.data(), b.data(), fast.data(), m, k, n));
  vk::blocked_product(a.data(), b.data(), plain.data(), m, k, n);
  for (std::int64_t j = 0; j < n; ++j) EXPECT_EQ(fast[j * m + 3], plain[j * m + 3]) << j;

  const real inf = HUGE_VALQ;
  struct odd_case {
    const char* name;
    real value;
  };
  for (const odd_case oc : {odd_case{"infinite", inf}, odd_case{"NaN", inf - inf},
                            odd_case{"subnormal", VK_R(0x1p-16440)},
                            odd_case{"huge", VK_R(0x1p4100)}, odd_case{"tiny", VK_R(0x1p-4100)}}) {
    SCOPED_TRACE(oc.name);
    for (int side = 0; side < 2; ++side) {
      std::vector<real> a2 = a, b2 = b;
      (side == 0 ? a2[5 * m + 7] : b2[3 * k + 9]) = oc.value;
      std::vector<real> c(fast.size(), VK_R(7.0)), want(fast.size());
      EXPECT_FALSE(vk::sliced_product(a2.data(), b2.data(), c.data(), m, k, n));
      EXPECT_TRUE(std::all_of(c.begin(), c.end(), [](real x) { return x == 7; }));
      vk::dense_product(a2.data(), b2.data(), c.data(), m, k, n);
      vk::blocked_product(a2.data(), b2.data(), want.data(), m, k, n);
      EXPECT_EQ(std::memcmp(c.data(), want.data(), c.size() * sizeof(real)), 0);
    }
  }
}

// Blocks of a matrix cut once, times vectors: each element within the
// sliced product's bound and never less accurate than the plain sum, for
// whole and inner blocks, single rows and columns, rows scaled far apart
// and a cancelling row; an element the slices cannot hold and values they
// do not take give the plain sum's bits.
TEST(MatrixKernels, SlicedMatrixTimesVectorIsAsAccurateAsThePlainSum) {
  const std::int64_t m = 150, k = 140;
  quad_draws g;
  std::vector<real> a(static_cast<std::size_t>(m * k));
  for (real& x : a) x = g.uniform();
  for (std::int64_t l = 0; l < k; ++l)
    for (std::int64_t i = 0; i < m; ++i) a[l * m + i] *= pow10(static_cast<int>(i % 7) * 13 - 40);
  // Row 9 cancels against the vector of ones but for a tiny change; row 11
  // holds one element 2^80 times the others.
  for (std::int64_t l = 0; l < k; ++l) a[l * m + 9] = (l % 2 == 0 ? 1 : -1) * (1 + VK_R(1e-25) * l);
  a[20 * m + 11] = VK_R(0x1p80);
  vk::sliced_matrix cut;
  ASSERT_TRUE(cut.cut(a.data(), m, k, m));
  struct block {
    std::int64_t r0, rows, c0, cols;
  };
  for (const block bl : {block{0, m, 0, k}, block{5, 100, 17, 90}, block{9, 1, 0, k},
                         block{0, m, 139, 1}, block{11, 30, 21, 60}}) {
    SCOPED_TRACE(bl.r0 * 1000 + bl.c0);
    std::vector<real> sub(static_cast<std::size_t>(bl.rows * bl.cols)),
        x(static_cast<std::size_t>(bl.cols));
    for (std::int64_t l = 0; l < bl.cols; ++l) {
      for (std::int64_t i = 0; i < bl.rows; ++i)
        sub[l * bl.rows + i] = a[(bl.c0 + l) * m + bl.r0 + i];
      x[l] = bl.r0 == 9 ? VK_R(1.0) : g.uniform();
    }
    // The huge element of row 11 meets a zero.
    const bool huge = bl.r0 <= 11 && bl.r0 + bl.rows > 11 && bl.c0 <= 20 && bl.c0 + bl.cols > 20;
    if (huge) x[20 - bl.c0] = 0;
    std::vector<real> fast(static_cast<std::size_t>(bl.rows), VK_R(99.0)), plain = fast;
    cut.multiply(bl.r0, bl.rows, bl.c0, bl.cols, x.data(), fast.data());
    vk::blocked_product(sub.data(), x.data(), plain.data(), bl.rows, bl.cols, 1);
    const product_error ef = error_of(fast, sub, x, bl.rows, bl.cols, 1);
    const product_error ep = error_of(plain, sub, x, bl.rows, bl.cols, 1);
    EXPECT_TRUE(ef.within_bound);
    EXPECT_LE(ef.worst, ep.worst);
    if (huge) {
      EXPECT_EQ(fast[11 - bl.r0], plain[11 - bl.r0]);
    }
  }
  // Rows longer than the kernel's stretch of exact binary64 sums, odd
  // lengths.
  {
    const std::int64_t lm = 40, lk = 777;
    std::vector<real> la(static_cast<std::size_t>(lm * lk)), lx(static_cast<std::size_t>(lk));
    for (real& v : la) v = g.uniform();
    for (real& v : lx) v = g.uniform();
    vk::sliced_matrix long_rows;
    ASSERT_TRUE(long_rows.cut(la.data(), lm, lk, lm));
    std::vector<real> fast(static_cast<std::size_t>(lm)), plain(fast.size());
    long_rows.multiply(0, lm, 0, lk, lx.data(), fast.data());
    vk::blocked_product(la.data(), lx.data(), plain.data(), lm, lk, 1);
    const product_error ef = error_of(fast, la, lx, lm, lk, 1);
    EXPECT_TRUE(ef.within_bound);
    EXPECT_LE(ef.worst, error_of(plain, la, lx, lm, lk, 1).worst);
  }
  // Values the slices do not take: a vector holding one goes to the plain
  // sums; a matrix holding one is not cut. A zero vector gives zeros.
  const real inf = HUGE_VALQ;
  for (const real odd : {inf, inf - inf, VK_R(0x1p-16440), VK_R(0x1p4100)}) {
    std::vector<real> x(static_cast<std::size_t>(k));
    for (real& v : x) v = g.uniform();
    x[33] = odd;
    std::vector<real> fast(static_cast<std::size_t>(m)), plain(fast.size());
    cut.multiply(0, m, 0, k, x.data(), fast.data());
    vk::blocked_product(a.data(), x.data(), plain.data(), m, k, 1);
    EXPECT_EQ(std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(real)), 0);
    std::vector<real> a2 = a;
    a2[77 * m + 3] = odd;
    vk::sliced_matrix other;
    EXPECT_FALSE(other.cut(a2.data(), m, k, m));
  }
  std::vector<real> zero(static_cast<std::size_t>(k)), y(static_cast<std::size_t>(m), VK_R(5.0));
  cut.multiply(0, m, 0, k, zero.data(), y.data());
  EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](real v) { return v == 0 && !signbitq(v); }));
}

// Columns added one at a time, each on its own grid, as a panel's vectors
// are: the rows and the columns times vectors are within the sliced
// product's bound and never less accurate than the plain sum, with rows
// lying far below their column's largest element, leading rows of zeros, a
// zero column, and a column whose one huge element leaves the rows it
// spoils to the plain sum (the same bits); values the slices do not take
// are refused, or give the plain sum's bits when they come in a vector.
TEST(MatrixKernels, SlicedColumnsAreAsAccurateAsThePlainSum) {
  const std::int64_t m = 160, cols = 30;
  quad_draws g;
  std::vector<real> c(static_cast<std::size_t>(m * cols));
  for (std::int64_t j = 0; j < cols; ++j)
    for (std::int64_t i = 0; i < m; ++i) {
      real& x = c[static_cast<std::size_t>(j * m + i)];
      x = i <= j || j == 5 ? VK_R(0.0)
                           : g.uniform() * pow10(static_cast<int>(j % 7) * 13 - 40) *
                                 pow10(static_cast<int>(i % 5) * 4 - 8);
    }
  // The last column's huge element puts every other element of it far
  // below its grid: the rows whose sums it spoils take the plain sum.
  c[static_cast<std::size_t>((cols - 1) * m + 40)] = VK_R(0x1p80);
  vk::sliced_columns cut;
  cut.reset(m, 32);
  for (std::int64_t j = 0; j < cols; ++j) ASSERT_TRUE(cut.add(&c[static_cast<std::size_t>(j * m)]));
  EXPECT_EQ(cut.count(), cols);
  auto block = [&](std::int64_t r0, std::int64_t rows, std::int64_t nc, bool transposed) {
    std::vector<real> sub(static_cast<std::size_t>(rows * nc));
    for (std::int64_t j = 0; j < nc; ++j)
      for (std::int64_t i = 0; i < rows; ++i)
        sub[static_cast<std::size_t>(transposed ? i * nc + j : j * rows + i)] =
            c[static_cast<std::size_t>(j * m + r0 + i)];
    return sub;
  };
  struct shape {
    std::int64_t r0, rows, cols;
  };
  int differ = 0;
  for (const shape sh : {shape{0, m, cols - 1}, shape{31, 100, 12}, shape{m - 1, 1, cols - 1},
                         shape{20, 50, 1}, shape{35, 10, 20}, shape{0, m, cols}}) {
    SCOPED_TRACE(sh.r0 * 1000 + sh.cols);
    for (const bool transposed : {false, true}) {
      const std::int64_t in = transposed ? sh.rows : sh.cols, out = transposed ? sh.cols : sh.rows;
      std::vector<real> x(static_cast<std::size_t>(in));
      for (std::int64_t l = 0; l < in; ++l)
        x[static_cast<std::size_t>(l)] =
            l % 11 == 3 ? VK_R(0.0) : g.uniform() * pow10(static_cast<int>(l % 3) * 9 - 9);
      std::vector<real> fast(static_cast<std::size_t>(out), VK_R(99.0)), plain = fast;
      if (transposed)
        cut.columns_times(sh.r0, sh.rows, sh.cols, x.data(), fast.data());
      else
        cut.rows_times(sh.r0, sh.rows, sh.cols, x.data(), fast.data());
      const std::vector<real> a = block(sh.r0, sh.rows, sh.cols, transposed);
      vk::blocked_product(a.data(), x.data(), plain.data(), out, in, 1);
      const product_error ef = error_of(fast, a, x, out, in, 1);
      // Each element within the bound, or else the plain sum itself.
      for (std::int64_t i = 0; i < out; ++i) {
        real size = 0;
        const real exact = long_sum(a.data(), x.data(), out, in, i, 0, size);
        const auto at = static_cast<std::size_t>(i);
        const bool within = vk::fabs(fast[at] - exact) <= VK_R(0x1p-113) * (size + vk::fabs(exact));
        const bool same = std::memcmp(&fast[at], &plain[at], sizeof(real)) == 0;
        EXPECT_TRUE(within || same) << transposed << " " << i;
        differ += !same;
      }
      EXPECT_LE(ef.worst, error_of(plain, a, x, out, in, 1).worst) << transposed;
    }
  }
  EXPECT_GT(differ, 50);  // most sums are the sliced ones, rounded once
  // Values the slices do not take.
  const real inf = HUGE_VALQ;
  for (const real odd : {inf, inf - inf, VK_R(0x1p-16440), VK_R(0x1p4100)}) {
    std::vector<real> col(static_cast<std::size_t>(m), VK_R(1.0));
    col[77] = odd;
    EXPECT_FALSE(cut.add(col.data()));
    EXPECT_EQ(cut.count(), cols);
    std::vector<real> x(static_cast<std::size_t>(cols));
    for (real& v : x) v = g.uniform();
    x[4] = odd;
    std::vector<real> fast(static_cast<std::size_t>(m)), plain(fast.size());
    cut.rows_times(0, m, cols, x.data(), fast.data());
    vk::blocked_product(c.data(), x.data(), plain.data(), m, cols, 1);
    EXPECT_EQ(std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(real)), 0);
  }
  std::vector<real> ones(static_cast<std::size_t>(m), VK_R(1.0));
  EXPECT_TRUE(cut.add(ones.data()));
  EXPECT_TRUE(cut.add(ones.data()));
  EXPECT_FALSE(cut.add(ones.data()));  // the room is full
}

#endif

}  // namespace

// The minimisers of the nonlinear estimators: packed factor updates,
// central differences, NLQN and NLFMIN, and points without a value.
#include "engine/numlib/nl_minimisers.hpp"

#include <cmath>

#include "linalg_support.hpp"

using namespace linalg_test;

namespace {

std::size_t up(int i, int j) { return static_cast<std::size_t>(j) * (j - 1) / 2 + i - 1; }

// U'U of a packed factor with reciprocal diagonal, as a full n x n matrix.
std::vector<real> product(const std::vector<real>& u, int n) {
  auto U = [&](int i, int j) -> real {
    if (i > j) return 0;
    return i == j ? 1 / u[up(i, i)] : u[up(i, j)];
  };
  std::vector<real> a(static_cast<std::size_t>(n) * n, 0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= n; ++k) a[(i - 1) * n + j - 1] += U(k, i) * U(k, j);
  return a;
}

// A factor of order 3 with reciprocal diagonal.
std::vector<real> sample_factor() {
  std::vector<real> u(6);
  u[up(1, 1)] = 1 / VK_R(2.0);
  u[up(1, 2)] = VK_R(0.5);
  u[up(2, 2)] = 1 / VK_R(1.5);
  u[up(1, 3)] = -1;
  u[up(2, 3)] = VK_R(0.25);
  u[up(3, 3)] = 1 / VK_R(3.0);
  return u;
}

TEST(PackedFactorUpdate, AddsAndRemovesARankOneTerm) {
  struct row {
    std::vector<real> z;
  };
  for (const row& c : {row{{0, 0, 0}}, row{{1, -2, VK_R(0.5)}}, row{{VK_R(1e-8), 3, 0}}}) {
    std::vector<real> u = sample_factor();
    const std::vector<real> before = product(u, 3);
    std::vector<real> z = c.z;
    vk::nl::PCHUPD(u.data(), 3, z.data());
    const std::vector<real> after = product(u, 3);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(after[i * 3 + j], before[i * 3 + j] + c.z[i] * c.z[j], 1e3 * eps());
    // The downdate with sigma 1 gives the matrix back.
    std::vector<real> v = c.z;
    vk::nl::PCHDWN(u.data(), 3, v.data(), 1);
    const std::vector<real> back = product(u, 3);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(back[k], before[k], 1e3 * eps());
  }
  // Order 1: the single element becomes 1/sqrt(R^2 + v^2).
  std::vector<real> one{1 / VK_R(3.0)};
  std::vector<real> v1{4};
  vk::nl::PCHUPD(one.data(), 1, v1.data());
  EXPECT_NEAR(one[0], VK_R(0.2), eps());
}

TEST(CentralDifferences, GradientHessianAndCounts) {
  int calls = 0;
  vk::nl::objective f;
  f.eval = [&](const real* x, real& v, real*) {
    ++calls;
    v = x[0] * x[1];
    return true;
  };
  std::vector<real> b{2, 5}, g(2, -1), h(3, -1);
  bool valid = false;
  // Mode 1 with two coefficients: four differences and the final call.
  real value = vk::nl::NLNUM(f, b.data(), 2, VK_R(0.001), g.data(), h.data(), 1, valid);
  EXPECT_EQ(calls, 5);
  EXPECT_TRUE(valid);
  EXPECT_EQ(value, 10);
  EXPECT_NEAR(g[0], 5, 1e6 * eps());
  EXPECT_NEAR(g[1], 2, 1e6 * eps());
  EXPECT_EQ(h[0], -1);  // mode 1 leaves H alone
  vk::nl::NLNUM(f, b.data(), 2, VK_R(0.001), g.data(), h.data(), 3, valid);
  // Second differences divide rounding errors by h^2.
  EXPECT_NEAR(h[up(1, 2)], 1, 1e-6);
  EXPECT_NEAR(h[up(1, 1)], 0, 1e-6);
  EXPECT_EQ(b[0], 2);  // restored exactly
  EXPECT_EQ(b[1], 5);
  // A zero step gives zero differences, not a division by zero.
  vk::nl::NLNUM(f, b.data(), 2, 0, g.data(), h.data(), 2, valid);
  EXPECT_EQ(g[0], 0);
  EXPECT_EQ(h[up(1, 2)], 0);
}

// Rosenbrock's function with no value where x1 + x2 > 3: the minimisers must
// treat those points as +infinity and never stop on one.
struct guarded {
  int invalid = 0;
  vk::nl::objective obj() {
    vk::nl::objective o;
    o.eval = [this](const real* x, real& f, real* g) {
      if (x[0] + x[1] > 3) {
        ++invalid;
        return false;
      }
      const real a = 1 - x[0], b = x[1] - x[0] * x[0];
      f = a * a + 100 * b * b;
      g[0] = -2 * a - 400 * x[0] * b;
      g[1] = 200 * b;
      return true;
    };
    return o;
  }
};

TEST(Minimisers, ReachTheMinimumPastPointsWithoutValue) {
  vk::nl::settings s;
  s.print = false;
  s.converge = VK_R(1e-12);
  s.iter = 500;
  for (int method = 0; method < 3; ++method) {
    guarded gd;
    std::vector<real> x{-VK_R(1.2), 1}, g(2), h(3);
    vk::nl::outcome out;
    if (method == 0) {
      std::vector<real> eps{VK_R(1e-10), VK_R(1e-10)};
      out = vk::nl::NLFMIN(gd.obj(), 2, x.data(), h.data(), g.data(), eps.data(), s);
    } else {
      s.dfp = method == 2;
      out = vk::nl::NLQN(gd.obj(), 2, x.data(), h.data(), g.data(), s);
    }
    SCOPED_TRACE(method);
    EXPECT_EQ(out.code, vk::nl::converged);
    EXPECT_NEAR(x[0], 1, 1e-4);
    EXPECT_NEAR(x[1], 1, 1e-4);
    EXPECT_TRUE(std::isfinite(static_cast<double>(out.f)));
    EXPECT_LE(x[0] + x[1], 3);
  }
}

TEST(Minimisers, StartWithoutValueIsReportedNotMinimised) {
  vk::nl::settings s;
  s.print = false;
  guarded gd;
  std::vector<real> x{2, 2}, g(2), h(3), eps{VK_R(1e-8), VK_R(1e-8)};
  auto out = vk::nl::NLFMIN(gd.obj(), 2, x.data(), h.data(), g.data(), eps.data(), s);
  EXPECT_EQ(out.code, vk::nl::start_invalid);
  out = vk::nl::NLQN(gd.obj(), 2, x.data(), h.data(), g.data(), s);
  EXPECT_EQ(out.code, vk::nl::start_invalid);
  EXPECT_EQ(x[0], 2);
}

TEST(Minimisers, QuasiNewtonReturnsTheInverseHessianOfAQuadratic) {
  // F = x'Ax/2 - b'x with A = [[4, 1], [1, 3]]: the BFGS inverse after
  // convergence approaches A^-1 = [[3, -1], [-1, 4]] / 11.
  vk::nl::objective o;
  o.eval = [](const real* x, real& f, real* g) {
    g[0] = 4 * x[0] + x[1] - 1;
    g[1] = x[0] + 3 * x[1] - 2;
    f = (4 * x[0] * x[0] + 2 * x[0] * x[1] + 3 * x[1] * x[1]) / 2 - x[0] - 2 * x[1];
    return true;
  };
  vk::nl::settings s;
  s.print = false;
  s.converge = VK_R(1e-14);
  std::vector<real> x{5, -7}, g(2), h(3);
  auto out = vk::nl::NLQN(o, 2, x.data(), h.data(), g.data(), s);
  ASSERT_TRUE(out.h_inverse);
  EXPECT_NEAR(h[up(1, 1)], VK_R(3.0) / 11, 1e-6);
  EXPECT_NEAR(h[up(1, 2)], VK_R(-1.0) / 11, 1e-6);
  EXPECT_NEAR(h[up(2, 2)], VK_R(4.0) / 11, 1e-6);
  // The L D L' factors of NLFMIN invert to the same matrix.
  std::vector<real> ld(3), inv(3), eps{VK_R(1e-12), VK_R(1e-12)};
  x = {5, -7};
  vk::nl::NLFMIN(o, 2, x.data(), ld.data(), g.data(), eps.data(), s);
  ASSERT_TRUE(vk::nl::ldl_inverse(ld.data(), 2, inv.data()));
  EXPECT_NEAR(inv[up(1, 1)], VK_R(3.0) / 11, 1e-3);
  EXPECT_NEAR(inv[up(2, 2)], VK_R(4.0) / 11, 1e-3);
}

TEST(Minimisers, QuasiNewtonRejectsAStartingMatrixThatIsNotPositiveDefinite) {
  // The quadratic above, minimum A^-1 b = (1, 7) / 11. A starting matrix
  // handed over under SAME is used when it is positive definite; otherwise
  // the run says so, whatever the output switch, and starts from the
  // identity.
  vk::nl::objective o;
  o.eval = [](const real* x, real& f, real* g) {
    g[0] = 4 * x[0] + x[1] - 1;
    g[1] = x[0] + 3 * x[1] - 2;
    f = (4 * x[0] * x[0] + 2 * x[0] * x[1] + 3 * x[1] * x[1]) / 2 - x[0] - 2 * x[1];
    return true;
  };
  vk::nl::settings s;
  s.print = false;
  s.converge = VK_R(1e-14);
  s.start_h = true;
  struct row {
    std::vector<real> h;
    bool rejected;
  };
  for (const row& c : {row{{4, 1, 3}, false}, row{{1, 0, -1}, true}, row{{1, 2, 1}, true}}) {
    std::vector<real> x{5, -7}, g(2), h = c.h;
    vk::nl::outcome out;
    const std::string text =
        capture([&] { out = vk::nl::NLQN(o, 2, x.data(), h.data(), g.data(), s); });
    SCOPED_TRACE(show(c.h[2]));
    EXPECT_EQ(
        text.find(" STARTING HESSIAN REJECTED-USING IDENTITY MATRIX INSTEAD") != std::string::npos,
        c.rejected);
    EXPECT_EQ(text.find("...ERROR..MATRIX INVERSION FAILED IN ROW    2") != std::string::npos,
              c.rejected);
    EXPECT_EQ(out.code, vk::nl::converged);
    EXPECT_NEAR(x[0], VK_R(1.0) / 11, 1e-6);
    EXPECT_NEAR(x[1], VK_R(7.0) / 11, 1e-6);
  }
}

}  // namespace

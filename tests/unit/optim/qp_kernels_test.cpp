// The POWELL method's dual active-set kernel on small programmes whose
// solutions are known in closed form, and the squared-coefficient
// non-negative least squares against R's nnls (tests/scripts/optim/
// qp_nnls_against_r.R).
#include <gtest/gtest.h>

#include <vector>

#include "engine/commands/optim/qp_internal.hpp"
#include "engine/commands/optim/qp_powell_kernel.hpp"

namespace {

using vk::real;
using vec = std::vector<real>;
using vk::optim::QPPOWL;

const real big = VK_R(1e12);
const real eps = VK_R(1e-12);

real diff(real a, real b) { return vk::fabs(a - b); }

// minimise 1/2 x'Gx + g'x; A m by n column-major, rows a_k'x >= b_k.
vk::optim::powell_result solve(int n, int m, int e, const vec& A, const vec& b, const vec& g,
                               const vec& G, const vec& lo, const vec& up, int limit = 100) {
  return QPPOWL(n, m, e, A.data(), b.data(), g.data(), G.data(), true, lo.data(), up.data(), limit,
                eps, VK_R(1.1));
}

TEST(PowellKernel, UnconstrainedMinimumWhenNothingIsViolated) {
  // G = diag(2, 4), g = (-2, -4): x = (1, 1); x1 + x2 >= 0 holds there.
  auto r = solve(2, 1, 0, {1, 1}, {0}, {-2, -4}, {2, 0, 0, 4}, {-big, -big}, {big, big});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.delta, 0);
  EXPECT_TRUE(r.active.empty());
  EXPECT_LT(diff(r.x[0], 1), 1e-12);
  EXPECT_LT(diff(r.x[1], 1), 1e-12);
}

TEST(PowellKernel, EqualityBoundAndInequalityMultipliers) {
  // min 1/2 |x|^2 subject to x1 + x2 = 2: (1, 1), multiplier 1.
  auto eq = solve(2, 1, 1, {1, 1}, {2}, {0, 0}, {1, 0, 0, 1}, {-big, -big}, {big, big});
  ASSERT_EQ(eq.status, 0);
  EXPECT_LT(diff(eq.x[0], 1) + diff(eq.x[1], 1), 1e-12);
  ASSERT_EQ(eq.active.size(), 1u);
  EXPECT_LT(diff(eq.u[0], 1), 1e-12);
  // The same row entered from above (x1 + x2 = -2) keeps its sign: -1.
  auto eqn = solve(2, 1, 1, {1, 1}, {-2}, {0, 0}, {1, 0, 0, 1}, {-big, -big}, {big, big});
  ASSERT_EQ(eqn.status, 0);
  EXPECT_LT(diff(eqn.u[0], -1), 1e-12);
  // min 1/2 x^2 - 5x with x <= 2: x = 2 on the upper bound (index m+n+1),
  // multiplier 3.
  auto ub = solve(1, 0, 0, {}, {}, {-5}, {1}, {-big}, {2});
  ASSERT_EQ(ub.status, 0);
  EXPECT_LT(diff(ub.x[0], 2), 1e-12);
  ASSERT_EQ(ub.active.size(), 1u);
  EXPECT_EQ(ub.active[0], 2);
  EXPECT_LT(diff(ub.u[0], 3), 1e-12);
  // A bound that holds exactly is never taken as violated.
  auto at = solve(1, 0, 0, {}, {}, {0}, {1}, {0}, {big});
  EXPECT_EQ(at.status, 0);
  EXPECT_TRUE(at.active.empty());
}

TEST(PowellKernel, ZeroRowsAndContradictions) {
  // A zero row with b < 0 is ignored; with b > 0 it cannot hold: status -1
  // before any factorisation.
  auto ok = solve(1, 1, 0, {0}, {-1}, {-1}, {1}, {-big}, {big});
  EXPECT_EQ(ok.status, 0);
  EXPECT_LT(diff(ok.x[0], 1), 1e-12);
  auto bad = solve(1, 1, 0, {0}, {1}, {-1}, {1}, {-big}, {big});
  EXPECT_EQ(bad.status, -1);
  EXPECT_EQ(bad.delta, 0);
  // x1 >= 1 and -x1 >= 0: the later one is inconsistent with the first.
  auto clash = solve(1, 2, 0, {1, -1}, {1, 0}, {0}, {1}, {-big}, {big});
  EXPECT_EQ(clash.status, -2);
  ASSERT_EQ(clash.active.size(), 1u);
  EXPECT_EQ(clash.active[0], 1);
}

TEST(PowellKernel, DiagonalIncreaseAndIterationLimit) {
  // G = diag(1, 0) is singular: delta > 0 and the raised problem solved;
  // x2 bounded by 0 <= x2 <= 1 with g2 = -1 goes to its upper bound.
  const vec G{1, 0, 0, 0};
  auto r = solve(2, 0, 0, {}, {}, {-1, -1}, G, {0, 0}, {1, 1});
  EXPECT_GT(r.delta, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(diff(r.x[1], 1), 1e-9);
  EXPECT_EQ(G[3], 0);
  // Two constraints to add but one iteration allowed.
  auto lim =
      solve(2, 2, 0, {1, 0, 0, 1}, {1, 1}, {0, 0}, {1, 0, 0, 1}, {-big, -big}, {big, big}, 1);
  EXPECT_EQ(lim.status, 1);
}

TEST(SquaredCoefficientLeastSquares, MatchesNnls) {
  const vec Z{1, 2,   0.5, 3,   1.5, 2.5, 0.2, 1,   0.3, 1,   2,   0.7, 1.1, 0.4, 2.2, 1.6,
              2, 0.1, 1.3, 0.9, 0.6, 1.8, 1.2, 0.4, 1.2, 1.9, 0.8, 2.6, 1.4, 2.1, 0.5, 1.1};
  const vec y{3.1, 1.2, 4.0, 2.2, 1.9, 2.8, 3.3, 1.0};
  vk::optim::qp_state st;
  st.iter_limit = 480;
  // Started from the unrestricted fit, negative first element included.
  vec theta{VK_R(-0.2223471415), VK_R(0.7027081380), VK_R(1.4239170252), VK_R(0.3359133361)};
  ASSERT_EQ(vk::optim::QPNLMN(8, 4, y, Z, theta, st), 0);
  const vec expected{0, VK_R(0.73920248243), VK_R(1.44601502511), VK_R(0.06512594427)};
  for (int j = 0; j < 4; ++j)
    EXPECT_LT(diff(theta[std::size_t(j)], expected[std::size_t(j)]), 1e-10) << j;
  // A small iteration limit stops the minimiser with 52027.
  st.iter_limit = 1;
  vec start{VK_R(0.0001), VK_R(0.0001), VK_R(0.0001), VK_R(0.0001)};
  EXPECT_EQ(vk::optim::QPNLMN(8, 4, y, Z, start, st), vk::optim::err_nl_iterations);
}

}  // namespace

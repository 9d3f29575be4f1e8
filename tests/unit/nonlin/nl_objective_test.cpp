// The NLINEAR evaluator runs the equation and its derivative codes a block
// of observations at a time and finds again the values of a step met before
// whose operands have not been written since. A slot written in between
// must be computed again, and every value must be the one the steps give.
#include "engine/commands/nonlin/nl_objective.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/real_arith.hpp"
#include "engine/core/real_exp.hpp"
#include "engine/expr/opcodes.hpp"

using namespace vk;

namespace {

// Slots: 1 Y, 2 X (data); 100, 99, 98 the coefficients B1, B2, B3
// (n + 1 - j); temporaries from 110; 201 the constant 1 (2n + 1).
constexpr int n_limit = 100, y_slot = 1, x_slot = 2, b1 = 100, b2 = 99, b3 = 98, one = 201;

std::vector<std::int32_t> steps(std::initializer_list<std::int32_t> s) { return s; }

}  // namespace

TEST(NlObjective, RepeatedStepsAreReusedOnlyWhileTheirOperandsStand) {
  using namespace vk::expr;
  nl::model_code code;
  code.n = n_limit;
  code.values.assign(2 * n_limit + 2, VK_R(0.0));
  code.values[one] = 1;
  // Y = B1 * EXP(B2 * X) + B2 * X
  code.equations.push_back(
      steps({op_mult, b2,  x_slot, 110, op_exp, 0,   110,    111, op_mult, b1,
             111,     112, op_add, 112, 110,    113, op_end, 0,   y_slot,  0}));
  // dB1: EXP(B2 * X), the equation's own steps again (and a product by 1).
  code.derivs.push_back(steps(
      {op_mult, b2, x_slot, 110, op_exp, 0, 110, 111, op_mult, one, 111, 120, op_end, 0, 120, 0}));
  // dB2: slot 110 written with B1 * X, then the EXP of the equation's step
  // over it, which must now be EXP(B1 * X).
  code.derivs.push_back(steps({op_mult, b1, x_slot, 110, op_exp, 0, 110, 111, op_mult, 111, x_slot,
                               122, op_end, 0, 122, 0}));
  // dB3: the equation's first two steps once more: EXP(B2 * X) again.
  code.derivs.push_back(steps(
      {op_mult, b2, x_slot, 110, op_exp, 0, 110, 111, op_mult, b3, 111, 123, op_end, 0, 123, 0}));

  nl::model_data md;
  md.code = &code;
  md.k = 3;
  md.c = 2;
  md.nobs = 600;  // two whole blocks and part of a third
  md.x.assign(static_cast<std::size_t>(md.c + md.neq + md.k * md.neq) * md.nobs, VK_R(0.0));
  for (int t = 0; t < md.nobs; ++t) {
    md.col(x_slot)[t] = VK_R(0.01) * t - 3;
    md.col(y_slot)[t] = VK_R(1.0) + t % 7;
  }
  const real b[3] = {VK_R(1.5), VK_R(-0.25), VK_R(0.75)};
  ASSERT_TRUE(nl::run_equations_and_derivatives(md, b));
  for (int t = 0; t < md.nobs; ++t) {
    const real x = md.col(x_slot)[t];
    const real u = rmul(b[1], x), e = rexp(u);
    const real yhat = radd(rmul(b[0], e), u);
    EXPECT_EQ(md.resid(1)[t], rsub(md.col(y_slot)[t], yhat)) << t;
    const real e1 = rexp(rmul(b[0], x));
    const real want[3] = {e, rmul(e1, x), rmul(b[2], e)};
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(md.deriv(k, 1)[t], -want[k - 1]) << t << " B" << k;
  }
  // The residuals alone give the same column.
  std::vector<real> resid(md.resid(1), md.resid(1) + md.nobs);
  ASSERT_TRUE(nl::run_equations(md, b));
  for (int t = 0; t < md.nobs; ++t) EXPECT_EQ(md.resid(1)[t], resid[static_cast<std::size_t>(t)]);
}

// X ** 2 over a block (binary128 squares the values in place of calling the
// library's power) gives the library's power to the bit, signs, zeros and
// the ends of the range included, and a square that overflows is an illegal
// operation.
TEST(NlObjective, SquaresAreTheLibrarysPowerAndAnOverflowIsIllegal) {
  using namespace vk::expr;
  constexpr int two = 202;
  nl::model_code code;
  code.n = n_limit;
  code.values.assign(2 * n_limit + 3, VK_R(0.0));
  code.values[two] = 2;
  // Y = X ** 2
  code.equations.push_back(steps({op_pow, x_slot, two, 110, op_end, 0, y_slot, 0}));
  nl::model_data md;
  md.code = &code;
  md.k = 1;
  md.c = 2;
  md.nobs = 300;
  md.x.assign(static_cast<std::size_t>(md.c + md.neq + md.k * md.neq) * md.nobs, VK_R(0.0));
  // The square of big is finite, of 4 big not; the square of tiny falls
  // below the smallest number.
  const real big = vk::ldexp(VK_R(1.0), quad_build ? 8191 : 511);
  const real tiny = vk::ldexp(VK_R(1.0), quad_build ? -16382 : -1022);
  const real edge[] = {VK_R(0.0),
                       -VK_R(0.0),
                       VK_R(-3.0),
                       VK_R(1.0) / 3,
                       big,
                       -big,
                       std::numeric_limits<real>::min(),
                       VK_R(1e-300)};
  for (int t = 0; t < md.nobs; ++t)
    md.col(x_slot)[t] = t < 8 ? edge[t] : (VK_R(0.37) * t - 40) * (1 + VK_R(1e-19) * t);
  const real b[1] = {VK_R(0.0)};
  ASSERT_TRUE(nl::run_equations(md, b));
  for (int t = 0; t < md.nobs; ++t) {
    const real x = md.col(x_slot)[t], want = rsub(md.col(y_slot)[t], vk::pow(x, VK_R(2.0)));
    EXPECT_EQ(std::memcmp(&md.resid(1)[t], &want, sizeof want), 0) << t;
  }
  md.col(x_slot)[257] = big * 4;
  EXPECT_FALSE(nl::run_equations(md, b));
}

// EXP over a block is illegal above EXLIM and for a NaN, and takes any
// argument up to EXLIM itself, negative ones and both zeros included.
TEST(NlObjective, AnExponentialBeyondTheLimitIsIllegal) {
  using namespace vk::expr;
  nl::model_code code;
  code.n = n_limit;
  code.values.assign(2 * n_limit + 2, VK_R(0.0));
  // Y = EXP(X)
  code.equations.push_back(steps({op_exp, 0, x_slot, 110, op_end, 0, y_slot, 0}));
  nl::model_data md;
  md.code = &code;
  md.k = 1;
  md.c = 2;
  md.nobs = 40;
  md.x.assign(static_cast<std::size_t>(md.c + md.neq + md.k * md.neq) * md.nobs, VK_R(0.0));
  const real cap = machine().exlim;
  const real legal[] = {
      cap, -cap, VK_R(0.0), -VK_R(0.0), VK_R(-1e30), VK_R(0.5), cap * (1 - VK_R(1e-30))};
  for (int t = 0; t < md.nobs; ++t) md.col(x_slot)[t] = legal[t % 7];
  const real b[1] = {VK_R(0.0)};
  ASSERT_TRUE(nl::run_equations(md, b));
  for (int t = 0; t < md.nobs; ++t)
    EXPECT_EQ(md.resid(1)[t], rsub(md.col(y_slot)[t], rexp(md.col(x_slot)[t]))) << t;
  const real illegal[] = {cap * (1 + VK_R(1e-14)), VK_R(1e30), vk::sqrt(VK_R(-1.0)),
                          -vk::sqrt(VK_R(-1.0)), vk::exp(VK_R(1e6))};
  for (const real x : illegal) {
    md.col(x_slot)[33] = x;
    EXPECT_FALSE(nl::run_equations(md, b)) << static_cast<double>(x);
  }
}

// The distribution table: both tails and the critical values of the normal,
// t, F, chi-square, gamma, beta, binomial and Poisson distributions, from
// tails of 1e-300 to 1/2 and DF up to 1e6, against mpmath at 60 digits
// (table_tails_mp.txt, table_quantiles_mp.txt, make_table_mp.py). binary64
// holds a relative error of 1e-14 wherever the value is a normal number,
// binary128 one of 1e-30.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/constants.hpp"
#include "engine/numlib/distributions.hpp"
#include "reference_tables.hpp"

using namespace vk;
using testref::rel_err;
using testref::show;
using testref::table;
using testref::tol;

namespace {

enum { normal = 1, t = 2, f = 3, chi = 4, beta = 5, binomial = 6, poisson = 7, gamma_unit = 8 };

std::string where(int kind, real p1, real p2, real x) {
  return "kind " + std::to_string(kind) + " (" + show(p1) + ", " + show(p2) + ") at " + show(x);
}

// The relative error every value is held to, where it is a normal number.
real table_limit() { return tol(VK_R(1e-14), VK_R(1e-30)); }

}  // namespace

// Each tail is computed on its own, the small one as well as the one near 1.
TEST(DistributionTable, BothTailsAgainstMpmath) {
  int rows = 0;
  for (const auto& r : table("table_tails", testref::source::mp)) {
    ASSERT_EQ(r.size(), 6u);
    const int kind = static_cast<int>(r[0]);
    const real p1 = r[1], p2 = r[2], x = r[3];
    real lower = 0, upper = 0, pdf = 0;
    // A second route to a tail where the program has one (FPROB; the gamma
    // of DISTRIB goes through the chi-square).
    bool second[2] = {false, false};
    real lower2 = 0, upper2 = 0;
    switch (kind) {
      case normal:
        lower = CDFNOR(x);
        upper = CDFNOR(-x);
        break;
      case t:
        t_tails(x, p1, lower, upper);
        break;
      case f:
        EXPECT_EQ(f_distribution_tails(x, p1, p2, lower, upper), 0) << where(kind, p1, p2, x);
        upper2 = FPROB(x, p1, p2);
        second[1] = true;
        break;
      case chi:
        upper = PCHI(x, p1, lower);
        break;
      case gamma_unit:
        EXPECT_EQ(incomplete_gamma(p1, x, lower, upper), 0) << where(kind, p1, p2, x);
        upper2 = PCHI(2 * x, 2 * p1, lower2);
        second[0] = second[1] = true;
        break;
      case beta:
        EXPECT_EQ(beta_tails(x, 1 - x, p1, p2, lower, upper), 0) << where(kind, p1, p2, x);
        break;
      case binomial:
        // P(X > k) = I_p(k + 1, n - k).
        EXPECT_EQ(beta_tails(p2, 1 - p2, x + 1, p1 - x, upper, lower), 0) << where(kind, p1, p2, x);
        break;
      case poisson:
        poisson_tails(static_cast<long long>(x), p1, pdf, lower, upper);
        break;
      default:
        FAIL() << "kind " << kind;
    }
    const real limit = table_limit();
    const real want[2] = {r[4], r[5]};
    const real got[2] = {lower, upper};
    const real got2[2] = {lower2, upper2};
    for (int side = 0; side < 2; ++side) {
      if (want[side] < machine().tiny) continue;  // below the normal range of the build
      EXPECT_LE(rel_err(got[side], want[side]), limit)
          << where(kind, p1, p2, x) << (side ? " upper " : " lower ") << show(got[side]) << " want "
          << show(want[side]);
      if (second[side]) {
        EXPECT_LE(rel_err(got2[side], want[side]), limit)
            << where(kind, p1, p2, x) << " second route" << (side ? " upper " : " lower ")
            << show(got2[side]) << " want " << show(want[side]);
      }
    }
    ++rows;
  }
  EXPECT_GT(rows, 220);
}

// Critical values for upper-tail probabilities from 1e-300 to 1 - 1e-5.
TEST(DistributionTable, CriticalValuesAgainstMpmath) {
  int rows = 0;
  for (const auto& r : table("table_quantiles", testref::source::mp)) {
    ASSERT_EQ(r.size(), 5u);
    const int kind = static_cast<int>(r[0]);
    const real p1 = r[1], p2 = r[2], prob = r[3], want = r[4];
    const real limit = table_limit();
    int fault = 0;
    real got = 0;
    switch (kind) {
      case normal:
        got = NORINV(prob);
        break;
      case t:
        got = CRITAB(p1, prob);
        break;
      case f:
        got = FINV(p1, p2, prob);
        break;
      case chi:
        got = CHIINV(prob, p1, fault);
        break;
      case gamma_unit:
        // The gamma critical value of unit scale is half the chi-square's
        // at twice the shape, as DISTRIB computes it.
        got = CHIINV(prob, 2 * p1, fault) / 2;
        break;
      case beta:
        got = BETINV(p1, p2, prob, fault);
        break;
      default:
        FAIL() << "kind " << kind;
    }
    EXPECT_EQ(fault, 0) << where(kind, p1, p2, prob);
    EXPECT_LE(rel_err(got, want), limit)
        << where(kind, p1, p2, prob) << " got " << show(got) << " want " << show(want);
    ++rows;
  }
  EXPECT_GT(rows, 120);
}

// The chi-square value of a given lower tail (the inverted gamma's critical
// value), solved on that tail itself: every chi-square row whose lower tail
// is the small one gives its point back, down to tails of 1e-300.
TEST(DistributionTable, ChiSquareFromItsLowerTail) {
  int rows = 0;
  for (const auto& r : table("table_tails", testref::source::mp)) {
    const int kind = static_cast<int>(r[0]);
    const real df = r[1], x = r[3], lower = r[4];
    if (kind != chi || !(lower < VK_R(0.5)) || lower < machine().tiny) continue;
    int fault = 0;
    const real got = chi_square_lower_quantile(lower, df, fault);
    EXPECT_EQ(fault, 0) << where(kind, df, 0, x);
    // A relative error e in the tail moves the point by e / (x f(x) / F(x)),
    // at least e / (df / 2) near 0: the bound allows for the df = 1 rows.
    EXPECT_LE(rel_err(got, x), tol(VK_R(1e-14), VK_R(1e-30)))
        << where(kind, df, 0, x) << " got " << show(got);
    ++rows;
  }
  EXPECT_GE(rows, 6);
}

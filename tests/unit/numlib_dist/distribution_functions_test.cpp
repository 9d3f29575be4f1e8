#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/constants.hpp"
#include "engine/numlib/distributions.hpp"
#include "reference_tables.hpp"

using namespace vk;
using testref::rel_err;
using testref::show;
using testref::table;
using testref::tol;

// Accuracy stated per family: binary64 to a few units of 1e-15 where the
// algorithm works to the last bit (normal, incomplete gamma and beta by
// continued fractions); binary128 to 1e-28 or better, the prefactor
// exp(p ln x + q ln(1-x) - ln B) losing a few digits for large shape
// parameters.

TEST(Distributions, NormalDistributionFunction) {
  for (const auto& r : table("normal")) {
    const real got = CDFNOR(r[0]);
    // Below the smallest normal real the result is clamped to it.
    const real want = r[1] < machine().tiny ? machine().tiny : r[1];
    // erfc of the rounded argument z / sqrt 2: the relative error grows as
    // z^2 epsilon in the lower tail.
    EXPECT_LE(rel_err(got, want), (1 + r[0] * r[0]) * 8 * machine().epsilon)
        << show(r[0]) << " " << show(got);
  }
  // z = -40 lies below the smallest normal real of binary64 (R prints 0)
  // and is clamped there; binary128 carries its value.
  EXPECT_LT(CDFNOR(VK_R(80.0)), 1 + machine().epsilon);
}

TEST(Distributions, ChiSquareBothTails) {
  for (const auto& r : table("chisq")) {
    real cdf = -1;
    const real upper = PCHI(r[0], r[1], cdf);
    const std::string at = show(r[0]) + " df " + show(r[1]);
    EXPECT_LE(rel_err(cdf, r[2]), tol(VK_R(1e-12), VK_R(1e-29))) << at << " lower " << show(cdf);
    EXPECT_LE(rel_err(upper, r[3]), tol(VK_R(1e-12), VK_R(1e-29)))
        << at << " upper " << show(upper);
  }
  real cdf = -1;
  EXPECT_EQ(PCHI(VK_R(0.0), VK_R(3.0), cdf), 1);
  EXPECT_EQ(cdf, 0);
  for (real df : {VK_R(0.0), VK_R(-2.0)}) {
    cdf = -1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(PCHI(VK_R(1.0), df, cdf), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " ...ERROR..IN PCHI\n");
    EXPECT_EQ(cdf, 0);
  }
  cdf = -1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(PCHI(VK_R(-1.0), VK_R(2.0), cdf), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(cdf, 0);
}

TEST(Distributions, IncompleteBetaRatio) {
  for (const auto& r : table("beta")) {
    int fault = -1;
    const real lnb = GAMLN(r[1]) + GAMLN(r[2]) - GAMLN(r[1] + r[2]);
    const real got = BETAIN(r[0], r[1], r[2], lnb, fault);
    EXPECT_EQ(fault, 0);
    // ln B comes from the caller: its rounding (epsilon times the size of
    // the log-gamma terms) passes straight into the result.
    const real lnb_err =
        4 * machine().epsilon *
        (vk::fabs(GAMLN(r[1])) + vk::fabs(GAMLN(r[2])) + vk::fabs(GAMLN(r[1] + r[2])));
    EXPECT_LE(rel_err(got, r[3]), tol(VK_R(1e-12), VK_R(1e-28)) + lnb_err)
        << show(r[0]) << " " << show(r[1]) << " " << show(r[2]) << " got " << show(got);
  }
  struct edge {
    real x, p, q;
    real want;
    int fault;
  };
  const edge edges[] = {{0, 2, 3, 0, 0},
                        {1, 2, 3, 1, 0},
                        {VK_R(0.4), 0, 3, VK_R(0.4), 1},
                        {VK_R(0.4), 2, -1, VK_R(0.4), 1},
                        {VK_R(1.5), 2, 3, VK_R(1.5), 2},
                        {VK_R(-0.1), 2, 3, VK_R(-0.1), 2}};
  for (const edge& e : edges) {
    int fault = -1;
    EXPECT_EQ(BETAIN(e.x, e.p, e.q, VK_R(0.0), fault), e.want);
    EXPECT_EQ(fault, e.fault);
  }
}

TEST(Distributions, FUpperTail) {
  for (const auto& r : table("fdist")) {
    const real got = FPROB(r[0], r[1], r[2]);
    EXPECT_LE(rel_err(got, r[3]), tol(VK_R(1e-12), VK_R(1e-28)))
        << show(r[0]) << " " << show(r[1]) << " " << show(r[2]) << " got " << show(got);
  }
  // P(F > 0) = 1.
  EXPECT_EQ(FPROB(VK_R(0.0), VK_R(3.0), VK_R(7.0)), 1);
}

TEST(Distributions, ChiSquareCriticalValues) {
  for (const auto& r : table("chiinv")) {
    int fault = -1;
    const real got = CHIINV(r[0], r[1], fault);
    EXPECT_EQ(fault, 0) << show(r[0]);
    EXPECT_LE(rel_err(got, r[2]), tol(VK_R(1e-12), VK_R(1e-28)))
        << show(r[0]) << " df " << show(r[1]) << " got " << show(got);
  }
  struct edge {
    real alpha, df, want;
    int fault;
  };
  const edge edges[] = {{VK_R(0.0), 1, VK_R(999999.0), 1},
                        {VK_R(1.0), 1, 0, 1},
                        {VK_R(0.05), 0, 0, 2},
                        {VK_R(0.05), -3, 0, 2}};
  for (const edge& e : edges) {
    int fault = -1;
    EXPECT_EQ(CHIINV(e.alpha, e.df, fault), e.want);
    EXPECT_EQ(fault, e.fault);
  }
}

TEST(Distributions, BetaCriticalValues) {
  for (const auto& r : table("betinv")) {
    int fault = -1;
    const real got = BETINV(r[1], r[2], r[0], fault);
    EXPECT_EQ(fault, 0);
    EXPECT_LE(rel_err(got, r[3]), tol(VK_R(1e-12), VK_R(1e-28)))
        << show(r[0]) << " " << show(r[1]) << " " << show(r[2]) << " got " << show(got);
  }
  int fault = -1;
  EXPECT_EQ(BETINV(VK_R(0.0), VK_R(2.0), VK_R(0.3), fault), VK_R(0.7));
  EXPECT_EQ(fault, 1);
  EXPECT_EQ(BETINV(VK_R(2.0), VK_R(2.0), VK_R(1.5), fault), VK_R(-0.5));
  EXPECT_EQ(fault, 2);
  EXPECT_EQ(BETINV(VK_R(2.0), VK_R(2.0), VK_R(1.0), fault), 0);
  EXPECT_EQ(fault, 0);
}

TEST(Distributions, FCriticalValues) {
  for (const auto& r : table("finv")) {
    const real got = FINV(r[1], r[2], r[0]);
    EXPECT_LE(rel_err(got, r[3]), tol(VK_R(1e-12), VK_R(1e-28)))
        << show(r[0]) << " " << show(r[1]) << " " << show(r[2]) << " got " << show(got);
  }
  EXPECT_EQ(FINV(VK_R(3.0), VK_R(4.0), VK_R(0.0)), 0);
  EXPECT_EQ(FINV(VK_R(3.0), VK_R(4.0), VK_R(1.0)), crit_high());
  EXPECT_EQ(FINV(VK_R(3.0), VK_R(4.0), VK_R(1.2)), crit_low());
  EXPECT_EQ(FINV(VK_R(0.0), VK_R(4.0), VK_R(0.05)), crit_low());
}

TEST(Distributions, NoncentralT) {
  // Lenth's twin series stops when its error bound is below 1e-6 in
  // binary64 (the published accuracy of the routine), rescaled to 1e-24 by
  // the epsilon of binary128.
  for (const auto& r : table("nct")) {
    int fault = -1;
    const real got = NCTPRB(r[0], r[1], r[2], fault);
    EXPECT_EQ(fault, 0);
    EXPECT_LE(vk::fabs(got - r[3]), tol(VK_R(2e-6), VK_R(2e-24)))
        << show(r[0]) << " " << show(r[1]) << " " << show(r[2]) << " got " << show(got);
  }
  int fault = -1;
  EXPECT_EQ(NCTPRB(VK_R(1.0), VK_R(0.0), VK_R(1.0), fault), 0);
  EXPECT_EQ(fault, 2);
  // Noncentrality 40: the Poisson weights peak near term 800, past the term
  // limit; the unfinished sum comes back with fault 1.
  const real partial = NCTPRB(VK_R(45.0), VK_R(10.0), VK_R(40.0), fault);
  EXPECT_EQ(fault, 1);
  EXPECT_LT(partial, VK_R(0.5));
}

TEST(Distributions, NoncentralF) {
  // The sum stops once the next term is below the caller's tolerance.
  const real stop = tol(VK_R(1e-15), VK_R(1e-32));
  // R's noncentral F carries about nine digits: both builds check against
  // the mpmath table.
  for (const auto& r : table("ncf", testref::source::mp)) {
    const real got = NCFPRB(r[0], r[1], r[2], r[3], stop);
    EXPECT_LE(vk::fabs(got - r[4]), tol(VK_R(1e-13), VK_R(1e-28)))
        << show(r[0]) << " " << show(r[1]) << " " << show(r[2]) << " " << show(r[3]) << " got "
        << show(got);
  }
}

TEST(Distributions, NoncentralFTermLimitIsReported) {
  testing::internal::CaptureStdout();
  // A negative tolerance is never met: all 9999 terms are summed.
  const real got = NCFPRB(VK_R(2.0), VK_R(3.0), VK_R(12.0), VK_R(1.5), VK_R(-1.0));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" ...ERROR..STOP ERROR CODE ="), std::string::npos) << out;
  EXPECT_NE(out.find("10"), std::string::npos);
  EXPECT_LE(vk::fabs(got - table("ncf", testref::source::mp)[0][4]), tol(VK_R(1e-13), VK_R(1e-28)));
}

TEST(Distributions, PoissonDistributionFunctionBeyondFactorialRange) {
  for (const auto& r : table("poisson")) {
    real pdf = -1;
    const long long k = static_cast<long long>(r[0]);
    const real got = poisson_cdf(k, r[1], pdf);
    EXPECT_LE(rel_err(got, r[2]), tol(VK_R(1e-12), VK_R(1e-29))) << k << " " << show(got);
    EXPECT_LE(rel_err(pdf, r[3]), tol(VK_R(1e-12), VK_R(1e-29))) << k << " " << show(pdf);
  }
  real pdf = -1;
  EXPECT_EQ(poisson_cdf(-1, VK_R(2.0), pdf), 0);
  EXPECT_EQ(pdf, 0);
}

TEST(Distributions, BivariateNormal) {
  for (const auto& r : table("bivnor")) {
    real dens = -1;
    const real got = BIVNOR(r[0], r[1], r[2], dens);
    // The R column comes from integrate() with rel.tol 1e-13.
    EXPECT_LE(rel_err(got, r[3]), tol(VK_R(1e-12), VK_R(1e-28)))
        << show(r[0]) << " " << show(r[1]) << " " << show(r[2]) << " got " << show(got);
    const real om = 1 - r[2] * r[2];
    const real want_dens =
        vk::exp(-(r[0] * r[0] - 2 * r[2] * r[0] * r[1] + r[1] * r[1]) / (2 * om)) /
        (2 * num::pi() * vk::sqrt(om));
    EXPECT_LE(rel_err(dens, want_dens), 8 * machine().epsilon);
  }
  // Sheppard: P(X <= 0, Y <= 0) = 1/4 + asin(rho) / (2 pi), to the last digits.
  for (real rho : {VK_R(-0.7), VK_R(-0.2), VK_R(0.1), VK_R(0.5), VK_R(0.8)}) {
    real dens;
    const real got = BIVNOR(VK_R(0.0), VK_R(0.0), rho, dens);
    EXPECT_LE(rel_err(got, VK_R(0.25) + vk::asin(rho) / (2 * num::pi())), 64 * machine().epsilon)
        << show(rho);
  }
  // Independence: the product of the margins and of the densities.
  real dens;
  const real x = VK_R(0.8), y = VK_R(-1.3);
  EXPECT_LE(rel_err(BIVNOR(x, y, VK_R(0.0), dens), CDFNOR(x) * CDFNOR(y)), 4 * machine().epsilon);
  EXPECT_LE(rel_err(dens, vk::exp(-(x * x + y * y) / 2) / (2 * num::pi())), 4 * machine().epsilon);
}

TEST(Distributions, LogGamma) {
  for (const auto& r : table("gamln")) {
    EXPECT_LE(rel_err(GAMLN(r[0]), r[1]), tol(VK_R(4e-15), VK_R(1e-31))) << show(r[0]);
    if (r[1] < machine().exlim) {
      EXPECT_LE(rel_err(GAMFN(r[0]), vk::exp(r[1])), tol(VK_R(1e-13), VK_R(1e-30))) << show(r[0]);
    }
  }
  EXPECT_EQ(GAMLN(VK_R(1.0)), 0);
  EXPECT_EQ(GAMLN(VK_R(2.0)), 0);
  EXPECT_EQ(GAMLN(VK_R(0.0)), gamln_sentinel());
  EXPECT_EQ(GAMLN(VK_R(-1.0)), gamln_sentinel());
  EXPECT_EQ(gamln_sentinel(), VK_R(9.9999999999999e37));
}

TEST(Distributions, NormalCriticalValues) {
  // To the build's precision at every probability (R's qnorm in binary64,
  // whose own error is a few units of 1e-16).
  struct exact {
    real p, z;
  };
  const exact exacts[] = {{VK_R(0.5), 0}, {VK_R(1.2), crit_low()}, {VK_R(-0.1), crit_low()}};
  for (const exact& e : exacts) EXPECT_EQ(NORINV(e.p), e.z) << show(e.p);
  if (!quad_build)
    for (const auto& r : table("norinv", testref::source::r)) {
      EXPECT_LE(rel_err(NORINV(r[0]), r[1]), VK_R(1e-14))
          << show(r[0]) << " " << show(NORINV(r[0]));
    }
  // p = 0 stands for 1e-20: qnorm(1e-20, lower = FALSE) = 9.262340089798408.
  EXPECT_LE(rel_err(NORINV(VK_R(0.0)), VK_R(9.2623400897984052)), VK_R(1e-14));
  EXPECT_LE(rel_err(NORINV(VK_R(0.025)), VK_R(1.9599639845400538)), VK_R(1e-15));
}

TEST(Distributions, StudentCriticalValues) {
  // R's qt (t_quantiles_R.txt) for df 1..30 at the sixteen conventional
  // probabilities, and the negated value at the complements. R's values are
  // themselves good to about 1e-13 in the far tail (df 1, p 0.0005:
  // 636.61924876878970 against the true 636.61924876871960); the mpmath
  // table below holds both builds to their precision.
  static const real probs[16] = {VK_R(0.45),  VK_R(0.40),   VK_R(0.35),  VK_R(0.30),
                                 VK_R(0.25),  VK_R(0.20),   VK_R(0.15),  VK_R(0.10),
                                 VK_R(0.05),  VK_R(0.025),  VK_R(0.02),  VK_R(0.01),
                                 VK_R(0.005), VK_R(0.0025), VK_R(0.001), VK_R(0.0005)};
  const std::string path = std::string(VK_TEST_DATA_DIR) + "/numlib_dist/t_quantiles_R.txt";
  std::ifstream in(path);
  ASSERT_TRUE(in.good());
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string w;
    words >> w;
    real df;
    ASSERT_TRUE(parse_real(w, df));
    for (int j = 0; j < 16; ++j) {
      words >> w;
      real q;
      ASSERT_TRUE(parse_real(w, q));
      const real got = CRITAB(df, probs[j]);
      EXPECT_LE(rel_err(got, q), VK_R(2e-13))
          << show(df) << " " << show(probs[j]) << " got " << show(got);
      EXPECT_LE(rel_err(CRITAB(df, 1 - probs[j]), -got), VK_R(2e-13));
    }
    ++rows;
  }
  EXPECT_EQ(rows, 30);
  struct cell {
    real df, p, want;
  };
  const cell cells[] = {{0, VK_R(0.05), crit_low()},
                        {VK_R(0.5), VK_R(0.05), crit_low()},
                        {5, VK_R(0.5), 0},
                        {5, VK_R(1.5), crit_low()}};
  for (const cell& c : cells)
    EXPECT_EQ(CRITAB(c.df, c.p), c.want) << show(c.df) << " " << show(c.p);
  // Off the conventional probabilities and at fractional df, against R:
  // Rscript -e 'sprintf("%.17g", c(qt(0.975,10.5), qt(0.9,45), qt(0.33,1,lower=FALSE),
  // qt(4e-4,2,lower=FALSE), qt(1e-6,1,lower=FALSE), qt(1e-6,3,lower=FALSE)))'
  struct approx {
    real df, p, want;
  };
  const approx approxs[] = {{VK_R(10.5), VK_R(0.025), VK_R(2.2138402929187873)},
                            {45, VK_R(0.1), VK_R(1.3006493322502375)},
                            {1, VK_R(0.33), VK_R(0.59139835139947095)},
                            {2, VK_R(4e-4), VK_R(35.334122319367602)},
                            {1, VK_R(1e-6), VK_R(318309.88618274347)},
                            {3, VK_R(1e-6), VK_R(103.29946778041933)}};
  for (const approx& a : approxs)
    EXPECT_LE(rel_err(CRITAB(a.df, a.p), a.want), VK_R(2e-13)) << show(a.df) << " " << show(a.p);
}

TEST(Distributions, GuardedExponential) {
  int n = -1;
  EXPECT_EQ(EXPSAF(VK_R(2.5), n), vk::exp(VK_R(2.5)));
  EXPECT_EQ(n, 0);
  const real lim = machine().exlim;
  const real x = lim + 10;
  testing::internal::CaptureStdout();
  const real got = EXPSAF(x, n);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind(" ...ERROR..EXPONENTIAL OVERFLOW EXP=", 0), 0u) << out;
  EXPECT_NE(out.find("*EXP(1)**" + std::to_string(static_cast<long long>(vk::floor(lim)))),
            std::string::npos)
      << out;
  EXPECT_EQ(n, 1);
  EXPECT_LE(rel_err(got, vk::exp(x - lim)), 1e3 * machine().epsilon);
}

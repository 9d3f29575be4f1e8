#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/records.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/numlib/quadratic_form_distribution.hpp"
#include "reference_tables.hpp"

using namespace vk;
using testref::show;

namespace {

// Rows of a '|'-separated reference table: each field a list of reals.
std::vector<std::vector<std::vector<real>>> fields(const std::string& name) {
  std::ifstream in(std::string(VK_TEST_DATA_DIR) + "/numlib_dist/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<std::vector<std::vector<real>>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::vector<real>> row;
    std::istringstream parts(line);
    std::string part;
    while (std::getline(parts, part, '|')) {
      std::istringstream words(part);
      std::vector<real> values;
      std::string w;
      while (words >> w) {
        real v;
        EXPECT_TRUE(parse_real(w, v)) << w;
        values.push_back(v);
      }
      row.push_back(values);
    }
    rows.push_back(row);
  }
  EXPECT_FALSE(rows.empty());
  return rows;
}

std::string captured(void (*body)()) {
  testing::internal::CaptureStdout();
  body();
  return testing::internal::GetCapturedStdout();
}

}  // namespace

// FQUAD integrates Imhof's formula by Simpson's rule with a truncation
// bound and a convergence test of 1e-5 each: that, not the precision of
// the build, limits its accuracy (a few 1e-5; both builds checked to 1e-4).
TEST(QuadraticForms, RatioOfFormsAgainstReferences) {
  const real accuracy = VK_R(1e-4);
  for (const auto& r : fields("imhof_mp.txt")) {
    real x = r[2][0];
    const real got = FQUAD(x, r[1].data(), static_cast<int>(r[1].size()));
    EXPECT_LE(vk::fabs(got - r[3][0]), accuracy) << show(r[2][0]) << " got " << show(got);
    EXPECT_EQ(x, r[2][0]);
  }
  // Weights 1 (a of them) and 0 (b of them): the ratio is Beta(a/2, b/2).
  for (const auto& r : testref::table("imhof_beta", testref::source::r)) {
    const int a = static_cast<int>(r[1]), b = static_cast<int>(r[2]);
    std::vector<real> lambda(a, VK_R(1.0));
    lambda.insert(lambda.end(), b, VK_R(0.0));
    real x = r[0];
    const real got = FQUAD(x, lambda.data(), a + b);
    EXPECT_LE(vk::fabs(got - r[3]), accuracy) << show(r[0]) << " got " << show(got);
  }
  // Symmetry: eigenvalues 1 and 3 at x = 2.
  const real sym[] = {1, 3};
  real x = 2;
  EXPECT_LE(vk::fabs(FQUAD(x, sym, 2) - VK_R(0.5)), accuracy);
}

TEST(QuadraticForms, NegativeArgumentAsksForTheUpperTail) {
  const real lambda[] = {VK_R(0.3), VK_R(0.9), VK_R(1.7), VK_R(2.2), VK_R(3.1), VK_R(3.8)};
  real lower_x = VK_R(2.5);
  const real lower = FQUAD(lower_x, lambda, 6);
  real x = VK_R(-2.5);
  const real upper = FQUAD(x, lambda, 6);
  EXPECT_EQ(x, VK_R(1.5));
  EXPECT_LE(vk::fabs(upper - (1 - lower)), VK_R(2e-4));
  // An argument equal to an eigenvalue leaves a zero weight out.
  real at = VK_R(1.7);
  const real p = FQUAD(at, lambda, 6);
  EXPECT_GT(p, 0);
  EXPECT_LT(p, 1);
}

TEST(QuadraticForms, FailedIntegrationIsReported) {
  // Weights far apart put the truncation point out of reach of 16384
  // panels; both passes fail and the last estimate comes back.
  testing::internal::CaptureStdout();
  const real lambda[] = {VK_R(3.99), VK_R(0.0001), VK_R(0.0002)};
  real x = 0;
  int status = -1;
  FQUAD(x, lambda, 3, &status);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, " ...ERROR..INTEGRATION ERROR. IMPOSSIBLE TO COMPUTE PVALUE\n");
  // The relaxed tolerances do not outlive the call: a good case still
  // reaches the initial accuracy.
  real x2 = 2;
  const real sym[] = {1, 3};
  EXPECT_LE(vk::fabs(FQUAD(x2, sym, 2, &status) - VK_R(0.5)), VK_R(1e-5));
  EXPECT_EQ(status, 0);
}

TEST(QuadraticForms, DumpPrintsArgumentsBeforeEachPass) {
  const std::string out = captured([] {
    const real lambda[] = {VK_R(0.5), VK_R(1.5), VK_R(2.5), VK_R(3.0), VK_R(3.5), VK_R(0.25)};
    real x = VK_R(1.25);
    OSCOM.ODMMP = T_;
    FQUAD(x, lambda, 6);
    OSCOM.ODMMP = F_;
  });
  EXPECT_NE(out.find("1.2500    "), std::string::npos) << out;
  EXPECT_NE(out.find("         6"), std::string::npos) << out;
  EXPECT_NE(out.find("  0.50000       1.5000       2.5000       3.0000       3.5000"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\n  0.25000\n"), std::string::npos) << out;
  const std::string quiet = captured([] {
    const real lambda[] = {VK_R(0.5), VK_R(1.5)};
    real x = VK_R(1.0);
    FQUAD(x, lambda, 2);
  });
  EXPECT_EQ(quiet, "");
}

// Davies' method reaches the accuracy the caller asks for (1e-7 here) in
// both builds; the integration error bound, not the real type, limits it.
TEST(QuadraticForms, DaviesAgainstReferences) {
  const real acc = VK_R(1e-7);
  for (const auto& r : fields("davies_mp.txt")) {
    const int n = static_cast<int>(r[0][0]);
    int lim = 100000;
    real qf = -2;
    real trace[7];
    const qf_strides st{1, 1, 1};
    const int fault = QFDAV(r[2].data(), r[1].data(), r[3].data(), n, r[4][0], qf, r[5][0], acc,
                            lim, st, false, trace);
    EXPECT_EQ(fault, qf_ok) << show(r[5][0]);
    EXPECT_LE(vk::fabs(qf - r[6][0]), 2 * acc) << show(r[5][0]) << " got " << show(qf);
    EXPECT_GE(trace[2], 1);
    EXPECT_LE(trace[6], 100);
  }
}

TEST(QuadraticForms, DaviesReadsArraysThroughSpacings) {
  // Weights (6, 3, 1) with one degree of freedom each, interleaved with
  // other data; the noncentrality spacing 0 means no noncentralities.
  const real packed[] = {6, -1, 3, -1, 1, -1};
  const real ones[] = {1, 7, 7, 1, 7, 7, 1, 7, 7};
  int lim = 100000;
  real qf = -2;
  const int fault = QFDAV(ones, packed, nullptr, 3, VK_R(0.0), qf, VK_R(10.0), VK_R(1e-7), lim,
                          qf_strides{3, 2, 0}, false);
  EXPECT_EQ(fault, qf_ok);
  EXPECT_LE(vk::fabs(qf - VK_R(0.6370104761675225805755421)), VK_R(2e-7));
}

TEST(QuadraticForms, DaviesEarlyEndsAndFaults) {
  const qf_strides st{1, 1, 1};
  const real zero[] = {0, 0}, one[] = {1, 1}, none[] = {0, 0};
  struct degenerate {
    real c, want;
  };
  // No variance at all: a point mass at 0.
  for (const degenerate& d :
       {degenerate{VK_R(1.0), 1}, degenerate{VK_R(0.0), 0}, degenerate{VK_R(-2.0), 0}}) {
    int lim = 1000;
    real qf = -2;
    testing::internal::CaptureStdout();
    EXPECT_EQ(QFDAV(one, zero, none, 2, VK_R(0.0), qf, d.c, VK_R(1e-4), lim, st, false), qf_ok);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(qf, d.want);
  }
  // No chi-square terms: the normal term alone, P(2 Z < 1).
  {
    int lim = 100000;
    real qf = -2;
    EXPECT_EQ(
        QFDAV(nullptr, nullptr, nullptr, 0, VK_R(2.0), qf, VK_R(1.0), VK_R(1e-7), lim, st, false),
        qf_ok);
    EXPECT_LE(vk::fabs(qf - CDFNOR(VK_R(0.5))), VK_R(2e-7));
  }
  // Far above the range: ended by the cut-off search before any integration.
  {
    const real w[] = {1}, n1[] = {1}, d0[] = {0};
    int lim = 1000;
    real qf = -2, trace[7];
    EXPECT_EQ(QFDAV(n1, w, d0, 1, VK_R(0.0), qf, VK_R(100.0), VK_R(1e-4), lim, st, false, trace),
              qf_ok);
    EXPECT_EQ(qf, 1);
    EXPECT_EQ(trace[2], 0);
    EXPECT_EQ(lim, 1000);
  }
  // A negative degree of freedom: fault 3, the warning and the trace.
  {
    const real w[] = {1, 2}, n1[] = {1, -1}, d0[] = {0, 0};
    int lim = 1000;
    real qf = -2;
    testing::internal::CaptureStdout();
    EXPECT_EQ(QFDAV(n1, w, d0, 2, VK_R(0.0), qf, VK_R(1.0), VK_R(1e-4), lim, st, false),
              qf_invalid);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(qf, -1);
    EXPECT_NE(out.find(" INVALID PARAMETERS"), std::string::npos);
    EXPECT_NE(out.find(" NUMBER OF CYCLES TO LOCATE INTEGRATION PARAMETERS="), std::string::npos);
  }
  // An integration budget of one term: fault 1.
  {
    const real w[] = {1}, n1[] = {1}, d0[] = {0};
    int lim = 1;
    real qf = -2;
    testing::internal::CaptureStdout();
    EXPECT_EQ(QFDAV(n1, w, d0, 1, VK_R(0.0), qf, VK_R(3.841459), VK_R(1e-4), lim, st, false),
              qf_budget);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(qf, -1);
  }
  // The trace is printed on request.
  {
    const real w[] = {1}, n1[] = {1}, d0[] = {0};
    int lim = 100000;
    real qf = -2;
    testing::internal::CaptureStdout();
    EXPECT_EQ(QFDAV(n1, w, d0, 1, VK_R(0.0), qf, VK_R(3.841459), VK_R(1e-4), lim, st, true), qf_ok);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" TOTAL NUMBER OF INTEGRATION TERMS="), std::string::npos);
    EXPECT_LE(vk::fabs(qf - VK_R(0.95)), VK_R(1e-4));
  }
}

TEST(QuadraticForms, CallCounterAbandonsTheEvaluation) {
  QFCOM().count = 0;
  QFCOM().abandoned = false;
  int count = 99;
  EXPECT_TRUE(QFCOUNT(count));
  EXPECT_EQ(count, 100);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(QFCOUNT(count));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " ...ERROR..CANNOT LOCATE INTEGRATION PARAMETERS\n");
  EXPECT_TRUE(QFCOM().abandoned);
  // The next evaluation starts afresh.
  const real w[] = {1}, n1[] = {1}, d0[] = {0};
  int lim = 100000;
  real qf = -2;
  EXPECT_EQ(QFDAV(n1, w, d0, 1, VK_R(0.0), qf, VK_R(3.841459), VK_R(1e-6), lim, qf_strides{1, 1, 1},
                  false),
            qf_ok);
  EXPECT_LE(vk::fabs(qf - VK_R(0.95)), VK_R(2e-6));
}

TEST(QuadraticForms, LogOnePlusX) {
  struct cell {
    real x;
    bool first;
    real want;
  };
  const cell cells[] = {{VK_R(0.05), true, vk::log1p(VK_R(0.05))},
                        {VK_R(-0.08), true, vk::log1p(VK_R(-0.08))},
                        {VK_R(1e-12), true, vk::log1p(VK_R(1e-12))},
                        {VK_R(0.5), false, vk::log1p(VK_R(0.5)) - VK_R(0.5)},
                        {VK_R(0.03), false, vk::log1p(VK_R(0.03)) - VK_R(0.03)},
                        {VK_R(3.0), true, vk::log(VK_R(4.0))}};
  // The reference ln(1 + x) - x itself cancels: its error is a few epsilon
  // of x.
  for (const cell& c : cells)
    EXPECT_LE(vk::fabs(LOG1PX(c.x, c.first) - c.want), 8 * machine().epsilon * vk::fabs(c.x))
        << show(c.x);
}

// The after-fit half of the estimation road on a made-up result: the fit
// statistics computed once into the result and the result variables, and
// the common printer printing that result without computing anything.
#include "engine/estimation/report/fit_report.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../interp/interp_fixture.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/variables.hpp"

namespace {

using vk::real;

class FitReport : public ::testing::Test {
 protected:
  void SetUp() override {
    vk::test::fresh_run();
    vk::MACOM.MOS = vk::mode_console;
    vk::OCOM.OPUT = vk::T_;
    x_ = make("X");
    y_ = make("Y");
  }
  void TearDown() override { vk::reset_records(); }
  std::int32_t make(const char* name) {
    std::int32_t ref = 0;
    vk::NEWVAR(name, 1, vk::vt_data, 5, 1, ref);
    EXPECT_GT(ref, 0) << name;
    return ref;
  }
  // y = 1 + 2x fitted on 5 rows: SSE 2, SST 10, raw sum of squares 60;
  // (X'X)^-1 unscaled, the printer's MULSIGSQ scaling to come.
  vk::est::estimation_result made_up() const {
    vk::est::estimation_result r;
    r.command = vk::cmd_olsq;
    r.ncoef = 2;
    r.refs = {x_, vk::est::constant_code(), y_};
    r.lags = {0, 0, 0};
    r.b = {2, 1};
    r.v = {VK_R(0.1), VK_R(-0.3), VK_R(1.1)};
    r.xbar = {3, 1, 7};
    r.xvar = {10, 0, 50};
    r.sse = 2;
    r.sst = 10;
    r.raw = 60;
    r.zz = 5;
    r.swt = 5;
    r.df = 3;
    return r;
  }
  static std::vector<std::string> printed(const vk::est::estimation_result& r) {
    testing::internal::CaptureStdout();
    vk::OLSOUT(r);
    vk::rt::flush(6);
    std::istringstream in(testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  static bool has(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::int32_t x_ = 0, y_ = 0;
};

TEST_F(FitReport, StatisticsAreComputedIntoTheResultAndTheResultVariables) {
  using namespace vk;
  OLSCOM(oc_mulsig) = T_;
  OLSCOM(oc_llf) = T_;
  OLSCOM(oc_anova) = T_;
  est::estimation_result r = made_up();
  est::fit_statistics(r);
  const est::fit_summary& f = r.fit;
  const real tol = 64 * std::numeric_limits<real>::epsilon();
  auto near = [&](real a, real b) { return vk::fabs(a - b) <= tol * (1 + vk::fabs(b)); };
  EXPECT_TRUE(near(f.rsq, VK_R(0.8)));
  EXPECT_TRUE(near(f.adj_rsq, VK_R(0.8) - (VK_R(1.0) / 3) * VK_R(0.2)));
  EXPECT_TRUE(near(f.sigma2, VK_R(2.0) / 3));
  EXPECT_TRUE(near(f.raw_rsq, 1 - VK_R(2.0) / 60));
  EXPECT_EQ(f.df, 3);
  // The normal log-likelihood with sigma-hat squared = SSE / N.
  const real llf = -VK_R(2.5) - VK_R(2.5) * vk::log(VK_R(6.2831853071796) * VK_R(0.4));
  EXPECT_TRUE(near(f.llf, llf));
  // F from the mean: (SST - SSE) / 1 over sigma**2.
  EXPECT_TRUE(near(f.f, 8 / (VK_R(2.0) / 3)));
  // Result variables, and the covariance scaled by sigma**2 once.
  EXPECT_TRUE(near(TEMCOM.at(rs_r2), VK_R(0.8)));
  EXPECT_TRUE(near(TEMCOM.at(rs_sig2), VK_R(2.0) / 3));
  EXPECT_TRUE(near(TEMCOM.at(rs_llf), llf));
  EXPECT_TRUE(near(TEMCOM.at(rs_anf), 12));
  EXPECT_EQ(TEMCOM.at(rs_n), 5);
  EXPECT_EQ(TEMCOM.at(rs_df), 3);
  EXPECT_TRUE(near(r.v[0], VK_R(0.1) * 2 / 3));
  EXPECT_TRUE(near(r.v[2], VK_R(1.1) * 2 / 3));
  // Without ANOVA no criterion is computed; a negative SSE counts as 0.
  OLSCOM(oc_anova) = F_;
  TEMCOM.at(rs_fpe) = -1;
  est::estimation_result n = made_up();
  n.sse = -1;
  est::fit_statistics(n);
  EXPECT_EQ(TEMCOM.at(rs_fpe), -1);
  EXPECT_TRUE(n.fit.negative_sse);
  EXPECT_EQ(n.fit.sse, 0);
  EXPECT_EQ(n.fit.rsq, 1);
}

TEST_F(FitReport, PrinterPrintsTheResultAndComputesNothing) {
  using namespace vk;
  OLSCOM(oc_mulsig) = T_;
  OLSCOM(oc_rsq) = T_;
  est::estimation_result r = made_up();
  est::fit_statistics(r);
  const std::vector<real> v = r.v;
  const real sig2 = TEMCOM.at(rs_sig2);
  const std::vector<std::string> first = printed(r);
  EXPECT_TRUE(has(first, "  R-SQUARE =   0.8000     R-SQUARE ADJUSTED =   0.7333")) << first.size();
  EXPECT_TRUE(has(first, " VARIANCE OF THE ESTIMATE-SIGMA**2 =  0.66667"));
  EXPECT_TRUE(has(first, " SUM OF SQUARED ERRORS-SSE=   2.0000"));
  EXPECT_TRUE(has(first, " MEAN OF DEPENDENT VARIABLE =   7.0000"));
  EXPECT_TRUE(has(first, "   3 DF"));
  // X: se = sqrt(0.1 * 2/3), t = 2 / se, partial correlation t / sqrt(t^2 + 3),
  // standardized sqrt(10 / 50) * 2, elasticity 3 * 2 / 7.
  EXPECT_TRUE(has(
      first, " X          2.0000     0.2582       7.746     0.004 0.976     0.8944     0.8571"));
  // Printing again prints the same and leaves the result and $ alone.
  EXPECT_EQ(printed(r), first);
  EXPECT_EQ(r.v, v);
  EXPECT_EQ(TEMCOM.at(rs_sig2), sig2);
  // A warning the statistics found is the printer's to show.
  r.fit.negative_sse = true;
  EXPECT_TRUE(has(printed(r), " ...WARNING..CALCULATED SSE IS NEGATIVE..ZERO USED"));
}

}  // namespace

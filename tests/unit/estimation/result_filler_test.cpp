// The one filler of an estimation result: the fit's sums, estimates and
// rows land in their places, the list entries name the coefficients, and
// the sum of the weights is the estimator's own whenever it gives one.
#include "engine/estimation/result_filler.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "../interp/interp_fixture.hpp"
#include "engine/core/commands.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/session/variables.hpp"

namespace {

using namespace vk;

TEST(ResultFiller, FitListAndRowsLandInTheResult) {
  test::fresh_run();
  for (const char* n : {"Y", "X"}) {
    std::int32_t ref = 0;
    NEWVAR(n, 1, vt_data, 6, 1, ref);
  }
  test::scan("OLSQ Y X(1) Y(2)", cmd_olsq, true);
  ASSERT_EQ(SCNCOM.NF, 3);
  const est::estimation_result r = est::result_of(cmd_olsq, 2,
                                                  {.n = 5,
                                                   .df = 3,
                                                   .sse = 2,
                                                   .sst = 10,
                                                   .raw = 60,
                                                   .seplot = VK_R(0.8),
                                                   .llf = -4,
                                                   .b = {2, 1},
                                                   .v = {VK_R(0.1), VK_R(-0.3), VK_R(1.1)},
                                                   .xbar = {3, 1, 7},
                                                   .xvar = {10, 0, 50},
                                                   .obs = {2, 3, 4, 5, 6},
                                                   .y = {3, 5, 7, 9, 12},
                                                   .e = {0, 0, 0, 0, 1}},
                                                  3);
  EXPECT_EQ(r.command, cmd_olsq);
  EXPECT_EQ(r.ncoef, 2);
  EXPECT_EQ(r.zz, 5);
  EXPECT_EQ(r.swt, 5);  // no weights: the observations
  EXPECT_EQ(r.df, 3);
  EXPECT_EQ(r.sse, 2);
  EXPECT_EQ(r.sst, 10);
  EXPECT_EQ(r.raw, 60);
  EXPECT_EQ(r.seplot, VK_R(0.8));
  EXPECT_EQ(r.xmaxl, -4);
  EXPECT_EQ(r.b, (std::vector<real>{2, 1}));
  EXPECT_EQ(r.v.size(), 3u);
  EXPECT_EQ(r.xbar[2], 7);
  EXPECT_EQ(r.xvar[2], 50);
  EXPECT_EQ(r.obs, (std::vector<int>{2, 3, 4, 5, 6}));
  EXPECT_EQ(r.y.back(), 12);
  EXPECT_EQ(r.e.back(), 1);
  // The coefficients and the dependent variable named after the list.
  ASSERT_EQ(r.refs.size(), 3u);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(r.refs[j - 1], VLIST(j)) << j;
    EXPECT_EQ(r.lags[j - 1], VLAG(j)) << j;
  }
  EXPECT_EQ(est::split_lag_word(r.lags[1]).lag, 1);
  EXPECT_EQ(est::split_lag_word(r.lags[2]).lag, 2);
}

TEST(ResultFiller, SumOfWeightsIsKeptWhenGiven) {
  struct row {
    std::optional<real> swt;
    real kept;
  } rows[] = {
      {std::nullopt, 8},   // unweighted: the observations
      {VK_R(12.5), 12.5},  // the weights' sum
      {VK_R(0.0), 0},      // a fit that reports none keeps 0
  };
  for (const row& r : rows) {
    const est::estimation_result res = est::result_of(cmd_olsq, 1, {.n = 8, .swt = r.swt});
    EXPECT_EQ(res.swt, r.kept);
    EXPECT_EQ(res.zz, 8);
    EXPECT_TRUE(res.refs.empty());  // no list named
  }
}

}  // namespace

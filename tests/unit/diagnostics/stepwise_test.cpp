// Stepwise selection on the Hald cement data: the forward entries, the later
// removal of an early entrant and the compacted result, against nested
// least-squares fits (tests/data/diagnostics/stepwise_hald.R; the forced
// X2 row of the perfect-fit case: anova(lm(yp ~ 1), lm(yp ~ x2)) with
// yp = 1 + 2 x1 - x2).
#include "engine/regress/stepwise.hpp"

#include <gtest/gtest.h>

#include "../expr/expr_fixture.hpp"

namespace vk::test {
namespace {

class StepwiseTest : public ExprFixture {
 protected:
  void SetUp() override {
    ExprFixture::SetUp();
    const std::vector<std::vector<double>> cols = {
        {7, 1, 11, 11, 7, 11, 3, 1, 2, 21, 1, 11, 10},
        {26, 29, 56, 31, 52, 55, 71, 31, 54, 47, 40, 66, 68},
        {6, 15, 8, 8, 6, 9, 17, 22, 18, 4, 23, 9, 8},
        {60, 52, 20, 47, 33, 22, 6, 44, 22, 26, 34, 12, 12},
        {78.5, 74.3, 104.3, 87.6, 95.9, 109.2, 102.7, 72.5, 93.1, 115.9, 83.8, 113.3, 109.4}};
    const char* names[] = {"X1", "X2", "X3", "X4", "Y"};
    for (std::size_t j = 0; j < cols.size(); ++j) {
      std::vector<real> v;
      for (double x : cols[j]) v.push_back(static_cast<real>(x));
      list.push_back(make_var(names[j], v));
      data.push_back(v);
    }
  }
  // Centred cross products of the five columns with the candidates in the
  // given order (the dependent last).
  void build(const std::vector<int>& order) {
    const int n1 = static_cast<int>(order.size());
    a.assign(static_cast<std::size_t>(n1) * (n1 + 1) / 2, 0);
    m.assign(static_cast<std::size_t>(n1), 0);
    refs.clear();
    for (int j = 0; j < n1; ++j) {
      for (real x : data[order[j]]) m[j] += x;
      m[j] /= 13;
      refs.push_back(list[order[j]]);
    }
    for (int j = 1; j <= n1; ++j)
      for (int i = 1; i <= j; ++i) {
        real s = 0;
        for (int t = 0; t < 13; ++t)
          s += (data[order[i - 1]][t] - m[i - 1]) * (data[order[j - 1]][t] - m[j - 1]);
        a[static_cast<std::size_t>(j) * (j - 1) / 2 + i - 1] = s;
      }
    d.clear();
    for (int j = 1; j <= n1; ++j) d.push_back(a[static_cast<std::size_t>(j) * (j + 1) / 2 - 1]);
  }
  // The lines printed since the last call (trailing blanks dropped).
  std::string printed() {
    std::string all;
    for (const std::string& l : captured()) all += l + "\n";
    return all;
  }
  std::vector<std::int32_t> list, refs;
  std::vector<std::vector<real>> data;
  std::vector<real> a, m, d;
};

TEST_F(StepwiseTest, ProbabilityAndFModesEnterThreeAndRemoveTheFirst) {
  struct mode_case {
    stepwise_params p;
    const char* params_line;
  };
  stepwise_params prob;
  prob.pe = prob.px = VK_R(0.15);
  stepwise_params fmode;
  fmode.fe = fmode.fx = 4;
  for (const mode_case& mc : {mode_case{prob, "PE=0.150000 AND  PX=0.150000."},
                              mode_case{fmode, "FE=      4.0000 AND  FX=      4.0000."}}) {
    stepwise_params p = mc.p;
    p.nob = 13;
    build({0, 1, 2, 3, 4});
    int n = 4;
    std::vector<real> coef;
    std::vector<int> status, idx;
    STEPW(a, m, d, refs, n, coef, 0, p, status, idx);
    const std::string out = printed();
    EXPECT_NE(out.find(mc.params_line), std::string::npos) << out;
    // Path: X4, X1, X2 in; X4 out (F values from nested fits, 4 decimals).
    const char* rows[] = {
        " |    1 |X4       |STEPPED IN|     22.7985 |   1 |    11|     0.000576|",
        " |    2 |X1       |STEPPED IN|    108.2239 |   1 |    10|     0.000001|",
        " |    3 |X2       |STEPPED IN|      5.0259 |   1 |     9|     0.051687|",
        " |    4 |X4       |REMOVED   |      1.8633 |   1 |     9|     0.205395|",
        " |      |X3       |IF ENTERED|      1.8321 |   1 |     9|     0.208889|",
        " |      |X4       |IF ENTERED|      1.8633 |   1 |     9|     0.205395|"};
    std::size_t at = 0;
    for (const char* r : rows) {
      const std::size_t k = out.find(r, at);
      ASSERT_NE(k, std::string::npos) << r << "\n" << out;
      at = k;
    }
    EXPECT_EQ(status, (std::vector<int>{3, 3, 7, 7, 1}));
    ASSERT_EQ(n, 2);
    EXPECT_EQ(GENCOM.NPARM, 3);
    EXPECT_EQ(idx, (std::vector<int>{1, 2, DATCOM.MAXVAR + 1}));
    // Coefficients and residual sum of squares of Y on X1 X2.
    const double want[] = {1.468305742216, 0.662250491275, 57.90448};
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(static_cast<double>(coef[j]), want[j], 1e-6 * want[j]) << j;
    EXPECT_EQ(refs, (std::vector<std::int32_t>{list[0], list[1], list[4]}));
    // The kept block is the inverse of the kept regressors' cross products.
    const std::vector<real> inv(a.begin(), a.begin() + 3);
    build({0, 1, 4});
    const real i11 = inv[0], i12 = inv[1], i22 = inv[2];
    EXPECT_NEAR(static_cast<double>(a[0] * i11 + a[1] * i12), 1.0, 1e-9);
    EXPECT_NEAR(static_cast<double>(a[0] * i12 + a[1] * i22), 0.0, 1e-9);
  }
}

TEST_F(StepwiseTest, ForcedRegressorsEnterFirstAndCollinearCandidateIsDropped) {
  // X1 and X2 forced; the candidate S12 = X1 + X2 is a linear combination of
  // them and is deleted with the note, X3 is tested on its own.
  std::vector<real> sum(13);
  for (int t = 0; t < 13; ++t) sum[t] = data[0][t] + data[1][t];
  list.push_back(make_var("S12", sum));
  data.push_back(sum);
  stepwise_params p;
  p.nob = 13;
  build({0, 1, 5, 2, 4});
  int n = 4;
  std::vector<real> coef;
  std::vector<int> status, idx;
  STEPW(a, m, d, refs, n, coef, 2, p, status, idx);
  const std::string out = printed();
  EXPECT_NE(out.find(" |    0 |X1       |FORCED IN |"), std::string::npos) << out;
  EXPECT_NE(out.find(" |    0 |X2       |FORCED IN |"), std::string::npos) << out;
  EXPECT_NE(out.find(" |*NOTE*|S12      | HAS BEEN DELETED FROM THE REGRESSION."),
            std::string::npos)
      << out;
  // X3 does not enter at 0.05 (probability 0.208889 with X1 and X2 in).
  EXPECT_NE(out.find(" |      |X3       |IF ENTERED|      1.8321 |   1 |     9|     0.208889|"),
            std::string::npos)
      << out;
  EXPECT_EQ(status, (std::vector<int>{2, 2, 9, 7, 1}));
  EXPECT_EQ(refs, (std::vector<std::int32_t>{list[0], list[1], list[4]}));
}

TEST_F(StepwiseTest, InvalidAndConflictingParametersAreCorrected) {
  struct param_case {
    real fe, fx, pe, px;
    const char* warning;
  };
  const param_case cases[] = {
      {-1, -1, VK_R(1.5), VK_R(0.1),
       " ...WARNING..THE VALUE  PE=  0.1500000D+01 IS INVALID AND HAS BEEN IGNORED.\n"
       " ...WARNING..  PE WAS NOT GIVEN (OR WAS INVALID). IT HAS BEEN SET EQUAL TO  PX\n"},
      {2, 3, -1, -1, " ...WARNING..FX MUST ALWAYS BE <= FE. FX HAS BEEN SET EQUAL TO FE."},
      {4, -1, VK_R(0.1), -1,
       " ...WARNING..FE AND/OR FX HAVE BEEN SPECIFIED ALONG WITH PE AND/OR PX."},
      {4, -1, -1, -1,
       " ...WARNING..  FX WAS NOT GIVEN (OR WAS INVALID). IT HAS BEEN SET EQUAL TO  FE\n"},
      {-1, -1, -1, VK_R(0.1),
       " ...WARNING..  PE WAS NOT GIVEN (OR WAS INVALID). IT HAS BEEN SET EQUAL TO  PX\n"
       " PARAMETERS FOR STEPWISE REGRESSION:   PE=0.100000 AND  PX=0.100000.\n"},
      {-3, 5, -1, -1,
       " ...WARNING..THE VALUE  FE= -0.3000000D+01 IS INVALID AND HAS BEEN IGNORED.\n"
       " ...WARNING..  FE WAS NOT GIVEN (OR WAS INVALID). IT HAS BEEN SET EQUAL TO  FX\n"
       " STEPPING PARAMETERS ARE:   FE=      5.0000 AND  FX=      5.0000.\n"},
      {-1, -1, VK_R(0.2), VK_R(0.1),
       " ...WARNING..PX MUST ALWAYS BE >= PE. PX HAS BEEN SET EQUAL TO PE."},
  };
  for (const param_case& c : cases) {
    stepwise_params p;
    p.nob = 13;
    p.fe = c.fe, p.fx = c.fx, p.pe = c.pe, p.px = c.px;
    build({0, 1, 2, 3, 4});
    int n = 4;
    std::vector<real> coef;
    std::vector<int> status, idx;
    STEPW(a, m, d, refs, n, coef, 0, p, status, idx);
    const std::string out = printed();
    EXPECT_NE(out.find(c.warning), std::string::npos) << c.warning << "\n" << out;
  }
}

TEST_F(StepwiseTest, ForcedNotesAndDegenerateCandidates) {
  // Columns added to the Hald data: D1 = 2 X1, a constant column Z, and
  // YP = 1 + 2 X1 - X2, which X1 and X2 fit exactly.
  std::vector<real> twice(13), zero(13, 5), yp(13);
  for (int t = 0; t < 13; ++t) {
    twice[t] = 2 * data[0][t];
    yp[t] = 1 + 2 * data[0][t] - data[1][t];
  }
  for (auto [name, col] : {std::pair{"D1", &twice}, std::pair{"Z", &zero}, std::pair{"YP", &yp}}) {
    list.push_back(make_var(name, *col));
    data.push_back(*col);
  }
  const int D1 = 5, Z = 6, YP = 7;
  struct degenerate_case {
    std::vector<int> order;  // the candidates, the dependent variable last
    int nf;                  // forced ones
    bool output;             // the command output flag
    std::vector<int> status;
    std::vector<std::string> lines;  // everything printed, in order
    std::vector<int> kept;           // the list kept, the dependent last
  };
  const std::string dash = " " + std::string(70, '-');
  const std::vector<std::string> deleted = {
      " |*NOTE*|D1       | HAS BEEN DELETED FROM THE REGRESSION. IT'S A LINEAR|",
      " |      |         | COMBO. OF INDEP. VARS. ALREADY IN THE EQUATION.    |"};
  const degenerate_case cases[] = {
      // X1 and D1 tie; the first written enters. D1, then a linear
      // combination of X1, is noted even with the output off, and only that
      // is printed; it is left out of the final equation.
      {{0, D1, 2, 4}, 2, false, {2, 8, 7, 1}, deleted, {0, 4}},
      // The forced regressors enter by their F values, X2 first. A perfect
      // fit by a forced regressor skips the stepping phase: X3 is
      // neither stepped nor summarised, and drops out of the equation.
      {{0, 1, 2, YP},
       2,
       true,
       {4, 2, 7, 1},
       {"", " **** STEPWISE REGRESSION ****",
        " PARAMETERS FOR STEPWISE REGRESSION:   PE=0.050000 AND  PX=0.050000.", "", dash,
        " |**** STEPPING SEQUENCE ****|             |     |      |             |",
        " |      |         |          |             |     |      |             |",
        " | STEP |VARIABLE |          |             |D.F. | D.F. |             |",
        " |NUMBER| LABEL   | STATUS   |     F-VALUE |NUM. | DEN. |F-PROBABILITY|",
        " |" + std::string(68, '-') + "|",
        " |    0 |X2       |FORCED IN |     13.8932 |   1 |    11|     0.003339|",
        " |    0 |X1       |FORCED IN |      0.0000 |   1 |    10|     1.000000|",
        " |*NOTE*|X1       | HAS RESULTED IN A PERFECT FIT. FOR NUMERICAL      |",
        " |      |         | REASONS STEPPING IS NOW TERMINATED.               |",
        " |**** END OF STEPPING SEQUENCE ****       |     |      |             |", dash},
       {0, 1, YP}},
      // A candidate without variation of its own is a linear combination
      // (of the constant); it is deleted, not divided by.
      {{Z, 3, 4}, 0, false, {9, 3, 1}, {}, {3, 4}},
  };
  for (const degenerate_case& c : cases) {
    SCOPED_TRACE(c.order.size());
    build(c.order);
    OCOM.OPUT = c.output ? T_ : F_;
    stepwise_params p;
    p.nob = 13;
    int n = static_cast<int>(c.order.size()) - 1;
    std::vector<real> coef;
    std::vector<int> status, idx;
    STEPW(a, m, d, refs, n, coef, c.nf, p, status, idx);
    OCOM.OPUT = T_;
    EXPECT_EQ(captured(), c.lines);
    EXPECT_EQ(status, c.status);
    std::vector<std::int32_t> kept;
    for (int j : c.kept) kept.push_back(list[j]);
    EXPECT_EQ(refs, kept);
    for (const real& b : coef) EXPECT_TRUE(b == b) << "a coefficient is not a number";
  }
}

}  // namespace
}  // namespace vk::test

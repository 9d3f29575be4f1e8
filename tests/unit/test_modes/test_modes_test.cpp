// Restrictions of the iterative estimation controllers: read once into the
// test area (modes 3 and 8), imposed at each iteration (mode 4), turned into
// the restricted covariance (mode 5); and the LAMBDA and LAGS lines that give
// per-variable values to BOX and DLAGS. The estimation state is set up as a
// controller sets it. Restricted estimates and covariance: restricted_refs.R.
#include "engine/estimation/test_modes.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "../expr/expr_fixture.hpp"
#include "engine/core/constants.hpp"
#include "engine/estimation/test_statistics.hpp"
#include "engine/interp/controllers.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/regress/estimation.hpp"
#include "engine/runtime/units.hpp"

namespace vk::test {
namespace {

constexpr int input_unit = 61;
constexpr int box = 43, dlags = 53, autoc = 26, system_cmd = 50;

// Relative agreement expected of a few-term linear solve: a small multiple
// of the build's epsilon (the references carry 15 digits, so the binary128
// build is held to 1e-13).
double tolerance() { return std::max(1e-13, 64 * static_cast<double>(machine().epsilon)); }

class TestModes : public ExprFixture {
 protected:
  void SetUp() override {
    ExprFixture::SetUp();
    install_controllers();
    const std::vector<real> data = {1, 2, 3, 4, 5};
    x1 = make_var("X1", data);
    x2 = make_var("X2", data);
    y = make_var("Y", data);
    z = make_var("Z", data);
    OCOM.OPUT = T_;
    input_path_ = "/tmp/vk_test_modes_input_" + std::to_string(::getpid()) + ".txt";
  }
  void TearDown() override {
    rt::close(input_unit);
    std::remove(input_path_.c_str());
    ExprFixture::TearDown();
  }

  // The lines the next INPUT calls read.
  void lines(const std::vector<std::string>& text) {
    rt::close(input_unit);
    {
      std::ofstream f(input_path_);
      for (const std::string& l : text) f << l << "\n";
    }
    rt::open(input_unit, input_path_);
    IOCOM.IN = input_unit;
  }

  // An estimation of command lkod with the list entries (coefficients first,
  // the dependent variable last) and their lag words: b = 1, 2, ... at KCOEF,
  // one per-variable value per entry at KPOW, the test area to start at NEED.
  void estimation(int lkod, const std::vector<std::int32_t>& entries,
                  const std::vector<std::int32_t>& lagwords, int k) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      VLIST(static_cast<std::int64_t>(i) + 1) = entries[i];
      VLAG(static_cast<std::int64_t>(i) + 1) = i < lagwords.size() ? lagwords[i] : 0;
    }
    SCNCOM.NF = static_cast<std::int32_t>(entries.size());
    GENCOM.NPARM = k;
    GENCOM.NQ = 0;
    INPCOM.LKOD = lkod;
    INPCOM.IKOD = lkod;
    ADDCOM.KTEST = 1;
    ADDCOM.KCOEF = ADDCOM.LASADD + 50;
    for (int j = 0; j < k; ++j) WK(ADDCOM.KCOEF + j) = j + 1;
    ADDCOM.KPOW = ADDCOM.KCOEF + k;
    for (std::size_t i = 0; i < entries.size(); ++i)
      WK(ADDCOM.KPOW + static_cast<std::int64_t>(i)) = -7;
    ADDCOM.NEED = ADDCOM.KPOW + static_cast<std::int64_t>(entries.size()) + 3;
    OLSCOM(oc_rcov) = F_;
    OLSCOM(oc_dlflag) = F_;
    OCOM.ODONT = F_;
    OSCOM.OSCAN = F_;
    set_err(0);
  }

  // X1 X2 CONSTANT, dependent Y.
  void box_estimation() { estimation(box, {x1, x2, DATCOM.MAXVAR + 1, y}, {}, 3); }

  std::vector<real> work(std::int64_t from, int n) {
    std::vector<real> out;
    for (int i = 0; i < n; ++i) out.push_back(WK(from + i));
    return out;
  }
  static std::vector<double> as_double(const std::vector<real>& v) {
    return std::vector<double>(v.begin(), v.end());
  }
  static double err() { return static_cast<double>(TEMCOM.at(res_err)); }

  std::int32_t x1 = 0, x2 = 0, y = 0, z = 0;
  std::string input_path_;
};

// Mode 3 reads two restrictions at b = 0 into the area; mode 4 imposes them
// at two successive coefficient vectors; mode 5 gives the restricted
// covariance from what the last mode-4 call left.
TEST_F(TestModes, ReadOnceThenImposeAtEachIterationThenRestrictedCovariance) {
  box_estimation();
  const std::int64_t p = ADDCOM.NEED;
  KENT() = kent_read;
  lines({"RESTRICT X1 + X2 = 1", "RESTRICT 2*X2 - CONSTANT = 3", "END"});
  TEST_estimation(nullptr);
  ASSERT_FALSE(on(OCOM.ODONT)) << err();
  EXPECT_EQ(GENCOM.NQ, 2);
  EXPECT_EQ(ADDCOM.KKTEST, p);
  EXPECT_EQ(KENT(), kent_read);
  EXPECT_EQ(INPCOM.IKOD, 15);
  // Area: values and constants (left minus right at b = 0), then the rows,
  // the two further columns of A and the packed 2 x 2 B.
  const test_area t = current_test_area();
  EXPECT_EQ(as_double(work(ADDCOM.KCOEF, 3)), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(as_double(work(t.values(), 2)), (std::vector<double>{-1, -3}));
  EXPECT_EQ(as_double(work(t.constants(), 2)), (std::vector<double>{-1, -3}));
  EXPECT_EQ(as_double(work(t.row(1), 6)), (std::vector<double>{1, 1, 0, 0, 2, -1}));
  EXPECT_EQ(ADDCOM.NEED, p + 3 * 3 + 2 * 2 * 3 + 3 + 1);
  EXPECT_EQ(t.end(), ADDCOM.NEED);
  // The controller's list and count are as they were.
  EXPECT_EQ(SCNCOM.NF, 4);
  EXPECT_EQ(VLIST(1), x1);
  EXPECT_EQ(VLIST(4), y);

  std::vector<real> v = {4, 1, 3, VK_R(0.5), VK_R(0.2), 2};
  const std::vector<real> v0 = v;
  const std::vector<std::vector<double>> start = {{0.8, 0.5, -1.5}, {2, -1, 0.25}};
  const std::vector<std::vector<double>> want = {
      {0.372355365593039, 0.627644634406961, -1.74471073118608},
      {0.156769958784918, 0.843230041215082, -1.31353991756984}};
  for (std::size_t it = 0; it < start.size(); ++it) {
    for (int j = 0; j < 3; ++j) WK(ADDCOM.KCOEF + j) = static_cast<real>(start[it][j]);
    KENT() = kent_iterate;
    TEST_estimation(v.data());
    ASSERT_FALSE(on(OCOM.ODONT));
    EXPECT_EQ(GENCOM.NR, 2);
    EXPECT_EQ(KENT(), kent_iterate);  // covariance left alone: the flag is off
    EXPECT_EQ(as_double(v), as_double(v0));
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(static_cast<double>(WK(ADDCOM.KCOEF + j)), want[it][j], tolerance()) << it;
    // Both restrictions hold at the new b.
    const std::vector<real> b = work(ADDCOM.KCOEF, 3);
    EXPECT_NEAR(static_cast<double>(b[0] + b[1] - 1), 0, tolerance());
    EXPECT_NEAR(static_cast<double>(2 * b[1] - b[2] - 3), 0, tolerance());
  }
  KENT() = kent_covariance;
  const std::vector<real> b_before = work(ADDCOM.KCOEF, 3);
  TEST_estimation(v.data());
  ASSERT_FALSE(on(OCOM.ODONT));
  const std::vector<double> vr = {0.324988551366204,  -0.324988551366203, 0.324988551366204,
                                  -0.649977102732407, 0.649977102732407,  1.29995420546481};
  for (std::size_t i = 0; i < vr.size(); ++i)
    EXPECT_NEAR(static_cast<double>(v[i]), vr[i], tolerance()) << i;
  EXPECT_EQ(as_double(work(ADDCOM.KCOEF, 3)), as_double(b_before));
  EXPECT_EQ(KENT(), kent_test);
  // The gradient rows outlive the covariance step.
  EXPECT_EQ(as_double(work(t.row(1), 6)), (std::vector<double>{1, 1, 0, 0, 2, -1}));
}

// With the restricted-covariance flag on, mode 4 also restricts V and leaves
// the mode word at 1; the stored rows stay, so a later iteration (with its
// own fresh covariance) imposes the same restrictions.
TEST_F(TestModes, IterationWithRestrictedCovarianceKeepsTheStoredRows) {
  box_estimation();
  KENT() = kent_read;
  lines({"RESTRICT X1 + X2 = 1", "RESTRICT 2*X2 - CONSTANT = 3", "END"});
  TEST_estimation(nullptr);
  ASSERT_EQ(GENCOM.NQ, 2);
  OLSCOM(oc_rcov) = T_;
  for (int it = 0; it < 2; ++it) {
    std::vector<real> v = {4, 1, 3, VK_R(0.5), VK_R(0.2), 2};
    WK(ADDCOM.KCOEF) = VK_R(0.8);
    WK(ADDCOM.KCOEF + 1) = VK_R(0.5);
    WK(ADDCOM.KCOEF + 2) = VK_R(-1.5);
    KENT() = kent_iterate;
    TEST_estimation(v.data());
    ASSERT_FALSE(on(OCOM.ODONT)) << it;
    EXPECT_EQ(KENT(), kent_test);
    EXPECT_NEAR(static_cast<double>(WK(ADDCOM.KCOEF)), 0.372355365593039, tolerance()) << it;
    EXPECT_NEAR(static_cast<double>(v[5]), 1.29995420546481, tolerance()) << it;
  }
}

// Mode 8 generates only the polynomial distributed-lag restrictions, as
// constants 0, and becomes mode 3: 6 lags of degree 2 give 3 restrictions
// without end-point constraints and 5 with both. Mode 3 generates them too,
// ahead of the RESTRICT lines of its block.
TEST_F(TestModes, DistributedLagRestrictions) {
  struct lag_case {
    int type;
    int lkod;
    int mode;
    std::vector<std::vector<double>> rows;  // six lag coefficients, CONSTANT
    std::vector<double> constants;
  };
  const std::vector<lag_case> cases = {
      {0,
       box,
       kent_lags_read,
       {{1, -3, 3, -1, 0, 0, 0}, {0, 1, -3, 3, -1, 0, 0}, {0, 0, 1, -3, 3, -1, 0}},
       {0, 0, 0}},
      {3,
       autoc,
       kent_lags_read,
       {{-3, 3, -1, 0, 0, 0, 0},
        {1, -3, 3, -1, 0, 0, 0},
        {0, 1, -3, 3, -1, 0, 0},
        {0, 0, 1, -3, 3, -1, 0},
        {0, 0, 0, 1, -3, 3, 0}},
       {0, 0, 0, 0, 0}},
      {0,
       box,
       kent_read,
       {{1, -3, 3, -1, 0, 0, 0},
        {0, 1, -3, 3, -1, 0, 0},
        {0, 0, 1, -3, 3, -1, 0},
        {0, 0, 0, 0, 0, 0, 1}},
       {0, 0, 0, -2}},
      {0, system_cmd, kent_lags_read, {}, {}},  // no polynomial restrictions for this estimation
  };
  for (const lag_case& lc : cases) {
    std::vector<std::int32_t> entries, lagwords;
    for (int lag = 0; lag <= 5; ++lag) {
      entries.push_back(-9000 - x1);
      lagwords.push_back(lc.type * 10000000 + 2 * 10000 + lag);
    }
    entries.push_back(DATCOM.MAXVAR + 1);
    lagwords.push_back(0);
    entries.push_back(y);
    estimation(lc.lkod, entries, lagwords, 7);
    OLSCOM(oc_dlflag) = T_;
    KENT() = lc.mode;
    lines({"RESTRICT CONSTANT = 2", "END"});
    TEST_estimation(nullptr);
    ASSERT_FALSE(on(OCOM.ODONT)) << lc.type;
    const int q = static_cast<int>(lc.rows.size());
    EXPECT_EQ(GENCOM.NQ, q) << lc.type;
    EXPECT_EQ(KENT(), kent_read);
    EXPECT_EQ(as_double(work(ADDCOM.KCOEF, 7)), std::vector<double>(7, 0));
    const test_area t = current_test_area();
    for (int i = 1; i <= q; ++i)
      EXPECT_EQ(as_double(work(t.row(i), 7)), lc.rows[static_cast<std::size_t>(i - 1)])
          << lc.type << " row " << i;
    EXPECT_EQ(as_double(work(t.constants(), q)), lc.constants);
    EXPECT_EQ(ADDCOM.NEED, t.end());
  }
}

// LAMBDA (after BOX) and LAGS (after DLAGS) lines set one value per list
// entry at KPOW; 100.0 marks an entry without a value. Two LAMBDA lines in a
// row keep each other's values; any other line between them resets first.
TEST_F(TestModes, LambdaAndLagsLinesSetPerVariableValues) {
  struct value_case {
    int lkod;
    std::vector<std::string> block;
    std::vector<double> values;     // X1 X2 CONSTANT Y
    std::vector<double> constants;  // of the restrictions read
  };
  const std::vector<value_case> cases = {
      {box, {"LAMBDA X1 = 0.5 Y=-1", "LAMBDA X2 = 2", "END"}, {0.5, 2, 100, -1}, {}},
      {box,
       {"LAMBDA X1 = 0.5", "RESTRICT X1 = 0", "LAMBDA X2 = 2", "END"},
       {100, 2, 100, 100},
       {0}},
      {box, {"RESTRICT X1 + X2 = 1", "LAMBDA Y = 0.25", "END"}, {100, 100, 100, 0.25}, {-1}},
      {dlags, {"LAGS X1 = 4", "END"}, {4, 100, 100, 100}, {}},
      {dlags, {"LAGS X1 = 4", "LAGS X2 = 3", "END"}, {100, 3, 100, 100}, {}},
  };
  for (const value_case& vc : cases) {
    estimation(vc.lkod, {x1, x2, DATCOM.MAXVAR + 1, y}, {}, 3);
    KENT() = kent_read;
    lines(vc.block);
    TEST_estimation(nullptr);
    EXPECT_FALSE(on(OCOM.ODONT)) << vc.block[0];
    EXPECT_EQ(err(), 0) << vc.block[0];
    EXPECT_EQ(as_double(work(ADDCOM.KPOW, 4)), vc.values) << vc.block[0];
    // A restriction read before a closing LAMBDA line still keeps its
    // constant for the iterations.
    const int nq = static_cast<int>(vc.constants.size());
    EXPECT_EQ(GENCOM.NQ, nq) << vc.block[0];
    EXPECT_EQ(as_double(work(current_test_area().constants(), nq)), vc.constants);
    EXPECT_EQ(SCNCOM.NF, 4);
    EXPECT_TRUE(captured().empty());
  }
}

// The TEST command after BOX: a block of only LAMBDA lines ends without a
// test and without an error.
TEST_F(TestModes, TestCommandWithOnlyLambdaLinesRunsNoTest) {
  box_estimation();
  ESTINFO.refs = {x1, x2, DATCOM.MAXVAR + 1, y};
  ADDCOM.KCOV = ADDCOM.NEED;
  for (int i = 0; i < 6; ++i) WK(ADDCOM.KCOV + i) = i == 0 || i == 2 || i == 5 ? 1 : 0;
  ADDCOM.KTEST = ADDCOM.KCOV + 6;
  for (int i = 0; i < 4; ++i) WK(ADDCOM.KPOW + i) = -7;
  const std::string cmd = "TEST";
  set_text(VCOM.line, linmax, cmd);
  INPCOM.LENGTH = 4;
  INPCOM.IKOD = 15;
  SCNCOM.ISTART = 5;
  KENT() = kent_test;
  set_result(rs_f, 12345);
  lines({"LAMBDA X1 = 0.5", "LAMBDA Y = 2", "END"});
  TEST_command();
  EXPECT_FALSE(on(OCOM.ODONT));
  EXPECT_EQ(err(), 0);
  EXPECT_TRUE(captured().empty());
  EXPECT_EQ(static_cast<double>(TEMCOM.at(rs_f)), 12345.0);  // no test ran
  EXPECT_EQ(as_double(work(ADDCOM.KPOW, 4)), (std::vector<double>{0.5, 100, 100, 2}));
}

// Failures inside the block: the line, $ERR and the error flag; the rest of
// the block is not read.
TEST_F(TestModes, BlockErrors) {
  struct error_case {
    int lkod;
    std::vector<std::string> block;
    const char* line;
    int err;
  };
  const std::vector<error_case> cases = {
      {box, {"LAGS X1 = 2", "END"}, " ...ERROR..ABOVE COMMAND IS INVALID FOR THIS PROBLEM", 15017},
      {dlags,
       {"LAMBDA X1 = 2", "END"},
       " ...ERROR..ABOVE COMMAND IS INVALID FOR THIS PROBLEM",
       15017},
      {box, {"LAMBDA X1 0.5", "END"}, " ...ERROR..SYNTAX ERROR IN TEST COMMAND", 15009},
      {box, {"LAMBDA X1 = 0.5 X2", "END"}, " ...ERROR..SYNTAX ERROR IN TEST COMMAND", 15009},
      {box, {"LAMBDA X1 : 0.5", "END"}, " ...ERROR..SYNTAX ERROR IN TEST COMMAND", 15009},
      {box, {"LAMBDA X1 = 1.2.3", "END"}, " INVALID NUMBER", 15009},
      {box, {"LAMBDA NOSUCH = 1", "END"}, " ...ERROR..NOSUCH   DOES NOT EXIST", 15011},
      {box, {"LAMBDA Z = 1", "END"}, " ...ERROR..Z        IS NOT IN EQUATION", 15012},
      {box, {"RESTRICT Z = 1", "END"}, " ...ERROR..Z        IS NOT IN EQUATION", 15012},
      {box,
       {"GENR W = 1", "END"},
       " ...ERROR..COMMAND IS NOT A RESTRICT, TEST, OR END COMMAND",
       15018},
      {box,
       {"RESTRICT X1 = 0", "RESTRICT X2 = 0", "RESTRICT CONSTANT = 0", "RESTRICT X1 = X2", "END"},
       " ...ERROR..MORE EQUATIONS THAN PARAMETERS",
       15013},
  };
  for (const error_case& ec : cases) {
    box_estimation();
    INPCOM.LKOD = ec.lkod;
    KENT() = kent_read;
    lines(ec.block);
    TEST_estimation(nullptr);
    EXPECT_TRUE(on(OCOM.ODONT)) << ec.block[0];
    EXPECT_EQ(err(), ec.err) << ec.block[0];
    const std::vector<std::string> out = captured();
    ASSERT_FALSE(out.empty()) << ec.block[0];
    EXPECT_EQ(out.back().rfind(ec.line, 0), 0u) << out.back();
    // END was not read: it is the next line of the input.
    INPUT();
    EXPECT_EQ(INPCOM.IKOD, 17) << ec.block[0];
  }
}

// Calls that cannot proceed: no estimation to restrict, the work array too
// small for the area, dependent restrictions, and SET SCAN, which reads but
// imposes nothing.
TEST_F(TestModes, StateChecksMemoryAndScan) {
  box_estimation();
  ADDCOM.KTEST = 0;
  KENT() = kent_read;
  TEST_estimation(nullptr);
  EXPECT_EQ(err(), 15014);

  box_estimation();
  INPCOM.LKOD = 27;  // STATS
  KENT() = kent_iterate;
  std::vector<real> v = {4, 1, 3, VK_R(0.5), VK_R(0.2), 2};
  TEST_estimation(v.data());
  EXPECT_EQ(err(), 15014);
  captured();

  box_estimation();
  ADDCOM.MAXADD = ADDCOM.NEED + 20;  // the 24 words of two restrictions do not fit
  KENT() = kent_read;
  lines({"RESTRICT X1 + X2 = 1", "RESTRICT 2*X2 - CONSTANT = 3", "END"});
  const std::int64_t p = ADDCOM.NEED;
  TEST_estimation(nullptr);
  EXPECT_TRUE(on(OCOM.ODONT));
  EXPECT_EQ(ADDCOM.NEED, p + 25);  // the first word after the area
  EXPECT_EQ(GENCOM.NQ, 0);
  const std::vector<std::string> out = captured();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0].rfind(" ...ERROR..INSUFFICIENT MEMORY. AT LEAST", 0), 0u) << out[0];
  ADDCOM.MAXADD = static_cast<std::int64_t>(WS.w.size());

  // Dependent restrictions cannot be imposed: the estimation stops.
  box_estimation();
  KENT() = kent_read;
  lines({"RESTRICT X1 = 0", "RESTRICT 2*X1 = 1", "END"});
  TEST_estimation(nullptr);
  ASSERT_EQ(GENCOM.NQ, 2);
  KENT() = kent_iterate;
  TEST_estimation(v.data());
  EXPECT_TRUE(on(OCOM.ODONT));
  EXPECT_EQ(err(), 15016);
  const std::vector<std::string> dependent = captured();
  ASSERT_FALSE(dependent.empty());
  EXPECT_EQ(dependent.back(), " ...WARNING..RESTRICTIONS COULD NOT BE DONE");

  box_estimation();
  KENT() = kent_read;
  lines({"RESTRICT X1 = 0", "END"});
  TEST_estimation(nullptr);
  ASSERT_EQ(GENCOM.NQ, 1);
  OSCOM.OSCAN = T_;
  WK(ADDCOM.KCOEF) = 5;
  KENT() = kent_iterate;
  TEST_estimation(v.data());
  EXPECT_FALSE(on(OCOM.ODONT));
  EXPECT_EQ(static_cast<double>(WK(ADDCOM.KCOEF)), 5.0);
  OSCOM.OSCAN = F_;
}

}  // namespace
}  // namespace vk::test

namespace vk::test {
namespace {

// Restricted estimates for many coefficients (the binary64 build then forms
// b + V R' m with the general matrix product): with V = I, restrictions
// b(1) = 0 and b(1) + b(K) = 3 leave b(K) = 3 and every other coefficient
// as it was.
TEST(TesthStorage, ManyCoefficientsImposeThroughTheMatrixProduct) {
  for (const int K : {5, 250}) {
    const int Q = 2;
    std::vector<real> a(static_cast<std::size_t>(K) * 2 * Q, 0);
    a[0] = 1;                            // r_1 = e_1
    a[static_cast<std::size_t>(K)] = 1;  // r_2 = e_1 + e_K
    a[static_cast<std::size_t>(2 * K - 1)] = 1;
    std::vector<real> v(static_cast<std::size_t>(K) * (K + 1) / 2, 0);
    for (int j = 1; j <= K; ++j) v[static_cast<std::size_t>(j) * (j + 1) / 2 - 1] = 1;
    std::vector<real> b(static_cast<std::size_t>(K));
    for (int j = 0; j < K; ++j) b[static_cast<std::size_t>(j)] = VK_R(0.5) * (j + 1);
    const std::vector<real> b0 = b;
    // Values left minus right at b, as mode 2 receives them.
    std::vector<real> c = {b[0], b[0] + b[static_cast<std::size_t>(K - 1)] - 3, 0, 0};
    std::vector<real> bm(3, 0);
    GENCOM.NR = 0;
    ASSERT_TRUE(
        TESTH(testh_impose, K, Q, a.data(), K, bm.data(), v.data(), c.data(), b.data(), false));
    EXPECT_EQ(GENCOM.NR, Q);
    EXPECT_NEAR(static_cast<double>(b[0]), 0, tolerance()) << K;
    EXPECT_NEAR(static_cast<double>(b[static_cast<std::size_t>(K - 1)]), 3, tolerance()) << K;
    for (int j = 1; j < K - 1; ++j)
      EXPECT_EQ(static_cast<double>(b[static_cast<std::size_t>(j)]),
                static_cast<double>(b0[static_cast<std::size_t>(j)]))
          << K << " " << j;
  }
}

// The silent F statistic of values c against their given covariance matrix
// B: c' B^-1 c / Q in B(1), nothing printed; -99999 when B is singular.
// Exact values (python3 fractions): B = [[4,1],[1,3]], c = (1,2): 15/22;
// B = [[2]], c = (3): 9/2; B = [[1,2],[2,4]] is singular.
TEST_F(TestModes, SilentGroupFStatistic) {
  struct Case {
    int q;
    std::vector<real> bm, c;
    double f;
  };
  const std::vector<Case> cases = {
      {2, {4, 1, 3}, {1, 2}, 15.0 / 22.0},
      {1, {2}, {3}, 4.5},
      {2, {1, 2, 4}, {1, 1}, -99999.0},
  };
  captured();
  for (const Case& k : cases) {
    std::vector<real> bm = k.bm, c = k.c;
    GENCOM.NR = 7;
    ADDCOM.KTTOP = 6;
    const bool ok =
        TESTH(testh_group_f, 0, k.q, nullptr, 1, bm.data(), nullptr, c.data(), nullptr, false);
    EXPECT_EQ(ok, k.f > 0) << k.q;
    EXPECT_NEAR(static_cast<double>(bm[0]), k.f, tolerance() * 10) << k.q;
    EXPECT_EQ(GENCOM.NR, 7);
    EXPECT_EQ(ADDCOM.KTTOP, 6);
  }
  EXPECT_TRUE(captured().empty());
}

// A joint test whose restrictions hold exactly: W = 0, so the Chebychev
// bound is 1 and the Wald p-value is 1.
TEST_F(TestModes, JointTestOfRestrictionsThatHoldGivesBoundOne) {
  const int K = 3, Q = 2;
  std::vector<real> a = {1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0};  // rows e1 and e2 + e3
  std::vector<real> v = {1, 0, 2, 0, 0, 3};                    // diag(1, 2, 3)
  std::vector<real> b = {0, 1, -1}, bm(3, 0), c = {0, 0, 0, 0};
  XLSCOM.DF = 10;
  captured();
  ASSERT_TRUE(TESTH(testh_test, K, Q, a.data(), K, bm.data(), v.data(), c.data(), b.data(), false));
  const std::vector<std::string> out = captured();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_NE(out[0].find(" F STATISTIC ="), std::string::npos) << out[0];
  EXPECT_NE(out[1].find("P-VALUE= 1.00000"), std::string::npos) << out[1];
  EXPECT_EQ(out[2], " UPPER BOUND ON P-VALUE BY CHEBYCHEV INEQUALITY = 1.00000");
  EXPECT_EQ(static_cast<double>(TEMCOM.at(3)), 0.0);  // $CHI
}

}  // namespace
}  // namespace vk::test

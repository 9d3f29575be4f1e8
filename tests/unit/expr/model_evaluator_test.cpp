// The nonlinear model evaluator: residuals, concentrated likelihoods, log
// densities and sums of squares against direct computation; invalid trial
// points; the outside model program.
#include "engine/expr/model_evaluator.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include "engine/expr/compiler.hpp"
#include "engine/output/private_temp.hpp"
#include "expr_fixture.hpp"

namespace vk::test {
namespace {

using namespace vk::expr;

// Data of five observations: Y1, Y2, Y3 and X.
const double y1d[] = {1.2, 2.9, 5.1, 7.2, 8.8};
const double y2d[] = {0.5, 0.4, 1.1, 0.7, 1.6};
const double y3d[] = {3.0, 2.0, 4.5, 3.5, 5.0};
const double xd[] = {1, 2, 3, 4, 5};

// equations() leaves compiled code in prog, load_data() lays out the columns from prog's
// references, and eval() runs FUNC on both. That order must be kept: the references exist only
// after compiling, and eval passes on the nv that load_data sets.
class ModelTest : public ExprFixture {
 protected:
  void SetUp() override {
    ExprFixture::SetUp();
    make_var("Y1", std::vector<real>(y1d, y1d + 5));
    make_var("Y2", std::vector<real>(y2d, y2d + 5));
    make_var("Y3", std::vector<real>(y3d, y3d + 5));
    make_var("X", std::vector<real>(xd, xd + 5));
    prog.reset(DATCOM.MAXVAR);
    prog.param_limit = 20;
  }
  // Compiles the equations one after the other into one code.
  void equations(const std::vector<std::string>& eqs) {
    std::vector<std::int32_t> all;
    for (const std::string& e : eqs) {
      // The program is not reset between equations, so they share one list of references and
      // parameters, while the emptied code lets the insert below add just the latest equation. A
      // failed compile leaves only this helper, not the calling test.
      prog.code.clear();
      ASSERT_TRUE(GENR(prog, cmd_eq, e, 1)) << e;
      all.insert(all.end(), prog.code.begin(), prog.code.end());
    }
    prog.code = all;
  }
  // Data matrix: one column per reference (its variable), then room.
  void load_data(int extra_cols) {
    // References count from 1 and storage runs by column: the second observation of the third
    // reference lies at (3 - 1) * 5 + 1 = 11. The extra columns must give at least one residual
    // column per equation.
    nv = prog.ref_count();
    data.assign(static_cast<std::size_t>(5 * (nv + extra_cols)), VK_R(0.0));
    for (int c = 1; c <= nv; ++c) {
      const std::vector<real> v =
          values(std::string(trimmed(vname_of(prog.refs[static_cast<std::size_t>(c)]))));
      for (int i = 0; i < 5; ++i)
        data[static_cast<std::size_t>((c - 1) * 5 + i)] = v[static_cast<std::size_t>(i)];
    }
  }
  func_result eval(model_setup ms, const std::vector<real>& b) {
    ms.n = prog.n;
    ms.ncoef = static_cast<int>(b.size());
    ms.nobs = 5;
    ms.nv = nv;
    // An m of 0 becomes the size of a symmetric matrix's triangle: 6 for three equations, 3 for
    // two. Since ms is a copy, the caller's m stays 0 and a later call with another neq derives
    // its own.
    if (ms.m == 0) ms.m = ms.neq * (ms.neq + 1) / 2;
    // FUNC gets a fresh copy with 64 zeros added, so one evaluation leaves nothing behind in prog
    // for the next.
    std::vector<real> v = prog.v;
    v.resize(v.size() + 64, VK_R(0.0));
    sig.assign(static_cast<std::size_t>(ms.m + 1), VK_R(0.0));
    return FUNC(ms, b.data(), data.data(), 5, prog.code, v, nullptr, sig.data());
  }
  double resid(int eq, int i) const {
    // Residual columns follow the nv variable columns. Equations count from 1 and observations
    // from 0, so with nv = 2 the call resid(1, 3) reads element 13.
    return static_cast<double>(data[static_cast<std::size_t>((nv + eq - 1) * 5 + i)]);
  }
  int param(const char* name) const {
    for (std::size_t i = 0; i < prog.params.size(); ++i)
      if (prog.params[i] == name) return static_cast<int>(i);
    // Callers index b with the result at once, so they may ask only for names that occur in the
    // compiled equations.
    return -1;
  }

  program prog;
  std::vector<real> data, sig;
  int nv = 0;
};

// Relative tolerance for sums over five observations.
const double tol = 1e-12;

TEST_F(ModelTest, OneEquationResidualsAndLikelihood) {
  equations({"Y1 = A + B * X"});
  load_data(2);
  model_setup ms;
  ms.c1 = VK_R(2.5);
  ms.c0 = VK_R(1.0);
  std::vector<real> b(2);
  b[static_cast<std::size_t>(param("A"))] = VK_R(0.1);
  b[static_cast<std::size_t>(param("B"))] = VK_R(1.8);
  const func_result r = eval(ms, b);
  ASSERT_TRUE(r.valid);
  double ssr = 0;
  for (int i = 0; i < 5; ++i) {
    const double e = y1d[i] - (0.1 + 1.8 * xd[i]);
    EXPECT_NEAR(resid(1, i), e, tol);
    ssr += e * e;
  }
  // The residuals are -0.7, -0.8, -0.4, -0.1 and -0.3, their squares sum to 1.39, and 2.5 *
  // log(0.278) + 1 is about -2.20. A scale and shift other than 1 and 0 make the test fail if
  // either is ignored.
  EXPECT_NEAR(static_cast<double>(r.value), 2.5 * std::log(ssr / 5) + 1, tol);
  EXPECT_NEAR(static_cast<double>(sig[0]), ssr / 5, tol);

  // SOLVE: the equation's value itself is the residual; the objective is
  // its sum of squares.
  ms.solve = true;
  double ss = 0;
  for (int i = 0; i < 5; ++i) ss += (0.1 + 1.8 * xd[i]) * (0.1 + 1.8 * xd[i]);
  // Y1 is not subtracted here: the right-hand sides 1.9 to 9.1 give a sum of squares of 183.65, so
  // the tolerance is scaled by that size.
  EXPECT_NEAR(static_cast<double>(eval(ms, b).value), ss, tol * ss);
}

TEST_F(ModelTest, TwoAndThreeEquationLogDeterminants) {
  equations({"Y1 = A + B * X", "Y2 = C * X", "Y3 = D + X / 2"});
  load_data(3);
  std::vector<real> b(4);
  const double coef[] = {0.3, 1.7, 0.25, 2.1};
  const char* names[] = {"A", "B", "C", "D"};
  for (int j = 0; j < 4; ++j)
    b[static_cast<std::size_t>(param(names[j]))] = static_cast<real>(coef[j]);
  double e[3][5];
  for (int i = 0; i < 5; ++i) {
    e[0][i] = y1d[i] - (0.3 + 1.7 * xd[i]);
    e[1][i] = y2d[i] - 0.25 * xd[i];
    e[2][i] = y3d[i] - (2.1 + xd[i] / 2);
  }
  // The divisor is the number of observations, with no correction for the coefficients, as in the
  // maximum likelihood estimate of the residual covariance.
  double s[3][3] = {};
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 5; ++i) s[j][k] += e[j][i] * e[k][i] / 5;

  model_setup ms;
  ms.neq = 3;
  const func_result r3 = eval(ms, b);
  ASSERT_TRUE(r3.valid);
  const double det3 = s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) -
                      s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
                      s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
  // With scale and shift left at their defaults the value is the bare log determinant. The bound
  // is wider than tol because the expansion above subtracts products and can lose digits.
  EXPECT_NEAR(static_cast<double>(r3.value), std::log(det3), 1e-10);

  // The first two equations alone.
  prog.code.resize(prog.code.size() / 3 * 2);
  // The cut above falls between equations only while all three compile to the same length. D keeps
  // its place in b although the remaining equations do not use it.
  ms.neq = 2;
  const func_result r2 = eval(ms, b);
  ASSERT_TRUE(r2.valid);
  EXPECT_NEAR(static_cast<double>(r2.value), std::log(s[0][0] * s[1][1] - s[0][1] * s[0][1]),
              1e-10);
}

TEST_F(ModelTest, LogDensitiesSumToTheObjective) {
  equations({"-0.5 * ((Y1 - A - B * X) / S) ** 2 - LOG(S)"});
  load_data(2);
  std::vector<real> b(3);
  b[static_cast<std::size_t>(param("A"))] = VK_R(0.2);
  b[static_cast<std::size_t>(param("B"))] = VK_R(1.7);
  b[static_cast<std::size_t>(param("S"))] = VK_R(0.4);
  model_setup ms;
  ms.logdens = true;
  double sum = 0;
  for (int i = 0; i < 5; ++i) {
    // For the first observation z is -0.7 / 0.4 = -1.75, which adds -1.53125 + 0.91629, about
    // -0.615, to the sum.
    const double z = (y1d[i] - 0.2 - 1.7 * xd[i]) / 0.4;
    sum += -0.5 * z * z - std::log(0.4);
  }
  const func_result r = eval(ms, b);
  ASSERT_TRUE(r.valid);
  // Log densities come back as minus their sum, while minfunc below returns the plain sum of the
  // same equation, so the two checks differ only in sign.
  EXPECT_NEAR(static_cast<double>(r.value), -sum, tol * std::fabs(sum));
  ms.logdens = false;
  ms.minfunc = true;
  EXPECT_NEAR(static_cast<double>(eval(ms, b).value), sum, tol * std::fabs(sum));
}

TEST_F(ModelTest, InvalidTrialPoints) {
  OSCOM.OWARN = T_;
  model_setup ms;
  // A refused operation marks the point invalid (the warning stays).
  equations({"Y1 = LOG(A - X)"});
  load_data(2);
  // A - X runs 1.5, 0.5, -0.5, -1.5, -2.5, so the last three logarithms are refused and the first
  // warning shows -0.50000.
  func_result r = eval(ms, {VK_R(2.5)});
  EXPECT_FALSE(r.valid);
  EXPECT_TRUE(vk::isinf(r.value));
  auto lines = captured();
  ASSERT_EQ(lines.size(), 3u);  // observations 3, 4 and 5
  EXPECT_EQ(lines[0],
            " ...WARNING..ILLEGAL LOG      IN OBS.    3, VALUE REPLACED BY ZERO   -0.50000");

  // 0/0 has no value.
  prog.reset(DATCOM.MAXVAR);
  prog.param_limit = 20;
  equations({"Y1 = (X - A) / (X - A)"});
  load_data(2);
  // At A = 3 the third observation divides 0 by 0. At 3.5 no X equals A, so every ratio is 1 and
  // the point is valid.
  EXPECT_FALSE(eval(ms, {VK_R(3.0)}).valid);
  EXPECT_TRUE(eval(ms, {VK_R(3.5)}).valid);
  // Takes out whatever the second case printed, because the third expects exactly one line.
  captured();

  // Two identical equations: SIGMA is singular.
  prog.reset(DATCOM.MAXVAR);
  prog.param_limit = 20;
  equations({"Y1 = A * X", "Y1 = A * X"});
  load_data(3);
  ms.neq = 2;
  // Cleared first, so that the code checked below can only come from this evaluation.
  TEMCOM.at(res_err) = 0;
  r = eval(ms, {VK_R(1.5)});
  EXPECT_FALSE(r.valid);
  EXPECT_EQ(TEMCOM.at(res_err), 52024);
  lines = captured();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 46), " ...ERROR..DETERMINANT OF SIGMA NOT POSITIVE =");
}

TEST_F(ModelTest, RelationsAreRefusedBeforeEvaluation) {
  equations({"Y1 = A * (X .GT. 2)"});
  // The check reads compiled code alone: no data is loaded and FUNC is not run. The EXP equation
  // below shows that an ordinary function call passes it.
  EXPECT_EQ(model_code_error(prog.code), 40);
  prog.reset(DATCOM.MAXVAR);
  prog.param_limit = 20;
  equations({"Y1 = A * EXP(X)"});
  EXPECT_EQ(model_code_error(prog.code), 0);
}

TEST_F(ModelTest, OutsideModelProgram) {
  const std::string dir = private_temp_dir();
  ASSERT_FALSE(dir.empty());
  auto script = [&](const std::string& name, const std::string& body) {
    const std::string path = dir + "/" + name;
    // The temporary stream closes at the end of this statement, before the script is run; a file
    // still open for writing may be refused execution.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0700);
    return path;
  };
  // Replaces the exchange file (its path is the first argument) by the sum
  // of the coefficients.
  const std::string good = script(
      "sum_model",
      "awk '{s=0; for(i=1;i<=NF;i++) s+=$i; print s}' \"$1\" > \"$1.new\" && mv \"$1.new\" \"$1\"");
  const std::string failing = script("failing_model", "exit 3");
  const std::string chatty = script("chatty_model", "echo 1 2 > \"$1\"");
  equations({"Y1 = A * X"});
  load_data(2);
  model_setup ms;
  ms.voskfunc = "exchange.dat";
  ms.voskuser = good;
  func_result r = eval(ms, {VK_R(1.25), VK_R(2.5)});
  ASSERT_TRUE(r.valid);
  // 1.25, 2.5 and their sum are exact in binary, so equality can be asked for. The equation names
  // only A, yet both coefficients reach the program.
  EXPECT_EQ(r.value, VK_R(3.75));
  // Three ways to fail: a nonzero exit status, two numbers where one is expected, and a program
  // that does not exist.
  for (const std::string& bad : {failing, chatty, dir + "/no_such_program"}) {
    SCOPED_TRACE(bad);
    ms.voskuser = bad;
    EXPECT_FALSE(eval(ms, {VK_R(1.25), VK_R(2.5)}).valid);
  }
  captured();
}

}  // namespace
}  // namespace vk::test

namespace vk::test {
namespace {

using namespace vk::expr;

TEST_F(ModelTest, AutoregressiveFilterAndInstruments) {
  // Residuals of Y1 = A * X filtered by u(t) = e(t) - rho e(t-1), rho the
  // last coefficient (scalar structure), the first row left at 0.
  equations({"Y1 = A * X"});
  load_data(4);
  model_setup ms;
  ms.ar_filter = true;
  ms.ar_structure = 3;
  ms.order = 1;
  ms.solve = false;
  const double a = 1.7, rho = 0.4;
  const func_result r = eval(ms, {VK_R(1.7), VK_R(0.4)});
  ASSERT_TRUE(r.valid);
  double e[5], ssr = 0;
  for (int i = 0; i < 5; ++i) e[i] = y1d[i] - a * xd[i];
  EXPECT_EQ(resid(1, 0), 0);
  for (int i = 1; i < 5; ++i) {
    const double u = e[i] - rho * e[i - 1];
    EXPECT_NEAR(resid(1, i), u, tol);
    ssr += u * u;
  }
  // The filtered residuals -0.3, 0.2, 0.4 and 0.14 have squares summing to 0.3096. The divisor
  // stays 5 although the first row adds nothing.
  EXPECT_NEAR(static_cast<double>(r.value), std::log(ssr / 5), 1e-12);

  // One instrument (the leading data column, Y1 itself here) with weight
  // 2: the objective is 2 (Z'e)^2.
  ms = model_setup{};
  ms.instruments = 1;
  const real w[] = {2};
  ms.n = prog.n;
  ms.ncoef = 1;
  ms.nobs = 5;
  ms.nv = nv;
  ms.m = 1;
  std::vector<real> v = prog.v;
  v.resize(v.size() + 64, VK_R(0.0));
  real s[2] = {};
  const real b[] = {VK_R(1.7)};
  // FUNC is called directly because eval passes a null pointer where the weights go; the fields
  // eval would fill are therefore set by hand above.
  const func_result q = FUNC(ms, b, data.data(), 5, prog.code, v, w, s);
  // The unfiltered e from above still applies, since A is again 1.7 and the new setup has no
  // filter. Z'e is 3.47, giving an objective of about 24.08.
  double ze = 0;
  for (int i = 0; i < 5; ++i) ze += y1d[i] * e[i];
  EXPECT_NEAR(static_cast<double>(q.value), 2 * ze * ze, 1e-10);
}

}  // namespace
}  // namespace vk::test

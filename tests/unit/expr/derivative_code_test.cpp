// Derivative code against central differences on a table of expressions
// covering every operator and function it differentiates.
#include "engine/expr/derivative_code.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_exit.hpp"
#include "engine/expr/compiler.hpp"
#include "engine/expr/interpreter.hpp"
#include "expr_fixture.hpp"

namespace vk::test {
namespace {

using namespace vk::expr;

// Compiles a restriction text, has derivative code generated for one variable, and checks that
// code by running it against central differences or by looking at its steps. compile fills prog,
// and the other helpers read it: derivative takes the source steps from it, and eval borrows its
// constants and references. A test therefore calls compile first and uses a derivative only until
// the next compile. X and Z exist so that the names resolve; their values in a run come from the
// arguments of eval.
class DerivativeTest : public ExprFixture {
 protected:
  void SetUp() override {
    ExprFixture::SetUp();
    make_var("X", {1});
    make_var("Z", {2});
    OCOM.ODONT = F_;
  }
  // Compiles text as a TEST restriction (value into a result cell).
  void compile(const std::string& text) {
    prog.reset(DATCOM.MAXVAR);
    ASSERT_TRUE(GENR(prog, cmd_test, text, 1)) << text;
  }
  // Value of the compiled code with X = x and Z = z.
  real eval(const std::vector<std::int32_t>& code, real x, real z) {
    // The copy leaves prog with its source steps, while the replaced code still finds the
    // constants and references of the same compilation.
    program p = prog;
    p.code = code;
    std::vector<real> values(static_cast<std::size_t>(p.ref_count()), 0);
    // refs counts from 1 and values from 0. Each reference other than X receives z, so a text may
    // name no third variable.
    for (int i = 1; i <= p.ref_count(); ++i)
      values[static_cast<std::size_t>(i - 1)] =
          p.refs[static_cast<std::size_t>(i)] == NAMLOC("X") ? x : z;
    // A run that stores nothing returns this odd number instead of a plausible result.
    real cell = VK_R(-12345.0);
    run_request rq;
    rq.command = cmd_test;
    rq.test_values = values.data();
    rq.test_cells = &cell;
    rq.test_cell_count = 1;
    TRANS(p, rq);
    return cell;
  }
  // var_slot is a position in the reference list of prog, as x_position returns it, not a number
  // from the variable table.
  std::vector<std::int32_t> derivative(int var_slot) {
    derivative_request rq;
    rq.source = prog.code.data();
    rq.source_len = static_cast<int>(prog.code.size());
    rq.var = var_slot;
    rq.n = prog.n;
    rq.highest_temp = prog.highest_temp;
    rq.command = cmd_test;
    std::vector<std::int32_t> out;
    int end = 0;
    GENRDF(rq, out, end);
    // The generator must have read the source up to and including its END step.
    EXPECT_EQ(end, static_cast<int>(prog.code.size()));
    return out;
  }
  // Positions start at 1, so 0 means that the text does not mention X.
  int x_position() {
    for (int i = 1; i <= prog.ref_count(); ++i)
      if (prog.refs[static_cast<std::size_t>(i)] == NAMLOC("X")) return i;
    return 0;
  }
  program prog;
};

TEST_F(DerivativeTest, AgreesWithCentralDifferences) {
  const char* exprs[] = {
      "X + Z",
      "X - Z",
      "Z - X",
      "X * Z",
      "X * X",
      "X / Z",
      "Z / X",
      "X / (X + Z)",
      "X ** 3",
      "X ** 2.5",
      "Z ** X",
      "X ** X",
      "-X",
      "EXP(X)",
      "ABS(X)",
      "LOG(X)",
      "(X)",
      "X",
      "EXP(-X * X / 2) / (1 + ABS(X))",
      "LOG(X * X + 1) - X / Z",
      "Z * (X - 1) ** 2 + EXP(Z * X) * LOG(X + Z)",
  };
  // The points are positive and far from 0 compared with h, so LOG(X), X ** 2.5 and Z / X are
  // defined on both sides and ABS(X) is smooth there.
  const real points[] = {VK_R(0.7), VK_R(1.3), VK_R(2.25)};
  // Central differences with step h carry an error of order h^2 f''' and a
  // rounding error of order epsilon / h; h = 1e-5 keeps both below 1e-8 in
  // binary64 for these smooth functions.
  const real h = VK_R(1e-5);
  for (const char* text : exprs) {
    SCOPED_TRACE(text);
    compile(text);
    // One derivative code serves the three points, since the value of X enters only when eval runs
    // it.
    const std::vector<std::int32_t> d = derivative(x_position());
    for (real x : points) {
      const real numeric = (eval(prog.code, x + h, 2) - eval(prog.code, x - h, 2)) / (2 * h);
      const real analytic = eval(d, x, 2);
      EXPECT_NEAR(static_cast<double>(analytic), static_cast<double>(numeric),
                  1e-7 * (1 + vk::fabs(static_cast<double>(numeric))))
          << "at X = " << static_cast<double>(x);
    }
  }
}

TEST_F(DerivativeTest, ConstantPowerIsDefinedAtZero) {
  compile("X ** 2");
  const std::vector<std::int32_t> d = derivative(x_position());
  // 2 * X gives 0 at 0 and 6 at 3. A rule that went through LOG(X) or divided by X would fail at
  // the first point.
  EXPECT_EQ(eval(d, 0, 2), 0);
  EXPECT_EQ(eval(d, 3, 2), 6);
  compile("X ** 3 + 2 * X");
  EXPECT_EQ(eval(derivative(x_position()), 0, 2), 2);
}

TEST_F(DerivativeTest, IndependentStatementGivesZeroOnly) {
  compile("Z * Z + 1");
  // Without X there is no position to pass, so 9999 stands in: it is below n = 10000, hence still
  // a variable slot, and this code is never run.
  const int var = x_position() == 0 ? 9999 : x_position();
  const std::vector<std::int32_t> d = derivative(var);
  // variable - variable, then the END.
  ASSERT_EQ(d.size(), 8u);
  EXPECT_EQ(d[0], op_sub);
  EXPECT_EQ(d[1], var);
  EXPECT_EQ(d[2], var);
  EXPECT_EQ(d[4], op_end);
  EXPECT_EQ(d[7], kind_test_deriv);
}

TEST_F(DerivativeTest, CopyOfTheUnitConstantStays) {
  compile("X");
  const std::vector<std::int32_t> d = derivative(x_position());
  ASSERT_EQ(d.size(), 8u);
  EXPECT_EQ(d[0], op_copy);
  // The derivative of X is 1, so the single step copies slot 2 * 10000 + 1 = 20001 into its
  // result.
  EXPECT_EQ(d[2], 2 * prog.n + 1);
}

TEST_F(DerivativeTest, RepeatedStepsAreShared) {
  compile("EXP(X) * EXP(X)");
  const std::vector<std::int32_t> d = derivative(x_position());
  // A step is four integers with the opcode first, so i visits opcodes only. Source and derivative
  // need EXP(X) several times but may compute it once.
  int exps = 0;
  for (std::size_t i = 0; i < d.size(); i += 4) exps += d[i] == op_exp;
  EXPECT_EQ(exps, 1);
  EXPECT_NEAR(static_cast<double>(eval(d, 1, 2)), 2 * std::exp(2.0), 1e-12 * 2 * std::exp(2.0));
}

TEST_F(DerivativeTest, FunctionsWithoutARuleStopTheRun) {
  for (const char* text : {"SQRT(X)", "SQRT(Z) + X", "SIN(X)", "INT(X)", "NCDF(X)"}) {
    SCOPED_TRACE(text);
    compile(text);
    // SQRT(Z) + X stops as well, although its square root does not depend on X: a function without
    // a rule is refused wherever it stands.
    EXPECT_THROW(derivative(x_position() == 0 ? 1 : x_position()), engine_exit);
    const auto lines = captured();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], " ...ERROR..ILLEGAL FUNCTION IN AN EQ STATEMENTS");
  }
}

}  // namespace
}  // namespace vk::test

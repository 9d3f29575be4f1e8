// Statements run observation by observation through the expression
// controller: values, lags, sums, random draws, missing values, domain
// errors, IF / SKIPIF / ENDIF, GEN1 / IF1, INTEGRAT and DERIVATI.
#include <gtest/gtest.h>

#include "engine/expr/opcodes.hpp"
#include "expr_fixture.hpp"

namespace vk::test {
namespace {

using namespace vk::expr;

// Runs whole command lines through the controller and compares the stored vectors, flags and
// printed lines with results worked out by hand. The tests start with a sample of 1 to 5 and the
// variables X and Z, and add further variables with make_var. Option flags are global and stay as
// set until the same test changes them, so the order of statements inside a test matters. A second
// group of tests further down covers reversed samples, element targets, ranks and run errors.
class InterpreterTest : public ExprFixture {
 protected:
  void SetUp() override {
    ExprFixture::SetUp();
    make_var("X", {1, 2, 3, 4, 5});
    make_var("Z", {0, -1, 4, 0, 9});
  }
  std::vector<std::string> genr(const std::string& text) { return run(cmd_genr, text); }
};

struct value_case {
  const char* text;
  std::vector<real> expected;
};

TEST_F(InterpreterTest, ArithmeticFunctionsAndLags) {
  // Some values to follow: X / 2 is 0.5, 1, 1.5, 2, 2.5, which INT cuts to 0, 1, 1, 2, 2 and
  // RECODE raises to 1, 1, 2, 2, 3. A lag or lead that leaves the data reads 0, as at the first
  // observation of X(-1) and the last of X(+1).
  const value_case cases[] = {
      {"Y = -X**2", {1, 4, 9, 16, 25}},
      {"Y = 2 + 3 * X - 1", {4, 7, 10, 13, 16}},
      {"Y = 2**3**2", {64, 64, 64, 64, 64}},  // left association
      {"Y = X(-1)", {0, 1, 2, 3, 4}},
      {"Y = LAG(X, 2)", {0, 0, 1, 2, 3}},
      {"Y = X(+1)", {2, 3, 4, 5, 0}},
      {"Y = SUM(X)", {1, 3, 6, 10, 15}},
      {"Y = X(2)", {2, 2, 2, 2, 2}},
      {"Y = DATA(X, 4)", {4, 4, 4, 4, 4}},
      {"Y = MAX(X, 3) + MIN(X, 2)", {4, 5, 5, 6, 7}},
      {"Y = MOD(X, 2)", {1, 0, 1, 0, 1}},
      {"Y = INT(X / 2)", {0, 1, 1, 2, 2}},
      {"Y = RECODE(X / 2)", {1, 1, 2, 2, 3}},
      {"Y = DUM(Z)", {0, 0, 1, 0, 1}},
      {"Y = SEAS(2)", {1, 0, 1, 0, 1}},
      {"Y = TIME(0)", {1, 2, 3, 4, 5}},
      {"Y = ABS(Z) + SQRT(4)", {2, 3, 6, 2, 11}},
      {"Y = X .GE. 3 .OR. Z .LT. 0", {0, 1, 1, 1, 1}},
      {"Y = .NOT. Z .EQ. 0", {0, 1, 1, 0, 1}},
      {"Y = (X + 1)(X - 1)", {0, 3, 8, 15, 24}},
      {"Y = 1.5E1 + 2 E 1", {35, 35, 35, 35, 35}},
  };
  for (const value_case& c : cases) {
    SCOPED_TRACE(c.text);
    genr(c.text);
    // The cases share the name Y, so the flag shows that this statement ran and the values are not
    // left from the case before.
    EXPECT_FALSE(on(OCOM.ODONT));
    EXPECT_EQ(values("Y"), c.expected);
  }
  // With the option on, the power comes first: at X = 2 the result is -(2**2) = -4, where the
  // first case above gave (-2)**2 = 4.
  OSCOM.OUMIN = T_;
  genr("W = -X**2");
  EXPECT_EQ(values("W"), (std::vector<real>{-1, -4, -9, -16, -25}));
}

TEST_F(InterpreterTest, LagAtTheFirstObservationIsNegativeZero) {
  genr("Y = X(-1)");
  const real first = values("Y")[0];
  EXPECT_EQ(first, 0);
  // Negative zero compares equal to 0, so only the sign bit can tell the two apart.
  EXPECT_TRUE(vk::signbit(first));
}

TEST_F(InterpreterTest, BlockSumsAggregate) {
  // Ten values serve five observations: observation i adds elements 2i - 1 and 2i, so the first
  // gets 1 + 2 = 3 and the last 9 + 10 = 19.
  make_var("Q", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  genr("Y = SUM(Q, 2)");
  EXPECT_EQ(values("Y"), (std::vector<real>{3, 7, 11, 15, 19}));
}

TEST_F(InterpreterTest, RecodeThroughAThreeColumnMatrix) {
  // Rows (lower, upper, new value): 0..2 -> 10, 2.5..9 -> 20.
  make_var("R", {0, 2.5, 2, 9, 10, 20}, 3);
  genr("Y = RECODE(X, R)");
  // X = 2 still gets 10, so the upper bound belongs to its range.
  EXPECT_EQ(values("Y"), (std::vector<real>{10, 10, 20, 20, 20}));
}

TEST_F(InterpreterTest, RandomDrawsRepeatWithTheSameSeed) {
  // Sets the same seed and clears ORANST before the statement, so that two calls with one text
  // start from the same state.
  auto draw = [&](const char* text) {
    GENCOM.LSEED = 4711;
    OSCOM.ORANST = F_;
    genr(text);
    return values("Y");
  };
  for (const char* text : {"Y = UNI(1)", "Y = NOR(1)", "Y = SAMP(X)", "Y = UNI(2, 3)"}) {
    SCOPED_TRACE(text);
    const std::vector<real> a = draw(text), b = draw(text);
    EXPECT_EQ(a, b);
    // Guards against a generator that gives every observation the same number. SAMP(X) has only
    // five values to draw from and could repeat one under another seed, so a change of seed may
    // break this line.
    EXPECT_NE(a[0], a[1]);
  }
  for (real u : draw("Y = UNI(2, 3)")) {
    EXPECT_GE(u, 2);
    EXPECT_LT(u, 3);
  }
  for (real s : draw("Y = SAMP(X)")) EXPECT_TRUE(s == 1 || s == 2 || s == 3 || s == 4 || s == 5);
  // Without replacement: SAMP(3, X) marks three distinct observations.
  GENCOM.LSEED = 4711;
  OSCOM.ORANST = F_;
  genr("Y = SAMP(3, X)");
  real total = 0;
  for (real y : values("Y")) {
    EXPECT_TRUE(y == 0 || y == 1);
    total += y;
  }
  EXPECT_EQ(total, 3);
}

struct domain_case {
  const char* text;
  const char* warning;  // first line printed for observation 1
};

TEST_F(InterpreterTest, DomainErrorsWarnAndStoreTheMissingCode) {
  OSCOM.OWARN = T_;
  OSCOM.OMSWRN = F_;
  // With one observation, X is 1 and Z is 0 in each case below, and the first printed line belongs
  // to observation 1.
  sample(1, 1);
  const domain_case cases[] = {
      {"Y = LOG(Z)",
       " ...WARNING..ILLEGAL LOG  IN OBS    1,VALUE=   0.0000     USING MISSING CODE= -99999"},
      {"Y = X / Z",
       " ...WARNING..ILLEGAL DIV  IN OBS    1,VALUE=   0.0000     USING MISSING CODE= -99999"},
      {"Y = Z**(-0.5)",
       " ...WARNING..ILLEGAL **   IN OBS    1,VALUE=   0.0000     USING MISSING CODE= -99999"},
      {"Y = Z**(-2)",
       " ...WARNING..ILLEGAL **   IN OBS    1,VALUE=   0.0000     USING MISSING CODE= -99999"},
      {"Y = EXP(1E5*X)",
       " ...WARNING..ILLEGAL EXP  IN OBS    1,VALUE=  0.10000E+06 USING MISSING CODE= -99999"},
      {"Y = MOD(X, Z)",
       " ...WARNING..ILLEGAL MOD  IN OBS    1,VALUE=   0.0000     USING MISSING CODE= -99999"},
      {"Y = INT(1E12 * X)",
       " ...WARNING..ILLEGAL INT  IN OBS    1,VALUE=  0.10000E+13 USING MISSING CODE= -99999"},
      {"Y = SQRT(Z - 1)",
       " ...WARNING..ILLEGAL SQRT IN OBS    1,VALUE=  -1.0000     USING MISSING CODE= -99999"},
      {"Y = LGAM(Z)",
       " ...WARNING..ILLEGAL LGAM IN OBS    1,VALUE=   0.0000     USING MISSING CODE= -99999"},
      {"Y = SIN(X + 1, -1)",
       " ...WARNING..ILLEGAL SIN  IN OBS    1,VALUE=   2.0000     USING MISSING CODE= -99999"},
  };
  for (const domain_case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto lines = genr(c.text);
    ASSERT_FALSE(lines.empty());
    // The warning shows the offending operand and not the result: the divisor 0 for X / Z, 1E5 for
    // EXP, -1 for SQRT(Z - 1), and the first argument 2 for SIN.
    EXPECT_EQ(lines[0], c.warning);
    EXPECT_EQ(values("Y")[0], -99999);
    EXPECT_FALSE(on(OCOM.ODONT));  // the run goes on
  }
}

TEST_F(InterpreterTest, MissingDataRules) {
  make_var("M", {1, -99999, 3, 4, 5});
  // Without SKIPMISS the code is an ordinary number; a domain error still
  // makes the observation missing and the run goes on.
  genr("Y = M + 1");
  // At observation 2 the code takes part in the sum: -99999 + 1 = -99998.
  EXPECT_EQ(values("Y"), (std::vector<real>{2, -99998, 4, 5, 6}));
  genr("Y = LOG(Z + 1)");
  std::vector<real> y = values("Y");
  // Z + 1 is 0 at observation 2, outside the domain of LOG, and 5 at observation 3, whose
  // logarithm is checked next.
  EXPECT_EQ(y[1], -99999);
  EXPECT_NEAR(static_cast<double>(y[2]), 1.6094379124341003, 1e-15);
  // With SKIPMISS a missing operand makes the result missing, with the
  // warning of WARNMISS.
  OSCOM.OSMISS = T_;
  const auto lines = genr("Y = M + 1");
  EXPECT_EQ(values("Y"), (std::vector<real>{2, -99999, 4, 5, 6}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], " ...WARNING..OBSERVATION     2 IS ASSIGNED MISSING CODE= -99999");
  genr("Y = MAX(M, 0)");  // a missing argument is passed over
  EXPECT_EQ(values("Y")[1], 0);
  OSCOM.OSMISS = F_;
  // With a single argument and SKIPMISS off, MIN gives the missing code even though X is 1 here.
  genr("Y = MIN(X)");
  EXPECT_EQ(values("Y")[0], -99999);
}

TEST_F(InterpreterTest, ShortVariableEndsTheStatement) {
  make_var("S", {1, 2, 3});
  OSCOM.OWARN = T_;
  const auto lines = genr("Y = S * 2");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], " ...WARNING..FINISHED AT OBS    3 THE LENGTH OF S");
  // Comparing the whole vector also checks its length: Y ends at observation 3 with S, although
  // the sample runs to 5.
  EXPECT_EQ(values("Y"), (std::vector<real>{2, 4, 6}));
  EXPECT_FALSE(on(OCOM.ODONT));
  make_var("ONE", {7});  // a single value acts as a constant
  genr("Y2 = ONE + X");
  EXPECT_EQ(values("Y2"), (std::vector<real>{8, 9, 10, 11, 12}));
}

TEST_F(InterpreterTest, IfSkipifAndEndif) {
  make_var("Y", {9, 9, 9, 9, 9});
  // Z is positive at observations 3 and 5 only; the others keep the 9 stored beforehand.
  run(cmd_if, "(Z .GT. 0) Y = 1");
  EXPECT_EQ(values("Y"), (std::vector<real>{9, 9, 1, 9, 1}));

  OSCOM.OSKWRN = F_;
  run(cmd_skipif, "(Z .LT. 0)");
  EXPECT_TRUE(on(OSCOM.OSKIP));
  // A 1 marks an observation to be skipped; Z is negative only at the second.
  EXPECT_EQ(values("SKIP$"), (std::vector<real>{0, 1, 0, 0, 0}));
  // W needs values beforehand, so that the 5 left at observation 2 shows that the skip was obeyed.
  make_var("W", {5, 5, 5, 5, 5});
  genr("W = X * 10");
  EXPECT_EQ(values("W"), (std::vector<real>{10, 5, 30, 40, 50}));

  // X reaches 4 within the sample, so the condition is met and LHS receives -12345. The next
  // condition, X .GE. 6, holds nowhere, and LHS must then differ from that mark.
  run(cmd_endif, "(X .GE. 4)");
  EXPECT_EQ(GENCOM.LHS, -12345);
  run(cmd_endif, "(X .GE. 6)");
  EXPECT_NE(GENCOM.LHS, -12345);

  // IF ... THEN opens a block; a second one is refused.
  GENCOM.IFTHEN = 0;
  // The condition is false at observation 1 and true from observation 3 on, and ONOTIF stays off.
  // IFTHEN is now 1, which is why the same command is refused when repeated.
  run(cmd_if, "(X .GT. 2) THEN");
  EXPECT_EQ(GENCOM.IFTHEN, 1);
  EXPECT_FALSE(on(OCOM.ONOTIF));
  run(cmd_if, "(X .GT. 2) THEN");
  EXPECT_TRUE(on(OCOM.ODONT));
  GENCOM.IFTHEN = 0;
}

TEST_F(InterpreterTest, Gen1AndIf1RunTheFirstObservationOnly) {
  make_var("Y", {9, 9, 9, 9, 9});
  run(cmd_gen1, "Y = X + 100");
  EXPECT_EQ(values("Y"), (std::vector<real>{101, 9, 9, 9, 9}));
  // The condition holds at all five observations, so the four remaining nines are due to IF1 and
  // not to the test on X.
  run(cmd_if1, "(X .GT. 0) Y = -1");
  EXPECT_EQ(values("Y"), (std::vector<real>{-1, 9, 9, 9, 9}));
  EXPECT_EQ(DATCOM.IEND, 5);  // the sample is unchanged
}

TEST_F(InterpreterTest, ResultTargetsAndPrintedValues) {
  sample(1, 1);
  genr("$VAL = X * 4");
  // A target beginning with $ goes to a result cell, here number 27, with 1 * 4 = 4. An expression
  // without a target, as in the next statement, prints its value.
  EXPECT_EQ(TEMCOM.at(27), 4);
  const auto lines = genr("2 + 3");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "   5.000000");
}

TEST_F(InterpreterTest, SampleMustBeDefined) {
  sample(0, -1);
  const auto lines = genr("Y = X");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], " ...ERROR..SAMPLE RANGE HAS NOT YET BEEN DEFINED");
  // The refusal comes before the target is created, so no empty Y is left in the table.
  EXPECT_EQ(NAMLOC("Y"), 0);
}

TEST_F(InterpreterTest, IntegrateAndDifferentiate) {
  sample(1, 3);
  // The text gives the variable of integration, the lower and upper bounds, and then the
  // statement. The output is a heading and one line for each of the three observations.
  const auto lines = run(cmd_integrat, "T 0 1 Y = T**2");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], " OBSERVATION  LOWERBOUND    UPPERBOUND     INTEGRAL");
  EXPECT_EQ(lines[1], "         1   0.000000       1.000000      0.3333333");
  for (real y : values("Y")) EXPECT_NEAR(static_cast<double>(y), 1.0 / 3.0, 1e-9);

  OCOM.OPUT = F_;
  // The integral of 1 from 0 to X is X itself, so each observation must use its own bound.
  run(cmd_integrat, "T 0 X Y = 1");  // a variable bound
  EXPECT_EQ(values("Y"), (std::vector<real>{1, 2, 3}));
  run(cmd_integrat, "T 1 1 Y = T");  // equal bounds
  EXPECT_EQ(values("Y"), (std::vector<real>{0, 0, 0}));
  OCOM.OPUT = T_;
  EXPECT_EQ(run(cmd_integrat, "T 1 0 Y = T").back(), " ...ERROR..INCONSISTENT INTEGRATION RANGE");

  // The derivative 3 * X**2 is 3, 12 and 27 at X = 1, 2, 3.
  run(cmd_derivati, "X D = X**3");
  const std::vector<real> d = values("D");
  const double expected[] = {3, 12, 27};
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(static_cast<double>(d[static_cast<std::size_t>(i)]), expected[i], 1e-6);
  run(cmd_derivati, "Z D = X**3");  // not referenced: derivative 0
  EXPECT_EQ(values("D"), (std::vector<real>{0, 0, 0}));
  // The message pads the name to eight characters, hence the wide gap after NOPE.
  EXPECT_EQ(run(cmd_derivati, "NOPE D = X")[0], " ...ERROR..NOPE     DOES NOT EXIST");
}

}  // namespace
}  // namespace vk::test

namespace vk::test {
namespace {

using namespace vk::expr;

class InterpreterEdgeTest : public ExprFixture {
 protected:
  void SetUp() override {
    ExprFixture::SetUp();
    make_var("X", {1, 2, 3, 4, 5});
  }
};

TEST_F(InterpreterEdgeTest, BackwardRunsTheSampleInReverse) {
  OSCOM.OBACK = T_;
  run(cmd_genr, "Y = SUM(X)");
  // The sum builds up from the end: 5 at observation 5, 5 + 4 = 9 at observation 4, and 15 at
  // observation 1.
  EXPECT_EQ(values("Y"), (std::vector<real>{15, 14, 12, 9, 5}));
  OSCOM.OBACK = F_;
}

TEST_F(InterpreterEdgeTest, ElementTargetStoresOnce) {
  make_var("V", {0, 0, 0, 0, 0});
  run(cmd_genr, "V(3) = X * 10");
  // The stored 10 is X * 10 at observation 1; had later observations stored as well, the element
  // would end as 50.
  EXPECT_EQ(values("V"), (std::vector<real>{0, 0, 10, 0, 0}));
}

TEST_F(InterpreterEdgeTest, RankFractions) {
  make_var("R", {3, 1, 4, 1, 5});
  // R(-1) is the lag form; a negative subscript comes from an expression.
  run(cmd_genr, "Y = R(0 - 1)");
  // Each value gets the share of values not above it: 3 has three of five, or 0.6, and the two
  // ones tie at 2 / 5 = 0.4.
  EXPECT_EQ(values("Y"), (std::vector<real>{VK_R(0.6), VK_R(0.4), VK_R(0.8), VK_R(0.4), 1}));
  run(cmd_genr, "Y = DATA(R, -2)");
  // With -2 the share is taken over at most two values: a 1 beside a larger neighbour gets 1 / 2,
  // and 3, 4 and 5 get 1.
  EXPECT_EQ(values("Y"), (std::vector<real>{1, VK_R(0.5), 1, VK_R(0.5), 1}));
}

TEST_F(InterpreterEdgeTest, RunErrorsRaiseTheFlag) {
  struct error_run {
    const char* text;
    const char* message;
  } cases[] = {
      {"Y = MAX(X, 2, 3)", " ...ERROR..ONLY ONE COMMA IS PERMITTED"},
      {"Y = SAMP(3, X) + 1", " ...ERROR..SAMP FUNCTION MAY NOT BE AN EQUATION"},
      {"Y = LAG(2, 1)", " ...ERROR..ABOVE FUNCTION REQUIRES PRE-DEFINED VARIABLE"},
  };
  for (const error_run& c : cases) {
    SCOPED_TRACE(c.text);
    const auto lines = run(cmd_genr, c.text);
    ASSERT_FALSE(lines.empty());
    // The error is looked for in the last line, so other lines may precede it. Unlike a domain
    // error, which only warns, it sets the flag.
    EXPECT_EQ(lines.back(), c.message);
    EXPECT_TRUE(on(OCOM.ODONT));
  }
}

}  // namespace
}  // namespace vk::test

// Code produced by the expression compiler: step layout, constants,
// reference list, priorities and the errors of the scanner.
#include "engine/expr/compiler.hpp"

#include <gtest/gtest.h>

#include "expr_fixture.hpp"

namespace vk::test {
namespace {

using expr::program;

class CompilerTest : public ExprFixture {
 protected:
  void SetUp() override {
    ExprFixture::SetUp();
    make_var("A", {1, 2, 3, 4, 5});
    make_var("B", {2, 2, 2, 2, 2});
    make_var("X", {-1, 0, 1, 2, 3});
  }
  bool compile(int command, const std::string& text) {
    prog.reset(DATCOM.MAXVAR);
    prog.param_limit = 10;
    OCOM.ODONT = F_;
    return expr::GENR(prog, command, text, 1);
  }
  program prog;
};

TEST_F(CompilerTest, AssignmentLayoutMatchesTheCodeFormat) {
  // Y = A + B * 2 with Y new: references (Y, A, B); N = 10000 puts the first
  // temporary at 10002 and the first constant at 16002.
  ASSERT_TRUE(compile(vk::cmd_genr, "Y = A + B * 2"));
  EXPECT_EQ(prog.code,
            (std::vector<std::int32_t>{4, 3, 16002, 10002, 2, 2, 10002, 10003, 14, 0, 1, 0}));
  EXPECT_EQ(prog.refs, (std::vector<std::int64_t>{0, DATCOM.NVARS + 1, NAMLOC("A"), NAMLOC("B")}));
  EXPECT_EQ(prog.v[16002], 2);
  EXPECT_EQ(prog.new_target, "Y");
  EXPECT_EQ(prog.new_target_pos, 1);
}

TEST_F(CompilerTest, IfConditionThenAssignment) {
  ASSERT_TRUE(compile(vk::cmd_if, "(X .GT. 0) Y = 1"));
  EXPECT_EQ(prog.code, (std::vector<std::int32_t>{40, 1, 16002, 10002, 14, 0, -10, 2, 7, 0, 16003,
                                                  10002, 14, 0, 2, 0}));
  EXPECT_EQ(prog.v[16002], 0);
  EXPECT_EQ(prog.v[16003], 1);
}

TEST_F(CompilerTest, RepeatedLiteralSharesOneConstant) {
  ASSERT_TRUE(compile(vk::cmd_genr, "Y = 2 + A * 2 + 2"));
  EXPECT_EQ(prog.const_top, prog.first_const());
}

struct layout_case {
  const char* text;
  std::vector<std::int32_t> opcodes;  // opcodes of the steps before END
};

TEST_F(CompilerTest, OperatorPrioritiesAndForms) {
  const layout_case cases[] = {
      {"Y = -A**2", {8, 6}},      // the sign binds tighter than the power
      {"Y = A - B - 1", {3, 3}},  // left association
      {"Y = A**B**2", {6, 6}},
      {"Y = A * -B", {8, 4}},         // a sign after "*" is accepted
      {"Y = (A+1)(B+1)", {2, 2, 4}},  // two groups side by side multiply
      {"Y = EXP(A) + LOG(B)", {11, 13, 2}},
      {"Y = MAX(A, B)", {10, 26}},
      {"Y = A(-1)", {10, 18}},  // the lag form is LAG(A, 1)
      {"Y = LAG(A, 1)", {10, 18}},
      {"Y = A(+1)", {8, 10, 18}},  // LAG(A, -1)
      {"Y = A(3)", {7}},           // A at observation 3
      {"Y = A", {7}},              // a lone name is copied
      {"Y = 2 E 3", {35}},
      {"Y = A .GT. 1 .AND. .NOT. B .LT. 0", {40, 38, 44, 43}},
      {"Y = +A", {7}},
  };
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(compile(vk::cmd_genr, c.text));
    std::vector<std::int32_t> ops;
    for (int s = 1; s < prog.steps(); ++s) ops.push_back(prog.at(s).opcode);
    EXPECT_EQ(ops, c.opcodes);
    EXPECT_EQ(prog.at(prog.steps()).opcode, 14);
  }
}

TEST_F(CompilerTest, UnaryMinusPriorityFollowsSetUminus) {
  OSCOM.OUMIN = T_;
  ASSERT_TRUE(compile(vk::cmd_genr, "Y = -A**2"));
  EXPECT_EQ(prog.at(1).opcode, 6);
  EXPECT_EQ(prog.at(2).opcode, 8);
  ASSERT_TRUE(compile(vk::cmd_genr, "Y = A * -B"));  // still a sign, not a broken stack
  EXPECT_EQ(prog.at(1).opcode, 8);
  EXPECT_EQ(prog.at(2).opcode, 4);
}

TEST_F(CompilerTest, LagFormsCountSites) {
  ASSERT_TRUE(compile(vk::cmd_genr, "Y = A(-1) + LAG(B, 2) + SUM(A)"));
  EXPECT_EQ(prog.nlag, 2);
  EXPECT_EQ(prog.nsum, 1);
}

struct error_case {
  int command;
  const char* text;
  int err;
};

TEST_F(CompilerTest, ErrorsSetTheirCodes) {
  TEMCOM.at(10) = VK_R(-9999999.0);
  const error_case cases[] = {
      {vk::cmd_genr, "Y = A - -B", 2003},  // two signs in a row
      {vk::cmd_genr, "Y = A B", 2003},
      {vk::cmd_genr, "Y = NOSUCH + 1", 2003},
      {vk::cmd_genr, "Y = (A + 1", 2001},
      {vk::cmd_genr, "Y = A + 1)", 2001},
      {vk::cmd_genr, "Y = $R2 + 1", 2002},
      {vk::cmd_genr, "Y = $NOPE + 1", 2003},
      {vk::cmd_genr, "Y = A +", 2003},
      {vk::cmd_genr, "Y = A = B", 2003},
      {vk::cmd_if, "", 2003},
  };
  for (const error_case& c : cases) {
    SCOPED_TRACE(c.text);
    TEMCOM.at(res_err) = 0;
    EXPECT_FALSE(compile(c.command, c.text));
    EXPECT_TRUE(on(OCOM.ODONT));
    EXPECT_EQ(TEMCOM.at(res_err), c.err);
  }
  EXPECT_TRUE(compile(vk::cmd_genr, ""));  // nothing to compile, no error
  EXPECT_TRUE(prog.code.empty());
  captured();
}

TEST_F(CompilerTest, SyntaxErrorMarksTheColumn) {
  EXPECT_FALSE(compile(vk::cmd_genr, "Y = A B"));
  const auto lines = captured();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "      $");
  EXPECT_EQ(lines[1], " ...ERROR..SYNTAX ERROR WHEN GENERATING VARIABLE");
}

TEST_F(CompilerTest, LongNamesStayDistinct) {
  make_var("GROWTH_RATE_A", {1, 1, 1, 1, 1});
  make_var("GROWTH_RATE_B", {2, 2, 2, 2, 2});
  ASSERT_TRUE(compile(vk::cmd_genr, "GROWTH_RATE_TOTAL = GROWTH_RATE_A + GROWTH_RATE_B"));
  EXPECT_EQ(prog.new_target, "GROWTH_RATE_TOTAL");
  EXPECT_EQ(prog.ref_count(), 3);
  EXPECT_NE(prog.refs[2], prog.refs[3]);
}

TEST_F(CompilerTest, ColumnReferencesHoldAnyColumn) {
  // A column beyond the old 32-bit packing (slot x M + column) still fits.
  ASSERT_TRUE(compile(vk::cmd_genr, "Y = A:123456789"));
  const std::int64_t ref = prog.refs[2];
  EXPECT_EQ(expr::ref_slot(ref), NAMLOC("A"));
  EXPECT_EQ(expr::ref_column(ref), 123456789);
}

}  // namespace
}  // namespace vk::test

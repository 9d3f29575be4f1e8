// The compiler and the interpreter on arbitrary statement texts: every
// text either compiles to code whose operands are value-array slots and
// runs, or is refused with the error flag.
#include <gtest/gtest.h>

#include <random>

#include "engine/core/engine_exit.hpp"
#include "engine/expr/compiler.hpp"
#include "engine/expr/derivative_code.hpp"
#include "engine/expr/interpreter.hpp"
#include "expr_fixture.hpp"

namespace vk::test {
namespace {

using namespace vk::expr;

class RobustnessTest : public ExprFixture {};

TEST_F(RobustnessTest, ArbitraryTextsCompileSafelyOrAreRefused) {
  make_var("X", {1, 2, 3, 4, 5});
  make_var("Z", {0, -1, 4, 0, 9});
  const char* pieces[] = {"X",       "Z",     "1",    "2.5",   "0",      "+",    "-",
                          "*",       "/",     "**",   "(",     ")",      ",",    " ",
                          "EXP(",    "LOG(",  "LAG(", "SUM(",  "MAX(",   "MOD(", "SIN(",
                          "RECODE(", "SAMP(", ".GT.", ".AND.", ".NOT.",  "E",    "$N",
                          "X(-1)",   "X(2)",  "'",    "=",     "\"AB\"", "X:2"};
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(pieces)) - 1), len(1, 12);
  TEMCOM.at(24) = 5;
  program prog;
  int compiled = 0;
  for (int k = 0; k < 3000; ++k) {
    std::string text = "Y = ";
    for (int i = len(gen); i > 0; --i) text += pieces[pick(gen)];
    SCOPED_TRACE(text);
    prog.reset(DATCOM.MAXVAR);
    OCOM.ODONT = F_;
    if (!GENR(prog, cmd_genr, text, 1)) {
      EXPECT_TRUE(on(OCOM.ODONT));
      continue;
    }
    ++compiled;
    const int top = 2 * prog.n + 1;
    for (int s = 1; s <= prog.steps(); ++s) {
      const step st = prog.at(s);
      ASSERT_TRUE(st.opcode >= 1 && st.opcode <= n_ops);
      if (st.opcode == op_end) continue;
      EXPECT_TRUE(st.a >= 0 && st.a <= top);
      EXPECT_TRUE(st.b >= 0 && st.b <= top);
      EXPECT_TRUE(st.r > prog.n && st.r < prog.first_const());
    }
    // Its derivative code (when every step has a rule) reads only value
    // slots and writes only temporaries.
    try {
      derivative_request dq;
      dq.source = prog.code.data();
      dq.source_len = static_cast<int>(prog.code.size());
      dq.var = 2;
      dq.n = prog.n;
      dq.highest_temp = prog.highest_temp;
      std::vector<std::int32_t> d;
      int end = 0;
      GENRDF(dq, d, end);
      const int steps = static_cast<int>(d.size() / 4);
      ASSERT_GE(steps, 2);
      EXPECT_EQ(d[static_cast<std::size_t>(4 * (steps - 1))], op_end);
      for (int s = 0; s < steps - 1; ++s) {
        const std::int32_t* f = &d[static_cast<std::size_t>(4 * s)];
        EXPECT_TRUE(f[0] >= 1 && f[0] <= op_log);
        EXPECT_TRUE(f[1] >= 0 && f[1] <= top);
        EXPECT_TRUE(f[2] >= 1 && f[2] <= top);
        EXPECT_TRUE(f[3] > prog.n && f[3] < (16 * prog.n) / 10);
      }
    } catch (const engine_exit&) {
      // a function without a derivative rule: the run stops
    }
    // Run it over the sample on a fresh target.
    std::int32_t ref = 0;
    NEWVAR("Y", 1, vt_data, 5, 1, ref);
    prog.refs[1] = ref;
    run_request rq;
    rq.first = 1;
    rq.last = 5;
    TRANS(prog, rq);
  }
  EXPECT_GT(compiled, 50);
  captured();
}

}  // namespace
}  // namespace vk::test

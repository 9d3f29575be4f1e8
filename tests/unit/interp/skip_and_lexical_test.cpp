#include <gtest/gtest.h>

#include <vector>

#include "engine/interp/scanner.hpp"
#include "engine/session/lexical.hpp"
#include "interp_fixture.hpp"

namespace vk {
namespace {

struct skip_case {
  const char* what;
  std::vector<int> marks;  // observations marked (1-based)
  int length;              // length of SKIP$
  int beg, end;
  bool pool;
  int ncross, maxlag, ntime;
  int count, first;
};

TEST(Skipit, Cases) {
  const skip_case cases[] = {
      {"no marks", {}, 10, 1, 10, false, 0, 0, 0, 0, 0},
      {"marks 4 and 7", {4, 7}, 10, 1, 10, false, 0, 0, 0, 2, 3},
      {"marks 1 and 5", {1, 5}, 10, 1, 10, false, 0, 0, 0, 2, 4},
      {"marker shorter than sample", {3, 8}, 5, 1, 10, false, 0, 0, 0, 1, 2},
      {"pool drops first period", {}, 10, 1, 10, true, 2, 1, 5, 2, 0},
      {"pool with NTIME 0", {2, 7}, 10, 1, 10, true, 2, 1, 0, 4, 1},
  };
  for (const auto& c : cases) {
    test::fresh_run();
    std::vector<real> skip(static_cast<std::size_t>(c.length), 0);
    for (int m : c.marks)
      if (m <= c.length) skip[static_cast<std::size_t>(m - 1)] = 1;
    LODCOM.MBEG = c.beg;
    LODCOM.MEND = c.end;
    LODCOM.NOB = c.end - c.beg + 1;
    DATCOM.NSKIP = c.length;
    DATCOM.NFSKIP = 0;
    INPCOM.LKOD = c.pool ? cmd_pool : cmd_olsq;
    OPTCOM.IOPT[0] = c.ncross;
    OPTCOM.IOPT[5] = c.maxlag;
    OPTCOM.IOPT[6] = c.ntime;
    SKIPIT(skip.data());
    EXPECT_EQ(DATCOM.NSKIP, c.count) << c.what;
    EXPECT_EQ(DATCOM.NFSKIP, c.first) << c.what;
  }
}

TEST(Lexical, KeywordLookup) {
  test::fresh_run();
  struct row {
    const char* word;
    int number;
  } rows[] = {{"S", cmd_set},  {"SA", cmd_sample}, {"DIMENSIO", cmd_dimensio}, {"VOSKET1", 0},
              {"XXXXXXXX", 0}, {"2SLS", 44},       {"STOP", cmd_stop}};
  for (const auto& r : rows) EXPECT_EQ(command_lookup(r.word), r.number) << r.word;
  OSCOM.OLONG = T_;
  EXPECT_EQ(command_lookup("SA"), 0);
  EXPECT_EQ(command_lookup("SAMPLE"), cmd_sample);
}

TEST(Lexical, FrenchWords) {
  struct row {
    const char* in;
    const char* out;
  } rows[] = {{"SI", "IF"}, {"VA", "GOTO"}, {"LIS", "READ"}, {"AID", "AID"}, {"ARRETE", "STOP"}};
  for (const auto& r : rows) {
    word8 w = make_word(r.in);
    FRKEYW(w.data());
    EXPECT_EQ(w, make_word(r.out)) << r.in;
  }
}

TEST(Lexical, Fsums) {
  test::fresh_run();
  ASSERT_TRUE(FSUMS("-1.5E2", 0));
  EXPECT_EQ(FCOM.FVAL, VK_R(-150.0));
  EXPECT_EQ(FCOM.IVAL, -100);
  EXPECT_EQ(FCOM.IFRAC, 5);
  ASSERT_TRUE(FSUMS("2;5", 0));
  EXPECT_EQ(FCOM.FVAL, VK_R(2.5));
  ASSERT_TRUE(FSUMS("1E5", 0));
  EXPECT_EQ(FCOM.FVAL, VK_R(100000.0));
  // An exponent of 10 or more puts the integer part beyond 32 bits: it
  // stops at the largest integer (it was the mantissa's 1, or -3).
  ASSERT_TRUE(FSUMS("1E10", 0));
  EXPECT_EQ(FCOM.IVAL, 2147483647);
  ASSERT_TRUE(FSUMS("-3E12", 0));
  EXPECT_EQ(FCOM.IVAL, -2147483647);
  ASSERT_TRUE(FSUMS("0E20", 0));
  EXPECT_EQ(FCOM.IVAL, 0);
  ASSERT_TRUE(FSUMS("1E", 0));
  EXPECT_EQ(FCOM.FVAL, 1);
  OCOM.ODONT = F_;
  EXPECT_FALSE(FSUMS("1234567E", 0));
  EXPECT_TRUE(on(OCOM.ODONT));
  EXPECT_FALSE(FSUMS("1.2.3", 0));
  EXPECT_FALSE(FSUMS("12A", 0));
  // Ten and more digits: no 32-bit accumulator overflow.
  ASSERT_TRUE(FSUMS("98765432", 0));
  EXPECT_EQ(FCOM.FVAL, VK_R(98765432.0));
  // The fraction is formed at the build's precision.
  ASSERT_TRUE(FSUMS(".1", 0));
  EXPECT_EQ(FCOM.FVAL, VK_R(0.1));
  OCOM.OGENR = T_;
  ASSERT_TRUE(FSUMS("3-2", 0));
  EXPECT_EQ(FCOM.FVAL, 3);
  EXPECT_EQ(FCOM.IEND, 1);
}

TEST(Lexical, NamchkAndLenblk) {
  EXPECT_EQ(NAMCHK('7'), 0);
  EXPECT_EQ(NAMCHK('q'), 1);
  EXPECT_EQ(NAMCHK('_'), -1);
  EXPECT_EQ(LENBLK("AB  ", 4), 2);
  EXPECT_EQ(LENBLK("AB  ", 1), 1);
  EXPECT_EQ(LENBLK("    ", 4), 0);
}

}  // namespace
}  // namespace vk

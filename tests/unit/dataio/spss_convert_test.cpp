/*
 * Feeds SPSS statements, one string per line, to spss_convert_lines and checks the command lines
 * it returns. The tests share no state: they build their own input and compare either the whole
 * output or chosen lines. A finished conversion ends in STOP, while a failed one ends in its error
 * line. Missing value codes that can't be converted don't stop the work but appear as comment
 * lines. Generated variable lists push the READ and FORMAT lines to their length and count limits.
 */
#include "engine/dataio/spss_convert.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using lines = std::vector<std::string>;

bool has(const lines& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(SpssConvert, ThreeFixedColumnVariablesGiveFormatAndRead) {
  // Widths come from the column ranges: 1-8 and 9-16 are both 8 wide and merge into 2F8.0, and
  // 17-20 gives F4.0. The file name isn't carried over; READ keeps a placeholder.
  lines out = vk::spss_convert_lines(
      {"data list file='x.dat' records=1", "  A 1-8", "  B 9-16", "  C 17-20"});
  lines want = {"PAR 5000",
                "SAMPLE 1 xxx",
                "FORMAT(2F8.0,F4.0)",
                "READ (xxxxxxxx.txt) A B C / FORMAT",
                "DELETE FORMAT$",
                "STAT / ALL",
                "STOP"};
  EXPECT_EQ(out, want);
}

// A DATA LIST of n variables with 10-character names, one column each.
lines many_variables(int n) {
  lines in = {"DATA LIST"};
  for (int i = 1; i <= n; ++i) {
    // Adding 1000000 keeps the number at seven digits, so names have equal length and the names
    // per READ line can be calculated.
    std::string name = std::to_string(1000000 + i);
    // The remainder keeps columns within 10 to 99. They repeat after 90 variables, so these lists
    // test counts, not layout.
    in.push_back(" VAR" + name + " " + std::to_string(i % 90 + 10) + "-" +
                 std::to_string(i % 90 + 10));
  }
  return in;
}

TEST(SpssConvert, ErrorLinesEndTheConversionWithoutStop) {
  struct row {
    lines in;
    std::string error;
  } rows[] = {
      {{"TITLE nothing here"}, " ...ERROR..NO DATA LIST STATEMENT"},
      {{"DATA LIST", "AB-3"}, " ...ERROR..INVALID FORMAT FOR DATA LIST"},
      {{"DATA LIST", "A 1-2", "MISSING VALUES", std::string(70, 'Y')},
       " ...ERROR..INVALID MISSING VALUE STATEMENT"},
      {{"DATA LIST", "A 1-2", "MISSING VALUES", "A ()"}, " ...ERROR..INVALID MISSING VALUE CODE"},
      {{"DATA LIST", std::string(70, 'X')}, " ...ERROR..INVALID DATA LIST"},
      {many_variables(150), " ...ERROR..TOO MANY VARIABLES"},
  };
  for (const auto& r : rows) {
    lines out = vk::spss_convert_lines(r.in);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), r.error) << r.in.back();
    EXPECT_FALSE(has(out, "STOP"));
    // Lines produced before the error stay in the output, so the opening line is there even when
    // the conversion fails.
    EXPECT_EQ(out[0], "PAR 5000");
  }
}

TEST(SpssConvert, MissingValueCodesBecomeIfLines) {
  lines out = vk::spss_convert_lines(
      {"DATA LIST", " AGE 1-2", " INC 3-9", " W 10-11", "VARIABLE LABELS", " AGE 'Age in years'",
       "VALUE LABELS", " W 1 'one'", "MISSING VALUES", " AGE (99)", " INC (9 thru 99)", " W (0)",
       " W (-1)", " INC (7, 3)", " W (X)"});
  // The two F2.0 items stay separate because F7.0 stands between them; only neighbours of equal
  // width are merged.
  EXPECT_TRUE(has(out, "FORMAT(F2.0,F7.0,F2.0)"));
  EXPECT_TRUE(has(out, "* AGE 'Age in years'"));
  EXPECT_FALSE(has(out, " W 1 'one'"));
  // A single code is written as a lower bound, so 99 makes any AGE of 99 or more missing.
  EXPECT_TRUE(has(out, "IF(AGE.GE.99) AGE= -99999"));
  // Both ends of a range are written, so values above it stay valid.
  EXPECT_TRUE(has(out, "IF(INC.GE.9.AND.INC.LE.99) INC= -99999"));
  // None of W's codes 0, -1 and X may produce an IF line; rfind at position 0 tests for the
  // prefix.
  EXPECT_EQ(std::count_if(out.begin(), out.end(),
                          [](const std::string& s) { return s.rfind("IF(W", 0) == 0; }),
            0);
  // A later code below the first is not covered and is reported; a code
  // that does not read as a number is reported.
  EXPECT_TRUE(has(out, "IF(INC.GE.7) INC= -99999"));
  EXPECT_TRUE(has(out, "* ...WARNING..MISSING VALUE CODE NOT CONVERTED: INC 3"));
  EXPECT_TRUE(has(out, "* ...WARNING..MISSING VALUE CODE NOT CONVERTED: W X"));
  lines tail(out.end() - 8, out.end());
  lines want_tail = {"SET SKIPMISS",
                     "SET NOWARNMISS",
                     "",
                     "* Summary statistics",
                     "*  N - number of non-missing observations",
                     "*  Carefully check the MININUM and MAXIMUM to ensure valid values.",
                     "STAT / ALL",
                     "STOP"};
  EXPECT_EQ(tail, want_tail);
}

TEST(SpssConvert, TwentyFourReadLinesAreTheLimit) {
  // The first READ line holds 4 such names from column 21, every further
  // line 6 from column 4; the 24th line fills at the 142nd name.
  struct row {
    int variables;
    bool fits;
  } rows[] = {{141, true}, {142, false}};
  // 4 names on the first line and 6 on each of 23 more make 142, so 141 is the last count that
  // leaves room.
  for (const row& r : rows) {
    lines out = vk::spss_convert_lines(many_variables(r.variables));
    EXPECT_EQ(out.back(), r.fits ? "STOP" : " ...ERROR..TOO MANY VARIABLES") << r.variables;
    if (!r.fits) continue;  // the error comes before any READ line is written
    auto read = std::find_if(out.begin(), out.end(),
                             [](const std::string& l) { return l.rfind("READ (", 0) == 0; });
    ASSERT_LT(read + 1, out.end());
    // The text before the names takes 20 characters. Four names with their blanks reach 64 and the
    // ampersand 65; a fifth would give 76, past the limit of 75.
    EXPECT_EQ(*read, "READ (xxxxxxxx.txt) VAR1000001 VAR1000002 VAR1000003 VAR1000004 &");
    EXPECT_EQ(read[1], "   VAR1000005 VAR1000006 VAR1000007 VAR1000008 VAR1000009 VAR1000010 &");
  }
}

TEST(SpssConvert, LongListsContinueWithAmpersand) {
  lines in = {"DATA LIST"};
  for (int i = 0; i < 30; ++i) {
    int c = 2 * i + 1;
    // Widths alternate between 1 and 2, so no neighbours merge and FORMAT needs 30 items, too long
    // for one line.
    in.push_back(" VARIABLE" + std::to_string(i) + " " + std::to_string(c) + "-" +
                 std::to_string(c + (i % 2)));
  }
  lines out = vk::spss_convert_lines(in);
  ASSERT_EQ(out.back(), "STOP");
  // Every READ and FORMAT line but the last of each ends in " &" and none
  // passes 75 characters.
  std::size_t read_lines = 0, format_lines = 0;
  bool in_read = false, in_format = false;
  std::string all_names;
  for (const auto& l : out) {
    EXPECT_LE(l.size(), 75u) << l;
    // The flags carry over to continuation lines, which have no keyword. FORMAT lines count until
    // READ begins, READ lines through the one holding "/ FORMAT".
    if (l.rfind("FORMAT(", 0) == 0) in_format = true;
    if (l.rfind("READ (", 0) == 0) in_read = true, in_format = false;
    if (in_format) ++format_lines;
    if (in_read) {
      ++read_lines;
      all_names += l + " ";
      if (l.find("/ FORMAT") != std::string::npos)
        in_read = false;
      else
        EXPECT_EQ(l.substr(l.size() - 2), " &");
    }
  }
  EXPECT_GT(read_lines, 1u);
  EXPECT_GT(format_lines, 1u);
  // The blanks on both sides keep VARIABLE1 from matching inside VARIABLE10.
  for (int i = 0; i < 30; ++i)
    EXPECT_NE(all_names.find(" VARIABLE" + std::to_string(i) + " "), std::string::npos) << i;
}

}  // namespace

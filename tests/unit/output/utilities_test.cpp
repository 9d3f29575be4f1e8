// Text, list-entry and clock utilities.
#include "engine/output/utilities.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/records.hpp"
#include "output_fixture.hpp"

namespace {

using UtilitiesTest = vk_test::OutputTest;

// Tables of fixed cases check the text, list-entry and date helpers, while readings of the real
// clock are checked by bounds. The column multiplier is shared state that changes how SPLITN
// splits an entry. ELAPSE also keeps state: a call with first argument 0 starts the watch, and
// later calls with 1 measure from that start.
TEST(Utilities, TrimmedLengthAndCopy) {
  struct row {
    std::string text;
    int length;
  };
  for (const row& r : std::vector<row>{{"", 0}, {"   ", 0}, {"AB ", 2}, {" A", 2}, {"A B  ", 3}}) {
    EXPECT_EQ(vk::LENTRM(r.text), r.length) << '"' << r.text << '"';
    EXPECT_EQ(vk::XLENTR(r.text), r.length);
    EXPECT_EQ(vk::TRMCPY(r.text), r.text.substr(0, static_cast<std::size_t>(r.length)));
  }
}

TEST(Utilities, CaseConversion) {
  struct row {
    std::string text;
    int n;
    std::string result;
  };
  // The sign picks the case, negative for lower and positive for upper, and the size is the number
  // of characters to convert. "ABCD" with -3 becomes "abcD". A size beyond the end, 9 for "ab",
  // stops at the end.
  for (const row& r : std::vector<row>{{"ABCD", -3, "abcD"},
                                       {"abc1d", 5, "ABC1D"},
                                       {"abcd", 0, "abcd"},
                                       {"ab", 9, "AB"},
                                       {"x-Y_z", -5, "x-y_z"}}) {
    std::string t = r.text;
    vk::CASECV(t, r.n);
    EXPECT_EQ(t, r.result) << r.text << ' ' << r.n;
  }
}

TEST(Utilities, SplitListEntries) {
  vk::GENCOM.MXCOL = 1000;
  struct row {
    int entry, variable, column;
  };
  // Columns run from 1 to the multiplier, not from 0. So 3000 is column 1000 of variable 2 rather
  // than column 0 of variable 3, and 999 belongs to variable 0.
  for (const row& r :
       std::vector<row>{{3005, 3, 5}, {3000, 2, 1000}, {1001, 1, 1}, {999, 0, 999}}) {
    int column = -1;
    EXPECT_EQ(vk::SPLITN(r.entry, column), r.variable) << r.entry;
    EXPECT_EQ(column, r.column) << r.entry;
  }
  // The multiplier follows the run's column multiplier.
  vk::GENCOM.MXCOL = 20000;
  int column = 0;
  EXPECT_EQ(vk::SPLITN(3 * 20000 + 7, column), 3);
  EXPECT_EQ(column, 7);
  // Put the multiplier back, as this test has no fixture to reset the records.
  vk::GENCOM.MXCOL = 1000;
}

TEST(Utilities, InformationVector) {
  vk::real v[4] = {};
  EXPECT_EQ(vk::INFOP(v, 7, -2, 0, 99), 7);
  EXPECT_EQ(v[0], VK_R(7.0));
  EXPECT_EQ(v[1], VK_R(-2.0));
  EXPECT_EQ(v[2], VK_R(0.0));
  EXPECT_EQ(v[3], VK_R(99.0));
}

TEST(Utilities, ClockMilliseconds) {
  // 3600000 + 120000 + 3000 + 4 = 3723004.
  EXPECT_EQ(vk::clock_ms_of(1, 2, 3, 4), VK_R(3723004.0));
  EXPECT_EQ(vk::clock_ms_of(23, 59, 59, 999), VK_R(86399999.0));
  vk::real now = vk::CLOCKMS();
  EXPECT_GE(now, VK_R(0.0));
  EXPECT_LT(now, VK_R(86400000.0));
  // Milliseconds since the start of the year, with leap years.
  EXPECT_EQ(vk::ms_since_year_start(2026, 1, 1, 0, 0, 0, 0), VK_R(0.0));
  // January and February have 31 + 29 = 60 days in 2024, but 59 in 2023. The year 2100 also gives
  // 59, being divisible by 100 and not by 400.
  EXPECT_EQ(vk::ms_since_year_start(2024, 3, 1, 0, 0, 0, 0), VK_R(60.0) * VK_R(86400000.0));
  EXPECT_EQ(vk::ms_since_year_start(2023, 3, 1, 0, 0, 0, 0), VK_R(59.0) * VK_R(86400000.0));
  EXPECT_EQ(vk::ms_since_year_start(2100, 3, 1, 0, 0, 0, 0), VK_R(59.0) * VK_R(86400000.0));
}

TEST_F(UtilitiesTest, StopwatchNeverGoesBackwards) {
  auto screen = open_unit(6, "screen.out");
  std::int32_t ms = -1, cpu = -1;
  vk::real time = -1;
  vk::ELAPSE(0, 0, ms, cpu, time);
  // The starting call returns the time since the start of the year, hence the limit of 366 days.
  EXPECT_GE(time, VK_R(0.0));
  EXPECT_LT(time, VK_R(366.0) * VK_R(86400000.0));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  vk::ELAPSE(1, 0, ms, cpu, time);
  EXPECT_GE(ms, 20);
  EXPECT_LT(ms, 5000);
  EXPECT_EQ(cpu, 0);
  EXPECT_EQ(time, static_cast<vk::real>(ms));
  std::int32_t later = 0;
  vk::ELAPSE(1, 0, later, cpu, time);
  // Reading the watch does not restart it, so a later reading cannot be smaller.
  EXPECT_GE(later, ms);
  // Printed form: seconds and the timing line.
  vk::ELAPSE(1, 1, ms, cpu, time);
  EXPECT_GE(time, VK_R(0.02));
  std::vector<std::string> lines = unit_lines(6, screen);
  ASSERT_EQ(lines.size(), 1u);
  // A leading blank, a number of 11 columns, 17 characters of text, a number of 12 and 14 more
  // characters.
  EXPECT_EQ(lines[0].size(), 1u + 11 + 17 + 12 + 14);
  EXPECT_EQ(lines[0].substr(12), " SEC. ACTUAL TIME      0.0000 SEC. CPU TIME");
  vk::OCOM.OPUT = vk::F_;
  vk::ELAPSE(1, 1, ms, cpu, time);
  // With OPUT off the same call adds no line.
  EXPECT_EQ(unit_lines(6, screen).size(), 1u);
}

}  // namespace

/*
 * Checks the quartiles, median, mode and frequency runs of small samples, and the sort of matrix
 * rows by a key column. The cases on statistics pass an array to order_statistics_of, then compare
 * the returned fields or the text that order_statistics_lines makes from them. The sort is checked
 * on its own, on a bare matrix.
 */
#include "engine/files/order_statistics.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vk {
namespace {

double d(real x) { return static_cast<double>(x); }

// Quartiles and medians against R's quantile(x, c(.25, .5, .75), type = 6);
// the R commands are in order_statistics_reference.R beside this file.
TEST(OrderStatistics, QuartilesAndMedianMatchType6) {
  // Type 6 puts quantile p at position p * (n + 1) of the sorted values and interpolates between
  // neighbours. For 1, 2, 3, 4 the lower quartile stands at 0.25 * 5 = 1.25, which gives 1.25. For
  // 2, 9 the positions 0.75 and 2.25 lie outside the data, so the quartiles are the end values.
  struct row {
    std::vector<double> x;
    double q1, med, q3;
  } rows[] = {
      {{1, 2, 3, 4}, 1.25, 2.5, 3.75},
      {{1, 2, 3, 4, 5}, 1.5, 3, 4.5},
      {{7.5, 3.25, 9, 1, 4.75, 6, 2.5}, 2.5, 4.75, 7.5},
      {{12, 5, 8, 3, 9, 15, 1, 6, 10, 4, 7}, 4, 7, 10},
      {{2, 9}, 2, 5.5, 9},
      {{4}, 4, 4, 4},
      {{3.1, -2.7, 8.4, 0.5, 5.5, 1.2, 9.9, -4.4, 6.6, 2.2, 7.7, 0.0},
       0.125,
       2.6500000000000004,
       7.4250000000000007},
  };
  for (const row& r : rows) {
    std::vector<real> x;
    for (double v : r.x) x.push_back(static_cast<real>(v));
    const order_statistics s =
        order_statistics_of(x.data(), static_cast<std::int64_t>(x.size()), false, -99999);
    EXPECT_NEAR(d(s.lower_quartile), r.q1, 1e-13) << r.x.size();
    EXPECT_NEAR(d(s.median), r.med, 1e-13) << r.x.size();
    EXPECT_NEAR(d(s.upper_quartile), r.q3, 1e-13) << r.x.size();
  }
}

TEST(OrderStatistics, ModeTiesGoToTheLargerValueWithAWarning) {
  const real x[] = {3, 2, 1, 3, 2};
  const order_statistics s = order_statistics_of(x, 5, false, -99999);
  EXPECT_EQ(d(s.mode), 3.0);
  EXPECT_EQ(s.mode_count, 2);
  EXPECT_TRUE(s.multiple_modes);
  const auto lines = order_statistics_lines(s, false, true);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], " MODE =    3.0000     WITH        2 OBSERVATIONS");
  EXPECT_EQ(lines[3], " ...WARNING..MULTIPLE MODES - THE MAXIMUM IS REPORTED");

  const real y[] = {1, 2, 3};
  const auto none = order_statistics_lines(order_statistics_of(y, 3, false, -99999), false, true);
  EXPECT_EQ(none.back(), " MODE NOT APPLICABLE");
}

TEST(OrderStatistics, ModeRunUsesToleranceButFrequencyLinesSplitExactValues) {
  const real x[] = {1, 1 + static_cast<real>(1e-12)};
  // The two values differ by 1e-12, close enough to count as one mode but not as one frequency
  // entry. The runs 2 and 1 overlap, so the cumulative share is 2/2 + 1/2 = 1.5.
  const order_statistics s = order_statistics_of(x, 2, false, -99999);
  EXPECT_EQ(s.mode_count, 2);
  ASSERT_EQ(s.frequencies.size(), 2u);
  EXPECT_EQ(s.frequencies[0].run, 2);
  EXPECT_EQ(s.frequencies[1].run, 1);
  EXPECT_NEAR(d(s.frequencies[1].cumulative), 1.5, 1e-15);
}

TEST(OrderStatistics, SkipmissDropsMissingValuesWhateverTheirCode) {
  // A missing-value code above the data must not shift the positions.
  const real x[] = {4, 99999, 1, 3, 99999, 2};
  // Four valid values remain, so the median is at position 2.5. Had the two codes been counted, it
  // would be at 3.5 and give 3.5.
  const order_statistics s = order_statistics_of(x, 6, true, 99999);
  EXPECT_EQ(s.valid, 4);
  EXPECT_EQ(d(s.median), 2.5);
  EXPECT_EQ(d(s.lower_quartile), 1.25);
  EXPECT_EQ(d(s.upper_quartile), 3.75);
  const real all_missing[] = {-99999, -99999};
  const order_statistics e = order_statistics_of(all_missing, 2, true, -99999);
  EXPECT_EQ(e.valid, 0);
  EXPECT_EQ(d(e.median), -99999.0);
  // Both kinds of lines are asked for, yet a sample without valid values gives a single line.
  EXPECT_EQ(order_statistics_lines(e, true, true).size(), 1u);
}

TEST(OrderStatistics, FrequencyTableLines) {
  const real x[] = {2, 1, 2, 5};
  const auto lines = order_statistics_lines(order_statistics_of(x, 4, false, -99999), true, false);
  ASSERT_EQ(lines.size(), 3u);
  // After the value and its count come the share, the cumulative share and the rest: 1/4, 0.25 and
  // 0.75.
  EXPECT_EQ(lines[0], "      1.0000000             1        0.25000     0.25000     0.75000");
  EXPECT_EQ(lines[1], "      2.0000000             2        0.50000     0.75000     0.25000");
}

TEST(OrderStatistics, ShellSortCarriesColumnsAndKeyOutsideTheRange) {
  // Key in column 3, columns 1..2 carried.
  real m[] = {10, 20, 30, 1, 2, 3, 3, 1, 2};
  // The matrix is stored column after column. The key 3, 1, 2 puts the rows in the order 2, 3, 1,
  // so column 1 becomes 20, 30, 10.
  shell_sort_rows(m, 3, 3, 1, 2, 3);
  const double want[] = {20, 30, 10, 2, 3, 1, 1, 2, 3};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(d(m[i]), want[i]) << i;
}

}  // namespace
}  // namespace vk

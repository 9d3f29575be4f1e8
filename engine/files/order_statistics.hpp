// SORTSH's sort and the order statistics that come with it: the Shell sort
// of a column-major matrix by one key column, and the median, quartiles,
// interquartile range, mode and frequency table of a column.
//
// How STATS uses it (PMEDIAN, PFREQUEN, MEDIANS=, MODES=): for each column
// of its data matrix, call order_statistics_of(column values, n,
// SET SKIPMISS, XLSCOM.XMISS), print order_statistics_lines(result,
// PFREQUEN, PMEDIAN) under the column's heading, and store result.median
// and result.mode. FUZZY uses the same call without printing. A caller that
// needs the sorted column with other columns carried along (ranks) calls
// shell_sort_rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/real.hpp"

namespace vk {

// Sorts rows 1..n of the column-major matrix a (leading dimension ld) by
// the key column ascending, swapping rows over the columns first..last
// (1-based) and the key column. Shell sort with halving gaps; only a
// strictly greater key moves a row.
void shell_sort_rows(real* a, std::int64_t n, std::int64_t ld, int first, int last, int key);

// One line of the frequency table: a value, its run of values within the
// mode tolerance, and the fraction, cumulative fraction and remainder.
struct frequency_row {
  real value = 0;
  std::int64_t run = 0;
  real fraction = 0, cumulative = 0, remaining = 0;
};

struct order_statistics {
  std::int64_t valid = 0;  // values used (missing values left out under SKIPMISS)
  real median = 0, lower_quartile = 0, upper_quartile = 0;
  real mode = 0;
  std::int64_t mode_count = 0;  // the largest run; below 2: no mode
  bool multiple_modes = false;  // another value has as long a run
  std::vector<frequency_row> frequencies;
};

// Values closer than this to a value count towards its run for the mode.
// An absolute distance: the mode is about repeated codes and recorded
// values, which agree to far more digits than this when they are equal.
inline constexpr double mode_tolerance = 1e-11;

// Order statistics of n values (any order). With skipmiss, values equal to
// missing are dropped before sorting. Quartiles are the (N + 1)p
// interpolated order statistics (p = 1/4, 3/4, clamped to the first and
// last value); the median is the middle value or the mean of the two
// middle ones; the mode is the value with the longest run, ties going to
// the larger value. With no valid value every statistic is the missing
// code.
order_statistics order_statistics_of(const real* values, std::int64_t n, bool skipmiss,
                                     real missing);

// Printed lines: the frequency rows (when frequencies) and the median,
// quartile and mode lines (when medians).
std::vector<std::string> order_statistics_lines(const order_statistics& s, bool frequencies,
                                                bool medians);

}  // namespace vk

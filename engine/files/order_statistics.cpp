// Shell sort of matrix rows and the order statistics of a column.
#include "engine/files/order_statistics.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/edit_format.hpp"
#include "engine/core/real_format.hpp"

namespace vk {

// Rows and columns count from 1, and columns lie ld elements apart. Each pass compares rows gap
// apart and carries a smaller key back until the order holds; n = 10 gives the gaps 5, 2 and 1,
// and n below 2 gives no pass. Equal keys are not swapped with each other, but swaps over a long
// gap can still change their order.
void shell_sort_rows(real* a, std::int64_t n, std::int64_t ld, int first, int last, int key) {
  auto at = [&](std::int64_t row, int col) -> real& { return a[(col - 1) * ld + (row - 1)]; };
  // A key inside first..last is already swapped by the column loop; a second swap would put the
  // old keys back.
  const bool key_outside = key < first || key > last;
  for (std::int64_t gap = n / 2; gap > 0; gap /= 2) {
    for (std::int64_t i = 1; i <= n - gap; ++i) {
      for (std::int64_t j = i; j > 0 && at(j, key) > at(j + gap, key); j -= gap) {
        for (int c = first; c <= last; ++c) std::swap(at(j, c), at(j + gap, c));
        if (key_outside) std::swap(at(j, key), at(j + gap, key));
      }
    }
  }
}

order_statistics order_statistics_of(const real* values, std::int64_t n, bool skipmiss,
                                     real missing) {
  order_statistics s;
  std::vector<real> x;
  x.reserve(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
  for (std::int64_t i = 0; i < n; ++i)
    if (!(skipmiss && values[i] == missing)) x.push_back(values[i]);
  const std::int64_t N = static_cast<std::int64_t>(x.size());
  s.valid = N;
  if (N == 0) {
    s.median = s.lower_quartile = s.upper_quartile = s.mode = missing;
    return s;
  }
  shell_sort_rows(x.data(), N, N, 1, 1, 1);
  // x(k), 1-based, clamped to the first and last value.
  auto xv = [&](std::int64_t k) {
    // The upper quartile can ask for a value past the end: N = 2 gives q3 = 2, and xv(3) then
    // returns xv(2).
    return x[static_cast<std::size_t>(std::clamp<std::int64_t>(k, 1, N) - 1)];
  };

  const std::int64_t m1 = (N + 1) / 2;
  s.median = N % 2 == 0 ? (xv(m1) + xv(m1 + 1)) / 2 : xv(m1);
  // For N = 6 the lower quartile lies at 7/4 = 1.75, so q1 = 1 and r = 3 weight the next step by
  // 0.75. The upper one lies at 5.25, and (4 - 3)/4 gives 0.25. With r = 0 that formula would give
  // 1, hence its separate case.
  const std::int64_t r = (N + 1) % 4;
  const std::int64_t q1 = (N + 1) / 4, q3 = 3 * (N + 1) / 4;
  s.lower_quartile = q1 < 1 ? xv(1) : xv(q1) + (real(r) / 4) * (xv(q1 + 1) - xv(q1));
  s.upper_quartile =
      q3 < 1 ? xv(1) : xv(q3) + (r == 0 ? real(0) : real(4 - r) / 4) * (xv(q3 + 1) - xv(q3));

  const real tol = static_cast<real>(mode_tolerance);
  std::int64_t largest = 0;
  real cumulative = 0, previous = -9999998;
  for (std::int64_t i = 1; i <= N; ++i) {
    const real xi = xv(i);
    std::int64_t run = 1;
    while (i + run <= N && fabs(xv(i + run) - xi) <= tol) ++run;
    // Values come in ascending order, so accepting an equal run moves the mode to the larger
    // value. For 1 1 2 2 the mode is 2 with multiple_modes set; a strictly longer run clears the
    // flag again.
    if (run >= largest) {
      if (run == largest) {
        s.multiple_modes = true;
      } else {
        s.multiple_modes = false;
      }
      largest = run;
      s.mode = xi;
    }
    const real fraction = real(run) / real(N);
    // The loop visits every value, so repeats of the one before are passed over here to give equal
    // values a single row.
    if (xi != previous) {
      cumulative += fraction;
      s.frequencies.push_back({xi, run, fraction, cumulative, 1 - cumulative});
    }
    previous = xi;
  }
  s.mode_count = largest;
  return s;
}

std::vector<std::string> order_statistics_lines(const order_statistics& s, bool frequencies,
                                                bool medians) {
  std::vector<std::string> lines;
  if (frequencies)
    for (const frequency_row& f : s.frequencies)
      lines.push_back(std::string(" ").append(ed::G(f.value, 18, 8)) + ed::I(f.run, 10) + "   " +
                      ed::F(f.fraction, 12, 5) + ed::F(f.cumulative, 12, 5) +
                      ed::F(f.remaining, 12, 5));
  if (!medians) return lines;
  if (s.valid == 0) {
    lines.push_back(" ...NOTE..NO VALID OBSERVATIONS - NO MEDIAN, QUARTILES OR MODE");
    return lines;
  }
  lines.push_back(" MEDIAN = " + ed::G(s.median, 13, 5));
  lines.push_back(" LOWER 25%=" + ed::G(s.lower_quartile, 13, 5) +
                  " UPPER 25%=" + ed::G(s.upper_quartile, 13, 5) +
                  " INTERQUARTILE RANGE=" + ed::G(s.upper_quartile - s.lower_quartile, 11, 4));
  if (s.mode_count < 2) {
    lines.push_back(" MODE NOT APPLICABLE");
  } else {
    lines.push_back(" MODE = " + ed::G(s.mode, 13, 5) + " WITH " + ed::I(s.mode_count, 8) +
                    " OBSERVATIONS");
    if (s.multiple_modes) lines.push_back(" ...WARNING..MULTIPLE MODES - THE MAXIMUM IS REPORTED");
  }
  return lines;
}

}  // namespace vk

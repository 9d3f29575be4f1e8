// The state the plot commands share between the picture routines: the
// picture's size and ranges, its switches, the character page (kept for the
// next command while HOLD is on) and the names the gnuplot driver takes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/real.hpp"

namespace vk::plots {

inline constexpr int page_lines = 40, page_columns = 80;

// Blank page lines.
inline std::array<std::string, page_lines> blank_page_lines() {
  std::array<std::string, page_lines> lines;
  for (auto& l : lines) l.assign(page_columns, ' ');
  return lines;
}

struct plot_record {
  int width = 40, height = 20;  // W columns, H lines
  real xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  bool same = true, hold = false, time = false, pretty = true, tplot = false, middle = false;
  bool blank = true, axis = true, key = true, line = false, lineonly = false, dash = false;
  bool append = false, dump = false, wide = false, histogram = false;
  bool three = false;      // a three-dimensional gnuplot graph
  bool held = false;       // a gnuplot command file kept open by HOLD
  bool time_axis = false;  // TIMEFMT= or AXISFMT= given: a gnuplot time axis
  std::array<std::string, page_lines> page = blank_page_lines();
  // gnuplot: OUTPUT=, DEVICE=, PORT=, COMMFILE=, DATAFILE= and the command word.
  std::string output, device, port, commfile, datafile, command;
  std::string last_data;  // the data file of the picture being written
  void blank_page() { page = blank_page_lines(); }
};

// The plot record of the run (run state).
plot_record& record();

// A picture's data: the horizontal values and the series, one value per
// row; row_obs[i] is the observation number of row i (0 for points that
// are not observations, such as a confidence region).
struct plot_data {
  std::vector<real> x;
  std::vector<std::vector<real>> series;
  std::vector<std::string> names;  // of the series
  std::string xname;               // of the horizontal variable ("TIME" with TIME)
};

// AXSCAL: widens [a, b] to simple end values with n intervals and fills
// ticks (n + 1 values). False, after its error line and $ERR 28012, when
// no simple range is found; a may then be widened already.
bool AXSCAL(real& a, real& b, std::vector<real>& ticks, int n);

// PLOTPR: places series k of d on the page with plotting character c and
// prints the page unless SAME or HOLD is on.
void PLOTPR(const plot_data& d, std::size_t k, char c);

// PLOTGN: writes series k (1-based) of d to the gnuplot files; the style
// code is 0 for lines only, positive for lines with points, negative for
// points. The first series opens the files, the last one finishes them.
void PLOTGN(const plot_data& d, std::size_t k, int style);

// Histogram settings of PLOTHS.
struct histogram_options {
  int groups = 6;
  bool range = false, count = true, alternate = false, gnuplot = false;
  real xmin = 0, xmax = 0;  // the given range ends
  bool xmin_given = false, xmax_given = false;
  std::vector<real> weight;  // one weight per row; empty without WEIGHT
  std::string weight_name;
};

// PLOTHS: a histogram of every series of d (the first only with gnuplot,
// which draws its group totals as boxes).
void PLOTHS(const plot_data& d, const histogram_options& h);

// A value in a 20-column data field: F20.5, or G20.12 when it does not fit.
std::string data_field(real v);

}  // namespace vk::plots

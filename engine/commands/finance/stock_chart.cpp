// STOCKGRAPH: technical analysis of one stock's prices: a simple, second
// order or exponential moving average with Bollinger bands, the MACD with
// its signal line and histogram, a listing and the multi-panel chart.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/finance/command_data.hpp"
#include "engine/commands/finance/finance.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/core/whole_part.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/output/gnuplot_files.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/lexical.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

using finance::fail;
using opt::iopt;
using opt::ropt;
using opt::set_sw;
using opt::sw;

// The x words hold their slots, so every option keeps its fixed place.
constexpr option_table<16, 5, 5, 17> chart_options{
    {{"MAX", "CONSTANT", "DUMP", "WIDE", "GRAPHDAT", "xxxxx", "SOMA", "xxxxx", "GRAPHMA", "EMA",
      "DN", "LIST", "GRAPHMAC", "GRAPHVOL", "xxxxxxx", "xxxxxxxx"}},
    {{"BEG", "END", "MASHORT", "MALONG", "MAMACD"}},
    {{"BOLLINGE", "XOPT2", "XOPT3", "XOPT4", "XOPT5"}},
    {{"MODEL", "TIMEFMT", "AXISFMT", "OUTPUT", "DEVICE", "PORT", "COMMFILE", "DATAFILE", "DIVIDEND",
      "xxxxx", "xxxxxxxx", "xxxxxxxx", "xxxxxxxx", "xxxxxxx", "xxxxxxx", "xxxxx", "INDEX"}}};
constexpr int s_max = chart_options.switches.position("MAX"),
              s_constant = chart_options.switches.position("CONSTANT"),
              s_dump = chart_options.switches.position("DUMP"),
              s_wide = chart_options.switches.position("WIDE"),
              s_graphdat = chart_options.switches.position("GRAPHDAT"),
              s_soma = chart_options.switches.position("SOMA"),
              s_graphma = chart_options.switches.position("GRAPHMA"),
              s_ema = chart_options.switches.position("EMA"),
              s_list = chart_options.switches.position("LIST"),
              s_graphmac = chart_options.switches.position("GRAPHMAC"),
              s_graphvol = chart_options.switches.position("GRAPHVOL");
constexpr int i_beg = chart_options.integers.position("BEG"),
              i_end = chart_options.integers.position("END"),
              i_mashort = chart_options.integers.position("MASHORT"),
              i_malong = chart_options.integers.position("MALONG"),
              i_mamacd = chart_options.integers.position("MAMACD");
// Passed to ropt as a position, like the integer and name constants above.
constexpr int r_bollinge = chart_options.reals.position("BOLLINGE");
constexpr int n_timefmt = chart_options.names.position("TIMEFMT"),
              n_axisfmt = chart_options.names.position("AXISFMT"),
              n_output = chart_options.names.position("OUTPUT"),
              n_commfile = chart_options.names.position("COMMFILE"),
              n_datafile = chart_options.names.position("DATAFILE"),
              n_index = chart_options.names.position("INDEX");
enum : int { e_type = 3 };

// Values of one observation.
struct row {
  // The whole part of the time column, or the observation number when the list has none.
  std::int64_t time;
  // The bands, pctb and width follow from ma and sd; macd, signal and hist follow from the two
  // averages s_ema and l_ema. Fields without a source column stay 0.
  real price, ma, sd, lower, upper, pctb, width, s_ema, l_ema, macd, signal, hist, open, low, high,
      volume;
};

}  // namespace

// Works in one pass over the observations: a row is computed from the price window and the row
// before it, then written to the data file and the listing at once. The gnuplot commands come last
// and refer to the data by column number.
void TECHON() {
  trace_if("TECHON");
  const int cmd = cmd_stockgra;
  opt::begin(chart_options);
  set_sw(s_constant, true);
  set_sw(s_dump, on(OSCOM.ODMMP));
  set_sw(s_wide, on(OSCOM.OWIDE));
  iopt(i_beg) = DATCOM.IBEG;
  iopt(i_end) = DATCOM.IEND;
  iopt(i_mashort) = 12;
  iopt(i_malong) = 26;
  iopt(i_mamacd) = 9;
  // Marks the option as not given. An explicit 0 is different: it asks for bands with a multiplier
  // chosen from the period.
  ropt(r_bollinge) = VK_R(-99999.0);
  // Set before OPTION runs, so these names hold only when the user gives no others.
  set_text(OPTCOM.NOPT[n_output - 1], "PLOT");
  set_text(OPTCOM.NOPT[n_commfile - 1], "COMM.GNU");
  set_text(OPTCOM.NOPT[n_datafile - 1], "DATA.GNU");
  if (SCNCOM.NOPS > 0) {
    OPTION(chart_options);
    if (on(OCOM.ODONT)) return;
  }
  // A moving average is drawn over the price plot, so it implies that plot.
  if (sw(s_graphma)) set_sw(s_graphdat, true);
  if (!finance::right_hand_sides_given(chart_options.names.words.data(), cmd,
                                       {n_timefmt, n_axisfmt}))
    return;
  OLSCOM(oc_max) = lg(sw(s_max));
  OLSCOM(oc_dump) = lg(sw(s_dump));
  INPCOM.LKOD = cmd;
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;
  const std::int64_t beg = std::max<std::int32_t>(1, iopt(i_beg)), end = iopt(i_end);
  std::vector<std::int32_t> extra;
  const std::string index_text = finance::name_option(n_index);
  if (!index_text.empty() && NAMCHK(index_text[0]) == 1) {
    const std::int32_t slot = finance::data_variable(index_text);
    if (slot <= 0 || data_store::type_of(slot) != vt_data) {
      fail(" ...ERROR..VARIABLE WRONG TYPE OR SIZE..INDEX", cmd * 1000 + e_type);
      return;
    }
    extra.push_back(slot);
  }
  finance::list_data d;
  if (!finance::load_list(beg, end, extra, d, sw(s_dump))) return;
  trace_if("TECEST");

  // TECEST: the column layout.
  const bool ema = sw(s_ema), soma = sw(s_soma) && !ema;
  bool graphvol = sw(s_graphvol);
  const int m = d.m;
  const std::int64_t N = d.n;
  // Four or more columns are read as open, high, low and close, with the close as the price. With
  // fewer, the first column is the price.
  const bool bars = m >= 4;
  const int price_col = bars ? 3 : 0;
  int volume_col = -1, time_col = -1;
  const int base = bars ? 4 : 1;  // columns before volume and time
  // One further column is the volume if GRAPHVOL is on, otherwise the time. Two are volume, then
  // time, and switch the volume panel on. So three columns mean price, volume and time, and six
  // add both to the four price columns.
  if (m == base + 1) {
    if (graphvol)
      volume_col = base;
    else
      time_col = base;
  } else if (m == base + 2) {
    volume_col = base;
    time_col = base + 1;
    graphvol = true;
  }
  // Must follow the layout step, which can switch graphvol on.
  const bool chart = sw(s_graphdat) || sw(s_graphmac) || graphvol;
  const std::string name8 =
      m > 0 ? std::string(trimmed(finance::entry_name(d.refs[price_col], 8))) : std::string();
  // The periods in 64 bits: 1 + p and the like stay exact at p = 2147483647.
  const std::int64_t p = iopt(i_mashort), plong = iopt(i_malong), pmacd = iopt(i_mamacd);
  const bool boll = ropt(r_bollinge) > VK_R(-99999.0);
  real kb = 0;
  if (boll) {
    kb = ropt(r_bollinge);
    // Shorter averages get narrower bands: the default period 12 gives 2, a period of 10 gives 1.5
    // and one of 50 gives 2.5.
    if (kb == 0) kb = p <= 10 ? VK_R(1.5) : p >= 50 ? VK_R(2.5) : VK_R(2.0);
  }
  std::string output = finance::name_option(n_output), device, port,
              commfile = finance::name_option(n_commfile);
  std::int32_t status = 0;
  std::string data_name = "DATA.GNU";
  if (chart) {
    // Opens the data file before the loop that fills it. The name is read back because the plot
    // commands quote it later.
    PLOTGX(2, status, data_name, data_name, data_name, data_name);
    data_name = std::string(trimmed(data_name));
  }
  const bool put = on(OCOM.OPUT);
  if (put) {
    print_line(" STOCK TECHNICAL ANALYSIS - " + ed::I(N, 10) + " OBSERVATIONS");
    if (p > 0) {
      print_line("     USING " + ed::I(p, 4) + " PERIOD " +
                 ed::A(ema    ? "EXPONENTIAL "
                       : soma ? "SECOND ORDER"
                              : "FIRST ORDER ",
                       12) +
                 " MOVING AVERAGE");
      if (boll)
        print_line("     USING " + ed::F(kb, 4, 1) + " STANDARD DEVIATIONS FOR BOLLINGER BANDS");
    }
    if (sw(s_graphmac)) {
      print_line(" MOVING AVERAGE CONVERGENCE-DIVERGENCE CALCULATION:");
      print_line(ed::I(plong, 4) + " PERIOD LONG-TERM EXPONENTIAL MOVING AVERAGE");
      print_line(ed::I(p, 4) + " PERIOD SHORT-TERM EXPONENTIAL MOVING AVERAGE");
      print_line(ed::I(pmacd, 4) + " PERIOD EXPONENTIAL MOVING AVERAGE FOR SIGNAL LINE");
    }
  }
  if (m < 1) {
    // The data file is already open here, so this exit has to close it.
    if (chart) rt::close(IOCOM.L83);
    return;
  }
  const bool list = sw(s_list) && put;
  if (list)
    print_line(
        boll ? "       OB     PRICE     LOWER     MEAN      UPPER     STDEV      %B       WIDTH"
             : "       OB     PRICE     MEAN      STDEV");
  // All zeros for the first observation, where the recursions either avoid it or give it weight
  // zero.
  row prev{};
  for (std::int64_t t = 1; t <= N; ++t) {
    row r{};
    auto P = [&](std::int64_t s) { return d.at(s - 1, price_col); };
    r.price = P(t);
    r.time = time_col >= 0 ? whole_part(d.at(t - 1, time_col)) : t;
    // The window grows until it holds p prices and then moves along: with p = 12 it has 5 prices
    // at t = 5 and 12 at t = 40. A period of zero or less takes in everything up to t.
    const std::int64_t w = p <= 0 ? t : std::min<std::int64_t>(t, p);
    real sum = 0;
    for (std::int64_t j = 0; j < w; ++j) sum += P(t - j);
    const real simple = sum / w;
    if (ema) {
      // With p = 12 the new price weighs 2/13. This weight is fixed from the second row on, unlike
      // in ema_step, so ma and s_ema differ in the early rows even though they share a period.
      const real a = p <= 0 ? VK_R(2.0) / (1 + t) : VK_R(2.0) / (1 + p);
      r.ma = t == 1 ? r.price : (1 - a) * prev.ma + a * r.price;
    } else if (soma) {
      real s = 0;
      // The weights fall evenly from (w - 1)/2 for the newest price to -(w - 1)/2 for the oldest
      // and sum to zero, so s measures the trend. For prices 10, 11, 12 s is 2, and the result is
      // 11 + 6/12 * 2 = 12: on a straight line the correction removes the lag of the simple
      // average.
      for (std::int64_t j = 0; j < w; ++j) s += VK_R(0.5) * real(w - (2 * (j + 1) - 1)) * P(t - j);
      r.ma = simple + VK_R(6.0) / real(w * (w + 1)) * s;
    } else {
      r.ma = simple;
    }
    real ss = 0;
    // Deviations are taken from the chosen average, not from the window's own mean, so EMA and
    // SOMA change the bands' width as well as their centre.
    for (std::int64_t j = 0; j < w; ++j) ss += (P(t - j) - r.ma) * (P(t - j) - r.ma);
    r.sd = sqrt(ss / w);
    // Without BOLLINGE kb is 0, so both bands coincide with the average.
    r.lower = r.ma - kb * r.sd;
    r.upper = r.ma + kb * r.sd;
    // Position within the bands, 0 at the lower and 1 at the upper: a price of 105 between 90 and
    // 110 gives 0.75. Bands of no width give 0 instead of a division by zero.
    r.pctb = r.upper == r.lower ? VK_R(0.0) : (r.price - r.lower) / (r.upper - r.lower);
    r.width = (r.upper - r.lower) / r.ma;
    auto ema_step = [&](real last, real x, std::int64_t period) {
      // Capping the period at t starts the average up: at t = 1 the weight is 1, which discards
      // the zero passed as last, and at t = 2 it is 2/3. From t = period on it is constant, 2/27
      // for 26.
      const real b = VK_R(2.0) / (1 + std::min(t, period));
      return (1 - b) * last + b * x;
    };
    r.s_ema = ema_step(t == 1 ? VK_R(0.0) : prev.s_ema, r.price, p);
    r.l_ema = ema_step(t == 1 ? VK_R(0.0) : prev.l_ema, r.price, plong);
    r.macd = r.s_ema - r.l_ema;
    // Smooths the MACD itself, so it needs r.macd from the line above. In the first row the two
    // averages are equal and both values are 0.
    r.signal = ema_step(t == 1 ? VK_R(0.0) : prev.signal, r.macd, pmacd);
    r.hist = r.macd - r.signal;
    if (bars) {
      r.open = d.at(t - 1, 0);
      r.high = d.at(t - 1, 1);
      r.low = d.at(t - 1, 2);
    }
    r.volume = volume_col >= 0 ? d.at(t - 1, volume_col) : VK_R(0.0);
    if (chart) {
      std::string rec = ed::I(r.time, 10);
      // The order fixes the column numbers in the plot commands: time is 1, price 2, average 3,
      // bands 4 and 5, signal 8, MACD 9, histogram 10, open, low and high 11 to 13, volume 14.
      // Adding a value in the middle means renumbering them.
      for (real v : {r.price, r.ma, r.lower, r.upper, r.s_ema, r.l_ema, r.signal, r.macd, r.hist,
                     r.open, r.low, r.high})
        rec += ed::F(v, 11, 5);
      rt::write_record(IOCOM.L83, rec + ed::F(r.volume, 11, 0));
    }
    if (list) {
      if (boll)
        print_line(ed::I(r.time, 10) + ed::F(r.price, 10, 4) + ed::F(r.lower, 10, 4) +
                   ed::F(r.ma, 10, 4) + ed::F(r.upper, 10, 4) + ed::F(r.sd, 10, 4) +
                   ed::F(r.pctb, 10, 4) + ed::F(r.width, 10, 4));
      else
        print_line(ed::I(r.time, 10) + ed::F(r.price, 10, 4) + ed::F(r.ma, 10, 4) +
                   ed::F(r.sd, 10, 4));
    }
    // Has to be the last step of the loop, since the averages above read the row before.
    prev = r;
  }
  if (!chart) return;
  // Closed before the command file is written, so the data is complete when gnuplot reads it.
  rt::close(IOCOM.L83);
  // The command file.
  const bool html = on(OSCOM.OHTM) || on(OCOM.OHTML);
  device = html ? "png" : "";
  status = 0;
  PLOTGX(0, status, output, device, port, commfile, false, sw(s_wide));
  auto rec = [](const std::string& text) { rt::write_record(IOCOM.L84, " " + text); };
  const std::string file = gnuplot_quoted(gnuplot_path(data_name));
  const std::string name = gnuplot_quoted(name8);
  // Volume and MACD get panels of their own below the price, which needs multiplot mode.
  const bool multi = graphvol || sw(s_graphmac);
  const int mode = MACOM.MOS;
  rec(bars ? "set style data financebars" : "set style data lines");
  if (multi) {
    rec(mode == mode_window_p ? "set size 1.0,0.95" : "set size 1.0,1.0");
    rec("set origin 0.0,0.0");
    rec("set lmargin 8");
    rec("set bmargin 2");
    rec("set multiplot");
    // The height of the lower panels depends on the mode; in other modes the size set above stays.
    if (mode == mode_window_p) rec("set size 1.0,0.25");
    if (mode == mode_console) rec("set size 1.0,0.2");
    if (mode == mode_window) rec("set size 1.0,0.3");
    rec("set title \" \"");
    rec("set origin 0.0,0.0");
    // Hides the numbers on the vertical axis of the lower panels; the plain set format y further
    // down restores them for the price panel.
    rec("set format y \" \" ");
    if (graphvol) {
      rec("plot " + file + " using 1:14 lw 2 w i title \"VOLUME\"");
      // Given after the lowest panel is drawn, so the panels above it carry no numbers on the time
      // axis. Without volume the MACD panel is the lowest and does the same.
      rec("set format x \" \" ");
      rec("set nolabel");
    }
    if (sw(s_graphmac)) {
      // Moves the MACD panel up to leave space for the volume panel beneath it.
      if (graphvol) rec("set origin 0.0,0.1");
      rec("plot " + file + " using 1:9 lw 2 w l title \"MACD\",\\");
      rec("     " + file + " using 1:8 lw 2 w l notitle,\\");
      rec("     " + file + " using 1:10 lw 2 w i notitle");
      rec("set nolabel");
      rec("set format x \" \" ");
    }
    rec("set format y");
    // With both lower panels the price panel starts at 0.2, with one at 0.1.
    if (graphvol && sw(s_graphmac)) {
      rec("set size 1.0,0.8");
      rec("set origin 0.0,0.2");
    } else {
      rec("set size 1.0,0.9");
      rec("set origin 0.0,0.1");
    }
  }
  if (time_col < 0) rec("set xlabel \"TIME    \"");
  rec("set ylabel " + name);
  rec("set title " + gnuplot_quoted("Plot of " + name8));
  const std::string ma_title = ema ? "EMA     " : soma ? "SOMA    " : "MOVAVE  ";
  if (boll) {
    // Bars need the columns in gnuplot's order for financebars: open, low, high, close. The four
    // pieces form one command, joined by the backslashes.
    rec("plot " + file + (bars ? " using 1:11:12:13:2 lw 2 title " : " using 1:2 lw 2 title ") +
        name + ",\\");
    rec("  " + file + " using 1:3 lw 2 w l title \"" + ma_title + "\",\\");
    rec("  " + file + " using 1:4 lw 2 lt 7 w l title \"LOWER\",\\");
    rec("  " + file + " using 1:5 lw 2 lt 7 w l title \"UPPER\"");
  } else if (bars) {
    rec("plot " + file + " using 1:11:12:13:2 lw 2 title " + name);
  } else if (sw(s_graphma)) {
    // Reached only without bands and bars; the band plot above already includes the average.
    rec("plot " + file + " using 1:2 lw 2 title " + name + ",\\");
    rec("     " + file + " using 1:3 lw 2 title \"MA\"");
  } else {
    rec("plot " + file + " using 1:2 lw 2 title " + name);
  }
  // Multiplot mode has to be closed once the price panel, the last one, has been drawn.
  if (multi) rec("set nomultiplot");
  if (on(OCOM.OGPAUS)) rec("pause -1");
  PLOTGX(3, status, output, device, port, commfile, false, sw(s_wide));
  status = 1;
  PLOTGX(4, status, output, device, port, commfile, false, sw(s_wide));
}

}  // namespace vk

// PORTFOLIO: mean-variance analysis of a set of assets: returns, risks,
// Sharpe ratios, betas against a market index, the covariance matrix, the
// minimum-variance, tangency (zero risk-free rate) and zero-return frontier
// portfolios, the actual portfolio held, 200 frontier points and the
// risk-return chart.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/finance/command_data.hpp"
#include "engine/commands/finance/finance.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/least_squares_core.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/output/gnuplot_files.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/lexical.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

using finance::fail;
using opt::iopt;
using opt::set_sw;
using opt::sw;

// The x words hold their slots, so every option keeps its fixed place.
constexpr option_table<16, 5, 5, 17> portfolio_options{
    {{"MAX", "CONSTANT", "DUMP", "GRAPHFRO", "GRAPHDAT", "GRAPHLIN", "EQUALWEI", "WIDE", "xxxxxx",
      "xxxxx", "DN", "LIST", "INRATES", "WEIGHTS", "SHARES", "PFRONTIE"}},
    {{"BEG", "END", "IOPT3", "IOPT4", "IOPT5"}},
    {{"XOPT1", "XOPT2", "XOPT3", "XOPT4", "XOPT5"}},
    {{"MODEL", "RISKS", "RETURNS", "RISKFREE", "xxxxxxx", "xxxxxx", "xxxxxxxx", "xxxxxxxx",
      "DIVIDEND", "xxxxx", "xxxxxxxx", "xxxxxxxx", "xxxxxxxx", "xxxxxxx", "xxxxxxx", "xxxxx",
      "INDEX"}}};
// Positions count from 1, since word_of and the NOPT lookups subtract 1. Taking them from the
// table at compile time keeps these constants in step with it when a word moves.
constexpr int s_max = portfolio_options.switches.position("MAX"),
              s_constant = portfolio_options.switches.position("CONSTANT"),
              s_dump = portfolio_options.switches.position("DUMP"),
              s_graphfro = portfolio_options.switches.position("GRAPHFRO"),
              s_graphdat = portfolio_options.switches.position("GRAPHDAT"),
              s_graphlin = portfolio_options.switches.position("GRAPHLIN"),
              s_equalwei = portfolio_options.switches.position("EQUALWEI"),
              s_wide = portfolio_options.switches.position("WIDE"),
              s_dn = portfolio_options.switches.position("DN"),
              s_list = portfolio_options.switches.position("LIST"),
              s_inrates = portfolio_options.switches.position("INRATES"),
              s_weights = portfolio_options.switches.position("WEIGHTS"),
              s_shares = portfolio_options.switches.position("SHARES"),
              s_pfrontie = portfolio_options.switches.position("PFRONTIE");
constexpr int i_beg = portfolio_options.integers.position("BEG"),
              i_end = portfolio_options.integers.position("END");
constexpr int n_risks = portfolio_options.names.position("RISKS"),
              n_returns = portfolio_options.names.position("RETURNS"),
              n_riskfree = portfolio_options.names.position("RISKFREE"),
              n_dividend = portfolio_options.names.position("DIVIDEND"),
              n_index = portfolio_options.names.position("INDEX");
// These codes fill the low digits of the error number. The calls add them to cmd * 1000, so a code
// has to stay below 1000.
enum : int { e_incompatible = 2, e_type = 3, e_index = 4, e_invert = 5, e_list = 6 };

// Gives the option's own word for use in an error text; k is a 1-based name position.
std::string word_of(int k) { return portfolio_options.names.words[std::size_t(k - 1)]; }
// Thirteen characters wide, the column width that the printed headings below are spaced for.
std::string g13(real x) { return ed::G(x, 13, 5); }

// RISKFREE=, DIVIDEND= or INDEX=: a data series or a number.
struct rate_input {
  // Above zero the rate is a series and value is ignored; zero means that value holds the rate.
  std::int32_t slot = 0;
  // Stays 0 when the option is not given, so the risk-free rate then defaults to zero.
  real value = 0;
};

// What the chart needs from the analysis.
struct chart_values {
  // Element 0 is unused. After the minimum-variance entry come the tangency, the zero-return and,
  // if there is one, the actual portfolio, at k+202 to k+204.
  std::vector<real> returns, risks;  // 1-based: frontier 1..200, assets 201..200+k, min-var k+201
  int k = 0;
  // The Sharpe fields describe the frontier point with the highest positive ratio. They stay 0
  // when no point has a positive one.
  real rf = 0, sharpe_sd = 0, sharpe_mean = 0, sharpe = 0;
  real max_sd = 0, min_mean = 0, max_mean = 0;
  // Counted from 0, unlike returns and risks: asset j has its name in names[j - 1] and its figures
  // at 200 + j.
  std::vector<std::string> names;  // 24 characters
};

// Writes to the data unit L83, so a data file must be open there before the call.
void write_pair(const std::string& format, real a, real b) {
  rt::write(IOCOM.L83, format, {rt::item(a), rt::item(b)});
}

// The data files and the gnuplot command file of the risk-return chart.
// wide: the WIDE switch, the picture size of a png chart.
void portfolio_chart(const chart_values& c, bool frontier, bool assets, bool line, bool wide) {
  // The data files share unit L83 and are written one after another, so a file is closed before
  // the next one opens. The commands go to L84, which lets the command file be open at the same
  // time as a data file.
  const bool html = on(OSCOM.OHTM) || on(OCOM.OHTML);
  std::string output = "PLOT", device = html ? "png" : "", port, commfile = "COMM.GNU";
  std::int32_t status = 0;
  auto open_data = [&]() {
    std::string name = "DATA.GNU";
    // The same string goes in for the four text arguments and is read back afterwards, because the
    // plot commands must quote the name in force after the call.
    PLOTGX(2, status, name, name, name, name);
    return std::string(trimmed(name));
  };
  const std::string f_front = open_data();
  status = 0;
  for (int i = 1; i <= 200; ++i) write_pair("(2F10.5)", c.risks[i], c.returns[i]);
  rt::close(IOCOM.L83);
  const std::string f_assets = open_data();
  // Has to come before the first rec call, which writes to the command file.
  PLOTGX(0, status, output, device, port, commfile, false, wide);
  for (int j = 1; j <= c.k; ++j) write_pair("(1X,2F20.10)", c.risks[200 + j], c.returns[200 + j]);
  rt::close(IOCOM.L83);
  const std::string f_point = open_data();
  write_pair("(1X,2F20.10)", c.risks[c.k + 201], c.returns[c.k + 201]);
  rt::close(IOCOM.L83);
  std::string f_line;
  // Three points on one straight line that starts at the risk-free rate and has the best Sharpe
  // ratio as its slope. With rf 2, ratio 0.5 and max_sd 10 the line runs from (0, 2) to (10, 7),
  // and a best point with risk 4 lies on it at return 4.
  if (line) {
    f_line = open_data();
    write_pair("(1X,2F20.10)", 0, c.rf);
    write_pair("(1X,2F20.10)", c.sharpe_sd, c.sharpe_mean);
    write_pair("(1X,2F20.10)", c.max_sd, c.rf + c.sharpe * c.max_sd);
    rt::close(IOCOM.L83);
  }
  auto rec = [](const std::string& text) { rt::write_record(IOCOM.L84, " " + text); };
  auto file = [](const std::string& name) { return gnuplot_quoted(gnuplot_path(name)); };
  rec(assets ? "set title \"Plot of Portfolio Data\" "
             : "set title \"Plot of Portfolio Frontier\" ");
  rec("set xrange [0:" + finance::gnuplot_number(c.max_sd) + "]");
  rec("set yrange [" + finance::gnuplot_number(c.min_mean) + ":" +
      finance::gnuplot_number(c.max_mean) + "]");
  rec("set xlabel \"RISK    \"");
  rec("set ylabel \"RETURN  \"");
  rec("set style data lines");
  if (assets)
    for (int j = 1; j <= c.k; ++j) {
      // The label command is split over two records: the trailing backslash makes gnuplot join the
      // return on the next record to the risk given here.
      rec("set label " + gnuplot_quoted(c.names[j - 1]) + " at " +
          finance::gnuplot_number(c.risks[200 + j]) + ",\\");
      rec(finance::gnuplot_number(c.returns[200 + j]));
    }
  // The pieces below form one plot command. A piece ends in a backslash only if another follows,
  // otherwise gnuplot would wait for more. The assets piece can end in one unconditionally,
  // because the minimum-variance point is written under the same condition.
  if (frontier)
    rec("plot " + file(f_front) + (assets || line ? " lw 2 notitle, \\" : " lw 2 notitle "));
  if (assets)
    rec((frontier ? "      " : "plot  ") + file(f_assets) + " lw 2 with points notitle, \\");
  // This piece does not begin with the word plot, so it relies on the frontier piece before it.
  // PORCON guarantees that by switching GRAPHFRO on with GRAPHLIN.
  if (line)
    rec("   " + file(f_line) + (assets ? " lw 2 w lines notitle, \\" : " lw 2 w lines notitle "));
  if (assets) rec("      " + file(f_point) + " with points notitle ");
  if (on(OCOM.OGPAUS)) rec("pause -1");
  status = 0;
  // Steps 3 and 4 follow the last command record, so nothing may be written to L84 after this.
  PLOTGX(3, status, output, device, port, commfile, false, wide);
  PLOTGX(4, status, output, device, port, commfile, false, wide);
}

}  // namespace

// Runs in a fixed order: check options, load the list, normalise weights, turn prices into
// returns, take moments, invert the covariances, then derive the portfolios and the frontier. The
// steps overwrite the loaded data in place, so a later one sees the results of the earlier ones.
void PORCON() {
  trace_if("PORCON");
  const int cmd = cmd_portfoli;
  INPCOM.LKOD = cmd;
  opt::begin(portfolio_options);
  // Defaults are set after begin and before OPTION, so that what the user typed overrides them.
  set_sw(s_constant, true);
  set_sw(s_dump, on(OSCOM.ODMMP));
  set_sw(s_wide, on(OSCOM.OWIDE));
  iopt(i_beg) = DATCOM.IBEG;
  iopt(i_end) = DATCOM.IEND;
  if (SCNCOM.NOPS > 0) {
    OPTION(portfolio_options);
    if (on(OCOM.ODONT)) return;
  }
  // The line is drawn as an addition to the frontier plot, so asking for it brings in the
  // frontier.
  if (sw(s_graphlin)) set_sw(s_graphfro, true);
  if (!finance::right_hand_sides_given(portfolio_options.names.words.data(), cmd)) return;
  OLSCOM(oc_max) = lg(sw(s_max));
  OLSCOM(oc_dump) = lg(sw(s_dump));
  OLSCOM(oc_dn) = lg(sw(s_dn));
  const bool weights = sw(s_weights), shares = sw(s_shares), equal = sw(s_equalwei);
  // SHARES computes market values from prices, which rules out INRATES, where the columns already
  // hold returns. The three ways of giving a portfolio also exclude one another.
  if ((shares && (equal || sw(s_inrates) || weights)) || (equal && weights)) {
    fail(" ...ERROR..INCOMPATIBLE OPTIONS", cmd * 1000 + e_incompatible);
    return;
  }
  // The option checks above still run under OSCAN; reading data and creating variables do not.
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;
  const std::int64_t beg = std::max<std::int32_t>(1, iopt(i_beg)), end = iopt(i_end);
  // The list is assets first, then as many weight or share columns, so its length must be even.
  // INDEX is not yet part of this count.
  if ((weights || shares) && SCNCOM.NF % 2 != 0) {
    fail(" ...ERROR..INCOMPATIBLE OPTIONS", cmd * 1000 + e_incompatible);
    return;
  }
  // RISKFREE= and DIVIDEND=: a series or a number.
  rate_input rf_in, div_in;
  for (auto [k, in] : {std::pair{n_riskfree, &rf_in}, std::pair{n_dividend, &div_in}}) {
    const std::string text = finance::name_option(k);
    if (text.empty()) continue;
    // NAMCHK on the first character decides between a variable and a number.
    if (NAMCHK(text[0]) == 1) {
      in->slot = finance::data_variable(text);
      if (in->slot <= 0 || data_store::type_of(in->slot) != vt_data) {
        fail(" ...ERROR..VARIABLE WRONG TYPE OR SIZE.." + word_of(k), cmd * 1000 + e_type);
        return;
      }
    } else {
      std::size_t used = 0;
      // The whole text has to be used up by the number, so 5abc is refused instead of being read
      // as 5.
      if (!parse_real(text, in->value, &used) || used != text.size()) {
        fail(" ...ERROR..NOT A NUMBER IN OPTION.." + word_of(k), cmd * 1000 + e_type);
        return;
      }
    }
  }
  // INDEX=: a series appended to the list.
  std::vector<std::int32_t> extra;
  const std::string index_text = finance::name_option(n_index);
  if (!index_text.empty() && NAMCHK(index_text[0]) == 1) {
    // Looked up on its own first, so that a missing variable gets a different message from one of
    // the wrong type.
    const std::int32_t slot = NAMLOC(index_text);
    if (slot <= 0) {
      fail(" ...ERROR..INDEX VARIABLE " + index_text + " NOT FOUND", cmd * 1000 + e_index);
      return;
    }
    if (finance::data_variable(index_text) != slot || data_store::type_of(slot) != vt_data) {
      fail(" ...ERROR..VARIABLE WRONG TYPE OR SIZE..INDEX", cmd * 1000 + e_type);
      return;
    }
    // A series of one row cannot give a variance, so it is not appended and the betas and alphas
    // are left out.
    if (finance::rows_of(slot) > 1) extra.push_back(slot);
  }
  finance::list_data d;
  // The index, if there is one, lands in the last column, m - 1. Rows and columns of d count from
  // 0.
  if (!finance::load_list(beg, end, extra, d, sw(s_dump))) return;
  const int m = d.m;
  const bool has_index = !extra.empty();
  const int listed = m - (has_index ? 1 : 0);
  if (listed < 1) {
    fail(" ...ERROR..INSUFFICIENT NUMBER OF VARIABLES SPECIFIED", cmd * 1000 + e_list);
    return;
  }
  const int L = listed;
  // With six listed columns, WEIGHTS and an index, m is 7 and k is 3: assets in columns 0 to 2,
  // weights in 3 to 5, the index in 6.
  const int k = weights || shares ? L / 2 : L;
  const bool actual = equal || weights || shares;
  // Output variables.
  std::int32_t out_returns = 0, out_risks = 0;
  // Room for 200 frontier points, the assets and three or four portfolios. Five assets with
  // EQUALWEI need 200 + 5 + 4 = 209. With WEIGHTS or SHARES listed is 2k, so the last k elements
  // are left at zero.
  const std::int64_t out_len = listed + 203 + (actual ? 1 : 0);
  for (auto [opt_no, slot] : {std::pair{n_returns, &out_returns}, std::pair{n_risks, &out_risks}}) {
    const std::string name = finance::name_option(opt_no);
    if (name.empty()) continue;
    std::int32_t ref = 0;
    // Set again before each NEWVAR call, inside the loop rather than once ahead of it.
    OCOM.ONVAR = T_;
    NEWVAR(name, 1, vt_data, out_len, 1, ref);
    if (ref <= 0 || on(OCOM.ODONT) || data_store::type_of(ref) != vt_data) {
      fail(" ...ERROR..VARIABLE WRONG TYPE OR SIZE.." + word_of(opt_no), cmd * 1000 + e_type);
      return;
    }
    *slot = ref;
  }
  chart_values cv;
  cv.k = k;
  std::vector<real>& RET = cv.returns;
  std::vector<real>& RISK = cv.risks;
  // Index m + 205 is the last one, enough for 1-based use up to k + 204 and for the longest output
  // variable.
  RET.assign(static_cast<std::size_t>(m + 206), 0);
  RISK.assign(static_cast<std::size_t>(m + 206), 0);
  // Copies whatever has been computed so far. The early exits call it too, and the parts they did
  // not reach are then written as zeros.
  auto publish = [&]() {
    for (int i = 1; i < static_cast<int>(RET.size()) && i <= out_len; ++i) {
      if (out_returns > 0) data_store::set(out_returns, i, RET[i]);
      if (out_risks > 0) data_store::set(out_risks, i, RISK[i]);
    }
  };
  const std::int64_t N = d.n;
  // First usable row, counted from 1. A return needs the price before it, so row 1 drops out
  // unless the input already holds returns.
  const int Q = sw(s_inrates) ? 2 - 1 : 2;
  // Number of returns: 61 prices give 60.
  const std::int64_t n = N - Q + 1;
  const bool put = on(OCOM.OPUT);

  // Weights of each observation, normalised: by their sum, or as market values.
  if (weights || shares)
    for (std::int64_t t = 0; t < N; ++t) {
      // Must run before prices are turned into returns, because SHARES needs the prices. With
      // prices 10 and 20 and holdings 3 and 1 the values are 30 and 20, so the weights become 0.6
      // and 0.4. The sum is complete before the first column is overwritten.
      real sum = 0;
      for (int j = 0; j < k; ++j) sum += shares ? d.at(t, j) * d.at(t, k + j) : d.at(t, k + j);
      for (int j = 0; j < k; ++j)
        d.at(t, k + j) = (shares ? d.at(t, j) * d.at(t, k + j) : d.at(t, k + j)) / sum;
    }
  if (put)
    print_line(" PORTFOLIO ANALYSIS - RATES OF RETURN " + ed::I(k, 5) + " ASSETS " + ed::I(n, 10) +
               " OBSERVATIONS");
  if (!sw(s_inrates)) {
    if (N < 2) return;
    std::vector<int> cols;
    // Only assets and the index are converted; the weight columns must stay as they are.
    for (int j = 0; j < k; ++j) cols.push_back(j);
    if (has_index) cols.push_back(m - 1);
    // Goes from the last row back, so that row t - 1 still holds a price when row t is replaced. A
    // move from 100 to 105 becomes 5, in percent. Row 0 keeps its price and is skipped by later
    // sums.
    for (int j : cols)
      for (std::int64_t t = N - 1; t >= 1; --t)
        d.at(t, j) = (d.at(t, j) / d.at(t - 1, j) - 1) * 100;
  }
  if (sw(s_list) && put)
    for (std::int64_t t = Q; t <= N; ++t) {
      std::string line = std::string(" ").append(ed::I(t, 6));
      for (int j = 0; j < k; ++j) {
        // Seven returns fit on a line; a continuation starts with seven blanks, the width of the
        // row number and the blank before it.
        if (j > 0 && j % 7 == 0) {
          print_line(line);
          line = std::string(7, ' ');
        }
        line += ed::F(d.at(t - 1, j), 10, 4);
      }
      print_line(line);
    }
  // With a single return n - 1 would be zero, so the divisor n is forced even without DN.
  bool dn = sw(s_dn) || Q >= N;
  const real divisor = dn ? real(n) : real(n - 1);
  // Mean risk-free rate.
  real rf = rf_in.value;
  if (rf_in.slot > 0) {
    const std::int64_t len = finance::rows_of(rf_in.slot);
    if (len <= 1) {
      rf = data_store::get(rf_in.slot, 1);
    } else {
      // Averages over rows Q to N, the ones the asset means use, so that the two can be
      // subtracted.
      real s = 0;
      for (std::int64_t i = Q; i <= N; ++i) s += finance::element_or_last(rf_in.slot, i);
      rf = s / n;
    }
  }
  cv.rf = rf;
  // Means, sums of squared deviations and cross products over rows Q..N.
  std::vector<real> mean(m, 0), ss(m, 0), cp(static_cast<std::size_t>(m) * (m + 1) / 2, 0);
  for (int j = 0; j < m; ++j) {
    real s = 0;
    for (std::int64_t t = Q - 1; t < N; ++t) s += d.at(t, j);
    mean[j] = n > 0 ? s / n : 0;
  }
  // Packed storage of one triangle with 1-based indexes. It expects i <= j, which is why callers
  // with free indexes pass the smaller one first.
  auto P = [](int i, int j) { return packed_at(i, j); };
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= j; ++i) {
      real s = 0;
      for (std::int64_t t = Q - 1; t < N; ++t)
        s += (d.at(t, i - 1) - mean[i - 1]) * (d.at(t, j - 1) - mean[j - 1]);
      cp[P(i, j)] = s;
    }
  // The sums of squared deviations are the diagonal of the cross products.
  for (int j = 0; j < m; ++j) ss[j] = cp[P(j + 1, j + 1)];
  if (put) {
    print_line(" MEAN RISKFREE RATE OF RETURN =" + g13(rf));
    print_line(" VARIABLE      MEAN        ST.DEV      SHARPE" +
               std::string(has_index ? "        BETA       ALPHA" : ""));
  }
  // Starting at 0 keeps zero inside the chart ranges, even if no asset has a mean on one side of
  // it.
  real max_sd = 0, min_mean = 0, max_mean = 0;
  std::vector<std::string> names8;
  for (int i = 0; i < m; ++i) {
    const std::string name8 = finance::entry_name(d.refs[i], 8);
    names8.push_back(name8);
    const real sd = sqrt(fabs(ss[i] / divisor));
    // An asset that does not vary gets a ratio of 0 instead of a division by zero.
    const real sharpe = sd > 0 ? (mean[i] - rf) / sd : VK_R(0.0);
    std::string line = " " + name8 + g13(mean[i]) + g13(sd);
    // Weight and index columns get only a mean and a standard deviation in the table, and do not
    // enter the outputs or the chart ranges.
    if (i < k) {
      RET[200 + i + 1] = mean[i];
      RISK[200 + i + 1] = sd;
      max_sd = std::max(max_sd, sd);
      min_mean = std::min(min_mean, mean[i]);
      max_mean = std::max(max_mean, mean[i]);
      cv.names.push_back(finance::entry_name(d.refs[i], 24));
      line += g13(sharpe);
      if (has_index) {
        const int x = m - 1;
        // The divisor would cancel, so the raw sums are enough. A cross product of 30 and an index
        // sum of squares of 20 give beta 1.5; with means 1.2 and 0.6 alpha is 1.2 - 0.9 = 0.3.
        const real beta = cp[P(i + 1, x + 1)] / ss[x];
        line += g13(beta) + g13(mean[i] - beta * mean[x]);
      }
    }
    if (put) print_line(line);
  }
  std::vector<real> cov(cp);
  for (real& v : cov) v /= divisor;
  if (put) est::MDUMP(cov, m, est::mdump_labelled, d.refs, " COVARIANCE MATRIX");
  // Too few returns for a frontier, for example two without DN. The asset means and risks are
  // still published.
  if (divisor <= 1) {
    publish();
    return;
  }
  // The actual portfolio, from the covariances before the inversion.
  std::vector<real> w(k, 0);
  real mean_a = 0, var_a = 0;
  if (actual) {
    for (int j = 0; j < k; ++j) {
      if (equal) {
        w[j] = VK_R(1.0) / k;
      } else {
        // The average over time of the normalised weights, so they still sum to one.
        real s = 0;
        for (std::int64_t t = Q - 1; t < N; ++t) s += d.at(t, k + j);
        w[j] = s / n;
      }
      mean_a += w[j] * mean[j];
    }
    for (int i = 1; i <= k; ++i)
      for (int j = 1; j <= k; ++j)
        var_a += w[i - 1] * w[j - 1] * cov[P(std::min(i, j), std::max(i, j))];
  }
  // The leading k(k + 1)/2 elements are the block of the assets alone, without weights and index.
  // The copy is needed because PCHINV overwrites its argument with the inverse.
  std::vector<real> S(cov.begin(), cov.begin() + static_cast<std::ptrdiff_t>(k) * (k + 1) / 2);
  int fault = 0;
  if (PCHINV(S.data(), k, fault) != 0) {
    INVERR(fault);
    OCOM.ODONT = T_;
    set_err(cmd * 1000 + e_invert);
    publish();
    return;
  }
  if (sw(s_dump) && put) est::MDUMP(S, k, est::mdump_labelled, d.refs, " INVERSE COVARIANCE MAT");
  // u is the inverse times a vector of ones, v the inverse times the means. Scaled to sum to one,
  // they are the weights of the minimum-variance and tangency portfolios.
  std::vector<real> u(k, 0), v(k, 0), g(k, 0);
  for (int i = 1; i <= k; ++i)
    for (int j = 1; j <= k; ++j) {
      const real s = S[P(std::min(i, j), std::max(i, j))];
      u[i - 1] += s;
      v[i - 1] += s * mean[j - 1];
    }
  // Example used below: two uncorrelated assets with variance 1 and means 1 and 3 give u = (1, 1),
  // v = (1, 3), C = 2, A = 4 and B = 10.
  real C = 0, A = 0, B = 0;
  for (int i = 0; i < k; ++i) {
    C += u[i];
    A += v[i];
    B += mean[i] * v[i];
  }
  const real D = B * C - A * A;
  // The combination whose weights sum to one and whose mean is zero. In the example D = 4 and g =
  // (1.5, -0.5), with mean 1.5 - 1.5 = 0.
  for (int i = 0; i < k; ++i) g[i] = (B * u[i] - A * v[i]) / D;
  real mean_g = 0;
  for (int i = 0; i < k; ++i) mean_g += g[i] * mean[i];
  const real var_min = 1 / C, mean_min = A / C, mean_t = B / A;
  // Smallest variance for a given mean, a parabola with its lowest point at A / C. In the example
  // the tangency mean 2.5 gives 0.5 + 0.5 * 0.25 = 0.625.
  auto frontier_var = [&](real mu) { return 1 / C + (C / D) * (mu - A / C) * (mu - A / C); };
  const real var_t = frontier_var(mean_t), var_g = frontier_var(mean_g);
  const int ncol = actual ? 4 : 3;
  // The order here must match the printed headings, the weight columns and the layout of the
  // output variables.
  const real means[4] = {mean_min, mean_t, mean_g, mean_a};
  const real vars[4] = {var_min, var_t, var_g, var_a};
  for (int c = 0; c < ncol; ++c) {
    RET[k + 201 + c] = means[c];
    RISK[k + 201 + c] = sqrt(fabs(vars[c]));
  }
  if (put) {
    print_line(" EFFICIENT PORTFOLIOS");
    print_line("          MINIMUMVARIANCE   RISKFREE=ZERO       RETURN=ZERO" +
               std::string(actual ? "       ACTUAL" : ""));
    const char* labels[4] = {"  MEAN    ", "  VARIANCE", "  STDEV   ", "  SHARPE  "};
    for (int r = 0; r < 4; ++r) {
      std::string line = labels[r];
      for (int c = 0; c < ncol; ++c) {
        const real sd = sqrt(fabs(vars[c]));
        const real x = r == 0 ? means[c] : r == 1 ? vars[c] : r == 2 ? sd : (means[c] - rf) / sd;
        line += g13(x) + "     ";
      }
      print_line(line);
    }
    print_line(" PORTFOLIO WEIGHTS");
    for (int j = 0; j < k; ++j) {
      std::string line = " " + names8[j] + " " + g13(u[j] / C) + "     " + g13(v[j] / A) + "     " +
                         g13(g[j]) + "     ";
      if (actual) line += g13(w[j]) + "     ";
      print_line(line);
    }
  }
  // Frontier: combinations of the minimum-variance and the tangency portfolio.
  const real base = mean_min < 0 ? 140 : 60;
  const real sd_a = actual ? sqrt(fabs(var_a)) : VK_R(0.0);
  // Five percent of room beyond the riskiest asset or the actual portfolio.
  const real s_sd = VK_R(1.05) * std::max(sd_a, max_sd);
  // The variance of the mix is a2 x^2 + a1 x + var_t. Setting it equal to s_sd squared gives x1
  // and x2, the mixes at which the frontier reaches the risk limit.
  const real a2 = var_t - 1 / C, a1 = 2 / C - 2 * var_t;
  const real root = sqrt(std::max(VK_R(0.0), a1 * a1 - 4 * a2 * (var_t - s_sd * s_sd)));
  const real x1 = -(a1 + root) / (2 * a2), x2 = (root - a1) / (2 * a2);
  const real s_mean = VK_R(1.05) * std::max(actual ? mean_a : VK_R(0.0), max_mean);
  // The mix whose mean equals s_mean. In the example s_mean is 3.15 and x3 = 0.65 / -0.5 = -1.3.
  const real x3 = (s_mean - mean_t) / (mean_min - mean_t);
  // May be negative, which only reverses the direction in x. In the example it is 60 / -1.3, so
  // point 200 has x = -1.3 and mean 3.15. A risk limit replaces it only if its own scale is
  // positive and smaller, which would spread the points further.
  real scale = base / x3;
  if (base / x2 > 0 && base / x2 < scale) scale = base / x2;
  if (base / x1 > 0 && base / x1 < scale) scale = base / x1;
  cv.max_mean = s_mean;
  cv.max_sd = s_sd;
  cv.min_mean = std::min(actual ? mean_a : VK_R(0.0), min_mean);
  std::vector<real> xs(201, 0);
  for (int i = 1; i <= 200; ++i) {
    // x is the share of the minimum-variance portfolio and 1 - x that of the tangency portfolio;
    // values outside 0 to 1 mean short positions.
    const real x = (i - (mean_min < 0 ? 30 : 140)) / scale;
    xs[i] = x;
    const real mu = x * mean_min + (1 - x) * mean_t;
    // The covariance of the minimum-variance portfolio with any fully invested one is 1 / C, hence
    // the last term.
    const real var = x * x / C + (1 - x) * (1 - x) * var_t + 2 * x * (1 - x) / C;
    RET[i] = mu;
    RISK[i] = sqrt(fabs(var));
    cv.max_mean = std::max(cv.max_mean, mu);
    cv.max_sd = std::max(cv.max_sd, RISK[i]);
    cv.min_mean = std::min(cv.min_mean, mu);
    const real sh = (mu - rf) / RISK[i];
    // Strictly greater, so the first of equal ratios is kept.
    if (sh > cv.sharpe) {
      cv.sharpe = sh;
      cv.sharpe_mean = mu;
      cv.sharpe_sd = RISK[i];
    }
  }
  if (sw(s_pfrontie)) {
    print_line(" FRONTIER: MEAN        ST.DEV      SHARPE");
    if (put)
      for (int i = 1; i <= 200; ++i)
        print_line(std::string(" ").append(ed::F(xs[i], 6, 2)) + g13(RET[i]) + g13(RISK[i]) +
                   g13((RET[i] - rf) / RISK[i]));
  }
  // Comes after the frontier loop, which fills elements 1 to 200.
  publish();
  if (sw(s_graphfro) || sw(s_graphdat))
    portfolio_chart(cv, sw(s_graphfro), sw(s_graphdat), sw(s_graphlin), sw(s_wide));
}

}  // namespace vk

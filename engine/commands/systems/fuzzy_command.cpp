// FUZZY: a rule base on two inputs reduced, observation by observation, to
// a fuzzy index. Each input is scaled to standard-deviation units (over all
// observations or a moving window) and belongs to five triangular sets
// centred on -2 .. +2; the four rules that fire are combined with the
// minimum as AND, rules naming the same output set with the maximum as OR,
// and the index is the strength-weighted mean of the output sets' weights.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/commands/systems/systems.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/quiet_nan.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/output/gnuplot_files.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

constexpr option_table<12, 5, 5, 5> fuzzy_options{
    {{"MAX", "CONSTANT", "DUMP", "STANDARD", "MEDIAN", "GRAPHRUL", "GRAPHDAT", "WIDE", "PMATRIX",
      "PBREAK", "PASSOC", "LIST"}},
    {{"BEG", "END", "CMA", "RMA", "IOPT5"}},
    {{"XOPT1", "XOPT2", "XOPT3", "XOPT4", "XOPT5"}},
    {{"RULES", "DEGREES", "WEIGHT", "PREDICT", "VOPT5"}}};
using shared_opt = est::shared_options<fuzzy_options>;
// Positions are taken from the option words, so sw() and iopt() calls below do not depend on the
// order within the table.
constexpr int s_wide = fuzzy_options.switches.position("WIDE"),
              s_standard = fuzzy_options.switches.position("STANDARD"),
              s_median = fuzzy_options.switches.position("MEDIAN"),
              s_graphrul = fuzzy_options.switches.position("GRAPHRUL"),
              s_graphdat = fuzzy_options.switches.position("GRAPHDAT"),
              s_pmatrix = fuzzy_options.switches.position("PMATRIX"),
              s_pbreak = fuzzy_options.switches.position("PBREAK"),
              s_passoc = fuzzy_options.switches.position("PASSOC");
constexpr int i_cma = fuzzy_options.integers.position("CMA"),
              i_rma = fuzzy_options.integers.position("RMA");
constexpr int n_rules = fuzzy_options.names.position("RULES"),
              n_degrees = fuzzy_options.names.position("DEGREES"),
              n_weight = fuzzy_options.names.position("WEIGHT");
constexpr int err_rhs = 102010, err_incompatible = 102011, err_matrix = 102012,
              err_rule_value = 102013, err_inputs = 102014, err_window = 102015,
              err_no_data = 102016;

using namespace est::controller_names;

// Memberships mu1..mu5 of a scaled value and its active pair (lower,
// upper); a value that is not a number belongs to no set.
struct membership {
  // Sets are numbered from 1; slot 0 stays 0 so that a pair of 0, 0 can be used as an index and
  // reads a membership of 0.
  real mu[6] = {0, 0, 0, 0, 0, 0};
  int lower = 0, upper = 0;
};
// At most two neighbouring sets are nonzero and they sum to 1. For o = 1.3 the pair is 4, 5 with
// 0.7 and 0.3; for o = -0.4 it is 2, 3 with 0.4 and 0.6. NaN fails each comparison and leaves the
// pair at 0.
membership memberships(real o) {
  membership m;
  // From 2 upward the value belongs fully to set 5. The pair is still 4, 5, with 0 in set 4, so
  // four rules can be formed here as elsewhere.
  if (o >= 2) {
    m.mu[5] = 1;
    m.lower = 4;
  } else if (o >= 1) {
    m.mu[5] = o - 1;
    m.mu[4] = 2 - o;
    m.lower = 4;
  } else if (o >= 0) {
    m.mu[4] = o;
    m.mu[3] = 1 - o;
    m.lower = 3;
  } else if (o <= -2) {
    // The mirror case of the top end: set 1 holds 1, and set 2, the upper of the pair, holds 0.
    m.mu[1] = 1;
    m.lower = 1;
  } else if (o <= -1) {
    m.mu[1] = -(o + 1) + 0;  // no negative zero at o = -1
    m.mu[2] = o + 2;
    m.lower = 1;
  } else if (o < 0) {
    m.mu[2] = -o;
    m.mu[3] = 1 + o;
    m.lower = 2;
  }
  // The lower set is at most 4, so the upper one stays within 1 to 5.
  m.upper = m.lower > 0 ? m.lower + 1 : 0;
  return m;
}

// Joins n values in fields of width w with d decimals; x must point to at least n readable values.
std::string fixed_row(const real* x, int n, int w, int d) {
  std::string s;
  for (int k = 0; k < n; ++k) s += ed::F(x[k], w, d);
  return s;
}

// "NAME IS NOT A VALID MATRIX" with what was found, when slot is not a
// variable of the type and shape wanted.
bool valid_shape(const std::string& name, std::int32_t slot, int type, int length, int columns) {
  // These stay 0 for a variable that does not exist or has no storage, and the error line then
  // prints three zeros.
  int t = 0, len = 0, cols = 0;
  if (slot > 0 && data_store::has_storage(slot)) {
    t = data_store::type_of(slot);
    len = data_store::length_of(slot);
    cols = data_store::columns_of(slot);
  }
  // Type, total number of elements and columns must all match exactly; a 5 by 5 matrix has length
  // 25 and 5 columns.
  if (slot > 0 && t == type && len == length && cols == columns) return true;
  fail(std::string(" ").append(ed::A(name, 8)) + " IS NOT A VALID MATRIX" + ed::I(t, 5) +
           ed::I(len, 5) + ed::I(cols, 5),
       err_matrix);
  return false;
}

// The gnuplot files: the rule surface (GRAPHRUL) and the scaled inputs
// with their indexes, alone and over the surface (GRAPHDAT).
void fuzzy_plots(const int (&rule)[6][6], const std::vector<std::vector<real>>& z,
                 const std::vector<real>& index, int G, const std::string& name1,
                 const std::string& name2, bool graphrul, bool graphdat, bool wide) {
  // Either HTML flag selects png as the device; otherwise it is left empty.
  const bool html = on(OSCOM.OHTM) || on(OCOM.OHTML);
  std::string output = "PLOT", device = html ? "png" : "", port, commfile = "COMM.GNU";
  std::int32_t status = 0;
  // Opens the next data file and returns the name PLOTGX leaves in the variable. The splot
  // commands need that name, so it must be read after the call.
  auto open_data = [&]() {
    std::string name = "DATA.GNU";
    PLOTGX(2, status, name, name, name, name, false, wide);
    return std::string(trimmed(name));
  };
  // The rule data: the rows of the rule matrix (input-2 sets) first.
  OLSCOM(oc_append) = F_;
  const std::string rules_file = open_data();
  for (int a = -2; a <= 2; ++a) {
    for (int b = -2; b <= 2; ++b)
      rt::write(IOCOM.L83, "(2I10,F10.5)",
                {rt::item(a), rt::item(b), rt::item(static_cast<real>(rule[a + 3][b + 3]))});
    // A blank record after each five points marks the end of a grid line, which gnuplot needs to
    // join the points into a surface.
    rt::write_record(IOCOM.L83, " ");
  }
  rt::close(IOCOM.L83);
  auto rec = [](const std::string& text) { rt::write_record(IOCOM.L84, " " + text); };
  auto file = [](const std::string& name) { return gnuplot_quoted(gnuplot_path(name)); };
  // Opens the command file and writes the settings shared by all three plots. It must come before
  // the splot record, and finish() must follow to close the plot.
  auto command_file = [&](const char* style) {
    status = 0;
    PLOTGX(0, status, output, device, port, commfile, on(OLSCOM(oc_append)), wide);
    rec("set title \"Plot of Fuzzy Quorometrics\" ");
    rec("set parametric");
    rec("set zlabel \"Rule\" ");
    rec("set xlabel " + gnuplot_quoted(ed::A(name1, 8)));
    rec("set ylabel " + gnuplot_quoted(ed::A(name2, 8)));
    for (const char* line : {"set surface", "set xrange [-2:2]", "set yrange [-2:2]",
                             "set zrange [0:5]", "set noclip"})
      rec(line);
    rec(std::string("set style data ") + style);
  };
  auto finish = [&]() {
    if (on(OCOM.OGPAUS)) rec("pause -1");
    status = 0;
    PLOTGX(3, status, output, device, port, commfile, on(OLSCOM(oc_append)), wide);
    OLSCOM(oc_append) = T_;
  };
  if (graphrul) {
    command_file("linespoints");
    rec("splot " + file(rules_file) + " lw 2 notitle  ");
    finish();
  }
  if (graphdat) {
    const std::string points_file = open_data();
    // Starts at row G, the first with a full window; earlier rows hold no computed index.
    for (std::size_t t = static_cast<std::size_t>(G - 1); t < index.size(); ++t)
      rt::write(IOCOM.L83, "(1X,3F20.10)",
                {rt::item(z[0][t]), rt::item(z[1][t]), rt::item(4 * index[t] + 1)});
    rt::close(IOCOM.L83);
    command_file("points");
    rec("splot " + file(points_file) + " lw 2 notitle");
    finish();
    command_file("linespoints");
    // The closing backslash continues the gnuplot command on the next record, so surface and
    // points appear in one plot.
    rec("splot " + file(rules_file) + " lw 2 notitle, \\");
    rec("      " + file(points_file) + " notitle with points");
    finish();
  }
  status = 0;
  PLOTGX(4, status, output, device, port, commfile, on(OLSCOM(oc_append)), wide);
}

}  // namespace

void FUZCON() {
  trace_if("FUZCON");
  INPCOM.LKOD = cmd_fuzzy;
  // Defaults come before OPTION so that what the user types overrides them. The sample limits
  // start from the current BEG and END.
  opt::begin(fuzzy_options);
  set_sw(shared_opt::s_constant, true);
  set_sw(shared_opt::s_dump, on(OSCOM.ODMMP));
  set_sw(s_standard, true);
  set_sw(s_pmatrix, true);
  set_sw(shared_opt::s_list, true);
  iopt(shared_opt::i_beg) = DATCOM.IBEG;
  iopt(shared_opt::i_end) = DATCOM.IEND;
  LODCOM.MEND = -999;
  ADDCOM.KSTD = ADDCOM.KTRAT = ADDCOM.KWT = 0;
  if (SCNCOM.NOPS > 0) {
    OPTION(fuzzy_options);
    if (on(OCOM.ODONT)) return;
  }
  // The two windows exclude each other: CMA grows from the first row, while RMA keeps a fixed
  // length.
  if (iopt(i_cma) > 0 && iopt(i_rma) > 0) {
    fail(" ...ERROR..INCOMPATIBLE OPTIONS", err_incompatible);
    return;
  }
  if (est::refuse_missing_name(fuzzy_options.names.words.data(), fuzzy_options.n_name, err_rhs,
                               false))
    return;
  if (iopt(i_cma) < 0 || iopt(i_rma) < 0) {
    fail(" ...ERROR..CMA AND RMA MUST NOT BE NEGATIVE", err_window);
    return;
  }
  const int nf = SCNCOM.NF;
  if (nf < 2) {
    fail(" ...ERROR..FUZZY NEEDS TWO INPUT VARIABLES", err_inputs);
    return;
  }
  // Arranged list: the inputs, the further variables, the output last.
  std::vector<std::int32_t> codes(&VLIST(1), &VLIST(1) + nf), lagw(&VLAG(1), &VLAG(1) + nf);
  if (nf > 2) {
    // The first listed variable is the output and moves to the end: Y A B becomes A B Y. The
    // inputs are then columns 0 and 1 whether or not an output was given.
    std::rotate(codes.begin(), codes.begin() + 1, codes.end());
    std::rotate(lagw.begin(), lagw.begin() + 1, lagw.end());
  }
  SCNCOM.ND = VLIST(1);
  // The shared list is rewritten in the new order, from the copies, since the rotation worked on
  // those and not on VLIST itself.
  for (int j = 1; j <= nf; ++j) {
    VLIST(j) = codes[static_cast<std::size_t>(j - 1)];
    VLAG(j) = lagw[static_cast<std::size_t>(j - 1)];
  }
  OLSCOM(oc_max) = lg(sw(shared_opt::s_max));
  OLSCOM(oc_dump) = lg(sw(shared_opt::s_dump));
  LODCOM.MBEG = iopt(shared_opt::i_beg);
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;
  LODCOM.MEND = iopt(shared_opt::i_end);
  std::vector<est::list_ref> cols;
  if (!est::checked_list(nf, 0, err_no_data, cols)) return;
  // rows holds the observation numbers in use, so row t of the arrays below need not be
  // observation t.
  const est::sample_rows in_use = est::rows_in_use(cols, LODCOM.MBEG, LODCOM.MEND);
  const std::vector<int>& rows = in_use.obs;
  const int N = static_cast<int>(rows.size());
  LODCOM.NOB = N;
  // The rule and degree matrices, the weights.
  const std::int32_t krules = NAMLOC(nopt(n_rules)), kdeg = NAMLOC(nopt(n_degrees));
  if (!valid_shape(nopt(n_rules), krules, vt_matrix, 25, 5) ||
      !valid_shape(nopt(n_degrees), kdeg, vt_matrix, 25, 5))
    return;
  // Default weights rise evenly from 0 for set 1 to 1 for set 5. Slot 0 holds 0.
  real W[6] = {0, 0, VK_R(0.25), VK_R(0.5), VK_R(0.75), 1};
  const std::int32_t kw = nopt(n_weight).empty() ? 0 : NAMLOC(nopt(n_weight));
  if (kw > 0) {
    if (!valid_shape(nopt(n_weight), kw, vt_data, 5, 1)) return;
    // The named variable replaces all five default weights together.
    for (int k = 1; k <= 5; ++k) W[k] = data_store::get(kw, k);
  }
  // RULES(i, j): row i (input-2 set), column j (input-1 set), by columns.
  int rule[6][6] = {};
  real deg[6][6] = {};
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 5; ++i) {
      // Elements are stored column by column, so row 2 of column 3 is element (3 - 1) * 5 + 2 =
      // 12.
      const real x = data_store::get(krules, (j - 1) * 5 + i);
      const real tr = trunc(x);
      // The value is cut to a whole number first: 3.9 names set 3, while 0.9 becomes 0 and is
      // refused. The negated test also refuses NaN, which would pass a plain test for being below
      // 1 or above 5.
      if (!(tr >= 1 && tr <= 5)) {
        fail(" ...ERROR..RULES MATRIX ELEMENT" + ed::I(i, 2) + "," + ed::I(j, 1) + " =" +
                 ed::F(x, 8, 2) + " IS NOT A SET 1 TO 5",
             err_rule_value);
        return;
      }
      rule[i][j] = static_cast<int>(tr);
      deg[i][j] = data_store::get(kdeg, (j - 1) * 5 + i);
    }
  std::int32_t kpred = 0;
  if (!nopt(shared_opt::n_predict).empty()) {
    OCOM.ONVAR = T_;
    // Created after the matrices have been checked, so a refused rule base does not get as far as
    // making an output. Its length runs to the last observation, since the index is stored by
    // observation number.
    kpred = est::make_output(shared_opt::n_predict, vt_data, LODCOM.MEND, 1);
    if (on(OCOM.ODONT) || !on(OCOM.ONVAR)) return;
  }
  ADDCOM.KPRED = kpred;
  ADDCOM.KDATA = ADDCOM.KTEST = ADDCOM.LASADD + 1;
  // Workspace is counted for N rows of nf + 3 values plus 2 nf: 100 rows of 3 variables add 606.
  // The command stops through NOCORE when the limit would be reached.
  ADDCOM.NEED = ADDCOM.KDATA + static_cast<std::int64_t>(N) * (nf + 3) + 2 * nf;
  if (ADDCOM.NEED + 10 >= ADDCOM.MAXADD) {
    NOCORE();
    return;
  }
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;
  est::data_matrix dm;
  if (!dm.LOADTT(cols, rows, 0)) return;
  // Columns in memory: the loaded variables, then the scaled inputs.
  std::vector<std::vector<real>> x(static_cast<std::size_t>(nf), std::vector<real>(N));
  dm.for_each_block([&](est::data_matrix& blk, std::int64_t first, std::int64_t n) {
    for (int j = 0; j < nf; ++j)
      for (std::int64_t t = 1; t <= n; ++t) x[j][first + t - 2] = blk.at(t, j + 1);
  });

  // ---- the estimator -------------------------------------------------
  trace_if("FUZEST");
  const bool print = on(OCOM.OPUT);
  const bool standard = sw(s_standard);
  // Windows apply to scaling alone; without STANDARD both are 0, moving is false and the index
  // starts at row 1.
  const int cma = standard ? iopt(i_cma) : 0, rma = standard ? iopt(i_rma) : 0;
  const bool moving = cma + rma != 0;
  // G is the first row that gets an index. RMA = 5 makes it 5, so rows 1 to 4 are lost; with no
  // window it is 1.
  const int G = rma > 0 ? rma : (cma > 0 ? cma : 1);
  const std::string name1 = ref_name8(codes[0]), name2 = ref_name8(codes[1]);
  const std::string yname = nf > 2 ? ref_name8(codes[static_cast<std::size_t>(nf - 1)]) : "";
  if (print) print_line(" FUZZY QUOROMETRICS");
  if (print && sw(s_pmatrix)) {
    print_line(" WEIGHTS:");
    print_line(" " + fixed_row(W + 1, 5, 7, 4));
    for (int pass = 0; pass < 2; ++pass) {
      print_line(pass == 0 ? " RULES MATRIX:" : " DEGREES MATRIX:");
      for (int i = 1; i <= 5; ++i) {
        real row[5];
        // The rules are printed as the user entered them, before truncation: an entry of 2.7 is
        // shown as 2.70 although the rule uses set 2.
        for (int j = 1; j <= 5; ++j)
          row[j - 1] = pass == 0 ? data_store::get(krules, (j - 1) * 5 + i) : deg[i][j];
        print_line(" " + fixed_row(row, 5, 7, 2));
      }
    }
  }
  if (print && standard) {
    if (cma > 0)
      print_line(" FIRST MOVING AVERAGE=" + ed::I(cma, 4) +
                 " OBSERVATIONS LOST=" + ed::I(cma - 1, 4));
    if (rma > 0)
      print_line(" REGULAR MOVING AVERAGE=" + ed::I(rma, 4) +
                 " OBSERVATIONS LOST=" + ed::I(rma - 1, 4));
  }
  const std::string heading = "   OBS      DATA        -2          -1           0" +
                              std::string(8, ' ') + "  +1          +2";
  // Scaled values and breakpoints of the two inputs.
  std::vector<std::vector<real>> z(2, std::vector<real>(N, 0));
  // Rows from and to are both included and the range must not be empty. The median is taken from a
  // sorted copy, leaving the data in time order: for 1, 2, 10 it is 2, where the mean is 4.33.
  auto centre_of = [&](const std::vector<real>& col, int from, int to, real mean) {
    if (!sw(s_median)) return mean;
    std::vector<real> w(col.begin() + from, col.begin() + to + 1);
    std::sort(w.begin(), w.end());
    const std::size_t n = w.size();
    return n % 2 == 1 ? w[n / 2] : (w[n / 2 - 1] + w[n / 2]) / 2;
  };
  if (standard && print && sw(s_pbreak)) {
    print_line(" TABLE OF BREAKPOINTS");
    print_line("");
  }
  for (int in = 0; in < 2; ++in) {
    const std::vector<real>& col = x[static_cast<std::size_t>(in)];
    // Without STANDARD the values are used as they are, so they are read directly on the -2 to +2
    // scale, and anything beyond falls wholly in an outer set.
    if (!standard) {
      z[in] = col;
      continue;
    }
    if (print && sw(s_pbreak)) {
      print_line(" VARIABLE:" + ed::A(in == 0 ? name1 : name2, 8));
      print_line(heading);
    }
    auto scaled_row = [&](int from, int to, real& c, real& s) {
      const int n = to - from + 1;
      real m = 0;
      for (int t = from; t <= to; ++t) m += col[t];
      m /= n;
      real ss = 0;
      for (int t = from; t <= to; ++t) ss += (col[t] - m) * (col[t] - m);
      // The spread is measured about the mean even when the centre is the median. Values 1, 2, 3
      // give a squared sum of 2 and s = 1, so 3 is scaled to 1. A single row has spread 0.
      s = n > 1 ? sqrt(ss / (n - 1)) : 0;
      c = centre_of(col, from, to, m);
    };
    auto breakpoints = [](real c, real s) {
      // The order matches the columns -2 to +2 of the heading; these are the data values at which
      // a set reaches full membership.
      std::vector<real> b = {c - 2 * s, c - s, c, c + s, c + 2 * s};
      return b;
    };
    // A spread of 0 leaves the scaled value undefined (NaN): the row
    // belongs to no set and gets no index.
    const real undefined = vk::quiet_nan();
    if (!moving) {
      real c = 0, s = 0;
      // An empty sample would divide by 0 rows, so the scaling is skipped when N is 0.
      if (N > 0) scaled_row(0, N - 1, c, s);
      for (int t = 0; t < N; ++t) z[in][t] = s > 0 ? (col[t] - c) / s : undefined;
      if (print && N > 0) {
        const std::vector<real> b = breakpoints(c, s);
        print_line("  ALL OBSERVATIONS" + fixed_row(b.data(), 5, 12, 4));
      }
    } else {
      for (int t = G; t <= N; ++t) {
        // With RMA = 3 and t = 5 the window is rows 3 to 5; with CMA it is rows 1 to t. It ends at
        // the current row, so later data do not affect the scaled value.
        const int w = rma > 0 ? t - rma + 1 : 1;
        real c = 0, s = 0;
        scaled_row(w - 1, t - 1, c, s);
        z[in][t - 1] = s > 0 ? (col[t - 1] - c) / s : undefined;
        if (print && sw(s_pbreak)) {
          std::vector<real> b = breakpoints(c, s);
          b.insert(b.begin(), col[t - 1]);
          print_line(" " + ed::I(t, 5) + fixed_row(b.data(), 6, 12, 4));
        }
      }
    }
  }
  if (sw(shared_opt::s_dump)) {
    print_line(" DUMP OF DATA");
    for (int t = G; t <= N; ++t) {
      std::string line = ed::I(t, 5);
      for (int j = 0; j < nf; ++j) line += ed::F(x[j][t - 1], 9, 4);
      print_line(line);
    }
  }
  // Works the memberships out again from the scaled value, so it can be called once z is filled; t
  // counts from 1.
  auto assoc_line = [&](int in, int t) {
    const membership m = memberships(z[in][t - 1]);
    real v[6] = {z[in][t - 1], m.mu[1], m.mu[2], m.mu[3], m.mu[4], m.mu[5]};
    return std::string(" ").append(ed::I(t, 5)) + fixed_row(v, 6, 12, 4);
  };
  if (sw(s_passoc)) {
    if (print) print_line(" TABLE OF ASSOCIATION VALUES");
    for (int in = 0; in < 2; ++in) {
      if (print) {
        print_line(" VARIABLE:" + ed::A(in == 0 ? name1 : name2, 8));
        print_line(heading);
      }
      for (int t = G; t <= N; ++t) print_line(assoc_line(in, t));
    }
  }
  if (print && sw(shared_opt::s_list)) {
    print_line(" ACTIVE RULES AND FUZZY INDEX");
    print_line("  OBS " + fixed_row(W + 1, 5, 9, 3) + "   INDEX" + std::string(4, ' ') +
               ed::A(yname, 8));
  }
  std::vector<real> indexes(static_cast<std::size_t>(N), 0);
  for (int t = G; t <= N; ++t) {
    const membership a = memberships(z[0][t - 1]), b = memberships(z[1][t - 1]);
    // Rules A, B, C, D: (input-1 set, input-2 set).
    const int p[4] = {a.lower, a.upper, a.lower, a.upper};
    const int q[4] = {b.lower, b.lower, b.upper, b.upper};
    int k[4] = {0, 0, 0, 0};
    real f[4] = {0, 0, 0, 0}, s[4] = {0, 0, 0, 0}, s0[4] = {0, 0, 0, 0};
    // Both inputs need a valid pair. If one scaled value is NaN no rule fires and the strengths
    // stay 0.
    const bool active = a.lower > 0 && b.lower > 0;
    for (int r = 0; r < 4 && active; ++r) {
      // Input 2 picks the row and input 1 the column; swapping p and q would read the transposed
      // rule base.
      k[r] = rule[q[r]][p[r]];
      // With memberships 0.7, 0.3 for input 1 and 0.6, 0.4 for input 2, the four strengths are
      // 0.6, 0.3, 0.4 and 0.3.
      f[r] = std::min(a.mu[p[r]], b.mu[q[r]]);
      // s0 keeps the strength after its degree for the dump, because s may be set to 0 in the next
      // step.
      s[r] = s0[r] = f[r] * deg[q[r]][p[r]];
    }
    // Among rules naming the same set one strength survives, the largest; on a tie the earlier
    // rule keeps it. Strengths 0.6, 0.3, 0.4, 0.3 on sets 3, 3, 4, 3 leave 0.6 on set 3 and 0.4 on
    // set 4.
    for (int r = 1; r < 4 && active; ++r)
      for (int e = 0; e < r; ++e)
        if (k[e] == k[r]) {
          if (s[e] >= s[r])
            s[r] = 0;
          else
            s[e] = 0;
        }
    real S[6] = {0, 0, 0, 0, 0, 0}, num = 0, den = 0;
    for (int r = 0; r < 4 && active; ++r) {
      // Zeroed rules are passed over, or a later one could wipe out the strength that won its set.
      if (s[r] != 0) S[k[r]] = s[r];
      num += s[r] * W[k[r]];
      den += s[r];
    }
    // Degrees of 0 can make all strengths vanish, so den is tested as well. With 0.6 on set 3, 0.4
    // on set 4 and the default weights, the index is (0.6 * 0.5 + 0.4 * 0.75) / 1 = 0.6.
    const bool defined = active && den != 0;
    const real index = defined ? num / den : XLSCOM.XMISS;
    if (sw(shared_opt::s_dump)) {
      print_line(assoc_line(0, t));
      print_line(assoc_line(1, t));
      for (int r = 0; r < 4; ++r) {
        real v[5] = {a.mu[p[r]], b.mu[q[r]], f[r], active ? deg[q[r]][p[r]] : 0, s0[r]};
        print_line(std::string(" ").append(ed::I(t, 4)) + ed::I(p[r], 4) + ed::I(q[r], 4) +
                   ed::I(k[r], 4) + fixed_row(v, 5, 10, 4));
      }
      for (int r = 0; r < 4; ++r)
        print_line(std::string(" ").append(ed::I(t, 5)) + ed::G(s[r], 15, 7) +
                   ed::G(active ? W[k[r]] : 0, 15, 7));
    }
    if (print && sw(shared_opt::s_list)) {
      // The strengths are listed by output set, not by rule, to stand under the weights printed in
      // the heading; the output variable's value follows if there is one.
      real v[7] = {S[1],
                   S[2],
                   S[3],
                   S[4],
                   S[5],
                   index,
                   nf > 2 ? x[static_cast<std::size_t>(nf - 1)][t - 1] : 0};
      print_line(std::string(" ").append(ed::I(t, 5)) + fixed_row(v, nf > 2 ? 7 : 6, 9, 4));
    }
    // Each row's index goes to the observation the row came from.
    if (defined) est::store(kpred, rows[static_cast<std::size_t>(t - 1)], index);
    // Kept by row for the plots, which need it beside z; the missing code is kept here too, unlike
    // in the output variable.
    indexes[static_cast<std::size_t>(t - 1)] = index;
  }
  // Plots come last because they need the scaled inputs and indexes of all rows.
  if (sw(s_graphrul) || sw(s_graphdat))
    fuzzy_plots(rule, z, indexes, G, name1, name2, sw(s_graphrul), sw(s_graphdat), sw(s_wide));
  // When an output variable was listed, this is that variable, which the rotation moved to the
  // end.
  SCNCOM.ND = codes[static_cast<std::size_t>(nf - 1)];
}

}  // namespace vk

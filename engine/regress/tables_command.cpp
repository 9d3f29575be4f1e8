// TABLES: a compact report table of the last estimation from its
// coefficients, covariance matrix and result variables, printed and, with
// UNIT=, written to a file unit.
#include "engine/regress/tables_command.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/core/run_record.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/utilities.hpp"
#include "engine/regress/estimation.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

// The position constants below are looked up in these lists at compile time, so moving a word here
// moves its constant too.
constexpr option_table<15, 5, 5, 5> tables_options{
    {{"MAX", "TITLE", "DUMP", "PRINT", "SAVE", "RETREIVE", "NEWPAGE", "NEXTPAGE", "SUMMARY",
      "GFORMAT", "COEFFICI", "STDERR", "TRATIO", "LLF", "DW"}},
    {{"BEG", "END", "UNIT", "IOPT4", "IOPT5"}},
    {{"XOPT1", "XOPT2", "XOPT3", "XOPT4", "XOPT5"}},
    {{"TABLE", "LABEL", "TITLE2", "PAGE", "VOPT5"}}};
// 1-based places of the options, as opt:: reads them.
constexpr int s_max = tables_options.switches.position("MAX"),
              s_title = tables_options.switches.position("TITLE"),
              s_dump = tables_options.switches.position("DUMP"),
              s_newpage = tables_options.switches.position("NEWPAGE"),
              s_nextpage = tables_options.switches.position("NEXTPAGE"),
              s_summary = tables_options.switches.position("SUMMARY"),
              s_gformat = tables_options.switches.position("GFORMAT"),
              s_coef = tables_options.switches.position("COEFFICI"),
              s_stderr = tables_options.switches.position("STDERR"),
              s_tratio = tables_options.switches.position("TRATIO"),
              s_llf = tables_options.switches.position("LLF"),
              s_dw = tables_options.switches.position("DW");
constexpr int n_table = tables_options.names.position("TABLE"),
              n_label = tables_options.names.position("LABEL"),
              n_title2 = tables_options.names.position("TITLE2"),
              n_page = tables_options.names.position("PAGE");
constexpr int i_unit = tables_options.integers.position("UNIT");
// Places of the estimation's results, as TABLEC reads them through TEMCOM.at. They are plain
// numbers, not looked up like the option places, so they must agree with where the estimations
// store their results.
constexpr int res_n = 24, res_df = 18, res_k = 11, res_r2 = 10, res_adr2 = 35, res_sig2 = 12,
              res_llf = 13, res_anf = 19, res_jb = 34, res_dw = 25, res_r2op = 26, res_rho = 28;

// Advances by one for every TABLES command, 1..99999 cyclic; each run starts
// again from 1.
struct table_count {
  int number = 0;
};
run_record<table_count> tables_run;
int& table_number = tables_run.number;

using opt::sw;
std::string nopt(int k) { return std::string(text_of(OPTCOM.NOPT[k - 1]).substr(0, 8)); }

// Lines of the table, sent to the output and copied to the unit.
struct table_out {
  int unit = 0;
  // Table lines must go through here to reach the unit; the error messages call print_line
  // directly and are not copied.
  void line(const std::string& s) {
    print_line(s);
    if (unit != 0) rt::write_record(unit, s);
  }
};

// Cuts as well as pads: with n = 8, BETA gets four blanks and a ten-character text loses its last
// two characters.
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

}  // namespace

void TABLEC() {
  trace_if("TABLEC");
  if (ADDCOM.KTEST == 0 || (GENCOM.NPARM >= 1 && !est::work_array_holds_results(GENCOM.NPARM))) {
    print_line(" ...ERROR..THIS COMMAND MUST FOLLOW AN ESTIMATION COMMAND");
    return;
  }
  // Counted before the options are read, so a command that then fails on an option has used up its
  // number.
  table_number = table_number >= 99999 ? 1 : table_number + 1;
  opt::begin(tables_options);
  // These parts of the report are on by default. The defaults, the dump switch and the table
  // number must be set before OPTION runs, or they would overwrite what the user gave.
  for (int k : {s_title, s_summary, s_coef, s_stderr, s_tratio, s_llf, s_dw})
    OPTCOM.LOPT[k - 1] = T_;
  OPTCOM.LOPT[s_dump - 1] = OSCOM.ODMMP;
  set_text(OPTCOM.NOPT[n_table - 1], ed::I(table_number, 4) + "    ");
  if (SCNCOM.NOPS > 0) {
    OPTION(tables_options);
    if (on(OCOM.ODONT)) return;
  }
  if (const int k = est::missing_name_option(tables_options.n_name); k > 0) {
    est::fail(" ...ERROR..MISSING RIGHT HAND SIDE OF OPTION.." +
                  ed::A(tables_options.names.words[k - 1], 8),
              0);
    return;
  }
  OLSCOM(oc_max) = lg(sw(s_max));
  OLSCOM(oc_dump) = lg(sw(s_dump));
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;
  table_out out;
  out.unit = OPTCOM.IOPT[i_unit - 1];
  // Unit 0 means no copy. The test comes before the first table line, so a closed unit leaves no
  // half-printed table.
  if (out.unit != 0 && !rt::is_open(out.unit)) {
    print_line(" ...ERROR..UNIT" + ed::I(out.unit, 4) + " IS NOT OPEN");
    set_err(71001);
    OCOM.ODONT = T_;
    return;
  }
  // Carriage control: a 1 in the first column of the heading starts a new page, a blank gives an
  // ordinary line.
  const std::string c = sw(s_newpage) ? "1" : " ";
  const std::string x22(22, ' ');
  if (!std::string(trimmed(nopt(n_table))).empty()) {
    out.line(c + std::string(21, ' ') + x22 + "TABLE " + pad(nopt(n_table), 8) +
             std::string(20, ' ') + pad(nopt(n_page), 8));
    out.line(x22 + std::string(24, ' ') + pad(nopt(n_label), 8));
  }
  if (sw(s_title)) {
    out.line(x22 + std::string(VTCOM.TITLE, 64));
    out.line("");
    out.line("");
  }
  // TITLE2 is not the title text but the name of a character variable that holds it, hence the
  // lookup and the type test.
  if (!std::string(trimmed(nopt(n_title2))).empty()) {
    std::string nm = std::string(trimmed(nopt(n_title2)));
    CASECV(nm, static_cast<int>(nm.size()));
    const std::int32_t slot = NAMLOC(nm);
    if (slot <= 0) {
      print_line(" ...ERROR..VARIABLE " + pad(nm, 8) + " DOES NOT EXIST");
      return;
    }
    std::int64_t start, spacing, length, columns;
    int type;
    std::int32_t r = slot;
    INFO(r, start, spacing, type, length, columns);
    if (type != vt_char) {
      print_line(" ...ERROR..VARIABLE " + pad(nm, 8) + " IS NOT A CHARACTERS");
      return;
    }
    std::string line = x22;
    for (std::int64_t i = 1; i <= length; ++i) {
      // Value i lies 3 + i spacings from start, so with spacing 1 the first one is at start + 4.
      word8 w = wk_text(start + (3 + i) * spacing);
      line += std::string(w.data(), 8);
      // Eight words of eight characters fill a line, and the last word flushes what is left:
      // length 10 gives lines of 8 and 2 words, length 16 two full lines and no empty third.
      if (i % 8 == 0 || i == length) {
        out.line(line);
        line = x22;
      }
    }
  }
  const int mbeg = LODCOM.MBEG, mend = LODCOM.MEND;
  out.line("");
  // Without a period frequency there is no calendar to convert to, and ITIME3 = 0 would divide by
  // zero in yp, so plain observation numbers are shown instead.
  if (DATCOM.ITIME2 != 0 && DATCOM.ITIME3 > 0) {
    // Observation t counts from the first period of the first year.
    auto yp = [](int t, int& y, int& p) {
      // k counts periods from the first period of the year ITIME1, starting at 0. With ITIME1 =
      // 1990, ITIME2 = 3, ITIME3 = 4 and t = 5, k = 4 + 3 - 1 = 6, which gives year 1991 and
      // period 3.
      const int k = t - 1 + std::max(DATCOM.ITIME2, 1) - 1;
      y = k / DATCOM.ITIME3 + DATCOM.ITIME1;
      p = k % DATCOM.ITIME3 + 1;
    };
    int y1, p1, y2, p2;
    yp(mbeg, y1, p1);
    yp(mend, y2, p2);
    out.line(x22 + " SAMPLE RANGE " + ed::I(y1, 4) + ":" + ed::I(p1, 2) + " TO " + ed::I(y2, 4) +
             ":" + ed::I(p2, 2));
  } else {
    out.line(x22 + " SAMPLE RANGE             " + ed::I(mbeg, 10) + ed::I(mend, 10));
  }
  auto res = [](int k) { return TEMCOM.at(k); };
  out.line(x22 + " SAMPLE SIZE =" + ed::I(static_cast<std::int64_t>(res(res_n)), 5) +
           "  DEGREES OF FREEDOM =" + ed::I(static_cast<std::int64_t>(res(res_df)), 3));
  const bool se_on = sw(s_stderr), t_on = sw(s_tratio), g = sw(s_gformat);
  if (sw(s_coef)) {
    if (se_on && t_on) {
      out.line("");
      out.line(x22 + " VARIABLE  LAG     COEFFICIENT    STD. ERROR       T-RATIO");
    } else if (se_on) {
      out.line(x22 + "  VARIABLE   COEFFICIENT   STD. ERROR");
    } else if (t_on) {
      out.line(x22 + "  VARIABLE   COEFFICIENT   T-RATIO");
    } else {
      out.line("");
    }
  }
  const int K = GENCOM.NPARM;
  // The estimation's published results; the work array's copy at KCOEF and
  // KCOV only when the result has none of that size (storage made after the
  // estimation, a variable read, may cover the work array's copy).
  const est::estimation_result& pub = est::last_estimation();
  const bool own_b = static_cast<int>(pub.b.size()) == K;
  // The covariances are a packed triangle, 6 reals for K = 3. Both sizes are checked separately,
  // so either part can fall back to the work array alone.
  const bool own_v = pub.v.size() == static_cast<std::size_t>(K) * (K + 1) / 2;
  auto B = [&](int i) {
    return own_b ? pub.b[static_cast<std::size_t>(i - 1)] : WK(ADDCOM.KCOEF + i - 1);
  };
  auto V = [&](int i, int j) {
    // packed_at counts from 0 and is added to KCOV as it stands, whereas B has to take 1 off its
    // 1-based i.
    const auto at = static_cast<std::int64_t>(packed_at(i, j));
    return own_v ? pub.v[static_cast<std::size_t>(at)] : WK(ADDCOM.KCOV + at);
  };
  std::string prev;
  int lag = 0;
  for (int i = 1; i <= K && i <= static_cast<int>(ESTINFO.refs.size()); ++i) {
    const real b = B(i), v = V(i, i);
    // A variance of zero or less gives a standard error of 0, and that in turn a ratio of 0, which
    // keeps the root and the division defined.
    const real se = v > 0 ? sqrt(v) : VK_R(0.0);
    const real t = se != 0 ? b / se : VK_R(0.0);
    const std::string nm = ref_name8(ESTINFO.refs[static_cast<std::size_t>(i - 1)]);
    // The lag shown is the position in a run of equal neighbouring names, not a value read from
    // the equation: X, X, X, Z give 0, 1, 2, 0.
    lag = (i > 1 && nm == prev) ? lag + 1 : 0;
    prev = nm;
    if (!se_on && !t_on) {
      print_line("");
      continue;
    }
    // With both columns on, this is the standard error, and the ratio is appended after it.
    const real third = se_on ? se : t;
    std::string row = x22 + " " + nm;
    if (g) {
      row += std::string(" ").append(ed::I(lag, 2)) + ed::G(b, 16, 5) + ed::G(third, 16, 5);
      if (se_on && t_on) row += ed::G(t, 16, 5);
    } else if (se_on && t_on && lag == 0) {
      // Four blanks stand in for the blank and three-digit lag of the branch below, which keeps
      // the numbers in line.
      row += "    " + ed::F(b, 15, 5) + ed::F(se, 15, 5) + ed::F(t, 15, 5);
    } else {
      row += std::string(" ").append(ed::I(lag, 3)) + ed::F(b, 15, 5) + ed::F(third, 15, 5);
      if (se_on && t_on) row += ed::F(t, 15, 5);
    }
    out.line(row);
  }
  // Sums of the coefficients of lagged-variable groups.
  bool header = false;
  auto sum_header = [&]() {
    out.line("");
    out.line(x22 + std::string(12, ' ') + "DISTRIBUTED LAG VARIABLE: SUM OF COEFFICIENTS");
    out.line("");
    out.line(x22 + " VARIABLE             SUM         STD ERROR        T-RATIO ");
    header = true;
  };
  // With oc_dlflag set the heading appears whether or not a group follows; otherwise the first
  // group found prints it, and the header flag prevents a second one.
  if (oc(oc_dlflag)) sum_header();
  if (on(OCOM.OPUT)) {
    // Only coefficients the estimation described by a list entry can be
    // distributed-lag terms.
    const int described = std::min(K, static_cast<int>(ESTINFO.refs.size()));
    for (int i = 1; i <= described - 1; ++i) {
      const std::int32_t e = ESTINFO.refs[static_cast<std::size_t>(i - 1)];
      if (!est::is_lagged_code(e)) continue;
      // last becomes the 1-based end of the run of entries equal to e; used as a 0-based index in
      // the loop test, it already points at the entry after it.
      int last = i;
      while (last + 1 <= described && ESTINFO.refs[static_cast<std::size_t>(last)] == e) ++last;
      real s = 0, w = 0;
      for (int j = i; j <= last; ++j) {
        s += B(j);
        // The variance of a sum is the sum of the whole covariance block, each covariance counted
        // twice. Variances 4 and 1 with covariance -1 give 4 - 1 - 1 + 1 = 3; adding the variances
        // alone would give 5.
        for (int k = i; k <= last; ++k) w += V(j, k);
      }
      const real se = w > 0 ? sqrt(w) : VK_R(0.0);
      if (!header) sum_header();
      out.line(x22 + " " + ref_name8(e) + "    " + ed::F(s, 15, 5) + ed::F(se, 15, 5) +
               ed::F(se != 0 ? s / se : VK_R(0.0), 15, 5));
      // Resumes behind the run; otherwise its later entries would be summed again as shorter
      // groups.
      i = last;
    }
  }
  if (sw(s_summary)) {
    if (sw(s_llf)) {
      out.line("");
      out.line(x22 + " LOG-LIKELIHOOD FUNCTION =  " + ed::F(res(res_llf), 10, 5));
    }
    out.line(x22 + " R-SQUARE = " + ed::F(res(res_r2), 10, 5) +
             "    ADJUSTED R-SQUARE =" + ed::F(res(res_adr2), 10, 5));
    out.line(x22 + " VARIANCE OF RESIDUALS = " + ed::F(res(res_sig2), 30, 5));
    out.line(x22 + " STANDARD ERROR OF RESIDUALS = " + ed::F(sqrt(fabs(res(res_sig2))), 24, 5));
    // Printed after OLSQ only. The numerator degrees of freedom are one less than the stored res_k
    // value, so 4 and 16 appear as 3 and 16.
    if (INPCOM.LKOD == cmd_olsq)
      out.line(x22 + " ANALYSIS OF VARIANCE: F(" +
               ed::I(static_cast<std::int64_t>(res(res_k)) - 1, 2) + "," +
               ed::I(static_cast<std::int64_t>(res(res_df)), 3) +
               ")  =  " + ed::F(res(res_anf), 18, 5));
    // Statistics the estimation did not compute hold the not-available
    // value and are left out.
    if (res(res_jb) > -99999)
      out.line(x22 + " JARQUE-BERA NORMALITY TEST, CHI-SQUARE(2) =" + ed::F(res(res_jb), 11, 5));
    if (sw(s_dw) && res(res_dw) > -999)
      out.line(x22 + " DURBIN-WATSON STATISTIC ORDER(1) =  " + ed::F(res(res_dw), 18, 5));
    if (res(res_r2op) > -999)
      out.line(x22 + " FIRST-ORDER AUTOCORRELATION COEFFICIENT =  " + ed::F(res(res_rho), 11, 5));
  }
  // A line holding just the page-eject character, so that what is printed next starts on a new
  // page.
  if (sw(s_nextpage)) out.line("1");
  if (ADDCOM.NEED >= ADDCOM.MAXADD) NOCORE();
}

}  // namespace vk

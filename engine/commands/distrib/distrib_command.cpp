// DISTRIB: evaluates a distribution at the values of the named variables
// (or at typed values), prints the parameter summary, the table of rows and
// the log-likelihood, and leaves PDF, CDF, CRIT and LLF in the result
// variables and, on request, every row's values in new variables.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/commands/distrib/distrib.hpp"
#include "engine/commands/distrib/distribution_catalogue.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/utilities.hpp"
#include "engine/session/options.hpp"
#include "engine/session/record_reader.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

using namespace distrib;

// Each code is the command number times 1000 plus a suffix, so the suffixes have to stay below
// 1000.
constexpr int err_unknown = cmd_distrib * 1000 + 1;
constexpr int err_inverse = cmd_distrib * 1000 + 3;
constexpr int err_vector = cmd_distrib * 1000 + 5;
constexpr int err_undefined = cmd_distrib * 1000 + 6;
constexpr int err_rho = cmd_distrib * 1000 + 7;
constexpr int err_scale = cmd_distrib * 1000 + 8;
constexpr int err_no_sample = cmd_distrib * 1000 + 999;

constexpr int res_pdf = 7, res_cdf = 8, res_crit = 9, res_llf = 13;

// The four counts are the lengths of the switch, integer, real and name lists and must change with
// them. The constants below find each word's place by its text at compile time, so no position is
// written by hand.
constexpr option_table<6, 11, 14, 9> distrib_options{
    {{"LIST", "ALL", "INVERSE", "MAX", "DUMP", "LLF"}},
    {{"BEG", "END", "DF", "DF2", "DF1", "UNIT", "N", "NEIGEN", "BIGN", "BIGX", "LIMIT"}},
    {{"V", "S", "STDEV", "SKEWNESS", "K", "P", "Q", "C", "MEAN", "VARIANCE", "H", "ACCURACY",
      "KURTOSIS", "X"}},
    {{"TYPE", "FILE", "PDF", "CDF", "CRITICAL", "EIGENVAL", "DFVECTOR", "LAMBDA", "NCENTR"}}};

// 1-based places of the options, as opt:: reads them.
constexpr int s_list = distrib_options.switches.position("LIST"),
              s_all = distrib_options.switches.position("ALL"),
              s_inverse = distrib_options.switches.position("INVERSE"),
              s_max = distrib_options.switches.position("MAX"),
              s_dump = distrib_options.switches.position("DUMP"),
              s_llf = distrib_options.switches.position("LLF");
constexpr int i_beg = distrib_options.integers.position("BEG"),
              i_end = distrib_options.integers.position("END"),
              i_df = distrib_options.integers.position("DF"),
              i_df2 = distrib_options.integers.position("DF2"),
              i_df1 = distrib_options.integers.position("DF1"),
              i_unit = distrib_options.integers.position("UNIT"),
              i_n = distrib_options.integers.position("N"),
              i_neigen = distrib_options.integers.position("NEIGEN"),
              i_bign = distrib_options.integers.position("BIGN"),
              i_bigx = distrib_options.integers.position("BIGX"),
              i_limit = distrib_options.integers.position("LIMIT");
constexpr int r_v = distrib_options.reals.position("V"), r_s = distrib_options.reals.position("S"),
              r_stdev = distrib_options.reals.position("STDEV"),
              r_skewness = distrib_options.reals.position("SKEWNESS"),
              r_k = distrib_options.reals.position("K"), r_p = distrib_options.reals.position("P"),
              r_q = distrib_options.reals.position("Q"), r_c = distrib_options.reals.position("C"),
              r_mean = distrib_options.reals.position("MEAN"),
              r_variance = distrib_options.reals.position("VARIANCE"),
              r_h = distrib_options.reals.position("H"),
              r_accuracy = distrib_options.reals.position("ACCURACY"),
              r_kurtosis = distrib_options.reals.position("KURTOSIS"),
              r_x = distrib_options.reals.position("X");
constexpr int n_type = distrib_options.names.position("TYPE"),
              n_file = distrib_options.names.position("FILE"),
              n_pdf = distrib_options.names.position("PDF"),
              n_cdf = distrib_options.names.position("CDF"),
              n_critical = distrib_options.names.position("CRITICAL"),
              n_eigenval = distrib_options.names.position("EIGENVAL"),
              n_dfvector = distrib_options.names.position("DFVECTOR"),
              n_lambda = distrib_options.names.position("LAMBDA"),
              n_ncentr = distrib_options.names.position("NCENTR");

using opt::iopt;
using opt::ropt;
using opt::sw;

using opt::name_value;

std::string upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// One entry of the variable list: a result value, or columns of a variable.
struct entry {
  // A value above 0 means that the entry is one number in TEMCOM; the other numeric fields then
  // keep their presets of one row and one column.
  int result = 0;  // result slot of a $ name
  std::int32_t slot = 0;
  std::int64_t start = 0, spacing = 1, rows = 1;
  std::int64_t col1 = 1, col2 = 1, columns = 1;
  std::string label;  // the name line
  // Values lie column after column, with col and r counted from 1, and the first stands four
  // strides past start. With rows = 5, row 3 of column 2 is at start + 11 * spacing. A result
  // entry ignores both arguments.
  real value(std::int64_t col, std::int64_t r) const {
    if (result > 0) return TEMCOM.at(result);
    return WK(start + (3 + (col - 1) * rows + r) * spacing);
  }
};

// Resolves an option's vector; reports when it is missing or not a vector.
bool resolve_vector(int option, named_vector& v) {
  // An option that was not given leaves the vector empty and counts as success; only a name that
  // cannot be used stops the command.
  v.name = name_value(option);
  if (v.name.empty()) return true;
  std::int32_t ref = NAMLOC(v.name);
  if (ref > 0) {
    std::int64_t start, spacing, length, columns;
    int type;
    INFO(ref, start, spacing, type, length, columns);
    if (type < vt_char && columns <= 1 && length >= 1) {
      v.first_word = first_element(start, spacing);
      v.spacing = spacing;
      v.length = length;
      return true;
    }
  }
  report_error(" ...ERROR.." + v.name + " DOES NOT EXIST IN PROPER FORM", err_vector);
  return false;
}

// Builds the entries of the variable list.
bool list_entries(std::vector<entry>& out) {
  for (int k = 1; k <= SCNCOM.NF; ++k) {
    std::int32_t ref = VLIST(k);
    entry e;
    // VLIST packs what was named into one number: a negative one that is not a lagged entry is a
    // result variable, and one above 2 * MAXVAR stands for a single column, which SPLITN separates
    // from its slot. The lagged test belongs to the first condition, so that such an entry is not
    // taken for a result.
    if (ref < 0 && !is_lagged_entry(ref)) {
      e.result = -ref;
      e.label = std::string("   $") + ed::A(result_names[e.result - 1], 4);
      out.push_back(e);
      continue;
    }
    std::int64_t col = 0;
    if (is_lagged_entry(ref)) {
      ref = lagged_entry_slot(ref);
    } else if (ref > 2 * DATCOM.MAXVAR) {
      int c;
      ref = SPLITN(ref, c);
      col = c;
    }
    e.slot = ref;
    std::int64_t length, columns;
    int type;
    std::int32_t r = ref;
    INFO(r, e.start, e.spacing, type, length, columns);
    const std::string name(trimmed(vname_of(ref)));
    if (type >= vt_char || length < 1) {
      report_error(" ...ERROR.." + name + " DOES NOT EXIST IN PROPER FORM", err_vector);
      return false;
    }
    // A column count below 1 is taken as 1, which keeps the division below defined. length counts
    // all elements, so 12 values in 3 columns make 4 rows.
    if (columns < 1) columns = 1;
    e.columns = columns;
    e.rows = length / columns;
    e.col1 = col > 0 ? col : 1;
    e.col2 = col > 0 ? col : columns;
    e.label = "   " + ed::A(name, 8);
    out.push_back(e);
  }
  return true;
}

// Each heading must keep the order of the values that one_row, or binormal_row for the binormal
// layout, passes to print_row for the same layout.
std::string header_text(layout l) {
  switch (l) {
    case layout::normal:
      return " DATA           Z           PDF        CDF       1-CDF";
    case layout::edge:
      return " DATA           Z       CDF(NOR)   CDF(EDGE) 1-CDF(EDGE)      PDF(NOR)     PDF(EDGE)";
    case layout::general:
      return " DATA        PDF        CDF        1-CDF";
    case layout::cdf_only:
      return "   DATA         CDF      1-CDF";
    case layout::binormal:
      return "     X         Y       RHO       PDF       CDF";
    case layout::inverse:
      return "PROBABILITY CRITICAL VALUE   PDF";
  }
  return "";
}

void print_row(std::int64_t r, const std::vector<real>& values) {
  std::string line = "  ROW" + ed::I(r, 6) + "   ";
  for (real v : values) line += ed::G(v, 12, 5);
  print_line(line);
}

// Output variable of PDF=, CDF= or CRITICAL=.
struct output_variable {
  // Slot 0 means that the option was not given, and put then does nothing, so callers can store
  // every row without asking.
  std::int32_t slot = 0;
  std::int64_t rows = 0;
  void put(std::int64_t column, std::int64_t r, real x) const {
    // Elements are numbered from 1, column after column: with 10 rows, row 3 of column 2 is
    // element 13. Rows outside the variable are ignored; column must lie within the count given to
    // create_output.
    if (slot > 0 && r >= 1 && r <= rows) data_store::set(slot, (column - 1) * rows + r, x);
  }
};

// Returns true without making anything when the option is absent; false means that the variable
// could not be made and DISTR has to stop. More than one column makes a matrix.
bool create_output(int option, std::int64_t rows, std::int64_t columns, output_variable& o) {
  const std::string name = name_value(option);
  if (name.empty()) return true;
  std::int32_t ref = 0;
  OCOM.ONVAR = T_;
  NEWVAR(name, 1, columns > 1 ? vt_matrix : vt_data, rows * columns, columns, ref);
  if (ref <= 0 || on(OCOM.ODONT)) return false;
  o.slot = ref;
  o.rows = rows;
  return true;
}

// State of the data loop.
struct run_state {
  distribution* dist = nullptr;
  parameters* par = nullptr;
  layout lay = layout::general;
  bool list = false, inverse = false, llf = false;
  real loglik = 0;
  // Kolmogorov-Smirnov tracking.
  bool ks = false;
  real ks_d = 0, prev_z = 0;
  bool have_prev = false;
  std::int64_t n = 0;
  output_variable pdf_out, cdf_out, crit_out;
};

// One value of the data loop: computes, prints and stores its row. i is the
// count of rows done in the column, column the output column.
void one_row(run_state& s, real x, std::int64_t r, std::int64_t i, std::int64_t column) {
  parameters& p = *s.par;
  // The division relies on DISTR, which refuses a negative scale and replaces a zero one. Under
  // INVERSE x is a probability, not a data value.
  const real z = (x - p.mean) / p.stdev;
  row_values rv;
  real crit = 0;
  if (s.inverse) {
    // A probability outside 0 to 1 is reported and not inverted; crit stays 0 and the loop goes
    // on.
    if (x < 0 || x > 1) {
      print_line(" INVALID DATA IN ROW" + ed::I(r, 4) + " PROBABILITY=" + ed::G(x, 13, 5));
    } else {
      s.dist->inverse(x, crit, rv.pdf);
      // A standardised critical value is moved back to the scale of the data: 1.96 with mean 10
      // and standard deviation 2 becomes 13.92.
      if (s.dist->standardised()) crit = crit * p.stdev + p.mean;
    }
  } else {
    s.dist->row(x, z, r, rv);
  }
  if (s.list) {
    switch (s.lay) {
      case layout::normal:
        print_row(r, {x, z, rv.pdf, rv.cdf, rv.upper});
        break;
      case layout::edge:
        print_row(r, {x, z, rv.cdf_nor, rv.cdf, rv.upper, rv.pdf_nor, rv.pdf});
        break;
      case layout::general:
        print_row(r, {x, rv.pdf, rv.cdf, rv.upper});
        break;
      case layout::cdf_only:
        print_row(r, {x, rv.cdf, rv.upper});
        break;
      case layout::inverse:
        print_row(r, {x, crit, rv.pdf});
        break;
      case layout::binormal:
        break;
    }
  }
  // Each row overwrites the one before, so after the loop these result variables describe the last
  // row used. The log-likelihood is instead a running sum over the rows of all columns and
  // variables, and rows without has_lnf add nothing to it.
  TEMCOM.at(res_pdf) = rv.pdf;
  if (s.inverse) {
    TEMCOM.at(res_crit) = crit;
  } else {
    TEMCOM.at(res_cdf) = rv.cdf;
    if (s.llf && rv.has_lnf) {
      s.loglik += rv.lnf;
      TEMCOM.at(res_llf) = s.loglik;
    }
    if (s.ks) {
      // The statistic needs values in ascending order, since only then is i / n the share of the
      // sample up to this one. The first step down switches the test off for good, and DISTR
      // prints no statistic.
      if (s.have_prev && z < s.prev_z) {
        s.ks = false;
      } else {
        // With i = 3, n = 10 and a distribution function of 0.42 the gap is 0.12; the largest gap
        // so far is kept.
        s.ks_d = vk::max(s.ks_d, vk::fabs(static_cast<real>(i) / static_cast<real>(s.n) - rv.cdf));
        s.prev_z = z;
        s.have_prev = true;
      }
    }
  }
  // DISTR creates cdf_out only without INVERSE and crit_out only with it, so at least one of the
  // last two calls does nothing.
  s.pdf_out.put(column, r, rv.pdf);
  s.cdf_out.put(column, r, rv.cdf);
  s.crit_out.put(column, r, crit);
}

void binormal_row(run_state& s, real x, real y, real rho, std::int64_t r) {
  // No status is returned; both loops that call this function test OCOM.ODONT afterwards and leave
  // DISTR when it is set.
  if (vk::fabs(rho) > 1) {
    report_error(" RHO GREATER THAN 1", err_rho);
    return;
  }
  row_values rv;
  distribution::binormal(x, y, rho, rv);
  if (s.list) print_row(r, {x, y, rho, rv.pdf, rv.cdf});
  TEMCOM.at(res_pdf) = rv.pdf;
  TEMCOM.at(res_cdf) = rv.cdf;
  s.pdf_out.put(1, r, rv.pdf);
  s.cdf_out.put(1, r, rv.cdf);
}

void print_header(layout l) { print_lines({"", std::string(15, ' ') + header_text(l)}); }

}  // namespace

// Works in a fixed order: options, distribution word, rows, scale, vectors, setup, variable list,
// output variables, data loop, closing statistics. The data loop has three forms: values read from
// a unit, three variables walked together for BINORMAL, and variables taken one after another.
void DISTR() {
  trace_if("DISTR");
  // Options and their presets. STDEV starts at 0 so that VARIANCE= alone
  // sets the scale; the location and scale rule below makes it 1 when
  // neither is given.
  opt::begin(distrib_options);
  opt::set_sw(s_list, on(OCOM.OPUT));
  opt::set_sw(s_max, on(OSCOM.OMXX));
  opt::set_sw(s_dump, on(OSCOM.ODMMP));
  iopt(i_beg) = DATCOM.IBEG;
  iopt(i_end) = DATCOM.IEND;
  iopt(i_df1) = 1;
  iopt(i_unit) = IOCOM.IN;
  iopt(i_n) = 1;
  iopt(i_limit) = 10000;
  ropt(r_h) = 1;
  ropt(r_accuracy) = VK_R(0.000001);
  if (SCNCOM.NOPS > 0) OPTION(distrib_options);
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;

  parameters p;
  p.df = iopt(i_df);
  p.df2 = iopt(i_df2);
  p.df1 = iopt(i_df1);
  p.n = iopt(i_n);
  p.neigen = iopt(i_neigen);
  p.bign = iopt(i_bign);
  p.bigx = iopt(i_bigx);
  p.limit = iopt(i_limit);
  p.v = ropt(r_v);
  p.s = ropt(r_s);
  p.stdev = ropt(r_stdev);
  p.skewness = ropt(r_skewness);
  p.k = ropt(r_k);
  p.p = ropt(r_p);
  p.q = ropt(r_q);
  p.c = ropt(r_c);
  p.mean = ropt(r_mean);
  p.variance = ropt(r_variance);
  p.h = ropt(r_h);
  p.accuracy = ropt(r_accuracy);
  p.kurtosis = ropt(r_kurtosis);
  p.x = ropt(r_x);
  p.dump = sw(s_dump);
  p.inverse = sw(s_inverse);
  p.output_on = on(OCOM.OPUT);

  // The distribution word and its aliases.
  std::string word = upper(name_value(n_type)).substr(0, 8);
  // The word was cut to eight characters, so BERNOULLI arrives as BERNOULL; any longer word has to
  // be compared in its cut form.
  if (word == "BERNOULL") word = "BINOMIAL";
  if (word == "ERLANG") word = "GAMMA";
  // The Cauchy distribution is Student's t with one degree of freedom, so a DF= typed with it is
  // overridden.
  if (word == "CAUCHY") {
    word = "T";
    p.df = 1;
  }
  if (word.empty()) word = "NORMAL";
  p.word = word;
  kind k;
  if (!lookup(word, k)) {
    report_error(" ...ERROR..UNKNOWN DISTRIBUTION.." + word, err_unknown);
    return;
  }

  // Rows.
  const std::int64_t last = iopt(i_end) < 1 ? 1 : iopt(i_end);
  const std::int64_t first = sw(s_all) ? 1 : std::max<std::int64_t>(1, iopt(i_beg));
  std::int64_t n = last - first + 1;
  bool skipping = false;
  // Skip flags are consulted only when one of the three settings is on and the flag variable
  // exists. skipping stays false when no row in the range is flagged, which spares the loops the
  // lookup.
  if ((on(OSCOM.OSKIP) || on(OSCOM.OSMPL) || on(OSCOM.OSMISS)) && data_store::skip_slot() > 0) {
    data_store::clear_missing_marks();
    std::int64_t skipped = 0;
    for (std::int64_t t = first; t <= last; ++t)
      if (data_store::skip_flag(static_cast<int>(t)) > 0) ++skipped;
    n -= skipped;
    skipping = skipped >= 1;
  }

  run_state st;
  st.list = sw(s_list);
  st.inverse = p.inverse;
  st.llf = sw(s_llf) && !p.inverse;

  // INVERSE needs a central distribution (POWER and PARETO take C as their
  // shape) and a type with critical values; WEIBULL and the Burr types
  // show their summary first.
  distribution dist(k, p);
  const bool summary_first =
      k == kind::weibull || k == kind::burr2 || k == kind::burr3 || k == kind::burr12;
  auto refuse_inverse = [&] {
    report_error(" ...ERROR..INVERSE OPTION NOT AVAILABLE FOR " + ed::A(word, 8), err_inverse);
  };
  if (p.inverse && ((p.c != 0 && k != kind::power && k != kind::pareto) ||
                    (!dist.has_inverse() && !summary_first))) {
    refuse_inverse();
    return;
  }

  // Location and scale. A negative variance or standard deviation is not a
  // scale: refused rather than taken as 0.
  if (p.variance < 0 || p.stdev < 0) {
    report_error(" ...ERROR..NEGATIVE " + std::string(p.variance < 0 ? "VARIANCE=" : "STDEV=") +
                     ed::G(p.variance < 0 ? p.variance : p.stdev, 13, 5),
                 err_scale);
    return;
  }
  // The sum is 0 only when both are 0, since negative values were refused above. Neither given
  // makes both 1; STDEV=3 alone gives variance 9; VARIANCE=4 alone gives standard deviation 2.
  // When both are given they are kept as typed, and one_row scales by the standard deviation.
  if (p.stdev + p.variance == 0) p.stdev = 1;
  if (p.variance == 0) p.variance = p.stdev * p.stdev;
  if (p.stdev == 0) p.stdev = vk::sqrt(p.variance);

  if (!resolve_vector(n_eigenval, p.eigenval) || !resolve_vector(n_dfvector, p.dfvector) ||
      !resolve_vector(n_lambda, p.lambda) || !resolve_vector(n_ncentr, p.ncentr))
    return;

  switch (dist.setup()) {
    case setup_status::ok:
      break;
    case setup_status::failed:
    case setup_status::ended:
      return;
  }
  // Second half of the INVERSE test above: the kinds let through for the sake of their summary are
  // refused here, after setup(), if they have no inverse.
  if (p.inverse && !dist.has_inverse()) {
    refuse_inverse();
    return;
  }
  st.llf = st.llf && dist.likelihood();
  st.dist = &dist;
  st.par = &p;
  st.lay = dist.row_layout();
  st.n = n;
  st.ks = !p.inverse && n >= 2;

  // Marked as not computed before any row is done, so that a run that uses no rows does not leave
  // an earlier command's values looking like its own.
  TEMCOM.at(res_pdf) = not_computed_value();
  if (p.inverse)
    TEMCOM.at(res_crit) = not_computed_value();
  else
    TEMCOM.at(res_cdf) = not_computed_value();
  if (st.llf) TEMCOM.at(res_llf) = not_computed_value();

  std::vector<entry> entries;
  if (!list_entries(entries)) return;
  const bool typed = entries.empty();
  // The empirical distributions describe the sample of a named variable.
  if (dist.empirical() && typed) {
    report_error(" ...ERROR..DISTRIBUTION " + word + " NEEDS A VARIABLE FOR ITS SAMPLE",
                 err_no_sample);
    return;
  }
  // The three variables are X, Y and RHO, in that order.
  if (k == kind::binormal && !typed && entries.size() != 3) {
    report_parameters();
    return;
  }

  // Rows of each entry and the size of the output variables.
  auto row_range = [&](const entry& e, std::int64_t& r1, std::int64_t& r2) {
    // A one-row entry, such as a result variable, is used whatever BEG and END say. Longer ones
    // are cut at their own length, so that the loops do not read past the data.
    if (e.rows == 1) {
      r1 = r2 = 1;
      return;
    }
    r1 = sw(s_all) ? 1 : first;
    r2 = sw(s_all) ? e.rows : std::min(last, e.rows);
  };
  // All entries share one output variable, with a column for each input column in list order: a
  // matrix of 3 columns followed by a vector needs 4. The rows cover the longest range, so row
  // numbers match those of the data.
  std::int64_t out_rows = last, out_cols = 0;
  for (const entry& e : entries) {
    std::int64_t r1, r2;
    row_range(e, r1, r2);
    out_rows = std::max(out_rows, r2);
    out_cols += e.col2 - e.col1 + 1;
  }
  if (typed || k == kind::binormal) out_cols = 1;
  // The Kolmogorov-Smirnov count: the values of the first column that the
  // loop will use (rows outside the sample, skipped rows and missing values
  // left out).
  const real xmiss = XLSCOM.XMISS;
  if (!typed && k != kind::binormal) {
    const entry& e = entries.front();
    std::int64_t r1, r2;
    row_range(e, r1, r2);
    st.n = 0;
    // These tests must stay the same as those of the data loop below. If they differed, i / n
    // would not reach 1 at the last value of the column and the statistic would be wrong.
    for (std::int64_t r = r1; r <= r2; ++r) {
      if (on(OSCOM.OSMISS) && e.value(e.col1, r) == xmiss) continue;
      if (skipping && e.rows > 1 && data_store::skip_flag(static_cast<int>(r)) > 0) continue;
      ++st.n;
    }
    st.ks = !p.inverse && st.n >= 2;
  }
  if (!create_output(n_pdf, out_rows, out_cols, st.pdf_out)) return;
  if (!p.inverse && !create_output(n_cdf, out_rows, out_cols, st.cdf_out)) return;
  if (p.inverse && !create_output(n_critical, out_rows, out_cols, st.crit_out)) return;

  if (typed) {
    // Values typed in or read from a unit, one (BINORMAL: three) a row.
    if (st.list) print_header(st.lay);
    const int unit = iopt(i_unit);
    const int want = k == kind::binormal ? 3 : 1;
    std::vector<char> text(static_cast<std::size_t>(linmax));
    std::int64_t i = 0;
    for (std::int64_t r = first; r <= last; ++r) {
      real v[3] = {0, 0, 0};
      bool got = false;
      // After a read error a session with OTALK on asks for the same row again; otherwise the row
      // is given up and the outer loop moves on to the next. End of file ends the input.
      for (;;) {
        if (on(OSCOM.OTALK)) print_lines({" TYPE DATA OR END OF FILE", ""});
        READIT_values(unit, text.data(), linmax, v, want);
        if (on(OCOM.OEOF)) break;
        if (!on(OCOM.OERR)) {
          got = true;
          break;
        }
        print_line(" ...ERROR..READ ERROR IN ROW" + ed::I(r, 4));
        if (!on(OSCOM.OTALK)) break;
      }
      if (on(OCOM.OEOF)) {
        // Cleared so that the end of this input is not taken by a later reader for its own.
        OCOM.OEOF = F_;
        break;
      }
      if (!got) continue;
      if (k == kind::binormal) {
        binormal_row(st, v[0], v[1], v[2], r);
        if (on(OCOM.ODONT)) return;
      } else {
        one_row(st, v[0], r, ++i, 1);
      }
    }
  } else if (k == kind::binormal) {
    if (st.list) print_header(st.lay);
    std::int64_t r1 = first, r2 = last;
    // The three variables are walked together, so the shortest one sets the last row.
    for (const entry& e : entries) {
      std::int64_t a, b;
      row_range(e, a, b);
      r2 = std::min(r2, b);
    }
    for (std::int64_t r = r1; r <= r2; ++r) {
      if (skipping && data_store::skip_flag(static_cast<int>(r)) > 0) continue;
      const real x = entries[0].value(entries[0].col1, r), y = entries[1].value(entries[1].col1, r),
                 rho = entries[2].value(entries[2].col1, r);
      if (on(OSCOM.OSMISS) && (x == xmiss || y == xmiss || rho == xmiss)) continue;
      binormal_row(st, x, y, rho, r);
      if (on(OCOM.ODONT)) return;
    }
  } else {
    // Counts columns across all entries, as out_cols did, so that each input column gets its own
    // output column.
    std::int64_t column = 0;
    for (const entry& e : entries) {
      // A result variable that has not been filled holds the marker value, which must not be
      // evaluated as data.
      if (e.result > 0 && TEMCOM.at(e.result) == not_computed_value()) {
        report_error(
            " ...ERROR..$" + ed::A(result_names[e.result - 1], 4) + " IS NOT CURRENTLY DEFINED",
            err_undefined);
        return;
      }
      if (st.list) {
        print_header(st.lay);
        print_line(e.label);
      }
      std::int64_t r1, r2;
      row_range(e, r1, r2);
      for (std::int64_t col = e.col1; col <= e.col2; ++col) {
        ++column;
        if (st.list && e.columns > 1) print_line(" COLUMN:" + ed::I(col, 6));
        // An empirical distribution describes one column, so its sample is gathered afresh for
        // each, with the same tests as the row loop, and handed over before the first row is
        // evaluated.
        if (dist.empirical()) {
          std::vector<real> sample;
          for (std::int64_t r = r1; r <= r2; ++r) {
            const real x = e.value(col, r);
            if (on(OSCOM.OSMISS) && x == xmiss) continue;
            if (skipping && e.rows > 1 && data_store::skip_flag(static_cast<int>(r)) > 0) continue;
            sample.push_back(x);
          }
          dist.set_sample(std::move(sample));
        }
        std::int64_t i = 0;
        for (std::int64_t r = r1; r <= r2; ++r) {
          const real x = e.value(col, r);
          if (on(OSCOM.OSMISS) && x == xmiss) continue;
          if (skipping && e.rows > 1 && data_store::skip_flag(static_cast<int>(r)) > 0) continue;
          one_row(st, x, r, ++i, column);
        }
      }
    }
  }

  if (!p.output_on) return;
  if (st.llf) print_lines({"", " LOG OF THE LIKELIHOOD FUNCTION =" + ed::G(st.loglik, 16, 7), ""});
  if (on(OSCOM.OZUL) && !p.inverse && st.ks)
    print_lines({"", " KOLMOGOROV-SMIRNOV TEST STATISTIC =" + ed::G(st.ks_d, 16, 7)});
}

}  // namespace vk

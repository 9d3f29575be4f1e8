// ROBC: the controller of ROBUST, NONPAR and FLS. It parses the shared
// option table, arranges the list (regressors, the constant, the dependent
// variable last), checks the sample, creates the output variables, loads
// the data and hands over to the command's estimator.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/commands/robust/robust.hpp"
#include "engine/commands/robust/robust_internal.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/output/gnuplot_files.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/non_finite.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/variables.hpp"

namespace vk::robust {

// fitted and resid are in sample order: entry i belongs to observation s.obs[i], which is where it
// is stored.
void store_fit(const sample& s, const outputs& o, const std::vector<real>& fitted,
               const std::vector<real>& resid) {
  if (o.pred == 0 && o.res == 0) return;
  // Observations of the range that the sample left out for a missing value
  // get the missing-value code; other skipped ones are left as they are.
  if (on(OSCOM.OSMISS)) {
    // Walks the range and the sample together, so s.obs must be ascending. With range 1 to 5 and
    // sample 1, 2, 4, observations 3 and 5 get the code.
    std::size_t i = 0;
    for (std::int64_t t = LODCOM.MBEG; t <= LODCOM.MEND; ++t) {
      if (i < s.obs.size() && s.obs[i] == t) {
        ++i;
        continue;
      }
      est::store(o.pred, t, XLSCOM.XMISS);
      est::store(o.res, t, XLSCOM.XMISS);
    }
  }
  for (std::size_t i = 0; i < s.obs.size(); ++i) {
    est::store(o.pred, s.obs[i], fitted[i]);
    est::store(o.res, s.obs[i], resid[i]);
  }
}

// Takes the option values at construction, so the options must have been parsed by then.
gnuplot_graphs::gnuplot_graphs()
    : output_(opt::nopt(n_output)),
      device_(opt::nopt(n_device)),
      port_(opt::nopt(n_port)),
      commfile_(opt::nopt(n_commfile)),
      append_(oc(oc_append)) {}

// Can be called again for each plot. The data file is opened only if it is not open already, and
// end_data clears that flag so that the next plot starts its data anew.
void gnuplot_graphs::open() {
  PLOTGX(0, status_, output_, device_, port_, commfile_, append_, on(OSCOM.OWIDE));
  if (!data_open_ && data_ == "DATA.GNU") {
    PLOTGX(2, status_, data_, data_, data_, data_);
    data_open_ = true;
  }
}

void gnuplot_graphs::data(const std::string& line) { rt::write_record(IOCOM.L83, line); }

// Closes the data unit before handing out the quoted file name, so that the data are complete when
// a plot command refers to them.
std::string gnuplot_graphs::end_data() {
  if (data_open_) rt::close(IOCOM.L83);
  data_open_ = false;
  return gnuplot_quoted(trimmed(data_));
}

void gnuplot_graphs::line(const std::string& text) { rt::write_record(IOCOM.L84, text); }

void gnuplot_graphs::finish(const std::string& caption) {
  // The pause makes gnuplot wait for a key, and has to be written before the closing PLOTGX call.
  if (on(OCOM.OGPAUS)) line("pause -1");
  if (!caption.empty()) set_web_page_entry(find_command(INPCOM.IKOD)->english, caption);
  PLOTGX(1, status_, output_, device_, port_, commfile_, append_, on(OSCOM.OWIDE));
  // Later plots of the command go to the same collecting file.
  append_ = true;
}

}  // namespace vk::robust

namespace vk {
namespace {

using namespace robust;
using namespace est::controller_names;

constexpr int err_rhs = 77010;
// NONPAR's refusals.
constexpr int err_constant = 96010, err_smooth = 96011, err_regressor = 96012,
              err_one_regressor = 96013, err_incovar = 96014, err_skipped = 96015,
              err_not_valid = 96016, err_incovar_short = 96017;
// FLS's refusals: an option it cannot fill, a single observation.
constexpr int err_fls_not_valid = 99016, err_fls_one = 99011;
// A listed variable without data.
constexpr int err_no_data = 18;

std::string opt_word(const char* w) { return ed::A(w, 8); }

}  // namespace

// Works in a fixed order: defaults, options, implied switches, list, sample, outputs, work space,
// data, estimator. A refusal at any step returns at once, so later steps can rely on the earlier
// ones having succeeded.
void ROBC() {
  trace_if("ROBC");
  const int cmd = INPCOM.IKOD;
  const bool robust = cmd == cmd_robust, nonpar = cmd == cmd_nonpar, fls = cmd == cmd_fls;
  if (SCNCOM.NF < 1) return;
  LODCOM.OGCOV = T_;
  LODCOM.OFETCH = F_;
  OLSCOM(oc_mulsig) = T_;
  OLSCOM(oc_anova) = F_;
  OLSCOM(oc_llf) = F_;
  OLSCOM(oc_dlflag) = F_;
  ADDCOM.KSTD = 0;
  ADDCOM.KTRAT = 0;
  ADDCOM.KWT = 0;
  ADDCOM.KPC = 0;

  opt::begin(options);
  // NONPAR starts with the constant off, so finding the switch on after parsing means that it was
  // asked for, which is refused below.
  set_sw(s_constant, !nonpar);
  set_sw(s_dump, on(OSCOM.ODMMP));
  set_sw(s_lae, true);
  set_sw(s_wide, on(OSCOM.OWIDE));
  iopt(shared_opt::i_beg) = DATCOM.IBEG;
  iopt(shared_opt::i_end) = DATCOM.IEND;
  iopt(i_diff) = -9999;
  iopt(i_iteratio) = nonpar ? 0 : 10;
  ropt(r_toleranc) = VK_R(1.2e-7);
  ropt(r_converge) = VK_R(0.01);
  // Being negative, this default falls under the smooth <= 0 test of the LOWESS branch and becomes
  // 0.5 there.
  ropt(r_smooth) = -99999;
  ropt(r_brho) = -99999;
  set_text(OPTCOM.NOPT[n_output - 1], "PLOT");
  set_text(OPTCOM.NOPT[n_commfile - 1], "COMM.GNU");
  // Without options the defaults above stand as they are; they must be set first because parsing
  // overwrites them.
  if (SCNCOM.NOPS > 0) {
    OPTION(options);
    if (on(OCOM.ODONT)) return;
  }
  // Switches imply one another, so the order counts: graphics turns on the gnuplot switch here,
  // and that one turns on the statistics listing further down.
  if (sw(s_graphics)) set_sw(s_gnu, true);
  if (est::name_without_value(options.names.words.data(), options.n_name,
                              " ...ERROR..MISSING RIGHT HAND SIDE OF OPTION..", err_rhs))
    return;
  // Comes after parsing, so HTML output overrides a device given by the user.
  if (on(OCOM.OHTML) || on(OSCOM.OHTM)) set_text(OPTCOM.NOPT[n_device - 1], "png");
  OLSCOM(oc_gnuplot) = lg(sw(s_gnu));
  OLSCOM(oc_append) = lg(sw(s_append));
  if (robust && sw(s_gnu)) set_sw(s_rstat, true);
  std::string method = nopt(n_method);
  std::transform(method.begin(), method.end(), method.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  const bool density = nonpar && sw(s_density);
  // A regression's plots are the residual graphs of the statistics listing.
  if (nonpar && !density && sw(s_gnu)) set_sw(s_rstat, true);
  if (nonpar) {
    // Only a default for now: with a single regressor MULTI becomes NORMAL once K is known.
    if (method.empty()) method = "MULTI";
    if (sw(s_constant)) {
      fail(" ...ERROR..CONSTANT OPTION NOT ALLOWED", err_constant);
      return;
    }
    if (iopt(i_iteratio) < 1) iopt(i_iteratio) = 0;
  }
  const bool lowess = nonpar && method == "LOWESS";
  // Has to precede the test of the list switch below, which in turn switches on the statistics
  // listing.
  if (sw(s_max)) set_sw(s_list, true);

  // The list: regressors, the constant, the dependent variable last (for a
  // density every listed variable, in its order).
  const std::int32_t dep = VLIST(1);
  int nf = SCNCOM.NF;
  if (!density) (void)est::dependent_last(sw(s_constant), nf);
  SCNCOM.NF = nf;
  SCNCOM.ND = dep;
  LODCOM.OFORCE = lg(!sw(s_constant));
  for (int k : {oc_dlag, oc_lm, oc_probit, oc_nof}) OLSCOM(k) = F_;
  OLSCOM(oc_dump) = lg(sw(s_dump));
  OLSCOM(oc_pcov) = lg(sw(s_pcov));
  OLSCOM(oc_pcor) = lg(sw(s_pcor));
  OLSCOM(oc_loglog) = lg(sw(s_loglog));
  OLSCOM(oc_loglin) = lg(sw(s_loglin));
  OLSCOM(oc_linlog) = lg(sw(s_linlog));
  OLSCOM(oc_lininv) = lg(sw(s_lininver));
  OLSCOM(oc_loginv) = lg(sw(s_loginver));
  OLSCOM(oc_max) = lg(sw(s_max));
  OLSCOM(oc_list) = lg(sw(s_list));
  if (sw(s_list)) set_sw(s_rstat, true);
  OLSCOM(oc_rstat) = lg(sw(s_rstat));
  OLSCOM(oc_dn) = lg(sw(s_dn));
  // A scan ends here, with the options and list settled but no sample taken and no output created.
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) return;

  // Sample.
  LODCOM.MBEG = iopt(shared_opt::i_beg);
  LODCOM.MEND = iopt(shared_opt::i_end);
  std::vector<est::list_ref> cols;
  if (!est::checked_list(nf, 0, cmd * 1000 + err_no_data, cols)) return;
  est::sample_rows in_use = est::rows_in_use(cols, LODCOM.MBEG, LODCOM.MEND);
  const std::int64_t N = static_cast<std::int64_t>(in_use.obs.size());
  // Length of the whole range, skipped observations included; LOWESS compares it with N to detect
  // gaps.
  const std::int64_t span = LODCOM.MEND - LODCOM.MBEG + 1;
  LODCOM.NOB = static_cast<std::int32_t>(N);
  // The last column is the dependent variable, so 4 listed columns give K = 3. A density has no
  // dependent variable and counts all of them.
  int K = density ? nf : nf - 1;
  GENCOM.NPARM = K;
  if (nonpar && K == 1 && method == "MULTI") method = "NORMAL";

  // Output variables.
  OCOM.ONVAR = T_;
  const std::int64_t mend = LODCOM.MEND;
  outputs o;
  // As long as the last observation number, not N, because values are stored by observation
  // number.
  o.res = make_output(shared_opt::n_resid, vt_data, mend, 1);
  o.pred = make_output(shared_opt::n_predict, vt_data, mend, 1);
  if (fls) {
    // The standard errors, t-ratios and covariance of a path of
    // coefficients do not exist.
    for (int k : {n_covarian, shared_opt::n_stderr, shared_opt::n_tratio})
      if (given(k)) {
        fail(" ...ERROR.." + opt_word(options.names.words[k - 1]) + " OPTION NOT VALID",
             err_fls_not_valid);
        return;
      }
    // A single coefficient's path fits a data series indexed by observation; several need a matrix
    // with one row for each sample observation.
    o.coef = K == 1 ? make_output(n_coeffic, vt_data, mend, 1)
                    : make_output(n_coeffic, vt_matrix, N * K, K);
  }
  std::vector<real> incovar;
  if (nonpar) {
    for (int k : {n_covarian, shared_opt::n_stderr, shared_opt::n_tratio})
      if (given(k)) {
        fail(" ...ERROR.." + opt_word(options.names.words[k - 1]) + " OPTION NOT VALID",
             err_not_valid);
        return;
      }
    if (!density) {
      o.coef = K == 1 ? make_output(n_coeffic, vt_data, mend, 1)
                      : make_output(n_coeffic, vt_matrix, N * K, K);
      // Sigma and robustness weights share one output slot. Outside LOWESS a given n_sigma takes
      // precedence; under LOWESS it is ignored here.
      const int rw = !lowess && given(n_sigma) ? n_sigma : n_rweights;
      o.rweights = make_output(rw, vt_data, mend, 1);
      o.hatdiag = make_output(n_hatdiag, vt_data, mend, 1);
      o.fcse = make_output(n_fcse, vt_data, mend, 1);
      o.smatrix = make_output(n_smatrix, vt_matrix, N * N, N);
    }
    if (given(n_incovari)) {
      if (lowess) {
        fail(" ...ERROR..INCOVAR  OPTION NOT VALID", err_not_valid);
        return;
      }
      const std::int32_t slot = NAMLOC(nopt(n_incovari));
      if (slot <= 0 || !data_store::has_storage(slot)) {
        fail(" ...ERROR..INCOVAR= VARIABLE NOT VALID", err_incovar);
        return;
      }
      // MULTI needs a packed triangle, the other methods one value per variable: for K = 3, 6
      // elements against 3.
      const int need = method == "MULTI" ? K * (K + 1) / 2 : K;
      if (data_store::length_of(slot) < need) {
        fail(" ...ERROR..INCOVAR= ARRAY HAS TOO FEW ELEMENTS", err_incovar_short);
        return;
      }
      for (int j = 1; j <= need; ++j) incovar.push_back(data_store::get(slot, j));
    }
  }
  if (robust) {
    o.tratio = make_output(shared_opt::n_tratio, vt_matrix, K, 1);
    o.stderr_ = make_output(shared_opt::n_stderr, vt_matrix, K, 1);
    o.coef = make_output(n_coeffic, vt_matrix, K, 1);
    // Packed symmetric storage; widening K first keeps the product from overflowing an int.
    o.cov = make_output(n_covarian, vt_symmetric, std::int64_t(K) * (K + 1) / 2, K);
  }
  if (on(OCOM.ODONT) || !on(OCOM.ONVAR)) return;
  ADDCOM.KSTD = o.stderr_;
  ADDCOM.KTRAT = o.tratio;
  ADDCOM.KPRED = 0;
  ADDCOM.KRES = 0;

  // The previous estimation is gone whatever becomes of this one.
  est::withdraw();
  // Work space: the coefficients and covariance the later commands read,
  // then the data matrix and the estimator's areas.
  const std::int64_t npk = std::int64_t(K) * (K + 1) / 2;
  // Only ROBUST passes its coefficient output, a plain K-vector. The paths of FLS and NONPAR have
  // a value for each observation and do not fit that place.
  std::int64_t pos = est::place_results(ADDCOM.LASADD + 1, K, npk, robust ? o.coef : 0, o.cov);
  ADDCOM.KTEST = pos;
  const std::int64_t NC = std::max<std::int64_t>(nf + 1, nonpar ? 4 : 0);
  std::int64_t need = N * NC;
  // The first term is the simplex tableau, N+5 rows by K+2 columns. With N = 100 and K = 3 these
  // terms add 525 + 400 cells.
  if (robust) need += (N + 5) * (K + 2) + 4 * N;
  if (fls) need += std::int64_t(K) * K * (N + 2) + N * K + 2 * K;
  // The N by N area is counted only when a requested output calls for it, since it soon outgrows
  // everything else.
  if (nonpar && (o.smatrix > 0 || o.fcse > 0 || (!lowess && o.rweights > 0))) need += N * N;
  ADDCOM.NEED = pos + need;
  if (ADDCOM.NEED >= ADDCOM.MAXADD) {
    NOCORE();
    return;
  }
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) return;
  PARMSG();
  INPCOM.LKOD = cmd;
  if (on(OCOM.OPUT)) {
    print_line("");
    print_line(std::string(" ").append(ed::I(N, 8)) +
               " OBSERVATIONS     DEPENDENT VARIABLE = " + ref_name8(dep));
    print_line(" ...NOTE..SAMPLE RANGE SET TO:" + ed::I(LODCOM.MBEG, 7) + "," +
               ed::I(LODCOM.MEND, 7));
    print_line("");
  }
  sample s;
  s.cmd = cmd;
  s.N = N;
  s.K = K;
  s.nf = nf;
  s.obs = std::move(in_use.obs);
  s.cols = cols;
  {
    est::data_matrix dm;
    if (!dm.LOADTT(cols, s.obs, 0, N)) return;
    s.X = std::move(dm.memory());
    // Cuts the storage to exactly N rows by nf columns; the finiteness check below runs over the
    // full vector and relies on this.
    s.X.resize(static_cast<std::size_t>(N * nf));
  }
  if (robust) {
    // At least one degree of freedom must remain, so N = K is refused too.
    if (N <= K) {
      fail(" ...ERROR.." + ed::I(N, 5) + " OBSERVATIONS IS NOT ENOUGH FOR ESTIMATION",
           cmd * 1000 + 14);
      return;
    }
    ROBUST(s, o);
    return;
  }
  if (fls) {
    // One observation has no dynamic errors and no path to smooth.
    if (N < 2) {
      fail(" ...ERROR..AT LEAST 2 OBSERVATIONS ARE REQUIRED", err_fls_one);
      return;
    }
    real delta = ropt(r_delta);
    // Brings delta strictly between 0 and 1: 0 or less becomes 0.5, and 1.5 becomes 0.999.
    if (delta <= 0) delta = VK_R(0.5);
    if (delta >= 1) delta = VK_R(0.999);
    if (on(OCOM.OPUT)) print_line(" SMOOTHING WEIGHT : DELTA =" + ed::G(delta, 10, 3));
    ROBFLS(s, o, delta);
    return;
  }
  // NONPAR: a smoother over no observation, or over an infinite or NaN
  // value, has nothing to report.
  if (N < 1) {
    fail(" ...ERROR.." + ed::I(N, 5) + " OBSERVATIONS IS NOT ENOUGH FOR ESTIMATION",
         cmd * 1000 + 14);
    return;
  }
  for (std::size_t i = 0; i < s.X.size(); ++i)
    if (!isfinite(s.X[i])) {
      // The columns lie one after another, so i modulo N is the sample row. With N = 10, element
      // 23 is row 3 counted from 0, reported under its observation number.
      fail(non_finite_message("DATA AT OBSERVATION" + ed::I(s.obs[i % std::size_t(N)], 8)),
           cmd * 1000 + err_non_finite);
      return;
    }
  // Only the dependent variable is left, so K is 0. A density may have a single variable, as that
  // variable is itself the subject.
  if (!density && nf == 1) {
    fail(" ...ERROR..A REGRESSOR IS REQUIRED", err_regressor);
    return;
  }
  real smooth = ropt(r_smooth);
  if (lowess) {
    if (N < span) {
      fail(" ...ERROR..SKIPPED OBSERVATIONS NOT ALLOWED", err_skipped);
      return;
    }
    if (nf > 2) {
      fail(" ...ERROR..ONLY ONE REGRESSOR ALLOWED", err_one_regressor);
      return;
    }
    // Covers the unset default as well as a zero or negative value from the user.
    if (smooth <= 0) smooth = VK_R(0.5);
    if (smooth > 1) {
      fail(" ...ERROR..SMOOTH= OPTION INVALID", err_smooth);
      return;
    }
    if (on(OCOM.OPUT)) {
      print_line(" NONPARAMETRIC SMOOTHING USING LOWESS METHOD");
      print_line(" SMOOTH PARAMETER=" + ed::F(smooth, 8, 5) + "     ITERATIONS=" +
                 ed::I(iopt(i_iteratio), 2) + "     DELTA=" + ed::F(ropt(r_delta), 6, 3));
    }
  }
  // Serves all NONPAR methods, the density included. Outside LOWESS, smooth arrives as the raw
  // option value, still -99999 if it was not given.
  LOWESS(s, o, method, smooth, incovar);
}

}  // namespace vk

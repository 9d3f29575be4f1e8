// POOL: pooled cross-section time-series regression. Cross-sections are
// consecutive blocks of the observation range (equal lengths, or marked by
// an index variable); the errors may follow a first-order autoregression
// within each cross-section, have a variance of their own in each, and be
// correlated across cross-sections at the same period. Two-step or
// iterated feasible GLS with the Prais-Winsten first period, pooling by
// least squares, fixed effects, and the panel-corrected covariance.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/gls/family_common.hpp"
#include "engine/commands/gls/gls.hpp"
#include "engine/commands/gls/pool_options.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/parallel_work.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/least_squares_core.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/sandwich.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/estimation/test_statistics.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

using gls::pk;

using shared_opt = est::shared_options<pool_options>;
constexpr int s_dn = pool_options.switches.position("DN"),
              s_same = pool_options.switches.position("SAME"),
              s_full = pool_options.switches.position("FULL"),
              s_rstat = pool_options.switches.position("RSTAT"),
              s_pcov = pool_options.switches.position("PCOV"),
              s_pcor = pool_options.switches.position("PCOR"),
              s_anova = pool_options.switches.position("ANOVA"),
              s_dlag = pool_options.switches.position("DLAG"),
              s_gf = pool_options.switches.position("GF"),
              s_lm = pool_options.switches.position("LM"),
              s_ut = pool_options.switches.position("UT"),
              s_blup = pool_options.switches.position("BLUP"),
              s_mulsig = pool_options.switches.position("MULSIGSQ"),
              s_loglog = pool_options.switches.position("LOGLOG"),
              s_loglin = pool_options.switches.position("LOGLIN"),
              s_linlog = pool_options.switches.position("LINLOG"),
              s_corcoef = pool_options.switches.position("CORCOEF"),
              s_restrict = pool_options.switches.position("RESTRICT"),
              s_hetcov = pool_options.switches.position("HETCOV"),
              s_ols = pool_options.switches.position("OLS"),
              s_ar1 = pool_options.switches.position("AR1"),
              s_lininver = pool_options.switches.position("LININVER"),
              s_loginver = pool_options.switches.position("LOGINVER"),
              s_fixed = pool_options.switches.position("FIXED");
// NTIME, when given, takes precedence over NCROSS, and the number of cross-sections found is
// written back to the NCROSS option.
constexpr int i_ncross = pool_options.integers.position("NCROSS"),
              i_iter = pool_options.integers.position("ITER"),
              i_maxlag = pool_options.integers.position("*MAXLAG"),
              i_ntime = pool_options.integers.position("NTIME");
// RHO holds -999 when the user gave none. The code tests against -900, so any real coefficient, 0
// included, counts as given.
constexpr int r_rho = pool_options.reals.position("RHO"),
              r_conv = pool_options.reals.position("CONV");
constexpr int n_csindex = pool_options.names.position("CSINDEX");

using namespace est::controller_names;

// $ERR codes of POOL.
constexpr int pe_rhs = 29010, pe_incompatible = 29011, pe_ncross = 29012, pe_list = 29013,
              pe_unequal = 29014, pe_unstable = 29015, pe_singular = 29016, pe_factor = 29017,
              pe_iterations = 29018, pe_lm = 29018, pe_csindex = 29020, pe_lags = 29021,
              pe_one_period = 29022, pe_no_data = 29023, pe_fixed_ar = 29024;

// Ordinary output obeys the output switch. Error lines call print_line directly and so do not
// depend on it.
void out(const std::string& s) {
  if (on(OCOM.OPUT)) print_line(s);
}

// Outside a talking session the error also switches the run to scanning, the state in which
// read_options stops before any data are loaded.
void fail_scan(const std::string& line, int err) {
  gls::refuse(line, err);
  if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
}

// Values five to a line in G13.5.
void five_a_line(const std::vector<real>& v) {
  // Seven values give a line of five and a line of two; an empty vector prints nothing.
  std::string line = " ";
  for (std::size_t j = 0; j < v.size(); ++j) {
    line += ed::G(v[j], 13, 5);
    if ((j + 1) % 5 == 0 || j + 1 == v.size()) {
      out(line);
      line.assign(1, ' ');
    }
  }
}

// Counts in groups of one line: "first - last :" and the values.
void grouped(const std::vector<real>& v, int per, bool integers) {
  const int n = static_cast<int>(v.size());
  for (int a = 1; a <= n; a += per) {
    const int b = std::min(n, a + per - 1);
    std::string line = a == b ? ed::I(a, 6) + std::string(7, ' ') + " :   "
                              : ed::I(a, 6) + " -" + ed::I(b, 5) + " :   ";
    for (int j = a; j <= b; ++j)
      line += integers ? ed::I(static_cast<std::int64_t>(v[j - 1]), 6) : ed::G(v[j - 1], 13, 5);
    out(line);
  }
}

// The division of the rows into cross-sections. Each one occupies consecutive rows from start[i]
// on, Ti[i] of them, and the loops over periods rely on that.
struct panel {
  int N = 0, NOB = 0, K = 0, V = 0;
  bool balanced = true;
  // Exact for a balanced panel only. In an unbalanced one it is the truncated average (11 rows in
  // 3 cross-sections give 3), so loops there must run to Ti[i].
  int T = 0;                   // NOB / N
  std::vector<int> Ti, start;  // periods and first row (0-based) of each cross-section
};

// The pooled estimator on data X (NOB x V, the dependent variable last).
struct pooled {
  // A copy of the panel, so it must be assigned after cross_sections has filled in the blocks.
  panel p;
  std::vector<real> X;  // current (transformed) data
  // Borrowed, not owned: the data stay with the run and must outlive this object. reload starts
  // from them each time, so they must remain untransformed.
  const gls::model_data* raw = nullptr;
  bool fixed = false, full = false, ols = false, ar1 = false, same = false, corcoef = false;
  bool hetcov = false, dn = false, dump = false, ut = false, blup = false;
  // 0 means plain least squares, 1 the two-step estimate, and more than 1 the limit on the
  // iterations.
  int iter = 1;
  real conv = VK_R(0.001), xrho = -999;
  std::vector<real> rho, sigma, L;      // L: upper factor of PHI^-1 (FULL)
  const restriction_set* rs = nullptr;  // RESTRICT: imposed on every regression

  // Rows count from 0 and columns from 1, unlike model_data::at, where both count from 1. With 20
  // rows, x(3, 2) is element 23.
  real& x(int r, int c) { return X[static_cast<std::size_t>(c - 1) * p.NOB + r]; }

  // Fresh data; the within transformation under FIXED.
  void reload(bool within) {
    // Replaces X completely, which undoes an earlier filter or weighting. Without this step a
    // second transform would be applied on top of the first.
    X = raw->x;
    if (!within) return;
    for (int i = 0; i < p.N; ++i)
      for (int c = 1; c <= p.V; ++c) {
        real s = 0;
        for (int t = 0; t < p.Ti[i]; ++t) s += x(p.start[i] + t, c);
        // Each column, the dependent variable included, loses its mean within the cross-section.
        // This removes a constant per cross-section, which is why FIXED runs without a constant
        // term.
        const real m = s / p.Ti[i];
        for (int t = 0; t < p.Ti[i]; ++t) x(p.start[i] + t, c) -= m;
      }
  }

  // The transformation of every block over columns [c1, c2] of data Y (in
  // place): the autoregressive filter with the Prais-Winsten first
  // period, then the division by sigma or the combination with L.
  void transform(std::vector<real>& Y, int ncols, bool with_rho, bool weights) const {
    // Works on any matrix with the rows of the panel, so the constant, the residuals and the
    // dependent variable can be put through the same steps as X.
    auto y = [&](int r, int c) -> real& { return Y[static_cast<std::size_t>(c - 1) * p.NOB + r]; };
    for (int i = 0; i < p.N; ++i) {
      const int s0 = p.start[i], Ti = p.Ti[i];
      for (int c = 1; c <= ncols; ++c) {
        if (with_rho) {
          const real ri = rho[i];
          // Runs backwards so that the preceding period is still unfiltered when it is used. With
          // rho 0.5 the series 2, 4, 6 becomes 6 - 2 = 4, then 4 - 1 = 3, and last 2 * sqrt(0.75)
          // = 1.73 for the first period.
          for (int t = Ti - 1; t >= 1; --t) y(s0 + t, c) -= ri * y(s0 + t - 1, c);
          y(s0, c) *= sqrt(1 - ri * ri);
        }
        if (weights && !full)
          for (int t = 0; t < Ti; ++t) y(s0 + t, c) /= sigma[i];
      }
    }
    if (weights && full) {
      // Each new value mixes the same period of several cross-sections, so the sums must read the
      // values from before the loop, not ones already overwritten.
      const std::vector<real> before(Y);
      auto b = [&](int r, int c) { return before[static_cast<std::size_t>(c - 1) * p.NOB + r]; };
      for (int i = 0; i < p.N; ++i)
        for (int c = 1; c <= ncols; ++c)
          for (int t = 0; t < p.T; ++t) {
            real s = 0;
            // L is upper triangular, hence j starts at i. The blocks are matched period by period,
            // which needs equal lengths; cross_sections refuses FULL for an unbalanced panel.
            for (int j = i; j < p.N; ++j) s += L[pk(i + 1, j + 1)] * b(p.start[j] + t, c);
            y(p.start[i] + t, c) = s;
          }
    }
  }

  // Least squares of the dependent column on the regressors of X.
  // final: the GLS stage (the restricted-estimation word of the control
  // record is on for it only).
  bool regress(std::vector<real>& b, std::vector<real>& v, real& sse, std::vector<real>& e,
               bool final = false) {
    OLSCOM(oc_rcov) = lg(final && rs != nullptr);
    std::vector<int> regs(static_cast<std::size_t>(p.K));
    for (int j = 1; j <= p.K; ++j) regs[static_cast<std::size_t>(j - 1)] = j;
    // LSREG only reads the matrix: the data are lent to it, not copied.
    est::data_matrix view;
    // X is empty until the memory is moved back after the call. That must happen before any
    // return, or the later steps would read an empty matrix.
    view.adopt(std::move(X), p.NOB, p.V);
    est::ls_fit fit = est::LSREG(view, regs, p.V);
    X = std::move(view.memory());
    if (fit.status != est::ls_status::ok) {
      // Too few observations have no offending column, so 999 is reported as the row.
      const int row = fit.status == est::ls_status::too_few_rows ? 999 : fit.collinear;
      if (fit.status == est::ls_status::too_few_rows)
        print_line(" ...ERROR..FEWER OBSERVATIONS THAN VARIABLES:" + ed::I(p.NOB, 5) +
                   ed::I(p.K, 5));
      else
        INVERR(row);
      print_line(" ...ERROR..FOUND IN ROW" + ed::I(row, 5));
      set_err(pe_singular);
      return false;
    }
    b = fit.b;
    v = fit.v;
    // The restrictions, imposed on the coefficients and their covariance;
    // the residuals follow the restricted coefficients.
    if (rs != nullptr && !impose_at(*rs, b, v)) return false;
    // Computed from b instead of taken from the fit, and on X as it now stands: on filtered or
    // weighted data these are the filtered or weighted residuals.
    residuals(b, e, sse);
    return true;
  }

  // The outcome depends on the state of X. After a reload it gives residuals on the data's own
  // scale, after a transform those of the transformed model, so callers must set X first.
  void residuals(const std::vector<real>& b, std::vector<real>& e, real& sse) {
    e.assign(static_cast<std::size_t>(p.NOB), 0);
    sse = 0;
    for (int r = 0; r < p.NOB; ++r) {
      real s = x(r, p.V);
      for (int j = 1; j <= p.K; ++j) s -= b[static_cast<std::size_t>(j - 1)] * x(r, j);
      e[static_cast<std::size_t>(r)] = s;
      sse += s * s;
    }
  }
};

// One POOL run: the options, the panel, the iterations of the GLS stage,
// the covariance and the result.
struct pool_run {
  // Holds the state that the steps pass on to each other, and they must run in the order used by
  // POOL. After describe_model, m points to members d and rs of this same object, so a run must
  // not be copied or moved from then on.
  gls::model_list ml;
  bool max = false, ut = false, blup = false, fixed = false, print = false;
  // rho_applies is off only for a given rho of 0. phi_full tells whether the off-diagonal elements
  // of PHI were kept.
  bool rho_applies = false, phi_full = false;
  int V = 0, K = 0, N = 0, T = 0, NOB = 0;
  std::int64_t nn = 0, kk = 0;
  gls::model_data d;
  panel P;
  gls::output_slots outs;
  restriction_set rs;
  pooled m;
  // Coefficients (B the accepted ones), covariance, residuals, moments.
  std::vector<real> B, b, v, e, xbar, xvar, cov;
  std::vector<real> phi, pdiag;  // PHI and its diagonal
  std::vector<real> ystar, effects;
  // sse changes its meaning with the stage: of OLS, of the filtered regression, of the GLS stage,
  // and under FIXED finally of the residuals net of the group effects. Each step must read it
  // before the next one replaces it.
  real J = 0, sse = 0, dv = 0, sst_b = 0, sst = 0, raw = 0, llf = 0, detlog = 0;
  bool have_llf = false;

  bool read_options();
  bool load_panel();
  bool cross_sections();
  void describe_model();
  bool first_stage();
  bool iterate();
  bool estimate_rho();
  void panel_variances(int h);
  void lm_tests();
  bool cross_section_sigmas();
  bool factor_phi();
  bool gls_stage();
  bool stage_ends(int h);
  bool panel_corrected_covariance();
  void fixed_effects();
  void report();
};

// The defaults and the options, checked against each other.
bool pool_run::read_options() {
  // Defaults come first, then the user's options, then the settings that one option forces on
  // another. The checks follow that order, because later ones test values that earlier ones have
  // changed.
  ADDCOM.KID = 0;
  opt::begin(pool_options);
  set_sw(shared_opt::s_constant, true);
  set_sw(s_mulsig, true);
  set_sw(shared_opt::s_dump, on(OSCOM.ODMMP));
  set_sw(shared_opt::s_max, on(OSCOM.OMXX));
  set_sw(s_anova, on(OSCOM.OBAT));
  iopt(shared_opt::i_beg) = DATCOM.IBEG;
  iopt(shared_opt::i_end) = DATCOM.IEND;
  iopt(i_iter) = 1;
  ropt(r_rho) = -999;
  ropt(r_conv) = VK_R(0.001);
  LODCOM.OFETCH = F_;
  LODCOM.MEND = -999;
  OLSCOM(20) = F_;
  OLSCOM(oc_nof) = F_;
  GENCOM.NR = 0;
  XLSCOM.RHO = XLSCOM.RHO2 = 0;
  if (SCNCOM.NOPS > 0) {
    OPTION(pool_options);
    if (on(OCOM.ODONT)) return false;
  }
  if (est::missing_name_option(pool_options.n_name) > 0) {
    fail_scan(" ...ERROR..MISSING RIGHT HAND SIDE OF OPTION..********", pe_rhs);
    return false;
  }
  // Removing the group means would turn a constant into a column of zeros and make the regression
  // singular.
  if (sw(s_fixed)) set_sw(shared_opt::s_constant, false);
  // With any_lag false only the same entry is refused, so the dependent variable may appear as a
  // regressor at another lag.
  if (!gls::reorder_list(sw(shared_opt::s_constant), false, ml)) {
    gls::refuse(" ...ERROR..INVALID LIST OF EXOGENOUS VARIABLES", pe_list);
    return false;
  }
  if (iopt(i_maxlag) == 0) iopt(i_maxlag) = ml.maxlag;
  // LM turns on GF and GF turns on RSTAT. The order matters: reversed, LM alone would not reach
  // RSTAT.
  if (sw(s_lm)) set_sw(s_gf, true);
  if (sw(s_gf)) set_sw(s_rstat, true);
  max = sw(shared_opt::s_max);
  OLSCOM(oc_dn) = lg(sw(s_dn));
  copy_print_switches(max, sw(shared_opt::s_dump), sw(s_pcov) || sw(shared_opt::s_dump), sw(s_pcor),
                      sw(s_rstat), sw(shared_opt::s_list));
  OLSCOM(oc_anova) = lg(max || sw(s_anova));
  OLSCOM(oc_gf) = lg(max || sw(s_gf));
  OLSCOM(oc_dlag) = lg(sw(s_dlag));
  OLSCOM(oc_lm) = lg(sw(s_lm));
  OLSCOM(oc_loglog) = lg(sw(s_loglog));
  OLSCOM(oc_loglin) = lg(sw(s_loglin));
  OLSCOM(oc_linlog) = lg(sw(s_linlog));
  OLSCOM(oc_lininv) = lg(sw(s_lininver));
  OLSCOM(oc_loginv) = lg(sw(s_loginver));
  OLSCOM(oc_mulsig) = lg(sw(s_mulsig));
  OLSCOM(oc_dlflag) = lg(ml.dlflag);
  OLSCOM(oc_probit) = F_;
  // The three functional forms exclude one another; any two of them together are refused.
  if ((sw(s_loglog) && (sw(s_loglin) || sw(s_linlog))) || (sw(s_loglin) && sw(s_linlog))) {
    fail_scan(" ...ERROR..INCOMPATIBLE OPTIONS ", pe_incompatible);
    return false;
  }
  const bool rho_given = ropt(r_rho) > -900;
  if (sw(s_fixed)) {
    if (sw(s_same) || sw(s_corcoef) || sw(s_ar1) || (rho_given && fabs(ropt(r_rho)) > VK_R(1e-6))) {
      fail_scan(" ...ERROR..AR1 ERRORS NOT AVAILABLE WITH FIXED", pe_fixed_ar);
      return false;
    }
    // A zero rho makes the later stages skip the autoregressive filter altogether.
    ropt(r_rho) = 0;
  }
  if (sw(s_hetcov)) {
    if (sw(s_restrict)) {
      fail_scan(" ...ERROR..INCOMPATIBLE OPTIONS ", pe_incompatible);
      return false;
    }
    OLSCOM(oc_mulsig) = F_;
    // Must come before the OLS block below, which then sets the iterations and rho to 0. With AR1
    // the filtered regression is kept instead.
    if (!sw(s_ar1)) set_sw(s_ols, true);
  }
  ut = sw(s_ut);
  blup = sw(s_blup);
  if (sw(s_ols)) {
    if (sw(s_ar1) || iopt(i_iter) > 1 || sw(s_corcoef) || sw(s_same) || sw(s_full) ||
        (ropt(r_rho) > -900 && fabs(ropt(r_rho)) > VK_R(1e-6))) {
      fail_scan(" ...ERROR..INCOMPATIBLE OPTIONS ", pe_incompatible);
      return false;
    }
    // With no iterations and rho 0, the stages still run once, but with unit weights and without
    // the filter, which leaves ordinary least squares.
    iopt(i_iter) = 0;
    ropt(r_rho) = 0;
    if (ut || blup) {
      ut = blup = false;
      out(" UT / BLUP OPTIONS IGNORED");
    }
  } else if (ropt(r_rho) > -900 && fabs(ropt(r_rho)) < VK_R(1e-6) && blup) {
    // With rho 0, BLUP would subtract nothing from the residual, so it is the same as UT.
    ut = true;
    blup = false;
    out(" UT SET (BLUP OPTION IGNORED)");
  }
  if (sw(s_ar1) && sw(s_full)) {
    fail_scan(" ...ERROR..INCOMPATIBLE OPTIONS ", pe_incompatible);
    return false;
  }
  // A rho given for every cross-section must keep the first period's scale
  // sqrt(1 - rho^2) real.
  if (ropt(r_rho) > -900 && !(fabs(ropt(r_rho)) < 1)) {
    gls::refuse(" ...ERROR..ESTIMATION FAILED DUE TO UNSTABLE RHO = " + ed::G(ropt(r_rho), 13, 5),
                pe_unstable);
    return false;
  }
  // Taken from the local values, which the checks above may have changed, and not from the
  // switches as written.
  OLSCOM(oc_ut) = lg(ut);
  OLSCOM(oc_blup) = lg(blup);
  LODCOM.MBEG = iopt(shared_opt::i_beg);
  LODCOM.MEND = iopt(shared_opt::i_end);
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) return false;
  return true;
}

// The data, lags within the cross-sections, the output variables and the
// RESTRICT lines.
bool pool_run::load_panel() {
  int nf = ml.nf;
  if (!est::expand_list_columns(nf)) return false;
  V = nf;
  K = V - 1;
  if (!gls::load_model(nf, pe_no_data, d)) return false;
  P.NOB = d.nob;
  P.K = K;
  P.V = V;
  // NTIME= fixes the number of cross-sections by division: 100 rows with NTIME=20 give 5. A
  // remainder is not noticed here but in the later test for equal length.
  P.N = iopt(i_ntime) > 0 ? P.NOB / iopt(i_ntime) : iopt(i_ncross);
  if (P.N < 1) {
    fail_scan(" ...ERROR..NCROSS= OR NTIME= NOT SPECIFIED ", pe_ncross);
    return false;
  }
  N = P.N;
  LODCOM.NOB = P.NOB;
  iopt(i_ncross) = N;
  GENCOM.NPARM = K;
  // Lags are taken within each cross-section of a balanced panel: under
  // SET DELETE the first periods of every cross-section, which have no
  // lagged values, are dropped (the periods counted over the observations
  // kept by skipping); under SET NODELETE they stay, with the pre-sample
  // value 0 for the lag. An unbalanced panel has no fixed period count to
  // drop them by.
  if (ml.maxlag > 0) {
    // An index variable means an unbalanced panel, for which the period count needed below does
    // not exist.
    if (!nopt(n_csindex).empty()) {
      gls::refuse(" ...ERROR..DISTRIBUTED LAGS NOT AVAILABLE", pe_lags);
      return false;
    }
    // The rows are rebuilt from the whole range without the skipped observations, because each
    // cross-section must lose its own first periods and not just the first one.
    std::vector<int> all;
    for (std::int64_t t = LODCOM.MBEG; t <= LODCOM.MEND; ++t)
      if (!est::skipped_observation(t)) all.push_back(static_cast<int>(t));
    const int full = static_cast<int>(all.size());
    if (full % N != 0) {
      gls::refuse(" ...ERROR..TIME-PERIODS NOT OF EQUAL LENGTH", pe_unequal);
      return false;
    }
    // Two cross-sections of 5 periods at observations 1 to 10 with a largest lag of 2 keep
    // observations 3, 4, 5 and 8, 9, 10. The limit on drop covers lags longer than the
    // cross-section: no row is left, and the command ends below.
    const int periods = full / N, drop = on(OSCOM.ODELL) ? std::min(ml.maxlag, periods) : 0;
    d.rows.clear();
    for (int i = 0; i < N; ++i)
      for (int p = drop; p < periods; ++p)
        d.rows.push_back(all[static_cast<std::size_t>(i * periods + p)]);
    d.nob = static_cast<int>(d.rows.size());
    // These two values tell the loader where each cross-section begins, so they must be set before
    // the reload that computes the lags.
    d.periods = periods - drop;
    d.first_period = drop;
    if (d.nob < 1) {
      gls::refuse(" ...ERROR..YOU DO NOT HAVE ENOUGH OBSERVATIONS", pe_no_data);
      return false;
    }
    gls::reload(d);
    // The row count changes with the dropped periods, so the copies of it must follow before sizes
    // are derived from it.
    P.NOB = d.nob;
    LODCOM.NOB = P.NOB;
  }
  fixed = sw(s_fixed);
  // Counted in 64 bits: NCROSS= may be as large as an option takes.
  const std::int64_t n = N;
  // K coefficients, then one rho and one sigma per cross-section, and one group effect under
  // FIXED. K = 3 and 10 cross-sections give 23, or 33 with the effects. The vector put together in
  // report must have this length.
  const std::int64_t ncoef_saved = K + (fixed ? 3 : 2) * n;
  const gls::output_names names = gls::shared_output_names<pool_options>();
  nn = n * (n + 1) / 2;
  kk = std::int64_t(K) * (K + 1) / 2;
  // The N x N areas are needed for FULL and a printed PHI only.
  const bool phi_space = sw(s_full) || N <= 8 || max || sw(s_pcov) || sw(shared_opt::s_dump);
  // With a diagonal PHI only N words are asked for: 10000 cross-sections need 10000 instead of
  // 50,005,000.
  const std::int64_t npanel = phi_space ? nn : N;
  std::int64_t extra =
      (n + 1) + std::int64_t(P.NOB + 1) * (V + 1) + 2 * V + std::max(npanel, kk) + npanel;
  if (sw(s_hetcov)) {
    extra += 2 * std::int64_t(P.NOB) + 2;
    if (iopt(i_ntime) < N) extra += std::int64_t(K) * (P.NOB + 1);
  }
  if (!gls::make_outputs(names, LODCOM.MEND, ncoef_saved, K, K, extra, pe_no_data, outs))
    return false;
  INPCOM.LKOD = cmd_pool;
  PARMSG();
  // RESTRICT lines, read now and imposed on every regression.
  if (sw(s_restrict)) {
    if (on(OSCOM.OTALK)) print_line(" TYPE RESTRICT COMMANDS, WHEN FINISHED TYPE: END");
    // The lines are read once and kept in rs. regress imposes them at each stage, so the user is
    // not asked again in the iterations.
    if (!collect_restrictions(K, true, rs)) return false;
  }
  return cross_sections();
}

// The cross-sections: equal blocks of NCROSS=, or the runs of the CS=
// variable in an unbalanced panel.
bool pool_run::cross_sections() {
  // Cross-sections.
  if (nopt(n_csindex).empty()) {
    // The rows are split into equal blocks by position alone, so the data must be sorted by
    // cross-section and by period within it.
    if (P.NOB % N != 0) {
      gls::refuse(" ...ERROR..TIME-PERIODS NOT OF EQUAL LENGTH", pe_unequal);
      return false;
    }
    P.T = P.NOB / N;
    for (int i = 0; i < N; ++i) {
      P.Ti.push_back(P.T);
      P.start.push_back(i * P.T);
    }
  } else {
    P.balanced = false;
    // FULL pairs the residuals of the same period across cross-sections, which has no meaning when
    // the lengths differ.
    if (sw(s_full) || sw(s_restrict)) {
      fail_scan(" ...ERROR..INCOMPATIBLE OPTIONS ", pe_incompatible);
      return false;
    }
    if (iopt(i_ntime) > 0) out(" ...WARNING..NTIME= OPTION IGNORED");
    const std::string cs = nopt(n_csindex);
    const std::int32_t slot = NAMLOC(cs);
    if (slot <= 0 || !data_store::has_storage(slot)) {
      fail_scan(" ...ERROR..MISSING RIGHT HAND SIDE OF OPTION.." + ed::A(cs, 8), pe_rhs);
      return false;
    }
    // The variable is read by observation number up to the end of the sample, so it must be at
    // least that long.
    if (data_store::length_of(slot) < LODCOM.MEND) {
      gls::refuse(" ...ERROR..INVALID CS= VARIABLE", pe_csindex);
      return false;
    }
    real prev = 0;
    for (int r = 0; r < P.NOB; ++r) {
      const real v = data_store::get(slot, d.rows[static_cast<std::size_t>(r)]);
      if (v < 0) {
        gls::refuse(" ...ERROR..INVALID CS= VARIABLE", pe_csindex);
        return false;
      }
      // A new cross-section starts wherever the value changes: 1, 1, 1, 2, 2 gives lengths 3 and 2
      // with first rows 0 and 3. A value that comes back after another one counts as a further
      // cross-section, so the rows must be grouped.
      if (r == 0 || v != prev) {
        // Tested before the new block is added, so the number of blocks cannot pass NCROSS=.
        if (static_cast<int>(P.Ti.size()) == N) {
          gls::refuse(" ...ERROR..NO. CROSS SECTIONS > NCROSS=", pe_csindex);
          return false;
        }
        P.Ti.push_back(0);
        P.start.push_back(r);
      }
      ++P.Ti.back();
      prev = v;
    }
    // Too few blocks is an error as well, since the later loops run over N of them. The message
    // gives the number found.
    if (static_cast<int>(P.Ti.size()) != N) {
      gls::refuse(" ...ERROR..TRY NCROSS=" + ed::I(static_cast<std::int64_t>(P.Ti.size()), 6),
                  pe_csindex);
      return false;
    }
    P.T = P.NOB / N;
  }
  for (int t : P.Ti)
    if (t < 2) {
      if (!sw(s_ols)) {
        gls::refuse(" ...ERROR..WITH T=1 USE OLS OPTION", pe_one_period);
        return false;
      }
      if (sw(s_hetcov)) {
        gls::refuse(" ...ERROR..WITH T=1 HETCOV NOT AVAILABLE", pe_one_period);
        return false;
      }
    }

  return true;
}

// The estimator's settings and the heading.
void pool_run::describe_model() {
  // POOLHA.
  m.p = P;
  m.raw = &d;
  m.fixed = fixed;
  m.full = sw(s_full);
  m.ols = sw(s_ols);
  m.ar1 = sw(s_ar1);
  m.same = sw(s_same);
  m.corcoef = sw(s_corcoef);
  m.hetcov = sw(s_hetcov);
  m.dn = sw(s_dn);
  m.dump = sw(shared_opt::s_dump);
  m.ut = ut;
  m.blup = blup;
  m.iter = iopt(i_iter);
  m.conv = ropt(r_conv);
  m.xrho = ropt(r_rho);
  if (sw(s_restrict)) m.rs = &rs;
  OSCOM.OFULL = lg(m.full);
  print = on(OCOM.OPUT);
  // A given rho is by definition the same for every cross-section and is not estimated, so the
  // correlation form of the estimate has nothing to act on.
  if (m.xrho > -900) {
    if (m.corcoef) {
      print_line(" ...WARNING..CORCOEF OPTION NOT VALID WITH RHO=");
      m.corcoef = false;
    }
    m.same = true;
  }
  T = P.T;
  NOB = P.NOB;
  XLSCOM.ZZ = NOB;
  out(" POOLED CROSS-SECTION TIME-SERIES ESTIMATION");
  out(" " + ed::I(NOB, 6) + " TOTAL OBSERVATIONS");
  out(" " + ed::I(N, 6) + " CROSS-SECTIONS");
  if (P.balanced) {
    out(" " + ed::I(T, 6) + " TIME-PERIODS");
  } else {
    out("");
    out(" UNBALANCED PANELS");
    out(std::string(19, ' ') + "TIME-PERIODS");
    std::vector<real> counts(P.Ti.begin(), P.Ti.end());
    grouped(counts, 8, true);
  }
  out("");
  out(" DEPENDENT VARIABLE = " + ed::A(ref_name8(ml.dep), 8));
  if (m.dn) out("     THE DN OPTION IS IN EFFECT");
}

// The OLS regression and the model assumptions.
bool pool_run::first_stage() {
  // Zeros as the accepted coefficients make the first comparison in stage_ends show a relative
  // change of 1.
  B.assign(static_cast<std::size_t>(K), 0);
  m.reload(fixed);
  gls::column_moments(d, xbar, xvar);
  // The sum of the dependent variable, used in the likelihood when that variable is in logs. It is
  // taken from the untransformed data.
  J = 0;
  for (int r = 0; r < NOB; ++r) J += d.at(r + 1, V);
  sse = 0;
  // A given nonzero rho needs no OLS residuals: iterate filters the data and runs its own first
  // regression.
  if (!(m.xrho > -900 && m.xrho != 0)) {
    if (!m.regress(b, v, sse, e)) return false;
  }
  // The variance divisor of the balanced panel.
  dv = m.dn ? T : T + GENCOM.NR - K - (fixed ? 1 : 0);
  // The divisor is per cross-section: 20 periods and 4 coefficients give 16, or 15 under FIXED.
  // Short panels can make it zero or negative, and then the number of periods is used, as under
  // DN.
  if (dv <= 0) {
    dv = T;
    if (m.iter > 0) {
      m.dn = true;
      OLSCOM(oc_dn) = T_;
      out(" ...WARNING..TOO FEW DEGREES OF FREEDOM, DN OPTION USED");
    }
  }
  if (fixed) {
    out("");
    out(" FIXED EFFECTS ESTIMATION");
  }
  if (m.iter != 0 || m.xrho != 0) {
    out("");
    out(" MODEL ASSUMPTIONS:");
    if (m.corcoef) out("     RHO IS ESTIMATED AS A CORRELATION COEFFICIENT");
    if (m.same && m.xrho > -900)
      out("     SAME FIXED RHO FOR EACH CROSS-SECTION=" + ed::G(m.xrho, 13, 5));
    else if (m.same)
      out("     SAME ESTIMATED RHO FOR EACH CROSS-SECTION");
    else
      out("     DIFFERENT ESTIMATED RHO FOR EACH CROSS-SECTION");
    if (m.iter > 0 && !m.ar1)
      out(m.full ? "     FULL PHI MATRIX - CROSS-SECTION CORRELATION" : "     DIAGONAL PHI MATRIX");
    if (m.iter > 1)
      out(" MAX ITERATIONS =" + ed::I(m.iter, 8) + std::string(9, ' ') +
          "CONVERGENCE TOLERANCE =" + ed::G(m.conv, 14, 5));
    // The OLS coefficients exist only when the regression above was run, so the same condition
    // guards the printing.
    if (m.xrho <= -900 || m.xrho == 0) {
      out("");
      out(" OLS COEFFICIENTS");
      five_a_line(b);
    }
  } else {
    out("");
    out(" POOLING BY OLS");
  }
  if (m.hetcov) {
    out("");
    out(" USING PANEL-CORRECTED COVARIANCE MATRIX");
  }
  return true;
}

// The iterations: rho, PHI, the GLS stage, until the coefficients settle.
bool pool_run::iterate() {
  // Zero rho and unit sigma are neutral in transform, so they leave the data unchanged until
  // estimates replace them.
  m.rho.assign(static_cast<std::size_t>(N), 0);
  m.sigma.assign(static_cast<std::size_t>(N), 1);
  cov.assign(static_cast<std::size_t>(kk), 0);
  // True also when rho was not given, because -999 differs from 0.
  rho_applies = m.xrho != 0;
  for (int h = 1;; ++h) {
    // Reads e as residuals on the data's own scale: those of OLS in the first round, afterwards
    // those made at the end of the loop.
    if (!estimate_rho()) return false;
    // b. First stage on the autocorrelation-transformed data.
    if (rho_applies) {
      // The data are loaded again before filtering. The regression then replaces e by the filtered
      // residuals, from which panel_variances builds PHI.
      m.reload(fixed);
      m.transform(m.X, V, true, false);
      if (!m.regress(b, v, sse, e)) return false;
    }
    panel_variances(h);
    if (!cross_section_sigmas() || !factor_phi() || !gls_stage()) return false;
    // On this exit X and e are left in the state of the GLS stage, which
    // panel_corrected_covariance expects.
    if (stage_ends(h)) return true;
    // The next rho must come from unweighted, unfiltered residuals of the accepted coefficients,
    // so the transformation is undone first.
    m.reload(fixed);
    real s2 = 0;
    m.residuals(B, e, s2);
    out("");
    out(" ITERATION" + ed::I(h, 5) + "     COEFFICIENTS");
    five_a_line(B);
  }
}

// a. Autocorrelation coefficients.
bool pool_run::estimate_rho() {
  if (m.xrho <= -900) {
    real A0 = 0, A1 = 0, A01 = 0;
    for (int i = 0; i < N; ++i) {
      real S0 = 0, S1 = 0, S01 = 0;
      const int s0 = P.start[i];
      // Starts at the second period, so no product joins the last row of one cross-section to the
      // first row of the next.
      for (int t = 1; t < P.Ti[i]; ++t) {
        S0 += e[s0 + t - 1] * e[s0 + t - 1];
        S1 += e[s0 + t] * e[s0 + t];
        S01 += e[s0 + t] * e[s0 + t - 1];
      }
      // The regression form can exceed 1 and the correlation form cannot. Residuals 1, 2, 4 give
      // sums 5, 20 and cross product 10: 10 / 5 = 2 as a regression, 10 / sqrt(100) = 1 as a
      // correlation. Residuals that are all zero give 0.
      m.rho[i] = m.corcoef ? (S0 * S1 > 0 ? S01 / sqrt(S0 * S1) : 0) : (S0 > 0 ? S01 / S0 : 0);
      A0 += S0;
      A1 += S1;
      A01 += S01;
    }
    // The common value is formed from the pooled sums, not as the mean of the separate
    // coefficients, so cross-sections with larger residuals count for more.
    const real rbar = m.corcoef ? (A0 * A1 > 0 ? A01 / sqrt(A0 * A1) : 0) : (A0 > 0 ? A01 / A0 : 0);
    out("");
    out(" RHO VECTOR");
    five_a_line(m.rho);
    if (!m.same) {
      // transform takes sqrt(1 - rho^2) and gls_stage its log, so one unstable cross-section ends
      // the command.
      for (real r : m.rho)
        if (fabs(r) >= 1) {
          print_line(" ...ERROR..ESTIMATION FAILED DUE TO UNSTABLE RHO = " + ed::G(r, 13, 5));
          if (fabs(rbar) < 1) print_line("    RERUN WITH OPTION: SAME OR CORCOEF");
          gls::refuse("", pe_unstable);
          return false;
        }
    }
    out("");
    out(" SAME ESTIMATED RHO FOR ALL CROSS-SECTIONS =" + ed::G(rbar, 13, 5));
    if (m.same) {
      if (fabs(rbar) >= 1) {
        gls::refuse(" ...ERROR..ESTIMATION FAILED DUE TO UNSTABLE RHO = " + ed::G(rbar, 13, 5),
                    pe_unstable);
        return false;
      }
      // The separate coefficients have been printed by now and are replaced by the common one for
      // the stages that follow.
      std::fill(m.rho.begin(), m.rho.end(), rbar);
    }
  } else {
    std::fill(m.rho.begin(), m.rho.end(), m.xrho);
  }
  return true;
}

// c. PHI. Its off-diagonal elements are kept only where they are used
// (FULL, or PHI printed); the LM test of a diagonal PHI forms them one at a
// time. h is the stage.
void pool_run::panel_variances(int h) {
  // For a printed PHI, the conditions match those under which cross_section_sigmas prints it;
  // without FULL nothing else reads the off-diagonal part.
  phi_full = m.full || (print && !m.ols && !m.ar1 && (N <= 8 || oc(oc_pcov) || max));
  auto cross = [&](int i, int j) {
    real s = 0;
    for (int t = 0; t < T; ++t) s += e[P.start[i] + t] * e[P.start[j] + t];
    return s;
  };
  pdiag.assign(static_cast<std::size_t>(N), 0);
  phi.assign(phi_full ? static_cast<std::size_t>(nn) : 0, 0);
  if (P.balanced) {
    // Still plain sums of squares here. lm_tests works on these sums, so the division by dv must
    // come after it.
    for (int i = 0; i < N; ++i) pdiag[i] = cross(i, i);
    if (phi_full)
      for (int j = 0; j < N; ++j)
        for (int i = 0; i <= j; ++i) phi[pk(i + 1, j + 1)] = i == j ? pdiag[i] : cross(i, j);
    // Run once, at the first stage, and only where rho is 0, so that the residuals tested are
    // those of OLS.
    if (h == 1 && print && m.xrho == 0) lm_tests();
    for (real& x : pdiag) x /= dv;
    for (real& x : phi) x /= dv;
  } else {
    for (int i = 0; i < N; ++i) {
      real s = 0;
      for (int t = 0; t < P.Ti[i]; ++t) s += e[P.start[i] + t] * e[P.start[i] + t];
      // Each cross-section has its own divisor here: 12 periods and 4 coefficients give 8. If
      // nothing positive is left, or under DN, the number of periods is used.
      real di = GENCOM.NR + P.Ti[i] - K - (fixed ? 1 : 0);
      if (di <= 0 || m.dn) di = P.Ti[i];
      pdiag[i] = s / di;
      if (phi_full) phi[pk(i + 1, i + 1)] = pdiag[i];
    }
  }
}

// The two LM tests; a zero variance skips its test line.
void pool_run::lm_tests() {
  real S = 0;
  for (int i = 0; i < N; ++i) S += pdiag[i];
  if (fabs(S) < VK_R(1e-16)) {
    print_line(" ...ERROR..DIVIDE BY ZERO ERROR FOR LM TESTS");
    set_err(pe_lm);
  } else {
    real lm = 0;
    // Each variance is compared with their mean, so the missing divisor cancels. Sums 1 and 3 have
    // mean 2 and ratios 0.5 and 1.5, which add up to 0.5; with 20 periods the statistic is 0.5 *
    // 10 = 5 with one degree of freedom.
    for (int i = 0; i < N; ++i) lm += (pdiag[i] / (S / N) - 1) * (pdiag[i] / (S / N) - 1);
    lm *= real(T) / 2;
    real cdf = 0;
    out("");
    out(" LM TEST FOR CROSS-SECTION HETEROSKEDASTICITY" + ed::G(lm, 13, 5));
    out(" CHI-SQUARE WITH" + ed::I(N - 1, 8) +
        " D.F.     P-VALUE=" + ed::F(PCHI(lm, N - 1, cdf), 8, 5));
  }
  // Breusch-Pagan: T sum_{i<j} r_ij^2 with r the residual correlations.
  // The sum of all r_ij^2 is the squared norm of E'E for the columns
  // of E scaled to unit length, which equals that of the T x T matrix
  // EE': N T^2 work instead of N^2 T.
  real bp = 0;
  bool zero = false;
  {
    real d1 = -1, d2 = -1;  // the two smallest |phi_ii|
    for (int i = 0; i < N; ++i) {
      const real a = fabs(pdiag[i]);
      if (d1 < 0 || a < d1) {
        d2 = d1;
        d1 = a;
      } else if (d2 < 0 || a < d2) {
        d2 = a;
      }
    }
    // The smallest product of two different variances decides for all pairs, so no search over the
    // pairs is needed.
    zero = N > 1 && d1 * d2 < VK_R(1e-16);
  }
  if (!zero && N > 1) {
    std::vector<real> G(static_cast<std::size_t>(T) * T, 0);
    for (int i = 0; i < N; ++i) {
      // Dividing the product of two residuals by the sum of squares is the same as scaling both to
      // unit length, without a square root. The variances must be nonzero, which the test above
      // has settled.
      const real sc = 1 / pdiag[i];
      const real* ei = &e[static_cast<std::size_t>(P.start[i])];
      for (int t = 0; t < T; ++t) {
        const real et = ei[t] * sc;
        real* g = &G[static_cast<std::size_t>(t) * T];
        for (int u = 0; u <= t; ++u) g[u] += et * ei[u];
      }
    }
    real sum = 0;
    for (int t = 0; t < T; ++t)
      for (int u = 0; u <= t; ++u) {
        const real g = G[static_cast<std::size_t>(t) * T + u];
        // Only the lower triangle of G was filled, so each element off the diagonal counts twice.
        sum += (u == t ? 1 : 2) * g * g;
      }
    // The sum holds N ones from the diagonal and every pair twice. Three cross-sections with all
    // correlations 0.5 give 3 + 6 * 0.25 = 4.5, and (4.5 - 3) / 2 = 0.75, the sum over the three
    // pairs.
    bp = (sum - N) / 2;
  }
  if (zero) {
    print_line(" ...ERROR..DIVIDE BY ZERO ERROR FOR LM TESTS");
    set_err(pe_lm);
  } else if (N > 1) {
    bp *= T;
    real cdf = 0;
    out("");
    out(" BREUSCH-PAGAN LM TEST FOR DIAGONAL COVARIANCE MATRIX" + ed::G(bp, 13, 5));
    const std::int64_t df = std::int64_t(N) * (N - 1) / 2;
    out(" CHI-SQUARE WITH" + ed::I(df, 8) +
        " D.F.     P-VALUE=" + ed::F(PCHI(bp, real(df), cdf), 8, 5));
  }
}

// d. The cross-section standard deviations.
bool pool_run::cross_section_sigmas() {
  m.sigma = pdiag;
  // With unit sigma the weighting in transform divides by 1, so the GLS stage works on data that
  // are at most filtered by rho.
  if (m.ols || m.ar1) {
    std::fill(m.sigma.begin(), m.sigma.end(), 1);
  } else {
    out("");
    out(" VARIANCES (DIAGONAL OF PHI MATRIX)");
    five_a_line(m.sigma);
    for (int i = 0; i < N; ++i) {
      // The negated test also catches a value that is not a number. A zero would later be a
      // divisor and the argument of a log.
      if (!(m.sigma[i] > 0)) {
        print_line(" ...ERROR..ZERO VARIANCE IN CROSS-SECTION" + ed::I(i + 1, 6));
        gls::refuse("", pe_factor);
        return false;
      }
      // The variances have been printed; from here on sigma holds standard deviations, which is
      // what transform divides by and the COEF= vector keeps.
      m.sigma[i] = sqrt(m.sigma[i]);
    }
    if (phi_full && print && (N <= 8 || oc(oc_pcov) || max))
      est::MDUMP(phi, N, est::mdump_plain, {}, " PHI MATRIX");
  }
  return true;
}

// e. FULL: the factor of PHI^-1.
bool pool_run::factor_phi() {
  if (m.full) {
    // Works on a copy, because phi keeps the covariance itself. The copy is inverted and then
    // factored, and either step failing ends the command.
    std::vector<real> inv = phi;
    int fault = 0;
    if (PCHINV(inv.data(), N, fault) != 0) {
      INVERR(fault == 0 ? 1 : fault);
      gls::refuse("", pe_factor);
      return false;
    }
    if (m.dump) est::MDUMP(inv, N, est::mdump_plain, {}, " PHI INVERSE");
    if (PCHOL(inv.data(), N, fault) != 0) {
      INVERR(fault == 0 ? 1 : fault);
      gls::refuse("", pe_factor);
      return false;
    }
    // The diagonal of the factor is replaced by its reciprocal before transform uses L and
    // gls_stage takes the log of it.
    for (int j = 1; j <= N; ++j) inv[pk(j, j)] = 1 / inv[pk(j, j)];
    m.L = inv;
    if (m.dump) est::MDUMP(m.L, N, est::mdump_plain, {}, " L MATRIX");
  }
  return true;
}

// f. The GLS stage, with Buse's weighted mean and the log-determinant.
bool pool_run::gls_stage() {
  // Starts again from the loaded data, since X may still hold the filtered data of the first
  // stage, and applies filter and weights together.
  m.reload(fixed);
  m.transform(m.X, V, rho_applies, true);
  {
    // The column of ones goes through the same transformation as the data, which turns the
    // ordinary mean into Buse's weighted one. Without a rho, two cross-sections of equal length
    // with means 10 and 20 and sigma 1 and 2 give (10 + 20 / 4) / (1 + 1 / 4) = 12.
    std::vector<real> ones(static_cast<std::size_t>(NOB), 1);
    m.transform(ones, 1, rho_applies, true);
    real scy = 0, scc = 0;
    raw = 0;
    for (int r = 0; r < NOB; ++r) {
      scy += ones[r] * m.x(r, V);
      scc += ones[r] * ones[r];
      raw += m.x(r, V) * m.x(r, V);
    }
    const real ybar = scc > 0 ? scy / scc : 0;
    sst_b = 0;
    for (int r = 0; r < NOB; ++r)
      sst_b += (m.x(r, V) - ybar * ones[r]) * (m.x(r, V) - ybar * ones[r]);
    detlog = 0;
    for (int i = 0; i < N; ++i) {
      // Only the first period of each cross-section is scaled by the filter, so its factor enters
      // once, while the weight enters once per period: sigma 2 over 10 periods adds -10 * log 2 =
      // -6.93.
      detlog += log(sqrt(1 - m.rho[i] * m.rho[i]));
      detlog += m.full ? T * log(m.L[pk(i + 1, i + 1)]) : -P.Ti[i] * log(m.sigma[i]);
    }
  }
  if (!m.regress(b, v, sse, e, true)) return false;
  // Keeps the covariance of the last GLS stage, as a further round would use v again for its first
  // regression.
  cov = v;
  if (m.dump) {
    out(" FINAL COEFFICIENTS");
    five_a_line(b);
    out(" FINAL SSE =" + ed::G(sse, 13, 5));
  }
  return true;
}

// Whether the iterations end after stage h (the likelihood set).
bool pool_run::stage_ends(int h) {
  bool converged = true;
  for (int j = 0; j < K; ++j) {
    // The change is relative, except for coefficients below 0.00001 in size, where dividing would
    // blow up small differences. One coefficient above the tolerance is enough to go on.
    const real change = fabs(b[j]) < VK_R(1e-5) ? fabs(B[j] - b[j]) : fabs((B[j] - b[j]) / b[j]);
    if (change > m.conv) converged = false;
  }
  // Accepted only after the comparison, which needs the previous values in B.
  B = b;
  have_llf = sse > 0;
  if (have_llf) {
    llf = -(real(NOB) / 2) * (1 + log(VK_R(6.2831853071796) * sse / NOB)) + detlog;
    // With the dependent variable in logs, the sum of the logs is subtracted to bring the
    // likelihood back to the scale of the original variable. LINLOG leaves that variable alone and
    // gets no correction.
    if (sw(s_loglog) || sw(s_loglin)) llf -= J;
    set_result(rs_llf, llf);
  }
  if (m.dump) {
    out(" DETLOG=" + ed::G(detlog, 13, 5));
    if (have_llf) {
      out("");
      out(" LOG OF THE LIKELIHOOD FUNCTION =" + ed::G(llf, 15, 6));
    }
  }
  // Reaching the limit still counts as an end, not a failure: the warning and the error code are
  // given and the last coefficients are reported. With ITER 0 or 1 one stage is all there is and
  // no warning appears.
  if (converged || h >= m.iter || m.iter <= 1) {
    if (!converged && h >= m.iter && m.iter > 1) {
      out(" ...WARNING..ITERATION LIMIT EXCEEDED");
      set_err(pe_iterations);
    }
    return true;
  }
  return false;
}

// The data in their final transformed state (ystar) and the
// panel-corrected covariance (OLS or AR1: sigma = 1).
bool pool_run::panel_corrected_covariance() {
  // The residuals of the final transformed regression (e) and the data in
  // their transformed state (m.X).
  ystar.assign(static_cast<std::size_t>(NOB), 0);
  // Saved now because the steps below load X again.
  for (int r = 0; r < NOB; ++r) ystar[r] = m.x(r, V);
  if (m.hetcov) {
    std::vector<real> sig(static_cast<std::size_t>(nn), 0);
    if (P.balanced) {
      for (int j = 0; j < N; ++j)
        for (int i = 0; i <= j; ++i) {
          real s = 0;
          for (int t = 0; t < T; ++t) s += e[P.start[i] + t] * e[P.start[j] + t];
          // Divided by the number of periods, without the degrees-of-freedom correction used for
          // PHI.
          sig[pk(i + 1, j + 1)] = s / T;
        }
    } else {
      for (int i = 0; i < N; ++i) {
        real s = 0;
        for (int t = 0; t < P.Ti[i]; ++t) s += e[P.start[i] + t] * e[P.start[i] + t];
        sig[pk(i + 1, i + 1)] = s / P.Ti[i];
      }
    }
    m.reload(fixed);
    // Only the K regressors are filtered. The dependent variable has no part in the covariance,
    // and its column is not read below.
    if (rho_applies) m.transform(m.X, K, true, false);
    std::vector<real> M(static_cast<std::size_t>(kk), 0);
    if (!P.balanced) {
      for (int i = 0; i < N; ++i)
        for (int t = 0; t < P.Ti[i]; ++t) {
          const int r = P.start[i] + t;
          for (int a = 1; a <= K; ++a)
            for (int c = 1; c <= a; ++c)
              M[pk(c, a)] += sig[pk(i + 1, i + 1)] * m.x(r, a) * m.x(r, c);
        }
    } else if (T >= N) {
      // Cholesky factor C of Sigma; X~ = (C (x) I) X, M = X~'X~.
      std::vector<real> C = sig;
      int fault = 0;
      // This route needs T >= N: a covariance formed from T periods has rank T at most, so with
      // more cross-sections than periods it is singular and cannot be factored.
      if (PCHOL(C.data(), N, fault) != 0) {
        INVERR(fault == 0 ? 1 : fault);
        gls::refuse("", pe_factor);
        return false;
      }
      for (int j = 1; j <= N; ++j) C[pk(j, j)] = 1 / C[pk(j, j)];
      std::vector<real> xt(static_cast<std::size_t>(NOB) * K, 0);
      for (int i = 0; i < N; ++i)
        for (int c = 1; c <= K; ++c)
          for (int t = 0; t < T; ++t) {
            real s = 0;
            for (int j = i; j < N; ++j) s += C[pk(i + 1, j + 1)] * m.x(P.start[j] + t, c);
            xt[static_cast<std::size_t>(c - 1) * NOB + P.start[i] + t] = s;
          }
      for (int a = 1; a <= K; ++a)
        for (int c = 1; c <= a; ++c) {
          real s = 0;
          for (int r = 0; r < NOB; ++r)
            s += xt[static_cast<std::size_t>(a - 1) * NOB + r] *
                 xt[static_cast<std::size_t>(c - 1) * NOB + r];
          M[pk(c, a)] = s;
        }
    } else {
      // W_i = sum_j Sigma_ij X_j, M = X'W (one block of W per thread).
      std::vector<real> W(static_cast<std::size_t>(K) * NOB, 0);
#pragma omp parallel for schedule(static) if (static_cast <long long>(N) * N * K * T > \
                                              parallel_work)
      // Each pass writes only the rows of its own cross-section i and reads the shared arrays, so
      // the threads do not collide.
      for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
          const real sij = sig[pk(i + 1, j + 1)];
          for (int c = 1; c <= K; ++c)
            for (int t = 0; t < T; ++t)
              W[static_cast<std::size_t>(c - 1) * NOB + P.start[i] + t] +=
                  sij * m.X[static_cast<std::size_t>(c - 1) * NOB + P.start[j] + t];
        }
      for (int a = 1; a <= K; ++a)
        for (int c = 1; c <= a; ++c) {
          real s = 0;
          for (int r = 0; r < NOB; ++r)
            s += m.x(r, a) * W[static_cast<std::size_t>(c - 1) * NOB + r];
          M[pk(c, a)] = s;
        }
    }
    // The covariance of the last stage goes on both sides of M, so cov must still be the
    // unsandwiched one here.
    cov = est::sandwich(cov, M, K);
  }
  return true;
}

// The group effects of FIXED and the fit sums on the untransformed data.
void pool_run::fixed_effects() {
  // Without FIXED the sums of the GLS stage stand as they are.
  sst = sst_b;
  if (fixed) {
    // Group effects from the untransformed data.
    m.reload(false);
    std::vector<real> u;
    real s2 = 0;
    // The data are now untransformed and have no constant, so these residuals still contain the
    // group effects.
    m.residuals(B, u, s2);
    effects.assign(static_cast<std::size_t>(N), 0);
    for (int i = 0; i < N; ++i) {
      real s = 0;
      for (int t = 0; t < P.Ti[i]; ++t) s += u[P.start[i] + t];
      // The effect is the mean residual of the cross-section: residuals 2, 3, 4 give the effect 3
      // and leave -1, 0, 1.
      effects[i] = s / P.Ti[i];
      for (int t = 0; t < P.Ti[i]; ++t) u[P.start[i] + t] -= effects[i];
    }
    // The within R-square is printed further down and needs the sum from the GLS stage, which is
    // about to be replaced.
    const real sse_gls = sse;
    std::vector<real> yv(static_cast<std::size_t>(NOB));
    for (int r = 0; r < NOB; ++r) yv[r] = d.at(r + 1, V);
    if (m.iter >= 1) {
      // The weights are applied again so that the sums match the weighted regression. The filter
      // is left out, because FIXED always has rho 0.
      m.transform(u, 1, false, true);
      m.transform(yv, 1, false, true);
    }
    sse = 0;
    for (real x : u) sse += x * x;
    // From here e and ystar describe the model with group effects, and report builds its
    // statistics on them.
    e = u;
    out("");
    out(" GROUP EFFECTS");
    grouped(effects, 4, false);
    out("");
    out(" WITHIN TRANSFORMATION: R-SQUARE =" + ed::F(sst_b > 0 ? 1 - sse_gls / sst_b : 0, 7, 4));
    if (m.iter > 0) out(std::string(24, ' ') + "BUSE [1973] DEFINITION");
    // The fit sums on the untransformed dependent variable.
    std::vector<real> ones(static_cast<std::size_t>(NOB), 1);
    if (m.iter >= 1) m.transform(ones, 1, false, true);
    real scy = 0, scc = 0;
    raw = 0;
    for (int r = 0; r < NOB; ++r) {
      scy += ones[r] * yv[r];
      scc += ones[r] * ones[r];
      raw += yv[r] * yv[r];
    }
    const real mean = scc > 0 ? scy / scc : 0;
    sst = 0;
    for (int r = 0; r < NOB; ++r) sst += (yv[r] - mean * ones[r]) * (yv[r] - mean * ones[r]);
    // Paired with the new e, so that the fitted values, formed as y - e, include the group
    // effects.
    ystar = yv;
  }
}

// The fit, the result handed over and the saved variables.
void pool_run::report() {
  // Durbin-Watson and the residual autocorrelation within cross-sections.
  {
    real num = 0, den = 0, dw = 0;
    for (int i = 0; i < N; ++i)
      for (int t = 1; t < P.Ti[i]; ++t) {
        const int r = P.start[i] + t;
        num += e[r] * e[r - 1];
        den += e[r - 1] * e[r - 1];
        dw += (e[r] - e[r - 1]) * (e[r] - e[r - 1]);
      }
    XLSCOM.RHO = den > 0 ? num / den : 0;
    if (sse > 0) set_result(rs_dw, dw / sse);
  }
  // Residuals reported on the scale of the data (UT), with the previous
  // period's residual (BLUP).
  std::vector<real> yout = ystar, eout = e;
  real S = sse;
  // Both options need residuals without weights or filter, hence the fresh data. Under FIXED the
  // within transformation is applied again, so the values are deviations from the group means.
  if (ut || blup) {
    m.reload(fixed);
    real s2 = 0;
    std::vector<real> plain;
    m.residuals(B, plain, s2);
    for (int r = 0; r < NOB; ++r) yout[r] = m.x(r, V);
    eout = plain;
    if (blup)
      for (int i = 0; i < N; ++i)
        for (int t = 1; t < P.Ti[i]; ++t) {
          const int r = P.start[i] + t;
          // Reads the previous residual from plain, which stays unchanged while eout is written.
          // The first period of each cross-section keeps its plain residual.
          eout[r] = plain[r] - m.rho[i] * plain[r - 1];
        }
    S = 0;
    for (real x : eout) S += x * x;
  }
  // Degrees of freedom.
  real DF = m.iter != 0 ? dv * N : real(N) * T - K + GENCOM.NR;
  if (fixed && !m.dn) DF = real(N) * T - K - N + GENCOM.NR;
  if (!P.balanced) DF = NOB - K + GENCOM.NR;
  const real seplot = DF != 0 ? sqrt(fabs(S / DF)) : 0;
  if (m.dump) {
    est::MDUMP(cov, K, est::mdump_plain, {}, " COVARIANCE MATRIX");
    out(" SSE(V)=" + ed::G(sse, 15, 8));
  }
  OLSCOM(oc_llf) = F_;
  if (sw(s_ols)) {
    out("");
    out(" R-SQUARE =" + ed::F(sst > 0 ? 1 - sse / sst : 0, 7, 4));
  } else {
    out("");
    out(" BUSE [1973] R-SQUARE =" + ed::F(sst > 0 ? 1 - sse / sst : 0, 7, 4) + std::string(6, ' ') +
        "BUSE RAW-MOMENT R-SQUARE =" + ed::F(raw > 0 ? 1 - sse / raw : 0, 7, 4));
  }
  std::vector<real> b_all = B;
  // The order is fixed: coefficients, rho, sigma, then the group effects. The printer shows the
  // first K, and the total must equal the length reserved in load_panel.
  b_all.insert(b_all.end(), m.rho.begin(), m.rho.end());
  b_all.insert(b_all.end(), m.sigma.begin(), m.sigma.end());
  if (fixed) b_all.insert(b_all.end(), effects.begin(), effects.end());
  gls::fit_sums fs;
  fs.sse = sse;
  fs.sst = sst;
  fs.raw = raw;
  fs.df = DF;
  fs.seplot = seplot;
  fs.n = NOB;
  est::estimation_result res = gls::result_of(cmd_pool, K, V, fs);
  res.fixed_df = DF;
  res.obs = d.rows;
  res.y = yout;
  res.e = eout;
  // Both values are read before the hand-over and put back after it, so that they remain those
  // formed within the cross-sections.
  const real rho_resid = XLSCOM.RHO;
  const real dw = TEMCOM.at(rs_dw);
  XLSCOM.XMAXL = have_llf ? llf : result_na;
  // The last argument turns off the printer's own R-square lines, as they have been printed above.
  gls::hand_over(std::move(res), b_all, cov, xbar, xvar, outs, LODCOM.MEND, false);
  XLSCOM.RHO = rho_resid;
  if (have_llf) set_result(rs_llf, llf);
  // With RSTAT on, the Durbin-Watson value that stands after the printing is left alone.
  if (!on(OLSCOM(oc_rstat))) set_result(rs_dw, dw);
}

}  // namespace

void POOL() {
  trace_if("POOL");
  ADDCOM.KWT = 0;
  if (SCNCOM.NF < 1) return;
  const gls::estimation_guard guard;
  // The run stays in this one object until the end, because the estimator inside it keeps pointers
  // to its data and restrictions.
  pool_run run;
  if (!run.read_options() || !run.load_panel()) return;
  run.describe_model();
  // Each step relies on what the one before left in X, e and sse, and a false result has already
  // been reported, so the command just ends.
  if (!run.first_stage() || !run.iterate() || !run.panel_corrected_covariance()) return;
  run.fixed_effects();
  run.report();
}

}  // namespace vk

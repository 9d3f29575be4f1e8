// OLSQ: options, the variable list, the sample, the output variables, the
// data matrix with lags and weights, the Gram-Schmidt solve or the
// Householder method with the exact Durbin-Watson test, fitted values with
// the consistent covariances, stepwise selection of the regressors written
// in parentheses, and the hand-over to the result printer.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/systems/systems.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/large_pages.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/real_arith.hpp"
#include "engine/core/records.hpp"
#include "engine/core/whole_part.hpp"
#include "engine/core/wide_clones.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/least_squares_core.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/result_filler.hpp"
#include "engine/estimation/sandwich.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/estimation/test_statistics.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/numlib/householder_ls.hpp"
#include "engine/numlib/regression_kernels.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/utilities.hpp"
#include "engine/regress/complex_layouts.hpp"
#include "engine/regress/diagnostics.hpp"
#include "engine/regress/estimation.hpp"
#include "engine/regress/exact_durbin_watson.hpp"
#include "engine/regress/influence.hpp"
#include "engine/regress/stepwise.hpp"
#include "engine/session/options.hpp"
#include "engine/session/scan_results.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

// Whether x is nonzero and below 2^-333 (about 5.7e-101) in size; in
// binary128 read off the exponent bits, without a library comparison.
inline bool tiny_value(real x) {
#if VK_INLINE_QUAD_ARITH
  const quad_detail::words bits = quad_detail::split(x);
  return quad_detail::exponent_of(bits) < quad_detail::exp_max / 2 - 333 &&
         !quad_detail::is_zero(bits);
#else
  return (x != 0) & (fabs(x) < VK_R(0x1p-333));
#endif
}

// Whether any of the n values c differs from v (a NaN differs from
// everything), and whether any is tiny.
VK_WIDE_CLONES void scan_values(const real* c, std::int64_t n, real v, bool& differ, bool& tiny) {
#if VK_QUAD
  std::uint64_t d = 0, t = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    d |= static_cast<std::uint64_t>(rdiffer(c[i], v));
    t |= static_cast<std::uint64_t>(tiny_value(c[i]));
  }
#else
  // Selects between reals, which the compiler makes vector compares.
  double d = 0, t = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    const double x = c[i];
    d = x != v ? 1.0 : d;
    t = tiny_value(x) ? 1.0 : t;
  }
#endif
  differ = d != 0;
  tiny = t != 0;
}

// The residuals of n rows held by columns (column j's values from cols[j]
// on; the K regressors first, the dependent variable in column nf) into e,
// each row's fit summed over the regressors in order (the rows side by
// side, in p), and their squares added to sse in row order, which is
// returned.
VK_WIDE_CLONES real block_residuals(const real* const* cols, std::int64_t n, int K, int nf,
                                    const real* b, real* p, real* e, real sse) {
  for (std::int64_t i = 0; i < n; ++i) p[i] = 0;
  for (int j = 0; j < K; ++j) {
    const real* c = cols[j];
    for (std::int64_t i = 0; i < n; ++i) p[i] = radd_mul(p[i], b[j], c[i]);
  }
  const real* y = cols[nf - 1];
  for (std::int64_t i = 0; i < n; ++i) {
    const real r = rsub(y[i], p[i]);
    e[i] = r;
    sse = radd_mul(sse, r, r);
  }
  return sse;
}

// Designs of more rows than this are first solved by the folding solve; when
// the condition estimate of that solve stays below rotation_condition its
// result is kept (its error, about condition^2 eps relative, stays far below
// the printed digits), otherwise the refined Householder solve follows.
constexpr int rotation_rows = 10000;
constexpr real rotation_condition = 1000;

// Whether the Gram-Schmidt rank check (GSREG) is bound to pass on the n by K
// design whose columns, scaled to norms below 1, the Householder solve has
// factored; covp is that solve's packed (A'A)^-1. The check flags column j
// when its squared distance from the span of the earlier columns, over its
// squared norm, falls to 20 eps^2. That ratio is at least
// sigma_min(A)^2 >= 1 / T, T = trace (A'A)^-1, since the columns' norms are
// below 1. Gram-Schmidt computes it with an error of about n K eps cond(A)
// (its backward stability), and cond(A)^2 <= K T; with a factor of 100 to
// spare, that error stays below 1 / (2 T) when T^2 * 200 n K^2 eps <= 1,
// and then the computed ratio, at least 1 / (2 T), lies many orders of
// magnitude above 20 eps^2. T itself is computed to a few units of
// eps cond(A)^2, negligible under the same condition.
bool rank_check_passes(const std::vector<real>& covp, int n, int K) {
  real t = 0;
  for (int j = 1; j <= K; ++j) t += covp[packed_at(j, j)];
  if (!(t > 0) || !isfinite(t)) return false;
  return t * t * (200 * real(n) * K * K * machine().epsilon) <= 1;
}

constexpr option_table<39, 7, 9, 19> ols_options{
    {{"MAX",      "CONSTANT", "DUMP",  "LIST",     "RSTAT",    "LOGLOG",   "LOGLIN",   "LINLOG",
      "PCOV",     "PCOR",     "ANOVA", "DN",       "DLAG",     "GF",       "LM",       "RESTRICT",
      "MULSIGSQ", "DWPVALUE", "MISS",  "PLUSH",    "HETCOV",   "NORMALIZ", "INFLUENC", "DFBETAS",
      "REPLICAT", "EXACTDW",  "UT",    "RECURSIV", "WIDE",     "AUXRSQR",  "REALIMAG", "POLAR",
      "GNUPLOT",  "APPEND",   "DLRX",  "LININVER", "LOGINVER", "GRAPHICS", "PILAGS"}},
    {{"BEG", "END", "AUTCOV", "ORDER", "GAP", "NMISS", "NPOP"}},
    {{"RIDGE", "INSIG2", "INDW", "ALPHA", "RHO", "FE", "FX", "PE", "PX"}},
    {{"PREDICT", "RESID", "COEFFICE", "COVARIAN", "TRATIO", "STDERR", "METHOD", "HATDIAG", "IDVAR",
      "OUTPUT", "DEVICE", "PORT", "COMMFILE", "WEIGHT", "INCOEFFI", "PCINFORM", "PCOMPONE",
      "MOMENTS", "INCOVARI"}}};
using shared_opt = est::shared_options<ols_options>;
// 1-based places of the options, as opt:: reads them.
constexpr int s_rstat = ols_options.switches.position("RSTAT"),
              s_loglog = ols_options.switches.position("LOGLOG"),
              s_loglin = ols_options.switches.position("LOGLIN"),
              s_linlog = ols_options.switches.position("LINLOG"),
              s_pcov = ols_options.switches.position("PCOV"),
              s_pcor = ols_options.switches.position("PCOR"),
              s_anova = ols_options.switches.position("ANOVA"),
              s_dn = ols_options.switches.position("DN"),
              s_dlag = ols_options.switches.position("DLAG"),
              s_gf = ols_options.switches.position("GF"),
              s_lm = ols_options.switches.position("LM"),
              s_restrict = ols_options.switches.position("RESTRICT"),
              s_mulsig = ols_options.switches.position("MULSIGSQ"),
              s_dwpvalue = ols_options.switches.position("DWPVALUE"),
              s_miss = ols_options.switches.position("MISS"),
              s_plush = ols_options.switches.position("PLUSH"),
              s_hetcov = ols_options.switches.position("HETCOV"),
              s_normaliz = ols_options.switches.position("NORMALIZ"),
              s_influenc = ols_options.switches.position("INFLUENC"),
              s_dfbetas = ols_options.switches.position("DFBETAS"),
              s_replicat = ols_options.switches.position("REPLICAT"),
              s_exactdw = ols_options.switches.position("EXACTDW"),
              s_ut = ols_options.switches.position("UT"),
              s_recursiv = ols_options.switches.position("RECURSIV"),
              s_wide = ols_options.switches.position("WIDE"),
              s_auxrsqr = ols_options.switches.position("AUXRSQR"),
              s_realimag = ols_options.switches.position("REALIMAG"),
              s_polar = ols_options.switches.position("POLAR"),
              s_gnuplot = ols_options.switches.position("GNUPLOT"),
              s_append = ols_options.switches.position("APPEND"),
              s_dlrx = ols_options.switches.position("DLRX"),
              s_lininver = ols_options.switches.position("LININVER"),
              s_loginver = ols_options.switches.position("LOGINVER"),
              s_graphics = ols_options.switches.position("GRAPHICS"),
              s_pilags = ols_options.switches.position("PILAGS");
constexpr int i_autcov = ols_options.integers.position("AUTCOV"),
              i_order = ols_options.integers.position("ORDER"),
              i_gap = ols_options.integers.position("GAP"),
              i_nmiss = ols_options.integers.position("NMISS"),
              i_npop = ols_options.integers.position("NPOP");
constexpr int r_ridge = ols_options.reals.position("RIDGE"),
              r_insig2 = ols_options.reals.position("INSIG2"),
              r_indw = ols_options.reals.position("INDW"),
              r_alpha = ols_options.reals.position("ALPHA"),
              r_rho = ols_options.reals.position("RHO"), r_fe = ols_options.reals.position("FE"),
              r_fx = ols_options.reals.position("FX"), r_pe = ols_options.reals.position("PE"),
              r_px = ols_options.reals.position("PX");
constexpr int n_coef = ols_options.names.position("COEFFICE"),
              n_covar = ols_options.names.position("COVARIAN"),
              n_method = ols_options.names.position("METHOD"),
              n_hatdiag = ols_options.names.position("HATDIAG"),
              n_idvar = ols_options.names.position("IDVAR"),
              n_output = ols_options.names.position("OUTPUT"),
              n_device = ols_options.names.position("DEVICE"),
              n_port = ols_options.names.position("PORT"),
              n_commfile = ols_options.names.position("COMMFILE"),
              n_weight = ols_options.names.position("WEIGHT"),
              n_incoef = ols_options.names.position("INCOEFFI"),
              n_pcinform = ols_options.names.position("PCINFORM"),
              n_pcompone = ols_options.names.position("PCOMPONE"),
              n_moments = ols_options.names.position("MOMENTS"),
              n_incovar = ols_options.names.position("INCOVARI");

using namespace est::controller_names;

struct wide_guard {
  logical saved = OSCOM.OWIDE;
  ~wide_guard() { OSCOM.OWIDE = saved; }
};

}  // namespace

namespace {

// Stepwise selection on the columns of X (rows 1..nob, leading dimension
// nob + 1): the nf - 1 regressors of the list, the forced ones first and the
// ncand candidates last, then the dependent variable. Each row has been
// multiplied by g, the square root of its weight (all 1 without weights).
// With a constant term the cross products are the weighted ones about the
// weighted means xbar, sum of g^2 (x_i - xbar_i)(x_j - xbar_j). nobs is the
// observation count of the F tests, wsum the sum of the weights g^2. On
// return X, the list, xbar and xvar hold the kept regressors, the constant
// (the column g when there is one) and the dependent variable; nf and k are
// their new counts; b the coefficients (the constant last) and v their
// unscaled packed covariance.
void stepwise_fit(std::vector<real>& X, int nob, int ncand, int& nf, int& k, std::vector<real>& b,
                  std::vector<real>& v, std::vector<real>& xbar, std::vector<real>& xvar,
                  const std::vector<real>& g, int nobs, real wsum) {
  const bool cons = sw(shared_opt::s_constant);
  const auto col = [&](int j) {
    return X.begin() + static_cast<std::ptrdiff_t>(j - 1) * (nob + 1);
  };
  std::vector<real> a(packed_at(nf, nf) + 1, 0), m(nf, 0), d(nf, 0);
  std::vector<std::int32_t> refs(nf);
  for (int j = 1; j <= nf; ++j) {
    m[j - 1] = cons ? xbar[j - 1] : 0;
    refs[j - 1] = VLIST(j);
  }
  for (int j = 1; j <= nf; ++j)
    for (int i = 1; i <= j; ++i) {
      real s = 0;
      auto ci = col(i), cj = col(j);
      for (int t = 0; t < nob; ++t) s += (ci[t] - g[t] * m[i - 1]) * (cj[t] - g[t] * m[j - 1]);
      a[packed_at(i, j)] = s;
    }
  for (int j = 1; j <= nf; ++j) d[j - 1] = a[packed_at(j, j)];
  stepwise_params p;
  p.fe = ropt(r_fe);
  p.fx = ropt(r_fx);
  p.pe = ropt(r_pe);
  p.px = ropt(r_px);
  p.nob = nobs;
  p.constant = cons;
  int n = nf - 1;
  std::vector<real> coef;
  std::vector<int> status, idx;
  STEPW(a, m, d, refs, n, coef, n - ncand, p, status, idx);
  // The kept regressors, the constant and the dependent variable.
  const int kn = n;
  k = kn + (cons ? 1 : 0);
  std::vector<int> from(idx.begin(), idx.begin() + kn);
  std::vector<real> nx(static_cast<std::size_t>(nob + 1) * (k + 1), 0), nbar(k + 2, 0),
      nvar(k + 2, 0);
  std::vector<std::int32_t> nlist(k + 1), nlag(k + 1);
  for (int j = 1; j <= k + 1; ++j) {
    int o = j <= kn ? from[j - 1] : (j == k + 1 ? nf : 0);
    auto dst = nx.begin() + static_cast<std::ptrdiff_t>(j - 1) * (nob + 1);
    if (o == 0) {  // the constant
      std::copy(g.begin(), g.begin() + nob, dst);
      nbar[j - 1] = 1;
      nvar[j - 1] = 0;
      nlist[j - 1] = est::constant_code();
      nlag[j - 1] = 0;
    } else {
      std::copy(col(o), col(o) + nob, dst);
      nbar[j - 1] = xbar[o - 1];
      nvar[j - 1] = xvar[o - 1];
      nlist[j - 1] = VLIST(o);
      nlag[j - 1] = VLAG(o);
    }
  }
  b.assign(k, 0);
  v.assign(static_cast<std::size_t>(k) * (k + 1) / 2, 0);
  for (int j = 1; j <= kn; ++j) {
    b[j - 1] = coef[j - 1];
    for (int i = 1; i <= j; ++i) v[packed_at(i, j)] = a[packed_at(i, j)];
  }
  if (cons) {
    // Intercept from the means; its covariance column is -V xbar and its
    // variance xbar' V xbar + 1/(sum of the weights).
    real b0 = xbar[nf - 1], q = 0;
    for (int j = 1; j <= kn; ++j) {
      b0 -= b[j - 1] * nbar[j - 1];
      real c = 0;
      for (int l = 1; l <= kn; ++l) c += a[packed_at(j, l)] * nbar[l - 1];
      v[packed_at(j, k)] = -c;
      q += nbar[j - 1] * c;
    }
    b[k - 1] = b0;
    v[packed_at(k, k)] = q + 1 / wsum;
  }
  X = std::move(nx);
  nf = k + 1;
  xbar = std::move(nbar);
  xvar = std::move(nvar);
  for (int j = 1; j <= nf; ++j) {
    VLIST(j) = nlist[j - 1];
    VLAG(j) = nlag[j - 1];
  }
  SCNCOM.NF = nf;
}

}  // namespace

namespace {

// The state of one OLSQ or IMLS run, from the options to the saved series.
// Each step returns false when the command ends there.
struct ols_run {
  int k = 1;  // 1: OLSQ; 2: IMLS, complex series as pairs of real and imaginary parts
  int cmd = cmd_olsq;
  real xmiss = 0;
  std::string method;
  int ncand = 0;  // regressors written in parentheses
  bool stepwise = false, dlrx = false, hh = false;
  std::int32_t dep = 0;
  int nf = 0, K = 0;
  std::int32_t wslot = 0, kid = 0, kpc = 0;
  std::vector<int> pc_cols;
  std::vector<est::list_ref> cols;
  std::vector<int> rows;
  int nrows = 0, halves = 1, nob = 0;
  std::int64_t mend = 0, npk = 0, room = 0, extra = 0;
  std::int32_t kres = 0, kpred = 0, ktrat = 0, kstd = 0, kcoefv = 0, kcovv = 0, khat = 0;
  est::data_matrix dm;
  // blocked: the matrix is read back from the scratch file; streamed: a
  // plain fit reads its rows from the variables, a block at a time, and the
  // matrix is built only if the folding solve does not settle the fit.
  bool blocked = false, streamed = false;
  // The means and deviation sums of a blocked matrix's columns.
  est::column_moments moments{0};
  // A streamed matrix: the fit folded in the pass that takes the means, and
  // whether the deviation sums wait for the residuals' pass.
  est::ls_fit prefit;
  bool prefitted = false, spread_later = false;
  est::estimation_info::complex_list pairs;  // IMLS: the list of pairs, for FCAST
  std::vector<real> X, w, xbar, xvar, yobs;
  real zz = 0, swt = 0;
  // Polynomial inverse lags: the regression runs on the inverse-lag columns
  // of the observations after the eighth; W3 keeps the loaded data.
  static constexpr int pil_skip = 8;
  bool pil = false;
  int nf_list = 0, nob_loaded = 0;
  inverse_lag_layout ilag;
  std::vector<real> W3;
  // The fit: the kept (weighted) regressors, the coefficients and their
  // unscaled covariance.
  std::vector<int> regressors;
  std::vector<real> X0, b, v;
  real sse_free = -1;  // the unrestricted sum of squares of a restricted fit
  bool published = false;

  real& Xat(int i, int j) { return X[static_cast<std::size_t>(j - 1) * (nob + 1) + (i - 1)]; }
  real X0at(int i, int j) const {
    return X0[static_cast<std::size_t>(j - 1) * (nob + 1) + (i - 1)];
  }

  bool read_options();
  bool arrange_list();
  bool check_components();
  bool prepare_outputs();
  bool load_data();
  void weigh_rows();
  void deviation_sums(const real* const* cols, std::int64_t first, std::int64_t n,
                      std::vector<real>& dsum) const;
  bool inverse_lag_columns();
  bool solve();
  bool solve_normal();
  void solve_stepwise();
  bool solve_householder();
  bool solve_refined();
  bool finish();
  void report(real sse, bool restricted, std::vector<real> yout, std::vector<real> eout);
  void components_back();
  void collinear(int column);
  bool take(est::ls_fit fit);
};

// A regressor that is a linear combination of the earlier ones ends the
// command with one warning naming it.
void ols_run::collinear(int column) {
  fail(" ...WARNING..THIS USUALLY INDICATES PERFECT MULTICOLLINEARITY WITH VARIABLE " +
           ref_name8(VLIST(column)),
       6017);
  est::withdraw();
  ADDCOM.KWT = 0;
  if (on(OSCOM.OCONT)) OCOM.ODONT = F_;
}

// The coefficients and covariance of a solve of the road; false after a
// collinear regressor.
bool ols_run::take(est::ls_fit fit) {
  if (fit.status == est::ls_status::collinear) {
    collinear(fit.collinear);
    return false;
  }
  b = std::move(fit.b);
  v = nob == K ? std::vector<real>(npk, 0) : std::move(fit.v);
  return true;
}

// The defaults, the options and the solution method they select.
bool ols_run::read_options() {
  opt::begin(ols_options);
  set_sw(shared_opt::s_max, on(OSCOM.OMXX));
  set_sw(shared_opt::s_constant, true);
  set_sw(shared_opt::s_dump, on(OSCOM.ODMMP));
  set_sw(s_anova, on(OSCOM.OBAT));
  set_sw(s_gf, on(OSCOM.OBAT));
  set_sw(s_mulsig, true);
  set_sw(s_normaliz, true);
  set_sw(s_wide, on(OSCOM.OWIDE));
  iopt(shared_opt::i_beg) = DATCOM.IBEG;
  iopt(shared_opt::i_end) = DATCOM.IEND;
  iopt(i_order) = 1;
  for (int r = r_fe; r <= r_px; ++r) ropt(r) = -1;
  set_text(OPTCOM.NOPT[n_method - 1], "GS");
  set_text(OPTCOM.NOPT[n_output - 1], "PLOT");
  set_text(OPTCOM.NOPT[n_commfile - 1], "COMM.GNU");

  if (SCNCOM.NF < 1) {
    print_line(std::string(" COMMAND STRUCTURE:") + (k == 2 ? " IMLS " : "  OLS ") +
               "depvar indeps / options");
    SCNCOM.NOPS = 0;
    OPTION(ols_options);
    return false;
  }
  if (SCNCOM.NOPS > 0) {
    OPTION(ols_options);
    if (on(OCOM.ODONT)) return false;
    if (sw(s_pilags)) {
      set_sw(s_pcov, false);
      set_sw(s_pcor, false);
    }
    if (sw(s_hetcov)) set_sw(s_auxrsqr, false);
    if (sw(s_graphics)) set_sw(s_gnuplot, true);
    if (sw(s_exactdw)) set_sw(s_dwpvalue, true);
    if (sw(s_lm) || sw(s_gf)) set_sw(s_rstat, true);
    if (iopt(i_autcov) != 0) set_sw(s_hetcov, true);
  }
  // Regressors written in parentheses are stepwise candidates: the normal
  // equations are swept, without the exact Durbin-Watson test.
  ncand = scanned_group_count();
  stepwise = ncand > 0 && !sw(s_dlrx);
  // Stacked rows: the parenthesised items fill the second half of the rows
  // of the plain regressors they pair with.
  dlrx = sw(s_dlrx) && k == 1;
  if (stepwise) set_sw(s_dwpvalue, false);
  OSCOM.OWIDE = lg(sw(s_wide));
  if (sw(s_replicat)) set_sw(s_ut, true);
  method = nopt(n_method);
  CASECV(method, 1);
  if (sw(s_recursiv)) method = "NORMAL";
  if (given(n_incoef)) method = "NORMAL";
  if (stepwise) method = "NORMAL";
  OLSCOM(oc_append) = lg(sw(s_append));
  OLSCOM(oc_gnuplot) = lg(sw(s_gnuplot));
  if (sw(s_gnuplot)) set_sw(s_rstat, true);
  if (sw(s_dwpvalue)) method = "HH";
  XLSCOM.RIDG = ropt(r_ridge);
  if (XLSCOM.RIDG != 0) method = "NORMAL";
  if (est::name_without_value(ols_options.names.words.data(), ols_options.n_name,
                              " ...ERROR..IN RIGHT HAND SIDE OF OPTION..", 6011, false))
    return false;
  // The Householder method's transformation scales the first row by
  // sqrt(1 - rho^2): a rho outside (-1, 1) is refused before anything is
  // estimated (at |rho| = 1 the first row would vanish while the exact
  // distribution still counted it).
  hh = method == "HH";
  if (hh && !(fabs(ropt(r_rho)) < 1)) {
    fail(" ...ERROR..IN RIGHT HAND SIDE OF OPTION..RHO", 6011);
    return false;
  }
  // A solution method the command does not know is refused.
  if (method != "GS" && method != "NORMAL" && method != "HH") {
    fail(" ...ERROR..IN RIGHT HAND SIDE OF OPTION..METHOD", 6011);
    return false;
  }
  return true;
}

// The list: regressors, constant, dependent variable last; the print
// switches; the combinations of options refused.
bool ols_run::arrange_list() {
  // A complex regression takes its series in pairs, the dependent pair first.
  // Stacked rows need a plain regressor for every parenthesised item.
  const int nplain = SCNCOM.NF - 1 - ncand;
  if (((stepwise || dlrx) && scanned_in_group(1)) || (dlrx && ncand > nplain) ||
      (k == 2 && (stepwise || SCNCOM.NF % 2 != 0))) {
    fail(" ...ERROR..SYNTAX ERROR", 1016);
    return false;
  }
  if (stepwise && sw(s_restrict)) {
    fail(" ...ERROR..RESTRICT AND RIDGE OPTIONS NOT ALLOWED", 6015);
    return false;
  }
  const std::int32_t deps[2] = {VLIST(1), k == 2 ? VLIST(2) : 0};
  const std::int32_t deplags[2] = {VLAG(1), k == 2 ? VLAG(2) : 0};
  dep = deps[0];
  std::int64_t maxlag = 0;
  for (int d = 0; d < k; ++d) maxlag = std::max(maxlag, est::decode_ref(deps[d], deplags[d]).lag);
  for (int i = k + 1; i <= SCNCOM.NF; ++i) {
    const est::list_ref ri = est::decode_ref(VLIST(i), VLAG(i));
    maxlag = std::max(maxlag, ri.lag);
    if (ri.distribution != 0) OLSCOM(oc_dlflag) = T_;
    for (int d = 0; d < k; ++d)
      if (VLIST(i) == deps[d] && VLAG(i) == deplags[d]) {
        fail(" ..ERROR..VARIABLE " + ref_name8(deps[d]) + " IS ON BOTH SIDES OF EQUATION", 6010);
        return false;
      }
    VLIST(i - k) = VLIST(i);
    VLAG(i - k) = VLAG(i);
  }
  if (k == 2 && on(OLSCOM(oc_dlflag))) {
    fail(" ...ERROR..INCOMPATIBLE OPTIONS ", 6012);
    return false;
  }
  // Inverse lags replace the polynomial restrictions of the lag groups.
  if (sw(s_pilags)) OLSCOM(oc_dlflag) = F_;
  if (stepwise || dlrx) {
    // Forced (plain) regressors first, then the candidates (parenthesised
    // items), each in written order.
    std::vector<std::pair<std::int32_t, std::int32_t>> forced, cand;
    for (int i = 2; i <= SCNCOM.NF; ++i)
      (scanned_in_group(i) ? cand : forced).emplace_back(VLIST(i - 1), VLAG(i - 1));
    int at = 0;
    for (const auto* g : {&forced, &cand})
      for (const auto& [ref, lag] : *g) {
        ++at;
        VLIST(at) = ref;
        VLAG(at) = lag;
      }
  }
  for (int d = 0; d < k; ++d) {
    VLIST(SCNCOM.NF - k + 1 + d) = est::constant_code();
    VLAG(SCNCOM.NF - k + 1 + d) = 0;
  }
  LODCOM.OFORCE = lg(!sw(shared_opt::s_constant));
  if (sw(shared_opt::s_constant) && !stepwise) SCNCOM.NF += k;
  if (SCNCOM.NF < k + 1) {
    fail(" ...ERROR..INSUFFICIENT NUMBER OF VARIABLES SPECIFIED", 6013);
    return false;
  }
  for (int d = 0; d < k; ++d) {
    VLIST(SCNCOM.NF - k + 1 + d) = deps[d];
    VLAG(SCNCOM.NF - k + 1 + d) = deplags[d];
  }
  SCNCOM.ND = dep;
  nf = SCNCOM.NF;
  if (on(OSCOM.ODELL)) iopt(shared_opt::i_beg) += maxlag;
  if (given(n_weight)) {
    wslot = NAMLOC(nopt(n_weight));
    if (wslot <= 0) {
      fail(" ...ERROR..IN RIGHT HAND SIDE OF OPTION..WEIGHT", 6011);
      return false;
    }
    ADDCOM.KWT = wslot;
  }
  // MAX stays the printer's own word here (every optional table).
  copy_print_switches(false, sw(shared_opt::s_dump), sw(s_pcov), sw(s_pcor), sw(s_rstat),
                      sw(shared_opt::s_list));
  OLSCOM(oc_max) = lg(sw(shared_opt::s_max));
  OLSCOM(oc_loginv) = lg(sw(s_loginver));
  OLSCOM(oc_loglog) = lg(sw(s_loglog));
  OLSCOM(oc_loglin) = lg(sw(s_loglin));
  OLSCOM(oc_linlog) = lg(sw(s_linlog));
  OLSCOM(oc_lininv) = lg(sw(s_lininver));
  if (stepwise && on(OLSCOM(oc_dlflag))) {
    fail(" ...ERROR..RESTRICT AND RIDGE OPTIONS NOT ALLOWED", 6015);
    return false;
  }
  if (int(sw(s_loglog)) + int(sw(s_loglin)) + int(sw(s_linlog)) > 1 ||
      (method == "HH" && (sw(s_restrict) || sw(s_hetcov) || on(OLSCOM(oc_dlflag))))) {
    fail(" ...ERROR..INCOMPATIBLE OPTIONS ", 6012);
    return false;
  }
  // Combinations that have no meaning together: the inverse lags and the
  // stacked rows replace the rows every one of these works on (polynomial
  // lag restrictions are laid out on the list before stacking), and the
  // rows of a complex regression are no time series for the exact
  // Durbin-Watson test, nor observations of their own for the influence
  // statistics.
  const bool influence = sw(s_influenc) || sw(s_dfbetas) || given(n_hatdiag);
  const bool incompatible =
      (sw(s_pilags) && (given(n_weight) || stepwise || influence)) ||
      (sw(s_dlrx) && (k == 2 || sw(s_pilags) || hh || iopt(i_autcov) != 0 || influence)) ||
      (dlrx && on(OLSCOM(oc_dlflag))) ||
      (k == 2 && (XLSCOM.RIDG != 0 || sw(s_pilags) || sw(s_dwpvalue) || hh || influence)) ||
      (given(n_pcinform) && (k == 2 || stepwise || dlrx || sw(s_pilags)));
  if (incompatible) {
    fail(" ...ERROR..INCOMPATIBLE OPTIONS ", 6012);
    return false;
  }
  OLSCOM(oc_ut) = lg(sw(s_ut));
  OLSCOM(oc_blup) = F_;
  OLSCOM(oc_anova) = lg(sw(s_anova));
  OLSCOM(oc_dn) = lg(sw(s_dn));
  OLSCOM(oc_dlag) = lg(sw(s_dlag));
  OLSCOM(oc_gf) = lg(sw(s_gf));
  OLSCOM(oc_lm) = lg(sw(s_lm));
  OLSCOM(oc_mulsig) = lg(sw(s_mulsig));
  LODCOM.MBEG = iopt(shared_opt::i_beg);
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) {
    LODCOM.MEND = -999;
    return false;
  }
  LODCOM.MEND = iopt(shared_opt::i_end) == -999 ? DATCOM.IEND : iopt(shared_opt::i_end);
  if (LODCOM.MBEG < 1 || LODCOM.MEND < LODCOM.MBEG) {
    fail(" ...ERROR..SAMPLE RANGE NOT VALID:" + ed::I(LODCOM.MBEG, 7) + "," + ed::I(LODCOM.MEND, 7),
         6014);
    return false;
  }
  return true;
}

// Principal-component regressors: columns of the PCOMPONE= matrix, listed
// after every ordinary regressor, carried back to the variables of the
// PCINFORM= matrix after the first printing.
bool ols_run::check_components() {
  if (!given(n_pcinform)) return true;
  kpc = NAMLOC(nopt(n_pcinform));
  if (kpc <= 0 || !data_store::has_storage(kpc)) {
    fail(" ...ERROR..IN RIGHT HAND SIDE OF OPTION..PCINFORM", 6011);
    return false;
  }
  const std::int32_t kpcomp = given(n_pcompone) ? NAMLOC(nopt(n_pcompone)) : 0;
  if (kpcomp <= 0) {
    fail(" ...ERROR..IN RIGHT HAND SIDE OF OPTION..PCOMPONE", 6011);
    return false;
  }
  const std::int64_t rows_pc =
      data_store::columns_of(kpc) > 4 ? data_store::columns_of(kpc) - 4 : 0;
  for (int j = 1; j < nf; ++j) {
    const std::int32_t code = VLIST(j);
    if (code == est::constant_code()) continue;
    const est::list_ref r = est::decode_ref(code, VLAG(j));
    if (r.slot == kpcomp && r.kind != est::ref_kind::column) {
      fail(" ...ERROR..EACH COMPONENT MUST BE LISTED SEPARATELY", 6022);
      return false;
    }
    if (r.slot == kpcomp && r.kind == est::ref_kind::column) {
      if (r.column < 1 || r.column > rows_pc ||
          data_store::length_of(kpc) != rows_pc * (rows_pc + 4)) {
        fail(" ...ERROR..IN RIGHT HAND SIDE OF OPTION..PCINFORM", 6011);
        return false;
      }
      pc_cols.push_back(static_cast<int>(r.column));
    } else if (!pc_cols.empty()) {
      fail(" ...ERROR.." + ref_name8(code) + " MUST BE LISTED BEFORE ANY COMPONENTS", 6021);
      return false;
    }
  }
  if (pc_cols.empty()) {
    fail(" ...ERROR..NO PRINCIPAL COMPONENTS IN REGRESSION", 6023);
    return false;
  }
  return true;
}

// The rows of the sample, the output variables and the room in the work
// array.
bool ols_run::prepare_outputs() {
  // Matrix variables stand for their columns; the sample is checked against
  // every listed variable, and missing values are flagged or reported.
  if (k == 1 && !stepwise && !dlrx && !est::expand_list_columns(nf)) return false;
  K = nf - k + (stepwise && sw(shared_opt::s_constant) ? 1 : 0) - (dlrx ? ncand : 0);
  // Rows of the sample in use: skipped observations left out; lags that
  // reach before the data or hit the missing code drop their row.
  if (!est::checked_list(nf, wslot, 6014, cols)) return false;
  est::sample_rows in_use = est::rows_in_use(cols, LODCOM.MBEG, LODCOM.MEND);
  rows = std::move(in_use.obs);
  const int dropped = in_use.dropped;
  if (dropped > 0 && on(OCOM.OPUT))
    print_line(" ...WARNING.." + ed::I(dropped, 5) +
               " OBSERVATIONS DROPPED: LAGGED VALUES NOT AVAILABLE");
  // A complex regression stacks the real and the imaginary rows, stacked
  // rows their two halves.
  nrows = static_cast<int>(rows.size());
  halves = dlrx ? 2 : k;
  nob = nrows * halves;
  LODCOM.NOB = nob;
  GENCOM.NPARM = K;
  if (nob < K) {
    fail(" ...ERROR.." + ed::I(nob, 5) + " OBSERVATIONS IS NOT ENOUGH FOR ESTIMATION", 6014);
    return false;
  }
  if (iopt(i_npop) > 0 && iopt(i_npop) <= nob) {
    fail(" ...ERROR..NPOP MUST EXCEED THE NUMBER OF OBSERVATIONS", 6019);
    return false;
  }
  // Output variables.
  OCOM.ONVAR = T_;
  mend = LODCOM.MEND;
  kres = make_output(shared_opt::n_resid, halves == 2 ? vt_matrix : vt_data, mend * halves, halves);
  kpred =
      make_output(shared_opt::n_predict, halves == 2 ? vt_matrix : vt_data, mend * halves, halves);
  ktrat = make_output(shared_opt::n_tratio, vt_matrix, K, 1);
  kstd = make_output(shared_opt::n_stderr, vt_matrix, K, 1);
  kcoefv = make_output(n_coef, vt_matrix, K, 1);
  kcovv = make_output(n_covar, vt_symmetric, std::int64_t(K) * (K + 1) / 2, K);
  khat = stepwise ? 0 : make_output(n_hatdiag, vt_data, mend, 1);
  if (on(OCOM.ODONT) || !on(OCOM.ONVAR)) return false;
  if (given(n_idvar)) {
    kid = NAMLOC(nopt(n_idvar));
    if (kid < 0) kid = 0;
  }
  ADDCOM.KID = kid;
  ADDCOM.KRES = kres;
  ADDCOM.KPRED = kpred;
  ADDCOM.KTRAT = ktrat;
  ADDCOM.KSTD = kstd;
  // Coefficient and covariance areas above the variables, unless saved in
  // named variables.
  npk = std::int64_t(K) * (K + 1) / 2;
  std::int64_t pos = est::place_results(ADDCOM.LASADD + 1, K, npk, kcoefv, kcovv);
  ADDCOM.KTEST = pos;
  // The data matrix is held outside the work array; the work array keeps
  // the space the covariance correction needs.
  ADDCOM.NEED = pos + 2 * (nf + 1);
  extra = sw(s_hetcov) ? npk + std::int64_t(K) * K : 0;
  if (extra > 0 && ADDCOM.NEED < ADDCOM.MAXADD && ADDCOM.NEED + extra >= ADDCOM.MAXADD) {
    // The consistent covariance does not fit: the command fails rather than
    // print the ordinary standard errors in its place.
    fail(" ...ERROR..INSUFFICIENT MEMORY TO CORRECT COVARIANCE MATRIX", 6018);
    ADDCOM.KWT = 0;
    return false;
  }
  if (ADDCOM.NEED + extra >= ADDCOM.MAXADD) {
    ADDCOM.NEED += extra;
    NOCORE();
    ADDCOM.KWT = 0;
    return false;
  }
  // Rows of the data matrix the work array has room for. A plain fit whose
  // matrix is taller is solved block by block from the scratch file; the
  // other options need every row at hand.
  const bool blockable = k == 1 && wslot == 0 && !stepwise && !dlrx && method != "HH" &&
                         !sw(s_pilags) && !sw(s_hetcov) && !sw(s_recursiv) && !sw(s_influenc) &&
                         !sw(s_dfbetas) && !given(n_hatdiag);
  const std::int64_t matrix_cols = nf + 1;
  room = (ADDCOM.MAXADD - ADDCOM.NEED - extra) / matrix_cols;
  if (!blockable || room > nob) room = 0;
  PARMSG();
  INPCOM.LKOD = cmd;

  // A negative weight is an error, found before anything is printed.
  if (wslot > 0) {
    for (int t : rows) {
      real x = 0;
      cols.back().value_at(t, x);
      if (x < 0 && !(on(OSCOM.OSMISS) && x == xmiss)) {
        fail(" ...ERROR..NEGATIVE WEIGHT IN OBSERVATION " + ed::I(t, 5), 6020);
        ADDCOM.KWT = 0;
        return false;
      }
    }
  }
  return true;
}

// The heading, the data matrix with the complex pairs or the stacked rows
// laid out, the weights and the means.
bool ols_run::load_data() {
  if (on(OCOM.OPUT)) {
    print_line(std::string(k == 2 ? " IMLS " : "  OLS ") + "ESTIMATION ");
    print_line(" " + ed::I(nob, 9) + " OBSERVATIONS     DEPENDENT VARIABLE= " + ref_name8(dep));
    if (XLSCOM.RIDG != 0) {
      print_line("");
      print_line("  ESTIMATING RIDGE REGRESSION FOR K=" + ed::F(XLSCOM.RIDG, 11, 8));
    }
    print_line(" ...NOTE..SAMPLE RANGE SET TO:" + ed::I(LODCOM.MBEG, 7) + "," +
               ed::I(LODCOM.MEND, 7));
  }
  // Columns 1..K regressors, K+1 dependent; weights aside. The matrix is
  // built in the room the work array has left; taller than that, it goes
  // through the scratch file in blocks.
  {
    std::vector<est::list_ref> load(cols.begin(), cols.begin() + nf);
    // The complex constant is (1, 0): its imaginary half loads as zeros.
    if (k == 2)
      for (int j = 2; j <= nf; j += 2)
        if (load[static_cast<std::size_t>(j - 1)].is_constant())
          load[static_cast<std::size_t>(j - 1)] = est::decode_ref(0, 0);
    streamed = k == 1 && wslot == 0 && !stepwise && !dlrx && method == "GS" && room == 0 &&
               nob > rotation_rows && !sw(s_pilags) && !sw(s_hetcov) && !sw(s_recursiv) &&
               !sw(s_influenc) && !sw(s_dfbetas) && !given(n_hatdiag) && !sw(shared_opt::s_dump) &&
               !on(OSCOM.ODMMP) && !(on(OSCOM.OSMISS) && on(OSCOM.OMSWRN));
    // Blocks on their way to the scratch file give the means and the
    // dependent column, which then need no pass over the file.
    est::data_matrix::block_visit visit;
    if (room > 0 && room < static_cast<std::int64_t>(rows.size())) {
      moments = est::column_moments(nf);
      yobs.assign(rows.size(), 0);
      visit = [this](const est::data_matrix& blk, std::int64_t first, std::int64_t n) {
        moments.add(blk, first, n);
        const real* y = blk.data() + (nf - 1) * blk.block_rows();
        std::copy(y, y + n, yobs.begin() + (first - 1));
      };
    }
    if (streamed) {
      dm.stream(load, rows);
    } else if (!dm.LOADTT(load, rows, room, nob + 1, visit)) {
      ADDCOM.KWT = 0;
      return false;
    }
  }
  blocked = dm.blocked();
  if (!blocked && !streamed) X = std::move(dm.memory());
  // Without a weight every w is 1. The streamed fit, never weighted, has
  // no use for them.
  if (!streamed) w.assign(nob, 1);
  if (wslot > 0) {
    const est::list_ref& wr = cols.back();
    for (int i = 1; i <= nrows; ++i) {
      real x = 0;
      wr.value_at(rows[i - 1], x);
      w[i - 1] = x;
    }
  }
  if (k == 2) {
    // Pairs from the constant on stay coupled under REALIMAG, so that the
    // dependent series keeps its imaginary part; the dependent variable is
    // the first column of its pair.
    const int coupled_from = sw(shared_opt::s_constant) ? nf - 3 : nf - 1;
    pairs = {{}, {}, sw(s_realimag), sw(s_polar), coupled_from};
    for (int j = 1; j <= nf; ++j) {
      pairs.refs.push_back(VLIST(j));
      pairs.lags.push_back(VLAG(j));
    }
    complex_layout(X, nob + 1, nrows, nf, sw(s_realimag), sw(s_polar), coupled_from);
    --nf;
    X.resize(static_cast<std::size_t>(nob + 1) * nf);
    SCNCOM.NF = nf;
    const std::vector<int> once(rows);
    rows.insert(rows.end(), once.begin(), once.end());
    // The weight of an observation weighs its real and its imaginary row.
    std::copy(w.begin(), w.begin() + nrows, w.begin() + nrows);
  }
  if (dlrx) {
    // The parenthesised items' columns go to rows h + 1..2h of the first
    // plain regressors; every other column, the dependent variable's
    // included, and the weights repeat their rows.
    std::int64_t need = 0;
    const int plain = nf - ncand - 1 - (sw(shared_opt::s_constant) ? 1 : 0);
    if (!stack_rows(X, nob + 1, nrows, nf, plain, ncand, ADDCOM.MAXADD - ADDCOM.NEED - 1, need)) {
      ADDCOM.NEED += need;
      NOCORE();
      ADDCOM.KWT = 0;
      return false;
    }
    for (int j = plain + ncand + 1; j <= nf; ++j) {
      VLIST(j - ncand) = VLIST(j);
      VLAG(j - ncand) = VLAG(j);
    }
    nf -= ncand;
    SCNCOM.NF = nf;
    std::copy(w.begin(), w.begin() + nrows, w.begin() + nrows);
    const std::vector<int> once(rows);
    rows.insert(rows.end(), once.begin(), once.end());
    // The stacked rows with the dependent variable's copy, five values to a
    // line.
    if (sw(shared_opt::s_dump) && !on(OCOM.OCRY)) {
      for (int i = 1; i <= nob; ++i) {
        std::string line = " ";
        for (int j = 1; j <= nf + 1; ++j) {
          line += ed::G(Xat(i, std::min(j, nf)), 13, 5);
          if (j % 5 == 0 || j == nf + 1) {
            print_line(line);
            line = " ";
          }
        }
      }
    }
  }
  weigh_rows();
  return true;
}

// The observation counts, the means and sums of squared deviations
// (weighted when weights are given) and the rows times the square roots of
// their weights.
void ols_run::weigh_rows() {
  zz = nob;
  swt = nob;
  XLSCOM.XMAXL = 0;
  if (wslot > 0) {
    int zeros = 0;
    for (int i = 0; i < nob; ++i) {
      if (on(OSCOM.OSMISS) && (w[i] == xmiss || w[i] == 0)) {
        w[i] = 0;
        ++zeros;
        if (on(OSCOM.OMSWRN) && (k == 1 || i < nrows))
          print_line(" ...WARNING..OBSERVATION " + ed::I(rows[i], 5) +
                     " SKIPPED AS WEIGHT IS ZERO OR UNDEFINED");
      }
    }
    zz -= zeros;
    swt = 0;
    for (real x : w) swt += x;
  }
  xbar.assign(nf + 1, 0);
  xvar.assign(nf + 1, 0);
  if (blocked) {
    // Taken while the blocks were written.
    xbar = std::move(moments.xbar);
    xvar = std::move(moments.xvar);
    xbar.resize(nf + 1, 0);
    xvar.resize(nf + 1, 0);
  }
  if (streamed) {
    // The sums of the in-memory loop below, column by column in row order,
    // carried from block to block; the dependent variable kept on the way,
    // whether each regressor's values differ and whether any is tiny, and
    // where the solve would fold the rows, the fold itself, all in one pass.
    reserve_large_pages(yobs, static_cast<std::size_t>(nob));
    yobs.assign(nob, 0);
    std::vector<real> sum(nf, 0), c0(nf, 0);
    std::vector<unsigned> differ(nf, 0), tiny(nf, 0);
    auto first_pass = [&](const est::data_matrix& blk, std::int64_t first, std::int64_t n) {
      const std::vector<const real*> cols = blk.columns();
      // Without a weight every w is 1, whose products are exact: left out.
      if (wslot == 0) {
        est::column_sums(cols.data(), n, nf, sum.data(),
                         [](real s, int, std::int64_t, real x) { return radd(s, x); });
      } else {
        const real* wb = w.data() + (first - 1);
        est::column_sums(cols.data(), n, nf, sum.data(), [wb](real s, int, std::int64_t i, real x) {
          return radd_mul(s, wb[i], x);
        });
      }
      for (int j = 0; j < nf; ++j) {
        const real* c = cols[static_cast<std::size_t>(j)];
        if (j == nf - 1 || VLIST(j + 1) == est::constant_code() || n == 0) continue;
        if (first == 1) c0[j] = c[0];
        bool d = false, t = false;
        scan_values(c, n, c0[j], d, t);
        differ[j] |= static_cast<unsigned>(d);
        tiny[j] |= static_cast<unsigned>(t);
      }
      const real* y = cols[static_cast<std::size_t>(nf - 1)];
      std::copy(y, y + n, yobs.begin() + (first - 1));
    };
    if (!hh && !on(OSCOM.OTRACE)) {
      regressors.resize(static_cast<std::size_t>(K));
      for (int j = 1; j <= K; ++j) regressors[static_cast<std::size_t>(j - 1)] = j;
      prefit = est::LSREG(dm, regressors, nf, false, first_pass);
      prefitted = true;
    } else {
      dm.for_each_block(first_pass);
    }
    for (int j = 0; j < nf; ++j) xbar[j] = swt > 0 ? sum[j] / swt : 0;
    // The deviation sums wait for the residuals' pass when no regressor can
    // come out with a sum of zero: values that differ, none of them nonzero
    // and below 2^-333 in size, lie at least 2^-445 apart, so that one of
    // them deviates from the mean by half that or more, whose square is
    // positive, and so is the sum of the squares. (A NaN differs from
    // everything; its sum is a NaN, never zero.)
    spread_later = true;
    for (int j = 1; j < nf; ++j)
      if (VLIST(j) != est::constant_code() && (differ[j - 1] == 0 || tiny[j - 1] != 0))
        spread_later = false;
    if (!spread_later) {
      std::vector<real> dsum(nf, 0);
      dm.for_each_block([&](est::data_matrix& blk, std::int64_t first, std::int64_t n) {
        deviation_sums(blk.columns().data(), first, n, dsum);
      });
      for (int j = 0; j < nf; ++j) xvar[j] = dsum[j];
    }
  }
  // Without a weight every w is 1, whose products are exact: the sums leave
  // them out (the same values, without binary128's software multiplies).
  const bool unit_weights = wslot == 0;
  for (int j = 1; j <= nf && !blocked && !streamed; ++j) {
    real s = 0;
    if (unit_weights) {
      for (int i = 1; i <= nob; ++i) s = radd(s, Xat(i, j));
    } else {
      for (int i = 1; i <= nob; ++i) s = radd_mul(s, w[i - 1], Xat(i, j));
    }
    real m = swt > 0 ? s / swt : 0;
    real d = 0;
    for (int i = 1; i <= nob; ++i) {
      const real dev = rsub(Xat(i, j), m);
      d = radd_mul(d, unit_weights ? dev : rmul(w[i - 1], dev), dev);
    }
    xbar[j - 1] = m;
    xvar[j - 1] = d;
  }
  if (!streamed && !blocked) {
    yobs.assign(nob, 0);
    for (int i = 1; i <= nob; ++i) yobs[i - 1] = Xat(i, nf);
  }
  if (wslot > 0) {
    if (sw(s_normaliz)) {
      real ratio = swt / zz;
      if (ratio != 1 && ratio > 0) {
        for (int j = 0; j < nf; ++j) xvar[j] /= ratio;
        for (real& x : w) x /= ratio;
      }
    }
    for (int i = 1; i <= nob; ++i) {
      real s = sqrt(fabs(w[i - 1]));
      if (s > 0) XLSCOM.XMAXL += log(s);
      for (int j = 1; j <= nf; ++j) Xat(i, j) *= s;
    }
    if (on(OCOM.OPUT)) print_line(" SUM OF LOG(SQRT(ABS(WEIGHT)))  =" + ed::G(XLSCOM.XMAXL, 13, 5));
    if (sw(s_replicat)) {
      if (on(OCOM.OPUT))
        print_line(" NUMBER OF OBSERVATIONS AFTER REPLICATION =" + ed::I(whole_part(swt), 9));
      XLSCOM.XMAXL = 0;
    }
  }
  if (on(OCOM.OPUT) && on(OSCOM.OWARN)) {
    bool dummy = true;
    for (real y : yobs) dummy = dummy && (y == 0 || y == 1);
    if (dummy)
      print_line(" ...WARNING..DEPENDENT VARIABLE IS DUMMY VARIABLE ...TRY LOGIT or PROBIT");
    for (int j = 1; j < nf; ++j)
      if (!spread_later && xvar[j - 1] == 0 && VLIST(j) != est::constant_code())
        print_line(" ...WARNING..VARIABLE " + ref_name8(VLIST(j)) + " IS A CONSTANT");
  }
}

// The weighted sums of squared deviations from the means of the columns,
// over rows first..first+n-1 (1-based), column j's values from cols[j] on,
// carried on in dsum: column by column in row order.
void ols_run::deviation_sums(const real* const* cols, std::int64_t first, std::int64_t n,
                             std::vector<real>& dsum) const {
  if (wslot == 0) {
    // Every weight 1: its products are exact, left out.
    est::column_sums(cols, n, nf, dsum.data(), [&](real s, int j, std::int64_t, real x) {
      const real dev = rsub(x, xbar[j]);
      return radd_mul(s, dev, dev);
    });
    return;
  }
  const real* wb = w.data() + (first - 1);
  est::column_sums(cols, n, nf, dsum.data(), [&](real s, int j, std::int64_t i, real x) {
    const real dev = rsub(x, xbar[j]);
    return radd_mul(s, rmul(wb[i], dev), dev);
  });
}

// Polynomial inverse lags: the inverse-lag columns replace the loaded ones.
bool ols_run::inverse_lag_columns() {
  pil = sw(s_pilags);
  nf_list = nf;
  nob_loaded = nob;
  if (!pil) return true;
  if (on(OCOM.OPUT)) print_line(" POLYNOMIAL INVERSE LAG");
  if (sw(s_restrict)) {
    fail(" ...ERROR..RESTRICTIONS NOT ALLOWED WITH PILAGS", 0);
    ADDCOM.KWT = 0;
    return false;
  }
  W3 = X;
  std::vector<std::int32_t> refs(nf), lagwords(nf);
  for (int j = 1; j <= nf; ++j) {
    refs[j - 1] = VLIST(j);
    lagwords[j - 1] = VLAG(j);
  }
  std::int64_t need = 0;
  if (!build_inverse_lags(W3, nob, nf, refs, lagwords, pil_skip, ADDCOM.MAXADD - ADDCOM.NEED - 1,
                          ilag, need)) {
    ADDCOM.NEED += need;
    NOCORE();
    ADDCOM.KWT = 0;
    return false;
  }
  if (ilag.cols < 2) {
    fail(" ...ERROR..INSUFFICIENT NUMBER OF VARIABLES SPECIFIED", 6013);
    ADDCOM.KWT = 0;
    return false;
  }
  if (ilag.rows < ilag.cols - 1) {
    fail(" ...ERROR.." + ed::I(ilag.rows, 5) + " OBSERVATIONS IS NOT ENOUGH FOR ESTIMATION", 6014);
    ADDCOM.KWT = 0;
    return false;
  }
  GENCOM.NR = nf - ilag.cols;
  nob = ilag.rows;
  nf = ilag.cols;
  K = nf - 1;
  npk = std::int64_t(K) * (K + 1) / 2;
  X = ilag.X;
  rows.erase(rows.begin(), rows.begin() + pil_skip);
  zz = swt = nob;
  XLSCOM.XMAXL = 0;
  xbar.assign(nf + 1, 0);
  xvar.assign(nf + 1, 0);
  for (int j = 1; j <= nf; ++j) {
    real s = 0;
    for (int i = 1; i <= nob; ++i) s += Xat(i, j);
    const real m = s / nob;
    real d = 0;
    for (int i = 1; i <= nob; ++i) d += (Xat(i, j) - m) * (Xat(i, j) - m);
    xbar[j - 1] = m;
    xvar[j - 1] = d;
  }
  yobs.assign(nob, 0);
  for (int i = 1; i <= nob; ++i) yobs[i - 1] = Xat(i, nf);
  return true;
}

// The solve the method and the options select; b and v hold its fit.
bool ols_run::solve() {
  regressors.resize(static_cast<std::size_t>(K));
  for (int j = 1; j <= K; ++j) regressors[static_cast<std::size_t>(j - 1)] = j;
  // A tall, well-conditioned design is solved by the folding solve in one pass
  // over the rows: the Gram-Schmidt check and the refined Householder solve
  // below cost a copy of the matrix and, per refinement step, n K products
  // in extended precision, which buy nothing when the condition estimate is
  // small.
  est::ls_fit rotation;
  bool rotated = false;
  if (method == "GS" && !stepwise && !hh && !blocked && !dlrx && k == 1 &&
      !sw(shared_opt::s_dump) && nob > rotation_rows) {
    if (prefitted) {
      rotation = std::move(prefit);
    } else if (streamed) {
      rotation = est::LSREG(dm, regressors, nf);
    } else {
      est::data_matrix view;
      view.adopt(std::move(X), nob + 1, nf);
      rotation = est::LSREG(view, regressors, nf);
      X = std::move(view.memory());
    }
    if (rotation.status == est::ls_status::collinear) {
      collinear(rotation.collinear);
      return false;
    }
    rotated = rotation.status == est::ls_status::ok && rotation.condition < rotation_condition;
  }
  // The refined solve needs the whole matrix.
  if (streamed && !rotated) {
    dm.materialize(nob + 1);
    X = std::move(dm.memory());
    streamed = false;
    if (spread_later) {
      std::vector<real> dsum(nf, 0);
      std::vector<const real*> cols(static_cast<std::size_t>(nf));
      for (int j = 0; j < nf; ++j) cols[static_cast<std::size_t>(j)] = X.data() + j * (nob + 1);
      deviation_sums(cols.data(), 1, nob, dsum);
      for (int j = 0; j < nf; ++j) xvar[j] = dsum[j];
      spread_later = false;
    }
  }
  // Copy of the (weighted) regressors for the fitted values, where the
  // solve overwrites the matrix.
  if (rotated)
    X0 = std::move(X);
  else
    X0 = X;
  if (rotated) return take(std::move(rotation));
  if (method == "NORMAL" && !stepwise) return solve_normal();
  if (blocked) return take(est::LSREG(dm, regressors, nf));
  if (stepwise) {
    solve_stepwise();
    return true;
  }
  if (hh) return solve_householder();
  return solve_refined();
}

// The normal equations; a ridge regression with a constant term is solved
// about the means. Coefficients given by INCOEFFI are kept and only their
// covariance is computed.
bool ols_run::solve_normal() {
  est::normal_options no;
  no.ridge = XLSCOM.RIDG;
  int cpos = 0;
  for (int j = 1; j <= K; ++j)
    if (VLIST(j) == est::constant_code()) cpos = j;
  if (no.ridge != 0 && cpos > 0 && !on(LODCOM.OFORCE)) {
    no.constant = cpos;
    no.means = &xbar;
    no.count = zz;
  }
  std::vector<real> fixed;
  if (given(n_incoef)) {
    const std::int32_t slot = NAMLOC(nopt(n_incoef));
    if (slot <= 0 || !data_store::has_storage(slot) || data_store::length_of(slot) < K) {
      fail(" ...ERROR..VARIABLE " + ed::A(nopt(n_incoef), 8) + " IS NOT VALID", 6016);
      ADDCOM.KWT = 0;
      return false;
    }
    for (int j = 1; j <= K; ++j) fixed.push_back(data_store::get(slot, j));
    no.fixed = &fixed;
  }
  est::data_matrix kept;
  if (!blocked) kept.adopt(std::vector<real>(X0), nob + 1, nf);
  return take(est::LSREG_normal(blocked ? dm : kept, regressors, nf, no));
}

// Stepwise selection; the output vectors are sized for every candidate.
void ols_run::solve_stepwise() {
  // The F tests count the observations that carry weight (the replicated
  // count under REPLICAT), as the degrees of freedom of the final fit do.
  std::vector<real> g(nob);
  real wsum = 0;
  for (int i = 0; i < nob; ++i) {
    g[i] = sqrt(fabs(w[i]));
    wsum += g[i] * g[i];
  }
  const real nobs = sw(s_replicat) ? swt : zz;
  const int k_all = K;
  const std::int64_t npk_all = npk;
  stepwise_fit(X0, nob, ncand, nf, K, b, v, xbar, xvar, g,
               static_cast<int>(floor(nobs + VK_R(0.5))), wsum);
  npk = std::int64_t(K) * (K + 1) / 2;
  // The places of the regressors left out hold the missing code.
  for (int j = K + 1; j <= k_all; ++j) {
    store(kcoefv, j, xmiss);
    store(kstd, j, xmiss);
    store(ktrat, j, xmiss);
  }
  for (std::int64_t j = npk + 1; j <= npk_all; ++j) store(kcovv, j, xmiss);
}

// Householder least squares with the exact Durbin-Watson statistic. After a
// transformation with RHO the fit belongs to the transformed rows: they
// replace the kept data, so that the residuals, the fitted values and
// everything printed and saved from them describe the model the statistic
// was taken on.
bool ols_run::solve_householder() {
  std::vector<real> xr(static_cast<std::size_t>(nob) * K), yr(nob);
  for (int j = 1; j <= K; ++j)
    for (int i = 1; i <= nob; ++i) xr[static_cast<std::size_t>(j - 1) * nob + i - 1] = X0at(i, j);
  for (int i = 1; i <= nob; ++i) yr[i - 1] = X0at(i, nf);
  exact_dw_options dwo;
  dwo.order = iopt(i_order);
  dwo.gap = iopt(i_gap);
  dwo.nmiss = iopt(i_nmiss);
  dwo.rho = ropt(r_rho);
  dwo.indw = ropt(r_indw);
  dwo.alpha = ropt(r_alpha);
  dwo.plush = sw(s_plush);
  dwo.dump = sw(shared_opt::s_dump);
  dwo.dwpvalue = sw(s_dwpvalue);
  exact_dw_fit fit;
  if (!HHCON(xr, nob, K, yr, dwo, wslot > 0 ? w : std::vector<real>(), fit)) {
    ADDCOM.KTEST = 0;
    ADDCOM.KWT = 0;
    if (on(OSCOM.OCONT)) OCOM.ODONT = F_;
    return false;
  }
  b = std::move(fit.b);
  v = std::move(fit.v);
  // Without degrees of freedom the sum of squares is rounding noise: the
  // covariance is 0, as in the Gram-Schmidt path, not noise-sized.
  if (nob == K) v.assign(npk, 0);
  for (int j = 1; j <= K; ++j)
    for (int i = 1; i <= nob; ++i)
      X0[static_cast<std::size_t>(j - 1) * (nob + 1) + (i - 1)] =
          fit.x[static_cast<std::size_t>(j - 1) * nob + i - 1];
  for (int i = 1; i <= nob; ++i)
    X0[static_cast<std::size_t>(nf - 1) * (nob + 1) + (i - 1)] = fit.y[i - 1];
  return true;
}

// The estimates come from the Householder solve with iterative refinement,
// which keeps the certified digits on ill-conditioned designs (high-degree
// polynomials) where Gram-Schmidt alone loses several of them; the
// Gram-Schmidt pass checks the rank.
bool ols_run::solve_refined() {
  std::vector<real> a(static_cast<std::size_t>(nob) * K), yv(nob), r(nob), w1(nob + K), wk(nob + K),
      alpha(K), bh(K), covp(npk), ev(nob + K);
  std::vector<int> pivot(K);
  // Columns are brought to norms near 1 by powers of 2 (exact), so that
  // regressors of very different sizes weigh alike in the solve.
  std::vector<int> scale(K, 0);
  for (int j = 1; j <= K; ++j) {
    real ss = 0;
    for (int i = 1; i <= nob; ++i) ss = radd_mul(ss, X0at(i, j), X0at(i, j));
    if (ss > 0) frexp(sqrt(ss), &scale[j - 1]);
    // Times a power of 2: the same correctly rounded value as ldexp.
    const real factor = ldexp(real(1), -scale[j - 1]);
    for (int i = 1; i <= nob; ++i)
      a[static_cast<std::size_t>(j - 1) * nob + i - 1] = rmul(X0at(i, j), factor);
  }
  for (int i = 1; i <= nob; ++i) yv[i - 1] = X0at(i, nf);
  hh_options opt;
  opt.output = false;
  bool ok = true;
  real dw = 0, hsse = 0;
  if (nob >= K) {
    const real sse_saved = XLSCOM.SSE;
    HHLSM(a.data(), nob, K, K, yv.data(), r.data(), ok, w1.data(), dw, alpha.data(), bh.data(),
          wk.data(), pivot.data(), covp.data(), ev.data(), opt, hsse);
    XLSCOM.SSE = sse_saved;
  }
  // The check is left out only where the solve proves it passes, and never
  // where its working rows are printed (DUMP) or its call traced.
  if (nob < K || !ok || !rank_check_passes(covp, nob, K) || sw(shared_opt::s_dump) ||
      on(OSCOM.OTRACE)) {
    int fault = 0;
    GSREG(X.data(), nob + 1, nf, nob + 1, false, fault);
    if (fault != 0) {
      if (fault == 999) {
        set_err(6014);
        OCOM.ODONT = T_;
        est::withdraw();
        ADDCOM.KWT = 0;
        if (on(OSCOM.OCONT)) OCOM.ODONT = F_;
      } else {
        collinear(std::abs(fault));
      }
      return false;
    }
    // The solved data matrix under the DUMP option, ten values to a line.
    if (sw(shared_opt::s_dump)) est::dump_rows(X.data(), nob + 1, nf, nob + 1, 10);
  }
  b.assign(K, 0);
  v.assign(npk, 0);
  if (!ok) {
    // The folding solve of the road, on the kept data.
    est::data_matrix kept;
    kept.adopt(std::vector<real>(X0), nob + 1, nf);
    est::ls_fit fit = est::LSREG(kept, regressors, nf);
    if (fit.status == est::ls_status::ok) {
      b = fit.b;
      if (nob > K) v = fit.v;
    }
  } else {
    for (int j = 1; j <= K; ++j) b[j - 1] = ldexp(bh[j - 1], -scale[j - 1]);
    if (nob > K)
      for (int j = 1; j <= K; ++j)
        for (int i = 1; i <= j; ++i)
          v[packed_at(i, j)] = ldexp(covp[packed_at(i, j)], -scale[i - 1] - scale[j - 1]);
  }
  return true;
}

// After the fit: the restrictions, the residuals, the consistent covariance,
// the inverse lags carried back and a covariance given by INCOVARI; then
// the result published and printed and the series saved.
bool ols_run::finish() {
  // RECURSIV: the recursive coefficient estimates through the sample.
  if (sw(s_recursiv) && !stepwise && !hh)
    recursive_coefficients(X0, nob + 1, nob, K, nf, rows.front());
  // The polynomial-lag restrictions and the RESTRICT lines up to END,
  // imposed on b and its covariance. The Gram-Schmidt fit keeps its
  // unrestricted sum of squares for the F test on the restrictions.
  const bool restricted = sw(s_restrict) || on(OLSCOM(oc_dlflag));
  if (restricted && method == "GS") {
    std::vector<real> yf, ef;
    if (blocked || streamed) {
      sse_free = est::YHATS(dm, regressors, nf, b, yf, ef);
    } else {
      est::data_matrix kept;
      kept.adopt(std::vector<real>(X0), nob + 1, nf);
      sse_free = est::YHATS(kept, regressors, nf, b, yf, ef);
    }
  }
  if (sw(s_restrict) && on(OSCOM.OTALK)) print_line(" ENTER RESTRICT COMMANDS, THEN TYPE END");
  if (restricted && !impose_restrictions(b, v, sw(s_restrict))) {
    ADDCOM.KWT = 0;
    return false;
  }
  // Fitted values and residuals from the kept data; the consistent
  // covariance when asked for.
  std::vector<real> e;
  reserve_large_pages(e, static_cast<std::size_t>(nob));
  e.resize(static_cast<std::size_t>(nob));
  real sse = 0;
  std::vector<real> yfit;
  if (blocked) sse = est::YHATS(dm, regressors, nf, b, yfit, e);
  if (streamed) {
    // The deviation sums left to this pass go along with the residuals.
    std::vector<real> dsum(spread_later ? nf : 0, 0);
    std::vector<real> p;
    dm.for_each_block([&](est::data_matrix& blk, std::int64_t first, std::int64_t n) {
      const std::vector<const real*> cols = blk.columns();
      // Each row's fit summed over the regressors in order, the rows of the
      // block side by side.
      p.resize(static_cast<std::size_t>(n));
      sse = block_residuals(cols.data(), n, K, nf, b.data(), p.data(), e.data() + (first - 1), sse);
      if (spread_later) deviation_sums(cols.data(), first, n, dsum);
    });
    if (spread_later) {
      for (int j = 0; j < nf; ++j) xvar[j] = dsum[j];
      spread_later = false;
    }
  }
  for (int i = 1; i <= nob && !blocked && !streamed; ++i) {
    real p = 0;
    for (int j = 1; j <= K; ++j) p = radd_mul(p, b[j - 1], X0at(i, j));
    real r = rsub(X0at(i, nf), p);  // weighted residual
    e[i - 1] = r;
    sse = radd_mul(sse, r, r);
  }
  if (sw(s_hetcov)) {
    const int L = iopt(i_autcov);
    if (on(OCOM.OPUT)) {
      print_line("");
      print_line(" USING HETEROSKEDASTICITY-CONSISTENT COVARIANCE MATRIX");
      if (L != 0) {
        print_line(" AND AUTOCORRELATION-CONSISTENT MATRIX WITH ORDER=" + ed::I(L, 3));
        print_line(" BY NEWEY-WEST CORRECTION METHOD");
      }
    }
    // The two rows of a complex observation make one score.
    v = est::regression_sandwich(v, X0, nob + 1, nob, K, e, std::abs(L), k);
    OLSCOM(oc_mulsig) = F_;
  }
  // Residuals of the untransformed dependent variable under UT. Rows
  // transformed with RHO mix neighbouring weights, so there the fitted rows
  // are kept as they are.
  const bool unweight = wslot > 0 && on(OLSCOM(oc_ut)) && !(hh && ropt(r_rho) != 0);
  std::vector<real> eout, yout;
  if (!unweight) {
    // The residuals as they are; the observed values are the dependent
    // column as loaded (read off the variables or the scratch file when no
    // matrix is kept).
    eout = std::move(e);
    yfit = {};
    if (blocked || streamed) {
      yout = std::move(yobs);
    } else {
      yout.resize(static_cast<std::size_t>(nob));
      for (int i = 0; i < nob; ++i) yout[i] = X0at(i + 1, nf);
    }
  } else {
    eout.resize(static_cast<std::size_t>(nob));
    yout.resize(static_cast<std::size_t>(nob));
    for (int i = 0; i < nob; ++i) {
      const real s = sqrt(fabs(w[i]));
      if (s > 0) {
        yout[i] = yobs[i];
        eout[i] = e[i] / s;
      } else {
        yout[i] = X0at(i + 1, nf);
        eout[i] = e[i];
      }
    }
  }
  // Inverse lags: back to the coefficients of the list, with the means and
  // deviations of the list's own series over the observations used.
  if (pil) {
    std::vector<real> beta, vbeta;
    inverse_lags_back(ilag, nf_list - 1, b, v, beta, vbeta);
    b = std::move(beta);
    v = std::move(vbeta);
    nf = nf_list;
    K = nf - 1;
    npk = std::int64_t(K) * (K + 1) / 2;
    const auto w3 = [&](int i, int j) {
      return W3[static_cast<std::size_t>(j - 1) * (nob_loaded + 1) + (i - 1)];
    };
    xbar.assign(nf + 1, 0);
    xvar.assign(nf + 1, 0);
    for (int j = 1; j <= nf; ++j) {
      real s = 0;
      for (int i = pil_skip + 1; i <= nob_loaded; ++i) s += w3(i, j);
      const real m = s / nob;
      real d = 0;
      for (int i = pil_skip + 1; i <= nob_loaded; ++i) d += (w3(i, j) - m) * (w3(i, j) - m);
      xbar[j - 1] = m;
      xvar[j - 1] = d;
    }
  }
  // A covariance matrix given by INCOVARI replaces the estimated one.
  if (given(n_incovar)) {
    const std::int32_t slot = NAMLOC(nopt(n_incovar));
    if (slot <= 0 || !data_store::has_storage(slot) || data_store::type_of(slot) != vt_symmetric ||
        data_store::length_of(slot) < npk) {
      fail(" ...ERROR..VARIABLE " + ed::A(nopt(n_incovar), 8) + " IS NOT VALID", 6016);
      ADDCOM.KWT = 0;
      return false;
    }
    for (std::int64_t j = 1; j <= npk; ++j)
      v[static_cast<std::size_t>(j - 1)] = data_store::get(slot, j);
    OLSCOM(oc_mulsig) = F_;
  }
  report(sse, restricted, std::move(yout), std::move(eout));
  return true;
}

// The estimation result published and printed, with the auxiliary R-squares,
// the F test on the restrictions, the influence statistics and the
// coefficients carried back from principal components; the saved series.
void ols_run::report(real sse, bool restricted, std::vector<real> yout, std::vector<real> eout) {
  if (sw(s_replicat)) zz = swt;
  const real df = sw(s_dn) ? zz : zz - K + GENCOM.NR;
  // INSIG2 fixes the variance: the sum of squares follows from it.
  const real sse_shown = ropt(r_insig2) > 0 ? ropt(r_insig2) * df : sse;
  const real sst = xvar[nf - 1];
  est::estimation_result res =
      est::result_of(cmd, K,
                     {.n = zz,
                      .swt = swt,
                      .df = df,
                      .sse = sse_shown,
                      .sst = sst,
                      .raw = sst + (sw(s_normaliz) ? zz : swt) * xbar[nf - 1] * xbar[nf - 1],
                      .seplot = df > 0 ? sqrt(fabs(sse_shown / df)) : VK_R(1.0),
                      .b = b,
                      .v = v,
                      .xbar = xbar,
                      .xvar = xvar,
                      .obs = std::move(rows),
                      // Blocked data: the residual printer reads them back from the
                      // records YHATS left. Otherwise they move into the result, where
                      // the saved series below read them.
                      .y = blocked ? std::vector<real>{} : std::move(yout),
                      .e = blocked ? std::vector<real>{} : std::move(eout)},
                     nf);
  if (blocked) {
    res.scratch_unit = IOCOM.L3;
    res.scratch_block = dm.block_rows();
  }
  res.npop = iopt(i_npop);
  res.weighted = wslot > 0;
  res.idvar = kid;
  res.complex = pairs;
  // The exact statistic stays in $DW unless the residual statistics
  // replace it.
  const real dw_exact = TEMCOM.at(rs_dw);
  const bool ridge = XLSCOM.RIDG != 0;
  est::publish(std::move(res));
  published = true;
  const std::vector<real>& ys = blocked ? yout : est::last_estimation().y;
  const std::vector<real>& es = blocked ? eout : est::last_estimation().e;
  const std::vector<int>& obs = est::last_estimation().obs;
  if (sw(s_auxrsqr) && !stepwise && !ridge && GENCOM.NR <= 0 && !on(LODCOM.OFORCE) &&
      on(OCOM.OPUT)) {
    for (int j = 1; j <= K; ++j) {
      real r = v[packed_at(j, j)] * xvar[j - 1];
      if (r != 0) r = 1 - 1 / r;
      print_line(" R-SQUARE OF " + ref_name8(VLIST(j)) +
                 " ON OTHER INDEPENDENT VARIABLES =" + ed::F(r, 9, 4));
    }
  }
  if (on(OCOM.OPUT) && restricted && sse_free >= 0 && GENCOM.NR != 0) {
    const int q = GENCOM.NR;
    const int d = static_cast<int>(zz - K);
    const real f = ((sse - sse_free) / q) / (sse_free / d);
    const real p = FPROB(f, static_cast<real>(q), static_cast<real>(d));
    set_result(rs_pval, p);
    print_line(" F TEST ON RESTRICTIONS=" + ed::G(f, 13, 5) + " WITH" + ed::I(q, 5) + " AND" +
               ed::I(d, 5) + " DF  P-VALUE=" + ed::F(p, 8, 5));
  }
  OLSOUT(est::last_estimation());
  if (hh && sw(s_dwpvalue) && !on(OLSCOM(oc_rstat))) set_result(rs_dw, dw_exact);
  // Leverage and influence, for a plain fit only.
  if ((sw(s_influenc) || sw(s_dfbetas) || given(n_hatdiag)) && !sw(s_restrict) && !sw(s_hetcov) &&
      wslot == 0 && !stepwise) {
    std::vector<real> xr(static_cast<std::size_t>(nob) * K);
    for (int i = 1; i <= nob; ++i)
      for (int j = 1; j <= K; ++j) xr[static_cast<std::size_t>(i - 1) * K + j - 1] = X0at(i, j);
    influence_statistics(xr, K, obs, es, v, XLSCOM.SSE, XLSCOM.DF, sw(s_influenc), sw(s_dfbetas),
                         khat);
  }
  if (kpc > 0) components_back();
  // Saved series, the missing code where no row was used; the imaginary
  // rows go to the second column.
  if (kres <= 0 && kpred <= 0) return;
  std::vector<int> at(obs.begin(), obs.begin() + nob);
  std::vector<real> fitted(kpred > 0 ? nob : 0);
  for (int i = 0; i < nob; ++i) {
    if (i >= nrows) at[i] += static_cast<int>(mend);
    if (kpred > 0) fitted[i] = ys[i] - es[i];
  }
  est::store_series(kres, mend * halves, at, es);
  est::store_series(kpred, mend * halves, at, fitted);
}

// Component coefficients carried back to the variables, then the
// coefficient section again for them.
void ols_run::components_back() {
  const int npc = static_cast<int>(data_store::columns_of(kpc)) - 4;
  std::vector<real> W(static_cast<std::size_t>(npc) * (npc + 4));
  for (std::int64_t i = 1; i <= static_cast<std::int64_t>(W.size()); ++i)
    W[static_cast<std::size_t>(i - 1)] = data_store::get(kpc, i);
  const bool cons = sw(shared_opt::s_constant);
  const int q = static_cast<int>(pc_cols.size());
  const int p = K - q + 1 - (cons ? 1 : 0);
  const real scale = oc(oc_mulsig) ? TEMCOM.at(rs_sig2) : 1;
  if (on(OCOM.OPUT)) {
    print_line("");
    print_line(" ...NOTE..ORIGINAL COEFFICIENTS TRANSFORMED BACK FROM  COMPONENTS");
  }
  // The estimation stays the one in components (its saved vectors and
  // TEST keep its coefficients); the transformed set is printed only.
  est::estimation_result shown = est::last_estimation();
  PCOMPT(W, npc, p, pc_cols, cons, zz, scale, shown.b, shown.v, shown.xbar, shown.xvar, shown.refs,
         shown.lags);
  shown.ncoef = static_cast<int>(shown.b.size());
  shown.fit.pseudo = false;
  if (oc(oc_dlag)) XLSCOM.DLAGV = shown.v[0];
  print_coefficients(shown);
}

// OLSQ (k = 1) and IMLS (k = 2).
void ols_command(int k) {
  trace_if("OLS");
  ols_run run;
  run.k = k;
  run.cmd = k == 2 ? 91 : cmd_olsq;
  run.xmiss = XLSCOM.XMISS;
  // The words below are the previous estimation's: from here on it is gone,
  // whether or not this one succeeds. The work-array layout (KTEST) is set
  // before the fit, so a command that ends before publishing withdraws it
  // again: nothing after it may read a half-made estimation.
  est::withdraw();
  struct withdraw_unless_published {
    const bool& published;
    ~withdraw_unless_published() {
      if (!published) est::withdraw();
    }
  } outcome{run.published};
  ADDCOM.KWT = 0;
  LODCOM.OFETCH = F_;
  LODCOM.OGCOV = T_;
  OLSCOM(20) = F_;
  OLSCOM(oc_nof) = F_;
  OLSCOM(oc_dlflag) = F_;
  OLSCOM(oc_llf) = T_;
  OCOM.OSYS = F_;
  GENCOM.NR = 0;
  ADDCOM.KCOV = 0;
  ADDCOM.KID = 0;
  XLSCOM.RHO = XLSCOM.RHO2 = 0;
  INPCOM.LKOD = run.cmd;
  wide_guard wide;
  if (!run.read_options() || !run.arrange_list() || !run.check_components() ||
      !run.prepare_outputs() || !run.load_data() || !run.inverse_lag_columns() || !run.solve() ||
      !run.finish())
    return;
  ADDCOM.KWT = 0;
  INPCOM.LKOD = run.cmd;
  if (on(OSCOM.OCONT)) OCOM.ODONT = F_;
}

}  // namespace

void OLS() { ols_command(1); }

void IMLS() { ols_command(2); }

}  // namespace vk

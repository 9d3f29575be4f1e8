// BOX: the Box-Cox regression, the power of the dependent variable (and
// with ALL of the regressors) chosen by maximising the concentrated
// log-likelihood (secant steps on its derivative, a golden-section search,
// a grid, or one given power), and the Box-Tidwell estimation of one power
// for each regressor. The final regression goes to the common printer.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/limdep/limdep.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/report/fit_report.hpp"
#include "engine/estimation/result_filler.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/estimation/test_modes.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/utilities.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

constexpr option_table<24, 5, 6, 10> box_options{
    {{"MAX",      "CONSTANT", "DUMP",  "ALL",  "PCOV", "PCOR",    "LIST", "RSTAT",
      "ACCURACY", "RESTRICT", "IBLUP", "AUTO", "DN",   "TIDWELL", "FULL", "ANOVA",
      "GF",       "UT",       "LM",    "II",   "BLUP", "DROP",    "MISS", "MBC"}},
    {{"BEG", "END", "NMISS", "GAP", "XXXXXX"}},
    {{"LAMBDA", "LAMS", "LAME", "LAMI", "RHO", "LIMIT"}},
    {{"PREDICT", "RESIDUAL", "COEFFICI", "COVARIAN", "XXX", "WEIGHT", "XXX", "XXX", "XXX", "XXX"}}};
using shared_opt = est::shared_options<box_options>;
constexpr auto& bsw = box_options.switches;
constexpr int s_max = bsw.position("MAX"), s_constant = bsw.position("CONSTANT"),
              s_dump = bsw.position("DUMP"), s_all = bsw.position("ALL"),
              s_pcov = bsw.position("PCOV"), s_pcor = bsw.position("PCOR"),
              s_list = bsw.position("LIST"), s_rstat = bsw.position("RSTAT"),
              s_accuracy = bsw.position("ACCURACY"), s_restrict = bsw.position("RESTRICT"),
              s_auto = bsw.position("AUTO"), s_dn = bsw.position("DN"),
              s_tidwell = bsw.position("TIDWELL"), s_full = bsw.position("FULL"),
              s_anova = bsw.position("ANOVA"), s_gf = bsw.position("GF"), s_ut = bsw.position("UT"),
              s_lm = bsw.position("LM"), s_blup = bsw.position("BLUP"),
              s_drop = bsw.position("DROP"), s_miss = bsw.position("MISS"),
              s_mbc = bsw.position("MBC");
constexpr int i_nmiss = box_options.integers.position("NMISS"),
              i_gap = box_options.integers.position("GAP");
constexpr int r_lambda = box_options.reals.position("LAMBDA"),
              r_lams = box_options.reals.position("LAMS"),
              r_lame = box_options.reals.position("LAME"),
              r_lami = box_options.reals.position("LAMI"),
              r_rho = box_options.reals.position("RHO"),
              r_limit = box_options.reals.position("LIMIT");
constexpr int n_resid = box_options.names.position("RESIDUAL"),
              n_coef = box_options.names.position("COEFFICI"),
              n_covar = box_options.names.position("COVARIAN"),
              n_weight = box_options.names.position("WEIGHT");

// $ERR codes of BOX (command 43).
constexpr int err_rhs = 43010, err_too_few = 43011, err_list = 43012, err_not_positive = 43013,
              err_weight = 43014, err_singular = 43015, err_underflow = 43016, err_grid = 43017,
              err_restrict = 43018, err_rho = 43020, err_no_powers = 43021, err_iterations = 43022;
// Bounds of the searches that have no natural end.
constexpr int max_search = 200;

using namespace est::controller_names;

std::string G(real x, int w, int d) { return ed::G(x, w, d); }
void out(const std::string& s) {
  if (on(OCOM.OPUT)) print_line(s);
}

// A least-squares fit of column y on columns xs of a column-major matrix
// (n rows): with an intercept on the centred moments, else on the raw
// ones. b the slopes, a the intercept, c the inverse of the (centred)
// moment matrix, sse the residual sum of squares. False when the moment
// matrix cannot be inverted (INVERR has reported the row).
struct ls_fit {
  std::vector<real> b, c, mean;
  real a = 0, sse = 0, sst = 0, ybar = 0;
};
bool fit(const std::vector<const std::vector<real>*>& xs, const std::vector<real>& y,
         bool intercept, ls_fit& f) {
  const int p = static_cast<int>(xs.size());
  const std::size_t n = y.size();
  f.mean.assign(static_cast<std::size_t>(p), 0);
  f.ybar = 0;
  if (intercept) {
    for (std::size_t t = 0; t < n; ++t) f.ybar += y[t] / static_cast<real>(n);
    for (int j = 0; j < p; ++j)
      for (std::size_t t = 0; t < n; ++t) f.mean[j] += (*xs[j])[t] / static_cast<real>(n);
  }
  f.c.assign(static_cast<std::size_t>(p) * (p + 1) / 2, 0);
  std::vector<real> xy(static_cast<std::size_t>(p), 0);
  real yy = 0;
  for (std::size_t t = 0; t < n; ++t) {
    const real yt = y[t] - f.ybar;
    yy += yt * yt;
    for (int j = 0; j < p; ++j) {
      const real xj = (*xs[j])[t] - f.mean[j];
      xy[j] += xj * yt;
      for (int i = 0; i <= j; ++i) f.c[packed_at(i + 1, j + 1)] += ((*xs[i])[t] - f.mean[i]) * xj;
    }
  }
  f.b.assign(static_cast<std::size_t>(p), 0);
  if (p > 0) {
    // Scaled to correlation form for the inversion.
    std::vector<real> d(static_cast<std::size_t>(p));
    for (int j = 0; j < p; ++j) {
      const real cjj = f.c[packed_at(j + 1, j + 1)];
      d[j] = cjj > 0 ? sqrt(cjj) : 1;
    }
    for (int j = 1; j <= p; ++j)
      for (int i = 1; i <= j; ++i) f.c[packed_at(i, j)] /= d[i - 1] * d[j - 1];
    int fault = 0;
    if (PCHINV(f.c.data(), p, fault) != 0) {
      INVERR(std::max(1, std::abs(fault)));
      return false;
    }
    for (int j = 1; j <= p; ++j)
      for (int i = 1; i <= j; ++i) f.c[packed_at(i, j)] /= d[i - 1] * d[j - 1];
    for (int i = 0; i < p; ++i)
      for (int j = 0; j < p; ++j) f.b[i] += f.c[packed_at(i + 1, j + 1)] * xy[j];
  }
  f.a = f.ybar;
  for (int j = 0; j < p; ++j) f.a -= f.b[j] * f.mean[j];
  f.sse = 0;
  f.sst = 0;
  real ym = 0;
  for (std::size_t t = 0; t < n; ++t) ym += y[t] / static_cast<real>(n);
  for (std::size_t t = 0; t < n; ++t) {
    real e = y[t] - (intercept ? f.a : 0);
    for (int j = 0; j < p; ++j) e -= f.b[j] * (*xs[j])[t];
    f.sse += e * e;
    f.sst += (y[t] - ym) * (y[t] - ym);
  }
  return true;
}

// The Box-Cox transform at power p (c 1 with an intercept, 0 without).
real box_cox(real x, real p, real c) {
  if (p == 1) return x;
  if (p == 0) return log(fabs(x));
  const real s = x < 0 ? -pow(-x, p) : pow(x, p);
  return (s - c) / p;
}

// What the estimators hand the printer.
struct box_final {
  std::vector<std::vector<real>> x;  // the final regressors (transformed), intercept excluded
  std::vector<real> y, e;            // dependent (as printed) and residuals
  std::vector<real> b;               // slopes, then the intercept
  std::vector<real> v;               // packed inverse moments, K x K
  std::vector<real> powers;          // one per list entry, dependent last
  std::vector<real> raw_means;       // means of the untransformed list columns
  real sse = 0, llf = 0, jacobian = 0, seplot = 0;
  real rho = 0;
  bool has_rho = false;
  int nobs = 0;  // observations in the likelihood (0: all rows)
};

struct box_run {
  est::data_matrix dm;
  std::vector<int> rows;
  int m = 0, nf = 0;  // regressors besides the intercept; list entries
  bool intercept = true;
  std::int32_t kpred = 0, kres = 0, kcoefv = 0, kcovv = 0;
  // LAMBDA lines (powers below 100 fixed; empty without lines) and whether
  // RESTRICT lines left restrictions in the test area.
  std::vector<real> line_powers;
  bool restricted = false;
  std::int64_t mend = 0;
  std::vector<std::vector<real>> x;  // untransformed regressors (m columns)
  std::vector<real> y;

  std::string name(int j) const { return ref_name8(VLIST(j)); }

  // The means of the list columns as loaded (1 for the intercept), which
  // the elasticities take to their powers.
  std::vector<real> untransformed_means() const {
    const real n = static_cast<real>(y.size());
    std::vector<real> mu(static_cast<std::size_t>(nf), 0);
    for (int j = 0; j < m; ++j)
      for (real v : x[j]) mu[j] += v / n;
    if (intercept) mu[static_cast<std::size_t>(m)] = 1;
    for (real v : y) mu[static_cast<std::size_t>(nf - 1)] += v / n;
    return mu;
  }

  // The intercept's covariances from the slopes' inverse moments c and
  // means xm: the packed K x K inverse of the full moment matrix.
  std::vector<real> with_intercept(const ls_fit& f) const {
    const int K = m + (intercept ? 1 : 0);
    std::vector<real> v(static_cast<std::size_t>(K) * (K + 1) / 2, 0);
    for (int j = 1; j <= m; ++j)
      for (int i = 1; i <= j; ++i) v[packed_at(i, j)] = f.c[packed_at(i, j)];
    if (intercept) {
      const real n = static_cast<real>(y.size());
      real vkk = 1 / n;
      for (int j = 1; j <= m; ++j) {
        real s = 0;
        for (int k = 1; k <= m; ++k) s += f.c[packed_at(j, k)] * f.mean[k - 1];
        v[packed_at(j, K)] = -s;
        vkk += f.mean[j - 1] * s;
      }
      v[packed_at(K, K)] = vkk;
    }
    return v;
  }

  // The result: published, printed by OLSOUT, and the output variables.
  void finish(box_final& r) {
    const int K = m + (intercept ? 1 : 0);
    const int n = static_cast<int>(y.size());
    real ym = 0, sst = 0, raw = 0;
    for (real v : r.y) ym += v / n;
    for (real v : r.y) {
      sst += (v - ym) * (v - ym);
      raw += v * v;
    }
    // Means of the untransformed columns for the elasticities, deviation
    // sums of the transformed ones for the standardized coefficients.
    std::vector<real> xvar(static_cast<std::size_t>(nf), 0);
    for (int j = 0; j < m; ++j) {
      real mu = 0;
      for (real v : r.x[j]) mu += v / n;
      for (real v : r.x[j]) xvar[j] += (v - mu) * (v - mu);
    }
    xvar[static_cast<std::size_t>(nf - 1)] = sst;
    est::estimation_result res = est::result_of(cmd_box, K,
                                                {.n = static_cast<real>(r.nobs > 0 ? r.nobs : n),
                                                 .df = static_cast<real>(n - K),
                                                 .sse = r.sse,
                                                 .sst = sst,
                                                 .raw = raw,
                                                 .seplot = r.seplot,
                                                 .llf = r.llf,
                                                 .b = r.b,
                                                 .v = r.v,
                                                 .xbar = r.raw_means,
                                                 .xvar = std::move(xvar),
                                                 .obs = rows,
                                                 .y = r.y,
                                                 .e = r.e},
                                                nf);
    res.powers = r.powers;
    res.jacobian = r.jacobian;
    OLSCOM(oc_mulsig) = T_;
    OLSCOM(oc_llf) = T_;
    est::publish(std::move(res));
    // FCAST takes the autocorrelation of the errors from here.
    XLSCOM.RHO = r.has_rho ? r.rho : VK_R(0.0);
    XLSCOM.RHO2 = 0;
    OLSOUT(est::last_estimation());
    // COEFFICI= receives the coefficients, the powers and (AR) rho.
    std::int64_t at = 1;
    for (real v : r.b) est::store(kcoefv, at++, v);
    for (real v : r.powers) est::store(kcoefv, at++, v);
    if (r.has_rho) est::store(kcoefv, at, r.rho);
    const std::vector<real>& vo = est::last_estimation().v;  // scaled as printed
    for (std::size_t q = 0; q < vo.size(); ++q)
      est::store(kcovv, static_cast<std::int64_t>(q) + 1, vo[q]);
    std::vector<real> fitted(r.y.size());
    for (std::size_t i = 0; i < fitted.size(); ++i) fitted[i] = r.y[i] - r.e[i];
    est::store_series(kres, mend, rows, r.e);
    est::store_series(kpred, mend, rows, fitted);
    INPCOM.LKOD = cmd_box;
  }

  // TEST on the stored restrictions (mode 4: impose them on f.b with f.c
  // the inverse moments; mode 5: the restricted f.c). False on its error.
  bool impose(ls_fit& f, int mode) const {
    const int K = static_cast<int>(f.b.size());
    for (int j = 0; j < K; ++j) WK(ADDCOM.KCOEF + j) = f.b[j];
    XLSCOM.DF = static_cast<real>(y.size()) - K;
    KENT() = mode;
    TEST_estimation(f.c.data());
    INPCOM.IKOD = cmd_box;
    if (on(OCOM.ODONT)) return false;
    for (int j = 0; j < K; ++j) f.b[j] = WK(ADDCOM.KCOEF + j);
    return true;
  }

  // A dependent variable that is not positive: with ALL it is left
  // untransformed (true), else the Box-Cox is not done and the command
  // ends (false; the warning printed under the print switch, or always).
  bool y_left_untransformed(bool all, bool always) const {
    if (!all) {
      if (always || on(OCOM.OPUT)) {
        print_line("");
        print_line(" ...WARNING..BOX-COX NOT DONE...VARIABLE " + name(nf) + " NOT POSITIVE");
      }
      OCOM.ODONT = T_;
      set_err(err_not_positive);
      return false;
    }
    print_line(" ...WARNING..VARIABLE " + name(nf) + " NOT POSITIVE...NOT TRANSFORMED");
    return true;
  }

  void boxcox();
  void boxrho();
  void boxtid();
};

// ---------------------------------------------------------------------
// BOXCOX: the power of y (and with ALL of the regressors) by maximum
// likelihood of the concentrated log-likelihood.
void box_run::boxcox() {
  trace_if("BOXCOX");
  const int n = static_cast<int>(y.size());
  const real c = intercept ? 1 : 0;
  const bool all = sw(s_all), mbc = sw(s_mbc);
  if (sw(s_drop)) print_line(" ...WARNING..DROP OPTION IGNORED, 'ONLY VALID WITH AUTO OPTION");
  bool given = ropt(r_lambda) != 999;
  const bool restrict = restricted, lines = !line_powers.empty();
  OSCOM.OALL = lg(all);
  const real scale = sw(s_accuracy) ? 1000 : 100;
  real tol = VK_R(0.01) / scale;
  if (sw(s_blup)) set_sw(s_ut, true);
  const bool ut = sw(s_ut);
  if (sw(s_dn)) out(" DN OPTION IN EFFECT - DIVISOR IS N");
  // Powers: 100 marks a free entry, 999 one that follows the common power.
  std::vector<real> pw(static_cast<std::size_t>(nf), 100);
  bool fixed_powers = false;
  if (lines) {
    pw = line_powers;
    for (real p : pw) fixed_powers = fixed_powers || p < 100;
  }
  const std::vector<real> raw_means = untransformed_means();
  const real ymin = *std::min_element(y.begin(), y.end());
  bool y_transformed = true;
  if (!mbc && ymin <= 0) {
    if (!y_left_untransformed(all, false)) return;
    if (!fixed_powers) std::fill(pw.begin(), pw.end(), 999);
    fixed_powers = true;
    pw[static_cast<std::size_t>(nf - 1)] = 1;
    y_transformed = false;
  } else if (all && !fixed_powers) {
    std::fill(pw.begin(), pw.end(), 999);
  }
  if (all || fixed_powers) {
    for (int j = 0; j < m; ++j) {
      const real lo = *std::min_element(x[j].begin(), x[j].end());
      if (sw(s_dump))
        out(std::string(" ").append(name(j + 1)) + "MIN" + G(lo, 13, 5) + "MAX" +
            G(*std::max_element(x[j].begin(), x[j].end()), 13, 5));
      if (lo <= 0 && !lines && (all || pw[j] < 100)) {
        fixed_powers = true;
        if (pw[j] != 1) {
          pw[j] = 1;
          out(" ...WARNING..VARIABLE " + name(j + 1) + " NOT POSITIVE...NOT TRANSFORMED");
        }
      }
    }
  }
  if (fixed_powers) {
    out("");
    out(" LAMBDA RESTRICTIONS --- VARIABLE   LAMBDA");
    for (int j = 0; j < m; ++j)
      if (pw[j] < 100) out(std::string(26, ' ') + name(j + 1) + ed::F(pw[j], 8, 4));
    if (pw[static_cast<std::size_t>(nf - 1)] < 100)
      out(std::string(26, ' ') + name(nf) + ed::F(pw[static_cast<std::size_t>(nf - 1)], 8, 4));
  }
  if (intercept) pw[static_cast<std::size_t>(m)] = 1;
  // A fixed power of y is the power of the model, unless ALL searches the
  // regressors' common power.
  const real ypow = pw[static_cast<std::size_t>(nf - 1)];
  bool all_fixed = ypow < 100;
  for (int j = 0; j < m; ++j) all_fixed = all_fixed && pw[j] < 100;
  if (fixed_powers && ypow < 100 && (!all || all_fixed)) {
    given = true;
    ropt(r_lambda) = ypow;
  }
  real lambda = given ? ropt(r_lambda) : ropt(r_lams);
  if (!given) {
    out(" BOX-COX REGRESSION" + ed::I(n, 10) + " OBSERVATIONS");
    out("");
    out(" ITERATION LAMBDA   LOG-L.F.      GRADIENT   R-SQUARE     SSE        SSE/N");
  }
  enum { one, grid, golden, secant } mode;
  if (given)
    mode = one;
  else if (ropt(r_lami) > 0)
    mode = grid;
  else if (all || restrict || mbc || !intercept)
    mode = golden;
  else
    mode = secant;
  // The golden-section bracket.
  const real g1 = VK_R(0.381966011), g2 = VK_R(0.618033989);
  real A = 0, B = 0, Hh = 0, X1 = 0, X2 = 0, F1 = 0, F2 = 0;
  real prev = mode == grid ? 99 : 999, fprev = 0, gprev = 0;
  if (mode == golden) {
    tol = VK_R(0.5) / scale;
    A = VK_R(-1.6180339880951111);
    B = VK_R(2.618033990464141);
    Hh = VK_R(4.236067978559252);
    X1 = 0;
    X2 = 1;
    lambda = X1;
  } else if (mode == secant) {
    lambda = 1;
  }
  real J = 0;
  for (real v : y) J += log(fabs(v));
  // One evaluation at lambda.
  const std::vector<real> ones(static_cast<std::size_t>(n), 1);
  std::vector<real> ty(static_cast<std::size_t>(n)), z(ty);
  std::vector<std::vector<real>> tx(x);
  ls_fit f;
  real llf = 0, grad = 0, ly = 1;
  auto evaluate = [&](real lam) -> bool {
    if (!intercept && lam == 0) lam = VK_R(0.001);
    ly = !y_transformed ? 1 : ypow < 100 ? ypow : lam;
    for (int t = 0; t < n; ++t) {
      const real v = y[t];
      ty[t] = box_cox(v, ly, c);
      const real lv = log(fabs(v));
      z[t] = ly == 0 ? lv * lv : ly == 1 ? v * lv : pow(fabs(v), ly) * lv / ly;
    }
    for (int j = 0; j < m; ++j) {
      const real p = pw[j] < 100 ? pw[j] : all ? lam : 1;
      for (int t = 0; t < n; ++t) tx[j][t] = box_cox(x[j][t], p, c);
    }
    std::vector<const std::vector<real>*> xs;
    for (int j = 0; j < m; ++j) xs.push_back(&tx[j]);
    if (restrict) {
      // The raw moments of all columns, the intercept's among them; the
      // restrictions imposed on the coefficients by TEST.
      if (intercept) xs.push_back(&ones);
      if (!fit(xs, ty, false, f)) return false;
      if (!impose(f, kent_iterate)) return false;
      f.a = intercept ? f.b.back() : 0;
      if (intercept) f.b.pop_back();
      f.sse = 0;
      for (int t = 0; t < n; ++t) {
        real e = ty[t] - f.a;
        for (int j = 0; j < m; ++j) e -= f.b[j] * tx[j][t];
        f.sse += e * e;
      }
    } else if (!fit(xs, ty, intercept, f)) {
      return false;
    }
    real D = 0;
    for (int t = 0; t < n; ++t) {
      real e = ty[t] - (intercept ? f.a : 0);
      for (int j = 0; j < m; ++j) e -= f.b[j] * tx[j][t];
      D += e * z[t];
    }
    llf = f.sse / n > 0 ? -(static_cast<real>(n) / 2) * log(VK_R(6.2831853071796) * f.sse / n) -
                              static_cast<real>(n) / 2 + (ly - 1) * J
                        : VK_R(-99999.0);
    if (mode == secant)
      grad = ly == 0 ? -(static_cast<real>(n) / 2) * D / f.sse + J : -n * D / f.sse + n / ly + J;
    else
      grad = (llf - fprev) / (lam - prev);
    return true;
  };
  // Regressor columns without variation cannot be scaled.
  if (m > 0) {
    bool under = false;
    for (int j = 0; j < m; ++j) {
      real mu = 0, ss = 0;
      for (real v : x[j]) mu += v / n;
      for (real v : x[j]) ss += (v - mu) * (v - mu);
      if (!(sqrt(fabs(ss / std::max(n - 1, 1))) > 0)) {
        print_line(" ..VARIABLE " + name(j + 1) + " UNDERFLOWED, TRY SCALED DATA");
        under = true;
      }
    }
    if (under) {
      OCOM.ODONT = T_;
      set_err(err_underflow);
      return;
    }
  }
  int it = 0;
  bool capped = false;
  // From a secant stop at lam: the neighbouring grid points in the
  // gradient's direction while the likelihood rises; lam becomes the best
  // and the fit is left at it. False when a regression fails.
  auto grid_end = [&](real& lam) {
    const real step = (grad >= 0 ? 1 : -1) / scale;
    real best = lam, best_llf = llf;
    bool at_best = true;
    while (it < max_search) {
      const real cand = best + step;
      ++it;
      if (!evaluate(cand)) {
        OCOM.ODONT = T_;
        set_err(err_singular);
        return false;
      }
      out(ed::I(it, 5) + ed::F(cand, 12, 3) + G(llf, 14, 6) + G(grad, 14, 6) +
          ed::F(f.sst > 0 ? 1 - f.sse / f.sst : VK_R(9999999.0), 8, 4) + G(f.sse, 13, 5) +
          G(f.sse / n, 13, 5));
      at_best = llf > best_llf;
      if (!at_best) break;
      best = cand;
      best_llf = llf;
    }
    if (!at_best && !evaluate(best)) {
      OCOM.ODONT = T_;
      set_err(err_singular);
      return false;
    }
    lam = best;
    return true;
  };
  for (;;) {
    ++it;
    if (!evaluate(lambda)) {
      OCOM.ODONT = T_;
      set_err(err_singular);
      return;
    }
    const real r2 = f.sst > 0 ? 1 - f.sse / f.sst : VK_R(9999999.0);
    if (it > 1 || !given)
      out(ed::I(it, 5) + ed::F(lambda, 12, 3) + G(llf, 14, 6) + G(grad, 14, 6) + ed::F(r2, 8, 4) +
          G(f.sse, 13, 5) + G(f.sse / n, 13, 5));
    if (mode == one) break;
    if (mode == secant && fabs(grad) < tol) break;
    if (it >= max_search) {
      capped = true;
      break;
    }
    real next = lambda;
    bool done = false;
    if (mode == secant) {
      if (it == 1) {
        next = lambda + (grad >= 0 ? 1 : -1);
      } else {
        const real h = (grad - gprev) / (lambda - prev);
        if (h == 0) break;
        next = trunc((lambda - grad / h) * scale) / scale;
        if (h > 0)
          print_line(" ...WARNING..COMPUTED SECOND DERIVATIVE IS POSITIVE, TRY GRID SEARCH" +
                     ed::G(h, 20, 8) + ed::G(next, 20, 8));
      }
      gprev = grad;
    } else if (mode == grid) {
      if (lambda >= ropt(r_lame)) return;  // the table only
      next = lambda + ropt(r_lami);
      if (fabs(next) < VK_R(0.001)) next = 0;
    } else {
      // Golden section, maximising.
      auto regular = [&] {
        if (F1 < F2) {
          A = X1;
          X1 = X2;
          F1 = F2;
          Hh = B - A;
          X2 = B - g1 * Hh;
          next = X2;
        } else {
          B = X2;
          X2 = X1;
          F2 = F1;
          Hh = B - A;
          X1 = A + g1 * Hh;
          next = X1;
        }
      };
      if (it == 1) {
        F1 = llf;
        next = X2;
      } else if (it == 2) {
        F2 = llf;
        regular();
      } else {
        if (lambda == X1) F1 = llf;
        if (lambda == X2) F2 = llf;
        if (it == 5 && lambda > 2) {
          B = ropt(r_lame);
          A = (lambda - g1 * ropt(r_lame)) / g2;
          Hh = B - A;
          X1 = lambda;
          F1 = llf;
          X2 = B - g1 * Hh;
          next = X2;
        } else if (it == 5 && lambda < -1) {
          A = ropt(r_lams);
          B = (lambda - g1 * ropt(r_lams)) / g2;
          Hh = B - A;
          X2 = lambda;
          F2 = llf;
          X1 = A + g1 * Hh;
          next = X1;
        } else {
          regular();
        }
      }
      if (!(Hh > tol)) {
        // Rounded to the search's step, halves away from zero.
        const real away = lambda + (lambda < 0 ? -tol : tol);
        next = trunc(away * scale) / scale;
        mode = one;
        done = true;
      }
    }
    prev = lambda;
    fprev = llf;
    if (next == lambda && !done) {
      // The secant step truncated to the grid can fall back on the point
      // it started from, one grid point short of the maximum: the search
      // ends at the best grid point, found by walking along the gradient.
      if (mode == secant && !grid_end(lambda)) return;
      break;
    }
    lambda = next;
  }
  if (capped) {
    print_line(" ...WARNING..BOX-COX SEARCH STOPPED AFTER" + ed::I(max_search, 4) + " ITERATIONS");
    set_err(err_iterations);
  }
  // The final regression at lambda (already evaluated).
  out("");
  out(" BOX-COX REGRESSION FOR LAMBDA =" + ed::F(lambda, 12, 6));
  box_final r;
  r.x = tx;
  r.e.resize(static_cast<std::size_t>(n));
  r.y = ty;
  real q = 0;
  for (int t = 0; t < n; ++t) {
    real fv = intercept ? f.a : 0;
    for (int j = 0; j < m; ++j) fv += f.b[j] * tx[j][t];
    if (ut && y_transformed) {
      // Back to the units of y.
      auto back = [&](real v) {
        if (ly == 0) return exp(std::clamp(v, -machine().exlim, machine().exlim));
        if (ly == 1) return v;
        const real base = ly * v + c;
        return base > 0 ? pow(base, 1 / ly) : VK_R(0.0);
      };
      r.y[t] = y[t];
      fv = back(fv);
    }
    r.e[t] = r.y[t] - fv;
    q += r.e[t] * r.e[t];
  }
  for (int j = 0; j < m; ++j)
    if (all)
      pw[j] = pw[j] < 100 ? pw[j] : lambda;
    else
      pw[j] = pw[j] < 100 ? pw[j] : 1;
  if (intercept) pw[static_cast<std::size_t>(m)] = 1;
  pw[static_cast<std::size_t>(nf - 1)] = ly;
  const int K = m + (intercept ? 1 : 0);
  r.b = f.b;
  if (intercept) r.b.push_back(f.a);
  if (restrict) {
    // The restricted covariance from the last imposition.
    ls_fit g = f;
    g.b = r.b;
    if (!impose(g, kent_covariance)) return;
    r.v = g.c;
  } else {
    r.v = with_intercept(f);
  }
  r.powers = pw;
  r.raw_means = raw_means;
  r.sse = f.sse;
  r.jacobian = (ly - 1) * J;
  r.llf = llf;
  r.seplot = n > K ? sqrt((ut ? q : f.sse) / (n - K)) : 0;
  finish(r);
}

// BOXRHO: the Box-Cox regression with first-order autoregressive errors:
// a grid over the power and rho refined six times, each point one
// regression on the transformed data; gaps in the sample are bridged by
// the exact transformation across them.
void box_run::boxrho() {
  trace_if("BOXRHO");
  const int n = static_cast<int>(y.size());
  const real c = intercept ? 1 : 0;
  const bool all = sw(s_all), lam_given = ropt(r_lambda) != 999, rho_given = ropt(r_rho) != 0;
  const bool drop = sw(s_drop);
  const int n1 = drop ? n - 1 : n;
  // Observations missing before each row: from the skipped observations
  // under MISS, from GAP and NMISS with AUTO; none otherwise.
  std::vector<int> gap(static_cast<std::size_t>(n), 0);
  if (sw(s_auto) && sw(s_miss)) {
    int skipped = 0;
    for (int t = 1; t < n; ++t) {
      gap[t] = rows[t] - rows[t - 1] - 1;
      skipped += gap[t];
    }
    out(" NUMBER OF SKIPPED OBSERVATIONS =" + ed::I(skipped, 5));
  }
  if (sw(s_auto) && iopt(i_gap) > 0) {
    for (int t = 1; t < n; ++t)
      if (rows[t] == std::int64_t(iopt(i_gap)) + 1) gap[t] = iopt(i_nmiss);
    if (iopt(i_nmiss) > 0)
      out(" ML ESTIMATES ADJUSTED FOR" + ed::I(iopt(i_nmiss), 3) + " MISSING OBS. AFTER OB. NO." +
          ed::I(iopt(i_gap), 4));
  }
  if (sw(s_dn)) out(" DN OPTION IN EFFECT - DIVISOR IS N");
  // Powers: LAMBDA lines fix those below 100; with ALL the free ones
  // follow the power of the grid.
  std::vector<real> pw(static_cast<std::size_t>(nf), 100);
  bool fixed_powers = false;
  if (!line_powers.empty()) {
    pw = line_powers;
    for (real p : pw) fixed_powers = fixed_powers || p < 100;
  }
  if (all && !fixed_powers) std::fill(pw.begin(), pw.end(), 999);
  if (intercept) pw[static_cast<std::size_t>(m)] = 1;
  const std::vector<real> raw_means = untransformed_means();
  bool y_transformed = true;
  if (*std::min_element(y.begin(), y.end()) <= 0) {
    if (!y_left_untransformed(all, true)) return;
    y_transformed = false;
    pw[static_cast<std::size_t>(nf - 1)] = 1;
  }
  if (all || fixed_powers)
    for (int j = 0; j < m; ++j)
      if (*std::min_element(x[j].begin(), x[j].end()) <= 0 && pw[j] != 1 && (all || pw[j] < 100)) {
        pw[j] = 1;
        out(" ...WARNING..VARIABLE " + name(j + 1) + " NOT POSITIVE...NOT TRANSFORMED");
      }
  const real ypow = pw[static_cast<std::size_t>(nf - 1)];
  if (fixed_powers) {
    out("");
    out(" LAMBDA RESTRICTIONS --- VARIABLE   LAMBDA");
    for (int j = 0; j < m; ++j)
      if (pw[j] < 100) out(std::string(26, ' ') + name(j + 1) + ed::F(pw[j], 8, 4));
    if (ypow < 100) out(std::string(26, ' ') + name(nf) + ed::F(ypow, 8, 4));
  }
  out("");
  out(" ...NOTE..R-SQUARE,ANOVA,RESIDUALS USE LAGGED INFO");
  real J = 0;
  for (real v : y) J += log(v > 0 ? v : 1);
  std::vector<real> lams, rhos;
  if (lam_given)
    lams = {ropt(r_lambda)};
  else
    for (int i = 0; i <= 10; ++i) lams.push_back(static_cast<real>(i + 1) * VK_R(0.5) - 2);
  if (rho_given)
    rhos = {ropt(r_rho)};
  else
    rhos = {VK_R(-0.98), VK_R(-0.5), 0, VK_R(0.5), VK_R(0.98)};
  // The columns at (lambda, rho): Box-Cox, then the autoregressive
  // transformation from the last row backwards.
  std::vector<std::vector<real>> cols(static_cast<std::size_t>(nf),
                                      std::vector<real>(static_cast<std::size_t>(n)));
  ls_fit f;
  real ly = 1;
  bool test_failed = false;
  auto transform = [&](real lam, real rho) {
    if (!intercept && lam == 0) lam = VK_R(0.01);
    ly = !y_transformed ? 1 : ypow < 100 ? ypow : lam;
    for (int j = 0; j < nf; ++j)
      for (int t = 0; t < n; ++t) {
        if (j == nf - 1) {
          cols[j][t] = box_cox(y[t], ly, c);
        } else if (j < m) {
          const real p = pw[j] < 100 ? pw[j] : all ? lam : 1;
          cols[j][t] = box_cox(x[j][t], p, c);
        } else {
          cols[j][t] = 1;
        }
      }
    const real s1 = sqrt(std::max(1 - rho * rho, real(0)));
    for (auto& col : cols) {
      for (int t = n - 1; t >= 1; --t) {
        if (gap[t] > 0) {
          const real rg = pow(rho, static_cast<real>(gap[t] + 1));
          col[t] = (col[t] - rg * col[t - 1]) *
                   sqrt((1 - rho * rho) / (1 - pow(rho, static_cast<real>(2 * gap[t] + 2))));
        } else {
          col[t] -= rho * col[t - 1];
        }
      }
      col[0] *= s1;
    }
  };
  auto evaluate = [&](real lam, real rho, bool final_point) -> real {
    transform(lam, rho);
    std::vector<real> yy(cols[static_cast<std::size_t>(nf - 1)].begin() + (drop ? 1 : 0),
                         cols[static_cast<std::size_t>(nf - 1)].end());
    std::vector<std::vector<real>> xx;
    for (int j = 0; j < nf - 1; ++j)
      xx.emplace_back(cols[j].begin() + (drop ? 1 : 0), cols[j].end());
    std::vector<const std::vector<real>*> xs;
    for (auto& col : xx) xs.push_back(&col);
    if (!fit(xs, yy, false, f)) return final_point ? VK_R(-1e300) : VK_R(-99999.0);
    if (restricted) {
      // The restrictions imposed by TEST on the coefficients of the
      // transformed regression; its error ends the command.
      if (!impose(f, kent_iterate)) {
        test_failed = true;
        return VK_R(-1e300);
      }
      f.sse = 0;
      for (std::size_t t = 0; t < yy.size(); ++t) {
        real e = yy[t];
        for (int j = 0; j < nf - 1; ++j) e -= f.b[j] * xx[j][t];
        f.sse += e * e;
      }
    }
    if (!(f.sse / n1 > 0)) return VK_R(-99999.0);
    real lnA = drop ? 0 : -log(1 - rho * rho);
    for (int t = 1; t < n; ++t)
      if (gap[t] > 0)
        lnA += log((1 - pow(rho, static_cast<real>(2 * gap[t] + 2))) / (1 - rho * rho));
    return -(static_cast<real>(n1) / 2) * VK_R(2.837877066409348) -
           (static_cast<real>(n1) / 2) * log(f.sse / n1) - lnA / 2 + (ly - 1) * J;
  };
  real best = VK_R(-99000.0), lbest = lams[0], rbest = rhos[0];
  const bool both = lam_given && rho_given;
  real h = 64;
  for (int stage = 1; stage <= 7 && !both; ++stage) {
    std::vector<std::vector<real>> table(lams.size(), std::vector<real>(rhos.size()));
    best = VK_R(-99000.0);
    for (std::size_t r = 0; r < rhos.size(); ++r)
      for (std::size_t l = 0; l < lams.size(); ++l) {
        table[l][r] = evaluate(lams[l], rhos[r], false);
        if (test_failed) return;
        if (table[l][r] >= best) {
          best = table[l][r];
          lbest = lams[l];
          rbest = rhos[r];
        }
      }
    if (on(OCOM.OPUT) && (stage == 1 || sw(s_dump))) {
      print_line("");
      print_line(" BOX-COX + RHO SEARCH" + std::string(10, ' ') + ed::I(n1, 5) + " OBSERVATIONS");
      print_line(std::string(30, ' ') + "RHO");
      std::string line = "   LAMBDA ";
      for (std::size_t r = 0; r < rhos.size(); ++r) {
        if (r > 0 && r % 9 == 0) {
          print_line(line);
          line = std::string(10, ' ');
        }
        line += ed::F(rhos[r], 12, 5);
      }
      print_line(line);
      print_line("");
      for (std::size_t l = 0; l < lams.size(); ++l) {
        std::string row = ed::F(lams[l], 10, 5);
        for (std::size_t r = 0; r < rhos.size(); ++r) {
          if (r > 0 && r % 10 == 0) {
            print_line(row);
            row = std::string(10, ' ');
          }
          row += ed::F(table[l][r], 12, 5);
        }
        print_line(row);
      }
    }
    out("");
    out(" MAX. LOG L.F. =" + ed::F(best, 14, 8) + " AT LAMBDA =" + ed::F(lbest, 12, 8) +
        "  AND RHO =" + ed::F(rbest, 12, 8));
    if (stage == 7) break;
    h /= 2;
    const real d = VK_R(0.01) * h;
    if (!rho_given)
      rhos = {std::max(VK_R(-0.99), rbest - d), rbest, std::min(VK_R(0.99), rbest + d)};
    if (!lam_given) lams = {lbest - d, lbest, lbest + d};
  }
  if (both) {
    lbest = lams[0];
    rbest = rhos[0];
  }
  const real llf = evaluate(lbest, rbest, true);
  if (test_failed) return;
  if (llf == VK_R(-1e300)) {
    OCOM.ODONT = T_;
    set_err(err_singular);
    return;
  }
  if (both) {
    out("");
    out(" MAX. LOG L.F. =" + ed::F(llf, 14, 8) + " AT LAMBDA =" + ed::F(lbest, 12, 8) +
        "  AND RHO =" + ed::F(rbest, 12, 8));
  }
  const real vr = (1 - rbest * rbest) / n1, ser = sqrt(std::max(vr, real(0)));
  if (on(OCOM.OPUT)) {
    print_line("");
    print_line(std::string(19, ' ') + "  ASYMPTOTIC  ASYMPTOTIC  ASYMPTOTIC");
    print_line(std::string(11, ' ') + "ESTIMATE    VARIANCE    ST.ERROR     T-RATIO");
    print_line(" RHO   " + ed::F(rbest, 12, 5) + ed::F(vr, 12, 5) + ed::F(ser, 12, 5) +
               ed::F(ser > 0 ? rbest / ser : 0, 12, 5));
  }
  // The result: the regression on the transformed columns (the intercept
  // column among them), residuals with the first scaled back.
  const int K = nf - 1;
  box_final r;
  for (int j = 0; j < m; ++j) r.x.push_back(cols[j]);
  r.e.resize(static_cast<std::size_t>(n));
  const real s1 = sqrt(std::max(1 - rbest * rbest, real(0)));
  for (int t = 0; t < n; ++t) {
    real e = cols[static_cast<std::size_t>(nf - 1)][t];
    for (int j = 0; j < K; ++j) e -= f.b[j] * cols[j][t];
    r.e[t] = t == 0 && s1 > 0 ? e / s1 : e;
  }
  r.y.resize(static_cast<std::size_t>(n));
  for (int t = 0; t < n; ++t) r.y[t] = box_cox(y[t], ly, c);
  for (int j = 0; j < m; ++j) pw[j] = pw[j] < 100 ? pw[j] : all ? lbest : 1;
  pw[static_cast<std::size_t>(nf - 1)] = ly;
  r.b = f.b;
  r.v = f.c;
  if (restricted) {
    // The restricted covariance from the last imposition.
    ls_fit g = f;
    if (!impose(g, kent_covariance)) return;
    r.v = g.c;
  }
  r.powers = pw;
  r.raw_means = raw_means;
  r.sse = f.sse;
  // The normal log-likelihood of the fit plus the Jacobians of both
  // transformations.
  r.llf = llf;
  r.jacobian = llf - (-static_cast<real>(n1) / 2 -
                      (static_cast<real>(n1) / 2) * log(VK_R(6.2831853071796) * f.sse / n1));
  r.seplot = n > K ? sqrt(f.sse / (n - K)) : 0;
  r.rho = rbest;
  r.has_rho = true;
  r.nobs = n1;
  set_result(rs_rho, rbest);
  finish(r);
}

// BOXTID: one power for each regressor by the Box-Tidwell iteration; with
// FULL also the power of y, by secant steps on the gradient of the
// concentrated log-likelihood, the regressor powers estimated anew at each.
void box_run::boxtid() {
  trace_if("BOXTID");
  const int n = static_cast<int>(y.size());
  const real c = intercept ? 1 : 0;
  const bool full = sw(s_full), ut = sw(s_ut);
  const real A = sw(s_accuracy) ? 1000 : 100, T = VK_R(0.01) / A;
  const real Lim = ropt(r_limit) > 0 ? ropt(r_limit) : 500;
  const real E = machine().exlim;
  if (sw(s_dn)) out(" DN OPTION IN EFFECT - DIVISOR IS N");
  out("");
  out(ed::A(full ? " FULL BOX-COX -- BOX-TIDWELL ESTIMATION" : " BOX-TIDWELL REGRESSION", 41) +
      ed::I(n, 5) + " OBSERVATIONS");
  out(" ITERATION          LAMBDAS FOR INDEPENDENT VARIABLES");
  if (ropt(r_lams) > -4 || ropt(r_lame) != 5) {
    fail(" ...ERROR..GRID SEARCH NOT ALLOWED", err_grid);
    return;
  }
  // Nothing to transform: the Box-Tidwell iteration needs a regressor.
  if (m == 0) {
    fail(" ...ERROR..BOX-TIDWELL NEEDS AT LEAST ONE REGRESSOR BESIDES THE CONSTANT", err_no_powers);
    return;
  }
  for (int j = 0; j < m; ++j)
    if (*std::min_element(x[j].begin(), x[j].end()) <= 0) {
      fail(" ...ERROR..VARIABLE " + ed::A(name(j + 1), 8) + " IS NOT POSITIVE", err_not_positive);
      return;
    }
  if (full && *std::min_element(y.begin(), y.end()) <= 0) {
    fail(" ...ERROR..VARIABLE " + ed::A(name(nf), 8) + " IS NOT POSITIVE", err_not_positive);
    return;
  }
  const std::vector<real> raw_means = untransformed_means();
  real sumL = 0;
  if (full)
    for (real v : y) sumL += log(v);
  std::vector<real> lam(static_cast<std::size_t>(m), 1);
  std::vector<std::vector<real>> w(x), zc(x), bc(x);
  std::vector<real> ty(y), d(static_cast<std::size_t>(n));
  for (int t = 0; t < n; ++t) d[t] = y[t] * log(y[t]);
  real l0 = 1, lprev = 0, gprev = 0;
  int it = 0, steps = 0;
  bool capped = false;
  ls_fit f;
  real llf = 0;
  auto power_line = [&] {
    std::string line = ed::I(it, 5) + "     ";
    for (int j = 0; j < m; ++j) {
      if (j > 0 && j % 8 == 0) {
        out(line);
        line = std::string(5, ' ');
      }
      line += G(fabs(lam[j]) < VK_R(0.001) ? 0 : lam[j], 13, 5);
    }
    out(line);
  };
  auto failed = [&] {
    OCOM.ODONT = T_;
    set_err(err_singular);
  };
  for (;;) {
    // The powers at the current dependent column.
    bool converged = false;
    for (int pass = 0; !converged; ++pass) {
      ++it;
      power_line();
      if (pass >= max_search) {
        capped = true;
        break;
      }
      std::vector<const std::vector<real>*> xs;
      for (int j = 0; j < m; ++j) {
        for (int t = 0; t < n; ++t) zc[j][t] = w[j][t] * log(w[j][t]);
        xs.push_back(&w[j]);
      }
      ls_fit f1, f2;
      if (!fit(xs, ty, intercept, f1)) return failed();
      for (int j = 0; j < m; ++j) xs.push_back(&zc[j]);
      if (!fit(xs, ty, intercept, f2)) return failed();
      converged = true;
      for (int j = 0; j < m; ++j) {
        real r = f2.b[static_cast<std::size_t>(m + j)] / f1.b[j] + 1;
        if (!(fabs(r) <= Lim)) r = 1;
        lam[j] *= r;
        if (fabs(r - 1) > VK_R(0.001)) converged = false;
        for (int t = 0; t < n; ++t) w[j][t] = exp(std::clamp(r * log(w[j][t]), -E, E));
      }
    }
    // The final regression on the Box-Cox forms of the regressors.
    for (int j = 0; j < m; ++j) {
      if (fabs(lam[j]) < VK_R(0.001)) lam[j] = 0;
      for (int t = 0; t < n; ++t)
        bc[j][t] = lam[j] == 0 ? log(x[j][t]) : (pow(x[j][t], lam[j]) - c) / lam[j];
    }
    if (!capped) {
      ++it;
      power_line();
    }
    std::vector<const std::vector<real>*> xs;
    for (int j = 0; j < m; ++j) xs.push_back(&bc[j]);
    if (!fit(xs, ty, intercept, f)) return failed();
    llf = -static_cast<real>(n) / 2 -
          (static_cast<real>(n) / 2) * log(VK_R(6.2831853071796) * f.sse / n);
    if (!full || capped) break;
    // FULL: a secant step on the power of y.
    ++steps;
    llf += (l0 - 1) * sumL;
    real B = 0;
    for (int t = 0; t < n; ++t) {
      real e = ty[t] - (intercept ? f.a : 0);
      for (int j = 0; j < m; ++j) e -= f.b[j] * bc[j][t];
      B += e * d[t];
    }
    const real g = l0 != 0 ? n / l0 - n * B / f.sse + sumL : sumL - (n / VK_R(2.0)) * B / f.sse;
    out(" DEPENDENT VARIABLE LAMBDA=" + ed::F(l0, 8, 3) + "   L.L.F.=" + ed::F(llf, 12, 6) +
        "   GRADIENT=" + ed::F(g, 12, 6));
    if (fabs(g) < T) break;
    real next;
    if (steps == 1) {
      next = g >= 0 ? l0 + 1 : l0 - 1;
    } else {
      if (fabs(l0 - lprev) < T) break;
      const real h = (g - gprev) / (l0 - lprev);
      if (h > 0) print_line(" ...WARNING..SECOND DERIVATIVE POSITIVE" + G(h, 13, 5));
      if (h == 0) break;
      next = trunc((l0 - g / h) * A) / A;
    }
    gprev = g;
    lprev = l0;
    if (next == l0) break;
    if (steps >= max_search) {
      capped = true;
      break;
    }
    // The next power of y: regressor powers restart from 1 in the first
    // steps, later from where they stand.
    if (steps < 5) std::fill(lam.begin(), lam.end(), 1);
    for (int j = 0; j < m; ++j)
      for (int t = 0; t < n; ++t)
        w[j][t] = lam[j] == 1 ? x[j][t] : lam[j] == 0 ? log(x[j][t]) : pow(x[j][t], lam[j]);
    l0 = next;
    for (int t = 0; t < n; ++t) {
      const real lv = log(y[t]);
      if (l0 == 1) {
        ty[t] = y[t];
        d[t] = y[t] * lv;
      } else if (l0 == 0) {
        ty[t] = lv;
        d[t] = lv * lv;
      } else {
        ty[t] = (pow(y[t], l0) - c) / l0;
        d[t] = pow(y[t], l0) * lv / l0;
      }
    }
  }
  if (capped) {
    print_line(" ...WARNING..BOX-TIDWELL ITERATIONS STOPPED AFTER" + ed::I(max_search, 4) +
               " STEPS");
    set_err(err_iterations);
  }
  // The result of the last final regression.
  box_final r;
  r.x = bc;
  r.y = ty;
  r.e.resize(static_cast<std::size_t>(n));
  real q = 0;
  for (int t = 0; t < n; ++t) {
    real fv = intercept ? f.a : 0;
    for (int j = 0; j < m; ++j) fv += f.b[j] * bc[j][t];
    if (ut && full && l0 != 1) {
      // Back to the units of y; a base that is not positive gives 0.
      const real base = l0 * fv + c;
      fv = l0 == 0 ? exp(std::clamp(fv, -E, E)) : base > 0 ? pow(base, 1 / l0) : VK_R(0.0);
      r.y[t] = y[t];
    }
    r.e[t] = r.y[t] - fv;
    q += r.e[t] * r.e[t];
  }
  const int K = m + (intercept ? 1 : 0);
  r.b = f.b;
  if (intercept) r.b.push_back(f.a);
  r.v = with_intercept(f);
  r.powers = lam;
  if (intercept) r.powers.push_back(1);
  r.powers.push_back(l0);
  r.raw_means = raw_means;
  r.sse = f.sse;
  r.jacobian = full ? (l0 - 1) * sumL : 0;
  r.llf = llf;
  r.seplot = n > K ? sqrt((ut && full ? q : f.sse) / (n - K)) : 0;
  finish(r);
}

}  // namespace

void BOXC() {
  trace_if("BOXC");
  opt::begin(box_options);
  set_sw(s_max, on(OSCOM.OMXX));
  set_sw(s_constant, true);
  set_sw(s_dump, on(OSCOM.ODMMP));
  set_sw(s_anova, on(OSCOM.OBAT));
  iopt(shared_opt::i_beg) = DATCOM.IBEG;
  iopt(shared_opt::i_end) = DATCOM.IEND;
  ropt(r_lambda) = 999;
  ropt(r_lams) = -4;
  ropt(r_lame) = 5;
  if (SCNCOM.NF < 1) {
    print_line(" COMMAND STRUCTURE: BOX depvar indeps / options");
    OPTION(box_options);
    return;
  }
  if (SCNCOM.NOPS > 0) {
    OPTION(box_options);
    if (on(OCOM.ODONT)) return;
  }
  if (est::name_without_value(box_options.names.words.data(), box_options.n_name,
                              " ...ERROR..IN RIGHT HAND SIDE OF OPTION..", err_rhs))
    return;
  // BOX always runs unweighted: a weight would be silently ignored.
  if (!nopt(n_weight).empty()) {
    fail(" ...ERROR..WEIGHT= IS NOT AVAILABLE FOR BOX", err_weight);
    return;
  }
  // The list: regressors, the intercept, the dependent variable last.
  const std::int32_t dep = VLIST(1), deplag = VLAG(1);
  const est::list_ref depref = est::decode_ref(dep, deplag);
  std::int64_t maxlag = std::max<std::int64_t>(0, depref.lag);
  bool invalid = false;
  // The dependent variable may not stand among the regressors at any lag.
  const std::int32_t depslot = depref.slot;
  for (int i = 2; i <= SCNCOM.NF; ++i) {
    const est::list_ref ri = est::decode_ref(VLIST(i), VLAG(i));
    const bool same = VLIST(i) == dep ||
                      ((ri.kind == est::ref_kind::lagged || ri.kind == est::ref_kind::variable) &&
                       ri.slot == depslot);
    if (same || ri.distribution != 0) invalid = true;
    maxlag = std::max(maxlag, ri.lag);
    VLIST(i - 1) = VLIST(i);
    VLAG(i - 1) = VLAG(i);
  }
  const bool intercept = sw(s_constant);
  const int m = SCNCOM.NF - 1;
  int nf = m;
  if (intercept) {
    ++nf;
    VLIST(nf) = est::constant_code();
    VLAG(nf) = 0;
  }
  ++nf;
  VLIST(nf) = dep;
  VLAG(nf) = deplag;
  if (invalid || nf < 2) {
    fail(" ...ERROR..INVALID LIST OF INDEPENDENT VARIABLES", err_list);
    return;
  }
  SCNCOM.NF = nf;
  SCNCOM.ND = dep;
  if (on(OSCOM.ODELL)) iopt(shared_opt::i_beg) += maxlag;
  const bool tidwell = sw(s_tidwell) || sw(s_full);
  const bool autoreg = !tidwell && (sw(s_auto) || ropt(r_rho) != 0);
  OSCOM.OALL = lg(sw(s_all));
  if (sw(s_ut) || sw(s_lm) || sw(s_gf)) set_sw(s_rstat, true);
  const bool max = sw(s_max);
  copy_print_switches(max, sw(s_dump), sw(s_pcov), sw(s_pcor), sw(s_rstat), sw(s_list));
  OLSCOM(oc_anova) = lg(max || sw(s_anova));
  OLSCOM(oc_gf) = lg(max || sw(s_gf));
  OLSCOM(oc_lm) = lg(max || sw(s_lm));
  OLSCOM(oc_dn) = lg(sw(s_dn));
  OLSCOM(oc_ut) = lg(sw(s_ut));
  OLSCOM(oc_blup) = lg(sw(s_blup));
  for (int k : {oc_loglog, oc_loglin, oc_linlog, oc_dlag, oc_dlflag, oc_probit, oc_nof, oc_lininv,
                oc_loginv})
    OLSCOM(k) = F_;
  ADDCOM.KWT = 0;
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) return;
  if (sw(s_restrict) && tidwell) {
    print_line("");
    fail(" ...ERROR..RESTRICT COMMANDS ARE NOT PERMITTED WITH THIS OPTION", err_restrict);
    return;
  }
  if (autoreg && fabs(ropt(r_rho)) >= 1) {
    fail(" ...ERROR..RHO MUST LIE BETWEEN -1 AND 1", err_rho);
    return;
  }
  LODCOM.MBEG = iopt(shared_opt::i_beg);
  LODCOM.MEND = iopt(shared_opt::i_end) == -999 ? DATCOM.IEND : iopt(shared_opt::i_end);
  LODCOM.OFORCE = lg(!intercept);
  std::vector<est::list_ref> cols;
  if (!est::checked_list(nf, 0, err_list, cols)) return;
  est::sample_rows in_use = est::rows_in_use(cols, LODCOM.MBEG, LODCOM.MEND);
  const int nob = static_cast<int>(in_use.obs.size());
  const int K = nf - 1;
  LODCOM.NOB = nob;
  if (nob < K) {
    fail(" ...ERROR.." + ed::I(nob, 5) + " OBSERVATIONS IS NOT ENOUGH FOR ESTIMATION", err_too_few);
    return;
  }
  OCOM.ONVAR = T_;
  box_run run;
  run.mend = LODCOM.MEND;
  run.kpred = est::make_output(shared_opt::n_predict, vt_data, run.mend, 1);
  run.kres = est::make_output(n_resid, vt_data, run.mend, 1);
  run.kcoefv = est::make_output(n_coef, vt_matrix, 2 * nf - 1 + (autoreg ? 1 : 0), 1);
  run.kcovv = est::make_output(n_covar, vt_symmetric, std::int64_t(K) * (K + 1) / 2, K);
  if (on(OCOM.ODONT) || !on(OCOM.ONVAR)) return;
  ADDCOM.KSTD = 0;
  ADDCOM.KTRAT = 0;
  ADDCOM.KPRED = 0;
  ADDCOM.KRES = 0;
  std::int64_t pos = ADDCOM.LASADD + 1;
  ADDCOM.KCOEF = pos;
  // The powers of the list entries follow the K coefficients.
  ADDCOM.KPOW = pos + K;
  pos += 2 * nf;
  ADDCOM.KCOV = pos;
  pos += std::int64_t(K) * (K + 1) / 2;
  est::results_placed();
  ADDCOM.KTEST = pos;
  ADDCOM.NEED = pos + std::int64_t(nob) * (nf + 1);
  if (ADDCOM.NEED >= ADDCOM.MAXADD) {
    NOCORE();
    return;
  }
  INPCOM.LKOD = cmd_box;
  GENCOM.NR = 0;
  // RESTRICT: restriction and LAMBDA lines to END, kept in a test area.
  if (sw(s_restrict)) {
    for (int j = 0; j < nf; ++j) WK(ADDCOM.KPOW + j) = 100;
    GENCOM.NPARM = K;
    OLSCOM(oc_rcov) = F_;
    XLSCOM.DF = nob - K;
    if (on(OSCOM.OTALK)) print_line(" TYPE RESTRICT COMMANDS, WHEN FINISHED TYPE: END");
    KENT() = kent_read;
    TEST_estimation(nullptr);
    INPCOM.IKOD = cmd_box;
    SCNCOM.NF = nf;
    if (on(OCOM.ODONT)) return;
    for (int j = 0; j < nf; ++j) {
      const real p = WK(ADDCOM.KPOW + j);
      run.line_powers.push_back(p);
    }
    if (std::all_of(run.line_powers.begin(), run.line_powers.end(),
                    [](real p) { return p >= 100; }))
      run.line_powers.clear();
    run.restricted = GENCOM.NQ > 0;
  }
  PARMSG();
  out("");
  out(" DEPENDENT VARIABLE =" + ref_name8(dep));
  run.rows = std::move(in_use.obs);
  run.m = m;
  run.nf = nf;
  run.intercept = intercept;
  if (!run.dm.LOADTT(cols, run.rows, 0)) return;
  run.x.assign(static_cast<std::size_t>(m), std::vector<real>(static_cast<std::size_t>(nob)));
  run.y.resize(static_cast<std::size_t>(nob));
  for (int i = 1; i <= nob; ++i) {
    for (int j = 1; j <= m; ++j) run.x[j - 1][i - 1] = run.dm.at(i, j);
    run.y[i - 1] = run.dm.at(i, nf);
  }
  // An estimation that ends before publishing leaves no result behind for
  // TEST, FCAST or TABLES.
  const std::int64_t ktest = ADDCOM.KTEST;
  est::withdraw();
  ADDCOM.KTEST = ktest;
  if (tidwell)
    run.boxtid();
  else if (autoreg)
    run.boxrho();
  else
    run.boxcox();
  if (est::last_estimation().command != cmd_box) est::withdraw();
}

}  // namespace vk

// The exact Durbin-Watson test: the Householder fit yields the statistic and
// the singular values whose squares weight the quadratic form; Imhof's
// formula (FQUAD) gives its distribution.
#include "engine/regress/exact_durbin_watson.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/numlib/householder_ls.hpp"
#include "engine/numlib/quadratic_form_distribution.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"

namespace vk {
namespace {

// The bisection halves [lower, 4]; 59 halvings after the observed statistic
// take the bracket below 4 / 2^59, far under any useful resolution of the
// statistic, and bound the search when the level cannot be reached.
constexpr int max_steps = 59;
// The probabilities carry the integration's 1e-5 tolerance; 1e-6 on the
// target is as close as the bisection can usefully get.
const real level_tolerance = VK_R(1e-6);

constexpr int res_cdf = 8, res_crit = 9, res_dw = 25;
constexpr real not_available = -9999999;

enum class hh_status { ok, bad_rho, no_space, singular, few_df, svd_failed };

exact_dw_options normalized(exact_dw_options o) {
  if (o.order < 1) o.order = 1;
  if (o.nmiss < 0) o.nmiss = 0;
  if (o.gap > 0 && o.nmiss == 0) o.nmiss = 1;
  return o;
}

// Lines of ten values, as many as the values need.
void print_weights(const std::vector<real>& lambda) {
  std::string s;
  for (std::size_t i = 0; i < lambda.size(); ++i) {
    s += ed::F(lambda[i], 12, 4);
    if (i % 10 == 9 || i + 1 == lambda.size()) {
      print_line(s);
      s.clear();
    }
  }
}

// Bisection for the critical value: alpha > 0 seeks P(DW <= d) = alpha,
// which rises with d; alpha < 0 seeks P(DW >= d) = -alpha, which falls with
// d. Starts from the trial point d with its probability p of the same tail;
// step(t, p) sees each new trial point.
template <class Step>
real critical_value(const std::vector<real>& lambda, real d, real p, real alpha, int& steps,
                    Step step) {
  const int nk = static_cast<int>(lambda.size());
  const bool upper = alpha < 0;
  const real target = fabs(alpha);
  real lo = *std::min_element(lambda.begin(), lambda.end()), hi = 4, t = d;
  for (steps = 0; steps < max_steps && !(fabs(p - target) < level_tolerance); ++steps) {
    ((p < target) != upper ? lo : hi) = t;
    t = (lo + hi) / 2;
    real arg = upper ? -t : t;
    p = FQUAD(arg, lambda.data(), nk);
    step(t, p);
  }
  return t;
}

// A column is taken as a combination of the earlier (pivoted) ones when
// what the Householder step leaves of it is within rounding of its norm:
// the reflections of an exactly dependent column leave a remainder of a few
// rounding units per row, so n eps (20 eps at the least) separates that
// from a column that carries a direction of its own, in either build.
bool rank_deficient(const std::vector<real>& x, int n, int k, const std::vector<real>& alpha,
                    const std::vector<int>& pivot) {
  const real tol = std::max(n, 20) * machine().epsilon;
  for (int j = 0; j < k; ++j) {
    const int c = pivot[j] - 1;
    real s = 0;
    for (int i = 0; i < n; ++i)
      s += x[static_cast<std::size_t>(c) * n + i] * x[static_cast<std::size_t>(c) * n + i];
    if (!(fabs(alpha[j]) > tol * sqrt(s))) return true;
  }
  return false;
}

// The fit and the exact distribution. With command set it prints as the
// Householder method of OLSQ does and sets the result variables; fit, when
// given, receives the fit on the transformed rows.
hh_status hhcon(std::vector<real> x, int n, int k, std::vector<real> y, const exact_dw_options& in,
                bool command, exact_dw_result& res, exact_dw_fit* fit = nullptr) {
  const exact_dw_options given = normalized(in);
  const bool show = command && on(OCOM.OPUT);
  if (show && std::int64_t{given.order} + given.gap + given.nmiss >= 2) {
    print_line(ed::I(given.order, 3) + " ORDER TEST");
    print_line(" GAP AFTER OB. NO." + ed::I(given.gap, 3));
    print_line(ed::I(given.nmiss, 3) + " MISSING OBS");
  }
  // An order beyond the sample leaves no difference and a gap after its end
  // leaves none out, as the sample's length does; limited to it, order + 1
  // and gap + order stay within range.
  exact_dw_options opt = given;
  opt.order = std::min(opt.order, std::max(n, 1));
  opt.gap = std::min(opt.gap, n);
  if (opt.rho != 0) {
    // The first row's factor sqrt(1 - rho^2) exists only for |rho| < 1;
    // at |rho| = 1 the first row would vanish while the distribution still
    // counted it. OLSQ refuses such a value with its other options.
    if (!(fabs(opt.rho) < 1)) {
      if (command) {
        print_line(" ...ERROR..IN RIGHT HAND SIDE OF OPTION..RHO");
        set_err(6011);
        OCOM.ODONT = T_;
      }
      return hh_status::bad_rho;
    }
    if (show) print_line(" USING RHO=" + ed::F(opt.rho, 10, 5));
    const real f = sqrt(1 - opt.rho * opt.rho);
    for (int j = 0; j < k && n >= 1; ++j) {
      real* c = &x[static_cast<std::size_t>(j) * n];
      for (int t = n - 1; t >= 1; --t) c[t] -= opt.rho * c[t - 1];
      c[0] *= f;
    }
    for (int t = n - 1; t >= 1; --t) y[t] -= opt.rho * y[t - 1];
    if (n >= 1) y[0] *= f;
    if (command && 2 * k + 2 > DATCOM.MAXVAR) {
      print_line(" ...ERROR..INSUFFICIENT SPACE FOR HOUSEHOLDER METHOD");
      print_line(" USE SIZE COMMAND: SIZE " + ed::I(2 * k + 2, 5));
      OCOM.ODONT = T_;
      return hh_status::no_space;
    }
  }
  // The regressors beside room for one column per difference.
  const int kt = k + (n > opt.order ? n - opt.order : 0);
  const std::size_t len = static_cast<std::size_t>(2 * (n + kt) + 2);
  std::vector<real> a(static_cast<std::size_t>(n) * kt, 0);
  std::copy(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n) * k, a.begin());
  std::vector<real> r(len), w(len, 0), alpha_h(len), b(len), wk(len),
      covp(static_cast<std::size_t>(k) * (k + 1) / 2 + len), e(len);
  std::vector<int> pivot(len);
  hh_options hopt;
  hopt.order = opt.order;
  hopt.gap = opt.gap;
  hopt.nmiss = opt.nmiss;
  hopt.dwpvalue = opt.dwpvalue;
  hopt.plush = opt.plush;
  hopt.dump = opt.dump;
  hopt.output = show;
  bool ok = false;
  real dw = 0, sse = 0;
  // The caller records the sum of squares of the fit it keeps; the results
  // record stays as it was.
  const real sse_saved = XLSCOM.SSE;
  const int svd = n >= 1 && k >= 1 ? HHLSM(a.data(), n, k, kt, y.data(), r.data(), ok, w.data(), dw,
                                           alpha_h.data(), b.data(), wk.data(), pivot.data(),
                                           covp.data(), e.data(), hopt, sse)
                                   : 0;
  XLSCOM.SSE = sse_saved;
  if (opt.indw > 0) {
    dw = opt.indw;
    if (show) print_line(" USING DW=" + ed::F(dw, 10, 5));
  }
  if (ok && rank_deficient(x, n, k, alpha_h, pivot)) ok = false;
  if (!ok) {
    if (command) {
      print_line("          ...ERROR..SINGULAR SYSTEM. NO SOLUTION");
      OCOM.ODONT = T_;
    }
    return hh_status::singular;
  }
  if (fit != nullptr) {
    fit->b.assign(b.begin(), b.begin() + k);
    fit->v.assign(covp.begin(), covp.begin() + static_cast<std::ptrdiff_t>(k) * (k + 1) / 2);
    fit->e.assign(r.begin(), r.begin() + n);
    fit->sse = sse;
    fit->x = std::move(x);
    fit->y = std::move(y);
  }
  const int nk = n - k;
  res.dw = dw;
  if (command) TEMCOM.at(res_dw) = dw;
  if (!opt.dwpvalue) return hh_status::ok;
  for (int j = opt.order + 1; j <= n; ++j)
    if (j <= opt.gap || j > opt.gap + opt.order) ++res.differences;
  res.lambda.resize(static_cast<std::size_t>(nk));
  for (int i = 0; i < nk; ++i) res.lambda[i] = w[i] * w[i];
  if (show) {
    if (opt.plush || opt.dump) {
      print_line(" " + ed::I(nk, 2) + " ROOTS OF MA");
      print_weights(res.lambda);
    }
    print_line("");
    if (opt.nmiss == 0)
      print_line(" DURBIN-WATSON STATISTIC  =" + ed::F(dw, 10, 5));
    else
      print_line(" DURBIN-WATSON STATISTIC FOR" + ed::I(opt.nmiss, 2) +
                 " GAP -  =" + ed::F(dw, 10, 5));
  }
  // Singular values that did not converge have had their own message.
  if (svd != 0) return hh_status::svd_failed;
  // Without two degrees of freedom, or without a difference (an order
  // beyond the sample), the distribution has nothing to weigh.
  if (nk < 2 || res.differences < 1) {
    if (command) {
      print_line(" ...WARNING..INSUFFICIENT DEGREES OF FREEDOM FOR DWPVALUE");
      TEMCOM.at(res_cdf) = not_available;
      if (opt.alpha != 0) TEMCOM.at(res_crit) = not_available;
    }
    return hh_status::few_df;
  }
  real t = dw;
  res.p_positive = std::clamp(FQUAD(t, res.lambda.data(), nk), VK_R(0.0), VK_R(1.0));
  t = -dw;
  res.p_negative = std::clamp(FQUAD(t, res.lambda.data(), nk), VK_R(0.0), VK_R(1.0));
  res.ok = true;
  if (show) {
    print_line(" DURBIN-WATSON POSITIVE AUTOCORRELATION TEST P-VALUE =" +
               ed::F(res.p_positive, 12, 6));
    print_line(std::string(14, ' ') +
               " NEGATIVE AUTOCORRELATION TEST P-VALUE =" + ed::F(res.p_negative, 12, 6));
  }
  if (command) TEMCOM.at(res_cdf) = res.p_positive;
  if (opt.alpha == 0) return hh_status::ok;
  if (command) TEMCOM.at(res_crit) = dw;
  res.critical =
      critical_value(res.lambda, dw, opt.alpha > 0 ? res.p_positive : res.p_negative, opt.alpha,
                     res.critical_steps, [&](real d, real p) {
                       if (show) print_line(" AT DW=" + ed::F(d, 8, 6) + " PROB=" + ed::F(p, 8, 6));
                       if (command) TEMCOM.at(res_crit) = d;
                     });
  return hh_status::ok;
}

}  // namespace

exact_dw_result exact_durbin_watson(const std::vector<real>& x, int n, int k,
                                    const std::vector<real>& y, const exact_dw_options& opt) {
  exact_dw_result res;
  if (n < 1 || k < 1) return res;
  hhcon(x, n, k, y, opt, false, res);
  return res;
}

exact_dw_result exact_durbin_watson(const std::vector<real>& x, int n, int k,
                                    const std::vector<real>& y, real rho, real alpha) {
  exact_dw_options opt;
  opt.rho = rho;
  opt.alpha = alpha;
  return exact_durbin_watson(x, n, k, y, opt);
}

bool HHCON(const std::vector<real>& x, int n, int k, const std::vector<real>& y,
           const exact_dw_options& opt, const std::vector<real>& weights, exact_dw_fit& fit) {
  trace_if("HHCON");
  fit = {};
  exact_dw_result res;
  if (weights.empty()) {
    hhcon(x, n, k, y, opt, true, res, &fit);
    return !on(OCOM.ODONT) && !fit.b.empty();
  }
  // Rows of weight 0 are zero rows of the weighted fit: their residual is 0
  // by construction, not a draw of the error, so they leave the
  // transformation and the statistic, and return as zero rows.
  std::vector<real> xw, yw;
  std::vector<int> kept;
  for (int i = 0; i < n; ++i)
    if (weights[i] != 0) kept.push_back(i);
  const int m = static_cast<int>(kept.size());
  xw.reserve(static_cast<std::size_t>(m) * k);
  for (int j = 0; j < k; ++j)
    for (int i : kept) xw.push_back(x[static_cast<std::size_t>(j) * n + i]);
  for (int i : kept) yw.push_back(y[i]);
  exact_dw_fit part;
  hhcon(std::move(xw), m, k, std::move(yw), opt, true, res, &part);
  if (on(OCOM.ODONT) || part.b.empty()) return false;
  fit.b = std::move(part.b);
  fit.v = std::move(part.v);
  fit.sse = part.sse;
  fit.x.assign(static_cast<std::size_t>(n) * k, 0);
  fit.y.assign(n, 0);
  fit.e.assign(n, 0);
  for (int r = 0; r < m; ++r) {
    const int i = kept[r];
    for (int j = 0; j < k; ++j)
      fit.x[static_cast<std::size_t>(j) * n + i] = part.x[static_cast<std::size_t>(j) * m + r];
    fit.y[i] = part.y[r];
    fit.e[i] = part.e[r];
  }
  return true;
}

}  // namespace vk

// The exact Durbin-Watson test: the Householder fit yields the statistic and
// the singular values whose squares weight the quadratic form; Imhof's
// formula (FQUAD) gives its distribution.
#include "engine/regress/exact_durbin_watson.hpp"

#include <algorithm>

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/numlib/householder_ls.hpp"
#include "engine/numlib/quadratic_form_distribution.hpp"
#include "engine/output/outbuf.hpp"

namespace vk {
namespace {
// The bisection halves [lower, 4]; 60 halvings take the bracket below
// 4 / 2^60, far under any useful resolution of the statistic, and bound the
// search when alpha cannot be reached.
constexpr int max_steps = 60;
}  // namespace

exact_dw_result exact_durbin_watson(const std::vector<real>& x, int n, int k,
                                    const std::vector<real>& y, real rho, real alpha) {
  exact_dw_result res;
  if (n <= k || k < 1 || !(fabs(rho) < 1)) return res;
  const int kt = k - 1 + n;
  std::vector<real> a(static_cast<std::size_t>(n) * kt, 0), yy(y.begin(), y.begin() + n);
  std::copy(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n) * k, a.begin());
  if (rho != 0) {
    const real f = sqrt(1 - rho * rho);
    for (int j = 0; j < k; ++j) {
      real* c = &a[static_cast<std::size_t>(j) * n];
      for (int t = n - 1; t >= 1; --t) c[t] -= rho * c[t - 1];
      c[0] *= f;
    }
    for (int t = n - 1; t >= 1; --t) yy[t] -= rho * yy[t - 1];
    yy[0] *= f;
  }
  // Work arrays of the Householder fit and the singular values, sized for
  // the kt columns of the difference matrix beside the regressors.
  const std::size_t len = static_cast<std::size_t>(2 * (n + kt) + 2);
  std::vector<real> r(len), w(len, 0), alpha_h(len), b(len), wk(len),
      covp(static_cast<std::size_t>(kt) * (kt + 1) / 2 + len), e(len);
  std::vector<int> pivot(len);
  hh_options opt;
  opt.dwpvalue = true;
  opt.output = false;
  bool ok = false;
  real dw = 0, sse = 0;
  const int status =
      HHLSM(a.data(), n, k, kt, yy.data(), r.data(), ok, w.data(), dw, alpha_h.data(), b.data(),
            wk.data(), pivot.data(), covp.data(), e.data(), opt, sse);
  if (!ok || status != 0) return res;
  const int nk = n - k;
  res.dw = dw;
  res.lambda.resize(static_cast<std::size_t>(nk));
  for (int i = 0; i < nk; ++i) res.lambda[i] = w[i] * w[i];
  if (nk < 2) return res;
  real d = dw;
  res.p_positive = std::clamp(FQUAD(d, res.lambda.data(), nk), VK_R(0.0), VK_R(1.0));
  d = -dw;
  res.p_negative = std::clamp(FQUAD(d, res.lambda.data(), nk), VK_R(0.0), VK_R(1.0));
  res.ok = true;
  if (alpha > 0) {
    real lo = *std::min_element(res.lambda.begin(), res.lambda.end()), hi = 4;
    real t = dw, p = res.p_positive;
    for (int s = 0; s < max_steps; ++s) {
      res.critical = t;
      res.critical_steps = s;
      // The probabilities carry the integration's 1e-5 tolerance; 1e-6 on
      // the target is as close as the bisection can usefully get.
      if (fabs(p - alpha) < VK_R(1e-6)) break;
      (p < alpha ? lo : hi) = t;
      t = (lo + hi) / 2;
      real tt = t;
      p = FQUAD(tt, res.lambda.data(), nk);
    }
  }
  return res;
}

void exact_dw_print(const std::vector<real>& x, int n, int k, const std::vector<real>& y, real indw,
                    real alpha) {
  trace_if("HHCON");
  constexpr int res_cdf = 8, res_crit = 9, res_dw = 25;
  exact_dw_result r = exact_durbin_watson(x, n, k, y, 0, 0);
  const bool show = on(OCOM.OPUT);
  if (r.lambda.empty()) {
    print_line("          ...ERROR..SINGULAR SYSTEM. NO SOLUTION");
    OCOM.ODONT = T_;
    return;
  }
  real d = r.dw;
  if (indw > 0) {
    d = indw;
    if (show) print_line(" USING DW=" + ed::F(d, 10, 5));
  }
  TEMCOM.at(res_dw) = d;
  if (show) {
    print_line("");
    print_line(" DURBIN-WATSON STATISTIC  =" + ed::F(d, 10, 5));
  }
  const int nk = static_cast<int>(r.lambda.size());
  if (nk < 2) {
    print_line(" ...WARNING..INSUFFICIENT DEGREES OF FREEDOM FOR DWPVALUE");
    TEMCOM.at(res_cdf) = -9999999;
    return;
  }
  real t = d;
  const real pp = std::clamp(FQUAD(t, r.lambda.data(), nk), VK_R(0.0), VK_R(1.0));
  t = -d;
  const real pm = std::clamp(FQUAD(t, r.lambda.data(), nk), VK_R(0.0), VK_R(1.0));
  if (show) {
    print_line(" DURBIN-WATSON POSITIVE AUTOCORRELATION TEST P-VALUE =" + ed::F(pp, 12, 6));
    print_line(std::string(14, ' ') +
               " NEGATIVE AUTOCORRELATION TEST P-VALUE =" + ed::F(pm, 12, 6));
  }
  TEMCOM.at(res_cdf) = pp;
  if (!(alpha > 0)) return;
  real lo = *std::min_element(r.lambda.begin(), r.lambda.end()), hi = 4, p = pp;
  t = d;
  for (int s = 0; s < max_steps; ++s) {
    TEMCOM.at(res_crit) = t;
    if (fabs(p - alpha) < VK_R(1e-6)) break;
    (p < alpha ? lo : hi) = t;
    t = (lo + hi) / 2;
    real tt = t;
    p = FQUAD(tt, r.lambda.data(), nk);
    if (show) print_line(" AT DW=" + ed::F(t, 8, 6) + " PROB=" + ed::F(p, 8, 6));
  }
}

}  // namespace vk

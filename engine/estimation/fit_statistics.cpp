// The fit statistics of a published estimation: R-square, the variance of
// the estimate, degrees of freedom, the log-likelihood, model-selection
// criteria and the analysis-of-variance sums, computed once into the result
// and the result variables, whether or not anything is printed.
#include <cmath>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/report/estimation_words.hpp"

namespace vk::est {
namespace {

constexpr real no_stat = VK_R(1e18);  // "no statistic"
const real na = result_na;

// The standard errors and t-ratios of the coefficients into the STDERR= and
// TRATIO= vectors.
void fill_output_vectors(const estimation_result& r) {
  for (int i = 1; i <= r.ncoef; ++i) {
    const real vii = r.v[packed_at(i, i)];
    const real se = vii > 0 ? sqrt(vii) : 0;
    const real t = se > 0 ? r.b[static_cast<std::size_t>(i - 1)] / se : no_stat;
    if (ADDCOM.KSTD > 0) data_store::set(static_cast<std::int32_t>(ADDCOM.KSTD), i, se);
    if (ADDCOM.KTRAT > 0) data_store::set(static_cast<std::int32_t>(ADDCOM.KTRAT), i, t);
  }
}

// The model-selection criteria (under ANOVA).
void criteria(fit_summary& f) {
  const real N = f.n, kp = f.kp;
  const real a = f.sse > 0 ? log(f.sighat2) : 0;
  f.laic = 2 * kp / N + a;
  f.lsc = kp * log(N) / N + a;
  f.fpe = f.sigma2 * (1 + kp / N);
  f.gcv_ok = kp < N;
  f.rice_ok = 2 * kp < N;
  f.gcv = f.gcv_ok ? f.sighat2 / ((1 - kp / N) * (1 - kp / N)) : na;
  f.hq = f.sighat2 * pow(log(N), 2 * kp / N);
  f.rice = f.rice_ok ? f.sighat2 / (1 - 2 * kp / N) : na;
  f.shib = f.sighat2 * (N + 2 * kp) / N;
  const real exlim = machine().exlim;
  f.sc = (f.lsc > -exlim && f.lsc < exlim) ? exp(f.lsc) : 0;
  f.aic = (f.laic > -exlim && f.laic < exlim) ? exp(f.laic) : 0;
  set_result(rs_fpe, f.fpe);
  set_result(rs_sc, f.sc);
  set_result(rs_laic, f.laic);
  set_result(rs_lsc, f.lsc);
  set_result(rs_gcv, f.gcv);
  set_result(rs_hq, f.hq);
  set_result(rs_rice, f.rice);
  set_result(rs_shib, f.shib);
  set_result(rs_aic, f.aic);
}

// The analysis of variance from the mean and from zero.
void variance_analysis(fit_summary& f) {
  const real N = f.n;
  const bool nof = oc(oc_nof) || on(OCOM.OSYS);
  f.mean_table = !on(LODCOM.OFORCE);
  if (f.mean_table) {
    f.ssr = f.sst - f.sse;
    f.regms = f.dfreg > 0 ? f.ssr / f.dfreg : 0;
    f.totms = N != 1 ? f.sst / (N - 1) : 0;
    f.has_f = f.sigma2 > 0 && !nof;
    f.f = f.has_f ? f.regms / f.sigma2 : 0;
    set_result(rs_sst, f.sst);
    set_result(rs_ssr, f.ssr);
    if (f.has_f) set_result(rs_anf, f.f);
  }
  XLSCOM.SST = f.sumy2;
  f.dfreg0 = f.dfreg + 1;
  f.ssr0 = f.sumy2 - f.sse;
  f.regms0 = f.dfreg0 > 0 ? f.ssr0 / f.dfreg0 : 0;
  f.totms0 = N > 0 ? f.sumy2 / N : 0;
  f.has_f0 = f.sigma2 > 0 && !oc(oc_nof);
  f.f0 = f.has_f0 ? f.regms0 / f.sigma2 : 0;
  set_result(rs_zsst, f.sumy2);
  set_result(rs_zssr, f.ssr0);
  set_result(rs_zdf, f.df);
  if (f.has_f0) set_result(rs_zanf, f.f0);
}

// The log-likelihood of the normal linear model, added to what the
// estimator left in XMAXL (the log weights of a weighted fit).
void log_likelihood(const estimation_result& r, fit_summary& f) {
  const real N = f.n;
  if (f.sighat2 != 0 && oc(oc_llf)) {
    const real ll = -N / 2 - (N / 2) * log(VK_R(6.2831853071796) * f.sighat2);
    if (r.weighted)
      XLSCOM.XMAXL += ll;
    else
      XLSCOM.XMAXL = ll + r.jacobian;
  } else if (oc(oc_llf) && !r.weighted) {
    XLSCOM.XMAXL = 99999;
  }
  if (oc(oc_llf) && XLSCOM.XMAXL != 99999 && XLSCOM.XMAXL != na) {
    f.llf_log = oc(oc_loglog) || oc(oc_loglin) || oc(oc_loginv);
    if (f.llf_log) {
      const std::size_t L = static_cast<std::size_t>(r.ncoef) + 1;
      XLSCOM.XMAXL -= N * (r.xbar.size() >= L ? r.xbar[L - 1] : 0);
    }
    f.llf_shown = true;
    f.llf = XLSCOM.XMAXL;
    set_result(rs_llf, XLSCOM.XMAXL);
  }
}

}  // namespace

residual_rows residual_rows_of(const estimation_result& r) {
  residual_rows rows = rows_in_memory(r.y, r.e);
  if (r.scratch_unit != 0) {
    rows.unit = r.scratch_unit;
    rows.rows = static_cast<std::int64_t>(r.obs.size());
    rows.block = r.scratch_block;
  }
  return rows;
}

void fit_statistics(estimation_result& r) {
  fit_summary& f = r.fit;
  f = {};
  f.computed = true;
  const int K = r.ncoef;
  const real N = r.zz;
  f.n = N;
  f.kp = K - GENCOM.NR;
  for (int s : {rs_r2, rs_k, rs_sig2, rs_llf, rs_raw, rs_sst, rs_ssr, rs_sse, rs_df, rs_anf,
                rs_zsst, rs_zssr, rs_zdf, rs_zanf, rs_n, rs_dw, rs_r2op, rs_rho, rs_jb})
    set_result(s, na);
  f.sumy2 = r.raw;
  if (f.sumy2 != 0) {
    XLSCOM.RAW = 1 - r.sse / f.sumy2;
    set_result(rs_raw, XLSCOM.RAW);
  }
  f.raw_rsq = XLSCOM.RAW;
  // The print switches MAX implies; listings and lag tests need the
  // residual statistics.
  if (oc(oc_max)) {
    for (int k : {oc_pcov, oc_pcor, oc_anova, oc_gf, oc_lm, oc_list}) OLSCOM(k) = T_;
  }
  if (oc(oc_list) || oc(oc_lm) || oc(oc_dlag)) OLSCOM(oc_rstat) = T_;
  f.dfres = r.fixed_df > 0 ? r.fixed_df : N - K + GENCOM.NR;
  f.df = oc(oc_dn) && r.fixed_df <= 0 ? N : f.dfres;
  XLSCOM.DF = f.df;
  set_result(rs_sse, r.sse);
  set_result(rs_df, f.df);
  set_result(rs_n, N);
  set_result(rs_k, f.kp);
  // Limited dependent-variable mode: the estimator prints its own table and
  // fit statistics; the standard errors and t-ratios still go to their
  // output vectors.
  if (oc(oc_probit)) {
    f.limited = true;
    set_result(rs_llf, XLSCOM.XMAXL);
    fill_output_vectors(r);
    if (oc(oc_rstat)) f.residuals = residual_statistics_of(residual_rows_of(r), false, f.kp);
    return;
  }
  XLSCOM.RSQR = 0;
  f.negative_sse = r.sse < 0;
  f.sse = f.negative_sse ? 0 : r.sse;
  XLSCOM.SSE = f.sse;
  f.sst = r.sst;
  const real df = f.df;
  real s2 = f.sse;
  if (f.sst > 0) XLSCOM.RSQR = 1 - f.sse / f.sst;
  f.rsq = XLSCOM.RSQR;
  if (df > 0) {
    set_result(rs_r2, f.rsq);
    s2 = f.sse / df;
    f.dfreg = f.kp - 1;
    if (f.dfres > 0) f.adj_rsq = f.rsq - (f.dfreg / f.dfres) * (1 - f.rsq);
    set_result(rs_adr2, f.adj_rsq);
  } else {
    f.zero_df = true;
  }
  f.sighat2 = N > 0 ? f.sse / N : 0;
  f.sigma2 = oc(oc_dn) ? f.sighat2 : s2;
  if (r.variance >= 0) f.sigma2 = r.variance;
  const estimation_family* family = family_of(r.command);
  if (family != nullptr && family->finite_population && r.npop > 0) {
    f.finite_population = true;
    f.fpc = 1 - N / r.npop;
    f.sigma2 = (df > 0 ? f.sse / df : f.sse) * f.fpc;
  }
  set_result(rs_sig2, f.sigma2);
  log_likelihood(r, f);
  if (oc(oc_anova)) {
    criteria(f);
    if (!on(OCOM.OPUT)) OLSCOM(oc_anova) = F_;
  }
  variance_analysis(f);
  // The covariance as the printers and TEST read it: scaled by the
  // variance of the estimate under MULSIGSQ.
  if (oc(oc_mulsig))
    for (real& x : r.v) x = f.sigma2 * x;
  if (oc(oc_dlag)) XLSCOM.DLAGV = r.v[0];
  f.pseudo = XLSCOM.RIDG != 0;
  XLSCOM.RIDG = 0;
  fill_output_vectors(r);
  if (oc(oc_rstat)) f.residuals = residual_statistics_of(residual_rows_of(r), false, f.kp);
}

}  // namespace vk::est

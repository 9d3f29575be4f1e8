// MLE: a regression whose dependent variable follows one of the built-in
// densities (TYPE=), estimated by the quasi-Newton optimiser on the negative
// log-likelihood from least-squares starting values; the covariance from the
// second derivatives at the estimates, the type's tests and fit measures,
// and the common result printer.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/nonlin/controller_options.hpp"
#include "engine/commands/nonlin/densities.hpp"
#include "engine/commands/nonlin/iterate_records.hpp"
#include "engine/commands/nonlin/nonlin.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/least_squares_core.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/report/fit_report.hpp"
#include "engine/estimation/result_filler.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/numlib/nl_minimisers.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/utilities.hpp"
#include "engine/session/options.hpp"
#include "engine/session/scan_results.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

constexpr option_table<17, 6, 3, 6> mle_options{
    {{"MAX", "DUMP", "PCOV", "PCOR", "CONSTANT", "NORMALIZ", "NUMERIC", "LM", "SAME", "DEVIATIO",
      "OPGSTART", "OPGCOV", "OPGLM", "LOGLOG", "LOGLIN", "NUMCOV", "REWIND"}},
    {{"BEG", "END", "ITER", "PITER", "IN", "OUT"}},
    {{"CONVERGE", "DELTA", "STEPSIZE"}},
    {{"TYPE", "METHOD", "WEIGHT", "COEF", "COV", "STARTING"}}};
constexpr int s_pcov = mle_options.switches.position("PCOV");
constexpr int s_pcor = mle_options.switches.position("PCOR");
constexpr int s_normaliz = mle_options.switches.position("NORMALIZ");
constexpr int s_numeric = mle_options.switches.position("NUMERIC");
constexpr int s_lm = mle_options.switches.position("LM");
constexpr int s_same = mle_options.switches.position("SAME");
constexpr int s_deviatio = mle_options.switches.position("DEVIATIO");
constexpr int s_opgstart = mle_options.switches.position("OPGSTART");
constexpr int s_opgcov = mle_options.switches.position("OPGCOV");
constexpr int s_opglm = mle_options.switches.position("OPGLM");
constexpr int s_loglog = mle_options.switches.position("LOGLOG");
constexpr int s_loglin = mle_options.switches.position("LOGLIN");
constexpr int s_numcov = mle_options.switches.position("NUMCOV");
constexpr int s_rewind = mle_options.switches.position("REWIND");
constexpr int i_in = mle_options.integers.position("IN");
constexpr int i_out = mle_options.integers.position("OUT");
constexpr int i_iter = mle_options.integers.position("ITER");
constexpr int i_piter = mle_options.integers.position("PITER");
constexpr int r_converge = mle_options.reals.position("CONVERGE");
constexpr int r_delta = mle_options.reals.position("DELTA");
constexpr int n_type = mle_options.names.position("TYPE");
constexpr int n_method = mle_options.names.position("METHOD");
constexpr int n_weight = mle_options.names.position("WEIGHT");
constexpr int n_starting = mle_options.names.position("STARTING");
using shared_opt = est::shared_options<mle_options>;

constexpr int err_rhs = 52014, err_cov = 52025, err_range = 52026, err_type = 52039,
              err_list = 52040, err_start = 52037, err_no_data = 52034, err_few = 52041;
// Not converged: the code the minimiser sets at its iteration limit.
constexpr int err_not_converged = 52027;

using namespace est::controller_names;

// Second derivatives of -log L at b: central differences of the analytic
// gradient with the absolute step delta, symmetrised; NUMERIC takes them
// from the values alone. False when a point of the differences has no value.
bool second_derivatives(const nl::objective& obj, std::vector<real> b, real delta, bool numeric,
                        std::vector<real>& H) {
  const int K = static_cast<int>(b.size());
  H.assign(static_cast<std::size_t>(K) * (K + 1) / 2, 0);
  if (numeric) {
    std::vector<real> g(static_cast<std::size_t>(K));
    bool valid = true;
    nl::NLNUM(obj, b.data(), K, delta, g.data(), H.data(), 3, valid);
    return valid;
  }
  std::vector<real> gp(static_cast<std::size_t>(K)), gm(gp);
  std::vector<std::vector<real>> D(static_cast<std::size_t>(K));
  for (int i = 0; i < K; ++i) {
    const real bi = b[i];
    real f = 0;
    b[i] = bi + delta;
    const bool okp = obj.eval(b.data(), f, gp.data());
    b[i] = bi - delta;
    const bool okm = obj.eval(b.data(), f, gm.data());
    b[i] = bi;
    if (!okp || !okm) return false;
    D[i].resize(static_cast<std::size_t>(K));
    for (int j = 0; j < K; ++j) D[i][j] = (gp[j] - gm[j]) / (2 * delta);
  }
  for (int j = 1; j <= K; ++j)
    for (int i = 1; i <= j; ++i) H[packed_at(i, j)] = (D[i - 1][j - 1] + D[j - 1][i - 1]) / 2;
  return true;
}

// The second derivatives of -log L at b: in closed form where the type has
// them, else as second_derivatives forms them. False when b or a point of
// the differences has no value (a mean at or below zero among them), so
// that no infinite element reaches the covariance.
bool information(nl::density_data& d, const nl::objective& obj, const std::vector<real>& b,
                 real delta, bool numeric, std::vector<real>& H) {
  if (numeric || !nl::has_information(d.code)) return second_derivatives(obj, b, delta, numeric, H);
  const int K = static_cast<int>(b.size());
  H.assign(static_cast<std::size_t>(K) * (K + 1) / 2, 0);
  real f = 0;
  return nl::density_value(d, b.data(), f, nullptr, nullptr, H.data());
}

// The outer product of the per-observation gradients of log L at b, their
// columns by central differences of each observation's contribution (the
// one form that serves every type, STABLE's concentrated likelihood
// included). False when a point of the differences has no value.
bool outer_product(nl::density_data& d, std::vector<real> b, real delta, std::vector<real>& H) {
  const int K = static_cast<int>(b.size()), n = d.nobs;
  H.assign(static_cast<std::size_t>(K) * (K + 1) / 2, 0);
  std::vector<real> G(static_cast<std::size_t>(K) * n), lp, lm;
  real f = 0;
  for (int k = 0; k < K; ++k) {
    const real bk = b[k], h = delta * std::max(real(1), vk::abs(bk));
    b[k] = bk + h;
    const bool okp = nl::density_value(d, b.data(), f, nullptr, &lp);
    b[k] = bk - h;
    const bool okm = nl::density_value(d, b.data(), f, nullptr, &lm);
    b[k] = bk;
    if (!okp || !okm) return false;
    for (int i = 0; i < n; ++i) G[static_cast<std::size_t>(k) * n + i] = (lp[i] - lm[i]) / (2 * h);
  }
  for (int j = 1; j <= K; ++j)
    for (int i = 1; i <= j; ++i) {
      real sum = 0;
      const real* gi = G.data() + static_cast<std::size_t>(i - 1) * n;
      const real* gj = G.data() + static_cast<std::size_t>(j - 1) * n;
      for (int t = 0; t < n; ++t) sum += gi[t] * gj[t];
      H[packed_at(i, j)] = sum;
    }
  return true;
}

// The LM (score) test of the estimates of TYPE=word against the wider type
// code at the point b (the estimates with the wider type's extra
// parameters at their restricted values): LM = g' H^-1 g with the gradient
// and second derivatives (OPGLM: the outer product of the gradients) of the
// wider likelihood there, chi-square with as many degrees of freedom as
// parameters were fixed.
void lm_test(nl::density_data d, const std::vector<real>& b, int code, int fixed,
             const std::string& word, real delta, bool numeric, bool opg, bool print) {
  d.code = code;
  numeric = numeric || !nl::analytic_gradient(code);
  const int K = static_cast<int>(b.size());
  nl::objective obj;
  obj.eval = [&d, numeric](const real* p, real& f, real* g) {
    return nl::density_value(d, p, f, numeric ? nullptr : g);
  };
  if (print) {
    print_line("");
    print_line(" LM TEST OF " + ed::A(word, 8) + " AGAINST " + ed::A(nl::density_words[code], 8));
  }
  std::vector<real> g(static_cast<std::size_t>(K)), H;
  // A singular matrix of numeric second derivatives is tried once more with
  // the step 0.0001.
  for (;;) {
    real f = 0;
    bool ok = obj.eval(b.data(), f, g.data());
    if (ok && numeric) {
      std::vector<real> b0 = b, hh(static_cast<std::size_t>(K) * (K + 1) / 2);
      nl::NLNUM(obj, b0.data(), K, delta, g.data(), hh.data(), 1, ok);
    }
    ok = ok && (opg ? outer_product(d, b, delta, H) : information(d, obj, b, delta, numeric, H));
    if (!print) return;
    if (!ok) {
      print_line(" ...WARNING..THE WIDER LIKELIHOOD HAS NO VALUE NEAR THE ESTIMATES");
      return;
    }
    print_line("    LM GRADIENT");
    std::string line = " ";
    for (int j = 0; j < K; ++j) {
      line += ed::G(g[j], 15, 7);
      if ((j + 1) % 5 == 0 || j + 1 == K) {
        print_line(line);
        line.assign(1, ' ');
      }
    }
    est::MDUMP(H, K, est::mdump_plain, {}, "   LM SECOND DERIVATIVES");
    int fault = 0;
    if (PCHINV(H.data(), K, fault) == 0) break;
    INVERR(std::max(1, std::abs(fault)));
    if (!numeric) return;
    print_line(" NUMERIC DERIVATIVES USING STEP =" + ed::G(delta, 13, 5));
    if (delta == VK_R(0.0001)) return;
    delta = VK_R(0.0001);
  }
  real lm = 0;
  for (int i = 1; i <= K; ++i)
    for (int j = 1; j <= K; ++j) lm += g[i - 1] * H[packed_at(i, j)] * g[j - 1];
  real cdf = 0;
  const real pv = PCHI(lm, fixed, cdf);
  print_line("   CHI-SQUARE =" + ed::G(lm, 13, 5) + " WITH" + ed::I(fixed, 2) +
             " D.F. PVALUE=" + ed::F(pv, 8, 5));
}

// The Wald line of the restriction b(k) = r (1 degree of freedom).
void wald_line(const std::vector<real>& b, const std::vector<real>& V, int k, real r,
               const char* word) {
  const real v = V[packed_at(k, k)], d = b[static_cast<std::size_t>(k - 1)] - r;
  if (v > 0)
    print_line(" WALD TEST OF " + ed::A(word, 8) + "-CHI-SQUARE =" + ed::G(d * d / v, 13, 5) +
               " WITH" + ed::I(1, 2) + " DF");
}

// The beta parameters of observation (or means row) x: P, Q, the mean and
// the variance of y.
struct beta_fit {
  real P = 0, Q = 0, mu = 0, var = 0;
};
beta_fit beta_at(const nl::density_data& d, const std::vector<real>& b, const real* x) {
  const int m = d.m;
  beta_fit r;
  if (d.code == nl::d_ebeta) {
    real h = 0, c = 0;
    for (int j = 0; j < m; ++j) {
      h += x[j] * b[j];
      c += x[j] * b[m + j];
    }
    r.P = exp(h);
    r.Q = exp(c);
    r.mu = r.P / (r.P + r.Q);
    r.var = r.mu * (1 - r.mu) / (r.P + r.Q + 1);
  } else {
    const int mh = m - d.q;
    real h = 0, g = b[m];
    for (int j = 0; j < mh; ++j) h += x[j] * b[j];
    for (int j = mh; j < m; ++j) g += x[j] * b[j];
    const real phi = exp(g);
    r.mu = exp(h) / (exp(h) + 1);
    r.var = r.mu * (1 - r.mu) / (phi + 1);
    r.P = r.mu * phi;
    r.Q = (1 - r.mu) * phi;
  }
  return r;
}

// The EBETA/MBETA measures: the fitted mean's marginal effects at the means
// with delta-method standard errors, and the fitted beta parameters at the
// means and on average. Fills the residuals y - E(y) and their SSE.
void beta_measures(const nl::density_data& d, const std::vector<real>& b,
                   const std::vector<real>& V, const std::vector<real>& xbar,
                   const std::vector<real>& xvar, real zz, std::vector<real>& e, real& sse,
                   bool print) {
  const int m = d.m, nob = d.nobs;
  beta_fit sum;
  sse = 0;
  std::vector<real> xi(static_cast<std::size_t>(m));
  for (int i = 0; i < nob; ++i) {
    for (int j = 0; j < m; ++j) xi[j] = d.col(j)[i];
    const beta_fit f = beta_at(d, b, xi.data());
    sum.P += f.P;
    sum.Q += f.Q;
    sum.mu += f.mu;
    sum.var += f.var;
    e[i] = d.y[i] - f.mu;
    sse += e[i] * e[i];
  }
  if (!print) return;
  const beta_fit at = beta_at(d, b, xbar.data());
  const real c = at.mu * (1 - at.mu);
  const bool eb = d.code == nl::d_ebeta;
  const int nm = eb ? m : m - d.q, n = eb ? 2 * m : nm;
  print_line("");
  print_line(
      " VARIABLE   MEAN    MARGINAL EFFECT  S.E.      T-RATIO     ST.DEV.     2STD M.E.  "
      "2STD S.E.");
  std::vector<real> gv(static_cast<std::size_t>(n));
  for (int k = 0; k < nm; ++k) {
    const real dk = eb ? b[k] - b[m + k] : b[k];
    const real me = dk * c;
    for (int j = 0; j < nm; ++j) {
      gv[j] = c * ((j == k ? 1 : 0) + dk * (1 - 2 * at.mu) * xbar[j]);
      if (eb) gv[m + j] = -gv[j];
    }
    real q = 0;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) q += gv[i - 1] * V[packed_at(i, j)] * gv[j - 1];
    const real se = q > 0 ? sqrt(q) : 0;
    const real sd = zz > 1 ? sqrt(xvar[k] / (zz - 1)) : 0;
    print_line(std::string(" ").append(ed::A(ref_name8(VLIST(k + 1)), 8)) + ed::G(xbar[k], 12, 4) +
               ed::G(me, 12, 4) + ed::G(se, 12, 4) + ed::G(se > 0 ? me / se : 0, 12, 4) +
               ed::G(sd, 12, 4) + ed::F(2 * sd * me, 11, 4) + ed::F(2 * sd * se, 11, 4));
  }
  print_line("");
  print_line("                AT MEANS        AVERAGE OVER ALL OBS");
  const auto row = [&](const char* label, real a, real s) {
    print_line(std::string(label) + ed::F(a, 16, 5) + ed::F(s / zz, 16, 5));
  };
  row("     P  ", at.P, sum.P);
  row("     Q  ", at.Q, sum.Q);
  row("   E(Y) ", at.mu, sum.mu);
  row("   V(Y) ", at.var, sum.var);
}

// The POISSON/EPOISSON measures of fit.
void count_measures(const nl::density_data& d, const std::vector<real>& index, real& sse,
                    real& rsq) {
  const real n = d.nobs;
  real sy = 0;
  for (int i = 0; i < d.nobs; ++i) sy += d.y[i];
  const real ybar = sy / n, rybar = sqrt(ybar);
  real s1 = 0, syy = 0, sm = 0, smm = 0, sym = 0, np = 0, dp = 0, G = 0, D = 0, D0 = 0;
  bool defined = true;
  sse = 0;
  for (int i = 0; i < d.nobs; ++i) {
    const real y = d.y[i];
    const real mu = d.code == nl::d_epoisson ? exp(index[i]) : index[i];
    s1 += y;
    syy += y * y;
    sm += mu;
    smm += mu * mu;
    sym += y * mu;
    sse += (y - mu) * (y - mu);
    if (!(mu > 0)) {
      defined = false;
      continue;
    }
    np += (y - mu) * (y - mu) / mu;
    dp += (y - ybar) * (y - ybar) / ybar;
    (void)rybar;
    const real ylr = y > 0 ? y * log(y / mu) : 0;
    G += ylr;
    D += ylr - (y - mu);
    if (y != 0) D0 += y * log(y / ybar);
  }
  const real q = (syy - s1 * s1 / n) * (smm - sm * sm / n);
  const real r = q > 0 ? (sym - s1 * sm / n) / sqrt(q) : 0;
  rsq = r * r;
  print_line("");
  print_line(" SQUARED CORR. COEF. BETWEEN OBSERVED AND PREDICTED" + ed::F(rsq, 10, 5));
  if (!defined) {
    // A fitted mean at or below zero: the measures built on ln(mu) and
    // sqrt(mu) do not exist.
    print_line(" ...NOTE..A FITTED MEAN IS NOT POSITIVE: POISSON R-SQUARES NOT COMPUTED");
    return;
  }
  print_line(" POISSON R-SQUARE(p) =" + ed::F(dp > 0 ? 1 - np / dp : 0, 8, 5));
  print_line(" POISSON R-SQUARE(d) =" + ed::F(D0 != 0 ? 1 - D / D0 : 0, 8, 5));
  print_line(" POISSON G-SQUARE =" + ed::G(2 * G, 13, 5));
}

// Starting values: least squares, then the type's own parameters; the
// beta regressions start at 0. SAME keeps the coefficients of the last
// estimation, STARTING= takes them from a variable.
std::vector<real> starting_values(int code, int m, int K, int nf, est::data_matrix& dm,
                                  const nl::density_data& d) {
  const int nob = d.nobs;
  std::vector<real> b(static_cast<std::size_t>(K), 0);
  if (code != nl::d_ebeta && code != nl::d_mbeta) {
    std::vector<int> xc(static_cast<std::size_t>(m));
    for (int j = 1; j <= m; ++j) xc[j - 1] = j;
    est::ls_fit ls = est::LSREG(dm, xc, nf);
    if (ls.status == est::ls_status::ok)
      for (std::size_t j = 0; j < ls.kept.size(); ++j)
        b[static_cast<std::size_t>(ls.kept[j] - 1)] = ls.b[j];
  }
  const auto at = [&b](int k) -> real& { return b[static_cast<std::size_t>(k - 1)]; };
  // The log-link count model starts from the log of the mean count on the
  // constant: least-squares slopes on the count scale put exp(x'b) so far
  // off that the search can stall with a large gradient.
  if (code == nl::d_epoisson && sw(shared_opt::s_constant)) {
    real mean = 0;
    for (int i = 0; i < nob; ++i) mean += d.y[static_cast<std::size_t>(i)];
    mean /= nob;
    if (mean > 0) {
      std::fill(b.begin(), b.end(), real(0));
      at(m) = log(mean);
    }
  }
  switch (code) {
    case nl::d_gg:
    case nl::d_egg:
      at(m + 1) = at(K) = 1;
      break;
    case nl::d_gambot:
    case nl::d_weibot:
      at(2 * m) = 1;
      break;
    case nl::d_ggboth:
      at(2 * m) = at(3 * m) = 1;
      break;
    case nl::d_edge:
      at(m + 1) = VK_R(22.83);
      break;
    case nl::d_stable:
      at(m + 1) = VK_R(0.6);
      at(m + 2) = 1;
      break;
    case nl::d_ebeta:
    case nl::d_mbeta:
      break;
    default:
      if (K > m) at(K) = 1;
  }
  if (sw(s_same)) {
    const std::vector<real>& last = est::last_estimation().b;
    for (std::size_t k = 0; k < std::min(b.size(), last.size()); ++k) b[k] = last[k];
  }
  if (!nopt(n_starting).empty()) {
    const int slot = NAMLOC(nopt(n_starting));
    const int len = data_store::length_of(slot);
    for (int k = 1; k <= std::min(K, len); ++k) at(k) = data_store::get(slot, k);
  }
  return b;
}

// LM tests against the wider types that nest this one: the estimates
// with the wider type's extra parameters at their restricted values.
void lm_tests(const nl::density_data& d, const std::vector<real>& b, int code, int m,
              const std::string& tword, bool numeric, bool print) {
  const int K = static_cast<int>(b.size());
  const auto at = [&b](int k) { return b[static_cast<std::size_t>(k - 1)]; };
  const auto test = [&](int wide, std::vector<real> own) {
    std::vector<real> bw(b.begin(), b.begin() + m);
    bw.insert(bw.end(), own.begin(), own.end());
    lm_test(d, bw, wide, nl::own_parameters(wide) - nl::own_parameters(code), tword, ropt(r_delta),
            numeric, sw(s_opglm), print);
  };
  const real shape = K > m ? at(K) : 1;
  switch (code) {
    case nl::d_exp:
      test(nl::d_weibull, {1});
      test(nl::d_gamma, {1});
      break;
    case nl::d_extremev:
      test(nl::d_eweibull, {1});
      test(nl::d_egamma, {1});
      break;
    case nl::d_weibull:
      test(nl::d_gg, {1, shape});
      break;
    case nl::d_gamma:
      test(nl::d_gg, {shape, 1});
      break;
    case nl::d_halfnorm:
      test(nl::d_gg, {VK_R(0.5), 2});
      break;
    case nl::d_eweibull:
      test(nl::d_egg, {1, shape});
      break;
    case nl::d_egamma:
      test(nl::d_egg, {shape, 1});
      break;
    default:
      break;
  }
}

// The Wald tests of the narrower types this one nests, and where the
// type's own parameters are listed.
void nesting_tests(const std::vector<real>& b, const std::vector<real>& V, int code,
                   const std::string& depname) {
  const int K = static_cast<int>(b.size());
  const auto at = [&b](int k) { return b[static_cast<std::size_t>(k - 1)]; };
  // A shape of 1 reduces WEIBULL and GAMMA to EXP, EWEIBULL and EGAMMA
  // to EXTREMEV; GG and EGG nest both, GG also HALFNORM.
  const bool to_exp = code == nl::d_weibull || code == nl::d_gamma;
  if (to_exp || code == nl::d_eweibull || code == nl::d_egamma) {
    wald_line(b, V, K, 1, to_exp ? "EXP" : "EXTREMEV");
    print_line(" SHAPE PARAMETER IS LISTED BELOW AS COEFFICIENT ON " + ed::A(depname, 8));
  } else if (code == nl::d_gg || code == nl::d_egg) {
    const bool gg = code == nl::d_gg;
    wald_line(b, V, K - 1, 1, gg ? "WEIBULL" : "EWEIBULL");
    wald_line(b, V, K, 1, gg ? "GAMMA" : "EGAMMA");
    if (gg) {
      // HALFNORM fixes both: k = 0.5 and p = 2 jointly.
      const real v11 = V[packed_at(K - 1, K - 1)], v22 = V[packed_at(K, K)],
                 v12 = V[packed_at(K - 1, K)], det = v11 * v22 - v12 * v12;
      const real d1 = at(K - 1) - VK_R(0.5), d2 = at(K) - 2;
      if (det > 0)
        print_line(" WALD TEST OF " + ed::A("HALFNORM", 8) + "-CHI-SQUARE =" +
                   ed::G((d1 * d1 * v22 - 2 * d1 * d2 * v12 + d2 * d2 * v11) / det, 13, 5) +
                   " WITH" + ed::I(2, 2) + " DF");
    }
    print_line(" GAMMA AND WEIBULL PARAMETERS ARE LISTED AS COEFS ON " + ed::A(depname, 8));
  } else if (code == nl::d_stable) {
    print_line(" STABILITY PARAMETERS ARE LISTED AS COEFS ON " + ed::A(depname, 8));
  }
}

}  // namespace

void MLE() {
  trace_if("NLMLE");
  const bool print = on(OCOM.OPUT);
  if (SCNCOM.NF < 1) return;
  ADDCOM.KWT = 0;
  if (!nl::read_controller_options<mle_options>(print, VK_R(0.00001), [] {
        set_sw(shared_opt::s_max, on(OSCOM.OMXX));
        set_sw(s_normaliz, true);
        set_sw(s_rewind, true);
      }))
    return;
  // The distribution.
  const std::string tword = nopt(n_type);
  const int code = nl::density_of(tword);
  if (code < 0) {
    est::fail(" ...ERROR..INVALID TYPE= OPTION: " + tword, err_type);
    return;
  }
  if (!nopt(n_starting).empty() && NAMLOC(nopt(n_starting)) <= 0) {
    est::fail(" ...ERROR..START= VARIABLE DOES NOT EXIST", err_start);
    return;
  }
  // Method: every word of the table runs the quasi-Newton optimiser, as
  // NLINEAR runs it; DFP selects its update and line-search fractions, the
  // others the BFGS ones.
  std::string method;
  if (!nl::optimiser_method(n_method, method)) return;

  // The list: regressors, the constant, the dependent variable last. The
  // parenthesised group that closes the list holds MBETA's precision
  // variables; the constant then goes ahead of them.
  const std::int32_t dep = VLIST(1), deplag = VLAG(1);
  int nf = SCNCOM.NF;
  const int q = scanned_group_count();
  bool group_last = true;
  for (int k = nf - q + 1; k <= nf; ++k) group_last = group_last && scanned_in_group(k);
  if (sw(s_deviatio)) set_sw(shared_opt::s_constant, false);
  const bool listed = est::dependent_last(sw(shared_opt::s_constant), nf);
  if (!listed || nf < 2 || !group_last || (q > 0 && code != nl::d_mbeta)) {
    est::fail(" ...ERROR..INVALID LIST OF INDEPENDENT VARIABLES", err_list);
    return;
  }
  if (code == nl::d_mbeta && q > 0 && sw(shared_opt::s_constant)) {
    const std::int32_t cons = VLIST(nf - 1);
    for (int k = nf - 1; k > nf - 1 - q; --k) {
      VLIST(k) = VLIST(k - 1);
      VLAG(k) = VLAG(k - 1);
    }
    VLIST(nf - 1 - q) = cons;
    VLAG(nf - 1 - q) = 0;
  }
  SCNCOM.NF = nf;
  SCNCOM.ND = dep;
  const int m = nf - 1, K = nl::parameter_count(code, m);
  std::int32_t wslot = 0;
  if (!est::weight_slot(nopt(n_weight), err_rhs, wslot)) return;
  if (wslot > 0) ADDCOM.KWT = wslot;
  copy_print_switches(sw(shared_opt::s_max), sw(shared_opt::s_dump), sw(s_pcov), sw(s_pcor), false,
                      false);
  LODCOM.MBEG = iopt(shared_opt::i_beg);
  LODCOM.MEND = iopt(shared_opt::i_end);
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) return;
  std::vector<est::list_ref> cols;
  if (!est::checked_list(nf, wslot, err_no_data, cols)) return;
  const std::vector<int> rows = est::rows_in_use(cols, LODCOM.MBEG, LODCOM.MEND).obs;
  const int nob = static_cast<int>(rows.size());
  LODCOM.NOB = nob;
  GENCOM.NPARM = K;
  if (nob <= K) {
    est::fail(" ...ERROR.." + ed::I(nob, 5) + " OBSERVATIONS IS NOT ENOUGH FOR ESTIMATION",
              err_few);
    return;
  }
  OCOM.ONVAR = T_;
  const std::int32_t kcoefv = est::make_output(shared_opt::n_coef, vt_matrix, K, 1);
  const std::int32_t kcovv =
      est::make_output(shared_opt::n_cov, vt_symmetric, std::int64_t(K) * (K + 1) / 2, K);
  if (on(OCOM.ODONT) || !on(OCOM.ONVAR)) return;
  ADDCOM.KSTD = ADDCOM.KTRAT = ADDCOM.KPRED = ADDCOM.KRES = 0;
  if (!est::coefficient_places(K, kcoefv, kcovv)) return;
  est::data_matrix dm;
  if (!dm.LOADTT(cols, rows, 0)) return;
  PARMSG();

  // The data of the likelihood.
  nl::density_data d;
  d.code = code;
  d.m = m;
  d.q = code == nl::d_mbeta ? q : 0;
  d.nobs = nob;
  d.x.resize(static_cast<std::size_t>(m) * nob);
  d.y.resize(static_cast<std::size_t>(nob));
  if (wslot > 0) d.w.resize(static_cast<std::size_t>(nob));
  dm.for_each_block([&](est::data_matrix& blk, std::int64_t first, std::int64_t n) {
    for (std::int64_t t = 0; t < n; ++t) {
      const std::size_t i = static_cast<std::size_t>(first - 1 + t);
      for (int j = 1; j <= m; ++j)
        d.x[static_cast<std::size_t>(j - 1) * nob + i] = blk.at(t + 1, j);
      d.y[i] = blk.at(t + 1, nf);
      if (wslot > 0) d.w[i] = blk.at(t + 1, nf + 1);
    }
  });
  // Weights: scaled to sum to the number of observations under NORMALIZ.
  real zz = nob;
  if (wslot > 0) {
    real swt = 0;
    for (real w : d.w) swt += w;
    if (vk::trunc(swt) != nob) {
      const real r = swt / zz;
      zz = swt;
      if (sw(s_normaliz)) {
        for (real& w : d.w) w /= r;
        zz = nob;
      }
    }
  }
  d.wsum = zz;
  // DEVIATIO: every variable, the dependent one included, about its mean.
  if (sw(s_deviatio))
    for (int j = 1; j <= nf; ++j) {
      real* v = j <= m ? d.x.data() + static_cast<std::size_t>(j - 1) * nob : d.y.data();
      real mean = 0;
      for (int i = 0; i < nob; ++i) mean += v[i];
      mean /= nob;
      print_line(ed::list_int(j) + ed::G(mean, 25, 16));
      for (int i = 0; i < nob; ++i) v[i] -= mean;
    }
  if (print) print_line(" " + ed::A(tword, 8) + " REGRESSION" + ed::I(nob, 8) + " OBSERVATIONS");
  if (!sw(s_normaliz)) print_line(" NUMBER OF REPLICATED OBSERVATIONS =" + ed::F(zz, 8, 1));
  // The range of the dependent variable.
  real sy = 0, sly = 0;
  for (int i = 0; i < nob; ++i) {
    const real y = d.y[i], w = d.w.empty() ? 1 : d.w[i];
    sy += w * y;
    const bool bad =
        (nl::positive_variable(code) && !(y > 0)) || (nl::unit_variable(code) && !(y < 1));
    if (bad) {
      est::fail(
          " ...ERROR..DEP VAR IN OB. NO. " + ed::I(rows[i], 5) + " OUT OF RANGE " + ed::G(y, 13, 5),
          err_range);
      return;
    }
    if (nl::positive_variable(code)) sly += w * log(y);
  }
  if (print) {
    print_line(" SUM OF DEPVAR=" + ed::G(sy, 13, 5));
    if (nl::positive_variable(code)) print_line(" SUM OF LOG DEPVAR=" + ed::G(sly, 13, 5));
  }

  std::vector<real> b = starting_values(code, m, K, nf, dm, d);
  // Units of the iterate records: IN= gives the starting values (the K
  // coefficients and the function value), OUT= receives the estimates.
  const int out_unit = iopt(i_out);
  if (out_unit >= 1 && !nl::output_unit_usable(out_unit, K)) return;
  if (iopt(i_in) >= 1 && !nl::read_iterate(iopt(i_in), K, b.data())) return;
  // GGBOTH and STABLE have no analytic gradient.
  const bool numeric = sw(s_numeric) || !nl::analytic_gradient(code);
  nl::objective obj;
  obj.eval = [&d, numeric](const real* p, real& f, real* g) {
    return nl::density_value(d, p, f, numeric ? nullptr : g);
  };
  // The second derivatives let the search verify its stop: the quasi-Newton
  // rule alone (a small decrease predicted by its own updated matrix) can
  // stop while the gradient is still far from zero, short of the
  // CONVERGE= asked. The decrease they predict must meet CONVERGE= too.
  obj.curvature = [&d, &obj, numeric, delta = ropt(r_delta), K](const real* p, real& f, real* g,
                                                                real* c) {
    if (!nl::density_value(d, p, f, numeric ? nullptr : g)) return false;
    std::vector<real> at(p, p + K), H;
    if (numeric) {
      bool ok = true;
      nl::NLNUM(obj, at.data(), K, delta, g, nullptr, 1, ok);
      if (!ok) return false;
    }
    if (!information(d, obj, at, delta, numeric, H)) return false;
    std::copy(H.begin(), H.end(), c);
    return true;
  };
  nl::settings st;
  st.converge = ropt(r_converge);
  st.verify_decrease = true;
  st.stepsize = ropt(r_delta);
  st.iter = iopt(i_iter);
  st.piter = iopt(i_piter);
  st.print = print;
  st.dfp = method == "DFP";
  st.numeric = numeric;
  st.method_word = method.c_str();
  const std::size_t np = static_cast<std::size_t>(K) * (K + 1) / 2;
  std::vector<real> H(np), g(static_cast<std::size_t>(K));
  // The optimiser starts from the second derivatives at the starting values
  // (OPGSTART: the outer product of the gradients).
  st.start_h = sw(s_opgstart) ? outer_product(d, b, ropt(r_delta), H)
                              : information(d, obj, b, ropt(r_delta), numeric, H);
  if (st.start_h && sw(shared_opt::s_dump) && print)
    est::MDUMP(H, K, est::mdump_plain, {}, "  SECOND DERIVATIVES    ");
  const nl::outcome out = nl::NLQN(obj, K, b.data(), H.data(), g.data(), st);
  if (d.negative_means > 0 && print)
    print_line(" ....." + ed::I(d.negative_means, 6) + " OCCURENCES OF NEGATIVE XB FOUND");
  if (out.code == nl::start_invalid) {
    // The optimiser has said so: nothing was estimated.
    OCOM.ODONT = T_;
    set_err(err_start);
    return;
  }
  if (out_unit >= 1) nl::write_iterate(out_unit, sw(s_rewind), b.data(), K, -out.f);
  // LOGLOG and LOGLIN: the likelihood of exp(y), whose log differs from
  // that of y by the sum of y.
  const real llf = -out.f - (sw(s_loglog) || sw(s_loglin) ? sy : 0);
  if (sw(s_lm) || sw(shared_opt::s_max)) lm_tests(d, b, code, m, tword, numeric, print);

  // Covariance: the inverse of the second derivatives at the estimates
  // (OPGCOV: of the outer product of the gradients; NUMCOV: of the second
  // differences of the likelihood).
  std::vector<real> V;
  const bool have_h = sw(s_opgcov)
                          ? outer_product(d, b, ropt(r_delta), V)
                          : information(d, obj, b, ropt(r_delta), numeric || sw(s_numcov), V);
  if (sw(shared_opt::s_dump) && print && have_h)
    est::MDUMP(V, K, est::mdump_plain, {}, "  SECOND DERIVATIVES    ");
  bool cov_ok = have_h;
  if (have_h) {
    set_inversion_label(" ...NOTE..ATTEMPTING INVERSION FOR LM TEST ");
    int fault = 0;
    if (PCHINV(V.data(), K, fault) != 0) {
      INVERR(std::max(1, std::abs(fault)));
      cov_ok = false;
    }
    set_inversion_label("");
  }
  if (!cov_ok) {
    print_line(" ...WARNING..COVARIANCE MATRIX AND STD ERRORS ARE INCORRECT");
    set_err(err_cov);
    V.assign(np, 0);
  }
  // The search stops when its own updated matrix predicts no more gain, but
  // that matrix can be far from the second derivatives (a start far from
  // the estimates). The gain they predict, g'Vg/2, must be small too:
  // otherwise the point is no maximum and is not reported as converged.
  if (cov_ok && out.code == nl::converged) {
    real gain = 0;
    for (int i = 1; i <= K; ++i)
      for (int j = 1; j <= K; ++j)
        gain += g[static_cast<std::size_t>(i - 1)] * V[packed_at(i, j)] *
                g[static_cast<std::size_t>(j - 1)];
    if (!(gain / 2 <= VK_R(0.5))) {
      print_line(" ...WARNING..NO CONVERGENCE: THE GRADIENT IS NOT NEAR ZERO");
      set_err(err_not_converged);
    }
  }

  // Residuals y - x'b and the fit.
  std::vector<real> index(static_cast<std::size_t>(nob), 0), e(index);
  real sse = 0, rsq = 0;
  const int mh = m - d.q;
  for (int i = 0; i < nob; ++i) {
    for (int j = 0; j < mh; ++j) index[i] += b[j] * d.col(j)[i];
    e[i] = d.y[i] - index[i];
  }
  const std::string depname = ref_name8(dep);
  std::vector<real> xbar, xvar;
  est::AVES(dm, nf, xbar, xvar);
  const bool beta_reg = code == nl::d_ebeta || code == nl::d_mbeta;
  if (nl::count_type(code)) {
    count_measures(d, index, sse, rsq);
  } else {
    // The beta regressions' fitted values are the means E(y), their
    // residuals y - E(y).
    if (beta_reg) {
      beta_measures(d, b, V, xbar, xvar, nob, e, sse, print);
      for (int i = 0; i < nob; ++i) index[i] = d.y[i] - e[i];
    }
    real shy = 0, shh = 0, sh = 0, syy = 0, sw2 = 0;
    for (int i = 0; i < nob; ++i) {
      const real w = d.w.empty() || !nl::weighted_type(code) ? 1 : d.w[i];
      shy += w * index[i] * d.y[i];
      shh += w * index[i] * index[i];
      sh += w * index[i];
      syy += w * d.y[i] * d.y[i];
      sw2 += w * e[i] * e[i];
    }
    if (!beta_reg) sse = sw2;
    const real den = (zz * shh - sh * sh) * (zz * syy - sy * sy);
    rsq = den > 0 ? (zz * shy - sy * sh) * (zz * shy - sy * sh) / den : -9999;
    if (print) nesting_tests(b, V, code, depname);
    if (print) {
      print_line("");
      print_line(" SQUARED CORR. COEF. BETWEEN OBSERVED AND PREDICTED" + ed::F(rsq, 10, 5));
    }
  }

  // The result: published, then the common printer. Coefficient names,
  // means and sums of squares: the regressors', repeated for the shape
  // index sets; the own parameters carry the dependent variable's (MBETA's
  // precision constant the constant's).
  est::estimation_result res = est::result_of(cmd_mle, K,
                                              {.n = zz,
                                               .df = zz - K,
                                               .sse = sse,
                                               .sst = xvar[static_cast<std::size_t>(nf - 1)],
                                               .seplot = sqrt(sse / zz),
                                               .llf = llf,
                                               .b = b,
                                               .v = V,
                                               .obs = rows,
                                               .y = d.y,
                                               .e = e});
  const auto name = [&](std::int32_t ref, std::int32_t lag, int col) {
    est::name_entry(res, ref, lag);
    res.xbar.push_back(xbar[static_cast<std::size_t>(col - 1)]);
    res.xvar.push_back(xvar[static_cast<std::size_t>(col - 1)]);
  };
  for (int set = 0; set < nl::index_sets(code); ++set)
    for (int j = 1; j <= m; ++j) name(VLIST(j), VLAG(j), j);
  for (int j = 1; j <= nl::own_parameters(code); ++j) {
    if (code == nl::d_mbeta) {
      est::name_entry(res, est::constant_code(), 0);
      res.xbar.push_back(1);
      res.xvar.push_back(0);
    } else {
      name(dep, deplag, nf);
    }
  }
  name(dep, deplag, nf);
  res.weighted = wslot > 0;
  // FCAST predicts from the first index set; the exponential count model's
  // mean is the exponential of that index.
  res.predictors = m;
  res.exponential_mean = code == nl::d_epoisson;
  res.rsquare = false;
  XLSCOM.XMAXL = llf;
  XLSCOM.RSQR = rsq;
  OLSCOM(oc_dn) = T_;
  for (int k2 : {oc_gf, oc_loglog, oc_loglin, oc_linlog, oc_mulsig, oc_llf, oc_lm}) OLSCOM(k2) = F_;
  est::publish(std::move(res));
  OLSOUT(est::last_estimation());
  set_result(rs_llf, llf);
  if (print) print_line(" LOG OF THE LIKELIHOOD FUNCTION =" + ed::G(llf, 13, 6));
  INPCOM.LKOD = cmd_mle;
}

}  // namespace vk

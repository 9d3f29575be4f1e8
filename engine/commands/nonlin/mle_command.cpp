// MLE: a regression whose dependent variable follows one of the built-in
// densities (TYPE=), estimated by the quasi-Newton optimiser on the negative
// log-likelihood from least-squares starting values; the covariance from the
// second derivatives at the estimates, the type's tests and fit measures,
// and the common result printer.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/nonlin/densities.hpp"
#include "engine/commands/nonlin/nonlin.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/least_squares_core.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/options.hpp"
#include "engine/interp/variables.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/numlib/nl_minimisers.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/utilities.hpp"
#include "engine/regress/estimation.hpp"

namespace vk {
namespace {

constexpr option_table<8, 4, 3, 5> mle_options{
    {{"MAX", "DUMP", "PCOV", "PCOR", "CONSTANT", "NORMALIZ", "NUMERIC", "LM"}},
    {{"BEG", "END", "ITER", "PITER"}},
    {{"CONVERGE", "DELTA", "STEPSIZE"}},
    {{"TYPE", "METHOD", "WEIGHT", "COEF", "COV"}}};
constexpr int s_max = mle_options.switches.position("MAX");
constexpr int s_dump = mle_options.switches.position("DUMP");
constexpr int s_pcov = mle_options.switches.position("PCOV");
constexpr int s_pcor = mle_options.switches.position("PCOR");
constexpr int s_constant = mle_options.switches.position("CONSTANT");
constexpr int s_normaliz = mle_options.switches.position("NORMALIZ");
constexpr int s_numeric = mle_options.switches.position("NUMERIC");
constexpr int s_lm = mle_options.switches.position("LM");
constexpr int i_beg = mle_options.integers.position("BEG");
constexpr int i_end = mle_options.integers.position("END");
constexpr int i_iter = mle_options.integers.position("ITER");
constexpr int i_piter = mle_options.integers.position("PITER");
constexpr int r_converge = mle_options.reals.position("CONVERGE");
constexpr int r_delta = mle_options.reals.position("DELTA");
constexpr int n_type = mle_options.names.position("TYPE");
constexpr int n_method = mle_options.names.position("METHOD");
constexpr int n_weight = mle_options.names.position("WEIGHT");
constexpr int n_coef = mle_options.names.position("COEF");
constexpr int n_cov = mle_options.names.position("COV");

constexpr int err_rhs = 52014, err_cov = 52025, err_range = 52026, err_type = 52039,
              err_list = 52040, err_start = 52037, err_no_data = 52034, err_few = 52041;

using opt::iopt;
using opt::nopt;
using opt::ropt;
using opt::set_sw;
using opt::sw;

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

// The LM (score) test of the estimates b of TYPE=word against the wider
// type code, whose extra shape parameter is fixed at 1 at the end of b:
// LM = g' H^-1 g with the gradient and second derivatives of the wider
// likelihood there, chi-square with 1 degree of freedom.
void lm_test(nl::density_data d, std::vector<real> b, int code, const std::string& word, real delta,
             bool numeric, bool print) {
  d.code = code;
  b.push_back(1);
  const int K = static_cast<int>(b.size());
  nl::objective obj;
  obj.eval = [&d, numeric](const real* p, real& f, real* g) {
    return nl::density_value(d, p, f, numeric ? nullptr : g);
  };
  std::vector<real> g(static_cast<std::size_t>(K)), H;
  real f = 0;
  bool ok = obj.eval(b.data(), f, g.data());
  if (ok && numeric) {
    std::vector<real> b0 = b, hh(static_cast<std::size_t>(K) * (K + 1) / 2);
    nl::NLNUM(obj, b0.data(), K, delta, g.data(), hh.data(), 1, ok);
  }
  ok = ok && second_derivatives(obj, b, delta, numeric, H);
  if (!print) return;
  print_line("");
  print_line(" LM TEST OF " + ed::A(word, 8) + " AGAINST " + ed::A(nl::density_words[code], 8));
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
  if (PCHINV(H.data(), K, fault) != 0) {
    INVERR(std::max(1, std::abs(fault)));
    return;
  }
  real lm = 0;
  for (int i = 1; i <= K; ++i)
    for (int j = 1; j <= K; ++j) lm += g[i - 1] * H[packed_at(i, j)] * g[j - 1];
  real cdf = 0;
  const real pv = PCHI(lm, 1, cdf);
  print_line("   CHI-SQUARE =" + ed::G(lm, 13, 5) + " WITH 1 D.F. PVALUE=" + ed::F(pv, 8, 5));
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

}  // namespace

void MLE() {
  trace_if("NLMLE");
  const bool print = on(OCOM.OPUT);
  if (SCNCOM.NF < 1) return;
  opt::begin(mle_options);
  set_sw(s_max, on(OSCOM.OMXX));
  set_sw(s_dump, on(OSCOM.ODMMP));
  set_sw(s_constant, true);
  set_sw(s_normaliz, true);
  iopt(i_beg) = DATCOM.IBEG;
  iopt(i_end) = DATCOM.IEND;
  iopt(i_iter) = 100;
  iopt(i_piter) = print ? 15 : 0;
  ropt(r_converge) = VK_R(0.00001);
  ropt(r_delta) = VK_R(0.0001);
  ADDCOM.KWT = 0;
  if (SCNCOM.NOPS > 0) {
    OPTION(mle_options);
    if (on(OCOM.ODONT)) return;
  }
  if (est::name_without_value(mle_options.names.words.data(), mle_options.n_name,
                              " ...ERROR..IN RIGHT HAND SIDE OF OPTION..", err_rhs))
    return;
  // The distribution.
  const std::string tword = nopt(n_type);
  int code = -1;
  for (int k = 0; k < 20; ++k)
    if (tword == nl::density_words[k]) code = k;
  if (code < 0) {
    est::fail(" ...ERROR..INVALID TYPE= OPTION: " + tword, err_type);
    return;
  }
  if (!nl::density_available(code)) {
    est::fail(" ...ERROR..TYPE=" + tword + " IS NOT AVAILABLE IN THIS BUILD", err_type);
    return;
  }
  // Method: BFGS or DFP run the optimiser; the other words of the table
  // would report the starting values as estimates and are refused.
  std::string method = nopt(n_method);
  if (method.empty()) method = "BFGS";
  if (method != "BFGS" && method != "DFP") {
    print_line(" ...ERROR METHOD=" + method);
    print_line("   NOT VALID FOR MLE");
    return;
  }

  // The list: regressors, the constant, the dependent variable last.
  const std::int32_t dep = VLIST(1), deplag = VLAG(1);
  int nf = SCNCOM.NF;
  const bool listed = est::dependent_last(sw(s_constant), nf);
  if (!listed || nf < 2) {
    est::fail(" ...ERROR..INVALID LIST OF INDEPENDENT VARIABLES", err_list);
    return;
  }
  SCNCOM.NF = nf;
  SCNCOM.ND = dep;
  const int m = nf - 1, K = m + nl::own_parameters(code);
  std::int32_t wslot = 0;
  if (!nopt(n_weight).empty()) {
    wslot = NAMLOC(nopt(n_weight));
    if (wslot <= 0) {
      est::fail(" ...ERROR..IN RIGHT HAND SIDE OF OPTION..WEIGHT", err_rhs);
      return;
    }
    ADDCOM.KWT = wslot;
  }
  copy_print_switches(sw(s_max), sw(s_dump), sw(s_pcov), sw(s_pcor), false, false);
  LODCOM.MBEG = iopt(i_beg);
  LODCOM.MEND = iopt(i_end);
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
  const std::int32_t kcoefv = est::make_output(n_coef, vt_matrix, K, 1);
  const std::int32_t kcovv =
      est::make_output(n_cov, vt_symmetric, std::int64_t(K) * (K + 1) / 2, K);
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
  if (print) print_line(" " + ed::A(tword, 8) + " REGRESSION" + ed::I(nob, 8) + " OBSERVATIONS");
  if (!sw(s_normaliz)) print_line(" NUMBER OF REPLICATED OBSERVATIONS =" + ed::F(zz, 8, 1));
  // The range of the dependent variable.
  real sy = 0, sly = 0;
  for (int i = 0; i < nob; ++i) {
    const real y = d.y[i], w = d.w.empty() ? 1 : d.w[i];
    sy += w * y;
    const bool bad = nl::positive_type(code) && !(y > 0);
    if (bad) {
      est::fail(
          " ...ERROR..DEP VAR IN OB. NO. " + ed::I(rows[i], 5) + " OUT OF RANGE " + ed::G(y, 13, 5),
          err_range);
      return;
    }
    if (nl::positive_type(code)) sly += w * log(y);
  }
  if (print) {
    print_line(" SUM OF DEPVAR=" + ed::G(sy, 13, 5));
    if (nl::positive_type(code)) print_line(" SUM OF LOG DEPVAR=" + ed::G(sly, 13, 5));
  }

  // Starting values: least squares, then the shape at 1.
  std::vector<real> b(static_cast<std::size_t>(K), 0);
  {
    std::vector<int> xc(static_cast<std::size_t>(m));
    for (int j = 1; j <= m; ++j) xc[j - 1] = j;
    est::ls_fit ls = est::LSREG(dm, xc, nf);
    if (ls.status == est::ls_status::ok)
      for (std::size_t j = 0; j < ls.kept.size(); ++j)
        b[static_cast<std::size_t>(ls.kept[j] - 1)] = ls.b[j];
    if (K > m) b[static_cast<std::size_t>(K - 1)] = 1;
  }
  const bool numeric = sw(s_numeric);
  nl::objective obj;
  obj.eval = [&d, numeric](const real* p, real& f, real* g) {
    return nl::density_value(d, p, f, numeric ? nullptr : g);
  };
  nl::settings st;
  st.converge = ropt(r_converge);
  st.stepsize = ropt(r_delta);
  st.iter = iopt(i_iter);
  st.piter = iopt(i_piter);
  st.print = print;
  st.dfp = method == "DFP";
  st.numeric = numeric;
  st.method_word = method == "DFP" ? "DFP" : "BFGS";
  const std::size_t np = static_cast<std::size_t>(K) * (K + 1) / 2;
  std::vector<real> H(np), g(static_cast<std::size_t>(K));
  // The optimiser starts from the second derivatives at the starting values.
  st.start_h = second_derivatives(obj, b, ropt(r_delta), numeric, H);
  if (st.start_h && sw(s_dump) && print)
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
  const real llf = -out.f;
  // LM tests against the wider types that nest this one at a shape of 1.
  if (sw(s_lm) || sw(s_max)) {
    if (code == nl::d_exp) {
      lm_test(d, b, nl::d_weibull, tword, ropt(r_delta), numeric, print);
      lm_test(d, b, nl::d_gamma, tword, ropt(r_delta), numeric, print);
    } else if (code == nl::d_extremev) {
      lm_test(d, b, nl::d_eweibull, tword, ropt(r_delta), numeric, print);
      lm_test(d, b, nl::d_egamma, tword, ropt(r_delta), numeric, print);
    }
  }

  // Covariance: the inverse of the second derivatives at the estimates.
  std::vector<real> V;
  const bool have_h = second_derivatives(obj, b, ropt(r_delta), numeric, V);
  if (sw(s_dump) && print && have_h)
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

  // Residuals y - x'b and the fit.
  std::vector<real> index(static_cast<std::size_t>(nob), 0), e(index);
  real sse = 0, rsq = 0;
  for (int i = 0; i < nob; ++i) {
    for (int j = 0; j < m; ++j) index[i] += b[j] * d.x[static_cast<std::size_t>(j) * nob + i];
    e[i] = d.y[i] - index[i];
  }
  const std::string depname = ref_name8(dep);
  if (nl::count_type(code)) {
    count_measures(d, index, sse, rsq);
  } else {
    real shy = 0, shh = 0, sh = 0, syy = 0;
    for (int i = 0; i < nob; ++i) {
      const real w = d.w.empty() ? 1 : d.w[i];
      shy += w * index[i] * d.y[i];
      shh += w * index[i] * index[i];
      sh += w * index[i];
      syy += w * d.y[i] * d.y[i];
      sse += w * e[i] * e[i];
    }
    const real den = (zz * shh - sh * sh) * (zz * syy - sy * sy);
    rsq = den > 0 ? (zz * shy - sy * sh) * (zz * shy - sy * sh) / den : -9999;
    // The shape at 1 reduces WEIBULL and GAMMA to EXP, EWEIBULL and EGAMMA
    // to EXTREMEV.
    const bool to_exp = code == nl::d_weibull || code == nl::d_gamma;
    if (print && (to_exp || code == nl::d_eweibull || code == nl::d_egamma)) {
      const real vk = V[packed_at(K, K)];
      const real bk = b[static_cast<std::size_t>(K - 1)];
      if (vk > 0)
        print_line(" WALD TEST OF " + ed::A(to_exp ? "EXP" : "EXTREMEV", 8) + "-CHI-SQUARE =" +
                   ed::G((bk - 1) * (bk - 1) / vk, 13, 5) + " WITH" + ed::I(1, 2) + " DF");
      print_line(" SHAPE PARAMETER IS LISTED BELOW AS COEFFICIENT ON " + ed::A(depname, 8));
    }
    if (print) {
      print_line("");
      print_line(" SQUARED CORR. COEF. BETWEEN OBSERVED AND PREDICTED" + ed::F(rsq, 10, 5));
    }
  }

  // The result: published, then the common printer.
  std::vector<real> xbar, xvar;
  est::AVES(dm, nf, xbar, xvar);
  est::estimation_result res;
  res.command = cmd_mle;
  res.ncoef = K;
  res.zz = zz;
  res.swt = zz;
  res.df = zz - K;
  res.sse = sse;
  res.sst = xvar[static_cast<std::size_t>(nf - 1)];
  res.seplot = sqrt(sse / zz);
  res.xmaxl = llf;
  for (int j = 1; j <= m; ++j) {
    res.refs.push_back(VLIST(j));
    res.lags.push_back(VLAG(j));
  }
  // The shape parameter carries the dependent variable's name.
  for (int j = m + 1; j <= K; ++j) {
    res.refs.push_back(dep);
    res.lags.push_back(deplag);
  }
  res.refs.push_back(dep);
  res.lags.push_back(deplag);
  res.weighted = wslot > 0;
  res.obs = rows;
  res.b = b;
  res.v = V;
  res.y = d.y;
  res.e = e;
  est::publish(std::move(res));
  XLSCOM.XMAXL = llf;
  XLSCOM.RSQR = rsq;
  OLSCOM(oc_dn) = T_;
  for (int k2 : {oc_gf, oc_loglog, oc_loglin, oc_linlog, oc_mulsig, oc_llf, oc_rsq, oc_lm})
    OLSCOM(k2) = F_;
  // The means and deviation sums of the list, a shape entry repeating the
  // dependent variable's.
  std::vector<real> xm(xbar.begin(), xbar.begin() + m), xs(xvar.begin(), xvar.begin() + m);
  for (int j = m + 1; j <= K + 1; ++j) {
    xm.push_back(xbar[static_cast<std::size_t>(nf - 1)]);
    xs.push_back(xvar[static_cast<std::size_t>(nf - 1)]);
  }
  std::vector<real> bo = b;
  OLSOUT(bo, V, xm, xs, d.y, e);
  set_result(rs_llf, llf);
  if (print) print_line(" LOG OF THE LIKELIHOOD FUNCTION =" + ed::G(llf, 13, 6));
  est::keep_coefficients(b, V);
  INPCOM.LKOD = cmd_mle;
}

}  // namespace vk

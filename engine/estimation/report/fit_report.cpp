// OLSOUT, the result printer the estimation commands share: the fit
// statistics, model-selection criteria, the analysis-of-variance tables, the
// coefficient table and the covariance and correlation matrices of a result
// whose fit statistics are computed; then the residual printer.
#include "engine/estimation/report/fit_report.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"

namespace vk {

std::string ref_name8(std::int32_t ref) { return est::decode_ref(ref, 0).name8(); }

namespace {

using est::estimation_result;

constexpr real no_stat = VK_R(1e18);  // "no statistic"
const real na = result_na;

void out(const std::string& s) {
  if (on(OCOM.OPUT)) print_line(s);
}

// Replaces columns c1..c2 (1-based) of line by text.
void overlay(std::string& line, int c1, const std::string& text) {
  if (static_cast<int>(line.size()) < c1 - 1 + static_cast<int>(text.size()))
    line.resize(c1 - 1 + text.size(), ' ');
  line.replace(c1 - 1, text.size(), text);
}

// One criterion line; a criterion that is not defined prints as such.
void criterion(const std::string& label, real value, bool defined) {
  out(label + (defined ? ed::G(value, 13, 5) : std::string("NOT AVAILABLE")));
}

void anova_table(const char* title, real ssr, real dfreg, real regms, real sse, real df, real s2,
                 real sst, real dftot, real totms, bool has_f, real f) {
  out("");
  out(std::string(22, ' ') + title);
  if (!has_f) {
    out(std::string(23, ' ') + "SS" + std::string(9, ' ') + "DF" + std::string(13, ' ') + "MS");
    out(" REGRESSION" + ed::G(ssr, 18, 5) + ed::F(dfreg, 8, 0) + ed::G(regms, 18, 5));
    out(" ERROR      " + ed::G(sse, 17, 5) + ed::F(df, 8, 0) + ed::G(s2, 18, 5));
    out(" TOTAL" + ed::G(sst, 23, 5) + ed::F(dftot, 8, 0) + ed::G(totms, 18, 5));
    return;
  }
  real p = FPROB(f, dfreg, df);
  out(std::string(23, ' ') + "SS" + std::string(9, ' ') + "DF" + std::string(13, ' ') + "MS" +
      std::string(17, ' ') + "F");
  out(" REGRESSION" + ed::G(ssr, 18, 5) + ed::F(dfreg, 8, 0) + ed::G(regms, 18, 5) +
      ed::F(f, 18, 3));
  out(" ERROR      " + ed::G(sse, 17, 5) + ed::F(df, 8, 0) + ed::G(s2, 18, 5) +
      std::string(11, ' ') + "P-VALUE");
  out(" TOTAL" + ed::G(sst, 23, 5) + ed::F(dftot, 8, 0) + ed::G(totms, 18, 5) + ed::F(p, 18, 3));
}

// The label of coefficient j (1-based): its own name when the estimation
// named its coefficients, else the name of its list entry.
std::string coefficient_name8(const estimation_result& r, int j) {
  const auto& names = r.names;
  if (static_cast<std::size_t>(j) <= names.size()) {
    std::string nm = names[static_cast<std::size_t>(j - 1)].substr(0, 8);
    nm.resize(8, ' ');
    return nm;
  }
  return ref_name8(r.refs[static_cast<std::size_t>(j - 1)]);
}

// Rows of a packed matrix, with the name footer.
void print_matrix(const estimation_result& r, const char* title,
                  const std::vector<real>& rowvals_all, int n, bool footer) {
  out("");
  out(title);
  const int per = on(OSCOM.OWIDE) ? 8 : 5;
  for (int i = 1; i <= n; ++i) {
    std::string line = std::string(" ").append(coefficient_name8(r, i));
    for (int j = 1; j <= i; ++j) {
      if (j > 1 && (j - 1) % per == 0) {
        out(line);
        line = std::string(9, ' ');
      }
      line += ed::G(rowvals_all[packed_at(j, i)], 13, 5);
    }
    out(line);
  }
  if (!footer) return;
  std::string line(9, ' ');
  for (int j = 1; j <= n; ++j) {
    if (j > 1 && (j - 1) % per == 0) {
      out(line);
      line = std::string(9, ' ');
    }
    line += "     " + coefficient_name8(r, j);
  }
  out(line);
}

}  // namespace

namespace {
// The covariance and correlation matrices of the coefficients (PCOV,
// PCOR) and the residual printer (RSTAT).
void matrices_and_residuals(const estimation_result& r, bool special) {
  const std::vector<real>& v = r.v;
  const int K = r.ncoef;
  auto V = [&](int i, int j) { return v[packed_at(i, j)]; };
  if (oc(oc_pcov)) print_matrix(r, " VARIANCE-COVARIANCE MATRIX OF COEFFICIENTS", v, K, !special);
  if (oc(oc_pcor)) {
    std::vector<real> c(v.size());
    for (int i = 1; i <= K; ++i)
      for (int j = 1; j <= i; ++j) {
        real si = V(i, i) > 0 ? sqrt(V(i, i)) : VK_R(1e-20);
        real sj = V(j, j) > 0 ? sqrt(V(j, j)) : VK_R(1e-20);
        real prod = si * sj;
        if (!(prod > 0)) prod = VK_R(1e-20);
        c[packed_at(j, i)] = V(j, i) / prod;
      }
    print_matrix(r, " CORRELATION MATRIX OF COEFFICIENTS", c, K, !special);
  }
  if (oc(oc_rstat)) OLSRES(est::residual_rows_of(r), r.fit.residuals);
}
}  // namespace

namespace {
// The coefficient table of r (its covariance as the fit statistics left
// it). True when a coefficient's entry is one the printers treat specially.
bool coefficient_table(const estimation_result& r) {
  const est::fit_summary& fit = r.fit;
  const std::vector<real>& b = r.b;
  const std::vector<real>& v = r.v;
  const std::vector<real>& xbar = r.xbar;
  const std::vector<real>& xvar = r.xvar;
  const int K = r.ncoef;
  const int L = K + 1;
  // An entry the printers treat specially: a lagged one, a result variable
  // or one beyond the variable table.
  auto special_entry = [](std::int32_t ref) {
    return est::is_lagged_code(ref) || ref > 2 * DATCOM.MAXVAR || (ref >= -50 && ref <= -41);
  };
  if (!on(OCOM.OPUT)) {
    // Nothing printed: only whether an entry is special.
    bool special = false;
    for (int i = 1; i <= K; ++i) special = special || special_entry(r.refs[i - 1]);
    return special;
  }
  // The degrees of freedom as a whole number; beyond 99999 (or not a
  // number) the column prints dashes, as for asymptotic tests.
  int tdf = fit.df < 99999 ? (fit.df > -99999 ? static_cast<int>(fit.df) : -99999) : 99999;
  const bool dn = oc(oc_dn);
  out("");
  out(" ");
  if (dn) {
    out(std::string(30, ' ') + "ASYMPTOTIC");
    tdf = 99999;
  }
  const std::vector<real>& pw = r.powers;
  const bool powered = pw.size() >= static_cast<std::size_t>(L);
  if (powered) out(std::string(29, ' ') + "CONDITIONAL" + std::string(30, ' ') + "BOX-COX");
  if (fit.pseudo) out(std::string(37, ' ') + "PSEUDO");
  std::string dftext = tdf >= 99999 ? "--------" : ed::I(tdf, 5) + " DF";
  if (on(OSCOM.OWIDE)) {
    out(" VARIABLE    ESTIMATED   STANDARD   T-RATIO          PARTIAL STANDARDIZED ELASTICITY");
    out("   NAME     COEFFICIENT    ERROR   " + dftext +
        "    P-VALUE CORR.  COEFFICIENT  AT MEANS");
  } else {
    out(" VARIABLE   ESTIMATED  STANDARD   T-RATIO        PARTIAL STANDARDIZED ELASTICITY");
    out("   NAME    COEFFICIENT   ERROR   " + dftext + "   P-VALUE CORR. COEFFICIENT  AT MEANS");
  }
  const real sdy = sqrt(fabs(xvar[L - 1]));
  // The mean of a variable at its power (none where the power is 1).
  auto at_power = [&](real m, int j) {
    return powered && pw[static_cast<std::size_t>(j - 1)] != 1
               ? pow(m, pw[static_cast<std::size_t>(j - 1)])
               : m;
  };
  const real ybar = at_power(xbar[L - 1], L);
  bool special = false;
  // A coefficient fixed by a restriction has a variance of zero, or of the
  // rounding left by imposing it: no standard error, and no t-ratio,
  // p-value or partial correlation that would claim it significant. The
  // variances are compared on the scale of their regressors (their sums of
  // squares), so that regressors of very different sizes do not count.
  auto scaled_var = [&](int i) {
    const std::size_t j = static_cast<std::size_t>(i - 1);
    const real ss =
        j < xvar.size() && j < xbar.size() ? fabs(xvar[j]) + fit.n * xbar[j] * xbar[j] : VK_R(1.0);
    return v[packed_at(i, i)] * (ss > 0 ? ss : VK_R(1.0));
  };
  real vmax = 0;
  for (int i = 1; i <= K; ++i) vmax = vk::max(vmax, scaled_var(i));
  const real fixed_var = 1000 * machine().epsilon * vmax;
  for (int i = 1; i <= K; ++i) {
    real bi = b[i - 1];
    real vii = v[packed_at(i, i)];
    real se = vii > 0 && scaled_var(i) > fixed_var ? sqrt(vii) : 0;
    real t = se > 0 ? bi / se : no_stat;
    std::int32_t ref = r.refs[i - 1];
    bool reserved = ref >= -50 && ref <= -41;
    if (special_entry(ref)) special = true;
    real rho = (se > 0 && fit.dfres > 0) ? t / sqrt(t * t + fit.dfres) : (t < 0 ? -1 : 1);
    real z = sdy != 0 && xvar[i - 1] != 0 ? sqrt(fabs(xvar[i - 1])) * bi / sdy : 0;
    real el = 0;
    if (ybar != 0) {
      real yb = (oc(oc_loglog) || oc(oc_loglin) || oc(oc_loginv)) ? 1 : ybar;
      real xb = at_power(xbar[i - 1], i);
      if ((oc(oc_lininv) || oc(oc_loginv)) && ref != est::constant_code()) xb = -xb;
      if (oc(oc_loglog) || oc(oc_linlog)) xb = 1;
      el = xb * bi / yb;
    }
    real p;
    if (t * t > 10000)
      p = 0;
    else if (dn)
      p = 2 * CDFNOR(-vk::fabs(t));  // lower tail: small p-values keep their digits
    else
      p = FPROB(t * t, 1, tdf);
    std::string line;
    if (on(OSCOM.OWIDE)) {
      line = std::string(" ").append(ref_name8(ref)) + ed::G(bi, 13, 5) + ed::G(se, 12, 5) +
             ed::G(t, 13, 5) + ed::F(p, 7, 4) + ed::F(rho, 7, 4) +
             (reserved ? std::string(26, ' ') : ed::G(z, 13, 5) + ed::G(el, 13, 5));
      if (t == no_stat) {
        overlay(line, 35, std::string(13, '-'));
        overlay(line, 49, "------ ------");
      }
    } else {
      line = std::string(" ").append(ref_name8(ref)) + ed::G(bi, 13, 5) + ed::G(se, 11, 4) +
             ed::G(t, 12, 4) + ed::F(p, 6, 3) + ed::F(rho, 6, 3) +
             (reserved ? std::string(22, ' ') : ed::F(z, 11, 4) + ed::F(el, 11, 4));
      if (t == no_stat) {
        overlay(line, 34, std::string(12, '-'));
        overlay(line, 47, "----- -----");
      }
    }
    print_line(line);
  }
  return special;
}

// The fit block: R-square, the variance and standard error of the
// estimate, the SSE, the mean of the dependent variable, the
// log-likelihood.
void fit_block(const estimation_result& r) {
  const est::fit_summary& fit = r.fit;
  // Every line of the block is printed only under OPUT: nothing to format
  // without it.
  if (!on(OCOM.OPUT)) return;
  if (oc(oc_rsq)) {
    out("");
    if (fit.adj_rsq > 2)
      out("  R-SQUARE =" + ed::F(fit.rsq, 9, 4));
    else
      out("  R-SQUARE =" + ed::F(fit.rsq, 9, 4) +
          "     R-SQUARE ADJUSTED =" + ed::F(fit.adj_rsq, 9, 4));
  }
  out(" VARIANCE OF THE ESTIMATE-SIGMA**2 =" + ed::G(fit.sigma2, 13, 5));
  out(" STANDARD ERROR OF THE ESTIMATE-SIGMA =" + ed::G(sqrt(fit.sigma2), 13, 5));
  out(" SUM OF SQUARED ERRORS-SSE=" + ed::G(fit.sse, 13, 5));
  out(" MEAN OF DEPENDENT VARIABLE =" + ed::G(r.xbar[static_cast<std::size_t>(r.ncoef)], 13, 5));
  if (fit.llf_shown) {
    if (fit.llf_log)
      out(" LOG OF THE LIKELIHOOD FUNCTION(IF DEPVAR LOG) =" + ed::G(fit.llf, 13, 6));
    else
      out(" LOG OF THE LIKELIHOOD FUNCTION =" + ed::G(fit.llf, 13, 6));
  }
  if (on(LODCOM.OFORCE) && oc(oc_rsq) && fit.sumy2 != 0)
    out(" RAW MOMENT R-SQUARE =" + ed::F(fit.raw_rsq, 9, 4));
}

// Model-selection criteria and the analysis-of-variance tables (ANOVA).
void criteria_and_variance_tables(const est::fit_summary& fit) {
  if (!on(OCOM.OPUT)) return;
  if (oc(oc_anova)) {
    if (on(OSCOM.ODMMP)) out(" GCV HQ " + ed::G(fit.gcv, 13, 5) + ed::G(fit.hq, 13, 5));
    out("");
    out(" MODEL SELECTION TESTS - SEE TORVE ET AL. (1985,P.242)");
    criterion("  AKAIKE (1969) FINAL PREDICTION ERROR - FPE =   ", fit.fpe, true);
    out("     (FPE IS ALSO KNOWN AS AMEMIYA PREDICTION CRITERION - PC)");
    criterion("  AKAIKE (1973) INFORMATION CRITERION - LOG AIC =", fit.laic, true);
    criterion("  SCHWARZ (1978) CRITERION - LOG SC =" + std::string(12, ' '), fit.lsc, true);
    out(" MODEL SELECTION TESTS - SEE VASSENHOLT (1998,P.165)");
    out("  CRAVEN-WAHBA (1979)");
    criterion("     GENERALIZED CROSS VALIDATION - GCV =" + std::string(8, ' '), fit.gcv,
              fit.gcv_ok);
    criterion("  HANNAN AND QUINN (1979) CRITERION =" + std::string(12, ' '), fit.hq, true);
    criterion("  RICE (1984) CRITERION =" + std::string(24, ' '), fit.rice, fit.rice_ok);
    criterion("  SHIBATA (1981) CRITERION =" + std::string(21, ' '), fit.shib, true);
    criterion("  SCHWARZ (1978) CRITERION - SC =" + std::string(16, ' '), fit.sc, true);
    criterion("  AKAIKE (1974) INFORMATION CRITERION - AIC =    ", fit.aic, true);
  }
  if (!oc(oc_anova)) return;
  const real N = fit.n;
  if (fit.mean_table)
    anova_table("ANALYSIS OF VARIANCE - FROM MEAN", fit.ssr, fit.dfreg, fit.regms, fit.sse, fit.df,
                fit.sigma2, fit.sst, N - 1, fit.totms, fit.has_f, fit.f);
  anova_table("ANALYSIS OF VARIANCE - FROM ZERO", fit.ssr0, fit.dfreg0, fit.regms0, fit.sse, fit.df,
              fit.sigma2, fit.sumy2, N, fit.totms0, fit.has_f0, fit.f0);
}

// Tests on the sums of lagged coefficients: each run of terms of one
// lagged variable, and each single lagged term.
void lagged_coefficient_tests(const estimation_result& r) {
  const std::vector<real>& b = r.b;
  const std::vector<real>& v = r.v;
  const int K = r.ncoef;
  // The whole degrees of freedom; beyond the int range (where the plain
  // conversion is undefined) the integer part as a real.
  const real df = r.fit.df;
  const real pdf = oc(oc_dn) ? 9999
                   : df > -2147483648.0 && df < 2147483647.0
                       ? static_cast<real>(static_cast<int>(df))
                       : vk::trunc(df);
  bool header = false;
  auto print_header = [&] {
    out("");
    out(std::string(20, ' ') + "TESTS ON LAGGED COEFFICIENTS");
    out(" VARIABLE  SUM(COEFS)  STD ERROR  T-RATIO  P-VALUE | MEAN LAG| JOINT-F  P-VALUE");
    header = true;
  };
  if (oc(oc_dlflag)) print_header();
  auto Vu = [&](int i, int j) { return v[packed_at(i, j)]; };
  int h = 1;
  while (h < K) {
    const std::int32_t ref = r.refs[h - 1];
    if (!est::is_lagged_code(ref)) {
      ++h;
      continue;
    }
    int e = h;
    while (e < K && r.refs[e] == ref) ++e;
    const int m = e - h + 1;
    real sum = 0, wsum = 0, var = 0;
    for (int j = h; j <= e; ++j) {
      sum += b[j - 1];
      wsum += est::split_lag_word(r.lags[j - 1]).lag * b[j - 1];
      for (int k = h; k <= e; ++k) var += Vu(j, k);
    }
    const real se = var > 0 ? sqrt(var) : 0;
    const real t = var > 0 ? sum / se : 0;
    const real meanlag = sum != 0 ? wsum / sum : 0;
    real f;
    int q;
    if (m == 1) {
      f = t * t;
      q = 1;
    } else {
      // Joint F of the group's coefficients being all zero.
      std::vector<real> sub(static_cast<std::size_t>(m) * (m + 1) / 2);
      for (int j = 1; j <= m; ++j)
        for (int i = 1; i <= j; ++i) sub[packed_at(i, j)] = Vu(h + i - 1, h + j - 1);
      const est::lag_word lagword = est::split_lag_word(r.lags[e - 1]);
      const int deg = lagword.degree, endc = lagword.end;
      const int d = deg > 0 ? deg : m - 1;
      q = endc == 0 ? d + 1 : endc == 3 ? d - 1 : d;
      int fault = 0;
      if (q < 1 || PCHINV(sub.data(), m, fault) != 0) {
        f = -99999;
      } else {
        real quad = 0;
        for (int i = 1; i <= m; ++i)
          for (int j = 1; j <= m; ++j) quad += b[h + i - 2] * sub[packed_at(i, j)] * b[h + j - 2];
        f = quad / q;
      }
    }
    if (!header) print_header();
    const real pt = FPROB(t * t, 1, pdf);
    const real pf = f >= 0 ? FPROB(f, q, pdf) : 0;
    std::string line = std::string(" ").append(ref_name8(ref)) + ed::G(sum, 13, 5) +
                       ed::G(se, 11, 3) + ed::G(t, 11, 3) + ed::F(pt, 6, 3) + " |" +
                       ed::F(meanlag, 8, 3) + " |" + ed::G(f, 11, 3) + ed::F(pf, 6, 3);
    if (se == 0) overlay(line, 34, "  -------  ");
    if (sum == 0) overlay(line, 54, "  ----- ");
    if (f < 0) overlay(line, 63, "  " + std::string(14, '-') + " ");
    out(line);
    h = e + 1;
  }
}
}  // namespace

void OLSOUT(const est::estimation_result& r) {
  trace_if("OLSOUT");
  const est::fit_summary& fit = r.fit;
  if (fit.limited) {
    matrices_and_residuals(r, false);
    return;
  }
  if (fit.negative_sse) {
    print_line("");
    print_line(" ...WARNING..CALCULATED SSE IS NEGATIVE..ZERO USED");
  }
  if (fit.zero_df && on(OSCOM.OWARN)) {
    out("");
    out(" ...WARNING..ZERO DEGREES OF FREEDOM LEFT");
  }
  if (fit.finite_population) {
    print_line(" NP=" + ed::I(r.npop, 20));
    print_line(" FINITE POPULATION CORRECTION=" + ed::G(fit.fpc, 13, 5));
  }
  fit_block(r);
  criteria_and_variance_tables(fit);
  if (on(OCOM.OPUT)) lagged_coefficient_tests(r);
  const bool special = coefficient_table(r);
  matrices_and_residuals(r, special);
}

void print_coefficients(const est::estimation_result& r) { coefficient_table(r); }

}  // namespace vk

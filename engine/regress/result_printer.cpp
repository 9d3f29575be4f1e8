// OLSOUT, the result printer the estimation commands share: fit statistics,
// model-selection criteria, the analysis-of-variance tables, the coefficient
// table, the covariance and correlation matrices and the STDERR= and
// TRATIO= vectors; then the residual printer.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/regress/estimation.hpp"

namespace vk {
namespace {

// Stands in for a t-ratio when the standard error is zero. The table later tests t == no_stat, so
// the value must travel unchanged from assignment to print.
constexpr real no_stat = VK_R(1e18);  // "no statistic"
const real na = result_na;

// Text sent through here appears only when OCOM.OPUT is on. The negative-SSE warning and the
// finite population lines call print_line directly, so they appear regardless.
void out(const std::string& s) {
  if (on(OCOM.OPUT)) print_line(s);
}

// Replaces columns c1..c2 (1-based) of line by text.
void overlay(std::string& line, int c1, const std::string& text) {
  // Pads first, so that the replacement never starts past the end of the line. A 13-character text
  // at column 35 needs a line of at least 47 characters.
  if (static_cast<int>(line.size()) < c1 - 1 + static_cast<int>(text.size()))
    line.resize(c1 - 1 + text.size(), ' ');
  line.replace(c1 - 1, text.size(), text);
}

// One criterion line; a criterion that is not defined prints as such.
void criterion(const std::string& label, real value, bool defined) {
  out(label + (defined ? ed::G(value, 13, 5) : std::string("NOT AVAILABLE")));
}

// The caller passes sigma2 as s2, so the MS of the ERROR row is the variance in use and need not
// equal sse / df. Without an F the table loses its last column and the p-value, and f is not read.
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
std::string coefficient_name8(int j) {
  // names may be shorter than the coefficient list, in which case the later coefficients fall back
  // to their references. Names are cut or padded to exactly 8 characters to keep the columns
  // aligned.
  const auto& names = ESTINFO.names;
  if (static_cast<std::size_t>(j) <= names.size()) {
    std::string nm = names[static_cast<std::size_t>(j - 1)].substr(0, 8);
    nm.resize(8, ' ');
    return nm;
  }
  return ref_name8(ESTINFO.refs[static_cast<std::size_t>(j - 1)]);
}

// Rows of a packed matrix, with the name footer.
void print_matrix(const char* title, const std::vector<real>& rowvals_all, int n, bool footer) {
  out("");
  out(title);
  // With a 9-character margin and 13 characters per value, 8 values make a line of 113 columns and
  // 5 values one of 74.
  const int per = on(OSCOM.OWIDE) ? 8 : 5;
  for (int i = 1; i <= n; ++i) {
    std::string line = std::string(" ").append(coefficient_name8(i));
    for (int j = 1; j <= i; ++j) {
      if (j > 1 && (j - 1) % per == 0) {
        out(line);
        line = std::string(9, ' ');
      }
      // The lower triangle is stored row by row, so row 3, column 2 is at 3*2/2 + 2 - 1 = 4. The
      // cast comes first so that the product is formed in std::size_t rather than int.
      line += ed::G(rowvals_all[static_cast<std::size_t>(i) * (i - 1) / 2 + j - 1], 13, 5);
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
    // Five blanks and an 8-character name fill the same 13 columns as a value, which puts each
    // name under its column.
    line += "     " + coefficient_name8(j);
  }
  out(line);
}

}  // namespace

namespace {
// The covariance and correlation matrices of the coefficients (PCOV,
// PCOR) and the residual printer (RSTAT).
void matrices_and_residuals(const std::vector<real>& v, int K, bool special,
                            const std::vector<real>& y, const std::vector<real>& e) {
  // Only one triangle is stored. Swapping the indexes lets callers ask for (i, j) or (j, i) and
  // reach the same element.
  auto V = [&](int i, int j) {
    if (i > j) std::swap(i, j);
    return v[static_cast<std::size_t>(j) * (j - 1) / 2 + i - 1];
  };
  // v prints as it stands. After coefficient_table it already carries the sigma2 factor under
  // MULSIGSQ; on the limited dependent-variable path no scaling has taken place here.
  if (oc(oc_pcov)) print_matrix(" VARIANCE-COVARIANCE MATRIX OF COEFFICIENTS", v, K, !special);
  if (oc(oc_pcor)) {
    std::vector<real> c(v.size());
    for (int i = 1; i <= K; ++i)
      for (int j = 1; j <= i; ++j) {
        // A variance that is not positive gets a tiny standard deviation instead, which keeps the
        // division below defined. The product of two such values can underflow to zero, hence the
        // second test on prod.
        real si = V(i, i) > 0 ? sqrt(V(i, i)) : VK_R(1e-20);
        real sj = V(j, j) > 0 ? sqrt(V(j, j)) : VK_R(1e-20);
        real prod = si * sj;
        if (!(prod > 0)) prod = VK_R(1e-20);
        c[static_cast<std::size_t>(i) * (i - 1) / 2 + j - 1] = V(j, i) / prod;
      }
    print_matrix(" CORRELATION MATRIX OF COEFFICIENTS", c, K, !special);
  }
  if (oc(oc_rstat)) OLSRES(y, e);
}
}  // namespace

namespace {
// The coefficient table (and the STDERR= and TRATIO= vectors): b and v as
// the estimation leaves them, v scaled by sigma2 first under MULSIGSQ.
// True when a coefficient's entry is one the printers treat specially.
bool coefficient_table(std::vector<real>& b, std::vector<real>& v, const std::vector<real>& xbar,
                       const std::vector<real>& xvar, real df, real dfres, real sigma2) {
  const int K = ESTINFO.ncoef;
  // Position L, one past the coefficients, holds the dependent variable in xbar, xvar and powers.
  const int L = K + 1;
  int tdf = static_cast<int>(df);
  const bool dn = oc(oc_dn);
  out("");
  out(" ");
  if (dn) {
    out(std::string(30, ' ') + "ASYMPTOTIC");
    // This value makes the heading show dashes instead of a DF count. The p-values then come from
    // the normal distribution, so it does not reach FPROB.
    tdf = 99999;
  }
  const std::vector<real>& pw = ESTINFO.powers;
  // The powers count only when there is one for each coefficient and one more for the dependent
  // variable, since at_power is also called with L.
  const bool powered = pw.size() >= static_cast<std::size_t>(L);
  if (powered) out(std::string(29, ' ') + "CONDITIONAL" + std::string(30, ' ') + "BOX-COX");
  if (XLSCOM.RIDG != 0) out(std::string(37, ' ') + "PSEUDO");
  // Cleared once the heading is printed, so the PSEUDO line does not carry over to the next table.
  XLSCOM.RIDG = 0;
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
  // This changes the caller's v in place, and has to come before the first use of V so that the
  // standard errors include sigma2. A second call with the same v under MULSIGSQ would scale it
  // again.
  if (oc(oc_mulsig))
    for (real& x : v) x = sigma2 * x;
  auto V = [&](int i, int j) {
    if (i > j) std::swap(i, j);
    return v[static_cast<std::size_t>(j) * (j - 1) / 2 + i - 1];
  };
  if (oc(oc_dlag)) XLSCOM.DLAGV = V(1, 1);
  bool special = false;
  for (int i = 1; i <= K; ++i) {
    real bi = b[i - 1];
    real vii = V(i, i);
    real se = vii > 0 ? sqrt(vii) : 0;
    // With a zero standard error t becomes 1E18, which gives a partial correlation of 1 and a
    // p-value of 0 further down, and dashes in the T-RATIO column.
    real t = se > 0 ? bi / se : no_stat;
    std::int32_t r = ESTINFO.refs[i - 1];
    bool reserved = r >= -50 && r <= -41;
    // One such coefficient is enough to make the whole run special, and the matrices are then
    // printed without their name footer. Reserved codes also leave the last two columns of their
    // row blank.
    if (est::is_lagged_code(r) || r > 2 * DATCOM.MAXVAR || reserved) special = true;
    // Partial correlation from the t-ratio: t = 2 with dfres = 21 gives 2 / sqrt(4 + 21) = 0.4. It
    // uses dfres, not df, because df may have been set to N under DN.
    real rho = (se > 0 && dfres > 0) ? t / sqrt(t * t + dfres) : (t < 0 ? -1 : 1);
    // The coefficient in standard deviation units: variances of 4 for the regressor and 36 for the
    // dependent variable with bi = 3 give 2 * 3 / 6 = 1.
    real z = sdy != 0 && xvar[i - 1] != 0 ? sqrt(fabs(xvar[i - 1])) * bi / sdy : 0;
    real el = 0;
    // Elasticity at the means is bi * x / y. A logged side drops its mean, so log-log gives bi
    // itself and lin-log gives bi / ybar. An inverse regressor reverses the sign, except for the
    // constant. A zero ybar leaves the elasticity at 0.
    if (ybar != 0) {
      real yb = (oc(oc_loglog) || oc(oc_loglin) || oc(oc_loginv)) ? 1 : ybar;
      real xb = at_power(xbar[i - 1], i);
      if ((oc(oc_lininv) || oc(oc_loginv)) && r != est::constant_code()) xb = -xb;
      if (oc(oc_loglog) || oc(oc_linlog)) xb = 1;
      el = xb * bi / yb;
    }
    // Both vectors are filled before the OPUT test below, so they are stored even when the table
    // is not printed.
    if (ADDCOM.KSTD > 0) data_store::set(static_cast<std::int32_t>(ADDCOM.KSTD), i, se);
    if (ADDCOM.KTRAT > 0) data_store::set(static_cast<std::int32_t>(ADDCOM.KTRAT), i, t);
    if (!on(OCOM.OPUT)) continue;
    real p;
    // Beyond an absolute t of 100 the p-value is taken as 0 without calling a distribution.
    // Otherwise the two-sided t probability is the upper tail of F(1, tdf) at t squared.
    if (t * t > 10000)
      p = 0;
    else if (dn)
      p = 2 * CDFNOR(-vk::fabs(t));  // lower tail: small p-values keep their digits
    else
      p = FPROB(t * t, 1, tdf);
    std::string line;
    if (on(OSCOM.OWIDE)) {
      line = std::string(" ").append(ref_name8(r)) + ed::G(bi, 13, 5) + ed::G(se, 12, 5) +
             ed::G(t, 13, 5) + ed::F(p, 7, 4) + ed::F(rho, 7, 4) +
             (reserved ? std::string(26, ' ') : ed::G(z, 13, 5) + ed::G(el, 13, 5));
      // The name, coefficient and error take 1 + 8 + 13 + 12 = 34 columns, so the t-ratio starts
      // at 35. In the narrow layout they take 33 and it starts at 34. A change of field width must
      // move the overlay too.
      if (t == no_stat) overlay(line, 35, std::string(13, '-'));
    } else {
      line = std::string(" ").append(ref_name8(r)) + ed::G(bi, 13, 5) + ed::G(se, 11, 4) +
             ed::G(t, 12, 4) + ed::F(p, 6, 3) + ed::F(rho, 6, 3) +
             (reserved ? std::string(22, ' ') : ed::F(z, 11, 4) + ed::F(el, 11, 4));
      if (t == no_stat) overlay(line, 34, std::string(12, '-'));
    }
    print_line(line);
  }
  return special;
}
}  // namespace

// Reads the estimation from XLSCOM and ESTINFO and also writes back to XLSCOM: RAW, DF, SSE, RSQR,
// XMAXL and SST can leave with other values than they had on entry. The coefficient table comes
// after the other tests because it may rescale v.
void OLSOUT(std::vector<real>& b, std::vector<real>& v, std::vector<real>& xbar,
            std::vector<real>& xvar, const std::vector<real>& y, const std::vector<real>& e) {
  trace_if("OLSOUT");
  const int K = ESTINFO.ncoef;
  const int L = K + 1;
  const real N = XLSCOM.ZZ;
  // Number of free parameters: NR is taken off K here and added back to the degrees of freedom
  // below.
  const real kp = K - GENCOM.NR;
  // Results are reset first, so that one whose branch is skipped below reads as not available
  // instead of keeping the value of an earlier estimation.
  for (int s : {rs_r2, rs_k, rs_sig2, rs_llf, rs_raw, rs_sst, rs_ssr, rs_sse, rs_df, rs_anf,
                rs_zsst, rs_zssr, rs_zdf, rs_zanf, rs_n, rs_dw, rs_r2op, rs_rho, rs_jb})
    set_result(s, na);
  // On entry RAW holds the raw sum of squares of the dependent variable; the next step replaces it
  // by the raw-moment R-square. The sum is saved here for the table from zero.
  const real sumy2 = XLSCOM.RAW;
  if (sumy2 != 0) {
    XLSCOM.RAW = 1 - XLSCOM.SSE / sumy2;
    set_result(rs_raw, XLSCOM.RAW);
  }
  // MAX must be expanded before the next test, because the LIST option it turns on in turn
  // requests the residual printer.
  if (oc(oc_max)) {
    for (int k : {oc_pcov, oc_pcor, oc_anova, oc_gf, oc_lm, oc_list}) OLSCOM(k) = T_;
  }
  if (oc(oc_list) || oc(oc_lm) || oc(oc_dlag)) OLSCOM(oc_rstat) = T_;
  XLSCOM.DF = ESTINFO.fixed_df > 0 ? ESTINFO.fixed_df : N - K + GENCOM.NR;
  // Keeps the residual count, for example 30 - 4 + 1 = 27 for N = 30, K = 4, NR = 1. Under DN the
  // next line moves DF to N, while the adjusted R-square and partial correlations still need 27.
  const real dfres = XLSCOM.DF;
  if (oc(oc_dn) && ESTINFO.fixed_df <= 0) XLSCOM.DF = N;
  set_result(rs_sse, XLSCOM.SSE);
  set_result(rs_df, XLSCOM.DF);
  set_result(rs_n, N);
  set_result(rs_k, kp);
  // Limited dependent-variable mode: the estimator prints its own table and
  // fit statistics; the standard errors and t-ratios still go to their
  // output vectors.
  if (oc(oc_probit)) {
    set_result(rs_llf, XLSCOM.XMAXL);
    for (int i = 1; i <= K; ++i) {
      // Diagonal element i of the packed matrix: i = 3 gives 3*4/2 - 1 = 5.
      const real vii = v[static_cast<std::size_t>(i) * (i + 1) / 2 - 1];
      const real se = vii > 0 ? sqrt(vii) : 0;
      if (ADDCOM.KSTD > 0) data_store::set(static_cast<std::int32_t>(ADDCOM.KSTD), i, se);
      if (ADDCOM.KTRAT > 0)
        data_store::set(static_cast<std::int32_t>(ADDCOM.KTRAT), i,
                        se > 0 ? b[static_cast<std::size_t>(i - 1)] / se : no_stat);
    }
    matrices_and_residuals(v, K, false, y, e);
    return;
  }
  XLSCOM.RSQR = 0;
  if (XLSCOM.SSE < 0) {
    print_line("");
    print_line(" ...WARNING..CALCULATED SSE IS NEGATIVE..ZERO USED");
    XLSCOM.SSE = 0;
  }
  const real sse = XLSCOM.SSE, sst = XLSCOM.SST, df = XLSCOM.DF;
  // The large start value of adj marks an adjusted R-square that could not be computed; the
  // printer leaves it out when adj exceeds 2.
  real s2, adj = 9999999, dfreg = 0;
  if (sst > 0) XLSCOM.RSQR = 1 - sse / sst;
  if (df > 0) {
    set_result(rs_r2, XLSCOM.RSQR);
    s2 = sse / df;
    dfreg = kp - 1;
    // With R-square 0.8, dfreg 3 and dfres 20 this gives 0.8 - 0.15 * 0.2 = 0.77.
    if (dfres > 0) adj = XLSCOM.RSQR - (dfreg / dfres) * (1 - XLSCOM.RSQR);
    set_result(rs_adr2, adj);
  } else {
    s2 = sse;
    if (on(OSCOM.OWARN)) {
      out("");
      out(" ...WARNING..ZERO DEGREES OF FREEDOM LEFT");
    }
  }
  const real sighat2 = N > 0 ? sse / N : 0;
  // Later choices override earlier ones: SSE/N under DN or SSE/DF, then a variance fixed by the
  // estimation (negative means none), then the finite population form, which starts again from
  // SSE.
  real sigma2 = oc(oc_dn) ? sighat2 : s2;
  if (ESTINFO.variance >= 0) sigma2 = ESTINFO.variance;
  const est::estimation_family* family = est::family_of(ESTINFO.command);
  if (family != nullptr && family->finite_population && ESTINFO.npop > 0) {
    // A sample of 100 from a population of 1000 gives a factor of 0.9.
    real c = 1 - N / ESTINFO.npop;
    print_line(" NP=" + ed::I(ESTINFO.npop, 20));
    print_line(" FINITE POPULATION CORRECTION=" + ed::G(c, 13, 5));
    sigma2 = (df > 0 ? sse / df : sse) * c;
  }
  set_result(rs_sig2, sigma2);
  // Log-likelihood and the fit block.
  if (sighat2 != 0 && oc(oc_llf)) {
    // Normal log-likelihood evaluated at the variance SSE/N. A weighted estimation has already
    // left its own term in XMAXL, so this is added to it; otherwise the Jacobian term is added
    // here.
    real ll = -N / 2 - (N / 2) * log(VK_R(6.2831853071796) * sighat2);
    if (ESTINFO.weighted)
      XLSCOM.XMAXL += ll;
    else
      XLSCOM.XMAXL = ll + ESTINFO.jacobian;
  } else if (oc(oc_llf) && !ESTINFO.weighted) {
    // A zero variance has no finite log-likelihood. This marker keeps the line from being printed
    // and the result from being stored.
    XLSCOM.XMAXL = 99999;
  }
  if (oc(oc_rsq)) {
    out("");
    if (adj > 2)
      out("  R-SQUARE =" + ed::F(XLSCOM.RSQR, 9, 4));
    else
      out("  R-SQUARE =" + ed::F(XLSCOM.RSQR, 9, 4) +
          "     R-SQUARE ADJUSTED =" + ed::F(adj, 9, 4));
  }
  out(" VARIANCE OF THE ESTIMATE-SIGMA**2 =" + ed::G(sigma2, 13, 5));
  out(" STANDARD ERROR OF THE ESTIMATE-SIGMA =" + ed::G(sqrt(sigma2), 13, 5));
  out(" SUM OF SQUARED ERRORS-SSE=" + ed::G(sse, 13, 5));
  out(" MEAN OF DEPENDENT VARIABLE =" + ed::G(xbar[L - 1], 13, 5));
  if (oc(oc_llf) && XLSCOM.XMAXL != 99999 && XLSCOM.XMAXL != na) {
    if (oc(oc_loglog) || oc(oc_loglin) || oc(oc_loginv)) {
      // The dependent variable is in logs here, so N times its mean is the sum of the logs, the
      // Jacobian term that restates the likelihood for the unlogged variable.
      XLSCOM.XMAXL -= N * xbar[L - 1];
      out(" LOG OF THE LIKELIHOOD FUNCTION(IF DEPVAR LOG) =" + ed::G(XLSCOM.XMAXL, 13, 6));
    } else {
      out(" LOG OF THE LIKELIHOOD FUNCTION =" + ed::G(XLSCOM.XMAXL, 13, 6));
    }
    set_result(rs_llf, XLSCOM.XMAXL);
  }
  if (on(LODCOM.OFORCE) && oc(oc_rsq) && sumy2 != 0)
    out(" RAW MOMENT R-SQUARE =" + ed::F(XLSCOM.RAW, 9, 4));
  // Model-selection criteria.
  if (oc(oc_anova)) {
    real a = sse > 0 ? log(sighat2) : 0;
    real laic = 2 * kp / N + a;
    real lsc = kp * log(N) / N + a;
    real fpe = sigma2 * (1 + kp / N);
    // These guard the denominators of GCV and RICE. With N = 20, kp = 4 and sighat2 = 1, GCV is 1
    // / 0.64 = 1.5625 and RICE is 1 / 0.6 = 1.667; with kp = 10 RICE is not available.
    bool gcv_ok = kp < N, rice_ok = 2 * kp < N;
    real gcv = gcv_ok ? sighat2 / ((1 - kp / N) * (1 - kp / N)) : na;
    real hq = sighat2 * pow(log(N), 2 * kp / N);
    real rice = rice_ok ? sighat2 / (1 - 2 * kp / N) : na;
    real shib = sighat2 * (N + 2 * kp) / N;
    real exlim = machine().exlim;
    // exp is taken only within the machine's exponent limit; outside it the criterion is set to 0.
    real sc = (lsc > -exlim && lsc < exlim) ? exp(lsc) : 0;
    real aic = (laic > -exlim && laic < exlim) ? exp(laic) : 0;
    set_result(rs_fpe, fpe);
    set_result(rs_sc, sc);
    set_result(rs_laic, laic);
    set_result(rs_lsc, lsc);
    set_result(rs_gcv, gcv);
    set_result(rs_hq, hq);
    set_result(rs_rice, rice);
    set_result(rs_shib, shib);
    set_result(rs_aic, aic);
    if (on(OSCOM.ODMMP)) out(" GCV HQ " + ed::G(gcv, 13, 5) + ed::G(hq, 13, 5));
    out("");
    out(" MODEL SELECTION TESTS - SEE TORVE ET AL. (1985,P.242)");
    criterion("  AKAIKE (1969) FINAL PREDICTION ERROR - FPE =   ", fpe, true);
    out("     (FPE IS ALSO KNOWN AS AMEMIYA PREDICTION CRITERION - PC)");
    criterion("  AKAIKE (1973) INFORMATION CRITERION - LOG AIC =", laic, true);
    criterion("  SCHWARZ (1978) CRITERION - LOG SC =" + std::string(12, ' '), lsc, true);
    out(" MODEL SELECTION TESTS - SEE VASSENHOLT (1998,P.165)");
    out("  CRAVEN-WAHBA (1979)");
    criterion("     GENERALIZED CROSS VALIDATION - GCV =" + std::string(8, ' '), gcv, gcv_ok);
    criterion("  HANNAN AND QUINN (1979) CRITERION =" + std::string(12, ' '), hq, true);
    criterion("  RICE (1984) CRITERION =" + std::string(24, ' '), rice, rice_ok);
    criterion("  SHIBATA (1981) CRITERION =" + std::string(21, ' '), shib, true);
    criterion("  SCHWARZ (1978) CRITERION - SC =" + std::string(16, ' '), sc, true);
    criterion("  AKAIKE (1974) INFORMATION CRITERION - AIC =    ", aic, true);
    // The criteria are stored by now, so with output off the flag is dropped and both tables below
    // are skipped.
    if (!on(OCOM.OPUT)) OLSCOM(oc_anova) = F_;
  }
  // Analysis of variance from the mean.
  const bool nof = oc(oc_nof) || on(OCOM.OSYS);
  if (!on(LODCOM.OFORCE)) {
    real ssr = sst - sse;
    real regms = dfreg > 0 ? ssr / dfreg : 0;
    real totms = N != 1 ? sst / (N - 1) : 0;
    bool has_f = sigma2 > 0 && !nof;
    real f = has_f ? regms / sigma2 : 0;
    set_result(rs_sst, sst);
    set_result(rs_ssr, ssr);
    if (has_f) set_result(rs_anf, f);
    if (oc(oc_anova))
      anova_table("ANALYSIS OF VARIANCE - FROM MEAN", ssr, dfreg, regms, sse, df, sigma2, sst,
                  N - 1, totms, has_f, f);
  }
  {
    // From here XLSCOM.SST holds the sum of squares about zero; the local sst keeps the one about
    // the mean. The mean counts as one more regression degree of freedom.
    XLSCOM.SST = sumy2;
    real dfreg0 = dfreg + 1;
    real ssr0 = sumy2 - sse;
    real regms0 = dfreg0 > 0 ? ssr0 / dfreg0 : 0;
    real totms0 = N > 0 ? sumy2 / N : 0;
    bool has_f = sigma2 > 0 && !oc(oc_nof);
    real f0 = has_f ? regms0 / sigma2 : 0;
    set_result(rs_zsst, sumy2);
    set_result(rs_zssr, ssr0);
    set_result(rs_zdf, df);
    if (has_f) set_result(rs_zanf, f0);
    if (oc(oc_anova))
      anova_table("ANALYSIS OF VARIANCE - FROM ZERO", ssr0, dfreg0, regms0, sse, df, sigma2, sumy2,
                  N, totms0, has_f, f0);
  }

  // Tests on the sums of lagged coefficients: each run of terms of one
  // lagged variable, and each single lagged term.
  if (on(OCOM.OPUT)) {
    // v has not been scaled yet at this point, since coefficient_table does that later, so the
    // tests apply sigma2 themselves.
    const real c = oc(oc_mulsig) ? sigma2 : 1;
    const real pdf = oc(oc_dn) ? 9999 : static_cast<real>(static_cast<int>(df));
    bool header = false;
    auto print_header = [&] {
      out("");
      out(std::string(20, ' ') + "TESTS ON LAGGED COEFFICIENTS");
      out(" VARIABLE  SUM(COEFS)  STD ERROR  T-RATIO  P-VALUE | MEAN LAG| JOINT-F  P-VALUE");
      header = true;
    };
    if (oc(oc_dlflag)) print_header();
    auto Vu = [&](int i, int j) {
      if (i > j) std::swap(i, j);
      return v[static_cast<std::size_t>(j) * (j - 1) / 2 + i - 1];
    };
    int h = 1;
    while (h < K) {
      const std::int32_t r = ESTINFO.refs[h - 1];
      if (!est::is_lagged_code(r)) {
        ++h;
        continue;
      }
      // Extends the group while the next coefficient has the same reference; refs[e] is zero-based
      // and so belongs to coefficient e + 1. A variable at positions 2 to 4 gives h = 2, e = 4, m
      // = 3.
      int e = h;
      while (e < K && ESTINFO.refs[e] == r) ++e;
      const int m = e - h + 1;
      real sum = 0, wsum = 0, var = 0;
      for (int j = h; j <= e; ++j) {
        sum += b[j - 1];
        // The low four digits of the lag word are the lag. Coefficients 0.5, 0.3, 0.2 at lags 0,
        // 1, 2 give a mean lag of 0.7.
        wsum += (ESTINFO.lags[j - 1] % 10000) * b[j - 1];
        // The variance of a sum is the sum of the whole covariance block, with each off-diagonal
        // pair counted twice.
        for (int k = h; k <= e; ++k) var += c * Vu(j, k);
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
        // The block is copied because PCHINV works on the array it is given, and v is still needed
        // for the coefficient table.
        for (int j = 1; j <= m; ++j)
          for (int i = 1; i <= j; ++i)
            sub[static_cast<std::size_t>(j) * (j - 1) / 2 + i - 1] = c * Vu(h + i - 1, h + j - 1);
        const int lagword = ESTINFO.lags[e - 1];
        // A lag word of 30020003 splits into lag 3, degree 2 and end code 3.
        const int deg = (lagword / 10000) % 1000, endc = lagword / 10000000;
        const int d = deg > 0 ? deg : m - 1;
        // Numerator degrees of freedom: degree 2 gives 3 with end code 0, 1 with end code 3 and 2
        // otherwise. With no degree, d is m - 1, so an unrestricted group tests m coefficients.
        q = endc == 0 ? d + 1 : endc == 3 ? d - 1 : d;
        int fault = 0;
        if (q < 1 || PCHINV(sub.data(), m, fault) != 0) {
          // A negative F marks a test that could not be made; its p-value is set to 0 and both
          // columns are overlaid with dashes.
          f = -99999;
        } else {
          real quad = 0;
          for (int i = 1; i <= m; ++i)
            for (int j = 1; j <= m; ++j)
              quad += b[h + i - 2] *
                      sub[static_cast<std::size_t>(std::max(i, j)) * (std::max(i, j) - 1) / 2 +
                          std::min(i, j) - 1] *
                      b[h + j - 2];
          // The quadratic form b'Vb, with V now the inverse of the group's covariance block,
          // divided by its degrees of freedom.
          f = quad / q;
        }
      }
      if (!header) print_header();
      const real pt = FPROB(t * t, 1, pdf);
      const real pf = f >= 0 ? FPROB(f, q, pdf) : 0;
      std::string line = std::string(" ").append(ref_name8(r)) + ed::G(sum, 13, 5) +
                         ed::G(se, 11, 3) + ed::G(t, 11, 3) + ed::F(pt, 6, 3) + " |" +
                         ed::F(meanlag, 8, 3) + " |" + ed::G(f, 11, 3) + ed::F(pf, 6, 3);
      if (se == 0) overlay(line, 34, "  -------  ");
      if (sum == 0) overlay(line, 54, "  ----- ");
      if (f < 0) overlay(line, 63, "  " + std::string(14, '-') + " ");
      out(line);
      h = e + 1;
    }
  }

  // Must run before the matrices are printed: it applies the MULSIGSQ scaling to v and decides
  // whether they get a footer.
  const bool special = coefficient_table(b, v, xbar, xvar, df, dfres, sigma2);
  matrices_and_residuals(v, K, special, y, e);
}

// Prints the coefficient table without the fit statistics or matrices. It relies on XLSCOM.DF and
// the stored rs_sig2 being set beforehand, as OLSOUT does.
void print_coefficients(std::vector<real>& b, std::vector<real>& v, const std::vector<real>& xbar,
                        const std::vector<real>& xvar) {
  const real df = XLSCOM.DF;
  // Under DN the stored DF may be N, so the residual count for the partial correlations is worked
  // out afresh.
  const real dfres = oc(oc_dn) ? XLSCOM.ZZ - GENCOM.NPARM + GENCOM.NR : df;
  coefficient_table(b, v, xbar, xvar, df, dfres, TEMCOM.at(rs_sig2));
}

}  // namespace vk

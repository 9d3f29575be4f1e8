// FDIAG: the residual correlogram, the Anderson-Darling statistic, the
// heteroskedasticity tests with White's test, and the RESET and FRESET
// specification tests, each from auxiliary least-squares fits.
#include "engine/regress/diagnostics.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/constants.hpp"
#include "engine/core/records.hpp"
#include "engine/interp/edit_format.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/regress/estimation.hpp"
#include "engine/runtime/units.hpp"

namespace vk {
namespace {

void out(const std::string& s) {
  if (on(OCOM.OPUT)) print_line(s);
}

// Residual sum of squares of dep on the columns (each N reals) by modified
// Gram-Schmidt; false when the columns are (numerically) dependent.
bool aux_ssr(std::vector<std::vector<real>> cols, std::vector<real> dep, real& ssr) {
  // A column whose remaining norm falls below this share of its original
  // norm is taken as dependent on the earlier ones: sqrt(epsilon) keeps
  // about half the digits of the build, ample for test statistics.
  const real tol = sqrt(machine().epsilon);
  for (std::size_t j = 0; j < cols.size(); ++j) {
    real n0 = 0;
    for (real x : cols[j]) n0 += x * x;
    for (std::size_t i = 0; i < j; ++i) {
      real d = 0;
      for (std::size_t t = 0; t < dep.size(); ++t) d += cols[i][t] * cols[j][t];
      for (std::size_t t = 0; t < dep.size(); ++t) cols[j][t] -= d * cols[i][t];
    }
    real n1 = 0;
    for (real x : cols[j]) n1 += x * x;
    if (!(n1 > 0) || sqrt(n1) <= tol * sqrt(n0)) return false;
    const real s = 1 / sqrt(n1);
    for (real& x : cols[j]) x *= s;
    real d = 0;
    for (std::size_t t = 0; t < dep.size(); ++t) d += cols[j][t] * dep[t];
    for (std::size_t t = 0; t < dep.size(); ++t) dep[t] -= d * cols[j][t];
  }
  ssr = 0;
  for (real x : dep) ssr += x * x;
  return true;
}

real pchi(real x, int df) {
  real cdf = 0;
  return x * df > 0 ? PCHI(x, df, cdf) : VK_R(0.0);
}

std::string fields(real stat, int df, real p) {
  return ed::F(stat, 10, 3) + " " + ed::I(df, 5) + "  " + ed::F(p, 9, 5);
}

void unit_record(int unit, const std::string& s) {
  if (unit != 0) rt::write_record(unit, s);
}

// Centred correlation statistic N (Sxs - Sx Ss / N)^2 / (SSTs (Sxx - Sx^2/N)).
real corr_stat(const std::vector<real>& x, const std::vector<real>& s, real ssts) {
  const real n = static_cast<real>(x.size());
  real sx = 0, sxx = 0, sxs = 0, ss = 0;
  for (std::size_t t = 0; t < x.size(); ++t) {
    sx += x[t];
    sxx += x[t] * x[t];
    sxs += x[t] * s[t];
    ss += s[t];
  }
  const real den = ssts * (sxx - sx * sx / n);
  if (n <= 0 || ssts == 0 || den == 0) return 0;
  const real num = sxs - sx * ss / n;
  return n * num * num / den;
}

void correlogram(const std::vector<real>& X, int K, const std::vector<real>& e,
                 const std::vector<real>& v, int unit) {
  const int N = static_cast<int>(e.size());
  const int L = std::min(N / 3, 24);
  out("");
  out(" RESIDUAL CORRELOGRAM");
  out("");
  out("  LM-TEST FOR HJ:RHO(J)=0, STATISTIC IS STANDARD NORMAL");
  out("  LAG     RHO       STD ERR     T-STAT     LM-STAT    DW-TEST BOX-PIERCE-LJUNG");
  real c0 = 0;
  for (real x : e) c0 += x * x;
  const real sig2 = TEMCOM.at(rs_sig2);
  real bsum = 0, psum = 0;
  for (int j = 1; j <= L - 1; ++j) {
    real cj = 0, dj = 0, sj = 0;
    for (int t = 0; t < N - j; ++t) {
      cj += e[t] * e[t + j];
      dj += (e[t + j] - e[t]) * (e[t + j] - e[t]);
      sj += e[t] * e[t];
    }
    const real r = c0 != 0 ? cj / c0 : 0;
    bsum += r * r / (N - j);
    psum += r * r;
    const real s = sqrt(VK_R(1.0) / N);
    const real q = real(N) * (N + 2) * bsum;
    std::vector<real> a(static_cast<std::size_t>(K), 0);
    for (int t = j; t < N; ++t)
      for (int k = 0; k < K; ++k) a[k] += X[static_cast<std::size_t>(t) * K + k] * e[t - j];
    real g = 0;
    for (int k = 1; k <= K; ++k)
      for (int l = 1; l <= K; ++l) {
        const int lo = std::min(k, l), hi = std::max(k, l);
        g += a[k - 1] * v[static_cast<std::size_t>(hi) * (hi - 1) / 2 + lo - 1] * a[l - 1];
      }
    if (sig2 != 0) g /= sig2;
    const real lm2 = (sj - g) != 0 ? N * c0 * r * r / (sj - g) : 0;
    if (lm2 <= 0) print_line(" ...ERROR..LM STAT- SQRT OF NEG NUMBER, ABS VALUE USED");
    const real dw = c0 != 0 ? dj / c0 : 0;
    out(" " + ed::I(j, 4) + ed::F(r, 11, 4) + ed::F(s, 11, 4) + ed::F(r / s, 11, 4) +
        ed::F(sqrt(fabs(lm2)), 11, 4) + ed::F(dw, 11, 4) + ed::F(q, 11, 4));
    if (j == 1 || j == 4)
      unit_record(unit, std::string(22, ' ') + " DURBIN-WATSON STATISTIC ORDER(" + ed::I(j, 2) +
                            ") =" + ed::F(dw, 19, 5));
    if (j == 4 || j == 8 || j == 12)
      unit_record(unit, std::string(22, ' ') + " BOX-PIERCE-LJUNG TEST ORDER(" + ed::I(j, 2) +
                            ") CHI-SQUARE =" + ed::F(q, 10, 5));
  }
  out(" LM CHI-SQUARE STATISTIC WITH" + ed::I(L - 1, 4) + "  D.F. IS" + ed::F(N * psum, 10, 3));
}

void heteroskedasticity(const std::vector<std::vector<real>>& xc, int K, const std::vector<real>& y,
                        const std::vector<real>& e, bool has_const, const diagnose_request& rq) {
  const int N = static_cast<int>(e.size());
  const real n = N;
  std::vector<real> s(N), a(N), yh(N), p(N), lp, ls, q(N);
  real sse = 0, sa = 0;
  for (int t = 0; t < N; ++t) {
    s[t] = e[t] * e[t];
    a[t] = fabs(e[t]);
    yh[t] = y[t] - e[t];
    p[t] = yh[t] * yh[t];
    q[t] = t > 0 ? s[t - 1] : 0;
    sse += s[t];
    sa += a[t];
  }
  real ss = 0, sss = 0;
  for (real x : s) {
    ss += x;
    sss += x * x;
  }
  const real ssts = N > 0 ? sss - ss * ss / n : 0;
  out("");
  out(" HETEROSKEDASTICITY TESTS");
  out("  " + std::string(27, ' ') + "CHI-SQUARE     D.F.   P-VALUE");
  out(std::string(27, ' ') + "TEST STATISTIC");
  const real s1 = corr_stat(yh, s, ssts), s2 = corr_stat(p, s, ssts);
  out(" E**2 ON YHAT:" + std::string(17, ' ') + fields(s1, 1, pchi(s1, 1)));
  out(" E**2 ON YHAT**2:" + std::string(14, ' ') + fields(s2, 1, pchi(s2, 1)));
  // ln(yhat^2) is undefined at a zero prediction: the test is not available.
  bool zero_pred = false;
  for (real x : p) zero_pred = zero_pred || x == 0;
  if (zero_pred) {
    out(" E**2 ON LOG(YHAT**2):" + std::string(9, ' ') + "  NOT AVAILABLE");
  } else {
    std::vector<real> l(N);
    for (int t = 0; t < N; ++t) l[t] = log(p[t]);
    const real s3 = corr_stat(l, s, ssts);
    out(" E**2 ON LOG(YHAT**2):" + std::string(9, ' ') + fields(s3, 1, pchi(s3, 1)));
  }
  // ARCH over t = 2..N.
  real arch = 0;
  if (N > 1) {
    std::vector<real> q2(q.begin() + 1, q.end()), s2v(s.begin() + 1, s.end());
    real m = N - 1, sm = 0, smm = 0;
    for (real x : s2v) {
      sm += x;
      smm += x * x;
    }
    arch = corr_stat(q2, s2v, smm - sm * sm / m);
  }
  out(" E**2 ON LAG(E**2) ARCH TEST:  " + fields(arch, 1, pchi(arch, 1)));
  const int dfx = K - 1;
  // Harvey: ln e^2 on the regressors; zero residuals have no logarithm and
  // are left out.
  {
    std::vector<std::vector<real>> hc(static_cast<std::size_t>(K));
    std::vector<real> l;
    int zeros = 0;
    for (int t = 0; t < N; ++t) {
      if (s[t] == 0) {
        ++zeros;
        continue;
      }
      l.push_back(log(s[t]));
      for (int k = 0; k < K; ++k) hc[k].push_back(xc[k][t]);
    }
    if (zeros > 0)
      print_line(" ...WARNING.." + ed::I(zeros, 5) + " ZERO RESIDUALS LEFT OUT OF THE HARVEY TEST");
    real sl = 0, sll = 0, r = 0;
    for (real x : l) {
      sl += x;
      sll += x * x;
    }
    const real m = static_cast<real>(l.size());
    if (!l.empty() && aux_ssr(hc, l, r)) {
      const real h = (sll - sl * sl / m - r) / VK_R(4.9348);
      out(" LOG(E**2) ON X (HARVEY) TEST: " + fields(h, dfx, pchi(h, dfx)));
    } else {
      out(" LOG(E**2) ON X (HARVEY) TEST: " + std::string(7, ' ') + "NOT AVAILABLE");
    }
  }
  real r = 0;
  if (aux_ssr(xc, a, r) && sse > 0) {
    const real gl = (sse - sa * sa / n - r) / ((1 - 2 / TEMCOM.at(res_pi)) * sse / n);
    out(" ABS(E) ON X (GLEJSER) TEST:   " + fields(gl, dfx, pchi(gl, dfx)));
  } else {
    out(" ABS(E) ON X (GLEJSER) TEST:   " + std::string(7, ' ') + "NOT AVAILABLE");
  }
  if (aux_ssr(xc, s, r) && ssts != 0)
    unit_record(rq.unit, std::string(22, ' ') + " BREUSCH-PAGAN TEST: CHI-SQUARE(" + ed::I(dfx, 2) +
                             ") =    " + ed::F(N * (1 - r / ssts), 14, 5));
  if (!rq.whitetes) return;
  // White's test: s on the regressors, their squares and cross products.
  const int pn = has_const ? K - 1 : K;
  std::vector<std::vector<real>> sq, cross;
  for (int j = 0; j < pn; ++j) {
    std::vector<real> c(N);
    for (int t = 0; t < N; ++t) c[t] = xc[j][t] * xc[j][t];
    sq.push_back(c);
  }
  for (int i = 0; i < pn; ++i)
    for (int j = i + 1; j < pn; ++j) {
      std::vector<real> c(N);
      for (int t = 0; t < N; ++t) c[t] = xc[i][t] * xc[j][t];
      cross.push_back(c);
    }
  struct variant {
    const char* label;
    int q;
  };
  std::vector<variant> runs = {{"X        ", 0}, {"X X**2   ", pn}};
  if (pn > 1) runs.push_back({"X X**2 XX", pn * (pn + 1) / 2});
  for (const variant& w : runs) {
    std::vector<std::vector<real>> cols(xc);
    if (w.q >= pn) cols.insert(cols.end(), sq.begin(), sq.end());
    if (w.q > pn) cols.insert(cols.end(), cross.begin(), cross.end());
    const int df = K - 1 + w.q;
    std::string head = std::string(" E**2 ON ") + w.label + " (WHITE) TEST:";
    if (w.q == 0) head.replace(19, 7, 7, ' ');  // the plain regression on X is not White's
    out(head);
    real rr = 0;
    if (aux_ssr(cols, s, rr)) {
      const real koen = ssts != 0 ? n * (1 - rr / ssts) : 0;
      const real bpg = (N > 0 && sse > 0) ? (ssts - rr) / (2 * (sse / n) * (sse / n)) : 0;
      out(std::string(11, ' ') + "KOENKER(R2):" + std::string(8, ' ') +
          fields(koen, df, pchi(koen, df)));
      out(std::string(11, ' ') + "B-P-G (SSR) :" + std::string(7, ' ') +
          fields(bpg, df, pchi(bpg, df)));
    } else {
      out(std::string(11, ' ') + "KOENKER(R2):" + std::string(15, ' ') + "NOT AVAILABLE");
      out(std::string(11, ' ') + "B-P-G (SSR) :" + std::string(14, ' ') + "NOT AVAILABLE");
    }
    out("");
  }
}

void anderson_darling(const std::vector<real>& e) {
  const int N = static_cast<int>(e.size());
  const real sig = sqrt(TEMCOM.at(rs_sig2));
  for (int t = 1; t < N; ++t)
    if (e[t] < e[t - 1]) return;
  if (N <= 0 || !(sig > 0)) return;
  real s = 0;
  for (int t = 1; t <= N; ++t)
    s += (2 * t - 1) * (log(CDFNOR(e[t - 1] / sig)) + log(1 - CDFNOR(e[N - t] / sig)));
  const real a2 = -s / N - N;
  out(" ANDERSON-DARLING NORMALITY TEST STATISTIC =" +
      ed::G(a2 * (1 + VK_R(0.75) / N + VK_R(2.25) / (real(N) * N)), 13, 5));
}

void reset_tests(const std::vector<std::vector<real>>& xc, int K, const std::vector<real>& y,
                 const std::vector<real>& e) {
  const int N = static_cast<int>(e.size());
  real sse = 0;
  for (real x : e) sse += x * x;
  std::vector<real> yh(N);
  real lo = VK_R(1e99), hi = VK_R(-1e99);
  for (int t = 0; t < N; ++t) {
    yh[t] = y[t] - e[t];
    lo = std::min(lo, yh[t]);
    hi = std::max(hi, yh[t]);
  }
  auto run = [&](const std::vector<std::vector<real>>& added, const std::vector<int>& ms,
                 bool fourier) {
    for (int m : ms) {
      const int df2 = N - K - m;
      if (df2 < 0) continue;
      std::vector<std::vector<real>> cols(xc);
      cols.insert(cols.end(), added.begin(), added.begin() + m);
      const int order = fourier ? m / 2 : m + 1;
      const std::string head =
          std::string("  ") + (fourier ? "F" : " ") + "RESET(" + ed::I(order, 1) + ")=";
      real r = 0;
      if (df2 == 0 || !aux_ssr(cols, y, r) || !(r > 0)) {
        out(head + "  NOT AVAILABLE");
        continue;
      }
      const real f = ((sse - r) / m) / (r / df2);
      out(head + ed::G(f, 13, 5) + " - F WITH DF1=" + ed::I(m, 4) + " AND DF2=" + ed::I(df2, 4) +
          " P-VALUE=" + ed::F(FPROB(f, m, df2), 6, 3));
    }
  };
  out("");
  out(" RAMSEY RESET SPECIFICATION TESTS USING POWERS OF YHAT");
  std::vector<std::vector<real>> pw(3, std::vector<real>(N));
  for (int t = 0; t < N; ++t) {
    pw[0][t] = yh[t] * yh[t];
    pw[1][t] = pw[0][t] * yh[t];
    pw[2][t] = pw[1][t] * yh[t];
  }
  run(pw, {1, 2, 3}, false);
  const real pi = TEMCOM.at(res_pi);
  for (int family = 0; family < 2; ++family) {
    out("");
    out(" DEBENEDICTIS-GILES FRESET SPECIFICATION TESTS");
    out(std::string(" USING ") + (family == 0 ? "FRESETL " : "FRESETS "));
    if (family == 0 && hi == lo) {
      out("  FRESET: NOT AVAILABLE, ALL PREDICTED VALUES ARE EQUAL");
      continue;
    }
    std::vector<std::vector<real>> fc(6, std::vector<real>(N));
    for (int t = 0; t < N; ++t) {
      const real w = family == 0 ? pi * (2 * yh[t] - (lo + hi)) / (hi - lo)
                                 : 2 * pi * sin(yh[t]) * sin(yh[t]) - pi;
      for (int h = 1; h <= 3; ++h) {
        fc[2 * h - 2][t] = sin(h * w);
        fc[2 * h - 1][t] = cos(h * w);
      }
    }
    run(fc, {2, 4, 6}, true);
  }
}

}  // namespace

void FDIAG(const std::vector<real>& X, int K, const std::vector<real>& y,
           const std::vector<real>& e, const std::vector<real>& v, bool has_const,
           const diagnose_request& rq) {
  trace_if("FDIAG");
  const int N = static_cast<int>(e.size());
  if ((INPCOM.LKOD != 6 || GENCOM.NR != 0) && on(OSCOM.OWARN))
    print_line(" ...WARNING..DIAGNOSTIC TESTS MAY ONLY BE VALID FOR UNRESTRICTED OLS REGRESSIONS");
  std::vector<std::vector<real>> xc(static_cast<std::size_t>(K), std::vector<real>(N));
  for (int t = 0; t < N; ++t)
    for (int k = 0; k < K; ++k) xc[k][t] = X[static_cast<std::size_t>(t) * K + k];
  if (rq.unit != 0 && !rt::is_open(rq.unit)) {
    print_line(" ...ERROR..UNIT" + ed::I(rq.unit, 4) + " IS NOT OPEN");
    set_err(69010);
    OCOM.ODONT = T_;
    return;
  }
  if (rq.reset || rq.heterosc) {
    anderson_darling(e);
    if (rq.heterosc) heteroskedasticity(xc, K, y, e, has_const, rq);
    if (rq.reset) reset_tests(xc, K, y, e);
  }
  if (rq.acf) {
    if (v.empty())
      print_line(" ...WARNING..RESIDUAL CORRELOGRAM NEEDS THE COVARIANCE MATRIX OF AN ESTIMATION");
    else
      correlogram(X, K, e, v, rq.unit);
  }
  OCOM.ODONT = F_;
}

}  // namespace vk

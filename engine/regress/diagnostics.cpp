// FDIAG: the residual correlogram, the Anderson-Darling statistic, the
// heteroskedasticity tests with White's test, the RESET and FRESET
// specification tests, each from auxiliary least-squares fits; recursive
// least squares with the CUSUM and CUSUMSQ table and plots, and the
// sequential Chow and Goldfeld-Quandt tests.
#include "engine/regress/diagnostics.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/commands.hpp"
#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/least_squares_core.hpp"
#include "engine/expr/random_draws.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/gnuplot_files.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/utilities.hpp"
#include "engine/regress/estimation.hpp"
#include "engine/runtime/units.hpp"

namespace vk {
namespace {

// Report lines go through here and depend on the OPUT switch. Warnings and errors in these tests
// call print_line directly, so switching the report off does not hide them.
void out(const std::string& s) {
  if (on(OCOM.OPUT)) print_line(s);
}

// The data matrix of an auxiliary regression: the columns (each N reals),
// then dep.
est::data_matrix aux_matrix(const std::vector<std::vector<real>>& cols,
                            const std::vector<real>& dep, std::vector<int>& xcols) {
  const std::int64_t n = static_cast<std::int64_t>(dep.size());
  const int p = static_cast<int>(cols.size());
  // The matrix is held column by column with no spare row: regressor j starts at element j * n and
  // dep fills the last n elements. Each column must be exactly as long as dep, because the copy
  // does not check lengths and a longer one would run into its neighbour.
  std::vector<real> m(static_cast<std::size_t>(n) * (p + 1));
  for (int j = 0; j < p; ++j)
    std::copy(cols[static_cast<std::size_t>(j)].begin(), cols[static_cast<std::size_t>(j)].end(),
              m.begin() + static_cast<std::ptrdiff_t>(j) * n);
  std::copy(dep.begin(), dep.end(), m.begin() + static_cast<std::ptrdiff_t>(p) * n);
  est::data_matrix X;
  X.adopt(std::move(m), n, p + 1);
  // Column numbers are 1-based for the least-squares core, so dep, the column after the p
  // regressors, is number p + 1 in the calls that use this matrix.
  xcols.resize(static_cast<std::size_t>(p));
  for (int j = 0; j < p; ++j) xcols[static_cast<std::size_t>(j)] = j + 1;
  return X;
}

// Residual sum of squares of dep on the columns, refitted through the
// least-squares core. A column that depends on the earlier ones is left
// out; kept counts the columns that stay.
bool aux_fit(const std::vector<std::vector<real>>& cols, const std::vector<real>& dep, real& ssr,
             int& kept) {
  const int p = static_cast<int>(cols.size());
  std::vector<int> xcols;
  est::data_matrix X = aux_matrix(cols, dep, xcols);
  const est::ls_fit fit = est::LSREG(X, xcols, p + 1, true);
  // kept is set before the status is tested, so it holds the core's count even when the fit fails,
  // while ssr is written only on success.
  kept = static_cast<int>(fit.kept.size());
  if (fit.status != est::ls_status::ok) return false;
  ssr = fit.sse;
  return true;
}

// The same when every column must stay: false when one depends on the others.
bool aux_ssr(const std::vector<std::vector<real>>& cols, const std::vector<real>& dep, real& ssr) {
  // The comparison with cols.size() turns a dropped column into a failure. Tests whose degrees of
  // freedom are fixed in advance use this form, since losing a column would make that count
  // untrue.
  int kept = 0;
  return aux_fit(cols, dep, ssr, kept) && kept == static_cast<int>(cols.size());
}

real pchi(real x, int df) {
  real cdf = 0;
  // PCHI is called only when the statistic and the degrees of freedom have a positive product. A
  // regression on one column gives K - 1 = 0 degrees of freedom and so does not reach it.
  return x * df > 0 ? PCHI(x, df, cdf) : VK_R(0.0);
}

std::string fields(real stat, int df, real p) {
  // The fixed widths 10, 1, 5, 2 and 9 make a 27-character block that lines up under the
  // CHI-SQUARE, D.F. and P-VALUE headings, so the padding in front of each call belongs to the
  // layout.
  return ed::F(stat, 10, 3) + " " + ed::I(df, 5) + "  " + ed::F(p, 9, 5);
}

void unit_record(int unit, const std::string& s) {
  if (unit != 0) rt::write_record(unit, s);
}

// Centred correlation statistic N (Sxs - Sx Ss / N)^2 / (SSTs (Sxx - Sx^2/N)).
real corr_stat(const std::vector<real>& x, const std::vector<real>& s, real ssts) {
  // The result is N times the squared correlation of x and s, which equals N times R-squared of a
  // regression of s on x and a constant. For x = s = (1, 2, 3), ssts is 14 - 36/3 = 2, den is 2 *
  // 2 = 4 and num is 14 - 12 = 2, giving 3 * 4 / 4 = 3, a perfect correlation times N.
  const real n = static_cast<real>(x.size());
  real sx = 0, sxx = 0, sxs = 0, ss = 0;
  for (std::size_t t = 0; t < x.size(); ++t) {
    sx += x[t];
    sxx += x[t] * x[t];
    sxs += x[t] * s[t];
    ss += s[t];
  }
  const real den = ssts * (sxx - sx * sx / n);
  // A constant x or constant s has no spread and would divide by zero, so it reports 0. ssts is
  // handed in by the caller and must be the centred sum of squares of this same s.
  if (n <= 0 || ssts == 0 || den == 0) return 0;
  const real num = sxs - sx * ss / n;
  return n * num * num / den;
}

void correlogram(const std::vector<real>& X, int K, const std::vector<real>& e,
                 const std::vector<real>& v, int unit) {
  const int N = static_cast<int>(e.size());
  // The lag loop stops at L - 1, so 30 residuals give L = 10 and lags 1 to 9, and from 72
  // residuals on the table stays at 23 lags.
  const int L = std::min(N / 3, 24);
  out("");
  out(" RESIDUAL CORRELOGRAM");
  out("  LM-TEST FOR HJ:RHO(J)=0, STATISTIC IS STANDARD NORMAL");
  out("  LAG     RHO       STD ERR     T-STAT     LM-STAT    DW-TEST BOX-PIERCE-LJUNG");
  real c0 = 0;
  for (real x : e) c0 += x * x;
  // The error variance is read from the shared results of the estimation just done and is not
  // recomputed from e, so TEMCOM must still belong to the same fit as e and v.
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
    // bsum weights each squared correlation by 1 / (N - j) for the Box-Pierce-Ljung column, while
    // psum stays unweighted for the closing LM line. Both run on over the lags, so q at lag j
    // covers lags 1 to j. With N = 30 and a first correlation of 0.3, q is 30 * 32 * 0.09 / 29 =
    // 2.979.
    bsum += r * r / (N - j);
    psum += r * r;
    const real s = sqrt(VK_R(1.0) / N);
    const real q = real(N) * (N + 2) * bsum;
    std::vector<real> a(static_cast<std::size_t>(K), 0);
    // a collects the cross products of each regressor with the residual j rows earlier. The first
    // j rows have no such residual and are skipped. X is stored row by row here, K values to a
    // row.
    for (int t = j; t < N; ++t)
      for (int k = 0; k < K; ++k) a[k] += X[static_cast<std::size_t>(t) * K + k] * e[t - j];
    real g = 0;
    for (int k = 1; k <= K; ++k)
      for (int l = 1; l <= K; ++l) {
        g += a[k - 1] * v[packed_at(k, l)] * a[l - 1];
      }
    // v is a covariance matrix and carries the error variance as a factor. Dividing by sig2 takes
    // it out again, and a zero sig2 leaves g undivided.
    if (sig2 != 0) g /= sig2;
    // sj is the sum of squares of the lagged residuals and g the part the regressors account for.
    // When nothing is left between them the statistic is set to 0 in place of a division by zero.
    const real lm2 = (sj - g) != 0 ? N * c0 * r * r / (sj - g) : 0;
    if (lm2 <= 0) print_line(" ...ERROR..LM STAT- SQRT OF NEG NUMBER, ABS VALUE USED");
    const real dw = c0 != 0 ? dj / c0 : 0;
    out(std::string(" ").append(ed::I(j, 4)) + ed::F(r, 11, 4) + ed::F(s, 11, 4) +
        ed::F(r / s, 11, 4) + ed::F(sqrt(fabs(lm2)), 11, 4) + ed::F(dw, 11, 4) + ed::F(q, 11, 4));
    if (j == 1 || j == 4)
      unit_record(unit, std::string(22, ' ') + " DURBIN-WATSON STATISTIC ORDER(" + ed::I(j, 2) +
                            ") =" + ed::F(dw, 19, 5));
    // Only lags that the loop reaches are recorded: the order 12 line needs L of at least 13,
    // which takes 39 residuals.
    if (j == 4 || j == 8 || j == 12)
      unit_record(unit, std::string(22, ' ') + " BOX-PIERCE-LJUNG TEST ORDER(" + ed::I(j, 2) +
                            ") CHI-SQUARE =" + ed::F(q, 10, 5));
  }
  out(" LM CHI-SQUARE STATISTIC WITH" + ed::I(L - 1, 4) + "  D.F. IS" + ed::F(N * psum, 10, 3));
}

// Each test relates a transform of the residuals, e squared, its logarithm or the absolute value,
// to something that could explain its size. Tests with a single explaining series use corr_stat
// and one degree of freedom; those on the regressors refit through aux_ssr or aux_fit and compare
// sums of squares. A fit that fails prints NOT AVAILABLE and the remaining tests go on.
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
    // q is the squared residual of the row before. Row 0 has none, and its 0 is only a filler that
    // the ARCH test drops.
    q[t] = t > 0 ? s[t - 1] : 0;
    sse += s[t];
    sa += a[t];
  }
  real ss = 0, sss = 0;
  for (real x : s) {
    ss += x;
    sss += x * x;
  }
  // This centred sum of squares of the squared residuals is the total that the yhat tests, the
  // Breusch-Pagan record and White's test are all measured against.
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
    // Dropping the first element of both series pairs e(t-1) squared with e(t) squared; five
    // residuals give four pairs. The sample is one row shorter, so the centred total is worked out
    // afresh instead of taking ssts.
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
      // The logarithm and the regressor values of a row are appended together. Skipping a zero
      // residual must skip both, or the columns of hc would no longer match the rows of l.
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
    // m counts the rows that were kept, not N, so that the centring of ln e squared below matches
    // the shortened sample.
    const real m = static_cast<real>(l.size());
    if (!l.empty() && aux_ssr(hc, l, r)) {
      const real h = (sll - sl * sl / m - r) / VK_R(4.9348);
      out(" LOG(E**2) ON X (HARVEY) TEST: " + fields(h, dfx, pchi(h, dfx)));
    } else {
      out(" LOG(E**2) ON X (HARVEY) TEST: " + std::string(7, ' ') + "NOT AVAILABLE");
    }
  }
  real r = 0;
  if (aux_ssr(xc, a, r)) {
    // The numerator is the sum of squares of the absolute residuals that the regressors explain.
    // For normal errors the variance of the absolute value is (1 - 2/pi) times the error variance,
    // here sse / n, and this scales the statistic to chi-square.
    const real gl =
        sse > 0 ? (sse - sa * sa / n - r) / ((1 - 2 / TEMCOM.at(res_pi)) * sse / n) : VK_R(0.0);
    out(" ABS(E) ON X (GLEJSER) TEST:   " + fields(gl, dfx, pchi(gl, dfx)));
  } else {
    out(" ABS(E) ON X (GLEJSER) TEST:   " + std::string(7, ' ') + "NOT AVAILABLE");
  }
  // The Breusch-Pagan value, N times R-squared of e squared on the regressors, is written to the
  // unit and is not printed in the report. It is left out when the fit fails.
  if (aux_ssr(xc, s, r))
    unit_record(rq.unit, std::string(22, ' ') + " BREUSCH-PAGAN TEST: CHI-SQUARE(" + ed::I(dfx, 2) +
                             ") =    " + ed::F(ssts != 0 ? N * (1 - r / ssts) : VK_R(0.0), 14, 5));
  if (!rq.whitetes) return;
  // White's test: s on the regressors, their squares and cross products.
  const int pn = has_const ? K - 1 : K;
  std::vector<std::vector<real>> sq, cross;
  // The loop covers the first pn columns, so with has_const the constant must be the last column
  // of xc. Its square and its products with other columns would only repeat columns already there.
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
  // q is the number of columns a run adds and also tells which ones. With pn = 3 the runs add 0,
  // then 3 squares, then 3 squares and 3 cross products, 6 in all. With pn = 1 there are no cross
  // products, and the third run would repeat the second.
  std::vector<variant> runs = {{"X        ", 0}, {"X X**2   ", pn}};
  if (pn != 1) runs.push_back({"X X**2 XX", pn * (pn + 1) / 2});
  for (const variant& w : runs) {
    std::vector<std::vector<real>> cols(xc);
    if (w.q >= pn) cols.insert(cols.end(), sq.begin(), sq.end());
    if (w.q > pn) cols.insert(cols.end(), cross.begin(), cross.end());
    std::string head = std::string(" E**2 ON ") + w.label + " (WHITE) TEST:";
    // The replaced text starts at position 19 because the lead is 9 characters, the label is
    // padded to 9 and a blank follows. A label of another width would blank the wrong characters.
    if (w.q == 0) head.replace(19, 7, 7, ' ');  // the plain regression on X is not White's
    out(head);
    // Squares and cross products that duplicate a column (the square of a
    // 0/1 dummy) are left out, and only the columns kept count in the
    // degrees of freedom.
    real rr = 0;
    int kept = 0;
    // The plain run requires all K columns and leaves kept at 0, which is why df takes K there.
    // The wider runs may lose columns but must keep at least K.
    const bool fitted = w.q == 0 ? aux_ssr(cols, s, rr) : (aux_fit(cols, s, rr, kept) && kept >= K);
    const int df = (w.q == 0 ? K : kept) - 1;
    if (fitted) {
      const real koen = ssts != 0 ? n * (1 - rr / ssts) : 0;
      // B-P-G halves the explained sum of squares and scales it by the squared error variance,
      // which relies on normal errors. The KOENKER form uses N times R-squared and takes its scale
      // from ssts.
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
  // The sum below pairs the t-th residual from the bottom with the t-th from the top, so it holds
  // only for residuals in ascending order. They are not sorted here; the first descent ends the
  // test without output.
  for (int t = 1; t < N; ++t)
    if (e[t] < e[t - 1]) return;
  if (N <= 0 || !(sig > 0)) return;
  real s = 0;
  for (int t = 1; t <= N; ++t)
    s += (2 * t - 1) * (log(CDFNOR(e[t - 1] / sig)) + log(1 - CDFNOR(e[N - t] / sig)));
  // The factor in the print corrects for sample size: at N = 20 it is 1 + 0.0375 + 0.005625 =
  // 1.043125.
  const real a2 = -s / N - N;
  out(" ANDERSON-DARLING NORMALITY TEST STATISTIC =" +
      ed::G(a2 * (1 + VK_R(0.75) / N + VK_R(2.25) / (real(N) * N)), 13, 5));
}

// Both families ask whether functions of the fitted values add anything to the regression. The sum
// of squares of the given residuals serves as that of the model without additions, so e must come
// from the fit of y on these same columns.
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
  // Each entry of ms refits y with the first m columns of added, so the order of those columns
  // decides what each test contains. F compares the drop in the sum of squares per added column
  // with what remains per degree of freedom. With sse = 120, r = 96, m = 2 and df2 = 24 it is (24
  // / 2) / (96 / 24) = 3.
  auto run = [&](const std::vector<std::vector<real>>& added, const std::vector<int>& ms,
                 bool fourier) {
    for (int m : ms) {
      const int df2 = N - K - m;
      // Too few rows for the added columns print nothing at all, whereas exactly zero degrees of
      // freedom print NOT AVAILABLE below.
      if (df2 < 0) continue;
      std::vector<std::vector<real>> cols(xc);
      cols.insert(cols.end(), added.begin(), added.begin() + m);
      // The order shown is the highest power of yhat, one more than m since the powers start at 2,
      // or the number of sine and cosine pairs, half of m.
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
    out(std::string(" DEBENEDICTIS-GILES FRESET SPECIFICATION TESTS USING ") +
        (family == 0 ? "FRESETL " : "FRESETS "));
    // The first family maps the fitted values linearly onto -pi to pi and divides by their range.
    // With lo = 2 and hi = 6, a value of 5 becomes pi * (10 - 8) / 4 = pi / 2. The second family
    // goes through the squared sine, which already lies in a fixed range, and needs no such test.
    if (family == 0 && hi == lo) {
      out("  FRESET: NOT AVAILABLE, ALL PREDICTED VALUES ARE EQUAL");
      continue;
    }
    std::vector<std::vector<real>> fc(6, std::vector<real>(N));
    for (int t = 0; t < N; ++t) {
      const real w = family == 0 ? pi * (2 * yh[t] - (lo + hi)) / (hi - lo)
                                 : 2 * pi * sin(yh[t]) * sin(yh[t]) - pi;
      for (int h = 1; h <= 3; ++h) {
        // Sine and cosine of one harmonic stand side by side, so the first 2, 4 or 6 columns hold
        // complete harmonics 1, 1 to 2 or 1 to 3.
        fc[2 * h - 2][t] = sin(h * w);
        fc[2 * h - 1][t] = cos(h * w);
      }
    }
    run(fc, {2, 4, 6}, true);
  }
}

std::string coef_label(const diagnose_request& rq, int j) {
  return j < static_cast<int>(rq.labels.size()) ? rq.labels[static_cast<std::size_t>(j)]
                                                : std::string();
}

// The test watches partial sums of the scores through the sample: with stable parameters they stay
// near zero, with a shift they wander off. There are K + 1 scores a row, one for each coefficient
// and a last one for the error variance.
void hansen_test(const std::vector<std::vector<real>>& xc, const std::vector<real>& e,
                 const diagnose_request& rq) {
  const int N = static_cast<int>(e.size()), K = static_cast<int>(xc.size()), m = K + 1;
  real sse = 0;
  for (real x : e) sse += x * x;
  // The score of a coefficient is its regressor times the residual; that of the variance is the
  // squared residual less its mean. Over a sample with least-squares residuals each of them adds
  // up to zero.
  auto score = [&](int t, int j) { return j < K ? xc[j][t] * e[t] : e[t] * e[t] - sse / N; };
  std::vector<real> v(static_cast<std::size_t>(m) * (m + 1) / 2, 0), vj(m, 0), s(m, 0), ss(m, 0);
  for (int t = 0; t < N; ++t)
    for (int j = 1; j <= m; ++j)
      for (int i = 1; i <= j; ++i) v[packed_at(i, j)] += score(t, i - 1) * score(t, j - 1);
  int fault = 0;
  // The inverse replaces the sums of products in v, so v means something else from here on. A
  // failure does not end the test: the single statistics do not use v and are still printed.
  const bool inverted = PCHINV(v.data(), m, fault) == 0;
  if (!inverted) {
    set_inversion_label(" ...WARNING..RESULTS OF THIS TEST ARE UNRELIABLE");
    INVERR(fault);
  }
  real lc = 0;
  for (int t = 0; t < N; ++t) {
    for (int j = 0; j < m; ++j) {
      const real f = score(t, j);
      vj[j] += f * f;
      // s must take in row t before its square is added and before the joint form below reads it,
      // as both are functions of the partial sum up to and including that row.
      s[j] += f;
      ss[j] += s[j] * s[j];
    }
    for (int i = 1; i <= m && inverted; ++i)
      for (int j = 1; j <= m; ++j) {
        lc += s[i - 1] * v[packed_at(i, j)] * s[j - 1];
      }
  }
  lc /= N;
  out("");
  out(" HANSEN INSTABILITY TEST");
  out("    COEFFICIENT   TEST-STAT");
  for (int j = 0; j < m; ++j) {
    // A score that is zero in all rows has vj = 0 and reports 0, which reads as stable.
    const real l = vj[j] > 0 ? ss[j] / (N * vj[j]) : VK_R(0.0);
    const char* verdict = l > VK_R(0.748)   ? "UNSTABLE: 1% CRITICAL VALUE IS 0.748"
                          : l > VK_R(0.47)  ? "UNSTABLE: 5% CRITICAL VALUE IS 0.470"
                          : l > VK_R(0.353) ? "UNSTABLE:10% CRITICAL VALUE IS 0.353"
                                            : "  STABLE:10% CRITICAL VALUE IS 0.353";
    out("    " + ed::A(j < K ? coef_label(rq, j) : std::string("VARIANCE"), 8) + "    " +
        ed::G(l, 13, 5) + " " + verdict);
  }
  static const float crit[20][3] = {
      {0.353f, 0.47f, 0.748f}, {0.61f, 0.749f, 1.07f}, {0.846f, 1.01f, 1.35f},
      {1.07f, 1.24f, 1.6f},    {1.28f, 1.47f, 1.88f},  {1.49f, 1.68f, 2.12f},
      {1.69f, 1.9f, 2.35f},    {1.89f, 2.11f, 2.59f},  {2.1f, 2.32f, 2.82f},
      {2.29f, 2.54f, 3.05f},   {2.49f, 2.75f, 3.27f},  {2.69f, 2.96f, 3.51f},
      {2.89f, 3.15f, 3.69f},   {3.08f, 3.34f, 3.9f},   {3.26f, 3.54f, 4.07f},
      {3.46f, 3.75f, 4.3f},    {3.64f, 3.95f, 4.51f},  {3.83f, 4.14f, 4.73f},
      {4.03f, 4.33f, 4.92f},   {4.22f, 4.52f, 5.13f}};
  if (!inverted) {
    // A singular score covariance has no joint statistic.
    out("    _JOINT_       NOT AVAILABLE");
    out("");
    return;
  }
  // Rows of crit go by the number of parameters, columns by the 10%, 5% and 1% levels; more than
  // 20 parameters use the last row. With K = 3, m is 4 and the limits are 1.07, 1.24 and 1.6, so
  // lc = 1.3 is reported as unstable against the 5% value 1.24.
  const float* c = crit[std::min(m, 20) - 1];
  std::string v36;
  real cv;
  if (lc <= c[0])
    v36 = "  STABLE:10% CRITICAL VALUE IS", cv = c[0];
  else if (lc <= c[1])
    v36 = "UNSTABLE:10% CRITICAL VALUE IS", cv = c[0];
  else if (lc <= c[2])
    v36 = "UNSTABLE: 5% CRITICAL VALUE IS", cv = c[1];
  else
    v36 = "UNSTABLE: 1% CRITICAL VALUE IS", cv = c[2];
  out("    _JOINT_     " + ed::G(lc, 13, 5) + " " + v36 + ed::F(cv, 6, 3));
  out("");
}

void pinkse_test(const std::vector<real>& e) {
  const int N = static_cast<int>(e.size());
  // With four or fewer residuals some of the means have no terms.
  if (N <= 4) {
    print_line(" ...WARNING..PINKSE INDEPENDENCE TEST NOT AVAILABLE FOR FEWER THAN 5 OBSERVATIONS");
    return;
  }
  std::vector<real> a(e.size());
  for (int t = 0; t < N; ++t) a[t] = fabs(e[t]);
  std::sort(a.begin(), a.end());
  // The scale is built on the median absolute residual. For an even count this index picks the
  // lower of the two middle values: N = 5 and N = 6 both give element 2 of the sorted list.
  const real s = a[static_cast<std::size_t>((N + 1) / 2 - 1)] / VK_R(0.675);
  if (!(s > 0)) {
    print_line(" ...WARNING..PINKSE INDEPENDENCE TEST NOT AVAILABLE: ZERO RESIDUAL SCALE");
    return;
  }
  std::vector<real> u(e.size()), A(e.size(), 0), B(e.size(), 0);
  for (int t = 0; t < N; ++t) u[t] = e[t] / s;
  // The kernel is left without its normalising constant. The constant would enter numerator and
  // denominator of the final statistic to the same power and cancel.
  auto k = [](real x) { return exp(-x * x / 2); };
  for (int t = 0; t < N; ++t) {
    real sb = 0, sa = 0;
    int nb = 0, na = 0;
    for (int r = 0; r < N; ++r) {
      // A row is not compared with itself or its direct neighbours. With N = 5, row 1 still has
      // rows 3 and 4 for B and row 3 for A, so neither mean divides by zero.
      if (std::abs(t - r) < 2) continue;
      sb += k(u[t] - u[r]);
      ++nb;
      // A needs the successors of both rows, so the last row can take no part in it, and A of the
      // last row stays 0 and is not averaged below.
      if (t <= N - 2 && r <= N - 2) {
        sa += k(u[t] - u[r]) * k(u[t + 1] - u[r + 1]);
        ++na;
      }
    }
    B[t] = sb / nb;
    if (t <= N - 2) A[t] = sa / na;
  }
  // pi here is the mean product of neighbouring B values, not the circle constant. The statistic
  // grows with the gap between abar and pi and between pi and the squared mean of B.
  real bbar = 0, pi = 0, abar = 0, b2 = 0;
  for (int t = 0; t < N; ++t) {
    bbar += B[t];
    b2 += B[t] * B[t];
  }
  bbar /= N;
  for (int t = 0; t < N - 1; ++t) {
    pi += B[t] * B[t + 1];
    abar += A[t];
  }
  pi /= N - 1;
  abar /= N - 1;
  const real d = b2 / N - bbar * bbar;
  if (!(d > 0)) {
    print_line(" ...WARNING..PINKSE INDEPENDENCE TEST NOT AVAILABLE: EQUAL RESIDUALS");
    return;
  }
  const real c = VK_R(0.5) * N *
                 ((abar - pi) * (abar - pi) + (pi - bbar * bbar) * (pi - bbar * bbar)) / (d * d);
  TEMCOM.at(71) = c;  // $CTES
  out("");
  out(" PINKSE INDEPENDENCE TEST CHI-SQUARE(1) C=" + ed::G(c, 13, 5));
}

// Least-squares coefficients of dep on the columns by the normal equations
// of the least-squares core; false when their cross products are singular.
bool fit_coef(const std::vector<std::vector<real>>& cols, const std::vector<real>& dep,
              std::vector<real>& b, real& ssr) {
  std::vector<int> xcols;
  est::data_matrix X = aux_matrix(cols, dep, xcols);
  est::ls_fit fit = est::LSREG_normal(X, xcols, static_cast<int>(cols.size()) + 1);
  if (fit.status != est::ls_status::ok) return false;
  // b is replaced only after a successful fit, and as a whole, so a caller may append to it and
  // pass it in again. The sum of squares then comes from the residuals at these coefficients.
  b = std::move(fit.b);
  std::vector<real> yv, e;
  ssr = est::YHATS(X, xcols, static_cast<int>(cols.size()) + 1, b, yv, e);
  return true;
}

// Residual bootstrap: R replicates y* = yhat + c e_i with i drawn uniformly
// and c = sqrt(N / (N - K)); averages and standard deviations of the
// coefficients and of the replicate error variance.
void bootstrap(const std::vector<std::vector<real>>& xc, const std::vector<real>& y,
               const std::vector<real>& e, const diagnose_request& rq) {
  const int N = static_cast<int>(e.size()), K = static_cast<int>(xc.size()), R = rq.bootsamp;
  out("");
  out(" BOOTSTRAPPING COEFFICIENTS FOR" + ed::I(R, 7) + " SAMPLES");
  // A unit number below 7 is taken as no unit. FDIAG applies the same limit when it checks that
  // the units are open.
  const int unit = rq.bootunit < 7 ? 0 : rq.bootunit;
  // A seed set with SET RANSEED restarts the stream for every bootstrap,
  // so the replicates repeat; without one the clock seeds it once a run.
  if (GENCOM.LSEED != 0) {
    expr::seed_stream(GENCOM.LSEED);
    OSCOM.ORANST = T_;
  } else if (!on(OSCOM.ORANST)) {
    expr::seed_stream(static_cast<std::int32_t>(CLOCKMS()));
    OSCOM.ORANST = T_;
  }
  // Least-squares residuals are on average smaller than the errors, and c makes up for it: with N
  // = 50 and K = 5 it is sqrt(50 / 45) = 1.054. Without spare degrees of freedom they are used
  // unscaled.
  const real c = N > K ? sqrt(real(N) / (N - K)) : VK_R(1.0);
  std::vector<real> sum(static_cast<std::size_t>(K + 1), 0), sq(sum);
  std::vector<real> ys(static_cast<std::size_t>(N)), b;
  for (int r = 0; r < R; ++r) {
    for (int t = 0; t < N; ++t) {
      // Cutting off the fraction gives a row from 1 to N: a draw of 0.37 with N = 10 gives 4.7 and
      // so row 4. The min keeps a product rounded up to N + 1 inside the sample.
      const int i = std::min(N, static_cast<int>(expr::next_uniform() * N + 1));
      ys[t] = y[t] - e[t] + c * e[i - 1];
    }
    real ssr = 0;
    if (!fit_coef(xc, ys, b, ssr)) {
      print_line(" ...WARNING..BOOTSTRAP REPLICATE COULD NOT BE FITTED");
      return;
    }
    // The replicate error variance becomes element K of b, which is why the sums have K + 1 places
    // and the loops run to K inclusive. The next fit_coef replaces b, so nothing piles up.
    b.push_back(N > K ? ssr / (N - K) : VK_R(0.0));
    if (rq.bootlist) {
      std::string line;
      for (real v : b) line += ed::G(v, 13, 5);
      out(line);
    }
    if (unit > 0) {
      std::string rec;
      for (std::size_t j = 0; j < b.size(); ++j) {
        rec += ed::G(b[j], 13, 5);
        // Unit records carry at most six values. With K = 7 a replicate has eight and fills two
        // records, of six and two.
        if ((j + 1) % 6 == 0 || j + 1 == b.size()) {
          unit_record(unit, rec);
          rec.clear();
        }
      }
    }
    for (int j = 0; j <= K; ++j) {
      sum[j] += b[j];
      sq[j] += b[j] * b[j];
    }
  }
  out("");
  out(" COEFFICIENT   AVERAGE     ST.DEV");
  // A standard deviation needs two replicates, so a single one leaves the table with its heading
  // only.
  if (R < 2) return;
  for (int j = 0; j <= K; ++j) {
    const real avg = sum[j] / R;
    // The variance comes from running sums, and for nearly equal replicates rounding can take it
    // slightly below zero. The print then shows 0 instead of the root of a negative number.
    const real var = (sq[j] - R * avg * avg) / (R - 1);
    out("    " + ed::A(j < K ? coef_label(rq, j) : std::string("SIGMA**2"), 8) + ed::G(avg, 13, 5) +
        ed::G(var > 0 ? sqrt(var) : VK_R(0.0), 13, 5));
  }
}

// Delete-one jackknife: averages and standard errors of the pseudo-values
// N b - (N - 1) b(-t).
void jackknife(const std::vector<std::vector<real>>& xc, const std::vector<real>& y,
               const diagnose_request& rq) {
  const int N = static_cast<int>(y.size()), K = static_cast<int>(xc.size());
  out("");
  out(" JACKKNIFE COEFFICIENTS");
  std::vector<real> full, b;
  real ssr = 0;
  if (!fit_coef(xc, y, full, ssr)) {
    print_line(" ...WARNING..JACKKNIFE NOT AVAILABLE: THE REGRESSION COULD NOT BE FITTED");
    return;
  }
  std::vector<real> sum(static_cast<std::size_t>(K), 0), sq(sum);
  for (int d = 0; d < N; ++d) {
    // Every pass copies the sample without row d and refits it in full, so the work grows with the
    // square of N. One failed refit abandons the table, as the averages need all N pseudo-values.
    std::vector<std::vector<real>> cols(static_cast<std::size_t>(K));
    std::vector<real> yd;
    for (int t = 0; t < N; ++t) {
      if (t == d) continue;
      yd.push_back(y[t]);
      for (int j = 0; j < K; ++j) cols[j].push_back(xc[j][t]);
    }
    if (!fit_coef(cols, yd, b, ssr)) {
      print_line(
          " ...WARNING..JACKKNIFE NOT AVAILABLE: A DELETE-ONE REGRESSION COULD NOT BE FITTED");
      return;
    }
    for (int j = 0; j < K; ++j) {
      // The pseudo-value measures what row d contributes: with N = 10, a full coefficient of 2 and
      // 1.9 without the row, it is 20 - 17.1 = 2.9.
      const real p = N * full[j] - (N - 1) * b[j];
      sum[j] += p;
      sq[j] += p * p;
    }
  }
  out("");
  out(" COEFFICIENT   AVERAGE     ST.ERR ");
  for (int j = 0; j < K; ++j) {
    const real avg = sum[j] / N;
    // The extra division by N makes this the variance of the average, so the root is a standard
    // error. The bootstrap table prints the deviation of single replicates instead.
    const real var = (sq[j] - N * avg * avg) / (real(N) * (N - 1));
    out("    " + ed::A(coef_label(rq, j), 8) + ed::G(avg, 13, 5) +
        ed::G(var > 0 ? sqrt(var) : VK_R(0.0), 13, 5));
  }
}

// CUSUMSQ half-width c0 for n recursive residuals at level l (1, 5 or 10).
real cusumsq_c0(int n, int l) {
  static const float table[10][3] = {
      {0.45f, 0.475f, 0.495f},        {0.44306f, 0.50855f, 0.59596f},
      {0.41811f, 0.46702f, 0.579f},   {0.39075f, 0.44641f, 0.5421f},
      {0.37359f, 0.42174f, 0.51576f}, {0.35522f, 0.40045f, 0.48988f},
      {0.33905f, 0.38294f, 0.46761f}, {0.32538f, 0.36697f, 0.44819f},
      {0.31325f, 0.35277f, 0.43071f}, {0.30221f, 0.34022f, 0.41517f}};
  const int col = l == 10 ? 0 : l == 5 ? 1 : 2;
  // The table is entered at n/2 - 1, rows 1 to 10, with columns for 10%, 5% and 1%. An odd n falls
  // halfway between two rows and takes their mean: n = 13 gives 5.5, and at 5% (0.42174 + 0.40045)
  // / 2 = 0.411095. Above 10 the fitted curve takes over, and from n = 202 on the entry stays at
  // 100.
  real np = real(n) / 2 - 1;
  if (np > 100) np = 100;
  if (np > 10) {
    const real al[3] = {VK_R(0.0040717), VK_R(0.004865), VK_R(0.0062052)};
    const real be[3] = {VK_R(0.12704), VK_R(0.14596), VK_R(0.18134)};
    const real ga[3] = {VK_R(0.00059758), VK_R(0.00071789), VK_R(0.00091809)};
    const real de[3] = {VK_R(0.56795), VK_R(0.64438), VK_R(0.79203)};
    return al[col] * np - be[col] * log(np) - ga[col] * np * log(np) + de[col];
  }
  const int g = static_cast<int>(np);
  // Row 0 does not exist and counts as 0, which covers the few residuals for which np lies below
  // 1.
  auto T = [&](int k) { return k < 1 ? VK_R(0.0) : static_cast<real>(table[k - 1][col]); };
  if (np == g) return T(g);
  return (T(g) + T(g + 1)) / 2;
}

// One gnuplot command line; the plot lines of the CUSUM and CUSUMSQ plots
// begin with one blank, their continuation lines with six.
void plot_line(const std::string& text) { rt::write_record(IOCOM.L84, " " + text); }

// The CUSUM plot, then the CUSUMSQ plot, of the data file at path p (columns
// as in the table), collected in the COMMFILE= file; gnuplot runs on that
// file at the end.
void cusum_plots(const diagnose_request& rq, const std::string& p, int N, int l, bool backward,
                 std::int32_t& status, std::string& output, std::string& device, std::string& port,
                 std::string& commfile) {
  const std::string kind = backward ? "Backwards Recursive Residuals" : "Recursive Residuals";
  const std::string sig = "\"" + ed::I(l, 3) + "% Significance line\"";
  auto head = [&] {
    plot_line("set title \"" + kind + "\"");
    plot_line("set samples " + ed::I(N, 8));
    plot_line("set xlabel \"Observation\"");
    plot_line("set ylabel");
    plot_line("set key");
  };
  head();
  // The column numbers follow the record built in recursive_pass: 1 observation, 2 residual, 3
  // CUSUM, 4 its bound, 5 lower limit, 6 CUSUMSQ, 7 upper limit. A change to that record must be
  // carried over here.
  plot_line("plot \"" + p + "\" using 1:3 lw 2 title \"CUSUM\" w line ,\\");
  plot_line("     \"" + p + "\" using 1:4 lw 2 title " + sig + " w line");
  if (on(OCOM.OGPAUS)) plot_line("pause -1");
  // The first plot is written with the append switch off and the second with it on, so that the
  // second joins the first. The PLOTGX call with 0 that precedes these commands was made by
  // recursive_pass; the second plot gets its own two lines below.
  OLSCOM(oc_append) = F_;
  PLOTGX(3, status, output, device, port, commfile, false, rq.wide);
  PLOTGX(0, status, output, device, port, commfile, false, rq.wide);
  head();
  // The line types go with the line width as "lt n": gnuplot 5 rejects a
  // bare number after "w line".
  plot_line("plot \"" + p + "\" using 1:6 lw 2 lt 1 title \"CUSUMSQ\"  w line,\\");
  plot_line("     \"" + p + "\" using 1:5 lw 2 lt 3 title " + sig + "  w line,\\");
  plot_line("     \"" + p + "\" using 1:7 lw 2 lt 3 notitle w line");
  if (on(OCOM.OGPAUS)) plot_line("pause -1");
  OLSCOM(oc_append) = T_;
  PLOTGX(3, status, output, device, port, commfile, true, rq.wide);
  // gnuplot runs on the collecting file the two plots were added to.
  std::string collect = commfile.empty() ? std::string("COMM.GNU") : commfile;
  PLOTGX(4, status, output, device, port, collect, true, rq.wide);
}

// One pass of the recursive section: the recursion (with the recursive
// coefficients under RECESTIM), the table, its unit records and plot data,
// the plots, and the Harvey lines unless quiet. w receives the recursive
// residuals in pass order. Returns false when the recursion could not start.
bool recursive_pass(const std::vector<std::vector<real>>& xc, const std::vector<real>& y, real sse,
                    bool backward, bool quiet, const diagnose_request& rq, std::vector<real>& w) {
  const int N = static_cast<int>(y.size()), K = static_cast<int>(xc.size());
  // n is the number of recursive residuals when the recursion starts on K rows. If singular rows
  // made the start longer, the residuals of the extra rows are still counted and are 0.
  const int n = N - K;
  recursive_settings st;
  st.backward = backward;
  st.print = rq.recestim;
  st.dump = rq.dump;
  st.mbeg = rq.mbeg;
  std::vector<real> r, b;
  if (!recursive_estimation(xc, y, st, r, b)) return false;
  // w_i is the residual of row K+i forwards, of row n+1-i backwards.
  w.assign(static_cast<std::size_t>(n), 0);
  for (int i = 1; i <= n; ++i)
    w[static_cast<std::size_t>(i - 1)] = r[static_cast<std::size_t>(backward ? n - i : K + i - 1)];
  // Only three levels have constants: 1 or less means 1%, 2 to 9 mean 5%, and 10 or more means
  // 10%.
  int l = std::clamp(rq.siglevel, 1, 10);
  if (l >= 2 && l <= 9) l = 5;
  const real a = l == 1 ? VK_R(1.143) : l == 5 ? VK_R(0.948) : VK_R(0.85);
  const real c0 = cusumsq_c0(n, l);
  // An M outside 1..n/2 takes n/3.
  const int M = (rq.mhet > 0 && rq.mhet <= n / 2) ? rq.mhet : n / 3;
  const bool show = rq.recresid && on(OCOM.OPUT);
  if (show) {
    if (backward) {
      out("");
      out(" BACKWARDS");
    }
    out(" RECURSIVE RESIDUALS - SIGNIFICANCE LEVEL =" + ed::I(l, 2) + "%");
  }
  XLSCOM.DF = n;
  real wbar = 0;
  for (real x : w) wbar += x;
  wbar /= n;
  real sw2 = 0;
  for (real x : w) sw2 += (x - wbar) * (x - wbar);
  // The CUSUM is scaled by the standard deviation of the recursive residuals about their own mean.
  // A single residual has none, and the CUSUM then stays at 0.
  const real sdw = n > 1 ? sqrt(sw2 / (n - 1)) : VK_R(0.0);
  if (show) out("   OBS   REC-RES       CUSUM    BOUND            LOWER    CUSUMSQ  UPPER");
  // Plot names of the command; a web run draws png pictures.
  std::int32_t status = -1;
  std::string output = rq.output, device = rq.device, port = rq.port, commfile = rq.commfile;
  std::string data = "DATA.GNU", blank1, blank2, blank3;
  if (rq.gnu) {
    if (on(OSCOM.OHTM) || on(OCOM.OHTML)) device = "png";
    PLOTGX(0, status, output, device, port, commfile, on(OLSCOM(oc_append)), rq.wide);
    PLOTGX(2, status, data, blank1, blank2, blank3);
  }
  real cus = 0, cusq = 0, hlast = 0, hfirst = 0;
  for (int i = 1; i <= n; ++i) {
    const real wi = w[static_cast<std::size_t>(i - 1)];
    cus += sdw > 0 ? wi / sdw : VK_R(0.0);
    // When e comes from least squares and the start took just K rows, the squared recursive
    // residuals add up to sse, so this share climbs to 1 at the last row.
    cusq += sse > 0 ? wi * wi / sse : VK_R(0.0);
    const real ei = real(i) / n;
    // The bound is a straight line from near a * sqrt(n) to three times that. With n = 25 at 5% it
    // ends at 4.74 + 9.48 = 14.22.
    const real bound = a * sqrt(real(n)) + 2 * a * i / sqrt(real(n));
    // M is at most n/2, so the last M and the first M residuals do not overlap. Both sums have the
    // same number of terms, and their plain ratio is the Harvey-Phillips statistic.
    if (i > n - M) hlast += wi * wi;
    if (i <= M) hfirst += wi * wi;
    // The row number is 1-based within the sample, and adding mbeg - 1 gives the observation
    // number. A backward pass therefore lists the observations in falling order.
    const int rowno = backward ? n + 1 - i : K + i;
    const std::string rec = std::string(" ").append(ed::I(rowno + rq.mbeg - 1, 5)) + " " +
                            ed::G(wi, 13, 5) + ed::F(cus, 10, 5) + ed::F(bound, 9, 4) +
                            std::string(8, ' ') + ed::F(ei - c0, 9, 5) + ed::F(cusq, 9, 5) +
                            ed::F(ei + c0, 9, 5);
    if (show) out(rec);
    if (rq.recunit >= 1) unit_record(rq.recunit, rec);
    if (rq.gnu) rt::write_record(IOCOM.L83, rec);
  }
  if (rq.gnu) {
    // The data file must be closed before the plots are made, since gnuplot reads it by name.
    rt::close(IOCOM.L83);
    std::string p = gnuplot_path(std::string(trimmed(data)));
    // In a double-quoted gnuplot string a backslash starts an escape sequence, so the path is
    // written with forward slashes.
    if (MACOM.MCMP == 19) std::replace(p.begin(), p.end(), '\\', '/');
    cusum_plots(rq, p, N, l, backward, status, output, device, port, commfile);
  }
  if (!quiet && on(OCOM.OPUT)) {
    if (backward) {
      out("");
      out(" BACKWARDS");
    }
    // cus has ended as the sum of the residuals over sdw, so dividing by sqrt(n) gives sqrt(n) *
    // mean / sdw, the usual t ratio for a zero mean with n - 1 degrees of freedom.
    const real hc = n > 0 ? cus / sqrt(real(n)) : VK_R(0.0);
    const real hp = hfirst != 0 ? hlast / hfirst : VK_R(0.0);
    out("");
    out(" HARVEY-COLLIER  [1977] RECURSIVE T-TEST =" + std::string(7, ' ') + ed::F(hc, 10, 4) +
        "  WITH" + ed::I(n - 1, 5) + " D.F.");
    out(" HARVEY-PHILLIPS [1974] HETEROSKEDASTICITY TEST =" + ed::F(hp, 10, 4) +
        "  WITH M = " + ed::I(M, 4));
  }
  return true;
}

// No split is refitted. The squared forward residual of a row is what the sum of squares of the
// rows up to it gains by that row, and the backward one does the same for the rows from it to the
// end. Sums for all splits follow by adding and subtracting squares, which requires wf and wb from
// passes over the same data as sse.
void chow_tests(int K, int N, real sse, const std::vector<real>& wf, const std::vector<real>& wb,
                const diagnose_request& rq) {
  // f(t): forward residual of row t (K+1..N); b(t): backward residual of
  // row t (1..N-K), both 1-based rows.
  auto f = [&](int t) { return wf[static_cast<std::size_t>(t - K - 1)]; };
  // The backward pass stores its residuals from row N - K down to row 1, so the index falls as the
  // row number rises.
  auto b = [&](int t) { return wb[static_cast<std::size_t>(N - K - t)]; };
  out("");
  out("");
  out(" SEQUENTIAL CHOW AND GOLDFELD-QUANDT TESTS");
  out("    N1   N2    SSE1        SSE2       CHOW    PVALUE    G-Q       DF1  DF2 PVALUE");
  // An odd GQOBS takes the larger half from the first part: 5 leaves out 3 rows before the split
  // and 2 after it.
  const int h1 = rq.gqobs - rq.gqobs / 2, h2 = rq.gqobs / 2;
  real s1 = sse, s2 = sse, g1 = 0, g2;
  // Taking off all forward squares leaves the sum of squares of the first K rows. In the same way
  // s2 starts as that of rows K + 1 to N.
  for (int t = K + 1; t <= N; ++t) s1 -= f(t) * f(t);
  for (int t = 1; t <= N - K; ++t)
    if (t <= K) s2 -= b(t) * b(t);
  g2 = s2;
  // g2 is the second part without its first h2 rows, so it starts h2 rows further on than s2.
  for (int t = K + 1; t <= K + h2 && t <= N - K; ++t) g2 -= b(t) * b(t);
  // Both parts need more than K rows. With N = 20 and K = 3, m runs from 4 to 16.
  for (int m = K + 1; m <= N - K - 1; ++m) {
    // At this point s1 covers rows 1 to m and s2 rows m + 1 to N. The update must precede F, and
    // g1 and g2 trail by h1 and lead by h2 rows.
    s1 += f(m) * f(m);
    s2 -= b(m) * b(m);
    if (m >= K + 1 + h1) g1 += f(m - h1) * f(m - h1);
    if (m <= N - K - 1 - h2) g2 -= b(m + h2) * b(m + h2);
    // F sets the loss from forcing one set of K coefficients on both parts against the error
    // variance of the two fits. With sse = 100, s1 = 30, s2 = 40, K = 3 and N = 26 it is (30 / 3)
    // / (70 / 20) = 2.857.
    const real F = ((sse - s1 - s2) / K) / ((s1 + s2) / (N - 2 * K));
    const real p = FPROB(F, K, N - 2 * K);
    const int df1 = m - K - h1, df2 = N - m - K - h2;
    real q = static_cast<std::int64_t>(df1) * df2 > 0 ? (g1 / df1) / (g2 / df2) : VK_R(0.0);
    real pq = 0;
    // Two negative counts also have a positive product, so each is tested on its own here and the
    // ratio is reset to 0.
    if (df1 < 1 || df2 < 1)
      q = 0;
    else {
      pq = FPROB(q, df1, df2);
      // A ratio below 1 speaks for a larger variance in the second part, so the probability is
      // taken from the lower tail.
      if (q < 1) pq = 1 - pq;
    }
    if (rq.chowone == m && rq.unit != 0) {
      unit_record(rq.unit, std::string(12, ' ') + " CHOW TEST: F(" + ed::I(K, 2) + "," +
                               ed::I(N - 2 * K, 3) + ")=" + ed::F(F, 13, 5));
      // The unit record shows the ratio as a value above 1: 0.5 with 8 and 10 degrees of freedom
      // is written as 2 with 10 and 8. The printed table keeps the ratio as it is.
      const bool inv = q < 1 && q != 0;
      unit_record(rq.unit, std::string(12, ' ') + " GOLDFELD-QUANDT TEST: F(" +
                               ed::I(inv ? df2 : df1, 2) + "," + ed::I(inv ? df1 : df2, 2) +
                               ")=" + ed::F(inv ? 1 / q : q, 13, 5));
    }
    if (rq.chowone == 0 || rq.chowone == m)
      out(std::string(" ").append(ed::I(m, 5)) + ed::I(N - m, 5) + ed::G(s1, 12, 5) +
          ed::G(s2, 12, 5) + ed::G(F, 12, 5) + ed::F(p, 6, 3) + ed::G(q, 11, 4) + ed::I(df1, 5) +
          ed::I(df2, 5) + ed::F(pq, 6, 3));
  }
  out("");
  out(std::string(12, ' ') + " CHOW TEST - F DISTRIBUTION WITH DF1=" + ed::I(K, 4) +
      " AND DF2=" + ed::I(N - 2 * K, 4));
}

}  // namespace

// After a start by normal equations, P holds the inverse cross products and b the coefficients of
// the rows seen so far, and each further row updates both without a new fit. r receives the scaled
// forecast error at the row's own place, and rows used for the start keep 0. At the end b is the
// fit on all rows.
bool recursive_estimation(const std::vector<std::vector<real>>& xc, const std::vector<real>& y,
                          const recursive_settings& s, std::vector<real>& r, std::vector<real>& b) {
  const int N = static_cast<int>(y.size()), k = static_cast<int>(xc.size());
  r.assign(static_cast<std::size_t>(N), 0);
  b.assign(static_cast<std::size_t>(k), 0);
  if (k < 1 || N < k) {
    OCOM.ODONT = T_;
    return false;
  }
  auto row = [&](int q) { return s.backward ? N - q : q - 1; };  // row of step q (1-based)
  auto at = [](int i, int j) { return packed_at(i, j); };
  const bool show = s.print && on(OCOM.OPUT);
  // Label and values, five to a line; the line count is k/5 + 1, so a
  // multiple of five values ends with an empty line.
  auto lines = [](int label, const std::vector<real>& v, bool full) {
    const int count = full ? static_cast<int>(v.size()) / 5 + 1 : 1;
    std::vector<std::string> l(static_cast<std::size_t>(count));
    l[0] = ed::I(label, 5);
    for (std::size_t j = 0; j < v.size(); ++j) {
      // With full false there is one line only, and the min keeps all values on it however many
      // there are.
      std::string& t = l[std::min(j / 5, l.size() - 1)];
      if (t.empty()) t = std::string(5, ' ');
      t += ed::G(v[j], 13, 5);
    }
    for (const std::string& t : l) print_line(t);
  };
  // The start: the fit on the first nfirst rows of the pass, one row longer
  // after each singular try.
  std::vector<real> P;
  int nfirst = k;
  for (;; ++nfirst) {
    // Solving and inverting work in place and spoil P and b, so after a singular try the cross
    // products are summed again from the first row of the pass.
    P.assign(static_cast<std::size_t>(k) * (k + 1) / 2, 0);
    b.assign(static_cast<std::size_t>(k), 0);
    for (int q = 1; q <= nfirst; ++q) {
      const std::size_t t = static_cast<std::size_t>(row(q));
      for (int j = 1; j <= k; ++j) {
        for (int i = 1; i <= j; ++i) P[at(i, j)] += xc[i - 1][t] * xc[j - 1][t];
        b[j - 1] += xc[j - 1][t] * y[t];
      }
    }
    int fault = 0;
    if (PCHSLV(P.data(), k, b.data(), fault) == 0 && PCHINV(P.data(), -k, fault) == 0) break;
    set_inversion_label(" ...WARNING..RESULTS MAY BE UNRELIABLE");
    INVERR(fault);
    // Once all N rows have been tried there is nothing left to add, and the pass fails with ODONT
    // set.
    if (nfirst >= N) {
      OCOM.ODONT = T_;
      return false;
    }
  }
  if (s.dump) print_line(" DUMP: OB, VT, FT, REC-RES, SSET");
  if (s.print) {
    if (!s.backward) {
      if (show) print_line(" RECURSIVE COEFFICIENT ESTIMATES");
    } else {
      print_line("");
      print_line(" BACKWARDS");
      if (show) print_line(" RECURSIVE COEFFICIENT ESTIMATES");
    }
  }
  auto label = [&](int q) { return s.mbeg + row(q); };
  if (s.dump) lines(label(nfirst), std::vector<real>(4, VK_R(0.0)), false);
  if (show) lines(label(nfirst), b, true);
  std::vector<real> z(static_cast<std::size_t>(k));
  real S = 0;
  for (int q = nfirst + 1; q <= N; ++q) {
    const std::size_t t = static_cast<std::size_t>(row(q));
    // v is the error of forecasting this row with coefficients from earlier rows only, so b may
    // change only after the loop has ended. f is 1 + x'Px, the variance of that error in units of
    // the error variance, and z keeps Px for the update.
    real f = 1, v = y[t];
    for (int i = 1; i <= k; ++i) {
      real zi = 0;
      // Only the upper triangle of P is stored, so the indices are swapped below the diagonal.
      for (int j = 1; j <= k; ++j) zi += P[i <= j ? at(i, j) : at(j, i)] * xc[j - 1][t];
      z[i - 1] = zi;
      f += xc[i - 1][t] * zi;
      v -= xc[i - 1][t] * b[i - 1];
    }
    const real rr = f > 0 ? v / sqrt(f) : VK_R(0.0);
    r[t] = rr;
    // A row that adds nothing to the cross products (f not above 0 only by
    // rounding) leaves the coefficients as they are.
    if (f > 0) {
      // With one constant regressor and values 2 and 5, the start gives b = 2 and P = 1. The
      // second row has v = 3 and f = 2, so b becomes 3.5, the mean, P becomes 0.5 and the residual
      // is 3 / sqrt(2). Its square, 4.5, is the sum of squares about the mean.
      for (int i = 1; i <= k; ++i) b[i - 1] += v / f * z[i - 1];
      for (int j = 1; j <= k; ++j)
        for (int i = 1; i <= j; ++i) P[at(i, j)] -= z[i - 1] * z[j - 1] / f;
    }
    S += rr * rr;
    if (s.dump) lines(label(q), {v, f, rr, S}, false);
    if (show) lines(label(q), b, true);
  }
  return true;
}

void recursive_coefficients(const std::vector<real>& X, int ld, int nob, int K, int ycol,
                            int mbeg) {
  std::vector<std::vector<real>> xc(static_cast<std::size_t>(K), std::vector<real>(nob));
  std::vector<real> y(static_cast<std::size_t>(nob)), r, b;
  // X is stored column by column with leading dimension ld, unlike the row by row X that FDIAG
  // takes. The regressors must be its first K columns.
  auto at = [&](int i, int j) { return X[static_cast<std::size_t>(j - 1) * ld + (i - 1)]; };
  for (int i = 1; i <= nob; ++i) {
    for (int j = 1; j <= K; ++j) xc[j - 1][i - 1] = at(i, j);
    y[i - 1] = at(i, ycol);
  }
  recursive_settings st;
  st.print = true;
  st.dump = oc(oc_dump);
  st.mbeg = mbeg;
  // The printed coefficient lines are the purpose of this call; r and b are dropped, and a failed
  // start reports itself through its message and ODONT.
  recursive_estimation(xc, y, st, r, b);
}

void FDIAG(const std::vector<real>& X, int K, const std::vector<real>& y,
           const std::vector<real>& e, const std::vector<real>& v, bool has_const,
           const diagnose_request& rq) {
  trace_if("FDIAG");
  const int N = static_cast<int>(e.size());
  if ((INPCOM.LKOD != cmd_olsq || GENCOM.NR != 0) && on(OSCOM.OWARN))
    print_line(" ...WARNING..DIAGNOSTIC TESTS MAY ONLY BE VALID FOR UNRESTRICTED OLS REGRESSIONS");
  // The tests work on separate columns, so the row by row X is turned around once here. The
  // correlogram alone still reads X itself.
  std::vector<std::vector<real>> xc(static_cast<std::size_t>(K), std::vector<real>(N));
  for (int t = 0; t < N; ++t)
    for (int k = 0; k < K; ++k) xc[k][t] = X[static_cast<std::size_t>(t) * K + k];
  // The units are checked before any test prints, so a closed one ends the command without a
  // partial report. Unit 0 means none was asked for.
  for (int u : {rq.unit, rq.recunit, rq.bootunit >= 7 ? rq.bootunit : 0}) {
    if (u == 0 || rt::is_open(u)) continue;
    print_line(" ...ERROR..UNIT" + ed::I(u, 4) + " IS NOT OPEN");
    set_err(69010);
    OCOM.ODONT = T_;
    return;
  }
  // GQOBS counts the rows the Goldfeld-Quandt fits leave out.
  if (rq.gqobs < 0) {
    print_line(" ...ERROR..IN RIGHT HAND SIDE OF OPTION..GQOBS");
    set_err(69010);
    OCOM.ODONT = T_;
    return;
  }
  if (rq.hansen) hansen_test(xc, e, rq);
  if (rq.reset || rq.heterosc) {
    anderson_darling(e);
    if (rq.heterosc) heteroskedasticity(xc, K, y, e, has_const, rq);
    if (rq.reset) reset_tests(xc, K, y, e);
  }
  if (rq.acf) {
    // The LM column needs the covariance matrix, so without one the correlogram is skipped as a
    // whole.
    if (v.empty())
      print_line(" ...WARNING..RESIDUAL CORRELOGRAM NEEDS THE COVARIANCE MATRIX OF AN ESTIMATION");
    else
      correlogram(X, K, e, v, rq.unit);
  }
  if (rq.ctest) pinkse_test(e);
  if (rq.bootsamp != 0) bootstrap(xc, y, e, rq);
  if (rq.jackknife) jackknife(xc, y, rq);
  // Recursive residuals and the Chow tests.
  // After another estimator or under restrictions RECURSIV and CHOWTEST do
  // nothing; CHOWONE and MHET still run the recursive section.
  const bool plain_ols = INPCOM.LKOD == cmd_olsq && GENCOM.NR == 0;
  bool recursive = rq.recursive && plain_ols;
  const bool chow = (rq.chowtest && plain_ols) || rq.chowone != 0;
  diagnose_request r2 = rq;
  // The Chow tests and MHET need the recursive residuals even if RECURSIV was not given. The pass
  // is then run with its table and coefficient lines switched off, in the copy r2, so the caller's
  // request is not changed.
  if (chow && !recursive) {
    recursive = true;
    r2.recresid = r2.recestim = false;
  }
  if (chow) r2.backward = false;
  if (rq.mhet != 0 && !recursive) {
    recursive = true;
    r2.recresid = r2.recestim = false;
  }
  // With K equal to N there is no row left to forecast and so no recursive residual.
  if (recursive && K < N) {
    real sse = 0;
    for (real x : e) sse += x * x;
    std::vector<real> wf, wb;
    if (chow) {
      // The Chow tests need the forward and the backward residuals, and the second pass runs only
      // if the first succeeded. CHOWONE makes both quiet, which drops the Harvey lines.
      if (recursive_pass(xc, y, sse, false, rq.chowone != 0, r2, wf) &&
          recursive_pass(xc, y, sse, true, rq.chowone != 0, r2, wb))
        chow_tests(K, N, sse, wf, wb, r2);
    } else {
      recursive_pass(xc, y, sse, rq.backward, false, r2, wf);
    }
  }
  // A recursion that could not start has set ODONT, and it is cleared again here. Of the ways out
  // of this function, only the early returns for a closed unit or a negative GQOBS leave it set.
  OCOM.ODONT = F_;
}

}  // namespace vk

// AUTO with errors of any autoregressive or moving-average order: the
// regression and error coefficients by nonlinear least squares (Gauss-Newton
// steps from central-difference derivatives, each searched along its
// direction under a stability test of the lag polynomial), then the
// residual correlogram with its LM tests and the table of the error
// parameters.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/gls/auto_errors.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/session/record_reader.hpp"

namespace vk::gls {
namespace {

// The score of a trial point that the line search must never accept.
constexpr real rejected = VK_R(1e30);

struct arma_model {
  const model_data& d;
  int k = 0, p = 0, m = 0;
  bool ma = false, preper = false;
  std::vector<int> lags;  // p lag numbers in 1..m
  int n() const { return d.nob; }
  int q() const { return k + p + (preper ? m : 0); }

  // Coefficient-by-lag vector of the parameters beta.
  std::vector<real> by_lag(const std::vector<real>& beta) const {
    std::vector<real> c(static_cast<std::size_t>(m), 0);
    for (int j = 0; j < p; ++j)
      c[static_cast<std::size_t>(lags[j] - 1)] = beta[static_cast<std::size_t>(k + j)];
    return c;
  }

  // LAGFLT: mode 0 adds the lagged inputs, mode 1 is the recursive filter
  // of the lagged outputs; pre-sample values count as zero.
  static void LAGFLT(const std::vector<real>& x, std::vector<real>& out, const std::vector<real>& c,
                     int n, int m, bool recursive) {
    out.assign(static_cast<std::size_t>(n), 0);
    if (n < 1) return;
    out[0] = x[0];
    for (int t = 2; t <= n; ++t) {
      const int L = std::min(m, t - 1);
      real s = x[static_cast<std::size_t>(t - 1)];
      for (int j = 1; j <= L; ++j)
        s += recursive
                 ? -c[static_cast<std::size_t>(j - 1)] * out[static_cast<std::size_t>(t - j - 1)]
                 : c[static_cast<std::size_t>(j - 1)] * x[static_cast<std::size_t>(t - j - 1)];
      out[static_cast<std::size_t>(t - 1)] = s;
    }
  }

  // ARFILT: the filtered residuals at beta.
  std::vector<real> ARFILT(const std::vector<real>& beta) const {
    const int N = n();
    std::vector<real> e(static_cast<std::size_t>(N));
    for (int t = 1; t <= N; ++t) {
      real r = d.at(t, k + 1);
      for (int j = 1; j <= k; ++j) r -= beta[static_cast<std::size_t>(j - 1)] * d.at(t, j);
      e[static_cast<std::size_t>(t - 1)] = r;
    }
    if (p == 0) return e;
    const std::vector<real> c = by_lag(beta);
    const std::size_t w0 = static_cast<std::size_t>(k + p);
    std::vector<real> eps;
    if (preper && ma)
      for (int t = 1; t <= std::min(m, N); ++t)
        e[static_cast<std::size_t>(t - 1)] -= beta[w0 + t - 1];
    LAGFLT(e, eps, c, N, m, ma);
    if (preper && !ma)
      for (int t = 1; t <= std::min(m, N); ++t)
        eps[static_cast<std::size_t>(t - 1)] -= beta[w0 + t - 1];
    return eps;
  }

  static real sumsq(const std::vector<real>& x) {
    real s = 0;
    for (real v : x) s += v * v;
    return s;
  }

  // ARDERV: D (N x q, column-major) by central differences, D'D packed and
  // D'eps at beta.
  void ARDERV(const std::vector<real>& beta, std::vector<real>& D, std::vector<real>& DtD,
              std::vector<real>& Dte, std::vector<real>& eps) const {
    const int N = n(), Q = q();
    D.assign(static_cast<std::size_t>(N) * Q, 0);
    for (int i = 0; i < Q; ++i) {
      std::vector<real> t = beta;
      const real h = beta[static_cast<std::size_t>(i)] != 0
                         ? VK_R(0.001) * beta[static_cast<std::size_t>(i)]
                         : VK_R(0.001);
      t[static_cast<std::size_t>(i)] = beta[static_cast<std::size_t>(i)] + h / 2;
      const std::vector<real> up = ARFILT(t);
      t[static_cast<std::size_t>(i)] = beta[static_cast<std::size_t>(i)] - h / 2;
      const std::vector<real> down = ARFILT(t);
      for (int r = 0; r < N; ++r) D[static_cast<std::size_t>(i) * N + r] = (up[r] - down[r]) / h;
    }
    eps = ARFILT(beta);
    DtD.assign(static_cast<std::size_t>(Q) * (Q + 1) / 2, 0);
    Dte.assign(static_cast<std::size_t>(Q), 0);
    for (int j = 0; j < Q; ++j) {
      const real* dj = &D[static_cast<std::size_t>(j) * N];
      for (int i = 0; i <= j; ++i) {
        const real* di = &D[static_cast<std::size_t>(i) * N];
        real s = 0;
        for (int r = 0; r < N; ++r) s += di[r] * dj[r];
        DtD[pk(i + 1, j + 1)] = s;
      }
      real s = 0;
      for (int r = 0; r < N; ++r) s += dj[r] * eps[static_cast<std::size_t>(r)];
      Dte[static_cast<std::size_t>(j)] = s;
    }
  }

  // ARSTAB: Schur-Cohn test of 1 + c_1 z + ... + c_m z^m; false when a root
  // lies on or inside the unit circle.
  static bool ARSTAB(const std::vector<real>& c) {
    const int m = static_cast<int>(c.size());
    std::vector<real> a(static_cast<std::size_t>(m + 1));
    a[0] = 1;
    for (int j = 1; j <= m; ++j)
      a[static_cast<std::size_t>(j)] = c[static_cast<std::size_t>(j - 1)];
    for (int i = 0; i < m; ++i) {
      const int d = m - i;
      std::vector<real> b(a);
      for (int nn = 0; nn < d; ++nn)
        b[static_cast<std::size_t>(nn)] =
            a[0] * a[static_cast<std::size_t>(nn)] -
            a[static_cast<std::size_t>(d)] * a[static_cast<std::size_t>(d - nn)];
      a = b;
      if (a[0] <= 0) return false;
    }
    return true;
  }

  real score(const std::vector<real>& t, bool test) const {
    const real L = sumsq(ARFILT(t));
    if (test && p > 0 && !ARSTAB(by_lag(t))) return rejected;
    return L;
  }
};

// PARVTX: the abscissa of the vertex of the parabola through three points.
bool PARVTX(real x1, real x2, real x3, real y1, real y2, real y3, real& v) {
  const real den = (x1 - x3) * (x1 - x2) * (x2 - x3);
  if (den == 0) return false;
  const real A = ((y1 - y2) * (x1 - x3) - (y1 - y3) * (x1 - x2)) / den;
  if (A == 0) return false;
  v = -((y1 - y2) / (x1 - x2) - A * (x1 + x2)) / (2 * A);
  return true;
}

// ARLSRC: moves beta along s; returns the accepted point in t with its sum
// of squares in L0, and whether the iteration is over.
bool ARLSRC(const arma_model& mdl, const std::vector<real>& beta, const std::vector<real>& s,
            std::vector<real>& t, real& L0, real conv) {
  const real SSE0 = L0, tol = conv / 1000 * SSE0;
  auto at = [&](real lam) {
    std::vector<real> r(beta);
    for (std::size_t i = 0; i < r.size(); ++i) r[i] += lam * s[i];
    return r;
  };
  real ly = VK_R(0.5), lz = 1;
  real L1 = mdl.score(at(ly), true), L2 = mdl.score(at(lz), true);
  if (L2 < L1) {
    ly = lz;
    L1 = L2;
  }
  int doublings = 0;
  bool bracketed = false;
  if (L1 > L0) {
    for (int h = 0; h < 10 && !bracketed; ++h) {
      lz = ly;
      L2 = L1;
      ly /= 2;
      L1 = mdl.score(at(ly), true);
      if (L2 > L1 && L0 > L1) bracketed = true;
    }
    if (!bracketed) {
      ly = -ly;
      L1 = mdl.score(at(ly), true);
      if (!(L0 > L1)) {
        t = beta;
        return true;
      }
      doublings = 1;
    }
  }
  while (!bracketed) {
    if (doublings >= 10) {
      t = at(ly);
      L0 = L1;
      return true;
    }
    ++doublings;
    lz = 2 * ly;
    L2 = mdl.score(at(lz), true);
    if (L2 > L1) {
      bracketed = true;
    } else {
      ly = lz;
      L1 = L2;
    }
  }
  real lx = 0;
  real Lv = rejected;
  if (PARVTX(0, ly, lz, L0, L1, L2, lx)) Lv = mdl.score(at(lx), true);
  if (L1 >= Lv) {
    t = at(lx);
    L0 = Lv;
  } else {
    t = at(ly);
    L0 = mdl.score(t, false);
  }
  return fabs(L0 - SSE0) <= tol;
}

void block(const std::string& head, const std::vector<real>& vals) {
  std::string line;
  int c = 0;
  print_line(head);
  for (real v : vals) {
    line += ed::G(v, 13, 5);
    if (++c % 5 == 0) {
      print_line(line);
      line.clear();
    }
  }
  if (!line.empty()) print_line(line);
}

// ARCORR: the correlogram of the filtered residuals with the LM test of one
// further error coefficient at each lag and the Box-Pierce statistic.
void ARCORR(const std::vector<real>& eps, const std::vector<real>& D, const std::vector<real>& A,
            int n, int q, bool ma) {
  if (!on(OCOM.OPUT)) return;
  const std::string word = ma ? "THETA" : "RHO  ";
  print_line("");
  print_line(" RESIDUAL CORRELOGRAM");
  print_line(" LM-TEST FOR HJ:" + word + "(J)=0,STATISTIC IS CHI-SQUARE(1)");
  print_line("  LAG      " + word + "     STD ERR       T-STAT      LM-STAT");
  const int K = std::min(n / 3, 16);
  real c0 = 0;
  for (int t = 0; t < n; ++t) c0 += eps[t] * eps[t];
  real Q = 0;
  for (int j = 1; j <= K - 1; ++j) {
    real cj = 0;
    for (int t = 0; t + j < n; ++t) cj += eps[t] * eps[t + j];
    // All residuals zero: no correlation to report.
    const real r = c0 != 0 ? cj / c0 : 0;
    std::vector<real> g(static_cast<std::size_t>(q), 0);
    for (int i = 0; i < q; ++i)
      for (int t = j; t < n; ++t) g[i] += D[static_cast<std::size_t>(i) * n + t] * eps[t - j];
    real h = 0;
    for (int a = 0; a < q; ++a)
      for (int b = 0; b < q; ++b) h += g[a] * A[pk(a + 1, b + 1)] * g[b];
    real Sj = 0;
    for (int t = 0; t + j < n; ++t) Sj += eps[t] * eps[t];
    const real den = Sj - h;
    const real lm = den != 0 ? n * r * r * c0 / den : 0;
    print_line(ed::I(j, 5) + ed::F(r, 12, 4) + ed::F(1 / sqrt(real(n)), 12, 4) +
               ed::F(r * sqrt(real(n)), 12, 4) + ed::F(lm, 12, 4));
    Q += r * r;
  }
  print_line(" CHISQUARE WITH" + ed::I(std::max(K - 1, 0), 4) + "  D.F. IS" + ed::F(n * Q, 10, 3));
}

}  // namespace

void ARCON(auto_setup& s) {
  trace_if("ARCON");
  const bool print = on(OCOM.OPUT);
  arma_model mdl{s.data, 0, 0, 0, false, false, {}};
  mdl.k = s.list.k;
  mdl.m = std::abs(s.order);
  mdl.p = s.numarma > 0 ? s.numarma : mdl.m;
  mdl.ma = s.order < 0;
  mdl.preper = s.preper;
  const int k = mdl.k, m = mdl.m, p = mdl.p;
  if (print) {
    print_line("");
    print_line(std::string(mdl.ma ? " MOVING AVERAGE ERROR MODEL, ORDER="
                                  : " AUTOREGRESSIVE ERROR MODEL, ORDER=") +
               ed::I(m, 3));
    if (s.preper) {
      print_line("");
      print_line("  PREPER OPTION IN EFFECT");
    }
    if (s.ml) print_line(" ...NOTE..USING LEAST SQUARES..ML OPTION NOT AVAILABLE");
  }
  if (s.restricted) {
    refuse(" ...ERROR..RESTRICT OPTION NOT PERMITTED WITH THIS MODEL", auto_err(ae_restrict));
    return;
  }
  if (p >= 53) {
    refuse(" ...ERROR.." + ed::I(p, 5) + " EXCEEDS ORDER LIMIT OF 52", auto_err(ae_order_limit));
    return;
  }
  // The lag numbers: all of 1..m, or the p read from the next line, each
  // in 1..m and none twice.
  if (p > m) {
    refuse(" ...ERROR..NUMARMA EXCEEDS THE ORDER", auto_err(ae_lag_numbers));
    return;
  }
  if (p < m) {
    if (on(OSCOM.OTALK))
      print_line(" TYPE THE NUMBERS OF THE" + ed::I(p, 3) + " LAGS YOU WANT TO ESTIMATE");
    std::vector<char> text(256, ' ');
    std::vector<real> v(static_cast<std::size_t>(p), 0);
    READIT_values(IOCOM.IN, text.data(), 255, v.data(), p);
    for (real x : v) {
      const int lag = static_cast<int>(x);
      if (on(OCOM.OEOF) || on(OCOM.OERR) || lag < 1 || lag > m ||
          std::find(mdl.lags.begin(), mdl.lags.end(), lag) != mdl.lags.end()) {
        refuse(" ...ERROR..INVALID LAG NUMBERS: EACH MUST BE ONE OF 1 TO" + ed::I(m, 3),
               auto_err(ae_lag_numbers));
        return;
      }
      mdl.lags.push_back(lag);
    }
  } else {
    for (int j = 1; j <= m; ++j) mdl.lags.push_back(j);
  }
  const int Q = mdl.q(), N = mdl.n();
  // Least-squares start; error coefficients and pre-period values 0.
  std::vector<real> beta(static_cast<std::size_t>(Q), 0);
  {
    std::vector<real> xtx, b0;
    if (!normal_solve(s.data.x.data(), N, 1, N, k, xtx, b0)) {
      refuse("", auto_err(ae_singular));
      return;
    }
    std::copy(b0.begin(), b0.end(), beta.begin());
  }
  std::vector<real> eps = mdl.ARFILT(beta);
  real sse = arma_model::sumsq(eps);
  const bool piter = s.piter && print;
  auto iteration = [&](int i) {
    if (!piter) return;
    std::vector<real> vals(beta);
    vals.push_back(sse);
    block(" ITERATION" + ed::I(i, 3) + " ESTIMATES AND ERROR SUM OF SQUARES", vals);
  };
  iteration(0);
  std::vector<real> D, DtD, Dte, dir, t;
  for (int i = 1; i <= s.iter; ++i) {
    mdl.ARDERV(beta, D, DtD, Dte, eps);
    dir = Dte;
    int fault = 0;
    if (PCHSLV(DtD.data(), Q, dir.data(), fault) != 0) {
      // No step from a singular cross product: the search stops here.
      INVERR(fault == 0 ? 1 : fault);
      break;
    }
    for (real& x : dir) x = -x;
    real L0 = sse;
    const bool done = ARLSRC(mdl, beta, dir, t, L0, s.conv);
    beta = t;
    eps = mdl.ARFILT(beta);
    sse = arma_model::sumsq(eps);
    iteration(i);
    if (done) break;
  }
  mdl.ARDERV(beta, D, DtD, Dte, eps);
  std::vector<real> A = DtD;
  int fault = 0;
  if (PCHINV(A.data(), Q, fault) != 0) {
    INVERR(fault == 0 ? 1 : fault);
    refuse("", auto_err(ae_singular));
    return;
  }
  ARCORR(eps, D, A, N, Q, mdl.ma);
  // The error parameters' block is scaled by SSE/N and the autoregressive
  // coefficients shown as rho (the filter adds them with the other sign),
  // whether or not the table is printed.
  std::vector<real> V = A;
  for (int j = k + 1; j <= Q; ++j)
    for (int i = 1; i <= j; ++i) V[pk(i, j)] *= sse / N;
  if (!mdl.ma)
    for (int j = k + 1; j <= k + p; ++j) {
      beta[static_cast<std::size_t>(j - 1)] = -beta[static_cast<std::size_t>(j - 1)];
      for (int i = 1; i <= Q; ++i)
        if (i <= k || i > k + p) V[pk(i, j)] = -V[pk(i, j)];
    }
  if (Q > k && print) {
    print_line("");
    print_line(std::string(26, ' ') + "ASYMPTOTIC");
    print_line(std::string(12, ' ') + "ESTIMATE  VARIANCE  ST.ERROR  T-RATIO");
    for (int j = k + 1; j <= Q; ++j) {
      const int lag = j <= k + p ? mdl.lags[static_cast<std::size_t>(j - k - 1)] : j - k - p;
      const real var = V[pk(j, j)], se = sqrt(fabs(var));
      const real est = beta[static_cast<std::size_t>(j - 1)];
      print_line(std::string(mdl.ma ? " THETA" : "   RHO") + ed::I(lag, 3) + ed::F(est, 10, 5) +
                 ed::F(var, 10, 5) + ed::F(se, 10, 5) + ed::F(se > 0 ? est / se : 0, 10, 5));
    }
  }
  const int nf = k + 1;
  const real sst = s.xvar[static_cast<std::size_t>(nf - 1)];
  const real ybar = s.xbar[static_cast<std::size_t>(nf - 1)];
  fit_sums fs;
  fs.sse = sse;
  fs.sst = sst;
  fs.raw = sst + N * ybar * ybar;
  fs.df = N + GENCOM.NR - k;
  fs.seplot = fs.df > 0 ? sqrt(sse / fs.df) : 0;
  fs.n = N;
  est::estimation_result res = result_of(cmd_auto, k, nf, fs);
  for (int t2 = 1; t2 <= N; ++t2) {
    res.y.push_back(s.data.at(t2, nf));
    res.e.push_back(eps[static_cast<std::size_t>(t2 - 1)]);
  }
  res.obs = s.data.rows;
  XLSCOM.ZZ = N;
  XLSCOM.XMAXL = -9999999;
  XLSCOM.RHO = XLSCOM.RHO2 = 0;
  OLSCOM(oc_anova) = OSCOM.OZUL;
  OLSCOM(oc_ut) = F_;
  OLSCOM(oc_blup) = F_;
  OLSCOM(oc_llf) = F_;
  OLSCOM(oc_nof) = T_;
  GENCOM.NPARM = k;
  std::vector<real> Vk(V.begin(), V.begin() + static_cast<std::ptrdiff_t>(k) * (k + 1) / 2);
  hand_over(std::move(res), beta, Vk, s.xbar, s.xvar, s.out, s.mend);
  // COV= keeps all parameters: the regression block as the printer scaled
  // it, the error parameters' rows scaled by SSE/N.
  if (ADDCOM.KCOV > 0 && Q > k) {
    const std::vector<real>& printed = est::last_estimation().v;
    for (std::size_t i = 0; i < printed.size(); ++i) V[i] = printed[i];
    for (std::size_t i = 0; i < V.size(); ++i)
      WK(ADDCOM.KCOV + static_cast<std::int64_t>(i)) = V[i];
  }
}

}  // namespace vk::gls

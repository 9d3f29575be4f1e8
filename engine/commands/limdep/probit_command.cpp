// PROBIT and LOGIT: maximum likelihood of the two-choice probit and logit
// models by Newton steps with the analytic Hessian, from linearised
// starting values; the estimates with elasticities, marginal effects, fit
// and prediction statistics, then the common result printer in its
// limited-dependent-variable mode and the published estimation result.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/commands/limdep/limdep.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/real_arith.hpp"
#include "engine/core/real_exp.hpp"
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
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/utilities.hpp"
#include "engine/session/options.hpp"
#include "engine/session/record_reader.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

constexpr option_table<14, 7, 5, 10> probit_options{
    {{"MAX", "CONSTANT", "DUMP", "LOPRO", "PCOV", "PCOR", "LIST", "RSTAT", "NORMALIZ", "UPPER",
      "READSV", "LOG", "LINLOG", "NEGATIVE"}},
    {{"BEG", "END", "ITER", "*CHOICES", "XXXXX", "PITER", "ORDER"}},
    {{"LOWRESP", "UPRESP", "CONV", "LPDIV", "LIMIT"}},
    {{"PREDICT", "INDEX", "COEFFICI", "COVARIAN", "IMRATIO", "TYPE", "WEIGHT", "STDERR", "TRATIO",
      "INCOEF"}}};
using shared_opt = est::shared_options<probit_options>;
constexpr int s_lopro = probit_options.switches.position("LOPRO");
constexpr int s_pcov = probit_options.switches.position("PCOV");
constexpr int s_pcor = probit_options.switches.position("PCOR");
constexpr int s_rstat = probit_options.switches.position("RSTAT");
constexpr int s_normaliz = probit_options.switches.position("NORMALIZ");
constexpr int s_log = probit_options.switches.position("LOG");
constexpr int s_linlog = probit_options.switches.position("LINLOG");
constexpr int s_upper = probit_options.switches.position("UPPER");
constexpr int s_readsv = probit_options.switches.position("READSV");
constexpr int s_negative = probit_options.switches.position("NEGATIVE");
constexpr int i_iter = probit_options.integers.position("ITER");
constexpr int i_choices = probit_options.integers.position("*CHOICES");
constexpr int i_piter = probit_options.integers.position("PITER");
constexpr int i_order = probit_options.integers.position("ORDER");
constexpr int r_lowresp = probit_options.reals.position("LOWRESP");
constexpr int r_upresp = probit_options.reals.position("UPRESP");
constexpr int r_conv = probit_options.reals.position("CONV");
constexpr int r_lpdiv = probit_options.reals.position("LPDIV");
constexpr int r_limit = probit_options.reals.position("LIMIT");
constexpr int n_index = probit_options.names.position("INDEX");
constexpr int n_coef = probit_options.names.position("COEFFICI");
constexpr int n_covar = probit_options.names.position("COVARIAN");
constexpr int n_imratio = probit_options.names.position("IMRATIO");
constexpr int n_weight = probit_options.names.position("WEIGHT");
constexpr int n_incoef = probit_options.names.position("INCOEF");

constexpr int err_rhs = 55010, err_too_few = 55011, err_iterations = 55012, err_blown_up = 55013,
              err_constant = 55014, err_illegal = 55015;
// Codes past those of the table above: a listed variable without data, a
// negative Hessian that cannot be inverted, an invalid list.
constexpr int err_no_data = 16, err_singular = 17, err_list = 18, err_readsv = 19;
constexpr int res_val1 = 29;

using namespace est::controller_names;

// The sums and products of the hot loops below go through the inline
// arithmetic of real_arith.hpp: the same roundings, in the same order, as
// the plain expressions they stand for.

// Standard normal density, its argument kept above -EXLIM (halving by a
// product with 0.5: the same value as the quotient by 2).
real density(real z) {
  return rmul(VK_R(0.3989423), rexp(std::max(rmul(rmul(-z, z), VK_R(0.5)), -machine().exlim)));
}

// Upper tail 1 - Phi(z) by the polynomial of Abramowitz and Stegun 26.2.17,
// dz the density at z.
real upper_tail(real z, real dz) {
  if (z == 0) return VK_R(0.5);
  const real t = 1 / radd(VK_R(1.0), rmul(VK_R(0.2316419), z < 0 ? -z : z));
  real poly = radd(VK_R(-1.821256), rmul(VK_R(1.3302744), t));
  poly = radd(VK_R(1.781479), rmul(t, poly));
  poly = radd(VK_R(-0.35656378), rmul(t, poly));
  poly = radd(VK_R(0.319381), rmul(t, poly));
  const real q = rmul(rmul(dz, t), poly);
  return z < 0 ? rsub(VK_R(1.0), q) : q;
}
real upper_tail(real z) { return upper_tail(z, density(z)); }

real logistic(real z) {
  const real ex = machine().exlim;
  return 1 / radd(VK_R(1.0), rexp(std::clamp(-z, -ex, ex)));
}

// INVNRM: the straight lines through phi/F and -phi/(1 - F) near the
// normal quantile of p, F(z) = r + (1 - r - d) Phi(z), that linearise the
// probit likelihood equations for the starting values.
struct probit_lines {
  real a1, b1, a0, b0;
};
probit_lines INVNRM(real p, real d, real r) {
  real z0 = 0;
  if (p != VK_R(0.5)) {
    const real q = p < VK_R(0.5) ? p : 1 - p;
    const real u = sqrt(log(1 / (q * q)));
    z0 = u - (VK_R(2.30753) + VK_R(0.27061) * u) / (1 + VK_R(0.99229) * u + VK_R(0.04481) * u * u);
    if (p > VK_R(0.5)) z0 = -z0;
  }
  real s = 0, sz = 0, szz = 0, sg1 = 0, szg1 = 0, sg0 = 0, szg0 = 0;
  for (int e = -10; e <= 10; ++e) {
    const real h = static_cast<real>(e / 5);
    const real w = density(h);
    const real z = z0 + h;
    const real F = r + (1 - r - d) * (1 - upper_tail(z));
    const real g1 = density(z) / F, g0 = -density(z) / (1 - F);
    s += w;
    sz += w * z;
    szz += w * z * z;
    sg1 += w * g1;
    szg1 += w * z * g1;
    sg0 += w * g0;
    szg0 += w * z * g0;
  }
  const real D = s * szz - sz * sz;
  return {(szz * sg1 - sz * szg1) / D, (s * szg1 - sz * sg1) / D, (szz * sg0 - sz * szg0) / D,
          (s * szg0 - sz * sg0) / D};
}

std::string G(real x, int w, int d) { return ed::G(x, w, d); }

// Halvings of one logit step at most: they shrink it by 2^-40 (about
// 1e-12) before the point reached is taken as it stands.
constexpr int max_halvings = 40;

// The Newton step b += H^-1 g (H^-1 packed): S1 the squared step, S0 the
// squared coefficients before it.
void newton_step(std::vector<real>& b, const std::vector<real>& Hinv, const std::vector<real>& g,
                 real& S1, real& S0) {
  const int K = static_cast<int>(b.size());
  S1 = S0 = 0;
  for (int a = 0; a < K; ++a) {
    real d = 0;
    for (int q = 0; q < K; ++q) d += Hinv[packed_at(a + 1, q + 1)] * g[q];
    S1 += d * d;
    S0 += b[a] * b[a];
    b[a] += d;
  }
}

// The stopping test of iteration k >= 2: true when the iterations end,
// at the limit with its warning and $ERR.
bool iterations_end(int k, int iter, real L, real Lprev, real S1, real S0, real conv) {
  if (k > iter) {
    print_line("");
    print_line(" ...WARNING..MAXIMUM ITERATIONS REACHED: RESULTS BELOW UNRELIABLE");
    set_err(err_iterations);
    return true;
  }
  bool settled = L == 0;
  if (!settled && L < Lprev)
    print_line(" ...WARNING..LOG-LIKELIHOOD FUNCTION IS DECREASING");
  else if (!settled)
    settled = fabs((L - Lprev) / L) <= conv;
  return settled && (S0 <= 0 || S1 / S0 <= conv);
}

// The Hensher-Johnson table: hj[i][j] the expected count of choice j over
// the observations of actual choice i, count[i] the observed counts.
void hensher_johnson(const std::vector<std::vector<real>>& hj, const std::vector<real>& count,
                     real N) {
  const int c = static_cast<int>(count.size());
  print_line("");
  print_line(" HENSHER-JOHNSON PREDICTION SUCCESS TABLE");
  print_line(std::string(11, ' ') + "                                 OBSERVED    OBSERVED");
  print_line(std::string(11, ' ') + "          PREDICTED  CHOICE        COUNT       SHARE");
  std::string head = std::string(9, ' ') + "ACTUAL ";
  for (int j = 0; j < c; ++j) head += ed::I(j, 11);
  print_line(head);
  // Seven values to a line.
  auto rows_of = [](std::string line, const std::vector<real>& vals) {
    for (std::size_t q = 0; q < vals.size(); ++q) {
      if (q > 0 && q % 7 == 0) {
        print_line(line);
        line = std::string(19, ' ');
      }
      line += ed::F(vals[q], 11, 3);
    }
    print_line(line);
  };
  std::vector<real> A(static_cast<std::size_t>(c), 0);
  real shares = 0, diag = 0, S = 0, sq = 0;
  for (int i = 0; i < c; ++i) {
    std::vector<real> vals(hj[i]);
    vals.push_back(count[i]);
    vals.push_back(count[i] / N);
    rows_of(std::string(9, ' ') + ed::I(i, 4) + std::string(6, ' '), vals);
    for (int j = 0; j < c; ++j) A[j] += hj[i][j];
    shares += count[i] / N;
  }
  // Rounding leaves errors that should be zero a few units of the last
  // place away from it: no negative zero.
  auto tidy = [](real x) { return fabs(x) < VK_R(5e-4) ? real(0) : x; };
  std::vector<real> ps, ok, si, pe, pc(A);
  for (int j = 0; j < c; ++j) {
    diag += hj[j][j];
    S += hj[j][j] / N - (A[j] / N) * (A[j] / N);
    sq += (A[j] / N) * (A[j] / N);
    ps.push_back(A[j] / N);
    ok.push_back(A[j] > 0 ? hj[j][j] / A[j] : 0);
    si.push_back(ok.back() - A[j] / N);
    pe.push_back(tidy((A[j] - count[j]) / N));
  }
  pc.push_back(N);
  pc.push_back(shares);
  rows_of(" PREDICTED COUNT   ", pc);
  ps.push_back(1);
  rows_of(" PREDICTED SHARE   ", ps);
  ok.push_back(diag / N);
  rows_of(" PROP. SUCCESSFUL  ", ok);
  si.push_back(S);
  rows_of(" SUCCESS INDEX     ", si);
  rows_of(" PROPORTIONAL ERROR", pe);
  print_line(" NORMALIZED SUCCESS INDEX   " + ed::F(S / (1 - sq), 24, 3));
}

// The two-choice estimation on rows x (K regressors, the dependent value
// and the weight of each row).
struct binary_model {
  bool probit = true;
  int K = 0;
  // The regressors, row by row (K to a row); every value is written when
  // the rows are loaded, so the block is not cleared first.
  std::unique_ptr<real[]> xv;
  const real* x(std::size_t i) const { return &xv[i * static_cast<std::size_t>(K)]; }
  std::vector<real> y, w;
  std::vector<int> obs;

  // One evaluation at b: the log-likelihood, gradient and negative Hessian
  // (packed). False when a logit probability collapses against the outcome
  // (the message printed when report is on). perfect: no observation
  // classified wrongly, or none rightly (logit).
  bool evaluate(const std::vector<real>& b, real& L, std::vector<real>& g, std::vector<real>& H,
                bool& perfect, bool report = true) const {
    L = 0;
    std::fill(g.begin(), g.end(), 0);
    std::fill(H.begin(), H.end(), 0);
    int right = 0, wrong = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
      const real* xi = x(i);
      real z = 0;
      for (int j = 0; j < K; ++j) z = radd_mul(z, xi[j], b[j]);
      const bool one = y[i] == 1;
      real gi, hi;
      if (probit) {
        const real zc = std::clamp(z, real(-14), real(14));
        const real dz = density(zc), q = upper_tail(zc, dz);
        const real P = one ? rsub(VK_R(1.0), q) : q;
        const real lam = (one ? dz : -dz) / P;
        L = radd_mul(L, w[i], log(P));
        gi = rmul(w[i], lam);
        hi = rmul(gi, radd(lam, zc));
      } else {
        const real P = logistic(z);
        if ((!one && 1 - P == 0) || (one && P == 0)) {
          if (report)
            print_line(" ...IN OBS" + ed::I(obs[i], 5) +
                       " MODEL HAS BLOWN UP WITH -XB=" + G(-z, 15, 5));
          return false;
        }
        const real Q = rsub(VK_R(1.0), P);
        L = radd_mul(L, w[i], log(one ? P : Q));
        gi = rmul(w[i], rsub(y[i], P));
        hi = rmul(rmul(w[i], P), Q);
        if ((!one && z < 0) || (one && z > 0)) ++right;
        if ((!one && z > 0) || (one && z < 0)) ++wrong;
      }
      for (int a = 0; a < K; ++a) {
        g[a] = radd_mul(g[a], gi, xi[a]);
        const real hx = rmul(hi, xi[a]);
        real* Ha = &H[packed_at(1, a + 1)];
        for (int c = 0; c <= a; ++c) Ha[c] = radd_mul(Ha[c], hx, xi[c]);
      }
    }
    perfect = !probit && (right == 0 || wrong == 0);
    return true;
  }
};

// The multinomial logit: choice 0 the base, one block of m coefficients
// for each other choice, Newton steps as in the two-choice models.
struct multinomial_logit {
  est::data_matrix& dm;
  const std::vector<int>& rows;
  int nf, c;
  bool weighted, normaliz;
  int iter, piter;
  real conv;
  bool incoef, constant;

  void run(std::vector<real>& b, std::int32_t kstd, std::int32_t ktrat, std::int32_t kcoefv,
           std::int32_t kcovv) {
    const int m = nf - 1, K = m * (c - 1), nob = static_cast<int>(rows.size());
    const real ex = machine().exlim;
    const bool print = on(OCOM.OPUT);
    const int pint = print ? piter : 0;
    const std::string depname = ref_name8(VLIST(nf));
    std::vector<real> w(static_cast<std::size_t>(nob), 1);
    std::vector<int> y(static_cast<std::size_t>(nob));
    if (print)
      print_line(" " + ed::A("LOGIT", 6) + " ANALYSIS     DEPENDENT VARIABLE =" +
                 ed::A(depname, 8) + " CHOICES =" + ed::I(c, 3));
    bool illegal = false;
    for (int i = 1; i <= nob; ++i) {
      const real v = dm.at(i, nf);
      if (v < 0 || v > c - 1 || v != floor(v)) {
        print_line(" ...ERROR..OB NO." + ed::I(rows[i - 1], 5) + " HAS ILLEGAL DEP. VAR." +
                   G(v, 15, 8));
        illegal = true;
        continue;
      }
      y[i - 1] = static_cast<int>(v);
      if (weighted) {
        const real wi = dm.at(i, nf + 1);
        w[i - 1] = on(OSCOM.OSMISS) && wi == XLSCOM.XMISS ? 0 : wi;
      }
    }
    if (illegal) {
      OCOM.ODONT = T_;
      set_err(err_illegal);
      return;
    }
    if (weighted && normaliz) {
      real s = 0;
      for (real wi : w) s += wi;
      if (s > 0)
        for (real& wi : w) wi /= s / nob;
    }
    std::vector<real> count(static_cast<std::size_t>(c), 0);
    real N = 0;
    for (int i = 0; i < nob; ++i) {
      count[y[i]] += w[i];
      N += w[i];
    }
    if (print)
      for (int j = 0; j < c; ++j)
        print_line(ed::I(static_cast<std::int64_t>(count[j]), 10) + " OBSERVATIONS FOUND FOR " +
                   depname + " =" + ed::I(j, 3));
    int present = 0;
    for (real n : count) present += n > 0 ? 1 : 0;
    if (present < 2) {
      fail(" ...ERROR..DEPENDENT VARIABLE IS A CONSTANT", err_constant);
      return;
    }
    real L0 = 0;
    for (real n : count)
      if (n > 0) L0 += n * log(n / N);
    if (print) print_line(" LOG OF LIKELIHOOD WITH CONSTANT TERM ONLY =  " + G(L0, 13, 5));
    // Start: the constants of the choice shares, the slopes 0.
    if (!incoef && constant)
      for (int j = 1; j < c; ++j)
        b[static_cast<std::size_t>(j * m - 1)] = count[j] > 0 ? log(count[j] / count[0]) : 0;
    const std::int64_t npk = std::int64_t(K) * (K + 1) / 2;
    std::vector<real> g(static_cast<std::size_t>(K)), H(static_cast<std::size_t>(npk)), P(c);
    std::vector<std::vector<real>> hj(c, std::vector<real>(c, 0));
    auto evaluate = [&](real& L) {
      L = 0;
      std::fill(g.begin(), g.end(), 0);
      std::fill(H.begin(), H.end(), 0);
      for (auto& r : hj) std::fill(r.begin(), r.end(), 0);
      for (int i = 1; i <= nob; ++i) {
        real den = 1;
        for (int j = 1; j < c; ++j) {
          real z = 0;
          for (int a = 1; a <= m; ++a) z += dm.at(i, a) * b[(j - 1) * m + a - 1];
          P[j] = exp(std::clamp(z, -ex, ex));
          den += P[j];
        }
        P[0] = 1;
        for (real& q : P) q /= den;
        const real wi = w[i - 1];
        const int yi = y[i - 1];
        L += wi * log(std::max(P[yi], machine().tiny));
        for (int j = 0; j < c; ++j) hj[yi][j] += wi * P[j];
        for (int j = 1; j < c; ++j)
          for (int a = 1; a <= m; ++a) {
            const int r = (j - 1) * m + a;
            g[r - 1] += wi * ((yi == j ? 1 : 0) - P[j]) * dm.at(i, a);
            for (int k = 1; k < c; ++k)
              for (int d = 1; d <= m; ++d) {
                const int q = (k - 1) * m + d;
                if (q > r) continue;
                H[packed_at(q, r)] +=
                    wi * P[j] * ((j == k ? 1 : 0) - P[k]) * dm.at(i, a) * dm.at(i, d);
              }
          }
      }
    };
    real L = 0, Lprev = 0;
    evaluate(L);
    Lprev = L;
    int k = incoef ? 1 : 0;
    std::vector<real> v;
    for (;;) {
      if (pint != 0 && k % pint == 0)
        print_line(" ITERATION" + ed::I(k, 3) +
                   "      LOG OF LIKELIHOOD FUNCTION = " + G(L, 13, 5));
      ++k;
      v = H;
      int fault = 0;
      if (PCHINV(v.data(), K, fault) != 0) {
        INVERR(std::max(1, std::abs(fault)));
        OCOM.ODONT = T_;
        set_err(cmd_logit * 1000 + err_singular);
        return;
      }
      real S1 = 0, S0 = 0;
      if (!incoef) newton_step(b, v, g, S1, S0);
      if (k >= 2 && iterations_end(k, iter, L, Lprev, S1, S0, conv)) break;
      Lprev = L;
      evaluate(L);
    }
    // The estimates, choice by choice.
    set_result(rs_llf, L);
    XLSCOM.XMAXL = L;
    const int dfr = K - (c - 1);
    const real LR = std::max(real(0), -2 * (L0 - L));
    if (print) {
      print_line("");
      print_line(std::string(33, ' ') + "ASYMPTOTIC");
      print_line(" VARIABLE    ESTIMATED      STANDARD     T-RATIO");
      print_line("   NAME     COEFFICIENT       ERROR");
    }
    for (int j = 1; j < c; ++j) {
      if (print) print_line(" CHOICE" + ed::I(j, 3));
      for (int a = 1; a <= m; ++a) {
        const int r = (j - 1) * m + a;
        const real vr = v[packed_at(r, r)];
        const real se = vr > 0 ? sqrt(vr) : 0;
        store(kstd, r, se);
        store(ktrat, r, se > 0 ? b[r - 1] / se : 0);
        if (!print) continue;
        if (!(vr > 0))
          print_line(" ...WARNING..NEGATIVE VARIANCE ON VARIABLE" + ed::I(r, 4) + "     " +
                     G(vr, 13, 5));
        else
          print_line(std::string(" ").append(ed::A(ref_name8(VLIST(a)), 8)) + "    " +
                     G(b[r - 1], 13, 5) + G(se, 13, 5) + G(b[r - 1] / se, 13, 5));
      }
    }
    for (int r = 1; r <= K; ++r) store(kcoefv, r, b[r - 1]);
    for (std::int64_t q = 1; q <= npk; ++q) store(kcovv, q, v[q - 1]);
    if (print) {
      print_line("");
      print_line(" LOG-LIKELIHOOD FUNCTION =" + G(L, 13, 5));
      if (constant && dfr > 0) {
        real cdf = 0;
        const real p = PCHI(LR, dfr, cdf);
        print_line(" LOG-LIKELIHOOD(0)  = " + G(L0, 13, 5));
        print_line(" LIKELIHOOD RATIO TEST  = " + G(LR, 14, 6) + "WITH" + ed::I(dfr, 6) +
                   "  D.F.   P-VALUE=" + ed::F(p, 8, 5));
        print_line(" MCFADDEN R-SQUARE        " + G(1 - L / L0, 14, 5));
      }
      // Hensher-Johnson table at the estimates.
      evaluate(L);
      hensher_johnson(hj, count, N);
    }
    // The choice blocks are no linear index that FCAST or TEST could use.
    est::withdraw();
    INPCOM.LKOD = cmd_logit;
  }
};

// One PROBIT, LOGIT or TOBIT command between its steps: the options read,
// the list, the sample and the output variables.
struct probit_call {
  int cmd = 0;
  bool probit = false, tobit = false;
  int choices = 2, nf = 0;
  std::int32_t dep = 0, wslot = 0;
  std::vector<real> typed;  // TOBIT's typed starting values
  bool typed_ok = true;
  std::vector<est::list_ref> cols;
  std::vector<int> rows;
  int nob = 0, K = 0, Kt = 0;
  std::int64_t mend = 0;
  std::int32_t kpred = 0, kindex = 0, kimr = 0, kstd = 0, ktrat = 0, kcoefv = 0, kcovv = 0;
  std::vector<real> b;
  bool incoef = false;
};

// The options and the list: regressors, the constant, the dependent
// variable last. False when the command ends here.
bool read_probit_command(probit_call& c) {
  const bool tobit = c.tobit;
  opt::begin(probit_options);
  set_sw(shared_opt::s_max, on(OSCOM.OMXX));
  set_sw(shared_opt::s_constant, true);
  set_sw(shared_opt::s_dump, on(OSCOM.ODMMP));
  set_sw(s_normaliz, true);
  iopt(shared_opt::i_beg) = DATCOM.IBEG;
  iopt(shared_opt::i_end) = DATCOM.IEND;
  iopt(i_iter) = 25;
  iopt(i_choices) = 2;
  iopt(i_piter) = 1;
  iopt(i_order) = 1;
  ropt(r_conv) = tobit ? VK_R(1e-8) : VK_R(0.001);
  ropt(r_lpdiv) = VK_R(2.25);
  OLSCOM(oc_llf) = T_;
  OLSCOM(oc_probit) = T_;
  for (int k : {oc_dlag, oc_lm, oc_ut, oc_nof, oc_dlflag}) OLSCOM(k) = F_;
  ADDCOM.KWT = 0;
  if (SCNCOM.NOPS > 0) {
    OPTION(probit_options);
    if (on(OCOM.ODONT)) return false;
  }
  if (sw(s_linlog)) set_sw(s_log, true);
  if (est::name_without_value(probit_options.names.words.data(), probit_options.n_name,
                              " ...ERROR..IN RIGHT HAND SIDE OF OPTION..", err_rhs))
    return false;
  // Choices: two for PROBIT; LOGIT with more is the multinomial logit.
  c.choices = c.probit || tobit ? 2 : std::max(2, static_cast<int>(iopt(i_choices)));

  const std::int32_t dep = VLIST(1), deplag = VLAG(1);
  c.dep = dep;
  const est::list_ref depref = est::decode_ref(dep, deplag);
  std::int64_t maxlag = depref.lag;
  bool invalid = depref.distribution != 0;
  for (int i = 2; i <= SCNCOM.NF; ++i) {
    const est::list_ref ri = est::decode_ref(VLIST(i), VLAG(i));
    if (ri.distribution != 0 || (VLIST(i) == dep && VLAG(i) == deplag)) invalid = true;
    maxlag = std::max(maxlag, ri.lag);
    VLIST(i - 1) = VLIST(i);
    VLAG(i - 1) = VLAG(i);
  }
  int nf = SCNCOM.NF;
  VLIST(nf) = est::constant_code();
  VLAG(nf) = 0;
  if (sw(shared_opt::s_constant)) ++nf;
  VLIST(nf) = dep;
  VLAG(nf) = deplag;
  c.nf = nf;
  // TOBIT's starting values follow the command: the K coefficients and the
  // scale h (nf values). They are taken off the input before any check can
  // end the command, so they are never run as a command line.
  if (tobit && sw(s_readsv) && nf >= 2) {
    c.typed.assign(static_cast<std::size_t>(nf), 0);
    std::vector<char> text(256);
    READIT_values(IOCOM.IN, text.data(), static_cast<int>(text.size()), c.typed.data(), nf);
    c.typed_ok = !on(OCOM.OEOF) && !on(OCOM.OERR);
    OCOM.OEOF = OCOM.OERR = F_;
  }
  // Only TOBIT reads starting values after its command; a values line after
  // PROBIT or LOGIT is read as the next command.
  if (!tobit && sw(s_readsv))
    print_line(std::string(" ...NOTE..OPTION READSV IS IGNORED BY ") +
               (c.probit ? "PROBIT" : "LOGIT"));
  if (invalid || nf < 2) {
    fail(" ...ERROR..INVALID LIST OF INDEPENDENT VARIABLES", c.cmd * 1000 + err_list);
    return false;
  }
  SCNCOM.NF = nf;
  SCNCOM.ND = dep;
  if (on(OSCOM.ODELL)) iopt(shared_opt::i_beg) += maxlag;
  if (given(n_weight)) {
    c.wslot = NAMLOC(nopt(n_weight));
    if (c.wslot <= 0) {
      fail(" ...ERROR..IN RIGHT HAND SIDE OF OPTION..WEIGHT", err_rhs);
      if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
      return false;
    }
  }
  copy_print_switches(sw(shared_opt::s_max), sw(shared_opt::s_dump), sw(s_pcov), sw(s_pcor),
                      sw(s_rstat), sw(shared_opt::s_list));
  LODCOM.MBEG = iopt(shared_opt::i_beg);
  return !on(OSCOM.OSCAN) && !on(OCOM.ODONT);
}

// The sample, the output variables, the starting coefficients of INCOEF and
// the space of the results. False when the command ends here.
bool prepare_probit_sample(probit_call& c) {
  const int nf = c.nf;
  LODCOM.MEND = iopt(shared_opt::i_end) == -999 ? DATCOM.IEND : iopt(shared_opt::i_end);
  if (!est::checked_list(nf, c.wslot, c.cmd * 1000 + err_no_data, c.cols)) return false;
  est::sample_rows in_use = est::rows_in_use(c.cols, LODCOM.MBEG, LODCOM.MEND);
  c.rows = std::move(in_use.obs);
  c.nob = static_cast<int>(c.rows.size());
  // The coefficients are counted in 64 bits: *CHOICES up to 2147483647
  // makes more of them than an int holds, and more than the observations.
  const std::int64_t K = std::int64_t(nf - 1) * (c.choices - 1);
  LODCOM.NOB = c.nob;
  GENCOM.NPARM = static_cast<std::int32_t>(
      std::min<std::int64_t>(K, std::numeric_limits<std::int32_t>::max()));
  if (c.nob - K < 1) {
    fail(" ...ERROR.." + ed::I(c.nob, 5) + " OBSERVATIONS IS NOT ENOUGH FOR ESTIMATION",
         err_too_few);
    return false;
  }
  c.K = static_cast<int>(K);
  // TOBIT has the scale after the coefficients.
  const int Kt = c.Kt = c.tobit ? c.K + 1 : c.K;

  // Output variables.
  OCOM.ONVAR = T_;
  c.mend = LODCOM.MEND;
  c.kpred = make_output(shared_opt::n_predict, vt_data, c.mend, 1);
  c.kindex = make_output(n_index, vt_data, c.mend, 1);
  c.kimr = make_output(n_imratio, vt_data, c.mend, 1);
  c.kstd = make_output(shared_opt::n_stderr, vt_matrix, Kt, 1);
  c.ktrat = make_output(shared_opt::n_tratio, vt_matrix, Kt, 1);
  c.kcoefv = make_output(n_coef, vt_matrix, Kt, 1);
  c.kcovv = make_output(n_covar, vt_symmetric, std::int64_t(Kt) * (Kt + 1) / 2, Kt);
  if (on(OCOM.ODONT) || !on(OCOM.ONVAR)) return false;
  if (!c.typed_ok) {
    fail(" ...ERROR..STARTING VALUES FOR READSV NOT READ", c.cmd * 1000 + err_readsv);
    return false;
  }
  c.b.assign(static_cast<std::size_t>(Kt), 0);
  c.incoef = given(n_incoef);
  if (c.incoef) {
    const std::int32_t slot = NAMLOC(nopt(n_incoef));
    if (slot <= 0 || !data_store::has_storage(slot) || data_store::length_of(slot) < Kt) {
      fail(" ...ERROR..IN RIGHT HAND SIDE OF OPTION..INCOEF", err_rhs);
      return false;
    }
    for (int j = 1; j <= Kt; ++j) c.b[static_cast<std::size_t>(j - 1)] = data_store::get(slot, j);
    iopt(i_iter) = 1;
  }
  ADDCOM.KSTD = c.kstd;
  ADDCOM.KTRAT = c.ktrat;
  ADDCOM.KPRED = 0;
  ADDCOM.KRES = 0;
  std::int64_t pos =
      est::place_results(ADDCOM.LASADD + 1, Kt, std::int64_t(Kt) * (Kt + 1) / 2, c.kcoefv, c.kcovv);
  ADDCOM.KTEST = pos;
  ADDCOM.NEED = pos + 2 * (nf + 1);
  if (ADDCOM.NEED >= ADDCOM.MAXADD) {
    NOCORE();
    return false;
  }
  PARMSG();
  INPCOM.LKOD = c.cmd;
  return true;
}

void run_tobit(const probit_call& c, est::data_matrix& dm) {
  tobit_setup ts;
  ts.dm = &dm;
  ts.rows = c.rows;
  ts.nf = c.nf;
  ts.weighted = c.wslot > 0;
  ts.normaliz = sw(s_normaliz);
  ts.upper = sw(s_upper);
  ts.negative = sw(s_negative);
  ts.dump = sw(shared_opt::s_dump);
  ts.incoef = c.incoef;
  ts.iter = iopt(i_iter);
  ts.piter = iopt(i_piter);
  ts.conv = ropt(r_conv);
  ts.limit = ropt(r_limit);
  ts.kpred = c.kpred;
  ts.kindex = c.kindex;
  ts.mend = c.mend;
  ts.b = c.b;
  ts.readsv = !c.typed.empty() && !c.incoef;
  ts.typed = c.typed;
  // A Tobit that ends before publishing leaves no result behind.
  const std::int64_t ktest = ADDCOM.KTEST;
  est::withdraw();
  ADDCOM.KTEST = ktest;
  TOBIT(ts);
  if (est::last_estimation().command != cmd_tobit) est::withdraw();
}

// The two-choice probit or logit from the loaded rows: the outcome
// counts, the Newton iterations, the final pass over the rows, the printed
// estimates and fit, and the published result.
struct binary_estimation {
  const probit_call& c;
  binary_model m;
  int K = 0, nf = 0, nob = 0;
  bool print = false, constant = false;
  int dfr = 0;
  std::string depname;
  std::vector<real> xbar, xvar;
  // Outcomes: weighted counts and the sums and cross products at each.
  real N = 0, N1 = 0, N0 = 0;
  std::vector<real> s1, s0, c1, c0;
  real L0 = 0, p = 0, naive = 0;
  // The estimates: coefficients, the inverted negative Hessian, the
  // log-likelihood at them.
  std::vector<real> b, Hinv;
  real L = 0;
  bool perfect = false;
  int k = 0;
  // The final pass over the rows.
  real cell[2][2] = {{0, 0}, {0, 0}};  // [actual][predicted]
  real hj[2][2] = {{0, 0}, {0, 0}};
  real wrong = 0, ssr = 0, wssr = 0, ssp = 0, sumP = 0;
  std::vector<real> D, index, index_prob;
  real zbar = 0, Pbar = 0, scale = 0;

  explicit binary_estimation(const probit_call& call) : c(call) {}

  real prob(real t) const { return c.probit ? CDFNOR(t) : logistic(t); }

  bool load(est::data_matrix& dm);
  bool iterate();
  void perfect_fit_links() const;
  void final_pass();
  void print_estimates() const;
  void print_fit() const;
  void publish();
};

// The rows of the model, the means and variations of the list, the
// outcome counts. False when a dependent value is illegal or constant.
bool binary_estimation::load(est::data_matrix& dm) {
  K = c.K;
  nf = c.nf;
  nob = c.nob;
  b = c.b;
  m.probit = c.probit;
  m.K = K;
  m.obs = c.rows;
  m.xv.reset(new real[static_cast<std::size_t>(nob) * static_cast<std::size_t>(K)]);
  m.y.resize(static_cast<std::size_t>(nob));
  m.w.assign(static_cast<std::size_t>(nob), 1);
  xbar.assign(static_cast<std::size_t>(nf + 1), 0);
  xvar = xbar;
  const real xmiss = XLSCOM.XMISS;
  for (int i = 1; i <= nob; ++i) {
    for (int j = 1; j <= K; ++j)
      m.xv[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(K) + (j - 1)] = dm.at(i, j);
    m.y[i - 1] = dm.at(i, nf);
    if (c.wslot > 0) {
      const real wi = dm.at(i, nf + 1);
      m.w[i - 1] = on(OSCOM.OSMISS) && wi == xmiss ? 0 : wi;
    }
    for (int j = 1; j <= nf; ++j) xbar[j - 1] = radd(xbar[j - 1], dm.at(i, j) / nob);
  }
  for (int i = 1; i <= nob; ++i)
    for (int j = 1; j <= nf; ++j) {
      const real d = rsub(dm.at(i, j), xbar[j - 1]);
      xvar[j - 1] = radd_mul(xvar[j - 1], d, d);
    }
  if (c.wslot > 0 && sw(s_normaliz)) {
    real s = 0;
    for (real wi : m.w) s += wi;
    const real mean = s / nob;
    if (mean > 0)
      for (real& wi : m.w) wi /= mean;
  }
  print = on(OCOM.OPUT);
  constant = sw(shared_opt::s_constant);
  dfr = nf - 2;
  depname = ref_name8(c.dep);
  if (print) {
    print_line(" " + ed::A(c.probit ? "PROBIT" : "LOGIT", 6) +
               " ANALYSIS     DEPENDENT VARIABLE =" + ed::A(depname, 8) +
               " CHOICES =" + ed::I(2, 3));
    if (ropt(r_lowresp) + ropt(r_upresp) > 0) {
      print_line(" PROPORTION NATURAL NONRESPONSE =" + ed::F(ropt(r_lowresp), 10, 7));
      print_line(" PROPORTION NATURAL RESPONSE =" + ed::F(ropt(r_upresp), 10, 7));
    }
  }
  const std::int64_t npk = std::int64_t(K) * (K + 1) / 2;
  int u1 = 0, u0 = 0;
  bool illegal = false;
  s1.assign(static_cast<std::size_t>(K), 0);
  s0 = s1;
  c1.assign(static_cast<std::size_t>(npk), 0);
  c0 = c1;
  for (int i = 0; i < nob; ++i) {
    const real yi = m.y[i], wi = m.w[i];
    if (yi != 0 && yi != 1) {
      print_line(" ...ERROR..OB NO." + ed::I(c.rows[i], 5) + " HAS ILLEGAL DEP. VAR." +
                 G(yi, 15, 8));
      set_err(err_illegal);
      illegal = true;
      continue;
    }
    auto& s = yi == 1 ? s1 : s0;
    auto& cp = yi == 1 ? c1 : c0;
    const real* xi = m.x(i);
    for (int a = 0; a < K; ++a) {
      s[a] = radd_mul(s[a], wi, xi[a]);
      const real wx = rmul(wi, xi[a]);
      real* ca = &cp[packed_at(1, a + 1)];
      for (int d = 0; d <= a; ++d) ca[d] = radd_mul(ca[d], wx, xi[d]);
    }
    (yi == 1 ? N1 : N0) += wi;
    ++(yi == 1 ? u1 : u0);
    N += wi;
  }
  if (illegal) {
    OCOM.ODONT = T_;
    return false;
  }
  if (print) {
    if (c.wslot > 0) {
      print_line("   UNWEIGHTED COUNTS");
      print_line(ed::F(u0 + u1, 10, 0) + " TOTAL OBSERVATIONS");
      print_line(ed::F(u1, 10, 0) + " OBSERVATIONS AT ONE");
      print_line(ed::F(u0, 10, 0) + " OBSERVATIONS AT ZERO");
      print_line("");
      print_line("   WEIGHTED COUNTS");
    }
    print_line(ed::F(N, 10, 0) + " TOTAL OBSERVATIONS");
    print_line(ed::F(N1, 10, 0) + " OBSERVATIONS AT ONE");
    print_line(ed::F(N0, 10, 0) + " OBSERVATIONS AT ZERO");
    print_line(ed::I(iopt(i_iter), 5) + " MAXIMUM ITERATIONS");
    print_line(" CONVERGENCE TOLERANCE =" + ed::F(ropt(r_conv), 7, 5));
  }
  if (N1 <= 0 || N0 <= 0) {
    fail(" ...ERROR..DEPENDENT VARIABLE IS A CONSTANT", err_constant);
    return false;
  }
  p = N1 / N;
  L0 = N1 * log(p) + (N - N1) * log(1 - p);
  if (print) {
    print_line(" LOG OF LIKELIHOOD WITH CONSTANT TERM ONLY =  " + G(L0, 13, 5));
    print_line(" BINOMIAL  ESTIMATE = " + ed::F(p, 6, 4));
  }
  naive = std::max(p, 1 - p);
  return true;
}

// Starting values and the Newton iterations (LOPRO: a logit stage first,
// whose estimates divided by LPDIV start the probit). False when the
// Hessian cannot be inverted or the model blows up.
bool binary_estimation::iterate() {
  const std::int64_t npk = std::int64_t(K) * (K + 1) / 2;
  const bool probit = c.probit, incoef = c.incoef;
  const int piter = print ? iopt(i_piter) : 0;
  std::vector<real> g(static_cast<std::size_t>(K), 0), H(static_cast<std::size_t>(npk), 0);
  L = L0;
  const bool lopro = probit && sw(s_lopro) && !incoef;
  if (lopro) m.probit = false;
  if (incoef) {
    if (!m.evaluate(b, L, g, H, perfect)) {
      OCOM.ODONT = T_;
      set_err(err_blown_up);
      return false;
    }
  } else if (probit && !lopro) {
    const probit_lines pl = INVNRM(N0 / N, ropt(r_lowresp), ropt(r_upresp));
    for (std::int64_t q = 0; q < npk; ++q) H[q] = -(pl.b0 * c0[q] + pl.b1 * c1[q]);
    for (int j = 0; j < K; ++j) g[j] = pl.a0 * s0[j] + pl.a1 * s1[j];
  } else {
    if (constant) b[static_cast<std::size_t>(K - 1)] = log(p / (1 - p));
    for (std::int64_t q = 0; q < npk; ++q) H[q] = p * (1 - p) * (c0[q] + c1[q]);
    for (int j = 0; j < K; ++j) g[j] = (1 - p) * s1[j] - p * s0[j];
  }
  const real conv = ropt(r_conv);
  k = incoef ? 1 : 0;
  real Lprev = L;
  auto names_row = [](const std::vector<real>& v) {
    std::string line = " ";
    for (std::size_t j = 0; j < v.size(); ++j) {
      line += G(v[j], 12, 5);
      if ((j + 1) % 6 == 0 || j + 1 == v.size()) {
        print_line(line);
        line.assign(1, ' ');
      }
    }
  };
  auto iteration_line = [](int it, real l) {
    print_line(" ITERATION" + ed::I(it, 3) + "      LOG OF LIKELIHOOD FUNCTION = " + G(l, 13, 5));
  };
  // The results of the logit stage of LOPRO.
  auto logit_stage = [&](const std::vector<real>& bl, const std::vector<real>& vl, real Ll) {
    if (!print) return;
    print_line("");
    print_line(std::string(10, ' ') + "MAXIMUM LIKELIHOOD ESTIMATES");
    print_line(std::string(46, ' ') + "ASYMPTOTIC");
    print_line(std::string(19, ' ') + "ESTIMATES      STANDARD ERRORS    T-RATIOS");
    for (int j = 0; j < K; ++j) {
      const real vj = vl[packed_at(j + 1, j + 1)];
      const std::string name = ed::A(ref_name8(VLIST(j + 1)), 8);
      if (!(vj > 0))
        print_line(" ...WARNING..NEGATIVE VARIANCE ON VARIABLE " + name + "     " + G(vj, 13, 5));
      else
        print_line(" " + name + "      " + G(bl[j], 15, 5) + G(sqrt(vj), 15, 5) + "     " +
                   G(bl[j] / sqrt(vj), 15, 5));
    }
    const real lr = std::max(real(0), -2 * (L0 - Ll));
    if (constant && dfr > 0) {
      print_line("");
      print_line("");
      print_line("      LIKELIHOOD RATIO TEST- CHI SQUARE" + G(lr, 14, 6) + " WITH " +
                 ed::I(dfr, 6) + " D.F.");
    }
    if (sw(shared_opt::s_dump)) {
      const real r1 = 1 - exp(-lr / N), r2 = 1 - exp(2 * L0 / N);
      print_line(" PSEUDO R-SQUARE -      " + G(r1, 18, 4) + "  MAX." + G(r2, 18, 4));
      print_line(" PSEUDO R - SQUARE FOR MODEL     " + G(r1 / r2, 18, 5));
    }
    print_line("");
    print_line(" PROBIT ANALYSIS STARTING FROM LOGIT ESTIMATES");
  };
  for (int stage = lopro ? 1 : 2; stage <= 2; ++stage) {
    if (stage == 2 && lopro) {
      logit_stage(b, Hinv, L);
      for (real& bj : b) bj /= ropt(r_lpdiv);
      m.probit = true;
      // The first probit step is judged against the probit's own start,
      // not against the logit likelihood.
      m.evaluate(b, L, g, H, perfect);
      Lprev = L;
    }
    for (;;) {
      if (piter != 0 && k % piter == 0) iteration_line(k, L);
      ++k;
      Hinv = H;
      int fault = 0;
      if (PCHINV(Hinv.data(), K, fault) != 0) {
        const int row = std::max(1, std::abs(fault));
        INVERR(row);
        if (sw(shared_opt::s_dump)) est::MDUMP(H, K, est::mdump_plain, {}, "DUMP AFTER INVERSION");
        print_line(
            " ...WARNING..THIS IS PROBABLY DUE TO PERFECT MULTICOLLINEARITY  WITH VARIABLE " +
            ed::A(ref_name8(VLIST(std::min(row, K))), 8));
        OCOM.ODONT = T_;
        set_err(c.cmd * 1000 + err_singular);
        return false;
      }
      real S1 = 0, S0 = 0;
      const std::vector<real> before = b;
      if (!incoef) newton_step(b, Hinv, g, S1, S0);
      if (piter != 0 && k % piter == 0) {
        print_line(" ITERATION" + ed::I(k, 3) + " ESTIMATES");
        names_row(b);
      }
      if (k >= 2 && iterations_end(k, iopt(i_iter), L, Lprev, S1, S0, conv)) break;
      Lprev = L;
      // A logit step that lowers the log-likelihood, or drives a probability
      // to 0 or 1 against the outcome, overshoots the maximum: it is halved
      // until it raises the log-likelihood. Full steps that raise it are
      // kept as they are. Lprev is the log-likelihood at the point before
      // the step from the second iteration on, and at the start when the
      // logit starts from the constant-only estimate.
      const bool halving = !m.probit && !incoef && (k >= 2 || constant);
      bool valid = m.evaluate(b, L, g, H, perfect, !halving);
      for (int h = 0; halving && h < max_halvings && (!valid || L < Lprev); ++h) {
        for (int a = 0; a < K; ++a) b[a] = before[a] + (b[a] - before[a]) / 2;
        valid = m.evaluate(b, L, g, H, perfect, false);
      }
      if (!valid && halving) m.evaluate(b, L, g, H, perfect, true);
      if (!valid) {
        OCOM.ODONT = T_;
        set_err(err_blown_up);
        return false;
      }
      if (perfect && piter != 0 && k % piter == 0) print_line(" ..PERFECT FIT");
    }
  }
  if (print && piter != 1) {
    if (perfect) print_line(" ..PERFECT FIT");
    iteration_line(k, L);
    print_line(" ITERATION" + ed::I(k, 3) + " ESTIMATES");
    names_row(b);
  }
  return true;
}

// A perfect fit: the regressors whose values at zero and one do not
// overlap.
void binary_estimation::perfect_fit_links() const {
  for (int j = 0; j < K; ++j) {
    if (VLIST(j + 1) == est::constant_code()) continue;
    real lo0 = VK_R(9.9e31), hi0 = VK_R(-9.9e31), lo1 = lo0, hi1 = hi0;
    for (int i = 0; i < nob; ++i) {
      const real v = m.x(i)[j];
      if (m.y[i] == 1) {
        lo1 = std::min(lo1, v);
        hi1 = std::max(hi1, v);
      } else {
        lo0 = std::min(lo0, v);
        hi0 = std::max(hi0, v);
      }
    }
    if (hi0 < lo1 || lo0 > hi1)
      print_line(" PERFECT FIT DUE TO EXACT LINK BETWEEN " + ref_name8(VLIST(j + 1)) + " AND " +
                 depname);
  }
}

// The rows at the estimates: the prediction table, the squared residuals,
// the aggregate derivatives, the index (and inverse Mills ratios), then the
// scale factor at the means.
void binary_estimation::final_pass() {
  const bool logx = sw(s_log);
  D.assign(static_cast<std::size_t>(K), 0);
  index.resize(static_cast<std::size_t>(nob));
  index_prob.resize(static_cast<std::size_t>(nob));
  const real ex = machine().exlim;
  for (int i = 0; i < nob; ++i) {
    const real* xi = m.x(i);
    real t = 0;
    for (int j = 0; j < K; ++j) t = radd_mul(t, xi[j], b[j]);
    const int pred = t >= 0 ? 1 : 0;
    const real P = prob(t), yi = m.y[i], wi = m.w[i];
    const int act = yi == 1 ? 1 : 0;
    cell[act][pred] += wi;
    if (act != pred) wrong += wi;
    const real e = rsub(yi, P), we2 = rmul(rmul(wi, e), e), Q = rsub(VK_R(1.0), P);
    ssr = radd(ssr, we2);
    if (P > 0 && P < 1) wssr = radd(wssr, we2 / rmul(P, Q));
    const real ep = rsub(yi, p);
    ssp = radd_mul(ssp, rmul(wi, ep), ep);
    sumP = radd_mul(sumP, wi, P);
    hj[act][1] = radd_mul(hj[act][1], wi, P);
    hj[act][0] = radd_mul(hj[act][0], wi, Q);
    const real dt = c.probit ? density(t) : 0;
    const real wf = rmul(wi, c.probit ? dt : rmul(P, Q));
    for (int j = 0; j < K; ++j) {
      const real wfb = rmul(wf, b[j]);
      D[j] = radd(D[j], logx ? wfb : rmul(wfb, xi[j]));
    }
    index[static_cast<std::size_t>(i)] = std::clamp(t, -ex, ex);
    // The published probabilities are those at the clamped index: the same
    // as P unless the clamp moved it.
    index_prob[static_cast<std::size_t>(i)] =
        index[static_cast<std::size_t>(i)] == t ? P : prob(index[static_cast<std::size_t>(i)]);
    if (c.kimr > 0) store(c.kimr, c.rows[i], (c.probit ? dt : density(t)) / (yi + P - 1));
  }
  zbar = 0;
  for (int j = 0; j < K; ++j) zbar += xbar[j] * b[j];
  Pbar = prob(zbar);
  scale = c.probit ? exp(-zbar * zbar / 2) / VK_R(2.506628274631)
                   : exp(std::clamp(zbar, -ex, ex)) / ((1 + exp(std::clamp(zbar, -ex, ex))) *
                                                       (1 + exp(std::clamp(zbar, -ex, ex))));
}

// The estimates with their elasticities, then the marginal effects at the
// typical case.
void binary_estimation::print_estimates() const {
  const bool logx = sw(s_log);
  const real ex = machine().exlim;
  // Covariance: the inverted negative Hessian.
  const std::vector<real>& v = Hinv;
  if (logx) {
    print_line("");
    print_line(" ELASTICITIES ASSUME LOG-TRANSFORMED VARIABLES");
  }
  print_line("");
  print_line(std::string(33, ' ') + "ASYMPTOTIC" + std::string(25, ' ') + "WEIGHTED");
  print_line(" VARIABLE    ESTIMATED      STANDARD     T-RATIO    ELASTICITY      AGGREGATE");
  print_line("   NAME     COEFFICIENT       ERROR                  AT MEANS      ELASTICITY");
  for (int j = 0; j < K; ++j) {
    const real vj = v[packed_at(j + 1, j + 1)];
    if (!(vj > 0)) {
      print_line(" ...WARNING..NEGATIVE VARIANCE ON VARIABLE" + ed::I(j + 1, 4) + "     " +
                 G(vj, 13, 5));
      continue;
    }
    const real se = sqrt(vj);
    const real xb = logx ? 1 : xbar[j];
    const real el =
        c.probit ? (Pbar != 0 ? density(zbar) * b[j] * xb / Pbar : 0) : (1 - Pbar) * b[j] * xb;
    print_line(" " + ed::A(ref_name8(VLIST(j + 1)), 8) + "    " + G(b[j], 13, 5) + G(se, 13, 5) +
               G(b[j] / se, 13, 5) + G(el, 13, 5) + G(D[j] / sumP, 13, 5));
  }
  print_line("");
  print_line(" SCALE FACTOR = " + G(scale, 13, 5));
  // Marginal effects at the typical case.
  std::vector<real> typical(static_cast<std::size_t>(K));
  std::vector<bool> dummy(static_cast<std::size_t>(K), false);
  bool any_dummy = false, all_dummy = true;
  for (int j = 0; j < K; ++j) {
    typical[j] = xbar[j];
    if (VLIST(j + 1) == est::constant_code()) continue;
    bool is01 = true;
    real w0 = 0, w1 = 0;
    for (int i = 0; i < nob; ++i) {
      const real xv = m.x(i)[j];
      if (fabs(xv) <= VK_R(1e-12))
        w0 += m.w[i];
      else if (fabs(xv - 1) <= VK_R(1e-12))
        w1 += m.w[i];
      else
        is01 = false;
    }
    dummy[j] = is01;
    if (is01) {
      typical[j] = w0 < w1 + 1 ? 1 : 0;
      any_dummy = true;
    } else {
      all_dummy = false;
    }
  }
  if (logx && !all_dummy) {
    print_line("");
    print_line("  MARGINAL EFFECTS ASSUME ALL VARIABLES ARE LOG-TRANSFORMED");
    print_line("  (EXCEPT DUMMY VARIABLES)");
  }
  print_line("");
  if (!any_dummy) {
    print_line(" VARIABLE      MARGINAL    VARIABLE");
    print_line("   NAME         EFFECT       MEANS");
  } else {
    print_line(" VARIABLE      MARGINAL      ----- PROBABILITIES FOR A TYPICAL CASE -----");
    print_line("   NAME         EFFECT        CASE         X=0          X=1        MARGINAL");
    print_line(std::string(29, ' ') + "VALUES" + std::string(33, ' ') + "EFFECT");
  }
  for (int j = 0; j < K; ++j) {
    real me = scale * b[j];
    if (logx && !dummy[j]) {
      real s = 0, sw8 = 0;
      for (int i = 0; i < nob; ++i) {
        s += m.w[i] * exp(std::clamp(m.x(i)[j], -ex, ex));
        sw8 += m.w[i];
      }
      if (s != 0) me /= s / sw8;
    }
    std::string line(" ");
    line.append(ed::A(ref_name8(VLIST(j + 1)), 8)).append("    ");
    line.append(G(me, 13, 5)).append(G(typical[j], 13, 5));
    if (dummy[j]) {
      std::vector<real> xc = typical;
      real z0 = 0, z1 = 0;
      xc[j] = 0;
      for (int a = 0; a < K; ++a) z0 += xc[a] * b[a];
      xc[j] = 1;
      for (int a = 0; a < K; ++a) z1 += xc[a] * b[a];
      const real p0 = prob(z0), p1 = prob(z1);
      line += G(p0, 13, 5) + G(p1, 13, 5) + G(p1 - p0, 13, 5);
    }
    print_line(line);
  }
}

// Fit statistics and the prediction tables. Without a constant the
// constant-only model is not nested in the fitted one: the
// likelihood-ratio test is not made. A fit no better than the constant
// alone can leave LR a rounding error below zero.
void binary_estimation::print_fit() const {
  const real LR = std::max(real(0), -2 * (L0 - L));
  real cdf = 0;
  const real pval = constant && dfr > 0 ? PCHI(LR, dfr, cdf) : 0;
  const real mcf = 1 - L / L0;
  const real adj = 1 - (L / (N - K)) / (L0 / (N - 1));
  const real fval = mcf >= 1 ? VK_R(1e20) : (mcf / dfr) / ((1 - mcf) / K);
  const real maddala = 1 - exp(-LR / N);
  const real cragg = maddala / (1 - exp(2 * L0 / N));
  const real estrella = 1 - pow(L / L0, -2 * L0 / N);
  const real chow = 1 - ssr / ssp;
  print_line("");
  print_line(" LOG-LIKELIHOOD FUNCTION =" + G(L, 13, 5));
  if (constant) {
    print_line(" LOG-LIKELIHOOD(0)  = " + G(L0, 13, 5));
    if (dfr > 0)
      print_line(" LIKELIHOOD RATIO TEST  = " + G(LR, 14, 6) + "WITH" + ed::I(dfr, 6) +
                 "  D.F.   P-VALUE=" + ed::F(pval, 8, 5));
  }
  print_line("");
  print_line(" ESTRELLA R-SQUARE        " + G(estrella, 14, 5));
  print_line(" MADDALA R-SQUARE     " + G(maddala, 18, 5));
  print_line(" CRAGG-UHLER R-SQUARE " + G(cragg, 18, 5));
  print_line(" MCFADDEN R-SQUARE        " + G(mcf, 14, 5));
  print_line("      ADJUSTED FOR DEGREES OF FREEDOM     " + G(adj, 14, 5));
  print_line("      APPROXIMATELY F-DISTRIBUTED " + G(fval, 14, 5) + "  WITH   " + ed::I(dfr, 6) +
             "  AND" + ed::I(K, 6) + "  D.F.");
  print_line(" CHOW R-SQUARE            " + G(chow, 14, 5));
  print_line("");
  print_line(std::string(10, ' ') + "PREDICTION SUCCESS TABLE");
  print_line(std::string(24, ' ') + "ACTUAL");
  print_line(std::string(18, ' ') + "0" + std::string(13, ' ') + "1");
  print_line(std::string(11, ' ') + "0" + ed::F(cell[0][0], 8, 0) + std::string(6, ' ') +
             ed::F(cell[1][0], 8, 0));
  print_line(" PREDICTED 1" + ed::F(cell[0][1], 8, 0) + std::string(6, ' ') +
             ed::F(cell[1][1], 8, 0));
  const real right = N - wrong;
  print_line("");
  print_line(" NUMBER OF RIGHT PREDICTIONS =    " + G(right, 12, 3));
  print_line(" PERCENTAGE OF RIGHT PREDICTIONS = " + G(right / N, 14, 5));
  print_line(" NAIVE MODEL PERCENTAGE OF RIGHT PREDICTIONS = " + G(naive, 14, 5));
  if (right / N < naive)
    print_line(" ...NOTE..YOUR PERCENTAGE OF RIGHT PREDICTIONS IS WORSE THAN THE NAIVE MODEL");
  print_line("");
  print_line(" EXPECTED OBSERVATIONS AT 0  = " + ed::F(N - sumP, 12, 1) +
             "   OBSERVED = " + ed::F(N0, 8, 1));
  print_line(" EXPECTED OBSERVATIONS AT 1  = " + ed::F(sumP, 12, 1) +
             "   OBSERVED = " + ed::F(N1, 8, 1));
  print_line(" SUM OF SQUARED \"RESIDUALS\" =       " + G(ssr, 14, 5));
  print_line(" WEIGHTED SUM OF SQUARED \"RESIDUALS\" = " + G(wssr, 14, 5));
  hensher_johnson({{hj[0][0], hj[0][1]}, {hj[1][0], hj[1][1]}}, {N0, N1}, N);
}

// The result: published, then the common printer and the PREDICT and
// INDEX variables.
void binary_estimation::publish() {
  est::estimation_result res = est::result_of(c.cmd, K,
                                              {.n = N,
                                               .df = N - K,
                                               .sse = ssr,
                                               .sst = xvar[static_cast<std::size_t>(nf - 1)],
                                               .seplot = 1,
                                               .llf = L,
                                               .b = b,
                                               .v = Hinv,
                                               .xbar = xbar,
                                               .xvar = xvar,
                                               .obs = c.rows,
                                               .y = m.y,
                                               .e = index},
                                              nf);
  res.weighted = c.wslot > 0;
  res.rsquare = false;
  XLSCOM.XMAXL = L;
  OLSCOM(oc_dn) = T_;
  for (int k2 : {oc_gf, oc_loglog, oc_loglin, oc_linlog, oc_mulsig}) OLSCOM(k2) = F_;
  est::publish(std::move(res));
  OLSOUT(est::last_estimation());
  set_result(rs_llf, L);
  std::vector<real> p(index.size());
  for (std::size_t i = 0; i < index.size(); ++i)
    p[i] = c.probit ? index_prob[i] : std::max(VK_R(1e-36), index_prob[i]);
  est::store_series(c.kindex, c.mend, c.rows, index);
  est::store_series(c.kpred, c.mend, c.rows, p);
  INPCOM.LKOD = c.cmd;
}

}  // namespace

void PROBC() {
  trace_if("PROBC");
  if (SCNCOM.NF < 1) return;
  // The limited-dependent-variable mode of the common printer lasts for this
  // command only: an estimator after it that leaves the switch alone (2SLS,
  // SYSTEM) would otherwise print its header and nothing else.
  struct limited_mode_end {
    ~limited_mode_end() { OLSCOM(oc_probit) = F_; }
  } end_limited_mode;
  probit_call c;
  c.cmd = INPCOM.IKOD;
  c.probit = c.cmd == cmd_probit;
  c.tobit = c.cmd == cmd_tobit;
  if (!read_probit_command(c) || !prepare_probit_sample(c)) return;

  est::data_matrix dm;
  if (!dm.LOADTT(c.cols, c.rows, 0)) return;
  if (c.tobit) {
    run_tobit(c, dm);
    return;
  }
  if (c.choices > 2) {
    multinomial_logit ml{dm,
                         c.rows,
                         c.nf,
                         c.choices,
                         c.wslot > 0,
                         sw(s_normaliz),
                         iopt(i_iter),
                         iopt(i_piter),
                         ropt(r_conv),
                         c.incoef,
                         sw(shared_opt::s_constant)};
    ml.run(c.b, c.kstd, c.ktrat, c.kcoefv, c.kcovv);
    return;
  }

  binary_estimation be(c);
  if (!be.load(dm) || !be.iterate()) return;
  if (be.perfect && be.print) be.perfect_fit_links();
  be.final_pass();
  set_result(res_val1, be.scale);
  set_result(rs_llf, be.L);
  XLSCOM.XMAXL = be.L;
  if (be.print) {
    be.print_estimates();
    be.print_fit();
  }
  be.publish();
}

}  // namespace vk

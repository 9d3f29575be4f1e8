// TOBIT: the censored regression y = max(x'b + e, L) (min under UPPER) with
// normal errors, estimated by Newton steps on the log-likelihood in the
// normalised parameters a = b/s, h = 1/s from linearised starting values;
// the estimates with their elasticities, the published result and the
// observation table of TOBP, which FCAST also uses.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/limdep/limdep.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/least_squares_core.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/report/fit_report.hpp"
#include "engine/estimation/result_filler.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/utilities.hpp"

namespace vk {
namespace {

constexpr int err_no_limit = 57012, err_all_limit = 57013, err_iterations = 57014,
              err_singular = 57017;

std::string G(real x, int w, int d) { return ed::G(x, w, d); }

// Inverts the packed matrix a of order n in place; a failure is reported
// and ends the command.
bool inverted(std::vector<real>& a, int n) {
  int fault = 0;
  if (PCHINV(a.data(), n, fault) == 0) return true;
  INVERR(std::max(1, std::abs(fault)));
  OCOM.ODONT = T_;
  set_err(err_singular);
  return false;
}

real density(real z) { return VK_R(0.3989422804014) * exp(std::max(-z * z / 2, -machine().exlim)); }

// Values printed a fixed number to a line after a lead.
void rows_of(const std::vector<real>& v, std::size_t per, const std::string& lead, int w, int d) {
  std::string line = lead;
  for (std::size_t j = 0; j < v.size(); ++j) {
    line += G(v[j], w, d);
    if ((j + 1) % per == 0 || j + 1 == v.size()) {
      print_line(line);
      line = lead;
    }
  }
}

// One pass of the likelihood in (a, h): the gradient g and the negative
// Hessian H (packed, order K + 1).
struct tobit_model {
  int K = 0;
  std::vector<std::vector<real>> x;  // rows (negated under UPPER)
  std::vector<real> y, w;
  std::vector<bool> at_limit;
  real L = 0;

  void derivatives(const std::vector<real>& b, std::vector<real>& g, std::vector<real>& H) const {
    const int Kh = K + 1;
    const real h = b[static_cast<std::size_t>(K)];
    std::fill(g.begin(), g.end(), 0);
    std::fill(H.begin(), H.end(), 0);
    real n1 = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
      const auto& xi = x[i];
      real xa = 0;
      for (int j = 0; j < K; ++j) xa += xi[j] * b[j];
      const real wi = w[i];
      if (!at_limit[i]) {
        const real r = h * y[i] - xa;
        n1 += wi;
        for (int a = 0; a < K; ++a) {
          g[a] += wi * r * xi[a];
          for (int c = 0; c <= a; ++c) H[packed_at(c + 1, a + 1)] += wi * xi[a] * xi[c];
          H[packed_at(a + 1, Kh)] -= wi * xi[a] * y[i];
        }
        g[K] -= wi * r * y[i];
        H[packed_at(Kh, Kh)] += wi * y[i] * y[i];
      } else {
        const real z = xa - h * L;
        const real u = std::max(upper_tail(z), VK_R(1e-10));
        const real lam = density(z) / u, c2 = wi * lam * (lam - z);
        for (int a = 0; a < K; ++a) {
          g[a] -= wi * lam * xi[a];
          for (int c = 0; c <= a; ++c) H[packed_at(c + 1, a + 1)] += c2 * xi[a] * xi[c];
          H[packed_at(a + 1, Kh)] -= c2 * xi[a] * L;
        }
        g[K] += wi * lam * L;
        H[packed_at(Kh, Kh)] += c2 * L * L;
      }
    }
    g[K] += n1 / h;
    H[packed_at(Kh, Kh)] += n1 / (h * h);
  }

  static real upper_tail(real z) { return CDFNOR(-z); }
};

}  // namespace

real TOBP(const std::vector<std::vector<real>>& x, const std::vector<real>& y,
          const std::vector<real>& w, const std::vector<int>& obs, const std::vector<real>& b,
          real limit, bool upper, bool negative, bool list, std::int32_t kpred,
          std::int32_t kindex) {
  trace_if("TOBP");
  const bool print = on(OCOM.OPUT);
  const int K = static_cast<int>(b.size()) - 1;
  const real h = b[static_cast<std::size_t>(K)];
  const real sg = upper ? -1 : 1, L = sg * limit;
  if (list && print) {
    print_line("");
    print_line(std::string(50, ' ') + "DEPENDENT VARIABLE");
    print_line("  OB   INDEX      PROB(X)     DENSITY(X)  OBSERVED    EXPECTED   CONDITIONAL");
    print_line("");
  }
  real se = 0, sae = 0, swe2 = 0, sy = 0, syy = 0, sE = 0, sEE = 0, syE = 0, N = 0, llf = 0;
  const real lsq2pi = VK_R(0.918938533204673);
  for (std::size_t i = 0; i < y.size(); ++i) {
    real P = 0;
    for (int j = 0; j < K; ++j) P += sg * x[i][static_cast<std::size_t>(j)] * b[j];
    const real yi = sg * y[i], wi = w.empty() ? 1 : w[i];
    real z = P - h * L, Phi, phi;
    if (fabs(z) >= 12) {
      Phi = z <= 0 ? 0 : 1;
      phi = 0;
    } else {
      Phi = CDFNOR(z);
      phi = density(z);
    }
    real E = (1 - Phi) * L + (P * Phi + phi) / h;
    const real V = Phi * h != 0 ? Phi * h : VK_R(1e-20);
    real C = P / h + phi / V;
    // Limit observations: at the limit, or beyond it unless NEGATIVE.
    const bool lim = yi == L || (yi < L && !negative);
    if (lim)
      llf += wi * log(std::max(CDFNOR(h * L - P), VK_R(1e-20)));
    else
      llf += wi * (log(h) - lsq2pi - (h * yi - P) * (h * yi - P) / 2);
    z *= sg;
    E *= sg;
    C *= sg;
    const real yo = sg * yi;
    if (kindex > 0) data_store::set(kindex, obs[i], z);
    if (kpred > 0) data_store::set(kpred, obs[i], E);
    se += E - yo;
    sae += fabs(E - yo);
    swe2 += wi * (E - yo) * (E - yo);
    sy += wi * yo;
    syy += wi * yo * yo;
    sE += wi * E;
    sEE += wi * E * E;
    syE += wi * yo * E;
    N += wi;
    if (list && print)
      print_line(ed::I(obs[i], 4) + G(z, 13, 5) + G(Phi, 12, 5) + G(phi, 12, 5) + G(yo, 12, 5) +
                 G(E, 12, 5) + (lim ? std::string("  ------") : G(C, 12, 5)));
  }
  set_result(rs_llf, llf);
  const real den = (N * syy - sy * sy) * (N * sEE - sE * sE);
  const real r2 = den != 0 ? (N * syE - sy * sE) * (N * syE - sy * sE) / den : 0;
  if (print) {
    print_line("");
    print_line(" LOG-LIKELIHOOD FUNCTION=" + G(llf, 15, 8));
    print_line(" MEAN-SQUARE ERROR=" + G(swe2 / N, 15, 8));
    print_line(" MEAN ERROR=" + G(se / N, 15, 8));
    print_line(" MEAN ABSOLUTE ERROR=" + G(sae / N, 15, 8));
    print_line(" SQUARED CORRELATION BETWEEN OBSERVED AND EXPECTED VALUES=" + G(r2, 13, 5));
  }
  return llf;
}

namespace {

// The starting values from the moments of the non-limit (Snl, sxy, syy)
// and limit (Sl, sxl, sly, slyy) observations, linearised by the line
// c0 + c1 z through the inverse Mills ratio: the K coefficients times h,
// then h. False when the moment matrix cannot be inverted.
bool moment_start(const std::vector<real>& Snl, const std::vector<real>& Sl,
                  const std::vector<real>& sxy, const std::vector<real>& sxl, real syy, real sly,
                  real slyy, real N1, real c0, real c1, std::vector<real>& b) {
  const int K = static_cast<int>(sxy.size());
  const std::size_t npx = Snl.size();
  std::vector<real> A(npx);
  for (std::size_t q = 0; q < npx; ++q) A[q] = Snl[q] - c1 * Sl[q];
  if (!inverted(A, K)) return false;
  std::vector<real> u(static_cast<std::size_t>(K), 0), v(u);
  for (int a = 0; a < K; ++a)
    for (int c = 0; c < K; ++c) {
      u[a] += A[packed_at(a + 1, c + 1)] * sxy[c];
      v[a] += c0 * A[packed_at(a + 1, c + 1)] * sxl[c];
    }
  real q2 = -(syy - c1 * slyy), q1 = -c0 * sly;
  for (int a = 0; a < K; ++a) {
    q2 += u[a] * sxy[a];
    q1 += v[a] * sxy[a];
  }
  // h solves q2 h^2 + q1 h + N1 = 0: the larger root when one is
  // positive; h = 1 when neither is, or when the roots are not real.
  const real disc = q1 * q1 - 4 * q2 * N1;
  real hs = 1;
  if (disc < 0 || q2 == 0) {
    print_line(" BOTH ROOTS NEGATIVE   COEF(ND) = 1.0");
  } else {
    const real r1 = (-q1 - sqrt(disc)) / (2 * q2), r2 = (-q1 + sqrt(disc)) / (2 * q2);
    if (r1 <= 0 && r2 <= 0)
      print_line(" BOTH ROOTS NEGATIVE   COEF(ND) = 1.0");
    else
      hs = std::max(r1, r2);
  }
  for (int a = 0; a < K; ++a) b[a] = u[a] * hs + v[a];
  b[static_cast<std::size_t>(K)] = hs;
  return true;
}

}  // namespace

void TOBIT(tobit_setup& s) {
  trace_if("TOBIT");
  const bool print = on(OCOM.OPUT);
  est::data_matrix& dm = *s.dm;
  const int nf = s.nf, K = nf - 1, Kh = K + 1;
  const int nob = static_cast<int>(s.rows.size());
  const std::int32_t dep = VLIST(nf);
  const int iter = s.iter < 1 ? 25 : s.iter;
  if (print) {
    print_line("");
    print_line(" TOBIT ANALYSIS, LIMIT=" + ed::F(s.limit, 8, 2) + "     " + ed::I(iter, 5) +
               " MAX ITERATIONS");
  }
  // The data, negated under UPPER so that the limit is a lower one.
  const real sg = s.upper ? -1 : 1;
  tobit_model m;
  m.K = K;
  m.L = sg * s.limit;
  m.x.assign(static_cast<std::size_t>(nob), std::vector<real>(static_cast<std::size_t>(K)));
  m.y.resize(static_cast<std::size_t>(nob));
  m.w.assign(static_cast<std::size_t>(nob), 1);
  m.at_limit.assign(static_cast<std::size_t>(nob), false);
  for (int i = 1; i <= nob; ++i) {
    for (int j = 1; j <= K; ++j) m.x[i - 1][j - 1] = sg * dm.at(i, j);
    m.y[i - 1] = sg * dm.at(i, nf);
    if (s.weighted) {
      const real wi = dm.at(i, nf + 1);
      m.w[i - 1] = on(OSCOM.OSMISS) && wi == XLSCOM.XMISS ? 0 : wi;
    }
  }
  if (s.weighted && s.normaliz) {
    real sw = 0;
    for (real wi : m.w) sw += wi;
    if (sw > 0)
      for (real& wi : m.w) wi /= sw / nob;
  }
  // Means, counts and the moments of the two groups.
  const real L = m.L;
  std::vector<real> xbar(static_cast<std::size_t>(Kh), 0);
  const std::size_t npx = static_cast<std::size_t>(K) * (K + 1) / 2;
  std::vector<real> Snl(npx, 0), Sl(npx, 0), sxy(static_cast<std::size_t>(K), 0),
      sxl(static_cast<std::size_t>(K), 0);
  real N1 = 0, N0 = 0, syy = 0, sly = 0, slyy = 0;
  int u1 = 0, u0 = 0;
  for (int i = 0; i < nob; ++i) {
    const real yi = m.y[i], wi = m.w[i];
    for (int j = 0; j < K; ++j) xbar[j] += m.x[i][j] / nob;
    xbar[static_cast<std::size_t>(K)] += yi / nob;
    bool lim = yi == L;
    if (yi < L) {
      // Beyond the limit: counted at the limit (recoded, always reported)
      // unless NEGATIVE keeps it as an observed value.
      if (!s.negative || on(OSCOM.OWARN))
        print_line(" ...WARNING..OBS" + ed::I(s.rows[static_cast<std::size_t>(i)], 5) + " IS" +
                   G(sg * yi, 13, 5) + " LIMIT IS" + G(s.limit, 13, 5));
      lim = !s.negative;
    }
    m.at_limit[static_cast<std::size_t>(i)] = lim;
    const auto& xi = m.x[i];
    if (lim) {
      N0 += wi;
      ++u0;
      sly += wi * L;
      slyy += wi * L * L;
      for (int a = 0; a < K; ++a) {
        sxl[a] += wi * xi[a];
        for (int c = 0; c <= a; ++c) Sl[packed_at(c + 1, a + 1)] += wi * xi[a] * xi[c];
      }
    } else {
      N1 += wi;
      ++u1;
      syy += wi * yi * yi;
      for (int a = 0; a < K; ++a) {
        sxy[a] += wi * xi[a] * yi;
        for (int c = 0; c <= a; ++c) Snl[packed_at(c + 1, a + 1)] += wi * xi[a] * xi[c];
      }
    }
  }
  if (print) {
    print_line(ed::I(u0, 10) + " LIMIT OBSERVATIONS");
    print_line(ed::I(u1, 10) + " NON-LIMIT OBSERVATIONS");
    if (s.weighted) {
      print_line(" WEIGHTED COUNTS:");
      print_line(ed::I(static_cast<std::int64_t>(floor(N0 + VK_R(0.5))), 10) +
                 " LIMIT OBSERVATIONS");
      print_line(ed::I(static_cast<std::int64_t>(floor(N1 + VK_R(0.5))), 10) +
                 " NON-LIMIT OBSERVATIONS");
    }
  }
  if (N0 <= 0) {
    print_line(" ...NOTE..THERE ARE NO OBSERVATIONS AT THE LIMIT");
    OCOM.ODONT = T_;
    set_err(err_no_limit);
    return;
  }
  if (N1 <= 0) {
    print_line(" ...NOTE..ALL OBSERVATIONS ARE AT THE LIMIT");
    OCOM.ODONT = T_;
    set_err(err_all_limit);
    return;
  }
  // Starting-value constants: z* with Phi(z*) the share of non-limit
  // observations, by the step search, and the line through the inverse
  // Mills ratio at z* -/+ 0.5.
  const real share = N1 / (N1 + N0);
  real z = -20, step = 10, sign = 1;
  for (int pass = 0; pass < 200; ++pass) {
    z += step;
    const real r = share - CDFNOR(z);
    if (fabs(r) <= VK_R(0.01) || r == 0) break;
    if (r * sign < 0) {
      sign = -sign;
      step = -step / 3;
    }
  }
  auto mills = [](real t) { return density(t) / std::max(CDFNOR(t), VK_R(1e-300)); };
  const real c1 = mills(z + VK_R(0.5)) - mills(z - VK_R(0.5));
  const real c0 = c1 * (z - VK_R(0.5)) - mills(z - VK_R(0.5));
  if (s.dump) {
    print_line(" SECOND MOMENTS ABOUT THE ORIGIN");
    est::MDUMP(Sl, K, est::mdump_plain, {}, " LIMIT OBSERVATIONS");
    est::MDUMP(Snl, K, est::mdump_plain, {}, " NON LIMIT OBSERVATIONS");
  }
  trace_if("TOBITL");
  std::vector<real> b(static_cast<std::size_t>(Kh), 0);
  if (s.incoef) {
    b = s.b;
  } else if (!moment_start(Snl, Sl, sxy, sxl, syy, sly, slyy, N1, c0, c1, b)) {
    return;
  }

  // READSV: the typed regression coefficients and h replace the starting
  // values, the coefficients normalised by that h.
  if (s.readsv) {
    if (print) {
      print_line("");
      print_line(" INITIAL COEFFICIENT VECTOR IS:");
      rows_of(s.typed, 10, "", 12, 5);
    }
    const real h = s.typed[static_cast<std::size_t>(K)];
    for (int a = 0; a < K; ++a) b[a] = s.typed[static_cast<std::size_t>(a)] * h;
    b[static_cast<std::size_t>(K)] = h;
  }

  // TOBITR: Newton steps to the maximum.
  trace_if("TOBITR");
  const std::size_t nph = static_cast<std::size_t>(Kh) * (Kh + 1) / 2;
  std::vector<real> g(static_cast<std::size_t>(Kh)), H(nph), Hinv(nph);
  int k = 0;
  bool settled = false;
  const int piter = print ? s.piter : 0;
  while (!settled && k < iter) {
    ++k;
    m.derivatives(b, g, H);
    if (s.dump) est::MDUMP(H, Kh, est::mdump_plain, {}, " SECOND DERIVATIVES");
    Hinv = H;
    if (!inverted(Hinv, Kh)) return;
    // Given coefficients are evaluated, not moved: the iteration limit ends it.
    settled = !s.incoef;
    if (!s.incoef)
      for (int a = 0; a < Kh; ++a) {
        real d = 0;
        for (int c = 0; c < Kh; ++c) d += Hinv[packed_at(a + 1, c + 1)] * g[c];
        if (fabs(d) > s.conv * (b[a] != 0 ? fabs(b[a]) : 1)) settled = false;
        b[a] += d;
      }
    // The scale must stay positive: a step past zero is pulled back.
    if (b[static_cast<std::size_t>(K)] <= 0) b[static_cast<std::size_t>(K)] = VK_R(1e-3);
    if (piter != 0 && k % piter == 0) {
      print_line("");
      print_line(" ITERATION" + ed::I(k, 3) + "  NORMALIZED COEFFICIENTS");
      rows_of(b, 10, "", 13, 5);
    }
  }
  if (!settled) {
    print_line("");
    print_line(" ...WARNING..MAXIMUM ITERATIONS REACHED: RESULTS BELOW UNRELIABLE");
    set_err(err_iterations);
  }
  // Gradient and covariance at the estimates.
  m.derivatives(b, g, H);
  Hinv = H;
  if (!inverted(Hinv, Kh)) return;
  if (print) {
    print_line("");
    print_line("  FIRST DERIVATIVES OF LOG OF LIKELIHOOD FUNCTION EVALUATED AT MAXIMUM");
    rows_of(g, 7, " ", 17, 8);
    print_line("");
    print_line(" NUMBER OF ITERATIONS =" + ed::I(k, 3));
  }
  const real h = b[static_cast<std::size_t>(K)], s2 = 1 / (h * h), sd = sqrt(s2);
  const std::string depname = ref_name8(dep);
  if (print) {
    print_line("");
    print_line("  DEPENDENT VARIABLE =" + depname);
    print_line(" VARIANCE OF THE ESTIMATE =" + G(s2, 13, 5));
    print_line(" STANDARD ERROR OF THE ESTIMATE =" + G(sd, 13, 5));
  }
  // The estimates at the means of the data.
  real xa = 0, xb = 0;
  for (int j = 0; j < K; ++j) {
    xa += xbar[j] * b[j];
    xb += xbar[j] * b[j] / h;
  }
  const real zbar = xa - h * L, Pbar = CDFNOR(zbar);
  const real Ey = Pbar * xb + sd * density(zbar) + (1 - Pbar) * L;
  const real ybar = xbar[static_cast<std::size_t>(K)];
  std::vector<real> se(static_cast<std::size_t>(Kh));
  for (int j = 0; j < Kh; ++j) se[j] = sqrt(fabs(Hinv[packed_at(j + 1, j + 1)]));
  if (print) {
    print_line("");
    print_line(std::string(30, ' ') + "ASYMPTOTIC");
    print_line(" VARIABLE  NORMALIZED     STANDARD   T-RATIO    REGRESSION ELASTICITY ELASTICITY ");
    print_line(std::string(10, ' ') + "COEFFICIENT      ERROR" + std::string(16, ' ') +
               "COEFFICIENT  OF INDEX   OF E(Y)");
    for (int j = 0; j < K; ++j) {
      const std::int32_t r = VLIST(j + 1);
      std::string line = std::string(" ").append(ed::A(ref_name8(r), 8)) + G(b[j], 13, 5) +
                         G(se[j], 13, 5) + G(se[j] > 0 ? b[j] / se[j] : 0, 13, 5) +
                         G(b[j] / h, 13, 5);
      if (r != est::constant_code()) {
        const real el = ybar != 0 ? (b[j] / h) * xbar[j] / ybar : 0;
        const real ele = Ey != 0 ? Pbar * (b[j] / h) * xbar[j] / Ey : 0;
        line += ed::F(el, 9, 4) + ed::F(ele, 9, 4);
      }
      print_line(line);
    }
    print_line(std::string(" ").append(ed::A(depname, 8)) + G(h, 13, 5) + G(se[K], 13, 5) +
               G(se[K] > 0 ? h / se[K] : 0, 13, 5));
    const char* side = s.upper ? "<" : ">";
    print_line("");
    print_line(std::string(" THE PREDICTED PROBABILITY OF Y ") + side +
               " LIMIT GIVEN AVERAGE X(I) = " + ed::F(Pbar, 6, 4));
    print_line(std::string("  THE OBSERVED FREQUENCY OF Y ") + side +
               " LIMIT IS = " + ed::F(share, 6, 4));
    print_line("  AT MEAN VALUES OF ALL X(I), E(Y) = " + ed::F(sg * Ey, 12, 4));
  }

  // The result: published, then the common printer in its limited
  // dependent-variable mode, then the observation table.
  std::vector<real> yo(static_cast<std::size_t>(nob)), eo(yo);
  std::vector<std::vector<real>> xo(m.x);
  for (int i = 0; i < nob; ++i) {
    yo[i] = sg * m.y[i];
    for (real& v : xo[i]) v *= sg;
  }
  est::estimation_result res =
      est::result_of(cmd_tobit, Kh,
                     {.n = N1 + N0,
                      .df = N1 + N0 - Kh,
                      .seplot = sd,
                      .b = b,
                      .v = Hinv,
                      .xbar = xbar,
                      .xvar = std::vector<real>(static_cast<std::size_t>(Kh), 0),
                      .obs = s.rows,
                      .y = yo,
                      .e = eo},
                     nf);
  res.weighted = s.weighted;
  res.rsquare = false;
  OLSCOM(oc_dn) = T_;
  OLSCOM(oc_probit) = T_;
  for (int w : {oc_gf, oc_rstat, oc_loglog, oc_loglin, oc_linlog, oc_mulsig, oc_max})
    OLSCOM(w) = F_;
  // The observation table of TOBP is the listing: the residual printer
  // stays off.
  const bool list = oc(oc_list);
  OLSCOM(oc_list) = F_;
  est::publish(std::move(res));
  OLSOUT(est::last_estimation());
  set_result(rs_sig2, s2);
  // TOBP fills the rows it lists.
  est::store_series(s.kpred, s.mend, {}, {});
  est::store_series(s.kindex, s.mend, {}, {});
  const real llf = TOBP(xo, yo, s.weighted ? m.w : std::vector<real>{}, s.rows, b, s.limit, s.upper,
                        s.negative, list, s.kpred, s.kindex);
  XLSCOM.XMAXL = llf;
  est::keep_coefficients(b, Hinv);
  INPCOM.LKOD = cmd_tobit;
}

}  // namespace vk

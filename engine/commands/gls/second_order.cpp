// AUTO with second-order autoregressive errors: candidate pairs (rho1,
// rho2) evaluated by least squares on the transformed data, found by
// Cochrane-Orcutt type iteration, by a grid over the stationarity triangle
// refined to .01, or (maximum likelihood) by the iteration followed by the
// same refinement; then the covariance of the pair, its autocorrelations
// and the type of the roots.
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

namespace vk::gls {
namespace {

// Equals 1 + ln(2*pi). Multiplied by n/2 it is the constant of a normal log-likelihood whose error
// variance has been replaced by sse/n.
constexpr real one_plus_ln_2pi = VK_R(2.837877066409348);

// Strict on every edge: (0.5, 0.4) passes with 0.9 < 1, while (0.5, 0.5) lies on the boundary and
// fails.
bool stable_pair(real r1, real r2) { return fabs(r2) < 1 && fabs(r1) + r2 < 1; }

// One candidate's regression. When ok is false, sse, L and raw are still zero, so test ok before
// reading them. xs holds the transformed columns one after another, nob rows each, the dependent
// variable last.
struct pair_fit {
  bool ok = false;
  real r1 = 0, r2 = 0, sse = 0, L = 0, raw = 0;
  std::vector<real> b, xtx, xs;
  std::vector<real> vr;  // restricted covariance (unscaled), when restricted
  const std::vector<real>& restricted_cov() const { return vr.empty() ? xtx : vr; }
};

struct second_order {
  auto_setup& s;
  int nob = 0, k = 0;
  real J = 0, n = 0;
  int evals = 0;
  bool piter = false;

  // Fits one pair: transforms the untouched data in s.data into c.xs, solves the normal equations,
  // then sums the residuals. Without DROP the caller must pass a pair inside the triangle, since
  // the square roots below have no real value elsewhere.
  pair_fit evaluate(real r1, real r2) {
    pair_fit c;
    c.r1 = r1;
    c.r2 = r2;
    const int nf = k + 1;
    c.xs.assign(static_cast<std::size_t>(nob) * nf, 0);
    auto X = [&](int i, int j) { return s.data.at(i, j); };
    auto Xs = [&](int i, int j) -> real& {
      return c.xs[static_cast<std::size_t>(j - 1) * nob + (i - 1)];
    };
    for (int t = nob; t >= 3; --t)
      for (int j = 1; j <= nf; ++j) Xs(t, j) = X(t, j) - r1 * X(t - 1, j) - r2 * X(t - 2, j);
    real G = 1;
    // The first two rows lack lags and get their own weights. G equals a1 squared times a2
    // squared, so log(G)/2 is the log of this transformation's determinant. For (0.5, 0.2): 0.585
    // * 0.96 = 0.5616.
    if (!s.drop) {
      const real a1 = sqrt(1 - r2 * r2 - r1 * r1 * (1 + r2) / (1 - r2));
      const real a2 = sqrt(1 - r2 * r2);
      const real cc = r1 * sqrt((1 + r2) / (1 - r2));
      for (int j = 1; j <= nf; ++j) {
        if (nob >= 2) Xs(2, j) = a2 * X(2, j) - cc * X(1, j);
        Xs(1, j) = a1 * X(1, j);
      }
      G = (1 - r2 * r2) * (1 - r2 * r2) - r1 * r1 * (1 + r2) * (1 + r2);
    } else {
      // Copied only to fill the rows; the sums start at row 3 under DROP, and G stays 1.
      for (int j = 1; j <= nf; ++j)
        for (int t = 1; t <= std::min(2, nob); ++t) Xs(t, j) = X(t, j);
    }
    const int first = s.drop ? 3 : 1;
    ++evals;
    if (!normal_solve(c.xs.data(), nob, first, nob, k, c.xtx, c.b)) return c;
    if (s.restricted && !restrict_candidate(s, c.xtx, c.b, c.vr)) return c;
    real sse = 0, raw = 0;
    for (int t = first; t <= nob; ++t) {
      real r = Xs(t, nf);
      // Taken before the fitted part is subtracted, so raw is the uncentred sum of squares of the
      // transformed dependent variable.
      raw += r * r;
      for (int j = 1; j <= k; ++j) r -= c.b[static_cast<std::size_t>(j - 1)] * Xs(t, j);
      sse += r * r;
    }
    c.sse = sse;
    c.raw = raw;
    const real C0 = -J - one_plus_ln_2pi * n / 2;
    // With n = 20, sse = 20, J = 0 and G = 1 this gives -28.38. The value -10000 stands in where a
    // logarithm would be undefined.
    c.L = sse > 0 && G > 0 ? C0 - (n / 2) * log(sse / n) + log(G) / 2 : -10000;
    c.ok = true;
    if (piter)
      print_line(ed::I(evals, 8) + ed::F(r1, 10, 5) + ed::F(r2, 10, 5) + ed::G(sse, 16, 8) +
                 ed::G(sse / n, 16, 8) + ed::G(c.L, 16, 8) + " " +
                 (stable_pair(r1, r2) ? std::string(8, ' ') : std::string("UNSTABLE")));
    return c;
  }

  // The least-squares pair of the untransformed residuals at b on their
  // first two lags; false when those sums are singular.
  bool next_pair(const std::vector<real>& b, real& r1, real& r2) const {
    std::vector<real> e(static_cast<std::size_t>(nob));
    for (int t = 1; t <= nob; ++t) {
      real r = s.data.at(t, k + 1);
      for (int j = 1; j <= k; ++j) r -= b[static_cast<std::size_t>(j - 1)] * s.data.at(t, j);
      e[static_cast<std::size_t>(t - 1)] = r;
    }
    real S11 = 0, S22 = 0, S12 = 0, S01 = 0, S02 = 0;
    // Starts at 3 so that both lags exist; e0 is the residual of observation t.
    for (int t = 3; t <= nob; ++t) {
      const real e0 = e[t - 1], e1 = e[t - 2], e2 = e[t - 3];
      S11 += e1 * e1;
      S22 += e2 * e2;
      S12 += e1 * e2;
      S01 += e0 * e1;
      S02 += e0 * e2;
    }
    // Cramer's rule on two normal equations. With S11 = S22 = 4, S12 = 2, S01 = 3, S02 = 2.4, den
    // is 12 and the pair is (0.6, 0.3). On a zero den r1 and r2 keep the caller's values.
    const real den = S11 * S22 - S12 * S12;
    if (den == 0) return false;
    r1 = (S22 * S01 - S12 * S02) / den;
    r2 = (S11 * S02 - S12 * S01) / den;
    return true;
  }
};

}  // namespace

// Runs the command: picks the pair (given, grid or iteration), leaves its regression in last, then
// prints the pair's statistics and hands the result over. Each search ends by fitting the chosen
// pair again, so that coefficients, residuals and reported rhos belong together.
void AUT2(auto_setup& s) {
  trace_if("AUT2");
  const bool print = on(OCOM.OPUT);
  second_order so{s, 0, 0, 0, 0, 0, false};
  so.nob = s.data.nob;
  so.k = s.list.k;
  const int k = so.k, nob = so.nob, nf = k + 1;
  // -99 marks a rho that was not specified.
  const bool r1_given = s.rho != -99, r2_given = s.srho != -99;
  if (r1_given != r2_given) {
    refuse(" ...ERROR..BOTH RHOS MUST BE SPECIFIED  ", auto_err(ae_both_rhos));
    return;
  }
  const bool fixed = r1_given;
  // Without maximum likelihood the limit counts regressions, the closing one included: 19 allows
  // 18 passes plus the final fit, and 2 gives one pass plus the final fit.
  int limit = s.iter == 1 ? 2 : s.iter <= 0 ? 19 : s.iter;
  if (s.conv <= 0) s.conv = VK_R(0.001);
  // With DROP the likelihood criterion is not used; candidates are then compared by sse.
  const bool eff_ml = s.ml && !s.drop;
  if (eff_ml) s.dn = true;
  OLSCOM(oc_dn) = lg(s.dn);
  so.n = nob - (s.drop ? 2 : 0);
  // The sum covers the same rows as n, so it also skips the first two under DROP.
  if (s.logdep)
    for (int t = s.drop ? 3 : 1; t <= nob; ++t) so.J += s.data.at(t, nf);
  XLSCOM.ZZ = so.n;
  if (print) {
    if (!fixed) {
      print_line("");
      print_line(eff_ml ? " MAXIMUM LIKELIHOOD SECOND-ORDER AUTOCORRELATION"
                        : " LEAST SQUARES SECOND-ORDER AUTOCORRELATION");
      if (s.gs || eff_ml)
        print_line(" BY GRID SEARCH TO ACCURACY OF .01");
      else
        print_line(" BY COCHRANE-ORCUTT TYPE PROCEDURE WITH CONVERGENCE =" + ed::F(s.conv, 8, 6));
      if (s.dn) print_line(" DN OPTION IN EFFECT - DIVISOR IS N");
    }
    if (s.piter) {
      print_line("");
      print_line("     " + ed::I(static_cast<std::int64_t>(so.n), 10) + " OBSERVATIONS");
      print_line("");
      print_line(" ITERATION  RHO1      RHO2        SSE            SSE/N         LOG.L.F.");
    }
  }
  so.piter = print && s.piter;
  // Without DROP a pair outside the stationarity triangle ends the command.
  auto refused = [&](real r1, real r2) {
    if (s.drop || stable_pair(r1, r2)) return false;
    refuse(" ...ERROR..IN UNSTABLE REGION...TRY DROP OPTION", auto_err(ae_unstable));
    return true;
  };
  pair_fit best, last;
  best.L = -10000;
  best.sse = VK_R(9e20);
  // Ties go to the later candidate.
  auto better = [&](const pair_fit& c) { return eff_ml ? c.L >= best.L : c.sse <= best.sse; };
  // Returns the candidate even when it failed or lost; only a successful one can replace best.
  auto run = [&](real r1, real r2) {
    pair_fit c = so.evaluate(r1, r2);
    if (c.ok && better(c)) best = c;
    return c;
  };
  auto report_best = [&] {
    if (print)
      print_line(" RHO1=" + ed::F(best.r1, 10, 5) + " RHO2=" + ed::F(best.r2, 10, 5) +
                 " LLF=" + ed::F(best.L, 15, 5) + " SSE=" + ed::G(best.sse, 15, 5));
  };
  // The coarse rules for rho2 given rho1: raised to -.99, a value on the
  // edge moved .01 inside, one beyond it skipped.
  auto grid_r2 = [&](real r1, real r2, real& out2) {
    // For r1 = 0.5, a rho2 of 0.5 sits on the edge and becomes 0.49, while 0.75 gives 1.25 and is
    // skipped.
    out2 = std::max(r2, VK_R(-0.99));
    const real edge = fabs(r1) + out2;
    if (fabs(edge - 1) < VK_R(1e-9)) out2 -= VK_R(0.01);
    return fabs(r1) + out2 < 1 + VK_R(1e-9) && !(fabs(r1) + out2 > 1);
  };
  auto refine = [&] {
    // Five rounds, with steps 0.16, 0.08, 0.04, 0.02 and 0.01; the next half, 0.005, is under the
    // bound.
    for (real h = VK_R(0.16); h >= VK_R(0.008); h /= 2) {
      // The centre is fixed for the round because run may move best while the nine points are
      // being tried.
      const real c1 = best.r1, c2 = best.r2;
      for (int a = -1; a <= 1; ++a)
        for (int bq = -1; bq <= 1; ++bq) {
          const real r1 = std::clamp(c1 + a * h, VK_R(-1.98), VK_R(1.98));
          real r2;
          if (!grid_r2(r1, c2 + bq * h, r2)) continue;
          run(r1, r2);
        }
      report_best();
    }
  };
  if (fixed) {
    if (refused(s.rho, s.srho)) return;
    last = run(s.rho, s.srho);
  } else if (s.gs) {
    for (int i = 0; i <= 16; ++i) {
      const real r1 = std::clamp(VK_R(-2.0) + i * VK_R(0.25), VK_R(-1.98), VK_R(1.98));
      for (int j = 0;; ++j) {
        real r2;
        // rho2 only grows with j, so the first value beyond the edge ends the column; this is the
        // loop's only exit.
        if (!grid_r2(r1, VK_R(-1.0) + j * VK_R(0.25), r2)) break;
        run(r1, r2);
      }
    }
    report_best();
    refine();
    if (refused(best.r1, best.r2)) return;
    last = run(best.r1, best.r2);
  } else {
    real r1 = 0, r2 = 0;
    std::vector<real> b;
    // The first pass at (0, 0) is ordinary least squares. Each pass then derives a new pair from
    // the residuals at the current coefficients.
    for (int count = 1;; ++count) {
      if (refused(r1, r2)) return;
      last = run(r1, r2);
      // A failed fit keeps the coefficients of the last good one; the loop gives up only if there
      // are none yet.
      if (last.ok) b = last.b;
      if (b.empty()) break;
      real n1 = r1, n2 = r2;
      const bool moved = so.next_pair(b, n1, n2);
      const bool done =
          !moved || (fabs(n1 - r1) < s.conv && fabs(n2 - r2) < s.conv) || count + 1 >= limit;
      r1 = n1;
      r2 = n2;
      if (done) {
        // The pair has just moved, so it needs its own regression. Maximum likelihood leaves that
        // to the refinement.
        if (!eff_ml) {
          if (refused(r1, r2)) return;
          last = run(r1, r2);
        }
        break;
      }
    }
    if (eff_ml && last.ok) {
      // The refinement starts from the pair cut to two decimals.
      best = last;
      // 0.437 becomes 0.44 and -0.437 becomes -0.43, because trunc cuts towards zero.
      best.r1 = trunc((r1 + VK_R(0.005)) * 100) / 100;
      best.r2 = trunc((r2 + VK_R(0.005)) * 100) / 100;
      refine();
      if (refused(best.r1, best.r2)) return;
      last = run(best.r1, best.r2);
    }
  }
  if (!last.ok) {
    // Raised only if ODONT is not already on.
    if (!on(OCOM.ODONT)) refuse("", auto_err(ae_singular));
    return;
  }
  std::vector<real> v = last.restricted_cov();
  int fault = 0;
  // Without restrictions v is still the moment matrix and is inverted in place; a restricted fit
  // already supplies its covariance.
  if (!s.restricted && PCHINV(v.data(), k, fault) != 0) {
    INVERR(fault == 0 ? 1 : fault);
    refuse("", auto_err(ae_singular));
    return;
  }
  real r1 = last.r1, r2 = last.r2;
  const real n = so.n;
  // These steps invert a 2 x 2 information matrix and reduce to var = (1 - r2^2)/n, shared by both
  // rhos, and cov = -r1(1 + r2)/n. For (0.5, 0.2) and n = 100: 0.0096 and -0.006. The tiny
  // substitutes keep the divisions defined at the triangle's edge.
  real q = (1 + r2) * ((1 - r2) * (1 - r2) - r1 * r1) / n;
  if (q == 0) q = VK_R(1e-20);
  real den = ((1 - r2) / q) * ((1 - r2) / q) - (r1 / q) * (r1 / q);
  if (den == 0) den = VK_R(1e-20);
  const real var = ((1 - r2) / q) / den, cov = -(r1 / q) / den;
  real se = sqrt(fabs(var));
  if (se == 0) se = VK_R(1e-20);
  if (r2 == 1) r2 = VK_R(0.99999999);
  // The Yule-Walker autocorrelations at lags 1 and 2; (0.5, 0.2) gives 0.625 and 0.5125.
  const real a1 = r1 / (1 - r2), a2 = r2 + r1 * r1 / (1 - r2);
  if (print) {
    print_line("");
    print_line(std::string(19, ' ') + "  ASYMPTOTIC  ASYMPTOTIC  ASYMPTOTIC");
    print_line(std::string(11, ' ') +
               "ESTIMATE    VARIANCE    ST.ERROR     T-RATIO   AUTOCORRELATION");
    print_line(" RHO1  " + ed::F(r1, 12, 5) + ed::F(var, 12, 5) + ed::F(se, 12, 5) +
               ed::F(r1 / se, 12, 5) + ed::F(a1, 12, 5));
    print_line(" RHO2  " + ed::F(r2, 12, 5) + ed::F(var, 12, 5) + ed::F(se, 12, 5) +
               ed::F(r2 / se, 12, 5) + ed::F(a2, 12, 5));
    print_line(" COVARIANCE     " + ed::F(cov, 15, 5));
    if (stable_pair(r1, r2)) {
      print_line("");
      // Discriminant of z^2 - r1 z - r2: the pair (1, -0.5) gives -1, hence complex roots.
      if (r1 * r1 + 4 * r2 >= 0) {
        print_line(" REAL ROOTS - AUTOREGRESSIVE PROCESS DISPLAYS DAMPED EXPONENTIAL BEHAVIOUR");
        if (r1 < 0) print_line(std::string(75, ' ') + "WITH ALTERNATING SIGNS");
      } else {
        print_line(" COMPLEX ROOTS - AUTOREGRESSIVE PROCESS DISPLAYS PSEUDO PERIODIC BEHAVIOUR");
        print_line(std::string(20, ' ') + "WITH DAMPED SINE WAVE");
      }
    }
  }
  const int first = s.drop ? 3 : 1;
  real a1s = 1, a2s = 1;
  if (!s.drop) {
    a1s = sqrt(1 - r2 * r2 - r1 * r1 * (1 + r2) / (1 - r2));
    a2s = sqrt(1 - r2 * r2);
  }
  auto Xs = [&](int i, int j) { return last.xs[static_cast<std::size_t>(j - 1) * nob + (i - 1)]; };
  fit_sums fs;
  fs.sse = last.sse;
  fs.sst = s.xvar[static_cast<std::size_t>(nf - 1)];
  fs.raw = last.raw;
  fs.df = n + GENCOM.NR - k;
  fs.seplot = s.dn ? sqrt(last.sse / n) : fs.df > 0 ? sqrt(last.sse / fs.df) : 0;
  fs.n = n;
  est::estimation_result res = result_of(cmd_auto, k, nf, fs);
  for (int t = first; t <= nob; ++t) {
    real r = Xs(t, nf);
    for (int j = 1; j <= k; ++j) r -= last.b[static_cast<std::size_t>(j - 1)] * Xs(t, j);
    // Undoes the weights of the first two rows. Row 1 becomes the plain residual, row 2 its
    // residual less r1/(1 - r2) times the first.
    if (!s.drop && t == 1 && a1s != 0) r /= a1s;
    if (!s.drop && t == 2 && a2s != 0) r /= a2s;
    res.e.push_back(r);
    res.y.push_back(s.data.at(t, nf));
    res.obs.push_back(s.data.rows[static_cast<std::size_t>(t - 1)]);
  }
  // Moves the sample start and count past the two lost rows before the hand-over.
  if (s.drop) {
    LODCOM.MBEG += 2;
    LODCOM.NOB -= 2;
  }
  std::vector<real> b_all = last.b;
  b_all.push_back(r1);
  b_all.push_back(r2);
  OLSCOM(oc_llf) = F_;
  OLSCOM(oc_nof) = T_;
  // L was computed with J subtracted; adding it back gives the likelihood of the dependent
  // variable as it stands in the data.
  const real llf = last.L + so.J;
  XLSCOM.XMAXL = llf;
  hand_over(std::move(res), b_all, v, s.xbar, s.xvar, s.out, s.mend);
  // Set after hand_over, so these values stand whatever that call leaves in the record.
  XLSCOM.RHO = r1;
  XLSCOM.RHO2 = r2;
  XLSCOM.XMAXL = llf;
  set_result(rs_llf, llf);
}

}  // namespace vk::gls

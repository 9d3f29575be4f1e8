// ROBUST: least absolute errors, regression quantiles and their weighted
// combinations, trimmed least squares and regression with Student-t
// errors. The quantile estimators take their covariance from the sparsity
// estimated by a difference quotient of the sorted residuals.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/robust/quantile_simplex.hpp"
#include "engine/commands/robust/robust_internal.hpp"
#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/report/fit_report.hpp"
#include "engine/estimation/result_filler.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"

namespace vk::robust {
namespace {

using namespace est::controller_names;

// Codes passed to set_err or est::fail. Setting err_nonunique lets the run go on; each of the
// others goes with an early end.
constexpr int err_theta = 77011, err_nonunique = 77012, err_premature = 77013, err_exit = 77014,
              err_trim = 77015, err_diff = 77016, err_singular = 77017, err_pivots = 77018,
              err_trimm = 77019, err_none = 77020;

// Prints only while OCOM.OPUT is on. Messages about a failed fit call print_line directly instead,
// so they appear even when ordinary output is off.
void out(const std::string& line) {
  if (on(OCOM.OPUT)) print_line(line);
}

// Values five to a line (5G13.5).
void five_to_a_line(const std::vector<real>& v) {
  // The line is flushed after each fifth value and after the last one, so 7 values give lines of 5
  // and 2, and an empty vector prints nothing.
  std::string line;
  for (std::size_t j = 0; j < v.size(); ++j) {
    line += ed::G(v[j], 13, 5);
    if ((j + 1) % 5 == 0 || j + 1 == v.size()) {
      print_line(line);
      line.clear();
    }
  }
}

// Pivot limit of the simplex: far above what a well-posed problem needs.
std::int64_t pivot_limit(std::int64_t n, int k) { return 50 * (n + k) + 1000; }

// Holds the state of one run over one sample. run() checks the options and takes one of three
// routes: repeated weighted_pass calls for Student-t errors, quantiles() alone for one or several
// quantile fits, or quantiles() followed by weighted_pass for trimmed least squares. The routes
// communicate through res_, w6_, sse_ and seplot_, which each fit overwrites, so finish() reports
// whatever the last fit left there. A false return means the error is already reported and
// finish() must not be called.
class estimator {
 public:
  // y_ points into the sample's own storage (column K + 1), so the sample must outlive this object
  // and its X must not be resized meanwhile.
  estimator(sample& s, const outputs& o)
      : s_(s), o_(o), N_(s.N), K_(s.K), y_(s.col(s.K + 1)), res_(static_cast<std::size_t>(s.N)) {}
  void run();

 private:
  sample& s_;
  const outputs& o_;
  std::int64_t N_;
  int K_;
  const real* y_;
  // res_ holds the residuals of the latest fit in row order. w6_ holds one weight per row: 1 at
  // the start, 0 once a row is trimmed, and a value recomputed after each pass under Student-t
  // errors.
  std::vector<real> res_, w6_;
  // xbar_ and xvar_ have K + 1 entries, the last for the dependent variable. xtxi_ is the packed
  // inverse of X'X over all N rows, whatever the weights.
  std::vector<real> xbar_, xvar_, xtxi_;
  // sse_ is a plain sum after a quantile fit but a weighted one after weighted_pass. xmaxl_ stays
  // 0 except under Student-t errors.
  real zz_ = 0, df_ = 0, sse_ = 0, seplot_ = 0, xmaxl_ = 0, alpha_ = 0;
  // diff_ is the requested or default half-width in ranks; last_d_ is the one the latest quantile
  // fit really used, after its limits were applied.
  int diff_ = 0, last_d_ = 0;
  bool lae_ = false, trimming_ = false, nu_passes_ = false;
  // Running sum of the quantile coefficients times their weights; it becomes the estimate when
  // several quantiles are combined.
  std::vector<real> w3_;
  // Coefficients of the two trimming planes, filled only by a trimming call of quantiles().
  std::vector<real> lower_, upper_;

  // One stage of quantile fits; false when the command ends.
  bool quantiles(const std::vector<real>& theta, const std::vector<real>& w, bool trimming,
                 std::vector<real>& f, std::vector<real>& last_beta);
  // A least-squares pass with the weights of w6_; false on failure.
  bool weighted_pass(std::vector<real>& b, int& used);
  void finish(const std::vector<real>& b, std::vector<real> v, real c);
};

// Fits each theta in turn and appends one density estimate to f per fit, so after a true return f
// matches theta index by index. With trimming, theta must hold exactly the lower and then the
// upper proportion, because the index decides which side is cut. An empty theta does nothing and
// returns true.
bool estimator::quantiles(const std::vector<real>& theta, const std::vector<real>& w, bool trimming,
                          std::vector<real>& f, std::vector<real>& last_beta) {
  const bool print = on(OCOM.OPUT);
  const real tol = ropt(r_toleranc);
  for (std::size_t i = 0; i < theta.size(); ++i) {
    const real th = theta[i];
    quantile_fit q = RQ(N_, K_, s_.col(1), N_, y_, th, tol, pivot_limit(N_, K_));
    if (!lae_ && print) {
      print_line("");
      print_line(" REGRESSION COEFFICIENTS FOR THETA=" + ed::F(th, 8, 3));
      five_to_a_line(q.beta);
    }
    // Exit codes 1 and 0 both give usable coefficients. The others end the command before anything
    // of this fit reaches the members.
    switch (q.exit_code) {
      case 1:
        break;
      case 0:
        // Several solutions reach the optimum: the one found is a valid fit.
        out(" ...WARNING..SOLUTION NONUNIQUE");
        set_err(err_nonunique);
        break;
      case 2:
        print_line(" ...WARNING..PREMATURE END");
        set_err(err_premature);
        return false;
      case 6:
        print_line(" ...WARNING..SIMPLEX PIVOT LIMIT OF" + ed::I(pivot_limit(N_, K_), 10) +
                   " REACHED");
        set_err(err_pivots);
        return false;
      default:
        print_line(" ...ERROR..EXIT CODE =" + ed::I(q.exit_code, 4) +
                   " DEGREES OF FREEDOM PROBLEM");
        set_err(err_exit);
        return false;
    }
    out(" OBJECTIVE FUNCTION  =" + ed::G(q.objective, 13, 5));
    out(" NUMBER OF SIMPLEX ITERATIONS =" + ed::I(q.pivots, 13));
    out(" EMPIRICAL QUANTILE FUNCTION AT MEANS =" + ed::G(q.at_means, 13, 5));
    res_ = q.res;
    if (trimming) {
      // Index 0 is the lower plane and drops rows on or below it; index 1 is the upper plane and
      // drops rows on or above it. A residual of exactly 0 is therefore dropped on either side.
      // Weights are only ever cleared here, so the cuts of both fits add up.
      for (std::int64_t t = 0; t < N_; ++t) {
        const real e = res_[static_cast<std::size_t>(t)];
        if ((i == 0 && e <= 0) || (i == 1 && e >= 0)) {
          w6_[static_cast<std::size_t>(t)] = 0;
          if (on(OSCOM.OWARN))
            print_line(" OBSERVATION" + ed::I(s_.obs[static_cast<std::size_t>(t)], 5) +
                       " IS OMITTED");
        }
      }
      (i == 0 ? lower_ : upper_) = q.beta;
    }
    zz_ = static_cast<real>(N_);
    if (!trimming || i == 0)
      for (int j = 0; j < K_; ++j) w3_[j] += w[i] * q.beta[j];
    last_beta = q.beta;
    real sae = 0;
    sse_ = 0;
    for (real e : res_) {
      sae += fabs(e);
      sse_ += e * e;
    }
    out(" SUM OF ABSOLUTE ERRORS =" + ed::G(sae, 13, 5));
    // The divisor here is N, whereas weighted_pass divides by df_.
    seplot_ = sqrt(sse_ / zz_);
    if (on(OSCOM.OFULL)) {
      // The residual listing of this fit.
      ESTINFO = est::estimation_info{};
      ESTINFO.command = s_.cmd;
      ESTINFO.ncoef = K_;
      ESTINFO.obs = s_.obs;
      ESTINFO.nobs = static_cast<int>(N_);
      XLSCOM.SSE = sse_;
      XLSCOM.ZZ = zz_;
      // OLSRES takes its settings from shared switches, so listing is forced on and graphs off for
      // this call, and the user's settings are put back afterwards.
      const logical list = OLSCOM(oc_list), graphs = OLSCOM(oc_gnuplot);
      OLSCOM(oc_list) = T_;
      OLSCOM(oc_gnuplot) = F_;
      const std::vector<real> y(y_, y_ + N_);
      const est::residual_rows rows = est::rows_in_memory(y, res_);
      OLSRES(rows, est::residual_statistics_of(rows, false, ESTINFO.ncoef - GENCOM.NR));
      OLSCOM(oc_list) = list;
      OLSCOM(oc_gnuplot) = graphs;
    }
    // Sparsity: a difference quotient of the sorted residuals around the
    // quantile.
    const bool skipzero = sw(s_skipzero);
    // A basic solution of the simplex passes through K points, whose residuals are 0. When zeros
    // are skipped, the count is reduced by K to match.
    const real n = skipzero ? static_cast<real>(N_ - K_) : zz_;
    // The rank is truncated, which is why preset thetas carry a small excess: with n = 99 and
    // theta = 1/3 + 1e-8 the product is just above 33 and gives 33, where rounding could otherwise
    // yield 32.
    const std::int64_t j = static_cast<std::int64_t>(n * th);
    std::int64_t h = diff_;
    // Only -1 and -2 select a bandwidth rule; other values keep diff_ as run() set it. Both rules
    // depend on the normal density at the quantile. For n = 100 and theta = .5, z is 0 and phi
    // about .399, so -1 gives 25.8, cut to 25, and -2 gives 20.9, cut to 20.
    if (iopt(i_diff) == -1 || iopt(i_diff) == -2) {
      const real z = NORINV(th);
      const real phi = exp(-z * z / 2) / sqrt(2 * num::pi());
      if (iopt(i_diff) == -1) {
        h = static_cast<std::int64_t>(
            pow(n, VK_R(-0.2)) *
            pow(VK_R(4.5) * pow(phi, 4) / ((2 * z * z + 1) * (2 * z * z + 1)), VK_R(0.2)) * n);
        out(" BOFINGER-SIDDIQUI DIFF=" + ed::I(h, 5));
      } else {
        const real z025 = fabs(NORINV(VK_R(0.025)));
        h = static_cast<std::int64_t>(pow(n, real(-1) / 3) * pow(z025, real(2) / 3) *
                                      pow(VK_R(1.5) * phi * phi / (2 * z * z + 1), real(1) / 3) *
                                      n);
        out(" HALL-SHEATHER-SIDDIQUI DIFF=" + ed::I(h, 5) +
            " FOR ALPHA=" + ed::F(VK_R(0.05), 8, 3));
      }
    }
    // Keeps the lower rank j - d from reaching 0 where possible: j = 4 with h = 10 gives d = 2 and
    // ranks 2 and 6. For j of 0 or 1 the halving yields 0, so d is raised to 1 and the clamp below
    // does the rest.
    std::int64_t d = h < j ? h : j / 2;
    if (d <= 0) d = 1;
    last_d_ = static_cast<int>(d);
    std::vector<real> sorted;
    sorted.reserve(res_.size());
    for (real e : res_)
      if (!skipzero || e != 0) sorted.push_back(e);
    if (skipzero)
      print_line(" " + ed::I(static_cast<std::int64_t>(sorted.size()), 8) +
                 " RESIDUALS USED IN DIFF= CALCULATION");
    std::sort(sorted.begin(), sorted.end());
    // The order statistics j - d and j + d, kept inside the residuals.
    const std::int64_t m = static_cast<std::int64_t>(sorted.size());
    // Ranks are 1-based. Near the top the upper one is cut: m = 20, j = 18, d = 5 gives hi = 20
    // and lo = 13. The quotient must then use the true span of 7, not 2d = 10.
    const std::int64_t hi = std::clamp<std::int64_t>(j + d, 1, std::max<std::int64_t>(m, 1));
    const std::int64_t lo = std::clamp<std::int64_t>(j - d, 1, std::max<std::int64_t>(m, 1));
    const real rp = m > 0 ? sorted[static_cast<std::size_t>(hi - 1)] : 0;
    const real rm = m > 0 ? sorted[static_cast<std::size_t>(lo - 1)] : 0;
    // Equal order statistics would make the quotient divide by zero. An empty residual list also
    // ends here, since both values are then 0.
    if (rp == rm) {
      if (trimming) {
        print_line(" ...WARNING..TRIM PROPORTION OF" + ed::F(alpha_, 6, 3) +
                   " TOO LOW OR TOO HIGH WITH ONLY " + ed::I(N_, 4) + " OBSERVATIONS");
        set_err(err_trim);
      } else {
        print_line(" ...ERROR..ESTIMATION FAILED WITH DIFF=" + ed::I(d, 4) + " USE DIFF=OPTION");
        set_err(err_diff);
      }
      return false;
    }
    // Estimated error density at the quantile: the share of observations between the two ranks
    // over the distance between them. A span of 7 with n = 20 and a distance of 3.5 gives 7 / 70 =
    // .1.
    const real fi = static_cast<real>(hi - lo) / (n * (rp - rm));
    const real c = 1 / ((2 * fi) * (2 * fi));
    if (oc(oc_dump))
      print_line(ed::G(rp, 13, 5) + ed::G(rm, 13, 5) + ed::G(fi, 13, 5) + ed::G(c, 13, 5) +
                 ed::I(h, 10) + ed::I(j, 10));
    f.push_back(fi);
  }
  return true;
}

// Solves the weighted normal equations for b, then refreshes res_, sse_ and seplot_. used returns
// the number of rows with nonzero weight. On a singular matrix it returns false with b and res_
// unchanged.
bool estimator::weighted_pass(std::vector<real>& b, int& used) {
  const int L = K_ + 1;
  std::vector<real> w11(static_cast<std::size_t>(L) * (L + 1) / 2, 0);
  used = 0;
  for (std::int64_t t = 1; t <= N_; ++t) {
    const real wt = w6_[static_cast<std::size_t>(t - 1)];
    if (wt == 0) continue;
    ++used;
    // The dependent variable is treated as column K + 1, so one packed triangle holds X'WX
    // followed by X'Wy and y'Wy. With K = 2 the matrix fills elements 0 to 2, the right-hand side
    // 3 and 4, and y'Wy is element 5.
    for (int a = 1; a <= L; ++a) {
      const real xa = wt * s_.at(t, a);
      for (int c = 1; c <= a; ++c) w11[packed_at(c, a)] += xa * s_.at(t, c);
    }
  }
  int fault = 0;
  const std::size_t rhs = static_cast<std::size_t>(K_) * (K_ + 1) / 2;
  if (PCHSLV(w11.data(), K_, w11.data() + rhs, fault) != 0) {
    INVERR(std::max(1, std::abs(fault)));
    set_err(err_singular);
    return false;
  }
  b.assign(w11.begin() + static_cast<std::ptrdiff_t>(rhs),
           w11.begin() + static_cast<std::ptrdiff_t>(rhs + K_));
  if (oc(oc_dump)) five_to_a_line(b);
  sse_ = 0;
  // Residuals are formed for every row, including those with weight 0, but only rows with positive
  // weight enter sse_.
  for (std::int64_t t = 1; t <= N_; ++t) {
    real fit = 0;
    for (int a = 1; a <= K_; ++a) fit += s_.at(t, a) * b[a - 1];
    const real e = y_[t - 1] - fit;
    res_[static_cast<std::size_t>(t - 1)] = e;
    const real wt = w6_[static_cast<std::size_t>(t - 1)];
    if (wt > 0) sse_ += wt * e * e;
  }
  seplot_ = sqrt(sse_ / df_);
  return true;
}

// Order matters here: options are validated first, then the quantile scheme is chosen, then means,
// the inverse and unit weights are prepared, because all the routes below rely on them.
void estimator::run() {
  const bool print = on(OCOM.OPUT);
  const int K = K_;
  const std::int64_t N = N_;
  zz_ = static_cast<real>(N);
  df_ = oc(oc_dn) ? static_cast<real>(N) : static_cast<real>(N - K);
  OSCOM.OFULL = lg(sw(s_full));
  const bool five = sw(s_fivequan), gast = sw(s_gastwirt), tukey = sw(s_tukey);
  diff_ = iopt(i_diff);
  // Default half-width, about a sixth of the residual degrees of freedom. The five-quantile scheme
  // reaches out to .1 and .9, so it gets a narrower one: N = 50 and K = 3 give 46 / 6 = 7, which
  // exceeds 5 and becomes 2.
  if (diff_ < 0) {
    diff_ = static_cast<int>((N - K - 1) / 6);
    if (five && diff_ > VK_R(0.1) * N) diff_ = static_cast<int>(VK_R(0.05) * N);
  }
  const real theta_opt = ropt(r_theta), trimm = ropt(r_trimm);
  const int nu = iopt(i_multit);
  const real thetainc = ropt(r_thetainc);
  // A quantile must lie inside (0, 1) and a trimming proportion below one
  // half: outside them the estimators have no meaning.
  if (theta_opt < 0 || theta_opt + VK_R(1e-8) >= 1) {
    est::fail(" ...ERROR..ILLEGAL THETA VALUES" + ed::G(theta_opt, 13, 5), err_theta);
    return;
  }
  if (trimm < 0 || trimm + VK_R(1e-8) >= VK_R(0.5)) {
    est::fail(" ...ERROR..ILLEGAL TRIMM VALUE" + ed::G(trimm, 13, 5), err_trimm);
    return;
  }
  // Zero means not requested, for theta and the trimming proportion alike; the small excess is
  // added only to real requests.
  const real theta0 = theta_opt > 0 ? theta_opt + VK_R(1e-8) : 0;
  alpha_ = trimm > 0 ? trimm + VK_R(1e-8) : 0;
  // Student-t errors take precedence over trimming when both are requested.
  trimming_ = alpha_ > 0 && nu <= 0;
  if (print && alpha_ > 0) print_line(" USING TRIMMED PROPORTION =" + ed::F(alpha_, 5, 3));
  // Least absolute errors is the weakest choice: any other estimator that is requested displaces
  // it.
  lae_ = sw(s_lae) && alpha_ == 0 && nu <= 0 && theta0 == 0 && thetainc <= 0 && !five && !gast &&
         !tukey;
  if (nu <= 0 && !lae_ && alpha_ == 0 && theta0 == 0 && thetainc <= 0 && !five && !gast && !tukey) {
    est::fail(" ...ERROR..NO ESTIMATOR SELECTED", err_none);
    return;
  }
  w3_.assign(static_cast<std::size_t>(K), 0);
  std::vector<real> theta, w;
  bool combined = false;
  // The branches run in order of precedence, so when several schemes are requested the first one
  // wins. For Student-t errors and trimming theta stays empty.
  if (nu <= 0 && !trimming_) {
    if (five) {
      theta = {VK_R(0.10000001), VK_R(0.25000001), VK_R(0.5), VK_R(0.75000001), VK_R(0.90000001)};
      // Each preset set of weights sums to 1, which makes the combined coefficients a weighted
      // average of the fits.
      w = {VK_R(0.05), VK_R(0.25), VK_R(0.4), VK_R(0.25), VK_R(0.05)};
      out(" REGRESSION QUANTILES USING FIVEQUAN SCHEME");
      combined = true;
    } else if (gast) {
      theta = {real(1) / 3 + VK_R(1e-8), VK_R(0.5), real(2) / 3 + VK_R(1e-8)};
      w = {VK_R(0.3), VK_R(0.4), VK_R(0.3)};
      out(" REGRESSION QUANTILES USING GASTWIRTH SCHEME");
      combined = true;
    } else if (tukey) {
      theta = {VK_R(0.25000001), VK_R(0.5), VK_R(0.75000001)};
      w = {VK_R(0.25), VK_R(0.5), VK_R(0.25)};
      out(" REGRESSION QUANTILES USING TUKEY TRIMEAN SCHEME");
      combined = true;
    } else if (thetainc > 0) {
      const real tb = ropt(r_thetabeg), te = ropt(r_thetaend);
      // Written as the negation of all conditions holding, so a bound that is not a number is
      // refused too.
      if (!(tb > 0 && tb < 1 && te > 0 && te < 1 && thetainc <= 1 && te >= tb)) {
        est::fail(" ...ERROR..ILLEGAL THETA VALUES" + ed::G(tb, 13, 5) + ed::G(te, 13, 5) +
                      ed::G(thetainc, 13, 5),
                  err_theta);
        return;
      }
      // The count of steps, kept from falling one short where the step does
      // not divide the range exactly in binary (.3 to .7 by .2).
      const int Q = static_cast<int>((te - tb) / thetainc + VK_R(1e-7)) + 1;
      for (int i = 0; i < Q; ++i) {
        theta.push_back(tb + i * thetainc);
        w.push_back(real(1) / Q);
      }
      if (on(OSCOM.OZUL) && Q >= 3) {
        w[0] = VK_R(0.25);
        w[1] = VK_R(0.5);
        w[2] = VK_R(0.25);
      }
      out(" REGRESSION QUANTILES");
      combined = true;
    } else if (theta0 > 0) {
      theta = {theta0};
      w = {1};
    } else if (lae_) {
      theta = {VK_R(0.5)};
      w = {1};
    }
  }
  // Column means and sums of squared deviations.
  xbar_.assign(static_cast<std::size_t>(K + 1), 0);
  xvar_.assign(static_cast<std::size_t>(K + 1), 0);
  // The loop includes column K + 1, whose sum of squares finish() uses as the total sum of
  // squares.
  for (int j = 1; j <= K + 1; ++j) {
    const real* c = s_.col(j);
    real m = 0;
    for (std::int64_t i = 0; i < N; ++i) m += c[i];
    m /= static_cast<real>(N);
    real d = 0;
    for (std::int64_t i = 0; i < N; ++i) d += (c[i] - m) * (c[i] - m);
    xbar_[j - 1] = m;
    xvar_[j - 1] = d;
  }
  xmaxl_ = 0;
  // (X'X) inverse and unit weights.
  xtxi_.assign(static_cast<std::size_t>(K) * (K + 1) / 2, 0);
  for (std::int64_t t = 1; t <= N; ++t)
    for (int a = 1; a <= K; ++a)
      for (int c = 1; c <= a; ++c) xtxi_[packed_at(c, a)] += s_.at(t, a) * s_.at(t, c);
  // With unit weights, the first pass under Student-t errors is ordinary least squares.
  w6_.assign(static_cast<std::size_t>(N), 1);
  int fault = 0;
  if (PCHINV(xtxi_.data(), K, fault) != 0) {
    INVERR(std::max(1, std::abs(fault)));
    set_err(err_singular);
    return;
  }
  std::vector<real> b(static_cast<std::size_t>(K), 0);
  if (nu > 0) {
    // Student-t errors.
    nu_passes_ = true;
    const real v = nu;
    const real lg_half = GAMLN(v / 2), lg_half1 = GAMLN((v + 1) / 2),
               lg_n = GAMLN((static_cast<real>(N) + v) / 2);
    const bool uncorrel = sw(s_uncorrel);
    const real conv = ropt(r_converge);
    if (!uncorrel && print) {
      print_line("");
      print_line(" CONVERGENCE CRITERION = " + ed::G(conv, 10, 3));
    }
    const int limit = uncorrel ? 1 : std::max(1, static_cast<int>(iopt(i_iteratio)));
    // The huge starting value keeps the first pass from passing as converged under any ordinary
    // criterion.
    real s0 = VK_R(1e20), sigma2 = 0, mult = 1;
    const real Nr = static_cast<real>(N);
    for (int p = 1;; ++p) {
      int used = 0;
      if (!weighted_pass(b, used)) return;
      // Jointly distributed errors leave the least-squares coefficients as they are, so one pass
      // suffices. The covariance is scaled by v / (v - 2), which is 5/3 for v = 5. It does not
      // exist for v of 2 or less, and a factor of 0 then blanks the matrix.
      if (uncorrel) {
        sigma2 = sse_ / Nr;
        xmaxl_ = lg_n + (v / 2) * log(v * sigma2) - (Nr / 2) * log(num::pi()) - lg_half -
                 ((Nr + v) / 2) * log(v * sigma2 + sse_);
        if (v <= 2) {
          mult = 0;
          print_line(" ...NOTE..COVARIANCE MATRIX IS UNDEFINED FOR DF=" + ed::F(v, 5, 1));
        } else {
          mult = v / (v - 2);
        }
        break;
      }
      // s stands for v times sigma squared, formed from this pass's weighted sum of squares.
      const real s = (1 + v) * sse_ / Nr;
      const real L1 = Nr * (lg_half1 + (v / 2) * log(s) - log(num::pi()) / 2 - lg_half);
      real L2 = 0;
      for (std::int64_t t = 0; t < N; ++t) {
        const real r2 = res_[static_cast<std::size_t>(t)] * res_[static_cast<std::size_t>(t)];
        L2 += (1 + v) / 2 * log(s + r2);
        // Weight for the next pass, which shrinks as the residual grows: a squared residual equal
        // to s gives 1/2, and one of 3s gives 1/4.
        w6_[static_cast<std::size_t>(t)] = 1 / (r2 / s + 1);
      }
      sigma2 = s / v;
      mult = (v + 3) / (v + 1);
      xmaxl_ = L1 - L2;
      int passes = p;
      // The test is on the absolute change of s and is strict, so a criterion of 0 runs to the
      // iteration limit. Reaching the limit only warns, and the last pass is still reported.
      bool done = conv > fabs(s - s0);
      if (!done) {
        s0 = s;
        if (p >= limit) {
          if (print) {
            print_line("");
            print_line(" ...WARNING..ITERATION LIMIT EXCEEDED");
          }
          passes = limit;
          done = true;
        }
      }
      if (done) {
        out(" NUMBER OF ITERATIONS =" + ed::I(passes, 6));
        break;
      }
    }
    if (print) {
      print_line("");
      print_line(" LOG OF THE LIKELIHOOD FUNCTION =" + ed::G(xmaxl_, 13, 5));
    }
    std::vector<real> v2 = xtxi_;
    for (real& x : v2) x *= mult;
    finish(b, std::move(v2), sigma2);
    return;
  }
  if (print && lae_) print_line(" LEAST ABSOLUTE ERRORS REGRESSION");
  std::vector<real> f, beta;
  // When trimming, theta is empty at this point, so this call does nothing and the real fits come
  // further down.
  if (!quantiles(theta, w, false, f, beta)) return;
  real c = 0;
  if (!trimming_) {
    out("   USING DIFF=" + ed::I(last_d_, 4) + " FOR COVARIANCE CALCULATIONS");
    if (combined) {
      b = w3_;
      const std::size_t Q = theta.size();
      // Variance factor of a weighted sum of sample quantiles, covariances between them included.
      // A single theta of .5 with weight 1 and density .1 would give .25 / .01 = 25.
      for (std::size_t i = 0; i < Q; ++i)
        for (std::size_t k = 0; k < Q; ++k)
          c += w[i] * w[k] * (std::min(theta[i], theta[k]) - theta[i] * theta[k]) / (f[i] * f[k]);
    } else {
      b = beta;
      c = 1 / ((2 * f[0]) * (2 * f[0]));
    }
    finish(b, xtxi_, c);
    return;
  }
  // Trimmed least squares on the observations strictly between the two
  // regression-quantile planes.
  std::vector<real> ft;
  // The two fits clear the weights of the rows outside the planes, and the next pass then runs on
  // the rows that are left.
  if (!quantiles({alpha_, 1 - alpha_}, {1, 1}, true, ft, beta)) return;
  int used = 0;
  if (!weighted_pass(b, used)) return;
  out(" NUMBER OF OBSERVATIONS AFTER TRIMMING =" + ed::I(used, 5));
  real s1 = 0, s2 = 0;
  for (int j = 0; j < K; ++j) {
    s1 += xbar_[j] * (lower_[j] - b[j]);
    s2 += xbar_[j] * (upper_[j] - b[j]);
  }
  // Adds to the residual variance a term for the distance of each plane from the fit at the means.
  // With alpha = .1, sse_ / df_ = 4, s1 = -2 and s2 = 2, this is (4 + .8 - 0) / .64 = 7.5.
  c = (sse_ / df_ + alpha_ * (s1 * s1 + s2 * s2) - alpha_ * alpha_ * (s1 + s2) * (s1 + s2)) /
      ((1 - 2 * alpha_) * (1 - 2 * alpha_));
  finish(b, xtxi_, c);
}

// Common end of all routes: stores fitted values and residuals, then publishes and prints the
// result. v is the unscaled covariance matrix and c the variance that goes with it.
void estimator::finish(const std::vector<real>& b, std::vector<real> v, real c) {
  std::vector<real> fitted(res_.size());
  for (std::size_t t = 0; t < res_.size(); ++t) fitted[t] = y_[t] - res_[t];
  store_fit(s_, o_, fitted, res_);
  ADDCOM.KPRED = 0;
  ADDCOM.KRES = 0;
  set_result(rs_sig2, c);
  // The printer's sum of squared errors is unweighted (the t passes keep
  // the weighted sum in sse_ for the scale).
  real sse = 0;
  for (real e : res_) sse += e * e;
  // Sum of squares about the mean; adding N times the squared mean gives the raw one. For y = 1,
  // 2, 3 these are 2 and 2 + 3 * 4 = 14.
  const real sst = xvar_[static_cast<std::size_t>(K_)];
  est::estimation_result r = est::result_of(s_.cmd, K_,
                                            {.n = zz_,
                                             .df = df_,
                                             .sse = nu_passes_ ? sse : sse_,
                                             .sst = sst,
                                             .raw = sst + zz_ * xbar_[K_] * xbar_[K_],
                                             .seplot = seplot_,
                                             .llf = xmaxl_,
                                             .b = b,
                                             .v = std::move(v),
                                             .xbar = xbar_,
                                             .xvar = xvar_,
                                             .obs = s_.obs,
                                             .y = std::vector<real>(y_, y_ + N_),
                                             .e = res_},
                                            s_.nf);
  r.variance = c;
  r.gnuplot_names = n_output;
  r.rsquare = false;
  XLSCOM.XMAXL = xmaxl_;
  // r is moved away here, so the printer reads the published copy instead.
  est::publish(std::move(r));
  OLSOUT(est::last_estimation());
  if (iopt(i_multit) > 0) set_result(rs_llf, xmaxl_);
}

}  // namespace

// Each call builds a fresh estimator, so nothing carries over between commands except what is
// written to the shared records.
void ROBUST(sample& s, const outputs& o) {
  trace_if("ROBUST");
  estimator e(s, o);
  e.run();
}

}  // namespace vk::robust

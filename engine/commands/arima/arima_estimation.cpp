// ARIMA estimation: starting values and zero restrictions, the working
// series, the unconditional sum of squares with back-forecast pre-sample
// values minimised by damped Gauss-Newton steps on numerical derivatives,
// then the fit, the table of estimates, the residual checks and the
// published estimation result.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/commands/arima/arima_internal.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/result_filler.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"

namespace vk::arima {

// Fits a seasonal ARIMA model by repeated linearised least squares and reports the result. BJEST
// turns starting values into a compact coefficient vector, checks lags and sample size,
// differences the series and hands both to BJEGAU. Trials there run BJEARM, which expands the
// coefficients through polynomials and leaves residuals in a buffer shared by later calls, so the
// driver copies out the accepted ones. BJEMAT solves the damped system and later inverts the
// cross-product matrix; BJECRO checks the final residuals. The model pointers, maxlag and
// set_series must be in place before the first BJEARM call.
int BJEMAT(std::vector<real>& a, int n, std::vector<real>& r, bool solve) {
  trace_if("BJEMAT");
  int floored = 0;
  auto A = [&](int i, int j) -> real& { return a[static_cast<std::size_t>(j) * n + i]; };
  // Gauss-Jordan elimination in place, taking pivots down the diagonal without row exchanges. On
  // return a holds the inverse and, with solve set, r holds the solution: for n = 1, a = 4 and r =
  // 2 become 0.25 and 0.5.
  for (int i = 0; i < n; ++i) {
    const real v = A(i, i);
    // The negated test counts a NaN pivot as well as a zero or negative one.
    if (!(v > 0)) ++floored;
    // Writing 1 here before the row is scaled leaves the pivot's reciprocal in its place, so the
    // inverse builds up without a second matrix.
    A(i, i) = 1;
    const real u = 1 / vk::max(v, VK_R(1e-20));
    for (int c = 0; c < n; ++c) A(i, c) *= u;
    if (solve) r[i] *= u;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const real l = A(j, i);
      A(j, i) = 0;
      if (l == 0) continue;
      for (int c = 0; c < n; ++c) A(j, c) -= l * A(i, c);
      if (solve) r[j] -= l * r[i];
    }
  }
  return floored;
}

// Expands the compact vector b, ordered free AR, free MA, seasonal AR, seasonal MA, constant, into
// lag and coefficient lists of the multiplied-out polynomials. A coef is the amount subtracted
// from 1 in its polynomial, so residuals subtract AR terms and add MA terms.
void residual_model::polynomials(const std::vector<real>& b, std::vector<term>& ar,
                                 std::vector<term>& ma, real& c) const {
  const model_record& mr = *m;
  std::vector<real> phi(static_cast<std::size_t>(mr.p0 + 1), 0),
      th(static_cast<std::size_t>(mr.q0 + 1), 0);
  int pos = 0;
  // pos moves on only for free lags, and a fixed lag leaves phi at 0. With flags 0, 1, 0 the two
  // AR values in b land in phi[1] and phi[3]. When p equals p0 nothing is fixed and the flags are
  // not read.
  for (int i = 1; i <= mr.p0; ++i)
    if (mr.p == mr.p0 || (*arflag)[i - 1] < 1) phi[i] = b[pos++];
  pos = mr.p;
  for (int i = 1; i <= mr.q0; ++i)
    if (mr.q == mr.q0 || (*maflag)[i - 1] < 1) th[i] = b[pos++];
  std::vector<real> sphi(b.begin() + mr.p + mr.q, b.begin() + mr.p + mr.q + mr.P);
  std::vector<real> sth(b.begin() + mr.p + mr.q + mr.P, b.begin() + mr.p + mr.q + mr.P + mr.Q);
  c = mr.c == 1 ? b[static_cast<std::size_t>(mr.p + mr.q + mr.P + mr.Q)] : 0;
  auto build = [&](const std::vector<real>& ns, const std::vector<real>& se,
                   std::vector<term>& out) {
    out.clear();
    for (std::size_t i = 1; i < ns.size(); ++i)
      if (ns[i] != 0) out.push_back({static_cast<int>(i), ns[i]});
    for (std::size_t j = 1; j <= se.size(); ++j)
      out.push_back({static_cast<int>(j) * mr.s, se[j - 1]});
    // Cross terms of the product take the opposite sign. With s = 12, a regular 0.5 and a seasonal
    // 0.4 give lags 1, 12 and 13 with 0.5, 0.4 and -0.2. Two terms may share a lag; users of the
    // list add over it, so both count.
    for (std::size_t i = 1; i < ns.size(); ++i)
      for (std::size_t j = 1; j <= se.size(); ++j)
        if (ns[i] != 0) out.push_back({static_cast<int>(i + j * mr.s), -ns[i] * se[j - 1]});
  };
  build(phi, sphi, ar);
  build(th, sth, ma);
}

// Works in three passes: backward residuals over the sample, back-forecasts of the pre-sample
// values, then forward residuals over both. The residuals end up at the front of res and their
// number is returned. Each call overwrites res and the pre-sample part of ext, so residuals worth
// keeping must be copied before the next call.
int residual_model::BJEARM(const std::vector<real>& b) {
  std::vector<term> ar, ma;
  real c = 0;
  polynomials(b, ar, ma, c);
  const int m0 = maxlag;
  const int total = n + presample;
  // res and ext are indexed by extended position k (0-based: k = 103 + t
  // holds time t); both carry zeros past the end.
  std::fill(res.begin(), res.end(), VK_R(0.0));
  auto W = [&](int k) -> real& { return ext[static_cast<std::size_t>(k)]; };
  auto E = [&](int k) -> real& { return res[static_cast<std::size_t>(k)]; };
  // Runs the model with time reversed, starting at the latest t whose leads stay inside the
  // series. Without MA terms the back-forecasts do not use these residuals, so the pass is
  // skipped.
  if (m->q + m->Q >= 1)
    for (int t = n - m0; t >= 1; --t) {
      const int k = presample + t - 1;
      real v = W(k) - c;
      for (const term& a : ar) v -= a.coef * W(k + a.lag);
      for (const term& a : ma) v += a.coef * E(k + a.lag);
      E(k) = v;
    }
  // Goes from time 0 to earlier times because each value needs the ones after it. Residuals at
  // pre-sample positions are still 0 here, so MA terms contribute only while they reach into the
  // sample.
  for (int l = 0; l < presample; ++l) {
    const int k = presample - 1 - l;
    real v = c;
    for (const term& a : ar) v += a.coef * W(k + a.lag);
    for (const term& a : ma) v -= a.coef * E(k + a.lag);
    W(k) = v;
  }
  // Starting at m0 keeps k - a.lag from going below 0. Forward residuals replace the backward ones
  // in time order, and an MA term looks back only at positions already replaced or still 0, which
  // holds as long as m0 does not exceed presample.
  for (int k = m0; k < total; ++k) {
    real v = W(k) - c;
    for (const term& a : ar) v -= a.coef * W(k - a.lag);
    for (const term& a : ma) v += a.coef * E(k - a.lag);
    E(k) = v;
  }
  const int N = total - m0;
  // Ascending order reads each slot before it is overwritten. With presample 104, n = 100 and m0 =
  // 13, N is 191: 91 pre-sample residuals first, then the 100 of the sample.
  for (int i = 0; i < N; ++i) E(i) = E(i + m0);
  return N;
}

// Lays out zeros for the pre-sample, then the series, then maxlag + 1 zeros. The tail gives
// back-forecasts of a series shorter than maxlag something to read, so maxlag must be set first.
void residual_model::set_series(const std::vector<real>& w) {
  n = static_cast<int>(w.size());
  ext.assign(static_cast<std::size_t>(n + presample + maxlag + 1), 0);
  std::copy(w.begin(), w.end(), ext.begin() + presample);
  res.assign(ext.size(), 0);
}

namespace {

using namespace est::controller_names;

// The lines that end an iteration: the observations and differencing.
void observation_lines(int n, const model_record& m) {
  print_line("");
  print_line(" NET NUMBER OF OBS IS " + ed::I(n, 4));
  print_line(" DIFFERENCING: " + ed::I(m.d, 1) + " CONSECUTIVE, " + ed::I(m.D, 1) +
             " SEASONAL WITH SPAN " + ed::I(m.s, 2));
}

// A count that is a multiple of five, zero included, ends with one more line holding a single
// blank.
void five_per_line(const std::vector<real>& v) {
  std::string line = " ";
  for (std::size_t j = 0; j < v.size(); ++j) {
    line += ed::G(v[j], 13, 5);
    if ((j + 1) % 5 == 0) {
      print_line(line);
      line.assign(1, ' ');
    }
  }
  print_line(line);
}

// A packed-by-rows listing of a symmetric matrix (column j: elements 1..j).
void matrix_listing(const std::string& title, const std::vector<real>& a, int k) {
  print_line("");
  print_line(title);
  const int per = on(OSCOM.OWIDE) ? 8 : 5;
  for (int j = 1; j <= k; ++j) {
    std::string line = std::string(" ").append(ed::I(j, 4)) + "    ";
    for (int i = 1; i <= j; ++i) {
      line += ed::G(a[static_cast<std::size_t>(j - 1) * k + (i - 1)], 13, 5);
      // Continuation lines start with nine blanks, the width of the row number and its gaps, so
      // the columns line up.
      if (i % per == 0) {
        print_line(line);
        line = std::string(9, ' ');
      }
    }
    print_line(line);
  }
}

// BJECRO: residual autocorrelations and the cross-correlations of the
// working series with the residuals; returns the residual mean and mean
// square.
void BJECRO(const std::vector<real>& e, const std::vector<real>& w, int k, int c, real wmean,
            real wvar, real& emean, real& evar, const arima_run& run) {
  trace_if("BJECRO");
  const int n = static_cast<int>(e.size());
  emean = 0;
  for (real v : e) emean += v / n;
  const bool print = on(OCOM.OPUT);
  if (print) {
    print_line("");
    print_line(std::string(32, ' ') + "RESIDUALS");
  }
  BJISER(e, emean, k - c, n > 60 ? 60 : n - 1, 1, 0, run);
  // emean and evar are set even when printing is off, because the caller passes them on to BJEPLT.
  // evar is taken about the mean with divisor n, and w must be at least as long as e.
  evar = 0;
  std::vector<real> de(static_cast<std::size_t>(n)), dy(de);
  for (int t = 0; t < n; ++t) {
    de[t] = e[t] - emean;
    evar += de[t] * de[t] / n;
    dy[t] = w[t] - wmean;
  }
  if (print) {
    print_line("");
    print_line("");
    print_line(" CROSS-CORRELATIONS BETWEEN RESIDUALS AND (DIFFERENCED) SERIES");
  }
  const real D = n * sqrt(wvar) * sqrt(evar);
  // At most 36 lags. For a short series, n = 20 gives K = 19, where the last lag still has one
  // product to sum.
  const int K = std::min(n, 37) - 1;
  std::vector<real> lag(37, 0), lead(36, 0);
  // Without variance in either series the correlations stay 0 instead of being divided by 0. In
  // the parallel loop each kk has its own sums and writes its own slots, so threads do not
  // interfere.
  if (D > 0) {
    real s = 0;
    for (int t = 0; t < n; ++t) s += dy[t] * de[t];
    lag[0] = s / D;
#pragma omp parallel for schedule(static) if (static_cast <long long>(K) * n > parallel_work)
    for (int kk = 1; kk <= K; ++kk) {
      real a = 0, b = 0;
      for (int t = 0; t + kk < n; ++t) {
        a += de[t] * dy[t + kk];
        b += dy[t] * de[t + kk];
      }
      lag[kk] = a / D;
      lead[kk - 1] = b / D;
    }
  }
  if (!print) return;
  print_line("");
  print_line(" CROSS-CORRELATION AT ZERO LAG = " + Fz(lag[0], 4, 2));
  // off allows for the two layouts: lag[k] holds lag k, with lag 0 in front, while lead[k - 1]
  // holds lead k.
  auto rows = [&](const std::vector<real>& v, int off) {
    for (int u = 1; u <= K; u += 12) {
      const int to = std::min(u + 11, K);
      std::string line = "  " + ed::I(u, 2) + "-" + ed::I(to, 2) + "   ";
      for (int j = u; j <= to; ++j) line += std::string(" ").append(Fz(v[j - 1 + off], 4, 2));
      print_line(line);
    }
  };
  print_line("   LAGS" + std::string(20, ' ') + "CROSS CORRELATIONS Y(T),E(T-K)");
  rows(lag, 1);
  print_line("  LEADS" + std::string(20, ' ') + "CROSS CORRELATIONS Y(T),E(T+K)");
  rows(lead, 0);
}

// BJEGAU with its results: the damped Gauss-Newton iteration on b (k
// coefficients in compact order), then the fit, the estimates and the
// residual checks.
void BJEGAU(arima_run& run, residual_model& rm, const std::vector<real>& w, real wmean, real wvar,
            std::vector<real>& b, const std::vector<real>& levels) {
  trace_if("BJEGAU");
  const model_record& m = run.m;
  const int k = static_cast<int>(b.size());
  const int n = rm.n;
  const bool print = on(OCOM.OPUT);
  const real big = VK_R(1e38), tiny = VK_R(1e-30);
  // Derivative steps are proportional to the coefficient and are later divided by, so a start of
  // exactly 0 would give a zero step.
  for (real& v : b)
    if (v == 0) v = VK_R(0.01);
  // With a constant the iteration runs on the series less its mean, the
  // constant c' = c - mean P(b) in place of c (P(b) = 1 - the sum of the AR
  // polynomial's coefficients): the residuals are the same, but a series
  // far from zero makes c and the AR coefficients nearly collinear, and
  // the differences and the cross-product matrix lose their digits on that
  // ridge. The coefficients and the cross-product matrix are mapped back
  // after the iteration, and every printed value is in the constant c.
  const int kc = m.c == 1 ? k - 1 : -1;
  const real shift = kc >= 0 ? wmean : VK_R(0.0);
  // Value of the multiplied-out AR polynomial at 1. A regular 0.5 and a seasonal 0.4 give 1 - 0.5
  // - 0.4 + 0.2 = 0.3.
  auto ar_level = [&](const std::vector<real>& v) {
    std::vector<term> ar, ma;
    real cc = 0;
    rm.polynomials(v, ar, ma, cc);
    real level = 1;
    for (const term& t : ar) level -= t.coef;
    return level;
  };
  // Works on a copy, so b stays in centred form during the iteration. With mean 10, one AR
  // coefficient of 0.5 and c' = -4, the constant c is -4 + 10 * 0.5 = 1.
  auto to_level = [&](std::vector<real> v) {
    if (kc >= 0) v[static_cast<std::size_t>(kc)] += shift * ar_level(v);
    return v;
  };
  if (kc >= 0 && shift != 0) {
    std::vector<real> centred(w);
    for (real& x : centred) x -= shift;
    rm.set_series(centred);
    b[static_cast<std::size_t>(kc)] -= shift * ar_level(b);
  }
  // The derivative step of the centred constant follows the scale of the
  // series when the constant is small beside it.
  const real const_scale = sqrt(vk::fabs(wvar));
  real delta = ropt(r_stepsize);
  if (delta == 0) {
    delta = VK_R(0.01);
  } else if (print) {
    print_line(" STEP-SIZE FOR NUMERICAL DERIVATIVES =" + ed::G(delta, 14, 4));
  }
  const int N = rm.BJEARM(b);
  std::vector<real> a(rm.res.begin(), rm.res.begin() + N);
  // Runs over all N residuals, the pre-sample ones included, which is what makes the sum
  // unconditional.
  auto sum_sq = [&](const std::vector<real>& e) {
    real s = 0;
    for (int t = 0; t < N; ++t) s += e[t] * e[t];
    return s;
  };
  const real S0 = sum_sq(a);
  real S = S0;
  if (print) {
    print_line("");
    print_line(" INITIAL SUM OF SQUARES = " + ed::G(S0, 18, 8));
  }
  std::vector<real> X(static_cast<std::size_t>(N) * k), A(static_cast<std::size_t>(k) * k), B(A),
      h(static_cast<std::size_t>(k)), g(h), sc(h), x(h), rhs(h), bt(h);
  // lambda is divided by ten at the top of each iteration, so the first one uses 0.1. Increases
  // made after rejected trials carry over into later iterations.
  real lambda = 1, Strial = S;
  int iteration = 1;
  enum class ending { converged, limit, failed } end = ending::limit;
  bool warned = false;
  for (;;) {
    lambda /= 10;
    int rejected = 0;
    // One-sided differences: each coefficient is moved by its step, 0.005 for a value of 0.5 at
    // the default delta, and then restored. A column holds old minus new residuals, the negative
    // derivative times the step, so g points towards a smaller sum of squares. The loop over j
    // runs in sequence because BJEARM works in the shared buffers of rm.
    for (int j = 0; j < k; ++j) {
      h[j] = delta * b[j];
      if (j == kc && shift != 0 && vk::fabs(b[j]) < const_scale)
        h[j] = delta * (b[j] < 0 ? -const_scale : const_scale);
      const real keep = b[j];
      b[j] = keep + h[j];
      g[j] = 0;
      rm.BJEARM(b);
      real* col = X.data() + static_cast<std::size_t>(j) * N;
      for (int t = 0; t < N; ++t) {
        col[t] = a[t] - rm.res[t];
        if (fabs(col[t]) > tiny && fabs(a[t]) > tiny) g[j] += col[t] * a[t];
      }
      g[j] /= h[j];
      b[j] = keep;
    }
#pragma omp parallel for schedule(static) if (static_cast <long long>(k) * k * N > parallel_work)
    for (int i = 0; i < k; ++i) {
      const real* xi = X.data() + static_cast<std::size_t>(i) * N;
      for (int l = 0; l <= i; ++l) {
        const real* xl = X.data() + static_cast<std::size_t>(l) * N;
        real s = 0;
        for (int t = 0; t < N; ++t)
          if (fabs(xi[t]) > tiny && fabs(xl[t]) > tiny) s += xi[t] * xl[t];
        // The columns of X still contain their steps, so both are divided out here. A is kept
        // apart from the scaled copy B because it is needed again for the covariance after the
        // loop.
        s /= h[i] * h[l];
        A[static_cast<std::size_t>(i) * k + l] = s;
        A[static_cast<std::size_t>(l) * k + i] = s;
      }
    }
    // Dividing by these roots gives the system a unit diagonal, so one lambda damps large and
    // small coefficients alike. A coefficient with no effect on the residuals has sc = 0; the zero
    // tests below avoid 0 / 0 and leave its step at 0.
    for (int j = 0; j < k; ++j) sc[j] = sqrt(A[static_cast<std::size_t>(j) * k + j]);
    bool accepted = false;
    real f = VK_R(0.5), theta = 0;
    bool new_system = true;
    while (!accepted) {
      // B is rebuilt from A whenever lambda changes, since BJEMAT overwrites it. rhs keeps the
      // unsolved right-hand side for the angle computed below.
      if (new_system) {
#pragma omp parallel for schedule(static) if (static_cast <long long>(k) * k > parallel_work)
        for (int l = 0; l < k; ++l)
          for (int i = 0; i <= l; ++i) {
            const real v = A[static_cast<std::size_t>(l) * k + i];
            const real s = v == 0 ? VK_R(0.0) : v / (sc[i] * sc[l]);
            B[static_cast<std::size_t>(l) * k + i] = s;
            B[static_cast<std::size_t>(i) * k + l] = s;
          }
        for (int j = 0; j < k; ++j) {
          rhs[j] = g[j] != 0 ? g[j] / sc[j] : VK_R(0.0);
          x[j] = rhs[j];
          B[static_cast<std::size_t>(j) * k + j] += lambda;
        }
        if (BJEMAT(B, k, x, true) > 0 && !warned) {
          print_line(" ...WARNING..NON-POSITIVE PIVOT IN THE GAUSS-NEWTON STEP");
          warned = true;
        }
        real xr = 0, xx = 0, rr = 0;
        for (int j = 0; j < k; ++j) {
          xr += x[j] * rhs[j];
          xx += x[j] * x[j];
          rr += rhs[j] * rhs[j];
        }
        // Cosine of the angle between the step and the scaled gradient; theta is that angle in
        // degrees. NaN from a zero step counts as 0, and a cosine rounded just above 1 leaves
        // theta near 1, far below the 30 tested later.
        const real cosv = xr / (sqrt(xx) * sqrt(rr));
        if (isnan(cosv))
          theta = 0;
        else if (cosv <= 1)
          theta = acos(vk::max(cosv, VK_R(-1.0))) * VK_R(57.295);
        else
          theta = cosv;
        // The first trial takes the whole Gauss-Newton step: a half step
        // as the first trial makes every iteration close only half the gap,
        // and the change of the sum of squares then falls below its stop
        // long before the coefficients reach the minimum.
        f = 1;
        new_system = false;
      }
      // The trial goes into bt, so b and a stay at the last accepted point if no trial succeeds.
      for (int j = 0; j < k; ++j) bt[j] = x[j] == 0 ? b[j] : b[j] + f * x[j] / sc[j];
      rm.BJEARM(bt);
      Strial = 0;
      // Adding stops beyond 1e38, which ends a diverging trial early. A NaN sum fails the
      // comparison that follows and so counts as rejected.
      for (int t = 0; t < N; ++t) {
        const real e = rm.res[t];
        if (fabs(e) <= tiny) continue;
        Strial += e * e;
        if (Strial > big) break;
      }
      // A relative rise of up to 1e-6 is still accepted, so rounding near the minimum does not
      // count as a failure.
      if (Strial / S - 1 <= VK_R(1e-6)) {
        accepted = true;
        break;
      }
      ++rejected;
      if (rejected >= 35) break;
      // A step more than 30 degrees from the gradient gets ten times the damping and a new solve.
      // Otherwise the direction is kept and the step halved, with f going 1, 0.5, 0.25.
      if (theta > 30) {
        lambda *= 10;
        new_system = true;
      } else {
        f /= 2;
      }
    }
    if (!accepted) {
      end = ending::failed;
      break;
    }
    const std::vector<real> before = to_level(b);
    b = bt;
    std::copy(rm.res.begin(), rm.res.begin() + N, a.begin());
    const std::vector<real> shown = to_level(b);
    if (print && sw(s_piter)) {
      print_line("");
      print_line(" ITERATION NO. " + ed::I(iteration, 4) +
                 "      SUM OF SQUARES = " + ed::G(Strial, 14, 4));
      print_line(" PARAMETER VALUES:");
      five_per_line(shown);
    }
    // The relative change of each coefficient, the constant c among them.
    bool small = true;
    // A change from 0.5 to 0.50004 is 8e-5 of the value and passes. Coefficients with a zero step
    // are left out, and the 1e-20 prevents division by 0.
    for (int j = 0; j < k; ++j)
      if (x[j] != 0 && fabs(shown[j] - before[j]) / (fabs(shown[j]) + VK_R(1e-20)) > VK_R(1e-4))
        small = false;
    if (small) {
      if (print) {
        print_line("");
        print_line(" ITERATION STOPS - RELATIVE CHANGE IN EACH PARAMETER LESS THAN " +
                   std::string(".1E-03"));
        print_line("");
        print_line("");
      }
      end = ending::converged;
      break;
    }
    // S is still the sum before this step; it moves on only after both stopping tests.
    if (fabs((Strial - S) / S) <= VK_R(1e-6)) {
      if (print) {
        print_line("");
        print_line(" ITERATION STOPS - RELATIVE CHANGE IN SUM OF SQUARESLESS THAN " +
                   std::string("0.1E-05"));
      }
      end = ending::converged;
      break;
    }
    S = Strial;
    ++iteration;
    // end still has its initial value, limit, when the loop is left here.
    if (iteration > m.iter) break;
  }
  // The accepted coefficients carry the fit: after a failed trial the
  // residuals and sum of squares are those of the last accepted step.
  S = sum_sq(a);
  if (kc >= 0 && shift != 0) {
    // Back to the constant c: c = c' + mean P(b). P is linear in each AR
    // coefficient, so a unit difference gives its derivative exactly; the
    // cross-product matrix of b is J'AJ with J = d(b')/d(b).
    std::vector<real> r(static_cast<std::size_t>(k), 0);
    // r[j] is the derivative of c' with respect to coefficient j. With a single AR coefficient P
    // falls by 1 per unit, so r is the mean itself; MA coefficients do not enter P and get 0.
    const real p0 = ar_level(b);
    for (int j = 0; j < k; ++j) {
      if (j == kc) continue;
      std::vector<real> e1(b);
      e1[static_cast<std::size_t>(j)] += 1;
      r[j] = -shift * (ar_level(e1) - p0);
    }
    std::vector<real> J(static_cast<std::size_t>(k) * k, 0), T(J);
    for (int j = 0; j < k; ++j) J[static_cast<std::size_t>(j) * k + j] = 1;
    // J is the identity apart from the constant's row, because c' is the only coefficient that
    // differs between the two forms.
    for (int j = 0; j < k; ++j) J[static_cast<std::size_t>(kc) * k + j] += r[j];
    // T = A J, then A = J' T (A and J indexed [row * k + col]).
    for (int i = 0; i < k; ++i)
      for (int l = 0; l < k; ++l) {
        real t = 0;
        for (int q = 0; q < k; ++q)
          t += A[static_cast<std::size_t>(i) * k + q] * J[static_cast<std::size_t>(q) * k + l];
        T[static_cast<std::size_t>(i) * k + l] = t;
      }
    for (int i = 0; i < k; ++i)
      for (int l = 0; l < k; ++l) {
        real t = 0;
        for (int q = 0; q < k; ++q)
          t += J[static_cast<std::size_t>(q) * k + i] * T[static_cast<std::size_t>(q) * k + l];
        A[static_cast<std::size_t>(i) * k + l] = t;
      }
    b = to_level(b);
    rm.set_series(w);
    rm.BJEARM(b);
  }
  if (end == ending::converged) {
    if (print) {
      observation_lines(n, m);
      print_line(" CONVERGENCE AFTER" + ed::I(iteration, 3) + " ITERATIONS");
      print_line(" INITIAL SUM OF SQS=" + ed::G(S0, 18, 8) +
                 "     FINAL SUM OF SQS=" + ed::G(S, 18, 8));
    }
  } else if (end == ending::limit) {
    // This ending and the next print their summary even with output off and set an error code, yet
    // the results below are still computed from the last accepted step.
    observation_lines(n, m);
    print_line(" NO CONVERGENCE AFTER" + ed::I(m.iter, 3) + " ITERATIONS");
    print_line(" INITIAL SUM OF SQS=" + ed::G(S0, 18, 8) + " FINAL SUM OF SQS=" + ed::G(S, 18, 8));
    set_err(run.cmd * 1000 + e_noconv);
  } else {
    observation_lines(n, m);
    print_line(" ...WARNING..FAILED TO REDUCE SSE FURTHER AFTER" + ed::I(iteration, 4) +
               " ITERATIONS");
    print_line(" INITIAL SSE=" + ed::G(S0, 14, 4) + "     FINAL SSE=" + ed::G(S, 14, 4));
    set_err(run.cmd * 1000 + e_reduce);
  }

  // ---- results --------------------------------------------------------
  const int c = m.c, kf = k - c;
  // BJEST lets only n > k through, so n - k is at least 1.
  const real mdiv = sw(s_dn) ? static_cast<real>(n) : static_cast<real>(n - k);
  // Pre-sample residuals come first in a, so the last n belong to the differenced observations.
  std::vector<real> e(a.begin() + (N - n), a.begin() + N);
  real sig2 = 0;
  for (real v : e) sig2 += v * v / mdiv;
  // Differencing uses up the first d + D * s observations: with d = 1, D = 1 and s = 12, residual
  // 0 belongs to levels[13].
  const int lost = m.d + m.D * m.s;
  std::vector<real> fit(static_cast<std::size_t>(n));
  // A level is its differenced value plus earlier levels that are already known, so the one-step
  // error is the same for both. Subtracting it gives the fit in levels, or in logs when logs were
  // taken.
  for (int t = 0; t < n; ++t) fit[t] = levels[static_cast<std::size_t>(lost + t)] - e[t];
  // Each residual and fitted value at its own observation.
  for (int t = 0; t < n; ++t) {
    const int obs = run.rows[static_cast<std::size_t>(lost + t)];
    est::store(run.kres, obs, e[t]);
    est::store(run.kpred, obs, fit[t]);
  }
  std::vector<real> V = A, none;
  if (BJEMAT(V, k, none, false) > 0)
    print_line(" ...WARNING..NON-POSITIVE PIVOT IN THE INVERSE OF THE CROSS-PRODUCT MATRIX");
  std::vector<real> v(static_cast<std::size_t>(k)), R(V);
  // The absolute value keeps the root from being NaN if a floored pivot has left a negative
  // diagonal.
  for (int j = 0; j < k; ++j) v[j] = sqrt(vk::fabs(V[static_cast<std::size_t>(j) * k + j]));
#pragma omp parallel for schedule(static) if (static_cast <long long>(k) * k > parallel_work)
  for (int i = 0; i < k; ++i)
    for (int l = 0; l <= i; ++l) {
      const real r = V[static_cast<std::size_t>(i) * k + l] / (v[i] * v[l]);
      R[static_cast<std::size_t>(i) * k + l] = r;
      R[static_cast<std::size_t>(l) * k + i] = r;
    }
  // S includes the pre-sample residuals while sig2 sums only the n of the sample, so this
  // covariance scale is at least as large as sig2.
  const real sigb = S / mdiv;
  std::vector<real> C(V);
  for (real& x2 : C) x2 *= sigb;
  std::vector<real> packed;
  // Upper triangle by columns, (1,1), (1,2), (2,2) and so on, giving k (k + 1) / 2 values.
  for (int j = 0; j < k; ++j)
    for (int i = 0; i <= j; ++i) packed.push_back(C[static_cast<std::size_t>(j) * k + i]);
  for (std::size_t q = 0; q < packed.size(); ++q) est::store(run.kcov, q + 1, packed[q]);
  const real sst = (n - 1) * wvar;
  const real r2 = 1 - S / sst;
  // kf leaves out the constant. With r2 = 0.8, kf = 2 and n - k = 97 the result is 0.8 - 2 / 97 *
  // 0.2, about 0.796.
  const real adj = n - k > 0 ? r2 - (static_cast<real>(kf) / (n - k)) * (1 - r2) : 999999;
  const real ssr = sst - S;
  // A model with only a constant has kf = 0 and gets 0 here rather than a division by 0.
  const real msr = kf > 0 ? ssr / kf : 0;
  const real F = sig2 > 0 ? msr / sig2 : 999999;
  const real aic = log(sig2) + static_cast<real>(2 * k) / n;
  const real sc2 = log(sig2) + k * log(static_cast<real>(n)) / n;
  set_result(rs_r2, r2);
  set_result(rs_sig2, sig2);
  set_result(rs_sst, sst);
  set_result(rs_ssr, ssr);
  set_result(rs_sse, S);
  set_result(rs_zdf, mdiv);
  set_result(rs_k, k);
  set_result(rs_n, n);
  set_result(rs_laic, aic);
  set_result(rs_lsc, sc2);
  if (print) {
    print_line("");
    print_line("  R-SQUARE =" + ed::F(r2, 8, 4) + "     R-SQUARE ADJUSTED =" + ed::F(adj, 8, 4));
    print_line(" VARIANCE OF THE ESTIMATE-SIGMA**2 =" + ed::G(sig2, 13, 5));
    print_line(" STANDARD ERROR OF THE ESTIMATE-SIGMA =" + ed::G(sqrt(sig2), 13, 5));
    print_line(" AKAIKE INFORMATION CRITERIA -AIC(K) =" + ed::G(aic, 13, 5));
    print_line(" SCHWARZ CRITERIA- SC(K) =" + ed::G(sc2, 13, 5));
    if (sw(s_anova)) {
      print_line("");
      print_line(std::string(22, ' ') + "ANALYSIS OF VARIANCE - FROM MEAN");
      print_line(std::string(23, ' ') + "SS" + std::string(9, ' ') + "DF" + std::string(13, ' ') +
                 "MS" + std::string(17, ' ') + "F");
      print_line(" REGRESSION " + ed::G(ssr, 17, 5) + ed::F(kf, 8, 0) + ed::G(msr, 18, 5) +
                 ed::F(F, 18, 3));
      print_line(" ERROR      " + ed::G(S, 17, 5) + ed::F(mdiv, 8, 0) + ed::G(sig2, 18, 5));
      print_line(" TOTAL      " + ed::G(sst, 17, 5) + ed::F(n - 1, 8, 0) + ed::G(wvar, 18, 5));
    }
  }
  // Lags of the estimated AR and MA coefficients.
  std::vector<int> arlag, malag;
  // Entry i names the lag of b[i]: with p0 = 3 and lag 2 fixed, arlag is 1, 3.
  for (int l = 1; l <= m.p0; ++l)
    if (m.p == m.p0 || (*rm.arflag)[l - 1] != 1) arlag.push_back(l);
  for (int l = 1; l <= m.q0; ++l)
    if (m.q == m.q0 || (*rm.maflag)[l - 1] != 1) malag.push_back(l);
  std::vector<real> se(static_cast<std::size_t>(k)), tr(se);
  for (int j = 0; j < k; ++j) {
    se[j] = v[j] * sqrt(S / mdiv);
    tr[j] = b[j] / se[j];
  }
  // The full layout: every lag up to p0 and q0, zero where fixed.
  const int L0 = m.p0 + m.q0 + m.P + m.Q + c;
  // full[j] is the 1-based place of compact coefficient j. With p0 = 3, lag 2 fixed, q0 = 1, a
  // constant and no seasonal terms, full is 1, 3, 4, 5, and place 2 keeps its zeros.
  std::vector<int> full(static_cast<std::size_t>(k));
  for (int i = 0; i < m.p; ++i) full[i] = arlag[i];
  for (int i = 0; i < m.q; ++i) full[m.p + i] = m.p0 + malag[i];
  for (int i = 0; i < m.P; ++i) full[m.p + m.q + i] = m.p0 + m.q0 + i + 1;
  for (int i = 0; i < m.Q; ++i) full[m.p + m.q + m.P + i] = m.p0 + m.q0 + m.P + i + 1;
  if (c == 1) full[k - 1] = L0;
  std::vector<real> bfull(static_cast<std::size_t>(L0), 0), sefull(bfull), trfull(bfull);
  for (int j = 0; j < k; ++j) {
    bfull[full[j] - 1] = b[j];
    sefull[full[j] - 1] = se[j];
    trfull[full[j] - 1] = tr[j];
  }
  for (int j = 1; j <= L0; ++j) {
    est::store(run.kcoef, j, bfull[j - 1]);
    est::store(run.kstd, j, sefull[j - 1]);
    est::store(run.ktrat, j, trfull[j - 1]);
  }
  auto row = [&](const std::string& name, int j) {
    return name + ed::G(b[j], 13, 5) + "   " + ed::G(se[j], 12, 4) + "   " + ed::G(tr[j], 12, 4);
  };
  if (print) {
    print_line("");
    print_line(std::string(14, ' ') + "PARAMETER ESTIMATES" + std::string(8, ' ') + "STD ERROR" +
               std::string(5, ' ') + "T-STAT");
  }
  real sum_ar = 0, sum_ma = 0;
  for (int i = 0; i < m.p; ++i) {
    sum_ar += b[i];
    if (print) print_line(row(std::string(15, ' ') + "AR(" + ed::I(arlag[i], 2) + ") ", i));
  }
  // Looks at the regular AR coefficients only, not the seasonal ones, and warns even when output
  // is off.
  if (m.p > 0 && sum_ar >= 1) print_line(" ...WARNING..SUM OF AR EXCEEDS 1.0 NONSTATIONARY MODEL");
  for (int i = 0; i < m.q; ++i) {
    sum_ma += b[m.p + i];
    if (print) print_line(row(std::string(15, ' ') + "MA(" + ed::I(malag[i], 2) + ") ", m.p + i));
  }
  if (m.q > 0 && sum_ma >= 1) print_line(" ...WARNING..SUM OF MA EXCEEDS 1.0 NONINVERTIBLE MODEL");
  if (print) {
    for (int i = 0; i < m.P; ++i)
      print_line(row(std::string(15, ' ') + "SAR(" + ed::I(i + 1, 2) + ")", m.p + m.q + i));
    for (int i = 0; i < m.Q; ++i)
      print_line(row(std::string(15, ' ') + "SMA(" + ed::I(i + 1, 2) + ")", m.p + m.q + m.P + i));
    if (c == 1) print_line(row(std::string(13, ' ') + "CONSTANT ", k - 1));
  }
  real emean = 0, evar = 0;
  BJECRO(e, w, k, c, wmean, wvar, emean, evar, run);
  if (sw(s_pcov)) matrix_listing(" VARIANCE-COVARIANCE MATRIX OF COEFFICIENTS", C, k);
  if (sw(s_pcor)) matrix_listing(" CORRELATION MATRIX OF COEFFICIENTS", R, k);
  BJEPLT(e, emean, evar, 0, 0, 0, std::string(13, ' '), 5, run);

  // The published estimation: coefficients, covariance and fit.
  const auto first = run.rows.begin() + lost;
  est::estimation_result res =
      est::result_of(run.cmd, k,
                     {.n = static_cast<real>(n),
                      .df = mdiv,
                      .sse = S,
                      .sst = sst,
                      .seplot = sqrt(sig2),
                      .llf = XLSCOM.XMISS,
                      .b = b,
                      .v = packed,
                      .obs = std::vector<int>(first, first + n),
                      .y = std::vector<real>(levels.begin() + lost, levels.end()),
                      .e = e});
  res.common_fit = false;  // ARIMA prints and keeps its own fit statistics
  est::publish(std::move(res));
  INPCOM.LKOD = run.cmd;
}

}  // namespace

void BJEST(arima_run& run) {
  trace_if("BJEST");
  model_record& m = run.m;
  const bool print = on(OCOM.OPUT);
  if (print) {
    print_line("");
    print_line(" ESTIMATION PROCEDURE");
  }
  if (sw(s_graphres)) opt::set_sw(s_gnuplot, true);
  m.iter = iopt(i_iter) > 0 ? iopt(i_iter) : 50;
  const int k = run.k;
  std::vector<real> b(static_cast<std::size_t>(k));
  if (sw(s_instart)) {
    if (!typed_coefficients(m, " PARAMETER STARTING VALUES NEEDED FOR:", m.c == 1, b)) {
      arima_fail(run, " ...ERROR..TOO FEW COEFFICIENTS OR INVALID COEFFICIENTS", e_values);
      return;
    }
  } else {
    // Defaults are filled in first and stored starting values then replace as many as there are:
    // with k = 4 and three stored values, the last coefficient keeps its default.
    const real start = m.p > 1 || m.q > 1 ? VK_R(0.1) : VK_R(0.5);
    std::fill(b.begin(), b.end(), start);
    if (m.c == 1) b[static_cast<std::size_t>(k - 1)] = 1;
    if (run.kstart > 0) {
      const int len = data_store::length_of(run.kstart);
      for (int j = 1; j <= std::min(len, k); ++j)
        b[static_cast<std::size_t>(j - 1)] = data_store::get(run.kstart, j);
    }
  }
  if (print) {
    print_line(" STARTING VALUES OF PARAMETERS ARE:");
    five_per_line(b);
  }
  // Zero restrictions: AR and MA starting values of exactly 0 stay 0.
  std::vector<int> arflag(static_cast<std::size_t>(m.p), 0),
      maflag(static_cast<std::size_t>(m.q), 0);
  std::vector<real> kept;
  if (sw(s_restrict)) {
    // p and q change here from orders to counts of free coefficients, with the orders kept in p0
    // and q0. AR starts of 0.5, 0, 0.3 give flags 0, 1, 0, p0 = 3 and p = 2. kept must follow the
    // order that polynomials reads.
    for (int i = 0; i < m.p; ++i) {
      if (b[i] == 0)
        arflag[i] = 1;
      else
        kept.push_back(b[i]);
    }
    const std::size_t pk = kept.size();
    for (int i = 0; i < m.q; ++i) {
      if (b[m.p + i] == 0)
        maflag[i] = 1;
      else
        kept.push_back(b[m.p + i]);
    }
    const int pfree = static_cast<int>(pk), qfree = static_cast<int>(kept.size() - pk);
    // Seasonal coefficients and the constant are not restricted; a zero start among them becomes
    // 0.01 in BJEGAU.
    kept.insert(kept.end(), b.begin() + m.p + m.q, b.end());
    m.p0 = m.p;
    m.q0 = m.q;
    m.p = pfree;
    m.q = qfree;
  } else {
    kept = b;
    m.p0 = m.p;
    m.q0 = m.q;
  }
  // Longest lag of the two multiplied-out polynomials, in 64 bits so that span times order does
  // not overflow an int. Fixed lags still count. Two AR lags and one seasonal AR lag with span 12
  // give 14.
  const std::int64_t h = std::max(std::int64_t{m.p0} + std::int64_t{m.s} * m.P,
                                  std::int64_t{m.q0} + std::int64_t{m.s} * m.Q);
  if (h > presample) {
    arima_fail(run, " ...ERROR..PRE-SAMPLE VALUES EXCEED 104", e_presample);
    return;
  }
  if (print && static_cast<int>(kept.size()) < k) {
    print_line("");
    print_line(" ESTIMATION WITH ZERO RESTRICTIONS :");
    five_per_line(kept);
  }
  // y stays undifferenced, in logs if requested, because BJEGAU needs it as the levels behind the
  // fitted values.
  std::vector<real> y = run.series[0];
  if (sw(s_log) && !logged(run, y, " VALUE IS ")) return;
  const std::vector<real> w = differenced(y, m.d, m.D, m.s);
  const int n = static_cast<int>(w.size());
  // n is counted after differencing and k before zero restrictions, so the degrees of freedom stay
  // positive in BJEGAU.
  if (n <= k || n < 10) {
    arima_fail(run, " ...ERROR..TOO FEW OBSERVATIONS", e_too_few);
    return;
  }
  LODCOM.NOB = n;
  real mean, var;
  mean_variance(w, mean, var);
  if (print) {
    print_line("");
    print_line(" MEAN OF SERIES =" + ed::G(mean, 12, 4));
    print_line(" VARIANCE OF SERIES =" + ed::G(var, 12, 4));
    print_line(" STANDARD DEVIATION OF SERIES =" + ed::G(sqrt(var), 12, 4));
  }
  // A constant working series has a zero total sum of squares to divide by, so the command ends
  // without estimates.
  if (var == 0) return;
  residual_model rm;
  // rm keeps pointers, so the model and both flag vectors must live until BJEGAU returns.
  rm.m = &m;
  rm.arflag = &arflag;
  rm.maflag = &maflag;
  rm.maxlag = h;
  rm.set_series(w);
  BJEGAU(run, rm, w, mean, var, kept, y);
}

}  // namespace vk::arima

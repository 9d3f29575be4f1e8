/*
 * Turns observed values and residuals into the residual statistics that are later printed. One
 * pass through residual_rows::each, over vectors in memory or records on a unit, gathers sums,
 * sign counts and a 60-bin histogram; everything after the pass is arithmetic on those totals. The
 * options of the current command decide which blocks are filled, and a skipped block keeps the
 * defaults of residual_statistics. The shared XLSCOM.SEPLOT, XLSCOM.DLAGV and LODCOM.NOB are read
 * here, so they must already be set for this estimation.
 */
#include "engine/estimation/residual_statistics.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/records.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/runtime/real_records.hpp"
#include "engine/runtime/units.hpp"

namespace vk::est {
namespace {

// Normal probabilities of the 0.1-sigma bins 1..30 (bin 61 - k mirrors k).
constexpr float normal_bin_prob[30] = {
    .0019f, .0007f, .0009f, .0012f, .0015f, .0020f, .0025f, .0032f, .0040f, .0049f,
    .0059f, .0072f, .0087f, .0102f, .0120f, .0140f, .0160f, .0183f, .0206f, .0230f,
    .0254f, .0278f, .0301f, .0323f, .0342f, .0361f, .0375f, .0386f, .0395f, .0398f};

// The larger of the counts asked for by kp and by nob wins: kp = 4 asks for 10, nob = 250 for 20,
// so 20 is used. Each count divides 60, which lets the groups be built from whole bins. The kp
// limits up to 27 leave at least one degree of freedom in U - kp - 2, as in 10 - 7 - 2 = 1.
int normality_groups(int kp, int nob) {
  int a = kp <= 3    ? 6
          : kp <= 7  ? 10
          : kp <= 9  ? 12
          : kp <= 12 ? 15
          : kp <= 17 ? 20
          : kp <= 27 ? 30
                     : 60;
  int b = nob <= 100   ? 6
          : nob <= 120 ? 10
          : nob <= 150 ? 12
          : nob <= 200 ? 15
          : nob <= 300 ? 20
          : nob <= 600 ? 30
                       : 60;
  return a > b ? a : b;
}

}  // namespace

// On a read error the result is false, but f has already seen the rows of the earlier blocks.
bool residual_rows::each(const std::function<void(std::int64_t, real, real)>& f) const {
  if (unit == 0) {
    for (std::size_t i = 0; i < e->size(); ++i) f(static_cast<std::int64_t>(i), (*y)[i], (*e)[i]);
    return true;
  }
  if (rt::rewind(unit) != rt::io_ok) return false;
  std::vector<real> rec;
  bool ok = true;
  for (std::int64_t first = 0; first < rows && ok; first += block) {
    const std::int64_t m = std::min(block, rows - first);
    // A record holds m observed values followed by their m residuals. The last one may be shorter:
    // 2500 rows in blocks of 1000 end with m = 500, a record of 1000 numbers.
    rec.assign(static_cast<std::size_t>(2 * m), 0);
    ok = rt::read_real_record(unit, rec) == rt::io_ok;
    for (std::int64_t i = 0; i < m && ok; ++i)
      f(first + i, rec[static_cast<std::size_t>(i)], rec[static_cast<std::size_t>(m + i)]);
  }
  rt::rewind(unit);
  return ok;
}

// With no rows the result comes back with computed unset, which makes the printer skip it.
residual_statistics residual_statistics_of(const residual_rows& rows, bool forecast, real kp) {
  residual_statistics s;
  const int n = static_cast<int>(rows.size());
  if (n <= 0) return s;
  s.computed = true;
  s.n = n;
  const real nn = n;
  real se = 0, see = 0, s3 = 0, s4 = 0, sabs = 0, sy = 0, syy = 0, sp = 0, spp = 0, syp = 0;
  real sdd = 0, slag = 0, spct = 0, see1 = 0, sdy = 0;
  int npos = 0, nzero = 0, nneg = 0, runs = 1;
  int hist[60] = {};
  // Antilogs of observed and predicted values (models in logarithms) and the
  // Hall-Pagan sums (LM with DUMP) over x = ln(yhat^2).
  const bool antilog = oc(oc_loglog) || oc(oc_loglin);
  real ay = 0, ayy2 = 0, ap = 0, app2 = 0, ayp = 0;
  bool hall_pagan = oc(oc_lm) && oc(oc_dump);
  real hx = 0, hxx = 0, hxe = 0;
  // Bounds the exponent so that exp cannot overflow on an extreme logarithm.
  const auto clamp = [](real v) { return std::min(std::max(v, -XLSCOM.EXLIM), XLSCOM.EXLIM); };
  real e_prev = 0, y_prev = 0;
  rows.each([&](std::int64_t i, real yy, real r) {
    const real p = yy - r;
    if (antilog) {
      const real Y = exp(clamp(yy)), P = exp(clamp(p));
      ay += Y;
      ayy2 += Y * Y;
      ap += P;
      app2 += P * P;
      ayp += Y * P;
    }
    if (hall_pagan) {
      // The logarithm of a zero prediction does not exist, so a single one drops the whole test.
      if (p == 0) {
        hall_pagan = false;
      } else {
        const real x = log(p * p);
        hx += x;
        hxx += x * x;
        hxe += x * r * r;
      }
    }
    se += r;
    see += r * r;
    s3 += r * r * r;
    s4 += r * r * r * r;
    sabs += fabs(r);
    // Rows with a zero observed value add nothing here, yet they still count in the divisor n of
    // mspe.
    if (yy != 0) spct += (100 * r / yy) * (100 * r / yy);
    sy += yy;
    syy += yy * yy;
    sp += p;
    spp += p * p;
    syp += yy * p;
    if (r > 0)
      ++npos;
    else if (r == 0)
      ++nzero;
    else
      ++nneg;
    int bin = 31;
    bool binned = true;
    if (XLSCOM.SEPLOT > 0) {
      // Bins are a tenth of SEPLOT wide and zero falls in bin 31: a residual of 0.25 SEPLOT gives
      // 33.5, hence bin 33. The limits below collect the tails in bins 1 and 60.
      real q = r * 10 / XLSCOM.SEPLOT + 31;
      // A non-finite residual (or scale) has no bin: it is left out.
      binned = isfinite(q);
      if (q > 60) q = 60;
      if (q < 1) q = 1;
      if (binned) bin = static_cast<int>(q);
    }
    if (binned) ++hist[bin - 1];
    if (i > 0) {
      real d = r - e_prev;
      sdd += d * d;
      slag += r * e_prev;
      sdy += (yy - y_prev) * (yy - y_prev);
      see1 += r * r;
      // A zero directly after a positive residual starts a run, while a step away from zero does
      // not: 1, 0, -1 counts as two runs.
      if ((r > 0 && e_prev < 0) || (r <= 0 && e_prev > 0)) ++runs;
    }
    e_prev = r;
    y_prev = yy;
  });
  const real sig2 = see / nn, ebar = se / nn, m3 = s3 / nn, m4 = s4 / nn;
  s.sum = se;
  s.sabs = sabs;
  s.dw = see != 0 ? sdd / see : 0;
  // After the pass e_prev is the last residual, so this is the sum of squares of all the others,
  // the lagged values in slag.
  const real dd = see - e_prev * e_prev;
  s.rho = dd != 0 ? slag / dd : slag;
  s.vn = n > 1 ? s.dw * nn / (nn - 1) : 0;
  const real df = oc(oc_dn) || forecast ? nn : nn - kp;
  const real s2 = df > 0 ? see / df : 0;
  s.variance = s2;
  const real ym = sy / nn, pm = sp / nn;
  const real ayy = syy - nn * ym * ym, app = spp - nn * pm * pm, cyp = syp - nn * ym * pm;
  s.r2op = (n > 1 && ayy * app > 0) ? cyp * cyp / (ayy * app) : 0;
  set_result(rs_r2op, s.r2op);
  s.antilog = antilog;
  if (antilog && n > 1) {
    const real my = ay / nn, mp = ap / nn;
    const real a1 = ayy2 - nn * my * my, a2 = app2 - nn * mp * mp, c = ayp - nn * my * mp;
    if (a1 * a2 > 0) {
      s.r2an = c * c / (a1 * a2);
      set_result(rs_r2an, s.r2an);
    }
  }
  set_result(rs_dw, s.dw);
  set_result(rs_rho, s.rho);
  s.npos = npos;
  s.nzero = nzero;
  s.nneg = nneg;
  s.runs = runs;
  // The test needs both signs. With 6 positive and 4 negative residuals a = 48, the expected
  // number of runs is 5.8 and the variance about 2.03, so 3 runs give a statistic near -1.97.
  if (npos * nneg != 0) {
    real r = npos + nneg, a = 2 * real(npos) * nneg;
    if (r > 1) {
      real mu = a / r + 1;
      real v = a * (a - npos - nneg) / (r * r * (r - 1));
      if (v != 0) {
        s.runs_shown = true;
        s.runs_z = (runs - mu) / sqrt(v);
      }
    }
  }
  if (oc(oc_dlag) && !forecast) {
    // Durbin's h needs n times DLAGV below 1. For n = 50, a DLAGV of 0.01 gives x = 100 and h = 10
    // rho; 0.03 gives x = -100 and the result is stored as not available.
    real x = nn / (1 - nn * XLSCOM.DLAGV);
    s.durh_ok = !(x < 0);
    if (s.durh_ok) {
      s.durh = sqrt(x) * s.rho;
      set_result(rs_durh, s.durh);
    } else {
      set_result(rs_durh, result_na);
    }
  }
  if (forecast) {
    // Forecasts are scored with n degrees of freedom.
    const real mse = s2;
    s.mean_error = ebar;
    s.sse = see;
    s.mse = mse;
    s.mae = sabs / nn;
    s.mspe = spct / nn;
    // Both sums start at the second row, so forecasting each value by the previous observed one
    // scores exactly 1.
    s.theil = sdy != 0 ? sqrt(see1 / sdy) : 0;
    const real sy_ = sqrt(fabs(ayy / nn)), sp_ = sqrt(fabs(app / nn));
    real bias = 0, var = 0, reg = 0;
    if (mse != 0) {
      bias = (pm - ym) * (pm - ym) / mse;
      var = (sp_ - sy_) * (sp_ - sy_) / mse;
    }
    // Taken as the remainder, so the three shares add to 1 even when mse is 0.
    const real cov = 1 - (bias + var);
    real den = 2 * sp_ * sy_;
    if (den == 0) den = VK_R(1e-10);
    // Recovers the correlation of observed and predicted values from the covariance share, which
    // equals 2 (1 - rr) sp_ sy_ / mse.
    const real rr = 1 - cov * mse / den;
    if (mse != 0) reg = (sp_ - rr * sy_) * (sp_ - rr * sy_) / mse;
    s.bias = bias;
    s.var = var;
    s.cov = cov;
    s.reg = reg;
    s.dist = 1 - (reg + bias);
  }
  if (!(oc(oc_gf) || oc(oc_lm))) return s;
  real jb = 0, skew = 0, kurt = 0, sesk = 0, seku = 0;
  // The formulas divide by the variance and by n - 3; a sample too small or without spread keeps
  // zeros.
  if (!(6 * sig2 * sig2 * sig2 <= 0 || n <= 3 || sig2 - ebar * ebar <= 0)) {
    // The last two terms allow for residuals whose mean is not zero and vanish when ebar is 0.
    jb = nn * (m3 * m3 / (6 * sig2 * sig2 * sig2) +
               (m4 / (sig2 * sig2) - 3) * (m4 / (sig2 * sig2) - 3) / 24 +
               VK_R(1.5) * ebar * ebar / sig2 - m3 * ebar / (sig2 * sig2));
    real v = nn * (sig2 - ebar * ebar) / (nn - 1);
    // k3 and k4 are the unbiased third and fourth cumulants, with the moments about zero first
    // shifted to the mean.
    real k3 = nn * nn / ((nn - 1) * (nn - 2)) * (m3 - 3 * ebar * sig2 + 2 * ebar * ebar * ebar);
    real k4 =
        nn * nn / ((nn - 1) * (nn - 2) * (nn - 3)) *
        ((nn + 1) * (m4 - 4 * ebar * m3 + 6 * sig2 * ebar * ebar - 3 * ebar * ebar * ebar * ebar) -
         3 * (nn - 1) * (sig2 - ebar * ebar) * (sig2 - ebar * ebar));
    if (v != 0) {
      skew = k3 / (v * sqrt(v));
      kurt = k4 / (v * v);
    }
    sesk = sqrt(6 * nn * (nn - 1) / ((nn - 2) * (nn + 1) * (nn + 3)));
    seku = sqrt(24 * nn * (nn - 1) * (nn - 1) / ((nn - 3) * (nn - 2) * (nn + 3) * (nn + 5)));
  }
  set_result(rs_jb, jb);
  s.jb = jb;
  s.skew = skew;
  s.kurt = kurt;
  s.sesk = sesk;
  s.seku = seku;
  if (hall_pagan) {
    const real xm = hx / nn;
    const real q = (s4 - nn * sig2 * sig2) * (hxx - nn * xm * xm);
    // Centred cross product of squared residuals and x; hp is n times their squared correlation.
    const real d = hxe - nn * sig2 * xm;
    s.hall_pagan = true;
    s.hp = q > 0 ? nn * d * d / q : nn * s.r2op;
  }
  if (!oc(oc_gf)) return s;
  const int U = normality_groups(static_cast<int>(kp), LODCOM.NOB);
  const int per = 60 / U;
  s.groups = U;
  s.observed.assign(static_cast<std::size_t>(U), 0);
  s.expected.assign(static_cast<std::size_t>(U), 0);
  double chi = 0;
  for (int g = 0; g < U; ++g) {
    float pr = 0;
    // With 6 groups per is 10, so group 0 takes bins 1 to 10. Bins above 30 mirror the table: bin
    // 31 reads entry 30, bin 60 entry 1.
    for (int k = g * per + 1; k <= (g + 1) * per; ++k) {
      s.observed[static_cast<std::size_t>(g)] += hist[k - 1];
      pr += normal_bin_prob[(k <= 30 ? k : 61 - k) - 1];
    }
    float ex = static_cast<float>(nn) * pr;
    s.expected[static_cast<std::size_t>(g)] = ex;
    float o = static_cast<float>(s.observed[static_cast<std::size_t>(g)]);
    if (ex != 0) chi += static_cast<double>((o - ex) * (o - ex) / ex);
  }
  s.gdf = U - static_cast<int>(kp) - 2;
  s.chi = static_cast<real>(chi);
  return s;
}

}  // namespace vk::est

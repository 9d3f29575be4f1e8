// Distribution functions of the numerical library.
#include "engine/numlib/distributions.hpp"

#include <string>
#include <utility>

#include "engine/core/constants.hpp"
#include "engine/core/real_format.hpp"
#include "engine/numlib/quadratic_form_distribution.hpp"
#include "engine/output/outbuf.hpp"

namespace vk {

namespace {

// The published tolerances of these algorithms were chosen for binary64
// (epsilon 2^-52). They are rescaled by the build's epsilon, so binary64 keeps
// the published value and binary128 is held to its own accuracy.
real scaled_tol(real t) { return t * (machine().epsilon / vk::ldexp(VK_R(1.0), -52)); }

// Iteration caps of the series and continued fractions: their terms shrink
// geometrically after a number of steps that grows with the square root of
// the shape parameters, far below this cap for any argument of practical use.
constexpr int series_cap = 200000;

// From this first shape on, with a second shape at most this many times
// smaller, the incomplete beta ratio next to 1 comes from its large-shape
// expansion.
constexpr real large_shape_from = 100;

// Smallest magnitude kept in the continued-fraction recurrences (Lentz's
// method) so that a zero partial denominator does not divide by zero.
real lentz_floor() { return machine().tiny / machine().epsilon; }

// The prefactors x^p (1-x)^q / B(p, q) and x^a e^-x / Gamma(a) are formed
// as the exponential of a sum whose terms reach hundreds in the far tails
// and at large shapes; the rounding of such a sum, of its order times
// epsilon, becomes the relative error of the tail. They are therefore
// computed in a wider type than the build's: the x87 extended type under
// binary64 (eleven more bits), binary128 itself under binary128, whose
// epsilon leaves the sum the room it needs.
#if VK_QUAD
using wide = real;
#define VK_W(x) x##Q
wide wlog(wide v) { return vk::log(v); }
wide wlog1p(wide v) { return vk::log1p(v); }
wide wexp(wide v) { return vk::exp(v); }
wide wlgamma(wide v) { return vk::lgamma(v); }
wide werfc(wide v) { return vk::erfc(v); }
wide wepsilon() { return machine().epsilon; }
#else
using wide = long double;
#define VK_W(x) x##L
wide wlog(wide v) { return std::log(v); }
wide wlog1p(wide v) { return std::log1p(v); }
wide wexp(wide v) { return std::exp(v); }
wide wlgamma(wide v) { return std::lgamma(v); }
wide werfc(wide v) { return std::erfc(v); }
wide wepsilon() { return std::numeric_limits<wide>::epsilon(); }
#endif
wide wsqrt_2() { return VK_W(1.414213562373095048801688724209698078570); }
wide wlog_sqrt_2pi() { return VK_W(0.9189385332046727417803297364056176398614); }

// ln(1 + d) - d in the wide type, by its series where it cancels.
wide log1p_minus(wide d) {
  if (d > VK_W(0.3) || d < VK_W(-0.3)) return wlog1p(d) - d;
  // sum over k >= 2 of (-1)^(k+1) d^k / k.
  wide pw = d * d, sum = 0;
  for (int k = 2; k < 200; ++k) {
    const wide term = (k % 2 == 0 ? -pw : pw) / k;
    sum += term;
    if ((term < 0 ? -term : term) <= wepsilon() * (sum < 0 ? -sum : sum)) break;
    pw *= d;
  }
  return sum;
}

// Lower and upper regularised incomplete beta I_x(p, q), 1 - I_x(p, q) from x
// and cx = 1 - x both given exactly by the caller. Continued fraction (the
// even/odd form of the hypergeometric expansion) evaluated by Lentz's method
// to the build's epsilon, on the side where it converges fast.
//
// dev, when given, holds x/x0 - 1 and cx/cx0 - 1 with x0 = p/(p+q) (the
// mean), as the caller can form them from its own variable (the F ratio)
// without the rounding of x: with both shapes large a tail far from the
// mean moves by (p+q) times the rounding of x, and the prefactor then takes
// these deviations instead.
wide log_beta_prefactor(wide x, wide y, wide p, wide q, const wide* dev = nullptr);
int large_shape_expansion(wide x, wide y, wide a, wide b, wide& value);

// lnbeta: ln B(p, q) from the caller, or null to take the prefactor
// x^p (1-x)^q / B(p, q) from log_beta_prefactor. x and cx come in the wide
// type so that callers who form them from another variable (t, F) keep the
// digits the prefactor needs. The continued fraction runs in the wide type
// too: at large shapes near the mean it needs hundreds of terms whose
// rounding would otherwise reach the last four digits.
int incbeta(wide wx, wide wcx, real p, real q, const real* lnbeta, real& lower, real& upper,
            const wide* dev = nullptr) {
  if (wx <= 0) {
    lower = 0;
    upper = 1;
    return 0;
  }
  if (wcx <= 0) {
    lower = 1;
    upper = 0;
    return 0;
  }
  bool swap = wx > (static_cast<wide>(p) + 1) / (static_cast<wide>(p) + q + 2);
  wide wdev[2] = {0, 0};
  if (dev != nullptr) {
    wdev[0] = dev[swap ? 1 : 0];
    wdev[1] = dev[swap ? 0 : 1];
  }
  if (swap) {
    std::swap(wx, wcx);
    std::swap(p, q);
  }
  const wide x = wx, cx = wcx, wp = p, wq = q;
  auto finish = [&](wide v, int status) {
    if (v > 1) v = 1;
    const real near = static_cast<real>(v), far = static_cast<real>(1 - v);
    if (swap) {
      upper = near;
      lower = far;
    } else {
      lower = near;
      upper = far;
    }
    return status;
  };
  // A large first shape with a small second one puts the mass next to 1:
  // there x itself is rounded at the scale of cx, and the continued
  // fraction, whose terms subtract multiples of x near 1, loses (p + q)
  // times its rounding. The expansion in the incomplete gamma function
  // takes cx alone.
  if (x > VK_W(0.5) && wp >= large_shape_from && wq <= wp / large_shape_from) {
    wide v = 0;
    if (large_shape_expansion(x, cx, wp, wq, v) == 0) return finish(v, 0);
  }
  const wide eps = wepsilon();
  const wide fpmin = lentz_floor();
  const wide qab = wp + wq, qap = wp + 1, qam = wp - 1;
  auto mag = [](wide v) { return v < 0 ? -v : v; };
  // 1 - (p + q) x / (p + 1) cancels for x near 1 (large p): there it is
  // taken from cx as (1 - q + (p + q) cx) / (p + 1).
  wide c = 1, d = x <= VK_W(0.5) ? 1 - qab * x / qap : (1 - wq + qab * cx) / qap;
  if (mag(d) < fpmin) d = fpmin;
  d = 1 / d;
  wide h = d;
  int status = 1;
  for (int m = 1; m <= series_cap; ++m) {
    const wide rm = m, m2 = 2 * rm;
    wide aa = rm * (wq - rm) * x / ((qam + m2) * (wp + m2));
    d = 1 + aa * d;
    if (mag(d) < fpmin) d = fpmin;
    c = 1 + aa / c;
    if (mag(c) < fpmin) c = fpmin;
    d = 1 / d;
    h *= d * c;
    aa = -(wp + rm) * (qab + rm) * x / ((wp + m2) * (qap + m2));
    d = 1 + aa * d;
    if (mag(d) < fpmin) d = fpmin;
    c = 1 + aa / c;
    if (mag(c) < fpmin) c = fpmin;
    d = 1 / d;
    const wide del = d * c;
    h *= del;
    if (mag(del - 1) <= eps) {
      status = 0;
      break;
    }
    // A NaN (from NaN or infinite arguments) never converges: the result
    // is a NaN now rather than after the whole cap of terms.
    if (del != del) break;
  }
  const wide lnfront = lnbeta ? p * wlog(wx) + q * wlog(wcx) - *lnbeta
                              : log_beta_prefactor(wx, wcx, p, q, dev ? wdev : nullptr);
  return finish(wexp(lnfront) / p * h, status);
}

// Stirling's remainder ln Gamma(a) - (a - 1/2) ln a + a - ln sqrt(2 pi) as
// the series sum B_2k / (2k (2k-1) a^(2k-1)); ten terms reach binary128
// precision for a >= 100.
constexpr real stirling_from = 100;
wide stirling_remainder(wide a) {
  static const wide bnum[10] = {1, -1, 1, -1, 1, -691, 1, -3617, 43867, -174611};
  static const wide bden[10] = {12, 360, 1260, 1680, 1188, 360360, 156, 122400, 244188, 125400};
  const wide f = 1 / (a * a);
  wide sum = 0, pw = 1 / a;
  for (int k = 0; k < 10; ++k) {
    sum += bnum[k] / bden[k] * pw;
    pw *= f;
  }
  return sum;
}

// ln Gamma(a + b) - ln Gamma(a) for a >= stirling_from, from Stirling's
// form, where only terms of order b remain.
wide log_gamma_rise_stirling(wide a, wide b) {
  return (a - VK_W(0.5)) * wlog1p(b / a) + b * wlog(a + b) - b - stirling_remainder(a) +
         stirling_remainder(a + b);
}

// ln Gamma(a + b) - ln Gamma(a) for any a, b > 0 without the cancellation
// of two log-gammas of order a ln a: below stirling_from both arguments
// are carried up by the recurrence Gamma(z + 1) = z Gamma(z).
wide log_gamma_rise(wide a, wide b) {
  wide shift = 0;
  while (a < stirling_from) {
    shift += wlog1p(b / a);
    a += 1;
  }
  return log_gamma_rise_stirling(a, b) - shift;
}

// ln(x^a e^-x / Gamma(a)), the prefactor of the incomplete gamma ratios and
// of Poisson probabilities, in the wide type. For large a the direct sum a
// ln x - x - ln Gamma(a) cancels (its error grows as a epsilon); there it is
// taken as a (ln(1+d) - d) + ln(a)/2 - ln sqrt(2 pi) - stirling(a) with d =
// (x - a)/a.
wide log_gamma_prefactor(wide a, wide x) {
  if (a < stirling_from || x <= 0) return a * wlog(x) - x - wlgamma(a);
  const wide d = (x - a) / a;
  return a * log1p_minus(d) + wlog(a) / 2 - wlog_sqrt_2pi() - stirling_remainder(a);
}

// ln(x^p y^q / B(p, q)) with y = 1 - x, in the wide type. The smaller of x
// and y is taken as given and the other's logarithm comes from log1p, so a
// rounded complement does not count. With both shapes large the terms of the
// direct sum are of order p and q and cancel; with x0 = p/(p+q) it equals p
// L(x/x0 - 1) + q L(y/y0 - 1) + ln(pq/(p+q))/2 - ln sqrt(2 pi) - S(p) - S(q)
// + S(p+q), L(d) = ln(1+d) - d and S Stirling's remainder. With one shape
// large, ln Gamma(a) - ln Gamma(a+b) is taken from Stirling's form, where
// only terms of order b remain.
wide log_beta_prefactor(wide x, wide y, wide p, wide q, const wide* dev) {
  if (x <= y)
    y = 1 - x;
  else
    x = 1 - y;
  const bool x_small = x <= y;
  const wide lnx = x_small ? wlog(x) : wlog1p(-y);
  const wide lny = x_small ? wlog1p(-x) : wlog(y);
  if (p >= stirling_from && q >= stirling_from) {
    const wide s = p + q;
    const wide dx = dev ? dev[0] : (x * s - p) / p, dy = dev ? dev[1] : (y * s - q) / q;
    return p * log1p_minus(dx) + q * log1p_minus(dy) + wlog(p * q / s) / 2 - wlog_sqrt_2pi() -
           stirling_remainder(p) - stirling_remainder(q) + stirling_remainder(s);
  }
  if (p >= stirling_from || q >= stirling_from) {
    const bool p_large = p >= stirling_from;
    const wide a = p_large ? p : q, b = p_large ? q : p;
    const wide a_ln = p_large ? lnx : lny, b_ln = p_large ? lny : lnx;
    return a * a_ln + b * b_ln - wlgamma(b) + log_gamma_rise_stirling(a, b);
  }
  // ln B(p, q) = ln Gamma(b) - (ln Gamma(a + b) - ln Gamma(a)), a the larger
  // shape: with a small b the two log-gammas of a would cancel to it.
  const wide a = p >= q ? p : q, b = p >= q ? q : p;
  return p * lnx + q * lny - (wlgamma(b) - log_gamma_rise(a, b));
}

// The incomplete gamma ratios P(a, x) and Q(a, x) as front * sum: with
// series, Pearson's series for P (x < a + 1), else Legendre's continued
// fraction for Q evaluated by Lentz's method, both in the wide type; front
// is x^a e^-x / Gamma(a). status 1 when the cap was reached.
struct gamma_parts {
  wide front = 0, sum = 0;
  bool series = false;
  int status = 1;
};

gamma_parts gamma_terms(wide wa, wide wx) {
  const wide eps = wepsilon();
  auto mag = [](wide v) { return v < 0 ? -v : v; };
  gamma_parts g;
  g.front = wexp(log_gamma_prefactor(wa, wx));
  g.series = wx < wa + 1;
  if (g.series) {
    wide ap = wa, term = 1 / wa, sum = term;
    for (int k = 0; k < series_cap; ++k) {
      ap += 1;
      term *= wx / ap;
      sum += term;
      if (mag(term) <= mag(sum) * eps) {
        g.status = 0;
        break;
      }
      if (sum != sum) break;
    }
    g.sum = sum;
    return g;
  }
  const wide fpmin = lentz_floor();
  wide b = wx + 1 - wa, c = 1 / fpmin, d = 1 / b, h = d;
  for (int i = 1; i <= series_cap; ++i) {
    const wide an = -i * (i - wa);
    b += 2;
    d = an * d + b;
    if (mag(d) < fpmin) d = fpmin;
    c = b + an / c;
    if (mag(c) < fpmin) c = fpmin;
    d = 1 / d;
    const wide del = d * c;
    h *= del;
    if (mag(del - 1) <= eps) {
      g.status = 0;
      break;
    }
    if (del != del) break;
  }
  g.sum = h;
  return g;
}

// I_x(a, b) for a large shape a and a small b, y = 1 - x given exactly:
// the asymptotic expansion in incomplete gamma functions of Didonato and
// Morris (ACM TOMS 18, 1992, section 9), I_x(a, b) = M sum d_n J_n with
// z = -(a + (b - 1)/2) ln x, J_0 = Q(b, z) / (z^b e^-z / Gamma(b)) and M
// the ratio z^b e^-z / Gamma(b) * Gamma(a + b) / (Gamma(a) nu^b). Returns 0,
// or 1 when the terms did not settle (the caller then takes the continued
// fraction).
int large_shape_expansion(wide x, wide y, wide a, wide b, wide& value) {
  constexpr int terms = 60;
  const wide eps = wepsilon();
  auto mag = [](wide v) { return v < 0 ? -v : v; };
  const wide bm1 = b - 1, nu = a + bm1 / 2;
  const wide lnx = y > VK_W(0.375) ? wlog(x) : wlog1p(-y);
  const wide z = -nu * lnx;
  if (!(z > 0)) return 1;
  const gamma_parts g = gamma_terms(b, z);
  if (g.status != 0 || !(g.front > 0)) return 1;
  // J_0 = Q(b, z) / front.
  const wide j0 = g.series ? 1 / g.front - g.sum : g.sum;
  const wide log_m = log_gamma_prefactor(b, z) + log_gamma_rise(a, b) - b * wlog(nu);
  const wide v = 1 / (4 * nu * nu), t2 = lnx * lnx / 4;
  wide c[terms], d[terms];
  wide j = j0, sum = j0, t = 1, cn = 1, n2 = 0;
  for (int n = 1; n <= terms; ++n) {
    const wide bp2n = b + n2;
    j = (bp2n * (bp2n + 1) * j + (z + bp2n + 1) * t) * v;
    n2 += 2;
    t *= t2;
    cn /= n2 * (n2 + 1);
    c[n - 1] = cn;
    wide s = 0, coef = b - n;
    for (int i = 1; i < n; ++i) {
      s += coef * c[i - 1] * d[n - 1 - i];
      coef += b;
    }
    d[n - 1] = bm1 * cn + s / n;
    const wide dj = d[n - 1] * j;
    sum += dj;
    if (!(sum > 0)) return 1;
    if (mag(dj) <= eps * sum) {
      value = wexp(log_m) * sum;
      return 0;
    }
  }
  return 1;
}

// Lower tail P(F <= f) and upper tail P(F > f) of the central F distribution,
// each direct.
int f_tails(real f, real df1, real df2, real& lower, real& upper) {
  if (f <= 0) {
    lower = 0;
    upper = 1;
    return 0;
  }
  const wide df1f = static_cast<wide>(df1) * f;
  const wide s = df1f + df2;
  const wide x = df2 / s, cx = df1f / s;
  // x and cx relative to their means df2 / (df1 + df2) and df1 / (df1 +
  // df2), from f itself.
  const wide one_minus_f = 1 - static_cast<wide>(f);
  const wide dev[2] = {df1 * one_minus_f / s, -(df2 * one_minus_f) / s};
  // P(F > f) = I_x(df2/2, df1/2).
  return incbeta(x, cx, df2 / 2, df1 / 2, nullptr, upper, lower, dev);
}

}  // namespace

real gamln_sentinel() { return VK_R(9.9999999999999e37); }

real GAMLN(const real& x) {
  if (x <= 0) return gamln_sentinel();
  // The library log-gamma is accurate to the last digits of each build and
  // exactly 0 at 1 and 2.
  return vk::lgamma(x);
}

real GAMFN(const real& x) { return vk::exp(GAMLN(x)); }

real CDFNOR(const real& z) {
  // erfc keeps the relative accuracy of the lower tail; the upper tail is
  // 1 minus a value that is then at least 1/2.
  // In the wide type, so that the rounding of z / sqrt(2), magnified by z^2
  // in the far tail, stays below the build's epsilon.
  real p = static_cast<real>(werfc(-z / wsqrt_2()) / 2);
  const real small = machine().tiny;
  if (p <= small) p = small;
  if (p >= 1 - small) p = 1 - small;
  return p;
}

int incomplete_gamma(real a, real x, real& lower, real& upper) {
  if (x <= 0) {
    lower = 0;
    upper = 1;
    return 0;
  }
  const gamma_parts g = gamma_terms(a, x);
  const wide part = g.front * g.sum;
  if (g.series) {
    lower = static_cast<real>(part);
    if (lower > 1) lower = 1;
    upper = static_cast<real>(1 - part);
    if (upper < 0) upper = 0;
  } else {
    upper = static_cast<real>(part);
    if (upper > 1) upper = 1;
    lower = static_cast<real>(1 - part);
    if (lower < 0) lower = 0;
  }
  return g.status;
}

real PCHI(const real& x, const real& df, real& cdf) {
  if (df <= 0 || x < 0) {
    print_line(" ...ERROR..IN PCHI");
    cdf = 0;
    return 1;
  }
  const real a = df / 2, xx = x / 2;
  if (a > VK_R(1e8)) {
    // Beyond the reach of the series (their length grows as sqrt(a)): the
    // Wilson-Hilferty normal approximation, whose error falls as 1/a.
    const real z = 3 * vk::sqrt(a) * (vk::cbrt(xx / a) + 1 / (9 * a) - 1);
    cdf = CDFNOR(z);
    return VK_R(0.5) * vk::erfc(z / num::sqrt_2());
  }
  real lower, upper;
  if (incomplete_gamma(a, xx, lower, upper) != 0) print_line(" ...ERROR..IN PCHI");
  cdf = lower;
  return upper;
}

real BETAIN(const real& x, const real& p, const real& q, const real& lnbeta, int& fault) {
  fault = 0;
  if (p <= 0 || q <= 0) {
    fault = 1;
    return x;
  }
  if (x < 0 || x > 1) {
    fault = 2;
    return x;
  }
  if (x == 0 || x == 1) return x;
  real lower, upper;
  if (incbeta(x, 1 - x, p, q, &lnbeta, lower, upper) != 0) fault = 3;
  return lower;
}

real FPROB(const real& f, const real& df1, const real& df2) {
  // P(F > 0) = 1 (and so for any f <= 0).
  if (f <= 0) return 1;
  if (df1 <= 0 || df2 <= 0) return df2 / (df1 * f + df2);  // BETAIN's argument echo
  real lower, upper;
  f_tails(f, df1, df2, lower, upper);
  return upper;
}

namespace {

// Moves a bracketed root search on when Newton's step is unusable: doubles
// x when the bracket is open above, shrinks it sixty-four-fold when it is
// open below, and otherwise halves the bracket (geometrically while its
// ends differ by more than a factor of 16).
real split_bracket(real lo, real hi, real x, bool root_above) {
  if (hi >= machine().huge) return x > 0 ? 2 * x : VK_R(1.0);
  if (lo <= 0) return (root_above ? hi : x) / 64;
  if (hi > 16 * lo) return vk::sqrt(lo) * vk::sqrt(hi);
  return lo + (hi - lo) / 2;
}

// Root of a monotone distribution function: x with lower(x) = target when
// on_lower, else upper(x) = target, the target being the smaller of the two
// tails so that small probabilities keep their relative accuracy. tails(x,
// lower, upper, dens) gives both tails and the density. Newton's method on
// the logarithm of the tail (nearly linear in x or ln x in the tails), kept
// inside the bracket (lo, hi); hi = huge leaves it open above. x holds the
// start and receives the root. Returns 0, or 1 when the cap was reached.
template <class Tails>
int solve_tail(const Tails& tails, bool on_lower, real target, real lo, real hi, real& x) {
  const real eps = machine().epsilon;
  const real ltarget = vk::log(target);
  if (!(x > lo && x < hi)) x = split_bracket(lo, hi, lo > 0 ? lo : hi, true);
  for (int it = 0; it < 2000; ++it) {
    real lower = 0, upper = 0, dens = 0;
    tails(x, lower, upper, dens);
    const real t = on_lower ? lower : upper;
    bool root_above;
    real nx = x;
    bool newton = false;
    if (t <= 0) {
      // The tail underflowed: the lower tail is still to rise, the upper
      // tail has fallen past the target.
      root_above = on_lower;
    } else {
      // Near the root the ratio t / target is formed first: the rounding of
      // ln(target), hundreds in the far tails, would otherwise be the limit.
      real r = vk::log(t) - ltarget;
      if (vk::fabs(r) < 1) r = vk::log(t / target);
      if (r == 0) return 0;
      root_above = on_lower ? r < 0 : r > 0;
      if (dens > 0) {
        nx = x + (on_lower ? -r : r) * (t / dens);
        newton = true;
      }
    }
    if (root_above)
      lo = x;
    else
      hi = x;
    if (!newton || !(nx > lo && nx < hi)) nx = split_bracket(lo, hi, x, root_above);
    const bool done = vk::fabs(nx - x) <= 2 * eps * vk::fabs(x) || hi - lo <= 2 * eps * hi;
    x = nx;
    if (done) return 0;
  }
  return 1;
}

// x and cx = 1 - x with I_x(p, q) = lower and 1 - I_x(p, q) = upper
// (lower + upper = 1, the smaller one exact). The root is found in x, and
// again in cx with the shapes exchanged when x lies above 1/2, so that the
// smaller of x and cx keeps its relative accuracy. Returns 0, or 1 when
// the search reached its cap.
int beta_root(real p, real q, real lower, real upper, real& x, real& cx) {
  // Start: normal approximation of the quantile (as in the classical
  // incomplete-beta inverse), or the first term of the tail expansion.
  const bool small_lower = lower <= upper;
  const real a = small_lower ? lower : upper;
  const real pp = small_lower ? p : q, qq = small_lower ? q : p;
  const real lnb = vk::lgamma(pp) + vk::lgamma(qq) - vk::lgamma(pp + qq);
  real r = vk::sqrt(-vk::log(a * a));
  const real y =
      r - (VK_R(2.30753) + VK_R(0.27061) * r) / (1 + (VK_R(0.99229) + VK_R(0.04481) * r) * r);
  real s0;
  if (pp > 1 && qq > 1) {
    r = (y * y - 3) / 6;
    const real s = 1 / (2 * pp - 1), t = 1 / (2 * qq - 1), h = 2 / (s + t);
    const real w = y * vk::sqrt(h + r) / h - (t - s) * (r + VK_R(5.0) / 6 - 2 / (3 * h));
    s0 = pp / (pp + qq * vk::exp(2 * w));
  } else {
    s0 = vk::exp((vk::log(a * pp) + lnb) / pp);
  }
  // s0 starts the root on the side of the small tail; turn it into x.
  real x0 = small_lower ? s0 : 1 - s0;
  auto tails_in = [](real pa, real qa) {
    return [pa, qa](real v, real& lo, real& up, real& dens) {
      incbeta(v, 1 - static_cast<wide>(v), pa, qa, nullptr, lo, up);
      dens = (v > 0 && v < 1)
                 ? static_cast<real>(wexp(log_beta_prefactor(v, 1 - v, pa, qa))) / (v * (1 - v))
                 : 0;
    };
  };
  int status = solve_tail(tails_in(p, q), small_lower, a, 0, 1, x0);
  if (x0 <= VK_R(0.5)) {
    x = x0;
    cx = 1 - x0;
    return status;
  }
  // Again in cx = 1 - x: I_cx(q, p) = upper.
  real c0 = 1 - x0;
  status = solve_tail(tails_in(q, p), !small_lower, a, 0, 1, c0);
  cx = c0;
  x = 1 - c0;
  return status;
}

// Upper-tail normal quantile: z >= 0 with P(Z > z) = a, 0 < a <= 1/2.
// Starting from the rational approximation (error below 4.5e-4), Newton's
// method on erf near the centre (where 1/2 - a is exact) and on the
// logarithm of erfc in the tail, to the build's precision.
real normal_upper_quantile(real a) {
  if (a >= VK_R(0.5)) return 0;
  const real eps = machine().epsilon;
  const real t = vk::sqrt(-2 * vk::log(a));
  real z = t - (VK_R(2.515517) + VK_R(0.802853) * t + VK_R(0.010328) * t * t) /
                   (1 + VK_R(1.432788) * t + VK_R(0.189269) * t * t + VK_R(0.001308) * t * t * t);
  if (z < 0) z = 0;
  const bool central = a >= VK_R(0.25);
  const real d = VK_R(0.5) - a;
  const real la = vk::log(a);
  for (int it = 0; it < 100; ++it) {
    const real dens = vk::exp(-z * z / 2) * num::inv_sqrt_2pi();
    if (dens <= 0) break;
    real dz;
    if (central) {
      dz = -(VK_R(0.5) * vk::erf(z / num::sqrt_2()) - d) / dens;
    } else {
      const real q = VK_R(0.5) * vk::erfc(z / num::sqrt_2());
      if (q <= 0) break;
      dz = (vk::log(q) - la) * (q / dens);
    }
    z += dz;
    if (vk::fabs(dz) <= 2 * eps * vk::fabs(z)) break;
  }
  return z;
}

void t_tails_by_beta(const real& t, const real& df, real& half, real& centre) {
  // P(|T| > |t|) = I_x(df/2, 1/2) with x = df / (df + t^2); the t^2 / (df +
  // t^2) complement taken directly.
  const wide t2 = static_cast<wide>(t) * t;
  wide x, cx;
  if (t2 > df) {
    x = df / (df + t2);
    cx = 1 / (1 + df / t2);
  } else {
    cx = t2 / (df + t2);
    x = 1 / (1 + t2 / df);
  }
  real two_tail;
  incbeta(x, cx, df / 2, VK_R(0.5), nullptr, two_tail, centre);
  half = two_tail / 2;
}
}  // namespace

int beta_tails(const real& x, const real& cx, const real& p, const real& q, real& lower,
               real& upper) {
  return incbeta(x, cx, p, q, nullptr, lower, upper);
}

int f_distribution_tails(const real& f, const real& df1, const real& df2, real& lower,
                         real& upper) {
  return f_tails(f, df1, df2, lower, upper);
}

void t_tails(const real& t, const real& df, real& lower, real& upper) {
  const real at = vk::fabs(t);
  real half, centre;
  if (df == 1 && at > 0) {
    // Cauchy: P(T > |t|) = atan(1 / |t|) / pi, exact in form for any t.
    half = vk::atan(1 / at) / num::pi();
    centre = 2 * (vk::atan(at) / num::pi());
  } else if (at > vk::sqrt(df) / vk::sqrt(machine().epsilon)) {
    // x = df / (df + t^2) below epsilon (t^2 may overflow): the leading term
    // of I_x(df/2, 1/2) = x^a / (a B(a, 1/2)) (1 + O(x)), with ln x taken
    // from ln df - 2 ln |t| without forming t^2.
    const wide a = static_cast<wide>(df) / 2, half_w = VK_W(0.5);
    const wide r = (df / static_cast<wide>(at)) / at;
    const wide lnx = wlog(df) - 2 * wlog(at) - wlog1p(r);
    const wide lnb = wlgamma(a) + wlgamma(half_w) - wlgamma(a + half_w);
    half = static_cast<real>(wexp(a * lnx - wlog(a) - lnb) / 2);
    centre = 1 - 2 * half;
  } else {
    t_tails_by_beta(t, df, half, centre);
  }
  if (t >= 0) {
    upper = half;
    lower = VK_R(0.5) + centre / 2;
  } else {
    lower = half;
    upper = VK_R(0.5) + centre / 2;
  }
}

real NORINV(const real& p) {
  if (p < 0 || p > 1) return crit_low();
  // A probability of 0 or 1 stands for 1e-20 in that tail.
  real a = p > VK_R(0.5) ? 1 - p : p;
  if (a == 0) a = VK_R(1e-20);
  const real z = normal_upper_quantile(a);
  return p > VK_R(0.5) ? -z : z;
}

namespace {

// The chi-square value with lower tail `lower` and upper tail `upper` (lower
// + upper = 1, the smaller one exact), solved on the smaller tail on the
// gamma variable x/2 with shape df/2, from the Wilson-Hilferty start or from
// the leading term of the lower tail when that is the small one.
real chi_square_root(real lower, real upper, real df, int& fault) {
  const real a = df / 2;
  const bool on_lower = lower < upper;
  real x;
  const real z = on_lower ? -NORINV(lower) : NORINV(upper);
  const real h = 2 / (9 * df);
  const real w = 1 - h + z * vk::sqrt(h);
  x = w > 0 ? a * w * w * w : 0;
  // A small shape puts even the median far below the mean, where the start
  // of Wilson and Hilferty is negative: the lower tail's term is used then.
  if (x <= 0 || (on_lower && z < -2)) x = vk::exp((vk::log(lower) + vk::lgamma(a + 1)) / a);
  auto tails = [a](real v, real& lo, real& up, real& dens) {
    incomplete_gamma(a, v, lo, up);
    dens = v > 0 ? static_cast<real>(wexp(log_gamma_prefactor(a, v))) / v : 0;
  };
  if (solve_tail(tails, on_lower, on_lower ? lower : upper, 0, machine().huge, x) != 0) fault = 6;
  return 2 * x;
}

}  // namespace

real CHIINV(const real& alpha, const real& df, int& fault) {
  fault = 0;
  if (alpha <= 0 || alpha > 1) {
    fault = 1;
    return alpha <= 0 ? VK_R(999999.0) : 0;
  }
  if (alpha == 1) {
    fault = 1;
    return 0;
  }
  if (df <= 0) {
    fault = 2;
    return 0;
  }
  return chi_square_root(1 - alpha, alpha, df, fault);
}

real chi_square_lower_quantile(const real& lower, const real& df, int& fault) {
  fault = 0;
  if (!(lower > 0 && lower < 1)) {
    fault = 1;
    return lower <= 0 ? 0 : VK_R(999999.0);
  }
  if (df <= 0) {
    fault = 2;
    return 0;
  }
  return chi_square_root(lower, 1 - lower, df, fault);
}

real BETINV(const real& p, const real& q, const real& alpha, int& fault) {
  fault = 0;
  const real target = 1 - alpha;
  if (p <= 0 || q <= 0) {
    fault = 1;
    return target;
  }
  if (alpha < 0 || alpha > 1) {
    fault = 2;
    return target;
  }
  // The upper tail alpha is exact where 1 - alpha rounds to 1: the search
  // runs on it, never on the rounded lower tail.
  if (alpha == 0 || alpha == 1) return alpha == 0 ? 1 : 0;
  real x, cx;
  if (beta_root(p, q, target, alpha, x, cx) != 0) fault = 4;
  return x;
}

real FINV(const real& df1, const real& df2, const real& alpha) {
  if (alpha == 0) return 0;
  if (alpha == 1) return crit_high();
  if (alpha < 0 || alpha > 1 || df1 <= 0 || df2 <= 0) return crit_low();
  // F = (x / cx) (df2 / df1) with I_x(df1/2, df2/2) = 1 - alpha.
  real x, cx;
  beta_root(df1 / 2, df2 / 2, 1 - alpha, alpha, x, cx);
  return (x / cx) * (df2 / df1);
}

real CRITAB(const real& df, const real& prob) {
  if (df < 1 || prob < 0 || prob > 1) return crit_low();
  if (prob == 0) return crit_high();
  if (prob == 1) return crit_low();
  if (prob == VK_R(0.5)) return 0;
  // a = the smaller tail (1 - prob is exact above 1/2).
  const real a = prob > VK_R(0.5) ? 1 - prob : prob;
  const real sign = prob > VK_R(0.5) ? -1 : 1;
  real t;
  if (df == 1) {
    // Cauchy: t = cot(pi a), through the exact 1/2 - a near the centre.
    t = a <= VK_R(0.25) ? 1 / vk::tan(num::pi() * a) : vk::tan(num::pi() * (VK_R(0.5) - a));
  } else {
    // P(|T| > t) = 2a = I_x(df/2, 1/2), x = df / (df + t^2).
    real x, cx;
    beta_root(df / 2, VK_R(0.5), 2 * a, 1 - 2 * a, x, cx);
    t = vk::sqrt(df * cx) / vk::sqrt(x);
  }
  return sign * t;
}

real BIVNOR(const real& x, const real& y, const real& rho, real& dens) {
  const real pi = num::pi();
  if (rho >= 1 || rho <= -1) {
    // Degenerate: all mass on the line y = x (rho = 1) or y = -x (rho = -1).
    dens = 0;
    if (rho >= 1) return CDFNOR(vk::min(x, y));
    const real v = CDFNOR(x) + CDFNOR(y) - 1;
    return v > 0 ? v : 0;
  }
  const real om = 1 - rho * rho;
  dens = vk::exp(-(x * x - 2 * rho * x * y + y * y) / (2 * om)) / (2 * pi * vk::sqrt(om));
  // Tetrachoric series in the normalised Hermite functions of x and y. The
  // Hermite functions are bounded (Cramer: |He_i(x)| e^(-x^2/4) / sqrt(i!) <=
  // 1.0865), so term i is at most |rho|^(i+1) e^(-(x^2+y^2)/4) 1.0865^2 /
  // (2 pi (i+1)); the sum stops when that bound on the remaining tail is
  // below the threshold (about epsilon^2 of binary64, rescaled for the
  // build). A single small term is no sign of convergence: He_i vanishes at
  // some points.
  const real stop = scaled_tol(VK_R(1.9999999999999998e-32));
  const real arho = vk::fabs(rho);
  const real envelope =
      VK_R(1.0865) * VK_R(1.0865) * vk::exp(-(x * x + y * y) / 4) / (2 * pi) / (1 - arho);
  real a1 = vk::exp(-x * x / 2) * num::inv_sqrt_2pi(), a2 = 0;
  real b1 = vk::exp(-y * y / 2) * num::inv_sqrt_2pi(), b2 = 0;
  real sum = rho * a1 * b1;
  real rp = rho;
  for (int i = 1; i <= 9999; ++i) {
    const real ri = i;
    const real an = -x * a1 / vk::sqrt(ri + 1) - a2 * (ri - 1) / vk::sqrt(ri * (ri + 1));
    const real bn = -y * b1 / vk::sqrt(ri + 1) - b2 * (ri - 1) / vk::sqrt(ri * (ri + 1));
    a2 = a1;
    a1 = an;
    b2 = b1;
    b1 = bn;
    rp *= rho;
    sum += rp * an * bn;
    if (vk::fabs(rp) * arho * envelope / (ri + 2) < stop) break;
  }
  return CDFNOR(x) * CDFNOR(y) + sum;
}

real EXPSAF(const real& x, int& n) {
  const real lim = machine().exlim;
  if (x <= lim) {
    n = 0;
    return vk::exp(x);
  }
  n = static_cast<int>(vk::floor(x / lim));
  const real v = vk::exp(vk::fmod(x, lim));
  std::string line = " ...ERROR..EXPONENTIAL OVERFLOW EXP=";
  line += format_real(v, 'E', 6, 14);
  line += "     *EXP(";
  line += std::to_string(n);
  line += ")**";
  line += std::to_string(static_cast<long long>(vk::floor(lim)));
  print_line(line);
  return v;
}

real NCTPRB(const real& t, const real& df, const real& delta, int& fault) {
  fault = 0;
  if (df <= 0) {
    fault = 2;
    return 0;
  }
  // Error bound of the series (1e-6 in binary64) and its term limit (100 in
  // binary64, grown with the number of digits the build carries).
  const real errmax = scaled_tol(VK_R(1e-6));
  const real itrmax = VK_R(100.1) * vk::log(machine().epsilon) / vk::log(vk::ldexp(VK_R(1.0), -52));
  const bool negdel = t < 0;
  const real tt = negdel ? -t : t;
  const real del = negdel ? -delta : delta;
  const real x = tt * tt / (tt * tt + df);
  real sum = 0;
  if (x > 0) {
    const real lambda = del * del;
    real p = VK_R(0.5) * vk::exp(-lambda / 2);
    real q = 2 * num::inv_sqrt_2pi() * p * del;  // sqrt(2/pi) p delta
    real s = VK_R(0.5) - p;
    real a = VK_R(0.5);
    const real b = df / 2;
    const real rxb = vk::pow(1 - x, b);
    const real albeta = vk::log(num::sqrt_pi()) + vk::lgamma(b) - vk::lgamma(a + b);
    int bf;
    real xodd = BETAIN(x, a, b, albeta, bf);
    real godd = 2 * rxb * vk::exp(a * vk::log(x) - albeta);
    real xeven = 1 - rxb;
    real geven = b * x * rxb;
    sum = p * xodd + q * xeven;
    real n = 1;
    for (;;) {
      a += 1;
      xodd -= godd;
      xeven -= geven;
      godd *= x * (a + b - 1) / a;
      geven *= x * (a + b - VK_R(0.5)) / (a + VK_R(0.5));
      p *= lambda / (2 * n);
      q *= lambda / (2 * n + 1);
      s -= p;
      n += 1;
      sum += p * xodd + q * xeven;
      const real e = 2 * s * (xodd - godd);
      if (e <= errmax) break;
      if (n > itrmax) {
        fault = 1;
        return sum;
      }
    }
  }
  real result = sum + VK_R(0.5) * vk::erfc(del / num::sqrt_2());
  if (negdel) result = 1 - result;
  return result;
}

real NCFPRB(const real& f, const real& df1, const real& df2, const real& lambda, const real& tol) {
  const real lim = machine().exlim;
  real lc = lambda;
  if (lc > lim) lc = lim;
  if (lc < -lim) lc = -lim;
  const real g = vk::exp(-lc);
  if (g == 0) return 0;
  real lower, upper;
  f_tails(f, df1, df2, lower, upper);
  real h = lower;
  const real m = df1 / 2;
  const real y = f * m / (df2 / 2 + f * m);
  real w = lc;
  for (int i = 1; i <= 9999; ++i) {
    const real fi = (df2 / 2) * y / ((m + i) * (1 - y));
    f_tails(fi, df1 + 2 * i, df2, lower, upper);
    const real v = lower;
    h += w * v;
    w = w * lambda / (i + 1);
    const real u = vk::min(VK_R(1.0), lambda / (i + 2) + g);
    if (tol >= v * w * u) return g * h;
  }
  print_line(" ...ERROR..STOP ERROR CODE =       10");
  return g * h;
}

namespace {

// sum_i w_i (lower_i, upper_i) with Poisson(lambda) weights w_i, from the
// mode outward; the weights come from the mode's by their recurrence and
// the sums are divided by the sum of the weights, which removes the
// rounding of the mode's weight. The central lower tails fall as i rises
// and the upper tails rise (none above 1), so what the terms beyond i can
// still add is bounded by the tail at i (or 1) times the weights beyond i,
// whose sum the ratio of the recurrence bounds as a geometric series. A
// side ends when its weights no longer count and neither tail can still
// change by more than its own rounding: a small tail (far from the mode
// it comes from terms whose weights are negligible next to 1) is summed
// until it is complete. A tail whose Chernoff bound (the caller's
// log_bound_*) lies below the smallest normal number is not pursued and
// comes out 0. The terms are counted in whole numbers (beyond 2^53 a real
// index would stop moving), at most mixture_terms on either side; a sum
// that needs more is given up (false, both tails 0), before it starts when
// five standard deviations of the weights, which every sum takes, are
// already more than that.
constexpr long long mixture_terms = 1000000;

template <typename Tails>
bool poisson_mixture(const real& lambda, Tails tails, const real& log_bound_lower,
                     const real& log_bound_upper, real& lower, real& upper) {
  lower = 0;
  upper = 0;
  if (!(5 * vk::sqrt(lambda) <= static_cast<real>(mixture_terms))) return false;
  const real eps = machine().epsilon;
  const real tiny = machine().tiny;
  const real log_tiny = vk::log(tiny);
  const bool lower_lost = log_bound_lower < log_tiny;
  const bool upper_lost = log_bound_upper < log_tiny;
  const long long mode = static_cast<long long>(vk::floor(lambda));
  real slo = 0, sup = 0, sw = 0;
  real lo_i = 0, up_i = 0, up_mode = 0;
  // rest bounds what a tail's sum s can still gain: nothing that counts.
  auto settled = [&](bool lost, const real& rest, const real& s) {
    return lost || rest <= eps * s || rest <= tiny * sw;
  };
  // The mode's weight, relative: 1 (the normalisation restores it).
  real w = 1;
  for (long long i = mode;; ++i) {
    const real ri = static_cast<real>(i);
    tails(ri, lo_i, up_i);
    if (i == mode) up_mode = up_i;
    slo += w * lo_i;
    sup += w * up_i;
    sw += w;
    w *= lambda / (ri + 1);
    if (w <= eps * eps * sw) {
      // The weights beyond i: below w / (1 - lambda / (i + 2)).
      const real rest = w / (1 - lambda / (ri + 2));
      if (settled(lower_lost, rest * lo_i, slo) && settled(upper_lost, rest, sup)) break;
    }
    if (i - mode >= mixture_terms) return false;
  }
  w = 1;
  real up_above = up_mode;
  for (long long i = mode - 1; i >= 0; --i) {
    const real ri = static_cast<real>(i);
    w *= (ri + 1) / lambda;
    if (w <= eps * eps * sw) {
      // The weights from i down: below w / (1 - i / lambda).
      const real rest = w / (1 - ri / lambda);
      if (settled(lower_lost, rest, slo) && settled(upper_lost, rest * up_above, sup)) break;
    }
    if (mode - i > mixture_terms) return false;
    tails(ri, lo_i, up_i);
    up_above = up_i;
    slo += w * lo_i;
    sup += w * up_i;
    sw += w;
  }
  lower = lower_lost ? 0 : slo / sw;
  upper = upper_lost ? 0 : sup / sw;
  return true;
}

// Chernoff bounds, ln P(X <= x) and ln P(X >= x), for the noncentral
// chi-square X with k degrees of freedom and noncentrality delta: ln(e^(s x)
// E e^(-s X)) and ln(e^(-t x) E e^(t X)) at their minimum over s > 0 and 0 <
// t < 1/2, where y = 1 + 2s (or 1 - 2t) solves x y^2 - k y - delta = 0. The
// side of the mean x is not on gets 0 (no bound).
void chi_chernoff(const real& x, const real& k, const real& delta, real& log_lower,
                  real& log_upper) {
  log_lower = 0;
  log_upper = 0;
  if (!(x > 0)) return;
  const real y = (k + vk::sqrt(k * k + 4 * x * delta)) / (2 * x);
  if (y > 1) {
    const real s = (y - 1) / 2;
    log_lower = s * x - (k / 2) * vk::log(y) - delta * s / y;
  } else if (y < 1) {
    const real t = (1 - y) / 2;
    log_upper = -t * x - (k / 2) * vk::log(y) + delta * t / y;
  }
}

// The least of a convex function on (0, end) by golden sections (any point
// gives a bound; 200 sections come to the end's rounding).
template <typename F>
real least_on(const F& fn, const real& end) {
  const real r = (vk::sqrt(VK_R(5.0)) - 1) / 2;
  real a = 0, b = end;
  real c = b - r * (b - a), d = a + r * (b - a);
  real fc = fn(c), fd = fn(d);
  for (int it = 0; it < 200; ++it) {
    if (fc <= fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - r * (b - a);
      fc = fn(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + r * (b - a);
      fd = fn(d);
    }
  }
  return vk::min(VK_R(0.0), vk::min(fc, fd));
}

// The same bounds for the noncentral F = (X1 / d1) / (X2 / d2), X1 the
// noncentral chi-square with d1 degrees of freedom and noncentrality
// delta, X2 a central one with d2: P(F <= f) = P(d2 X1 - f d1 X2 <= 0) and
// P(F >= f) = P(f d1 X2 - d2 X1 <= 0), each below E e^(-s Z) of its Z.
void f_chernoff(const real& f, const real& d1, const real& d2, const real& delta, real& log_lower,
                real& log_upper) {
  const real a = d2, b = f * d1;
  log_lower = least_on(
      [&](const real& s) {
        return -delta * s * a / (1 + 2 * s * a) - (d1 / 2) * vk::log1p(2 * s * a) -
               (d2 / 2) * vk::log1p(-2 * s * b);
      },
      1 / (2 * b));
  log_upper = least_on(
      [&](const real& s) {
        return -(d2 / 2) * vk::log1p(2 * s * b) + delta * s * a / (1 - 2 * s * a) -
               (d1 / 2) * vk::log1p(-2 * s * a);
      },
      1 / (2 * a));
}

}  // namespace

bool noncentral_chi_tails(const real& x, const real& df, const real& lambda, real& lower,
                          real& upper) {
  if (lambda <= 0) {
    upper = PCHI(x, df, lower);
    return true;
  }
  real log_lower, log_upper;
  chi_chernoff(x, df, 2 * lambda, log_lower, log_upper);
  return poisson_mixture(
      lambda, [&](real i, real& lo, real& up) { up = PCHI(x, df + 2 * i, lo); }, log_lower,
      log_upper, lower, upper);
}

bool noncentral_f_tails(const real& f, const real& df1, const real& df2, const real& lambda,
                        real& lower, real& upper) {
  if (f <= 0) {
    lower = 0;
    upper = 1;
    return true;
  }
  // I_x(df1/2 + i, df2/2) with x = df1 f / (df1 f + df2).
  const real den = df1 * f + df2;
  const real x = df1 * f / den, cx = df2 / den;
  auto tails = [&](real i, real& lo, real& up) { beta_tails(x, cx, df1 / 2 + i, df2 / 2, lo, up); };
  if (lambda <= 0) {
    tails(0, lower, upper);
    return true;
  }
  real log_lower, log_upper;
  f_chernoff(f, df1, df2, 2 * lambda, log_lower, log_upper);
  return poisson_mixture(lambda, tails, log_lower, log_upper, lower, upper);
}

real poisson_cdf(long long k, const real& lambda, real& pdf) {
  real lower, upper;
  poisson_tails(k, lambda, pdf, lower, upper);
  return lower;
}

void poisson_tails(long long k, const real& lambda, real& pdf, real& lower, real& upper) {
  if (k < 0 || lambda <= 0) {
    pdf = (k == 0 && lambda == 0) ? 1 : 0;
    lower = (k >= 0 && lambda == 0) ? 1 : 0;
    upper = 1 - lower;
    return;
  }
  // The sums run in the wide type (see incbeta): at a mean of 1e6 they take
  // thousands of terms.
  const wide eps = wepsilon();
  const real rk = static_cast<real>(k);
  const wide wl = lambda;
  // lambda^k e^-lambda / k! = (lambda^(k+1) e^-lambda / Gamma(k+1)) / lambda.
  const wide wpdf = wexp(log_gamma_prefactor(rk + 1, lambda)) / wl;
  pdf = static_cast<real>(wpdf);
  if (rk < lambda) {
    // Terms fall going down from k: t(i-1) = t(i) i / lambda. The upper
    // tail is then at least about 1/2.
    wide t = wpdf, sum = wpdf;
    for (long long i = k; i > 0; --i) {
      t *= static_cast<wide>(i) / wl;
      sum += t;
      if (t <= sum * eps || sum != sum) break;
    }
    if (sum > 1) sum = 1;
    lower = static_cast<real>(sum);
    upper = static_cast<real>(1 - sum);
    return;
  }
  // Upper tail from k + 1 upwards: t(i+1) = t(i) lambda / (i + 1).
  wide t = wpdf, tail = 0;
  for (long long i = k + 1; i < k + 1 + series_cap; ++i) {
    t *= wl / static_cast<wide>(i);
    tail += t;
    if (t <= tail * eps || tail != tail) break;
  }
  upper = static_cast<real>(tail);
  lower = static_cast<real>(1 - tail);
}

}  // namespace vk

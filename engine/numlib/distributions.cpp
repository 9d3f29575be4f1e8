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

// Smallest magnitude kept in the continued-fraction recurrences (Lentz's
// method) so that a zero partial denominator does not divide by zero.
real lentz_floor() { return machine().tiny / machine().epsilon; }

// Lower and upper regularised incomplete beta I_x(p, q), 1 - I_x(p, q) from x
// and cx = 1 - x both given exactly by the caller. Continued fraction (the
// even/odd form of the hypergeometric expansion) evaluated by Lentz's method
// to the build's epsilon, on the side where it converges fast.
real log_beta_prefactor(real x, real y, real p, real q);

// lnbeta: ln B(p, q) from the caller, or null to take the prefactor
// x^p (1-x)^q / B(p, q) from log_beta_prefactor.
int incbeta(real x, real cx, real p, real q, const real* lnbeta, real& lower, real& upper) {
  if (x <= 0) {
    lower = 0;
    upper = 1;
    return 0;
  }
  if (cx <= 0) {
    lower = 1;
    upper = 0;
    return 0;
  }
  bool swap = x > (p + 1) / (p + q + 2);
  if (swap) {
    std::swap(x, cx);
    std::swap(p, q);
  }
  const real eps = machine().epsilon;
  const real fpmin = lentz_floor();
  const real qab = p + q, qap = p + 1, qam = p - 1;
  real c = 1, d = 1 - qab * x / qap;
  if (vk::fabs(d) < fpmin) d = fpmin;
  d = 1 / d;
  real h = d;
  int status = 1;
  for (int m = 1; m <= series_cap; ++m) {
    const real rm = m, m2 = 2 * rm;
    real aa = rm * (q - rm) * x / ((qam + m2) * (p + m2));
    d = 1 + aa * d;
    if (vk::fabs(d) < fpmin) d = fpmin;
    c = 1 + aa / c;
    if (vk::fabs(c) < fpmin) c = fpmin;
    d = 1 / d;
    h *= d * c;
    aa = -(p + rm) * (qab + rm) * x / ((p + m2) * (qap + m2));
    d = 1 + aa * d;
    if (vk::fabs(d) < fpmin) d = fpmin;
    c = 1 + aa / c;
    if (vk::fabs(c) < fpmin) c = fpmin;
    d = 1 / d;
    const real del = d * c;
    h *= del;
    if (vk::fabs(del - 1) <= eps) {
      status = 0;
      break;
    }
  }
  const real lnfront =
      lnbeta ? p * vk::log(x) + q * vk::log(cx) - *lnbeta : log_beta_prefactor(x, cx, p, q);
  const real front = vk::exp(lnfront) / p;
  real v = front * h;
  if (v > 1) v = 1;
  if (swap) {
    upper = v;
    lower = 1 - v;
  } else {
    lower = v;
    upper = 1 - v;
  }
  return status;
}

// Stirling's remainder ln Gamma(a) - (a - 1/2) ln a + a - ln sqrt(2 pi) as
// the series sum B_2k / (2k (2k-1) a^(2k-1)); ten terms reach binary128
// precision for a >= 100.
constexpr real stirling_from = 100;
real stirling_remainder(real a) {
  static const real bnum[10] = {1, -1, 1, -1, 1, -691, 1, -3617, 43867, -174611};
  static const real bden[10] = {12, 360, 1260, 1680, 1188, 360360, 156, 122400, 244188, 125400};
  const real f = 1 / (a * a);
  real sum = 0, pw = 1 / a;
  for (int k = 0; k < 10; ++k) {
    sum += bnum[k] / bden[k] * pw;
    pw *= f;
  }
  return sum;
}

// ln(x^a e^-x / Gamma(a)), the prefactor of the incomplete gamma ratios and
// of Poisson probabilities. For large a the direct sum a ln x - x - ln
// Gamma(a) cancels (its error grows as a epsilon); there it is taken as
// a (ln(1+d) - d) + ln(a)/2 - ln sqrt(2 pi) - stirling(a) with d = (x - a)/a
// and ln(1+d) - d by its series.
real log_gamma_prefactor(real a, real x) {
  if (a < stirling_from || x <= 0) return a * vk::log(x) - x - vk::lgamma(a);
  const real d = (x - a) / a;
  return a * LOG1PX(d, false) + vk::log(a) / 2 - num::log_sqrt_2pi() - stirling_remainder(a);
}

// ln(x^p y^q / B(p, q)) with y = 1 - x given exactly. With both shapes
// large the terms of the direct sum are of order p and q and cancel; with
// x0 = p/(p+q) it equals p L(x/x0 - 1) + q L(y/y0 - 1) + ln(pq/(p+q))/2 -
// ln sqrt(2 pi) - S(p) - S(q) + S(p+q), L(d) = ln(1+d) - d and S Stirling's
// remainder. With one shape large, ln Gamma(a) - ln Gamma(a+b) is taken from
// Stirling's form, where only terms of order b remain.
real log_beta_prefactor(real x, real y, real p, real q) {
  if (p >= stirling_from && q >= stirling_from) {
    const real s = p + q;
    const real dx = (x * s - p) / p, dy = (y * s - q) / q;
    return p * LOG1PX(dx, false) + q * LOG1PX(dy, false) + vk::log(p * q / s) / 2 -
           num::log_sqrt_2pi() - stirling_remainder(p) - stirling_remainder(q) +
           stirling_remainder(s);
  }
  if (p >= stirling_from || q >= stirling_from) {
    const bool p_large = p >= stirling_from;
    const real a = p_large ? p : q, b = p_large ? q : p;
    const real xa = p_large ? x : y, yb = p_large ? y : x;
    const real a_ln_xa = yb < VK_R(0.5) ? a * vk::log1p(-yb) : a * vk::log(xa);
    // ln Gamma(a) - ln Gamma(a + b) for large a.
    const real ratio = -(a - VK_R(0.5)) * vk::log1p(b / a) - b * vk::log(a + b) + b +
                       stirling_remainder(a) - stirling_remainder(a + b);
    return a_ln_xa + b * vk::log(yb) - vk::lgamma(b) - ratio;
  }
  return p * vk::log(x) + q * vk::log(y) - (vk::lgamma(p) + vk::lgamma(q) - vk::lgamma(p + q));
}

real lnbeta_of(real p, real q) { return vk::lgamma(p) + vk::lgamma(q) - vk::lgamma(p + q); }

// Lower tail P(F <= f) and upper tail P(F > f) of the central F distribution,
// each direct.
int f_tails(real f, real df1, real df2, real& lower, real& upper) {
  if (f <= 0) {
    lower = 0;
    upper = 1;
    return 0;
  }
  const real s = df1 * f + df2;
  const real x = df2 / s, cx = df1 * f / s;
  // P(F > f) = I_x(df2/2, df1/2).
  return incbeta(x, cx, df2 / 2, df1 / 2, nullptr, upper, lower);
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
  real p = VK_R(0.5) * vk::erfc(-z / num::sqrt_2());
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
  const real eps = machine().epsilon;
  const real lnfront = log_gamma_prefactor(a, x);
  if (x < a + 1) {
    // Pearson's series: P(a, x) = x^a e^-x / Gamma(a + 1) * sum x^k / (a+1)...(a+k).
    real ap = a, term = 1 / a, sum = term;
    int status = 1;
    for (int k = 0; k < series_cap; ++k) {
      ap += 1;
      term *= x / ap;
      sum += term;
      if (vk::fabs(term) <= vk::fabs(sum) * eps) {
        status = 0;
        break;
      }
    }
    lower = vk::exp(lnfront) * sum;
    if (lower > 1) lower = 1;
    upper = 1 - lower;
    return status;
  }
  // Continued fraction for Q(a, x) (Legendre), evaluated by Lentz's method.
  const real fpmin = lentz_floor();
  real b = x + 1 - a, c = 1 / fpmin, d = 1 / b, h = d;
  int status = 1;
  for (int i = 1; i <= series_cap; ++i) {
    const real an = -i * (i - a);
    b += 2;
    d = an * d + b;
    if (vk::fabs(d) < fpmin) d = fpmin;
    c = b + an / c;
    if (vk::fabs(c) < fpmin) c = fpmin;
    d = 1 / d;
    const real del = d * c;
    h *= del;
    if (vk::fabs(del - 1) <= eps) {
      status = 0;
      break;
    }
  }
  upper = vk::exp(lnfront) * h;
  if (upper > 1) upper = 1;
  lower = 1 - upper;
  return status;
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

real NORINV(const real& p) {
  // Fitted coefficients of |z| = A(k) - B(k) a + C(k) a^2 on the band
  // k/100 <= a < (k+1)/100, k = 3..50. Rows 3-5 and 48-49 and the column C
  // are the long-standing values; rows 6-47 are least-squares lines through
  // qnorm(a, lower.tail = FALSE) - C(k) a^2 on 401 points of each band,
  // to seven digits (R: coef(lm(y ~ a))). All bands agree with the normal
  // quantile to about 1e-3.
  static const real A[48] = {
      VK_R(2.454298), VK_R(2.363419), VK_R(2.289468), VK_R(2.226719), VK_R(2.17219),
      VK_R(2.123771), VK_R(2.080124), VK_R(2.040432), VK_R(2.003852), VK_R(1.96997),
      VK_R(1.938395), VK_R(1.908689), VK_R(1.880791), VK_R(1.638957), VK_R(1.613605),
      VK_R(1.589657), VK_R(1.56699),  VK_R(1.545501), VK_R(1.525101), VK_R(1.505714),
      VK_R(1.487274), VK_R(1.469727), VK_R(1.453021), VK_R(1.437117), VK_R(1.421977),
      VK_R(1.407571), VK_R(1.39387),  VK_R(1.380853), VK_R(1.3685),   VK_R(1.356794),
      VK_R(1.345722), VK_R(1.335274), VK_R(1.325442), VK_R(1.31622),  VK_R(1.307606),
      VK_R(1.299597), VK_R(1.292196), VK_R(1.285406), VK_R(1.279232), VK_R(1.273682),
      VK_R(1.268766), VK_R(1.264496), VK_R(1.260886), VK_R(1.257954), VK_R(1.255719),
      VK_R(1.254233), VK_R(1.253449), VK_R(0.0),
  };
  static const real B[48] = {
      VK_R(23.71494), VK_R(19.11507), VK_R(16.13405), VK_R(14.03299), VK_R(12.46864),
      VK_R(11.25438), VK_R(10.28212), VK_R(9.48673),  VK_R(8.820534), VK_R(8.255049),
      VK_R(7.768674), VK_R(7.343822), VK_R(6.971459), VK_R(4.028949), VK_R(3.879751),
      VK_R(3.746652), VK_R(3.62731),  VK_R(3.519829), VK_R(3.422654), VK_R(3.334505),
      VK_R(3.254312), VK_R(3.181177), VK_R(3.114341), VK_R(3.053157), VK_R(2.997072),
      VK_R(2.945609), VK_R(2.898357), VK_R(2.854958), VK_R(2.815101), VK_R(2.778513),
      VK_R(2.744957), VK_R(2.714223), VK_R(2.686126), VK_R(2.660506), VK_R(2.637219),
      VK_R(2.616141), VK_R(2.59716),  VK_R(2.580181), VK_R(2.565119), VK_R(2.551902),
      VK_R(2.540466), VK_R(2.530759), VK_R(2.522735), VK_R(2.516359), VK_R(2.511601),
      VK_R(2.5085),   VK_R(2.5069),   VK_R(0.0),
  };
  static const real C[13] = {VK_R(153.1653), VK_R(94.8907), VK_R(64.8247), VK_R(47.2253),
                             VK_R(35.998),   VK_R(28.3813), VK_R(22.9647), VK_R(18.9787),
                             VK_R(15.9447),  VK_R(13.5847), VK_R(11.7113), VK_R(10.192),
                             VK_R(8.9493)};
  static const real D[5][2] = {{VK_R(2.940578), VK_R(2.686913)},
                               {VK_R(95.84037), VK_R(45.71166)},
                               {VK_R(4654.285), VK_R(851.84)},
                               {VK_R(138586.9), VK_R(7460.8)},
                               {VK_R(1731093.0), VK_R(0.0)}};
  real s, a;
  if (p > VK_R(0.5)) {
    s = 1;
    a = 1 - p;
  } else {
    s = -1;
    a = p;
  }
  // Exact values at the two conventional levels (either tail).
  if (p == VK_R(0.025) || p == VK_R(0.975)) return -s * VK_R(1.96);
  if (p == VK_R(0.05) || p == VK_R(0.95)) return -s * VK_R(1.645);
  if (a < 0) return crit_low();
  if (a == 0) a = VK_R(1e-20);
  if (a >= VK_R(0.01)) {
    const int k = static_cast<int>(vk::floor(100 * a));
    if (k >= 3) {
      real d = a * B[k - 3] - A[k - 3];
      if (k <= 15) d -= C[k - 3] * a * a;
      return s * d;
    }
    const int j = k - 1;
    const real d =
        -D[0][j] + D[1][j] * a - D[2][j] * a * a + D[3][j] * a * a * a - D[4][j] * a * a * a * a;
    return s * d;
  }
  const real t = vk::sqrt(vk::log(1 / (a * a)));
  return -s *
         (t - (VK_R(2.515517) + VK_R(0.802853) * t + VK_R(0.010328) * t * t) /
                  (1 + VK_R(1.432788) * t + VK_R(0.189269) * t * t + VK_R(0.001308) * t * t * t));
}

real CHIINV(const real& alpha, const real& df, int& fault) {
  fault = 0;
  const real p = 1 - alpha;
  if (p > VK_R(0.999999996)) {
    fault = 1;
    return VK_R(999999.0);
  }
  if (p < VK_R(1e-18)) {
    fault = 1;
    return 0;
  }
  if (df <= 0) {
    fault = 2;
    return 0;
  }
  const real ln2 = num::ln2();
  const real xx = df / 2, c = xx - 1, g = vk::lgamma(xx);
  // Relative change that ends the refinement (1e-10 in binary64).
  const real tol = scaled_tol(VK_R(1e-10));
  real ch;
  if (df < VK_R(-1.24) * vk::log(p)) {
    ch = vk::pow(xx * p * vk::exp(g + xx * ln2), 2 / df);
    if (ch < tol) return ch;
  } else if (df > VK_R(0.32)) {
    const real z = NORINV(alpha);
    const real p1 = VK_R(0.222222) / df;
    const real w = z * vk::sqrt(p1) + 1 - p1;
    ch = df * w * w * w;
    if (ch > VK_R(2.2) * df + 6) ch = -2 * (vk::log(alpha) - c * vk::log(ch / 2) + g);
  } else {
    ch = VK_R(0.4);
    const real la = vk::log(alpha);
    for (int it = 0;; ++it) {
      if (it >= 1000) {
        fault = 6;
        return ch;
      }
      const real q = ch;
      const real p1 = 1 + ch * (VK_R(4.67) + ch);
      const real p2 = ch * (VK_R(6.73) + ch * (VK_R(6.66) + ch));
      const real t =
          VK_R(-0.5) + (VK_R(4.67) + 2 * ch) / p1 - (VK_R(6.73) + ch * (VK_R(13.32) + 3 * ch)) / p2;
      ch -= (1 - vk::exp(la + g + ch / 2 + c * ln2) * p2 / p1) / t;
      if (vk::fabs(q / ch - 1) <= VK_R(0.01)) break;
    }
  }
  const real elim = static_cast<real>(machine().iexlim);
  int capped = 0;
  for (int it = 0; it < 200; ++it) {
    const real q = ch;
    const real p1 = ch / 2;
    if (p1 <= 0) {
      fault = 3;
      return 0;
    }
    // Residual P(xx, p1) - (1 - alpha), taken from the smaller tail so that
    // small probabilities keep their relative accuracy.
    real lower, upper;
    incomplete_gamma(xx, p1, lower, upper);
    real resid;
    if (alpha < VK_R(0.5)) {
      if (upper == 0) {
        fault = 4;
        return 0;
      }
      resid = alpha - upper;
    } else {
      if (lower == 0) {
        fault = 4;
        return 0;
      }
      resid = lower - p;
    }
    real e = xx * ln2 + g + p1 - c * vk::log(ch);
    if (e > elim) {
      e = elim;
      if (++capped > 5) {
        fault = 5;
        return ch;
      }
    }
    // The correction moves ch towards the root: P(xx, ch/2) = 1 - alpha.
    const real t = -resid * vk::exp(e);
    const real b = t / ch;
    const real a = t / 2 - b * c;
    const real s1 = (210 + a * (140 + a * (105 + a * (84 + a * (70 + 60 * a))))) / 420;
    const real s2 = (420 + a * (735 + a * (966 + a * (1141 + 1278 * a)))) / 2520;
    const real s3 = (210 + a * (462 + a * (707 + 932 * a))) / 2520;
    const real s4 = (252 + a * (672 + 1182 * a) + c * (294 + a * (889 + 1740 * a))) / 5040;
    const real s5 = (84 + 264 * a + c * (175 + 606 * a)) / 2520;
    const real s6 = (120 + c * (346 + 127 * c)) / 5040;
    ch += t * (1 + t / 2 * s1 - b * c * (s1 - b * (s2 - b * (s3 - b * (s4 - b * (s5 - b * s6))))));
    if (vk::fabs(q / ch - 1) <= tol) return ch;
  }
  fault = 6;
  return ch;
}

namespace {

// Modified Newton iteration for x with I_x(p, q) = 1 - alpha; x and cx = 1 - x
// both returned, cx exact when the tails were exchanged.
real betinv_pair(real p, real q, real alpha, real& cx, int& fault) {
  fault = 0;
  const real target = 1 - alpha;
  if (p <= 0 || q <= 0) {
    fault = 1;
    cx = alpha;
    return target;
  }
  if (target < 0 || target > 1) {
    fault = 2;
    cx = alpha;
    return target;
  }
  if (target == 0 || target == 1) {
    cx = alpha;
    return target;
  }
  real a = target, pp = p, qq = q;
  bool index = false;
  if (a > VK_R(0.5)) {
    a = alpha;
    pp = q;
    qq = p;
    index = true;
  }
  const real beta = lnbeta_of(pp, qq);
  real r = vk::sqrt(-vk::log(a * a));
  real y = r - (VK_R(2.30753) + VK_R(0.27061) * r) / (1 + (VK_R(0.99229) + VK_R(0.04481) * r) * r);
  real x;
  if (pp > 1 && qq > 1) {
    r = (y * y - 3) / 6;
    const real s = 1 / (2 * pp - 1), t = 1 / (2 * qq - 1), h = 2 / (s + t);
    const real w = y * vk::sqrt(h + r) / h - (t - s) * (r + VK_R(5.0) / 6 - 2 / (3 * h));
    x = pp / (pp + qq * vk::exp(2 * w));
  } else {
    r = 2 * qq;
    real t = 1 / (9 * qq);
    const real u = 1 - t + y * vk::sqrt(t);
    t = r * u * u * u;
    if (t <= 0) {
      x = 1 - vk::exp((vk::log((1 - a) * qq) + beta) / qq);
    } else {
      t = (4 * pp + r - 2) / t;
      if (t <= 1)
        x = vk::exp((vk::log(a * pp) + beta) / pp);
      else
        x = 1 - 2 / (t + 1);
    }
  }
  if (x < VK_R(0.0001)) x = VK_R(0.0001);
  if (x > VK_R(0.9999)) x = VK_R(0.9999);
  // Squared Newton step, relative to x^2, that ends the iteration (1e-32 in
  // binary64: a step below half a unit in the last place).
  const real acu = scaled_tol(scaled_tol(VK_R(1e-32)));
  const real floor_sq = machine().tiny;
  real sq = 1, prev = 1, yprev = 0;
  bool done = false;
  for (int it = 0; it < 1000 && !done; ++it) {
    real lower, upper;
    const real cxx = 1 - x;
    if (incbeta(x, cxx, pp, qq, nullptr, lower, upper) != 0) {
      fault = 3;
      break;
    }
    // Newton step: residual over the density x^(p-1) (1-x)^(q-1) / B(p, q).
    y = (lower - a) * x * cxx * vk::exp(-log_beta_prefactor(x, cxx, pp, qq));
    if (y * yprev <= 0) prev = vk::max(sq, floor_sq);
    real g = 1, tx = x;
    bool accepted = false;
    for (int k = 0; k < 400; ++k, g /= 3) {
      const real adj = g * y;
      sq = adj * adj;
      if (sq >= prev) continue;
      tx = x - adj;
      if (tx < 0 || tx > 1) continue;
      if (prev <= acu * x * x || y * y <= acu * x * x) {
        done = true;
        break;
      }
      if (tx != 0 && tx != 1) {
        accepted = true;
        break;
      }
    }
    if (done) break;
    if (!accepted || tx == x) {
      done = true;
      break;
    }
    x = tx;
    yprev = y;
  }
  if (!done && fault == 0) fault = 4;
  if (index) {
    cx = x;
    return 1 - x;
  }
  cx = 1 - x;
  return x;
}

}  // namespace

real BETINV(const real& p, const real& q, const real& alpha, int& fault) {
  real cx;
  return betinv_pair(p, q, alpha, cx, fault);
}

real FINV(const real& df1, const real& df2, const real& alpha) {
  if (alpha == 0) return 0;
  if (alpha == 1) return crit_high();
  if (alpha < 0 || alpha > 1 || df1 <= 0 || df2 <= 0) return crit_low();
  int fault;
  real cx;
  const real x = betinv_pair(df1 / 2, df2 / 2, alpha, cx, fault);
  return (x / cx) * (df2 / 2) / (df1 / 2);
}

real CRITAB(const real& df, const real& prob) {
  static const real probs[16] = {VK_R(0.45),  VK_R(0.40),   VK_R(0.35),  VK_R(0.30),
                                 VK_R(0.25),  VK_R(0.20),   VK_R(0.15),  VK_R(0.10),
                                 VK_R(0.05),  VK_R(0.025),  VK_R(0.02),  VK_R(0.01),
                                 VK_R(0.005), VK_R(0.0025), VK_R(0.001), VK_R(0.0005)};
  static const real complements[16] = {VK_R(0.55),  VK_R(0.60),   VK_R(0.65),  VK_R(0.70),
                                       VK_R(0.75),  VK_R(0.80),   VK_R(0.85),  VK_R(0.90),
                                       VK_R(0.95),  VK_R(0.975),  VK_R(0.98),  VK_R(0.99),
                                       VK_R(0.995), VK_R(0.9975), VK_R(0.999), VK_R(0.9995)};
  // Student t upper quantiles to three decimals, rows df = 0..30.
  static const real table[31][16] = {
      {VK_R(0.0), VK_R(0.0), VK_R(0.0), VK_R(0.0), VK_R(0.0), VK_R(0.0), VK_R(0.0), VK_R(0.0),
       VK_R(0.0), VK_R(0.0), VK_R(0.0), VK_R(0.0), VK_R(0.0), VK_R(0.0), VK_R(0.0), VK_R(0.0)},
      {VK_R(0.158), VK_R(0.325), VK_R(0.510), VK_R(0.727), VK_R(1.000), VK_R(1.376), VK_R(1.963),
       VK_R(3.078), VK_R(6.314), VK_R(12.706), VK_R(15.89), VK_R(31.821), VK_R(63.657),
       VK_R(127.32), VK_R(318.31), VK_R(636.619)},
      {VK_R(0.142), VK_R(0.289), VK_R(0.445), VK_R(0.617), VK_R(0.816), VK_R(1.061), VK_R(1.386),
       VK_R(1.886), VK_R(2.920), VK_R(4.303), VK_R(4.849), VK_R(6.965), VK_R(9.925), VK_R(14.089),
       VK_R(22.327), VK_R(31.598)},
      {VK_R(0.137), VK_R(0.277), VK_R(0.424), VK_R(0.584), VK_R(0.765), VK_R(0.978), VK_R(1.250),
       VK_R(1.638), VK_R(2.353), VK_R(3.182), VK_R(3.482), VK_R(4.541), VK_R(5.841), VK_R(7.453),
       VK_R(10.214), VK_R(12.941)},
      {VK_R(0.134), VK_R(0.271), VK_R(0.414), VK_R(0.569), VK_R(0.741), VK_R(0.941), VK_R(1.190),
       VK_R(1.533), VK_R(2.132), VK_R(2.776), VK_R(2.999), VK_R(3.747), VK_R(4.604), VK_R(5.598),
       VK_R(7.173), VK_R(8.610)},
      {VK_R(0.132), VK_R(0.267), VK_R(0.408), VK_R(0.559), VK_R(0.727), VK_R(0.920), VK_R(1.156),
       VK_R(1.476), VK_R(2.015), VK_R(2.571), VK_R(2.757), VK_R(3.365), VK_R(4.032), VK_R(4.773),
       VK_R(5.893), VK_R(6.859)},
      {VK_R(0.131), VK_R(0.265), VK_R(0.404), VK_R(0.553), VK_R(0.718), VK_R(0.906), VK_R(1.134),
       VK_R(1.440), VK_R(1.943), VK_R(2.447), VK_R(2.612), VK_R(3.143), VK_R(3.707), VK_R(4.317),
       VK_R(5.208), VK_R(5.959)},
      {VK_R(0.130), VK_R(0.263), VK_R(0.402), VK_R(0.549), VK_R(0.711), VK_R(0.896), VK_R(1.119),
       VK_R(1.415), VK_R(1.895), VK_R(2.365), VK_R(2.517), VK_R(2.998), VK_R(3.499), VK_R(4.029),
       VK_R(4.785), VK_R(5.405)},
      {VK_R(0.130), VK_R(0.262), VK_R(0.399), VK_R(0.546), VK_R(0.706), VK_R(0.889), VK_R(1.108),
       VK_R(1.397), VK_R(1.860), VK_R(2.306), VK_R(2.449), VK_R(2.896), VK_R(3.355), VK_R(3.833),
       VK_R(4.501), VK_R(5.041)},
      {VK_R(0.129), VK_R(0.261), VK_R(0.398), VK_R(0.543), VK_R(0.703), VK_R(0.883), VK_R(1.100),
       VK_R(1.383), VK_R(1.833), VK_R(2.262), VK_R(2.398), VK_R(2.821), VK_R(3.250), VK_R(3.690),
       VK_R(4.297), VK_R(4.781)},
      {VK_R(0.129), VK_R(0.260), VK_R(0.397), VK_R(0.542), VK_R(0.700), VK_R(0.879), VK_R(1.093),
       VK_R(1.372), VK_R(1.812), VK_R(2.228), VK_R(2.359), VK_R(2.764), VK_R(3.169), VK_R(3.581),
       VK_R(4.144), VK_R(4.587)},
      {VK_R(0.129), VK_R(0.260), VK_R(0.396), VK_R(0.540), VK_R(0.697), VK_R(0.876), VK_R(1.088),
       VK_R(1.363), VK_R(1.796), VK_R(2.201), VK_R(2.328), VK_R(2.718), VK_R(3.106), VK_R(3.497),
       VK_R(4.025), VK_R(4.437)},
      {VK_R(0.128), VK_R(0.259), VK_R(0.395), VK_R(0.539), VK_R(0.695), VK_R(0.873), VK_R(1.083),
       VK_R(1.356), VK_R(1.782), VK_R(2.179), VK_R(2.303), VK_R(2.681), VK_R(3.055), VK_R(3.428),
       VK_R(3.930), VK_R(4.318)},
      {VK_R(0.128), VK_R(0.259), VK_R(0.394), VK_R(0.538), VK_R(0.694), VK_R(0.870), VK_R(1.079),
       VK_R(1.350), VK_R(1.771), VK_R(2.160), VK_R(2.282), VK_R(2.650), VK_R(3.012), VK_R(3.372),
       VK_R(3.852), VK_R(4.221)},
      {VK_R(0.128), VK_R(0.258), VK_R(0.393), VK_R(0.537), VK_R(0.692), VK_R(0.868), VK_R(1.076),
       VK_R(1.345), VK_R(1.761), VK_R(2.145), VK_R(2.264), VK_R(2.624), VK_R(2.977), VK_R(3.326),
       VK_R(3.787), VK_R(4.140)},
      {VK_R(0.128), VK_R(0.258), VK_R(0.393), VK_R(0.536), VK_R(0.691), VK_R(0.866), VK_R(1.074),
       VK_R(1.341), VK_R(1.753), VK_R(2.131), VK_R(2.249), VK_R(2.602), VK_R(2.947), VK_R(3.286),
       VK_R(3.733), VK_R(4.073)},
      {VK_R(0.128), VK_R(0.258), VK_R(0.392), VK_R(0.535), VK_R(0.690), VK_R(0.865), VK_R(1.071),
       VK_R(1.337), VK_R(1.745), VK_R(2.120), VK_R(2.235), VK_R(2.583), VK_R(2.921), VK_R(3.252),
       VK_R(3.686), VK_R(4.015)},
      {VK_R(0.128), VK_R(0.257), VK_R(0.392), VK_R(0.534), VK_R(0.689), VK_R(0.863), VK_R(1.069),
       VK_R(1.333), VK_R(1.740), VK_R(2.110), VK_R(2.224), VK_R(2.567), VK_R(2.898), VK_R(3.222),
       VK_R(3.646), VK_R(3.965)},
      {VK_R(0.127), VK_R(0.257), VK_R(0.392), VK_R(0.534), VK_R(0.688), VK_R(0.862), VK_R(1.067),
       VK_R(1.330), VK_R(1.734), VK_R(2.101), VK_R(2.214), VK_R(2.552), VK_R(2.878), VK_R(3.197),
       VK_R(3.611), VK_R(3.922)},
      {VK_R(0.127), VK_R(0.257), VK_R(0.391), VK_R(0.533), VK_R(0.688), VK_R(0.861), VK_R(1.066),
       VK_R(1.328), VK_R(1.729), VK_R(2.093), VK_R(2.205), VK_R(2.539), VK_R(2.861), VK_R(3.174),
       VK_R(3.579), VK_R(3.883)},
      {VK_R(0.127), VK_R(0.257), VK_R(0.391), VK_R(0.533), VK_R(0.687), VK_R(0.860), VK_R(1.064),
       VK_R(1.325), VK_R(1.725), VK_R(2.086), VK_R(2.197), VK_R(2.528), VK_R(2.845), VK_R(3.153),
       VK_R(3.552), VK_R(3.850)},
      {VK_R(0.127), VK_R(0.257), VK_R(0.391), VK_R(0.532), VK_R(0.686), VK_R(0.859), VK_R(1.063),
       VK_R(1.323), VK_R(1.721), VK_R(2.080), VK_R(2.189), VK_R(2.518), VK_R(2.831), VK_R(3.135),
       VK_R(3.527), VK_R(3.819)},
      {VK_R(0.127), VK_R(0.256), VK_R(0.390), VK_R(0.532), VK_R(0.686), VK_R(0.858), VK_R(1.061),
       VK_R(1.321), VK_R(1.717), VK_R(2.074), VK_R(2.183), VK_R(2.508), VK_R(2.819), VK_R(3.119),
       VK_R(3.505), VK_R(3.792)},
      {VK_R(0.127), VK_R(0.256), VK_R(0.390), VK_R(0.532), VK_R(0.685), VK_R(0.858), VK_R(1.060),
       VK_R(1.319), VK_R(1.714), VK_R(2.069), VK_R(2.177), VK_R(2.500), VK_R(2.807), VK_R(3.104),
       VK_R(3.485), VK_R(3.767)},
      {VK_R(0.127), VK_R(0.256), VK_R(0.390), VK_R(0.531), VK_R(0.685), VK_R(0.857), VK_R(1.059),
       VK_R(1.318), VK_R(1.711), VK_R(2.064), VK_R(2.172), VK_R(2.492), VK_R(2.797), VK_R(3.091),
       VK_R(3.467), VK_R(3.745)},
      {VK_R(0.127), VK_R(0.256), VK_R(0.390), VK_R(0.531), VK_R(0.684), VK_R(0.856), VK_R(1.058),
       VK_R(1.316), VK_R(1.708), VK_R(2.060), VK_R(2.167), VK_R(2.485), VK_R(2.787), VK_R(3.078),
       VK_R(3.450), VK_R(3.725)},
      {VK_R(0.127), VK_R(0.256), VK_R(0.390), VK_R(0.531), VK_R(0.684), VK_R(0.856), VK_R(1.058),
       VK_R(1.315), VK_R(1.706), VK_R(2.056), VK_R(2.162), VK_R(2.479), VK_R(2.779), VK_R(3.067),
       VK_R(3.435), VK_R(3.707)},
      {VK_R(0.127), VK_R(0.256), VK_R(0.389), VK_R(0.531), VK_R(0.684), VK_R(0.855), VK_R(1.057),
       VK_R(1.314), VK_R(1.703), VK_R(2.052), VK_R(2.158), VK_R(2.473), VK_R(2.771), VK_R(3.057),
       VK_R(3.421), VK_R(3.690)},
      {VK_R(0.127), VK_R(0.256), VK_R(0.389), VK_R(0.530), VK_R(0.683), VK_R(0.855), VK_R(1.056),
       VK_R(1.313), VK_R(1.701), VK_R(2.048), VK_R(2.154), VK_R(2.467), VK_R(2.763), VK_R(3.047),
       VK_R(3.408), VK_R(3.674)},
      {VK_R(0.127), VK_R(0.256), VK_R(0.389), VK_R(0.530), VK_R(0.683), VK_R(0.854), VK_R(1.055),
       VK_R(1.311), VK_R(1.699), VK_R(2.045), VK_R(2.150), VK_R(2.462), VK_R(2.756), VK_R(3.038),
       VK_R(3.396), VK_R(3.659)},
      {VK_R(0.127), VK_R(0.256), VK_R(0.389), VK_R(0.530), VK_R(0.683), VK_R(0.854), VK_R(1.055),
       VK_R(1.310), VK_R(1.697), VK_R(2.042), VK_R(2.147), VK_R(2.457), VK_R(2.750), VK_R(3.030),
       VK_R(3.385), VK_R(3.646)},
  };
  if (df >= 0 && df <= 30 && df == vk::floor(df)) {
    const int row = static_cast<int>(df);
    for (int j = 0; j < 16; ++j) {
      if (prob == probs[j]) return table[row][j];
      if (prob == complements[j]) return -table[row][j];
    }
  }
  if (df > 1) {
    const real z = NORINV(prob);
    if (z <= crit_low()) return crit_low();
    const real z2 = z * z, z3 = z2 * z, z5 = z3 * z2, z7 = z5 * z2, z9 = z7 * z2;
    return z + (z3 + z) / (4 * df) + (5 * z5 + 16 * z3 + 3 * z) / (96 * df * df) +
           (3 * z7 + 19 * z5 + 17 * z3 - 15 * z) / (384 * df * df * df) +
           (79 * z9 + 776 * z7 + 1482 * z5 - 1920 * z3 - 945 * z) / (92160 * df * df * df * df);
  }
  if (df == 1) {
    if (prob <= 0 || prob >= 1) return crit_low();
    if (prob == VK_R(0.5)) return 0;
    real pr = prob, sg = 1;
    if (pr > VK_R(0.5)) {
      pr = 1 - pr;
      sg = -1;
    }
    static const real cA[4] = {VK_R(0.498395), VK_R(0.865448), VK_R(1.55339), VK_R(2.83092)};
    static const real cB[4] = {VK_R(-6.48918e-05), VK_R(-0.00157178), VK_R(-0.0159256),
                               VK_R(-0.115835)};
    static const real cC[4] = {VK_R(-0.29478), VK_R(-0.67201), VK_R(-1.07512), VK_R(-1.5538)};
    static const real cD[4] = {VK_R(-0.0276045), VK_R(-0.164658), VK_R(-0.610444), VK_R(-1.90045)};
    static const real cE[4] = {VK_R(0.00212424), VK_R(0.0253671), VK_R(0.155283), VK_R(0.739188)};
    const real e = (1 - pr) / pr;
    const int k = static_cast<int>(vk::floor(10 * pr));
    real t;
    if (k == 0 && pr < VK_R(0.001))
      t = VK_R(0.320817) * e - VK_R(1.86791) - VK_R(7.32883e-7) * e * e +
          VK_R(7.68852e-11) * e * e * e;
    else if (k == 0)
      t = VK_R(0.318693) * e + VK_R(0.26503) - VK_R(5.2761e-7) * e * e +
          VK_R(2.30885e-10) * e * e * e;
    else
      t = cA[k - 1] * e + cC[k - 1] + cD[k - 1] * e * e + cE[k - 1] * e * e * e +
          cB[k - 1] * e * e * e * e;
    return sg * t;
  }
  return crit_low();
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

real poisson_cdf(long long k, const real& lambda, real& pdf) {
  if (k < 0 || lambda <= 0) {
    pdf = (k == 0 && lambda == 0) ? 1 : 0;
    return (k >= 0 && lambda == 0) ? 1 : 0;
  }
  const real eps = machine().epsilon;
  const real rk = static_cast<real>(k);
  // lambda^k e^-lambda / k! = (lambda^(k+1) e^-lambda / Gamma(k+1)) / lambda.
  pdf = vk::exp(log_gamma_prefactor(rk + 1, lambda)) / lambda;
  if (rk < lambda) {
    // Terms fall going down from k: t(i-1) = t(i) i / lambda.
    real t = pdf, sum = pdf;
    for (long long i = k; i > 0; --i) {
      t *= static_cast<real>(i) / lambda;
      sum += t;
      if (t <= sum * eps) break;
    }
    return sum > 1 ? 1 : sum;
  }
  // Upper tail from k + 1 upwards: t(i+1) = t(i) lambda / (i + 1).
  real t = pdf, tail = 0;
  for (long long i = k + 1; i < k + 1 + series_cap; ++i) {
    t *= lambda / static_cast<real>(i);
    tail += t;
    if (t <= tail * eps) break;
  }
  return 1 - tail;
}

}  // namespace vk

// Log-densities of the built-in MLE types and the gradient of the negative
// log-likelihood. Points where the likelihood does not exist are reported
// as invalid rather than given a substitute value: a shape outside its
// domain, a mean outside the density's support and an exponential that
// would overflow.
#include "engine/commands/nonlin/densities.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/constants.hpp"
#include "engine/core/packed_index.hpp"

namespace vk::nl {

// Evaluates a coded distribution at a parameter vector laid out as index coefficient sets first,
// then the type's own parameters. index_sets and own_parameters fix that layout, so density_value,
// add_information and any caller sizing its arrays with parameter_count depend on their agreement.
// Each observation passes through a switch that yields its log-density and derivatives in a few
// local variables, and shared code after the switch carries these to the full gradient and packed
// second derivatives. digamma and trigamma supply the derivatives of the log-gamma terms. The only
// state changed in the data record is its count of rejected means.
int density_of(const std::string& word) {
  if (word == "GAMBOTH") return d_gambot;
  if (word == "WEIBOTH") return d_weibot;
  for (int k = 0; k < 20; ++k)
    if (word == density_words[k]) return k;
  return -1;
}

// MBETA returns 1 although it has a second index: its precision coefficients share the single set
// of m with the mean coefficients, so density_value splits that set itself.
int index_sets(int code) {
  if (code == d_ggboth) return 3;
  return code == d_gambot || code == d_weibot || code == d_ebeta ? 2 : 1;
}

// The order matters as well as the number. The k-th own parameter is read as q[k], its derivative
// is left in o[k], and its second derivatives sit at position k + 2 of L.
int own_parameters(int code) {
  switch (code) {
    case d_weibull:
    case d_gamma:
    case d_lognorm:
    case d_beta:
    case d_eweibull:
    case d_egamma:
    case d_mbeta:
      return 1;
    case d_gg:
    case d_egg:
    case d_stable:
      return 2;
    case d_edge:
      return 3;
    default:
      return 0;
  }
}

// The recurrence psi(x) = psi(x + 1) - 1/x moves the argument up to at least 16, where the
// asymptotic series is accurate with these few terms. For x = 0.5 the loop runs 16 times and the
// series is taken at 16.5.
real digamma(real x) {
  real a = x, b = 0;
  while (a < 16) {
    b -= 1 / a;
    a += 1;
  }
  const real c = 1 / a, c2 = c * c;
  const real one = 1;
  return b + log(a) - c / 2 -
         c2 * (one / 12 - c2 * (one / 120 - c2 * (one / 252 - c2 * (one / 240 - c2 / 132))));
}

namespace {

// H -= w * (the local second derivatives L of one observation carried to
// the parameters): h = x'b over the first set, c = x'b over the second,
// the own parameters themselves. The sets are disjoint, so each element
// of the packed upper triangle gets each local pair once.
void add_information(const density_data& d, int code, int i, real w, const real (&L)[5][5],
                     real* H) {
  // Needs has_information(code) to be true. MBETA could not pass through here, because this
  // mapping gives local variable 1 no parameters when there is only one set.
  const int m = d.m, sets = index_sets(code), own = own_parameters(code);
  const int nloc = 2 + own;
  // Local variable a: its parameters (first index, count) and weights.
  const auto first = [&](int a) { return a == 0 ? 0 : a == 1 ? m : sets * m + a - 2; };
  // With one set the count for local variable 1 is 0, so its row and column of L drop out. WEIBULL
  // with m = 3 thus fills elements for h (parameters 1 to 3) and its own parameter, first(2) = 3,
  // which is parameter 4.
  const auto count = [&](int a) { return a == 0 ? m : a == 1 ? (sets >= 2 ? m : 0) : 1; };
  const auto weight = [&](int a, int j) { return a <= 1 ? d.col(j)[i] : real(1); };
  for (int a = 0; a < nloc; ++a)
    for (int b = a; b < nloc; ++b) {
      // Only a <= b is read, so the cases in density_value need to fill just the upper triangle of
      // L.
      const real l = L[a][b];
      if (l == 0) continue;
      // On a diagonal pair k starts at j, which keeps r <= c. Off the diagonal every (j, k) is
      // needed, and r < c follows because a's parameters lie before b's. For GAMBOT with m = 2,
      // the pair (0, 1) with j = 0, k = 1 lands on element (1, 4).
      for (int j = 0; j < count(a); ++j)
        for (int k = a == b ? j : 0; k < count(b); ++k) {
          const int r = first(a) + j + 1, c = first(b) + k + 1;
          H[packed_at(r, c)] -= w * l * weight(a, j) * weight(b, k);
        }
    }
}

// The beta log-density in its two shapes and its derivatives in them.
real beta_log_density(real a, real b, real y, real& da, real& db) {
  // Takes log y and log(1 - y), so y must lie strictly between 0 and 1. The callers turn da and db
  // into derivatives in their own parameters by the chain rule.
  const real ly = log(y), l1y = log(1 - y), pab = digamma(a + b);
  da = pab - digamma(a) + ly;
  db = pab - digamma(b) + l1y;
  return lgamma(a + b) - lgamma(a) - lgamma(b) + (a - 1) * ly + (b - 1) * l1y;
}

}  // namespace

// Same scheme as digamma: psi'(x) = psi'(x + 1) + 1/x^2 is applied until the argument reaches 16,
// then the asymptotic series finishes the sum.
real trigamma(real x) {
  real a = x, b = 0;
  while (a < 16) {
    b += 1 / (a * a);
    a += 1;
  }
  const real c = 1 / a, c2 = c * c;
  const real one = 1;
  return b + c + c2 / 2 +
         c * c2 *
             (one / 6 -
              c2 * (one / 30 -
                    c2 * (one / 42 - c2 * (one / 30 - c2 * (one * 5 / 66 - c2 * 691 / 2730)))));
}

// When this is false density_value ignores hess and leaves it untouched, so a caller must test it
// before reading the matrix.
bool has_information(int code) {
  return code != d_ggboth && code != d_stable && code != d_ebeta && code != d_mbeta;
}

// On false the outputs must not be used: a rejection part way through the observations leaves g,
// ell and hess partly summed, and f is normally not set.
bool density_value(density_data& d, const real* p, real& f, real* g, std::vector<real>* ell,
                   real* hess) {
  const int m = d.m, code = d.code, sets = index_sets(code);
  const int K = parameter_count(code, m), own0 = sets * m;
  const real* q = p + own0;  // the own parameters
  // The shapes, scales and precisions that must be positive: every own
  // parameter but EDGE's cumulants, STABLE's pair and MBETA's log precision.
  const int positive = code == d_edge                        ? 1
                       : code == d_stable || code == d_mbeta ? 0
                                                             : own_parameters(code);
  // Written as a negated comparison so that a NaN parameter is rejected too. The check comes
  // before the lgamma, digamma and 1/q terms below, which rely on it.
  for (int k = 0; k < positive; ++k)
    if (!(q[k] > 0)) return false;
  const bool weighted = !d.w.empty() && weighted_type(code);
  const bool with_g = g != nullptr && analytic_gradient(code);
  const real exlim = machine().exlim;
  const real pi = VK_R(3.141592653589793238462643383279503);
  if (with_g) std::fill(g, g + K, real(0));
  const bool want_h = hess != nullptr && has_information(code);
  // The product is widened before multiplying so that K (K + 1) cannot overflow an int when K is
  // large.
  if (want_h) std::fill(hess, hess + static_cast<std::ptrdiff_t>(K) * (K + 1) / 2, real(0));
  if (ell != nullptr) ell->assign(static_cast<std::size_t>(d.nobs), 0);
  // The mean regressors of MBETA are the first m - q columns.
  const int mh = code == d_mbeta ? m - d.q : m;
  // Parts that do not depend on the observation.
  real lg1 = 0, psi1 = 0, lgc = 0, psic = 0, D = 0, dDk = 0, dDp = 0;
  // WEIBULL is parameterised by its mean h, so its scale is h / Gamma(1 + 1/c). These two values
  // carry that conversion and its derivative, and are computed once because they are the same for
  // every row.
  if (code == d_weibull) {
    lg1 = lgamma(1 + 1 / q[0]);
    psi1 = digamma(1 + 1 / q[0]);
  } else if (code == d_gamma || code == d_egamma || code == d_egg) {
    lgc = lgamma(q[0]);
    psic = digamma(q[0]);
  } else if (code == d_gg) {
    const real k = q[0], pp = q[1], a = k + 1 / pp, pa = digamma(a);
    lgc = lgamma(k);
    psic = digamma(k);
    // The mean of the generalised gamma is its scale times Gamma(k + 1/p) / Gamma(k). D is the log
    // of that ratio, dDk and dDp its derivatives, so that log(y/h) + D is the log of y over the
    // scale. With k = p = 1, D is 0.
    D = lgamma(a) - lgc;
    dDk = pa - psic;
    dDp = -pa / (pp * pp);
  }
  // STABLE: the real part of (a + ib)^t, t = 1, 2, ... advanced per row.
  real zr = 1, zi = 0;
  real ll = 0, sse = 0;
  real go[3] = {0, 0, 0};  // d ell / d own parameter, summed with weights
  // The residuals are kept because a row's contribution needs the variance, which is known only
  // after the whole sum of squares.
  std::vector<real> stable_e;
  if (code == d_stable) stable_e.resize(static_cast<std::size_t>(d.nobs));
  for (int i = 0; i < d.nobs; ++i) {
    const real y = d.y[i], w = weighted ? d.w[i] : 1;
    real h = 0, c = 0, s2 = 0;
    for (int j = 0; j < mh; ++j) h += p[j] * d.col(j)[i];
    // The own parameter is the constant of the log precision, to which the last d.q columns add
    // their terms. The pointer q and the field d.q are different things here.
    if (code == d_mbeta) {
      c = q[0];
      for (int j = mh; j < m; ++j) c += p[j] * d.col(j)[i];
    } else if (sets >= 2) {
      for (int j = 0; j < m; ++j) c += p[m + j] * d.col(j)[i];
      if (sets == 3)
        for (int j = 0; j < m; ++j) s2 += p[2 * m + j] * d.col(j)[i];
    }
    // The negated test also catches a NaN mean. The first such row ends the evaluation, so
    // negative_means grows by at most one per call.
    if ((positive_type(code) || code == d_poisson) && !(h > 0)) {
      ++d.negative_means;
      return false;
    }
    real li = 0, dh = 0, dc = 0, dp = 0;  // ell and its derivatives in the indices
    real o[3] = {0, 0, 0};                // and in the own parameters
    // With hess: the second derivatives of ell in the local variables
    // 0 = h, 1 = c (the shape index), 2.. = the own parameters (upper).
    real L[5][5] = {};
    // Each case sets li and its derivatives with respect to the log-likelihood itself; the sign is
    // turned to the minimised function only when they are accumulated. Cheap entries of L are
    // filled regardless, while want_h guards those needing trigamma or longer work.
    switch (code) {
      case d_weibull: {
        // t is (y / scale)^c, with the scale recovered from the mean through lg1. An overflow of
        // the exponential is caught by the next test.
        const real cc = q[0], lr = log(y / h), t = exp(cc * (lr + lg1));
        if (!vk::isfinite(t)) return false;
        li = log(cc) + cc * lg1 + (cc - 1) * log(y) - cc * log(h) - t;
        dh = cc * (t - 1) / h;
        o[0] = 1 / cc + lg1 - psi1 / cc + lr - t * (lr + lg1 - psi1 / cc);
        if (want_h) {
          // B = d(c (ln r + ln Gamma(1 + 1/c)))/dc, dB/dc = psi'(1 + 1/c)/c^3.
          const real B = lr + lg1 - psi1 / cc, Bc = trigamma(1 + 1 / cc) / (cc * cc * cc);
          L[0][0] = cc * (1 - (cc + 1) * t) / (h * h);
          L[0][2] = (t - 1 + cc * t * B) / h;
          L[2][2] = -1 / (cc * cc) + Bc * (1 - t) - t * B * B;
        }
        break;
      }
      case d_exp: {
        const real r = y / h;
        // With y = 3 and h = 2, r is 1.5, the first derivative is 0.5 / 2 = 0.25 and the second is
        // (1 - 3) / 4 = -0.5.
        li = -log(h) - r;
        dh = (r - 1) / h;
        L[0][0] = (1 - 2 * r) / (h * h);
        break;
      }
      case d_gamma: {
        const real cc = q[0], r = y / h, lr = log(r);
        // The shape is cc and the scale h / cc, which makes h the mean. GAMBOT instead treats h as
        // the scale itself.
        li = cc * log(cc) + cc * lr - cc * r - log(y) - lgc;
        dh = cc * (r - 1) / h;
        o[0] = log(cc) + 1 + lr - r - psic;
        if (want_h) {
          L[0][0] = cc * (1 - 2 * r) / (h * h);
          L[0][2] = (r - 1) / h;
          L[2][2] = 1 / cc - trigamma(cc);
        }
        break;
      }
      case d_gambot: {
        // Gamma with scale h and shape c_i.
        if (!(c > 0)) return false;
        const real lr = log(y / h);
        li = c * lr - y / h - log(y) - lgamma(c);
        dh = (y / h - c) / h;
        dc = lr - digamma(c);
        if (want_h) {
          L[0][0] = (c - 2 * y / h) / (h * h);
          L[0][1] = -1 / h;
          L[1][1] = -trigamma(c);
        }
        break;
      }
      case d_weibot: {
        // Weibull with scale h and shape c_i.
        if (!(c > 0)) return false;
        const real lr = log(y / h), t = exp(c * lr);
        if (!vk::isfinite(t)) return false;
        li = log(c / h) + (c - 1) * lr - t;
        dh = c * (t - 1) / h;
        dc = 1 / c + lr - t * lr;
        // L[0][1] is used here, unlike in WEIBULL, because the shape is a second index with m
        // coefficients and not an own parameter.
        L[0][0] = c * (1 - (c + 1) * t) / (h * h);
        L[0][1] = (t * (1 + c * lr) - 1) / h;
        L[1][1] = -1 / (c * c) - t * lr * lr;
        break;
      }
      case d_gg:
      case d_halfnorm: {
        // HALFNORM has no own parameters, so it must leave before q is read below.
        if (code == d_halfnorm) {
          // The half-normal with mean h: 2/(pi h) exp(-y^2/(pi h^2)).
          const real r = y / h;
          li = log(2 / (pi * h)) - r * r / pi;
          dh = (2 * r * r / pi - 1) / h;
          L[0][0] = (1 - 6 * r * r / pi) / (h * h);
          break;
        }
        const real k = q[0], pp = q[1], u = log(y / h) + D, t = exp(pp * u);
        if (!vk::isfinite(t)) return false;
        li = log(pp) - lgc + k * pp * u - log(y) - t;
        dh = pp * (t - k) / h;
        o[0] = -psic + pp * u + (k * pp - pp * t) * dDk;
        o[1] = 1 / pp + k * u + k * pp * dDp - t * (u + pp * dDp);
        if (want_h) {
          // v is the derivative of pp * u in pp, and ta - tk that of dDk in k; the entries below
          // are built from these by the product rule.
          const real A = k + 1 / pp, pa = digamma(A), ta = trigamma(A), tk = trigamma(k);
          const real v = u - pa / pp, dd = dDk;
          L[0][0] = pp * (k - (pp + 1) * t) / (h * h);
          L[0][2] = pp * (pp * t * dd - 1) / h;
          L[0][3] = (t - k + t * (pp * u - pa)) / h;
          L[2][2] = -tk + 2 * pp * dd + k * pp * (ta - tk) - pp * t * (pp * dd * dd + ta - tk);
          L[2][3] = u - pa / pp + k * dd - k * ta / pp - t * (dd + pp * dd * u - dd * pa - ta / pp);
          L[3][3] = -1 / (pp * pp) + k * ta / (pp * pp * pp) - t * (v * v + ta / (pp * pp * pp));
        }
        break;
      }
      case d_ggboth: {
        // Generalised gamma with scale h, shapes from c_i and p_i.
        const real kap = (c + s2 - 1) / s2;
        if (!(s2 > 0) || !(kap > 0)) return false;
        // With c = 1, kap is 1 and the density is a Weibull of shape s2; with s2 = 1, kap is c and
        // it is a gamma of shape c.
        const real lr = log(y / h), t = exp(s2 * lr);
        if (!vk::isfinite(t)) return false;
        li = log(s2 / h) + (c + s2 - 2) * lr - t - lgamma(kap);
        break;
      }
      case d_lognorm: {
        // The mean of log y is log h - sg^2 / 2, which makes h the mean of y itself. The shift
        // depends on sg, hence the extra -u / sg in o[0].
        const real sg = q[0], u = log(y / h) + sg * sg / 2;
        li = -log(y) - log(VK_R(2.5066282746310034) * sg) - u * u / (2 * sg * sg);
        dh = u / (sg * sg * h);
        o[0] = -1 / sg - u / sg + u * u / (sg * sg * sg);
        const real s2g = sg * sg;
        L[0][0] = -(1 + u) / (s2g * h * h);
        L[0][2] = (1 / sg - 2 * u / (s2g * sg)) / h;
        L[2][2] = 1 / s2g - 1 + 3 * u / s2g - 3 * u * u / (s2g * s2g);
        break;
      }
      case d_beta: {
        // Mean h in (0, 1), shapes a and a (1/h - 1).
        if (!(h < 1)) return false;
        // The shapes add to a / h, so the mean is h: with h = 0.25 and a = 2, b is 6 and 2 / 8 =
        // 0.25.
        const real a = q[0], b = a * (1 / h - 1);
        real da = 0, db = 0;
        li = beta_log_density(a, b, y, da, db);
        dh = -a / (h * h) * db;
        o[0] = da + (1 / h - 1) * db;
        if (want_h) {
          const real ts = trigamma(a / h), tb = trigamma(b), e1 = 1 / h - 1;
          L[0][0] = 2 * a * db / (h * h * h) + a * a * (ts - tb) / (h * h * h * h);
          L[0][2] = -db / (h * h) - a / (h * h) * (ts / h - tb * e1);
          L[2][2] = ts / (h * h) - trigamma(a) - tb * e1 * e1;
        }
        break;
      }
      case d_edge: {
        const real sg = q[0], k3 = q[1], k4 = q[2], z = (y - h) / sg, z2 = z * z;
        const real he3 = z2 * z - 3 * z, he4 = z2 * z2 - 6 * z2 + 3,
                   he6 = z2 * z2 * z2 - 15 * z2 * z2 + 45 * z2 - 15;
        const real E = 1 + k3 * he3 / 6 + k4 * he4 / 24 + k3 * k3 * he6 / 72;
        // The expansion is a polynomial in z and can fall to zero or below, where its log does not
        // exist. At z = 0 with k3 = 0 it is 1 + k4 / 8, so k4 = -8 is rejected there.
        if (!(E > 0)) return false;
        const real dE = k3 * (3 * z2 - 3) / 6 + k4 * (4 * z2 * z - 12 * z) / 24 +
                        k3 * k3 * (6 * z2 * z2 * z - 60 * z2 * z + 90 * z) / 72;
        li = -log(VK_R(2.5066282746310034) * sg) - z2 / 2 + log(E);
        const real dz = -z + dE / E;
        dh = -dz / sg;
        o[0] = -1 / sg - dz * z / sg;
        o[1] = (he3 / 6 + k3 * he6 / 36) / E;
        o[2] = he4 / (24 * E);
        if (want_h) {
          // F(z, k3, k4) = ln E - z^2/2 and its second derivatives, then the
          // chain through z = (y - h)/sigma.
          const real d3 = 3 * z2 - 3, d4 = 4 * z2 * z - 12 * z,
                     d6 = 6 * z2 * z2 * z - 60 * z2 * z + 90 * z;
          const real dd3 = 6 * z, dd4 = 12 * z2 - 12, dd6 = 30 * z2 * z2 - 180 * z2 + 90;
          const real Ezz = k3 * dd3 / 6 + k4 * dd4 / 24 + k3 * k3 * dd6 / 72;
          const real E3 = he3 / 6 + k3 * he6 / 36, E4 = he4 / 24;
          const real Ez3 = d3 / 6 + k3 * d6 / 36, Ez4 = d4 / 24;
          const real Fz = -z + dE / E, Fzz = -1 + Ezz / E - dE * dE / (E * E);
          const real Fz3 = Ez3 / E - dE * E3 / (E * E), Fz4 = Ez4 / E - dE * E4 / (E * E);
          const real s2g = sg * sg;
          L[0][0] = Fzz / s2g;
          L[0][2] = (Fzz * z + Fz) / s2g;
          L[0][3] = -Fz3 / sg;
          L[0][4] = -Fz4 / sg;
          L[2][2] = 1 / s2g + (Fzz * z * z + 2 * Fz * z) / s2g;
          L[2][3] = -Fz3 * z / sg;
          L[2][4] = -Fz4 * z / sg;
          L[3][3] = he6 / (36 * E) - E3 * E3 / (E * E);
          L[3][4] = -E3 * E4 / (E * E);
          L[4][4] = -E4 * E4 / (E * E);
        }
        break;
      }
      case d_eweibull:
      case d_extremev: {
        // EXTREMEV is the same density with the scale fixed at 1. It has no own parameters, so the
        // o[0] and L entries for the scale are computed but not picked up afterwards.
        const real s = code == d_eweibull ? q[0] : 1, z = (y - h) / s;
        // Only the upper side needs a guard, since a very negative z just takes the exponential to
        // zero.
        if (z > exlim) return false;
        const real ez = exp(z);
        li = -log(s) + z - ez;
        dh = (ez - 1) / s;
        o[0] = -1 / s - z / s + z * ez / s;
        L[0][0] = -ez / (s * s);
        L[0][2] = (1 - ez - z * ez) / (s * s);
        L[2][2] = (1 + 2 * z - 2 * z * ez - z * z * ez) / (s * s);
        break;
      }
      case d_egamma: {
        if (y - h > exlim) return false;
        const real ez = exp(y - h);
        li = q[0] * (y - h) - ez - lgc;
        dh = ez - q[0];
        o[0] = y - h - psic;
        L[0][0] = -ez;
        L[0][2] = -1;
        if (want_h) L[2][2] = -trigamma(q[0]);
        break;
      }
      case d_egg: {
        const real k = q[0], s = q[1], z = (y - h) / s;
        if (z > exlim) return false;
        const real ez = exp(z);
        li = -log(s) - lgc + k * z - ez;
        dh = (ez - k) / s;
        o[0] = z - psic;
        o[1] = (-1 - k * z + z * ez) / s;
        L[0][0] = -ez / (s * s);
        L[0][2] = -1 / s;
        L[0][3] = (k - ez - z * ez) / (s * s);
        if (want_h) L[2][2] = -trigamma(k);
        L[2][3] = -z / s;
        L[3][3] = (1 + 2 * k * z - 2 * z * ez - z * z * ez) / (s * s);
        break;
      }
      case d_stable: {
        // Complex multiplication by a + ib; nr holds the new real part because zi still needs the
        // old one. With a = b = 0.5 the pair goes from (1, 0) to (0.5, 0.5) and then (0, 0.5), so
        // row order matters.
        const real nr = zr * q[0] - zi * q[1];
        zi = zr * q[1] + zi * q[0];
        zr = nr;
        const real e = y - h - 2 * zr;
        if (!vk::isfinite(e)) return false;
        stable_e[static_cast<std::size_t>(i)] = e;
        sse += e * e;
        // Skips the shared accumulation below, since this type's likelihood is formed from sse
        // after the loop.
        continue;
      }
      case d_poisson:
        li = y * log(h) - h - lgamma(1 + y);
        dh = y / h - 1;
        L[0][0] = -y / (h * h);
        break;
      case d_epoisson: {
        if (h > exlim) return false;
        const real lam = exp(h);
        li = y * h - lam - lgamma(1 + y);
        dh = y - lam;
        L[0][0] = -lam;
        break;
      }
      case d_ebeta: {
        if (h > exlim || c > exlim) return false;
        const real a = exp(h), b = exp(c);
        real da = 0, db = 0;
        li = beta_log_density(a, b, y, da, db);
        // The shapes are exponentials of the indices, so d a / d h = a and d b / d c = b.
        dh = a * da;
        dc = b * db;
        break;
      }
      case d_mbeta: {
        // Mean mu = logistic(h), precision phi = exp(c): shapes mu phi and
        // (1 - mu) phi.
        if (c > exlim || -h > exlim) return false;
        const real mu = 1 / (1 + exp(-h)), phi = exp(c), a = mu * phi, b = (1 - mu) * phi;
        real da = 0, db = 0;
        li = beta_log_density(a, b, y, da, db);
        // d mu / d h is mu (1 - mu), and raising mu moves phi from the second shape to the first,
        // hence da - db.
        dh = phi * mu * (1 - mu) * (da - db);
        dc = a * da + b * db;
        // The own parameter enters c with coefficient 1, so its derivative equals dc.
        o[0] = dc;
        break;
      }
      default:
        return false;
    }
    // A last net for all types that reach it: an infinite or NaN term would otherwise spoil every
    // sum it enters.
    if (!vk::isfinite(li)) return false;
    ll += w * li;
    if (ell != nullptr) (*ell)[static_cast<std::size_t>(i)] = w * li;
    if (want_h) add_information(d, code, i, w, L, hess);
    if (!with_g) continue;
    // Subtracted because g belongs to -log L while dh is the derivative of log L.
    for (int j = 0; j < mh; ++j) g[j] -= w * dh * d.col(j)[i];
    if (code == d_mbeta) {
      for (int j = mh; j < m; ++j) g[j] -= w * dc * d.col(j)[i];
    } else if (sets >= 2) {
      for (int j = 0; j < m; ++j) g[m + j] -= w * dc * d.col(j)[i];
      if (sets == 3)
        for (int j = 0; j < m; ++j) g[2 * m + j] -= w * dp * d.col(j)[i];
    }
    for (int k = 0; k < own_parameters(code); ++k) go[k] += w * o[k];
  }
  if (code == d_stable) {
    // The normal likelihood concentrated in the variance S/W.
    const real W = d.wsum, lc = 1 + log(2 * pi);
    // A perfect fit gives a zero variance, whose log has no finite value, so the point counts as
    // invalid.
    if (!(sse > 0)) return false;
    ll = -W / 2 * lc - W / 2 * log(sse / W);
    if (ell != nullptr)
      for (int i = 0; i < d.nobs; ++i) {
        // These contributions add up to ll when W equals the number of observations.
        const real e = stable_e[static_cast<std::size_t>(i)];
        (*ell)[static_cast<std::size_t>(i)] = -(log(2 * pi * sse / W) + e * e * W / sse) / 2;
      }
  }
  // go was summed with the sign of log L, so it is negated here to match the index part of g.
  if (with_g)
    for (int k = 0; k < own_parameters(code); ++k) g[own0 + k] = -go[k];
  f = -ll;
  return vk::isfinite(f);
}

}  // namespace vk::nl

// Log-densities of the built-in MLE types and the gradient of the negative
// log-likelihood. Points where the likelihood does not exist are reported
// as invalid rather than given a substitute value: a shape outside its
// domain, a mean outside the density's support and an exponential that
// would overflow.
#include "engine/commands/nonlin/densities.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/constants.hpp"

namespace vk::nl {

int density_of(const std::string& word) {
  if (word == "GAMBOTH") return d_gambot;
  if (word == "WEIBOTH") return d_weibot;
  for (int k = 0; k < 20; ++k)
    if (word == density_words[k]) return k;
  return -1;
}

int index_sets(int code) {
  if (code == d_ggboth) return 3;
  return code == d_gambot || code == d_weibot || code == d_ebeta ? 2 : 1;
}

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

// The beta log-density in its two shapes and its derivatives in them.
real beta_log_density(real a, real b, real y, real& da, real& db) {
  const real ly = log(y), l1y = log(1 - y), pab = digamma(a + b);
  da = pab - digamma(a) + ly;
  db = pab - digamma(b) + l1y;
  return lgamma(a + b) - lgamma(a) - lgamma(b) + (a - 1) * ly + (b - 1) * l1y;
}

}  // namespace

bool density_value(density_data& d, const real* p, real& f, real* g, std::vector<real>* ell) {
  const int m = d.m, code = d.code, sets = index_sets(code);
  const int K = parameter_count(code, m), own0 = sets * m;
  const real* q = p + own0;  // the own parameters
  // Shapes that must be positive.
  switch (code) {
    case d_weibull:
    case d_gamma:
    case d_lognorm:
    case d_beta:
    case d_eweibull:
    case d_egamma:
      if (!(q[0] > 0)) return false;
      break;
    case d_gg:
    case d_egg:
      if (!(q[0] > 0) || !(q[1] > 0)) return false;
      break;
    case d_edge:
      if (!(q[0] > 0)) return false;
      break;
    default:
      break;
  }
  const bool weighted = !d.w.empty() && weighted_type(code);
  const bool with_g = g != nullptr && analytic_gradient(code);
  const real exlim = machine().exlim;
  const real pi = VK_R(3.141592653589793238462643383279503);
  if (with_g) std::fill(g, g + K, real(0));
  if (ell != nullptr) ell->assign(static_cast<std::size_t>(d.nobs), 0);
  // The mean regressors of MBETA are the first m - q columns.
  const int mh = code == d_mbeta ? m - d.q : m;
  // Parts that do not depend on the observation.
  real lg1 = 0, psi1 = 0, lgc = 0, psic = 0, D = 0, dDk = 0, dDp = 0;
  if (code == d_weibull) {
    lg1 = lgamma(1 + 1 / q[0]);
    psi1 = digamma(1 + 1 / q[0]);
  } else if (code == d_gamma || code == d_egamma || code == d_egg || code == d_beta) {
    lgc = lgamma(q[0]);
    psic = digamma(q[0]);
  } else if (code == d_gg) {
    const real k = q[0], pp = q[1], a = k + 1 / pp, pa = digamma(a);
    lgc = lgamma(k);
    psic = digamma(k);
    D = lgamma(a) - lgc;
    dDk = pa - psic;
    dDp = -pa / (pp * pp);
  }
  // STABLE: the real part of (a + ib)^t, t = 1, 2, ... advanced per row.
  real zr = 1, zi = 0;
  real ll = 0, sse = 0;
  real go[3] = {0, 0, 0};  // d ell / d own parameter, summed with weights
  std::vector<real> stable_e;
  if (code == d_stable) stable_e.resize(static_cast<std::size_t>(d.nobs));
  for (int i = 0; i < d.nobs; ++i) {
    const real y = d.y[i], w = weighted ? d.w[i] : 1;
    real h = 0, c = 0, s2 = 0;
    for (int j = 0; j < mh; ++j) h += p[j] * d.col(j)[i];
    if (code == d_mbeta) {
      c = q[0];
      for (int j = mh; j < m; ++j) c += p[j] * d.col(j)[i];
    } else if (sets >= 2) {
      for (int j = 0; j < m; ++j) c += p[m + j] * d.col(j)[i];
      if (sets == 3)
        for (int j = 0; j < m; ++j) s2 += p[2 * m + j] * d.col(j)[i];
    }
    if ((positive_type(code) || code == d_poisson) && !(h > 0)) {
      ++d.negative_means;
      return false;
    }
    real li = 0, dh = 0, dc = 0, dp = 0;  // ell and its derivatives in the indices
    real o[3] = {0, 0, 0};                // and in the own parameters
    switch (code) {
      case d_weibull: {
        const real cc = q[0], lr = log(y / h), t = exp(cc * (lr + lg1));
        if (!vk::isfinite(t)) return false;
        li = log(cc) + cc * lg1 + (cc - 1) * log(y) - cc * log(h) - t;
        dh = cc * (t - 1) / h;
        o[0] = 1 / cc + lg1 - psi1 / cc + lr - t * (lr + lg1 - psi1 / cc);
        break;
      }
      case d_exp: {
        const real r = y / h;
        li = -log(h) - r;
        dh = (r - 1) / h;
        break;
      }
      case d_gamma: {
        const real cc = q[0], r = y / h, lr = log(r);
        li = cc * log(cc) + cc * lr - cc * r - log(y) - lgc;
        dh = cc * (r - 1) / h;
        o[0] = log(cc) + 1 + lr - r - psic;
        break;
      }
      case d_gambot: {
        // Gamma with scale h and shape c_i.
        if (!(c > 0)) return false;
        const real lr = log(y / h);
        li = c * lr - y / h - log(y) - lgamma(c);
        dh = (y / h - c) / h;
        dc = lr - digamma(c);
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
        break;
      }
      case d_gg:
      case d_halfnorm: {
        if (code == d_halfnorm) {
          // The half-normal with mean h: 2/(pi h) exp(-y^2/(pi h^2)).
          const real r = y / h;
          li = log(2 / (pi * h)) - r * r / pi;
          dh = (2 * r * r / pi - 1) / h;
          break;
        }
        const real k = q[0], pp = q[1], u = log(y / h) + D, t = exp(pp * u);
        if (!vk::isfinite(t)) return false;
        li = log(pp) - lgc + k * pp * u - log(y) - t;
        dh = pp * (t - k) / h;
        o[0] = -psic + pp * u + (k * pp - pp * t) * dDk;
        o[1] = 1 / pp + k * u + k * pp * dDp - t * (u + pp * dDp);
        break;
      }
      case d_ggboth: {
        // Generalised gamma with scale h, shapes from c_i and p_i.
        const real kap = (c + s2 - 1) / s2;
        if (!(s2 > 0) || !(kap > 0)) return false;
        const real lr = log(y / h), t = exp(s2 * lr);
        if (!vk::isfinite(t)) return false;
        li = log(s2 / h) + (c + s2 - 2) * lr - t - lgamma(kap);
        break;
      }
      case d_lognorm: {
        const real sg = q[0], u = log(y / h) + sg * sg / 2;
        li = -log(y) - log(VK_R(2.5066282746310034) * sg) - u * u / (2 * sg * sg);
        dh = u / (sg * sg * h);
        o[0] = -1 / sg - u / sg + u * u / (sg * sg * sg);
        break;
      }
      case d_beta: {
        // Mean h in (0, 1), shapes a and a (1/h - 1).
        if (!(h < 1)) return false;
        const real a = q[0], b = a * (1 / h - 1);
        real da = 0, db = 0;
        li = beta_log_density(a, b, y, da, db);
        dh = -a / (h * h) * db;
        o[0] = da + (1 / h - 1) * db;
        break;
      }
      case d_edge: {
        const real sg = q[0], k3 = q[1], k4 = q[2], z = (y - h) / sg, z2 = z * z;
        const real he3 = z2 * z - 3 * z, he4 = z2 * z2 - 6 * z2 + 3,
                   he6 = z2 * z2 * z2 - 15 * z2 * z2 + 45 * z2 - 15;
        const real E = 1 + k3 * he3 / 6 + k4 * he4 / 24 + k3 * k3 * he6 / 72;
        if (!(E > 0)) return false;
        const real dE = k3 * (3 * z2 - 3) / 6 + k4 * (4 * z2 * z - 12 * z) / 24 +
                        k3 * k3 * (6 * z2 * z2 * z - 60 * z2 * z + 90 * z) / 72;
        li = -log(VK_R(2.5066282746310034) * sg) - z2 / 2 + log(E);
        const real dz = -z + dE / E;
        dh = -dz / sg;
        o[0] = -1 / sg - dz * z / sg;
        o[1] = (he3 / 6 + k3 * he6 / 36) / E;
        o[2] = he4 / (24 * E);
        break;
      }
      case d_eweibull:
      case d_extremev: {
        const real s = code == d_eweibull ? q[0] : 1, z = (y - h) / s;
        if (z > exlim) return false;
        const real ez = exp(z);
        li = -log(s) + z - ez;
        dh = (ez - 1) / s;
        o[0] = -1 / s - z / s + z * ez / s;
        break;
      }
      case d_egamma: {
        if (y - h > exlim) return false;
        const real ez = exp(y - h);
        li = q[0] * (y - h) - ez - lgc;
        dh = ez - q[0];
        o[0] = y - h - psic;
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
        break;
      }
      case d_stable: {
        const real nr = zr * q[0] - zi * q[1];
        zi = zr * q[1] + zi * q[0];
        zr = nr;
        const real e = y - h - 2 * zr;
        if (!vk::isfinite(e)) return false;
        stable_e[static_cast<std::size_t>(i)] = e;
        sse += e * e;
        continue;
      }
      case d_poisson:
        li = y * log(h) - h - lgamma(1 + y);
        dh = y / h - 1;
        break;
      case d_epoisson: {
        if (h > exlim) return false;
        const real lam = exp(h);
        li = y * h - lam - lgamma(1 + y);
        dh = y - lam;
        break;
      }
      case d_ebeta: {
        if (h > exlim || c > exlim) return false;
        const real a = exp(h), b = exp(c);
        real da = 0, db = 0;
        li = beta_log_density(a, b, y, da, db);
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
        dh = phi * mu * (1 - mu) * (da - db);
        dc = a * da + b * db;
        o[0] = dc;
        break;
      }
      default:
        return false;
    }
    if (!vk::isfinite(li)) return false;
    ll += w * li;
    if (ell != nullptr) (*ell)[static_cast<std::size_t>(i)] = w * li;
    if (!with_g) continue;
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
    if (!(sse > 0)) return false;
    ll = -W / 2 * lc - W / 2 * log(sse / W);
    if (ell != nullptr)
      for (int i = 0; i < d.nobs; ++i) {
        const real e = stable_e[static_cast<std::size_t>(i)];
        (*ell)[static_cast<std::size_t>(i)] =
            -(log(2 * pi * sse / W) + e * e * W / sse) / 2;
      }
  }
  if (with_g)
    for (int k = 0; k < own_parameters(code); ++k) g[own0 + k] = -go[k];
  f = -ll;
  return vk::isfinite(f);
}

}  // namespace vk::nl

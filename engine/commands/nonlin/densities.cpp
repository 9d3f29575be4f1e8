// Log-densities of the built-in MLE types and the gradient of the negative
// log-likelihood. Points where the likelihood does not exist are reported
// as invalid rather than given a substitute value: a mean at or below zero
// (positive and POISSON types) and an exponential that would overflow.
#include "engine/commands/nonlin/densities.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/constants.hpp"

namespace vk::nl {

bool density_available(int code) {
  return code == d_weibull || code == d_exp || code == d_gamma || code == d_halfnorm ||
         code == d_lognorm || code == d_eweibull || code == d_extremev || code == d_egamma ||
         code == d_poisson || code == d_epoisson;
}

int own_parameters(int code) {
  return code == d_weibull || code == d_gamma || code == d_lognorm || code == d_eweibull ||
                 code == d_egamma
             ? 1
             : 0;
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

bool density_value(density_data& d, const real* p, real& f, real* g) {
  const int m = d.m, code = d.code;
  const int K = m + own_parameters(code);
  const real c = own_parameters(code) > 0 ? p[m] : 0;
  if (own_parameters(code) > 0 && !(c > 0)) return false;
  const bool weighted = !d.w.empty() && !count_type(code);
  const real exlim = machine().exlim;
  if (g != nullptr) std::fill(g, g + K, real(0));
  // Constant parts of the shape.
  real lg1 = 0, psi1 = 0, lgc = 0, psic = 0;
  if (code == d_weibull) {
    lg1 = lgamma(1 + 1 / c);
    psi1 = digamma(1 + 1 / c);
  } else if (code == d_gamma || code == d_egamma) {
    lgc = lgamma(c);
    psic = digamma(c);
  }
  real ll = 0, gc = 0;
  for (int i = 0; i < d.nobs; ++i) {
    const real y = d.y[i], w = weighted ? d.w[i] : 1;
    real h = 0;
    for (int j = 0; j < m; ++j) h += p[j] * d.x[static_cast<std::size_t>(j) * d.nobs + i];
    if ((positive_type(code) || code == d_poisson) && !(h > 0)) {
      ++d.negative_means;
      return false;
    }
    real dh = 0;  // d ell / d h
    switch (code) {
      case d_weibull: {
        const real r = y / h, lr = log(r), t = exp(c * (lr + lg1));
        if (!vk::isfinite(t)) return false;
        ll += w * (log(c) + c * lg1 + (c - 1) * log(y) - c * log(h) - t);
        dh = c * (t - 1) / h;
        gc += w * (1 / c + lg1 - psi1 / c + lr - t * (lr + lg1 - psi1 / c));
        break;
      }
      case d_exp: {
        const real r = y / h;
        ll += w * (-log(h) - r);
        dh = (r - 1) / h;
        break;
      }
      case d_gamma: {
        const real r = y / h, lr = log(r);
        ll += w * (c * log(c) + c * lr - c * r - log(y) - lgc);
        dh = c * (r - 1) / h;
        gc += w * (log(c) + 1 + lr - r - psic);
        break;
      }
      case d_halfnorm: {
        // The half-normal with mean h: 2/(pi h) exp(-y^2/(pi h^2)).
        const real pi = VK_R(3.141592653589793238462643383279503);
        const real r = y / h;
        ll += w * (log(2 / (pi * h)) - r * r / pi);
        dh = (2 * r * r / pi - 1) / h;
        break;
      }
      case d_lognorm: {
        const real u = log(y / h) + c * c / 2;
        ll += w * (-log(y) - log(VK_R(2.5066282746310034) * c) - u * u / (2 * c * c));
        dh = u / (c * c * h);
        gc += w * (-1 / c - u / c + u * u / (c * c * c));
        break;
      }
      case d_eweibull:
      case d_extremev: {
        const real s = code == d_eweibull ? c : 1, z = (y - h) / s;
        if (z > exlim) return false;
        const real ez = exp(z);
        ll += w * (-log(s) + z - ez);
        dh = (ez - 1) / s;
        gc += w * (-1 / s - z / s + z * ez / s);
        break;
      }
      case d_egamma: {
        if (y - h > exlim) return false;
        const real ez = exp(y - h);
        ll += w * (c * (y - h) - ez - lgc);
        dh = ez - c;
        gc += w * (y - h - psic);
        break;
      }
      case d_poisson:
        ll += y * log(h) - h - lgamma(1 + y);
        dh = y / h - 1;
        break;
      case d_epoisson: {
        if (h > exlim) return false;
        const real lam = exp(h);
        ll += y * h - lam - lgamma(1 + y);
        dh = y - lam;
        break;
      }
      default:
        return false;
    }
    if (g != nullptr)
      for (int j = 0; j < m; ++j) g[j] -= w * dh * d.x[static_cast<std::size_t>(j) * d.nobs + i];
  }
  if (g != nullptr && own_parameters(code) > 0) g[m] = -gc;
  f = -ll;
  return vk::isfinite(f);
}

}  // namespace vk::nl

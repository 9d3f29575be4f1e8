// The built-in densities of MLE: the negative log-likelihood of a linear
// index model and its analytic gradient, and the digamma function.
#pragma once

#include <string>
#include <vector>

#include "engine/core/real.hpp"

namespace vk::nl {

// Distribution codes, the position of the TYPE= word in density_words.
enum density_code {
  d_weibull = 0,
  d_exp = 1,
  d_gamma = 2,
  d_halfnorm = 7,
  d_lognorm = 8,
  d_eweibull = 11,
  d_extremev = 12,
  d_egamma = 13,
  d_poisson = 16,
  d_epoisson = 17,
};
inline constexpr const char* density_words[20] = {
    "WEIBULL",  "EXP",     "GAMMA",   "GAMBOT",   "WEIBOT",   "GG",       "GGBOTH",
    "HALFNORM", "LOGNORM", "BETA",    "EDGE",     "EWEIBULL", "EXTREMEV", "EGAMMA",
    "EGG",      "STABLE",  "POISSON", "EPOISSON", "EBETA",    "MBETA"};

// Whether a type is estimated in this build.
bool density_available(int code);
// The type's own parameters after the m index coefficients.
int own_parameters(int code);
// The positive types need y > 0 and a positive mean.
inline bool positive_type(int code) { return code >= 0 && code <= 9; }
// The count types: unweighted, y may be 0.
inline bool count_type(int code) { return code == d_poisson || code == d_epoisson; }

// What one likelihood evaluation works on: x column-major (nobs rows, m
// regressors), y, and the weights (empty: 1).
struct density_data {
  int code = 0, m = 0, nobs = 0;
  std::vector<real> x, y, w;
  real wsum = 0;           // W, the sum of the weights
  int negative_means = 0;  // points rejected for a mean at or below 0
};

// F = -log L at p and its gradient g (K reals, may be null). False: p has no
// value (a shape outside its domain, a mean at or below zero of a positive
// or POISSON type, an exponential that overflows).
bool density_value(density_data& d, const real* p, real& f, real* g);

// psi(x), the derivative of ln Gamma at x (x > 0).
real digamma(real x);

}  // namespace vk::nl

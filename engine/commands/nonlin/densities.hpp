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
  d_gambot = 3,
  d_weibot = 4,
  d_gg = 5,
  d_ggboth = 6,
  d_halfnorm = 7,
  d_lognorm = 8,
  d_beta = 9,
  d_edge = 10,
  d_eweibull = 11,
  d_extremev = 12,
  d_egamma = 13,
  d_egg = 14,
  d_stable = 15,
  d_poisson = 16,
  d_epoisson = 17,
  d_ebeta = 18,
  d_mbeta = 19,
};
inline constexpr const char* density_words[20] = {
    "WEIBULL",  "EXP",     "GAMMA",   "GAMBOT",   "WEIBOT",   "GG",       "GGBOTH",
    "HALFNORM", "LOGNORM", "BETA",    "EDGE",     "EWEIBULL", "EXTREMEV", "EGAMMA",
    "EGG",      "STABLE",  "POISSON", "EPOISSON", "EBETA",    "MBETA"};

// The distribution code of a TYPE= word, -1 when it names none. GAMBOTH
// and WEIBOTH are accepted for GAMBOT and WEIBOT.
int density_of(const std::string& word);
// Coefficient sets over the regressors: 2 when a shape (or second beta
// parameter) varies with the observations, 3 for GGBOTH.
int index_sets(int code);
// The type's own parameters after the index coefficients.
int own_parameters(int code);
// K for m regressors (for MBETA m counts the precision variables too).
inline int parameter_count(int code, int m) { return index_sets(code) * m + own_parameters(code); }
// Whether the gradient is computed here; the others are differenced.
inline bool analytic_gradient(int code) { return code != 6 && code != 15; }
// The positive types need a positive mean.
inline bool positive_type(int code) { return code >= 0 && code <= 9; }
// The types whose dependent variable must be positive (and for the beta
// types also below 1).
inline bool positive_variable(int code) { return code <= 10 || code >= 18; }
inline bool unit_variable(int code) { return code == 9 || code == 18 || code == 19; }
// The count types: unweighted, y may be 0.
inline bool count_type(int code) { return code == d_poisson || code == d_epoisson; }
// Codes 15 to 19 ignore the weights.
inline bool weighted_type(int code) { return code < 15; }

// What one likelihood evaluation works on: x column-major (nobs rows, m
// regressors), y, and the weights (empty: 1).
struct density_data {
  int code = 0, m = 0, nobs = 0;
  int q = 0;  // MBETA: the last q regressors are the precision variables
  std::vector<real> x, y, w;
  real wsum = 0;           // W, the sum of the weights
  int negative_means = 0;  // points rejected for a mean at or below 0
  const real* col(int j) const { return x.data() + static_cast<std::size_t>(j) * nobs; }
};

// F = -log L at p and its gradient g (parameter_count reals, may be null;
// untouched for the types without an analytic gradient). ell, when given,
// receives each observation's weighted contribution to log L. False: p has
// no value (a parameter outside its domain, a mean outside the density's
// support, an exponential that overflows).
// hess, when given and has_information(code), receives the matrix of
// second derivatives of -log L (packed upper by columns) in closed form.
bool density_value(density_data& d, const real* p, real& f, real* g,
                   std::vector<real>* ell = nullptr, real* hess = nullptr);
// Whether the second derivatives are in closed form; GGBOTH, STABLE and
// the beta regressions difference their gradients.
bool has_information(int code);

// psi(x), the derivative of ln Gamma at x (x > 0).
real digamma(real x);
// psi'(x), the trigamma function (x > 0).
real trigamma(real x);

}  // namespace vk::nl

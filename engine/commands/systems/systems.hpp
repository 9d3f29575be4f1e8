// Systems of equations and multivariate methods: two-stage least squares,
// instrumental variables and systems (SUR, three-stage least squares),
// VAR, principal components, Bayesian inequality-restricted estimation and
// fuzzy regression.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/packed_index.hpp"
#include "engine/core/real.hpp"

namespace vk {

// 2SLS, INSTRUME and SYSTEM: options, equations, then the system estimator.
void SYSCON();
// VAR: checks and loads its variables and reports the lag length.
void VARCON();
// PCOMPONE: principal components of the listed variables.
void PCOMC();
// BAYES: Monte Carlo estimation under inequality restrictions on the last
// estimation's coefficients.
void BAYCON();
// FUZZY: the fuzzy rule base on two inputs, reduced to a fuzzy index.
void FUZCON();

// One equation with AR(1) errors estimated by two stages on its columns
// transformed with rho (2SLS and INSTRUME with AUTO).
struct ar1_problem {
  std::vector<std::vector<real>> x;  // the right-hand-side columns (the constant explicit)
  std::vector<real> y;               // the dependent variable
  std::vector<std::vector<real>> w;  // the instruments, the constant among them
  real rho = 0;                      // the starting value; on return the last one used
  int iter = 19;                     // the pass limit
  real conv = VK_R(0.001);           // rho has settled when it moves by less
  bool drop = false;                 // the first row is left out of the transformed fit
  bool print = true;                 // one line for each pass
  // Results: coefficients, (X'PX)^-1 of the transformed columns, residuals
  // and sum of squares of the transformed fit, the transformed columns, the
  // number of passes made.
  std::vector<real> b, xpx_inv, e;
  real sse = 0;
  std::vector<std::vector<real>> xt;
  std::vector<real> yt;
  int passes = 0;
};
// False when a moment matrix could not be inverted (its message printed).
bool ar1_two_stage(ar1_problem& p);

// PCOMPT: the coefficients of principal-component regressors carried back
// to the variables the components were made from. pcinform: the K x (K + 4)
// matrix by columns; b, v (packed), xbar, xvar and refs describe the
// estimation (constant last when there is one, the dependent variable at
// the end of xbar, xvar and refs); q component regressors start at p
// (1-based), their columns in cols. Everything is rebuilt in place for the
// grown coefficient list; nob is the observation count (the constant's own
// variance term scale is scale / nob).
void PCOMPT(const std::vector<real>& pcinform, int K, int p, const std::vector<int>& cols,
            bool constant, real nob, real scale, std::vector<real>& b, std::vector<real>& v,
            std::vector<real>& xbar, std::vector<real>& xvar, std::vector<std::int32_t>& refs,
            std::vector<std::int32_t>& lags);

}  // namespace vk

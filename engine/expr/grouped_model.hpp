// The grouped response-curve model behind the USER function of nonlinear
// equations: consecutive groups of observations share the exponent and
// scale of the response curve, each group has its own fitted level.
#pragma once

#include "engine/core/real.hpp"

namespace vk::expr {

inline constexpr int grouped_max_groups = 1196;

// code 1000: the final parameter table (value = last function value of the
// numerical Hessian). Otherwise |code| >= 2 fits the groups (4 adds
// first-order autoregressive errors, 3 makes the minimiser print); obs = 0
// evaluates the whole sample (value = concentrated negative
// log-likelihood, msq = SSR / nobs), obs >= 1 that observation only (value
// = its fitted value). data is column-major with nobs rows: response,
// regressor, level (in/out), group size, group-start mark.
void MINDRV(int code, int k0, const real* b, real* data, int nobs, int obs, real& value, real& msq);

// Concentrated negative log-likelihood at p = (a, e, [rho], levels...).
real MINCBK(const real* p, const real* data, int nobs, int code);

// Numerical gradient and packed Hessian of MINCBK at p (fixed steps).
void MINOBJ(real* p, int k, real* grad, real* hess, const real* data, int nobs, real& last,
            int code);

// Forgets the group state (engine reset).
void grouped_model_reset();

}  // namespace vk::expr

// Exact distribution of the first-order Durbin-Watson statistic for the
// regressors of a fit: p-values and the critical value.
#pragma once

#include <vector>

#include "engine/core/real.hpp"

namespace vk {

struct exact_dw_result {
  bool ok = false;           // the fit and the eigenvalues succeeded
  real dw = 0;               // the statistic
  real p_positive = 0;       // P(DW <= dw): test for positive autocorrelation
  real p_negative = 0;       // P(DW >= dw): test for negative autocorrelation
  real critical = 0;         // d with P(DW <= d) = alpha (when alpha > 0)
  int critical_steps = 0;    // bisection steps taken
  std::vector<real> lambda;  // the n - k weights of the quadratic form
};

// x: n by k regressors (column-major, leading dimension n); y: n values;
// rho: first-order autoregressive transformation applied first (|rho| < 1).
// With alpha > 0 the critical value is found by bisection, at most
// max_steps halvings.
exact_dw_result exact_durbin_watson(const std::vector<real>& x, int n, int k,
                                    const std::vector<real>& y, real rho = 0, real alpha = 0);

// The DWPVALUE lines of OLSQ for the fit of y on x: the statistic (replaced
// by indw when positive), the two p-values ($CDF) and, with alpha > 0, the
// bisection steps to the critical value ($CRIT); sets $DW.
void exact_dw_print(const std::vector<real>& x, int n, int k, const std::vector<real>& y, real indw,
                    real alpha);

}  // namespace vk

// Exact distribution of the Durbin-Watson statistic for the regressors of a
// fit: any order, a gap of missing observations, a first-order
// autoregressive transformation; p-values of both tests and the critical
// value of either tail.
#pragma once

#include <vector>

#include "engine/core/real.hpp"

namespace vk {

struct exact_dw_options {
  int order = 1;         // distance of the differences; below 1 counts as 1
  int gap = 0;           // observation after which the data have a gap
  int nmiss = 0;         // missing observations in the gap; 1 when a gap is given without it
  real rho = 0;          // first-order transformation of the data (|rho| < 1)
  real indw = 0;         // when positive, replaces the statistic
  real alpha = 0;        // > 0: lower-tail level, < 0: upper-tail level of the critical value
  bool plush = false;    // LUSH statistics and the listing of the weights
  bool dump = false;     // working arrays and the listing of the weights
  bool dwpvalue = true;  // the distribution and its p-values (off: the fit and statistic only)
};

// The Householder fit the statistic is taken on: the rows as fitted (after
// the transformation), the coefficients, their unscaled covariance and the
// residuals.
struct exact_dw_fit {
  std::vector<real> x;  // n by k regressors, column-major
  std::vector<real> y;  // n dependent values
  std::vector<real> b;  // k coefficients
  std::vector<real> v;  // (X'X)^-1, upper triangle packed by columns
  std::vector<real> e;  // n residuals
  real sse = 0;         // sum of squared residuals
};

struct exact_dw_result {
  bool ok = false;           // the fit and the eigenvalues succeeded, p-values computed
  real dw = 0;               // the statistic (indw when given)
  real p_positive = 0;       // P(DW <= dw): test for positive autocorrelation
  real p_negative = 0;       // P(DW >= dw): test for negative autocorrelation
  real critical = 0;         // d with P(DW <= d) = alpha, or P(DW >= d) = -alpha
  int critical_steps = 0;    // bisection steps taken
  int differences = 0;       // differences in the statistic
  std::vector<real> lambda;  // the n - k weights of the quadratic form
};

// x: n by k regressors (column-major, leading dimension n); y: n values.
// Computes without printing; ok is false for |rho| >= 1, n <= k, a singular
// fit, fewer than two degrees of freedom or no difference in the statistic.
exact_dw_result exact_durbin_watson(const std::vector<real>& x, int n, int k,
                                    const std::vector<real>& y, const exact_dw_options& opt);
exact_dw_result exact_durbin_watson(const std::vector<real>& x, int n, int k,
                                    const std::vector<real>& y, real rho = 0, real alpha = 0);

// The Householder method of OLSQ: the option lines, the transformation,
// the fit, the statistic and, with dwpvalue, the two p-values and the
// critical-value search, with $DW, $CDF and $CRIT. weights (empty when
// unweighted): x and y are the weighted rows; rows of weight 0 take no part
// in the transformation, the fit or the statistic, and come back as zero
// rows with a zero residual. Returns false, with the error flag set, when
// there is no fit; fit then stays empty.
bool HHCON(const std::vector<real>& x, int n, int k, const std::vector<real>& y,
           const exact_dw_options& opt, const std::vector<real>& weights, exact_dw_fit& fit);

}  // namespace vk

// The dual criterion of generalised maximum (cross) entropy estimation and
// the probabilities it implies.
//
// Linear model y = X beta + e: beta_k is the mean of a distribution over the
// support points z_k1..z_kM, e_t the mean of one over v_t1..v_tJ. The dual
// in the multipliers lambda (one per observation) is
//   F = s (A + s R + s V),  A = sum_t y_t lambda_t,
//   R = sum_k ln Omega_k,   Omega_k = sum_l q_kl exp(tau_k z_kl),
//   V = sum_t ln Psi_t,     Psi_t = sum_l u_tl exp(-s lambda_t v_tl),
// tau_k = -s sum_t x_tk lambda_t, s = -1 with priors (cross entropy) and +1
// without. Without coefficient supports the coefficients themselves form a
// distribution over the regressors: R = ln sum_k c_k exp(tau_k).
//
// Choice model (qc >= 2 categories, y coded 0..qc-1): m multipliers for each
// category other than the left-out one, F = -A + sum_t ln D_t (+ the error
// terms), the negative log-likelihood of the multinomial logit up to a
// constant.
//
// Every sum of exponentials is summed relative to its largest term, so the
// logarithms are the true ones wherever the multipliers go: no exponent is
// cut, and nothing overflows.
#pragma once

#include <vector>

#include "engine/core/real.hpp"

namespace vk::nl {

struct gme_problem {
  int m = 0;         // regressors
  int nobs = 0;      // observations
  int M = 0;         // coefficient support points (0: none)
  int J = 0;         // error support points (0: none)
  int qc = 1;        // categories (below 2: the linear model)
  int left_out = 1;  // the category without multipliers (0: none)
  bool qprior = false, uprior = false;
  // Penalty on the multipliers lambda_1..lambda_nobs (0: none; 1: the
  // exponential walls exp((l - hi) rho) + exp((lo - l) rho); 2: the linear
  // terms (l - hi) rho + (lo - l) rho, a constant; 3: the barrier
  // (1/(hi - l) + 1/(l - lo)) / rho^2, no value outside (lo, hi)).
  int pentype = 0;
  real penlambda = 1, penlow = 0, penhigh = 0;
  real logeps = 0;      // added inside every logarithm of a support sum
  real small = 0;       // the value of an empty sum (every prior 0)
  std::vector<real> x;  // nobs x m, column-major
  std::vector<real> y;  // nobs
  std::vector<real> z;  // m x M, column-major: z(k, l) at k + l m
  std::vector<real> v;  // nobs x J: v(t, l) at t + l nobs
  std::vector<real> q;  // coefficient priors: m x M (m when M = 0; linear model),
                        // nobs x qc (choice model); empty when none
  std::vector<real> u;  // error priors, nobs x J; empty when none

  real sign() const { return qc >= 2 || qprior || uprior ? -1 : 1; }
  // Number of multipliers.
  int parameters() const;
  // Prior of coefficient point (k, l) / error point (t, l): 1 when none
  // (1/J for the errors of the choice model).
  real coef_prior(int k, int l) const;
  real error_prior(int t, int l) const;
  // Multiplier sum tau_k = -s sum_t x_tk lambda_t of the linear model.
  real tau(const real* lambda, int k) const;
};

// The dual at lambda, with its penalty. False when it has no finite value
// there.
bool gme_dual(const gme_problem& p, const real* lambda, real& f);

// Point probabilities p_k1..p_kM of coefficient k of the linear model at
// lambda (M > 0), each q exp(tau z) over their sum.
void gme_coefficient_probabilities(const gme_problem& p, const real* lambda, int k, real* pk);

// Error probabilities w_t1..w_tJ of observation t (J > 0).
void gme_error_probabilities(const gme_problem& p, const real* lambda, int t, real* wt);

// Probabilities of the qc categories of observation t in the choice model.
void gme_choice_probabilities(const gme_problem& p, const real* lambda, int t, real* pc);

}  // namespace vk::nl

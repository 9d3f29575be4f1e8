// Distribution of quadratic forms in independent normal variables.
//
// FQUAD: Imhof's inversion formula integrated by Simpson's rule for the ratio
// R = sum lambda_i z_i^2 / sum z_i^2 (the exact Durbin-Watson probability).
// QFDAV and its helpers: Davies' numerical inversion of the characteristic
// function (algorithm AS 155) for Q = sum lambda_j chi2(n_j, delta_j) +
// sigma Z, with the term arrays read through element spacings.
#pragma once

#include <vector>

#include "engine/core/real.hpp"

namespace vk {

// P(R <= x) for x >= 0. For x < 0 the upper tail P(R >= -x), and x is
// replaced by x + 4 in the caller's variable. The two tolerances start at
// 1e-5 for each call; a failed first pass retries with both times 10; a
// failed second pass prints the integration error line and returns the last
// estimate. status (optional) receives 0, or 1 after the error line.
// Under SET DUMP it prints x, n and the eigenvalues before each pass.
real FQUAD(real& x, const real* lambda, int n, int* status = nullptr);

// Element spacings of the degrees-of-freedom, weight and noncentrality
// arrays; a noncentrality spacing of 0 means all noncentralities are 0.
struct qf_strides {
  int n = 1;
  int lambda = 1;
  int delta = 0;
};

// The quadratic-form work record of one QFDAV evaluation.
struct qf_work_record {
  real pi = 0;
  real log28 = 0;  // ln(2)/8
  real sigsq = 0;
  real lmax = 0;
  real lmin = 0;
  real mean = 0;
  real c = 0;
  int count = 0;
  int r = 0;
  bool order_needed = true;
  bool fail = false;
  bool abandoned = false;  // the call counter passed 100
  std::vector<int> th;     // term indices by decreasing |lambda|
  real intl = 0;
  real ersm = 0;
};

qf_work_record& QFCOM();

// Fault codes of QFDAV.
enum qf_fault : int {
  qf_ok = 0,
  qf_budget = 1,     // integration-term budget lim too small
  qf_roundoff = 2,   // round-off possibly significant (value kept)
  qf_invalid = 3,    // negative n or delta
  qf_abandoned = 4,  // integration parameters not located in 100 calls
};

// P(Q < c) into qfval (-1 on faults 1, 3 and 4). lim: integration-term
// budget, decreased by the terms used. trace (optional, 7 reals) receives the
// trace values. With print set the trace lines are printed even without a
// fault. Returns the fault code.
int QFDAV(const real* n, const real* lambda, const real* delta, int r, const real& sigma,
          real& qfval, const real& c, const real& acc, int& lim, const qf_strides& strides,
          bool print, real* trace = nullptr);

// Helpers of QFDAV; they work on the record QFCOM() set up by QFDAV.
real QFERRB(const real* n, const real* lambda, const real* delta, const real& u, const real& tausq,
            bool full, const qf_strides& strides);
void QFINTG(const real* n, const real* lambda, const real* delta, int nterm, const real& interv,
            const real& tausq, bool mainx, const qf_strides& strides);
void QFCUTF(const real* n, const real* lambda, const real* delta, real& utx, const real& accx,
            bool full, const qf_strides& strides);
real QFFNDU(const real* n, const real* lambda, const real* delta, const real& accx, real& up,
            const qf_strides& strides);
real QFTRUN(const real* n, const real* lambda, const real* delta, const real& u, real& cx,
            const qf_strides& strides);
real QFCFE(const real* n, const real* lambda, const real* delta, int* th, const real& x,
           const qf_strides& strides);
void QFORDR(const real* lambda, int* th, const qf_strides& strides);
// ln(1 + x) when first is true, ln(1 + x) - x otherwise.
real LOG1PX(const real& x, bool first);
// Counts one bound evaluation; past 100 prints the error line once, marks
// the evaluation abandoned and returns false.
bool QFCOUNT(int& count);

}  // namespace vk

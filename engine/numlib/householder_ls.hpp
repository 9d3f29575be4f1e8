// Least squares by Householder transformations with column pivoting
// (Businger-Golub), with the Durbin-Watson statistics the exact test needs.
#pragma once

#include "engine/core/real.hpp"

namespace vk {

// Option values of the calling command that steer the routines.
struct hh_options {
  int order = 1;          // distance of the differences (ORDER)
  int gap = 0;            // observation after which the data have a gap (GAP)
  int nmiss = 0;          // missing observations in the gap (NMISS); the differences
                          // left out across the gap do not depend on it
  bool dwpvalue = false;  // prepare the singular values for the exact test
  bool plush = false;     // LUSH residual statistics
  bool dump = false;      // print the working arrays
  bool output = true;     // the command output switch
};

void HHDCMP(int n, int k, int kt, real* a, real* alpha, int* pivot, bool& ok, real* yw, real* sum);

// The original regressors and dependent variable, when the caller keeps
// them: the solution and residuals are then refined against them.
struct hh_refinement {
  const real* x = nullptr;  // n by k, leading dimension n
  const real* y = nullptr;  // n
};

// r: y on entry, residuals on return; sse receives the residual sum of
// squares.
void HHSOLV(int n, int k, real* a, const real* alpha, const int* pivot, real* r, real* b, real* s,
            real& dw, real* wk, const hh_options& opt, real& sse, const hh_refinement& refine = {});

// Returns the status of the singular-value step (0, or the count of values
// that did not converge when dwpvalue is on).
int HHLSM(real* a, int n, int k, int kt, const real* y, real* r, bool& ok, real* w, real& dw,
          real* alpha, real* b, real* wk, int* pivot, real* covp, real* e, const hh_options& opt,
          real& sse);

}  // namespace vk

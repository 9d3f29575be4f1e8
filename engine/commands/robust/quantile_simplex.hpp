// RQ: one regression quantile by the Barrodale-Roberts simplex in the
// condensed-tableau form of Koenker and d'Orey.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/real.hpp"

namespace vk {

struct quantile_fit {
  // 0 the solution may not be unique (or a column was set aside as
  // dependent); 1 unique; 2 premature end (no row could leave the basis);
  // 5 N or K not positive; 6 the pivot limit was reached.
  int exit_code = 0;
  std::vector<real> beta;  // K coefficients (0 for a column set aside)
  std::vector<real> res;   // N residuals y - X b
  real objective = 0;      // sum of rho_theta(residual)
  real at_means = 0;       // the fitted quantile at the column means
  std::int64_t pivots = 0;
  int rank = 0;
};

// The theta regression quantile (0 <= theta <= 1) of y (n values) on the n by
// k matrix x (leading dimension ldx); tol is the tolerance of every
// comparison, max_pivots the pivot limit.
quantile_fit RQ(std::int64_t n, int k, const real* x, std::int64_t ldx, const real* y, real theta,
                real tol, std::int64_t max_pivots);

}  // namespace vk

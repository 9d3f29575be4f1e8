// Leverage and influence of each observation of a plain least-squares fit.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/real.hpp"

namespace vk {

// x: the rows of the K regressors (row-major, one row per used observation);
// obs: their observation numbers; e: residuals; xtxi: packed (X'X)^-1 of
// the fit (the coefficients' covariance over sigma^2, sigma^2 = sse / df,
// taken before any scaling, so that a perfect fit or a covariance left
// unscaled still gives the right leverages). Prints the
// INFLUENC and DFBETAS listings when asked and the three prediction-error
// sums; stores the leverages in the variable hatdiag (slot, 0: none).
void influence_statistics(const std::vector<real>& x, int K, const std::vector<int>& obs,
                          const std::vector<real>& e, const std::vector<real>& xtxi, real sse,
                          real df, bool influenc, bool dfbetas, std::int32_t hatdiag);

}  // namespace vk

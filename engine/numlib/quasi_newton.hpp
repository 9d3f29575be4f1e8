// Quasi-Newton minimiser with difference gradients, and the grouped
// response-curve objective it minimises.
#pragma once

#include "engine/core/real.hpp"

namespace vk {

// Settings of the nonlinear-estimation record that steer the minimiser.
struct minim_settings {
  real estfn = VK_R(0.0);      // expected reduction in the first iteration
  real stepsize = VK_R(1e-6);  // relative difference step
  real converge = VK_R(1e-8);  // relative accuracy wanted in each parameter
};

inline constexpr int minim_max_parameters = 10;

// Response curve c(x; v, a, e) = (20 e 50^-a + v) / (1 + (20 e / v) x^-a).
real response_curve(real x, real v, real a, real e);

// Sum over t = first..last of (data(t,1) - c(data(t,2); x(1), coef(1),
// coef(2)))^2; data has nobs rows.
real MINHLP(const real* x, const real* data, int nobs, int n, int first, int last,
            const real* coef);

// Minimises MINHLP over x (n <= 10). Returns the final code (1 no lower
// point along the direction, 2 direction not downhill, 3 iteration limit),
// or 0 when n is outside 1..10 (message printed, x unchanged).
int MINIM(const real* data, int nobs, real* x, int n, int printcode, int first, int last,
          const real* coef, const minim_settings& nl);

}  // namespace vk

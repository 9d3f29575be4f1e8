// Machine constants of the build and constants of mathematics at the build's
// precision. Nothing here is a typed-in decimal approximation of a computable
// value: limits come from the type, derived constants are computed from them.
#pragma once

#include "engine/core/real.hpp"

namespace vk {

struct machine_constants {
  real epsilon;      // distance from 1 to the next larger real
  real epsneg;       // distance from 1 to the next smaller real (epsilon / 2)
  real tiny;         // smallest positive normal real
  real huge;         // largest finite real
  real exlim;        // largest argument of exp(): log(huge)
  int iexlim;        // largest decimal exponent: floor(log10(huge))
  int digits10;      // decimal digits always representable
  int max_digits10;  // decimal digits for a round trip
};

const machine_constants& machine();

namespace num {
// pi comes from the library at full precision; the rest are computed once
// from it (or from the library functions) at the build's precision.
real pi();
real two_pi();
real half_pi();
real sqrt_2();
real sqrt_pi();
real sqrt_2pi();      // sqrt(2 pi)
real inv_sqrt_2pi();  // 1 / sqrt(2 pi)
real log_sqrt_2pi();  // ln sqrt(2 pi)
real ln2();
real ln10();
real e();
real euler_gamma();  // Euler-Mascheroni constant
}  // namespace num

// The missing-value code of the engine and the "not computed" marker of
// result variables.
inline constexpr int missing_code = -99999;
inline real missing_value() { return VK_R(-99999.0); }
inline real not_computed_value() { return VK_R(-9999999.0); }

}  // namespace vk

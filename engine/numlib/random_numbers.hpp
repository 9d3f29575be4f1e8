// The engine's stream of pseudo-random numbers.
//
// FRAND: additive lagged-Fibonacci generator x(n) = x(n-1) + x(n-K) mod 1
// whose table is filled by the multiplicative congruential generator
// m <- 17 m mod 8191, each table value carrying the full mantissa of the
// build's real type. FRANDN: standard normal numbers from that stream by
// Forsythe's comparison method over intervals bounded by normal quantiles.
// The whole state lives in the global record RANCOM (engine/core/records.hpp),
// so a run is reproducible from its seed and lag.
#pragma once

#include "engine/core/real.hpp"

namespace vk {

// Restores RANCOM to its initial values (what the engine's reset does);
// the next FRAND call then reseeds, so a stream is repeatable from its seed.
void rancom_reset();

// Next uniform in [0, 1). A seed whose integer part (toward zero) is not 0
// reseeds the stream from it and returns its first number.
real FRAND(const real& seed);
// Next standard normal number; the seed is passed to FRAND for the first
// uniform when no uniform is saved or the seed's integer part is not 0.
real FRANDN(const real& seed);

// Width w(i) = q(i+1) - q(i), i = 1..27, of FRANDN's intervals, q(i) being
// the standard normal quantile at 1 - 2^-i (computed at the build's
// precision).
real frandn_width(int i);

}  // namespace vk

// The engine's stream of pseudo-random numbers.
//
// FRAND: additive lagged-Fibonacci generator x(n) = x(n-1) + x(n-K) mod 1
// whose table is filled by the multiplicative congruential generator
// m <- 17 m mod 8191, each table value carrying the full mantissa of the
// build's real type. FRANDN: standard normal numbers from that stream by
// Forsythe's comparison method over intervals bounded by normal quantiles.
// The whole state lives in RANCOM, so a run is reproducible from its seed and
// lag.
#pragma once

#include "engine/core/real.hpp"

namespace vk {

inline constexpr int rancom_table_size = 532;

struct rancom_record {
  real saved_uniform = VK_R(-1.0);  // leftover uniform of FRANDN; < 0: none
  real last_value = VK_R(2.0);      // last FRAND value; >= 1 forces reseeding
  int bits = -1;                    // mantissa bits B; < 1: not yet measured
  int position = 0;                 // table slot of the next step (counts down)
  real piece_scale = VK_R(0.0);     // 2^-12 once measured
  int divisor = 0;                  // F = 2^(13 - R)
  int pieces = 0;                   // P = (B - 1) div 12
  int lag = 532;                    // K: 22, 60, 63, 127, 153 or 532
  int spare = 0;
  real last_scale = VK_R(1.0);      // h = 2^-R once measured
  real table[rancom_table_size];    // T(1..K) at table[0..K-1]

  rancom_record() {
    for (real& t : table) t = VK_R(1.0);
  }
};

// The engine's one generator record.
rancom_record& RANCOM();
// Restores the initial values (the engine's RESET), keeping nothing.
void rancom_reset();
// Lag for the SET word RANLEVEL 1..6; returns false (nothing changed) for
// another level. Only K changes; position and table stay until reseeding.
bool rancom_set_level(int level);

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

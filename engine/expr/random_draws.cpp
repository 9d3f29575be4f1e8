/*
 * Wraps FRAND and FRANDN for expressions: seeding resets the generator and passes both the seed;
 * drawing passes zero.
 */
#include "engine/expr/random_draws.hpp"

#include "engine/numlib/random_numbers.hpp"

namespace vk::expr {

void seed_stream(std::int32_t seed) {
  rancom_reset();
  const real s = static_cast<real>(seed);
  (void)FRAND(s);
  (void)FRANDN(s);
}

real next_uniform() { return FRAND(VK_R(0.0)); }
real next_normal() { return FRANDN(VK_R(0.0)); }

}  // namespace vk::expr

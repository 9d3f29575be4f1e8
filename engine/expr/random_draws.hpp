// The expression subsystem's access to the engine's random stream.
#pragma once

#include <cstdint>

#include "engine/core/real.hpp"

namespace vk::expr {

// Resets the generator and seeds it for a fresh stream.
void seed_stream(std::int32_t seed);
// Next uniform in [0, 1) and next standard normal number of the stream.
real next_uniform();
real next_normal();

}  // namespace vk::expr

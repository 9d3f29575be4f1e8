// The integer part of a real as a 64-bit integer, held to that range: the
// plain conversion of a value beyond it (or of a NaN) is undefined.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/core/real.hpp"

namespace vk {

// The integer part of y, held to the 64-bit range, 0 for a NaN.
inline std::int64_t whole_part(real y) {
  constexpr real limit = VK_R(9.2e18);
  if (!(y == y)) return 0;
  if (y >= limit) return std::numeric_limits<std::int64_t>::max();
  if (y <= -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(y);
}

}  // namespace vk

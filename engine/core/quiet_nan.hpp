// A quiet NaN of the build's real type. std::numeric_limits has no
// specialisation for __float128 with this library: its quiet_NaN() and
// min() give 0 there, so the binary128 build takes them from here and from
// machine() instead.
#pragma once

#include <limits>

#include "engine/core/real.hpp"

namespace vk {

#if VK_QUAD
inline real quiet_nan() { return ::nanq(""); }
#else
inline real quiet_nan() { return std::numeric_limits<double>::quiet_NaN(); }
#endif

}  // namespace vk

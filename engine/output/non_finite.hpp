// Input no result can be computed from: an infinite or NaN value, refused by
// the name of what holds it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/output/messages.hpp"

namespace vk {

inline constexpr std::int32_t err_non_finite = 995;  // input infinite or NaN

inline std::string non_finite_message(std::string_view what) {
  return " ...ERROR..NON-FINITE VALUE IN " + std::string(what);
}

// The message, the error flag and $ERR (the running command's number times
// 1000 plus err_non_finite).
inline void report_non_finite(std::string_view what) {
  report_command_error(non_finite_message(what), err_non_finite);
}

}  // namespace vk

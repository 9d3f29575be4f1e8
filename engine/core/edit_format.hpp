// Fortran-style edit descriptors for the interpreter's printed layouts:
// Iw, Aw, Lw, Fw.d, Gw.d. Fields that do not fit are filled with '*'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/real.hpp"

namespace vk::ed {

std::string I(std::int64_t v, int w);
std::string A(std::string_view s, int w);
std::string L(bool v, int w);
std::string F(real x, int w, int d);
std::string E(real x, int w, int d);
std::string G(real x, int w, int d);
// List-directed integer (leading blanks as the run time writes them).
std::string list_int(std::int64_t v);

}  // namespace vk::ed

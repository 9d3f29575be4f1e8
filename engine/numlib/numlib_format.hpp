// Fixed-layout fields for the printed blocks of the numerical routines.
#pragma once

#include <string>

#include "engine/core/real.hpp"

namespace vk::numfmt {

// Fortran-style Gw.d: fixed notation followed by four blanks when
// 0.1 <= |x| < 10^d (or x = 0), exponent notation 0.ddddE+xx otherwise;
// right-aligned in w characters, asterisks when it does not fit.
std::string g_field(real x, int w, int d);
// Fw.d, right-aligned.
std::string f_field(real x, int w, int d);
// Iw, right-aligned.
std::string i_field(long v, int w);

}  // namespace vk::numfmt

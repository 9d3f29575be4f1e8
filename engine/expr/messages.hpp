// Small output helpers of the expression subsystem.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/real.hpp"

namespace vk::expr {

// Sends the lines through the output line buffer as one batch.
void put_lines(const std::vector<std::string>& lines);
inline void put_line(std::string_view line) { put_lines({std::string(line)}); }

// Integer right-aligned in a field of width w (wider when it does not fit).
std::string fmt_int(long long i, int w);
// Real in a field of width w with sig significant digits (G-style edit).
std::string fmt_real(real x, int w, int sig);

// Raises the error flag, sets $ERR (when err != 0) and, unless SET TALK is
// on, turns SET SCAN on.
void raise_error(std::int32_t err, bool scan = true);

}  // namespace vk::expr

namespace vk::expr {
// Fortran-style Gw.d edit of x (d significant digits): fixed notation with
// four trailing blanks for 0.1 <= |x| < 10^d (and 0), exponent form otherwise.
std::string fortran_g(real x, int w, int d);
}  // namespace vk::expr

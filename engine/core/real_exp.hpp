// The exponential of the evaluator's hot loops.
//
// In binary64 it is the library's exp. In binary128 the library's expq
// takes about a microsecond, most of an exponential model's fit; rexp
// reduces the argument by multiples of ln 2 / 256, looks up 2^(j/256) in two
// parts and sums the Taylor series of the remainder, its leading terms in
// the inline arithmetic of real_arith.hpp and the far ones in binary64. Its
// error stays within 0.53 units in the last place (one rounding of the
// final sum, the rest below 2^-118). Arguments from 2^13 on in magnitude
// (the result may leave the normal range from about 11356), infinities and
// NaN go to the library.
#pragma once

#include "engine/core/real.hpp"

namespace vk {

#if VK_QUAD
real rexp(real x);
#else
inline real rexp(real x) { return std::exp(x); }
#endif

}  // namespace vk

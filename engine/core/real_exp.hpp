// The exponential of the evaluator's hot loops.
//
// In binary64 it is the library's exp. In binary128 the library's expq
// takes about a microsecond, most of an exponential model's fit; rexp
// reduces the argument by multiples of ln 2 / 256 to a remainder r in
// [0, ln 2 / 256), looks up 2^(j/256) and sums the Taylor series of e^r to
// r^11/11!, all in 128-bit integers (fixed point, with 127 to 135 fraction
// bits), and rounds the result once. The fixed-point value of e^x / 2^m (in
// [1, 2]) is within 2^-126 of the exact one, so the result is within
// 0.5001 units in the last place (correctly rounded unless the exact value
// lies within 2^-14 units of a rounding boundary). Arguments from 2^13 on in magnitude (the result
// may leave the normal range from about 11356), infinities and NaN go to the library; zeros and
// subnormal arguments give 1.
#pragma once

#include "engine/core/real.hpp"

namespace vk {

#if VK_QUAD
real rexp(real x);
#else
inline real rexp(real x) { return std::exp(x); }
#endif

}  // namespace vk

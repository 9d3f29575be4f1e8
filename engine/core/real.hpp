// The engine's real type and its math shims.
//
// The engine compiles twice from one source: VK_QUAD=0 gives binary64 reals,
// VK_QUAD=1 gives binary128 reals (libquadmath). Engine code never names
// `double` for engine values: it uses vk::real, the vk:: math functions below
// and VK_R(...) literals, so that binary128 keeps every digit.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#ifndef VK_QUAD
#error "VK_QUAD must be defined (0 for binary64, 1 for binary128)"
#endif

#if VK_QUAD
#include <quadmath.h>
#endif

namespace vk {

#if VK_QUAD
using real = __float128;
// Literal of the build's precision: VK_R(0.1) is 0.1Q in binary128.
#define VK_R(x) x##Q
inline constexpr bool quad_build = true;
#else
using real = double;
#define VK_R(x) x
inline constexpr bool quad_build = false;
#endif

// Bytes per real word and 32-bit integers per real word.
inline constexpr int real_bytes = static_cast<int>(sizeof(real));
inline constexpr int ints_per_real = real_bytes / 4;
// Characters held in one real word (8 in binary64, 16 in binary128).
inline constexpr int chars_per_real = real_bytes;

#if VK_QUAD
#define VK_MATH1(name, qname) \
  inline real name(real x) { return ::qname(x); }
#define VK_MATH2(name, qname) \
  inline real name(real x, real y) { return ::qname(x, y); }
#else
#define VK_MATH1(name, qname) \
  inline real name(real x) { return std::name(x); }
#define VK_MATH2(name, qname) \
  inline real name(real x, real y) { return std::name(x, y); }
#endif

VK_MATH1(sqrt, sqrtq)
VK_MATH1(cbrt, cbrtq)
VK_MATH1(exp, expq)
VK_MATH1(expm1, expm1q)
VK_MATH1(log, logq)
VK_MATH1(log10, log10q)
VK_MATH1(log1p, log1pq)
VK_MATH1(log2, log2q)
VK_MATH1(sin, sinq)
VK_MATH1(cos, cosq)
VK_MATH1(tan, tanq)
VK_MATH1(asin, asinq)
VK_MATH1(acos, acosq)
VK_MATH1(atan, atanq)
VK_MATH1(sinh, sinhq)
VK_MATH1(cosh, coshq)
VK_MATH1(tanh, tanhq)
VK_MATH1(asinh, asinhq)
VK_MATH1(acosh, acoshq)
VK_MATH1(atanh, atanhq)
VK_MATH1(fabs, fabsq)
VK_MATH1(floor, floorq)
VK_MATH1(ceil, ceilq)
VK_MATH1(trunc, truncq)
VK_MATH1(round, roundq)
VK_MATH1(erf, erfq)
VK_MATH1(erfc, erfcq)
VK_MATH1(lgamma, lgammaq)
VK_MATH1(tgamma, tgammaq)
VK_MATH2(pow, powq)
VK_MATH2(atan2, atan2q)
VK_MATH2(fmod, fmodq)
VK_MATH2(hypot, hypotq)
VK_MATH2(fmax, fmaxq)
VK_MATH2(fmin, fminq)
VK_MATH2(copysign, copysignq)

#undef VK_MATH1
#undef VK_MATH2

inline real abs(real x) { return vk::fabs(x); }

#if VK_QUAD
inline real pow(real x, int n) { return ::powq(x, static_cast<real>(n)); }
inline real ldexp(real x, int e) { return ::ldexpq(x, e); }
inline real frexp(real x, int* e) { return ::frexpq(x, e); }
inline real nearbyint(real x) { return ::nearbyintq(x); }
inline bool isnan(real x) { return ::isnanq(x) != 0; }
inline bool isinf(real x) { return ::isinfq(x) != 0; }
inline bool isfinite(real x) { return ::finiteq(x) != 0; }
inline bool signbit(real x) { return ::signbitq(x) != 0; }
#else
inline real pow(real x, int n) { return std::pow(x, static_cast<real>(n)); }
inline real ldexp(real x, int e) { return std::ldexp(x, e); }
inline real frexp(real x, int* e) { return std::frexp(x, e); }
inline real nearbyint(real x) { return std::nearbyint(x); }
inline bool isnan(real x) { return std::isnan(x); }
inline bool isinf(real x) { return std::isinf(x); }
inline bool isfinite(real x) { return std::isfinite(x); }
inline bool signbit(real x) { return std::signbit(x); }
#endif

inline real max(real a, real b) { return a < b ? b : a; }
inline real min(real a, real b) { return b < a ? b : a; }
inline real sign(real a, real b) { return vk::signbit(b) ? -vk::fabs(a) : vk::fabs(a); }

// Conversions that never lose the binary128 value through an intermediate.
inline real to_real(long long i) { return static_cast<real>(i); }
inline double to_double(real x) { return static_cast<double>(x); }

}  // namespace vk

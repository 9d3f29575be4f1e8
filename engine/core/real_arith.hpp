// Inline sum, difference and product of reals for the hot loops of the
// numerical kernels.
//
// In binary64 these are the hardware operations. In binary128 the compiler
// calls the library's general software routines for every + and *, which
// read the rounding mode, handle every class of operand and set the
// exception flags; in the kernels of least squares they are most of the run
// time. The versions here do the same IEEE operations, correctly rounded to
// nearest-even, in integer arithmetic inline, for finite operands whose
// result is a normal number; zeros, subnormals, infinities, NaNs and results
// that overflow or leave the normal range go to the general routine. An
// IEEE operation has exactly one correctly rounded result, so the values are
// the same bits as those of the plain operators: only the time differs.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/core/real.hpp"

// The moves between vector and integer registers are x86-64's; elsewhere the
// plain operators serve.
#if VK_QUAD && defined(__x86_64__)
#define VK_INLINE_QUAD_ARITH 1
#include <emmintrin.h>
#else
#define VK_INLINE_QUAD_ARITH 0
#endif

namespace vk {

#if VK_INLINE_QUAD_ARITH

namespace quad_detail {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// The bits of a binary128 value as two words: sign, 15-bit biased exponent
// and the top 48 fraction bits in hi, the other 64 fraction bits in lo.
struct words {
  u64 hi, lo;
};

inline constexpr int exp_max = 0x7fff;
inline constexpr u64 sign_bit = u64(1) << 63;
inline constexpr u64 frac_hi = (u64(1) << 48) - 1;
inline constexpr u64 hidden_hi = u64(1) << 48;  // the leading 1 of a normal significand

// Moves between the vector register that holds a real and two integer
// registers, without the round trip through memory (whose split store and
// wide reload stall store forwarding).
inline words split(real x) {
  const __m128i v = std::bit_cast<__m128i>(x);
  return {static_cast<u64>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v))),
          static_cast<u64>(_mm_cvtsi128_si64(v))};
}

inline real join(words w) {
  const __m128i lo = _mm_cvtsi64_si128(static_cast<long long>(w.lo));
  const __m128i hi = _mm_cvtsi64_si128(static_cast<long long>(w.hi));
  return std::bit_cast<real>(_mm_unpacklo_epi64(lo, hi));
}

inline int exponent_of(words w) { return static_cast<int>(w.hi >> 48) & exp_max; }
inline bool normal_exponent(int e) { return static_cast<unsigned>(e - 1) < exp_max - 1; }
inline bool is_zero(words w) { return ((w.hi & ~sign_bit) | w.lo) == 0; }

// Rounds the 113-bit significand m (its leading 1 at bit 112) to nearest,
// ties to even, by the discarded bits `rest` against `half` (the discarded
// part is above, at or below half a unit as rest is above, at or below
// half), and packs it with sign and biased exponent e; false when the
// result is not a normal number.
inline bool finish(u64 sign, int e, u128 m, u64 rest, u64 half, words& out) {
  // Up when above half, or at half with an odd significand; without a
  // branch, since which way a value rounds is data-dependent.
  m += static_cast<u128>(rest > half - static_cast<u64>(m & 1));
  if ((m >> 113) != 0) {  // 2^113 - 1 rounded up: exactly 2^113
    m >>= 1;
    ++e;
  }
  if (!normal_exponent(e)) return false;
  out = {sign | (static_cast<u64>(e) << 48) | (static_cast<u64>(m >> 64) & frac_hi),
         static_cast<u64>(m)};
  return true;
}

// x + y; false when an operand is not a finite normal number or zero, or
// the result is not normal (the general routine then answers).
//
// The significands are held with 14 bits below them (the larger one's
// leading 1 at bit 126); the smaller one's bits shifted out are kept as a
// sticky 1 in bit 0. When the exponents differ by more than 14 the
// difference keeps its leading 1 at bit 125 or 126, so the rounding point
// (bit 14 or higher after normalising) lies far above the sticky bit, and
// the computed value and the exact one lie on the same side of every
// rounding boundary; when they differ by 14 or less, nothing is shifted out
// and the sum is exact before rounding.
[[gnu::always_inline]] inline bool add_words(words x, words y, words& out) {
  const u128 ax = (u128(x.hi & ~sign_bit) << 64) | x.lo, ay = (u128(y.hi & ~sign_bit) << 64) | y.lo;
  const bool swap = ax < ay;
  const words big = swap ? y : x, small = swap ? x : y;
  const int eb = exponent_of(big), es = exponent_of(small);
  if (!normal_exponent(eb)) return false;  // infinity, NaN, or both tiny
  if (es == 0) {
    if (!is_zero(small)) return false;  // subnormal operand
    out = big;                          // x + 0 with x nonzero
    return true;
  }
  const int guard = 14;
  const u128 mb = ((u128((big.hi & frac_hi) | hidden_hi) << 64) | big.lo) << guard;
  u128 ms = ((u128((small.hi & frac_hi) | hidden_hi) << 64) | small.lo) << guard;
  const int d = eb - es;
  if (d <= guard) {
    ms >>= d;
  } else if (d < 128) {
    const bool lost = (ms << (128 - d)) != 0;
    ms = (ms >> d) | static_cast<u128>(lost);
  } else {
    ms = 1;
  }
  u128 m = ((big.hi ^ small.hi) & sign_bit) != 0 ? mb - ms : mb + ms;  // below 2^128
  if (m == 0) {
    out = {0, 0};  // exact cancellation gives +0
    return true;
  }
  const u64 mh = static_cast<u64>(m >> 64);
  const int lz = mh != 0 ? __builtin_clzll(mh) : 64 + __builtin_clzll(static_cast<u64>(m));
  m <<= lz;  // leading 1 at bit 127; the significand is bits 127..15
  return finish(big.hi & sign_bit, eb + 1 - lz, m >> 15, static_cast<u64>(m) & 0x7fff, 0x4000, out);
}

// x * y for normal x and y with exponents ex and ey: the 226-bit product of
// the significands from four 64 by 64-bit products, rounded once; false when
// the result is not normal.
[[gnu::always_inline]] inline bool mul_words(words x, words y, int ex, int ey, words& out) {
  const u64 xh = (x.hi & frac_hi) | hidden_hi, yh = (y.hi & frac_hi) | hidden_hi;
  const u128 ll = u128(x.lo) * y.lo;
  const u128 mid = u128(x.lo) * yh + u128(xh) * y.lo;  // below 2^114
  const u128 lo = ll + (mid << 64);
  const u128 hi = u128(xh) * yh + (mid >> 64) + static_cast<u128>(lo < ll);
  // The product lies in [2^224, 2^226); w3..w0 are its words from the top.
  const u64 w3 = static_cast<u64>(hi >> 64), w2 = static_cast<u64>(hi);
  const u64 w1 = static_cast<u64>(lo >> 64), w0 = static_cast<u64>(lo);
  const int top = static_cast<int>(w3 >> 33);  // bit 225 set
  // The significand is the product shifted down by 112 + top bits: word
  // pairs shifted up by s = 16 - top; the 64 bits below it form `rest`, and
  // any bit under those is kept as a sticky 1 in its bit 0.
  const int s = 16 - top;
  const u64 mh = (w3 << s) | (w2 >> (64 - s)), ml = (w2 << s) | (w1 >> (64 - s));
  const u64 rest = (w1 << s) | (w0 >> (64 - s)) | static_cast<u64>((w0 << s) != 0);
  return finish((x.hi ^ y.hi) & sign_bit, ex + ey - 16383 + top, (u128(mh) << 64) | ml, rest,
                sign_bit, out);
}

[[gnu::always_inline]] inline real add(real x, real y) {
  words out;
  return add_words(split(x), split(y), out) ? join(out) : x + y;
}

[[gnu::always_inline]] inline real mul(real x, real y) {
  const words wx = split(x), wy = split(y);
  const int ex = exponent_of(wx), ey = exponent_of(wy);
  words out;
  if (normal_exponent(ex) && normal_exponent(ey)) {
    if (mul_words(wx, wy, ex, ey, out)) return join(out);
  } else if ((is_zero(wx) && ey != exp_max) || (is_zero(wy) && ex != exp_max)) {
    return join({(wx.hi ^ wy.hi) & sign_bit, 0});  // a zero times a finite value
  }
  return x * y;
}

// s + x * y, two roundings, the product kept in integer registers between
// them.
[[gnu::always_inline]] inline real add_mul(real s, real x, real y) {
  const words wx = split(x), wy = split(y);
  const int ex = exponent_of(wx), ey = exponent_of(wy);
  words p, out;
  if (normal_exponent(ex) && normal_exponent(ey) && mul_words(wx, wy, ex, ey, p))
    return add_words(split(s), p, out) ? join(out) : s + join(p);
  return add(s, mul(x, y));
}

}  // namespace quad_detail

[[gnu::always_inline]] inline real radd(real x, real y) { return quad_detail::add(x, y); }
[[gnu::always_inline]] inline real rsub(real x, real y) { return quad_detail::add(x, -y); }
[[gnu::always_inline]] inline real rmul(real x, real y) { return quad_detail::mul(x, y); }
// x != y: distinct patterns are distinct values but for the two zeros, and
// a NaN differs from everything.
inline bool rdiffer(real x, real y) {
  const quad_detail::words a = quad_detail::split(x), b = quad_detail::split(y);
  if (a.hi == b.hi && a.lo == b.lo)
    return quad_detail::exponent_of(a) == quad_detail::exp_max &&
           ((a.hi & quad_detail::frac_hi) | a.lo) != 0;
  return !(quad_detail::is_zero(a) && quad_detail::is_zero(b));
}
[[gnu::always_inline]] inline real radd_mul(real s, real x, real y) {
  return quad_detail::add_mul(s, x, y);
}
[[gnu::always_inline]] inline real rsub_mul(real s, real x, real y) {
  return quad_detail::add_mul(s, -x, y);
}
// The library's square root, the same bits: for numbers in binary64's
// normal range it takes binary64's root of the nearest binary64 number and
// two Newton steps y - (y - x / y) / 2; here the conversions, sums and
// products of those steps are inline and only the divisions go to the
// library. Anything else goes to the library itself.
inline real rsqrt(real x) {
  using namespace quad_detail;
  const words w = split(x);
  const int e = exponent_of(w);
  // Positive, at least 2^-1022 and below 2^1023 (the library's range, less
  // its top binade, which is left to it).
  if ((w.hi & sign_bit) != 0 || e < 16383 - 1022 || e >= 16383 + 1023) return vk::sqrt(x);
  // The nearest binary64 number, ties to even.
  const u128 frac = (static_cast<u128>(w.hi & frac_hi) << 64) | w.lo;
  u64 f52 = static_cast<u64>(frac >> 60);
  const u64 rest = static_cast<u64>(frac) & ((u64(1) << 60) - 1), half = u64(1) << 59;
  u64 de = static_cast<u64>(e - 16383 + 1023);
  f52 += static_cast<u64>(rest > half || (rest == half && (f52 & 1) != 0));
  if ((f52 >> 52) != 0) {
    f52 = 0;
    ++de;
  }
  const double root = __builtin_sqrt(std::bit_cast<double>((de << 52) | f52));
  // Back to binary128, exactly (a normal binary64 number).
  const u64 rb = std::bit_cast<u64>(root);
  const u64 re = ((rb >> 52) & 0x7ff) - 1023 + 16383, rf = rb & ((u64(1) << 52) - 1);
  real y = join({(re << 48) | (rf >> 4), rf << 60});
  y = rsub(y, rmul(VK_R(0.5), rsub(y, x / y)));
  y = rsub(y, rmul(VK_R(0.5), rsub(y, x / y)));
  return y;
}

#else

inline real radd(real x, real y) { return x + y; }
inline real rsub(real x, real y) { return x - y; }
inline real rmul(real x, real y) { return x * y; }
inline bool rdiffer(real x, real y) { return x != y; }
inline real radd_mul(real s, real x, real y) { return s + x * y; }
inline real rsub_mul(real s, real x, real y) { return s - x * y; }
inline real rsqrt(real x) { return vk::sqrt(x); }

#endif

// radd_mul(s, x, y) is s + x * y and rsub_mul(s, x, y) is s - x * y with the
// product rounded before the sum (two roundings, as the plain expressions
// give; never fused).

}  // namespace vk

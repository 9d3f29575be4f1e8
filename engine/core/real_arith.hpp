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

#include <emmintrin.h>

#include <bit>
#include <cstdint>
#include <utility>

#include "engine/core/real.hpp"

namespace vk {

#if VK_QUAD

namespace quad_detail {

using u128 = unsigned __int128;

inline constexpr int frac_bits = 112;
inline constexpr int exp_max = 0x7fff;
inline constexpr u128 hidden = u128(1) << frac_bits;
inline constexpr u128 frac_mask = hidden - 1;

// Moves between the vector register that holds a real and two integer
// registers, without the round trip through memory (whose split store and
// wide reload stall store forwarding).
inline u128 bits_of(real x) {
  const __m128i v = std::bit_cast<__m128i>(x);
  const auto lo = static_cast<std::uint64_t>(_mm_cvtsi128_si64(v));
  const auto hi = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
  return (u128(hi) << 64) | lo;
}

inline real from_bits(u128 u) {
  const __m128i lo = _mm_cvtsi64_si128(static_cast<long long>(static_cast<std::uint64_t>(u)));
  const __m128i hi = _mm_cvtsi64_si128(static_cast<long long>(static_cast<std::uint64_t>(u >> 64)));
  return std::bit_cast<real>(_mm_unpacklo_epi64(lo, hi));
}

inline int exponent_of(u128 u) { return static_cast<int>(u >> frac_bits) & exp_max; }

inline int leading_zeros(u128 m) {
  const auto hi = static_cast<std::uint64_t>(m >> 64);
  return hi != 0 ? __builtin_clzll(hi) : 64 + __builtin_clzll(static_cast<std::uint64_t>(m));
}

// Rounds the 113-bit significand `mant` (hidden bit at 112) with the
// discarded part `rest` compared against `half`, to nearest-even, and packs
// it with biased exponent e; false when the result is not a normal number.
inline bool round_pack(u128 sign, int e, u128 mant, u128 rest, u128 half, real& out) {
  // Branch-free: which way a value rounds is data-dependent and mispredicts.
  mant += static_cast<u128>(rest > half || (rest == half && (mant & 1) != 0));
  const int carry = static_cast<int>(mant >> (frac_bits + 1));  // 2^113: exact halving
  mant >>= carry;
  e += carry;
  if (e <= 0 || e >= exp_max) return false;
  out = from_bits(sign | (u128(e) << frac_bits) | (mant & frac_mask));
  return true;
}

// x + y. The significands are held with 14 bits below them (the larger one's
// leading bit at 126); the smaller one's bits shifted out are kept as a
// sticky 1 in bit 0. When the exponents differ by 2 or more the difference
// keeps its leading bit at 125 or 126, so the rounding point (bit 14 or
// higher after normalising) lies far above the sticky bit, and the computed
// value and the exact one lie on the same side of every rounding boundary;
// when they differ by less, nothing is shifted out and the sum is exact
// before rounding.
inline real add(real x, real y) {
  const u128 sign_bit = u128(1) << 127;
  const u128 u0 = bits_of(x), u1 = bits_of(y);
  // Order by magnitude without a branch: the finite values' magnitudes order
  // as their bit patterns without the sign.
  const u128 swap = -static_cast<u128>((u0 & ~sign_bit) < (u1 & ~sign_bit));
  const u128 ux = u0 ^ ((u0 ^ u1) & swap), uy = u1 ^ ((u0 ^ u1) & swap);
  const u128 ay = uy & ~sign_bit;
  const int ex = exponent_of(ux), ey = exponent_of(uy);
  if (ex == exp_max || ex == 0) return x + y;  // infinity, NaN, or both tiny
  if (ay == 0) return from_bits(ux);           // x + 0 with x nonzero
  if (ey == 0) return x + y;                   // subnormal operand
  const int guard = 14;
  const u128 mx = ((ux & frac_mask) | hidden) << guard;
  u128 my = ((uy & frac_mask) | hidden) << guard;
  const int d = ex - ey;
  if (d >= 128) {
    my = 1;
  } else {
    const bool lost = (my & ((u128(1) << d) - 1)) != 0;
    my = (my >> d) | static_cast<u128>(lost);
  }
  // Opposite signs subtract: my negated in two's complement.
  const u128 neg = -static_cast<u128>(((ux ^ uy) >> 127) != 0);
  u128 m = mx + ((my ^ neg) - neg);  // below 2^128: both below 2^127
  if (m == 0) return from_bits(0);   // exact cancellation gives +0
  const int lz = leading_zeros(m);
  m <<= lz;  // leading bit at 127
  const int e = ex + 1 - lz;
  real out;
  const int drop = 127 - frac_bits;  // 15 bits below the significand
  const u128 rest_mask = (u128(1) << drop) - 1;
  if (!round_pack(ux & sign_bit, e, m >> drop, m & rest_mask, u128(1) << (drop - 1), out))
    return x + y;
  return out;
}

inline real sub(real x, real y) { return add(x, -y); }

// x * y: the 226-bit product of the significands from four 64 by 64-bit
// products, rounded once.
inline real mul(real x, real y) {
  const u128 ux = bits_of(x), uy = bits_of(y);
  const u128 sign_bit = u128(1) << 127;
  const int ex = exponent_of(ux), ey = exponent_of(uy);
  if (ex == 0 || ey == 0 || ex == exp_max || ey == exp_max) {
    // A zero times a finite value is a zero of the product's sign.
    const bool zx = (ux & ~sign_bit) == 0, zy = (uy & ~sign_bit) == 0;
    if ((zx && ey != exp_max) || (zy && ex != exp_max)) return from_bits((ux ^ uy) & sign_bit);
    return x * y;
  }
  const u128 mx = (ux & frac_mask) | hidden, my = (uy & frac_mask) | hidden;
  const auto xl = static_cast<std::uint64_t>(mx), xh = static_cast<std::uint64_t>(mx >> 64);
  const auto yl = static_cast<std::uint64_t>(my), yh = static_cast<std::uint64_t>(my >> 64);
  const u128 ll = u128(xl) * yl;
  const u128 mid = u128(xl) * yh + u128(xh) * yl;  // below 2^114
  const u128 lo = ll + (mid << 64);
  const u128 hi = u128(xh) * yh + (mid >> 64) + static_cast<u128>(lo < ll);
  // The product lies in [2^224, 2^226): hi holds its bits from 128 up.
  const int top = static_cast<int>(hi >> 97);
  const int shift = 112 + top;  // bits below the 113-bit significand
  const u128 mant = (hi << (128 - shift)) | (lo >> shift);
  const u128 rest = lo & ((u128(1) << shift) - 1);
  const int e = ex + ey - 16383 + top;
  real out;
  if (!round_pack((ux ^ uy) & sign_bit, e, mant, rest, u128(1) << (shift - 1), out)) return x * y;
  return out;
}

}  // namespace quad_detail

inline real radd(real x, real y) { return quad_detail::add(x, y); }
inline real rsub(real x, real y) { return quad_detail::sub(x, y); }
inline real rmul(real x, real y) { return quad_detail::mul(x, y); }

#else

inline real radd(real x, real y) { return x + y; }
inline real rsub(real x, real y) { return x - y; }
inline real rmul(real x, real y) { return x * y; }

#endif

// s + x * y with the product rounded before the sum (two roundings, as the
// plain expression gives; never fused).
inline real radd_mul(real s, real x, real y) { return radd(s, rmul(x, y)); }
inline real rsub_mul(real s, real x, real y) { return rsub(s, rmul(x, y)); }

}  // namespace vk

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
#include <immintrin.h>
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

// The arithmetic below works on pairs of 64-bit words with explicit carries:
// GCC keeps those in registers, where its unsigned __int128 sums of mixed
// widths go through memory.
[[gnu::always_inline]] inline unsigned char add_carry(unsigned char c, u64 a, u64 b, u64& sum) {
  unsigned long long r;
  c = _addcarry_u64(c, a, b, &r);
  sum = r;
  return c;
}

// hi:lo = a * b.
[[gnu::always_inline]] inline u64 mul_wide(u64 a, u64 b, u64& hi) {
  const u128 p = u128(a) * b;
  hi = static_cast<u64>(p >> 64);
  return static_cast<u64>(p);
}

// Packs the significand mh:ml (113 bits, its leading 1 at bit 48 of mh)
// rounded to nearest, ties to even, by its discarded bits: the low 15 bits
// of `low` (bit 14 the half, bits 13..0 sticky), with sign and biased
// exponent e in [1, 0x7ffd]. The leading 1 is added into the exponent
// field, so a significand that rounds up to 2^113 carries into the exponent.
[[gnu::always_inline]] inline words pack(u64 sign, int e, u64 mh, u64 ml, u64 low) {
  // Up when above half, or at half with an odd significand; without a
  // branch, since which way a value rounds is data-dependent.
  const u64 up = (low & 0x7fff) + (ml & 1) > 0x4000;
  const unsigned char c = add_carry(0, ml, up, ml);
  return {sign + (static_cast<u64>(e - 1) << 48) + mh + c, ml};
}

// Whether a biased exponent before rounding leaves the result normal after
// it: at least 1, and below the top binade (where rounding could carry to
// infinity; that binade goes to the general routine).
[[gnu::always_inline]] inline bool packable(int e) {
  return static_cast<unsigned>(e - 1) < exp_max - 2;
}

// x + y; false when an operand is not a finite normal number or zero, or
// the result is not normal or lies in the top binade (the general routine
// then answers).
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
  const u64 xm = x.hi & ~sign_bit, ym = y.hi & ~sign_bit;
  // |x| < |y| as 128-bit integers.
  const bool swap = xm < ym || (xm == ym && x.lo < y.lo);
  const words big = swap ? y : x, small = swap ? x : y;
  const int eb = exponent_of(big), es = exponent_of(small);
  if (__builtin_expect(!normal_exponent(eb), 0)) return false;  // infinity, NaN, or both tiny
  if (__builtin_expect(es == 0, 0)) {
    if (!is_zero(small)) return false;  // subnormal operand
    out = big;                          // x + 0 with x nonzero
    return true;
  }
  const int guard = 14;
  const u64 bh = (((big.hi & frac_hi) | hidden_hi) << guard) | (big.lo >> (64 - guard)),
            bl = big.lo << guard;
  u64 sh = (((small.hi & frac_hi) | hidden_hi) << guard) | (small.lo >> (64 - guard)),
      sl = small.lo << guard;
  const unsigned d = static_cast<unsigned>(eb - es);
  if (__builtin_expect(d <= guard, 1)) {
    sl = (sl >> d) | (sh << 1 << (63 - d));
    sh >>= d;
  } else if (d < 64) {
    const u64 lost = (sl << (64 - d)) != 0;
    sl = (sl >> d) | (sh << (64 - d)) | lost;
    sh >>= d;
  } else if (d < 128) {
    const u64 lost = (sl | (sh << 1 << (127 - d))) != 0;
    sl = (sh >> (d - 64)) | lost;
    sh = 0;
  } else {
    sh = 0;
    sl = 1;
  }
  // The difference as the sum with the two's complement, without a branch.
  const u64 sub = ((big.hi ^ small.hi) & sign_bit) >> 63, flip = -sub;
  u64 mh, ml;  // below 2^128
  add_carry(add_carry(static_cast<unsigned char>(sub), bl, sl ^ flip, ml), bh, sh ^ flip, mh);
  int lz;
  if (__builtin_expect(mh != 0, 1)) {
    lz = __builtin_clzll(mh);
    mh = (mh << lz) | (ml >> 1 >> (63 - lz));
    ml <<= lz;
  } else {
    if (ml == 0) {
      out = {0, 0};  // exact cancellation gives +0
      return true;
    }
    lz = 64 + __builtin_clzll(ml);
    mh = ml << (lz - 64);
    ml = 0;
  }
  const int e = eb + 1 - lz;
  if (__builtin_expect(!packable(e), 0)) return false;
  // Leading 1 at bit 63 of mh; the significand is the top 113 bits.
  out = pack(big.hi & sign_bit, e, mh >> 15, (mh << 49) | (ml >> 15), ml);
  return true;
}

// x * y for normal x and y with exponents ex and ey; false when the result
// is not normal or lies in the top binade.
//
// Both significands are shifted up by 15 (leading 1 at bit 127), so their
// 256-bit product p3..p0 has its leading 1 at bit 255 or 254; after a shift
// of one in the second case the rounded significand is its top 113 bits,
// the 15 bits under them decide the rounding, and any bit below those is a
// sticky 1 in the lowest of them.
[[gnu::always_inline]] inline bool mul_words(words x, words y, int ex, int ey, words& out) {
  const u64 xh = (((x.hi & frac_hi) | hidden_hi) << 15) | (x.lo >> 49), xl = x.lo << 15;
  const u64 yh = (((y.hi & frac_hi) | hidden_hi) << 15) | (y.lo >> 49), yl = y.lo << 15;
  u64 p3, p2, p1, lh1, hl1;
  const u64 p0 = mul_wide(xl, yl, p1);
  p2 = mul_wide(xh, yh, p3);
  const u64 lh0 = mul_wide(xl, yh, lh1), hl0 = mul_wide(xh, yl, hl1);
  add_carry(add_carry(add_carry(0, p1, lh0, p1), p2, lh1, p2), p3, 0, p3);
  add_carry(add_carry(add_carry(0, p1, hl0, p1), p2, hl1, p2), p3, 0, p3);
  const int top = static_cast<int>(p3 >> 63);  // leading 1 at bit 255
  const int e = ex + ey - 16383 + top;
  if (__builtin_expect(!packable(e), 0)) return false;
  // Leading 1 to bit 63 of th: shifted by one unless it is there already
  // (a select of two fixed shifts, cheaper than a shift by a variable).
  const u64 th = top != 0 ? p3 : (p3 << 1) | (p2 >> 63);
  const u64 tl = top != 0 ? p2 : (p2 << 1) | (p1 >> 63);
  const u64 sticky = (p1 | p0) != 0;  // p1's top bit may count twice: it is below the half
  out = pack((x.hi ^ y.hi) & sign_bit, e, th >> 15, (th << 49) | (tl >> 15), tl | sticky);
  return true;
}

// x + y, or x - y when `minus` (the general routine then gets x - y itself,
// so that a NaN y keeps its sign as in the plain expression).
template <bool minus = false>
[[gnu::always_inline]] inline real add(real x, real y) {
  words wy = split(y), out;
  if (minus) wy.hi ^= sign_bit;
  if (__builtin_expect(add_words(split(x), wy, out), 1)) return join(out);
  return minus ? x - y : x + y;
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

// s + x * y, or s - x * y when `minus`: two roundings, the product kept in
// integer registers between them. The difference negates the rounded
// product, not x, so that a NaN operand gives the plain expression's NaN.
template <bool minus>
[[gnu::always_inline]] inline real add_mul(real s, real x, real y) {
  const words wx = split(x), wy = split(y);
  const int ex = exponent_of(wx), ey = exponent_of(wy);
  words p, out;
  if (__builtin_expect(normal_exponent(ex) && normal_exponent(ey), 1) &&
      __builtin_expect(mul_words(wx, wy, ex, ey, p), 1)) {
    if (minus) p.hi ^= sign_bit;
    return add_words(split(s), p, out) ? join(out) : s + join(p);
  }
  if ((is_zero(wx) && ey != exp_max) || (is_zero(wy) && ex != exp_max))  // a zero product
    return add(s, join({(wx.hi ^ wy.hi ^ (minus ? sign_bit : 0)) & sign_bit, 0}));
  return minus ? s - x * y : s + x * y;
}

}  // namespace quad_detail

[[gnu::always_inline]] inline real radd(real x, real y) { return quad_detail::add(x, y); }
[[gnu::always_inline]] inline real rsub(real x, real y) { return quad_detail::add<true>(x, y); }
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
  return quad_detail::add_mul<false>(s, x, y);
}
[[gnu::always_inline]] inline real rsub_mul(real s, real x, real y) {
  return quad_detail::add_mul<true>(s, x, y);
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

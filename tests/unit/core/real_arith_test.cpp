// The inline sum, difference and product of the kernels give the same bits
// as the compiler's own operators (in binary128 the library's software
// routines), on the cases where rounding is delicate and on random operands.
#include "engine/core/real_arith.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/real_format.hpp"

namespace {

using vk::real;

bool same_bits(real a, real b) {
  if (a != a && b != b) return true;  // any NaN for a NaN
  unsigned char x[sizeof(real)], y[sizeof(real)];
  std::memcpy(x, &a, sizeof a);
  std::memcpy(y, &b, sizeof b);
  return std::memcmp(x, y, sizeof x) == 0;
}

// Checks the operations both ways round, and the product-and-sum with c;
// returns a description of the first mismatch, empty when all agree.
std::string mismatch(real a, real b, real c = 1) {
  const real pairs[][2] = {{a, b}, {b, a}};
  for (const auto& p : pairs) {
    const real x = p[0], y = p[1];
    const char* op = nullptr;
    if (!same_bits(vk::radd(x, y), x + y))
      op = "+";
    else if (!same_bits(vk::rsub(x, y), x - y))
      op = "-";
    else if (!same_bits(vk::rmul(x, y), x * y))
      op = "*";
    else if (!same_bits(vk::radd_mul(x, y, c), x + y * c))
      op = "+*";
    else if (!same_bits(vk::rsub_mul(x, y, c), x - y * c))
      op = "-*";
    if (op == nullptr && vk::rdiffer(x, y) != (x != y)) op = "!=";
    if (op != nullptr)
      return vk::format_real(x, 'e', 40) + " " + op + " " + vk::format_real(y, 'e', 40) + " (c " +
             vk::format_real(c, 'e', 40) + ")";
  }
  return {};
}

// std::numeric_limits knows nothing of __float128: the build's constants.
const real eps = vk::machine().epsilon, tiny = vk::machine().tiny, huge = vk::machine().huge;

int exponent_of(real x) {
  int e = 0;
  vk::frexp(x, &e);
  return e;
}

TEST(RealArith, AgreesWithTheOperatorsOnBoundaryCases) {
  volatile real zero = 0;
  const real inf = 1 / zero, nan = inf - inf;
  const real values[] = {
      0,
      -zero,
      1,
      -1,
      2,
      VK_R(0.5),
      VK_R(0.1),
      -VK_R(3.0),
      1 + eps,
      1 - eps / 2,
      1 + eps / 2,
      1 + 3 * eps / 2,  // ties at 1 and one ulp up
      eps / 2,
      eps / 4,
      eps * eps,
      3 * eps / 4,  // far below 1's last bit
      tiny,
      -tiny,
      tiny * (1 + eps),
      tiny * eps,
      tiny / 2,
      huge,
      -huge,
      huge / 2,
      huge * (1 - eps),
      inf,
      -inf,
      nan,
      // Pairs whose sum or product lies just above a tie, by one bit far
      // below the last place (binary128): rounding must see that bit.
      1 + vk::ldexp(real(1), -2) + vk::ldexp(real(1), -72),
      1 + vk::ldexp(real(1), -111),
      1 + vk::ldexp(real(1), -15),
      vk::ldexp(1 + vk::ldexp(real(1), -98) + vk::ldexp(real(1), -112), -15),
  };
  for (real a : values)
    for (real b : values)
      for (real c : {real(1), -eps, huge, tiny, nan}) EXPECT_EQ(mismatch(a, b, c), "");
}

TEST(RealArith, AgreesWithTheOperatorsOnRandomOperands) {
  if (!vk::quad_build) GTEST_SKIP() << "binary64 uses the hardware operations themselves";
  std::mt19937_64 gen(20261217);
  const int max_exp = exponent_of(huge), min_exp = exponent_of(tiny);
  const int bits = 1 - exponent_of(eps);  // of the significand, the leading one included
  // Random significand bits scaled to 2^e: the unit in the last place then
  // carries a random bit, as in data.
  auto draw = [&](int lo, int hi) {
    real m = 1;
    real step = VK_R(0.5);
    for (int i = 0; i < bits - 1; ++i, step /= 2)
      if (gen() & 1) m += step;
    const int e = lo + static_cast<int>(gen() % static_cast<std::uint64_t>(hi - lo + 1));
    return ((gen() & 1) != 0 ? -1 : 1) * vk::ldexp(m, e);
  };
  // Significands of a few bits: sums and products that fall exactly halfway.
  auto short_value = [&](int e) {
    const real m = 1 + static_cast<real>(gen() % 256) / 256;
    return ((gen() & 1) != 0 ? -1 : 1) * vk::ldexp(m, e);
  };
  for (int i = 0; i < 200000; ++i) {
    real a = 0, b = 0;
    switch (i % 5) {
      case 0:  // exponents of data, within reach of each other
        a = draw(-40, 40);
        b = draw(-40, 40);
        break;
      case 1: {  // one shifted out almost or entirely
        const int e = static_cast<int>(gen() % 60) - 30;
        a = draw(e, e);
        b = draw(e - 130, e - 100);
        break;
      }
      case 2:  // near cancellation: b a few last bits away from -a
        a = draw(-5, 5);
        b = -a * (1 + static_cast<real>(static_cast<int>(gen() % 2001) - 1000) * eps);
        break;
      case 3: {
        const int e = static_cast<int>(gen() % 40) - 20;
        a = short_value(e);
        // Half the last place of a, now and then with a bit far below it that
        // an operation without a sticky bit would lose.
        b = short_value(e - bits + 5 - static_cast<int>(gen() % 12)) *
            (gen() % 2 == 0 ? 1 : 1 + vk::ldexp(real(1), -40));
        break;
      }
      default:  // the ends of the range: overflow, subnormal results
        a = draw(max_exp - 20, max_exp - 1);
        b = (gen() & 1) != 0 ? draw(-10, 20) : draw(min_exp - 20, min_exp + 20);
    }
    // c near 1 keeps the product-and-sum as delicate as the sum itself.
    const real c = (gen() & 1) != 0 ? draw(-1, 0) : draw(-40, 40);
    ASSERT_EQ(mismatch(a, b, c), "") << "case " << i;
  }
}

#if VK_QUAD
// The differential test in binary128: bit patterns, not values, so that
// every class of operand comes up (zeros of both signs, subnormals,
// infinities, NaNs, the top and bottom binades), with significands of all
// ones or of a few bits (ties), operands a few units from each other or from
// their negatives (cancellations), exponents apart by every shift up to 130
// (sticky bits), products at the edges of overflow and underflow, and sums
// s + a * b whose s nearly cancels the rounded product. Every result must be
// the plain operators' bits, NaNs included.
using u64 = std::uint64_t;

real join_bits(u64 hi, u64 lo) {
  static_assert(sizeof(real) == 16);
  const u64 w[2] = {lo, hi};  // x86-64: the low word first
  real r;
  std::memcpy(&r, w, sizeof r);
  return r;
}

void split_bits(real x, u64& hi, u64& lo) {
  u64 w[2];
  std::memcpy(w, &x, sizeof x);
  lo = w[0];
  hi = w[1];
}

std::string hex(real x) {
  u64 hi, lo;
  split_bits(x, hi, lo);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(hi),
                static_cast<unsigned long long>(lo));
  return buf;
}

// Random binary128 bit patterns for the differential test: words hi, lo.
struct pattern_source {
  std::mt19937_64 gen;
  explicit pattern_source(u64 seed) : gen(seed) {}
  u64 bits() { return gen(); }
  unsigned below(unsigned n) { return static_cast<unsigned>(gen() % n); }
  // A biased exponent: anywhere, or at an edge of the classes.
  unsigned exponent() {
    static constexpr unsigned edges[] = {0, 1, 2, 3, 0x7ffc, 0x7ffd, 0x7ffe, 0x7fff};
    switch (below(4)) {
      case 0:
        return below(0x8000);
      case 1:
        return below(2) != 0 ? edges[below(8)] : below(0x8000);
      default:
        return 16383 - 60 + below(121);  // the exponents of data
    }
  }
  // 112 fraction bits: random, all ones, all zeros, a few leading bits
  // (sums and products that fall on a tie), runs of ones or zeros.
  void fraction(u64& hi, u64& lo) {
    const u64 m48 = (u64(1) << 48) - 1;
    hi = bits() & m48;
    lo = bits();
    switch (below(8)) {
      case 0:
        hi = m48;
        lo = ~u64(0);
        break;
      case 1:
        hi = 0;
        lo = 0;
        break;
      case 2:
      case 3: {  // only the top k bits may be set
        const unsigned k = below(113);
        if (k <= 48) {
          hi &= ~(m48 >> k) & m48;
          lo = 0;
        } else
          lo &= k == 112 ? ~u64(0) : ~(~u64(0) >> (k - 48));
        break;
      }
      case 4:
        lo |= ~u64(0) >> below(64);
        break;  // low run of ones
      case 5:
        lo &= ~u64(0) << below(64);
        break;  // low run of zeros
      default:
        break;
    }
  }
  void value(u64& hi, u64& lo, unsigned e) {
    fraction(hi, lo);
    hi |= (static_cast<u64>(e & 0x7fff) << 48) | (bits() & (u64(1) << 63));
  }
  void value(u64& hi, u64& lo) {
    if (below(16) == 0) {
      hi = bits();
      lo = bits();
      return;
    }  // any pattern
    value(hi, lo, exponent());
  }
};

// Operands a, b and a third s for the product-and-sum: patterns, then one
// of them tied to another.
void make_case(pattern_source& src, unsigned i, real& s, real& a, real& b) {
  u64 ah, al, bh, bl, sh, sl;
  src.value(ah, al);
  src.value(bh, bl);
  const unsigned ea = (ah >> 48) & 0x7fff;
  auto nudge = [&](u64& hi, u64& lo) {  // a few units up or down
    const u64 d = src.bits() >> (40 + src.below(24));
    const u64 old = lo;
    if (src.below(2) != 0) {
      lo += d;
      hi += lo < old;
    } else {
      lo -= d;
      hi -= lo > old;
    }
  };
  switch (i % 4) {
    case 1:  // b within a few units of a or -a, or of half or twice it
      bh = ah ^ (src.bits() & (u64(1) << 63));
      bl = al;
      nudge(bh, bl);
      if (src.below(3) == 0) bh += (src.below(2) != 0 ? 1 : -1) * (u64(1) << 48);
      break;
    case 2:  // exponents apart by 0 to 130: shifts, sticky bits, ties
      bh = (bh & ~(u64(0x7fff) << 48)) | (static_cast<u64>((ea - src.below(131)) & 0x7fff) << 48);
      break;
    case 3: {  // a product near the edge of overflow or underflow
      const unsigned target = src.below(2) != 0 ? 0x7ffe - src.below(4) : src.below(4);
      const unsigned eb = (target + 16383 - ea + 2 - src.below(5)) & 0x7fff;
      bh = (bh & ~(u64(0x7fff) << 48)) | (static_cast<u64>(eb) << 48);
      break;
    }
    default:
      break;
  }
  a = join_bits(ah, al);
  b = join_bits(bh, bl);
  // s: a pattern, or the rounded product (either sign, nudged) for the
  // cancellations of s + a * b, or the product scaled by 2^-d.
  src.value(sh, sl);
  const real p = a * b;
  u64 ph, pl;
  split_bits(p, ph, pl);
  switch (src.below(3)) {
    case 0:
      sh = ph ^ (src.bits() & (u64(1) << 63));
      sl = pl;
      nudge(sh, sl);
      break;
    case 1:
      sh = (sh & ~(u64(0x7fff) << 48)) |
           (static_cast<u64>((((ph >> 48) & 0x7fff) + 20 - src.below(140)) & 0x7fff) << 48);
      break;
    default:
      break;
  }
  s = join_bits(sh, sl);
}

TEST(RealArith, GivesTheOperatorsBitsOnEveryClassOfPattern) {
  pattern_source src(20261219);
  int failures = 0;
  for (unsigned i = 0; i < 1500000 && failures < 10; ++i) {
    real s = 0, a = 0, b = 0;
    make_case(src, i, s, a, b);
    const real got[] = {vk::radd(a, b), vk::rsub(a, b), vk::rmul(a, b), vk::radd_mul(s, a, b),
                        vk::rsub_mul(s, a, b)};
    const real want[] = {a + b, a - b, a * b, s + a * b, s - a * b};
    static const char* const ops[] = {"a + b", "a - b", "a * b", "s + a * b", "s - a * b"};
    for (int k = 0; k < 5; ++k)
      if (std::memcmp(&got[k], &want[k], sizeof(real)) != 0) {
        ADD_FAILURE() << ops[k] << " with a " << hex(a) << " b " << hex(b) << " s " << hex(s)
                      << ": " << hex(got[k]) << " against " << hex(want[k]);
        ++failures;
      }
  }
}

#endif  // VK_QUAD

// The square root gives the library's bits: random significands over the
// whole range (both parities of the exponent, the ends of binary64's range
// and beyond it), arguments in [1, 2] as QL's are, exact squares and the
// numbers a unit either side of them, and the values left to the library
// (zeros, negatives, subnormals, infinities, NaN).
TEST(RealArith, SquareRootGivesTheLibrarysBits) {
  std::mt19937_64 gen(20261218);
  const int max_exp = exponent_of(huge), min_exp = exponent_of(tiny);
  const int bits = 1 - exponent_of(eps);
  auto draw = [&](int lo, int hi) {
    real m = 1;
    real step = VK_R(0.5);
    for (int i = 0; i < bits - 1; ++i, step /= 2)
      if (gen() & 1) m += step;
    return vk::ldexp(m, lo + static_cast<int>(gen() % static_cast<std::uint64_t>(hi - lo + 1)));
  };
  // The number a unit above (by 1) or below (by -1) x > 0.
  auto next_to = [](real x, int by) {
    using bits_type = std::conditional_t<sizeof(real) == 16, unsigned __int128, std::uint64_t>;
    bits_type b;
    std::memcpy(&b, &x, sizeof b);
    b = by > 0 ? b + 1 : b - 1;
    std::memcpy(&x, &b, sizeof b);
    return x;
  };
  auto check = [](real x) {
    const real got = vk::rsqrt(x), want = vk::sqrt(x);
    return same_bits(got, want)
               ? std::string()
               : vk::format_real(x, 'e', 40) + " gives " + vk::format_real(got, 'e', 40) +
                     " against " + vk::format_real(want, 'e', 40);
  };
  const real nan = huge * 4 - huge * 4;
  const real dbl_min = vk::ldexp(real(1), -1022),
             dbl_max = vk::ldexp(2 - vk::ldexp(real(1), -52), 1023);
  for (const real x : {real(0),
                       -real(0),
                       real(1),
                       real(2),
                       real(4),
                       -real(1),
                       tiny,
                       tiny / 4,
                       huge,
                       huge * 4,
                       -huge * 4,
                       nan,
                       eps,
                       1 - eps / 2,
                       1 + eps,
                       dbl_min,
                       next_to(dbl_min, 1),
                       next_to(dbl_min, -1),
                       dbl_max,
                       next_to(dbl_max, 1),
                       next_to(dbl_max, -1),
                       vk::ldexp(real(1), 1023),
                       next_to(vk::ldexp(real(1), 1023), -1)})
    EXPECT_EQ(check(x), "");
  for (int i = 0; i < 400000; ++i) {
    real x = 0;
    switch (i % 4) {
      case 0:
        x = draw(min_exp - 1, max_exp - 1);
        break;
      case 1:
        x = draw(-1100, 1100);
        break;
      case 2:
        x = draw(0, 0);
        break;
      default: {  // an exact square, or a unit either side of it
        const real k = static_cast<real>(gen() >> (8 + gen() % 50));
        x = vk::ldexp(k * k, static_cast<int>(gen() % 200) - 100);
        if (i % 3 != 0) x = next_to(x, i % 3 == 1 ? 1 : -1);
      }
    }
    ASSERT_EQ(check(x), "") << "case " << i;
  }
}

TEST(RealArith, ProductAndSumOfTheKernelsRoundTwice) {
  // radd_mul is s + (x * y) with the product rounded first, as the plain
  // expression evaluates, never one fused rounding.
  const real x = 1 + eps, s = -(1 + 2 * eps);
  EXPECT_TRUE(same_bits(vk::radd_mul(s, x, x), s + x * x));
  EXPECT_EQ(vk::radd_mul(s, x, x), 0);  // the fused value would be eps^2
  EXPECT_TRUE(same_bits(vk::rsub_mul(-s, x, x), -s - x * x));
}

}  // namespace

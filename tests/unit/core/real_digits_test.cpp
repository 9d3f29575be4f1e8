// The exact digit generator behind the exponent forms, the round-trip text
// and G editing: every text must be the one the C library writes for the
// same value and precision (printf in binary64, quadmath_snprintf in
// binary128), over hard values and a large random sample of bit patterns.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/real_format.hpp"
#if VK_QUAD
#include <quadmath.h>
#endif

namespace {

using vk::real;

std::string library_text(real x, char conv, int prec) {
  char buf[512];
#if VK_QUAD
  const char fmt[] = {'%', '.', '*', 'Q', conv, '\0'};
  quadmath_snprintf(buf, sizeof buf, fmt, prec, x);
#else
  const char fmt[] = {'%', '.', '*', conv, '\0'};
  std::snprintf(buf, sizeof buf, fmt, prec, x);
#endif
  return buf;
}

// A real from random bits: any sign, any finite exponent, any significand.
real from_bits(std::uint64_t a, std::uint64_t b) {
#if VK_QUAD
  unsigned __int128 bits = (static_cast<unsigned __int128>(a) << 64) | b;
  real x;
  std::memcpy(&x, &bits, sizeof x);
#else
  (void)b;
  double x;
  std::memcpy(&x, &a, sizeof x);
#endif
  return x;
}

// The neighbour of a positive x one unit in the last place up (+1) or down.
real neighbour(real x, int d) {
#if VK_QUAD
  unsigned __int128 bits;
#else
  std::uint64_t bits;
#endif
  std::memcpy(&bits, &x, sizeof x);
  bits = d > 0 ? bits + 1 : bits - 1;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

std::uint64_t next(std::uint64_t& s) {
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  return s;
}

// The values where a digit generator goes wrong: subnormals and the ends of
// the range, powers of ten and their neighbours, halfway cases at several
// precisions, values that round up to the next power of ten, negative zero.
std::vector<real> hard_values() {
  std::vector<real> v = {VK_R(0.0), -VK_R(0.0), VK_R(0.5), VK_R(1.5), VK_R(2.5), -VK_R(2.5),
                         VK_R(0.125), VK_R(0.95), VK_R(9.5), VK_R(99.5), VK_R(0.1), VK_R(1.0) / 3,
                         // A tie at the 17th digit (digits 12345678901234512.5) and its mirror.
                         VK_R(123456789012345.125), VK_R(123456789012345.375),
                         // Ties at the 7th digit, as G15.7 rounds them.
                         VK_R(1234567.5), VK_R(1234568.5), VK_R(0.12345675), VK_R(999999.95),
                         VK_R(9.9999999999999999e5), VK_R(0.99999999999999999), VK_R(1e22),
                         VK_R(1e23), VK_R(9.9999999e22), VK_R(5e-324), VK_R(1e-300), VK_R(1e300),
                         VK_R(4.9406564584124654e-324), VK_R(2.2250738585072009e-308),
                         VK_R(2.2250738585072014e-308), VK_R(1.7976931348623157e308),
                         VK_R(-99999.0), VK_R(8.4743370000000002), VK_R(24.901324), VK_R(1e17),
                         VK_R(1e38), VK_R(3.4e38)};
#if VK_QUAD
  for (real x : {FLT128_MIN, FLT128_MAX, FLT128_DENORM_MIN, FLT128_EPSILON}) v.push_back(x);
#endif
  for (int k = -60; k <= 60; ++k) {
    const real p = vk::pow(real(10), real(k));
    v.push_back(p);
    v.push_back(neighbour(p, -1));
    v.push_back(neighbour(p, 1));
  }
  for (int k = -1074; k <= 1023; k += 7) v.push_back(vk::ldexp(real(1), k));
  return v;
}

TEST(ExactDigits, HardValuesMatchTheLibrary) {
  for (real x : hard_values())
    for (real y : {x, -x})
      for (int prec : {0, 1, 5, 6, 15, 16, 17, 20, 33, 35}) {
        for (char conv : {'e', 'E'})
          EXPECT_EQ(vk::format_real(y, conv, prec), library_text(y, conv, prec))
              << conv << prec << " of " << library_text(y, 'e', 40);
      }
}

TEST(ExactDigits, RoundTripTextMatchesTheLibraryOverRandomBits) {
  const int p = vk::roundtrip_digits() - 1;
  std::uint64_t s = 88172645463325252ULL;
  int checked = 0, differ = 0;
  std::string appended;
  const int samples = vk::quad_build ? 60000 : 300000;
  for (int i = 0; i < samples; ++i) {
    real x = from_bits(next(s), next(s));
    // Every other value brought within 2^-200 to 2^200, where data lie.
    if (i % 2 == 0 && vk::isfinite(x) && x != 0) {
      int e;
      x = vk::ldexp(vk::frexp(x, &e), static_cast<int>(next(s) % 401) - 200);
    }
    if (!vk::isfinite(x)) continue;
    ++checked;
    const std::string want = library_text(x, 'E', p);
    appended.clear();
    vk::append_roundtrip(appended, x);
    if ((vk::format_roundtrip(x) != want || appended != want) && differ++ < 5)
      ADD_FAILURE() << want << " got " << vk::format_roundtrip(x);
  }
  EXPECT_GT(checked, samples * 4 / 5);
  EXPECT_EQ(differ, 0);
}

// Data values as data files hold them: a few decimals, a moderate range.
TEST(ExactDigits, ShortDecimalsMatchTheLibraryAtEveryPrecision) {
  std::uint64_t s = 1234567;
  int differ = 0;
  for (int i = 0; i < 100000; ++i) {
    const int decimals = static_cast<int>(next(s) % 9);
    const real x = static_cast<real>(static_cast<std::int64_t>(next(s) % 2000000001) - 1000000000) /
                   vk::pow(real(10), real(decimals));
    for (int prec : {6, 14, 16, 35}) {
      const std::string want = library_text(x, 'E', prec);
      if (vk::format_real(x, 'E', prec) != want && differ++ < 5) ADD_FAILURE() << want;
    }
  }
  EXPECT_EQ(differ, 0);
}

TEST(ExactDigits, SignificantDigitsAndExponent) {
  struct Case {
    real value;
    int n;
    const char* digits;
    int exponent;
  } cases[] = {
      {VK_R(123456789012345.125), 17, "12345678901234512", 14},  // tie to even
      {VK_R(123456789012345.375), 17, "12345678901234538", 14},
      {VK_R(999999.95), 6, "100000", 6},  // carries to the next power of ten
      {VK_R(0.0001234), 3, "123", -4},
      {-VK_R(2.5), 1, "2", 0},
      {VK_R(3.5), 1, "4", 0},
  };
  for (const Case& c : cases) {
    char digits[40] = {};
    const int k = vk::significant_digits(c.value, c.n, digits);
    EXPECT_EQ(std::string(digits, static_cast<std::size_t>(c.n)), c.digits);
    EXPECT_EQ(k, c.exponent);
  }
}

}  // namespace

// Modular powers, the extended gcd of a list and the primality test of the
// primes and key demonstration.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/commands/games/games.hpp"

namespace {

TEST(PrimeArithmetic, ModularPowers) {
  struct row {
    std::int64_t m, e, n, want;
  };
  // The last two need more than 64 bits for their products (python pow).
  for (const row& r :
       std::vector<row>{{2, 10, 1000, 24},
                        {7, 1, 5, 2},
                        {97, 5, 8881, 97LL * 97 * 97 * 97 * 97 % 8881},
                        {123456789, 65537, 4294967291LL, 3923696565LL},
                        {987654321987LL, 1000003, 9223372036854775783LL, 2251772932582466737LL}})
    EXPECT_EQ(vk::MODPOW(r.m, r.e, r.n), r.want) << r.m << "^" << r.e << " mod " << r.n;
}

TEST(PrimeArithmetic, GcdOfAListWithMultipliers) {
  {
    std::int64_t a[2] = {5, 12}, z[2], g;
    vk::GCDN(2, a, z, g);
    EXPECT_EQ(g, 1);
    EXPECT_EQ(z[0], 5);
    EXPECT_EQ(z[1], -2);
  }
  {
    std::int64_t a[2] = {0, 0}, z[2], g = 7;
    vk::GCDN(2, a, z, g);
    EXPECT_EQ(g, 0);
  }
  // The multipliers refer to the values as given, signs and zeros included.
  for (const std::vector<std::int64_t>& given :
       {std::vector<std::int64_t>{6, 10, 15}, {0, -12, 18}, {-8, 0, 20, 6}, {14, 21}}) {
    std::vector<std::int64_t> a(given), z(given.size());
    std::int64_t g = 0;
    vk::GCDN(static_cast<int>(a.size()), a.data(), z.data(), g);
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < given.size(); ++i) sum += z[i] * given[i];
    EXPECT_EQ(sum, g);
    for (std::int64_t v : given) EXPECT_EQ(v % g, 0);
  }
}

TEST(PrimeArithmetic, PrimalityWithoutPrinting) {
  for (std::int64_t p : {2, 3, 5, 97, 1009, 7919}) EXPECT_TRUE(vk::PRIMFP(p)) << p;
  for (std::int64_t c : {1, 4, 9, 91, 561, 1001}) EXPECT_FALSE(vk::PRIMFP(c)) << c;
  EXPECT_FALSE(vk::PRIMFP(0));
}

}  // namespace

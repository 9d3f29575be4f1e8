// The binary128 exponential of the evaluator: within 0.53 units in the last
// place of the exact value (mpmath at 400 bits) at the edges of its argument
// reduction and across the exponent range, and within one unit of the
// library's exponential on a sweep of arguments.
#include "engine/core/real_exp.hpp"

#include <gtest/gtest.h>

#include <random>

#include "engine/core/real_format.hpp"

namespace {

using vk::real;

#if VK_QUAD
// x, and e^x as the nearest binary128 number and the nearest one to what it
// leaves (mpmath at 400 bits; the arguments are binary128 numbers).
// clang-format off
struct exp_case {
  real x, hi, lo;
};
const exp_case exp_cases[] = {
      {0x1.4484bfeebc29f863424b06f3529ap-100Q, 0x1.0000000000000000000000001448p+0Q, 0x1.2ffbaf0a7e18d092c1bcd7dd4095p-114Q},
      {-0x1.1b578c96db19a85fcd6f18aafa1bp-65Q, 0x1.fffffffffffffffee4a8736924e6p-1Q, 0x1.5e8203de4c1a7bbcfe3d9536b929p-115Q},
      {0x1.3333333333333333333333333333p-2Q, 0x1.599058c8c1a95a45baa7e1479369p+0Q, -0x1.9cf7f19fabdd78a6625263cfeb0bp-115Q},
      {-0x1.0000000000000000000000000000p+0Q, 0x1.78b56362cef37c6aeb7b1e0a4154p-2Q, -0x1.bc8959fe9552a4e23333f6d18bd7p-118Q},
      {0x1.0000000000000000000000000000p+0Q, 0x1.5bf0a8b1457695355fb8ac404e7ap+1Q, 0x1.e78ec5ce2c1e7169b4ad4f09b209p-113Q},
      {-0x1.599999999999999999999999999ap+1Q, 0x1.13461675400c29f851bf2e96948ep-4Q, 0x1.4fadb1d134ea7cb23cd51332bd67p-118Q},
      {0x1.62e42fefa39ef35793c7673007e6p-7Q, 0x1.02c9a3e778060ee6f7caca4f7a2ap+0Q, -0x1.07c45ecefa01dcec5886c49e3303p-114Q},
      {-0x1.62e42fefa39ef35793c7673007e6p-7Q, 0x1.fa7c1819e90d82e90a7e74b263c2p-1Q, -0x1.221d61fbcc2eafb1af61ec106fe4p-116Q},
      {0x1.e7ee66a462c843e080f833ca42abp-4Q, 0x1.2062ebd4cd9e2dd7cd5658e1697ap+0Q, -0x1.325f4334db77b2c8cf842ca08681p-114Q},
      {0x1.5241a207ab875411c5612e46e06ep-1Q, 0x1.efa1e213efb4f5f428245c719b73p+0Q, -0x1.34f2e2c0661ed974fb947922b4f7p-115Q},
      {0x1.5000000000000000000000000000p+3Q, 0x1.1bb7015e84d3b37838832779b72ap+15Q, 0x1.63e9ff65a8fa73b4d0e38940a594p-99Q},
      {-0x1.9100000000000000000000000000p+6Q, 0x1.4acd31e167ebadc32b25fd3fa73ap-145Q, -0x1.bc4f78c8afc0322dc89f07b84352p-259Q},
      {0x1.62e3d70a3d70a3d70a3d70a3d70ap+9Q, 0x1.fe9ce5c4c53a98244a6854610e45p+1023Q, 0x1.3a002381a39949f28b8036178597p+908Q},
      {-0x1.7490a3d70a3d70a3d70a3d70a3d7p+9Q, 0x1.00d34e97025db14872ff0e78dfcap-1075Q, 0x1.2b662f0a28ed6b860f1e993e3351p-1191Q},
      {0x1.b0193f7ced916872b020c49ba5e3p+11Q, 0x1.10ec2b1aebe358055cc082f30038p+4987Q, 0x1.1561b58ea5ec473a64bf46ffe3b2p+4873Q},
      {-0x1.62e42fefa39ef35793c759e7d8d8p-1Q, 0x1.0000000000000000000006a41787p-1Q, -0x1.2a17e1979b31aa2795c71400237ap-118Q},
      {0x1.fffc000000000000000000000000p+12Q, 0x1.2579fc4598ec707f1e7df190f61bp+11818Q, -0x1.1b262dc8b33dd93420442b554656p+11704Q},
      {-0x1.fffc000000000000000000000000p+12Q, 0x1.be9e4dd0caecdcb6ae92fe180c8fp-11819Q, -0x1.12ec344a9636b216cb69a1ff3bedp-11933Q},
      {0x1.16a5208d5692d8072fe5c8096ffap-2Q, 0x1.500f8885033c06cebbe771efe2a2p+0Q, -0x1.45bb3127bbe8825087d3ea1e5517p-114Q},
      {-0x1.9fe343d5902a710854a68cff305ap-4Q, 0x1.ce90edd8b3b3ccf9fd06cb76450fp-1Q, 0x1.15ae9e1eecd01ab2b1e7888cfab4p-117Q},
};
// clang-format on

// One unit in the last place of v (positive, normal).
real ulp(real v) {
  int e = 0;
  vk::frexp(v, &e);
  return vk::ldexp(VK_R(1.0), e - 113);
}
#endif

}  // namespace

TEST(RealExp, WithinHalfAUnitAndAHairOfTheExactValue) {
#if VK_QUAD
  for (const auto& c : exp_cases) {
    const real got = vk::rexp(c.x);
    // (got - hi) is exact: the two are within a few units of each other.
    const real err = vk::fabs((got - c.hi) - c.lo) / ulp(c.hi);
    EXPECT_LE(err, VK_R(0.53)) << vk::format_roundtrip(c.x) << " got " << vk::format_roundtrip(got);
  }
  // From 2^13 on the library answers, to overflow and zero.
  EXPECT_EQ(vk::rexp(VK_R(10999.5)), vk::exp(VK_R(10999.5)));
  EXPECT_TRUE(vk::isinf(vk::rexp(VK_R(20000.0))));
  EXPECT_EQ(vk::rexp(VK_R(-20000.0)), 0);
  EXPECT_TRUE(vk::isnan(vk::rexp(vk::sqrt(VK_R(-1.0)))));
  EXPECT_EQ(vk::rexp(VK_R(0.0)), 1);
#else
  GTEST_SKIP() << "binary64 uses the library's exp itself";
#endif
}

TEST(RealExp, AgreesWithTheLibraryToOneUnit) {
#if VK_QUAD
  std::mt19937_64 gen(20261218);
  std::uniform_real_distribution<double> wide(-700.0, 700.0), narrow(-1.0, 1.0);
  int far = 0;
  for (int i = 0; i < 20000; ++i) {
    // A binary128 argument with bits below binary64's.
    const real x = static_cast<real>(i % 2 ? wide(gen) : narrow(gen)) *
                   (1 + static_cast<real>(narrow(gen)) * VK_R(1e-20));
    const real want = vk::exp(x), got = vk::rexp(x);
    if (vk::fabs(got - want) > ulp(want)) ++far;
  }
  EXPECT_EQ(far, 0);
#else
  GTEST_SKIP() << "binary64 uses the library's exp itself";
#endif
}

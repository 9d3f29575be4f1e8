#include "engine/numlib/random_numbers.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/records.hpp"
#include "engine/numlib/distributions.hpp"
#include "reference_tables.hpp"

using namespace vk;

namespace {

std::vector<real> draws(real seed, int count) {
  std::vector<real> v;
  v.push_back(FRAND(seed));
  for (int i = 1; i < count; ++i) v.push_back(FRAND(VK_R(0.0)));
  return v;
}

// SET RANLEVEL 1..6 chooses the lag.
constexpr int lags[6] = {22, 60, 63, 127, 153, 532};

class RandomNumbers : public ::testing::Test {
 protected:
  void SetUp() override { rancom_reset(); }
  void TearDown() override { rancom_reset(); }
};

}  // namespace

TEST_F(RandomNumbers, MantissaMeasuredFromTheRealType) {
  EXPECT_EQ(RANCOM.IW, -1);
  EXPECT_EQ(RANCOM.R1, 2);
  EXPECT_EQ(RANCOM.U1, -1);
  FRAND(VK_R(1.0));
  const rancom_t& r = RANCOM;
  EXPECT_EQ(r.IW, quad_build ? 113 : 53);
  EXPECT_EQ(r.IKT, (r.IW - 1) / 12);
  EXPECT_EQ(r.IID, 256);  // R = 5 in both builds
  EXPECT_EQ(r.RMC, vk::ldexp(VK_R(1.0), -5));
  EXPECT_EQ(r.RM, vk::ldexp(VK_R(1.0), -12));
}

TEST_F(RandomNumbers, StreamMatchesExactModel) {
  // Stored values from an exact rational model of the generator; every
  // value is a dyadic fraction of at most B bits, so they must agree exactly.
  std::ifstream in(std::string(VK_TEST_DATA_DIR) + "/numlib_dist/random_stream.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    int bits, lag, seed, n;
    std::string text;
    w >> bits >> lag >> seed >> n >> text;
    if (bits != (quad_build ? 113 : 53)) continue;
    real want;
    ASSERT_TRUE(parse_real(text, want));
    rancom_reset();
    RANCOM.I127 = lag;
    const std::vector<real> s = draws(static_cast<real>(seed), n);
    EXPECT_EQ(s.back(), want) << "lag " << lag << " seed " << seed << " n " << n;
    ++checked;
  }
  EXPECT_EQ(checked, 14);
}

TEST_F(RandomNumbers, SeedsThatStartTheSameStream) {
  struct pair {
    real a, b;
  };
  // m = (|s| mod 8190) + 1 from the integer part of the seed.
  const pair same[] = {{VK_R(8190.0), VK_R(16380.0)},
                       {VK_R(1.0), VK_R(8191.0)},
                       {VK_R(-5.0), VK_R(5.0)},
                       {VK_R(2.9), VK_R(2.0)},
                       {VK_R(-2.9), VK_R(2.0)}};
  for (const pair& p : same) {
    const std::vector<real> a = draws(p.a, 50);
    const std::vector<real> b = draws(p.b, 50);
    EXPECT_EQ(a, b) << testref::show(p.a) << " " << testref::show(p.b);
  }
  // The first call of a run with seed 0 starts the stream of seed 8190.
  rancom_reset();
  const std::vector<real> first = draws(VK_R(0.0), 50);
  EXPECT_EQ(first, draws(VK_R(8190.0), 50));
  EXPECT_NE(draws(VK_R(1.0), 5), draws(VK_R(2.0), 5));
  // A last value of 1 or more forces reseeding even with seed 0.
  draws(VK_R(7.0), 3);
  RANCOM.R1 = 1;
  const real restarted = FRAND(VK_R(0.0));
  EXPECT_EQ(restarted, draws(VK_R(8190.0), 1)[0]);
}

TEST_F(RandomNumbers, LaggedFibonacciRecurrenceAndRange) {
  RANCOM.I127 = lags[0];
  const std::vector<real> x = draws(VK_R(99.0), 400);
  for (std::size_t n = 0; n + 22 < x.size(); ++n) {
    // Sum modulo 1 without rounding: both terms carry at most B bits.
    real s = x[n + 21] + x[n];
    if (s >= 1) s = (x[n + 21] - VK_R(0.5)) + (x[n] - VK_R(0.5));
    ASSERT_EQ(x[n + 22], s) << n;
  }
  for (real v : x) {
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 1);
  }
  // Every lag gives the same recurrence with its own K.
  for (int k : lags) {
    RANCOM.I127 = k;
    const std::vector<real> y = draws(VK_R(5.0), 2 * k + 10);
    for (int n = 0; n + k < static_cast<int>(y.size()); ++n) {
      real s = y[n + k - 1] + y[n];
      if (s >= 1) s = (y[n + k - 1] - VK_R(0.5)) + (y[n] - VK_R(0.5));
      ASSERT_EQ(y[n + k], s) << k << " " << n;
    }
  }
  // A new lag alone changes only K: the stream goes on from its table until
  // the next reseeding.
  RANCOM.I127 = 532;
  draws(VK_R(11.0), 3);
  RANCOM.I127 = 22;
  const real next = FRAND(VK_R(0.0));
  EXPECT_GE(next, 0);
  EXPECT_LT(next, 1);
}

TEST_F(RandomNumbers, NormalIntervalWidths) {
  // Rounded to nine significant digits these are the widths of the
  // quantile intervals at 1 - 2^-i.
  struct width {
    int i;
    real w;
  };
  const width known[] = {{1, VK_R(0.67448975)},
                         {2, VK_R(0.47585963)},
                         {3, VK_R(0.383771164)},
                         {4, VK_R(0.328611323)},
                         {27, VK_R(0.117741707)}};
  for (const width& k : known) EXPECT_LE(vk::fabs(frandn_width(k.i) - k.w), VK_R(6e-9)) << k.i;
  // Each boundary is the quantile: the tail beyond q(i+1) is 2^-(i+1).
  real q = 0;
  for (int i = 1; i <= 27; ++i) {
    q += frandn_width(i);
    const real tail = VK_R(0.5) * vk::erfc(q / num::sqrt_2());
    EXPECT_LE(testref::rel_err(tail, vk::ldexp(VK_R(1.0), -(i + 1))), 64 * machine().epsilon) << i;
  }
}

TEST_F(RandomNumbers, NormalCandidateStaysInItsInterval) {
  // A saved uniform of 0.6 selects the second interval.
  for (real seed : {VK_R(3.0), VK_R(17.0), VK_R(400.0)}) {
    FRAND(seed);
    RANCOM.U1 = VK_R(0.6);
    const real z = vk::fabs(FRANDN(VK_R(0.0)));
    EXPECT_GE(z, frandn_width(1));
    EXPECT_LT(z, frandn_width(1) + frandn_width(2));
  }
}

TEST_F(RandomNumbers, NormalDrawsFollowTheNormalDistribution) {
  const int n = 200000;
  const real cuts[] = {VK_R(-2.5), VK_R(-1.0), VK_R(-0.3), VK_R(0.0), VK_R(0.7), VK_R(1.8)};
  int below[6] = {0, 0, 0, 0, 0, 0};
  real sum = 0, sumsq = 0;
  real z = FRANDN(VK_R(2024.0));
  for (int k = 0; k < n; ++k) {
    if (k > 0) z = FRANDN(VK_R(0.0));
    sum += z;
    sumsq += z * z;
    for (int c = 0; c < 6; ++c)
      if (z <= cuts[c]) ++below[c];
  }
  // Five standard errors for the mean, variance and each proportion.
  const real rn = n;
  EXPECT_LE(vk::fabs(sum / rn), 5 / vk::sqrt(rn));
  EXPECT_LE(vk::fabs(sumsq / rn - 1), 5 * vk::sqrt(VK_R(2.0) / rn));
  for (int c = 0; c < 6; ++c) {
    const real p = CDFNOR(cuts[c]);
    EXPECT_LE(vk::fabs(below[c] / rn - p), 5 * vk::sqrt(p * (1 - p) / rn))
        << testref::show(cuts[c]);
  }
  // Repeatable from the seed.
  rancom_reset();
  const real a = FRANDN(VK_R(55.0)), b = FRANDN(VK_R(0.0));
  rancom_reset();
  EXPECT_EQ(FRANDN(VK_R(55.0)), a);
  EXPECT_EQ(FRANDN(VK_R(0.0)), b);
}

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/commands/stats/stats_stages.hpp"
#include "engine/core/constants.hpp"
#include "engine/core/real_format.hpp"

using namespace vk;

namespace {

// Log relative error (digits that agree) of got against want.
double lre(real got, real want) {
  const real e = vk::fabs(got - want) / vk::fabs(want);
  return e == 0 ? 99.0 : -std::log10(static_cast<double>(e));
}

// Nine groups around base + level, the values of anova_reference.txt: group i
// holds its level (14, 13, 15, 13, ... tenths) plus -1, 0, +1 tenths in turn.
std::vector<std::vector<real>> groups_of(const std::string& base, int per_group) {
  static const int levels[9] = {14, 13, 15, 13, 15, 13, 15, 13, 15};
  std::vector<std::vector<real>> g(9);
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < per_group; ++j) {
      const int tenths = levels[i] + (j % 3) - 1;  // 12 ... 16
      const std::string whole = base == "0" ? "1" : base.substr(0, base.size() - 1) + "1";
      real v = 0;
      EXPECT_TRUE(parse_real(whole + "." + std::to_string(tenths - 10), v));
      g[static_cast<std::size_t>(i)].push_back(v);
    }
  return g;
}

}  // namespace

// Data far from 0 (NIST's SmLs design: levels 1e6 and 1e12 above 0) keep the
// digits of their sums of squares: the group means are taken from one common
// value, so the between-group sum never cancels. References: exact rational
// sums of the data as each build holds it (make_anova_reference.py).
TEST(Anova, SumsOfSquaresKeepTheirDigitsFarFromZero) {
  std::ifstream in(std::string(VK_TEST_DATA_DIR) + "/stats/anova_reference.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string base, w[4];
    int per_group = 0;
    words >> base >> per_group >> w[0] >> w[1] >> w[2] >> w[3];
    real ref[4];
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(parse_real(w[i], ref[i]));
    const real want_b = quad_build ? ref[2] : ref[0], want_w = quad_build ? ref[3] : ref[1];
    const auto g = groups_of(base, per_group);
    stats::table_tests t;
    t.anova = true;
    t.shift = g[0][0];
    t.shift_set = true;
    std::vector<stats::entry_result> e;
    for (const auto& x : g) {
      stats::entry_result r;
      r.n = static_cast<std::int64_t>(x.size());
      r.ne = static_cast<real>(x.size());
      r.d = r.ne - 1;
      r.dmean = stats::shifted_mean(x.data(), nullptr, r.n, t.shift);
      real ss = 0;
      for (real v : x) ss += ((v - t.shift) - r.dmean) * ((v - t.shift) - r.dmean);
      r.var = ss / r.d;
      r.mean = t.shift + r.dmean;
      e.push_back(r);
    }
    const stats::anova_table a = stats::anova_of(e, t);
    // binary128 against the decimal data: its own rounding of values near
    // 1e12 (1e-22 in deviations of 0.1) limits it to about 22 digits.
    const double need = quad_build ? 20 : 9;
    EXPECT_GE(lre(a.SSB, want_b), need) << base << " " << per_group;
    EXPECT_GE(lre(a.SW, want_w), need) << base << " " << per_group;
    EXPECT_GE(a.SSB, 0);
    EXPECT_FALSE(a.two_way);
    ++rows;
  }
  EXPECT_EQ(rows, 9);
}

// Exactly additive two-way data (group effect plus block effect): the error
// sum of squares is 0, never a negative rounding remainder.
TEST(Anova, AdditiveTwoWayDataHaveZeroErrorSum) {
  const real group_effect[3] = {VK_R(0.1), VK_R(0.7), VK_R(-0.3)};
  const real block_effect[5] = {VK_R(1e6), VK_R(1e6) + VK_R(0.2), VK_R(1e6) - VK_R(0.9),
                                VK_R(1e6) + VK_R(3.1), VK_R(1e6) + VK_R(0.05)};
  stats::table_tests t;
  t.anova = true;
  t.blocks.assign(5, 0);
  std::vector<stats::entry_result> e;
  for (int i = 0; i < 3; ++i) {
    std::vector<real> x;
    for (int b = 0; b < 5; ++b) x.push_back(block_effect[b] + group_effect[i]);
    if (!t.shift_set) {
      t.shift = x[0];
      t.shift_set = true;
    }
    for (int b = 0; b < 5; ++b)
      t.blocks[static_cast<std::size_t>(b)] += x[static_cast<std::size_t>(b)] - t.shift;
    stats::entry_result r;
    r.n = 5;
    r.ne = 5;
    r.d = 4;
    r.dmean = stats::shifted_mean(x.data(), nullptr, 5, t.shift);
    real ss = 0;
    for (real v : x) ss += ((v - t.shift) - r.dmean) * ((v - t.shift) - r.dmean);
    r.var = ss / 4;
    e.push_back(r);
  }
  const stats::anova_table a = stats::anova_of(e, t);
  ASSERT_TRUE(a.two_way);
  EXPECT_EQ(a.SSE, 0);
  EXPECT_GT(a.SSB, 0);
  EXPECT_GT(a.SSK, 0);
  EXPECT_EQ(a.dfe, 8);
}

// The estimation road's data matrix and least-squares core: blocks through
// the scratch file and blocks read off the variables against the same
// matrix in memory, the folding solve against the normal equations, and the
// dropping of dependent columns.
#include "engine/estimation/least_squares_core.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "../expr/expr_fixture.hpp"
#include "engine/core/constants.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/residual_statistics.hpp"
#include "engine/runtime/format_io.hpp"

namespace vk::test {
namespace {

// Relative agreement expected between two exact-arithmetic-equal solves:
// a few hundred rounding units of the build.
double tol() { return 1e3 * static_cast<double>(machine().epsilon); }

class LeastSquaresCoreTest : public ExprFixture {
 protected:
  void SetUp() override {
    ExprFixture::SetUp();
    std::vector<real> x(n), z(n), y(n);
    for (int t = 1; t <= n; ++t) {
      x[t - 1] = vk::sin(t / VK_R(7.0)) + t / VK_R(100.0);
      z[t - 1] = t % 5;
      y[t - 1] = VK_R(1.5) + 2 * x[t - 1] - VK_R(0.3) * z[t - 1] + vk::sin(t * VK_R(1.3)) / 4;
    }
    sample(1, n);
    const int sx = make_var("X", x), sz = make_var("Z", z), sy = make_var("Y", y);
    cols = {est::decode_ref(sx, 0), est::decode_ref(sz, 0),
            est::decode_ref(est::constant_code(), 0), est::decode_ref(sy, 0)};
    for (int t = 1; t <= n; ++t) obs.push_back(t);
  }
  static constexpr int n = 300;
  std::vector<est::list_ref> cols;
  std::vector<int> obs;
  const std::vector<int> xcols{1, 2, 3};
};

TEST_F(LeastSquaresCoreTest, BlocksGiveTheFitInMemory) {
  est::data_matrix mem, blk;
  ASSERT_TRUE(mem.LOADTT(cols, obs, 0));
  ASSERT_TRUE(blk.LOADTT(cols, obs, 70));
  EXPECT_FALSE(mem.blocked());
  ASSERT_EQ(blk.blocks(), 5);
  EXPECT_EQ(blk.rows_of(5), 20);
  const est::ls_fit a = est::LSREG(mem, xcols, 4), b = est::LSREG(blk, xcols, 4);
  ASSERT_EQ(a.status, est::ls_status::ok);
  ASSERT_EQ(b.status, est::ls_status::ok);
  for (int j = 0; j < 3; ++j)
    EXPECT_NEAR(static_cast<double>(b.b[j]), static_cast<double>(a.b[j]),
                tol() * std::fabs(static_cast<double>(a.b[j])));
  EXPECT_NEAR(static_cast<double>(b.sse), static_cast<double>(a.sse),
              tol() * static_cast<double>(a.sse));
  // Means and deviation sums combined over the blocks.
  std::vector<real> m1, v1, m2, v2;
  est::AVES(mem, 4, m1, v1);
  est::AVES(blk, 4, m2, v2);
  for (int j = 0; j < 4; ++j) {
    EXPECT_NEAR(static_cast<double>(m2[j]), static_cast<double>(m1[j]), tol());
    EXPECT_NEAR(static_cast<double>(v2[j]), static_cast<double>(v1[j]),
                tol() * (1 + static_cast<double>(v1[j])));
  }
  // The fitted values of the blocks: the same residuals, and one record a
  // block on "VOSK_3" holding the block's observed values and residuals.
  std::vector<real> y1, e1, y2, e2;
  const real s1 = est::YHATS(mem, xcols, 4, a.b, y1, e1);
  const real s2 = est::YHATS(blk, xcols, 4, a.b, y2, e2);
  EXPECT_NEAR(static_cast<double>(s2), static_cast<double>(s1), tol() * static_cast<double>(s1));
  std::vector<real> rec(140);
  ASSERT_EQ(rt::read_unformatted(IOCOM.L3, {rt::item(std::span<real>(rec))}), rt::io_ok);
  EXPECT_EQ(static_cast<double>(rec[69]), static_cast<double>(y2[69]));
  EXPECT_EQ(static_cast<double>(rec[70]), static_cast<double>(e2[0]));
  // A reader that asks for one block more than there are gets block 1 again.
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(blk.LOADZ(), k);
  EXPECT_EQ(blk.LOADZ(), 1);
  EXPECT_EQ(static_cast<double>(blk.at(1, 1)), static_cast<double>(mem.at(1, 1)));
}

TEST_F(LeastSquaresCoreTest, ScratchBlocksReadBackBitForBit) {
  // Blocks of 70 rows on "VOSK_2": each one read back holds the rows of the
  // matrix in memory exactly, and the short last block's rows past the data
  // are 0 in every column.
  est::data_matrix mem, blk;
  ASSERT_TRUE(mem.LOADTT(cols, obs, 0));
  ASSERT_TRUE(blk.LOADTT(cols, obs, 70));
  ASSERT_EQ(blk.blocks(), 5);
  std::int64_t seen = 0;
  blk.for_each_block([&](est::data_matrix& b, std::int64_t first, std::int64_t rows) {
    for (std::int64_t j = 1; j <= 4; ++j) {
      for (std::int64_t i = 1; i <= rows; ++i)
        ASSERT_EQ(
            std::memcmp(&b.data()[(j - 1) * b.block_rows() + i - 1],
                        &mem.data()[(j - 1) * mem.block_rows() + first + i - 2], sizeof(real)),
            0)
            << "row " << first + i - 1 << " column " << j;
      for (std::int64_t i = rows + 1; i <= 70; ++i) EXPECT_EQ(static_cast<double>(b.at(i, j)), 0.0);
    }
    seen += rows;
  });
  EXPECT_EQ(seen, n);
}

TEST_F(LeastSquaresCoreTest, ResidualPassReadsTheScratchRecordsBack) {
  est::data_matrix blk;
  ASSERT_TRUE(blk.LOADTT(cols, obs, 70));
  const est::ls_fit a = est::LSREG(blk, xcols, 4);
  std::vector<real> y, e;
  est::YHATS(blk, xcols, 4, a.b, y, e);
  est::residual_rows scratch;
  scratch.unit = IOCOM.L3;
  scratch.rows = n;
  scratch.block = blk.block_rows();
  std::vector<real> yb, eb;
  ASSERT_TRUE(scratch.each([&](std::int64_t i, real yi, real ei) {
    EXPECT_EQ(i, static_cast<std::int64_t>(yb.size()));
    yb.push_back(yi);
    eb.push_back(ei);
  }));
  ASSERT_EQ(yb.size(), y.size());
  for (std::size_t i = 0; i < y.size(); ++i) {
    EXPECT_EQ(static_cast<double>(yb[i]), static_cast<double>(y[i]));
    EXPECT_EQ(static_cast<double>(eb[i]), static_cast<double>(e[i]));
  }
  // The statistics of the pass do not depend on where the rows come from.
  const est::residual_statistics m =
      est::residual_statistics_of(est::rows_in_memory(y, e), false, 3);
  const est::residual_statistics f = est::residual_statistics_of(scratch, false, 3);
  ASSERT_TRUE(f.computed);
  EXPECT_EQ(f.n, n);
  for (auto [x, z] : {std::pair{f.dw, m.dw}, {f.rho, m.rho}, {f.r2op, m.r2op}, {f.sabs, m.sabs}})
    EXPECT_EQ(static_cast<double>(x), static_cast<double>(z));
  EXPECT_EQ(f.runs, m.runs);
  // A second pass reads the same records again.
  std::int64_t count = 0;
  EXPECT_TRUE(scratch.each([&](std::int64_t, real, real) { ++count; }));
  EXPECT_EQ(count, n);
}

TEST_F(LeastSquaresCoreTest, StreamedBlocksGiveTheFitInMemoryToTheBit) {
  // Taller than one streamed block, with every seventh observation left out
  // so that the rows go through the observation list.
  constexpr int tall = 40000;
  std::vector<real> x(tall), z(tall), y(tall);
  for (int t = 1; t <= tall; ++t) {
    x[t - 1] = vk::sin(t / VK_R(7.0)) + t / VK_R(1000.0);
    z[t - 1] = t % 5;
    y[t - 1] = VK_R(1.5) + 2 * x[t - 1] - VK_R(0.3) * z[t - 1] + vk::sin(t * VK_R(1.3)) / 4;
  }
  sample(1, tall);
  const std::vector<est::list_ref> c{
      est::decode_ref(make_var("XT", x), 0), est::decode_ref(make_var("ZT", z), 0),
      est::decode_ref(est::constant_code(), 0), est::decode_ref(make_var("YT", y), 0)};
  std::vector<int> rows;
  for (int t = 1; t <= tall; ++t)
    if (t % 7 != 0) rows.push_back(t);
  const auto nrows = static_cast<std::int64_t>(rows.size());
  est::data_matrix mem, st;
  ASSERT_TRUE(mem.LOADTT(c, rows, 0));
  st.stream(c, rows);
  EXPECT_TRUE(st.streamed());
  EXPECT_FALSE(st.blocked());
  EXPECT_EQ(st.rows(), nrows);
  EXPECT_EQ(st.block_rows() % 256, 0);
  ASSERT_EQ(st.blocks(), 3);
  EXPECT_EQ(st.rows_of(3), nrows - 2 * st.block_rows());
  // The same folding groups over the same values: the same bits.
  const est::ls_fit a = est::LSREG(mem, xcols, 4), b = est::LSREG(st, xcols, 4);
  ASSERT_EQ(b.status, est::ls_status::ok);
  EXPECT_TRUE(b.sse == a.sse);
  EXPECT_TRUE(b.condition == a.condition);
  ASSERT_EQ(b.b.size(), a.b.size());
  for (std::size_t j = 0; j < a.b.size(); ++j) EXPECT_TRUE(b.b[j] == a.b[j]) << j;
  for (std::size_t p = 0; p < a.v.size(); ++p) EXPECT_TRUE(b.v[p] == a.v[p]) << p;
  // Fitted values leave no scratch records behind.
  const std::int32_t l3 = IOCOM.L3;
  std::vector<real> y1, e1, y2, e2;
  EXPECT_TRUE(est::YHATS(st, xcols, 4, a.b, y2, e2) == est::YHATS(mem, xcols, 4, a.b, y1, e1));
  EXPECT_EQ(IOCOM.L3, l3);
  EXPECT_TRUE(y2 == y1);
  EXPECT_TRUE(e2 == e1);
  // Built whole, the streamed matrix is the one LOADTT builds.
  est::data_matrix wide;
  ASSERT_TRUE(wide.LOADTT(c, rows, 0, nrows + 1));
  st.materialize(nrows + 1);
  EXPECT_FALSE(st.streamed());
  EXPECT_EQ(st.block_rows(), nrows + 1);
  EXPECT_TRUE(st.memory() == wide.memory());
}

TEST_F(LeastSquaresCoreTest, FoldingSolveAgreesWithNormalEquations) {
  est::data_matrix X;
  ASSERT_TRUE(X.LOADTT(cols, obs, 0));
  const est::ls_fit a = est::LSREG(X, xcols, 4), b = est::LSREG_normal(X, xcols, 4);
  ASSERT_EQ(b.status, est::ls_status::ok);
  for (int j = 0; j < 3; ++j)
    EXPECT_NEAR(static_cast<double>(b.b[j]), static_cast<double>(a.b[j]),
                1e2 * tol() * std::fabs(static_cast<double>(a.b[j])));
  for (std::size_t p = 0; p < a.v.size(); ++p)
    EXPECT_NEAR(static_cast<double>(b.v[p]), static_cast<double>(a.v[p]),
                1e2 * tol() * std::fabs(static_cast<double>(a.v[0])));
  std::vector<real> y, e;
  EXPECT_NEAR(static_cast<double>(est::YHATS(X, xcols, 4, a.b, y, e)), static_cast<double>(a.sse),
              tol() * static_cast<double>(a.sse));
  // Ridge about the means with a zero ridge constant is the plain fit.
  est::normal_options o;
  std::vector<real> means, dev;
  est::AVES(X, 4, means, dev);
  o.constant = 3;
  o.means = &means;
  o.count = n;
  const est::ls_fit c = est::LSREG_normal(X, xcols, 4, o);
  for (int j = 0; j < 3; ++j)
    EXPECT_NEAR(static_cast<double>(c.b[j]), static_cast<double>(a.b[j]),
                1e2 * tol() * std::fabs(static_cast<double>(a.b[j])));
  EXPECT_NEAR(static_cast<double>(c.v[5]), static_cast<double>(a.v[5]),
              1e2 * tol() * static_cast<double>(a.v[5]));
}

TEST_F(LeastSquaresCoreTest, DependentColumnsAreDroppedOrReported) {
  // Columns X, Z, constant, 2 X (a copy of X), Y.
  std::vector<est::list_ref> c(cols);
  std::vector<real> x2(n);
  for (int t = 0; t < n; ++t) x2[t] = 2 * (vk::sin((t + 1) / VK_R(7.0)) + (t + 1) / VK_R(100.0));
  c.insert(c.begin() + 3, est::decode_ref(make_var("X2", x2), 0));
  est::data_matrix X;
  ASSERT_TRUE(X.LOADTT(c, obs, 0));
  const est::ls_fit strict = est::LSREG(X, {1, 2, 3, 4}, 5);
  EXPECT_EQ(strict.status, est::ls_status::collinear);
  EXPECT_EQ(strict.collinear, 4);
  const est::ls_fit dropped = est::LSREG(X, {1, 2, 3, 4}, 5, true);
  ASSERT_EQ(dropped.status, est::ls_status::ok);
  EXPECT_EQ(dropped.kept, (std::vector<int>{1, 2, 3}));
  const est::ls_fit plain = est::LSREG(X, {1, 2, 3}, 5);
  EXPECT_NEAR(static_cast<double>(dropped.sse), static_cast<double>(plain.sse),
              tol() * static_cast<double>(plain.sse));
}

}  // namespace
}  // namespace vk::test

// The sample services the command controllers share: the count of skipped
// observations with its gap vector, and the expansion of matrix entries of
// a variable list into columns.
#include <gtest/gtest.h>

#include <vector>

#include "../interp/interp_fixture.hpp"
#include "engine/core/records.hpp"
#include "engine/files/sample_commands.hpp"
#include "engine/interp/variables.hpp"

namespace {

using vk::DATCOM;
using vk::LODCOM;

// Flags of SKIP$ behind their count word, as they stand in the work array.
std::vector<vk::real> flag_block(const std::vector<int>& flags) {
  std::vector<vk::real> b{static_cast<vk::real>(flags.size())};
  for (int f : flags) b.push_back(static_cast<vk::real>(f));
  return b;
}

TEST(SampleServices, SkippedCountAndGapVector) {
  struct row {
    std::vector<int> flags;
    int beg, end, entry;
    int skipped;
    std::vector<std::int32_t> gap;  // NOB + 1 words
  } rows[] = {
      // A gap vector: skipped before the first in use, then after each.
      {{0, 1, 1, 0, 0, 1}, 1, 6, -1, 3, {0, 2, 0, 1, 0, 0, 0}},
      {{1, 0, 9, 2, 0, 0}, 1, 6, -1, 3, {1, 2, 0, 0, 0, 0, 0}},
      // Only the command range counts; flags beyond SKIP$ are not looked at.
      {{1, 1, 0, 1, 0, 0, 1}, 3, 5, -1, 1, {0, 1, 0, 0}},
      {{0, 1, 1}, 2, 6, -1, 2, {2, 0, 0, 0, 0, 0}},
      // The range starts after the last flag: nothing skipped.
      {{1, 1}, 3, 5, -1, 0, {0, 0, 0, 0}},
      // Without SKIP$: the gap vector is only cleared.
      {{1, 1, 1}, 1, 3, -2, 0, {0, 0, 0, 0}},
  };
  for (const row& r : rows) {
    LODCOM.MBEG = r.beg;
    LODCOM.MEND = r.end;
    LODCOM.NOB = r.end - r.beg + 1;
    DATCOM.NSKIP = r.entry;
    std::vector<std::int32_t> gap(static_cast<std::size_t>(LODCOM.NOB + 1), 7);
    const std::vector<vk::real> block = flag_block(r.flags);
    vk::SKIPKT(block.data(), gap.data());
    EXPECT_EQ(DATCOM.NSKIP, r.skipped) << r.beg << ".." << r.end;
    EXPECT_EQ(gap, r.gap) << r.beg << ".." << r.end;
  }
  // Counting only: the caller's vector is left alone.
  LODCOM.MBEG = 1;
  LODCOM.MEND = 4;
  LODCOM.NOB = 4;
  DATCOM.NSKIP = 4;
  std::vector<std::int32_t> gap(5, 7);
  const std::vector<vk::real> block = flag_block({0, 3, 0, 1});
  vk::SKIPKT(block.data(), gap.data());
  EXPECT_EQ(DATCOM.NSKIP, 2);
  EXPECT_EQ(gap, std::vector<std::int32_t>(5, 7));
}

class ListColumns : public ::testing::Test {
 protected:
  void SetUp() override { vk::test::fresh_run(); }
  std::int32_t make(const char* name, int type, std::int64_t length, std::int64_t columns) {
    std::int32_t ref = 0;
    vk::NEWVAR(name, 1, type, length, columns, ref);
    EXPECT_GT(ref, 0) << name;
    return ref;
  }
};

TEST_F(ListColumns, MatrixEntriesStandOncePerColumn) {
  const std::int32_t x = make("X", vk::vt_data, 4, 1);
  const std::int32_t m = make("M", vk::vt_matrix, 12, 3);
  const std::int32_t c = make("C", vk::vt_char, 16, 1);
  const std::int32_t constant = DATCOM.MAXVAR + 1;
  struct row {
    int command;
    std::vector<std::int32_t> list;
    std::vector<std::int32_t> want;
  } rows[] = {
      {6, {x, m}, {x, m, m, m}},
      {6, {m, x, constant}, {m, m, m, x, constant}},
      {6, {x, c, constant}, {x, c, constant}},
      {91, {x, m}, {x, x, m, m, m}},
      {91, {c, constant}, {c, constant}},
  };
  for (const row& r : rows) {
    vk::INPCOM.IKOD = r.command;
    std::vector<std::int32_t> list = r.list;
    list.resize(8, -1);
    std::int32_t count = static_cast<std::int32_t>(r.list.size());
    EXPECT_TRUE(vk::CKNF(list.data(), count, 8));
    list.resize(static_cast<std::size_t>(count));
    EXPECT_EQ(list, r.want) << r.command;
  }
  // No room for the columns: the list stays as it was.
  vk::INPCOM.IKOD = 6;
  std::vector<std::int32_t> list{m, m};
  std::int32_t count = 2;
  EXPECT_FALSE(vk::CKNF(list.data(), count, 5));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(list, (std::vector<std::int32_t>{m, m}));
}

}  // namespace

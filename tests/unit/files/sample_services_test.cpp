// The sample services the command controllers share: the count of skipped
// observations with its gap vector, and the expansion of matrix entries of
// a variable list into columns.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../interp/interp_fixture.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/files/sample_commands.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/variables.hpp"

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

// The sample check: the shortest variable ends an open range, a variable
// shorter than the range is an error, and missing values are reported or,
// under SET SKIPMISS, flagged 9 in SKIP$ (a SKIPIF flag is kept).
class SampleCheck : public ListColumns {
 protected:
  void SetUp() override {
    ListColumns::SetUp();
    char tmpl[] = "/tmp/vk-cksmpl-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    vk::rt::open_options o;
    o.status = vk::rt::file_status::new_file;
    ASSERT_EQ(vk::rt::open(screen_unit, (dir_ / "screen.txt").string(), o), 0);
    vk::IOCOM.L6 = screen_unit;
    DATCOM.MAXOB = 40;
    vk::INPCOM.IKOD = 6;
  }
  void TearDown() override {
    vk::rt::close(screen_unit);
    vk::reset_records();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::int32_t series(const char* name, const std::vector<double>& values) {
    std::int32_t ref = make(name, vk::vt_data, static_cast<std::int64_t>(values.size()), 1);
    for (std::size_t t = 0; t < values.size(); ++t)
      vk::data_store::set(ref, static_cast<std::int64_t>(t + 1), static_cast<vk::real>(values[t]));
    return ref;
  }
  std::string screen() {
    vk::rt::flush(screen_unit);
    std::ifstream in(dir_ / "screen.txt");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string seen = s.substr(seen_);
    seen_ = s.size();
    return seen;
  }
  static constexpr int screen_unit = 51;
  std::filesystem::path dir_;
  std::size_t seen_ = 0;
};

TEST_F(SampleCheck, RangeAgainstTheListedVariables) {
  const std::int32_t list[] = {series("LONG", std::vector<double>(40, 1.0)),
                               series("SHORT", std::vector<double>(30, 2.0)), DATCOM.MAXVAR + 1};
  LODCOM.MBEG = 1;
  LODCOM.MEND = 0;
  vk::CKSMPL(list, 3);
  EXPECT_EQ(LODCOM.MEND, 30);
  EXPECT_FALSE(vk::on(vk::OCOM.ODONT));
  EXPECT_EQ(screen(), "");

  LODCOM.MEND = 40;
  vk::CKSMPL(list, 3);
  EXPECT_TRUE(vk::on(vk::OCOM.ODONT));
  EXPECT_EQ(screen(), " ...ERROR..SAMPLE RANGE EXCEEDS LENGTH OF SHORT           30        40\n");
}

TEST_F(SampleCheck, MissingValuesReportedOrSkipped) {
  const double miss = -99999.0;
  const std::int32_t x = series("X", {1, 2, miss, 4, 5, 6, miss, 8, 9, 10});
  const std::int32_t skip = series("SKIP$", {0, 0, 0, 0, 9, 0, 1, 0, 0, 0});
  const std::int32_t list[] = {x};
  LODCOM.MBEG = 1;
  LODCOM.MEND = 10;
  // Without SKIPMISS: warnings only.
  vk::CKSMPL(list, 1);
  EXPECT_EQ(screen(),
            " ...WARNING..OBSERVATION      3 OF X        HAS MISSING DATA VALUE= -99999\n"
            " ...WARNING..OBSERVATION      7 OF X        HAS MISSING DATA VALUE= -99999\n");
  EXPECT_EQ(vk::data_store::get(skip, 3), 0);
  // SKIPMISS: the old 9 goes, the missing observation gets 9, SKIPIF's 1 stays.
  vk::OSCOM.OSMISS = vk::T_;
  vk::CKSMPL(list, 1);
  const std::vector<int> want{0, 0, 9, 0, 0, 0, 1, 0, 0, 0};
  for (int t = 1; t <= 10; ++t)
    EXPECT_EQ(vk::data_store::get(skip, t), want[static_cast<std::size_t>(t - 1)]) << t;
  EXPECT_EQ(screen(),
            " OBSERVATION      3 IS SKIPPED BECAUSE X        MISSING\n"
            " OBSERVATION      7 IS SKIPPED BECAUSE X        MISSING\n");
  EXPECT_FALSE(vk::on(vk::OCOM.ODONT));
}

TEST_F(SampleCheck, SkipmissMakesTheFlagsWhenThereAreNone) {
  const std::int32_t x = series("X", {1, -99999.0, 3, 4});
  const std::int32_t list[] = {x};
  DATCOM.MAXOB = 4;
  vk::OSCOM.OSMISS = vk::T_;
  vk::OSCOM.OMSWRN = vk::F_;
  LODCOM.MBEG = 1;
  LODCOM.MEND = 4;
  vk::CKSMPL(list, 1);
  const std::int32_t skip = vk::NAMLOC("SKIP$");
  ASSERT_GT(skip, 0);
  EXPECT_EQ(vk::data_store::length_of(skip), 4);
  EXPECT_EQ(vk::data_store::get(skip, 2), 9);
  EXPECT_EQ(
      vk::data_store::get(skip, 1) + vk::data_store::get(skip, 3) + vk::data_store::get(skip, 4),
      0);
  EXPECT_EQ(screen(), "");
}

}  // namespace

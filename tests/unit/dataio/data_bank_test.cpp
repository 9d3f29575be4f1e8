// Data banks and the whole-state file: what is written reads back the same,
// dated headers, the missing-value fill, and reads that commit nothing
// unless the whole file reads.
#include "engine/dataio/data_bank.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../interp/interp_fixture.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh run, a private temporary directory and unit 50 open on screen.txt.
// IOCOM.L6 and L66 both point at that unit, so screen() can read back the messages.
class DataBank : public ::testing::Test {
 protected:
  void SetUp() override {
    test::fresh_run();
    outbuf_clear();
    char tmpl[] = "/tmp/vk-databank-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    set_text(VTECOM.VPREF, dir_.string() + "/");
    rt::open_options o;
    o.status = rt::file_status::new_file;
    ASSERT_EQ(rt::open(50, (dir_ / "screen.txt").string(), o), 0);
    IOCOM.L6 = IOCOM.L66 = 50;
  }
  void TearDown() override {
    // Units are closed before the directory goes, since screen.txt is still open on unit 50. The
    // error_code form of remove_all keeps a failed cleanup from throwing.
    rt::close_all();
    reset_records();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Flushes first because the unit stays open while a second stream reads the file. The text is
  // everything since SetUp, so messages of earlier calls in the same test are still in it.
  std::string screen() {
    rt::flush(50);
    std::ifstream in(dir_ / "screen.txt");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::int32_t series(const char* name, std::vector<real> v) {
    const std::int32_t s =
        data_store::create(name, vt_data, static_cast<std::int64_t>(v.size()), 1, 0);
    data_store::set_range(s, 1, v.data(), static_cast<std::int64_t>(v.size()));
    return s;
  }
  fs::path dir_;
};

TEST_F(DataBank, SeriesAndMatricesReadBackExactly) {
  // A third has no finite binary or decimal expansion, so it compares equal after the round trip
  // only if the file keeps enough digits.
  const real third = real(1) / real(3);
  const std::int32_t x = series("LONG_SERIES_NAME_24CHARS", {third, -2, VK_R(1e-300), 4});
  const std::int32_t m = data_store::create("M", vt_symmetric, 3, 2, 0);
  // A symmetric matrix of order 2 is stored packed: 2 * 3 / 2 = 3 values, hence length 3 with 2
  // columns.
  const real packed[] = {1, third, 5};
  data_store::set_range(m, 1, packed, 3);
  DATCOM.IBEG = 1;
  DATCOM.IEND = 4;
  ASSERT_TRUE(write_data_bank(x, {}, false));
  ASSERT_TRUE(write_data_bank(m, {}, true));
  // The whole name makes the file name.
  EXPECT_TRUE(fs::exists(dir_ / "LONG_SERIES_NAME_24CHARS.DB"));
  const std::int32_t x2 = read_data_bank(data_bank_path("LONG_SERIES_NAME_24CHARS"), "X2", 0);
  const std::int32_t m2 = read_data_bank(data_bank_path("M"), "M2", 0);
  ASSERT_GT(x2, 0);
  ASSERT_GT(m2, 0);
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(data_store::get(x2, i) == data_store::get(x, i)) << i;
  EXPECT_EQ(data_store::type_of(m2), vt_symmetric);
  EXPECT_EQ(data_store::columns_of(m2), 2);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(data_store::get(m2, i) == packed[i - 1]) << i;
  EXPECT_NE(screen().find(" .DB FILE CONTAINS MATRIX WITH    2 ROWS AND   2 COLUMNS"),
            std::string::npos);
}

TEST_F(DataBank, DatedHeadersAndObservationNumbers) {
  // Quarterly data from 1990 quarter 2; monthly dates with two decimals.
  DATCOM.ITIME1 = 1990;
  DATCOM.ITIME2 = 2;
  DATCOM.ITIME3 = 4;
  DATCOM.IBEG = 3;
  DATCOM.IEND = 6;
  const std::int32_t q = series("Q", {1, 2, 3, 4, 5, 6});
  // With false the sample IBEG to IEND is written. Counting from 1990 quarter 2, observation 3 is
  // two quarters on, 1990.4, and observation 6 is five quarters on, 1991.3. The minus sign before
  // the frequency marks a dated file.
  const auto lines = data_bank_lines(q, false);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "  -4");
  EXPECT_EQ(lines[2], " 1990.4");  // observation 3
  EXPECT_EQ(lines[3], " 1991.3");  // observation 6
  ASSERT_TRUE(write_data_bank(q, {}, false));
  // The dates put the four stored values back at observations 3 to 6 of the calendar in force, so
  // the new series has length 6, not 4.
  const std::int32_t r = read_data_bank(data_bank_path("Q"), "R", 0);
  ASSERT_GT(r, 0);
  EXPECT_EQ(data_store::length_of(r), 6);
  // Observations before the first written one hold the missing value.
  EXPECT_TRUE(data_store::get(r, 1) == XLSCOM.XMISS);
  EXPECT_TRUE(data_store::get(r, 2) == XLSCOM.XMISS);
  EXPECT_TRUE(data_store::get(r, 3) == real(3));
  EXPECT_TRUE(data_store::get(r, 6) == real(6));

  DATCOM.ITIME3 = 12;
  DATCOM.ITIME2 = 11;
  // With true the whole series is written and the sample 3 to 6 is ignored: the first date is
  // observation 1, 1990.11, and the last is observation 6, five months later, 1991.04.
  const auto monthly = data_bank_lines(q, true);
  EXPECT_EQ(monthly[2], " 1990.11");
  EXPECT_EQ(monthly[3], " 1991.04");
  // Another frequency in force: nothing is loaded.
  EXPECT_EQ(read_data_bank(data_bank_path("Q"), "S", 0), 0);
  EXPECT_EQ(NAMLOC("S"), 0);
  EXPECT_NE(screen().find(" ...ERROR..DB FILE INCONSISTENT WITH TIME COMMAND"), std::string::npos);
}

TEST_F(DataBank, ADatedFileSetsTheCalendarWhenNoneIsInForce) {
  std::ofstream(dir_ / "A.DB")
      << "\"cCREATED BY VOSKET FOR  VARIABLE: A\"\n   -12\n 1995.03\n 1995.05\n 7\n 8\n 9\n";
  const std::int32_t a = load_data_bank_variable("A");
  EXPECT_EQ(a, 0);  // SET DB is off: no look-up
  OSCOM.ODB = T_;
  const std::int32_t b = load_data_bank_variable("A");
  ASSERT_GT(b, 0);
  // With no calendar in force the file's first date becomes observation 1, so 1995.03 to 1995.05
  // covers March, April and May and the length is 3.
  EXPECT_EQ(DATCOM.ITIME1, 1995);
  EXPECT_EQ(DATCOM.ITIME2, 3);
  EXPECT_EQ(DATCOM.ITIME3, 12);
  EXPECT_EQ(data_store::length_of(b), 3);
  EXPECT_TRUE(data_store::get(b, 3) == real(9));
  const std::string s = screen();
  EXPECT_NE(s.find(" FREQUENCY OF DATA IN  .DB FILE=  12"), std::string::npos);
  EXPECT_NE(s.find("  .DB FILE CONTAINS DATA FROM 1995.  3 TO 1995.  5"), std::string::npos);
}

TEST_F(DataBank, BadFilesLoadNothing) {
  struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"\"c\n         1\n         4\n 1\n 2\n", "AT LINE   2"},      // two values short
      {"\"c\n         1\n         3\n 1\n x\n 3\n", "AT LINE   2"},  // a bad value
      {"\"c\n   -4\n 1990.1\n", "AT LINE   3"},                      // no end date
      {"\"c\n         0\n         2\n 6 4\n", "AT LINE   2"},        // 6 values, 4 columns
  };
  const std::int32_t keep = series("B", {5, 6});
  int k = 0;
  for (const auto& c : cases) {
    std::ofstream(dir_ / "B.DB", std::ios::trunc) << c.text;
    // The read targets the name of the existing series B, so an unchanged LASADD and an unchanged
    // second value show that a failed read neither took storage nor touched the old data.
    const std::int64_t lasadd = ADDCOM.LASADD;
    EXPECT_EQ(read_data_bank(data_bank_path("B"), "B", 0), 0) << k;
    EXPECT_EQ(ADDCOM.LASADD, lasadd) << k;
    EXPECT_TRUE(data_store::get(keep, 2) == real(6)) << k;
    EXPECT_NE(screen().find(std::string(" ...ERROR..READ ERROR IN .DB FILE ") + c.line),
              std::string::npos)
        << k;
    ++k;
  }
  // A missing file is no error.
  set_err(0);
  EXPECT_EQ(read_data_bank(data_bank_path("NONE"), "NONE", 0), 0);
  EXPECT_EQ(TEMCOM.at(res_err), 0);
}

TEST_F(DataBank, WholeStateRoundTripsAndCommitsOnlyACompleteFile) {
  DATCOM.IBEG = 2;
  DATCOM.IEND = 9;
  DATCOM.ITIME1 = 1980;
  DATCOM.ITIME2 = 1;
  DATCOM.ITIME3 = 4;
  OSCOM.OSKIP = T_;
  OSCOM.OSCAN = T_;
  OSCOM.ODB = T_;
  TEMCOM.at(1) = real(1) / real(7);
  const std::string path = whole_state_path();
  ASSERT_TRUE(write_whole_state(path));
  const oscom_t switches = OSCOM;

  DATCOM.IBEG = 1;
  DATCOM.IEND = 3;
  DATCOM.ITIME1 = 0;
  OSCOM.OSKIP = F_;
  TEMCOM.at(1) = 0;
  read_whole_state_at_start();
  EXPECT_EQ(DATCOM.IBEG, 2);
  EXPECT_EQ(DATCOM.IEND, 9);
  EXPECT_EQ(DATCOM.ITIME1, 1980);
  EXPECT_TRUE(on(OSCOM.OSKIP));
  EXPECT_FALSE(on(OSCOM.OSCAN));  // written off
  EXPECT_FALSE(on(OSCOM.OTALK));
  EXPECT_TRUE(on(OSCOM.OECHO));
  EXPECT_TRUE(TEMCOM.at(1) == real(1) / real(7));
  EXPECT_EQ(on(OSCOM.OWARN), on(switches.OWARN));

  // A file cut short changes nothing.
  std::ifstream in(path);
  std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(path, std::ios::trunc) << whole.substr(0, whole.size() / 2);
  // These marks differ from the 2 and 1/7 in the file. The cut file still holds its first half, so
  // a reader that stored values as it went would show up here.
  DATCOM.IBEG = 5;
  TEMCOM.at(1) = 3;
  EXPECT_FALSE(read_whole_state(path));
  EXPECT_EQ(DATCOM.IBEG, 5);
  EXPECT_TRUE(TEMCOM.at(1) == real(3));
  EXPECT_NE(screen().find(" ...ERROR..READ ERROR"), std::string::npos);
}

}  // namespace
}  // namespace vk

#include "engine/dataio/scratch_variables.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/records.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"

namespace {

using vk::real;

// Writes records in the scratch-file layout: an 8-character word, a 32-bit
// integer, then the values.
struct scratch_file {
  int unit = std::abs(vk::IOCOM.L10);
  scratch_file() {
    vk::rt::open_options o;
    o.status = vk::rt::file_status::scratch;
    o.form = vk::rt::file_form::unformatted;
    EXPECT_EQ(vk::rt::open(unit, "", o), 0);
  }
  ~scratch_file() { vk::rt::close(unit, vk::rt::close_status::remove); }
  void record(std::vector<real> values) {
    char word[8] = {'V', 'A', 'R', ' ', ' ', ' ', ' ', ' '};
    std::int32_t tag = 7;
    ASSERT_EQ(vk::rt::write_unformatted(
                  unit, {vk::rt::item(word), vk::rt::item(tag), vk::rt::item(values)}),
              0);
  }
};

std::vector<real> seq(int n, real from) {
  std::vector<real> v(n);
  for (int i = 0; i < n; ++i) v[i] = from + i;
  return v;
}

class ScratchVariables : public ::testing::Test {
 protected:
  void SetUp() override {
    vk::OCOM.ODONT = vk::F_;
    vk::DATCOM.MAXVAR = 100;
    vk::ADDCOM.MAXADD = 1000;
  }
};

// A vector kept in record 3 is found past the first two records; the copy is
// plain afterwards and its position names the header place.
TEST_F(ScratchVariables, VectorFromThirdRecord) {
  scratch_file f;
  f.record(seq(4, 100));
  f.record(seq(6, 200));
  f.record(seq(5, 1.5));
  std::vector<real> dest(5, -1);
  std::int64_t position = 50, stride = -3;
  vk::LOADD(7, position, stride, 1, 5, 1, dest.data());
  EXPECT_FALSE(vk::on(vk::OCOM.ODONT));
  EXPECT_EQ(dest, seq(5, 1.5));
  EXPECT_EQ(stride, 1);
  EXPECT_EQ(position, 46);
}

// A column entry of a kept vector gives that one element first.
TEST_F(ScratchVariables, ColumnEntryGivesOneElement) {
  scratch_file f;
  f.record(seq(8, 10));
  std::vector<real> dest(8, 0);
  std::int64_t position = 10, stride = -1;
  vk::LOADD(7 * 1000 + 5, position, stride, 1, 8, 1, dest.data());
  EXPECT_FALSE(vk::on(vk::OCOM.ODONT));
  EXPECT_EQ(dest[0], real(14));
}

// A 10 x 3 matrix is three records of ten values, stored column after column.
TEST_F(ScratchVariables, MatrixOneRecordPerColumn) {
  scratch_file f;
  f.record(seq(10, 0));
  f.record(seq(10, 100));
  f.record(seq(10, 200));
  std::vector<real> dest(30, -1);
  std::int64_t position = 10, stride = -1;
  vk::LOADD(3, position, stride, 2, 30, 3, dest.data());
  EXPECT_FALSE(vk::on(vk::OCOM.ODONT));
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 10; ++r) EXPECT_EQ(dest[c * 10 + r], real(c * 100 + r));
}

// A copy that does not fit, and a record that is missing, fail the command
// and leave the variable's description alone.
TEST_F(ScratchVariables, FailuresSetTheErrorFlag) {
  scratch_file f;
  f.record(seq(5, 0));
  std::vector<real> dest(5, 0);
  struct row {
    std::int64_t position, stride;
    const char* message;
  } rows[] = {{998, -1, " ...ERROR..INSUFFICIENT MEMORY FOR HIDISK OPTION"},
              {10, -4, " ...ERROR..READING UNIT"}};
  for (const auto& r : rows) {
    vk::OCOM.ODONT = vk::F_;
    std::int64_t position = r.position, stride = r.stride;
    testing::internal::CaptureStdout();
    vk::LOADD(7, position, stride, 1, 5, 1, dest.data());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(r.message), std::string::npos) << printed;
    EXPECT_TRUE(vk::on(vk::OCOM.ODONT)) << r.message;
    EXPECT_EQ(position, r.position);
    EXPECT_EQ(stride, r.stride);
  }
}

}  // namespace

// The streaming .xlsx writer, read back through the workbook reader.
#include "platform/sheets/xlsx_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>

#include "platform/sheets/workbook.hpp"
#include "tests/sheets/cell_text.hpp"

using namespace vk::sheets;

namespace {

// The same text form as in the reader's tests, without the check on row widths; comparing with a
// full table covers those.
std::vector<std::vector<std::string>> shown(const Workbook& b) {
  std::vector<std::vector<std::string>> out;
  for (const auto& row : b.cells) {
    out.emplace_back();
    for (const Cell& c : row) out.back().push_back(show(c));
  }
  return out;
}

// Gives a test its own folder, made before the body runs and removed after it, also when an ASSERT
// ends the body early. Writers are locals of the body, so they are destroyed before the folder
// goes.
class XlsxWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name in the path keeps tests of this class apart when they run at the same time
    // in separate processes.
    dir_ = std::filesystem::temp_directory_path() /
           ("vk_xlsx_writer_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Names a file in the folder without creating it.
  std::string path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

// Shows the order of calls the writer expects: AddSheet, then cells row by row and left to right,
// then the next AddSheet, and Close before the file is read.
TEST_F(XlsxWriterTest, CellsOfEveryKindReadBackAsWritten) {
  const std::string p = path("book.xlsx");
  XlsxWriter w(p);
  ASSERT_TRUE(w.AddSheet("Data & more"));
  // Headings are shared (one repeated), texts inline with markup, ends and
  // line breaks kept; a gap of columns and of rows.
  w.Text(0, 0, "year", true);
  w.Text(0, 1, "gdp <real>", true);
  w.Text(0, 3, "year", true);
  w.Number(1, 0, 1990);
  w.Text(1, 1, " a & b ");
  w.Boolean(1, 2, true);
  w.Text(1, 3, "two\nlines");
  // Row 2 is skipped on purpose; the reader must still give it back as a blank row.
  w.Number(3, 1, -2.5e-7);
  w.Boolean(3, 2, false);
  w.Text(3, 3, "\xc3\xa9t\xc3\xa9");  // UTF-8
  w.Number(4, 27, std::numeric_limits<double>::infinity());
  // From here cells go to the new sheet and positions start afresh, so (0, 0) is in order although
  // the last cell was (4, 27).
  ASSERT_TRUE(w.AddSheet("Second"));
  w.Number(0, 0, 1);
  ASSERT_TRUE(w.Close()) << w.error();

  const Workbook b = ReadWorkbook(p);
  ASSERT_EQ(b.error, "");
  EXPECT_EQ(b.sheet_names, (std::vector<std::string>{"Data & more", "Second"}));
  // Starts all empty at 5 by 28, the size set by the cell at (4, 27); the lines below fill in what
  // was written.
  std::vector<std::vector<std::string>> want(5, std::vector<std::string>(28));
  want[0][0] = "t:year", want[0][1] = "t:gdp <real>", want[0][3] = "t:year";
  want[1][0] = "n:1990", want[1][1] = "t: a & b ", want[1][2] = "b:1", want[1][3] = "t:two\nlines";
  want[3][1] = "n:-2.5e-07", want[3][2] = "b:0", want[3][3] = "t:\xc3\xa9t\xc3\xa9";
  want[4][27] = "t:#NUM!";  // a sheet holds no infinity: the spreadsheet's error value
  EXPECT_EQ(shown(b), want);
  const Workbook second = ReadWorkbook(p, {}, 1);
  ASSERT_EQ(second.error, "");
  EXPECT_EQ(shown(second), (std::vector<std::vector<std::string>>{{"n:1"}}));
}

TEST_F(XlsxWriterTest, NumbersKeepEveryBitThroughManyCompressedBlocks) {
  // Values that need all 17 digits, the extremes of the format, and enough
  // random ones that the sheet passes through the compressor in many pieces.
  std::vector<double> values = {0.1,
                                1.0 / 3,
                                -0.0,
                                5e-324,
                                2.2250738585072014e-308,
                                1.7976931348623157e308,
                                9007199254740993.0,
                                123456789012345678.0,
                                1e21,
                                -1e-300,
                                0.30000000000000004};
  // The fixed seed makes a failure repeatable.
  std::mt19937_64 rng(7);
  // The power of ten runs from -20 to 19, so the values cover many magnitudes.
  std::uniform_real_distribution<double> u(-1e6, 1e6);
  while (values.size() < 200'000) values.push_back(u(rng) * std::pow(10.0, int(rng() % 40) - 20));
  // Divides 200,000 exactly, giving 10,000 full rows with no short last one.
  const std::uint32_t columns = 20;
  const std::string p = path("numbers.xlsx");
  XlsxWriter w(p);
  ASSERT_TRUE(w.AddSheet("Sheet1"));
  // Row by row, as the writer requires: value 45 goes to row 2, column 5.
  for (std::size_t i = 0; i < values.size(); ++i)
    w.Number(std::uint32_t(i / columns), std::uint32_t(i % columns), values[i]);
  ASSERT_TRUE(w.Close()) << w.error();
  // The limit equals the number of cells, so a sheet exactly at the limit must be accepted.
  const Workbook b = ReadWorkbook(p, {.max_cells = values.size()});
  ASSERT_EQ(b.error, "");
  ASSERT_EQ(b.cells.size(), values.size() / columns);
  ASSERT_EQ(b.columns, columns);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Cell& c = b.cells[i / columns][i % columns];
    // Compares bytes because == would accept 0.0 for -0.0.
    if (c.kind != CellKind::Number || std::memcmp(&c.number, &values[i], sizeof(double)) != 0) {
      // Details for the first five mismatches only; the rest are just counted.
      if (wrong++ < 5) ADD_FAILURE() << "value " << i << ": " << show(c);
    }
  }
  EXPECT_EQ(wrong, 0u);
}

TEST_F(XlsxWriterTest, RefusesBadSheetNamesAndCellsOutOfOrder) {
  XlsxWriter w(path("names.xlsx"));
  ASSERT_TRUE(w.AddSheet("Sheet1"));
  // Besides forbidden characters this tries an empty name, one in quotes, one of 32 characters,
  // and "sheet1", which clashes with "Sheet1" because case is ignored.
  for (const char* name : {"", "a[1]", "x:y", "what?", "a/b", "a\\b", "star*", "'quoted'", "sheet1",
                           "thirty-two characters in a name!"})
    EXPECT_FALSE(w.AddSheet(name)) << name;
  EXPECT_EQ(w.error(), "");  // a refused name leaves the writer usable
  EXPECT_TRUE(w.AddSheet("thirty-one characters in a name"));
  EXPECT_TRUE(w.AddSheet("\xc3\xa9t\xc3\xa9 in thirty-one characters..."));  // 31, not 33 bytes
  // Number returns no status; an error stays in the writer until error() or Close() reports it.
  w.Number(2, 3, 1);
  w.Number(2, 3, 2);  // the same cell again
  EXPECT_NE(w.error().find("cells out of order"), std::string::npos) << w.error();
  EXPECT_FALSE(w.Close());

  // A new writer, since the first one has already failed.
  XlsxWriter back(path("back.xlsx"));
  ASSERT_TRUE(back.AddSheet("Sheet1"));
  back.Number(5, 0, 1);
  back.Number(4, 0, 1);  // a row before the last
  EXPECT_FALSE(back.Close());

  XlsxWriter none(path("none.xlsx"));
  EXPECT_FALSE(none.Close());  // a workbook needs a sheet
  EXPECT_NE(none.error().find("it has no sheet"), std::string::npos) << none.error();
}

TEST_F(XlsxWriterTest, AFileThatCannotBeCreatedSaysSo) {
  // The parent folders do not exist. The constructor reports this through error(), and the later
  // calls return false.
  XlsxWriter w(path("no/such/folder/book.xlsx"));
  EXPECT_EQ(w.error().rfind("Can't create file ", 0), 0u) << w.error();
  EXPECT_FALSE(w.AddSheet("Sheet1"));
  EXPECT_FALSE(w.Close());
}

}  // namespace

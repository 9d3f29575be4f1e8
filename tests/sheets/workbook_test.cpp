// The workbook reader on small fixtures written by data/make_fixtures.py.
#include "platform/sheets/workbook.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/sheets/cell_text.hpp"

using namespace vk::sheets;

namespace {

// Only joins the path. Whether the file is there shows up later, as an error from ReadWorkbook.
std::string fixture(const std::string& name) {
  return std::string(VK_SHEETS_DATA_DIR) + "/" + name;
}

// Turns a workbook into rows of text so that a whole sheet compares with one EXPECT_EQ. The prefix
// from show keeps the kind in the comparison: the number 1 is "n:1", the text 1 is "t:1" and true
// is "b:1".
std::vector<std::vector<std::string>> shown(const Workbook& b) {
  std::vector<std::vector<std::string>> out;
  for (const auto& row : b.cells) {
    // Rows must be padded to the sheet's width, even blank ones. The check sits in this helper, so
    // a failure points here; the callers' SCOPED_TRACE tells which file was being read.
    EXPECT_EQ(row.size(), b.columns);
    out.emplace_back();
    for (const Cell& c : row) out.back().push_back(show(c));
  }
  return out;
}

}  // namespace

// Reads both formats against one table, so a difference between the two readers shows as a failure
// of one file name.
TEST(Workbook, XlsAndXlsxOfTheSameSheetReadAlike) {
  // Both files hold the same sheet; the .xlsx puts a chart sheet first, which
  // is not a worksheet. The date 2020-01-15 12:00 is serial day 43845.5.
  for (const char* name : {"book.xlsx", "book.xls"}) {
    SCOPED_TRACE(name);
    const Workbook b = ReadWorkbook(fixture(name));
    // ASSERT leaves the whole test, not just this turn of the loop: the checks below index into
    // cells that a failed read does not supply.
    ASSERT_EQ(b.error, "");
    EXPECT_EQ(b.sheet_names, (std::vector<std::string>{"Data", "Other"}));
    // Letters count in base 26 from A = 1, so AB is 1 * 26 + 2 = 28 columns, and its index from
    // zero is 27.
    ASSERT_EQ(b.columns, 28u);  // out to AB
    const auto cells = shown(b);
    // Must hold before the fixed indices below, which go up to row 6.
    ASSERT_EQ(cells.size(), 7u);
    // xlwt writes booleans as such; freexl hands them over as the numbers 1 and 0.
    const bool xls = std::string(name) == "book.xls";
    const std::string yes = xls ? "n:1" : "b:1", no = xls ? "n:0" : "b:0";
    // The first four columns. Row 4 is blank but still present, and row 6 is blank here because
    // its one value lies far to the right. The date comes back as a plain serial number, noon
    // being the .5.
    const std::vector<std::vector<std::string>> left = {{"t:year", "t:gdp", "t:note", "t:ok"},
                                                        {"n:1990", "n:1.5", "t:first", yes},
                                                        {"n:1991", "", "t:second", no},
                                                        {"n:1992", "n:-0.00225", "", yes},
                                                        {"", "", "", ""},
                                                        {"n:43845.5", "", "", ""},
                                                        {"", "", "", ""}};
    for (std::size_t r = 0; r < left.size(); ++r)
      EXPECT_EQ(std::vector<std::string>(cells[r].begin(), cells[r].begin() + 4), left[r]) << r;
    // AB7 is row 6, column 27 counted from zero. Its left neighbour AA7 was skipped in the sheet
    // and must read as empty, not shift the value.
    EXPECT_EQ(cells[6][27], "n:42");
    EXPECT_EQ(cells[6][26], "");
  }
}

// The third argument counts worksheets from zero, while the message counts from one: asking for 2
// in a book of two sheets reports number 3. The chart sheet of the .xlsx takes no place in this
// count.
TEST(Workbook, AnyWorksheetByItsPlace) {
  for (const char* name : {"book.xlsx", "book.xls"}) {
    SCOPED_TRACE(name);
    const Workbook b = ReadWorkbook(fixture(name), {}, 1);
    ASSERT_EQ(b.error, "");
    // The names list both worksheets whichever one is read.
    EXPECT_EQ(b.sheet_names, (std::vector<std::string>{"Data", "Other"}));
    EXPECT_EQ(shown(b), (std::vector<std::vector<std::string>>{{"t:other sheet"}}));
    EXPECT_EQ(ReadWorkbook(fixture(name), {}, 2).error,
              std::string(name) + " has no worksheet number 3");
  }
}

// Covers XML that is valid but laid out differently from what the usual writers produce. The
// ampersand in the sheet name has to be escaped in the file, so the name matches only if the
// reader undoes the escape.
TEST(Workbook, HandWrittenPartsWithPrefixesInlineAndRichStrings) {
  const Workbook b = ReadWorkbook(fixture("handmade.xlsx"));
  ASSERT_EQ(b.error, "");
  EXPECT_EQ(b.sheet_names, (std::vector<std::string>{"Hand & made"}));
  // Seven rows of four cells: gaps between rows are filled with blank ones, and short rows are
  // padded. The error value #N/A arrives as text, not as a number or an empty cell.
  const std::vector<std::vector<std::string>> want = {
      {"t:a <b>", "t:rich text", "t:formula text", ""},
      {"n:1000", "", "t:#N/A", "t:plain"},
      {"", "", "", ""},
      {"", "", "", ""},
      {"", "", "b:1", "n:-7"},
      {"", "", "", ""},
      {"", "n:2.5", "", ""}};
  EXPECT_EQ(shown(b), want);
}

TEST(Workbook, SharedStringsOfAnotherWriter) {
  // R's openxlsx keeps every text in the shared strings, a repeated one once.
  const Workbook b = ReadWorkbook(fixture("r_book.xlsx"));
  ASSERT_EQ(b.error, "");
  EXPECT_EQ(b.sheet_names, (std::vector<std::string>{"Countries", "Notes"}));
  // Both Austria rows must resolve to the same shared string. The missing gdp of Belgium leaves an
  // empty cell, so the row stays two wide. -3e+10 is how show prints -30000000000, the exponent
  // form being shorter.
  const std::vector<std::vector<std::string>> want = {{"t:country", "t:gdp"},
                                                      {"t:Austria", "n:1.25"},
                                                      {"t:Belgium", ""},
                                                      {"t:Austria", "n:-3e+10"}};
  EXPECT_EQ(shown(b), want);
}

// Rows and columns come back counted from zero. For AB12 the column is 1 * 26 + 2 - 1 = 27 and the
// row 12 - 1 = 11. XFD1048576 is the last cell accepted: 24 * 676 + 6 * 26 + 4 = 16384 columns.
// One step beyond it either way is refused, and so is a row number too long for 32 bits, which
// must not wrap round to a valid row.
TEST(Workbook, CellReferences) {
  struct Case {
    const char* ref;
    bool ok;
    std::uint32_t row, column;
  } cases[] = {{"A1", true, 0, 0},
               {"Z9", true, 8, 25},
               {"AA1", true, 0, 26},
               {"AB12", true, 11, 27},
               {"XFD1048576", true, 1048575, 16383},
               {"XFE1", false, 0, 0},
               {"A1048577", false, 0, 0},
               {"A0", false, 0, 0},
               {"A01", false, 0, 0},
               {"a1", false, 0, 0},
               {"1A", false, 0, 0},
               {"A", false, 0, 0},
               {"", false, 0, 0},
               {"AAAA1", false, 0, 0},
               {"A1:B2", false, 0, 0},
               {"A99999999999999999999", false, 0, 0}};
  for (const Case& c : cases) {
    // 99 is no expected row or column below, so an accepted reference that leaves an output unset
    // is caught.
    std::uint32_t row = 99, column = 99;
    EXPECT_EQ(ParseCellReference(c.ref, row, column), c.ok) << c.ref;
    // After a refusal the outputs are not looked at; the test promises nothing about them.
    if (c.ok) {
      EXPECT_EQ(std::make_pair(row, column), std::make_pair(c.row, c.column)) << c.ref;
    }
  }
}

TEST(Workbook, DamagedAndForeignFilesSayWhy) {
  const auto dir = std::filesystem::temp_directory_path() / "vk_sheets_test";
  std::filesystem::create_directories(dir);
  // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
  // before the path is returned.
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  // An .xls is itself a compound document, so under an .xlsx name it stands in for a protected
  // workbook. Overwriting lets the test run again over files left by an interrupted run.
  std::filesystem::copy_file(fixture("book.xls"), dir / "locked.xlsx",
                             std::filesystem::copy_options::overwrite_existing);
  struct Case {
    std::string path, message;
  } cases[] = {
      {fixture("notbook.xlsx"),
       "notbook.xlsx holds no workbook (a zip archive, but not a spreadsheet)"},
      {fixture("broken.xlsx"),
       "broken.xlsx is damaged: its part book/sheets/one.xml is not well-formed XML"},
      {fixture("damaged.xls"), "damaged.xls cannot be read as an .xls workbook"},
      // Makes libfreexl read outside a buffer: the reading child may die, the
      // caller gets the message either way.
      {fixture("crafted.xls"), "crafted.xls cannot be read as an .xls workbook"},
      {write("text.xlsx", "year gdp\n1990 1.5\n"),
       "text.xlsx is not an .xlsx workbook (not a zip archive)"},
      {write("text.xls", "year gdp\n"), "text.xls is not an .xls workbook"},
      {write("empty.xlsx", ""), "empty.xlsx is not an .xlsx workbook"},
      {write("cut.xlsx", "PK\x03\x04 and nothing else"), "cut.xlsx is"},
      // A password-protected .xlsx is a compound document, not a zip.
      {(dir / "locked.xlsx").string(), "locked.xlsx is encrypted (password protected)"},
      {(dir / "none.xlsx").string(), "Can't open file"},
  };
  for (const Case& c : cases) {
    const Workbook b = ReadWorkbook(c.path);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // shorter messages in the table leave the rest of the wording open.
    EXPECT_EQ(b.error.rfind(c.message, 0), 0u) << c.path << ": " << b.error;
    // A failed read hands over nothing partial, neither cells nor names.
    EXPECT_TRUE(b.cells.empty() && b.sheet_names.empty()) << c.path;
  }
  std::filesystem::remove_all(dir);
}

TEST(Workbook, SizeLimitsRefuseBeforeAllocating) {
  // One cell at XFD1048576: the rectangle from A1 is 17 billion cells.
  Workbook b = ReadWorkbook(fixture("corner.xlsx"));
  // Read with the default limits, which this one far corner cell already exceeds.
  EXPECT_EQ(b.error.rfind(
                "The worksheet is too large to show: it reaches row 1048576 and column 16384", 0),
            0u)
      << b.error;
  EXPECT_TRUE(b.cells.empty());
  // Each limit on its own (the sheet fills A1:AB7); the part size bounds what
  // an .xlsx unpacks to, the file size what an .xls loads.
  struct Case {
    // The sheet has 7 * 28 = 196 cells, so max_cells = 100 refuses it, while 6 rows or 27 columns
    // are each one short. The limits not named in an entry keep their defaults, so the named one
    // is what refuses.
    const char* file;
    Limits limits;
    const char* message;
  } cases[] = {
      {"book.xlsx",
       {.max_cells = 100},
       "The worksheet is too large to show: it reaches row 7 and column 28"},
      {"book.xls",
       {.max_cells = 100},
       "The worksheet is too large to show: it reaches row 7 and column 28"},
      {"book.xlsx", {.max_rows = 6}, "The worksheet is too large to show: it reaches row 7 "},
      {"book.xls", {.max_rows = 6}, "The worksheet is too large to show: it reaches row 7 "},
      {"book.xlsx",
       {.max_columns = 27},
       "The worksheet is too large to show: it reaches row 7 and column 28"},
      {"book.xls",
       {.max_columns = 27},
       "The worksheet is too large to show: it reaches row 7 and column 28"},
      {"book.xlsx", {.max_part_bytes = 500}, "book.xlsx is too large to read: its part"},
      {"book.xls", {.max_file_bytes = 1000}, "book.xls is too large to read"},
  };
  for (const Case& c : cases) {
    b = ReadWorkbook(fixture(c.file), c.limits);
    EXPECT_EQ(b.error.rfind(c.message, 0), 0u) << c.file << ": " << b.error;
    // Here the names must be gone too, although a size check may come after they are read.
    EXPECT_TRUE(b.cells.empty() && b.sheet_names.empty()) << c.file;
  }
  // Within the limits the same sheet reads.
  EXPECT_EQ(ReadWorkbook(fixture("book.xlsx"), {.max_cells = 7 * 28}).error, "");
}

// The dataset files: the text formats the engine reads and writes, csv, prn,
// matrix files, named blocks and spreadsheets, as the data window reads and
// saves them.
#include "frontend/data/dataset_files.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "frontend/data/data_table.hpp"

#ifdef VK_HAVE_SHEETS
#include "platform/sheets/workbook.hpp"
#endif

namespace vk::fe {
namespace {

class DataFiles : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
  QString write(const QString& name, const QByteArray& text) {
    QFile f(path(name));
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path(name);
  }
  static QByteArray read(const QString& p) {
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }
};

std::vector<QStringList> cells(const Dataset& d) {
  std::vector<QStringList> out(d.rowCount());
  for (std::size_t r = 0; r < d.rowCount(); ++r)
    for (std::size_t c = 0; c < d.columnCount(); ++c) out[r] << d.text(r, c);
  return out;
}

// The readers the data window uses, through its table of texts.
TEST_F(DataFiles, TextCsvMatrixAndBlocks) {
  struct Case {
    const char* name;
    QByteArray text;
    bool matrix_mode;
    QStringList headings;
    std::vector<QStringList> rows;
  } cases[] = {
      // Names line, a missing value, CR LF line ends.
      {"a.vkd", " A B\r\n 1 -99999\r\n 2 3\r\n", false, {"A", "B"}, {{"1", ""}, {"2", "3"}}},
      // First line starts with a digit: no names, every line a row.
      {"n.dat", " 1 2\n 3 4\n", false, {"", ""}, {{"1", "2"}, {"3", "4"}}},
      // "&" on line 1: every record takes two physical lines.
      {"c.vkd",
       " A B &\n C\n 1 2 &\n 3\n 4 5 &\n 6\n",
       false,
       {"A", "B", "C"},
       {{"1", "2", "3"}, {"4", "5", "6"}}},
      // An empty line ends the data.
      {"e.vkd", " X\n 1\n\n 2\n", false, {"X"}, {{"1"}}},
      // csv: two commas give an empty cell; quotes go; fields past the names are dropped.
      {"s.csv",
       "\"P\",Q,R\n1,,3\n4,5,6,7\n",
       false,
       {"P", "Q", "R"},
       {{"1", "", "3"}, {"4", "5", "6"}}},
      // Tabs between fields, runs of blanks one separator.
      {"t.txt", "U   V\tW\n1  2\t3\n", false, {"U", "V", "W"}, {{"1", "2", "3"}}},
      // A matrix file as WRITE makes it: values over several lines, 5 to a line;
      // its final line of blanks makes no row.
      {"m.mtx",
       " M                        :      12\n  3 BY 2 MATRIX\n  1      2\n  3      -99999\n  5     "
       " 6\n  \n",
       true,
       {"1", "2"},
       {{"1", "2"}, {"3", ""}, {"5", "6"}}},
      {"w.mtx",
       " W : 21\n  2 BY 6 MATRIX\n  1 2 3 4 5\n  6\n  7 8 9 10 11\n  12\n",
       true,
       {"1", "2", "3", "4", "5", "6"},
       {{"1", "2", "3", "4", "5", "6"}, {"7", "8", "9", "10", "11", "12"}}},
      // Named blocks: each "name : count" line starts a column.
      {"b.dat",
       "GDP   :   3\n 1 2\n 3\nPOP : 2\n 7 8\n",
       false,
       {"GDP", "POP"},
       {{"1", "7"}, {"2", "8"}, {"3", ""}}},
      // Texts stay as they are.
      {"x.vkd",
       " ID V\n a1 2\n b2 -99999.5\n",
       false,
       {"ID", "V"},
       {{"a1", "2"}, {"b2", "-99999.5"}}},
  };
  for (const auto& c : cases) {
    const DataTable t = LoadDataTable(write(c.name, c.text), c.matrix_mode);
    EXPECT_TRUE(t.error.isEmpty()) << c.name << ": " << t.error.toStdString();
    EXPECT_EQ(t.headings, c.headings) << c.name << ": " << t.headings.join('|').toStdString();
    ASSERT_EQ(t.rows.size(), c.rows.size()) << c.name;
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(t.rows[i], c.rows[i])
          << c.name << " row " << i << ": " << t.rows[i].join('|').toStdString();
  }
}

#ifdef VK_HAVE_SHEETS
TEST_F(DataFiles, TheWindowNamesColumnsOnlyFromAnAllTextFirstRow) {
  struct Case {
    const char* name;
    QStringList headings;
    std::vector<QStringList> rows;
  } cases[] = {
      // Texts, an empty cell and a far column; booleans as 1 and 0, the last
      // filled row ends the table.
      {"handmade.xlsx",
       {"a <b>", "rich text", "formula text", ""},
       {{"1000", "", "#N/A", "plain"},
        {"", "", "", ""},
        {"", "", "", ""},
        {"", "", "1", "-7"},
        {"", "", "", ""},
        {"", "2.5", "", ""}}},
      // A number in the first row: no names, every row is data; numbers in the
      // shortest text that reads back the same.
      {"plain.xlsx", {"", "", "", ""}, {{"id", "7.25", "", "x"}, {"", "1e-300", "1", "y"}}},
  };
  for (const auto& c : cases) {
    const DataTable t = LoadDataTable(QString(VK_SOURCE_DIR "/tests/sheets/data/") + c.name, false);
    EXPECT_TRUE(t.error.isEmpty()) << c.name << ": " << t.error.toStdString();
    EXPECT_FALSE(t.matrix);
    EXPECT_EQ(t.headings, c.headings) << c.name << ": " << t.headings.join('|').toStdString();
    ASSERT_EQ(t.rows.size(), c.rows.size()) << c.name;
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(t.rows[i], c.rows[i])
          << c.name << " row " << i << ": " << t.rows[i].join('|').toStdString();
  }
}
#endif

TEST_F(DataFiles, NamesAreCutToEightCharactersAndRepeatsAreReported) {
  const DatasetLoad l = LoadDataset(write("n.vkd", " POPULATION gdp GDP X\n 1 2 3 4\n"));
  EXPECT_EQ(l.data.names(), QStringList({"POPULATI", "gdp", "GDP", "X"}));
  EXPECT_TRUE(l.names_cut);
  EXPECT_EQ(l.repeated, QStringList({"GDP"}));
  EXPECT_TRUE(l.data.plain_separators);
  EXPECT_FALSE(LoadDataset(write("c.csv", "A,B\n1,2\n")).data.plain_separators);
  EXPECT_FALSE(LoadDataset(write("t.vkd", " A\tB\n1\t2\n")).data.plain_separators);
}

TEST_F(DataFiles, SavedTextFormats) {
  DatasetLoad l = LoadDataset(write("a.vkd", " A B\r\n 1 -99999\r\n"));
  ASSERT_TRUE(l.error.isEmpty());
  EXPECT_EQ(cells(l.data), (std::vector<QStringList>{{"1", ""}}));
  Dataset& d = l.data;
  d.setText(0, 1, "x");
  d.modified = true;
  d.setText(0, 1, "");
  // The file reads back as it was written.
  EXPECT_EQ(SaveDataset(d, path("a.vkd")), "");
  EXPECT_EQ(read(path("a.vkd")), " A B\r\n 1 -99999\r\n");
  EXPECT_FALSE(d.modified);

  d.appendRows(1);
  d.setValue(1, 0, 1e-7);
  d.setValue(1, 1, 0.1 + 0.2);
  EXPECT_EQ(SaveDataset(d, path("a.csv")), "");
  EXPECT_EQ(read(path("a.csv")), "A,B\r\n1,\r\n1e-07,0.30000000000000004\r\n");
  EXPECT_EQ(SaveDataset(d, path("a.prn")), "");
  EXPECT_EQ(read(path("a.prn")), "A B\r\n1 \r\n1e-07 0.30000000000000004\r\n");
  EXPECT_EQ(d.file_path, path("a.prn"));
  EXPECT_EQ(SaveDataset(d, path("a.xls")),
            "VOSKET cannot write .xls workbooks. Please save the dataset as an .xlsx workbook "
            "instead.");
}

TEST_F(DataFiles, MatrixFilesRoundTrip) {
  Dataset m(3, 2);
  m.matrix_mode = true;
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 2; ++c) m.setValue(r, c, double(r * 2 + c + 1));
  m.setText(1, 1, "");  // written as the missing code, so nothing shifts
  EXPECT_EQ(SaveDataset(m, path("M.mtx")), "");
  EXPECT_EQ(read(path("M.mtx")),
            " M                        :      12\r\n  3 BY 2 MATRIX\r\n  1      2\r\n  3      "
            "-99999\r\n  5      6\r\n  ");
  const DatasetLoad back = LoadDataset(path("M.mtx"), {.matrix_mode = true});
  EXPECT_TRUE(back.data.matrix_mode);
  EXPECT_EQ(cells(back.data), (std::vector<QStringList>{{"1", "2"}, {"3", ""}, {"5", "6"}}));
  // Rows wider than five values continue on the next line.
  Dataset w(1, 7);
  w.matrix_mode = true;
  for (std::size_t c = 0; c < 7; ++c) w.setValue(0, c, double(c));
  EXPECT_EQ(SaveDataset(w, path("w.mtx")), "");
  EXPECT_EQ(read(path("w.mtx")).split('\n').mid(2).join('\n'),
            "  0      1      2      3      4\r\n  5      6\r\n  ");
  EXPECT_EQ(cells(LoadDataset(path("w.mtx"), {.matrix_mode = true}).data).front(),
            QStringList({"0", "1", "2", "3", "4", "5", "6"}));
  // Opened as a data file, its first line's " : " makes it a named block.
  EXPECT_EQ(LoadDataset(path("w.mtx")).data.names(), QStringList({"w"}));
}

TEST_F(DataFiles, DataWithoutNamesIsSavedWithoutANamesLine) {
  DatasetLoad l = LoadDataset(write("n.dat", " 1 2\n 3 4\n"));
  ASSERT_EQ(l.data.names(), QStringList({"", ""}));
  for (const char* name : {"n.dat", "n.csv"}) {
    EXPECT_EQ(SaveDataset(l.data, path(name)), "");
    EXPECT_EQ(cells(LoadDataset(path(name)).data),
              (std::vector<QStringList>{{"1", "2"}, {"3", "4"}}))
        << name;
  }
}

TEST_F(DataFiles, RefusalsSayWhy) {
  EXPECT_TRUE(LoadDataset(path("none.vkd")).error.startsWith("Can't open file"));
  // An empty file is an empty dataset, not a failure.
  const DatasetLoad empty = LoadDataset(write("empty.vkd", ""));
  EXPECT_TRUE(empty.error.isEmpty());
  EXPECT_EQ(empty.data.columnCount(), 0u);
  // A file that cannot be written leaves no message unsaid.
  Dataset d(1, 1);
  EXPECT_TRUE(SaveDataset(d, path("no/such/folder/x.vkd")).startsWith("Can't create file"));
#ifdef VK_HAVE_SHEETS
  EXPECT_TRUE(LoadDataset(write("book.xlsx", "PK"))
                  .error.endsWith("book.xlsx is not an .xlsx workbook (not a zip archive)"));
#endif
}

#if defined(VK_HAVE_SHEETS) && defined(VK_DATASETS_WRITE_XLSX)
TEST_F(DataFiles, WorkbooksReadAndWrite) {
  DatasetLoad l = LoadDataset(write("x.vkd", " ID V W\n a1 2.5 -99999\n b2 -3 7\n"));
  ASSERT_TRUE(l.error.isEmpty());
  EXPECT_EQ(SaveDataset(l.data, path("x.xlsx")), "");
  EXPECT_EQ(l.data.sheet_name, "Sheet1");
  EXPECT_FALSE(QFile::exists(path("x.xlsx.bak")));
  // Numbers as numbers, texts as texts, an empty cell as nothing.
  const sheets::Workbook b = sheets::ReadWorkbook(path("x.xlsx").toStdString());
  ASSERT_EQ(b.error, "");
  ASSERT_EQ(b.cells.size(), 3u);
  EXPECT_EQ(b.cells[1][0].kind, sheets::CellKind::Text);
  EXPECT_EQ(b.cells[1][1].kind, sheets::CellKind::Number);
  EXPECT_EQ(b.cells[1][2].kind, sheets::CellKind::Empty);
  const DatasetLoad back = LoadDataset(path("x.xlsx"));
  EXPECT_EQ(back.sheet_names, QStringList({"Sheet1"}));
  EXPECT_EQ(back.data.names(), QStringList({"ID", "V", "W"}));
  EXPECT_EQ(cells(back.data), (std::vector<QStringList>{{"a1", "2.5", ""}, {"b2", "-3", "7"}}));
  // Without names in the first row, every row is data.
  const DatasetLoad plain = LoadDataset(path("x.xlsx"), {.names = FirstRowNames::No});
  EXPECT_EQ(plain.data.rowCount(), 3u);
  EXPECT_EQ(plain.data.text(0, 1), "V");
}

TEST_F(DataFiles, SavingAWorkbookKeepsItsOtherSheets) {
  const QString p = path("book.xlsx");
  ASSERT_TRUE(QFile::copy(VK_SOURCE_DIR "/tests/sheets/data/book.xlsx", p));
  DatasetLoad l = LoadDataset(p, {.sheet = 1, .names = FirstRowNames::No});
  ASSERT_TRUE(l.error.isEmpty()) << l.error.toStdString();
  EXPECT_EQ(l.data.sheet_name, "Other");
  l.data.appendRows(1);
  l.data.setValue(1, 0, 42);
  EXPECT_EQ(SaveDataset(l.data, p), "");
  const sheets::Workbook data = sheets::ReadWorkbook(p.toStdString(), {}, 0);
  ASSERT_EQ(data.error, "");
  EXPECT_EQ(data.sheet_names, (std::vector<std::string>{"Data", "Other"}));
  EXPECT_EQ(data.cells[0][0].text, "year");
  EXPECT_EQ(data.cells[6][27].number, 42);
  const DatasetLoad other = LoadDataset(p, {.sheet = 1, .names = FirstRowNames::No});
  EXPECT_EQ(cells(other.data), (std::vector<QStringList>{{"other sheet"}, {"42"}}));
}

TEST_F(DataFiles, AFailedWorkbookSaveKeepsTheOriginalAndTheBackup) {
  // The workbook it came from cannot be read again to keep its other sheets:
  // nothing is written, the original and its backup stay.
  const QByteArray damaged = "PK\x03\x04 not a workbook any more";
  const QString p = write("gone.xlsx", damaged);
  Dataset d(1, 1);
  d.setName(0, "A");
  d.file_path = p;
  const QString failed = SaveDataset(d, p);
  EXPECT_TRUE(failed.startsWith("VOSKET is unable to load this spreadsheet."))
      << failed.toStdString();
  EXPECT_EQ(read(p), damaged);
  EXPECT_EQ(read(p + ".bak"), damaged);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // no work file left behind
  // A backup that cannot be made stops the save before anything is written.
  QDir(dir.path()).mkdir("folder.xlsx");
  QDir(dir.path()).mkdir("folder.xlsx.bak");
  EXPECT_TRUE(SaveDataset(d, path("folder.xlsx"))
                  .startsWith("VOSKET was unable to safely save this file as it was not possible "
                              "to back up this file"));
}
#endif

// 100,000 rows of 50 columns come back with the same values from every
// format (how long it takes is measured in bench/, never here).
TEST_F(DataFiles, LargeDatasetsRoundTripExactly) {
  const std::size_t rows = 100000, columns = 50;
  std::mt19937_64 rng(7);
  std::normal_distribution<double> normal(0, 1000);
  Dataset full(rows, columns), spreadsheet(rows, columns);
  for (std::size_t c = 0; c < columns; ++c) {
    full.setName(c, QString("X%1").arg(c + 1));
    spreadsheet.setName(c, QString("X%1").arg(c + 1));
    for (std::size_t r = 0; r < rows; ++r) {
      const double v = (r * 31 + c) % 997 == 0 ? kMissingCode : normal(rng);
      full.setValue(r, c, v);
      // A spreadsheet keeps 15 significant digits, as its programs do.
      char digits[32];
      std::snprintf(digits, sizeof digits, "%.15g", v);
      spreadsheet.setValue(r, c, std::strtod(digits, nullptr));
    }
  }
  auto same = [&](const Dataset& want, const QString& file) {
    const DatasetLoad l = LoadDataset(file);
    ASSERT_TRUE(l.error.isEmpty()) << file.toStdString() << ": " << l.error.toStdString();
    ASSERT_EQ(l.data.rowCount(), rows) << file.toStdString();
    ASSERT_EQ(l.data.names(), want.names());
    std::size_t differ = 0, missing = 0;
    for (std::size_t c = 0; c < columns; ++c)
      for (std::size_t r = 0; r < rows; ++r) {
        missing += l.data.isMissing(r, c);
        if (l.data.isMissing(r, c) != want.isMissing(r, c) ||
            (!want.isMissing(r, c) && l.data.value(r, c) != want.value(r, c)))
          ++differ;
      }
    EXPECT_EQ(differ, 0u) << file.toStdString();
    EXPECT_GT(missing, 0u);
  };
  for (const char* name : {"big.vkd", "big.csv"}) {
    ASSERT_EQ(SaveDataset(full, path(name)), "");
    same(full, path(name));
  }
#if defined(VK_HAVE_SHEETS) && defined(VK_DATASETS_WRITE_XLSX)
  ASSERT_EQ(SaveDataset(spreadsheet, path("big.xlsx")), "");
  same(spreadsheet, path("big.xlsx"));
#endif
}

}  // namespace
}  // namespace vk::fe

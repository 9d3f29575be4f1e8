// The dataset files: the text formats the engine reads and writes, csv, prn,
// matrix files, named blocks and spreadsheets, as the data window reads and
// saves them.
#include "frontend/data/dataset_files.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
      // csv: two commas give an empty cell; quotes go; fields past the names
      // are kept in a column without a name.
      {"s.csv",
       "\"P\",Q,R\n1,,3\n4,5,6,7\n",
       false,
       {"P", "Q", "R", ""},
       {{"1", "", "3", ""}, {"4", "5", "6", "7"}}},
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
  // A file that opens but fails while it is read (the process's own memory
  // does at its unmapped first page) is not shown as what was read of it.
  if (QFileInfo::exists("/proc/self/mem")) {
    const DatasetLoad failed = LoadDataset("/proc/self/mem");
    EXPECT_EQ(failed.error, "Unable to load grid data");
    EXPECT_EQ(failed.data.columnCount(), 0u);
  }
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

// Cells with separators, blanks, quotes or line breaks are saved in quotes
// and read back as the same table, in every text format.
TEST_F(DataFiles, CellsThatHoldSeparatorsAreQuotedAndReadBack) {
  Dataset d(2, 3);
  d.setName(0, "A");
  d.setName(1, "B C");
  d.setName(2, "D");
  const QString texts[2][3] = {{"a,b", "two words", "line\nbreak"},
                               {"say \"hi\"", "\"quoted\"", " lead"}};
  for (std::size_t r = 0; r < 2; ++r)
    for (std::size_t c = 0; c < 3; ++c) d.setText(r, c, texts[r][c]);
  d.setValue(1, 2, 4.5);
  for (const char* name : {"q.csv", "q.prn", "q.dat"}) {
    ASSERT_EQ(SaveDataset(d, path(name)), "") << name;
    const DatasetLoad back = LoadDataset(path(name));
    ASSERT_TRUE(back.error.isEmpty()) << name;
    EXPECT_TRUE(back.notes.isEmpty()) << name << ": " << back.notes.join(" ").toStdString();
    EXPECT_EQ(back.data.names(), d.names()) << name;
    EXPECT_EQ(cells(back.data), cells(d)) << name;
  }
  EXPECT_EQ(read(path("q.csv")),
            "A,B C,D\r\n\"a,b\",two words,\"line\nbreak\"\r\n"
            "\"say \"\"hi\"\"\",\"\"\"quoted\"\"\",4.5\r\n")
      << read(path("q.csv")).toStdString();
  // A quote left open reads as a plain character, as before.
  EXPECT_EQ(cells(LoadDataset(write("open.csv", "A,B\n\"x,1\n2,3\n")).data),
            (std::vector<QStringList>{{"x", "1"}, {"2", "3"}}));
}

// Lines longer than the names line keep their values in new columns, and
// the lines are named; a save then writes every value.
TEST_F(DataFiles, RaggedLinesKeepTheirValuesAndAreReported) {
  const DatasetLoad l = LoadDataset(write("r.csv", "A,B\n1,2\n3,4,5,6\n7,8\n9,10,11\n"));
  ASSERT_TRUE(l.error.isEmpty());
  EXPECT_EQ(
      cells(l.data),
      (std::vector<QStringList>{
          {"1", "2", "", ""}, {"3", "4", "5", "6"}, {"7", "8", "", ""}, {"9", "10", "11", ""}}));
  ASSERT_EQ(l.notes.size(), 1);
  EXPECT_TRUE(
      l.notes[0].startsWith("Lines 3, 5 of the file hold more values than the names line "
                            "has names"))
      << l.notes[0].toStdString();
  Dataset d = l.data;
  ASSERT_EQ(SaveDataset(d, path("r2.csv")), "");
  EXPECT_EQ(cells(LoadDataset(path("r2.csv")).data), cells(l.data));
  // Without a names line the first line sets the width.
  const DatasetLoad n = LoadDataset(write("r.dat", " 1 2\n 3 4 5\n"));
  EXPECT_EQ(cells(n.data), (std::vector<QStringList>{{"1", "2", ""}, {"3", "4", "5"}}));
  EXPECT_EQ(n.notes.size(), 1);
}

// Old Mac line ends, UTF-16 with or without its mark, and a UTF-8 mark.
TEST_F(DataFiles, LineEndsAndEncodingsOfOtherSystems) {
  const std::vector<QStringList> want{{"1", "2"}, {"3", "4"}};
  const QString text = QString::fromUtf8("Név,B\r\n1,2\r\n3,4\r\n");
  auto utf16 = [&](bool big, bool mark) {
    QByteArray b;
    if (mark) b += big ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (QChar c : text) {
      const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
      b += big ? hi : lo;
      b += big ? lo : hi;
    }
    return b;
  };
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"cr.csv", "N\xC3\xA9v,B\r1,2\r3,4\r"}, {"bom8.csv", "\xEF\xBB\xBFN\xC3\xA9v,B\n1,2\n3,4\n"},
      {"le.csv", utf16(false, true)},         {"be.csv", utf16(true, true)},
      {"le_nomark.csv", utf16(false, false)},
  };
  for (const auto& c : cases) {
    const DatasetLoad l = LoadDataset(write(c.name, c.bytes));
    ASSERT_TRUE(l.error.isEmpty()) << c.name;
    EXPECT_EQ(l.data.names(), QStringList({QString::fromUtf8("Név"), "B"})) << c.name;
    EXPECT_EQ(cells(l.data), want) << c.name;
  }
}

// A matrix header that asks for more columns than the file has bytes is
// refused before anything is allocated for them.
TEST_F(DataFiles, MatrixHeadersAreCheckedAgainstTheFile) {
  for (const char* header : {"  2 BY 2000000000 MATRIX", "  2 BY 99999999999999999999 MATRIX"}) {
    const QString p = write("big.mtx", QByteArray(" M : 6\r\n") + header + "\r\n  1 2\r\n");
    const DatasetLoad l = LoadDataset(p, {.matrix_mode = true});
    EXPECT_TRUE(l.error.startsWith("The matrix file big.mtx says it has")) << l.error.toStdString();
    EXPECT_EQ(l.data.columnCount(), 0u);
  }
}

// Many named columns load in time linear in their number: 300,000 would take
// many minutes if each name were compared with all before it.
TEST_F(DataFiles, ManyNamedColumnsLoadInOnePass) {
  const int columns = 300000;
  QByteArray text;
  text.reserve(columns * 16);
  for (int c = 0; c < columns; ++c)
    text += (c ? "," : "") + QByteArray("v") + QByteArray::number(c);
  text += "\n";
  for (int c = 0; c < columns; ++c) text += (c ? "," : "") + QByteArray::number(c % 7);
  text += "\nv1\n";
  const DatasetLoad l = LoadDataset(write("wide.csv", text));
  ASSERT_TRUE(l.error.isEmpty());
  ASSERT_EQ(l.data.columnCount(), std::size_t(columns));
  EXPECT_EQ(l.data.name(299999), "v299999");
  EXPECT_EQ(l.data.text(0, 299999), QString::number(299999 % 7));
  EXPECT_TRUE(l.repeated.isEmpty());
}

// Saves keep a file's mode and refuse a file nobody may write, in every
// format; a failed write names its cause.
TEST_F(DataFiles, SavesKeepModesAndRefuseReadOnlyFiles) {
  Dataset d(1, 1);
  d.setName(0, "A");
  d.setValue(0, 0, 1);
  QStringList names{"m.csv", "m.dat"};
#if defined(VK_HAVE_SHEETS) && defined(VK_DATASETS_WRITE_XLSX)
  names << "m.xlsx";
#endif
  const mode_t old_mask = ::umask(027);
  for (const QString& name : names) {
    const QString p = path(name);
    QFile::remove(p);
    ASSERT_EQ(SaveDataset(d, p), "") << name.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(p).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << name.toStdString();  // a new file: the mask's mode
    ::chmod(QFile::encodeName(p).constData(), 0604);
    ASSERT_EQ(SaveDataset(d, p), "") << name.toStdString();
    ::stat(QFile::encodeName(p).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0604u) << name.toStdString();  // kept
    ::chmod(QFile::encodeName(p).constData(), 0444);
    const QByteArray before = read(p);
    EXPECT_EQ(SaveDataset(d, p),
              QString("Can't create file %1: Existing file %1 is not writable").arg(p))
        << name.toStdString();
    EXPECT_EQ(read(p), before);
  }
  ::umask(old_mask);
  // A write that fails part way (here a file size limit, as a full disk
  // would) says why, and keeps the old file.
  Dataset big(20000, 5);
  for (std::size_t c = 0; c < 5; ++c) big.setName(c, QString("X%1").arg(c));
  const QString p = write("full.csv", "A\n1\n");
  struct rlimit old_limit {};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const QString failed = SaveDataset(big, p);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(failed, "Unable to save csv file (" + QString(std::strerror(EFBIG)) + ")");
  EXPECT_EQ(read(p), "A\n1\n");
  EXPECT_EQ(QDir(dir.path()).entryList({"full.csv*"}, QDir::Files).size(), 1);
}

// A table given block by block is saved as the whole would be, and no more
// than one block is ever asked for at a time.
TEST_F(DataFiles, BlockSavesWriteWhatAWholeSaveWrites) {
  Dataset whole(10, 2);
  whole.setName(0, "N");
  whole.setName(1, "T");
  for (std::size_t r = 0; r < 10; ++r) {
    whole.setValue(r, 0, double(r) / 4);
    if (r % 3) whole.setText(r, 1, QString("t %1,").arg(r));
  }
  std::size_t largest = 0, asked = 0;
  const DatasetBlock block = [&](std::size_t first, std::size_t count) {
    largest = std::max(largest, count);
    asked += count;
    Dataset part(count, 2);
    part.setName(0, "N");
    part.setName(1, "T");
    for (std::size_t r = 0; r < count; ++r)
      for (std::size_t c = 0; c < 2; ++c)
        if (!whole.isMissing(first + r, c)) part.setText(r, c, whole.text(first + r, c));
    return part;
  };
  for (const char* ext : {"csv", "prn", "vkd"}) {
    largest = asked = 0;
    const QString blocks = path(QString("b.") + ext), at_once = path(QString("w.") + ext);
    ASSERT_EQ(SaveDatasetInBlocks(blocks, 10, block, 3), "") << ext;
    Dataset copy = whole;
    ASSERT_EQ(SaveDataset(copy, at_once), "") << ext;
    EXPECT_EQ(read(blocks), read(at_once)) << ext;
    EXPECT_EQ(largest, 3u) << ext;
    EXPECT_EQ(asked, 10u) << ext;
  }
}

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

// Start-up's choice of the first windows, and the data files the data window
// shows (the text formats the engine's READ and WRITE use).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "frontend/app/data_table.hpp"
#include "frontend/app/start_windows.hpp"

namespace vk::fe {
namespace {

TEST(StartWindows, AutoloadOfTheLastWorkspace) {
  struct Case {
    int autoload;
    const char* path;
    bool exists;
    bool panes, message;
    const char* open;
    bool stop;
  } cases[] = {
      {0, "/w/a.vkw", true, false, false, "", false},
      {1, "", false, true, true, "", false},                 // message, then on to the welcome
      {1, "/w/a.vkw", true, true, false, "/w/a.vkw", true},  // opened: nothing else
      {1, "/w/gone.vkw", false, true, false, "", false},     // missing: no message
      {2, "/w/a.vkw", true, false, false, "", true},         // other values: no windows
      {1, "/w/Demo.VKW", true, false, false, "", false},     // never the demonstration's
      {2, "/x/demo.vkw", true, false, false, "", false},
  };
  for (const auto& c : cases) {
    const AutoloadPlan p = PlanAutoload(c.autoload, c.path, c.exists);
    const QString what = QString("%1 %2").arg(c.autoload).arg(c.path);
    EXPECT_EQ(p.show_panes, c.panes) << what.toStdString();
    EXPECT_EQ(p.missing_message, c.message) << what.toStdString();
    EXPECT_EQ(p.open, QString(c.open)) << what.toStdString();
    EXPECT_EQ(p.stop, c.stop) << what.toStdString();
  }
}

TEST(StartWindows, WelcomeConsoleOrScript) {
  using O = StartOutcome;
  using W = FirstWindows;
  struct Case {
    O outcome;
    bool shown, taken, install;
    int window_mode;
    W expected;
  } cases[] = {
      {O::None, false, false, false, 0, W::Welcome},
      {O::None, true, true, false, 0, W::Nothing},  // the user started from the welcome
      {O::None, true, false, false, 0, W::ScriptAndOutput},
      {O::None, true, false, false, 1, W::Console},
      {O::None, true, false, true, 1, W::ScriptAndOutput},  // $install never opens the console
      {O::Document, false, false, false, 1, W::Nothing},    // a file given: no default windows
      {O::Workspace, false, false, false, 0, W::Nothing},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlanFirstWindows(c.outcome, c.shown, c.taken, c.install, c.window_mode), c.expected)
        << int(c.outcome) << c.shown << c.taken << c.install << c.window_mode;
  // The demonstration: first start only, not after $install or inside a demonstration.
  EXPECT_TRUE(RunsFirstDemo(0, 1, false, true));
  EXPECT_FALSE(RunsFirstDemo(1, 1, false, true));
  EXPECT_FALSE(RunsFirstDemo(0, 1, true, true));
  EXPECT_FALSE(RunsFirstDemo(0, 5, false, true));
  EXPECT_FALSE(RunsFirstDemo(0, 1, false, false));
}

class DataFiles : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString write(const QString& name, const QByteArray& text) {
    const QString path = QDir(dir.path()).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
  }
};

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
      // A matrix file as WRITE makes it: values over several lines, 5 to a line.
      {"m.mtx",
       " M                        :      12\n  3 BY 2 MATRIX\n  1      2\n  3      -99999\n  5     "
       " "
       "6\n  \n",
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
TEST_F(DataFiles, WorkbooksNameColumnsOnlyFromAnAllTextFirstRow) {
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

TEST_F(DataFiles, RefusalsSayWhy) {
#ifdef VK_HAVE_SHEETS
  EXPECT_TRUE(LoadDataTable(write("book.xlsx", "PK"), false)
                  .error.startsWith("book.xlsx is not an .xlsx workbook"));
#else
  EXPECT_TRUE(LoadDataTable(write("book.xlsx", "PK"), false).error.contains("Spreadsheets"));
#endif
  EXPECT_TRUE(
      LoadDataTable(QDir(dir.path()).filePath("none.vkd"), false).error.startsWith("Can't open"));
  // An empty file is an empty table, not a failure.
  const DataTable empty = LoadDataTable(write("empty.vkd", ""), false);
  EXPECT_TRUE(empty.error.isEmpty());
  EXPECT_TRUE(empty.headings.isEmpty() && empty.rows.empty());
}

}  // namespace
}  // namespace vk::fe

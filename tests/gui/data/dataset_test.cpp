// The dataset model: heading rules, the grid's editing commands, sorting and
// clipboard text.
#include "frontend/data/dataset.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vk::fe {
namespace {

// A dataset from rows of cell texts (empty: missing) and headings.
Dataset make(const QStringList& names, const std::vector<QStringList>& rows) {
  Dataset d(rows.size(), std::size_t(names.size()));
  for (std::size_t c = 0; c < d.columnCount(); ++c) d.setName(c, names[qsizetype(c)]);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < d.columnCount(); ++c) d.setText(r, c, rows[r][qsizetype(c)]);
  d.modified = false;
  return d;
}

std::vector<QStringList> cells(const Dataset& d) {
  std::vector<QStringList> out(d.rowCount());
  for (std::size_t r = 0; r < d.rowCount(); ++r)
    for (std::size_t c = 0; c < d.columnCount(); ++c) out[r] << d.text(r, c);
  return out;
}

std::string show(const std::vector<QStringList>& rows) {
  std::string s;
  for (const auto& r : rows) s += r.join('|').toStdString() + "; ";
  return s;
}

const QString kFirst = QStringLiteral(
    "The first character of a column heading may not contain any of the characters: "
    "0123456789-=+{}[]~#!\"\u00A3$%^&*();:'@<,>.?/\\|`\u00AC\u00A6");
const QString kGeneral = QStringLiteral(
    "The column heading may not contain any of the characters: "
    "-=+{}[]~#!\"\u00A3$%^&*();:'@<,>.?/\\|`\u00AC\u00A6");
const QString kSpaces = QStringLiteral("Column labels may not contain spaces.");

TEST(ValidateHeading, RulesInOrder) {
  struct Case {
    QString name, message;
  } cases[] = {
      {"1ABC", kFirst},
      {QString(QChar(0xA3)) + "X", kFirst},  // the general set counts for the first character too
      {"A-B", kGeneral},
      {"AB" + QString(QChar(0xA6)), kGeneral},
      {"A1 B", kSpaces},
      {"1A B", kFirst},  // the first broken rule speaks
      {"A-B C", kGeneral},
      // Line ends and tabs count as blanks: they would split an engine line.
      {"A\r\nDELETE", kSpaces},
      {"A\tB", kSpaces},
      {"ABCDEFGHIJ", ""},  // no length rule here
      {"", ""},
      {"  GDP  ", ""},  // trimmed first
      {"X_1", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidateHeading(c.name), c.message) << c.name.toStdString();
}

TEST(Dataset, CellsHoldNumbersMissingValuesOrTexts) {
  Dataset d(1, 1);
  struct Case {
    const char* in;
    const char* shown;
    bool missing, number;
  } cases[] = {
      {"1.50", "1.5", false, true},  // numbers are kept as values
      {"-99999", "", true, false},   // the missing code
      {"-99999.0", "", true, false},
      {"-999990", "-999990", false, true},  // only the code itself is missing
      {"-99999.5", "-99999.5", false, true},
      {"1.5D3", "1500", false, true},  // the engine's exponent letter
      {"+2", "2", false, true},
      {"", "", true, false},
      {"abc", "abc", false, false},
      {"inf", "inf", false, false},  // a text, not a number
      {"1e", "1e", false, false},
      {"0.1", "0.1", false, true},
  };
  for (const auto& c : cases) {
    d.setText(0, 0, c.in);
    EXPECT_EQ(d.text(0, 0), QString(c.shown)) << c.in;
    EXPECT_EQ(d.isMissing(0, 0), c.missing) << c.in;
    EXPECT_EQ(d.isNumber(0, 0), c.number) << c.in;
  }
  d.setValue(0, 0, 0.1 + 0.2);
  EXPECT_EQ(d.text(0, 0), "0.30000000000000004");  // every digit the value needs
}

TEST(Dataset, InsertAndDeleteRowsAndColumns) {
  Dataset d = make({"A", "B"}, {{"1", "2"}, {"3", "4"}});
  d.insertColumn(1);
  d.insertRow(0);
  EXPECT_EQ(d.names(), QStringList({"A", "", "B"}));
  EXPECT_EQ(cells(d), (std::vector<QStringList>{{"", "", ""}, {"1", "", "2"}, {"3", "", "4"}}));
  EXPECT_TRUE(d.modified);
  EXPECT_EQ(d.deleteColumn(1), "");
  EXPECT_EQ(d.deleteRow(0), "");
  EXPECT_EQ(cells(d), (std::vector<QStringList>{{"1", "2"}, {"3", "4"}}));

  Dataset one = make({"A"}, {{"1"}});
  EXPECT_EQ(one.deleteColumn(0), "The last column cannot be deleted.");
  EXPECT_EQ(one.deleteRow(0), "The last row cannot be deleted.");
  EXPECT_EQ(one.columnCount(), 1u);
  EXPECT_EQ(one.rowCount(), 1u);

  // A matrix's headings are its column numbers, renumbered by every change.
  Dataset m = make({"1", "2"}, {{"1", "2"}});
  m.matrix_mode = true;
  m.insertColumn(0);
  EXPECT_EQ(m.names(), QStringList({"1", "2", "3"}));
  m.deleteColumn(2);
  EXPECT_EQ(m.names(), QStringList({"1", "2"}));
}

TEST(Dataset, InsertAndDeleteCellsShiftTheirRowOrColumn) {
  const Dataset start = make({"A", "B", "C"}, {{"1", "2", "3"}, {"4", "5", "6"}});
  Dataset d = start;
  d.insertCellShiftRight(0, 1);
  EXPECT_EQ(d.columnCount(), 4u);
  EXPECT_EQ(cells(d), (std::vector<QStringList>{{"1", "", "2", "3"}, {"4", "5", "6", ""}}));
  d = start;
  d.insertCellShiftDown(0, 1);
  EXPECT_EQ(cells(d), (std::vector<QStringList>{{"1", "", "3"}, {"4", "2", "6"}, {"", "5", ""}}));
  d = start;
  d.deleteCellShiftLeft(1, 0);
  EXPECT_EQ(cells(d), (std::vector<QStringList>{{"1", "2", "3"}, {"5", "6", ""}}));
  d = start;
  d.deleteCellShiftUp(0, 2);
  EXPECT_EQ(cells(d), (std::vector<QStringList>{{"1", "2", "6"}, {"4", "5", ""}}));
}

TEST(Dataset, RenamesCheckTheHeadingRules) {
  Dataset d = make({"A", "B", "C"}, {{"1", "2", "3"}});
  EXPECT_EQ(d.rename(1, "1X"), kFirst);
  EXPECT_EQ(d.name(1), "B");
  EXPECT_EQ(d.rename(1, " GDP "), "");
  EXPECT_EQ(d.name(1), "GDP");
  EXPECT_FALSE(d.IsHeadingUnique("gdp", 0));
  EXPECT_TRUE(d.IsHeadingUnique("gdp", 1));
  d.renameMultiple("V", {});
  EXPECT_EQ(d.names(), QStringList({"V1", "V2", "V3"}));
  d.renameMultiple("X", {2, 0});
  EXPECT_EQ(d.names(), QStringList({"X2", "V2", "X1"}));
}

TEST(Dataset, SetHeaderRowTakesItsTextsAndDropsTheRowsAbove) {
  std::vector<QStringList> rows;
  for (int i = 1; i <= 9; ++i) rows.push_back({QString::number(i), QString::number(10 * i)});
  rows[2] = {"GDP", "POP"};
  Dataset d = make({"", ""}, rows);
  EXPECT_EQ(d.setHeaderRow(2), "");
  EXPECT_EQ(d.names(), QStringList({"GDP", "POP"}));
  ASSERT_EQ(d.rowCount(), 6u);  // the old rows 1 to 3 are gone
  EXPECT_EQ(d.text(0, 0), "4");

  rows[2] = {"GDP", "POPULATIO"};  // nine characters
  Dataset e = make({"", ""}, rows);
  EXPECT_EQ(e.setHeaderRow(2),
            "The cell contents of column 2 in the selected new header row are invalid. Variable "
            "names must be less than eight characters long and must begin with a letter of the "
            "alphabet.  This operation was not executed");
  EXPECT_EQ(e.rowCount(), 9u);
  EXPECT_EQ(e.setHeaderRow(0).left(24), "The cell contents of col");  // numbers begin with digits
  Dataset one = make({"A"}, {{"X"}});
  EXPECT_EQ(one.setHeaderRow(0),
            "This operation cannot be performed when there is only one observation.");
}

TEST(Dataset, SortResetAndLock) {
  Dataset d = make({"A", "B"}, {{"3", "a"}, {"", "b"}, {"x", "c"}, {"-1", "d"}, {"3", "e"}});
  d.sort(0, true);  // empty cells first, then numbers, then texts; ties keep their order
  EXPECT_EQ(cells(d),
            (std::vector<QStringList>{{"", "b"}, {"-1", "d"}, {"3", "a"}, {"3", "e"}, {"x", "c"}}))
      << show(cells(d));
  d.sort(0, false);
  EXPECT_EQ(cells(d),
            (std::vector<QStringList>{{"x", "c"}, {"3", "a"}, {"3", "e"}, {"-1", "d"}, {"", "b"}}))
      << show(cells(d));
  d.resetSort();
  EXPECT_EQ(d.text(0, 1) + d.text(1, 1) + d.text(2, 1) + d.text(3, 1) + d.text(4, 1), "abcde");
  d.sort(1, false);
  d.lockSortOrder();
  d.resetSort();
  EXPECT_EQ(d.text(0, 1) + d.text(4, 1), "ea");  // the locked order stays
  // A row inserted later stays below the row above it when the sort is reset.
  d.insertRow(1);
  d.setText(1, 1, "new");
  d.sort(1, true);
  d.resetSort();
  EXPECT_EQ(d.text(0, 1) + d.text(1, 1) + d.text(2, 1), "enewd");
}

TEST(Dataset, ClipboardText) {
  Dataset d = make({"A", "B", "C"}, {{"1", "", "3"}, {"4", "5", "x y"}});
  EXPECT_EQ(d.copyText({0, 0, 1, 2}, false), "1\t\t3\r\n4\t5\tx y");
  EXPECT_EQ(d.copyText({0, 1, 1, 1}, true), "B\r\n\r\n5");  // a column chosen by its heading

  // Any tab, comma or blank ends a field: two blanks give an empty one.
  Dataset p = make({"A", "B", "C"}, {{"9", "9", "9"}, {"9", "9", "9"}});
  auto r = p.paste(0, 0, "1  2\n3,4\t5,6,7\n8\n");
  EXPECT_EQ(cells(p), (std::vector<QStringList>{{"1", "", "2"}, {"3", "4", "5"}}));
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 1);  // the third line falls outside and is dropped
  EXPECT_EQ(r.right, 2u);
  // Pasting into the heading row writes names.
  p.paste(-1, 1, "X Y\n10");
  EXPECT_EQ(p.names(), QStringList({"A", "X", "Y"}));
  EXPECT_EQ(p.text(0, 1), "10");

  p.cut({0, 0, 0, 1});
  EXPECT_EQ(p.names(), QStringList({"", "", "Y"}));
  EXPECT_EQ(cells(p), (std::vector<QStringList>{{"", "", "2"}, {"3", "4", "5"}}));
}

}  // namespace
}  // namespace vk::fe

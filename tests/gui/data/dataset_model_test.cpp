// The grid's item model and its commands, then Save; the files of a new
// graph from chosen columns; the Dimension dialog's checks.
#include "frontend/data/dataset_model.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "frontend/data/dataset_files.hpp"

namespace vk::fe {
namespace {

// Drives DatasetModel as a grid would, by index and role, and checks what comes out down to the
// bytes of the saved file. A small file is written to a temporary folder, loaded into a Dataset,
// moved into the model, edited, saved and read back; a file that cannot be opened reads as a
// marker text, so the comparison fails visibly. The later model tests fill a Dataset by hand.
// Editing commands that can refuse return the reason as text, and an empty string means that they
// were carried out.
QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  QFile f(dir.filePath(name));
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return f.fileName();
}

TEST(DatasetModel, EditsThenSaveGiveTheExpectedFile) {
  QTemporaryDir dir;
  const QString path = write(dir, "d.vkd", " A B\r\n 1 2\r\n 3 -99999\r\n 5 6\r\n");
  DatasetLoad load = LoadDataset(path);
  ASSERT_TRUE(load.error.isEmpty());
  DatasetModel m;
  QSignalSpy modified(&m, &DatasetModel::modifiedChanged);
  m.reset(std::move(load.data));
  EXPECT_FALSE(m.isModified());
  EXPECT_EQ(m.rowCount(), 3);
  EXPECT_EQ(m.columnCount(), 2);
  EXPECT_EQ(m.data(m.index(1, 1), Qt::DisplayRole).toString(), "");  // missing shows empty
  EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "B");
  EXPECT_EQ(m.headerData(2, Qt::Vertical, Qt::DisplayRole).toInt(), 3);
  // Edit a cell, add a column between A and B and name it, drop the middle
  // row, add a row at the bottom.
  EXPECT_TRUE(m.setData(m.index(0, 0), " 1.5 ", Qt::EditRole));
  EXPECT_TRUE(m.isModified());
  // The spy was attached before the reset, so this count covers the reset and the first edit
  // together.
  EXPECT_EQ(modified.count(), 1);
  EXPECT_EQ(m.insertColumnAt(1), QString());
  EXPECT_EQ(m.renameColumn(1, "1C"),
            "The first character of a column heading may not contain any of the characters: "
            "0123456789-=+{}[]~#!\"£$%^&*();:'@<,>.?/\\|`¬¦");
  EXPECT_EQ(m.renameColumn(1, "C"), QString());
  // Index 2 is the row 5, 6 only until the next line removes row 1; the 7 then moves up with it to
  // index 1.
  EXPECT_TRUE(m.setData(m.index(2, 1), "7", Qt::EditRole));
  EXPECT_EQ(m.removeRowAt(1), QString());
  EXPECT_EQ(m.insertRowAt(2), QString());
  EXPECT_TRUE(m.setData(m.index(2, 2), "8", Qt::EditRole));
  // The save works on the dataset itself, past the model, so the model has to take the flag over
  // afterwards.
  Dataset& d = m.mutableDataset();
  EXPECT_EQ(SaveDataset(d, path), QString());
  m.setModified(d.modified);
  EXPECT_FALSE(m.isModified());
  EXPECT_EQ(read(path), " A C B\r\n 1.5 -99999 2\r\n 5 7 6\r\n -99999 -99999 8\r\n");
}

TEST(DatasetModel, RefusalsChangeNothing) {
  DatasetModel m;
  m.reset(Dataset(1, 1));
  EXPECT_EQ(m.removeColumnAt(0), "The last column cannot be deleted.");
  EXPECT_EQ(m.removeRowAt(0), "The last row cannot be deleted.");
  EXPECT_EQ(m.setHeaderRow(0),
            "This operation cannot be performed when there is only one observation.");
  EXPECT_EQ(m.rowCount(), 1);
  EXPECT_EQ(m.columnCount(), 1);
  EXPECT_FALSE(m.isModified());
}

TEST(DatasetModel, SortPasteAndCut) {
  DatasetModel m;
  Dataset d;
  d.appendColumn("X", {3, 1, 2});
  d.appendColumn("Y", {30, 10, 20});
  m.reset(std::move(d));
  // Ascending by X puts the row 1, 10 first; the reset below brings 3, 30 back to the top.
  m.sortBy(0, true);
  EXPECT_EQ(m.data(m.index(0, 1), Qt::DisplayRole).toString(), "10");
  m.resetSort();
  EXPECT_EQ(m.data(m.index(0, 1), Qt::DisplayRole).toString(), "30");
  // "1, blank, blank, 2" gives 1, an empty cell and 2 (the third cell falls outside).
  const Dataset::Pasted p = m.paste(1, 0, "4  5");
  EXPECT_EQ(p.bottom, 1);
  EXPECT_EQ(m.data(m.index(1, 0), Qt::DisplayRole).toString(), "4");
  EXPECT_EQ(m.data(m.index(1, 1), Qt::DisplayRole).toString(), "");
  // The range reads top, left, bottom, right: rows 0 to 2 of column 1. The heading is emptied
  // along with the cells.
  m.cut({0, 1, 2, 1});
  EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "");
  EXPECT_EQ(m.data(m.index(2, 1), Qt::DisplayRole).toString(), "");
  EXPECT_TRUE(m.isModified());
}

TEST(NewGraphFiles, ChosenColumnsInChosenOrder) {
  QTemporaryDir dir;
  Dataset d;
  d.appendColumn("X", {1, 2, 3});
  d.appendColumn("Y", {10, 20, 30});
  d.appendColumn("Z", {5, std::numeric_limits<double>::quiet_NaN(), 7});
  NewGraphAnswers a;
  a.chosen = {"z", "X"};  // Z before X, in any case
  a.line_style = 2;
  a.begin = 1;
  a.end = 3;
  QString error;
  // File names are joined to the folder as it stands, so it must end in a slash.
  const QString folder = dir.path() + '/';
  const QString script = WriteNewGraphFiles(d, a, folder, 10, error);
  EXPECT_EQ(script, folder + "W010.gnu");
  // Three blanks follow each value. The missing Z of the second row leaves only its blanks, so
  // that line starts with them and then has the 2.
  EXPECT_EQ(read(folder + "W010.vkd"), "Z   X   \r\n5   1   \r\n   2   \r\n7   3   \r\n");
  const QByteArray gnu = read(script);
  EXPECT_TRUE(gnu.contains("set xlabel \"Z\"\r\nset ylabel \"X\"\r\nset style data lines\r\n"));
  EXPECT_TRUE(gnu.contains("plot \"W010.vkd\" using 1: 2 lw 2 title \"X\"\r\nquit\r\n"))
      << gnu.data();
  // A folder that cannot be written: no script, the reason.
  EXPECT_EQ(WriteNewGraphFiles(d, a, folder + "missing/", 0, error), QString());
  EXPECT_FALSE(error.isEmpty());
}

TEST(DatasetDimensions, BothCountsFromOneToAMillion) {
  const QString m = "Please enter an integer between 1 and 1000000.";
  EXPECT_EQ(CheckDatasetDimensions(1, 1), QString());
  EXPECT_EQ(CheckDatasetDimensions(1000000, 3), QString());
  // Each bound is tried one step outside: 0 as the first count, 1000001 as the second.
  EXPECT_EQ(CheckDatasetDimensions(0, 3), m);
  EXPECT_EQ(CheckDatasetDimensions(3, 1000001), m);
}

}  // namespace
}  // namespace vk::fe

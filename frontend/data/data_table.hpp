// A data file or workbook as a table of cell texts, for the read-only data
// window. No widgets.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace vk::fe {

struct DataTable {
  QStringList headings;           // one per column; empty texts when the file has no names
  std::vector<QStringList> rows;  // as many cells as headings; a missing value is empty
  bool matrix = false;            // read as a matrix: headings are the column numbers
  QString error;                  // why the file could not be shown (nothing else is set)
};

// Reads a data file or the first worksheet of a workbook (its first row names
// the columns when every filled cell of it is a text); matrix_mode: the file
// was opened as a matrix (.mtx).
DataTable LoadDataTable(const QString& path, bool matrix_mode);

}  // namespace vk::fe

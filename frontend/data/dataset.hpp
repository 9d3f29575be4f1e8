// The dataset of a data window: named columns of numbers with the engine's
// missing-value code, and the editing commands of its grid (insert, delete,
// rename, sort, clipboard text). No widgets: the grid shows and edits this.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vk::fe {

// The engine's missing-value code, and how the text files spell it.
inline constexpr double kMissingCode = -99999;
inline constexpr char kMissingText[] = "-99999";

// Whether a name may be a column heading: the message of the first rule it
// breaks, empty when it passes. Leading and trailing white space does not
// count; an empty name passes (the commands that need names say so).
QString ValidateHeading(const QString& name);

// A cell's text as a number: an optional sign, digits with at most one ".",
// an optional exponent (E or D, either case). False for anything else.
bool ParseNumber(const QString& text, double& value);
bool ParseNumber(const char* begin, const char* end, double& value);
// A value as the shortest text that reads back as the same double, without
// the process locale.
QString NumberText(double value);
// Appends that text to a byte buffer.
void AppendNumber(std::string& out, double value);

struct DatasetColumn {
  QString name;
  std::vector<double> values;  // NaN: an empty (missing) cell, or one holding text
  // Empty while every cell holds a number or nothing; else one entry a row,
  // the text of a cell that holds something other than a number.
  std::vector<QString> texts;
};

// A rectangle of data cells, rows and columns from 0, both ends included.
struct CellRange {
  std::size_t top = 0, left = 0, bottom = 0, right = 0;
};

class Dataset {
 public:
  Dataset() = default;
  Dataset(std::size_t rows, std::size_t columns);  // empty cells, empty headings

  std::size_t rowCount() const { return rows_; }
  std::size_t columnCount() const { return columns_.size(); }
  const DatasetColumn& column(std::size_t c) const { return columns_[c]; }

  const QString& name(std::size_t c) const { return columns_[c].name; }
  void setName(std::size_t c, const QString& name);
  QStringList names() const;
  // True when no heading but that of column `skip` equals `name`, ignoring case.
  bool IsHeadingUnique(const QString& name, std::size_t skip) const;

  bool isMissing(std::size_t r, std::size_t c) const;
  bool isNumber(std::size_t r, std::size_t c) const;
  double value(std::size_t r, std::size_t c) const { return columns_[c].values[r]; }
  // What the cell shows: empty when missing, the number's text or the text held.
  QString text(std::size_t r, std::size_t c) const;
  // A number (the missing code and an empty text make the cell empty) or a text.
  void setText(std::size_t r, std::size_t c, const QString& text);
  // NaN or the missing code make the cell empty.
  void setValue(std::size_t r, std::size_t c, double v);

  // Building: appends a column of values (NaN or the missing code: empty).
  void appendColumn(const QString& name, std::vector<double> values);
  // Adds rows of empty cells at the bottom.
  void appendRows(std::size_t n);

  // The row's number when the data were loaded (Reset Sort puts rows back in
  // that order; Lock Sort Order renumbers them).
  std::int64_t loadOrder(std::size_t r) const { return order_[r]; }

  // Editing. Positions are data rows and columns from 0; a refusal returns
  // its message and changes nothing.
  void insertColumn(std::size_t at, const QString& name = {});
  void insertRow(std::size_t at);
  QString deleteColumn(std::size_t c);
  QString deleteRow(std::size_t r);
  void insertCellShiftRight(std::size_t r, std::size_t c);
  void insertCellShiftDown(std::size_t r, std::size_t c);
  void deleteCellShiftLeft(std::size_t r, std::size_t c);
  void deleteCellShiftUp(std::size_t r, std::size_t c);
  QString rename(std::size_t c, const QString& name);
  // Every heading becomes prefix + its column number (from 1), or only the
  // listed columns get prefix + 1, 2, … in list order.
  void renameMultiple(const QString& prefix, const std::vector<std::size_t>& listed);
  // Row r's texts become the headings and the rows above it and r go.
  QString setHeaderRow(std::size_t r);
  void sort(std::size_t c, bool ascending);
  void resetSort();
  void lockSortOrder();

  // Clipboard text of a range: fields joined by a tab, rows by CR LF, no line
  // end after the last; with `headings` the headings of the columns come first.
  QString copyText(const CellRange& range, bool headings) const;
  // Pastes clipboard text from a cell on (row -1: the heading row): lines at
  // "\n", fields at any tab, comma or blank, each trimmed; what falls outside
  // is dropped. Returns the range written (heading row counted as -1 there).
  struct Pasted {
    std::int64_t top = 0, bottom = -1;
    std::size_t left = 0, right = 0;
  };
  Pasted paste(std::int64_t row, std::size_t c, const QString& text);
  // Empties the cells of the range and the headings of its columns.
  void cut(const CellRange& range);

  // Where the data came from and how (the file formats read and set these).
  bool matrix_mode = false;  // headings are the column numbers
  QString file_path;
  QString sheet_name;
  bool plain_separators = true;  // the text file had only blanks between values
  bool modified = false;

 private:
  void renumberHeadings();
  void setTextRaw(DatasetColumn& col, std::size_t r, const QString& text);
  void moveCell(std::size_t r_from, std::size_t c_from, std::size_t r_to, std::size_t c_to);
  void clearCell(std::size_t r, std::size_t c);
  void applyOrder(const std::vector<std::size_t>& perm);

  std::size_t rows_ = 0;
  std::vector<DatasetColumn> columns_;
  std::vector<std::int64_t> order_;
};

}  // namespace vk::fe

/*
 * Serves one Dataset to Qt's views as a table and carries out the grid's editing commands on it. A
 * command changes data_ between the model's reset signals, or follows the change with data or
 * header signals, so attached views repaint from the new state. Most commands then end in
 * changed(), which compares the dataset's modified flag with the last one announced and emits
 * modifiedChanged on a difference. The two free functions at the end write the file pair of a new
 * graph and check the size typed for a new dataset.
 */
#include "frontend/data/dataset_model.hpp"

#include <QFile>

namespace vk::fe {

// Clears the flag before changed() runs, so replacing an edited dataset announces the return to
// unmodified, while replacing an untouched one emits nothing.
void DatasetModel::reset(Dataset data) {
  beginResetModel();
  data_ = std::move(data);
  data_.modified = false;
  endResetModel();
  changed();
}

// Needed after edits made through mutableDataset(), which send no signals themselves. The empty
// reset makes views read shape and cells again, and changed() picks up a flag altered on the way.
void DatasetModel::refresh() {
  beginResetModel();
  endResetModel();
  changed();
}

void DatasetModel::setModified(bool modified) {
  data_.modified = modified;
  changed();
}

// Emits on a flip of the flag only: ten edits in a row give one modifiedChanged(true), not ten.
// Code that sets data_.modified directly has to come through here, or window titles go stale.
void DatasetModel::changed() {
  if (data_.modified == last_modified_) return;
  last_modified_ = data_.modified;
  emit modifiedChanged(last_modified_);
}

// A table has no child rows, so a valid parent must give 0, as Qt asks of flat models.
int DatasetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(data_.rowCount());
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(data_.columnCount());
}

// The editor gets the same text as the display. Other roles give an empty QVariant, which leaves
// the view to its defaults.
QVariant DatasetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole)
    return data_.text(std::size_t(index.row()), std::size_t(index.column()));
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

// Text that matches the cell once trimmed counts as accepted but leaves the flag alone: opening an
// editor on 5 and leaving " 5 " does not make the dataset modified.
bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  const QString text = value.toString().trimmed();
  if (text == data_.text(std::size_t(index.row()), std::size_t(index.column()))) return true;
  data_.setText(std::size_t(index.row()), std::size_t(index.column()), text);
  data_.modified = true;
  emit dataChanged(index, index);
  changed();
  return true;
}

// Row headings count from 1, so section 0 shows 1. A column section outside the dataset gives an
// empty value instead of reaching name() with a bad index.
QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role == Qt::TextAlignmentRole && orientation == Qt::Horizontal)
    return int((data_.matrix_mode ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= int(data_.columnCount())) return {};
  return data_.name(std::size_t(section));
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

// A negative position is taken as 0, which also keeps the cast to std::size_t from turning -1 into
// a huge index.
QString DatasetModel::insertColumnAt(int column) {
  beginResetModel();
  data_.insertColumn(std::size_t(std::max(0, column)));
  endResetModel();
  changed();
  return {};
}

QString DatasetModel::insertRowAt(int row) {
  beginResetModel();
  data_.insertRow(std::size_t(std::max(0, row)));
  data_.modified = true;
  endResetModel();
  changed();
  return {};
}

// Both tests come before beginResetModel(), so a refused call leaves the views' selection and
// current cell alone. A position outside the table is ignored without a message.
QString DatasetModel::removeColumnAt(int column) {
  if (column < 0 || column >= columnCount()) return {};
  if (data_.columnCount() <= 1) return QStringLiteral("The last column cannot be deleted.");
  beginResetModel();
  const QString m = data_.deleteColumn(std::size_t(column));
  endResetModel();
  changed();
  return m;
}

QString DatasetModel::removeRowAt(int row) {
  if (row < 0 || row >= rowCount()) return {};
  if (data_.rowCount() <= 1) return QStringLiteral("The last row cannot be deleted.");
  beginResetModel();
  const QString m = data_.deleteRow(std::size_t(row));
  endResetModel();
  changed();
  return m;
}

void DatasetModel::insertCell(int row, int column, bool shift_down) {
  beginResetModel();
  if (shift_down)
    data_.insertCellShiftDown(std::size_t(row), std::size_t(column));
  else
    data_.insertCellShiftRight(std::size_t(row), std::size_t(column));
  data_.modified = true;
  endResetModel();
  changed();
}

// Announces new contents rather than a reset, so the view keeps its selection and current cell.
// That is valid only while the deletion leaves the row and column counts as they were.
void DatasetModel::deleteCell(int row, int column, bool shift_up) {
  if (shift_up)
    data_.deleteCellShiftUp(std::size_t(row), std::size_t(column));
  else
    data_.deleteCellShiftLeft(std::size_t(row), std::size_t(column));
  data_.modified = true;
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  changed();
}

// A refused name returns before the flag and the header signal, so the views and the title see
// nothing of it.
QString DatasetModel::renameColumn(int column, const QString& name) {
  const QString m = data_.rename(std::size_t(column), name);
  if (!m.isEmpty()) return m;
  data_.modified = true;
  emit headerDataChanged(Qt::Horizontal, column, column);
  changed();
  return {};
}

void DatasetModel::renameMultiple(const QString& prefix, const std::vector<std::size_t>& listed) {
  data_.renameMultiple(prefix, listed);
  data_.modified = true;
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
  changed();
}

QString DatasetModel::setHeaderRow(int row) {
  beginResetModel();
  const QString m = data_.setHeaderRow(std::size_t(row));
  endResetModel();
  changed();
  return m;
}

// Emits no modifiedChanged, as changed() is not called; the reset is there because any row may
// have moved.
void DatasetModel::sortBy(int column, bool ascending) {
  beginResetModel();
  data_.sort(std::size_t(column), ascending);
  endResetModel();
}

void DatasetModel::resetSort() {
  beginResetModel();
  data_.resetSort();
  endResetModel();
}

void DatasetModel::lockSortOrder() { data_.lockSortOrder(); }

Dataset::Pasted DatasetModel::paste(int row, int column, const QString& text) {
  const Dataset::Pasted p = data_.paste(row, std::size_t(column), text);
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  changed();
  return p;
}

void DatasetModel::cut(const CellRange& range) {
  data_.cut(range);
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  changed();
}

QString WriteNewGraphFiles(const Dataset& data, const NewGraphAnswers& answers,
                           const QString& temp_folder, int counter, QString& error) {
  // The chosen columns by heading (ignoring case), in chosen order; a name
  // that matches no heading is left out.
  NewGraphAnswers a = answers;
  // Holds dataset positions parallel to found. With headings X, Y, Z and the chosen names "z",
  // "q", "X", columns becomes 2, 0 and found becomes Z, X. The first heading that matches wins.
  std::vector<std::size_t> columns;
  QStringList found;
  for (const QString& name : answers.chosen)
    for (std::size_t c = 0; c < data.columnCount(); ++c)
      if (data.name(c).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
        columns.push_back(c);
        found << data.name(c).trimmed();
        break;
      }
  a.chosen = found;
  std::vector<QStringList> rows;
  rows.reserve(data.rowCount());
  // Rows outside begin..end are still pushed, but empty, so an index into rows stays the dataset's
  // row number less one. With begin 3 and end 5, entries 0 and 1 are empty and 2 to 4 are filled.
  for (std::size_t r = 0; r < data.rowCount(); ++r) {
    QStringList row;
    if (int(r) + 1 >= a.begin && int(r) + 1 <= a.end)
      for (std::size_t c : columns) row << data.text(r, c);
    rows.push_back(std::move(row));
  }
  // The cells were already gathered in chosen order, so the order is simply 0, 1, 2 and so on.
  std::vector<int> order;
  for (int i = 0; i < int(columns.size()); ++i) order.push_back(i);
  const QString data_name = NewGraphDataName(counter);
  const QString script_name = NewGraphScriptName(counter);
  QFile df(temp_folder + data_name);
  if (!df.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    error = df.errorString();
    return {};
  }
  const std::string text = NewGraphDataText(a, rows, order);
  // The flush pushes buffered bytes out now, so a full disk is noticed here and not after the
  // script has been written.
  if (df.write(text.data(), qint64(text.size())) != qint64(text.size()) || !df.flush()) {
    error =
        "Unable to save grid data for Create plot wizard.  Please report this to the VOSKET "
        "support address.";
    return {};
  }
  df.close();
  QFile sf(temp_folder + script_name);
  if (!sf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    error = sf.errorString();
    return {};
  }
  // The script is given the data file's bare name, without the folder; both files go to the same
  // one.
  const std::string script = NewGraphScript(a, data_name);
  if (sf.write(script.data(), qint64(script.size())) != qint64(script.size())) {
    error = sf.errorString();
    return {};
  }
  return temp_folder + script_name;
}

QString CheckDatasetDimensions(long long columns, long long rows) {
  if (columns < 1 || columns > 1000000 || rows < 1 || rows > 1000000)
    return QStringLiteral("Please enter an integer between 1 and 1000000.");
  return {};
}

}  // namespace vk::fe

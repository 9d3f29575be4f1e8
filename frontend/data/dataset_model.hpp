// The dataset of a data window as a Qt item model: the grid widget shows it
// without one item per cell (a 100,000 by 50 dataset opens at once), edits go
// straight into the Dataset. The editing commands of the grid are here too,
// with their messages, so they are tested without widgets.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <optional>

#include "frontend/data/dataset.hpp"
#include "frontend/graphs/new_graph_script.hpp"

namespace vk::fe {

class DatasetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DatasetModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // Replaces the whole dataset (a load or a new grid); unmodified afterwards.
  void reset(Dataset data);
  const Dataset& dataset() const { return data_; }
  // For the file and engine functions that take the dataset itself; call
  // refresh() after changing its cells or shape.
  Dataset& mutableDataset() { return data_; }
  void refresh();

  bool isModified() const { return data_.modified; }
  void setModified(bool modified);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The commands on data positions (from 0). A refusal returns its message
  // and changes nothing; empty when done.
  QString insertColumnAt(int column);  // the new column takes this place
  QString insertRowAt(int row);
  QString removeColumnAt(int column);
  QString removeRowAt(int row);
  void insertCell(int row, int column, bool shift_down);
  void deleteCell(int row, int column, bool shift_up);
  QString renameColumn(int column, const QString& name);
  void renameMultiple(const QString& prefix, const std::vector<std::size_t>& listed);
  QString setHeaderRow(int row);
  void sortBy(int column, bool ascending);
  void resetSort();
  void lockSortOrder();
  Dataset::Pasted paste(int row, int column, const QString& text);
  void cut(const CellRange& range);

 signals:
  void modifiedChanged(bool modified);

 private:
  void changed();

  Dataset data_;
  bool last_modified_ = false;
};

// "Create New Graph" from chosen columns: writes W0<counter>.vkd and
// W0<counter>.gnu into the temporary folder (which ends with '/'). The answers
// name the columns (X axis first) and the rows. Returns the script's path, or
// an empty path with the message in `error`.
QString WriteNewGraphFiles(const Dataset& data, const NewGraphAnswers& answers,
                           const QString& temp_folder, int counter, QString& error);

// The checks of the Dimension dialog (New Dataset and New Matrix): both
// counts from 1 to 1,000,000; the message of the first failure, empty when
// they pass.
QString CheckDatasetDimensions(long long columns, long long rows);

}  // namespace vk::fe

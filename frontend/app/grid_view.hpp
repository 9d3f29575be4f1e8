// A data window: a data or matrix file shown read-only as a grid, the
// variable names (or column numbers) as column headings.
#pragma once

#include <QTableWidget>

#include "frontend/app/document_registry.hpp"
#include "frontend/data/data_table.hpp"

namespace vk::fe {

class CGridView : public QTableWidget, public DocumentCommands {
  Q_OBJECT
 public:
  explicit CGridView(QWidget* parent = nullptr);
  // Loads the file; false (with the reason in error()) when it cannot be shown.
  bool OnOpenDocument(const QString& path, bool matrix);
  QString error() const { return error_; }
  QString path() const { return path_; }
  bool isMatrix() const { return matrix_; }
  void setTitle(const QString& t);

  DocumentKind documentKind() const override { return DocumentKind::Grid; }
  bool canCopy() const override { return !selectedRanges().isEmpty(); }
  void copyCommand() override;
  bool canSelectAll() const override { return rowCount() > 0; }
  void selectAllCommand() override { selectAll(); }
  QString documentTitle() const override { return title_; }

 private:
  QString path_, title_, error_;
  bool matrix_ = false;
};

}  // namespace vk::fe

// The data grid: a DatasetModel in a table view, edited in place, with the
// insert, delete, rename, resize, select, sort and clipboard commands of the
// Data menu and of its own popup menu. An empty cell is a missing value.
#pragma once

#include <QTableView>
#include <functional>

#include "frontend/base/message_box.hpp"
#include "frontend/data/dataset_model.hpp"

class QMenu;

namespace vk::fe {

class CGridCtrlSH : public QTableView {
  Q_OBJECT
 public:
  explicit CGridCtrlSH(QWidget* parent = nullptr);
  DatasetModel* model() const { return model_; }
  const Dataset& dataset() const { return model_->dataset(); }
  bool MatrixMode() const { return model_->dataset().matrix_mode; }

  // The (row, column) the commands act on, data positions from 0; -1 when
  // none is chosen.
  std::pair<int, int> GetCurrentCell() const;
  bool HasCurrentCell() const { return GetCurrentCell().first >= 0; }

  // The commands. Each asks what it needs (a question box, a small dialog)
  // and shows its refusals.
  void OnInsertColumnLeft();
  void OnInsertColumnRight();
  void OnInsertRowAbove();
  void OnInsertRowBelow();
  void OnInsertCell();
  void OnDeleteCell();
  void OnDeleteColumn();
  void OnDeleteRow();
  void OnSelectColumn();
  void OnSelectRow();
  void OnColumnWidth();
  void OnRowHeight();
  void OnAutoSizeAll();
  void OnAutoSizeColumns();
  void OnAutoSizeRows();
  void OnSortAscending();
  void OnSortDescending();
  void OnResetSort();
  void OnLockSortOrder();
  void OnRenameVariable();
  void OnRenameMultiple();
  void OnSetHeaderRow();
  void OnEditCopy();
  void OnEditCut();
  void OnEditPaste();
  // The columns of the selection in column order (those whose cells or
  // headings are selected).
  std::vector<std::size_t> SelectedColumns() const;
  // Ends an edit in progress, keeping what was typed.
  void commitPendingEdit();

  // The popup menu's commands, also added to the Data menu by the window.
  QList<QAction*> commandActions() const { return actions_; }
  void fillMenu(QMenu* menu);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QAction* addCommand(const QString& text, void (CGridCtrlSH::*slot)(), bool needs_row,
                      bool needs_names = false);
  bool refuse(bool condition, const QString& message,
              QMessageBox::Icon icon = QMessageBox::Information);
  void focusCell(int row, int column);

  DatasetModel* model_;
  QList<QAction*> actions_;
  QAction *copy_, *cut_, *paste_;
};

}  // namespace vk::fe

// The list controls of the wizard pages, thin over their models: the line
// list edited in place with its button bar (restrictions, hypotheses,
// nonlinear equations), the coefficient rows of the nonlinear coefficients
// page, and the "Add Equation" dialog of the systems page.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "frontend/wizards/line_list.hpp"
#include "frontend/wizards/sub_dialogs.hpp"
#include "frontend/wizards/variable_tree.hpp"

class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace vk::fe::wiz {

class VariableTreeBox;

// A list of lines under a bar with the buttons "New", "Delete", "Move Up"
// and "Move Down" (their tips). A double click or F2 edits an entry in
// place; the editor's "..." button puts a chosen folder's path into it.
class CMyListBoxEx : public QWidget {
  Q_OBJECT

 public:
  CMyListBoxEx(const QString& bar_label, QWidget* parent = nullptr);
  void setEntries(const std::vector<std::string>& entries);
  // The entries; an editor still open is committed first.
  std::vector<std::string> entries();
  QListWidget* list() const { return list_; }
  QToolButton* button(const QString& tip) const;
  // The editor open on an entry, or null.
  QLineEdit* editor() const;
  void OnNew();
  void OnDelete();
  void OnMoveUp();
  void OnMoveDown();
  // The "..." button of the editor open on row.
  void OnEditorBrowse(int row);
  std::function<void()> changed;  // after the entries changed

 private:
  friend class LineEditDelegate;
  void edit(int row);
  void editorClosed(int row);
  void commitEditor();
  void refresh();    // the list follows the model
  void takeOrder();  // after a drag: the model follows the list
  LineList lines_;
  QListWidget* list_;
  class LineEditDelegate* delegate_;
};

// The coefficient rows: "Name:" and "Value:" with "Add", the list with its
// columns "Name" and "Value", and "Remove".
class CoefficientRows : public QWidget {
  Q_OBJECT

 public:
  using AddRow =
      std::function<Check(std::vector<CoefRow>&, const std::string&, const std::string&)>;
  CoefficientRows(AddRow add_row, QWidget* parent = nullptr);
  void setRows(const std::vector<CoefRow>& rows);
  const std::vector<CoefRow>& rows() const { return rows_; }
  QLineEdit* nameEdit() const { return name_; }
  QLineEdit* valueEdit() const { return value_; }
  QTreeWidget* view() const { return view_; }
  void OnAdd();
  void OnRemove();
  std::function<void()> changed;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void refresh();
  AddRow add_row_;
  std::vector<CoefRow> rows_;
  QLineEdit *name_, *value_;
  QTreeWidget* view_;
};

// "Add Equation": the dependent and the independent variables of one
// equation, picked from the tree of the workspace's data and memory.
class CPW_SYS_EQNS : public QDialog {
  Q_OBJECT

 public:
  CPW_SYS_EQNS(const VariableSource& source, QWidget* parent = nullptr);
  EquationDialog& model() { return m_; }
  VariableTreeBox* tree() const { return tree_; }
  QListWidget* dependentList() const { return dependent_; }
  QListWidget* independentList() const { return independent_; }
  void OnAddDependent();
  void OnAddIndependent();
  void OnRemove();
  void accept() override;  // OnOK

 private:
  void refresh();
  EquationDialog m_;
  VariableTreeBox* tree_;
  QListWidget *dependent_, *independent_;
};

}  // namespace vk::fe::wiz

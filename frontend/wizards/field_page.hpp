// The generic page widget of the procedure wizard: its controls are made
// from a page's field list (page_fields.hpp), filled from the page model when
// the page is shown and written back when it is left. After each change the
// controls are written to the model and every control whose field has an
// enabling rule follows it. The buttons of the page's small dialogs open a
// FieldDialog over the dialog's fields: OK keeps what it wrote, Cancel puts
// back the values it found.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

#include "frontend/wizards/page_fields.hpp"
#include "frontend/wizards/variable_tree.hpp"
#include "frontend/wizards/wizard_frame.hpp"

class QPushButton;
class QTreeWidget;
class QVBoxLayout;
class QLineEdit;

namespace vk::fe::wiz {

// The tree of available variables with its "Get Data..." button (hidden
// where the page offers only the variables in memory).
class VariableTreeBox : public QWidget {
 public:
  VariableTreeBox(VariableSource source, QWidget* parent = nullptr, bool get_data = true);
  QTreeWidget* tree() const { return tree_; }
  QPushButton* getDataButton() const { return get_data_; }
  // Rebuilds the tree from the source.
  void FillVariableTree();
  // The selected item; an empty text when nothing is selected.
  TreeItem selectedItem() const;
  // Selects the item of a variable or node (test and keyboard helper).
  bool selectName(const QString& name);
  // After "Connect (Datalink)..." opened a connection.
  std::function<void()> connected;

 private:
  void OnFromFile();
  void OnConnect();
  VariableSource source_;
  QTreeWidget* tree_;
  QPushButton* get_data_;
};

// The controls of one field list, placed in a layout.
class FieldControls {
 public:
  // source: the names of the pickers that choose from the variable tree.
  FieldControls(QWidget* owner, QVBoxLayout* layout, std::vector<Field> fields,
                const VariableSource* source = nullptr);
  void load();
  void save();
  void refreshEnabling();
  // The keyboard focus to the first control that takes it.
  void focusFirst();
  // The control of the field with this label (its object name), or null.
  QWidget* control(const QString& label) const;
  // The state the fields' models hold now, and putting it back.
  std::function<void()> snapshot() const;
  std::function<void()> changed;  // after any user change

 private:
  struct Bound {
    Field field;
    QWidget* widget = nullptr;  // the control (a group for a radio field)
    QWidget* source = nullptr;  // Pick: the list to choose from
  };
  void build(Bound& b, QVBoxLayout* layout);
  // The builders of the kinds with more to them than one control; on_change
  // is what every edit of the model runs.
  void build_browse(QLineEdit* edit, const Field& f, const std::function<void()>& on_change);
  void build_pick(Bound& b, QVBoxLayout* layout, const std::function<void()>& on_change);
  void build_dialog(Bound& b, QVBoxLayout* layout);
  void build_equations(Bound& b, QVBoxLayout* layout, const std::function<void()>& on_change);
  QWidget* owner_;
  const VariableSource* source_;
  std::vector<Bound> bound_;
  bool loading_ = false;
};

class FieldDialog : public QDialog {
 public:
  FieldDialog(const QString& caption, std::vector<Field> fields,
              std::function<Check()> ok_check = {}, QWidget* parent = nullptr);
  FieldControls& controls() { return *controls_; }
  void accept() override;

 private:
  std::unique_ptr<FieldControls> controls_;
  std::function<Check()> ok_check_;
};

class FieldPageWidget : public WizardPageWidget {
 public:
  FieldPageWidget(PageFields fields, QWidget* parent = nullptr,
                  const VariableSource* source = nullptr);
  void load() override;
  void save() override;
  QWidget* control(const QString& label) const { return controls_->control(label); }
  FieldControls& controls() { return *controls_; }

 private:
  std::unique_ptr<FieldControls> controls_;
};

}  // namespace vk::fe::wiz

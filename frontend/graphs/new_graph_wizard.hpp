// The new-graph wizard: three pages on the wizard frame that ask for the graph
// type, the line style, the variables in order (the X axis first) with the
// first and last observation, and whether the graph joins the workspace.
// Finish checks the answers; the caller writes and draws the graph.
#pragma once

#include <QString>

#include "frontend/graphs/new_graph_script.hpp"
#include "frontend/wizards/wizard_frame.hpp"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vk::fe {

// What the caller hands the wizard and what Finish hands back.
struct NewGraphWizardData {
  int m_nGraphType = 1;     // 1 two-dimensional, 2 three-dimensional
  int m_nLineStyle = 1;     // 1 to 5: points, lines, linespoints, impulses, boxes
  QString m_strAvailable;   // the names offered, each followed by "\n"
  QString m_strChosen;      // the names chosen in order, each followed by "\n"
  QStringList preselected;  // names selected in the available list at first
  int m_nBegin = 1, m_nEnd = 0;
  int m_bAddToWorkspace = 1;
};

class CWizardNewGraphPage1 : public wiz::WizardPageWidget {
 public:
  explicit CWizardNewGraphPage1(NewGraphWizardData& data, QWidget* parent = nullptr);
  void On2D();
  void On3D();
  QPushButton* button(int type) const { return type == 2 ? three_d_ : two_d_; }

 private:
  NewGraphWizardData& data_;
  QPushButton *two_d_, *three_d_;
};

class CWizardNewGraphPage2 : public wiz::WizardPageWidget {
 public:
  explicit CWizardNewGraphPage2(NewGraphWizardData& data, QWidget* parent = nullptr);
  void load() override;
  void OnAdd();
  void OnRemove();
  void OnLineStyle(int style);
  QListWidget* available() const { return available_; }
  QListWidget* chosen() const { return chosen_; }
  QLineEdit* beginEdit() const { return begin_; }
  QLineEdit* endEdit() const { return end_; }
  QPushButton* styleButton(int style) const;
  // The names of the chosen list in order.
  QStringList chosenNames() const;

 private:
  NewGraphWizardData& data_;
  QListWidget *available_, *chosen_;
  QLineEdit *begin_, *end_;
  QButtonGroup* styles_;
  bool filled_ = false;
};

class CWizardNewGraphPage3 : public wiz::WizardPageWidget {
 public:
  explicit CWizardNewGraphPage3(NewGraphWizardData& data, QWidget* parent = nullptr);
  QCheckBox* addBox() const { return add_; }

 private:
  QCheckBox* add_;
};

class CWizardGraphNew : public wiz::WizardFrame {
  Q_OBJECT
 public:
  static constexpr int kTypePage = 187, kVariablesPage = 188, kFinalPage = 189;
  explicit CWizardGraphNew(QWidget* parent = nullptr);
  // The number of data rows; a negative value turns the upper-bound checks off.
  int m_nMaxObservations = -1;
  NewGraphWizardData data;
  // Finish's answers (after the wizard was finished).
  NewGraphAnswers answers() const;

  CWizardNewGraphPage1* typePage() const;
  CWizardNewGraphPage2* variablesPage() const;
  CWizardNewGraphPage3* finalPage() const;

 public slots:
  // Cancel once the last page was reached asks first.
  void reject() override;

 private:
  bool finish();
};

}  // namespace vk::fe

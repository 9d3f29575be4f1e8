// The page widgets of the procedure wizard and the wizard that runs a
// launch plan with them. Every page binds to its page model (wizard_run.hpp)
// and holds no logic of its own: load() fills the controls from the model,
// save() writes them back; the checks and the command text are the models'.
#pragma once

#include <QStringList>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "frontend/wizards/command_text.hpp"
#include "frontend/wizards/field_page.hpp"
#include "frontend/wizards/wizard_frame.hpp"
#include "frontend/wizards/wizard_run.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vk::fe::wiz {

// 202: the intro page.
class IntroPageWidget : public WizardPageWidget {
 public:
  IntroPageWidget(IntroPage& m, QWidget* parent = nullptr);
  void load() override;
  void save() override;

 private:
  IntroPage& m_;
  QLabel *title_, *desc1_, *desc2_;
  QCheckBox* hide_;
};

// 204: "Select Variables".
class VariablesPageWidget : public WizardPageWidget {
 public:
  VariablesPageWidget(VariablesPage& m, VariableSource source, QWidget* parent = nullptr);
  void load() override;
  void save() override;
  VariableTreeBox* available() const { return available_; }
  QListWidget* dependentList() const { return dependent_; }
  QListWidget* independentList() const { return independent_; }
  QRadioButton* specifyButton() const { return specify_; }
  QLineEdit* beginEdit() const { return begin_; }
  QLineEdit* endEdit() const { return end_; }
  void addDependent();
  void addIndependent();
  void removeIndependent();
  // "Lags...": the lag dialog on the chosen independent variable.
  void editLags();
  QPushButton* lagsButton() const { return lags_; }

 private:
  VariablesPage& m_;
  QPushButton* lags_;
  VariableTreeBox* available_;
  QListWidget *dependent_, *independent_;
  QRadioButton *existing_, *specify_;
  QLineEdit *begin_, *end_;
};

// 212: the OLS options.
class OlsPageWidget : public WizardPageWidget {
 public:
  OlsPageWidget(OlsPage& m, QWidget* parent = nullptr);
  void load() override;
  void save() override;
  QCheckBox* check(const char* word) const;
  QLineEdit* orderEdit() const { return order_; }

 private:
  OlsPage& m_;
  // The page's check boxes with their option words and the model's flags.
  struct Box {
    QCheckBox* box;
    std::string word;
    bool* flag;
  };
  std::vector<Box> checks_;
  QLineEdit *model_form_, *order_;
  std::unique_ptr<FieldControls> dialogs_;  // the buttons of the small dialogs
};

// 205: the final page.
class EndPageWidget : public WizardPageWidget {
 public:
  EndPageWidget(EndPage& m, QWidget* parent = nullptr);
  void load() override;
  void save() override;
  QCheckBox* insertBox() const { return insert_; }
  QCheckBox* executeBox() const { return execute_; }

 private:
  EndPage& m_;
  QCheckBox *insert_, *new_editor_, *execute_, *save_defaults_, *comment_on_;
  QLineEdit* comment_;
};

// The stage dialog of the ARIMA procedure ("Select Stage..."), opened on the
// first stage: 0 to 2 for the checked stage, -2 when it was closed without OK.
int ask_arima_stage(QWidget* parent);

// The page ids that have widgets.
bool page_has_widget(int page_id);
// True when every page of a plan's wizard has a widget.
bool wizard_has_widgets(const LaunchPlan& plan);

// The widget of a page of the plan (intro and final pages included).
// variables: the names the option pages offer; source: the variable tree's.
WizardPageWidget* make_page_widget(int page_id, Pages& pages,
                                   const std::vector<std::string>& variables,
                                   const VariableSource& source);
// The text of a page's tab in the analytics sheet.
QString page_caption(int page_id);

// The step-by-step wizard of one launch: the frame with the plan's pages.
class ProcedureWizard {
 public:
  // Without a source the variable tree shows the variables under "System".
  ProcedureWizard(const LaunchPlan& plan, Pages& pages, std::vector<std::string> variables,
                  QWidget* parent = nullptr, VariableSource source = {});
  WizardFrame& frame() { return frame_; }
  // After an accepted run: the collected choices.
  const CommandParts& parts() const { return parts_; }
  const LaunchPlan& plan() const { return plan_; }
  // Asks a Yes/No question in the finish (question icon).
  std::function<bool(const std::string&)> ask;

 private:
  const LaunchPlan& plan_;
  Pages& pages_;
  std::vector<std::string> variables_;
  VariableSource source_;
  CommandParts parts_;
  WizardFrame frame_;
};

// The analytics sheet of one launch: the plan's sheet pages side by side as
// tabs under the header banner, with "Save", "Close" and "Run...". Save and
// Run check every page in the builder's order and, when all pass, close the
// sheet with the collected choices and the request to store (and run) them.
class AnalyticsSheet : public QDialog {
 public:
  AnalyticsSheet(const LaunchPlan& plan, Pages& pages, std::vector<std::string> variables,
                 QWidget* parent = nullptr, VariableSource source = {});
  QTabWidget* tabs() const { return tabs_; }
  DialogHeaderCtrl* header() const { return header_; }
  WizardPageWidget* page(int id) const;
  int currentId() const;
  // Selects the tab of a page (as a click on it does).
  void showPage(int id);
  QPushButton* saveButton() const { return save_; }
  QPushButton* closeButton() const { return close_; }
  QPushButton* runButton() const { return run_; }
  // After an accepted run: the collected choices, m_Save and m_Run included.
  const CommandParts& parts() const { return parts_; }
  // Asks a Yes/No question in the checks (question icon).
  std::function<bool(const std::string&)> ask;

  // Checks every present page and writes the parts; false after the first
  // failing check (its message has been shown).
  bool BuildCommand();
  void OnSave();
  void OnRun();
  // A tab was selected: the pages that follow the variables tab catch up.
  void OnTabChanging();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void report(const Refusal& r);
  void finish(bool run);
  const LaunchPlan& plan_;
  Pages& pages_;
  std::vector<std::string> variables_;
  VariableSource source_;
  CommandParts parts_;
  std::vector<std::pair<int, WizardPageWidget*>> pages_shown_;
  bool armed_ = false;  // tab changes run the check once every page exists
  bool shown_ = false;
  DialogHeaderCtrl* header_;
  QTabWidget* tabs_;
  QPushButton *save_, *close_, *run_;
};

}  // namespace vk::fe::wiz

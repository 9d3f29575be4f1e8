// The procedure chooser ("VOSKET Wizards"): an introduction page that can be
// switched off, the list of analytical techniques, and the tasks the chosen
// technique offers. Start ends it with the choice; the main frame then asks
// the engine for its variables and runs the step-by-step wizard.
#pragma once

#include <QDialog>
#include <array>
#include <string>

class QCheckBox;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace vk::fe {

class CMW_New : public QDialog {
  Q_OBJECT
 public:
  // hide_intro: the introduction page is left out; console_open: a console
  // session is open, so no technique offers the tasks page.
  CMW_New(bool hide_intro, bool console_open, QWidget* parent = nullptr);

  // After Start.
  std::string selected() const { return selected_; }
  bool hasTasks() const { return has_tasks_; }
  // procedure, restrictions, diagnostics, confidence, hypothesis, forecast
  std::array<int, 6> taskFlags() const;
  bool hideIntro() const { return hide_intro_; }

  // The controls, for keyboard and tests.
  QListWidget* list() const { return list_; }
  QPushButton* nextButton() const { return next_; }
  QPushButton* backButton() const { return back_; }
  QPushButton* startButton() const { return start_; }
  QCheckBox* taskBox(int i) const { return boxes_[std::size_t(i)]; }
  QCheckBox* hideIntroBox() const { return hide_box_; }
  int page() const;  // 0 introduction, 1 list, 2 tasks

  void OnWizardNext();
  void OnWizardBack();
  void OnWizardFinish();

 private:
  void selectionChanged();
  void showPage(int page);
  bool intro_in_list_;
  bool console_open_;
  bool hide_intro_ = false;
  bool has_tasks_ = false;
  std::string selected_;
  QStackedWidget* pages_;
  QCheckBox* hide_box_ = nullptr;
  QListWidget* list_;
  std::array<QCheckBox*, 6> boxes_{};
  QPushButton *back_, *next_, *start_, *cancel_;
};

}  // namespace vk::fe

// The wizard frame: a modal dialog that shows one page at a time over a
// stacked area under "< Back", "Next >", "Cancel" and "Finish", creating each
// page the first time it is shown; and the header banner of the sheets.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "frontend/wizards/paragraph.hpp"

class QPushButton;
class QStackedWidget;

namespace vk::fe::wiz {

// The base of every page. A page copies its model into its controls when it
// is shown (load) and its controls into the model when it is left (save).
class WizardPageWidget : public QWidget {
 public:
  using QWidget::QWidget;
  virtual void load() {}
  virtual void save() {}
  // Where Back / Next go: 0 the neighbour in the list, -1 stay, else the page
  // id to show.
  virtual int wizardBack() { return 0; }
  virtual int wizardNext() { return 0; }
  // False keeps the page (Back, Next and Finish alike).
  virtual bool killActive() { return true; }
};

class WizardFrame : public QDialog {
  Q_OBJECT
 public:
  using Factory = std::function<WizardPageWidget*()>;
  explicit WizardFrame(QWidget* parent = nullptr);
  // Pages in their order; id is the page's dialog id.
  void addPage(int id, Factory make);
  int pageCount() const { return static_cast<int>(pages_.size()); }
  int currentId() const;
  int currentIndex() const { return current_; }
  // The page widget of an id (created when it was shown; else null).
  WizardPageWidget* page(int id) const;
  QPushButton* backButton() const { return back_; }
  QPushButton* nextButton() const { return next_; }
  QPushButton* finishButton() const { return finish_; }
  QPushButton* cancelButton() const { return cancel_; }

  // Called after every Next, whatever page it reached (the id shown).
  std::function<void(int)> afterNext;
  // The finish checks; false keeps the dialog open.
  std::function<bool()> finishChecks;

  void OnWizardBack();
  void OnWizardNext();
  void OnWizardFinish();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  // Sizes the frame to its pages, never past the screen: a page taller or
  // wider than the screen leaves scrolls its own area instead.
  void fitToScreen(QWidget* area, QWidget* page);
  struct Entry {
    int id;
    Factory make;
    WizardPageWidget* widget = nullptr;
    QWidget* area = nullptr;  // the scroll area that holds the page
  };
  void showPage(int index);
  int indexOf(int id) const;
  bool waitForPressedButton(void (WizardFrame::*again)());
  std::vector<Entry> pages_;
  int current_ = -1;
  QStackedWidget* stack_;
  QPushButton *back_, *next_, *cancel_, *finish_;
};

// The banner across the top of a sheet: a window-coloured band 50 pixels
// high with an icon, a bold title and a word-wrapped description that ends in
// "..." when it does not fit.
class DialogHeaderCtrl : public QWidget {
 public:
  explicit DialogHeaderCtrl(QWidget* parent = nullptr);
  void SetTitleText(const QString& t);
  void SetDescText(const QString& t);
  void SetIcon(const QIcon& icon);
  QString titleText() const { return title_; }
  QString descText() const { return paragraph_.GetText(); }
  bool hasIcon() const { return !icon_.isNull(); }
  // The description's lines as the last paint drew them.
  std::vector<CParagraph::Line> descLines() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString title_;
  QIcon icon_;
  CParagraph paragraph_;
};

}  // namespace vk::fe::wiz

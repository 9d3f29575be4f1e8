/*
 * Builds a three-page dialog in which the user picks an analytical technique and, where it offers
 * them, the tasks to run with it. The current page index steers the dialog: showPage switches
 * pages and sets the buttons, and on the list page selectionChanged decides whether Next or Start
 * leads on. Next enables the task boxes the technique offers and Back disables them again. The
 * caller reads the choice through the accessors once Start has accepted the dialog.
 */
#include "frontend/app/procedure_chooser.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "frontend/app/analytics.hpp"
#include "frontend/base/message_box.hpp"

namespace vk::fe {

namespace {
// The bold tag makes QLabel treat the whole string as rich text, so markup characters in the text
// would be interpreted too.
QLabel* title_label(const QString& text, QWidget* parent) {
  auto* l = new QLabel("<b>" + text + "</b>", parent);
  QFont f = l->font();
  f.setPointSize(f.pointSize() + 3);
  l->setFont(f);
  return l;
}
}  // namespace

CMW_New::CMW_New(bool hide_intro, bool console_open, QWidget* parent)
    : QDialog(parent), intro_in_list_(!hide_intro), console_open_(console_open) {
  setWindowTitle("VOSKET Wizards");
  setObjectName("CMW_New");
  auto* layout = new QVBoxLayout(this);
  pages_ = new QStackedWidget(this);
  layout->addWidget(pages_);

  // Introduction.
  auto* intro = new QWidget(pages_);
  auto* il = new QVBoxLayout(intro);
  il->addWidget(title_label("VOSKET Wizards", intro));
  auto* text = new QLabel(
      "VOSKET Wizards may be used to either execute VOSKET analytical techniques directly or to "
      "assist in constructing commands to add to your script editor.\n\nIn this way you may:\n"
      "* Estimate models\n* Construct confidence intervals\n* Run diagnostics\n* Perform "
      "hypothesis tests\n* Construct graphs\n* Produce forecasts\nby selecting variables and "
      "specifying options all with the click of your mouse.\n\nTo continue, click Next.",
      intro);
  text->setWordWrap(true);
  il->addWidget(text);
  hide_box_ = new QCheckBox("Do not show me this page again", intro);
  il->addWidget(hide_box_);
  il->addStretch();
  // The introduction is added even when it is to be left out, so the page numbers stay 0, 1 and 2
  // in both cases.
  pages_->addWidget(intro);

  // Techniques.
  auto* choose = new QWidget(pages_);
  auto* cl = new QVBoxLayout(choose);
  cl->addWidget(title_label("Select Wizard", choose));
  cl->addWidget(new QLabel("Select the analytical technique you wish to perform:", choose));
  list_ = new QListWidget(choose);
  for (const std::string& t : chooser_techniques()) list_->addItem(QString::fromStdString(t));
  cl->addWidget(list_);
  pages_->addWidget(choose);

  // Tasks.
  auto* tasks = new QWidget(pages_);
  auto* tl = new QVBoxLayout(tasks);
  tl->addWidget(title_label("Tasks to Perform", tasks));
  // Flag order (procedure, restrictions, diagnostics, confidence, hypothesis,
  // forecast); shown top to bottom as procedure, restrictions, diagnostics,
  // hypothesis, confidence, forecast.
  const char* captions[6] = {
      "&Perform Analytical Technique",   "&Specify Restrictions",     "&Run Diagnostics",
      "&Construct Confidence Intervals", "&Perform Hypothesis Tests", "&Forecast"};
  for (int i = 0; i < 6; ++i) {
    boxes_[std::size_t(i)] = new QCheckBox(captions[i], tasks);
    boxes_[std::size_t(i)]->setEnabled(false);
  }
  // Only the layout order differs from the flag order: boxes_[3], confidence, is fifth from the
  // top but keeps its index.
  for (int i : {0, 1, 2, 4, 3, 5}) tl->addWidget(boxes_[std::size_t(i)]);
  // setChecked emits toggled but not clicked, so the handler below can tick the box again without
  // calling itself.
  boxes_[0]->setChecked(true);
  // The procedure itself cannot be switched off.
  connect(boxes_[0], &QCheckBox::clicked, this, [this] { boxes_[0]->setChecked(true); });
  tl->addWidget(
      new QLabel("N.B. Grayed out items are not available with the analytical "
                 "technique you selected.",
                 tasks));
  tl->addWidget(
      new QLabel("To select variables and options for the analytical technique you "
                 "have chosen, click Go...",
                 tasks));
  tl->addStretch();
  pages_->addWidget(tasks);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  back_ = new QPushButton(tr("< &Back"), this);
  next_ = new QPushButton(tr("&Next >"), this);
  start_ = new QPushButton(tr("Start..."), this);
  cancel_ = new QPushButton(tr("Cancel"), this);
  for (QPushButton* b : {back_, next_, start_, cancel_}) {
    // Without auto-default, focus does not change which button Enter presses; the setDefault calls
    // decide it.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  connect(back_, &QPushButton::clicked, this, &CMW_New::OnWizardBack);
  connect(next_, &QPushButton::clicked, this, &CMW_New::OnWizardNext);
  connect(start_, &QPushButton::clicked, this, &CMW_New::OnWizardFinish);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(list_, &QListWidget::currentRowChanged, this, &CMW_New::selectionChanged);
  connect(list_, &QListWidget::itemDoubleClicked, this, &CMW_New::OnWizardNext);
  // This comes last because showPage uses the pages and the buttons built above.
  showPage(intro_in_list_ ? 0 : 1);
  resize(460, 380);
}

int CMW_New::page() const { return pages_->currentIndex(); }

void CMW_New::showPage(int p) {
  pages_->setCurrentIndex(p);
  // Back stops at the first page in use: without the introduction it is off on page 1 and on for
  // page 2.
  const int first = intro_in_list_ ? 0 : 1;
  back_->setEnabled(p > first);
  if (p == 0) {
    next_->setEnabled(true);
    start_->setEnabled(false);
  } else if (p == 1) {
    // The list decides (selectionChanged); before a selection Next leads on.
    if (selected_.empty()) {
      next_->setEnabled(true);
      start_->setEnabled(false);
    } else {
      selectionChanged();
    }
  } else {
    next_->setEnabled(false);
    start_->setEnabled(true);
  }
  (p == 2 ? start_ : next_)->setDefault(true);
}

void CMW_New::selectionChanged() {
  auto* item = list_->currentItem();
  // With no current item the selection becomes empty, which OnWizardFinish refuses.
  selected_ = item ? item->text().toStdString() : std::string();
  // Off the list page only selected_ is updated; showPage(1) calls this again for a non-empty
  // selection, which brings has_tasks_ and the buttons up to date.
  if (pages_->currentIndex() != 1) return;
  const bool tasks = !console_open_ && technique_tasks(selected_).has_tasks;
  has_tasks_ = tasks;
  next_->setEnabled(tasks);
  start_->setEnabled(!tasks);
  (tasks ? next_ : start_)->setDefault(true);
}

void CMW_New::OnWizardNext() {
  const int p = pages_->currentIndex();
  // The tasks page is the last one, so there is nothing to advance to.
  if (p >= 2) return;
  showPage(p + 1);
  if (p + 1 == 2 && !selected_.empty()) {
    // Boxes are only enabled here, never disabled or ticked.
    const TechniqueTasks t = technique_tasks(selected_);
    boxes_[0]->setEnabled(true);
    if (t.restrictions) boxes_[1]->setEnabled(true);
    if (t.diagnostics) boxes_[2]->setEnabled(true);
    if (t.confidence) boxes_[3]->setEnabled(true);
    if (t.hypothesis) boxes_[4]->setEnabled(true);
    if (t.forecast) boxes_[5]->setEnabled(true);
  }
}

void CMW_New::OnWizardBack() {
  const int p = pages_->currentIndex();
  // OnWizardNext only enables boxes, so without this a box offered by the previous technique would
  // stay available for the next one. Ticks are kept.
  if (p == 2)
    for (QCheckBox* b : boxes_) b->setEnabled(false);
  if (p > (intro_in_list_ ? 0 : 1)) showPage(p - 1);
}

void CMW_New::OnWizardFinish() {
  // When the introduction was left out hide_intro_ stays false, so hideIntro() reports a new
  // request and not the constructor argument.
  if (intro_in_list_) hide_intro_ = hide_box_->isChecked() && hide_box_->isEnabled();
  if (selected_.empty()) {
    show_message(this, QMessageBox::Warning, "Please select a procedure to perform.");
    return;
  }
  accept();
}

// A flag needs its box both ticked and enabled. If Forecast was ticked for one technique and the
// next offers only restrictions, also ticked, the result is {1, 1, 0, 0, 0, 0}. Without tasks only
// the procedure itself is flagged.
std::array<int, 6> CMW_New::taskFlags() const {
  if (!has_tasks_) return {1, 0, 0, 0, 0, 0};
  std::array<int, 6> f{};
  for (int i = 0; i < 6; ++i) {
    const QCheckBox* b = boxes_[std::size_t(i)];
    f[std::size_t(i)] = b->isChecked() && b->isEnabled() ? 1 : 0;
  }
  return f;
}

}  // namespace vk::fe

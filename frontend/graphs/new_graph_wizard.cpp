/*
 * Builds a three-page wizard whose pages work on one NewGraphWizardData, held by the frame and
 * passed to them by reference. The graph type and line style are written into it as soon as a
 * button is pressed, while the chosen variables, the sample and the workspace box stay in the
 * widgets until finish gathers them. finish runs as the frame's finish check: it has the answers
 * tested and copies the gathered ones into data when nothing is refused. answers then rebuilds the
 * result from data, so it is meaningful once finish has returned true.
 */
#include "frontend/graphs/new_graph_wizard.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "frontend/base/message_box.hpp"

namespace vk::fe {

namespace {

QLabel* title_label(const QString& text, QWidget* parent) {
  // The title is scaled from the label's own font, so a 10 point font gives a 13 point title.
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.3);
  l->setFont(f);
  return l;
}

QLabel* text_label(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

// Checkable buttons behave like radio buttons once they share a QButtonGroup, which is exclusive
// by default. Auto-default is off because Enter in a dialog could otherwise press one of these in
// place of the dialog's default button.
QPushButton* choice_button(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setCheckable(true);
  b->setAutoDefault(false);
  b->setMinimumHeight(36);
  return b;
}

// Moves the selected items of one list, in their order, to the end of the other.
void move_selected(QListWidget* from, QListWidget* to) {
  QList<int> rows;
  for (QListWidgetItem* i : from->selectedItems()) rows << from->row(i);
  // The rows must ascend because each takeItem moves the later rows up by one, which subtracting k
  // makes up for: rows 1, 3 and 4 are taken as 1, 2 and 2. The sort also gives the list's order,
  // which selectedItems does not promise.
  std::sort(rows.begin(), rows.end());
  for (int k = 0; k < rows.size(); ++k) {
    // takeItem releases the item from its list and addItem gives it to the other, so the same
    // object moves and nothing has to be deleted.
    QListWidgetItem* item = from->takeItem(rows[k] - k);
    item->setSelected(false);
    to->addItem(item);
  }
}

// Ordered by line style, with style s at index s - 1: style 3 is "Lines and points".
const char* const kStyleNames[] = {"Points", "Lines", "Lines and points", "Impulses", "Boxes"};

}  // namespace

CWizardNewGraphPage1::CWizardNewGraphPage1(NewGraphWizardData& data, QWidget* parent)
    : WizardPageWidget(parent), data_(data) {
  auto* top = new QVBoxLayout(this);
  top->addWidget(title_label(tr("Create Graph Wizard"), this));
  top->addWidget(text_label(tr("VOSKET performs most of its graphing programmatically however you "
                               "may use this wizard to create graphs from any data files you may "
                               "have added to your Workspace."),
                            this));
  top->addWidget(text_label(tr("Select graph type:"), this));
  auto* row = new QHBoxLayout;
  two_d_ = choice_button(tr("2-dimensional"), "twoDimensional", this);
  three_d_ = choice_button(tr("3-dimensional"), "threeDimensional", this);
  auto* group = new QButtonGroup(this);
  group->addButton(two_d_);
  group->addButton(three_d_);
  row->addWidget(two_d_);
  row->addWidget(three_d_);
  row->addStretch(1);
  top->addLayout(row);
  top->addWidget(text_label(tr("To construct more advanced graphs and utilise additional plot "
                               "types, consult the VOSKET manual."),
                            this));
  top->addStretch(1);
  top->addWidget(text_label(tr("To continue, click Next."), this));
  // The clicked signal comes from the user's press and not from setChecked, so On2D and On3D can
  // check their own button without being called again.
  connect(two_d_, &QPushButton::clicked, this, &CWizardNewGraphPage1::On2D);
  connect(three_d_, &QPushButton::clicked, this, &CWizardNewGraphPage1::On3D);
  // Starts on two dimensions and writes 1 into data, whatever graph type stood there before.
  On2D();
}

void CWizardNewGraphPage1::On2D() {
  data_.m_nGraphType = 1;
  two_d_->setChecked(true);
}

void CWizardNewGraphPage1::On3D() {
  data_.m_nGraphType = 2;
  three_d_->setChecked(true);
}

CWizardNewGraphPage2::CWizardNewGraphPage2(NewGraphWizardData& data, QWidget* parent)
    : WizardPageWidget(parent), data_(data) {
  auto* top = new QVBoxLayout(this);
  top->addWidget(title_label(tr("Chart Details:"), this));
  top->addWidget(new QLabel(tr("Select line style:"), this));
  auto* row = new QHBoxLayout;
  styles_ = new QButtonGroup(this);
  for (int s = 1; s <= 5; ++s) {
    QPushButton* b = choice_button(tr(kStyleNames[s - 1]), "", this);
    b->setObjectName(QString("lineStyle%1").arg(s));
    // The style number is the button's id in the group, which is how styleButton finds it again.
    styles_->addButton(b, s);
    row->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, s] { OnLineStyle(s); });
  }
  row->addStretch(1);
  top->addLayout(row);
  auto* lists = new QGridLayout;
  available_ = new QListWidget(this);
  chosen_ = new QListWidget(this);
  available_->setObjectName("available");
  chosen_->setObjectName("chosen");
  auto* available_label = new QLabel(tr("Variables available:"), this);
  auto* chosen_label = new QLabel(tr("Variables to use (X-axis first):"), this);
  available_label->setBuddy(available_);
  chosen_label->setBuddy(chosen_);
  for (QListWidget* l : {available_, chosen_})
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* add = new QPushButton(tr("&Add >>"), this);
  auto* remove = new QPushButton(tr("<< &Remove"), this);
  add->setObjectName("add");
  remove->setObjectName("remove");
  for (QPushButton* b : {add, remove}) b->setAutoDefault(false);
  auto* buttons = new QVBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  lists->addWidget(available_label, 0, 0);
  lists->addWidget(chosen_label, 0, 2);
  lists->addWidget(available_, 1, 0);
  lists->addLayout(buttons, 1, 1);
  lists->addWidget(chosen_, 1, 2);
  top->addLayout(lists, 1);
  auto* sample = new QHBoxLayout;
  begin_ = new QLineEdit(this);
  end_ = new QLineEdit(this);
  begin_->setObjectName("beginning");
  end_->setObjectName("end");
  auto* begin_label = new QLabel(tr("&Beginning:"), this);
  auto* end_label = new QLabel(tr("&End:"), this);
  begin_label->setBuddy(begin_);
  end_label->setBuddy(end_);
  // Number boxes: digits only.
  auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
  // The pattern also accepts an empty box, so finish can still receive an empty text. Both boxes
  // share one validator, owned by the page.
  for (QLineEdit* e : {begin_, end_}) e->setValidator(digits);
  sample->addWidget(begin_label);
  sample->addWidget(begin_);
  sample->addWidget(end_label);
  sample->addWidget(end_);
  sample->addStretch(1);
  top->addLayout(sample);
  connect(add, &QPushButton::clicked, this, &CWizardNewGraphPage2::OnAdd);
  connect(remove, &QPushButton::clicked, this, &CWizardNewGraphPage2::OnRemove);
  // Puts style 1 into data over any earlier value. It has to follow the loop above, because
  // OnLineStyle looks its button up in styles_.
  OnLineStyle(1);
}

// Gives null for a style that has no button; the ids run from 1 to 5.
QPushButton* CWizardNewGraphPage2::styleButton(int style) const {
  return qobject_cast<QPushButton*>(styles_->button(style));
}

void CWizardNewGraphPage2::load() {
  // Every showing puts the caller's sample back; the names are offered once
  // (a list emptied by Add stays empty when the page is shown again).
  begin_->setText(QString::number(data_.m_nBegin));
  end_->setText(QString::number(data_.m_nEnd));
  if (filled_) return;
  filled_ = true;
  QString rest = data_.m_strAvailable;
  // Cuts one name off the front per round. A name counts only when a newline follows it: "x\ny\n"
  // offers x and y, while "x\ny" offers x alone.
  for (int at = rest.indexOf('\n'); at >= 0; at = rest.indexOf('\n')) {
    auto* item = new QListWidgetItem(rest.left(at), available_);
    // Preselected names are merely highlighted here; they reach the chosen list when Add is
    // pressed. The item must already be in the list for the selection to take hold, which its
    // constructor sees to.
    item->setSelected(data_.preselected.contains(item->text()));
    rest.remove(0, at + 1);
  }
}

void CWizardNewGraphPage2::OnAdd() { move_selected(available_, chosen_); }

void CWizardNewGraphPage2::OnRemove() { move_selected(chosen_, available_); }

// The style must be 1 to 5, since the button is used without a null test.
void CWizardNewGraphPage2::OnLineStyle(int style) {
  data_.m_nLineStyle = style;
  styleButton(style)->setChecked(true);
}

// The list order carries meaning: the first name is the X axis.
QStringList CWizardNewGraphPage2::chosenNames() const {
  QStringList names;
  for (int i = 0; i < chosen_->count(); ++i) names << chosen_->item(i)->text();
  return names;
}

// Reads data once to set the box and keeps no reference to it. The box's later state reaches data
// through finish.
CWizardNewGraphPage3::CWizardNewGraphPage3(NewGraphWizardData& data, QWidget* parent)
    : WizardPageWidget(parent) {
  auto* top = new QVBoxLayout(this);
  top->addWidget(text_label(
      tr("You have successfully entered all the information required to create a new graph."),
      this));
  add_ = new QCheckBox(tr("&Add this graph to the current Workspace"), this);
  add_->setObjectName("addToWorkspace");
  add_->setChecked(data.m_bAddToWorkspace == 1);
  top->addWidget(add_);
  top->addWidget(text_label(tr("NB: Adding a graph to your Workspace then allows you to change "
                               "many of the features such as titles, labels, legends and styles."),
                            this));
  top->addStretch(1);
  top->addWidget(text_label(tr("To create a new graph, click Finish."), this));
}

CWizardGraphNew::CWizardGraphNew(QWidget* parent) : WizardFrame(parent) {
  setWindowTitle(tr("Create New Graph"));
  // Each page is registered as a function that builds it, so a page reads data when that function
  // runs. Values a page takes in its constructor must be in data by then.
  addPage(kTypePage, [this] { return new CWizardNewGraphPage1(data, this); });
  addPage(kVariablesPage, [this] { return new CWizardNewGraphPage2(data, this); });
  addPage(kFinalPage, [this] { return new CWizardNewGraphPage3(data, this); });
  finishChecks = [this] { return finish(); };
  resize(560, 420);
}

// The cast is unchecked, so the id must be the one this page type was registered under in the
// constructor. A null page stays null, which finish and reject rely on.
CWizardNewGraphPage1* CWizardGraphNew::typePage() const {
  return static_cast<CWizardNewGraphPage1*>(page(kTypePage));
}
CWizardNewGraphPage2* CWizardGraphNew::variablesPage() const {
  return static_cast<CWizardNewGraphPage2*>(page(kVariablesPage));
}
CWizardNewGraphPage3* CWizardGraphNew::finalPage() const {
  return static_cast<CWizardNewGraphPage3*>(page(kFinalPage));
}

bool CWizardGraphNew::finish() {
  CWizardNewGraphPage2* p2 = variablesPage();
  CWizardNewGraphPage3* p3 = finalPage();
  // The variables and the workspace box live in these two pages, so there is nothing to finish
  // until both exist.
  if (!p2 || !p3) return false;
  NewGraphAnswers a;
  a.graph_type = data.m_nGraphType;
  a.line_style = data.m_nLineStyle;
  a.chosen = p2->chosenNames();
  // The sample goes in as text, and a.begin and a.end are read back further down. A non-empty
  // result is the message to show; the wizard then stays open with the chosen names and sample in
  // data unchanged.
  const QString refused =
      CheckNewGraphAnswers(a, p2->beginEdit()->text(), p2->endEdit()->text(), m_nMaxObservations);
  if (!refused.isEmpty()) {
    show_message(this, QMessageBox::Warning, refused);
    return false;
  }
  // Clearing first keeps names of an earlier finish from staying in front. Choosing time and x
  // gives "time\nx\n", the same form as the available names.
  data.m_strChosen.clear();
  for (const QString& name : a.chosen) data.m_strChosen += name + "\n";
  data.m_nBegin = a.begin;
  data.m_nEnd = a.end;
  data.m_bAddToWorkspace = p3->addBox()->isChecked() ? 1 : 0;
  return true;
}

NewGraphAnswers CWizardGraphNew::answers() const {
  NewGraphAnswers a;
  a.graph_type = data.m_nGraphType;
  a.line_style = data.m_nLineStyle;
  // The last name also ends in a newline, which would yield an empty entry at the end;
  // SkipEmptyParts drops it.
  a.chosen = data.m_strChosen.split('\n', Qt::SkipEmptyParts);
  a.begin = data.m_nBegin;
  a.end = data.m_nEnd;
  a.add_to_workspace = data.m_bAddToWorkspace == 1;
  return a;
}

void CWizardGraphNew::reject() {
  // The final page's existence is the sign that the user got to the end. Before that, cancelling
  // asks nothing.
  if (finalPage() &&
      show_message(this, QMessageBox::Question, tr("Are you sure you want to cancel?"),
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::No)
    return;
  WizardFrame::reject();
}

}  // namespace vk::fe

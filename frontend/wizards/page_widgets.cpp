/*
 * Builds the Qt pages of the procedure wizard and the two windows that hold them: ProcedureWizard,
 * which steps through a frame, and AnalyticsSheet, which shows the pages as tabs. Every page
 * widget works on a reference to its own model: load() copies the model into the controls and
 * save() copies the controls back, so edits in plain controls reach the model only through save().
 * make_page_widget() picks a widget by page id and falls back to a generic page built from a field
 * list. Both windows keep a reference to one Pages object, which must outlive them, and have
 * FinishPages() fill parts_ from it.
 */
#include "frontend/wizards/page_widgets.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "frontend/base/message_box.hpp"
#include "frontend/wizards/field_page.hpp"

namespace vk::fe::wiz {
namespace {

QLabel* heading(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  // The bold font starts from the label's own font, so family and size still follow the
  // application style.
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

std::vector<std::string> items(const QListWidget* l) {
  std::vector<std::string> v;
  for (int i = 0; i < l->count(); ++i) v.push_back(s(l->item(i)->text()));
  return v;
}
// Rebuilding the list loses the current row and the selection, so a caller that needs them
// afterwards must set them again, as editLags() does.
void set_items(QListWidget* l, const std::vector<std::string>& v) {
  l->clear();
  for (const auto& n : v) l->addItem(q(n));
}

}  // namespace

IntroPageWidget::IntroPageWidget(IntroPage& m, QWidget* parent) : WizardPageWidget(parent), m_(m) {
  auto* v = new QVBoxLayout(this);
  title_ = heading(QString(), this);
  desc1_ = new QLabel(this);
  desc2_ = new QLabel(this);
  for (auto* l : {title_, desc1_, desc2_}) {
    l->setWordWrap(true);
    v->addWidget(l);
  }
  v->addStretch(1);
  hide_ = new QCheckBox(tr("Hide wizard intro pages"), this);
  v->addWidget(hide_);
  v->addWidget(new QLabel(tr("To continue, click Next."), this));
}
void IntroPageWidget::load() {
  title_->setText(q(m_.m_TitleText));
  // Only the line feeds should break lines in the label: "a\r\nb" becomes "a\nb".
  desc1_->setText(q(m_.m_Description1).remove('\r'));
  desc2_->setText(q(m_.m_Description2).remove('\r'));
  hide_->setChecked(m_.hide_checked);
}
// A disabled box is saved as unticked, whatever it shows.
void IntroPageWidget::save() { m_.hide_checked = hide_->isChecked() && hide_->isEnabled(); }

VariablesPageWidget::VariablesPageWidget(VariablesPage& m, VariableSource source, QWidget* parent)
    : WizardPageWidget(parent), m_(m) {
  auto* grid = new QGridLayout(this);
  grid->addWidget(heading(tr("Select Variables"), this), 0, 0, 1, 3);
  available_ = new VariableTreeBox(std::move(source), this);
  grid->addWidget(available_, 1, 0, 5, 1);
  // The two Add buttons differ in their shortcut letter, Alt+D for the dependent and Alt+A for the
  // independent list, so that both can be reached from the keyboard.
  auto* add_dep = new QPushButton(tr("A&dd >>"), this);
  auto* add_ind = new QPushButton(tr("&Add >>"), this);
  auto* remove = new QPushButton(tr("<< &Remove"), this);
  grid->addWidget(add_dep, 2, 1);
  auto* dep_box = new QVBoxLayout;
  dep_box->addWidget(new QLabel(tr("Dependent Variable:"), this));
  dependent_ = new QListWidget(this);
  // One line of text plus 8 pixels for the frame: the list is only as high as a single entry.
  dependent_->setMaximumHeight(dependent_->fontMetrics().height() + 8);
  dep_box->addWidget(dependent_);
  grid->addLayout(dep_box, 2, 2);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(add_ind);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  grid->addLayout(buttons, 3, 1);
  auto* ind_box = new QVBoxLayout;
  ind_box->addWidget(new QLabel(tr("All Independent Variables:"), this));
  independent_ = new QListWidget(this);
  independent_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ind_box->addWidget(independent_);
  grid->addLayout(ind_box, 3, 2);
  auto* sample = new QGroupBox(tr("Sample Size"), this);
  auto* sg = new QGridLayout(sample);
  existing_ = new QRadioButton(tr("Use Existing"), sample);
  specify_ = new QRadioButton(tr("Specify"), sample);
  auto* group = new QButtonGroup(this);
  group->addButton(existing_, 0);
  group->addButton(specify_, 1);
  begin_ = new QLineEdit(sample);
  end_ = new QLineEdit(sample);
  // The validator restrains typing to whole numbers from 0 to 999999999, but an edit can still be
  // left empty, and setText() in load() is not checked by it. The model therefore has to cope with
  // an empty begin or end. Each validator is owned by its edit.
  for (auto* e : {begin_, end_}) e->setValidator(new QIntValidator(0, 999999999, e));
  sg->addWidget(existing_, 0, 0);
  sg->addWidget(specify_, 1, 0);
  auto* begin_label = new QLabel(tr("&Beginning:"), sample);
  auto* end_label = new QLabel(tr("&End:"), sample);
  // The shortcut letter in a label works only when the label has a buddy to pass the focus to.
  begin_label->setBuddy(begin_);
  end_label->setBuddy(end_);
  sg->addWidget(begin_label, 0, 1);
  sg->addWidget(begin_, 0, 2);
  sg->addWidget(end_label, 1, 1);
  sg->addWidget(end_, 1, 2);
  grid->addWidget(sample, 4, 2);
  lags_ = new QPushButton(tr("Lags..."), this);
  lags_->setEnabled(false);
  grid->addWidget(lags_, 5, 2, Qt::AlignRight);
  // Lags belong to the independent variable with the focus, when it is
  // selected, in the procedures that take them.
  auto enable_lags = [this] {
    // Being current and being selected are separate states in an extended selection: Ctrl+click
    // can deselect the row that keeps the focus, and Ctrl with an arrow key moves the focus
    // without selecting. That is why both conditions are tested and both signals below are
    // connected.
    const QListWidgetItem* c = independent_->currentItem();
    lags_->setEnabled(m_.lags_offered() && c && c->isSelected());
  };
  connect(independent_, &QListWidget::itemSelectionChanged, this, enable_lags);
  connect(independent_, &QListWidget::currentRowChanged, this, enable_lags);
  connect(lags_, &QPushButton::clicked, this, &VariablesPageWidget::editLags);
  auto* note = new QLabel(tr(kAutoReadVariablesNote), this);
  note->setWordWrap(true);
  grid->addWidget(note, 6, 0, 1, 3);
  auto enable_sample = [this] {
    begin_->setEnabled(specify_->isChecked());
    end_->setEnabled(specify_->isChecked());
  };
  connect(specify_, &QRadioButton::toggled, this, enable_sample);
  // toggled fires only on a change, so the first state has to be set by hand; later changes,
  // including those made by load(), arrive through the signal.
  enable_sample();
  connect(add_dep, &QPushButton::clicked, this, &VariablesPageWidget::addDependent);
  connect(add_ind, &QPushButton::clicked, this, &VariablesPageWidget::addIndependent);
  connect(remove, &QPushButton::clicked, this, &VariablesPageWidget::removeIndependent);
  // A double click in the tree does the same as the independent list's Add button; the slot
  // ignores the clicked item and reads the tree's selection.
  connect(available_->tree(), &QTreeWidget::itemDoubleClicked, this,
          &VariablesPageWidget::addIndependent);
}

// The list's texts are copied out, AddDependent() works on the copy, and the list is rebuilt from
// it. The model is not touched until save().
void VariablesPageWidget::addDependent() {
  std::vector<std::string> dep = items(dependent_);
  AddDependent(dep, available_->selectedItem());
  set_items(dependent_, dep);
  available_->tree()->setFocus();  // the next pick follows from the keyboard
}
void VariablesPageWidget::addIndependent() {
  std::vector<std::string> ind = items(independent_);
  AddVariables(ind, available_->selectedItem());
  set_items(independent_, ind);
  available_->tree()->setFocus();
}
// The entry with the focus goes (the first when none has had it); other
// selected entries stay.
void VariablesPageWidget::removeIndependent() {
  if (independent_->count() == 0) return;
  // takeItem() hands the item over to the caller, so it must be deleted here. currentRow() is -1
  // when no entry is current, which max() turns into row 0; the check for an empty list above
  // makes sure that row exists.
  delete independent_->takeItem(std::max(0, independent_->currentRow()));
  if (m_.lags_offered()) lags_->setEnabled(independent_->count() > 0);
}

void VariablesPageWidget::editLags() {
  const int row = independent_->currentRow();
  if (row < 0) return;
  // The picks must be in the model first: the row number indexes m_.independent, which matches the
  // list only after a save, and the load() after OK would otherwise throw away entries added since
  // the last save.
  save();
  LagDialog d = open_lag_dialog(m_.independent[static_cast<std::size_t>(row)]);
  d.start();
  LagDialog::Advanced a = d.advanced();
  // The fields are bound to the locals d and a, so both are declared before the dialog and outlive
  // it. The page's model changes only when the dialog is accepted and accept_lag_dialog() writes d
  // into the entry.
  FieldDialog dialog(
      q(d.m_Caption), lag_dialog_fields(d, a), [&d] { return d.ok(); }, this);
  if (run_modal_dialog(dialog) == QDialog::Accepted) {
    accept_lag_dialog(m_, static_cast<std::size_t>(row), d);
    load();
  }
  // load() has rebuilt the list and lost its current row. Setting the row again also selects it,
  // so the Lags button can stay enabled for the same entry.
  independent_->setCurrentRow(row);
}

void VariablesPageWidget::load() {
  set_items(dependent_, m_.dependent);
  set_items(independent_, m_.independent);
  // Any choice other than 1 counts as "Use Existing": a stored 2 would show that button and come
  // back from save() as 0.
  existing_->setChecked(m_.sample.m_SampleChoice != 1);
  specify_->setChecked(m_.sample.m_SampleChoice == 1);
  begin_->setText(q(m_.sample.m_SampleBegin));
  end_->setText(q(m_.sample.m_SampleEnd));
  available_->tree()->setFocus();
}
void VariablesPageWidget::save() {
  m_.dependent = items(dependent_);
  m_.independent = items(independent_);
  m_.sample.m_SampleChoice = specify_->isChecked() ? 1 : 0;
  // The range is saved even while its edits are disabled, so the numbers are still there when the
  // user returns to "Specify".
  m_.sample.m_SampleBegin = s(begin_->text());
  m_.sample.m_SampleEnd = s(end_->text());
}

OlsPageWidget::OlsPageWidget(OlsPage& m, QWidget* parent) : WizardPageWidget(parent), m_(m) {
  auto* v = new QVBoxLayout(this);
  v->addWidget(heading(tr("Ordinary Least Squares Options"), this));
  auto* grid = new QGridLayout;
  int i = 0;
  // The table is kept in a local because the loop works with pointers to its words. The flag
  // pointers stored in checks_ are used by load() and save() long after the table is gone, so they
  // have to point at data that lives as long as the page, not into the table.
  const WordTable table = m_.words();
  for (const Word* w : words_at(table, Word::Page)) {
    if (!w->flag) continue;  // the model form has a line of its own
    auto* b = new QCheckBox(tr(w->label), this);
    checks_.push_back({b, w->word, w->flag});
    // The boxes run down columns of seven: the tenth one (i = 9) lands in row 2, column 1, counted
    // from 0. Since i grows only for boxes really made, skipped words leave no holes.
    grid->addWidget(b, i % 7, i / 7);
    ++i;
  }
  v->addLayout(grid);
  auto* form = new QHBoxLayout;
  form->addWidget(new QLabel(tr("Model form:"), this));
  model_form_ = new QLineEdit(this);
  model_form_->setReadOnly(true);
  form->addWidget(model_form_);
  auto* order_label = new QLabel(tr("Autocorrelation Order:"), this);
  order_ = new QLineEdit(this);
  form->addWidget(order_label);
  form->addWidget(order_);
  v->addLayout(form);
  auto* buttons = new QVBoxLayout;
  dialogs_ = std::make_unique<FieldControls>(this, buttons, ols_dialog_fields(m_));
  // The small dialogs write straight into the model, so the read-only line has to be refreshed
  // from it after a change.
  dialogs_->changed = [this] { model_form_->setText(q(m_.model_form)); };
  v->addLayout(buttons);
  v->addStretch(1);
  // The order belongs to the Durbin-Watson P value.
  QCheckBox* dw = check("dwpvalue");
  auto enable_order = [dw, order_label, this] {
    order_label->setEnabled(dw->isChecked());
    order_->setEnabled(dw->isChecked());
  };
  connect(dw, &QCheckBox::toggled, this, enable_order);
  enable_order();
}

// Gives null when no box carries the word. The constructor uses the box for "dwpvalue" without a
// test, so that word must stay among the page's words and must have a flag.
QCheckBox* OlsPageWidget::check(const char* word) const {
  for (const Box& c : checks_)
    if (c.word == word) return c.box;
  return nullptr;
}

void OlsPageWidget::load() {
  for (const Box& c : checks_) c.box->setChecked(*c.flag);
  model_form_->setText(q(m_.model_form));
  order_->setText(q(m_.order));
  checks_.front().box->setFocus();  // as on the other option pages
}
void OlsPageWidget::save() {
  // The flags are written through the stored pointers, so a new word with a flag in the table gets
  // its box, its loading and its saving without further code here.
  for (const Box& c : checks_) *c.flag = c.box->isChecked();
  m_.order = s(order_->text());
}

EndPageWidget::EndPageWidget(EndPage& m, QWidget* parent) : WizardPageWidget(parent), m_(m) {
  auto* v = new QVBoxLayout(this);
  v->addWidget(heading(tr("Final Step"), this));
  auto* group = new QGroupBox(tr("What would you like to do?"), this);
  auto* g = new QVBoxLayout(group);
  insert_ = new QCheckBox(tr("&Generate commands and insert into currently active editor"), group);
  new_editor_ = new QCheckBox(tr("Create &new editor"), group);
  execute_ = new QCheckBox(tr("&Execute immediately"), group);
  g->addWidget(insert_);
  auto* indent = new QHBoxLayout;
  indent->addSpacing(20);
  indent->addWidget(new_editor_);
  g->addLayout(indent);
  g->addWidget(execute_);
  v->addWidget(group);
  save_defaults_ = new QCheckBox(tr("&Save selected options as my defaults for this method"), this);
  comment_on_ = new QCheckBox(tr("Add the following comment above commands"), this);
  comment_ = new QLineEdit(this);
  // The limit also applies to text set by code: a longer comment in the model is cut to 100
  // characters on load(), and save() then stores the shortened text.
  comment_->setMaxLength(100);
  v->addWidget(save_defaults_);
  v->addWidget(comment_on_);
  v->addWidget(comment_);
  v->addStretch(1);
  connect(insert_, &QCheckBox::toggled, new_editor_, &QWidget::setEnabled);
  connect(comment_on_, &QCheckBox::toggled, comment_, &QWidget::setEnabled);
}
void EndPageWidget::load() {
  insert_->setChecked(m_.m_CheckInsert);
  new_editor_->setChecked(m_.m_CheckNewEditor);
  // The toggled connection alone is not enough here. If m_CheckInsert is false on the first load,
  // the box is already unticked, no signal fires, and "Create new editor" would stay enabled. The
  // comment edit below is set directly for the same reason.
  new_editor_->setEnabled(m_.m_CheckInsert);
  execute_->setChecked(m_.m_CheckExecute);
  execute_->setEnabled(!m_.m_DisableExecute);
  save_defaults_->setChecked(m_.m_CheckSaveDefaults);
  save_defaults_->setEnabled(!m_.m_DisableSaveDefaults);
  comment_on_->setChecked(m_.comment_checked);
  comment_on_->setEnabled(!m_.m_DisableComment);
  comment_->setText(q(m_.m_Comment));
  comment_->setEnabled(m_.comment_checked);
}
void EndPageWidget::save() {
  m_.m_CheckInsert = insert_->isChecked();
  m_.m_CheckNewEditor = new_editor_->isChecked();
  m_.m_CheckExecute = execute_->isChecked();
  // A choice that the model has disabled is saved as off even if its box is ticked; the comment
  // box below follows the same rule, while the comment's text is kept in either case.
  m_.m_CheckSaveDefaults = save_defaults_->isChecked() && save_defaults_->isEnabled();
  m_.comment_checked = comment_on_->isChecked() && comment_on_->isEnabled();
  m_.m_Comment = s(comment_->text());
}

// Returns the index of the chosen stage, 0 to 2 in the order of the choices, or -2 when the dialog
// is left without OK, which can never be taken for an index. The field's lambdas refer to the
// local variable, which is sound because the dialog runs and ends inside this call.
int ask_arima_stage(QWidget* parent) {
  int stage = 0;  // the launcher presets the first stage
  Field f;
  f.kind = Field::Radio;
  f.label = "ARIMA Stage";
  f.choices = {"Model &Identification", "Model &Estimation", "Model &Forecasting"};
  f.get_int = [&stage] { return stage; };
  f.set_int = [&stage](int v) { stage = v; };
  FieldDialog d(QObject::tr("Select Stage..."), {f}, {}, parent);
  return run_modal_dialog(d) == QDialog::Accepted ? stage : -2;
}

// Ids without a widget class of their own are tried out: their field list is built on a throwaway
// Pages with no variables, and an empty list means the id is unknown. The fields refer to the
// probe, so they must not be kept beyond this call.
bool page_has_widget(int id) {
  if (id == 202 || id == 204 || id == kOlsPage || id == 205) return true;
  Pages probe;
  return !page_fields(id, probe, {}).fields.empty();
}

// One page without a widget rules out the whole wizard, and so does an empty page list. The plan's
// sheet_pages are not looked at.
bool wizard_has_widgets(const LaunchPlan& plan) {
  for (int id : plan.wizard_pages)
    if (!page_has_widget(id)) return false;
  return !plan.wizard_pages.empty();
}

// The widget is made without a parent being passed, so the caller has to give it one;
// QTabWidget::addTab() does so in the sheet. The generic page receives the address of source, so a
// caller should pass an object that lives as long as the page; both windows pass their member
// source_, not a temporary.
WizardPageWidget* make_page_widget(int id, Pages& pages, const std::vector<std::string>& variables,
                                   const VariableSource& source) {
  switch (id) {
    case 202:
      return new IntroPageWidget(pages.intro);
    case 204:
      return new VariablesPageWidget(pages.variables, source);
    case kOlsPage:
      return new OlsPageWidget(pages.ols);
    case 205:
      return new EndPageWidget(pages.end);
    default:
      return new FieldPageWidget(page_fields(id, pages, variables), nullptr, &source);
  }
}

// These captions become the tab titles of the sheet. An id that is not listed still gets a usable
// title, "Options".
QString page_caption(int id) {
  switch (id) {
    case 204:
    case 1520:
    case 1528:
      return QObject::tr("Select Variables");
    case 1559:
      return QObject::tr("Select Variable");
    case 207:
      return QObject::tr("Restrictions");
    case 208:
      return QObject::tr("Confidence Intervals");
    case 209:
      return QObject::tr("Diagnostics");
    case 210:
      return QObject::tr("Hypothesis Tests");
    case 211:
      return QObject::tr("Forecasting");
    case 1551:
      return QObject::tr("Identification Options");
    case 1561:
      return QObject::tr("Estimation Options");
    case 1566:
      return QObject::tr("Forecasting Options");
    case 10015:
      return QObject::tr("Coefficients");
    case 10016:
      return QObject::tr("Equations");
    case 10017:
      return QObject::tr("Distribution");
    default:
      return QObject::tr("Options");
  }
}

namespace {
void show_refusal(QWidget* parent, const Refusal& r) {
  // Codes other than 16, 0 and 64 all show the warning icon, so an unfamiliar code still gives a
  // visible box.
  const auto icon = r.icon == 16   ? QMessageBox::Critical
                    : r.icon == 0  ? QMessageBox::NoIcon
                    : r.icon == 64 ? QMessageBox::Information
                                   : QMessageBox::Warning;
  // A refusal without text shows no box but still refuses: the finish checks return false for it
  // all the same.
  if (!r.text.empty()) show_message(parent, icon, q(r.text));
}
}  // namespace

ProcedureWizard::ProcedureWizard(const LaunchPlan& plan, Pages& pages,
                                 std::vector<std::string> variables, QWidget* parent,
                                 VariableSource source)
    : plan_(plan),
      pages_(pages),
      variables_(std::move(variables)),
      source_(std::move(source)),
      frame_(parent) {
  // A source that has no reader of its own and only "|" as its memory gets the memory list made
  // from the variable names instead. This has to use the member variables_, because the parameter
  // was moved from in the initializer list, and it has to come before any page is made from
  // source_.
  if (!source_.read_names && source_.memory == "|")
    source_.memory = memory_source(variables_).memory;
  // The frame receives a function that makes the page, not the page itself. The id is captured by
  // value because the loop variable is gone when the function is called later.
  for (int id : plan.wizard_pages)
    frame_.addPage(id, [this, id] { return make_page_widget(id, pages_, variables_, source_); });
  auto report = [this](const Refusal& r) { show_refusal(&frame_, r); };
  // A refusal from PageShown() is only reported; the page stays in front and is loaded anyway. The
  // last argument is true here and false in the sheet. The local report is captured by value
  // because these hooks outlive the constructor.
  frame_.afterNext = [this, report](int shown) {
    if (const Check c = PageShown(plan_, pages_, shown, true)) report(*c);
    // The page shows what moving onto it changed (the lists that follow the
    // variables page).
    if (WizardPageWidget* p = frame_.page(shown)) p->load();
  };
  frame_.finishChecks = [this, report] {
    // Starting from empty parts keeps the remains of an earlier, refused attempt to finish out of
    // the command.
    parts_ = CommandParts{};
    FinishContext ctx;
    ctx.ask = [this](const std::string& question) {
      // When ask is set, it answers in place of the message box. It is looked up only when a
      // question comes, so it can be set after construction. With the box, any result but Yes
      // counts as no.
      if (ask) return ask(question);
      return show_message(&frame_, QMessageBox::Question, q(question),
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    if (const Check c = FinishPages(plan_, pages_, parts_, ctx, true)) {
      report(*c);
      return false;
    }
    return true;
  };
  frame_.setWindowTitle(q(plan.caption.empty() ? std::string("Wizard") : plan.caption));
}

AnalyticsSheet::AnalyticsSheet(const LaunchPlan& plan, Pages& pages,
                               std::vector<std::string> variables, QWidget* parent,
                               VariableSource source)
    : QDialog(parent),
      plan_(plan),
      pages_(pages),
      variables_(std::move(variables)),
      source_(std::move(source)) {
  if (!source_.read_names && source_.memory == "|")
    source_.memory = memory_source(variables_).memory;
  setWindowTitle(q(plan.caption.empty() ? std::string("Analytics") : plan.caption));
  setModal(true);
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 11);
  header_ = new DialogHeaderCtrl(this);
  header_->SetTitleText(q(plan.analysis.m_Title));
  header_->SetIcon(QIcon::fromTheme("applications-science",
                                    style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
  header_->SetDescText(q(plan.description));
  top->addWidget(header_);
  tabs_ = new QTabWidget(this);
  tabs_->setDocumentMode(true);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(11, 6, 11, 0);
  body->addWidget(tabs_, 1);
  top->addLayout(body, 1);
  // Every page exists before the sheet shows; the first tab is in front.
  for (int id : plan.sheet_pages) {
    WizardPageWidget* w = make_page_widget(id, pages_, variables_, source_);
    // A new data connection ends the sheet (the step wizard stays open).
    if (auto* v = dynamic_cast<VariablesPageWidget*>(w))
      v->available()->connected = [this] { reject(); };
    w->load();
    // pages_shown_ and the tabs must stay in the same order, since currentId() and showPage() use
    // one index for both. Each page is loaded before it is added, so that saving all pages later
    // writes back real values even for tabs nobody opened.
    pages_shown_.emplace_back(id, w);
    tabs_->addTab(w, page_caption(id));
  }
  tabs_->setCurrentIndex(0);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(11, 0, 11, 0);
  row->addStretch(1);
  save_ = new QPushButton(tr("Save"), this);
  close_ = new QPushButton(tr("Close"), this);
  run_ = new QPushButton(tr("Run..."), this);
  for (auto* b : {save_, close_, run_}) {
    // Buttons in a dialog are auto-default unless told otherwise, and Enter in an edit would then
    // press one of them and could end the sheet.
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  top->addLayout(row);
  connect(save_, &QPushButton::clicked, this, &AnalyticsSheet::OnSave);
  connect(run_, &QPushButton::clicked, this, &AnalyticsSheet::OnRun);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  // Connected only once the tabs are filled: adding the first tab already moves the current index
  // from -1 to 0, and OnTabChanging() would then save and update a half-built sheet. armed_ holds
  // the handler back until the constructor is done.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] {
    if (armed_) OnTabChanging();
  });
  armed_ = true;
}

// Gives null for an id the sheet does not have, so callers test the result. If an id occurs twice,
// the last page wins, which is also where showPage() ends up.
WizardPageWidget* AnalyticsSheet::page(int id) const {
  WizardPageWidget* found = nullptr;
  for (const auto& [pid, w] : pages_shown_)
    if (pid == id) found = w;
  return found;
}

// Without any tab the result is 0, for which page() finds nothing unless the plan has a page 0.
int AnalyticsSheet::currentId() const {
  const int i = tabs_->currentIndex();
  return i < 0 ? 0 : pages_shown_[i].first;
}

// An unknown id leaves the current tab alone. A real change of tab goes through currentChanged, so
// it saves and updates the pages just as a click on the tab does.
void AnalyticsSheet::showPage(int id) {
  for (std::size_t i = 0; i < pages_shown_.size(); ++i)
    if (pages_shown_[i].first == id) tabs_->setCurrentIndex(static_cast<int>(i));
}

void AnalyticsSheet::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The first tab takes the keyboard as the sheet opens.
  if (!shown_)
    if (WizardPageWidget* w = page(currentId())) w->load();
  // Only the first showing loads the page again. Repeating that on a later showing would overwrite
  // edits not yet saved with the model's older values.
  shown_ = true;
}

void AnalyticsSheet::report(const Refusal& r) { show_refusal(this, r); }

// The signal comes after the switch, so currentId() is already the new page and the one just left
// is no longer known; saving all pages covers it. A refusal is reported but does not undo the
// switch.
void AnalyticsSheet::OnTabChanging() {
  // The controls of every page into its model, then the pages that follow
  // the variables tab catch up, and the page now in front shows the result.
  for (const auto& entry : pages_shown_) entry.second->save();
  if (const Check c = PageShown(plan_, pages_, currentId(), false)) report(*c);
  if (WizardPageWidget* w = page(currentId())) w->load();
}

// Returns false once a refusal has been reported, and the sheet then stays open with the user's
// entries. On success parts_ holds the command for finish() to complete.
bool AnalyticsSheet::BuildCommand() {
  for (const auto& entry : pages_shown_) entry.second->save();
  parts_ = CommandParts{};
  FinishContext ctx;
  ctx.ask = [this](const std::string& question) {
    if (ask) return ask(question);
    return show_message(this, QMessageBox::Question, q(question),
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  if (const Check c = FinishPages(plan_, pages_, parts_, ctx, false)) {
    report(*c);
    return false;
  }
  return true;
}

void AnalyticsSheet::finish(bool run) {
  if (!BuildCommand()) return;
  // These marks must be set after BuildCommand(), which starts parts_ afresh. Save and Run both
  // set m_Save and differ only in m_Run. The page in front can still refuse to close after this,
  // so parts_ counts only once the dialog has been accepted.
  parts_.m_Save = 1;
  parts_.m_Run = run ? 1 : 0;
  parts_.m_InsertCommands = 0;
  // The page in front gives up the focus, then every page agrees to finish.
  if (WizardPageWidget* w = page(currentId()); w && !w->killActive()) return;
  accept();
}

void AnalyticsSheet::OnSave() { finish(false); }
void AnalyticsSheet::OnRun() { finish(true); }

}  // namespace vk::fe::wiz

/*
 * Shows the line list, the coefficient rows and the equation dialog as Qt widgets over plain data.
 * A button changes the data first and refresh then redraws the view from it; the two list controls
 * report to their owner through changed. In the line list three events go the other way: a new
 * current row, a closed in-place editor and a drag are read from the view into lines_. An open
 * editor holds text that lines_ has not seen, so entries() and the button handlers commit it
 * before they use lines_.
 */
#include "frontend/wizards/list_widgets.hpp"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "frontend/base/message_box.hpp"
#include "frontend/wizards/field_page.hpp"

namespace vk::fe::wiz {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// An icon of 0 shows the message without an icon; another value, such as 48, shows the warning
// icon.
void show_refusal(QWidget* parent, const Refusal& r) {
  show_message(parent, r.icon == 0 ? QMessageBox::NoIcon : QMessageBox::Warning, q(r.text));
}

// The texts of the view in row order, ready to be compared with a model's entries or to replace
// them.
std::vector<std::string> list_entries(const QListWidget* l) {
  std::vector<std::string> v;
  for (int i = 0; i < l->count(); ++i) v.push_back(s(l->item(i)->text()));
  return v;
}

// The list is rebuilt only when its texts differ, so an unchanged list keeps its selection and
// scroll position. A current outside the rows, such as -1, leaves the current row alone.
void show_entries(QListWidget* l, const std::vector<std::string>& v, int current) {
  if (list_entries(l) != v) {
    l->clear();
    for (const auto& e : v) l->addItem(q(e));
  }
  if (current >= 0 && current < l->count()) l->setCurrentRow(current);
}

}  // namespace

// The in-place editor: a line edit with a "..." action for a folder.
class LineEditDelegate : public QStyledItemDelegate {
 public:
  explicit LineEditDelegate(CMyListBoxEx* box) : QStyledItemDelegate(box), box_(box) {}
  // The view calls this when an edit begins. closeEditor carries the editor but no row, so row_ is
  // how editorClosed learns which entry to finish. row_ and editor_ are mutable because this
  // override has to be const.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("editor"));
    QAction* browse = e->addAction(box_->style()->standardIcon(QStyle::SP_DirOpenIcon),
                                   QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("..."));
    const int row = index.row();
    QObject::connect(browse, &QAction::triggered, box_,
                     [b = box_, row] { b->OnEditorBrowse(row); });
    row_ = row;
    editor_ = e;
    return e;
  }
  // Commits by hand, as the delegate does when the focus leaves the editor. commitData makes the
  // view write the text into the item, and closeEditor then runs the handler that reads it from
  // there; in the other order the edit would finish with the old text. Nothing happens when no
  // editor is open.
  void commitOpen() {
    if (!editor_) return;
    QWidget* e = editor_;
    emit commitData(e);
    emit closeEditor(e, QAbstractItemDelegate::NoHint);
  }
  QLineEdit* editor() const { return editor_; }
  // The view deletes a closed editor later, from the event loop, so the QPointer would stay set
  // for a while. Clearing it makes editor() null at once.
  void closed() { editor_ = nullptr; }
  // Tab and Backtab commit and close the editor (the view would otherwise
  // open the next entry's editor, which the commit may have removed).
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && o == editor_) {
        commitOpen();
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(o, e);
  }
  mutable int row_ = -1;

 private:
  CMyListBoxEx* box_;
  mutable QPointer<QLineEdit> editor_;
};

CMyListBoxEx::CMyListBoxEx(const QString& bar_label, QWidget* parent) : QWidget(parent) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* bar = new QHBoxLayout;
  auto* caption = new QLabel(bar_label, this);
  bar->addWidget(caption, 1);
  // The tip serves twice: untranslated as the object name by which button() finds the button, and
  // translated as the tool tip.
  auto add_button = [&](const char* tip, QStyle::StandardPixmap icon,
                        void (CMyListBoxEx::*slot)()) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(tip));
    b->setToolTip(tr(tip));
    b->setIcon(style()->standardIcon(icon));
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, slot);
    bar->addWidget(b);
  };
  add_button("New", QStyle::SP_FileDialogNewFolder, &CMyListBoxEx::OnNew);
  add_button("Delete", QStyle::SP_DialogDiscardButton, &CMyListBoxEx::OnDelete);
  add_button("Move Up", QStyle::SP_ArrowUp, &CMyListBoxEx::OnMoveUp);
  add_button("Move Down", QStyle::SP_ArrowDown, &CMyListBoxEx::OnMoveDown);
  v->addLayout(bar);
  list_ = new QListWidget(this);
  list_->setObjectName(bar_label);
  caption->setBuddy(list_);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  // A drag stays inside this list and moves the entry instead of copying it, which is what the
  // rowsMoved connection below relies on.
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  list_->setDefaultDropAction(Qt::MoveAction);
  delegate_ = new LineEditDelegate(this);
  list_->setItemDelegate(delegate_);
  v->addWidget(list_, 1);
  // setItemDelegate above connected the view to closeEditor first, so the view's own slot runs
  // before this one. The editor is marked closed before editorClosed runs, because a changed
  // callback that asks for entries() would otherwise commit it a second time.
  connect(delegate_, &QAbstractItemDelegate::closeEditor, this, [this] {
    delegate_->closed();
    editorClosed(delegate_->row_);
  });
  // The current row becomes the model's selection, which Delete, Move Up and Move Down act on.
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { lines_.select(row); });
  connect(list_->model(), &QAbstractItemModel::rowsMoved, this, [this] { takeOrder(); });
}

void CMyListBoxEx::setEntries(const std::vector<std::string>& entries) {
  if (delegate_->editor()) return;  // the user is typing: the model catches up on commit
  // Equal entries return early and keep the selection; different ones start a new LineList with
  // nothing selected.
  if (entries == lines_.entries()) return;
  lines_ = LineList(entries);
  refresh();
}

std::vector<std::string> CMyListBoxEx::entries() {
  commitEditor();
  return lines_.entries();
}

QToolButton* CMyListBoxEx::button(const QString& tip) const {
  return findChild<QToolButton*>(tip, Qt::FindDirectChildrenOnly);
}

QLineEdit* CMyListBoxEx::editor() const { return delegate_->editor(); }

void CMyListBoxEx::refresh() {
  const int selected = lines_.selected();  // clearing the list moves the current row
  // The currentRowChanged connection writes the row changes of this rebuild into lines_, so the
  // saved selection has to be put back at the end. With row 2 selected, clear() turns the model's
  // selection into -1 and the last two statements restore 2.
  if (list_entries(list_) != lines_.entries()) {
    list_->clear();
    for (const auto& e : lines_.entries()) {
      auto* item = new QListWidgetItem(q(e), list_);
      // A QListWidgetItem is not editable by default; without this flag neither a double click nor
      // editItem would open an editor.
      item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
  }
  if (selected >= 0) list_->setCurrentRow(selected);
  lines_.select(selected);
}

// The row must already be in the view, so OnNew calls refresh first; a row outside the list is
// ignored.
void CMyListBoxEx::edit(int row) {
  if (row < 0 || row >= list_->count()) return;
  list_->setFocus();
  list_->setCurrentRow(row);
  list_->editItem(list_->item(row));
}

// Committing comes first because it may remove the edited entry and shift the rows, and the row
// from add_new must still hold when edit gets it. changed is not called here: the entry is still
// empty, and editorClosed reports it once its edit ends.
void CMyListBoxEx::OnNew() {
  commitEditor();
  const int row = lines_.add_new();
  refresh();
  edit(row);
}

void CMyListBoxEx::OnDelete() {
  commitEditor();
  lines_.remove_selected();
  refresh();
  if (changed) changed();
}

// refresh finds the texts in another order, rebuilds the list and makes the entry's new row
// current, so repeated clicks carry the same entry further up.
void CMyListBoxEx::OnMoveUp() {
  commitEditor();
  lines_.move_up();
  refresh();
  if (changed) changed();
}

void CMyListBoxEx::OnMoveDown() {
  commitEditor();
  lines_.move_down();
  refresh();
  if (changed) changed();
}

// The row is not needed, since the delegate tracks a single open editor and the path goes into
// that one.
void CMyListBoxEx::OnEditorBrowse(int) {
  QLineEdit* e = editor();
  if (!e) return;
  // The chooser starts at the home folder and shows folders only.
  QFileDialog d(this, QString::fromUtf8("\nPlease Select Folder:").trimmed(), QDir::homePath());
  d.setFileMode(QFileDialog::Directory);
  d.setOption(QFileDialog::ShowDirsOnly);
  if (run_modal_dialog(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
  // The dialog runs its own event loop, during which the editor may have closed; e could then
  // point to a deleted widget.
  if (!editor()) return;
  // The path replaces the whole text in the editor, but the model gets it only when the edit is
  // committed.
  e->setText(QDir::toNativeSeparators(d.selectedFiles().front()));
  e->setFocus();
}

// After a commit the item holds the new text, after a cancel the old one. A new entry that was
// cancelled is therefore still empty: finish_edit removes it from the model and refresh from the
// view.
void CMyListBoxEx::editorClosed(int row) {
  if (row < 0 || row >= list_->count()) return;
  lines_.finish_edit(row, s(list_->item(row)->text()));
  refresh();
  if (changed) changed();
}

void CMyListBoxEx::commitEditor() { delegate_->commitOpen(); }

// The view has already moved the row by now, so the whole order is read back instead of being
// worked out from the move. A fresh LineList has no selection, hence the select.
void CMyListBoxEx::takeOrder() {
  const std::vector<std::string> now = list_entries(list_);
  lines_ = LineList(now);
  lines_.select(list_->currentRow());
  if (changed) changed();
}

// ------------------------------------------------------------ coefficients

CoefficientRows::CoefficientRows(AddRow add_row, QWidget* parent)
    : QWidget(parent), add_row_(std::move(add_row)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  auto* edits = new QHBoxLayout;
  auto* name_label = new QLabel(tr("Name:"), this);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("Name:"));
  name_label->setBuddy(name_);
  auto* value_label = new QLabel(tr("Value:"), this);
  value_ = new QLineEdit(this);
  value_->setObjectName(QStringLiteral("Value:"));
  value_label->setBuddy(value_);
  auto* add = new QPushButton(tr("Add"), this);
  add->setObjectName(QStringLiteral("Add"));
  add->setAutoDefault(false);
  edits->addWidget(name_label);
  edits->addWidget(name_, 1);
  edits->addWidget(value_label);
  edits->addWidget(value_, 1);
  edits->addWidget(add);
  v->addLayout(edits);
  auto* h = new QHBoxLayout;
  view_ = new QTreeWidget(this);
  view_->setObjectName(QStringLiteral("coefficients"));
  view_->setColumnCount(2);
  view_->setHeaderLabels({tr("Name"), tr("Value")});
  view_->header()->setSectionsClickable(false);
  view_->setColumnWidth(0, 118);
  view_->setColumnWidth(1, 124);
  view_->setRootIsDecorated(false);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  h->addWidget(view_, 1);
  auto* remove = new QPushButton(tr("Remove"), this);
  remove->setObjectName(QStringLiteral("Remove"));
  remove->setAutoDefault(false);
  auto* side = new QVBoxLayout;
  side->addWidget(remove);
  side->addStretch(1);
  h->addLayout(side);
  v->addLayout(h);
  connect(add, &QPushButton::clicked, this, &CoefficientRows::OnAdd);
  connect(remove, &QPushButton::clicked, this, &CoefficientRows::OnRemove);
  // Enter in either edit adds the row rather than finishing the wizard.
  name_->installEventFilter(this);
  value_->installEventFilter(this);
}

bool CoefficientRows::eventFilter(QObject* o, QEvent* e) {
  if ((o == name_ || o == value_) && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OnAdd();
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

// The same rows again leave the view and its selection alone.
void CoefficientRows::setRows(const std::vector<CoefRow>& rows) {
  if (rows == rows_) return;
  rows_ = rows;
  refresh();
}

void CoefficientRows::refresh() {
  view_->clear();
  for (const auto& [name, value] : rows_) new QTreeWidgetItem(view_, {q(name), q(value)});
}

void CoefficientRows::OnAdd() {
  // add_row_ gets rows_ by reference and changes it itself. A filled Check is a refusal: it is
  // shown, and the view and both edits stay as they are.
  if (const Check c = add_row_(rows_, s(name_->text()), s(value_->text()))) {
    show_refusal(this, *c);
    return;
  }
  refresh();
  view_->scrollToItem(view_->topLevelItem(view_->topLevelItemCount() - 1));
  if (changed) changed();
}

void CoefficientRows::OnRemove() {
  QTreeWidgetItem* current = view_->currentItem();
  // A row can be current without being selected, for example after a Ctrl+click has cleared the
  // selection; such a row is not removed.
  if (!current || !current->isSelected()) return;
  // refresh makes one top-level item per row in the same order, so the item's index is also its
  // index in rows_.
  const int row = view_->indexOfTopLevelItem(current);
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  rows_.erase(rows_.begin() + row);
  refresh();
  if (changed) changed();
}

// ------------------------------------------------------------ add equation

CPW_SYS_EQNS::CPW_SYS_EQNS(const VariableSource& source, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Add Equation"));
  auto* v = new QVBoxLayout(this);
  auto* heading = new QLabel(tr("Generate OLS Equation"), this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  v->addWidget(heading);
  auto* h = new QHBoxLayout;
  // The false turns the tree's "Get Data..." button off.
  tree_ = new VariableTreeBox(source, this, false);
  h->addWidget(tree_, 1);
  auto* right = new QVBoxLayout;
  auto* dep_row = new QHBoxLayout;
  auto* add_dep = new QPushButton(tr("A&dd >>"), this);
  add_dep->setObjectName(QStringLiteral("A&dd >>"));
  // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
  // this one instead of OK.
  add_dep->setAutoDefault(false);
  auto* dep_box = new QVBoxLayout;
  auto* dep_label = new QLabel(tr("Dependent Variable:"), this);
  dependent_ = new QListWidget(this);
  dependent_->setObjectName(QStringLiteral("Dependent Variable:"));
  // Leaves room for a single line: a font height of 16 gives a limit of 24.
  dependent_->setMaximumHeight(dependent_->fontMetrics().height() + 8);
  dep_label->setBuddy(dependent_);
  dep_box->addWidget(dep_label);
  dep_box->addWidget(dependent_);
  dep_row->addWidget(add_dep);
  dep_row->addLayout(dep_box, 1);
  right->addLayout(dep_row);
  auto* ind_row = new QHBoxLayout;
  auto* buttons = new QVBoxLayout;
  auto* add_ind = new QPushButton(tr("&Add >>"), this);
  add_ind->setObjectName(QStringLiteral("&Add >>"));
  add_ind->setAutoDefault(false);
  auto* remove = new QPushButton(tr("<< &Remove"), this);
  remove->setObjectName(QStringLiteral("<< &Remove"));
  remove->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(add_ind);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  auto* ind_box = new QVBoxLayout;
  auto* ind_label = new QLabel(tr("All Independent Variables:"), this);
  independent_ = new QListWidget(this);
  independent_->setObjectName(QStringLiteral("All Independent Variables:"));
  independent_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ind_label->setBuddy(independent_);
  ind_box->addWidget(ind_label);
  ind_box->addWidget(independent_, 1);
  ind_row->addLayout(buttons);
  ind_row->addLayout(ind_box, 1);
  right->addLayout(ind_row, 1);
  h->addLayout(right, 1);
  v->addLayout(h, 1);
  auto* note = new QLabel(tr(kAutoReadVariablesNote), this);
  note->setWordWrap(true);
  v->addWidget(note);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  v->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, this, &CPW_SYS_EQNS::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(add_dep, &QPushButton::clicked, this, &CPW_SYS_EQNS::OnAddDependent);
  connect(add_ind, &QPushButton::clicked, this, &CPW_SYS_EQNS::OnAddIndependent);
  connect(remove, &QPushButton::clicked, this, &CPW_SYS_EQNS::OnRemove);
  // The slot takes no item; OnAddIndependent reads the tree's selection, which the first press of
  // the double click has already set.
  connect(tree_->tree(), &QTreeWidget::itemDoubleClicked, this, &CPW_SYS_EQNS::OnAddIndependent);
  tree_->tree()->setFocus();
  resize(620, 420);
}

// The handlers do not edit the lists themselves: m_ decides what a pick changes, and both lists
// are drawn from it.
void CPW_SYS_EQNS::refresh() {
  show_entries(dependent_, m_.dependent, -1);
  show_entries(independent_, m_.independent, -1);
}

void CPW_SYS_EQNS::OnAddDependent() {
  // The model is called even with nothing selected. It then gets an item with an empty text and
  // has to deal with it.
  m_.OnAddDependent(tree_->selectedItem());
  refresh();
  tree_->tree()->setFocus();  // the next pick follows from the keyboard
}

void CPW_SYS_EQNS::OnAddIndependent() {
  m_.OnAddIndependent(tree_->selectedItem());
  refresh();
  tree_->tree()->setFocus();
}

void CPW_SYS_EQNS::OnRemove() {
  m_.OnRemove(independent_->currentRow());
  refresh();
}

// A refusal returns before QDialog::accept, so the dialog stays open with its picks.
void CPW_SYS_EQNS::accept() {
  if (const Check c = m_.OnOK()) {
    show_refusal(this, *c);
    return;
  }
  QDialog::accept();
}

}  // namespace vk::fe::wiz

/*
 * Lets the user edit a dataset as a table, with commands from the context menu and the keyboard.
 * Most commands take their target from the top left of the selection, refuse with a message when
 * there is none, change the data through the model and then put the focus back on a valid cell.
 * The constructor makes the actions in a fixed order, and the menu is put together from that list
 * by position, so the two must change together. Before each showing the menu also enables its
 * actions to suit the selection, the clipboard and the matrix mode.
 */
#include "frontend/data/data_grid.hpp"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

namespace vk::fe {

namespace {

const QString kUndoNote =
    QStringLiteral("This action cannot be undone (but you can take a Snapshot first).");

// A small modal dialog of two choices; -1 when cancelled.
int choose(QWidget* parent, const QString& title, const QString& first, const QString& second) {
  QDialog d(parent);
  d.setWindowTitle(title);
  auto* layout = new QVBoxLayout(&d);
  auto* group = new QButtonGroup(&d);
  auto* a = new QRadioButton(first, &d);
  auto* b = new QRadioButton(second, &d);
  // The ids 0 and 1 are what the caller gets back, so the order of the two texts decides their
  // meaning.
  group->addButton(a, 0);
  group->addButton(b, 1);
  // One button is checked from the start, so accepting the dialog yields 0 or 1 and -1 is left to
  // mean cancelled.
  a->setChecked(true);
  layout->addWidget(a);
  layout->addWidget(b);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  layout->addWidget(box);
  if (run_modal_dialog(d) != QDialog::Accepted) return -1;
  return group->checkedId();
}

// A number from 1 to 1000 (Column Width, Row Height); the value in the edit
// is taken whatever closed the dialog, as the old value when cancelled.
int ask_size(QWidget* parent, const QString& title, const QString& label, int value) {
  QDialog d(parent);
  d.setWindowTitle(title);
  auto* form = new QFormLayout(&d);
  auto* spin = new QSpinBox(&d);
  spin->setRange(1, 1000);
  // A size outside the range is shown as the nearest allowed one, while cancelling returns the
  // value as it was passed in.
  spin->setValue(std::clamp(value, 1, 1000));
  form->addRow(label, spin);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  form->addRow(box);
  return run_modal_dialog(d) == QDialog::Accepted ? spin->value() : value;
}

}  // namespace

CGridCtrlSH::CGridCtrlSH(QWidget* parent) : QTableView(parent), model_(new DatasetModel(this)) {
  setModel(model_);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setAlternatingRowColors(true);
  verticalHeader()->setDefaultSectionSize(20);
  verticalHeader()->setMinimumWidth(50);
  horizontalHeader()->setDefaultSectionSize(85);
  horizontalHeader()->setMinimumHeight(22);
  // Large datasets: fixed row heights, no measuring of every row.
  verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  // These three stay out of actions_, as they depend on the selection and the clipboard rather
  // than on the properties that addCommand sets.
  copy_ = new QAction(tr("&Copy"), this);
  cut_ = new QAction(tr("Cu&t"), this);
  paste_ = new QAction(tr("&Paste"), this);
  connect(copy_, &QAction::triggered, this, &CGridCtrlSH::OnEditCopy);
  connect(cut_, &QAction::triggered, this, &CGridCtrlSH::OnEditCut);
  connect(paste_, &QAction::triggered, this, &CGridCtrlSH::OnEditPaste);
  // The order of these calls gives the positions used in fillMenu: 0 to 4 insert, 5 to 7 delete, 8
  // to 11 sort, 12 to 14 names and header row, 15 and 16 select, 17 to 21 resize. A command added
  // in between shifts all those after it.
  addCommand(tr("Insert &Cell..."), &CGridCtrlSH::OnInsertCell, true);
  addCommand(tr("Insert Column to the &Left"), &CGridCtrlSH::OnInsertColumnLeft, true);
  addCommand(tr("Insert Column to the &Right"), &CGridCtrlSH::OnInsertColumnRight, true);
  addCommand(tr("Insert Row &Above"), &CGridCtrlSH::OnInsertRowAbove, true);
  addCommand(tr("Insert Row &Below"), &CGridCtrlSH::OnInsertRowBelow, true);
  addCommand(tr("Delete &Cell..."), &CGridCtrlSH::OnDeleteCell, true);
  addCommand(tr("&Delete Column"), &CGridCtrlSH::OnDeleteColumn, true);
  addCommand(tr("Delete R&ow"), &CGridCtrlSH::OnDeleteRow, true);
  addCommand(tr("&Ascending"), &CGridCtrlSH::OnSortAscending, true);
  addCommand(tr("&Descending"), &CGridCtrlSH::OnSortDescending, true);
  // Resetting and locking the sort order act on the whole grid, so they stay available without a
  // selected cell.
  addCommand(tr("&Reset Sort"), &CGridCtrlSH::OnResetSort, false);
  addCommand(tr("&Lock sort order"), &CGridCtrlSH::OnLockSortOrder, false);
  addCommand(tr("&Rename Variable..."), &CGridCtrlSH::OnRenameVariable, true, true);
  addCommand(tr("Rename Multiple Variables..."), &CGridCtrlSH::OnRenameMultiple, true, true);
  addCommand(tr("Set As Header Row..."), &CGridCtrlSH::OnSetHeaderRow, true, true);
  addCommand(tr("Select &Column"), &CGridCtrlSH::OnSelectColumn, true);
  addCommand(tr("Select &Row"), &CGridCtrlSH::OnSelectRow, true);
  addCommand(tr("Set Column &Width..."), &CGridCtrlSH::OnColumnWidth, true);
  addCommand(tr("Set Row &Height..."), &CGridCtrlSH::OnRowHeight, true);
  addCommand(tr("&AutoSize All"), &CGridCtrlSH::OnAutoSizeAll, false);
  addCommand(tr("Autosize &Columns"), &CGridCtrlSH::OnAutoSizeColumns, false);
  addCommand(tr("Autosize &Rows"), &CGridCtrlSH::OnAutoSizeRows, false);
  // A click on a heading selects its column and puts the focus on its first row.
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
    // NoUpdate moves the current cell only. The default would replace the column selection that
    // the click has just made.
    if (model_->rowCount() > 0)
      selectionModel()->setCurrentIndex(model_->index(0, c), QItemSelectionModel::NoUpdate);
  });
}

// Stores the conditions as properties of the action, where fillMenu reads them each time the menu
// opens, and appends the action to actions_, whose order matters there.
QAction* CGridCtrlSH::addCommand(const QString& text, void (CGridCtrlSH::*slot)(), bool needs_row,
                                 bool needs_names) {
  auto* a = new QAction(text, this);
  a->setProperty("needs_row", needs_row);
  a->setProperty("needs_names", needs_names);
  connect(a, &QAction::triggered, this, slot);
  actions_ << a;
  return a;
}

// Takes the smallest row and the smallest column separately: with (2,5) and (4,1) selected the
// result is (2,1), which need not be selected itself. Without a selection the current cell counts.
// Row and column are -1 together, so callers may test either one.
std::pair<int, int> CGridCtrlSH::GetCurrentCell() const {
  const QModelIndexList selected =
      selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
  if (!selected.isEmpty()) {
    int r = selected.front().row(), c = selected.front().column();
    for (const QModelIndex& i : selected) {
      r = std::min(r, i.row());
      c = std::min(c, i.column());
    }
    return {r, c};
  }
  const QModelIndex cur = currentIndex();
  if (cur.isValid()) return {cur.row(), cur.column()};
  return {-1, -1};
}

// Shows the message only when the condition holds and hands the condition back, so a handler can
// warn and leave in a single if.
bool CGridCtrlSH::refuse(bool condition, const QString& message, QMessageBox::Icon icon) {
  if (condition) show_message(this, icon, message);
  return condition;
}

void CGridCtrlSH::focusCell(int row, int column) {
  // Callers pass the position from before their change, which may now lie past the end. After the
  // last of 10 rows is deleted, row 9 becomes row 8.
  row = std::clamp(row, 0, model_->rowCount() - 1);
  column = std::clamp(column, 0, model_->columnCount() - 1);
  if (row < 0 || column < 0) return;
  setCurrentIndex(model_->index(row, column));
}

void CGridCtrlSH::OnInsertColumnLeft() {
  const auto [r, c] = GetCurrentCell();
  if (refuse(c < 0, tr("Please select a cell within the column to the right of where the new "
                       "column is to be created.")))
    return;
  // Read before the insertion, because afterwards index c is the new column and the old one stands
  // at c + 1.
  const int width = columnWidth(c);
  model_->insertColumnAt(c);
  setColumnWidth(c, width);
  // The same indexes now point at the new column, so the focus lands in it.
  focusCell(r, c);
}

void CGridCtrlSH::OnInsertColumnRight() {
  const auto [r, c] = GetCurrentCell();
  if (refuse(c < 0, tr("Please select a cell within the column to the left of where the new "
                       "column is to be created.")))
    return;
  const int width = columnWidth(c);
  model_->insertColumnAt(c + 1);
  setColumnWidth(c + 1, width);
  // The old column has not moved, so the focus stays with it and not with the new one on its
  // right.
  focusCell(r, c);
}

void CGridCtrlSH::OnInsertRowAbove() {
  const auto [r, c] = GetCurrentCell();
  if (refuse(r < 0, tr("Please select a cell within the row below where the new row is to be "
                       "created.")))
    return;
  model_->insertRowAt(r);
  // The new row has taken index r, so the focus is in the new row and the old one lies just below
  // it.
  focusCell(r, c);
}

void CGridCtrlSH::OnInsertRowBelow() {
  const auto [r, c] = GetCurrentCell();
  if (refuse(r < 0, tr("Please select a cell within the row above where the new row is to be "
                       "created.")))
    return;
  model_->insertRowAt(r + 1);
  // The new row is at r + 1; the focus stays in the row the command started from.
  focusCell(r, c);
}

void CGridCtrlSH::OnInsertCell() {
  const auto [r, c] = GetCurrentCell();
  if (refuse(c < 0, tr("Please select a cell to insert at."))) return;
  // Moves the focus to the target before the question, so that the user sees which cell is meant
  // when several were selected.
  focusCell(r, c);
  const int choice = choose(this, tr("Insert"), tr("Shift cells &right"), tr("Shift cells &down"));
  if (choice < 0) return;
  // Choice 1 is the second button, shifting cells down; choice 0 shifts them right.
  model_->insertCell(r, c, choice == 1);
  focusCell(r, c);
}

void CGridCtrlSH::OnDeleteCell() {
  const auto [r, c] = GetCurrentCell();
  if (refuse(c < 0, tr("Please select a cell to delete."))) return;
  focusCell(r, c);
  const int choice = choose(this, tr("Delete"), tr("Shift cells &left"), tr("Shift cells &up"));
  if (choice < 0) return;
  // Choice 1 shifts cells up, choice 0 left.
  model_->deleteCell(r, c, choice == 1);
}

void CGridCtrlSH::OnDeleteColumn() {
  const auto [r, c] = GetCurrentCell();
  if (refuse(c < 0, tr("Please select a column to delete"), QMessageBox::Warning)) return;
  // Fetched for the question; a column without a name gets a wording that leaves the name out.
  const QString name = model_->dataset().name(std::size_t(c));
  const QString question =
      (name.isEmpty() ? tr("Are you sure you wish to delete this column?")
                      : tr("Are you sure you wish to delete column '%1'?").arg(name)) +
      "\r\n\r\n" + kUndoNote;
  if (show_message(this, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  // The model answers with a message when it refuses and with empty text when the column is gone.
  // After a refusal the focus is not touched.
  const QString m = model_->removeColumnAt(c);
  if (refuse(!m.isEmpty(), m)) return;
  focusCell(r, c);
}

void CGridCtrlSH::OnDeleteRow() {
  const auto [r, c] = GetCurrentCell();
  // Without a row this command ends silently, where its neighbours show a message.
  if (r < 0) return;
  // Rows count from 0 inside and from 1 for the user, so r = 4 asks about row 5.
  const QString question =
      tr("Are you sure you wish to delete row %1?").arg(r + 1) + "\r\n\r\n" + kUndoNote;
  if (show_message(this, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  const QString m = model_->removeRowAt(r);
  if (refuse(!m.isEmpty(), m)) return;
  focusCell(r, c);
}

void CGridCtrlSH::OnSelectColumn() {
  const auto [r, c] = GetCurrentCell();
  if (refuse(c < 0, tr("Please select a cell."))) return;
  selectColumn(c);
}

void CGridCtrlSH::OnSelectRow() {
  const auto [r, c] = GetCurrentCell();
  if (refuse(r < 0, tr("Please select a cell."))) return;
  selectRow(r);
}

void CGridCtrlSH::OnColumnWidth() {
  const auto [r, c] = GetCurrentCell();
  if (refuse(c < 0, tr("Please select a cell within the column that is to be resized."))) return;
  // Cancelling hands back the present width, so setting it again changes nothing.
  setColumnWidth(c, ask_size(this, tr("Column Width"), tr("&Column Width:"), columnWidth(c)));
}

void CGridCtrlSH::OnRowHeight() {
  const auto [r, c] = GetCurrentCell();
  if (refuse(r < 0, tr("Please select a cell within the row that is to be resized."))) return;
  setRowHeight(r, ask_size(this, tr("Row Height"), tr("&Row Height:"), rowHeight(r)));
}

void CGridCtrlSH::OnAutoSizeAll() {
  OnAutoSizeColumns();
  OnAutoSizeRows();
}

void CGridCtrlSH::OnAutoSizeColumns() {
  // The width of a column depends on its contents, which can take a while to measure, hence the
  // wait cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  resizeColumnsToContents();
  QApplication::restoreOverrideCursor();
}

// The height is the font height plus 6 but at least 20: a font of height 18 gives 24, one of 12
// gives 20.
void CGridCtrlSH::OnAutoSizeRows() {
  // Measuring every row of a large dataset would stop the window: rows take
  // the height of the font.
  verticalHeader()->setDefaultSectionSize(std::max(20, fontMetrics().height() + 6));
}

void CGridCtrlSH::OnSortAscending() {
  const auto [r, c] = GetCurrentCell();
  if (refuse(c < 0, tr("Please select a column to sort"), QMessageBox::Warning)) return;
  model_->sortBy(c, true);
  // Sorting moves the rows, so the old row number would point at other data; the focus goes to the
  // top of the sorted column.
  focusCell(0, c);
}

void CGridCtrlSH::OnSortDescending() {
  const auto [r, c] = GetCurrentCell();
  if (refuse(c < 0, tr("Please select a column to sort"), QMessageBox::Warning)) return;
  model_->sortBy(c, false);
  focusCell(0, c);
}

void CGridCtrlSH::OnResetSort() { model_->resetSort(); }

void CGridCtrlSH::OnLockSortOrder() { model_->lockSortOrder(); }

void CGridCtrlSH::OnRenameVariable() {
  const auto [r, c] = GetCurrentCell();
  if (refuse(c < 0, tr("Please select a cell within the column you wish to rename"))) return;
  // Asks again until the name passes ValidateHeading. Each round makes a new dialog that starts
  // from the name in the dataset, not from the refused text.
  for (;;) {
    QDialog d(this);
    d.setWindowTitle(tr("Rename Variable"));
    auto* form = new QVBoxLayout(&d);
    form->addWidget(new QLabel(tr("Please enter variable name:"), &d));
    auto* edit = new QLineEdit(model_->dataset().name(std::size_t(c)), &d);
    // Keeps the entry within the 8 characters that a variable name may have.
    edit->setMaxLength(8);
    edit->selectAll();
    form->addWidget(edit);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addWidget(box);
    edit->setFocus();
    const bool ok = run_modal_dialog(d) == QDialog::Accepted;
    // Cancel keeps the heading as it was.
    const QString name = ok ? edit->text() : model_->dataset().name(std::size_t(c));
    const QString refused = ValidateHeading(name);
    if (!refused.isEmpty()) {
      show_message(this, QMessageBox::Warning, refused);
      continue;
    }
    // Only an accepted dialog reaches the model; after Cancel the loop simply ends.
    if (ok) model_->renameColumn(c, name);
    break;
  }
  focusCell(r, c);
}

void CGridCtrlSH::OnRenameMultiple() {
  // Read before the dialog opens, so the choice of highlighted variables refers to the selection
  // at the time of the command. With nothing selected, the choice for all variables is preset.
  const std::vector<std::size_t> listed = SelectedColumns();
  QDialog d(this);
  d.setWindowTitle(tr("Rename Multiple Variables"));
  auto* layout = new QVBoxLayout(&d);
  auto* form = new QFormLayout;
  auto* prefix = new QLineEdit("VAR", &d);
  form->addRow(tr("Prefix:"), prefix);
  layout->addLayout(form);
  auto* group = new QButtonGroup(&d);
  auto* all = new QRadioButton(tr("Apply to all the variables in this dataset"), &d);
  auto* only = new QRadioButton(tr("Apply only to those highlighted variables"), &d);
  group->addButton(all, 0);
  group->addButton(only, 1);
  (listed.empty() ? all : only)->setChecked(true);
  layout->addWidget(all);
  layout->addWidget(only);
  layout->addWidget(new QLabel(tr("This action cannot be undone.  The prefix and the number "
                                  "appended to it may not exceed 8 characters."),
                               &d));
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  // OK runs these checks in place of a plain accept, so a refused prefix leaves the dialog open
  // with its text intact. Only the first message found is shown, because each check is skipped
  // once m is filled.
  connect(box, &QDialogButtonBox::accepted, &d, [&] {
    QString p = prefix->text();
    while (!p.isEmpty() && p.front().isSpace()) p.remove(0, 1);
    QString m;
    // Only the first character is passed on, which tests how a name may begin; the length and
    // spaces of the whole prefix are tested below.
    if (!p.isEmpty()) m = ValidateHeading(p.left(1));
    // Seven characters leave room for one digit: 7 + 1 = 8.
    if (m.isEmpty() && p.size() > 7)
      m =
          tr("The maximum length of a variable name supported by VOSKET is 8 characters.  The "
             "Prefix and automatically appended numbers must not exceed 8 characters so the "
             "prefix must contain 7 or less characters.");
    // Spaces at the ends do not count here, as the prefix is trimmed before it is used.
    if (m.isEmpty() && p.trimmed().contains(' ')) m = tr("Column labels may not contain spaces.");
    if (!m.isEmpty()) {
      show_message(&d, QMessageBox::Warning, m);
      return;
    }
    d.accept();
  });
  connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  layout->addWidget(box);
  if (run_modal_dialog(d) == QDialog::Accepted) {
    const QString p = prefix->text().trimmed();
    // The choice for all variables is passed as an empty list, the other one as the columns read
    // at the start.
    model_->renameMultiple(p, group->checkedId() == 0 ? std::vector<std::size_t>{} : listed);
  }
  model_->setModified(true);
}

void CGridCtrlSH::OnSetHeaderRow() {
  const auto [r, c] = GetCurrentCell();
  if (refuse(r < 0, tr("Please select a row to set as the new header row."), QMessageBox::Warning))
    return;
  // At least two rows are needed, since the chosen row stops being an observation and something
  // must remain.
  if (refuse(model_->rowCount() < 2,
             tr("This operation cannot be performed when there is only one observation."),
             QMessageBox::Warning))
    return;
  if (show_message(this, QMessageBox::Question,
                   tr("This will make the current row (Row %1) the new header row and delete all "
                      "observations above it.  Are you sure you wish to continue? ")
                       .arg(r + 1),
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // A refusal comes back as text and is shown as a warning; empty text shows nothing.
  const QString m = model_->setHeaderRow(r);
  refuse(!m.isEmpty(), m, QMessageBox::Warning);
}

// The set counts a column once however many of its cells are selected, and returns the columns in
// ascending order.
std::vector<std::size_t> CGridCtrlSH::SelectedColumns() const {
  std::set<std::size_t> columns;
  for (const QModelIndex& i : selectionModel()->selectedIndexes())
    columns.insert(std::size_t(i.column()));
  return {columns.begin(), columns.end()};
}

void CGridCtrlSH::OnEditCopy() {
  const QItemSelection sel = selectionModel()->selection();
  if (sel.isEmpty()) return;
  // Only the first block of the selection is copied; further blocks made with Ctrl are left out.
  // OnEditCut uses the same block, so what is cut matches what was copied.
  const QItemSelectionRange& range = sel.front();
  // A selection of whole columns (from their headings) copies the names too.
  const bool headings = range.top() == 0 && range.bottom() == model_->rowCount() - 1 &&
                        selectionModel()->isColumnSelected(range.left(), {});
  // The order is top, left, bottom, right, and the last row and column belong to the range: rows 2
  // to 4 are three rows.
  const CellRange cells{std::size_t(range.top()), std::size_t(range.left()),
                        std::size_t(range.bottom()), std::size_t(range.right())};
  QApplication::clipboard()->setText(model_->dataset().copyText(cells, headings));
}

void CGridCtrlSH::OnEditCut() {
  const QItemSelection sel = selectionModel()->selection();
  if (sel.isEmpty()) return;
  // The clipboard text is read from the dataset, so it has to be taken before the cut changes
  // those cells.
  OnEditCopy();
  const QItemSelectionRange& range = sel.front();
  model_->cut({std::size_t(range.top()), std::size_t(range.left()), std::size_t(range.bottom()),
               std::size_t(range.right())});
}

// Pastes the clipboard text with its top left at the target cell, then selects the rows and
// columns that the model reports as filled. Without text or a target cell nothing happens.
void CGridCtrlSH::OnEditPaste() {
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  if (!mime || !mime->hasText()) return;
  const auto [r, c] = GetCurrentCell();
  if (r < 0) return;
  // Whole columns selected from their headings: the paste starts at the names.
  const bool at_heading = selectionModel()->isColumnSelected(c, {}) && r == 0;
  // Row -1 stands for the names above row 0, so text copied along with its headings returns to the
  // same place.
  const Dataset::Pasted p = model_->paste(at_heading ? -1 : r, c, mime->text());
  // A top of -1 is the row of names, which has no cells to select. If only names were pasted,
  // bottom is -1 as well, and -1 < 0 leaves the selection alone.
  if (p.bottom < std::max<std::int64_t>(p.top, 0)) return;
  clearSelection();
  selectionModel()->select(
      QItemSelection(model_->index(int(std::max<std::int64_t>(p.top, 0)), int(p.left)),
                     model_->index(int(p.bottom), int(p.right))),
      QItemSelectionModel::Select);
}

// Writes the text of an open cell editor to the model, so that code which reads the dataset next
// sees it. Does nothing when no cell is being edited or the focus is outside the grid, since the
// editor is found through the focus.
void CGridCtrlSH::commitPendingEdit() {
  if (state() != EditingState) return;
  QWidget* editor = QApplication::focusWidget();
  if (!editor || !isAncestorOf(editor)) return;
  // The data goes first, because closing the editor does not store its text. NoHint keeps the view
  // from opening another cell.
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void CGridCtrlSH::fillMenu(QMenu* menu) {
  const auto [r, c] = GetCurrentCell();
  const bool cell = r >= 0;
  for (QAction* a : actions_) {
    const bool names = a->property("needs_names").toBool();
    // A command is enabled when the cell it needs exists and, if it works on names, the grid is
    // not in matrix mode. With no cell, Reset Sort stays enabled while Delete Column does not.
    a->setEnabled((!a->property("needs_row").toBool() || cell) && (!names || !MatrixMode()));
  }
  copy_->setEnabled(selectionModel()->hasSelection());
  cut_->setEnabled(selectionModel()->hasSelection());
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  // Pasting needs a target cell as well as text; copying and cutting need a selection, and a
  // current cell alone is not enough.
  paste_->setEnabled(cell && mime && mime->hasText());
  menu->addAction(cut_);
  menu->addAction(copy_);
  menu->addAction(paste_);
  menu->addSeparator();
  QMenu* insert = menu->addMenu(tr("&Insert"));
  // This loop and those below take their actions by position in the order of the constructor.
  for (int i = 0; i < 5; ++i) insert->addAction(actions_[i]);
  QMenu* remove = menu->addMenu(tr("&Delete"));
  for (int i = 5; i < 8; ++i) remove->addAction(actions_[i]);
  QMenu* sort = menu->addMenu(tr("S&ort Grid by Column"));
  for (int i = 8; i < 12; ++i) sort->addAction(actions_[i]);
  menu->addSeparator();
  for (int i = 12; i < 15; ++i) menu->addAction(actions_[i]);
  QMenu* select = menu->addMenu(tr("&Select"));
  for (int i = 15; i < 17; ++i) select->addAction(actions_[i]);
  QMenu* resize = menu->addMenu(tr("&Resize"));
  for (int i = 17; i < 22; ++i) resize->addAction(actions_[i]);
  menu->addSeparator();
  // This action is made anew for each menu and belongs to it, whereas the others belong to the
  // grid and are only lent.
  menu->addAction(tr("Select A&ll"), this, [this] { selectAll(); });
}

void CGridCtrlSH::contextMenuEvent(QContextMenuEvent* event) {
  auto* menu = new QMenu(this);
  // popup returns at once, so the menu must outlive this call and deletes itself when it closes.
  // The actions of the grid survive it and serve the next menu.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  fillMenu(menu);
  menu->popup(event->globalPos());
}

void CGridCtrlSH::keyPressEvent(QKeyEvent* event) {
  // The shortcuts are taken before the base class sees the key, because any other key may start
  // editing the current cell.
  if (event == QKeySequence::Copy) return OnEditCopy();
  if (event == QKeySequence::Paste) return OnEditPaste();
  if (event == QKeySequence::Cut) return OnEditCut();
  // While a cell is being edited, Delete is passed on and does not empty the selected cells.
  if (event->key() == Qt::Key_Delete && state() != EditingState) {
    // Delete empties the selected cells.
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
      model_->setData(i, QString(), Qt::EditRole);
    return;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace vk::fe

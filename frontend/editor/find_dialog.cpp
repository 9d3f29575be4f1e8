/*
 * Runs the Find and Replace dialogs and the two Go To prompts of a script view. OpenFindDialog
 * keeps one search dialog per view as its direct child, reusing it or swapping it for the other
 * kind. The dialog takes its starting options from the view's search state, and its buttons pass
 * the current text and options to the view, which does the searching. After a hit the dialog moves
 * aside if it covers the match.
 */
#include "frontend/editor/find_dialog.hpp"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "frontend/editor/scintilla_view.hpp"

namespace vk::fe {

FindReplaceDialog::FindReplaceDialog(CScintillaView* view, bool replace)
    : QDialog(view), view_(view), replace_(replace) {
  setWindowTitle(replace ? tr("Replace") : tr("Find"));
  // The dialog deletes itself after closing, so a pointer to it must not be kept past that point.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  auto* grid = new QGridLayout;
  find_ = new QLineEdit(this);
  // Each label names the field its mnemonic moves to (without a buddy the
  // label would show the '&').
  auto* find_label = new QLabel(tr("Fi&nd what:"), this);
  find_label->setBuddy(find_);
  grid->addWidget(find_label, 0, 0);
  grid->addWidget(find_, 0, 1);
  if (replace) {
    with_ = new QLineEdit(this);
    auto* with_label = new QLabel(tr("Re&place with:"), this);
    with_label->setBuddy(with_);
    grid->addWidget(with_label, 1, 0);
    grid->addWidget(with_, 1, 1);
  }
  case_ = new QCheckBox(tr("Match &case"), this);
  word_ = new QCheckBox(tr("Match &whole word only"), this);
  regexp_ = new QCheckBox(tr("Regular &expression"), this);
  auto* up = new QRadioButton(tr("&Up"), this);
  down_ = new QRadioButton(tr("&Down"), this);
  // The options start from the view's search state, which outlives any single dialog.
  const SearchState& s = view->search;
  case_->setChecked(s.MatchCase);
  word_->setChecked(s.WholeWord);
  regexp_->setChecked(s.RegularExpression);
  down_->setChecked(s.SearchDown);
  up->setChecked(!s.SearchDown);
  auto* options = new QVBoxLayout;
  options->addWidget(case_);
  options->addWidget(word_);
  options->addWidget(regexp_);
  if (!replace) {
    auto* direction = new QHBoxLayout;
    direction->addWidget(up);
    direction->addWidget(down_);
    options->addLayout(direction);
  } else {
    // Replace offers no direction, but findNext still reads down_, so the buttons are created and
    // only hidden.
    up->hide();
    down_->hide();
  }
  auto* buttons = new QVBoxLayout;
  auto* next = new QPushButton(tr("&Find Next"), this);
  // Enter in a text field triggers Find Next.
  next->setDefault(true);
  connect(next, &QPushButton::clicked, this, &FindReplaceDialog::findNext);
  buttons->addWidget(next);
  if (replace) {
    auto* one = new QPushButton(tr("&Replace"), this);
    auto* all = new QPushButton(tr("Replace &All"), this);
    connect(one, &QPushButton::clicked, this, &FindReplaceDialog::replaceOne);
    connect(all, &QPushButton::clicked, this, &FindReplaceDialog::replaceAll);
    buttons->addWidget(one);
    buttons->addWidget(all);
  }
  auto* cancel = new QPushButton(tr("Cancel"), this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* left = new QVBoxLayout;
  left->addLayout(grid);
  left->addLayout(options);
  auto* main = new QHBoxLayout(this);
  main->addLayout(left);
  main->addLayout(buttons);
}

void FindReplaceDialog::setFindText(const QString& text) {
  // Selecting the text lets the user's first keystroke replace the offered one.
  find_->setText(text);
  find_->selectAll();
}

QString FindReplaceDialog::findText() const { return find_->text(); }
// The Find dialog has no replacement field, so with_ is null there.
QString FindReplaceDialog::replaceText() const { return with_ ? with_->text() : QString(); }

void FindReplaceDialog::findNext() {
  // The Replace dialog searches downwards whatever the hidden direction buttons say.
  if (view_->FindNext(findText(), down_->isChecked() || replace_, case_->isChecked(),
                      word_->isChecked(), regexp_->isChecked()))
    moveOffSelection();
}

void FindReplaceDialog::replaceOne() {
  if (view_->Replace(findText(), replaceText(), true, case_->isChecked(), word_->isChecked(),
                     regexp_->isChecked()))
    moveOffSelection();
}

void FindReplaceDialog::replaceAll() {
  view_->ReplaceAll(findText(), replaceText(), case_->isChecked(), word_->isChecked(),
                    regexp_->isChecked());
}

// Moves the dialog only up or down, and only when it covers the start of the selection. With a
// height of 200 and a match at y 500 its top goes to 280, which leaves a gap of 20 above the
// match. At y 150 there is no room above, so it goes to 190 if it ends within the screen. When
// neither place fits, it stays.
void FindReplaceDialog::moveOffSelection() {
  if (!isVisible()) return;
  const long pos = view_->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
  const int x =
      static_cast<int>(view_->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos));
  const int y =
      static_cast<int>(view_->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos));
  // Scintilla gives the point relative to the viewport, while the dialog's frame is in screen
  // coordinates.
  const QPoint p = view_->viewport()->mapToGlobal(QPoint(x, y));
  const QRect r = frameGeometry();
  if (!r.contains(p)) return;
  const QScreen* screen = QGuiApplication::screenAt(p);
  // Without a screen at that point, the assumed bottom is low enough for the move below the match
  // to pass its test.
  const int screen_height = screen ? screen->geometry().bottom() : p.y() + 2 * r.height() + 40;
  if (r.height() < p.y())
    move(r.left(), p.y() - 20 - r.height());
  else if (p.y() + 40 + r.height() <= screen_height)
    move(r.left(), p.y() + 40);
}

// A dialog of the same kind is only brought forward and keeps the text typed in it; the selection
// is offered just to a newly made one.
FindReplaceDialog* OpenFindDialog(CScintillaView* view, bool replace) {
  view->search.Restart = true;
  auto* open = view->findChild<FindReplaceDialog*>(QString(), Qt::FindDirectChildrenOnly);
  if (open) {
    if (open->isReplace() == replace) {
      open->show();
      open->raise();
      open->activateWindow();
      return open;
    }
    // Read before the dialog goes, so that switching between Find and Replace keeps what was
    // typed.
    const QString text = open->findText();
    open->close();
    // Closing alone would delete it only once control is back in the event loop. Deleting it now
    // means the old dialog is gone before the new one becomes a child of the view.
    delete open;
    if (!text.isEmpty()) view->search.LastFindText = text;
  }
  auto* dialog = new FindReplaceDialog(view, replace);
  const QString sel = view->selectedText();
  // A selection over several lines is not offered, and the last search text is used instead.
  const bool one_line = !sel.isEmpty() && !sel.contains('\n') && !sel.contains('\r');
  dialog->setFindText(one_line ? sel : view->search.LastFindText);
  dialog->show();
  dialog->raise();
  return dialog;
}

QInputDialog* MakeGoToLineDialog(CScintillaView* view) {
  auto* dialog = new QInputDialog(view);
  dialog->setWindowTitle(QObject::tr("Go To Line"));
  dialog->setLabelText(QObject::tr("Line number:"));
  dialog->setInputMode(QInputDialog::IntInput);
  // The range has to be set before the value, which is clamped to the range in force. The lower
  // limit of 1 for the maximum keeps the range valid.
  dialog->setIntRange(1, std::max(1, view->lines()));
  dialog->setIntStep(1);
  // The caret's line, read when the dialog opens.
  dialog->setIntValue(view->currentLineNumber());
  return dialog;
}

void OnGoToLine(CScintillaView* view) {
  QPointer<QInputDialog> dialog = MakeGoToLineDialog(view);
  const bool ok = dialog->exec() == QDialog::Accepted;
  // exec runs an event loop in which the view can be destroyed and take its child dialog with it.
  // A null pointer here therefore means that the view must not be touched either.
  if (!dialog) return;
  const int n = dialog->intValue();
  delete dialog;
  if (ok) view->GoToLine(n);
}

// Positions run from 0 to the text length, the latter being the place after the last character. On
// cancel getInt still returns a number, so only ok tells whether to move.
void OnGoToCharacter(CScintillaView* view) {
  bool ok = false;
  const int n =
      QInputDialog::getInt(view, QObject::tr("Go To Character"), QObject::tr("Character position:"),
                           view->currentPosition(), 0, std::max(0, view->length()), 1, &ok);
  if (ok) view->GoToCharacter(n);
}

}  // namespace vk::fe

#include "frontend/editor/output_view.hpp"

#include <malloc.h>

#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <chrono>

#include "frontend/base/engine_host.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/base/run_controller.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/base/utility.hpp"
#include "frontend/base/window_context.hpp"
#include "frontend/editor/child_frame.hpp"
#include "frontend/editor/scintilla_view.hpp"

namespace vk::fe {

namespace {
// Output arrives faster than a screen shows it: gather it for this long.
constexpr int kFlushIntervalMs = 40;
// A timer's flush inserts text for at most this long, in pieces of about this
// many characters, and goes on with the rest after the pause.
constexpr auto kFlushBudget = std::chrono::milliseconds(8);
constexpr int kFlushPiece = 32768;
constexpr int kFlushPauseMs = 4;
// Output lines are held this many to a paragraph of the document (joined by
// line separators): a paragraph of its own costs about 150 bytes beside the
// text, which made a long run's output take seven times the memory of its text.
constexpr int kLinesPerBlock = 32;
}  // namespace

CVOSKETWOutView::CVOSKETWOutView(WindowContext* context, QWidget* parent)
    : QPlainTextEdit(parent), ctx_(context) {
  setReadOnly(true);
  // The caret keys (Ctrl+Home, Ctrl+End, Page Up ...) move through the output.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setFrameShape(QFrame::NoFrame);
  setUndoRedoEnabled(false);  // output is never undone; an undo stack would double the memory
  ApplyOutputFormat();
  flush_timer_.setSingleShot(true);
  flush_timer_.setInterval(kFlushIntervalMs);
  connect(&flush_timer_, &QTimer::timeout, this, &CVOSKETWOutView::flushSome);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CVOSKETWOutView::onScrolled);
}

CVOSKETWOutView::~CVOSKETWOutView() {
  shown_output_backlog() -= pending_.size();
  // The script whose output this was loses the link; its run is stopped.
  if (!ctx_) return;
  RunState& st = ctx_->run.state();
  if (st.EngineState == EngineState::ShuttingDown) return;
  if (console_) {
    // The console session ends with its window.
    ctx_->run.endConsoleSession();
    return;
  }
  for (QWidget* w : ctx_->documents.documents(DocumentKind::Script)) {
    auto* c = qobject_cast<CChildFrame*>(w);
    if (!c || c->view()->TextOutputView != this) continue;
    c->view()->TextOutputView = nullptr;
    if (st.PendingAction == PendingAction::Normal && ctx_->RunningView == c->view() &&
        st.EngineState == EngineState::Busy)
      c->OnStop();
  }
  if (st.EngineState == EngineState::Busy) ctx_->run.requestStop();
}

void CVOSKETWOutView::ApplyOutputFormat() {
  QFont f(QStringLiteral("Courier New"), 10);
  f.setStyleHint(QFont::TypeWriter);
  setFont(f);
  // Tab stops every 0.2 inch.
  setTabStopDistance(logicalDpiX() * 0.2);
}

void CVOSKETWOutView::appendText(const QString& text) {
  if (text.isEmpty()) return;
  pending_ += text;
  shown_output_backlog() += text.size();
  SetModifiedFlag(true);
  if (!flush_timer_.isActive()) flush_timer_.start();
}

void CVOSKETWOutView::flushPending() {
  flush_timer_.stop();
  if (pending_.isEmpty()) return;
  QString t;
  t.swap(pending_);
  shown_output_backlog() -= t.size();
  insertAtEnd(t);
}

void CVOSKETWOutView::flushSome() {
  if (pending_.isEmpty()) return;
  const auto start = std::chrono::steady_clock::now();
  qsizetype done = 0;
  while (done < pending_.size() && std::chrono::steady_clock::now() - start < kFlushBudget) {
    // A piece ends at a line's end where there is one.
    qsizetype end = std::min<qsizetype>(pending_.size(), done + kFlushPiece);
    if (end < pending_.size()) {
      const qsizetype nl = pending_.lastIndexOf(QLatin1Char('\n'), end - 1);
      if (nl >= done) end = nl + 1;
    }
    holding_scroll_ = true;
    insertAtEnd(pending_.mid(done, end - done));
    holding_scroll_ = false;
    done = end;
  }
  if (follow_) {
    appending_ = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    appending_ = false;
  }
  pending_.remove(0, done);
  shown_output_backlog() -= done;
  if (!pending_.isEmpty())
    flush_timer_.start(kFlushPauseMs);
  else
    flush_timer_.setInterval(kFlushIntervalMs);
}

qsizetype CVOSKETWOutView::lineCount() const {
  // Typing in a console adds breaks the count does not see.
  return console_ ? document()->blockCount() : breaks_ + 1;
}

void CVOSKETWOutView::insertAtEnd(QString t) {
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  if (!console_) {
    // Every kLinesPerBlock-th break ends a paragraph; the others become line
    // separators, which the view shows as breaks and plain text (copy, save,
    // print) turns back into line feeds.
    for (QChar& ch : t) {
      if (ch != QLatin1Char('\n')) continue;
      ++breaks_;
      if (++breaks_in_last_block_ < kLinesPerBlock)
        ch = QChar::LineSeparator;
      else
        breaks_in_last_block_ = 0;
    }
  }
  auto* bar = verticalScrollBar();
  const int keep = bar->value();
  appending_ = true;
  QTextCursor c(document());
  c.movePosition(QTextCursor::End);
  c.insertText(t);
  // Scrolling lays out the paragraphs that come into sight: once for all the
  // pieces inserted in one go (see flushSome).
  if (!holding_scroll_) {
    if (follow_)
      bar->setValue(bar->maximum());
    else
      bar->setValue(keep);
  } else if (!follow_) {
    bar->setValue(keep);
  }
  appending_ = false;
}

void CVOSKETWOutView::onScrolled(int value) {
  if (appending_) return;
  // The user's own scrolling decides whether the view follows the end.
  follow_ = value >= verticalScrollBar()->maximum();
}

void CVOSKETWOutView::setConsole(bool on) {
  console_ = on;
  setReadOnly(!on);
  setTextInteractionFlags(on ? Qt::TextEditorInteraction
                             : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void CVOSKETWOutView::OnEndInput() {
  if (ctx_ && ctx_->run.state().PendingAction == PendingAction::ConsoleOpen)
    ctx_->run.sendLine("$END    ");
}

void CVOSKETWOutView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_D && event->modifiers() == Qt::ControlModifier) {
    OnEndInput();
    return;
  }
  if (console_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // The caret's line goes to the engine (at most one engine line), then the
    // break is typed.
    const QString line = textCursor().block().text().left(129);
    if (ctx_) ctx_->run.sendLine(line.toStdString());
    QTextCursor c = textCursor();
    c.movePosition(QTextCursor::EndOfBlock);
    setTextCursor(c);
  }
  QPlainTextEdit::keyPressEvent(event);
  if (event->matches(QKeySequence::MoveToStartOfDocument)) {
    verticalScrollBar()->setValue(0);
    follow_ = verticalScrollBar()->maximum() == 0;
  } else if (event->matches(QKeySequence::MoveToEndOfDocument)) {
    flushPending();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    follow_ = true;
  }
}

void CVOSKETWOutView::resizeEvent(QResizeEvent* event) {
  // A new width makes the base lay out every paragraph afresh, giving each
  // one a layout object: seconds and hundreds of megabytes for a long output
  // each time its tab is left or shown. Lines never wrap here, so the width
  // changes nothing: only the scroll bars follow the new size.
  if (lineWrapMode() == NoWrap && event->oldSize().width() != event->size().width()) {
    QResizeEvent same_width(event->size(), QSize(event->size().width(), event->oldSize().height()));
    QPlainTextEdit::resizeEvent(&same_width);
    return;
  }
  QPlainTextEdit::resizeEvent(event);
}

void CVOSKETWOutView::OnClearAll() {
  flush_timer_.stop();
  shown_output_backlog() -= pending_.size();
  pending_ = QString();
  clear();
  breaks_ = 0;
  breaks_in_last_block_ = 0;
  ApplyOutputFormat();
  follow_ = true;
  // Hand the freed blocks of a long output back to the system.
  malloc_trim(0);
}

void CVOSKETWOutView::setTitle(const QString& t) {
  title_ = t;
  SetModifiedFlag(modified_);
}

void CVOSKETWOutView::SetModifiedFlag(bool modified) {
  modified_ = modified;
  show_document_title(this, title_, modified_);
}

bool CVOSKETWOutView::OnOpenDocument(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  OnClearAll();
  insertAtEnd(QString::fromLocal8Bit(f.readAll()));
  moveCursor(QTextCursor::Start);
  path_ = QFileInfo(path).absoluteFilePath();
  SetModifiedFlag(false);
  return true;
}

bool CVOSKETWOutView::OnFileSave() {
  if (path_.isEmpty()) return SaveAs();
  flushPending();
  if (!WriteTextFile(path_, toPlainText().toLocal8Bit())) {
    show_message(this, QMessageBox::Critical, tr("Could not write %1.").arg(path_));
    return false;
  }
  SetModifiedFlag(false);
  if (ctx_) AddToRecentFileList(ctx_->profile, path_);
  return true;
}

bool CVOSKETWOutView::SaveAs() {
  QString stem = title_.section(':', -1).trimmed();
  if (stem.contains('.')) stem = stem.section('.', 0, 0);
  const QString path =
      ask_save_file_name(this, tr("Save Output As..."), stem + ".out", tr("VOSKET Output (*.out)"));
  if (path.isEmpty()) return false;
  path_ = QFileInfo(path).absoluteFilePath();
  return OnFileSave();
}

void CVOSKETWOutView::SaveModified() {
  if (!modified_) return;
  const bool console = ctx_ && ctx_->run.state().PendingAction == PendingAction::ConsoleOpen;
  const int quiet = !ctx_ ? 1
                    : console
                        ? ctx_->profile.getInt("Options\\Console", "HideMessages", 9999)
                        : ctx_->profile.getInt("Options\\Environment", "SuppressSaveChanges", 0);
  if (quiet == 1) return;
  const auto answer = show_message(this, QMessageBox::Question, "Save changes to: " + title_,
                                   QMessageBox::Yes | QMessageBox::No);
  if (answer == QMessageBox::Yes) OnFileSave();
}

void CVOSKETWOutView::selectAllCommand() {
  flushPending();
  selectAll();
}

bool CVOSKETWOutView::printCommand(const QString& title) {
  flushPending();
  QPrinter printer;
  printer.setDocName(title.isEmpty() ? title_ : title);
  // Half-inch margins on each side.
  printer.setPageMargins(QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return false;
  print(&printer);
  return true;
}

void CVOSKETWOutView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(tr("&Copy"), QKeySequence::Copy, this, &QPlainTextEdit::copy)
      ->setEnabled(textCursor().hasSelection());
  menu.addSeparator();
  menu.addAction(tr("Select A&ll"), QKeySequence::SelectAll, this, &QPlainTextEdit::selectAll);
  menu.addAction(tr("C&lear All"), this, &CVOSKETWOutView::OnClearAll)
      ->setEnabled(!document()->isEmpty() || hasPending());
  menu.addAction(tr("Save Output &As..."), this, [this] { SaveAs(); });
  menu.exec(event->globalPos());
}

}  // namespace vk::fe

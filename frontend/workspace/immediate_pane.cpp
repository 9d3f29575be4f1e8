#include "frontend/workspace/immediate_pane.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBlock>

#include "frontend/base/message_box.hpp"
#include "frontend/base/run_controller.hpp"
#include "frontend/base/window_context.hpp"
#include "frontend/workspace/debug_panes.hpp"

namespace vk::fe {

CImmediateCtrl::CImmediateCtrl(WindowContext& ctx, QWidget* parent)
    : QPlainTextEdit(parent), ctx_(ctx) {
  setObjectName("ImmediateCtrl");
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(9);
  setFont(font);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabStopDistance(QFontMetricsF(font).horizontalAdvance(' ') * 4);
  setFrameShape(QFrame::NoFrame);
}

void CImmediateCtrl::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Modifier keys alone and copying stay free; every other key waits for the engine.
  const bool harmless = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
                        key == Qt::Key_Meta || event->matches(QKeySequence::Copy) ||
                        event->matches(QKeySequence::SelectAll);
  if (!harmless && ws::ImmediateRefused(ctx_.run.state())) {
    show_message(this, QMessageBox::Warning, ws::kImmediateRefused);
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (textCursor().block().userState() == kAnswerLine) {
      // An answer of the engine is no command: Enter there only takes the
      // caret to the end, where the next command is typed.
      QTextCursor end = textCursor();
      end.movePosition(QTextCursor::End);
      setTextCursor(end);
      if (!end.block().text().isEmpty()) QPlainTextEdit::keyPressEvent(event);
      ensureCursorVisible();
      return;
    }
    const QString line = textCursor().block().text();
    // The answer comes back to this pane, whichever window is active then.
    ws::SubmitImmediateLine(ctx_.run, line.toLocal8Bit().toStdString(),
                            [pane = QPointer<CImmediateCtrl>(this)](const std::string& answer) {
                              if (pane) pane->appendAnswer(QString::fromLocal8Bit(answer.c_str()));
                            });
  }
  QPlainTextEdit::keyPressEvent(event);
}

void CImmediateCtrl::mousePressEvent(QMouseEvent* event) {
  if (ctx_.run.state().EngineState == EngineState::Busy) QApplication::beep();
  QPlainTextEdit::mousePressEvent(event);
}

void CImmediateCtrl::appendAnswer(const QString& line) {
  QTextCursor at = textCursor();
  at.clearSelection();
  const QTextBlock block = at.block();
  if (block == document()->lastBlock() && block.text().isEmpty())
    at.movePosition(QTextCursor::End);
  else
    at.movePosition(QTextCursor::StartOfBlock);
  QString text = line;
  text.remove('\r');
  const int from = at.position();
  at.insertText(text);
  // The lines written are marked as answers (Enter never sends them).
  for (QTextBlock b = document()->findBlock(from);
       b.isValid() && b.position() + b.length() <= at.position(); b = b.next())
    b.setUserState(kAnswerLine);
  ensureCursorVisible();
}

}  // namespace vk::fe

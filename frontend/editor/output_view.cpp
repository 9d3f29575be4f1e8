#include "frontend/editor/output_view.hpp"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QScrollBar>

#include "frontend/app/main_frame.hpp"
#include "frontend/app/message_box.hpp"
#include "frontend/app/utility.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/editor/scintilla_view.hpp"

namespace vk::fe {

CVOSKETWOutView::CVOSKETWOutView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setFrameShape(QFrame::NoFrame);
  ApplyOutputFormat();
}

CVOSKETWOutView::~CVOSKETWOutView() {
  // The script whose output this was loses the link; its run is stopped.
  auto* app = CVOSKETWApp::instance();
  if (!app) return;
  if (auto* frame = app->mainFrame()) frame->outputViewDestroyed(this);
}

void CVOSKETWOutView::ApplyOutputFormat() {
  QFont f(QStringLiteral("Courier New"), 10);
  f.setStyleHint(QFont::TypeWriter);
  setFont(f);
  setTabStopDistance(QFontMetricsF(f).horizontalAdvance(' ') * 4);
}

void CVOSKETWOutView::appendText(const QString& text) {
  QTextCursor c(document());
  c.movePosition(QTextCursor::End);
  QString t = text;
  t.replace("\r\n", "\n");
  c.insertText(t);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void CVOSKETWOutView::setTitle(const QString& t) {
  title_ = t;
  setWindowTitle(t);
  if (parentWidget()) parentWidget()->setWindowTitle(t);
}

bool CVOSKETWOutView::SaveAs() {
  QString stem = title_.section(':', -1).trimmed();
  const QString path = QFileDialog::getSaveFileName(this, tr("Save Output As..."), stem + ".out",
                                                    tr("VOSKET Output (*.out)"));
  if (path.isEmpty()) return false;
  if (!WriteTextFile(path, toPlainText().toUtf8())) {
    show_message(this, QMessageBox::Critical, tr("Could not write %1.").arg(path));
    return false;
  }
  path_ = path;
  return true;
}

void CVOSKETWOutView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(tr("&Copy"), QKeySequence::Copy, this, &QPlainTextEdit::copy)
      ->setEnabled(textCursor().hasSelection());
  menu.addSeparator();
  menu.addAction(tr("Select A&ll"), QKeySequence::SelectAll, this, &QPlainTextEdit::selectAll);
  menu.addAction(tr("C&lear All"), this,
                 [this] {
                   clear();
                   ApplyOutputFormat();
                 })
      ->setEnabled(!document()->isEmpty());
  menu.addAction(tr("Save Output &As..."), this, [this] { SaveAs(); });
  menu.exec(event->globalPos());
}

}  // namespace vk::fe

/*
 * Shows engine output as a formatted page and lets the user copy, save, print or reopen it. Text
 * handed to AddOutput is cut into XML pieces by format_, and AppendXml turns each piece into HTML
 * with the context's style sheet. That HTML goes to two places that must stay in step: body_ as a
 * string and the text document as the visible page. Saving and loading set path_, while the title
 * and the modified flag are shown together in the window caption.
 */
#include "frontend/editor/xml_stream_view.hpp"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>

#include "frontend/base/message_box.hpp"
#include "frontend/base/run_controller.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/base/utility.hpp"
#include "frontend/base/window_context.hpp"
#include "frontend/editor/child_frame.hpp"
#include "frontend/editor/scintilla_view.hpp"
#include "frontend/editor/xml_transform.hpp"

namespace vk::fe {

namespace {
const char* const kPageStyle =
    ".command { color: #00007f; font-weight: bold; font-family: monospace; }"
    ".comment { color: #007f00; font-family: monospace; }"
    ".warning { color: #a06000; } .error { color: #b00000; font-weight: bold; }"
    ".note { color: #404080; } .welcome { color: #00007f; }"
    "pre { margin: 0; } table { margin: 4px 0; } th { background: #e8e8f0; }"
    ".caption td { background: #f4f4f8; }";
}  // namespace

CXMLStreamView::CXMLStreamView(WindowContext* context, QWidget* parent)
    : QTextBrowser(parent), ctx_(context) {
  // The page never navigates: links in engine text are not followed.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setFrameShape(QFrame::NoFrame);
  // Qt applies a default style sheet only to HTML inserted after it is set, so this must come
  // before the first piece.
  document()->setDefaultStyleSheet(kPageStyle);
  // Borrowed from the context, which therefore has to outlive the view; the destructor reads ctx_
  // as well.
  if (ctx_) sheet_ = &ctx_->style_sheet;
}

CXMLStreamView::~CXMLStreamView() {
  // The script whose output this was loses the link; a busy run is stopped.
  if (!ctx_) return;
  const RunState& st = ctx_->run.state();
  if (st.EngineState == EngineState::ShuttingDown) return;
  for (QWidget* w : ctx_->documents.documents(DocumentKind::Script)) {
    auto* c = qobject_cast<CChildFrame*>(w);
    if (!c || c->view()->FormattedOutputView != this) continue;
    // The link is cleared before OnStop, so nothing called from there can reach this dying view
    // through it.
    c->view()->FormattedOutputView = nullptr;
    c->OnStop();
  }
  // Does not depend on the loop: a busy run is asked to stop even when no script was linked to
  // this view.
  if (st.EngineState == EngineState::Busy) ctx_->run.requestStop();
}

void CXMLStreamView::AddOutput(const QByteArray& text, int kind) {
  bool scroll = false;
  const auto pieces = format_.AddOutput(text.toStdString(), kind, m_bFlushEachLine, &scroll);
  for (const std::string& p : pieces) AppendXml(p);
  // Done after the pieces are appended, so the maximum already covers them. While a block is still
  // open the page stays where it is.
  if (scroll) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  // The flag serves one hand-over only and has to be set again before the next.
  m_bFlushEachLine = false;
}

void CXMLStreamView::AppendXml(const std::string& piece) {
  // Without a loaded sheet the piece is dropped from both the page and body_.
  if (!sheet_ || !sheet_->loaded()) return;
  // Pieces are single-byte text, while the result is read back below as UTF-8.
  const auto html = sheet_->Transform(latin1_to_utf8(piece));
  if (!html) return;  // not well-formed: the piece adds nothing
  const QString h = QString::fromUtf8(html->data(), static_cast<qsizetype>(html->size()));
  body_ += h;
  QTextCursor c(document());
  c.movePosition(QTextCursor::End);
  // Inserted HTML joins the block the cursor stands in, so each piece starts
  // a block of its own (after a table the cursor already stands in an empty
  // one).
  if (!c.block().text().isEmpty()) c.insertBlock();
  c.insertHtml(h);
  ++pieces_shown_;
}

void CXMLStreamView::Clear() {
  format_.Clear();
  OnClearAll();
}

// Empties the page but leaves format_ alone, so a block that is open keeps gathering lines; Clear
// resets both.
void CXMLStreamView::OnClearAll() {
  body_.clear();
  clear();
  pieces_shown_ = 0;
}

void CXMLStreamView::OnCopyAsHTML() {
  QApplication::clipboard()->setText("<HTML>" + bodyHtml() + "</HTML>");
}

void CXMLStreamView::setTitle(const QString& t) {
  title_ = t;
  SetModifiedFlag(modified_);
}

void CXMLStreamView::SetModifiedFlag(bool modified) {
  modified_ = modified;
  show_document_title(this, title_, modified_);
}

bool CXMLStreamView::OnOpenDocument(const QString& path) {
  const QByteArray bytes = ReadTextFile(path);
  // Empty bytes can mean an empty file or a failed read; only an unreadable file is refused,
  // before any member changes.
  if (bytes.isEmpty() && !QFileInfo(path).isReadable()) return false;
  path_ = QFileInfo(path).absoluteFilePath();
  // The type is given explicitly because saved pages end in .out, a suffix that does not say HTML.
  setSource(QUrl::fromLocalFile(path_), QTextDocument::HtmlResource);
  body_ = QString::fromUtf8(bytes);
  return true;
}

bool CXMLStreamView::OnSaveDocument(const QString& path) {
  // Written beside the file and renamed over it: a failed save keeps the old file.
  if (!WriteTextFile(path, ("<HTML>" + bodyHtml() + "</HTML>").toUtf8())) return false;
  path_ = QFileInfo(path).absoluteFilePath();
  if (ctx_) AddToRecentFileList(ctx_->profile, path_);
  SetModifiedFlag(false);
  return true;
}

bool CXMLStreamView::OnFileSave() {
  if (path_.isEmpty()) return SaveAs();
  return OnSaveDocument(path_);
}

bool CXMLStreamView::SaveAs() {
  // Takes what follows the last colon, or the whole title if there is none: "Run: Output1*" gives
  // "Output1*", then "Output1", and the dialog offers "Output1.out".
  QString stem = title_.section(':', -1).trimmed();
  if (stem.endsWith('*')) stem.chop(1);
  const QString path =
      ask_save_file_name(this, tr("Save Output As..."), stem + ".out", tr("VOSKET Output (*.out)"));
  if (path.isEmpty()) return false;
  return OnSaveDocument(path);
}

void CXMLStreamView::SaveModified() {
  if (!modified_) return;
  // With the setting at 1 the question is skipped and nothing is saved.
  if (!ctx_ || ctx_->profile.getInt("Options\\Environment", "SuppressSaveChanges", 0) == 1) return;
  QString t = title_;
  const auto answer = show_message(this, QMessageBox::Question, "Save changes to: " + t,
                                   QMessageBox::Yes | QMessageBox::No);
  if (answer == QMessageBox::Yes) OnFileSave();
}

bool CXMLStreamView::printCommand(const QString& title) {
  QPrinter printer;
  printer.setDocName(title.isEmpty() ? title_ : title);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return false;
  print(&printer);
  return true;
}

void CXMLStreamView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(tr("&Copy"), QKeySequence::Copy, this, &QTextBrowser::copy)
      ->setEnabled(textCursor().hasSelection());
  menu.addAction(tr("Copy as &HTML"), this, &CXMLStreamView::OnCopyAsHTML);
  menu.addSeparator();
  menu.addAction(tr("&Save"), QKeySequence::Save, this, [this] { OnFileSave(); });
  menu.addAction(tr("Save &As..."), this, [this] { SaveAs(); });
  menu.addSeparator();
  menu.addAction(tr("&Print..."), QKeySequence::Print, this, [this] { printCommand(title_); });
  menu.addSeparator();
  menu.addAction(tr("Select &All"), QKeySequence::SelectAll, this, &QTextBrowser::selectAll);
  menu.addAction(tr("Clear A&ll"), this, &CXMLStreamView::OnClearAll);
  // exec blocks until the menu closes, so the menu can live on the stack.
  menu.exec(event->globalPos());
}

}  // namespace vk::fe

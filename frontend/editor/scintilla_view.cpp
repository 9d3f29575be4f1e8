#include "frontend/editor/scintilla_view.hpp"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QThread>

#include "frontend/app/message_box.hpp"
#include "frontend/app/utility.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/editor/qsci_vosket_lexer.hpp"

namespace vk::fe {

CScintillaView::CScintillaView(QWidget* parent) : QsciScintilla(parent) {
  SetUpEditor();
  connect(this, &QsciScintilla::modificationChanged, this, &CScintillaView::updateModifiedMark);
  if (auto* app = CVOSKETWApp::instance()) app->RunningView = this;
}

CScintillaView::~CScintillaView() {
  if (auto* app = CVOSKETWApp::instance())
    if (app->RunningView == this) app->RunningView = nullptr;
}

void CScintillaView::SetUpEditor() {
  auto* app = CVOSKETWApp::instance();
  auto profile_int = [app](const char* name, int def) {
    return app ? app->profile().getInt("Options\\Editor", name, def) : def;
  };
  setUtf8(false);
  lexer_ = new QsciLexerVosket(this);
  lexer_->setCapitalise(profile_int("Capitalise", 0) == 1);
  setLexer(lexer_);
  setAutoCompletionSource(QsciScintilla::AcsNone);
  SendScintilla(SCI_AUTOCSETMAXHEIGHT, 12);
  SendScintilla(SCI_AUTOCSETMAXWIDTH, 40);

  setIndentationGuides(true);
  setIndentationGuidesForegroundColor(QColor(0, 255, 0));
  setTabWidth(2);
  setIndentationWidth(2);
  setIndentationsUseTabs(false);
  SendScintilla(SCI_SETCARETPERIOD, 400);
  SendScintilla(SCI_USEPOPUP, 0L);
  setCaretWidth(2);
  setCaretLineVisible(false);
  setCaretLineBackgroundColor(QColor(255, 255, 128));

  // Margins: 0 line numbers, 1 breakpoint symbols, 2 folding. Each profile
  // value hides its margin when it is 1.
  setMarginType(0, QsciScintilla::NumberMargin);
  setMarginWidth(0, profile_int("Linenumbers", 9999) == 1 ? 0 : 36);
  setMarginsForegroundColor(QColor(0, 128, 128));
  setMarginsBackgroundColor(QColor(255, 255, 255));
  setMarginType(1, QsciScintilla::SymbolMargin);
  setMarginWidth(1, profile_int("Breakpoints", 9999) == 1 ? 0 : 18);
  setMarginMarkerMask(1, 0x1FFFFFF);
  setFolding(QsciScintilla::BoxedTreeFoldStyle, 2);
  setMarginWidth(2, profile_int("Folding", 9999) == 1 ? 0 : 14);
  setFoldMarginColors(QColor(255, 255, 255), QColor(255, 255, 255));
  SendScintilla(SCI_SETFOLDFLAGS, 16);
  setWhitespaceVisibility(profile_int("Whitespace", 0) == 1 ? QsciScintilla::WsVisible
                                                            : QsciScintilla::WsInvisible);
  setEolVisibility(false);

  markerDefine(QsciScintilla::Circle, kBreakpoint);
  setMarkerForegroundColor(QColor(229, 20, 0), kBreakpoint);
  setMarkerBackgroundColor(QColor(229, 20, 0), kBreakpoint);
  markerDefine(QsciScintilla::Invisible, kCurrentLine);
  setMarkerBackgroundColor(QColor(255, 216, 0), kCurrentLine);
  markerDefine(QsciScintilla::Background, kBreakStop);
  setMarkerBackgroundColor(QColor(255, 216, 0), kBreakStop);
  markerDefine(QsciScintilla::Background, kMessageLine);
  setMarkerBackgroundColor(QColor(255, 128, 0), kMessageLine);

  SendScintilla(SCI_SETMOUSEDWELLTIME, 1000);
  SendScintilla(SCI_CALLTIPUSESTYLE, 1);
  setCallTipsForegroundColor(QColor(25, 25, 25));
  setCallTipsBackgroundColor(QColor(230, 230, 210));
  setFrameShape(QFrame::NoFrame);
  SendScintilla(SCI_SETHSCROLLBAR, 0L);
}

std::vector<std::string> CScintillaView::scriptLines() const {
  std::vector<std::string> out;
  const QByteArray all = const_cast<CScintillaView*>(this)->bytes(0, length());
  std::string cur;
  for (int i = 0; i < all.size(); ++i) {
    const char c = all[i];
    if (c == '\0' && i == all.size() - 1) break;
    if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);  // the editor's last line (empty after a final line end)
  return out;
}

void CScintillaView::CommentOut() {
  int l1, i1, l2, i2;
  getSelection(&l1, &i1, &l2, &i2);
  if (l1 < 0) getCursorPosition(&l1, &i1), l2 = l1;
  beginUndoAction();
  for (int line = l1; line <= l2; ++line) insertAt("*", line, 0);
  endUndoAction();
}

void CScintillaView::CommentIn() {
  int l1, i1, l2, i2;
  getSelection(&l1, &i1, &l2, &i2);
  if (l1 < 0) getCursorPosition(&l1, &i1), l2 = l1;
  beginUndoAction();
  for (int line = l1; line <= l2; ++line) {
    if (text(line).startsWith('*')) {
      setSelection(line, 0, line, 1);
      removeSelectedText();
    }
  }
  endUndoAction();
}

void CScintillaView::toggleMargin(int margin, int width) {
  setMarginWidth(margin, marginWidth(margin) > 0 ? 0 : width);
}

void CScintillaView::setTitle(const QString& title) {
  title_ = title;
  updateModifiedMark(isModified());
}

void CScintillaView::updateModifiedMark(bool modified) {
  // While modified, the title ends with '*'.
  QString shown = title_;
  if (modified && !shown.endsWith('*')) shown += '*';
  setWindowTitle(shown);
  emit titleChanged(shown);
}

bool CScintillaView::OnOpenDocument(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  SendScintilla(SCI_CLEARALL);
  SendScintilla(SCI_ADDTEXT, bytes.size(), bytes.constData());
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  SendScintilla(SCI_SETUNDOCOLLECTION, 1);
  setModified(false);
  path_ = QFileInfo(path).absoluteFilePath();
  setTitle(QFileInfo(path).fileName());
  return true;
}

bool CScintillaView::OnSaveDocument(const QString& path) {
  const QByteArray bytes = this->bytes(0, length());
  QByteArray text = bytes;
  if (!text.isEmpty() && text.endsWith('\0')) text.chop(1);
  bool ok = WriteTextFile(path, text);
  if (!ok) {
    QThread::msleep(1000);
    ok = WriteTextFile(path, text);
  }
  if (!ok) {
    show_message(this, QMessageBox::Critical,
                 "File access error writing command file which may be open in another program.  "
                 "Please close the file and try again.");
    return false;
  }
  path_ = QFileInfo(path).absoluteFilePath();
  setModified(false);
  setTitle(QFileInfo(path).fileName());
  if (auto* app = CVOSKETWApp::instance()) AddToRecentFileList(app->profile(), path_);
  return true;
}

bool CScintillaView::Save() {
  if (path_.isEmpty()) return SaveAs();
  return OnSaveDocument(path_);
}

bool CScintillaView::SaveAs() {
  QString stem = title_;
  if (stem.endsWith('*')) stem.chop(1);
  const QString path = QFileDialog::getSaveFileName(this, tr("Enter a name for the file..."),
                                                    QFileInfo(stem).completeBaseName() + ".vka",
                                                    tr("VOSKET Script (*.vka);;All files (*)"));
  if (path.isEmpty()) return false;
  return OnSaveDocument(path);
}

bool CScintillaView::SaveModified() {
  if (!isModified()) return true;
  const auto answer = show_message(this, QMessageBox::Question, "Save changes to: " + title_,
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Cancel) return false;
  if (answer == QMessageBox::Yes) return Save();
  return true;
}

}  // namespace vk::fe

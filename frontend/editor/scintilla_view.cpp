/*
 * Implements the script editor window on top of QScintilla: files, breakpoints, searching,
 * completion lists and call tips. Breakpoints are margin markers; a toggle rebuilds a tag string
 * from them under a lock, and readers get a copy. Searches go through searchOnce, which starts
 * from the selection and leaves the match selected, so repeated calls walk through the text.
 * Completion keeps its words and start position between key presses, with a start of -1 when none
 * is running. Features that need to know the command split the text into lines and ask CommandAt
 * for the command's range.
 */
#include "frontend/editor/scintilla_view.hpp"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QThread>

#include "frontend/base/action_registry.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/base/utility.hpp"
#include "frontend/base/window_context.hpp"
#include "frontend/editor/autocomplete.hpp"
#include "frontend/editor/command_text.hpp"
#include "frontend/editor/editor_print.hpp"
#include "frontend/editor/qsci_vosket_lexer.hpp"
#include "frontend/editor/script_run.hpp"

namespace vk::fe {

CScintillaView::CScintillaView(WindowContext* context, QWidget* parent)
    : QsciScintilla(parent), ctx_(context) {
  SetUpEditor();
  connect(this, &QsciScintilla::modificationChanged, this, &CScintillaView::updateModifiedMark);
  // A click in the breakpoint margin toggles the breakpoint of that line.
  connect(this, &QsciScintilla::marginClicked, this,
          [this](int margin, int line, Qt::KeyboardModifiers) {
            if (margin == 1) ToggleBreakpoint(line);
          });
  connect(this, &QsciScintilla::SCN_DWELLSTART, this,
          [this](int position, int, int) { ShowCallTip(position); });
  connect(this, &QsciScintilla::SCN_DWELLEND, this, [this](int, int, int) { CancelCallTip(); });
  // The view made last becomes the running view of its context.
  if (ctx_) ctx_->RunningView = this;
}

// Another view may have become the running view since, so the pointer is cleared just when it
// still points here; otherwise it would dangle.
CScintillaView::~CScintillaView() {
  if (ctx_ && ctx_->RunningView == this) ctx_->RunningView = nullptr;
}

void CScintillaView::SetUpEditor() {
  // Without a context the defaults apply: capitals off, white space hidden and all three margins
  // shown.
  auto profile_int = [this](const char* name, int def) {
    return ctx_ ? ctx_->profile.getInt("Options\\Editor", name, def) : def;
  };
  // The document then holds single bytes, not UTF-8, so positions count bytes.
  setUtf8(false);
  lexer_ = new QsciLexerVosket(this);
  setLexer(lexer_);
  // Must come after lexer_ is created and attached, because it writes to the lexer as well as to
  // the editor's styles.
  setCapitalise(profile_int("Capitalise", 0) == 1);
  setAutoCompletionSource(QsciScintilla::AcsNone);
  SendScintilla(SCI_AUTOCSETMAXHEIGHT, 12);
  SendScintilla(SCI_AUTOCSETMAXWIDTH, 40);

  setIndentationGuides(true);
  setIndentationGuidesForegroundColor(QColor(0, 255, 0));
  setTabWidth(2);
  setIndentationWidth(2);
  setIndentationsUseTabs(false);
  SendScintilla(SCI_SETCARETPERIOD, 400);
  // Turns off the component's own popup menu; contextMenuEvent builds one in its place.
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
  // The mask has its low 25 bits set, which admits markers 0 to 24. Scintilla's fold symbols are
  // markers 25 to 31 and stay out of this margin.
  setMarginMarkerMask(1, 0x1FFFFFF);
  setMarginSensitivity(1, true);
  setFolding(QsciScintilla::BoxedTreeFoldStyle, 2);
  // Must follow setFolding, which gives the margin a width of its own and would bring a hidden
  // fold margin back.
  setMarginWidth(2, profile_int("Folding", 9999) == 1 ? 0 : 14);
  setFoldMarginColors(QColor(255, 255, 255), QColor(255, 255, 255));
  SendScintilla(SCI_SETFOLDFLAGS, 16);
  setWhitespaceVisibility(profile_int("Whitespace", 0) == 1 ? QsciScintilla::WsVisible
                                                            : QsciScintilla::WsInvisible);
  setEolVisibility(false);

  markerDefine(QsciScintilla::Circle, kBreakpoint);
  setMarkerForegroundColor(QColor(229, 20, 0), kBreakpoint);
  setMarkerBackgroundColor(QColor(229, 20, 0), kBreakpoint);
  // The current line of a step or of talk mode shows an arrow in the
  // breakpoint margin, so the user sees which line runs next.
  markerDefine(QsciScintilla::RightArrow, kCurrentLine);
  setMarkerForegroundColor(QColor(128, 96, 0), kCurrentLine);
  setMarkerBackgroundColor(QColor(255, 216, 0), kCurrentLine);
  // A Background marker colours the whole line behind its text instead of drawing a symbol in the
  // margin.
  markerDefine(QsciScintilla::Background, kBreakStop);
  setMarkerBackgroundColor(QColor(255, 216, 0), kBreakStop);
  markerDefine(QsciScintilla::Background, kMessageLine);
  setMarkerBackgroundColor(QColor(255, 128, 0), kMessageLine);

  // After the mouse rests for 1000 ms the component sends SCN_DWELLSTART, which the constructor
  // connects to ShowCallTip. Scintilla sends no dwell notices until a time is set.
  SendScintilla(SCI_SETMOUSEDWELLTIME, 1000);
  SendScintilla(SCI_CALLTIPUSESTYLE, 1);
  setCallTipsForegroundColor(QColor(25, 25, 25));
  setCallTipsBackgroundColor(QColor(230, 230, 210));
  setFrameShape(QFrame::NoFrame);
  SendScintilla(SCI_SETHSCROLLBAR, 0L);
  // Ctrl+U and Ctrl+L are the Edit menu's upper and lower case, not the component's own keys.
  for (int key : {int(Qt::CTRL | Qt::Key_U), int(Qt::CTRL | Qt::Key_L)})
    if (QsciCommand* c = standardCommands()->boundTo(key)) {
      // boundTo finds a command by its main or its alternate key, so both are compared and the
      // command keeps whichever binding is not this key.
      if (c->key() == key) c->setKey(0);
      if (c->alternateKey() == key) c->setAlternateKey(0);
    }
}

void CScintillaView::setCapitalise(bool on) {
  // Command and option words are shown in upper case; the text keeps its case.
  lexer_->setCapitalise(on);
  // These are the same three styles that defaultFont capitalises in the lexer; a change to one
  // list needs the same change in the other. The message affects drawing alone.
  for (int style : {kStyleCommand, kStyleOption, kStyleOther})
    SendScintilla(SCI_STYLESETCASE, style, on ? SC_CASE_UPPER : SC_CASE_MIXED);
}

// Splits the bytes so that an index into the result equals the editor's line number. "\n", "\r"
// and "\r\n" each end one line: "a\r\nb\n" gives "a", "b" and "", three lines.
std::vector<std::string> CScintillaView::scriptLines() const {
  std::vector<std::string> out;
  const QByteArray all = const_cast<CScintillaView*>(this)->bytes(0, length());
  std::string cur;
  for (int i = 0; i < all.size(); ++i) {
    const char c = all[i];
    // The byte array can end with a NUL that is not script text. A NUL anywhere else is kept.
    if (c == '\0' && i == all.size() - 1) break;
    if (c == '\n' || c == '\r') {
      // Steps over the second half of "\r\n", which would otherwise add an empty line and shift
      // the numbers below it.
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

// Puts '*' at column 0 of the selected lines, as one undo step. A line that already starts with
// '*' gets a second one, so one CommentIn takes it back to how it was.
void CScintillaView::CommentOut() {
  int l1, i1, l2, i2;
  getSelection(&l1, &i1, &l2, &i2);
  // getSelection reports -1 when nothing is selected; the caret's line then stands for the whole
  // range.
  if (l1 < 0) getCursorPosition(&l1, &i1), l2 = l1;
  beginUndoAction();
  for (int line = l1; line <= l2; ++line) insertAt("*", line, 0);
  endUndoAction();
}

// Takes one '*' from column 0 of the selected lines, or of the caret's line. Lines that start with
// something else, a blank included, stay as they are.
void CScintillaView::CommentIn() {
  int l1, i1, l2, i2;
  getSelection(&l1, &i1, &l2, &i2);
  if (l1 < 0) getCursorPosition(&l1, &i1), l2 = l1;
  beginUndoAction();
  for (int line = l1; line <= l2; ++line) {
    if (text(line).startsWith('*')) {
      // Changes the selection, which is why the line range was read before the loop.
      setSelection(line, 0, line, 1);
      removeSelectedText();
    }
  }
  endUndoAction();
}

void CScintillaView::toggleMargin(int margin, int width) {
  setMarginWidth(margin, marginWidth(margin) > 0 ? 0 : width);
}

// title_ keeps the name as given; the mark for modified text is added in updateModifiedMark to the
// shown title alone.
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
  // The file is opened before the old text is cleared, so a failure here leaves the text, path and
  // title untouched.
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  SendScintilla(SCI_CLEARALL);
  // The size is passed along, so a NUL byte in the file does not cut the text short.
  SendScintilla(SCI_ADDTEXT, bytes.size(), bytes.constData());
  // Forgets the clearing and loading just done; otherwise Undo could take the loaded text out
  // again.
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  SendScintilla(SCI_SETUNDOCOLLECTION, 1);
  setModified(false);
  path_ = QFileInfo(path).absoluteFilePath();
  setTitle(QFileInfo(path).fileName());
  return true;
}

// Writes the editor's bytes to the path. Path, title, modified state and recent files change just
// after a successful write, so a failed Save As leaves the view tied to its former file.
bool CScintillaView::OnSaveDocument(const QString& path) {
  const QByteArray bytes = this->bytes(0, length());
  QByteArray text = bytes;
  // Drops the closing NUL the byte array can carry, which would otherwise land in the file.
  if (!text.isEmpty() && text.endsWith('\0')) text.chop(1);
  bool ok = WriteTextFile(path, text);
  if (!ok) {
    // One second try after a second, in case another program holds the file briefly. The sleep
    // blocks the calling thread, so the window does not respond meanwhile.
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
  if (ctx_) AddToRecentFileList(ctx_->profile, path_);
  return true;
}

bool CScintillaView::Save() {
  if (path_.isEmpty()) return SaveAs();
  return OnSaveDocument(path_);
}

// Returns false when the user gives no name or the write fails, which SaveModified passes on to
// its caller.
bool CScintillaView::SaveAs() {
  // The proposed name comes from the title without its mark and last suffix: "model.old.vka*"
  // becomes "model.old", and ".vka" is added again.
  QString stem = title_;
  if (stem.endsWith('*')) stem.chop(1);
  const QString path = ask_save_file_name(this, tr("Enter a name for the file..."),
                                          QFileInfo(stem).completeBaseName() + ".vka",
                                          tr("VOSKET Script (*.vka);;All files (*)"));
  if (path.isEmpty()) return false;
  return OnSaveDocument(path);
}

// Tells the caller whether it may go on and drop the text. Unmodified text and No give true,
// Cancel gives false. Yes gives the result of Save, so a failed write or a cancelled file dialog
// also holds the caller back.
bool CScintillaView::SaveModified() {
  if (!isModified()) return true;
  const auto answer = show_message(this, QMessageBox::Question, "Save changes to: " + title_,
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Cancel) return false;
  if (answer == QMessageBox::Yes) return Save();
  return true;
}

}  // namespace vk::fe

namespace vk::fe {

// ---------------------------------------------------------------- edit commands

bool CScintillaView::canUndo() const {
  return const_cast<CScintillaView*>(this)->SendScintilla(SCI_CANUNDO) != 0;
}
void CScintillaView::undoCommand() {
  if (canUndo()) undo();
}
bool CScintillaView::canRedo() const {
  return const_cast<CScintillaView*>(this)->SendScintilla(SCI_CANREDO) != 0;
}
void CScintillaView::redoCommand() {
  if (canRedo()) redo();
}
bool CScintillaView::canPaste() const {
  return const_cast<CScintillaView*>(this)->SendScintilla(SCI_CANPASTE) != 0;
}

bool CScintillaView::printCommand(const QString& title) {
  return PrintScript(this, true, title, path_);
}

void CScintillaView::contextMenuEvent(QContextMenuEvent* event) {
  // The Edit menu's items, greyed by what they can do here.
  QMenu menu(this);
  menu.addAction(tr("&Undo"), this, &CScintillaView::undoCommand)->setEnabled(canUndo());
  menu.addAction(tr("&Redo"), this, &CScintillaView::redoCommand)->setEnabled(canRedo());
  menu.addSeparator();
  menu.addAction(tr("Cu&t"), this, &CScintillaView::cutCommand)->setEnabled(canCut());
  menu.addAction(tr("&Copy"), this, &CScintillaView::copyCommand)->setEnabled(canCopy());
  menu.addAction(tr("&Paste"), this, &CScintillaView::pasteCommand)->setEnabled(canPaste());
  menu.addSeparator();
  menu.addAction(tr("Select A&ll"), this, &CScintillaView::selectAllCommand)
      ->setEnabled(canSelectAll());
  menu.addAction(tr("C&lear All"), this, &CScintillaView::clearAllCommand)
      ->setEnabled(canClearAll());
  menu.addSeparator();
  menu.addAction(tr("Add / Remove &Breakpoint"), this, &CScintillaView::OnToggleBreakpoint);
  if (ctx_) {
    // The command at the caret reopens in its analysis wizard; here the
    // first word may carry leading '?' and '='.
    menu.addSeparator();
    QAction* edit = menu.addAction(tr("Edit Co&mmand..."), this,
                                   [this] { ctx_->actions.trigger(cmd::EditCommand); });
    // Worked out as the menu opens, from the command at the caret at that moment.
    edit->setEnabled(editCommandOffered());
    menu.setDefaultAction(edit);
  }
  // exec returns when the menu closes, so the local menu lives exactly as long as it is shown.
  menu.exec(event->globalPos());
}

// Decides by the first line of the command around the caret, even when the caret stands on a later
// line of it. No command there means the item is greyed.
bool CScintillaView::editCommandOffered() const {
  int line = 0, index = 0;
  getCursorPosition(&line, &index);
  std::vector<std::string> script;
  for (QString l : text().split('\n')) {
    if (l.endsWith('\r')) l.chop(1);
    script.push_back(l.toStdString());
  }
  const CommandRange r = CommandAt(script, line);
  if (r.first_line < 0 || r.first_line >= static_cast<int>(script.size())) return false;
  std::string first = script[r.first_line];
  // Skips leading blanks, '?' and '=': " ?=abc /x" is tested as "abc /x". A line of nothing else
  // becomes empty.
  const auto word = first.find_first_not_of(" \t?=");
  first.erase(0, word == std::string::npos ? first.size() : word);
  return EditCommandEnabled(first + "\r");
}

// ---------------------------------------------------------------- breakpoints

void CScintillaView::ToggleBreakpoint(int line) {
  // A line outside the document is ignored, so callers may pass a line unchecked.
  if (line < 0 || line >= lines()) return;
  // Tests the one bit, since a line can carry other markers at the same time, such as the
  // current-line arrow.
  if (markersAtLine(line) & (1u << kBreakpoint)) {
    markerDelete(line, kBreakpoint);
  } else {
    // Opens a hidden margin, so that the new breakpoint can be seen.
    if (marginWidth(1) == 0) setMarginWidth(1, 18);
    markerAdd(line, kBreakpoint);
  }
  // Runs after adding as well as removing, so the tag string matches the markers again.
  RebuildBreakpointTags();
}

void CScintillaView::OnToggleBreakpoint() {
  int line, index;
  getCursorPosition(&line, &index);
  ToggleBreakpoint(line);
}

// With no markers left the tag string is simply emptied, without a rebuild.
void CScintillaView::OnRemoveAllBreakpoints() {
  markerDeleteAll(kBreakpoint);
  std::lock_guard<std::mutex> lock(BreakpointLock);
  BreakpointTags.clear();
}

bool CScintillaView::breakpointChecked() {
  int line, index;
  getCursorPosition(&line, &index);
  return markersAtLine(line) == (1u << kBreakpoint);
}

void CScintillaView::RebuildBreakpointTags() {
  std::string tags;
  for (int line = markerFindNext(0, 1u << kBreakpoint); line >= 0;
       line = markerFindNext(line + 1, 1u << kBreakpoint))
    tags += line_tag(line + 1);
  // The string is built before the lock is taken, so a reader waits just for the assignment and no
  // editor call runs under the lock.
  std::lock_guard<std::mutex> lock(BreakpointLock);
  BreakpointTags = tags;
}

void CScintillaView::GoToBreakpoint(bool next) {
  int line, index;
  getCursorPosition(&line, &index);
  const unsigned mask = 1u << kBreakpoint;
  int found = next ? markerFindNext(line + 1, mask) : markerFindPrevious(line - 1, mask);
  if (found < 0) found = next ? markerFindNext(0, mask) : markerFindPrevious(lines() - 1, mask);
  if (found < 0) return;
  setCursorPosition(found, 0);
  // Opens a fold that hides the line.
  ensureLineVisible(found);
}

// Returns a copy made under the lock, so the caller can use it while the editor changes the
// original.
std::string CScintillaView::breakpointTags() const {
  std::lock_guard<std::mutex> lock(const_cast<CScintillaView*>(this)->BreakpointLock);
  return BreakpointTags;
}

// Replaces the string alone; the markers stay as they are, and the next toggle overwrites the
// string from them.
void CScintillaView::setBreakpointTags(const std::string& tags) {
  std::lock_guard<std::mutex> lock(BreakpointLock);
  BreakpointTags = tags;
}

// ---------------------------------------------------------------- find, replace, go to

bool CScintillaView::searchOnce(const QString& text, bool down, bool match_case, bool whole_word,
                                bool regexp) {
  // An empty text counts as not found and leaves the selection alone.
  if (text.isEmpty()) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const long start = SendScintilla(SCI_GETSELECTIONSTART);
  const long end_sel = SendScintilla(SCI_GETSELECTIONEND);
  const long length = SendScintilla(SCI_GETLENGTH);
  long from, to;
  if (start != end_sel) {
    // From one character after (or before) the selection's start, so the same
    // match is not found again.
    from =
        down ? SendScintilla(SCI_POSITIONAFTER, start) : SendScintilla(SCI_POSITIONBEFORE, start);
    // SCI_POSITIONBEFORE stays at 0 when there is nothing before it. Setting -1 skips the search,
    // which would otherwise start at the same place again.
    if (!down && from == start) from = -1;
  } else {
    from = SendScintilla(SCI_GETCURRENTPOS);
  }
  // A target whose end lies before its start makes Scintilla search backwards. With 10 to 14
  // selected, down searches from 11 to the end and up from 9 to 0, for single-byte characters.
  to = down ? length : 0;
  int flags = 0;
  if (match_case) flags |= SCFIND_MATCHCASE;
  if (whole_word) flags |= SCFIND_WHOLEWORD;
  // The POSIX flag lets plain parentheses form groups, without backslashes.
  if (regexp) flags |= SCFIND_REGEXP | SCFIND_POSIX;
  bool found = false;
  if (from >= 0) {
    // Converted to bytes because the document holds bytes, and the size passed to the search
    // counts bytes too.
    const QByteArray needle = text.toLocal8Bit();
    SendScintilla(SCI_SETTARGETRANGE, from, to);
    SendScintilla(SCI_SETSEARCHFLAGS, flags);
    const long pos = SendScintilla(SCI_SEARCHINTARGET, needle.size(), needle.constData());
    if (pos >= 0) {
      const long tstart = SendScintilla(SCI_GETTARGETSTART);
      const long tend = SendScintilla(SCI_GETTARGETEND);
      // Selecting the match does two jobs: it shows the result, and it gives the next call its
      // starting point.
      SendScintilla(SCI_SETSEL, tstart, tend);
      found = true;
    }
  }
  QApplication::restoreOverrideCursor();
  return found;
}

// Tells Replace and ReplaceAll whether the selection can be replaced at once. For a regular
// expression any selection counts, as the pattern is not matched again here.
bool CScintillaView::selectionMatches(const QString& text, bool match_case, bool regexp) {
  if (regexp) return hasSelectedText();
  const QString sel = selectedText();
  if (sel.size() != text.size()) return false;
  return sel.compare(text, match_case ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

void CScintillaView::rememberSearch(const QString& text, const QString* with, bool down,
                                    bool match_case, bool whole_word, bool regexp) {
  search.LastFindText = text;
  // FindNext passes null, which keeps the replacement text of the last Replace.
  if (with) search.LastReplaceText = *with;
  search.SearchDown = down;
  search.MatchCase = match_case;
  search.WholeWord = whole_word;
  search.RegularExpression = regexp;
}

// Uses the remembered direction and options, so rememberSearch must have run first, as it does in
// Replace.
bool CScintillaView::searchAgain(const QString& text) {
  if (searchOnce(text, search.SearchDown, search.MatchCase, search.WholeWord,
                 search.RegularExpression))
    return true;
  search.Restart = true;
  QApplication::beep();
  emit textNotFound();
  return false;
}

// Searches once and stops at the end of the text. The same request made again after a miss goes on
// from the other end, so the user decides whether to wrap.
bool CScintillaView::FindNext(const QString& text, bool down, bool match_case, bool whole_word,
                              bool regexp) {
  rememberSearch(text, nullptr, down, match_case, whole_word, regexp);
  // Text, direction and options must all equal those of the miss. Switching match case on, for
  // example, makes it a new search from the caret.
  const bool wrap = miss_.set && miss_.text == text && miss_.down == down &&
                    miss_.match_case == match_case && miss_.whole_word == whole_word &&
                    miss_.regexp == regexp;
  // Cleared before the search and set again on a miss, so a success in between ends the offer to
  // wrap.
  miss_.set = false;
  // Kept so that a wrapped search that also fails can put the selection back where the user had
  // it.
  const long sel_start = SendScintilla(SCI_GETSELECTIONSTART);
  const long sel_end = SendScintilla(SCI_GETSELECTIONEND);
  if (wrap) {
    // Asked again after nothing was found: on from the other end.
    const long from = down ? 0 : SendScintilla(SCI_GETLENGTH);
    // An empty selection makes searchOnce start at the caret itself, so a match right at the top
    // or the end is not skipped.
    SendScintilla(SCI_SETSEL, from, from);
  }
  if (searchOnce(text, down, match_case, whole_word, regexp)) {
    if (wrap)
      emit searchReport(down ? tr("Find Next went on from the top of the script.")
                             : tr("Find Next went on from the end of the script."));
    return true;
  }
  if (wrap) SendScintilla(SCI_SETSEL, sel_start, sel_end);
  miss_ = {true, text, down, match_case, whole_word, regexp};
  search.Restart = true;
  QApplication::beep();
  emit textNotFound();
  emit searchReport(wrap   ? tr("\"%1\" is not in the script.").arg(text)
                    : down ? tr("\"%1\" was not found below the caret. Find Next again "
                                "searches from the top.")
                                 .arg(text)
                           : tr("\"%1\" was not found above the caret. Find Next again "
                                "searches from the end.")
                                 .arg(text));
  return false;
}

// Replaces the selection if it already is a match, then looks for the next one. With no match
// selected the first call just finds one and the second replaces it. The result tells whether a
// further match was found, not whether text was replaced.
bool CScintillaView::Replace(const QString& text, const QString& with, bool down, bool match_case,
                             bool whole_word, bool regexp) {
  rememberSearch(text, &with, down, match_case, whole_word, regexp);
  if (selectionMatches(text, match_case, regexp)) replaceSelectedText(with);
  return searchAgain(text);
}

// Replaces from the selection or caret down to the end without wrapping, so matches above stay.
// Returns the number of replacements.
int CScintillaView::ReplaceAll(const QString& text, const QString& with, bool match_case,
                               bool whole_word, bool regexp) {
  rememberSearch(text, &with, true, match_case, whole_word, regexp);
  int count = 0;
  // A match that is already selected is taken first; searchOnce would start behind its first
  // character and miss it.
  if (!selectionMatches(text, match_case, regexp) &&
      !searchOnce(text, true, match_case, whole_word, regexp)) {
    search.Restart = true;
    QApplication::beep();
    emit textNotFound();
    return 0;
  }
  // Hides the selection while it jumps from match to match; it must be shown again after the loop.
  SendScintilla(SCI_HIDESELECTION, 1);
  // Groups the replacements, so one Undo takes them all back.
  beginUndoAction();
  do {
    replaceSelectedText(with);
    ++count;
    // The next search starts after the replacement, so a replacement that
    // contains the searched text is not found again.
    const long after = SendScintilla(SCI_GETCURRENTPOS);
    SendScintilla(SCI_SETSEL, after, after);
  } while (searchOnce(text, true, match_case, whole_word, regexp));
  endUndoAction();
  search.Restart = true;
  QApplication::beep();
  SendScintilla(SCI_HIDESELECTION, 0L);
  return count;
}

// Takes a line number counted from 1 and clamps it: in a script of 120 lines, 500 goes to the last
// line and 0 to the first.
void CScintillaView::GoToLine(int line_number) {
  const int line = std::clamp(line_number, 1, std::max(1, lines())) - 1;
  // The caret goes on the line asked for; three lines above it stay in view.
  SendScintilla(SCI_SETFIRSTVISIBLELINE, std::max(0, line - 3));
  SendScintilla(SCI_GOTOLINE, line);
  setFocus();
}

// The position counts from 0; a negative one goes to the start.
void CScintillaView::GoToCharacter(int position) {
  SendScintilla(SCI_GOTOPOS, std::max(0, position));
  setFocus();
}

int CScintillaView::currentLineNumber() {
  int line, index;
  getCursorPosition(&line, &index);
  return line + 1;
}

int CScintillaView::currentPosition() { return static_cast<int>(SendScintilla(SCI_GETCURRENTPOS)); }

}  // namespace vk::fe

namespace vk::fe {

// ---------------------------------------------------------------- completion and call tips

std::string CScintillaView::commandAtCaret(int* first_line, int* last_line) {
  int line, index;
  getCursorPosition(&line, &index);
  const auto lines = scriptLines();
  const CommandRange r = CommandAt(lines, line);
  if (first_line) *first_line = r.first_line;
  if (last_line) *last_line = r.last_line;
  return CommandText(lines, r);
}

// Offers the options of the command at the caret, and returns false when there is nothing to
// offer. The caret must stand behind the command's first '/'.
bool CScintillaView::ShowOptionList() {
  if (!ctx_ || hasSelectedText() || !hasFocus()) return false;
  int first = 0;
  const std::string command = commandAtCaret(&first);
  const auto slash = command.find('/');
  if (slash == std::string::npos) return false;
  const long caret = SendScintilla(SCI_GETCURRENTPOS);
  const long start = SendScintilla(SCI_POSITIONFROMLINE, first);
  // Adds the slash's offset in the command to the start of its first line. With a start of 200 and
  // an offset of 8, a caret at 208 is still before the slash, and 209 is behind it.
  if (start + static_cast<long>(slash) >= caret) return false;
  std::string word = FirstWord(command);
  for (auto& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (word.empty()) return false;
  const std::string options = ctx_->autocomplete.GetCommandOptions(word);
  if (options.empty()) return false;
  // The word starts at the caret, so nothing counts as typed yet and later letters narrow the
  // list.
  ShowCompletionList(options, caret);
  return true;
}

// Starts a completion: stores the full list and the word's start, then lets NarrowCompletion show
// it. Narrowing starts from the full list, so rubbing out letters can bring words back.
void CScintillaView::ShowCompletionList(const std::string& words, long word_start) {
  completion_words_ = words;
  completion_start_ = word_start;
  NarrowCompletion();
}

// Shows the words that fit the text between the word's start and the caret, or ends the completion
// when none fit or the caret has left the word. With a start of 100 and the caret at 103, three
// bytes are compared.
void CScintillaView::NarrowCompletion() {
  if (completion_start_ < 0) return;
  const long caret = SendScintilla(SCI_GETCURRENTPOS);
  const QByteArray typed_bytes =
      caret > completion_start_
          ? bytes(static_cast<int>(completion_start_), static_cast<int>(caret))
          : QByteArray();
  // strnlen stops at a closing NUL in the byte array without reading past its size.
  const std::string typed(typed_bytes.constData(),
                          strnlen(typed_bytes.constData(), typed_bytes.size()));
  // The caret left the word (before its start, or past a blank or another
  // line): the list is done with.
  const bool in_word =
      caret >= completion_start_ && typed.find_first_of(" \t\r\n/=,()") == std::string::npos;
  const std::string narrowed = in_word ? NarrowCompletionList(completion_words_, typed) : "";
  if (narrowed.empty()) {
    if (SendScintilla(SCI_AUTOCACTIVE)) SendScintilla(SCI_AUTOCCANCEL);
    completion_words_.clear();
    // Ends the completion for good: later keys do not reopen the list until ShowCompletionList
    // runs again.
    completion_start_ = -1;
    return;
  }
  SendScintilla(SCI_AUTOCSETIGNORECASE, 1);
  // Lets Scintilla sort the words itself, so the list may arrive in any order. It must be set
  // before the list is shown.
  SendScintilla(SCI_AUTOCSETORDER, SC_ORDER_PERFORMSORT);
  // The length tells Scintilla how many characters before the caret belong to the word and are
  // replaced by the choice.
  SendScintilla(SCI_AUTOCSHOW, static_cast<unsigned long>(typed.size()), narrowed.c_str());
}

void CScintillaView::ShowCommandList() {
  if (!ctx_) return;
  std::string names = ctx_->autocomplete.GetCommandNames();
  for (auto& c : names) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (names.empty()) return;
  // The letters typed before the caret are the start of the word: the list
  // selects the first name they begin, and the choice replaces them.
  const long caret = SendScintilla(SCI_GETCURRENTPOS);
  // Finds the start of the word before the caret: with three letters typed from 40 to 43 it gives
  // 40. With no word there it gives the caret, and the full list appears.
  const long start = SendScintilla(SCI_WORDSTARTPOSITION, caret, 1L);
  ShowCompletionList(names, std::min(start, caret));
}

void CScintillaView::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Space && (event->modifiers() & Qt::ControlModifier)) {
    ShowCommandList();
    return;  // the key is not passed on
  }
  // Read before the base class sees the key, since handling the key can itself close the list.
  const bool listing = SendScintilla(SCI_AUTOCACTIVE) != 0;
  if (listing && key == Qt::Key_Escape) {
    // Escape closes the list; typing on does not bring it back.
    SendScintilla(SCI_AUTOCCANCEL);
    completion_words_.clear();
    completion_start_ = -1;
    return;
  }
  if (listing && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab)) {
    // Enter takes the highlighted choice when it completes the word typed;
    // otherwise the list closes and Enter starts a new line as usual.
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const QByteArray typed =
        completion_start_ >= 0 && caret > completion_start_
            ? bytes(static_cast<int>(completion_start_), static_cast<int>(caret))
            : QByteArray();
    // The first call, with a null buffer, returns the length; the buffer gets one byte more for
    // the closing NUL before the second call fills it.
    const long length = SendScintilla(SCI_AUTOCGETCURRENTTEXT, 0UL, static_cast<char*>(nullptr));
    QByteArray choice(static_cast<int>(std::max(0L, length)) + 1, '\0');
    if (length > 0) SendScintilla(SCI_AUTOCGETCURRENTTEXT, 0UL, choice.data());
    // SCI_AUTOCGETCURRENT gives -1 when no entry is highlighted, and then there is nothing to
    // take.
    const bool take = SendScintilla(SCI_AUTOCGETCURRENT) >= 0 &&
                      CompletionTakesChoice(
                          std::string(choice.constData()),
                          std::string(typed.constData(), strnlen(typed.constData(), typed.size())));
    completion_words_.clear();
    completion_start_ = -1;
    if (take) {
      SendScintilla(SCI_AUTOCCOMPLETE);
      return;
    }
    // The list must be closed before the key is passed on, or the component would take Enter or
    // Tab as accepting the entry.
    SendScintilla(SCI_AUTOCCANCEL);
    QsciScintilla::keyPressEvent(event);
    return;
  }
  // The base class changes the text first, so the option list and the narrowing below work on the
  // text with this key included.
  QsciScintilla::keyPressEvent(event);
  if (key == Qt::Key_Space && event->modifiers() == Qt::NoModifier && ShowOptionList()) return;
  // The list narrows to the word as it is typed (and widens again as
  // letters are rubbed out).
  if (completion_start_ >= 0 && listing &&
      (!event->text().isEmpty() || key == Qt::Key_Backspace || key == Qt::Key_Delete))
    NarrowCompletion();
}

// Shows the description of the command or option word under the mouse. Returns false, with no tip,
// when the mouse is over no text, no word or a word without a description.
bool CScintillaView::ShowCallTip(int position) {
  if (!ctx_ || position < 0) return false;
  const long length = SendScintilla(SCI_GETLENGTH);
  // Reads up to 10 bytes on either side, cut off at the document's ends: position 100 gives 90 to
  // 110, and position 4 starts at 0.
  const long from = std::max<long>(0, position - 10), to = std::min<long>(length, position + 10);
  const QByteArray around = bytes(static_cast<int>(from), static_cast<int>(to));
  const std::string text(around.constData(), strnlen(around.constData(), around.size()));
  auto stop = [](char c) { return std::string("\n\r ()*+-/=?|").find(c) != std::string::npos; };
  // The mouse position within the piece read: 10 for position 100, 4 for position 4. From there
  // the word is widened both ways to the nearest stop character.
  long p = position - from;
  if (p < 0 || p > static_cast<long>(text.size())) return false;
  long a = p, b = p;
  while (a > 0 && !stop(text[a - 1])) --a;
  while (b < static_cast<long>(text.size()) && !stop(text[b])) ++b;
  const std::string word = text.substr(a, b - a);
  if (word.empty()) return false;
  // A command word when only blanks, '=' and '?' stand before it on its line
  // and its line starts the command.
  const long word_pos = from + a;
  const int line = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, word_pos));
  const long line_start = SendScintilla(SCI_POSITIONFROMLINE, line);
  const QByteArray before = bytes(static_cast<int>(line_start), static_cast<int>(word_pos));
  bool leading = true;
  for (char c : before)
    if (c != ' ' && c != '=' && c != '?' && c != '\0' && c != '\t') leading = false;
  const auto lines = scriptLines();
  const CommandRange r = CommandAt(lines, line);
  std::string description;
  // A word that leads its command's first line is looked up as a command; a word anywhere else is
  // looked up as an option of the command around it.
  if (leading && r.first_line == line) {
    description = ctx_->autocomplete.GetCommandDescription(word);
  } else {
    description = ctx_->autocomplete.GetOptionDescription(FirstWord(CommandText(lines, r)), word);
  }
  if (description.empty()) return false;
  SendScintilla(SCI_CALLTIPSHOW, static_cast<unsigned long>(position),
                WrapCallTip(description).c_str());
  return true;
}

// Runs when the mouse moves on after a rest, so a tip may or may not be open.
void CScintillaView::CancelCallTip() {
  if (SendScintilla(SCI_CALLTIPACTIVE)) SendScintilla(SCI_CALLTIPCANCEL);
}

}  // namespace vk::fe

// The script view on the editing component, and its document (open, save,
// the modified mark of the title).
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QPointer>
#include <mutex>
#include <string>
#include <vector>

#include "frontend/base/document_registry.hpp"

namespace vk::fe {

class CVOSKETWOutView;
class CXMLStreamView;
class QsciLexerVosket;
struct WindowContext;

// The search state of Find, Replace and Find Next.
struct SearchState {
  QString LastFindText, LastReplaceText;
  bool MatchCase = false, SearchDown = true, WholeWord = false, RegularExpression = false;
  bool Restart = true;
};

class CScintillaView : public QsciScintilla, public DocumentCommands {
  Q_OBJECT
 public:
  // Editor markers.
  enum Marker { kBreakpoint = 0, kCurrentLine = 1, kBreakStop = 2, kMessageLine = 3 };

  // context: the program's windows and run control; a view made without one
  // (a test, a print) reads no settings and never becomes the running view.
  explicit CScintillaView(WindowContext* context = nullptr, QWidget* parent = nullptr);
  ~CScintillaView() override;

  // Document: the text lives in the editor.
  bool OnOpenDocument(const QString& path);
  bool OnSaveDocument(
      const QString& path);  // through a temporary file: a failed save keeps the old file
  bool Save();
  bool SaveAs();
  // Asks whether to save a modified script: false when the user cancelled.
  bool SaveModified();
  QString path() const { return path_; }
  QString title() const { return title_; }
  void setTitle(const QString& title);

  // Edit commands.
  void CommentOut();                         // a '*' at the start of every selected line
  void CommentIn();                          // removes a leading '*' from every selected line
  void toggleMargin(int margin, int width);  // shows the margin with its width, or hides it
  bool marginShown(int margin) { return marginWidth(margin) > 0; }

  std::vector<std::string> scriptLines() const;  // the editor lines without their line ends

  // Breakpoints (marker 0) and the tags of their lines.
  void ToggleBreakpoint(int line);  // Add / Remove Breakpoint on a line
  void OnToggleBreakpoint();        // ... on the caret's line
  void OnRemoveAllBreakpoints();
  bool breakpointChecked();  // the caret's line carries marker 0 and no other marker
  void RebuildBreakpointTags();
  // Moves the caret to the next or previous breakpoint line (wrapping round).
  void GoToBreakpoint(bool next);
  std::string breakpointTags() const;
  void setBreakpointTags(const std::string& tags);
  std::mutex BreakpointLock;

  // Find, replace and go-to.
  SearchState search;
  bool FindNext(const QString& text, bool down, bool match_case, bool whole_word, bool regexp);
  bool Replace(const QString& text, const QString& with, bool down, bool match_case,
               bool whole_word, bool regexp);
  int ReplaceAll(const QString& text, const QString& with, bool match_case, bool whole_word,
                 bool regexp);     // the number of replacements
  void GoToLine(int line_number);  // 1-based; the caret goes on it, three lines above it shown
  void GoToCharacter(int position);
  int currentLineNumber();  // 1-based
  int currentPosition();

  // Edit menu items that need more than the component.
  void Tabify() { SendScintilla(SCI_TAB); }
  void Untabify() { SendScintilla(SCI_BACKTAB); }
  void setCapitalise(bool on);

  // Completion lists and call tips from the autocomplete document.
  // After a blank typed behind the '/' of a command: its options.
  bool ShowOptionList();
  // Ctrl+Space: every command name.
  void ShowCommandList();
  // The description of the command or option word at a position.
  bool ShowCallTip(int position);
  void CancelCallTip();
  // The command the caret's line belongs to.
  std::string commandAtCaret(int* first_line = nullptr, int* last_line = nullptr);

  // DocumentCommands.
  DocumentKind documentKind() const override { return DocumentKind::Script; }
  bool canUndo() const override;
  void undoCommand() override;
  bool canRedo() const override;
  void redoCommand() override;
  bool canCut() const override { return hasSelectedText(); }
  void cutCommand() override { cut(); }
  bool canCopy() const override { return hasSelectedText(); }
  void copyCommand() override { copy(); }
  bool canPaste() const override;
  void pasteCommand() override { paste(); }
  bool canSelectAll() const override { return length() > 0; }
  void selectAllCommand() override { selectAll(); }
  bool canClearAll() const override { return length() > 0; }
  void clearAllCommand() override { SendScintilla(SCI_CLEARALL); }
  bool canSave() const override { return true; }
  bool saveCommand() override { return Save(); }
  bool saveAsCommand() override { return SaveAs(); }
  bool canPrint() const override { return true; }
  bool printCommand(const QString& title) override;
  QString documentTitle() const override { return title_; }

  std::string BreakpointTags;  // tags of the breakpoint lines, in line order
  QPointer<CVOSKETWOutView> TextOutputView;
  QPointer<CXMLStreamView> FormattedOutputView;

 signals:
  void titleChanged(const QString& title);
  void textNotFound();
  // What a search said that the status bar shows (not found, or wrapped).
  void searchReport(const QString& text);

 public:
  // Whether the context menu offers Edit Command for the command at the caret.
  bool editCommandOffered() const;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetUpEditor();
  void updateModifiedMark(bool modified);
  bool searchOnce(const QString& text, bool down, bool match_case, bool whole_word, bool regexp);
  bool selectionMatches(const QString& text, bool match_case, bool regexp);
  void rememberSearch(const QString& text, const QString* with, bool down, bool match_case,
                      bool whole_word, bool regexp);
  // Searches once with the stored state; beeps when nothing is found.
  bool searchAgain(const QString& text);

  // The completion list being shown: all its words, and where the word it
  // completes begins; it narrows as the word is typed.
  void ShowCompletionList(const std::string& words, long word_start);
  void NarrowCompletion();
  std::string completion_words_;
  long completion_start_ = -1;
  // The Find Next that found nothing: the same search asked again goes on
  // from the other end of the script.
  struct Miss {
    bool set = false;
    QString text;
    bool down = true, match_case = false, whole_word = false, regexp = false;
  } miss_;

  WindowContext* ctx_ = nullptr;
  QsciLexerVosket* lexer_ = nullptr;
  QString path_;
  QString title_;
};

}  // namespace vk::fe

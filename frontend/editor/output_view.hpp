// The plain output window: the engine's text output of a script run.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include "frontend/base/document_registry.hpp"

namespace vk::fe {

class CScintillaView;
struct WindowContext;

class CVOSKETWOutView : public QPlainTextEdit, public DocumentCommands {
  Q_OBJECT
 public:
  // context: the program's windows and run control; an output window made
  // without one (a test) shows text and leaves every run alone.
  explicit CVOSKETWOutView(WindowContext* context = nullptr, QWidget* parent = nullptr);
  ~CVOSKETWOutView() override;
  // Queues text for the end of the window; queued text is shown in one piece
  // at the next repaint (or by flushPending).
  void appendText(const QString& text);
  void flushPending();
  // Inserts pending text for at most a frame's time budget; the rest follows
  // after a short pause (the timer's slot).
  void flushSome();
  bool hasPending() const { return !pending_.isEmpty(); }
  // The lines of the text shown (an empty last line counts), as an editor
  // numbers them; pending text is not counted.
  qsizetype lineCount() const;
  // Whether the view follows the end of the text as output arrives: true
  // until the user scrolls away from the end, again once they scroll back.
  bool followsEnd() const { return follow_; }
  void ApplyOutputFormat();
  // Clear All: empties the text and gives its memory back.
  void OnClearAll();
  QString title() const { return title_; }
  void setTitle(const QString& t);
  // Shows a text file (saved output) and takes its path.
  bool OnOpenDocument(const QString& path);
  bool OnFileSave();  // Save: to the known path, else Save As
  bool SaveAs();      // plain text
  QString path() const { return path_; }
  bool isModified() const { return modified_; }
  void SetModifiedFlag(bool modified);
  // Asks whether to save modified output; closing always goes on.
  void SaveModified();

  // The console window of a console session: the user types commands into it;
  // Return hands the caret's line to the engine, Ctrl+D ends the engine's input.
  void setConsole(bool on);
  bool isConsole() const { return console_; }
  void OnEndInput();

  // DocumentCommands: the output is read only, so Undo, Cut and Paste stay disabled.
  DocumentKind documentKind() const override {
    return console_ ? DocumentKind::Console : DocumentKind::TextOutput;
  }
  bool canPaste() const override { return console_ && QPlainTextEdit::canPaste(); }
  void pasteCommand() override { paste(); }
  bool canCopy() const override { return textCursor().hasSelection(); }
  void copyCommand() override { copy(); }
  bool canSelectAll() const override { return !document()->isEmpty() || hasPending(); }
  void selectAllCommand() override;
  bool canClearAll() const override { return !document()->isEmpty() || hasPending(); }
  void clearAllCommand() override { OnClearAll(); }
  bool canSave() const override { return true; }
  bool saveCommand() override { return OnFileSave(); }
  bool saveAsCommand() override { return SaveAs(); }
  bool canPrint() const override { return true; }
  bool printCommand(const QString& title) override;
  QString documentTitle() const override { return title_; }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onScrolled(int value);
  void insertAtEnd(QString text);

  WindowContext* ctx_ = nullptr;
  QString title_;
  QString path_;
  QString pending_;
  QTimer flush_timer_;
  bool follow_ = true;
  bool modified_ = false;
  bool appending_ = false;
  bool holding_scroll_ = false;  // flushSome scrolls once after its pieces
  bool console_ = false;
  // Line breaks shown, and those in the document's last paragraph (see
  // insertAtEnd).
  qsizetype breaks_ = 0;
  int breaks_in_last_block_ = 0;
};

}  // namespace vk::fe

// The script view on the editing component, and its document (open, save,
// the modified mark of the title).
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QPointer>
#include <string>
#include <vector>

namespace vk::fe {

class CVOSKETWOutView;
class QsciLexerVosket;

class CScintillaView : public QsciScintilla {
  Q_OBJECT
 public:
  // Editor markers.
  enum Marker { kBreakpoint = 0, kCurrentLine = 1, kBreakStop = 2, kMessageLine = 3 };

  explicit CScintillaView(QWidget* parent = nullptr);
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

  std::string BreakpointTags;  // tags of the breakpoint lines, in line order
  QPointer<CVOSKETWOutView> TextOutputView;

 signals:
  void titleChanged(const QString& title);

 private:
  void SetUpEditor();
  void updateModifiedMark(bool modified);

  QsciLexerVosket* lexer_ = nullptr;
  QString path_;
  QString title_;
};

}  // namespace vk::fe

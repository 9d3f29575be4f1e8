// The formatted output window: engine output as HTML tables and marked-up
// lines. The decisions are XmlStreamFormat's; this view transforms its
// pieces with the style sheet and appends them to the page.
#pragma once

#include <QTextBrowser>

#include "frontend/base/document_registry.hpp"
#include "frontend/editor/xml_stream_format.hpp"

namespace vk::fe {

class OutputStyleSheet;
struct WindowContext;

class CXMLStreamView : public QTextBrowser, public DocumentCommands {
  Q_OBJECT
 public:
  // context: the program's windows and run control; a formatted output window
  // made without one (a test) takes its style sheet from setStyleSheetSource.
  explicit CXMLStreamView(WindowContext* context = nullptr, QWidget* parent = nullptr);
  ~CXMLStreamView() override;

  // One hand-over of the output router (kind: 0 plain, 1 warning, 2 error, 3 note).
  void AddOutput(const QByteArray& text, int kind);
  // Empties the page and starts the formatting state again (before each run).
  void Clear();
  void OnClearAll();  // empties the page only
  void OnCopyAsHTML();
  void setFlushEachLine(bool on) { m_bFlushEachLine = on; }
  // The style sheet the pieces go through (the application's, unless a test sets one).
  void setStyleSheetSource(const OutputStyleSheet* sheet) { sheet_ = sheet; }
  // The page's HTML: what Save writes between <HTML> and </HTML>.
  QString bodyHtml() const { return "<BODY>" + body_ + "</BODY>"; }
  int pieceCount() const { return pieces_shown_; }

  QString title() const { return title_; }
  void setTitle(const QString& t);
  bool OnOpenDocument(const QString& path);
  bool OnSaveDocument(const QString& path);
  bool OnFileSave();
  bool SaveAs();
  void SetModifiedFlag(bool modified);
  bool isModified() const { return modified_; }
  void SaveModified();
  QString path() const { return path_; }

  DocumentKind documentKind() const override { return DocumentKind::FormattedOutput; }
  bool canCopy() const override { return textCursor().hasSelection(); }
  void copyCommand() override { copy(); }
  bool canSelectAll() const override { return true; }
  void selectAllCommand() override { selectAll(); }
  bool canClearAll() const override { return true; }
  void clearAllCommand() override { OnClearAll(); }
  bool canSave() const override { return true; }
  bool saveCommand() override { return OnFileSave(); }
  bool saveAsCommand() override { return SaveAs(); }
  bool canPrint() const override { return true; }
  bool printCommand(const QString& title) override;
  QString documentTitle() const override { return title_; }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void AppendXml(const std::string& piece);

  WindowContext* ctx_ = nullptr;
  XmlStreamFormat format_;
  const OutputStyleSheet* sheet_ = nullptr;
  bool m_bFlushEachLine = false;
  QString body_;
  QString title_;
  QString path_;
  bool modified_ = false;
  int pieces_shown_ = 0;
};

}  // namespace vk::fe

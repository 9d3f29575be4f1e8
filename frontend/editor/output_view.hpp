// The plain output window: the engine's text output of a script run.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>

namespace vk::fe {

class CScintillaView;

class CVOSKETWOutView : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit CVOSKETWOutView(QWidget* parent = nullptr);
  ~CVOSKETWOutView() override;
  void appendText(const QString& text);  // inserts at the end, as the engine's lines arrive
  void ApplyOutputFormat();
  QString title() const { return title_; }
  void setTitle(const QString& t);
  bool SaveAs();  // plain text

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QString title_;
  QString path_;
};

}  // namespace vk::fe

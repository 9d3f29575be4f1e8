// The Immediate pane: a text area where Enter sends the caret's line to the
// engine at once and the engine's answer is written in place, below it.
// Enter on a line of an answer sends nothing and takes the caret to the end.
#pragma once

#include <QPlainTextEdit>

namespace vk::fe {

struct WindowContext;

class CImmediateCtrl : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit CImmediateCtrl(WindowContext& ctx, QWidget* parent = nullptr);
  // A line of the engine's answer (with its line end): at the start of the
  // caret's line, or at the end when the caret stands on the last, empty line.
  void appendAnswer(const QString& line);
  // The user state of a line the engine wrote.
  static constexpr int kAnswerLine = 1;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  WindowContext& ctx_;
};

}  // namespace vk::fe

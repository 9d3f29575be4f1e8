// A progress bar in the message pane of a status bar, with a text in front
// of it: made when work begins, moved as the work goes on, and gone when it
// ends, leaving "Ready" behind. A maximum of 0 shows a busy bar for work
// whose length is not known.
#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QProgressBar;
class QStatusBar;
class QWidget;

namespace vk::fe {

// Where the bar stands in its pane: after the message and four blanks when
// there is a message, size percent of the width left (never past the left
// edge), a tenth of the pane's height off its top and bottom.
QRect ProgressBarRect(const QRect& pane, int message_width, int blank_width, int size_percent);

// The status bar of the program's main window, or null.
QStatusBar* MainStatusBar();

class CProgressBar {
 public:
  CProgressBar(QStatusBar* bar, const QString& message, int size, int max, bool smooth);
  ~CProgressBar();
  CProgressBar(const CProgressBar&) = delete;
  CProgressBar& operator=(const CProgressBar&) = delete;

  // False when there was no status bar: the other calls then do nothing.
  bool created() const { return pane_ != nullptr; }
  void SetPos(int position);
  void SetRange(int max);
  void SetText(const QString& text);
  QString text() const { return message_; }
  QProgressBar* control() const { return control_; }
  // Places the bar in its pane again (also done at each resize).
  void layOut();

 private:
  QStatusBar* bar_ = nullptr;
  QWidget* pane_ = nullptr;
  QLabel* label_ = nullptr;
  QProgressBar* control_ = nullptr;
  QString message_;
  int size_ = 100;
  QRect last_;
};

}  // namespace vk::fe

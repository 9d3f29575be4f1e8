/*
 * Shows the progress of a long job inside a status bar. The constructor puts a pane with a label
 * and a bar into the status bar, the setters change them while the work runs, and the destructor
 * takes the pane out again. Text changes and pane resizes both go through layOut, which asks
 * ProgressBarRect for the bar's place. Without a status bar pane_ and control_ stay null, and the
 * calls touch no widget.
 */
#include "frontend/base/progress_bar.hpp"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>

namespace vk::fe {

QRect ProgressBarRect(const QRect& pane, int message_width, int blank_width, int size_percent) {
  QRect r = pane;
  if (message_width > 0) r.setLeft(r.left() + message_width + 4 * blank_width);
  // In a pane 400 wide and 20 high at the origin, a message of 100 and blanks of 4 give left 116
  // and remaining 399 - 116 = 283; size 50 then takes 141 off, so right is 258. A message wider
  // than the pane would make this negative, hence the 0.
  const int remaining = std::max(0, r.right() - r.left());
  r.setRight(std::max(r.left(), r.right() - remaining * (100 - size_percent) / 100));
  const int off = pane.height() / 10;
  r.setTop(r.top() + off);
  r.setBottom(r.bottom() - off);
  return r;
}

QStatusBar* MainStatusBar() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* main = qobject_cast<QMainWindow*>(w); main && main->objectName() == "CMainFrame")
      return main->statusBar();
  // A main window of another name serves when none is called CMainFrame.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* main = qobject_cast<QMainWindow*>(w)) return main->statusBar();
  return nullptr;
}

namespace {
// The pane's own widget: lays the bar out again whenever it is resized.
class ProgressPane : public QWidget {
 public:
  ProgressPane(CProgressBar& owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    owner_.layOut();
  }

 private:
  CProgressBar& owner_;
};
}  // namespace

CProgressBar::CProgressBar(QStatusBar* bar, const QString& message, int size, int max, bool smooth)
    : bar_(bar), message_(message), size_(std::clamp(size, 0, 100)) {
  if (!bar_) return;
  bar_->clearMessage();
  pane_ = new ProgressPane(*this, bar_);
  pane_->setObjectName("ProgressPane");
  label_ = new QLabel(message_, pane_);
  control_ = new QProgressBar(pane_);
  control_->setObjectName("Progress");
  control_->setTextVisible(false);
  control_->setRange(0, std::max(0, max));
  if (!smooth) control_->setStyleSheet("QProgressBar::chunk { margin: 1px; width: 6px; }");
  pane_->setMinimumHeight(label_->sizeHint().height());
  // Inserted after its children are made: a resize of the pane calls layOut, which uses both.
  bar_->insertWidget(0, pane_, 1);
  pane_->show();
  layOut();
  // Painted at once: the work that follows may not return to the event loop soon.
  bar_->repaint();
}

CProgressBar::~CProgressBar() {
  if (!pane_) return;
  // removeWidget does not delete the pane; the delete also frees the label and the bar, its
  // children.
  bar_->removeWidget(pane_);
  delete pane_;
  // The message pane goes back to its idle text.
  bar_->showMessage(QStringLiteral("Ready"));
  bar_->repaint();
}

void CProgressBar::layOut() {
  if (!pane_) return;
  label_->setText(message_);
  const QFontMetrics fm(bar_->font());
  const int message_width = message_.isEmpty() ? 0 : fm.horizontalAdvance(message_);
  label_->setGeometry(0, 0, message_width + fm.horizontalAdvance(' '), pane_->height());
  const QRect r = ProgressBarRect(pane_->rect(), message_width, fm.horizontalAdvance(' '), size_);
  if (r != last_) {
    control_->setGeometry(r);
    last_ = r;
  }
}

void CProgressBar::SetPos(int position) {
  if (!control_) return;
  control_->show();
  control_->setValue(position);
  control_->repaint();
}

void CProgressBar::SetRange(int max) {
  if (control_) control_->setRange(0, std::max(0, max));
}

void CProgressBar::SetText(const QString& text) {
  message_ = text;
  layOut();
}

}  // namespace vk::fe

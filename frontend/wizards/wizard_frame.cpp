#include "frontend/wizards/wizard_frame.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vk::fe::wiz {

WizardFrame::WizardFrame(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Wizard"));
  setModal(true);
  auto* top = new QVBoxLayout(this);
  stack_ = new QStackedWidget(this);
  top->addWidget(stack_, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  back_ = new QPushButton(tr("< Back"), this);
  next_ = new QPushButton(tr("Next >"), this);
  cancel_ = new QPushButton(tr("Cancel"), this);
  finish_ = new QPushButton(tr("Finish"), this);
  for (auto* b : {back_, next_, cancel_, finish_}) {
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  top->addLayout(row);
  // Enter moves on: Next, and Finish on the last page.
  next_->setDefault(true);
  connect(back_, &QPushButton::clicked, this, &WizardFrame::OnWizardBack);
  connect(next_, &QPushButton::clicked, this, &WizardFrame::OnWizardNext);
  connect(finish_, &QPushButton::clicked, this, &WizardFrame::OnWizardFinish);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void WizardFrame::addPage(int id, Factory make) { pages_.push_back({id, std::move(make)}); }

int WizardFrame::currentId() const { return current_ < 0 ? 0 : pages_[current_].id; }

int WizardFrame::indexOf(int id) const {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].id == id) return static_cast<int>(i);
  return -1;
}

WizardPageWidget* WizardFrame::page(int id) const {
  const int i = indexOf(id);
  return i < 0 ? nullptr : pages_[i].widget;
}

void WizardFrame::showEvent(QShowEvent* e) {
  if (current_ < 0 && !pages_.empty()) {
    showPage(0);
    const int n = pageCount();
    back_->setEnabled(false);
    finish_->setEnabled(n <= 1);
    next_->setEnabled(n > 1);
  }
  QDialog::showEvent(e);
}

void WizardFrame::showPage(int index) {
  Entry& e = pages_[index];
  if (!e.widget) {
    e.widget = e.make();
    stack_->addWidget(e.widget);
  }
  current_ = index;
  e.widget->load();
  stack_->setCurrentWidget(e.widget);
}

void WizardFrame::OnWizardBack() {
  if (current_ < 0) return;
  WizardPageWidget* w = pages_[current_].widget;
  const int to = w->wizardBack();
  if (to == -1) return;
  int target = current_ - 1;
  if (to != 0) {
    const int i = indexOf(to);
    if (i < 0) return;  // an id of no page is ignored
    target = i;
  }
  if (target < 0 || !w->killActive()) return;
  w->save();
  showPage(target);
  if (target == 0) {
    back_->setEnabled(false);
    finish_->setEnabled(false);
  }
  next_->setEnabled(true);
  next_->setDefault(true);
}

void WizardFrame::OnWizardNext() {
  if (current_ < 0) return;
  WizardPageWidget* w = pages_[current_].widget;
  const int to = w->wizardNext();
  if (to != -1) {
    int target = current_ + 1;
    if (to != 0) target = indexOf(to);
    if (target >= 0 && target < pageCount() && w->killActive()) {
      w->save();
      showPage(target);
      if (target == pageCount() - 1) {
        next_->setEnabled(false);
        finish_->setEnabled(true);
        finish_->setDefault(true);
      }
      back_->setEnabled(true);
    }
  }
  if (afterNext) afterNext(currentId());
}

void WizardFrame::OnWizardFinish() {
  if (current_ < 0) return;
  WizardPageWidget* w = pages_[current_].widget;
  if (!w->killActive()) return;
  // Every created page hands its controls to its model before the checks.
  for (Entry& e : pages_)
    if (e.widget) e.widget->save();
  if (finishChecks && !finishChecks()) return;
  accept();
}

DialogHeaderCtrl::DialogHeaderCtrl(QWidget* parent) : QWidget(parent) {
  setFixedHeight(50);
  setAutoFillBackground(false);
}

void DialogHeaderCtrl::SetTitleText(const QString& t) {
  title_ = t;
  update();
}
void DialogHeaderCtrl::SetDescText(const QString& t) {
  text_ = t;
  update();
}
void DialogHeaderCtrl::SetIcon(const QIcon& icon) {
  icon_ = icon;
  update();
}

QStringList DialogHeaderCtrl::layoutParagraph(const QString& text, const QFontMetrics& fm,
                                              int width, int height) {
  const QStringList words = text.split(' ', Qt::SkipEmptyParts);
  QStringList lines;
  QString line;
  const int lh = fm.height();
  int y = 0;
  auto fits = [&](const QString& s) { return fm.horizontalAdvance(s) <= width; };
  for (int i = 0; i < words.size(); ++i) {
    const QString with = line.isEmpty() ? words[i] : line + ' ' + words[i];
    if (fits(with)) {
      line = with;
      continue;
    }
    // The word goes onto the next line when there is room for one.
    if (!line.isEmpty() && y + 2 * lh <= height) {
      lines << line;
      y += lh;
      line.clear();
      --i;
      continue;
    }
    // No room: the text is cut with "...".
    const QString pre = line.isEmpty() ? QString() : line + ' ';
    if (fits(pre + words[i] + "...") && !line.isEmpty())
      lines << pre + words[i] + "...";
    else
      lines << (line.isEmpty() ? QString("...") : line + "...");
    return lines;
  }
  if (!line.isEmpty()) lines << line;
  return lines;
}

void DialogHeaderCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  p.fillRect(r, palette().color(QPalette::Base));
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  const int left = 50, top = 5;
  if (!icon_.isNull()) icon_.paint(&p, QRect(top + 4, top + 4, 32, 32));
  QFont title_font("Tahoma");
  title_font.setPixelSize(13);
  title_font.setBold(true);
  QFont text_font = title_font;
  text_font.setBold(false);
  p.setPen(palette().color(QPalette::Text));
  p.setFont(title_font);
  const QFontMetrics tfm(title_font);
  p.drawText(r.left() + left + 2, r.top() + top + tfm.ascent(), title_);
  p.setFont(text_font);
  const QFontMetrics fm(text_font);
  const QStringList lines =
      layoutParagraph(text_, fm, r.width() - left - 5, r.height() - top - 11 - top);
  int y = r.top() + top + 16;
  for (const QString& l : lines) {
    p.drawText(r.left() + left + 2, y + fm.ascent(), l);
    y += fm.height();
  }
}

}  // namespace vk::fe::wiz

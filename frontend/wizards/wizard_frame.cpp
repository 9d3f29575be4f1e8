/*
 * Runs the page sequence of a wizard dialog and paints the banner of the sheets. Pages are
 * registered as factories and built when first shown; showPage then loads the page's model into
 * its controls and brings it to the front. Back, Next and Finish first let the current page object
 * through killActive, then save it, and only then move on or accept. The position in the page
 * list, current_, is shared by all of this and stays -1 until the dialog is first shown.
 */
#include "frontend/wizards/wizard_frame.hpp"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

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
    // In a QDialog a push button is auto-default, so a focused Cancel would take Enter away from
    // Next.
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

// Gives 0 before the first show, when no page is current yet.
int WizardFrame::currentId() const { return current_ < 0 ? 0 : pages_[current_].id; }

int WizardFrame::indexOf(int id) const {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].id == id) return static_cast<int>(i);
  return -1;
}

// Null covers both an unknown id and a page that has not been shown yet.
WizardPageWidget* WizardFrame::page(int id) const {
  const int i = indexOf(id);
  return i < 0 ? nullptr : pages_[i].widget;
}

void WizardFrame::showEvent(QShowEvent* e) {
  // The first page waits for the first show because pages are added after construction. A later
  // show finds current_ set and keeps the page the user was on.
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
    // The factory runs once per entry; setWidget then hands the page to the scroll area, which the
    // stack owns, so the entry's pointers do not own anything.
    e.widget = e.make();
    auto* area = new QScrollArea(stack_);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(e.widget);
    e.area = area;
    stack_->addWidget(area);
    fitToScreen(area, e.widget);
  }
  current_ = index;
  // Loading comes before the switch, so the page does not appear with the values of its last
  // visit.
  e.widget->load();
  stack_->setCurrentWidget(e.area);
}

void WizardFrame::fitToScreen(QWidget* area, QWidget* page) {
  const QScreen* s = screen();
  if (!s) return;
  const QRect avail = s->availableGeometry();
  // Room for the buttons, the margins and the window's frame.
  const QSize chrome(2 * layout()->contentsMargins().left() + 24,
                     next_->sizeHint().height() + 3 * layout()->spacing() +
                         layout()->contentsMargins().top() + layout()->contentsMargins().bottom() +
                         48);
  QSize want = page->sizeHint().expandedTo(page->minimumSizeHint());
  // Wrapped text needs more height at a given width than the plain size hint says.
  if (page->hasHeightForWidth())
    want.setHeight(std::max(want.height(), page->heightForWidth(want.width())));
  const QSize room = avail.size() - chrome;
  area->setMinimumSize(want.boundedTo(room));
  // The present size is part of the maximum, so a new page can enlarge the dialog but a small one
  // does not shrink it, up to the screen's limit.
  const QSize size = sizeHint().expandedTo(this->size()).boundedTo(avail.size() - QSize(24, 48));
  resize(size);
  // A frame that would reach past the screen's edge moves back onto it.
  if (isVisible() && !avail.contains(frameGeometry())) {
    QPoint p = pos();
    // std::clamp needs its low bound not above its high one; the inner max keeps that true when
    // the dialog is wider than the screen.
    p.setX(std::clamp(p.x(), avail.left(), std::max(avail.left(), avail.right() - width())));
    p.setY(std::clamp(p.y(), avail.top(),
                      std::max(avail.top(), avail.bottom() - frameGeometry().height())));
    move(p);
  }
}

// A button's key (Alt and its letter) clicks it only after a short press:
// Back, Next or Finish typed at once waits for that click, so the page is
// read as the user left it.
bool WizardFrame::waitForPressedButton(void (WizardFrame::*again)()) {
  for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
    if (!b->isDown() || b == back_ || b == next_ || b == finish_ || b == cancel_) continue;
    // The same handler is called again after 20 ms and tests again, so the wait lasts until the
    // button is up. The caller must return at once on true.
    QTimer::singleShot(20, this, again);
    return true;
  }
  return false;
}

void WizardFrame::OnWizardBack() {
  if (current_ < 0 || waitForPressedButton(&WizardFrame::OnWizardBack)) return;
  WizardPageWidget* w = pages_[current_].widget;
  const int to = w->wizardBack();
  if (to == -1) return;
  int target = current_ - 1;
  if (to != 0) {
    const int i = indexOf(to);
    if (i < 0) return;  // an id of no page is ignored
    target = i;
  }
  // The target is tested first, so a page is not asked to validate itself for a move that cannot
  // happen.
  if (target < 0 || !w->killActive()) return;
  w->save();
  showPage(target);
  // Finish goes off only on reaching the first page; a step back from the last page to a middle
  // one leaves it enabled.
  if (target == 0) {
    back_->setEnabled(false);
    finish_->setEnabled(false);
  }
  next_->setEnabled(true);
  // Reaching the last page gave the default to Finish, so it is handed back here.
  next_->setDefault(true);
}

void WizardFrame::OnWizardNext() {
  if (current_ < 0 || waitForPressedButton(&WizardFrame::OnWizardNext)) return;
  WizardPageWidget* w = pages_[current_].widget;
  const int to = w->wizardNext();
  if (to != -1) {
    int target = current_ + 1;
    // An unknown id gives -1, which fails the range test below, and the page stays.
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
  // Also runs when the page refused to move; currentId() is then the page that stayed.
  if (afterNext) afterNext(currentId());
}

void WizardFrame::OnWizardFinish() {
  if (current_ < 0 || waitForPressedButton(&WizardFrame::OnWizardFinish)) return;
  WizardPageWidget* w = pages_[current_].widget;
  // Only the current page can refuse here; the other created pages were asked when they were left.
  if (!w->killActive()) return;
  // Every created page hands its controls to its model before the checks.
  for (Entry& e : pages_)
    if (e.widget) e.widget->save();
  if (finishChecks && !finishChecks()) return;
  accept();
}

DialogHeaderCtrl::DialogHeaderCtrl(QWidget* parent) : QWidget(parent) {
  setFixedHeight(50);
  paragraph_.SetText(QString());
  paragraph_.SetAlignment(0);
  setAutoFillBackground(false);
}

void DialogHeaderCtrl::SetTitleText(const QString& t) {
  title_ = t;
  update();
}
void DialogHeaderCtrl::SetDescText(const QString& t) {
  paragraph_.SetText(t);
  update();
}
void DialogHeaderCtrl::SetIcon(const QIcon& icon) {
  icon_ = icon;
  update();
}

namespace {
// The banner's fonts: Tahoma 13 pixels, bold for the title.
QFont banner_font(bool bold) {
  QFont f("Tahoma");
  f.setPixelSize(13);
  f.setBold(bold);
  return f;
}
constexpr int kTextLeft = 50, kTopMargin = 5;
}  // namespace

std::vector<CParagraph::Line> DialogHeaderCtrl::descLines() const {
  // Layout works on a copy because the method is const and the origin and limits follow the
  // present widget size.
  CParagraph p = paragraph_;
  const QRect r = rect();
  p.SetOrigin(r.left() + kTextLeft, r.top() + kTopMargin + 11);
  // The floor of 0 comes before the cast, since a negative width would wrap to a huge quint16. A
  // banner 400 wide leaves 345 for the text.
  p.SetMaxWidth(static_cast<quint16>(std::max(0, r.width() - kTextLeft - 5)));
  p.SetMaxHeight(static_cast<quint16>(std::max(0, r.height() - kTopMargin)));
  // Measuring must use the font that paintEvent draws with, or lines would break in the wrong
  // places.
  const QFontMetrics fm(banner_font(false));
  return p.Layout([&fm](const QString& s) {
    return CParagraph::Extent{fm.horizontalAdvance(s), fm.height()};
  });
}

void DialogHeaderCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  // A window-coloured band whose only visible edge is a shadow line along
  // the bottom.
  p.fillRect(r, palette().color(QPalette::Base));
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  // The icon never moves the texts.
  if (!icon_.isNull()) icon_.paint(&p, QRect(kTopMargin + 4, kTopMargin + 4, 32, 32));
  p.setPen(palette().color(QPalette::Text));
  const QFont title_font = banner_font(true);
  p.setFont(title_font);
  // drawText takes the baseline, so the ascent is added to the wanted top edge; the description
  // lines below do the same.
  p.drawText(r.left() + kTextLeft + 2, r.top() + kTopMargin + QFontMetrics(title_font).ascent(),
             title_);
  const QFont text_font = banner_font(false);
  p.setFont(text_font);
  const int ascent = QFontMetrics(text_font).ascent();
  for (const CParagraph::Line& l : descLines()) p.drawText(l.x, l.y + ascent, l.text);
}

}  // namespace vk::fe::wiz

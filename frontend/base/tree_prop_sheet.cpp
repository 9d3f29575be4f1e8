/*
 * Shows a set of pages in a dialog, either as tabs or as a tree beside a stacked frame. Pages are
 * only recorded until the first showing, when the controls are built once for the mode chosen by
 * then. Each tree item carries the index of its page, or -1 when it merely groups others. A tree
 * selection runs through the page activation, which may ask can_leave, and is put back on refusal.
 * Changes the code itself makes to the tree selection run with signals blocked, so they do not
 * start that path again.
 */
#include "frontend/base/tree_prop_sheet.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vk::fe {

// The result has at least one level, since the text left at the end is pushed even when empty;
// fillTree relies on this. "Data::Import" gives "Data" and "Import".
std::vector<std::string> CaptionPath(const std::string& caption) {
  std::vector<std::string> levels;
  std::string level;
  for (std::size_t i = 0; i < caption.size();) {
    if (caption.compare(i, 2, "::") == 0) {
      // The backslashes right before the "::": an odd count escapes it.
      std::size_t n = 0;
      while (n < level.size() && level[level.size() - 1 - n] == '\\') ++n;
      // With an even count the backslashes escape one another, so the "::" splits. In "A\::B" the
      // count is 1, and the colons are taken into the level as text.
      if (n % 2 == 0) {
        levels.push_back(level);
        level.clear();
        i += 2;
        continue;
      }
    }
    level += caption[i++];
  }
  levels.push_back(level);
  // Inner levels lose their escapes; the last keeps its backslashes.
  for (std::size_t k = 0; k + 1 < levels.size(); ++k) {
    std::string& t = levels[k];
    // Each replacement shortens the text by one character, so searching again from the start comes
    // to an end.
    for (std::size_t p; (p = t.find("\\::")) != std::string::npos;) t.replace(p, 3, "::");
    // The step past the kept backslash stops it from pairing with the next one: four backslashes
    // become two, not one.
    for (std::size_t p = 0; (p = t.find("\\\\", p)) != std::string::npos; ++p)
      t.replace(p, 2, "\\");
  }
  return levels;
}

CTreePropSheet::CTreePropSheet(const QString& caption, QWidget* parent) : QDialog(parent) {
  setWindowTitle(caption);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 8);
  // The header bar: the same title, description and icon on every sheet.
  auto* header = new QWidget(this);
  header->setObjectName("SheetHeader");
  header->setFixedHeight(kHeaderHeight);
  header->setAutoFillBackground(true);
  QPalette pal = header->palette();
  // The filled background uses the Window role, so giving that role the Base colour sets the bar
  // off from the dialog.
  pal.setColor(QPalette::Window, pal.color(QPalette::Base));
  header->setPalette(pal);
  auto* h = new QHBoxLayout(header);
  auto* text = new QVBoxLayout;
  title_ = new QLabel("VOSKET Options", header);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  description_ = new QLabel(
      "Edit all global VOSKET Options.  Environment changes come into effect when windows are "
      "next used.",
      header);
  description_->setWordWrap(true);
  text->addWidget(title_);
  text->addWidget(description_);
  h->addLayout(text, 1);
  auto* icon = new QLabel(header);
  icon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
  h->addWidget(icon);
  layout_->addWidget(header);
  area_ = new QWidget(this);
  // A layout made with a widget as its parent installs itself there, which is why the next line
  // can fetch it from area_.
  new QHBoxLayout(area_);
  area_->layout()->setContentsMargins(8, 8, 8, 0);
  // The stretch of 1 gives spare height to the pages, and what a derived sheet adds later stands
  // below them.
  layout_->addWidget(area_, 1);
}

bool CTreePropSheet::SetTreeViewMode(bool tree, bool page_caption, bool) {
  if (built_) return false;
  tree_mode_ = tree;
  if (tree) page_caption_ = page_caption;
  return true;
}

// Before the build, recording the page is enough. Afterwards the tree is filled anew, which loses
// its current item, so the active page is selected again.
void CTreePropSheet::AddPage(QWidget* page, const QString& caption) {
  pages_.push_back({page, caption});
  if (!built_) return;
  if (tree_mode_) {
    frame_->addWidget(page);
    fillTree();
    selectTreeItem(active_);
  } else {
    tabs_->addTab(page, caption);
  }
}

// The placeholder %1 takes the text of the current tree item, or nothing when there is no tree or
// no current item.
QString CTreePropSheet::emptyPageMessage() const {
  const QTreeWidgetItem* item = tree_ ? tree_->currentItem() : nullptr;
  return empty_text_.contains("%1") ? empty_text_.arg(item ? item->text(0) : QString())
                                    : empty_text_;
}

void CTreePropSheet::showEvent(QShowEvent* e) {
  if (!built_) build();
  QDialog::showEvent(e);
}

void CTreePropSheet::build() {
  // Set before anything else because SetActivePage, called below, only records the index while
  // this is false.
  built_ = true;
  if (!tree_mode_) {
    tabs_ = new QTabWidget(area_);
    for (const Page& p : pages_) tabs_->addTab(p.widget, p.caption);
    area_->layout()->addWidget(tabs_);
    // Connected after the tabs are added: Qt makes the first added tab current, and that signal
    // would overwrite a page chosen before the showing.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) { active_ = i; });
    // An active_ of -1 opens page 0. Nothing is being left at this point, so can_leave is not
    // asked.
    if (!pages_.empty()) SetActivePage(std::max(0, active_));
    return;
  }
  tree_ = new QTreeWidget(area_);
  tree_->setObjectName("PageTree");
  tree_->setHeaderHidden(true);
  tree_->setFixedWidth(kTreeWidth - 5);
  frame_ = new QStackedWidget(area_);
  empty_ = new QLabel(frame_);
  empty_->setAlignment(Qt::AlignCenter);
  frame_->addWidget(empty_);
  for (const Page& p : pages_) frame_->addWidget(p.widget);
  area_->layout()->addWidget(tree_);
  area_->layout()->addWidget(frame_);
  fillTree();
  connect(tree_, &QTreeWidget::currentItemChanged, this, &CTreePropSheet::treeSelectionChanged);
  if (!pages_.empty()) SetActivePage(std::max(0, active_));
}

// Walks each caption down the tree, reusing items with the same text and making the ones it lacks.
// "Data::Import" and "Data::Export" thus share one Data item.
void CTreePropSheet::fillTree() {
  const QSignalBlocker block(tree_);
  tree_->clear();
  for (int i = 0; i < int(pages_.size()); ++i) {
    QTreeWidgetItem* parent = nullptr;
    const std::vector<std::string> levels = CaptionPath(pages_[i].caption.toStdString());
    for (std::size_t k = 0; k < levels.size(); ++k) {
      const QString text = QString::fromStdString(levels[k]);
      QTreeWidgetItem* found = nullptr;
      const int n = parent ? parent->childCount() : tree_->topLevelItemCount();
      for (int c = 0; c < n && !found; ++c) {
        QTreeWidgetItem* child = parent ? parent->child(c) : tree_->topLevelItem(c);
        if (child->text(0) == text) found = child;
      }
      if (!found) {
        found = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        found->setText(0, text);
        found->setData(0, Qt::UserRole, -1);  // no page
      }
      parent = found;
    }
    // The item of the last level gets the page, even if it was made earlier as a mere group. When
    // two pages have the same caption, the item holds the later index.
    parent->setData(0, Qt::UserRole, i);
  }
  tree_->expandAll();
}

void CTreePropSheet::selectTreeItem(int index) {
  if (!tree_) return;
  const QSignalBlocker block(tree_);
  // Items without a page hold -1, so the test for index >= 0 keeps a call with -1 from selecting
  // one of them.
  for (QTreeWidgetItemIterator it(tree_); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toInt() == index && index >= 0) {
      tree_->setCurrentItem(*it);
      return;
    }
}

// Also usable before the showing, when it just records the index for build. An index out of range
// is refused, and can_leave is asked only when it is set and another page is active.
bool CTreePropSheet::SetActivePage(int index) {
  if (index < 0 || index >= int(pages_.size())) return false;
  if (active_ >= 0 && active_ != index && can_leave && !can_leave(pages_[active_].widget))
    return false;
  active_ = index;
  if (!built_) return true;
  if (tabs_) {
    tabs_->setCurrentIndex(index);
  } else {
    frame_->setCurrentWidget(pages_[index].widget);
    selectTreeItem(index);
  }
  return true;
}

void CTreePropSheet::treeSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  // The guard drops calls that arrive while one is still at work, for instance while can_leave
  // runs.
  if (guard_ || !current) return;
  guard_ = true;
  const int index = current->data(0, Qt::UserRole).toInt();
  if (index < 0 || index >= int(pages_.size())) {
    // An item without a page: the current page gives up, the frame says so.
    if (active_ >= 0 && can_leave && !can_leave(pages_[active_].widget)) {
      const QSignalBlocker block(tree_);
      tree_->setCurrentItem(previous);
    } else {
      // With -1 no page counts as active, so choosing the next page does not ask can_leave again.
      active_ = -1;
      empty_->setText(emptyPageMessage());
      frame_->setCurrentWidget(empty_);
    }
  } else if (!SetActivePage(index)) {
    // The refused page change leaves active_ as it was, so the tree returns to the earlier item
    // without a signal.
    const QSignalBlocker block(tree_);
    tree_->setCurrentItem(previous);
  }
  tree_->setFocus();
  guard_ = false;
}

void CTreePropSheet::NextPage(bool forward) {
  if (tree_) {
    // Depth first through the tree, wrapping at its ends.
    QTreeWidgetItem* cur = tree_->currentItem();
    QTreeWidgetItem* next = nullptr;
    // These calls go by visible rows, so the children of a collapsed item are passed over.
    if (cur) next = forward ? tree_->itemBelow(cur) : tree_->itemAbove(cur);
    if (!next) {
      if (forward) {
        next = tree_->topLevelItem(0);
      } else {
        QTreeWidgetItemIterator it(tree_);
        for (; *it; ++it) next = *it;
      }
    }
    // Signals are on here, so the move goes through treeSelectionChanged and can be refused. An
    // item without a page shows the empty text.
    if (next) tree_->setCurrentItem(next);
    return;
  }
  const int n = int(pages_.size());
  if (n == 0) return;
  // Going back adds n - 1 to avoid a negative remainder: with 3 pages, page 0 goes to (0 + 2) % 3
  // = 2.
  SetActivePage(((active_ < 0 ? 0 : active_) + (forward ? 1 : n - 1)) % n);
}

void CTreePropSheet::keyPressEvent(QKeyEvent* e) {
  // Shift+Tab can arrive as Key_Backtab, so both keys are taken, and forward requires Key_Tab
  // without Shift.
  if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) &&
      (e->modifiers() & Qt::ControlModifier)) {
    NextPage(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace vk::fe

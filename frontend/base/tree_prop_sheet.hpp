// The property sheet of the option dialogs: a header bar across its top (a
// fixed title, description and icon), and its pages either in a tab row or,
// in the page-tree mode (the default), in a tree on the left whose levels
// come from the page captions ("Data::Import" is the page Import under an
// item Data). Ctrl+Tab and Ctrl+Shift+Tab walk the pages in either mode.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace vk::fe {

// The levels of a page caption: split at "::", except where the "::" follows
// an odd number of backslashes; in every level but the last "\::" becomes
// "::" and then "\\" becomes "\", the last level keeps its backslashes.
std::vector<std::string> CaptionPath(const std::string& caption);

class CTreePropSheet : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTreeWidth = 150;
  static constexpr int kHeaderHeight = 50;

  explicit CTreePropSheet(const QString& caption, QWidget* parent = nullptr);

  // Refused (false) once the sheet has been shown; true otherwise.
  bool SetTreeViewMode(bool tree, bool page_caption = false, bool tree_images = false);
  bool treeMode() const { return tree_mode_; }
  void SetEmptyPageText(const QString& text) { empty_text_ = text; }
  // Adds a page with its caption; the tree or the tabs follow.
  void AddPage(QWidget* page, const QString& caption);
  int pageCount() const { return int(pages_.size()); }
  QWidget* page(int i) const { return pages_.at(std::size_t(i)).widget; }
  int activeIndex() const { return active_; }
  // Activates a page; false when the current page refuses to be left.
  bool SetActivePage(int index);
  // Asked before a page is left; false keeps it (a page's own check).
  std::function<bool(QWidget* page)> can_leave;

  // The controls (tests).
  QTreeWidget* tree() const { return tree_; }
  QTabWidget* tabs() const { return tabs_; }
  QLabel* headerTitle() const { return title_; }
  QLabel* headerDescription() const { return description_; }
  QString emptyPageMessage() const;
  // Ctrl+Tab (forward) and Ctrl+Shift+Tab.
  void NextPage(bool forward);

 protected:
  // Builds the header, the tree or the tabs and the page frame; called once,
  // before the first showing. The sheet's own buttons go below the pages.
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  // Where a derived sheet puts its buttons (below the pages).
  QVBoxLayout* contentLayout() const { return layout_; }

 private:
  struct Page {
    QWidget* widget;
    QString caption;
  };
  void build();
  void fillTree();
  void selectTreeItem(int index);
  void treeSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);

  std::vector<Page> pages_;
  bool tree_mode_ = true;
  bool page_caption_ = false;
  bool built_ = false;
  bool guard_ = false;
  int active_ = -1;
  QString empty_text_;
  QVBoxLayout* layout_;
  QWidget* area_;  // where the tree and frame, or the tabs, stand
  QLabel *title_, *description_, *empty_;
  QTreeWidget* tree_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QStackedWidget* frame_ = nullptr;
};

}  // namespace vk::fe

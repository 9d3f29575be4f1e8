// The help viewer and the Resources pane. The help window shows the local
// HTML help in a text browser: Back, Forward, Home, five zoom levels, copy,
// select all and printing; its links pass the rule of resource_index.hpp, so
// a missing file is refused and the program's own files open in the program.
// The Resources pane shows the tree of the resource index; a double click
// opens a page in the help window or an example in the script editor.
#pragma once

#include <QTextBrowser>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <string>

class QToolBar;

namespace vk::fe {

// What the help windows and the Resources pane ask of the rest of the program.
struct HelpHooks {
  // The program folder (ends with a separator): help/ lies below it.
  QString program_folder;
  // Opens a file of the program's own kinds in its window.
  std::function<bool(const QString& path)> openFile;
  // The help view the help commands navigate: the last one opened, or a new
  // help window when none is open.
  std::function<class CHelpView*()> helpView;
  // A new help window.
  std::function<void()> newHelpWindow;
  // The program's File > Open.
  std::function<void()> fileOpen;
  // Opens a web address in the user's browser.
  std::function<void(const QString& url)> openWeb;
};

// The help view's commands and zoom levels (percent of the normal size).
struct HelpZoom {
  int id;
  const char* text;
  int percent;
};
inline constexpr HelpZoom kHelpZooms[] = {{55012, "Largest", 200},
                                          {55013, "Larger", 150},
                                          {55011, "Medium", 100},
                                          {5011, "Smaller", 75},
                                          {55010, "Smallest", 50}};

class CHelpView : public QTextBrowser {
  Q_OBJECT
 public:
  CHelpView(const HelpHooks& hooks, QWidget* parent = nullptr);

  QUrl homeUrl() const;
  void OnHome();
  // The zoom in percent of the normal text size.
  int zoom() const { return zoom_; }
  void setZoom(int percent);
  bool backEnabled() const { return back_; }
  bool forwardEnabled() const { return forward_; }
  // The view's context menu (also shown on a right click).
  QMenu* createHelpMenu(QWidget* parent);

 protected:
  void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  HelpHooks hooks_;
  int zoom_ = 100;
  qreal base_point_size_ = 0;
  bool back_ = false, forward_ = false;
};

// The help window: a toolbar (New Help Window, Back, Forward, Home, Ask a
// Question, Search or Answer Questions) over the view; its title is "Help".
class CHelpFrame : public QWidget {
  Q_OBJECT
 public:
  CHelpFrame(const HelpHooks& hooks, QWidget* parent = nullptr);
  CHelpView* view() const { return view_; }
  QToolBar* toolBar() const { return toolbar_; }

 private:
  CHelpView* view_ = nullptr;
  QToolBar* toolbar_ = nullptr;
};

class CResourcesTree : public QTreeWidget {
  Q_OBJECT
 public:
  CResourcesTree(const HelpHooks& hooks, QWidget* parent = nullptr);
  // Reads the index again (the pane reads it once when it is made).
  void LoadResourceIndex();
  // Opens the resource of the selected leaf; false when nothing opened.
  bool OpenSelected();
  const std::string& indexText() const { return index_text_; }

 private:
  HelpHooks hooks_;
  std::string index_text_;
};

}  // namespace vk::fe

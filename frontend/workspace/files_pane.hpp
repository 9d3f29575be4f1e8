// The Workspace pane: a toolbar over the tree of the open workspace. The
// tree shows what workspace_tree builds from the workspace text; the pane
// carries the workspace commands (new, open, save, close, export, add files,
// rename, remove, automatic READ) and the item commands (open, run or turn
// into a script a saved analysis). Files dropped on the tree join the
// workspace. The rest of the program comes in through the WindowContext and
// the hooks the frame installs.
#pragma once

#include <QStringList>
#include <QTreeWidget>
#include <QWidget>
#include <functional>

#include "frontend/workspace/workspace.hpp"
#include "frontend/workspace/workspace_tree.hpp"

class QToolBar;

namespace vk::fe {

struct WindowContext;
class CFilesPane;

// What the pane asks of the rest of the program.
struct FilesPaneHooks {
  // Opens a file in the window of its kind; false when it did not open.
  std::function<bool(const QString& path, const QString& title)> openFile;
  // A new, empty script window (a new workspace starts with one).
  std::function<void()> newScript;
  // A new script window holding text (Create Script).
  std::function<void(const QString& text)> newScriptWithText;
  // Runs a saved analysis: its script, its output window titled title + " (Output)".
  std::function<void(const QString& script, const QString& title)> runScript;
  // Opens a query window on a Connection item's connection and runs its
  // statement (title, connection string, display name, SQL).
  std::function<void(const QString& title, const QString& connection, const QString& display_name,
                     const QString& sql)>
      openConnection;
  // Asks for workspace or item files (tests answer without a dialog): save
  // or open, the dialog's title and default name; empty when cancelled.
  std::function<QStringList(bool save, const QString& title, const QString& name,
                            const QString& filter)>
      chooseFiles;
};

class CFilesTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CFilesTree(CFilesPane& pane, QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  CFilesPane& pane_;
};

class CFilesPane : public QWidget, public ws::WorkspaceView {
  Q_OBJECT
 public:
  CFilesPane(WindowContext& ctx, ws::Workspace& workspace, FilesPaneHooks hooks,
             QWidget* parent = nullptr);
  ~CFilesPane() override;

  CFilesTree* tree() const { return tree_; }
  QToolBar* toolBar() const { return toolbar_; }
  ws::Workspace& workspace() { return ws_; }
  FilesPaneHooks& hooks() { return hooks_; }

  // The workspace commands.
  bool NewWorkspace();
  bool OpenWorkspace();
  // Opens a workspace file without asking (start-up, File > Open, the welcome dialog).
  bool OpenWorkspaceFile(const QString& path);
  bool SaveWorkspace();
  void OnCloseWorkspace();
  void OnExportWorkspace();
  // Add Files: flag 1 marks data files for automatic READ.
  void AddFiles(int auto_read);
  // The drop handler of the tree: files that the workspace takes are added
  // (an untitled workspace is saved first); true when any was offered.
  bool dropFiles(const QStringList& paths);
  // The item commands; each acts on the selected entry.
  void OnRenameItem();
  void OnRemoveItem();
  void OnToggleAutoRead();
  void OpenItem();
  void RunAnalyticsItem();
  void EditAnalyticsItem();
  // The end of a label edit: the rename through the workspace; true when renamed.
  bool renameItem(QTreeWidgetItem* item, const QString& new_text);

  ws::Selection selection() const;
  bool hasChildrenSelected() const;
  // The enable rules of the commands (workspace_tree.hpp) for the selection now.
  bool usable() const;
  bool idle() const;
  bool itemSelected() const;
  bool renamable() const;
  bool dataItemSelected() const;
  bool analyticsItemSelected() const;
  bool workspacePresent() const;
  // The entry with this text (first in tree order), or nullptr.
  QTreeWidgetItem* findItem(const QString& text) const;
  static int imageOf(const QTreeWidgetItem* item);

  // WorkspaceView.
  void messageBox(int icon, const std::string& text) override;
  bool askYesNo(const std::string& question) override;
  ws::ReuseAnswer askReuseDataset(const std::string& text) override;
  void beep() override;
  bool saveWorkspaceCommand() override { return SaveWorkspace(); }
  void treeReloaded(const std::string& root_text) override;
  void itemAdded(const std::string& parent, const std::string& title, int image) override;
  void itemImageChanged(const std::string& title, int image) override;
  void rootTextChanged(const std::string& root_text) override;

 signals:
  void commandStateChanged();

 private:
  QStringList choose(bool save, const QString& title, const QString& name, const QString& filter);
  QTreeWidgetItem* addEntry(QTreeWidgetItem* parent, const QString& text, int image, bool bold);
  void setImage(QTreeWidgetItem* item, int image);

  WindowContext& ctx_;
  ws::Workspace& ws_;
  FilesPaneHooks hooks_;
  QToolBar* toolbar_ = nullptr;
  CFilesTree* tree_ = nullptr;
  QTreeWidgetItem* root_ = nullptr;
};

}  // namespace vk::fe

// The workspace's windows in the main frame: the workspace document, the
// Workspace pane with its commands and menu, the Immediate pane, the stored
// watch list, automatic READ ahead of runs, the autoload of the last
// workspace and the demonstration workspace. The application makes one once
// the window context exists.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <string>

#include "frontend/workspace/help_windows.hpp"
#include "frontend/workspace/workspace.hpp"

namespace vk::fe {

class CFilesPane;
class CImmediateCtrl;
class CScintillaView;
class CVOSKETWOutView;
class CMainFrame;
class CVOSKETWApp;

class WorkspaceWindows : public QObject {
  Q_OBJECT
 public:
  WorkspaceWindows(CVOSKETWApp& app, CMainFrame& frame);
  ~WorkspaceWindows() override;

  ws::Workspace& workspace() { return *workspace_; }
  CFilesPane* pane() const;
  CImmediateCtrl* immediate() const;

  // Opens a workspace file (File > Open, the command line, autoload).
  bool openWorkspace(const QString& path);
  // Opens an old project (.vkp): converted, after the user agrees, into a
  // workspace file beside it, which is then opened.
  bool convertOldProject(const QString& path);
  // The engine wrote a data file: it joins the workspace.
  void fileWritten(const std::string& path, const std::string& title);
  // The frame closes: the watched names are stored.
  void frameClosing();
  // The introduction demonstration: its workspace copied into the temporary
  // folder and opened there, with its introduction script.
  void openDemoWorkspace();
  // The console demonstration: a warning (until the user asks not to see it
  // again), a console session, and the engine's demonstration in it.
  void OnDemoConsole();

  // The help view the help commands navigate: the last help window opened
  // and still open, else a new one; brought forward.
  CHelpView* helpView();
  // Help > New Help Window: a help window on the home page.
  CHelpView* newHelpWindow();
  CResourcesTree* resources() const { return resources_; }

  // Add Item to Workspace > Active Document: the active script or output
  // window's file joins the workspace (saved first when it has no file).
  bool OnAddActiveDocument();
  // Create Snapshot: a numbered copy of the active script or output beside
  // its file joins the workspace; the window keeps showing its own file.
  bool OnCreateSnapshot();
  HelpHooks& helpHooks() { return help_hooks_; }

 private:
  void registerCommands();
  // The workspace's connection reader: the item's query fetched into its
  // data file, with "Retrieving Records..." in the status bar meanwhile; a
  // connect failure shows the driver's message with Retry and Cancel.
  bool readConnectionData(const ws::ConnectionQuery& query, const std::string& path);
  void createHelpWindows();
  struct ActiveDocument {
    CScintillaView* script = nullptr;
    CVOSKETWOutView* output = nullptr;
    QString path, title;
  };
  bool activeDocument(ActiveDocument& d) const;
  static std::string scriptItemType(const std::string& path);
  void createMenu();
  void loadWatchList();

  CVOSKETWApp& app_;
  CMainFrame& frame_;
  std::unique_ptr<ws::Workspace> workspace_;
  QPointer<CFilesPane> pane_;
  QPointer<CImmediateCtrl> immediate_;
  HelpHooks help_hooks_;
  QPointer<CHelpView> help_view_;
  QPointer<CResourcesTree> resources_;
};

}  // namespace vk::fe

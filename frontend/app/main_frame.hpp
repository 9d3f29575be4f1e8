// The main window: menus, the tabbed document area, the Messages pane and the
// status bar. It shows what the callback channel hands it (HostSink).
#pragma once

#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "frontend/app/analytics.hpp"
#include "frontend/base/action_registry.hpp"
#include "frontend/base/callback_messages.hpp"
#include "frontend/base/document_registry.hpp"

class QDockWidget;
class QMdiArea;
class QMdiSubWindow;
class QTreeView;
class QTreeWidget;
class QAction;
class QTimer;
class QToolBar;
class QMenu;

namespace vk::fe {

class CChildFrame;
class CScintillaView;
class CVOSKETWApp;
class RunController;
class CVOSKETWOutView;
class CXMLStreamView;
class CGraphView;
class CGridView;
class SqlWindows;
class CProgressBar;
class MessagesModel;

class CMainFrame : public QMainWindow, public HostSink {
  Q_OBJECT
 public:
  // The application's main window; app: the application that made it.
  explicit CMainFrame(CVOSKETWApp& app, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Windows.
  CChildFrame* OnFileNewScript();
  CChildFrame* OpenScript(const QString& path);  // nullptr when it cannot be read
  CVOSKETWOutView* NewTextOutputWindow();
  CXMLStreamView* NewFormattedOutputWindow();
  CGraphView* NewGraphWindow();
  CGridView* NewGridWindow();
  // The Workspace pane's tree (workspace_windows.cpp fills the pane).
  QTreeWidget* workspaceList() const;
  // A console session: the engine's input and output in one window.
  CVOSKETWOutView* OnConsoleSession();
  CVOSKETWOutView* consoleView() const { return console_; }
  // The script frame the run commands act on: the active script window, else
  // the script of the current run.
  CChildFrame* activeScriptFrame() const;
  // The document the Edit and File commands act on: the one with the focus,
  // else the active document window; nullptr when there is none.
  DocumentCommands* activeDocument() const;
  // The script view the script-only Edit commands act on (only when a script has the focus).
  CScintillaView* activeScriptView() const;
  ActionRegistry& actions() { return *actions_; }
  QString caretPositionText() const { return status_pos_->text(); }
  // The engine finished its work: the windows show all its output and the commands their state.
  void engineBecameIdle();
  void updateCommandUI();
  // Refreshes the commands' state once the current event is handled.
  void scheduleCommandUpdate();

  // Watch and Temporary Variables panes.
  QTreeWidget* watchList() const { return watch_; }
  QTreeWidget* tempList() const { return temp_; }
  // Adds a name to the watch list (asks the engine at once while a run is held).
  void addWatch(const QString& name);
  // Asks the engine for the temporary variables and the watched names.
  void requestWatchValues();
  QMdiArea* documentArea() const { return mdi_; }
  QTreeView* messagesList() const { return messages_; }
  MessagesModel* messagesModel() const { return messages_model_; }
  QString engineStatusText() const { return status2_->text(); }
  void clearMessages() override;
  // Save All: every script and output document saves itself (graphs, the
  // console and help are not saved).
  void OnFileSaveAll();
  // Saves or discards every modified script; false when the user cancelled.
  bool SaveAllModified();
  // Ends the program: each modified script is offered for saving (a Cancel
  // does not stop it), then the frame closes.
  void EndProgram();

  // Loader notifications.
  void OnEngineLoadFailed();
  void OnEngineEntryMissing();
  void OnEngineException();

  // HostSink.
  bool appendOutput(PendingAction action, OutputMode output_mode, const std::string& text,
                    int line_class, bool format_now) override;
  void addMessageRow(int line_class, const std::string& line_number,
                     const std::string& message) override;
  bool messagesContain(const std::string& text) const override;
  void showMessagesPane() override;
  void requestVariableValues() override { requestWatchValues(); }
  void showDebugPanes() override;
  void setEngineStatus(const std::string& text) override;
  void restartEngine() override;
  void messageBox(int icon, const std::string& text) override;
  void endApplication() override;
  void openExternal(const std::string& target) override;
  bool hasRunningView() const override;
  void breakpointReached() override;
  void namesDone() override;
  std::string breakpointTags() const override;
  bool stepReachedEnd() const override;
  void beep() override;
  void trace(const std::string& line) override;
  void fileWritten(const std::string& path, const std::string& title) override;
  void showWizard() override;
  void wizardOutputNeeded(OutputMode output_mode) override;

  // Analyses: what the next wizard launch is for, and the launcher that the
  // wizards install (it gets the analysis, the variables in memory and the
  // step-wizard choice; 0 when it delivered a command, a positive value when
  // the user cancelled or it refused).
  PendingAnalysis& pendingAnalysis() { return pending_analysis_; }
  using WizardLauncher = std::function<int(const PendingAnalysis&,
                                           const std::vector<std::string>& variables, bool step)>;
  void setWizardLauncher(WizardLauncher launcher) { wizard_launcher_ = std::move(launcher); }
  bool hasWizardLauncher() const { return bool(wizard_launcher_); }
  void ShowWizardLauncher();
  // The procedure chooser (Run > Wizards...): its Start asks the engine for
  // the variables and then runs the step-by-step wizard.
  void OnWizards();
  void OnWriteOrPrintActiveVariables();
  // What the wizards hand back: text put into an editor (a new script window
  // when forced or when no script or console has the focus), and text run in
  // the engine with its output in a window titled by the analysis.
  void OnInsertWizardScript(const QString& text, bool new_window);
  // wizard_edit: a step wizard's edit of an analysis (its output goes to the
  // wizard's window unless a console session is open).
  void OnRunWizardScript(const QString& script, const QString& title, bool wizard_edit = false);

  // Panes: the four debug panes (Messages, Immediate, Watch, Temporary
  // Variables) and the two viewers (Workspace, Resources).
  void ShowDebugPanes(bool show);
  void ShowViewerPanes(bool show);
  void ShowPane(QDockWidget* pane);
  QDockWidget* messagesPane() const { return messages_dock_; }
  QDockWidget* immediatePane() const { return immediate_dock_; }
  QDockWidget* watchPane() const { return watch_dock_; }
  QDockWidget* tempPane() const { return temp_dock_; }
  QDockWidget* workspacePane() const { return workspace_dock_; }
  QDockWidget* resourcesPane() const { return resources_dock_; }
  QToolBar* toolBar(const QString& name) const;

  // The welcome dialog; its start action (CWelcome1::Result).
  int OnShowWelcome();
  // Window > More Windows...: every open document window to choose from.
  void OnMoreWindows();
  // The introduction demonstration.
  void OnDemoIntroduction();
  void OnHelpReferenceManual();
  // The community site (profile Options\Other CommunitySite; empty: none).
  QString communityAddress() const;
  void OnCommunity();
  void filePlotted(const std::string& path) override;
  void runStarting() override;

  void setEngineStatus(const QString& text) { status2_->setText(text); }
  // The query windows (null when the build has none).
  SqlWindows* sqlWindows() const { return sql_windows_; }
  // Status pane 1: the product line, with the newest version when it is newer.
  void setLatestVersion(int major, int minor, int sub_minor);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The menu bar, one function per menu; each command is an entry of the
  // action registry.
  void createMenus();
  void createFileMenu();
  void createEditMenu();
  void createRunMenu();
  void createViewMenu();
  void createDataMenu();
  void createAnalyticsMenu();
  void createWindowMenu();
  // The open document windows at the end of the Window menu (the first nine
  // numbered, the active one checked) and More Windows... for all of them.
  void listWindows(QMenu* menu);
  void createHelpMenu();
  void showStateOnOpen(QMenu* menu);
  // The rules and handlers the menus share.
  ActionRegistry::Rule runRule(bool (RunController::*rule)() const);
  ActionRegistry::Rule engineIdle();
  ActionRegistry::Rule documentRule(bool (DocumentCommands::*rule)() const);
  std::function<void()> onDocument(std::function<void(DocumentCommands*)> fn);
  ActionRegistry::Rule hasScript();
  ActionRegistry::Rule scriptHasText();
  std::function<void()> onScript(std::function<void(CScintillaView*)> fn);
  std::function<void()> onScriptFrame(void (CChildFrame::*fn)());
  ActionRegistry::Rule withScriptFrame(ActionRegistry::Rule rule);
  void openFile();
  void showCaretPosition();
  QMdiSubWindow* addDocument(QWidget* widget, const QString& title);
  // The query windows (Data > Data Connector), when the build has them.
  friend class SqlWindows;
  SqlWindows* sql_windows_ = nullptr;
  // The busy bar of a run that lasts more than a second.
  std::unique_ptr<CProgressBar> run_progress_;
  QTimer* run_progress_timer_ = nullptr;

  CVOSKETWApp* const app_;
  QMdiArea* mdi_ = nullptr;
  // The graph windows the runs plotted, closed when the next run starts.
  QList<QPointer<QWidget>> run_graphs_;
  QDockWidget* messages_dock_ = nullptr;
  QTreeView* messages_ = nullptr;
  MessagesModel* messages_model_ = nullptr;
  QLabel* status1_ = nullptr;
  QLabel* status2_ = nullptr;
  QLabel* status_pos_ = nullptr;
  QLabel* status_keys_[3] = {};  // CAP, NUM, SCRL
  void showLockKeys();
  QTimer* update_timer_ = nullptr;
  QPointer<CVOSKETWOutView> console_;
  // The output windows of analytics and wizard runs (one set at a time).
  QPointer<CVOSKETWOutView> wizard_text_view_;
  QPointer<CXMLStreamView> wizard_formatted_view_;
  QDockWidget* workspace_dock_ = nullptr;
  void createWorkspacePane();
  QDockWidget* watch_dock_ = nullptr;
  QTreeWidget* watch_ = nullptr;
  QDockWidget* temp_dock_ = nullptr;
  QTreeWidget* temp_ = nullptr;
  QDockWidget* immediate_dock_ = nullptr;
  QDockWidget* resources_dock_ = nullptr;
  void createImmediateAndResourcesPanes();
  void createPaneCommands(QMenu* view);
  void createOtherToolBars();
  void createDebugPanes();
  void fillVariablePanes();
  void ensureEmptyWatchRow();
  ActionRegistry* actions_ = nullptr;
  PendingAnalysis pending_analysis_;
  WizardLauncher wizard_launcher_;
  void createStandardToolBar();
  void showDocumentTitle(QMdiSubWindow* sub);
  QMetaObject::Connection title_source_;
  int new_script_count_ = 0;
  bool closing_ = false;
};

}  // namespace vk::fe

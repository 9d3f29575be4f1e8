// The application object: settings, folders, run state, the callback channel
// and the engine loader. One instance for the program's life, made by main();
// the main frame gets it at start-up and every other window gets the
// WindowContext it builds, never the application itself.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "frontend/base/callback_messages.hpp"
#include "frontend/base/document_registry.hpp"
#include "frontend/base/run_controller.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/base/window_context.hpp"
#include "frontend/editor/autocomplete.hpp"
#include "frontend/editor/xml_transform.hpp"

namespace vk::fe {

class ActionRegistry;
class CMainFrame;
class CScintillaView;
class EngineBridge;
class VOSKBase;
class WorkspaceWindows;

class CVOSKETWApp : public QObject {
  Q_OBJECT
 public:
  explicit CVOSKETWApp(QObject* parent = nullptr);
  ~CVOSKETWApp() override;

  // Start-up: profile, folders, main frame, callback channel, engine. False
  // when the program is to end at once.
  bool InitInstance(const QStringList& arguments);
  // The exit code when start-up ended the program on purpose ($clean, $cleanx).
  int startupExitCode() const { return startup_exit_code_; }
  bool InstallRun = false;
  void ExitInstance();
  // Ends the program (documents offered for saving, engine stopped, frame
  // closed) and, with restart, starts it again with its arguments.
  void RestartApplication(bool restart);
  // How a restart starts the program (tests replace it).
  std::function<bool(const QString& program, const QStringList& arguments)> StartDetached;

  // The message with a do-not-show-again box: nothing while off is set; a
  // ticked box writes 1 to the profile value and sets off.
  void ShowMessageOnce(const QString& section, const QString& name, const QString& text, bool& off);
  // The "Open a File..." dialog: every chosen file is opened by its kind;
  // the first chosen path, or empty when cancelled.
  QString BrowseForFile();

  RunState& state() { return state_; }
  // What every window is given when it is made (from start-up on).
  WindowContext& windows() { return *windows_; }
  CVOSKMessages& messages() { return *messages_; }
  // Run control, commands and documents: what every window uses.
  RunController& run() { return *run_; }
  bool hasRunController() const { return run_ != nullptr; }
  ActionRegistry& actions();
  DocumentRegistry& documents() { return documents_; }
  // Commands, options and their descriptions for completion lists and call tips.
  const AutoCompleteDocument& autoComplete() const { return autocomplete_; }
  // The style sheet of the formatted output windows.
  const OutputStyleSheet& outputStyleSheet() const { return style_sheet_; }
  // Hands the output lines still on their way from the engine to the windows.
  void flushEngineOutput();
  Profile& profile() { return *profile_; }
  const Folders& folders() const { return folders_; }
  const OptionValues& options() const { return options_; }
  // The Options sheet changes the current values it shows.
  OptionValues& mutableOptions() { return options_; }
  CMainFrame* mainFrame() const { return frame_; }
  // The workspace, its pane and the Immediate pane; null until the windows exist.
  WorkspaceWindows* workspaceWindows() const;
  // The windows as the handlers and the documents see them (null before start-up).
  HostSink* host() const;

  void StartEngine();
  void StopEngine();
  void RestartEngine();
  void RequestStop() { messages_->RequestStop(); }
  // Handle of the current engine run (0 when none).
  int engineHandle() const;
  // Number of engines started so far.
  int engineStarts() const { return engine_starts_; }
  bool engineUnavailable() const { return engine_unavailable_; }
  // How many times the running engine has called the front end (0 without one).
  long engineRequestCount() const;

  // Renders a graph script beside itself; its title, empty when it has none
  // or when it could not be drawn (then the user has been told). Empty sizes
  // and a thickness of -1 take the current values.
  // A script the program did not write (trusted false) that runs commands
  // outside gnuplot is drawn only when the user agrees, once a script a run.
  QString RenderGraph(const QString& path, const QString& font_size = {},
                      const QString& picture_size = {}, int line_thickness = -1,
                      bool trusted = false);
  // Opens a file in the window of a kind ("Script: ", "Output: ", "Output:  ",
  // "GNUPlot" ...); nullptr when the kind has no window.
  QWidget* OpenDocumentByKind(const QString& title, const QString& kind, const QString& path);
  // File > Open, the command line, the desktop and the workspace's items: 1
  // when the file was opened.
  int OpenFileByExtension(const QString& path, bool workspace_item = false);
  // An entry of the recent-file list.
  void OpenRecentFile(const QString& path);

  QPointer<CScintillaView> RunningView;
  bool GraphRenderFailed = false;
  bool SkipNextRecentFile = false;
  // The next graph window shows a file the user opened (its own file).
  bool GraphOpenedFromFile = false;
  // What the next data window shows.
  QString PendingDataFile;
  bool NewGridIsMatrix = false;
  int EngineType = 4;  // 4 binary64, 5 binary128

 signals:
  void engineNotification(int message);

 private:
  void onLoaderNotification(int handle, int code);
  void OnEngineReturned();

  RunState state_;
  std::unique_ptr<Profile> profile_;
  std::unique_ptr<CVOSKMessages> messages_;
  std::unique_ptr<RunController> run_;
  DocumentRegistry documents_;
  std::unique_ptr<WindowContext> windows_;
  QPointer<QObject> workspace_windows_;  // a WorkspaceWindows, owned by the frame
  AutoCompleteDocument autocomplete_;
  OutputStyleSheet style_sheet_;
  void LoadStyleSheet();
  void LoadAutoComplete();
  std::unique_ptr<EngineBridge> bridge_;
  std::unique_ptr<VOSKBase> loader_;
  OptionValues options_;
  Folders folders_;
  CMainFrame* frame_ = nullptr;
  int engine_starts_ = 0;
  int startup_exit_code_ = 1;
  QStringList arguments_;
  void OpenFirstWindows(int outcome, bool no_autoload);
  bool engine_unavailable_ = false;
  // Scripts whose outside commands the user agreed to run.
  QStringList trusted_scripts_;
};

}  // namespace vk::fe

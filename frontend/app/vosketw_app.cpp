/*
 * Starts, runs and ends the program: it reads the profile and configuration, builds the frame and
 * the objects around it, starts the engine, then opens the first documents. Files from the command
 * line, the file dialog and the autoload go through OpenFileByExtension, which sets a few flags
 * that OpenDocumentByKind then reads. The engine runs on a worker thread whose notices are queued
 * to the UI thread and matched by session handle, so a notice from a replaced engine is dropped.
 * Stopping is cooperative, and a library is not unloaded while its thread is still running.
 */
#include "frontend/app/vosketw_app.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include "frontend/app/document_kinds.hpp"
#include "frontend/app/main_frame.hpp"
#include "frontend/app/start_windows.hpp"
#include "frontend/app/trace_log.hpp"
#include "frontend/app/version_check.hpp"
#include "frontend/app/welcome_dialog.hpp"
#include "frontend/app/workspace_windows.hpp"
#include "frontend/base/engine_host.hpp"
#include "frontend/base/file_types.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/data/grid_view.hpp"
#include "frontend/editor/child_frame.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/scintilla_view.hpp"
#include "frontend/editor/xml_stream_view.hpp"
#include "frontend/graphs/graph_render.hpp"
#include "frontend/graphs/graph_window.hpp"

namespace vk::fe {

CVOSKETWApp::CVOSKETWApp(QObject* parent) : QObject(parent) {
  profile_ = std::make_unique<Profile>();
}

// The order matters: the engine stops first, while the frame and bridge still exist. The state
// callbacks are cleared before the bridge goes, because on_input holds a plain pointer to it. The
// temporary folder goes last.
CVOSKETWApp::~CVOSKETWApp() {
  ExitInstance();
  // Windows closing with the frame find no frame to report to.
  CMainFrame* frame = frame_;
  // The callbacks set in InitInstance test this member, so it must be null before the frame starts
  // to come apart.
  frame_ = nullptr;
  delete frame;
  state_.on_input = nullptr;
  state_.on_change = nullptr;
  state_.on_engine_state = nullptr;
  bridge_.reset();
  if (!folders_.TempFolder.isEmpty()) QDir(folders_.TempFolder).removeRecursively();
}

// Returns false when the program is not to go on: after a clean-up switch, on configuration
// errors, or without a temporary folder. The later steps rely on the earlier ones, so keep their
// order.
bool CVOSKETWApp::InitInstance(const QStringList& arguments) {
  arguments_ = arguments;
  // Trace log: present but silent (level 0) unless raised.
  const QString logs = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                           .filePath("Quor/VOSKET11/Logs");
  SetTracePrefix(QDir(logs).filePath("VOSKETW11_").toStdString());
  SetTraceLevel(profile_->getInt("Debug", "TraceLevel", 0));
  // The folder can be made after the prefix is set, because the trace file is opened only when its
  // first line is written.
  if (profile_->getInt("Debug", "TraceLevel", 0) > 0) QDir().mkpath(logs);

  // The clean-up switches end the program before any window exists.
  for (const QString& a : arguments.mid(1)) {
    // "$cleanx" does the same as "$clean" but shows no message.
    const bool quiet = a.compare("$cleanx", Qt::CaseInsensitive) == 0;
    if (!quiet && a.compare("$clean", Qt::CaseInsensitive) != 0) continue;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QStringList failed =
        DeleteAllUserEntries(data, QFileInfo(profile_->fileName()).absolutePath());
    for (const QString& f : failed)
      TraceLog(40, "CVOSKETWApp::DeleteAllRegistryEntries() : Failed to delete " + f.toStdString() +
                       ".\n");
    if (!quiet)
      show_message(nullptr, failed.isEmpty() ? QMessageBox::Information : QMessageBox::Warning,
                   failed.isEmpty() ? QString("All VOSKET registry entries have been deleted.")
                                    : "Unable to delete:\n" + failed.join('\n'));
    // A clean-up counts as success, whatever could not be deleted.
    startup_exit_code_ = 0;
    return false;
  }

  // Stays 1 unless a file is named on the command line, which makes it 2 further down.
  state_.StartupMode = 1;
  state_.DefaultOutputMode = 1;
  options_ = LoadOptionValues(*profile_, state_.DefaultOutputMode);
  state_.HideGraph = options_.HideGraph;
  EngineType = UseQuadPrecision(*profile_);

  // Folders of the run.
  folders_.ProgramFolder = QCoreApplication::applicationDirPath() + '/';
  const QString files = profile_->getString("Options\\Paths", "UserDefinedFilesPath");
  const QString procs = profile_->getString("Options\\Paths", "UserDefinedProceduresPath");
  // The folder paths are kept with a final slash, so that a file name can be put right behind
  // them.
  if (!files.isEmpty()) folders_.UserFilesPath = files.endsWith('/') ? files : files + '/';
  if (!procs.isEmpty()) folders_.UserProceduresPath = procs.endsWith('/') ? procs : procs + '/';
  QStringList config_errors;
  QString temp_base;
  // Only the first candidate that exists is read; the loop ends with it.
  for (const QString& candidate : config_file_candidates(folders_.ProgramFolder)) {
    if (!QFileInfo::exists(candidate)) continue;
    ConfigSettings cfg = ReadConfigFile(candidate);
    config_errors = cfg.errors;
    // The user's own folder wins over the configured one, unless the configuration resets the
    // user's settings.
    if (!cfg.files_path.isEmpty() && (files.isEmpty() || cfg.reset_user))
      folders_.UserFilesPath = cfg.files_path + '/';
    if (!cfg.procedures_path.isEmpty() && (procs.isEmpty() || cfg.reset_user))
      folders_.UserProceduresPath = cfg.procedures_path + '/';
    temp_base = cfg.temp_folder;
    // The user's paths were read above, before the profile is emptied here.
    if (cfg.reset_user) profile_->removeAll();
    break;
  }
  // A folder of this instance only, so two programs never run each other's scripts.
  folders_.TempFolder = make_private_temp_folder(temp_base);

  LoadAutoComplete();
  if (profile_->getInt("Options\\Other", "NotRegisterFileExtns", 9999) != 1)
    RegisterFileTypes(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                      QCoreApplication::applicationFilePath());
  // The frame comes first, as the messages object needs it, the run controller needs the messages,
  // and the window context needs both the controller and the frame.
  frame_ = new CMainFrame(*this);
  LoadStyleSheet();
  messages_ = std::make_unique<CVOSKMessages>(state_, *frame_);
  run_ = std::make_unique<RunController>(state_, *messages_);
  run_->startUp(static_cast<OutputMode>(options_.OutputMode));
  windows_.reset(new WindowContext{*run_, frame_->actions(), documents_, *frame_, *profile_,
                                   folders_, options_, autocomplete_, style_sheet_, RunningView});
  workspace_windows_ = new WorkspaceWindows(*this, *frame_);
  // The frame is tested on each call because the destructor clears it before the windows are gone.
  run_->on_status = [this](const std::string& text) {
    if (frame_) frame_->setEngineStatus(QString::fromStdString(text));
  };
  state_.on_change = [this] {
    if (frame_) frame_->scheduleCommandUpdate();
  };
  state_.on_engine_state = [this](EngineState) {
    if (!frame_) return;
    frame_->setEngineStatus(QString());
    frame_->engineBecameIdle();
  };
  bridge_ = std::make_unique<EngineBridge>(*messages_);
  // Captures the bridge itself and not this object, so the callback must be cleared before the
  // bridge is destroyed or replaced.
  state_.on_input = [bridge = bridge_.get()] { bridge->wake(); };
  const QByteArray geometry =
      QByteArray::fromBase64(profile_->getString("Settings", "WindowGeometry").toLatin1());
  // The first start fills the screen; later ones keep the user's placement.
  if (geometry.isEmpty() || !frame_->restoreGeometry(geometry))
    frame_->showMaximized();
  else
    frame_->show();
  // This has to be known before the first demonstration and the first windows are decided, since
  // both depend on it.
  for (const QString& a : arguments.mid(1))
    if (a.compare("$install", Qt::CaseInsensitive) == 0) InstallRun = true;
  if (InstallRun) {
    frame_->raise();
    frame_->activateWindow();
  }

  // Errors found while reading the configuration waited until now, when there is a frame to show
  // them over.
  for (const QString& e : config_errors) show_message(frame_, QMessageBox::Critical, e);
  if (!config_errors.isEmpty()) return false;
  if (folders_.TempFolder.isEmpty()) {
    show_message(frame_, QMessageBox::Critical,
                 "There is no temporary folder for this user.  VOSKET cannot continue.");
    return false;
  }

  // Load problems are reported through the event queue, so they are not handled inside this call.
  StartEngine();

  // The first start shows the introduction demonstration, when installed.
  const QString demo = QDir(folders_.ProgramFolder).filePath("Demo/Demo.vkw");
  if (RunsFirstDemo(profile_->getInt("Options\\Other", "RunDemo", 0), state_.StartupMode,
                    InstallRun, QFileInfo::exists(demo))) {
    frame_->OnDemoIntroduction();
    // A value other than 0 keeps the demonstration from running at the next start.
    profile_->setInt("Options\\Other", "RunDemo", 1);
  }

  // The files named on the command line.
  StartOutcome outcome = StartOutcome::None;
  bool no_autoload = false;  // a workspace named on the command line replaces it
  for (const QString& argument : arguments.mid(1)) {
    // Switches begin with a dollar sign and are not files.
    if (argument.startsWith('$')) continue;
    // A name relative to the current folder is opened, and kept in Recent
    // Files, by its whole path.
    const QString a =
        QFileInfo::exists(argument) ? QFileInfo(argument).absoluteFilePath() : argument;
    state_.StartupMode = 2;
    const bool workspace = ClassOfFile(a) == FileClass::Workspace;
    // Set before the file is opened, so a named workspace that fails to open still replaces the
    // autoload.
    if (workspace) no_autoload = true;
    // A workspace outweighs documents in either order: a script followed by a workspace gives
    // Workspace, and so does a workspace followed by a script. Files that fail to open leave the
    // outcome as it was.
    if (OpenFileByExtension(a))
      outcome = workspace ? StartOutcome::Workspace
                          : (outcome == StartOutcome::None ? StartOutcome::Document : outcome);
  }
  // Modes 4 and 5 skip the first windows just as they skip the first demonstration.
  if (state_.StartupMode != 4 && state_.StartupMode != 5)
    OpenFirstWindows(int(outcome), no_autoload);
  // The panes, as the user last chose.
  frame_->ShowViewerPanes(profile_->getInt("Options\\Environment", "VerticalPanels", 0) != 1);
  frame_->ShowDebugPanes(profile_->getInt("Options\\Environment", "HorizontalPanels", 0) != 1);

  // The version check runs in the background, only when a host is configured.
  auto* check = new VersionCheck(this);
  connect(check, &VersionCheck::checked, this, [this](VersionInfo v) {
    if (frame_) frame_->setLatestVersion(v.major, v.minor, v.sub_minor);
  });
  // The result is not needed: without a usable host nothing is sent and the signal never comes.
  check->start(profile_->getString("Options\\Other", "VersionHost"));
  return true;
}

// Carries out the plans of PlanAutoload and PlanFirstWindows, asking the latter again as more
// becomes known. Autoload counts as 0 when a workspace was named on the command line.
void CVOSKETWApp::OpenFirstWindows(int outcome_value, bool no_autoload) {
  const auto outcome = static_cast<StartOutcome>(outcome_value);
  const int autoload = no_autoload ? 0 : profile_->getInt("Options\\Environment", "Autoload", 0);
  const QString path = profile_->getString("Options\\Environment", "AutoloadPath");
  const AutoloadPlan plan = PlanAutoload(autoload, path, QFileInfo::exists(path));
  if (plan.show_panes) {
    frame_->ShowDebugPanes(true);
    frame_->ShowViewerPanes(true);
  }
  if (plan.missing_message)
    show_message(frame_, QMessageBox::Warning, kAutoloadFailed,
                 QMessageBox::Ok | QMessageBox::Cancel);
  // A workspace that does not open leaves the start to go on as without one.
  if (!plan.open.isEmpty() && OpenFileByExtension(plan.open)) return;
  // Reached with stop set and no path when Autoload is neither 0 nor 1: no windows are opened.
  if (plan.open.isEmpty() && plan.stop) return;

  // This first question only finds out whether the welcome dialog is due; the window mode plays no
  // part in that.
  FirstWindows windows = PlanFirstWindows(outcome, false, false, InstallRun, 0);
  if (windows == FirstWindows::Welcome) {
    const bool taken = frame_->OnShowWelcome() != CWelcome1::None;
    // Asked again with the user's choice: a start taken in the dialog gives Nothing, as its
    // windows are already there.
    windows = PlanFirstWindows(outcome, true, taken, InstallRun, 0);
  }
  if (windows == FirstWindows::Nothing) return;
  int window_mode = profile_->getInt("Options\\Environment", "WindowMode", 0);
  const int window_posn = profile_->getInt("Options\\Environment", "WindowPosn", 0);
  // After "$install" the start is a script with its output, and this mode is also what gets saved
  // at the end.
  if (InstallRun) window_mode = 0;
  // The last question, now with the real window mode, chooses between console and script.
  windows = PlanFirstWindows(outcome, true, false, InstallRun, window_mode);
  if (windows == FirstWindows::Console) {
    RunningView = nullptr;
    frame_->OnConsoleSession();
  } else {
    // A new script with its output window beside it, of the current kind.
    CChildFrame* script = frame_->OnFileNewScript();
    if (state_.OutputMode == OutputMode::Formatted) {
      script->OpenFormattedOutputWindow();
    } else {
      script->OpenOutputWindow();
    }
    RunningView = nullptr;
    // The output window was opened after the script, so the script is brought back to the front
    // before any tiling.
    documents_.activate(script);
    if (window_posn == 1) actions().trigger(cmd::TileVertically);
    if (window_posn == 2) actions().trigger(cmd::TileHorizontally);
    run_->clearPendingAction();
  }
  profile_->setInt("Options\\Environment", "WindowMode", window_mode);
  profile_->setInt("Options\\Environment", "WindowPosn", window_posn);
}

// The run is shut down before the new program starts, and the frame ends last. Without a frame
// there is nothing to end and the call does nothing.
void CVOSKETWApp::RestartApplication(bool restart) {
  if (!frame_) return;
  run_->shutDown();
  if (restart) {
    // The program itself, with the arguments it was started with.
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList args = arguments_.mid(1);
    // When this function is set it starts the program in place of QProcess.
    if (StartDetached)
      StartDetached(program, args);
    else
      QProcess::startDetached(program, args);
  }
  frame_->EndProgram();
}

// The flag is both read and written: once the user turns the message off, the flag stops it in the
// caller and the profile value stops it in later runs.
void CVOSKETWApp::ShowMessageOnce(const QString& section, const QString& name, const QString& text,
                                  bool& off) {
  if (off) return;
  QApplication::beep();
  if (show_message_once(frame_, text)) {
    profile_->setInt(section, name, 1);
    off = true;
  }
}

// Opens each chosen file and returns the first name, whether or not that file opened; an empty
// string means the dialog was cancelled.
QString CVOSKETWApp::BrowseForFile() {
  const QStringList paths = QFileDialog::getOpenFileNames(
      frame_, "Open a File...", folders_.GetWorkingFolder(QString()),
      tr("VOSKET Files (*.vka *.vkz *.prc *.proc *.pro *.out *.gnu *.vkd *.dat *.txt *.dta *.csv "
         "*.prn *.mtx *.xls *.xlsx *.xlsm);;VOSKET Script (*.vka *.vkz *.prc *.proc *.pro);;VOSKET "
         "Output (*.out);;VOSKET Data (*.vkd *.dat *.txt *.dta *.csv *.prn);;VOSKET Matrix "
         "(*.mtx);;VOSKET Graph (*.gnu);;Spreadsheets (*.xls *.xlsx *.xlsm);;All files (*)"));
  for (const QString& p : paths) OpenFileByExtension(p);
  return paths.isEmpty() ? QString() : paths.front();
}

// May run when InitInstance ended early or when the engine is already stopped: both steps are
// guarded against missing objects.
void CVOSKETWApp::ExitInstance() {
  if (run_) run_->shutDown();
  StopEngine();
}

void CVOSKETWApp::LoadAutoComplete() {
  // The program's own AutoComplete.xml, else the user's copy, written from
  // the command and option tables when there is none yet.
  const QString own = QDir(folders_.ProgramFolder).filePath("AutoComplete.xml");
  // A file that exists but does not load falls through to the next source.
  if (QFileInfo::exists(own) && autocomplete_.Load(own)) return;
  const QString dir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                          .filePath("Quor/VOSKET11");
  const QString user = QDir(dir).filePath("AutoComplete.xml");
  if (QFileInfo::exists(user) && autocomplete_.Load(user)) return;
  autocomplete_ = AutoCompleteDocument::FromWordTables();
  QDir().mkpath(dir);
  // Saved so that the next start finds the user's copy and need not build it again.
  autocomplete_.Save(user);
}

void CVOSKETWApp::LoadStyleSheet() {
  // The style sheet beside the program, else the program's own copy.
  const QString own = QDir(folders_.ProgramFolder).filePath("VOSKETX.xsl");
  if (QFileInfo::exists(own)) {
    // A sheet that fails to load gives a warning and then the built-in one, so output can still be
    // shown.
    if (style_sheet_.Load(own.toStdString())) return;
    show_message(frame_, QMessageBox::Warning, "XSL Document FAILED to load!");
  }
  style_sheet_.LoadFromText(OutputStyleSheet::BuiltIn());
}

// Draws the script and returns the graph's title. An empty size and a thickness of -1 stand for
// the current options. Failure is told by GraphRenderFailed, which OpenDocumentByKind reads; an
// empty title alone does not prove it.
QString CVOSKETWApp::RenderGraph(const QString& path, const QString& font_size,
                                 const QString& picture_size, int line_thickness, bool trusted) {
  GraphRenderRequest r;
  r.script = path;
  r.temp_folder = folders_.TempFolder;
  r.font_size = font_size.isEmpty() ? options_.CurrentGraphFontSize : font_size;
  r.picture_size = picture_size.isEmpty() ? options_.CurrentGraphSize : picture_size;
  r.line_thickness = line_thickness == -1 ? options_.DefaultLineThickness : line_thickness;
  r.background = options_.GraphBackgroundColour;
  r.area = options_.GraphAreaColour;
  const QString canonical = QFileInfo(path).absoluteFilePath();
  // Consent is remembered by absolute path, so the same file reached by a relative name is not
  // asked about again.
  r.trusted = trusted || trusted_scripts_.contains(canonical);
  GraphRenderResult result = RenderGnuplotScript(r);
  // Failure together with a list of commands means the script was held back for the user's answer;
  // other failures go on to the message below.
  if (result.failed && !result.shell_escapes.isEmpty()) {
    // A script from outside that reaches beyond gnuplot: ask before it runs.
    const auto answer = show_message(
        frame_, QMessageBox::Question,
        tr("The graph file '%1' runs commands outside gnuplot:\n\n%2\n\nOnly draw graphs from "
           "sources you trust.  Draw this graph?")
            .arg(QFileInfo(path).fileName(), result.shell_escapes.join("\n")),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
      GraphRenderFailed = true;
      return {};
    }
    trusted_scripts_ << canonical;
    r.trusted = true;
    // The second render replaces the first result, so the checks below judge only this one.
    result = RenderGnuplotScript(r);
  }
  // The sizes used become the current ones for the next graph that names none, even if this render
  // failed.
  options_.CurrentGraphSize = r.picture_size;
  options_.CurrentGraphFontSize = r.font_size;
  GraphRenderFailed = result.failed;
  if (result.failed) {
    TraceLog(10, "RenderGraph: " + result.error.toStdString() + "\n");
    show_message(frame_, QMessageBox::Warning,
                 QString("The graph file '%1' could not be (re)created.  This can occur for any of "
                         "the following reasons: \r\n\r\n * Invalid options\r\n * Source or "
                         "data files are missing\r\n * The required data format doesn't match "
                         "the current data\r\n * Incorrect sample size\r\n * General file "
                         "system error\r\n\r\nTo revert to your previous graph, click Cancel.")
                     .arg(QFileInfo(path).fileName()));
    return {};
  }
  return result.title;
}

// Makes a window of the given kind, loads the path and brings it to the front. The window has to
// exist before the file can be loaded, so on failure its parent frame is closed again and null is
// returned. An unknown kind also gives null.
QWidget* CVOSKETWApp::OpenDocumentByKind(const QString& title, const QString& kind,
                                         const QString& path) {
  if (!frame_) return nullptr;
  QWidget* opened = nullptr;
  if (kind == kKindScript) {
    auto* child = frame_->OpenScript(path);
    opened = child;
  } else if (kind == kKindFormattedOutput) {
    auto* view = frame_->NewFormattedOutputWindow();
    if (!view->OnOpenDocument(path)) {
      view->parentWidget()->close();
      return nullptr;
    }
    view->setTitle(title);
    opened = view;
  } else if (kind == kKindTextOutput) {
    auto* view = frame_->NewTextOutputWindow();
    if (!view->OnOpenDocument(path)) {
      view->parentWidget()->close();
      return nullptr;
    }
    view->setTitle(title);
    opened = view;
  } else if (kind == kKindGraph) {
    // The renderer has said why the last render failed; no window then.
    if (GraphRenderFailed) {
      // Cleared on this path too, so the mark does not stick to the next graph.
      GraphOpenedFromFile = false;
      return nullptr;
    }
    auto* view = frame_->NewGraphWindow();
    // The flag serves one graph only: it is copied and cleared before loading, so a failed load
    // cannot leave it set.
    const bool own_file = GraphOpenedFromFile;
    GraphOpenedFromFile = false;
    if (!view->OnOpenDocument(path, own_file)) {
      show_message(frame_, QMessageBox::NoIcon, "Failed to load Image: " + view->picturePath());
      view->parentWidget()->close();
      return nullptr;
    }
    view->setTitle(title);
    opened = view;
  } else if (kind == kKindData) {
    auto* view = frame_->NewGridWindow();
    if (!view->OnOpenDocument(path, NewGridIsMatrix)) {
      // A cancelled sheet choice leaves no message.
      if (!view->error().isEmpty()) show_message(frame_, QMessageBox::Warning, view->error());
      view->parentWidget()->close();
      return nullptr;
    }
    view->setTitle(title);
    opened = view;
  }
  if (opened) documents_.activate(opened);
  return opened;
}

// Null until InitInstance has made the object, so callers test the result.
WorkspaceWindows* CVOSKETWApp::workspaceWindows() const {
  return static_cast<WorkspaceWindows*>(workspace_windows_.data());
}

// Returns 1 when something was opened and 0 otherwise. DecideOpen chooses the action; workspaces
// and old projects leave early, and the rest goes on to OpenDocumentByKind and the Recent Files
// list.
int CVOSKETWApp::OpenFileByExtension(const QString& path, bool workspace_item) {
  const OpenDecision d = DecideOpen(path, workspace_item);
  switch (d.action) {
    case OpenDecision::Refuse:
      // The icon depends on how the message begins, so a change to the words "Can't" in DecideOpen
      // changes it too.
      show_message(frame_,
                   d.message.startsWith("Can't") ? QMessageBox::Critical : QMessageBox::NoIcon,
                   d.message);
      return 0;
    case OpenDecision::OpenWorkspace:
      return workspaceWindows() && workspaceWindows()->openWorkspace(path) ? 1 : 0;
    case OpenDecision::ConvertProject:
      // An old project becomes a workspace beside it, which then opens.
      return workspaceWindows() && workspaceWindows()->convertOldProject(path) ? 1 : 0;
    case OpenDecision::OpenKind:
      break;
  }
  if (d.output_in_script) {
    // The stored value makes the notice about output kept in a script file appear only until the
    // user turns it off.
    bool off = profile_->getInt("Options\\Other", "VkaExtnMessage", 0) != 0;
    ShowMessageOnce("Options\\Other", "VkaExtnMessage", d.message, off);
  }
  QString title = d.title;
  if (d.kind == kKindData) {
    // Both must be set before the window is opened: the matrix flag is read when the grid loads
    // its file.
    PendingDataFile = path;
    NewGridIsMatrix = d.matrix;
  }
  if (d.kind == kKindGraph) {
    // The graph is drawn first because opening it relies on GraphRenderFailed, which this call
    // sets afresh.
    RenderGraph(path);
    GraphOpenedFromFile = true;
  }
  if (!OpenDocumentByKind(title, d.kind, path)) return 0;
  // The skip flag holds for one successful open and is then cleared.
  if (!SkipNextRecentFile) AddToRecentFileList(*profile_, path);
  SkipNextRecentFile = false;
  return 1;
}

// Handles only documents that open in a window of their own kind; after a refusal, or for a
// workspace or project, no window is opened here.
void CVOSKETWApp::OpenRecentFile(const QString& path) {
  const OpenDecision d = DecideOpenRecent(path);
  if (d.action == OpenDecision::Refuse) {
    show_message(frame_, QMessageBox::Critical, d.message);
    return;
  }
  if (d.action != OpenDecision::OpenKind) return;
  QString title = d.title;
  if (d.kind == kKindData) {
    PendingDataFile = path;
    NewGridIsMatrix = d.matrix;
  }
  if (d.kind == kKindGraph) {
    // Unlike OpenFileByExtension, this takes the window title from the rendered graph.
    title = RenderGraph(path);
    GraphOpenedFromFile = true;
  }
  if (OpenDocumentByKind(title, d.kind, path)) AddToRecentFileList(*profile_, path);
}

// Needs the frame, so it must not be called before InitInstance has made it or after the
// destructor has cleared it.
ActionRegistry& CVOSKETWApp::actions() { return frame_->actions(); }

HostSink* CVOSKETWApp::host() const { return frame_; }

void CVOSKETWApp::flushEngineOutput() {
  if (bridge_) bridge_->flushLines();
}

// Gives 0 when there is no engine.
int CVOSKETWApp::engineHandle() const { return loader_ ? loader_->handle() : 0; }

// Opens a bridge session and gives its handle to the new loader, so that requests and notices can
// be matched to this engine. Without a bridge it does nothing. StopEngine must have dealt with the
// previous loader first.
void CVOSKETWApp::StartEngine() {
  if (!bridge_) return;
  const std::int32_t handle = bridge_->openSession();
  // The notice may arrive after this object is gone; the guarded pointer is tested on the UI
  // thread before use.
  QPointer<CVOSKETWApp> self(this);
  auto notify = [self, handle](int code) {
    // Posted, never sent: the worker thread must not wait for the UI thread here.
    QMetaObject::invokeMethod(
        qApp,
        [self, handle, code] {
          if (self) self->onLoaderNotification(handle, code);
        },
        Qt::QueuedConnection);
  };
  engine_unavailable_ = false;
  if (EngineType == 4)
    loader_ = std::make_unique<IntelDouble>(notify, handle);
  else
    loader_ = std::make_unique<IntelQuad>(notify, handle);
  // Counts attempts, including those that find no library or entry point.
  ++engine_starts_;
  if (!loader_->hasLibrary() || !loader_->hasEntry()) return;  // reported by the notification
  loader_->Start();
}

// Ends the engine and its session, or gives the thread up if it will not stop. In both cases
// loader_ is empty afterwards, so a new engine can be started.
void CVOSKETWApp::StopEngine() {
  if (!loader_) return;
  const std::int32_t handle = loader_->handle();
  if (loader_->running()) {
    // Cooperative stop: the engine's next request ends its run. Give it a
    // moment, answering nothing from the UI (the bridge answers for it).
    bridge_->retire(handle);
    // Waits at most 200 times 10 ms, about two seconds, and the UI stands still meanwhile.
    for (int i = 0; i < 200 && loader_->running(); ++i) QThread::msleep(10);
  }
  const bool still_running = loader_->Stop();
  if (still_running) {
    // The engine is busy in a computation that does not poll: leave its thread
    // and library alone (they end with the process).
    loader_.release();
    // The session is left retired and not closed, as its thread is still running.
    return;
  }
  // The loader goes before its session is closed, so no engine is left to use the handle.
  loader_.reset();
  if (bridge_) bridge_->closeSession(handle);
}

// Gives 0 when there is no bridge or engine.
long CVOSKETWApp::engineRequestCount() const {
  return bridge_ && loader_ ? bridge_->requestCount(loader_->handle()) : 0;
}

// Replaces the engine at once if it is idle. A running one is only retired here, and the change is
// completed when its return is notified.
void CVOSKETWApp::RestartEngine() {
  run_->engineRestarting();
  if (loader_ && loader_->running()) {
    // The fresh engine starts when this one has returned from its entry
    // (OnEngineReturned): a library is never unloaded under a running request.
    bridge_->retire(loader_->handle());
    return;
  }
  StopEngine();
  StartEngine();
}

// Runs on the UI thread. The signal goes out for every notice, but the handle test then drops
// those of an engine that has already been replaced.
void CVOSKETWApp::onLoaderNotification(int handle, int code) {
  emit engineNotification(WM_ENGINE_LOADFAILED + code);
  if (!loader_ || loader_->handle() != handle || !frame_) return;
  switch (code) {
    case 0:
      frame_->OnEngineLoadFailed();
      break;
    case 1:
      frame_->OnEngineEntryMissing();
      break;
    case 3:
      OnEngineReturned();
      break;
    case 4:
      // The loader is stopped before the frame is told, so whatever the frame does next finds no
      // failed engine in place.
      StopEngine();
      frame_->OnEngineException();
      break;
    default:
      break;
  }
}

void CVOSKETWApp::OnEngineReturned() {
  // Must be read before StopEngine, which drops the loader and closes the session that holds the
  // count.
  const long spoke = bridge_->requestCount(loader_->handle());
  StopEngine();
  // A shutdown wants no new engine.
  if (state_.EngineState == EngineState::ShuttingDown) return;
  // Starting again here would only repeat the same return without end, so the engine is marked
  // unavailable instead.
  if (spoke == 0) {
    // The library returned without one request: it has no windowed mode.
    engine_unavailable_ = true;
    frame_->setEngineStatus(tr("No engine"));
    return;
  }
  // A returned engine (STOP, EXIT, a hard stop or a replaced engine) is
  // followed by a freshly loaded one.
  run_->engineRestarting();
  StartEngine();
}

}  // namespace vk::fe

/*
 * Runs the script of one editor window in the engine: whole, step by step, up to the caret, or
 * line by line as it is typed. Script text passes through prepare() and then to the RunController,
 * as one file for a full run and as direct input for steps; lines typed in talk mode are queued as
 * they stand. StepLine holds the zero-based line last stepped, or -1 when the next step starts
 * from the top, and ctx_.RunningView names the editor that markers, stops and output belong to.
 * The commands first try to resume a held run and save if asked to, before they begin a new mode.
 */
#include "frontend/editor/child_frame.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "frontend/base/action_registry.hpp"
#include "frontend/base/document_registry.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/base/run_controller.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/base/utility.hpp"
#include "frontend/base/window_context.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/scintilla_view.hpp"
#include "frontend/editor/script_run.hpp"
#include "frontend/editor/xml_stream_view.hpp"

namespace vk::fe {

namespace {
const char* const kBreakpointWarning =
    "Breakpoints cannot be placed on blank lines, comments, continued lines or data used with "
    "inline READ statements.  Breakpoint has been removed on line %1.  Execution will continue as "
    "normal";
const char* const kConsoleOpenRun =
    "There is an active Console session open.  Please close this session before running any batch "
    "commands";
const char* const kConsoleOpenStep =
    "There is an active Console session open.  Please close this session before running any "
    "commands";

// Takes off all trailing CR and LF characters, so callers can add their own line end or find the
// end of the line's text.
std::string without_line_end(QString s) {
  while (s.endsWith('\n') || s.endsWith('\r')) s.chop(1);
  return s.toStdString();
}
}  // namespace

CChildFrame::CChildFrame(WindowContext& context, QWidget* parent) : QWidget(parent), ctx_(context) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  toolbar_ = new QToolBar(this);
  toolbar_->setIconSize(QSize(16, 16));
  toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The buttons are the program's commands: their keys work from the editor
  // and their state follows the run state, as in the Run menu.
  ActionRegistry& a = ctx_.actions;
  // A zero only fills a group up to three entries and is skipped below.
  const int groups[][3] = {{cmd::Run, cmd::Stop, 0},
                           {cmd::StepInto, cmd::RunToCursor, cmd::StepOverToCursor},
                           {cmd::ToggleBreakpoint, cmd::RemoveAllBreakpoints, 0},
                           {cmd::TalkMode, cmd::UseFormattedOutput, 0},
                           {cmd::EditFind, cmd::EditReplace, 0}};
  for (const auto& group : groups) {
    if (!toolbar_->actions().isEmpty()) toolbar_->addSeparator();
    for (int id : group)
      if (id && a.action(id)) toolbar_->addAction(a.action(id));
  }
  // These three show their text beside the icon. An action that got no button gives a null widget,
  // which the cast passes on and the test skips.
  for (int id : {cmd::Run, cmd::Stop, cmd::TalkMode})
    if (auto* b = qobject_cast<QToolButton*>(toolbar_->widgetForAction(a.action(id))))
      b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  layout->addWidget(toolbar_);
  view_ = new CScintillaView(&ctx_, this);
  layout->addWidget(view_);
  setFocusProxy(view_);
  connect(view_, &QsciScintilla::SCN_CHARADDED, this, &CChildFrame::OnCharAdded);
  connect(view_, &CScintillaView::searchReport, this, [this](const QString& text) {
    if (auto* main = qobject_cast<QMainWindow*>(window()))
      main->statusBar()->showMessage(text, 10000);
  });
  // Inside the MDI area the frame is the child of a subwindow, which needs the title set as well.
  connect(view_, &CScintillaView::titleChanged, this, [this](const QString& t) {
    setWindowTitle(t);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->setWindowTitle(t);
  });
}

// Drops the modified mark and all up to the last colon: "Command: demo.txt*" becomes "demo.txt".
QString CChildFrame::shortTitle() const {
  QString t = view_->title();
  if (t.endsWith('*')) t.chop(1);
  return t.section(':', -1).trimmed();
}

// True means the run may go on: either the profile does not ask for saving, or the save succeeded.
bool CChildFrame::saveOnRun() {
  return ctx_.profile.getInt("Options\\Editor", "SaveOnRun", 0) != 1 || view_->Save();
}

// The editor keeps its output window for later runs, and a new one is opened only while it has
// none. Callers must test for null, which means that no window could be opened.
CVOSKETWOutView* CChildFrame::OpenOutputWindow() {
  ctx_.RunningView = view_;
  ctx_.run.showOutputAs(OutputMode::Text);
  if (!view_->TextOutputView) {
    auto* out = qobject_cast<CVOSKETWOutView*>(ctx_.documents.open(DocumentKind::TextOutput));
    if (!out) return nullptr;
    out->setTitle("Output:  " + shortTitle());
    view_->TextOutputView = out;
  }
  return view_->TextOutputView;
}

CXMLStreamView* CChildFrame::OpenFormattedOutputWindow() {
  ctx_.RunningView = view_;
  if (!view_->FormattedOutputView) {
    auto* out = qobject_cast<CXMLStreamView*>(ctx_.documents.open(DocumentKind::FormattedOutput));
    if (!out) return nullptr;
    out->setTitle("Output: " + shortTitle());
    view_->FormattedOutputView = out;
  }
  return view_->FormattedOutputView;
}

// Makes engine text from the lines first up to, but not including, end, both counted from zero.
// The breakpoint tags are handed to PrepareScript and then written back to the view, so text, tags
// and markers stay in step.
PreparedScript CChildFrame::prepare(int first, int end, bool startup) {
  RunFolders folders;
  folders.working = ctx_.folders.GetWorkingFolder(view_->path()).toStdString();
  folders.procedures = ctx_.folders.GetProcedureFolder(view_->path()).toStdString();
  if (first == 0 || startup) folders.auto_read = ctx_.run.autoReadLines();
  const auto lines = view_->scriptLines();
  std::string tags = view_->breakpointTags();
  PreparedScript prepared = PrepareScript(lines, first, end, startup, tags, folders);
  view_->setBreakpointTags(tags);
  // Removed breakpoints are reported counting from one, markers count from zero.
  for (int line : prepared.removed_breakpoints) {
    view_->markerDelete(line - 1, CScintillaView::kBreakpoint);
    if (!ctx_.options.BreakpointWarningOff) {
      QApplication::beep();
      show_message(this, QMessageBox::Warning, QString(kBreakpointWarning).arg(line));
    }
  }
  return prepared;
}

// Takes a zero-based line. Old marks go first, so one line at a time is shown as current.
void CChildFrame::showCurrentLine(int line) {
  view_->markerDeleteAll(CScintillaView::kCurrentLine);
  view_->markerDeleteAll(CScintillaView::kMessageLine);
  view_->markerAdd(line, CScintillaView::kCurrentLine);
  view_->ensureLineVisible(line);
}

void CChildFrame::startMessages() {
  ctx_.host.clearMessages();
  ctx_.host.addMessageRow(
      -1, "",
      "-------------------" + view_->title().toStdString() + " - Executing-------------------");
}

// The checks run from cheap to final: a held run is only resumed, an open console refuses the run,
// a failed save ends it, and a busy engine ignores it. Nothing is written or cleared in the output
// before all of them pass.
void CChildFrame::OnRun() {
  auto& st = ctx_.run.state();
  RunController& run = ctx_.run;
  ctx_.RunningView = view_;
  view_->markerDeleteAll(CScintillaView::kCurrentLine);
  view_->markerDeleteAll(CScintillaView::kBreakStop);
  view_->markerDeleteAll(CScintillaView::kMessageLine);
  if (run.resumeIfHeld()) return;
  if (st.PendingAction == PendingAction::ConsoleOpen) {
    show_message(this, QMessageBox::Warning, kConsoleOpenRun);
    return;
  }
  if (!saveOnRun()) return;
  if (st.EngineState != EngineState::Idle) return;
  run.begin(RunMode::Run);

  const auto prepared = prepare(0, view_->lines(), true);
  const QString run_file = ctx_.folders.TempFolder + "vkcmd.tmp";
  const QByteArray text = QByteArray::fromStdString(prepared.text);
  // A first failure may mean that the file is still held open. The run is stopped, a second is
  // allowed for the file to be released, and the write is tried once more before giving up.
  if (!WriteTextFile(run_file, text)) {
    OnStop();
    QThread::msleep(1000);
    if (!WriteTextFile(run_file, text)) {
      show_message(this, QMessageBox::Critical,
                   "File access error writing to 'vkcmd.tmp'  - file is already open.  Execution "
                   "cannot continue.  Please restart VOSKET.");
      return;
    }
  }
  ctx_.host.runStarting();
  QWidget* shown = nullptr;
  if (st.OutputMode == OutputMode::Formatted) {
    auto* out = OpenFormattedOutputWindow();
    if (!out) return;
    startMessages();
    out->Clear();
    shown = out;
  } else {
    auto* out = OpenOutputWindow();
    if (!out) return;
    startMessages();
    out->OnClearAll();
    shown = out;
  }
  ctx_.documents.activate(shown);  // the output window comes to the front
  run.resetCounts();
  // The next step after a full run starts again from the first line.
  StepLine = -1;
  // The engine gets this single line and reads the prepared script from the file itself.
  run.sendLine("=?file input " + run_file.toStdString() + "   ");
}

// Works on ctx_.RunningView, which may be another editor than this one or null. Stepping and talk
// mode also call it to clear the ground before they begin.
void CChildFrame::OnStop() {
  // Where the run stands: the line of the step, or the line last reported.
  int line = 0;
  // The result counts from one: StepLine 4 gives 5. A reported tag has one leading character
  // before its number, so "x12" gives 12.
  if (StepLine >= 0) {
    line = StepLine + 1;
  } else if (!ctx_.run.state().CurrentLineTag.empty()) {
    line = std::atoi(ctx_.run.state().CurrentLineTag.c_str() + 1);
  }
  if (auto* v = ctx_.RunningView.data()) {
    v->markerDeleteAll(CScintillaView::kCurrentLine);
    v->markerDeleteAll(CScintillaView::kBreakStop);
    v->markerDeleteAll(CScintillaView::kMessageLine);
    int l, index;
    v->getCursorPosition(&l, &index);
    // Setting the caret where it already stands drops any selection and scrolls it into view.
    v->setCursorPosition(l, index);
  }
  StepLine = -1;
  // Between steps the engine waits for the next line and never sees a stop
  // request, so the steps taken would leave their variables and settings
  // behind: the engine starts afresh, as a script's own STOP makes it do.
  const bool between_steps = ctx_.run.phase() == RunPhase::BetweenSteps;
  // The phase was read above because stop() may change it.
  ctx_.run.stop(line);
  if (between_steps) ctx_.host.restartEngine();
  ctx_.host.showMessagesPane();
}

// Sends the next command to the engine and leaves StepLine on its last line. The first call of a
// series stops what is left of an earlier run and resets the error and warning counts.
void CChildFrame::OnStepInto() {
  auto& st = ctx_.run.state();
  RunController& run = ctx_.run;
  run.showOutputAs(OutputMode::Text);
  if (run.resumeIfHeld()) return;
  if (st.PendingAction == PendingAction::ConsoleOpen) {
    show_message(this, QMessageBox::Warning, kConsoleOpenStep);
    return;
  }
  if (!saveOnRun()) return;
  ctx_.RunningView = view_;
  if (!run.canStep()) return;
  if (StepLine < 0) {
    OnStop();
    StepLine = -1;
    st.ErrorCount = st.WarningCount = 0;
  }
  run.begin(RunMode::Stepping);
  auto* out = OpenOutputWindow();
  if (!out) return;
  const int count = view_->lines();
  // After the last line stepping starts over: with 10 lines, StepLine 9 goes to 0 on a cleared
  // output window, while StepLine 3 just goes to 4.
  if (StepLine + 1 >= count || StepLine == -1) {
    out->OnClearAll();
    StepLine = 0;
  } else {
    ++StepLine;
  }
  auto prepared = prepare(StepLine, StepLine + 1, false);
  std::string text = prepared.text;
  const auto lines = view_->scriptLines();
  // A continued command goes with the lines that continue it.
  while (StepLine + 1 < count && lines[StepLine].find('&') != std::string::npos) {
    ++StepLine;
    text += prepare(StepLine, StepLine + 1, false).text;
  }
  // The message is looked for in the prepared text, so the step ends before any of it reaches the
  // engine.
  if (text.find("File not found error") != std::string::npos) {
    OnStop();
    return;
  }
  showCurrentLine(StepLine);
  if (StepLine == 0 || text.rfind("=DUMP WELCOME", 0) == 0) startMessages();
  run.replaceInput(text);
}

void CChildFrame::OnStepOverToCursor() { stepToCursor(false); }

void CChildFrame::OnRunToCursor() { stepToCursor(true); }

void CChildFrame::stepToCursor(bool from_last_step) {
  auto& st = ctx_.run.state();
  RunController& run = ctx_.run;
  run.showOutputAs(OutputMode::Text);
  const bool console = st.PendingAction == PendingAction::ConsoleOpen;
  // Running to the cursor may resume a held run even with a console open; stepping over reports
  // the console first.
  if (from_last_step && run.resumeIfHeld()) return;
  if (console) {
    show_message(this, QMessageBox::Warning, kConsoleOpenStep);
    return;
  }
  if (!from_last_step && run.resumeIfHeld()) return;
  if (!saveOnRun()) return;
  int caret, index;
  view_->getCursorPosition(&caret, &index);
  // The caret's line was the last one stepped, so stepping over to it has nothing to do.
  if (!from_last_step && StepLine == caret) return;
  ctx_.RunningView = view_;
  if (!run.canStep()) return;
  run.begin(RunMode::Stepping);
  auto* out = OpenOutputWindow();
  if (!out) return;
  const int count = view_->lines();
  // Starts over when the last step was on the final line, when no step was taken yet, or when the
  // caret is above the last step, since lines already run cannot be taken back.
  const bool restart = StepLine + 1 >= count || StepLine == -1 || caret < StepLine;
  if (restart) {
    ctx_.run.requestStop();
    out->OnClearAll();
  }
  const int first = from_last_step ? (restart ? 0 : StepLine + 1) : caret;
  StepLine = caret;
  std::string text = prepare(first, StepLine + 1, restart).text;
  const auto lines = view_->scriptLines();
  while (StepLine + 1 < count && lines[StepLine].find('&') != std::string::npos) {
    ++StepLine;
    text += prepare(StepLine, StepLine + 1, false).text;
  }
  if (text.find("File not found error") != std::string::npos) {
    OnStop();
    return;
  }
  showCurrentLine(StepLine);
  startMessages();
  run.replaceInput(text);
}

// Switches between ending talk mode and starting it. When starting, RunningView is set before
// OnStop so that this editor's markers are cleared, and OnStop comes before begin() so that the
// stop does not hit the new mode.
void CChildFrame::ToggleTalkMode() {
  RunController& run = ctx_.run;
  if (run.talkModeOn()) {
    OnStop();
    run.endTalkMode();
    return;
  }
  if (!run.canToggleTalkMode()) return;
  if (!saveOnRun()) return;
  ctx_.RunningView = view_;
  ctx_.host.clearMessages();
  OnStop();
  StepLine = -1;
  run.begin(RunMode::TalkMode);
  run.showOutputAs(OutputMode::Text);
  auto* out = OpenOutputWindow();
  if (!out) return;
  out->OnClearAll();
  run.replaceInput("=DUMP WELCOME\r\n=SET ECHO\r\n=SET NOOUTPUT\r\n=SET OUTPUT\r\n");
  view_->markerDeleteAll(CScintillaView::kCurrentLine);
  view_->markerAdd(0, CScintillaView::kCurrentLine);
  view_->setCursorPosition(0, static_cast<int>(without_line_end(view_->text(0)).size()));
  view_->setFocus();
}

// In talk mode Enter sends the line it was pressed on. Elsewhere a typed character only brings the
// warning while editing is guarded, unless the profile turns that message off.
void CChildFrame::OnCharAdded(int ch) {
  // The last character of the line end just typed (a CR LF end reports both).
  const bool line_end = ch == '\n' || (ch == '\r' && view_->eolMode() == QsciScintilla::EolMac);
  if (line_end && ctx_.run.talkModeOn() && ctx_.RunningView == view_) {
    int e, index;
    view_->getCursorPosition(&e, &index);
    const int n = view_->lines();
    view_->markerDeleteAll(CScintillaView::kCurrentLine);
    view_->markerDeleteAll(CScintillaView::kMessageLine);
    // Enter inside the text changes nothing: the break just typed goes again.
    if (e < n - 1) view_->SendScintilla(QsciScintillaBase::SCI_DELETEBACK);
    // On the last line the break stays and e is the new line. Further up, with the break removed,
    // e is the line that already followed, and the caret moves to its end.
    view_->markerAdd(e, CScintillaView::kCurrentLine);
    view_->setCursorPosition(e, static_cast<int>(without_line_end(view_->text(e)).size()));
    OpenOutputWindow();
    // Lines longer than one engine line go through the queue, which splits them.
    ctx_.run.queueInput(without_line_end(view_->text(e - 1)) + "\r\n");
    return;
  }
  if (ctx_.run.editingGuarded() &&
      ctx_.profile.getInt("Options\\Other", "NoEditDuringBreakMessage", 0) != 1) {
    QApplication::beep();
    show_message(
        this, QMessageBox::Warning,
        "Editing a file while stepping or at a breakpoint is not permitted. Click Stop and make "
        "the necessary changes.");
  }
}

// Holds the run at a breakpoint, marks the line and only then asks for the watched values. The tag
// is one character and a line number counted from one; an empty tag gives 0 and marks nothing.
void CChildFrame::RequestVariableValues(const std::string& tag) {
  ctx_.run.holdAtBreakpoint();
  // The held script comes in front of its output, with the line marked.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    if (auto* area = sub->mdiArea()) area->setActiveSubWindow(sub);
  const int n = std::atoi(tag.c_str() + (tag.empty() ? 0 : 1));
  view_->markerDeleteAll(CScintillaView::kCurrentLine);
  view_->markerDeleteAll(CScintillaView::kBreakStop);
  view_->markerDeleteAll(CScintillaView::kMessageLine);
  if (n > 0) {
    view_->setCursorPosition(std::max(0, n - 5), 0);
    view_->markerAdd(n - 1, CScintillaView::kCurrentLine);
    view_->markerAdd(n - 1, CScintillaView::kBreakStop);
    view_->ensureLineVisible(n - 1);
  }
  ctx_.host.requestVariableValues();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
  if (queryClose())
    event->accept();
  else
    event->ignore();
}

// Only a busy run of this very editor is asked about, and "No" keeps both window and run. After
// "Yes" the run is stopped even if SaveModified then keeps the window open.
bool CChildFrame::queryClose() {
  if (ctx_.run.state().EngineState == EngineState::Busy && ctx_.RunningView == view_) {
    const auto answer =
        show_message(this, QMessageBox::Question,
                     "Closing this window will stop execution.  Are you sure you want "
                     "to close this window?",
                     QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return false;
    OnStop();
  }
  return view_->SaveModified();
}

}  // namespace vk::fe

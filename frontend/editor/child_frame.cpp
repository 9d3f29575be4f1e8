#include "frontend/editor/child_frame.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMdiSubWindow>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "frontend/app/main_frame.hpp"
#include "frontend/app/message_box.hpp"
#include "frontend/app/utility.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/scintilla_view.hpp"
#include "frontend/editor/script_run.hpp"

namespace vk::fe {

namespace {
const char* const kBreakpointWarning =
    "Breakpoints cannot be placed on blank lines, comments, continued lines or data used with "
    "inline READ statements.  Breakpoint has been removed on line %1.  Execution will continue as "
    "normal";
}

CChildFrame::CChildFrame(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  toolbar_ = new QToolBar(this);
  toolbar_->setIconSize(QSize(16, 16));
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  run_ = toolbar_->addAction(style()->standardIcon(QStyle::SP_MediaPlay), tr("Run"), this,
                             &CChildFrame::OnRun);
  run_->setShortcut(Qt::Key_F5);
  run_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  run_->setToolTip(tr("Run the script (F5)"));
  stop_ = toolbar_->addAction(style()->standardIcon(QStyle::SP_MediaStop), tr("Stop"), this,
                              &CChildFrame::OnStop);
  stop_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));
  stop_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  stop_->setToolTip(tr("Stop the running script (Ctrl+F5)"));
  toolbar_->addSeparator();
  step_ = toolbar_->addAction(style()->standardIcon(QStyle::SP_ArrowForward), tr("Step Into"), this,
                              &CChildFrame::OnStepInto);
  step_->setShortcut(Qt::Key_F6);
  step_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  step_->setToolTip(tr("Run the next line (F6)"));
  run_to_cursor_ = toolbar_->addAction(style()->standardIcon(QStyle::SP_MediaSeekForward),
                                       tr("Run to Cursor"), this, &CChildFrame::OnRunToCursor);
  run_to_cursor_->setShortcut(Qt::Key_F7);
  run_to_cursor_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  run_to_cursor_->setToolTip(tr("Run to the caret's line (F7)"));
  step_over_ =
      toolbar_->addAction(style()->standardIcon(QStyle::SP_MediaSkipForward),
                          tr("Step Over to Cursor"), this, &CChildFrame::OnStepOverToCursor);
  step_over_->setShortcut(Qt::Key_F8);
  step_over_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  step_over_->setToolTip(tr("Run only the caret's line (F8)"));
  toolbar_->addSeparator();
  talk_ = toolbar_->addAction(style()->standardIcon(QStyle::SP_MessageBoxQuestion), tr("Talk Mode"),
                              this, &CChildFrame::ToggleTalkMode);
  talk_->setCheckable(true);
  talk_->setToolTip(tr("Send each line to the engine when Enter is pressed"));
  for (auto* a : {step_, run_to_cursor_, step_over_, talk_})
    if (auto* b = qobject_cast<QToolButton*>(toolbar_->widgetForAction(a)))
      b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  layout->addWidget(toolbar_);
  view_ = new CScintillaView(this);
  layout->addWidget(view_);
  setFocusProxy(view_);
  connect(view_, &QsciScintilla::SCN_CHARADDED, this, &CChildFrame::OnCharAdded);
  connect(view_, &CScintillaView::titleChanged, this, [this](const QString& t) {
    setWindowTitle(t);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->setWindowTitle(t);
  });
  updateCommands();
}

void CChildFrame::updateCommands() {
  auto* app = CVOSKETWApp::instance();
  if (!app) return;
  const auto& st = app->state();
  run_->setEnabled(st.EngineState == 1 || st.PendingAction == 2);
  stop_->setEnabled(st.EngineState == 2 || st.PendingAction == 2 || st.RunMode == 3);
  step_->setEnabled(st.EngineState == 1 || st.RunMode == 3 || st.PendingAction == 2);
  run_to_cursor_->setEnabled(step_->isEnabled());
  step_over_->setEnabled(step_->isEnabled());
  talk_->setChecked(st.RunMode == 4 && app->RunningView == view_);
  talk_->setEnabled(st.RunMode == 4 || (st.PendingAction != 1 && st.EngineState == 1));
}

QString CChildFrame::shortTitle() const {
  QString t = view_->title();
  if (t.endsWith('*')) t.chop(1);
  return t.section(':', -1).trimmed();
}

CVOSKETWOutView* CChildFrame::OpenOutputWindow() {
  auto* app = CVOSKETWApp::instance();
  app->RunningView = view_;
  if (app->state().OutputMode != 1) app->state().setOutputMode(1);
  if (!view_->TextOutputView) {
    auto* out = app->mainFrame()->NewTextOutputWindow();
    out->setTitle("Output:  " + shortTitle());
    view_->TextOutputView = out;
  }
  return view_->TextOutputView;
}

void CChildFrame::startRunState(int run_mode) {
  auto& st = CVOSKETWApp::instance()->state();
  st.setEngineState(2);
  CVOSKETWApp::instance()->mainFrame()->setEngineStatus(QStringLiteral("Running..."));
  st.setPendingAction(0);
  st.setRunMode(run_mode);
  st.StopBuffer.clear();
}

void CChildFrame::OnRun() {
  auto* app = CVOSKETWApp::instance();
  auto& st = app->state();
  auto* frame = app->mainFrame();
  app->RunningView = view_;
  view_->markerDeleteAll(CScintillaView::kCurrentLine);
  view_->markerDeleteAll(CScintillaView::kBreakStop);
  view_->markerDeleteAll(CScintillaView::kMessageLine);
  if (st.PendingAction == 2) {
    st.setPendingAction(0);
    st.setRunMode(2);
    return;
  }
  if (st.PendingAction == 1) {
    show_message(
        this, QMessageBox::Warning,
        "There is an active Console session open.  Please close this session before running "
        "any batch commands");
    return;
  }
  if (app->profile().getInt("Options\\Editor", "SaveOnRun", 0) == 1 && !view_->Save()) return;
  if (st.EngineState != 1) return;
  startRunState(2);

  RunFolders folders;
  folders.working = app->folders().GetWorkingFolder(view_->path()).toStdString();
  folders.procedures = app->folders().GetProcedureFolder(view_->path()).toStdString();
  const auto lines = view_->scriptLines();
  auto prepared =
      PrepareScript(lines, 0, static_cast<int>(lines.size()), true, view_->BreakpointTags, folders);
  for (int line : prepared.removed_breakpoints) {
    view_->markerDelete(line - 1, CScintillaView::kBreakpoint);
    if (!app->options().BreakpointWarningOff)
      show_message(this, QMessageBox::Warning, QString(kBreakpointWarning).arg(line));
  }

  const QString run_file = app->folders().TempFolder + "vkcmd.tmp";
  const QByteArray text = QByteArray::fromStdString(prepared.text);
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
  auto* out = OpenOutputWindow();
  frame->clearMessages();
  frame->addMessageRow(
      -1, "",
      "-------------------" + view_->title().toStdString() + " - Executing-------------------");
  out->clear();
  out->ApplyOutputFormat();
  st.ErrorCount = st.WarningCount = st.LastLineNumber = 0;
  StepLine = -1;
  st.LineBuffer = "=?file input " + run_file.toStdString() + "   ";
  updateCommands();
}

void CChildFrame::OnStop() {
  auto* app = CVOSKETWApp::instance();
  auto& st = app->state();
  if (app->RunningView) {
    app->RunningView->markerDeleteAll(CScintillaView::kCurrentLine);
    app->RunningView->markerDeleteAll(CScintillaView::kBreakStop);
    app->RunningView->markerDeleteAll(CScintillaView::kMessageLine);
    int line, index;
    app->RunningView->getCursorPosition(&line, &index);
    app->RunningView->setCursorPosition(line, index);
  }
  st.PendingInput.clear();
  StepLine = -1;
  app->RequestStop();
  if (st.PendingAction == 2) st.setPendingAction(0);
  app->mainFrame()->showMessagesPane();
}

void CChildFrame::OnStepInto() {
  auto* app = CVOSKETWApp::instance();
  auto& st = app->state();
  st.setOutputMode(1);
  if (st.PendingAction == 2) {
    st.setPendingAction(0);
    st.setRunMode(2);
    return;
  }
  if (st.PendingAction == 1) {
    show_message(
        this, QMessageBox::Warning,
        "There is an active Console session open.  Please close this session before running "
        "any commands");
    return;
  }
  if (app->profile().getInt("Options\\Editor", "SaveOnRun", 0) == 1 && !view_->Save()) return;
  app->RunningView = view_;
  if (st.EngineState != 1 && st.RunMode != 3) return;
  if (StepLine < 0) {
    OnStop();
    StepLine = -1;
    st.ErrorCount = st.WarningCount = 0;
  }
  startRunState(3);
  auto* out = OpenOutputWindow();
  const auto lines = view_->scriptLines();
  const int count = static_cast<int>(lines.size());
  if (StepLine + 1 >= count || StepLine == -1) {
    out->clear();
    StepLine = 0;
  } else {
    ++StepLine;
  }
  RunFolders folders;
  folders.working = app->folders().GetWorkingFolder(view_->path()).toStdString();
  folders.procedures = app->folders().GetProcedureFolder(view_->path()).toStdString();
  std::string text =
      PrepareScript(lines, StepLine, StepLine + 1, false, view_->BreakpointTags, folders).text;
  while (StepLine < count && lines[StepLine].find('&') != std::string::npos &&
         StepLine + 1 < count) {
    ++StepLine;
    text +=
        PrepareScript(lines, StepLine, StepLine + 1, false, view_->BreakpointTags, folders).text;
  }
  view_->markerDeleteAll(CScintillaView::kCurrentLine);
  view_->markerAdd(StepLine, CScintillaView::kCurrentLine);
  view_->setCursorPosition(StepLine, 0);
  if (StepLine == 0 || text.rfind("=DUMP WELCOME", 0) == 0) {
    app->mainFrame()->clearMessages();
    app->mainFrame()->addMessageRow(
        -1, "",
        "-------------------" + view_->title().toStdString() + " - Executing-------------------");
  }
  st.PendingInput = text;
  updateCommands();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
  if (queryClose())
    event->accept();
  else
    event->ignore();
}

bool CChildFrame::queryClose() {
  auto* app = CVOSKETWApp::instance();
  if (app && app->state().EngineState == 2 && app->RunningView == view_) {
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

void CChildFrame::OnStepOverToCursor() { stepToCursor(false); }

void CChildFrame::OnRunToCursor() { stepToCursor(true); }

void CChildFrame::stepToCursor(bool from_last_step) {
  auto* app = CVOSKETWApp::instance();
  auto& st = app->state();
  st.setOutputMode(1);
  auto console_open = [&] {
    show_message(
        this, QMessageBox::Warning,
        "There is an active Console session open.  Please close this session before running "
        "any commands");
  };
  auto held = [&] {
    st.setPendingAction(0);
    st.setRunMode(2);
  };
  if (from_last_step) {
    if (st.PendingAction == 2) return held();
    if (st.PendingAction == 1) return console_open();
  } else {
    if (st.PendingAction == 1) return console_open();
    if (st.PendingAction == 2) return held();
  }
  if (app->profile().getInt("Options\\Editor", "SaveOnRun", 0) == 1 && !view_->Save()) return;
  int caret, index;
  view_->getCursorPosition(&caret, &index);
  if (!from_last_step && StepLine == caret) return;
  app->RunningView = view_;
  if (st.EngineState != 1 && st.RunMode != 3) return;
  startRunState(3);
  auto* out = OpenOutputWindow();
  const auto lines = view_->scriptLines();
  const int count = static_cast<int>(lines.size());
  const bool restart = StepLine + 1 >= count || StepLine == -1 || caret < StepLine;
  if (restart) {
    app->RequestStop();
    out->clear();
  }
  RunFolders folders;
  folders.working = app->folders().GetWorkingFolder(view_->path()).toStdString();
  folders.procedures = app->folders().GetProcedureFolder(view_->path()).toStdString();
  // Run to Cursor sends every line from the one after the last step (or from
  // the top); Step Over to Cursor only the caret's command.
  const int first = from_last_step ? (restart ? 0 : StepLine + 1) : caret;
  StepLine = caret;
  std::string text =
      PrepareScript(lines, first, StepLine + 1, restart, view_->BreakpointTags, folders).text;
  while (StepLine + 1 < count && lines[StepLine].find('&') != std::string::npos) {
    ++StepLine;
    text +=
        PrepareScript(lines, StepLine, StepLine + 1, false, view_->BreakpointTags, folders).text;
  }
  view_->markerDeleteAll(CScintillaView::kCurrentLine);
  view_->markerDeleteAll(CScintillaView::kMessageLine);
  view_->markerAdd(StepLine, CScintillaView::kCurrentLine);
  app->mainFrame()->clearMessages();
  app->mainFrame()->addMessageRow(
      -1, "",
      "-------------------" + view_->title().toStdString() + " - Executing-------------------");
  st.PendingInput = text;
  updateCommands();
}

void CChildFrame::ToggleTalkMode() {
  auto* app = CVOSKETWApp::instance();
  auto& st = app->state();
  if (st.RunMode == 4) {
    OnStop();
    st.setEngineState(1);
    st.setRunMode(0);
    st.setPendingAction(0);
    updateCommands();
    return;
  }
  if (app->profile().getInt("Options\\Editor", "SaveOnRun", 0) == 1 && !view_->Save()) return;
  app->RunningView = view_;
  app->mainFrame()->clearMessages();
  OnStop();
  StepLine = -1;
  startRunState(4);
  st.setOutputMode(1);
  auto* out = OpenOutputWindow();
  out->clear();
  st.PendingInput = "=DUMP WELCOME\r\n=SET ECHO\r\n=SET NOOUTPUT\r\n=SET OUTPUT\r\n";
  view_->markerDeleteAll(CScintillaView::kCurrentLine);
  view_->markerAdd(0, CScintillaView::kCurrentLine);
  view_->setCursorPosition(0, view_->text(0).remove('\n').remove('\r').size());
  view_->setFocus();
  updateCommands();
}

void CChildFrame::OnCharAdded(int ch) {
  auto* app = CVOSKETWApp::instance();
  if (!app) return;
  auto& st = app->state();
  // The last character of the line end just typed (a CR LF end reports both).
  const bool line_end = ch == '\n' || (ch == '\r' && view_->eolMode() == QsciScintilla::EolMac);
  if (line_end && st.RunMode == 4 && app->RunningView == view_) {
    int e, index;
    view_->getCursorPosition(&e, &index);
    const int n = view_->lines();
    view_->markerDeleteAll(CScintillaView::kCurrentLine);
    view_->markerDeleteAll(CScintillaView::kMessageLine);
    if (e < n - 1)
      view_->SendScintilla(
          QsciScintillaBase::SCI_DELETEBACK);  // Enter inside the text changes nothing
    view_->markerAdd(e, CScintillaView::kCurrentLine);
    view_->setCursorPosition(e, view_->text(e).remove('\n').remove('\r').size());
    OpenOutputWindow();
    std::string line = view_->text(e - 1).toStdString();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Lines longer than one engine line go through the queue, which splits them.
    app->messages().QueueInput(line + "\r\n");
    return;
  }
  if ((st.RunMode == 3 || st.PendingAction == 2) &&
      app->profile().getInt("Options\\Other", "NoEditDuringBreakMessage", 0) != 1) {
    QApplication::beep();
    show_message(
        this, QMessageBox::Warning,
        "Editing a file while stepping or at a breakpoint is not permitted. Click Stop and make "
        "the necessary changes.");
  }
}

}  // namespace vk::fe

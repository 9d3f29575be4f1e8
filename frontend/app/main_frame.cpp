/*
 * Builds the main window with its tabbed documents, docked panes, menus, toolbars and status bar,
 * and brings the engine's output, messages and debugger replies to them. Commands live in one
 * ActionRegistry, whose rules ask the focused document, the run controller or the shared state
 * each time it updates. Output finds its window through the pending action, the output mode and
 * RunningView. Construction has an order: panes come before the menus that toggle them, and menus
 * before the toolbars that reuse their actions. Closing asks about unsaved work first and stops
 * the engine last.
 */
#include "frontend/app/main_frame.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <map>
#include <tuple>

#include "frontend/app/area_windows.hpp"
#include "frontend/app/document_kinds.hpp"
#include "frontend/app/lock_keys.hpp"
#include "frontend/app/procedure_chooser.hpp"
#include "frontend/app/trace_log.hpp"
#include "frontend/app/view_windows.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/app/welcome_dialog.hpp"
#include "frontend/app/wizard_windows.hpp"
#include "frontend/app/workspace_windows.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/base/progress_bar.hpp"
#include "frontend/base/watch_values.hpp"
#include "frontend/data/grid_view.hpp"
#include "frontend/data/watch_grid.hpp"
#include "frontend/editor/child_frame.hpp"
#include "frontend/editor/editor_print.hpp"
#include "frontend/editor/find_dialog.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/scintilla_view.hpp"
#include "frontend/editor/xml_stream_view.hpp"
#include "frontend/graphs/graph_render.hpp"
#include "frontend/graphs/graph_window.hpp"
#include "frontend/workspace/messages_model.hpp"
#ifdef VK_HAVE_SQL_WINDOWS
#include "frontend/app/sql_windows.hpp"
#endif
namespace vk::fe {
// View > Options... (options_windows.cpp).
void AddOptionsCommand(CMainFrame& frame, CVOSKETWApp& app, QMenu* menu);
}  // namespace vk::fe

namespace vk::fe {

namespace {

// Watches a document's sub-window for its close event and gives output windows the chance to save
// their text. It returns false on every path, so the close itself goes on. closing_ points at the
// frame's own flag: once the frame has asked its questions, the guard stays silent and the user is
// not asked again for each window.
class CloseGuard : public QObject {
 public:
  explicit CloseGuard(CMainFrame* frame, bool* closing) : QObject(frame), closing_(closing) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Close || *closing_) return false;
    auto* sub = qobject_cast<QMdiSubWindow*>(watched);
    // A script frame asks in its own close event, which the sub-window sends
    // it (and refuses to close when it does): asking here too asked twice.
    // Output asks whether to save its text; it closes whatever the answer.
    if (auto* out = sub ? qobject_cast<CVOSKETWOutView*>(sub->widget()) : nullptr)
      out->SaveModified();
    if (auto* out = sub ? qobject_cast<CXMLStreamView*>(sub->widget()) : nullptr)
      out->SaveModified();
    return false;
  }

 private:
  bool* closing_;
};

QIcon icon_for(int cls) {
  auto* s = QApplication::style();
  switch (cls) {
    case 1:
      return s->standardIcon(QStyle::SP_MessageBoxWarning);
    case 2:
      return s->standardIcon(QStyle::SP_MessageBoxCritical);
    case 3:
      return s->standardIcon(QStyle::SP_MessageBoxInformation);
    default:
      return {};
  }
}

}  // namespace

// Later steps use what earlier ones made: the debug panes are tabbed with the Messages pane, the
// Resources pane is split from the Workspace pane, and the menus need both the docks and the
// action registry.
CMainFrame::CMainFrame(CVOSKETWApp& app, QWidget* parent) : QMainWindow(parent), app_(&app) {
  setWindowTitle("VOSKET");
  setObjectName("CMainFrame");
  mdi_ = new QMdiArea(this);
  mdi_->setViewMode(QMdiArea::TabbedView);
  mdi_->setTabsClosable(true);
  mdi_->setTabsMovable(true);
  mdi_->setDocumentMode(true);
  setCentralWidget(mdi_);

  messages_dock_ = new QDockWidget(tr("Messages"), this);
  // Qt's saveState and restoreState know docks and toolbars by object name. A changed or doubled
  // name would lose that pane's place in a saved layout.
  messages_dock_->setObjectName("MessagesPane");
  messages_dock_->setToolTip(tr("VOSKET Messages"));
  messages_model_ = new MessagesModel(this);
  // Classes 1 to 3 get an icon and class 2 also dark red text. Class 0, which OnRunWizardScript
  // uses for its divider line, gets no look of its own.
  for (int cls = 1; cls < 4; ++cls)
    messages_model_->setRowLook(cls, icon_for(cls),
                                cls == 2 ? QVariant(QColor(170, 0, 0)) : QVariant());
  messages_ = new QTreeView(messages_dock_);
  messages_->setModel(messages_model_);
  messages_->setRootIsDecorated(false);
  messages_->setItemsExpandable(false);
  // Rows of one height: the list places them without measuring each one.
  messages_->setUniformRowHeights(true);
  messages_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Each batch of rows brings the list to its last row.
  connect(messages_model_, &MessagesModel::rowsPublished, messages_, &QTreeView::scrollToBottom);
  messages_->header()->setStretchLastSection(true);
  messages_->setColumnWidth(0, 28);
  messages_->setColumnWidth(1, 48);
  QFont mono(QStringLiteral("Courier New"), 9);
  mono.setStyleHint(QFont::TypeWriter);
  messages_->setFont(mono);
  messages_dock_->setWidget(messages_);
  addDockWidget(Qt::BottomDockWidgetArea, messages_dock_);
  resizeDocks({messages_dock_}, {175}, Qt::Vertical);

  status1_ = new QLabel(QStringLiteral("VOSKET 11.5.0"), this);
  status2_ = new QLabel(this);
  status2_->setMinimumWidth(100);
  status_pos_ = new QLabel(this);
  status_pos_->setMinimumWidth(110);
  statusBar()->addPermanentWidget(status1_, 1);
  statusBar()->addPermanentWidget(status2_);
  statusBar()->addPermanentWidget(status_pos_);
  for (int i = 0; i < 3; ++i) {
    status_keys_[i] = new QLabel(this);
    status_keys_[i]->setMinimumWidth(36);
    status_keys_[i]->setAlignment(Qt::AlignCenter);
    statusBar()->addPermanentWidget(status_keys_[i]);
  }
  // The lock keys are read again after a lock key and when the program
  // becomes active (they may have changed in another program).
  qApp->installEventFilter(this);
  setAcceptDrops(true);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, &CMainFrame::showLockKeys);
  statusBar()->showMessage(tr("Ready"));
  // Holds the busy bar back for one second, so a short run does not make it flash. updateCommandUI
  // starts the timer when it finds the engine busy and stops it at idle.
  run_progress_timer_ = new QTimer(this);
  run_progress_timer_->setSingleShot(true);
  run_progress_timer_->setInterval(1000);
  // The state is asked again when the timer fires, because the run may have ended in the meantime.
  connect(run_progress_timer_, &QTimer::timeout, this, [this] {
    if (app_->state().EngineState == EngineState::Busy && !run_progress_)
      run_progress_ = std::make_unique<CProgressBar>(statusBar(), QString(), 25, 0, true);
  });

  createDebugPanes();
  createWorkspacePane();
  createImmediateAndResourcesPanes();
  {
    // Code that holds just the document list gets its output windows through these two functions
    // and needs no knowledge of the frame.
    app_->documents().setOpener(DocumentKind::TextOutput, [this] { return NewTextOutputWindow(); });
    app_->documents().setOpener(DocumentKind::FormattedOutput,
                                [this] { return NewFormattedOutputWindow(); });
    // The list knows the document's own widget, while the document area activates the sub-window
    // around it, so the match is searched for here.
    app_->documents().setActivator([this](QWidget* w) {
      for (auto* sub : mdi_->subWindowList())
        if (sub->widget() == w) mdi_->setActiveSubWindow(sub);
    });
  }
  // Must exist before the menus: they add their commands to it and connect their aboutToShow
  // signal to its update.
  actions_ = new ActionRegistry(this);
  createMenus();
  createStandardToolBar();
  createOtherToolBars();
  // The signal also comes with a null sub-window when no document is active; showDocumentTitle
  // then goes back to the plain program name.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    showCaretPosition();
    actions_->update();
    showDocumentTitle(sub);
  });
  connect(qApp, &QApplication::focusChanged, this, [this] {
    showCaretPosition();
    actions_->update();
  });

  // Commands are refreshed when the run state, the focus or a document
  // changes, never by polling: an idle program does no work.
  update_timer_ = new QTimer(this);
  update_timer_->setSingleShot(true);
  // Zero means as soon as the event loop is reached again. Several requests made within one event,
  // as when four panes are hidden together, end in a single updateCommandUI.
  update_timer_->setInterval(0);
  connect(update_timer_, &QTimer::timeout, this, &CMainFrame::updateCommandUI);
}

CMainFrame::~CMainFrame() {
  // The document windows close after this body: their signals find no frame.
  disconnect(mdi_, nullptr, this, nullptr);
  // The title connection starts at a sub-window and not at the document area, so the line above
  // does not cover it.
  if (title_source_) disconnect(title_source_);
}

// The order here is the order in the menu bar.
void CMainFrame::createMenus() {
  createFileMenu();
  createEditMenu();
  createRunMenu();
  createViewMenu();
  createDataMenu();
  createAnalyticsMenu();
  createWindowMenu();
  createHelpMenu();
}

void CMainFrame::showStateOnOpen(QMenu* menu) {
  // A menu shows the state of the moment it opens.
  connect(menu, &QMenu::aboutToShow, actions_, &ActionRegistry::update);
}

ActionRegistry::Rule CMainFrame::runRule(bool (RunController::*rule)() const) {
  // False until the program has its run controller.
  return [this, rule] { return app_->hasRunController() && (app_->run().*rule)(); };
}

ActionRegistry::Rule CMainFrame::engineIdle() {
  return [this] { return app_->state().EngineState == EngineState::Idle; };
}

// Looks the document up each time the rule is asked, so one action made at start-up follows the
// focus from window to window. Without a document the rule is false.
ActionRegistry::Rule CMainFrame::documentRule(bool (DocumentCommands::*rule)() const) {
  return [this, rule] {
    auto* d = activeDocument();
    return d && (d->*rule)();
  };
}

// Asks for the document again when the command runs, since it may have closed after the last rule
// check; the command then does nothing.
std::function<void()> CMainFrame::onDocument(std::function<void(DocumentCommands*)> fn) {
  return [this, fn] {
    if (auto* d = activeDocument()) fn(d);
  };
}

ActionRegistry::Rule CMainFrame::hasScript() {
  return [this] { return activeScriptView() != nullptr; };
}

ActionRegistry::Rule CMainFrame::scriptHasText() {
  return [this] {
    auto* v = activeScriptView();
    return v && v->length() > 0;
  };
}

std::function<void()> CMainFrame::onScript(std::function<void(CScintillaView*)> fn) {
  return [this, fn] {
    if (auto* v = activeScriptView()) fn(v);
  };
}

std::function<void()> CMainFrame::onScriptFrame(void (CChildFrame::*fn)()) {
  return [this, fn] {
    if (auto* f = activeScriptFrame()) (f->*fn)();
  };
}

// The frame test comes first, so the inner rule is not asked without a script. activeScriptFrame
// falls back to the running script, which keeps Stop usable while an output or graph window is in
// front.
ActionRegistry::Rule CMainFrame::withScriptFrame(ActionRegistry::Rule rule) {
  return [this, rule] { return activeScriptFrame() != nullptr && rule(); };
}

// The File menu: new, open, save and print act on the document that has the focus.
void CMainFrame::createFileMenu() {
  ActionRegistry& a = *actions_;
  auto* file = menuBar()->addMenu(tr("&File"));
  file->addAction(
      a.add(cmd::FileNew, tr("&New Script"), QKeySequence::New, [this] { OnFileNewScript(); }));
  a.action(cmd::FileNew)->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
  AddNewDatasetCommands(*this, *app_, file);
  file->addAction(a.add(cmd::FileOpen, tr("&Open..."), QKeySequence::Open, [this] { openFile(); }));
  a.action(cmd::FileOpen)->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  file->addAction(a.add(cmd::FileSave, tr("&Save"), QKeySequence::Save,
                        onDocument([](DocumentCommands* d) { d->saveCommand(); }),
                        documentRule(&DocumentCommands::canSave)));
  a.action(cmd::FileSave)->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  file->addAction(a.add(cmd::FileSaveAs, tr("Save &As..."), {},
                        onDocument([](DocumentCommands* d) { d->saveAsCommand(); }),
                        documentRule(&DocumentCommands::canSave)));
  file->addAction(a.add(cmd::FileSaveAll, tr("Save A&ll"), {}, [this] { OnFileSaveAll(); }));
  file->addSeparator();
  file->addAction(a.add(cmd::FilePrint, tr("&Print..."), QKeySequence::Print,
                        onDocument([this](DocumentCommands* d) {
                          // The printed title is the one on the tab; the document's own title
                          // serves only when no sub-window is active.
                          auto* sub = mdi_->activeSubWindow();
                          d->printCommand(sub ? sub->windowTitle() : d->documentTitle());
                        }),
                        documentRule(&DocumentCommands::canPrint)));
  AddPrintPreviewCommand(*this, file);
  file->addSeparator();
  auto* close_document = a.add(
      cmd::FileClose, tr("&Close"), QKeySequence::Close, [this] { mdi_->closeActiveSubWindow(); },
      [this] { return mdi_->activeSubWindow() != nullptr; });
  // Every key of the desktop's Close (Ctrl+F4 and Ctrl+W) belongs to this one
  // action; the document frames' own menus keep none (see addDocument).
  close_document->setShortcuts(QKeySequence::Close);
  file->addAction(close_document);
  file->addSeparator();
  auto* recent = file->addMenu(tr("Recent &Files"));
  // Filled anew from the profile each time the submenu opens, so files opened since the last time
  // are there.
  connect(recent, &QMenu::aboutToShow, this, [this, recent] {
    recent->clear();
    const QStringList files = RecentFiles(app_->profile());
    for (int i = 0; i < files.size(); ++i) {
      // Each entry keeps its own copy of the path, as the list is gone by the time the entry is
      // clicked.
      const QString path = files[i];
      recent->addAction(QString("&%1 %2").arg(i + 1).arg(path), this,
                        [this, path] { app_->OpenRecentFile(path); });
    }
    recent->setEnabled(!files.isEmpty());
  });
  file->addSeparator();
  file->addAction(a.add(cmd::AppExit, tr("E&xit"), QKeySequence::Quit, [this] { close(); }));
  showStateOnOpen(file);
}

// The Edit menu: the clipboard commands act on the focused document, the rest on a script.
void CMainFrame::createEditMenu() {
  ActionRegistry& a = *actions_;
  auto* edit = menuBar()->addMenu(tr("&Edit"));
  edit->addAction(a.add(cmd::EditUndo, tr("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                        onDocument([](DocumentCommands* d) { d->undoCommand(); }),
                        documentRule(&DocumentCommands::canUndo)));
  edit->addAction(a.add(cmd::EditRedo, tr("&Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y),
                        onDocument([](DocumentCommands* d) { d->redoCommand(); }),
                        documentRule(&DocumentCommands::canRedo)));
  edit->addSeparator();
  edit->addAction(a.add(cmd::EditCut, tr("Cu&t"), QKeySequence::Cut,
                        onDocument([](DocumentCommands* d) { d->cutCommand(); }),
                        documentRule(&DocumentCommands::canCut)));
  edit->addAction(a.add(cmd::EditCopy, tr("&Copy"), QKeySequence::Copy,
                        onDocument([](DocumentCommands* d) { d->copyCommand(); }),
                        documentRule(&DocumentCommands::canCopy)));
  edit->addAction(a.add(cmd::EditPaste, tr("&Paste"), QKeySequence::Paste,
                        onDocument([](DocumentCommands* d) { d->pasteCommand(); }),
                        documentRule(&DocumentCommands::canPaste)));
  edit->addAction(a.add(cmd::EditSelectAll, tr("Select &All"), QKeySequence::SelectAll,
                        onDocument([](DocumentCommands* d) { d->selectAllCommand(); }),
                        documentRule(&DocumentCommands::canSelectAll)));
  edit->addAction(a.add(cmd::EditClearAll, tr("C&lear All"), {},
                        onDocument([](DocumentCommands* d) { d->clearAllCommand(); }),
                        documentRule(&DocumentCommands::canClearAll)));
  edit->addSeparator();
  edit->addAction(a.add(cmd::EditFind, tr("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F),
                        onScript([](CScintillaView* v) { OpenFindDialog(v, false); }),
                        scriptHasText()));
  // Repeats the last search with the direction and options stored in the view, without a dialog.
  // The rule also wants a last search text, so F3 is off until something was searched for in this
  // view.
  edit->addAction(a.add(cmd::EditFindNext, tr("Find &Next"), QKeySequence(Qt::Key_F3),
                        onScript([](CScintillaView* v) {
                          v->FindNext(v->search.LastFindText, v->search.SearchDown,
                                      v->search.MatchCase, v->search.WholeWord,
                                      v->search.RegularExpression);
                        }),
                        [this] {
                          auto* v = activeScriptView();
                          return v && v->length() > 0 && !v->search.LastFindText.isEmpty();
                        }));
  edit->addAction(a.add(cmd::EditReplace, tr("R&eplace..."), QKeySequence(Qt::CTRL | Qt::Key_H),
                        onScript([](CScintillaView* v) { OpenFindDialog(v, true); }),
                        scriptHasText()));
  edit->addAction(
      a.add(cmd::EditCommand, tr("Edit Co&mmand..."), {},
            onScript([this](CScintillaView* v) { EditCommandAtCaret(*this, *app_, v); }),
            [this] { return EditCommandOffered(activeScriptView()); }));
  auto* go_to = edit->addMenu(tr("&Go to"));
  go_to->addAction(a.add(cmd::GoToLine, tr("&Line..."), {},
                         onScript([](CScintillaView* v) { OnGoToLine(v); }), scriptHasText()));
  go_to->addAction(a.add(cmd::GoToCharacter, tr("&Character..."), {},
                         onScript([](CScintillaView* v) { OnGoToCharacter(v); }), scriptHasText()));
  edit->addSeparator();
  auto* advanced = edit->addMenu(tr("A&dvanced"));
  advanced->addAction(a.add(cmd::Tabify, tr("&Tabify Selection"), {},
                            onScript([](CScintillaView* v) { v->Tabify(); }), scriptHasText()));
  advanced->addAction(a.add(cmd::Untabify, tr("U&ntabify Selection"), {},
                            onScript([](CScintillaView* v) { v->Untabify(); }), scriptHasText()));
  advanced->addAction(a.add(cmd::CommentOut, tr("Comment &Out"), {},
                            onScript([](CScintillaView* v) { v->CommentOut(); }), scriptHasText()));
  advanced->addAction(a.add(cmd::CommentIn, tr("Comment &In"), {},
                            onScript([](CScintillaView* v) { v->CommentIn(); }), scriptHasText()));
  advanced->addAction(
      a.add(cmd::Uppercase, tr("Make Selection &Uppercase"), QKeySequence(Qt::CTRL | Qt::Key_U),
            onScript([](CScintillaView* v) { v->SendScintilla(QsciScintillaBase::SCI_UPPERCASE); }),
            scriptHasText()));
  advanced->addAction(
      a.add(cmd::Lowercase, tr("Make Selection &Lowercase"), QKeySequence(Qt::CTRL | Qt::Key_L),
            onScript([](CScintillaView* v) { v->SendScintilla(QsciScintillaBase::SCI_LOWERCASE); }),
            scriptHasText()));
  auto* editor_view = edit->addMenu(tr("&View"));
  // One row per margin command: the action's id and text, the editor's number for the margin, and
  // the width it gets when it is shown.
  struct MarginItem {
    int id;
    const char* text;
    int margin, width;
  };
  for (const MarginItem& m : {MarginItem{cmd::LineNumbers, "Line Numbers", 0, 36},
                              MarginItem{cmd::FoldingMargin, "Folding Margin", 2, 14},
                              MarginItem{cmd::BreakpointMargin, "Breakpoint Margin", 1, 18}})
    editor_view->addAction(a.add(m.id, tr(m.text), {}, onScript([m](CScintillaView* v) {
                                   v->toggleMargin(m.margin, m.width);
                                 }),
                                 hasScript(), [this, m] {
                                   // The check mark is read from the view itself and not from a
                                   // flag here, so it is right for whichever script has the focus.
                                   auto* v = activeScriptView();
                                   return v && v->marginShown(m.margin);
                                 }));
  editor_view->addAction(
      a.add(cmd::Whitespace, tr("Whitespace"), {}, onScript([](CScintillaView* v) {
              // Any visible mode counts as on, so the command turns each of them to invisible and
              // comes back with WsVisible.
              v->setWhitespaceVisibility(v->whitespaceVisibility() == QsciScintilla::WsInvisible
                                             ? QsciScintilla::WsVisible
                                             : QsciScintilla::WsInvisible);
            }),
            hasScript(), [this] {
              auto* v = activeScriptView();
              return v && v->whitespaceVisibility() != QsciScintilla::WsInvisible;
            }));
  showStateOnOpen(edit);
}

// The Run menu: the run commands act on the active script window (or the running script).
void CMainFrame::createRunMenu() {
  ActionRegistry& a = *actions_;
  auto* run = menuBar()->addMenu(tr("&Run"));
  // Offered only when there is a script frame and the run controller agrees. The controller's own
  // rule knows nothing about windows, which is why the two are joined.
  run->addAction(a.add(cmd::Run, tr("&Run"), QKeySequence(Qt::Key_F5),
                       onScriptFrame(&CChildFrame::OnRun),
                       withScriptFrame(runRule(&RunController::canRun))));
  a.action(cmd::Run)->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  run->addAction(a.add(cmd::Stop, tr("&Stop"), QKeySequence(Qt::CTRL | Qt::Key_F5),
                       onScriptFrame(&CChildFrame::OnStop),
                       withScriptFrame(runRule(&RunController::canStop))));
  a.action(cmd::Stop)->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
  run->addSeparator();
  run->addAction(a.add(cmd::StepInto, tr("Step &Into"), QKeySequence(Qt::Key_F6),
                       onScriptFrame(&CChildFrame::OnStepInto),
                       withScriptFrame(runRule(&RunController::canStep))));
  a.action(cmd::StepInto)->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
  run->addAction(a.add(cmd::RunToCursor, tr("Run to &Cursor"), QKeySequence(Qt::Key_F7),
                       onScriptFrame(&CChildFrame::OnRunToCursor),
                       withScriptFrame(runRule(&RunController::canStep))));
  a.action(cmd::RunToCursor)->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
  run->addAction(a.add(cmd::StepOverToCursor, tr("Step &Over to Cursor"), QKeySequence(Qt::Key_F8),
                       onScriptFrame(&CChildFrame::OnStepOverToCursor),
                       withScriptFrame(runRule(&RunController::canStep))));
  a.action(cmd::StepOverToCursor)->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
  run->addSeparator();
  run->addAction(a.add(cmd::ToggleBreakpoint, tr("Add / Remove &Breakpoint"), {},
                       onScript([](CScintillaView* v) { v->OnToggleBreakpoint(); }), hasScript(),
                       [this] {
                         auto* v = activeScriptView();
                         return v && v->breakpointChecked();
                       }));
  a.action(cmd::ToggleBreakpoint)->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
  run->addAction(a.add(cmd::RemoveAllBreakpoints, tr("Remove &All Breakpoints"), {},
                       onScript([](CScintillaView* v) { v->OnRemoveAllBreakpoints(); }),
                       hasScript()));
  a.action(cmd::RemoveAllBreakpoints)->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
  run->addAction(a.add(cmd::NextBreakpoint, tr("Find &Next Breakpoint"), {},
                       onScript([](CScintillaView* v) { v->GoToBreakpoint(true); }), hasScript()));
  run->addAction(a.add(cmd::PreviousBreakpoint, tr("Find &Previous Breakpoint"), {},
                       onScript([](CScintillaView* v) { v->GoToBreakpoint(false); }), hasScript()));
  run->addSeparator();
  run->addAction(a.add(
      cmd::Wizards, tr("&Wizards..."), {}, [this] { OnWizards(); }, engineIdle()));
  // The command needs a script frame, but its check mark comes from the run controller alone, so
  // it stays right when no script is open.
  run->addAction(a.add(cmd::TalkMode, tr("&Talk Mode"), {},
                       onScriptFrame(&CChildFrame::ToggleTalkMode),
                       withScriptFrame(runRule(&RunController::canToggleTalkMode)),
                       runRule(&RunController::talkModeOn)));
  a.action(cmd::TalkMode)->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
  // Offered while the engine is idle: appendOutput chooses a window by the output mode, and a
  // switch in the middle of a run could split its output between two windows.
  run->addAction(a.add(
      cmd::UseFormattedOutput, tr("&Use Formatted Output"), {},
      [this] {
        app_->run().showOutputAs(app_->state().OutputMode == OutputMode::Formatted
                                     ? OutputMode::Text
                                     : OutputMode::Formatted);
      },
      engineIdle(), [this] { return app_->state().OutputMode == OutputMode::Formatted; }));
  a.action(cmd::UseFormattedOutput)
      ->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  showStateOnOpen(run);
}

// The View menu: the panes (the toolbars are added once they exist).
void CMainFrame::createViewMenu() {
  auto* view = menuBar()->addMenu(tr("&View"));
  createPaneCommands(view);
  AddViewLookCommands(*this, view);
  AddOptionsCommand(*this, *app_, view);
  showStateOnOpen(view);
}

void CMainFrame::createDataMenu() {
  ActionRegistry& a = *actions_;
  auto* data = menuBar()->addMenu(tr("&Data"));
  data->addAction(a.add(
      cmd::WriteOrPrintActiveVariables, tr("&Write or Print Active Variables..."),
      QKeySequence(Qt::Key_F12), [this] { OnWriteOrPrintActiveVariables(); }, engineIdle()));
  AddNewDatasetToDataMenu(*this, data);
  AddGridCommands(*this, data);
  // Called while the menus are built, with the frame and application that the wizard windows work
  // on.
  SetUpWizardWindows(*this, *app_);
#ifdef VK_HAVE_SQL_WINDOWS
  sql_windows_ = new SqlWindows(*this, *app_, data);
#endif
  showStateOnOpen(data);
}

void CMainFrame::createWindowMenu() {
  ActionRegistry& a = *actions_;
  auto* window = menuBar()->addMenu(tr("&Window"));
  window->addAction(a.add(
      cmd::ConsoleSession, tr("C&onsole Session"), QKeySequence(Qt::Key_F11),
      [this] { OnConsoleSession(); },
      [this] {
        // Both are asked because they say different things: the engine state tells whether it is
        // working now, the pending action whether a console session is open or a run is held.
        return app_->state().EngineState == EngineState::Idle &&
               app_->state().PendingAction == PendingAction::Normal;
      }));
  window->addSeparator();
  auto has_documents = [this] { return !mdi_->subWindowList().isEmpty(); };
  window->addAction(tr("&Cascade"), mdi_, &QMdiArea::cascadeSubWindows);
  // Tiling lays the windows out side by side, so it leaves the tabs.
  auto tile = [this](bool horizontally) {
    const auto subs = mdi_->subWindowList();
    if (subs.isEmpty()) return;
    mdi_->setViewMode(QMdiArea::SubWindowView);
    // Measured after the change of view mode, because in tabbed mode the tab bar takes part of the
    // space.
    const QSize area = mdi_->viewport()->size();
    const int n = int(subs.size());
    // Multiplying before dividing keeps the rounding from adding up. Three windows in a height of
    // 1000 start at 0, 333 and 666 and are 333 high, which leaves one pixel over at the bottom.
    for (int i = 0; i < n; ++i) {
      // A maximised window would not take the place given to it below.
      subs[i]->showNormal();
      if (horizontally)
        subs[i]->setGeometry(0, i * area.height() / n, area.width(), area.height() / n);
      else
        subs[i]->setGeometry(i * area.width() / n, 0, area.width() / n, area.height());
    }
  };
  window->addAction(a.add(
      cmd::TileHorizontally, tr("Tile &Horizontally"), {}, [tile] { tile(true); }, has_documents));
  window->addAction(a.add(
      cmd::TileVertically, tr("Tile &Vertically"), {}, [tile] { tile(false); }, has_documents));
  window->addAction(tr("&Tabbed"), this, [this] { mdi_->setViewMode(QMdiArea::TabbedView); });
  window->addAction(tr("&Next"), QKeySequence::NextChild, mdi_, &QMdiArea::activateNextSubWindow);
  window->addSeparator();
  window->addAction(a.add(cmd::ShowWelcome, tr("Show &Welcome"), {}, [this] { OnShowWelcome(); }));
  showStateOnOpen(window);
  // Connected in addition to the refresh above: the numbered window list is rebuilt each time the
  // menu opens, so it needs no upkeep when documents come and go.
  connect(window, &QMenu::aboutToShow, this, [this, window] { listWindows(window); });
}

// Replaces the list of open windows at the end of the Window menu. Entries made here carry the
// windowList property, which is how the next call finds them and leaves the fixed commands alone.
// With no windows open, not even the separator is added.
void CMainFrame::listWindows(QMenu* menu) {
  for (QAction* old : menu->actions())
    if (old->property("windowList").toBool()) {
      menu->removeAction(old);
      old->deleteLater();
    }
  // In creation order a window keeps its number when another one is activated; it moves up only
  // when an earlier window closes.
  const auto subs = mdi_->subWindowList(QMdiArea::CreationOrder);
  if (subs.isEmpty()) return;
  auto add = [menu](QAction* a) {
    a->setProperty("windowList", true);
    menu->addAction(a);
    return a;
  };
  add(new QAction(menu))->setSeparator(true);
  // Nine entries at most, so that each has a single digit as its access key. From the tenth window
  // on, More Windows leads to the full list.
  for (int i = 0; i < subs.size() && i < 9; ++i) {
    QMdiSubWindow* sub = subs[i];
    QString title = sub->windowTitle();
    // A single & would mark an access key and vanish: R&D must be written R&&D to show as R&D.
    title.replace('&', "&&");
    QAction* a = add(new QAction(QString("&%1 %2").arg(i + 1).arg(title), menu));
    a->setCheckable(true);
    a->setChecked(sub == mdi_->activeSubWindow());
    // The guarded pointer turns null if the window is deleted before the entry is used, and the
    // click then does nothing.
    connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
      if (sub) mdi_->setActiveSubWindow(sub);
    });
  }
  if (subs.size() > 9) {
    QAction* more = add(new QAction(tr("&More Windows..."), menu));
    connect(more, &QAction::triggered, this, &CMainFrame::OnMoreWindows);
  }
}

// Lists all windows, the first nine included. Rows are added in the order of subs, so the chosen
// row serves as the index into it.
void CMainFrame::OnMoreWindows() {
  QDialog dialog(this);
  dialog.setWindowTitle(tr("Windows"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  const auto subs = mdi_->subWindowList(QMdiArea::CreationOrder);
  for (QMdiSubWindow* sub : subs) list->addItem(sub->windowTitle());
  // indexOf gives -1 when no window is active; the first row is then selected.
  list->setCurrentRow(std::max(0, int(subs.indexOf(mdi_->activeSubWindow()))));
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Double-clicking a window or pressing Enter on it counts as OK.
  connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
  if (run_modal_dialog(dialog) != QDialog::Accepted) return;
  const int row = list->currentRow();
  // The row is -1 when the list is empty, and nothing is activated.
  if (row >= 0 && row < subs.size()) mdi_->setActiveSubWindow(subs[row]);
}

void CMainFrame::createHelpMenu() {
  ActionRegistry& a = *actions_;
  auto* help = menuBar()->addMenu(tr("&Help"));
  help->addAction(a.add(cmd::HelpReferenceManual, tr("&Reference Manual (PDF)"), {},
                        [this] { OnHelpReferenceManual(); }));
  QMenu* demos = help->addMenu(tr("&Demonstrations"));
  demos->addAction(
      a.add(cmd::DemoIntroduction, tr("&Introduction"), {}, [this] { OnDemoIntroduction(); }));
  demos->addAction(a.add(cmd::DemoConsole, tr("&Console"), {}, [this] {
    if (WorkspaceWindows* w = app_->workspaceWindows()) w->OnDemoConsole();
  }));
  help->addAction(a.add(
      cmd::Community, tr("&Community"), {}, [this] { OnCommunity(); },
      [this] { return !communityAddress().isEmpty(); }));
  help->addSeparator();
  help->addAction(tr("&About VOSKET"), this, [this] {
    show_message(this, QMessageBox::Information,
                 tr("VOSKET 11.5.0\nStatistics and econometrics.\n\nEngine: %1")
                     .arg(app_->EngineType == 5 ? "binary128" : "binary64"));
  });
  showStateOnOpen(help);
}

// Builds the menu from a table whose paths are split at each >. A path A>B>C puts the command C
// into submenu B of submenu A. Each command also goes into the registry, so it can be triggered by
// its id.
void CMainFrame::createAnalyticsMenu() {
  auto* analytics = menuBar()->addMenu(tr("&Analytics"));
  const ActionRegistry::Rule idle = engineIdle();
  // Keyed by the whole path so far, as >A and then >A>B, so submenus of the same name under
  // different parents stay apart.
  std::map<QString, QMenu*> submenus;
  for (const AnalyticsCommand& c : analytics_commands()) {
    // A copy for the lambda, which outlives the loop and must not refer to its variable.
    const int id = c.id;
    QAction* action = actions_->add(
        id, QString::fromLatin1(c.path).section('>', -1), {},
        [this, id] {
          LaunchAnalyticsCommand(id, pending_analysis_, app_->run(),
                                 app_->folders().TempFolder.toStdString());
        },
        idle);
    if (!*c.path) continue;  // reachable as a command only
    // The submenus named in the path, made on first use.
    QMenu* menu = analytics;
    const QStringList parts = QString::fromLatin1(c.path).split('>');
    QString key;
    // Stops before the last part, which is the command's own text and not a submenu.
    for (int i = 0; i + 1 < parts.size(); ++i) {
      key += '>' + parts[i];
      auto it = submenus.find(key);
      if (it == submenus.end()) it = submenus.emplace(key, menu->addMenu(parts[i])).first;
      menu = it->second;
    }
    menu->addAction(action);
  }
  showStateOnOpen(analytics);
}

void CMainFrame::showWizard() {
  // Posted: the engine's request is answered before the launcher runs.
  QTimer::singleShot(0, this, &CMainFrame::ShowWizardLauncher);
}

// Runs the launcher on the analysis that pending_analysis_ describes, and ends the wizard when the
// result is above zero. A result of zero or less leaves the wizard open for a later step, such as
// OnInsertWizardScript, to finish.
void CMainFrame::ShowWizardLauncher() {
  auto& st = app_->state();
  const bool step = st.PendingAction == PendingAction::Wizard;
  // A step of a running wizard starts without the item name an earlier launch may have left there.
  if (step) pending_analysis_.ItemName.clear();
  // Stays 1 when there is no launcher, so the wizard is ended after the notice and the program is
  // not left waiting for it.
  int result = 1;
  if (wizard_launcher_) {
    result = wizard_launcher_(pending_analysis_, active_variable_names(st.ActiveVariables), step);
  } else {
    // No analysis wizards in this version: the user is told instead of nothing happening.
    show_message(this, QMessageBox::Information,
                 tr("The wizard for %1 is not available in this version.")
                     .arg(QString::fromStdString(pending_analysis_.Group)));
  }
  if (result > 0) app_->run().endWizard(false);
}

void CMainFrame::showDocumentTitle(QMdiSubWindow* sub) {
  // The frame's title names the active document ("VOSKET - Script1").
  if (title_source_) disconnect(title_source_);
  if (!sub) {
    setWindowTitle("VOSKET");
    return;
  }
  auto show = [this, sub] {
    QString t = sub->windowTitle();
    setWindowTitle(t.isEmpty() ? QString("VOSKET") : "VOSKET - " + t);
  };
  show();
  // Kept in title_source_ so that the next activation, or the destructor, can end exactly this
  // connection.
  title_source_ = connect(sub, &QWidget::windowTitleChanged, this, show);
}

void CMainFrame::createStandardToolBar() {
  // The Standard toolbar: the program's commands, so they follow its state.
  auto* bar = addToolBar(tr("Standard"));
  bar->setObjectName("StandardToolBar");
  bar->setIconSize(QSize(16, 16));
  // Zeros fill up the shorter rows and are passed over below.
  const int groups[][4] = {{cmd::FileNew, cmd::FileOpen, cmd::FileSave, 0},
                           {cmd::FilePrint, 0, 0, 0},
                           {cmd::EditCut, cmd::EditCopy, cmd::EditPaste, 0},
                           {cmd::EditUndo, cmd::EditRedo, 0, 0}};
  for (const auto& group : groups) {
    // A separator goes between groups, so none stands before the first one.
    if (!bar->actions().isEmpty()) bar->addSeparator();
    for (int id : group)
      if (id && actions_->action(id)) bar->addAction(actions_->action(id));
  }
  // Icons of the desktop theme; without one a button shows its text.
  const std::pair<int, const char*> icons[] = {
      {cmd::FilePrint, "document-print"}, {cmd::EditCut, "edit-cut"},
      {cmd::EditCopy, "edit-copy"},       {cmd::EditPaste, "edit-paste"},
      {cmd::EditUndo, "edit-undo"},       {cmd::EditRedo, "edit-redo"}};
  for (const auto& [id, name] : icons)
    if (actions_->action(id) && actions_->action(id)->icon().isNull())
      actions_->action(id)->setIcon(QIcon::fromTheme(name));
}

// Brings all that shows the run state into line with it: commands, status text and busy bar. It
// may be called at any time and as often as needed, since each part checks what is already shown
// before it changes it.
void CMainFrame::updateCommandUI() {
  actions_->update();
  const bool busy = app_->state().EngineState == EngineState::Busy;
  // Set only into an empty field, so a text from setEngineStatus is not overwritten.
  if (busy && status2_->text().isEmpty()) status2_->setText(RunController::kRunningText);
  // A run that lasts shows a busy bar until the engine is idle again.
  if (!busy) {
    run_progress_.reset();
    // A run that ends within the first second never gets its bar, because the timer that would
    // show it is stopped.
    run_progress_timer_->stop();
  } else if (!run_progress_ && !run_progress_timer_->isActive()) {
    // Not started again while it runs: updates can come often, and each restart would put the bar
    // off by another second.
    run_progress_timer_->start();
  }
}

// For callers that change several things in a row; one update follows when they have returned to
// the event loop.
void CMainFrame::scheduleCommandUpdate() {
  if (!update_timer_->isActive()) update_timer_->start();
}

void CMainFrame::engineBecameIdle() {
  // Everything the engine printed is shown before the idle state is.
  if (app_->RunningView && app_->RunningView->TextOutputView)
    app_->RunningView->TextOutputView->flushPending();
  updateCommandUI();
}

DocumentCommands* CMainFrame::activeDocument() const {
  // The focus decides; the active document window only when the focus is
  // outside the documents (a pane, the menu).
  QWidget* focus = QApplication::focusWidget();
  if (focus && mdi_->isAncestorOf(focus))
    if (auto* d = document_commands_of(focus)) return d;
  auto* sub = mdi_->activeSubWindow();
  if (!sub || !sub->widget()) return nullptr;
  // A script's commands are those of the editor inside its frame, so the frame is passed over for
  // its view.
  if (auto* c = qobject_cast<CChildFrame*>(sub->widget())) return c->view();
  return document_commands_of(sub->widget());
}

CScintillaView* CMainFrame::activeScriptView() const {
  // The command interface is cast to the view that implements it; for another kind of document, or
  // none, the result is null.
  return dynamic_cast<CScintillaView*>(activeDocument());
}

void CMainFrame::showLockKeys() {
  const LockKeyState k = QueryLockKeys();
  const char* names[3] = {"CAP", "NUM", "SCRL"};
  const bool on[3] = {k.caps, k.num, k.scroll};
  for (int i = 0; i < 3; ++i) status_keys_[i]->setText(k.known && on[i] ? names[i] : "");
}

namespace {
// The local files a drag carries (empty when it carries anything else).
QStringList dropped_files(const QMimeData* data) {
  // Addresses that are not local files are skipped, so a mixed drag still yields the files it
  // holds.
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}
}  // namespace

// Installed on the application, so it sees the events of every object in the program and has to
// pick out its own with care.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  // Files dropped anywhere on the window (the editor included) open as File >
  // Open would open them; other drags go on as they would.
  const QEvent::Type type = event->type();
  if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
    auto* w = qobject_cast<QWidget*>(watched);
    // The three event types share the base QDropEvent, so the cast holds for each of them.
    auto* drop = static_cast<QDropEvent*>(event);
    // Drags over other top-level windows, such as dialogs, give an empty list here and go their
    // normal way.
    const QStringList files =
        w && w->window() == this ? dropped_files(drop->mimeData()) : QStringList();
    if (!files.isEmpty()) {
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      if (type == QEvent::Drop)
        for (const QString& f : files) app_->OpenFileByExtension(f);
      // Ends the event here. The widget under the pointer would otherwise handle the drop itself,
      // in its own way.
      return true;
    }
  }
  // An application filter can see one key release at several objects on its way; asking for the
  // focus widget picks one of them. The state is then read after the event is done.
  if (event->type() == QEvent::KeyRelease && watched == QApplication::focusWidget()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
      QTimer::singleShot(0, this, &CMainFrame::showLockKeys);
  }
  return QMainWindow::eventFilter(watched, event);
}

// The editor counts lines and columns from 0 and the user from 1: the start of a script shows Ln
// 1, Col 1. For other documents the field is empty.
void CMainFrame::showCaretPosition() {
  auto* v = activeScriptView();
  if (!v) {
    status_pos_->clear();
    return;
  }
  int line, index;
  v->getCursorPosition(&line, &index);
  status_pos_->setText(tr("Ln %1, Col %2").arg(line + 1).arg(index + 1));
}

// Each new document window goes through here: it gets its sub-window and close guard, is shown,
// and joins the application's document list. The sub-window takes over the widget.
QMdiSubWindow* CMainFrame::addDocument(QWidget* widget, const QString& title) {
  auto* sub = mdi_->addSubWindow(widget);
  // Closing deletes the sub-window together with the document in it, so pointers that outlive a
  // window have to be guarded ones.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(title);
  sub->installEventFilter(new CloseGuard(this, &closing_));
  // The frame's own menu gives its Close, Move, Size ... keys to every
  // document: with two documents open Ctrl+W would name two actions and do
  // nothing. File > Close and Window keys are the program's, one action each.
  if (QMenu* menu = sub->systemMenu())
    for (QAction* item : menu->actions()) item->setShortcuts({});
  sub->show();
  // A script frame is registered by its type, and its editor's signals feed the caret field and
  // the commands. Other documents name their own kind; a widget that is neither is shown but not
  // listed.
  if (auto* c = qobject_cast<CChildFrame*>(widget)) {
    app_->documents().add(DocumentKind::Script, c);
    connect(c->view(), &QsciScintilla::cursorPositionChanged, this, &CMainFrame::showCaretPosition);
    connect(c->view(), &QsciScintilla::selectionChanged, actions_, &ActionRegistry::update);
    connect(c->view(), &QsciScintilla::modificationChanged, actions_, &ActionRegistry::update);
  } else if (auto* d = dynamic_cast<DocumentCommands*>(widget)) {
    app_->documents().add(d->documentKind(), widget);
  }
  return sub;
}

CChildFrame* CMainFrame::OnFileNewScript() {
  auto* child = new CChildFrame(app_->windows());
  // The count only goes up, so the number of a closed script is not given again in this session.
  child->view()->setTitle(QString("Script%1").arg(++new_script_count_));
  addDocument(child, child->view()->windowTitle());
  child->view()->setFocus();
  return child;
}

CChildFrame* CMainFrame::OpenScript(const QString& path) {
  auto* child = new CChildFrame(app_->windows());
  // Loaded before it becomes a document: a file that fails to load never appears as a window, and
  // the caller gets null.
  if (!child->view()->OnOpenDocument(path)) {
    delete child;
    return nullptr;
  }
  addDocument(child, child->view()->windowTitle());
  child->view()->setFocus();
  return child;
}

void CMainFrame::openFile() { app_->BrowseForFile(); }

CVOSKETWOutView* CMainFrame::NewTextOutputWindow() {
  auto* out = new CVOSKETWOutView(&app_->windows());
  auto* current = mdi_->activeSubWindow();
  // The two spaces are part of the name: the kinds of text output and formatted output differ only
  // by them.
  addDocument(out, "Output:  ");
  // Output appears beside the script: keep the script in front in tabbed mode.
  if (current) mdi_->setActiveSubWindow(current);
  return out;
}

CXMLStreamView* CMainFrame::NewFormattedOutputWindow() {
  auto* out = new CXMLStreamView(&app_->windows());
  addDocument(out, "Output: ");
  return out;
}

CGraphView* CMainFrame::NewGraphWindow() {
  auto* view = new CGraphView;
  // The services are set before the window is shown, so its commands find them from the start.
  SetUpGraphWindow(*app_, *view);
  addDocument(view, "Graph");
  return view;
}

void CMainFrame::createWorkspacePane() {
  // The pane's tree and commands come from workspace_windows.cpp.
  workspace_dock_ = new QDockWidget(tr("Workspace"), this);
  workspace_dock_->setObjectName("WorkspacePane");
  // An empty widget holds the place until the workspace windows fill the pane.
  workspace_dock_->setWidget(new QWidget(workspace_dock_));
  addDockWidget(Qt::LeftDockWidgetArea, workspace_dock_);
}

QTreeWidget* CMainFrame::workspaceList() const {
  // Found by object name, since the tree is made elsewhere; null as long as the pane does not hold
  // it.
  return workspace_dock_->findChild<QTreeWidget*>("WorkspaceTree");
}

void CMainFrame::fileWritten(const std::string& path, const std::string& title) {
  if (WorkspaceWindows* w = app_->workspaceWindows()) w->fileWritten(path, title);
  workspace_dock_->show();
}

// Shows a graph that a run has just written. It is rendered first, because the window's title is
// made from what RenderGraph returns. The window is then remembered, so that runStarting can close
// it before the next run.
void CMainFrame::filePlotted(const std::string& path) {
  const QString p = QString::fromLocal8Bit(path.c_str());
  const QString title = GraphWindowTitle(app_->RenderGraph(p, {}, {}, -1, true));
  // Set around this one call only, so graphs made by a run stay out of the recent files while
  // those the user opens still go in.
  app_->SkipNextRecentFile = true;
  QWidget* graph = app_->OpenDocumentByKind(title, "GNUPlot", p);
  app_->SkipNextRecentFile = false;
  if (graph) run_graphs_ << graph;
}

void CMainFrame::runStarting() {
  // Only the graphs the workspace does not keep are closed.
  for (const QPointer<QWidget>& graph : run_graphs_) {
    // The pointer is null when the user has already closed the graph.
    if (!graph || !graph->parentWidget()) continue;
    auto* view = qobject_cast<CGraphView*>(graph.data());
    if (view && view->keptInWorkspace()) continue;
    // The parent is the sub-window; closing it takes the tab away together with the graph.
    graph->parentWidget()->close();
  }
  run_graphs_.clear();
}

// Opens the one console window and starts its session. Null means a session was already there and
// the user was told.
CVOSKETWOutView* CMainFrame::OnConsoleSession() {
  auto& st = app_->state();
  // The two tests cover different moments: the pending action says a session is open, and console_
  // says its window still exists.
  if (st.PendingAction == PendingAction::ConsoleOpen || console_) {
    show_message(this, QMessageBox::Information, "Only one Console session is permitted.");
    return nullptr;
  }
  app_->run().beginConsoleSession();
  auto* out = new CVOSKETWOutView(&app_->windows());
  // Set before the window is shown as a document, so it acts as a console from the first key
  // press.
  out->setConsole(true);
  addDocument(out, "Console");
  out->setTitle("Console");
  // The console options' colours and font size.
  const auto& o = app_->options();
  QPalette pal = out->palette();
  pal.setColor(QPalette::Base, QColor(o.ConsoleBackColour.toLower()));
  pal.setColor(QPalette::Text, QColor(o.ConsoleFontColour.toLower()));
  out->setPalette(pal);
  QFont f = out->font();
  // A size that is not a number converts to 0 and leaves the font as it is.
  if (o.ConsoleFontSize.toInt() > 0) f.setPointSize(o.ConsoleFontSize.toInt());
  out->setFont(f);
  out->setFocus();
  // From here on appendOutput has a place for console text; before this it returns false for it.
  console_ = out;
  return out;
}

// The active window comes first, then the frame of the running script. The run commands therefore
// still find their script while its output, a graph or a data window is in front.
CChildFrame* CMainFrame::activeScriptFrame() const {
  auto* sub = mdi_->activeSubWindow();
  if (sub)
    if (auto* c = qobject_cast<CChildFrame*>(sub->widget())) return c;
  if (app_->RunningView) return qobject_cast<CChildFrame*>(app_->RunningView->parentWidget());
  return nullptr;
}

void CMainFrame::clearMessages() { messages_model_->clear(); }

void CMainFrame::setLatestVersion(int major, int minor, int sub_minor) {
  // Compared part by part as numbers: 11.10.0 is newer than 11.5.0 because 10 is above 5, though
  // as text it would sort before it.
  const bool newer = std::make_tuple(major, minor, sub_minor) > std::make_tuple(11, 5, 0);
  status1_->setText(newer ? QString("VOSKET 11.5.0 - version %1.%2.%3 is available")
                                .arg(major)
                                .arg(minor)
                                .arg(sub_minor)
                          : QString("VOSKET 11.5.0 - up to date"));
  update();
}

// Saves scripts first, then formatted and text output. Graph and data windows are not part of it.
void CMainFrame::OnFileSaveAll() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto& docs = app_->documents();
  for (DocumentKind kind :
       {DocumentKind::Script, DocumentKind::FormattedOutput, DocumentKind::TextOutput})
    for (QWidget* w : docs.documents(kind)) {
      // A new document never changed has nothing to save (no name is asked for).
      DocumentCommands* d = nullptr;
      bool untouched = false;
      if (auto* c = qobject_cast<CChildFrame*>(w)) {
        d = c->view();
        // Both must hold: a script with a path, or one without a path that was changed, goes on to
        // canSave below.
        untouched = c->view()->path().isEmpty() && !c->view()->isModified();
      } else if (auto* o = qobject_cast<CVOSKETWOutView*>(w)) {
        d = o;
        untouched = o->path().isEmpty() && !o->isModified();
      } else if (auto* x = qobject_cast<CXMLStreamView*>(w)) {
        d = x;
        untouched = x->path().isEmpty() && !x->isModified();
      }
      if (d && !untouched && d->canSave()) d->saveCommand();
    }
  QApplication::restoreOverrideCursor();
}

namespace {
// Output windows ask whether to save their text (Yes or No: they close whatever the answer).
void save_modified_output(QMdiArea* mdi) {
  for (auto* sub : mdi->subWindowList()) {
    if (auto* out = qobject_cast<CVOSKETWOutView*>(sub->widget())) out->SaveModified();
    if (auto* out = qobject_cast<CXMLStreamView*>(sub->widget())) out->SaveModified();
  }
}
}  // namespace

// Asks about everything unsaved before the program closes. Only scripts can stop the closing; the
// answers for outputs and data windows are not looked at.
bool CMainFrame::SaveAllModified() {
  // Scripts first: Cancel on any of them keeps the program open and asks no more.
  for (auto* sub : mdi_->subWindowList())
    if (auto* c = qobject_cast<CChildFrame*>(sub->widget()))
      if (!c->view()->SaveModified()) return false;
  save_modified_output(mdi_);
  SaveModifiedGrids(*this);
  return true;
}

// Ends the program without a way back: it asks the same questions as SaveAllModified, but Cancel
// on a script neither stops the others nor keeps the program open.
void CMainFrame::EndProgram() {
  for (auto* sub : mdi_->subWindowList())
    if (auto* c = qobject_cast<CChildFrame*>(sub->widget())) c->view()->SaveModified();
  save_modified_output(mdi_);
  SaveModifiedGrids(*this);
  // Set before close(), so that closeEvent does not ask a second time.
  closing_ = true;
  close();
}

void CMainFrame::OnEngineLoadFailed() {
  show_message(this, QMessageBox::Critical,
               "Unable to load dynamic library.  Please reinstall VOSKET to correct this problem.");
  status2_->setText(tr("No engine"));
}

void CMainFrame::OnEngineEntryMissing() {
  show_message(this, QMessageBox::Critical,
               "Entry point not found.  Please reinstall VOSKET to correct this problem.");
  status2_->setText(tr("No engine"));
}

void CMainFrame::OnEngineException() {
  show_message(this, QMessageBox::Critical,
               "A serious error has occurred.  You will now be prompted to save any unsaved open "
               "documents and then VOSKET will restart.");
  // The program starts anew; the user saves what is to be kept first.
  QTimer::singleShot(0, this, [this] { app_->RestartApplication(true); });
}

// Sends a piece of engine output to the window it belongs to and tells whether one took it. Text
// windows get it decoded from the local encoding; formatted views get the bytes as they are, with
// the line's class. False means that there is no window for this action and mode at the moment.
bool CMainFrame::appendOutput(PendingAction action, OutputMode output_mode, const std::string& text,
                              int line_class, bool format_now) {
  if (action == PendingAction::ConsoleOpen) {
    if (!console_) return false;
    console_->appendText(QString::fromLocal8Bit(text.data(), static_cast<int>(text.size())));
    return true;
  }
  if (action == PendingAction::AnalyticsQuery || action == PendingAction::Wizard) {
    // Analytics and wizard runs write into their own output windows.
    if (output_mode == OutputMode::Formatted && wizard_formatted_view_) {
      wizard_formatted_view_->SetModifiedFlag(true);
      // Passed on with each piece, because the caller may ask for immediate display of one line
      // and not of the next.
      wizard_formatted_view_->setFlushEachLine(format_now);
      wizard_formatted_view_->AddOutput(QByteArray::fromStdString(text), line_class);
      return true;
    }
    // No fallback for wizard runs: formatted output without a formatted view is turned down and
    // does not go to the text window.
    if (output_mode != OutputMode::Text || !wizard_text_view_) return false;
    wizard_text_view_->appendText(
        QString::fromLocal8Bit(text.data(), static_cast<int>(text.size())));
    return true;
  }
  // Output of any other pending action has no window in this frame.
  if (action != PendingAction::Normal && action != PendingAction::HeldAtBreakpoint) return false;
  // Unlike a wizard run, an ordinary run falls back to the script's text window when the mode is
  // formatted but no formatted view exists.
  if (output_mode == OutputMode::Formatted && app_->RunningView &&
      app_->RunningView->FormattedOutputView) {
    auto* view = app_->RunningView->FormattedOutputView.data();
    view->SetModifiedFlag(true);
    view->setFlushEachLine(format_now);
    view->AddOutput(QByteArray::fromStdString(text), line_class);
    return true;
  }
  if (!app_->RunningView || !app_->RunningView->TextOutputView) return false;
  app_->RunningView->TextOutputView->appendText(
      QString::fromLocal8Bit(text.data(), static_cast<int>(text.size())));
  return true;
}

void CMainFrame::addMessageRow(int cls, const std::string& number, const std::string& message) {
  // A run may list hundreds of thousands of warnings: the model keeps them
  // compactly and hands them to the list in batches.
  messages_model_->addRow(cls, number, message);
}

bool CMainFrame::messagesContain(const std::string& text) const {
  // Asked of the model and not of the list, so rows that the list has not been given yet can be
  // found too.
  return messages_model_->contains(text);
}

void CMainFrame::showMessagesPane() { messages_dock_->show(); }
void CMainFrame::showDebugPanes() { ShowDebugPanes(true); }

void CMainFrame::setEngineStatus(const std::string& text) {
  status2_->setText(QString::fromStdString(text));
}

void CMainFrame::restartEngine() { app_->RestartEngine(); }

void CMainFrame::messageBox(int icon, const std::string& text) {
  // Any code other than the two named here is shown as information.
  const auto i = icon == kIconStop          ? QMessageBox::Critical
                 : icon == kIconExclamation ? QMessageBox::Warning
                                            : QMessageBox::Information;
  show_message(this, i, QString::fromLocal8Bit(text.c_str()));
}

void CMainFrame::endApplication() {
  // Posted, so the call that asks for the end has returned before the program is taken down.
  QTimer::singleShot(0, this, [this] { app_->RestartApplication(false); });
}

// DecideLink makes the choice and this acts on it. A web address is opened only after a Yes, a
// document goes the same way as a dropped file, and a refusal shows its reason.
void CMainFrame::openExternal(const std::string& target) {
  const LinkDecision d = DecideLink(QString::fromLocal8Bit(target.c_str()));
  switch (d.action) {
    case LinkDecision::AskThenBrowse:
      if (show_message(this, QMessageBox::Question, d.message,
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl(d.target));
      break;
    case LinkDecision::OpenDocument:
      app_->OpenFileByExtension(d.target);
      break;
    case LinkDecision::Refuse:
      show_message(this, QMessageBox::Warning, d.message);
      break;
  }
}

// Makes the Watch and Temp panes and tabs them with the Messages pane, which therefore must
// already exist. Both are filled later by fillVariablePanes.
void CMainFrame::createDebugPanes() {
  watch_dock_ = new QDockWidget(tr("Watch"), this);
  watch_dock_->setObjectName("WatchPane");
  watch_dock_->setToolTip(tr("Watch variables when debugging"));
  watch_ = new QTreeWidget(watch_dock_);
  watch_->setColumnCount(3);
  watch_->setHeaderLabels({tr("Name"), tr("Length"), tr("Value")});
  watch_->header()->setStretchLastSection(true);
  watch_->setColumnWidth(0, 125);
  watch_->setColumnWidth(1, 75);
  watch_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  watch_dock_->setWidget(watch_);
  addDockWidget(Qt::BottomDockWidgetArea, watch_dock_);
  tabifyDockWidget(messages_dock_, watch_dock_);
  ensureEmptyWatchRow();
  connect(watch_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // Only a new name in a top-level row matters. The child rows hold the elements of a value, and
    // the other columns are filled by the program.
    if (column != 0 || item->parent()) return;
    {
      // Without this, clearing the value would send itemChanged again from inside its own handler.
      // The old value goes because it belonged to the former name.
      QSignalBlocker block(watch_);
      item->setText(2, QString());
    }
    ensureEmptyWatchRow();
    // While a run is held the engine answers at once.
    if (app_->state().PendingAction == PendingAction::HeldAtBreakpoint) requestWatchValues();
  });

  temp_dock_ = new QDockWidget(tr("Temp"), this);
  temp_dock_->setObjectName("TempPane");
  temp_dock_->setToolTip(tr("View Temporary Variables when debugging"));
  temp_ = new QTreeWidget(temp_dock_);
  temp_->setColumnCount(2);
  temp_->setHeaderLabels({tr("Name"), tr("Value")});
  temp_->setRootIsDecorated(false);
  // These rows are made once and keep their order; fillVariablePanes hands over their values by
  // position.
  for (const char* name : kTempVariableNames) new QTreeWidgetItem(temp_, {name, QString()});
  temp_dock_->setWidget(temp_);
  addDockWidget(Qt::BottomDockWidgetArea, temp_dock_);
  tabifyDockWidget(messages_dock_, temp_dock_);
  // Brings Messages back to the front of the tabs it now shares with the other panes.
  messages_dock_->raise();
}

// Keeps the rule that the last top-level row has a blank name: this is where the user types the
// next variable and where addWatch writes. If that row exists already, nothing is added.
void CMainFrame::ensureEmptyWatchRow() {
  const int n = watch_->topLevelItemCount();
  if (n > 0 && watch_->topLevelItem(n - 1)->text(0).trimmed().isEmpty()) return;
  // Making the row changes the tree, which must not be taken for an edit by the user.
  QSignalBlocker block(watch_);
  auto* item = new QTreeWidgetItem(watch_, {QString(), QString(), QString()});
  item->setFlags(item->flags() | Qt::ItemIsEditable);
}

void CMainFrame::addWatch(const QString& name) {
  const int n = watch_->topLevelItemCount();
  // Setting the name sends itemChanged, so the same steps follow as for typing: a new empty row is
  // added, and values are requested if a run is held.
  watch_->topLevelItem(n - 1)->setText(0, name);  // the empty last row takes it
}

// Brings the pane to the front and queues a request for the names in it. The list has one entry
// for each top-level row, with an empty string for the blank last one.
void CMainFrame::requestWatchValues() {
  watch_dock_->show();
  watch_dock_->raise();
  std::vector<std::string> names;
  for (int i = 0; i < watch_->topLevelItemCount(); ++i)
    names.push_back(watch_->topLevelItem(i)->text(0).trimmed().toStdString());
  QueueVariableRequests(app_->state(), names);
}

// Passes the stop on to the frame of the running script, which asks for the values using the tag
// the engine stopped at. Nothing happens when no script is running.
void CMainFrame::breakpointReached() {
  auto* v = app_->RunningView.data();
  auto* frame = v ? qobject_cast<CChildFrame*>(v->parentWidget()) : nullptr;
  if (frame) frame->RequestVariableValues(app_->state().BreakTag);
}

void CMainFrame::namesDone() { fillVariablePanes(); }

// Merges the engine's replies into both panes: the shown values are read out into plain rows, the
// two Fill functions update them, and the result is written back. The Temp rows stay and only
// change their text. The Watch tree is built again, since the number of elements under a variable
// can differ from one reply to the next.
void CMainFrame::fillVariablePanes() {
  auto& st = app_->state();
  // Holds for the whole rebuild. Otherwise the new rows would count as edits, and during a held
  // run each could queue another request.
  QSignalBlocker block(watch_);
  std::vector<std::string> temps;
  for (int k = 0; k < temp_->topLevelItemCount(); ++k)
    temps.push_back(temp_->topLevelItem(k)->text(1).toStdString());
  FillTempValues(temps, st.WatchReplies);
  for (int k = 0; k < temp_->topLevelItemCount(); ++k)
    temp_->topLevelItem(k)->setText(1, QString::fromStdString(temps[k]));
  // Starts without the old elements; the child rows of a variable come from the replies alone.
  std::vector<WatchRow> rows;
  for (int i = 0; i < watch_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = watch_->topLevelItem(i);
    rows.push_back({item->text(0).toStdString(),
                    item->text(1).toStdString(),
                    item->text(2).toStdString(),
                    {}});
  }
  FillWatchRows(rows, st.WatchReplies);
  watch_->clear();
  for (const WatchRow& r : rows) {
    auto* item = new QTreeWidgetItem(
        watch_, {QString::fromStdString(r.name), QString::fromStdString(r.length),
                 QString::fromStdString(r.value)});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    for (const std::string& e : r.elements)
      new QTreeWidgetItem(item, {QString(), QString(), QString::fromStdString(e)});
    item->setExpanded(true);
  }
  // Rebuilding may leave a named row at the end, so the blank one is made sure of again.
  ensureEmptyWatchRow();
  // Used up here, so that the next stop does not show them again.
  st.WatchReplies.clear();
}

bool CMainFrame::hasRunningView() const { return app_->RunningView != nullptr; }

std::string CMainFrame::breakpointTags() const {
  auto* v = app_->RunningView.data();
  return v ? v->breakpointTags() : std::string();
}

bool CMainFrame::stepReachedEnd() const {
  auto* v = app_->RunningView.data();
  auto* frame = v ? qobject_cast<CChildFrame*>(v->parentWidget()) : nullptr;
  // In a script of 10 lines this is true from StepLine 9 on, as 9 + 1 reaches 10; at 8 it is still
  // false. Without a running frame it is false.
  return frame && frame->StepLine + 1 >= v->lines();
}

void CMainFrame::beep() { QApplication::beep(); }

void CMainFrame::trace(const std::string& line) { TraceLog(40, line); }

// Closes the program in a fixed order: questions first, while everything can still be called off,
// then the window's placement, the workspace, the run and finally the engine. After the first step
// there is no way back.
void CMainFrame::closeEvent(QCloseEvent* event) {
  // Unsaved scripts: Cancel keeps the program open.
  if (!closing_ && !SaveAllModified()) {
    event->ignore();
    return;
  }
  // Tells the close guards of the documents that their questions have been asked.
  closing_ = true;
  // Comes before the geometry is stored, so the profile gets the normal placement and not the full
  // screen.
  LeaveFullScreen(*this);
  app_->profile().setString("Settings", "WindowGeometry",
                            QString::fromLatin1(saveGeometry().toBase64()));
  if (WorkspaceWindows* w = app_->workspaceWindows()) w->frameClosing();
  // The run controller ends its work before the engine it works with is stopped.
  app_->run().shutDown();
  app_->StopEngine();
  event->accept();
}

CGridView* CMainFrame::NewGridWindow() {
  auto* view = new CGridView(&app_->windows());
  // Wired to the application before the view becomes a document and can get the focus.
  SetUpGridWindow(*app_, *view);
  addDocument(view, "Data: ");
  return view;
}

void CMainFrame::createImmediateAndResourcesPanes() {
  // The panes keep their places; what they show comes with the workspace.
  immediate_dock_ = new QDockWidget(tr("Immediate"), this);
  immediate_dock_->setObjectName("ImmediatePane");
  immediate_dock_->setToolTip(tr("Type commands and execute immediately"));
  immediate_dock_->setWidget(new QWidget(immediate_dock_));
  addDockWidget(Qt::BottomDockWidgetArea, immediate_dock_);
  tabifyDockWidget(messages_dock_, immediate_dock_);
  resources_dock_ = new QDockWidget(tr("Resources"), this);
  resources_dock_->setObjectName("ResourcesPane");
  resources_dock_->setToolTip(tr("Resource View"));
  resources_dock_->setWidget(new QWidget(resources_dock_));
  addDockWidget(Qt::LeftDockWidgetArea, resources_dock_);
  // Puts Resources below Workspace in the left area; the Workspace dock must have its place there
  // first.
  splitDockWidget(workspace_dock_, resources_dock_, Qt::Vertical);
  // The Immediate pane was just tabbed with Messages, so Messages is brought to the front again.
  messages_dock_->raise();
  // The pane commands' check marks follow the panes, also when a pane's own
  // close button closes it.
  for (QDockWidget* d :
       {messages_dock_, immediate_dock_, watch_dock_, temp_dock_, workspace_dock_, resources_dock_})
    connect(d, &QDockWidget::visibilityChanged, this, &CMainFrame::scheduleCommandUpdate);
}

namespace {
// isHidden tells whether the pane itself was closed. isVisible would also be false while the whole
// frame is not shown, and the check marks would then be wrong.
bool pane_open(const QDockWidget* d) { return !d->isHidden(); }
}  // namespace

// Adds the pane commands to the View menu. Their actions show the state of the panes and are used
// again by the Standard and Panes toolbars.
void CMainFrame::createPaneCommands(QMenu* view) {
  ActionRegistry& a = *actions_;
  // Messages and Immediate alone decide, though the command switches four panes. If one of the two
  // is closed, all four are opened; if both are open, all four are hidden, whatever Watch and Temp
  // show.
  view->addAction(a.add(
      cmd::ShowHideAllDebugWindows, tr("Show/Hide all &Debug Windows"), {},
      [this] { ShowDebugPanes(!pane_open(messages_dock_) || !pane_open(immediate_dock_)); }, {},
      [this] { return pane_open(messages_dock_) && pane_open(immediate_dock_); }));
  // Works the same way for the pair on the left: one closed pane is enough for the command to open
  // both.
  view->addAction(a.add(
      cmd::ShowHideAllViewers, tr("Show/Hide all &Viewers"), QKeySequence(Qt::ALT | Qt::Key_0),
      [this] { ShowViewerPanes(!pane_open(workspace_dock_) || !pane_open(resources_dock_)); }, {},
      [this] { return pane_open(workspace_dock_) && pane_open(resources_dock_); }));
  view->addSeparator();
  const std::tuple<int, const char*, QDockWidget*, QKeyCombination> panes[] = {
      {cmd::MessagesWindow, "&Messages Window", messages_dock_, Qt::CTRL | Qt::ALT | Qt::Key_W},
      {cmd::ImmediateWindow, "&Immediate Command Window", immediate_dock_,
       Qt::CTRL | Qt::ALT | Qt::Key_C},
      {cmd::WatchWindow, "Variable &Watch Window", watch_dock_, Qt::CTRL | Qt::ALT | Qt::Key_V},
      {cmd::TemporaryVariablesWindow, "&Temporary Variables Window", temp_dock_,
       Qt::CTRL | Qt::ALT | Qt::Key_T},
      {cmd::WorkspaceViewer, "Wor&kspace Viewer", workspace_dock_, Qt::CTRL | Qt::ALT | Qt::Key_P},
      {cmd::ResourcesViewer, "&Resources Viewer", resources_dock_, Qt::CTRL | Qt::ALT | Qt::Key_R}};
  for (const auto& [id, text, dock, keys] : panes) {
    // A plain pointer for the lambdas below, because before C++20 a structured binding cannot be
    // captured.
    QDockWidget* d = dock;
    view->addAction(a.add(
        id, tr(text), QKeySequence(keys),
        [this, d] {
          // A pane behind another tab counts as open, so the command hides it; a second use brings
          // it back in front with the focus.
          if (pane_open(d))
            d->hide();
          else
            ShowPane(d);
        },
        {}, [d] { return pane_open(d); }));
    if (id == cmd::TemporaryVariablesWindow) view->addSeparator();
  }
}

void CMainFrame::createOtherToolBars() {
  // The Standard toolbar's other commands.
  if (QToolBar* standard = toolBar(tr("Standard"))) {
    const int groups[][4] = {{cmd::FileSaveAll, 0, 0, 0},
                             {cmd::TileHorizontally, cmd::TileVertically, 0, 0},
                             {cmd::ShowHideAllViewers, cmd::ShowHideAllDebugWindows, 0, 0},
                             {cmd::WizardsButton, cmd::Community, 0, 0}};
    // The Wizards button: the procedure chooser, and on its menu the
    // variables' write or print.
    QAction* wizards = actions_->add(
        cmd::WizardsButton, tr("Wizards"), {}, [this] { OnWizards(); }, engineIdle());
    auto* wizard_menu = new QMenu(this);
    wizard_menu->addAction(tr("Variables..."), this,
                           [this] { actions_->trigger(cmd::WriteOrPrintActiveVariables); });
    wizards->setMenu(wizard_menu);
    for (const auto& group : groups) {
      standard->addSeparator();
      for (int id : group)
        if (id && actions_->action(id)) standard->addAction(actions_->action(id));
    }
    // Splits the button in two: a click on its face opens the chooser, and the small arrow beside
    // it opens the menu.
    if (auto* button = qobject_cast<QToolButton*>(standard->widgetForAction(wizards)))
      button->setPopupMode(QToolButton::MenuButtonPopup);
  }
  // Hidden at first: the View menu's toolbar list shows them.
  auto add_bar = [this](const QString& title, const QString& name, std::initializer_list<int> ids) {
    auto* bar = addToolBar(title);
    bar->setObjectName(name);
    bar->setIconSize(QSize(16, 16));
    for (int id : ids)
      if (actions_->action(id)) bar->addAction(actions_->action(id));
    bar->hide();
  };
  add_bar(tr("Documents"), "DocumentsToolBar", {cmd::FileNew, cmd::NewDataset, cmd::NewMatrix});
  add_bar(tr("Panes"), "PanesToolBar",
          {cmd::WorkspaceViewer, cmd::ResourcesViewer, cmd::MessagesWindow, cmd::ImmediateWindow,
           cmd::WatchWindow, cmd::TemporaryVariablesWindow});
  // Comes last, so that each toolbar made so far gets its entry. The View menu is recognised by
  // its translated text, which must match the one in createViewMenu.
  for (QAction* m : menuBar()->actions())
    if (m->menu() && m->text() == tr("&View")) {
      auto* bars = m->menu()->addMenu(tr("Tool&bars"));
      for (QToolBar* b : findChildren<QToolBar*>()) bars->addAction(b->toggleViewAction());
    }
}

QToolBar* CMainFrame::toolBar(const QString& name) const {
  for (QToolBar* b : findChildren<QToolBar*>())
    if (b->windowTitle() == name) return b;
  return nullptr;
}

void CMainFrame::ShowDebugPanes(bool show) {
  if (!show) {
    for (QDockWidget* d : {temp_dock_, watch_dock_, immediate_dock_, messages_dock_}) d->hide();
    return;
  }
  // Only closed panes are shown; those already open are not touched. Messages is raised
  // afterwards, because the panes may share one tab bar and another could be in front.
  for (QDockWidget* d : {messages_dock_, immediate_dock_, watch_dock_, temp_dock_})
    if (!pane_open(d)) d->show();
  messages_dock_->raise();
}

void CMainFrame::ShowViewerPanes(bool show) {
  for (QDockWidget* d : {workspace_dock_, resources_dock_}) d->setVisible(show);
  if (show) workspace_dock_->raise();
}

void CMainFrame::ShowPane(QDockWidget* pane) {
  pane->show();
  pane->raise();
  // The focus goes into the pane's content, so that the user can type there at once.
  if (pane->widget()) pane->widget()->setFocus();
}

int CMainFrame::OnShowWelcome() {
  CWelcome1 dialog(*app_, this);
  run_modal_dialog(dialog);
  return dialog.result_code();
}

void CMainFrame::OnDemoIntroduction() {
  // Does nothing while the application has no workspace windows.
  if (WorkspaceWindows* w = app_->workspaceWindows()) w->openDemoWorkspace();
}

void CMainFrame::OnHelpReferenceManual() {
  const QString manual =
      QDir(app_->folders().ProgramFolder).filePath("VOSKET_Reference_Manual_11_Interior.pdf");
  QDesktopServices::openUrl(QUrl::fromLocalFile(manual));
}

QString CMainFrame::communityAddress() const {
  // An unset address gives an empty and so invalid URL. The result is then empty, and the Help
  // menu's Community command stays off.
  const QUrl url(app_->profile().getString("Options\\Other", "CommunitySite"));
  // Only web pages: the address comes from the user's profile, never a program.
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) return {};
  return url.toString();
}

void CMainFrame::OnCommunity() {
  const QString address = communityAddress();
  if (!address.isEmpty()) QDesktopServices::openUrl(QUrl(address));
}

// Lets the user choose a procedure and starts it with the chosen tasks. A cancelled dialog changes
// nothing, not even the setting for the first page.
void CMainFrame::OnWizards() {
  auto& st = app_->state();
  // Only the stored value 1 hides the introduction; a missing entry reads as 0 and shows it.
  const bool hide = app_->profile().getInt("Wizard\\Config", "HideMWPage1", 0) == 1;
  CMW_New chooser(hide, st.PendingAction == PendingAction::ConsoleOpen, this);
  if (run_modal_dialog(chooser) != QDialog::Accepted) return;
  // Written only when the user wants the page hidden; nothing here sets it back to 0.
  if (chooser.hideIntro()) app_->profile().setInt("Wizard\\Config", "HideMWPage1", 1);
  const auto f = chooser.taskFlags();
  // Handed on as a plain array of six, in the chooser's own order.
  const int flags[6] = {f[0], f[1], f[2], f[3], f[4], f[5]};
  LaunchFromChooser(pending_analysis_, app_->run(), app_->folders().TempFolder.toStdString(),
                    chooser.selected(), flags);
}

void CMainFrame::OnWriteOrPrintActiveVariables() {
  LaunchWriteOrPrintActiveVariables(pending_analysis_, app_->run(),
                                    app_->folders().TempFolder.toStdString());
}

void CMainFrame::wizardOutputNeeded(OutputMode output_mode) {
  // The first output of an analytics run without its own window opens one.
  if (output_mode == OutputMode::Formatted && !wizard_formatted_view_) {
    wizard_formatted_view_ = NewFormattedOutputWindow();
    wizard_text_view_ = nullptr;
    wizard_formatted_view_->setTitle("Wizard - (Output)");
  } else if (output_mode == OutputMode::Text && !wizard_text_view_) {
    wizard_text_view_ = NewTextOutputWindow();
    wizard_formatted_view_ = nullptr;
    wizard_text_view_->setTitle("Wizard - (Output)");
  }
}

// Puts a finished wizard script where the user can go on with it: in the active script, on the
// console's line, or in a new script when asked for or when neither of these is active. Each way
// ends the wizard with true, also the early return of the console.
void CMainFrame::OnInsertWizardScript(const QString& text, bool new_window) {
  auto& st = app_->state();
  CScintillaView* target = nullptr;
  if (!new_window) {
    // The active window counts and not the focus, since the wizard's own dialog may have the
    // focus.
    QWidget* active = mdi_->activeSubWindow() ? mdi_->activeSubWindow()->widget() : nullptr;
    if (auto* c = qobject_cast<CChildFrame*>(active)) {
      target = c->view();
    } else if (active && active == console_ && st.PendingAction == PendingAction::ConsoleOpen) {
      // One console line: no line ends, no continuation marks.
      console_->textCursor().insertText(
          QString::fromStdString(wizard_console_line(text.toStdString())));
      app_->run().endWizard(true);
      return;
    }
  }
  if (!target) target = OnFileNewScript()->view();
  // The text takes the place of the selection, if there is one in the script.
  target->replaceSelectedText(text);
  app_->run().endWizard(true);
}

// Runs a wizard's script at once. It prepares the output window, starts a fresh message list and
// hands the script to the run controller together with the folders it may refer to.
void CMainFrame::OnRunWizardScript(const QString& script, const QString& title, bool wizard_edit) {
  const auto& st = app_->state();
  // Writing variables opens no window and leaves RunningView alone. Other runs forget the last
  // script, so that its frame is not taken for the running one; a console session keeps its own
  // window for the output.
  if (title != "Write Variables") {
    app_->RunningView = nullptr;
    if (st.PendingAction != PendingAction::ConsoleOpen) {
      wizard_text_view_ = NewTextOutputWindow();
      // The new text window replaces both earlier ones. If the run writes formatted output,
      // wizardOutputNeeded finds no view for it and opens one.
      wizard_formatted_view_ = nullptr;
      wizard_text_view_->setTitle(title + " (Output)");
    }
  }
  messages_model_->clear();
  addMessageRow(0, "", "------------------- Output -------------------");
  // An untitled workspace has no folder: the working folder stands for it.
  WizardRunFolders f;
  f.working = app_->folders().GetWorkingFolder(QString()).toStdString();
  f.procedures = app_->folders().GetProcedureFolder(QString()).toStdString();
  f.workspace = f.working;
  if (WorkspaceWindows* w = app_->workspaceWindows()) {
    // Replaces the working folder set above only when the workspace has been saved under a path.
    if (!w->workspace().WorkspacePath.empty()) f.workspace = w->workspace().GetWorkspaceFolder();
  }
  f.auto_read = app_->run().autoReadLines();
  // Comes last, when the window, the message list and the folders are ready to be used by the run.
  app_->run().beginWizardScript(wizard_run_input(script.toStdString(), f), wizard_edit);
}

}  // namespace vk::fe

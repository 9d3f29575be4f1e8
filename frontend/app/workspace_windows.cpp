/*
 * Joins the workspace document to the main frame: it fills dock panes, registers commands, builds
 * the Workspace menu and supplies the data loading that precedes a run. The constructor does the
 * wiring in a fixed order, and after that control arrives through command handlers, pane hooks and
 * calls from the application. Command rules look at the pane, the active document window and the
 * run state each time they are evaluated, so nothing about the selection is stored here. Both
 * demonstrations and the connection reader build on the same workspace, frame and run objects.
 */
#include "frontend/app/workspace_windows.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

#include "frontend/app/main_frame.hpp"
#ifdef VK_HAVE_SQL_WINDOWS
#include "frontend/app/sql_windows.hpp"
#include "frontend/sql/connection_dataset.hpp"
#include "frontend/sql/query_dialogs.hpp"
#endif
#include "frontend/app/vosketw_app.hpp"
#include "frontend/base/action_registry.hpp"
#include "frontend/base/file_types.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/base/utility.hpp"
#include "frontend/editor/child_frame.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/scintilla_view.hpp"
#include "frontend/workspace/debug_panes.hpp"
#include "frontend/workspace/files_pane.hpp"
#include "frontend/workspace/immediate_pane.hpp"
#include "frontend/workspace/messages_pane.hpp"
#include "frontend/workspace/workspace_file.hpp"

namespace vk::fe {

namespace {
// Help > New Help Window.
constexpr int kHelpNewWindow = 55048;
// Workspace > Add Item to Workspace > Active Document.
constexpr int kAddActiveDocument = 55035;
constexpr int kAddToWorkspaceButton = 5076;
// Paths and names cross into the workspace code as local 8-bit text, so a character the locale
// cannot encode does not survive the round trip. The reverse helper reads up to the first zero
// byte.
std::string s(const QString& q) { return q.toLocal8Bit().toStdString(); }
QString q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
}  // namespace

// The frame is the QObject parent and so destroys this object. The order below matters: the
// workspace exists before the pane that refers to it, and the commands are registered before
// createMenu() looks up their actions. During registerCommands() the pane is still null, which its
// rules must tolerate because add() evaluates them at once.
WorkspaceWindows::WorkspaceWindows(CVOSKETWApp& app, CMainFrame& frame)
    : QObject(&frame), app_(app), frame_(frame) {
  workspace_ = std::make_unique<ws::Workspace>(&app.profile(), &app.run());
  registerCommands();

  FilesPaneHooks hooks;
  // The second argument of the hook is not used here. A zero result from the application becomes
  // false, meaning that the file was not opened.
  hooks.openFile = [this](const QString& path, const QString&) {
    return app_.OpenFileByExtension(path, true) != 0;
  };
  hooks.newScript = [this] { frame_.OnFileNewScript(); };
  hooks.newScriptWithText = [this](const QString& text) {
    frame_.OnInsertWizardScript(text, true);
  };
  hooks.runScript = [this](const QString& script, const QString& title) {
    frame_.OnRunWizardScript(script, title);
  };
#ifdef VK_HAVE_SQL_WINDOWS
  hooks.openConnection = [this](const QString& title, const QString& connection,
                                const QString& display_name, const QString& sql) {
    // The SQL windows are asked for when the item is opened, not when the hook is made, and
    // without them the request does nothing. The flag passed before the query text tells whether
    // there is a query at all.
    if (SqlWindows* sql_windows = frame_.sqlWindows())
      sql_windows->OpenDataConnection(title, connection.toStdString(), display_name.toStdString(),
                                      !sql.isEmpty(), sql);
  };
  pane_ = new CFilesPane(app.windows(), *workspace_, hooks, frame.workspacePane());
  // A Connection item's dataset is fetched anew before AutoREAD reads it.
  workspace_->setConnectionReader(
      [this](const ws::ConnectionQuery& query, const std::string& path) {
        return readConnectionData(query, path);
      });
#else
  pane_ = new CFilesPane(app.windows(), *workspace_, hooks, frame.workspacePane());
#endif
  // The dock's present widget is fetched before setWidget(), since afterwards widget() would
  // return the new pane. QDockWidget does not delete the widget it gives up, so that is done by
  // hand; the Immediate and Resources panes follow the same steps.
  QWidget* old = frame.workspacePane()->widget();
  frame.workspacePane()->setWidget(pane_);
  delete old;
  connect(pane_, &CFilesPane::commandStateChanged, &frame, &CMainFrame::scheduleCommandUpdate);
  // Until a workspace is made or opened, an untitled one stands.
  workspace_->NewWorkspace("", "");

  immediate_ = new CImmediateCtrl(app.windows(), frame.immediatePane());
  old = frame.immediatePane()->widget();
  frame.immediatePane()->setWidget(immediate_);
  delete old;

  // The marked data files load ahead of every run.
  app.run().auto_read = [this] {
    // With no workspace text there is nothing to read ahead, and an empty string is returned
    // without asking for the data files.
    if (workspace_->WorkspaceText.empty()) return std::string();
    return workspace_->AutoReadData().lines;
  };
  // Clicks on the Messages pane mark the script line of a message.
  new MessagesPaneClicks(app.windows(), *frame.messagesList());
  createHelpWindows();
  loadWatchList();
  // A name already watched is refused.
  QTreeWidget* watch = frame.watchList();
  // The handler is connected after loadWatchList(), so restoring the stored names does not run
  // this check. Only the name column of a top-level row counts; changes to values or child rows
  // leave at once.
  connect(watch, &QTreeWidget::itemChanged, this, [this, watch](QTreeWidgetItem* item, int col) {
    if (col != 0 || item->parent()) return;
    std::vector<std::string> names;
    for (int i = 0; i < watch->topLevelItemCount(); ++i)
      names.push_back(s(watch->topLevelItem(i)->text(0)));
    // The list already holds the edited row's new text. If row 1 is changed from y to x beside an
    // x in row 0, the names are x and x, so the row number goes along to tell the edited entry
    // from the other one.
    const int row = watch->indexOfTopLevelItem(item);
    if (!ws::WatchNameTaken(names, s(item->text(0)), row)) return;
    // Clearing the name would emit itemChanged again and re-enter this handler. The block lasts
    // until the handler returns, so it also covers the time the message box is open.
    QSignalBlocker block(watch);
    item->setText(0, QString());
    show_message(&frame_, QMessageBox::Warning, ws::kWatchDuplicate);
  });
  createMenu();
}

WorkspaceWindows::~WorkspaceWindows() = default;

CFilesPane* WorkspaceWindows::pane() const { return pane_; }
CImmediateCtrl* WorkspaceWindows::immediate() const { return immediate_; }

// The hooks are filled in before the resources tree receives them, and each later help window is
// given the same set. The stored lambdas capture this object, so they must not be called after it
// is gone.
void WorkspaceWindows::createHelpWindows() {
  help_hooks_.program_folder = app_.folders().ProgramFolder;
  help_hooks_.openFile = [this](const QString& path) {
    return app_.OpenFileByExtension(path) != 0;
  };
  help_hooks_.helpView = [this] { return helpView(); };
  help_hooks_.newHelpWindow = [this] { newHelpWindow(); };
  help_hooks_.openWeb = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
  resources_ = new CResourcesTree(help_hooks_, frame_.resourcesPane());
  QWidget* old = frame_.resourcesPane()->widget();
  frame_.resourcesPane()->setWidget(resources_);
  delete old;
  QAction* action =
      frame_.actions().add(kHelpNewWindow, tr("&New Help Window"), {}, [this] { newHelpWindow(); });
  action->setToolTip(tr("Open new help document"));
  // The menu is found by its visible text with the mnemonic mark removed; text() returns a copy,
  // so the menu's own title keeps its mark. Without a matching menu the command still exists in
  // the registry.
  for (QAction* m : frame_.menuBar()->actions())
    if (m->text().remove('&') == "Help" && m->menu()) {
      QMenu* help = m->menu();
      // value(0) gives null for an empty menu, and inserting before null appends. Once the action
      // is in, the former first item has index 1, so a menu of A, B becomes New Help Window,
      // separator, A, B.
      help->insertAction(help->actions().value(0), action);
      help->insertSeparator(help->actions().value(1));
    }
}

CHelpView* WorkspaceWindows::newHelpWindow() {
  auto* help = new CHelpFrame(help_hooks_);
  QMdiSubWindow* sub = frame_.documentArea()->addSubWindow(help);
  // Closing the window destroys it together with its view. The QPointer help_view_ then turns null
  // by itself, which is how helpView() knows that it must open another window.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle("Help");
  sub->show();
  frame_.documentArea()->setActiveSubWindow(sub);
  help_view_ = help->view();
  frame_.resourcesPane()->show();
  return help_view_;
}

CHelpView* WorkspaceWindows::helpView() {
  if (!help_view_) return newHelpWindow();
  // The view sits somewhere inside its MDI window, so the window to activate is found by ancestry
  // instead of being stored beside the view.
  for (QMdiSubWindow* sub : frame_.documentArea()->subWindowList())
    if (sub->isAncestorOf(help_view_)) frame_.documentArea()->setActiveSubWindow(sub);
  return help_view_;
}

// Each command gets a handler and a rule, and both reach the pane through small wrappers. Calling
// this again would replace handlers and rules under the same ids without making second actions.
void WorkspaceWindows::registerCommands() {
  ActionRegistry& a = frame_.actions();
  // Reads pane_ at the time of the call. Capturing the pointer's value here would freeze it at
  // null, because the pane is made after the commands are registered.
  auto pane = [this] { return pane_.data(); };
  auto idle = [this] { return app_.state().EngineState == EngineState::Idle; };
  // Turns one of the pane's const yes/no methods into an enabling rule that answers false while
  // there is no pane. The run wrapper below does the same for handlers, which then do nothing.
  auto rule = [pane](bool (CFilesPane::*r)() const) {
    return [pane, r] { return pane() && (pane()->*r)(); };
  };
  auto run = [pane](auto fn) {
    return [pane, fn] {
      if (CFilesPane* p = pane()) fn(*p);
    };
  };
  // Making, opening and closing a workspace wait for an idle engine. Saving and exporting depend
  // on the pane's own state instead.
  a.add(cmd::NewWorkspace, tr("&New Workspace..."), {},
        run([](CFilesPane& p) { p.NewWorkspace(); }), idle);
  a.add(cmd::OpenWorkspace, tr("&Open Workspace..."), {},
        run([](CFilesPane& p) { p.OpenWorkspace(); }), idle);
  a.add(cmd::SaveWorkspace, tr("&Save Workspace..."), {},
        run([](CFilesPane& p) { p.SaveWorkspace(); }), rule(&CFilesPane::usable));
  a.add(cmd::CloseWorkspace, tr("&Close Workspace..."), {},
        run([](CFilesPane& p) { p.OnCloseWorkspace(); }), idle);
  a.add(cmd::ExportWorkspace, tr("&Export Workspace..."), {},
        run([](CFilesPane& p) { p.OnExportWorkspace(); }), rule(&CFilesPane::usable));
  a.add(cmd::AddFilesToWorkspace, tr("&File(s)..."), {}, run([](CFilesPane& p) { p.AddFiles(1); }),
        rule(&CFilesPane::workspacePresent));
  a.add(cmd::RenameItem, tr("&Rename Item..."), {}, run([](CFilesPane& p) { p.OnRenameItem(); }),
        rule(&CFilesPane::renamable));
  a.add(cmd::RemoveItem, tr("Re&move Item"), {}, run([](CFilesPane& p) { p.OnRemoveItem(); }),
        rule(&CFilesPane::renamable));
  a.add(cmd::ToggleAutoRead, tr("Toggle &Automatic READ of Data File"), {},
        run([](CFilesPane& p) { p.OnToggleAutoRead(); }), rule(&CFilesPane::dataItemSelected));
  a.add(cmd::OpenItem, tr("Open Item..."), {}, run([](CFilesPane& p) { p.OpenItem(); }),
        rule(&CFilesPane::itemSelected));
  a.add(cmd::RunItem, tr("Run Item..."), {}, run([](CFilesPane& p) { p.RunAnalyticsItem(); }),
        rule(&CFilesPane::analyticsItemSelected));
  // The active script or output window: added as it is, or as a numbered copy.
  auto document_active = [this] {
    // The filled structure is thrown away; only whether a script or output window is active
    // matters here. An open console session rules the command out even when such a window is
    // active.
    ActiveDocument d;
    return app_.state().PendingAction != PendingAction::ConsoleOpen && activeDocument(d);
  };
  // Graph and data windows add themselves.
  auto self_adding = [this]() -> DocumentCommands* {
    // A null result covers three cases alike: no active window, a window without document
    // commands, and one that cannot be added now.
    QMdiSubWindow* sub = frame_.documentArea()->activeSubWindow();
    DocumentCommands* d = sub ? document_commands_of(sub->widget()) : nullptr;
    return d && d->canAddToWorkspace() ? d : nullptr;
  };
  // The active window is looked up again when the command runs, since it may have changed after
  // the rule was last applied. A window that adds itself takes precedence over the script and
  // output path, in the handler as in the rule.
  auto add_active = [this, self_adding] {
    if (DocumentCommands* d = self_adding())
      d->addToWorkspaceCommand();
    else
      OnAddActiveDocument();
  };
  auto can_add_active = [document_active, self_adding] {
    return self_adding() || document_active();
  };
  a.add(kAddActiveDocument, tr("&Active Document"), {}, add_active, can_add_active);
  // The same command on the Standard toolbar, while nothing is pending.
  QAction* button =
      a.add(kAddToWorkspaceButton, tr("Add to Workspace"), {}, add_active, [this, can_add_active] {
        // Stricter than the menu command: a graph or data window passes the menu's rule whatever
        // is pending, but this button also needs the pending action to be Normal.
        return app_.state().PendingAction == PendingAction::Normal && can_add_active();
      });
  // The toolbar is found by its object name. If it has none of that name, the command is still
  // registered and can be triggered by its id.
  if (auto* bar = frame_.findChild<QToolBar*>("StandardToolBar")) bar->addAction(button);
  a.add(
      cmd::CreateSnapshot, tr("Create Snapshot..."), {}, [this] { OnCreateSnapshot(); },
      document_active);
  a.add(cmd::CreateScriptFromItem, tr("Create Script"), {},
        run([](CFilesPane& p) { p.EditAnalyticsItem(); }),
        rule(&CFilesPane::analyticsItemSelected));
}

// On true exactly one of d.script and d.output is set, which callers rely on when they test script
// and otherwise use output without a check. On false d is left as it was.
bool WorkspaceWindows::activeDocument(ActiveDocument& d) const {
  QMdiSubWindow* sub = frame_.documentArea()->activeSubWindow();
  QWidget* w = sub ? sub->widget() : nullptr;
  if (auto* child = qobject_cast<CChildFrame*>(w)) {
    d.script = child->view();
    d.path = d.script->path();
    d.title = d.script->documentTitle();
    return true;
  }
  if (auto* out = qobject_cast<CVOSKETWOutView*>(w)) {
    d.output = out;
    d.path = out->path();
    d.title = out->documentTitle();
    return true;
  }
  return false;
}

// The workspace is saved before the document, so cancelling there leaves the document untouched.
// Cancelling the second dialog adds no item, but a workspace saved by then stays saved.
bool WorkspaceWindows::OnAddActiveDocument() {
  ActiveDocument d;
  if (!activeDocument(d)) return false;
  // The item needs a workspace file and a document file.
  if (workspace_->WorkspacePath.empty() && !pane_->SaveWorkspace()) return false;
  // d.path was copied before the save, so it has to be read again from the window afterwards. A
  // path that is still empty ends the command, because an item cannot be added without a file.
  if (d.path.isEmpty()) {
    if (!(d.script ? d.script->SaveAs() : d.output->SaveAs())) return false;
    d.path = d.script ? d.script->path() : d.output->path();
    if (d.path.isEmpty()) return false;
  }
  const std::string path = s(d.path);
  workspace_->AddItem(path, PathFileName(path), d.script ? scriptItemType(path) : "Output", 0, 0);
  return true;
}

// The extension alone decides the type and the file is not opened. Anything that is not a
// procedure extension counts as Input.
std::string WorkspaceWindows::scriptItemType(const std::string& path) {
  return IsProcedureExtension(PathExtension(path)) ? "Procedure" : "Input";
}

// Writes the copy first and adds the item last, so a failed write or a cancelled dialog leaves the
// workspace without a new entry.
bool WorkspaceWindows::OnCreateSnapshot() {
  ActiveDocument d;
  if (!activeDocument(d)) return false;
  QString saved;
  if (!d.path.isEmpty()) {
    // A numbered copy beside the file; the window goes on showing its own file.
    QStringList used;
    const QString name = MakeUniqueFileName(d.path, true, used);
    if (!name.isEmpty()) {
      // The text comes from the window and not from the file on disk, so edits that have not been
      // saved are part of the snapshot.
      const QString text = d.script ? d.script->text() : d.output->toPlainText();
      if (!WriteTextFile(name, text.toLocal8Bit())) {
        show_message(&frame_, QMessageBox::Critical,
                     tr("The snapshot could not be written to %1.").arg(name));
        return false;
      }
      saved = name;
    }
  }
  // Reached with nothing saved when the document has no path or no unique name was returned. Save
  // As then writes the document itself, and that file becomes the item instead of a numbered copy.
  // A failed write has already returned above and does not fall through to here.
  if (saved.isEmpty()) {
    if (!(d.script ? d.script->SaveAs() : d.output->SaveAs())) return false;
    saved = d.script ? d.script->path() : d.output->path();
    if (saved.isEmpty()) return false;
  }
  const std::string path = s(saved);
  workspace_->AddItem(path, PathFileName(path), d.script ? scriptItemType(path) : "Output", 0, 0);
  return true;
}

// Needs registerCommands() to have run, since action() returns null for an id that is not
// registered.
void WorkspaceWindows::createMenu() {
  ActionRegistry& a = frame_.actions();
  auto* menu = new QMenu(tr("Wor&kspace"), &frame_);
  menu->setObjectName("WorkspaceMenu");
  // A zero in the list stands for a separator. The closing zero therefore divides Export Workspace
  // from the Add Item submenu that follows.
  for (int id : {cmd::NewWorkspace, cmd::OpenWorkspace, cmd::SaveWorkspace, cmd::CloseWorkspace, 0,
                 cmd::ExportWorkspace, 0})
    if (id)
      menu->addAction(a.action(id));
    else
      menu->addSeparator();
  QMenu* add = menu->addMenu(tr("&Add Item to Workspace"));
  add->addAction(a.action(cmd::AddFilesToWorkspace));
  add->addAction(a.action(kAddActiveDocument));
  menu->addSeparator();
  for (int id : {cmd::OpenItem, cmd::RunItem, cmd::CreateScriptFromItem, 0, cmd::RenameItem,
                 cmd::RemoveItem})
    if (id)
      menu->addAction(a.action(id));
    else
      menu->addSeparator();
  // Before the Data menu, after Run and View; the automatic READ of a data
  // file is a Data command.
  QAction* before = nullptr;
  // If no menu is called Data, before stays null; insertMenu() then appends the new menu at the
  // end, and the automatic READ command is not placed in a menu here.
  for (QAction* m : frame_.menuBar()->actions())
    if (m->text().remove('&') == "Data") before = m;
  frame_.menuBar()->insertMenu(before, menu);
  if (before && before->menu()) {
    before->menu()->addSeparator();
    before->menu()->addAction(a.action(cmd::ToggleAutoRead));
  }
  for (QAction* m : frame_.menuBar()->actions())
    if (m->text().remove('&') == "Run" && m->menu()) {
      m->menu()->addSeparator();
      m->menu()->addAction(a.action(cmd::CreateSnapshot));
    }
}

// The viewer panes are brought up only after the file has opened, so a failed attempt leaves the
// window layout alone.
bool WorkspaceWindows::openWorkspace(const QString& path) {
  if (!pane_) return false;
  const bool ok = pane_->OpenWorkspaceFile(path);
  if (ok) frame_.ShowViewerPanes(true);
  return ok;
}

#ifdef VK_HAVE_SQL_WINDOWS
// Returns true only when the fetch succeeded. Each pass of the loop sets the wait cursor and
// restores it before any message is shown, so every way out leaves the cursor stack balanced.
bool WorkspaceWindows::readConnectionData(const ws::ConnectionQuery& query,
                                          const std::string& path) {
  // The item keeps its connection string without the password: the
  // connection dialog asks for it when the server wants one.
  auto ask_password = [this](const vk::sql::ConnectionString& c, std::string& password) {
    vk::sql::CConnectionDialog dialog(vk::sql::ConnectionForm::from(c), &frame_);
    dialog.passwordEdit()->setFocus();
    // The fetch is still in progress when the password is asked for, so the wait cursor is lifted
    // for the dialog and put back afterwards. The outer restore then still has one cursor to
    // remove. The password is written only if the dialog was accepted.
    QApplication::restoreOverrideCursor();
    const bool given = run_modal_dialog(dialog) == QDialog::Accepted;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (given) password = dialog.form().password;
    return given;
  };
  for (;;) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    frame_.statusBar()->showMessage("Retrieving Records...");
    // Lets the status text be painted before the fetch holds up the event loop. User input is
    // excluded so that a click or key cannot start another command in the middle of it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const vk::sql::FetchResult r = vk::sql::ReadConnectionData(query.connection, query.display_name,
                                                               query.sql, path, ask_password);
    QApplication::restoreOverrideCursor();
    frame_.statusBar()->showMessage(" ");
    if (r.ok) return true;
    // A failed query falls back on the cached dataset without a word; a
    // failed connect says why first and may be tried again.
    if (r.connected || r.message.empty()) return false;
    // Only Retry goes round again, with the same query and path. Cancel gives false, the same
    // result as a failed query.
    if (show_message(&frame_, QMessageBox::Question, QString::fromStdString(r.message),
                     QMessageBox::Retry | QMessageBox::Cancel) != QMessageBox::Retry)
      return false;
  }
}
#endif

bool WorkspaceWindows::convertOldProject(const QString& path) {
  if (!pane_) return false;
  const bool ok = workspace_->ConvertOldProject(s(path)) != 0;
  // The conversion works on the workspace directly and not through the pane, so the pane's signal
  // is emitted from here to have the command states refreshed. This happens after a failed
  // conversion too.
  emit pane_->commandStateChanged();
  if (ok) frame_.ShowViewerPanes(true);
  return ok;
}

void WorkspaceWindows::fileWritten(const std::string& path, const std::string& title) {
  workspace_->AddWrittenFile(path, title);
}

// Must run before the constructor connects the duplicate check, or every restored name would pass
// through it and could raise a message box at start.
void WorkspaceWindows::loadWatchList() {
  const auto names = ws::ParseWatchVars(s(app_.profile().getString("Debug", "WatchVars")));
  for (const std::string& n : names) frame_.addWatch(q(n));
}

// Only top-level rows are stored, as child rows are not names the user entered in the list. The
// setting is the one loadWatchList() reads back.
void WorkspaceWindows::frameClosing() {
  QTreeWidget* watch = frame_.watchList();
  std::vector<std::string> names;
  for (int i = 0; i < watch->topLevelItemCount(); ++i)
    names.push_back(s(watch->topLevelItem(i)->text(0)));
  app_.profile().setString("Debug", "WatchVars", q(ws::FormatWatchVars(names)));
}

namespace {
const char* const kDemoWarning =
    "Whilst running a demo normal VOSKET operation is disrupted. Once you have completed the demo "
    "it is recommended you reset VOSKET by either creating a new workspace, opening another "
    "workspace or restarting VOSKET.";
}  // namespace

// Works on a copy in the temporary folder, so the workspace opened is the one at target and not
// the source file. Each step before that returns on failure, and the target is opened only after
// the copy has been reported as made.
void WorkspaceWindows::openDemoWorkspace() {
  const QString folder = QDir(app_.folders().TempFolder).filePath("VOSKDemo");
  if (!QDir().mkpath(folder)) return;
  QString source = QDir(app_.folders().ProgramFolder).filePath("Demo/Demo.vkw");
#ifdef VK_BUILD_DEMO_DIR
  // A program run from its build tree takes the build's copy.
  if (!QFileInfo::exists(source) && QFileInfo::exists(VK_BUILD_DEMO_DIR "/Demo.vkw"))
    source = QStringLiteral(VK_BUILD_DEMO_DIR "/Demo.vkw");
#endif
  if (!QFileInfo::exists(source)) {
    show_message(&frame_, QMessageBox::Critical,
                 "The Demo Workspace file is unable to be found.  The VOSKET installation has "
                 "been tampered with, please reinstall or contact VOSKET staff if the problem "
                 "persists.\n\n(A program run from its build folder finds it once "
                 "\"cmake --install\" has put it beside the program, in Demo/.)");
    return;
  }
  app_.state().StartupMode = 5;
  const QString target = QDir(folder).filePath("Demo.vkw");
  const std::string key = WorkspaceKey(app_.profile());
  const std::string text = ws::LoadWorkspaceFile(s(source), key);
  // An empty text is the sign that the file could not be loaded. The same key is then used for
  // writing the copy, and an empty result from that step likewise counts as failure.
  if (text.empty()) {
    show_message(&frame_, QMessageBox::Critical,
                 "The Demo Workspace file is unable to be accessed and may be either missing or "
                 "open in another application. VOSKET cannot continue opening this file");
    return;
  }
  if (ws::RebaseItemLocations(s(source), s(target), text, key).empty()) {
    show_message(&frame_, QMessageBox::Critical,
                 "The Demo Workspace file is unable to be copied. One or more Workspace files and "
                 "may be either missing or open in another application. Alternatively access to "
                 "the User Temp directory may be restricted. VOSKET cannot continue opening this "
                 "file");
    return;
  }
  for (const char* sheet : {"Sample.xls", "Sample.xlsx"}) {
    const QString from = QDir(app_.folders().ProgramFolder).filePath(sheet);
    const QString to = QDir(folder).filePath(sheet);
    // QFile::copy() does not overwrite, so a sheet left by an earlier demonstration has to go
    // first or it would stay in place. The results are not examined, and a sheet that is absent
    // does not stop the demonstration.
    QFile::remove(to);
    QFile::copy(from, to);
  }
  openWorkspace(target);
  const QString intro = QDir(folder).filePath("Introduction.vka");
  // The workspace is already open at this point, so a missing introduction script leaves it open
  // and only the script is not shown.
  if (!QFileInfo::exists(intro)) {
    show_message(&frame_, QMessageBox::Critical,
                 "Can't find Introduction.vka. Please reinstall VOSKET to fix this problem.");
    return;
  }
  frame_.OpenScript(intro);
}

void WorkspaceWindows::OnDemoConsole() {
  app_.ShowMessageOnce("Options\\Other", "DemoWarningMessage", kDemoWarning,
                       app_.mutableOptions().DemoWarningOff);
  // A reference, not a copy: OnConsoleSession() may change the state, and the LineBuffer test
  // below has to see the values after that call.
  RunState& st = app_.state();
  // A console session that is already open is reused. Text still waiting in LineBuffer has to go
  // first, so the demo command is queued behind it with its own line end; with an empty buffer it
  // is sent directly without one.
  if (st.PendingAction != PendingAction::ConsoleOpen) frame_.OnConsoleSession();
  // The demonstration follows what the new console has handed over already.
  if (st.LineBuffer.empty())
    app_.run().sendLine("=demo   ");
  else
    app_.run().queueInput("=demo   \r\n");
  st.StartupMode = 4;
}

}  // namespace vk::fe

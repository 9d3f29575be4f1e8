/*
 * Opens query windows on data connections, keeps track of them and puts their commands into the
 * Data menu. OpenDataConnection connects a window before it joins the document area and windows_,
 * whose guarded pointers turn null when a window dies. The destroyed handler then prunes the list
 * from the event loop and shows the new count. Closing the frame goes through eventFilter, which
 * closes the query windows first; if one still has a batch to cancel, quit_pending_ lets the
 * destroyed handler close the frame after the last window.
 */
#include "frontend/app/sql_windows.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

#include "frontend/app/area_windows.hpp"
#include "frontend/app/main_frame.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/base/workspace_items.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/xml_stream_view.hpp"
#include "frontend/sql/query_dialogs.hpp"
#include "frontend/sql/query_options.hpp"
#include "frontend/sql/query_window.hpp"

namespace vk::fe {

using vk::sql::CChildFrameADC;

SqlWindows::SqlWindows(CMainFrame& frame, CVOSKETWApp& app, QMenu* data_menu)
    : QObject(&frame), frame_(frame), app_(app) {
  ActionRegistry& a = frame.actions();
  QMenu* connector = data_menu->addMenu(tr("Data Conn&ector"));
  // The active window is looked up at each call, so the test follows the user from one document to
  // another.
  auto has_query_window = [this] { return activeQueryWindow() != nullptr; };
  connector->addAction(a.add(cmd::FileNewDataConnection, tr("&Connect..."), {},
                             [this] { OnFileNewDataConnection(); }));
  connector->addAction(a.add(
      cmd::ConnectorDisconnect, tr("&Disconnect"), {}, [this] { OnConnectorDisconnect(); },
      has_query_window));
  connector->addAction(a.add(
      cmd::ConnectorDisconnectAll, tr("Disconnect &All"), {},
      [this] { OnConnectorDisconnectAll(); }, has_query_window));
  // The active query window's own commands; their keys belong to the window.
  QMenu* query = connector->addMenu(tr("&Query"));
  const struct {
    int id;
    const char* text;
  } window_commands[] = {{55021, "&Execute Query"},
                         {55022, "C&ancel Executing Query\tAlt+Break"},
                         {55018, "&Tables...\tF8"},
                         {55019, "&Procedures...\tF9"},
                         {59518, "&Messages...\tF4"}};
  for (const auto& c : window_commands) {
    // The lambdas outlive this loop and its local table, so they capture a copy of the id and not
    // the entry.
    const int id = c.id;
    query->addAction(a.add(
        id, tr(c.text), {},
        [this, id] {
          // The command is passed on to the window's own action, and the test below takes its
          // enabled state from the same action, so the menu and the window agree.
          if (CChildFrameADC* w = activeQueryWindow())
            if (QAction* action = w->commandAction(id)) action->trigger();
        },
        [this, id] {
          CChildFrameADC* w = activeQueryWindow();
          QAction* action = w ? w->commandAction(id) : nullptr;
          return action && action->isEnabled();
        }));
  }
  connector->addSeparator();
  QAction* go_to = a.add(
      cmd::ConnectorGoTo, tr("&Go To..."), {}, [this] { OnGoTo(); }, has_query_window);
  go_to->setStatusTip(tr("Position cursor on specified line"));
  go_to->setToolTip(tr("Position cursor on specified line"));
  connector->addAction(go_to);
  query->addAction(a.add(
      cmd::DumpProviderProperties, tr("Provider P&roperties..."), {},
      [this] {
        if (CChildFrameADC* w = activeQueryWindow()) w->OnDumpProviderProperties();
      },
      [this] {
        CChildFrameADC* w = activeQueryWindow();
        return w && w->batch() && !w->batch()->running();
      }));
  connector->addAction(
      a.add(cmd::ConnectorConfigure, tr("C&onfigure..."), {}, [this] { OnConnectorConfigure(); }));
  // The filter sees the frame's Close event before the frame does, which lets eventFilter hold it
  // back.
  frame.installEventFilter(this);
}

bool SqlWindows::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &frame_ || event->type() != QEvent::Close) return false;
  // Each new attempt to close starts afresh and drops a quit that was still waiting.
  quit_pending_ = false;
  bool waiting = false;
  for (CChildFrameADC* w : windows()) {
    // Closing may delete the window, so the guarded pointer is checked before the window is used
    // again.
    QPointer<CChildFrameADC> alive = w;
    if (!w->parentWidget()->close() && alive) {
      // No keeps the window and the program; Yes closes it after the cancel.
      if (!alive->batch() || !alive->batch()->cancelling()) {
        // One refusal ends the attempt at once: later windows are not asked, and those already
        // closed stay closed.
        event->ignore();
        return true;
      }
      waiting = true;
    }
  }
  if (waiting) {
    // The frame stays open for now; the destroyed handler closes it when count() reaches 0, and
    // that close passes through this filter again.
    quit_pending_ = true;
    event->ignore();
    return true;
  }
  return false;
}

int SqlWindows::count() const {
  int n = 0;
  // Entries of destroyed windows stay in the list as null until the handler prunes it, so the
  // list's size could be too high.
  for (const auto& w : windows_) n += w ? 1 : 0;
  return n;
}

QList<CChildFrameADC*> SqlWindows::windows() const {
  QList<CChildFrameADC*> out;
  for (const auto& w : windows_)
    if (w) out << w.data();
  return out;
}

void SqlWindows::showStatus(const QString& text) {
  if (text.isEmpty())
    frame_.statusBar()->clearMessage();
  else
    frame_.statusBar()->showMessage(text);
}

CChildFrameADC* SqlWindows::OpenDataConnection(const QString& title,
                                               const std::string& connection_string,
                                               const std::string& database_name, bool execute,
                                               const QString& query) {
  // The limit is checked before a window is created, so a refused call leaves nothing to undo.
  if (count() >= vk::sql::kMaxQueryWindows) {
    show_message(&frame_, QMessageBox::Critical,
                 QString::fromLatin1(vk::sql::kConnectionLimitMessage));
    return nullptr;
  }
  showStatus(tr("Establishing new connection..."));
  auto* window = new CChildFrameADC(&app_.windows());
  window->setWindowTitle(title.isEmpty() ? QStringLiteral("Data Connector") : title);
  const bool connected = window->Connect(connection_string, database_name);
  showStatus({});
  if (!connected) {
    // The window has not yet joined the frame or windows_, and its destroyed signal is not
    // connected, so deleting it is all the cleanup needed.
    delete window;
    return nullptr;
  }
  // A saved result opens as a data window.
  window->open_dataset = [this](const QString& path) { app_.OpenFileByExtension(path); };
  window->disconnect_all = [this] { OnConnectorDisconnectAll(); };
  window->workspace = WorkspaceItemsOf(app_);
  frame_.addDocument(window, window->windowTitle());
  windows_ << window;
  // The count is shown once the window has gone (never while the frame
  // itself is being destroyed: the timer dies with this object).
  connect(window, &QObject::destroyed, this, [this] {
    QTimer::singleShot(0, this, [this] {
      // This removes every null entry at once. If two windows die together, the first pass drops
      // both and the second finds nothing to remove.
      windows_.removeAll(QPointer<CChildFrameADC>());
      if (count() == 0 && go_to_) go_to_->close();
      showStatus(QString::fromStdString(vk::sql::connections_text(count())));
      if (quit_pending_ && count() == 0) {
        quit_pending_ = false;
        frame_.close();
      }
    });
  });
  connect(window, &CChildFrameADC::changed, &frame_, &CMainFrame::scheduleCommandUpdate);
  showStatus(QString::fromStdString(vk::sql::connections_text(count())));
  window->queryView()->setFocus();
  if (execute) {
    window->queryView()->setPlainText(query);
    window->OnExecuteSelection();
  } else {
    window->OnTables();
  }
  return window;
}

CChildFrameADC* SqlWindows::activeQueryWindow() const {
  QMdiSubWindow* sub = frame_.documentArea()->activeSubWindow();
  // The result is null when no subwindow is active and also when the active one holds another kind
  // of document, so callers must test it.
  return sub ? qobject_cast<CChildFrameADC*>(sub->widget()) : nullptr;
}

void SqlWindows::OnFileNewDataConnection() { OpenDataConnection({}, {}, {}, false, {}); }

void SqlWindows::OnConnectorDisconnect() {
  CChildFrameADC* w = activeQueryWindow();
  if (!w) return;
  showStatus(tr("Please wait..."));
  // The close goes to the MDI subwindow around the query window, so the frame around it goes too.
  w->parentWidget()->close();
  showStatus({});
}

void SqlWindows::OnConnectorDisconnectAll() {
  disconnect_all_running_ = true;
  while (CChildFrameADC* w = activeQueryWindow()) {
    showStatus(tr("Please wait..."));
    QPointer<CChildFrameADC> alive = w;
    w->parentWidget()->close();
    // Pending events are handled here so that the document area can settle before the loop asks
    // for the active window again.
    QApplication::processEvents();
    // The same window still being active means its close did not go through; returning here keeps
    // the loop from trying it forever.
    if (alive && activeQueryWindow() == alive) {
      // Its close waits for a cancel; the window goes on from there.
      if (alive->batch() && alive->batch()->running())
        alive->batch()->m_bDisconnectAllPending = true;
      return;
    }
  }
  disconnect_all_running_ = false;
  showStatus({});
}

void SqlWindows::OnGoTo() {
  // The dialog is created once and reused. It receives a lookup function instead of a window, so
  // it can follow the active query window while it stays open.
  if (!go_to_) {
    go_to_ = new vk::sql::CGoToDlg([this] { return activeQueryWindow(); }, &frame_);
    go_to_->setWindowFlag(Qt::Tool);
  }
  go_to_->show();
  go_to_->raise();
  go_to_->activateWindow();
  go_to_->RefreshFromActiveView();
}

void SqlWindows::OnConnectorConfigure() {
  vk::sql::COptionsSheet sheet(&app_.windows().profile, &frame_);
  // Cancelling leaves the open windows as they are; after acceptance the three settings go to each
  // of them at once.
  if (run_modal_dialog(sheet) != QDialog::Accepted) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  showStatus(tr("Please wait..."));
  for (CChildFrameADC* w : windows()) {
    w->SetCommandTimeout(sheet.page.timeout);
    w->SetCacheSize(sheet.page.cache_size);
    w->SetThreadPriorityName(sheet.page.priority);
  }
  showStatus({});
  // Override cursors form a stack, so each set needs one restore; an early return added above
  // would leave the wait cursor showing.
  QApplication::restoreOverrideCursor();
}

}  // namespace vk::fe

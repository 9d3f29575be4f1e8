// The SQL query window: the query text above (SQL coloured), the result
// grids or the messages below, a toolbar (Execute, Cancel, Messages, Tables,
// the database box, Snapshot) and four status panes. The window owns its
// connection; its batches run on the reader threads of QueryBatch, which
// talk to the window through its event queue.
#pragma once

#include <QAbstractTableModel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSyntaxHighlighter>
#include <QWidget>
#include <functional>
#include <memory>

#include "frontend/base/document_registry.hpp"
#include "frontend/base/workspace_items.hpp"
#include "frontend/sql/data_source.hpp"
#include "frontend/sql/query_batch.hpp"

class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolBar;

namespace vk::fe {
struct WindowContext;
}

namespace vk::sql {

// The window's event queue as the reader threads see it.
class QtDispatcher : public QObject, public Dispatcher {
  Q_OBJECT
 public:
  using QObject::QObject;
  void post(std::function<void()> message) override;
  void send(std::function<void()> message) override;
  void process_pending() override;
};

// SQL keywords blue, numbers and quoted strings magenta.
class SqlHighlighter : public QSyntaxHighlighter {
  Q_OBJECT
 public:
  explicit SqlHighlighter(QTextDocument* document);
  bool suspended = false;

 protected:
  void highlightBlock(const QString& text) override;
};

// A result grid as a table: its heading row gives the column headings.
class ResultGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void setGrid(const ResultGrid* grid);
  const ResultGrid* grid() const { return grid_; }
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

 private:
  const ResultGrid* grid_ = nullptr;
};

class CChildFrameADC;

// The query text: the window's keys (F5 Execute, Alt+Break Cancel, F4
// Messages, F8 Tables) belong to it while it has the focus.
class CQueryView : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit CQueryView(CChildFrameADC* frame);

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  CChildFrameADC* frame_;
};

// Key handling shared by the two views.
bool is_query_window_key(const QKeyEvent* e);

class CChildFrameADC : public QWidget, public vk::fe::DocumentCommands {
  Q_OBJECT
 public:
  // context may be null (a window made alone reads no settings).
  explicit CChildFrameADC(vk::fe::WindowContext* context, QWidget* parent = nullptr);
  ~CChildFrameADC() override;

  // Opens the connection: with an empty string the connection dialog asks
  // for one. On failure the message offers Retry (the dialog on the same
  // connection). True when connected.
  bool Connect(const std::string& connection_string, const std::string& database_name);
  // Takes a connection opened elsewhere (tests).
  void Attach(std::unique_ptr<Connection> connection, const std::string& connection_string);

  // Commands.
  void OnExecuteQuery();      // the selection, or the statement at the caret
  void OnExecuteSelection();  // the selection, or the whole text
  void OnCancelQuery();
  void OnMessages();
  void OnTables();
  void OnProcedures();
  // Provider Properties: the dump of what the driver reports.
  void OnDumpProviderProperties();
  void setStatusText(
      const QString& text);  // the procedure picker; the chosen one's text in the result pane
  // The database box: "<Refresh>" lists again, another entry becomes current.
  bool FillDatabaseList();
  void OnChangeDatabase();
  QComboBox* databaseBox() const { return database_box_; }
  QString currentDatabase() const { return QString::fromStdString(current_database_); }
  bool canSwitchDatabase() const;
  // The view the Go To dialog acts on: the query text, or the result text
  // when that was the last focused and shows; null while the result grid is
  // the active view (its current row is then gridRow(), from 1).
  QPlainTextEdit* activeTextView() const;
  int gridRow() const;
  void showPosition() { refresh(); }
  // The window's own commands by id (55021 Execute, 55022 Cancel, 55018
  // Tables, 55019 Procedures, 59518 Messages), for the main frame's menu;
  // null for another id.
  QAction* commandAction(int id) const;
  void OnSnapshot();
  bool Save();    // the shown grid to the document's file (asks the first time)
  bool SaveAs();  // the shown grid to a file the user names
  // Add to Workspace: a Connection item for this connection and its query,
  // whose data file is the shown grid saved beside the workspace.
  bool OnAddToWorkspace();
  void SetCommandTimeout(int seconds);
  void SetCacheSize(int rows);
  void SetThreadPriorityName(const std::string& name);
  void updateCommands();

  // What the window shows.
  QPlainTextEdit* queryView() const { return query_; }
  QString statusText() const;
  QString timeText() const;
  QString rowsText() const;
  QString positionText() const;
  QString resultText() const;
  bool gridShown() const;
  const ResultGrid* shownGrid() const;
  QueryBatch* batch() const { return batch_.get(); }
  Connection* connection() const { return connection_.get(); }
  QString connectionString() const { return QString::fromStdString(stored_string_); }
  QString pathName() const { return path_; }
  void setPathName(const QString& p) { path_ = p; }
  // The wait for a close that waits for a cancel; the main frame's
  // Disconnect All goes on through it.
  std::function<void()> disconnect_all;

  // Chooses the file a result is saved to (tests answer it).
  std::function<QString(const QString& suggested)> ask_save_path;
  // Opens a saved result in a data window (the main frame wires it).
  std::function<void(const QString& path)> open_dataset;
  // The workspace the saved results and the connection join (the main frame wires it).
  vk::fe::WorkspaceItems workspace;
  // The database shown as current, else the data source, else "Data Connection".
  std::string connectionName() const;

  vk::fe::DocumentKind documentKind() const override { return vk::fe::DocumentKind::Query; }
  QString documentTitle() const override { return windowTitle(); }
  bool canSave() const override { return gridShown(); }
  bool saveCommand() override { return Save(); }
  bool saveAsCommand() override { return SaveAs(); }
  bool canCopy() const override;
  void copyCommand() override;
  bool canSelectAll() const override { return true; }
  void selectAllCommand() override;
  bool canAddToWorkspace() const override { return gridShown() && workspace.usable(); }
  bool addToWorkspaceCommand() override { return OnAddToWorkspace(); }

 signals:
  void changed();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void refresh();
  // Saves the shown grid (asks for a file when path is empty); with
  // add_to_workspace the file joins the workspace's Data folder, with
  // keep_path_name the document keeps its own file.
  bool saveShownGrid(QString path, bool add_to_workspace, bool keep_path_name);
  void setupConnection();

  vk::fe::WindowContext* context_;
  QtDispatcher* dispatcher_;
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<QueryBatch> batch_;
  std::string stored_string_;
  std::string connect_time_;      // the time pane's text until a batch runs
  std::string current_database_;  // as listed in the database box
  QString path_;
  int command_timeout_ = 0;
  int cache_size_ = 100;
  std::string priority_;

  CQueryView* query_;
  QStackedWidget* result_;
  QPlainTextEdit* result_text_;
  SqlHighlighter* result_colours_;
  QTableView* grid_view_;
  ResultGridModel* grid_model_;
  QToolBar* toolbar_;
  QAction *execute_, *cancel_, *messages_, *tables_, *procedures_, *snapshot_;
  QWidget* last_view_ = nullptr;  // the query text, the result text or the grid
  QComboBox* database_box_;
  QLabel *status_, *time_, *rows_, *position_;
  QProgressBar* busy_;
  QTimer* timer_;
  QSplitter* splitter_;
  bool closing_ = false;
};

}  // namespace vk::sql

/*
 * Runs SQL from an editor pane against one connection and shows the outcome as text or as a grid
 * below it. Connect or Attach supplies the connection, and setupConnection then creates the batch
 * that executes statements on it; before that the commands do nothing. The commands pass text to
 * the batch, whose on_changed callback leads to refresh, where panes, grid and actions are brought
 * in line with the batch's state. The batch refers to the connection and the grid model points
 * into the batch's results, so each must let go before what it uses is destroyed. QtDispatcher
 * carries function calls to the thread the dispatcher lives in.
 */
#include "frontend/sql/query_window.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

#include "frontend/base/message_box.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/base/utility.hpp"
#include "frontend/base/window_context.hpp"
#include "frontend/data/dataset_files.hpp"
#include "frontend/sql/query_dialogs.hpp"
#include "frontend/sql/query_options.hpp"
#include "frontend/sql/query_text.hpp"
#include "frontend/sql/result_dataset.hpp"

namespace vk::sql {

using vk::fe::show_message;

// --- Event queue -----------------------------------------------------------

void QtDispatcher::post(std::function<void()> message) {
  // Returns at once; the function runs later from the event loop of the dispatcher's thread. Calls
  // still queued when the dispatcher is destroyed are dropped by Qt.
  QMetaObject::invokeMethod(this, std::move(message), Qt::QueuedConnection);
}

void QtDispatcher::send(std::function<void()> message) {
  // A blocking queued call to the own thread would wait for itself for ever, so there the function
  // is called directly. From another thread the caller waits until it has run.
  if (QThread::currentThread() == thread())
    message();
  else
    QMetaObject::invokeMethod(this, std::move(message), Qt::BlockingQueuedConnection);
}

// Delivers just the queued calls of this object, so waiting functions run without letting user
// input or painting in between.
void QtDispatcher::process_pending() { QCoreApplication::sendPostedEvents(this, QEvent::MetaCall); }

// --- Colouring -------------------------------------------------------------

SqlHighlighter::SqlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void SqlHighlighter::highlightBlock(const QString& text) {
  // Must be set before the text is replaced, because the highlighter runs as the document changes;
  // refresh keeps to that order.
  if (suspended) return;
  // One byte a UTF-16 unit, so that the token positions are the text's.
  const QByteArray bytes = text.toLatin1();
  static const QColor kMagenta(255, 0, 255), kBlue(0, 0, 255);
  // Each block is scanned on its own and no state is carried over, so an unclosed string colours
  // to the end of its line at most.
  for (const Token& t : sql_tokens(std::string_view(bytes.constData(), bytes.size()), '\r')) {
    QTextCharFormat f;
    f.setForeground(t.kind == TokenKind::Keyword ? kBlue : kMagenta);
    setFormat(int(t.start), int(t.end - t.start), f);
  }
}

// --- Result grid model -----------------------------------------------------

void ResultGridModel::setGrid(const ResultGrid* grid) {
  beginResetModel();
  // The pointer is borrowed. The grid belongs to the batch, so the model has to be given null
  // before that grid can go away. The reset around the change makes the view forget its indexes
  // into the old grid.
  grid_ = grid;
  endResetModel();
}

int ResultGridModel::rowCount(const QModelIndex& parent) const {
  // Row 0 of the grid holds the column names and column 0 is not displayed, so a grid of 11 by 4
  // appears as 10 rows of 3 columns. A valid parent gets 0, since cells have no children.
  return grid_ && !parent.isValid() ? grid_->rows() - 1 : 0;
}

int ResultGridModel::columnCount(const QModelIndex& parent) const {
  return grid_ && !parent.isValid() ? grid_->cols() - 1 : 0;
}

QVariant ResultGridModel::data(const QModelIndex& index, int role) const {
  if (!grid_ || role != Qt::DisplayRole) return {};
  // Model indexes count from 0 and the displayed cells of the grid from 1: index (0, 0) reads cell
  // (1, 1).
  return QString::fromStdString(grid_->cell(index.row() + 1, index.column() + 1));
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (!grid_ || role != Qt::DisplayRole) return {};
  if (o == Qt::Vertical) return section + 1;
  return QString::fromStdString(grid_->cell(0, section + 1));
}

// --- Keys ------------------------------------------------------------------

bool is_query_window_key(const QKeyEvent* e) {
  const int k = e->key();
  // The keypad flag is masked out so that it does not make an otherwise plain key look modified.
  const auto m = e->modifiers() & ~Qt::KeypadModifier;
  if (m == Qt::NoModifier)
    return k == Qt::Key_F5 || k == Qt::Key_F4 || k == Qt::Key_F8 || k == Qt::Key_F9;
  return m == Qt::AltModifier && (k == Qt::Key_Pause || k == Qt::Key_Cancel);
}

namespace {

void run_key(CChildFrameADC* frame, const QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_F5:
      frame->OnExecuteQuery();
      break;
    case Qt::Key_F4:
      frame->OnMessages();
      break;
    case Qt::Key_F8:
      frame->OnTables();
      break;
    case Qt::Key_F9:
      frame->OnProcedures();
      break;
    // Relies on the caller having tested the key with is_query_window_key: whatever is not one of
    // the four function keys cancels the query.
    default:
      frame->OnCancelQuery();
  }
}

}  // namespace

namespace {

// A view's font from its profile section ("Query\\Font", "Result\\Font"):
// nothing changes while Height is 0; a negative height is the characters'
// height in pixels, a positive one the cell's.
void ReadFontSetting(const vk::fe::Profile& p, const QString& section, QFont& font) {
  const int height = p.getInt(section, "Height", 0);
  if (height == 0) return;
  font.setFamily(p.getString(section, "FaceName", "System").left(31));
  font.setPixelSize(std::abs(height));
  const int weight = p.getInt(section, "Weight", 0);
  // A weight of 0 leaves the font's own weight. Others are forced into 100..900, so 1000 is taken
  // as 900.
  if (weight > 0) font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
  font.setItalic(p.getInt(section, "Italic", 0) != 0);
  font.setUnderline(p.getInt(section, "Underline", 0) != 0);
}

}  // namespace

CQueryView::CQueryView(CChildFrameADC* frame) : QPlainTextEdit(frame), frame_(frame) {
  setObjectName("QueryView");
  QFont font("Courier New");
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(10);
  setFont(font);
  setTabStopDistance(QFontMetricsF(font).horizontalAdvance(' ') * 4);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  // The document is the highlighter's parent and deletes it, so no pointer is kept here.
  new SqlHighlighter(document());
}

bool CQueryView::event(QEvent* e) {
  // The window's keys win over the program's own (F5 also runs scripts).
  if (e->type() == QEvent::ShortcutOverride && is_query_window_key(static_cast<QKeyEvent*>(e))) {
    // Accepting the override makes Qt deliver the key as an ordinary key press instead of firing a
    // shortcut, and keyPressEvent can then run the command.
    e->accept();
    return true;
  }
  return QPlainTextEdit::event(e);
}

void CQueryView::keyPressEvent(QKeyEvent* e) {
  if (is_query_window_key(e)) {
    run_key(frame_, e);
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

// --- The window ------------------------------------------------------------

CChildFrameADC::CChildFrameADC(vk::fe::WindowContext* context, QWidget* parent)
    : QWidget(parent), context_(context), dispatcher_(new QtDispatcher(this)) {
  setObjectName("QueryWindow");
  setWindowTitle("Data Connector");
  // Without a context the members keep their defaults. The numbers are taken over unchecked here;
  // setupConnection corrects them before a connection uses them.
  if (context_) {
    const vk::fe::Profile& p = context_->profile;
    priority_ = p.getString("Configure", "ThreadPriority").toStdString();
    cache_size_ = p.getInt("Configure", "CacheSize", 100);
    command_timeout_ = p.getInt("Configure", "QueryTimeOut", 0);
  }

  toolbar_ = new QToolBar(this);
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  execute_ = toolbar_->addAction(style()->standardIcon(QStyle::SP_MediaPlay), tr("Run"), this,
                                 &CChildFrameADC::OnExecuteQuery);
  execute_->setToolTip(tr("Execute the query"));
  cancel_ = toolbar_->addAction(style()->standardIcon(QStyle::SP_MediaStop), tr("Cancel"), this,
                                &CChildFrameADC::OnCancelQuery);
  cancel_->setToolTip(tr("Cancel query execution (Alt+Break)"));
  toolbar_->addSeparator();
  messages_ = toolbar_->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                  tr("Messages"), this, &CChildFrameADC::OnMessages);
  messages_->setCheckable(true);
  toolbar_->addSeparator();
  tables_ = toolbar_->addAction(style()->standardIcon(QStyle::SP_FileDialogListView), tr("Tables"),
                                this, &CChildFrameADC::OnTables);
  tables_->setToolTip(tr("Select Tables..."));
  // Tables is a split button: Select Tables... and View Procedures...
  auto* tables_menu = new QMenu(tr("&Tables"), this);
  tables_menu->addAction(tr("Select Tables..."), this, &CChildFrameADC::OnTables);
  procedures_ =
      tables_menu->addAction(tr("View Procedures..."), this, &CChildFrameADC::OnProcedures);
  tables_->setMenu(tables_menu);
  if (auto* button = qobject_cast<QToolButton*>(toolbar_->widgetForAction(tables_)))
    button->setPopupMode(QToolButton::MenuButtonPopup);
  toolbar_->addWidget(new QLabel(tr(" Database: "), toolbar_));
  database_box_ = new QComboBox(toolbar_);
  database_box_->setMinimumWidth(250);
  database_box_->setToolTip(tr("Click to change database"));
  database_box_->addItem(QString());
  database_box_->setObjectName("DatabaseBox");
  toolbar_->addWidget(database_box_);
  // The activated signal comes from the user's choice alone, so selecting an entry from code does
  // not switch the database. It also fires when the same entry is chosen again, which
  // OnChangeDatabase has to sort out.
  connect(database_box_, &QComboBox::activated, this, &CChildFrameADC::OnChangeDatabase);
  toolbar_->addSeparator();
  snapshot_ = toolbar_->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                  tr("Snapshot"), this, &CChildFrameADC::OnSnapshot);
  snapshot_->setToolTip(tr("Create a Snapshot"));

  splitter_ = new QSplitter(Qt::Vertical, this);
  query_ = new CQueryView(this);
  // Copied before the query's profile font is applied, so the result pane starts from the built-in
  // font and not from the one chosen for the query.
  QFont result_font = query_->font();
  if (context_) {
    QFont f = query_->font();
    ReadFontSetting(context_->profile, "Query\\Font", f);
    query_->setFont(f);
    ReadFontSetting(context_->profile, "Result\\Font", result_font);
  }
  result_ = new QStackedWidget(splitter_);
  result_text_ = new QPlainTextEdit(result_);
  result_text_->setObjectName("ResultText");
  result_text_->setReadOnly(true);
  result_text_->setFont(result_font);
  result_colours_ = new SqlHighlighter(result_text_->document());
  grid_view_ = new QTableView(result_);
  grid_view_->setObjectName("ResultGrid");
  grid_model_ = new ResultGridModel(this);
  grid_view_->setModel(grid_model_);
  grid_view_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  // A cell is one line: a long number is never broken after its point.
  grid_view_->setWordWrap(false);
  grid_view_->verticalHeader()->setDefaultSectionSize(grid_view_->fontMetrics().height() + 6);
  result_->addWidget(result_text_);
  result_->addWidget(grid_view_);
  splitter_->addWidget(query_);
  splitter_->addWidget(result_);
  // The filter gives the result views the window's keys as well, and it records in last_view_
  // which of the three panes last had the focus.
  for (QWidget* w : {static_cast<QWidget*>(result_text_), static_cast<QWidget*>(grid_view_),
                     static_cast<QWidget*>(query_)})
    w->installEventFilter(this);

  auto* bar = new QStatusBar(this);
  bar->setSizeGripEnabled(false);
  status_ = new QLabel("Ready", bar);
  time_ = new QLabel("Time: 00:00:00", bar);
  rows_ = new QLabel("_ConnectionPtr::State == adStateClosed", bar);
  position_ = new QLabel("Ln 1, Col 1", bar);
  time_->setMinimumWidth(100);
  rows_->setMinimumWidth(230);
  position_->setMinimumWidth(100);
  // A busy bar beside the status text while a batch runs.
  busy_ = new QProgressBar(bar);
  busy_->setObjectName("BatchProgress");
  // An empty range makes Qt show a moving bar without a percentage.
  busy_->setRange(0, 0);
  busy_->setTextVisible(false);
  busy_->setMaximumWidth(160);
  busy_->hide();
  bar->addWidget(status_, 1);
  bar->addWidget(busy_);
  bar->addPermanentWidget(time_);
  bar->addPermanentWidget(rows_);
  bar->addPermanentWidget(position_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolbar_);
  layout->addWidget(splitter_, 1);
  layout->addWidget(bar);

  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  // The timer is started with a batch and stopped by refresh once nothing runs. The test covers a
  // tick that comes while there is no batch.
  connect(timer_, &QTimer::timeout, this, [this] {
    if (batch_) batch_->OnTimer();
  });
  connect(query_, &QPlainTextEdit::textChanged, this, &CChildFrameADC::updateCommands);
  connect(query_, &QPlainTextEdit::cursorPositionChanged, this, &CChildFrameADC::refresh);
  connect(query_, &QPlainTextEdit::selectionChanged, this, &CChildFrameADC::refresh);
  // Comes last because refresh reads nearly all the widgets created above.
  refresh();
}

CChildFrameADC::~CChildFrameADC() {
  // The batch ends (cancelled) before the connection it runs on; what it
  // still reports goes nowhere, since the window's widgets are going.
  closing_ = true;
  timer_->stop();
  if (batch_) {
    // The callbacks are cleared first because ending the batch could still call them, and refresh
    // would then touch widgets during destruction.
    batch_->on_changed = nullptr;
    batch_->close_window = nullptr;
    batch_->disconnect_all = nullptr;
  }
  batch_.reset();
  connection_.reset();
}

void CChildFrameADC::Attach(std::unique_ptr<Connection> connection,
                            const std::string& connection_string) {
  // The old batch holds a reference to the old connection, so it has to end before that connection
  // is replaced.
  batch_.reset();
  connection_ = std::move(connection);
  // Only the form meant for storing is kept, which carries no password; Connect has to ask for one
  // when a server wants it.
  stored_string_ = ConnectionString::parse(connection_string).stored();
  setupConnection();
}

void CChildFrameADC::setupConnection() {
  // The corrected values go to the connection and back into the members, so both agree. A stored
  // time-out of -5 becomes 0 in both places.
  connection_->command_timeout = command_timeout_ = corrected_timeout(command_timeout_);
  connection_->cache_size = cache_size_ = corrected_cache_size(cache_size_);
  batch_ = std::make_unique<QueryBatch>(*connection_, *dispatcher_);
  const ProviderInfo& info = connection_->info();
  batch_->m_bMultipleResults = info.multiple_results;
  batch_->m_strDbmsName = info.dbms_name;
  batch_->m_bCanSwitchDatabase = is_sql_server_family(info.dbms_name);
  batch_->SetThreadPriorityName(priority_);
  batch_->on_changed = [this] { refresh(); };
  batch_->close_window = [this] {
    // With closing_ set, closeEvent accepts without asking. The close itself waits for the event
    // loop, so the batch's call has returned before the window, and the batch with it, can be
    // destroyed. A window placed inside a parent closes that parent.
    closing_ = true;
    QTimer::singleShot(0, this, [this] {
      if (parentWidget())
        parentWidget()->close();
      else
        close();
    });
  };
  // The member is looked up at the time of the call, so the owner may set disconnect_all after the
  // connection has been made.
  batch_->disconnect_all = [this] {
    if (disconnect_all) disconnect_all();
  };
  // The drivers that can switch databases list them; the others cannot.
  if (connection_->can_switch_database()) {
    FillDatabaseList();
  } else {
    database_box_->clear();
    database_box_->addItem("<Not supported>");
    database_box_->setEnabled(false);
  }
  refresh();
}

namespace {
// A database name with a blank is listed in brackets.
std::string listed_name(const std::string& name) {
  return name.find(' ') != std::string::npos ? "[" + name + "]" : name;
}
std::string bare_name(const std::string& listed) {
  if (listed.empty() || listed.front() != '[') return listed;
  // For "[My Data]" the bracket stands at 8, so 7 characters from position 1 are taken: "My Data".
  // Without a closing bracket the rest of the text is used.
  return listed.substr(
      1, listed.find(']') == std::string::npos ? std::string::npos : listed.find(']') - 1);
}
}  // namespace

QAction* CChildFrameADC::commandAction(int id) const {
  switch (id) {
    case 55021:
      return execute_;
    case 55022:
      return cancel_;
    case 55018:
      return tables_;
    case 55019:
      return procedures_;
    case 59518:
      return messages_;
    default:
      return nullptr;
  }
}

bool CChildFrameADC::canSwitchDatabase() const {
  return connection_ && connection_->can_switch_database();
}

bool CChildFrameADC::FillDatabaseList() {
  // Keeps the box silent while it is emptied and refilled. The connection must exist, since it is
  // used without a test.
  QSignalBlocker block(database_box_);
  database_box_->clear();
  try {
    const std::vector<std::string> names = connection_->databases();
    if (names.empty()) {
      database_box_->addItem("<No Data>");
    } else {
      for (const std::string& n : names)
        database_box_->addItem(QString::fromStdString(listed_name(n)));
    }
    database_box_->addItem("<Refresh>");
    database_box_->setEnabled(true);
    // The current database is selected.
    current_database_ = listed_name(connection_->current_database());
    const int at = database_box_->findText(QString::fromStdString(current_database_));
    database_box_->setCurrentIndex(at >= 0 ? at : 0);
    return true;
  } catch (const DriverError& e) {
    database_box_->clear();
    database_box_->addItem(e.messages().empty() ? "_com_error" : "Provider Error");
  } catch (...) {
    database_box_->clear();
    database_box_->addItem("_com_error");
  }
  return false;
}

void CChildFrameADC::OnChangeDatabase() {
  if (!connection_ || (batch_ && batch_->running())) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::string text = database_box_->currentText().toStdString();
  const QString t = QString::fromStdString(text);
  // These entries are notices and not databases, and the current database needs no switch. Each
  // early return restores the cursor itself, because Qt stacks override cursors and one left over
  // would stay.
  if (t.compare("<No Data>", Qt::CaseInsensitive) == 0 ||
      t.compare("<Not supported>", Qt::CaseInsensitive) == 0 || text == current_database_) {
    QApplication::restoreOverrideCursor();
    return;
  }
  if (t.compare("<Refresh>", Qt::CaseInsensitive) == 0) {
    FillDatabaseList();
    QApplication::restoreOverrideCursor();
    return;
  }
  QString error;
  try {
    const std::string name = bare_name(text);
    connection_->use_database(name);
    // Reached only when use_database did not throw, so a failed switch leaves the remembered name
    // and the connection string as they were.
    current_database_ = text;
    // The connection string names the database now current, so that a
    // Connection item made from this window fetches from it.
    ConnectionString cs = ConnectionString::parse(stored_string_);
    const std::string provider = connection_->info().provider_name;
    if (provider == "SQLite") {
      // For SQLite the file is the database, so the string gets the connection's data source. For
      // the others the alternative keys are removed first, so that Database is the one key left
      // naming it.
      cs.remove("Database");
      cs.set("Data Source", connection_->info().data_source);
    } else {
      for (const char* key : {"Initial Catalog", "dbname"}) cs.remove(key);
      cs.set("Database", name);
    }
    stored_string_ = cs.stored();
    const int at = database_box_->findText(t);
    if (at >= 0) database_box_->setCurrentIndex(at);
  } catch (const DriverError& e) {
    error = QString::fromStdString(GetConnectionErrors(e.messages()));
  } catch (...) {
    error = "Unspecified Errors occurred changing database.";
  }
  QApplication::restoreOverrideCursor();
  if (!error.isEmpty()) show_message(this, QMessageBox::NoIcon, error);
  refresh();
}

QPlainTextEdit* CChildFrameADC::activeTextView() const {
  // The last focused view counts only while the result pane still shows it; after the pane has
  // switched, the query text is the answer. Null means that the grid is active.
  if (last_view_ == grid_view_ && result_->currentWidget() == grid_view_) return nullptr;
  if (last_view_ == result_text_ && result_->currentWidget() == result_text_) return result_text_;
  return query_;
}

int CChildFrameADC::gridRow() const {
  const QModelIndex i = grid_view_->currentIndex();
  // Counts from 1 as the grid does, which leaves 0 free to mean that there is no current row.
  return i.isValid() ? i.row() + 1 : 0;
}

bool CChildFrameADC::Connect(const std::string& connection_string,
                             const std::string& database_name) {
  ConnectionForm form;
  std::string text = connection_string;
  bool ask = text.empty();
  // Each turn is one attempt. The loop ends with an open connection, or with false when the user
  // cancels the dialog or declines to retry.
  for (;;) {
    if (ask) {
      CConnectionDialog dialog(form, this);
      if (vk::fe::run_modal_dialog(dialog) != QDialog::Accepted) return false;
      form = dialog.form();
      text = form.connection_string().text();
    }
    const auto started = std::chrono::steady_clock::now();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    status_->setText("Establishing new connection...");
    // Lets the new status text and cursor appear before the connect blocks this thread.
    QCoreApplication::processEvents();
    std::string errors;
    const ConnectionString cs = ConnectionString::parse(text);
    try {
      // A stored string lost its password: the dialog asks for it.
      auto ask_password = [this](const ConnectionString& c, std::string& password) {
        CConnectionDialog dialog(ConnectionForm::from(c), this);
        dialog.passwordEdit()->setFocus();
        // The password dialog opens in the middle of the connect, so the wait cursor is taken off
        // while it is up. Setting it again afterwards keeps it paired with the restore that
        // follows the attempt.
        QApplication::restoreOverrideCursor();
        const bool given = vk::fe::run_modal_dialog(dialog) == QDialog::Accepted;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (given) password = dialog.form().password;
        return given;
      };
      // A string typed in the dialog holds what the user gave (an empty
      // password included); only a stored one is asked about.
      // A stored string is tried as it is; the password is asked for only
      // when the server wants one.
      try {
        connection_ = vk::sql::connect(cs, 15);
      } catch (const DriverError& e) {
        // The second attempt with the password question is made only for a given string without a
        // password whose failure asks for one. Other errors go on to the outer handlers, as do all
        // those after the user has filled in the dialog.
        if (ask || cs.has_password() || !wants_password(e)) throw;
        connection_ = vk::sql::connect(cs, 15, ask_password);
      }
    } catch (const DriverError& e) {
      errors = GetConnectionErrors(e.messages());
    } catch (const std::bad_alloc&) {
      errors = "Out-of-Memory.";
    } catch (...) {
      errors = "Unspecified Errors occurred during Connection.";
    }
    QApplication::restoreOverrideCursor();
    status_->setText("Ready");
    if (connection_) {
      stored_string_ = cs.stored();
      setupConnection();
      rows_->setText("_ConnectionPtr::State == adStateOpen");
      // The time pane shows how long the connect took until a batch runs.
      connect_time_ = time_pane_text(
          static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - started)
                                         .count()));
      refresh();
      return true;
    }
    // The masked form goes into the message, since this text is shown on screen.
    const std::string name = database_name.empty() ? cs.masked() : database_name;
    if (show_message(this, QMessageBox::Question,
                     QString::fromStdString(connect_failure_text(name, errors)),
                     QMessageBox::Retry | QMessageBox::Cancel) != QMessageBox::Retry)
      return false;
    // Retry: the dialog on the same connection (its password typed again).
    form = ConnectionForm::from(cs);
    form.password.clear();
    // From now on the dialog supplies the string, so a further failure leads back here and not to
    // the separate password question.
    ask = true;
  }
}

void CChildFrameADC::OnExecuteQuery() {
  if (!batch_ || batch_->running()) return;
  QTextCursor c = query_->textCursor();
  if (!c.hasSelection()) {
    // The statement around the caret.
    const QString all = query_->toPlainText();
    // One byte for each UTF-16 unit makes the returned offsets equal to cursor positions. UTF-8
    // would shift them after the first character outside ASCII.
    const QByteArray bytes = all.toLatin1();
    const TextRange r = statement_at_caret(std::string_view(bytes.constData(), bytes.size()),
                                           static_cast<std::size_t>(c.position()));
    c.setPosition(int(r.start));
    c.setPosition(int(r.end), QTextCursor::KeepAnchor);
    // Selecting the statement shows the user what runs and is also how the range reaches
    // OnExecuteSelection, which reads the selection again.
    query_->setTextCursor(c);
  }
  OnExecuteSelection();
}

void CChildFrameADC::OnExecuteSelection() {
  if (!batch_ || batch_->running() || query_->toPlainText().isEmpty()) return;
  const QTextCursor c = query_->textCursor();
  const std::string text = query_->toPlainText().toStdString();
  // Positions of the selection in bytes of the UTF-8 text.
  const QString all = query_->toPlainText();
  // The batch takes the text as UTF-8, so cursor positions are converted by measuring the text
  // before them. After a single é, position 1 becomes byte 2.
  const std::size_t from = all.left(c.selectionStart()).toUtf8().size();
  const std::size_t to = all.left(c.selectionEnd()).toUtf8().size();
  // The model lets go of the shown grid before the batch starts again, so the view cannot read a
  // result the new run may release.
  grid_model_->setGrid(nullptr);
  batch_->OnExecuteQuery(text, from, to);
  timer_->start();
}

void CChildFrameADC::OnCancelQuery() {
  // A second request is ignored while the first cancel is still under way.
  if (batch_ && batch_->running() && !batch_->cancelling()) batch_->OnCancelQuery();
}

void CChildFrameADC::OnMessages() {
  if (batch_ && !batch_->messages().empty()) batch_->OnMessages();
}

void CChildFrameADC::OnTables() {
  if (!batch_ || batch_->running()) return;
  CSelectTables dialog(*connection_, context_ ? &context_->profile : nullptr, this);
  // The list is read while the dialog is constructed; if that failed there is nothing to choose
  // from and the dialog is not shown.
  if (!dialog.filled() || vk::fe::run_modal_dialog(dialog) != QDialog::Accepted) return;
  QString text = query_->toPlainText();
  if (!text.isEmpty()) text += "\n";
  const int start = int(text.size());
  // Line ends become a single line feed because the editor counts a line break as one position.
  // With CR LF the end position computed below would lie beyond the text.
  text += QString::fromStdString(dialog.statement).replace("\r\n", "\n");
  query_->setPlainText(text);
  if (dialog.text_only && !dialog.view_name.empty()) {
    batch_->SetProcTextMode(dialog.view_name);
    if (!dialog.params.empty()) {
      // Bound values cannot travel in the editor's text, so such a request goes straight to the
      // batch and the selection path below is skipped.
      batch_->ExecuteBound(dialog.statement, dialog.params);
      timer_->start();
      return;
    }
  }
  // The statements the picker added run (the text above may hold others,
  // which our drivers would need separated).
  QTextCursor c = query_->textCursor();
  c.setPosition(start);
  c.setPosition(int(text.size()), QTextCursor::KeepAnchor);
  query_->setTextCursor(c);
  OnExecuteSelection();
}

void CChildFrameADC::OnProcedures() {
  if (!batch_ || batch_->running() || !canSwitchDatabase()) return;
  CProceduresDlg dialog(*connection_, this);
  if (!dialog.filled() || vk::fe::run_modal_dialog(dialog) != QDialog::Accepted) return;
  // The request for the procedure's text joins the query text, selected; its
  // name is bound, never pasted into the statement.
  const BoundStatement request = procedure_text_request(*connection_, dialog.chosen_entry);
  // A request without SQL carries its explanation in the first parameter, and that is what appears
  // in the editor.
  const std::string shown = request.sql.empty() ? request.params.front() : request.sql;
  QString text = query_->toPlainText();
  // The added 1 steps over the line feed inserted below: after a text of 3 characters the request
  // starts at 4.
  const int start = text.isEmpty() ? 0 : int(text.size()) + 1;
  if (!text.isEmpty()) text += "\n";
  text += QString::fromStdString(shown);
  query_->setPlainText(text);
  QTextCursor c = query_->textCursor();
  c.setPosition(start);
  c.setPosition(int(text.size()), QTextCursor::KeepAnchor);
  query_->setTextCursor(c);
  // Set before either way of running, so that the batch already knows whose text it is fetching
  // when results arrive.
  batch_->SetProcTextMode(dialog.chosen_entry);
  if (!request.sql.empty()) {
    batch_->ExecuteBound(request.sql, request.params);
    timer_->start();
    return;
  }
  OnExecuteSelection();
}

void CChildFrameADC::OnDumpProviderProperties() {
  if (!batch_ || batch_->running()) return;
  CDumpProviderProperties dialog(*this, this);
  vk::fe::run_modal_dialog(dialog);
}

void CChildFrameADC::setStatusText(const QString& text) {
  status_->setText(text);
  // Draws the label immediately, for callers that keep this thread busy and do not return to the
  // event loop.
  status_->repaint();
}

void CChildFrameADC::OnSnapshot() {
  if (!gridShown()) return;
  QString path = path_;
  // A window with a file gets a new unique name derived from it; one without asks for a name.
  // Keeping path_ unchanged means that the next snapshot derives from the same file again.
  if (!path.isEmpty()) {
    QStringList used;
    path = vk::fe::MakeUniqueFileName(path, true, used);
  }
  saveShownGrid(path, true, true);
}

bool CChildFrameADC::Save() {
  if (!gridShown()) return false;
  return saveShownGrid(path_, true, false);
}

bool CChildFrameADC::SaveAs() {
  if (!gridShown()) return false;
  // The empty path forces the question for a name even when the window already has one, and the
  // file is not added to the workspace.
  return saveShownGrid(QString(), false, false);
}

std::string CChildFrameADC::connectionName() const {
  if (!connection_) return "Data Connection";
  const ProviderInfo& info = connection_->info();
  // The database chosen in the box comes first, then the data source the connection reports, then
  // a fixed name, so the result is never empty.
  if (!current_database_.empty()) return current_database_;
  if (!info.data_source.empty()) return info.data_source;
  return "Data Connection";
}

bool CChildFrameADC::OnAddToWorkspace() {
  // ensureFile is called before the callbacks are tested, and a false from it ends the command
  // before an item is placed.
  if (!gridShown() || !workspace.ensureFile() || !workspace.add_connection ||
      !workspace.item_location)
    return false;
  const ResultGrid* grid = shownGrid();
  // The item is named after the database (a file's stem for a database file).
  const QString name = QFileInfo(QString::fromStdString(connectionName())).completeBaseName();
  QString location =
      workspace.item_location(name.isEmpty() ? QStringLiteral("Data Connection") : name);
  if (location.isEmpty()) return false;
  const QString title = QFileInfo(location).fileName();
  workspace.add_connection(location, title, QString::fromStdString(stored_string_),
                           QString::fromStdString(connection_->info().data_source),
                           query_->toPlainText());
  // The item stays when the grid cannot be written; its first fetch writes it.
  vk::fe::Dataset data = result_dataset(*grid);
  const QString error = vk::fe::SaveDataset(data, location);
  if (!error.isEmpty()) {
    show_message(this, QMessageBox::Critical, error);
    return false;
  }
  // From here on Save writes to the item's file.
  path_ = location;
  if (context_) vk::fe::AddToRecentFileList(context_->profile, location);
  return true;
}

bool CChildFrameADC::saveShownGrid(QString path, bool add_to_workspace, bool keep_path_name) {
  const ResultGrid* grid = shownGrid();
  if (!grid) return false;
  const bool named = !path.isEmpty();
  if (!named) {
    // The name is asked for only when none was given. The ask_save_path callback takes the place
    // of the file dialog when it is set, and an empty answer ends the save without a message.
    const QString suggested = path_.isEmpty() ? QStringLiteral("Query.vkd") : path_;
    if (ask_save_path) {
      path = ask_save_path(suggested);
    } else {
      path = vk::fe::ask_save_file_name(
          this, tr("Save As"), suggested,
          tr("VOSKET Data Files (*.vkd *.dat *.txt);;Comma Separated Values (*.csv);;All Files "
             "(*)"));
    }
    if (path.isEmpty()) return false;
  }
  // Converted and written a block of rows at a time: a large result is never
  // held a second time whole.
  const QString error = vk::fe::SaveDatasetInBlocks(
      path, result_rows(*grid),
      [grid](std::size_t first, std::size_t count) { return result_dataset(*grid, first, count); });
  if (!error.isEmpty()) {
    show_message(this, QMessageBox::Critical, error);
    return false;
  }
  if (!keep_path_name) path_ = path;
  if (context_) vk::fe::AddToRecentFileList(context_->profile, path);
  // A file the workspace already lists is not added a second time, so saving to the same path
  // again just rewrites it.
  if (add_to_workspace && workspace.usable() && !workspace.contains_location(path)) {
    const QString title = QFileInfo(path).fileName();
    // An untitled workspace takes the item now and asks for its own name later.
    if (workspace.has_file() || !workspace.add_item_unasked)
      workspace.add_item(path, title, "Data", 1);
    else
      workspace.add_item_unasked(path, title, "Data", 1);
  }
  if (open_dataset) open_dataset(path);
  return true;
}

void CChildFrameADC::SetCommandTimeout(int seconds) {
  if (!connection_) return;
  // The value is taken as it is, without the range check of setupConnection, so callers pass one
  // that has been checked. Unlike the cache size it may change while a batch runs.
  connection_->command_timeout = command_timeout_ = seconds;
}

void CChildFrameADC::SetCacheSize(int rows) {
  if (!connection_ || (batch_ && batch_->running())) return;
  connection_->cache_size = cache_size_ = rows;
}

void CChildFrameADC::SetThreadPriorityName(const std::string& name) {
  // Remembered even without a batch; setupConnection hands it to the next one.
  priority_ = name;
  if (batch_) batch_->SetThreadPriorityName(name);
}

bool CChildFrameADC::gridShown() const {
  return result_->currentWidget() == grid_view_ && shownGrid();
}

const ResultGrid* CChildFrameADC::shownGrid() const {
  // While a batch runs its reader is still filling the grids, so none is given out. Callers such
  // as save and copy to workspace therefore see finished results only.
  if (!batch_ || batch_->running() || batch_->messages_shown() || batch_->grids().empty())
    return nullptr;
  const int i = batch_->shown_grid();
  // The shown grid is counted from 1: with three grids, 1 to 3 select indexes 0 to 2, and 0 or 4
  // gives null.
  return i >= 1 && i <= int(batch_->grids().size()) ? batch_->grids()[i - 1].get() : nullptr;
}

QString CChildFrameADC::statusText() const { return status_->text(); }
QString CChildFrameADC::timeText() const { return time_->text(); }
QString CChildFrameADC::rowsText() const { return rows_->text(); }
QString CChildFrameADC::positionText() const { return position_->text(); }
QString CChildFrameADC::resultText() const { return result_text_->toPlainText(); }

void CChildFrameADC::refresh() {
  if (batch_) {
    status_->setText(QString::fromStdString(batch_->status()));
    // Until a batch has changed the status from "Ready", the time pane keeps the duration of the
    // connect.
    const bool batch_ran = batch_->running() || batch_->status() != "Ready";
    time_->setText(QString::fromStdString(batch_ran || connect_time_.empty() ? batch_->time_text()
                                                                             : connect_time_));
    // The text set by Connect stays in place while the batch is still "Ready"; otherwise the
    // batch's own text takes over.
    if (batch_->status() != "Ready" || rows_->text() != "_ConnectionPtr::State == adStateOpen")
      rows_->setText(QString::fromStdString(batch_->rows_pane()));
    if (!batch_->running()) timer_->stop();
    busy_->setVisible(batch_->running());
    // The result pane: the messages, a procedure's text or the shown grid.
    // While a batch runs its reader fills the grid, which stays unshown.
    const ResultGrid* grid = shownGrid();
    // Text is shown for messages, and also when nothing runs and no grid is available. During a
    // run without messages neither branch applies, and the last one only empties the model.
    if (batch_->messages_shown() || (!batch_->running() && !grid)) {
      QString text = QString::fromStdString(batch_->messages_shown() ? batch_->messages()
                                                                     : batch_->proc_text());
      text.replace("\r\n", "\n");
      // Messages stay uncoloured while a procedure's text is coloured. The flag has to be set
      // before the text, which triggers the highlighter.
      result_colours_->suspended = batch_->messages_shown();
      // refresh also runs at each caret move in the query, so replacing an unchanged text would
      // keep resetting the reader's selection and scroll position.
      if (result_text_->toPlainText() != text) result_text_->setPlainText(text);
      result_->setCurrentWidget(result_text_);
      grid_model_->setGrid(nullptr);
    } else if (grid) {
      // The same grid is not set again, since a reset would lose the selection and the column
      // widths the user has dragged.
      if (grid_model_->grid() != grid) {
        grid_model_->setGrid(grid);
        // Each result set sizes its columns to their contents once.
        grid_view_->resizeColumnsToContents();
      }
      result_->setCurrentWidget(grid_view_);
    } else {
      grid_model_->setGrid(nullptr);
    }
  }
  // The caret's line and column in the view that has the focus.
  if (result_->currentWidget() == grid_view_ && grid_view_->hasFocus()) {
    const QModelIndex i = grid_view_->currentIndex();
    position_->setText(QString::fromStdString(
        position_text(i.isValid() ? i.row() + 1 - 1 : 0, 0, i.isValid() ? i.column() + 1 : 1, 0)));
  } else {
    QPlainTextEdit* v = result_text_->hasFocus() ? result_text_ : query_;
    const QTextCursor c = v->textCursor();
    // The line is that of the selection's start. For a selection over several lines the column
    // therefore counts on from that line's first character.
    const QTextBlock b = v->document()->findBlock(c.selectionStart());
    position_->setText(QString::fromStdString(
        position_text(b.blockNumber(), c.selectionStart(), c.selectionEnd(), b.position())));
  }
  updateCommands();
  emit changed();
}

void CChildFrameADC::updateCommands() {
  // Both parts are needed, and each use of the batch below stands behind this test so that a null
  // batch_ is not touched.
  const bool open = connection_ != nullptr && batch_;
  const bool running = open && batch_->running();
  execute_->setEnabled(open && !running && !query_->toPlainText().isEmpty());
  cancel_->setEnabled(open && running && !batch_->cancelling());
  tables_->setEnabled(open && !running);
  procedures_->setEnabled(open && !running && canSwitchDatabase());
  database_box_->setEnabled(open && !running && canSwitchDatabase());
  messages_->setEnabled(open && !batch_->messages().empty());
  // Setting the check mark emits no triggered signal, so this does not run OnMessages.
  messages_->setChecked(open && batch_->messages_shown());
  snapshot_->setEnabled(gridShown());
}

bool CChildFrameADC::canCopy() const {
  // The grid's selection counts only while the grid has the focus, which is the same test
  // copyCommand uses to choose its source.
  if (result_->currentWidget() == grid_view_ && grid_view_->hasFocus())
    return grid_view_->selectionModel() && grid_view_->selectionModel()->hasSelection();
  return query_->textCursor().hasSelection() || result_text_->textCursor().hasSelection();
}

void CChildFrameADC::copyCommand() {
  if (result_->currentWidget() == grid_view_ && grid_view_->hasFocus()) {
    const ResultGrid* g = grid_model_->grid();
    if (!g) return;
    QString text;
    int last_row = -1;
    QModelIndexList cells = grid_view_->selectionModel()->selectedIndexes();
    // Qt lists selected cells in no promised order. Sorting puts them by row and then by column,
    // which the separators below depend on.
    std::sort(cells.begin(), cells.end());
    for (const QModelIndex& i : cells) {
      // Cells a and b of one row followed by c of the next become a, tab, b, CR LF, c. The value
      // -1 marks the first cell, which gets no separator. Cells left out of the selection leave no
      // gap.
      if (last_row != -1) text += i.row() != last_row ? "\r\n" : "\t";
      text += QString::fromStdString(g->cell(i.row() + 1, i.column() + 1));
      last_row = i.row();
    }
    QApplication::clipboard()->setText(text);
  } else if (result_text_->hasFocus()) {
    result_text_->copy();
  } else {
    query_->copy();
  }
}

void CChildFrameADC::selectAllCommand() {
  if (result_->currentWidget() == grid_view_ && grid_view_->hasFocus())
    grid_view_->selectAll();
  else
    query_->selectAll();
}

void CChildFrameADC::closeEvent(QCloseEvent* e) {
  // Without a batch there is nothing to ask about, and with closing_ set the close was started by
  // close_window.
  if (!batch_ || closing_) {
    e->accept();
    return;
  }
  auto confirm = [this] {
    return show_message(this, QMessageBox::Question, QString::fromLatin1(kCancelRunningQuestion),
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  // The batch decides whether the question is needed and calls confirm for it. A false answer
  // keeps the window open.
  if (batch_->OnClose(confirm))
    e->accept();
  else
    e->ignore();
}

void CChildFrameADC::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The query pane takes a quarter of the height at every resize.
  const int h = splitter_->height();
  // A height of 400 gives 100 to the query and 300 to the result. A splitter position the user
  // dragged lasts until the next resize.
  splitter_->setSizes({std::max(0, h / 4), h - std::max(0, h / 4)});
}

bool CChildFrameADC::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride && is_query_window_key(static_cast<QKeyEvent*>(e))) {
    e->accept();
    return true;
  }
  if (e->type() == QEvent::KeyPress && is_query_window_key(static_cast<QKeyEvent*>(e))) {
    run_key(this, static_cast<QKeyEvent*>(e));
    // Returning true stops the key here, so the view does not act on it as well.
    return true;
  }
  if (e->type() == QEvent::FocusIn) {
    last_view_ = qobject_cast<QWidget*>(watched);
    // The refresh is put off to the event loop so that the view has handled the focus change
    // before the position pane is worked out.
    QTimer::singleShot(0, this, &CChildFrameADC::refresh);
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace vk::sql

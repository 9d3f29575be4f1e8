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
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolBar>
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
  QMetaObject::invokeMethod(this, std::move(message), Qt::QueuedConnection);
}

void QtDispatcher::send(std::function<void()> message) {
  if (QThread::currentThread() == thread())
    message();
  else
    QMetaObject::invokeMethod(this, std::move(message), Qt::BlockingQueuedConnection);
}

void QtDispatcher::process_pending() { QCoreApplication::sendPostedEvents(this, QEvent::MetaCall); }

// --- Colouring -------------------------------------------------------------

SqlHighlighter::SqlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void SqlHighlighter::highlightBlock(const QString& text) {
  if (suspended) return;
  // One byte a UTF-16 unit, so that the token positions are the text's.
  const QByteArray bytes = text.toLatin1();
  static const QColor kMagenta(255, 0, 255), kBlue(0, 0, 255);
  for (const Token& t : sql_tokens(std::string_view(bytes.constData(), bytes.size()), '\r')) {
    QTextCharFormat f;
    f.setForeground(t.kind == TokenKind::Keyword ? kBlue : kMagenta);
    setFormat(int(t.start), int(t.end - t.start), f);
  }
}

// --- Result grid model -----------------------------------------------------

void ResultGridModel::setGrid(const ResultGrid* grid) {
  beginResetModel();
  grid_ = grid;
  endResetModel();
}

int ResultGridModel::rowCount(const QModelIndex& parent) const {
  return grid_ && !parent.isValid() ? grid_->rows() - 1 : 0;
}

int ResultGridModel::columnCount(const QModelIndex& parent) const {
  return grid_ && !parent.isValid() ? grid_->cols() - 1 : 0;
}

QVariant ResultGridModel::data(const QModelIndex& index, int role) const {
  if (!grid_ || role != Qt::DisplayRole) return {};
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
  const auto m = e->modifiers() & ~Qt::KeypadModifier;
  if (m == Qt::NoModifier) return k == Qt::Key_F5 || k == Qt::Key_F4 || k == Qt::Key_F8;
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
  new SqlHighlighter(document());
}

bool CQueryView::event(QEvent* e) {
  // The window's keys win over the program's own (F5 also runs scripts).
  if (e->type() == QEvent::ShortcutOverride && is_query_window_key(static_cast<QKeyEvent*>(e))) {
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
  toolbar_->addWidget(new QLabel(tr(" Database: "), toolbar_));
  database_box_ = new QComboBox(toolbar_);
  database_box_->setMinimumWidth(250);
  database_box_->setToolTip(tr("Click to change database"));
  database_box_->addItem(QString());
  toolbar_->addWidget(database_box_);
  toolbar_->addSeparator();
  snapshot_ = toolbar_->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                  tr("Snapshot"), this, &CChildFrameADC::OnSnapshot);
  snapshot_->setToolTip(tr("Create a Snapshot"));

  splitter_ = new QSplitter(Qt::Vertical, this);
  query_ = new CQueryView(this);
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
  result_->addWidget(result_text_);
  result_->addWidget(grid_view_);
  splitter_->addWidget(query_);
  splitter_->addWidget(result_);
  for (QWidget* w : {static_cast<QWidget*>(result_text_), static_cast<QWidget*>(grid_view_)})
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
  bar->addWidget(status_, 1);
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
  connect(timer_, &QTimer::timeout, this, [this] {
    if (batch_) batch_->OnTimer();
  });
  connect(query_, &QPlainTextEdit::textChanged, this, &CChildFrameADC::updateCommands);
  connect(query_, &QPlainTextEdit::cursorPositionChanged, this, &CChildFrameADC::refresh);
  connect(query_, &QPlainTextEdit::selectionChanged, this, &CChildFrameADC::refresh);
  refresh();
}

CChildFrameADC::~CChildFrameADC() {
  // The batch ends (cancelled) before the connection it runs on; what it
  // still reports goes nowhere, since the window's widgets are going.
  closing_ = true;
  timer_->stop();
  if (batch_) {
    batch_->on_changed = nullptr;
    batch_->close_window = nullptr;
    batch_->disconnect_all = nullptr;
  }
  batch_.reset();
  connection_.reset();
}

void CChildFrameADC::Attach(std::unique_ptr<Connection> connection,
                            const std::string& connection_string) {
  batch_.reset();
  connection_ = std::move(connection);
  stored_string_ = ConnectionString::parse(connection_string).stored();
  setupConnection();
}

void CChildFrameADC::setupConnection() {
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
    closing_ = true;
    QTimer::singleShot(0, this, [this] {
      if (parentWidget())
        parentWidget()->close();
      else
        close();
    });
  };
  batch_->disconnect_all = [this] {
    if (disconnect_all) disconnect_all();
  };
  // Only servers of the SQL Server family switch databases.
  database_box_->clear();
  database_box_->addItem("<Not supported>");
  database_box_->setEnabled(false);
  refresh();
}

bool CChildFrameADC::Connect(const std::string& connection_string,
                             const std::string& database_name) {
  ConnectionForm form;
  std::string text = connection_string;
  bool ask = text.empty();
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
    QCoreApplication::processEvents();
    std::string errors;
    const ConnectionString cs = ConnectionString::parse(text);
    try {
      // A stored string lost its password: the dialog asks for it.
      auto ask_password = [this](const ConnectionString& c, std::string& password) {
        CConnectionDialog dialog(ConnectionForm::from(c), this);
        dialog.passwordEdit()->setFocus();
        QApplication::restoreOverrideCursor();
        const bool given = vk::fe::run_modal_dialog(dialog) == QDialog::Accepted;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (given) password = dialog.form().password;
        return given;
      };
      // A string typed in the dialog holds what the user gave (an empty
      // password included); only a stored one is asked about.
      auto c = vk::sql::connect(cs, 15, ask ? PasswordSource() : PasswordSource(ask_password));
      connection_ = std::move(c);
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
    const std::string name = database_name.empty() ? cs.masked() : database_name;
    if (show_message(this, QMessageBox::Question,
                     QString::fromStdString(connect_failure_text(name, errors)),
                     QMessageBox::Retry | QMessageBox::Cancel) != QMessageBox::Retry)
      return false;
    // Retry: the dialog on the same connection (its password typed again).
    form = ConnectionForm::from(cs);
    form.password.clear();
    ask = true;
  }
}

void CChildFrameADC::OnExecuteQuery() {
  if (!batch_ || batch_->running()) return;
  QTextCursor c = query_->textCursor();
  if (!c.hasSelection()) {
    // The statement around the caret.
    const QString all = query_->toPlainText();
    const QByteArray bytes = all.toLatin1();
    const TextRange r = statement_at_caret(std::string_view(bytes.constData(), bytes.size()),
                                           static_cast<std::size_t>(c.position()));
    c.setPosition(int(r.start));
    c.setPosition(int(r.end), QTextCursor::KeepAnchor);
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
  const std::size_t from = all.left(c.selectionStart()).toUtf8().size();
  const std::size_t to = all.left(c.selectionEnd()).toUtf8().size();
  grid_model_->setGrid(nullptr);
  batch_->OnExecuteQuery(text, from, to);
  timer_->start();
}

void CChildFrameADC::OnCancelQuery() {
  if (batch_ && batch_->running() && !batch_->cancelling()) batch_->OnCancelQuery();
}

void CChildFrameADC::OnMessages() {
  if (batch_ && !batch_->messages().empty()) batch_->OnMessages();
}

void CChildFrameADC::OnTables() {
  if (!batch_ || batch_->running()) return;
  CSelectTables dialog(*connection_, context_ ? &context_->profile : nullptr, this);
  if (!dialog.filled() || vk::fe::run_modal_dialog(dialog) != QDialog::Accepted) return;
  QString text = query_->toPlainText();
  if (!text.isEmpty()) text += "\n";
  const int start = int(text.size());
  text += QString::fromStdString(dialog.statement).replace("\r\n", "\n");
  query_->setPlainText(text);
  if (dialog.text_only && !dialog.view_name.empty()) {
    batch_->SetProcTextMode(dialog.view_name);
    if (!dialog.params.empty()) {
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

void CChildFrameADC::OnSnapshot() {
  if (!gridShown()) return;
  QString path = path_;
  if (!path.isEmpty()) {
    QStringList used;
    path = vk::fe::MakeUniqueFileName(path, true, used);
  }
  saveShownGrid(path);
}

bool CChildFrameADC::Save() {
  if (!gridShown()) return false;
  if (!saveShownGrid(path_)) return false;
  return true;
}

bool CChildFrameADC::SaveAs() {
  if (!gridShown()) return false;
  return saveShownGrid(QString());
}

bool CChildFrameADC::saveShownGrid(QString path) {
  const ResultGrid* grid = shownGrid();
  if (!grid) return false;
  const bool named = !path.isEmpty();
  if (!named) {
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
  path_ = path;
  if (context_) vk::fe::AddToRecentFileList(context_->profile, path);
  if (open_dataset) open_dataset(path);
  return true;
}

void CChildFrameADC::SetCommandTimeout(int seconds) {
  if (!connection_) return;
  connection_->command_timeout = command_timeout_ = seconds;
}

void CChildFrameADC::SetCacheSize(int rows) {
  if (!connection_ || (batch_ && batch_->running())) return;
  connection_->cache_size = cache_size_ = rows;
}

void CChildFrameADC::SetThreadPriorityName(const std::string& name) {
  priority_ = name;
  if (batch_) batch_->SetThreadPriorityName(name);
}

bool CChildFrameADC::gridShown() const {
  return result_->currentWidget() == grid_view_ && shownGrid();
}

const ResultGrid* CChildFrameADC::shownGrid() const {
  if (!batch_ || batch_->running() || batch_->messages_shown() || batch_->grids().empty())
    return nullptr;
  const int i = batch_->shown_grid();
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
    const bool batch_ran = batch_->running() || batch_->status() != "Ready";
    time_->setText(QString::fromStdString(batch_ran || connect_time_.empty() ? batch_->time_text()
                                                                             : connect_time_));
    if (batch_->status() != "Ready" || rows_->text() != "_ConnectionPtr::State == adStateOpen")
      rows_->setText(QString::fromStdString(batch_->rows_pane()));
    if (!batch_->running()) timer_->stop();
    // The result pane: the messages, a procedure's text or the shown grid.
    // While a batch runs its reader fills the grid, which stays unshown.
    const ResultGrid* grid = shownGrid();
    if (batch_->messages_shown() || (!batch_->running() && !grid)) {
      QString text = QString::fromStdString(batch_->messages_shown() ? batch_->messages()
                                                                     : batch_->proc_text());
      text.replace("\r\n", "\n");
      result_colours_->suspended = batch_->messages_shown();
      if (result_text_->toPlainText() != text) result_text_->setPlainText(text);
      result_->setCurrentWidget(result_text_);
      grid_model_->setGrid(nullptr);
    } else if (grid) {
      if (grid_model_->grid() != grid) grid_model_->setGrid(grid);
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
    const QTextBlock b = v->document()->findBlock(c.selectionStart());
    position_->setText(QString::fromStdString(
        position_text(b.blockNumber(), c.selectionStart(), c.selectionEnd(), b.position())));
  }
  updateCommands();
  emit changed();
}

void CChildFrameADC::updateCommands() {
  const bool open = connection_ != nullptr && batch_;
  const bool running = open && batch_->running();
  execute_->setEnabled(open && !running && !query_->toPlainText().isEmpty());
  cancel_->setEnabled(open && running && !batch_->cancelling());
  tables_->setEnabled(open && !running);
  messages_->setEnabled(open && !batch_->messages().empty());
  messages_->setChecked(open && batch_->messages_shown());
  snapshot_->setEnabled(gridShown());
}

bool CChildFrameADC::canCopy() const {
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
    std::sort(cells.begin(), cells.end());
    for (const QModelIndex& i : cells) {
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
  if (!batch_ || closing_) {
    e->accept();
    return;
  }
  auto confirm = [this] {
    return show_message(this, QMessageBox::Question, QString::fromLatin1(kCancelRunningQuestion),
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  if (batch_->OnClose(confirm))
    e->accept();
  else
    e->ignore();
}

void CChildFrameADC::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The query pane takes a quarter of the height at every resize.
  const int h = splitter_->height();
  splitter_->setSizes({std::max(0, h / 4), h - std::max(0, h / 4)});
}

bool CChildFrameADC::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride && is_query_window_key(static_cast<QKeyEvent*>(e))) {
    e->accept();
    return true;
  }
  if (e->type() == QEvent::KeyPress && is_query_window_key(static_cast<QKeyEvent*>(e))) {
    run_key(this, static_cast<QKeyEvent*>(e));
    return true;
  }
  if (e->type() == QEvent::FocusIn) QTimer::singleShot(0, this, &CChildFrameADC::refresh);
  return QWidget::eventFilter(watched, e);
}

}  // namespace vk::sql

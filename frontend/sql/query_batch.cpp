/*
 * Runs one SQL batch at a time on a reader thread and brings its rows, procedure text and messages
 * back to the window that owns it. Start resets the state and RunBatch starts the reader, which
 * executes the text, takes the batch over under lock_ and fills grids or text. Grids are created
 * through SendToWindow, which waits for an answer; completion is posted with PostToWindow. A
 * cancel runs on a second thread, and the pending text decides whether the reader or the cancel's
 * message completes the batch. Pending text, messages and procedure text are shared under lock_,
 * while the token turns messages into no-ops once the batch object is going away.
 */
#include "frontend/sql/query_batch.hpp"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <future>

#include "frontend/sql/value_texts.hpp"

namespace vk::sql {
namespace {

// Rows are asked for in steps of this size, so the reader does not have to wait for the window on
// every row.
constexpr int kRowBlock = 700;

std::uint64_t tick_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which a plain char above 127 can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A thrown text of the reader.
struct ReaderText {
  std::string text;
};

// The reader thread's priority as a nice value of this thread (raising it
// above normal needs privileges; a refusal leaves it normal).
void apply_priority(int priority) {
  int nice_value = 0;
  switch (priority) {
    case 15:
      nice_value = -20;
      break;
    case 2:
      nice_value = -10;
      break;
    case 1:
      nice_value = -5;
      break;
    case 0:
      nice_value = 0;
      break;
    case -1:
      nice_value = 5;
      break;
    default:
      nice_value = 10;
      break;
  }
  // Linux keeps nice values per thread, so passing the thread id changes the reader alone and
  // leaves the window's thread as it was.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice_value);
}

}  // namespace

Dispatcher::~Dispatcher() = default;

MessageQueue::MessageQueue() : owner_(std::this_thread::get_id()) {}

// Messages run in the order they were posted, whenever some thread next calls process_pending or
// wait_and_process.
void MessageQueue::post(std::function<void()> message) {
  {
    std::lock_guard<std::mutex> g(lock_);
    queue_.push_back(std::move(message));
  }
  arrived_.notify_all();
}

// Blocks the caller until the message has run, so the message may refer to the caller's locals.
void MessageQueue::send(std::function<void()> message) {
  // The owner runs the message directly, since it would otherwise wait for a queue that it is
  // itself expected to drain. Such a call overtakes messages already queued.
  if (std::this_thread::get_id() == owner_) {
    message();
    return;
  }
  // std::function needs a copyable callable and a promise can only be moved, so the promise is
  // held through a shared_ptr.
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  post([message = std::move(message), done] {
    message();
    done->set_value();
  });
  finished.wait();
}

// Drains the queue until it is empty, including messages that are posted while it runs.
void MessageQueue::process_pending() {
  for (;;) {
    std::function<void()> m;
    {
      std::lock_guard<std::mutex> g(lock_);
      if (queue_.empty()) return;
      m = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs after lock_ is released, so a message may itself post without deadlocking on the mutex.
    m();
  }
}

// Returns false when nothing arrived within the timeout. The inner scope ends before
// process_pending because that takes the same non-recursive mutex.
bool MessageQueue::wait_and_process(int timeout_ms) {
  {
    std::unique_lock<std::mutex> g(lock_);
    if (!arrived_.wait_for(g, std::chrono::milliseconds(timeout_ms),
                           [&] { return !queue_.empty(); }))
      return false;
  }
  process_pending();
  return true;
}

// Matches without regard to case. An unknown name gives -2, which apply_priority turns into nice
// value 10 through its default branch.
int PriorityFromName(std::string_view name) {
  const std::string n = lower(name);
  if (n == "time critical") return 15;
  if (n == "highest") return 2;
  if (n == "above normal") return 1;
  if (n == "normal") return 0;
  if (n == "below normal") return -1;
  return -2;
}

// Hours wrap after a day: 3,661,000 ms gives "Time: 01:01:01", and 25 hours show as 01:00:00.
std::string time_pane_text(std::uint32_t elapsed_ms) {
  const std::uint32_t s = elapsed_ms / 1000;
  char buf[40];
  std::snprintf(buf, sizeof buf, "Time: %02u:%02u:%02u", (s / 3600) % 24, (s / 60) % 60, s % 60);
  return buf;
}

// Returns the byte offset of the first match at or after start, or -1 when there is none or start
// lies outside the text. A start equal to the text's length is still accepted.
int FindTextNoCase(std::string_view text, std::string_view part, int start) {
  if (start < 0 || static_cast<size_t>(start) > text.size()) return -1;
  const std::string t = lower(text), p = lower(part);
  const size_t at = t.find(p, static_cast<size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

QueryBatch::QueryBatch(Connection& connection, Dispatcher& window)
    : connection_(connection), window_(window) {
  const ProviderInfo& info = connection.info();
  m_bMultipleResults = info.multiple_results;
  m_strDbmsName = info.dbms_name;
  const std::string d = lower(info.dbms_name);
  // The whole name must match, apart from case. This flag enables both the SP_HELPTEXT handling in
  // OnExecuteQuery and the database sync after a batch containing "USE ".
  m_bCanSwitchDatabase = d == "sybase sql anywhere" || d == "adaptive server anywhere" ||
                         d == "sql server" || d == "microsoft sql server" || d == "ms sql server";
}

QueryBatch::~QueryBatch() {
  // Cleared before waiting, so that messages handled inside JoinThreads skip their handlers
  // instead of calling into an object under destruction.
  token_->alive = false;
  if (m_bRunning) {
    m_bCancelled = true;
    connection_.cancel();
  }
  JoinThreads(30000);
}

void QueryBatch::JoinThreads(int timeout_ms) {
  const std::uint64_t end = tick_ms() + static_cast<std::uint64_t>(timeout_ms);
  // A reader may wait for an answer of the window: keep handling messages
  // until both threads have ended.
  while ((!worker_done_ || !cancel_done_) && tick_ms() < end) {
    window_.process_pending();
    // A MessageQueue can sleep for up to 20 ms until a message arrives; another kind of dispatcher
    // is polled, giving up the time slice between rounds.
    if (auto* q = dynamic_cast<MessageQueue*>(&window_))
      q->wait_and_process(20);
    else
      std::this_thread::yield();
  }
  if (m_pWorkerThread.joinable()) {
    if (worker_done_)
      m_pWorkerThread.join();
    else
      m_pWorkerThread.detach();  // it only touches the shared token from here on
  }
  if (m_pCancelThread.joinable()) {
    if (cancel_done_)
      m_pCancelThread.join();
    else
      m_pCancelThread.detach();
  }
}

void QueryBatch::Changed() {
  if (on_changed) on_changed();
}

void QueryBatch::AppendMessage(const std::string& text) {
  std::lock_guard<std::mutex> g(lock_);
  if (!m_strMessages.empty()) m_strMessages += "\r\n";
  m_strMessages += text;
}

std::string QueryBatch::messages() const {
  std::lock_guard<std::mutex> g(lock_);
  return m_strMessages;
}

std::string QueryBatch::proc_text() const {
  std::lock_guard<std::mutex> g(lock_);
  return m_strProcText;
}

// The pane's text is itself the state: messages count as shown exactly while it reads "Messages",
// so whatever overwrites m_strRowsPane also switches the view.
bool QueryBatch::messages_shown() const { return lower(m_strRowsPane) == "messages"; }

void QueryBatch::SetProcTextMode(const std::string& object_name) {
  m_bProcTextMode = true;
  m_strObjectName = object_name;
}

// The reader's target pointer is reset along with the grids, as it points into the vector that
// owns them.
void QueryBatch::DestroyResultGrids() {
  m_resultGrids.clear();
  m_nGridCount = 0;
  m_batch.m_pGrid = nullptr;
}

void QueryBatch::OnExecuteQuery(const std::string& text, std::size_t sel_start,
                                std::size_t sel_end) {
  if (m_bRunning) return;
  std::string batch = text;
  // A selection replaces the full text only when it is not empty and starts inside it. An end past
  // the text is cut by substr: 3 to 100 in a text of 10 characters gives the last 7.
  if (sel_end > sel_start && sel_start < text.size())
    batch = text.substr(sel_start, sel_end - sel_start);
  std::vector<std::string> params;
  // A procedure-text request of a server of the SQL Server family.
  if (m_bCanSwitchDatabase && FindTextNoCase(batch, "SP_HELPTEXT ", 0) != -1 &&
      batch.compare(0, 12, "SP_HELPTEXT ") == 0) {
    const size_t from = 12;
    // The object name ends at the first blank, tab or line break, so "SP_HELPTEXT myproc\r\nGO"
    // gives "myproc".
    const size_t to = batch.find_first_of("\r\n\t ", from);
    SetProcTextMode(batch.substr(from, to == std::string::npos ? std::string::npos : to - from));
    const std::string d = lower(m_strDbmsName);
    // These two servers get a query on syscomments instead; for the other names in the family the
    // text goes out unchanged and only the display mode differs.
    if (d == "sybase sql anywhere" || d == "adaptive server anywhere") {
      // The name is bound, never pasted into the text.
      batch = "SELECT text FROM syscomments where id = object_id(?) order by number, colid2, colid";
      params.push_back(m_strObjectName);
    }
  }
  Start(batch, params);
}

void QueryBatch::ExecuteBound(const std::string& sql, const std::vector<std::string>& params) {
  if (m_bRunning) return;
  Start(sql, params);
}

// Leaves m_bProcTextMode alone, because it was chosen beforehand and decides the first pane text
// here and the reader's path later.
void QueryBatch::Start(const std::string& text, const std::vector<std::string>& params) {
  m_strStatus = "Executing batch query...";
  DestroyResultGrids();
  m_bMessagesShown = false;
  m_nShownGrid = 0;
  m_bCompletionDone = false;
  m_bDisconnectAllPending = false;
  m_bClosePending = false;
  m_dwStartTick = tick_ms();
  m_bTimer = true;
  m_strTime = "Time: 00:00:00";
  m_strRowsPane = m_bProcTextMode ? "# of lines of text: 0" : "0 row(s); 0 col(s)";
  {
    std::lock_guard<std::mutex> g(lock_);
    m_strMessages.clear();
    m_strProcText.clear();
  }
  // Must be set before RunBatch, since the reader gives up the batch at hand-off when it finds
  // m_bRunning false.
  m_bRunning = true;
  m_bCancelling = false;
  m_bCancelled = false;
  Changed();
  RunBatch(text, params);
}

bool QueryBatch::RunBatch(const std::string& text, const std::vector<std::string>& params) {
  // The previous reader has posted its last message: it is ending.
  if (m_pWorkerThread.joinable()) m_pWorkerThread.join();
  {
    std::lock_guard<std::mutex> g(lock_);
    // An empty pending text means that no batch is waiting to be taken over, so an empty batch is
    // stored as one blank.
    m_strPendingSql = text.empty() ? std::string(" ") : text;
  }
  m_batch.params = params;
  // The reader gets its own copy, as the window's side clears the member when the batch ends.
  const bool proc_text = m_bProcTextMode;
  // Set before the thread starts; afterwards it could overwrite the true of a reader that had
  // already finished.
  worker_done_ = false;
  try {
    m_pWorkerThread = std::thread([this, proc_text, token = token_] {
      (void)token;
      ReaderThread(proc_text);
    });
  } catch (...) {
    worker_done_ = true;
    AppendMessage("Unspecified Errors occurred while executing the SQL Statement.");
    // No reader exists to post a completion, so it is done here. The mode is cleared only
    // afterwards because OnBatchComplete reads it.
    OnBatchComplete(1);
    m_bProcTextMode = false;
    return false;
  }
  return true;
}

// Runs the handler on the window's side and waits for its reply. If the token is no longer alive
// the handler is skipped and the reply stays 0.
int QueryBatch::SendToWindow(const std::function<int()>& handler) {
  auto token = token_;
  int reply = 0;
  window_.send([&reply, &handler, token] {
    if (token->alive) reply = handler();
  });
  return reply;
}

// Does not wait. The token is captured by value, so the check works even if the message runs after
// this object is gone.
void QueryBatch::PostToWindow(std::function<void()> handler) {
  auto token = token_;
  window_.post([handler = std::move(handler), token] {
    if (token->alive) handler();
  });
}

void QueryBatch::ReaderThread(bool proc_text) {
  apply_priority(m_nWorkerPriority);
  std::string sql;
  std::vector<std::string> params;
  {
    std::lock_guard<std::mutex> g(lock_);
    sql = m_strPendingSql;
    params = m_batch.params;
  }
  // Execution: the stream stands on its first result when it is complete.
  std::unique_ptr<ResultStream> rs;
  bool have_result = false;
  std::unique_ptr<DriverError> failure;
  try {
    rs = connection_.execute(sql, params);
    // A cancel that came before the batch reached the driver.
    if (!m_bCancelled) have_result = rs->next_result();
  } catch (const DriverError& e) {
    // The error is kept rather than reported at once, because the hand-off below first decides
    // whether this reader may still report anything.
    failure = std::make_unique<DriverError>(e);
  } catch (...) {
    failure = std::make_unique<DriverError>(std::vector<DriverMessage>{
        {"Unspecified Errors occurred while executing the SQL Statement.", "HY000", 0, "VOSKET"}});
  }
  // Hand-off: a cancelled or abandoned batch is left to the cancel's message.
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!token_->alive || m_strPendingSql.empty() || m_bCancelled || !m_bRunning) {
      rs.reset();
      worker_done_ = true;
      return;
    }
    m_batch.m_strSql = m_strPendingSql;
    // Emptying the pending text under the lock marks the batch as taken: OnBatchFinished then
    // leaves completion to this reader. On the early return above the text stays, and a cancel's
    // OnBatchFinished completes the batch instead.
    m_strPendingSql.clear();
  }
  m_batch.m_pGrid = nullptr;
  if (failure) {
    int errorFlag = 0;
    if (!m_bCancelled) {
      errorFlag = 1;
      AppendMessage(GetConnectionErrors(failure->messages()));
    }
    rs.reset();
    PostToWindow([this, errorFlag, proc_text] {
      if (proc_text)
        OnShowPane(errorFlag);
      else
        OnBatchComplete(errorFlag);
    });
    worker_done_ = true;
    return;
  }
  if (proc_text)
    ProcTextReader(rs.get(), have_result);
  else
    ResultReader(rs.get(), have_result);
  rs.reset();
  worker_done_ = true;
}

void QueryBatch::ResultReader(ResultStream* rs, bool have_result) {
  int errorFlag = 0;
  int cancelled_fill = 0;
  // Errors that come after a cancel are dropped, since they are usually its consequence and the
  // batch is reported as canceled anyway.
  auto record = [&](const std::string& text) {
    if (m_bCancelled) return;
    errorFlag = 1;
    AppendMessage(text);
  };
  try {
    ShowRecordset(rs, have_result, cancelled_fill);
    if (m_batch.m_pGrid) m_batch.m_pGrid->modified = true;
  } catch (const DriverError& e) {
    record(GetConnectionErrors(e.messages()));
  } catch (const std::bad_alloc&) {
    record("Out-of-Memory.");
  } catch (const ReaderText& t) {
    record(t.text);
  } catch (...) {
    record("Unspecified Errors occurred when selecting a SQL Procedure");
  }
  if (m_bCanSwitchDatabase && !m_bCancelled) {
    {
      std::lock_guard<std::mutex> g(lock_);
      m_strPendingSql.clear();
    }
    // The search finds "USE " anywhere in the batch, even inside a comment or a longer word such
    // as "house ". A false match only causes an extra sync.
    if (FindTextNoCase(m_batch.m_strSql, "USE ", 0) != -1 && sync_current_database)
      PostToWindow([this] { sync_current_database(); });
  }
  if (m_bCancelled) {
    int kept = cancelled_fill;
    if (kept > 1) --kept;
    if (m_batch.m_pGrid) SendToWindow([this, kept] { return OnResultRows(kept); });
  }
  // Posted last, so a queue that keeps order runs the database sync before the batch is shown as
  // complete.
  PostToWindow([this, errorFlag] { OnBatchComplete(errorFlag); });
}

// Walks through the results and gives each one with columns its own grid. Failures leave as
// exceptions, which ResultReader turns into messages.
void QueryBatch::ShowRecordset(ResultStream* rs, bool have_result, int& cancelled_fill) {
  std::vector<Cell> row;
  std::vector<std::string> texts;
  auto ask_rows = [&](int rows, int filled) {
    // This callback runs on the reader thread; only the resizing in OnResultRows goes through the
    // window.
    if (on_rows_request) on_rows_request(rows, filled);
    return SendToWindow([this, rows] { return OnResultRows(rows); });
  };
  while (have_result) {
    const std::vector<ColumnInfo> columns = rs->columns();
    // A result without columns comes from a statement that returns no rows. It adds only a count
    // message, and none when the count is -1.
    if (columns.empty()) {
      const long long n = rs->rows_affected();
      if (n != -1 && !m_bCompletionDone)
        AppendMessage("(" + std::to_string(static_cast<std::int32_t>(n)) + " row(s) affected)");
    } else if (!m_bCancelled) {
      const int ncols = static_cast<int>(columns.size());
      if (SendToWindow([this, ncols] { return OnCreateResultGrid(ncols); }) == -1)
        throw ReaderText{"Failed to create grid control."};
      ResultGrid* grid = m_batch.m_pGrid;
      if (!m_bCancelled)
        for (const auto& c : columns) grid->append_column(c.name);
      int r = 0;
      // Grid row 0 is not a data row, so the first 700 rows hold 699 records. For 1000 records the
      // reader asks for 700, then for 1400 once r reaches 699, and finally trims the grid to 1001.
      int rowsAsked = kRowBlock;
      // The first row is fetched before any block is asked for, so an empty result ends with row 0
      // alone and counts as 0 rows.
      bool have_row = !m_bCancelled && rs->fetch(row);
      if (have_row) {
        if (ask_rows(rowsAsked, r) == -1) throw ReaderText{"Unable to Allocate Memory for Grid."};
        if (m_bCancelled) cancelled_fill = 1;
        while (!m_bCancelled && have_row) {
          if (r >= rowsAsked - 1) {
            rowsAsked += kRowBlock;
            if (!m_bCancelled && ask_rows(rowsAsked, r) == -1)
              throw ReaderText{"Unable to Allocate Memory for Grid."};
          }
          ++r;
          texts.resize(columns.size());
          for (size_t j = 0; j < columns.size() && !m_bCancelled; ++j) {
            // The type is tested before null, so a null cell in a binary column shows the
            // placeholder too.
            if (is_binary_type(columns[j].type))
              texts[j] = "<Binary>/<Raw>";
            else if (row[j].null)
              texts[j] = "NULL";
            else
              texts[j] = std::move(row[j].text);
          }
          grid->set_row(r, texts);
          if (m_bCancelled) break;
          try {
            have_row = rs->fetch(row);
          } catch (...) {
            // Rows read before the failure are kept. If the sixth fetch fails, the grid is cut to
            // 6 rows and "[5 row(s) affected.]" is added, and the rethrow then lets ResultReader
            // append the driver's error after it.
            ask_rows(r + 1, r);
            if (!m_bCancelled && !m_bCompletionDone)
              AppendMessage("[" + std::to_string(r) + " row(s) affected.]");
            grid->set_row_count(r + 1);
            throw;
          }
        }
        if (ask_rows(r + 1, r) == -1) throw ReaderText{"Unable to Allocate Memory for Grid."};
      }
      if (!m_bCancelled) {
        if (!m_bCompletionDone) AppendMessage("[" + std::to_string(r) + " row(s) affected.]");
      } else {
        cancelled_fill = r + 1;
      }
      // The rows asked in blocks and not used go.
      grid->set_row_count(r + 1);
    }
    // Without support for multiple results next_result is not called again, and after a cancel the
    // remaining results are left unread.
    if (!m_bMultipleResults || m_bCancelled) break;
    have_result = rs->next_result();
  }
}

// Joins the first column of every row read into one text without separators, adding a line break
// after each result set. A result with no columns or no rows ends the reading.
void QueryBatch::ProcTextReader(ResultStream* rs, bool have_result) {
  int errorFlag = 0;
  bool cancelled_out = false;
  try {
    std::vector<Cell> row;
    while (have_result && !rs->columns().empty()) {
      if (m_bCancelled) {
        cancelled_out = true;
        break;
      }
      bool have_row = rs->fetch(row);
      if (!have_row) break;  // no rows: reading ends
      while (!m_bCancelled) {
        if (!have_row) {
          {
            std::lock_guard<std::mutex> g(lock_);
            m_strProcText += "\r\n";
          }
          break;
        }
        {
          std::lock_guard<std::mutex> g(lock_);
          m_strProcText += row[0].null ? "NULL" : row[0].text;
        }
        have_row = rs->fetch(row);
      }
      if (m_bCancelled) {
        cancelled_out = true;
        break;
      }
      if (!m_bMultipleResults) break;
      have_result = rs->next_result();
    }
    if (!cancelled_out && !m_bCancelled) {
      std::lock_guard<std::mutex> g(lock_);
      // A run without errors that produced no text still shows "NULL", so OnBatchComplete does not
      // treat it as having no result. After an error the text can stay empty and the messages come
      // up instead.
      if (m_strProcText.empty()) m_strProcText = "NULL";
    }
  } catch (const DriverError& e) {
    if (!m_bCancelled) {
      errorFlag = 1;
      AppendMessage(GetConnectionErrors(e.messages()));
    }
  } catch (const std::bad_alloc&) {
    if (!m_bCancelled) {
      errorFlag = 1;
      AppendMessage("Out-of-Memory.");
    }
  } catch (...) {
    if (!m_bCancelled) {
      errorFlag = 1;
      AppendMessage("Unspecified Errors occurred when executing a SQL PROC Procedure (1)");
    }
  }
  if (m_bCanSwitchDatabase && !m_bCancelled) {
    {
      std::lock_guard<std::mutex> g(lock_);
      m_strPendingSql.clear();
    }
    if (FindTextNoCase(m_batch.m_strSql, "USE ", 0) != -1 && sync_current_database)
      PostToWindow([this] { sync_current_database(); });
  }
  PostToWindow([this, errorFlag] { OnShowPane(errorFlag); });
}

// Failure is returned as -1 because an exception would surface in the window's thread, not in the
// reader that is waiting for the answer.
int QueryBatch::OnCreateResultGrid(int columns) {
  (void)columns;
  try {
    m_resultGrids.push_back(std::make_unique<ResultGrid>());
  } catch (...) {
    return -1;
  }
  m_nGridCount = static_cast<int>(m_resultGrids.size());
  // Each result set fills a grid of its own; the first stays the shown one.
  m_batch.m_pGrid = m_resultGrids.back().get();
  // 0 means that no grid has been chosen and is read as the first one; a second grid turns that
  // into an explicit 1.
  if (m_nGridCount == 2 && m_nShownGrid == 0) m_nShownGrid = 1;
  Changed();
  return 0;
}

int QueryBatch::OnResultRows(int rows) {
  ResultGrid* grid = m_batch.m_pGrid;
  if (!grid) return 0;
  try {
    // Only grows the grid, so a smaller request is harmless. Trimming is done by the reader with
    // set_row_count.
    if (rows > grid->rows()) grid->set_row_count(rows);
  } catch (...) {
    return -1;
  }
  return 0;
}

// Ends the batch on the window's side. Only the first call after Start has an effect, so a second
// completion message cannot change the status or add messages.
void QueryBatch::OnBatchComplete(int errorFlag) {
  if (m_bCompletionDone) return;
  m_bCompletionDone = true;
  {
    std::lock_guard<std::mutex> g(lock_);
    m_strPendingSql.clear();
  }
  const bool no_result = m_bProcTextMode ? proc_text().empty() : m_nGridCount == 0;
  if (m_bProcTextMode) {
    const std::string text = proc_text();
    if (!text.empty() && !messages_shown()) {
      // Counts line breaks plus one, so "a\r\nb\r\n" gives 3.
      const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
      m_strRowsPane = "# of lines of text: " + std::to_string(lines);
    }
  } else if (m_nGridCount != 0) {
    UpdateRowsPane();
  }
  // A cancel takes precedence over an error flag. The flag is read here and must therefore be
  // reset only further down.
  if (m_bCancelled) {
    m_strStatus = "Query batch canceled";
    AppendMessage("Query canceled by user.");
  } else if (errorFlag) {
    m_strStatus = "Completed with errors";
  } else {
    m_strStatus = "Completed";
    std::lock_guard<std::mutex> g(lock_);
    // The success text appears only when there is neither a result nor any message, such as a row
    // count.
    if (no_result && m_strMessages.empty())
      m_strMessages = "The command(s) completed successfully.";
  }
  // OnMessages is a toggle, so it is called only while the messages are hidden. It also takes
  // lock_ in some paths, which is why the guard above ends with its block.
  if (no_result && !messages_shown()) OnMessages();
  UpdateTimePane();
  m_bTimer = false;
  m_bCancelled = false;
  m_bRunning = false;
  m_bCancelling = false;
  Changed();
}

void QueryBatch::OnShowPane(int errorFlag) {
  OnBatchComplete(errorFlag);
  m_bProcTextMode = false;
}

// Runs after the cancel thread has done its work. Text still pending means that the reader did not
// take the batch over and will not report it, so completion happens here.
void QueryBatch::OnBatchFinished() {
  bool pending;
  {
    std::lock_guard<std::mutex> g(lock_);
    pending = !m_strPendingSql.empty();
  }
  if (pending) {
    OnBatchComplete(0);
    m_bProcTextMode = false;
  }
  // The message can arrive just before cancel_done_ is set; the thread then stays joinable until
  // RequestCancel or JoinThreads joins it.
  if (m_pCancelThread.joinable() && cancel_done_) m_pCancelThread.join();
  RunPendingClose();
}

void QueryBatch::OnCancelQuery() {
  // A plain cancel drops an earlier wish to close, so the window stays open afterwards.
  m_bClosePending = false;
  RequestCancel();
}

void QueryBatch::RequestCancel() {
  if (!m_bRunning) {
    RunPendingClose();
    return;
  }
  if (m_bCancelling || m_bCompletionDone) return;
  m_bCancelling = true;
  m_strStatus = "Attempting to cancel query batch...";
  Changed();
  // Assigning to a std::thread that is still joinable would terminate the program, so the previous
  // cancel thread is joined first.
  if (m_pCancelThread.joinable()) m_pCancelThread.join();
  cancel_done_ = false;
  m_pCancelThread = std::thread([this, token = token_] {
    (void)token;
    CancelThreadProc();
  });
}

void QueryBatch::CancelThreadProc() {
  // The flag goes first: a reader that sees its statement fail because of
  // the cancel then records no error.
  m_bCancelled = true;
  // Without this permission only the flag is set, and the reader stops at its next check of it.
  if (m_bAsyncAllowed) {
    try {
      connection_.cancel();
    } catch (...) {
    }
  }
  PostToWindow([this] { OnBatchFinished(); });
  cancel_done_ = true;
}

void QueryBatch::RunPendingClose() {
  // Disconnecting everything goes before closing this window. Each flag is cleared before its
  // callback, so a callback that leads back here does not run it twice.
  if (m_bDisconnectAllPending) {
    m_bDisconnectAllPending = false;
    if (disconnect_all) disconnect_all();
  } else if (m_bClosePending) {
    m_bClosePending = false;
    if (close_window) close_window();
  }
}

// Returns whether the window may close now. For a running batch it asks first, and a missing
// confirm counts as a refusal. After a yes it still returns false, starts the cancel and leaves
// the closing to RunPendingClose.
bool QueryBatch::OnClose(const std::function<bool()>& confirm) {
  if (m_bCancelling) {
    m_bClosePending = true;
    return m_bCancelled;
  }
  bool pending;
  {
    std::lock_guard<std::mutex> g(lock_);
    pending = !m_strPendingSql.empty();
  }
  if (pending || m_bRunning) {
    if (!confirm || !confirm()) return false;
    m_bClosePending = true;
    RequestCancel();
    return false;
  }
  return true;
}

void QueryBatch::OnTimer() {
  if (!m_bTimer || !m_bRunning) return;
  UpdateTimePane();
  if (!m_bProcTextMode) UpdateRowsPane();
  Changed();
}

void QueryBatch::UpdateTimePane() {
  m_strTime = time_pane_text(static_cast<std::uint32_t>(tick_ms() - m_dwStartTick));
}

void QueryBatch::UpdateRowsPane() {
  if (messages_shown()) return;
  const int position = m_nShownGrid == 0 ? 1 : m_nShownGrid;
  if (position < 1 || position > static_cast<int>(m_resultGrids.size())) return;
  const ResultGrid& g = *m_resultGrids[position - 1];
  // Row 0 and column 0 are not counted: 1001 by 4 shows "1000 row(s); 3 col(s)". During reading
  // the grid has its requested size, so a tick within the first block shows 699 rows.
  m_strRowsPane =
      std::to_string(g.rows() - 1) + " row(s); " + std::to_string(g.cols() - 1) + " col(s)";
}

void QueryBatch::ShowResultGrid(int position) {
  if (position < 1 || position > static_cast<int>(m_resultGrids.size())) return;
  m_nShownGrid = position;
  m_bMessagesShown = false;
  const ResultGrid& g = *m_resultGrids[position - 1];
  // Written directly because UpdateRowsPane returns early while the pane reads "Messages", and
  // this call has to replace that text.
  m_strRowsPane =
      std::to_string(g.rows() - 1) + " row(s); " + std::to_string(g.cols() - 1) + " col(s)";
  Changed();
}

// Switches between the messages and the result. On the way back procedure text comes first, then
// the chosen grid, then the empty count.
void QueryBatch::OnMessages() {
  if (!messages_shown()) {
    m_strRowsPane = "Messages";
  } else {
    const std::string text = proc_text();
    if (!text.empty()) {
      const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
      m_strRowsPane = "# of lines of text: " + std::to_string(lines);
    } else if (!m_resultGrids.empty()) {
      ShowResultGrid(m_nShownGrid == 0 ? 1 : m_nShownGrid);
    } else {
      m_strRowsPane = "0 row(s); 0 col(s)";
    }
  }
  Changed();
}

}  // namespace vk::sql

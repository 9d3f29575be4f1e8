// The batch machinery of a query window, without its widgets: one batch at a
// time runs on a reader thread that streams its result sets into result
// grids, asking the window (through the window's message queue) for a new
// grid per result set and for rows in blocks of 700; a cancel thread stops a
// running batch; the window's handlers keep the status, time and rows panes
// and the messages text.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/sql/data_source.hpp"
#include "frontend/sql/result_grid.hpp"

namespace vk::sql {

// The window's message queue as the reader and cancel threads see it: post
// returns at once, send waits until the window has handled the message.
// process_pending runs what is queued (on the window's thread).
class Dispatcher {
 public:
  virtual ~Dispatcher();
  virtual void post(std::function<void()> message) = 0;
  virtual void send(std::function<void()> message) = 0;
  virtual void process_pending() = 0;
};

// A plain queue whose owner thread is the one that made it: the headless
// form of the window's message loop.
class MessageQueue : public Dispatcher {
 public:
  MessageQueue();
  void post(std::function<void()> message) override;
  void send(std::function<void()> message) override;
  void process_pending() override;
  // Waits up to timeout_ms for a message and handles all that are queued;
  // false when none came.
  bool wait_and_process(int timeout_ms);

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<std::function<void()>> queue_;
  std::thread::id owner_;
};

// Reader thread priority from its name: "Time critical" 15, "Highest" 2,
// "Above Normal" 1, "Normal" 0, "Below Normal" -1, anything else -2.
int PriorityFromName(std::string_view name);
// Status pane 1: "Time: %02d:%02d:%02d" of the elapsed milliseconds (hours wrap at 24).
std::string time_pane_text(std::uint32_t elapsed_ms);
// Position of part in text at or after start, both without case; -1 when absent.
int FindTextNoCase(std::string_view text, std::string_view part, int start);

class QueryBatch {
 public:
  QueryBatch(Connection& connection, Dispatcher& window);
  // Cancels a running batch and waits (30 s each) for the reader and cancel
  // threads; their messages are then handled as by a closed window.
  ~QueryBatch();
  QueryBatch(const QueryBatch&) = delete;
  QueryBatch& operator=(const QueryBatch&) = delete;

  // Execute: the selection start..end of text, or the whole text when the
  // selection is empty.
  void OnExecuteQuery(const std::string& text, std::size_t sel_start = 0, std::size_t sel_end = 0);
  // Runs a statement whose values are bound (catalog requests).
  void ExecuteBound(const std::string& sql, const std::vector<std::string>& params);
  void OnCancelQuery();
  void RequestCancel();
  // The window's close: true when it may close now. confirm asks the user
  // whether to cancel a running batch; a confirmed close happens later,
  // through close_window, once the cancel is done.
  bool OnClose(const std::function<bool()>& confirm);
  void OnTimer();
  void UpdateTimePane();
  void UpdateRowsPane();
  void OnMessages();  // switches the result pane between the messages and the results
  void ShowResultGrid(int position);  // one-based
  void SetThreadPriorityName(std::string_view name) { m_nWorkerPriority = PriorityFromName(name); }

  // What the window shows.
  std::string status() const { return m_strStatus; }
  std::string time_text() const { return m_strTime; }
  std::string rows_pane() const { return m_strRowsPane; }
  std::string messages() const;
  std::string proc_text() const;
  bool messages_shown() const;
  bool running() const { return m_bRunning; }
  bool cancelling() const { return m_bCancelling; }
  const std::vector<std::unique_ptr<ResultGrid>>& grids() const { return m_resultGrids; }
  int shown_grid() const { return m_nShownGrid == 0 ? 1 : m_nShownGrid; }
  bool proc_text_mode() const { return m_bProcTextMode; }
  std::string object_name() const { return m_strObjectName; }

  // Capability flags from the connection (ProviderInfo).
  bool m_bMultipleResults = true;
  bool m_bCanSwitchDatabase = false;
  bool m_bAsyncAllowed = true;
  std::string m_strDbmsName;
  int m_nWorkerPriority = -2;

  // Hooks for the window: a change to show (after every handler), the
  // pending close, the main frame's Disconnect All, a USE in a batch.
  std::function<void()> on_changed;
  std::function<void()> close_window;
  std::function<void()> disconnect_all;
  std::function<void()> sync_current_database;
  bool m_bDisconnectAllPending = false;
  // Observed by tests and the benchmark: every row request of the reader.
  std::function<void(int rows, int filled)> on_rows_request;

  // Message handlers (on the window's thread).
  void OnBatchComplete(int errorFlag);
  void OnShowPane(int errorFlag);
  void OnBatchFinished();
  int OnCreateResultGrid(int columns);
  int OnResultRows(int rows);
  void SetProcTextMode(const std::string& object_name);

 private:
  struct Token {
    std::atomic<bool> alive{true};
  };
  struct BatchHandOff {
    std::string m_strSql;
    std::vector<std::string> params;
    ResultGrid* m_pGrid = nullptr;
  };

  bool RunBatch(const std::string& text, const std::vector<std::string>& params);
  void Start(const std::string& text, const std::vector<std::string>& params);
  void RunPendingClose();
  void DestroyResultGrids();
  void AppendMessage(const std::string& text);
  void Changed();
  void ReaderThread(bool proc_text);
  void ResultReader(ResultStream* rs, bool have_result);
  void ProcTextReader(ResultStream* rs, bool have_result);
  void ShowRecordset(ResultStream* rs, bool have_result, int& cancelled_fill);
  void CancelThreadProc();
  // From a reader: send a message and take the handler's answer.
  int SendToWindow(const std::function<int()>& handler);
  void PostToWindow(std::function<void()> handler);
  void JoinThreads(int timeout_ms);

  Connection& connection_;
  Dispatcher& window_;
  std::shared_ptr<Token> token_ = std::make_shared<Token>();

  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bCancelling{false};
  std::atomic<bool> m_bCancelled{false};
  std::atomic<bool> m_bCompletionDone{false};
  bool m_bProcTextMode = false;
  bool m_bClosePending = false;
  std::string m_strPendingSql;  // guarded by lock_
  BatchHandOff m_batch;
  mutable std::mutex lock_;  // m_strPendingSql, m_strMessages, m_strProcText
  std::string m_strMessages;
  std::string m_strProcText;
  std::string m_strObjectName;
  std::vector<std::unique_ptr<ResultGrid>> m_resultGrids;
  int m_nGridCount = 0;
  int m_nShownGrid = 0;
  bool m_bMessagesShown = false;
  std::uint64_t m_dwStartTick = 0;
  bool m_bTimer = false;
  std::string m_strStatus = "Ready";
  std::string m_strTime = "Time: 00:00:00";
  std::string m_strRowsPane = "_ConnectionPtr::State == adStateOpen";
  std::thread m_pWorkerThread;
  std::thread m_pCancelThread;
  std::atomic<bool> worker_done_{true};
  std::atomic<bool> cancel_done_{true};
};

}  // namespace vk::sql

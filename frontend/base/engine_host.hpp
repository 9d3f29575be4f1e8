// The engine host: the loader that runs one engine library's entry on a
// worker thread, and the bridge that carries the engine's callback requests to
// the UI thread. The engine thread waits for each answer; the UI thread never
// waits for the engine.
#pragma once

#include <QLibrary>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/voskextern/engine_messages.h"

namespace vk::fe {

class CVOSKMessages;

// Characters handed to output windows and not yet in their documents (any
// thread reads it; the windows keep it). While it is high, engine output waits
// in the host's queue, and an engine that sends more waits for the window.
std::atomic<long long>& shown_output_backlog();

// Loader notifications are posted to the main frame as WM_ENGINE_LOADFAILED + code
// (engine_messages.h).

// Folders searched for the engine libraries: the program's folder, then the
// build's engine folder (so the program runs from the build tree).
QStringList engine_search_folders();
void set_engine_search_folders(const QStringList& folders);  // replaces the list (tests)
QString engine_library_path(const QString& file_name);

class VOSKBase {
 public:
  // Called on the loader's or the worker thread with a notification code 0..4;
  // it must only post.
  using Notifier = std::function<void(int code)>;
  using Entry = void (*)(std::int32_t*, std::int32_t*, std::int32_t*);

  virtual ~VOSKBase();
  // Starts the worker thread that calls the entry. 0 on success.
  int Start();
  // Joins the worker thread when it has ended; returns true when the thread
  // was still running (it is then left to end cooperatively, see EngineBridge::retire).
  bool Stop();
  bool running() const { return thread_.joinable() && !finished_; }
  bool hasLibrary() const { return library_.isLoaded(); }
  bool hasEntry() const { return entry_ != nullptr; }
  std::int32_t handle() const { return callback_handle_; }
  std::int32_t returnedCode() const { return returned_code_; }
  QString libraryPath() const { return library_.fileName(); }

 protected:
  VOSKBase(Notifier notify, std::int32_t callback_handle, std::int32_t call_code);
  void Load(const QString& file_name, const char* entry_name);

 private:
  void Notify(int code) const;
  void ThreadProc();

  Notifier notify_;
  std::thread thread_;
  QString program_folder_;
  std::int32_t callback_handle_;
  std::int32_t call_code_;
  QLibrary library_;
  std::int32_t word_size_ = 32;
  Entry entry_ = nullptr;
  std::atomic<bool> finished_{false};
  std::atomic<std::int32_t> returned_code_{0};
};

class IntelDouble : public VOSKBase {
 public:
  IntelDouble(Notifier notify, std::int32_t callback_handle, std::int32_t call_code = 337);
};

class IntelQuad : public VOSKBase {
 public:
  IntelQuad(Notifier notify, std::int32_t callback_handle, std::int32_t call_code = 337);
};

// Carries callback requests from engine threads to the handlers on the UI
// thread. Each engine run gets its own handle (a session).
class EngineBridge : public QObject {
  Q_OBJECT
 public:
  explicit EngineBridge(CVOSKMessages& handlers, QObject* parent = nullptr);
  ~EngineBridge() override;

  std::int32_t openSession();
  // From now on the session's requests are answered without the UI: input
  // requests get a command that ends the run, stop polls the stop text, waits
  // are released. The engine thread then returns from its entry by itself.
  void retire(std::int32_t handle);
  void closeSession(std::int32_t handle);
  // Number of requests the session has sent (0: the engine never spoke).
  long requestCount(std::int32_t handle) const;
  // The front end has new input, a stop or a changed run state: an engine
  // waiting for input asks again at once (any thread).
  void wake();
  // Hands the output lines still queued to the handlers (UI thread).
  void flushLines();
  // Output drains run so far and the times one stopped at its time budget
  // with lines left for after a pause (all bridges; for tests and benchmarks).
  static long drainEvents();
  static long drainPauses();

  struct Shared;

 private:
  CVOSKMessages& handlers_;
  std::shared_ptr<Shared> shared_;
  std::map<std::int32_t, void*> sessions_;  // closed only after the engine thread ended
};

}  // namespace vk::fe

#include "frontend/base/engine_host.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "frontend/base/callback_messages.hpp"
#include "platform/voskextern/voskextern.h"

#ifndef VK_ENGINE_BUILD_DIR
#define VK_ENGINE_BUILD_DIR ""
#endif

namespace vk::fe {

namespace {

std::mutex& folders_mutex() {
  static std::mutex m;
  return m;
}

std::unique_ptr<QStringList>& folder_override() {
  static std::unique_ptr<QStringList> f;
  return f;
}

}  // namespace

std::atomic<long long>& shown_output_backlog() {
  static std::atomic<long long> chars{0};
  return chars;
}

QStringList engine_search_folders() {
  std::lock_guard<std::mutex> lock(folders_mutex());
  if (folder_override()) return *folder_override();
  QStringList folders;
  if (QCoreApplication::instance()) folders << QCoreApplication::applicationDirPath();
  const QString build = QStringLiteral(VK_ENGINE_BUILD_DIR);
  if (!build.isEmpty()) folders << build;
  return folders;
}

void set_engine_search_folders(const QStringList& folders) {
  std::lock_guard<std::mutex> lock(folders_mutex());
  folder_override() = std::make_unique<QStringList>(folders);
}

QString engine_library_path(const QString& file_name) {
  const QStringList folders = engine_search_folders();
  for (const QString& f : folders) {
    const QString p = QDir(f).filePath(file_name);
    if (QFileInfo::exists(p)) return p;
  }
  // Not found: the program folder's path, whose load then fails.
  return folders.isEmpty() ? file_name : QDir(folders.front()).filePath(file_name);
}

// ---------------------------------------------------------------- loader

VOSKBase::VOSKBase(Notifier notify, std::int32_t callback_handle, std::int32_t call_code)
    : notify_(std::move(notify)), callback_handle_(callback_handle), call_code_(call_code) {
  if (QCoreApplication::instance()) program_folder_ = QCoreApplication::applicationDirPath() + '/';
}

void VOSKBase::Load(const QString& file_name, const char* entry_name) {
  library_.setFileName(engine_library_path(file_name));
  // Each engine keeps its own globals: resolve locally, never into the program.
  library_.setLoadHints(QLibrary::ResolveAllSymbolsHint);
  word_size_ = 64;
  if (!library_.load()) {
    Notify(0);
    return;
  }
  entry_ = reinterpret_cast<Entry>(library_.resolve(entry_name));
  if (!entry_) Notify(1);
}

VOSKBase::~VOSKBase() {
  if (thread_.joinable()) {
    if (finished_) {
      thread_.join();
    } else {
      // A run that never ended: the library must stay loaded while its thread lives.
      thread_.detach();
      return;
    }
  }
  if (library_.isLoaded()) library_.unload();
}

void VOSKBase::Notify(int code) const {
  if (code >= 0 && code <= 4 && notify_) notify_(code);
}

int VOSKBase::Start() {
  if (Stop()) return -1;  // the previous run is still going
  if (!entry_) return -1;
  finished_ = false;
  try {
    thread_ = std::thread([this] { ThreadProc(); });
  } catch (const std::system_error& e) {
    return e.code().value() > 0 ? -e.code().value() : e.code().value();
  }
  return 0;
}

bool VOSKBase::Stop() {
  if (!thread_.joinable()) return false;
  if (!finished_) return true;
  thread_.join();
  return false;
}

void VOSKBase::ThreadProc() {
  if (!entry_) {
    Notify(1);
    finished_ = true;
    return;
  }
  std::int32_t code = call_code_;
  std::int32_t handle = callback_handle_;
  std::int32_t word_size = word_size_;
  Notify(2);
  bool failed = false;
  try {
    entry_(&code, &handle, &word_size);
  } catch (...) {
    failed = true;
  }
  returned_code_ = code;
  finished_ = true;
  Notify(failed ? 4 : 3);
}

IntelDouble::IntelDouble(Notifier notify, std::int32_t callback_handle, std::int32_t call_code)
    : VOSKBase(std::move(notify), callback_handle, call_code) {
  Load(QStringLiteral("libvosketdp.so"), "VOSKETX");
}

IntelQuad::IntelQuad(Notifier notify, std::int32_t callback_handle, std::int32_t call_code)
    : VOSKBase(std::move(notify), callback_handle, call_code) {
  Load(QStringLiteral("libvosketqp.so"), "VOSKETQX");
}

// ---------------------------------------------------------------- bridge

struct EngineBridge::Shared {
  std::mutex m;
  EngineBridge* bridge = nullptr;  // null once the bridge is gone
  CVOSKMessages* handlers = nullptr;
  std::set<std::int32_t> retiring;
  std::map<std::int32_t, long> requests;
  // Output lines on their way to the UI thread: the engine does not wait for
  // each one; the UI thread takes them in batches, always before any request
  // that needs an answer, so the order of lines and requests is kept.
  std::vector<std::pair<std::int32_t, std::string>> lines;
  // Lines taken over by the UI thread and not handled yet (UI thread only).
  std::deque<std::pair<std::int32_t, std::string>> taken;
  std::size_t backlog = 0;       // lines queued or taken, not yet handled
  bool drain_posted = false;     // a drain is posted or scheduled
  std::condition_variable room;  // the engine waits here while too many lines queue up
  // Raised whenever the front end has something new for the engine (a line,
  // a stop, a changed run state): an engine that found nothing waits for it.
  std::uint64_t input_epoch = 0;
  std::condition_variable input;
  // Set by wake(): a stop poll goes to the UI thread only when something
  // changed since the last one; otherwise "no stop" is answered here, so a
  // busy loop does not wait for the UI thread once per command.
  std::atomic<bool> changed{true};
};

namespace {

struct Session {
  std::shared_ptr<EngineBridge::Shared> shared;
  std::int32_t handle;
};

struct Request {
  int msg = 0;
  std::string text;  // the handler's copy of the engine's buffer
  int result = 0;
  bool done = false;
  std::mutex m;
  std::condition_variable cv;
};

// Answers for an engine that is being replaced or whose host is gone.
int retiring_answer(int msg, std::string& text) {
  switch (msg) {
    case WM_ENGINE_GETLINE: {
      std::string line = "STOP STOP\r\n";
      line.resize(130, '\0');
      text = line;
      return 1;
    }
    case WM_ENGINE_STOPPOLL:
      text.replace(0, std::min<std::size_t>(10, text.size()),
                   std::string("STOP RESET").substr(0, std::min<std::size_t>(10, text.size())));
      return 1;
    case WM_ENGINE_LINETAG:
      return 0;
    case WM_ENGINE_NEXTNAME:
      return 1;
    default:
      return 1;
  }
}

std::size_t readable_size(int msg, const std::int32_t* a, const char* text) {
  switch (msg) {
    case WM_ENGINE_PUTLINE: {
      std::size_t limit = (a && *a > 0 && *a <= 4096) ? static_cast<std::size_t>(*a) : 256;
      return strnlen(text, limit);
    }
    case WM_ENGINE_PUTMSG:
      // A plain named message carries its length in A (a file path can be
      // long); the prefixed ones fill the fixed 130 characters.
      if (a && *a > 0 && *a <= 4096) return strnlen(text, static_cast<std::size_t>(*a));
      return 130;
    case WM_ENGINE_LINETAG:
      return strnlen(text, 130);
    case WM_ENGINE_PUTDATA:
      return strnlen(text, 24);
    default:
      return static_cast<std::size_t>(engine_buffer_size(msg));
  }
}

void write_back(int msg, const std::string& reply, char* text) {
  switch (msg) {
    case WM_ENGINE_GETLINE:
    case WM_ENGINE_STOPPOLL:
    case WM_ENGINE_GETMSG:
    case WM_ENGINE_NEXTNAME: {
      const std::size_t n =
          std::min(reply.size(), static_cast<std::size_t>(engine_buffer_size(msg)));
      std::memcpy(text, reply.data(), n);
      break;
    }
    default:
      break;  // the engine's text is read only
  }
}

// Lines queued or not yet handled beyond this make the engine wait for the UI
// thread; it also bounds the work of a request, which handles them all first.
constexpr std::size_t kMaxQueuedLines = 20000;
// Longest wait of an engine that found no input; the front end normally wakes it at once.
constexpr auto kIdleWait = std::chrono::milliseconds(250);
// The UI thread's work on output lines per event, and the pause before it goes
// on with more, in which it answers keys, clicks and repaints. A chatty engine
// is thus held to what the window can show without the window freezing.
constexpr auto kDrainBudget = std::chrono::milliseconds(8);
constexpr int kDrainPauseMs = 4;
// Characters waiting in the output windows beyond which no more lines are
// handed to them until they have caught up.
constexpr long long kMaxShownBacklog = 1 << 20;
// Lines handled between looks at the clock (and between releases of the engine).
constexpr std::size_t kDrainChunk = 64;

std::atomic<long> drain_events{0};
std::atomic<long> drain_pauses{0};

void post_drain(const std::shared_ptr<EngineBridge::Shared>& shared, int delay_ms);

// Hands queued output lines to the handlers (UI thread), in the order sent.
// Bounded: stops after kDrainBudget and schedules the rest after a pause;
// otherwise (before a request is answered) hands over every line.
void drain_lines(const std::shared_ptr<EngineBridge::Shared>& shared, bool bounded) {
  ++drain_events;
  CVOSKMessages* handlers;
  {
    std::lock_guard<std::mutex> lock(shared->m);
    for (auto& l : shared->lines) shared->taken.push_back(std::move(l));
    shared->lines.clear();
    handlers = shared->handlers;
  }
  shared->room.notify_all();
  const auto start = std::chrono::steady_clock::now();
  // The windows are behind: they catch up first.
  if (bounded && shown_output_backlog().load() > kMaxShownBacklog) handlers = nullptr;
  while (handlers) {
    std::size_t n = 0;
    for (; n < kDrainChunk && !shared->taken.empty(); ++n) {
      auto line = std::move(shared->taken.front());
      shared->taken.pop_front();
      {
        std::lock_guard<std::mutex> lock(shared->m);
        if (shared->retiring.count(line.first) || !shared->bridge) continue;
      }
      handlers->handle(WM_ENGINE_PUTLINE, line.second);
    }
    {
      std::lock_guard<std::mutex> lock(shared->m);
      shared->backlog -= std::min(shared->backlog, n);
      handlers = shared->handlers;
    }
    shared->room.notify_all();
    if (shared->taken.empty() || !handlers) break;
    if (bounded && std::chrono::steady_clock::now() - start >= kDrainBudget) break;
  }
  int delay = -1;
  {
    std::lock_guard<std::mutex> lock(shared->m);
    if (!shared->handlers) {  // the bridge is gone
      shared->taken.clear();
      shared->backlog = 0;
    }
    // drain_posted stays set while one bounded drain is pending or running.
    const bool more = !shared->taken.empty() || !shared->lines.empty();
    if (bounded && !more) {
      shared->drain_posted = false;
    } else if (more && (bounded || !shared->drain_posted)) {
      // Lines left at the budget's end wait a moment: keys, clicks and
      // repaints come first.
      delay = bounded ? kDrainPauseMs : 0;
      shared->drain_posted = true;
    }
  }
  if (delay > 0) ++drain_pauses;
  if (delay >= 0) post_drain(shared, delay);
}

void post_drain(const std::shared_ptr<EngineBridge::Shared>& shared, int delay_ms) {
  std::weak_ptr<EngineBridge::Shared> weak = shared;
  EngineBridge* bridge;
  {
    std::lock_guard<std::mutex> lock(shared->m);
    bridge = shared->bridge;
  }
  if (!bridge) return;
  auto run = [weak] {
    if (auto s = weak.lock()) drain_lines(s, true);
  };
  // A timer, not a posted event: the window's own events come first.
  if (delay_ms > 0)
    QTimer::singleShot(delay_ms, bridge, run);
  else
    QMetaObject::invokeMethod(bridge, run, Qt::QueuedConnection);
}

// An output line: queued for the UI thread; the engine goes on at once.
void queue_line(const std::shared_ptr<EngineBridge::Shared>& shared, std::int32_t handle,
                std::string text) {
  std::unique_lock<std::mutex> lock(shared->m);
  ++shared->requests[handle];
  if (!shared->bridge || shared->retiring.count(handle)) return;
  shared->room.wait_for(lock, std::chrono::seconds(5), [&] {
    return shared->backlog < kMaxQueuedLines || !shared->bridge ||
           shared->retiring.count(handle) > 0;
  });
  if (!shared->bridge || shared->retiring.count(handle)) return;
  shared->lines.emplace_back(handle, std::move(text));
  ++shared->backlog;
  if (shared->drain_posted) return;
  shared->drain_posted = true;
  std::weak_ptr<EngineBridge::Shared> weak = shared;
  QMetaObject::invokeMethod(
      shared->bridge,
      [weak] {
        if (auto s = weak.lock()) drain_lines(s, true);
      },
      Qt::QueuedConnection);
}

void forward(void* ctx, std::int32_t handle, std::int32_t msg, std::int32_t* a, std::int32_t* b,
             char* text) {
  auto* session = static_cast<Session*>(ctx);
  auto shared = session->shared;
  if (msg == WM_ENGINE_PUTLINE && text) {
    queue_line(shared, handle, std::string(text, readable_size(msg, a, text)));
    if (b) *b = 1;
    return;
  }
  if (msg == WM_ENGINE_STOPPOLL && !shared->changed.exchange(false)) {
    std::lock_guard<std::mutex> lock(shared->m);
    ++shared->requests[handle];
    const bool retiring = !shared->bridge || shared->retiring.count(handle) > 0;
    if (!retiring) {
      if (b) *b = 0;
      return;
    }
    shared->changed = true;  // answered below, as for any retiring session
  }
  std::uint64_t epoch;
  {
    std::lock_guard<std::mutex> lock(shared->m);
    epoch = shared->input_epoch;
  }
  auto req = std::make_shared<Request>();
  req->msg = msg;
  // The engine's flushes ask for a line they will not read (A = -1): such a
  // request only shows the gathered output, so no queued line is lost.
  const bool show_only = msg == WM_ENGINE_GETLINE && a && *a == -1;
  if (text) req->text.assign(text, readable_size(msg, a, text));
  const std::string before = req->text;
  bool posted = false;
  {
    std::lock_guard<std::mutex> lock(shared->m);
    ++shared->requests[handle];
    if (shared->bridge && !shared->retiring.count(handle)) {
      EngineBridge* bridge = shared->bridge;
      CVOSKMessages* handlers = shared->handlers;
      posted = QMetaObject::invokeMethod(
          bridge,
          [req, shared, handle, handlers, show_only] {
            std::string text;  // the handler's copy of the buffer
            {
              std::lock_guard<std::mutex> l(req->m);
              if (req->done) return;  // answered on the engine thread meanwhile
              text = req->text;
            }
            // The lines sent before this request come first, except for a
            // stop poll: its answer depends on no line, and after a Stop
            // the engine must hear of it without waiting for the lines
            // queued before (up to kMaxQueuedLines of them).
            if (req->msg != WM_ENGINE_STOPPOLL) drain_lines(shared, false);
            bool retire;
            {
              std::lock_guard<std::mutex> l(shared->m);
              retire = shared->retiring.count(handle) > 0 || !shared->bridge;
            }
            int result = retire      ? retiring_answer(req->msg, text)
                         : show_only ? handlers->ShowGatheredOutput()
                                     : handlers->handle(req->msg, text);
            std::lock_guard<std::mutex> l(req->m);
            if (req->done) return;
            req->text = std::move(text);
            req->result = result;
            req->done = true;
            req->cv.notify_all();
          },
          Qt::QueuedConnection);
    }
  }
  if (posted) {
    std::unique_lock<std::mutex> lock(req->m);
    while (!req->done) {
      if (req->cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return req->done; })) break;
      std::lock_guard<std::mutex> l(shared->m);
      if (!shared->bridge || shared->retiring.count(handle)) {
        // The host went away or replaces this engine: answer here.
        req->result = retiring_answer(req->msg, req->text);
        req->done = true;
      }
    }
  } else {
    req->result = retiring_answer(req->msg, req->text);
  }
  if (text && !show_only) write_back(msg, req->text, text);
  if (b) *b = req->result;
  // An input or name request that found nothing: the engine sleeps on its own
  // thread until the front end has something new for it.
  if ((msg == WM_ENGINE_GETLINE || msg == WM_ENGINE_NEXTNAME) && !show_only &&
      req->text == before) {
    std::unique_lock<std::mutex> lock(shared->m);
    shared->input.wait_for(lock, kIdleWait, [&] {
      return shared->input_epoch != epoch || !shared->bridge || shared->retiring.count(handle) > 0;
    });
  }
}

std::atomic<std::int32_t> next_handle{1000};

}  // namespace

EngineBridge::EngineBridge(CVOSKMessages& handlers, QObject* parent)
    : QObject(parent), handlers_(handlers), shared_(std::make_shared<Shared>()) {
  shared_->bridge = this;
  shared_->handlers = &handlers_;
}

EngineBridge::~EngineBridge() {
  {
    std::lock_guard<std::mutex> lock(shared_->m);
    shared_->bridge = nullptr;
    shared_->handlers = nullptr;
    shared_->lines.clear();
    shared_->backlog = 0;
    // Session records of threads that may still run are left in place.
  }
  shared_->input.notify_all();
  shared_->room.notify_all();
}

void EngineBridge::wake() {
  shared_->changed = true;
  {
    std::lock_guard<std::mutex> lock(shared_->m);
    ++shared_->input_epoch;
  }
  shared_->input.notify_all();
}

void EngineBridge::flushLines() { drain_lines(shared_, false); }

long EngineBridge::drainEvents() { return drain_events; }
long EngineBridge::drainPauses() { return drain_pauses; }

std::int32_t EngineBridge::openSession() {
  const std::int32_t handle = ++next_handle;
  // The session record stays valid for as long as an engine thread may use
  // the handle; it is released by closeSession after the thread has ended.
  auto* session = new Session{shared_, handle};
  sessions_[handle] = session;
  VoskRegisterHandler(handle, &forward, session);
  std::lock_guard<std::mutex> lock(shared_->m);
  shared_->requests[handle] = 0;
  return handle;
}

void EngineBridge::retire(std::int32_t handle) {
  {
    std::lock_guard<std::mutex> lock(shared_->m);
    shared_->retiring.insert(handle);
  }
  shared_->changed = true;
  shared_->input.notify_all();
  shared_->room.notify_all();
}

void EngineBridge::closeSession(std::int32_t handle) {
  VoskUnregisterHandler(handle);
  auto it = sessions_.find(handle);
  if (it != sessions_.end()) {
    delete static_cast<Session*>(it->second);
    sessions_.erase(it);
  }
  std::lock_guard<std::mutex> lock(shared_->m);
  shared_->retiring.erase(handle);
  shared_->requests.erase(handle);
}

long EngineBridge::requestCount(std::int32_t handle) const {
  std::lock_guard<std::mutex> lock(shared_->m);
  auto it = shared_->requests.find(handle);
  return it == shared_->requests.end() ? 0 : it->second;
}

}  // namespace vk::fe

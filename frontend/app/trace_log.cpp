/*
 * Writes time-stamped trace lines to a file through one process-wide state. Setting a prefix or
 * level opens nothing: the file is opened by the first line that passes the level, and a new one
 * when the local date changes. Messages are cut to length and masked before they go out in a
 * single write.
 */
#include "frontend/app/trace_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

namespace vk::fe {

namespace {

struct TraceState {
  std::mutex m;
  int fd = -1;
  int level = 0;
  bool prefix_set = false;
  std::string prefix;
  int year = 0, month = 0, day = 0;
  std::string file;
};

TraceState& state() {
  static TraceState s;
  return s;
}

// The caller must hold the lock. The name ends in the process id in hex, so process 255 writes to
// a file ending in _FF.txt and two programs started in the same second keep apart.
void open_file(TraceState& s, const std::tm& t) {
  if (s.fd >= 0) ::close(s.fd);
  char name[64];
  std::snprintf(name, sizeof name, "_%04d%02d%02d_%02d%02d%02d_%X.txt", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                static_cast<unsigned>(getpid()));
  s.file = (s.prefix_set ? s.prefix : std::string("Trace")) + name;
  s.fd = ::open(s.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // The mode given to open counts only when the file is created; this also narrows one that was
  // already there.
  if (s.fd >= 0) ::fchmod(s.fd, 0600);
  s.year = t.tm_year;
  s.month = t.tm_mon;
  s.day = t.tm_mday;
}

}  // namespace

// Closing the old file here makes the next line open one under the new prefix.
void SetTracePrefix(const std::string& prefix) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.m);
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.prefix = prefix;
  s.prefix_set = true;
}

void SetTraceLevel(int level) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.m);
  s.level = level < 0 ? 0 : level;
}

// An unquoted value ends at a semicolon or white space, so "password=abc;server=x" becomes
// "password=***;server=x".
std::string redact_secrets(const std::string& text) {
  static const std::regex secret(
      R"(((?:password|passwd|pwd|passphrase|pass phrase|passkey|secret|user id|uid)\s*[=:]\s*)("[^"]*"|'[^']*'|[^;\s]+))",
      std::regex::icase);
  static const std::regex url_credentials(R"(([a-z][a-z0-9+.-]*://[^:/@\s]+:)[^@\s]+@)",
                                          std::regex::icase);
  static const std::regex gpg(R"((--passphrase(?:-fd)?\s+)\S+)", std::regex::icase);
  std::string out = std::regex_replace(text, secret, "$1***");
  out = std::regex_replace(out, url_credentials, "$1***@");
  out = std::regex_replace(out, gpg, "$1***");
  return out;
}

void TraceLog(int level, const std::string& message) {
  auto& s = state();
  if (s.level == 0 || s.level < level) return;
  std::lock_guard<std::mutex> lock(s.m);
  auto now = std::chrono::system_clock::now();
  std::time_t tt = std::chrono::system_clock::to_time_t(now);
  std::tm t{};
  localtime_r(&tt, &t);
  if (s.fd >= 0 && (t.tm_year != s.year || t.tm_mon != s.month || t.tm_mday != s.day))
    open_file(s, t);
  // After a failed open each later line that passes the level tries again.
  if (s.fd < 0) open_file(s, t);
  if (s.fd < 0) return;
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::ostringstream tid;
  tid << std::hex << std::uppercase << std::hash<std::thread::id>{}(std::this_thread::get_id());
  char head[64];
  std::snprintf(head, sizeof head, "%02d:%02d:%02d_%03d_", t.tm_hour, t.tm_min, t.tm_sec, ms);
  // The cut comes before the masking, so the patterns run over at most 32768 characters.
  std::string line =
      head + tid.str().substr(0, 8) + ": " + redact_secrets(message.substr(0, 32768)) + "\r\n";
  ssize_t w = ::write(s.fd, line.data(), line.size());
  (void)w;
}

std::string current_trace_file() {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.m);
  return s.file;
}

}  // namespace vk::fe

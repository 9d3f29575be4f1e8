// GetCommandLineX: the arguments after the program name, as one line.
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>

#include "platform/voskextern/voskextern.h"

namespace {

std::mutex& line_mutex() {
  static std::mutex m;
  return m;
}

// No value means that the host set nothing; an empty string counts as a set line and hides the
// process arguments.
std::optional<std::string>& host_line() {
  static std::optional<std::string> line;
  return line;
}

// The kernel ends each argument with a zero byte, so "prog\0a\0b c\0" gives "a b c"; the
// boundaries between arguments are lost in the joined line.
std::string process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string line;
  std::size_t pos = raw.find('\0');  // skip the program name
  if (pos == std::string::npos) return line;
  ++pos;
  while (pos < raw.size()) {
    std::size_t end = raw.find('\0', pos);
    if (end == std::string::npos) end = raw.size();
    if (!line.empty()) line += ' ';
    line.append(raw, pos, end - pos);
    pos = end + 1;
  }
  return line;
}

}  // namespace

extern "C" void VoskSetCommandLine(const char* line) {
  std::lock_guard<std::mutex> lock(line_mutex());
  if (line == nullptr) {
    host_line().reset();
  } else {
    host_line() = std::string(line);
  }
}

extern "C" int32_t GetCommandLineX(char* buf, int32_t len) {
  std::string line;
  {
    // The line is copied under the lock, so a concurrent VoskSetCommandLine cannot change the
    // string halfway through.
    std::lock_guard<std::mutex> lock(line_mutex());
    line = host_line() ? *host_line() : process_arguments();
  }
  if (len <= 0) return 0;
  // The result is padded with blanks and has no terminating zero: "abc" with len 5 fills the
  // buffer with "abc" and two blanks and returns 3. A longer line is cut to len.
  std::size_t n =
      line.size() < static_cast<std::size_t>(len) ? line.size() : static_cast<std::size_t>(len);
  std::memcpy(buf, line.data(), n);
  std::memset(buf + n, ' ', static_cast<std::size_t>(len) - n);
  return static_cast<int32_t>(n);
}

// Text, list-entry and clock utilities.
#include "engine/output/utilities.hpp"

#include <chrono>
#include <ctime>
#include <string>

#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"

namespace vk {

void CASECV(char* text, int n, int len) {
  // The sign of n only chooses the direction and its size the count, so n = -5 with len = 3 lowers
  // just three characters and never touches memory past len.
  int count = n < 0 ? -n : n;
  if (count > len) count = len;
  for (int i = 0; i < count; ++i) {
    char& c = text[i];
    if (n > 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (n < 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

int LENTRM(std::string_view text) {
  int n = static_cast<int>(text.size());
  while (n > 0 && text[static_cast<std::size_t>(n - 1)] == ' ') --n;
  return n;
}

int XLENTR(std::string_view text) { return static_cast<int>(TRMCPY(text).size()); }

std::string TRMCPY(std::string_view text) {
  // An all-blank or empty text gives npos here and comes back as an empty string, which is why
  // XLENTR then returns 0, as LENTRM does.
  std::size_t n = text.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string() : std::string(text.substr(0, n + 1));
}

int SPLITN(int e, int& column) {
  // Columns run from 1 to M, so a remainder of 0 stands for column M of the entry before. With M =
  // 100, e = 301 gives column 1 and returns 3, while e = 300 gives column 100 and returns 2. M
  // must not be 0.
  const int m = GENCOM.MXCOL;
  column = e % m;
  if (column == 0) column = m;
  return (e - column) / m;
}

int INFOP(real v[4], int n, int a, int b, int c) {
  if (on(OSCOM.OTRACE)) TRACIT("INFOP");
  v[0] = static_cast<real>(n);
  v[1] = static_cast<real>(a);
  v[2] = static_cast<real>(b);
  v[3] = static_cast<real>(c);
  return n;
}

real clock_ms_of(int hours, int minutes, int seconds, int millis) {
  return static_cast<real>(hours * 3600000LL + minutes * 60000LL + seconds * 1000LL + millis);
}

namespace {

struct wall_time {
  std::tm tm;
  int millis;
};

wall_time now_local() {
  // Seconds and milliseconds both come from this one reading, so they cannot fall on different
  // sides of a second change.
  auto now = std::chrono::system_clock::now();
  auto since = now.time_since_epoch();
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  wall_time w{};
  localtime_r(&secs, &w.tm);
  w.millis =
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000);
  return w;
}

// Stopwatch start on the steady clock. Not run state: every run sets it as
// it starts (ELAPSE with no print, run_setup).
std::chrono::steady_clock::time_point& stopwatch_start() {
  // Set on the first call, so a read before any mode 0 call measures from about that moment and
  // gives nearly 0.
  static std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  return start;
}

}  // namespace

real CLOCKMS() {
  wall_time w = now_local();
  return clock_ms_of(w.tm.tm_hour, w.tm.tm_min, w.tm.tm_sec, w.millis);
}

real ms_since_year_start(int year, int month, int day, int hours, int minutes, int seconds,
                         int millis) {
  static const int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Counts whole days already past: 1 March 2024 starts at 0, then adds 31, 28 and the leap day,
  // giving 60.
  long long days = day - 1;
  for (int m = 1; m < month; ++m) {
    days += month_days[m - 1];
    // The leap day counts only once February is over, so January and February dates are
    // unaffected.
    if (m == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) days += 1;
  }
  return static_cast<real>(days * 86400000LL) + clock_ms_of(hours, minutes, seconds, millis);
}

void ELAPSE(int mode, int print, std::int32_t& ms, std::int32_t& cpu_ms, real& time) {
  auto now = std::chrono::steady_clock::now();
  if (mode == 0) {
    wall_time w = now_local();
    // tm_year counts from 1900 and tm_mon from 0.
    time = ms_since_year_start(w.tm.tm_year + 1900, w.tm.tm_mon + 1, w.tm.tm_mday, w.tm.tm_hour,
                               w.tm.tm_min, w.tm.tm_sec, w.millis);
    stopwatch_start() = now;
    return;
  }
  long long elapsed_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now - stopwatch_start()).count();
  if (print != 0) {
    // Here ms and cpu_ms keep the caller's values, and time is set even when OPUT is off: 1500 ms
    // gives 1.5.
    time = static_cast<real>(elapsed_ms) / VK_R(1000.0);
    if (on(OCOM.OPUT)) {
      print_line(std::string(" ").append(format_real(time, 'f', 4, 11)) + " SEC. ACTUAL TIME" +
                 format_real(VK_R(0.0), 'f', 4, 12) + " SEC. CPU TIME");
    }
  } else {
    time = static_cast<real>(elapsed_ms);
    ms = static_cast<std::int32_t>(elapsed_ms);
    cpu_ms = 0;
  }
}

}  // namespace vk

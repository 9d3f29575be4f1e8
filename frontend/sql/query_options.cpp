/*
 * Applies the rules of the query options to plain strings and numbers. Stored profile values enter
 * through load, which replaces a number out of range by its default and refreshes the edit texts
 * from the result. After editing, validate reads those texts back and sets the numbers only when
 * both fields pass. The remaining functions and constants supply the message and status texts.
 */
#include "frontend/sql/query_options.hpp"

#include <strings.h>

#include <cctype>

namespace vk::sql {

const char* const kCancelRunningQuestion =
    "A query execution is in progress. Are you sure you wish to cancel this query?";
const char* const kPriorityWarning =
    "Warning: Changing the query execution thread priority class other than the default "
    "(Lowest) may cause undesired results including system instability. Are you sure you want "
    "to change the priority class?";
const char* const kConnectionLimitMessage =
    "Connection limit reached. You must close some connections before attempting to open any "
    "more connections.";

namespace {

std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1));
}

// The leading digits' value (no digits: 0), capped so that it cannot overflow.
long long leading_value(const std::string& s) {
  // Reading stops at the first character that is no digit, so "12abc" gives 12. Once v has reached
  // 10000000000 further digits are skipped, which keeps it within long long yet still above the
  // limits validate tests.
  long long v = 0;
  std::size_t i = 0;
  const bool minus = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) i = 1;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
    if (v < 10000000000LL) v = v * 10 + (s[i] - '0');
  return minus ? -v : v;
}

}  // namespace

const std::vector<std::string>& priority_names() {
  static const std::vector<std::string> names = {"Time critical", "Highest",      "Above Normal",
                                                 "Normal",        "Below Normal", "Lowest"};
  return names;
}

int corrected_timeout(int seconds) { return seconds >= 0 && seconds <= 99999 ? seconds : 0; }
int corrected_cache_size(int rows) { return rows >= 1 && rows <= 999999 ? rows : 100; }

void GeneralPage::load(int stored_timeout, int stored_cache, std::string_view stored_priority) {
  timeout = corrected_timeout(stored_timeout);
  cache_size = corrected_cache_size(stored_cache);
  timeout_text = std::to_string(timeout);
  cache_text = std::to_string(cache_size);
  std::string name = trim(stored_priority);
  if (name.empty()) name = "Lowest";
  priority = "Lowest";
  // The stored name may be a shortened one in any case: "high" selects "Highest". The first name
  // that begins with it wins, and a name that matches none leaves "Lowest" in place.
  for (const std::string& p : priority_names())
    if (p.size() >= name.size() && strncasecmp(p.c_str(), name.c_str(), name.size()) == 0) {
      priority = p;
      break;
    }
}

void GeneralPage::reset() {
  timeout_text = "0";
  cache_text = "100";
  priority = "Lowest";
}

bool GeneralPage::validate(std::string& message, int& field) {
  const std::string t = trim(timeout_text), c = trim(cache_text);
  // Empty texts are refused before the numbers are read, because leading_value would turn an empty
  // time-out into an acceptable 0.
  if (t.empty()) {
    message = "<Query Timeout> is a required field. The default value is Zero.";
    field = 1056;
    return false;
  }
  if (c.empty()) {
    message = "<Cache Size> is a required field. The default value is 100.";
    field = 1081;
    return false;
  }
  const long long tv = leading_value(t), cv = leading_value(c);
  if (tv < 0 || tv > 99999) {
    message = "Please enter an integer between 0 and 99999.";
    field = 1056;
    return false;
  }
  if (cv < 1 || cv > 349999) {
    message = "Please enter an integer between 1 and 349999.";
    field = 1081;
    return false;
  }
  timeout = static_cast<int>(tv);
  cache_size = static_cast<int>(cv);
  return true;
}

std::string connections_text(int count) {
  return "Total # of connections: " + std::to_string(count);
}

std::string position_text(int line, int sel_start, int sel_end, int line_start) {
  const int end = sel_end < sel_start ? sel_start : sel_end;
  return "Ln " + std::to_string(line + 1) + ", Col " + std::to_string(end - line_start + 1);
}

}  // namespace vk::sql

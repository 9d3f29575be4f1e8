// The query windows' options and texts without widgets: the Configure
// sheet's General page (time-out, cache size, reader priority) with its
// checks, the main frame's list of query windows with its limit, and the
// questions and panes the query window shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vk::sql {

// The question of a close while a batch runs.
extern const char* const kCancelRunningQuestion;
// The question when another reader priority than "Lowest" is chosen.
extern const char* const kPriorityWarning;

// The priority names in the list's order.
const std::vector<std::string>& priority_names();

// A profile time-out or cache size as a connect takes it: a time-out outside
// 0..99999 becomes 0, a cache size outside 1..999999 becomes 100.
int corrected_timeout(int seconds);
int corrected_cache_size(int rows);

// The General page of the Configure sheet.
struct GeneralPage {
  std::string timeout_text = "0";
  std::string cache_text = "100";
  std::string priority = "Lowest";
  int timeout = 0;
  int cache_size = 100;

  // On start, from the profile's QueryTimeOut, CacheSize and ThreadPriority.
  void load(int stored_timeout, int stored_cache, std::string_view stored_priority);
  // Reset All.
  void reset();
  // Validate: true with timeout and cache_size set; otherwise the message to
  // show and the field to focus (1056 the time-out, 1081 the cache size).
  bool validate(std::string& message, int& field);
};

// The query windows of the main frame: at most 512.
inline constexpr int kMaxQueryWindows = 512;
extern const char* const kConnectionLimitMessage;
// "Total # of connections: %d"
std::string connections_text(int count);

// "Ln %d, Col %d" of a caret: the line (from 0) and the selection's end (or
// start, when the end lies before it) less the line's first character.
std::string position_text(int line, int sel_start, int sel_end, int line_start);

}  // namespace vk::sql

// The value loops of READ and the rules that prepare them: the NAMES header
// line, the observation range, and the reading of series by observation or
// by variable in free form, with a format or unformatted, from a numbered
// unit of the run time.
//
// Values that a loop cannot read (a value that does not convert, data that
// end inside a closed range) become the missing value, and the outcome says
// so: the caller raises the error flag and $ERR.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/real.hpp"

namespace vk {

// ---- NAMES header -----------------------------------------------------------
struct names_line {
  std::vector<std::string> names;  // upper-cased, up to 24 characters each
  bool continued = false;          // an "&" ends the names: another line follows
  int nobs = 0;                    // observation count after a colon (0 none)
  int cols = 0;                    // column count after a second colon (0 none)
  bool bad_count = false;          // the text after a colon does not read as a count
};
names_line parse_names_line(std::string_view line);

// ---- observation range --------------------------------------------------------
struct range_request {
  int beg = 0, end = 0, nobs = 0;      // options as given (0 not given)
  int sample_beg = 1, sample_end = 0;  // current sample (end 0: none set)
  bool eof = false;                    // EOF switch
  int limit = 0;                       // shortest existing listed variable (0: none exists)
};
enum class range_status { ok, incompatible, too_many };
struct read_range {
  range_status status = range_status::ok;
  int first = 1;
  int last = 0;  // 0 with open_end
  bool open_end = false;
};
read_range resolve_range(const range_request& r);

// ---- value loops --------------------------------------------------------------
// Read errors in a row after which a read stops as at the end of the data:
// a source that yields only errors (a device of endless bytes, a binary
// file, lines typed again and again) must not keep the read going for ever.
inline constexpr int max_errors_in_a_row = 100;
// The message of a read stopped after max_errors_in_a_row errors.
std::string stopped_by_errors_message();

enum class read_form { free_form, formatted, unformatted };

struct series_request {
  int unit = 0;
  read_form form = read_form::free_form;
  std::string format;              // run-time format text for read_form::formatted
  std::vector<std::string> names;  // listed variables (for messages)
  int charvars = 0;                // the first charvars variables take text
  // Lines typed at the terminal or following the command: one line a
  // read, and a line beginning "$END" ends the data.
  bool terminal = false;
  // Terminal entry under SET TALK: a line that does not convert is typed
  // again (after the error and a re-entry warning) instead of being lost.
  bool reenter = false;
  // Prints each message line as it arises, so that a re-entry warning is
  // seen before the line is typed again (messages still collects them).
  std::function<void(const std::string&)> print;
  int first = 1, last = 0;  // range; last 0 with open_end
  bool open_end = false;
  int max_obs = 0;  // open end: most observations the storage can take
  // Skip flag of observation t (0 when it is not skipped); may be empty.
  std::function<int(int t)> skip_flag;
  // Current value of variable v (0-based) at observation t, and storing.
  std::function<real(int v, int t)> get;
  std::function<void(int v, int t, real x)> set;
  // Optional: stores a whole observation of real values at once (one value
  // per variable), in place of set for each of them.
  std::function<void(int t, std::span<const real> row)> set_row;
};

enum class read_end { complete, no_data, short_data, memory };

struct read_outcome {
  read_end end = read_end::complete;
  int last_read = 0;                  // last observation reached (open end: the new END)
  int count = 0;                      // observations read
  bool errors = false;                // some value was unreadable or missing
  std::vector<std::string> messages;  // lines to print, in order
};

read_outcome read_by_observation(const series_request& req);
read_outcome read_by_variable(const series_request& req);

// The characters of a text item stored in the bytes of one real slot
// (blank-padded to the slot's size).
real text_slot(std::string_view text);
std::string slot_text(real slot);

}  // namespace vk

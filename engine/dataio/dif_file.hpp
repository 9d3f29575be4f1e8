// DIF (Data Interchange Format) files: one variable a column (vector), one
// observation a row (tuple). The writer produces the exact lines of the
// engine's DIF output; the reader takes a file apart item by item.
//
// Both work on records (text lines) through small callbacks, so the caller
// decides where they go: a numbered unit of the run time, a string list in
// tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/real.hpp"

namespace vk {

// Reads the next record into the string; returns 0, -1 at end of file, or a
// positive error code.
using record_reader = std::function<int(std::string&)>;
// Writes one record; returns 0 or a positive error code.
using record_writer = std::function<int(std::string_view)>;

struct dif_write_request {
  std::vector<std::string> names;  // listed variables (24-character names)
  int last_obs = 0;                // last observation of the range
  std::vector<int> observations;   // observations written, in order (skips left out)
  int skiprows = 0;
  int skipcols = 0;
  bool names_row = false;
  // Value of variable v (0-based) at observation t.
  std::function<real(int v, int t)> value;
};

// Writes the whole file; returns the first error of the writer, or 0.
int dif_write(const record_writer& out, const dif_write_request& req);

// The numeric item line: "0," and the value in free form.
std::string dif_number_line(real x);

struct dif_header {
  int columns = 0;
  int rows = 0;
  bool excel = false;  // the TABLE string named the spreadsheet program: counts swapped
};

struct dif_cell {
  bool is_text = false;
  real value = 0;
  std::string text;  // 8 characters, quotes turned into blanks
};

enum class dif_status { ok, end_of_data, bad, no_data };

class dif_reader {
 public:
  explicit dif_reader(record_reader in) : in_(std::move(in)) {}

  // Reads the header up to and including its closing "-1,0". On bad or
  // no_data, message() holds the error line.
  dif_status read_header(dif_header& header);
  // Reads one row (its "BOT" and items up to the next "-1,0"). end_of_data
  // at "EOD" or at the end of the file.
  dif_status read_row(std::vector<dif_cell>& cells);

  const std::string& message() const { return message_; }
  int line() const { return line_; }

 private:
  int next(std::string& rec);  // counts lines
  dif_status bad_item(const std::string& item, real a, real b, char s, int count);

  record_reader in_;
  std::string message_;
  int line_ = 0;
  bool pending_bot_ = false;  // the next row's BOT has been read
  bool at_end_ = false;       // EOD or the end of the file has been met
};

// Name of a column from its cell in the names row: a text cell gives its
// first 8 characters (upper-cased when upper is set), an empty string or a
// number gives "NONAME__".
std::string dif_column_name(const dif_cell& cell, bool upper);

// The note lines of the reader.
std::string dif_shape_note(const dif_header& h);
std::string dif_count_mismatch_line(int columns, int variables);

}  // namespace vk

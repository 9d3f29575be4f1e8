/*
 * Writes and parses DIF text one record at a time through the caller's callbacks. dif_write puts
 * out a header of four items, then rows that open with BOT and close with "-1,0", then EOD. A
 * dif_reader must have read_header called first and read_row after it until the status is no
 * longer ok. The end of a row shows only in the item that follows it, so the reader carries that
 * item over to the next call in pending_bot_ or at_end_. A damaged item leaves its error line in
 * message_.
 */
#include "engine/dataio/dif_file.hpp"

#include <algorithm>
#include <cctype>

#include "engine/core/edit_format.hpp"
#include "engine/core/real_format.hpp"
#include "engine/runtime/format_io.hpp"

namespace vk {
namespace {

std::string trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

// Two numbers joined by a comma ("0,1", "-1,0"), any spacing.
bool scan_pair(std::string_view s, real& a, real& b) {
  // Each side must be a number from end to end, so "1x,0" fails. An empty right side counts as 0,
  // which makes "0," a valid pair here; read_row refuses it later as a value.
  std::size_t comma = s.find(',');
  if (comma == std::string_view::npos) return false;
  std::string l = trim(s.substr(0, comma)), r = trim(s.substr(comma + 1));
  std::size_t used = 0;
  if (l.empty() || !parse_real(l, a, &used) || used != l.size()) return false;
  if (r.empty()) {
    b = 0;
    return true;
  }
  if (!parse_real(r, b, &used) || used != r.size()) return false;
  return true;
}

// Text of a string item: first 8 characters after the opening quote, quotes
// turned into blanks.
std::string string_item_text(const std::string& line) {
  std::string t = line.size() > 1 ? line.substr(1) : std::string();
  for (char& c : t)
    if (c == '"') c = ' ';
  t.resize(8, ' ');
  return t;
}

}  // namespace

std::string dif_number_line(real x) { return " 0, " + format_roundtrip(x); }

int dif_write(const record_writer& out, const dif_write_request& req) {
  // Negative skips count as none (they would make the header's counts
  // disagree with the rows).
  int skiprows = std::max(req.skiprows, 0);
  const int skipcols = std::max(req.skipcols, 0);
  // The names occupy the last of the skipped rows, so a names row needs at least one.
  if (req.names_row && skiprows < 1) skiprows = 1;
  const int nv = static_cast<int>(req.names.size());
  int rc = 0;
  // After the first error the remaining calls do nothing, so rc keeps that error and the code
  // below needs no checks between records.
  auto put = [&](std::string_view s) {
    if (rc == 0) rc = out(s);
  };
  put("TABLE");
  put("0,1");
  put("\"\"");
  put("VECTORS");
  // Skipped columns and rows count towards the sizes announced: 3 variables with 2 skipped columns
  // give 5 vectors.
  put("0," + ed::I(nv + skipcols, 8));
  put("\"\"");
  put("TUPLES");
  put("0," + ed::I(req.last_obs + skiprows, 8));
  put("\"\"");
  put("DATA");
  put("0,0");
  put("\"\"");
  put("-1,0");
  if (req.names_row) {
    // Filler rows come before the names row, one fewer than skiprows: with skiprows 3, two fillers
    // and then the names.
    for (int r = 0; r < skiprows - 1; ++r) {
      put("BOT");
      put("1,0");
      put("\" \"");
      put("-1,0");
    }
    put("BOT");
    for (int c = 0; c < skipcols; ++c) {
      put("1,0");
      put("\"");
    }
    for (const auto& n : req.names) {
      // Names are cut or blank-filled to 8 characters, the width string_item_text gives back when
      // the file is read.
      std::string name = n.substr(0, 8);
      name.resize(8, ' ');
      put("1,0");
      put("\"" + name + "\"");
    }
    put("-1,0");
  }
  for (int t : req.observations) {
    put("BOT");
    for (int c = 0; c < skipcols; ++c) {
      put("1,0");
      put("\"\" \"\"");
    }
    // A numeric cell takes two records, the number line and then "V". read_row accepts a number
    // only with that second record.
    for (int v = 0; v < nv; ++v) {
      put(dif_number_line(req.value(v, t)));
      put("V");
    }
    put("-1,0");
  }
  put("EOD");
  return rc;
}

// Only records actually read are counted, so line_ names the last line seen in an error message.
// Dropping the carriage return lets files with CRLF line ends parse like the others.
int dif_reader::next(std::string& rec) {
  int rc = in_(rec);
  if (rc == 0) {
    ++line_;
    if (!rec.empty() && rec.back() == '\r') rec.pop_back();
  }
  return rc;
}

// Stores the error line and returns bad, so that callers can return its result directly. If the
// formatted write fails, a shorter line with the line number and the item takes its place.
dif_status dif_reader::bad_item(const std::string& item, real a, real b, char s, int count) {
  std::string it = item.substr(0, 8);
  it.resize(8, ' ');
  std::string text;
  int rc =
      rt::write(text, "(A,I5,1X,A8,2G11.3,1X,A1,I4)",
                {rt::item(" ...ERROR..BAD DIF FILE NEAR LINE"), rt::item(line_), rt::item(it),
                 rt::item(a), rt::item(b), rt::item(std::string_view(&s, 1)), rt::item(count)});
  if (rc != 0) text = " ...ERROR..BAD DIF FILE NEAR LINE" + ed::I(line_, 5) + " " + it;
  message_ = text;
  return dif_status::bad;
}

// Each header item is three records: topic, number pair and string. Blank lines are passed over
// before a topic and before its string, but not before the numbers. count is the number of topics
// met so far and appears in the error line.
dif_status dif_reader::read_header(dif_header& header) {
  header = dif_header{};
  int count = 0;
  std::string rec;
  for (;;) {
    int rc = next(rec);
    if (rc != 0) {
      message_ = " ...ERROR..NO DATA FOUND";
      return dif_status::no_data;
    }
    std::string item = rec.substr(0, 8);
    std::string topic = trim(item);
    if (topic.empty()) continue;
    ++count;
    if (topic == "-1,0") break;
    if (topic == "BOT") {
      // A header without its closing "-1,0": the row has begun already.
      pending_bot_ = true;
      break;
    }
    if (topic != "TABLE" && topic != "VECTORS" && topic != "TUPLES" && topic != "DATA")
      return bad_item(item, 0, 0, ' ', count);
    std::string nums;
    if (next(nums) != 0) {
      message_ = " ...ERROR..NO DATA FOUND";
      return dif_status::no_data;
    }
    real a = 0, b = 0;
    if (!scan_pair(nums, a, b)) return bad_item(item, a, b, ' ', count);
    std::string str;
    do {
      if (next(str) != 0) {
        message_ = " ...ERROR..NO DATA FOUND";
        return dif_status::no_data;
      }
    } while (trim(str).empty());
    // "EXCEL" alone in the first 9 characters of any header string marks a
    // file whose counts are swapped.
    if (trim(str.substr(0, 9)) == "\"EXCEL\"") header.excel = true;
    // A count is a whole number an int holds; anything else (1E30, a
    // negative or NaN count) is a damaged header.
    if ((topic == "VECTORS" || topic == "TUPLES") &&
        !(b >= 0 && b <= VK_R(2147483647.0) && b == vk::trunc(b)))
      return bad_item(item, a, b, ' ', count);
    // The count is the second number of the pair: "0,12" under VECTORS gives 12 columns.
    if (topic == "VECTORS") header.columns = static_cast<int>(b);
    if (topic == "TUPLES") header.rows = static_cast<int>(b);
  }
  // Swapped only after the loop, because the EXCEL mark may stand in an item before or after the
  // counts.
  if (header.excel) std::swap(header.columns, header.rows);
  return dif_status::ok;
}

// Returns the cells of one row, which may be more or fewer than the header announced; comparing
// the two is left to the caller.
dif_status dif_reader::read_row(std::vector<dif_cell>& cells) {
  cells.clear();
  if (at_end_) return dif_status::end_of_data;
  std::string rec;
  if (!pending_bot_) {
    // Skip blank lines to the row's first item.
    for (;;) {
      // A file that ends where a row could begin is a normal end of data, even without EOD.
      if (next(rec) != 0) return dif_status::end_of_data;
      if (!trim(rec).empty()) break;
    }
    std::string t = trim(rec);
    if (t == "EOD") return dif_status::end_of_data;
    if (t != "BOT") return bad_item(rec, 0, 0, ' ', 0);
  }
  pending_bot_ = false;
  for (;;) {
    // A file that stops inside a row still yields the cells read so far. With none read, it is the
    // end of the data.
    if (next(rec) != 0) return cells.empty() ? dif_status::end_of_data : dif_status::ok;
    std::string t = trim(rec);
    real a = 0, b = 0;
    if (!scan_pair(t, a, b)) return bad_item(rec, 0, 0, ' ', static_cast<int>(cells.size()));
    std::string second;
    // The row is complete, but the item after it has to be read to know what follows. BOT is
    // remembered so that the next call does not look for it again, while EOD or the end of the
    // file makes the next call return end_of_data at once.
    if (a == -1) {
      // "-1,0" closes the row; the next item says BOT or EOD.
      std::string after;
      for (;;) {
        if (next(after) != 0) {
          at_end_ = true;
          return dif_status::ok;
        }
        if (!trim(after).empty()) break;
      }
      std::string w = trim(after);
      if (w == "BOT") {
        pending_bot_ = true;
        return dif_status::ok;
      }
      if (w == "EOD") {
        at_end_ = true;
        return dif_status::ok;
      }
      return bad_item(after, a, b, ' ', static_cast<int>(cells.size()));
    }
    if (next(second) != 0) return bad_item(rec, a, b, ' ', static_cast<int>(cells.size()));
    dif_cell cell;
    if (a == 0 && trim(second) == "V") {
      // The value is parsed again from the text after the comma, since scan_pair lets it be empty:
      // "0,12.5" gives 12.5, while "0," is a bad item.
      std::string num = trim(t.substr(t.find(',') + 1));
      std::size_t used = 0;
      real v = 0;
      if (num.empty() || !parse_real(num, v, &used) || used != num.size())
        return bad_item(rec, a, b, second.empty() ? ' ' : second[0],
                        static_cast<int>(cells.size()));
      cell.value = v;
    } else if (a == 1 && !second.empty() && second[0] == '"') {
      cell.is_text = true;
      cell.text = string_item_text(second);
    } else {
      return bad_item(rec, a, b, second.empty() ? ' ' : second[0], static_cast<int>(cells.size()));
    }
    cells.push_back(std::move(cell));
  }
}

// Blanks around the text are removed before the cut to 8 characters, so a cell of blanks or quotes
// alone also ends up as NONAME__.
std::string dif_column_name(const dif_cell& cell, bool upper) {
  if (!cell.is_text) return "NONAME__";
  std::string t = trim(cell.text);
  if (t.empty()) return "NONAME__";
  t = t.substr(0, 8);
  if (upper)
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}

// Shows the counts as read_header left them, already swapped for a file marked EXCEL.
std::string dif_shape_note(const dif_header& h) {
  return " ...NOTE..DIF FILE HAS " + ed::I(h.columns, 4) + " COLUMNS AND " + ed::I(h.rows, 6) +
         " ROWS";
}

std::string dif_count_mismatch_line(int columns, int variables) {
  return " ...ERROR..DIF FILE HAS " + ed::I(columns, 4) + " VARS, NOT " + ed::I(variables, 4) +
         " VARS";
}

}  // namespace vk

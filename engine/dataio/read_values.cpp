/*
 * Parses a line of names and counts, settles which observations to read, and moves values from a
 * unit into variables through the callbacks of the request. Both loops give the run-time readers
 * items that point into local buffers, then store the buffers once a read has succeeded. A
 * reader's return code steers them: 0 stores, io_end ends the data, and another code is an error
 * that leads to missing values or, by observation, to typing the row again. Messages gather in the
 * outcome, printed as they arise by observation but only at the end by variable.
 */
#include "engine/dataio/read_values.hpp"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <span>

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/list_records.hpp"
#include "engine/session/record_reader.hpp"

namespace vk {
namespace {

std::string name8(const std::string& n) {
  std::string s = n.substr(0, 8);
  s.resize(8, ' ');
  return s;
}

// Accepts digits with blanks around them, so " 12 " gives 12, while a blank text, a sign or a
// blank between digits fails and leaves v as it was. The limit is tested after each digit, which
// keeps acc far from overflow and the result within an int.
bool read_count(std::string_view text, int& v) {
  std::size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return false;
  std::size_t e = text.find_last_not_of(' ');
  std::string_view t = text.substr(b, e - b + 1);
  long long acc = 0;
  for (char c : t) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    acc = acc * 10 + (c - '0');
    if (acc > 2000000000) return false;
  }
  v = static_cast<int>(acc);
  return true;
}

real missing() { return XLSCOM.XMISS; }

// One observation's or one variable's values, read into buffers that start
// with the current contents (a null item leaves its value unchanged).
struct row_buffers {
  std::vector<real> reals;
  std::vector<std::string> texts;
  std::vector<rt::item> items;
};

// Reads one row or one variable's values. Terminal text is taken as a single line so that "$END"
// can be recognised after leading blanks; only its first four characters count, in all upper or
// all lower case. An unformatted request goes to its unit even when terminal is set.
int read_items(const series_request& req, std::span<const rt::item> items) {
  if (req.terminal && req.form != read_form::unformatted) {
    std::string line;
    int rc = rt::read_record(req.unit, line);
    if (rc != 0) return rc;
    std::size_t b = line.find_first_not_of(' ');
    if (b != std::string::npos &&
        (line.compare(b, 4, "$END") == 0 || line.compare(b, 4, "$end") == 0))
      return rt::io_end;
    return req.form == read_form::formatted
               ? READIT_format_line(line, req.format, DATCOM.LFMT, items)
               : rt::read_list(line, items);
  }
  switch (req.form) {
    case read_form::free_form:
      return rt::read_list(req.unit, items);
    case read_form::formatted:
      return rt::read(req.unit, req.format, items);
    case read_form::unformatted:
      return rt::read_unformatted(req.unit, items);
  }
  return rt::err_internal;
}

void say(read_outcome& res, const series_request& req, std::string line) {
  // Print before the move, which gives up the contents of line.
  if (req.print) req.print(line);
  res.messages.push_back(std::move(line));
}

}  // namespace

// Copies bytes and converts nothing: the result is a container for characters, not a number to
// compute with. Text longer than a real is cut to its size.
real text_slot(std::string_view text) {
  char b[sizeof(real)];
  std::memset(b, ' ', sizeof b);
  std::memcpy(b, text.data(), std::min(text.size(), sizeof b));
  real r;
  std::memcpy(&r, b, sizeof r);
  return r;
}

std::string slot_text(real slot) {
  char b[sizeof(real)];
  std::memcpy(b, &slot, sizeof b);
  return std::string(b, sizeof b);
}

// Takes the line apart from the right: counts first, then the "&", then the names. For "x,
// y:100:2" the text after the first colon gives nobs 100 and cols 2, and the remaining "x, y"
// gives X and Y.
names_line parse_names_line(std::string_view in) {
  names_line out;
  std::string line(in);
  for (char& c : line)
    if (c == '\t' || c == '\r') c = ' ';
  std::size_t colon = line.find(':');
  if (colon != std::string::npos) {
    // Only 16 characters after the first colon are looked at, and a second colon counts only
    // within them. An empty observation count sets bad_count, even when a column count follows.
    std::string after = line.substr(colon + 1, 16);
    std::size_t second = after.find(':');
    if (second != std::string::npos) {
      std::string cols = after.substr(second + 1, 8);
      if (!read_count(cols, out.cols)) out.bad_count = true;
      after.erase(second);
    }
    if (!read_count(after, out.nobs)) out.bad_count = true;
    // The counts go before "&" is searched for, so an "&" behind the colon does not mark the line
    // as continued.
    line.erase(colon);
  }
  std::size_t amp = line.find('&');
  if (amp != std::string::npos) {
    out.continued = true;
    line.erase(amp);
  }
  for (char& c : line)
    if (c == ',') c = ' ';
  std::size_t pos = 0;
  while ((pos = line.find_first_not_of(' ', pos)) != std::string::npos) {
    std::size_t e = line.find(' ', pos);
    std::string name = line.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
    // Names keep up to the full variable-name length: cutting them shorter
    // would fold distinct columns into one variable.
    if (name.size() > static_cast<std::size_t>(name_len)) name.resize(name_len);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out.names.push_back(std::move(name));
    if (e == std::string::npos) break;
    pos = e;
  }
  return out;
}

// Chooses the bounds by which of beg, end and nobs are positive, falling back on the sample, and
// then applies the limit. With beg 5 and nobs 10 the range is 5 to 14; with nobs 10 alone it
// starts at sample_beg.
read_range resolve_range(const range_request& r) {
  read_range out;
  const bool has_sample_end = r.sample_end > 0;
  // The last of n observations from first: a count reaching beyond the
  // largest observation number is too many, not a wrapped number.
  auto last_of = [&](int first, int n) {
    const std::int64_t last = std::int64_t{first} + n - 1;
    if (last <= std::numeric_limits<int>::max()) return static_cast<int>(last);
    out.status = range_status::too_many;
    return std::numeric_limits<int>::max();
  };
  // Without an end or a count, the sample's end closes the range, unless none is set or the EOF
  // switch asks to read until the data end.
  auto open_or_sample = [&](int first) {
    out.first = first;
    if (!has_sample_end || r.eof) {
      out.open_end = true;
      out.last = 0;
    } else {
      out.last = r.sample_end;
    }
  };
  if (r.beg > 0 && r.end > 0) {
    out.first = r.beg;
    out.last = r.end;
    // All three given must agree: beg 3 and end 12 need nobs 10. The sum is taken in 64 bits so
    // that it cannot wrap.
    if (r.nobs > 0 && (std::int64_t{r.end} != std::int64_t{r.beg} + r.nobs - 1 || r.end < r.nobs))
      out.status = range_status::incompatible;
  } else if (r.end > 0) {
    if (r.nobs > 0) {
      // Counting back from end 12 with nobs 10 gives first 3; a count larger than end would start
      // before observation 1.
      if (r.end < r.nobs) out.status = range_status::incompatible;
      out.first = r.end - r.nobs + 1;
    } else {
      out.first = 1;
    }
    out.last = r.end;
  } else if (r.beg > 0) {
    if (r.nobs > 0) {
      out.first = r.beg;
      out.last = last_of(r.beg, r.nobs);
    } else {
      open_or_sample(r.beg);
    }
  } else {
    int sb = r.sample_beg > 0 ? r.sample_beg : 1;
    if (r.nobs > 0) {
      out.first = sb;
      out.last = last_of(sb, r.nobs);
    } else {
      open_or_sample(sb);
    }
  }
  // A status set above must return here, or the tests below could replace it with another.
  if (out.status != range_status::ok) return out;
  if (r.limit > 0) {
    // An open range ends at the shortest existing variable instead of growing it, while a closed
    // range that reaches past it is refused.
    if (out.open_end) {
      out.open_end = false;
      out.last = r.limit;
    } else if (out.last > r.limit) {
      out.status = range_status::too_many;
    }
  }
  // Also catches a range closed by the limit: first 50 with limit 40 ends before it starts.
  if (!out.open_end && out.last < out.first) out.status = range_status::incompatible;
  return out;
}

std::string stopped_by_errors_message() {
  return " ...ERROR..READ STOPPED AFTER" + ed::I(max_errors_in_a_row, 4) + " READ ERRORS IN A ROW";
}

// Reads one record for each observation that is not skipped, from first to last or until the data
// end.
read_outcome read_by_observation(const series_request& req) {
  read_outcome res;
  const int nv = static_cast<int>(req.names.size());
  const int nc = std::min(std::max(req.charvars, 0), nv);
  row_buffers b;
  b.reals.resize(static_cast<std::size_t>(nv));
  b.texts.resize(static_cast<std::size_t>(nc));
  // Items refer into the buffers, which are not resized from here on.
  for (int v = 0; v < nv; ++v) {
    // Unformatted data already hold the bytes of a slot, so text variables are then read as reals
    // and need no conversion to text and back.
    if (v < nc && req.form != read_form::unformatted)
      b.items.emplace_back(b.texts[static_cast<std::size_t>(v)]);
    else
      b.items.emplace_back(b.reals[static_cast<std::size_t>(v)]);
  }
  // Free-form records of a file: a record of plain numbers fills the whole
  // row, so the current values (which nulls keep) are fetched only for a
  // record the general reader takes.
  const bool plain_first = req.form == read_form::free_form && !req.terminal && nc == 0;
  std::string record;
  auto fetch_current = [&](int t) {
    for (int v = 0; v < nv; ++v) {
      real cur = req.get(v, t);
      if (v < nc && req.form != read_form::unformatted)
        b.texts[static_cast<std::size_t>(v)] = std::string(trimmed(slot_text(cur)));
      else
        b.reals[static_cast<std::size_t>(v)] = cur;
    }
  };
  int t = req.first;
  // Captures t by reference, so one function object serves the whole loop and fetches the row
  // being read at that moment.
  const std::function<void()> before_general = [&] { fetch_current(t); };
  bool hit_end = false;
  int errors_in_a_row = 0;
  for (;; ++t) {
    if (!req.open_end && t > req.last) break;
    // Tested before the read, so no record is consumed for an observation that cannot be stored. A
    // max_obs of 0 sets no bound.
    if (req.open_end && req.max_obs > 0 && t > req.max_obs) {
      say(res, req,
          " ...ERROR..INSUFFICIENT MEMORY TO PROCEED AFTER " + ed::I(res.count, 8) + " OBS");
      res.end = read_end::memory;
      return res;
    }
    int flag = req.skip_flag ? req.skip_flag(t) : 0;
    // A skipped observation takes no record from the unit. Free form makes an exception for flag
    // 9, whose observation is read like an unskipped one.
    if (flag > 0 && !(req.form == read_form::free_form && flag == 9)) continue;
    int rc;
    if (plain_first) {
      rc = rt::read_record(req.unit, record);
      if (rc == 0) rc = rt::read_list_after(req.unit, record, b.items, before_general);
    } else {
      fetch_current(t);
      rc = read_items(req, b.items);
    }
    if (rc == rt::io_end) {
      hit_end = true;
      break;
    }
    // One good read clears the count. As the test is "greater than", a run of 100 errors is still
    // tolerated and the next one stops the read.
    errors_in_a_row = rc == 0 ? 0 : errors_in_a_row + 1;
    if (errors_in_a_row > max_errors_in_a_row) {
      say(res, req, stopped_by_errors_message());
      res.errors = true;
      hit_end = true;
      break;
    }
    if (rc != 0 && req.reenter) {
      // The observation is typed again; the loop restarts it from the
      // values its storage holds.
      say(res, req, " ...ERROR..READ ERROR IN ROW " + ed::I(t, 7));
      say(res, req, " ...WARNING..RE-ENTER ALL DATA FOR ROW" + ed::I(t, 4));
      say(res, req, "");
      // Cancels the loop's ++t, so the same observation is read again; count and last_read have
      // not moved yet.
      --t;
      continue;
    }
    // A row that failed to convert still counts as read, which keeps later records lined up with
    // their observations.
    res.last_read = t;
    ++res.count;
    if (rc != 0) {
      say(res, req, " ...ERROR..READ ERROR IN ROW " + ed::I(t, 7) + "; ITS VALUES ARE SET MISSING");
      res.errors = true;
      for (int v = 0; v < nv; ++v) req.set(v, t, missing());
      continue;
    }
    if (req.set_row && nc == 0) {
      req.set_row(t, b.reals);
      continue;
    }
    for (int v = 0; v < nv; ++v) {
      if (v < nc && req.form != read_form::unformatted)
        req.set(v, t, text_slot(b.texts[static_cast<std::size_t>(v)]));
      else
        req.set(v, t, b.reals[static_cast<std::size_t>(v)]);
    }
  }
  if (res.count == 0 && hit_end) {
    say(res, req, " ...ERROR..NO DATA FOUND");
    res.end = read_end::no_data;
    return res;
  }
  if (hit_end && !req.open_end) {
    say(res, req, " ...ERROR..LESS DATA FOUND THAN EXPECTED..MISSING VALUES USED");
    res.end = read_end::short_data;
    res.errors = true;
    // t is still the observation whose read found no data. If a range 1 to 10 ends while reading
    // 8, rows 8 to 10 become missing, under the same skip test as above, and last_read becomes 10.
    for (int u = t; u <= req.last; ++u) {
      int flag = req.skip_flag ? req.skip_flag(u) : 0;
      if (flag > 0 && !(req.form == read_form::free_form && flag == 9)) continue;
      for (int v = 0; v < nv; ++v) req.set(v, u, missing());
    }
    res.last_read = req.last;
  }
  return res;
}

// Reads all n values of one variable before the next. The size comes from last, so the range must
// be closed; skip flags, charvars and reenter play no part here.
read_outcome read_by_variable(const series_request& req) {
  read_outcome res;
  const int nv = static_cast<int>(req.names.size());
  const int n = req.last - req.first + 1;
  std::vector<real> vals(static_cast<std::size_t>(std::max(n, 0)));
  bool any = false;
  bool ended = false;
  for (int v = 0; v < nv; ++v) {
    // The buffer serves every variable in turn, so without this refill a null item would keep the
    // previous variable's value.
    for (int i = 0; i < n; ++i) vals[static_cast<std::size_t>(i)] = req.get(v, req.first + i);
    // Once the data have ended, the remaining variables are not read but take the same error path,
    // so each is set missing and reported.
    int rc = ended ? rt::io_end
                   : read_items(req, std::array<rt::item, 1>{rt::item(std::span<real>(vals))});
    if (rc != 0) {
      if (rc == rt::io_end) ended = true;
      res.messages.push_back(" ...ERROR..READ ERROR IN VARIABLE " + ed::I(v + 1, 4) + "  " +
                             name8(req.names[static_cast<std::size_t>(v)]) +
                             "; ITS VALUES ARE SET MISSING");
      res.errors = true;
      for (int i = 0; i < n; ++i) req.set(v, req.first + i, missing());
      continue;
    }
    any = true;
    for (int i = 0; i < n; ++i) req.set(v, req.first + i, vals[static_cast<std::size_t>(i)]);
  }
  // When no variable could be read and the data ended, the messages for the single variables give
  // way to one.
  if (!any && ended && res.messages.size() == static_cast<std::size_t>(nv)) {
    res.messages.assign(1, " ...ERROR..NO DATA FOUND");
    res.end = read_end::no_data;
  } else {
    res.count = n;
    res.last_read = req.last;
    if (res.errors) res.end = read_end::short_data;
  }
  // Whether the data ended before any variable is known only at the end.
  if (req.print)
    for (const auto& m : res.messages) req.print(m);
  return res;
}

}  // namespace vk

// WRITE, PRINT and LIST: variables out to the screen, a unit or a named
// file, in the default listing, free form, separated, a user format (with an
// optional character plot beside each observation), hexadecimal images,
// unformatted records, DIF, the engine's per-variable data files, and
// optionally encrypted (the plain text then exists only in the engine's
// private folder).
//
// On the screen, listing lines, headers and character text are paged
// through the output line buffer (210 lines a page). Free, user-format and
// separated rows and the name-and-length line go straight to the screen
// unit, except in the windowed run modes, where they too take the buffer
// and its 130-character width limits them. Under SET SCREEN every row shown
// on the screen is also copied to the log unit. Any other unit gets every
// line (or binary record) directly, in order.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_bank.hpp"
#include "engine/dataio/data_commands.hpp"
#include "engine/dataio/data_options.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/dataio/dif_file.hpp"
#include "engine/dataio/engine_data_file.hpp"
#include "engine/dataio/gpg_crypt.hpp"
#include "engine/dataio/read_values.hpp"
#include "engine/dataio/scratch_variables.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/private_temp.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/utilities.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"
#include "engine/runtime/work_folder.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

using namespace data_options;

constexpr int max_format_words = 62;
constexpr int max_listed = 10000;
constexpr int plot_width = 60;
constexpr int undefined_result_marker = -9999999;

std::string name_opt(int k) {
  std::string s(trimmed(text_of(OPTCOM.NOPT[k])));
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

enum class form { listing, free_form, separated, user_format, binary };

struct item_ref {
  std::int32_t slot = 0;
  int result = 0;  // $ result slot (1..80) when the reference is a result value
  int column = 0;  // selected column (matrix) or element (series) of a column reference
  std::string name;
  int type = 1, length = 0, columns = 1;
  int rows = 0;              // rows of the variable a column reference selects from
  std::int64_t stride = 1;   // negative: kept on the scratch unit
  std::vector<real> loaded;  // its values once read back from there
};

// Element k of a variable, from the work array or from the copy of a
// variable kept on the scratch unit (missing when that copy failed).
real element(const item_ref& it, std::int64_t k) {
  if (it.stride >= 0) return data_store::get(it.slot, k);
  if (k < 1 || k > static_cast<std::int64_t>(it.loaded.size())) return XLSCOM.XMISS;
  return it.loaded[static_cast<std::size_t>(k - 1)];
}

// Value i (1-based) of an item, a selected column read from its matrix.
real item_value(const item_ref& it, int i) {
  if (it.column > 0) {
    if (it.rows > 0) return element(it, static_cast<std::int64_t>(it.column - 1) * it.rows + i);
    return element(it, it.column);
  }
  return element(it, i);
}

// Observations fetched at once when a list is written row by row.
constexpr int observations_at_once = 1024;

// Values first..last of an item (missing past its length) into out.
void item_values(const item_ref& it, int first, int last, real* out) {
  const int upto = std::min(last, it.length);
  int t = first;
  if (it.stride >= 0 && it.column == 0 && upto >= first) {
    const data_store::element_words at = data_store::locate(it.slot, first, upto);
    for (std::int64_t w = at.first_word; t <= upto; ++t, w += at.spacing) *out++ = WK(w);
  }
  for (; t <= upto; ++t) *out++ = item_value(it, t);
  for (; t <= last; ++t) *out++ = XLSCOM.XMISS;
}

// The description of a listed variable.
item_ref describe_item(std::int32_t slot) {
  item_ref it;
  it.slot = slot;
  it.name = std::string(trimmed(vname_of(slot)));
  std::int32_t ref = slot;
  std::int64_t start = 0, spacing = 0, length = 0, columns = 0;
  int type = 0;
  INFO(ref, start, spacing, type, length, columns);
  it.type = type;
  it.length = static_cast<int>(length);
  it.columns = static_cast<int>(columns);
  it.stride = spacing;
  return it;
}

// Reads a variable kept on the scratch unit into the item's own copy;
// false (with the message printed and the error flag up) when that fails.
bool ensure_loaded(item_ref& it) {
  if (it.stride >= 0 || !it.loaded.empty()) return true;
  std::int32_t ref = it.slot;
  std::int64_t start = 0, spacing = 0, length = 0, columns = 0;
  int type = 0;
  INFO(ref, start, spacing, type, length, columns);
  std::vector<real> values(static_cast<std::size_t>(std::max<std::int64_t>(length, 1)));
  std::int64_t position = ADDCOM.LASADD + 1;
  std::int64_t stride = spacing;
  const logical flag = OCOM.ODONT;
  OCOM.ODONT = F_;
  LOADD(it.slot, position, stride, type, length, columns, values.data());
  if (on(OCOM.ODONT)) return false;
  OCOM.ODONT = flag;
  it.loaded = std::move(values);
  return true;
}

// Lines for the screen are paged through the output line buffer: each page
// starts with every buffer line marked '~', so OUTBUF delivers exactly the
// lines stored; a page holds at most 210 lines. Lines for another unit are
// written to it in order.
class buffer_pager {
 public:
  void set_unit(int unit) { unit_ = unit; }
  void add(std::string_view line) {
    if (unit_ != 0) {
      // A unit other than the screen gets the line as it was formatted,
      // trailing blanks included.
      note(rt::write_record(unit_, line));
      return;
    }
    if (used_ == outbuf_lines) flush();
    if (used_ == 0)
      for (int i = 1; i <= outbuf_lines; ++i) outbuf_line(i)[0] = '~';
    outbuf_set(++used_, line);
  }
  void flush() {
    if (used_ == 0) return;
    used_ = 0;
    IOCOM.IVL = outbuf_lines;
    OUTBUF();
    // Lines of the page that were never filled are left clean for the
    // next writer of the buffer.
    for (int i = 1; i <= outbuf_lines; ++i)
      if (outbuf_line(i)[0] == '~') outbuf_line(i)[0] = ' ';
  }

  // The first refusal of a write to the unit (a unit opened for reading
  // only); io_ok when every write went through.
  void note(int rc) {
    if (refused_ == rt::io_ok) refused_ = rc;
  }
  int refused() const { return refused_; }

 private:
  int unit_ = 0;
  int used_ = 0;
  int refused_ = rt::io_ok;
};

// The file a WRITE by name goes to: the file a symbolic link names (taken
// from the link's folder when relative), or the name itself.
std::string through_links(const std::string& fname) {
  namespace fs = std::filesystem;
  const std::string path = rt::in_work_folder(fname);
  std::error_code ec;
  if (path.empty() || !fs::is_symlink(fs::symlink_status(path, ec))) return fname;
  const fs::path target = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec || target.empty() ? fname : target.string();
}

// True when the regular file has names besides this one (hard links).
bool has_other_links(const std::string& fname) {
  struct stat st {};
  const std::string path = rt::in_work_folder(fname);
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

// False when the file exists and this process may not write it.
bool may_write(const std::string& fname) {
  const std::string path = rt::in_work_folder(fname);
  if (path.empty()) return true;  // refused by the open, outside the folders allowed
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return true;
  return ::access(path.c_str(), W_OK) == 0;
}

class write_command {
 public:
  explicit write_command(int command) : command_(command) {}
  ~write_command() { pager_.flush(); }
  void run();
  void list(const std::vector<std::int32_t>& slots, int beg, int end);

 private:
  bool steps();
  void write_data_banks();
  bool screen() const { return unit_ == 0; }
  // A message line on the screen, after the lines already paged.
  void message(std::string_view text) {
    pager_.flush();
    print_line(text);
  }
  void buffered(std::string_view line) { pager_.add(line); }
  bool straight(const std::string& line, bool is_row);
  bool text_row(const std::string& line) { return straight(line, true); }
  void bad_format(const std::string& text);
  void listing(const std::vector<real>& v, int per);
  bool hex_listing(const std::vector<real>& v);
  bool row(const std::vector<real>& v, const std::string& plot = {});
  bool user_format_records(const std::vector<real>& v, std::vector<std::string>& records);
  bool series_through_scratch(const std::vector<real>& v);
  bool character_text(const item_ref& it);
  bool names_header();
  bool write_by_variable();
  bool write_by_observation();
  bool plot_setup();
  bool write_dif();
  bool write_vosket();
  bool open_named_file(const std::string& fname);
  void reset_skip_marks();
  bool skipped(int t) const;
  void file_written_message(const std::string& path);
  void finish(bool complete);

  int command_;
  bool print_ = false;
  int unit_ = 0;  // 0: the screen
  form form_ = form::listing;
  char sep_ = '\t';
  std::string fmt_;          // the user format in force
  std::string format_text_;  // the FORMAT command's text, shown by the bad-format message
  bool failed_ = false;      // a bad format ended the command
  std::vector<item_ref> items_;
  int beg_ = 1, end_ = 0;
  std::string line_;         // the row being edited, reused from row to row
  std::string target_path_;  // named file as the user gave it
  std::string plain_path_;   // where the plain text is written
  std::string temp_path_;    // the new file, renamed into place when complete
  bool armour_ = false;      // the CRYPT text held an armour marker
  bool in_place_ = false;    // the named file is rewritten in place (it has other links)
  bool named_ = false;
  bool skips_ = false;
  std::int32_t plot_slot_ = 0;
  real plot_min_ = 0, plot_max_ = 0;
  buffer_pager pager_;
};

// A line written straight to the unit. On the screen of the windowed modes
// it goes through the buffer, which holds 130 characters; elsewhere on the
// screen it goes where OUTBUF sends screen lines.
bool write_command::straight(const std::string& line, bool is_row) {
  if (screen() && window_mode(MACOM.MOS)) {
    if (static_cast<int>(line.size()) > outbuf_width) {
      bad_format(format_text_);
      return false;
    }
    buffered(line);
    return true;
  }
  pager_.flush();
  if (!screen()) {
    pager_.note(rt::write_record(unit_, line));
    return true;
  }
  const bool dropped = MACOM.MOS == mode_log && !on(OCOM.O6);
  if (!dropped) rt::write_record(IOCOM.L6, line.empty() ? std::string(" ") : line);
  if (is_row && on(OSCOM.OSCR)) rt::write_record(IOCOM.L86, line);
  return true;
}

void write_command::bad_format(const std::string& text) {
  message(" ...ERROR..BAD FORMAT OR MAY PRINT MORE THAN 130 COLUMNS");
  message(std::string(" ").append(text.substr(0, 120)));
  failed_ = true;
}

void write_command::listing(const std::vector<real>& v, int per) {
  for (std::size_t i = 0; i < v.size(); i += static_cast<std::size_t>(per)) {
    std::size_t n = std::min(static_cast<std::size_t>(per), v.size() - i);
    std::string line;
    rt::write(line, "(1X," + std::to_string(n) + "G15.7)",
              {rt::item(std::span<const real>(v.data() + i, n))});
    buffered(line);
  }
}

// Each value as the 16 hexadecimal digits of its binary64 image, most
// significant first, 5 values a line. The quadruple build writes the
// binary64 image of its value as well, so both builds write one layout.
bool write_command::hex_listing(const std::vector<real>& v) {
  for (std::size_t i = 0; i < v.size(); i += 5) {
    std::string line;
    for (std::size_t k = i; k < std::min(v.size(), i + 5); ++k) {
      double d = static_cast<double>(v[k]);
      std::uint64_t bits = 0;
      std::memcpy(&bits, &d, sizeof bits);
      char hex[17];
      std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(bits));
      line += hex;
    }
    buffered(line);
  }
  return true;
}

bool write_command::user_format_records(const std::vector<real>& v,
                                        std::vector<std::string>& records) {
  if (rt::write(records, fmt_, {rt::item(std::span<const real>(v))}) != 0) {
    bad_format(format_text_);
    return false;
  }
  return true;
}

// One group of values in the command's form; plot is the PLOTVAR field that
// follows a user-format row.
bool write_command::row(const std::vector<real>& v, const std::string& plot) {
  switch (form_) {
    case form::listing:
      listing(v, sw_on(s_wide) ? 8 : 5);
      return true;
    case form::free_form:
      line_.clear();
      for (real x : v) {
        line_ += ' ';
        append_roundtrip(line_, x);
      }
      return text_row(line_);
    case form::separated:
      line_.clear();
      for (real x : v) {
        append_roundtrip(line_, x);
        line_ += sep_;
      }
      return text_row(line_);
    case form::user_format: {
      std::vector<std::string> records;
      if (!user_format_records(v, records)) return false;
      if (records.empty()) records.emplace_back();
      records.back() += plot;
      for (const auto& r : records)
        if (!text_row(r)) return false;
      return true;
    }
    case form::binary:
      if (screen()) {
        listing(v, sw_on(s_wide) ? 8 : 5);
      } else {
        pager_.flush();
        pager_.note(rt::write_unformatted(unit_, {rt::item(std::span<const real>(v))}));
      }
      return true;
  }
  return true;
}

// A series written to the screen with a user format: its records are read
// back as lines of at most 130 characters and paged through the buffer.
bool write_command::series_through_scratch(const std::vector<real>& v) {
  std::vector<std::string> records;
  if (!user_format_records(v, records)) return false;
  for (auto& r : records) {
    if (r.size() > static_cast<std::size_t>(outbuf_width)) r.resize(outbuf_width);
    buffered(r);
  }
  return true;
}

// Character text, 9 slots a line. For C$ (the kept command line) only the
// stretches strictly between a slot holding 1984 and the next slot holding
// 1985 are shown, each from a new line.
bool write_command::character_text(const item_ref& it) {
  const bool marked = it.name == "C$";
  bool inside = !marked;
  std::string line = " ";
  int on_line = 0;
  auto end_line = [&] {
    if (on_line > 0) buffered(line);
    line = " ";
    on_line = 0;
  };
  for (int i = 1; i <= it.length; ++i) {
    real x = element(it, i);
    if (marked) {
      if (!inside && x == VK_R(1984.0)) {
        inside = true;
        continue;
      }
      if (inside && x == VK_R(1985.0)) {
        inside = false;
        end_line();
        continue;
      }
    }
    if (!inside) continue;
    line += slot_text(x).substr(0, 8);
    if (++on_line == 9) end_line();
  }
  end_line();
  return true;
}

bool write_command::write_by_variable() {
  for (auto& it : items_) {
    if (failed_) return false;
    if (it.result > 0) {
      real x = TEMCOM.at(it.result);
      std::string nm(result_names[it.result - 1]);
      nm.resize(4, ' ');
      if (x == VK_R(-9999999.0)) {
        message(" ...ERROR..$" + nm + " IS NOT CURRENTLY DEFINED");
        continue;
      }
      if (sw_on(s_names)) {
        std::string line;
        rt::write(line, "(4X,A,A,2X,G15.7)", {rt::item("$"), rt::item(nm), rt::item(x)});
        message(line);
      } else {
        // The value alone: in the default layout unless a user format or
        // BINARY applies.
        const form keep = form_;
        if (form_ != form::user_format && form_ != form::binary) form_ = form::listing;
        const bool ok = row({x});
        form_ = keep;
        if (!ok) return false;
      }
      continue;
    }
    if (!ensure_loaded(it)) continue;
    std::string name24 = it.name;
    name24.resize(name_len, ' ');
    if (it.type == 2 && it.columns > 1) {
      int rows = it.length / it.columns;
      if (sw_on(s_names))
        buffered(" " + ed::I(rows, 5) + " BY " + ed::I(it.columns, 5) + " MATRIX");
      int upto = std::min(rows, iopt(i_rows));
      for (int r = 1; r <= upto; ++r) {
        std::vector<real> v;
        for (int c = 1; c <= it.columns; ++c) v.push_back(element(it, (c - 1) * rows + r));
        if (!row(v)) return false;
      }
      continue;
    }
    if (it.type == 3 || it.type == 4) {
      int n = 0;
      while (n * (n + 1) / 2 < it.length) ++n;
      if (sw_on(s_names))
        buffered(" " + ed::I(n, 5) + " BY " + ed::I(n, 5) + " MATRIX - LOWER TRIANGLE PRINTED");
      form keep = form_;
      if (form_ == form::binary) form_ = form::listing;
      int k = 1;
      bool ok = true;
      for (int r = 1; r <= n && ok; ++r) {
        std::vector<real> v;
        for (int c = 1; c <= r; ++c) v.push_back(element(it, k++));
        ok = row(v);
      }
      form_ = keep;
      if (!ok) return false;
      continue;
    }
    if (sw_on(s_names) && !straight(" " + name24 + " : " + ed::I(it.length, 10), false))
      return false;
    if ((it.type == 5 || it.type == 6) && form_ != form::user_format && !sw_on(s_binary)) {
      character_text(it);
      continue;
    }
    int first = it.length == 1 ? 1 : beg_;
    int last = std::min(end_, it.length);
    if (last < first) {
      message(" ...ERROR..REQUESTED RANGE EXCEEDS VARIABLE LENGTH");
      continue;
    }
    std::vector<real> v;
    for (int t = first; t <= last; ++t) v.push_back(item_value(it, t));
    bool ok = true;
    if (form_ == form::user_format && screen())
      ok = series_through_scratch(v);
    else if (form_ == form::user_format || form_ == form::free_form || form_ == form::binary)
      ok = row(v);
    else if (sw_on(s_wide))
      listing(v, 8);
    else if (sw_on(s_ascii))
      ok = hex_listing(v);
    else
      listing(v, 5);
    if (!ok) return false;
  }
  return true;
}

bool write_command::names_header() {
  std::string namefmt(trimmed(std::string_view(VTICOM.VNAMEF, sizeof VTICOM.VNAMEF)));
  if (form_ == form::user_format && !namefmt.empty()) {
    std::vector<std::string> names;
    for (const auto& it : items_) {
      std::string n = it.name;
      n.resize(name_len, ' ');
      names.push_back(n);
    }
    std::vector<rt::item> args;
    for (const auto& n : names) args.push_back(rt::item(n));
    std::vector<std::string> records;
    if (rt::write(records, namefmt, rt::item_span(args.data(), args.size())) != 0) {
      bad_format(namefmt);
      return false;
    }
    for (const auto& r : records) {
      if (static_cast<int>(r.size()) > outbuf_width) {
        bad_format(namefmt);
        return false;
      }
    }
    for (const auto& r : records) buffered(r);
    return true;
  }
  const std::size_t per = sw_on(s_wide) ? 8 : 5;
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    std::string nm = items_[i].name.substr(0, 8);
    nm.resize(8, ' ');
    line += "       " + nm;
    if ((i + 1) % per == 0 || i + 1 == items_.size()) {
      lines.push_back(line + "&");
      line.clear();
    }
  }
  if (!lines.empty()) lines.back().back() = ' ';
  for (auto& l : lines) buffered(l);
  return true;
}

// PLOTVAR (with a user format only): the plotted variable and its range
// over BEG to END.
bool write_command::plot_setup() {
  const std::string plotvar = name_opt(n_plotvar);
  if (plotvar.empty() || form_ != form::user_format) return true;
  plot_slot_ = NAMLOC(plotvar);
  if (plot_slot_ <= 0 || !data_store::has_storage(plot_slot_)) {
    plot_slot_ = 0;
    message(" ...ERROR..THERE IS NO DATA ON VARIABLE " + plotvar);
    return false;
  }
  const int last = std::min(end_, data_store::length_of(plot_slot_));
  bool first = true;
  for (int t = beg_; t <= last; ++t) {
    real x = data_store::get(plot_slot_, t);
    if (first || x < plot_min_) plot_min_ = x;
    if (first || x > plot_max_) plot_max_ = x;
    first = false;
  }
  return true;
}

bool write_command::write_by_observation() {
  if (sw_on(s_names) && !names_header()) return false;
  if (!plot_setup()) return false;
  std::int32_t plot_len = 0;
  const bool plot = plot_slot_ > 0 && form_ == form::user_format;
  if (plot) plot_len = data_store::length_of(plot_slot_);
  // The values are fetched a block of observations at a time, item by item.
  const std::size_t ni = items_.size();
  std::vector<real> block(ni * observations_at_once), v(ni);
  int block_first = beg_, block_last = beg_ - 1;
  std::string field;
  for (int t = beg_; t <= end_; ++t) {
    if (t > block_last) {
      block_first = t;
      block_last = static_cast<int>(
          std::min<std::int64_t>(end_, std::int64_t{t} + observations_at_once - 1));
      for (std::size_t j = 0; j < ni; ++j)
        item_values(items_[j], block_first, block_last, block.data() + j * observations_at_once);
    }
    if (skipped(t)) continue;
    for (std::size_t j = 0; j < ni; ++j)
      v[j] = block[j * observations_at_once + static_cast<std::size_t>(t - block_first)];
    field.clear();
    if (plot) {
      field.assign(plot_width, ' ');
      if (t <= plot_len) {
        real x = data_store::get(plot_slot_, t);
        int pos = 1;
        // A constant plotted variable has no scale; its star stays in the
        // first column.
        // The column is placed in reals first: an infinite or NaN value
        // (or range) puts its star at an edge.
        if (plot_max_ > plot_min_) {
          const real q = 1 + VK_R(59.0) * (x - plot_min_) / (plot_max_ - plot_min_);
          pos = q > plot_width ? plot_width : q >= 1 ? static_cast<int>(q) : 1;
        }
        field[static_cast<std::size_t>(pos - 1)] = '*';
      }
    }
    if (!row(v, field)) return false;
  }
  return true;
}

// The DIF header and closing item around the rows; with a user format or
// BINARY the rows take that form instead of DIF items.
bool write_command::write_dif() {
  dif_write_request req;
  for (auto& it : items_) {
    if (it.result == 0) ensure_loaded(it);  // a failed copy gives missing values
    req.names.push_back(it.result > 0 ? std::string("$").append(result_names[it.result - 1])
                                      : it.name);
  }
  req.last_obs = end_;
  for (int t = beg_; t <= end_; ++t)
    if (!skipped(t)) req.observations.push_back(t);
  req.skiprows = iopt(i_skiprows);
  req.skipcols = iopt(i_skipcols);
  req.names_row = sw_on(s_names);
  req.value = [this](int v, int t) {
    const auto& it = items_[static_cast<std::size_t>(v)];
    // A result value is a column of one value.
    if (it.result > 0) return t == 1 ? TEMCOM.at(it.result) : XLSCOM.XMISS;
    return t <= it.length ? item_value(it, t) : XLSCOM.XMISS;
  };
  const bool other_rows = form_ == form::user_format || form_ == form::binary;
  std::vector<int> kept;
  if (other_rows) std::swap(kept, req.observations);
  std::vector<std::string> lines;
  dif_write(
      [&lines](std::string_view s) {
        lines.emplace_back(s);
        return 0;
      },
      req);
  // The last item is the closing "EOD".
  std::string closing = lines.back();
  lines.pop_back();
  for (const auto& l : lines) buffered(l);
  if (other_rows) {
    for (int t : kept) {
      std::vector<real> v;
      for (std::size_t k = 0; k < items_.size(); ++k)
        v.push_back(req.value(static_cast<int>(k), t));
      if (!row(v)) return false;
    }
  }
  buffered(closing);
  return true;
}

bool write_command::write_vosket() {
  std::string folder(trimmed(text_of(SCNCOM.VBRAK)));
  const bool binary = sw_on(s_binary) || sw_on(s_sbinary);
  std::error_code ec;
  std::filesystem::create_directories(rt::in_work_folder(folder), ec);
  for (auto& it : items_) {
    if (it.result > 0 || !ensure_loaded(it)) continue;
    std::optional<std::string> p = edf_path(folder, it.name);
    if (!p) {
      message(" ...ERROR..INVALID VARIABLE NAME FOR A DATA FILE: " + it.name);
      return false;
    }
    edf_header h;
    h.run_mode = MACOM.MOS;
    h.machine = MACOM.MACH;
    h.system = MACOM.MCMP;
    h.binary = sw_on(s_binary);
    h.sbinary = sw_on(s_sbinary);
    h.tab_or_comma = form_ == form::separated;
    h.format_in_force = form_ == form::user_format;
    h.dump = name_opt(n_format) == "DUMP";
    h.free_form = !binary && !h.tab_or_comma && !h.format_in_force && !h.dump;
    h.type = it.type;
    h.length = it.length;
    h.columns = it.columns;
    if (it.type == 1 || it.type == 6) {
      h.start_year = DATCOM.ITIME1;
      h.start_period = DATCOM.ITIME2;
      h.frequency = DATCOM.ITIME3;
    }
    h.name = it.name;
    h.title = std::string(VTCOM.TITLE, sizeof VTCOM.TITLE);
    std::vector<real> vals;
    for (int i = 1; i <= it.length; ++i) vals.push_back(item_value(it, i));
    rt::close(IOCOM.L88);
    std::string temp;
    const rt::file_form form = binary ? rt::file_form::unformatted : rt::file_form::formatted;
    const bool written = rt::open_replacement(IOCOM.L88, *p, form, temp) == rt::io_ok &&
                         edf_write(IOCOM.L88, binary, h, vals) == 0;
    if (rt::close_replacement(IOCOM.L88, temp, *p, written) != rt::io_ok || !written) {
      message(" ...ERROR..CANNOT WRITE DATA FILE " + *p);
      OCOM.ODONT = T_;
      set_err(3001);
      return false;
    }
    file_written_message(*p);
  }
  return true;
}

// In run mode 33 the front end hears of every file written, by its full
// path (the file as opened, relative names taken from the current folder).
void write_command::file_written_message(const std::string& path) {
  if (MACOM.MOS != mode_window_p) return;
  std::string full = path;
  if (full.empty() || full[0] != '/') {
    std::string here = "FILEWRITE";
    here.resize(255, ' ');
    std::int32_t op = 10;
    MACDEP(op, here);
    full = std::string(trimmed(here)) + "/" + path;
  }
  std::string text = "FILE_WRITE=" + full;
  std::int32_t op = 23;
  MACDEP(op, text);
}

bool write_command::open_named_file(const std::string& fname) {
  target_path_ = fname;
  plain_path_ = fname;
  if (sw_on(s_crypt)) {
    armour_ = take_armour_marker();
    if (crypt_phrase().empty()) {
      message(" ...ERROR..NO PASS PHRASE SET (SET CRYPT)");
      OCOM.ODONT = T_;
      set_err(command_ * 1000 + 16);
      return false;
    }
    plain_path_ = private_temp_file("write_plain");
    std::remove(plain_path_.c_str());
  }
  const rt::file_form form =
      sw_on(s_binary) || sw_on(s_sbinary) ? rt::file_form::unformatted : rt::file_form::formatted;
  rt::close(IOCOM.L88);
  int rc = rt::io_ok;
  if (!sw_on(s_crypt)) {
    // A symbolic link is written through: the file it names gets the data
    // and the link stays. A file with other (hard) links is rewritten in
    // place, so that every name keeps seeing it.
    plain_path_ = through_links(fname);
    in_place_ = has_other_links(plain_path_);
    // An existing file that may not be written is refused before anything
    // is made: it stays as it was.
    if (!may_write(plain_path_)) rc = rt::err_read_only;
  }
  if (rc == rt::io_ok && (sw_on(s_crypt) || sw_on(s_append) || in_place_)) {
    rt::open_options o;
    o.form = form;
    o.position = sw_on(s_append) ? rt::file_position::append : rt::file_position::asis;
    rc = rt::open(IOCOM.L88, plain_path_, o);
  } else if (rc == rt::io_ok) {
    // The whole file is written under a new name and replaces the old one
    // when complete (finish).
    rc = rt::open_replacement(IOCOM.L88, plain_path_, form, temp_path_);
  }
  if (rc == rt::err_already_open) {
    message(" ...WARNING..FILE IN USE:" + fname);
    set_err(3001);
    return false;
  }
  if (rc != rt::io_ok) {
    message(" ...ERROR..CANNOT OPEN FILE FOR WRITING: " + fname);
    OCOM.ODONT = T_;
    set_err(3001);
    return false;
  }
  if (sw_on(s_crypt))
    std::filesystem::permissions(
        plain_path_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  if (!sw_on(s_crypt)) target_path_ = plain_path_;
  named_ = true;
  if (!sw_on(s_crypt)) file_written_message(fname);
  return true;
}

// Skip marks set for missing data (9) are cleared before the write.
void write_command::reset_skip_marks() {
  skips_ = on(OSCOM.OSKIP) || on(OSCOM.OSMPL);
  if (!skips_) return;
  data_store::clear_missing_marks();
}

bool write_command::skipped(int t) const { return skips_ && data_store::skip_flag(t) > 0; }

void write_command::finish(bool complete) {
  pager_.flush();
  IOCOM.LOUT = 0;
  if (pager_.refused() != rt::io_ok && pager_.refused() != rt::err_system) {
    // A refusal of the system itself is reported after the command; a unit
    // that cannot be written (a read-only file connected by FILE) is
    // reported here. A file written by name then stays as it was.
    rt::inquiry q;
    rt::inquire(unit_, q);
    const std::string name = named_ ? target_path_ : q.name;
    message(" ...ERROR..WRITE FAILED ON UNIT" + ed::I(unit_, 5) +
            (name.empty() ? "" : " FILE " + name));
    OCOM.ODONT = T_;
    set_err(command_ * 1000 + err_write_failed);
    complete = false;
  }
  if (!screen() && (sw_on(s_eof) || (in_place_ && complete))) rt::endfile(unit_);
  if (named_) {
    rt::close_replacement(IOCOM.L88, temp_path_, target_path_, complete);
    if (sw_on(s_crypt)) {
      // The plain text was written in the private folder; only the
      // encrypted copy reaches the user's folder.
      bool armour = armour_;
      std::string phrase = crypt_phrase();
      std::string sealed = gpg_encrypted_name(target_path_, armour);
      gpg_result g = gpg_encrypt(plain_path_, sealed, phrase, armour);
      std::remove(plain_path_.c_str());
      if (!g.ok()) {
        message(" ...ERROR..FILE NOT ENCRYPTED: " + target_path_);
        OCOM.ODONT = T_;
        set_err(command_ * 1000 + 16);
      } else {
        file_written_message(sealed);
      }
    }
  } else if (!screen() && sw_on(s_close)) {
    rt::close(unit_);
  }
}

void write_command::run() {
  print_ = command_ != 5;
  trace_if(print_ ? "PRINTX" : "WRITEX");
  // Only a format that exists counts (a deleted FORMAT$ leaves its count).
  if (DATCOM.LFMT > max_format_words &&
      data_store::format_words().size() > static_cast<std::size_t>(max_format_words))
    XXIT(-4);
  if (SCNCOM.NFPAR > 1) {
    message(" ...ERROR..SYNTAX ERROR IN SPECIFYING WRITE UNIT OR PARENTHESES");
    return;
  }
  opt::begin(write_table);
  const int listed = SCNCOM.NF - SCNCOM.NFPAR;
  sw_set(s_byvar, listed == 1 || on(OSCOM.OBYV));
  sw_set(s_rewind, !print_);
  sw_set(s_names, command_ == 4 || (command_ == 5 && window_mode(MACOM.MOS)));
  sw_set(s_wide, on(OSCOM.OWIDE));
  iopt(i_unit) = SCNCOM.NFPAR > 0 ? SCNCOM.INPAR : IOCOM.L66;
  iopt(i_beg) = DATCOM.IBEG > 0 ? DATCOM.IBEG : 1;
  iopt(i_end) = DATCOM.IEND;
  iopt(i_rows) = 999999999;
  std::string fname(trimmed(text_of(SCNCOM.VBRAK)));
  if (SCNCOM.NFPAR > 0 && SCNCOM.INPAR == IOCOM.L88 &&
      (fname.find(".DIF") != std::string::npos || fname.find(".dif") != std::string::npos ||
       fname.find(".Dif") != std::string::npos))
    sw_set(s_dif, true);
  if (SCNCOM.NOPS > 0) OPTION(write_table);
  if (on(OCOM.ODONT)) return;
  if (sw_on(s_db)) sw_set(s_vov, true);
  if (sw_on(s_ascii)) sw_set(s_byvar, true);
  if (!print_ && window_mode(MACOM.MOS)) sw_set(s_byvar, false);
  if (sw_on(s_vov)) {
    write_data_banks();
    return;
  }
  if (sw_on(s_vosket)) sw_set(s_byvar, true);
  const bool complete = steps();
  finish(complete);
}

// One data bank a listed variable: PRINT shows its text, WRITE writes its
// file (named after the file in parentheses, when one is given).
void write_command::write_data_banks() {
  const std::string prefix = SCNCOM.NFPAR > 0 && SCNCOM.INPAR == IOCOM.L88
                                 ? std::string(trimmed(text_of(SCNCOM.VBRAK)))
                                 : std::string();
  for (int k = SCNCOM.NFPAR + 1; k <= SCNCOM.NF; ++k) {
    std::int32_t ref = VLIST(k);
    if (ref > 2 * DATCOM.MAXVAR) {
      int c = 0;
      ref = SPLITN(ref, c);
    }
    if (ref <= 0 || ref > DATCOM.NVARS || !data_store::has_storage(ref)) continue;
    if (print_) {
      print_lines(data_bank_lines(ref, false));
    } else if (!write_data_bank(ref, prefix, false)) {
      OCOM.ODONT = T_;
      return;
    }
  }
}

// Steps from the unit to the data; false when the command ended early.
bool write_command::steps() {
  const std::string fname(trimmed(text_of(SCNCOM.VBRAK)));
  // Unit and file. A unit given in parentheses wins over UNIT=.
  if (!sw_on(s_vosket)) {
    if (SCNCOM.NFPAR > 0 && SCNCOM.INPAR == IOCOM.L88) {
      if (!open_named_file(fname)) return false;
      unit_ = IOCOM.L88;
    } else {
      const int u = SCNCOM.NFPAR > 0 ? SCNCOM.INPAR : iopt(i_unit);
      if (u == IOCOM.L66) sw_set(s_rewind, false);
      if (std::abs(u) == 92 || std::abs(u) == 93 || std::abs(u) == 98) {
        message(" ...ERROR..UNIT" + ed::I(std::abs(u), 2) + " IS RESERVED FOR INTERNAL USE");
        return false;
      }
      unit_ = u == IOCOM.L66 ? 0 : u;
      if (unit_ > 0 && !rt::is_open(unit_)) {
        // Nothing would reach a unit that no file is connected to (an
        // earlier open of it failed).
        message(" ...ERROR..UNIT" + ed::I(unit_, 4) + " IS NOT OPEN");
        OCOM.ODONT = T_;
        set_err(command_ * 1000 + err_write_failed);
        return false;
      }
    }
  }
  pager_.set_unit(unit_);

  // Range.
  beg_ = iopt(i_beg);
  end_ = iopt(i_end);
  if (sw_on(s_eof) || sw_on(s_all)) iopt(i_obs) = 999999999;
  if (iopt(i_obs) >= 1) {
    long long e = static_cast<long long>(beg_) + iopt(i_obs) - 1;
    end_ = e > 999999999 ? 999999999 : static_cast<int>(e);
  }

  // Form.
  format_text_ = data_store::current_format();
  const std::string f = name_opt(n_format);
  if (opt::without_value(n_format + 1)) {
    OSCOM.OFMT = T_;
    fmt_ = format_text_;
    if (fmt_.empty()) {
      buffered(" ...ERROR..BAD FORMAT OR MAY PRINT MORE THAN 130 COLUMNS");
      buffered("  NO FORMAT SUPPLIED WITH FORMAT COMMAND");
      return false;
    }
    form_ = form::user_format;
  } else if (f == "FREE") {
    form_ = form::free_form;
  } else if (f == "TAB" || f == "COMMA") {
    form_ = form::separated;
    sep_ = f == "TAB" ? '\t' : ',';
  } else if (sw_on(s_binary)) {
    form_ = form::binary;
  }
  OSCOM.OFMT = lg(form_ == form::user_format);

  // List.
  bool column_ref = false;
  for (int k = SCNCOM.NFPAR + 1; k <= SCNCOM.NF; ++k) {
    std::int32_t ref = VLIST(k);
    item_ref it;
    if (ref < 0 && !is_lagged_entry(ref)) {
      // Only a result value is negative here; anything else is a unit or a
      // file in parentheses that does not come first.
      if (ref < -n_results) {
        message(" ...ERROR..SYNTAX ERROR IN SPECIFYING WRITE UNIT OR PARENTHESES");
        return false;
      }
      it.result = -ref;
      items_.push_back(it);
      continue;
    }
    if (ref > 2 * DATCOM.MAXVAR) {
      int c = 0;
      ref = SPLITN(ref, c);
      it.column = c;
      column_ref = true;
    }
    if (ref <= 0 || ref > DATCOM.NVARS) continue;
    it.slot = ref;
    it.name = std::string(trimmed(vname_of(ref)));
    if (!data_store::has_storage(ref) || data_store::length_of(ref) == 0) {
      message(" ...ERROR..THERE IS NO DATA ON VARIABLE " + it.name.substr(0, 8));
      return false;
    }
    const int column = it.column;
    it = describe_item(ref);
    it.column = column;
    if (it.column > 0) {
      // A column of a matrix, or one element of a series.
      if (it.type == 2 && it.columns > 1) {
        it.rows = it.length / it.columns;
        if (it.column > it.columns) it.column = it.columns;
        it.length = it.rows;
      } else {
        if (it.column > it.length) it.column = it.length;
        it.length = 1;
      }
      it.type = 1;
      it.columns = 1;
    }
    items_.push_back(it);
  }
  if (sw_on(s_all)) {
    if (DATCOM.NVARS > max_listed) {
      message(" ...ERROR..MORE THAN" + std::to_string(max_listed) + " VARIABLES SPECIFIED");
      return false;
    }
    items_.clear();
    for (std::int32_t s = 1; s <= DATCOM.NVARS; ++s) {
      if (VNAME(s)[0] == ' ' || !data_store::has_storage(s)) continue;
      items_.push_back(describe_item(s));
    }
  }
  int longest = 0;
  const bool byvar_given = sw_on(s_byvar);
  for (const auto& it : items_) {
    if (it.result > 0) {
      sw_set(s_byvar, true);
      continue;
    }
    longest = std::max(longest, it.length);
    if (it.columns > 1 || it.type != 1 || it.stride < 0 || it.length < end_ || it.length < beg_)
      sw_set(s_byvar, true);
  }
  // A column reference in a list written by observation (or forced to be
  // written by variable by the rule above) is written without names.
  if (column_ref && !byvar_given) sw_set(s_names, false);

  // Rewind and control line.
  if (!screen() && unit_ != 6 && sw_on(s_rewind) && !(named_ && sw_on(s_append))) rt::rewind(unit_);
  if (sw_on(s_newline))
    buffered("0");
  else if (sw_on(s_newsheet))
    buffered(":");
  else if (sw_on(s_newpage))
    buffered("1");

  if (end_ <= 0) end_ = longest;
  if (!items_.empty() && end_ < beg_) {
    message(" ...ERROR..BEG AND END OBSERVATIONS INCONSISTENT" + ed::I(beg_, 10) + ed::I(end_, 10));
    return false;
  }
  end_ = std::min(end_, longest);
  // An observation before the first is none: BEG=0 listed a header word as
  // the first value, and a BEG below that ended the run with the storage
  // message.
  beg_ = std::max(beg_, 1);

  reset_skip_marks();

  if (sw_on(s_vosket)) return write_vosket();
  if (items_.empty()) {
    if (form_ != form::user_format) return true;
    std::vector<std::string> records;
    if (rt::write(records, fmt_, {}) != 0) {
      bad_format(format_text_);
      return false;
    }
    for (const auto& r : records)
      if (!text_row(r)) return false;
    return true;
  }
  if (sw_on(s_dif)) return write_dif();
  if (sw_on(s_byvar)) return write_by_variable();
  return write_by_observation();
}

// READ's LIST: the variables just read, over the range read, on the screen,
// with their names; never as DIF.
void write_command::list(const std::vector<std::int32_t>& slots, int beg, int end) {
  OPTCOM.LOPT[s_names] = T_;
  OPTCOM.LOPT[s_wide] = OSCOM.OWIDE;
  OPTCOM.LOPT[s_dif] = F_;
  OPTCOM.LOPT[s_byvar] = lg(slots.size() == 1 || on(OSCOM.OBYV));
  OPTCOM.IOPT[i_rows] = 999999999;
  for (std::int32_t s : slots) {
    if (!data_store::has_storage(s)) continue;
    item_ref it = describe_item(s);
    if (it.columns > 1 || it.type != 1 || it.stride < 0 || it.length < end)
      OPTCOM.LOPT[s_byvar] = T_;
    items_.push_back(it);
  }
  beg_ = beg;
  end_ = end;
  unit_ = 0;
  form_ = form::listing;
  if (items_.empty()) return;
  if (sw_on(s_byvar))
    write_by_variable();
  else
    write_by_observation();
  pager_.flush();
}

}  // namespace

void list_read_variables(const std::vector<std::int32_t>& slots, int beg, int end) {
  // READ's own option record stays as it was.
  const optcom_t kept = OPTCOM;
  write_command c(4);
  c.list(slots, beg, end);
  OPTCOM = kept;
}

void WRITEX() {
  write_command c(INPCOM.IKOD == cmd_print || INPCOM.IKOD == cmd_list ? INPCOM.IKOD : cmd_write);
  c.run();
}

}  // namespace vk

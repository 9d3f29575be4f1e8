// WRITE, PRINT and LIST: variables out to the screen, a unit or a named
// file, in the default listing, free form, separated, a user format,
// unformatted records, DIF, the engine's per-variable data files, and
// optionally encrypted (the plain text then exists only in the engine's
// private folder).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_commands.hpp"
#include "engine/dataio/data_options.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/dataio/dif_file.hpp"
#include "engine/dataio/engine_data_file.hpp"
#include "engine/dataio/gpg_crypt.hpp"
#include "engine/dataio/read_values.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/options.hpp"
#include "engine/interp/variables.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/private_temp.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"

namespace vk {
namespace {

using namespace data_options;

const char* const write_options[40] = {
    "LIST",     "BYVAR",    "BINARY",   "REWIND",   "ALL",      "SYMAT",    "TRIMAT",
    "CHARSTR",  "CHARVAR",  "EOF",      "NAMES",    "WIDE",     "NEWPAGE",  "NEWSHEET",
    "NEWLINE",  "BACKSPAC", "SBINARY",  "DIF",      "CLOSE",    "VOV",      "VOSKET",
    "DB",       "        ", "APPEND",   "CRYPT",    "ASCII",    "UNIT",     "BEG",
    "END",      "OBS",      "COLS",     "COL1",     "COL1",     "ROWS",     "SKIPLINE",
    "SKIPROWS", "SKIPCOLS", "CHARVARS", "FORMAT",   "PLOTVAR"};

enum iv { i_unit, i_beg, i_end, i_obs, i_cols, i_col1, i_col1b, i_rows, i_skipline, i_skiprows,
          i_skipcols, i_charvars };

std::string name_opt(int k) { return std::string(trimmed(text_of(OPTCOM.NOPT[k]))); }

enum class form { listing, free_form, separated, user_format, binary };

struct item_ref {
  std::int32_t slot = 0;
  int result = 0;  // $ result slot (1..80) when the reference is a result value
  std::string name;
  int type = 1, length = 0, columns = 1;
};

class write_command {
 public:
  explicit write_command(int command) : command_(command) {}
  void run();
  void list(const std::vector<std::int32_t>& slots, int beg, int end);

 private:
  void out(const std::string& line);
  void listing(const std::vector<real>& v);
  void row(const std::vector<real>& v);
  bool write_file_form();
  bool write_by_variable();
  bool write_by_observation();
  bool write_dif();
  bool write_vosket();
  void finish();

  int command_;
  bool print_ = false;
  int unit_ = 0;                 // 0: the screen through the output buffer
  form form_ = form::listing;
  char sep_ = '\t';
  std::string fmt_;
  std::vector<item_ref> items_;
  int beg_ = 1, end_ = 0;
  std::string target_path_;      // named file as the user gave it
  std::string plain_path_;       // where the plain text is written
  bool named_ = false;
};

void write_command::out(const std::string& line) {
  if (unit_ == 0)
    print_line(line);
  else
    rt::write_record(unit_, line);
}

void write_command::listing(const std::vector<real>& v) {
  const std::size_t per = sw_on(s_wide) ? 8 : 5;
  for (std::size_t i = 0; i < v.size(); i += per) {
    std::size_t n = std::min(per, v.size() - i);
    std::string line;
    rt::write(line, "(1X," + std::to_string(n) + "G15.7)",
              {rt::item(std::span<const real>(v.data() + i, n))});
    out(line);
  }
}

// One group of values in the command's form.
void write_command::row(const std::vector<real>& v) {
  switch (form_) {
    case form::listing: listing(v); return;
    case form::free_form: {
      std::string line;
      for (real x : v) line += " " + format_roundtrip(x);
      out(line);
      return;
    }
    case form::separated: {
      std::string line;
      for (real x : v) line += format_roundtrip(x) + sep_;
      out(line);
      return;
    }
    case form::user_format: {
      std::string line;
      if (rt::write(line, fmt_, {rt::item(std::span<const real>(v))}) != 0) {
        print_line(" ...ERROR..BAD FORMAT OR MAY PRINT MORE THAN 130 COLUMNS");
        print_line(" " + fmt_.substr(0, 120));
        return;
      }
      out(line);
      return;
    }
    case form::binary:
      if (unit_ != 0) rt::write_unformatted(unit_, {rt::item(std::span<const real>(v))});
      else listing(v);
      return;
  }
}

bool write_command::write_by_variable() {
  for (const auto& it : items_) {
    if (it.result > 0) {
      real x = TEMCOM.at(it.result);
      std::string nm(result_names[it.result - 1]);
      nm.resize(4, ' ');
      if (x == VK_R(-9999999.0)) {
        print_line(" ...ERROR..$" + nm + " IS NOT CURRENTLY DEFINED");
        continue;
      }
      if (sw_on(s_names)) {
        std::string line;
        rt::write(line, "(4X,A,A,2X,G15.7)", {rt::item("$"), rt::item(nm), rt::item(x)});
        print_line(line);
      } else {
        row({x});
      }
      continue;
    }
    std::string name24 = it.name;
    name24.resize(name_len, ' ');
    if (it.type == 2 && it.columns > 1) {
      int rows = it.length / it.columns;
      if (sw_on(s_names)) out(" " + ed::I(rows, 5) + " BY " + ed::I(it.columns, 5) + " MATRIX");
      int upto = std::min(rows, iopt(i_rows));
      for (int r = 1; r <= upto; ++r) {
        std::vector<real> v;
        for (int c = 1; c <= it.columns; ++c) v.push_back(data_store::get(it.slot, (c - 1) * rows + r));
        row(v);
      }
      continue;
    }
    if (it.type == 3 || it.type == 4) {
      int n = 0;
      while (n * (n + 1) / 2 < it.length) ++n;
      if (sw_on(s_names))
        out(" " + ed::I(n, 5) + " BY " + ed::I(n, 5) + " MATRIX - LOWER TRIANGLE PRINTED");
      form keep = form_;
      if (form_ == form::binary) form_ = form::listing;
      int k = 1;
      for (int r = 1; r <= n; ++r) {
        std::vector<real> v;
        for (int c = 1; c <= r; ++c) v.push_back(data_store::get(it.slot, k++));
        row(v);
      }
      form_ = keep;
      continue;
    }
    if (sw_on(s_names)) out(" " + name24 + " : " + ed::I(it.length, 10));
    if ((it.type == 5 || it.type == 6) && form_ != form::user_format && form_ != form::binary) {
      std::string line = " ";
      int on_line = 0;
      for (int i = 1; i <= it.length; ++i) {
        line += slot_text(data_store::get(it.slot, i)).substr(0, 8);
        if (++on_line == 9) {
          out(line);
          line = " ";
          on_line = 0;
        }
      }
      if (on_line > 0) out(line);
      continue;
    }
    int first = it.length == 1 ? 1 : beg_;
    int last = std::min(end_, it.length);
    if (last < first) {
      print_line(" ...ERROR..REQUESTED RANGE EXCEEDS VARIABLE LENGTH");
      continue;
    }
    std::vector<real> v;
    for (int t = first; t <= last; ++t) v.push_back(data_store::get(it.slot, t));
    form keep = form_;
    if (form_ == form::separated) form_ = form::listing;
    row(v);
    form_ = keep;
  }
  return true;
}

bool write_command::write_by_observation() {
  if (sw_on(s_names)) {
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
    for (auto& l : lines) out(l);
  }
  const bool skips = on(OSCOM.OSKIP) || on(OSCOM.OSMPL);
  for (int t = beg_; t <= end_; ++t) {
    if (skips && data_store::skip_flag(t) > 0) continue;
    std::vector<real> v;
    for (const auto& it : items_) v.push_back(t <= it.length ? data_store::get(it.slot, t) : XLSCOM.XMISS);
    row(v);
  }
  return true;
}

bool write_command::write_dif() {
  dif_write_request req;
  for (const auto& it : items_) req.names.push_back(it.name);
  req.last_obs = end_;
  const bool skips = on(OSCOM.OSKIP) || on(OSCOM.OSMPL);
  for (int t = beg_; t <= end_; ++t)
    if (!(skips && data_store::skip_flag(t) > 0)) req.observations.push_back(t);
  req.skiprows = iopt(i_skiprows);
  req.skipcols = iopt(i_skipcols);
  req.names_row = sw_on(s_names);
  req.value = [this](int v, int t) {
    const auto& it = items_[static_cast<std::size_t>(v)];
    return t <= it.length ? data_store::get(it.slot, t) : XLSCOM.XMISS;
  };
  return dif_write([this](std::string_view s) {
           out(std::string(s));
           return 0;
         },
                   req) == 0;
}

bool write_command::write_vosket() {
  std::string folder(trimmed(text_of(SCNCOM.VBRAK)));
  const bool binary = sw_on(s_binary) || sw_on(s_sbinary);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (const auto& it : items_) {
    if (it.result > 0) continue;
    std::optional<std::string> p = edf_path(folder, it.name);
    if (!p) {
      print_line(" ...ERROR..INVALID VARIABLE NAME FOR A DATA FILE: " + it.name);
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
    h.dump = name_opt(0) == "DUMP";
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
    for (int i = 1; i <= it.length; ++i) vals.push_back(data_store::get(it.slot, i));
    rt::open_options o;
    o.form = binary ? rt::file_form::unformatted : rt::file_form::formatted;
    rt::close(IOCOM.L88);
    std::remove(p->c_str());
    if (rt::open(IOCOM.L88, *p, o) != 0 || edf_write(IOCOM.L88, binary, h, vals) != 0) {
      rt::close(IOCOM.L88);
      print_line(" ...ERROR..CANNOT WRITE DATA FILE " + *p);
      return false;
    }
    rt::close(IOCOM.L88);
  }
  return true;
}

void write_command::finish() {
  if (named_) {
    rt::close(IOCOM.L88);
    if (sw_on(s_crypt)) {
      // The plain text was written in the private folder; only the
      // encrypted copy reaches the user's folder.
      bool armour = false;
      std::string phrase = crypt_phrase();
      gpg_result g = gpg_encrypt(plain_path_, gpg_encrypted_name(target_path_, armour), phrase, armour);
      std::remove(plain_path_.c_str());
      if (!g.ok()) {
        print_line(" ...ERROR..FILE NOT ENCRYPTED: " + target_path_);
        OCOM.ODONT = T_;
        set_err(command_ * 1000 + 16);
      }
    }
  } else if (unit_ != 0 && sw_on(s_close)) {
    rt::close(unit_);
  }
}

void write_command::run() {
  print_ = command_ != 5;
  trace_if(print_ ? "PRINTX" : "WRITEX");
  if (SCNCOM.NFPAR > 1) {
    print_line(" ...ERROR..SYNTAX ERROR IN SPECIFYING WRITE UNIT OR PARENTHESES");
    return;
  }
  OPTCOM.NSW = 26;
  OPTCOM.NINT = 12;
  OPTCOM.NREAL = 0;
  OPTCOM.NNAME = 2;
  for (auto& l : OPTCOM.LOPT) l = F_;
  for (auto& i : OPTCOM.IOPT) i = 0;
  for (int k = 0; k < 2; ++k) set_text(OPTCOM.NOPT[k], "");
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
  if (fname.find(".DIF") != std::string::npos || fname.find(".dif") != std::string::npos ||
      fname.find(".Dif") != std::string::npos)
    sw_set(s_dif, true);
  if (SCNCOM.NOPS > 0) {
    OPTION(write_options);
    if (on(OCOM.ODONT)) return;
  }
  if (sw_on(s_db)) sw_set(s_vov, true);
  if (sw_on(s_ascii)) sw_set(s_byvar, true);
  if (!print_ && window_mode(MACOM.MOS)) sw_set(s_byvar, false);
  if (sw_on(s_vov)) {
    print_line(" ...ERROR..ONE-VARIABLE DATA BANKS ARE NOT AVAILABLE IN THIS BUILD");
    OCOM.ODONT = T_;
    return;
  }
  // Items.
  for (int k = SCNCOM.NFPAR + 1; k <= SCNCOM.NF; ++k) {
    std::int32_t ref = VLIST(k);
    item_ref it;
    if (ref < 0 && ref > -9000) {
      it.result = -ref;
      items_.push_back(it);
      continue;
    }
    if (ref <= 0 || ref > DATCOM.NVARS) continue;
    it.slot = ref;
    it.name = std::string(trimmed(vname_of(ref)));
    if (!data_store::has_storage(ref) || data_store::length_of(ref) == 0) {
      print_line(" ...ERROR..THERE IS NO DATA ON VARIABLE " + it.name.substr(0, 8));
      return;
    }
    it.type = data_store::type_of(ref);
    it.length = data_store::length_of(ref);
    it.columns = data_store::columns_of(ref);
    items_.push_back(it);
  }
  if (sw_on(s_all)) {
    items_.clear();
    for (std::int32_t s = 1; s <= DATCOM.NVARS; ++s) {
      if (VNAME(s)[0] == ' ' || !data_store::has_storage(s)) continue;
      item_ref it;
      it.slot = s;
      it.name = std::string(trimmed(vname_of(s)));
      it.type = data_store::type_of(s);
      it.length = data_store::length_of(s);
      it.columns = data_store::columns_of(s);
      items_.push_back(it);
    }
  }
  // Form.
  std::string f = name_opt(0);
  for (char& c : f) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (f == "********") {
    fmt_ = data_store::current_format();
    if (fmt_.empty()) {
      print_line(" ...ERROR..BAD FORMAT OR MAY PRINT MORE THAN 130 COLUMNS");
      print_line("  NO FORMAT SUPPLIED WITH FORMAT COMMAND");
      return;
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
  // Range.
  beg_ = iopt(i_beg);
  end_ = iopt(i_end);
  if (sw_on(s_eof) || sw_on(s_all)) iopt(i_obs) = 999999999;
  if (iopt(i_obs) >= 1) {
    long long e = static_cast<long long>(beg_) + iopt(i_obs) - 1;
    end_ = e > 999999999 ? 999999999 : static_cast<int>(e);
  }
  int longest = 0;
  for (const auto& it : items_) {
    if (it.result > 0) {
      sw_set(s_byvar, true);
      continue;
    }
    longest = std::max(longest, it.length);
    if (it.columns > 1 || it.type != 1 || it.length < end_ || it.length < beg_) sw_set(s_byvar, true);
  }
  if (end_ <= 0) end_ = longest;
  if (!items_.empty() && end_ < beg_) {
    print_line(" ...ERROR..BEG AND END OBSERVATIONS INCONSISTENT" + ed::I(beg_, 10) + ed::I(end_, 10));
    return;
  }
  end_ = std::min(end_, longest);

  // Destination.
  if (sw_on(s_vosket)) {
    write_vosket();
    return;
  }
  if (SCNCOM.NFPAR > 0 && SCNCOM.INPAR == IOCOM.L88) {
    target_path_ = fname;
    plain_path_ = fname;
    if (sw_on(s_crypt)) {
      if (crypt_phrase().empty()) {
        print_line(" ...ERROR..NO PASS PHRASE SET (SET CRYPT)");
        OCOM.ODONT = T_;
        set_err(command_ * 1000 + 16);
        return;
      }
      plain_path_ = private_temp_file("write_plain");
      std::remove(plain_path_.c_str());
    }
    rt::open_options o;
    o.form = sw_on(s_binary) || sw_on(s_sbinary) ? rt::file_form::unformatted : rt::file_form::formatted;
    o.position = sw_on(s_append) ? rt::file_position::append : rt::file_position::asis;
    rt::close(IOCOM.L88);
    if (rt::open(IOCOM.L88, plain_path_, o) != 0) {
      print_line(" ...WARNING..FILE IN USE:" + fname);
      set_err(3001);
      return;
    }
    if (sw_on(s_crypt)) std::filesystem::permissions(plain_path_, std::filesystem::perms::owner_read |
                                                                  std::filesystem::perms::owner_write);
    named_ = true;
    unit_ = IOCOM.L88;
  } else {
    unit_ = iopt(i_unit) == IOCOM.L66 ? 0 : iopt(i_unit);
  }
  if (unit_ != 0 && (unit_ == 92 || unit_ == 93 || unit_ == 98)) {
    print_line(" ...ERROR..UNIT" + ed::I(unit_, 2) + " IS RESERVED FOR INTERNAL USE");
    return;
  }
  if (unit_ != 0 && sw_on(s_rewind) && !(named_ && sw_on(s_append))) {
    rt::rewind(unit_);
  }
  if (sw_on(s_newline)) out("0");
  else if (sw_on(s_newsheet)) out(":");
  else if (sw_on(s_newpage)) out("1");

  if (items_.empty()) {
    if (form_ == form::user_format) {
      std::string line;
      rt::write(line, fmt_, {});
      out(line);
    }
  } else if (sw_on(s_dif)) {
    write_dif();
  } else if (sw_on(s_byvar)) {
    write_by_variable();
  } else {
    write_by_observation();
  }
  if (unit_ != 0 && sw_on(s_eof)) rt::endfile(unit_);
  finish();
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
    item_ref it;
    it.slot = s;
    it.name = std::string(trimmed(vname_of(s)));
    it.type = data_store::type_of(s);
    it.length = data_store::length_of(s);
    it.columns = data_store::columns_of(s);
    if (it.columns > 1 || it.type != 1 || it.length < end) OPTCOM.LOPT[s_byvar] = T_;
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
  write_command c(INPCOM.IKOD == 4 || INPCOM.IKOD == 51 ? INPCOM.IKOD : 5);
  c.run();
}

}  // namespace vk

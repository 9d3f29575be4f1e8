// READ: brings series and matrices into the variable table from the lines
// after the command, numbered units, named, remote or encrypted files, DIF
// files and the engine's per-variable data files.
//
// Series are read straight into storage: a new variable is created before
// its values are read, an existing one is written in place with its old
// values of the range kept aside, and an open-ended read of new names lays
// its columns out in the free work array and turns them into variables once
// the end is known. A failing READ removes only the variables it created
// (giving their storage back) and puts back the old values of the others,
// so data that existed before it are never changed. Reads that cannot take
// those routes (no room for the new series, a name listed twice, DIF files)
// keep the values in buffers and store them when the read has succeeded.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <span>

#include "engine/core/edit_format.hpp"
#include "engine/core/large_pages.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_bank.hpp"
#include "engine/dataio/data_commands.hpp"
#include "engine/dataio/data_options.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/dataio/dif_file.hpp"
#include "engine/dataio/engine_data_file.hpp"
#include "engine/dataio/gpg_crypt.hpp"
#include "engine/dataio/read_values.hpp"
#include "engine/dataio/remote_fetch.hpp"
#include "engine/dataio/sample_check.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/private_temp.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/web_mode.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"
#include "engine/runtime/work_folder.hpp"
#include "engine/session/options.hpp"
#include "engine/session/record_reader.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

using namespace data_options;

constexpr int max_listed = 10000;

// Values of an open-ended read's column after which the column goes on in
// large pages: 16 large pages of 2 MB, so the one that holds the column's
// end adds at most a sixteenth to what the column takes.
constexpr int large_column_words = static_cast<int>((std::int64_t{32} << 20) / sizeof(real));

std::string name8(const std::string& n) {
  std::string s = n.substr(0, 8);
  s.resize(8, ' ');
  return s;
}

// The note on the current format: its 8-character words, seven to a line,
// further lines indented by 19 blanks.
void format_note() {
  const std::vector<std::string> words = data_store::format_words();
  std::string line = " ...NOTE..READ USES FORMAT:";
  for (std::size_t i = 0; i < words.size() || i == 0; ++i) {
    if (i > 0 && i % 7 == 0) {
      print_line(std::string(trimmed(line)));
      line.assign(19, ' ');
    }
    if (i < words.size()) line += words[i];
  }
  print_line(std::string(trimmed(line)));
}

struct fetch_state {
  int n = 0;
};
run_record<fetch_state> fetches;
int& fetch_count() { return fetches.n; }

// One listed target of the command.
struct target {
  std::string name;
  std::int32_t slot = 0;     // 0 while not in the table
  bool existed = false;      // had storage before this READ
  bool created = false;      // entered into the table by this READ
  std::vector<real> values;  // buffered reads: observations 1..n (index t-1)
  // Reads into storage: observation t is word at + t * step.
  std::int64_t at = 0, step = 1;
  int filled = 0;           // laid-out column: last observation written
  std::vector<real> saved;  // existing variable: its old values first..last
};

// How a series read keeps its values until it has succeeded.
enum class series_route { buffered, in_place, laid_out };

class read_command {
 public:
  void run();

 private:
  bool fail(const std::string& line, int code);
  bool no_room(int count, std::int64_t length);
  void finish_common();
  void note_data_left(int last_read);
  bool open_source();
  bool names_header(bool& end_of_file);
  bool collect_listed();
  void add_name(const std::string& name);
  bool read_series();
  bool read_matrix();
  bool read_dif();
  bool read_vosket_files();
  bool store_series(int first, int last);
  series_route choose_route(int max_obs) const;
  bool prepare_in_place();
  void restore_saved();
  bool settle_laid_out(std::int64_t base, std::int64_t stride);
  void delete_created();
  void sample_after(int last);
  real current(const target& t, int obs) const;

  // Any FORMAT value but FREE (the word alone included) asks for the
  // current format.
  static bool format_asked() {
    std::string_view fv = trimmed(text_of(OPTCOM.NOPT[n_format]));
    return !fv.empty() && fv != "FREE";
  }

  std::vector<target> targets_;
  int unit_ = 5;
  bool terminal_ = false;
  bool opened_file_ = false;
  std::string temp_plain_;  // decrypted or fetched copy, removed at the end
  std::string folder_;      // VOSKET folder
  int first_ = 1, last_ = 0;
  int colb_ = 1, cole_ = 1;  // columns a matrix read fills
  bool open_end_ = false;
  bool sample_range_ = false;  // the range is the sample's (no BEG, END or OBS)
  std::int32_t nvars_before_ = 0;
};

// New variables of this many elements each that the work array cannot hold
// end the read with the memory message before any buffer is sized for them.
bool read_command::no_room(int count, std::int64_t length) {
  const std::int64_t need =
      static_cast<std::int64_t>(count) * (std::max<std::int64_t>(length, 1) + 4);
  if (count <= 0 || ADDCOM.MAXADD - ADDCOM.LASADD >= need) return false;
  ADDCOM.NEED = ADDCOM.LASADD + need;
  NOCORE();
  fail("", 3011);
  return true;
}

bool read_command::fail(const std::string& line, int code) {
  if (!line.empty()) print_line(line);
  OCOM.ODONT = T_;
  set_err(code);
  if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
  delete_created();
  return false;
}

void read_command::delete_created() {
  // Latest first, so that storage at the end of the work array is given
  // back in full.
  for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
    target& t = *it;
    if (!t.created || t.slot <= 0) continue;
    if (data_store::has_storage(t.slot)) {
      data_store::remove(t.slot);
    } else if (!trimmed(vname_of(t.slot)).empty()) {
      set_text(VNAME(t.slot), name_len, "");
      DATCOM.NDL += 1;
    }
    t.slot = 0;
    t.created = false;
  }
}

real read_command::current(const target& t, int obs) const {
  if (obs >= 1 && obs <= static_cast<int>(t.values.size()))
    return t.values[static_cast<std::size_t>(obs - 1)];
  return XLSCOM.XMISS;
}

void read_command::add_name(const std::string& name) {
  target t;
  t.name = name;
  int k = NAMLOC(name);
  if (k > 0) {
    t.slot = k;
    t.existed = data_store::has_storage(k);
    if (t.existed && on(OCOM.OPUT))
      print_line(" ...WARNING..VARIABLE:" + name8(name) + " CURRENTLY EXISTS");
  }
  targets_.push_back(std::move(t));
}

bool read_command::collect_listed() {
  for (int k = SCNCOM.NFPAR + 1; k <= SCNCOM.NF; ++k) {
    std::int32_t ref = VLIST(k);
    if (ref <= 0 || ref > DATCOM.NVARS) continue;
    target t;
    t.slot = ref;
    t.name = std::string(trimmed(vname_of(ref)));
    t.existed = data_store::has_storage(ref);
    t.created = !t.existed && ref > nvars_before_ - SCNCOM.NEWV;
    targets_.push_back(std::move(t));
  }
  if (static_cast<int>(targets_.size()) > max_listed)
    return fail(" ...ERROR..READ COMMAND ALLOWS ONLY" + ed::I(max_listed, 6) + " VARIABLES", 3006);
  return true;
}

bool read_command::open_source() {
  std::string name(trimmed(text_of(SCNCOM.VBRAK)));
  if (sw_on(s_vosket)) {
    folder_ = name;
    sw_set(s_byvar, true);
    return true;
  }
  if (!sw_on(s_dif) &&
      (name.find(".DIF") != std::string::npos || name.find(".dif") != std::string::npos ||
       name.find(".Dif") != std::string::npos))
    sw_set(s_dif, true);
  std::string path = name;
  // Messages quote a remote name without its login.
  if (is_remote_name(name)) name = remote_address(parse_remote_name(name));
  if (is_remote_name(path)) {
    // A web client never makes the server fetch from the network.
    if (web_request_active())
      return fail(" ...ERROR..REMOTE FILES NOT AVAILABLE FROM WWW",
                  INPCOM.IKOD * 1000 + web_refusal_code);
    const std::string& dir = private_temp_dir();
    if (dir.empty()) return fail(" ...ERROR..NO PRIVATE TEMPORARY FOLDER", 3017);
    std::string dest = private_temp_file("fetch_" + std::to_string(++fetch_count()));
    std::remove(dest.c_str());
    fetch_result r = fetch_remote(path, dest);
    if (!r.ok) return fail(" ...ERROR..REMOTE FILE NOT FETCHED: " + r.message, 3017);
    temp_plain_ = dest;
    path = dest;
  }
  if (sw_on(s_crypt)) {
    if (crypt_phrase().empty()) return fail(" ...ERROR..NO PASS PHRASE SET (SET CRYPT)", 3016);
    std::string dest = private_temp_file("plain_" + std::to_string(++fetch_count()));
    std::remove(dest.c_str());
    gpg_result g = gpg_decrypt(path, dest, crypt_phrase());
    if (!temp_plain_.empty()) std::remove(temp_plain_.c_str());
    temp_plain_.clear();
    if (!g.ok()) return fail(" ...ERROR..FILE CANNOT BE DECRYPTED: " + name, 3016);
    temp_plain_ = dest;
    path = dest;
  }
  if (!std::filesystem::exists(rt::in_work_folder(path))) {
    print_line(" ...WARNING..FILE DOES NOT EXIST:" + name);
    set_err(3001);
    OCOM.ODONT = T_;
    return false;
  }
  rt::open_options o;
  o.status = rt::file_status::old_file;
  o.action = rt::file_action::read;
  o.form =
      sw_on(s_binary) || sw_on(s_sbinary) ? rt::file_form::unformatted : rt::file_form::formatted;
  rt::close(IOCOM.L88);
  if (rt::open(IOCOM.L88, path, o) != 0) {
    print_line(" ...WARNING..FILE IN USE:" + name);
    set_err(3001);
    OCOM.ODONT = T_;
    return false;
  }
  opened_file_ = true;
  unit_ = IOCOM.L88;
  return true;
}

bool read_command::names_header(bool& end_of_file) {
  end_of_file = false;
  for (;;) {
    std::string line;
    int rc = rt::read_record(unit_, line);
    if (rc != 0) {
      end_of_file = true;
      return true;
    }
    if (on(OCOM.OPUT)) print_line(std::string(" ").append(line.substr(0, 129)));
    names_line n = parse_names_line(line);
    if (n.bad_count) return fail(" ...ERROR..INCOMPATIBLE OPTIONS  ", 3003);
    if (n.nobs > 0) iopt(i_obs) = n.nobs;
    if (n.cols > 0) iopt(i_cols) = n.cols;
    for (const auto& nm : n.names) {
      if (!data_store::valid_name(nm))
        return fail(" ...ERROR..INVALID VARIABLE NAME IN NAMES LINE: " + nm, 3006);
      add_name(nm);
    }
    if (static_cast<int>(targets_.size()) > max_listed)
      return fail(" ...ERROR..READ COMMAND ALLOWS ONLY" + ed::I(max_listed, 6) + " VARIABLES",
                  3006);
    if (!n.continued) return true;
  }
}

void read_command::sample_after(int last) {
  if (DATCOM.IEND > 0) return;
  if (DATCOM.IBEG < 1) DATCOM.IBEG = 1;
  DATCOM.IEND = last;
  DATCOM.NOBS = std::max(DATCOM.NOBS, last);
  if (on(OCOM.OPUT)) {
    print_line("");
    print_line(" ...NOTE..SAMPLE RANGE IS NOW SET TO:" + ed::I(DATCOM.IBEG, 10) +
               ed::I(DATCOM.IEND, 10));
  }
}

bool read_command::store_series(int first, int last) {
  // Every new variable is made before any value is stored, so that a
  // variable that cannot be made leaves the existing ones untouched.
  for (auto& t : targets_) {
    if (t.existed) continue;
    int type = !t.name.empty() && t.name[0] == '$' ? 6 : 1;
    std::int32_t slot = data_store::create(t.name, type, last, 1, t.slot);
    if (slot <= 0) return fail("", 3011);
    t.slot = slot;
    t.created = true;
  }
  for (auto& t : targets_) {
    int length = t.existed ? data_store::length_of(t.slot) : last;
    // Observations first..last come from the buffer (missing beyond its
    // end); a new variable has missing values outside them.
    const int lo = std::max(first, 1), hi = std::min(last, length);
    if (!t.existed) {
      for (int obs = 1; obs < lo && obs <= length; ++obs)
        data_store::set(t.slot, obs, XLSCOM.XMISS);
      for (int obs = std::max(hi + 1, 1); obs <= length; ++obs)
        data_store::set(t.slot, obs, XLSCOM.XMISS);
    }
    const int have = std::min(hi, static_cast<int>(t.values.size()));
    if (have >= lo) data_store::set_range(t.slot, lo, t.values.data() + (lo - 1), have - lo + 1);
    for (int obs = std::max(have + 1, lo); obs <= hi; ++obs)
      data_store::set(t.slot, obs, XLSCOM.XMISS);
    // The buffer is not needed any more.
    std::vector<real>().swap(t.values);
  }
  return true;
}

series_route read_command::choose_route(int max_obs) const {
  // A name listed twice shares one variable: buffers keep the two apart.
  for (std::size_t i = 0; i < targets_.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (targets_[i].name == targets_[j].name ||
          (targets_[i].slot > 0 && targets_[i].slot == targets_[j].slot))
        return series_route::buffered;
  const int nv = static_cast<int>(targets_.size());
  if (open_end_) {
    // Only new names reach an open end (an existing one closes the range).
    if (max_obs <= 0 || static_cast<std::int64_t>(DATCOM.NVARS) + nv > DATCOM.MAXVAR)
      return series_route::buffered;
    for (const auto& t : targets_)
      if (t.existed) return series_route::buffered;
    return series_route::laid_out;
  }
  // In place, an existing variable takes every observation of the range
  // in its own storage: one shorter than the range (a variable of length 0
  // does not close it) goes through the buffers, which store only within
  // its length.
  int fresh = 0;
  for (const auto& t : targets_) {
    if (!t.existed)
      ++fresh;
    else if (data_store::length_of(t.slot) < last_)
      return series_route::buffered;
  }
  return data_store::room_for(fresh, last_) ? series_route::in_place : series_route::buffered;
}

bool read_command::prepare_in_place() {
  for (auto& t : targets_) {
    if (t.existed) continue;
    int type = !t.name.empty() && t.name[0] == '$' ? 6 : 1;
    std::int32_t slot = data_store::create(t.name, type, last_, 1, t.slot);
    if (slot <= 0) return fail("", 3011);
    t.slot = slot;
    t.created = true;
  }
  for (auto& t : targets_) {
    if (t.existed) {
      const data_store::element_words e = data_store::locate(t.slot, first_, last_);
      t.step = e.spacing;
      t.at = e.first_word - first_ * t.step;
      t.saved.resize(static_cast<std::size_t>(last_ - first_ + 1));
      for (int obs = first_; obs <= last_; ++obs)
        t.saved[static_cast<std::size_t>(obs - first_)] = WK(t.at + obs * t.step);
    } else {
      // A new variable starts missing throughout.
      const data_store::element_words e = data_store::locate(t.slot, 1, last_);
      t.step = e.spacing;
      t.at = e.first_word - t.step;
      for (int obs = 1; obs <= last_; ++obs) WK(t.at + obs * t.step) = XLSCOM.XMISS;
    }
  }
  return true;
}

void read_command::restore_saved() {
  for (auto& t : targets_) {
    if (!t.existed || t.saved.empty()) continue;
    for (int obs = first_; obs <= last_; ++obs)
      WK(t.at + obs * t.step) = t.saved[static_cast<std::size_t>(obs - first_)];
    std::vector<real>().swap(t.saved);
  }
}

bool read_command::settle_laid_out(std::int64_t base, std::int64_t stride) {
  // Column k lies at base + k * stride; the variable made from it is placed
  // at or below that (at the end of the used storage, or in a free slot),
  // never over a later column. Its values pass through one column of memory
  // because making the variable fills its storage, and the column's words
  // above the used storage are then given back.
  std::vector<real> column;
  column.reserve(static_cast<std::size_t>(std::max(last_ - first_ + 1, 0)));
  for (std::size_t k = 0; k < targets_.size(); ++k) {
    target& t = targets_[k];
    const int have = std::min(last_, t.filled);
    column.clear();
    for (int obs = first_; obs <= have; ++obs) column.push_back(WK(t.at + obs));
    int type = !t.name.empty() && t.name[0] == '$' ? 6 : 1;
    std::int32_t slot = data_store::create(t.name, type, last_, 1, t.slot);
    if (slot <= 0) return fail("", 3011);
    t.slot = slot;
    t.created = true;
    const data_store::element_words e = data_store::locate(slot, 1, last_);
    std::int64_t w = e.first_word;
    for (int obs = 1; obs <= last_; ++obs, w += e.spacing)
      WK(w) = obs >= first_ && obs <= have ? column[static_cast<std::size_t>(obs - first_)]
                                           : XLSCOM.XMISS;
    const std::int64_t col = base + static_cast<std::int64_t>(k) * stride;
    data_store::release_free_words(col, col + stride - 1);
  }
  return true;
}

bool read_command::read_series() {
  const int nv = static_cast<int>(targets_.size());
  const int max_obs = data_store::max_observations(nv);
  const series_route route = choose_route(max_obs);
  // Free words where an open-ended read lays out its columns.
  const std::int64_t base = ADDCOM.LASADD + 1;
  const std::int64_t stride = static_cast<std::int64_t>(max_obs) + 4;
  series_request req;
  req.unit = unit_;
  req.terminal = terminal_;
  for (auto& t : targets_) req.names.push_back(t.name);
  req.first = first_;
  req.last = last_;
  req.open_end = open_end_;
  req.max_obs = max_obs;
  req.charvars = iopt(i_charvars);
  req.reenter = terminal_ && on(OSCOM.OTALK);
  req.print = [](const std::string& line) { print_line(line); };
  // FORMAT selects the current format when one exists; without one the
  // series are read in free form.
  std::string fmt = data_store::current_format();
  if (format_asked() && !fmt.empty()) {
    req.form = read_form::formatted;
    req.format = fmt;
  } else if (sw_on(s_binary)) {
    req.form = read_form::unformatted;
  }
  if (on(OSCOM.OSKIP) || on(OSCOM.OSMPL) || on(OSCOM.OSMISS)) req.skip_flag = data_store::skip_flag;
  if (route == series_route::buffered) {
    int fresh = 0;
    for (const auto& t : targets_)
      if (!t.existed) ++fresh;
    if (!open_end_ && no_room(fresh, last_)) return false;
    // Buffers start from the current values (nulls and skipped
    // observations keep them).
    int top = open_end_ ? 0 : last_;
    for (auto& t : targets_) {
      int len = t.existed ? data_store::length_of(t.slot) : 0;
      t.values.assign(static_cast<std::size_t>(std::max(top, len)), XLSCOM.XMISS);
      for (int obs = 1; obs <= len; ++obs)
        t.values[static_cast<std::size_t>(obs - 1)] = data_store::get(t.slot, obs);
    }
  } else if (route == series_route::in_place) {
    if (!prepare_in_place()) return false;
  } else {
    for (std::size_t k = 0; k < targets_.size(); ++k) {
      // Element t of column k at at + t, as in a variable's storage.
      targets_[k].at = base + static_cast<std::int64_t>(k) * stride + 3;
      targets_[k].filled = first_ - 1;
    }
  }
  if (route == series_route::buffered) {
    req.get = [this](int v, int obs) {
      return current(targets_[static_cast<std::size_t>(v)], obs);
    };
    req.set = [this](int v, int obs, real x) {
      auto& vals = targets_[static_cast<std::size_t>(v)].values;
      if (obs == static_cast<int>(vals.size()) + 1) {
        vals.push_back(x);
        return;
      }
      if (obs > static_cast<int>(vals.size()))
        vals.resize(static_cast<std::size_t>(obs), XLSCOM.XMISS);
      vals[static_cast<std::size_t>(obs - 1)] = x;
    };
  } else if (route == series_route::in_place) {
    req.get = [this](int v, int obs) {
      const target& t = targets_[static_cast<std::size_t>(v)];
      return obs >= first_ && obs <= last_ ? WK(t.at + obs * t.step) : XLSCOM.XMISS;
    };
    req.set = [this](int v, int obs, real x) {
      const target& t = targets_[static_cast<std::size_t>(v)];
      if (obs >= first_ && obs <= last_) WK(t.at + obs * t.step) = x;
    };
    req.set_row = [this](int obs, std::span<const real> row) {
      if (obs < first_ || obs > last_) return;
      for (std::size_t v = 0; v < row.size(); ++v)
        WK(targets_[v].at + obs * targets_[v].step) = row[v];
    };
  } else {
    req.get = [this](int v, int obs) {
      const target& t = targets_[static_cast<std::size_t>(v)];
      return obs >= first_ && obs <= t.filled ? WK(t.at + obs) : XLSCOM.XMISS;
    };
    req.set = [this, max_obs](int v, int obs, real x) {
      target& t = targets_[static_cast<std::size_t>(v)];
      if (obs < first_ || obs > max_obs) return;
      // Observations skipped on the way are missing.
      for (int u = t.filled + 1; u < obs; ++u) WK(t.at + u) = XLSCOM.XMISS;
      t.filled = std::max(t.filled, obs);
      WK(t.at + obs) = x;
    };
    // The columns are far apart: each takes small pages until it holds
    // enough values that rounding its end up to a large page costs little.
    advise_small_pages(&WK(base), static_cast<std::size_t>(nv * stride) * sizeof(real));
    const std::int64_t large_from = std::int64_t{first_} + large_column_words;
    req.set_row = [this, max_obs, base, nv, stride, large_from](int obs,
                                                                std::span<const real> row) {
      if (obs < first_ || obs > max_obs) return;
      if (obs == large_from)
        advise_large_pages(&WK(base), static_cast<std::size_t>(nv * stride) * sizeof(real));
      for (std::size_t v = 0; v < row.size(); ++v) {
        target& t = targets_[v];
        for (int u = t.filled + 1; u < obs; ++u) WK(t.at + u) = XLSCOM.XMISS;
        t.filled = std::max(t.filled, obs);
        WK(t.at + obs) = row[v];
      }
    };
  }
  if (!open_end_ && on(OCOM.OPUT)) {
    print_line(" ...NOTE.." + ed::I(nv, 5) + " VARIABLES AND " + ed::I(last_ - first_ + 1, 8) +
               " OBSERVATIONS STARTING AT OBS" + ed::I(first_, 8));
    print_line("");
  }
  read_outcome o;
  try {
    o = sw_on(s_byvar) ? read_by_variable(req) : read_by_observation(req);
  } catch (...) {
    // Whatever ends the run on the way, the old values go back first.
    restore_saved();
    throw;
  }
  bool ok = o.end != read_end::no_data && o.end != read_end::memory;
  if (!ok) {
    restore_saved();
    fail("", o.end == read_end::no_data ? 3013 : 3011);
  } else {
    if (open_end_) {
      last_ = o.last_read;
      TEMCOM.at(24) = static_cast<real>(last_ - first_ + 1);
    }
    if (route == series_route::buffered)
      ok = store_series(first_, last_);
    else if (route == series_route::laid_out)
      ok = settle_laid_out(base, stride);
  }
  if (route == series_route::laid_out) {
    data_store::release_free_words(base, base + nv * stride - 1);
    advise_large_pages(&WK(base), static_cast<std::size_t>(nv * stride) * sizeof(real));
  }
  for (auto& t : targets_) std::vector<real>().swap(t.saved);
  if (!ok) return false;
  if (sample_range_ && !terminal_ && !sw_on(s_byvar) && req.form != read_form::unformatted)
    note_data_left(o.last_read);
  if (o.errors) {
    OCOM.ODONT = T_;
    set_err(3014);
  }
  return true;
}

bool read_command::read_matrix() {
  // Rows first_..last_ and columns colb_..cole_ are filled. A new matrix
  // has the range's rows and cole_ columns, all preset to missing; an
  // existing one keeps its shape and the elements outside the rows and
  // columns read.
  const bool tri = sw_on(s_symat) || sw_on(s_trimat);
  target& t = targets_.front();
  // An existing series listed for a matrix read is replaced by the matrix.
  const bool existing = t.existed && !tri && data_store::columns_of(t.slot) > 1;
  const int rows = last_ - first_ + 1;
  const int width = cole_ - colb_ + 1;
  const int mrows =
      existing ? data_store::length_of(t.slot) / std::max(data_store::columns_of(t.slot), 1) : rows;
  const int mcols = existing ? data_store::columns_of(t.slot) : tri ? rows : cole_;
  const std::int64_t n =
      tri ? std::int64_t{rows} * (std::int64_t{rows} + 1) / 2 : std::int64_t{mrows} * mcols;
  if (!existing && no_room(1, n)) return false;
  // An existing matrix keeps its shape: the rows and columns read must lie
  // inside it.
  if (existing && (last_ > mrows || cole_ > mcols))
    return fail(" ...ERROR..ROWS" + ed::I(first_, 7) + " TO" + ed::I(last_, 7) + " AND COLUMNS" +
                    ed::I(colb_, 7) + " TO" + ed::I(cole_, 7) + " ARE OUTSIDE THE" +
                    ed::I(mrows, 7) + " BY" + ed::I(mcols, 7) + " MATRIX " + t.name,
                3019);
  std::vector<real> vals(static_cast<std::size_t>(n), XLSCOM.XMISS);
  if (existing)
    for (std::int64_t i = 1; i <= n; ++i)
      vals[static_cast<std::size_t>(i - 1)] = data_store::get(t.slot, i);
  if (on(OCOM.OPUT)) {
    if (tri) print_line(" LOWER TRIANGLE OF MATRIX");
    print_line(" ...NOTE.." + ed::I(rows, 8) + " ROWS AND    " + ed::I(width, 8) +
               " COLUMNS, BEGINNING AT ROW" + ed::I(first_, 8));
  }
  const std::string fmt = format_asked() ? data_store::current_format() : std::string();
  if (format_asked() && fmt.empty()) return fail(" ...ERROR..NO FORMAT CURRENTLY EXISTS", 3012);
  const bool reenter = terminal_ && on(OSCOM.OTALK);
  // Items that a read leaves alone (null values, the rest after an end or
  // an error) keep this marker, which tells how far the read came.
  const real unread = static_cast<real>(std::numeric_limits<double>::quiet_NaN());
  auto read_into = [&](std::span<real> dst) {
    std::fill(dst.begin(), dst.end(), unread);
    const std::array<rt::item, 1> items{rt::item(dst)};
    if (sw_on(s_binary) && !terminal_) return rt::read_unformatted(unit_, items);
    if (terminal_) {
      std::string line;
      int rc = rt::read_record(unit_, line);
      if (rc != 0) return rc;
      std::size_t b = line.find_first_not_of(' ');
      if (b != std::string::npos &&
          (line.compare(b, 4, "$END") == 0 || line.compare(b, 4, "$end") == 0))
        return static_cast<int>(rt::io_end);
      return fmt.empty() ? rt::read_list(line, items)
                         : READIT_format_line(line, fmt, DATCOM.LFMT, items);
    }
    return fmt.empty() ? rt::read_list(unit_, items) : rt::read(unit_, fmt, items);
  };
  auto reached = [&](std::span<const real> got) {
    std::size_t k = 0;
    while (k < got.size() && !isnan(got[k])) ++k;
    return k;
  };
  bool errors = false;
  if (tri) {
    std::vector<real> packed(static_cast<std::size_t>(n));
    int rc = read_into(std::span<real>(packed));
    if (rc == rt::io_end && reached(packed) == 0) return fail(" ...ERROR..NO DATA FOUND", 3013);
    if (rc == rt::io_end) {
      print_line(" ...ERROR..LESS DATA FOUND THAN EXPECTED..MISSING VALUES USED");
      errors = true;
    } else if (rc != 0) {
      print_line(" ...ERROR..READ ERROR IN LOWER TRIANGLE OF MATRIX");
      errors = true;
    }
    for (std::int64_t i = 0; i < n; ++i)
      if (!isnan(packed[static_cast<std::size_t>(i)]))
        vals[static_cast<std::size_t>(i)] = packed[static_cast<std::size_t>(i)];
  } else {
    std::vector<real> row(static_cast<std::size_t>(width));
    int errors_in_a_row = 0;
    for (int r = first_; r <= last_; ++r) {
      int rc = read_into(std::span<real>(row));
      errors_in_a_row = rc == 0 || rc == rt::io_end ? 0 : errors_in_a_row + 1;
      if (errors_in_a_row > max_errors_in_a_row) {
        // The rows not reached keep their values, as after short data.
        print_line(stopped_by_errors_message());
        errors = true;
        break;
      }
      if (rc == rt::io_end) {
        if (r == first_) return fail(" ...ERROR..NO DATA FOUND", 3013);
        print_line(" ...ERROR..LESS DATA FOUND THAN EXPECTED..MISSING VALUES USED");
        errors = true;
        break;
      }
      const int at_row = existing ? r : r - first_ + 1;
      if (rc != 0) {
        const int col = colb_ + static_cast<int>(std::min(reached(row), row.size() - 1));
        if (reenter) {
          print_line(" ...ERROR..READ ERROR IN ROW" + ed::I(r, 7) + " COLUMN" + ed::I(col, 7));
          print_line(" ...WARNING..RE-ENTER ALL DATA FOR ROW" + ed::I(r, 4));
          print_line("");
          --r;
          continue;
        }
        print_line(" ...ERROR..READ ERROR IN ROW" + ed::I(r, 7) + " COLUMN" + ed::I(col, 7) +
                   "; ITS VALUES ARE SET MISSING");
        errors = true;
        std::fill(row.begin(), row.end(), XLSCOM.XMISS);
      }
      for (int c = colb_; c <= cole_; ++c) {
        const real x = row[static_cast<std::size_t>(c - colb_)];
        if (!isnan(x))
          vals[static_cast<std::size_t>(static_cast<std::int64_t>(c - 1) * mrows + at_row - 1)] = x;
      }
    }
  }
  if (existing) {
    for (std::int64_t i = 1; i <= n; ++i)
      data_store::set(t.slot, i, vals[static_cast<std::size_t>(i - 1)]);
  } else {
    int type = sw_on(s_symat) ? 3 : sw_on(s_trimat) ? 4 : 2;
    std::int32_t slot = data_store::create(t.name, type, n, mcols, t.slot);
    if (slot <= 0) return fail(" ...ERROR..INSUFFICIENT MEMORY TO ENTER MATRIX", 3011);
    t.slot = slot;
    t.created = !t.existed;
    for (std::int64_t i = 1; i <= n; ++i)
      data_store::set(slot, i, vals[static_cast<std::size_t>(i - 1)]);
  }
  if (errors) {
    OCOM.ODONT = T_;
    set_err(3014);
  }
  return true;
}

bool read_command::read_dif() {
  dif_reader rd([this](std::string& rec) { return rt::read_record(unit_, rec); });
  dif_header h;
  dif_status st = rd.read_header(h);
  if (st != dif_status::ok) return fail(rd.message(), st == dif_status::no_data ? 3013 : 3015);
  if (on(OCOM.OPUT)) print_line(dif_shape_note(h));
  const int skipcols = std::max(iopt(i_skipcols), 0);
  const int skiprows = std::max(iopt(i_skiprows), 0);
  std::vector<dif_cell> cells;
  int row = 0;
  const bool need_names = targets_.empty();
  if (need_names && h.columns - skipcols > max_listed)
    return fail(" ...ERROR..READ COMMAND ALLOWS ONLY" + ed::I(max_listed, 6) + " VARIABLES", 3006);
  // Rows up to the names row.
  while (row < skiprows) {
    st = rd.read_row(cells);
    if (st == dif_status::bad) return fail(rd.message(), 3015);
    if (st != dif_status::ok) return fail(" ...ERROR..NO DATA FOUND", 3013);
    ++row;
    if (row == skiprows && need_names) {
      std::string list = " DIF FILE CONTAINS VARIABLES: ";
      for (std::size_t c = static_cast<std::size_t>(skipcols); c < cells.size(); ++c) {
        std::string nm = dif_column_name(cells[c], on(OSCOM.OLC));
        if (!data_store::valid_name(nm) && nm != "NONAME__") nm = "NONAME__";
        add_name(nm);
      }
      if (on(OCOM.OPUT)) {
        std::vector<std::string> lines;
        std::string l;
        for (std::size_t i = 0; i < targets_.size(); ++i) {
          std::string nm = targets_[i].name;
          nm.resize(10, ' ');
          l += nm;
          if ((i + 1) % 7 == 0) lines.push_back(l), l.clear();
        }
        if (!l.empty()) lines.push_back(l);
        print_line(list);
        for (auto& x : lines) print_line(" " + x);
      }
    }
  }
  const int nv = static_cast<int>(targets_.size());
  if (nv == 0) return fail(" ...ERROR..NO DATA FOUND", 3013);
  for (auto& t : targets_) t.values.clear();
  int obs = first_ - 1;
  bool first_row = true;
  while (open_end_ || obs < last_) {
    st = rd.read_row(cells);
    if (st == dif_status::bad) return fail(rd.message(), 3015);
    if (st != dif_status::ok) break;
    if (first_row && h.columns != skipcols + nv) print_line(dif_count_mismatch_line(h.columns, nv));
    first_row = false;
    ++obs;
    for (int v = 0; v < nv; ++v) {
      auto& vals = targets_[static_cast<std::size_t>(v)].values;
      vals.resize(static_cast<std::size_t>(obs), XLSCOM.XMISS);
      std::size_t c = static_cast<std::size_t>(skipcols + v);
      if (c < cells.size())
        vals[static_cast<std::size_t>(obs - 1)] =
            cells[c].is_text ? text_slot(cells[c].text) : cells[c].value;
    }
  }
  if (obs < first_) return fail(" ...ERROR..NO DATA FOUND", 3013);
  bool short_data = !open_end_ && obs < last_;
  if (open_end_) {
    last_ = obs;
    TEMCOM.at(24) = static_cast<real>(last_ - first_ + 1);
  }
  if (short_data) print_line(" ...ERROR..LESS DATA FOUND THAN EXPECTED..MISSING VALUES USED");
  for (auto& t : targets_) t.values.resize(static_cast<std::size_t>(last_), XLSCOM.XMISS);
  // Existing variables keep their observations outside the rows read.
  for (auto& t : targets_) {
    if (!t.existed) continue;
    int len = data_store::length_of(t.slot);
    std::vector<real> merged(static_cast<std::size_t>(std::max(len, last_)), XLSCOM.XMISS);
    for (int o2 = 1; o2 <= len; ++o2)
      merged[static_cast<std::size_t>(o2 - 1)] = data_store::get(t.slot, o2);
    for (int o2 = first_; o2 <= last_; ++o2)
      merged[static_cast<std::size_t>(o2 - 1)] = t.values[static_cast<std::size_t>(o2 - 1)];
    t.values = std::move(merged);
  }
  if (!store_series(first_, last_)) return false;
  if (short_data) {
    OCOM.ODONT = T_;
    set_err(3014);
  }
  return true;
}

bool read_command::read_vosket_files() {
  int sb = DATCOM.IBEG > 0 ? DATCOM.IBEG : 1;
  int se = DATCOM.IEND > 0 ? DATCOM.IEND : 0;
  for (auto& t : targets_) {
    std::optional<std::string> p = edf_path(folder_, t.name);
    if (!p) return fail(" ...ERROR..INVALID VARIABLE NAME FOR A DATA FILE: " + t.name, 3018);
    if (!std::filesystem::exists(rt::in_work_folder(*p))) {
      print_line(" ...WARNING..FILE DOES NOT EXIST:" + *p);
      return fail("", 3001);
    }
    edf_header h;
    std::vector<real> vals;
    edf_read_result r =
        edf_read(IOCOM.L88, sw_on(s_binary) || sw_on(s_sbinary), *p, t.name, h, vals);
    if (r.status != edf_status::ok) return fail(r.message, 3018);
    std::copy(h.title.begin(),
              h.title.begin() + std::min<std::size_t>(h.title.size(), sizeof VTCOM.TITLE),
              VTCOM.TITLE);
    if (h.type == 1 || h.type == 6) {
      int end = se > 0 ? se : sb + h.length - 1;
      edf_placement pl = edf_place(h, DATCOM.ITIME1, DATCOM.ITIME2, DATCOM.ITIME3, sb, end);
      int len = t.existed ? data_store::length_of(t.slot) : end;
      if (!t.existed) {
        std::int32_t slot = data_store::create(t.name, h.type, len, 1, t.slot);
        if (slot <= 0) return fail("", 3011);
        t.slot = slot;
        t.created = true;
      }
      for (int obs = pl.first; obs <= std::min(pl.last, len); ++obs)
        data_store::set(t.slot, obs, vals[static_cast<std::size_t>(pl.skip + (obs - pl.first))]);
      sample_after(end);
    } else {
      std::int32_t slot = data_store::create(t.name, h.type, h.length, h.columns, t.slot);
      if (slot <= 0) return fail("", 3011);
      t.slot = slot;
      t.created = !t.existed;
      for (int i = 1; i <= h.length; ++i)
        data_store::set(slot, i, vals[static_cast<std::size_t>(i - 1)]);
    }
  }
  return true;
}

// A read that stopped at the end of the sample while the file goes on says
// so: a sample set before, by an earlier data set, would otherwise cut the
// file unnoticed. The unit is left where the read left it.
void read_command::note_data_left(int last_read) {
  if (last_read < last_) return;  // the data ended first
  std::string record;
  int passed = 0;
  bool more = false;
  while (rt::read_record(unit_, record) == rt::io_ok) {
    ++passed;
    if (record.find_first_not_of(" \t\r,") != std::string::npos) {
      more = true;
      break;
    }
  }
  // Back over what was read; at the end of the file one more step moves
  // back before the end-of-file point.
  const int back = more ? passed : passed + 1;
  for (int k = 0; k < back; ++k) rt::backspace(unit_);
  if (!more) return;
  print_line(" ...NOTE..READ STOPPED AT OBS" + ed::I(last_, 10) +
             ", THE SAMPLE END, BUT THE FILE HOLDS MORE DATA");
  print_line(" ...NOTE..USE EOF (OR A LONGER SAMPLE) TO READ TO THE END OF THE FILE");
}

void read_command::finish_common() {
  if (opened_file_ && sw_on(s_close)) rt::close(IOCOM.L88);
  if (!temp_plain_.empty()) {
    // The decrypted or fetched copy goes as soon as the command ends.
    if (opened_file_) rt::close(IOCOM.L88, rt::close_status::remove);
    std::remove(temp_plain_.c_str());
    temp_plain_.clear();
  }
}

void read_command::run() {
  trace_if("READX");
  if (window_mode(MACOM.MOS)) {
    std::string note = "%%%%%STARTING_READ.";
    std::int32_t op = 23;
    MACDEP(op, note);
  }
  nvars_before_ = DATCOM.NVARS;
  // The current format of a read holds at most 62 words.
  if (DATCOM.LFMT > 62 && data_store::format_words().size() > 62) XXIT(-3);
  if (SCNCOM.NFPAR > 1) {
    fail(" ...ERROR..SYNTAX ERROR IN SPECIFYING READ UNIT OR PARENTHESES", 3002);
    return;
  }
  opt::begin(read_table);
  sw_set(s_rewind, true);
  sw_set(s_wide, on(OSCOM.OWIDE));
  const int listed = SCNCOM.NF - SCNCOM.NFPAR;
  iopt(i_skiprows) = listed <= 0 ? 1 : 0;
  iopt(i_unit) = SCNCOM.NFPAR > 0 ? SCNCOM.INPAR : 5;
  if (SCNCOM.NOPS > 0) {
    OPTION(read_table);
    if (on(OCOM.ODONT)) {
      fail(" ...ERROR..INCOMPATIBLE OPTIONS  ", 3003);
      return;
    }
  }
  if (sw_on(s_db)) sw_set(s_vov, true);
  if (sw_on(s_ascii)) sw_set(s_byvar, true);
  if (iopt(i_unit) == 6) {
    fail(" ...ERROR..INVALID READ UNIT " + ed::I(6, 5), 3004);
    return;
  }
  if (listed <= 0 && !sw_on(s_names) && !sw_on(s_dif) &&
      std::string(trimmed(text_of(SCNCOM.VBRAK))).find(".DIF") == std::string::npos &&
      std::string(trimmed(text_of(SCNCOM.VBRAK))).find(".dif") == std::string::npos)
    return;
  if (sw_on(s_names) && listed > 0) {
    fail(" ...ERROR..WITH NAMES OPTION, DO NOT LIST VARIABLES", 3005);
    return;
  }
  if (sw_on(s_vov)) {
    // One data bank a listed variable, named after the file in parentheses
    // when one is given.
    const std::string prefix = SCNCOM.NFPAR > 0 && SCNCOM.INPAR == IOCOM.L88
                                   ? std::string(trimmed(text_of(SCNCOM.VBRAK)))
                                   : std::string();
    for (int k = SCNCOM.NFPAR + 1; k <= SCNCOM.NF; ++k) {
      const std::int32_t ref = VLIST(k);
      if (ref <= 0 || ref > DATCOM.NVARS) continue;
      const std::string name(trimmed(vname_of(ref)));
      const std::string path = data_bank_path(name, prefix);
      if (!std::filesystem::exists(path)) {
        fail(" ...ERROR..DATA BANK " + path + " DOES NOT EXIST", 3001);
        return;
      }
      if (read_data_bank(path, name, data_store::has_storage(ref) ? 0 : ref) <= 0) return;
    }
    return;
  }
  if (SCNCOM.NFPAR > 0 && SCNCOM.INPAR != IOCOM.L88 && iopt(i_unit) != SCNCOM.INPAR) {
    fail(" ...ERROR..INCOMPATIBLE OPTIONS  ", 3003);
    return;
  }
  int nobs = iopt(i_obs) > 0 ? iopt(i_obs) : (iopt(i_rows) > 0 ? iopt(i_rows) : 0);
  if (!collect_listed()) return finish_common();

  // Source.
  if (SCNCOM.NFPAR > 0 && SCNCOM.INPAR == IOCOM.L88) {
    if (!open_source()) {
      if (listed > 0 && !on(OCOM.ODONT))
        fail("", 3001);
      else
        delete_created();
      return finish_common();
    }
  } else {
    unit_ = iopt(i_unit);
    if (unit_ == 5) {
      unit_ = terminal_data_unit(IOCOM.IN);
      terminal_ = true;
    } else if (unit_ > 0 && !rt::is_open(unit_)) {
      // Nothing can come from a unit that no file is connected to (an
      // earlier open of it failed): no rows of missing values.
      fail(" ...ERROR..UNIT" + ed::I(unit_, 4) + " IS NOT OPEN", 3001);
      return finish_common();
    }
  }
  if (!terminal_ && !folder_.size() && (sw_on(s_rewind) || sw_on(s_backspac))) rt::rewind(unit_);
  if (sw_on(s_symat) || sw_on(s_trimat)) iopt(i_cols) = nobs;
  if (on(OCOM.OPUT) && format_asked()) format_note();

  // SKIPLINE. At the terminal, "$END" stops the skipping.
  for (int i = 0; i < iopt(i_skipline); ++i) {
    std::string skip;
    if (rt::read_record(unit_, skip) != 0) break;
    if (terminal_) {
      std::size_t b = skip.find_first_not_of(' ');
      if (b != std::string::npos &&
          (skip.compare(b, 4, "$END") == 0 || skip.compare(b, 4, "$end") == 0))
        break;
    }
  }

  for (;;) {  // one pass, or one block after another under NAMES with BYVAR
    if (sw_on(s_names)) {
      targets_.clear();
      bool eof = false;
      if (!names_header(eof)) return finish_common();
      if (eof) break;
      nobs = iopt(i_obs) > 0 ? iopt(i_obs) : (iopt(i_rows) > 0 ? iopt(i_rows) : 0);
    }
    // Range.
    range_request rq;
    rq.beg = iopt(i_beg);
    rq.end = iopt(i_end);
    rq.nobs = nobs;
    rq.sample_beg = DATCOM.IBEG > 0 ? DATCOM.IBEG : 1;
    rq.sample_end = DATCOM.IEND > 0 ? DATCOM.IEND : 0;
    rq.eof = sw_on(s_eof);
    int shortest = 0;
    bool matrix_target = false;
    int matrix_cols = 0;
    for (auto& t : targets_) {
      if (!t.existed) continue;
      int len = data_store::length_of(t.slot);
      int cols = data_store::columns_of(t.slot);
      if (cols > 1) {
        matrix_target = true;
        matrix_cols = cols;
        len = len / cols;
      }
      shortest = shortest == 0 ? len : std::min(shortest, len);
    }
    if (matrix_target && targets_.size() > 1)
      return fail(" ...ERROR..ONLY ONE MATRIX MAY BE READ AT A TIME ", 3007), finish_common();
    if (shortest > 0) {
      // The sample check of the listed variables that exist: it finds the
      // same shortest length (noted under SET DUMP).
      std::vector<std::int32_t> existing;
      for (const auto& t : targets_)
        if (t.existed) existing.push_back(t.slot);
      LODCOM.MBEG = 0;
      LODCOM.MEND = 0;
      CKSMPL(existing.data(), static_cast<std::int32_t>(existing.size()));
      if (LODCOM.MEND > 0) shortest = LODCOM.MEND;
    }
    rq.limit = shortest;
    read_range rr = resolve_range(rq);
    if (rr.status == range_status::incompatible)
      return fail(" ...ERROR..INCOMPATIBLE OPTIONS  ", 3003), finish_common();
    if (rr.status == range_status::too_many)
      return fail(
                 " ...ERROR..TOO MANY ROWS OR COLS REQUESTED OR VARIABLE NAME ALREADY EXISTS. "
                 "CHECK NAME IS UNIQUE.",
                 3008),
             finish_common();
    first_ = rr.first;
    last_ = rr.last;
    open_end_ = rr.open_end;
    sample_range_ = rq.beg == 0 && rq.end == 0 && rq.nobs == 0 && !open_end_;
    // Columns to fill.
    const bool tri = sw_on(s_symat) || sw_on(s_trimat);
    const int cols_opt = iopt(i_cols), colb = iopt(i_col_first), cole = iopt(i_col_last);
    colb_ = 1;
    cole_ = 1;
    if (tri) {
      cole_ = open_end_ ? 2 : last_ - first_ + 1;
    } else if (cole > 0) {
      colb_ = colb > 0 ? colb : cols_opt > 0 ? cole - cols_opt + 1 : 1;
      cole_ = cole;
      if (cols_opt > 0 && colb > 0 && std::int64_t{colb} - 1 + cols_opt != cole) colb_ = 0;
    } else if (cols_opt > 0) {
      colb_ = colb > 0 ? colb : 1;
      // A last column beyond the largest int is refused with the others
      // out of range below.
      const std::int64_t last_col = std::int64_t{colb_} - 1 + cols_opt;
      if (last_col > std::numeric_limits<int>::max()) colb_ = 0;
      cole_ = static_cast<int>(std::min<std::int64_t>(last_col, std::numeric_limits<int>::max()));
    } else if (matrix_target) {
      colb_ = colb > 0 ? colb : 1;
      cole_ = matrix_cols;
    } else if (colb > 0) {
      return fail(" ...ERROR..NEW MATRIX..COLS OR COL2 MUST BE SPECIFIED ", 3009), finish_common();
    }
    if (colb_ < 1 || colb_ > cole_)
      return fail(" ...ERROR..INCOMPATIBLE OPTIONS  ", 3003), finish_common();
    if (matrix_target && cole_ > matrix_cols)
      return fail(
                 " ...ERROR..TOO MANY ROWS OR COLS REQUESTED OR VARIABLE NAME ALREADY EXISTS. "
                 "CHECK NAME IS UNIQUE.",
                 3008),
             finish_common();
    const bool matrix = cole_ > colb_ || tri || matrix_target;
    if (matrix && targets_.size() > 1)
      return fail(" ...ERROR..ONLY ONE MATRIX MAY BE READ AT A TIME ", 3007), finish_common();
    // A DIF read with no variable listed takes its names from the file's
    // header, which a matrix read does not read: there is nothing to fill.
    if (matrix && targets_.empty()) return fail(" ...ERROR..NO DATA FOUND", 3013), finish_common();
    if ((matrix || sw_on(s_byvar)) && open_end_)
      return fail(" ...ERROR..NUMBER OF OBSERVATIONS NOT SPECIFIED ", 3010), finish_common();
    if (terminal_ && on(OSCOM.OTALK) && MACOM.MOS != mode_file_win)
      print_line(" TYPE IN YOUR DATA FOR ");
    if (open_end_ && terminal_ && on(OSCOM.OTALK))
      print_line(ed::I(static_cast<int>(targets_.size()), 8) +
                 "  VARIABLES--ENTER $END    ON NEW LINE WHEN DONE");
    bool ok;
    if (!folder_.empty())
      ok = read_vosket_files();
    else if (matrix)
      ok = read_matrix();
    else if (sw_on(s_dif) && !sw_on(s_binary))
      ok = read_dif();
    else
      ok = read_series();
    if (!ok) return finish_common();
    if (folder_.empty()) sample_after(last_);
    if (sw_on(s_list) || on(OSCOM.ODMMP)) {
      std::vector<std::int32_t> slots;
      for (const auto& t : targets_) slots.push_back(t.slot);
      if (matrix || !folder_.empty()) {
        list_read_variables(slots, 1, 999999999);
      } else {
        list_read_variables(slots, first_, last_);
      }
    }
    if (!(sw_on(s_names) && sw_on(s_byvar))) break;
    iopt(i_obs) = iopt(i_cols) = 0;
  }
  // CLOSE keeps the file; a named file's unit is closed by finish_common.
  if (sw_on(s_close) && !terminal_ && !opened_file_ && folder_.empty()) rt::close(unit_);
  finish_common();
}

}  // namespace

void READX() {
  read_command c;
  c.run();
}

}  // namespace vk

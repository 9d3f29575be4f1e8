// SAVE, RESTORE (saved-variables files and CITIBASE banks), COMPRESS, and
// the carrying of every variable across the new allocation of PARM and SIZE.
//
// COMPRESS, PARM and SIZE move the variables in memory: no scratch file is
// involved, so a file that SAVE wrote is never overwritten by them.
// RESTORE checks that the table and the work array can take a variable
// before it deletes the old variable of that name.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_commands.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

constexpr int record_bytes = name_len + 7 * 4;

struct kept_variable {
  std::string name;  // 24 characters
  int type = 1;
  std::int64_t length = 0, columns = 1;
  std::vector<real> values;
};

// The four reserved integers of a variable record: 0 until a RESTORE reads
// other values; SAVE writes back what the last record read held.
// carried: variables carried across the new allocation of PARM and SIZE.
struct save_state {
  std::int32_t reserved[4] = {0, 0, 0, 0};
  std::vector<kept_variable> carried;
  int carried_format = -1;  // the carried variable holding the current format
};
run_record<save_state> save_run;

std::int32_t (&reserved_words())[4] { return save_run.reserved; }
std::vector<kept_variable>& carried() { return save_run.carried; }
int& carried_format() { return save_run.carried_format; }

bool live(std::int32_t s) { return VNAME(s)[0] != ' ' && data_store::has_storage(s); }

kept_variable take(std::int32_t s) {
  kept_variable k;
  k.name = std::string(vname_of(s));
  k.type = data_store::type_of(s);
  k.length = data_store::length_of(s);
  k.columns = data_store::columns_of(s);
  k.values.resize(static_cast<std::size_t>(k.length));
  for (std::int64_t i = 1; i <= k.length; ++i)
    k.values[static_cast<std::size_t>(i - 1)] = data_store::get(s, i);
  return k;
}

// Appends a plain variable at the next free word; the caller has checked
// the room. first: observation of values[0].
void append(const kept_variable& k, std::int64_t first = 1) {
  std::int64_t n = first - 1 + static_cast<std::int64_t>(k.values.size());
  std::int64_t p = ADDCOM.LASADD + 1;
  WK(p) = 1;
  WK(p + 1) = static_cast<real>(k.type);
  WK(p + 2) = static_cast<real>(n);
  WK(p + 3) = static_cast<real>(k.columns);
  for (std::int64_t i = 1; i < first; ++i) WK(p + 3 + i) = XLSCOM.XMISS;
  for (std::size_t i = 0; i < k.values.size(); ++i)
    WK(p + 3 + first + static_cast<std::int64_t>(i)) = k.values[i];
  ADDCOM.LASADD = p + 3 + n;
  std::int32_t slot = ++DATCOM.NVARS;
  KADD(slot) = p;
  set_text(VNAME(slot), name_len, k.name);
  if (trimmed(k.name) == "SKIP$") DATCOM.LSKIP = static_cast<std::int32_t>(p + 3);
}

// The current format lives in the words of the text variable FORMAT$: the
// slot whose words they are, 0 when there is no current format or no live
// variable holds it.
std::int32_t format_holder() {
  if (DATCOM.LFMT <= 0 || ADDCOM.KFMT < 2) return 0;
  for (std::int32_t s = 1; s <= DATCOM.NVARS; ++s)
    if (live(s) && KADD(s) + 4 == ADDCOM.KFMT) return s;
  return 0;
}

// After the variables moved (taken in order and appended again from slot
// 1): the current format follows the variable that held it, the index-th
// taken, or is dropped when it was in none of them (its words are gone).
void follow_format(int index) {
  if (DATCOM.LFMT <= 0) return;
  if (index >= 0 && index < DATCOM.NVARS) {
    ADDCOM.KFMT = KADD(index + 1) + 4;
  } else {
    DATCOM.LFMT = 0;
    ADDCOM.KFMT = 0;
  }
}

// Rebuilds the work space densely from the given variables, in order.
void rebuild(const std::vector<kept_variable>& vars) {
  for (std::int32_t s = 1; s <= DATCOM.NVARS; ++s) set_text(VNAME(s), name_len, "");
  DATCOM.NVARS = 0;
  DATCOM.NDL = 0;
  DATCOM.LSKIP = 0;
  ADDCOM.LASADD = 0;
  for (const auto& k : vars) append(k);
}

bool in_block() { return INPCOM.LOOP[0] != -32001 || on(OCOM.OREADO); }

void compress(bool full) {
  if (full && DATCOM.NDL == 0) {
    print_line(" ...NOTE..ALL VARIABLES ARE CURRENTLY COMPRESSED");
    return;
  }
  if (!full && DATCOM.NVARS < 2) return;
  if (in_block()) {
    print_line(" ...ERROR..COMPRESS NOT ALLOWED IN DO-LOOPS OR PROCS");
    return;
  }
  const std::int64_t old_next = ADDCOM.LASADD;
  const std::int32_t old_count = DATCOM.NVARS;
  const bool tell = full && on(OSCOM.OWARN) && on(OCOM.OPUT);
  std::vector<kept_variable> vars;
  const std::int32_t holder = format_holder();
  int format_index = -1;
  for (std::int32_t s = 1; s <= DATCOM.NVARS; ++s)
    if (live(s)) {
      if (s == holder) format_index = static_cast<int>(vars.size());
      vars.push_back(take(s));
      if (tell) print_line(" VARIABLE " + vars.back().name + " HAS BEEN SAVED");
    }
  ADDCOM.KTEST = 0;
  rebuild(vars);
  follow_format(format_index);
  data_store::release_free_words(ADDCOM.LASADD + 1, old_next);
  if (tell)
    for (const auto& k : vars) print_line(" VARIABLE " + k.name + " HAS BEEN RESTORED");
  if (on(OCOM.OPUT) && !full)
    print_line(" ...NOTE..COMPRESS RECOVERED" + ed::I(old_count - DATCOM.NVARS, 5) +
               " VARIABLES WITH" + ed::I(8 * (old_next - ADDCOM.LASADD), 10) + " BYTES");
}

void parm_or_size() {
  if (!on(OCOM.OPAR)) {
    // Saving half: the variables leave the old work array.
    carried().clear();
    const std::int32_t holder = format_holder();
    carried_format() = -1;
    for (std::int32_t s = 1; s <= DATCOM.NVARS; ++s)
      if (live(s)) {
        if (s == holder) carried_format() = static_cast<int>(carried().size());
        carried().push_back(take(s));
      }
    ADDCOM.KTEST = 0;
    ADDCOM.LASADD = 0;
    DATCOM.NDL = 0;
    return;
  }
  // Restoring half, into the new allocation.
  std::vector<kept_variable> vars = std::move(carried());
  carried().clear();
  DATCOM.NVARS = 0;
  ADDCOM.LASADD = 0;
  DATCOM.LSKIP = 0;
  for (const auto& k : vars) {
    if (!room_for_new_variable(static_cast<std::int64_t>(k.values.size()))) break;
    append(k);
  }
  follow_format(carried_format());
  carried_format() = -1;
}

constexpr option_table<4, 4, 0, 0> savex_options{
    {{"ALL", "CITIBASE", "DELETE", "CITINEW"}}, {{"UNIT", "TYPE", "BEG", "END"}}, {}, {}};
constexpr int s_all = savex_options.switches.position("ALL"),
              s_citibase = savex_options.switches.position("CITIBASE"),
              s_delete = savex_options.switches.position("DELETE"),
              s_citinew = savex_options.switches.position("CITINEW");
constexpr int i_unit = savex_options.integers.position("UNIT"),
              i_type = savex_options.integers.position("TYPE"),
              i_beg = savex_options.integers.position("BEG"),
              i_end = savex_options.integers.position("END");

// The unit of SAVE and RESTORE: the default scratch file "VOSK_10" is
// opened on first use.
int save_unit(int unit) {
  if (rt::is_open(unit)) return unit;
  if (unit == std::abs(IOCOM.L10)) {
    rt::open_options o;
    o.form = rt::file_form::unformatted;
    if (rt::open(unit, "VOSK_10", o) == 0) return unit;
  }
  print_line(" ...ERROR..UNIT" + ed::I(unit, 4) + " IS NOT OPEN");
  OCOM.ODONT = T_;
  set_err(INPCOM.IKOD * 1000 + 2);
  return -1;
}

std::vector<std::int32_t> listed_slots() {
  std::vector<std::int32_t> v;
  for (int k = SCNCOM.NFPAR + 1; k <= SCNCOM.NF; ++k)
    if (VLIST(k) > 0 && VLIST(k) <= DATCOM.NVARS) v.push_back(VLIST(k));
  return v;
}

void delete_slot(std::int32_t s) {
  if (trimmed(vname_of(s)) == "SKIP$") DATCOM.LSKIP = 0;
  set_text(VNAME(s), name_len, "");
  DATCOM.NDL += 1;
}

// When every entry of the table is deleted the table and the work space
// start empty again.
void empty_when_all_deleted() {
  for (std::int32_t s = 1; s <= DATCOM.NVARS; ++s)
    if (!trimmed(vname_of(s)).empty()) return;
  const std::int64_t old_next = ADDCOM.LASADD;
  DATCOM.NVARS = 0;
  ADDCOM.LASADD = 0;
  DATCOM.NDL = 0;
  DATCOM.LSKIP = 0;
  ADDCOM.KDF = 0;
  OCOM.ODEL = F_;
  data_store::release_free_words(1, old_next);
}

void save_command() {
  const bool all = opt::sw(s_all);
  std::vector<std::int32_t> slots;
  if (all) {
    for (std::int32_t s = 1; s <= DATCOM.NVARS; ++s) slots.push_back(s);
  } else {
    slots = listed_slots();
  }
  if (slots.empty()) return;
  int unit = save_unit(opt::iopt(i_unit));
  if (unit < 0) return;
  // Every SAVE adds to what the file holds.
  for (;;) {
    int rc = rt::read_unformatted(unit, rt::item_list{});
    if (rc != 0) break;
  }
  for (std::int32_t s : slots) {
    if (!live(s)) continue;
    kept_variable k = take(s);
    std::string rec(k.name);
    auto put = [&](std::int32_t v) {
      char b[4];
      std::memcpy(b, &v, 4);
      rec.append(b, 4);
    };
    put(k.type);
    put(static_cast<std::int32_t>(k.length));
    put(static_cast<std::int32_t>(k.columns));
    for (std::int32_t w : reserved_words()) put(w);
    if (rt::write_unformatted(unit, {rt::item(std::string_view(rec))}) != 0 ||
        rt::write_unformatted(unit, {rt::item(std::span<const real>(k.values))}) != 0) {
      print_line(" ...ERROR..CANNOT WRITE SAVED VARIABLES");
      OCOM.ODONT = T_;
      set_err(cmd_save * 1000 + 3);
      return;
    }
    if (on(OSCOM.OWARN) && on(OCOM.OPUT)) print_line(" VARIABLE " + k.name + " HAS BEEN SAVED");
    if (opt::sw(s_delete)) delete_slot(s);
  }
  rt::flush(unit);
  if (opt::sw(s_delete)) empty_when_all_deleted();
}

void restore_citibase(bool all, const std::vector<std::string>& wanted, bool old_form,
                      bool new_form);

void restore_command() {
  const bool all = opt::sw(s_all);
  std::vector<std::string> wanted;
  std::int32_t placeholders_from = 0;
  for (std::int32_t s : listed_slots()) {
    // A name listed twice is restored once.
    const std::string name(vname_of(s));
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end()) wanted.push_back(name);
    if (!data_store::has_storage(s) && (placeholders_from == 0 || s < placeholders_from))
      placeholders_from = s;
  }
  const bool citibase = opt::sw(s_citibase), citinew = opt::sw(s_citinew);
  if (!all && wanted.empty() && !citibase && !citinew) return;
  // The one-word entries of names that did not exist go again.
  if (placeholders_from > 0) {
    std::int64_t first_word = KADD(placeholders_from);
    for (std::int32_t s = placeholders_from; s <= DATCOM.NVARS; ++s)
      set_text(VNAME(s), name_len, "");
    DATCOM.NVARS = placeholders_from - 1;
    ADDCOM.LASADD = first_word - 1;
  }
  if (citibase || citinew) {
    restore_citibase(all, wanted, citibase, citinew);
    return;
  }
  int unit = save_unit(opt::iopt(i_unit));
  if (unit < 0) return;
  ADDCOM.KTEST = 0;
  rt::rewind(unit);
  const std::int64_t beg = std::max<std::int32_t>(opt::iopt(i_beg), 1);
  std::vector<bool> found(wanted.size(), false);
  std::size_t n_found = 0;
  while (all || n_found < wanted.size()) {
    char rec[record_bytes];
    if (rt::read_unformatted(unit, {rt::item(rec, sizeof rec)}) != 0) break;
    kept_variable k;
    k.name.assign(rec, name_len);
    std::int32_t ints[7];
    std::memcpy(ints, rec + name_len, sizeof ints);
    std::memcpy(reserved_words(), ints + 3, sizeof reserved_words());
    k.type = ints[0];
    k.length = ints[1];
    k.columns = ints[2];
    std::size_t which = wanted.size();
    if (!all) {
      for (std::size_t i = 0; i < wanted.size(); ++i)
        if (!found[i] && wanted[i] == k.name) which = i;
      if (which == wanted.size()) {
        if (rt::read_unformatted(unit, rt::item_list{}) != 0) break;
        continue;
      }
    }
    if (k.length < 0) break;
    k.values.resize(static_cast<std::size_t>(k.length));
    if (rt::read_unformatted(unit, {rt::item(std::span<real>(k.values))}) != 0) break;
    // Room first; the old variable of that name goes only when the new one fits.
    const std::int64_t n = beg - 1 + k.length;
    if (!room_for_new_variable(n)) return;
    int old = NAMLOC(trimmed(k.name));
    if (old > 0) delete_slot(old);
    k.length = n;
    append(k, beg);
    if (which < wanted.size()) {
      found[which] = true;
      ++n_found;
    }
    if (on(OSCOM.OWARN) && on(OCOM.OPUT)) print_line(" VARIABLE " + k.name + " HAS BEEN RESTORED");
  }
  if (all || n_found < wanted.size()) rt::rewind(unit);
  if (!all && n_found < wanted.size())
    print_line(" ...WARNING..ONLY" + ed::I(static_cast<long long>(n_found), 5) + " OUT OF" +
               ed::I(static_cast<long long>(wanted.size()), 5) + " VARIABLES FOUND");
}

// ---------------------------------------------------------------------------
// RESTORE from a CITIBASE data bank: text series one after another, each a
// header (two lines in each form) and its data lines.

struct citibase_series {
  std::string name, description;
  int frequency = 0, first_year = 0, observations = 0;
};

// Reads the lines of one unit; a line that cannot be read ends the bank.
class bank_lines {
 public:
  explicit bank_lines(int unit) : unit_(unit) {}
  bool next(std::string& line) {
    tokens_.clear();
    if (rt::read_record(unit_, line) != 0) return false;
    return true;
  }
  // Next free-form value; false at the end of the file or on a value that
  // does not read as a number.
  bool value(real& x) {
    while (tokens_.empty()) {
      std::string line;
      if (rt::read_record(unit_, line) != 0) return false;
      for (char& c : line)
        if (c == ',' || c == '\t') c = ' ';
      std::size_t at = 0;
      while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
        std::size_t end = line.find(' ', at);
        tokens_.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
      }
      std::reverse(tokens_.begin(), tokens_.end());
    }
    std::size_t used = 0;
    const std::string t = tokens_.back();
    tokens_.pop_back();
    return parse_real(t, x, &used) && used == t.size();
  }
  // The values left on the current free-form line belong to no series.
  void end_series() { tokens_.clear(); }

 private:
  int unit_;
  std::vector<std::string> tokens_;
};

// The text without blanks at either end.
std::string stripped(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

std::string columns(const std::string& line, std::size_t first, std::size_t last) {
  if (line.size() < first) return std::string(last - first + 1, ' ');
  std::string s = line.substr(first - 1, last - first + 1);
  s.resize(last - first + 1, ' ');
  return s;
}

int integer_field(const std::string& text) {
  const std::string t = stripped(text);
  if (t.empty()) return 0;
  int v = 0;
  for (char c : t) {
    if (c < '0' || c > '9' || v > 99999999) return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// A fixed field of 11 columns with 3 implied decimals; blanks read as zero.
bool fixed_value(const std::string& field, real& x) {
  const std::string t = stripped(field);
  if (t.empty()) {
    x = 0;
    return true;
  }
  std::size_t used = 0;
  if (!parse_real(t, x, &used) || used != t.size()) return false;
  if (t.find_first_of(".eEdD") == std::string::npos) x /= 1000;
  return true;
}

void restore_citibase(bool all, const std::vector<std::string>& wanted, bool old_form,
                      bool new_form) {
  const int p = std::max<std::int32_t>(DATCOM.ITIME3, 1);
  const int y0 = DATCOM.ITIME1;
  const std::int64_t beg = std::max<std::int32_t>(opt::iopt(i_beg), 1);
  const std::int64_t end = opt::iopt(i_end);
  const std::int64_t y1 = (beg - 1) / p + y0;
  const std::int64_t y2 = end < 1 ? 999999998 / p + y0 : (end - 1) / p + y0;
  print_line(" USING CITIBASE FILE" + ed::I(static_cast<std::int64_t>(wanted.size()), 4) +
             " VARIABLES, FROM" + ed::I(y1, 5) + " TO" + ed::I(y2, 5));
  print_line(" ...WARNING..CITIBASE TAPE FORMAT CHANGED IN 1986");
  if (!all && wanted.empty()) return;
  if (y1 < 1800) {
    print_line(" ...ERROR..YOU FORGOT TO SET THE TIME COMMAND");
    return;
  }
  // Units 11 to 49 are the user's own; the engine's units above them (the
  // command input among them) are never read as a bank.
  const int unit = opt::iopt(i_unit);
  if (unit < 11 || unit > 49) {
    print_line(" ...ERROR..YOU FORGOT TO USE A UNIT BETWEEN 11 AND 49");
    return;
  }
  if (!rt::is_open(unit)) {
    print_line(" ...ERROR..UNIT" + ed::I(unit, 4) + " IS NOT OPEN");
    OCOM.ODONT = T_;
    set_err(cmd_restore * 1000 + 2);
    return;
  }
  print_line("   VARIABLE  FILE#  OBS. ON TAPE      DESCRIPTION");
  ADDCOM.KTEST = 0;
  rt::rewind(unit);
  bank_lines in(unit);
  std::vector<bool> found(wanted.size(), false);
  std::size_t n_found = 0;
  int number = 0, restored = 0;
  std::string line;
  while (all || n_found < wanted.size()) {
    citibase_series c;
    if (old_form) {
      if (!in.next(line)) break;
      c.name = stripped(columns(line, 1, 8));
      c.description = columns(line, 9, 80);
      if (!in.next(line)) break;
      c.observations = integer_field(columns(line, 1, 4));
      c.first_year = integer_field(columns(line, 6, 9));
      c.frequency = integer_field(columns(line, 11, 11));
    }
    if (new_form) {
      if (!in.next(line)) break;
      c.name = stripped(columns(line, 1, 8));
      c.frequency = integer_field(columns(line, 21, 22));
      c.first_year = integer_field(columns(line, 24, 27));
      c.observations = integer_field(columns(line, 33, 37));
      if (!in.next(line)) break;
      c.description = columns(line, 1, 72);
    }
    ++number;
    for (char& ch : c.name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (c.frequency < 1 || c.frequency > 3 || c.observations < 0 || c.first_year < 0) break;
    static const int per_year[] = {4, 12, 1}, per_line[] = {4, 6, 1};
    const int q = per_year[c.frequency - 1];
    const int per = new_form ? 6 : per_line[c.frequency - 1];
    const std::int64_t lines_of_series = (c.observations + per - 1) / per;
    std::size_t which = wanted.size();
    for (std::size_t i = 0; i < wanted.size() && which == wanted.size(); ++i)
      if (!found[i] && trimmed(wanted[i]) == c.name) which = i;
    const bool take_it = !c.name.empty() && (all || which < wanted.size());
    // Skips k values of the series: whole lines in the fixed form, values in
    // the free form.
    auto skip_values = [&](std::int64_t k) {
      if (new_form) {
        real x{};
        for (std::int64_t i = 0; i < k; ++i)
          if (!in.value(x)) return false;
        return true;
      }
      for (std::int64_t i = 0; i < (k + per - 1) / per; ++i)
        if (!in.next(line)) return false;
      return true;
    };
    if (!take_it) {
      if (!skip_values(c.observations)) break;
      in.end_series();
      continue;
    }
    const std::int64_t n = c.observations, k = n / q, r = n % q;
    const std::int64_t last_year = r != 0 ? c.first_year + k : c.first_year + k - 1;
    const std::int64_t last_period = r != 0 ? r : q;
    static const char* const letters[] = {"Q ", "M ", "Y "};
    ++restored;
    print_line(ed::I(restored, 4) + " " + columns(c.name, 1, 8) + ed::I(number, 5) + ed::I(n, 5) +
               ed::I(c.first_year, 5) + ed::I(last_year, 5) + ed::I(last_period, 3) + " " +
               letters[c.frequency - 1] + c.description);
    // Years before y1 are skipped; a series that starts after y1 is placed
    // that many periods later.
    const std::int64_t shift_years = y1 - c.first_year;
    std::int64_t available = n, shift = 0, consumed = 0;
    if (shift_years > 0) {
      const std::int64_t skip = std::min<std::int64_t>(q * shift_years, n);
      if (!skip_values(skip)) break;
      consumed = new_form ? skip : std::min<std::int64_t>((skip + per - 1) / per * per, n);
      available = n - skip;
    } else {
      shift = q * -shift_years;
    }
    // Only the periods of y1 to y2 are read: those after the shift.
    const std::int64_t count =
        std::max<std::int64_t>(0, std::min<std::int64_t>(q * (y2 - y1 + 1) - shift, available));
    kept_variable v;
    v.name = c.name;
    v.name.resize(name_len, ' ');
    v.values.resize(static_cast<std::size_t>(count));
    bool ok = true;
    if (new_form) {
      for (std::int64_t i = 0; i < count && ok; ++i)
        ok = in.value(v.values[static_cast<std::size_t>(i)]);
    } else {
      const int lead = c.frequency == 3 ? 4 : 3;
      for (std::int64_t i = 0; i < count && ok; i += per) {
        ok = in.next(line);
        for (std::int64_t j = 0; ok && j < per && i + j < count; ++j)
          ok = fixed_value(columns(line, lead + 1 + 11 * j, lead + 11 * (j + 1)),
                           v.values[static_cast<std::size_t>(i + j)]);
      }
      consumed += (count + per - 1) / per * per;
    }
    if (!ok) {
      print_line(" ...ERROR..BAD VALUE IN CITIBASE SERIES " + c.name);
      OCOM.ODONT = T_;
      set_err(cmd_restore * 1000 + 4);
      return;
    }
    if (new_form) {
      consumed += count;
      if (!skip_values(n - std::min(consumed, n))) break;
      in.end_series();
    } else {
      const std::int64_t lines_read = consumed / per;
      for (std::int64_t i = lines_read; i < lines_of_series; ++i)
        if (!in.next(line)) break;
    }
    const std::int64_t first = beg + shift;
    const std::int64_t length = first - 1 + count;
    if (!room_for_new_variable(length)) return;
    int old = NAMLOC(c.name);
    if (old > 0) delete_slot(old);
    append(v, first);
    if (which < wanted.size()) {
      found[which] = true;
      ++n_found;
    }
    if (on(OSCOM.OWARN) && on(OCOM.OPUT)) print_line(" VARIABLE " + v.name + " HAS BEEN RESTORED");
  }
  rt::rewind(unit);
}

}  // namespace

void SAVEX() {
  trace_if("SAVEX");
  const int k = INPCOM.IKOD;
  if (k == cmd_compress) {
    std::string w(trimmed(text_of(VLCOM.arg(1))));
    for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    compress(SCNCOM.NWORDS > 0 && w == "FULL");
  } else if (k == cmd_parm || k == cmd_size) {
    parm_or_size();
  } else if (k == cmd_save || k == cmd_restore) {
    opt::begin(savex_options);
    opt::iopt(i_unit) = std::abs(IOCOM.L10);
    opt::iopt(i_type) = 1;
    opt::iopt(i_beg) = DATCOM.IBEG;
    opt::iopt(i_end) = DATCOM.IEND;
    if (SCNCOM.NOPS > 0) {
      OPTION(savex_options);
      if (on(OCOM.ODONT)) return;
    }
    if (k == cmd_save)
      save_command();
    else
      restore_command();
  }
  trace_if(".SAVEX");
}

}  // namespace vk

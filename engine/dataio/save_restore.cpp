// SAVE, RESTORE, COMPRESS, and the carrying of every variable across the new
// allocation of PARM and SIZE.
//
// COMPRESS, PARM and SIZE move the variables in memory: no scratch file is
// involved, so a file that SAVE wrote is never overwritten by them.
// RESTORE checks that the table and the work array can take a variable
// before it deletes the old variable of that name.
#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/core/records.hpp"
#include "engine/dataio/data_commands.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/interp/controllers.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/options.hpp"
#include "engine/interp/variables.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"

namespace vk {
namespace {

constexpr int cmd_compress = 32, cmd_save = 45, cmd_restore = 46, cmd_parm = 48, cmd_size = 64;
constexpr int record_bytes = name_len + 7 * 4;

struct kept_variable {
  std::string name;  // 24 characters
  int type = 1;
  std::int64_t length = 0, columns = 1;
  std::vector<real> values;
};

// The four reserved integers of a variable record: 0 until a RESTORE reads
// other values; SAVE writes back what the last record read held.
std::int32_t (&reserved_words())[4] {
  static std::int32_t w[4] = {0, 0, 0, 0};
  return w;
}

// Variables carried across the new allocation of PARM and SIZE.
std::vector<kept_variable>& carried() {
  static std::vector<kept_variable> v;
  return v;
}

bool live(std::int32_t s) { return VNAME(s)[0] != ' ' && data_store::has_storage(s); }

kept_variable take(std::int32_t s) {
  kept_variable k;
  k.name = std::string(vname_of(s));
  k.type = data_store::type_of(s);
  k.length = data_store::length_of(s);
  k.columns = data_store::columns_of(s);
  k.values.resize(static_cast<std::size_t>(k.length));
  for (std::int64_t i = 1; i <= k.length; ++i) k.values[static_cast<std::size_t>(i - 1)] = data_store::get(s, i);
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
  for (std::size_t i = 0; i < k.values.size(); ++i) WK(p + 3 + first + static_cast<std::int64_t>(i)) = k.values[i];
  ADDCOM.LASADD = p + 3 + n;
  std::int32_t slot = ++DATCOM.NVARS;
  KADD(slot) = p;
  set_text(VNAME(slot), name_len, k.name);
  if (trimmed(k.name) == "SKIP$") DATCOM.LSKIP = static_cast<std::int32_t>(p + 3);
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
  for (std::int32_t s = 1; s <= DATCOM.NVARS; ++s)
    if (live(s)) {
      vars.push_back(take(s));
      if (tell) print_line(" VARIABLE " + vars.back().name + " HAS BEEN SAVED");
    }
  ADDCOM.KTEST = 0;
  rebuild(vars);
  data_store::release_free_words(ADDCOM.LASADD + 1, old_next);
  if (tell)
    for (const auto& k : vars) print_line(" VARIABLE " + k.name + " HAS BEEN RESTORED");
  if (on(OCOM.OPUT) && !full)
    print_line(" ...NOTE..COMPRESS RECOVERED" + ed::I(old_count - DATCOM.NVARS, 5) + " VARIABLES WITH" +
               ed::I(8 * (old_next - ADDCOM.LASADD), 10) + " BYTES");
}

void parm_or_size() {
  if (!on(OCOM.OPAR)) {
    // Saving half: the variables leave the old work array.
    carried().clear();
    for (std::int32_t s = 1; s <= DATCOM.NVARS; ++s)
      if (live(s)) carried().push_back(take(s));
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
    if (DATCOM.NVARS + 1 > DATCOM.MAXVAR) {
      VARLIM();
      OCOM.ODONT = T_;
      return;
    }
    if (ADDCOM.LASADD + static_cast<std::int64_t>(k.values.size()) + 4 > ADDCOM.MAXADD) {
      ADDCOM.NEED = ADDCOM.LASADD + static_cast<std::int64_t>(k.values.size()) + 4;
      NOCORE();
      OCOM.ODONT = T_;
      return;
    }
    append(k);
  }
}

const char* const savex_options[8] = {"ALL", "CITIBASE", "DELETE", "CITINEW", "UNIT", "TYPE", "BEG", "END"};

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
  const bool all = on(OPTCOM.LOPT[0]);
  std::vector<std::int32_t> slots;
  if (all) {
    for (std::int32_t s = 1; s <= DATCOM.NVARS; ++s) slots.push_back(s);
  } else {
    slots = listed_slots();
  }
  if (slots.empty()) return;
  int unit = save_unit(OPTCOM.IOPT[0]);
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
    if (on(OPTCOM.LOPT[2])) delete_slot(s);
  }
  rt::flush(unit);
  if (on(OPTCOM.LOPT[2])) empty_when_all_deleted();
}

void restore_command() {
  const bool all = on(OPTCOM.LOPT[0]);
  std::vector<std::string> wanted;
  std::int32_t placeholders_from = 0;
  for (std::int32_t s : listed_slots()) {
    wanted.push_back(std::string(vname_of(s)));
    if (!data_store::has_storage(s) && (placeholders_from == 0 || s < placeholders_from)) placeholders_from = s;
  }
  if (!all && wanted.empty()) return;
  // The one-word entries of names that did not exist go again.
  if (placeholders_from > 0) {
    std::int64_t first_word = KADD(placeholders_from);
    for (std::int32_t s = placeholders_from; s <= DATCOM.NVARS; ++s) set_text(VNAME(s), name_len, "");
    DATCOM.NVARS = placeholders_from - 1;
    ADDCOM.LASADD = first_word - 1;
  }
  int unit = save_unit(OPTCOM.IOPT[0]);
  if (unit < 0) return;
  ADDCOM.KTEST = 0;
  rt::rewind(unit);
  const std::int64_t beg = std::max<std::int32_t>(OPTCOM.IOPT[2], 1);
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
    if (DATCOM.NVARS + 1 > DATCOM.MAXVAR) {
      VARLIM();
      OCOM.ODONT = T_;
      return;
    }
    if (ADDCOM.LASADD + n + 4 > ADDCOM.MAXADD) {
      ADDCOM.NEED = ADDCOM.LASADD + n + 4;
      NOCORE();
      OCOM.ODONT = T_;
      return;
    }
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
    OPTCOM.NSW = 4;
    OPTCOM.NINT = 4;
    OPTCOM.NREAL = 0;
    OPTCOM.NNAME = 0;
    for (auto& l : OPTCOM.LOPT) l = F_;
    for (auto& i : OPTCOM.IOPT) i = 0;
    OPTCOM.IOPT[0] = std::abs(IOCOM.L10);
    OPTCOM.IOPT[1] = 1;
    OPTCOM.IOPT[2] = DATCOM.IBEG;
    OPTCOM.IOPT[3] = DATCOM.IEND;
    if (SCNCOM.NOPS > 0) {
      OPTION(savex_options);
      if (on(OCOM.ODONT)) return;
    }
    if (on(OPTCOM.LOPT[1]) || on(OPTCOM.LOPT[3])) {
      print_line(" ...ERROR..CITIBASE DATA BANKS ARE NOT AVAILABLE IN THIS BUILD");
      OCOM.ODONT = T_;
      set_err(cmd_restore * 1000 + 9);
      return;
    }
    if (k == cmd_save)
      save_command();
    else
      restore_command();
  }
  trace_if(".SAVEX");
}

namespace {
// PARM and SIZE reach SAVEX through the command loop's hook.
const bool savex_hooked = (savex_routine = &SAVEX, true);
}  // namespace

}  // namespace vk

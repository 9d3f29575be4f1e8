// DELETE and RENAME.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/files/files_commands.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/web_mode.hpp"
#include "engine/runtime/work_folder.hpp"
#include "engine/session/command_lines.hpp"
#include "engine/session/variables.hpp"

namespace vk {

namespace {

// Removes variables from the slot table and renames variables or files. DELETX follows one of two
// routes: a list of entries already resolved in VLIST goes to delete_listed, while a keyword such
// as ALL is read from the command line by line_words and mostly handled by delete_walk. Both
// routes end in delete_slot for a single variable, and empty_work_array resets the shared skip and
// delete flags once nothing is left. RENAMX relies on line_words alone and treats a dot in a word
// as the sign that files are meant.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool blank_slot(std::int32_t s) {
  const char* n = VNAME(s);
  return std::all_of(n, n + name_len, [](char c) { return c == ' '; });
}

// Every slot of the table is empty.
bool table_empty() {
  for (std::int32_t s = 1; s <= DATCOM.NVARS; ++s)
    if (!blank_slot(s)) return false;
  return true;
}

std::int64_t stride_of(std::int32_t s) {
  // Storage is tested first because KADD(s) is used as an index into WK. The 0 returned otherwise
  // can never pass the stride test in delete_listed.
  if (!data_store::has_storage(s)) return 0;
  return static_cast<std::int64_t>(WK(KADD(s)));
}

// Deletes slot s: special names first, then the name and, for the last
// variable, its space. Returns the variable's length.
std::int64_t delete_slot(std::int32_t s, bool note) {
  const std::string name8 = std::string(vname_of(s).substr(0, 8));
  const std::string key = upper(std::string(trimmed(name8)));
  // SKIP$ and C$ are mirrored in the global records, so their state is cleared here together with
  // the variable. The comparison ignores case.
  if (key == "SKIP$") {
    DATCOM.LSKIP = 0;
    DATCOM.NSKIP = 0;
    OSCOM.OSKIP = F_;
  }
  if (key == "C$") INPCOM.LCOM = 0;
  // The length has to be read before data_store::remove; the note and the return value both use
  // it.
  const std::int64_t length = data_store::has_storage(s) ? data_store::length_of(s) : 0;
  if (note && on(OSCOM.OWARN) && on(OCOM.OPUT))
    print_line(" ...NOTE..VARIABLE " + ed::A(name8, 8) + " IS DELETED" + ed::I(length, 10) +
               " WORDS RELEASED");
  data_store::remove(s);
  return length;
}

// The whole table and work array emptied.
void empty_work_array(bool clear_table) {
  // With clear_table false only the flags below are reset, and surviving variables keep their
  // slots and storage.
  if (clear_table) {
    for (std::int32_t s = 1; s <= DATCOM.NVARS; ++s) {
      set_text(VNAME(s), name_len, "");
      KADD(s) = 0;
    }
    // LASADD is saved before it is zeroed because the release needs the old end of the used range,
    // words 1 to last.
    const std::int64_t last = ADDCOM.LASADD;
    ADDCOM.LASADD = 0;
    DATCOM.NVARS = 0;
    data_store::release_free_words(1, last);
  }
  DATCOM.LSKIP = 0;
  DATCOM.NSKIP = 0;
  OSCOM.OSKIP = F_;
  OCOM.ODEL = F_;
  DATCOM.NDL = 0;
}

void delete_listed() {
  const int n = SCNCOM.NF;
  if (n > DATCOM.MAXVAR) {
    OCOM.ODEL = F_;
    return;
  }
  // The entries are copied because the loop reorders them; VLIST itself stays as it was.
  std::vector<std::int32_t> list(static_cast<std::size_t>(n));
  for (int j = 1; j <= n; ++j) list[static_cast<std::size_t>(j - 1)] = VLIST(j);
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The last variable, when listed, goes first so that its space comes back.
    const std::int32_t last = DATCOM.NVARS;
    // NVARS is read afresh on each pass, since a removal may lower it. With NVARS = 5 and the list
    // 2, 5, 4, slot 5 is swapped to the front; if NVARS then drops to 4, slot 4 goes next and slot
    // 2 last. This applies only to a last variable of stride 1.
    if (last > 0 && stride_of(last) == 1) {
      auto it = std::find(list.begin() + static_cast<std::ptrdiff_t>(i), list.end(), last);
      if (it != list.end()) std::iter_swap(list.begin() + static_cast<std::ptrdiff_t>(i), it);
    }
    std::int32_t e = list[i];
    if (e == 0) continue;
    // A negative entry that is not a lagged one names an element of TEMCOM, not a slot: it is
    // overwritten with a marker value and nothing is removed.
    if (e < 0 && !is_lagged_entry(e)) {
      TEMCOM.at(-e) = VK_R(-9999999.0);
      continue;
    }
    if (is_lagged_entry(e)) e = lagged_entry_slot(e);
    // This leaves the loop but not the function, so the flags below are still settled for what was
    // already deleted.
    if (e > DATCOM.NVARS) {
      print_line(" ...ERROR..IN DELETE COMMAND");
      break;
    }
    if (blank_slot(e)) continue;
    delete_slot(e, true);
  }
  // The order matters: the next line tests OSKIP, which this one may just have switched off.
  if (DATCOM.LSKIP == 0) OSCOM.OSKIP = F_;
  if (!on(OSCOM.OSKIP)) DATCOM.NSKIP = 0;
  if (table_empty())
    empty_work_array(true);
  else
    OCOM.ODEL = F_;
}

// Deletes, from the last to the first, the variables that keep() rejects.
void delete_walk(bool (*drop)(std::int32_t)) {
  const std::int32_t start = DATCOM.NVARS;
  for (std::int32_t s = start; s >= 1; --s) {
    // A slot is deleted when drop() returns true. The bound is checked again because a removal may
    // have lowered NVARS, and the blank test keeps drop() from being called on empty slots.
    if (s > DATCOM.NVARS || blank_slot(s) || !drop(s)) continue;
    delete_slot(s, false);
  }
}

bool is_character(std::int32_t s) {
  // A slot without storage counts as type 0, so DELETE ALLDATA removes it as well.
  const int t = data_store::has_storage(s) ? data_store::type_of(s) : 0;
  return t == 5 || t == 6;
}

}  // namespace

namespace {

// Argument words of the command line, whole (not cut to 8 characters).
std::vector<std::string> line_words() {
  std::vector<std::string> words;
  std::string cur;
  for (int c = std::max(SCNCOM.ISTART, 1); c <= INPCOM.LENGTH; ++c) {
    const char ch = VCOM.col(c);
    // Runs of separators produce no empty words: "A,,B C" gives A, B and C.
    if (ch == ' ' || ch == ',' || ch == '\t') {
      if (!cur.empty()) words.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(ch);
    }
  }
  if (!cur.empty()) words.push_back(cur);
  return words;
}

}  // namespace

void DELETX() {
  trace_if("DELETX");
  ADDCOM.KTEST = 0;
  if (SCNCOM.NF > 0) {
    delete_listed();
    return;
  }
  const std::vector<std::string> words = line_words();
  const std::string w = words.empty() ? std::string() : upper(words[0]);
  const bool nested = INPCOM.LOOP[0] != -32001 || procedure_level() > 0;
  if (w == "ALL" && !nested) {
    empty_work_array(true);
    return;
  }
  if (w == "ALL") {
    // Inside a loop or procedure, variables of type 5 survive, except FORMAT$.
    delete_walk([](std::int32_t s) {
      const std::string n = upper(std::string(trimmed(vname_of(s).substr(0, 8))));
      return n == "FORMAT$" || data_store::type_of(s) != 5;
    });
    // The argument is evaluated after the walk, so the table is cleared only if no variable
    // survived; the flags are reset either way.
    empty_work_array(table_empty());
    return;
  }
  if (w == "ALL_") {
    delete_walk([](std::int32_t s) {
      return vname_of(s).substr(0, 8).find('_') != std::string_view::npos;
    });
  } else if (w == "ALLDATA") {
    delete_walk([](std::int32_t s) { return !is_character(s); });
  } else {
    // DELETE takes no options: "DELETE / ALL" would otherwise delete
    // nothing without a word.
    if (!w.empty() && w[0] == '/') {
      // "/ALL" and "/ ALL" both report ALL; in the second form the option is the next word.
      std::string opt = w.size() > 1 ? w.substr(1) : (words.size() > 1 ? upper(words[1]) : "");
      report_error(" ...ERROR..INVALID OPTION.." + opt.substr(0, 8), 1012);
    }
    OCOM.ODEL = F_;
    return;
  }
  if (DATCOM.LSKIP == 0) OSCOM.OSKIP = F_;
  if (table_empty())
    empty_work_array(true);
  else
    OCOM.ODEL = F_;
}

namespace {

void rename_error(const std::string& line) {
  print_line(line);
  if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
}

}  // namespace

void RENAMX() {
  trace_if("RENAMX");
  std::vector<std::string> words = line_words();
  // One dot in any word turns the whole command into a file rename.
  const bool file_rename = std::any_of(words.begin(), words.end(), [](const std::string& w) {
    return w.find('.') != std::string::npos;
  });
  if (file_rename) {
    if (words.size() != 2) {
      report_error(" ...ERROR..RENAME OF A FILE NEEDS THE OLD AND THE NEW FILE NAME", 31002);
      return;
    }
    // Moving files reaches outside the client's folder: not from the web.
    if (refused_in_web_request("FILE RENAME", INPCOM.IKOD * 1000 + web_refusal_code)) return;
    // Relative names are in the engine's folder (FILE CD), as for every file.
    const std::string from = rt::in_work_folder(words[0]), to = rt::in_work_folder(words[1]);
    std::error_code ec;
    // An empty path is turned into an error code, so it is reported in the same way as a failed
    // rename.
    if (from.empty() || to.empty())
      ec = std::make_error_code(std::errc::no_such_file_or_directory);
    else
      std::filesystem::rename(from, to, ec);
    if (ec) report_error(" ...ERROR..FILE " + words[0] + " NOT RENAMED: " + ec.message(), 31001);
    return;
  }
  // Pairs take effect one at a time, so a failed pair does not undo earlier ones, and "A B B C"
  // can move A to B and then on to C.
  for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
    std::string old_name = words[i], new_name = words[i + 1];
    std::int32_t s = NAMLOC(old_name);
    // The exact spelling is tried first; capitals are a second attempt, made only when OLC is on.
    if (s <= 0 && on(OSCOM.OLC)) s = NAMLOC(upper(old_name));
    if (s <= 0) {
      rename_error(" ...ERROR..VARIABLE " + ed::A(old_name, 8) + " DOES NOT EXIST");
      continue;
    }
    if (on(OSCOM.OLC)) new_name = upper(new_name);
    if (!data_store::valid_name(new_name) || new_name.size() > static_cast<std::size_t>(name_len)) {
      rename_error(" ...ERROR..INVALID VARIABLE NAME " + new_name);
      continue;
    }
    // Renaming a variable to its own name also ends here.
    if (NAMLOC(new_name) != 0) {
      rename_error(" ...ERROR..VARIABLE " + ed::A(new_name, 8) + " ALREADY EXISTS");
      continue;
    }
    set_text(VNAME(s), name_len, new_name);
    if (on(OSCOM.ODMMP))
      print_line(" VARIABLE " + ed::A(old_name, 8) + " IS NOW RENAMED TO " + ed::A(new_name, 8));
  }
  if (words.size() % 2 == 1)
    rename_error(" ...ERROR..VARIABLE " + ed::A(words.back(), 8) + " HAS NO NEW NAME");
}

}  // namespace vk

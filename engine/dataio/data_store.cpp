/*
 * Reaches the variables of the work array by slot number. Element calls look the header up afresh
 * through describe, and element_address then turns an element number into a word address, stopping
 * the run when the header points outside the storage. create and remove change shared state: the
 * slot and deletion counts in DATCOM and the last used word, ADDCOM.LASADD. The FORMAT$ and SKIP$
 * helpers are built on the same calls.
 */
#include "engine/dataio/data_store.hpp"

#include <algorithm>

#include "engine/core/records.hpp"
#include "engine/dataio/engine_data_file.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/session/variables.hpp"

namespace vk::data_store {
namespace {

struct described {
  std::int64_t start = 0, spacing = 0, length = 0, columns = 0;
  int type = 0;
};

// INFO runs with OCOM.OZVR switched on, and the caller's setting is put back afterwards, so a
// lookup leaves the switch as it was.
described describe(std::int32_t slot) {
  described d;
  std::int32_t ref = slot;
  logical keep = OCOM.OZVR;
  OCOM.OZVR = T_;
  INFO(ref, d.start, d.spacing, d.type, d.length, d.columns);
  OCOM.OZVR = keep;
  return d;
}

// Word address of element i. A header can point outside the work storage only
// when its words were overwritten (DUMP writes any word of the work array):
// the run stops rather than read or write outside the storage.
std::int64_t element_address(const described& d, std::int64_t i) {
  // Four header words come before element 1. With start 101 and spacing 1, type, length and
  // columns lie in words 102 to 104 and element 1 in word 105.
  const std::int64_t at = d.start + (3 + i) * d.spacing;
  const auto size = static_cast<std::int64_t>(WS.w.size());
  // The check covers the variable's full length, so even reading element 1 stops the run when the
  // header claims more words than the storage has.
  const std::int64_t last = d.start + (3 + std::max<std::int64_t>(i, d.length)) * d.spacing;
  if (d.spacing < 1 || d.start < 1 || at < 1 || at > size || last > size) {
    print_line(" ...ERROR..THE STORAGE OF A VARIABLE IS DAMAGED");
    XXIT(3);
  }
  return at;
}

}  // namespace

bool has_storage(std::int32_t slot) {
  if (slot <= 0 || slot > DATCOM.NVARS) return false;
  std::int64_t p = KADD(slot);
  return p > 0 && static_cast<std::int64_t>(WK(p)) != 0;
}

int length_of(std::int32_t slot) { return static_cast<int>(describe(slot).length); }
int columns_of(std::int32_t slot) { return static_cast<int>(describe(slot).columns); }
int type_of(std::int32_t slot) { return describe(slot).type; }

std::int32_t create(const std::string& name, int type, std::int64_t length, std::int64_t columns,
                    std::int32_t placeholder) {
  // Only a slot without storage is dropped here. Blanking its name and counting it in NDL marks it
  // deleted before NEWVAR runs.
  if (placeholder > 0 && placeholder <= DATCOM.NVARS && !has_storage(placeholder)) {
    set_text(VNAME(placeholder), name_len, "");
    DATCOM.NDL += 1;
  }
  std::int32_t ref = 0;
  logical keep = OCOM.OZVR;
  OCOM.OZVR = T_;
  // Cleared first, so that a flag found set after NEWVAR comes from this call and not an earlier
  // one.
  OCOM.ODONT = F_;
  NEWVAR(name, 1, type, std::max<std::int64_t>(length, 1), std::max<std::int64_t>(columns, 1), ref);
  OCOM.OZVR = keep;
  if (on(OCOM.ODONT) || ref <= 0) return 0;
  // NEWVAR is asked for at least one element, but the header then gets the length wanted, which
  // may be 0.
  set_shape(ref, type, length, columns);
  return ref;
}

void set_shape(std::int32_t slot, int type, std::int64_t length, std::int64_t columns) {
  described d = describe(slot);
  if (d.spacing <= 0) return;
  WK(d.start + d.spacing) = static_cast<real>(type);
  WK(d.start + 2 * d.spacing) = static_cast<real>(length);
  WK(d.start + 3 * d.spacing) = static_cast<real>(std::max<std::int64_t>(columns, 1));
}

real get(std::int32_t slot, std::int64_t i) {
  described d = describe(slot);
  return WK(element_address(d, i));
}

void set(std::int32_t slot, std::int64_t i, real x) {
  described d = describe(slot);
  WK(element_address(d, i)) = x;
}

void set_range(std::int32_t slot, std::int64_t first, const real* values, std::int64_t n) {
  described d = describe(slot);
  if (n <= 0) return;
  // Called for its check alone. Addresses rise evenly, so with the last and the first element both
  // inside the storage, the loop needs no check of its own.
  element_address(d, first + n - 1);
  std::int64_t at = element_address(d, first);
  for (std::int64_t k = 0; k < n; ++k, at += d.spacing) WK(at) = values[k];
}

int max_observations(int nv) {
  std::int64_t free_words = ADDCOM.MAXADD - ADDCOM.LASADD;
  if (nv <= 0) return 0;
  // Each series needs four header words besides its elements: 1000 free words shared by 4 series
  // give 250 - 4 = 246 observations. The clamp turns a negative result into 0.
  std::int64_t n = free_words / nv - 4;
  return static_cast<int>(std::clamp<std::int64_t>(n, 0, 2000000000));
}

element_words locate(std::int32_t slot, std::int64_t first, std::int64_t last) {
  described d = describe(slot);
  element_address(d, std::max(first, last));
  return {element_address(d, first), d.spacing};
}

bool room_for(int count, std::int64_t length) {
  if (count <= 0) return true;
  if (static_cast<std::int64_t>(DATCOM.NVARS) + count > DATCOM.MAXVAR) return false;
  const std::int64_t free_words = ADDCOM.MAXADD - ADDCOM.LASADD;
  // Dividing the free words avoids the overflow that count times length could cause. Two series of
  // 96 need 100 words each, so 200 free words are just enough.
  return free_words / count >= std::max<std::int64_t>(length, 1) + 4;
}

void remove(std::int32_t slot) {
  if (slot <= 0 || slot > DATCOM.NVARS) return;
  const char* n = VNAME(slot);
  if (std::all_of(n, n + name_len, [](char c) { return c == ' '; })) return;  // already gone
  set_text(VNAME(slot), name_len, "");
  if (has_storage(slot)) {
    described d = describe(slot);
    // The block NEWVAR appended: header and elements, ending at LASADD.
    if (slot == DATCOM.NVARS && d.spacing == 1 && d.start + 3 + d.length == ADDCOM.LASADD) {
      const std::int64_t end = ADDCOM.LASADD;
      // LASADD must drop before the words are released, because release_free_words leaves
      // everything up to LASADD alone. A block from word 101 with 10 elements ends at 114, and
      // LASADD goes back to 100.
      ADDCOM.LASADD = d.start - 1;
      DATCOM.NVARS -= 1;
      KADD(slot) = 0;
      release_free_words(d.start, end);
      return;
    }
  }
  DATCOM.NDL += 1;
}

void release_free_words(std::int64_t first, std::int64_t last) {
  // Clamping to the word after LASADD keeps live variables from being cleared, whatever range is
  // passed.
  first = std::max<std::int64_t>(first, ADDCOM.LASADD + 1);
  last = std::min<std::int64_t>(last, static_cast<std::int64_t>(WS.w.size()));
  if (last < first) return;
  zero_words(&WK(first), &WK(last) + 1);
}

std::vector<std::string> format_words() {
  std::vector<std::string> words;
  if (DATCOM.LFMT <= 0 || ADDCOM.KFMT < 2) return words;
  // The record is trusted only if the text starts right behind the header of the live FORMAT$,
  // four words after its address, and its word count fits both the variable and the storage.
  // Otherwise the result is empty.
  const int k = NAMLOC("FORMAT$");
  if (k <= 0 || !has_storage(k) || KADD(k) + 4 != ADDCOM.KFMT) return words;
  // FORMAT$'s header holds its word count third.
  if (ADDCOM.KFMT + DATCOM.LFMT - 1 > static_cast<std::int64_t>(WS.w.size()) ||
      WK(KADD(k) + 2) < DATCOM.LFMT)
    return words;
  for (std::int64_t i = 0; i < DATCOM.LFMT; ++i) {
    word8 w = wk_text(ADDCOM.KFMT + i);
    words.emplace_back(w.data(), 8);
  }
  return words;
}

std::string current_format() {
  std::string f;
  for (const std::string& w : format_words()) f += w;
  return std::string(trimmed(f));
}

int skip_slot() {
  int k = NAMLOC("SKIP$");
  return k > 0 && has_storage(k) ? k : 0;
}

int skip_flag(int t) {
  int k = skip_slot();
  if (k == 0 || t < 1 || t > length_of(k)) return 0;
  return static_cast<int>(get(k, t));
}

void clear_missing_marks() {
  int k = skip_slot();
  if (k == 0) return;
  const std::int64_t n = length_of(k);
  for (std::int64_t t = 1; t <= n; ++t)
    if (get(k, t) == VK_R(9.0)) set(k, t, VK_R(0.0));
}

bool valid_name(std::string_view name) { return edf_valid_name(name); }

}  // namespace vk::data_store

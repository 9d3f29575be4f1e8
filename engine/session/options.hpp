// OPTION: reads the option words of the current command (VLCOM, counted by
// SCNCOM.NOPS) against the caller's option table and stores them in OPTCOM.
// The caller sets OPTCOM.NSW/NINT/NREAL/NNAME, presets the values it needs
// and tests OCOM.ODONT afterwards. "********" in a name value means given
// without a value (or not given); eight blanks mean given with "NO".
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/records.hpp"

namespace vk {

// One group of an option table (switches, integers, reals or names): its
// words in order. position() gives a word's 1-based place at compile time
// and does not compile for a word the group lacks, so the numbers a
// controller reads follow the table instead of being kept beside it.
template <std::size_t N>
struct option_group {
  std::array<const char*, N> words;

  consteval int position(std::string_view word) const {
    for (std::size_t k = 0; k < N; ++k)
      if (std::string_view(words[k]) == word) return static_cast<int>(k) + 1;
    throw "option word not in this group";
  }
  // Every slot filled with a word of at most 8 characters.
  consteval bool complete() const {
    for (const char* w : words)
      if (w == nullptr || std::string_view(w).size() > 8) return false;
    return true;
  }
};

// An option table made from its four groups: the counts OPTION needs are
// those of the groups, so the table cannot hold more or fewer words than
// the counts say.
template <std::size_t NSW, std::size_t NINT, std::size_t NREAL, std::size_t NNAME>
struct option_table {
  static constexpr int n_sw = NSW, n_int = NINT, n_real = NREAL, n_name = NNAME;
  option_group<NSW> switches;
  option_group<NINT> integers;
  option_group<NREAL> reals;
  option_group<NNAME> names;
  std::array<const char*, NSW + NINT + NREAL + NNAME> words;

  consteval option_table(const option_group<NSW>& sw, const option_group<NINT>& in,
                         const option_group<NREAL>& re, const option_group<NNAME>& nm)
      : switches(sw), integers(in), reals(re), names(nm), words{} {
    if (!sw.complete() || !in.complete() || !re.complete() || !nm.complete())
      throw "option table with an empty or overlong word";
    std::size_t k = 0;
    for (const char* w : sw.words) words[k++] = w;
    for (const char* w : in.words) words[k++] = w;
    for (const char* w : re.words) words[k++] = w;
    for (const char* w : nm.words) words[k++] = w;
  }
};

// table: NSW + NINT + NREAL + NNAME words (up to 8 characters each).
void OPTION(const char* const* table);
// The same for a table of 8-character words.
void OPTION(const word8* table);
// The same for a table made from its groups.
template <std::size_t A, std::size_t B, std::size_t C, std::size_t D>
void OPTION(const option_table<A, B, C, D>& table) {
  OPTCOM.NSW = table.n_sw;
  OPTCOM.NINT = table.n_int;
  OPTCOM.NREAL = table.n_real;
  OPTCOM.NNAME = table.n_name;
  OPTION(table.words.data());
}

// Writes " AVAILABLE OPTIONS ARE:" and the words, five to a line.
void list_option_words(const char* const* table, int n);

// What OPTION stored, by 1-based position within each kind of the caller's
// table (switches, integers, reals, names).
namespace opt {
// Starts the option record of a command whose table has these counts: every
// switch off, every integer 0, its reals 0 and its names blank. Callers then
// preset their defaults.
inline void begin(int n_sw, int n_int, int n_real, int n_name) {
  OPTCOM.NSW = n_sw;
  OPTCOM.NINT = n_int;
  OPTCOM.NREAL = n_real;
  OPTCOM.NNAME = n_name;
  for (auto& l : OPTCOM.LOPT) l = F_;
  for (auto& i : OPTCOM.IOPT) i = 0;
  for (int k = 0; k < n_real; ++k) OPTCOM.ROPT[k] = 0;
  for (int k = 0; k < n_name; ++k) set_text(OPTCOM.NOPT[k], "");
}
// The same, with the counts of a table.
template <std::size_t A, std::size_t B, std::size_t C, std::size_t D>
void begin(const option_table<A, B, C, D>& t) {
  begin(t.n_sw, t.n_int, t.n_real, t.n_name);
}
inline bool sw(int k) { return on(OPTCOM.LOPT[k - 1]); }
inline void set_sw(int k, bool v) { OPTCOM.LOPT[k - 1] = lg(v); }
inline std::int32_t& iopt(int k) { return OPTCOM.IOPT[k - 1]; }
inline real& ropt(int k) { return OPTCOM.ROPT[k - 1]; }
inline std::string nopt(int k) { return std::string(trimmed(text_of(OPTCOM.NOPT[k - 1]))); }
// True when name option k was given a name.
inline bool given(int k) { return !nopt(k).empty(); }
// The mark OPTION leaves in a name option written without its value.
inline constexpr std::string_view no_value_mark{"********", 8};
// True when name option k was written without its value ("NAME=" alone).
inline bool without_value(int k) { return text_of(OPTCOM.NOPT[k - 1]) == no_value_mark; }
// Name option k's value; "" when it was not given or given without one.
inline std::string name_value(int k) { return without_value(k) ? std::string() : nopt(k); }
}  // namespace opt

}  // namespace vk

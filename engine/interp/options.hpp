// OPTION: reads the option words of the current command (VLCOM, counted by
// SCNCOM.NOPS) against the caller's option table and stores them in OPTCOM.
// The caller sets OPTCOM.NSW/NINT/NREAL/NNAME, presets the values it needs
// and tests OCOM.ODONT afterwards. "********" in a name value means given
// without a value (or not given); eight blanks mean given with "NO".
#pragma once

#include <string>

#include "engine/core/records.hpp"

namespace vk {

// table: NSW + NINT + NREAL + NNAME words (up to 8 characters each).
void OPTION(const char* const* table);
// The same for a table of 8-character words.
void OPTION(const word8* table);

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
inline bool sw(int k) { return on(OPTCOM.LOPT[k - 1]); }
inline void set_sw(int k, bool v) { OPTCOM.LOPT[k - 1] = lg(v); }
inline std::int32_t& iopt(int k) { return OPTCOM.IOPT[k - 1]; }
inline real& ropt(int k) { return OPTCOM.ROPT[k - 1]; }
inline std::string nopt(int k) { return std::string(trimmed(text_of(OPTCOM.NOPT[k - 1]))); }
}  // namespace opt

}  // namespace vk

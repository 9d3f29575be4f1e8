// OPTION: reads the option words of the current command (VLCOM, counted by
// SCNCOM.NOPS) against the caller's option table and stores them in OPTCOM.
// The caller sets OPTCOM.NSW/NINT/NREAL/NNAME, presets the values it needs
// and tests OCOM.ODONT afterwards. "********" in a name value means given
// without a value (or not given); eight blanks mean given with "NO".
#pragma once

#include "engine/core/records.hpp"

namespace vk {

// table: NSW + NINT + NREAL + NNAME words (up to 8 characters each).
void OPTION(const char* const* table);
// The same for a table of 8-character words.
void OPTION(const word8* table);

// Writes " AVAILABLE OPTIONS ARE:" and the words, five to a line.
void list_option_words(const char* const* table, int n);

}  // namespace vk

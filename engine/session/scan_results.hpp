// What the last scan of a command line left beside SCNCOM: which list
// entries were written inside a parenthesised group of names. The scanner
// (engine/interp) writes it; estimators read it.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/records.hpp"

namespace vk {

// Whether list entry k (1-based) of the last scan was written inside a
// parenthesised group of names, as "OLSQ Y X1 (X2 X3)" writes the stepwise
// candidates X2 and X3; and how many entries were. Lag lists and unit
// parts are not such groups (they count in SCNCOM.NFPAR).
bool scanned_in_group(int k);
int scanned_group_count();

// The scanner's side: forget the groups of the previous scan, then record
// each list entry k as it is added, inside a group or not.
void clear_scanned_groups();
void record_scanned_entry(int k, bool in_group);

// The whole text of argument word k (1-based) of the last scan, of which
// VLCOM keeps the first eight characters: a number after "=" is read from
// it. Returns the stored word itself when word k was not scanned from the
// line or has been rewritten since (its first eight characters differ).
std::string scanned_word_text(int k, const word8& stored);
// The scanner's side: argument word k as it was read.
void record_scanned_word(int k, std::string_view text);

}  // namespace vk

// What the last scan of a command line left beside SCNCOM: which list
// entries were written inside a parenthesised group of names. The scanner
// (engine/interp) writes it; estimators read it.
#pragma once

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

}  // namespace vk

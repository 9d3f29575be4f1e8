// SCANIT: reads the rest of the command line once into the variable list
// (WS.vlist through VLIST/VLAG, count SCNCOM.NF) and the argument words
// (VLCOM, counts SCNCOM.NOPS and NWORDS), under the list flags OCOM.OTNUM
// and OCOM.ONEWV. SKIPIT: skipped-observation count of the current sample.
#pragma once

#include "engine/core/real.hpp"

namespace vk {

void SCANIT();

// Whether list entry k (1-based) of the last scan was written inside a
// parenthesised group of names, as "OLSQ Y X1 (X2 X3)" writes the stepwise
// candidates X2 and X3; and how many entries were. Lag lists and unit
// parts are not such groups (they count in SCNCOM.NFPAR).
bool scanned_in_group(int k);
int scanned_group_count();

// skip: the data of SKIP$ (element 1 first, consecutive). Reads LODCOM,
// DATCOM.NSKIP (its length on entry), INPCOM.LKOD and OPTCOM for POOL;
// writes DATCOM.NSKIP (count) and DATCOM.NFSKIP (first skip - 1).
void SKIPIT(const real* skip);

}  // namespace vk

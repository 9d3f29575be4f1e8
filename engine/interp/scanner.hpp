// SCANIT: reads the rest of the command line once into the variable list
// (WS.vlist through VLIST/VLAG, count SCNCOM.NF) and the argument words
// (VLCOM, counts SCNCOM.NOPS and NWORDS), under the list flags OCOM.OTNUM
// and OCOM.ONEWV. SKIPIT: skipped-observation count of the current sample.
#pragma once

#include "engine/core/real.hpp"
#include "engine/session/command_lines.hpp"

namespace vk {

// skip: the data of SKIP$ (element 1 first, consecutive). Reads LODCOM,
// DATCOM.NSKIP (its length on entry), INPCOM.LKOD and OPTCOM for POOL;
// writes DATCOM.NSKIP (count) and DATCOM.NFSKIP (first skip - 1).
void SKIPIT(const real* skip);

}  // namespace vk

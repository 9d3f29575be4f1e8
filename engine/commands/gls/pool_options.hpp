// POOL's option table. Besides POOL itself, the skipped-observation count
// reads the panel shape from it (NCROSS, *MAXLAG, NTIME).
#pragma once

#include "engine/session/options.hpp"

namespace vk {

inline constexpr option_table<30, 7, 2, 7> pool_options{
    {{"DN",       "CONSTANT", "DUMP",   "SAME",     "FULL",     "MAX",    "LIST",    "RSTAT",
      "PCOV",     "PCOR",     "ANOVA",  "DLAG",     "GF",       "LM",     "UT",      "BLUP",
      "MULSIGSQ", "*ML",      "*EXACT", "LOGLOG",   "LOGLIN",   "LINLOG", "CORCOEF", "RESTRICT",
      "HETCOV",   "OLS",      "AR1",    "LININVER", "LOGINVER", "FIXED"}},
    {{"NCROSS", "BEG", "END", "*OBS", "ITER", "*MAXLAG", "NTIME"}},
    {{"RHO", "CONV"}},
    {{"PREDICT", "RESID", "COEF", "COV", "TRATIO", "STDERR", "CSINDEX"}}};

}  // namespace vk

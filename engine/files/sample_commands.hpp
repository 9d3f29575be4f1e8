// SAMPLE, SMPL and TIME.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/real.hpp"
#include "engine/dataio/sample_check.hpp"

namespace vk {

// Controller of SAMPLE (12), SMPL (76) and TIME (34).
void SMPL();

// Observation numbers of SAMPLE words (numbers, dates under the TIME
// calendar, variable or result values with an optional ": column"). False
// with the 1-based index of the offending word when a word is not valid or
// the numbers decrease.
bool sample_words_to_observations(const std::vector<std::string>& words,
                                  std::vector<long long>& obs, int& bad_word);

// Skipped observations of the command range MBEG..MEND. flag_block[0] is
// the flag count of SKIP$, flag_block[t] the flag of observation t. On
// entry DATCOM.NSKIP is -1 (count and build the gap vector), -2 (only clear
// the gap vector) or not negative (count only); on return it holds the
// count. gap (NOB + 1 words) receives the number of skipped observations
// before the first observation in use (gap[0]) and directly after the j-th.
void SKIPKT(const real* flag_block, std::int32_t* gap);

}  // namespace vk

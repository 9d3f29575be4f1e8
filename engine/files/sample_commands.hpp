// SAMPLE, SMPL and TIME.
#pragma once

#include <string>
#include <vector>

namespace vk {

// Controller of SAMPLE (12), SMPL (76) and TIME (34).
void SMPL();

// Observation numbers of SAMPLE words (numbers, dates under the TIME
// calendar, variable or result values with an optional ": column"). False
// with the 1-based index of the offending word when a word is not valid or
// the numbers decrease.
bool sample_words_to_observations(const std::vector<std::string>& words, std::vector<long long>& obs,
                                  int& bad_word);

}  // namespace vk

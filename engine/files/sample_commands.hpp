// SAMPLE, SMPL and TIME.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/real.hpp"

namespace vk {

// Controller of SAMPLE (12), SMPL (76) and TIME (34).
void SMPL();

// Observation numbers of SAMPLE words (numbers, dates under the TIME
// calendar, variable or result values with an optional ": column"). False
// with the 1-based index of the offending word when a word is not valid or
// the numbers decrease.
bool sample_words_to_observations(const std::vector<std::string>& words,
                                  std::vector<long long>& obs, int& bad_word);

// Checks the command range MBEG..MEND against the variables of a command's
// list: a MEND below 1 becomes the length of the shortest listed variable;
// missing values are reported (SET WARNMISS) or, under SET SKIPMISS, their
// observations flagged 9 in SKIP$ (created when needed, old 9 flags cleared
// first); a variable shorter than MEND is reported and sets the error flag.
void CKSMPL(const std::int32_t* list, std::int32_t count);

// Skipped observations of the command range MBEG..MEND. flag_block[0] is
// the flag count of SKIP$, flag_block[t] the flag of observation t. On
// entry DATCOM.NSKIP is -1 (count and build the gap vector), -2 (only clear
// the gap vector) or not negative (count only); on return it holds the
// count. gap (NOB + 1 words) receives the number of skipped observations
// before the first observation in use (gap[0]) and directly after the j-th.
void SKIPKT(const real* flag_block, std::int32_t* gap);

// Expands the matrix entries of a command's variable list into one entry
// per column (a three-column matrix A in the list A B gives A A A B); a
// character variable counts once, the constant term (MAXVAR + 1) once and,
// for IMLS, a one-column variable twice. The list holds at most capacity
// entries: false, with the list unchanged, when the expansion needs more.
bool CKNF(std::int32_t* list, std::int32_t& count, std::int32_t capacity);

}  // namespace vk

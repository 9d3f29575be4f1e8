// The checks every estimator's list goes through before its data are
// loaded: the command range against the listed variables (missing values,
// short variables) and the expansion of matrix entries into columns.
#pragma once

#include <cstdint>

namespace vk {

// Checks the command range MBEG..MEND against the variables of a command's
// list: a MEND below 1 becomes the length of the shortest listed variable;
// missing values are reported (SET WARNMISS) or, under SET SKIPMISS, their
// observations flagged 9 in SKIP$ (created when needed, old 9 flags cleared
// first); a variable shorter than MEND is reported and sets the error flag.
void CKSMPL(const std::int32_t* list, std::int32_t count);

// Makes SKIP$, SKIPMISS's flags (all 0), as long as the longest sample of
// the run (MAXOB), and records it; its slot, 0 when it cannot be made. A
// command that lays out room in the work array before its sample check
// makes SKIP$ first, so that the sample check does not make it in that room.
std::int32_t make_skip_flags();

// Expands the matrix entries of a command's variable list into one entry
// per column (a three-column matrix A in the list A B gives A A A B); a
// character variable counts once, the constant term (MAXVAR + 1) once and,
// for IMLS, a one-column variable twice. The list holds at most capacity
// entries: false, with the list unchanged, when the expansion needs more.
bool CKNF(std::int32_t* list, std::int32_t& count, std::int32_t capacity);

}  // namespace vk

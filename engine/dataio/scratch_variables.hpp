// Variables whose values are kept on the workspace scratch file (unit L10)
// instead of the work array: a negative stride word names the variable's
// first record there. LOADD copies such a variable into the work array so
// that callers can use it like any other.
#pragma once

#include <cstdint>

#include "engine/core/real.hpp"

namespace vk {

// entry:    the list entry (a variable, or variable x 1000 + column: for a
//           data vector the column names one element, which is returned
//           alone in the first place of the destination).
// position: in, the work-array position of the copy; out, 4 lower (where a
//           4-word header would stand before the values).
// stride:   in, minus the first record number; out, 1 (the copy is plain).
// type, length, columns: as INFO describes the variable.
// dest:     where the values go (the work array at position).
// A copy that would not fit in the work array prints the memory message and
// sets the error flag; a failed read of the scratch file reports the unit's
// error and sets the error flag.
void LOADD(std::int32_t entry, std::int64_t& position, std::int64_t& stride, int type,
           std::int64_t length, std::int64_t columns, real* dest);

}  // namespace vk

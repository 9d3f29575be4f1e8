// Units of the iterate records (IN=, OUT=) of the nonlinear estimators: one
// unformatted record of the K coefficients and one further value.
#pragma once

#include "engine/core/real.hpp"

namespace vk::nl {

// Readies a unit for binary iterate records: a unit that FILE connected
// (formatted) is connected again to its file; an unconnected one to a
// scratch file of the run, which later commands of the run read back.
bool iterate_unit(int unit);

// OUT=: false (after the failure message and $ERR) when the unit is one of
// the system's own or cannot take records.
bool output_unit_usable(int unit, int K);

// IN=: b(1..K) from the unit's first record; false after the failure
// message and $ERR when there is no such record.
bool read_iterate(int unit, int K, real* b);

// OUT=: the record x(1..n), v, after a rewind when asked.
void write_iterate(int unit, bool rewind, const real* x, int n, real v);

}  // namespace vk::nl

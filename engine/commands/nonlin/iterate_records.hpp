// Units of the iterate records (IN=, OUT=) of the nonlinear estimators.
#pragma once

namespace vk::nl {

// Readies a unit for binary iterate records: a unit that FILE connected
// (formatted) is connected again to its file; an unconnected one to a
// scratch file of the run, which later commands of the run read back.
bool iterate_unit(int unit);

}  // namespace vk::nl

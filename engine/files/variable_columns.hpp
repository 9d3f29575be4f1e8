// One column of a variable in the work array, addressed by observation.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/real.hpp"

namespace vk {

struct variable_column {
  std::int32_t slot = 0;
  std::int64_t column = 1;
  std::int64_t start = 0, spacing = 1, length = 0, columns = 1, rows = 0;
  int type = 0;
  // Element t (1-based row) of the column.
  real& at(std::int64_t t) const;
  std::string name8() const;  // first 8 characters of the name
};

// The column named by a command-list entry (a slot, or slot x MXCOL +
// column); a plain slot names its first column.
variable_column column_of_entry(std::int32_t entry);

}  // namespace vk

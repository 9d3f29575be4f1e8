/*
 * Resolves a command-list entry to one column of a variable and gives access to its elements in
 * the work array.
 */
#include "engine/files/variable_columns.hpp"

#include "engine/core/records.hpp"
#include "engine/output/utilities.hpp"
#include "engine/session/variables.hpp"

namespace vk {

real& variable_column::at(std::int64_t t) const {
  // Row 1 of column 1 is at start + 4 * spacing; with 10 rows, column 2 begins at start + 14 *
  // spacing.
  return WK(start + (3 + (column - 1) * rows + t) * spacing);
}

std::string variable_column::name8() const { return std::string(vname_of(slot).substr(0, 8)); }

variable_column column_of_entry(std::int32_t entry) {
  variable_column c;
  std::int32_t ref = entry;
  if (entry > 2 * DATCOM.MAXVAR) {
    int col = 1;
    ref = SPLITN(entry, col);
    c.column = col;
  }
  c.slot = ref;
  INFO(ref, c.start, c.spacing, c.type, c.length, c.columns);
  if (c.columns < 1) c.columns = 1;
  c.rows = c.length / c.columns;
  return c;
}

}  // namespace vk

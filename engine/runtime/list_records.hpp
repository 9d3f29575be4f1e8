// List-directed reads of a unit whose records the caller reads itself: a
// reader of many rows reads each record with read_record, takes a record
// of plain numbers at once, and hands any other to the general reader.
#pragma once

#include <string>

#include "engine/runtime/format_io.hpp"

namespace vk::rt {

// The real items filled from one record that holds only plain numbers
// between blanks or single commas, at least as many as the items; false,
// with nothing stored, for any other record.
bool read_plain_record(const std::string& record, item_span items);

// A list-directed read of the items from a record already read from the
// unit (it is used up) and, when it holds too few values, the records that
// follow it: what read_list(unit, items) gives had it read that record.
int read_list_after(int unit, std::string& first, item_span items);

}  // namespace vk::rt

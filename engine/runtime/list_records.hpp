// List-directed reads of a unit whose records the caller reads itself: a
// reader of many rows reads each record with read_record and hands it to
// read_list_after, which takes records of plain numbers at once and any
// other through the general reader.
#pragma once

#include <functional>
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

// The same read, where `first` and the records after it the items need are
// taken as plain numbers when they all are; otherwise before_general runs
// (to put the values that null values keep into the items) and the general
// reader takes the read from `first`.
int read_list_after(int unit, std::string& first, item_span items,
                    const std::function<void()>& before_general);

}  // namespace vk::rt

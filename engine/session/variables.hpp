// The variable table: names, pointers and the work array (records.hpp, WS).
// A variable with pointer P and spacing F holds at P the spacing, at P + F
// its type, at P + 2F its length, at P + 3F its columns, and element i at
// P + (3 + i) F. References: a slot (1 .. 2 x limit), slot x M + column
// above that (M = GENCOM.MXCOL), -1 .. -8999 a result value, -9000 - slot a
// scanner entry with a lag code.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/real.hpp"

namespace vk {

// A scanner entry with a lag code: -(lagged_entry_base + slot), its lag
// word beside it in the list.
inline constexpr std::int32_t lagged_entry_base = 9000;
inline bool is_lagged_entry(std::int32_t ref) { return ref <= -lagged_entry_base; }
inline std::int32_t lagged_entry_slot(std::int32_t ref) { return -ref - lagged_entry_base; }

enum var_type : int { vt_data = 1, vt_matrix = 2, vt_symmetric = 3, vt_triangle = 4, vt_char = 5 };

// Slot (1 .. NVARS) of the variable named name, minus the result slot for a
// "$" result name ($ERR gives -33), or 0.
int NAMLOC(std::string_view name);

// Creates or redefines a variable. ref: on entry the column to define (0 or
// 1 for the whole variable), on return the new reference (0 on failure).
// Callers test OCOM.ODONT afterwards. Request flags OCOM.OZVR, OCOM.OATEN,
// OCOM.ONVAR are honoured and set back as the variable table prescribes.
void NEWVAR(std::string_view name, std::int64_t spacing, int type, std::int64_t length,
            std::int64_t columns, std::int32_t& ref);

// Describes a reference: start, spacing, type, length, columns. Element i of
// what is described is WK(start + (3 + i) * spacing). A column or scanner
// reference is rewritten to the plain slot.
void INFO(std::int32_t& ref, std::int64_t& start, std::int64_t& spacing, int& type,
          std::int64_t& length, std::int64_t& columns);

// Minimum and maximum of count values spaced spacing apart. A negative count
// continues from the incoming mn and mx.
void MINMAX(const real* values, std::int64_t count, std::int64_t spacing, real& mn, real& mx);

// Full-table report: message, SCAN on in batch runs, error flag.
void VARLIM();

// Room for one more variable of `words` values appended to the work array: a
// free slot and the words after the last in use. A shortage is reported
// (VARLIM or NOCORE) with the error flag set, and false returned.
bool room_for_new_variable(std::int64_t words);

// Convenience: data start (word of element 1) of a described variable.
inline std::int64_t first_element(std::int64_t start, std::int64_t spacing) {
  return start + 4 * spacing;
}

}  // namespace vk

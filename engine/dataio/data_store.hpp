// Access of the data commands to variables in the work array: creation,
// element reads and writes by observation, the current FORMAT$ text and the
// SKIP$ flags.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/real.hpp"

namespace vk::data_store {

// The slot holds a variable with storage (not a placeholder of the scan).
bool has_storage(std::int32_t slot);
int length_of(std::int32_t slot);
int columns_of(std::int32_t slot);
int type_of(std::int32_t slot);
// Creates (or redefines) a variable with stride 1; a placeholder slot left
// by the command scan is dropped first. Returns the slot, 0 on failure (the
// variable table has printed why).
std::int32_t create(const std::string& name, int type, std::int64_t length, std::int64_t columns,
                    std::int32_t placeholder);
// Rewrites the header words of an existing variable: type, length and
// columns say what was asked, also when NEWVAR kept a longer block in place
// (the words past the new length are no longer part of the variable).
void set_shape(std::int32_t slot, int type, std::int64_t length, std::int64_t columns);
real get(std::int32_t slot, std::int64_t i);
void set(std::int32_t slot, std::int64_t i, real x);
// Elements first .. first+n-1 set from values[0 .. n-1].
void set_range(std::int32_t slot, std::int64_t first, const real* values, std::int64_t n);
// Most observations nv new series can take in the free work array.
int max_observations(int nv);
// Element i of a variable is word first_word + (i - first) * spacing.
struct element_words {
  std::int64_t first_word = 0;
  std::int64_t spacing = 1;
};
// Where elements first..last of the variable lie, checked against the work
// array (a damaged header stops the run).
element_words locate(std::int32_t slot, std::int64_t first, std::int64_t last);
// Whether count new series of the given length fit in the free variable
// slots and the free work array.
bool room_for(int count, std::int64_t length);
// Deletes a variable. When its storage is the last in the work array the
// storage and the slot are given back (as if it had never been created);
// otherwise the slot is only marked deleted.
void remove(std::int32_t slot);
// Free words first..last (above every variable) go back to zero and their
// memory back to the system.
void release_free_words(std::int64_t first, std::int64_t last);
// The current format's 8-character words, none when there is no format:
// the record must still be the words of the live FORMAT$ variable (a
// deleted or moved FORMAT$ leaves a record that points at other data).
std::vector<std::string> format_words();
// The current FORMAT$ text, "" when none exists.
std::string current_format();
// The SKIP$ variable's slot, 0 when it does not exist.
int skip_slot();
// SKIP$ flag of observation t (0 when there is no SKIP$ or t is beyond it).
int skip_flag(int t);
// Clears the marks (9) that missing-value skipping left in SKIP$.
void clear_missing_marks();
bool valid_name(std::string_view name);

}  // namespace vk::data_store

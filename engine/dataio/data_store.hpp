// Access of the data commands to variables in the work array: creation,
// element reads and writes by observation, the current FORMAT$ text and the
// SKIP$ flags.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
real get(std::int32_t slot, std::int64_t i);
void set(std::int32_t slot, std::int64_t i, real x);
// Elements first .. first+n-1 set from values[0 .. n-1].
void set_range(std::int32_t slot, std::int64_t first, const real* values, std::int64_t n);
// Most observations nv new series can take in the free work array.
int max_observations(int nv);
// The current FORMAT$ text, "" when none exists.
std::string current_format();
// SKIP$ flag of observation t (0 when there is no SKIP$ or t is beyond it).
int skip_flag(int t);
bool valid_name(std::string_view name);

}  // namespace vk::data_store

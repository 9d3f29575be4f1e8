// Unformatted records of one array of reals, moved in one piece: the same
// records as write_unformatted / read_unformatted with the array as the only
// item, without going through an I/O list element by element. For scratch
// files of large blocks (the estimation data matrix).
#pragma once

#include <span>

#include "engine/core/real.hpp"

namespace vk::rt {

// Writes values as one record.
int write_real_record(int unit, std::span<const vk::real> values);
// Writes first, then second, as one record (the record of the two arrays
// joined, without joining them in memory).
int write_real_record(int unit, std::span<const vk::real> first, std::span<const vk::real> second);
// Reads the next record into values (a longer record's rest is skipped; a
// shorter one is consumed and gives err_record_overflow, as read_unformatted
// does).
int read_real_record(int unit, std::span<vk::real> values);

}  // namespace vk::rt

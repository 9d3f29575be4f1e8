// Packed symmetric matrices: the upper triangle stored by columns, the
// layout of every covariance and moment matrix the engine keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace vk {

// Position (0-based) of element (i, j), 1-based in any order.
inline std::size_t packed_at(int i, int j) {
  if (i > j) std::swap(i, j);
  return static_cast<std::size_t>(j) * (j - 1) / 2 + i - 1;
}

// The same for 64-bit indexes (a matrix the work array holds may have
// more than 46,340 columns, past the int range of its packed length).
inline std::int64_t packed_at64(std::int64_t i, std::int64_t j) {
  if (i > j) std::swap(i, j);
  return j * (j - 1) / 2 + i - 1;
}

}  // namespace vk

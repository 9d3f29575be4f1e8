// A query result as a dataset: the grid's column headings become the
// dataset's names (a blank inside one made "_"), a NULL cell an empty (missing) one, numbers
// numbers and any other text stays a text, so that the dataset window and its files take the result
// like any other data.
#pragma once

#include <algorithm>
#include <cstddef>

#include "frontend/data/dataset.hpp"
#include "frontend/sql/result_grid.hpp"

namespace vk::sql {

vk::fe::Dataset result_dataset(const ResultGrid& grid);
// Data rows first .. first + count - 1 (from 0) of the result, named as the
// whole: a block of a result too large to be converted at once.
vk::fe::Dataset result_dataset(const ResultGrid& grid, std::size_t first, std::size_t count);
// The result's data rows.
inline std::size_t result_rows(const ResultGrid& grid) {
  return static_cast<std::size_t>(std::max(grid.rows() - 1, 0));
}

}  // namespace vk::sql

// A query result as a dataset: the grid's column headings become the
// dataset's names (a blank inside one made "_"), a NULL cell an empty (missing) one, numbers
// numbers and any other text stays a text, so that the dataset window and its files take the result
// like any other data.
#pragma once

#include "frontend/data/dataset.hpp"
#include "frontend/sql/result_grid.hpp"

namespace vk::sql {

vk::fe::Dataset result_dataset(const ResultGrid& grid);

}  // namespace vk::sql

/*
 * Turns a loaded Dataset into plain cell texts and headings, or passes on the loader's error with
 * the rest left at its defaults.
 */
#include "frontend/data/data_table.hpp"

#include "frontend/data/dataset_files.hpp"

namespace vk::fe {

DataTable LoadDataTable(const QString& path, bool matrix_mode) {
  DataTable t;
  DatasetLoad l = LoadDataset(path, {.matrix_mode = matrix_mode, .names = FirstRowNames::Auto});
  if (!l.error.isEmpty()) {
    t.error = l.error;
    return t;
  }
  const Dataset& d = l.data;
  t.matrix = d.matrix_mode;
  t.headings = d.names();
  t.rows.resize(d.rowCount());
  for (std::size_t r = 0; r < d.rowCount(); ++r) {
    t.rows[r].reserve(qsizetype(d.columnCount()));
    // A missing value still adds an empty text, which keeps later cells under their headings.
    for (std::size_t c = 0; c < d.columnCount(); ++c) t.rows[r] << d.text(r, c);
  }
  return t;
}

}  // namespace vk::fe

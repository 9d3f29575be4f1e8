#include "frontend/sql/result_dataset.hpp"

#include <QRegularExpression>

namespace vk::sql {

vk::fe::Dataset result_dataset(const ResultGrid& grid) {
  return result_dataset(grid, 0, result_rows(grid));
}

vk::fe::Dataset result_dataset(const ResultGrid& grid, std::size_t first, std::size_t count) {
  const std::size_t total = result_rows(grid);
  first = std::min(first, total);
  count = std::min(count, total - first);
  const int cols = grid.cols() - 1;
  vk::fe::Dataset data(count, static_cast<std::size_t>(cols));
  // A names line separates names by blanks: a blank inside a column's name
  // would shift every later column, so it becomes "_".
  static const QRegularExpression blank("\\s");
  for (int c = 0; c < cols; ++c) {
    QString name = QString::fromStdString(grid.cell(0, c + 1)).trimmed();
    name.replace(blank, "_");
    data.setName(static_cast<std::size_t>(c), name);
  }
  for (std::size_t r = 0; r < count; ++r) {
    const std::vector<std::string> cells = grid.row(static_cast<int>(first + r + 1));
    for (int c = 0; c < cols && c < static_cast<int>(cells.size()); ++c)
      if (cells[c] != "NULL")
        data.setText(r, static_cast<std::size_t>(c), QString::fromStdString(cells[c]));
  }
  data.modified = false;
  return data;
}

}  // namespace vk::sql

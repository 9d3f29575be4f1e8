#include "frontend/sql/result_dataset.hpp"

#include <QRegularExpression>

namespace vk::sql {

vk::fe::Dataset result_dataset(const ResultGrid& grid) {
  const int rows = grid.rows() - 1, cols = grid.cols() - 1;
  vk::fe::Dataset data(static_cast<std::size_t>(rows), static_cast<std::size_t>(cols));
  // A names line separates names by blanks: a blank inside a column's name
  // would shift every later column, so it becomes "_".
  for (int c = 0; c < cols; ++c) {
    QString name = QString::fromStdString(grid.cell(0, c + 1)).trimmed();
    name.replace(QRegularExpression("\\s"), "_");
    data.setName(static_cast<std::size_t>(c), name);
  }
  for (int r = 0; r < rows; ++r) {
    const std::vector<std::string> cells = grid.row(r + 1);
    for (int c = 0; c < cols && c < static_cast<int>(cells.size()); ++c)
      if (cells[c] != "NULL")
        data.setText(static_cast<std::size_t>(r), static_cast<std::size_t>(c),
                     QString::fromStdString(cells[c]));
  }
  data.modified = false;
  return data;
}

}  // namespace vk::sql

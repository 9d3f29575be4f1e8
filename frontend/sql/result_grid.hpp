// The widget-free result grid of a query window: row 0 holds the column
// headings, column 0 the row headings ("1", "2", ...). Rows are kept as one
// packed text each, so a large result costs little more than its texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk::sql {

class ResultGrid {
 public:
  ResultGrid();  // one fixed row and one fixed column
  int rows() const { return static_cast<int>(rows_.size()) + 1; }      // heading row included
  int cols() const { return static_cast<int>(headings_.size()) + 1; }  // heading column included
  void append_column(std::string heading);
  // Grows (rows headed by their number) or shrinks to n rows, heading row included.
  void set_row_count(int n);
  // Data row r (from 1): its cells of columns 1 .. cols()-1.
  void set_row(int r, const std::vector<std::string>& cells);
  std::string cell(int r, int c) const;
  std::vector<std::string> row(int r) const;  // cells of columns 1 ..
  bool modified = false;
  std::size_t bytes() const;  // memory the rows' texts take

 private:
  std::vector<std::string> headings_;
  std::vector<std::string> rows_;  // packed: per cell a length (varint) and its bytes
};

}  // namespace vk::sql

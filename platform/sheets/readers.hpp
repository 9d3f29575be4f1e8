// What the two format readers share: the sparse cell collector that enforces
// the limits, and their entry points. Private to platform/sheets.
#pragma once

#include "platform/sheets/workbook.hpp"

namespace vk::sheets::detail {

// Gathers the non-empty cells of a sheet as they are read, in any order, and
// lays them out row by row at the end. Refuses a cell outside the limits or
// one cell too many, so a file that claims a huge sheet costs nothing.
class SheetBuilder : public CellSink {
 public:
  explicit SheetBuilder(const Limits& limits) : limits_(limits) {}
  // False, with the message in `error`, when the cell breaks a limit.
  bool Put(std::uint32_t row, std::uint32_t column, Cell&& cell, std::string& error) override;
  // Fills `book.cells` and `book.columns`; false with `book.error` set when the
  // rectangle from A1 to the last cell is larger than the limits allow.
  bool Finish(Workbook& book);

 private:
  struct Entry {
    std::uint32_t row, column;
    Cell cell;
  };
  const Limits& limits_;
  std::vector<Entry> entries_;
  std::uint32_t rows_ = 0, columns_ = 0;
};

Workbook ReadXls(const std::string& path, const Limits& limits, std::size_t sheet);
Workbook ReadXlsx(const std::string& path, const Limits& limits, std::size_t sheet);
// The sheet names (and any failure) in the result; the cells go to `sink`.
Workbook ReadXlsxCells(const std::string& path, const Limits& limits, std::size_t sheet,
                       CellSink& sink);

}  // namespace vk::sheets::detail

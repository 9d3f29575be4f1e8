// Reading spreadsheet workbooks: the names of the worksheets and the cells of
// the first one, from .xls (BIFF, through libfreexl) and .xlsx/.xlsm (zip of
// XML parts, through libzip and tinyxml2). No Qt.
//
// The reader never trusts the file: every size it allocates for is checked
// against `Limits` first, and every failure comes back as a message in
// `Workbook::error`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk::sheets {

enum class CellKind { Empty, Number, Text, Boolean };

struct Cell {
  CellKind kind = CellKind::Empty;
  double number = 0;  // Number; Boolean as 1 or 0. Dates stay serial day numbers.
  std::string text;   // Text (UTF-8)
};

// The largest sheet the formats allow.
inline constexpr std::uint32_t kMaxSheetRows = 1048576;
inline constexpr std::uint32_t kMaxSheetColumns = 16384;

struct Limits {
  std::uint32_t max_rows = kMaxSheetRows;
  std::uint32_t max_columns = kMaxSheetColumns;
  std::size_t max_cells = 2'000'000;  // rows x columns of the filled rectangle
  // One uncompressed XML part of an .xlsx: its parsed tree takes up to some
  // 30 times its size. About 900,000 numeric cells fit (35 bytes each).
  std::size_t max_part_bytes = 32u << 20;
  std::size_t max_file_bytes = 256u << 20;  // an .xls file
  // The worksheet part of an .xlsx, which is scanned in place (no tree): about
  // 30 million numeric cells.
  std::size_t max_sheet_part_bytes = std::size_t(1) << 30;
};

struct Workbook {
  std::vector<std::string> sheet_names;  // the worksheets, in the workbook's order
  // The worksheet read (the first unless another was asked for), row by row
  // from A1; every row holds `columns` cells.
  std::vector<std::vector<Cell>> cells;
  std::size_t columns = 0;
  std::string error;  // why the file could not be read (nothing else is set then)
};

// Reads the sheet names and one worksheet, by its place in `sheet_names` (the
// first by default). The format is decided from the file's first bytes (zip or
// compound document); the extension only words the message when they match
// neither.
Workbook ReadWorkbook(const std::string& path, const Limits& limits = {}, std::size_t sheet = 0);

// Takes the cells of a worksheet one by one as they are read, in the file's
// order (row by row for the usual writers), so that a caller can keep them in
// its own layout. Empty cells are not handed over.
class CellSink {
 public:
  virtual ~CellSink() = default;
  // False, with `error` set, stops the reading.
  virtual bool Put(std::uint32_t row, std::uint32_t column, Cell&& cell, std::string& error) = 0;
};

// Like ReadWorkbook, but the worksheet's cells go to `sink`: the result holds
// the sheet names or the failure, and no cells.
Workbook ReadWorksheetCells(const std::string& path, CellSink& sink, const Limits& limits = {},
                            std::size_t sheet = 0);

// The message of a worksheet larger than the limits.
std::string too_large_sheet(std::size_t rows, std::size_t columns, const Limits& limits);

// "AB12" -> column 27, row 11 (both from 0). False for anything else, and for
// a place beyond the largest sheet.
bool ParseCellReference(std::string_view ref, std::uint32_t& row, std::uint32_t& column);

}  // namespace vk::sheets

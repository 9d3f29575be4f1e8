/*
 * Chooses the reader for a spreadsheet from the file's first bytes and holds the size checks for
 * the cells gathered from it. ReadWorkbook returns a filled grid, while ReadWorksheetCells hands
 * cells to a caller's sink and falls back on ReadWorkbook when the file does not start as a zip.
 * SheetBuilder takes cells through Put in any order and lays out the grid in a single Finish at
 * the end. Failures travel as text in Workbook::error, which callers must test before they use the
 * cells.
 */
#include "platform/sheets/workbook.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/sheets/readers.hpp"

namespace vk::sheets {

namespace detail {

std::string too_large(std::size_t rows, std::size_t columns, const Limits& limits) {
  return "The worksheet is too large to show: it reaches row " + std::to_string(rows) +
         " and column " + std::to_string(columns) + " (at most " +
         std::to_string(limits.max_cells) + " cells, " + std::to_string(limits.max_rows) +
         " rows and " + std::to_string(limits.max_columns) + " columns)";
}

// Row and column count from 0, the message from 1. An empty cell is accepted without being stored,
// so it neither counts against the limit nor widens the sheet.
bool SheetBuilder::Put(std::uint32_t row, std::uint32_t column, Cell&& cell, std::string& error) {
  if (cell.kind == CellKind::Empty) return true;
  if (row >= limits_.max_rows || column >= limits_.max_columns) {
    error = too_large(std::size_t(row) + 1, std::size_t(column) + 1, limits_);
    return false;
  }
  if (entries_.size() >= limits_.max_cells) {
    error = too_large(rows_, columns_, limits_);
    return false;
  }
  rows_ = std::max(rows_, row + 1);
  columns_ = std::max(columns_, column + 1);
  entries_.push_back({row, column, std::move(cell)});
  return true;
}

bool SheetBuilder::Finish(Workbook& book) {
  // Put bounds the stored cells, this bounds the rectangle they span: one cell in row 1,000,000
  // and column 10 would need 10,000,000 places, and 2,000,000 / 1,000,000 = 2 is below 10.
  // Dividing avoids a product that could overflow.
  if (rows_ != 0 && std::size_t(columns_) > limits_.max_cells / rows_) {
    book.error = too_large(rows_, columns_, limits_);
    return false;
  }
  book.columns = columns_;
  book.cells.assign(rows_, std::vector<Cell>(columns_));
  // A place given twice keeps the later cell, as the spreadsheet programs do.
  for (Entry& e : entries_) book.cells[e.row][e.column] = std::move(e.cell);
  entries_.clear();
  return true;
}

}  // namespace detail

bool ParseCellReference(std::string_view ref, std::uint32_t& row, std::uint32_t& column) {
  std::size_t i = 0;
  std::uint64_t col = 0;
  // Letters are digits of base 26 from A = 1: "AB" gives 1 * 26 + 2 = 28, which is column 27 from
  // 0. At most four letters are taken, which bounds col, and the range test below refuses what is
  // too large.
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 4) {
    col = col * 26 + std::uint64_t(ref[i] - 'A' + 1);
    ++i;
  }
  if (i == 0 || i == ref.size() || ref[i] < '1' || ref[i] > '9') return false;
  std::uint64_t r = 0;
  for (; i < ref.size(); ++i) {
    // Testing r before it is multiplied keeps it from overflowing however many digits follow.
    if (ref[i] < '0' || ref[i] > '9' || r > kMaxSheetRows) return false;
    r = r * 10 + std::uint64_t(ref[i] - '0');
  }
  if (col > kMaxSheetColumns || r > kMaxSheetRows) return false;
  row = std::uint32_t(r - 1);
  column = std::uint32_t(col - 1);
  return true;
}

Workbook ReadWorkbook(const std::string& path, const Limits& limits, std::size_t sheet) {
  Workbook book;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    book.error = "Can't open file " + path + ": " + std::strerror(errno);
    return book;
  }
  unsigned char magic[8] = {};
  const std::size_t got = std::fread(magic, 1, sizeof magic, f);
  std::fclose(f);
  static const unsigned char kZip[4] = {'P', 'K', 3, 4};
  static const unsigned char kCompound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  const std::string name = path.substr(path.find_last_of('/') + 1);
  std::string ext = name.substr(std::min(name.size(), name.find_last_of('.')));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (got >= 4 && std::memcmp(magic, kZip, 4) == 0) return detail::ReadXlsx(path, limits, sheet);
  if (got == 8 && std::memcmp(magic, kCompound, 8) == 0) {
    // An .xlsx with a password is a compound document holding the encrypted zip.
    if (ext == ".xlsx" || ext == ".xlsm") {
      book.error = name + " is encrypted (password protected); it cannot be read";
      return book;
    }
    return detail::ReadXls(path, limits, sheet);
  }
  book.error = name + (ext == ".xls" ? " is not an .xls workbook (no compound document header)"
                                     : " is not an .xlsx workbook (not a zip archive)");
  return book;
}

std::string too_large_sheet(std::size_t rows, std::size_t columns, const Limits& limits) {
  return detail::too_large(rows, columns, limits);
}

Workbook ReadWorksheetCells(const std::string& path, CellSink& sink, const Limits& limits,
                            std::size_t sheet) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  unsigned char magic[4] = {};
  // A file that cannot be opened leaves got at 0 and so reaches ReadWorkbook, which words the
  // error.
  const std::size_t got = f ? std::fread(magic, 1, sizeof magic, f) : 0;
  if (f) std::fclose(f);
  static const unsigned char kZip[4] = {'P', 'K', 3, 4};
  if (got == 4 && std::memcmp(magic, kZip, 4) == 0)
    return detail::ReadXlsxCells(path, limits, sheet, sink);
  // Other workbooks are small (an .xls sheet has at most 65,536 rows): read
  // whole, then handed over.
  Workbook book = ReadWorkbook(path, limits, sheet);
  // The break below leaves only the inner loop; the error that a refusing sink sets ends the outer
  // one.
  for (std::size_t r = 0; r < book.cells.size() && book.error.empty(); ++r) {
    for (std::size_t c = 0; c < book.columns; ++c) {
      if (book.cells[r][c].kind == CellKind::Empty) continue;
      if (!sink.Put(std::uint32_t(r), std::uint32_t(c), std::move(book.cells[r][c]), book.error)) {
        book.sheet_names.clear();
        break;
      }
    }
  }
  book.cells.clear();
  book.columns = 0;
  return book;
}

}  // namespace vk::sheets

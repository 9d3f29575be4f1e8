// .xls workbooks (BIFF in a compound document) through libfreexl.
#include <freexl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "platform/sheets/readers.hpp"

namespace vk::sheets::detail {

namespace {

struct Handle {
  const void* h = nullptr;
  ~Handle() {
    if (h) freexl_close(h);
  }
};

std::string freexl_message(int rc) {
  switch (rc) {
    case FREEXL_INSUFFICIENT_MEMORY:
      return "not enough memory";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
      return "the compound document header is damaged";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
      return "it holds no workbook";
    case FREEXL_CRAFTED_FILE:
      return "the file is damaged or crafted";
    default:
      return "the file is damaged (code " + std::to_string(rc) + ")";
  }
}

// freexl gives dates and times as text; they become the day numbers the
// workbook holds (days since 1899-12-30, or since 1904-01-01 in 1904 mode).
bool date_serial(const char* text, int type, bool mode1904, double& serial) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  bool ok = false;
  if (type == FREEXL_CELL_DATE)
    ok = std::sscanf(text, "%d-%d-%d", &y, &mo, &d) == 3;
  else if (type == FREEXL_CELL_DATETIME)
    ok = std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) == 6;
  else
    ok = std::sscanf(text, "%d:%d:%d", &h, &mi, &s) == 3;
  if (!ok) return false;
  double days = 0;
  if (type != FREEXL_CELL_TIME) {
    using namespace std::chrono;
    const year_month_day date{year{y}, month(unsigned(mo)), day(unsigned(d))};
    if (!date.ok()) return false;
    const year_month_day epoch =
        mode1904 ? year_month_day{year{1904}, January, day{1}} : year{1899} / December / 30;
    days = double((sys_days{date} - sys_days{epoch}).count());
    // Serial 60 is the 29 February 1900 that 1900-mode workbooks count; the
    // days before it are one lower than the calendar gives.
    if (!mode1904 && days < 61) days -= 1;
  }
  serial = days + (h * 3600.0 + mi * 60.0 + s) / 86400.0;
  return true;
}

}  // namespace

Workbook ReadXls(const std::string& path, const Limits& limits) {
  Workbook book;
  const std::string name = path.substr(path.find_last_of('/') + 1);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || std::uint64_t(st.st_size) > limits.max_file_bytes) {
    book.error = name + " is too large to read (at most " +
                 std::to_string(limits.max_file_bytes >> 20) + " MB)";
    return book;
  }
  Handle x;
  int rc = freexl_open(path.c_str(), &x.h);
  if (rc != FREEXL_OK) {
    book.error = name + " cannot be read as an .xls workbook: " + freexl_message(rc);
    return book;
  }
  unsigned int info = 0;
  if (freexl_get_info(x.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
      info == FREEXL_BIFF_OBFUSCATED) {
    book.error = name + " is encrypted (password protected); it cannot be read";
    return book;
  }
  unsigned int mode = 0;
  freexl_get_info(x.h, FREEXL_BIFF_DATEMODE, &mode);
  unsigned int sheets = 0;
  if (freexl_get_info(x.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
    book.error = name + " holds no worksheet";
    return book;
  }
  for (unsigned short i = 0; i < sheets; ++i) {
    const char* sheet = nullptr;
    if (freexl_get_worksheet_name(x.h, i, &sheet) == FREEXL_OK && sheet)
      book.sheet_names.emplace_back(sheet);
    else
      book.sheet_names.emplace_back();
  }
  unsigned int rows = 0;
  unsigned short columns = 0;
  if ((rc = freexl_select_active_worksheet(x.h, 0)) != FREEXL_OK ||
      (rc = freexl_worksheet_dimensions(x.h, &rows, &columns)) != FREEXL_OK) {
    book.error = name + " cannot be read as an .xls workbook: " + freexl_message(rc);
    book.sheet_names.clear();
    return book;
  }
  SheetBuilder builder(limits);
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue v{};
      if ((rc = freexl_get_cell_value(x.h, r, c, &v)) != FREEXL_OK) {
        book = Workbook{};
        book.error = name + " cannot be read as an .xls workbook: " + freexl_message(rc);
        return book;
      }
      Cell cell;
      switch (v.type) {
        case FREEXL_CELL_INT:
          cell.kind = CellKind::Number;
          cell.number = v.value.int_value;
          break;
        case FREEXL_CELL_DOUBLE:
          cell.kind = CellKind::Number;
          cell.number = v.value.double_value;
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
          cell.kind = CellKind::Text;
          cell.text = v.value.text_value ? v.value.text_value : "";
          break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          if (v.value.text_value &&
              date_serial(v.value.text_value, v.type, mode == FREEXL_BIFF_DATEMODE_1904,
                          cell.number)) {
            cell.kind = CellKind::Number;
          } else {
            cell.kind = CellKind::Text;
            cell.text = v.value.text_value ? v.value.text_value : "";
          }
          break;
        default:
          break;
      }
      std::string error;
      if (!builder.Put(r, c, std::move(cell), error)) {
        book = Workbook{};
        book.error = error;
        return book;
      }
    }
  }
  if (!builder.Finish(book)) book.sheet_names.clear();
  return book;
}

}  // namespace vk::sheets::detail

// .xls workbooks (BIFF in a compound document) through libfreexl.
//
// libfreexl can read outside its buffers on a crafted file, so it runs in a
// child process: the child reads the workbook and sends it through a pipe, the
// parent checks every size it receives. A child that dies or hangs gives a
// message, never a crash of the program.
#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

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
    // sscanf accepts any integers, so a text such as 2023-02-30 gets this far and is refused here.
    if (!date.ok()) return false;
    const year_month_day epoch =
        mode1904 ? year_month_day{year{1904}, January, day{1}} : year{1899} / December / 30;
    // In 1900 mode 1900-01-01 lies 2 days after the epoch and ends as serial 1; 1900-02-28 goes
    // from 60 to 59, and 1900-03-01 keeps 61.
    days = double((sys_days{date} - sys_days{epoch}).count());
    // Serial 60 is the 29 February 1900 that 1900-mode workbooks count; the
    // days before it are one lower than the calendar gives.
    if (!mode1904 && days < 61) days -= 1;
  }
  // The time is a fraction of a day: 06:00:00 adds 21600 / 86400 = 0.25. A bare time has days 0,
  // without the date correction.
  serial = days + (h * 3600.0 + mi * 60.0 + s) / 86400.0;
  return true;
}

// Runs in the child process that ReadXls forks. Every failure returns a Workbook holding just the
// message, so names or cells gathered before it are dropped.
Workbook read_here(const std::string& path, const std::string& name, const Limits& limits,
                   std::size_t sheet) {
  Workbook book;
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
  // A sheet whose name cannot be read still gets an empty entry, so that the index in sheet_names
  // stays the sheet number passed to freexl.
  for (unsigned short i = 0; i < sheets; ++i) {
    const char* sheet_name = nullptr;
    if (freexl_get_worksheet_name(x.h, i, &sheet_name) == FREEXL_OK && sheet_name)
      book.sheet_names.emplace_back(sheet_name);
    else
      book.sheet_names.emplace_back();
  }
  // sheet counts from 0, the message from 1. The test has to come before the cast to unsigned
  // short below, which could otherwise wrap a large number onto another sheet.
  if (sheet >= sheets) {
    book = Workbook{};
    book.error = name + " has no worksheet number " + std::to_string(sheet + 1);
    return book;
  }
  unsigned int rows = 0;
  unsigned short columns = 0;
  if ((rc = freexl_select_active_worksheet(x.h, static_cast<unsigned short>(sheet))) != FREEXL_OK ||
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
          // date_serial writes straight into cell.number. When it refuses the text, the cell
          // carries the text instead, and encode does not send the number.
          if (v.value.text_value && date_serial(v.value.text_value, v.type,
                                                mode == FREEXL_BIFF_DATEMODE_1904, cell.number)) {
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

// The workbook on the pipe: the message, the sheet names, the size, then each
// cell as its kind and its number or text. Lengths are 32-bit, host order.
void put_u32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<char*>(&v), 4); }
void put_text(std::string& out, const std::string& t) {
  put_u32(out, std::uint32_t(t.size()));
  out += t;
}

// The field order here and in decode must change together. An empty cell costs one byte, a number
// 1 + 8 = 9, and the text "abc" 1 + 4 + 3 = 8. The names and sizes are sent even when the error is
// set; they are then empty or zero.
std::string encode(const Workbook& b) {
  std::string out;
  put_text(out, b.error);
  put_u32(out, std::uint32_t(b.sheet_names.size()));
  for (const auto& n : b.sheet_names) put_text(out, n);
  put_u32(out, std::uint32_t(b.cells.size()));
  put_u32(out, std::uint32_t(b.columns));
  for (const auto& row : b.cells)
    for (const Cell& c : row) {
      out += char(c.kind);
      if (c.kind == CellKind::Text)
        put_text(out, c.text);
      else if (c.kind != CellKind::Empty)
        out.append(reinterpret_cast<const char*>(&c.number), sizeof c.number);
    }
  return out;
}

// Reads the bytes of encode front to back. at_ never passes the end of in_, so in_.size() - at_
// cannot wrap, and a take that asks for more than is left fails without moving. in_ is a
// reference, so the data must outlive the decoder.
class Decoder {
 public:
  explicit Decoder(const std::string& in) : in_(in) {}
  bool u32(std::uint32_t& v) { return take(&v, 4); }
  bool text(std::string& t) {
    std::uint32_t n = 0;
    if (!u32(n) || n > in_.size() - at_) return false;
    t.assign(in_, at_, n);
    at_ += n;
    return true;
  }
  bool number(double& v) { return take(&v, sizeof v); }
  bool byte(char& c) { return take(&c, 1); }
  bool done() const { return at_ == in_.size(); }

 private:
  bool take(void* to, std::size_t n) {
    if (n > in_.size() - at_) return false;
    std::memcpy(to, in_.data() + at_, n);
    at_ += n;
    return true;
  }
  const std::string& in_;
  std::size_t at_ = 0;
};

// Rebuilds the child's workbook, trusting none of its sizes.
bool decode(const std::string& in, const Limits& limits, Workbook& b) {
  Decoder d(in);
  std::uint32_t count = 0, rows = 0, columns = 0;
  // A name takes at least its 4-byte length, so more names than a quarter of the data cannot be
  // true; the test comes before the resize it bounds.
  if (!d.text(b.error) || !d.u32(count) || count > in.size() / 4) return false;
  b.sheet_names.resize(count);
  for (auto& n : b.sheet_names)
    if (!d.text(n)) return false;
  // Each cell takes at least its kind byte, so rows * columns may not exceed the bytes received,
  // which bounds the allocation below.
  if (!d.u32(rows) || !d.u32(columns) || rows > limits.max_rows || columns > limits.max_columns ||
      (rows != 0 && columns > limits.max_cells / rows) || std::size_t(rows) * columns > in.size())
    return false;
  b.columns = columns;
  b.cells.assign(rows, std::vector<Cell>(columns));
  for (auto& row : b.cells)
    for (Cell& c : row) {
      char kind = 0;
      if (!d.byte(kind)) return false;
      c.kind = CellKind(kind);
      if (c.kind == CellKind::Text) {
        if (!d.text(c.text)) return false;
      } else if (c.kind == CellKind::Number || c.kind == CellKind::Boolean) {
        if (!d.number(c.number)) return false;
      } else if (c.kind != CellKind::Empty) {
        return false;
      }
    }
  // Bytes left over mean the two sides disagree, so they fail the decode too.
  return d.done();
}

// A pipe may take only part of the data per write, so the loop goes on from at; an interrupted
// write is repeated.
bool write_all(int fd, const std::string& data) {
  std::size_t at = 0;
  while (at < data.size()) {
    const ssize_t n = ::write(fd, data.data() + at, data.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += std::size_t(n);
  }
  return true;
}

// How long the child may take; a sheet of the largest size reads in seconds.
constexpr int kChildSeconds = 60;

}  // namespace

Workbook ReadXls(const std::string& path, const Limits& limits, std::size_t sheet) {
  Workbook book;
  const std::string name = path.substr(path.find_last_of('/') + 1);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || std::uint64_t(st.st_size) > limits.max_file_bytes) {
    book.error = name + " is too large to read (at most " +
                 std::to_string(limits.max_file_bytes >> 20) + " MB)";
    return book;
  }
  const std::string damaged = name + " cannot be read as an .xls workbook: the file is damaged";
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    book.error = name + " cannot be read: " + std::strerror(errno);
    return book;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    book.error = name + " cannot be read: " + std::strerror(errno);
    return book;
  }
  if (child == 0) {
    ::close(fds[0]);
    // _exit ends the child without running the parent's exit handlers or flushing copied stdio
    // buffers a second time. A message in book.error still counts as success here: status 1 means
    // only that the write failed.
    const bool ok = write_all(fds[1], encode(read_here(path, name, limits, sheet)));
    ::_exit(ok ? 0 : 1);
  }
  ::close(fds[1]);
  // Everything the child can send for a sheet within the limits.
  const std::size_t most = limits.max_cells * 9 + std::size_t(st.st_size) * 4 + (1u << 20);
  std::string data;
  bool overlong = false, late = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kChildSeconds);
  char buffer[65536];
  // The parent closed its write end before this loop, so read gives 0 once the child is gone. The
  // time left is worked out anew each turn, so neither a child that sends slowly nor repeated
  // signals can stretch the deadline.
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    const int ready = left.count() > 0 ? ::poll(&p, 1, int(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      late = true;
      break;
    }
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (data.size() + std::size_t(n) > most) {
      overlong = true;
      break;
    }
    data.append(buffer, std::size_t(n));
  }
  ::close(fds[0]);
  // A stuck or still writing child would keep waitpid waiting, so it is killed first. waitpid then
  // runs in every case, or the ended child would stay as a zombie.
  if (late || overlong) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (late) {
    book.error = name + " cannot be read as an .xls workbook: reading it took too long";
    return book;
  }
  // A crash shows as a signal instead of a normal exit, a broken transfer as status 1 or a failed
  // decode; all get the damaged message and lose what decode had filled in. A failure worded by
  // the child decodes normally and keeps its text.
  if (overlong || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !decode(data, limits, book)) {
    book = Workbook{};
    book.error = damaged;
  }
  return book;
}

}  // namespace vk::sheets::detail

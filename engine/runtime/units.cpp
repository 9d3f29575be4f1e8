/*
 * Keeps a table from unit numbers to C streams and moves formatted lines and length-framed binary
 * records through them. A transfer looks its unit up with find_unit, passes switch_to, which
 * readies the stream for the new direction, and then reads or writes one record. Positioning calls
 * reset the remembered direction so that the next transfer prepares the stream again. Refused
 * writes, flushes and closes pass through noted, which marks the unit and keeps the first refusal
 * until take_write_failure collects it. Whole files are replaced through a temporary neighbour
 * that is renamed over the target.
 */
#include "engine/runtime/units.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "engine/core/run_record.hpp"
#include "engine/runtime/unit_io.hpp"
#include "engine/runtime/work_folder.hpp"

namespace vk::rt {

using detail::last_op;
using detail::unit_state;

namespace {

constexpr int stdin_unit = 5;
constexpr int stdout_unit = 6;

// The connected units: run state. Every run starts with none connected (5
// and 6 are preconnected again on first use), so a second run never writes
// to a file the first one left on a unit.
std::map<int, unit_state>& table() {
  // Built on first use, so code running during static initialisation can call it. Map nodes don't
  // move, so a unit_state pointer from find_unit stays valid until that unit is erased.
  static std::map<int, unit_state> units;
  return units;
}
int close_state(unit_state& u, close_status status);
void close_every_unit(void*) {
  auto& t = table();
  for (auto& entry : t) close_state(entry.second, close_status::keep);
  t.clear();
}
// The comma expression registers the reset while statics are initialised; the constant itself just
// gives the call a place to run.
const bool units_reset = (vk::detail::add_run_reset(&close_every_unit, nullptr), true);

// The first write, flush or close the system refused since it was last
// taken: run state.
struct write_failure_state {
  bool failed = false;
  int unit = -1;
  std::string name;
};
run_record<write_failure_state> write_failure;

// Finds the number by comparing addresses, so u must be the element inside the table; a copy of it
// gives -1.
int unit_number(const unit_state& u) {
  for (const auto& [n, v] : table())
    if (&v == &u) return n;
  return -1;
}

// rc of a write, flush or close of u, after noting a refusal by the system.
int noted(unit_state& u, int rc) {
  if (rc == err_system) u.failed = true;
  if (rc == err_system && !write_failure.failed) {
    write_failure.failed = true;
    write_failure.unit = unit_number(u);
    write_failure.name = u.name;
  }
  return rc;
}

// Derives the unit's abilities from the descriptor: a regular file is seekable and buffered,
// anything else is flushed after each record. If the access mode can't be asked, both directions
// stay allowed. The result holds no line buffer yet, so copying it into the table doesn't leave
// two owners of one allocation.
unit_state stream_unit(std::FILE* f, bool own, bool formatted) {
  unit_state u;
  u.stream = f;
  u.own = own;
  u.formatted = formatted;
  struct stat st {};
  int fd = fileno(f);
  if (fd >= 0 && fstat(fd, &st) == 0) {
    u.seekable = S_ISREG(st.st_mode);
  }
  u.flush_each = !u.seekable;
  if (fd >= 0) {
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) {
      int acc = fl & O_ACCMODE;
      u.can_read = acc != O_WRONLY;
      u.can_write = acc != O_RDONLY;
    }
  }
  return u;
}

// Whether unit u is connected to the file st describes. Asked of the open
// descriptor itself, not of a remembered inode: standard input and output may
// have been redirected since they were connected, and an inode number freed by
// a deleted file is soon reused.
bool refers_to(const unit_state& u, const struct stat& st) {
  if (!u.stream) return false;
  int fd = fileno(u.stream);
  struct stat cur {};
  if (fd < 0 || fstat(fd, &cur) != 0) return false;
  // An inode number is unique only within its device, so both must match.
  return cur.st_dev == st.st_dev && cur.st_ino == st.st_ino;
}

// Connects standard input or output unless the unit is already in the table, so a file opened on 5
// or 6 stays in place. The directions are fixed here whatever the descriptor allows, and own is
// false so that closing the unit flushes the stream but leaves it open for the process.
void preconnect(int unit) {
  auto& t = table();
  if (t.count(unit)) return;
  unit_state u = stream_unit(unit == stdin_unit ? stdin : stdout, false, true);
  if (unit == stdin_unit) {
    u.can_read = true;
    u.can_write = false;
  } else {
    u.can_read = false;
    u.can_write = true;
    // Output to unit 6 is flushed per record even when it is redirected to a regular file, where
    // stream_unit would have left it buffered.
    u.flush_each = true;
  }
  t.emplace(unit, u);
}

// Releases the stream and the line buffer but leaves the table entry and the name, which noted
// still needs after this call. The caller erases the entry. The first failure decides the result,
// and the remaining steps still run.
int close_state(unit_state& u, close_status status) {
  int rc = io_ok;
  if (u.stream) {
    if (u.own) {
      if (std::fclose(u.stream) != 0) rc = err_system;
    } else if (std::fflush(u.stream) != 0) {
      rc = err_system;
    }
  }
  // Scratch and attached units have no name to unlink; the file behind tmpfile vanishes by itself
  // when it is closed.
  if (status == close_status::remove && !u.scratch && !u.name.empty()) {
    if (::unlink(u.name.c_str()) != 0 && rc == io_ok) rc = err_system;
  }
  u.stream = nullptr;
  std::free(u.line);
  u.line = nullptr;
  u.line_cap = 0;
  return rc;
}

// Prepares the stream for a transfer in direction op: C streams need a seek
// between reading and writing, and a sequential write makes the record
// written the last of the file.
int switch_to(unit_state& u, last_op op) {
  // A run of transfers in one direction is prepared once. Whoever moves the position must
  // therefore set last to none, or the next write would skip the truncation below.
  if (u.last == op) return io_ok;
  if (op == last_op::writing) {
    if (u.seekable && u.last == last_op::reading) {
      if (std::fseek(u.stream, 0, SEEK_CUR) != 0) return err_system;
    }
    // Cuts the file at the current position before the first write of a run. With three records in
    // the file, reading one and then writing leaves two: the first and the new one. The flush
    // comes first so that the descriptor's file and ftell agree on the position.
    if (u.truncates) {
      if (std::fflush(u.stream) != 0) return err_system;
      long pos = std::ftell(u.stream);
      if (pos < 0 || ::ftruncate(fileno(u.stream), pos) != 0) return err_system;
    }
  } else if (u.last == last_op::writing) {
    if (std::fflush(u.stream) != 0) return err_system;
    if (u.seekable && std::fseek(u.stream, 0, SEEK_CUR) != 0) return err_system;
  }
  u.last = op;
  return io_ok;
}

// got tells the caller how much arrived, which separates a clean end of file (0 bytes) from a
// record cut short.
bool read_exact(std::FILE* f, void* p, std::size_t n, std::size_t& got) {
  got = std::fread(p, 1, n, f);
  return got == n;
}

// Assembles the word byte by byte, independent of the machine's byte order: 10 01 00 00 in hex
// gives 0x110, or 272.
std::uint32_t le32(const unsigned char* b) {
  return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
         std::uint32_t(b[3]) << 24;
}

void put_le32(unsigned char* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Start of the formatted record that ends just before byte offset pos.
long previous_record_start(std::FILE* f, long pos) {
  long end = pos;
  // The line end of the record itself is not a boundary.
  unsigned char c = 0;
  if (end > 0 && std::fseek(f, end - 1, SEEK_SET) == 0 && std::fread(&c, 1, 1, f) == 1 && c == '\n')
    --end;
  char buf[4096];
  while (end > 0) {
    long from = end > static_cast<long>(sizeof buf) ? end - static_cast<long>(sizeof buf) : 0;
    std::size_t n = static_cast<std::size_t>(end - from);
    if (std::fseek(f, from, SEEK_SET) != 0 || std::fread(buf, 1, n, f) != n) return -1;
    // The test decrements before the body runs, so i goes from n - 1 down to 0 without the
    // unsigned index wrapping inside the loop.
    for (std::size_t i = n; i-- > 0;)
      if (buf[i] == '\n') return from + static_cast<long>(i) + 1;
    end = from;
  }
  return 0;
}

}  // namespace

namespace detail {

// Entry point to the table for the transfer and positioning calls. Units 5 and 6 are connected on
// demand, so they are found even after a close. Allocation failures are caught here because
// several callers have no try block of their own.
unit_state* find_unit(int unit, int& rc) {
  rc = io_ok;
  if (unit < 0) {
    rc = err_bad_unit;
    return nullptr;
  }
  if (unit == stdin_unit || unit == stdout_unit) {
    try {
      preconnect(unit);
    } catch (...) {
      rc = err_internal;
      return nullptr;
    }
  }
  auto& t = table();
  auto it = t.find(unit);
  if (it == t.end()) {
    rc = err_not_connected;
    return nullptr;
  }
  return &it->second;
}

// Collects one line in u.line, which is kept between calls to spare allocations, and copies it to
// record without its line end. A last line that lacks a line end still counts as a record; the
// call after it finds nothing and gives io_end.
int read_record(unit_state& u, std::string& record) {
  if (!u.can_read) return err_write_only;
  if (u.past_end) return io_end;
  if (int rc = switch_to(u, last_op::reading)) return rc;
  record.clear();
  std::size_t len = 0;
  bool any = false;
  int c;
  for (;;) {
#if defined(__GLIBC__)
    // The characters the stream has already buffered are taken a run at a
    // time up to the line end; the stream refills its buffer (and reports
    // the end or an error) through getc below.
    FILE* f = u.stream;
    if (f->_IO_read_ptr < f->_IO_read_end && len < max_record_length) {
      char* p = f->_IO_read_ptr;
      const auto avail = static_cast<std::size_t>(f->_IO_read_end - p);
      // Limits the search to what the record may still take, so len cannot pass max_record_length
      // here. Once the limit is reached, the getc path below decides whether a line end follows.
      const std::size_t scan = std::min(avail, max_record_length - len);
      const auto* nl = static_cast<const char*>(std::memchr(p, '\n', scan));
      const std::size_t take = nl != nullptr ? static_cast<std::size_t>(nl - p) : scan;
      // Doubles from at least 256 until the run fits: 300 characters in an empty buffer give 512.
      // A failed realloc leaves the old buffer in u.line, where close_state still frees it.
      if (len + take > u.line_cap) {
        std::size_t cap = std::max<std::size_t>(u.line_cap, 256);
        while (cap < len + take) cap *= 2;
        cap = std::min(cap, max_record_length);
        char* grown = static_cast<char*>(std::realloc(u.line, cap));
        if (grown == nullptr) return err_internal;
        u.line = grown;
        u.line_cap = cap;
      }
      // An empty line before the first character is kept leaves no
      // buffer yet (u.line is null), and memcpy wants one even for nothing.
      if (take != 0) std::memcpy(u.line + len, p, take);
      len += take;
      any = true;
      // Consumes the run and its line end, if one was found, directly in the stream's buffer.
      // Without this step the same characters would be read again.
      f->_IO_read_ptr = p + take + (nl != nullptr ? 1 : 0);
      if (nl != nullptr) {
        c = '\n';
        break;
      }
      continue;
    }
#endif
    // Reached when the stream's buffer is empty or the record is full. The refill it causes lets
    // the next pass take a run at a time again.
    if ((c = getc_unlocked(u.stream)) == EOF) break;
    any = true;
    if (c == '\n') break;
    // A line of exactly max_record_length characters is accepted, since its line end leaves the
    // loop before this test.
    if (len == max_record_length) {
      // The rest stays for the next read.
      std::ungetc(c, u.stream);
      return err_record_too_long;
    }
    if (len == u.line_cap) {
      std::size_t cap = std::min(std::max<std::size_t>(2 * u.line_cap, 256), max_record_length);
      char* grown = static_cast<char*>(std::realloc(u.line, cap));
      if (grown == nullptr) return err_internal;
      u.line = grown;
      u.line_cap = cap;
    }
    u.line[len++] = static_cast<char>(c);
  }
  if (c == EOF) {
    bool failed = std::ferror(u.stream) != 0;
    // Clears the sticky end mark, so that a later read can see data added to the file or typed at
    // a console. ferror has to be asked first, as this wipes it too.
    std::clearerr(u.stream);
    if (failed) return err_system;
    if (!any) {
      u.past_end = true;
      return io_end;
    }
  }
  // Drops the carriage return of a CR LF line end; a single one at the end of the data goes as
  // well.
  if (len > 0 && u.line[len - 1] == '\r') --len;
  try {
    record.assign(u.line, len);
  } catch (...) {
    return err_internal;
  }
  return io_ok;
}

int write_record(unit_state& u, std::string_view record) {
  if (!u.can_write) return err_read_only;
  if (int rc = switch_to(u, last_op::writing)) return noted(u, rc);
  // A write puts the position behind a real record again, so the unit no longer counts as past the
  // end.
  u.past_end = false;
  if (!record.empty() && std::fwrite(record.data(), 1, record.size(), u.stream) != record.size())
    return noted(u, err_system);
  if (std::fputc('\n', u.stream) == EOF) return noted(u, err_system);
  if (u.flush_each && std::fflush(u.stream) != 0) return noted(u, err_system);
  return io_ok;
}

void end_statement(unit_state& u) {
  if (u.flush_each && u.last == last_op::writing && std::fflush(u.stream) != 0)
    noted(u, err_system);
}

namespace {

// The length word of the next unformatted record, checked against what the
// file holds.
int begin_binary_record(unit_state& u, std::uint32_t& len) {
  if (!u.can_read) return err_write_only;
  if (u.past_end) return io_end;
  if (int rc = switch_to(u, last_op::reading)) return rc;
  unsigned char mark[4];
  std::size_t got = 0;
  if (!read_exact(u.stream, mark, 4, got)) {
    bool eof = std::feof(u.stream) != 0;
    std::clearerr(u.stream);
    if (got == 0 && eof) {
      u.past_end = true;
      return io_end;
    }
    return eof ? err_bad_record : err_system;
  }
  len = le32(mark);
  if (len > 0x7fffffffu) return err_bad_record;
  // A length word that promises more than the file holds is a damaged
  // record: it is refused before anything is allocated for it.
  struct stat st {};
  const off_t here = ::ftello(u.stream);
  // The remaining bytes must cover the payload and the closing word. In a 100-byte file with its
  // opening word at 0, here is 4 and 96 bytes remain, so a length up to 92 passes. Pipes skip this
  // test as their size is unknown.
  if (here >= 0 && ::fstat(::fileno(u.stream), &st) == 0 && S_ISREG(st.st_mode) &&
      (st.st_size < here || std::uint64_t(st.st_size - here) < std::uint64_t(len) + 4))
    return err_bad_record;
  return io_ok;
}

// The closing length word, which must repeat the opening one.
int end_binary_record(unit_state& u, std::uint32_t len) {
  unsigned char tail[4];
  std::size_t got = 0;
  if (!read_exact(u.stream, tail, 4, got)) {
    std::clearerr(u.stream);
    return err_bad_record;
  }
  if (le32(tail) != len) return err_bad_record;
  return io_ok;
}

}  // namespace

// Reads the payload in steps of at most one megabyte; a record of 2.5 megabytes takes three. An
// empty record skips the loop and still has its closing word checked. After an error payload may
// hold part of the data.
int read_binary_record(unit_state& u, std::string& payload) {
  std::uint32_t len = 0;
  if (int rc = begin_binary_record(u, len)) return rc;
  // From a pipe the payload grows as it arrives, so a false length cannot
  // claim memory the data never fills.
  constexpr std::size_t chunk = std::size_t(1) << 20;
  std::size_t got = 0;
  payload.clear();
  for (std::size_t done = 0; done < len;) {
    const std::size_t n = std::min<std::size_t>(chunk, len - done);
    try {
      payload.resize(done + n);
    } catch (...) {
      return err_internal;
    }
    if (!read_exact(u.stream, payload.data() + done, n, got)) {
      std::clearerr(u.stream);
      return err_bad_record;
    }
    done += n;
  }
  return end_binary_record(u, len);
}

int read_binary_record_into(unit_state& u, void* dst, std::size_t size) {
  std::uint32_t len = 0;
  if (int rc = begin_binary_record(u, len)) return rc;
  std::size_t got = 0;
  const std::size_t n = std::min<std::size_t>(size, len);
  // The n > 0 test keeps a null dst, as an empty span may have, away from fread.
  if (n > 0 && !read_exact(u.stream, dst, n, got)) {
    std::clearerr(u.stream);
    return err_bad_record;
  }
  // The rest of a longer record is passed over.
  char skip[4096];
  // Reads and discards instead of seeking, so it works on pipes too. With size 24 and a record of
  // 40 bytes, 16 are skipped here.
  for (std::size_t left = len - n; left > 0;) {
    const std::size_t k = std::min(left, sizeof skip);
    if (!read_exact(u.stream, skip, k, got)) {
      std::clearerr(u.stream);
      return err_bad_record;
    }
    left -= k;
  }
  if (int rc = end_binary_record(u, len)) return rc;
  // Judged last, so a short record is fully consumed and the next read starts at the following
  // one.
  return len < size ? err_record_overflow : io_ok;
}

int write_binary_record(unit_state& u, std::string_view payload) {
  return write_binary_record(u, payload, {});
}

int write_binary_record(unit_state& u, std::string_view head, std::string_view tail) {
  if (!u.can_write) return err_read_only;
  // The first test ensures that the subtraction in the second cannot wrap. The limit matches the
  // largest length begin_binary_record accepts.
  if (head.size() > 0x7fffffffu || tail.size() > 0x7fffffffu - head.size())
    return err_record_overflow;
  if (int rc = switch_to(u, last_op::writing)) return rc;
  u.past_end = false;
  unsigned char mark[4];
  put_le32(mark, static_cast<std::uint32_t>(head.size() + tail.size()));
  if (std::fwrite(mark, 1, 4, u.stream) != 4) return noted(u, err_system);
  // Large payloads go to the system a megabyte at a time: on a new file
  // the kernel takes a run of small writes markedly faster than one write
  // of tens of megabytes.
  constexpr std::size_t piece_bytes = std::size_t(1) << 20;
  for (std::string_view piece : {head, tail})
    for (std::size_t at = 0; at < piece.size(); at += piece_bytes) {
      const std::size_t n = std::min(piece_bytes, piece.size() - at);
      if (std::fwrite(piece.data() + at, 1, n, u.stream) != n) return noted(u, err_system);
    }
  // The closing copy of the length lets backspace find the start of the record from its end.
  if (std::fwrite(mark, 1, 4, u.stream) != 4) return noted(u, err_system);
  if (u.flush_each && std::fflush(u.stream) != 0) return noted(u, err_system);
  return io_ok;
}

}  // namespace detail

// The views refer to string literals, so they stay valid for the whole program.
std::string_view iostat_message(int code) {
  switch (code) {
    case io_ok:
      return "no error";
    case io_end:
      return "end of file";
    case err_not_connected:
      return "unit is not open";
    case err_bad_unit:
      return "invalid unit number";
    case err_file_not_found:
      return "file does not exist";
    case err_file_exists:
      return "file already exists";
    case err_open_failed:
      return "file cannot be opened";
    case err_already_open:
      return "file is already open on another unit";
    case err_system:
      return "system read or write failure";
    case err_wrong_form:
      return "formatted and unformatted transfer mixed on one unit";
    case err_read_only:
      return "unit cannot be written";
    case err_write_only:
      return "unit cannot be read";
    case err_format_syntax:
      return "format text cannot be parsed";
    case err_format_item:
      return "edit descriptor does not fit the item";
    case err_format_no_data:
      return "format has no data edit descriptor";
    case err_bad_integer:
      return "invalid integer field";
    case err_bad_real:
      return "invalid real field";
    case err_bad_logical:
      return "invalid logical field";
    case err_bad_list_value:
      return "invalid value in list input";
    case err_record_overflow:
      return "record too short for the data";
    case err_bad_record:
      return "corrupt unformatted record";
    case err_not_writable_item:
      return "input item is not a variable";
    case err_not_positionable:
      return "unit cannot be positioned";
    case err_internal:
      return "internal failure of the I/O layer";
    case err_record_too_long:
      return "record longer than the longest one read";
    default:
      return "unknown I/O error";
  }
}

// Opens the new file before giving up the unit's old connection, so a failed open of a named file
// leaves the unit as it was. Scratch units are the exception: the old connection is closed first.
int open(int unit, std::string_view file, const open_options& options) {
  try {
    if (unit < 0) return err_bad_unit;
    auto& t = table();
    bool formatted = options.form == file_form::formatted;
    if (options.status == file_status::scratch) {
      close(unit);
      std::FILE* f = std::tmpfile();
      if (!f) return err_open_failed;
      unit_state u = stream_unit(f, true, formatted);
      u.scratch = true;
      u.truncates = true;
      u.flush_each = false;
      t[unit] = u;
      return io_ok;
    }
    std::string name = in_work_folder(file);
    if (name.empty()) return err_open_failed;
    struct stat st {};
    bool exists = ::stat(name.c_str(), &st) == 0;
    if (exists) {
      // Compares device and inode rather than names, so a second path or link to an already
      // connected file is recognised. On the same unit the call succeeds without applying the
      // other options.
      for (auto& [n, u] : t) {
        if (refers_to(u, st)) {
          if (n == unit) return io_ok;  // reopening the connected file keeps its position
          return err_already_open;
        }
      }
    }
    if (options.status == file_status::old_file && !exists) return err_file_not_found;
    if (options.status == file_status::new_file && exists) return err_file_exists;
    int flags = O_RDWR | O_CLOEXEC;
    // O_EXCL makes creation fail if another process made the file after the stat above. An old
    // file gets no O_CREAT, so one deleted in that interval isn't created again.
    if (options.status == file_status::new_file)
      flags |= O_CREAT | O_EXCL;
    else if (options.status == file_status::unknown)
      flags |= O_CREAT;
    bool read_only = false;
    // Replaces the flags entirely, O_CREAT included, so opening for reading doesn't create a
    // missing file.
    if (options.action == file_action::read) {
      flags = O_RDONLY | O_CLOEXEC;
      read_only = true;
    }
    int fd = ::open(name.c_str(), flags, 0666);
    // An existing file that may not be written is still connected, for reading; later writes then
    // give err_read_only.
    if (fd < 0 && (errno == EACCES || errno == EROFS) && exists && !read_only) {
      fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
      read_only = true;
    }
    if (fd < 0) return err_open_failed;
    // The mode has to agree with the access of the descriptor. Neither mode truncates, since the
    // cut is left to switch_to at the first write.
    std::FILE* f = ::fdopen(fd, read_only ? "rb" : "r+b");
    if (!f) {
      ::close(fd);
      return err_open_failed;
    }
    close(unit);
    unit_state u = stream_unit(f, true, formatted);
    u.name = name;
    u.truncates = u.seekable && !read_only;
    if (options.position == file_position::append) {
      std::fseek(f, 0, SEEK_END);
    }
    t[unit] = u;
    return io_ok;
  } catch (...) {
    return err_internal;
  }
}

// Connects a stream the caller already has. On an error the stream stays the caller's, even if own
// is true. truncates stays false, so writing doesn't cut a file attached this way.
int attach(int unit, std::FILE* stream, bool own, file_form form) {
  try {
    if (unit < 0) return err_bad_unit;
    if (!stream) return err_open_failed;
    close(unit);
    unit_state u = stream_unit(stream, own, form == file_form::formatted);
    // Attached streams are consoles, pipes or the engine's redirected
    // standard output: what is written must show at once.
    u.flush_each = true;
    table()[unit] = u;
    return io_ok;
  } catch (...) {
    return err_internal;
  }
}

int attach_fd(int unit, int fd, const char* mode, file_form form) {
  if (unit < 0) return err_bad_unit;
  // The unit gets its own duplicate, so the caller keeps fd and must close it separately. Both
  // share one file position.
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return err_open_failed;
  std::FILE* f = ::fdopen(copy, mode);
  if (!f) {
    ::close(copy);
    return err_open_failed;
  }
  int rc = attach(unit, f, true, form);
  if (rc != io_ok) std::fclose(f);
  return rc;
}

// Closing a unit that isn't connected is not an error. The entry is erased after noted has looked
// up its number, and it goes even when the close fails.
int close(int unit, close_status status) {
  if (unit < 0) return err_bad_unit;
  auto& t = table();
  auto it = t.find(unit);
  if (it == t.end()) return io_ok;
  int rc = noted(it->second, close_state(it->second, status));
  t.erase(it);
  return rc;
}

// Leaves 5, 6 and except_unit connected. Refusals have no return value here; they show up through
// take_write_failure.
void close_all(int except_unit) {
  auto& t = table();
  for (auto it = t.begin(); it != t.end();) {
    if (it->first == stdin_unit || it->first == stdout_unit || it->first == except_unit) {
      ++it;
      continue;
    }
    noted(it->second, close_state(it->second, close_status::keep));
    it = t.erase(it);
  }
}

// Units 5 and 6 count as open even without an entry, because find_unit connects them on demand.
bool is_open(int unit) {
  if (unit == stdin_unit || unit == stdout_unit) return true;
  return table().count(unit) != 0;
}

int rewind(int unit) {
  int rc;
  unit_state* u = detail::find_unit(unit, rc);
  if (!u) return rc;
  if (!u->seekable) return err_not_positionable;
  if (std::fflush(u->stream) != 0 || std::fseek(u->stream, 0, SEEK_SET) != 0) return err_system;
  u->past_end = false;
  // Forces switch_to to run again, so a write after a rewind cuts the file to nothing first.
  u->last = last_op::none;
  return io_ok;
}

// Moves back over one record; at the start of the file it does nothing and succeeds. Formatted
// records are found by searching for line ends, unformatted ones by their closing length word.
int backspace(int unit) {
  int rc;
  unit_state* u = detail::find_unit(unit, rc);
  if (!u) return rc;
  if (!u->seekable) return err_not_positionable;
  // After the end of file was met, stepping back over it just clears the mark; the stream already
  // stands behind the last record.
  if (u->past_end) {
    u->past_end = false;
    return io_ok;
  }
  if (std::fflush(u->stream) != 0) return err_system;
  long pos = std::ftell(u->stream);
  if (pos < 0) return err_system;
  if (pos == 0) return io_ok;
  long start;
  if (u->formatted) {
    start = previous_record_start(u->stream, pos);
    if (start < 0) return err_system;
  } else {
    unsigned char mark[4];
    // An empty record takes 8 bytes, so a smaller position cannot follow a whole one.
    if (pos < 8 || std::fseek(u->stream, pos - 4, SEEK_SET) != 0 ||
        std::fread(mark, 1, 4, u->stream) != 4)
      return err_bad_record;
    // Steps over both length words and the payload: at position 24 with a closing word of 16, the
    // record starts at 0.
    start = pos - 8 - static_cast<long>(le32(mark));
    if (start < 0) return err_bad_record;
  }
  if (std::fseek(u->stream, start, SEEK_SET) != 0) return err_system;
  u->last = last_op::none;
  return io_ok;
}

// Cuts the file at the current position and marks the unit as past its end, so the next read gives
// io_end without touching the stream. A following write clears the mark and continues at the cut.
int endfile(int unit) {
  int rc;
  unit_state* u = detail::find_unit(unit, rc);
  if (!u) return rc;
  if (!u->seekable) return err_not_positionable;
  if (!u->can_write) return err_read_only;
  if (std::fflush(u->stream) != 0) return err_system;
  long pos = std::ftell(u->stream);
  if (pos < 0 || ::ftruncate(fileno(u->stream), pos) != 0) return err_system;
  if (std::fseek(u->stream, pos, SEEK_SET) != 0) return err_system;
  u->past_end = true;
  u->last = last_op::none;
  return io_ok;
}

int flush(int unit) {
  int rc;
  unit_state* u = detail::find_unit(unit, rc);
  if (!u) return rc;
  return std::fflush(u->stream) == 0 ? io_ok : noted(*u, err_system);
}

namespace {

// A new hidden file beside target (".<name>.XXXXXX" in its folder) with the
// mode of the file it replaces (existing) or of a file open() would make:
// its descriptor and name, or -1 with errno set.
int temp_beside(const std::string& target, const struct stat* existing, std::string& name) {
  const std::size_t slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // The file must be in the target's own folder, because rename doesn't work across file systems.
  // For "out/a.txt" the pattern is "out/.a.txt.XXXXXX", whose last six characters mkstemp fills
  // in.
  name = (slash == std::string::npos ? "" : target.substr(0, slash + 1)) + "." + base + ".XXXXXX";
  int fd = ::mkstemp(name.data());
  if (fd < 0) return -1;
  // The mask can only be read by setting it, so it is set to 0 and put back at once. mkstemp makes
  // a private file, hence the fchmod: with a mask of 022 a new file gets 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, existing != nullptr ? (existing->st_mode & 07777) : (0666 & ~mask));
  return fd;
}

}  // namespace

// Writes the text to a temporary file and renames it over path, so a failure leaves the old
// contents in place and readers see either the old or the new file. The temporary file is removed
// on a failed write, close or rename.
int write_whole_file(const std::string& path, std::string_view text) {
  try {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
      // A device or a pipe is written in place.
      std::FILE* f = std::fopen(path.c_str(), "wb");
      if (f == nullptr) return err_open_failed;
      const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
      return std::fclose(f) == 0 && ok ? io_ok : err_system;
    }
    std::string temp;
    int fd = temp_beside(path, exists ? &st : nullptr, temp);
    if (fd < 0) return errno == EACCES || errno == EROFS ? err_read_only : err_open_failed;
    bool ok = true;
    // write may take fewer bytes than offered, so the loop goes on from done. An interrupted call
    // is repeated, while a return of 0 counts as a failure and ends the loop.
    for (std::size_t done = 0; ok && done < text.size();) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<std::size_t>(n);
    }
    // Closed before the rename, since a close can still report a failed write.
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return io_ok;
    ::unlink(temp.c_str());
    return err_system;
  } catch (...) {
    return err_internal;
  }
}

// Connects unit to a temporary file beside the target, which keeps its old contents until
// close_replacement renames the new file over it. temp returns the temporary name; it stays empty
// on an error or when the target is written in place, and close_replacement goes by that.
int open_replacement(int unit, std::string_view file, file_form form, std::string& temp) {
  try {
    temp.clear();
    const std::string target = in_work_folder(file);
    if (target.empty()) return err_open_failed;
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // The later open sees the temporary file and not the target, so a target connected to another
    // unit has to be caught here. The unit itself is exempt, because open closes its old
    // connection.
    if (exists)
      for (auto& [n, u] : table())
        if (n != unit && refers_to(u, st)) return err_already_open;
    if (exists && !S_ISREG(st.st_mode)) {
      // A device or a pipe is written in place.
      open_options o;
      o.form = form;
      return open(unit, file, o);
    }
    std::string name;
    int fd = temp_beside(target, exists ? &st : nullptr, name);
    if (fd < 0) return errno == EACCES || errno == EROFS ? err_read_only : err_open_failed;
    ::close(fd);
    open_options o;
    o.status = file_status::old_file;
    o.form = form;
    int rc = open(unit, name, o);
    if (rc != io_ok) {
      ::unlink(name.c_str());
      return rc;
    }
    temp = name;
    return io_ok;
  } catch (...) {
    return err_internal;
  }
}

int close_replacement(int unit, const std::string& temp, std::string_view file, bool keep) {
  if (temp.empty()) return close(unit);
  auto& t = table();
  auto it = t.find(unit);
  // Has to be read before close erases the entry. A unit that had a refused write may hold an
  // incomplete file, which must not replace the target.
  if (it != t.end() && it->second.failed) keep = false;
  int rc = close(unit);
  // The rename waits for a successful close, as buffered data may be refused only then. In the
  // other cases the temporary file is removed and the target stays untouched.
  if (keep && rc == io_ok) {
    const std::string target = in_work_folder(file);
    if (std::rename(temp.c_str(), target.c_str()) == 0) return io_ok;
    rc = err_system;
  }
  ::unlink(temp.c_str());
  return rc;
}

bool write_failure_pending() { return write_failure.failed; }

// Hands out the recorded refusal once and rearms noted for the next one. Without a pending
// refusal, unit and name are left unchanged.
bool take_write_failure(int& unit, std::string& name) {
  if (!write_failure.failed) return false;
  unit = write_failure.unit;
  name = write_failure.name;
  write_failure.failed = false;
  return true;
}

// An unconnected unit is a valid answer, not an error: exists is true for a number from 0 up,
// while opened stays false. Asking about 5 or 6 connects them.
int inquire(int unit, inquiry& result) {
  result = inquiry{};
  if (unit < 0) return io_ok;
  result.exists = true;
  int rc;
  unit_state* u = detail::find_unit(unit, rc);
  if (!u) return io_ok;
  result.opened = true;
  result.unit = unit;
  try {
    result.name = u->name;
  } catch (...) {
    return err_internal;
  }
  result.formatted = u->formatted;
  result.at_end = u->past_end;
  if (!u->past_end && u->seekable) {
    // Brings buffered output into the file, so that st_size below includes it and the comparison
    // with pos holds.
    std::fflush(u->stream);
    long pos = std::ftell(u->stream);
    struct stat st {};
    if (pos >= 0 && fstat(fileno(u->stream), &st) == 0) result.at_end = pos >= st.st_size;
  }
  return io_ok;
}

// Looks the file up by identity, so a unit that opened it under another path is found too. The
// name is returned as given, and a missing file gives io_ok with exists false.
int inquire(std::string_view file, inquiry& result) {
  try {
    result = inquiry{};
    result.name = std::string(file);
    std::string name = in_work_folder(file);
    struct stat st {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0) return io_ok;
    result.exists = true;
    for (auto& [n, u] : table()) {
      if (refers_to(u, st) && !u.scratch) {
        result.opened = true;
        result.unit = n;
        result.formatted = u.formatted;
        result.at_end = u.past_end;
        break;
      }
    }
    return io_ok;
  } catch (...) {
    return err_internal;
  }
}

int read_record(int unit, std::string& record) {
  int rc;
  unit_state* u = detail::find_unit(unit, rc);
  if (!u) return rc;
  if (!u->formatted) return err_wrong_form;
  return detail::read_record(*u, record);
}

int write_record(int unit, std::string_view record) {
  int rc;
  unit_state* u = detail::find_unit(unit, rc);
  if (!u) return rc;
  if (!u->formatted) return err_wrong_form;
  rc = detail::write_record(*u, record);
  detail::end_statement(*u);
  return rc;
}

}  // namespace vk::rt

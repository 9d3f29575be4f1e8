// BINCNV: segmented unformatted records (length byte, up to 128 data bytes,
// length byte again; 129 continues the record) rewritten as plain
// unformatted records.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/records.hpp"
#include "engine/files/files_commands.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"

namespace vk {

namespace {

constexpr unsigned char file_start = 75, file_end = 130, continued = 129;
constexpr unsigned full_segment = 128;

}  // namespace

void BINCNV() {
  constexpr int in = 87;
  const int out = IOCOM.L88;
  rt::inquiry q;
  // The unit only supplies the file name: the bytes are read through a separate stream, so reading
  // starts at the first byte wherever the unit stands.
  if (rt::inquire(in, q) != rt::io_ok || !q.opened || q.name.empty()) {
    report_error(" ...ERROR..NO FILE ASSIGNED TO UNIT 87", 93000 + 1);
    return;
  }
  std::ifstream f(q.name, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)),
                                   std::istreambuf_iterator<char>());
  std::size_t pos = 0;
  auto next = [&](unsigned char& b) {
    if (pos >= bytes.size()) return false;
    b = bytes[pos++];
    return true;
  };
  unsigned char b = 0;
  if (!next(b) || b != file_start) {
    report_error("...ERROR..FILE IS NOT MICROSOFT SEQUENTIAL-UNFORMATTED", 93000 + 2);
    return;
  }
  // The record grows as its segments arrive: any record length is kept.
  std::string record;
  long long records = 0;
  for (;;) {
    unsigned char len = 0;
    if (!next(len)) break;
    // The end mark counts only between records. A 130 in the middle of a record falls through to
    // the length test and ends in the error message.
    if (len == file_end && record.empty()) {
      print_line("MICROSOFT BINARY FILE CONVERTED TO LAHEY BINARY");
      return;
    }
    // A length byte of 129 stands for 128 data bytes with more to come: a 300-byte record arrives
    // as segments of 128, 128 and 44 bytes.
    const unsigned n = len == continued ? full_segment : len;
    // The + 1 reserves room for the closing length byte, so the read of closing below cannot run
    // out of data.
    if (len > continued || pos + n + 1 > bytes.size()) break;
    record.append(reinterpret_cast<const char*>(bytes.data() + pos), n);
    pos += n;
    unsigned char closing = 0;
    next(closing);
    // The closing byte decides whether the record goes on; record is written and cleared only
    // after its last segment.
    if (closing == continued) continue;
    if (rt::write_unformatted(out, {rt::item(std::string_view(record))}) != rt::io_ok) {
      report_error(" ...ERROR..WRITE ERROR ON UNIT" + std::to_string(out), 93000 + 4);
      return;
    }
    record.clear();
    ++records;
  }
  report_error(" ...ERROR..EARLY END OF FILE OR BAD SEGMENT AFTER RECORD " +
                   std::to_string(records) + " OF THE MICROSOFT FILE",
               93000 + 3);
}

}  // namespace vk

// READIT: one input record, from a unit or (in the window modes) from the
// front end, copied to the input log when one is set; optionally turned
// into free-format numbers.
#include <cstring>
#include <string>

#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/stops.hpp"
#include "engine/runtime/units.hpp"

namespace vk {

namespace {

// Reads one record into text (n characters, blank padded). Returns false at
// end of input or on a read error (flags set).
bool obtain_record(int unit, char* text, int n, std::string& record) {
  // The window modes take lines from the front end. The log-file mode has
  // no front end to ask: it reads its unit, so the end of its input ends
  // the run instead of an endless run of empty lines.
  const int mos = MACOM.MOS;
  // A command file on its unit is read from the file, not the front end.
  const bool file_unit = unit == IOCOM.L80 || unit == IOCOM.L82;
  if (window_mode(mos) && !file_unit &&
      (unit == IOCOM.L99 || unit == IOCOM.L5 || unit == IOCOM.L55)) {
    std::string line(static_cast<std::size_t>(linmax), ' ');
    std::int32_t code = 12;
    OCOM.OEOF = F_;
    MACDEP(code, line);
    if (on(OCOM.OEOF)) return false;
    int len = code < 0 ? 0 : (code > linmax ? linmax : code);
    if (line.compare(0, 4, "$END") == 0 || line.compare(0, 4, "$end") == 0) {
      OCOM.OEOF = T_;
      return false;
    }
    record = line.substr(0, static_cast<std::size_t>(len));
  } else {
    int rc = rt::read_record(unit, record);
    if (rc == rt::io_end) {
      OCOM.OEOF = T_;
      return false;
    }
    if (rc != rt::io_ok) {
      OCOM.OERR = T_;
      return false;
    }
  }
  std::size_t k =
      record.size() < static_cast<std::size_t>(n) ? record.size() : static_cast<std::size_t>(n);
  std::memcpy(text, record.data(), k);
  std::memset(text + k, ' ', static_cast<std::size_t>(n) - k);
  if (MACOM.INLOG != 0) {
    std::size_t e = record.size();
    while (e > 1 && (record[e - 1] == ' ' || record[e - 1] == ',' || record[e - 1] == '\t')) --e;
    std::string copy = record.substr(0, e == 0 ? 1 : e);
    if (copy.empty()) copy = " ";
    rt::write_record(MACOM.INLOG, copy.substr(0, 2295));
  }
  return true;
}

}  // namespace

void READIT_text(int unit, char* text, int n) {
  trace_if("READIT");
  OCOM.OERR = F_;
  OCOM.OEOF = F_;
  std::string record;
  obtain_record(unit, text, n, record);
}

void READIT_values(int unit, char* text, int n, real* values, int nmax) {
  trace_if("READIT");
  OCOM.OERR = F_;
  OCOM.OEOF = F_;
  if (nmax < 1) XXIT(45);
  std::string record;
  if (!obtain_record(unit, text, n, record)) return;
  int got = 0;
  std::size_t pos = 0;
  if (window_mode(MACOM.MOS)) {
    std::size_t gt = record.rfind('>');
    if (gt != std::string::npos) pos = gt + 1;
  }
  auto sep = [](char c) { return c == ' ' || c == ',' || c == '\t'; };
  while (got < nmax) {
    while (pos < record.size() && sep(record[pos])) ++pos;
    if (pos >= record.size()) {
      if (!obtain_record(unit, text, n, record)) return;
      pos = 0;
      continue;
    }
    std::size_t end = pos;
    while (end < record.size() && !sep(record[end])) ++end;
    std::string field = record.substr(pos, end - pos);
    pos = end;
    real v = 0;
    std::size_t used = 0;
    if (field.size() > 24 || !parse_real(field, v, &used) || used != field.size()) {
      OCOM.OERR = T_;
      return;
    }
    values[got++] = v;
  }
}

}  // namespace vk

// READIT: one input record, from a unit or (in the window modes) from the
// front end, or from the keyboard file while FILE KEYBOARD supplies the
// answers; copied to the input log when one is set; optionally turned into
// numbers, free-format or with a format.
#include "engine/session/record_reader.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/stops.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"

namespace vk {

namespace {

// The private unit on which READ finds the terminal lines (terminal_data_unit).
constexpr int terminal_stream_unit = 2147483000;

// The interactive units: the terminal lines, unless a command file (FILE
// INPUT, a procedure file) has become the input unit.
bool terminal_unit(int unit) {
  const bool file_unit = unit == IOCOM.L80 || unit == IOCOM.L82;
  return !file_unit && (unit == IOCOM.L99 || unit == IOCOM.L5 || unit == IOCOM.L55);
}

// Records of the input log are cut into pieces of this many characters.
constexpr std::size_t log_record_max = 2295;
// The format text of the formatted mode holds at most 30 words.
constexpr int max_format_words = 30;

// Whether the last record came from the keyboard file: run state.
struct keyboard_line_state {
  bool from_keyboard = false;
};
run_record<keyboard_line_state> keyboard_line;

// FILE KEYBOARD: the next line of the answers file. At its end (or when the
// unit has been closed meanwhile) the keyboard unit is released and the
// terminal answers again. 1 a line, 0 no line from the file, -1 read error.
int keyboard_record(std::string& record) {
  if (!rt::is_open(IOCOM.KEYIN)) {
    IOCOM.KEYIN = 0;
    return 0;
  }
  int rc = rt::read_record(IOCOM.KEYIN, record);
  if (rc == rt::io_ok) return 1;
  if (rc == rt::io_end) {
    rt::close(IOCOM.KEYIN);
    IOCOM.KEYIN = 0;
    return 0;
  }
  return -1;
}

// The input log: each record read is copied to it, without its trailing
// blanks, commas and TABs (a line of the front end as long as the front end
// said), at least one character a record.
void log_record(const std::string& record, bool from_front_end) {
  if (MACOM.INLOG == 0) return;
  if (!rt::is_open(MACOM.INLOG)) {
    MACOM.INLOG = 0;
    return;
  }
  std::string_view r = record;
  if (!from_front_end)
    while (!r.empty() && (r.back() == ' ' || r.back() == ',' || r.back() == '\t'))
      r.remove_suffix(1);
  if (r.empty()) r = " ";
  for (std::size_t p = 0; p < r.size(); p += log_record_max)
    rt::write_record(MACOM.INLOG, r.substr(p, log_record_max));
}

// One record of a unit. In the log-file mode a read that the system failed
// is tried once more, the next record then going into the text from its
// second character.
int unit_record(int unit, std::string& record) {
  int rc = rt::read_record(unit, record);
  if (rc != rt::err_system || MACOM.MOS != mode_log) return rc;
  std::string next;
  rc = rt::read_record(unit, next);
  if (rc == rt::io_ok) record = " " + next;
  return rc;
}

// Reads one record into text (n characters, blank padded) and copies it to
// the input log. Returns false at end of input or on a read error (flags
// set).
bool obtain_record(int unit, char* text, int n, std::string& record) {
  const bool terminal = terminal_unit(unit);
  // A line that stands for one typed by the user: "$END" ends the input.
  bool typed = false;
  bool from_front_end = false;
  keyboard_line.from_keyboard = false;
  if (terminal && IOCOM.KEYIN != 0) {
    int k = keyboard_record(record);
    if (k < 0) {
      OCOM.OERR = T_;
      return false;
    }
    typed = k > 0;
    keyboard_line.from_keyboard = typed;
  }
  // The window modes take lines from the front end. The log-file mode has
  // no front end to ask: it reads its unit, so the end of its input ends
  // the run instead of an endless run of empty lines.
  if (!typed && window_mode(MACOM.MOS) && terminal) {
    std::string line(static_cast<std::size_t>(linmax), ' ');
    std::int32_t code = 12;
    OCOM.OEOF = F_;
    MACDEP(code, line);
    if (on(OCOM.OEOF)) return false;
    int len = code < 0 ? 0 : (code > linmax ? linmax : code);
    record = line.substr(0, static_cast<std::size_t>(len));
    typed = true;
    from_front_end = true;
  } else if (!typed) {
    int rc = unit_record(unit, record);
    if (rc == rt::io_end) {
      OCOM.OEOF = T_;
      return false;
    }
    if (rc != rt::io_ok) {
      OCOM.OERR = T_;
      return false;
    }
  }
  if (typed && (record.compare(0, 4, "$END") == 0 || record.compare(0, 4, "$end") == 0)) {
    OCOM.OEOF = T_;
    return false;
  }
  std::size_t k =
      record.size() < static_cast<std::size_t>(n) ? record.size() : static_cast<std::size_t>(n);
  std::memcpy(text, record.data(), k);
  std::memset(text + k, ' ', static_cast<std::size_t>(n) - k);
  log_record(record, from_front_end);
  return true;
}

// The front end's line tag ("<nnnnn>") in the window modes: the line starts
// after the first '>' when it holds both '<' and '>'.
void drop_line_tag(std::string& line) {
  if (!window_mode(MACOM.MOS)) return;
  std::size_t gt = line.find('>');
  if (gt != std::string::npos && line.find('<') != std::string::npos) line.erase(0, gt + 1);
}

// The terminal lines as a stream: each read hands over one line (with its
// line end) taken through the record reader; the end of the input, "$END"
// or a read error ends the stream.
struct terminal_stream {
  int unit;
  std::string pending;
  std::size_t pos = 0;
  bool ended = false;
};

ssize_t terminal_stream_read(void* cookie, char* buf, size_t size) {
  auto* s = static_cast<terminal_stream*>(cookie);
  if (s->pos >= s->pending.size()) {
    if (s->ended) return 0;
    std::string record;
    std::vector<char> text(static_cast<std::size_t>(linmax));
    OCOM.OERR = F_;
    OCOM.OEOF = F_;
    if (!obtain_record(s->unit, text.data(), linmax, record)) {
      s->ended = true;
      return 0;
    }
    // The front end's line tag goes before the data.
    drop_line_tag(record);
    s->pending = record + "\n";
    s->pos = 0;
  }
  std::size_t k = std::min(size, s->pending.size() - s->pos);
  std::memcpy(buf, s->pending.data() + s->pos, k);
  s->pos += k;
  return static_cast<ssize_t>(k);
}

int terminal_stream_close(void* cookie) {
  delete static_cast<terminal_stream*>(cookie);
  return 0;
}

// The start of a call that reads values: the flags cleared, the first
// record taken; fewer than one value asked for stops the run (code 45).
bool first_value_record(int unit, char* text, int n, std::string& record, int nmax) {
  trace_if("READIT");
  OCOM.OERR = F_;
  OCOM.OEOF = F_;
  if (!obtain_record(unit, text, n, record)) return false;
  if (nmax < 1) XXIT(45);
  return true;
}

}  // namespace

bool last_record_from_keyboard() { return keyboard_line.from_keyboard; }

int terminal_data_unit(int unit) {
  if (!terminal_unit(unit)) return unit;
  // The windowed program has no console: its terminal lines always come
  // from the front end. Elsewhere, while SET TALK is on, a keyboard file
  // answers and an input log takes a copy of each line (the file mode reads
  // its units as they are).
  const bool keyboard =
      (IOCOM.KEYIN != 0 || MACOM.INLOG != 0) && on(OSCOM.OTALK) && MACOM.MOS != mode_file_win;
  if (!window_mode(MACOM.MOS) && !keyboard) return unit;
  auto* s = new terminal_stream{unit, {}, 0, false};
  cookie_io_functions_t io{};
  io.read = terminal_stream_read;
  io.close = terminal_stream_close;
  std::FILE* f = ::fopencookie(s, "r", io);
  if (f == nullptr) {
    delete s;
    return unit;
  }
  if (rt::attach(terminal_stream_unit, f, true) != rt::io_ok) {
    std::fclose(f);
    return unit;
  }
  return terminal_stream_unit;
}

void READIT_text(int unit, char* text, int n) {
  trace_if("READIT");
  OCOM.OERR = F_;
  OCOM.OEOF = F_;
  std::string record;
  obtain_record(unit, text, n, record);
}

void READIT_values(int unit, char* text, int n, real* values, int nmax) {
  std::string record;
  if (!first_value_record(unit, text, n, record, nmax)) return;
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

int READIT_format_line(std::string line, std::string_view format, int nwords, rt::item_span items) {
  if (nwords > max_format_words) XXIT(110);
  return rt::read(line, format, items);
}

void READIT_format(int unit, char* text, int n, real* values, int nmax, const word8* words,
                   int nwords) {
  std::string record;
  if (!first_value_record(unit, text, n, record, nmax)) return;
  std::string format;
  for (int i = 0; i < nwords; ++i) format.append(text_of(words[i]));
  drop_line_tag(record);
  const std::array<rt::item, 1> items{
      rt::item(std::span<real>(values, static_cast<std::size_t>(nmax)))};
  int rc = READIT_format_line(record, trimmed(format), nwords, items);
  if (rc == rt::io_end) {
    OCOM.OEOF = T_;
  } else if (rc != rt::io_ok) {
    OCOM.OERR = T_;
  }
}

}  // namespace vk

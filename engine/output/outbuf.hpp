// The output line buffer: every line the engine prints is written into this
// buffer and delivered by OUTBUF to the console, a log file, an alternate
// unit or the front end, according to the run mode.
//
// Writers store lines 1..n, set IOCOM.IVL to n when it is not 1 and call
// OUTBUF. A writer that does not know how many lines it produces marks the
// first character of each line it may fill with '~': delivery stops at the
// first line still marked.
#pragma once

#include <string_view>

namespace vk {

inline constexpr int outbuf_lines = 210;
inline constexpr int outbuf_width = 130;

// Line i (1-based) of the buffer: 130 blank-padded characters.
char* outbuf_line(int i);
// Stores text into line i, blank-padded (text beyond 130 characters is cut).
void outbuf_set(int i, std::string_view text);

// Delivers lines 1..IVL and blanks them; IVL becomes 1.
void OUTBUF();

// Convenience for the common case: one line into line 1, then OUTBUF.
void print_line(std::string_view text);

// Delivers one line as it stands: no escaping, column 1 kept, an empty text
// an empty line (HTTP header lines and the page markup of the web mode).
void print_raw_line(std::string_view text);

// Web pages: while on, the characters & < > of every delivered line except
// raw lines are written as entities.
void outbuf_set_html_escape(bool on);

// Blanks the whole buffer (start of a run).
void outbuf_clear();

// Writes a listing of any length through the buffer: lines are stored one
// after the other and flushed whenever the buffer is full, so nothing is
// lost however long the listing is. flush() (also run by the destructor)
// delivers the rest.
class outbuf_writer {
 public:
  outbuf_writer() = default;
  ~outbuf_writer();
  outbuf_writer(const outbuf_writer&) = delete;
  outbuf_writer& operator=(const outbuf_writer&) = delete;
  void add(std::string_view line);
  void flush();

 private:
  int used_ = 0;
};

}  // namespace vk

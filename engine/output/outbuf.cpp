// OUTBUF: delivery of the output line buffer by run mode.
//
// Destinations (chosen unit = LOUT when set, else L6):
//   O6 on               mode 29 without LOUT: dropped; otherwise the chosen unit
//   mode 30/33, no LOUT  the front end, one PUTLINE message per line (none
//                        once the user's Stop has come, see user_stop.hpp)
//   mode 30/33 with LOUT the alternate unit
//   mode 29             LOUT when set, else dropped
//   other modes         the chosen unit
// With SET SCREEN on and no LOUT every line is also copied to the log unit.
#include "engine/output/outbuf.hpp"

#include <cstring>
#include <string>

#include "engine/core/records.hpp"
#include "engine/output/callbacks.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/user_stop.hpp"
#include "engine/output/web_mode.hpp"
#include "engine/runtime/units.hpp"

namespace vk {

namespace {

struct outbuf_state {
  char buffer[outbuf_lines][outbuf_width];
  bool initialised = false;
  bool escape = false;  // web page: markup characters as entities
  bool raw = false;     // the line being delivered goes out as it stands
};
run_record<outbuf_state> outbuf_run;
auto& buffer = outbuf_run.buffer;
bool& initialised = outbuf_run.initialised;

void init() {
  if (!initialised) {
    std::memset(buffer, ' ', sizeof buffer);
    initialised = true;
  }
}

std::string_view trimmed_line(const char* line) {
  std::size_t n = outbuf_width;
  while (n > 0 && line[n - 1] == ' ') --n;
  return {line, n};
}

// Text of a front-end line: the trimmed line, every backslash that precedes
// a slash doubled, then a NUL. Returns the length including the NUL.
std::int32_t front_end_text(std::string_view line, std::string& text) {
  text.clear();
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '/') text += '\\';
    text += line[i];
  }
  text += '\0';
  return static_cast<std::int32_t>(text.size());
}

}  // namespace

char* outbuf_line(int i) {
  init();
  return buffer[i - 1];
}

void outbuf_set(int i, std::string_view text) {
  char* line = outbuf_line(i);
  std::size_t n = text.size() < outbuf_width ? text.size() : outbuf_width;
  std::memcpy(line, text.data(), n);
  std::memset(line + n, ' ', outbuf_width - n);
}

void outbuf_clear() {
  init();
  std::memset(buffer, ' ', sizeof buffer);
}

void OUTBUF() {
  init();
  int n = IOCOM.IVL;
  if (n <= 0) return;
  if (n > outbuf_lines) n = outbuf_lines;

  const int mos = MACOM.MOS;
  const bool window = window_mode(mos);
  const bool alternate = IOCOM.LOUT != 0;
  const int unit = alternate ? IOCOM.LOUT : IOCOM.L6;
  const bool file_output = on(OCOM.O6);

  std::string text;       // front-end text of the current line
  std::string last_sent;  // last text delivered to the front end

  for (int i = 0; i < n; ++i) {
    char* line = buffer[i];
    if (line[0] == '~') break;
    if (!alternate) ++MACOM.ILINE;
    std::string_view content = trimmed_line(line);

    enum class route { drop, unit, front_end } where;
    if (file_output) {
      where = (mos == mode_log && !alternate) ? route::drop : route::unit;
    } else if (window && !alternate) {
      where = route::front_end;
    } else if (mos == mode_log) {
      where = alternate ? route::unit : route::drop;
    } else {
      where = route::unit;
    }

    if (where == route::front_end) {
      // After the user's Stop the rest of the command's output is not sent.
      if (!stop_pending()) {
        std::int32_t a = front_end_text(content, text);
        std::int32_t b = 0;
        SMOUT(callback_handle(), text.data(), a, b);
        last_sent = text;
        poll_stop_while_printing();
      }
    } else if (where == route::unit) {
      if (outbuf_run.raw)
        rt::write_record(unit, content);
      else if (outbuf_run.escape)
        rt::write_record(unit, content.empty() ? std::string(" ") : html_escape(content));
      else
        rt::write_record(unit, content.empty() ? std::string_view(" ") : content);
    }
    if (on(OSCOM.OSCR) && !alternate) rt::write_record(IOCOM.L86, content);

    std::memset(line, ' ', outbuf_width);

    if (!alternate && MACOM.ILINE % 20 == 0 && on(OSCOM.OPAUSE) && on(OSCOM.OTERM)) {
      console_pause("");
      MACOM.ILINE = 0;
    }
  }
  IOCOM.IVL = 1;

  if (on(OSCOM.OFLUSH)) {
    // The front end shows the output gathered so far; its reply is not used.
    char reply[callback_text_width + 1];
    std::memset(reply, ' ', sizeof reply);
    std::size_t k = last_sent.size() < sizeof reply ? last_sent.size() : sizeof reply;
    std::memcpy(reply, last_sent.data(), k);
    std::int32_t a = no_line_wanted;
    std::int32_t b = 0;
    SMLINE(callback_handle(), reply, a, b);
  }
}

void print_line(std::string_view text) {
  outbuf_set(1, text);
  IOCOM.IVL = 1;
  OUTBUF();
}

void print_raw_line(std::string_view text) {
  outbuf_run.raw = true;
  print_line(text);
  outbuf_run.raw = false;
}

void outbuf_set_html_escape(bool on) { outbuf_run.escape = on; }

outbuf_writer::~outbuf_writer() { flush(); }

void outbuf_writer::add(std::string_view line) {
  if (used_ == outbuf_lines) flush();
  outbuf_set(++used_, line);
}

void outbuf_writer::flush() {
  if (used_ == 0) return;
  IOCOM.IVL = used_;
  used_ = 0;
  OUTBUF();
}

}  // namespace vk

// XXIT, PAUSEM, NOCORE, PARMSG, INVERR and the console pause.
#include "engine/output/stops.hpp"

#include <unistd.h>

#include <cstring>
#include <limits>
#include <string>

#include "engine/core/engine_exit.hpp"
#include "engine/core/records.hpp"
#include "engine/output/callbacks.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/units.hpp"

namespace vk {

namespace {

struct label_state {
  char label[outbuf_width];
  bool label_ready = false;
};
run_record<label_state> label_run;
auto& label = label_run.label;
bool& label_ready = label_run.label_ready;

// Iw: right-aligned in w columns, widened when the number does not fit.
std::string fixed_int(long long v, int w) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) >= w) return s;
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// The PAR (kilobytes, rounded up) that words of b bytes take on top of s
// bytes; the largest long long for sizes beyond it (a mistaken option may
// ask for any number of words).
long long par_for(long long s, long long words, long long b) {
  const __int128 par = (static_cast<__int128>(s) + static_cast<__int128>(words) * b) / 1024 + 1;
  return par > std::numeric_limits<long long>::max() ? std::numeric_limits<long long>::max()
                                                     : static_cast<long long>(par);
}

void named_message(std::string_view text) {
  std::string t(text);
  t.resize(outbuf_width, ' ');
  std::int32_t code = 23;
  MACDEP(code, t);
}

void flush_lines(std::initializer_list<std::string> lines) {
  int i = 0;
  for (const std::string& line : lines) outbuf_set(++i, line);
  IOCOM.IVL = i;
  OUTBUF();
}

}  // namespace

char* inversion_label() {
  if (!label_ready) {
    std::memset(label, ' ', sizeof label);
    label_ready = true;
  }
  return label;
}

void set_inversion_label(std::string_view text) { set_text(inversion_label(), outbuf_width, text); }

void console_pause(std::string_view prompt) {
  if (window_mode()) {
    // Inside the windowed front end the pause is an information box that
    // the user closes.
    named_message("MSG_INFO=" + std::string(prompt.empty() ? "PAUSE" : prompt));
    return;
  }
  std::string line = " PAUSE";
  if (!prompt.empty()) line += std::string(" ").append(prompt);
  line += " - PRESS ENTER TO CONTINUE";
  rt::write_record(IOCOM.L66, line);
  rt::flush(IOCOM.L66);
  // Only a terminal has a user who can continue; reading piped input here
  // would swallow the next command line.
  if (isatty(STDIN_FILENO) == 1) {
    std::string reply;
    rt::read_record(IOCOM.L55, reply);
  }
}

[[noreturn]] void XXIT(std::int32_t code) {
  if (on(OSCOM.OTRACE)) TRACIT("XXIT");
  if (code != 0) print_line(" ...ERROR..STOP ERROR CODE = " + fixed_int(code, 8));
  if (code == -4 || code == -3) print_line(" ...ERROR..FORMAT TOO LONG, LIMIT IS 248 CHARACTERS");
  if (MACOM.MOS >= 27 && MACOM.MOS <= 33) {
    set_text(VLCOM.arg(1), "CLOSE");  // the STOP option word: the run ends
    call_reset_routine();
    PAUSEM(6);
  }
  throw engine_exit{code, false};
}

[[noreturn]] void quiet_stop() { throw engine_exit{0, true}; }

void PAUSEM(std::int32_t code) {
  if (window_mode()) {
    std::string blank(10, ' ');
    std::int32_t op = 14;
    MACDEP(op, blank);
    named_message("FLUSH_BUFFER");
    switch (code) {
      case 1:
        named_message("MSG_STOPKILL=====");
        break;
      case 2:
        named_message("MSG_STOPKILL=Save your work and then VOSKET will restart.");
        break;
      case 6:
        named_message("RESET");
        return;
      case 7:
        named_message("MSG_INFO=BREAKPOINT");
        return;
      case 9:
        named_message("MSG_STOPKILL=MISSING SOME VERSION 10 FILES BYE");
        console_pause("MISSING SOME VERSION 10 FILES!");
        return;
      default:
        return;
    }
  }
  switch (code) {
    case 1:
      console_pause("====");
      break;
    case 2:
      console_pause("PLEASE SAVE YOUR WORK, EXIT VOSKET AND RESTART");
      break;
    case 7:
      console_pause("BREAKPOINT");
      break;
    default:
      break;
  }
}

void NOCORE() {
  if (on(OSCOM.OTRACE)) TRACIT("NOCORE");
  long long n = ADDCOM.NEED - ADDCOM.MAXADD;
  long long s = MACOM.NAR;
  long long b = MACOM.NBYTES;
  flush_lines({" ...ERROR..INSUFFICIENT MEMORY. AT LEAST " + fixed_int(n, 8) + " MORE WORDS NEEDED",
               "    THIS REQUIRES AT LEAST PAR=" + fixed_int(par_for(s, n, b), 8) +
                   " CURRENT PAR=" + fixed_int(s / 1024, 8)});
  if (DATCOM.NDL > 0) print_line(" ...NOTE..TRY COMPRESS COMMAND TO RECOVER UNUSED SPACE");
  if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
  OCOM.ODONT = T_;
}

void PARMSG() {
  if (!on(OCOM.OPUT)) return;
  long long s = MACOM.NAR;
  long long b = MACOM.NBYTES;
  flush_lines({"", " REQUIRED MEMORY IS PAR=" + fixed_int(par_for(0, ADDCOM.NEED, b), 8) +
                       " CURRENT PAR=" + fixed_int(s / 1024, 8)});
}

void INVERR(std::int32_t row) {
  // The caller's note goes out whole (up to its last non-blank), so a long
  // note is never cut in the middle of a word.
  const std::string shown(trimmed(std::string_view(inversion_label(), outbuf_width)));
  if (row >= 0) {
    flush_lines({" ...ERROR..MATRIX INVERSION FAILED IN ROW" + fixed_int(row, 5), shown});
  } else {
    flush_lines({" ...ERROR..MATRIX ERROR. BELOW MACHINE PRECISION",
                 " IN ROW " + fixed_int(row, 5) + ".", "",
                 "    THIS IS USUALLY CAUSED BY SINGULAR MATRIX.", shown});
  }
  std::memset(inversion_label(), ' ', outbuf_width);
}

}  // namespace vk

// DEBUGIT: line tags and breakpoints of a script run by the front end. A
// script line arrives as "<nnnnn>text"; the tag is stripped and reported
// (0x5C2). At a breakpoint the run holds: it polls for Stop (0x4C8), asks
// for the next request (0x5C6) and answers variable requests with 0x5CC
// until the front end says to go on.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/loops.hpp"
#include "engine/output/callbacks.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/session/variables.hpp"

namespace vk {

namespace {

void free_form(const std::string& text) { print_line(" " + text); }

// Sends one data item: 23 characters and a NUL.
void send_data(const std::string& item) {
  char text[callback_text_width];
  std::memset(text, ' ', sizeof text);
  std::string t = item;
  t.resize(23, ' ');
  std::memcpy(text, t.data(), 23);
  text[23] = '\0';
  std::int32_t a = 24, b = 0;
  SMDATA(callback_handle(), text, a, b);
}

void send_count(std::int64_t n) { send_data(ed::I(n, 23)); }
void send_value(real x) { send_data(ed::G(x, 23, 12)); }

// Element number between "(" and ")"; 0 when there is none or it does not
// read as a whole number (the whole variable is then sent).
std::int64_t cut_element(std::string& request) {
  std::size_t p = request.find('(');
  if (p == std::string::npos) return 0;
  std::size_t q = request.find(')', p);
  std::string inner = q == std::string::npos ? std::string() : request.substr(p + 1, q - p - 1);
  request.resize(p);
  std::size_t a = inner.find_first_not_of(' ');
  std::size_t b = inner.find_last_not_of(' ');
  if (a == std::string::npos) return 0;
  inner = inner.substr(a, b - a + 1);
  if (inner.empty() || inner.size() > 12 ||
      inner.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return std::stoll(inner);
}

void answer(std::string request) {
  std::int64_t element = cut_element(request);
  std::string name = request;
  name.resize(name_len, ' ');
  if (request.find_first_not_of(' ') == std::string::npos) return;
  if (name.compare(0, 8, "$TEMVAR ") == 0 && name.find_first_not_of(' ', 8) == std::string::npos) {
    send_count(n_results);
    for (int k = 1; k <= n_results; ++k) send_value(TEMCOM.at(k));
    return;
  }
  const int n = DATCOM.NVARS;
  if (n < 1) return;
  int found = 0;
  for (int k = 1; k <= n; ++k)
    if (std::memcmp(VNAME(k), name.data(), name_len) == 0) {
      found = k;
      break;
    }
  if (found == 0) {
    send_data("missing");
    return;
  }
  std::int32_t ref = found;
  std::int64_t start, spacing, length, cols;
  int type;
  INFO(ref, start, spacing, type, length, cols);
  std::int64_t first = 1, last = length;
  if (element >= 1) first = last = element;
  send_count(last);
  if (length < 1) return;
  for (std::int64_t e = first; e <= last; ++e) {
    std::int64_t at = start + (e + 3) * spacing;
    if (at < 1 || at > ADDCOM.LASADD || (element >= 1 && e > length)) {
      send_data("ERROR");
    } else {
      send_value(WK(at));
    }
  }
}

// Hold loop at a breakpoint. Returns false when Stop reset the run.
bool hold(const std::string& tag) {
  for (;;) {
    char stop[callback_text_width];
    std::memset(stop, ' ', sizeof stop);
    stop[0] = '\0';
    std::int32_t a = 10, b = 0;
    if (SMSTOP(callback_handle(), stop, a, b) != 0) return true;  // nobody to answer
    if (std::memcmp(stop, "STOP RESET", 10) == 0) {
      if (on(OSCOM.ODMMP)) free_form(" STOP BUTTON PRESSED: " + std::string(stop, 10));
      call_reset_routine();
      clear_loops();
      IOCOM.L5 = IOCOM.L55;
      IOCOM.IN = IOCOM.L55;
      IOCOM.INDATA = IOCOM.L55;
      OSCOM.OTALK = T_;
      OSCOM.OBAT = F_;
      return false;
    }
    char request[callback_text_width];
    std::memset(request, ' ', sizeof request);
    request[0] = '\0';
    a = 24;
    b = 0;
    if (SMCONT(callback_handle(), request, a, b) != 0) return true;
    if (on(OSCOM.ODMMP)) free_form("CHECKCONTINUE: " + tag + ed::I(b, 6));
    if (b == 1) return true;
    answer(std::string(request, name_len));
  }
}

}  // namespace

void DEBUGIT() {
  trace_if("DEBUGIT");
  if (!on(OSCOM.ODEB)) {
    trace_if(".DEBUGIT");
    return;
  }
  std::string line(VCOM.line,
                   static_cast<std::size_t>(std::min(linmax, std::max(INPCOM.LENGTH, 1024))));
  std::size_t lpos = line.find_last_not_of(' ');
  const int L = lpos == std::string::npos ? 0 : static_cast<int>(lpos) + 1;
  if (on(OSCOM.OZUL)) {
    free_form("ENTERING DEBUGIT");
    free_form(L < 1 ? "V10 EMPTY" : ed::I(L, 4) + " " + line.substr(0, 70));
  }
  if (!window_mode(MACOM.MOS) || L == 0) {
    trace_if(".DEBUGIT");
    return;
  }
  std::size_t k = line.find('<');
  if (k == std::string::npos || k + 6 >= static_cast<std::size_t>(L) || line[k + 6] != '>') {
    trace_if(".DEBUGIT");
    return;
  }
  std::string tag = line.substr(k, 7);
  if (on(OSCOM.ODMMP)) free_form("BREAKPOINTREACHED: " + tag);
  std::string rest = static_cast<int>(k + 7) < L ? line.substr(k + 7, L - (k + 7)) : "";
  std::size_t oldlen = line.size();
  std::fill(VCOM.line, VCOM.line + oldlen, ' ');
  std::copy(rest.begin(), rest.end(), VCOM.line);
  std::size_t rl = rest.find_last_not_of(' ');
  const int newlen = rl == std::string::npos ? 0 : static_cast<int>(rl) + 1;
  INPCOM.LENGTH = std::min(INPCOM.LENGTH, newlen);
  set_text(VLCOM.VTAIL[3], tag + " ");
  char text[callback_text_width];
  std::memset(text, ' ', sizeof text);
  std::memcpy(text, tag.data(), 7);
  text[7] = '\0';
  std::int32_t a = 8, b = 0;
  SMBRKP(callback_handle(), text, a, b);
  if (b == 1 && !hold(tag)) {
    // Stop: the line goes back as it came in, tag included.
    std::fill(VCOM.line, VCOM.line + oldlen, ' ');
    std::copy(line.begin(), line.end(), VCOM.line);
    return;
  }
  trace_if(".DEBUGIT");
}

}  // namespace vk

/*
 * Turns trace names, blocks of text and failures into lines of the shared output buffer, where
 * each batch fills the slots from 1 and puts its line count in IOCOM.IVL before OUTBUF delivers
 * it. The error helpers build on one another: a specific check words its message, the
 * command-level helper works out $ERR, and report_error prints the line and raises the flag.
 */
#include "engine/output/messages.hpp"

#include <cstdio>

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/units.hpp"

namespace vk {

void TRACIT(std::string_view name) {
  std::string n(name.substr(0, 9));
  if (!n.empty() && n[0] == '.') {
    outbuf_set(1, " LEAVING " + ed::A(n, 8));
  } else {
    outbuf_set(1, " ENTERING " + ed::A(n, 8));
  }
  IOCOM.IVL = 1;
  OUTBUF();
}

void trace_if(std::string_view name) {
  if (on(OSCOM.OTRACE)) TRACIT(name);
}

void print_lines(const std::vector<std::string>& lines) {
  std::size_t i = 0;
  while (i < lines.size()) {
    int n = 0;
    // Slots count from 1 while n counts from 0. With 210 slots, 450 lines go out as 210, 210 and
    // 30.
    for (; n < outbuf_lines && i < lines.size(); ++n, ++i) outbuf_set(n + 1, lines[i]);
    IOCOM.IVL = n;
    OUTBUF();
  }
}

void report_error(std::string_view line, std::int32_t err) {
  print_line(line);
  OCOM.ODONT = T_;
  set_err(err);
}

void report_command_error(std::string_view line, std::int32_t code) {
  // Command number 12 with code 997 sets $ERR to 12997.
  report_error(line, INPCOM.IKOD * 1000 + code);
}

void report_write_failure() {
  if (!rt::write_failure_pending()) return;
  int unit = 0;
  std::string name;
  if (!rt::take_write_failure(unit, name)) return;
  const std::string line =
      " ...ERROR..WRITE FAILED ON UNIT" + ed::I(unit, 5) + (name.empty() ? "" : " FILE " + name);
  if (unit == IOCOM.L6 && !name.empty()) {
    // The output file itself refuses (a full device): the report goes to
    // the process's own output, once for each command that lost lines.
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
  }
  report_command_error(line, err_write_failed);
  // The report itself may go to the refusing device.
  rt::take_write_failure(unit, name);
}

bool checked_int(real x, std::int32_t& out) {
  const real t = vk::trunc(x);
  // NaN fails both comparisons and so takes the error path.
  if (t >= VK_R(-2147483648.0) && t <= VK_R(2147483647.0)) {
    out = static_cast<std::int32_t>(t);
    return true;
  }
  report_command_error(" ...ERROR..NUMBER OUT OF INTEGER RANGE:" + ed::G(x, 13, 5),
                       err_integer_range);
  return false;
}

}  // namespace vk

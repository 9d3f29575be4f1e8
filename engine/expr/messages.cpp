/*
 * Formats numbers into fixed-width text, batches message lines through the shared output buffer
 * and raises the engine's error flags. Callers build text with the formatting functions and hand
 * it to put_lines, which fills the buffer slots and calls OUTBUF. The error path works on the
 * shared OCOM and OSCOM flags instead.
 */
#include "engine/expr/messages.hpp"

#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/output/outbuf.hpp"

namespace vk::expr {

void put_lines(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  int i = 0;
  for (const std::string& l : lines) {
    // A full buffer is flushed before the next line is stored, so slots run from 1 to outbuf_lines
    // and the closing OUTBUF has at least one line.
    if (i == outbuf_lines) {
      IOCOM.IVL = i;
      OUTBUF();
      i = 0;
    }
    outbuf_set(++i, l);
  }
  IOCOM.IVL = i;
  OUTBUF();
}

std::string fmt_int(long long i, int w) {
  std::string s = std::to_string(i);
  if (static_cast<int>(s.size()) < w) s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
  return s;
}

std::string fmt_real(real x, int w, int sig) {
  // G-style: fixed notation for moderate magnitudes, exponent form otherwise.
  std::string s = format_real(x, 'G', sig, w);
  return s;
}

void raise_error(std::int32_t err, bool scan) {
  OCOM.ODONT = T_;
  if (err != 0) set_err(err);
  if (scan && !on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
}

}  // namespace vk::expr

namespace vk::expr {

std::string fortran_g(real x, int w, int d) {
  auto pad = [w](std::string s) {
    if (static_cast<int>(s.size()) < w) s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
    // Text too long for the field becomes w asterisks, never a cut number.
    if (static_cast<int>(s.size()) > w) s.assign(static_cast<std::size_t>(w), '*');
    return s;
  };
  if (!vk::isfinite(x)) return pad(special_real_text(x, w));
  const real ax = vk::fabs(x);
  if (ax == 0) return pad(format_real(VK_R(0.0), 'f', d - 1) + "    ");
  // Decimal exponent k with 0.1 <= |x| / 10^k < 1, after rounding to d digits.
  std::string e = format_real(ax, 'e', d - 1);  // m.mmmmE+kk
  const std::size_t epos = e.find_first_of("eE");
  // k is taken from the rounded text, so a carry counts: with d = 5, 99999.6 gives 1.0000E+05, k =
  // 6 and exponent form.
  const int k = std::stoi(e.substr(epos + 1)) + 1;
  if (k >= 0 && k <= d) {
    // With d = 5, 12.5 has k = 2 and so three decimals: 12.500.
    std::string f = format_real(x, 'f', d - k);
    if (d - k == 0) f += ".";
    return pad(f + "    ");
  }
  // 0.ddddE+kk
  std::string digits = e.substr(0, 1) + e.substr(2, static_cast<std::size_t>(d - 1));
  std::string ex = std::to_string(k < 0 ? -k : k);
  if (ex.size() < 2) ex.insert(0, 1, '0');
  std::string s = std::string(x < 0 ? "-" : "") + "0." + digits + "E" + (k < 0 ? "-" : "+") + ex;
  return pad(s);
}

}  // namespace vk::expr

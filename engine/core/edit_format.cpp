#include "engine/core/edit_format.hpp"

#include "engine/core/real_format.hpp"

namespace vk::ed {

namespace {
std::string fit(std::string s, int w) {
  if (w <= 0) return s;
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}
}  // namespace

// A count or index is printed whole: a field too narrow for it is widened
// (a line of asterisks would hide the number a message is about).
std::string I(std::int64_t v, int w) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) >= w) return s;
  return fit(std::move(s), w);
}

std::string A(std::string_view s, int w) {
  std::string r(s.substr(0, static_cast<std::size_t>(w)));
  r.resize(static_cast<std::size_t>(w), ' ');
  return r;
}

std::string L(bool v, int w) { return fit(v ? "T" : "F", w); }

std::string F(real x, int w, int d) {
  if (!vk::isfinite(x)) return fit(special_real_text(x, w), w);
  return fit(format_real(x, 'f', d), w);
}

std::string E(real x, int w, int d) {
  if (!vk::isfinite(x)) return fit(special_real_text(x, w), w);
  // 0.ddddE+xx
  if (x == 0) return fit("0." + std::string(static_cast<std::size_t>(d), '0') + "E+00", w);
  std::string s = format_real(x, 'e', d - 1);  // m.mmmme+xx
  bool neg = s[0] == '-';
  if (neg) s.erase(0, 1);
  std::size_t epos = s.find('e');
  int exp = std::stoi(s.substr(epos + 1)) + 1;
  std::string digits = s.substr(0, 1) + s.substr(2, epos - 2);
  char eb[16];
  std::snprintf(eb, sizeof eb, "%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
  std::string r = std::string(neg ? "-0." : "0.").append(digits) + "E" + eb;
  if (static_cast<int>(r.size()) > w && r.compare(neg ? 1 : 0, 2, "0.") == 0) {
    r.erase(neg ? 1 : 0, 1);  // drop the optional leading zero
  }
  return fit(r, w);
}

std::string G(real x, int w, int d) {
  real a = vk::fabs(x);
  if (!vk::isfinite(x)) return fit(special_real_text(x, w), w);
  if (x == 0) return fit(format_real(x, 'f', d - 1), w - 4) + "    ";
  {
    // decade after rounding to d significant digits (0.0999999 rounds to
    // 0.10000 and takes the fixed form, as 0.1 does)
    std::string s = format_real(a, 'e', d - 1);
    int exp = std::stoi(s.substr(s.find('e') + 1));
    int k = exp + 1;
    if (k >= 0 && k <= d) return fit(format_real(x, 'f', d - k), w - 4) + "    ";
  }
  return E(x, w, d);
}

std::string list_int(std::int64_t v) { return fit(std::to_string(v), 12); }

}  // namespace vk::ed

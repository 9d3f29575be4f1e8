// Fixed-layout fields for the printed blocks of the numerical routines.
#include "engine/numlib/numlib_format.hpp"

#include <cstdio>

#include "engine/core/real_format.hpp"

namespace vk::numfmt {

namespace {

std::string fit(std::string s, int w) {
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// 0.ddddE+xx with d digits after the point.
std::string e_form(real x, int d) {
  if (x == 0) return "0." + std::string(static_cast<std::size_t>(d), '0') + "E+00";
  // d-1 decimals in C's e form give d significant digits: 1.2345E+01
  std::string c = format_real(x, 'E', d - 1);
  const bool neg = c[0] == '-';
  if (neg) c.erase(0, 1);
  const std::size_t epos = c.find('E');
  std::string mant = c.substr(0, epos);
  int ex = std::stoi(c.substr(epos + 1)) + 1;
  std::string digits;
  for (char ch : mant)
    if (ch != '.') digits += ch;
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%02d", ex < 0 ? '-' : '+', ex < 0 ? -ex : ex);
  return std::string(neg ? "-" : "") + "0." + digits + tail;
}

}  // namespace

std::string g_field(real x, int w, int d) {
  const real ax = vk::fabs(x);
  if (ax == 0 || (ax >= VK_R(0.1) && ax < vk::pow(VK_R(10.0), d))) {
    // digits before the point decide the decimals; rounding may carry over.
    int before = ax < 1 ? 0 : static_cast<int>(vk::floor(vk::log10(ax))) + 1;
    int decimals = d - before;
    if (decimals < 0) decimals = 0;
    std::string s = format_real(x, 'f', decimals);
    return fit(s, w - 4) + "    ";
  }
  return fit(e_form(x, d), w);
}

std::string f_field(real x, int w, int d) { return fit(format_real(x, 'f', d), w); }

std::string i_field(long v, int w) { return fit(std::to_string(v), w); }

}  // namespace vk::numfmt

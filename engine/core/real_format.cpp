#include "engine/core/real_format.hpp"

#include <locale.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/constants.hpp"

namespace vk {

namespace {

// Process-wide and fixed once made: not run state.
locale_t c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

}  // namespace

c_locale_scope::c_locale_scope() : previous_(uselocale(c_locale())) {}

c_locale_scope::~c_locale_scope() { uselocale(static_cast<locale_t>(previous_)); }

int roundtrip_digits() { return machine().max_digits10; }

std::string special_real_text(real x, int w, bool plus) {
  if (vk::isnan(x)) return "NaN";
  std::string sign = vk::signbit(x) ? "-" : (plus ? "+" : "");
  std::string text = sign + "Infinity";
  if (w > 0 && static_cast<int>(text.size()) > w) text = sign + "Inf";
  return text;
}

std::string format_real(real x, char conv, int precision, int width, std::string_view flags) {
#if !VK_QUAD
  // Finite binary64 values without flags go through std::to_chars, which
  // writes the digits printf writes for the same conversion and precision,
  // needs no locale switch and is several times faster (WRITE of long
  // series formats every value here).
  if (flags.empty() && std::isfinite(x)) {
    std::chars_format form;
    switch (conv) {
      case 'e':
      case 'E':
        form = std::chars_format::scientific;
        break;
      case 'f':
      case 'F':
        form = std::chars_format::fixed;
        break;
      case 'g':
      case 'G':
        form = std::chars_format::general;
        break;
      default:
        form = std::chars_format{};
        break;
    }
    char digits[400];
    if (form != std::chars_format{} && precision <= 300) {
      const auto res =
          std::to_chars(digits, digits + sizeof digits, x, form, precision < 0 ? 6 : precision);
      if (res.ec == std::errc{}) {
        const std::size_t n = static_cast<std::size_t>(res.ptr - digits);
        if (conv == 'E' || conv == 'G')
          for (std::size_t i = 0; i < n; ++i)
            if (digits[i] == 'e') digits[i] = 'E';
        const std::size_t pad = width > 0 && static_cast<std::size_t>(width) > n
                                    ? static_cast<std::size_t>(width) - n
                                    : 0;
        std::string out(pad, ' ');
        out.append(digits, n);
        return out;
      }
    }
  }
#endif
  if (!vk::isfinite(x)) {
    std::string text = special_real_text(x, 0, flags.find('+') != std::string_view::npos);
    if (static_cast<int>(text.size()) >= width) return text;
    std::string pad(static_cast<std::size_t>(width) - text.size(), ' ');
    return flags.find('-') != std::string_view::npos ? text + pad : pad + text;
  }
  c_locale_scope scope;
  std::string fmt = "%";
  fmt.append(flags);
  fmt += "*.*";
#if VK_QUAD
  fmt += 'Q';
#endif
  fmt += conv;
  if (precision < 0) precision = 6;
  char small[128];
#if VK_QUAD
  int n = quadmath_snprintf(small, sizeof small, fmt.c_str(), width, precision, x);
#else
  int n = std::snprintf(small, sizeof small, fmt.c_str(), width, precision, x);
#endif
  if (n < 0) return std::string();
  if (static_cast<std::size_t>(n) < sizeof small)
    return std::string(small, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
#if VK_QUAD
  quadmath_snprintf(big.data(), big.size(), fmt.c_str(), width, precision, x);
#else
  std::snprintf(big.data(), big.size(), fmt.c_str(), width, precision, x);
#endif
  big.resize(static_cast<std::size_t>(n));
  return big;
}

std::string format_roundtrip(real x) { return format_real(x, 'E', roundtrip_digits() - 1); }

bool parse_real(std::string_view s, real& value, std::size_t* used) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  std::string buf;
  std::size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) buf += s[i++];
  // Special values.
  auto word_at = [&](std::string_view w) {
    if (s.size() - i < w.size()) return false;
    for (std::size_t k = 0; k < w.size(); ++k)
      if (std::toupper(static_cast<unsigned char>(s[i + k])) != w[k]) return false;
    return true;
  };
  if (word_at("INFINITY") || word_at("INF") || word_at("NAN")) {
    std::size_t len = word_at("INFINITY") ? 8 : 3;
    bool is_nan = word_at("NAN");
    real v =
        is_nan ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
    if (!buf.empty() && buf[0] == '-') v = -v;
    value = v;
    if (used) *used = i + len;
    return true;
  }
  std::size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    buf += s[i++];
    ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    buf += s[i++];
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      buf += s[i++];
      ++digits;
    }
  }
  if (digits == 0) return false;
  // Exponent: letter E/D/Q with optional sign, or a bare sign.
  if (i < s.size()) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    std::size_t j = i;
    bool has_exp = false;
    if (c == 'E' || c == 'D' || c == 'Q') {
      j = i + 1;
      has_exp = true;
    } else if (c == '+' || c == '-') {
      has_exp = true;
    }
    if (has_exp) {
      std::string e = "E";
      if (j < s.size() && (s[j] == '+' || s[j] == '-')) e += s[j++];
      std::size_t ed = 0;
      while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
        e += s[j++];
        ++ed;
      }
      if (ed > 0) {
        buf += e;
        i = j;
      }
    }
  }
  (void)start;
#if VK_QUAD
  c_locale_scope scope;
  value = strtoflt128(buf.c_str(), nullptr);
#else
  // std::from_chars rounds as strtod does and needs no locale switch; a sign
  // "+" it does not take, and results out of range keep strtod's values.
  const char* first = buf.data() + (buf[0] == '+' ? 1 : 0);
  const char* last = buf.data() + buf.size();
  double x = 0;
  const auto res = std::from_chars(first, last, x);
  if (res.ec == std::errc{} && res.ptr == last) {
    value = x;
  } else {
    c_locale_scope scope;
    value = std::strtod(buf.c_str(), nullptr);
  }
#endif
  if (used) *used = i;
  return true;
}

}  // namespace vk

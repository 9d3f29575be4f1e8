// Input editing of numeric and logical fields. Real fields are rebuilt as
// an exact decimal text (implied point and scale factor applied to the
// exponent) and converted once by vk::parse_real, so the result is the
// correctly rounded value at the build's precision.
#include <cctype>
#include <limits>

#include "engine/core/real_format.hpp"
#include "engine/runtime/edit.hpp"
#include "engine/runtime/units.hpp"

namespace vk::rt::detail {

namespace {

// Applies BN/BZ: leading blanks dropped; other blanks dropped (BN) or read
// as zeros (BZ).
std::string squeeze(std::string_view field, bool blank_zero) {
  std::string s;
  std::size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  for (; i < field.size(); ++i) {
    char c = field[i];
    if (c == ' ' || c == '\t') {
      if (blank_zero) s += '0';
    } else {
      s += c;
    }
  }
  return s;
}

bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

}  // namespace

int read_integer(std::string_view field, const edit_modes& m, std::int64_t& v) {
  std::string s = squeeze(field, m.blank_zero);
  if (s.empty()) {
    v = 0;
    return io_ok;
  }
  std::size_t i = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    ++i;
  }
  if (i == s.size()) return err_bad_integer;
  std::uint64_t mag = 0;
  const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
  for (; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return err_bad_integer;
    std::uint64_t digit = static_cast<std::uint64_t>(s[i] - '0');
    if (mag > (limit - digit) / 10) return err_bad_integer;
    mag = mag * 10 + digit;
  }
  v = negative ? static_cast<std::int64_t>(0 - mag) : static_cast<std::int64_t>(mag);
  return io_ok;
}

int read_real(std::string_view field, int d, const edit_modes& m, vk::real& v) {
  std::string s = squeeze(field, m.blank_zero);
  if (s.empty()) {
    v = 0;
    return io_ok;
  }
  std::size_t i = 0;
  std::string sign;
  if (s[i] == '+' || s[i] == '-') sign = s[i++];
  std::string_view rest(s.data() + i, s.size() - i);
  if (ieq(rest, "INF") || ieq(rest, "INFINITY") || ieq(rest, "NAN")) {
    return parse_real(s, v) ? io_ok : err_bad_real;
  }
  std::string digits;
  long before_point = -1;  // digits before an explicit point
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits += c;
    } else if (c == '.' && before_point < 0) {
      before_point = static_cast<long>(digits.size());
    } else {
      break;
    }
  }
  if (digits.empty()) return err_bad_real;
  // Exponent: a letter E, D or Q with optional sign, or a bare sign.
  bool has_exp = false;
  long exp = 0;
  if (i < s.size()) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    if (c == 'E' || c == 'D' || c == 'Q')
      ++i;
    else if (c != '+' && c != '-')
      return err_bad_real;
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
    if (i == s.size()) return err_bad_real;
    for (; i < s.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(s[i]))) return err_bad_real;
      if (exp < 1000000) exp = exp * 10 + (s[i] - '0');
    }
    if (eneg) exp = -exp;
    has_exp = true;
  }
  long point = before_point >= 0 ? before_point : static_cast<long>(digits.size()) - d;
  // The scale factor divides input without an exponent by 10^k.
  long e10 = point + exp - (has_exp ? 0 : m.scale);
  std::string text = sign + "0." + digits + "E" + std::to_string(e10);
  return parse_real(text, v) ? io_ok : err_bad_real;
}

int read_logical(std::string_view field, bool& v) {
  std::size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  if (i < field.size() && field[i] == '.') ++i;
  if (i >= field.size()) return err_bad_logical;
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(field[i])));
  if (c == 'T')
    v = true;
  else if (c == 'F')
    v = false;
  else
    return err_bad_logical;
  return io_ok;
}

}  // namespace vk::rt::detail

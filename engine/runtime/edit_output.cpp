// Output editing. Decimal digits come from the exactly rounded conversion of
// vk::format_real (round to nearest, ties to even, at the build's full
// precision); this file only places them into Fortran field layouts.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "engine/core/real_format.hpp"
#include "engine/runtime/edit.hpp"
#include "engine/runtime/units.hpp"

namespace vk::rt::detail {

namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

std::string right_justify(const std::string& text, int w) {
  if (w <= 0) return text;
  if (static_cast<int>(text.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

// n >= 1 significant digits of a > 0, rounded: a ~ 0.digits * 10^(x + 1).
void sig_digits(vk::real a, int n, std::string& digits, int& x) {
  char buf[36];
  if (n <= static_cast<int>(sizeof buf)) {
    x = significant_digits(a, n, buf);
    digits.assign(buf, static_cast<std::size_t>(n));
    return;
  }
  std::string s = format_real(a, 'e', n - 1);
  std::size_t epos = s.find_first_of("eE");
  digits.assign(1, s[0]);
  if (n > 1) digits.append(s, 2, epos - 2);
  x = std::atoi(s.c_str() + epos + 1);
}

// Rounds the decimal integer `digits` (plus a nonzero fraction when sticky)
// to a multiple of 10^p, p >= 1, and returns the quotient's digits.
std::string round_off(std::string digits, int p, bool sticky) {
  if (static_cast<int>(digits.size()) <= p)
    digits.insert(0, static_cast<std::size_t>(p + 1) - digits.size(), '0');
  std::size_t keep = digits.size() - static_cast<std::size_t>(p);
  std::string head = digits.substr(0, keep);
  std::string_view rest(digits.data() + keep, static_cast<std::size_t>(p));
  bool up;
  if (rest[0] != '5') {
    up = rest[0] > '5';
  } else {
    bool above = sticky || rest.find_first_not_of('0', 1) != std::string_view::npos;
    up = above || ((head.back() - '0') % 2 == 1);
  }
  if (up) {
    std::size_t i = head.size();
    while (i > 0 && head[i - 1] == '9') head[--i] = '0';
    if (i == 0)
      head.insert(0, 1, '1');
    else
      ++head[i - 1];
  }
  return head;
}

std::string sign_text(bool negative, const edit_modes& m) {
  return negative ? "-" : (m.sign_plus ? "+" : "");
}

std::string fixed_layout(bool negative, std::string_view n, int d, int w, const edit_modes& m);

// Fixed form: digits of round(a * 10^(d + k)) with d of them after the point.
std::string fixed_form(bool negative, vk::real a, int w, int d, int k, const edit_modes& m) {
  std::string n;
  int places = d + k;
  if (places >= 0) {
    n = format_real(a, 'f', places);
    n.erase(std::remove(n.begin(), n.end(), '.'), n.end());
  } else {
    vk::real ip = vk::trunc(a);
    n = round_off(format_real(ip, 'f', 0), -places, a != ip);
  }
  if (static_cast<int>(n.size()) < d) n.insert(0, static_cast<std::size_t>(d) - n.size(), '0');
  return fixed_layout(negative, n, d, w, m);
}

// The fixed-form field of width w > 0 of the decimal integer n read with its
// last d digits after the point, followed by `trailing` blanks, written into
// out; false when the field is asterisks.
bool fixed_field(std::string& out, bool negative, std::string_view n, int d, int w, int trailing,
                 const edit_modes& m) {
  std::string_view int_part = n.substr(0, n.size() - static_cast<std::size_t>(d));
  const std::string_view frac = n.substr(n.size() - static_cast<std::size_t>(d));
  const std::size_t nz = int_part.find_first_not_of('0');
  int_part = nz == std::string_view::npos ? std::string_view() : int_part.substr(nz);
  const std::size_t sign = negative || m.sign_plus ? 1 : 0;
  const std::size_t bare = sign + int_part.size() + 1 + frac.size();
  // The zero before the point is optional unless it is the only digit.
  const bool zero = int_part.empty() && bare + 1 <= static_cast<std::size_t>(w);
  if (bare + (zero ? 1 : 0) > static_cast<std::size_t>(w) || (int_part.empty() && !zero && d == 0))
    return false;
  const std::size_t len = bare + (zero ? 1 : 0);
  out.assign(static_cast<std::size_t>(w) - len, ' ');
  if (sign != 0) out += negative ? '-' : '+';
  if (zero) out += '0';
  out.append(int_part).append(1, '.').append(frac).append(static_cast<std::size_t>(trailing), ' ');
  return true;
}

// The fixed-form field of the decimal integer n read with its last d digits
// after the point; with no width, the digits alone.
std::string fixed_layout(bool negative, std::string_view n, int d, int w, const edit_modes& m) {
  if (w <= 0) {
    std::string_view int_part = n.substr(0, n.size() - static_cast<std::size_t>(d));
    const std::size_t nz = int_part.find_first_not_of('0');
    int_part = nz == std::string_view::npos ? std::string_view("0") : int_part.substr(nz);
    std::string text = sign_text(negative, m);
    return text.append(int_part).append(".").append(
        n.substr(n.size() - static_cast<std::size_t>(d)));
  }
  std::string out;
  return fixed_field(out, negative, n, d, w, 0, m) ? out : stars(w);
}

// Exponent part; empty when the exponent does not fit (the field becomes
// asterisks).
std::string exponent_text(int x, int e, char letter) {
  int ax = std::abs(x);
  char sign = x < 0 ? '-' : '+';
  std::string digits = std::to_string(ax);
  if (e < 0) {
    if (ax <= 99) return std::string(1, letter) + sign + (ax < 10 ? "0" : "") + digits;
    if (ax <= 999) return std::string(1, sign) + digits;
    return {};
  }
  if (static_cast<int>(digits.size()) > e) return {};
  return std::string(1, letter) + sign +
         std::string(static_cast<std::size_t>(e) - digits.size(), '0') + digits;
}

// Ew.d[Ee] and Dw.d under scale factor k: 0.ddd form for k = 0.
std::string exp_form(bool negative, vk::real a, int w, int d, int e, int k, char letter,
                     const edit_modes& m) {
  if (!(-d < k && k < d + 2)) return stars(w);
  int n = k <= 0 ? d + k : d + 1;
  std::string digits;
  int x = 0;
  if (a == 0) {
    digits.assign(static_cast<std::size_t>(n), '0');
  } else {
    sig_digits(a, n, digits, x);
    x = x + 1 - k;
  }
  std::string exp = exponent_text(x, e, letter);
  if (exp.empty()) return stars(w);
  std::string sign = sign_text(negative, m);
  std::string mant;
  bool optional_zero = k <= 0;
  if (k <= 0)
    mant = std::string(".").append(static_cast<std::size_t>(-k), '0') + digits;
  else
    mant = digits.substr(0, static_cast<std::size_t>(k)) + "." +
           digits.substr(static_cast<std::size_t>(k));
  std::string bare = sign + mant + exp;
  if (optional_zero) {
    std::string with_zero = sign + "0" + mant + exp;
    if (static_cast<int>(with_zero.size()) <= w) return right_justify(with_zero, w);
  }
  return right_justify(bare, w);
}

std::string sci_form(bool negative, vk::real a, int w, int d, int e, const edit_modes& m) {
  std::string digits;
  int x = 0;
  if (a == 0)
    digits.assign(static_cast<std::size_t>(d) + 1, '0');
  else
    sig_digits(a, d + 1, digits, x);
  std::string exp = exponent_text(x, e, 'E');
  if (exp.empty()) return stars(w);
  return right_justify(sign_text(negative, m) + digits.substr(0, 1) + "." + digits.substr(1) + exp,
                       w);
}

std::string special_form(vk::real v, int w, const edit_modes& m) {
  if (w > 0 && w < 3) return stars(w);
  return right_justify(special_real_text(v, w, m.sign_plus), w);
}

}  // namespace

int edit_integer(std::int64_t v, const fmt_token& t, const edit_modes& m, std::string& out) {
  if (t.op == fmt_op::Z) {
    static const char hex[] = "0123456789ABCDEF";
    std::uint64_t u = static_cast<std::uint64_t>(v);
    std::string digits;
    do {
      digits.insert(digits.begin(), hex[u & 15]);
      u >>= 4;
    } while (u);
    if (t.d >= 0 && static_cast<int>(digits.size()) < t.d)
      digits.insert(0, static_cast<std::size_t>(t.d) - digits.size(), '0');
    if (t.d == 0 && v == 0) digits.clear();
    out = right_justify(digits, t.w);
    return io_ok;
  }
  if (t.op != fmt_op::I && t.op != fmt_op::G) return err_format_item;
  std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  std::string digits = std::to_string(mag);
  int minimum = t.op == fmt_op::I ? t.d : -1;
  if (minimum >= 0 && static_cast<int>(digits.size()) < minimum)
    digits.insert(0, static_cast<std::size_t>(minimum) - digits.size(), '0');
  if (minimum == 0 && v == 0) digits.clear();
  std::string text = sign_text(v < 0, m) + digits;
  if (t.w == 0 && text.empty()) text.assign(1, ' ');
  out = right_justify(text, t.w);
  return io_ok;
}

int edit_real(vk::real v, const fmt_token& t, const edit_modes& m, std::string& out) {
  switch (t.op) {
    case fmt_op::F:
    case fmt_op::E:
    case fmt_op::D:
    case fmt_op::ES:
    case fmt_op::G:
      break;
    default:
      return err_format_item;
  }
  if (t.d < 0) return err_format_item;  // Gw without .d suits only integers, logicals, text
  if (!vk::isfinite(v)) {
    out = special_form(v, t.w, m);
    return io_ok;
  }
  bool negative = vk::signbit(v);
  vk::real a = vk::fabs(v);
  switch (t.op) {
    case fmt_op::F:
      out = fixed_form(negative, a, t.w, t.d, m.scale, m);
      break;
    case fmt_op::E:
      out = exp_form(negative, a, t.w, t.d, t.e, m.scale, 'E', m);
      break;
    case fmt_op::D:
      out = exp_form(negative, a, t.w, t.d, -1, m.scale, 'D', m);
      break;
    case fmt_op::ES:
      out = sci_form(negative, a, t.w, t.d, t.e, m);
      break;
    default: {
      // G: fixed form when the value rounded to d digits lies in
      // [0.1, 10^d), followed by the blanks an exponent would take.
      int blanks = t.e > 0 ? t.e + 2 : 4;
      int k10 = 0;
      bool fixed = false;
      std::string digits;
      if (t.d > 0) {
        if (a == 0) {
          fixed = true;
          k10 = 1;
        } else {
          int x;
          sig_digits(a, t.d, digits, x);
          k10 = x + 1;
          fixed = k10 >= 0 && k10 <= t.d;
        }
      }
      if (!fixed) {
        out = exp_form(negative, a, t.w, t.d, t.e, m.scale, 'E', m);
      } else if (t.w - blanks <= 0) {
        out = stars(t.w);
      } else if (a != 0) {
        // The fixed digits are the d significant digits already at hand:
        // rounding a at 10^(k10 - d) is the rounding that gave them (when
        // it carried to a power of ten, both roundings carry).
        if (!fixed_field(out, negative, digits, t.d - k10, t.w - blanks, blanks, m))
          out = stars(t.w);
      } else {
        std::string f = fixed_form(negative, a, t.w - blanks, t.d - k10, 0, m);
        out = f.find('*') != std::string::npos
                  ? stars(t.w)
                  : f + std::string(static_cast<std::size_t>(blanks), ' ');
      }
    }
  }
  return io_ok;
}

int edit_logical(bool v, const fmt_token& t, std::string& out) {
  if (t.op != fmt_op::L && t.op != fmt_op::G) return err_format_item;
  int w = t.w > 0 ? t.w : 1;
  out.assign(static_cast<std::size_t>(w - 1), ' ');
  out += v ? 'T' : 'F';
  return io_ok;
}

int edit_chars(std::string_view v, const fmt_token& t, std::string& out) {
  if (t.op != fmt_op::A && t.op != fmt_op::G) return err_format_item;
  if (t.w < 0 || t.w == static_cast<int>(v.size())) {
    out.assign(v);
  } else if (t.w > static_cast<int>(v.size())) {
    out.assign(static_cast<std::size_t>(t.w) - v.size(), ' ');
    out.append(v);
  } else {
    out.assign(v.substr(0, static_cast<std::size_t>(t.w)));
  }
  return io_ok;
}

std::string list_real_text(vk::real v) {
  if (!vk::isfinite(v)) return special_real_text(v);
  const int digits = roundtrip_digits();
  bool negative = vk::signbit(v);
  vk::real a = vk::fabs(v);
  edit_modes m;
  std::string text;
  int k10 = 1;
  std::string sig;
  int x = 0;
  if (a != 0) {
    sig_digits(a, digits, sig, x);
    k10 = x + 1;
  }
  if (k10 >= 0 && k10 <= digits) {
    text = fixed_form(negative, a, 0, digits - k10, 0, m);
  } else {
    std::string exp = std::to_string(std::abs(x));
    if (exp.size() < 2) exp.insert(0, 1, '0');
    text = sign_text(negative, m) + sig.substr(0, 1) + "." + sig.substr(1) + "E" +
           (x < 0 ? "-" : "+") + exp;
  }
  return text;
}

}  // namespace vk::rt::detail

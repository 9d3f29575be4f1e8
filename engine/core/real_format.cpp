#include "engine/core/real_format.hpp"

#include <locale.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/constants.hpp"

namespace vk {

namespace {

// The C library's (or std::to_chars') text of format_real.
std::string library_format(real x, char conv, int precision, int width, std::string_view flags);

// Process-wide and fixed once made: not run state.
locale_t c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// Exact decimal digits by integer arithmetic. A finite nonzero real is
// m 2^e with a whole m (53 bits in binary64, 113 in binary128); its n
// significant digits are the whole number nearest m 2^e 10^s, s = n - 1 - k,
// k the decimal exponent of its first digit. That is m 5^s shifted by e + s
// bits (s >= 0) or m 2^(e+s) over 5^-s (s < 0), computed exactly in 128 or
// 256 bits with the remainder kept for the rounding, so the digits are those
// of the exact value rounded once, as printf and std::to_chars give them.
// Values whose numbers would not fit (very large or very small exponents,
// binary64 subnormals) go to the library conversion.
using u128 = unsigned __int128;

struct u256 {
  u128 hi = 0, lo = 0;
};

struct u128_table {
  u128 five[56];  // 5^0 .. 5^55 (5^55 < 2^128)
  u128 ten[38];   // 10^0 .. 10^37
  constexpr u128_table() : five{}, ten{} {
    five[0] = 1;
    for (int k = 1; k < 56; ++k) five[k] = five[k - 1] * 5;
    ten[0] = 1;
    for (int k = 1; k < 38; ++k) ten[k] = ten[k - 1] * 10;
  }
};
constexpr u128_table powers{};

constexpr int max_exact_digits = 36;

int bit_length(u128 v) {
  const auto hi = static_cast<std::uint64_t>(v >> 64);
  if (hi != 0) return 128 - __builtin_clzll(hi);
  const auto lo = static_cast<std::uint64_t>(v);
  return lo == 0 ? 0 : 64 - __builtin_clzll(lo);
}

u256 multiply(u128 a, u128 b) {
  const auto a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
  const auto b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
  u256 p;
  if (a1 == 0 && b1 == 0) {
    p.lo = static_cast<u128>(a0) * b0;
    return p;
  }
  const u128 p00 = static_cast<u128>(a0) * b0, p01 = static_cast<u128>(a0) * b1;
  const u128 p10 = static_cast<u128>(a1) * b0, p11 = static_cast<u128>(a1) * b1;
  const u128 mid = (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
  p.lo = (mid << 64) | static_cast<std::uint64_t>(p00);
  p.hi = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
  return p;
}

// floor(log10(2^e)), exact for |e| <= 2620.
constexpr int floor_log10_pow2(int e) { return (e * 315653) >> 20; }

// How a remainder compares with half the divisor.
enum class half { below, tie, above };

// p shifted right by r bits (0 < r < 256): the quotient, when it fits in
// 128 bits, and where the bits shifted out stand against one half.
bool shift_right(const u256& p, int r, u128& quot, half& h) {
  u128 half_bit, sticky;
  if (r < 128) {
    if ((p.hi >> r) != 0) return false;
    quot = (p.lo >> r) | (p.hi << (128 - r));
    half_bit = (p.lo >> (r - 1)) & 1;
    sticky = r > 1 ? p.lo & ((static_cast<u128>(1) << (r - 1)) - 1) : 0;
  } else {
    const int rh = r - 128;
    quot = rh == 0 ? p.hi : p.hi >> rh;
    if (rh == 0) {
      half_bit = p.lo >> 127;
      sticky = p.lo & ((static_cast<u128>(1) << 127) - 1);
    } else {
      half_bit = (p.hi >> (rh - 1)) & 1;
      sticky = p.lo | (rh > 1 ? p.hi & ((static_cast<u128>(1) << (rh - 1)) - 1) : 0);
    }
  }
  h = half_bit == 0 ? half::below : sticky != 0 ? half::above : half::tie;
  return true;
}

// The n significant digits of m 2^e (m > 0, floor(log2) of the value L) as
// a whole number q, k the decimal exponent of the first; false when the
// numbers do not fit.
bool exact_digits(u128 m, int e, int L, int n, u128& q, int& k) {
  if (L < -2600 || L > 2600 || n < 1 || n > max_exact_digits) return false;
  // The exponent is floor(L log10 2) or one more.
  for (int k0 = floor_log10_pow2(L), pass = 0; pass < 2; ++pass, ++k0) {
    const int s = n - 1 - k0, sh = e + s;
    u128 quot = 0;
    half h = half::below;
    if (s >= 0) {
      if (s > 55) return false;
      const u256 p = multiply(m, powers.five[s]);
      if (sh >= 0) {
        if (p.hi != 0 || (sh > 0 && (sh > 127 || (p.lo >> (128 - sh)) != 0))) return false;
        quot = p.lo << sh;
      } else if (sh <= -256 || !shift_right(p, -sh, quot, h)) {
        return false;
      }
    } else {
      const int t = -s;
      if (t > 55) return false;
      u128 num, den;
      if (sh >= 0) {
        if (bit_length(m) + sh > 128) return false;
        num = m << sh;
        den = powers.five[t];
      } else {
        if (bit_length(powers.five[t]) - sh > 127) return false;
        num = m;
        den = powers.five[t] << -sh;
      }
      quot = num / den;
      const u128 rem = num % den, rest = den - rem;
      h = rem < rest ? half::below : rem > rest ? half::above : half::tie;
    }
    if (quot >= powers.ten[n]) continue;  // the exponent is one more
    if (h == half::above || (h == half::tie && (quot & 1) != 0)) ++quot;
    if (quot == powers.ten[n]) {
      quot = powers.ten[n - 1];
      ++k0;
    }
    q = quot;
    k = k0;
    return true;
  }
  return false;
}

// The significand and exponent of a finite nonzero |a|: |a| = m 2^e, L the
// exponent of its leading bit; false for binary64 subnormals.
bool split(real a, u128& m, int& e, int& L) {
#if VK_QUAD
  u128 bits;
  std::memcpy(&bits, &a, sizeof bits);
  const int be = static_cast<int>((bits >> 112) & 0x7fff);
  if (be == 0 || be == 0x7fff) return false;
  m = (bits & ((static_cast<u128>(1) << 112) - 1)) | (static_cast<u128>(1) << 112);
  e = be - 16383 - 112;
  L = be - 16383;
#else
  std::uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  const int be = static_cast<int>((bits >> 52) & 0x7ff);
  if (be == 0 || be == 0x7ff) return false;
  m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  e = be - 1075;
  L = be - 1023;
#endif
  return true;
}

constexpr char two_digits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The last n decimal digits of v, leading zeros included, ending at end.
void put_digits(std::uint64_t v, int n, char* end) {
  while (n >= 2) {
    const auto r = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    *--end = two_digits[r + 1];
    *--end = two_digits[r];
    n -= 2;
  }
  if (n == 1) *--end = static_cast<char>('0' + v % 10);
}

// The eight digits of v < 10^8, leading zeros included: four independent
// pairs rather than a chain of divisions.
void eight_digits(std::uint32_t v, char* out) {
  const std::uint32_t hi = v / 10000, lo = v % 10000;
  std::memcpy(out, two_digits + 2 * (hi / 100), 2);
  std::memcpy(out + 2, two_digits + 2 * (hi % 100), 2);
  std::memcpy(out + 4, two_digits + 2 * (lo / 100), 2);
  std::memcpy(out + 6, two_digits + 2 * (lo % 100), 2);
}

// digits[0..n) of q, which has exactly n digits.
void whole_digits(u128 q, int n, char* digits) {
  constexpr std::uint64_t e8 = 100000000;
  char* end = digits + n;
  while (n > 19) {
    // Only binary128 has more digits than a 64-bit whole number holds.
    const auto low = static_cast<std::uint64_t>(q % e8);
    q /= e8;
    end -= 8;
    eight_digits(static_cast<std::uint32_t>(low), end);
    n -= 8;
  }
  auto v = static_cast<std::uint64_t>(q);
  while (n >= 8) {
    end -= 8;
    eight_digits(static_cast<std::uint32_t>(v % e8), end);
    v /= e8;
    n -= 8;
  }
  put_digits(v, n, end);
}

// The library's "%.*e" text of a finite a > 0 read back into digits.
int library_digits(real a, int n, char* digits) {
  const std::string s = library_format(a, 'e', n - 1, 0, {});
  const std::size_t epos = s.find_first_of("eE");
  digits[0] = s[0];
  if (n > 1) std::memcpy(digits + 1, s.data() + 2, static_cast<std::size_t>(n - 1));
  return std::atoi(s.c_str() + epos + 1);
}

// Appends the "%.*e" layout of a finite nonzero x with p decimals (p + 1 <=
// max_exact_digits) to out: sign, digit, point and decimals, the letter, the
// exponent's sign and at least two of its digits.
void append_scientific(std::string& out, real x, int p, char letter) {
  char buf[max_exact_digits + 16];
  char* o = buf;
  if (vk::signbit(x)) *o++ = '-';
  char digits[max_exact_digits];
  const int k = significant_digits(vk::fabs(x), p + 1, digits);
  *o++ = digits[0];
  if (p > 0) {
    *o++ = '.';
    std::memcpy(o, digits + 1, static_cast<std::size_t>(p));
    o += p;
  }
  *o++ = letter;
  *o++ = k < 0 ? '-' : '+';
  const int ak = k < 0 ? -k : k;
  if (ak >= 100) {
    const int nd = ak >= 1000 ? 4 : 3;
    put_digits(static_cast<std::uint64_t>(ak), nd, o + nd);
    o += nd;
  } else {
    put_digits(static_cast<std::uint64_t>(ak), 2, o + 2);
    o += 2;
  }
  out.append(buf, static_cast<std::size_t>(o - buf));
}

}  // namespace

int significant_digits(real a, int n, char* digits) {
  u128 m, q;
  int e, L, k;
  const real abs = vk::fabs(a);
  if (split(abs, m, e, L) && exact_digits(m, e, L, n, q, k)) {
    whole_digits(q, n, digits);
    return k;
  }
  return library_digits(abs, n, digits);
}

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
  // Exponent forms without flags take their digits from the exact integer
  // conversion above: the text printf writes, several times faster.
  if ((conv == 'e' || conv == 'E') && flags.empty() && vk::isfinite(x) && x != 0 &&
      precision < max_exact_digits) {
    std::string out;
    append_scientific(out, x, precision < 0 ? 6 : precision, conv);
    if (width > 0 && static_cast<std::size_t>(width) > out.size())
      out.insert(0, static_cast<std::size_t>(width) - out.size(), ' ');
    return out;
  }
  return library_format(x, conv, precision, width, flags);
}

namespace {

std::string library_format(real x, char conv, int precision, int width, std::string_view flags) {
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

}  // namespace

std::string format_roundtrip(real x) {
  std::string out;
  append_roundtrip(out, x);
  return out;
}

void append_roundtrip(std::string& out, real x) {
  const int p = roundtrip_digits() - 1;
  if (vk::isfinite(x) && x != 0)
    append_scientific(out, x, p, 'E');
  else
    out += format_real(x, 'E', p);
}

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

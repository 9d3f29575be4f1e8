// Locale-free formatting and parsing of reals at the build's precision.
// binary128 values go through quadmath_snprintf / strtoflt128, never through
// double; binary64 values through the C library under the "C" locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/real.hpp"

namespace vk {

// Switches the calling thread to the "C" locale for its lifetime and restores
// the thread's previous locale afterwards. The engine entry holds one for the
// whole run; the helpers below hold their own so they are safe anywhere.
class c_locale_scope {
 public:
  c_locale_scope();
  ~c_locale_scope();
  c_locale_scope(const c_locale_scope&) = delete;
  c_locale_scope& operator=(const c_locale_scope&) = delete;

 private:
  void* previous_;
};

// printf-style conversion of one real: conv is one of 'e', 'E', 'f', 'g',
// 'G', 'a'. width 0 means no padding; precision < 0 means the default.
// flags may hold '+', '-', '#', '0', ' ' as in printf. An infinity or NaN
// gives special_real_text, padded to the width.
std::string format_real(real x, char conv, int precision, int width = 0,
                        std::string_view flags = {});

// The one text of an infinity or a NaN, whatever prints it: "Infinity",
// "-Infinity" ("+Infinity" with plus) or "NaN"; "Inf" with its sign where
// the field width w (> 0) is too narrow for the long form. Not padded.
std::string special_real_text(real x, int w = 0, bool plus = false);

// Shortest-safe round-trip text: 17 significant digits in binary64, 36 in
// binary128, in exponent form ("1.2345678901234567E+05"), trailing zeros of
// the fraction kept so the digit count is fixed.
std::string format_roundtrip(real x);

// Appends format_roundtrip(x) to out.
void append_roundtrip(std::string& out, real x);

// Number of significant digits that round-trip in this build (17 or 36).
int roundtrip_digits();

// The n (1 to 36) significant decimal digits of a finite nonzero a,
// correctly rounded to nearest with ties to even: the digits printf's "%.*e"
// writes with n - 1 decimals. They go to digits (n characters, no sign, no
// point); the decimal exponent of the first digit is returned.
int significant_digits(real a, int n, char* digits);

// Parses a real from the start of s. Accepts leading blanks, a sign, digits
// with an optional point, and an exponent introduced by E, D or Q (either
// case) or by a bare sign after the mantissa ("1.5+3" as Fortran input
// does); also "INF", "INFINITY" and "NAN" in any case. On success stores the
// value and the number of characters used (leading blanks included) and
// returns true; on failure returns false and leaves value untouched.
bool parse_real(std::string_view s, real& value, std::size_t* used = nullptr);

}  // namespace vk

// Conversion of single values under one edit descriptor, both directions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/real.hpp"
#include "engine/runtime/format_parse.hpp"

namespace vk::rt::detail {

// Modes set by kP, BN/BZ and SP/SS/S; they last for one statement.
struct edit_modes {
  int scale = 0;
  bool blank_zero = false;
  bool sign_plus = false;
};

// Output: the field text (w characters, or the minimal text for w = 0).
// Each returns 0 or err_format_item when the descriptor does not fit.
int edit_integer(std::int64_t v, const fmt_token& t, const edit_modes& m, std::string& out);
int edit_real(vk::real v, const fmt_token& t, const edit_modes& m, std::string& out);
int edit_logical(bool v, const fmt_token& t, std::string& out);
int edit_chars(std::string_view v, const fmt_token& t, std::string& out);

// Input: field is the w characters of the record (blank-padded).
int read_integer(std::string_view field, const edit_modes& m, std::int64_t& v);
int read_real(std::string_view field, int d, const edit_modes& m, vk::real& v);
int read_logical(std::string_view field, bool& v);

// Text of a real for list-directed output: enough significant digits to
// read back the same value (17 in binary64, 36 in binary128).
std::string list_real_text(vk::real v);

}  // namespace vk::rt::detail

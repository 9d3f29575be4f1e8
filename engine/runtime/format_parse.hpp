// Parsed form of a run-time format text: a flat list of edit descriptors
// with group markers, and the point where format reversion resumes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vk::rt::detail {

enum class fmt_op : unsigned char {
  // data edit descriptors
  I,
  F,
  E,
  D,
  G,
  ES,
  A,
  L,
  Z,
  // control and character edit descriptors
  X,
  T,
  TL,
  TR,
  slash,
  colon,
  scale,
  BN,
  BZ,
  SP,
  SS,
  S,
  literal,
  group_begin,
  group_end,
  format_end,
};

inline bool is_data(fmt_op op) { return op <= fmt_op::Z; }

struct fmt_token {
  explicit fmt_token(fmt_op o) : op(o) {}
  fmt_op op;
  int repeat = 1;    // repeat count of a data descriptor, group or slash
  int w = -1;        // field width, -1 when absent
  int d = -1;        // digits after the point (F, E, D, G, ES) or minimum digits (I, Z)
  int e = -1;        // exponent digits (Ew.dEe, Gw.dEe, ESw.dEe), -1 when absent
  int n = 0;         // count of X/T/TL/TR, value of kP; partner index of a group marker
  std::string text;  // literal text
};

struct parsed_format {
  std::vector<fmt_token> tokens;  // outer parentheses dropped; ends with format_end
  std::size_t revert = 0;         // index where reversion resumes
};

// Parses format text (cached by text). Returns nullptr when the text is not
// a valid format; error, when given, receives a short reason.
std::shared_ptr<const parsed_format> get_format(std::string_view text,
                                                std::string* error = nullptr);

}  // namespace vk::rt::detail

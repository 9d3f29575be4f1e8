// Loop parameters: the "symbol = begin, end, step" part of DO lines and of
// looping procedure lines, their checks and the index texts.
#include <cctype>
#include <string>
#include <vector>

#include "engine/core/records.hpp"
#include "engine/interp/do_parse.hpp"
#include "engine/output/messages.hpp"
#include "engine/session/lexical.hpp"
#include "engine/session/variables.hpp"

namespace vk {

// Turns the text "symbol = begin, end, step" of a loop line into a loop_spec. parse_loop_line cuts
// the text into values and reads each as a whole number or, through loop_value_of, as a variable
// or stored result. It checks form and 32-bit size only; valid_loop holds the rules on direction
// and range and has to be called separately. A loop symbol is a character that is no blank, NUL,
// letter or digit, so it cannot be mistaken for part of a name.
bool loop_symbol(char c) { return c != ' ' && NAMCHK(c) < 0 && c != '\0'; }

// Begin equal to end passes with a step of either sign. 5, 1, -1 is valid, while 1, 5, -1 is not.
// The lower limit of -32000 keeps a real index away from -32001, which index_text shows as empty.
bool valid_loop(std::int64_t begin, std::int64_t end, std::int64_t step) {
  if (step == 0) return false;
  if (step > 0 && begin > end) return false;
  if (step < 0 && begin < end) return false;
  auto in_range = [](std::int64_t v) { return v >= -32000 && v <= 999999999; };
  return in_range(begin) && in_range(end);
}

bool loop_value_of(std::string_view word, real& value) {
  std::string name(word);
  std::int64_t element = 1;
  std::size_t colon = name.find(':');
  if (colon != std::string::npos) {
    std::string c = name.substr(colon + 1);
    name.resize(colon);
    // At most 12 digits are let through, so stoll cannot overflow.
    if (c.empty() || c.size() > 12 || c.find_first_not_of("0123456789") != std::string::npos)
      return false;
    element = std::stoll(c);
  }
  int k = NAMLOC(name);
  // A negative slot from NAMLOC stands for a stored result in TEMCOM, zero for an unknown name.
  if (k < 0) {
    value = TEMCOM.at(-k);
    return true;
  }
  if (k == 0) return false;
  std::int32_t ref = k;
  std::int64_t s, f, l, n;
  int t;
  INFO(ref, s, f, t, l, n);
  if (t == vt_char || element < 1 || element > l) return false;
  // Element 1 lies at s + 4 * f.
  value = WK(s + (3 + element) * f);
  return true;
}

namespace {

bool read_number(const std::string& w, std::int64_t& v) {
  std::size_t i = 0;
  if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
  if (i == w.size()) return false;
  for (std::size_t j = i; j < w.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(w[j]))) return false;
  if (w.size() - i > 12) return false;
  v = std::stoll(w);
  return true;
}

}  // namespace

bool parse_loop_line(std::string_view text, bool keep_missing, loop_spec& spec) {
  std::size_t p = 0;
  auto skip_blanks = [&] {
    while (p < text.size() && text[p] == ' ') ++p;
  };
  skip_blanks();
  if (p >= text.size()) return false;
  spec.symbol = text[p++];
  if (!loop_symbol(spec.symbol)) return false;
  skip_blanks();
  if (p >= text.size() || text[p] != '=') return false;
  spec.has_equals = true;
  ++p;
  std::vector<std::string> values;
  std::string cur;
  // Runs one step past the end with a made-up blank, which stores the last value.
  for (; p <= text.size(); ++p) {
    char c = p < text.size() ? text[p] : ' ';
    if (c == ',' || c == ' ') {
      if (!cur.empty()) values.push_back(cur);
      cur.clear();
      continue;
    }
    cur.push_back(c);
  }
  if (values.size() < 2 || values.size() > 3) return false;
  std::int64_t v[3] = {0, 0, 1};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string& w = values[i];
    if (read_number(w, v[i])) continue;
    if (w[0] != '$' && NAMCHK(w[0]) != 1) return false;
    std::string upper(w);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    real x = 0;
    if (!loop_value_of(upper, x)) {
      // Under keep_missing a name without a usable value becomes -31000; a $ name still fails.
      if (!keep_missing || upper[0] == '$') return false;
      x = -31000;
    }
    std::int32_t n = 0;
    if (!checked_int(x, n)) return false;
    v[i] = n;
    if (upper[0] != '$') spec.words[i] = upper.substr(0, 8);
  }
  // Literals may have 12 digits, so the size is checked before the casts.
  if (v[0] < -2147483647 || v[0] > 2147483647 || v[1] < -2147483647 || v[1] > 2147483647 ||
      v[2] < -2147483647 || v[2] > 2147483647)
    return false;
  spec.begin = static_cast<std::int32_t>(v[0]);
  spec.end = static_cast<std::int32_t>(v[1]);
  spec.step = static_cast<std::int32_t>(v[2]);
  return true;
}

std::string index_text(std::int32_t index) {
  if (index == -32001) return "";
  return std::to_string(index);
}

}  // namespace vk

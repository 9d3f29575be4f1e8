/*
 * Turns the characters of a command line into command numbers and numeric values. The word tables
 * are made from the command catalogue at compile time: command_lookup scans a packed copy, while
 * FRKEYW goes from a French word to the English one in the same slot. FSUMS parses a number and
 * leaves its parts in the shared FCOM record, so a caller has to copy them before the next call.
 * FCOM.OCOMMA holds for a single FSUMS call, which clears it.
 */
#include "engine/session/lexical.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/edit_format.hpp"
#include "engine/core/real_format.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"

namespace vk {

namespace {
// Both tables take the first slots of the catalogue, and FRKEYW uses a French slot number as an
// index into command_words, so the French table may not be the longer one.
static_assert(n_keywords <= n_commands && n_french_words <= n_keywords);

template <std::size_t... I>
constexpr std::array<const char*, sizeof...(I)> english_words(std::index_sequence<I...>) {
  return {command_catalogue[I].english...};
}
template <std::size_t... I>
constexpr std::array<const char*, sizeof...(I)> french_words_of(std::index_sequence<I...>) {
  return {command_catalogue[I].french...};
}
}  // namespace

constinit const std::array<const char*, n_keywords> command_words =
    english_words(std::make_index_sequence<n_keywords>{});
constinit const std::array<const char*, n_french_words> french_words =
    french_words_of(std::make_index_sequence<n_french_words>{});

word8 upper_word(std::string_view w) {
  word8 r = make_word(w);
  for (char& c : r) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return r;
}

// Reads and writes exactly 8 characters, with no terminator. The comparison is exact in case, and
// the first equal slot wins.
void FRKEYW(char* word) {
  word8 w = make_word(std::string_view(word, 8));
  for (int k = 0; k < n_french_words; ++k) {
    if (make_word(french_words[k]) == w) {
      set_text(word, 8, command_words[k]);
      return;
    }
  }
}

int NAMCHK(char c) {
  if (on(OSCOM.OTRACE)) TRACIT("NAMCHK");
  if (c >= '0' && c <= '9') return 0;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 1;
  return -1;
}

namespace {
// The keywords as blank-padded 8-byte words packed into integers, so that
// every line's lookup compares one integer a keyword (under a mask of the
// typed length for an abbreviation).
constexpr std::uint64_t packed_word(const char* s) {
  // The first character goes into the lowest byte, so a mask over the low bytes keeps the leading
  // characters. After the terminator blanks are used and s is not read again.
  std::uint64_t v = 0;
  bool ended = false;
  for (int i = 0; i < 8; ++i) {
    if (!ended && s[i] == '\0') ended = true;
    const unsigned char c = ended ? ' ' : static_cast<unsigned char>(s[i]);
    v |= std::uint64_t{c} << (8 * i);
  }
  return v;
}
template <std::size_t... I>
constexpr std::array<std::uint64_t, sizeof...(I)> packed_keywords(std::index_sequence<I...>) {
  return {packed_word(command_catalogue[I].english)...};
}
constinit const std::array<std::uint64_t, n_keywords> packed_command_words =
    packed_keywords(std::make_index_sequence<n_keywords>{});
}  // namespace

int command_lookup(std::string_view word) {
  word8 w = make_word(word);
  int len = LENBLK(text_of(w), 8);
  if (len == 0) return 0;
  bool whole = on(OSCOM.OLONG) || len >= 8;
  std::uint64_t typed = 0;
  for (int i = 0; i < 8; ++i) typed |= std::uint64_t{static_cast<unsigned char>(w[i])} << (8 * i);
  // The mask drops the bytes after the typed length: for a 3-letter word it is 2^24 - 1, so three
  // bytes are compared and the catalogue's order decides between keywords that share them. Eight
  // characters need the all-ones mask, since shifting a 64-bit value by 64 is undefined.
  const std::uint64_t mask = whole ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * len)) - 1;
  for (int k = 0; k < n_keywords; ++k)
    if (((packed_command_words[k] ^ typed) & mask) == 0) return k + 1;
  return 0;
}

int LENBLK(std::string_view text, int n) {
  for (int i = n; i >= 1; --i) {
    if (static_cast<std::size_t>(i) <= text.size() && text[static_cast<std::size_t>(i - 1)] != ' ')
      return i;
  }
  return 0;
}

int IZERO() { return 0; }
void NOOP(std::string_view, int) {}

namespace {
// Returns false so that FSUMS can leave with it in one statement. FVAL keeps its earlier value,
// while IVAL and IFRAC stay at the zeros set on entry.
bool fsums_fail(const std::string& field) {
  print_line(" INVALID NUMBER   " + field);
  FCOM.OCOMMA = F_;
  OCOM.ODONT = T_;
  return false;
}
// The lower bound is -2147483647, not the smallest 32-bit integer, so the result can be negated
// without overflow.
std::int32_t clamp32(long long v) {
  if (v > 2147483647LL) return 2147483647;
  if (v < -2147483647LL) return -2147483647;
  return static_cast<std::int32_t>(v);
}
}  // namespace

bool FSUMS(std::string_view word, int column) {
  trace_if("FSUMS");
  FCOM.IVAL = 0;
  FCOM.IFRAC = 0;
  FCOM.IEND = 0;
  FCOM.OPOINT = F_;
  FCOM.OMINUS = F_;
  FCOM.OPLUS = F_;

  std::string field;
  int last;  // last position of the field for the exponent-letter rule
  if (column == 0) {
    // A word longer than eight characters (a number after an option's "=")
    // is read whole.
    field = word.size() > 8 ? std::string(word) : std::string(text_of(make_word(word)));
    last = static_cast<int>(field.size());
    field.append(8, ' ');
  } else {
    field.assign(16, ' ');
    for (int i = 0; i < 16 && column + i <= linmax; ++i)
      field[static_cast<std::size_t>(i)] = VCOM.col(column + i);
    last = 16;
  }
  // A sign counts in the first position alone; blanks may follow it, so "- 5" reads as -5.
  int pos = 1;
  if (field[0] == '-') {
    FCOM.OMINUS = T_;
    pos = 2;
  } else if (field[0] == '+') {
    FCOM.OPLUS = T_;
    pos = 2;
  }
  // Digits are kept as text so the value is formed at full precision.
  std::string int_digits, frac_digits, exp_digits;
  std::string* acc = &int_digits;
  bool started = false, point = false, exp_seen = false, exp_neg = false, just_letter = false;
  bool genr = on(OCOM.OGENR);
  const int field_end = static_cast<int>(field.size());
  for (; pos <= field_end; ++pos) {
    char c = field[static_cast<std::size_t>(pos - 1)];
    bool letter_here = false;
    if (c == ' ') {
      if (started) break;
      continue;
    }
    if (c >= '0' && c <= '9') {
      if (acc->size() >= 40) return fsums_fail(field);
      acc->push_back(c);
      started = true;
    } else if (c == 'E' || c == 'D' || c == 'e' || c == 'd') {
      if (exp_seen || pos == last) return fsums_fail(field);
      exp_seen = true;
      acc = &exp_digits;
      started = true;
      letter_here = true;
    } else if (c == '.' || (c == ',' && on(FCOM.OCOMMA)) ||
               (c == ';' && INPCOM.IKOD != cmd_matrix)) {
      if (point || exp_seen) return fsums_fail(field);
      point = true;
      acc = &frac_digits;
      started = true;
    } else if (c == '-' && just_letter) {
      // just_letter holds for one character after the exponent letter, so the second minus of
      // 1E--5 is not taken as a sign.
      exp_neg = true;
    } else if (c == '+' && just_letter) {
      // accepted after the exponent letter
    } else if (genr) {
      // Under OGENR a foreign character ends the number instead of making it invalid: 12+X gives
      // 12, with IEND 2 telling where it stopped.
      break;
    } else {
      return fsums_fail(field);
    }
    just_letter = letter_here;
    FCOM.IEND = pos;
  }
  long long exponent = 0;
  for (char d : exp_digits) {
    exponent = exponent * 10 + (d - '0');
    if (exponent > MACOM.IEXLIM) return fsums_fail(field);
  }
  if (exp_neg) exponent = -exponent;
  std::string text = (int_digits.empty() ? "0" : int_digits) + "." +
                     (frac_digits.empty() ? "0" : frac_digits) + "E" + std::to_string(exponent);
  real value = 0;
  if (!parse_real(text, value)) return fsums_fail(field);
  // Integer part: the mantissa's integer digits, scaled by a small positive
  // exponent in integer arithmetic.
  long long ipart = 0;
  for (char d : int_digits) {
    ipart = ipart * 10 + (d - '0');
    // 2147483648 stands for "too large": one more digit lands above the limit again, and clamp32
    // turns it into 2147483647 at the end.
    if (ipart > 2147483647LL) ipart = 2147483648LL;
  }
  if (exp_seen) {
    if (exponent < 0) {
      ipart = 0;
    } else if (exponent < 10) {
      for (long long e = 0; e < exponent && ipart <= 2147483647LL; ++e) ipart *= 10;
    } else if (ipart != 0) {
      // At least 10^10: beyond every 32-bit integer (left unscaled, 1E10
      // gave an integer option the value 1).
      ipart = 2147483648LL;
    }
  }
  // The fraction digits are read as an integer, so leading zeros vanish: 1962.03 gives 3 while
  // 1962.30 gives 30. date_value in options.cpp takes this number as the period.
  long long frac = 0;
  for (char d : frac_digits) {
    frac = frac * 10 + (d - '0');
    if (frac > 2147483647LL) frac = 2147483648LL;
  }
  if (on(FCOM.OMINUS)) {
    value = -value;
    ipart = -ipart;
  }
  FCOM.FVAL = value;
  FCOM.IVAL = clamp32(ipart);
  FCOM.IFRAC = clamp32(frac);
  FCOM.OPOINT = lg(point);
  if (on(OSCOM.ODMMP)) {
    print_line(" FSUMS" + ed::G(value, 13, 5) + ed::I(FCOM.IVAL, 12) + ed::I(FCOM.IFRAC, 12) +
               ed::I(exponent, 6) + ed::I(column, 8) + ed::I(FCOM.IEND, 4));
  }
  FCOM.OCOMMA = F_;
  return true;
}

}  // namespace vk

// List-directed transfer. Output: one leading blank, items separated by one
// blank (adjacent texts are not separated), reals with enough digits to
// read back exactly. Input: values separated by blanks, commas or record
// ends; a slash ends the statement; null values leave items unchanged;
// r*v and r* repeat a value or a null.
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>
#if VK_QUAD
#include <quadmath.h>
#endif

#include "engine/core/real_format.hpp"
#include "engine/runtime/edit.hpp"
#include "engine/runtime/list_records.hpp"
#include "engine/runtime/record_channel.hpp"

namespace vk::rt {

namespace detail {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

struct list_value {
  enum kind_t { value, null, slash } kind = value;
  std::string text;
  bool quoted = false;
};

class list_reader {
 public:
  explicit list_reader(record_source& src) : src_(src) {}

  int start() { return src_.next(rec_); }

  // Next value for one list item: a value, a null, or the slash that ends
  // the statement.
  int next(list_value& v) {
    if (repeat_left_ > 0) {
      --repeat_left_;
      v = repeated_;
      return io_ok;
    }
    if (slash_seen_) {
      v.kind = list_value::slash;
      return io_ok;
    }
    // Blanks and record ends before the value.
    for (;;) {
      while (pos_ < rec_.size() && is_blank(rec_[pos_])) ++pos_;
      if (pos_ < rec_.size()) break;
      if (int rc = src_.next(rec_)) return rc;
      pos_ = 0;
    }
    char c = rec_[pos_];
    if (c == ',') {
      // A comma where a value should begin: a null value.
      ++pos_;
      v.kind = list_value::null;
      return io_ok;
    }
    if (c == '/') {
      slash_seen_ = true;
      v.kind = list_value::slash;
      return io_ok;
    }
    // Repeat count r*.
    std::size_t p = pos_;
    while (p < rec_.size() && std::isdigit(static_cast<unsigned char>(rec_[p]))) ++p;
    if (p > pos_ && p < rec_.size() && rec_[p] == '*') {
      long r = 0;
      for (std::size_t k = pos_; k < p; ++k) r = std::min(r * 10 + (rec_[k] - '0'), 1000000000L);
      if (r <= 0) return err_bad_list_value;
      pos_ = p + 1;
      list_value one;
      if (pos_ >= rec_.size() || is_blank(rec_[pos_]) || rec_[pos_] == ',' || rec_[pos_] == '/') {
        one.kind = list_value::null;
      } else if (int rc = read_value(one)) {
        return rc;
      }
      eat_separator();
      repeated_ = one;
      repeat_left_ = r - 1;
      v = one;
      return io_ok;
    }
    if (int rc = read_value(v)) return rc;
    eat_separator();
    return io_ok;
  }

 private:
  int read_value(list_value& v) {
    v.kind = list_value::value;
    v.text.clear();
    v.quoted = false;
    char c = rec_[pos_];
    if (c == '\'' || c == '"') {
      // Quoted text: doubled quotes stand for one; it may go on over record ends.
      v.quoted = true;
      ++pos_;
      for (;;) {
        if (pos_ >= rec_.size()) {
          if (int rc = src_.next(rec_)) return rc == io_end ? err_bad_list_value : rc;
          pos_ = 0;
          continue;
        }
        char ch = rec_[pos_++];
        if (ch == c) {
          if (pos_ < rec_.size() && rec_[pos_] == c) {
            v.text += c;
            ++pos_;
            continue;
          }
          break;
        }
        v.text += ch;
      }
      return io_ok;
    }
    std::size_t b = pos_;
    while (pos_ < rec_.size() && !is_blank(rec_[pos_]) && rec_[pos_] != ',' && rec_[pos_] != '/')
      ++pos_;
    v.text.assign(rec_, b, pos_ - b);
    return io_ok;
  }

  // The separator after a value: blanks, then at most one comma, or a slash.
  void eat_separator() {
    while (pos_ < rec_.size() && is_blank(rec_[pos_])) ++pos_;
    if (pos_ < rec_.size()) {
      if (rec_[pos_] == ',')
        ++pos_;
      else if (rec_[pos_] == '/')
        slash_seen_ = true;
    }
  }

  record_source& src_;
  std::string rec_;
  std::size_t pos_ = 0;
  bool slash_seen_ = false;
  long repeat_left_ = 0;
  list_value repeated_;
};

int store(const list_value& v, const item& it, std::size_t i) {
  const std::string& s = v.text;
  switch (it.type()) {
    case item_type::int32:
    case item_type::int64: {
      if (v.quoted || s.empty()) return err_bad_list_value;
      edit_modes m;
      std::int64_t n;
      if (s.find_first_of(" \t") != std::string::npos || read_integer(s, m, n) != io_ok)
        return err_bad_list_value;
      if (it.type() == item_type::int32 && (n < INT32_MIN || n > INT32_MAX))
        return err_bad_list_value;
      it.set_int(i, n);
      return io_ok;
    }
    case item_type::real: {
      if (v.quoted) return err_bad_list_value;
      vk::real x;
      std::size_t used = 0;
      if (!parse_real(s, x, &used) || used != s.size()) return err_bad_list_value;
      it.set_real(i, x);
      return io_ok;
    }
    case item_type::logical:
    case item_type::logical_word: {
      bool b;
      if (v.quoted || read_logical(s, b) != io_ok) return err_bad_list_value;
      it.set_logical(i, b);
      return io_ok;
    }
    default:
      it.set_chars(i, s);
      return io_ok;
  }
}

}  // namespace

int list_output(record_sink& sink, item_span items) {
  std::string rec = " ";
  bool first = true;
  bool last_text = false;
  for (const item& it : items) {
    for (std::size_t i = 0; i < it.count(); ++i) {
      bool text = it.is_text();
      if (!first && !(text && last_text)) rec += ' ';
      first = false;
      last_text = text;
      switch (it.type()) {
        case item_type::int32:
        case item_type::int64:
          rec += std::to_string(it.get_int(i));
          break;
        case item_type::real:
          rec += list_real_text(it.get_real(i));
          break;
        case item_type::logical:
        case item_type::logical_word:
          rec += it.get_logical(i) ? 'T' : 'F';
          break;
        default:
          rec += it.get_chars(i);
          break;
      }
    }
  }
  return sink.put(rec);
}

namespace {

// ---- plain numeric records --------------------------------------------------
// Most data records hold nothing but numbers between blanks or single
// commas. Such a record, read into real items only, is scanned in place:
// no value text is copied and each number is converted once. Anything else
// (nulls, r*v, slashes, quotes, Q or bare-sign exponents, INF/NAN, fewer
// numbers than items) goes through the general reader above, which gives
// the same values for every plain record.

// Powers of ten that the real type holds exactly: 10^k = 5^k 2^k is exact
// while 5^k fits in the significand (53 bits: k <= 22; 113 bits: k <= 48).
#if VK_QUAD
constexpr int exact_tens = 48;
constexpr std::uint64_t exact_significand = ~std::uint64_t{0};
#else
constexpr int exact_tens = 22;
constexpr std::uint64_t exact_significand = std::uint64_t{1} << 53;
#endif

const vk::real* powers_of_ten() {
  static const auto table = [] {
    std::array<vk::real, exact_tens + 1> t{};
    t[0] = 1;
    for (int k = 1; k <= exact_tens; ++k) t[k] = t[k - 1] * 10;
    return t;
  }();
  return table.data();
}

#if !VK_QUAD
// Longer whole numbers (up to 19 digits, below 2^64) in the x87's 64-bit
// significand, where w and 10^k (k <= 27: 5^27 < 2^64) are exact: w times
// or over 10^k is one correctly rounded operation there. Rounding that
// result to binary64 gives the correctly rounded value of the text unless
// it lies exactly halfway between two binary64 neighbours (a halfway point
// is itself a 64-bit number, so the first rounding can reach it but never
// cross it); those are left to the library. False where the build's long
// double is not that format.
constexpr int extended_tens = 27;

bool extended_value(std::uint64_t w, int scale, double& x) {
  if constexpr (std::numeric_limits<long double>::digits != 64) {
    return false;
  } else {
    static const auto tens = [] {
      std::array<long double, extended_tens + 1> t{};
      t[0] = 1;
      for (int k = 1; k <= extended_tens; ++k) t[k] = t[k - 1] * 10;
      return t;
    }();
    const auto v = static_cast<long double>(w);
    const long double r = scale < 0 ? v / tens[-scale] : v * tens[scale];
    std::uint64_t significand;
    std::memcpy(&significand, &r, sizeof significand);
    if ((significand & 0x7ff) == 0x400) return false;
    x = static_cast<double>(r);
    return true;
  }
}
#endif

// How many of the eight characters loaded in v (the first in the lowest
// byte) are decimal digits before the first that is not. A byte is flagged
// when adding 0x46 or subtracting 0x30 sets its high bit; the bytes before
// the first flagged one are digits, so no carry or borrow reaches it.
unsigned eight_digits_lead(std::uint64_t v) {
  const std::uint64_t other =
      ((v + 0x4646464646464646) | (v - 0x3030303030303030)) & 0x8080808080808080;
  return other == 0 ? 8 : static_cast<unsigned>(std::countr_zero(other)) / 8;
}

// The value of the first k (1 to 8) characters loaded in v, all digits:
// they are moved to the top bytes with '0's below them, then the eight
// digits are combined pairwise (two, four, then eight digits a step).
std::uint32_t lead_digits_value(std::uint64_t v, unsigned k) {
  if (k < 8) v = (v << (8 * (8 - k))) | (0x3030303030303030 >> (8 * k));
  v -= 0x3030303030303030;
  v = v * 10 + (v >> 8);
  v = ((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32)) +
       ((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32))) >>
      32;
  return static_cast<std::uint32_t>(v);
}

// Scans the plain number at s[0..n) ([+-] digits [. digits] with at least
// one digit, then optionally E or D, an optional sign and digits) and
// returns its length, or 0 when the text there is not one. When its
// significant digits (at most 19) make a whole number w that the real type
// holds exactly and its decimal exponent k is that of an exact power of
// ten, its value is w times or over 10^|k|: one correctly rounded operation
// on exact operands, which is the value the C library's conversion gives.
// That value is put in x and short_form set; otherwise short_form is false
// and the caller converts the text.
std::size_t scan_plain_number(const char* s, std::size_t n, vk::real& x, bool& short_form) {
  std::size_t i = 0;
  const bool negative = n > 0 && s[0] == '-';
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  std::uint64_t w = 0;
  int significant = 0, scale = 0;
  bool too_long = false;
  std::size_t digits = 0;
  // One run of digits, of the whole part or of the fraction.
  auto digit_run = [&](bool fraction) {
    // Leading zeros are not significant digits.
    for (; w == 0 && i < n && s[i] == '0'; ++i, ++digits)
      if (fraction) --scale;
    // Then eight characters at a time while they fit in the record and the
    // significant digits in w.
    if constexpr (std::endian::native == std::endian::little) {
      while (i + 8 <= n && significant <= 11) {
        std::uint64_t v;
        std::memcpy(&v, s + i, 8);
        const unsigned k = eight_digits_lead(v);
        if (k == 0) break;
        static constexpr std::uint64_t tens[9] = {1,      10,      100,      1000,     10000,
                                                  100000, 1000000, 10000000, 100000000};
        w = w * tens[k] + lead_digits_value(v, k);
        significant += static_cast<int>(k);
        digits += k;
        i += k;
        if (fraction) scale -= static_cast<int>(k);
        if (k < 8) return;
      }
    }
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
      ++digits;
      const auto d = static_cast<unsigned>(s[i] - '0');
      if (w == 0 && d == 0) {
        if (fraction) --scale;
      } else if (significant < 19) {
        w = w * 10 + d;
        ++significant;
        if (fraction) --scale;
      } else {
        too_long = true;
      }
    }
  };
  digit_run(false);
  if (i < n && s[i] == '.') {
    ++i;
    digit_run(true);
  }
  if (digits == 0) return 0;
  if (i < n && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    ++i;
    bool minus = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
    std::size_t ed = 0;
    int e = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++ed)
      if (e < 100000) e = e * 10 + (s[i] - '0');
    if (ed == 0) return 0;
    scale += minus ? -e : e;
  }
  short_form = false;
  if (w == 0) {
    x = negative ? -vk::real(0) : vk::real(0);
    short_form = true;
  } else if (!too_long && w <= exact_significand && scale >= -exact_tens && scale <= exact_tens) {
    const auto v = static_cast<vk::real>(w);
    x = scale < 0 ? v / powers_of_ten()[-scale] : v * powers_of_ten()[scale];
    if (negative) x = -x;
    short_form = true;
  }
#if !VK_QUAD
  else if (!too_long && scale >= -extended_tens && scale <= extended_tens &&
           extended_value(w, scale, x)) {
    if (negative) x = -x;
    short_form = true;
  }
#endif
  return i;
}

// The value of a plain number of length n, exactly as parse_real gives it.
vk::real plain_value(const char* s, std::size_t n) {
#if !VK_QUAD
  // Most numbers are in the form from_chars takes as it stands (no "+", no
  // exponent letter D); the others are rewritten first.
  if (s[0] != '+') {
    double x;
    const auto r = std::from_chars(s, s + n, x, std::chars_format::general);
    if (r.ec == std::errc() && r.ptr == s + n) return x;
  }
#endif
  // Longer texts (many digits) keep the general conversion.
  constexpr std::size_t cap = 96;
  if (n < cap) {
    char buf[cap];
    std::size_t k = 0;
    for (std::size_t i = s[0] == '+' ? 1 : 0; i < n; ++i) {
      char c = s[i];
      buf[k++] = c == 'D' || c == 'd' ? 'e' : c;
    }
#if VK_QUAD
    buf[k] = '\0';
    return strtoflt128(buf, nullptr);
#else
    double x;
    auto r = std::from_chars(buf, buf + k, x, std::chars_format::general);
    // Overflow and underflow to zero keep the general conversion's result.
    if (r.ec == std::errc() && r.ptr == buf + k) return x;
#endif
  }
  vk::real x = 0;
  parse_real(std::string_view(s, n), x);
  return x;
}

// The numbers of a plain record (plain numbers between blanks or single
// commas), stored from values[found] while found < want; found counts every
// number of the record. False when the record is not plain. A blank record
// is plain and holds no number.
bool plain_numbers(const std::string& rec, vk::real* values, std::size_t want, std::size_t& found) {
#if VK_QUAD
  // The text conversion of binary128 needs the C locale.
  std::optional<c_locale_scope> scope;
#endif
  const char* s = rec.data();
  const std::size_t n = rec.size();
  std::size_t pos = 0;
  while (pos < n && is_blank(s[pos])) ++pos;
  while (pos < n) {
    vk::real x = 0;
    bool short_form = false;
    const std::size_t len = scan_plain_number(s + pos, n - pos, x, short_form);
    if (len == 0) return false;
    if (found < want) {
      if (!short_form) {
#if VK_QUAD
        if (!scope) scope.emplace();
#endif
        x = plain_value(s + pos, len);
      }
      values[found] = x;
    }
    pos += len;
    ++found;
    if (pos == n) break;
    if (!is_blank(s[pos]) && s[pos] != ',') return false;
    while (pos < n && is_blank(s[pos])) ++pos;
    if (pos < n && s[pos] == ',') {
      ++pos;
      while (pos < n && is_blank(s[pos])) ++pos;
      if (pos == n) return false;  // a comma that ends the record
    }
  }
  return true;
}

// The count of reals the items take; 0 when an item is not real.
std::size_t real_count(item_span items) {
  std::size_t want = 0;
  for (const item& it : items) {
    if (it.type() != item_type::real) return 0;
    want += it.count();
  }
  return want;
}

void store_values(item_span items, const vk::real* values) {
  std::size_t k = 0;
  for (const item& it : items)
    for (std::size_t i = 0; i < it.count(); ++i, ++k) it.set_real(i, values[k]);
}

// Room for the values of one list read: on the stack for a short list.
class value_room {
 public:
  explicit value_room(std::size_t want) {
    if (want > on_stack) {
      heap_.resize(want);
      values_ = heap_.data();
    }
  }
  vk::real* data() { return values_; }

 private:
  static constexpr std::size_t on_stack = 64;
  vk::real stack_[on_stack];
  std::vector<vk::real> heap_;
  vk::real* values_ = stack_;
};

// Fills the real items from a plain record; false (nothing stored) when
// the record is not plain or holds fewer numbers than the items.
bool plain_list_record(const std::string& rec, item_span items) {
  const std::size_t want = real_count(items);
  if (want == 0) return false;
  // The values go to the items only when the whole record is plain.
  value_room room(want);
  std::size_t found = 0;
  if (!plain_numbers(rec, room.data(), want, found) || found < want) return false;
  store_values(items, room.data());
  return true;
}

// The records a list read took before it found one the plain reader cannot
// take, handed to the general reader in order; then the rest of the source,
// or the end or error the source already gave.
class primed_source final : public record_source {
 public:
  primed_source(std::string& first, std::vector<std::string>& taken, std::size_t count, int end_rc,
                record_source& rest)
      : first_(first), taken_(taken), count_(count), end_rc_(end_rc), rest_(rest) {}
  primed_source(std::string& first, record_source& rest)
      : primed_source(first, no_records(), 0, io_ok, rest) {}
  int next(std::string& record) override {
    if (!first_used_) {
      first_used_ = true;
      record.swap(first_);
      return io_ok;
    }
    if (next_ < count_) {
      record.swap(taken_[next_++]);
      return io_ok;
    }
    if (end_rc_ != io_ok) return end_rc_;
    return rest_.next(record);
  }

 private:
  static std::vector<std::string>& no_records() {
    thread_local std::vector<std::string> none;
    return none;
  }
  std::string& first_;
  std::vector<std::string>& taken_;
  std::size_t count_;
  int end_rc_;
  record_source& rest_;
  bool first_used_ = false;
  std::size_t next_ = 0;
};

int list_input_general(record_source& source, item_span items) {
  list_reader r(source);
  if (int rc = r.start()) return rc;
  for (const item& it : items) {
    for (std::size_t i = 0; i < it.count(); ++i) {
      list_value v;
      if (int rc = r.next(v)) return rc;
      if (v.kind == list_value::slash) return io_ok;
      if (v.kind == list_value::null) continue;
      if (int rc = store(v, it, i)) return rc;
    }
  }
  return io_ok;
}

// A list read from `first` and the records after it. While every record is
// plain (a long row written over several records, as the default layouts
// write them), the values are taken at once; at the first record that is
// not, the general reader starts again from `first` with the records taken
// so far, so that nulls, repeats, texts and slashes read as they always do.
int list_input_from(std::string& first, record_source& source, item_span items,
                    const std::function<void()>* before_general = nullptr) {
  const std::size_t want = real_count(items);
  if (want == 0) {
    if (before_general != nullptr) (*before_general)();
    primed_source primed(first, source);
    return list_input_general(primed, items);
  }
  value_room room(want);
  // Reused between reads: every read overwrites the records it keeps.
  thread_local std::vector<std::string> taken;
  std::size_t count = 0, found = 0;
  int end_rc = io_ok;
  bool plain = plain_numbers(first, room.data(), want, found);
  while (plain && found < want) {
    if (count == taken.size()) taken.emplace_back();
    if (int rc = source.next(taken[count])) {
      end_rc = rc;
      break;
    }
    plain = plain_numbers(taken[count++], room.data(), want, found);
  }
  if (plain && found >= want) {
    store_values(items, room.data());
    return io_ok;
  }
  if (before_general != nullptr) (*before_general)();
  primed_source primed(first, taken, count, end_rc, source);
  return list_input_general(primed, items);
}

}  // namespace

bool plain_list_values(const std::string& record, item_span items) {
  return plain_list_record(record, items);
}

int list_input(record_source& source, item_span items) {
  for (const item& it : items)
    if (!it.writable() && it.count() > 0) return err_not_writable_item;
  // The first record is read once and kept for the general reader when it
  // is not plain. A reused buffer only: every call overwrites it first.
  thread_local std::string first;
  if (int rc = source.next(first)) return rc;
  return list_input_from(first, source, items);
}

}  // namespace detail

namespace {

template <class Body>
int on_unit(int unit, Body body) {
  try {
    int rc;
    detail::unit_state* u = detail::find_unit(unit, rc);
    if (!u) return rc;
    if (!u->formatted) return err_wrong_form;
    rc = body(*u);
    detail::end_statement(*u);
    return rc;
  } catch (...) {
    return err_internal;
  }
}

}  // namespace

int write_list(int unit, item_span items) {
  return on_unit(unit, [&](detail::unit_state& u) {
    detail::unit_sink sink(u);
    return detail::list_output(sink, items);
  });
}
int write_list(int unit, item_list items) {
  return write_list(unit, item_span(items.begin(), items.size()));
}

int read_list(int unit, item_span items) {
  return on_unit(unit, [&](detail::unit_state& u) {
    detail::unit_source source(u);
    return detail::list_input(source, items);
  });
}

bool read_plain_record(const std::string& record, item_span items) {
  return detail::plain_list_record(record, items);
}

int read_list_after(int unit, std::string& first, item_span items,
                    const std::function<void()>& before_general) {
  for (const item& it : items)
    if (!it.writable() && it.count() > 0) return err_not_writable_item;
  return on_unit(unit, [&](detail::unit_state& u) {
    detail::unit_source source(u);
    return detail::list_input_from(first, source, items, &before_general);
  });
}

int read_list_after(int unit, std::string& first, item_span items) {
  return read_list_after(unit, first, items, std::function<void()>([] {}));
}
int read_list(int unit, item_list items) {
  return read_list(unit, item_span(items.begin(), items.size()));
}

int write_list(std::string& out, item_span items) {
  try {
    detail::string_sink sink(out);
    return detail::list_output(sink, items);
  } catch (...) {
    return err_internal;
  }
}
int write_list(std::string& out, item_list items) {
  return write_list(out, item_span(items.begin(), items.size()));
}

int read_list(std::string_view in, item_span items) {
  try {
    detail::string_source source(in);
    return detail::list_input(source, items);
  } catch (...) {
    return err_internal;
  }
}
int read_list(std::string_view in, item_list items) {
  return read_list(in, item_span(items.begin(), items.size()));
}

int read_list(const_char_records in, item_span items) {
  try {
    detail::records_source source(in);
    return detail::list_input(source, items);
  } catch (...) {
    return err_internal;
  }
}
int read_list(const_char_records in, item_list items) {
  return read_list(in, item_span(items.begin(), items.size()));
}

}  // namespace vk::rt

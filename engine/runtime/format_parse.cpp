/*
 * Turns format text into a flat token list for the transfer code to walk, and keeps the results
 * for reuse. The parser makes one recursive pass: the list routine calls the item routine, which
 * calls back for a nested group and hands numeric descriptors to helpers for their widths. Failure
 * travels up as false while the reason stays in the parser. The lookup function tries a
 * mutex-guarded map first, parses on a miss and hands out shared pointers, so a statement's format
 * survives its removal from the map.
 */
#include "engine/runtime/format_parse.hpp"

#include <cctype>
#include <mutex>
#include <unordered_map>

namespace vk::rt::detail {

namespace {

// Largest count or width accepted; beyond it the text is taken as garbage.
constexpr long max_number = 100000000;

// Serves one text: the position and the error are not reset, so another parse needs a new object.
// It keeps a view, so the characters must outlive it.
class parser {
 public:
  explicit parser(std::string_view s) : s_(s) {}

  bool parse(parsed_format& out) {
    skip_blanks();
    if (!eat('(')) return fail("format must begin with (");
    out.tokens.clear();
    if (!parse_list(out.tokens, 0)) return false;
    // Text after the closing parenthesis is ignored.
    out.tokens.push_back(fmt_token{fmt_op::format_end});
    // Reversion resumes at the last top-level group, else at the beginning.
    out.revert = 0;
    // The last match wins. For (I5,2(F8.2),A) the tokens are I, group_begin, F, group_end, A,
    // format_end, and revert becomes 1. It points at the marker, not past it, so a reversion
    // applies the group's repeat count of 2 again.
    for (std::size_t i = 0; i < out.tokens.size(); ++i)
      if (out.tokens[i].op == fmt_op::group_begin && depth_of(out.tokens, i) == 0) out.revert = i;
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  // Counts the markers before i. The outer parentheses produce no tokens, so 0 means token i is at
  // the top level.
  static int depth_of(const std::vector<fmt_token>& t, std::size_t i) {
    int depth = 0;
    for (std::size_t k = 0; k < i; ++k) {
      if (t[k].op == fmt_op::group_begin)
        ++depth;
      else if (t[k].op == fmt_op::group_end)
        --depth;
    }
    return depth;
  }

  // Keeps the first reason, because callers may add a more general one on the way out: an
  // oversized width stays "number too large" although int_like then fails with its own text.
  bool fail(const char* why) {
    if (error_.empty()) error_ = why;
    return false;
  }

  void skip_blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  // Upper-cases what it returns, so descriptors may be in either case, and leaves i_ on that
  // character for the caller to step over. The result is an int because -1 marks the end of the
  // text.
  int peek() {
    skip_blanks();
    return i_ < s_.size() ? std::toupper(static_cast<unsigned char>(s_[i_])) : -1;
  }
  bool eat(char c) {
    if (peek() == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool at_digit() { return peek() >= '0' && peek() <= '9'; }
  // Unsigned number with blanks allowed between digits; -1 when none.
  long number() {
    if (!at_digit()) return -1;
    long v = 0;
    while (at_digit()) {
      // at_digit has just skipped blanks, so s_[i_] is the digit itself and 1 0X reads as 10X.
      // Testing the limit after each digit keeps v at or below 1000000009, which fits even a
      // 32-bit long.
      v = v * 10 + (s_[i_++] - '0');
      if (v > max_number) {
        fail("number too large");
        return -2;
      }
    }
    return v;
  }

  // Parses items up to the closing parenthesis of the current group.
  bool parse_list(std::vector<fmt_token>& out, int depth) {
    // Bounds the recursion with parse_item. The outer list has depth 0, so 50 nested groups pass
    // and one more fails.
    if (depth > 50) return fail("groups nested too deeply");
    bool need_item = true;  // an item may follow (after '(' or ',')
    for (;;) {
      int c = peek();
      if (c < 0) return fail("missing )");
      if (c == ')') {
        ++i_;
        return true;
      }
      if (c == ',') {
        ++i_;
        need_item = true;
        continue;
      }
      (void)need_item;
      // No comma is required between items: 1PE12.4 gives a scale token of 1, then an E token with
      // w 12 and d 4.
      if (!parse_item(out, depth)) return false;
      need_item = false;
    }
  }

  bool parse_item(std::vector<fmt_token>& out, int depth) {
    int c = peek();
    // Signed scale factor: -2P, +1P.
    bool negative = false;
    bool has_sign = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      has_sign = true;
      ++i_;
    }
    long count = number();
    if (count == -2) return false;
    if (has_sign && count < 0) return fail("sign without a number");
    c = peek();
    if (has_sign && c != 'P') return fail("signed number must precede P");
    if (c == '\'' || c == '"') {
      if (count >= 0) return fail("repeat count before a literal");
      return literal(out, static_cast<char>(c));
    }
    if (c == '(') {
      ++i_;
      if (count == 0) return fail("zero repeat count");
      // An index, not a reference, since the nested parse_list appends to out and may move its
      // tokens.
      std::size_t begin = out.size();
      fmt_token t{fmt_op::group_begin};
      t.repeat = count < 0 ? 1 : static_cast<int>(count);
      out.push_back(t);
      if (!parse_list(out, depth + 1)) return false;
      fmt_token e{fmt_op::group_end};
      e.n = static_cast<int>(begin);
      out[begin].n = static_cast<int>(out.size());
      out.push_back(e);
      return true;
    }
    if (c == '/') {
      ++i_;
      fmt_token t{fmt_op::slash};
      t.repeat = count < 0 ? 1 : static_cast<int>(count);
      if (count == 0) return fail("zero repeat count");
      out.push_back(t);
      return true;
    }
    if (c == ':') {
      if (count >= 0) return fail("count before :");
      ++i_;
      out.push_back(fmt_token{fmt_op::colon});
      return true;
    }
    if (c == 'P') {
      if (count < 0) return fail("P needs a scale factor");
      ++i_;
      fmt_token t{fmt_op::scale};
      t.n = static_cast<int>(negative ? -count : count);
      out.push_back(t);
      return true;
    }
    if (c == 'X') {
      ++i_;
      if (count == 0) return fail("0X");
      fmt_token t{fmt_op::X};
      t.n = count < 0 ? 1 : static_cast<int>(count);
      out.push_back(t);
      return true;
    }
    if (c < 'A' || c > 'Z') return fail("unexpected character");
    ++i_;
    fmt_token t{fmt_op::I};
    if (count == 0) return fail("zero repeat count");
    t.repeat = count < 0 ? 1 : static_cast<int>(count);
    auto control = [&](fmt_op op) {
      if (count >= 0) return fail("repeat count before a control descriptor");
      t.op = op;
      t.repeat = 1;
      out.push_back(t);
      return true;
    };
    switch (c) {
      case 'T': {
        fmt_op op = fmt_op::T;
        if (peek() == 'L') {
          ++i_;
          op = fmt_op::TL;
        } else if (peek() == 'R') {
          ++i_;
          op = fmt_op::TR;
        }
        long n = number();
        // Both -1 and -2 from number() end here. Columns count from 1, so T0 is an error, while
        // TL0 and TR0 are moves by nothing.
        if (n < 0 || (op == fmt_op::T && n == 0)) return fail("T needs a position");
        if (count >= 0) return fail("repeat count before T");
        t.op = op;
        t.n = static_cast<int>(n);
        out.push_back(t);
        return true;
      }
      case 'B':
        if (eat('N')) return control(fmt_op::BN);
        if (eat('Z')) return control(fmt_op::BZ);
        return fail("B must be BN or BZ");
      case 'S':
        if (eat('P')) return control(fmt_op::SP);
        if (eat('S')) return control(fmt_op::SS);
        return control(fmt_op::S);
      case 'I':
        t.op = fmt_op::I;
        return int_like(out, t);
      case 'Z':
        t.op = fmt_op::Z;
        return int_like(out, t);
      case 'F':
        t.op = fmt_op::F;
        return real_like(out, t, false);
      case 'D':
        t.op = fmt_op::D;
        return real_like(out, t, false);
      case 'E':
        if (eat('S')) {
          t.op = fmt_op::ES;
        } else {
          if (peek() == 'N') return fail("EN editing is not supported");
          t.op = fmt_op::E;
        }
        return real_like(out, t, true);
      case 'G':
        t.op = fmt_op::G;
        return real_like(out, t, true);
      case 'A': {
        t.op = fmt_op::A;
        long w = number();
        if (w == -2) return false;
        if (w == 0) return fail("A0");
        t.w = static_cast<int>(w);
        out.push_back(t);
        return true;
      }
      case 'L': {
        t.op = fmt_op::L;
        long w = number();
        if (w <= 0) return fail("L needs a width");
        t.w = static_cast<int>(w);
        out.push_back(t);
        return true;
      }
      case 'H':
        return fail("H editing is not supported");
      default:
        return fail("unknown edit descriptor");
    }
  }

  bool int_like(std::vector<fmt_token>& out, fmt_token& t) {
    long w = number();
    if (w < 0) return fail("I and Z need a width");
    t.w = static_cast<int>(w);
    if (eat('.')) {
      long m = number();
      if (m < 0) return fail("missing digits after .");
      // Width 0 is accepted and sets no limit to compare with, so I0.3 passes while I2.3 fails.
      if (w > 0 && m > w) return fail("minimum digits exceed width");
      t.d = static_cast<int>(m);
    }
    out.push_back(t);
    return true;
  }

  bool real_like(std::vector<fmt_token>& out, fmt_token& t, bool exponent) {
    long w = number();
    if (w < 0) return fail("real editing needs a width");
    if (w == 0 && t.op != fmt_op::F) return fail("zero width");
    t.w = static_cast<int>(w);
    if (eat('.')) {
      long d = number();
      if (d < 0) return fail("missing digits after .");
      t.d = static_cast<int>(d);
    } else if (t.op != fmt_op::G) {
      return fail("real editing needs .d");
    }
    // This E belongs to the same descriptor: E12.4E3 sets e to 3. F and D pass exponent as false,
    // so in F8.2E12.4 the E starts a new item.
    if (exponent && t.d >= 0 && peek() == 'E') {
      ++i_;
      long e = number();
      if (e <= 0) return fail("exponent digits missing");
      t.e = static_cast<int>(e);
    }
    out.push_back(t);
    return true;
  }

  bool literal(std::vector<fmt_token>& out, char quote) {
    ++i_;  // opening quote (peek skipped the blanks)
    fmt_token t{fmt_op::literal};
    for (;;) {
      if (i_ >= s_.size()) return fail("unterminated literal");
      // Taken straight from s_, not through peek, so blanks and letter case are kept. A doubled
      // quote stands for one: 'IT''S' gives IT'S.
      char ch = s_[i_++];
      if (ch == quote) {
        if (i_ < s_.size() && s_[i_] == quote) {
          t.text += quote;
          ++i_;
          continue;
        }
        break;
      }
      t.text += ch;
    }
    out.push_back(std::move(t));
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::string error_;
};

// Cache of parsed formats by text. Engine code and users' FORMAT texts are
// few; the bound only guards against a run that builds formats endlessly.
constexpr std::size_t cache_limit = 4096;

}  // namespace

std::shared_ptr<const parsed_format> get_format(std::string_view text, std::string* error) {
  // A process-wide cache of parsed formats: the result depends on the text
  // alone, so it is not run state.
  static std::mutex lock;
  static std::unordered_map<std::string, std::shared_ptr<const parsed_format>> cache;
  std::string key(text);
  {
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }
  // Parsed outside the lock, so a long text does not hold up other threads. Two threads may parse
  // the same text at once; emplace then keeps the entry already there, and both callers get equal
  // formats.
  auto f = std::make_shared<parsed_format>();
  parser p(text);
  if (!p.parse(*f)) {
    // A bad text is not cached, so it is parsed again at its next use. On success error is left as
    // it was.
    if (error) *error = p.error();
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(lock);
  if (cache.size() >= cache_limit) cache.clear();
  cache.emplace(std::move(key), f);
  return f;
}

}  // namespace vk::rt::detail

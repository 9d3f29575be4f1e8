// Expression compiler: scans a statement into tokens, resolves names,
// numbers, quoted texts and $ results, orders the tokens by priority
// (shunting-yard) and emits one step per operator, closing each statement
// with an END step.
#include "engine/expr/compiler.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/expr/messages.hpp"
#include "engine/expr/random_draws.hpp"
#include "engine/output/utilities.hpp"
#include "engine/session/variables.hpp"

namespace vk::expr {

void program::clear_values() {
  // Every value the last statement wrote sits in a slot its layout names:
  // the reference entries, the parameters, a slot some step reads or writes,
  // the constants and the LAG/SUM sites. Zeroing those leaves the array as a
  // fresh one at a cost that follows the statement, not the variable limit
  // (a DO loop of short GENR statements would otherwise clear 2N+3 reals for
  // each of them).
  for_each_written_slot([this](int s) { v[static_cast<std::size_t>(s)] = VK_R(0.0); });
}

// Prepares the program for a new statement at variable limit N = limit. The array holds 2N+3
// reals, so limit 100 gives indices 0..202, with the constant 1 in slot 201. The parameters and
// param_limit are not touched; a caller that wants them empty clears them itself.
void program::reset(int limit) {
  const std::size_t size = static_cast<std::size_t>(2 * limit + 3);
  // clear_values finds the slots through the old code, references and counts, so it has to run
  // before these are cleared below. It serves only an array of unchanged size; otherwise the whole
  // array is assigned anew.
  if (limit == n && v.size() == size)
    clear_values();
  else
    v.assign(size, VK_R(0.0));
  // The code and references are about to go, so the mark that lets GENR_from_kept skip copying
  // them must go too.
  kept_layout = 0;
  n = limit;
  code.clear();
  v[static_cast<std::size_t>(one_slot())] = VK_R(1.0);
  // Entry 0 is a filler, which lets references be numbered from 1.
  refs.assign(1, 0);
  reset_fields();
}

// Cheaper reset for running the same kept code again: the code and the references stay, and only
// the values and the counters are put back. It falls back to a full reset when the program does
// not hold exactly this layout, or when it has parameters, which kept code never has.
void program::reset_for_kept(int limit, std::uint64_t serial, const std::vector<int>& zero_slots) {
  const std::size_t size = static_cast<std::size_t>(2 * limit + 3);
  if (serial == 0 || kept_layout != serial || limit != n || v.size() != size || !params.empty()) {
    reset(limit);
    return;
  }
  // The slots clear_values would zero for this very layout.
  for (int s : zero_slots) v[static_cast<std::size_t>(s)] = VK_R(0.0);
  // Written after the zeroing, so the slot holds 1 whatever zero_slots contains.
  v[static_cast<std::size_t>(one_slot())] = VK_R(1.0);
  reset_fields();
}

void program::reset_fields() {
  // One below the first constant slot means that there are no constants yet, and the search loop
  // in new_or_same_constant then runs zero times.
  const_top = first_const() - 1;
  nlag = nsum = 0;
  highest_temp = n + 1;
  stmt_start = 0;
  target = 0;
  new_target.clear();
  new_target_pos = 0;
  uses_functions = uses_recode = no_equals = false;
  target_row = target_col = 0;
  target_colon = false;
}

// Returns 0 for a digit, 1 for a letter and -1 for anything else. An underscore gives -1, so
// GENNAM tests for it separately and a target name cannot begin with one. The cast is needed
// because isdigit and isalpha are undefined for negative char values.
int NAMCHK(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (std::isdigit(u)) return 0;
  if (std::isalpha(u)) return 1;
  return -1;
}

// Reads a name at pos and moves pos behind it. A quoted name starts after its opening quote and
// runs to the closing one, or to the end of the text when there is none. For an unquoted name,
// column_flag tells whether a ":" follows at once; the ":" itself is left for the caller to read.
std::string GENNAM(std::string_view text, std::size_t& pos, bool quoted, bool* column_flag) {
  if (column_flag) *column_flag = false;
  std::string name;
  if (quoted) {
    while (pos < text.size() && text[pos] != '"') name += text[pos++];
    if (pos < text.size()) ++pos;  // the closing quote
    return name;
  }
  while (pos < text.size() && (NAMCHK(text[pos]) >= 0 || text[pos] == '_')) {
    // Characters beyond name_len are read but dropped, so two long names that agree in their first
    // name_len characters are the same name.
    if (name.size() < static_cast<std::size_t>(name_len)) name += text[pos];
    ++pos;
  }
  if (column_flag && pos < text.size() && text[pos] == ':') *column_flag = true;
  return name;
}

namespace {

// Operator tokens are negated opcodes, while tokens from 0 up are value slots. The sign of a token
// is therefore enough to tell an operator from an operand.
constexpr std::int32_t t_close = -1, t_assign = -7, t_sign = -8, t_open = -9, t_comma = -10,
                       t_end = -14, t_e = -35, t_not = -44;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The note for each LAG step of the last statement.
void lag_notes(const program& p) {
  // Each step takes four integers with the opcode first, hence the stride of 4 below.
  if (!on(OSCOM.OWARN) || !on(OCOM.OPUT)) return;
  for (std::size_t i = static_cast<std::size_t>(p.stmt_start); i < p.code.size(); i += 4)
    if (p.code[i] == op_lags) put_line(" ...NOTE..LAG VALUE IN UNDEFINED OBSERVATIONS SET TO ZERO");
}

// Covers the two ranges that scan_expression builds: -(10 + word) for functions and -(55 + word)
// for matrix functions. The END code -14 lies inside the first range and is left out.
bool is_function_token(std::int32_t t) {
  return (t <= -11 && t >= -34 && t != t_end) || (t <= -56 && t >= -69);
}

// What a compile records so that its code can be kept (GENR_keeping).
struct keep_record {
  const std::vector<index_span>* spans = nullptr;
  std::vector<int> span_slots;     // constant slot each span was read into (0: none)
  std::vector<int> constant_uses;  // slot of every constant token
  // Each name looked up among the variables with the slot found, 0 when there was none.
  std::vector<std::pair<std::string, int>> names;
  bool ok = true;  // nothing done that running the kept code would not repeat
};

class compiler {
 public:
  // start is a 1-based column, so 6 begins at index 5, and 0 or less begins at the start of the
  // line. The token list is borrowed from the program, so its storage is used again by the next
  // compile.
  compiler(program& p, int command, std::string_view line, int start, keep_record* keep = nullptr)
      : p_(p),
        cmd_(command),
        text_(line),
        pos_(static_cast<std::size_t>(start > 0 ? start - 1 : 0)),
        tok_(p.lists.tokens),
        keep_(keep) {}

  bool run();

 private:
  // Empty means a blank statement that is acceptable: run() reports success although no code was
  // added.
  enum class outcome { ok, empty, failed };

  outcome statement(bool first);
  bool scan_expression();
  bool finish_code(int kind, std::int32_t end_operand);

  void skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  char peek_nonblank(std::size_t from) const {
    while (from < text_.size() && (text_[from] == ' ' || text_[from] == '\t')) ++from;
    return from < text_.size() ? text_[from] : '\0';
  }
  std::size_t nonblank_at(std::size_t from) const {
    while (from < text_.size() && (text_[from] == ' ' || text_[from] == '\t')) ++from;
    return from;
  }

  std::int32_t last() const { return tok_.back(); }
  bool last_operand() const { return last() >= 0; }
  bool last_close() const { return last() == t_close; }
  // An operator (or "(" / "," / function) is last: not an operand, not ")".
  bool last_operator() const { return !last_operand() && !last_close(); }
  bool push(std::int32_t t);

  bool syntax_error();
  bool fail(std::int32_t err, const std::vector<std::string>& lines);

  int ref_position(std::int64_t ref);
  int constant(real x);
  int new_or_same_constant(real x);
  bool count_site(bool lag);
  bool seed_random();
  bool read_number(real& x);
  int result_slot(std::string_view name) const;
  int parameter(const std::string& name, bool may_append);

  program& p_;
  int cmd_;
  std::string_view text_;
  std::size_t pos_;
  // Starts each statement with three filler tokens, so last() can be called before anything has
  // been scanned.
  std::vector<std::int32_t>& tok_;
  // Parentheses still open, counting those the scanner adds itself for x(-n) and for the "=" of a
  // test.
  int groups_ = 0;
  // Set when the parenthesis that opened an IF condition has closed; the rest of the line is then
  // left for run().
  bool condition_done_ = false;
  bool matrix_ = false;
  bool test_close_ = false;  // a ")" is due at the end of the line (TEST's "=")
  keep_record* keep_;

  // Called wherever the compile does something that replaying its code would miss, such as
  // printing, seeding or reading a current value. Once cleared, the flag is not set again in this
  // compile.
  void not_keepable() {
    if (keep_) keep_->ok = false;
  }
  void found_name(const std::string& name, int slot) {
    if (keep_) keep_->names.emplace_back(name, slot);
  }
};

// Prints the lines, raises the error and returns false, so callers can return its result directly.
// EQ, TEST and RESTRICT raise the error with scan off, the other commands with it on.
bool compiler::fail(std::int32_t err, const std::vector<std::string>& lines) {
  put_lines(lines);
  const bool scan = cmd_ != cmd_eq && cmd_ != cmd_test && cmd_ != cmd_restrict;
  raise_error(err, scan);
  return false;
}

bool compiler::syntax_error() {
  // The marker sits under the column where scanning stopped; an echoed line
  // is shifted right by the echo's carriage-control column and "|_".
  std::string marker(pos_ + (on(OSCOM.OECHO) ? 3 : 0), ' ');
  marker += '$';
  return fail(2003, {marker, " ...ERROR..SYNTAX ERROR WHEN GENERATING VARIABLE"});
}

// The size tested includes the three leading tokens of the statement, so they use up part of the
// capacity.
bool compiler::push(std::int32_t t) {
  if (static_cast<int>(tok_.size()) > token_capacity) {
    return fail(2006, {" ...ERROR..CATASTROPHE...STATEMENT LONGER THAN" +
                       fmt_int(token_capacity, 5) + " CHARACTERS"});
  }
  tok_.push_back(t);
  return true;
}

// Gives the 1-based position of ref and appends it at its first mention. For the operands A+B+A
// the list becomes A, B and the tokens are 1, 2, 1, so each series has one value slot however
// often it is named.
int compiler::ref_position(std::int64_t ref) {
  for (int i = 1; i <= p_.ref_count(); ++i)
    if (p_.refs[static_cast<std::size_t>(i)] == ref) return i;
  p_.refs.push_back(ref);
  return p_.ref_count();
}

// Records a use even when the slot is shared, because GENR_keeping counts the uses of each slot to
// find the sharing.
int compiler::constant(real x) {
  const int s = new_or_same_constant(x);
  if (keep_ && s > 0) keep_->constant_uses.push_back(s);
  return s;
}

// Returns the slot of x, or 0 after a space failure that has already been reported. The comparison
// is by bits, not by value: 0.0 and -0.0 get separate slots, and quoted texts stored as reals
// match only when their bytes are equal.
int compiler::new_or_same_constant(real x) {
  for (int s = p_.first_const(); s <= p_.const_top; ++s)
    if (std::memcmp(&p_.v[static_cast<std::size_t>(s)], &x, sizeof x) == 0) return s;
  // Constants and LAG/SUM sites draw on the same room, one slot each, and must end by slot 2N.
  // Slot 2N+1, which holds the 1, is thus never overwritten.
  if (p_.const_top + 1 + p_.nlag + p_.nsum > 2 * p_.n) {
    fail(2004, {" ...ERROR..DISASTER..GENR SPACE SHORTAGE, RAISE SIZE COMMAND"});
    return 0;
  }
  ++p_.const_top;
  p_.v[static_cast<std::size_t>(p_.const_top)] = x;
  // The dump prints at compile time, which kept code would not repeat.
  if (on(OSCOM.ODMMP)) {
    not_keepable();
    put_line(" NEW" + fmt_int(p_.const_top, 10) + " " + format_roundtrip(x));
  }
  return p_.const_top;
}

// Reserves the slot that one LAG or SUM needs. The test matches the one for constants, so
// whichever comes later in the line finds the space shortage.
bool compiler::count_site(bool lag) {
  if (p_.const_top + 1 + p_.nlag + p_.nsum > 2 * p_.n)
    return fail(2004, {" ...ERROR..DISASTER..GENR SPACE SHORTAGE, RAISE SIZE COMMAND"});
  (lag ? p_.nlag : p_.nsum) += 1;
  return true;
}

// Seeds the random stream once, and later calls return while ORANST stays on. A zero LSEED is
// replaced by the clock value, which is stored so that the seed in use can be read afterwards.
// Kept code would pass over this step, so the statement is marked first.
bool compiler::seed_random() {
  not_keepable();
  if (on(OSCOM.ORANST)) return true;
  std::int32_t seed = GENCOM.LSEED;
  if (seed == 0) {
    seed = static_cast<std::int32_t>(CLOCKMS());
    GENCOM.LSEED = seed;
  }
  seed_stream(seed);
  OSCOM.ORANST = T_;
  return true;
}

// A number at pos_: digits, one point, and an exponent introduced by E or D
// (only when digits follow it, so "2E(3)" leaves the E to the operator).
bool compiler::read_number(real& x) {
  std::size_t i = pos_;
  std::string s;
  while (i < text_.size() && std::isdigit(static_cast<unsigned char>(text_[i]))) s += text_[i++];
  if (i < text_.size() && text_[i] == '.') {
    s += text_[i++];
    while (i < text_.size() && std::isdigit(static_cast<unsigned char>(text_[i]))) s += text_[i++];
  }
  if (i < text_.size() && std::strchr("EeDd", text_[i]) != nullptr) {
    std::size_t j = i + 1;
    // The exponent letter is always written as E, so that a D exponent parses too: 1.5D3 becomes
    // 1.5E3, which is 1500.
    std::string ex = "E";
    if (j < text_.size() && (text_[j] == '+' || text_[j] == '-')) ex += text_[j++];
    if (j < text_.size() && std::isdigit(static_cast<unsigned char>(text_[j]))) {
      while (j < text_.size() && std::isdigit(static_cast<unsigned char>(text_[j])))
        ex += text_[j++];
      s += ex;
      i = j;
    }
  }
  if (s == "." || s.empty()) return false;
  std::size_t used = 0;
  if (!parse_real(s, x, &used) || used != s.size()) return false;
  // The position moves only on success, so after a failure the error marker still points at the
  // start of the number.
  pos_ = i;
  return true;
}

// Only the first four characters count and case does not matter, so longer spellings with the same
// beginning select the same result. The index returned is 1-based, with 0 for an unknown name.
int compiler::result_slot(std::string_view name) const {
  std::string key = upper(std::string(name.substr(0, 4)));
  for (int j = 0; j < n_results; ++j)
    if (key == result_names[j]) return j + 1;
  return 0;
}

// Parameter i (1-based) named name; appends it when allowed; 0 when unknown,
// -1 after a capacity failure.
int compiler::parameter(const std::string& name, bool may_append) {
  // Any search among the parameters makes the code unkeepable, because kept code is laid out
  // without parameters.
  not_keepable();
  for (std::size_t i = 0; i < p_.params.size(); ++i)
    if (upper(p_.params[i]) == upper(name)) return static_cast<int>(i) + 1;
  if (!may_append) return 0;
  if (static_cast<int>(p_.params.size()) >= p_.param_limit) {
    fail(2007, {" ...ERROR..DISASTER..NO ROOM FOR THIS MANY PARAMETERS, RAISE SIZE COMMAND"});
    return -1;
  }
  p_.params.push_back(name);
  return static_cast<int>(p_.params.size());
}

// Scans the expression from pos_ into tok_ (after the two leading tokens) up
// to the end of the line or, for IF, the end of its condition.
bool compiler::scan_expression() {
  // INTEGRAT searches its parameters before the variables, so a parameter hides a variable of the
  // same name. EQ and TEST turn to parameters only when no variable is found, and TEST may use
  // existing ones but not add any.
  const bool params_first = cmd_ == cmd_integrat;
  const bool params_ok =
      cmd_ == cmd_integrat || cmd_ == cmd_eq || (cmd_ == cmd_test && !p_.params.empty());
  for (;;) {
    skip_blanks();
    if (pos_ >= text_.size()) {
      // Closes the group that "=" opened in a TEST or RESTRICT line. Only one is closed, so a line
      // with two "=" signs keeps an open group and ends as mismatched parentheses.
      if (test_close_) {
        test_close_ = false;
        if (!(last_operand() || last_close())) return syntax_error();
        --groups_;
        if (!push(t_close)) return false;
      }
      break;
    }
    const char c = text_[pos_];
    const unsigned char uc = static_cast<unsigned char>(c);

    if (std::isalpha(uc)) {
      // The operator E directly after a constant: a x 10^int(b).
      if ((c == 'E' || c == 'e') && last() >= p_.first_const() && last() <= p_.const_top) {
        // Taken as the operator only when no letter, digit or underscore follows. In "2E 3" the
        // number reader stops after the 2, since a blank follows the E, and the tokens become 2,
        // t_e, 3. The exponent must be a plain number with an optional minus sign.
        std::size_t q = pos_ + 1;
        if (q >= text_.size() ||
            !(std::isalnum(static_cast<unsigned char>(text_[q])) || text_[q] == '_')) {
          ++pos_;
          if (!push(t_e)) return false;
          skip_blanks();
          real x = 0;
          bool minus = false;
          if (pos_ < text_.size() && text_[pos_] == '-') {
            minus = true;
            ++pos_;
            skip_blanks();
          }
          if (!read_number(x)) return syntax_error();
          int s = constant(minus ? -x : x);
          if (s == 0 || !push(s)) return false;
          continue;
        }
      }
      bool colflag = false;
      const std::size_t name_at = pos_;
      std::string name = GENNAM(text_, pos_, false, &colflag);
      const std::string uname = upper(name);
      const char look = peek_nonblank(pos_);
      if (look == '(') {
        // Function words are recognised only before a "(", so a variable may carry the same name
        // as long as no parenthesis follows it.
        int fw = function_word(uname);
        int mw = matrix_ ? matrix_word(uname) : 0;
        if (fw > 0 || mw > 0) {
          if (last_operand() || last_close()) {
            // Moved back so that the marker shows the start of the name and not its end.
            pos_ = name_at;
            return syntax_error();
          }
          // Words 8 and 11, LAG and SUM, each need a site of their own per call; words 9, 10 and
          // 18 need the random stream seeded.
          if (fw == 8 && !count_site(true)) return false;
          if (fw == 11 && !count_site(false)) return false;
          if (fw == 9 || fw == 10 || fw == 18) seed_random();
          // The word number is turned into a negated opcode: LAG, word 8, becomes -18, the same
          // token that x(-n) is given below.
          if (!push(fw > 0 ? -(10 + fw) : -(55 + mw))) return false;
          continue;
        }
      }
      if (last_operand() || last_close() || last() == t_e) {
        pos_ = name_at;
        return syntax_error();
      }
      std::int32_t token = 0;
      int slot = 0;
      if (params_first) {
        int k = parameter(name, false);
        if (k > 0) token = p_.param_slot(k);
      }
      if (token == 0) {
        slot = NAMLOC(name);
        if (slot < 0) slot = 0;  // a $ form is not a variable here
        found_name(name, slot);
        if (slot == 0) not_keepable();
      }
      if (token == 0 && slot == 0) {
        if (!params_ok) {
          pos_ = name_at;
          return syntax_error();
        }
        int k = parameter(name, cmd_ != cmd_test);
        if (k < 0) return false;
        if (k == 0) {
          pos_ = name_at;
          return syntax_error();
        }
        token = p_.param_slot(k);
      }
      if (token == 0) {
        std::int64_t ref = slot;
        if (colflag) {
          ++pos_;  // the ":"
          std::size_t q = pos_;
          std::string digits;
          while (q < text_.size() && digits.size() < 10 &&
                 std::isdigit(static_cast<unsigned char>(text_[q])))
            digits += text_[q++];
          if (digits.empty()) return syntax_error();
          // At most ten digits were collected, so stoll cannot overflow. The column must stay
          // below ref_multiplier to be packed with the slot into one reference.
          const long long col = std::stoll(digits);
          if (col < 1 || col >= ref_multiplier) return syntax_error();
          pos_ = q;
          ref = column_ref(slot, col);
        }
        token = ref_position(ref);
      }
      if (!colflag && look == '(') {
        // EQ accepts neither lags nor subscripts written after a name.
        if (cmd_ == cmd_eq) return syntax_error();
        std::size_t open = nonblank_at(pos_);
        std::size_t after = nonblank_at(open + 1);
        const char sign = after < text_.size() ? text_[after] : '\0';
        // (In matrix mode a sign there belongs to a subscript: A(-1, 0).)
        if (!matrix_ && (sign == '-' || sign == '+')) {
          // x(-n) reads as LAG(x, n); x(+n) as LAG(x, -n).
          if (!count_site(true)) return false;
          if (!push(-18) || !push(t_open) || !push(token) || !push(t_comma)) return false;
          // Counts the "(" pushed here in place of the one in the text; the ")" after the number
          // closes it. X(-2) becomes LAG ( X , 2 ), and X(+2) the same with a sign before the 2.
          ++groups_;
          if (sign == '+' && !push(t_sign)) return false;
          pos_ = after + 1;
          continue;
        }
        // x(i): the value of x at observation i.
        if (!push(token) || !push(t_assign)) return false;
        // The "(" has not been read yet. The next pass opens it as an ordinary group, so X(I+1)
        // gives X, t_assign, ( I + 1 ).
        continue;
      }
      if (!push(token)) return false;
      continue;
    }

    if (std::isdigit(uc) ||
        (c == '.' &&
         !(pos_ + 1 < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_ + 1]))))) {
      if (last_operand() || last_close()) return syntax_error();
      const std::size_t number_at = pos_;
      real x = 0;
      if (!read_number(x)) return syntax_error();
      int s = constant(x);
      if (s == 0 || !push(s)) return false;
      if (keep_) {
        // A span gets a slot only when one number covers it exactly. An index text that ended up
        // inside a name or a longer number keeps 0, and the statement is then not kept.
        const std::vector<index_span>& spans = *keep_->spans;
        for (std::size_t i = 0; i < spans.size(); ++i)
          if (spans[i].at == number_at && spans[i].length == pos_ - number_at)
            keep_->span_slots[i] = s;
      }
      continue;
    }

    if (c == '"') {
      if (last_operand() || last_close()) return syntax_error();
      ++pos_;
      std::string q = GENNAM(text_, pos_, true, nullptr);
      // The text itself is stored in the bytes of a real, padded with blanks and cut after 8
      // characters. AB and "AB" followed by blanks are therefore the same constant.
      char bytes[sizeof(real)];
      std::memset(bytes, ' ', sizeof bytes);
      std::memcpy(bytes, q.data(), q.size() < 8 ? q.size() : 8);
      real x;
      std::memcpy(&x, bytes, sizeof x);
      int s = constant(x);
      if (s == 0 || !push(s)) return false;
      continue;
    }

    if (c == '$' && pos_ + 1 < text_.size() &&
        std::isalpha(static_cast<unsigned char>(text_[pos_ + 1]))) {
      if (last_operand() || last_close()) return syntax_error();
      not_keepable();  // the value is read now
      ++pos_;
      std::string name = GENNAM(text_, pos_, false, nullptr);
      int j = result_slot(name);
      if (j == 0) return syntax_error();
      real x = TEMCOM.at(j);
      // This value marks a result that has not been set, so it must not enter the expression as a
      // number.
      if (x == VK_R(-9999999.0))
        return fail(2002, {" ...ERROR..$" + upper(name) + " IS NOT CURRENTLY DEFINED"});
      if (on(OSCOM.OWARN) && on(OCOM.OPUT))
        put_line(" ...NOTE..CURRENT VALUE OF $" + upper(name) + "=" + fmt_real(x, 15, 7));
      int s = constant(x);
      if (s == 0 || !push(s)) return false;
      continue;
    }

    if (c == '.') {
      // A dotted operator: .EQ. .NE. .LT. .LE. .GT. .GE. .OR. .AND. .NOT.
      std::size_t q = pos_ + 1;
      // Scans with q and leaves pos_ at the first point until the whole word and its closing point
      // are accepted, so an error is marked there.
      std::string w = upper(GENNAM(text_, q, false, nullptr));
      int opc = dotted_word(w);
      if (opc == 0 || q >= text_.size() || text_[q] != '.') return syntax_error();
      // NOT stands before its operand and the other dotted operators stand between two, so the
      // tests on the preceding token are opposite.
      if (opc == op_not) {
        if (last_operand() || last_close()) return syntax_error();
      } else if (!(last_operand() || last_close())) {
        return syntax_error();
      }
      pos_ = q + 1;
      if (!push(-opc)) return false;
      continue;
    }

    switch (c) {
      case ')': {
        // An operand must come first, which also refuses an empty pair of parentheses.
        if (!(last_operand() || last_close())) return syntax_error();
        if (--groups_ < 0) return fail(2001, {" ...ERROR..MISMATCHED PARENTHESES"});
        ++pos_;
        if (!push(t_close)) return false;
        // The first return to zero open groups ends the condition. The scan stops just behind the
        // parenthesis, where run() looks for THEN or a statement.
        if (cmd_ == cmd_if && groups_ == 0) {
          condition_done_ = true;
          return true;
        }
        continue;
      }
      case '+':
        // A leading plus is dropped. The size test is needed because t_assign also marks a
        // subscript x(i) further along the line.
        if (last() == t_assign && tok_.size() == 3) {  // directly after "="
          ++pos_;
          continue;
        }
        if (last() == t_open) {
          ++pos_;
          continue;
        }
        if (!(last_operand() || last_close())) return syntax_error();
        ++pos_;
        if (!push(-2)) return false;
        continue;
      case '-':
        // After an operand or ")" this is subtraction, and otherwise a sign. A sign may follow "*"
        // or "/", so A*-B is accepted, but not "+", "-", "**" or another sign, so A--B is refused.
        if (last_operand() || last_close()) {
          ++pos_;
          if (!push(-3)) return false;
          continue;
        }
        if (last() == -2 || last() == -3 || last() == -6 || last() == t_sign) return syntax_error();
        ++pos_;
        if (!push(t_sign)) return false;
        continue;
      case '*':
        if (!(last_operand() || last_close())) return syntax_error();
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
          pos_ += 2;
          if (!push(-6)) return false;
        } else {
          ++pos_;
          if (!push(-4)) return false;
        }
        continue;
      case '/':
        if (!(last_operand() || last_close())) return syntax_error();
        ++pos_;
        if (!push(-5)) return false;
        continue;
      case '(':
        // A name followed by "(" was handled above, so this refuses forms such as 2(A+1); only a
        // closed group may be multiplied this way.
        if (last_operand()) return syntax_error();
        if (last_close() && !push(-4)) return false;  // (A+1)(B+1) multiplies
        ++pos_;
        ++groups_;
        if (!push(t_open)) return false;
        continue;
      case ',':
        // A comma separates arguments, so it needs an open group around it.
        if (!(last_operand() || last_close()) || groups_ == 0) return syntax_error();
        ++pos_;
        if (!push(t_comma)) return false;
        continue;
      case '=':
        if ((cmd_ == cmd_test || cmd_ == cmd_restrict) && (last_operand() || last_close())) {
          // left = right becomes left - (right).
          ++pos_;
          // The group keeps the signs of the right side correct: A=B-1 becomes A-(B-1), not A-B-1.
          // It is closed when the end of the line is reached.
          if (!push(-3) || !push(t_open)) return false;
          ++groups_;
          test_close_ = true;
          continue;
        }
        return syntax_error();
      default:
        break;
    }
    if (matrix_) {
      if (c == '\'' && (last_operand() || last_close())) {
        ++pos_;
        // The operator stands after its operand, so a 0 is pushed as its right side. That 0 counts
        // as an operand, and another operator can follow directly.
        if (!push(-51) || !push(0)) return false;
        continue;
      }
      // The place in this string gives the opcode: "@" is 52, "|" is 53 and ";" is 54. strchr also
      // finds the terminating null, hence the test on c.
      const char* ops = "@|;";
      const char* f = std::strchr(ops, c);
      if (f != nullptr && c != '\0') {
        if (!(last_operand() || last_close())) return syntax_error();
        ++pos_;
        if (!push(-(52 + static_cast<int>(f - ops)))) return false;
        continue;
      }
    }
    return syntax_error();
  }
  return true;
}

// Postfix conversion and code generation for the tokens of one statement.
bool compiler::finish_code(int kind, std::int32_t end_operand) {
  // The rank of the minus sign depends on the OUMIN option, so the same text can give different
  // step orders. GENR_keeping stores the option with the code for this reason.
  const int sign_prio = sign_priority(on(OSCOM.OUMIN));
  auto prio = [&](std::int32_t t) { return t == t_sign ? sign_prio : op_table(-t).priority; };
  std::vector<std::int32_t>& out = p_.lists.postfix;
  std::vector<std::int32_t>& stack = p_.lists.operators;
  out.clear();
  stack.clear();
  // Starts behind the three leading tokens, which are not part of the expression.
  for (std::size_t i = 3; i < tok_.size(); ++i) {
    const std::int32_t t = tok_[i];
    if (t >= 0) {
      out.push_back(t);
    } else if (t == t_open) {
      stack.push_back(t);
    } else if (t == t_close) {
      // Everything since the matching "(" goes out first, so the group is complete before any
      // operator outside it. The "(" itself is then dropped.
      while (!stack.empty() && stack.back() != t_open) {
        out.push_back(stack.back());
        stack.pop_back();
      }
      if (!stack.empty()) stack.pop_back();
    } else {
      // A prefix operator (sign, NOT, a function) has no left operand, so it
      // takes nothing off the stack when it is pushed.
      const bool prefix = t == t_sign || t == t_not || is_function_token(t);
      if (!prefix) {
        // Operators of equal priority are taken off as well, which groups from the left: A-B-C
        // gives A B - C -, that is (A-B)-C.
        while (!stack.empty() && stack.back() != t_open && prio(stack.back()) >= prio(t)) {
          out.push_back(stack.back());
          stack.pop_back();
        }
      }
      stack.push_back(t);
    }
  }
  while (!stack.empty()) {
    if (stack.back() != t_open) out.push_back(stack.back());
    stack.pop_back();
  }

  // After an IF condition the code already holds steps, so this marks where the steps of the
  // present statement begin.
  p_.stmt_start = static_cast<int>(p_.code.size());
  std::vector<std::int32_t>& operands = p_.lists.operands;
  operands.clear();
  // Each statement numbers its temporaries from the first one again, so the statement after an IF
  // condition uses the same slots as the condition did.
  int temp = p_.first_temp();
  int emitted = 0;
  auto emit = [&](std::int32_t opc, std::int32_t a, std::int32_t b) -> bool {
    // Temporaries grow towards the constants, whose slots are already filled, so running into them
    // must stop the compile.
    if (temp >= p_.first_const())
      return fail(2004, {" ...ERROR..DISASTER..GENR SPACE SHORTAGE, RAISE SIZE COMMAND"});
    p_.code.insert(p_.code.end(), {opc, a, b, temp});
    if (temp > p_.highest_temp) p_.highest_temp = temp;
    if (opc >= 15) p_.uses_functions = true;
    if (opc == op_recode) p_.uses_recode = true;
    operands.push_back(temp);
    ++temp;
    ++emitted;
    return true;
  };
  // Turns the postfix list into steps by keeping a stack of slots. In Y = A - B*C, Y to C are
  // slots 1 to 4; with "*" ranked above "-" the postfix is 2 3 4 * -. The steps are then 3 * 4
  // into temporary t, and 2 - t into the next one, which END stores in slot 1.
  for (std::int32_t t : out) {
    if (t >= 0) {
      operands.push_back(t);
      continue;
    }
    const int opc = -t;
    const int arity = op_table(opc).arity;
    if (arity == 2) {
      if (operands.size() < 2) return syntax_error();
      // The right operand was pushed last, so it comes off first; swapping the two would reverse
      // subtractions and divisions.
      const std::int32_t b = operands.back();
      operands.pop_back();
      const std::int32_t a = operands.back();
      operands.pop_back();
      if (!emit(opc, a, b)) return false;
    } else {
      if (operands.empty()) return syntax_error();
      const std::int32_t b = operands.back();
      operands.pop_back();
      if (!emit(opc, 0, b)) return false;
    }
  }
  // A complete expression leaves exactly one value. More than one means that an operator was
  // missing between operands.
  if (operands.size() != 1) return syntax_error();
  // A lone operand, as in Y = X, produces no operator step, so a copy is added to put its value in
  // a temporary before END.
  if (emitted == 0 && !emit(op_copy, 0, operands.back())) return false;
  // Each statement is closed by its own END, which carries the target's reference position, or the
  // negated command when there is no target, and the kind of result.
  p_.code.insert(p_.code.end(), {op_end, 0, end_operand, kind});

  lag_notes(p_);
  if (on(OSCOM.ODMMP)) {
    std::vector<std::string> lines{" CODES"};
    for (std::size_t i = static_cast<std::size_t>(p_.stmt_start); i < p_.code.size(); i += 4)
      lines.push_back(fmt_int(p_.code[i], 10) + fmt_int(p_.code[i + 1], 10) +
                      fmt_int(p_.code[i + 2], 10) + fmt_int(p_.code[i + 3], 10));
    put_lines(lines);
  }
  return true;
}

// Compiles one statement from pos_: finds the target when the command has one, scans the
// expression and emits the steps. Code is appended and references and constants are shared, so an
// IF condition and the statement after it end up in one program.
compiler::outcome compiler::statement(bool first) {
  tok_.assign(3, -99999);
  // Stands in for the target until one is found, and remains for commands that have none. The
  // t_assign after it counts as an operator, which lets the expression begin with an operand or a
  // sign.
  tok_[1] = -cmd_;
  tok_[2] = t_assign;
  groups_ = 0;
  condition_done_ = false;
  p_.no_equals = false;
  const bool has_target = cmd_ == cmd_genr || cmd_ == cmd_matrix || cmd_ == cmd_derivati ||
                          cmd_ == cmd_integrat || cmd_ == cmd_eq;
  skip_blanks();
  if (pos_ >= text_.size()) {
    // Blank text is harmless for a first statement, except for IF, SKIPIF and ENDIF, which need an
    // expression.
    if (first && cmd_ != cmd_if && cmd_ != cmd_skipif && cmd_ != cmd_endif) return outcome::empty;
    syntax_error();
    return outcome::failed;
  }
  const std::size_t start = pos_;
  bool targeted = false;
  if (has_target) {
    bool dollar = false;
    while (pos_ < text_.size() && text_[pos_] == '$') {
      dollar = true;
      ++pos_;
    }
    if (pos_ < text_.size() && NAMCHK(text_[pos_]) == 1) {
      const std::size_t name_at = pos_;
      bool colflag = false;
      std::string name = GENNAM(text_, pos_, false, &colflag);
      std::int64_t row = 0, col = 0;
      bool no_target = false;
      bool colon = false;
      if (pos_ < text_.size() && (text_[pos_] == '(' || text_[pos_] == ':')) {
        const char opener = text_[pos_];
        colon = opener == ':';
        const char nx = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
        if (NAMCHK(nx) == 1) {
          pos_ += 1;
          syntax_error();
          return outcome::failed;
        }
        // Something like X(-1) cannot be a target, so the text is read again below as an
        // expression.
        if (NAMCHK(nx) != 0) {
          no_target = true;
        } else {
          // Subscript i, or i,j with the comma standing for a decimal point.
          std::size_t q = pos_ + 1;
          std::string a, b;
          while (q < text_.size() && std::isdigit(static_cast<unsigned char>(text_[q])))
            a += text_[q++];
          if (opener == '(' && q < text_.size() && text_[q] == ',') {
            ++q;
            while (q < text_.size() && std::isdigit(static_cast<unsigned char>(text_[q])))
              b += text_[q++];
          }
          if (q < text_.size() && text_[q] == ')') ++q;
          // Overlong digit strings are refused before stoll could overflow, and the second
          // subscript is cut to 9 digits so that it fits an int.
          if (a.size() > 10) {
            pos_ = q;
            syntax_error();
            return outcome::failed;
          }
          row = std::stoll(a);
          col = b.empty() ? 0 : std::stoll(b.substr(0, 9));
          pos_ = q;
          if (row < 1 || row >= ref_multiplier) {
            syntax_error();
            return outcome::failed;
          }
        }
      }
      // Only an "=" makes the name a target. Without it pos_ goes back to the start, and a name
      // such as the X in X*2 is scanned again as an operand.
      if (!no_target && peek_nonblank(pos_) == '=') {
        pos_ = nonblank_at(pos_) + 1;
        std::int64_t ref = 0;
        if (dollar) {
          not_keepable();
          int j = result_slot(name);
          if (j == 0) {
            pos_ = name_at;
            syntax_error();
            return outcome::failed;
          }
          // Result variables enter the reference list as negative numbers, which keeps them apart
          // from variable slots.
          ref = -j;
        } else {
          int slot = NAMLOC(name);
          if (slot < 0) slot = 0;
          found_name(name, slot);
          if (slot == 0) {
            not_keepable();  // a new variable
            if (matrix_ && row > 0) {
              pos_ = name_at;
              syntax_error();
              return outcome::failed;
            }
            if (DATCOM.NVARS + 1 > DATCOM.MAXVAR) {
              VARLIM();
              raise_error(2008);
              return outcome::failed;
            }
            // Takes the next free slot but leaves NVARS as it is; only the name is recorded in
            // new_target. A failure later in the line therefore adds no variable here.
            slot = DATCOM.NVARS + 1;
            p_.new_target = on(OSCOM.OLC) ? upper(name) : name;
          }
          ref = row > 0 ? column_ref(slot, row) : slot;
          p_.target = slot;
        }
        p_.target_row = static_cast<int>(row);
        p_.target_col = static_cast<int>(col);
        p_.target_colon = row > 0 && colon;
        // Operands name reference-list positions in matrix mode too, so a
        // column reference never has to be packed into a 32-bit operand.
        const int position = ref_position(ref);
        // The target is entered before its operands are scanned, so in X = A + X both uses of X
        // share position 1.
        tok_[1] = position;
        if (!p_.new_target.empty() && p_.new_target_pos == 0) p_.new_target_pos = position;
        if (on(OSCOM.ODMMP))
          put_line(" GENR" + fmt_int(tok_[1], 10) + fmt_int(static_cast<long long>(row), 10) +
                   fmt_int(static_cast<long long>(col), 10));
        targeted = true;
      }
    }
    if (!targeted) {
      // No "=": the whole text is an expression whose value is printed.
      pos_ = start;
      p_.no_equals = true;
    }
  }
  if (!scan_expression()) return outcome::failed;
  if (!condition_done_) {
    // An open group or a trailing operator means that the line ended too early. A finished IF
    // condition has already passed both tests.
    if (groups_ > 0 || last_operator()) {
      if (!on(OSCOM.OBAT)) put_line(" ...WARNING..CONTINUATION EXPECTED ON NEXT LINE");
      if (groups_ > 0) {
        fail(2001, {" ...ERROR..MISMATCHED PARENTHESES"});
        return outcome::failed;
      }
      syntax_error();
      return outcome::failed;
    }
  }
  if (tok_.size() <= 3) {
    syntax_error();
    return outcome::failed;
  }
  int kind = kind_store;
  switch (cmd_) {
    case cmd_skipif:
      kind = kind_skipif;
      break;
    case cmd_if:
      kind = kind_if;
      break;
    case cmd_test:
      kind = kind_test;
      break;
    case cmd_restrict:
      kind = kind_test;
      break;
    case cmd_endif:
      kind = kind_endif;
      break;
    default:
      // Without "=" the value is printed, except for EQ, which keeps the storing kind.
      kind = p_.no_equals && cmd_ != cmd_eq ? kind_print : kind_store;
      break;
  }
  if (!finish_code(kind, tok_[1])) return outcome::failed;
  return outcome::ok;
}

// Compiles the line as one statement, or for IF as a condition and perhaps the statement behind
// it. The loop runs at most twice, because the second round is compiled as GENR.
bool compiler::run() {
  if (on(OSCOM.OTRACE)) put_line(" ENTERING GENR");
  matrix_ = on(OCOM.OMAT);
  // This test sees the original command, so an IF line is never kept even though cmd_ later
  // changes to GENR.
  if (matrix_ || on(OSCOM.OTRACE) || on(OSCOM.ODMMP) || cmd_ != cmd_genr) not_keepable();
  if (cmd_ == cmd_integrat && p_.params.size() > 1) p_.params.resize(1);
  // A limit of 0 means that the caller set none, and half the variable limit is used.
  if (p_.param_limit == 0) p_.param_limit = p_.n / 2;
  bool first = true;
  for (;;) {
    outcome o = statement(first);
    if (o == outcome::failed) return false;
    if (o == outcome::empty) return true;
    first = false;
    if (cmd_ != cmd_if) return true;
    // After an IF condition: THEN opens a block, anything else is the
    // conditional statement.
    const std::size_t rest = nonblank_at(pos_);
    // Fewer than two characters are left, which is too little for a statement, so the line is
    // complete with its condition alone.
    if (text_.size() < rest + 2) return true;
    std::string head = upper(std::string(text_.substr(0, text_.size() < 80 ? text_.size() : 80)));
    // The search begins behind the condition and covers the first 80 columns only. The start is
    // limited to the length of head, since the condition may end beyond it.
    const std::size_t then_at = head.find("THEN", pos_ < head.size() ? pos_ : head.size());
    if (then_at != std::string::npos && then_at >= pos_) {
      // A nonzero IFTHEN means that a block is already open, and there is no provision for a
      // second level.
      if (GENCOM.IFTHEN != 0) {
        put_line(" ...ERROR...NESTED IF THEN STATEMENTS NOT PERMITTED..FIX AND RERUN");
        raise_error(0);
        return false;
      }
      GENCOM.IFTHEN = 1;
      return true;
    }
    cmd_ = cmd_genr;
  }
}

}  // namespace

namespace {

// Copies the counts of the compile to the shared record. MGE counts integers, four for each step,
// and is 0 after a failure; the other counts are published either way.
void publish_counts(const program& prog, bool ok) {
  GENCOM.MGE = ok ? static_cast<std::int32_t>(prog.code.size()) : 0;
  GENCOM.NLAG = prog.nlag;
  GENCOM.NSUM = prog.nsum;
  GENCOM.ICON = prog.const_top;
  GENCOM.NTRS = prog.highest_temp;
  GENCOM.KCONMX = prog.stmt_start;
}

// The scalar plan of kept code (see scalar_plan), when it has one.
void plan_scalar(kept_code& keep, const program& prog) {
  scalar_plan& plan = keep.plan;
  // Cleared first, as keep may still hold the plan of an earlier statement. Each early return
  // below leaves this blank plan.
  plan = scalar_plan{};
  const int k = prog.ref_count();
  const int nsteps = prog.steps();
  if (nsteps < 2 || k < 1 || keep.nlag != 0 || keep.nsum != 0 || keep.uses_functions ||
      keep.uses_recode || keep.no_equals || keep.stmt_start != 0 || keep.target_row != 0 ||
      keep.target_col != 0 || keep.target_colon)
    return;
  for (int i = 1; i <= k; ++i) {
    const std::int64_t ref = prog.refs[static_cast<std::size_t>(i)];
    // Result variables (negative) and single columns are not plain variables, so they rule out a
    // plan.
    if (ref <= 0 || is_column_ref(ref)) return;
  }
  const step end = prog.at(nsteps);
  if (end.opcode != op_end || end.r != kind_store || end.b < 1 || end.b > k) return;
  // END must store into the entry of the statement's own target, the single variable that the plan
  // will set.
  if (prog.refs[static_cast<std::size_t>(end.b)] != keep.target) return;
  // What the value array holds in slot x when step s reads it: the result
  // of the last step before s that wrote x, else what the run put there
  // (an entry's value, an index, a constant, the 1 of 2N+1), else 0.
  auto resolve = [&](int s, std::int32_t x, scalar_operand& o) {
    o = scalar_operand{};
    if (x <= 0) return;
    // Searches backwards, so the nearest earlier write wins. Steps count from 1 but plan steps
    // from 0: a value written by step 1 and read by step 2 resolves to step_result with i = 0.
    for (int e = s - 1; e >= 1; --e) {
      if (prog.at(e).r == x) {
        o.from = scalar_operand::step_result;
        o.i = e - 1;
        return;
      }
    }
    if (x <= k) {
      o.from = scalar_operand::entry;
      o.i = x;
      return;
    }
    // Tested apart from the constants, because an index value changes from run to run; only its
    // place in the values list is recorded.
    for (std::size_t j = 0; j < keep.index_slots.size(); ++j) {
      if (keep.index_slots[j] == x) {
        o.from = scalar_operand::index_text;
        o.i = static_cast<int>(j);
        return;
      }
    }
    for (const auto& [slot, value] : keep.constants) {
      if (slot == x) {
        o.value = value;
        return;
      }
    }
    if (x == prog.one_slot()) o.value = VK_R(1.0);
  };
  for (int s = 1; s < nsteps; ++s) {
    const step st = prog.at(s);
    const bool plain = st.opcode == op_add || st.opcode == op_sub || st.opcode == op_mult ||
                       st.opcode == op_neg || (st.opcode == op_copy && st.a == 0);
    // One other opcode, or a step that writes over an entry's slot, drops the whole plan. The
    // steps collected so far do not matter, as usable is set only at the end.
    if (!plain || st.r <= k) return;
    scalar_step out;
    out.opcode = st.opcode;
    resolve(s, st.a, out.a);
    resolve(s, st.b, out.b);
    plan.steps.push_back(out);
  }
  plan.target_entry = end.b;
  plan.usable = true;
}

}  // namespace

// Compiles without a keep record, so nothing is noted for later use. The caller resets the program
// beforehand, since the compiler adds to whatever code and references it finds.
bool GENR(program& prog, int command, std::string_view line, int start) {
  compiler c(prog, command, line, start);
  const bool ok = c.run();
  publish_counts(prog, ok);
  return ok;
}

// Compiles as GENR does and then stores the code in keep if it can be run again with other index
// values. The return value tells only whether the compile succeeded; kept tells whether keep was
// filled. A statement that cannot be kept is still compiled and usable this time.
bool GENR_keeping(program& prog, int command, std::string_view line, int start,
                  const std::vector<index_span>& spans, kept_code& keep, bool& kept) {
  keep_record rec;
  rec.spans = &spans;
  rec.span_slots.assign(spans.size(), 0);
  compiler c(prog, command, line, start, &rec);
  const bool ok = c.run();
  publish_counts(prog, ok);
  kept = false;
  if (!ok || !rec.ok || !prog.new_target.empty() || !prog.params.empty()) return ok;
  // Each index text must own its slot: a value that equals another constant
  // of the line (or another index) shares one, which other values would not.
  for (int s : rec.span_slots) {
    // With index text 3 in X = A*3 + 3, both numbers share one slot with two uses. A later index
    // of 4 would change the other 3 as well, so the code is not kept.
    if (s == 0 || std::count(rec.constant_uses.begin(), rec.constant_uses.end(), s) != 1) return ok;
  }
  keep.n = prog.n;
  keep.uminus = on(OSCOM.OUMIN);
  keep.code = prog.code;
  keep.refs = prog.refs;
  keep.constants.clear();
  // Index slots are left out, since GENR_from_kept fills them with new values on each use.
  for (int s = prog.first_const(); s <= prog.const_top; ++s)
    if (std::find(rec.span_slots.begin(), rec.span_slots.end(), s) == rec.span_slots.end())
      keep.constants.emplace_back(s, prog.v[static_cast<std::size_t>(s)]);
  keep.index_slots = rec.span_slots;
  keep.names = std::move(rec.names);
  keep.const_top = prog.const_top;
  keep.nlag = prog.nlag;
  keep.nsum = prog.nsum;
  keep.highest_temp = prog.highest_temp;
  keep.stmt_start = prog.stmt_start;
  keep.target = prog.target;
  keep.target_row = prog.target_row;
  keep.target_col = prog.target_col;
  keep.target_colon = prog.target_colon;
  keep.uses_functions = prog.uses_functions;
  keep.uses_recode = prog.uses_recode;
  keep.no_equals = prog.no_equals;
  // The layout GENR_from_kept puts back is this one, without parameters.
  keep.zero_slots.clear();
  prog.for_each_written_slot([&keep](int s) { keep.zero_slots.push_back(s); });
  // The walk may name a slot more than once; sorting brings equal slots together so that unique
  // can remove them.
  std::sort(keep.zero_slots.begin(), keep.zero_slots.end());
  keep.zero_slots.erase(std::unique(keep.zero_slots.begin(), keep.zero_slots.end()),
                        keep.zero_slots.end());
  // Comes after the fields above are filled, because the planner reads the constants, index slots
  // and target from keep.
  plan_scalar(keep, prog);
  kept = true;
  return ok;
}

// Puts kept code back into a program as if the line had just been compiled. The program must have
// been reset first, and values must hold one number for each index slot, in the order of the
// spans.
void GENR_from_kept(program& prog, const kept_code& keep, const std::vector<std::int32_t>& values) {
  // reset_for_kept leaves the code and the reference list of this code in
  // place (an ordinary reset clears the mark).
  if (keep.serial == 0 || prog.kept_layout != keep.serial) {
    // Copied only when the program does not hold this code already. Serial 0 identifies no code,
    // so it is copied every time.
    prog.code = keep.code;
    prog.refs = keep.refs;
  }
  // Lets the next reset_for_kept with this serial leave the code and references where they are.
  prog.kept_layout = keep.serial;
  for (const auto& [slot, x] : keep.constants) prog.v[static_cast<std::size_t>(slot)] = x;
  for (std::size_t i = 0; i < keep.index_slots.size(); ++i)
    prog.v[static_cast<std::size_t>(keep.index_slots[i])] = static_cast<real>(values[i]);
  prog.const_top = keep.const_top;
  prog.nlag = keep.nlag;
  prog.nsum = keep.nsum;
  prog.highest_temp = keep.highest_temp;
  prog.stmt_start = keep.stmt_start;
  prog.target = keep.target;
  prog.target_row = keep.target_row;
  prog.target_col = keep.target_col;
  prog.target_colon = keep.target_colon;
  prog.uses_functions = keep.uses_functions;
  prog.uses_recode = keep.uses_recode;
  prog.no_equals = keep.no_equals;
  // A full compile prints these notes and publishes its counts, so both are repeated here.
  lag_notes(prog);
  publish_counts(prog, true);
}

}  // namespace vk::expr

/*
 * Walks the rest of a command line once, column by column, and sorts what it finds into variable
 * references and argument words. SCANIT builds a scanner and run() picks a path from the current
 * character: in list mode names pass through list_word() and lookup_or_create() to add_entry(),
 * and from the first slash on words pass to store_word(). The helpers share one cursor, pos_, so
 * whichever consumes text must move it. Results go to the global records, and stopped_ ends the
 * loop after an error. IKOD, LENGTH, ISTART and the two list flags must be set before the call.
 */
#include "engine/interp/scanner.hpp"

#include <string>
#include <vector>

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_bank.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/interp/controllers.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/session/lexical.hpp"
#include "engine/session/scan_results.hpp"
#include "engine/session/variables.hpp"

namespace vk {

// Names of the reserved coefficient slots just above the variable limit.
extern const char* const reserved_names[n_reserved_names];

namespace {

constexpr int max_stored_chars = arg_word_span * 8;  // 320

// Dash, colon, dot and parentheses are left out on purpose: they end a name, so list_word() can
// look at the character after it for a range, a column or a lag list.
bool name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '#' || c == '@' || c == '%';
}

// Colon and dash are missing because their meaning depends on the command and on a preceding "=",
// which run() tests itself.
bool ends_word(char c) {
  return c == ' ' || c == '=' || c == ',' || c == ';' || c == ')' || c == '(' || c == '/' ||
         c == '\\';
}

class scanner {
 public:
  void run();

 private:
  int len_ = 0;
  int pos_ = 1;  // 1-based column
  bool list_mode_ = false;
  bool create_ = false;
  int ikod_ = 0;
  // This and lasadd0_ are snapshots taken before any variable is created. Putting them back drops
  // every placeholder this scan added.
  std::int32_t nvars0_ = 0;
  std::int64_t lasadd0_ = 0;
  bool after_eq_ = false;  // the word being read follows a stored "="
  bool in_group_ = false;  // inside "(" ... ")" of a variable list
  bool stopped_ = false;
  int list_names_ = 0;  // names looked up so far (COPY's first must exist)

  // Columns past the end read as blank, so callers may peek at the character after a word without
  // a length test. There is no lower check, so c must be at least 1.
  char at(int c) const { return c <= len_ ? VCOM.col(c) : ' '; }
  void store_word(const std::string& w);
  bool add_entry(std::int32_t ref, std::int32_t lag);
  void fail(std::string_view line, std::int32_t err);
  void syntax_error(int column);
  void list_word(std::string w, int word_end);
  std::int32_t lookup_or_create(const std::string& name8);
  void parenthesised_part();
  void lag_list(std::int32_t slot, const std::string& name);
  void file_rest();
};

// Restoring both counters removes variables created earlier on the same line, so a rejected
// command leaves no half-made names. List entries and words already stored are not undone; callers
// must return once stopped_ is set.
void scanner::fail(std::string_view line, std::int32_t err) {
  report_error(line, err);
  DATCOM.NVARS = nvars0_;
  ADDCOM.LASADD = lasadd0_;
  stopped_ = true;
}

// The "$" is printed after column + 2 blanks, so a fault in column 5 puts it in position 8 of the
// printed line.
void scanner::syntax_error(int column) {
  print_line(std::string(static_cast<std::size_t>(column + 2), ' ') + "$");
  fail(" ...ERROR..SYNTAX ERROR", 1016);
}

// Slots overlap: word k starts at arg(k) and fills arg_word_span slots of eight characters, blank
// padded. The next word starts one slot later and overwrites the tail of this one, so only the
// last word keeps more than its first eight characters. With "AAAAAAAABB" then "C", arg(1) holds
// "AAAAAAAA" and arg(2) holds "C".
void scanner::store_word(const std::string& w) {
  if (SCNCOM.NWORDS >= max_arg_words) {
    fail(" ...ERROR..STATEMENT TOO LONG", 1017);
    return;
  }
  int k = ++SCNCOM.NWORDS;
  // Gets the word before it is cut to max_stored_chars.
  record_scanned_word(k, w);
  std::string t = w.substr(0, max_stored_chars);
  t.resize(max_stored_chars, ' ');
  for (int s = 0; s < arg_word_span; ++s)
    set_text(VLCOM.arg(k + s), std::string_view(t).substr(static_cast<std::size_t>(8 * s), 8));
  ++SCNCOM.NOPS;
}

// Entries are numbered from 1 and limited to MAXVAR. A false return means the scan has already
// been stopped, so loops that add several entries must end there. in_group_ is recorded with the
// entry, which is how grouped names can be told from the others later.
bool scanner::add_entry(std::int32_t ref, std::int32_t lag) {
  if (SCNCOM.NF >= DATCOM.MAXVAR) {
    fail(" ...ERROR..STATEMENT TOO LONG", 1017);
    return false;
  }
  ++SCNCOM.NF;
  VLIST(SCNCOM.NF) = ref;
  VLAG(SCNCOM.NF) = lag;
  record_scanned_entry(SCNCOM.NF, in_group_);
  return true;
}

// Tries the variable table, then the data bank, then the reserved names, and creates a placeholder
// only when all three fail and creation is allowed. A result of 0 means there is nothing to add:
// either the scan was stopped, or DELETE was given a name it cannot find and simply goes on.
std::int32_t scanner::lookup_or_create(const std::string& name8) {
  std::int32_t k = NAMLOC(name8);
  ++list_names_;
  if (k != 0) return k;
  // Under SET DB a name not in the table comes from its data bank (READ
  // reads the bank itself; DELETE does not load what it removes).
  if (on(OSCOM.ODB) && ikod_ != cmd_read && ikod_ != cmd_delete &&
      (k = load_data_bank_variable(name8)) > 0)
    return k;
  word8 u = upper_word(name8);
  // Reserved names resolve to slots just past the limit: the first gives MAXVAR + 1, the second
  // MAXVAR + 2. A real variable of the same name wins, since the table was searched first.
  for (int r = 0; r < n_reserved_names; ++r) {
    if (make_word(reserved_names[r]) == u) return DATCOM.MAXVAR + r + 1;
  }
  // COPY's first name is its source and must exist even when the command may create the names
  // after it.
  bool may_create = create_ && !(ikod_ == cmd_copy && list_names_ == 1);
  if (!may_create) {
    // DELETE's keywords are read by DELETE itself.
    if (ikod_ == cmd_delete && list_names_ == 1 &&
        (u == make_word("ALL") || u == make_word("ALL_") || u == make_word("ALLDATA")))
      return 0;
    bool quiet = ikod_ == cmd_delete && !on(OCOM.OPUT);
    std::string msg = " ...ERROR..VARIABLE " + name8 + " DOES NOT EXIST.";
    if (ikod_ == cmd_delete) {
      if (!quiet) print_line(msg);
      return 0;
    }
    fail(msg, 1014);
    return 0;
  }
  // One-word placeholder (spacing 0) at the end of the work array.
  if (DATCOM.NVARS + 1 > DATCOM.MAXVAR) {
    // Both limits are tested before anything is changed, and each failure restores the counters as
    // fail() does, without going through it.
    VARLIM();
    DATCOM.NVARS = nvars0_;
    ADDCOM.LASADD = lasadd0_;
    stopped_ = true;
    return 0;
  }
  if (ADDCOM.LASADD + 1 > ADDCOM.MAXADD) {
    ADDCOM.NEED = ADDCOM.LASADD + 1;
    NOCORE();
    OCOM.ODONT = T_;
    DATCOM.NVARS = nvars0_;
    ADDCOM.LASADD = lasadd0_;
    stopped_ = true;
    return 0;
  }
  std::int32_t slot = ++DATCOM.NVARS;
  // The placeholder takes one word of the work array, set to 0, and LASADD moves on so that the
  // next new variable gets a different address.
  KADD(slot) = ++ADDCOM.LASADD;
  WK(KADD(slot)) = 0;
  // With OLC on the upper-case form is stored; otherwise the name keeps the case it was typed in.
  set_text(VNAME(slot), name_len, on(OSCOM.OLC) ? std::string(text_of(u)) : name8);
  ++SCNCOM.NEWV;
  return slot;
}

// Reads "(lag)", "(first.last)", and optionally ",order,endcon", and adds one entry per lag. For
// example X(1.3,2) gives a = 1, b = 3, order = 2 and so three entries, for lags 1, 2 and 3. Blanks
// inside the parentheses are ignored.
void scanner::lag_list(std::int32_t slot, const std::string& name) {
  // pos_ is at '('.
  int close = pos_ + 1;
  while (close <= len_ && at(close) != ')') ++close;
  if (close > len_) {
    syntax_error(pos_);
    return;
  }
  std::string inside;
  for (int c = pos_ + 1; c < close; ++c) inside.push_back(at(c));
  pos_ = close + 1;
  ++SCNCOM.NFPAR;
  std::vector<std::string> items;
  std::string cur;
  for (char c : inside) {
    if (c == ',') {
      items.push_back(cur);
      cur.clear();
    } else if (c != ' ') {
      cur.push_back(c);
    }
  }
  items.push_back(cur);
  // At most three digits are accepted, so the sum stays at or below 999 and cannot overflow. An
  // empty item fails, which makes "X()" and "X(1,)" syntax errors.
  auto whole = [&](const std::string& s, int& v) {
    if (s.empty() || s.size() > 3) return false;
    v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    return true;
  };
  int a = 0, b = 0, order = 0, endcon = 0;
  bool range = false;
  std::string first = items[0];
  std::size_t dot = first.find('.');
  bool ok;
  if (dot != std::string::npos) {
    range = true;
    ok = whole(first.substr(0, dot), a) && whole(first.substr(dot + 1), b);
  } else {
    ok = whole(first, a);
    b = a;
  }
  if (ok && items.size() > 1) ok = whole(items[1], order);
  if (ok && items.size() > 2) ok = whole(items[2], endcon);
  // An end condition past what a lag word holds would wrap it round.
  if (!ok || items.size() > 3 || b < a || endcon > est::max_lag_word_end) {
    syntax_error(pos_ - 1);
    return;
  }
  for (int lag = a; lag <= b; ++lag) {
    std::int32_t code = est::make_lag_word(lag, order, endcon);
    // A zero lag word means an unlagged variable and is stored as the plain slot, so it looks the
    // same as a name written without parentheses.
    if (code == 0) {
      if (!add_entry(slot, 0)) return;
    } else if (!add_entry(est::lagged_code(slot), code)) {
      return;
    }
  }
  if (range && on(OCOM.OPUT)) {
    print_line("  LAG FOR " + name + "RANGE =" + ed::I(a, 3) + ed::I(b, 3) +
               " ORDER=" + ed::I(order, 2) + " ENDCON=" + ed::I(endcon, 1));
  }
}

// One or two digits are taken as a unit number, kept in INPAR and added as an entry. Other text,
// including nothing at all, goes to VBRAK, with INPAR set to L88 and INLINE as the entry. So "(8)"
// is unit 8, while "(123)" is treated as text.
void scanner::parenthesised_part() {
  int close = pos_ + 1;
  while (close <= len_ && at(close) != ')') ++close;
  std::string inside;
  for (int c = pos_ + 1; c < close && c <= len_; ++c) inside.push_back(at(c));
  pos_ = close + 1;
  std::size_t b = inside.find_first_not_of(' ');
  std::size_t e = inside.find_last_not_of(' ');
  std::string t = b == std::string::npos ? "" : inside.substr(b, e - b + 1);
  ++SCNCOM.NFPAR;
  bool unit =
      !t.empty() && t.size() <= 2 && NAMCHK(t[0]) == 0 && (t.size() == 1 || NAMCHK(t[1]) == 0);
  if (unit) {
    int u = std::stoi(t);
    SCNCOM.INPAR = u;
    add_entry(u, 0);
  } else {
    set_text(SCNCOM.VBRAK, t);
    SCNCOM.INPAR = IOCOM.L88;
    add_entry(IOCOM.INLINE, 0);
  }
}

// Called with pos_ already at word_end, the column just after w. Forms that use the following text
// move pos_ further; run() compares the two to see whether that happened.
void scanner::list_word(std::string w, int word_end) {
  // Names have up to 24 characters: a longer word names such a variable
  // when one exists (a renamed or generated one); otherwise it is cut to
  // eight characters, as the list has always read it.
  if (w.size() > 8 && NAMLOC(w.substr(0, name_len)) > 0) {
    w.resize(std::min<std::size_t>(w.size(), name_len));
  } else if (w.size() > 8) {
    std::string cut = w.substr(0, 8);
    print_line(" ...WARNING.." + w + " IS TRUNCATED TO " + cut);
    w = cut;
  }
  if (NAMCHK(w[0]) == 0 || w[0] == '.') return;  // numbers are not list entries
  // Range name1-name2.
  if (at(word_end) == '-') {
    int p = word_end + 1;
    std::string w2;
    while (p <= len_ && name_char(at(p))) w2.push_back(at(p++));
    auto split = [](const std::string& s, std::string& prefix, std::string& digits) {
      std::size_t d = s.size();
      while (d > 0 && s[d - 1] >= '0' && s[d - 1] <= '9') --d;
      prefix = s.substr(0, d);
      digits = s.substr(d);
    };
    std::string p1, d1, p2, d2;
    split(w, p1, d1);
    split(w2.substr(0, 8), p2, d2);
    word8 u1 = upper_word(p1), u2 = upper_word(p2);
    // Both ends need the same prefix, ignoring case, one to four digits, and a rising number.
    // X1-X3 passes; X3-X1 and X1-Y3 fail. The digit limit also keeps stoi in range.
    if (d1.empty() || d2.empty() || d1.size() > 4 || d2.size() > 4 || u1 != u2 ||
        std::stoi(d2) <= std::stoi(d1)) {
      syntax_error(word_end);
      return;
    }
    pos_ = p;
    int from = std::stoi(d1), to = std::stoi(d2);
    for (int n = from; n <= to && !stopped_; ++n) {
      std::string num = std::to_string(n);
      // Leading zeros of the first name set the width: X08-X10 yields X08, X09 and X10, while
      // X8-X10 yields X8, X9 and X10.
      if (d1.size() > num.size() && d1[0] == '0') num.insert(0, d1.size() - num.size(), '0');
      std::string nm = p1 + num;
      std::int32_t k = lookup_or_create(nm);
      if (k != 0) add_entry(k, 0);
    }
    return;
  }
  // name:c
  if (at(word_end) == ':') {
    int p = word_end + 1;
    std::string digits;
    while (p <= len_ && at(p) >= '0' && at(p) <= '9') digits.push_back(at(p++));
    // Nine digits is the most read, and the value is then checked against MXCOL before it is used.
    if (digits.empty() || digits.size() > 9) {
      syntax_error(word_end);
      return;
    }
    pos_ = p;
    std::int32_t k = lookup_or_create(w);
    if (k == 0) return;
    long long c = std::stoll(digits);
    if (c > GENCOM.MXCOL) {
      fail(" ...ERROR.." + ed::I(c, 10) + " EXCEEDS MAXCOL=" + ed::I(GENCOM.MXCOL, 10) +
               " USE SET MAXCOL=",
           1015);
      return;
    }
    // Slot and column share one number, slot * MXCOL + column. With MXCOL = 20000, column 3 of
    // slot 7 is 140003. The product is formed in 64 bits; SET MAXCOLON bounds MXCOL so that the
    // result fits the 32-bit entry.
    add_entry(static_cast<std::int32_t>(k * static_cast<long long>(GENCOM.MXCOL) + c), 0);
    return;
  }
  std::int32_t k = lookup_or_create(w);
  if (k == 0) return;
  // READ fills each variable once, so a repeated name stops the scan. This path leaves the
  // variable counters as they are, unlike fail().
  if (ikod_ == cmd_read && k > 0) {
    for (int e = 1; e <= SCNCOM.NF; ++e) {
      if (VLIST(e) == k) {
        print_line(" ...ERROR.." + w + " IS IN READ COMMAND MORE THAN ONCE");
        if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
        OCOM.ODONT = T_;
        stopped_ = true;
        return;
      }
    }
  }
  if (at(word_end) == '(') {
    pos_ = word_end;
    lag_list(k, w);
    return;
  }
  add_entry(k, 0);
}

// FILE: everything after the first word (and an "=") is one word.
void scanner::file_rest() {
  while (pos_ <= len_ && at(pos_) == ' ') ++pos_;
  if (at(pos_) == '=') {
    store_word("=");
    ++pos_;
    while (pos_ <= len_ && at(pos_) == ' ') ++pos_;
  }
  if (pos_ > len_) return;
  std::string rest;
  for (int c = pos_; c <= len_; ++c) rest.push_back(at(c));
  store_word(rest);
  pos_ = len_ + 1;
}

void scanner::run() {
  ikod_ = INPCOM.IKOD;
  len_ = INPCOM.LENGTH;
  // A start column below 1 is read as 1, because columns are 1-based.
  pos_ = SCNCOM.ISTART < 1 ? 1 : SCNCOM.ISTART;
  list_mode_ = on(OCOM.OTNUM);
  create_ = on(OCOM.ONEWV);
  nvars0_ = DATCOM.NVARS;
  lasadd0_ = ADDCOM.LASADD;
  set_text(SCNCOM.VBRAK, "");
  // All counts restart here, since the records still hold the previous command's results.
  SCNCOM.NF = SCNCOM.NOPS = SCNCOM.NWORDS = SCNCOM.NFPAR = SCNCOM.INPAR = SCNCOM.NEWV = 0;
  for (int s = 1; s <= arg_word_span; ++s) set_text(VLCOM.arg(s), "");
  clear_scanned_groups();
  bool slash_seen = false;
  bool pending_eq = false;  // PROCEDUR: "=" stored after the next word
  bool first_file_word = ikod_ == cmd_file;
  const bool rw = ikod_ == cmd_read || ikod_ == cmd_print || ikod_ == cmd_write;

  while (pos_ <= len_ && !stopped_) {
    char c = at(pos_);
    if (c == ' ' || c == ',' || c == ';') {
      ++pos_;
      continue;
    }
    // The first word of FILE may itself begin with a slash, so it is exempt from the list
    // separator rule.
    if ((c == '/' || c == '\\') && !first_file_word) {
      if (in_group_) {
        syntax_error(pos_);
        break;
      }
      if (!slash_seen) {
        slash_seen = true;
        list_mode_ = false;
        // Words stored before the first slash are dropped by restarting the count, except for
        // CONFIDEN and INTEGRAT, which keep NWORDS running. NOPS restarts for every command, so it
        // counts only the words after the slash. Later slashes merely separate words.
        if (ikod_ != cmd_confiden && ikod_ != cmd_integrat) SCNCOM.NWORDS = 0;
        SCNCOM.NOPS = 0;
      }
      ++pos_;
      continue;
    }
    if (c == '=' || (c == ':' && !list_mode_ && ikod_ != cmd_set)) {
      if (list_mode_) {
        syntax_error(pos_);
        break;
      }
      if (ikod_ == cmd_procedur && c == '=') {
        pending_eq = true;
      } else {
        store_word(std::string(1, c));
        after_eq_ = c == '=';
      }
      ++pos_;
      continue;
    }
    if (list_mode_) {
      if (c == '(' && rw) {
        parenthesised_part();
        continue;
      }
      // OLSQ, 2SLS, INSTRUME, HETERO and MLE: a parenthesised group of
      // names (stepwise candidates, instruments, variance or precision
      // variables); its entries are counted apart.
      if ((ikod_ == cmd_olsq || ikod_ == cmd_twosls || ikod_ == cmd_instrume ||
           ikod_ == cmd_hetero || ikod_ == cmd_mle) &&
          (c == '(' || (c == ')' && in_group_))) {
        // True for "(" inside an open group and so rejects nesting. A ")" gets here only when a
        // group is open, and then closes it.
        if ((c == '(') == in_group_) {
          syntax_error(pos_);
          break;
        }
        in_group_ = c == '(';
        ++pos_;
        continue;
      }
      if (!name_char(c) && c != '.') {
        syntax_error(pos_);
        break;
      }
      std::string w;
      int p = pos_;
      // A dot is taken only as the first character or inside a word that starts with a digit. This
      // keeps "1.5" whole, so list_word() drops it as one number.
      while (p <= len_ && (name_char(at(p)) || (w.empty() && at(p) == '.') ||
                           (!w.empty() && NAMCHK(w[0]) == 0 && at(p) == '.')))
        w.push_back(at(p++));
      pos_ = p;
      list_word(w, p);
      // An unchanged cursor means the next character is still unread. A stray parenthesis is an
      // error, while a lone colon or dash is stepped over, since the next pass would reject it as
      // a character that cannot start a name.
      if (pos_ == p) {
        // list_word did not consume a following part; skip a lone ':' etc.
        char n = at(pos_);
        if ((n == ')' && !in_group_) || n == '(' || n == ':' || n == '-') {
          if (n == '(' || n == ')') {
            syntax_error(pos_);
            break;
          }
          ++pos_;
        }
      }
      continue;
    }
    // Outside list mode: argument words.
    if (c == '(' || c == ')') {
      ++pos_;
      continue;
    }
    std::string w;
    int p = pos_;
    if (first_file_word) {
      while (p <= len_ && at(p) != ' ' && at(p) != '=') w.push_back(at(p++));
      pos_ = p;
      store_word(w);
      first_file_word = false;
      file_rest();
      continue;
    }
    bool value_word = after_eq_;
    while (p <= len_) {
      char d = at(p);
      if (ends_word(d)) break;
      if (d == ':' && ikod_ != cmd_set) break;
      // A dash splits words unless the word follows "=". "A-B" gives "A" and "-B", whereas in
      // "D=1-2" the value stays "1-2". A dash in first place is always taken, so the loop moves
      // forward.
      if (d == '-' && !w.empty() && !value_word) break;
      w.push_back(d);
      ++p;
    }
    pos_ = p;
    after_eq_ = false;
    store_word(w);
    if (pending_eq) {
      store_word("=");
      pending_eq = false;
    }
  }
  // A group still open at the end of the line is reported one column past the last character.
  if (!stopped_ && in_group_) syntax_error(len_ + 1);
  if (on(OSCOM.ODMMP)) {
    std::vector<std::string> lines;
    std::string row = " ";
    for (int e = 1; e <= SCNCOM.NF; ++e) {
      row += ed::I(VLIST(e), 4);
      if (e % 10 == 0 || e == SCNCOM.NF) {
        lines.push_back(row);
        row.assign(1, ' ');
      }
    }
    for (int e = 1; e <= SCNCOM.NOPS; ++e) {
      row += std::string(text_of(VLCOM.arg(e)));
      if (e % 10 == 0 || e == SCNCOM.NOPS) {
        lines.push_back(row);
        row.assign(1, ' ');
      }
    }
    print_lines(lines);
  }
}

}  // namespace

// The order fixes the slot numbers, because lookup_or_create() returns MAXVAR plus the 1-based
// position. Inserting or moving a name renumbers those after it.
const char* const reserved_names[n_reserved_names] = {"CONSTANT", "ALPHA_",   "BETA_", "GAMMA_",
                                                      "DELTA_",   "EPSILON_", "RHO_",  "PHI_",
                                                      "THETA_",   "_OMEGA",   "PSI_"};

// A fresh scanner per call means no cursor or group state is carried over from one command to the
// next.
void loop::SCANIT() {
  trace_if("SCANIT");
  scanner s;
  s.run();
}

}  // namespace vk

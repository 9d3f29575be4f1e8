// SAMPLE, SMPL and TIME: the sample range with its gaps, and the calendar
// of the observations. Every word is checked before the sample changes, so a
// command with an error leaves the sample as it was.
#include "engine/files/sample_commands.hpp"

#include <cctype>
#include <string>
#include <vector>

#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

// Index in TEMCOM where SMPL leaves the number of observations in use.
constexpr int res_n = 24;

// Joins the slots from k on until a blank one, which matters only for the last word; an earlier
// word ends after its own slot. The parts are joined before trimming.
std::string word_text(int k) {
  std::string w;
  // The last stored word keeps its full text across the following slots.
  for (int s = k; s <= SCNCOM.NWORDS + arg_word_span && s < k + arg_word_span; ++s) {
    std::string part(text_of(VLCOM.arg(s)));
    if (s > k && (k < SCNCOM.NWORDS || part.find_first_not_of(' ') == std::string::npos)) break;
    w += part;
  }
  return std::string(trimmed(w));
}

// The error number is the command code times 1000 plus the code of the check that failed, so
// command 12 with code 3 would give 12003. Unless OTALK is on, OSCAN is switched on as well.
void syntax_error(int cmd, int code) {
  print_line(" ...ERROR..SYNTAX ERROR IN ABOVE COMMAND");
  OCOM.ODONT = T_;
  set_err(cmd * 1000 + code);
  if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
}

// A number word: digits with an optional point. year.period gives the
// period as the digits after the point read as an integer.
bool read_number(const std::string& w, long long& whole, bool& point, long long& after) {
  // No sign is accepted, and at least one digit must come before the point: "1980." passes and
  // ".5" fails. Leading zeros after the point vanish, so 1980.1 and 1980.01 both give period 1,
  // while 1980.10 gives 10.
  whole = 0;
  after = 0;
  point = false;
  std::size_t i = 0;
  if (w.empty()) return false;
  bool digits = false;
  for (; i < w.size() && std::isdigit(static_cast<unsigned char>(w[i])); ++i) {
    whole = whole * 10 + (w[i] - '0');
    digits = true;
    // Testing after each digit keeps a long word from overflowing the total.
    if (whole > 2000000000LL) return false;
  }
  if (i < w.size() && w[i] == '.') {
    point = true;
    ++i;
    for (; i < w.size() && std::isdigit(static_cast<unsigned char>(w[i])); ++i) {
      after = after * 10 + (w[i] - '0');
      if (after > 2000000000LL) return false;
    }
  }
  return digits && i == w.size();
}

// Value of a variable or result word (its first element, or the element of
// the named column), truncated toward zero.
bool value_of_name(const std::string& name, int column, long long& v) {
  // NAMLOC gives 0 for an unknown name, a negative index for a result held in TEMCOM and a
  // positive slot for a variable. The column plays no part for a result.
  int k = NAMLOC(name);
  if (k == 0) return false;
  real x;
  if (k < 0) {
    x = TEMCOM.at(-k);
  } else {
    if (!data_store::has_storage(k)) return false;
    int len = data_store::length_of(k);
    int cols = data_store::columns_of(k);
    std::int64_t pos = 1;
    if (column > 0) {
      if (cols > 1) {
        if (column > cols) return false;
        // Columns are stored one after another: with 20 elements in 2 columns, column 2 starts at
        // 11. For a single column the number picks the element itself.
        pos = static_cast<std::int64_t>(column - 1) * (len / cols) + 1;
      } else {
        if (column > len) return false;
        pos = column;
      }
    }
    x = data_store::get(k, pos);
  }
  // Written as a negated range test so that a NaN fails too; the bound also keeps the cast within
  // range.
  if (!(x > VK_R(-2e9) && x < VK_R(2e9))) return false;
  v = static_cast<long long>(x);
  return true;
}

}  // namespace

// Turns each number, date or name into one observation number. On failure bad_word holds the
// 1-based position of the offending word, and obs may be partly filled.
bool sample_words_to_observations(const std::vector<std::string>& words,
                                  std::vector<long long>& obs, int& bad_word) {
  obs.clear();
  bad_word = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    long long v = 0;
    if (!w.empty() && std::isdigit(static_cast<unsigned char>(w[0]))) {
      long long whole = 0, after = 0;
      bool point = false;
      if (!read_number(w, whole, point, after)) {
        bad_word = static_cast<int>(i) + 1;
        return false;
      }
      if (point) {
        // A date: it needs a calendar, a year not before its start and a
        // period within the year.
        long long period = after == 0 ? 1 : after;
        // ITIME2 is at least 1 once TIME has run, so 0 means there is no calendar.
        if (DATCOM.ITIME2 == 0 || whole < DATCOM.ITIME1 || period > DATCOM.ITIME3) {
          bad_word = static_cast<int>(i) + 1;
          return false;
        }
        // With a calendar starting at 1980.1 and frequency 4, 1982.3 gives (3 - 1) + 1 + 2 * 4 =
        // 11. A date earlier in the first year than the start gives a value below 1, which SMPL
        // rejects.
        v = (period - DATCOM.ITIME2) + 1 + (whole - DATCOM.ITIME1) * DATCOM.ITIME3;
      } else {
        v = whole;
      }
    } else if (!w.empty() && (std::isalpha(static_cast<unsigned char>(w[0])) || w[0] == '$')) {
      int column = 0;
      if (i + 2 < words.size() + 0 && words[i + 1] == ":") {
        long long c = 0, a = 0;
        bool p = false;
        if (!read_number(words[i + 2], c, p, a) || p || c > 1000 || c < 1) {
          bad_word = static_cast<int>(i) + 3;
          return false;
        }
        column = static_cast<int>(c);
      }
      if (!value_of_name(w, column, v)) {
        bad_word = static_cast<int>(i) + 1;
        return false;
      }
      // Steps over the colon and the column number, which belong to this name.
      if (column > 0) i += 2;
    } else {
      bad_word = static_cast<int>(i) + 1;
      return false;
    }
    // Equal neighbours are allowed, so "5 5" is a range of one observation.
    if (!obs.empty() && v < obs.back()) {
      bad_word = static_cast<int>(i) + 1;
      return false;
    }
    obs.push_back(v);
  }
  return true;
}

// Serves both TIME and SAMPLE/SMPL, told apart by the command code in IKOD.
void SMPL() {
  trace_if("SMPL");
  const int cmd = INPCOM.IKOD;
  std::vector<std::string> words;
  for (int k = 1; k <= SCNCOM.NWORDS; ++k)
    words.push_back(std::string(trimmed(text_of(VLCOM.arg(k)))));
  if (!words.empty()) words.back() = word_text(SCNCOM.NWORDS);

  if (cmd == cmd_time) {
    if (words.empty()) {
      print_line(" COMMAND STRUCTURE: TIME beg freq var");
      return;
    }
    long long year = 0, after = 0, freq = 0, a2 = 0;
    bool point = false, p2 = false;
    // A missing frequency reads as 0, which becomes 1 (annual).
    if (!read_number(words[0], year, point, after) ||
        (words.size() > 1 && !read_number(words[1], freq, p2, a2)))
      return syntax_error(cmd, 1);
    long long period = after < 1 ? 1 : after;
    if (freq < 1) freq = 1;
    if (period > freq) return syntax_error(cmd, 2);
    std::string var = words.size() > 2 ? words[2] : "";
    if (!var.empty() && !std::isalpha(static_cast<unsigned char>(var[0])))
      return syntax_error(cmd, 3);
    // The calendar is stored before the optional variable is built, so it stays in force even if
    // that step fails.
    DATCOM.ITIME1 = static_cast<std::int32_t>(year);
    DATCOM.ITIME2 = static_cast<std::int32_t>(period);
    DATCOM.ITIME3 = static_cast<std::int32_t>(freq);
    if (var.empty()) return;
    if (DATCOM.IEND < 1) {
      print_line(" ...ERROR..SAMPLE RANGE HAS NOT BEEN DEFINED FOR: " + var.substr(0, 8));
      OCOM.ODONT = T_;
      set_err(cmd * 1000 + 4);
      return;
    }
    int k = NAMLOC(var);
    std::int32_t slot = data_store::create(var, 1, DATCOM.IEND, 1, k > 0 ? k : 0);
    if (slot <= 0) return;
    print_line("  VARIABLE " + var.substr(0, 8) +
               std::string(8 - std::min<std::size_t>(8, var.size()), ' ') + " CREATED WITH " +
               ed::I(DATCOM.IEND, 5) + " OBSERVATIONS");
    // The divisor leaves enough decimals for the largest period: frequency 4 gives 1980.1, 12
    // gives 1980.01 and 365 gives 1980.001.
    const int divisor = freq <= 9 ? 10 : freq <= 99 ? 100 : 1000;
    long long y = year, per = period;
    for (int t = 1; t <= DATCOM.IEND; ++t) {
      data_store::set(slot, t, static_cast<real>(y) + static_cast<real>(per) / divisor);
      // After the last period the year moves on: from 1980.2 at frequency 4 come 1980.3, 1980.4
      // and 1981.1.
      if (++per > freq) {
        per = 1;
        ++y;
      }
    }
    if (DATCOM.MAXOB < DATCOM.IEND) DATCOM.MAXOB = DATCOM.IEND;
    return;
  }

  // SAMPLE and SMPL.
  if (words.empty()) {
    print_line(" COMMAND STRUCTURE: SAMPLE beg end beg end ...");
    return;
  }
  if (words.size() % 2 != 0 || words.size() < 2) {
    // ":" column words are part of a name reference, not ranges.
    std::size_t colons = 0;
    // A name with its colon and column number takes three words but yields one observation, so it
    // does not change whether the count is even.
    for (const auto& w : words) colons += w == ":" ? 1 : 0;
    if ((words.size() - 2 * colons) % 2 != 0 || words.size() - 2 * colons < 2) {
      print_line(" ...ERROR..ONLY" + ed::I(static_cast<long long>(words.size()), 4) +
                 " SAMPLE PERIODS..USE EVEN NUMBER");
      OCOM.ODONT = T_;
      set_err(cmd * 1000 + 1);
      if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
      return;
    }
  }
  std::vector<long long> obs;
  int bad = 0;
  if (!sample_words_to_observations(words, obs, bad) || obs.size() % 2 != 0)
    return syntax_error(cmd, 2);
  // The values never decrease, so checking the first and last bounds them all and keeps the casts
  // below in range.
  const long long beg = obs.front(), end = obs.back();
  if (beg < 1 || end < 1 || beg > end || end > 2000000000LL) return syntax_error(cmd, 3);
  // obs[i] ends one range and obs[i + 1] begins the next: 1 10 15 20 leaves 11 to 14 out, while 1
  // 10 11 20 leaves nothing out and is refused.
  for (std::size_t i = 1; i + 1 < obs.size(); i += 2)
    if (obs[i + 1] <= obs[i] + 1) return syntax_error(cmd, 4);  // empty gap

  // Everything is valid: the sample changes now.
  ADDCOM.KTEST = 0;
  OSCOM.OSMPL = F_;
  DATCOM.IBEG = static_cast<std::int32_t>(beg);
  DATCOM.IEND = static_cast<std::int32_t>(end);
  if (DATCOM.MAXOB < DATCOM.IEND) DATCOM.MAXOB = DATCOM.IEND;
  DATCOM.NOBS = DATCOM.IEND - DATCOM.IBEG + 1;
  if (on(OSCOM.ODMMP)) print_line(" SMPL" + ed::I(DATCOM.IBEG, 8) + ed::I(DATCOM.IEND, 8));
  int sk = data_store::skip_slot();
  if (sk > 0) {
    int n = data_store::length_of(sk);
    DATCOM.NSKIP = n;
    for (int t = 1; t <= n; ++t) {
      real f = data_store::get(sk, t);
      // SMPL marks an observation by adding 2 to its skip code, so taking 2 off removes the
      // previous sample's gaps and brings back a code of 0 or 1. A 9 is never altered. This runs
      // even when the new sample has no gaps.
      if (f > 1 && f != 9) data_store::set(sk, t, f - 2);
    }
  }
  if (obs.size() > 2) {
    if (sk == 0 || data_store::length_of(sk) <= DATCOM.IEND) {
      std::vector<real> old;
      // The codes are copied out before create is called on the same slot, then written back with
      // zeros after them. The new length is MAXOB, raised above to at least IEND, so every gap
      // fits.
      if (sk > 0)
        for (int t = 1; t <= data_store::length_of(sk); ++t) old.push_back(data_store::get(sk, t));
      std::int32_t slot = data_store::create("SKIP$", 1, DATCOM.MAXOB, 1, sk);
      if (slot <= 0) return;
      for (int t = 1; t <= DATCOM.MAXOB; ++t)
        data_store::set(
            slot, t, t <= static_cast<int>(old.size()) ? old[static_cast<std::size_t>(t - 1)] : 0);
      sk = slot;
    }
    std::int32_t ref = sk;
    std::int64_t start = 0, spacing = 0, length = 0, columns = 0;
    int type = 0;
    INFO(ref, start, spacing, type, length, columns);
    DATCOM.LSKIP = static_cast<std::int32_t>(start + 3);
    OSCOM.OSMPL = T_;
    for (std::size_t i = 1; i + 1 < obs.size(); i += 2)
      for (long long t = obs[i] + 1; t < obs[i + 1]; ++t) {
        real f = data_store::get(sk, t);
        // For 1 10 15 20, observations 11 to 14 go from 0 to 2, or from 1 to 3.
        if (f != 9) data_store::set(sk, t, f + 2);
      }
  }
  long long skipped = 0;
  if (sk > 0) {
    int n = data_store::length_of(sk);
    // Any positive code counts as skipped, whether set here or not; observations beyond the skip
    // variable count as used.
    for (long long t = DATCOM.IBEG; t <= std::min<long long>(DATCOM.IEND, n); ++t)
      if (data_store::get(sk, t) > 0) ++skipped;
  }
  // NOBS still includes the gaps: 1 10 15 20 gives NOBS = 20, and with no other codes 16 is stored
  // here.
  TEMCOM.at(res_n) = static_cast<real>(DATCOM.NOBS - skipped);
  (void)cmd_sample;
}

}  // namespace vk

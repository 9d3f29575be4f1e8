// Observation interpreter (TRANS) with its numerical integration and
// differentiation.
#include "engine/expr/interpreter.hpp"

#include <algorithm>
#include <cstring>

#include "engine/core/constants.hpp"
#include "engine/core/records.hpp"
#include "engine/core/run_record.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/expr/messages.hpp"
#include "engine/expr/random_draws.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/user_stop.hpp"
#include "engine/session/variables.hpp"

namespace vk::expr {

// Runs a compiled statement over a range of observations and stores, prints, tests or captures the
// value that reaches an END step. TRANS builds an executor, whose run() first locates the
// variables behind the reference slots, then for an observation calls load() to fill those slots
// and evaluate() to walk the steps; do_end() disposes of the result. Derivatives and integrals
// evaluate the same steps several times with capture_ on, and RMBEXT extrapolates the integral
// from successive trapezoid sums. The helpers talk to the loop through shared flags: error_ ends
// the run as failed, stopped_ ends it normally, and missing_seen_ makes the result missing.
void RMBEXT(const real* x, const real* y, int n, real x0, real& y0, real& err) {
  // c and d hold the corrections of Neville's scheme: after pass m, entry i belongs to the
  // polynomial through points i to i+m. Both start as the y values.
  std::vector<real> c(y, y + n), d(y, y + n);
  int ns = 0;
  real dif = vk::fabs(x0 - x[0]);
  for (int i = 1; i < n; ++i) {
    const real dift = vk::fabs(x0 - x[i]);
    if (dift < dif) {
      ns = i;
      dif = dift;
    }
  }
  // The estimate starts from the sample nearest to x0, and each later pass adds one correction.
  // The last correction added is returned as the error estimate.
  y0 = y[ns];
  err = 0;
  --ns;  // position of the current estimate in the tableau (may be -1)
  for (int m = 1; m < n; ++m) {
    for (int i = 0; i < n - m; ++i) {
      const real ho = x[i] - x0;
      const real hp = x[i + m] - x0;
      const real w = c[i + 1] - d[i];
      real den = ho - hp;
      // Two equal x values would divide by zero. Their corrections are zeroed and the pass goes
      // on, so the caller gets a message but still a number.
      if (den == 0) {
        put_line(" ...ERROR..NUMERICAL INTEGRATION DISASTER");
        c[i] = d[i] = 0;
        continue;
      }
      den = w / den;
      d[i] = hp * den;
      c[i] = ho * den;
    }
    // Move toward the side that keeps the path through the tableau central.
    if (2 * (ns + 1) < n - m) {
      // With x0 = 0 and five falling x values the nearest is the last, so ns starts at 3 and all
      // four passes take the d branch, ending with ns at -1.
      err = c[ns + 1];
    } else {
      err = d[ns];
      --ns;
    }
    y0 += err;
  }
}

namespace {

// Error kinds of the domain check and their names in the warning. The
// first seven are the classic ones; the rest report values that have no
// finite result instead of capping or zeroing them.
enum domain : int {
  d_div = 1,
  d_log,
  d_sqrt,
  d_pow,
  d_lgam,
  d_read,
  d_sin,
  d_exp,
  d_mod,
  d_int,
  d_seas,
  d_data
};
// The table is indexed by the domain enum, so both must keep the same order; d_pow = 4 gives "**".
// Entry 0 is a filler because the kinds start at 1.
const char* domain_name(int k) {
  static const char* names[] = {"",    "DIV", "LOG", "SQRT", "**",   "LGAM", "READ",
                                "SIN", "EXP", "MOD", "INT",  "SEAS", "DATA"};
  return names[k];
}

// Where a reference slot's data lies in the work array, as filled in by describe(). For a matrix
// column or a single element, first_word and length are already narrowed to that part, so
// positions count from 1 within it.
struct source {
  bool present = false;  // a variable (or result) stands behind the slot
  bool single = true;    // one value at every observation
  bool result = false;   // a $ result
  int result_j = 0;
  int slot = 0;  // variable slot
  std::int64_t column = 0;
  std::int64_t start = 0, spacing = 1, length = 0, cols = 0;
  int type = 0;
  std::int64_t first_word = 0;  // work-array word of element 1
  real value = 0;               // the single value

  bool in_range(std::int64_t t) const { return t >= 1 && t <= length; }
  // Gives a writable reference into the work array even from a const source, and does not check t;
  // callers test in_range or keep to 1..length.
  real& at(std::int64_t t) const { return WK(first_word + (t - 1) * spacing); }
};

// The executor's per-run lists, kept between runs so that a loop of short
// statements does not allocate them for each; a run started while another
// holds them (a nested evaluation) uses lists of its own.
struct executor_lists {
  std::vector<source> src;
  std::vector<char> shorts;
  std::vector<int> sites;
  bool busy = false;
};
run_record<executor_lists> pooled_lists;

std::string var_name(int slot) {
  // A slot of zero or less, or one past the end of the name table, gives an empty name, so
  // messages can be built for operands without a variable.
  if (slot < 1 || static_cast<std::size_t>(slot) * name_len > WS.names.size()) return "";
  return std::string(trimmed(vname_of(slot)));
}

// a**b: whole exponents by repeated squaring, others through exp(b ln a)
// (pow under ZUL). False where the power does not exist or overflows.
inline bool power_of(real a, real b, real cap, bool zul, real& r) {
  // Whole exponents take this path so that a negative base works, since the logarithm below does
  // not exist for it. The size limit keeps the conversion to an integer in range.
  if (b == vk::trunc(b) && vk::fabs(b) < VK_R(2147483648.0)) {
    long long n = static_cast<long long>(b);
    // Zero to a negative power has no value, and this test must come before the reciprocal. Zero
    // to the power zero passes and gives 1.
    if (a == 0 && n < 0) return false;
    real base = n < 0 ? 1 / a : a;
    unsigned long long e = static_cast<unsigned long long>(n < 0 ? -n : n);
    real acc = 1;
    while (e != 0) {
      // For 2**5 the bits of 5 are 101: acc becomes 2, base goes through 4 to 16, and acc ends as
      // 32.
      if (e & 1u) acc *= base;
      base *= base;
      e >>= 1;
    }
    // Only acc is tested: base is squared once more after the last bit is used, and an overflow
    // there does not touch the result.
    if (!vk::isfinite(acc)) return false;
    r = acc;
    return true;
  }
  if (a < 0) return false;
  if (a == 0) {
    if (b < 0) return false;
    r = 0;
    return true;
  }
  const real e = b * vk::log(a);
  // Testing b ln a against the cap catches overflow before exp or pow is called.
  if (e > cap) return false;
  r = zul ? vk::pow(a, b) : vk::exp(e);
  return true;
}

// State of one run of one program. It holds references to the program and the request, so both
// must outlive it, and it writes into the program's own value slots.
class executor {
 public:
  executor(program& p, const run_request& rq) : p_(p), rq_(rq) {
    // Swapping takes over the pooled vectors with their capacity, without copying. If an outer run
    // holds them, this executor keeps its own empty vectors and pooled_ stays false.
    if (!pooled_lists.busy) {
      pooled_lists.busy = pooled_ = true;
      src_.swap(pooled_lists.src);
      short_.swap(pooled_lists.shorts);
      site_.swap(pooled_lists.sites);
    }
  }
  ~executor() {
    // Only the executor that took the pooled lists gives them back. busy is cleared last, after
    // the vectors are in place again.
    if (!pooled_) return;
    src_.swap(pooled_lists.src);
    short_.swap(pooled_lists.shorts);
    site_.swap(pooled_lists.sites);
    pooled_lists.busy = false;
  }
  // A copy would carry pooled_ along and hand the lists back a second time.
  executor(const executor&) = delete;
  executor& operator=(const executor&) = delete;
  run_result run();

 private:
  bool describe(int pos, source& s, bool for_load);
  bool load(std::int64_t t);
  // Runs the code once at observation t. Returns false when the run ends.
  bool evaluate(std::int64_t t);
  bool do_end(const step& st, std::int64_t t, real x);
  void domain_error(int kind, std::int64_t t, real value, real& r);
  // Only slots 1..k_ stand for references and can run out of data; any other operand is never
  // short.
  bool reads_short(std::int32_t operand) const {
    return operand >= 1 && operand <= k_ && short_[static_cast<std::size_t>(operand)];
  }
  bool finish(std::int64_t t);
  bool var_value(int pos, std::int64_t i, real& out, bool& beyond);
  bool fraction_rank(int pos, std::int64_t t, bool cumulative, real& out);
  void integrate_obs(std::int64_t t);
  bool sample_value(std::int32_t operand, real& r);
  void draw_sample(int s, real count);
  bool recode_value(int mpos, real x, real& r);
  // An operand used as a whole number (a lag, an index, a period); one
  // beyond the integer range ends the statement with the range error.
  bool whole(real x, long long& n) {
    std::int32_t v = 0;
    if (!checked_int(x, v)) {
      error_ = true;
      return false;
    }
    n = v;
    return true;
  }

  // Value slot s of the program. Slots 1..k_ are loaded from the references; step results and LAG
  // or SUM sites live in the same table.
  real& V(std::int32_t s) { return p_.v[static_cast<std::size_t>(s)]; }

  program& p_;
  const run_request& rq_;
  int k_ = 0;
  std::vector<source> src_;
  std::vector<char> short_;  // slot marked finished at this observation
  std::vector<int> site_;    // step -> LAG or SUM site slot (0 none)
  bool pooled_ = false;      // the lists are the pooled ones
  real miss_ = 0;
  real cap_ = 0;
  // Set when a missing value or a domain error turns up in the current observation; do_end then
  // replaces the result by the missing code.
  bool missing_seen_ = false;
  // Set by a false IF: steps are passed over up to and including the next END.
  bool skip_ = false;
  bool finished_ = false;
  bool stopped_ = false;  // ends the run without error
  bool error_ = false;
  // Variable named in the message of finish(), so it has to be set before that call.
  int short_slot_ = 0;
  std::int32_t first_arg_ = 0;  // operand 1 of the last COMA
  // Last observation completed in run order; one that ended the run is not counted.
  std::int64_t last_done_ = 0;
  int end_count_ = 0;  // END steps of this observation (TEST kind 4)
  // DERIVATI / INTEGRAT capture of the kind-0 value.
  bool capture_ = false;
  real captured_ = 0;
  run_result res_;
};

// A reference is coded by sign: negative is a $ result, zero is no variable, positive packs a
// variable slot and a column. False means that a message was printed and the statement cannot run.
// True with present unset means no storage, which the caller must test for itself.
bool executor::describe(int pos, source& s, bool for_load) {
  const std::int64_t ref = p_.refs[static_cast<std::size_t>(pos)];
  s = source{};
  if (ref < 0) {
    s.present = s.result = true;
    s.result_j = static_cast<int>(-ref);
    s.value = TEMCOM.at(s.result_j);
    return true;
  }
  if (ref == 0) return true;
  s.slot = static_cast<int>(ref_slot(ref));
  s.column = ref_column(ref);
  std::int32_t r32 = s.slot;
  int type = 0;
  std::int64_t start = 0, spacing = 0, length = 0, cols = 0;
  INFO(r32, start, spacing, type, length, cols);
  if (start <= 0) return true;  // no storage
  if (spacing < 0) {
    put_line(" ...ERROR.. " + var_name(s.slot) + " IS NOT A DATA VECTOR");
    return false;
  }
  s.present = true;
  s.type = type;
  s.start = start;
  s.spacing = spacing == 0 ? 1 : spacing;
  s.length = length;
  s.cols = cols < 1 ? 1 : cols;
  // Element 1 lies four spacings after start, so element t is at start + (3 + t) * spacing, the
  // form used where a variable is read without a source.
  s.first_word = start + 4 * s.spacing;
  const bool matrix_type = type == vt_matrix || type == vt_symmetric || type == vt_triangle;
  if (s.column > 0) {
    if (s.cols > 1 && type == vt_matrix) {
      const std::int64_t rows = s.length / s.cols;
      if (s.column > s.cols) {
        put_line(" ...ERROR..ROW OR COLUMN" + fmt_int(s.column, 5) + " EXCEEDS VARIABLE SIZE");
        return false;
      }
      // Matrices are stored by columns. In a 10 by 3 matrix, column 2 starts 10 elements in, and
      // the source then looks like a vector of length 10.
      s.first_word += (s.column - 1) * rows * s.spacing;
      s.length = rows;
      s.cols = 1;
    } else {
      // Element c of a one-column variable: a single value.
      if (s.column > s.length) {
        put_line(" ...ERROR..ROW OR COLUMN" + fmt_int(s.column, 5) + " EXCEEDS VARIABLE SIZE");
        return false;
      }
      s.first_word += (s.column - 1) * s.spacing;
      s.length = 1;
      s.cols = 1;
    }
  }
  if (for_load) {
    // A matrix with several columns has no single value per observation, so it is accepted only
    // when the program uses RECODE, which reads the matrix as a whole.
    const bool ok_type = type == vt_data || (matrix_type && (s.cols == 1 || p_.uses_recode));
    if (!ok_type) {
      put_line(" ...ERROR.. " + var_name(s.slot) + " IS NOT A DATA VECTOR");
      return false;
    }
  }
  // This must follow the narrowing above, so that one element of a long vector also counts as
  // single. Its value is read here once and load() reuses it at each observation.
  s.single = s.length == 1;
  if (s.single) s.value = s.at(1);
  return true;
}

// Reads element i of a variable operand. False is an error that ends the statement; a position
// outside the data returns true with beyond set and leaves out unchanged, so the caller decides
// between zero, missing and finishing.
bool executor::var_value(int pos, std::int64_t i, real& out, bool& beyond) {
  beyond = false;
  if (pos < 1 || pos > k_ || !src_[static_cast<std::size_t>(pos)].present ||
      src_[static_cast<std::size_t>(pos)].result) {
    put_line(" ...ERROR..ABOVE FUNCTION REQUIRES PRE-DEFINED VARIABLE");
    error_ = true;
    return false;
  }
  const source& s = src_[static_cast<std::size_t>(pos)];
  if (!s.in_range(i)) {
    beyond = true;
    return true;
  }
  out = s.at(i);
  return true;
}

// Share of the values in the sample, or up to t when cumulative, that are at most the value at t.
// For 3, 1, 2 from observation 1, t = 3 gives 2/3, and the cumulative form at t = 2 gives 1/2. pos
// is not checked here, so var_value must have accepted it first.
bool executor::fraction_rank(int pos, std::int64_t t, bool cumulative, real& out) {
  const source& s = src_[static_cast<std::size_t>(pos)];
  const std::int64_t lo = rq_.first;
  const std::int64_t hi = cumulative ? t : rq_.last;
  if (!s.in_range(t)) return false;
  const real cur = s.at(t);
  std::int64_t count = 0, below = 0;
  for (std::int64_t i = lo; i <= hi; ++i) {
    if (!s.in_range(i)) break;
    ++count;
    if (s.at(i) <= cur) ++below;
  }
  if (count == 0) return false;
  out = static_cast<real>(below) / static_cast<real>(count);
  return true;
}

bool executor::load(std::int64_t t) {
  std::fill(short_.begin(), short_.end(), 0);
  // Under TEST the operands come from the caller's array, and the variables behind them are
  // neither described nor read.
  if (rq_.test_values != nullptr) {
    for (int i = 1; i <= k_; ++i) V(i) = rq_.test_values[i - 1];
    return true;
  }
  for (int i = 1; i <= k_; ++i) {
    const source& s = src_[static_cast<std::size_t>(i)];
    // A slot without storage keeps the value it already has.
    if (!s.present) continue;
    if (s.result) {
      // Results are read afresh at each observation, because an END of an earlier one may have
      // stored into them.
      V(i) = TEMCOM.at(s.result_j);
    } else if (s.single) {
      V(i) = s.value;
    } else if (s.in_range(t)) {
      V(i) = s.at(t);
    } else if (!p_.uses_recode) {
      // Running out of data is only marked here. The run ends when a step uses the slot, so a step
      // passed over by a false IF does no harm.
      short_[static_cast<std::size_t>(i)] = 1;
      V(i) = miss_;
    }
  }
  return true;
}

// Puts the missing code in r and lets the observation go on. Unless OMSWRN is on, the warning is
// printed only while nothing missing has been seen in this observation, which is why missing_seen_
// is set after the test.
void executor::domain_error(int kind, std::int64_t t, real value, real& r) {
  r = miss_;
  if (on(OSCOM.OWARN) && (on(OSCOM.OMSWRN) || !missing_seen_)) {
    std::string name = domain_name(kind);
    name.resize(4, ' ');
    put_line(" ...WARNING..ILLEGAL " + name + " IN OBS" + fmt_int(t, 5) +
             ",VALUE=" + fortran_g(value, 13, 5) +
             " USING MISSING CODE=" + fmt_int(static_cast<long long>(miss_), 7));
  }
  missing_seen_ = true;
}

// Ends the run normally because a variable is too short. It returns false so that evaluate() and
// do_end() can pass it straight on as their own result.
bool executor::finish(std::int64_t t) {
  (void)t;
  stopped_ = true;
  res_.finished_early = true;
  if (on(OSCOM.OWARN)) {
    put_line(" ...WARNING..FINISHED AT OBS" + fmt_int(last_done_, 5) + " THE LENGTH OF " +
             var_name(short_slot_));
  }
  return false;
}

bool executor::do_end(const step& st, std::int64_t t, real x) {
  const int kind = st.r;
  ++end_count_;
  // One missing input makes the whole result missing, whatever the arithmetic gave. An IF is left
  // out and decides on the computed value.
  if (kind != kind_if && kind <= kind_print) {
    if (missing_seen_) {
      if (on(OSCOM.OMSWRN)) {
        if (on(OSCOM.OSMISS))
          put_line(" ...WARNING..OBSERVATION " + fmt_int(t, 5) +
                   " IS ASSIGNED MISSING CODE=" + fmt_int(static_cast<long long>(miss_), 7));
        else
          put_line(" ...WARNING..OBSERVATION " + fmt_int(t, 5) + " USED MISSING DATA CODE=" +
                   fmt_int(static_cast<long long>(miss_), 7) + " TRY SKIPMISS OPTION");
      }
      x = miss_;
    }
  }
  switch (kind) {
    case kind_store: {
      // During a derivative or an integral the value is only handed back, so the trial evaluations
      // leave the target untouched.
      if (capture_) {
        captured_ = x;
        return true;
      }
      if (st.b < 1) return true;  // no target (EQ without one)
      const std::int64_t ref = p_.refs[static_cast<std::size_t>(st.b)];
      if (ref < 0) {
        TEMCOM.at(static_cast<int>(-ref)) = x;
        return true;
      }
      source s;
      // Targets among the loaded references reuse their description. Others, and all targets under
      // TEST, where run() describes nothing, are looked up at each store.
      if (st.b <= k_ && rq_.test_values == nullptr) {
        s = src_[static_cast<std::size_t>(st.b)];  // described when the run started
      } else if (!describe(st.b, s, false)) {
        error_ = true;
        return false;
      }
      if (!s.present) {
        error_ = true;
        return false;
      }
      if (s.column > 0 && s.length == 1) {
        // Element c of a one-column variable: only the first observation.
        if (t != rq_.first) {
          short_slot_ = s.slot;
          return finish(t);
        }
        s.at(1) = x;
        return true;
      }
      // The target has no element t: the run finishes, and what was stored so far stays.
      if (!s.in_range(t)) {
        short_slot_ = s.slot;
        return finish(t);
      }
      s.at(t) = x;
      return true;
    }
    case kind_skipif: {
      if (x > 0) {
        const int slot = NAMLOC("SKIP$");
        if (slot > 0) {
          std::int32_t r32 = slot;
          std::int64_t start = 0, spacing = 0, length = 0, cols = 0;
          int type = 0;
          INFO(r32, start, spacing, type, length, cols);
          if (start > 0 && t >= 1 && t <= length) {
            real& w = WK(start + (3 + t) * (spacing == 0 ? 1 : spacing));
            // The count of usable observations drops only on the first mark, so a repeated SKIPIF
            // on the same observation does not lower it twice.
            if (w == 0) TEMCOM.at(24) -= 1;  // $N: observations in use
            w = 1;
            if (on(OSCOM.OSKWRN) && on(OCOM.OPUT))
              put_line(" ...NOTE..OBSERVATION" + fmt_int(t, 5) + " WILL BE SKIPPED");
          }
        }
      }
      return true;
    }
    case kind_test:
      if (rq_.test_cells != nullptr && rq_.test_cell_count > 0) rq_.test_cells[0] = x;
      return true;
    case kind_test_deriv:
      // The nth END of the observation fills cell n - 1; ENDs beyond the caller's cell count are
      // dropped.
      if (rq_.test_cells != nullptr && end_count_ <= rq_.test_cell_count)
        rq_.test_cells[end_count_ - 1] = x;
      return true;
    case kind_endif:
      if (x > 0) {
        if (on(OCOM.OPUT)) put_line(" ...NOTE..ENDIF IS TRUE AT OBSERVATION" + fmt_int(t, 5));
        res_.endif_true = true;
        GENCOM.LHS = -12345;
        // One true observation is enough: the run stops there and the rest of the sample is not
        // looked at.
        stopped_ = true;
        return false;
      }
      return true;
    case kind_print:
      put_line(fortran_g(x, 15, 7));
      return true;
    default:  // kind 2 (IF) and any kind above 6
      if (x <= 0) {
        // For an IF command run() sets ONOTIF beforehand, and the branch below clears it, so it
        // stays set only when the condition held at no observation.
        skip_ = true;
      } else {
        OCOM.ONOTIF = F_;
      }
      // A missing value in the condition must not make the value computed after it missing.
      missing_seen_ = false;
      return true;
  }
}

// SAMP(x): one value of the data vector x drawn at random.
bool executor::sample_value(std::int32_t operand, real& r) {
  if (operand < 1 || operand > k_ || !src_[static_cast<std::size_t>(operand)].present ||
      src_[static_cast<std::size_t>(operand)].result ||
      src_[static_cast<std::size_t>(operand)].cols > 1) {
    put_line(
        " ...ERROR.." +
        var_name(operand >= 1 && operand <= k_ ? src_[static_cast<std::size_t>(operand)].slot : 0) +
        " IS NOT A DATA VECTOR");
    error_ = true;
    return false;
  }
  const source& sv = src_[static_cast<std::size_t>(operand)];
  const real u = next_uniform();
  long long i = 1 + static_cast<long long>(u * static_cast<real>(sv.length));
  // With length 10, u = 0.5 gives position 6. The limit covers a product that reaches the length
  // itself.
  if (i > sv.length) i = sv.length;
  r = sv.at(i);
  return true;
}

// SAMP(n, x), the whole statement at step s: draws n positions of the
// target (without repeats; with repeats for n < 0, counting each draw) and
// ends the run.
void executor::draw_sample(int s, real count_arg) {
  // The target is known only from the END step that must come next; anything else means that SAMP
  // stands inside a larger expression.
  const step nx = p_.at(s + 1);
  if (nx.opcode != op_end) {
    put_line(" ...ERROR..SAMP FUNCTION MAY NOT BE AN EQUATION");
    error_ = true;
    return;
  }
  source tg;
  if (nx.b < 1 || !describe(nx.b, tg, false) || !tg.present || tg.result) {
    put_line(" ...ERROR..SAMP FUNCTION MAY NOT BE AN EQUATION");
    error_ = true;
    return;
  }
  // The target is cleared first because the loop below takes a nonzero element as already drawn.
  for (std::int64_t i = 1; i <= tg.length; ++i) tg.at(i) = 0;
  // The count is a whole number of draws: one that is not finite or
  // beyond the integer range would draw for ever.
  const real count = vk::trunc(count_arg);
  // Written as a negated comparison so that a NaN count is refused too.
  if (!(vk::fabs(count) <= VK_R(2147483647.0))) {
    put_line(" ...ERROR..ILLEGAL SAMP COUNT=" + fortran_g(count_arg, 13, 5));
    error_ = true;
    return;
  }
  long long n = static_cast<long long>(count);
  // More positions without repeats than there are elements could never be found, and the loop
  // would not end.
  if (n > tg.length) n = tg.length;
  long long marked = 0, draws = 0;
  // A positive n runs until n different positions are marked; a negative one makes -n draws. A
  // count of 0 draws nothing and leaves the target all zero.
  while (tg.length > 0 && (n > 0 ? marked < n : draws < -n)) {
    const real u = next_uniform();
    long long i = 1 + static_cast<long long>(u * static_cast<real>(tg.length));
    if (i > tg.length) i = tg.length;
    if (tg.at(i) == 0) ++marked;
    // Without repeats, a position already marked is thrown away and drawn again, so marked
    // elements end as 1. With repeats, an element ends as the number of times it was drawn.
    if (n > 0 && tg.at(i) != 0) continue;
    tg.at(i) += 1;
    ++draws;
  }
  stopped_ = true;
}

// RECODE(x, m): the new value of the matrix row whose range [lo, hi] holds
// x, else x. False when m is not a three-column matrix variable (nothing
// is stored).
bool executor::recode_value(int mpos, real x, real& r) {
  if (mpos < 1 || mpos > k_ || !src_[static_cast<std::size_t>(mpos)].present ||
      src_[static_cast<std::size_t>(mpos)].result) {
    return false;  // not a variable: nothing stored
  }
  source m;
  if (!describe(mpos, m, false)) return false;
  // The whole matrix, not the observation's column.
  const std::int64_t cols = m.cols;
  const std::int64_t rows = cols > 0 ? m.length / cols : 0;
  if (cols != 3) {
    put_line(" MATRIX 33 ERROR" + fmt_int(rows, 10) + fmt_int(cols, 10));
    return false;
  }
  r = x;
  for (std::int64_t i = 1; i <= rows; ++i) {
    const real lo = m.at(i), hi = m.at(i + rows), nv = m.at(i + 2 * rows);
    if (on(OSCOM.ODMMP))
      put_line(fortran_g(lo, 15, 7) + fortran_g(hi, 15, 7) + fortran_g(nv, 15, 7));
    // The search does not stop at a match, so the last matching row wins: with rows 1 to 5 giving
    // 10 and 5 to 9 giving 20, x = 5 becomes 20.
    if (lo <= x && x <= hi) r = nv;
  }
  return true;
}

// Steps read their operands from value slots and write their result to slot st.r, so order
// matters. False means that the run is over, with error_ or stopped_ telling why.
bool executor::evaluate(std::int64_t t) {
  const int nsteps = p_.steps();
  bool coma = false;  // the previous step was a COMA
  std::int32_t coma_a = -1, coma_b = 0;
  bool seen_before_coma = false;  // missing-seen flag before the last COMA
  real other = 0;
  const bool skipmiss = on(OSCOM.OSMISS);
  const bool zul = on(OSCOM.OZUL);
  missing_seen_ = false;
  skip_ = false;
  end_count_ = 0;
  for (int s = 1; s <= nsteps; ++s) {
    const step st = p_.at(s);
    if (skip_) {
      if (st.opcode == op_end) {
        skip_ = false;
        missing_seen_ = false;
      }
      coma = false;
      continue;
    }
    // This also covers END, whose operand b is the target: one that has run out ends the run
    // before do_end is reached.
    if ((st.a != 0 && reads_short(st.a)) || reads_short(st.b)) {
      short_slot_ = src_[static_cast<std::size_t>(reads_short(st.a) ? st.a : st.b)].slot;
      return finish(t);
    }
    if (st.opcode == op_end) {
      // END takes the result slot of the step directly before it.
      const step prev = p_.at(s - 1);
      if (!do_end(st, t, V(prev.r))) return false;
      coma = false;
      continue;
    }
    // Taken before the test below looks at the COMA's own operands, so that MIN and MAX can
    // restore the state from before both arguments.
    if (st.opcode == op_coma) seen_before_coma = missing_seen_;
    const real a = st.a > 0 ? V(st.a) : VK_R(0.0);
    const real b = st.b > 0 ? V(st.b) : VK_R(0.0);
    // Under SKIPMISS an operand equal to the missing code marks the observation at once, even
    // where the operation itself would give an ordinary number.
    if (skipmiss && ((st.a > 0 && a == miss_) || b == miss_)) missing_seen_ = true;
    const bool with_coma = coma && st.b == coma_a;  // the COMA's result is its first value
    real r = 0;
    // With a COMA in front, the COMA's result is its first argument.
    auto a_first = [b]() { return b; };
    const bool was_coma = coma;
    // A COMA serves only the step right after it; any other step in between drops the second
    // argument.
    coma = false;
    switch (st.opcode) {
      case op_user:
      case op_open:
      case op_ufunc:
      case 46:
      case 47:
      case 48:
      case 49:
      case 50:
        continue;
      case op_add:
        r = a + b;
        break;
      case op_sub:
        r = a - b;
        break;
      case op_mult:
        r = a * b;
        break;
      case op_div:
        if (b == 0)
          domain_error(d_div, t, b, r);
        else
          r = a / b;
        break;
      case op_pow:
        if (!power_of(a, b, cap_, zul, r)) domain_error(d_pow, t, a, r);
        break;
      case op_copy:
        if (st.a == 0) {
          r = b;
        } else {
          // COPY with operand a reads variable a by the number b: from 1 up it is an element,
          // below zero it asks for the share of values not above the current one, with -2 counting
          // only up to t. Zero has no meaning and gives the missing code.
          long long i = 0;
          if (!whole(b, i)) return false;
          if (i >= 1) {
            bool beyond = false;
            if (!var_value(st.a, i, r, beyond)) return false;
            if (beyond) {
              short_slot_ = src_[static_cast<std::size_t>(st.a)].slot;
              return finish(t);
            }
          } else if (i < 0) {
            bool beyond = false;
            // Called for its checks on the operand and on t; the value it reads is overwritten by
            // fraction_rank.
            if (!var_value(st.a, t, r, beyond)) return false;
            if (beyond || !fraction_rank(st.a, t, i == -2, r)) domain_error(d_data, t, b, r);
          } else {
            domain_error(d_data, t, b, r);
          }
        }
        break;
      case op_neg:
        r = -b;
        break;
      case op_coma:
        if (was_coma) {
          put_line(" ...ERROR..ONLY ONE COMMA IS PERMITTED");
          error_ = true;
          return false;
        }
        r = a;
        // The second argument travels in other. The operand slots are kept as well, because LAG,
        // SUM, DATA and RECODE need the variable itself and not just its value at t.
        other = b;
        coma = true;
        coma_a = st.r;
        coma_b = st.b;
        first_arg_ = st.a;
        V(st.r) = r;
        continue;
      case op_exp:
        if (b > cap_)
          domain_error(d_exp, t, b, r);
        else
          r = vk::exp(b);
        break;
      case op_abs:
        r = vk::fabs(b);
        break;
      case op_log:
        if (b <= 0)
          domain_error(d_log, t, b, r);
        else
          r = vk::log(b);
        break;
      case op_int:
        // The negated form also sends NaN to the domain error.
        if (!(vk::fabs(b) < VK_R(2147483648.0)))
          domain_error(d_int, t, b, r);
        else
          r = vk::trunc(b);
        break;
      case op_sqrt:
        if (b < 0)
          domain_error(d_sqrt, t, b, r);
        else
          r = vk::sqrt(b);
        break;
      case op_dum:
        r = b > 0 ? 1 : 0;
        break;
      case op_lags: {
        if (with_coma) {
          long long n = 0;
          if (!whole(other, n)) return false;
          // A negative n reads ahead of t. A position outside the data counts as zero here and
          // does not end the run.
          bool beyond = false;
          if (!var_value(first_arg_, t - n, r, beyond)) return false;
          if (beyond) r = -VK_R(0.0);
        } else if (st.b >= 1 && st.b <= k_) {
          bool beyond = false;
          if (!var_value(st.b, t - 1, r, beyond)) return false;
          if (beyond) r = -VK_R(0.0);
        } else {
          // The lag of an expression has no stored series, so the site slot keeps the value from
          // the last time this step ran. Values 4, 7, 9 give 0, 4, 7.
          real& site = V(site_[static_cast<std::size_t>(s)]);
          r = site;
          site = b;
        }
        break;
      }
      case op_uni: {
        const real u = next_uniform();
        // UNI(a, b) spreads the draw between a and b; with one argument it lies between 0 and that
        // argument.
        r = with_coma ? a_first() + u * (other - a_first()) : u * b;
        break;
      }
      case op_nor: {
        const real z = next_normal();
        r = with_coma ? a_first() + other * z : z * b;
        break;
      }
      case op_sum: {
        if (with_coma) {
          long long n = 0;
          if (!whole(other, n)) return false;
          real acc = 0;
          // Sums block t of n consecutive values: n = 3 at t = 2 adds elements 4 to 6. For n of
          // zero or less the loop is empty and the sum is 0. A block that runs past the data ends
          // the run without a partial sum.
          for (long long i = n * (t - 1) + 1; i <= n * t; ++i) {
            real x = 0;
            bool beyond = false;
            if (!var_value(first_arg_, i, x, beyond)) return false;
            if (beyond) {
              short_slot_ = src_[static_cast<std::size_t>(first_arg_)].slot;
              return finish(t);
            }
            acc += x;
          }
          r = acc;
        } else {
          real& site = V(site_[static_cast<std::size_t>(s)]);
          // With one argument the site slot carries a running total from one evaluation to the
          // next.
          site += b;
          r = site;
        }
        break;
      }
      case op_seas: {
        long long p = 0;
        if (!whole(b, p)) return false;
        if (p <= 0)
          domain_error(d_seas, t, b, r);
        else
          r = (t % p) == 1 ? 1 : 0;
        break;
      }
      case op_sin:
        if (with_coma) {
          if (other == -1) {
            const real x = a_first();
            if (vk::fabs(x) > 1)
              domain_error(d_sin, t, x, r);
            else
              r = vk::asin(x);
          } else {
            continue;  // any other value leaves the result untouched
          }
        } else {
          r = vk::sin(b);
        }
        break;
      case op_time:
        r = b + static_cast<real>(t);
        break;
      case op_min:
      case op_max: {
        if (!with_coma) {
          // With one argument there is nothing to compare, so the result is missing, without a
          // warning.
          r = miss_;
          missing_seen_ = true;
          break;
        }
        const real x = a_first(), y = other;
        if (skipmiss && (x == miss_) != (y == miss_)) {
          // One argument is missing: the other one is the result, and the
          // missing one does not make the observation missing.
          r = x == miss_ ? y : x;
          missing_seen_ = seen_before_coma;
        } else {
          r = st.opcode == op_min ? vk::min(x, y) : vk::max(x, y);
        }
        break;
      }
      case op_data: {
        if (!with_coma) {
          domain_error(d_data, t, b, r);
          break;
        }
        long long i = 0;
        if (!whole(other, i)) return false;
        if (i >= 1) {
          bool beyond = false;
          if (!var_value(first_arg_, i, r, beyond)) return false;
          if (beyond) {
            short_slot_ = src_[static_cast<std::size_t>(first_arg_)].slot;
            return finish(t);
          }
        } else if (i < 0) {
          bool beyond = false;
          // As in COPY, this checks operand and position before fraction_rank supplies the actual
          // value.
          if (!var_value(first_arg_, t, r, beyond)) return false;
          if (beyond || !fraction_rank(first_arg_, t, i == -2, r))
            domain_error(d_data, t, other, r);
        } else {
          domain_error(d_data, t, other, r);
        }
        break;
      }
      case op_samp:
        if (with_coma) {
          // SAMP(n, x) is the whole statement: it ends the run either way.
          draw_sample(s, a_first());
          return false;
        }
        if (!sample_value(st.b, r)) return false;
        break;
      case op_ncdf:
        r = CDFNOR(b);
        break;
      case op_lgam:
        if (b <= 0)
          domain_error(d_lgam, t, b, r);
        else
          r = GAMLN(b);
        break;
      case op_mod: {
        if (!with_coma || other == 0) {
          domain_error(d_mod, t, with_coma ? other : b, r);
          break;
        }
        r = vk::fmod(a_first(), other);
        break;
      }
      case op_miss:
        r = 0;
        break;
      case op_recode: {
        if (!with_coma) {
          // With one argument RECODE rounds: 2.6 becomes 3.1 and is cut to 3.
          const real x = b + VK_R(0.5);
          if (!(vk::fabs(x) < VK_R(2147483648.0)))
            domain_error(d_int, t, b, r);
          else
            r = vk::trunc(x);
          break;
        }
        // The matrix is passed by its slot, since its value at t is of no use here. On failure the
        // result slot keeps its old content.
        if (!recode_value(static_cast<int>(coma_b), a_first(), r)) continue;
        break;
      }
      case op_e: {
        const real e = vk::trunc(b);
        // Scientific notation with a computed exponent: 2.5 and 3 give 2500.
        r = a * vk::pow(VK_R(10.0), e);
        if (!vk::isfinite(r)) domain_error(d_pow, t, a, r);
        break;
      }
      case op_eq:
        r = a == b ? 1 : 0;
        break;
      case op_ne:
        r = a != b ? 1 : 0;
        break;
      case op_lt:
        r = a < b ? 1 : 0;
        break;
      case op_le:
        r = a <= b ? 1 : 0;
        break;
      case op_gt:
        r = a > b ? 1 : 0;
        break;
      case op_ge:
        r = a >= b ? 1 : 0;
        break;
      case op_or:
        // In the logical steps a value counts as true only above zero, so a negative number is
        // false.
        r = (a > 0 || b > 0) ? 1 : 0;
        break;
      case op_and:
        r = (a > 0 && b > 0) ? 1 : 0;
        break;
      case op_not:
        r = b <= 0 ? 1 : 0;
        break;
      case op_read:
        // Reading values from a unit is not part of any compiled statement.
        domain_error(d_read, t, a, r);
        break;
      default:
        continue;  // matrix opcodes are not executed here
    }
    // Steps that left the switch by continue do not get here, and their result slot is unchanged.
    V(st.r) = r;
  }
  return true;
}

// Integrates the statement over the slot of parameter 1 at observation t and stores the integral
// through the closing END. load(t) must have run before, as the other operands are taken from the
// slots.
void executor::integrate_obs(std::int64_t t) {
  auto bound_value = [&](const integration_bound& bd, real& out) {
    if (bd.is_number) {
      out = bd.value;
      return true;
    }
    std::int32_t r32 = bd.slot;
    std::int64_t start = 0, spacing = 0, length = 0, cols = 0;
    int type = 0;
    INFO(r32, start, spacing, type, length, cols);
    if (start <= 0 || length < 1) return false;
    // A bound variable with one value serves all observations; a longer one gives a bound for each
    // t.
    const std::int64_t i = length == 1 ? 1 : t;
    if (i > length) return false;
    out = WK(start + (3 + i) * (spacing == 0 ? 1 : spacing));
    return true;
  };
  real lo = 0, hi = 0;
  if (!bound_value(rq_.lower, lo) || !bound_value(rq_.upper, hi)) {
    short_slot_ = rq_.lower.is_number ? rq_.upper.slot : rq_.lower.slot;
    finish(t);
    return;
  }
  const real width = hi - lo;
  if (width < 0) {
    put_line(" ...ERROR..INCONSISTENT INTEGRATION RANGE");
    stopped_ = true;
    return;
  }
  const int par = p_.param_slot(1);
  auto f = [&](real x) -> real {
    V(par) = x;
    // Preset to missing, so an evaluation that never reaches a storing END, for instance behind a
    // false IF, gives the missing code.
    captured_ = miss_;
    capture_ = true;
    evaluate(t);
    capture_ = false;
    return captured_;
  };
  real result = 0;
  int stages = 0, points = 2;
  bool accepted = false;
  // An empty range gives 0 without evaluating the statement.
  if (width == 0) {
    accepted = true;
  } else {
    // Trapezoid sums s(j) with step measures h(j) = 4^-(j-1), extrapolated
    // to h = 0 from stage 5 on (five points, relative tolerance 1e-6).
    constexpr int max_stages = 20, npoints = 5;
    const real tol = VK_R(1e-6);
    real sv[max_stages + 1], hv[max_stages + 1];
    hv[0] = 1;
    sv[0] = width * (f(lo) + f(hi)) / 2;
    stages = 1;
    // The statement itself can end the run, for instance when a variable runs out, so each stage
    // tests the flags first.
    for (int j = 1; j < max_stages && !stopped_ && !error_; ++j) {
      const long long pcount = 1LL << (j - 1);
      const real delta = width / static_cast<real>(pcount);
      real x = lo + delta / 2, sum = 0;
      for (long long i = 0; i < pcount; ++i, x += delta) sum += f(x);
      points += static_cast<int>(pcount);
      // The new points lie midway between the old ones, so half the previous sum is kept and only
      // midpoints are evaluated. For width 1, j = 2 adds the points 0.25 and 0.75.
      sv[j] = sv[j - 1] / 2 + width * sum / (2 * static_cast<real>(pcount));
      hv[j] = hv[j - 1] / 4;
      stages = j + 1;
      if (stages >= npoints) {
        real err = 0;
        // Only the five latest stages are used. The squared step shrinks by 4 per stage, and the
        // trapezoid error is a series in that square for a smooth function, so the value at 0
        // estimates the limit.
        RMBEXT(hv + stages - npoints, sv + stages - npoints, npoints, VK_R(0.0), result, err);
        if (vk::fabs(err) <= tol * vk::fabs(result)) {
          accepted = true;
          break;
        }
      }
    }
    if (stopped_ || error_) return;
  }
  // An integral that did not settle is still stored from the last extrapolation, followed by the
  // error line below, and the run goes on.
  if (accepted || stages >= 5) {
    step end = p_.at(p_.steps());
    // The trial evaluations may have left the flag set, and do_end would then replace the integral
    // by the missing code.
    missing_seen_ = false;
    do_end(end, t, result);
  }
  if (!accepted) put_line(" ...ERROR..TOO MANY INTEGRATION STEPS IN OBS." + fmt_int(t, 5));
  if (on(OCOM.OPUT))
    put_line(fmt_int(t, 10) + fortran_g(lo, 15, 7) + fortran_g(hi, 15, 7) +
             fortran_g(result, 15, 7));
  if (on(OSCOM.ODMMP)) put_line(" JTRAP=" + fmt_int(points, 10) + "JQ=" + fmt_int(stages, 10));
}

// Sets up everything that holds for the whole run, then goes through the observations. The
// references must be described before load() uses them, and the sites cleared before the first
// step runs.
run_result executor::run() {
  if (on(OSCOM.OTRACE)) put_line(" ENTERING TRANS");
  k_ = p_.ref_count();
  miss_ = XLSCOM.XMISS;
  cap_ = machine().exlim;
  src_.assign(static_cast<std::size_t>(k_ + 1), source{});
  short_.assign(static_cast<std::size_t>(k_ + 1), 0);
  for (int i = 1; i <= k_ && rq_.test_values == nullptr; ++i) {
    if (!describe(i, src_[static_cast<std::size_t>(i)], true)) {
      raise_error(0);
      res_.ok = false;
      return res_;
    }
  }
  if (rq_.integrate) {
    for (const integration_bound* bd : {&rq_.lower, &rq_.upper}) {
      if (!bd->is_number && bd->slot <= 0) {
        put_line(" ...ERROR..UNDEFINED VARIABLE.." + bd->name);
        return res_;
      }
    }
  }
  // Site slots: LAG and SUM steps in code order.
  site_.assign(static_cast<std::size_t>(p_.steps() + 1), 0);
  int li = 0, si = 0;
  for (int s = 1; s <= p_.steps(); ++s) {
    const int opc = p_.at(s).opcode;
    // Sites are handed out in code order, so a LAG or SUM has to meet its site at the same place
    // in the step list on every run.
    if (opc == op_lags && li < p_.nlag) site_[static_cast<std::size_t>(s)] = p_.lag_site(++li);
    if (opc == op_sum && si < p_.nsum) site_[static_cast<std::size_t>(s)] = p_.sum_site(++si);
  }
  // The program outlives the run, so without this a lag or running total would start from what the
  // last run left.
  for (int j = 1; j <= p_.nlag + p_.nsum; ++j) V(p_.const_top + j) = 0;

  // Skipped observations.
  const bool skipping = on(OSCOM.OSKIP) || on(OSCOM.OSMPL) || on(OSCOM.OSMISS);
  std::int64_t skip_first = 0, skip_spacing = 1, skip_len = 0, nskipped = 0;
  if (skipping) {
    data_store::clear_missing_marks();
    const int slot = NAMLOC("SKIP$");
    if (slot > 0) {
      std::int32_t r32 = slot;
      std::int64_t start = 0, spacing = 0, length = 0, cols = 0;
      int type = 0;
      INFO(r32, start, spacing, type, length, cols);
      if (start > 0) {
        skip_spacing = spacing == 0 ? 1 : spacing;
        skip_first = start + 4 * skip_spacing;
        skip_len = length;
        for (std::int64_t i = rq_.first; i <= std::min<std::int64_t>(rq_.last, skip_len); ++i)
          if (WK(skip_first + (i - 1) * skip_spacing) > 0) ++nskipped;
      }
    }
  }
  // ENDIF, and runs whose last observation is 1, ignore the skip marks, so a statement on single
  // values still runs when observation 1 is skipped.
  const bool pass_skipped = nskipped > 0 && rq_.last != 1 && rq_.command != cmd_endif;
  if (rq_.command == cmd_if) OCOM.ONOTIF = T_;

  int dpos = 0;
  if (rq_.deriv_slot > 0)
    for (int i = 1; i <= k_; ++i)
      if (p_.refs[static_cast<std::size_t>(i)] == rq_.deriv_slot) dpos = i;

  const bool backward = on(OSCOM.OBACK);
  const std::int64_t n = rq_.last - rq_.first + 1;
  for (std::int64_t c = 0; c < n; ++c) {
    const std::int64_t t = backward ? rq_.last - c : rq_.first + c;
    if (pass_skipped && t <= skip_len && WK(skip_first + (t - 1) * skip_spacing) > 0) continue;
    GENCOM.LASTN = static_cast<std::int32_t>(t);
    load(t);
    if (rq_.deriv_slot > 0) {
      // Central difference with the absolute step 1e-6.
      const real h = VK_R(1e-6);
      real f1 = 0, f2 = 0;
      if (dpos > 0) {
        const real x = V(dpos);
        capture_ = true;
        V(dpos) = x - h;
        evaluate(t);
        f1 = captured_;
        if (!stopped_ && !error_) {
          // The first evaluation may have changed slots, so they are loaded again and both sides
          // start from the same values.
          load(t);
          V(dpos) = x + h;
          evaluate(t);
          f2 = captured_;
        }
        capture_ = false;
      }
      if (!stopped_ && !error_) {
        // For x**2 at x = 3 this is (9.000006 - 8.999994) / 0.000002 = 6. If either side is
        // missing, so is the derivative.
        const real d = (f1 == miss_ || f2 == miss_) ? miss_ : (f2 - f1) / (2 * h);
        // Cleared so that do_end stores d as computed; a missing side has already been carried
        // into d.
        missing_seen_ = false;
        do_end(p_.at(p_.steps()), t, d);
      }
    } else if (rq_.integrate) {
      if (c == 0 && on(OCOM.OPUT)) put_line(" OBSERVATION  LOWERBOUND    UPPERBOUND     INTEGRAL");
      integrate_obs(t);
    } else {
      evaluate(t);
    }
    if (error_) {
      raise_error(0);
      res_.ok = false;
      break;
    }
    // Tested before last_done_ is updated, so the observation at which the run ended is not
    // reported as done.
    if (stopped_) break;
    last_done_ = t;
    // The user stopped the run while this command printed its warnings: the
    // rest of the sample would only print more of them.
    if (stop_pending()) break;
  }
  res_.last_done = static_cast<int>(last_done_);
  return res_;
}

}  // namespace

run_result TRANS(program& prog, const run_request& rq) {
  // The executor lives only for this call, so its destructor returns the pooled lists on any way
  // out.
  executor e(prog, rq);
  return e.run();
}

}  // namespace vk::expr

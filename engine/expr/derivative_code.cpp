// Forward symbolic differentiation of compiled code by a table of rules,
// followed by four clean-up passes: dead steps, repeated steps, copies and
// compaction.
#include "engine/expr/derivative_code.hpp"

#include <array>
#include <initializer_list>
#include <string>

#include "engine/core/records.hpp"
#include "engine/expr/messages.hpp"
#include "engine/expr/opcodes.hpp"
#include "engine/output/stops.hpp"

namespace vk::expr {

namespace {

// Work-vector codes of a rule entry.
enum w : int {
  // Place 0 holds the source opcode and is no rule's operand, which leaves 0 free in c1 to mark a
  // unary entry.
  w_op = 0,
  w_a,
  w_b,
  w_r,
  w_da,
  w_db,
  w_dr,
  w_t7,
  w_t8,
  w_t9,
  w_t10,
  w_t11,
  w_one,
  w_size
};

// The c fields are places in the work vector, not slots. GENRDF looks up the real slots when it
// emits the entry, so one table serves every step.
struct entry {
  int opcode, c1, c2, c3;  // c1 = 0: unary form (operand 1 is 0)
};
using rule = std::vector<entry>;

// Rule for the source opcode and the dependence pattern m (1: only a
// depends on the variable, 2: only b, 3: both). Empty: not differentiable.
rule rule_for(int opcode, int m) {
  // A rule of k entries writes w_dr and the first k - 1 of w_t7 to w_t11, each once. GENRDF relies
  // on this when it moves the temporaries on by the rule's length.
  switch (opcode) {
    case op_user:
      if (m == 1) return {{op_copy, 0, w_da, w_dr}};
      break;
    case op_add:
      if (m == 1) return {{op_copy, 0, w_da, w_dr}};
      if (m == 2) return {{op_copy, 0, w_db, w_dr}};
      return {{op_add, w_da, w_db, w_dr}};
    case op_sub:
      if (m == 1) return {{op_copy, 0, w_da, w_dr}};
      if (m == 2) return {{op_neg, 0, w_db, w_dr}};
      return {{op_sub, w_da, w_db, w_dr}};
    case op_mult:
      if (m == 1) return {{op_mult, w_da, w_b, w_dr}};
      if (m == 2) return {{op_mult, w_a, w_db, w_dr}};
      return {{op_mult, w_a, w_db, w_t7}, {op_mult, w_da, w_b, w_t8}, {op_add, w_t7, w_t8, w_dr}};
    case op_div:
      if (m == 1) return {{op_div, w_da, w_b, w_dr}};
      // With only b varying this is -a db / b / b: for a = 6, b = 2, db = 1 the steps give -6, -6,
      // -3 and -1.5.
      if (m == 2)
        return {{op_neg, 0, w_a, w_t7},
                {op_mult, w_t7, w_db, w_t8},
                {op_div, w_t8, w_b, w_t9},
                {op_div, w_t9, w_b, w_dr}};
      return {{op_mult, w_da, w_b, w_t7},
              {op_mult, w_a, w_db, w_t8},
              {op_sub, w_t7, w_t8, w_t9},
              {op_mult, w_b, w_b, w_t10},
              {op_div, w_t9, w_t10, w_dr}};
    case op_pow:
      // A constant power: b a^(b-1) da, which stays defined at a = 0.
      if (m == 1)
        return {{op_sub, w_b, w_one, w_t7},
                {op_pow, w_a, w_t7, w_t8},
                {op_mult, w_b, w_t8, w_t9},
                {op_mult, w_t9, w_da, w_dr}};
      if (m == 2)
        return {{op_log, 0, w_a, w_t7}, {op_mult, w_t7, w_db, w_t8}, {op_mult, w_t8, w_r, w_dr}};
      // Both parts vary: r (da b / a + log(a) db), where r is the power the source step has
      // already computed.
      return {{op_mult, w_da, w_b, w_t7},   {op_div, w_t7, w_a, w_t8},
              {op_log, 0, w_a, w_t9},       {op_mult, w_t9, w_db, w_t10},
              {op_add, w_t8, w_t10, w_t11}, {op_mult, w_r, w_t11, w_dr}};
    case op_copy:
    case op_open:
      if (m == 2) return {{op_copy, 0, w_db, w_dr}};
      break;
    case op_neg:
      if (m == 2) return {{op_neg, 0, w_db, w_dr}};
      break;
    case op_exp:
      if (m == 2) return {{op_mult, w_r, w_db, w_dr}};
      break;
    case op_abs:
      // b / r is the sign of b: for b = -3 and r = 3 it is -1, so the result is -db.
      if (m == 2) return {{op_div, w_b, w_r, w_t7}, {op_mult, w_t7, w_db, w_dr}};
      break;
    case op_log:
      if (m == 2) return {{op_div, w_db, w_b, w_dr}};
      break;
    default:
      break;
  }
  return {};
}

[[noreturn]] void stop(std::initializer_list<std::string> lines) {
  put_lines(std::vector<std::string>(lines));
  XXIT(0);
}

// Steps count from 1 and fields from 0 (opcode, a, b, result), so field 3 of step 2 is element 7.
// clear only blanks a step, so step numbers stay valid inside a pass until compact closes the
// gaps.
struct code_view {
  std::vector<std::int32_t>& c;
  int steps() const { return static_cast<int>(c.size() / 4); }
  std::int32_t& f(int s, int k) { return c[static_cast<std::size_t>(4 * (s - 1) + k)]; }
  bool zero(int s) { return f(s, 0) == 0 && f(s, 3) == 0; }
  void clear(int s) {
    for (int k = 0; k < 4; ++k) f(s, k) = 0;
  }
  void compact() {
    std::vector<std::int32_t> out;
    for (int s = 1; s <= steps(); ++s)
      if (!zero(s)) out.insert(out.end(), {f(s, 0), f(s, 1), f(s, 2), f(s, 3)});
    c.swap(out);
  }
};

}  // namespace

// Copies each source step to out and, when an operand depends on rq.var, appends the steps that
// compute the derivative of its result. dlist pairs each dependent slot with the slot holding its
// derivative. The passes after the loop then shrink the code, and what remains computes the
// derivative; source steps it does not need are gone.
void GENRDF(const derivative_request& rq, std::vector<std::int32_t>& out, int& source_end) {
  if (on(OSCOM.OTRACE)) put_line(" ENTERING GENRDF");
  const int limit_temp = (16 * rq.n) / 10;  // temporaries must stay below 1.6 N
  if (rq.highest_temp + 7 >= limit_temp) stop({" ...ERROR..INSUFFICIENT SPACE..USE SIZE COMMAND"});

  std::array<std::int32_t, w_size> wv{};
  for (int k = 0; k < 6; ++k) wv[static_cast<std::size_t>(w_dr + k)] = rq.highest_temp + 1 + k;
  // Slot 2N + 1 serves as the constant one, both in the power rule and as the derivative of the
  // variable by itself.
  wv[w_one] = 2 * rq.n + 1;
  std::vector<std::pair<std::int32_t, std::int32_t>> dlist{{rq.var, 2 * rq.n + 1}};
  auto derivative_of = [&](std::int32_t slot) -> std::int32_t {
    if (slot == 0) return 0;
    for (auto it = dlist.rbegin(); it != dlist.rend(); ++it)
      if (it->first == slot) return it->second;
    return 0;
  };

  out.clear();
  int emitted = 0;
  int pos = 0;
  for (;;) {
    if (pos + 4 > rq.source_len) break;
    const std::int32_t opc = rq.source[pos], a = rq.source[pos + 1], b = rq.source[pos + 2],
                       r = rq.source[pos + 3];
    // Moving on before the test for END leaves source_end just behind the END step.
    pos += 4;
    if (opc == op_end) break;
    if (static_cast<int>(out.size()) + 4 > rq.out_capacity)
      stop({" ...ERROR..INSUFFICIENT MEMORY FOR THIS ", "PROCEDURE...RAISE PAR FIELD"});
    out.insert(out.end(), {opc, a, b, r});
    // This comes before the dependence test, so such an opcode stops the run even in a step that
    // does not involve the variable.
    if (opc > op_log) stop({" ...ERROR..ILLEGAL FUNCTION IN AN EQ STATEMENTS"});
    const std::int32_t da = derivative_of(a), db = derivative_of(b);
    // For x * x with x the variable, da and db are both the slot of one, so m = 3 and the full
    // product rule is used.
    const int m = (da != 0 ? 1 : 0) + (db != 0 ? 2 : 0);
    if (m == 0) continue;
    const rule rl = rule_for(opc, m);
    if (rl.empty()) stop({" ...ERROR..ILLEGAL FUNCTION IN AN EQ STATEMENTS"});
    wv[w_op] = opc;
    wv[w_a] = a;
    wv[w_b] = b;
    wv[w_r] = r;
    wv[w_da] = da;
    wv[w_db] = db;
    for (const entry& e : rl) {
      if (static_cast<int>(out.size()) + 4 > rq.out_capacity)
        stop({" ...ERROR..INSUFFICIENT MEMORY FOR THIS ", "PROCEDURE...RAISE PAR FIELD"});
      out.insert(out.end(),
                 {e.opcode, e.c1 == 0 ? 0 : wv[static_cast<std::size_t>(e.c1)],
                  wv[static_cast<std::size_t>(e.c2)], wv[static_cast<std::size_t>(e.c3)]});
      if (on(OSCOM.ODMMP))
        put_line(" GENRDF:JJX,JJ,KK" + fmt_int(e.c1, 10) + fmt_int(pos, 10) +
                 fmt_int(static_cast<long long>(out.size()), 10));
    }
    emitted += static_cast<int>(rl.size());
    bool found = false;
    // Replacing the pair in place keeps one entry per slot, so a slot stored into twice yields its
    // latest derivative.
    for (auto& pr : dlist)
      if (pr.first == r) {
        pr.second = wv[w_dr];
        found = true;
      }
    if (!found) {
      if (static_cast<int>(dlist.size()) >= rq.list_capacity)
        stop({" ...ERROR..CATASTROPHE..THIS MESSAGE SHOULD NEVER APPEAR"});
      dlist.emplace_back(r, wv[w_dr]);
    }
    // A three-entry rule used w_dr, w_t7 and w_t8, so moving all six on by 3 makes the next rule
    // start on unused temporaries.
    for (int k = w_dr; k <= w_t11; ++k)
      wv[static_cast<std::size_t>(k)] += static_cast<std::int32_t>(rl.size());
  }
  source_end = pos;
  // Nothing depended on the variable, so the derivative is zero, computed as the variable minus
  // itself.
  if (emitted == 0) out.insert(out.end(), {op_sub, rq.var, rq.var, wv[w_dr]});
  if (wv[w_dr] >= limit_temp) stop({" ...ERROR..INSUFFICIENT SPACE..USE SIZE COMMAND"});

  code_view cv{out};

  // Dead steps: a step stays only when a later step reads its result before
  // anything writes that slot again.
  for (int s = cv.steps() - 1; s >= 1; --s) {
    if (cv.zero(s)) continue;
    const std::int32_t res = cv.f(s, 3);
    bool needed = false;
    for (int u = s + 1; u <= cv.steps(); ++u) {
      if (cv.zero(u)) continue;
      if ((cv.f(u, 1) != 0 && cv.f(u, 1) == res) || cv.f(u, 2) == res) {
        needed = true;
        break;
      }
      if (cv.f(u, 3) == res) break;
    }
    if (!needed) cv.clear(s);
  }
  cv.compact();

  // Repeated steps: reuse the result of an identical earlier step.
  for (int s = 2; s <= cv.steps(); ++s) {
    if (cv.zero(s)) continue;
    const std::int32_t op = cv.f(s, 0), a = cv.f(s, 1), b = cv.f(s, 2), res = cv.f(s, 3);
    for (int u = s - 1; u >= 1; --u) {
      if (cv.zero(u)) continue;
      // Operands are compared in order, so a * b and b * a count as different steps.
      if (cv.f(u, 0) == op && cv.f(u, 1) == a && cv.f(u, 2) == b) {
        const std::int32_t keep = cv.f(u, 3);
        bool rewritten = false;
        // The earlier result can stand in only if its slot still holds it at step s.
        for (int x = u + 1; x < s; ++x)
          if (!cv.zero(x) && cv.f(x, 3) == keep) rewritten = true;
        if (!rewritten) {
          for (int x = s + 1; x <= cv.steps(); ++x) {
            if (cv.zero(x)) continue;
            if (cv.f(x, 1) == res) cv.f(x, 1) = keep;
            if (cv.f(x, 2) == res) cv.f(x, 2) = keep;
            // Tested after the reads are changed, because a step may read the old value and store
            // into the same slot.
            if (cv.f(x, 3) == res) break;
          }
          cv.clear(s);
        }
        break;
      }
      if ((a != 0 && cv.f(u, 3) == a) || cv.f(u, 3) == b) break;
    }
  }
  if (cv.steps() > 1) cv.compact();

  if (on(OSCOM.OZUL) && on(OSCOM.ODMMP)) {
    std::vector<std::string> lines{" ..LONG DERIVATIVE CODE", " ..LONG DERIVATIVE CODE"};
    const int max_lines = IOCOM.MAXV6;
    if (cv.steps() + 2 > max_lines) {
      lines.push_back(" ..SHORTEND LISTING");
    }
    const int shown = cv.steps() + 2 > max_lines ? 55 : cv.steps();
    for (int s = 1; s <= shown && s <= cv.steps(); ++s)
      lines.push_back(std::string(10, ' ') + fmt_int(cv.f(s, 0), 10) + fmt_int(cv.f(s, 1), 10) +
                      fmt_int(cv.f(s, 2), 10) + fmt_int(cv.f(s, 3), 10));
    put_lines(lines);
  }

  // Copies: later reads of a copy's result read its source; the temporaries
  // above it move down one place so they stay dense.
  for (int s = cv.steps() - 1; s >= 2; --s) {
    if (cv.f(s, 0) != op_copy || cv.f(s, 1) != 0) continue;
    const std::int32_t r7 = cv.f(s, 3), srcslot = cv.f(s, 2);
    for (int u = s + 1; u <= cv.steps(); ++u) {
      for (int k = 1; k <= 3; ++k) {
        // With N = 1000 and a copy from 5 to 1202, a later 1202 becomes 5 and 1203 becomes 1202,
        // while the constant at 2001 lies above the limit of 1600 and stays.
        std::int32_t& fld = cv.f(u, k);
        if (fld == r7)
          fld = srcslot;
        else if (fld > r7 && fld <= limit_temp)
          fld -= 1;
      }
    }
    cv.clear(s);
  }
  cv.compact();

  // END carries the slot of the final result in its third field and what to do with it in its
  // fourth.
  const std::int32_t last = cv.f(cv.steps(), 3);
  out.insert(out.end(), {op_end, 0, last, rq.command == cmd_test ? kind_test_deriv : kind_store});
}

}  // namespace vk::expr

// TEST: restriction and hypothesis lines in the names of the equation's
// variables (each name stands for its coefficient), compiled, evaluated at
// the estimates and differentiated for their gradient rows; and the TEST
// command that tests them against the last estimation.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/test_statistics.hpp"
#include "engine/expr/coefficient_line.hpp"
#include "engine/expr/compiler.hpp"
#include "engine/expr/derivative_code.hpp"
#include "engine/expr/interpreter.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/regress/estimation.hpp"
#include "engine/session/command_lines.hpp"
#include "engine/session/lexical.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

bool fail(const std::string& line, std::int32_t err) {
  print_line(line);
  OCOM.ODONT = T_;
  set_err(err);
  return false;
}

// Under SET DUMP: a restriction's value and its gradient row.
void dump_row(real value, const std::vector<real>& row) {
  if (!on(OSCOM.ODMMP)) return;
  print_line(" TEST RESULT=" + ed::G(value, 13, 5));
  print_line(" GRADIENT");
  std::string line;
  for (std::size_t k = 0; k < row.size(); ++k) {
    line += ed::G(row[k], 13, 5);
    if (k % 8 == 7 || k + 1 == row.size()) {
      print_line(line);
      line.clear();
    }
  }
}

std::string name8(std::string s) {
  if (s.size() < 8) s.resize(8, ' ');
  return s;
}

// One restriction line from column start of the current line.
bool one_line(const std::vector<std::int32_t>& refs, const std::vector<real>& b, int start,
              restriction_set& rs, const std::vector<std::string>* names) {
  const int K = rs.k;
  if (rs.q() + 1 > K) return fail(" ...ERROR..MORE EQUATIONS THAN PARAMETERS", 15013);
  coefficient_line cl;
  if (!compile_coefficient_line(refs, K, start, cl, names)) return false;
  expr::program& prog = cl.prog;
  const int jconst = cl.jconst;
  const int nref = prog.ref_count();
  const std::vector<int>& coef_of = cl.coef_of;
  std::vector<real>& values = cl.values;
  real value = 0;
  if (!evaluate_coefficient_line(cl, b, value)) return false;
  std::vector<real> row(static_cast<std::size_t>(K), 0);
  for (int j = 1; j <= K; ++j) {
    int var = 0;
    if (j == jconst) var = prog.param_slot(1);
    if (cl.named) var = prog.param_slot(j);
    for (int i = 1; i <= nref && var == 0; ++i)
      if (coef_of[static_cast<std::size_t>(i)] == j) var = i;
    if (var == 0) continue;
    expr::derivative_request dq;
    dq.source = prog.code.data();
    dq.source_len = static_cast<int>(prog.code.size());
    dq.var = var;
    dq.n = prog.n;
    dq.highest_temp = prog.highest_temp;
    dq.command = cmd_test;
    std::vector<std::int32_t> code;
    int end = 0;
    expr::GENRDF(dq, code, end);
    expr::program d = prog;
    d.code = code;
    real g = 0;
    if (!run_coefficient_code(d, values, g)) return false;
    row[static_cast<std::size_t>(j - 1)] = g;
  }
  dump_row(value, row);
  rs.c.push_back(value);
  rs.rows.insert(rs.rows.end(), row.begin(), row.end());
  INPCOM.IKOD = cmd_test;
  return true;
}

// LAMBDA or LAGS line: name = value triples giving per-variable values to
// the entries of the equation's list, kept one real an entry from KPOW. A
// line that does not follow a LAMBDA line first marks every entry with
// 100.0 (no value).
bool per_variable_line(const std::vector<std::int32_t>& entries) {
  const auto n = static_cast<std::int64_t>(entries.size());
  // Only an estimation that keeps per-variable values has somewhere to put them.
  if (ADDCOM.KPOW < 1 || ADDCOM.KPOW + n - 1 > ADDCOM.MAXADD)
    return fail(" ...ERROR..ABOVE COMMAND IS INVALID FOR THIS PROBLEM", 15017);
  if (INPCOM.LASKOD != cmd_lambda)
    for (std::int64_t i = 0; i < n; ++i) WK(ADDCOM.KPOW + i) = 100;
  // The words are scanned as plain words; the list count stays the list's.
  const logical tnum = OCOM.OTNUM, newv = OCOM.ONEWV;
  const std::int32_t nf = SCNCOM.NF;
  OCOM.OTNUM = F_;
  OCOM.ONEWV = F_;
  SCANIT();
  OCOM.OTNUM = tnum;
  OCOM.ONEWV = newv;
  SCNCOM.NF = nf;
  if (on(OCOM.ODONT)) return false;
  const int words = SCNCOM.NWORDS;
  auto word = [](int k) { return std::string(trimmed(text_of(VLCOM.arg(k)))); };
  bool triples = words % 3 == 0;
  for (int t = 0; triples && t < words / 3; ++t) triples = word(3 * t + 2) == "=";
  if (!triples) return fail(" ...ERROR..SYNTAX ERROR IN TEST COMMAND", 15009);
  for (int t = 0; t < words / 3; ++t) {
    const std::string name = word(3 * t + 1);
    const std::int32_t var = NAMLOC(name);
    if (var == 0) return fail(" ...ERROR.." + name8(name) + " DOES NOT EXIST", 15011);
    std::int64_t at = 0;
    for (std::int64_t i = 1; i <= n && at == 0; ++i)
      if (entries[static_cast<std::size_t>(i - 1)] == var) at = i;
    if (at == 0) return fail(" ...ERROR.." + name8(name) + " IS NOT IN EQUATION", 15012);
    if (!FSUMS(text_of(VLCOM.arg(3 * t + 3)), 0)) {
      set_err(15009);  // FSUMS has printed the invalid number
      return false;
    }
    WK(ADDCOM.KPOW + at - 1) = FCOM.FVAL;
  }
  return true;
}

bool rest_of_line_blank() {
  for (int c = std::max(SCNCOM.ISTART, 1); c <= INPCOM.LENGTH; ++c)
    if (VCOM.col(c) != ' ') return false;
  return true;
}

}  // namespace

bool read_restrictions(const std::vector<std::int32_t>& refs, const std::vector<real>& b,
                       bool single, restriction_set& rs, bool append,
                       const std::vector<std::string>* names) {
  trace_if("TEST");
  if (on(OSCOM.ODMMP))
    print_line(" KENT, KTEST, LENGTH, ISTART =" + ed::I(ADDCOM.KTTOP, 10) +
               ed::I(ADDCOM.KTEST, 10) + ed::I(INPCOM.LENGTH, 10) + ed::I(SCNCOM.ISTART, 10));
  rs.k = static_cast<int>(b.size());
  if (!append) {
    rs.rows.clear();
    rs.c.clear();
  }
  if (single) return one_line(refs, b, SCNCOM.ISTART, rs, names);
  // The lines read are commands of their own and set the print switch each;
  // the estimation that reads them prints on under its own (a "?" on it
  // keeps all of its output back).
  struct print_switch_kept {
    logical saved = OCOM.OPUT;
    ~print_switch_kept() { OCOM.OPUT = saved; }
  } kept;
  for (;;) {
    INPUT_own_line();
    // The input ended before the block's END: the command read at the
    // last line is still the current one (a LAGS line was taken again and
    // again, for ever).
    if (on(OCOM.OEOF))
      return fail(" ...ERROR..COMMAND IS NOT A RESTRICT, TEST, OR END COMMAND", 15018);
    const int k = INPCOM.IKOD;
    if (k == cmd_end) break;
    // LAMBDA lines belong to the BOX estimation, LAGS lines to DLAGS.
    if (k == cmd_lambda || k == cmd_lags) {
      if (INPCOM.LKOD != (k == cmd_lambda ? cmd_box : cmd_dlags))
        return fail(" ...ERROR..ABOVE COMMAND IS INVALID FOR THIS PROBLEM", 15017);
      if (!per_variable_line(refs)) return false;
      continue;
    }
    if (k != cmd_restrict && k != cmd_test)
      return fail(" ...ERROR..COMMAND IS NOT A RESTRICT, TEST, OR END COMMAND", 15018);
    if (!one_line(refs, b, SCNCOM.ISTART, rs, names)) return false;
  }
  INPCOM.IKOD = cmd_test;
  return true;
}

bool pdl_restrictions(const std::vector<std::int32_t>& refs, const std::vector<std::int32_t>& lags,
                      const std::vector<real>& b, restriction_set& rs) {
  const int K = static_cast<int>(b.size());
  rs.k = K;
  for (int i = 1; i <= K; ++i) {
    const est::lag_word lw = est::split_lag_word(lags[static_cast<std::size_t>(i - 1)]);
    const int d = lw.degree;
    if (d == 0) continue;
    if (i > 1 && refs[static_cast<std::size_t>(i - 2)] == refs[static_cast<std::size_t>(i - 1)])
      continue;  // not the first entry of its group
    int last = i;
    while (last < K &&
           refs[static_cast<std::size_t>(last)] == refs[static_cast<std::size_t>(i - 1)])
      ++last;
    const int m = est::split_lag_word(lags[static_cast<std::size_t>(last - 1)]).lag - lw.lag + 1;
    const int type = lw.end;
    const bool near = type == 1 || type == 3, far = type > 1;
    const int s = near ? -2 : -1, w = near ? d + 1 : d + 2, mp = far ? m + 1 : m;
    std::vector<real> x(static_cast<std::size_t>(d + 3), 0);
    x[0] = 1;
    for (int q = 0; q <= d + 1; ++q) x[q + 1] = -x[q] * (d + 1 - q) / (q + 1);
    for (int j = 0; j <= mp - w; ++j) {
      if (rs.q() + 1 > K) return fail(" ...ERROR..MORE EQUATIONS THAN PARAMETERS", 15013);
      std::vector<real> row(static_cast<std::size_t>(K), 0);
      const int e = s + 1 + j;
      for (int q = 0; q <= d + 2; ++q) {
        const int off = e + q;
        if (off >= 0 && off < m && off < last - i + 1)
          row[static_cast<std::size_t>(i - 1 + off)] += x[static_cast<std::size_t>(q)];
      }
      real c = 0;
      for (int k = 0; k < K; ++k)
        c += row[static_cast<std::size_t>(k)] * b[static_cast<std::size_t>(k)];
      dump_row(c, row);
      rs.rows.insert(rs.rows.end(), row.begin(), row.end());
      rs.c.push_back(c);
    }
    i = last;
  }
  return true;
}

bool collect_restrictions(int K, bool read_lines, restriction_set& rs) {
  std::vector<std::int32_t> refs(static_cast<std::size_t>(K)), lags(refs);
  for (int j = 1; j <= K; ++j) {
    refs[static_cast<std::size_t>(j - 1)] = VLIST(j);
    lags[static_cast<std::size_t>(j - 1)] = VLAG(j);
  }
  const std::vector<real> b(static_cast<std::size_t>(K), 0);
  rs = restriction_set{};
  rs.k = K;
  // The lines read after the command must not disturb its list.
  const std::int32_t own = INPCOM.IKOD, nf = SCNCOM.NF;
  const auto saved_list = WS.vlist;
  restriction_set lines;
  bool ok = true;
  if (read_lines) ok = read_restrictions(refs, b, false, lines);
  WS.vlist = saved_list;
  SCNCOM.NF = nf;
  INPCOM.IKOD = own;
  if (!ok) return false;
  // Polynomial-lag restrictions first, then the RESTRICT lines.
  if (!pdl_restrictions(refs, lags, b, rs)) return false;
  if (rs.q() + lines.q() > K) return fail(" ...ERROR..MORE EQUATIONS THAN PARAMETERS", 15013);
  rs.rows.insert(rs.rows.end(), lines.rows.begin(), lines.rows.end());
  rs.c.insert(rs.c.end(), lines.c.begin(), lines.c.end());
  GENCOM.NQ = rs.q();
  return true;
}

bool impose_at(const restriction_set& rs, std::vector<real>& b, std::vector<real>& v) {
  restriction_set at = rs;
  const std::size_t K = b.size();
  for (int i = 0; i < rs.q(); ++i)
    for (std::size_t j = 0; j < K; ++j)
      at.c[static_cast<std::size_t>(i)] += rs.rows[static_cast<std::size_t>(i) * K + j] * b[j];
  return TESTH(testh_impose, at, v, b, true);
}

bool impose_restrictions(std::vector<real>& b, std::vector<real>& v, bool read_lines) {
  restriction_set rs;
  if (!collect_restrictions(static_cast<int>(b.size()), read_lines, rs)) return false;
  if (on(OSCOM.OSCAN)) return true;
  return impose_at(rs, b, v);
}

void TEST_command() {
  if (INPCOM.LKOD == cmd_stats || ADDCOM.KTEST == 0) {
    fail(" ...ERROR..THIS COMMAND MUST FOLLOW AN ESTIMATION COMMAND", 15014);
    return;
  }
  const int K = GENCOM.NPARM;
  if (K < 1 || static_cast<int>(ESTINFO.refs.size()) < K) {
    fail(" ...ERROR..THIS COMMAND MUST FOLLOW AN ESTIMATION COMMAND", 15014);
    return;
  }
  std::vector<real> b(static_cast<std::size_t>(K));
  std::vector<real> v(static_cast<std::size_t>(K) * (K + 1) / 2);
  const est::estimation_result& last = est::last_estimation();
  if (last.command != 0 && last.b.size() == b.size() && last.v.size() == v.size()) {
    b = last.b;
    v = last.v;
  } else if (!est::work_array_results(K, b, v)) {
    // Neither a published estimation nor one kept in the work array.
    fail(" ...ERROR..THIS COMMAND MUST FOLLOW AN ESTIMATION COMMAND", 15014);
    return;
  }
  // The coefficients' entries first, then any further entries of the
  // estimation's list (LAMBDA and LAGS lines may name them).
  std::vector<std::int32_t> refs(ESTINFO.refs.begin(), ESTINFO.refs.end());
  restriction_set rs;
  const std::vector<std::string>* names = ESTINFO.names.empty() ? nullptr : &ESTINFO.names;
  if (!read_restrictions(refs, b, !rest_of_line_blank(), rs, false, names)) return;
  if (on(OSCOM.OSCAN) || rs.q() == 0) return;
  GENCOM.NQ = rs.q();
  TESTH(testh_test, rs, v, b, false);
  INPCOM.IKOD = cmd_test;
}

}  // namespace vk

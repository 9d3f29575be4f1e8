// Coefficient lines: an expression in the names of an estimation's
// coefficients compiled once and evaluated at any coefficient vector.
#include "engine/expr/coefficient_line.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/commands.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/expr/compiler.hpp"
#include "engine/expr/interpreter.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/session/lexical.hpp"
#include "engine/session/variables.hpp"

namespace vk {

namespace {

// Returns false in every case, so a caller can report and fail in one return statement. It sets
// ODONT, the flag that run_coefficient_code also takes as a failure.
bool coefficient_line_fails(const std::string& line, std::int32_t err) {
  print_line(line);
  OCOM.ODONT = T_;
  set_err(err);
  return false;
}

std::string padded_name8(std::string s) {
  if (s.size() < 8) s.resize(8, ' ');
  return s;
}

}  // namespace

// Runs the code over the single observation 1..1 with one result cell, so the value of the END
// step lands directly in the caller's real. A run that returns ok still counts as failed when
// ODONT is on.
bool run_coefficient_code(expr::program& p, const std::vector<real>& values, real& cell) {
  expr::run_request rq;
  rq.command = cmd_test;
  rq.first = rq.last = 1;
  rq.test_values = values.data();
  rq.test_cells = &cell;
  rq.test_cell_count = 1;
  cell = 0;
  return expr::TRANS(p, rq).ok && !on(OCOM.ODONT);
}

bool compile_coefficient_line(const std::vector<std::int32_t>& refs, int K, int start,
                              coefficient_line& cl, const std::vector<std::string>* names) {
  // A negative LENGTH is taken as 0, because converted to size_t it would become a huge length and
  // the view would run past the line.
  const std::string_view line(VCOM.line, static_cast<std::size_t>(std::max(INPCOM.LENGTH, 0)));
  return compile_coefficient_text(refs, K, line, start, cl, names);
}

bool compile_coefficient_text(const std::vector<std::int32_t>& refs, int K, std::string_view line,
                              int start, coefficient_line& cl,
                              const std::vector<std::string>* names) {
  cl.jconst = 0;
  cl.named = names != nullptr && static_cast<int>(names->size()) >= K;
  // The coefficients that stand for list entries: an estimation may keep
  // fewer entries than coefficients (ARIMA's have none), and a coefficient
  // without one cannot be named.
  const int listed = std::min(K, static_cast<int>(refs.size()));
  // Skipped for named coefficients, which leaves jconst at 0. With K = 3 and the constant third in
  // refs, jconst becomes 3.
  if (!cl.named)
    for (int j = 1; j <= listed; ++j)
      if (refs[j - 1] == est::constant_code()) cl.jconst = j;
  expr::program& prog = cl.prog;
  prog.reset(DATCOM.MAXVAR);
  prog.params.clear();
  // Named coefficients are parameters of the code: coefficient j is
  // parameter j.
  if (cl.named) prog.params.assign(names->begin(), names->begin() + K);
  // jconst is positive only when no names were assigned, so CONSTANT is parameter 1, the slot that
  // evaluate_coefficient_line fills from b.
  if (cl.jconst > 0) prog.params.push_back("CONSTANT");
  prog.param_limit = static_cast<int>(prog.params.size());
  OCOM.OGENR = T_;
  const bool ok = expr::GENR(prog, cmd_test, line, start);
  // Switched off before the result is tested, so no failure return leaves it on.
  OCOM.OGENR = F_;
  if (!ok || on(OCOM.ODONT)) return false;
  // GENR accepts blank text and returns true without any code, so that case has to be refused
  // here.
  if (prog.code.empty())
    return coefficient_line_fails(" ...ERROR..SYNTAX ERROR IN TEST COMMAND", 15009);
  // Reference i stands for the coefficient of the list entry holding it.
  const int nref = prog.ref_count();
  // Holds at least one element, so values.data() points to real storage even for an expression
  // made of parameters and numbers only.
  cl.values.assign(static_cast<std::size_t>(std::max(nref, 1)), 0);
  cl.coef_of.assign(static_cast<std::size_t>(nref + 1), 0);
  for (int i = 1; i <= nref; ++i) {
    const std::int64_t ref = prog.refs[static_cast<std::size_t>(i)];
    int found = 0;
    for (int j = 1; j <= listed && found == 0; ++j)
      if (refs[j - 1] == ref) found = j;
    if (found == 0) {
      std::string nm = ref > 0 && !expr::is_column_ref(ref)
                           ? std::string(vname_of(static_cast<std::int32_t>(ref)))
                           : std::string("?");
      return coefficient_line_fails(" ...ERROR.." +
                                        padded_name8(std::string(trimmed(nm)).substr(0, 8)) +
                                        " IS NOT IN EQUATION",
                                    15012);
    }
    cl.coef_of[static_cast<std::size_t>(i)] = found;
  }
  return true;
}

bool evaluate_coefficient_line(coefficient_line& cl, const std::vector<real>& b, real& value) {
  const int nref = static_cast<int>(cl.coef_of.size()) - 1;
  // Reference i is 1-based while values and b start at 0: with coef_of[2] = 3, values[1] takes
  // b[2].
  for (int i = 1; i <= nref; ++i)
    cl.values[static_cast<std::size_t>(i - 1)] = b[cl.coef_of[static_cast<std::size_t>(i)] - 1];
  if (cl.jconst > 0) cl.prog.v[static_cast<std::size_t>(cl.prog.param_slot(1))] = b[cl.jconst - 1];
  // Both sizes bound the loop, since b may be longer or shorter than the parameter list.
  if (cl.named)
    for (std::size_t j = 0; j < b.size() && j < cl.prog.params.size(); ++j)
      cl.prog.v[static_cast<std::size_t>(cl.prog.param_slot(static_cast<int>(j) + 1))] = b[j];
  return run_coefficient_code(cl.prog, cl.values, value);
}

}  // namespace vk

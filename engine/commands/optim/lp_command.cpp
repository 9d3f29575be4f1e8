// LP: a dense linear programme, maximise (or minimise) c'x subject to
// A x <= b and x >= 0, by a two-phase tableau simplex: dual-simplex pivots
// first restore a feasible basis when some b(i) is negative, then primal
// pivots reach the optimum. Prints the problem, the optimal value, the
// primal and dual solutions with their slacks; $VAL and $ERR carry the
// outcome and the name options receive the solution vectors.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/optim/optim.hpp"
#include "engine/commands/optim/optim_common.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/non_finite.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/session/options.hpp"

namespace vk {
namespace {

constexpr int cmd_lp = 95;
constexpr int err_infeasible = 95010, err_degenerate = 95011, err_no_alternative = 95012,
              err_unbounded = 95013, err_iterations = 95014, err_alternative = 95015;
constexpr int res_val = 27;
const real eps = VK_R(1e-8);

constexpr option_table<10, 5, 5, 5> lp_options{
    {{"MINIMIZE", "PITER", "DUMP", "MAX", "OPT5", "OPT6", "OPT7", "OPT8", "OPT9", "OPT10"}},
    {{"BEG", "END", "ITER", "NVARS", "NCONS"}},
    {{"XOPT1", "XOPT2", "XOPT3", "XOPT4", "XOPT5"}},
    {{"PRIMAL", "DUAL", "PSLACK", "DSLACK", "VOPT5"}}};
constexpr int s_minimize = lp_options.switches.position("MINIMIZE"),
              s_piter = lp_options.switches.position("PITER"),
              s_dump = lp_options.switches.position("DUMP"),
              s_max = lp_options.switches.position("MAX");
constexpr int i_beg = lp_options.integers.position("BEG"),
              i_end = lp_options.integers.position("END"),
              i_iter = lp_options.integers.position("ITER"),
              i_nvars = lp_options.integers.position("NVARS"),
              i_ncons = lp_options.integers.position("NCONS");
// The four output vectors, in the order LINP fills them.
constexpr int n_primal = lp_options.names.position("PRIMAL");
static_assert(lp_options.names.position("DUAL") == n_primal + 1 &&
              lp_options.names.position("PSLACK") == n_primal + 2 &&
              lp_options.names.position("DSLACK") == n_primal + 3);

// Bad name option or missing c / A: the message, the error flag, and SCAN
// unless TALK is on. $ERR is left alone.
void bad_specification(const std::string& word) {
  print_line(" ...ERROR..BAD OR NO SPECIFICATION OF " + word);
  OCOM.ODONT = T_;
  if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
}

struct simplex {
  int nv = 0, nc = 0;   // structural variables, constraints
  std::vector<real> t;  // (nc+2) by (nv+2), column-major
  std::vector<real> c;  // objective copy (negated when minimising)
  std::vector<int> col_label, row_label;
  bool minimize = false, piter = false, print = true;
  int iter_limit = 15, pivots = 0;

  real& T(int i, int j) { return t[std::size_t((j - 1) * (nc + 2) + (i - 1))]; }

  void pivot(int r, int s) {
    std::swap(col_label[std::size_t(s - 1)], row_label[std::size_t(r - 1)]);
    const real p = T(r, s);
    for (int k = 1; k <= nv + 1; ++k) T(nc + 2, k) = T(r, k);
    for (int i = 1; i <= nc + 1; ++i) T(i, nv + 2) = T(i, s);
    const int rows = nc + 1, cols = nv + 1, ld = nc + 2;
    real* base = t.data();
    // Column by column (contiguous in storage); each column is written by
    // one thread and reads only the saved row and column. A team pays off
    // only on a large tableau: starting one costs more than a small update.
#pragma omp parallel for schedule(static) if (static_cast <long long>(rows) * cols > 250000)
    for (int k = 1; k <= cols; ++k) {
      real* col = base + static_cast<std::ptrdiff_t>(k - 1) * ld;
      const real rk = col[nc + 1];
      const real* saved = base + static_cast<std::ptrdiff_t>(nv + 1) * ld;
      for (int i = 0; i < rows; ++i) col[i] -= (rk * saved[i]) / p;
    }
    for (int k = 1; k <= nv + 1; ++k) T(r, k) = T(nc + 2, k) / p;
    for (int i = 1; i <= nc + 1; ++i) T(i, s) = -(T(i, nv + 2) / p);
    T(r, s) = 1 / p;
  }

  void print_tableau() {
    for (int i = 1; i <= nc; ++i) {
      std::vector<real> row;
      for (int k = 1; k <= nv + 1; ++k) row.push_back(T(i, k));
      optim::print_all(optim::value_lines(row.data(), nv + 1, 6, 12, 4, ""));
    }
    const std::string label = minimize ? "  -Z    " : "   Z    ";
    for (int k0 = 1; k0 <= nv + 1; k0 += 6) {
      print_line(" ");
      std::string line = label;
      for (int k = k0; k < k0 + 6 && k <= nv + 1; ++k) line += ed::G(T(nc + 1, k), 12, 4);
      print_line(line);
    }
  }

  // True when the pivot count may rise; otherwise the iteration warning.
  bool count_pivot() {
    if (++pivots <= iter_limit) return true;
    print_line(" ...WARNING..MAXIMUM NUMBER OF ITERATIONS EXCEEDED");
    print_line(" CHECK FOR CYCLING  (REPEAT OF AN EARLIER TABLEAU)");
    set_err(err_iterations);
    return false;
  }
};

void print_vector(const std::string& title, const std::vector<real>& v) {
  if (!title.empty()) print_line(title);
  optim::print_all(
      optim::value_lines(v.data(), static_cast<std::int64_t>(v.size()), 6, 13, 5, " "));
}

// The two phases, the solution and its checks. Writes $VAL, $ERR and, on an
// optimal solution, the named output variables.
void LINP(simplex& s, const std::vector<real>& c_user, const std::vector<real>& b,
          const std::vector<std::string>& outputs) {
  trace_if("LINP");
  const int nv = s.nv, nc = s.nc;
  const bool out = s.print;
  if (out)
    print_line(" NUMBER OF VARIABLES=" + ed::I(nv, 5) + " NUMBER OF CONSTRAINTS=" + ed::I(nc, 5));
  for (int j = 1; j <= nv; ++j) s.col_label[std::size_t(j - 1)] = j;
  for (int i = 1; i <= nc; ++i) s.row_label[std::size_t(i - 1)] = nv + i;
  if (out) print_vector(" COEFFICIENTS ON VARIABLES IN OBJECTIVE FUNCTION", c_user);
  if (s.minimize)
    for (real& x : s.c) x = -x;
  if (out) print_line(" CONSTRAINT COEFFICIENTS AND CONSTRAINT VALUES");
  for (int i = 1; i <= nc; ++i) {
    if (out) {
      std::vector<real> row;
      for (int j = 1; j <= nv; ++j) row.push_back(s.T(i, j));
      print_vector("", row);
      print_vector("", {b[std::size_t(i - 1)]});
    }
    s.T(i, nv + 1) = b[std::size_t(i - 1)];
  }
  for (int j = 1; j <= nv; ++j) s.T(nc + 1, j) = -s.c[std::size_t(j - 1)];
  s.T(nc + 1, nv + 1) = 0;
  if (s.minimize && out) print_line(" MINIMIZATION PROBLEM ");
  if (s.piter && out) {
    print_line(" INITIAL TABLEAU");
    print_line(" ");
    s.print_tableau();
  }
  // Phase 1: dual-simplex pivots while a right-hand side is negative.
  for (;;) {
    int r = 1;
    for (int i = 2; i <= nc; ++i)
      if (s.T(i, nv + 1) < s.T(r, nv + 1)) r = i;
    if (nc < 1 || s.T(r, nv + 1) > -eps) break;
    int j = 0;
    for (int k = 1; k <= nv; ++k)
      if (s.T(r, k) <= -eps) {
        j = k;
        break;
      }
    if (j == 0) {
      print_line(" ...ERROR..NO NEGATIVE PIVOT AVAILABLE. PROBLEM IS INFEASIBLE");
      set_err(err_infeasible);
      return;
    }
    if (!s.count_pivot()) return;
    real best = s.T(nc + 1, j) / s.T(r, j);
    for (int k = j + 1; k <= nv; ++k)
      if (s.T(r, k) <= -eps && s.T(nc + 1, k) / s.T(r, k) > best) {
        best = s.T(nc + 1, k) / s.T(r, k);
        j = k;
      }
    s.pivot(r, j);
    if (s.piter) s.print_tableau();
  }
  // Phase 2: primal simplex, with at most one alternative optimum.
  bool alternative = false;
  int col = 0;
  bool entered_from_solution = false;
  for (;;) {
    if (!entered_from_solution) {
      col = 1;
      for (int j = 2; j <= nv; ++j)
        if (s.T(nc + 1, j) < s.T(nc + 1, col)) col = j;
    }
    const bool optimal = !entered_from_solution && (nv < 1 || s.T(nc + 1, col) >= -eps);
    entered_from_solution = false;
    if (optimal) {
      // Solution of the optimal tableau.
      if (s.piter && out) print_line(" THIS IS THE OPTIMAL TABLEAU");
      const real v = s.minimize ? -s.T(nc + 1, nv + 1) : s.T(nc + 1, nv + 1);
      if (out) {
        print_line(" ");
        print_line(std::string(s.minimize ? " MINIMIZED" : " MAXIMIZED") +
                   " VALUE OF OBJECTIVE FUNCTION IS " + ed::G(v, 12, 4));
      }
      TEMCOM.at(res_val) = v;
      std::vector<real> primal(std::size_t(nv), 0), dslack(std::size_t(nv), 0),
          dual(std::size_t(nc), 0), pslack(std::size_t(nc), 0);
      // (+ 0 turns a negative zero into zero.)
      for (int i = 1; i <= nc; ++i) {
        const int l = s.row_label[std::size_t(i - 1)];
        (l <= nv ? primal[std::size_t(l - 1)] : pslack[std::size_t(l - nv - 1)]) =
            s.T(i, nv + 1) + VK_R(0.0);
      }
      for (int k = 1; k <= nv; ++k) {
        const int l = s.col_label[std::size_t(k - 1)];
        (l <= nv ? dslack[std::size_t(l - 1)] : dual[std::size_t(l - nv - 1)]) =
            s.T(nc + 1, k) + VK_R(0.0);
      }
      if (out) {
        print_vector(" PRIMAL SOLUTION", primal);
        print_vector(" SLACK VARIABLES", pslack);
        print_vector(" DUAL SOLUTION", dual);
        print_vector(" DUAL SLACK VARIABLES", dslack);
      }
      const std::vector<real>* vecs[4] = {&primal, &dual, &pslack, &dslack};
      for (int k = 0; k < 4; ++k)
        if (!outputs[std::size_t(k)].empty())
          optim::store_vector(outputs[std::size_t(k)], *vecs[k]);
      if (nc >= 1) {
        int r = 1;
        for (int i = 2; i <= nc; ++i)
          if (s.T(i, nv + 1) < s.T(r, nv + 1)) r = i;
        if (fabs(s.T(r, nv + 1)) < eps) {
          print_line(" ");
          print_line(" ...WARNING..SOLUTION IS DEGENERATE VARIABLE X(" +
                     ed::I(s.row_label[std::size_t(r - 1)], 2) +
                     ") IS IN THE SOLUTION WITH A ZERO VALUE");
          print_line(" ");
          set_err(err_degenerate);
        }
      }
      if (nv < 1 || fabs(s.T(nc + 1, col)) > eps || alternative) return;
      alternative = true;
      entered_from_solution = true;
      continue;
    }
    // Pivot row of the entering column.
    int r = 0;
    for (int i = 1; i <= nc; ++i)
      if (s.T(i, col) >= eps) {
        r = i;
        break;
      }
    if (r == 0) {
      if (alternative) {
        print_line(
            " ...WARNING..DESPITE THE ZERO IN THE Z ROW, THERE IS NO OTHER OPTIMAL FEASIBLE "
            "SOLUTION");
        set_err(err_no_alternative);
      } else {
        print_line(" ...WARNING..NO POSITIVE PIVOT AVAILABLE - PROBLEM IS UNBOUNDED");
        set_err(err_unbounded);
      }
      return;
    }
    if (!s.count_pivot()) return;
    real best = s.T(r, nv + 1) / s.T(r, col);
    for (int i = r + 1; i <= nc; ++i)
      if (s.T(i, col) >= eps && s.T(i, nv + 1) / s.T(i, col) < best) {
        best = s.T(i, nv + 1) / s.T(i, col);
        r = i;
      }
    if (alternative) {
      if (out) {
        print_line(" ...WARNING..THERE ARE MULTIPLE SOLUTIONS TO THIS ");
        print_line(" PROBLEM, AN ALTERNATIVE SOLUTION FOLLOWS:");
        print_line(" ");
      }
      set_err(err_alternative);  // whatever the output switch
    }
    s.pivot(r, col);
    if (s.piter && out) s.print_tableau();
  }
}

}  // namespace

void LINC() {
  trace_if("LINC");
  opt::begin(lp_options);
  opt::set_sw(s_dump, on(OSCOM.ODMMP));
  opt::iopt(i_beg) = DATCOM.IBEG;
  opt::iopt(i_end) = DATCOM.IEND;
  opt::iopt(i_iter) = 15;
  opt::iopt(i_nvars) = 99999;
  opt::iopt(i_ncons) = 99999;
  LODCOM.MEND = -999;
  if (SCNCOM.NOPS > 0) OPTION(lp_options);
  if (const int k = est::missing_name_option(lp_options.n_name); k > 0) {
    bad_specification(lp_options.names.words[std::size_t(k - 1)]);
    return;
  }
  OLSCOM(oc_dump) = lg(opt::sw(s_dump));
  OLSCOM(oc_max) = lg(opt::sw(s_max));
  LODCOM.MBEG = opt::iopt(i_beg);
  LODCOM.MEND = opt::iopt(i_end);
  // The count in 64 bits (BEG and END may be as large or small as an int),
  // held to the range of the record.
  LODCOM.NOB = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      std::int64_t(LODCOM.MEND) - LODCOM.MBEG + 1, -2147483647, 2147483647));
  INPCOM.LKOD = cmd_lp;
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;

  optim::var_view cv, av, bv;
  if (SCNCOM.NF < 2 || !optim::describe(VLIST(1), cv) || !optim::describe(VLIST(2), av)) {
    bad_specification(SCNCOM.NF < 1 || !optim::describe(VLIST(1), cv) ? "C" : "A");
    return;
  }
  const bool b_named = SCNCOM.NF >= 3;
  if (b_named && !optim::describe(VLIST(3), bv)) {
    bad_specification("B");
    return;
  }
  const std::int64_t a_rows = av.rows(), a_cols = av.cols;
  std::int64_t nv = std::min<std::int64_t>(opt::iopt(i_nvars), cv.length);
  nv = std::min(nv, b_named ? a_cols : a_cols - 1);
  std::int64_t nc = std::min<std::int64_t>(opt::iopt(i_ncons), a_rows);
  if (b_named) nc = std::min(nc, bv.length);
  if (nv < 0) nv = 0;
  if (nc < 0) nc = 0;

  simplex s;
  s.nv = static_cast<int>(nv);
  s.nc = static_cast<int>(nc);
  s.minimize = opt::sw(s_minimize);
  s.piter = opt::sw(s_piter);
  s.print = on(OCOM.OPUT);
  s.iter_limit = opt::iopt(i_iter);
  s.t.assign(std::size_t((nc + 2) * (nv + 2)), VK_R(0.0));
  s.col_label.assign(std::size_t(nv), 0);
  s.row_label.assign(std::size_t(nc), 0);
  std::vector<real> c_user(static_cast<std::size_t>(nv)), b(static_cast<std::size_t>(nc));
  for (std::int64_t j = 0; j < nv; ++j) c_user[std::size_t(j)] = cv.at(j);
  s.c = c_user;
  // A is read through its own row count, so that NCONS below the rows of A
  // takes the leading rows.
  for (std::int64_t i = 0; i < nc; ++i) {
    for (std::int64_t j = 0; j < nv; ++j) s.T(int(i + 1), int(j + 1)) = av.at(j * a_rows + i);
    b[std::size_t(i)] = b_named ? bv.at(i) : av.at(nv * a_rows + i);
  }

  // An infinite or NaN coefficient has no optimum to report: refused by
  // the argument that holds it.
  auto finite = [](const std::vector<real>& v) {
    return std::all_of(v.begin(), v.end(), [](real x) { return isfinite(x); });
  };
  bool a_finite = true;
  for (std::int64_t i = 0; i < nc; ++i)
    for (std::int64_t j = 0; j < nv; ++j)
      a_finite = a_finite && isfinite(s.T(int(i + 1), int(j + 1)));
  const char* bad = !finite(c_user) ? "C" : !a_finite ? "A" : !finite(b) ? "B" : nullptr;
  if (bad != nullptr) {
    report_non_finite(bad);
    return;
  }

  std::vector<std::string> outputs(4);
  const std::int64_t sizes[4] = {nv, nc, nc, nv};
  for (int k = 1; k <= 4; ++k) {
    outputs[std::size_t(k - 1)] = opt::nopt(n_primal + k - 1);
    if (!outputs[std::size_t(k - 1)].empty() &&
        !optim::create_vector(outputs[std::size_t(k - 1)], sizes[k - 1]))
      return;
  }
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;
  LINP(s, c_user, b, outputs);
}

}  // namespace vk

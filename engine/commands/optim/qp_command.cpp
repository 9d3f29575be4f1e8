// QP: optimises c'x + x'Qx subject to A x <= b (the first MEQ rows
// equalities) and bounds, by the POWELL method (a dual active-set kernel)
// or the STEP method (least squares over constraint sets, x >= 0), then
// solves the dual problem in the constraint multipliers.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/optim/optim.hpp"
#include "engine/commands/optim/optim_common.hpp"
#include "engine/commands/optim/qp_internal.hpp"
#include "engine/commands/optim/qp_powell_kernel.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/numlib/matrix_kernels.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace optim {

using vec = std::vector<real>;

void qp_note(const qp_state& st, const std::string& line) {
  if (st.warn) print_line(line);
}

// The code is recorded in every case, but an inner solve (the dual's) stays silent unless dumping
// and leaves ODONT alone. That lets QPDUAL look at the return code and report the failure in its
// own words, while a failure of the command itself stops further work through ODONT.
void qp_fail(const qp_state& st, const std::vector<std::string>& lines, int code) {
  if (!st.inner || st.dump)
    for (const auto& l : lines) print_line(l);
  set_err(code);
  if (!st.inner) OCOM.ODONT = T_;
}

// The limit is inclusive: with tol 1e-12 a value of -3e-13 becomes 0 and 2e-12 is kept. A NaN
// fails the comparison and passes through unchanged.
real QPCLIP(real tol, real v) { return fabs(v) <= tol ? VK_R(0.0) : v; }

void QPPVEC(const vec& v) {
  print_line(ed::I(static_cast<std::int64_t>(v.size()), 5) + " BY 1 VECTOR");
  print_all(value_lines(v.data(), static_cast<std::int64_t>(v.size()), 5, 17, 7, " "));
}

void QPPMAT(const vec& a, int rows, int cols) {
  print_line(ed::I(rows, 5) + " BY " + ed::I(cols, 5) + " MATRIX");
  for (int i = 0; i < rows; ++i) {
    vec row;
    // Matrices are held by columns, so the element in row i and column j sits at j * rows + i.
    // Each row has to be gathered before it can be printed as a run of values.
    for (int j = 0; j < cols; ++j)
      row.push_back(a[std::size_t(j) * std::size_t(rows) + std::size_t(i)]);
    print_all(value_lines(row.data(), cols, 5, 17, 7, " "));
  }
}

void QPPRIM(const vec& x, bool print) {
  if (!print) return;
  print_line(" PRIMAL SOLUTION");
  print_all(value_lines(x.data(), static_cast<std::int64_t>(x.size()), 5, 17, 7, " "));
}

// Q and c come in minimisation form, already negated by QPCON for a maximisation, so the sum is
// negated back to the user's sign. For maximising 4x - x'x at x = 2 the arguments are c = -4 and Q
// = 1: the sum is 4 - 8 = -4 and the value reported is 4. It is left in res_val whether or not it
// is printed.
real QPOBJ(const vec& Q, const vec& c, const vec& x, real tol, bool min, bool print) {
  const std::size_t n = x.size();
  real v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    real s = 0;
    for (std::size_t j = 0; j < n; ++j) s += x[j] * Q[i * n + j];
    v += s * x[i] + c[i] * x[i];
  }
  if (!min) v = -v;
  if (fabs(v) <= tol) v = 0;
  TEMCOM.at(res_val) = v;
  if (print)
    print_line(std::string(min ? " MINIMIZED" : " MAXIMIZED") + " VALUE OF OBJECTIVE FUNCTION IS " +
               ed::G(v, 14, 7));
  return v;
}

void QPITER(const qp_state& st) {
  std::vector<std::string> lines{
      " ...ERROR..MAXIMUM NUMBER OF ITERATIONS HAS BEEN REACHED. CONSIDER INCREASING VALUE OF "
      "OPTION ITER."};
  // The choice of wording rests on the number alone, so an ITER equal to the computed default is
  // described as the default.
  if (static_cast<real>(st.iter_limit) != st.default_limit)
    lines.push_back(
        " ...NOTE..MAXIMUM NUMBER OF ITERATIONS CURRENTLY SET TO USER-DEFINED VALUE = " +
        ed::I(st.iter_limit, 8));
  else
    lines.push_back(" ...NOTE..MAXIMUM NUMBER OF ITERATIONS CURRENTLY SET TO DEFAULT VALUE = " +
                    ed::I(static_cast<std::int64_t>(st.default_limit), 8));
  qp_fail(st, lines, qp_err_iterations);
}

namespace {

// The four template counts must match the lengths of the switch, integer, real and name lists
// below them. The position constants that follow are looked up by word, so they follow a
// reordering of these lists.
constexpr option_table<10, 6, 5, 7> qp_options{
    {{"MIN", "UNCONSTR", "DUMP", "OPT4", "CHOLSPEC", "NEGDEF", "PDUAL", "OPT8", "OPT9", "OPT10"}},
    {{"IOPT1", "IOPT2", "ITER", "MEQ", "IOPT5", "IOPT6"}},
    {{"CONV", "LOWSCAL", "UPSCAL", "ZEROTOL", "DIAGR"}},
    {{"PRIMAL", "DUAL", "LOWER", "UPPER", "METHOD", "IFACT", "LAGRANGE"}}};
constexpr int s_min = qp_options.switches.position("MIN"),
              s_unconstr = qp_options.switches.position("UNCONSTR"),
              s_dump = qp_options.switches.position("DUMP"),
              s_cholspec = qp_options.switches.position("CHOLSPEC"),
              s_negdef = qp_options.switches.position("NEGDEF"),
              s_pdual = qp_options.switches.position("PDUAL");
// IOPT1 and IOPT2 carry the sample's first and last observation.
constexpr int i_beg = qp_options.integers.position("IOPT1"),
              i_end = qp_options.integers.position("IOPT2"),
              i_iter = qp_options.integers.position("ITER"),
              i_meq = qp_options.integers.position("MEQ");
constexpr int r_conv = qp_options.reals.position("CONV"),
              r_lowscal = qp_options.reals.position("LOWSCAL"),
              r_upscal = qp_options.reals.position("UPSCAL"),
              r_zerotol = qp_options.reals.position("ZEROTOL"),
              r_diagr = qp_options.reals.position("DIAGR");
// Positions count from 1, which is why QPCON uses n_method - 1 when it indexes NOPT directly.
constexpr int n_primal = qp_options.names.position("PRIMAL"),
              n_dual = qp_options.names.position("DUAL"),
              n_lower = qp_options.names.position("LOWER"),
              n_upper = qp_options.names.position("UPPER"),
              n_method = qp_options.names.position("METHOD"),
              n_ifact = qp_options.names.position("IFACT"),
              n_lagrange = qp_options.names.position("LAGRANGE");
// Stands for "no bound given". QPCON compares LOWSCAL and UPSCAL with it exactly, so a user value
// of 1e12 for UPSCAL is treated as if the option had been left out.
const real big_bound = VK_R(1e12);

// Index lines of the active constraints, five to a line.
void print_int_reals(const vec& v) {
  print_all(value_lines(v.data(), static_cast<std::int64_t>(v.size()), 5, 17, 7, " "));
}

// Variable indices, five to a line.
void print_indices(const vec& idx) {
  std::string line = " ";
  for (std::size_t k = 0; k < idx.size(); ++k) {
    line += ed::I(static_cast<std::int64_t>(idx[k]), 4);
    if (k % 5 == 4 || k + 1 == idx.size()) {
      print_line(line);
      line.assign(1, ' ');
    }
  }
}

// QPACTV: the active rows of A (bounds left out) with their multipliers.
int QPACTV(const powell_result& r, int m, vec& ifact, vec& lagrange, bool print) {
  // Indices 1 to m in r.active are rows of A and larger ones are bounds. Rows are packed to the
  // front in the kernel's order: with m = 3 and active {5, 2}, ifact becomes {2, 0, 0} and
  // lagrange takes the multiplier u[1] in its first place. Both vectors must already hold m
  // elements. The count returned lets QPSEQ notice that some entries were dropped.
  int kept = 0;
  for (std::size_t j = 0; j < r.active.size(); ++j)
    if (r.active[j] <= m) {
      ifact[std::size_t(kept)] = r.active[j];
      lagrange[std::size_t(kept)] = r.u[j];
      ++kept;
    }
  if (print) {
    if (kept == 0)
      print_line(" THERE ARE NO FINAL ACTIVE CONSTRAINTS.");
    else if (kept == 1)
      print_line(" THERE IS " + ed::I(1, 5) + " FINAL ACTIVE CONSTRAINT.");
    else
      print_line(" THERE ARE " + ed::I(kept, 5) + " FINAL ACTIVE CONSTRAINTS.");
    if (kept > 0) {
      print_line(" INDICES OF THE FINAL ACTIVE CONSTRAINTS");
      print_int_reals(vec(ifact.begin(), ifact.begin() + kept));
      print_line(" LAGRANGE MULTIPLIERS OF THE FINAL ACTIVE CONSTRAINTS");
      print_int_reals(vec(lagrange.begin(), lagrange.begin() + kept));
    }
  }
  // Clears the unused tail, so that values loaded from an earlier run do not stay behind the new
  // ones.
  for (int j = kept; j < m; ++j) ifact[std::size_t(j)] = lagrange[std::size_t(j)] = 0;
  return kept;
}

// The POWELL method. Q is the problem's matrix (negated for a maximisation;
// with CHOLSPEC the lower triangle holds L).
void QPSEQ(const qp_state& st, const vec& c, const vec& Q, const vec& A, const vec& b, int n, int m,
           int meq, vec& primal, const vec& xl, const vec& xu, vec& ifact, vec& lagrange,
           real diagr) {
  trace_if("QPSEQ");
  if (st.dump) print_line(" STARTING POWELL METHOD");
  if (st.print) {
    print_line(" NUMBER OF VARIABLES=" + ed::I(n, 5));
    print_line(" TOTAL NUMBER OF CONSTRAINTS=" + ed::I(m, 5) +
               ", NUMBER OF EQUALITY CONSTRAINTS=" + ed::I(meq, 5));
  }
  vec G(Q.size(), VK_R(0.0));
  // With CHOLSPEC the kernel gets a factor in place of the matrix. Scaling L by sqrt(2) matches
  // the doubling used for a full Q, because (sqrt(2) L)(sqrt(2) L)' = 2 L L'. For n = 1 and L = 3
  // the factor is 3 sqrt(2), whose square is 18, twice the 9 that quad holds.
  const real r2 = sqrt(VK_R(2.0));
  vec quad = Q;  // the quadratic matrix for the objective value
  if (!st.cholspec) {
    // Doubling turns x'Qx into x'Gx / 2. Anything the kernel reports in terms of G must therefore
    // be halved before it is applied to Q, as is done with delta below.
    for (std::size_t k = 0; k < Q.size(); ++k) G[k] = 2 * Q[k];
  } else {
    // sqrt(2) L' in the upper triangle, and L L' for the objective.
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j)
        G[std::size_t(j) * std::size_t(n) + std::size_t(i)] =
            r2 * Q[std::size_t(i) * std::size_t(n) + std::size_t(j)];
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        real s = 0;
        // L(i, t) is zero for t > i, so the sum can stop at the smaller index. This also means
        // that whatever the input has above its diagonal is never read.
        for (int t = 0; t <= std::min(i, j); ++t)
          s += Q[std::size_t(t) * std::size_t(n) + std::size_t(i)] *
               Q[std::size_t(t) * std::size_t(n) + std::size_t(j)];
        quad[std::size_t(j) * std::size_t(n) + std::size_t(i)] = s;
      }
  }
  // An option left at 0 takes the default 1.1. The test after it then refuses 1 and less, negative
  // values included.
  if (diagr == 0) diagr = VK_R(1.1);
  if (diagr <= 1) {
    qp_fail(st, {" ...ERROR..OPTION DIAGR= MUST BE GREATER THAN 1."}, qp_err_diagr);
    return;
  }
  // The flag !st.cholspec tells the kernel which of the two forms G has, so it must change
  // together with the way G is filled above.
  powell_result r = QPPOWL(n, m, meq, A.data(), b.data(), c.data(), G.data(), !st.cholspec,
                           xl.data(), xu.data(), st.iter_limit, st.zerotol, diagr);
  // A nonzero delta means the diagonal of G was raised. It is checked before the status, so
  // without NEGDEF an indefinite Q is reported as such whatever else the kernel found.
  if (r.delta != 0) {
    const real dl = r.delta / 2;
    if (!st.negdef) {
      qp_fail(st,
              {" ...ERROR..QUADRATIC MATRIX Q IS NOT POSITIVE DEFINITE. PLEASE CHECK INPUT OR "
               "SPECIFY OPTION NEGDEF."},
              qp_err_negdef);
      return;
    }
    // For a maximisation the matrix that was raised is the negated one, hence the "-Q" in the
    // messages.
    const std::string name = st.min ? "Q " : "-Q";
    qp_note(st,
            " ...WARNING.." + name +
                " WAS FORCED TO BE POSITIVE DEFINITE BY ADDING DELTA TIMES THE IDENTITY MATRIX.");
    qp_note(st, " I.E. QMODIFIED = " + name + " + DELTA*I, WHERE DELTA = " + ed::G(dl, 13, 7));
    qp_note(st, " ...NOTE..DELTA IS AT MOST " + ed::G(diagr, 13, 7) +
                    " TIMES THE LEAST VALUE REQUIRED TO MAKE " + name + " POSITIVE DEFINITE.");
    qp_note(st,
            " ...NOTE..THIS CAN BE CHANGED BY USING OPTION DIAGR=.PLEASE SEE THE VOSKET MANUAL FOR "
            "MORE INFORMATION.");
    TEMCOM.at(res_t3) = dl;
    // The objective of the raised problem.
    for (int i = 0; i < n; ++i) quad[std::size_t(i) * std::size_t(n) + std::size_t(i)] += dl;
  }
  // Primal is filled before the status is examined. Status 1 and negative statuses then overwrite
  // it with the missing value, while the later failures leave the clipped kernel result in it.
  for (int i = 0; i < n; ++i) primal[std::size_t(i)] = QPCLIP(st.zerotol, r.x[std::size_t(i)]);
  const real missing = XLSCOM.XMISS;
  if (r.status == 1) {
    QPITER(st);
    for (real& v : primal) v = missing;
    return;
  }
  if (r.status < 0) {
    // A negative status carries the number of the constraint that could not be met. With m = 3,
    // status -2 and active {1, 3}, row 2 is reported as inconsistent with rows 1 and 3. If k or an
    // active index exceeds m, a bound takes part and row numbers would mislead, so the general
    // message is used.
    const int k = -r.status;
    bool rows_only = k <= m;
    for (int a : r.active)
      if (a > m) rows_only = false;
    if (rows_only) {
      std::vector<std::string> lines{" ...ERROR..THE CONSTRAINT IN ROW " + ed::I(k, 5) +
                                     " OF MATRIXA IS INCONSISTENT WITH THE CONSTRAINTS IN ROWS "};
      for (int a : r.active) lines.push_back(std::string(" ").append(ed::I(a, 13)));
      qp_fail(st, lines, qp_err_inconsistent);
    } else {
      std::vector<std::string> lines{
          " ...ERROR..POWELL METHOD TERMINATED UNEXPECTEDLY WITHOUT FINDING A SOLUTION.",
          " ...NOTE..PLEASE CHECK INPUTS, OTHERWISE TRY METHOD=STEP IF APPROPRIATE."};
      if (st.dump)
        lines.push_back(" ...NOTE..POWELL ALGORITHM RETURNED NEGATIVE CONSTRAINT INDICES.");
      qp_fail(st, lines, qp_err_bound_conflict);
    }
    for (real& v : primal) v = missing;
    return;
  }
  if (r.status == 2) {
    qp_fail(
        st,
        {" ...ERROR..TERMINATION ACCURACY IS INSUFFICIENT TO DETECT INCREASING FUNCTION VALUES.",
         " ...NOTE..USE OPTION ZEROTOL TO INCREASE ACCURACY. VALUE MUST NOT BE SMALLER THAN "
         "MACHINE PRECISION."},
        qp_err_accuracy);
    return;
  }
  if (r.status != 0) {
    qp_fail(st,
            {" ...ERROR..POWELL METHOD WAS UNABLE TO FIND A SOLUTION TO THIS PROBLEM.",
             " ...NOTE..PLEASE CHECK INPUTS, OTHERWISE TRY METHOD=STEP IF APPROPRIATE."},
            qp_err_powell);
    return;
  }
  // The value is computed from the clipped primal and from quad, not G, so it has no factor of 2
  // and includes any diagonal shift.
  QPOBJ(quad, c, primal, st.zerotol, st.min, st.print);
  QPPRIM(primal, st.print);
  // Fewer rows kept than constraints active means that indices above m, the bounds, were left out
  // of ifact and lagrange.
  if (QPACTV(r, m, ifact, lagrange, st.print) < static_cast<int>(r.active.size()) && st.dump)
    print_line(
        " ...NOTE..POWELL METHOD TERMINATED WITH SOME NEGATIVE FINAL CONSTRAINT INDICES. THESE "
        "HAVE BEEN IGNORED.");
  // Components that end exactly at a bound.
  vec lower, upper;
  // Equality is exact, so a component merely close to its bound is not listed. One whose two
  // bounds coincide can appear in both lists. Indices are reported from 1.
  for (int i = 0; i < n; ++i) {
    if (primal[std::size_t(i)] == xl[std::size_t(i)]) lower.push_back(i + 1);
    if (primal[std::size_t(i)] == xu[std::size_t(i)]) upper.push_back(i + 1);
  }
  if (st.warn) {
    if (!lower.empty()) {
      print_line(
          " ...WARNING..IT LOOKS LIKE THE OPTIMAL SOLUTION LIESON THE LOWER BOUND FOR VARIABLES "
          "WITH THE FOLLOWING INDICES:");
      print_indices(lower);
    }
    if (!upper.empty()) {
      print_line(
          " ...WARNING..IT LOOKS LIKE THE OPTIMAL SOLUTION LIESON THE UPPER BOUND FOR VARIABLES "
          "WITH THE FOLLOWING INDICES:");
      print_indices(upper);
    }
    if (!lower.empty() || !upper.empty())
      print_line(
          " ...NOTE..CONSIDER ALTERING THE BOUNDS BY USING OPTIONS UPPER, LOWER, UPSCAL OR "
          "LOWSCAL.");
  }
}

// The dual problem in the multipliers of A x >= b (solver form): minimise
// l'Dl + d'l over l >= 0 with D = A Q^-1 A' / 4, d = -(b + A Q^-1 c / 2).
void QPDUAL(const qp_state& st, const vec& c, const vec& Q, const vec& A, const vec& b, int n,
            int m, vec& lambda) {
  // Setting the gradient of x'Qx + c'x - l'(Ax - b) to zero gives x = Q^-1 (A'l - c) / 2, and
  // putting that back yields D and d, less a constant term. For Q = 1, c = 0 and x >= 1, D is 0.25
  // and d is -1. The minimum of 0.25 l^2 - l is at l = 2, which gives back x = 1. The derivation
  // needs multipliers that are all non-negative and no bounds outside A, which QPCON checks before
  // calling.
  trace_if("QPDUAL");
  if (st.dump) {
    print_line(" ");
    print_line(" ************START OF CALCULATIONS FOR THE DUAL PROBLEM************");
    print_line(" *************************USES STEP METHOD*************************");
    print_line(" ");
  }
  vec Qi(static_cast<std::size_t>(n) * static_cast<std::size_t>(n)),
      piv(static_cast<std::size_t>(n));
  real dm = 0, cond = 0;
  int de = 0, miss = 0;
  missing_rule rule;
  GJINV(n, n, Q.data(), piv.data(), n, Qi.data(), dm, de, cond, miss, rule);
  vec AQ(static_cast<std::size_t>(m) * static_cast<std::size_t>(n)),
      At(static_cast<std::size_t>(n) * static_cast<std::size_t>(m)),
      D(static_cast<std::size_t>(m) * static_cast<std::size_t>(m)), v(static_cast<std::size_t>(m)),
      d(static_cast<std::size_t>(m));
  // AQ holds A Q^-1 and serves twice, for D and for the linear term v, so the inverse is applied
  // to A only once.
  DGMULT(A.data(), Qi.data(), AQ.data(), m, n, n, m, n, m, miss, rule);
  // At is laid out as n rows by m columns, so A(i, j) moves from j * m + i to i * n + j.
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j)
      At[std::size_t(i) * std::size_t(n) + std::size_t(j)] =
          A[std::size_t(j) * std::size_t(m) + std::size_t(i)];
  DGMULT(AQ.data(), At.data(), D.data(), m, n, m, m, n, m, miss, rule);
  for (real& e : D) e *= VK_R(0.25);
  if (st.dump) {
    print_line(" THE QUADRATIC MATRIX OF THE DUAL PROBLEM (IN MINIMIZATION FORM)");
    QPPMAT(D, m, m);
  }
  DGMULT(AQ.data(), c.data(), v.data(), m, n, 1, m, n, m, miss, rule);
  // b is in solver form here, already negated by QPCON, so it is added to the half product before
  // the common sign change.
  for (int i = 0; i < m; ++i)
    d[std::size_t(i)] = -(VK_R(0.5) * v[std::size_t(i)] + b[std::size_t(i)]);
  if (st.dump) {
    print_line(" THE VECTOR IN THE OBJECTIVE FUNCTION OF THE DUAL PROBLEM (IN MINIMIZATION FORM)");
    QPPVEC(d);
  }
  // The inner solve inherits the tolerances and the iteration limit. The sense is flipped because
  // the dual of a minimisation is a maximisation, output appears only when dumping, and cholspec
  // is switched off because D is a full matrix and not a factor.
  qp_state inner = st;
  inner.min = !st.min;
  inner.print = st.dump;
  inner.warn = st.dump;
  inner.inner = true;
  inner.cholspec = false;
  // The primal objective is saved here and put back after the solve, so res_val still describes
  // the primal problem whatever the inner solve writes there.
  const real val = TEMCOM.at(res_val);
  vec result(static_cast<std::size_t>(m), VK_R(0.0));
  // The dual has no rows of its own: A and b are empty and the row count is 0. The condition l >=
  // 0 comes from the STEP method itself, which solves for non-negative unknowns.
  const int rc = QPSTEP(inner, d, D, {}, {}, m, 0, result, 0);
  if (st.dump) {
    print_line(" *************END OF CALCULATIONS FOR THE DUAL PROBLEM *************");
    print_line(" ");
  }
  TEMCOM.at(res_val) = val;
  // The inner failure raised no stop flag, so each return code is turned here into an error of the
  // dual. Apart from the iteration limit, which marks the values missing, a failure leaves lambda
  // as it came in.
  if (rc == qp_err_not_pd) {
    qp_fail(st,
            {" ...ERROR..THE DUAL QUADRATIC MATRIX IS NOT POSITIVE DEFINITE, SO DUAL SOLUTION "
             "CANNOT BE CALCULATED."},
            qp_err_dual_not_pd);
    return;
  }
  if (rc == qp_err_iterations) {
    // No solution was reached: the dual values are marked missing rather
    // than left as they were.
    qp_fail(st,
            {" ...ERROR..MAXIMUM NUMBER OF ITERATIONS HAS BEEN REACHED WHILST TRYING TO SOLVE THE "
             "DUAL PROBLEM.",
             " ...NOTE..CONSIDER INCREASING VALUE OF OPTION ITER."},
            qp_err_iterations);
    for (real& l : lambda) l = XLSCOM.XMISS;
    return;
  }
  if (rc != 0) {
    qp_fail(st, {" ...ERROR..THE DUAL PROBLEM COULD NOT BE SOLVED."}, qp_err_dual);
    return;
  }
  lambda = result;
  if (st.print) {
    print_line(" ");
    print_line(" DUAL SOLUTION");
    print_all(value_lines(lambda.data(), m, 5, 17, 7, " "));
  }
}

}  // namespace
}  // namespace optim

// Runs in a fixed order: defaults and options, choice of method, checks of the inputs, copies in
// solver form, creation of the outputs, solve, dual, store. Failures found before the solve return
// at once and store nothing, while a failed solve still reaches the store at the end.
void QPCON() {
  using namespace optim;
  trace_if("USERC");
  opt::begin(qp_options);
  // These defaults must be set between opt::begin and OPTION, so that what the user writes
  // overrides them. PDUAL starts on, which is why it is turned off with NOPDUAL.
  opt::set_sw(s_dump, on(OSCOM.ODMMP));
  opt::set_sw(s_pdual, true);
  opt::iopt(i_beg) = DATCOM.IBEG;
  opt::iopt(i_end) = DATCOM.IEND;
  opt::ropt(r_lowscal) = -big_bound;
  opt::ropt(r_upscal) = big_bound;
  if (SCNCOM.NOPS > 0) OPTION(qp_options);
  if (on(OCOM.ODONT)) return;
  qp_state st;
  st.min = opt::sw(s_min);
  st.negdef = opt::sw(s_negdef);
  st.cholspec = opt::sw(s_cholspec);
  st.dump = opt::sw(s_dump);
  st.print = on(OCOM.OPUT);
  st.warn = on(OSCOM.OWARN);
  OLSCOM(oc_dump) = lg(st.dump);
  INPCOM.LKOD = 117;
  auto fail = [&](std::vector<std::string> lines, int code) { qp_fail(st, lines, code); };
  if (st.negdef && st.cholspec)
    return fail({" ...ERROR..OPTION CHOLSPEC IS NOT AVAILABLE WHEN ONEGDEF IS SPECIFIED."},
                qp_err_chol_negdef);
  // A maximisation is solved by negating Q, and that cannot be done through a factor: with L = 3,
  // both 3 and -3 give L L' = 9, so the change of sign would be lost.
  if (st.cholspec && !st.min)
    return fail({" ...ERROR..OPTION CHOLSPEC IS ONLY AVAILABLE FOR MINIMIZATION PROBLEMS. PLEASE "
                 "REFORMULATE PROBLEM AND "
                 "SPECIFY OPTION MIN."},
                qp_err_chol_max);
  if (st.warn || st.dump)
    print_line(st.min ? " ...NOTE..MINIMIZATION  PROBLEM " : " ...NOTE..MAXIMIZATION  PROBLEM ");
  // Method.
  std::string method = opt::nopt(n_method);
  bool step = false;
  if (method.empty()) {
    qp_note(st, " ...NOTE..USING DEFAULT POWELL METHOD");
  } else if (method == "POWELL") {
    qp_note(st, " ...NOTE..POWELL METHOD SPECIFIED");
  } else if (method == "STEP") {
    qp_note(st, " ...NOTE..STEP METHOD SPECIFIED");
    step = true;
  } else {
    // An unknown method word is not an error. The stored option is blanked and POWELL is used.
    set_text(OPTCOM.NOPT[n_method - 1], "");
    qp_note(st, " ...NOTE..USING POWELL METHOD");
  }
  const int meq = opt::iopt(i_meq);
  // Equality rows are handled by POWELL alone, so MEQ overrides a request for STEP. The fall-back
  // is made before the bound checks, which then treat the run as a POWELL one.
  if (meq > 0 && step) {
    qp_note(st,
            " ...WARNING..EQUALITY CONSTRAINTS HAVE BEEN INDICATED BY OPTION MEQ>0. STEP METHOD "
            "CANNOT BE USED. USING POWELL METHOD.");
    step = false;
  } else if (meq < 0) {
    return fail({" ...ERROR..OPTION MEQ MUST BE A NON-NEGATIVE INTEGER. PLEASE CHECK INPUT."},
                qp_err_meq);
  }
  const std::string lower_name = opt::nopt(n_lower), upper_name = opt::nopt(n_upper);
  const real lowscal = opt::ropt(r_lowscal), upscal = opt::ropt(r_upscal);
  // Records that the STEP checks on lower bounds were made. METHOD=STEP with LOWSCAL=2 falls back
  // to POWELL inside that branch, and the notes about default bounds are then skipped. A fall-back
  // caused by MEQ or by upper bounds leaves this false, so the notes can still appear.
  bool step_checked = false;
  if (step && (!upper_name.empty() || upscal != big_bound)) {
    qp_note(st, " ...WARNING..STEP METHOD DOES NOT SUPPORT UPPER BOUNDS. USING POWELL METHOD.");
    step = false;
  } else if (step) {
    step_checked = true;
    // Zero is accepted because it is the bound STEP already works with, and -big_bound because it
    // means the option was not given.
    if (lowscal != 0 && lowscal != -big_bound) {
      qp_note(st,
              " ...WARNING..STEP METHOD DOES NOT SUPPORT A NON-ZERO VALUE OF LOWSCAL. USING POWELL "
              "METHOD.");
      step = false;
    }
    if (!lower_name.empty())
      return fail({" ...ERROR..STEP METHOD DOES NOT SUPPORT THE OPTION LOWER.",
                   " ...NOTE..USE STEP METHOD FOR NON-NEGATIVE SOLUTIONS. USE POWELL METHOD FOR "
                   "PROBLEMS WITH LOWER AND "
                   "UPPER BOUNDS."},
                  qp_err_step_lower);
  }
  if (!step && !step_checked) {
    if (upper_name.empty() && upscal == big_bound)
      qp_note(st,
              " ...WARNING..NO UPPER BOUNDS HAVE BEEN SPECIFIED. USING DEFAULT VALUE FOR ALL "
              "VARIABLES = " +
                  ed::G(big_bound, 14, 7));
    if (lower_name.empty() && lowscal == -big_bound)
      qp_note(st,
              " ...WARNING..NO LOWER BOUNDS HAVE BEEN SPECIFIED. USING DEFAULT VALUE FOR ALL "
              "VARIABLES = " +
                  ed::G(-big_bound, 14, 7));
  }
  // CONV and ZEROTOL: a positive value is taken, 0 gives the default, a
  // negative one is refused. The default note keeps its own spacing.
  auto tolerance = [&](real given, real preset, const std::string& word,
                       const std::string& default_gap, int code, real& into) {
    if (given < 0) {
      fail({" ...ERROR.." + word + "= CANNOT BE NEGATIVE. PLEASE CHECK INPUT."}, code);
      return false;
    }
    into = given > 0 ? given : preset;
    qp_note(st, std::string(" ...NOTE..") + (given > 0 ? "USER-DEFINED" : "DEFAULT") +
                    " VALUE OF OPTION " + word + " IS BEING USED," +
                    (given > 0 ? " " : default_gap) + word + " = " + ed::G(into, 14, 7));
    return true;
  };
  // The lambda has already reported the error when it returns false, so the command only has to
  // leave.
  if (!tolerance(opt::ropt(r_conv), VK_R(1e-6), "CONV", "  ", qp_err_conv, st.conv)) return;
  if (!tolerance(opt::ropt(r_zerotol), VK_R(1e-12), "ZEROTOL", " ", qp_err_zerotol, st.zerotol))
    return;
  bool pdual = opt::sw(s_pdual);
  if (!pdual)
    qp_note(st,
            " ...NOTE..OPTION NOPDUAL HAS BEEN SPECIFIED. DUAL SOLUTION WILL NOT BE CALCULATED.");
  // METHOD is passed as an exception because its value is a word and not the name of a variable. k
  // counts from 1, hence the k - 1 in the lookup.
  if (const int k = est::missing_name_option(qp_options.n_name, {n_method}); k > 0) {
    fail({" ...ERROR..BAD OR NO SPECIFICATION OF " +
          ed::A(qp_options.names.words[std::size_t(k - 1)], 8)},
         qp_err_spec);
    if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
    return;
  }
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;
  LODCOM.MBEG = opt::iopt(i_beg);
  LODCOM.MEND = opt::iopt(i_end);
  // The count in 64 bits (BEG and END may be as large or small as an int),
  // held to the range of the record.
  LODCOM.NOB = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      std::int64_t(LODCOM.MEND) - LODCOM.MBEG + 1, -2147483647, 2147483647));

  // Inputs.
  const bool unconstr = opt::sw(s_unconstr);
  if (unconstr) {
    qp_note(st, " ...NOTE..OPTION UNCONSTR HAS BEEN SPECIFIED. PROBLEM IS UNCONSTRAINED.");
    if (SCNCOM.NF < 2)
      return fail({" ...ERROR..NOT ENOUGH INPUT MATRICES HAVE BEEN SUPPLIED. PLEASE CHECK INPUTS.",
                   " ...NOTE..FOR AN UNCONSTRAINED PROBLEM, THERE MUST BE 2 INPUTS: c Q"},
                  qp_err_inputs);
  } else {
    qp_note(st, " ...NOTE..CONSTRAINED PROBLEM");
    if (SCNCOM.NF < 4)
      return fail({" ...ERROR..NOT ENOUGH INPUT MATRICES HAVE BEEN SUPPLIED. PLEASE CHECK INPUTS.",
                   " ...NOTE..FOR A CONSTRAINED PROBLEM, THERE MUST BE 4 INPUTS: c Q A b",
                   " ...NOTE..IF PROBLEM IS UNCONSTRAINED, PLEASE SPECIFY OPTION UNCONSTR."},
                  qp_err_inputs);
  }
  var_view cv, qv, av, bv;
  const char* const input_names[4] = {"C", "Q", "A", "B"};
  var_view* views[4] = {&cv, &qv, &av, &bv};
  // The inputs are taken by position: c, Q, A, b. An unconstrained problem reads only the first
  // two, which leaves av and bv at their defaults.
  for (int k = 0; k < (unconstr ? 2 : 4); ++k)
    if (!describe(VLIST(k + 1), *views[k]) || views[k]->type == vt_char) {
      fail({" ...ERROR..BAD OR NO SPECIFICATION OF " + std::string(input_names[k])}, qp_err_spec);
      if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
      return;
    }
  const int n = static_cast<int>(cv.length);
  const std::int64_t q_rows = qv.rows(), q_cols = qv.cols;
  // Packed types need no test of shape, since their cols is the order of the matrix. They are
  // still held to the length of c by the q_cols test below.
  if (qv.type == vt_matrix && q_rows != q_cols)
    return fail({" ...ERROR..Q MUST BE A SQUARE MATRIX. PLEASE CHECK INPUT."}, qp_err_square);
  // A DATA-type Q is a column: square only when n is 1.
  if (qv.type == vt_data && q_rows != q_cols)
    return fail({" ...ERROR..Q MUST BE A SQUARE MATRIX. PLEASE CHECK INPUT."}, qp_err_square);
  if (q_cols != n)
    return fail({" ...ERROR..MATRIX Q AND VECTOR C DO NOT HAVE CONSISTENT DIMENSIONS. PLEASE CHECK "
                 "INPUTS."},
                qp_err_q_c);
  // Stays 0 for an unconstrained problem, which makes A, b and the three outputs sized by m empty
  // in the code that follows.
  int m = 0;
  if (!unconstr) {
    if (av.type == vt_symmetric || av.type == vt_triangle || av.cols != n)
      return fail({" ...ERROR..NUMBER OF COLUMNS IN MATRICES Q & A ARE NOT CONSISTENT. PLEASE "
                   "CHECK INPUTS."},
                  qp_err_q_a);
    m = static_cast<int>(av.rows());
    if (bv.cols > 1 || bv.type == vt_symmetric || bv.type == vt_triangle)
      return fail({" ...ERROR..MATRIX B HAS TOO MANY COLUMNS. PLEASE CHECK INPUT."}, qp_err_b_cols);
    if (bv.length != m)
      return fail({" ...ERROR..NUMBER OF ROWS IN MATRIX A AND VECTOR B ARE NOT CONSISTENT. PLEASE "
                   "CHECK INPUTS."},
                  qp_err_a_b);
    // MEQ equal to m is allowed and makes every row an equality.
    if (m < meq)
      return fail({" ...ERROR..MEQ IS GREATER THAN THE NUMBER OF ROWS IN CONSTRAINT MATRIX A. "
                   "PLEASE CHECK INPUTS."},
                  qp_err_meq_rows);
    // STEP accepts at most as many rows as variables, for example 3 rows with 3 variables but not
    // 4. This can only be tested once the sizes are known, so it comes long after the other
    // choices of method.
    if (m > n && step) {
      qp_note(
          st,
          " ...WARNING..NUMBER OF CONSTRAINTS IN MATRIX A IS GREATER THAN NUMBER OF VARIABLES.");
      qp_note(st, " STEP METHOD CANNOT BE USED. USING POWELL METHOD.");
      step = false;
    }
  } else if (meq > 0) {
    return fail({" ...ERROR..MEQ IS GREATER THAN THE NUMBER OF ROWS IN CONSTRAINT MATRIX A. PLEASE "
                 "CHECK INPUTS."},
                qp_err_meq_rows);
  }
  // Copies of the problem, before any output variable moves the inputs.
  vec c(static_cast<std::size_t>(n)), A(static_cast<std::size_t>(m) * static_cast<std::size_t>(n)),
      b(static_cast<std::size_t>(m));
  for (int i = 0; i < n; ++i) c[std::size_t(i)] = cv.at(i);
  vec Q = full_square(qv, n);
  // The solver works with A x >= b, so both sides change sign: x1 + x2 <= 4 is held as -x1 - x2 >=
  // -4. Equality rows are not affected in meaning. QPSEQ, QPSTEP and QPDUAL all receive this form.
  for (std::size_t k = 0; k < A.size(); ++k) A[k] = -av.at(static_cast<std::int64_t>(k));
  for (int i = 0; i < m; ++i) b[std::size_t(i)] = -bv.at(i);
  if (st.dump) {
    print_line(" COEFFICIENTS OF LINEAR TERMS IN OBJECTIVE FUNCTION (VECTOR C)");
    QPPVEC(c);
    print_line(" COEFFICIENTS OF QUADRATIC TERMS IN OBJECTIVE FUNCTION (MATRIX Q)");
    QPPMAT(Q, n, n);
  }
  // Maximising f is done as minimising -f. The change comes after the dump above, which therefore
  // shows the user's own numbers, and QPOBJ reverses it for the reported value. The constraints do
  // not depend on the sense and stay as they are.
  if (!st.min) {
    for (real& v : c) v = -v;
    for (real& v : Q) v = -v;
  }
  if (!st.cholspec) {
    // The comparison is exact, without a tolerance, and its negated form also rejects a NaN off
    // the diagonal. A TRIANGLE variable with a nonzero below the diagonal fails here, since
    // full_square puts zeros above it; such a Q passes only with CHOLSPEC, which skips the test.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j)
        if (!(Q[std::size_t(j) * std::size_t(n) + std::size_t(i)] ==
              Q[std::size_t(i) * std::size_t(n) + std::size_t(j)]))
          return fail({" ...ERROR..MATRIX Q MUST BE SYMMETRIC. PLEASE CHECK INPUT."},
                      qp_err_symmetric);
  } else {
    qp_note(st, " ...WARNING..OPTION CHOLSPEC HAS BEEN SPECIFIED.");
    qp_note(st,
            " ...NOTE..LOWER TRIANGULAR PART OF INPUT MATRIX Q MUST CONTAIN THE CHOLESKY "
            "DECOMPOSITION OF THE "
            "ORIGINAL QUADRATIC MATRIX.");
  }
  bool all_zero = true;
  // Written as a negated equality so that a NaN counts as nonzero.
  for (real v : Q)
    if (!(v == 0)) all_zero = false;
  if (all_zero)
    return fail({" ...ERROR...Q IS A ZERO MATRIX. IF THE OBJECTIVE FUNCTION IS LINEAR, USE THE LP "
                 "COMMAND."},
                qp_err_zero);
  if (st.dump && m >= 1) {
    print_line(" CONSTRAINT COEFFICIENTS (MATRIX A)");
    // Undoes the solver's change of sign, for display only.
    vec user(A.size());
    for (std::size_t k = 0; k < A.size(); ++k) user[k] = -A[k];
    QPPMAT(user, m, n);
    print_line(" CONSTRAINT VALUES (MATRIX B)");
    vec ub(b.size());
    for (std::size_t k = 0; k < b.size(); ++k) ub[k] = -b[k];
    QPPVEC(ub);
  }
  // Bounds of the POWELL method.
  vec xl(static_cast<std::size_t>(n), lowscal), xu(static_cast<std::size_t>(n), upscal);
  // Only QPSEQ receives xl and xu, so the bound variables are read just for POWELL. They are read
  // before the outputs are created, since an output may move or redefine a variable.
  if (!step) {
    const std::string names[2] = {lower_name, upper_name};
    vec* targets[2] = {&xl, &xu};
    const char* const which[2] = {"LOWER", "UPPER"};
    const bool scal_given[2] = {lowscal != -big_bound, upscal != big_bound};
    for (int k = 0; k < 2; ++k) {
      if (names[k].empty()) continue;
      var_view bvw;
      if (NAMLOC(names[k]) <= 0 || !describe(NAMLOC(names[k]), bvw))
        return fail({std::string(" ...ERROR..") + which[k] + "= VARIABLE DOES NOT EXIST"},
                    qp_err_bound_missing);
      // The scalar has already filled the whole vector. The named variable replaces all n elements
      // below, so the two are never combined.
      if (scal_given[k])
        qp_note(st, std::string(" ...WARNING..BOTH ") +
                        (k == 0 ? "LOWSCAL AND LOWER" : "UPSCAL AND UPPER") +
                        " OPTIONS HAVE BEEN SPECIFIED. " + (k == 0 ? "LOWSCAL" : "UPSCAL") +
                        " OPTION IS BEING IGNORED.");
      // The type test refuses packed matrices, whose length does not count rows. Exactly n values
      // in one column are needed because the copy loop reads n of them.
      if (bvw.length != n || bvw.cols != 1 || bvw.type > vt_matrix)
        return fail(
            {std::string(" ...ERROR..") + which[k] + " BOUND VECTOR HAS INCORRECT DIMENSIONS. " +
             which[k] + " SHOULD BE A N X 1 VECTOR. PLEASE CHECK INPUT."},
            qp_err_bound_shape);
      for (int i = 0; i < n; ++i) (*targets[k])[std::size_t(i)] = bvw.at(i);
    }
  }
  // Iteration limit.
  st.default_limit = static_cast<real>(40 * (n + m));
  const int iter = opt::iopt(i_iter);
  if (iter < 0)
    return fail({" ...ERROR..OPTION ITER MUST NOT BE NEGATIVE. PLEASE CHECK INPUT."},
                qp_err_iter_negative);
  // ITER = 0 selects the default of 40 for each variable and row, so n = 3 and m = 2 give 200. The
  // same number is kept as a real in default_limit for the wording in QPITER.
  st.iter_limit = iter == 0 ? 40 * (n + m) : iter;
  // Output variables.
  const std::string out_names[4] = {opt::nopt(n_primal), opt::nopt(n_dual), opt::nopt(n_ifact),
                                    opt::nopt(n_lagrange)};
  const int out_sizes[4] = {n, m, m, m};
  // From here on the session's variables may change, so the solve must use the copies and not cv,
  // qv, av or bv. A failed creation returns without a message because NEWVAR has raised the flag.
  for (int k = 0; k < 4; ++k)
    if (!out_names[k].empty() && !create_vector(out_names[k], out_sizes[k])) return;
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;
  vec primal(static_cast<std::size_t>(n), VK_R(0.0)), dual(static_cast<std::size_t>(m), VK_R(0.0)),
      ifact(static_cast<std::size_t>(m), VK_R(0.0)),
      lagrange(static_cast<std::size_t>(m), VK_R(0.0));
  // The named outputs start from their current values (kept on failure).
  auto load = [&](const std::string& name, vec& v) {
    var_view w;
    // The shorter of vector and variable limits the copy. With no name given, v keeps its zeros.
    if (!name.empty() && describe(NAMLOC(name), w))
      for (std::size_t i = 0; i < v.size() && std::int64_t(i) < w.length; ++i)
        v[i] = w.at(std::int64_t(i));
  };
  load(out_names[0], primal);
  load(out_names[1], dual);
  load(out_names[2], ifact);
  load(out_names[3], lagrange);
  // Clears the error code so that the test after the solve sees only what this solve recorded.
  set_err(0);
  if (step) {
    // For m = 5 this is 5 * 4 * 3 = 60. The product is formed in 64 bits because it passes the
    // 32-bit range at about m = 1300. Below 3 rows the formula would give 0, so m itself is used.
    const long long K = m < 3 ? m : static_cast<long long>(m) * (m - 1) * (m - 2);
    // STEP works on a copy, so a failed solve leaves primal at its loaded values. ifact and
    // lagrange are not passed to it and also go back as they were loaded.
    vec x = primal;
    if (QPSTEP(st, c, Q, A, b, n, m, x, K) == 0) primal = x;
  } else {
    QPSEQ(st, c, Q, A, b, n, m, meq, primal, xl, xu, ifact, lagrange, opt::ropt(r_diagr));
  }
  // Taken before the dual is tried, so a failure there does not stop the problem sizes from being
  // recorded at the end.
  bool ok = TEMCOM.at(res_err) == 0;
  if (ok && pdual) {
    const bool bounded =
        !upper_name.empty() || upscal != big_bound || lowscal != -big_bound || !lower_name.empty();
    // Each case breaks something QPDUAL relies on. With CHOLSPEC, Q holds a factor and must not be
    // inverted as the matrix. Equality rows have multipliers of either sign, bounds have
    // multipliers that A does not cover, and with NEGDEF the Q held here lacks the shift that
    // QPSEQ applied.
    if (st.cholspec)
      qp_note(
          st,
          " ...WARNING..THE DUAL SOLUTION WILL NOT BE CALCULATED IF OPTION CHOLSPEC IS SPECIFIED.");
    else if (meq > 0)
      qp_note(st,
              " ...WARNING..THE DUAL SOLUTION WILL NOT BE CALCULATED IF THERE ARE EQUALITY "
              "CONSTRAINTS IN THE PRIMAL PROBLEM.");
    else if (bounded)
      qp_note(st,
              " ...WARNING..THE DUAL SOLUTION WILL NOT BE CALCULATED IF THE PRIMAL PROBLEM HAS "
              "BOUNDS.");
    else if (m == 0)
      qp_note(st,
              " ...WARNING..THE DUAL PROBLEM DOES NOT EXIST FOR UNCONSTRAINED PRIMAL PROBLEMS.");
    else if (st.negdef)
      qp_note(st,
              " ...WARNING..OPTION NEGDEF HAS BEEN SPECIFIED. THE DUAL PROBLEM WILL NOT BE SOLVED "
              "IF THE PRIMAL PROBLEM "
              "IS NOT CONVEX.");
    else
      QPDUAL(st, c, Q, A, b, n, m, dual);
  }
  const vec* outs[4] = {&primal, &dual, &ifact, &lagrange};
  // The store also runs after a failed solve. An output then gets back its loaded values, or
  // missing values where the solver set them.
  for (int k = 0; k < 4; ++k)
    if (!out_names[k].empty()) store_vector(out_names[k], *outs[k]);
  if (ok) {
    // The sizes are recorded only when the primal solve succeeded, rows in res_t2 and variables in
    // res_t1.
    TEMCOM.at(res_t2) = m;
    TEMCOM.at(res_t1) = n;
  }
  if (st.warn || st.print) OUTBUF();
}

}  // namespace vk

// State and services shared by the QP controller and its methods.
#pragma once

#include <string>
#include <vector>

#include "engine/core/real.hpp"

namespace vk::optim {

// The QP settings of the current command.
struct qp_state {
  bool min = false, negdef = false, cholspec = false;
  int iter_limit = 0;
  real default_limit = 0;
  real conv = VK_R(1e-6), zerotol = VK_R(1e-12);
  bool dump = false;   // DUMP option
  bool print = true;   // the command's output switch
  bool warn = false;   // SET WARN
  bool inner = false;  // the dual's inner solve: its errors print only under DUMP
};

// Error codes of QP.
enum : int {
  qp_err_iter_negative = 94010,
  qp_err_meq = 94011,
  qp_err_step_lower = 94012,
  qp_err_conv = 94013,
  qp_err_zerotol = 94014,
  qp_err_inputs = 94015,
  qp_err_square = 94016,
  qp_err_q_c = 94017,
  qp_err_q_a = 94018,
  qp_err_b_cols = 94019,
  qp_err_a_b = 94020,
  qp_err_meq_rows = 94021,
  qp_err_symmetric = 94022,
  qp_err_zero = 94023,
  qp_err_bound_missing = 94024,
  qp_err_bound_shape = 94025,
  qp_err_spec = 94026,
  qp_err_not_pd = 94027,
  qp_err_step_none = 94028,
  qp_err_infinite = 94029,
  qp_err_diagr = 94030,
  qp_err_negdef = 94031,
  qp_err_iterations = 94032,
  qp_err_accuracy = 94033,
  qp_err_inconsistent = 94034,
  qp_err_bound_conflict = 94035,
  qp_err_dual = 94036,
  qp_err_dual_not_pd = 94037,
  qp_err_ls = 94038,
  qp_err_powell = 94039,
  qp_err_step_size = 94040,
  qp_err_chol_negdef = 94041,
  qp_err_chol_max = 94042
};
inline constexpr int err_nl_iterations = 52027;
inline constexpr int res_val = 27, res_t3 = 78, res_t2 = 79, res_t1 = 80;

// A note or warning: printed under SET WARN.
void qp_note(const qp_state& st, const std::string& line);
// A failure: its lines are printed (for the dual's inner solve only under
// DUMP), $ERR is set and, outside the inner solve, the error flag raised.
void qp_fail(const qp_state& st, const std::vector<std::string>& lines, int code);

real QPCLIP(real tol, real v);
void QPPRIM(const std::vector<real>& x, bool print);
// v = x'Qx + c'x, negated for a maximisation; into $VAL; printed when print.
real QPOBJ(const std::vector<real>& Q, const std::vector<real>& c, const std::vector<real>& x,
           real tol, bool min, bool print);
void QPITER(const qp_state& st);
void QPPMAT(const std::vector<real>& a, int rows, int cols);
void QPPVEC(const std::vector<real>& v);

// Non-negative least squares min |y - Z beta|^2, beta >= 0 (Z n by k,
// column-major), through beta = theta^2. theta: start on entry, beta on
// return. Returns 0, 52027 (iteration limit) or 94029 (infinite).
int QPNLMN(int n, int k, const std::vector<real>& y, const std::vector<real>& Z,
           std::vector<real>& theta, const qp_state& st);

// STEP method: minimise c'x + x'Qx subject to A x >= b (m <= n rows,
// column-major) and x >= 0. Q is rebuilt on success. Returns $ERR's new
// value (0 on success; x is written only then).
int QPSTEP(const qp_state& st, const std::vector<real>& c, std::vector<real>& Q,
           const std::vector<real>& A, const std::vector<real>& b, int n, int m,
           std::vector<real>& x, long long K);

}  // namespace vk::optim

// FUNC: interprets compiled nonlinear equations over the observations and
// reduces their residuals to one objective.
#include "engine/expr/model_evaluator.hpp"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/constants.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/parallel_work.hpp"
#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/expr/grouped_model.hpp"
#include "engine/expr/messages.hpp"
#include "engine/expr/opcodes.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/private_temp.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/syscmd.hpp"
#include "engine/output/web_mode.hpp"
#include "engine/runtime/work_folder.hpp"

namespace vk::expr {

namespace {

real infinity() { return static_cast<real>(std::numeric_limits<double>::infinity()); }

}  // namespace

// Walks the code four integers at a time and returns the first opcode outside 1 to op_e, so
// relations, logical operators and matrix operators stop it. A trailing group of fewer than four
// integers is not looked at.
int model_code_error(const std::vector<std::int32_t>& code) {
  for (std::size_t i = 0; i + 3 < code.size(); i += 4) {
    const int opc = code[i];
    if (opc < 1 || opc > op_e) return opc;
  }
  return 0;
}

// The same file carries the coefficients out and the answer back. value and gradient are written
// only after the whole answer has passed its checks, so a failed run leaves the caller's variables
// untouched.
bool run_outside_model(const std::string& exchange_name, const std::string& program, const real* b,
                       int k, real& value, real* gradient) {
  if (refused_in_web_request("OUTSIDE MODEL PROGRAMS", 52 * 1000 + web_refusal_code)) return false;
  const std::string& dir = private_temp_dir();
  if (dir.empty()) {
    put_line(" ...ERROR..NO PRIVATE TEMPORARY FOLDER FOR THE MODEL PROGRAM");
    return false;
  }
  // Only the file's own name is used, inside the run's private folder.
  std::string base = exchange_name;
  const std::size_t slash = base.find_last_of("/\\");
  if (slash != std::string::npos) base = base.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") base = "VOSKFUNC";
  const std::string path = private_temp_file(base);
  {
    // The inner block closes this stream, which flushes the coefficients to the file before the
    // program starts and reads them.
    std::ofstream out(path, std::ios::trunc);
    for (int j = 0; j < k; ++j) out << " " << format_roundtrip(b[j]);
    out << "\n";
    if (!out) {
      put_line(" ...ERROR..CANNOT WRITE THE MODEL EXCHANGE FILE");
      return false;
    }
  }
  // The program runs from an argument vector, never through a shell: a
  // plain name is looked for in the work folder, then along PATH.
  std::string prog = program.empty() ? std::string("VOSKUSER") : program;
  if (prog.find('/') == std::string::npos) {
    std::string local = rt::in_work_folder(prog);
    // The "./" makes the name a path, so a program found in the work folder is not looked up along
    // PATH.
    if (!local.empty() && local.find('/') == std::string::npos) local = "./" + local;
    if (!local.empty() && ::access(local.c_str(), X_OK) == 0) prog = local;
  }
  const std::int32_t status = XPROC2({prog, path});
  if (status < 0) {
    put_line(" ...ERROR..CANNOT START THE MODEL PROGRAM " + program);
    return false;
  }
  if (status != 0) {
    put_line(" ...ERROR..THE MODEL PROGRAM " + program + " FAILED, EXIT STATUS " +
             std::to_string(status));
    return false;
  }
  // The answer replaces the coefficients in the file: the value, then (when
  // asked for) the k elements of the gradient, and nothing else.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::size_t want = gradient != nullptr ? static_cast<std::size_t>(k) + 1 : 1;
  std::string word;
  std::vector<real> numbers;
  // A file that cannot be opened has its fail bit set without the end-of-file bit and counts as
  // bad. An empty file gets past this test but fails the count below.
  bool bad = !in.good() && !in.eof();
  while (!bad && text >> word) {
    real x = 0;
    std::size_t used = 0;
    // The number must use up the whole word, so 1.5abc is rejected rather than read as 1.5.
    if (!parse_real(word, x, &used) || used != word.size() || !vk::isfinite(x)) bad = true;
    numbers.push_back(x);
  }
  if (bad || numbers.size() != want) {
    put_line(gradient != nullptr
                 ? " ...ERROR..THE MODEL PROGRAM DID NOT RETURN A FINITE VALUE AND " +
                       std::to_string(k) + " GRADIENT ELEMENTS"
                 : std::string(" ...ERROR..THE MODEL PROGRAM DID NOT RETURN ONE FINITE VALUE"));
    return false;
  }
  value = numbers[0];
  if (gradient != nullptr) std::copy(numbers.begin() + 1, numbers.end(), gradient);
  return true;
}

// Subtracts from each residual the lagged residuals of all equations, weighted by the matrices in
// r. The lags must be unfiltered values, hence the copy taken first. The first order rows lack a
// full set of lags and stay zero. With one equation, order 1, coefficient 0.5 and residuals 2, 3,
// 4, the result is 0, 2, 2.5.
void FUNKRN(real* resid, real* copy, int ldx, const std::vector<real>& r, int t, int neq,
            int order) {
  for (int c = 0; c < neq; ++c)
    for (int i = 0; i < t; ++i) {
      copy[static_cast<std::size_t>(c) * ldx + i] = resid[static_cast<std::size_t>(c) * ldx + i];
      resid[static_cast<std::size_t>(c) * ldx + i] = 0;
    }
  // Each column is filtered on its own: no shared writes between threads.
  const long long work = static_cast<long long>(neq) * neq * order * t;
#pragma omp parallel for schedule(static) if (work > parallel_work)
  for (int c = 0; c < neq; ++c) {
    for (int tt = order; tt < t; ++tt) {
      real u = copy[static_cast<std::size_t>(c) * ldx + tt];
      for (int k = 1; k <= order; ++k) {
        // Matrix k is stored by columns, so row c, column l is element l * neq + c.
        const real* rk = r.data() + static_cast<std::size_t>(k - 1) * neq * neq;
        for (int l = 0; l < neq; ++l)
          u -= rk[static_cast<std::size_t>(l) * neq + c] *
               copy[static_cast<std::size_t>(l) * ldx + tt - k];
      }
      resid[static_cast<std::size_t>(c) * ldx + tt] = u;
    }
  }
}

// Unpacks the autoregressive coefficients, which are the last ones in b, into full neq by neq
// matrices, so that FUNKRN handles a single form. x needs neq residual columns after the nv data
// columns, and neq more for the copy.
void FUNMAT(const model_setup& ms, real* x, int ldx, const real* b) {
  const int neq = ms.neq, order = ms.order, k = ms.ncoef;
  std::vector<real> r(static_cast<std::size_t>(neq) * neq * order, VK_R(0.0));
  auto R = [&](int kk, int i, int j) -> real& {
    return r[static_cast<std::size_t>(kk - 1) * neq * neq + static_cast<std::size_t>(j) * neq + i];
  };
  if (ms.ar_structure <= 1) {
    // The matrices are read by columns: ncoef = 10, neq = 2 and order = 1 give first = 6, and b[6]
    // to b[9] fill (0,0), (1,0), (0,1), (1,1).
    const int first = k - neq * neq * order;
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = b[first + static_cast<int>(i)];
  } else if (ms.ar_structure == 2) {
    const int first = k - neq * order;
    for (int kk = 1; kk <= order; ++kk)
      for (int i = 0; i < neq; ++i) R(kk, i, i) = b[first + (kk - 1) * neq + i];
  } else if (ms.ar_structure == 3) {
    const int first = k - order;
    for (int kk = 1; kk <= order; ++kk)
      for (int i = 0; i < neq; ++i) R(kk, i, i) = b[first + kk - 1];
  } else {
    // Each lag has two coefficients: one for the leading split equations, one for the rest.
    // Structure 5 gives split = 2, so equations 0 and 1 share the first.
    const int first = k - 2 * order, split = ms.ar_structure - 3;
    for (int kk = 1; kk <= order; ++kk)
      for (int i = 0; i < neq; ++i) R(kk, i, i) = b[first + 2 * (kk - 1) + (i < split ? 0 : 1)];
  }
  real* resid = x + static_cast<std::size_t>(ms.nv) * ldx;
  real* copy = x + static_cast<std::size_t>(ms.nv + neq) * ldx;
  FUNKRN(resid, copy, ldx, r, ms.nobs, neq, order);
}

// Runs the compiled steps once per observation, leaving one residual or function value per
// equation in the columns of x after the data, then reduces those columns to one number. The order
// of the reductions matters: direct functions and last_value return before the cross products are
// formed, which the instrument, solve and log determinant branches follow. A refused operation
// does not stop the loop; it marks the point invalid, and the result becomes +infinity. v and x
// are work areas that a call partly overwrites.
func_result FUNC(const model_setup& ms, const real* b, real* x, int ldx,
                 const std::vector<std::int32_t>& code, std::vector<real>& v, const real* w,
                 real* s) {
  if (on(OSCOM.OTRACE)) put_line(" ENTERING FUNC");
  func_result res;
  const int n = ms.n;
  auto V = [&](std::int32_t slot) -> real& { return v[static_cast<std::size_t>(slot)]; };
  auto X = [&](int i, int col) -> real& {
    return x[static_cast<std::size_t>(col - 1) * ldx + (i - 1)];
  };
  auto invalid = [&]() {
    res.valid = false;
    res.value = infinity();
    return res;
  };
  // Coefficients run downward from slot n while the data fill slots 1 to nv, so nv + ncoef must
  // not exceed n or the data would overwrite coefficients.
  for (int j = 1; j <= ms.ncoef; ++j) V(n - j + 1) = b[j - 1];

  if (!ms.voskfunc.empty()) {
    real value = 0;
    if (!run_outside_model(ms.voskfunc, ms.voskuser, b, ms.ncoef, value)) return invalid();
    res.value = value;
    return res;
  }

  const bool density_type = ms.density || ms.minfunc || ms.maxfunc || ms.logdens;
  const real cap = machine().exlim;
  const int nsteps = static_cast<int>(code.size() / 4);
  real last = 0;
  bool user_ended = false;
  const bool warn = on(OSCOM.OWARN);
  int i = 1;
  for (; i <= ms.nobs && !user_ended; ++i) {
    for (int c = 1; c <= ms.nv; ++c) V(c) = X(i, c);
    // Starting again at the first state slot gives each SUM in the code the same slot at every
    // observation, which is what lets it accumulate.
    int sum_index = ms.first_sum_state;
    int eq = 0;
    bool prev_coma = false;
    real coma_a = 0, coma_b = 0;
    // Zero lets the remaining steps and observations run, so with OWARN on later refusals are
    // reported too. The cleared valid flag is what decides the outcome.
    auto refuse = [&](const char* word, real value, real& r) {
      r = 0;
      res.valid = false;
      if (warn) {
        std::string wd = word;
        wd.resize(8, ' ');
        put_line(" ...WARNING..ILLEGAL " + wd + " IN OBS." + fmt_int(i, 5) +
                 ", VALUE REPLACED BY ZERO" + "  " + fortran_g(value, 13, 5));
      }
    };
    for (int st = 1; st <= nsteps; ++st) {
      const std::int32_t opc = code[static_cast<std::size_t>(4 * (st - 1))];
      const std::int32_t ia = code[static_cast<std::size_t>(4 * (st - 1) + 1)];
      const std::int32_t ib = code[static_cast<std::size_t>(4 * (st - 1) + 2)];
      const std::int32_t ir = code[static_cast<std::size_t>(4 * (st - 1) + 3)];
      const real a = ia > 0 ? V(ia) : VK_R(0.0);
      const real bb = ib > 0 ? V(ib) : VK_R(0.0);
      // A COMA step passes its two arguments only to the step directly after it. The flag is
      // cleared before the switch, so even a step that does nothing in between loses them.
      const bool with_coma = prev_coma;
      prev_coma = false;
      real r = 0;
      switch (opc) {
        case op_user:
        case op_open:
        case op_miss:
        case op_recode:
          continue;
        case op_add:
          r = a + bb;
          break;
        case op_sub:
          r = a - bb;
          break;
        case op_mult:
          r = a * bb;
          break;
        case op_div:
          if (bb != 0)
            r = a / bb;
          else
            refuse("DIVIDE", a, r);  // 0/0 included: no value, not zero
          break;
        case op_pow:
          // Whole exponents go straight to pow, which accepts a negative base: (-2)**3 gives -8.
          // Other exponents go through the logarithm and so need a positive base.
          if (bb == vk::trunc(bb) && vk::fabs(bb) < VK_R(2147483648.0)) {
            const long long p = static_cast<long long>(bb);
            if (a == 0 && p < 0) {
              refuse("**", a, r);
              break;
            }
            r = vk::pow(a, bb);
            if (!vk::isfinite(r)) refuse("**", a, r);
          } else if (a > 0) {
            // Comparing the exponent with the cap first catches an overflow before the power is
            // computed.
            const real e = bb * vk::log(a);
            if (e > cap)
              refuse("**", a, r);
            else
              r = on(OSCOM.OZUL) ? vk::pow(a, bb) : vk::exp(e);
          } else {
            refuse("**", a, r);
          }
          break;
        case op_copy:
          r = bb;
          break;
        case op_neg:
          r = -bb;
          break;
        case op_coma:
          r = a;
          coma_a = a;
          coma_b = bb;
          prev_coma = true;
          break;
        case op_exp:
          if (bb > cap)
            refuse("EXP", bb, r);
          else
            r = vk::exp(bb);
          break;
        case op_abs:
          r = vk::fabs(bb);
          break;
        case op_log:
          if (bb > 0)
            r = vk::log(bb);
          else
            refuse("LOG", bb, r);
          break;
        case op_end: {
          ++eq;
          // END takes its value from the result slot of the step before it, so it can never be the
          // first step.
          const std::int32_t prev_r = code[static_cast<std::size_t>(4 * (st - 2) + 3)];
          real val = V(prev_r);
          real& out = X(i, ms.nv + eq);
          if (ms.density) {
            if (val <= 0) {
              // END has no result to zero, so refuse gets a throwaway variable and the output
              // column is zeroed directly.
              real dummy = 0;
              refuse("DENSITY", val, dummy);
              out = 0;
              last = -val;
              continue;
            }
            val = vk::log(val);
          }
          // Direct functions store the value itself and solved equations its negative. Otherwise
          // the residual is data column ib minus the value, or just the negative when ib is below
          // zero.
          if (density_type)
            out = val;
          else if (ms.solve)
            out = -val;
          else
            out = ib >= 0 ? X(i, ib) - val : -val;
          last = -val;
          // Leaving here skips the store into V(ir). The result field of an END step holds a
          // statement kind, not a slot, so storing would damage a data value.
          continue;
        }
        case op_int:
          if (vk::fabs(bb) < VK_R(2147483648.0))
            r = vk::trunc(bb);
          else
            refuse("INT", bb, r);
          break;
        case op_sqrt:
          if (bb >= 0)
            r = vk::sqrt(bb);
          else
            refuse("SQRT", bb, r);
          break;
        case op_dum:
          r = bb > 0 ? 1 : 0;
          break;
        // The opcodes from here to MOD are not evaluated per observation. Using one makes the
        // trial point invalid, and the word given to refuse only names it in the warning.
        case op_lags:
          refuse("LAG", bb, r);
          break;
        case op_uni:
          refuse("UNI", bb, r);
          break;
        case op_nor:
          refuse("NOR", bb, r);
          break;
        case op_seas:
          refuse("SEAS", bb, r);
          break;
        case op_min:
          refuse("MIN", bb, r);
          break;
        case op_max:
          refuse("MAX", bb, r);
          break;
        case op_data:
          refuse("DATA", bb, r);
          break;
        case op_samp:
          refuse("SAMP", bb, r);
          break;
        case op_mod:
          refuse("MOD", bb, r);
          break;
        case op_sum: {
          if (sum_index < 1) {  // the caller gave no SUM state slots
            refuse("FUNC", bb, r);
            break;
          }
          // The running total starts from whatever v holds on entry, as the slot is not cleared
          // here. With first_sum_state = 50, two SUM steps use slots 50 and 51.
          real& state = V(sum_index);
          state += bb;
          r = state;
          ++sum_index;
          break;
        }
        case op_sin:
          if (!with_coma) {
            r = vk::sin(bb);
          } else if (coma_b == -1) {
            // A second argument of -1 selects the arcsine, which exists only for arguments from -1
            // to 1.
            if (vk::fabs(coma_a) <= 1)
              r = vk::asin(coma_a);
            else
              refuse("SIN", coma_a, r);
          } else {
            continue;  // any other second argument leaves the result as it was
          }
          break;
        case op_time:
          r = static_cast<real>(i) + bb;
          break;
        case op_ncdf:
          r = CDFNOR(bb);
          break;
        case op_lgam:
          if (bb > 0)
            r = GAMLN(bb);
          else
            refuse("LGAM", bb, r);
          break;
        case op_ufunc: {
          const real cr = with_coma ? coma_a : bb;
          const int ucode = static_cast<int>(vk::trunc(cr));
          real value = 0, msq = 0;
          MINDRV(ucode, ms.ncoef, b, x, ms.nobs, ucode < 0 ? i : 0, value, msq);
          // A code below 1 yields an ordinary step result, and a negative one also passes the
          // current observation to MINDRV. A code of 1 or more ends the observation loop: with one
          // equation its value is the objective itself, with several it is kept in last.
          if (ucode < 1) {
            r = value;
            break;
          }
          last = value;
          if (ms.neq == 1) {
            res.value = value;
            return res.valid ? res : invalid();
          }
          user_ended = true;
          // Moving st to the last step ends the inner loop at its next increment, and user_ended
          // then ends the outer one.
          st = nsteps;  // the observation loop ends here
          continue;
        }
        case op_e:
          r = a * vk::pow(VK_R(10.0), vk::trunc(bb));
          break;
        default:
          // Relations, logical operators and matrix operations have no
          // meaning in a model equation.
          refuse("FUNC", bb, r);
          break;
      }
      V(ir) = r;
    }
  }
  // One refused operation in one observation is enough to give up the whole point. Testing here
  // keeps the substituted zeros out of the objective.
  if (!res.valid) return invalid();

  const int neq = ms.neq, t = ms.nobs;
  if (density_type) {
    real sum = 0;
    for (int ii = 1; ii <= t; ++ii)
      for (int m = 1; m <= neq; ++m) sum += X(ii, ms.nv + m);
    // The caller minimises, so everything but minfunc changes sign: log densities summing to
    // -120.5 give 120.5.
    res.value = ms.minfunc ? sum : -sum;
    return res;
  }
  // last holds the negated value of the latest END step, or the value MINDRV returned when that
  // ended the loop.
  if (ms.last_value) {
    res.value = last;
    return res;
  }
  if (ms.ar_filter) FUNMAT(ms, x, ldx, b);

  // SIGMA, packed upper triangle by columns, in slots 1 .. M.
  const int msize = ms.m;
  // The observation loop is over, so the low slots that held the data can be reused for the cross
  // products.
  for (int k = 1; k <= msize; ++k) V(k) = 0;
  for (int ii = 1; ii <= t; ++ii)
    for (int k = 1; k <= neq; ++k)
      for (int j = 1; j <= k; ++j) {
        // Solving needs only the squares. The off-diagonal cells stay zero, so the later sum over
        // the whole block is the sum of squares.
        if (ms.solve && j != k) continue;
        const int pos = static_cast<int>(packed_at(j, k)) + 1;
        if (pos <= msize) V(pos) += X(ii, ms.nv + j) * X(ii, ms.nv + k);
      }
  // This first cross product is a provisional value; only the one- and two-equation branches
  // replace it with a determinant.
  res.sigma_det = msize >= 1 ? V(1) : 0;
  // With systems set, s is an input holding the three-stage weights read further down, so it must
  // not be overwritten here.
  if (msize >= 1 && !ms.systems && s != nullptr)
    for (int k = 1; k <= msize; ++k) s[k - 1] = V(k) / static_cast<real>(t);

  if (ms.instruments > 0) {
    const int q = ms.instruments;
    // Holds the products of each instrument with each residual column, q per equation and stacked
    // by equation, so the whole array can also serve as one vector of length q * neq.
    std::vector<real> av(static_cast<std::size_t>(q) * neq, VK_R(0.0));
    for (int j = 1; j <= neq; ++j)
      for (int l = 1; l <= q; ++l) {
        real acc = 0;
        for (int ii = 1; ii <= t; ++ii) acc += X(ii, l) * X(ii, ms.nv + j);
        av[static_cast<std::size_t>(j - 1) * q + (l - 1)] = acc;
      }
    // Computes p'Wq with W in packed symmetric storage. The loops visit both triangles, so
    // packed_at is also called with the row above the column.
    auto quad = [&](const real* p, const real* qv, int order) {
      real acc = 0;
      for (int c = 1; c <= order; ++c)
        for (int r = 1; r <= order; ++r) {
          acc += p[r - 1] * w[packed_at(r, c)] * qv[c - 1];
        }
      return acc;
    };
    // Here w is of order q * neq and spans all equations; below it is of order q. For q = 4 and
    // neq = 2 that means 36 packed elements against 10.
    if (ms.gmm) {
      res.value = quad(av.data(), av.data(), q * neq);
      return res;
    }
    real total = 0;
    for (int k = 1; k <= neq; ++k)
      for (int j = 1; j <= k; ++j) {
        const real ajk = quad(av.data() + static_cast<std::size_t>(j - 1) * q,
                              av.data() + static_cast<std::size_t>(k - 1) * q, q);
        if (!ms.systems) {
          if (j == k) total += ajk;
        } else {
          const real sjk = s[packed_at(j, k)];
          // Only pairs with j <= k are visited, so an off-diagonal term counts twice to stand for
          // its mirror image.
          total += (j == k ? 1 : 2) * ajk * sjk;
        }
      }
    res.value = total;
    return res;
  }

  if (ms.solve) {
    real sum = 0;
    for (int k = 1; k <= msize; ++k) sum += V(k);
    res.value = msize >= 1 ? sum : 0;
    if (msize < 1) res.sigma_det = 0;
    return res;
  }
  const real tt = static_cast<real>(t);
  real logdet = 0;
  real d = 0;
  if (neq == 1) {
    d = V(1) / tt;
    res.sigma_det = d;
    if (d > 0) logdet = vk::log(d);
  } else if (neq == 2) {
    // The determinant is that of the raw cross products, so dividing them by T is made up for in
    // the logarithm. Cells 8, 2, 5 with T = 10 give d = 36 and logdet = log(36) - 2 log(10) =
    // log(0.36).
    d = V(1) * V(3) - V(2) * V(2);
    res.sigma_det = d;
    if (d > 0) {
      // The cells are saved first because the inverse is written over them and V(3) still needs
      // the old V(1).
      const real s11 = V(1), s12 = V(2), s22 = V(3);
      V(1) = s22 / d;
      V(2) = -s12 / d;
      V(3) = s11 / d;
      logdet = vk::log(d) - 2 * vk::log(tt);
    }
  } else {
    outbuf_set(IOCOM.MAXV6, " ...NOTE..ATTEMPTING CALCULATION OF DETERMINANT OF SIGMA");
    int fault = 0;
    if (PCHOL(&V(1), neq, fault) != 0) {
      INVERR(fault);
      return invalid();
    }
    real ld = 0;
    // The log determinant has to be taken while V still holds the factor, since PCHINV works on
    // the same storage.
    LDETPK(&V(1), neq, ld);
    if (PCHINV(&V(1), -neq, fault) != 0) {
      INVERR(fault);
      return invalid();
    }
    logdet = ld - neq * vk::log(tt);
    res.value = ms.c1 * logdet + ms.c0;
    return res;
  }
  // Only one or two equations reach this point. Residuals that are all zero end here, as the
  // logarithm of zero has no value.
  if (d <= 0) {
    put_line(" ...ERROR..DETERMINANT OF SIGMA NOT POSITIVE =" + fortran_g(d, 13, 5));
    set_err(52024);
    return invalid();
  }
  res.value = ms.c1 * logdet + ms.c0;
  return res;
}

}  // namespace vk::expr

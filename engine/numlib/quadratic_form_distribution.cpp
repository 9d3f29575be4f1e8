// Distribution of quadratic forms in normal variables: Imhof's formula for
// ratios of forms and Davies' inversion of the characteristic function.
#include "engine/numlib/quadratic_form_distribution.hpp"

#include <string>

#include "engine/core/constants.hpp"
#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"

namespace vk {

namespace {

// Computes tail probabilities by numerical integration along two independent routes. FQUAD turns a
// ratio into weights lambda - x and lets imhof_pass integrate them, keeping its working values in
// locals. QFDAV resets the shared record qf_state, bounds the truncation error and the range of
// the form, may run an auxiliary integration, then runs the main one; its helpers read the
// variances, extremes and term count from that record, so they need QFDAV's set-up first. QFERRB,
// QFTRUN and QFCFE draw on one call budget, and once it is spent the abandoned flag ends each
// search.
run_record<qf_work_record> qf_state;

// Gw.d editing: fixed notation with d significant digits and four trailing
// blanks for 0.1 <= |x| < 10^d, exponent notation otherwise.
std::string gfield(real x, int w, int d) {
  const real ax = vk::fabs(x);
  std::string s;
  if (x == 0 || (ax >= VK_R(0.1) && ax < vk::pow(VK_R(10.0), d))) {
    // Counts the digits before the point, at most d, to leave d significant digits: 123.4 with w =
    // 13 and d = 5 gives before = 3, so two decimals in 9 columns, then the four blanks. Zero and
    // values below 1 keep all d decimals.
    int before = 0;
    for (real t = ax; t >= 1 && before < d; t /= 10) ++before;
    s = format_real(x, 'f', d - before, w - 4) + "    ";
  } else {
    s = format_real(x, 'E', d - 1, w);
  }
  if (static_cast<int>(s.size()) < w) s.insert(0, w - s.size(), ' ');
  return s;
}

void dump_fquad(real x, const real* lambda, int n) {
  std::string line = gfield(x, 13, 5);
  std::string num = std::to_string(n);
  line += std::string(num.size() < 10 ? 10 - num.size() : 0, ' ') + num;
  print_line(line);
  for (int i = 0; i < n; i += 5) {
    std::string l;
    for (int j = i; j < n && j < i + 5; ++j) l += gfield(lambda[j], 13, 5);
    print_line(l);
  }
}

// Imhof's integrand sin(theta/2) / (u rho) for the weights d, with its limit
// sum(d)/2 at u = 0.
real imhof_integrand(real u, const std::vector<real>& d) {
  // Near 0 the sine behaves like u sum(d) / 2 and rho tends to 1, so the quotient has a finite
  // limit although the formula itself would divide by zero.
  if (u == 0) {
    real s = 0;
    for (real di : d) s += di;
    return s / 2;
  }
  // rho is the product of (1 + (u d)^2)^(1/4). Summing logarithms and taking one exponential keeps
  // the product from overflowing when there are many weights or u is large.
  real theta = 0, lrho = 0;
  for (real di : d) {
    const real ud = u * di;
    theta += vk::atan(ud);
    lrho += vk::log1p(ud * ud);
  }
  return vk::sin(theta / 2) / (u * vk::exp(lrho / 4));
}

// One pass of Simpson's rule on [0, U]; returns false when the estimates
// left [0, 1] too often.
bool imhof_pass(const std::vector<real>& d, real eps1, real eps2, real& p) {
  const real pi = num::pi();
  const real k = static_cast<real>(d.size()) / 2;
  real l = 0;
  for (real di : d) l += vk::log(vk::fabs(di));
  l /= 2;
  // Truncation point: Imhof's bound 1 / (pi k U^k prod |d|^(1/2)) below eps1.
  const real lnpi = vk::log(pi);
  // Solves bound = eps1 for U directly; the loop below only nudges U upward until rounding no
  // longer leaves the bound at or above eps1. For d = {1, -1} and eps1 = 1e-5, k = 1 and l = 0, so
  // U starts near 31831.
  real u = vk::exp(-(vk::log(eps1 * k) + lnpi + l) / k);
  for (int it = 0; it < 1000000; ++it) {
    if (1 / vk::exp(k * vk::log(u) + vk::log(k) + lnpi + l) - eps1 < 0) break;
    u += VK_R(0.5) / k;
  }
  const real f0 = imhof_integrand(0, d), fu = imhof_integrand(u, d);
  // t holds the endpoint part of Simpson's sum and m the midpoint part, with weight 4. They are
  // kept apart so that the next refinement can reuse both.
  real t = (u / 6) * (f0 + fu);
  real m = (2 * u / 3) * imhof_integrand(u / 2, d);
  real s = t + m;
  p = VK_R(0.5) - s / pi;
  int bad = 0;
  // A negative estimate costs 2 and one above 1 costs 1, so five negative estimates or ten above 1
  // reach the limit of 10 and fail the pass.
  auto count_bad = [&](real v) {
    if (v < 0)
      bad += 2;
    else if (v > 1)
      bad += 1;
  };
  count_bad(p);
  if (bad >= 10) return false;
  long long panels = 1;
  for (int refinement = 1; refinement <= 14; ++refinement) {
    panels *= 2;
    const real h = u / static_cast<real>(panels);
    // Old midpoints become interior endpoints: their weight drops from 4 to 2, hence s - m/2, and
    // the halved panel width halves the whole sum.
    t = (s - m / 2) / 2;
    real sum = 0;
    for (long long j = 0; j < panels; ++j)
      sum += imhof_integrand((static_cast<real>(j) + VK_R(0.5)) * h, d);
    m = (2 * h / 3) * sum;
    s = t + m;
    const real prev = p;
    p = VK_R(0.5) - s / pi;
    count_bad(p);
    if (bad >= 10) return false;
    // At least four refinements (16 panels) are required, so that two coarse estimates agreeing by
    // chance cannot end the loop. It stops after 14, with 16384 panels.
    if (refinement >= 4 && vk::fabs(prev - p) < eps2) break;
  }
  return true;
}

}  // namespace

// Returns the lower tail at x for x >= 0; a negative x asks for the upper tail at |x|. If both
// passes fail, the last estimate is returned with status 1, so callers must look at status before
// using the value.
real FQUAD(real& x, const real* lambda, int n, int* status) {
  trace_if("FQUAD");
  if (status) *status = 0;
  const bool upper = x < 0;
  // Reflects the problem about 2, replacing x and each lambda by 4 minus itself. For x = -1.5, x
  // becomes 2.5 and a weight is (4 - lambda) - 2.5 = 1.5 - lambda, the sign-reversed form. The new
  // x is written back to the caller's variable, so reusing that variable asks for a different
  // tail.
  if (upper) x = 4 + x;
  // Weights of the form sum (lambda_i - x) z_i^2; a zero weight adds
  // nothing to the form and is left out.
  std::vector<real> d;
  d.reserve(n > 0 ? n : 0);
  for (int i = 0; i < n; ++i) {
    const real li = upper ? 4 - lambda[i] : lambda[i];
    const real di = li - x;
    if (di != 0) d.push_back(di);
  }
  // The tolerances start from their initial values at every call; a failed
  // first pass relaxes them for the second pass of this call only.
  real eps1 = VK_R(0.00001), eps2 = VK_R(0.00001);
  real p = 1;
  for (int pass = 1; pass <= 2; ++pass) {
    if (on(OSCOM.ODMMP)) dump_fquad(x, lambda, n);
    if (d.empty()) return 1;  // the form is 0: P(0 <= 0)
    if (imhof_pass(d, eps1, eps2, p)) return p;
    eps1 *= 10;
    eps2 *= 10;
  }
  print_line(" ...ERROR..INTEGRATION ERROR. IMPOSSIBLE TO COMPUTE PVALUE");
  if (status) *status = 1;
  return p;
}

// ---------------------------------------------------------------------------
// Davies' algorithm.

qf_work_record& QFCOM() { return qf_state; }

namespace {

// Stride 0 makes every element read as 0 without touching the pointer, so an array that is all
// zero need not be supplied.
inline real at(const real* a, int stride, int j) { return stride == 0 ? 0 : a[j * stride]; }

// Calls of the bound routines allowed within one evaluation.
constexpr int qf_call_limit = 100;

}  // namespace

// Charges one call to the budget. The 101st call sets abandoned and prints the message; later
// calls return at the first test, so the message appears once per evaluation. Callers return a
// harmless value on false and leave the exit to whoever tests abandoned.
bool QFCOUNT(int& count) {
  qf_work_record& w = qf_state;
  if (w.abandoned) return false;
  ++count;
  if (count > qf_call_limit) {
    w.abandoned = true;
    print_line(" ...ERROR..CANNOT LOCATE INTEGRATION PARAMETERS");
    return false;
  }
  return true;
}

// Returns log(1 + x) when first is set, otherwise log(1 + x) - x. For small |x| the second form
// would lose its digits by cancellation, so both are summed as a series in y = x / (2 + x).
real LOG1PX(const real& x, bool first) {
  if (vk::fabs(x) > VK_R(0.1)) return first ? vk::log1p(x) : vk::log1p(x) - x;
  real y = x / (2 + x);
  real term = 2 * y * y * y;
  real k = 3;
  // The leading term is 2y for the logarithm. Subtracting x gives 2y - x = -x y exactly, so the
  // cancelling parts never appear. For x = 0.1, 2y = 0.095238 and the next term adds 0.000072.
  real s = (first ? 2 : -x) * y;
  y = y * y;
  for (real s1 = s + term / k; s1 != s; s1 = s + term / k) {
    k += 2;
    term *= y;
    s = s1;
  }
  return s;
}

// Insertion sort of indices by decreasing |lambda|; equal magnitudes keep their order. lambda = 1,
// -3, 2 gives th = 1, 2, 0. th must hold w.r entries. Clearing order_needed lets later QFCFE calls
// in the same evaluation reuse the order.
void QFORDR(const real* lambda, int* th, const qf_strides& strides) {
  qf_work_record& w = qf_state;
  for (int j = 0; j < w.r; ++j) {
    const real lj = vk::fabs(at(lambda, strides.lambda, j));
    int k = j - 1;
    for (; k >= 0; --k) {
      if (lj > vk::fabs(at(lambda, strides.lambda, th[k])))
        th[k + 1] = th[k];
      else
        break;
    }
    th[k + 1] = j;
  }
  w.order_needed = false;
}

// Bounds the error of cutting the integral off at u, with tausq added to the normal variance. It
// takes the smallest of several bounds, each set to 1 where its condition fails. With one term n =
// 1, lambda = 1, no delta, no variance and u = 1, e1 = 0.450 and e2 = 0.532, so the result is
// 0.450.
real QFERRB(const real* n, const real* lambda, const real* delta, const real& u, const real& tausq,
            bool full, const qf_strides& strides) {
  qf_work_record& w = qf_state;
  // Zero passes for a bound already met, which ends searches for a smaller error; searches that
  // continue while the bound is met must test abandoned themselves.
  if (!QFCOUNT(w.count)) return 0;
  const real sum2 = (w.sigsq + tausq) * u * u;
  real prod1 = 2 * sum2, prod2 = 0, prod3 = 0, sum1 = 0, s = 0;
  for (int j = 0; j < w.r; ++j) {
    const real lj = at(lambda, strides.lambda, j), nj = at(n, strides.n, j);
    const real x = (2 * u * lj) * (2 * u * lj);
    sum1 += at(delta, strides.delta, j) * x / (1 + x);
    if (x > 1) {
      prod2 += nj * vk::log(x);
      prod3 += nj * LOG1PX(x, true);
      s += nj;
    } else {
      prod1 += nj * LOG1PX(x, true);
    }
  }
  sum1 /= 2;
  prod2 += prod1;
  prod3 += prod1;
  const real x1 = vk::exp(-sum1 - prod2 / 4) / w.pi;
  const real y = vk::exp(-sum1 - prod3 / 4) / w.pi;
  const real e1 = (s == 0) ? 1 : 2 * x1 / s;
  const real e2 = (prod3 > 1) ? VK_R(2.5) * y : 1;
  real e = vk::min(e1, e2);
  if (full) {
    const real half = sum2 / 2;
    const real e3 = (half > y) ? y / half : 1;
    e = vk::min(e, e3);
  }
  return e;
}

// Adds nterm + 1 midpoint values to w.intl and w.ersm without clearing them, so auxiliary and main
// integrations accumulate into one result. Running k downwards adds the usually tiny far terms
// first, which limits rounding loss.
void QFINTG(const real* n, const real* lambda, const real* delta, int nterm, const real& interv,
            const real& tausq, bool mainx, const qf_strides& strides) {
  qf_work_record& w = qf_state;
  const real inpi = interv / w.pi;
  for (int k = nterm; k >= 0; --k) {
    const real u = (k + VK_R(0.5)) * interv;
    // sum1 is the phase, sum2 the sum of its absolute parts for the round-off estimate, and sum3
    // the logarithm of the amplitude, exponentiated only once.
    real sum1 = -2 * u * w.c, sum2 = vk::fabs(sum1), sum3 = -w.sigsq * u * u / 2;
    for (int j = w.r - 1; j >= 0; --j) {
      const real nj = at(n, strides.n, j);
      const real x = 2 * at(lambda, strides.lambda, j) * u;
      const real y = x * x;
      sum3 -= nj * LOG1PX(y, true) / 4;
      const real ww = at(delta, strides.delta, j) * x / (1 + y);
      const real z = nj * vk::atan(x) + ww;
      sum1 += z;
      sum2 += vk::fabs(z);
      sum3 -= x * ww / 2;
    }
    real v = inpi * vk::exp(sum3) / u;
    // The auxiliary run integrates just the part that the convergence factor exp(-tausq u^2 / 2)
    // removes; adding tausq to sigsq afterwards puts that factor into the main run, so the two
    // parts add up to the full integral.
    if (!mainx) v *= 1 - vk::exp(-tausq * u * u / 2);
    w.intl += vk::sin(sum1 / 2) * v;
    w.ersm += sum2 * v / 2;
  }
}

// Finds a truncation point whose bound is within accx, first by factors of 4, then by trying ever
// smaller divisors. If the bound is met from 10 upwards and utx = 16, then 4 fails, 16 holds, 8
// fails, 11.43 holds, 9.52 fails and 10.39 is returned.
void QFCUTF(const real* n, const real* lambda, const real* delta, real& utx, const real& accx,
            bool full, const qf_strides& strides) {
  qf_work_record& w = qf_state;
  static const real divisors[4] = {VK_R(2.0), VK_R(1.4), VK_R(1.2), VK_R(1.1)};
  const real zero = 0;
  real ut = utx;
  real u = ut / 4;
  if (QFERRB(n, lambda, delta, u, zero, full, strides) > accx) {
    while (!w.abandoned && QFERRB(n, lambda, delta, ut, zero, full, strides) > accx) ut *= 4;
  } else {
    ut = u;
    while (!w.abandoned && QFERRB(n, lambda, delta, ut / 4, zero, full, strides) <= accx) ut /= 4;
  }
  for (real dv : divisors) {
    if (w.abandoned) break;
    const real t = ut / dv;
    if (QFERRB(n, lambda, delta, t, zero, full, strides) <= accx) ut = t;
  }
  utx = ut;
}

// Returns an exponential bound on a tail probability and sets cx to the cutoff it belongs to. u
// must keep 1 - 2 u lambda positive for each term; QFFNDU ensures this by its scaling.
real QFTRUN(const real* n, const real* lambda, const real* delta, const real& u, real& cx,
            const qf_strides& strides) {
  qf_work_record& w = qf_state;
  if (!QFCOUNT(w.count)) {
    cx = w.mean;
    return 0;
  }
  real xconst = u * w.sigsq;
  real sum1 = u * xconst;
  const real uu = 2 * u;
  for (int j = w.r - 1; j >= 0; --j) {
    const real nj = at(n, strides.n, j), lj = at(lambda, strides.lambda, j);
    const real dj = at(delta, strides.delta, j);
    const real x = uu * lj, y = 1 - x;
    xconst += lj * (dj / y + nj) / y;
    sum1 += dj * (x / y) * (x / y) + nj * (x * x / y + LOG1PX(-x, false));
  }
  cx = xconst;
  return vk::exp(-sum1 / 2);
}

// Finds a cutoff beyond which the tail probability is at most accx; the sign of up selects the
// upper or lower tail. up is left at the final value, so the next call starts close to its answer.
real QFFNDU(const real* n, const real* lambda, const real* delta, const real& accx, real& up,
            const qf_strides& strides) {
  qf_work_record& w = qf_state;
  real u2 = up, u1 = 0, c1 = w.mean, c2 = w.mean;
  // Dividing by 1 + u rb keeps 2 u lambda below 1 however far u2 is doubled. For negative u, lmin
  // is used, so the product u rb is still not negative.
  const real rb = 2 * (u2 > 0 ? w.lmax : w.lmin);
  for (real u = u2 / (1 + u2 * rb); QFTRUN(n, lambda, delta, u, c2, strides) > accx;
       u = u2 / (1 + u2 * rb)) {
    if (w.abandoned) break;
    u1 = u2;
    c1 = c2;
    u2 = 2 * u2;
  }
  // Bisects until the failing cutoff lies at 90 percent or more of the accepted one's distance
  // from the mean. With mean 2 and cutoffs 10 and 11 the ratio is 8/9, so it goes on; 10.2 gives
  // 0.911 and it stops.
  while (!w.abandoned && (c1 - w.mean) / (c2 - w.mean) < VK_R(0.9)) {
    const real u = (u1 + u2) / 2;
    real xc;
    if (QFTRUN(n, lambda, delta, u / (1 + u * rb), xc, strides) > accx) {
      u1 = u;
      c1 = xc;
    } else {
      u2 = u;
      c2 = xc;
    }
  }
  up = u2;
  return c2;
}

// Gives the factor that converts an allowed error into the variance tausq of a convergence factor
// at x. Only terms with the sign of x reduce the distance axl. For x = 10 and one term n = 1,
// lambda = 1, sum1 = 1 and the result is 2^(1/4) / (100 pi) = 0.00379.
real QFCFE(const real* n, const real* lambda, const real* delta, int* th, const real& x,
           const qf_strides& strides) {
  qf_work_record& w = qf_state;
  // Returning 1 rather than 0 matters because callers divide by this result before they test
  // abandoned.
  if (!QFCOUNT(w.count)) return 1;
  if (w.order_needed) QFORDR(lambda, th, strides);
  real axl = vk::fabs(x);
  const real sxl = x > 0 ? 1 : -1;
  real sum1 = 0;
  // Terms from the smallest |lambda| up, as in the published routine.
  for (int j = w.r - 1; j >= 0; --j) {
    const int t = th[j];
    const real lt = at(lambda, strides.lambda, t);
    if (lt * sxl > 0) {
      const real lj = vk::fabs(lt);
      const real axl1 = axl - lj * (at(n, strides.n, t) + at(delta, strides.delta, t));
      const real axl2 = lj / w.log28;
      if (axl1 > axl2) {
        axl = axl1;
      } else {
        if (axl > axl2) axl = axl2;
        sum1 = (axl - axl1) / lj;
        for (int k = j - 1; k >= 0; --k)
          sum1 += at(n, strides.n, th[k]) + at(delta, strides.delta, th[k]);
        break;
      }
    }
  }
  // A power this large would make tausq uselessly small; fail tells the caller to do without the
  // convergence factor.
  if (sum1 > 100) {
    w.fail = true;
    return 1;
  }
  return vk::pow(VK_R(2.0), sum1 / 4) / (w.pi * axl * axl);
}

namespace {

void print_trace(const real* trace) {
  static const char* const labels[7] = {" ABSOLUTE VALUE SUM=",
                                        " TOTAL NUMBER OF INTEGRATION TERMS=",
                                        " NUMBER OF INTEGRATIONS=",
                                        " INTEGRATION INTERVAL IN MAIN INTEGRATION=",
                                        " TRUNCATION POINT IN INITIAL INTEGRATION=",
                                        " STANDARD DEVIATION OF CONVERGENCE FACTOR TERM=",
                                        " NUMBER OF CYCLES TO LOCATE INTEGRATION PARAMETERS="};
  for (int i = 0; i < 7; ++i) {
    const bool whole = (i == 1 || i == 2 || i == 6);
    std::string line = labels[i];
    if (whole)
      line += std::to_string(static_cast<long long>(trace[i]));
    else
      line += format_real(trace[i], 'G', 8);
    print_line(line);
  }
}

}  // namespace

// qfval stays -1 unless a probability was obtained; a round-off warning still leaves the computed
// value in place. lim is the caller's term budget and is reduced by auxiliary integrations.
int QFDAV(const real* n, const real* lambda, const real* delta, int r, const real& sigma,
          real& qfval, const real& c, const real& acc, int& lim, const qf_strides& strides,
          bool print, real* trace) {
  qf_work_record& w = qf_state;
  real tr[7] = {0, 0, 0, 0, 0, 0, 0};
  int fault = qf_ok;
  w.count = 0;
  w.intl = 0;
  w.ersm = 0;
  w.order_needed = true;
  w.fail = false;
  w.abandoned = false;
  w.pi = num::pi();
  w.log28 = num::ln2() / 8;
  w.r = r > 0 ? r : 0;
  w.c = c;
  w.th.assign(static_cast<std::size_t>(w.r), 0);
  qfval = -1;
  real acc1 = acc;
  const real pi = w.pi;

  w.sigsq = sigma * sigma;
  // sd collects the variance here and becomes the standard deviation after the zero test. A term
  // with n = 1, lambda = 2 and delta = 0 adds 8 to the variance and 2 to the mean.
  real sd = w.sigsq;
  w.lmax = 0;
  w.lmin = 0;
  w.mean = 0;
  for (int j = 0; j < w.r && fault == qf_ok; ++j) {
    const real nj = at(n, strides.n, j), lj = at(lambda, strides.lambda, j);
    const real dj = at(delta, strides.delta, j);
    if (nj < 0 || dj < 0) {
      fault = qf_invalid;
      break;
    }
    sd += lj * lj * (2 * nj + 4 * dj);
    w.mean += lj * (nj + dj);
    if (w.lmax < lj)
      w.lmax = lj;
    else if (w.lmin > lj)
      w.lmin = lj;
  }

  // Every exit goes through here, so the cycle count, messages and caller's trace are filled on
  // failures too. Abandonment overrides any other code, and a fault prints the trace even when
  // print is off.
  auto finish = [&]() {
    tr[6] = static_cast<real>(w.count);
    if (w.abandoned) {
      fault = qf_abandoned;
      qfval = -1;
    }
    if (fault == qf_budget) print_line(" ...WARNING..REQUESTED ACCURACY COULD NOT BE OBTAINED");
    if (fault == qf_roundoff) print_line(" ...WARNING..ROUND-OFF ERROR MAY BE SIGNIFICANT");
    if (fault == qf_invalid) print_line(" INVALID PARAMETERS");
    if (fault != qf_ok || print) print_trace(tr);
    if (trace)
      for (int i = 0; i < 7; ++i) trace[i] = tr[i];
    return fault;
  };

  if (fault != qf_ok) return finish();
  // Without variance the form is the constant 0, so the answer is a step at c; going on would
  // divide by sd.
  if (sd == 0) {
    qfval = c > 0 ? 1 : 0;
    return finish();
  }
  sd = vk::sqrt(sd);
  const real almx = w.lmax < -w.lmin ? -w.lmin : w.lmax;

  real utx = 16 / sd, up = VK_R(4.5) / sd, un = -up;
  QFCUTF(n, lambda, delta, utx, acc1 / 2, true, strides);
  if (w.abandoned) return finish();

  // Tries a convergence factor when one coefficient dominates the spread. It is kept only if the
  // truncation bound with it falls below a fifth of acc1; the larger variance then allows a
  // shorter range, so utx is searched again.
  if (c != 0 && almx > VK_R(0.07) * sd) {
    const real tausq = VK_R(0.25) * acc1 / QFCFE(n, lambda, delta, w.th.data(), c, strides);
    if (w.abandoned) return finish();
    if (w.fail) {
      // Cleared because the auxiliary step below tests the same flag after its own QFCFE calls.
      w.fail = false;
    } else if (QFERRB(n, lambda, delta, utx, tausq, true, strides) < VK_R(0.2) * acc1) {
      w.sigsq += tausq;
      QFCUTF(n, lambda, delta, utx, acc1 / 4, true, strides);
      tr[5] = vk::sqrt(tausq);
    }
    if (w.abandoned) return finish();
  }
  tr[4] = utx;
  acc1 /= 2;

  for (;;) {
    // The two cutoffs enclose nearly all the probability. If c lies outside them the answer is 1
    // or 0 to the accuracy asked, and no integration is needed.
    const real d1 = QFFNDU(n, lambda, delta, acc1, up, strides) - c;
    if (w.abandoned) return finish();
    if (d1 < 0) {
      qfval = 1;
      return finish();
    }
    const real d2 = c - QFFNDU(n, lambda, delta, acc1, un, strides);
    if (w.abandoned) return finish();
    if (d2 < 0) {
      qfval = 0;
      return finish();
    }
    // The step follows from the farther cutoff: the longer that distance, the finer the spacing
    // needed. nt is the number of steps to reach utx.
    const real intv = 2 * pi / (d1 > d2 ? d1 : d2);
    const real nt = vk::floor(utx / intv + VK_R(0.5));
    // An auxiliary run pays only if the main one would take over 1.5 times its terms. With acc1 =
    // 5e-5, ntm = 424, so nt must exceed 636.
    const real ntm = vk::floor(3 / vk::sqrt(acc1) + VK_R(0.5));
    bool auxiliary = false;
    if (nt > VK_R(1.5) * ntm) {
      const real intv1 = utx / ntm;
      const real x = 2 * pi / intv1;
      // With x above |c|, c - x is negative and c + x positive, so both QFCFE calls get a nonzero
      // argument, one on each side.
      if (x > vk::fabs(c)) {
        const real tausq = VK_R(0.33) * acc1 /
                           (VK_R(1.1) * (QFCFE(n, lambda, delta, w.th.data(), c - x, strides) +
                                         QFCFE(n, lambda, delta, w.th.data(), c + x, strides)));
        if (w.abandoned) return finish();
        if (!w.fail) {
          acc1 *= VK_R(0.67);
          // Compared as reals before the conversion to int, so a term count too large for an int
          // ends here as a budget fault.
          if (static_cast<real>(lim) < ntm) {
            fault = qf_budget;
            return finish();
          }
          const int m = static_cast<int>(ntm);
          QFINTG(n, lambda, delta, m, intv1, tausq, false, strides);
          lim -= m;
          w.sigsq += tausq;
          tr[2] += 1;
          tr[1] += ntm + 1;
          QFCUTF(n, lambda, delta, utx, acc1 / 4, true, strides);
          if (w.abandoned) return finish();
          acc1 *= VK_R(0.75);
          auxiliary = true;
        }
      }
    }
    // The added variance changes the cutoffs and the step, and acc1 has shrunk to 0.67 * 0.75,
    // about half, so both are worked out again before deciding on another auxiliary run.
    if (auxiliary) continue;
    // Main integration.
    tr[3] = intv;
    if (static_cast<real>(lim) < nt) {
      fault = qf_budget;
      return finish();
    }
    QFINTG(n, lambda, delta, static_cast<int>(nt), intv, 0, true, strides);
    tr[2] += 1;
    tr[1] += nt + 1;
    // w.intl already contains the auxiliary integrations, so this one subtraction gives the full
    // probability.
    qfval = VK_R(0.5) - w.intl;
    tr[0] = w.ersm;
    // Round-off test: the accuracy must still register against the sum of
    // absolute values at a few scalings.
    const real upv = w.ersm, x = upv + acc / 10;
    static const real rats[4] = {1, 2, 4, 8};
    for (real rt : rats)
      if (rt * x == rt * upv) fault = qf_roundoff;
    return finish();
  }
}

}  // namespace vk

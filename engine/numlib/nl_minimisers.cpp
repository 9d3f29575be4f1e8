// The minimisers of the nonlinear estimators: NLQN with its line search
// NLLS, NLFMIN with its cubic line search, NLNUM, and the packed factor
// updates they use.
#include "engine/numlib/nl_minimisers.hpp"

#include <limits>
#include <string>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"

namespace vk::nl {

namespace {

constexpr int err_line_search = 52023, err_iterations = 52027, err_not_pd = 52029,
              err_not_downhill = 52030;

real inf() { return static_cast<real>(std::numeric_limits<double>::infinity()); }

real dot(int n, const real* a, const real* b) {
  real s = 0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

void print_values(const char* title, const real* v, int n, real sign) {
  print_line(title);
  for (int i = 0; i < n; i += 5) {
    std::string s = " ";
    for (int k = i; k < n && k < i + 5; ++k) s += ed::G(sign * v[k], 15, 7);
    print_line(s);
  }
}

std::string time_text(const settings& s) {
  return ed::F(s.elapsed ? s.elapsed() : VK_R(0.0), 10, 4);
}

// Evaluation that maps a point without a value to +infinity.
real value_at(const objective& fcn, const real* x, real* g, bool& valid) {
  real f = 0;
  valid = fcn.eval(x, f, g);
  if (!valid || !vk::isfinite(f)) {
    valid = false;
    return inf();
  }
  return f;
}

// The value at the start; false, with the outcome set, when it has none.
bool first_value(const objective& fcn, const real* x, real* g, real& f, outcome& out) {
  bool valid = true;
  f = value_at(fcn, x, g, valid);
  out.evaluations = 1;
  if (valid) return true;
  print_line(" ...ERROR..THE FUNCTION HAS NO VALUE AT THE STARTING POINT");
  out.code = start_invalid;
  out.f = f;
  return false;
}

}  // namespace

void PCHUPD(real* u, int n, real* z) {
  for (int i = 1; i <= n; ++i) {
    real& dii = u[packed_at(i, i)];
    const real d = 1 / dii, c = z[i - 1];
    const real s = vk::fabs(d) + vk::fabs(c);
    if (s == 0) continue;
    const real r = s * vk::sqrt((d / s) * (d / s) + (c / s) * (c / s));
    dii = 1 / r;
    const real cs = d / r, sn = c / r;
    for (int j = i + 1; j <= n; ++j) {
      real& a = u[packed_at(i, j)];
      const real b = z[j - 1], a0 = a;
      z[j - 1] = cs * b - sn * a0;
      a = cs * a0 + sn * b;
    }
  }
}

void PCHDWN(real* u, int n, real* v, real sigma) {
  for (int i = 1; i <= n; ++i) {
    real s = v[i - 1];
    for (int k = 1; k < i; ++k) s -= u[packed_at(k, i)] * v[k - 1];
    v[i - 1] = s * u[packed_at(i, i)];
  }
  const real inv = 1 / sigma;
  const real pp = dot(n, v, v);
  real beta = vk::sqrt(inv - (pp < inv ? pp : inv));
  for (int k = n; k >= 1; --k) {
    const real pk = v[k - 1];
    const real m = vk::fabs(pk) + beta;
    if (m == 0) continue;
    const real r = m * vk::sqrt((pk / m) * (pk / m) + (beta / m) * (beta / m));
    const real c = beta / r, s = pk / r;
    const real ukk = 1 / u[packed_at(k, k)];
    const real nk = c * ukk;
    u[packed_at(k, k)] = 1 / (nk > VK_R(1e-30) ? nk : VK_R(1e-30));
    v[k - 1] = s * ukk;
    for (int j = k + 1; j <= n; ++j) {
      real& ukj = u[packed_at(k, j)];
      const real pj = v[j - 1], a = ukj;
      v[j - 1] = c * pj + s * a;
      ukj = c * a - s * pj;
    }
    beta = r;
  }
}

real NLNUM(const objective& fcn, real* b, int n, real h, real* g, real* hess, int mode,
           bool& valid) {
  valid = true;
  std::vector<real> scratch(static_cast<std::size_t>(n > 0 ? n : 1));
  auto f = [&]() {
    real v = 0;
    if (!fcn.eval(b, v, scratch.data()) || !vk::isfinite(v)) valid = false;
    return v;
  };
  real c = h == 0 ? 1 : 1 / h;
  if (mode != 3) {
    for (int i = 0; i < n; ++i) {
      const real bi = b[i];
      b[i] = bi - h / 2;
      const real fm = f();
      b[i] = bi + h / 2;
      const real fp = f();
      b[i] = bi;
      g[i] = (fp - fm) * c;
    }
  }
  if (mode >= 2) {
    c = c * c;
    for (int i = 1; i <= n; ++i) {
      const real bi = b[i - 1];
      const real f0 = f();
      b[i - 1] = bi + h;
      const real fp = f();
      b[i - 1] = bi - h;
      const real fm = f();
      b[i - 1] = bi;
      hess[packed_at(i, i)] = (fp + fm - 2 * f0) * c;
    }
    for (int j = 2; j <= n; ++j) {
      const real bj = b[j - 1];
      for (int i = 1; i < j; ++i) {
        const real bi = b[i - 1];
        b[j - 1] = bj + h / 2;
        b[i - 1] = bi + h / 2;
        const real fpp = f();
        b[i - 1] = bi - h / 2;
        const real fmp = f();
        b[j - 1] = bj - h / 2;
        const real fmm = f();
        b[i - 1] = bi + h / 2;
        const real fpm = f();
        b[i - 1] = bi;
        b[j - 1] = bj;
        hess[packed_at(i, j)] = (fpp + fmm - fmp - fpm) * c;
      }
    }
  }
  real v = 0;
  const bool ok = fcn.eval(b, v, mode == 3 || mode >= 2 ? scratch.data() : scratch.data());
  if (!ok || !vk::isfinite(v)) valid = false;
  return v;
}

// ---------------------------------------------------------------------------
// NLQN and its line search.

namespace {

struct line_search {
  const objective& fcn;
  const settings& s;
  int n;
  const real* x;
  const real* d;
  real* g1;
  real* x1;
  real c1, c2;
  int count = 0;

  // F at alpha; gradient into g1 (central differences under NUMERIC).
  real at(real alpha, bool& valid) {
    for (int i = 0; i < n; ++i) x1[i] = x[i] + alpha * d[i];
    ++count;
    const real f = value_at(fcn, x1, g1, valid);
    if (valid && s.numeric) {
      bool ok = true;
      NLNUM(fcn, x1, n, s.stepsize, g1, nullptr, 1, ok);
      if (!ok) valid = false;
    }
    return valid ? f : inf();
  }

  // Strong Wolfe conditions; true with alpha, f1 and s1 on success.
  bool run(real f0, real s0, real& alpha_out, real& f1, real& s1, real alpha_start) {
    real a = 0, fa = f0, sa = s0;
    real alpha = alpha_start;
    int failures = 0;
    real b = 0, fb = 0, sb = 0;
    bool section = false;
    for (;;) {
      bool valid = true;
      const real f = at(alpha, valid);
      if (!valid) {
        if (++failures >= 6) return false;
        alpha = a + (alpha - a) / 4;
        continue;
      }
      const real sl = dot(n, g1, d);
      if (f > f0 + c1 * alpha * s0) {
        b = alpha, fb = f, sb = sl;
        section = true;
        break;
      }
      if (vk::fabs(sl) <= -c2 * s0) {
        alpha_out = alpha, f1 = f, s1 = sl;
        return true;
      }
      if (count >= 20) return false;
      if (sl > 0) {
        b = alpha, fb = f, sb = sl;
        section = true;
        break;
      }
      const real delta = alpha - a;
      const real z = 3 * (fa - f) / delta + sa + sl;
      const real q = z * z - sa * sl;
      real t = 11;
      if (q >= 0) {
        const real w = vk::sqrt(q);
        real num = z + w - sa, den = sl - sa + 2 * w;
        if (den < 0) num = -num, den = -den;
        if (num <= 0)
          t = 11;
        else if (num <= 2 * den)
          t = 2;
        else if (num >= 11 * den)
          t = 11;
        else
          t = num / den;
      } else if (sl > sa) {
        const real r1 = vk::sqrt(-sl), r0 = vk::sqrt(-sa);
        t = r0 >= 2 * r1 ? 2 : (11 * r1 >= 10 * r0 ? 11 : r0 / (r0 - r1));
      }
      const real next = a + t * delta;
      a = alpha, fa = f, sa = sl;
      alpha = next;
    }
    (void)section;
    for (;;) {
      if (count >= 20) return false;
      const real delta = b - a;
      const real pa = sa - c1 * s0, pb = sb - c1 * s0;
      real t = VK_R(0.5);
      if (vk::isfinite(fb) && vk::isfinite(sb)) {
        const real z = 3 * (fa - fb + c1 * s0 * delta) / delta + pa + pb;
        const real q = z * z - pa * pb;
        t = q >= 0 ? (z + vk::sqrt(q) - pa) / (pb - pa + 2 * vk::sqrt(q)) : VK_R(0.1);
        if (!(t >= VK_R(0.1))) t = VK_R(0.1);
        if (t > VK_R(0.9)) t = VK_R(0.9);
      }
      const real alpha = a + t * delta;
      bool valid = true;
      const real f = at(alpha, valid);
      const real sl = valid ? dot(n, g1, d) : inf();
      if (!valid || f > f0 + c1 * alpha * s0 || (vk::fabs(sl) > -c2 * s0 && sl > 0)) {
        b = alpha, fb = f, sb = sl;
      } else if (vk::fabs(sl) <= -c2 * s0) {
        alpha_out = alpha, f1 = f, s1 = sl;
        return true;
      } else {
        a = alpha, fa = f, sa = sl;
      }
    }
  }
};

}  // namespace

namespace {
bool safeguard(const objective& fcn, int n, const real* start, real* x, std::vector<real>& c,
               real* g, real& F, const settings& s, int& iter, outcome& out);
}  // namespace

outcome NLQN(const objective& fcn, int n, real* x, real* h, real* g, const settings& s) {
  outcome out;
  const std::size_t np = static_cast<std::size_t>(n) * (n + 1) / 2;
  std::vector<real> g1(static_cast<std::size_t>(n)), d(static_cast<std::size_t>(n)),
      x1(static_cast<std::size_t>(n)), z(static_cast<std::size_t>(n));
  if (s.print) {
    print_line("");
    std::string w = s.method_word;
    w.resize(4, ' ');
    print_line("   QUASI-NEWTON METHOD USING " + w + " UPDATE FORMULA");
  }
  const real c1 = s.dfp ? VK_R(0.01) : VK_R(0.0001), c2 = s.dfp ? VK_R(0.1) : VK_R(0.9);
  const std::vector<real> start(x, x + n);
  real F = 0;
  if (!first_value(fcn, x, g, F, out)) return out;
  if (s.numeric) {
    // The gradient at the start by differences too, as at every later point.
    bool ok = true;
    NLNUM(fcn, x, n, s.stepsize, g, nullptr, 1, ok);
    if (!ok) {
      print_line(" ...ERROR..THE FUNCTION HAS NO VALUE AT THE STARTING POINT");
      out.code = start_invalid;
      out.f = F;
      return out;
    }
  }
  // The starting matrix: the caller's when it is given and positive
  // definite (its factor replaces it), otherwise the identity.
  int sfault = 0;
  const bool started = s.start_h && PCHOL(h, n, sfault) == 0;
  if (s.start_h && !started) {
    // Said whatever the output switch: the run goes on from another matrix.
    INVERR(sfault);
    print_line(" STARTING HESSIAN REJECTED-USING IDENTITY MATRIX INSTEAD");
  }
  if (!started) {
    for (std::size_t k = 0; k < np; ++k) h[k] = 0;
    for (int j = 1; j <= n; ++j) h[packed_at(j, j)] = 1;
  }
  for (int i = 0; i < n; ++i) d[i] = -g[i];
  if (started) PCHSLV(h, -n, d.data(), sfault);
  // From the identity the first trial step is bounded: it moves the
  // coefficients by no more than their own size (at least 1). An unbounded
  // steepest-descent step can land where the model is flat and every
  // gradient vanishes, which the convergence test would take for a minimum.
  real first_alpha = 1;
  if (!started && s.bound_first) {
    const real dn = vk::sqrt(dot(n, d.data(), d.data()));
    const real xn = vk::max(VK_R(1.0), vk::sqrt(dot(n, x, x)));
    if (dn > xn && vk::isfinite(dn)) first_alpha = xn / dn;
  }
  real s0 = dot(n, g, d.data());
  if (s.print) {
    print_line("");
    print_line(" INITIAL STATISTICS :");
  }
  int v = 1;
  bool final = false;
  bool factor = true;  // h holds the factor U (not yet inverted)
  out.code = converged;
  for (;;) {
    const real V = s.show_f ? F : -F;
    if (s.print && (final || (s.piter != 0 && (v - 1) % s.piter == 0))) {
      print_line("");
      print_line(" TIME = " + time_text(s) + " SEC.   ITER. NO. " + ed::I(v, 5) + " FUNCTION " +
                 "EVALUATIONS " + ed::I(out.evaluations, 5));
      if (s.criterion_line != nullptr) print_line(s.criterion_line);
      print_line((s.function_label ? std::string(" FUNCTION VALUE= ")
                                   : std::string(" LOG-LIKELIHOOD FUNCTION= ")) +
                 ed::G(V, 15, 7));
      if (s.piter >= 0 || final) {
        print_values(" COEFFICIENTS", x, n, 1);
        print_values(" GRADIENT", g, n, s.show_f ? 1 : -1);
      }
    }
    if (v >= s.iter) {
      print_line(" ...WARNING..MAXIMUM NUMBER OF ITERATIONS");
      set_err(err_iterations);
      if (out.code == converged && !final) out.code = iteration_limit;
      break;
    }
    if (final) break;
    ++v;
    line_search ls{fcn, s, n, x, d.data(), g1.data(), x1.data(), c1, c2};
    real alpha = 0, f1 = 0, s1 = 0;
    const bool ok = ls.run(F, s0, alpha, f1, s1, v == 2 ? first_alpha : VK_R(1.0));
    out.evaluations += ls.count;
    if (s.write_iterate) s.write_iterate(x, n, V);
    if (!ok) {
      print_line("");
      print_line(" ...WARNING..FAILURE TO COMPLETE A LINE SEARCH IN 20 FUNCTION EVALUATIONS.");
      print_line(" THIS IS PROBABLY BECAUSE THE FUNCTION HAS NO GLOBAL MAXIMUM");
      set_err(err_line_search);
      out.code = no_decrease;
      final = true;
      continue;
    }
    for (int i = 0; i < n; ++i) x[i] = x1[i];
    // The update needs positive curvature along the step (s1 > s0); without
    // it the matrix is left as it was, and only applied updates count.
    const real curvature = alpha * (s1 - s0);
    if (curvature > 0 && vk::isfinite(curvature) && !s.dfp) {
      ++out.updates;
      const real a = 1 / vk::sqrt(curvature);
      for (int i = 0; i < n; ++i) z[i] = a * g1[i] - a * g[i];
      PCHUPD(h, n, z.data());
      std::vector<real> gc(g, g + n);
      PCHDWN(h, n, gc.data(), -1 / s0);
    } else if (curvature > 0 && vk::isfinite(curvature)) {
      ++out.updates;
      const real J = alpha / (s1 - (1 + alpha) * s0);
      const real K = 1 / ((s1 - s0) * vk::sqrt(J));
      for (int i = 0; i < n; ++i) z[i] = K * g1[i] + (vk::sqrt(J) - K) * g[i];
      PCHUPD(h, n, z.data());
      std::vector<real> gc(g, g + n);
      PCHDWN(h, n, gc.data(), J);
    }
    for (int i = 0; i < n; ++i) {
      g[i] = g1[i];
      d[i] = -g1[i];
    }
    F = f1;
    int fault = 0;
    if (PCHSLV(h, -n, d.data(), fault) != 0) {
      INVERR(fault);
      out.code = not_downhill;
      break;
    }
    s0 = dot(n, g, d.data());
    if (-s0 / 2 > s.converge) continue;
    if (s.verify_decrease && fcn.curvature && !fcn.final_call) {
      // The updated matrix can be far from the curvature and predict no
      // gain while the gradient is still large. The decrease that the
      // curvature predicts must be small too; where it is not, the search
      // goes on from the curvature's factor, its first step a Newton step.
      std::vector<real> c(np), gc(static_cast<std::size_t>(n)), dn(static_cast<std::size_t>(n));
      real fc = 0;
      int cfault = 0;
      ++out.evaluations;
      if (fcn.curvature(x, fc, gc.data(), c.data()) && PCHOL(c.data(), n, cfault) == 0) {
        for (int i = 0; i < n; ++i) dn[i] = -g[i];
        const real sn = PCHSLV(c.data(), -n, dn.data(), cfault) == 0 ? dot(n, g, dn.data()) : 0;
        // The Newton step must also move no coefficient by more than the
        // tolerance relative to its size (absolute below 1): a small
        // predicted decrease alone leaves only half the digits asked.
        // A gain below the rounding of F itself cannot be had: the point is
        // then the minimum to the working precision.
        bool far = -sn / 2 > s.converge;
        for (int i = 0; i < n && !far; ++i)
          far = vk::fabs(dn[i]) > s.converge * vk::max(vk::fabs(x[i]), VK_R(1.0));
        far = far && -sn / 2 > machine().epsilon * vk::max(vk::fabs(F), VK_R(1.0));
        if (far && vk::isfinite(sn)) {
          for (std::size_t k = 0; k < np; ++k) h[k] = c[k];
          for (int i = 0; i < n; ++i) d[i] = dn[i];
          s0 = sn;
          continue;
        }
      }
    } else if (fcn.curvature && !fcn.final_call) {
      // The predicted decrease is small: verify the minimum with the
      // curvature, and go on with damped steps from a point that is none.
      // The covariance basis is then the curvature there.
      std::vector<real> curv;
      int iter_used = v;
      out.code = converged;
      if (safeguard(fcn, n, start.data(), x, curv, g, F, s, iter_used, out)) {
        v = iter_used;
        for (std::size_t k = 0; k < np; ++k) h[k] = curv[k];
        int cfault = 0;
        if (PCHOL(h, n, cfault) != 0) {
          for (std::size_t k = 0; k < np; ++k) h[k] = 0;
          for (int j = 1; j <= n; ++j) h[packed_at(j, j)] = 1;
          out.updates = 0;  // no covariance from a singular curvature
        }
        if (out.code != converged) {
          if (out.code == iteration_limit) {
            print_line(" ...WARNING..MAXIMUM NUMBER OF ITERATIONS");
            set_err(err_iterations);
          } else if (out.code == singular) {
            print_line(
                " ...WARNING..NO ISOLATED MINIMUM: THE CURVATURE IS SINGULAR AT THE POINT REACHED");
            set_err(err_line_search);
          } else {
            print_line(" ...WARNING..NO LOWER POINT FOUND ALONG THE SEARCH DIRECTION");
            set_err(err_line_search);
          }
        }
      }
    }
    if (s.print) {
      print_line("");
      print_line(" FINAL STATISTICS :");
    }
    final = true;
    if (s.write_iterate) s.write_iterate(x, n, s.show_f ? F : -F);  // the converged point
    if (fcn.final_call) {
      std::vector<real> hh(np, 0);
      real ff = 0;
      if (fcn.final_call(x, ff, g, hh.data())) {
        for (std::size_t k = 0; k < np; ++k) h[k] = hh[k];
        factor = false;
        out.final_matrix = true;
        out.h_inverse = true;
      }
      ++out.evaluations;
    }
    if (factor) {
      int fault2 = 0;
      if (PCHINV(h, -n, fault2) != 0) {
        INVERR(fault2);
        out.f = F;
        out.iterations = v;
        return out;
      }
      factor = false;
      out.h_inverse = true;
    }
  }
  // Whatever the end, the caller gets B^-1, never the factor read as one.
  if (factor) {
    int fault = 0;
    out.h_inverse = PCHINV(h, -n, fault) == 0;
    if (!out.h_inverse) INVERR(fault);
  }
  out.f = F;
  out.iterations = v;
  return out;
}

// ---------------------------------------------------------------------------
// NLFMIN.

namespace {

std::size_t lo(int n, int i, int j) {  // packed lower by columns (i >= j), 1-based
  return static_cast<std::size_t>((j - 1) * (2 * n - j + 2) / 2 + (i - j));
}

}  // namespace

void ldl_rank_one(real* ld, int n, const real* z, real sigma, real& dmin, real* work) {
  real* w = work;
  real* zz = work + n;
  for (int i = 1; i <= n; ++i) {
    real s = z[i - 1];
    for (int j = 1; j < i; ++j) s -= ld[lo(n, i, j)] * w[j - 1];
    w[i - 1] = s;
    zz[i - 1] = z[i - 1];
  }
  real tau = sigma;
  std::vector<real> beta(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const real p = tau * w[i - 1];
    real dd = ld[lo(n, i, i)] + p * w[i - 1];
    if (dd <= 0) dd = dmin;
    beta[i - 1] = p / dd;
    ld[lo(n, i, i)] = dd;
    tau -= beta[i - 1] * beta[i - 1] * dd;
    if (dd < dmin) dmin = dd;
  }
  for (int j = 1; j < n; ++j)
    for (int r = j + 1; r <= n; ++r) {
      zz[r - 1] -= w[j - 1] * ld[lo(n, r, j)];
      ld[lo(n, r, j)] += beta[j - 1] * zz[r - 1];
    }
}

bool ldl_inverse(const real* ld, int n, real* inv) {
  // B^-1 = L'^-1 D^-1 L^-1; column c of L^-1 by forward substitution.
  std::vector<real> li(static_cast<std::size_t>(n) * n, 0);
  for (int j = 1; j <= n; ++j)
    if (!(ld[lo(n, j, j)] > 0)) return false;
  for (int c = 1; c <= n; ++c) {
    real* col = li.data() + static_cast<std::size_t>(c - 1) * n;
    for (int i = 1; i <= n; ++i) {
      real s = i == c ? 1 : 0;
      for (int j = 1; j < i; ++j) s -= ld[lo(n, i, j)] * col[j - 1];
      col[i - 1] = s;
    }
  }
  auto Li = [&](int i, int c) { return li[static_cast<std::size_t>(c - 1) * n + i - 1]; };
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) {
      real s = 0;
      for (int k = j; k <= n; ++k) s += Li(k, i) * Li(k, j) / ld[lo(n, k, k)];
      inv[packed_at(i, j)] = s;
    }
  return true;
}

// ---------------------------------------------------------------------------
// The Levenberg-Marquardt safeguard of NLFMIN.

namespace {

// Solves (C + mu diag(D)) x = b by a dense Cholesky factorisation; C packed
// upper. False when the damped matrix is not numerically positive definite.
bool damped_solve(const std::vector<real>& c, int n, const std::vector<real>& dscale, real mu,
                  const real* b, real* x) {
  std::vector<real> a(static_cast<std::size_t>(n) * n);
  auto A = [&](int i, int j) -> real& { return a[static_cast<std::size_t>(i) * n + j]; };
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) A(i - 1, j - 1) = A(j - 1, i - 1) = c[packed_at(i, j)];
  for (int i = 0; i < n; ++i) A(i, i) += mu * dscale[i];
  const real tiny = machine().epsilon * 16;
  for (int j = 0; j < n; ++j) {
    real d = A(j, j);
    for (int k = 0; k < j; ++k) d -= A(j, k) * A(j, k);
    if (!(d > tiny * (vk::fabs(A(j, j)) + dscale[j] * (1 + mu)))) return false;
    d = vk::sqrt(d);
    A(j, j) = d;
    for (int i = j + 1; i < n; ++i) {
      real s = A(i, j);
      for (int k = 0; k < j; ++k) s -= A(i, k) * A(j, k);
      A(i, j) = s / d;
    }
  }
  for (int i = 0; i < n; ++i) {
    real s = b[i];
    for (int k = 0; k < i; ++k) s -= A(i, k) * x[k];
    x[i] = s / A(i, i);
  }
  for (int i = n - 1; i >= 0; --i) {
    real s = x[i];
    for (int k = i + 1; k < n; ++k) s -= A(k, i) * x[k];
    x[i] = s / A(i, i);
  }
  for (int i = 0; i < n; ++i)
    if (!vk::isfinite(x[i])) return false;
  return true;
}

// The step tolerance of a coefficient at its current value.
real step_tolerance(real converge, real x) {
  const real floor = 4 * machine().epsilon;
  const real tol = converge > floor ? converge : floor;
  return tol * (x != 0 ? vk::fabs(x) : VK_R(0.1));
}

// C = L D L' into factors packed as NLFMIN keeps them (a D(j) that is not
// positive is left at 0, which ldl_inverse refuses).
void ldl_factors(const std::vector<real>& c, int n, real* ld) {
  std::vector<real> a(static_cast<std::size_t>(n) * n);
  auto A = [&](int i, int j) -> real& { return a[static_cast<std::size_t>(i - 1) * n + j - 1]; };
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) A(i, j) = A(j, i) = c[packed_at(i, j)];
  std::vector<real> d(static_cast<std::size_t>(n) + 1, 0);
  for (int j = 1; j <= n; ++j) {
    real dj = A(j, j);
    for (int k = 1; k < j; ++k) dj -= A(j, k) * A(j, k) * d[k];
    // A pivot at the rounding level of its diagonal is a singular direction.
    d[j] = dj > 16 * machine().epsilon * vk::fabs(A(j, j)) ? dj : 0;
    ld[lo(n, j, j)] = d[j];
    for (int i = j + 1; i <= n; ++i) {
      real s = A(i, j);
      for (int k = 1; k < j; ++k) s -= A(i, k) * A(j, k) * d[k];
      A(i, j) = d[j] > 0 ? s / d[j] : 0;
      ld[lo(n, i, j)] = A(i, j);
    }
  }
}

// Levenberg-Marquardt steps from x (Marquardt's scaling by the diagonal of
// C, the damping adapted to the ratio of the achieved to the predicted
// decrease). Ends converged when a step moves no coefficient by its
// tolerance, at the iteration limit, or with no_decrease when the damping
// grows without bound. x, F, g: the last accepted point; c its matrix.
int levenberg_marquardt(const objective& fcn, int n, real* x, real& F, real* g,
                        std::vector<real>& c, real converge, int& iter, int limit,
                        int& evaluations) {
  std::vector<real> dscale(static_cast<std::size_t>(n), 0), delta(static_cast<std::size_t>(n)),
      xt(static_cast<std::size_t>(n)), gt(static_cast<std::size_t>(n)), ct(c.size()),
      rhs(static_cast<std::size_t>(n));
  auto rescale = [&]() {
    real dmax = 0;
    for (int i = 1; i <= n; ++i) dmax = vk::max(dmax, c[packed_at(i, i)]);
    if (!(dmax > 0)) dmax = 1;
    for (int i = 1; i <= n; ++i)
      dscale[i - 1] = vk::max(dscale[i - 1], vk::max(c[packed_at(i, i)], dmax * machine().epsilon));
  };
  rescale();
  real mu = VK_R(0.001), nu = 2;
  for (;;) {
    if (iter >= limit) return iteration_limit;
    ++iter;
    for (int i = 0; i < n; ++i) rhs[i] = -g[i];
    if (!damped_solve(c, n, dscale, mu, rhs.data(), delta.data())) {
      mu = vk::max(mu * 10, VK_R(1e-8));
      if (mu > VK_R(1e30)) return no_decrease;
      continue;
    }
    bool moved = false;
    for (int i = 0; i < n; ++i) {
      xt[i] = x[i] + delta[i];
      if (vk::fabs(delta[i]) >= step_tolerance(converge, x[i])) moved = true;
    }
    // Decrease predicted by the quadratic model: -g'd - d'C d / 2.
    real pred = 0;
    for (int j = 1; j <= n; ++j) {
      real cd = 0;
      for (int i = 1; i <= n; ++i) cd += c[packed_at(vk::min(i, j), vk::max(i, j))] * delta[i - 1];
      pred -= delta[j - 1] * (g[j - 1] + cd / 2);
    }
    real ft = 0;
    const bool valid = fcn.curvature(xt.data(), ft, gt.data(), ct.data()) && vk::isfinite(ft);
    ++evaluations;
    if (valid && ft < F) {
      const real rho = pred > 0 ? (F - ft) / pred : 1;
      for (int i = 0; i < n; ++i) {
        x[i] = xt[i];
        g[i] = gt[i];
      }
      F = ft;
      c = ct;
      rescale();
      const real t = 2 * rho - 1;
      mu *= vk::max(VK_R(1.0) / 3, 1 - t * t * t);
      nu = 2;
      if (!moved) return converged;
    } else {
      // No lower point even for a step below the tolerance: the minimum
      // to the working precision.
      if (!moved) return converged;
      mu *= nu;
      nu = vk::min(nu * 2, VK_R(16.0));
      if (mu > VK_R(1e30)) return no_decrease;
    }
  }
}

// Whether x is a minimum to the tolerance: the Gauss-Newton step moves no
// coefficient by more than a hundred times its tolerance.
bool verified_minimum(int n, const real* x, const real* g, const std::vector<real>& c,
                      real converge) {
  std::vector<real> dscale(static_cast<std::size_t>(n), 1), rhs(static_cast<std::size_t>(n)),
      delta(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) rhs[i] = -g[i];
  if (!damped_solve(c, n, dscale, 0, rhs.data(), delta.data())) return false;
  for (int i = 0; i < n; ++i)
    if (vk::fabs(delta[i]) >
        vk::max(100 * step_tolerance(converge, x[i]),
                vk::sqrt(machine().epsilon) * (x[i] != 0 ? vk::fabs(x[i]) : VK_R(0.1))))
      return false;
  return true;
}

// Whether C is positive definite to the working precision.
bool regular(int n, const std::vector<real>& c) {
  std::vector<real> ones(static_cast<std::size_t>(n), 1), rhs(static_cast<std::size_t>(n), 1),
      sol(static_cast<std::size_t>(n));
  return damped_solve(c, n, ones, 0, rhs.data(), sol.data());
}

// A stop of NLFMIN or NLFLCH is a result only at a minimum: with the
// objective's curvature it is verified, and from any other point (and
// after a stop without descent or without a lower point) the run goes on
// with damped steps. Where those end at a point whose curvature is
// singular (a saddle, or a region where the model no longer depends on a
// coefficient), they start once more from the starting values, and the
// better verified end is kept. h then holds the factors of the curvature.
bool safeguard(const objective& fcn, int n, const real* start, real* x, std::vector<real>& c,
               real* g, real& F, const settings& s, int& iter, outcome& out) {
  if (!fcn.curvature || out.code == iteration_limit || out.code == refused ||
      out.code == start_invalid)
    return false;
  c.assign(static_cast<std::size_t>(n) * (n + 1) / 2, 0);
  std::vector<real> gc(static_cast<std::size_t>(n));
  real fc = 0;
  if (!fcn.curvature(x, fc, gc.data(), c.data()) || !vk::isfinite(fc)) return false;
  if (out.code == converged && verified_minimum(n, x, gc.data(), c, s.converge)) return false;
  ++out.evaluations;
  F = fc;
  for (int i = 0; i < n; ++i) g[i] = gc[i];
  out.code = levenberg_marquardt(fcn, n, x, F, g, c, s.converge, iter, s.iter, out.evaluations);
  // Damped steps can end where they no longer move although the model does
  // not determine a coefficient (its Gauss-Newton step is still large).
  if (out.code == converged && !verified_minimum(n, x, g, c, s.converge)) out.code = singular;
  if (out.code != converged || !regular(n, c)) {
    std::vector<real> x2(start, start + n), g2(static_cast<std::size_t>(n)), c2(c.size());
    real f2 = 0;
    int iter2 = 0;
    int code2 = no_decrease;
    if (fcn.curvature(x2.data(), f2, g2.data(), c2.data()) && vk::isfinite(f2)) {
      ++out.evaluations;
      code2 = levenberg_marquardt(fcn, n, x2.data(), f2, g2.data(), c2, s.converge, iter2, s.iter,
                                  out.evaluations);
    }
    iter += iter2;
    if (code2 == converged && !verified_minimum(n, x2.data(), g2.data(), c2, s.converge))
      code2 = singular;
    if (code2 == converged && regular(n, c2)) {
      for (int i = 0; i < n; ++i) {
        x[i] = x2[i];
        g[i] = g2[i];
      }
      F = f2;
      c = c2;
      out.code = converged;
    } else {
      // Neither end is a verified minimum: the lower one is reported, with
      // the reason it is none.
      if (f2 < F) {
        for (int i = 0; i < n; ++i) {
          x[i] = x2[i];
          g[i] = g2[i];
        }
        F = f2;
        c = c2;
        out.code = code2;
      }
      if (out.code == converged) out.code = singular;
    }
  }
  ++out.updates;
  return true;
}

}  // namespace

outcome NLFMIN(const objective& fcn, int n, real* x, real* h, real* g, const real* eps,
               const settings& s) {
  outcome out;
  out.code = refused;
  const std::size_t np = static_cast<std::size_t>(n) * (n + 1) / 2;
  for (std::size_t k = 0; k < np; ++k) h[k] = 0;
  for (int j = 1; j <= n; ++j) h[lo(n, j, j)] = 1;
  real dmin = 1;
  const std::vector<real> start(x, x + n);
  std::vector<real> w1(static_cast<std::size_t>(n)), sdir(static_cast<std::size_t>(n)),
      work(2 * static_cast<std::size_t>(n)), z(static_cast<std::size_t>(n));
  bool valid = true;
  real F = 0;
  if (!first_value(fcn, x, g, F, out)) return out;
  real DF = s.estfn;
  if (s.estfn == 0) DF = F - s.previous_f;
  if (s.estfn < 0) DF = vk::fabs(s.estfn * F);
  if (!(DF > 0)) DF = 1;
  int iter = 0;
  bool intermediate = false, first_report = true;
  auto report = [&](bool final) {
    const real V = s.show_f ? F : -F;
    if (final) {
      print_line("");
      print_line(" FINAL STATISTICS :");
    } else if (first_report) {
      print_line("");
      print_line(" INITIAL STATISTICS :");
    } else if (!intermediate) {
      print_line("");
      print_line(" INTERMEDIATE STATISTICS :");
      intermediate = true;
    }
    first_report = false;
    print_line("");
    print_line(" TIME = " + time_text(s) + " SEC.   ITER. NO. " + ed::I(iter, 5) + "   FUNCT. " +
               "EVALUATIONS " + ed::I(out.evaluations, 5));
    // Only a run that converged says so (not one stopped by the limit).
    if (final && iter < 10 && out.code == converged)
      print_line(" ...WARNING..SOLUTION CONVERGED AFTER" + ed::I(iter, 4) +
                 " ITERATIONS EQUATION MAY BE LINEAR. CHECK RESULTS USING ALTERNATIVE"
                 " METHOD= OPTION");
    if (s.function_label)
      print_line(" FUNCTION VALUE=" + ed::G(V, 15, 7) +
                 " FUNCTION VALUE/N =" + ed::G(V / s.nobs, 15, 7));
    else
      print_line(" LOG-LIKELIHOOD FUNCTION= " + ed::G(V, 15, 7));
    if (s.piter >= 0 || final) {
      print_values(" COEFFICIENTS", x, n, 1);
      print_values(" GRADIENT", g, n, s.show_f ? 1 : -1);
    }
  };
  constexpr int max_extrapolations = 30;
  for (;;) {
    const real V = s.show_f ? F : -F;
    if (s.print && s.piter != 0 && (iter == 0 || iter % s.piter == 0)) report(false);
    if (s.write_iterate) s.write_iterate(x, n, V);
    ++iter;
    // s = -B^-1 g.
    for (int i = 1; i <= n; ++i) {
      real t = -g[i - 1];
      for (int j = 1; j < i; ++j) t -= h[lo(n, i, j)] * w1[j - 1];
      w1[i - 1] = t;
    }
    for (int i = n; i >= 1; --i) {
      real t = w1[i - 1] / h[lo(n, i, i)];
      for (int j = i + 1; j <= n; ++j) t -= h[lo(n, j, i)] * sdir[j - 1];
      sdir[i - 1] = t;
    }
    const real gs0 = dot(n, sdir.data(), g);
    // A slope that overflowed (the objective running off to minus infinity)
    // gives no usable direction either: no step along it can be sized.
    if (!(gs0 < 0) || !vk::isfinite(gs0)) {
      out.code = not_downhill;
      break;
    }
    real alpha = -2 * DF / gs0;
    if (alpha > 1) alpha = 1;
    DF = F;
    real T = 0, gs = gs0;
    bool rose = false, accepted = false, tried = false;
    int extrapolations = 0;
    real F1 = 0, gs1 = 0;
    std::vector<real> gb(g, g + n);  // gradient at the line search's base point
    for (;;) {
      if (iter >= s.iter) {
        out.code = iteration_limit;
        break;
      }
      out.code = converged;
      bool moved = false;
      for (int i = 0; i < n; ++i) {
        const real step = alpha * sdir[i];
        x[i] += step;
        if (vk::fabs(step) >= eps[i]) moved = true;
      }
      if (!moved && !tried && T == 0 && alpha > 0 && alpha < 1) {
        // A first step sized by the expected decrease that moves nothing
        // says nothing about convergence (the criterion may be on any
        // scale): lengthen it toward the full quasi-Newton step. Only the
        // first: a step shortened after a trial and then too short to move
        // is the end of the search (lengthened again, it went back to the
        // same trial for ever).
        for (int i = 0; i < n; ++i) x[i] -= alpha * sdir[i];
        alpha = vk::min(VK_R(1.0), 10 * alpha);
        continue;
      }
      if (!moved) {
        // The step no longer changes any coefficient: back to the base
        // point, whose value and gradient are the ones held.
        for (int i = 0; i < n; ++i) x[i] -= alpha * sdir[i];
        if (T > 0) {
          // Extrapolation moved the base: accept it as this iteration's step.
          F1 = F;
          gs1 = gs;
          for (int i = 0; i < n; ++i) w1[i] = gb[i];
          accepted = true;
        } else if (rose && -gs0 / 2 > s.converge) {
          // A rise with a predicted decrease above the tolerance: not a
          // minimum (at one the rise is rounding, and that is convergence).
          out.code = no_decrease;
        }
        break;
      }
      F1 = value_at(fcn, x, w1.data(), valid);
      ++out.evaluations;
      tried = true;
      gs1 = valid ? dot(n, w1.data(), sdir.data()) : inf();
      if (!valid || F1 >= F || (gs1 > 0 && vk::fabs(gs1 / gs0) > VK_R(0.9))) {
        for (int i = 0; i < n; ++i) x[i] -= alpha * sdir[i];
        if (!valid || F1 >= F) rose = true;
        real factor = VK_R(0.25);  // an invalid point: a quarter of the step
        if (valid) {
          const real zc = 3 * (F - F1) / alpha + gs1 + gs;
          const real q = zc * zc - gs * gs1;
          factor = VK_R(0.5);  // no real cubic minimum: bisect
          if (q >= 0) {
            const real wq = vk::sqrt(q);
            factor = 1 - (gs1 + wq - zc) / (2 * wq + gs1 - gs);
          }
          if (!vk::isfinite(factor)) factor = VK_R(0.5);
          if (factor < VK_R(0.01)) factor = VK_R(0.01);
          if (factor > VK_R(0.9)) factor = VK_R(0.9);
        }
        alpha *= factor;
        continue;
      }
      T += alpha;
      if (vk::fabs(gs1 / gs0) <= VK_R(0.9) || ++extrapolations > max_extrapolations) {
        accepted = true;
        break;
      }
      F = F1;
      for (int i = 0; i < n; ++i) gb[i] = w1[i];
      const real next = gs1 > gs ? alpha * vk::min(VK_R(10.0), gs1 / (gs - gs1)) : 10 * alpha;
      gs = gs1;
      alpha = next;
    }
    if (!accepted) break;
    // Accept and update: delta = T s, gamma = w1 - g (g the start gradient).
    const real ys = gs1 - gs0;
    const real t = ys + T * gs0;
    F = F1;
    DF = DF - F1;
    if (ys > 0) {
      ++out.updates;
      if (t <= 0) {
        for (int i = 0; i < n; ++i) z[i] = w1[i] - g[i];
        ldl_rank_one(h, n, z.data(), 1 / (T * ys), dmin, work.data());
        ldl_rank_one(h, n, g, 1 / gs0, dmin, work.data());
      } else {
        const real c = T * ys / (ys - T * gs0);
        for (int i = 0; i < n; ++i) z[i] = w1[i] + (c - 1) * g[i];
        ldl_rank_one(h, n, z.data(), 1 / (ys * c), dmin, work.data());
        ldl_rank_one(h, n, g, -T / (ys - T * gs0), dmin, work.data());
      }
    }
    for (int i = 0; i < n; ++i) g[i] = w1[i];
  }
  std::vector<real> curv;
  if (safeguard(fcn, n, start.data(), x, curv, g, F, s, iter, out)) ldl_factors(curv, n, h);
  if (out.code == not_downhill) {
    print_line(" ...WARNING..GRAD*DELTA X GREATER THAN OR EQUAL ZERO");
    print_line("       CONV SET TOO SMALL?");
    set_err(err_not_downhill);
  } else if (out.code == iteration_limit) {
    print_line(" ...WARNING..MAXIMUM NUMBER OF ITERATIONS EXCEEDED");
    set_err(err_iterations);
  } else if (out.code == no_decrease) {
    // Every trial step raised the function (or had no value) until the step
    // moved no coefficient: that is no convergence.
    print_line(" ...WARNING..NO LOWER POINT FOUND ALONG THE SEARCH DIRECTION");
    set_err(err_line_search);
  } else if (out.code == singular) {
    print_line(" ...WARNING..NO ISOLATED MINIMUM: THE CURVATURE IS SINGULAR AT THE POINT REACHED");
    set_err(err_line_search);
  }
  if (fcn.final_call) {
    std::vector<real> hh(np, 0);
    real ff = 0;
    if (fcn.final_call(x, ff, g, hh.data())) {
      for (std::size_t k = 0; k < np; ++k) h[k] = hh[k];
      out.final_matrix = true;
      out.h_inverse = true;
    }
    ++out.evaluations;
  }
  out.f = F;
  out.iterations = iter;
  if (s.print && s.piter != 0) report(true);
  if (s.write_iterate) s.write_iterate(x, n, s.show_f ? F : -F);  // the final point
  (void)err_not_pd;
  return out;
}

// ---------------------------------------------------------------------------
// NLFLCH.

outcome NLFLCH(const objective& fcn, int n, real* x, real* h, real* g, const real* scale,
               const settings& s) {
  outcome out;
  out.code = refused;
  const std::size_t np = static_cast<std::size_t>(n) * (n + 1) / 2;
  for (std::size_t k = 0; k < np; ++k) h[k] = 0;
  for (int j = 1; j <= n; ++j) h[lo(n, j, j)] = 1;
  real dmin = 1;
  const std::vector<real> start(x, x + n);
  std::vector<real> d(static_cast<std::size_t>(n)), w(static_cast<std::size_t>(n)),
      gold(static_cast<std::size_t>(n)), z(static_cast<std::size_t>(n)),
      xt(static_cast<std::size_t>(n)), work(2 * static_cast<std::size_t>(n));
  auto value = [&](const real* p, bool& ok) {
    real f = 0;
    ok = fcn.value(p, f) && vk::isfinite(f);
    ++out.evaluations;
    return ok ? f : inf();
  };
  bool ok = true;
  real F = value(x, ok);
  if (!ok) {
    print_line(" ...ERROR..THE FUNCTION HAS NO VALUE AT THE STARTING POINT");
    out.code = start_invalid;
    out.f = F;
    return out;
  }
  real DF = s.estfn;
  if (s.estfn == 0) DF = F - s.previous_f;
  if (s.estfn < 0) DF = vk::fabs(s.estfn * F);
  if (!(DF > 0)) DF = 1;
  const real eps = machine().epsilon;
  const real forward_h = s.auto_step ? vk::sqrt(eps) : s.stepsize;
  const real central_h = s.auto_step ? vk::pow(eps, VK_R(1.0) / 3) : s.stepsize;
  bool central = false;
  // The difference gradient at x (value F); a point without a value on one
  // side takes the difference on the other. False when neither has one.
  auto gradient = [&]() {
    std::vector<real> p(x, x + n);
    for (int i = 0; i < n; ++i) {
      const real hi = (central ? central_h : forward_h) * scale[i];
      bool okp = true, okm = true;
      p[i] = x[i] + hi;
      const real fp = value(p.data(), okp);
      real fm = F;
      if (central || !okp) {
        p[i] = x[i] - hi;
        fm = value(p.data(), okm);
      }
      p[i] = x[i];
      if (okp && okm)
        g[i] = central ? (fp - fm) / (2 * hi) : (fp - F) / hi;
      else if (okp)
        g[i] = (fp - F) / hi;
      else if (okm)
        g[i] = (F - fm) / hi;
      else
        return false;
    }
    return true;
  };
  const bool show_f = s.show_f;
  int iter = 0;
  bool intermediate = false;
  auto block = [&](bool final) {
    const real V = show_f ? F : -F;
    print_line("");
    const std::string t = final ? ed::F(s.elapsed ? s.elapsed() : VK_R(0.0), 8, 3) : time_text(s);
    print_line(" TIME = " + t + " SEC.   ITER. NO. " + ed::I(iter, 5) + "   FUNCT. " +
               "EVALUATIONS " + ed::I(out.evaluations, 5));
    if (final && out.code != converged) print_line(" EXIT CODE=" + ed::I(out.code, 3));
    print_line((s.function_label ? std::string(" FUNCTION VALUE= ")
                                 : std::string(" LOG-LIKELIHOOD FUNCTION= ")) +
               ed::G(V, 15, 7));
    if (s.piter >= 0 || final) {
      print_values(" COEFFICIENTS", x, n, 1);
      print_values(" GRADIENT", g, n, show_f ? 1 : -1);
    }
    if (s.write_iterate) s.write_iterate(x, n, V);
  };
  if (!gradient()) {
    out.code = no_decrease;
  } else {
    out.code = converged;
    for (;;) {
      // Top of an iteration.
      if (iter >= s.iter) {
        out.code = iteration_limit;
        break;
      }
      if (s.print && s.piter != 0) {
        if (iter == 0) {
          print_line("");
          print_line(" INITIAL STATISTICS :");
          block(false);
        } else if (iter % s.piter == 0) {
          if (!intermediate) {
            print_line("");
            print_line(" INTERMEDIATE STATISTICS :");
            intermediate = true;
          }
          block(false);
        }
      }
      ++iter;
      const real Fstart = F;
      // L D L' d = -g.
      for (int i = 1; i <= n; ++i) {
        real t = -g[i - 1];
        for (int j = 1; j < i; ++j) t -= h[lo(n, i, j)] * w[j - 1];
        w[i - 1] = t;
      }
      for (int i = n; i >= 1; --i) {
        real t = w[i - 1] / h[lo(n, i, i)];
        for (int j = i + 1; j <= n; ++j) t -= h[lo(n, j, i)] * d[j - 1];
        d[i - 1] = t;
      }
      real Z = 0;
      for (int i = 0; i < n; ++i) Z = vk::max(Z, vk::fabs(d[i]) / scale[i]);
      const real gs = dot(n, g, d.data());
      if (!(gs < 0)) {
        out.code = not_downhill;
        if (central) break;
        central = true;
        if (!gradient()) {
          out.code = no_decrease;
          break;
        }
        continue;
      }
      out.code = converged;
      const real tol = s.converge / Z;
      real alpha = vk::min(VK_R(1.0), -2 * DF / gs);
      const real f0 = F;
      bool contraction = false, small = false, limit = false;
      real a = 0;  // the accumulated step
      auto at = [&](real step, bool& valid) {
        for (int i = 0; i < n; ++i) xt[i] = x[i] + step * d[i];
        return value(xt.data(), valid);
      };
      auto take = [&](real f) {
        for (int i = 0; i < n; ++i) x[i] = xt[i];
        F = f;
      };
      for (;;) {
        if (iter >= s.iter) {
          limit = true;
          break;
        }
        bool valid = true;
        const real ft = at(alpha, valid);
        if (ft < F) {
          take(ft);
          a = alpha;
          if (contraction) {
            small = a < tol;
            break;
          }
          // Extrapolation.
          for (;;) {
            if (iter >= s.iter) {
              limit = true;
              break;
            }
            const real fn = at(alpha, valid);
            if (F <= fn) break;
            const bool last = fn + f0 >= 2 * F && 7 * fn + 5 * f0 > 12 * F;
            if (alpha == 0) {
              limit = true;
              break;
            }
            a += alpha;
            alpha *= 2;
            take(fn);
            if (last) break;
          }
          break;
        }
        if (alpha < tol) {
          small = true;
          break;
        }
        if (iter >= s.iter) {
          limit = true;
          break;
        }
        alpha /= 2;
        const real fh = at(alpha, valid);
        if (fh < F) {
          take(fh);
          a = alpha;
          small = alpha < tol;
          break;
        }
        contraction = true;
        real c = VK_R(0.1);
        if (vk::isfinite(ft) && vk::isfinite(fh) && !(ft + F <= 2 * fh))
          c = 1 + (F - ft) / (2 * (ft + F - 2 * fh));
        if (!vk::isfinite(c)) c = VK_R(0.5);
        alpha *= vk::max(VK_R(0.1), c);
      }
      if (limit) {
        out.code = iteration_limit;
        break;
      }
      if (small) {
        // The step is below the tolerance: converged under central
        // differences; with forward ones, switch and go on.
        if (central) break;
        central = true;
        if (!gradient()) {
          out.code = no_decrease;
          break;
        }
        continue;
      }
      // New gradient, then the update of the factors.
      for (int i = 0; i < n; ++i) gold[i] = g[i];
      if (!gradient()) {
        out.code = no_decrease;
        break;
      }
      DF = Fstart - F;
      if (iter >= s.iter) {
        out.code = iteration_limit;
        break;
      }
      const real yd = dot(n, g, d.data()) - gs;
      if (yd > 0 && a > 0) {
        ++out.updates;
        if (yd + a * gs <= 0) {
          for (int i = 0; i < n; ++i) z[i] = g[i] - gold[i];
          ldl_rank_one(h, n, z.data(), 1 / (a * yd), dmin, work.data());
          ldl_rank_one(h, n, gold.data(), 1 / gs, dmin, work.data());
        } else {
          const real beta = a / (yd - a * gs);
          for (int i = 0; i < n; ++i) z[i] = (yd * beta - 1) * gold[i] + g[i];
          ldl_rank_one(h, n, z.data(), 1 / (beta * yd * yd), dmin, work.data());
          ldl_rank_one(h, n, gold.data(), -beta, dmin, work.data());
        }
      }
    }
  }
  std::vector<real> curv;
  if (safeguard(fcn, n, start.data(), x, curv, g, F, s, iter, out)) ldl_factors(curv, n, h);
  if (out.code == iteration_limit) {
    print_line(" ...WARNING..MAXIMUM NUMBER OF ITERATIONS EXCEEDED");
    set_err(err_iterations);
  } else if (out.code == not_downhill) {
    print_line("");
    print_line(" ...WARNING..GRAD TRANSPOSE TIMES DELTA X GREATER THAN OR EQUAL ZERO");
    print_line("       CONV SET TOO SMALL?");
    set_err(err_not_downhill);
  } else if (out.code == no_decrease) {
    print_line(" ...WARNING..NO LOWER POINT FOUND ALONG THE SEARCH DIRECTION");
    set_err(err_line_search);
  } else if (out.code == singular) {
    print_line(" ...WARNING..NO ISOLATED MINIMUM: THE CURVATURE IS SINGULAR AT THE POINT REACHED");
    set_err(err_line_search);
  }
  out.f = F;
  out.iterations = iter;
  if (s.print && s.piter != 0) {
    print_line("");
    print_line(" FINAL STATISTICS :");
    block(true);
  }
  return out;
}

}  // namespace vk::nl

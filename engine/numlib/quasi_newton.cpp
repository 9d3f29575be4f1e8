// Variable-metric minimiser with forward/central difference gradients and
// L D L' factors of the Hessian approximation, and the grouped
// response-curve objective it minimises.
#include "engine/numlib/quasi_newton.hpp"

#include <string>

#include "engine/core/edit_format.hpp"
#include "engine/numlib/nl_minimisers.hpp"
#include "engine/output/outbuf.hpp"

namespace vk {

namespace {

// The iteration that reaches this count computes a direction but makes no line search, so at most
// 999 searches run.
constexpr int minim_iteration_limit = 1000;
constexpr int nmax = minim_max_parameters;

// D(1..n) and L below the diagonal, packed by columns of the lower triangle:
// column j holds D(j), L(j+1, j) .. L(n, j).
struct ldl_factors {
  int n;
  real v[nmax * (nmax + 1) / 2];
  // Offset of D(j): the columns before j hold n, n-1, ... entries. For n = 4 the starts are 0, 4,
  // 7 and 9, ten entries in all.
  int start(int j) const { return (j - 1) * n - (j - 1) * (j - 2) / 2; }
  real& D(int j) { return v[start(j)]; }
  // Valid for i >= j only; i = j addresses D(j), since the unit diagonal of L is not stored.
  real& L(int i, int j) { return v[start(j) + (i - j)]; }
};

// L D L' + sigma z z', keeping D positive through the floor.
void rank_one(ldl_factors& f, const real* z, real sigma, real& floor) {
  real work[2 * nmax];
  nl::ldl_rank_one(f.v, f.n, z, sigma, floor, work);
}

void print_vector(const char* title, const real* v, int n) {
  print_line(title);
  for (int i = 0; i < n; i += 5) {
    std::string s;
    for (int k = i; k < n && k < i + 5; ++k) s += ed::G(v[k], 15, 7);
    print_line(s);
  }
}

}  // namespace

// At x = 50 the denominator equals top / v, so the curve passes through v there whatever a and e
// are. v is also a divisor and must not be 0.
real response_curve(real x, real v, real a, real e) {
  const real top = 20 * e * vk::pow(VK_R(50.0), -a) + v;
  return top / (1 + (20 * e / v) * vk::pow(x, -a));
}

// Column 1 of data is the observed response and column 2, starting at data[nobs], the argument.
// first and last are 1-based and inclusive; an empty range gives 0. Only x[0] is a free parameter
// here.
real MINHLP(const real* x, const real* data, int nobs, int n, int first, int last,
            const real* coef) {
  (void)n;
  real s = 0;
  for (int t = first; t <= last; ++t) {
    const real r = data[t - 1] - response_curve(data[nobs + t - 1], x[0], coef[0], coef[1]);
    s += r * r;
  }
  return s;
}

// Each pass solves for a direction, searches along it, then updates the factors from the change in
// gradient. x is overwritten as lower points are accepted, and F must stay the objective at x
// throughout.
int MINIM(const real* data, int nobs, real* x, int n, int printcode, int first, int last,
          const real* coef, const minim_settings& nl) {
  if (n > nmax) {
    print_line("..RAISE DIMENSIONS IN MINIM");
    return 0;
  }
  if (n < 1) {
    print_line(" ...WARNING..HESSIAN NOT POSITIVE DEFINITE");
    return 0;
  }
  const int level = printcode < 0 ? -printcode : printcode;
  auto objective = [&](const real* p) { return MINHLP(p, data, nobs, n, first, last, coef); };
  real sc[nmax], g[nmax], g0[nmax], d[nmax], w[nmax];
  // A zero start gives no scale to the difference step or the convergence
  // test; such a parameter is scaled as if it were 1.
  for (int i = 0; i < n; ++i) sc[i] = x[i] != 0 ? vk::fabs(x[i]) : 1;
  // Unit factors make the first direction plain steepest descent, d = -g.
  ldl_factors fac{n, {}};
  for (int j = 1; j <= n; ++j) {
    fac.D(j) = 1;
    for (int i = j + 1; i <= n; ++i) fac.L(i, j) = 0;
  }
  real floor = 1;
  real F = objective(x);
  int nev = 1;
  // DF is the expected drop that sizes the first trial step: a positive estfn is taken as it is, a
  // negative one as a fraction of F, and 0 means F itself. The last test also catches a zero F or
  // a NaN.
  real DF = nl.estfn;
  if (nl.estfn == 0) DF = F;
  if (nl.estfn < 0) DF = vk::fabs(nl.estfn * F);
  if (!(DF > 0)) DF = 1;
  bool central = false;
  // Forward differences reuse F as the base value, so F must belong to the current x. Each
  // coordinate is restored before the next one moves; the cost is n evaluations, or 2n once
  // central is set.
  auto gradient = [&]() {
    for (int i = 0; i < n; ++i) {
      const real h = nl.stepsize * sc[i];
      const real xi = x[i];
      x[i] = xi + h;
      const real fp = objective(x);
      if (central) {
        x[i] = xi - h;
        const real fm = objective(x);
        g[i] = (fp - fm) / (2 * h);
      } else {
        g[i] = (fp - F) / h;
      }
      x[i] = xi;
    }
    nev += central ? 2 * n : n;
  };
  gradient();
  int iter = 0, code = 0;
  bool header = false;
  for (;;) {
    if (iter >= minim_iteration_limit) {
      code = 3;
      break;
    }
    if (iter > 0 && iter % 15 == 0 && !header) {
      print_line(" INTERMEDIATE STATISTICS :");
      header = true;
    }
    if (level == 3 && iter % 15 == 0) {
      print_line(" ITER=" + ed::I(iter, 5) + " FUNCT " + "EVALUATIONS= " + ed::I(nev, 5) +
                 " FUNCTION VALUE=" + ed::G(F, 15, 7));
      print_vector(" COEFFICIENTS", x, n);
      print_vector(" GRADIENT", g, n);
    }
    ++iter;
    const real FF = F;
    // Direction: L D L' d = -g.
    for (int i = 1; i <= n; ++i) {
      real s = -g[i - 1];
      for (int j = 1; j < i; ++j) s -= fac.L(i, j) * d[j - 1];
      d[i - 1] = s;
    }
    for (int i = n; i >= 1; --i) {
      real s = d[i - 1] / fac.D(i);
      for (int j = i + 1; j <= n; ++j) s -= fac.L(j, i) * d[j - 1];
      d[i - 1] = s;
    }
    real Z = 0;
    for (int i = 0; i < n; ++i)
      if (Z * sc[i] < vk::fabs(d[i])) Z = vk::fabs(d[i]) / sc[i];
    // Step at which the largest scaled parameter change equals converge: with converge 1e-8 and Z
    // = 0.01, aeps is 1e-6.
    const real aeps = nl.converge / Z;
    real gs0 = 0;
    for (int i = 0; i < n; ++i) gs0 += g[i] * d[i];
    // The first failure switches to central differences for the rest of the run and retries from
    // the same x; false means that the better gradient was already in use.
    auto give_up_or_central = [&]() {
      if (central) return false;
      central = true;
      gradient();
      return true;
    };
    // A zero gradient gives gs0 = 0 and also lands here.
    if (gs0 >= 0) {
      if (give_up_or_central()) continue;
      code = 2;
      break;
    }
    code = 1;
    // Minimiser of the parabola with initial slope gs0 that drops by DF: DF = 0.5 and gs0 = -4
    // give 0.25. It is capped at the full step 1.
    real alpha = -2 * DF / gs0;
    if (alpha > 1) alpha = 1;
    if (iter > minim_iteration_limit - 1) {
      code = 3;
      break;
    }
    real tot = 0;
    int interp = 0;
    bool failed = false;
    auto trial = [&](real step) {
      for (int i = 0; i < n; ++i) w[i] = x[i] + step * d[i];
      ++nev;
      return objective(w);
    };
    // Copies w, so it must follow the trial whose value it receives.
    auto accept = [&](real value) {
      for (int i = 0; i < n; ++i) x[i] = w[i];
      F = value;
    };
    for (;;) {
      const real f1 = trial(alpha);
      if (f1 < F) {
        // Success; extrapolate by doubling while it pays.
        const real fs = F;
        tot += alpha;
        accept(f1);
        for (;;) {
          // A step found by interpolation is taken without extrapolating further.
          if (interp == 1) {
            failed = tot < aeps;
            break;
          }
          if (interp == 2) break;
          const real f2 = trial(alpha);
          if (f2 >= F) break;
          // fs, F and f2 lie at equally spaced steps 0, tot and 2 tot. Extrapolation ends after
          // this point when the curve bends upward and the second gain is below 5/7 of the first:
          // 10, 5, 2 gives 12 >= 10 and 64 > 60.
          if (f2 + fs >= 2 * F && 7 * f2 + 5 * fs > 12 * F) interp = 2;
          tot += alpha;
          alpha *= 2;
          accept(f2);
        }
        break;
      }
      if (alpha < aeps) {
        failed = true;
        break;
      }
      alpha /= 2;
      const real f2 = trial(alpha);
      if (f2 < F) {
        accept(f2);
        tot = alpha;
        failed = tot < aeps;
        break;
      }
      // Minimum of the parabola through steps 0, alpha and 2 alpha, as a multiple of the halved
      // alpha: F = 4, f1 = 10, f2 = 5 give 0.25. Without upward curvature, or below a tenth, 0.1
      // is used.
      real z = (F + f1 <= 2 * f2) ? VK_R(0.1) : 1 + VK_R(0.5) * (F - f1) / (F + f1 - 2 * f2);
      if (z < VK_R(0.1)) z = VK_R(0.1);
      alpha *= z;
      interp = 1;
    }
    if (failed) {
      if (give_up_or_central()) continue;
      code = 1;
      break;
    }
    // Update of the factors from the change of gradient.
    alpha = tot;
    for (int i = 0; i < n; ++i) g0[i] = g[i];
    gradient();
    if (iter > minim_iteration_limit - 1) {
      code = 3;
      break;
    }
    real gys = 0;
    for (int i = 0; i < n; ++i) gys += g[i] * d[i];
    const real dgs = gys - gs0;
    DF = FF - F;
    // Without a positive change of slope the old factors are kept, as the update could not stay
    // positive definite.
    if (dgs > 0) {
      real z[nmax];
      // BFGS update when the measured curvature does not exceed the model's, otherwise DFP. Both
      // add the positive term before subtracting the g0 term. With alpha = 1, gs0 = -4 and dgs =
      // 3, BFGS is chosen.
      if (dgs + alpha * gs0 <= 0) {
        for (int i = 0; i < n; ++i) z[i] = g[i] - g0[i];
        rank_one(fac, z, 1 / (alpha * dgs), floor);
        rank_one(fac, g0, 1 / gs0, floor);
      } else {
        const real zz = alpha / (dgs - alpha * gs0);
        const real zf = dgs * zz - 1;
        for (int i = 0; i < n; ++i) z[i] = zf * g0[i] + g[i];
        rank_one(fac, z, 1 / (zz * dgs * dgs), floor);
        rank_one(fac, g0, -zz, floor);
      }
    }
  }
  if (code == 3) print_line(" ...WARNING..MAXIMUM NUMBER OF ITERATIONS EXCEEDED");
  if (level != 3) return code;
  if (code == 2) print_line(" ...WARNING..GRAD TIMES DEL X >0 CONV SET TOO SMALL? ");
  print_line(" ITER=" + ed::I(iter, 5) + " EVALUATIONS=" + ed::I(nev, 5) +
             " FINALCODE=" + ed::I(code, 2) + " FUNCTION VALUE=" + ed::G(F, 15, 7));
  print_vector(" COEFFICIENTS", x, n);
  print_vector(" GRADIENT", g, n);
  return code;
}

}  // namespace vk

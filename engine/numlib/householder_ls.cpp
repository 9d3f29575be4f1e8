// Householder least squares with column pivoting (Businger-Golub), the
// Durbin-Watson statistics of the residuals and of the LUSH residuals, and
// the unscaled covariance (X'X)^-1.
#include "engine/numlib/householder_ls.hpp"

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/real_arith.hpp"
#include "engine/core/records.hpp"
#include "engine/core/wide_clones.hpp"
#include "engine/numlib/quadratic_form_distribution.hpp"
#include "engine/numlib/svd.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"

namespace vk {

namespace {

// The binary64 kernels below are also compiled for processors with 256-bit
// vectors (VK_WIDE_CLONES).

struct colmajor {
  real* p;
  int ld;
  real& operator()(int i, int j) const { return p[static_cast<long>(j - 1) * ld + (i - 1)]; }
};

// Prints n values per_line to a line: as many lines as the integer count
// n / per_line + 1, the last holding the remainder (possibly empty).
template <class Field>
void print_values(int n, int per_line, const std::string& lead, Field field) {
  int next = 1;
  for (int line = 0; line <= n / per_line; ++line) {
    std::string s = lead;
    for (int c = 0; c < per_line && next <= n; ++c) s += field(next++);
    print_line(s);
  }
}

// Sum of the squared differences r(j) - r(j - order), j = first..n, leaving
// out the later observations gap+1..gap+order.
real dw_sum(const real* r, int first, int n, int order, int gap, int& count) {
  real s = 0;
  count = 0;
  for (int j = first; j <= n; ++j) {
    if (j - order < 1) continue;
    if (j <= gap || j > gap + order) {
      const real d = rsub(r[j - 1], r[j - order - 1]);
      s = radd_mul(s, d, d);
      ++count;
    }
  }
  return s;
}

// Refinement of the least-squares solution b and residual r (Bjorck's
// refinement of the augmented system [I X; X' 0][r; b] = [y; 0]) with the
// Householder factor of X: the residuals of the system are accumulated in
// twice the binary64 precision (a compensated sum of exact FMA products in
// the binary64 build, binary128 arithmetic in the binary128 build), the
// corrections solved with the working-precision factor. Each step gains
// about -log10(cond(X) eps) digits, whatever the size of the regression
// residual, which the factorisation alone cannot deliver on ill-conditioned,
// large-residual problems. A step that leaves b and r unchanged ends the
// refinement: every later step would compute the same corrections again.
constexpr int refinement_steps = 4;

// Sum of terms and products carried as an unevaluated pair hi + lo (the
// compensated dot product of Ogita, Rump and Oishi): the result is as
// accurate as if computed in twice the working precision, then rounded.
// In binary128 the plain sum already carries more than twice binary64 and
// lo stays unused.
[[gnu::always_inline]] inline void wide_add(real& hi, real& lo, real x) {
  if constexpr (std::is_same_v<real, double>) {
    const double s = hi + x, z = s - hi;
    lo += (hi - (s - z)) + (x - z);
    hi = s;
  } else {
    (void)lo;
    hi = radd(hi, x);
  }
}

[[gnu::always_inline]] inline void wide_add_product(real& hi, real& lo, real a, real b) {
  if constexpr (std::is_same_v<real, double>) {
    const double p = a * b;
    wide_add(hi, lo, p);
    lo += std::fma(a, b, -p);
  } else {
    (void)lo;
    hi = radd_mul(hi, a, b);
  }
}

inline real wide_value(real hi, real lo) { return radd(hi, lo); }

// The residuals of the augmented system for the refinement: f = y - r - X b
// and g = -X' r, each element a wide sum of its terms in the order written.
// The rows of f are independent sums, so they advance together column by
// column (each row still adds its terms in the same order); the columns of
// g advance together row by row. fl is scratch of n elements. The products'
// rounding errors come from the fused multiply-add, which is exact: the
// hardware instruction where the processor has one, else the library's.
VK_WIDE_CLONES void refinement_residuals(int n, int k, const real* __restrict x,
                                         const real* __restrict y, const real* __restrict r,
                                         const real* __restrict b, real* __restrict f,
                                         real* __restrict fl, real* __restrict g,
                                         real* __restrict gl) {
  for (int i = 0; i < n; ++i) {
    real hi = 0, lo = 0;
    wide_add(hi, lo, y[i]);
    wide_add(hi, lo, -r[i]);
    f[i] = hi;
    fl[i] = lo;
  }
  for (int j = 0; j < k; ++j) {
    const real* xj = x + static_cast<long>(j) * n;
    const real bj = b[j];
    for (int i = 0; i < n; ++i) wide_add_product(f[i], fl[i], -xj[i], bj);
  }
  for (int i = 0; i < n; ++i) f[i] = wide_value(f[i], fl[i]);
  for (int j = 0; j < k; ++j) g[j] = gl[j] = 0;
  for (int i = 0; i < n; ++i) {
    const real ri = r[i];
    for (int j = 0; j < k; ++j) wide_add_product(g[j], gl[j], -x[static_cast<long>(j) * n + i], ri);
  }
  for (int j = 0; j < k; ++j) g[j] = wide_value(g[j], gl[j]);
}

VK_WIDE_CLONES void refine_solution(int n, int k, real* a, const real* alpha, const int* pivot,
                                    const hh_refinement& ref, real* r, real* b, real* wk) {
  colmajor A{a, n};
  // f, its low parts, g and its low parts in one block.
  std::vector<real> space(2 * static_cast<std::size_t>(n) + 2 * static_cast<std::size_t>(k));
  real* f = space.data();
  real* fl = f + n;
  real* g = fl + n;
  real* gl = g + k;
  auto reflect = [&](int j, real* v) {
    real t = 0;
    for (int i = j; i <= n; ++i) t = radd_mul(t, A(i, j), v[i - 1]);
    t /= rmul(alpha[j - 1], A(j, j));
    for (int i = j; i <= n; ++i) v[i - 1] = radd_mul(v[i - 1], t, A(i, j));
  };
  for (int step = 0; step < refinement_steps; ++step) {
    // f = y - r - X b, g = -X' r, both accumulated wide.
    refinement_residuals(n, k, ref.x, ref.y, r, b, f, fl, g, gl);
    // d = Q'f; R'h = P'g; R dx = d1 - h; dr = Q [h; d2].
    for (int j = 1; j <= k; ++j) reflect(j, f);
    for (int i = 1; i <= k; ++i) {
      real t = g[pivot[i - 1] - 1];
      for (int l = 1; l < i; ++l) t = rsub_mul(t, A(l, i), wk[l - 1]);
      wk[i - 1] = t / alpha[i - 1];
    }
    for (int i = 1; i <= k; ++i) {
      const real h = wk[i - 1];
      wk[i - 1] = rsub(f[i - 1], h);
      f[i - 1] = h;
    }
    for (int i = k; i >= 1; --i) {
      real t = wk[i - 1];
      for (int j = i + 1; j <= k; ++j) t = rsub_mul(t, A(i, j), wk[j - 1]);
      wk[i - 1] = t / alpha[i - 1];
    }
    for (int j = k; j >= 1; --j) reflect(j, f);
    bool moved = false;
    for (int i = 1; i <= k; ++i) {
      real& bi = b[pivot[i - 1] - 1];
      const real next = radd(bi, wk[i - 1]);
      moved = moved || rdiffer(next, bi);
      bi = next;
    }
    for (int i = 0; i < n; ++i) {
      const real next = radd(r[i], f[i]);
      moved = moved || rdiffer(next, r[i]);
      r[i] = next;
    }
    if (!moved) break;
  }
}

}  // namespace

VK_WIDE_CLONES void HHDCMP(int n, int k, int kt, real* a, real* alpha, int* pivot, bool& ok,
                           real* yw, real* sum) {
  trace_if("HHDCMP");
  colmajor A{a, n};
  for (int j = 1; j <= k; ++j) {
    real s = 0;
    for (int i = 1; i <= n; ++i) s = radd_mul(s, A(i, j), A(i, j));
    sum[j - 1] = s;
    pivot[j - 1] = j;
  }
  for (int kk = 1; kk <= k; ++kk) {
    int jmax = kk;
    for (int j = kk + 1; j <= k; ++j)
      if (sum[j - 1] > sum[jmax - 1]) jmax = j;
    if (jmax != kk) {
      std::swap(sum[kk - 1], sum[jmax - 1]);
      std::swap(pivot[kk - 1], pivot[jmax - 1]);
      for (int i = 1; i <= n; ++i) std::swap(A(i, kk), A(i, jmax));
    }
    real sigma = 0;
    for (int i = kk; i <= n; ++i) sigma = radd_mul(sigma, A(i, kk), A(i, kk));
    if (sigma == 0) {
      ok = false;
      return;
    }
    const real f = A(kk, kk);
    const real al = f >= 0 ? -vk::sqrt(sigma) : vk::sqrt(sigma);
    alpha[kk - 1] = al;
    A(kk, kk) = rsub(f, al);
    if (kt > kk) {
      const real beta = 1 / rsub_mul(sigma, f, al);
      for (int j = kk + 1; j <= kt; ++j) {
        real s = 0;
        for (int i = kk; i <= n; ++i) s = radd_mul(s, A(i, kk), A(i, j));
        yw[j - 1] = rmul(beta, s);
      }
      for (int j = kk + 1; j <= kt; ++j) {
        const real y = yw[j - 1];
        for (int i = kk; i <= n; ++i) A(i, j) = rsub_mul(A(i, j), A(i, kk), y);
        if (j <= k) sum[j - 1] = rsub_mul(sum[j - 1], A(kk, j), A(kk, j));
      }
    }
  }
  ok = true;
}

VK_WIDE_CLONES void HHSOLV(int n, int k, real* a, const real* alpha, const int* pivot, real* r,
                           real* b, real* s, real& dw, real* wk, const hh_options& opt, real& sse,
                           const hh_refinement& refine) {
  trace_if("HHSOLV");
  colmajor A{a, n};
  auto reflect = [&](int j) {
    real g = 0;
    for (int i = j; i <= n; ++i) g = radd_mul(g, A(i, j), r[i - 1]);
    g /= rmul(alpha[j - 1], A(j, j));
    for (int i = j; i <= n; ++i) r[i - 1] = radd_mul(r[i - 1], g, A(i, j));
  };
  for (int j = 1; j <= k; ++j) reflect(j);
  sse = 0;
  for (int i = k + 1; i <= n; ++i) sse = radd_mul(sse, r[i - 1], r[i - 1]);
  const real rvar = n > k ? sse / (n - k) : 0;

  if (opt.plush && n > k) {
    int m = 0;
    const real d = dw_sum(r, opt.order + k + 1, n, opt.order, opt.gap, m);
    // With an exact fit or no difference the ratios are undefined; they are
    // reported as 0.
    real dwl = sse != 0 ? d / sse : 0;
    const real ratio = (m > 0 && rvar != 0) ? (d / m) / rvar : 0;
    const int nk = n - k;
    int c = opt.gap > k ? opt.gap - k : nk;
    if (c > nk) c = nk;
    const real pi = num::pi();
    for (int j = 1; j <= c; ++j) s[j - 1] = 2 * (1 - vk::cos((j - 1) * pi / c));
    for (int t = 1; t <= nk - c; ++t) s[c + t - 1] = 2 * (1 - vk::cos((t - 1) * pi / (nk - c)));
    if (opt.output) {
      print_line(ed::I(nk, 4) + " LUSH RESIDUALS");
      print_values(nk, 10, " ", [&](int i) { return ed::G(r[k + i - 1], 12, 5); });
      print_line("");
      print_line(" MODIFIED VON-NEUMANN RATIO ON LUSH RESIDUALS =" + ed::F(ratio, 10, 5));
      print_line("");
      print_line(" DURBIN-WATSON LUSH STATISTIC =" + ed::F(dwl, 10, 5));
      print_line(ed::I(nk, 3) + " ROOTS OF A");
      print_values(nk, 10, " ", [&](int i) { return ed::G(s[i - 1], 12, 5); });
    }
    real x = dwl;
    const real p = FQUAD(x, s, nk);
    if (opt.output && p >= 0) {
      print_line("");
      print_line(" DURBIN-WATSON LUSH P-VALUE =" + ed::F(p, 10, 5));
    }
  }

  wk[k - 1] = r[k - 1] / alpha[k - 1];
  for (int i = k - 1; i >= 1; --i) {
    real t = r[i - 1];
    for (int j = i + 1; j <= k; ++j) t = rsub_mul(t, A(i, j), wk[j - 1]);
    wk[i - 1] = t / alpha[i - 1];
  }
  for (int i = 1; i <= k; ++i) b[pivot[i - 1] - 1] = wk[i - 1];

  for (int i = 1; i <= k; ++i) r[i - 1] = 0;
  for (int j = k; j >= 1; --j) reflect(j);
  if (refine.x != nullptr && refine.y != nullptr) {
    refine_solution(n, k, a, alpha, pivot, refine, r, b, wk);
    sse = 0;
    for (int i = 0; i < n; ++i) sse = radd_mul(sse, r[i], r[i]);
  }
  XLSCOM.SSE = sse;

  int m = 0;
  dw = sse != 0 ? dw_sum(r, opt.order + 1, n, opt.order, opt.gap, m) / sse : 0;

  if (opt.dump) {
    print_line("");
    print_line(" SSE=" + ed::G(sse, 20, 8) + " RVAR=" + ed::G(rvar, 20, 8));
    print_line("");
    print_line(" PIVOT ORDERING");
    print_values(k, 20, "", [&](int i) { return ed::I(pivot[i - 1], 4); });
    print_line("");
    print_line(" COEFFICIENTS");
    print_values(k, 10, " ", [&](int i) { return ed::G(b[i - 1], 12, 6); });
    print_line("");
    print_line(ed::I(n, 4) + " RESIDUALS");
    print_values(n, 10, " ", [&](int i) { return ed::G(r[i - 1], 12, 5); });
    print_line("");
    print_line(" R, EXCEPT THE DIAGONAL IS IN ALPHA");
    for (int i = 1; i <= k; ++i)
      print_values(k, 10, "", [&](int j) { return ed::G(A(i, j), 13, 5); });
    print_line("");
    print_line(" ALPHA");
    print_values(k, 10, " ", [&](int i) { return ed::G(alpha[i - 1], 12, 5); });
  }

  // (X'X)^-1 = P R^-1 R^-T P'.
  for (int i = 1; i <= k; ++i) A(i, i) = 1 / alpha[i - 1];
  for (int j = 2; j <= k; ++j)
    for (int kk = 1; kk < j; ++kk) {
      real t = 0;
      for (int l = kk; l < j; ++l) t = radd_mul(t, A(kk, l), A(l, j));
      A(kk, j) = rmul(-t, A(j, j));
    }
  for (int i = 1; i <= k; ++i)
    for (int j = i; j <= k; ++j) {
      real t = 0;
      for (int l = j; l <= k; ++l) t = radd_mul(t, A(i, l), A(j, l));
      A(i, j) = t;
    }
  // The pivoted diagonal goes through wk so that no element is overwritten
  // before it has moved.
  for (int i = 1; i <= k; ++i) wk[i - 1] = A(i, i);
  for (int i = 1; i <= k; ++i) A(pivot[i - 1], pivot[i - 1]) = wk[i - 1];
  for (int i = 1; i <= k; ++i)
    for (int j = i + 1; j <= k; ++j) {
      const int pi = pivot[i - 1], pj = pivot[j - 1];
      A(pi > pj ? pi : pj, pi > pj ? pj : pi) = A(i, j);
    }
}

int HHLSM(real* a, int n, int k, int kt, const real* y, real* r, bool& ok, real* w, real& dw,
          real* alpha, real* b, real* wk, int* pivot, real* covp, real* e, const hh_options& opt,
          real& sse) {
  trace_if("HHLSM");
  colmajor A{a, n};
  for (int j = k + 1; j <= kt; ++j)
    for (int i = 1; i <= n; ++i) A(i, j) = 0;
  // One column per difference that the statistic includes (the rule of
  // dw_sum), so that the quadratic form's weights always belong to the
  // statistic computed: whatever the gap's position and the number of
  // missing observations in it, the differences whose later observation
  // falls in gap+1..gap+order are left out and no other. The caller keeps
  // order within 1..n and gap at most n, so that order + 1 and gap + order
  // fit.
  int v = 0;
  if (opt.order >= 1)
    for (int j = opt.order + 1; j <= n && v < kt - k; ++j)
      if (j <= opt.gap || j > opt.gap + opt.order) {
        ++v;
        A(j - opt.order, k + v) = -1;
        A(j, k + v) = 1;
      }
  if (opt.dump) {
    print_line("");
    print_line(" DUMP OF" + ed::I(n, 3) + " BY" + ed::I(v, 3) + " F MATRIX");
    for (int i = 1; i <= n; ++i)
      print_values(v > 0 ? v : 0, 40, " ",
                   [&](int j) { return ed::I(static_cast<long>(A(i, k + j)), 2) + "."; });
  }
  // A copy of the regressors for the refinement of the solution.
  std::vector<real> x(a, a + static_cast<std::size_t>(n) * k);
  HHDCMP(n, k, kt, a, alpha, pivot, ok, r, w);
  if (!ok) return 0;
  for (int i = 0; i < n; ++i) r[i] = y[i];
  HHSOLV(n, k, a, alpha, pivot, r, b, w, dw, wk, opt, sse, hh_refinement{x.data(), y});
  long pos = 0;
  for (int i = 1; i <= k; ++i)
    for (int j = 1; j <= i; ++j) covp[pos++] = A(i, j);
  if (!opt.dwpvalue || n <= k) return 0;
  if (v < 1) {
    // No difference in the statistic: every weight of its form is 0.
    for (int i = 1; i <= n - k; ++i) w[i - 1] = 0;
    return 0;
  }
  const int nk = n - k;
  if (nk >= v) {
    // Every source lies after its destination, so a forward copy is safe.
    for (int j = 1; j <= v; ++j)
      for (int i = 1; i <= nk; ++i) A(i, j) = A(k + i, k + j);
    for (int i = v; i <= nk; ++i) w[i - 1] = 0;
  } else {
    std::vector<real> block(static_cast<std::size_t>(nk) * v);
    for (int j = 1; j <= v; ++j)
      for (int i = 1; i <= nk; ++i)
        block[static_cast<std::size_t>(j - 1) * nk + i - 1] = A(k + i, k + j);
    for (int j = 1; j <= v; ++j)
      for (int i = 1; i <= nk; ++i) A(j, i) = block[static_cast<std::size_t>(j - 1) * nk + i - 1];
  }
  const int rows = nk > v ? nk : v;
  const int cols = nk < v ? nk : v;
  const int status = SVDCMP(a, w, n, rows, cols, e);
  for (int i = cols + 1; i <= nk; ++i) w[i - 1] = 0;
  return status;
}

}  // namespace vk

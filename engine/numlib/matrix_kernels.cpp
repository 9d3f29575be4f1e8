// General matrix kernels: LU determinant, pivoted elimination rank, products
// with the missing-value rule, Gauss-Jordan inverse and layout copies.
#include "engine/numlib/matrix_kernels.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/large_pages.hpp"
#include "engine/core/real_arith.hpp"
#include "engine/core/real_format.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"

#if VK_HAVE_CBLAS
#include <cblas.h>
#endif
#if VK_HAVE_CBLAS && VK_QUAD
#include <bit>
#include <climits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <cstdlib>
#include <vector>
#endif

namespace vk {

namespace {

// Decimal scaling step of the determinant mantissas: keeps the product of
// thousands of pivots representable.
constexpr real scale_up = VK_R(1e15);
constexpr real scale_down = VK_R(1e-15);

inline real& at(real* a, int lda, int i, int j) {
  return a[static_cast<long>(j - 1) * lda + (i - 1)];
}
inline real at(const real* a, int lda, int i, int j) {
  return a[static_cast<long>(j - 1) * lda + (i - 1)];
}

// An infinite or NaN det stays as it is (scaling never brings it back).
void scale_det(real& det, int& e) {
  if (!vk::isfinite(det)) return;
  while (vk::fabs(det) > scale_up) {
    det *= scale_down;
    e += 15;
  }
  while (det != 0 && vk::fabs(det) < scale_down) {
    det *= scale_up;
    e -= 15;
  }
}

// det x pivot, det scaled. Only a product that would leave the normal
// range (a pivot beyond about 1e293, or below about 1e-293) takes the pivot
// into the scaling range first: an infinite det never scales back, and the
// scaling loop would not end; one below the normal range loses digits or
// becomes 0.
real times_pivot(real det, real pivot, int& e) {
  const real product = det * pivot;
  if (det == 0 || pivot == 0 || !vk::isfinite(det) || !vk::isfinite(pivot)) return product;
  const real size = vk::fabs(product);
  if (size >= machine().tiny && vk::isfinite(size)) return product;
  scale_det(pivot, e);
  return det * pivot;
}

}  // namespace

void LUDET(real* a, int n, int lda, real& mantissa, int& exponent) {
  if (n < 1) {
    mantissa = 1;
    exponent = 0;
    return;
  }
  if (n == 1) {
    mantissa = a[0];
    exponent = 0;
    return;
  }
  real det = 1;
  int e = 0;
  for (int k = 1; k < n; ++k) {
    int l = k;
    for (int i = k + 1; i <= n; ++i)
      if (vk::fabs(at(a, lda, i, k)) > vk::fabs(at(a, lda, l, k))) l = i;
    const real pivot = at(a, lda, l, k);
    if (pivot == 0) {
      mantissa = 0;
      exponent = 0;
      return;
    }
    scale_det(det, e);
    det = times_pivot(det, pivot, e);
    if (l != k) {
      det = -det;
      at(a, lda, l, k) = at(a, lda, k, k);
      at(a, lda, k, k) = pivot;
    }
    for (int i = k + 1; i <= n; ++i) at(a, lda, i, k) = -at(a, lda, i, k) / pivot;
    for (int j = k + 1; j <= n; ++j) {
      const real t = at(a, lda, l, j);
      if (l != k) {
        at(a, lda, l, j) = at(a, lda, k, j);
        at(a, lda, k, j) = t;
      }
      if (t != 0)
        for (int i = k + 1; i <= n; ++i) at(a, lda, i, j) += t * at(a, lda, i, k);
    }
  }
  const real last = at(a, lda, n, n);
  if (last == 0) {
    mantissa = 0;
    exponent = 0;
    return;
  }
  scale_det(det, e);
  mantissa = times_pivot(det, last, e);
  exponent = e;
}

int GAUSPV(real* a, int m, int ncol, int lda, real* p, real tol, int& r) {
  r = 0;
  for (int i = 1; i <= m; ++i) p[i - 1] = i;
  if (m < 1 || ncol < 1) return 0;
  auto row = [&](int l) { return static_cast<int>(p[l - 1]); };
  // The reference pivot size starts at the largest element of the matrix, so
  // that dependence is judged relative to the matrix's own scale; afterwards
  // it is the mean size of the accepted pivots.
  real h = 0;
  for (int j = 1; j <= ncol; ++j)
    for (int i = 1; i <= m; ++i) h = vk::max(h, vk::fabs(at(a, lda, i, j)));
  if (h == 0) return 0;
  int k = 1;
  real s = 0;
  for (int j = 1; j <= ncol; ++j) {
    int c = k;
    real big = vk::fabs(at(a, lda, row(k), j));
    for (int l = k + 1; l <= m; ++l) {
      const real v = vk::fabs(at(a, lda, row(l), j));
      if (v > big) {
        big = v;
        c = l;
      }
    }
    if (big / h <= tol) continue;
    const real tmp = p[c - 1];
    p[c - 1] = p[k - 1];
    p[k - 1] = tmp;
    ++r;
    if (k == m || j == ncol) break;
    const int q = row(k);
    const real piv = at(a, lda, q, j);
    for (int l = k + 1; l <= m; ++l) {
      const int pl = row(l);
      const real f = at(a, lda, pl, j) / piv;
      for (int i = j; i <= ncol; ++i) at(a, lda, pl, i) -= f * at(a, lda, q, i);
    }
    s += big;
    h = s / r;
    ++k;
  }
  return r;
}

void MTVEC(const real* a, const real* x, real* y, int n, int m) {
  for (int i = 1; i <= n; ++i) {
    const real* col = a + static_cast<long>(i - 1) * (m > 0 ? m : 0);
    real s0 = 0, s1 = 0;
    int j = 0;
    for (; j + 1 < m; j += 2) {
      s0 += col[j] * x[j];
      s1 += col[j + 1] * x[j + 1];
    }
    if (j < m) s0 += col[j] * x[j];
    y[i - 1] = s0 + s1;
  }
}

void AXPYZ(int n, real* z, real a, const real* x, const real* y) {
  if (n < 1) return;
  const int head = n % 4;
  for (int i = 0; i < head; ++i) z[i] = a * x[i] + y[i];
  for (int i = head; i < n; i += 4) {
    z[i] = a * x[i] + y[i];
    z[i + 1] = a * x[i + 1] + y[i + 1];
    z[i + 2] = a * x[i + 2] + y[i + 2];
    z[i + 3] = a * x[i + 3] + y[i + 3];
  }
}

void DGMULT(const real* a, const real* b, real* c, int m, int k, int n, int lda, int ldb, int ldc,
            int& missflag, const missing_rule& rule) {
  trace_if("DGMULT");
  const real miss = missing_value();
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= m; ++i) {
      real s = 0;
      int missing_terms = 0;
      for (int l = 1; l <= k; ++l) {
        const real x = at(a, lda, i, l);
        const real y = at(b, ldb, l, j);
        if (x == miss || y == miss) {
          missflag = -1;
          if (rule.skipmiss) {
            ++missing_terms;
            continue;  // the term counts as -0.0
          }
        }
        const real t = x * y;
        if (t == miss) continue;  // a product equal to the code counts as -0.0
        s += t;
      }
      if (rule.skipmiss && missing_terms == (k > 0 ? k : 0)) s = miss;
      at(c, ldc, i, j) = s;
    }
  }
  if (missflag != 0 && rule.warn && rule.skipmiss)
    print_line(" ...WARNING..MISSING OBSERVATIONS ON RIGHT SIDE SET TO ZERO");
}

void inversion_discontinued(int step, real magnitude) {
  print_line("");
  char head[32];
  std::snprintf(head, sizeof head, " STEP%5d  PIVOT =", step);
  print_line(std::string(head) + format_real(magnitude, 'G', 5, 12) + "  INVERSION DISCONTINUED");
}

void GJINV(int n, int lda, const real* a, real* pivots, int ldb, real* b, real& detmant,
           int& detexp, real& cond, int& missflag, const missing_rule& rule) {
  const real miss = missing_value();
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      const real v = at(a, lda, i, j);
      if (v == miss) {
        missflag = -1;
        if (rule.skipmiss) {
          print_line(" ...ERROR..CAN NOT INVERT MATRIX WITH MISSING VALUES");
          for (int jj = 1; jj <= n; ++jj)
            for (int ii = 1; ii <= n; ++ii) at(b, ldb, ii, jj) = miss;
          return;
        }
      }
      at(b, ldb, i, j) = v;
    }
  }
  auto fail = [&](int step, real magnitude) {
    if (rule.print) inversion_discontinued(step, magnitude);
    detmant = 0;
    detexp = 0;
    cond = 0;
  };
  if (n < 1) return;
  if (n == 1) {
    const real v = b[0];
    if (v == 0) {
      fail(1, 0);
      return;
    }
    b[0] = 1 / v;
    detmant = v;
    detexp = 0;
    cond = 1;
    return;
  }
  real s1 = 0, amax = 0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      const real v = at(b, ldb, i, j);
      s1 += v * v;
      amax = vk::max(amax, vk::fabs(v));
    }
  // A pivot at or below the rounding that n elimination steps can leave in
  // the matrix's largest element (n x epsilon x that element) is numerically
  // zero: the matrix is singular to working precision. The test is relative,
  // so a well-conditioned matrix of tiny elements still inverts.
  const real pivot_floor = static_cast<real>(n) * machine().epsilon * amax;
  real mant = 1;
  int e = 0;
  for (int k = 1; k <= n; ++k) {
    int p = k;
    real big = vk::fabs(at(b, ldb, k, k));
    for (int i = k + 1; i <= n; ++i) {
      const real v = vk::fabs(at(b, ldb, i, k));
      if (v > big) {
        big = v;
        p = i;
      }
    }
    pivots[k - 1] = p;
    if (!(big > pivot_floor)) {
      fail(k, big);
      return;
    }
    const real piv = at(b, ldb, p, k);
    mant *= piv;
    if (p != k) mant = -mant;
    if (vk::fabs(mant) >= scale_up) {
      mant *= scale_down;
      e += 15;
    }
    if (vk::fabs(mant) <= scale_down) {
      mant *= scale_up;
      e -= 15;
    }
    if (p != k)
      for (int j = 1; j <= n; ++j) {
        const real t = at(b, ldb, p, j);
        at(b, ldb, p, j) = at(b, ldb, k, j);
        at(b, ldb, k, j) = t;
      }
    const real r = 1 / piv;
    for (int i = 1; i <= n; ++i)
      if (i != k) at(b, ldb, i, k) *= -r;
    const real* colk = &at(b, ldb, 1, k);
    for (int j = 1; j <= n; ++j) {
      if (j == k) continue;
      real* colj = &at(b, ldb, 1, j);
      const real bkj = colj[k - 1];
      if (bkj == 0) continue;
      for (int i = 0; i < k - 1; ++i) colj[i] = radd_mul(colj[i], colk[i], bkj);
      for (int i = k; i < n; ++i) colj[i] = radd_mul(colj[i], colk[i], bkj);
    }
    for (int j = 1; j <= n; ++j)
      if (j != k) at(b, ldb, k, j) *= r;
    at(b, ldb, k, k) = r;
  }
  for (int k = n - 1; k >= 1; --k) {
    const int p = static_cast<int>(pivots[k - 1]);
    if (p == k) continue;
    for (int i = 1; i <= n; ++i) {
      const real t = at(b, ldb, i, k);
      at(b, ldb, i, k) = at(b, ldb, i, p);
      at(b, ldb, i, p) = t;
    }
  }
  real s2 = 0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) s2 += at(b, ldb, i, j) * at(b, ldb, i, j);
  detmant = mant;
  detexp = e;
  cond = vk::sqrt(s1) * vk::sqrt(s2) / n;
}

namespace {

// The state of a blocked Gauss-Jordan inversion of an n by n matrix b in
// place: the pivots, the determinant so far, and work space.
class gauss_jordan_blocks {
 public:
  gauss_jordan_blocks(int n, real* b, real* pivots, real pivot_floor)
      : n_(n), b_(b), pivots_(pivots), floor_(pivot_floor) {}

  // Runs the steps of columns k0 .. k1-1 on those columns alone; false,
  // with the step and the pivot's magnitude, at a pivot that is
  // numerically zero.
  bool factor(int k0, int k1, int& step, real& magnitude) {
    // Below this width the steps go one by one.
    constexpr int leaf = 32;
    if (k1 - k0 <= leaf) return steps(k0, k1, step, magnitude);
    const int mid = k0 + (k1 - k0) / 2;
    if (!factor(k0, mid, step, magnitude)) return false;
    apply(k0, mid, mid, k1, k1, k1);
    if (!factor(mid, k1, step, magnitude)) return false;
    apply(mid, k1, k0, mid, k1, k1);
    return true;
  }

  // The steps of columns k0 .. k1-1, done on those columns, applied to the
  // columns j0 .. j1-1 and j2 .. j3-1 (none of them in k0 .. k1-1). After
  // the steps the columns P of the panel hold their product T applied to
  // the unit columns of its positions, so that T x = x + (P - I) x_panel:
  // the rows outside the panel gain P_out x_panel, the panel's rows become
  // P_panel x_panel.
  void apply(int k0, int k1, int j0, int j1, int j2, int j3) {
    const int kb = k1 - k0, m = n_ - kb, w = (j1 - j0) + (j3 - j2);
    if (w == 0) return;
    auto column = [&](int o) { return o < j1 - j0 ? j0 + o : j2 + (o - (j1 - j0)); };
    outer_.resize(static_cast<std::size_t>(m) * kb);
    rows_.resize(static_cast<std::size_t>(kb) * w);
    for (int j = 0; j < kb; ++j) {
      const real* col = &at(0, k0 + j);
      real* out = &outer_[static_cast<std::size_t>(j) * m];
      std::copy(col, col + k0, out);
      std::copy(col + k1, col + n_, out + k0);
    }
    for (int o = 0; o < w; ++o) {
      const real* col = &at(k0, column(o));
      std::copy(col, col + kb, &rows_[static_cast<std::size_t>(o) * kb]);
    }
    update_.resize(static_cast<std::size_t>(m) * w);
    dense_product(outer_.data(), rows_.data(), update_.data(), m, kb, w);
    for (int o = 0; o < w; ++o) {
      real* col = &at(0, column(o));
      const real* u = &update_[static_cast<std::size_t>(o) * m];
      for (int i = 0; i < k0; ++i) col[i] = radd(col[i], u[i]);
      for (int i = k1; i < n_; ++i) col[i] = radd(col[i], u[i - kb]);
    }
    outer_.resize(static_cast<std::size_t>(kb) * kb);
    for (int j = 0; j < kb; ++j)
      std::copy(&at(k0, k0 + j), &at(k0, k0 + j) + kb, &outer_[static_cast<std::size_t>(j) * kb]);
    update_.resize(static_cast<std::size_t>(kb) * w);
    dense_product(outer_.data(), rows_.data(), update_.data(), kb, kb, w);
    for (int o = 0; o < w; ++o) {
      const real* u = &update_[static_cast<std::size_t>(o) * kb];
      std::copy(u, u + kb, &at(k0, column(o)));
    }
  }

  real mantissa = 1;
  int exponent = 0;

 private:
  real& at(int i, int j) { return b_[static_cast<std::int64_t>(j) * n_ + i]; }

  // GJINV's steps on the columns k0 .. k1-1; row swaps go across whole rows.
  bool steps(int k0, int k1, int& step, real& magnitude) {
    for (int k = k0; k < k1; ++k) {
      int p = k;
      real big = vk::fabs(at(k, k));
      for (int i = k + 1; i < n_; ++i) {
        const real v = vk::fabs(at(i, k));
        if (v > big) {
          big = v;
          p = i;
        }
      }
      pivots_[k] = p + 1;
      if (!(big > floor_)) {
        step = k + 1;
        magnitude = big;
        return false;
      }
      const real piv = at(p, k);
      mantissa *= piv;
      if (p != k) mantissa = -mantissa;
      if (vk::fabs(mantissa) >= scale_up) {
        mantissa *= scale_down;
        exponent += 15;
      }
      if (vk::fabs(mantissa) <= scale_down) {
        mantissa *= scale_up;
        exponent -= 15;
      }
      if (p != k)
        for (int j = 0; j < n_; ++j) std::swap(at(p, j), at(k, j));
      const real r = 1 / piv;
      real* colk = &at(0, k);
      for (int i = 0; i < n_; ++i)
        if (i != k) colk[i] = rmul(colk[i], -r);
      for (int j = k0; j < k1; ++j) {
        if (j == k) continue;
        real* colj = &at(0, j);
        const real bkj = colj[k];
        if (bkj != 0) {
          for (int i = 0; i < k; ++i) colj[i] = radd_mul(colj[i], colk[i], bkj);
          for (int i = k + 1; i < n_; ++i) colj[i] = radd_mul(colj[i], colk[i], bkj);
        }
        colj[k] = rmul(colj[k], r);
      }
      colk[k] = r;
    }
    return true;
  }

  int n_;
  real* b_;
  real* pivots_;
  real floor_;
  std::vector<real> outer_, rows_, update_;
};

}  // namespace

void blocked_gauss_jordan_inverse(int n, const real* a, real* pivots, real* b, real& detmant,
                                  int& detexp, real& cond, bool print) {
  // The panels whose steps reach all other columns at once; inside a panel
  // its halves go the same way, down to single steps.
  constexpr int panel = 128;
  if (n <= 64) {
    int missflag = 0;
    missing_rule rule;
    rule.print = print;
    GJINV(n, n, a, pivots, n, b, detmant, detexp, cond, missflag, rule);
    return;
  }
  const std::int64_t nn = static_cast<std::int64_t>(n) * n;
  real s1 = 0, amax = 0;
  for (std::int64_t x = 0; x < nn; ++x) {
    b[x] = a[x];
    s1 = radd_mul(s1, a[x], a[x]);
    amax = vk::max(amax, vk::fabs(a[x]));
  }
  gauss_jordan_blocks g(n, b, pivots, static_cast<real>(n) * machine().epsilon * amax);
  for (int k0 = 0; k0 < n; k0 += panel) {
    const int k1 = std::min(n, k0 + panel);
    int step = 0;
    real magnitude = 0;
    if (!g.factor(k0, k1, step, magnitude)) {
      if (print) inversion_discontinued(step, magnitude);
      detmant = 0;
      detexp = 0;
      cond = 0;
      return;
    }
    g.apply(k0, k1, 0, k0, k1, n);
  }
  auto column = [&](int j) { return b + static_cast<std::int64_t>(j) * n; };
  for (int k = n - 2; k >= 0; --k) {
    const int p = static_cast<int>(pivots[k]) - 1;
    if (p != k) std::swap_ranges(column(k), column(k) + n, column(p));
  }
  real s2 = 0;
  for (std::int64_t x = 0; x < nn; ++x) s2 = radd_mul(s2, b[x], b[x]);
  detmant = g.mantissa;
  detexp = g.exponent;
  cond = vk::sqrt(s1) * vk::sqrt(s2) / n;
}

void MACOPY(real* f, real* p, int n, int kind, int stride) {
  trace_if("MACOPY");
  long pos = 0;
  switch (kind) {
    case 2:
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) p[pos++] = at(f, n, i, j);
      break;
    case 3:
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) {
          const real v = p[pos++];
          at(f, n, i, j) = v;
          at(f, n, j, i) = v;
        }
      break;
    case 4:
      for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= i; ++j) at(f, n, i, j) = p[pos++];
        for (int j = i + 1; j <= n; ++j) at(f, n, i, j) = 0;
      }
      break;
    default:
      if (stride < 1) return;
      for (int i = 1; i <= n / stride; ++i) p[i - 1] = f[static_cast<long>(i - 1) * stride];
      break;
  }
}

void blocked_product(const real* a, const real* b, real* c, std::int64_t m, std::int64_t k,
                     std::int64_t n) {
  // Each element is the sum over l in ascending order of a(i,l) b(l,j), zero
  // terms of b left out, with the inline arithmetic (the same bits as the
  // plain operators). The loops are blocked so that a panel of A of
  // row_block by inner_block stays in the cache while every column of B
  // passes over it; the blocks of l are the outer loop, so every element
  // still takes its terms in ascending order of l.
  constexpr std::int64_t row_block = 64, inner_block = 128;
  for (std::int64_t j = 0; j < n; ++j) {
    real* cj = c + j * m;
    for (std::int64_t i = 0; i < m; ++i) cj[i] = 0;
  }
  for (std::int64_t l0 = 0; l0 < k; l0 += inner_block) {
    const std::int64_t l1 = std::min(k, l0 + inner_block);
    for (std::int64_t i0 = 0; i0 < m; i0 += row_block) {
      const std::int64_t i1 = std::min(m, i0 + row_block);
      for (std::int64_t j = 0; j < n; ++j) {
        real* cj = c + j * m;
        const real* bj = b + j * k;
        for (std::int64_t l = l0; l < l1; ++l) {
          const real blj = bj[l];
          if (blj == 0) continue;
          const real* al = a + l * m;
          for (std::int64_t i = i0; i < i1; ++i) cj[i] = radd_mul(cj[i], al[i], blj);
        }
      }
    }
  }
}

#if VK_HAVE_CBLAS && VK_QUAD

namespace {

// The binary128 product through binary64 BLAS. Every element of a row of A
// is cut, on the grid of the row's largest element, into `slices` pieces
// of `beta` bits held exactly as binary64 integers (the last piece rounded
// to nearest), and likewise every column of B. A product of two slice
// matrices sums integers below 2^53 over the inner dimension, so DGEMM
// forms it exactly; the pairs of one level s + t go into a 64-bit integer
// sum and the levels into a 192-bit fixed-point sum, which is rounded once
// to binary128. The pairs below the last level and the bits cut from the
// elements are left out: their bound, per element, is held against half a
// rounding unit times sum |a||b| (read from a single-precision product of
// the leading slices), and an element that fails goes to the plain sum.

using sliced_u64 = std::uint64_t;
using sliced_u128 = unsigned __int128;

constexpr int sliced_bias = 16383;
// Elements with exponents beyond this go to the plain kernel, so that no
// scaled sum leaves the normal range of binary128.
constexpr int sliced_exponent_limit = 4000;
// Bits of the elements kept relative to the largest of their row or column.
constexpr int sliced_kept_bits = 124;
constexpr int sliced_no_exponent = INT_MIN / 2;

struct sliced_plan {
  int beta = 0;
  int slices = 0;
  // Whether the pairs of one level go through one product over k times
  // the pair count, rather than one product a pair.
  bool fused = false;
};

sliced_plan plan_of(std::int64_t k) {
  auto bits_of = [](std::int64_t terms) {
    int log2k = 0;
    while ((std::int64_t{1} << log2k) < terms) ++log2k;
    return std::min(26, (53 - log2k) / 2);
  };
  sliced_plan p;
  p.beta = bits_of(k);
  p.slices = (sliced_kept_bits + p.beta - 1) / p.beta;
  // A level sums at most `slices` pairs: when the slices of the narrower
  // grid that sums k slices times as many terms exactly are no more, a
  // level takes one product of that length (a short inner dimension
  // otherwise leaves each product too thin to pay).
  const int beta = bits_of(k * p.slices);
  if ((sliced_kept_bits + beta - 1) / beta == p.slices) {
    p.beta = beta;
    p.fused = true;
  }
  return p;
}

// Unbiased exponent of x (|x| in [2^e, 2^(e+1))), sliced_no_exponent for a
// zero; false for a value the slices do not take (infinite, NaN,
// subnormal or beyond the exponent limit).
inline bool sliced_exponent(real x, int& e) {
  const sliced_u128 bits = std::bit_cast<sliced_u128>(x);
  const int biased = static_cast<int>(bits >> 112) & 0x7fff;
  if (biased == 0) {
    e = sliced_no_exponent;
    return (bits << 1) == 0;
  }
  e = biased - sliced_bias;
  return biased != 0x7fff && e >= -sliced_exponent_limit && e <= sliced_exponent_limit;
}

inline sliced_u128 shifted(sliced_u128 v, int by) {
  if (by >= 0) return by >= 128 ? 0 : v << by;
  return by <= -128 ? 0 : v >> -by;
}

// The slices of x on the grid 2^grid (|x| < 2^grid): slice s (1-based) is
// the integer of bits grid - s beta .. grid - (s-1) beta - 1 of |x| with the
// sign of x; the last one is rounded to nearest by the next bit.
inline void split_entry(real x, int grid, const sliced_plan& p, double* out, std::int64_t stride,
                        float& leading) {
  const sliced_u128 bits = std::bit_cast<sliced_u128>(x);
  const int biased = static_cast<int>(bits >> 112) & 0x7fff;
  if (biased == 0) {
    for (int s = 0; s < p.slices; ++s) out[s * stride] = 0;
    leading = 0;
    return;
  }
  const bool negative = (bits >> 127) != 0;
  const sliced_u128 mant = (bits & ((sliced_u128{1} << 112) - 1)) | (sliced_u128{1} << 112);
  const int base = biased - sliced_bias - 112 - grid;
  const sliced_u128 mask = (sliced_u128{1} << p.beta) - 1;
  for (int s = 1; s <= p.slices; ++s) {
    const int by = base + s * p.beta;
    sliced_u128 piece = shifted(mant, by) & mask;
    if (s == p.slices) piece += shifted(mant, by + 1) & 1;
    const double v = static_cast<double>(static_cast<sliced_u64>(piece));
    out[(s - 1) * stride] = negative ? -v : v;
    if (s == 1) leading = static_cast<float>(v);
  }
}

// A signed 192-bit fixed-point sum: three two's-complement words, low first.
struct wide_sum {
  sliced_u64 w[3];
};

// sum = sum 2^beta + d, 0 < beta < 64.
inline void wide_shift_add(wide_sum& sum, int beta, std::int64_t d) {
  sum.w[2] = (sum.w[2] << beta) | (sum.w[1] >> (64 - beta));
  sum.w[1] = (sum.w[1] << beta) | (sum.w[0] >> (64 - beta));
  sum.w[0] <<= beta;
  const sliced_u64 ext = d < 0 ? ~sliced_u64{0} : 0;
  const sliced_u128 low = static_cast<sliced_u128>(sum.w[0]) + static_cast<sliced_u64>(d);
  sum.w[0] = static_cast<sliced_u64>(low);
  const sliced_u128 mid =
      static_cast<sliced_u128>(sum.w[1]) + ext + static_cast<sliced_u64>(low >> 64);
  sum.w[1] = static_cast<sliced_u64>(mid);
  sum.w[2] += ext + static_cast<sliced_u64>(mid >> 64);
}

inline bool wide_bit(const sliced_u64* m, int q) { return ((m[q / 64] >> (q % 64)) & 1) != 0; }

// Whether any of the bits 0 .. q-1 is set.
inline bool wide_any_below(const sliced_u64* m, int q) {
  for (int w = 0; w < 3; ++w) {
    if (q <= 64 * w) return false;
    const sliced_u64 part = q >= 64 * (w + 1) ? m[w] : m[w] & ((sliced_u64{1} << (q - 64 * w)) - 1);
    if (part != 0) return true;
  }
  return false;
}

// The sum times 2^scale rounded to nearest-even binary128; the scale keeps
// the result in the normal range.
inline real wide_to_real(const wide_sum& sum, int scale) {
  sliced_u64 m[3] = {sum.w[0], sum.w[1], sum.w[2]};
  const bool negative = (m[2] >> 63) != 0;
  if (negative) {
    m[0] = ~m[0];
    m[1] = ~m[1];
    m[2] = ~m[2];
    if (++m[0] == 0 && ++m[1] == 0) ++m[2];
  }
  int top;
  if (m[2] != 0)
    top = 128 + 63 - std::countl_zero(m[2]);
  else if (m[1] != 0)
    top = 64 + 63 - std::countl_zero(m[1]);
  else if (m[0] != 0)
    top = 63 - std::countl_zero(m[0]);
  else
    return 0;
  const int drop = top - 112;
  sliced_u128 mant;
  if (drop <= 0) {
    mant = ((static_cast<sliced_u128>(m[1]) << 64) | m[0]) << -drop;
  } else {
    if (drop < 64)
      mant = (((static_cast<sliced_u128>(m[1]) << 64) | m[0]) >> drop) |
             (static_cast<sliced_u128>(m[2]) << (128 - drop));
    else
      mant = ((static_cast<sliced_u128>(m[2]) << 64) | m[1]) >> (drop - 64);
    mant &= (sliced_u128{1} << 113) - 1;
    if (wide_bit(m, drop - 1) && (wide_any_below(m, drop - 1) || (mant & 1) != 0)) {
      ++mant;
      if (mant >> 113 != 0) {
        mant >>= 1;
        ++top;
      }
    }
  }
  const auto biased = static_cast<sliced_u128>(top + scale + sliced_bias);
  const sliced_u128 bits = (static_cast<sliced_u128>(negative) << 127) | (biased << 112) |
                           (mant & ((sliced_u128{1} << 112) - 1));
  return std::bit_cast<real>(bits);
}

// Work space of the sliced product, uninitialised, in pages of 2 MiB where
// the system grants them: the arrays run to hundreds of megabytes, and
// touching them page by page in small pages costs more than the products.
// The space of a product is kept for the next one on the same thread when
// it is at most sliced_kept_bytes, since the pages of fresh space are
// cleared by the system on first touch, which costs more than a small
// product itself.
constexpr std::size_t sliced_kept_bytes = std::size_t{64} << 20;

class sliced_space {
 public:
  // Space for `bytes`, or null.
  static char* take(std::size_t bytes) {
    sliced_space& s = mine();
    if (bytes > s.size_) {
      std::free(s.data_);
      s.data_ = static_cast<char*>(allocate_large_pages(bytes));
      s.size_ = s.data_ != nullptr ? bytes : 0;
    }
    return s.data_;
  }
  // Gives up space above the kept size once a product is done.
  static void trim() {
    sliced_space& s = mine();
    if (s.size_ > sliced_kept_bytes) {
      std::free(s.data_);
      s.data_ = nullptr;
      s.size_ = 0;
    }
  }
  ~sliced_space() { std::free(data_); }

 private:
  static sliced_space& mine() {
    thread_local sliced_space s;
    return s;
  }
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// One array of the work space, carved at `offset` bytes (advanced past it,
// to a multiple of 64) from the space at `base`.
template <class T>
class sliced_buffer {
 public:
  sliced_buffer(char* base, std::size_t& offset, std::int64_t count) {
    data_ = base == nullptr ? nullptr : reinterpret_cast<T*>(base + offset);
    offset += (static_cast<std::size_t>(count) * sizeof(T) + 63) / 64 * 64;
  }
  explicit operator bool() const { return data_ != nullptr; }
  T* data() const { return data_; }
  T& operator[](std::int64_t i) const { return data_[i]; }

 private:
  T* data_ = nullptr;
};

// Row exponents of A (m by k) or column exponents of B (k by n, rows
// false): the grid exponent (largest exponent + 1), or sliced_no_exponent
// for a line of zeros; false when an element is not taken.
bool line_grids(const real* x, std::int64_t rows, std::int64_t cols, bool by_rows,
                std::vector<int>& grid) {
  grid.assign(static_cast<std::size_t>(by_rows ? rows : cols), sliced_no_exponent);
  for (std::int64_t j = 0; j < cols; ++j)
    for (std::int64_t i = 0; i < rows; ++i) {
      int e = 0;
      if (!sliced_exponent(x[j * rows + i], e)) return false;
      int& g = grid[static_cast<std::size_t>(by_rows ? i : j)];
      if (e != sliced_no_exponent) g = std::max(g, e + 1);
    }
  return true;
}

}  // namespace

bool sliced_product(const real* a, const real* b, real* c, std::int64_t m, std::int64_t k,
                    std::int64_t n) {
  if (m < 1 || n < 1 || k < 1 || m > INT_MAX || n > INT_MAX || k > (std::int64_t{1} << 20))
    return false;
  std::vector<int> row_grid, col_grid;
  if (!line_grids(a, m, k, true, row_grid) || !line_grids(b, k, n, false, col_grid)) return false;
  const sliced_plan p = plan_of(k);
  // A is cut once; B and C go by blocks of columns, so that the work space
  // of B's slices and of the sums is reused rather than fresh for all of C.
  constexpr std::int64_t block_cols = 128;
  const std::int64_t nb = std::min(n, block_cols);
  const std::int64_t sa = m * k, sb = k * nb, sc = m * nb;
  // Slice t of B element (l, j) of a block: in the plain layout slice
  // matrices one after another, in the fused one the slices of a column
  // stacked last to first, so that the slices a level pairs with A's first
  // ones are one matrix of leading dimension k slices.
  const std::int64_t ldb_fused = k * p.slices;
  auto b_at = [&](int t, std::int64_t l, std::int64_t j) {
    return p.fused ? j * ldb_fused + (p.slices - t) * k + l : (t - 1) * sb + j * k + l;
  };
  // The arrays' sizes in bytes, each rounded up to 64, then the arrays.
  const std::size_t bytes = 64 * (static_cast<std::size_t>((sa + sb) * p.slices + sc) * 8 / 64 +
                                  static_cast<std::size_t>(sa + sb + sc) * 4 / 64 +
                                  static_cast<std::size_t>(sc) * (8 + sizeof(wide_sum)) / 64 + 16);
  char* space = sliced_space::take(bytes);
  if (space == nullptr) return false;
  struct trim_after {
    ~trim_after() { sliced_space::trim(); }
  } trim;
  std::size_t offset = 0;
  const sliced_buffer<double> as(space, offset, sa * p.slices), bs(space, offset, sb * p.slices),
      pair(space, offset, sc);
  const sliced_buffer<float> la(space, offset, sa), lb(space, offset, sb), lc(space, offset, sc);
  const sliced_buffer<std::int64_t> level(space, offset, sc);
  const sliced_buffer<wide_sum> sum(space, offset, sc);
  for (std::int64_t l = 0; l < k; ++l)
    for (std::int64_t i = 0; i < m; ++i) {
      const std::int64_t at_il = l * m + i;
      split_entry(a[at_il], row_grid[static_cast<std::size_t>(i)], p, &as[at_il], sa, la[at_il]);
      la[at_il] = std::fabs(la[at_il]);
    }
  // The terms left out are below (slices + 1) k 2^(grid_i + grid_j -
  // slices beta); the element keeps them when that is at most half a unit
  // of binary128 (2^-113) times sum |a||b|, whose float estimate is a lower
  // bound within (k + 2) 2^-24 of itself (the sums and the rounded slices).
  const double float_loss = 1 - static_cast<double>(k + 2) * 0x1p-23;
  const double bound =
      std::ldexp(static_cast<double>((p.slices + 1) * k), 114 + 2 * p.beta - p.slices * p.beta);
  const int fixed_scale = -(p.slices + 1) * p.beta;
  const int mi = static_cast<int>(m), ki = static_cast<int>(k);
  for (std::int64_t j0 = 0; j0 < n; j0 += nb) {
    const std::int64_t w = std::min(nb, n - j0), cw = m * w;
    for (std::int64_t j = 0; j < w; ++j)
      for (std::int64_t l = 0; l < k; ++l) {
        const std::int64_t at_lj = j * k + l;
        split_entry(b[(j0 + j) * k + l], col_grid[static_cast<std::size_t>(j0 + j)], p,
                    &bs[b_at(1, l, j)], b_at(2, l, j) - b_at(1, l, j), lb[at_lj]);
        lb[at_lj] = std::fabs(lb[at_lj]);
      }
    const int wi = static_cast<int>(w);
    // sum |a||b| of the leading slices, at the scale 2^(grid_i + grid_j - 2 beta).
    cblas_sgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, mi, wi, ki, 1.0F, la.data(), mi,
                lb.data(), ki, 0.0F, lc.data(), mi);
    for (int lv = 2; lv <= p.slices + 1; ++lv) {
      if (p.fused) {
        // A's slices 1 .. lv-1 side by side times B's slices lv-1 .. 1,
        // the level's sum straight into the fixed-point sums.
        const int kl = ki * (lv - 1);
        cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, mi, wi, kl, 1.0, as.data(), mi,
                    &bs[b_at(lv - 1, 0, 0)], static_cast<int>(ldb_fused), 0.0, pair.data(), mi);
        if (lv == 2) {
          for (std::int64_t x = 0; x < cw; ++x) {
            const auto d = static_cast<std::int64_t>(pair[x]);
            const sliced_u64 ext = d < 0 ? ~sliced_u64{0} : 0;
            sum[x] = wide_sum{{static_cast<sliced_u64>(d), ext, ext}};
          }
        } else {
          for (std::int64_t x = 0; x < cw; ++x)
            wide_shift_add(sum[x], p.beta, static_cast<std::int64_t>(pair[x]));
        }
        continue;
      }
      for (int s = 1; s < lv && !p.fused; ++s) {
        const int t = lv - s;
        if (s > p.slices || t > p.slices) continue;
        cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, mi, wi, ki, 1.0, &as[(s - 1) * sa],
                    mi, &bs[b_at(t, 0, 0)], ki, 0.0, pair.data(), mi);
        if (s == 1) {
          for (std::int64_t x = 0; x < cw; ++x) level[x] = static_cast<std::int64_t>(pair[x]);
        } else {
          for (std::int64_t x = 0; x < cw; ++x) level[x] += static_cast<std::int64_t>(pair[x]);
        }
      }
      if (lv == 2) {
        for (std::int64_t x = 0; x < cw; ++x) {
          const std::int64_t d = level[x];
          const sliced_u64 ext = d < 0 ? ~sliced_u64{0} : 0;
          sum[x] = wide_sum{{static_cast<sliced_u64>(d), ext, ext}};
        }
      } else {
        for (std::int64_t x = 0; x < cw; ++x) wide_shift_add(sum[x], p.beta, level[x]);
      }
    }
    for (std::int64_t jj = 0; jj < w; ++jj) {
      const std::int64_t j = j0 + jj;
      const int gj = col_grid[static_cast<std::size_t>(j)];
      for (std::int64_t i = 0; i < m; ++i) {
        const std::int64_t x = jj * m + i;
        const int gi = row_grid[static_cast<std::size_t>(i)];
        real& out = c[j * m + i];
        if (gi == sliced_no_exponent || gj == sliced_no_exponent) {
          out = 0;  // a zero row or column: every term is zero
          continue;
        }
        if (static_cast<double>(lc[x]) * float_loss >= bound) {
          out = wide_to_real(sum[x], fixed_scale + gi + gj);
          continue;
        }
        real s = 0;
        for (std::int64_t l = 0; l < k; ++l) {
          const real blj = b[j * k + l];
          if (rdiffer(blj, 0)) s = radd_mul(s, a[l * m + i], blj);
        }
        out = s;
      }
    }
  }
  return true;
}

void sliced_matrix::freed::operator()(void* p) const { std::free(p); }

namespace {

// The slices of sliced_matrix: 21 bits each, integers held exactly in
// single precision, six of them (126 bits); a product of two is below
// 2^42 and the pairs of one level summed over sliced_chunk columns stay
// below 2^53, so binary64 sums them exactly.
constexpr int sliced_vector_beta = 21, sliced_vector_slices = 6;
constexpr std::int64_t sliced_chunk = 256;

// Row i's pair sums over columns [l0, l1) added to level (lv - 2 for
// level lv = s + t), and sum |a_1| |x_1| to lead: a holds the row's slices
// (slice s at a + (s - 1) * stride), xs the vector's (slice t at xs + (t -
// 1) * cols).
inline void sliced_row_chunk(const float* a, std::int64_t stride, const double* xs,
                             std::int64_t cols, std::int64_t l0, std::int64_t l1,
                             std::int64_t* level, double& lead) {
  constexpr int sl = sliced_vector_slices;
#if defined(__SSE2__)
  static_assert(sl == 6, "the kernel below is written out for six slices");
  __m128d acc2 = _mm_setzero_pd(), acc3 = acc2, acc4 = acc2, acc5 = acc2, acc6 = acc2, acc7 = acc2,
          lacc = acc2;
  const __m128d sign = _mm_set1_pd(-0.0);
  auto slice_pair = [&](int q, std::int64_t l) {
    double pair_bits;
    std::memcpy(&pair_bits, a + q * stride + l, sizeof pair_bits);
    return _mm_cvtps_pd(_mm_castpd_ps(_mm_set_sd(pair_bits)));
  };
  auto mul = [](__m128d u, __m128d v) { return _mm_mul_pd(u, v); };
  auto add = [](__m128d u, __m128d v) { return _mm_add_pd(u, v); };
  std::int64_t l = l0;
  for (; l + 2 <= l1; l += 2) {
    const __m128d a0 = slice_pair(0, l), a1 = slice_pair(1, l), a2 = slice_pair(2, l),
                  a3 = slice_pair(3, l), a4 = slice_pair(4, l), a5 = slice_pair(5, l);
    const __m128d x0 = _mm_loadu_pd(xs + l), x1 = _mm_loadu_pd(xs + cols + l),
                  x2 = _mm_loadu_pd(xs + 2 * cols + l), x3 = _mm_loadu_pd(xs + 3 * cols + l),
                  x4 = _mm_loadu_pd(xs + 4 * cols + l), x5 = _mm_loadu_pd(xs + 5 * cols + l);
    // The pairs of each level summed as a tree, so that no long chain of
    // dependent additions holds the loop up (every sum is exact).
    acc2 = add(acc2, mul(a0, x0));
    acc3 = add(acc3, add(mul(a0, x1), mul(a1, x0)));
    acc4 = add(acc4, add(add(mul(a0, x2), mul(a1, x1)), mul(a2, x0)));
    acc5 = add(acc5, add(add(mul(a0, x3), mul(a1, x2)), add(mul(a2, x1), mul(a3, x0))));
    acc6 = add(acc6,
               add(add(add(mul(a0, x4), mul(a1, x3)), add(mul(a2, x2), mul(a3, x1))), mul(a4, x0)));
    acc7 = add(acc7, add(add(add(mul(a0, x5), mul(a1, x4)), add(mul(a2, x3), mul(a3, x2))),
                         add(mul(a4, x1), mul(a5, x0))));
    lacc = add(lacc, mul(_mm_andnot_pd(sign, a0), _mm_andnot_pd(sign, x0)));
  }
  const __m128d acc[sl] = {acc2, acc3, acc4, acc5, acc6, acc7};
  double part[sl], tail_lead = 0;
  for (int q = 0; q < sl; ++q) part[q] = 0;
  for (; l < l1; ++l) {
    for (int lv = 2; lv <= sl + 1; ++lv)
      for (int s = 1; s < lv; ++s)
        part[lv - 2] += static_cast<double>(a[(s - 1) * stride + l]) * xs[(lv - s - 1) * cols + l];
    tail_lead += std::fabs(static_cast<double>(a[l]) * xs[l]);
  }
  for (int q = 0; q < sl; ++q) {
    double lanes[2];
    _mm_storeu_pd(lanes, acc[q]);
    level[q] += static_cast<std::int64_t>(lanes[0] + lanes[1]) + static_cast<std::int64_t>(part[q]);
  }
  double leads[2];
  _mm_storeu_pd(leads, lacc);
  lead += leads[0] + leads[1] + tail_lead;
#else
  double part[sl] = {0, 0, 0, 0, 0, 0};
  for (std::int64_t l = l0; l < l1; ++l) {
    for (int lv = 2; lv <= sl + 1; ++lv)
      for (int s = 1; s < lv; ++s)
        part[lv - 2] += static_cast<double>(a[(s - 1) * stride + l]) * xs[(lv - s - 1) * cols + l];
    lead += std::fabs(static_cast<double>(a[l]) * xs[l]);
  }
  for (int q = 0; q < sl; ++q) level[q] += static_cast<std::int64_t>(part[q]);
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VK_SLICED_AVX2 1
// sliced_row_chunk with four columns a step and fused multiply-adds (exact
// here: every product and sum is an integer below 2^53), for processors
// that have them.
__attribute__((target("avx2,fma"))) void sliced_row_chunk_avx2(const float* a, std::int64_t stride,
                                                               const double* xs, std::int64_t cols,
                                                               std::int64_t l0, std::int64_t l1,
                                                               std::int64_t* level, double& lead) {
  constexpr int sl = sliced_vector_slices;
  __m256d acc2 = _mm256_setzero_pd(), acc3 = acc2, acc4 = acc2, acc5 = acc2, acc6 = acc2,
          acc7 = acc2, lacc = acc2;
  const __m256d sign = _mm256_set1_pd(-0.0);
  std::int64_t l = l0;
  for (; l + 4 <= l1; l += 4) {
    // Written out: a lambda would not take the function's target.
    const __m256d a0 = _mm256_cvtps_pd(_mm_loadu_ps(a + l)),
                  a1 = _mm256_cvtps_pd(_mm_loadu_ps(a + stride + l)),
                  a2 = _mm256_cvtps_pd(_mm_loadu_ps(a + 2 * stride + l)),
                  a3 = _mm256_cvtps_pd(_mm_loadu_ps(a + 3 * stride + l)),
                  a4 = _mm256_cvtps_pd(_mm_loadu_ps(a + 4 * stride + l)),
                  a5 = _mm256_cvtps_pd(_mm_loadu_ps(a + 5 * stride + l));
    const __m256d x0 = _mm256_loadu_pd(xs + l), x1 = _mm256_loadu_pd(xs + cols + l),
                  x2 = _mm256_loadu_pd(xs + 2 * cols + l), x3 = _mm256_loadu_pd(xs + 3 * cols + l),
                  x4 = _mm256_loadu_pd(xs + 4 * cols + l), x5 = _mm256_loadu_pd(xs + 5 * cols + l);
    acc2 = _mm256_fmadd_pd(a0, x0, acc2);
    acc3 = _mm256_add_pd(acc3, _mm256_fmadd_pd(a0, x1, _mm256_mul_pd(a1, x0)));
    acc4 = _mm256_add_pd(acc4,
                         _mm256_fmadd_pd(a0, x2, _mm256_fmadd_pd(a1, x1, _mm256_mul_pd(a2, x0))));
    acc5 = _mm256_add_pd(acc5, _mm256_add_pd(_mm256_fmadd_pd(a0, x3, _mm256_mul_pd(a1, x2)),
                                             _mm256_fmadd_pd(a2, x1, _mm256_mul_pd(a3, x0))));
    acc6 = _mm256_add_pd(
        acc6, _mm256_add_pd(_mm256_fmadd_pd(a0, x4, _mm256_fmadd_pd(a1, x3, _mm256_mul_pd(a2, x2))),
                            _mm256_fmadd_pd(a3, x1, _mm256_mul_pd(a4, x0))));
    acc7 = _mm256_add_pd(
        acc7,
        _mm256_add_pd(_mm256_fmadd_pd(a0, x5, _mm256_fmadd_pd(a1, x4, _mm256_mul_pd(a2, x3))),
                      _mm256_fmadd_pd(a3, x2, _mm256_fmadd_pd(a4, x1, _mm256_mul_pd(a5, x0)))));
    lacc = _mm256_fmadd_pd(_mm256_andnot_pd(sign, a0), _mm256_andnot_pd(sign, x0), lacc);
  }
  double part[sl] = {0, 0, 0, 0, 0, 0}, tail_lead = 0;
  for (; l < l1; ++l) {
    for (int lv = 2; lv <= sl + 1; ++lv)
      for (int s = 1; s < lv; ++s)
        part[lv - 2] += static_cast<double>(a[(s - 1) * stride + l]) * xs[(lv - s - 1) * cols + l];
    tail_lead += std::fabs(static_cast<double>(a[l]) * xs[l]);
  }
  const __m256d acc[sl] = {acc2, acc3, acc4, acc5, acc6, acc7};
  double lanes[4];
  for (int q = 0; q < sl; ++q) {
    _mm256_storeu_pd(lanes, acc[q]);
    level[q] += static_cast<std::int64_t>((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) +
                static_cast<std::int64_t>(part[q]);
  }
  _mm256_storeu_pd(lanes, lacc);
  lead += lanes[0] + lanes[1] + lanes[2] + lanes[3] + tail_lead;
}
#else
#define VK_SLICED_AVX2 0
#endif

// split_entry's slices for sliced_matrix, as single-precision values: the
// bits of |x| from the grid's top down, in a 128-bit window whose top bit
// is the grid's (bits below its second one never reach a slice or the
// rounding bit), cut at fixed places.
inline void split_vector_entry(real x, int grid, float* out, std::int64_t stride) {
  constexpr int beta = sliced_vector_beta;
  const sliced_u128 bits = std::bit_cast<sliced_u128>(x);
  const int biased = static_cast<int>(bits >> 112) & 0x7fff;
  if (biased == 0) {
    for (int s = 0; s < sliced_vector_slices; ++s) out[s * stride] = 0;
    return;
  }
  const bool negative = (bits >> 127) != 0;
  const sliced_u128 mant = (bits & ((sliced_u128{1} << 112) - 1)) | (sliced_u128{1} << 112);
  const int below = grid - 1 - (biased - sliced_bias);  // the leading bit's distance from the top
  const sliced_u128 window = shifted(mant, 15 - below);
  constexpr std::uint32_t mask = (std::uint32_t{1} << beta) - 1;
  for (int s = 1; s <= sliced_vector_slices; ++s) {
    std::uint32_t piece = static_cast<std::uint32_t>(window >> (128 - s * beta)) & mask;
    if (s == sliced_vector_slices) piece += static_cast<std::uint32_t>(window >> 1) & 1;
    const auto v = static_cast<float>(static_cast<std::int32_t>(piece));
    out[(s - 1) * stride] = negative ? -v : v;
  }
}

}  // namespace

bool sliced_matrix::cut(const real* a, std::int64_t m, std::int64_t k, std::int64_t lda) {
  a_ = nullptr;
  if (m < 1 || k < 1 || m > INT_MAX || k > (std::int64_t{1} << 20) || lda < m) return false;
  grid_.assign(static_cast<std::size_t>(m), sliced_no_exponent);
  for (std::int64_t j = 0; j < k; ++j)
    for (std::int64_t i = 0; i < m; ++i) {
      int e = 0;
      if (!sliced_exponent(a[j * lda + i], e)) return false;
      int& g = grid_[static_cast<std::size_t>(i)];
      if (e != sliced_no_exponent) g = std::max(g, e + 1);
    }
  const std::int64_t mk = m * k;
  const std::size_t bytes = static_cast<std::size_t>(mk) * 4 * sliced_vector_slices + 64;
  if (bytes > space_bytes_) {
    space_.reset(static_cast<char*>(allocate_large_pages(bytes)));
    space_bytes_ = space_ ? bytes : 0;
    if (!space_) return false;
  }
  cut_ = reinterpret_cast<float*>(space_.get());
  // By rows (slice s of element (i, l) at (s - 1) m k + i k + l), taken
  // tile by tile so that both the columns read and the rows written stay
  // in the cache.
  constexpr std::int64_t tile = 32;
  for (std::int64_t i0 = 0; i0 < m; i0 += tile)
    for (std::int64_t l0 = 0; l0 < k; l0 += tile)
      for (std::int64_t l = l0; l < std::min(k, l0 + tile); ++l)
        for (std::int64_t i = i0; i < std::min(m, i0 + tile); ++i)
          split_vector_entry(a[l * lda + i], grid_[static_cast<std::size_t>(i)], &cut_[i * k + l],
                             mk);
  a_ = a;
  m_ = m;
  k_ = k;
  lda_ = lda;
  return true;
}

void sliced_matrix::multiply(std::int64_t r0, std::int64_t rows, std::int64_t c0, std::int64_t cols,
                             const real* x, real* y) {
  if (rows < 1) return;
  auto plain = [&](std::int64_t i) {
    real s = 0;
    const real* ai = a_ + c0 * lda_ + r0 + i;
    for (std::int64_t l = 0; l < cols; ++l)
      if (rdiffer(x[l], 0)) s = radd_mul(s, ai[l * lda_], x[l]);
    return s;
  };
  int gx = sliced_no_exponent;
  bool taken =
      a_ != nullptr && cols >= 1 && r0 >= 0 && c0 >= 0 && r0 + rows <= m_ && c0 + cols <= k_;
  for (std::int64_t l = 0; l < cols && taken; ++l) {
    int e = 0;
    taken = sliced_exponent(x[l], e);
    if (e != sliced_no_exponent) gx = std::max(gx, e + 1);
  }
  if (!taken) {
    for (std::int64_t i = 0; i < rows; ++i) y[i] = a_ != nullptr && cols >= 1 ? plain(i) : 0;
    return;
  }
  if (gx == sliced_no_exponent) {
    std::fill(y, y + rows, VK_R(0.0));
    return;
  }
  sliced_plan p;
  p.beta = sliced_vector_beta;
  p.slices = sliced_vector_slices;
  constexpr int sl = sliced_vector_slices, beta = sliced_vector_beta;
  xs_.resize(static_cast<std::size_t>(cols * sl));
  for (std::int64_t l = 0; l < cols; ++l) {
    float lead = 0;
    split_entry(x[l], gx, p, &xs_[static_cast<std::size_t>(l)], cols, lead);
  }
  const std::int64_t mk = m_ * k_;
  // The terms left out are below (slices + 1) cols 2^(grid_i + grid_x -
  // slices beta); a row keeps its sliced sum when that is at most half a
  // unit (2^-113) of sum |a||x|, read (low) from the leading slices.
  const double float_loss = 1 - static_cast<double>(cols + 2) * 0x1p-23;
  const double bound = std::ldexp(static_cast<double>((sl + 1) * cols), 114 + 2 * beta - sl * beta);
  const int fixed_scale = -(sl + 1) * beta;
#if VK_SLICED_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
  for (std::int64_t i = 0; i < rows; ++i) {
    const int gi = grid_[static_cast<std::size_t>(r0 + i)];
    if (gi == sliced_no_exponent) {
      y[i] = 0;
      continue;
    }
    const float* row = cut_ + (r0 + i) * k_ + c0;
    std::int64_t level[sl] = {0, 0, 0, 0, 0, 0};
    double lead = 0;
    for (std::int64_t l0 = 0; l0 < cols; l0 += sliced_chunk) {
      const std::int64_t l1 = std::min(cols, l0 + sliced_chunk);
#if VK_SLICED_AVX2
      if (avx2) {
        sliced_row_chunk_avx2(row, mk, xs_.data(), cols, l0, l1, level, lead);
        continue;
      }
#endif
      sliced_row_chunk(row, mk, xs_.data(), cols, l0, l1, level, lead);
    }
    if (!(lead * float_loss >= bound)) {
      y[i] = plain(i);
      continue;
    }
    wide_sum sum{};
    for (int lv = 2; lv <= sl + 1; ++lv) {
      if (lv == 2) {
        const sliced_u64 ext = level[0] < 0 ? ~sliced_u64{0} : 0;
        sum = wide_sum{{static_cast<sliced_u64>(level[0]), ext, ext}};
      } else {
        wide_shift_add(sum, beta, level[lv - 2]);
      }
    }
    y[i] = wide_to_real(sum, fixed_scale + gi + gx);
  }
}

namespace {

// The slices of sliced_columns: six of 22 bits (132 bits, against the 126
// of sliced_matrix, since a column's grid is its largest element's and the
// rows of a panel's vectors lie far below it), still integers held exactly
// in single precision; the pairs of one level summed over columns_chunk
// terms stay below 2^53.
constexpr int columns_beta = 22, columns_slices = 6;
constexpr std::int64_t columns_chunk = 64;
static_assert(columns_slices == sliced_vector_slices, "the row kernels take six slices");

// The levels of one row of slices (a, slice s at a + (s - 1) stride) times
// the vector's slices (xs, slice t at xs + (t - 1) cols), rounded to y when
// the bound holds (scale: the sum's unit is 2^scale); false otherwise.
bool sliced_line(const float* a, std::int64_t stride, const double* xs, std::int64_t cols,
                 int scale, real& y) {
  constexpr int sl = columns_slices, beta = columns_beta;
#if VK_SLICED_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
  std::int64_t level[sl] = {0, 0, 0, 0, 0, 0};
  double lead = 0;
  for (std::int64_t l0 = 0; l0 < cols; l0 += columns_chunk) {
    const std::int64_t l1 = std::min(cols, l0 + columns_chunk);
#if VK_SLICED_AVX2
    if (avx2) {
      sliced_row_chunk_avx2(a, stride, xs, cols, l0, l1, level, lead);
      continue;
    }
#endif
    sliced_row_chunk(a, stride, xs, cols, l0, l1, level, lead);
  }
  // As in sliced_matrix::multiply: the terms left out are below (slices +
  // 1) cols 2^(scale + (slices + 1) beta - slices beta), against half a
  // unit of sum |a||x| read (low) from the leading slices.
  const double float_loss = 1 - static_cast<double>(cols + 2) * 0x1p-23;
  const double bound = std::ldexp(static_cast<double>((sl + 1) * cols), 114 + 2 * beta - sl * beta);
  if (!(lead * float_loss >= bound)) return false;
  const sliced_u64 ext = level[0] < 0 ? ~sliced_u64{0} : 0;
  wide_sum sum{{static_cast<sliced_u64>(level[0]), ext, ext}};
  for (int lv = 3; lv <= sl + 1; ++lv) wide_shift_add(sum, beta, level[lv - 2]);
  y = wide_to_real(sum, scale);
  return true;
}

}  // namespace

void sliced_columns::reset(std::int64_t m, std::int64_t capacity) {
  m_ = m;
  capacity_ = capacity;
  n_ = 0;
  const auto cells = static_cast<std::size_t>(m * capacity);
  values_.resize(cells);
  grid_.assign(static_cast<std::size_t>(capacity), sliced_no_exponent);
  by_rows_.resize(cells * columns_slices);
  by_columns_.resize(cells * columns_slices);
}

bool sliced_columns::add(const real* x) {
  if (n_ >= capacity_ || m_ > INT_MAX) return false;
  int g = sliced_no_exponent;
  for (std::int64_t i = 0; i < m_; ++i) {
    int e = 0;
    if (!sliced_exponent(x[i], e)) return false;
    if (e != sliced_no_exponent) g = std::max(g, e + 1);
  }
  const std::int64_t j = n_, stride = m_ * capacity_;
  grid_[static_cast<std::size_t>(j)] = g;
  std::copy_n(x, m_, &values_[static_cast<std::size_t>(j * m_)]);
  sliced_plan p;
  p.beta = columns_beta;
  p.slices = columns_slices;
  for (std::int64_t i = 0; i < m_; ++i) {
    double piece[columns_slices];
    float lead = 0;
    split_entry(x[i], g, p, piece, 1, lead);
    for (int s = 0; s < columns_slices; ++s) {
      const auto f = static_cast<float>(piece[s]);  // exact: below 2^22
      by_columns_[static_cast<std::size_t>(s * stride + j * m_ + i)] = f;
      by_rows_[static_cast<std::size_t>(s * stride + i * capacity_ + j)] = f;
    }
  }
  ++n_;
  return true;
}

void sliced_columns::rows_times(std::int64_t r0, std::int64_t rows, std::int64_t cols,
                                const real* x, real* y) {
  if (rows < 1) return;
  auto plain = [&](std::int64_t i) {
    real s = 0;
    for (std::int64_t j = 0; j < cols; ++j)
      if (rdiffer(x[j], 0))
        s = radd_mul(s, values_[static_cast<std::size_t>(j * m_ + r0 + i)], x[j]);
    return s;
  };
  // Each x(j) is cut on the grid G - grid(j), so that every pair of slices
  // of a level has the one unit 2^(G - level beta) whatever its column.
  bool taken = cols >= 1 && cols <= n_ && r0 >= 0 && r0 + rows <= m_;
  int top = sliced_no_exponent;
  for (std::int64_t j = 0; j < cols && taken; ++j) {
    int e = 0;
    taken = sliced_exponent(x[j], e);
    const int g = grid_[static_cast<std::size_t>(j)];
    if (e != sliced_no_exponent && g != sliced_no_exponent) top = std::max(top, g + e + 1);
  }
  if (!taken) {
    for (std::int64_t i = 0; i < rows; ++i) y[i] = cols >= 1 && cols <= n_ ? plain(i) : 0;
    return;
  }
  if (top == sliced_no_exponent) {
    std::fill(y, y + rows, VK_R(0.0));
    return;
  }
  constexpr int sl = columns_slices, beta = columns_beta;
  sliced_plan p;
  p.beta = beta;
  p.slices = sl;
  xs_.resize(static_cast<std::size_t>(cols * sl));
  for (std::int64_t j = 0; j < cols; ++j) {
    const int g = grid_[static_cast<std::size_t>(j)];
    float lead = 0;
    split_entry(g == sliced_no_exponent ? VK_R(0.0) : x[j], top - g, p,
                &xs_[static_cast<std::size_t>(j)], cols, lead);
  }
  const std::int64_t stride = m_ * capacity_;
  for (std::int64_t i = 0; i < rows; ++i)
    if (!sliced_line(&by_rows_[static_cast<std::size_t>((r0 + i) * capacity_)], stride, xs_.data(),
                     cols, top - (sl + 1) * beta, y[i]))
      y[i] = plain(i);
}

void sliced_columns::columns_times(std::int64_t r0, std::int64_t rows, std::int64_t cols,
                                   const real* x, real* y) {
  if (cols < 1) return;
  auto plain = [&](std::int64_t j) {
    real s = 0;
    const real* cj = &values_[static_cast<std::size_t>(j * m_ + r0)];
    for (std::int64_t i = 0; i < rows; ++i)
      if (rdiffer(x[i], 0)) s = radd_mul(s, cj[i], x[i]);
    return s;
  };
  bool taken = rows >= 1 && cols <= n_ && r0 >= 0 && r0 + rows <= m_;
  int gx = sliced_no_exponent;
  for (std::int64_t i = 0; i < rows && taken; ++i) {
    int e = 0;
    taken = sliced_exponent(x[i], e);
    if (e != sliced_no_exponent) gx = std::max(gx, e + 1);
  }
  if (!taken) {
    for (std::int64_t j = 0; j < cols; ++j) y[j] = rows >= 1 && cols <= n_ ? plain(j) : 0;
    return;
  }
  constexpr int sl = columns_slices, beta = columns_beta;
  sliced_plan p;
  p.beta = beta;
  p.slices = sl;
  if (gx != sliced_no_exponent) {
    xs_.resize(static_cast<std::size_t>(rows * sl));
    for (std::int64_t i = 0; i < rows; ++i) {
      float lead = 0;
      split_entry(x[i], gx, p, &xs_[static_cast<std::size_t>(i)], rows, lead);
    }
  }
  const std::int64_t stride = m_ * capacity_;
  for (std::int64_t j = 0; j < cols; ++j) {
    const int g = grid_[static_cast<std::size_t>(j)];
    if (g == sliced_no_exponent || gx == sliced_no_exponent) {
      y[j] = 0;
      continue;
    }
    if (!sliced_line(&by_columns_[static_cast<std::size_t>(j * m_ + r0)], stride, xs_.data(), rows,
                     g + gx - (sl + 1) * beta, y[j]))
      y[j] = plain(j);
  }
}

#endif

void dense_product(const real* a, const real* b, real* c, std::int64_t m, std::int64_t k,
                   std::int64_t n) {
#if VK_HAVE_CBLAS && !VK_QUAD
  if (m <= 0x7fffffff && n <= 0x7fffffff && k <= 0x7fffffff && m > 0 && n > 0 && k > 0) {
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, static_cast<int>(m), static_cast<int>(n),
                static_cast<int>(k), 1.0, a, static_cast<int>(m), b, static_cast<int>(k), 0.0, c,
                static_cast<int>(m));
    return;
  }
#endif
#if VK_HAVE_CBLAS && VK_QUAD
  // Below these sizes the plain kernel is as fast and keeps its own bits.
  constexpr std::int64_t sliced_min_side = 32;
  if (m >= sliced_min_side && n >= sliced_min_side && k >= sliced_min_side &&
      sliced_product(a, b, c, m, k, n))
    return;
#endif
  blocked_product(a, b, c, m, k, n);
}

}  // namespace vk

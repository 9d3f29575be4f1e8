// General matrix kernels: LU determinant, pivoted elimination rank, products
// with the missing-value rule, Gauss-Jordan inverse and layout copies.
#include "engine/numlib/matrix_kernels.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/constants.hpp"
#include "engine/core/real_arith.hpp"
#include "engine/core/real_format.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"

#if VK_HAVE_CBLAS && !VK_QUAD
#include <cblas.h>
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

void scale_det(real& det, int& e) {
  while (vk::fabs(det) > scale_up) {
    det *= scale_down;
    e += 15;
  }
  while (det != 0 && vk::fabs(det) < scale_down) {
    det *= scale_up;
    e -= 15;
  }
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
    det *= pivot;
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
  mantissa = det * last;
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

}  // namespace vk

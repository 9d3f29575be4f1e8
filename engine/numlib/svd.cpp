// Singular values by Householder bidiagonalisation and implicitly shifted QR
// sweeps on the bidiagonal (Golub-Reinsch, without vectors).
#include "engine/numlib/svd.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/real_arith.hpp"
#include "engine/output/outbuf.hpp"

namespace vk {

namespace {

constexpr int svd_iteration_limit = 40;

// sqrt(a^2 + b^2) without overflow or destructive underflow.
real scaled_length(real a, real b) {
  const real fa = vk::fabs(a), fb = vk::fabs(b);
  if (fa > fb) {
    const real q = VK_R(0.5) * b / a;
    return 2 * fa * vk::sqrt(q * q + VK_R(0.25));
  }
  if (fb == 0) return 0;
  const real q = VK_R(0.5) * a / b;
  return 2 * fb * vk::sqrt(q * q + VK_R(0.25));
}

// Plane rotation taking (f, h) to (z, 0): returns z with c = f/z, s = h/z
// (c = 1, s = 0 when both are zero).
real rotation(real f, real h, real& c, real& s) {
  const real z = scaled_length(f, h);
  if (z != 0) {
    c = f / z;
    s = h / z;
  } else {
    c = 1;
    s = 0;
  }
  return z;
}

}  // namespace

int SVDCMP(real* a, real* w, int nm, int m, int n, real* e) {
  if (n < 1) return 0;
  auto A = [&](int i, int j) -> real& { return a[static_cast<long>(j - 1) * nm + (i - 1)]; };
  auto W = [&](int i) -> real& { return w[i - 1]; };
  auto E = [&](int i) -> real& { return e[i - 1]; };
  const real eps = machine().epsilon;
  // A Householder step is skipped when what it would annihilate is below the
  // rounding level of the whole matrix (squared, as it is a sum of squares):
  // skipping it perturbs the matrix by no more than rounding already does,
  // whatever the matrix's scale.
  real norm2 = 0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= m; ++i) norm2 += A(i, j) * A(i, j);
  const real skip = eps * eps * norm2;

  // The sums of the rows below the current one in the right-hand step.
  std::vector<real> rows(static_cast<std::size_t>(m));
  real g = 0, x = 0;
  for (int i = 1; i <= n; ++i) {
    E(i) = g;
    real s = 0;
    if (i <= m)
      for (int k = i; k <= m; ++k) s += A(k, i) * A(k, i);
    if (s <= skip) {
      W(i) = 0;
    } else {
      const real f = A(i, i);
      g = f >= 0 ? -vk::sqrt(s) : vk::sqrt(s);
      const real h = f * g - s;
      A(i, i) = f - g;
      // Column j's sum reads columns i and j only, and its update writes
      // column j alone: four columns go side by side, each sum still taken
      // in the order of k.
      const real* vi = &A(1, i);
      int j = i + 1;
      for (; j + 3 <= n; j += 4) {
        real* c0 = &A(1, j);
        real* c1 = c0 + nm;
        real* c2 = c1 + nm;
        real* c3 = c2 + nm;
        real t0 = 0, t1 = 0, t2 = 0, t3 = 0;
        for (int k = i - 1; k < m; ++k) {
          t0 = radd_mul(t0, vi[k], c0[k]);
          t1 = radd_mul(t1, vi[k], c1[k]);
          t2 = radd_mul(t2, vi[k], c2[k]);
          t3 = radd_mul(t3, vi[k], c3[k]);
        }
        t0 /= h;
        t1 /= h;
        t2 /= h;
        t3 /= h;
        for (int k = i - 1; k < m; ++k) {
          c0[k] = radd_mul(c0[k], t0, vi[k]);
          c1[k] = radd_mul(c1[k], t1, vi[k]);
          c2[k] = radd_mul(c2[k], t2, vi[k]);
          c3[k] = radd_mul(c3[k], t3, vi[k]);
        }
      }
      for (; j <= n; ++j) {
        real* c = &A(1, j);
        real t = 0;
        for (int k = i - 1; k < m; ++k) t = radd_mul(t, vi[k], c[k]);
        t /= h;
        for (int k = i - 1; k < m; ++k) c[k] = radd_mul(c[k], t, vi[k]);
      }
      W(i) = g;
    }
    g = 0;
    if (i < n && i <= m) {
      s = 0;
      for (int k = i + 1; k <= n; ++k) s += A(i, k) * A(i, k);
      if (s > skip) {
        const real f = A(i, i + 1);
        g = f >= 0 ? -vk::sqrt(s) : vk::sqrt(s);
        const real h = f * g - s;
        A(i, i + 1) = f - g;
        const real hinv = 1 / h;
        for (int k = i + 1; k <= n; ++k) E(k) = A(i, k) * hinv;
        // Row j's sum reads rows i and j only, and its update writes row j
        // alone: the rows advance together column by column (the matrix is
        // stored by columns), each row's sum still taken in the order of k.
        if (i < m) {
          std::fill(rows.begin() + i, rows.begin() + m, VK_R(0.0));
          for (int k = i + 1; k <= n; ++k) {
            const real aik = A(i, k);
            const real* c = &A(1, k);
            for (int j = i; j < m; ++j) rows[j] = radd_mul(rows[j], c[j], aik);
          }
          for (int k = i + 1; k <= n; ++k) {
            const real ek = E(k);
            real* c = &A(1, k);
            for (int j = i; j < m; ++j) c[j] = radd_mul(c[j], rows[j], ek);
          }
        }
      }
    }
    x = vk::max(x, vk::fabs(W(i)) + vk::fabs(E(i)));
  }

  // An element of the bidiagonal is negligible below the rounding level of
  // its largest entries.
  const real tol = eps * x;
  int failures = 0;
  for (int k = n; k >= 1; --k) {
    int its = 0;
    for (;;) {
      ++its;
      int l = k;
      bool cancel = false;
      for (; l >= 1; --l) {
        if (vk::fabs(E(l)) <= tol || l == 1) break;
        if (vk::fabs(W(l - 1)) <= tol) {
          cancel = true;
          break;
        }
      }
      if (cancel) {
        real c = 0, s = 1;
        for (int i = l; i <= k; ++i) {
          const real f = s * E(i);
          E(i) = c * E(i);
          if (vk::fabs(f) <= tol) break;
          const real gg = W(i);
          const real h = scaled_length(f, gg);
          W(i) = h;
          c = gg / h;
          s = -f / h;
        }
      }
      real z = W(k);
      if (l == k) {
        if (z < 0) W(k) = -z;
        if (!vk::isfinite(z)) ++failures;  // a value that is not a number was not found
        break;
      }
      if (its >= svd_iteration_limit) {
        ++failures;
        break;
      }
      real xx = W(l);
      real y = W(k - 1);
      real gg = E(k - 1);
      real h = E(k);
      real f = ((y - z) * (y + z) + (gg - h) * (gg + h)) * VK_R(0.5) / (h * y);
      gg = vk::sqrt(f * f + 1);
      f = ((xx - z) * (xx + z) + h * (y / (f < 0 ? f - gg : f + gg) - h)) / xx;
      real c = 1, s = 1;
      for (int i = l + 1; i <= k; ++i) {
        gg = E(i);
        y = W(i);
        h = s * gg;
        gg = c * gg;
        z = rotation(f, h, c, s);
        E(i - 1) = z;
        f = xx * c + gg * s;
        gg = gg * c - xx * s;
        h = y * s;
        y = y * c;
        z = rotation(f, h, c, s);
        W(i - 1) = z;
        f = c * gg + s * y;
        xx = c * y - s * gg;
      }
      E(l) = 0;
      E(k) = f;
      W(k) = xx;
    }
  }
  if (failures > 0) {
    print_line("");
    char line[80];
    std::snprintf(line, sizeof line, "%5d   SINGULAR VALUES NOT FOUND IN 40 ITERATIONS", failures);
    print_line(line);
    return failures;
  }
  for (int l = 1; l <= n; ++l) {
    real big = -1;
    int at = l;
    for (int i = l; i <= n; ++i)
      if (W(i) > big) {
        big = W(i);
        at = i;
      }
    if (at != l) {
      W(at) = W(l);
      W(l) = big;
    }
  }
  return 0;
}

}  // namespace vk

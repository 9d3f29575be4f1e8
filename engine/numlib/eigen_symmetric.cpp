// Implicit QL iteration on a symmetric tridiagonal matrix (tql2) and the
// packed symmetric eigen-driver.
#include "engine/numlib/eigen_symmetric.hpp"

#include <cstdio>

#include "engine/core/constants.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/numlib/tridiagonal.hpp"
#include "engine/output/outbuf.hpp"

namespace vk {

namespace {
constexpr int ql_iteration_limit = 30;
}

void TRIQL(int nm, int n, real* d, real* e, real* z, int& fault, bool sort) {
  fault = 0;
  if (n <= 1) return;
  auto Z = [&](int i, int j) -> real& { return z[static_cast<long>(j - 1) * nm + (i - 1)]; };
  auto D = [&](int i) -> real& { return d[i - 1]; };
  auto E = [&](int i) -> real& { return e[i - 1]; };
  // Off-diagonal elements below the rounding level of their neighbours are
  // negligible; the precision is the build's own.
  const real eps = machine().epsilon;
  for (int i = 2; i <= n; ++i) E(i - 1) = E(i);
  E(n) = 0;
  real f = 0, b = 0;
  for (int l = 1; l <= n; ++l) {
    int j = 0;
    real h = eps * (vk::fabs(D(l)) + vk::fabs(E(l)));
    b = vk::max(b, h);
    int m = l;
    // Written as "not negligible" so that a NaN never passes for converged.
    while (m < n && !(vk::fabs(E(m)) <= b)) ++m;
    if (m > l) {
      do {
        if (j == ql_iteration_limit) {
          fault = l;
          return;
        }
        ++j;
        real g = D(l);
        real p = (D(l + 1) - g) / (2 * E(l));
        real r = vk::sqrt(p * p + 1);
        D(l) = E(l) / (p + (p < 0 ? -r : r));
        h = g - D(l);
        for (int i = l + 1; i <= n; ++i) D(i) -= h;
        f += h;
        p = D(m);
        real c = 1, s = 0;
        for (int i = m - 1; i >= l; --i) {
          g = c * E(i);
          h = c * p;
          if (vk::fabs(E(i)) > vk::fabs(p)) {
            c = p / E(i);
            r = vk::sqrt(c * c + 1);
            E(i + 1) = s * E(i) * r;
            s = 1 / r;
            c = c * s;
          } else {
            c = E(i) / p;
            r = vk::sqrt(c * c + 1);
            E(i + 1) = s * p * r;
            s = c / r;
            c = 1 / r;
          }
          p = c * D(i) - s * g;
          D(i + 1) = h + s * (c * g + s * D(i));
          real* zi = &Z(1, i);
          real* zi1 = &Z(1, i + 1);
          for (int k = 0; k < n; ++k) {
            const real t = zi1[k];
            zi1[k] = s * zi[k] + c * t;
            zi[k] = c * zi[k] - s * t;
          }
        }
        E(l) = s * p;
        D(l) = c * p;
      } while (!(vk::fabs(E(l)) <= b));
    }
    D(l) += f;
  }
  if (!sort) return;
  for (int i = 1; i < n; ++i) {
    int k = i;
    for (int jj = i + 1; jj <= n; ++jj)
      if (D(jj) < D(k)) k = jj;
    if (k != i) {
      const real t = D(i);
      D(i) = D(k);
      D(k) = t;
      real* zi = &Z(1, i);
      real* zk = &Z(1, k);
      for (int r = 0; r < n; ++r) {
        const real u = zi[r];
        zi[r] = zk[r];
        zk[r] = u;
      }
    }
  }
}

int SYMEIG(real* a, int n, real* d, int& fault, int unused, bool sort) {
  (void)unused;
  fault = 0;
  if (n < 1) return 0;
  if (n == 1) {
    d[0] = a[0];
    a[0] = 1;
    return 0;
  }
  auto F = [&](int i, int j) -> real& { return a[static_cast<long>(j - 1) * n + (i - 1)]; };
  // Unpack in place: packed upper triangle to the full upper triangle (last
  // element first, as every destination lies at or after its source), then
  // mirror it into the lower triangle that the reduction reads.
  for (int j = n; j >= 1; --j)
    for (int i = j; i >= 1; --i) F(i, j) = a[packed_at(i, j)];
  for (int j = 1; j <= n; ++j)
    for (int i = j + 1; i <= n; ++i) F(i, j) = F(j, i);
  TRIHH(n, n, trihh_tolerance(n, n, a), d, d + n, a);
  TRIQL(n, n, d, d + n, a, fault, sort);
  if (fault != 0) {
    fault -= 1;
    char line[80];
    std::snprintf(line, sizeof line, " ...WARNING..ONLY%4dEIGENVALUES HAVE BEEN FOUND", fault);
    print_line(line);
    return 1;
  }
  return 0;
}

}  // namespace vk

// Householder tridiagonalisation of a symmetric matrix (tred2 with its
// tolerance argument) and the accumulation of the orthogonal matrix.
#include "engine/numlib/tridiagonal.hpp"

#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/real_arith.hpp"

namespace vk {

real trihh_tolerance(int nm, int n, const real* z) {
  // A reflection is skipped when the part of the row it would annihilate is
  // below the rounding level of the whole matrix (squared, as the test is on
  // a sum of squares): the perturbation is then no larger than rounding, for
  // a matrix of any scale.
  real s = 0;
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= n; ++i) {
      const real v = z[static_cast<long>(j - 1) * nm + (i - 1)];
      s += i == j ? v * v : 2 * v * v;
    }
  const real eps = machine().epsilon;
  return eps * eps * s;
}

void TRIHH(int nm, int n, real tol, real* d, real* e, real* z, bool accumulate) {
  if (n < 1) return;
  auto Z = [&](int i, int j) -> real& { return z[static_cast<long>(j - 1) * nm + (i - 1)]; };
  auto D = [&](int i) -> real& { return d[i - 1]; };
  auto E = [&](int i) -> real& { return e[i - 1]; };
  if (n == 1) {
    D(1) = Z(1, 1);
    E(1) = 0;
    Z(1, 1) = 1;
    return;
  }
  if (n == 2) {
    D(1) = Z(1, 1);
    D(2) = Z(2, 2);
    E(1) = 0;
    E(2) = Z(2, 1);
    Z(1, 1) = 1;
    Z(2, 2) = 1;
    Z(1, 2) = 0;
    Z(2, 1) = 0;
    return;
  }
  // Row i of the lower triangle, copied out so that the loops below run
  // down columns; every sum still takes its terms in the order of the
  // row-by-row formulation, so the results are the same bits.
  std::vector<real> row(static_cast<std::size_t>(n) + 1), acc(static_cast<std::size_t>(n) + 1);
  for (int i = n; i >= 2; --i) {
    int l = i - 2;
    real f = Z(i, i - 1);
    real g = 0;
    for (int k = 1; k <= l; ++k) g = radd_mul(g, Z(i, k), Z(i, k));
    real h = g + f * f;
    if (g <= tol) {
      E(i) = f;
      h = 0;
    } else {
      l = l + 1;
      g = f >= 0 ? -vk::sqrt(h) : vk::sqrt(h);
      E(i) = g;
      h = h - f * g;
      Z(i, i - 1) = f - g;
      for (int k = 1; k <= l; ++k) row[k] = Z(i, k);
      // acc(j) = sum over k <= j of Z(j, k) Z(i, k), then over k > j of
      // Z(k, j) Z(i, k), each in ascending k.
      for (int j = 1; j <= l; ++j) {
        Z(j, i) = row[j] / h;
        acc[j] = 0;
      }
      for (int k = 1; k <= l; ++k) {
        const real* col = &Z(1, k);
        const real rk = row[k];
        for (int j = k; j <= l; ++j) acc[j] = radd_mul(acc[j], col[j - 1], rk);
      }
      f = 0;
      for (int j = 1; j <= l; ++j) {
        const real* col = &Z(1, j);
        real s = acc[j];
        for (int k = j + 1; k <= l; ++k) s = radd_mul(s, col[k - 1], row[k]);
        E(j) = s / h;
        f = radd_mul(f, s, Z(j, i));
      }
      const real hh = f / (h + h);
      for (int j = 1; j <= l; ++j) E(j) = rsub_mul(E(j), hh, row[j]);
      // Z(j, k) -= Z(i, j) E(k) + E(j) Z(i, k) for k <= j, down column k.
      for (int k = 1; k <= l; ++k) {
        real* col = &Z(1, k);
        const real ek = E(k), rk = row[k];
        for (int j = k; j <= l; ++j)
          col[j - 1] = rsub(col[j - 1], radd(rmul(row[j], ek), rmul(E(j), rk)));
      }
    }
    D(i) = h;
  }
  D(1) = 0;
  E(1) = 0;
  if (!accumulate) {
    // The diagonal of the reduced matrix; the accumulation below would
    // leave it in place before reading it.
    for (int i = 1; i <= n; ++i) D(i) = Z(i, i);
    return;
  }
  for (int i = 1; i <= n; ++i) {
    const int l = i - 1;
    if (D(i) != 0) {
      for (int k = 1; k <= l; ++k) row[k] = Z(i, k);
      const real* coli = &Z(1, i);
      for (int j = 1; j <= l; ++j) {
        real* colj = &Z(1, j);
        real g = 0;
        for (int k = 1; k <= l; ++k) g = radd_mul(g, row[k], colj[k - 1]);
        for (int k = 1; k <= l; ++k) colj[k - 1] = rsub_mul(colj[k - 1], g, coli[k - 1]);
      }
    }
    D(i) = Z(i, i);
    Z(i, i) = 1;
    for (int j = 1; j <= l; ++j) {
      Z(i, j) = 0;
      Z(j, i) = 0;
    }
  }
}

}  // namespace vk

// Householder tridiagonalisation of a symmetric matrix (tred2 with its
// tolerance argument) and the accumulation of the orthogonal matrix.
#include "engine/numlib/tridiagonal.hpp"

#include "engine/core/constants.hpp"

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

void TRIHH(int nm, int n, real tol, real* d, real* e, real* z) {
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
  for (int i = n; i >= 2; --i) {
    int l = i - 2;
    real f = Z(i, i - 1);
    real g = 0;
    for (int k = 1; k <= l; ++k) g += Z(i, k) * Z(i, k);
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
      f = 0;
      for (int j = 1; j <= l; ++j) {
        Z(j, i) = Z(i, j) / h;
        g = 0;
        for (int k = 1; k <= j; ++k) g += Z(j, k) * Z(i, k);
        for (int k = j + 1; k <= l; ++k) g += Z(k, j) * Z(i, k);
        E(j) = g / h;
        f += g * Z(j, i);
      }
      const real hh = f / (h + h);
      for (int j = 1; j <= l; ++j) {
        f = Z(i, j);
        g = E(j) - hh * f;
        E(j) = g;
        for (int k = 1; k <= j; ++k) Z(j, k) -= f * E(k) + g * Z(i, k);
      }
    }
    D(i) = h;
  }
  D(1) = 0;
  E(1) = 0;
  for (int i = 1; i <= n; ++i) {
    const int l = i - 1;
    if (D(i) != 0) {
      for (int j = 1; j <= l; ++j) {
        real g = 0;
        for (int k = 1; k <= l; ++k) g += Z(i, k) * Z(k, j);
        for (int k = 1; k <= l; ++k) Z(k, j) -= g * Z(k, i);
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

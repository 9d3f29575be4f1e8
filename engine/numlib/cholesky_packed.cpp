// Packed Cholesky factor, solve, inverse, inverse factor and log-determinant.
#include "engine/numlib/cholesky_packed.hpp"

#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"

namespace vk {

namespace {

// 0-based offset of the first element of packed column j (1-based).
inline long col0(long j) { return j * (j - 1) / 2; }

// Replaces the packed factor (order n >= 2) by its inverse T = U^-1, in
// place, columns left to right and rows top down: the entries T(i, k), k < j,
// are already inverted while U(k, j), k > i, are still the factor's.
void invert_factor(real* a, int n) {
  for (long j = 2; j <= n; ++j) {
    const long cj = col0(j);
    const real rj = a[cj + j - 1];
    for (long i = 1; i < j; ++i) {
      real s = 0;
      for (long k = i; k < j; ++k) s += a[col0(k) + i - 1] * a[cj + k - 1];
      a[cj + i - 1] = -s * rj;
    }
  }
}

}  // namespace

int PCHOL(real* a, int n, int& fault) {
  fault = 0;
  if (n <= 0) return 0;
  if (!(a[0] > 0)) {
    fault = 1;
    return 1;
  }
  a[0] = 1 / vk::sqrt(a[0]);
  for (long j = 2; j <= n; ++j) {
    const long cj = col0(j);
    for (long i = 1; i < j; ++i) {
      const long ci = col0(i);
      real s = 0;
      for (long k = 1; k < i; ++k) s += a[ci + k - 1] * a[cj + k - 1];
      a[cj + i - 1] = (a[cj + i - 1] - s) * a[ci + i - 1];
    }
    real s = 0;
    for (long k = 1; k < j; ++k) s += a[cj + k - 1] * a[cj + k - 1];
    const real d = a[cj + j - 1] - s;
    if (!(d > 0)) {
      a[cj + j - 1] = d;
      fault = static_cast<int>(j);
      return 1;
    }
    // The pivot is below the rounding level of the sum it came from: the
    // column is dependent on the earlier ones to working precision.
    if (s + VK_R(0.03125) * d == s) {
      a[cj + j - 1] = d;
      fault = -static_cast<int>(j);
      return 1;
    }
    a[cj + j - 1] = 1 / vk::sqrt(d);
  }
  return 0;
}

void PTRSLV(const real* u, int n, real* b) {
  const long m = n < 0 ? -static_cast<long>(n) : n;
  if (m <= 0) return;
  // Forward: U'y = b, down packed column i.
  b[0] *= u[0];
  for (long i = 2; i <= m; ++i) {
    const long ci = col0(i);
    real s = 0;
    for (long k = 1; k < i; ++k) s += u[ci + k - 1] * b[k - 1];
    b[i - 1] = (b[i - 1] - s) * u[ci + i - 1];
  }
  // Backward: U x = y, column-oriented.
  for (long i = m; i >= 2; --i) {
    const long ci = col0(i);
    const real xi = b[i - 1] * u[ci + i - 1];
    b[i - 1] = xi;
    for (long k = 1; k < i; ++k) b[k - 1] -= u[ci + k - 1] * xi;
  }
  b[0] *= u[0];
}

int PCHSLV(real* a, int n, real* b, int& fault) {
  if (n == 0) return 0;
  if (n > 0 && PCHOL(a, n, fault) != 0) return 1;
  PTRSLV(a, n, b);
  return 0;
}

int PCHINV(real* a, int n, int& fault) {
  if (PCHOL(a, n, fault) != 0) return 1;
  const long m = n < 0 ? -static_cast<long>(n) : n;
  if (m == 0) return 0;
  invert_factor(a, static_cast<int>(m));
  // A^-1 = T T', row by row: (i, j) = sum_{k >= j} T(i, k) T(j, k). Each
  // element is read before it is written and rows below i are untouched.
  for (long i = 1; i <= m; ++i) {
    for (long j = i; j <= m; ++j) {
      real s = 0;
      for (long k = j; k <= m; ++k) s += a[col0(k) + i - 1] * a[col0(k) + j - 1];
      a[col0(j) + i - 1] = s;
    }
  }
  return 0;
}

int DSYMP(real* a, int n, int& fault) {
  trace_if("DSYMP");
  if (PCHOL(a, n, fault) != 0) return 1;
  const int m = n < 0 ? -n : n;
  if (m <= 1) return 0;
  invert_factor(a, m);
  return 0;
}

int LDETPK(const real* a, int n, real& d) {
  d = 0;
  for (long i = 1; i <= n; ++i) {
    const real f = a[i * (i + 1) / 2 - 1];
    if (!(f > 0)) {
      print_line(" ...ERROR..MATRIX IS NOT POSITIVE DEFINITE");
      return 1;
    }
    d += vk::log(f);
  }
  d = -2 * d;
  return 0;
}

}  // namespace vk

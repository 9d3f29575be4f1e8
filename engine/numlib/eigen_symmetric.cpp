// Implicit QL iteration on a symmetric tridiagonal matrix (tql2) and the
// packed symmetric eigen-driver.
#include "engine/numlib/eigen_symmetric.hpp"

#include <cmath>
#include <cstdio>

#include "engine/core/constants.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/real_arith.hpp"
#include "engine/numlib/tridiagonal.hpp"
#include "engine/output/outbuf.hpp"

#if VK_HAVE_CBLAS && !VK_QUAD
#include <cstddef>
#include <vector>

extern "C" void dsyevr_(const char* jobz, const char* range, const char* uplo, const int* n,
                        double* a, const int* lda, const double* vl, const double* vu,
                        const int* il, const int* iu, const double* abstol, int* m, double* w,
                        double* z, const int* ldz, int* isuppz, double* work, const int* lwork,
                        int* iwork, const int* liwork, int* info, std::size_t, std::size_t,
                        std::size_t);
#endif

namespace vk {

namespace {
constexpr int ql_iteration_limit = 30;

#if VK_HAVE_CBLAS && !VK_QUAD
// The eigenvalues of the lower triangle of z by LAPACK (dsyevr, values
// only, in place: the reduction overwrites the diagonal and the lower
// triangle and leaves the strict upper triangle alone); false when the
// matrix holds a value that is not finite or the driver reports a failure,
// so that the engine's own routine answers. After a failure the lower
// triangle is restored from the saved diagonal and the upper triangle.
bool lapack_symmetric_values(int nm, int n, real* z, real* d) {
  auto at = [&](int i, int j) -> double& { return z[static_cast<long>(j) * nm + i]; };
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i)
      if (!std::isfinite(at(i, j))) return false;
  std::vector<double> diagonal(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) diagonal[static_cast<std::size_t>(j)] = at(j, j);
  const double none = 0;
  const int zero = 0, one = 1;
  int found = 0, info = 0, lwork = -1, liwork = -1, iquery = 0;
  double query = 0, unused_z = 0;
  int unused_support[2] = {0, 0};
  dsyevr_("N", "A", "L", &n, z, &nm, &none, &none, &zero, &zero, &none, &found, d, &unused_z, &one,
          unused_support, &query, &lwork, &iquery, &liwork, &info, 1, 1, 1);
  if (info != 0) return false;
  lwork = static_cast<int>(query);
  liwork = iquery;
  std::vector<double> work(static_cast<std::size_t>(lwork));
  std::vector<int> iwork(static_cast<std::size_t>(liwork));
  dsyevr_("N", "A", "L", &n, z, &nm, &none, &none, &zero, &zero, &none, &found, d, &unused_z, &one,
          unused_support, work.data(), &lwork, iwork.data(), &liwork, &info, 1, 1, 1);
  if (info == 0 && found == n) return true;
  for (int j = 0; j < n; ++j) {
    at(j, j) = diagonal[static_cast<std::size_t>(j)];
    for (int i = j + 1; i < n; ++i) at(i, j) = at(j, i);
  }
  return false;
}
#endif
}  // namespace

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
    // The inline arithmetic throughout: the same bits as the plain operators.
    real h = rmul(eps, radd(vk::fabs(D(l)), vk::fabs(E(l))));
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
        real p = rsub(D(l + 1), g) / rmul(2, E(l));
        real r = rsqrt(radd(rmul(p, p), 1));
        D(l) = E(l) / radd(p, p < 0 ? -r : r);
        h = rsub(g, D(l));
        for (int i = l + 1; i <= n; ++i) D(i) = rsub(D(i), h);
        f = radd(f, h);
        p = D(m);
        real c = 1, s = 0;
        for (int i = m - 1; i >= l; --i) {
          g = rmul(c, E(i));
          h = rmul(c, p);
          if (vk::fabs(E(i)) > vk::fabs(p)) {
            c = p / E(i);
            r = rsqrt(radd(rmul(c, c), 1));
            E(i + 1) = rmul(rmul(s, E(i)), r);
            s = 1 / r;
            c = rmul(c, s);
          } else {
            c = E(i) / p;
            r = rsqrt(radd(rmul(c, c), 1));
            E(i + 1) = rmul(rmul(s, p), r);
            s = c / r;
            c = 1 / r;
          }
          p = rsub(rmul(c, D(i)), rmul(s, g));
          D(i + 1) = radd(h, rmul(s, radd(rmul(c, g), rmul(s, D(i)))));
          if (z == nullptr) continue;
          real* zi = &Z(1, i);
          real* zi1 = &Z(1, i + 1);
          for (int k = 0; k < n; ++k) {
            const real t = zi1[k];
            zi1[k] = radd(rmul(s, zi[k]), rmul(c, t));
            zi[k] = rsub(rmul(c, zi[k]), rmul(s, t));
          }
        }
        E(l) = rmul(s, p);
        D(l) = rmul(c, p);
      } while (!(vk::fabs(E(l)) <= b));
    }
    D(l) = radd(D(l), f);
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
      if (z == nullptr) continue;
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

void SYMVAL(int nm, int n, real* z, real* d, real* e, int& fault) {
  fault = 0;
  if (n < 1) return;
#if VK_HAVE_CBLAS && !VK_QUAD
  if (lapack_symmetric_values(nm, n, z, d)) return;
#endif
  // Large matrices go a panel at a time (binary128 with BLAS only).
  constexpr int blocked_min = 128;
  const real tol = trihh_tolerance(nm, n, z);
  if (n < blocked_min || !blocked_tridiagonal(nm, n, tol, d, e, z))
    TRIHH(nm, n, tol, d, e, z, false);
  TRIQL(nm, n, d, e, nullptr, fault, true);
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

// Eigenvalues (and eigenvectors) of a square matrix for MATRIX: the
// symmetric path through the tridiagonal reduction and QL, any other matrix
// through the Hessenberg reduction and shifted QR; results sorted by
// descending real part.
#include <algorithm>
#include <utility>

#include "engine/core/records.hpp"
#include "engine/expr/matrix_run.hpp"
#include "engine/expr/messages.hpp"
#include "engine/numlib/eigen_general.hpp"
#include "engine/numlib/eigen_symmetric.hpp"
#include "engine/numlib/tridiagonal.hpp"

namespace vk::expr {

void EIGDRV(real* a, int n, int nm, real* wr, real* wi, real* z, int& ierr, int wantv) {
  ierr = 0;
  if (n < 1) return;
  auto A = [&](int i, int j) -> real& { return a[static_cast<long>(j - 1) * nm + (i - 1)]; };
  auto Z = [&](int i, int j) -> real& { return z[static_cast<long>(j - 1) * nm + (i - 1)]; };
  // Symmetric within an absolute 1e-10 (a difference of exactly 1e-10 still is).
  const real sym_tol = VK_R(1e-10);
  // Tile by tile, so that both elements of each pair come from the cache.
  constexpr int tile = 32;
  bool symmetric = true;
  for (int j0 = 1; j0 <= n && symmetric; j0 += tile)
    for (int i0 = j0; i0 <= n && symmetric; i0 += tile)
      for (int j = j0; j < j0 + tile && j <= n; ++j)
        for (int i = std::max(i0, j + 1); i < i0 + tile && i <= n; ++i)
          if (vk::fabs(A(i, j) - A(j, i)) > sym_tol) symmetric = false;
  if (symmetric) {
    if (on(OCOM.OPUT)) put_line(" ...NOTE..MATRIX IS SYMMETRIC");
    if (n < 2) {
      wi[0] = 0;
      wr[0] = A(1, 1);
      A(1, 1) = 0;
      Z(1, 1) = 1;
      return;
    }
    if (wantv != 0) {
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
          Z(i, j) = A(i, j);
          A(i, j) = 0;
        }
      TRIHH(nm, n, trihh_tolerance(nm, n, z), wr, wi, z);
      TRIQL(nm, n, wr, wi, z, ierr, true);
    } else {
      // The values alone come from a itself (its upper triangle mirrors
      // the lower one within the symmetry tolerance), cleared afterwards.
      SYMVAL(nm, n, a, wr, wi, ierr);
      for (int j = 1; j <= n; ++j) std::fill(&A(1, j), &A(1, j) + n, VK_R(0.0));
    }
    std::fill(wi, wi + n, VK_R(0.0));
    if (ierr != 0)
      put_line(" ...WARNING..ONLY" + fmt_int(ierr - 1, 4) + "EIGENVALUES HAVE BEEN FOUND");
  } else {
    EIGPRE(nm, n, 1, n, a, wi);
    if (wantv != 0) {
      HESACC(nm, n, 1, n, a, wi, z);
      HQRVEC(nm, n, 1, n, a, wr, wi, z, ierr);
      if (ierr == 0) {
        for (int j = 1; j <= n; ++j) {
          if (wi[j - 1] > 0 && j < n) {
            for (int k = 1; k <= n; ++k) {
              A(k, j) = Z(k, j + 1);
              A(k, j + 1) = -Z(k, j + 1);
              Z(k, j + 1) = Z(k, j);
            }
          } else if (wi[j - 1] == 0) {
            for (int k = 1; k <= n; ++k) A(k, j) = 0;
          }
        }
      }
    } else {
      HQRVAL(nm, n, 1, n, a, wr, wi, ierr);
    }
    if (ierr != 0) put_line(" ...WARNING..EIGENVALUE" + fmt_int(ierr, 4) + " DID NOT CONVERGE.");
  }
  // Descending real parts; among equal ones the later is taken first.
  for (int k = 1; k < n; ++k) {
    int best = k;
    for (int j = k + 1; j <= n; ++j)
      if (wr[j - 1] >= wr[best - 1]) best = j;
    if (best == k) continue;
    std::swap(wr[k - 1], wr[best - 1]);
    std::swap(wi[k - 1], wi[best - 1]);
    if (wantv == 0) continue;  // a and z hold no vectors
    for (int i = 1; i <= n; ++i) {
      std::swap(A(i, k), A(i, best));
      std::swap(Z(i, k), Z(i, best));
    }
  }
}

}  // namespace vk::expr

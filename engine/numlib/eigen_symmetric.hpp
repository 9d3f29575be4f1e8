// Symmetric eigenproblems: implicit QL on a tridiagonal matrix and the
// packed-matrix driver.
#pragma once

#include "engine/core/real.hpp"

namespace vk {

// Eigenvalues (d) and eigenvectors (columns of z, nm by n) of the
// tridiagonal matrix diag d, subdiagonal e(2..n), z holding the reduction's
// transformation, or null for the eigenvalues alone (the same values).
// fault: 0, or the index l of the eigenvalue that did not converge. sort:
// ascending order with the vectors.
void TRIQL(int nm, int n, real* d, real* e, real* z, int& fault, bool sort);

// Eigenvalues alone, ascending, into d (n reals) of the symmetric matrix
// held in the lower triangle of z (nm by n, destroyed); e: n reals of work.
// fault as TRIQL's. The binary64 build hands a finite matrix to LAPACK's
// symmetric driver in place; otherwise, or should the driver fail (when
// the lower triangle is rebuilt from the strict upper one, which must then
// hold the same matrix), the reduction without its orthogonal matrix and
// QL without vectors give the values the full problem would.
void SYMVAL(int nm, int n, real* z, real* d, real* e, int& fault);

// a: n*n reals, packed upper triangle on entry, eigenvectors on return;
// d: 2n reals, eigenvalues in d(1..n). Returns 0 on success, 1 when not all
// eigenvalues were found; then fault holds the count found and the warning
// line is printed.
int SYMEIG(real* a, int n, real* d, int& fault, int unused, bool sort);

}  // namespace vk

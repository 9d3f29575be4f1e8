// Householder reduction of a symmetric matrix to tridiagonal form, with the
// orthogonal matrix of the reduction accumulated.
#pragma once

#include "engine/core/real.hpp"

namespace vk {

// z: nm by n, lower triangle holds the matrix on entry, Q on return;
// d: diagonal; e: e(1) = 0, e(i) = T(i, i-1). A step is skipped when the sum
// of squares to annihilate is at most tol. Without accumulate, Q is not
// formed (z is left as work space) and d and e are the same.
void TRIHH(int nm, int n, real tol, real* d, real* e, real* z, bool accumulate = true);

// TRIHH's d and e (the same tridiagonal matrix up to rounding) without Q,
// the reduction taken a panel of columns at a time: the matrix-vector
// product of each step through the slices of the panel's matrix, the
// corrections by the panel's earlier steps through the slices of its
// vectors and the update of the rest by a panel through dense_product, so
// that the n^3 work runs in binary64 BLAS. The rows are taken last to first, as TRIHH takes
// them. z (nm by n, its lower triangle the matrix) is destroyed. Only the
// binary128 build with BLAS has it; false elsewhere, z untouched.
bool blocked_tridiagonal(int nm, int n, real tol, real* d, real* e, real* z);

// The tolerance the engine's symmetric drivers pass to TRIHH for the matrix
// held in the lower triangle of z.
real trihh_tolerance(int nm, int n, const real* z);

}  // namespace vk

// Kernels of the linear-regression step: modified Gram-Schmidt least
// squares on a data block, moment-matrix transforms, cross products and the
// dot product.
#pragma once

#include "engine/core/real.hpp"

namespace vk {

// Modified Gram-Schmidt regression of column c on columns 1..c-1 of the
// b by c block x (leading dimension lda; rows 1..b-1 data, row b work).
// covariance: also leave (X'X)^-1 of the regressors in the upper triangle.
// collinearity: 0 full rank, m the collinear column, 999 too few rows.
void GSREG(real* x, int b, int c, int lda, bool covariance, int& collinearity);

// Packed moment-matrix transforms (b may be a); modes as documented in the
// implementation.
void MATMOM(const real* a, real* b, int n, real s, const real* x, const real* w, int mode);

// Packed upper triangle of X'Y for n by k arrays (k2 is not read).
void WCROSS(const real* x, const real* y, real* c, int k2, int k, int n);

real DOTPR(int n, const real* x, const real* y);

}  // namespace vk

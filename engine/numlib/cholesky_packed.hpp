// Packed symmetric positive-definite matrices: Cholesky factor, solve,
// inverse, inverse factor and log-determinant.
//
// Storage: the upper triangle by columns, element (i, j), i <= j, at 1-based
// position j(j-1)/2 + i. A packed factor holds U with A = U'U in the same
// positions, each diagonal position holding 1/U(j, j).
// Order n > 0: the array holds A; n < 0: it already holds the factor of an
// order |n| matrix; n = 0: nothing to do.
// Result codes: 0 success, 1 failure. Fault word: 0, j > 0 (pivot of column
// j not positive) or -j (pivot of column j lost to rounding).
#pragma once

#include "engine/core/real.hpp"

namespace vk {

int PCHOL(real* a, int n, int& fault);
void PTRSLV(const real* u, int n, real* b);
int PCHSLV(real* a, int n, real* b, int& fault);
int PCHINV(real* a, int n, int& fault);

// Factors (unless n < 0) and replaces the array by U^-1, packed, so that
// A^-1 = U^-1 (U^-1)'.
int DSYMP(real* a, int n, int& fault);

// log det A from the packed factor. Returns 0, or 1 after printing
// " ...ERROR..MATRIX IS NOT POSITIVE DEFINITE" when a stored diagonal element
// is not positive (d then holds the sum of logarithms taken so far).
int LDETPK(const real* a, int n, real& d);

}  // namespace vk

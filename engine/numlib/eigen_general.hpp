// General real eigenproblems: Hessenberg reduction by stabilised elementary
// transformations, their accumulation, and the Francis double-shift QR
// iteration with or without eigenvectors.
#pragma once

#include "engine/core/real.hpp"

namespace vk {

void EIGPRE(int nm, int n, int low, int igh, real* a, real* intch);
void HESACC(int nm, int n, int low, int igh, const real* a, const real* intch, real* z);
void HQRVEC(int nm, int n, int low, int igh, real* h, real* wr, real* wi, real* z, int& ierr);
void HQRVAL(int nm, int n, int low, int igh, real* h, real* wr, real* wi, int& ierr);

}  // namespace vk

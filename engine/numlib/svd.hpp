// Singular values of a real m by n matrix (Golub-Reinsch, no vectors).
#pragma once

#include "engine/core/real.hpp"

namespace vk {

// a: m by n, leading dimension nm (destroyed); w: n singular values in
// descending order; e: n reals of work. Returns the number of values that
// did not converge (0 on success); when it is positive the failure line is
// printed and w is left unsorted.
int SVDCMP(real* a, real* w, int nm, int m, int n, real* e);

}  // namespace vk

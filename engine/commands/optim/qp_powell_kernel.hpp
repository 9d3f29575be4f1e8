// Dual active-set kernel of the POWELL method: minimises 1/2 x'Gx + g'x
// subject to a_k'x = b_k (k <= e), a_k'x >= b_k (e < k <= m) and
// l <= x <= u, starting from the unconstrained minimum and adding the most
// violated constraint at a time while the multipliers of the active
// inequalities stay non-negative.
#pragma once

#include <vector>

#include "engine/core/real.hpp"

namespace vk::optim {

struct powell_result {
  std::vector<real> x;      // solution (n)
  std::vector<int> active;  // active constraint indices: 1..m rows, m+i lower, m+n+i upper bound
  std::vector<real> u;      // their multipliers
  int status = 0;           // 0 solved, 1 iteration limit, -k constraint k inconsistent
  real delta = 0;           // multiple of the identity added to G
};

// A: m by n column-major; G: n by n column-major, unchanged on return. With
// matrix false G's upper triangle holds R with R'R the matrix.
powell_result QPPOWL(int n, int m, int e, const real* A, const real* b, const real* g,
                     const real* G, bool matrix, const real* xl, const real* xu, int iter_limit,
                     real eps, real diagr);

}  // namespace vk::optim

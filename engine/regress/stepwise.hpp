// Stepwise selection of regressors by the sweep operator on the packed
// cross-product matrix of the candidates and the dependent variable.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/real.hpp"

namespace vk {

struct stepwise_params {
  real fe = -1, fx = -1, pe = -1, px = -1;  // -1: not given
  int nob = 0;                              // observations
  bool constant = true;                     // the equation has a constant term
};

// Sweep (sign 1) or reverse sweep (sign -1) of the packed symmetric matrix a
// of order n1 on pivot k (1-based).
void SWEEPP(std::vector<real>& a, int n1, int k, real sign);

// a: packed cross products of order n+1 (the n candidates, forced ones
// 1..nf first, then the dependent); m, d: per-variable vectors carried along
// (d: reference sums of squares for the tolerances); list: their list
// references. Prints the stepping table; compacts a, m, d and list to the
// kept regressors; n becomes their number; coef receives their coefficients
// and, last, the residual sum of squares; status the final codes of the
// original entries; idx the former positions of the kept entries (the last
// one the constant's code when the equation has a constant). Sets NPARM.
void STEPW(std::vector<real>& a, std::vector<real>& m, std::vector<real>& d,
           std::vector<std::int32_t>& list, int& n, std::vector<real>& coef, int nf,
           const stepwise_params& p, std::vector<int>& status, std::vector<int>& idx);

}  // namespace vk

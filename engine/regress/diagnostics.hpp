// Regression diagnostics of the DIAGNOSE command over an estimation sample.
#pragma once

#include <vector>

#include "engine/core/real.hpp"

namespace vk {

struct diagnose_request {
  bool acf = false, reset = false, heterosc = false, whitetes = false;
  int unit = 0;  // UNIT=: summary records (0: none)
  bool recursive = false, recresid = true, backward = false, chowtest = false;
  int chowone = 0, gqobs = 0, mhet = 0, siglevel = 5, recunit = 0;
  int mbeg = 1;  // observation number of the first row
  int bootsamp = 0, bootunit = 0;
  bool bootlist = false, jackknife = false;
  bool hansen = false, ctest = false;
};

// X: N rows of K regressors (row-major, the constant last when the equation
// has one); y and e: observed values and residuals; v: packed covariance of
// the coefficients (empty when none is available); has_const: the equation
// has a constant term.
void FDIAG(const std::vector<real>& X, int K, const std::vector<real>& y,
           const std::vector<real>& e, const std::vector<real>& v, bool has_const,
           const diagnose_request& rq);

}  // namespace vk

// The residual statistics of one pass over an estimation's (or a
// forecast's) observed values and residuals: Durbin-Watson, von Neumann
// ratio, first-order autocorrelation, observed-versus-predicted R-square,
// the runs test, Durbin's h, the forecast-error measures, skewness,
// kurtosis, the Jarque-Bera test, the goodness-of-fit test of normality and
// the Hall-Pagan test. Computed once, with their $ results; the residual
// printer prints them (with the p-values of the chi-square statistics,
// whose routine reports a statistic out of its range as it is printed).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/real.hpp"

namespace vk::est {

// Where a pass reads the observed values and residuals: two vectors in
// memory, or the records an estimation of blocked data left on "VOSK_3",
// one a block of `block` rows holding the block's observed values, then its
// residuals.
struct residual_rows {
  const std::vector<real>* y = nullptr;
  const std::vector<real>* e = nullptr;
  int unit = 0;
  std::int64_t rows = 0, block = 0;

  std::int64_t size() const { return unit != 0 ? rows : static_cast<std::int64_t>(e->size()); }
  // f(i, y_i, e_i) for every row in order (i from 0); false when the
  // scratch file could not be read back.
  bool each(const std::function<void(std::int64_t, real, real)>& f) const;
};

inline residual_rows rows_in_memory(const std::vector<real>& y, const std::vector<real>& e) {
  residual_rows r;
  r.y = &y;
  r.e = &e;
  return r;
}

struct residual_statistics {
  bool computed = false;  // false: no rows, nothing to print
  int n = 0;
  real sum = 0, sabs = 0, dw = 0, vn = 0, rho = 0, variance = 0, r2op = 0, r2an = 0;
  bool antilog = false;
  // The runs test: shown when both signs occur and its variance is not 0.
  bool runs_shown = false;
  int runs = 0, npos = 0, nzero = 0, nneg = 0;
  real runs_z = 0;
  // Durbin's h (distributed-lag models): computable, and its value.
  bool durh_ok = false;
  real durh = 0;
  // Forecast-error measures.
  real mean_error = 0, sse = 0, mse = 0, mae = 0, mspe = 0, theil = 0;
  real bias = 0, var = 0, cov = 0, reg = 0, dist = 0;
  // Skewness, kurtosis and Jarque-Bera.
  real skew = 0, kurt = 0, sesk = 0, seku = 0, jb = 0;
  // The goodness-of-fit test for normality: groups, observed and expected
  // counts, chi-square with its degrees of freedom.
  int groups = 0, gdf = 0;
  std::vector<real> observed, expected;
  real chi = 0;
  // The Hall-Pagan test (LM with DUMP, while no prediction is 0).
  bool hall_pagan = false;
  real hp = 0;
};

// The statistics of one pass, with the switches of the estimation control
// record as they stand; sets $R2OP, $DW and $RHO, and $R2AN, $DURH and $JB
// where they apply. kp: the coefficients less restrictions.
residual_statistics residual_statistics_of(const residual_rows& rows, bool forecast, real kp);

}  // namespace vk::est

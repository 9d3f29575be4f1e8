// The one way an estimator fills its estimation result: the sums of its
// fit, its estimates and the rows it used go into a model_fit (written with
// designated initializers, in the order of the fields), result_of turns it
// into the result publish() takes, and the coefficients are named after the
// variable list or entry by entry.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/real.hpp"
#include "engine/estimation/estimation_result.hpp"

namespace vk::est {

struct model_fit {
  real n = 0;                 // observations (ZZ)
  std::optional<real> swt{};  // sum of the weights (none: n)
  real df = 0;                // degrees of freedom as the estimator fixed them
  real sse = 0, sst = 0, raw = 0;
  real seplot = 0;             // standard error of the residual plot
  real llf = 0;                // log-likelihood of the fit (XMAXL)
  std::vector<real> b{}, v{};  // coefficients and their packed covariance
  std::vector<real> xbar{};    // means of the list columns, the dependent variable's last
  std::vector<real> xvar{};    // their sums of squared deviations
  std::vector<int> obs{};      // observation number of each row used
  std::vector<real> y{}, e{};  // observed values and residuals of those rows
};

// The result of estimation command `command` with K coefficients and the
// fit f; its coefficients and dependent variable are named after the list
// entries VLIST/VLAG(1..nf) (none when nf is 0).
estimation_result result_of(int command, int K, model_fit f, int nf = 0);

// Names the next coefficient (or, last, the dependent variable) after list
// entry code with its lag word.
void name_entry(estimation_result& r, std::int32_t code, std::int32_t lag);

// The output series slot over observations 1..mend: the missing code, and
// values[i] at observation rows[i].
void store_series(std::int32_t slot, std::int64_t mend, const std::vector<int>& rows,
                  const std::vector<real>& values);

}  // namespace vk::est

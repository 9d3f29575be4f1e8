// Residual printer in forecast mode: the listing and statistics of the
// forecast errors of FCAST.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/real.hpp"
#include "engine/estimation/residual_statistics.hpp"

namespace vk {

// What the forecast mode of the residual printer needs besides the observed
// values and the errors.
struct forecast_mode {
  const std::vector<int>* obs = nullptr;    // observation number of each row
  const std::vector<real>* sefc = nullptr;  // forecast standard error of each row
  bool coef_given = false;                  // coefficients from COEF=, not from the last estimation
  bool percent = false;                     // growth ratios and relative errors after each row
  bool afcse = false;                       // BLUP standard errors with the estimation-error term
  int kprime = 0;                           // coefficients less restrictions (normality groups)
  std::int32_t idvar = 0;                   // identifier variable of the wide listing (IDVAR=)
  std::int64_t first_valid = 0;             // first observation whose BLUP forecast is valid
  int unit = 0;  // UNIT=: an open unit that receives the root mean square error record
};

// Listing (with the standard-error column when the coefficients come from the
// last estimation), the forecast-error measures and the normality statistics
// of forecast errors e = y - prediction.
void OLSRES(const est::residual_rows& rows, const est::residual_statistics& s,
            const forecast_mode& fm);

}  // namespace vk

// The prediction set-ups of the estimation families: what FCAST and
// DIAGNOSE read from a family's coefficient vector beyond the K
// coefficients of its linear combination, and how the prediction is formed
// from that combination (autoregressive errors, Box-Cox powers, distributed
// lags, a cross-section's fixed effect, an exponential mean). Each family's
// row in the family table names its set-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/real.hpp"

namespace vk::est {

// What the forecasting command hands a set-up.
struct prediction_request {
  std::vector<real> coef;         // the whole coefficient vector (COEF= or the last estimation's)
  int k = 0;                      // coefficients of the linear combination
  int nlist = 0;                  // list entries, the dependent variable included
  bool rho_given = false;         // RHO= given (or taken from the estimation)
  bool srho_given = false;        // SRHO= given
  int order = 0;                  // ORDER=
  int ncross = 0;                 // NCROSS=
  int csnumber = 0;               // CSNUMBER=
  bool fixed = false;             // FIXED
  real poolse = 0;                // POOLSE=
  int lag = 0;                    // LAG= (the distributed-lag length)
  bool exponential = false;       // the estimation's mean is the exponential of the index
  bool choice = false;            // the estimation is a multinomial choice model
  int autoregressive = 0;         // autoregressive coefficients ending a nonlinear model's vector
  std::string command = "FCAST";  // the command asking (its word in a refusal)
};

struct prediction_model {
  // Autoregressive errors: the order and the coefficients taken from the
  // vector when RHO= and SRHO= were not given (negative order: none).
  bool autoregressive = false;
  int order = 0;
  bool has_rho = false, has_rho2 = false;
  real rho = 0, rho2 = 0;
  // Box-Cox powers of the list entries, the dependent variable's last.
  std::vector<real> powers;
  // Distributed lags: the lagged columns are made from the one before and
  // the first `dlag` rows are dropped.
  int dlag = 0;
  // A pooled model: the cross-section predicted, its standard error and
  // (FIXED) its fixed effect.
  bool pooled = false;
  int ncross = 0, csnumber = 0;
  real pool_se = 0, fixed_effect = 0;
  bool has_fixed = false;
  // The prediction is the exponential of the linear combination.
  bool exponential = false;
  // A refusal: its line and $ERR (the command goes on when the flag is off).
  std::string error;
  std::int32_t err = 0;
};

// A set-up: false with model.error set when the forecast cannot be made.
using prediction_setup = bool (*)(const prediction_request&, prediction_model&);

// The linear combination as it stands.
bool linear_prediction(const prediction_request& rq, prediction_model& m);
// First- or 2nd-order autoregressive errors, the coefficients after the K
// coefficients of the vector.
bool autoregressive_prediction(const prediction_request& rq, prediction_model& m);
// Box-Cox powers after the K coefficients, one per list entry, then the
// autoregressive coefficient when the model has one.
bool box_cox_prediction(const prediction_request& rq, prediction_model& m);
// Polynomial distributed lags of LAG periods.
bool distributed_lag_prediction(const prediction_request& rq, prediction_model& m);
// A pooled model: after the K coefficients the NCROSS autocorrelation
// coefficients, the NCROSS standard errors and (FIXED) the NCROSS effects.
bool pooled_prediction(const prediction_request& rq, prediction_model& m);
// A maximum-likelihood model: an exponential mean for the count models.
bool likelihood_prediction(const prediction_request& rq, prediction_model& m);
// A maximum-entropy model: the linear model's combination; a choice model
// has none.
bool entropy_prediction(const prediction_request& rq, prediction_model& m);
// A nonlinear model's own equations, with first- or 2nd-order
// autoregressive errors when its vector ends with their coefficients (ORDER=
// may ask for fewer).
bool equation_prediction(const prediction_request& rq, prediction_model& m);

}  // namespace vk::est

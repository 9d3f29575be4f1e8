#include "engine/estimation/prediction_models.hpp"

#include <algorithm>

#include "engine/core/edit_format.hpp"

namespace vk::est {
namespace {

// Element j (0-based) of the vector, when it holds one. Places are counted
// in 64 bits: NCROSS= may be as large as an option holds.
bool element(const prediction_request& rq, std::int64_t j, real& x) {
  if (j < 0 || j >= static_cast<std::int64_t>(rq.coef.size())) return false;
  x = rq.coef[static_cast<std::size_t>(j)];
  return true;
}

// The autoregressive coefficients from element `at` on, unless given.
void take_rho(const prediction_request& rq, std::int64_t at, prediction_model& m) {
  m.autoregressive = true;
  m.order = std::max(rq.order, 1);
  if (!rq.rho_given) m.has_rho = element(rq, at, m.rho);
  if (m.order == 2 && !rq.srho_given) m.has_rho2 = element(rq, at + 1, m.rho2);
}

}  // namespace

bool linear_prediction(const prediction_request&, prediction_model&) { return true; }

bool autoregressive_prediction(const prediction_request& rq, prediction_model& m) {
  take_rho(rq, rq.k, m);
  return true;
}

bool box_cox_prediction(const prediction_request& rq, prediction_model& m) {
  m.powers.assign(static_cast<std::size_t>(rq.nlist), 1);
  for (int i = 0; i < rq.nlist; ++i) element(rq, rq.k + i, m.powers[static_cast<std::size_t>(i)]);
  // Autocorrelated errors: the coefficient follows the powers.
  real r = 0;
  if (rq.rho_given || element(rq, rq.k + rq.nlist, r)) take_rho(rq, rq.k + rq.nlist, m);
  return true;
}

bool distributed_lag_prediction(const prediction_request& rq, prediction_model& m) {
  m.dlag = std::max(rq.lag, 0);
  return true;
}

bool pooled_prediction(const prediction_request& rq, prediction_model& m) {
  if (rq.ncross < 1) {
    m.error = " ...ERROR..NCROSS= OPTION REQUIRED FOR POOL";
    m.err = 49009;
    return false;
  }
  const int n = rq.ncross;
  m.pooled = true;
  m.ncross = n;
  m.csnumber = std::clamp(rq.csnumber, 1, n);
  const int cs = m.csnumber - 1;
  take_rho(rq, std::int64_t(rq.k) + cs, m);
  m.order = 1;
  m.pool_se = rq.poolse;
  if (m.pool_se == 0) element(rq, std::int64_t(rq.k) + n + cs, m.pool_se);
  if (rq.fixed) {
    // FIXED asks for the effect of the cross-section: a vector without the
    // effects (a model estimated without FIXED) cannot give it.
    m.has_fixed = element(rq, rq.k + 2 * std::int64_t(n) + cs, m.fixed_effect);
    if (!m.has_fixed) {
      m.error = " ...ERROR..COEF VECTOR ONLY CONTAINS" +
                ed::I(static_cast<std::int64_t>(rq.coef.size()), 4) + " VALUES";
      m.err = 49008;
      return false;
    }
  }
  return true;
}

bool likelihood_prediction(const prediction_request& rq, prediction_model& m) {
  m.exponential = rq.exponential;
  return true;
}

bool entropy_prediction(const prediction_request& rq, prediction_model& m) {
  if (!rq.choice) return true;
  m.error = " ...ERROR.." + rq.command + " IS NOT AVAILABLE FOR A MULTINOMIAL CHOICE MODEL";
  m.err = rq.command == "FCAST" ? 49999 : 69999;
  return false;
}

bool equation_prediction(const prediction_request& rq, prediction_model& m) {
  if (rq.autoregressive < 1) return true;
  prediction_request ar = rq;
  ar.order = rq.order > 0 ? std::min(rq.order, rq.autoregressive) : rq.autoregressive;
  take_rho(ar, rq.k, m);
  return true;
}

}  // namespace vk::est

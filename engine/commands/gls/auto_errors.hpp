// The estimators of AUTO: first-order and second-order autoregressive
// errors by transformed least squares, and errors of any autoregressive or
// moving-average order by nonlinear least squares.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/commands/gls/family_common.hpp"
#include "engine/core/real.hpp"
#include "engine/estimation/test_statistics.hpp"

namespace vk::gls {

// Error codes of AUTO (the command number's thousands plus these).
enum auto_error : int {
  ae_rhs = 10,
  ae_incompatible = 11,
  ae_list = 12,
  ae_too_few = 13,
  ae_no_data = 14,
  ae_unstable = 15,
  ae_singular = 16,
  ae_memory = 17,
  ae_first_difference = 18,
  ae_both_rhos = 19,
  ae_restrict = 20,
  ae_order_limit = 21,
  ae_lag_numbers = 22
};
std::int32_t auto_err(int code);

// What AUTC hands to its estimators.
struct auto_setup {
  model_list list;
  model_data data;
  std::vector<real> xbar, xvar;  // means and deviation sums of the loaded columns
  output_slots out;
  std::int64_t mend = 0;
  int iter = 19, order = 1, gap = 0, nmiss = 1, numarma = 0;
  real conv = VK_R(0.001), rho = -99, srho = -99;
  bool ml = false, gs = false, drop = false, miss = false, dlag = false, dn = false;
  bool preper = false, piter = true, logdep = false, dump = false;
  bool restricted = false;  // restrictions imposed on every candidate
  restriction_set rs;
};

// Imposes the restrictions on a candidate's coefficients b; vr receives
// the restricted covariance from the cross products xtx. False when the
// cross products cannot be inverted or the restrictions not imposed.
bool restrict_candidate(const auto_setup& s, const std::vector<real>& xtx, std::vector<real>& b,
                        std::vector<real>& vr);

void AUTO(auto_setup& s);
void AUT2(auto_setup& s);
void ARCON(auto_setup& s);

}  // namespace vk::gls

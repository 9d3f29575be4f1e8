// The sandwich covariance every estimator shares: the long-run covariance
// of the scores (the meat, with kernel-weighted autocovariances for the
// Newey-West and GMM forms) and the product A M A with the unscaled
// covariance A of the coefficients (the bread).
#pragma once

#include <string>
#include <vector>

#include "engine/core/real.hpp"

namespace vk::est {

// Adds to meat (packed m x m) the sum over the lags l = first_lag..last_lag
// of sum_t w_l (g_t g_{t-l}' + g_{t-l} g_t'), the lag-0 term counted once
// and unweighted; a lag of n or more pairs no rows and adds nothing.
// scores holds g column by column: element (t, a), t 0-based of n rows, a
// 1-based of m, at (a - 1) n + t. weights[l] is w_l.
void add_hac_terms(std::vector<real>& meat, const std::vector<real>& scores, int n, int m,
                   int first_lag, int last_lag, const std::vector<real>& weights);

// The scores x_t e_t of a least-squares fit: column a of X (leading
// dimension ld, rows 1..n) times the residuals e.
std::vector<real> regression_scores(const std::vector<real>& X, int ld, int n, int k,
                                    const std::vector<real>& e);

// The kernels of the autocovariance weights, by name: TRUNC, BARTLETT, QS,
// PARZEN, TUKEY (HETCOV: no lags). is_hac_kernel says whether a name is one.
bool is_hac_kernel(const std::string& name);
// The weight of lag j among L lags (j / (L + 1) along the kernel).
real hac_kernel_weight(const std::string& name, int j, int L);
// The weights of the kernel of L lags for n rows (index 0 unused, 1): those
// of lags 1..L, or only up to n - 1 when L is larger, as a longer lag pairs
// no rows.
std::vector<real> hac_kernel_weights(const std::string& name, int L, int n);
// The lag length the kernel picks for n observations.
int hac_automatic_lag(const std::string& name, int n);

// bread * meat * bread, every matrix packed k x k.
std::vector<real> sandwich(const std::vector<real>& bread, const std::vector<real>& meat, int k);

// The heteroskedasticity- and autocorrelation-consistent covariance of a
// least-squares fit: sandwich(v, meat) with the Bartlett-weighted scores
// x_t e_t up to lag lags (0: White's form). With stacked > 1 the n rows are
// that many blocks of n / stacked rows, row t of every block belonging to
// observation t: the observation's score is the sum of its rows' scores.
std::vector<real> regression_sandwich(const std::vector<real>& v, const std::vector<real>& X,
                                      int ld, int n, int k, const std::vector<real>& e, int lags,
                                      int stacked = 1);

}  // namespace vk::est

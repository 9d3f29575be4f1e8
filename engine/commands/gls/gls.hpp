// Linear regressions with non-spherical errors: AUTO (autoregressive and
// moving-average errors), GLS (a given error covariance), POOL (pooled
// cross-section time series) and DLAGS (polynomial distributed lags).
#pragma once

namespace vk {

// AUTO: options, list and sample, then the first-order, second-order or
// any-order error estimator.
void AUTC();
// GLS: options, list, sample and the weighting matrix, then the estimate.
void GLS();
// POOL: options, list, sample and the cross-sections, then the pooled
// estimator.
void POOL();
// DLAGS: options, list, lag lengths, then the polynomial-lag estimate.
void DLCON();

}  // namespace vk

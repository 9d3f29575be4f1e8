// ARIMA time series: identification, estimation and forecasting of ARIMA
// models (ARIMA) and the unit-root and cointegration tests (COINTEGR).
#pragma once

namespace vk {

// Controller of ARIMA and COINTEGR.
void BJCON();

}  // namespace vk

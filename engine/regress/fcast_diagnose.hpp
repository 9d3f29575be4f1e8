// FCAST and DIAGNOSE: forecasts from the last estimation (or a given
// coefficient vector) and the regression diagnostics over a sample.
#pragma once

namespace vk {

// Controller of FCAST (command 49) and DIAGNOSE (command 69).
void FCAST();

}  // namespace vk

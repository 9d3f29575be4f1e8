// Least-squares regression, and the estimation services the estimation
// commands share (the control record, the result printers), brought in
// from the road below the families.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/records.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/report/fit_report.hpp"

namespace vk {

// Controllers.
void OLS();
void IMLS();
void STATS();

}  // namespace vk

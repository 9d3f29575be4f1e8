// Robust and nonparametric regression: the ROBUST, NONPAR and FLS commands.
#pragma once

namespace vk {

// Controller of ROBUST, NONPAR and FLS: options, list, sample and output
// variables, then the estimator of the command.
void ROBC();

}  // namespace vk

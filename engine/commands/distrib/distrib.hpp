// DISTRIB: densities, distribution functions, critical values and the
// log-likelihood of given values under a chosen distribution.
#pragma once

namespace vk {

// Controller of the DISTRIB command.
void DISTR();

}  // namespace vk

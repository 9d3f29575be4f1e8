// INDEX (price and quantity index numbers) and SMOOTH (moving averages,
// seasonal factors, exponential smoothing, Hodrick-Prescott filter): one
// option table and one controller.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/real.hpp"

namespace vk {

void INDEXC();

// The Hodrick-Prescott trend of x: the T minimising sum (x - T)^2 plus
// lambda times the sum of squared second differences of T, from the
// pentadiagonal system (I + lambda D'D) T = x.
std::vector<real> hp_trend(const std::vector<real>& x, real lambda);

}  // namespace vk

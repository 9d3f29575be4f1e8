// PLOT, GRAPH and CONFIDENCE: character plots, gnuplot graphs and the
// confidence intervals and joint confidence region of estimated coefficients.
#pragma once

namespace vk {

// Controller of PLOT, GRAPH and CONFIDENCE.
void PLOTC();

}  // namespace vk

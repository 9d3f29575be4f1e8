// Option pricing (CALLOPTION, PUTOPTION), the PORTFOLIO mean-variance
// analysis and the STOCKGRAPH technical analysis.
#pragma once

namespace vk {

// Controller of CALLOPTION (103) and PUTOPTION (104).
void FINCON();
// Controller of PORTFOLIO (105).
void PORCON();
// Controller of STOCKGRAPH (106).
void TECHON();

}  // namespace vk

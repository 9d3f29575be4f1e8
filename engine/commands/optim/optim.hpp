// Linear and quadratic programming: the LP and QP commands.
#pragma once

namespace vk {

// Controller of LP: maximise (or minimise) c'x subject to A x <= b, x >= 0.
void LINC();
// Controller of QP: optimise c'x + x'Qx subject to A x <= b (leading rows
// equalities) and bounds, by the POWELL or the STEP method, then the dual.
void QPCON();

}  // namespace vk

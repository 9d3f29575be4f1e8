// RESET (and the reset of STOP, QUIT, EXIT and the stop paths).
#pragma once

namespace vk {

void RESET();

}  // namespace vk

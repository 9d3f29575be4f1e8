// CHECKOUT: report of the machine, the storage sizes and the floating-point
// format of this build, with a few arithmetic self-tests; on request a file
// of random numbers, a test of the free work array, or the division test.
#pragma once

namespace vk {

// Controller of the CHECKOUT command.
void CHECK();

}  // namespace vk

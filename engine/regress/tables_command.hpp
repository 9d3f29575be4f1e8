// TABLES: report table of the last estimation.
#pragma once

namespace vk {

// Controller of TABLES (command 71).
void TABLEC();

}  // namespace vk

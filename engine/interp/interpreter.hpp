// The command interpreter's routines that other parts of the engine call.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/real.hpp"
#include "engine/output/messages.hpp"
#include "engine/session/command_lines.hpp"

namespace vk {

// Command loop; returns when the run ends or PARM/SIZE need new storage.
void AAA();
// The command prompt by run mode.
void CMDPRMT();
// SET, DISPLAY and FILE.
void SETDIS();
// Start-up driver of one run.
void STARTUP(std::int32_t& mode, std::int32_t& handle, std::int32_t& precision,
             std::int32_t& word_size);

// Controller of a command that this build does not provide: prints
// " ...ERROR..<word> COMMAND IS NOT AVAILABLE IN THIS BUILD", sets the error
// flag and $ERR to command number x 1000 + 999.
void not_available();

// SPREAD: hands the command line to the platform service (operation 4);
// prints nothing.
void spread_block();
// DELETX: deletes the variables of the scanned list (SCNCOM) and clears the
// pending-delete flag; set by the subsystem that provides DELETE.
extern void (*deletx_routine)();

}  // namespace vk

// The command interpreter's routines that other parts of the engine call.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/real.hpp"
#include "engine/output/messages.hpp"

namespace vk {

// Command loop; returns when the run ends or PARM/SIZE need new storage.
void AAA();
// Reads the next command (INPCOM.IKOD, VCOM, SCNCOM.ISTART).
void INPUT();
// A command that read the line after its own (and does not take it) gives
// it back: the command loop runs that line next instead of reading one.
void give_back_line();
// The command prompt by run mode.
void CMDPRMT();
// SET, DISPLAY and FILE.
void SETDIS();
// Start-up driver of one run.
void STARTUP(std::int32_t& mode, std::int32_t& handle, std::int32_t& precision,
             std::int32_t& word_size);

// Record reader, text mode: reads one record of unit into text (blank
// padded to n). Sets OCOM.OEOF / OCOM.OERR.
void READIT_text(int unit, char* text, int n);
// Free-format values: reads nmax values from the record (continuing over
// records) into values[0..nmax-1]; text receives the last record.
void READIT_values(int unit, char* text, int n, real* values, int nmax);
// Formatted values: reads nmax values from one record with the format text
// made of nwords 8-character words (more than 30 stop the run, code 110).
// A format that asks for a further record meets the end of input (OEOF); a
// value that does not convert sets OERR.
void READIT_format(int unit, char* text, int n, real* values, int nmax,
                   const std::array<char, 8>* words, int nwords);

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

// The title of the running command: the title buffer, or the title the
// command reader printed (and cleared) before this command's output.
std::string current_title();

}  // namespace vk

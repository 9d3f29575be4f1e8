// The dispatch table: for every command number its pass-1 class, its pass-2
// controller and whether $ERR is cleared before the controller runs, all
// taken from the command catalogue (engine/core/command_catalogue.def).
// Controllers of commands that this build does not provide are
// not_available. A subsystem that provides a command names its controller
// in the command's catalogue row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/commands.hpp"
#include "engine/session/command_lines.hpp"

namespace vk {

using controller = void (*)();

struct command_row {
  pass1 cls;
  controller run;  // pass-2 block
  bool clear_err;  // $ERR := 0 first
};

// Row of command number k (1..137).
const command_row& command_row_of(int k);

// Blocks of the command loop itself.
void stop_block();         // STOP, QUIT, EXIT
void parm_block();         // PARM
void size_block();         // SIZE
void download_block();     // DOWNLOAD
void ignored_block();      // RESTRICT, LAMBDA, LAGS
void test_block();         // TEST
void end_block();          // END
void endif_block();        // ENDIF
void else_block();         // ELSE
void voskedit_block();     // VOSKEDIT
void rewind_block();       // REWIND
void pause_block();        // PAUSE
void reset_block();        // RESET
void nothing_block();      // sub-commands and spare slots
void format_block();       // FORMAT/TIMEFMT/AXISFMT reaching the loop
void result_area_block();  // 136, 137

// Routines of other subsystems that blocks of the interpreter call through a
// pointer; install_controllers() sets them (and the reset routine of the
// output layer) before every run, so an engine that links the dispatch table
// has every one of them.
// AFILE(code, name): FILE command words.
extern void (*afile_routine)(std::int32_t code, std::string_view name);
// SAVEX: the shared workspace block (COMPRESS, SAVE, RESTORE, PARM, SIZE).
extern void (*savex_routine)();
// TEST with the coefficient area of the last estimation.
extern void (*test_routine)();

// Points the routines above at the controllers this engine is built with.
// The command loop's own routines behind engine/session/command_lines.hpp,
// which install_controllers installs there.
namespace loop {
void INPUT();
void give_back_line();
void SCANIT();
std::string current_title();
void EXECUTE_block();
const substituted_line* current_substitution();
int procedure_level();
void forget_loops();
}  // namespace loop

void install_controllers();

}  // namespace vk

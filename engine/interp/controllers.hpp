// The command table: for every command number its pass-1 class, its pass-2
// controller and whether $ERR is cleared before the controller runs.
// Controllers of commands that this build does not provide are
// not_available. A subsystem that provides a command puts its controller in
// the command's row of command_table.cpp.
#pragma once

#include <cstdint>
#include <string_view>

namespace vk {

using controller = void (*)();

enum class pass1 : char {
  D,  // dispatched at once, no scan, no error-flag test
  L,  // variable list
  N,  // variable list that may name new variables
  P,  // no variable list
};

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

// Routines of other subsystems that blocks of the interpreter call; a
// subsystem that provides one sets the pointer at load time.
// AFILE(code, name): FILE command words.
extern void (*afile_routine)(std::int32_t code, std::string_view name);
// SAVEX: the shared workspace block (COMPRESS, SAVE, RESTORE, PARM, SIZE).
extern void (*savex_routine)();
// TEST with the coefficient area of the last estimation.
extern void (*test_routine)();

}  // namespace vk

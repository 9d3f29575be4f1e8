// The dispatch table, made from the command catalogue: one row per command
// number (pass-1 class, pass-2 controller, $ERR cleared first). Commands
// whose subsystem is not part of this build run not_available.
#include "engine/commands/arima/arima.hpp"
#include "engine/commands/checkout/checkout_command.hpp"
#include "engine/commands/distrib/distrib.hpp"
#include "engine/commands/finance/finance.hpp"
#include "engine/commands/games/games.hpp"
#include "engine/commands/gls/gls.hpp"
#include "engine/commands/limdep/limdep.hpp"
#include "engine/commands/nonlin/nonlin.hpp"
#include "engine/commands/optim/optim.hpp"
#include "engine/commands/plots/plots.hpp"
#include "engine/commands/robust/robust.hpp"
#include "engine/commands/stats/index_smooth.hpp"
#include "engine/commands/systems/systems.hpp"
#include "engine/commands/user/user.hpp"
#include "engine/dataio/data_commands.hpp"
#include "engine/estimation/test_statistics.hpp"
#include "engine/expr/expr_commands.hpp"
#include "engine/files/file_command.hpp"
#include "engine/files/files_commands.hpp"
#include "engine/files/reset_command.hpp"
#include "engine/files/sample_commands.hpp"
#include "engine/interp/controllers.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/loops.hpp"
#include "engine/output/macdep.hpp"
#include "engine/regress/estimation.hpp"
#include "engine/regress/fcast_diagnose.hpp"
#include "engine/regress/tables_command.hpp"

namespace vk {

namespace {
// Finds what runs for a command number by direct indexing, and ties the interpreter's routine
// pointers to this engine's controllers. The macro turns each catalogue entry into one row and
// drops the entry's number, so position alone links a command to its row: the catalogue has to
// list the commands in number order from 1 without gaps. command_row_of reads the table, while
// install_controllers sets pointers that must be in place before interpreter blocks call through
// them.
const command_row rows[n_commands] = {
#define VK_COMMAND(number, id, english, french, menu, star, title, cls, err, controller) \
  {pass1::cls, &controller, catalogue_detail::err},
#include "engine/core/command_catalogue.def"
#undef VK_COMMAND
};
const command_row out_of_range{pass1::N, nothing_block, false};

// The pointer type passes the code by value, so AFILE works on a local copy and a change it makes
// to the number does not reach the caller.
void afile_entry(std::int32_t code, std::string_view name) {
  std::int32_t unit = code;
  AFILE(unit, name);
}
}  // namespace

// Command 1 is rows[0]. A number such as 0 or n_commands + 1 gets the shared do-nothing row, so
// the array is not read outside its bounds.
const command_row& command_row_of(int k) {
  if (k < 1 || k > n_commands) return out_of_range;
  return rows[k - 1];
}

void install_controllers() {
  afile_routine = &afile_entry;
  savex_routine = &SAVEX;
  test_routine = &TEST_command;
  set_reset_routine(&RESET);
  set_binary_conversion_routine(&BINCNV);
  deletx_routine = &DELETX;
  rsa_demo_routine = &RSADEM;
  command_line_routines lines;
  lines.input = &loop::INPUT;
  lines.give_back_line = &loop::give_back_line;
  lines.scan = &loop::SCANIT;
  lines.current_title = &loop::current_title;
  lines.execute = &loop::EXECUTE_block;
  lines.current_substitution = &loop::current_substitution;
  lines.procedure_level = &loop::procedure_level;
  lines.forget_loops = &loop::forget_loops;
  install_command_lines(lines);
}

}  // namespace vk

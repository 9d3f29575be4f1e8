// What a running command asks of the command loop: the next command line
// (a command that reads its own sub-command lines), giving a line back, a
// scan of the line, the running command's title, EXECUTE of a stored
// procedure and the loop state a few commands look at. The command loop
// (engine/interp) installs its routines here before the first command, so
// that the commands reach them without including the loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

// Reads the next command (INPCOM.IKOD, VCOM, SCNCOM.ISTART).
void INPUT();
// INPUT for a line of a command's own block (RESTRICT ... END) read while
// the command's work space lies past the variables: a definition or a TITLE,
// FORMAT, TIMEFMT, AXISFMT or NAMEFMT line comes back as a command with its
// text not stored, since storing it would put a variable over that space.
void INPUT_own_line();
// Whether the line being read is such a line (the command loop's INPUT asks).
bool own_line_reading();
// A command that read the line after its own (and does not take it) gives
// it back: the command loop runs that line next instead of reading one.
void give_back_line();
// Reads the rest of the command line once into the variable list (WS.vlist
// through VLIST/VLAG, count SCNCOM.NF) and the argument words (VLCOM, counts
// SCNCOM.NOPS and NWORDS), under the list flags OCOM.OTNUM and OCOM.ONEWV.
void SCANIT();
// The title of the running command: the title buffer, or the title the
// command reader printed (and cleared) before this command's output.
std::string current_title();
// EXECUTE (16): runs a stored procedure or a recorded loop.
void EXECUTE_block();

// The last line the loop substitution worked on: the line before the change
// with every replaced symbol written as '\x01' (so lines that differ only in
// their index values share it), the line after it, and where each index
// text went.
struct substituted_line {
  struct index_text_at {
    std::size_t at = 0, length = 0;  // 0-based columns in text
    std::int32_t index = 0;
  };
  std::string pattern;
  std::string text;
  std::vector<index_text_at> indexes;
};
// The record of the last substitution while the command line (VCOM,
// INPCOM.LENGTH) is still the line it made; nullptr otherwise.
const substituted_line* current_substitution();

// Procedure levels in use (0 when none runs).
int procedure_level();
// Forgets every loop and procedure level (RESET) without touching
// variables or the sample; a procedure file being read stays pending.
void forget_loops();

// The command loop's routines behind the functions above.
struct command_line_routines {
  void (*input)() = nullptr;
  void (*give_back_line)() = nullptr;
  void (*scan)() = nullptr;
  std::string (*current_title)() = nullptr;
  void (*execute)() = nullptr;
  const substituted_line* (*current_substitution)() = nullptr;
  int (*procedure_level)() = nullptr;
  void (*forget_loops)() = nullptr;
};
void install_command_lines(const command_line_routines& routines);

}  // namespace vk

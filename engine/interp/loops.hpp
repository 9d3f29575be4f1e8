// DO loops, procedures and the commands that sit beside them in the command
// loop: DIMENSION, NAMES, DUMP, HELP and the script debugger.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/session/command_lines.hpp"

namespace vk {

namespace expr {
struct kept_code;
}

// Blocks of the command loop.
void DO_block();       // DO (13) and PROCEDUR (80)
void ENDO_block();     // ENDO (24): closes an iteration when replaying
void PROCEND_block();  // PROCEND (81)
void DIMEN();          // DIMENSIO (22)
void DUMPIT();         // NAMES (19) and DUMP (23)
void HELP();           // HELP (18)

// What INPUT made of a procedure line: its command, where the words after
// the keyword start, a '?' ahead of the keyword, and the column of the first
// character. A line read again on a later pass of a loop is taken from this
// reading instead of being assembled, scanned and looked up afresh.
struct line_reading {
  std::int32_t command = 0;
  std::int32_t istart = 0;
  bool quiet = false;
  int first_col = 1;
  std::uint32_t settings = 0;  // the SET switches the keyword lookup depended on
};

// Input side of loops and procedures, called by INPUT.
// True when a procedure level is running and its next line was put into the
// command line (VCOM, INPCOM.LENGTH). An error of the previous command
// (ODONT) drops every procedure level first. With replayed given, a line
// read before under the same settings is put into the command line with its
// loop symbols already replaced, and *replayed is its reading; INPUT then
// only applies that reading.
bool EXECS_next_line(std::uint32_t settings = 0, const line_reading** replayed = nullptr);
// The switches a line's reading depends on, when a line read before may be
// taken from that reading now (false: INPUT must read the next line afresh).
bool plain_reading(std::uint32_t& settings);
// What INPUT leaves when it takes the line in the command line from its
// earlier reading.
void take_line_reading(const line_reading& reading);
// The command loop's next turn, when it is a line of the running level that
// INPUT would take from its earlier reading and whose command runs as it
// stands: a GENR line with code kept from an earlier pass (*code and
// *values then say what GENC_kept runs) or the level's ENDO. Puts the line
// into the command line, leaves what INPUT leaves for it and returns its
// command; 0 when the line must be read the ordinary way (nothing done).
// after_kept: the previous turn was such a line, so that the command line
// is blank past its length.
int read_kept_line(bool after_kept, const expr::kept_code** code,
                   const std::vector<std::int32_t>** values);
// The command loop's turn that is about to start follows one that
// read_kept_line did not give: what it found for the lines before must be
// checked again.
void turn_not_kept();
// The round of kept turns the command loop is in: it changes whenever a turn
// follows one that read_kept_line did not give, and whenever a procedure
// level starts, starts looping or ends.
std::uint64_t kept_round();
// INPUT read the line EXECS_next_line gave last as a plain command (no
// continuation, text storing, brackets or echo): keeps its reading.
void keep_line_reading(const line_reading& reading);
// True while the input comes from a running loop or procedure, so that the
// line just read must have its loop symbols replaced.
bool loop_substitution_wanted();
// Replaces the symbols of the active loop levels in the command line.
void DOSUB();

// Index text of loop level k (1-based); empty for an index of -32001.
std::string DOTRAN(int level);

// After a procedure file opened by EXECUTE has been read to its end: runs
// the procedure it defined. Returns true when a procedure level was opened.
bool procedure_file_finished();
// True when EXECUTE switched the input to a procedure file.
bool procedure_file_pending();

// Script debugger: works on the command line (VCOM, INPCOM.LENGTH).
void DEBUGIT();

// A true ENDIF(condition): ends the running loop. A recorded loop (SET
// OLDDO) ends with both its levels; otherwise the innermost procedure level
// ends, which is the loop itself when the ENDIF is in a loop's body.
// replaying: the ENDIF line came from a recorded loop.
void leave_loop_on_endif(bool replaying);
// True while the body of a recorded loop is being replayed.
bool replaying_recorded_loop();

// forget_loops, and also the pending procedure file and the count of
// invalid EXECUTE names (Stop in the debugger).
void clear_loops();

}  // namespace vk

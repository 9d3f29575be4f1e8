// The expression compiler: statement text to four-integer code.
#pragma once

#include <string>
#include <string_view>

#include "engine/expr/program.hpp"

namespace vk::expr {

// Compiles the statement(s) of one command line into prog. line holds the
// whole command line; scanning starts at the 1-based column start (just
// behind the command word or the leading items). prog must have been reset
// for the variable limit; prog.params may hold preset parameters (INTEGRAT's
// variable, the coefficients of EQ). Reads the SET switches and the variable
// table; on failure prints the message, raises the error flag, sets $ERR and
// returns false. A line with nothing to compile returns true with no code.
bool GENR(program& prog, int command, std::string_view line, int start);

// Scans a name at the 0-based position pos of text: letters, digits and "_"
// (any other character ends it), or in quoted mode every character up to the
// next double quote. Returns the name (at most 24 characters kept) and
// advances pos past what was scanned; column_flag reports a ":" after it.
std::string GENNAM(std::string_view text, std::size_t& pos, bool quoted, bool* column_flag);

// Letters, digits, anything else: 1, 0, -1.
int NAMCHK(char c);

}  // namespace vk::expr

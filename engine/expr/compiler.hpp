// The expression compiler: statement text to four-integer code.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Code of one statement kept for compiling the same line again: a loop line
// whose index texts (whole numbers of their own, each in its own constant
// slot) differ from pass to pass. The names the statement looked up must
// still name the same slots when the code is used again.
// Kept code of one statement that only adds, subtracts, multiplies,
// negates and copies, storing into a variable (no lag, sum, function,
// recode, parameter, column or $ result): its steps with each operand
// resolved to what the observation interpreter's value array holds when
// the step reads it. A run of one observation can then be done without the
// value array, with the same arithmetic in the same order.
struct scalar_operand {
  enum source : std::int8_t { fixed, entry, index_text, step_result };
  source from = fixed;
  int i = 0;       // reference entry, index text or step (1-based, 0-based, 0-based)
  real value = 0;  // the fixed value
};
struct scalar_step {
  std::int32_t opcode = 0;
  scalar_operand a, b;
};
struct scalar_plan {
  bool usable = false;
  std::vector<scalar_step> steps;  // the steps before the statement's END
  int target_entry = 0;            // the reference entry stored into
};

struct kept_code {
  int n = 0;            // variable limit of the layout
  bool uminus = false;  // SET UMINUS when compiled
  std::vector<std::int32_t> code;
  std::vector<std::int64_t> refs;
  std::vector<std::pair<int, real>> constants;     // constant slots other than the index slots
  std::vector<int> index_slots;                    // slot of each index text, in line order
  std::vector<std::pair<std::string, int>> names;  // name looked up, slot it found
  bool upper_names = false;  // names put in capitals for the lookup (SET LOWERCASE)
  int const_top = 0, nlag = 0, nsum = 0, highest_temp = 0, stmt_start = 0;
  std::int64_t target = 0;
  int target_row = 0, target_col = 0;
  bool target_colon = false, uses_functions = false, uses_recode = false, no_equals = false;
  // Set by whoever keeps the code: a number no other kept code of the run
  // has; and the slots a fresh layout zeroes after the code has run.
  std::uint64_t serial = 0;
  std::vector<int> zero_slots;
  scalar_plan plan;
  // Where a run with the scalar plan found each reference entry's first
  // value, spacing and length, and the round of kept turns it found them
  // in (0: none); the places stand for the rest of that round.
  struct entry_place {
    std::int64_t first = 0, step = 1, length = 0;
  };
  mutable std::vector<entry_place> places;
  mutable std::uint64_t places_round = 0;
};

// Spans of the line (0-based column, length) that hold loop index texts.
struct index_span {
  std::size_t at = 0, length = 0;
};

// GENR that also fills keep and returns kept = true when the code can be
// used again for this line with other whole-number values at the spans:
// each span read as a number token of its own in a constant slot no other
// token shares, every name found, nothing printed but the lag notes, no
// parameters, no new target, no $ result and no random-number seeding.
bool GENR_keeping(program& prog, int command, std::string_view line, int start,
                  const std::vector<index_span>& spans, kept_code& keep, bool& kept);

// Puts kept code into prog (already reset for the same variable limit) with
// values[i] in the slot of index text i, as GENR would have compiled the
// line with those values; prints the notes GENR prints for such code.
void GENR_from_kept(program& prog, const kept_code& keep, const std::vector<std::int32_t>& values);

// Scans a name at the 0-based position pos of text: letters, digits and "_"
// (any other character ends it), or in quoted mode every character up to the
// next double quote. Returns the name (at most 24 characters kept) and
// advances pos past what was scanned; column_flag reports a ":" after it.
std::string GENNAM(std::string_view text, std::size_t& pos, bool quoted, bool* column_flag);

// Letters, digits, anything else: 1, 0, -1.
int NAMCHK(char c);

}  // namespace vk::expr

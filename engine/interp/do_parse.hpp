// Loop parameters shared by DO loops and looping procedures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/real.hpp"

namespace vk {

struct loop_spec {
  char symbol = ' ';
  std::int32_t begin = 0, end = 0, step = 1;
  std::string words[3] = {":", ":", ":"};  // as typed for names, ":" for numbers
  bool has_equals = false;
};

// Parses "<symbol> = begin, end [, step]" (blanks or commas between the
// values). Each value is a number, a $ result or a variable (first element,
// or element c with name:c). A name that is not defined fails, or counts as
// -31000 when keep_missing is true. Returns false on a syntax error.
bool parse_loop_line(std::string_view text, bool keep_missing, loop_spec& spec);
// Step not 0, direction matching begin and end, both within -32000 .. 999999999.
bool valid_loop(std::int64_t begin, std::int64_t end, std::int64_t step);
// Current value of a loop bound word (a $ result or a variable); false when
// the name is not defined.
bool loop_value_of(std::string_view word, real& value);
// The index as substituted text; empty for -32001 (no index).
std::string index_text(std::int32_t index);
// True for a loop symbol: neither a letter nor a digit, nor blank.
bool loop_symbol(char c);

// Interface between the loop and procedure halves.
void oldstyle_do();
int oldstyle_symbols(char* symbols);
void clear_oldstyle_loops();
// Ends the recorded loop at once, both levels: no index, $DO and $DO2 not
// defined, input back on the main unit, the command width restored.
void leave_recorded_loop();
// Puts a running looping procedure's index back into the first DO state
// word after a recorded loop inside it has ended.
void restore_procedure_loop_word();

}  // namespace vk

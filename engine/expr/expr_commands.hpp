// Entries of the expression subsystem that the command loop and other
// commands call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vk {
namespace expr {
struct program;
struct kept_code;
}  // namespace expr

// Expression controller for GENR (2), IF (10), SKIPIF (11), MATRIX (39),
// GEN1 (40), ENDIF with a condition (62), DERIVATI (85), INTEGRAT (86) and
// IF1 (94): reads INPCOM.IKOD, the command line (VCOM, SCNCOM.ISTART) and
// the current sample, compiles the statement and runs it.
void GENC();

// A GENR line that a loop replays, run without compiling it again: the code
// GENC would take for it from an earlier pass. pattern is the line with each
// replaced symbol as '\x01', pos the 0-based column behind the keyword, at
// and values the column of each index text in the line as substituted and
// its value. code holds what was found (looked up by the pattern when
// empty). True when that code stands for the line now; false (code emptied)
// when GENC would compile the line, the pattern would then be looked up
// again.
bool kept_generation_ready(std::shared_ptr<const expr::kept_code>& code, std::string_view pattern,
                           std::size_t pos, const std::vector<std::size_t>& at,
                           const std::vector<std::int32_t>& values);
// GENC for such a line with code found ready. round: the command loop's
// round of kept turns the line is run in (see kept_round; 0: none), within
// which the places of the variables the code reads cannot move.
void GENC_kept(const expr::kept_code& code, const std::vector<std::int32_t>& values,
               std::uint64_t round = 0);

// The MATRIX command: the matrix flag on, then GENC.
void MATRIXC();

// The compiled code of the last expression command (its value array and
// reference list), kept until the next one.
expr::program& current_expression();

}  // namespace vk

// Entries of the expression subsystem that the command loop and other
// commands call.
#pragma once

namespace vk {
namespace expr {
struct program;
}

// Expression controller for GENR (2), IF (10), SKIPIF (11), MATRIX (39),
// GEN1 (40), ENDIF with a condition (62), DERIVATI (85), INTEGRAT (86) and
// IF1 (94): reads INPCOM.IKOD, the command line (VCOM, SCNCOM.ISTART) and
// the current sample, compiles the statement and runs it.
void GENC();

// The MATRIX command: the matrix flag on, then GENC.
void MATRIXC();

// The compiled code of the last expression command (its value array and
// reference list), kept until the next one.
expr::program& current_expression();

}  // namespace vk

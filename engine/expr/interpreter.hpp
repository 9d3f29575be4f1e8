// The observation interpreter: runs compiled code once for every
// observation of the sample, storing or testing each statement's value.
#pragma once

#include <string>
#include <vector>

#include "engine/expr/program.hpp"

namespace vk::expr {

// A bound of INTEGRAT: a number, or a variable (slot > 0) read at each
// observation.
struct integration_bound {
  bool is_number = true;
  real value = 0;
  int slot = 0;
  std::string name;  // for the undefined-variable message
};

struct run_request {
  int command = cmd_genr;   // GEN1 and IF1 run as GENR and IF
  int first = 1, last = 1;  // observations of the run
  // DERIVATI: the variable of differentiation (variable slot).
  int deriv_slot = 0;
  // INTEGRAT: the bounds.
  bool integrate = false;
  integration_bound lower, upper;
  // TEST: the coefficient values loaded into slots 1..k, and the result
  // cells (kind 3 stores into cells[0], kind 4 into consecutive cells).
  const real* test_values = nullptr;
  real* test_cells = nullptr;
  int test_cell_count = 0;
};

// What a run leaves besides the stored values.
struct run_result {
  bool ok = true;           // false: the run ended with the error flag
  bool endif_true = false;  // an ENDIF condition held
  int last_done = 0;        // last completed observation (finished early)
  bool finished_early = false;
};

// Runs prog over the observations of rq. Reads the SET switches, writes the
// target (variable, column, $ result or test cell) and SKIP$ for SKIPIF;
// failures print their message and raise the error flag (no $ERR).
run_result TRANS(program& prog, const run_request& rq);

// Neville's polynomial interpolation through (x(i), y(i)), i = 0..n-1,
// evaluated at x0; err receives the last correction.
void RMBEXT(const real* x, const real* y, int n, real x0, real& y0, real& err);

}  // namespace vk::expr

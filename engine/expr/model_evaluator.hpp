// The evaluator of nonlinear model expressions: the objective that the
// nonlinear estimators minimise, computed from compiled equations at one
// coefficient vector.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/real.hpp"

namespace vk::expr {

// What the nonlinear command sets before it calls FUNC.
struct model_setup {
  int n = 0;      // variable limit N of the value-array layout
  int ncoef = 0;  // K: coefficient j goes to slot N - j + 1
  int neq = 1;    // equations (one END step each)
  int nobs = 0;   // T, the observations evaluated
  int nv = 0;     // data columns loaded per observation (slots 1..NV)
  int m = 0;      // size of the SIGMA block (NEQ(NEQ+1)/2 normally)
  bool ar_filter = false;
  int ar_structure = 0;     // 0/1 full matrices, 2 diagonal, 3 scalar, >=4 pairs
  int order = 0;            // autoregressive order
  real c1 = 1, c0 = 0;      // likelihood factor and constant
  int instruments = 0;      // q: the leading data columns
  bool systems = false;     // three-stage weighting
  bool last_value = false;  // return the value of the last equation
  bool logdens = false, density = false, solve = false, minfunc = false, maxfunc = false;
  bool gmm = false;
  int first_sum_state = 0;  // slot of the first SUM state
  std::string voskfunc;     // exchange file of the outside model program ("" none)
  std::string voskuser;     // the outside program ("" gives VOSKUSER)
};

struct func_result {
  real value = 0;
  // false: the trial point has no valid objective (a refused operation, an
  // undefined 0/0, a SIGMA that is not positive definite, a failed outside
  // program); minimisers treat it as +infinity, and value holds +infinity.
  bool valid = true;
  real sigma_det = 0;  // the residual determinant cell
};

// The objective at coefficients b. X is column-major with ldx = nobs rows
// and room for the residual, copy and filter columns; v is the value array
// (with room for the instrument products from slot 2N+2 on); w the packed
// weighting matrix (instruments only); s the packed SIGMA / T (or the
// three-stage weights).
func_result FUNC(const model_setup& ms, const real* b, real* x, int ldx,
                 const std::vector<std::int32_t>& code, std::vector<real>& v, const real* w,
                 real* s);

// First opcode of code that FUNC cannot evaluate (0 when every step is
// evaluable); the nonlinear command refuses such equations when compiling.
int model_code_error(const std::vector<std::int32_t>& code);

// The autoregressive filter of the residual columns.
void FUNMAT(const model_setup& ms, real* x, int ldx, const real* b);
void FUNKRN(real* resid, real* copy, int ldx, const std::vector<real>& r, int t, int neq,
            int order);

// Runs the outside model program: writes the coefficients to the private
// exchange file, starts the program (no shell, argument vector: the program
// and the exchange file's path), checks its exit status and reads back the
// value and, when gradient is given, k gradient elements, all finite. False,
// with the message printed, when any of that fails.
bool run_outside_model(const std::string& exchange_name, const std::string& program, const real* b,
                       int k, real& value, real* gradient = nullptr);

}  // namespace vk::expr

// The objective of a NLINEAR estimation with compiled analytic derivatives:
// one pass of the equations and their derivative codes over the
// observations, the residual and derivative columns, the concentrated
// likelihood or the instrumental-variable criterion, and its gradient.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/real.hpp"

namespace vk::nl {

struct model_code {
  int n = 0;                                         // variable limit of the value layout
  std::vector<std::vector<std::int32_t>> equations;  // code of equation i, END included
  std::vector<std::vector<std::int32_t>> derivs;     // derivative (k, i) at k * neq + i
  std::vector<real> values;                          // constants of the compiled code
};

// What FUNCNL works on. X is column-major, nobs rows: c data columns
// (instruments first), neq residual columns, with autoregressive errors neq
// columns of unfiltered residuals, then k * neq derivative columns.
struct model_data {
  const model_code* code = nullptr;
  int k = 0, neq = 1, c = 0, nobs = 0;
  int instruments = 0;   // N1, the leading columns
  int ar_copy = 0;       // columns of unfiltered residuals (neq with autoregressive errors)
  bool gmm = false;      // stacked moments, M = neq * N1
  bool systems = false;  // the three-stage weighting: sigma holds the inverse of S/N
  bool solve = false, minfunc = false, maxfunc = false, logdens = false, density = false;
  bool warn = false;        // SET WARN: the illegal-operation line
  std::string voskfunc;     // exchange file of an outside model program ("" none)
  std::string voskuser;     // that program
  std::vector<real> x;      // the data matrix
  std::vector<real> w;      // packed M x M weighting matrix (already inverted)
  std::vector<real> sigma;  // packed neq x neq: S/N out, or the given inverse in
  std::vector<real> sinv;   // the inverse of S/N after a likelihood evaluation
  real sse = 0;             // sigma squared (one equation) or det(S/N)
  real lconst = 0, lscale = 0;

  int m() const { return gmm ? neq * instruments : instruments; }
  real* col(int j) { return x.data() + static_cast<std::size_t>(j - 1) * nobs; }
  const real* col(int j) const { return x.data() + static_cast<std::size_t>(j - 1) * nobs; }
  real* resid(int i) { return col(c + i); }
  real* deriv(int k1, int i) { return col(c + neq + ar_copy + (k1 - 1) * neq + i); }
};

// The value to minimise at b and its gradient g. With h given (the final
// call of an instrumental-variable estimation) h receives the inverse of
// the criterion's Hessian approximation (packed upper). False: b has no
// value (an illegal operation or a determinant that is not positive).
bool FUNCNL(model_data& md, const real* b, real& f, real* g, real* h = nullptr);

// Runs only the equations (no derivatives) and fills the residual columns.
bool run_equations(model_data& md, const real* b);
// The equations and their derivative codes: the residual and derivative
// columns (the codes must hold every coefficient's derivative).
bool run_equations_and_derivatives(model_data& md, const real* b);

}  // namespace vk::nl

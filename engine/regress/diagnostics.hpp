// Regression diagnostics of the DIAGNOSE command over an estimation sample.
#pragma once

#include <string>
#include <vector>

#include "engine/core/real.hpp"

namespace vk {

struct diagnose_request {
  bool acf = false, reset = false, heterosc = false, whitetes = false;
  int unit = 0;  // UNIT=: summary records (0: none)
  bool recursive = false, recresid = true, backward = false, chowtest = false;
  int chowone = 0, gqobs = 0, mhet = 0, siglevel = 5, recunit = 0;
  int mbeg = 1;  // observation number of the first row
  int bootsamp = 0, bootunit = 0;
  bool bootlist = false, jackknife = false;
  bool hansen = false, ctest = false;
  bool recestim = true;  // print the recursive coefficients
  bool dump = false;     // dump lines of the recursion
  bool gnu = false;      // CUSUM and CUSUMSQ plots
  bool wide = false;     // wide plot pictures
  std::string output = "PLOT", device, port, commfile = "COMM.GNU";  // plot names
  std::vector<std::string> labels;  // names of the K coefficients in the tables
};

// Recursive least squares through the rows of a sample. The fit on the
// first k rows of the pass (k regressors; one row more for each singular
// start, with a warning) starts it; each further row updates the
// coefficients and the inverse cross products by one rank-one step.
struct recursive_settings {
  bool backward = false;  // the pass runs from the last row to the first
  bool print = false;     // print the coefficients after each row
  bool dump = false;      // dump line of each step
  int mbeg = 1;           // label of the first row
};
// xc: k regressor columns of N reals; y: N dependent values. On return r
// holds the recursive residual of each row (0 for the rows of the start) and
// b the coefficients of the full sample. False, with the error flag set,
// when no start of the recursion could be fitted.
bool recursive_estimation(const std::vector<std::vector<real>>& xc, const std::vector<real>& y,
                          const recursive_settings& s, std::vector<real>& r, std::vector<real>& b);

// X: N rows of K regressors (row-major, the constant last when the equation
// has one); y and e: observed values and residuals; v: packed covariance of
// the coefficients (empty when none is available); has_const: the equation
// has a constant term.
void FDIAG(const std::vector<real>& X, int K, const std::vector<real>& y,
           const std::vector<real>& e, const std::vector<real>& v, bool has_const,
           const diagnose_request& rq);

// OLSQ / RECURSIV: prints the recursive coefficient estimates of a
// regression whose data are held by columns with leading dimension ld:
// regressors in columns 1..K, the dependent variable in column ycol, nob
// rows labelled from mbeg on.
void recursive_coefficients(const std::vector<real>& X, int ld, int nob, int K, int ycol, int mbeg);

}  // namespace vk

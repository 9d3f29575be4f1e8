// What the controllers of the AUTO, GLS, POOL and DLAGS family share: the
// list in estimation order, the data of the rows in use, the output
// variables and the work-array layout, and the hand-over to the common
// result printer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/packed_index.hpp"
#include "engine/core/real.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/result_filler.hpp"
#include "engine/estimation/shared_options.hpp"

namespace vk::gls {

// The list of an estimation after reordering: the regressors in the order
// written, the constant (when asked for) and the dependent variable last.
struct model_list {
  int nf = 0;  // entries, the dependent variable included
  int k = 0;   // coefficients
  std::int32_t dep = 0, deplag = 0;
  int maxlag = 0;       // largest lag of the regressors and the dependent variable
  bool dlflag = false;  // a regressor carries a lag-distribution code
};

// Withdraws the previous estimation at once and, when the command ends
// without publishing its own, again at the end (the work-array layout it
// left must not reach TEST or FCAST).
struct estimation_guard {
  estimation_guard();
  ~estimation_guard();
};

// Reorders VLIST/VLAG as above. A regressor that is the dependent variable
// (any_lag: the same variable at whatever lag; else the same entry) or a
// list without a coefficient is refused: false.
bool reorder_list(bool constant, bool any_lag, model_list& m);

// An error that ends the command: the message line, the error flag and $ERR.
void refuse(const std::string& line, std::int32_t err);

// The data of the list VLIST(1..nf) over the rows in use of MBEG..MEND:
// column-major, nob rows (leading dimension nob), one column per entry.
// False when the command must end (message and $ERR given).
struct model_data {
  std::vector<int> rows;  // observation number of each row
  std::vector<real> x;    // nob x nf
  int nob = 0, nf = 0;
  // Pooled data: rows come in cross-sections of `periods` rows, the first
  // being period first_period of its cross-section (0-based). A lag is then
  // taken within the cross-section: where it reaches before the section's
  // first period it gives the pre-sample value 0. periods 0: one series.
  int periods = 0, first_period = 0;
  real& at(int i, int j) { return x[static_cast<std::size_t>(j - 1) * nob + (i - 1)]; }
  real at(int i, int j) const { return x[static_cast<std::size_t>(j - 1) * nob + (i - 1)]; }
};
bool load_model(int nf, std::int32_t err_no_data, model_data& d);
// Reloads the same rows (fresh, untransformed data).
void reload(model_data& d);

// Means and sums of squared deviations of the columns (nf + 1 entries, the
// last 0, as the printer reads them).
void column_moments(const model_data& d, std::vector<real>& xbar, std::vector<real>& xvar);

// The output variables of the name options and the coefficient and
// covariance areas in the work array (at KCOEF and KCOV: the named variable
// or scratch words after LASADD), with `extra` more scratch words; NEED is
// set past them. False (NOCORE's message) when the work array is too small
// or a variable could not be made.
struct output_names {
  int predict = 0, resid = 0, coef = 0, cov = 0, tratio = 0, stderr_ = 0;
};
// The output names of an estimator whose table has all six shared words.
template <const auto& table>
output_names shared_output_names() {
  using o = est::shared_options<table>;
  return {o::n_predict, o::n_resid, o::n_coef, o::n_cov, o::n_tratio, o::n_stderr};
}
struct output_slots {
  std::int32_t pred = 0, res = 0, coef = 0, cov = 0;
};
bool make_outputs(const output_names& n, std::int64_t mend, std::int64_t ncoef_saved,
                  std::int64_t k_cov, int k_vectors, std::int64_t extra, std::int32_t err_memory,
                  output_slots& o);

// Publishes the estimation and prints it: b_all holds the K coefficients
// and any further parameters the COEF= vector keeps (the printer shows the
// first K); v the packed K x K covariance; y and e the observed values and
// residuals of the rows handed on (observation numbers rows). The PREDICT=
// and RESID= series get y - e and e there and the missing code elsewhere.
// rsquare: the printer prints its R-square lines (off when the estimator
// printed its own).
void hand_over(est::estimation_result res, std::vector<real> b_all, std::vector<real> v,
               std::vector<real> xbar, std::vector<real> xvar, const output_slots& o,
               std::int64_t mend, bool rsquare = true);

// The result of an estimation of the family with the list VLIST(1..nf) as
// its coefficients and dependent variable and the family's IDVAR=; the
// sums of its fit as the estimator fixed them.
using fit_sums = est::model_fit;
est::estimation_result result_of(int command, int k, int nf, const fit_sums& f);

// Least squares through the normal equations on a column-major matrix
// (leading dimension ld): the packed cross products of columns 1..k over
// rows first..last (1-based) into xtx, the solution for column k + 1 into
// b. False after a failed factorisation (INVERR has reported it).
bool normal_solve(const real* x, int ld, int first, int last, int k, std::vector<real>& xtx,
                  std::vector<real>& b);

// Packed (i, j), 1-based, either order.
inline std::size_t pk(int i, int j) { return packed_at(i, j); }

}  // namespace vk::gls

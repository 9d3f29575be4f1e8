// The result of the last estimation, read-only for everything after it,
// and the table of estimation families. An estimator fills one result and
// hands it to publish(), which leaves it in the shared words (LKOD, KTEST,
// KCOEF, KCOV, NPARM, XLSCOM, OLSCOM) for the printers, TEST, FCAST,
// DIAGNOSE and TABLES.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/real.hpp"
#include "engine/estimation/prediction_models.hpp"
#include "engine/estimation/residual_statistics.hpp"

namespace vk {

namespace est {

// What the commands after an estimation may do with it: forecast the
// linear combination, a probability from it (index), or a censored
// regression's expected values (the last coefficient its inverse scale),
// or run the model's own equations (a nonlinear model).
// A complex regression forecasts the real and imaginary rows of its pairs
// (complex).
enum class forecast_kind { none, linear, index, censored, equations, complex };

struct estimation_family {
  int command;             // the estimation command's number (LKOD)
  const char* model;       // its word for FCAST MODEL=
  forecast_kind forecast;  // FCAST predicts the linear combination, or a probability from it
  prediction_setup setup;  // the model set-up of its predictions (none: no FCAST)
  bool diagnose;           // DIAGNOSE tests it as least squares on its (transformed) data
  bool graphs;             // the residual printer draws its gnuplot graphs
  bool finite_population;  // NPOP= applies a finite-population correction
  // Why FCAST, or DIAGNOSE, is refused: the text after the command word
  // (nullptr: not available for this model).
  const char* no_fcast = nullptr;
  const char* no_diagnose = nullptr;
};

// The family of an estimation command; nullptr when it has none.
const estimation_family* family_of(int command);
// The family named by a MODEL= word (upper case; a word of three letters or
// more may shorten the name); nullptr for an unknown word.
const estimation_family* family_named(const std::string& model);

// What the printers read of an estimation besides OLSCOM.
struct estimation_info {
  int command = 6;                 // the estimation command
  int ncoef = 0;                   // K
  int nobs = 0;                    // observations used
  std::vector<std::int32_t> refs;  // list codes of the coefficients, then the dependent
  std::vector<std::int32_t> lags;  // their lag words
  // The coefficients' own names when they are no variables of a list (the
  // coefficients of a nonlinear model); empty otherwise.
  std::vector<std::string> names;
  std::int32_t npop = 0;  // NPOP= (OLSQ)
  bool weighted = false;
  std::vector<int> obs;  // observation number of each row used
  // The printers' copy (ESTINFO) of a published result leaves obs empty and
  // this set: the list is the published result's own.
  bool obs_in_result = false;
  std::int32_t idvar = 0;  // identifier variable of the residual listing (IDVAR=)
  // The variance the printer scales the covariance by and reports as
  // SIGMA**2, when the estimator sets it (below 0: SSE over the degrees of
  // freedom).
  real variance = -1;
  // Position of OUTPUT= among the command's name options, followed by
  // DEVICE=, PORT= and COMMFILE= (the residual printer's graphs).
  int gnuplot_names = 10;
  // Power transformations of the list entries (the dependent variable's
  // last), empty for a model of the untransformed data: the printer marks
  // the standard errors conditional on them and takes the elasticities of
  // the means raised to them.
  std::vector<real> powers;
  // Log Jacobian of the dependent variable's transformation, added to the
  // normal log-likelihood of the fit.
  real jacobian = 0;
  // Degrees of freedom the estimator fixed itself (pooled and fixed-effects
  // models); 0: the printer takes N - K + NR, or N under DN.
  real fixed_df = 0;
  // The common fit statistics of a linear fit apply (computed when the
  // result is published); false for an estimator that reports its own.
  bool common_fit = true;
  // The R-square lines are printed.
  bool rsquare = true;
  // Regressors of the prediction's linear combination when fewer than K
  // (a likelihood model's own parameters follow them; 0: K), and whether
  // its mean is the exponential of that combination.
  int predictors = 0;
  bool exponential_mean = false;
  // The distributed-lag length of a DLAGS estimation.
  int dlag = 0;
  // A multinomial choice model (one coefficient set per category): no
  // single linear combination to predict.
  bool choice_model = false;
  // A complex regression: its list as pairs of real and imaginary parts
  // (the constant's pair included, the dependent pair last) and how its
  // rows were laid out (REALIMAG, POLAR, the first pair kept coupled);
  // empty for a real regression.
  struct complex_list {
    std::vector<std::int32_t> refs, lags;
    bool realimag = false, polar = false;
    int coupled_from = 0;
  } complex;
};

// The fit statistics of an estimation, computed once when it is published;
// the printers read them.
struct fit_summary {
  bool computed = false;
  // Limited dependent-variable mode (the PROBIT word of OLSCOM): the
  // estimator prints its own fit; only the output vectors are filled.
  bool limited = false;
  bool negative_sse = false;  // the SSE came out negative; 0 is used
  bool zero_df = false;       // no degrees of freedom left
  bool pseudo = false;        // ridge regression: pseudo standard errors
  real n = 0;                 // observations (ZZ)
  real kp = 0;                // coefficients less restrictions
  real df = 0;                // degrees of freedom (N under DN)
  real dfres = 0;             // residual degrees of freedom
  real sse = 0, sst = 0;
  real sumy2 = 0;    // raw sum of squares of the dependent variable
  real raw_rsq = 0;  // raw-moment R-square
  real rsq = 0, adj_rsq = 9999999;
  real sighat2 = 0;  // SSE / N
  real sigma2 = 0;   // the variance of the estimate
  // Finite-population correction (NPOP=): applied, and its factor.
  bool finite_population = false;
  real fpc = 0;
  // The log-likelihood line: printed, its value, and whether it is the one
  // of a logged dependent variable.
  bool llf_shown = false, llf_log = false;
  real llf = 0;
  // Model-selection criteria (ANOVA).
  real fpe = 0, laic = 0, lsc = 0, gcv = 0, hq = 0, rice = 0, shib = 0, sc = 0, aic = 0;
  bool gcv_ok = false, rice_ok = false;
  // Analysis of variance from the mean (mean_table) and from zero.
  bool mean_table = false;
  real ssr = 0, dfreg = 0, regms = 0, totms = 0, f = 0;
  bool has_f = false;
  real ssr0 = 0, dfreg0 = 0, regms0 = 0, totms0 = 0, f0 = 0;
  bool has_f0 = false;
  // The residual statistics (under RSTAT).
  residual_statistics residuals;
};

struct estimation_result : estimation_info {
  std::vector<real> b;     // K coefficients
  std::vector<real> v;     // packed covariance, K(K + 1)/2
  std::vector<real> y, e;  // observed values and residuals of the rows used
  // Blocked data: y and e stay on the scratch unit, in records of
  // `scratch_block` rows (0: in y and e).
  int scratch_unit = 0;
  std::int64_t scratch_block = 0;
  // Means and deviation sums of the list columns (the dependent variable
  // last, at K + 1), for the elasticities and standardized coefficients.
  std::vector<real> xbar, xvar;
  real sse = 0, sst = 0, raw = 0, df = 0, seplot = 0, zz = 0, swt = 0, xmaxl = 0;
  fit_summary fit;
};

// The fit statistics of r, from its sums of squares, the options in OLSCOM
// and the log-likelihood so far in XLSCOM: kept in r.fit, in the fit words
// of XLSCOM and in the result variables ($R2, $SSR, $LOGL ...); the
// covariance r.v is scaled by the variance of the estimate under MULSIGSQ
// and the STDERR= and TRATIO= vectors are filled.
void fit_statistics(estimation_result& r);

// Where the residual printer reads r's observed values and residuals.
residual_rows residual_rows_of(const estimation_result& r);

// The last estimation published (command 0 before any).
const estimation_result& last_estimation();

// Publishes r as the last estimation: its fit statistics (when the common
// ones apply), the coefficients and covariance into the work array at KCOEF
// and KCOV (positions the estimator laid out), the fit words of XLSCOM,
// NPARM, LKOD, the R-square word of OLSCOM and the description the printers
// read. The estimator sets the OLSCOM words of its fit before.
void publish(estimation_result r);

// The coefficients and covariance as the printer leaves them (the
// covariance scaled by the variance of the estimate when it scales it):
// kept in the result and in the work array at KCOEF and KCOV.
void keep_coefficients(const std::vector<real>& b, const std::vector<real>& v);

// The running command has laid out KCOEF and KCOV for its results. Only
// such positions are written: those of an earlier estimation may lie under
// storage made since (a variable read after it) or inside its own output
// variables. An estimation that lays out none leaves KCOEF and KCOV 0, as
// after a run with no estimation. `command_starts` forgets the layout of
// the previous command, withdrawing the estimation when that command laid
// out its places and published none (it failed part-way).
void results_placed();
void command_starts();

// SET COEFFICIENT= and COVARIANCE=: the vector (length values from work
// word first) or the packed symmetric matrix (from work word first) takes
// the place of the last estimation's coefficients or covariance in its
// result, so that TEST works on them (the variables the estimation saved
// are left as they are). False when there is no estimation to install them in
// or the vector is shorter than its coefficients.
bool install_coefficients(std::int64_t first, std::int64_t length);
bool install_covariance(std::int64_t first, std::int64_t length);

// The K coefficients and packed covariance an estimation family that keeps
// its results only in the work array left at KCOEF and KCOV; false (b and v
// untouched) when those addresses hold no such results.
bool work_array_results(int K, std::vector<real>& b, std::vector<real>& v);
bool work_array_holds_results(int K);

// Forgets the last estimation (TEST and FCAST refuse until the next one).
void withdraw();

}  // namespace est
}  // namespace vk

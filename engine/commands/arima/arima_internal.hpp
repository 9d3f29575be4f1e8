// Private header of the ARIMA family: the option table of ARIMA and
// COINTEGR, the model record, the state the controller hands to its phases
// (identification, estimation, forecasting, unit-root tests) and the
// routines they share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/parallel_work.hpp"
#include "engine/core/real.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/session/options.hpp"

namespace vk::arima {

inline constexpr option_table<33, 14, 4, 17> arima_options{
    {{"MAX",      "CONSTANT", "DUMP",     "IAC",      "PLOTAC",   "PLOTDATA", "PLOTPAC",
      "TABLE",    "ALL",      "PLOTRES",  "INSTART",  "PITER",    "LOG",      "PLOTFORC",
      "STOCHAST", "WIDE",     "MEANDIST", "ANOVA",    "IDENTIFY", "ESTIMATE", "FORECAST",
      "PCOV",     "PCOR",     "DN",       "GNUPLOT",  "RESTRICT", "APPEND",   "notused",
      "GRAPHAC",  "GRAPHDAT", "GRAPHPAC", "GRAPHRES", "GRAPHFOR"}},
    {{"BEG", "END", "NLAG", "NLAGP", "NDIFF", "NSDIFF", "NSPAN", "NARP", "NMA", "NSARP", "NSMA",
      "ITER", "FBEG", "FEND"}},
    {{"SIGMA", "STEPSIZE", "SIGLEVEL", "XOPT4"}},
    {{"RESIDUAL", "PREDICT", "COEFFICI", "COVARIAN", "TYPE", "TESTSTAT", "STARTING", "TRATIO",
      "STDERR", "ACF", "PACF", "OUTPUT", "DEVICE", "PORT", "COMMFILE", "FCSE", "PSI"}}};
using shared_opt = est::shared_options<arima_options>;

inline constexpr int s_iac = arima_options.switches.position("IAC");
inline constexpr int s_plotac = arima_options.switches.position("PLOTAC");
inline constexpr int s_plotdata = arima_options.switches.position("PLOTDATA");
inline constexpr int s_plotpac = arima_options.switches.position("PLOTPAC");
inline constexpr int s_table = arima_options.switches.position("TABLE");
inline constexpr int s_all = arima_options.switches.position("ALL");
inline constexpr int s_plotres = arima_options.switches.position("PLOTRES");
inline constexpr int s_instart = arima_options.switches.position("INSTART");
inline constexpr int s_piter = arima_options.switches.position("PITER");
inline constexpr int s_log = arima_options.switches.position("LOG");
inline constexpr int s_plotforc = arima_options.switches.position("PLOTFORC");
inline constexpr int s_stochast = arima_options.switches.position("STOCHAST");
inline constexpr int s_wide = arima_options.switches.position("WIDE");
inline constexpr int s_meandist = arima_options.switches.position("MEANDIST");
inline constexpr int s_anova = arima_options.switches.position("ANOVA");
inline constexpr int s_pcov = arima_options.switches.position("PCOV");
inline constexpr int s_pcor = arima_options.switches.position("PCOR");
inline constexpr int s_dn = arima_options.switches.position("DN");
inline constexpr int s_gnuplot = arima_options.switches.position("GNUPLOT");
inline constexpr int s_restrict = arima_options.switches.position("RESTRICT");
inline constexpr int s_append = arima_options.switches.position("APPEND");
inline constexpr int s_graphac = arima_options.switches.position("GRAPHAC");
inline constexpr int s_graphdat = arima_options.switches.position("GRAPHDAT");
inline constexpr int s_graphpac = arima_options.switches.position("GRAPHPAC");
inline constexpr int s_graphres = arima_options.switches.position("GRAPHRES");
inline constexpr int s_graphfor = arima_options.switches.position("GRAPHFOR");
inline constexpr int i_nlag = arima_options.integers.position("NLAG");
inline constexpr int i_nlagp = arima_options.integers.position("NLAGP");
inline constexpr int i_ndiff = arima_options.integers.position("NDIFF");
inline constexpr int i_nsdiff = arima_options.integers.position("NSDIFF");
inline constexpr int i_nspan = arima_options.integers.position("NSPAN");
inline constexpr int i_narp = arima_options.integers.position("NARP");
inline constexpr int i_nma = arima_options.integers.position("NMA");
inline constexpr int i_nsarp = arima_options.integers.position("NSARP");
inline constexpr int i_nsma = arima_options.integers.position("NSMA");
inline constexpr int i_iter = arima_options.integers.position("ITER");
inline constexpr int i_fbeg = arima_options.integers.position("FBEG");
inline constexpr int i_fend = arima_options.integers.position("FEND");
inline constexpr int r_sigma = arima_options.reals.position("SIGMA");
inline constexpr int r_stepsize = arima_options.reals.position("STEPSIZE");
inline constexpr int r_siglevel = arima_options.reals.position("SIGLEVEL");
inline constexpr int n_residual = arima_options.names.position("RESIDUAL");
inline constexpr int n_coef = arima_options.names.position("COEFFICI");
inline constexpr int n_covar = arima_options.names.position("COVARIAN");
inline constexpr int n_type = arima_options.names.position("TYPE");
inline constexpr int n_teststat = arima_options.names.position("TESTSTAT");
inline constexpr int n_starting = arima_options.names.position("STARTING");
inline constexpr int n_acf = arima_options.names.position("ACF");
inline constexpr int n_pacf = arima_options.names.position("PACF");
inline constexpr int n_output = arima_options.names.position("OUTPUT");
inline constexpr int n_device = arima_options.names.position("DEVICE");
inline constexpr int n_port = arima_options.names.position("PORT");
inline constexpr int n_commfile = arima_options.names.position("COMMFILE");
inline constexpr int n_fcse = arima_options.names.position("FCSE");
inline constexpr int n_psi = arima_options.names.position("PSI");

// $ERR codes (command number 72 or 92 times 1000 plus the code): those of
// the commands' own checks, then the error paths that report with codes of
// their own (an illegal logarithm, incompatible differencing, seasonal unit
// root tests, too many coefficients for a forecast).
enum err_code : int {
  e_rhs = 10,
  e_type = 11,
  e_nlag = 12,
  e_span = 13,
  e_flimit = 14,
  e_fend = 15,
  e_fbeg = 16,
  e_start = 17,
  e_novar = 18,
  e_presample = 19,
  e_too_few = 20,
  e_values = 21,
  e_origin = 22,
  e_parmlist = 23,
  e_spec = 24,
  e_morevars = 25,
  e_ndiff = 26,
  e_unit_few = 27,
  e_noconv = 28,
  e_reduce = 29,
  e_coefvar = 30,
  e_log = 31,
  e_incompatible = 32,
  e_seasonal = 33,
  e_forecast_orders = 34
};

// The ARIMA model record.
struct model_record {
  int p = 0, P = 0, c = 0, q = 0, Q = 0;  // orders (free counts after restrictions) and constant
  int iter = 50, s = 0, d = 0, D = 0;
  int p0 = 0, q0 = 0;  // AR and MA orders before zero restrictions
};

// The observations that d differences and D seasonal differences of span s
// take, in 64 bits: each of NDIFF, NSDIFF and NSPAN may be as large as an
// int.
inline std::int64_t differencing_loss(int d, int D, int s) {
  return std::int64_t{d} + std::int64_t{s} * D;
}

// A count of lags asked for, held to the observations left after
// differencing less one (neff may lie far below zero), as an int.
inline int lags_within(std::int64_t requested, std::int64_t neff) {
  return static_cast<int>(
      std::max<std::int64_t>(std::min(requested, neff - 1), std::numeric_limits<int>::min()));
}

// What the controller hands to a phase.
struct arima_run {
  int cmd = 0;
  model_record m;
  int k = 0;                              // coefficients (before restrictions), constant included
  int L = 0;                              // autocorrelation lags
  std::vector<int> rows;                  // observation number of each sample row
  std::vector<std::vector<real>> series;  // the loaded columns
  std::vector<std::int32_t> refs;         // their list entries
  int first = 0, last = 0, maxlen = 0;
  bool print = true;
  int sigcode = 10;
  // Output variables (0 when not asked).
  std::int32_t kres = 0, kpred = 0, kcoef = 0, kcov = 0, ktest = 0, kstart = 0, ktrat = 0, kstd = 0,
               kacf = 0, kpacf = 0, kpsi = 0;
  int nob() const { return static_cast<int>(rows.size()); }
};

// Fw.d that drops the optional leading zero of a value below 1 in
// magnitude when the field is too narrow for it (-0.25 in F4.2 is "-.25").
std::string Fz(real x, int w, int d);

// Coefficients typed in (or read from the lines after the command): under
// SET TALK the prompt with its heading and the counts of m, then b.size()
// values. False when they cannot be read.
bool typed_coefficients(const model_record& m, const std::string& heading, bool constant,
                        std::vector<real>& b);

// Failure of an ARIMA or COINTEGR command: the line, the error flag and
// $ERR = command number x 1000 + code.
void arima_fail(const arima_run& r, const std::string& line, int code);

// A series label: the name in 13 columns, or LOG(name) under LOG.
std::string series_label(std::int32_t ref, bool log);

// Autocorrelation statistics of one series.
struct acf_result {
  std::vector<real> r, se, pacf, q;
};
// BJISER: x is replaced by its deviations from mean; m0 fitted parameters;
// L lags; mode 0 compute only, 1 tables, 2 wide tables; m partial
// autocorrelations. ACF, PACF and TESTSTAT of the run are filled.
acf_result BJISER(std::vector<real> x, real mean, int m0, int L, int mode, int m,
                  const arima_run& run);
// Durbin-Levinson: the partial autocorrelations phi(1,1)..phi(m,m) of r(1..m).
std::vector<real> BJIPAR(const std::vector<real>& r, int m);

// y after d regular and D seasonal (span s) differences, each of which
// shortens it (by 1 or by s).
std::vector<real> differenced(std::vector<real> y, int d, int D, int s);

// y replaced by its natural logarithm; a value that is not positive ends
// the command with the illegal-log error (value_is: the text between the
// observation and the value). False after the error.
bool logged(const arima_run& run, std::vector<real>& y, const char* value_is);

// Mean and variance (divisor n - 1) of x, each term divided before it is
// added.
void mean_variance(const std::vector<real>& x, real& mean, real& var);

// BJEMAT: Gauss-Jordan inverse of the n by n column-major matrix a in
// place, solving a x = r when solve is set. Returns the number of pivots
// that were not positive (floored at 1e-20).
int BJEMAT(std::vector<real>& a, int n, std::vector<real>& r, bool solve);

// Pre-sample values back-forecast before the working series.
inline constexpr int presample = 104;

// One term of a backshift polynomial: lag and coefficient.
struct term {
  int lag;
  real coef;
};

// The residuals of a coefficient vector (free AR, free MA, seasonal AR,
// seasonal MA, constant) for the working series, with back-forecast
// pre-sample values.
struct residual_model {
  const model_record* m = nullptr;
  const std::vector<int>* arflag = nullptr;  // p0 flags, 1 for a lag fixed at zero
  const std::vector<int>* maflag = nullptr;  // q0 flags
  int n = 0;                                 // working series length
  int maxlag = 0;                            // largest lag of the AR and MA polynomials
  std::vector<real> ext;                     // 104 back-forecasts, the series, zeros past it
  std::vector<real> res;                     // residuals; the first N on return of BJEARM

  // The working series w (maxlag set first).
  void set_series(const std::vector<real>& w);
  // The AR and MA polynomials of b as lists of terms (the cross products of
  // the seasonal and non-seasonal factors included) and the constant.
  void polynomials(const std::vector<real>& b, std::vector<term>& ar, std::vector<term>& ma,
                   real& c) const;
  // BJEARM: the residuals of b into res[0..N-1] in time order, those of
  // the back-forecast span first; returns N = n + 104 - maxlag.
  int BJEARM(const std::vector<real>& b);
};

// Phases.
void BJIDEN(arima_run& run);
void BJEST(arima_run& run);
void BJFCAS(arima_run& run);
void BJUNIT(arima_run& run);

// Plots.
void BJIPLA(const std::vector<real>& r, const std::vector<real>& band, int D, int d, int s,
            const std::string& label, int code);
void BJEPLT(const std::vector<real>& x, real mean, real var, int d, int D, int s,
            const std::string& label, int code, const arima_run& run);
void BJFPLO(int origin_date, int h, const std::vector<real>& series, const std::vector<real>& fc,
            const std::vector<real>& lo, const std::vector<real>& hi, const std::string& title,
            const arima_run& run);

}  // namespace vk::arima

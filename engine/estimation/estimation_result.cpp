#include "engine/estimation/estimation_result.hpp"

#include <string_view>

#include "engine/core/commands.hpp"
#include "engine/core/records.hpp"
#include "engine/core/run_record.hpp"
#include "engine/estimation/report/estimation_words.hpp"

namespace vk::est {
namespace {

// One row a family; a new estimator adds its row here.
constexpr estimation_family families[] = {
    // command model forecast set-up diagnose graphs finite population
    {cmd_olsq, "OLSQ", forecast_kind::linear, linear_prediction, true, true, true},
    // A complex regression forecasts its stacked real and imaginary rows;
    // its rows are no observations of one series for the diagnostics.
    {cmd_imls, "IMLS", forecast_kind::complex, linear_prediction, false, false, false, nullptr,
     " IS NOT AVAILABLE AFTER IMLS: ITS ROWS PAIR REAL AND IMAGINARY PARTS"},
    // The tests of DIAGNOSE are those of least squares on the data as they
    // stand: the sum of squares of a transformed, weighted, instrumented or
    // likelihood fit is no such minimum, and tests mixing the two are wrong.
    {cmd_auto, "AUTO", forecast_kind::linear, autoregressive_prediction, false, false, false,
     nullptr, " IS NOT AVAILABLE AFTER AUTO: ITS FIT IS ON THE TRANSFORMED ROWS"},
    {cmd_pool, "POOL", forecast_kind::linear, pooled_prediction, false, false, false, nullptr,
     " IS NOT AVAILABLE AFTER POOL: ITS FIT IS ON THE TRANSFORMED ROWS"},
    {cmd_gls, "GLS", forecast_kind::linear, linear_prediction, false, false, false, nullptr,
     " IS NOT AVAILABLE AFTER GLS: ITS FIT IS ON THE TRANSFORMED ROWS"},
    {cmd_box, "BOX", forecast_kind::linear, box_cox_prediction, true, false, false},
    {cmd_twosls, "2SLS", forecast_kind::linear, linear_prediction, false, false, false, nullptr,
     " IS NOT AVAILABLE AFTER 2SLS: NO LEAST-SQUARES RESIDUALS"},
    {cmd_system, "SYSTEM", forecast_kind::linear, linear_prediction, false, false, false, nullptr,
     " IS NOT AVAILABLE AFTER SYSTEM: NO LEAST-SQUARES RESIDUALS"},
    // DIAGNOSE tests a nonlinear model linearised at its estimate.
    {cmd_nlinear, "NLINEAR", forecast_kind::equations, equation_prediction, true, false, false},
    {cmd_dlags, "DLAG", forecast_kind::linear, distributed_lag_prediction, true, false, false},
    // DIAGNOSE tests the residuals of the probability, y - P.
    {cmd_probit, "PROBIT", forecast_kind::index, linear_prediction, true, false, false},
    {cmd_logit, "LOGIT", forecast_kind::index, linear_prediction, true, false, false},
    // A censored regression's forecasts end in its own table.
    {cmd_tobit, "TOBIT", forecast_kind::censored, linear_prediction, false, false, false, nullptr,
     " IS NOT AVAILABLE AFTER TOBIT: FCAST LISTS ITS EXPECTED VALUES"},
    {cmd_mle, "MLE", forecast_kind::linear, likelihood_prediction, false, false, false, nullptr,
     " IS NOT AVAILABLE AFTER MLE: ITS SSE IS NO LEAST-SQUARES MINIMUM"},
    {cmd_hetero, "HET", forecast_kind::linear, linear_prediction, true, false, false},
    {cmd_gme, "GME", forecast_kind::linear, entropy_prediction, true, false, false},
    // An ARIMA model is forecast by ARIMA itself, from a forecast origin,
    // and its residuals are checked there.
    {cmd_arima, "ARIMA", forecast_kind::none, nullptr, false, false, false,
     " IS NOT AVAILABLE AFTER ARIMA: USE ARIMA WITH FBEG= TO FORECAST",
     " IS NOT AVAILABLE AFTER ARIMA: ARIMA PRINTS ITS OWN RESIDUAL CHECKS"},
    {cmd_robust, "ROBUST", forecast_kind::linear, linear_prediction, true, true, false},
    // A smoother's residuals are listed and drawn by the residual printer; a
    // smoother and a regression whose coefficients move along the rows leave
    // no one equation to forecast or test.
    {cmd_nonpar, "NONPAR", forecast_kind::none, nullptr, false, true, false,
     " IS NOT AVAILABLE AFTER NONPAR: ITS PREDICT= OPTION HOLDS THE FIT",
     " IS NOT AVAILABLE AFTER NONPAR: A SMOOTH IS NO LEAST-SQUARES FIT"},
    {cmd_fls, "FLS", forecast_kind::none, nullptr, false, false, false,
     " IS NOT AVAILABLE AFTER FLS: ITS COEFFICIENTS CHANGE FROM ROW TO ROW",
     " IS NOT AVAILABLE AFTER FLS: ITS COEFFICIENTS CHANGE FROM ROW TO ROW"},
};

// The last estimation and the shared words it was published to belong to
// one run.
estimation_result last;
const bool last_reset = reset_with_records(last);
const bool olscom_reset = reset_with_records(OLSCOM);
const bool estinfo_reset = reset_with_records(ESTINFO);
// The running command laid out result places; it published an estimation.
struct layout_state {
  bool placed = false, published = false;
};
layout_state layout;
const bool layout_reset = reset_with_records(layout);

}  // namespace

const estimation_family* family_of(int command) {
  for (const auto& f : families)
    if (f.command == command) return &f;
  return nullptr;
}

const estimation_family* family_named(const std::string& model) {
  for (const auto& f : families)
    if (model == f.model) return &f;
  // A shortened name, as command words are shortened (MODEL=OLS for OLSQ):
  // at least three letters, the first family in table order.
  if (model.size() >= 3)
    for (const auto& f : families)
      if (std::string_view(f.model).substr(0, model.size()) == model) return &f;
  return nullptr;
}

const estimation_result& last_estimation() { return last; }

void results_placed() {
  // A new estimation has no restrictions until it imposes its own: the
  // count an earlier one left (the lag restrictions of DLAGS) would change
  // its degrees of freedom.
  GENCOM.NR = 0;
  layout.placed = true;
  layout.published = false;
}

void command_starts() {
  // A command that laid out its places and ended without publishing left
  // the words of an estimation that does not stand.
  if (layout.placed && !layout.published) withdraw();
  layout = {};
}

namespace {
// The coefficients and covariance into the areas the layout placed.
void write_coefficients(const std::vector<real>& b, const std::vector<real>& v) {
  if (!layout.placed) ADDCOM.KCOEF = ADDCOM.KCOV = 0;
  for (std::size_t j = 0; j < b.size() && ADDCOM.KCOEF > 0; ++j)
    WK(ADDCOM.KCOEF + static_cast<std::int64_t>(j)) = b[j];
  for (std::size_t j = 0; j < v.size() && ADDCOM.KCOV > 0; ++j)
    WK(ADDCOM.KCOV + static_cast<std::int64_t>(j)) = v[j];
}
}  // namespace

void keep_coefficients(const std::vector<real>& b, const std::vector<real>& v) {
  write_coefficients(b, v);
  last.b = b;
  last.v = v;
}

void publish(estimation_result r) {
  const int K = r.ncoef;
  XLSCOM.SSE = r.sse;
  XLSCOM.SST = r.sst;
  XLSCOM.RAW = r.raw;
  XLSCOM.DF = r.df;
  XLSCOM.SEPLOT = r.seplot;
  XLSCOM.ZZ = r.zz;
  XLSCOM.SWT = r.swt;
  GENCOM.NPARM = K;
  INPCOM.LKOD = r.command;
  OLSCOM(oc_rsq) = lg(r.rsquare);
  r.nobs = static_cast<int>(r.obs.size());
  if (r.common_fit) fit_statistics(r);
  write_coefficients(r.b, r.v);
  // The printers' description without a copy of the observation list,
  // which stays with the result.
  std::vector<int> obs = std::move(r.obs);
  ESTINFO = r;
  ESTINFO.obs_in_result = true;
  r.obs = std::move(obs);
  last = std::move(r);
  layout.published = true;
}

bool install_coefficients(std::int64_t first, std::int64_t length) {
  const std::int64_t K = last.ncoef;
  if (last.command == 0 || ADDCOM.KTEST == 0 || K < 1 || length < K) return false;
  std::vector<real> b(static_cast<std::size_t>(K));
  for (std::int64_t j = 0; j < K; ++j) b[static_cast<std::size_t>(j)] = WK(first + j);
  last.b = std::move(b);
  return true;
}

bool install_covariance(std::int64_t first, std::int64_t length) {
  const std::int64_t K = last.ncoef, np = K * (K + 1) / 2;
  if (last.command == 0 || ADDCOM.KTEST == 0 || K < 1 || length < np) return false;
  std::vector<real> v(static_cast<std::size_t>(np));
  for (std::int64_t j = 0; j < np; ++j) v[static_cast<std::size_t>(j)] = WK(first + j);
  // The matrix given is the covariance itself: TEST takes it as it is.
  last.v = std::move(v);
  return true;
}

bool work_array_holds_results(int K) {
  // In 64 bits: a refused command may leave a count up to 2147483647.
  const std::int64_t k = K, np = k * (k + 1) / 2;
  return K >= 1 && ADDCOM.KCOEF >= 1 && ADDCOM.KCOV >= 1 && ADDCOM.KCOEF + K - 1 <= ADDCOM.MAXADD &&
         ADDCOM.KCOV + np - 1 <= ADDCOM.MAXADD;
}

bool work_array_results(int K, std::vector<real>& b, std::vector<real>& v) {
  if (!work_array_holds_results(K)) return false;
  b.resize(static_cast<std::size_t>(K));
  for (int j = 0; j < K; ++j) b[static_cast<std::size_t>(j)] = WK(ADDCOM.KCOEF + j);
  v.resize(static_cast<std::size_t>(K) * (K + 1) / 2);
  for (std::size_t j = 0; j < v.size(); ++j) v[j] = WK(ADDCOM.KCOV + static_cast<std::int64_t>(j));
  return true;
}

void withdraw() {
  // The printers keep the observation list the result held.
  if (ESTINFO.obs_in_result) {
    ESTINFO.obs = std::move(last.obs);
    ESTINFO.obs_in_result = false;
  }
  last = {};
  ADDCOM.KTEST = 0;
}

}  // namespace vk::est

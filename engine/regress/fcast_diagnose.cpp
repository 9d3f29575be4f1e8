// FCAST: predictions, residuals and forecast standard errors over a range of
// observations from the coefficients of the last least-squares estimation,
// with the forecast listing and the forecast-error measures.
#include "engine/regress/fcast_diagnose.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "engine/commands/limdep/limdep.hpp"
#include "engine/commands/nonlin/nonlin.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/report/residual_report.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/utilities.hpp"
#include "engine/regress/diagnostics.hpp"
#include "engine/regress/estimation.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

constexpr option_table<32, 15, 5, 11> fcast_options{
    {{"MAX",      "CONSTANT", "LIST",     "GF",       "RSTAT",    "UPPER",    "BLUP",     "IBLUP",
      "GNU",      "DYNAMIC",  "RECURSIV", "ACF",      "DUMP",     "RECESTIM", "RECRESID", "LM",
      "BACKWARD", "CHOWTEST", "RESET",    "BOOTLIST", "HETEROSC", "JACKKNIF", "AFCSE",    "PERCENT",
      "APPEND",   "CTEST",    "MEANPRED", "WHITETES", "WIDE",     "HANSEN",   "GRAPHICS", "FIXED"}},
    {{"BEG", "END", "ORDER", "LAG", "MHET", "BOOTSAMP", "BOOTUNIT", "RECUNIT", "SIGLEVEL", "ESTEND",
      "CSNUMBER", "NCROSS", "GQOBS", "CHOWONE", "UNIT"}},
    {{"LAMBDA", "RHO", "SRHO", "POOLSE", "LIMIT"}},
    {{"COEFFICI", "IDVAR", "MODEL", "FCSE", "CSFIX", "PREDICT", "RESID", "OUTPUT", "DEVICE", "PORT",
      "COMMFILE"}}};
using shared_opt = est::shared_options<fcast_options>;
// 1-based places of the options, as opt:: reads them.
constexpr int s_gf = fcast_options.switches.position("GF"),
              s_rstat = fcast_options.switches.position("RSTAT"),
              s_upper = fcast_options.switches.position("UPPER"),
              s_blup = fcast_options.switches.position("BLUP"),
              s_iblup = fcast_options.switches.position("IBLUP"),
              s_gnu = fcast_options.switches.position("GNU"),
              s_dynamic = fcast_options.switches.position("DYNAMIC"),
              s_recursiv = fcast_options.switches.position("RECURSIV"),
              s_acf = fcast_options.switches.position("ACF"),
              s_recestim = fcast_options.switches.position("RECESTIM"),
              s_recresid = fcast_options.switches.position("RECRESID"),
              s_lm = fcast_options.switches.position("LM"),
              s_backward = fcast_options.switches.position("BACKWARD"),
              s_chowtest = fcast_options.switches.position("CHOWTEST"),
              s_reset = fcast_options.switches.position("RESET"),
              s_bootlist = fcast_options.switches.position("BOOTLIST"),
              s_heterosc = fcast_options.switches.position("HETEROSC"),
              s_jackknif = fcast_options.switches.position("JACKKNIF"),
              s_afcse = fcast_options.switches.position("AFCSE"),
              s_percent = fcast_options.switches.position("PERCENT"),
              s_append = fcast_options.switches.position("APPEND"),
              s_ctest = fcast_options.switches.position("CTEST"),
              s_meanpred = fcast_options.switches.position("MEANPRED"),
              s_whitetes = fcast_options.switches.position("WHITETES"),
              s_wide = fcast_options.switches.position("WIDE"),
              s_hansen = fcast_options.switches.position("HANSEN"),
              s_graphics = fcast_options.switches.position("GRAPHICS"),
              s_fixed = fcast_options.switches.position("FIXED");
constexpr int i_order = fcast_options.integers.position("ORDER"),
              i_lag = fcast_options.integers.position("LAG"),
              i_mhet = fcast_options.integers.position("MHET"),
              i_bootsamp = fcast_options.integers.position("BOOTSAMP"),
              i_bootunit = fcast_options.integers.position("BOOTUNIT"),
              i_recunit = fcast_options.integers.position("RECUNIT"),
              i_siglevel = fcast_options.integers.position("SIGLEVEL"),
              i_estend = fcast_options.integers.position("ESTEND"),
              i_csnumber = fcast_options.integers.position("CSNUMBER"),
              i_ncross = fcast_options.integers.position("NCROSS"),
              i_gqobs = fcast_options.integers.position("GQOBS"),
              i_chowone = fcast_options.integers.position("CHOWONE"),
              i_unit = fcast_options.integers.position("UNIT");
constexpr int r_rho = fcast_options.reals.position("RHO"),
              r_srho = fcast_options.reals.position("SRHO"),
              r_limit = fcast_options.reals.position("LIMIT");
constexpr int n_coef = fcast_options.names.position("COEFFICI"),
              n_idvar = fcast_options.names.position("IDVAR"),
              n_model = fcast_options.names.position("MODEL"),
              n_fcse = fcast_options.names.position("FCSE"),
              n_csfix = fcast_options.names.position("CSFIX"),
              n_output = fcast_options.names.position("OUTPUT"),
              n_device = fcast_options.names.position("DEVICE"),
              n_port = fcast_options.names.position("PORT"),
              n_commfile = fcast_options.names.position("COMMFILE");

using namespace opt;

void fail(const std::string& line, std::int32_t err, bool flag = true) {
  print_line(line);
  if (flag) OCOM.ODONT = T_;
  set_err(err);
}
void out(const std::string& s) {
  if (on(OCOM.OPUT)) print_line(s);
}

// An output variable named by option k: must exist and hold mend values.
bool output_slot(int k, std::int64_t mend, std::int32_t& slot) {
  slot = 0;
  const std::string nm = nopt(k);
  if (nm.empty()) return true;
  slot = NAMLOC(nm);
  if (slot <= 0 || !data_store::has_storage(slot) || data_store::length_of(slot) < mend) {
    std::string n8 = nm;
    if (n8.size() < 8) n8.resize(8, ' ');
    fail(" ...ERROR..VARIABLE " + n8 + " NOT DIMENSIONED PROPERLY", 49002);
    print_line(" ...NOTE..USE DIMENSION COMMAND TO CREATE IT");
    return false;
  }
  return true;
}

// The forecast listing of the residual printer, which reads its switches
// from the estimation control record: they are set for this listing and put
// back afterwards.
// The observations of the forecast range: those used, and under SKIPMISS
// those left out (their outputs get the missing code). False when a column
// has no value somewhere in the range.
struct range_rows {
  std::vector<int> obs;
  std::vector<std::int64_t> missing;
};

bool forecast_rows(const std::vector<est::list_ref>& cols, range_rows& rows) {
  const bool skipmiss = on(OSCOM.OSMISS);
  for (std::int64_t t = LODCOM.MBEG; t <= LODCOM.MEND; ++t) {
    if (est::skipped_observation(t)) {
      if (skipmiss && data_store::skip_flag(static_cast<int>(t)) == 9) rows.missing.push_back(t);
      continue;
    }
    bool hole = false;
    for (const est::list_ref& r : cols) {
      real x = 0;
      if (!r.value_at(t, x)) return false;
      hole = hole || x == XLSCOM.XMISS;
    }
    if (skipmiss && hole) {
      rows.missing.push_back(t);
      continue;
    }
    rows.obs.push_back(static_cast<int>(t));
  }
  return true;
}

void residual_listing(const std::vector<real>& y, const std::vector<real>& e,
                      const std::vector<int>& obs, const std::vector<real>& fcse, bool given_coef,
                      int K, bool no_gf) {
  const std::pair<int, bool> words[] = {{oc_list, sw(shared_opt::s_list)},
                                        {oc_rstat, true},
                                        {oc_gf, sw(s_gf) && !no_gf},
                                        {oc_lm, sw(s_lm)},
                                        {oc_dn, true},
                                        {oc_blup, sw(s_blup)},
                                        {oc_dump, sw(shared_opt::s_dump)},
                                        {oc_ut, false},
                                        {oc_dlag, false},
                                        {oc_gnuplot, false}};
  logical saved[std::size(words)];
  for (std::size_t w = 0; w < std::size(words); ++w) {
    saved[w] = OLSCOM(words[w].first);
    OLSCOM(words[w].first) = lg(words[w].second);
  }
  forecast_mode fm;
  fm.obs = &obs;
  fm.sefc = &fcse;
  fm.coef_given = given_coef;
  fm.percent = sw(s_percent);
  fm.afcse = sw(s_afcse);
  fm.kprime = K - (given_coef ? 0 : GENCOM.NR);
  fm.first_valid = LODCOM.MBEG + 1;
  fm.unit = iopt(i_unit);
  if (!nopt(n_idvar).empty()) fm.idvar = std::max<std::int32_t>(NAMLOC(nopt(n_idvar)), 0);
  OLSRES(y, e, fm);
  for (std::size_t w = 0; w < std::size(words); ++w) OLSCOM(words[w].first) = saved[w];
}

// A nonlinear model forecast through its own equations: the fitted values
// of its last equation over the range at the estimated coefficients, with
// standard errors from the derivatives of the fit by the coefficients
// (g' V g plus the error variance).
void forecast_equations(int command, std::int32_t nvars0) {
  std::vector<std::int32_t> refs;
  int dep = 0;
  std::string why;
  if (!nl::last_equations(refs, dep, why)) {
    fail(" ...ERROR..FCAST IS NOT AVAILABLE FOR THIS MODEL: " + why, command * 1000 + 999);
    return;
  }
  const est::estimation_result& last = est::last_estimation();
  const int K = static_cast<int>(last.b.size());
  if (ADDCOM.KTEST == 0 || K < 1 || last.v.size() < static_cast<std::size_t>(K) * (K + 1) / 2) {
    fail(" ...ERROR..ABOVE COMMAND MUST IMMEDIATELY FOLLOW AN ESTIMATION COMMAND", 49003);
    return;
  }
  LODCOM.MEND = iopt(shared_opt::i_end) == -999 ? DATCOM.IEND : iopt(shared_opt::i_end);
  LODCOM.MBEG = std::max<std::int32_t>(iopt(shared_opt::i_beg), 1);
  if (!est::check_sample(refs)) {
    DATCOM.NVARS = nvars0;
    return;
  }
  const std::vector<std::int32_t> lags(refs.size(), 0);
  const std::vector<est::list_ref> cols =
      est::decode_list(refs.data(), lags.data(), static_cast<int>(refs.size()));
  range_rows rows;
  if (!forecast_rows(cols, rows)) {
    fail(" ...ERROR..SAMPLE RANGE EXCEEDS DATA ON VARIABLE " + cols.front().name8(), 49007, false);
    DATCOM.NVARS = nvars0;
    return;
  }
  std::vector<int>& obs = rows.obs;
  std::vector<std::int64_t>& missing = rows.missing;
  const int nob = static_cast<int>(obs.size());
  LODCOM.NOB = nob;
  if (nob < 1) {
    fail(" ...ERROR..YOU DO NOT HAVE ENOUGH OBSERVATIONS", 49007, false);
    return;
  }
  std::int32_t kpred = 0, kres = 0, kfcse = 0;
  if (!output_slot(shared_opt::n_predict, LODCOM.MEND, kpred) ||
      !output_slot(shared_opt::n_resid, LODCOM.MEND, kres) ||
      !output_slot(n_fcse, LODCOM.MEND, kfcse)) {
    DATCOM.NVARS = nvars0;
    return;
  }
  const int nc = static_cast<int>(refs.size());
  ADDCOM.NEED =
      ADDCOM.KTEST + static_cast<std::int64_t>(nc + K + 3) * nob + (kfcse == 0 ? LODCOM.MEND : 0);
  if (ADDCOM.NEED > ADDCOM.MAXADD) {
    NOCORE();
    DATCOM.NVARS = nvars0;
    return;
  }
  PARMSG();
  est::data_matrix dm;
  if (!dm.LOADTT(cols, obs, 0)) return;
  std::vector<real> data(static_cast<std::size_t>(nob) * nc);
  for (int j = 0; j < nc; ++j)
    for (int i = 0; i < nob; ++i) data[static_cast<std::size_t>(j) * nob + i] = dm.at(i + 1, j + 1);
  std::vector<real> fit, grad;
  if (!nl::predict_equations(data, nob, last.b, fit, grad)) {
    fail(" ...ERROR..THE EQUATION HAS NO VALUE IN THE FORECAST RANGE", 49011, false);
    return;
  }
  const real sig2 = sw(s_meanpred) ? VK_R(0.0) : TEMCOM.at(rs_sig2);
  std::vector<real> y(static_cast<std::size_t>(nob)), e(y), fcse(y);
  real sse = 0;
  for (int i = 0; i < nob; ++i) {
    y[i] = data[static_cast<std::size_t>(dep - 1) * nob + i];
    e[i] = y[i] - fit[i];
    sse += e[i] * e[i];
    real s2 = 0;
    for (int l = 1; l <= K; ++l)
      for (int k = 1; k <= K; ++k) {
        const int a = std::min(k, l), c = std::max(k, l);
        s2 += grad[static_cast<std::size_t>(k - 1) * nob + i] *
              last.v[static_cast<std::size_t>(c) * (c - 1) / 2 + a - 1] *
              grad[static_cast<std::size_t>(l - 1) * nob + i];
      }
    fcse[i] = s2 + sig2 > 0 ? sqrt(s2 + sig2) : VK_R(0.0);
  }
  for (int i = 0; i < nob; ++i) {
    const std::int64_t t = obs[static_cast<std::size_t>(i)];
    if (kres > 0) data_store::set(kres, t, e[i]);
    if (kpred > 0) data_store::set(kpred, t, fit[i]);
    if (kfcse > 0) data_store::set(kfcse, t, fcse[i]);
  }
  for (const std::int64_t t : missing)
    for (const std::int32_t slot : {kres, kpred, kfcse})
      if (slot > 0) data_store::set(slot, t, XLSCOM.XMISS);
  if (on(OCOM.OPUT)) {
    out(" DEPENDENT VARIABLE = " + ref_name8(refs[static_cast<std::size_t>(dep - 1)]) +
        ed::I(nob, 10) + " OBSERVATIONS");
    out(" REGRESSION COEFFICIENTS");
    for (int j = 0; j < K; j += 4) {
      std::string line = " ";
      for (int k = j; k < std::min(K, j + 4); ++k)
        line += ed::G(last.b[static_cast<std::size_t>(k)], 20, 12);
      out(line);
    }
  }
  XLSCOM.SSE = sse;
  XLSCOM.ZZ = nob;
  XLSCOM.SEPLOT = sqrt(sse / nob);
  if (sw(s_rstat)) residual_listing(y, e, obs, fcse, false, K, false);
  INPCOM.IKOD = command;
}

}  // namespace

void FCAST() {
  trace_if("FCAST");
  const int command = INPCOM.IKOD;
  const std::int32_t nvars0 = DATCOM.NVARS;
  opt::begin(fcast_options);
  for (int k : {shared_opt::s_constant, s_recestim, s_recresid, s_whitetes}) set_sw(k, true);
  set_sw(shared_opt::s_dump, on(OSCOM.ODMMP));
  set_sw(s_wide, on(OSCOM.OWIDE));
  set_sw(s_rstat, command == cmd_fcast);
  iopt(shared_opt::i_beg) = DATCOM.IBEG;
  iopt(shared_opt::i_end) = DATCOM.IEND;
  iopt(i_siglevel) = 5;
  ropt(r_rho) = ropt(r_srho) = -999;
  // After an estimation, without a list: the autocorrelation it estimated
  // and its distributed-lag length.
  if (SCNCOM.NF < 1 && ADDCOM.KTEST != 0) {
    if (INPCOM.LKOD == cmd_auto) {
      ropt(r_rho) = XLSCOM.RHO;
      ropt(r_srho) = XLSCOM.RHO2;
      iopt(i_order) = XLSCOM.RHO2 != 0 ? 2 : 1;
    } else if (INPCOM.LKOD == cmd_box && XLSCOM.RHO != 0) {
      ropt(r_rho) = XLSCOM.RHO;
    } else if (INPCOM.LKOD == cmd_dlags) {
      iopt(i_lag) = ESTINFO.dlag;
    }
  }
  set_text(OPTCOM.NOPT[n_output - 1], "PLOT");
  set_text(OPTCOM.NOPT[n_commfile - 1], "COMM.GNU");
  const real rho_preset = ropt(r_rho), srho_preset = ropt(r_srho);
  if (SCNCOM.NOPS > 0) {
    OPTION(fcast_options);
    if (on(OCOM.ODONT)) return;
  }
  const bool user_rho = ropt(r_rho) != rho_preset && ropt(r_rho) != -999;
  const bool user_srho = ropt(r_srho) != srho_preset && ropt(r_srho) != -999;
  if (iopt(i_order) < 0) {
    fail(" ...ERROR..THE ORDER=" + ed::I(iopt(i_order), 4) + " OPTION IS NOT AVAILABLE", 49006,
         false);
    return;
  }
  for (int k = 1; k <= fcast_options.n_name; ++k)
    if (text_of(OPTCOM.NOPT[k - 1]) == std::string_view("********", 8)) {
      fail(" ...ERROR..MISSING RIGHT HAND SIDE OF OPTION.." +
               ed::A(fcast_options.names.words[k - 1], 8),
           49001);
      return;
    }
  // RHO= and SRHO= become the shared autocorrelation coefficients (0 when
  // not given); IBLUP implies BLUP.
  const bool rho_given = ropt(r_rho) != -999, srho_given = ropt(r_srho) != -999;
  XLSCOM.RHO = rho_given ? ropt(r_rho) : VK_R(0.0);
  XLSCOM.RHO2 = srho_given ? ropt(r_srho) : VK_R(0.0);
  if (sw(s_iblup)) set_sw(s_blup, true);
  if (sw(s_graphics)) set_sw(s_gnu, true);
  if (sw(shared_opt::s_max))
    for (int k : {shared_opt::s_list, s_gf, s_lm}) set_sw(k, true);
  if (sw(shared_opt::s_max) || sw(shared_opt::s_list)) set_sw(s_rstat, true);
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) return;
  // FCAST writes a record to UNIT=: the unit must be open before anything runs.
  if (command == cmd_fcast && iopt(i_unit) != 0 && !rt::is_open(iopt(i_unit))) {
    fail(" ...ERROR..UNIT" + ed::I(iopt(i_unit), 4) + " IS NOT OPEN", 49010);
    return;
  }
  const bool given_coef = !nopt(n_coef).empty();
  if (given_coef && SCNCOM.NF < 1) {
    fail(" ...ERROR..NO VARIABLES WERE SPECIFIED", 49005);
    return;
  }
  if (SCNCOM.NF >= 1 && !given_coef) {
    fail(" ...ERROR..COEF=  WAS NOT SPECIFIED", 49004);
    return;
  }
  // Model family: the last estimation, or OLSQ for a list with COEF=.
  const est::estimation_family* family = est::family_of(given_coef ? cmd_olsq : INPCOM.LKOD);
  std::string model = nopt(n_model);
  CASECV(model, static_cast<int>(model.size()));
  if (!model.empty()) family = est::family_named(model);
  // Probit and logit predict a probability from the linear index.
  const bool index_model = family != nullptr && family->forecast == est::forecast_kind::index;
  // Censored regression: the coefficients end with the inverse scale.
  const bool censored = family != nullptr && family->forecast == est::forecast_kind::censored;
  const bool available =
      family != nullptr && family->setup != nullptr && (command == cmd_fcast || family->diagnose);
  if (!available) {
    const std::string what = command == cmd_fcast ? "FCAST" : "DIAGNOSE";
    // An ARIMA model is forecast by ARIMA itself, from a forecast origin.
    if (family != nullptr && family->command == cmd_arima) {
      fail(" ...ERROR.." + what + " IS NOT AVAILABLE AFTER ARIMA: USE ARIMA WITH FBEG= TO FORECAST",
           command * 1000 + 999);
      return;
    }
    fail(" ...ERROR.." + what + " IS NOT AVAILABLE FOR THIS MODEL IN THIS BUILD",
         command * 1000 + 999);
    return;
  }
  // A nonlinear model runs its own equations (a coefficient vector given
  // has no equations to run).
  if (family->forecast == est::forecast_kind::equations) {
    if (given_coef) {
      fail(" ...ERROR..FCAST IS NOT AVAILABLE FOR THIS MODEL: COEF= NEEDS A LINEAR MODEL",
           command * 1000 + 999);
      return;
    }
    forecast_equations(command, nvars0);
    return;
  }
  // The equation: regressors, then the dependent variable.
  std::vector<std::int32_t> refs, lags;
  int K = 0;
  if (given_coef) {
    const std::int32_t dep = VLIST(1), deplag = VLAG(1);
    for (int i = 2; i <= SCNCOM.NF; ++i) {
      refs.push_back(VLIST(i));
      lags.push_back(VLAG(i));
    }
    if (sw(shared_opt::s_constant)) {
      refs.push_back(est::constant_code());
      lags.push_back(0);
    }
    K = static_cast<int>(refs.size());
    refs.push_back(dep);
    lags.push_back(deplag);
  } else {
    if (ADDCOM.KTEST == 0 || ESTINFO.ncoef < 1) {
      fail(" ...ERROR..ABOVE COMMAND MUST IMMEDIATELY FOLLOW AN ESTIMATION COMMAND", 49003);
      return;
    }
    K = ESTINFO.ncoef - (censored ? 1 : 0);
    refs = ESTINFO.refs;
    lags = ESTINFO.lags;
    // A likelihood model's own parameters take no part in the prediction.
    if (ESTINFO.predictors > 0 && ESTINFO.predictors < K) {
      refs.erase(refs.begin() + ESTINFO.predictors, refs.end() - 1);
      lags.erase(lags.begin() + ESTINFO.predictors, lags.end() - 1);
      K = ESTINFO.predictors;
    }
  }
  if (K < 1) {
    fail(" ...ERROR..NO VARIABLES WERE SPECIFIED", 49005);
    return;
  }
  // Coefficients and their covariance; `whole` is the coefficient vector
  // with what the model keeps after the K coefficients.
  const int nb = censored ? K + 1 : K;
  std::vector<real> b(static_cast<std::size_t>(nb));
  std::vector<real> v, whole;
  if (given_coef) {
    const std::int32_t slot = NAMLOC(nopt(n_coef));
    if (slot <= 0 || !data_store::has_storage(slot)) {
      std::string n8 = nopt(n_coef);
      if (n8.size() < 8) n8.resize(8, ' ');
      fail(" ...ERROR..VARIABLE " + n8 + " NOT DIMENSIONED PROPERLY", 49002);
      return;
    }
    if (data_store::length_of(slot) < nb) {
      fail(" ...ERROR..COEF VECTOR ONLY CONTAINS" + ed::I(data_store::length_of(slot), 4) +
               " VALUES",
           49008, false);
      return;
    }
    for (int j = 1; j <= nb; ++j) {
      b[static_cast<std::size_t>(j - 1)] = data_store::get(slot, j);
      // A coefficient that holds the missing code is not a number to
      // predict with.
      if (b[static_cast<std::size_t>(j - 1)] == XLSCOM.XMISS) {
        fail(" ...ERROR..COEF VECTOR HAS A MISSING VALUE IN ELEMENT" + ed::I(j, 4), 49009, false);
        return;
      }
    }
    for (std::int64_t j = 1; j <= data_store::length_of(slot); ++j)
      whole.push_back(data_store::get(slot, j));
  } else {
    const est::estimation_result& last = est::last_estimation();
    if (static_cast<int>(last.b.size()) >= nb && last.v.size() >= b.size() * (b.size() + 1) / 2) {
      std::copy(last.b.begin(), last.b.begin() + nb, b.begin());
      v.assign(last.v.begin(),
               last.v.begin() + static_cast<std::ptrdiff_t>(b.size() * (b.size() + 1) / 2));
    } else if (!est::work_array_results(nb, b, v)) {
      // Neither a published estimation nor one kept in the work array.
      fail(" ...ERROR..ABOVE COMMAND MUST IMMEDIATELY FOLLOW AN ESTIMATION COMMAND", 49003);
      return;
    }
    whole = last.b.size() >= b.size() ? last.b : b;
    // The Box-Cox powers follow the coefficients.
    if (static_cast<int>(whole.size()) == K && !last.powers.empty())
      whole.insert(whole.end(), last.powers.begin(), last.powers.end());
  }
  // The model's own set-up of the prediction.
  est::prediction_model pm;
  {
    est::prediction_request rq;
    rq.coef = std::move(whole);
    rq.k = K;
    rq.nlist = K + 1;
    rq.rho_given = rho_given;
    rq.srho_given = srho_given;
    rq.order = iopt(i_order);
    rq.ncross = iopt(i_ncross);
    rq.csnumber = iopt(i_csnumber);
    rq.fixed = sw(s_fixed);
    rq.poolse = ropt(fcast_options.reals.position("POOLSE"));
    rq.lag = family->command == cmd_dlags ? iopt(i_lag) : 0;
    rq.exponential = !given_coef && ESTINFO.exponential_mean;
    rq.choice = !given_coef && ESTINFO.choice_model;
    if (!family->setup(rq, pm)) {
      fail(pm.error, pm.err, false);
      DATCOM.NVARS = nvars0;
      return;
    }
    if (pm.autoregressive) {
      iopt(i_order) = pm.order;
      if (pm.has_rho) XLSCOM.RHO = pm.rho;
      if (pm.has_rho2) XLSCOM.RHO2 = pm.rho2;
    }
  }
  // Range.
  int maxlag = 0;
  for (std::int32_t l : lags) maxlag = std::max(maxlag, static_cast<int>(l % 10000));
  LODCOM.MEND = iopt(shared_opt::i_end) == -999 ? DATCOM.IEND : iopt(shared_opt::i_end);
  LODCOM.MBEG = iopt(shared_opt::i_beg) + (on(OSCOM.ODELL) ? maxlag : 0);
  iopt(i_estend) = std::max<std::int32_t>(LODCOM.MBEG, iopt(i_estend));
  // The listed variables must cover the range; under SKIPMISS their missing
  // values are flagged (the dependent variable's are not looked for).
  if (LODCOM.MBEG < 1) LODCOM.MBEG = 1;
  if (!est::check_sample(refs)) {
    DATCOM.NVARS = nvars0;
    return;
  }
  const std::vector<est::list_ref> cols =
      est::decode_list(refs.data(), lags.data(), static_cast<int>(refs.size()));
  range_rows rows;
  if (!forecast_rows(cols, rows)) {
    fail(" ...ERROR..SAMPLE RANGE EXCEEDS DATA ON VARIABLE " + cols.front().name8(), 49007, false);
    DATCOM.NVARS = nvars0;
    return;
  }
  std::vector<int>& obs = rows.obs;
  std::vector<std::int64_t>& missing = rows.missing;
  // The data matrix (regressors, then the dependent variable), taken row
  // by row below.
  est::data_matrix dm;
  if (!dm.LOADTT(cols, obs, 0)) return;
  std::vector<real> X(obs.size() * static_cast<std::size_t>(K + 1));
  for (std::size_t i = 0; i < obs.size(); ++i)
    for (int j = 0; j <= K; ++j)
      X[i * static_cast<std::size_t>(K + 1) + static_cast<std::size_t>(j)] =
          dm.at(static_cast<std::int64_t>(i) + 1, j + 1);
  // Distributed lags: each further lag of a variable is the column before
  // it moved down one row; the first rows, short of lagged values, are
  // not predicted.
  if (pm.dlag > 0) {
    const std::size_t w = static_cast<std::size_t>(K + 1);
    for (int j = 1; j < K; ++j) {
      if (refs[static_cast<std::size_t>(j)] != refs[static_cast<std::size_t>(j - 1)]) continue;
      for (std::size_t i = obs.size(); i-- > 1;)
        X[i * w + static_cast<std::size_t>(j)] = X[(i - 1) * w + static_cast<std::size_t>(j - 1)];
    }
    const std::size_t drop = std::min(obs.size(), static_cast<std::size_t>(pm.dlag));
    X.erase(X.begin(), X.begin() + static_cast<std::ptrdiff_t>(drop * w));
    obs.erase(obs.begin(), obs.begin() + static_cast<std::ptrdiff_t>(drop));
    LODCOM.MBEG += static_cast<std::int32_t>(drop);
  }
  int nob = static_cast<int>(obs.size());
  LODCOM.NOB = nob;
  if (nob < 1) {
    fail(" ...ERROR..YOU DO NOT HAVE ENOUGH OBSERVATIONS", 49007, false);
    return;
  }
  std::int32_t kpred = 0, kres = 0, kfcse = 0;
  if (given_coef) {
    for (auto [k, slot] :
         {std::pair{shared_opt::n_predict, &kpred}, std::pair{shared_opt::n_resid, &kres}}) {
      if (nopt(k).empty()) continue;
      OCOM.ONVAR = T_;
      NEWVAR(nopt(k), 1, vt_data, LODCOM.MEND, 1, *slot);
      if (on(OCOM.ODONT) || !on(OCOM.ONVAR)) return;
    }
  } else if (!output_slot(shared_opt::n_predict, LODCOM.MEND, kpred) ||
             !output_slot(shared_opt::n_resid, LODCOM.MEND, kres) ||
             !output_slot(n_fcse, LODCOM.MEND, kfcse)) {
    DATCOM.NVARS = nvars0;
    return;
  }
  if (given_coef) ADDCOM.KTEST = 0;
  // Work space of the command: the data matrix (K regressors, the residual
  // and the dependent variable per row) after the next free word; DIAGNOSE
  // adds three scratch areas for the diagnostics, FCAST without FCSE= an
  // array of standard errors indexed by observation.
  {
    const std::int64_t n = K + 1;
    std::int64_t ncol = n + 1;
    if (command != cmd_fcast) {
      ncol = n + 7;
      bool has_const = false;
      for (int j = 0; j < K; ++j)
        has_const = has_const || refs[static_cast<std::size_t>(j)] == est::constant_code();
      const std::int64_t k = has_const ? K - 1 : K;
      if (sw(s_whitetes) && (sw(s_heterosc) || sw(shared_opt::s_max))) ncol += (k + k * k) / 2;
    }
    const std::int64_t start = given_coef ? ADDCOM.LASADD + 1 : ADDCOM.KTEST;
    ADDCOM.NEED = start + ncol * nob;
    if (command != cmd_fcast)
      ADDCOM.NEED += 3 * ncol + (ncol * ncol + ncol + 1) + (nob + 4 * ncol + 3) +
                     (sw(s_ctest) || sw(shared_opt::s_max) ? 2 * nob : 0);
    else if (kfcse == 0)
      ADDCOM.NEED += LODCOM.MEND;
    if (ADDCOM.NEED > ADDCOM.MAXADD) {
      NOCORE();
      DATCOM.NVARS = nvars0;
      return;
    }
    PARMSG();
  }
  // A censored regression forecasts its expected values and index
  // (PREDICT= and RESID=) with its own table and fit measures.
  if (censored) {
    std::vector<std::vector<real>> xr(static_cast<std::size_t>(nob));
    std::vector<real> yr(static_cast<std::size_t>(nob));
    for (std::size_t i = 0; i < xr.size(); ++i) {
      const real* row = &X[i * static_cast<std::size_t>(K + 1)];
      xr[i].assign(row, row + K);
      yr[i] = row[K];
    }
    TOBP(xr, yr, {}, obs, b, ropt(r_limit), sw(s_upper), false, sw(shared_opt::s_list), kpred,
         kres);
    for (const std::int64_t t : missing)
      for (const std::int32_t slot : {kres, kpred})
        if (slot > 0) data_store::set(slot, t, XLSCOM.XMISS);
    INPCOM.IKOD = command;
    return;
  }
  // Predictions, residuals and (from the last estimation) forecast
  // standard errors. Row k of the range is the k-th observation predicted;
  // T0 rows lie inside the estimation sample (up to ESTEND). DYNAMIC feeds
  // each prediction into the first regressor of the next row. BLUP adds the
  // autocorrelated part of the error, carried beyond the estimation end.
  std::vector<real> y(static_cast<std::size_t>(nob)), e(y), fcse(y), index(y);
  const real sig2 = TEMCOM.at(rs_sig2), nobs_est = TEMCOM.at(rs_n);
  const bool blup = sw(s_blup), iblup = sw(s_iblup), afcse = sw(s_afcse);
  const bool dynamic = sw(s_dynamic), dump = sw(shared_opt::s_dump);
  const real rho = XLSCOM.RHO, rho2 = XLSCOM.RHO2;
  const std::int64_t estend = iopt(i_estend), t0 = estend - LODCOM.MBEG + 1;
  if (blup && on(OCOM.OPUT)) out(" ..ASSUMING ESTIMATION ENDED AT OBSERVATION " + ed::I(estend, 5));
  auto row_of = [&](int k) { return &X[static_cast<std::size_t>(k - 1) * (K + 1)]; };
  auto quad = [&](const std::vector<real>& z) {  // z' V z
    real s2 = 0;
    for (int l = 1; l <= K; ++l)
      for (int k = 1; k <= K; ++k) {
        const int a = std::min(k, l), c = std::max(k, l);
        s2 += z[static_cast<std::size_t>(k - 1)] *
              v[static_cast<std::size_t>(c) * (c - 1) / 2 + a - 1] *
              z[static_cast<std::size_t>(l - 1)];
      }
    return s2;
  };
  // Box-Cox: the power of the dependent variable, and the shift of the
  // transformation (none without a constant term).
  const bool box = !pm.powers.empty();
  bool has_const = false;
  for (int j = 0; j < K; ++j)
    has_const = has_const || refs[static_cast<std::size_t>(j)] == est::constant_code();
  const real lambda_y = box ? pm.powers[static_cast<std::size_t>(K)] : VK_R(1.0);
  const real c0 = has_const ? VK_R(1.0) : VK_R(0.0);
  std::vector<bool> left_out(static_cast<std::size_t>(nob), false);
  // DIAGNOSE tests a Box-Cox model on its transformed data, the dependent
  // variable included, as least squares on those data would be tested.
  const bool box_scale = box && command != cmd_fcast;
  real sse = 0, e1 = 0, e2 = 0, previous = 0;
  for (int k = 1; k <= nob; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    const std::int64_t t = obs[i];
    real* x = row_of(k);
    if (dynamic && k > 1) x[0] = previous;
    y[i] = x[K];
    if (box) {
      bool positive = true;
      for (int j = 0; j <= K && positive; ++j) {
        const real lam = pm.powers[static_cast<std::size_t>(j)];
        if ((j == K && !blup && !box_scale) ||
            refs[static_cast<std::size_t>(j)] == est::constant_code() || lam == 1)
          continue;
        if (x[j] <= 0) {
          out(" NON-POSITIVE DATA FOUND IN OBSERVATION " + ed::I(t, 10));
          positive = false;
        } else {
          x[j] = lam == 0 ? log(x[j]) : (pow(x[j], lam) - c0) / lam;
        }
      }
      if (!positive) {
        left_out[i] = true;
        continue;
      }
      if (box_scale) y[i] = x[K];
    }
    real p = 0;
    for (int j = 0; j < K; ++j) p += b[static_cast<std::size_t>(j)] * x[j];
    if (pm.has_fixed) p += pm.fixed_effect;
    if (pm.exponential) p = exp(std::min(p, XLSCOM.EXLIM));
    if (!given_coef && command == cmd_fcast) {
      std::vector<real> z(x, x + K);
      real m = sig2, w = 0;
      std::int64_t h = 0, a = 0;
      if (blup) {
        h = iblup ? 1 : std::max<std::int64_t>(t - estend, 1);
        a = std::max<std::int64_t>(k > t0 && !iblup ? t0 : k - 1, 1);
        const real one_r2 = 1 - rho * rho;
        if (k > 1) {
          const real rh = pow(rho, static_cast<real>(h));
          const real* xa = row_of(static_cast<int>(a));
          for (int j = 0; j < K; ++j) z[static_cast<std::size_t>(j)] -= rh * xa[j];
        } else {
          for (real& zj : z) zj *= sqrt(std::max(one_r2, VK_R(0.0)));
        }
        if (afcse && nobs_est > 0)
          w = static_cast<real>(h * h) * pow(rho, static_cast<real>(2 * h - 2)) / nobs_est;
        // (1 - rho^2h) / (1 - rho^2), whose limit at |rho| = 1 is h
        const real growth =
            one_r2 > 0 ? (1 - pow(rho, static_cast<real>(2 * h))) / one_r2 : static_cast<real>(h);
        m = sig2 * (growth + w);
      }
      if (pm.pooled && pm.pool_se != 0) m *= pm.pool_se * pm.pool_se;
      if (sw(s_meanpred)) m = 0;
      const real s2 = quad(z);
      fcse[i] = s2 + m > 0 ? sqrt(s2 + m) : VK_R(0.0);
      if (dump)
        out(" " + ed::I(t, 5) + ed::I(k, 5) + ed::I(h, 5) + ed::I(a, 5) + ed::I(1, 5) +
            ed::I(t0, 5) + (blup ? "T" : "F") + (iblup ? "T" : "F") + (afcse ? "T" : "F") +
            ed::G(fcse[i], 13, 5) + ed::G(nobs_est, 13, 5) + ed::G(s2, 13, 5) + ed::G(m, 13, 5) +
            ed::G(w, 13, 5));
    }
    const real err = x[K] - p;
    const real carried = k > t0 ? rho * e1 + rho2 * e2 : err;
    if (box) {
      if (blup && k > 1) p += rho * e1;
      if (box_scale) {
        // DIAGNOSE: the fit on the transformed scale.
      } else if (lambda_y == 0) {
        p = exp(std::min(p, XLSCOM.EXLIM));
      } else if (lambda_y != 1) {
        const real base = lambda_y * p + c0;
        if (base > 0) {
          p = pow(base, 1 / lambda_y);
        } else {
          out(" ...ERROR..PREDICTED VALUE UNDEFINED FOR OBS. NO." + ed::I(t, 5));
          p = 0;
        }
      }
    } else if (blup && k > 1) {
      if (iopt(i_order) == 2 && k >= 3)
        p += rho * e1 + rho2 * e2;
      else if (rho2 != 1)
        p += e1 * rho / (1 - rho2);
    }
    previous = p;
    e2 = e1;
    e1 = iblup ? err : carried;
    if (index_model) {
      // RESID= receives the index, PREDICT= the probability; the listing
      // and the error measures score the probability.
      index[i] = p;
      sse += p * p;
      p = family->command == cmd_probit ? CDFNOR(p) : 1 / (1 + exp(std::min(-p, XLSCOM.EXLIM)));
    } else {
      sse += (y[i] - p) * (y[i] - p);
    }
    e[i] = y[i] - p;
  }
  // Observations a Box-Cox power could not transform are left out.
  if (std::find(left_out.begin(), left_out.end(), true) != left_out.end()) {
    int kept = 0;
    for (int k = 0; k < nob; ++k) {
      const std::size_t i = static_cast<std::size_t>(k);
      if (left_out[i]) continue;
      const std::size_t to = static_cast<std::size_t>(kept++);
      obs[to] = obs[i];
      y[to] = y[i];
      e[to] = e[i];
      fcse[to] = fcse[i];
      index[to] = index[i];
      std::copy_n(row_of(k + 1), K + 1, &X[to * static_cast<std::size_t>(K + 1)]);
    }
    nob = kept;
    for (auto* vec : {&y, &e, &fcse, &index}) vec->resize(static_cast<std::size_t>(nob));
    obs.resize(static_cast<std::size_t>(nob));
    X.resize(static_cast<std::size_t>(nob) * static_cast<std::size_t>(K + 1));
    LODCOM.NOB = nob;
  }
  for (int i = 0; i < nob; ++i) {
    const std::int64_t t = obs[static_cast<std::size_t>(i)];
    if (kres > 0)
      data_store::set(
          kres, t,
          index_model ? index[static_cast<std::size_t>(i)] : e[static_cast<std::size_t>(i)]);
    if (kpred > 0)
      data_store::set(kpred, t, y[static_cast<std::size_t>(i)] - e[static_cast<std::size_t>(i)]);
    if (kfcse > 0) data_store::set(kfcse, t, fcse[static_cast<std::size_t>(i)]);
  }
  for (const std::int64_t t : missing)
    for (const std::int32_t slot : {kres, kpred, kfcse})
      if (slot > 0) data_store::set(slot, t, XLSCOM.XMISS);
  if (on(OCOM.OPUT)) {
    if (pm.pooled) {
      out(" PREDICTION FOR CROSS-SECTION NUMBER" + ed::I(pm.csnumber, 5));
      out(" TOTAL NUMBER OF CROSS-SECTIONS" + ed::I(pm.ncross, 10));
    }
    out(" DEPENDENT VARIABLE = " + ref_name8(refs[static_cast<std::size_t>(K)]) + ed::I(nob, 10) +
        " OBSERVATIONS");
    out(" REGRESSION COEFFICIENTS");
    for (int j = 0; j < K; j += 4) {
      std::string line = " ";
      for (int k = j; k < std::min(K, j + 4); ++k)
        line += ed::G(b[static_cast<std::size_t>(k)], 20, 12);
      out(line);
    }
    auto four_a_line = [&](const std::string& lead, const std::vector<real>& xs) {
      for (std::size_t j = 0; j < xs.size(); j += 4) {
        std::string line = lead;
        for (std::size_t k = j; k < std::min(xs.size(), j + 4); ++k) line += ed::G(xs[k], 20, 13);
        out(line);
      }
    };
    if (box) {
      out(" BOX-COX LAMBDAS");
      four_a_line(" ", pm.powers);
    }
    if (pm.autoregressive) {
      out(" AUTOCORRELATION RHO");
      four_a_line("  ", iopt(i_order) == 2 ? std::vector<real>{rho, rho2} : std::vector<real>{rho});
      if (user_rho) out(" USER SPECIFIED RHO=" + ed::F(ropt(r_rho), 8, 5));
      if (user_srho) out(" USER SPECIFIED SRHO=" + ed::F(ropt(r_srho), 8, 5));
    }
    if (pm.pooled) {
      out(" POOL STANDARD ERROR=" + ed::G(pm.pool_se, 13, 5) +
          "  POOL VARIANCE=" + ed::G(pm.pool_se * pm.pool_se, 13, 5));
      if (pm.has_fixed) out(" FIXED EFFECT=" + ed::G(pm.fixed_effect, 13, 5));
    }
  }
  XLSCOM.SSE = sse;
  XLSCOM.ZZ = nob;
  XLSCOM.SEPLOT = sqrt(sse / nob);
  if (command != cmd_fcast) {
    diagnose_request rq;
    rq.acf = sw(s_acf) || sw(shared_opt::s_max);
    rq.reset = sw(s_reset) || sw(shared_opt::s_max);
    rq.heterosc = sw(s_heterosc) || sw(shared_opt::s_max);
    rq.whitetes = rq.heterosc && sw(s_whitetes);
    rq.unit = iopt(i_unit);
    rq.recursive = sw(s_recursiv) || sw(shared_opt::s_max);
    rq.recresid = sw(s_recresid);
    rq.backward = sw(s_backward);
    rq.chowtest = sw(s_chowtest) || sw(shared_opt::s_max);
    rq.chowone = iopt(i_chowone);
    rq.gqobs = iopt(i_gqobs);
    rq.mhet = iopt(i_mhet);
    rq.siglevel = iopt(i_siglevel);
    rq.recunit = iopt(i_recunit);
    rq.mbeg = obs.empty() ? 1 : obs.front();
    rq.bootsamp = iopt(i_bootsamp);
    rq.bootunit = iopt(i_bootunit);
    rq.bootlist = sw(s_bootlist);
    rq.jackknife = sw(s_jackknif) || sw(shared_opt::s_max);
    rq.hansen = sw(s_hansen) || sw(shared_opt::s_max);
    rq.ctest = sw(s_ctest) || sw(shared_opt::s_max);
    rq.recestim = sw(s_recestim);
    rq.dump = sw(shared_opt::s_dump);
    rq.gnu = sw(s_gnu);
    rq.wide = sw(s_wide);
    rq.output = nopt(n_output);
    rq.device = nopt(n_device);
    rq.port = nopt(n_port);
    rq.commfile = nopt(n_commfile);
    std::vector<real> R(static_cast<std::size_t>(nob) * K);
    for (int i = 0; i < nob; ++i)
      for (int j = 0; j < K; ++j)
        R[static_cast<std::size_t>(i) * K + j] = X[static_cast<std::size_t>(i) * (K + 1) + j];
    FDIAG(R, K, y, e, v, has_const, rq);
    INPCOM.IKOD = command;
    return;
  }
  if (sw(s_rstat)) residual_listing(y, e, obs, fcse, given_coef, K, index_model);
  INPCOM.IKOD = command;
}

}  // namespace vk

// FCAST: predictions, residuals and forecast standard errors over a range of
// observations from the coefficients of the last least-squares estimation,
// with the forecast listing and the forecast-error measures.
#include "engine/regress/fcast_diagnose.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/commands/limdep/limdep.hpp"
#include "engine/commands/nonlin/nonlin.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/large_pages.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/real_arith.hpp"
#include "engine/core/records.hpp"
#include "engine/core/wide_clones.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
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
#include "engine/regress/complex_layouts.hpp"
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

// The observations of the forecast range: those used, and under SKIPMISS
// those left out (their outputs get the missing code). False when a column
// has no value somewhere in the range.
struct range_rows {
  std::vector<int> obs;
  std::vector<std::int64_t> missing;
};

bool forecast_rows(const std::vector<est::list_ref>& cols, range_rows& rows) {
  const bool skipmiss = on(OSCOM.OSMISS);
  if (!skipmiss) {
    // Only whether every column has a value matters: where each has them.
    std::int64_t first = LODCOM.MBEG, last = LODCOM.MEND;
    for (const est::list_ref& r : cols) {
      std::int64_t lo = 0, hi = 0;
      r.available(lo, hi);
      first = std::max(first, lo);
      last = std::min(last, hi);
    }
    if (LODCOM.MEND >= LODCOM.MBEG)
      reserve_large_pages(rows.obs, static_cast<std::size_t>(LODCOM.MEND - LODCOM.MBEG + 1));
    for (std::int64_t t = LODCOM.MBEG; t <= LODCOM.MEND; ++t) {
      if (est::skipped_observation(t)) continue;
      if (t < first || t > last) return false;
      rows.obs.push_back(static_cast<int>(t));
    }
    return true;
  }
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

// One FCAST or DIAGNOSE command: what each of its steps leaves for the next.
struct fcast_run {
  int command = cmd_fcast;
  std::int32_t nvars0 = 0;  // the variable count at entry, restored on errors
  bool rho_given = false, srho_given = false, user_rho = false, user_srho = false;
  bool given_coef = false;  // COEF= with a variable list
  const est::estimation_family* family = nullptr;
  bool index_model = false;  // probit and logit: a probability from the index
  bool censored = false;     // tobit: the coefficients end with the inverse scale
  // The equation: K regressors, then the dependent variable.
  std::vector<std::int32_t> refs, lags;
  int K = 0;
  std::int32_t dependent = 0;  // list code of the dependent variable
  std::vector<real> b, v;      // the K coefficients (K + 1 for tobit), packed covariance
  std::vector<real> whole;     // the coefficient vector, with what follows the K
  est::prediction_model pm;
  range_rows rows;
  int nob = 0;
  // Data rows of the range: K regressors and the dependent variable. For a
  // nonlinear model the regressors are the derivatives of its fit by the
  // coefficients, and `fit` holds the fit itself.
  std::vector<real> X, fit;
  // The plain prediction of FCAST reads its rows from the variables a block
  // at a time as it predicts them (X stays empty), with the zero switch
  // LOADTT would have taken.
  bool streamed = false, stream_zero = false;
  std::int32_t kpred = 0, kres = 0, kfcse = 0;
  std::vector<real> y, e, fcse, index;
  real sse = 0;
  bool has_const = false;
  std::vector<std::string> labels;  // coefficient labels of the diagnostics
  // A complex regression: the rows are the real parts of the range's
  // observations, then their imaginary parts, whose outputs go MEND places
  // further on in each output variable.
  bool complex = false;
};

std::string command_word(const fcast_run& r) {
  return r.command == cmd_fcast ? "FCAST" : "DIAGNOSE";
}

void restore_variables(const fcast_run& r) { DATCOM.NVARS = r.nvars0; }

// The options with their defaults (some taken from the last estimation);
// false when the command ends here.
bool read_options(fcast_run& r) {
  opt::begin(fcast_options);
  for (int k : {shared_opt::s_constant, s_recestim, s_recresid, s_whitetes}) set_sw(k, true);
  set_sw(shared_opt::s_dump, on(OSCOM.ODMMP));
  set_sw(s_wide, on(OSCOM.OWIDE));
  set_sw(s_rstat, r.command == cmd_fcast);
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
    if (on(OCOM.ODONT)) return false;
  }
  r.user_rho = ropt(r_rho) != rho_preset && ropt(r_rho) != -999;
  r.user_srho = ropt(r_srho) != srho_preset && ropt(r_srho) != -999;
  if (iopt(i_order) < 0) {
    fail(" ...ERROR..THE ORDER=" + ed::I(iopt(i_order), 4) + " OPTION IS NOT AVAILABLE", 49006,
         false);
    return false;
  }
  if (est::refuse_missing_name(fcast_options.names.words.data(), fcast_options.n_name, 49001,
                               false))
    return false;
  // RHO= and SRHO= become the shared autocorrelation coefficients (0 when
  // not given); IBLUP implies BLUP.
  r.rho_given = ropt(r_rho) != -999;
  r.srho_given = ropt(r_srho) != -999;
  XLSCOM.RHO = r.rho_given ? ropt(r_rho) : VK_R(0.0);
  XLSCOM.RHO2 = r.srho_given ? ropt(r_srho) : VK_R(0.0);
  if (sw(s_iblup)) set_sw(s_blup, true);
  if (sw(s_graphics)) set_sw(s_gnu, true);
  if (sw(shared_opt::s_max))
    for (int k : {shared_opt::s_list, s_gf, s_lm}) set_sw(k, true);
  if (sw(shared_opt::s_max) || sw(shared_opt::s_list)) set_sw(s_rstat, true);
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) return false;
  // FCAST writes a record to UNIT=: the unit must be open before anything runs.
  if (r.command == cmd_fcast && iopt(i_unit) != 0 && !rt::is_open(iopt(i_unit))) {
    fail(" ...ERROR..UNIT" + ed::I(iopt(i_unit), 4) + " IS NOT OPEN", 49010);
    return false;
  }
  r.given_coef = !nopt(n_coef).empty();
  if (r.given_coef && SCNCOM.NF < 1) {
    fail(" ...ERROR..NO VARIABLES WERE SPECIFIED", 49005);
    return false;
  }
  if (SCNCOM.NF >= 1 && !r.given_coef) {
    fail(" ...ERROR..COEF=  WAS NOT SPECIFIED", 49004);
    return false;
  }
  return true;
}

// The model family: the last estimation's, OLSQ for a list with COEF=, or
// MODEL='s. False, with the family's refusal, when it has no forecasts (or
// no diagnostics).
bool choose_family(fcast_run& r) {
  r.family = est::family_of(r.given_coef ? cmd_olsq : INPCOM.LKOD);
  std::string model = nopt(n_model);
  CASECV(model, static_cast<int>(model.size()));
  if (!model.empty()) r.family = est::family_named(model);
  const est::estimation_family* f = r.family;
  r.index_model = f != nullptr && f->forecast == est::forecast_kind::index;
  r.censored = f != nullptr && f->forecast == est::forecast_kind::censored;
  const bool fcast = r.command == cmd_fcast;
  if (f != nullptr && f->setup != nullptr && (fcast || f->diagnose)) return true;
  if (f == nullptr && !r.given_coef && model.empty()) {
    // The command before was no estimation (a failed one, a loop's end).
    fail(" ...ERROR..ABOVE COMMAND MUST IMMEDIATELY FOLLOW AN ESTIMATION COMMAND", 49003);
    return false;
  }
  const char* why = f == nullptr ? nullptr : fcast ? f->no_fcast : f->no_diagnose;
  fail(" ...ERROR.." + command_word(r) +
           (why != nullptr ? std::string(why) : " IS NOT AVAILABLE FOR THIS MODEL IN THIS BUILD"),
       r.command * 1000 + 999);
  return false;
}

// The number of values of the COEF= vector; 0 when it has none.
std::size_t coef_vector_length() {
  const std::int32_t slot = NAMLOC(nopt(n_coef));
  if (slot <= 0 || !data_store::has_storage(slot)) return 0;
  return static_cast<std::size_t>(std::max(data_store::length_of(slot), 0));
}

// The equation: a list given with COEF= (the dependent variable first on
// the line, moved to the end; the constant before it unless NOCONSTANT), or
// the last estimation's.
bool equation_list(fcast_run& r) {
  if (r.given_coef) {
    const std::int32_t dep = VLIST(1), deplag = VLAG(1);
    if (r.family->command == cmd_dlags) {
      // The regressors as a distributed-lag estimation lays them out: the
      // p entries written with a suffix, then each distributed-lag variable
      // once for each lag 0..LAG (the lagged columns are made from it).
      const int p = std::clamp<int>(SCNCOM.NFPAR, 0, SCNCOM.NF - 1);
      for (int i = SCNCOM.NF - p + 1; i <= SCNCOM.NF; ++i) {
        r.refs.push_back(VLIST(i));
        r.lags.push_back(VLAG(i));
      }
      // The list is laid out only as far as the COEF= vector reaches: a LAG=
      // too long for it (up to the largest an option holds) ends with the
      // vector's length in coefficients() below.
      const std::size_t room = coef_vector_length();
      for (int i = 2; i <= SCNCOM.NF - p; ++i)
        for (std::int64_t l = 0; l <= std::max(iopt(i_lag), 0) && r.refs.size() <= room; ++l) {
          r.refs.push_back(VLIST(i));
          r.lags.push_back(VLAG(i));
        }
    } else {
      for (int i = 2; i <= SCNCOM.NF; ++i) {
        r.refs.push_back(VLIST(i));
        r.lags.push_back(VLAG(i));
      }
    }
    // A fixed-effects pooled model has no constant term: its effects take
    // that place, and its coefficient vector holds none.
    const bool fixed_effects = sw(s_fixed) && r.family->command == cmd_pool;
    if (sw(shared_opt::s_constant) && !fixed_effects) {
      r.refs.push_back(est::constant_code());
      r.lags.push_back(0);
    }
    r.K = static_cast<int>(r.refs.size());
    r.refs.push_back(dep);
    r.lags.push_back(deplag);
  } else {
    if (ADDCOM.KTEST == 0 || ESTINFO.ncoef < 1) {
      fail(" ...ERROR..ABOVE COMMAND MUST IMMEDIATELY FOLLOW AN ESTIMATION COMMAND", 49003);
      return false;
    }
    r.K = ESTINFO.ncoef - (r.censored ? 1 : 0);
    r.refs = ESTINFO.refs;
    r.lags = ESTINFO.lags;
    // A likelihood model's own parameters take no part in the prediction.
    if (ESTINFO.predictors > 0 && ESTINFO.predictors < r.K) {
      r.refs.erase(r.refs.begin() + ESTINFO.predictors, r.refs.end() - 1);
      r.lags.erase(r.lags.begin() + ESTINFO.predictors, r.lags.end() - 1);
      r.K = ESTINFO.predictors;
    }
  }
  if (r.K < 1) {
    fail(" ...ERROR..NO VARIABLES WERE SPECIFIED", 49005);
    return false;
  }
  r.dependent = r.refs.back();
  for (int j = 0; j < r.K; ++j) {
    r.labels.push_back(ref_name8(r.refs[static_cast<std::size_t>(j)]));
    r.has_const = r.has_const || r.refs[static_cast<std::size_t>(j)] == est::constant_code();
  }
  return true;
}

// The coefficients and their covariance (none with COEF=), and `whole`, the
// coefficient vector with what the model keeps after the K coefficients.
bool coefficients(fcast_run& r) {
  const int nb = r.censored ? r.K + 1 : r.K;
  r.b.assign(static_cast<std::size_t>(nb), 0);
  if (r.given_coef) {
    const std::int32_t slot = NAMLOC(nopt(n_coef));
    if (slot <= 0 || !data_store::has_storage(slot)) {
      std::string n8 = nopt(n_coef);
      if (n8.size() < 8) n8.resize(8, ' ');
      fail(" ...ERROR..VARIABLE " + n8 + " NOT DIMENSIONED PROPERLY", 49002);
      return false;
    }
    if (data_store::length_of(slot) < nb) {
      fail(" ...ERROR..COEF VECTOR ONLY CONTAINS" + ed::I(data_store::length_of(slot), 4) +
               " VALUES",
           49008, false);
      return false;
    }
    for (int j = 1; j <= nb; ++j) {
      r.b[static_cast<std::size_t>(j - 1)] = data_store::get(slot, j);
      // A coefficient that holds the missing code is not a number to
      // predict with.
      if (r.b[static_cast<std::size_t>(j - 1)] == XLSCOM.XMISS) {
        fail(" ...ERROR..COEF VECTOR HAS A MISSING VALUE IN ELEMENT" + ed::I(j, 4), 49009, false);
        return false;
      }
    }
    for (std::int64_t j = 1; j <= data_store::length_of(slot); ++j)
      r.whole.push_back(data_store::get(slot, j));
    return true;
  }
  const est::estimation_result& last = est::last_estimation();
  const std::size_t np = r.b.size() * (r.b.size() + 1) / 2;
  if (static_cast<int>(last.b.size()) >= nb && last.v.size() >= np) {
    std::copy(last.b.begin(), last.b.begin() + nb, r.b.begin());
    r.v.assign(last.v.begin(), last.v.begin() + static_cast<std::ptrdiff_t>(np));
  } else if (!est::work_array_results(nb, r.b, r.v)) {
    // Neither a published estimation nor one kept in the work array.
    fail(" ...ERROR..ABOVE COMMAND MUST IMMEDIATELY FOLLOW AN ESTIMATION COMMAND", 49003);
    return false;
  }
  r.whole = last.b.size() >= r.b.size() ? last.b : r.b;
  // The Box-Cox powers follow the coefficients.
  if (static_cast<int>(r.whole.size()) == r.K && !last.powers.empty())
    r.whole.insert(r.whole.end(), last.powers.begin(), last.powers.end());
  return true;
}

// The family's own set-up of the prediction; its autocorrelation becomes
// the shared RHO and RHO2.
bool model_setup(fcast_run& r, int autoregressive = 0) {
  est::prediction_request rq;
  rq.coef = r.whole;
  rq.k = r.K;
  rq.nlist = r.K + 1;
  rq.rho_given = r.rho_given;
  rq.srho_given = r.srho_given;
  rq.order = iopt(i_order);
  rq.ncross = iopt(i_ncross);
  rq.csnumber = iopt(i_csnumber);
  rq.fixed = sw(s_fixed);
  rq.poolse = ropt(fcast_options.reals.position("POOLSE"));
  rq.lag = r.family->command == cmd_dlags ? iopt(i_lag) : 0;
  rq.exponential = !r.given_coef && ESTINFO.exponential_mean;
  rq.choice = !r.given_coef && ESTINFO.choice_model;
  rq.autoregressive = autoregressive;
  rq.command = command_word(r);
  if (!r.family->setup(rq, r.pm)) {
    fail(r.pm.error, r.pm.err, false);
    restore_variables(r);
    return false;
  }
  if (r.pm.autoregressive) {
    iopt(i_order) = r.pm.order;
    if (r.pm.has_rho) XLSCOM.RHO = r.pm.rho;
    if (r.pm.has_rho2) XLSCOM.RHO2 = r.pm.rho2;
  }
  return true;
}

// The forecast range (after the longest lag under SET DELETE); ESTEND is
// at least its first observation. A start past the largest observation
// number stays at that number: the range is beyond the data either way.
void set_range(int maxlag) {
  LODCOM.MEND = iopt(shared_opt::i_end) == -999 ? DATCOM.IEND : iopt(shared_opt::i_end);
  LODCOM.MBEG = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t(iopt(shared_opt::i_beg)) + (on(OSCOM.ODELL) ? maxlag : 0),
                             std::numeric_limits<std::int32_t>::max()));
  iopt(i_estend) = std::max<std::int32_t>(LODCOM.MBEG, iopt(i_estend));
  if (LODCOM.MBEG < 1) LODCOM.MBEG = 1;
}

// The rows of the range; false when the data do not cover it.
bool forecast_range(fcast_run& r, const std::vector<est::list_ref>& cols) {
  if (forecast_rows(cols, r.rows)) return true;
  fail(" ...ERROR..SAMPLE RANGE EXCEEDS DATA ON VARIABLE " + cols.front().name8(), 49007, false);
  restore_variables(r);
  return false;
}

bool enough_rows(fcast_run& r) {
  r.nob = static_cast<int>(r.rows.obs.size());
  LODCOM.NOB = r.nob;
  if (r.nob >= 1) return true;
  fail(" ...ERROR..YOU DO NOT HAVE ENOUGH OBSERVATIONS", 49007, false);
  return false;
}

// After an estimation the output variables must exist, long enough for the
// range.
bool existing_outputs(fcast_run& r) {
  if (output_slot(shared_opt::n_predict, LODCOM.MEND, r.kpred) &&
      output_slot(shared_opt::n_resid, LODCOM.MEND, r.kres) &&
      output_slot(n_fcse, LODCOM.MEND, r.kfcse))
    return true;
  restore_variables(r);
  return false;
}

// The work space the command needs from `start` on (the report of PARMSG);
// false when the work array is too small.
bool work_space(fcast_run& r, std::int64_t need) {
  ADDCOM.NEED = need;
  if (ADDCOM.NEED > ADDCOM.MAXADD) {
    NOCORE();
    restore_variables(r);
    return false;
  }
  PARMSG();
  return true;
}

// The prediction that takes each row as it stands and adds nothing to x'b
// but a fixed effect: no Box-Cox power, dynamic feed, fitted values given,
// BLUP, dump, probability or exponential model.
bool plain_prediction(const fcast_run& r) {
  return r.pm.powers.empty() && !sw(s_dynamic) && r.fit.empty() && !sw(s_blup) &&
         !sw(shared_opt::s_dump) && !r.index_model && !r.pm.exponential;
}

// The data of a linear model over the range: rows of the regressors and
// the dependent variable; distributed lags made from the column before,
// their first rows dropped.
bool load_linear(fcast_run& r) {
  int maxlag = 0;
  for (std::int32_t l : r.lags) maxlag = std::max(maxlag, est::split_lag_word(l).lag);
  // The listed variables must cover the range; under SKIPMISS their missing
  // values are flagged (the dependent variable's are not looked for).
  set_range(maxlag);
  if (!est::check_sample(r.refs)) {
    restore_variables(r);
    return false;
  }
  const std::vector<est::list_ref> cols =
      est::decode_list(r.refs.data(), r.lags.data(), static_cast<int>(r.refs.size()));
  if (!forecast_range(r, cols)) return false;
  std::vector<int>& obs = r.rows.obs;
  const int K = r.K;
  const std::size_t w = static_cast<std::size_t>(K + 1);
  // The rows straight from the variables; the column-major matrix is built
  // only where its loading prints (the dump of the data matrix, the
  // warnings of missing values), and then turned into rows.
  const bool direct =
      !on(OSCOM.ODMMP) && !(on(OSCOM.OSMISS) && on(OSCOM.OMSWRN)) && cols.size() == w;
  if (direct && r.command == cmd_fcast && !r.censored && r.pm.dlag == 0 && plain_prediction(r)) {
    r.streamed = true;
    r.stream_zero = on(LODCOM.OZER);
    LODCOM.OZER = F_;
  } else if (direct) {
    r.X.resize(obs.size() * w);
    est::data_matrix::gather_rows(cols, obs, r.X.data(), w);
  } else {
    r.X.resize(obs.size() * w);
    est::data_matrix dm;
    if (!dm.LOADTT(cols, obs, 0)) return false;
    const std::size_t nc = std::min<std::size_t>(w, static_cast<std::size_t>(dm.cols()));
    for (std::size_t i = 0; i < obs.size(); ++i)
      for (std::size_t j = 0; j < nc; ++j)
        r.X[i * w + j] = dm.at(static_cast<std::int64_t>(i) + 1, static_cast<std::int64_t>(j) + 1);
  }
  // Distributed lags: each further lag of a variable is the column before
  // it moved down one row; the first rows, short of lagged values, are
  // not predicted.
  if (r.pm.dlag > 0) {
    for (int j = 1; j < K; ++j) {
      if (r.refs[static_cast<std::size_t>(j)] != r.refs[static_cast<std::size_t>(j - 1)]) continue;
      for (std::size_t i = obs.size(); i-- > 1;)
        r.X[i * w + static_cast<std::size_t>(j)] =
            r.X[(i - 1) * w + static_cast<std::size_t>(j - 1)];
    }
    const std::size_t drop = std::min(obs.size(), static_cast<std::size_t>(r.pm.dlag));
    r.X.erase(r.X.begin(), r.X.begin() + static_cast<std::ptrdiff_t>(drop * w));
    obs.erase(obs.begin(), obs.begin() + static_cast<std::ptrdiff_t>(drop));
    LODCOM.MBEG += static_cast<std::int32_t>(drop);
  }
  if (!enough_rows(r)) return false;
  // Output variables: created for COEF=, else they must exist.
  if (r.given_coef) {
    for (auto [k, slot] :
         {std::pair{shared_opt::n_predict, &r.kpred}, std::pair{shared_opt::n_resid, &r.kres}}) {
      if (nopt(k).empty()) continue;
      OCOM.ONVAR = T_;
      NEWVAR(nopt(k), 1, vt_data, LODCOM.MEND, 1, *slot);
      if (on(OCOM.ODONT) || !on(OCOM.ONVAR)) return false;
    }
    ADDCOM.KTEST = 0;
  } else if (!existing_outputs(r)) {
    return false;
  }
  // Work space of the command: the data matrix (K regressors, the residual
  // and the dependent variable per row) after the next free word; DIAGNOSE
  // adds three scratch areas for the diagnostics, FCAST without FCSE= an
  // array of standard errors indexed by observation.
  const std::int64_t n = K + 1;
  std::int64_t ncol = n + 1;
  if (r.command != cmd_fcast) {
    ncol = n + 7;
    const std::int64_t k = r.has_const ? K - 1 : K;
    if (sw(s_whitetes) && (sw(s_heterosc) || sw(shared_opt::s_max))) ncol += (k + k * k) / 2;
  }
  const std::int64_t start = r.given_coef ? ADDCOM.LASADD + 1 : ADDCOM.KTEST;
  std::int64_t need = start + ncol * r.nob;
  if (r.command != cmd_fcast)
    need += 3 * ncol + (ncol * ncol + ncol + 1) + (r.nob + 4 * ncol + 3) +
            (sw(s_ctest) || sw(shared_opt::s_max) ? 2 * r.nob : 0);
  else if (r.kfcse == 0)
    need += LODCOM.MEND;
  return work_space(r, need);
}

// A model that is not linear in its list takes its coefficients from the
// estimation: COEF= is refused.
bool coefficients_not_given(fcast_run& r) {
  if (!r.given_coef) return true;
  fail(" ...ERROR.." + command_word(r) +
           " IS NOT AVAILABLE FOR THIS MODEL: COEF= NEEDS A LINEAR MODEL",
       r.command * 1000 + 999);
  return false;
}

// A nonlinear model: the variables of its equations over the range, its
// fitted values and their derivatives by the coefficients, which are the
// regressors of the model linearised at the estimate. DIAGNOSE tests that
// linear model: its dependent variable is y - f + G b, so that least squares
// on it gives the estimate and the model's residuals.
bool load_equations(fcast_run& r) {
  if (!coefficients_not_given(r)) return false;
  std::vector<std::int32_t> refs;
  int dep = 0;
  std::string why;
  if (!nl::last_equations(refs, dep, why)) {
    fail(" ...ERROR.." + command_word(r) + " IS NOT AVAILABLE FOR THIS MODEL: " + why,
         r.command * 1000 + 999);
    return false;
  }
  const est::estimation_result& last = est::last_estimation();
  const int K = static_cast<int>(last.b.size());
  if (ADDCOM.KTEST == 0 || K < 1 || last.v.size() < static_cast<std::size_t>(K) * (K + 1) / 2) {
    fail(" ...ERROR..ABOVE COMMAND MUST IMMEDIATELY FOLLOW AN ESTIMATION COMMAND", 49003);
    return false;
  }
  // Autoregressive errors: their coefficients end the vector.
  const int ar = std::clamp<int>(NLCOM.I[7], 0, K - 1);
  if (ar > 0 && (NLCOM.I[4] > 1 || ar > 2)) {
    fail(" ...ERROR.." + command_word(r) +
             " IS NOT AVAILABLE FOR THIS MODEL: AUTOREGRESSIVE ERRORS OF ORDER 1 OR 2 IN ONE "
             "EQUATION ONLY",
         r.command * 1000 + 999);
    return false;
  }
  r.K = K - ar;
  r.whole = last.b;
  r.b.assign(last.b.begin(), last.b.begin() + r.K);
  r.v.assign(last.v.begin(), last.v.begin() + static_cast<std::ptrdiff_t>(r.K) * (r.K + 1) / 2);
  for (int j = 0; j < r.K; ++j)
    r.labels.push_back(j < static_cast<int>(last.names.size())
                           ? last.names[static_cast<std::size_t>(j)]
                           : std::string());
  if (!model_setup(r, ar)) return false;
  set_range(0);
  if (!est::check_sample(refs)) {
    restore_variables(r);
    return false;
  }
  const std::vector<std::int32_t> lags(refs.size(), 0);
  const std::vector<est::list_ref> cols =
      est::decode_list(refs.data(), lags.data(), static_cast<int>(refs.size()));
  if (!forecast_range(r, cols) || !enough_rows(r) || !existing_outputs(r)) return false;
  const int nob = r.nob, nc = static_cast<int>(refs.size());
  if (!work_space(r, ADDCOM.KTEST + static_cast<std::int64_t>(nc + K + 3) * nob +
                         (r.kfcse == 0 ? LODCOM.MEND : 0)))
    return false;
  est::data_matrix dm;
  if (!dm.LOADTT(cols, r.rows.obs, 0)) return false;
  std::vector<real> data(static_cast<std::size_t>(nob) * nc);
  for (int j = 0; j < nc; ++j)
    for (int i = 0; i < nob; ++i) data[static_cast<std::size_t>(j) * nob + i] = dm.at(i + 1, j + 1);
  std::vector<real> fit, grad;
  if (!nl::predict_equations(data, nob, last.b, fit, grad)) {
    fail(" ...ERROR..THE EQUATION HAS NO VALUE IN THE FORECAST RANGE", 49011, false);
    return false;
  }
  r.dependent = refs[static_cast<std::size_t>(dep - 1)];
  const std::size_t w = static_cast<std::size_t>(r.K + 1);
  r.X.assign(static_cast<std::size_t>(nob) * w, 0);
  for (int i = 0; i < nob; ++i) {
    real* x = &r.X[static_cast<std::size_t>(i) * w];
    real gb = 0;
    for (int k = 0; k < r.K; ++k) {
      x[k] = grad[static_cast<std::size_t>(k) * nob + i];
      gb += x[k] * r.b[static_cast<std::size_t>(k)];
    }
    const real y = data[static_cast<std::size_t>(dep - 1) * nob + i];
    x[r.K] = r.command == cmd_fcast ? y : y - fit[static_cast<std::size_t>(i)] + gb;
  }
  if (r.command == cmd_fcast) r.fit = std::move(fit);
  return true;
}

// A complex regression: the pairs of its list over the range, laid out as
// the estimation laid them out (the real rows of the observations above
// their imaginary rows), so that the real coefficients predict each row.
// The output variables hold the real parts in their first MEND places and
// the imaginary parts in the next MEND, as the estimation saves them.
bool load_complex(fcast_run& r) {
  if (!coefficients_not_given(r)) return false;
  const est::estimation_result& last = est::last_estimation();
  const est::estimation_info::complex_list& pairs = last.complex;
  const int K = last.ncoef, nfp = static_cast<int>(pairs.refs.size());
  const std::size_t np = static_cast<std::size_t>(K) * (K + 1) / 2;
  if (ADDCOM.KTEST == 0 || K < 1 || nfp != K + 2 || static_cast<int>(last.b.size()) < K ||
      last.v.size() < np) {
    fail(" ...ERROR..ABOVE COMMAND MUST IMMEDIATELY FOLLOW AN ESTIMATION COMMAND", 49003);
    return false;
  }
  r.complex = true;
  r.K = K;
  r.b.assign(last.b.begin(), last.b.begin() + K);
  r.v.assign(last.v.begin(), last.v.begin() + static_cast<std::ptrdiff_t>(np));
  r.whole = r.b;
  r.dependent = pairs.refs[static_cast<std::size_t>(K)];
  for (int j = 0; j < K; ++j) {
    const std::int32_t ref = j < static_cast<int>(last.refs.size())
                                 ? last.refs[static_cast<std::size_t>(j)]
                                 : pairs.refs[static_cast<std::size_t>(j)];
    r.labels.push_back(ref_name8(ref));
    r.has_const = r.has_const || ref == est::constant_code();
  }
  if (!model_setup(r)) return false;
  int maxlag = 0;
  for (std::int32_t l : pairs.lags) maxlag = std::max(maxlag, est::split_lag_word(l).lag);
  set_range(maxlag);
  if (!est::check_sample(pairs.refs)) {
    restore_variables(r);
    return false;
  }
  std::vector<est::list_ref> cols = est::decode_list(pairs.refs.data(), pairs.lags.data(), nfp);
  if (!forecast_range(r, cols) || !enough_rows(r)) return false;
  // The complex constant is (1, 0).
  for (int j = 2; j <= nfp; j += 2)
    if (cols[static_cast<std::size_t>(j - 1)].is_constant())
      cols[static_cast<std::size_t>(j - 1)] = est::decode_ref(0, 0);
  if (!output_slot(shared_opt::n_predict, 2 * LODCOM.MEND, r.kpred) ||
      !output_slot(shared_opt::n_resid, 2 * LODCOM.MEND, r.kres) ||
      !output_slot(n_fcse, 2 * LODCOM.MEND, r.kfcse)) {
    restore_variables(r);
    return false;
  }
  const int n = r.nob;
  if (!work_space(r, ADDCOM.KTEST + static_cast<std::int64_t>(K + 2) * 2 * n +
                         (r.kfcse == 0 ? 2 * LODCOM.MEND : 0)))
    return false;
  est::data_matrix dm;
  if (!dm.LOADTT(cols, r.rows.obs, 0)) return false;
  const int ld = 2 * n + 1;
  std::vector<real> X(static_cast<std::size_t>(ld) * nfp, 0);
  for (int j = 1; j <= nfp; ++j)
    for (int i = 1; i <= n; ++i) X[static_cast<std::size_t>(j - 1) * ld + (i - 1)] = dm.at(i, j);
  complex_layout(X, ld, n, nfp, pairs.realimag, pairs.polar, pairs.coupled_from);
  // Rows: K regressors, then the dependent variable (the first column of
  // its pair).
  const std::size_t w = static_cast<std::size_t>(K + 1);
  r.X.assign(static_cast<std::size_t>(2 * n) * w, 0);
  for (int i = 0; i < 2 * n; ++i)
    for (int j = 0; j <= K; ++j)
      r.X[static_cast<std::size_t>(i) * w + static_cast<std::size_t>(j)] =
          X[static_cast<std::size_t>(j) * ld + static_cast<std::size_t>(i)];
  const std::vector<int> once = r.rows.obs;
  r.rows.obs.insert(r.rows.obs.end(), once.begin(), once.end());
  r.nob = 2 * n;
  LODCOM.NOB = r.nob;
  return true;
}

// DIAGNOSE of a probability model tests it as the least-squares problem it
// solves at its estimate: the rows weighted by s = f / sqrt(P (1 - P)) (f
// the density of the index) and the dependent variable the working value
// index + (y - P) / f, whose least-squares fit gives the estimate and the
// Pearson residuals (y - P) / sqrt(P (1 - P)). A row whose probability is
// 0 or 1 to the working precision has no weight and is left out.
void working_regression(fcast_run& r) {
  const int K = r.K;
  const std::size_t w = static_cast<std::size_t>(K + 1);
  const bool probit = r.family->command == cmd_probit;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < r.rows.obs.size(); ++i) {
    real* x = &r.X[i * w];
    real index = 0;
    for (int j = 0; j < K; ++j) index += r.b[static_cast<std::size_t>(j)] * x[j];
    real p = 0, f = 0;
    if (probit) {
      p = CDFNOR(index);
      f = exp(-index * index / 2) / sqrt(num::two_pi());
    } else {
      p = 1 / (1 + exp(std::min(-index, XLSCOM.EXLIM)));
      f = p * (1 - p);
    }
    const real pq = p * (1 - p);
    if (!(pq > 0) || !(f > 0)) continue;
    const real s = f / sqrt(pq);
    real* to = &r.X[kept * w];
    for (int j = 0; j < K; ++j) to[j] = s * x[j];
    to[K] = s * (index + (x[K] - p) / f);
    r.rows.obs[kept++] = r.rows.obs[i];
  }
  r.rows.obs.resize(kept);
  r.X.resize(kept * w);
  r.nob = static_cast<int>(kept);
  LODCOM.NOB = r.nob;
  r.index_model = false;
  r.has_const = false;
}

// The lower triangular factor L of V = L L' (K x K, full; L column-major
// with zeros above the diagonal); false when V is not positive definite to
// the working precision.
bool lower_factor(const std::vector<real>& V, std::size_t k, std::vector<real>& L) {
  L.assign(k * k, 0);
  for (std::size_t j = 0; j < k; ++j) {
    real d = V[j * k + j];
    for (std::size_t m = 0; m < j; ++m) d = rsub_mul(d, L[m * k + j], L[m * k + j]);
    if (!(d > 0)) return false;
    const real ljj = sqrt(d);
    L[j * k + j] = ljj;
    for (std::size_t i = j + 1; i < k; ++i) {
      real s = V[j * k + i];
      for (std::size_t m = 0; m < j; ++m) s = rsub_mul(s, L[m * k + i], L[m * k + j]);
      L[j * k + i] = s / ljj;
    }
  }
  return true;
}

// The rows' linear predictions x'b and, with V given (K x K, full), the
// quadratic forms x'Vx over the rows' first K values, a block of rows at a
// time. x'b is summed term by term in the order of the list, the block
// turned into columns so that the sums of many rows go on side by side.
// x'Vx is the squared length of L'x (V = L L'), which cannot come out
// negative as the direct sum can, formed for the block with the sums of its
// rows side by side; a V that has no such factor (singular, as after
// restrictions) takes the direct sum, column by column of V.
constexpr int predict_block_rows = 256;

// One block of n rows (column j's values from cols[j] on): x'b added to p,
// and with V, x'Vx added to q through its factor L (L'x in lz, n values)
// when there is one, else directly.
VK_WIDE_CLONES void predict_block(const real* const* cols, int n, std::size_t k, const real* b,
                                  const real* L, const real* V, real* p, real* q, real* lz) {
  for (std::size_t j = 0; j < k; ++j) {
    const real bj = b[j];
    const real* c = cols[j];
    for (int i = 0; i < n; ++i) p[i] = radd(p[i], rmul(bj, c[i]));
  }
  if (L != nullptr) {
    // Element l of L'x for each row of the block, then its square added.
    for (std::size_t l = 0; l < k; ++l) {
      real* t = lz;
      std::fill(t, t + n, VK_R(0.0));
      for (std::size_t m = l; m < k; ++m) {
        const real lml = L[l * k + m];
        const real* c = cols[m];
        for (int i = 0; i < n; ++i) t[i] = radd_mul(t[i], lml, c[i]);
      }
      for (int i = 0; i < n; ++i) q[i] = radd_mul(q[i], t[i], t[i]);
    }
    return;
  }
  if (V == nullptr) return;
  for (std::size_t l = 0; l < k; ++l) {
    const real* zl = cols[l];
    for (std::size_t m = 0; m < k; ++m) {
      const real v = V[m * k + l];
      const real* zm = cols[m];
      for (int i = 0; i < n; ++i) q[i] = radd(q[i], rmul(rmul(zm[i], v), zl[i]));
    }
  }
}

// fill(first, n, cols, at) gives the first K values of rows first..first+n-1
// (0-based): column j's from at[j] on, which is cols + j * predict_block_rows
// where fill puts them in cols (room for K + 1 columns).
template <class Fill>
void predict_blocks(Fill fill, int K, int nob, const std::vector<real>& b,
                    const std::vector<real>* V, real* xb, real* xvx) {
  constexpr int block = predict_block_rows;
  const std::size_t k = static_cast<std::size_t>(K);
  std::fill(xb, xb + nob, VK_R(0.0));
  if (V != nullptr) std::fill(xvx, xvx + nob, VK_R(0.0));
  std::vector<real> L;
  const bool factored = V != nullptr && K > 0 && lower_factor(*V, k, L);
  std::vector<real> cols((k + 1) * block), lz(block);
  std::vector<const real*> at(k + 1);
  for (int first = 0; first < nob; first += block) {
    const int n = std::min(block, nob - first);
    fill(first, n, cols.data(), at.data());
    predict_block(at.data(), n, k, b.data(), factored ? L.data() : nullptr,
                  V != nullptr && !factored ? V->data() : nullptr,
                  &xb[static_cast<std::size_t>(first)],
                  V != nullptr ? &xvx[static_cast<std::size_t>(first)] : nullptr, lz.data());
  }
}

// The same over the first K columns of row-major rows of width w.
void predict_rows(const std::vector<real>& X, std::size_t w, int K, int nob,
                  const std::vector<real>& b, const std::vector<real>* V, real* xb, real* xvx) {
  const std::size_t k = static_cast<std::size_t>(K);
  auto transpose = [&](int first, int n, real* cols, const real** at) {
    for (int i = 0; i < n; ++i) {
      const real* x = &X[static_cast<std::size_t>(first + i) * w];
      for (std::size_t j = 0; j < k; ++j)
        cols[j * predict_block_rows + static_cast<std::size_t>(i)] = x[j];
    }
    for (std::size_t j = 0; j < k; ++j) at[j] = cols + j * predict_block_rows;
  };
  predict_blocks(transpose, K, nob, b, V, xb, xvx);
}

// The same over the rows of a streamed run read from its variables, their
// dependent variable's values going to r.y. The list is located again here:
// the output variables made since the load may have moved the data.
void predict_streamed(fcast_run& r, const std::vector<real>* V, real* xb, real* xvx) {
  const std::vector<est::list_ref> cols =
      est::decode_list(r.refs.data(), r.lags.data(), static_cast<int>(r.refs.size()));
  const std::size_t k = static_cast<std::size_t>(r.K);
  auto gather = [&](int first, int n, real* block, const real** at) {
    est::data_matrix::view_columns(cols, r.rows.obs.data() + first, n, r.stream_zero, block,
                                   predict_block_rows, at);
    std::copy_n(at[k], n, r.y.data() + first);
  };
  predict_blocks(gather, r.K, r.nob, r.b, V, xb, xvx);
}

// YHAT: predictions, residuals and (from the last estimation) forecast
// standard errors over the rows. Row k of the range is the k-th
// observation predicted; T0 rows lie inside the estimation sample (up to
// ESTEND). DYNAMIC feeds each prediction into the first regressor of the
// next row. BLUP adds the autocorrelated part of the error, carried beyond
// the estimation end.
void YHAT(fcast_run& r) {
  const int K = r.K, nob = r.nob;
  const std::vector<int>& obs = r.rows.obs;
  const est::prediction_model& pm = r.pm;
  for (std::vector<real>* v : {&r.y, &r.e, &r.fcse}) {
    reserve_large_pages(*v, static_cast<std::size_t>(nob));
    v->assign(static_cast<std::size_t>(nob), 0);
  }
  if (r.index_model) r.index = r.y;
  const real sig2 = TEMCOM.at(rs_sig2), nobs_est = TEMCOM.at(rs_n);
  const bool blup = sw(s_blup), iblup = sw(s_iblup), afcse = sw(s_afcse), meanpred = sw(s_meanpred);
  const bool dynamic = sw(s_dynamic) && r.fit.empty(), dump = sw(shared_opt::s_dump);
  const real rho = XLSCOM.RHO, rho2 = XLSCOM.RHO2;
  const std::int64_t estend = iopt(i_estend), t0 = estend - LODCOM.MBEG + 1;
  if (blup && on(OCOM.OPUT)) out(" ..ASSUMING ESTIMATION ENDED AT OBSERVATION " + ed::I(estend, 5));
  auto row_of = [&](int k) { return &r.X[static_cast<std::size_t>(k - 1) * (K + 1)]; };
  // V unpacked once; z' V z summed column by column of V.
  const std::size_t kk = static_cast<std::size_t>(K);
  std::vector<real> vfull;
  const bool want_se = !r.given_coef && r.command == cmd_fcast;
  if (want_se) {
    vfull.resize(kk * kk);
    for (int l = 1; l <= K; ++l)
      for (int k = 1; k <= K; ++k)
        vfull[static_cast<std::size_t>(k - 1) * kk + static_cast<std::size_t>(l - 1)] =
            r.v[packed_at(k, l)];
  }
  auto quad = [&](const std::vector<real>& z) {  // z' V z
    real s2 = 0;
    for (std::size_t l = 0; l < kk; ++l)
      for (std::size_t k = 0; k < kk; ++k) s2 = radd(s2, rmul(rmul(z[k], vfull[k * kk + l]), z[l]));
    return s2;
  };
  // Box-Cox: the power of the dependent variable, and the shift of the
  // transformation (none without a constant term).
  const bool box = !pm.powers.empty();
  const real lambda_y = box ? pm.powers[static_cast<std::size_t>(K)] : VK_R(1.0);
  const real c0 = r.has_const ? VK_R(1.0) : VK_R(0.0);
  std::vector<bool> left_out(static_cast<std::size_t>(nob), false);
  // DIAGNOSE tests a Box-Cox model on its transformed data, the dependent
  // variable included, as least squares on those data would be tested.
  const bool box_scale = box && r.command != cmd_fcast;
  // Rows that the loop below takes as they stand (no Box-Cox power, no
  // dynamic feed, no fitted values given) have x'b, and without BLUP x'Vx,
  // formed beforehand over blocks of rows: x'b waits in the residuals'
  // places and x'Vx in the standard errors', each read before its row's
  // result is written there.
  const bool ahead = !box && !dynamic && r.fit.empty();
  const real* xb = r.e.data();
  const real* xvx = r.fcse.data();
  const std::vector<real>* vx = want_se && !blup ? &vfull : nullptr;
  if (r.streamed)
    predict_streamed(r, vx, r.e.data(), r.fcse.data());
  else if (ahead)
    predict_rows(r.X, kk + 1, K, nob, r.b, vx, r.e.data(), r.fcse.data());
  std::vector<real> z(kk);
  real e1 = 0, e2 = 0, previous = 0;
  r.sse = 0;
  if (ahead && plain_prediction(r)) {
    // The plain linear prediction: what the loop below does for such rows.
    real m = sig2;
    if (pm.pooled && pm.pool_se != 0) m *= pm.pool_se * pm.pool_se;
    if (meanpred) m = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(nob); ++i) {
      const real y = r.streamed ? r.y[i] : r.X[i * (kk + 1) + kk];
      real p = xb[i];
      if (pm.has_fixed) p += pm.fixed_effect;
      if (want_se) {
        const real s2 = xvx[i];
        r.fcse[i] = s2 + m > 0 ? sqrt(s2 + m) : VK_R(0.0);
      }
      const real d = rsub(y, p);
      r.y[i] = y;
      r.sse = radd(r.sse, rmul(d, d));
      r.e[i] = d;
    }
    return;
  }
  for (int k = 1; k <= nob; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    const std::int64_t t = obs[i];
    real* x = row_of(k);
    if (dynamic && k > 1) x[0] = previous;
    r.y[i] = x[K];
    if (box) {
      bool positive = true;
      for (int j = 0; j <= K && positive; ++j) {
        const real lam = pm.powers[static_cast<std::size_t>(j)];
        if ((j == K && !blup && !box_scale) ||
            r.refs[static_cast<std::size_t>(j)] == est::constant_code() || lam == 1)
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
      if (box_scale) r.y[i] = x[K];
    }
    real p = 0;
    if (ahead) {
      p = xb[i];
    } else if (r.fit.empty()) {
      for (int j = 0; j < K; ++j) p = radd(p, rmul(r.b[static_cast<std::size_t>(j)], x[j]));
    } else {
      p = r.fit[i];
    }
    if (pm.has_fixed) p += pm.fixed_effect;
    if (pm.exponential) p = exp(std::min(p, XLSCOM.EXLIM));
    if (want_se) {
      const bool formed = ahead && !blup;
      if (!formed) std::copy(x, x + K, z.begin());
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
      if (meanpred) m = 0;
      const real s2 = formed ? xvx[i] : quad(z);
      r.fcse[i] = s2 + m > 0 ? sqrt(s2 + m) : VK_R(0.0);
      if (dump)
        out(" " + ed::I(t, 5) + ed::I(k, 5) + ed::I(h, 5) + ed::I(a, 5) + ed::I(1, 5) +
            ed::I(t0, 5) + (blup ? "T" : "F") + (iblup ? "T" : "F") + (afcse ? "T" : "F") +
            ed::G(r.fcse[i], 13, 5) + ed::G(nobs_est, 13, 5) + ed::G(s2, 13, 5) + ed::G(m, 13, 5) +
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
    if (r.index_model) {
      // RESID= receives the index, PREDICT= the probability; the listing,
      // the error measures and the diagnostics score the probability.
      r.index[i] = p;
      r.sse += p * p;
      p = r.family->command == cmd_probit ? CDFNOR(p) : 1 / (1 + exp(std::min(-p, XLSCOM.EXLIM)));
    } else {
      r.sse += (r.y[i] - p) * (r.y[i] - p);
    }
    r.e[i] = r.y[i] - p;
  }
  // Observations a Box-Cox power could not transform are left out.
  if (std::find(left_out.begin(), left_out.end(), true) == left_out.end()) return;
  int kept = 0;
  for (int k = 0; k < nob; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    if (left_out[i]) continue;
    const std::size_t to = static_cast<std::size_t>(kept++);
    r.rows.obs[to] = r.rows.obs[i];
    r.y[to] = r.y[i];
    r.e[to] = r.e[i];
    r.fcse[to] = r.fcse[i];
    if (r.index_model) r.index[to] = r.index[i];
    std::copy_n(row_of(k + 1), K + 1, &r.X[to * static_cast<std::size_t>(K + 1)]);
  }
  r.nob = kept;
  for (auto* vec : {&r.y, &r.e, &r.fcse}) vec->resize(static_cast<std::size_t>(kept));
  if (r.index_model) r.index.resize(static_cast<std::size_t>(kept));
  r.rows.obs.resize(static_cast<std::size_t>(kept));
  r.X.resize(static_cast<std::size_t>(kept) * static_cast<std::size_t>(K + 1));
  LODCOM.NOB = kept;
}

// A censored regression forecasts its expected values and index (PREDICT=
// and RESID=) with its own table and fit measures.
void censored_forecast(const fcast_run& r) {
  const int K = r.K;
  std::vector<std::vector<real>> xr(static_cast<std::size_t>(r.nob));
  std::vector<real> yr(static_cast<std::size_t>(r.nob));
  for (std::size_t i = 0; i < xr.size(); ++i) {
    const real* row = &r.X[i * static_cast<std::size_t>(K + 1)];
    xr[i].assign(row, row + K);
    yr[i] = row[K];
  }
  TOBP(xr, yr, {}, r.rows.obs, r.b, ropt(r_limit), sw(s_upper), false, sw(shared_opt::s_list),
       r.kpred, r.kres);
  for (const std::int64_t t : r.rows.missing)
    for (const std::int32_t slot : {r.kres, r.kpred})
      if (slot > 0) data_store::set(slot, t, XLSCOM.XMISS);
}

// PREDICT=, RESID= (the index of a probability model) and FCSE=, the
// missing code at the rows SKIPMISS left out.
void store_outputs(const fcast_run& r) {
  const int half = r.complex ? r.nob / 2 : r.nob;
  auto row_at = [&](int i) -> std::int64_t {
    return r.rows.obs[static_cast<std::size_t>(i)] + (i < half ? 0 : LODCOM.MEND);
  };
  if (r.nob > 0) {
    // Each output variable is located once over the rows' range.
    std::int64_t low = row_at(0), high = low;
    for (int i = 1; i < r.nob; ++i) {
      low = std::min(low, row_at(i));
      high = std::max(high, row_at(i));
    }
    auto store = [&](std::int32_t slot, auto value_of) {
      if (slot <= 0) return;
      const data_store::element_words at = data_store::locate(slot, low, high);
      for (int i = 0; i < r.nob; ++i)
        WK(at.first_word + (row_at(i) - low) * at.spacing) = value_of(static_cast<std::size_t>(i));
    };
    store(r.kres, [&](std::size_t k) { return r.index_model ? r.index[k] : r.e[k]; });
    store(r.kpred, [&](std::size_t k) { return r.y[k] - r.e[k]; });
    store(r.kfcse, [&](std::size_t k) { return r.fcse[k]; });
  }
  for (const std::int64_t t : r.rows.missing)
    for (const std::int32_t slot : {r.kres, r.kpred, r.kfcse})
      for (std::int64_t at = t; at <= (r.complex ? t + LODCOM.MEND : t); at += LODCOM.MEND)
        if (slot > 0) data_store::set(slot, at, XLSCOM.XMISS);
}

// The header of the forecasts: the cross-section, the dependent variable,
// the coefficients and the model's own values.
void print_header(const fcast_run& r) {
  if (!on(OCOM.OPUT)) return;
  const est::prediction_model& pm = r.pm;
  if (pm.pooled) {
    out(" PREDICTION FOR CROSS-SECTION NUMBER" + ed::I(pm.csnumber, 5));
    out(" TOTAL NUMBER OF CROSS-SECTIONS" + ed::I(pm.ncross, 10));
  }
  out(" DEPENDENT VARIABLE = " + ref_name8(r.dependent) + ed::I(r.nob, 10) + " OBSERVATIONS");
  out(" REGRESSION COEFFICIENTS");
  for (int j = 0; j < r.K; j += 4) {
    std::string line = " ";
    for (int k = j; k < std::min(r.K, j + 4); ++k)
      line += ed::G(r.b[static_cast<std::size_t>(k)], 20, 12);
    out(line);
  }
  auto four_a_line = [&](const std::string& lead, const std::vector<real>& xs) {
    for (std::size_t j = 0; j < xs.size(); j += 4) {
      std::string line = lead;
      for (std::size_t k = j; k < std::min(xs.size(), j + 4); ++k) line += ed::G(xs[k], 20, 13);
      out(line);
    }
  };
  if (!pm.powers.empty()) {
    out(" BOX-COX LAMBDAS");
    four_a_line(" ", pm.powers);
  }
  if (pm.autoregressive) {
    out(" AUTOCORRELATION RHO");
    four_a_line("  ", iopt(i_order) == 2 ? std::vector<real>{XLSCOM.RHO, XLSCOM.RHO2}
                                         : std::vector<real>{XLSCOM.RHO});
    if (r.user_rho) out(" USER SPECIFIED RHO=" + ed::F(ropt(r_rho), 8, 5));
    if (r.user_srho) out(" USER SPECIFIED SRHO=" + ed::F(ropt(r_srho), 8, 5));
  }
  if (pm.pooled) {
    out(" POOL STANDARD ERROR=" + ed::G(pm.pool_se, 13, 5) +
        "  POOL VARIANCE=" + ed::G(pm.pool_se * pm.pool_se, 13, 5));
    if (pm.has_fixed) out(" FIXED EFFECT=" + ed::G(pm.fixed_effect, 13, 5));
  }
}

// The forecast listing of the residual printer, which reads its switches
// from the estimation control record: they are set for this listing and put
// back afterwards.
void residual_listing(const fcast_run& r) {
  const std::pair<int, bool> words[] = {{oc_list, sw(shared_opt::s_list)},
                                        {oc_rstat, true},
                                        {oc_gf, sw(s_gf) && !r.index_model},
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
  fm.obs = &r.rows.obs;
  fm.sefc = &r.fcse;
  fm.coef_given = r.given_coef;
  fm.percent = sw(s_percent);
  fm.afcse = sw(s_afcse);
  fm.kprime = r.K - (r.given_coef ? 0 : GENCOM.NR);
  fm.first_valid = LODCOM.MBEG + 1;
  fm.unit = iopt(i_unit);
  if (!nopt(n_idvar).empty()) fm.idvar = std::max<std::int32_t>(NAMLOC(nopt(n_idvar)), 0);
  const est::residual_rows rows = est::rows_in_memory(r.y, r.e);
  OLSRES(rows, est::residual_statistics_of(rows, true, fm.kprime), fm);
  for (std::size_t w = 0; w < std::size(words); ++w) OLSCOM(words[w].first) = saved[w];
}

// DIAGNOSE: the diagnostics of the equation over the rows.
void diagnose(const fcast_run& r) {
  diagnose_request rq;
  const bool max = sw(shared_opt::s_max);
  rq.acf = sw(s_acf) || max;
  rq.reset = sw(s_reset) || max;
  rq.heterosc = sw(s_heterosc) || max;
  rq.whitetes = rq.heterosc && sw(s_whitetes);
  rq.unit = iopt(i_unit);
  rq.recursive = sw(s_recursiv) || max;
  rq.recresid = sw(s_recresid);
  rq.backward = sw(s_backward);
  rq.chowtest = sw(s_chowtest) || max;
  rq.chowone = iopt(i_chowone);
  rq.gqobs = iopt(i_gqobs);
  rq.mhet = iopt(i_mhet);
  rq.siglevel = iopt(i_siglevel);
  rq.recunit = iopt(i_recunit);
  rq.mbeg = r.rows.obs.empty() ? 1 : r.rows.obs.front();
  rq.bootsamp = iopt(i_bootsamp);
  rq.bootunit = iopt(i_bootunit);
  rq.bootlist = sw(s_bootlist);
  rq.jackknife = sw(s_jackknif) || max;
  rq.hansen = sw(s_hansen) || max;
  rq.ctest = sw(s_ctest) || max;
  rq.recestim = sw(s_recestim);
  rq.dump = sw(shared_opt::s_dump);
  rq.gnu = sw(s_gnu);
  rq.wide = sw(s_wide);
  rq.output = nopt(n_output);
  rq.device = nopt(n_device);
  rq.port = nopt(n_port);
  rq.commfile = nopt(n_commfile);
  rq.labels = r.labels;
  const int K = r.K, nob = r.nob;
  std::vector<real> R(static_cast<std::size_t>(nob) * K);
  for (int i = 0; i < nob; ++i)
    for (int j = 0; j < K; ++j)
      R[static_cast<std::size_t>(i) * K + j] = r.X[static_cast<std::size_t>(i) * (K + 1) + j];
  FDIAG(R, K, r.y, r.e, r.v, r.has_const, rq);
}

// The data of the model over the range: its list's variables, or a
// nonlinear model's linearisation.
bool prepare(fcast_run& r) {
  if (r.family->forecast == est::forecast_kind::equations) return load_equations(r);
  if (r.family->forecast == est::forecast_kind::complex) return load_complex(r);
  return equation_list(r) && coefficients(r) && model_setup(r) && load_linear(r);
}

}  // namespace

void FCAST() {
  trace_if("FCAST");
  fcast_run r;
  r.command = INPCOM.IKOD;
  r.nvars0 = DATCOM.NVARS;
  if (!read_options(r) || !choose_family(r) || !prepare(r)) return;
  if (r.censored) {
    censored_forecast(r);
    INPCOM.IKOD = r.command;
    return;
  }
  if (r.index_model && r.command != cmd_fcast) working_regression(r);
  YHAT(r);
  store_outputs(r);
  print_header(r);
  XLSCOM.SSE = r.sse;
  XLSCOM.ZZ = r.nob;
  XLSCOM.SEPLOT = sqrt(r.sse / r.nob);
  if (r.command != cmd_fcast)
    diagnose(r);
  else if (sw(s_rstat) && (on(OCOM.OPUT) || iopt(i_unit) != 0))
    // The listing's statistics go only to the output and to UNIT=.
    residual_listing(r);
  INPCOM.IKOD = r.command;
}

}  // namespace vk

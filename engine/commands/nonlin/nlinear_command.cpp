// NLINEAR: reads the options and the EQ lines, compiles the equations and
// their analytic derivatives, loads the data and runs the estimation:
// starting values, weighting matrices of the instrumental-variable and GMM
// stages, annealing, the minimiser, the covariance matrix and the results.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "engine/commands/nonlin/iterate_records.hpp"
#include "engine/commands/nonlin/nl_objective.hpp"
#include "engine/commands/nonlin/nonlin.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/real_arith.hpp"
#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/core/run_record.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/least_squares_core.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/report/fit_report.hpp"
#include "engine/estimation/result_filler.hpp"
#include "engine/estimation/sandwich.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/expr/compiler.hpp"
#include "engine/expr/derivative_code.hpp"
#include "engine/expr/model_evaluator.hpp"
#include "engine/expr/opcodes.hpp"
#include "engine/expr/program.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/nl_minimisers.hpp"
#include "engine/numlib/simulated_annealing.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/utilities.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/command_lines.hpp"
#include "engine/session/lexical.hpp"
#include "engine/session/options.hpp"
#include "engine/session/record_reader.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

constexpr option_table<46, 21, 13, 29> nl_options{
    {{"MAX",      "DUMP",     "LIST",     "RSTAT",    "PCOV",     "PCOR",    "DN",       "AUTO",
      "DRHO",     "ACROSS",   "NUMERIC",  "OPGSTART", "OPGCOV",   "EVAL",    "SAME",     "LM",
      "CONSTANT", "ANOVA",    "LFUNC",    "LOGLOG",   "LOGLIN",   "LINLOG",  "OPGLM",    "MAGEE",
      "REWIND",   "NORMALIZ", "LOGDENS",  "DENSITY",  "NUMCOV",   "GENRVAR", "EXPONENT", "PRESAMP",
      "SOLVE",    "MINFUNC",  "MAXFUNC",  "CONEXOGS", "S3SLS",    "PWEIGHT", "EXPLOG",   "dontuse",
      "BIGOUT",   "PSIGMA",   "DEVIATIO", "LININVER", "LOGINVER", "HYBRID"}},
    {{"BEG",     "END", "OBS",    "ORDER",  "ITER",  "NCOEF", "ARCH",
      "PITER",   "IN",  "OUT",    "MACH",   "GARCH", "CRHO",  "AUTCOV",
      "PENTYPE", "QC",  "RMALIZ", "SANEPS", "SANS",  "SANT",  "SAITER"}},
    {{"CONVERGE", "STEPSIZE", "ESTFN", "DELTA", "ARCHM", "LOGEPS", "PENLAMBD", "PENLOW", "PENHI",
      "SATRF", "SAUPFAC", "SALOWFAC", "SACONV"}},
    {{"PREDICT", "RESID",    "COEF",     "COV",      "TRATIO",   "STDERR",   "COR",    "IDVAR",
      "SIGMA",   "STARTING", "ZMATRIX",  "GMATRIX",  "WEIGHT",   "METHOD",   "TYPE",   "STDRESID",
      "MODEL",   "GMM",      "VOSKFUNC", "VOSKUSER", "ZENTROPY", "VENTROPY", "GMMOUT", "QPRIOR",
      "UPRIOR",  "SIGMAZ",   "STDERR2",  "SALOWER",  "SAUPPER"}}};
constexpr int s_rstat = nl_options.switches.position("RSTAT");
constexpr int s_pcov = nl_options.switches.position("PCOV");
constexpr int s_pcor = nl_options.switches.position("PCOR");
constexpr int s_dn = nl_options.switches.position("DN");
constexpr int s_auto = nl_options.switches.position("AUTO");
constexpr int s_drho = nl_options.switches.position("DRHO");
constexpr int s_across = nl_options.switches.position("ACROSS");
constexpr int s_numeric = nl_options.switches.position("NUMERIC");
constexpr int s_opgcov = nl_options.switches.position("OPGCOV");
constexpr int s_opgstart = nl_options.switches.position("OPGSTART");
constexpr int s_opglm = nl_options.switches.position("OPGLM");
constexpr int s_eval = nl_options.switches.position("EVAL");
constexpr int s_same = nl_options.switches.position("SAME");
constexpr int s_lfunc = nl_options.switches.position("LFUNC");
constexpr int s_loglog = nl_options.switches.position("LOGLOG");
constexpr int s_loglin = nl_options.switches.position("LOGLIN");
constexpr int s_linlog = nl_options.switches.position("LINLOG");
constexpr int s_rewind = nl_options.switches.position("REWIND");
constexpr int s_normaliz = nl_options.switches.position("NORMALIZ");
constexpr int s_logdens = nl_options.switches.position("LOGDENS");
constexpr int s_density = nl_options.switches.position("DENSITY");
constexpr int s_numcov = nl_options.switches.position("NUMCOV");
constexpr int s_genrvar = nl_options.switches.position("GENRVAR");
constexpr int s_solve = nl_options.switches.position("SOLVE");
constexpr int s_minfunc = nl_options.switches.position("MINFUNC");
constexpr int s_maxfunc = nl_options.switches.position("MAXFUNC");
constexpr int s_conexogs = nl_options.switches.position("CONEXOGS");
constexpr int s_s3sls = nl_options.switches.position("S3SLS");
constexpr int s_pweight = nl_options.switches.position("PWEIGHT");
constexpr int s_psigma = nl_options.switches.position("PSIGMA");
constexpr int s_hybrid = nl_options.switches.position("HYBRID");
constexpr int i_obs = nl_options.integers.position("OBS");
constexpr int i_in = nl_options.integers.position("IN");
constexpr int i_out = nl_options.integers.position("OUT");
constexpr int i_order = nl_options.integers.position("ORDER");
constexpr int i_iter = nl_options.integers.position("ITER");
constexpr int i_ncoef = nl_options.integers.position("NCOEF");
constexpr int i_piter = nl_options.integers.position("PITER");
constexpr int i_crho = nl_options.integers.position("CRHO");
constexpr int i_autcov = nl_options.integers.position("AUTCOV");
constexpr int i_qc = nl_options.integers.position("QC");
constexpr int i_rmaliz = nl_options.integers.position("RMALIZ");
constexpr int i_saneps = nl_options.integers.position("SANEPS");
constexpr int i_sans = nl_options.integers.position("SANS");
constexpr int i_sant = nl_options.integers.position("SANT");
constexpr int i_saiter = nl_options.integers.position("SAITER");
constexpr int r_converge = nl_options.reals.position("CONVERGE");
constexpr int r_stepsize = nl_options.reals.position("STEPSIZE");
constexpr int r_estfn = nl_options.reals.position("ESTFN");
constexpr int r_delta = nl_options.reals.position("DELTA");
constexpr int r_archm = nl_options.reals.position("ARCHM");
constexpr int r_penlambd = nl_options.reals.position("PENLAMBD");
constexpr int r_penlow = nl_options.reals.position("PENLOW");
constexpr int r_penhi = nl_options.reals.position("PENHI");
constexpr int r_satrf = nl_options.reals.position("SATRF");
constexpr int r_saupfac = nl_options.reals.position("SAUPFAC");
constexpr int r_salowfac = nl_options.reals.position("SALOWFAC");
constexpr int r_saconv = nl_options.reals.position("SACONV");
constexpr int n_stderr2 = nl_options.names.position("STDERR2");
constexpr int n_sigma = nl_options.names.position("SIGMA");
constexpr int n_starting = nl_options.names.position("STARTING");
constexpr int n_zmatrix = nl_options.names.position("ZMATRIX");
constexpr int n_method = nl_options.names.position("METHOD");
constexpr int n_gmm = nl_options.names.position("GMM");
constexpr int n_gmmout = nl_options.names.position("GMMOUT");
constexpr int n_voskfunc = nl_options.names.position("VOSKFUNC");
constexpr int n_voskuser = nl_options.names.position("VOSKUSER");
constexpr int n_salower = nl_options.names.position("SALOWER");
constexpr int n_saupper = nl_options.names.position("SAUPPER");
using shared_opt = est::shared_options<nl_options>;

constexpr int err_same = 52010, err_start = 52011, err_loglog = 52012, err_converge = 52013,
              err_rhs = 52014, err_ncoef = 52015, err_coeffici = 52020, err_sample = 52022,
              err_gmm = 52028, err_invert = 52031, err_sa_start = 52032, err_saiter = 52033,
              err_no_data = 52034, err_crho = 52035, err_start_value = 52037, err_space = 52038,
              err_few = 52041;

using namespace est::controller_names;

// The words of the results after the variables: K coefficients, their
// packed covariance and the test area of 2 (K + 1) words.
std::int64_t results_words(std::int64_t K) { return K + K * (K + 1) / 2 + 2 * (K + 1); }

// Whether K results fit in the work array after the variables (as checked
// again when they are placed); if not, the memory message and $ERR. A count
// of 2147483647 or more never fits.
bool results_fit(std::int64_t K) {
  const std::int64_t k = std::min<std::int64_t>(K, 2147483647);
  const std::int64_t need = ADDCOM.LASADD + 1 + results_words(k);
  if (k < 2147483647 && need < ADDCOM.MAXADD) return true;
  ADDCOM.NEED = need;
  NOCORE();
  set_err(cmd_nlinear * 1000 + err_memory);
  return false;
}

std::string name8(const std::string& s) {
  std::string t = s.substr(0, std::min<std::size_t>(8, s.size()));
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}

// A name as its 8-character field after one blank, as the tables print it.
std::string name_field(const std::string& s) {
  std::string f(1, ' ');
  f += ed::A(name8(s), 8);
  return f;
}

// The model of the last NLINEAR, kept for SAME.
struct saved_model {
  bool present = false;
  expr::program prog;
  int neq = 0;
};
run_record<saved_model> last_model;

// The model of the last NLINEAR estimated, kept for FCAST: its compiled
// equations and derivatives, the variables they read and the reason its
// fitted values cannot be formed (empty when they can).
struct fitted_model {
  nl::model_code code;
  std::vector<std::int32_t> refs;
  int k = 0, neq = 0, dependent = 0;
  std::string why;
};
run_record<fitted_model> fitted;

// Everything one NLINEAR estimation works with.
struct nl_run {
  nl::model_code code;
  nl::model_data md;
  std::vector<std::int32_t> eqcode;  // all equations, for the general evaluator
  std::vector<std::string> names;    // coefficient names
  std::vector<int> dep;              // dependent column of each equation (0: none)
  std::vector<int> rows;             // observations used
  int K = 0, neq = 1, N = 0;
  int ar_count = 0;      // autoregressive coefficients, the last of the K
  int ar_structure = 0;  // 1 across equations, 2 per equation, 3 common, above 3 two groups
  int ar_order = 0;
  bool numeric = false;
  bool print = true;
  std::string gmm;        // GMM word (upper case), blank for 2SLS/3SLS
  std::string gmm_saved;  // the word at entry
  bool gmm_at_entry = false;
  int hac_lag = 0;
  bool robust0 = true;
  bool user_w = false;
  int method = 0;
  std::vector<real> b, h, v, g;
  bool have_cov = false;
  bool coeffici_pending = false;  // a COEFFICI line read ahead, not yet taken
  bool values_unread = false;     // the starting values of a bare COEFFICI could not be read
  real fvalue = 0;
  std::int32_t kstd = 0, ktrat = 0, kcoef = 0, kcov = 0, kres = 0, kpred = 0, ksigma = 0,
               kgmmout = 0, kzmat = 0;
};

// ---------------------------------------------------------------------------
// Objectives.

// The scale of a coefficient: its size, or 0.1 for a zero one.
real scale_of(real b) { return b != 0 ? vk::fabs(b) : VK_R(0.1); }

// STEPSIZE= not given: numerical derivatives take steps sized by the
// engine's precision.
bool automatic_step = true;

// The central-difference step of a coefficient: STEPSIZE= relative to its
// scale when given, else the cube root of the precision relative to it
// (the step that balances truncation against rounding).
real derivative_step(real bk) {
  if (!automatic_step) return ropt(r_stepsize) * scale_of(bk);
  static const real root = vk::pow(machine().epsilon, VK_R(1.0) / 3);
  return root * scale_of(bk);
}

expr::model_setup general_setup(const nl_run& r) {
  expr::model_setup ms;
  ms.n = r.code.n;
  ms.ncoef = r.K;
  ms.neq = r.neq;
  ms.nobs = r.N;
  ms.nv = r.md.c;
  ms.m = r.neq * (r.neq + 1) / 2;
  ms.c1 = r.md.lscale;
  ms.c0 = r.md.lconst;
  ms.instruments = r.md.instruments;
  ms.systems = r.md.systems;
  ms.gmm = r.md.gmm;
  ms.solve = r.md.solve;
  ms.minfunc = r.md.minfunc;
  ms.maxfunc = r.md.maxfunc;
  ms.logdens = r.md.logdens;
  ms.density = r.md.density;
  ms.ar_filter = r.ar_count > 0;
  ms.ar_structure = r.ar_structure;
  ms.order = r.ar_order;
  ms.voskfunc = r.md.voskfunc;
  ms.voskuser = r.md.voskuser;
  return ms;
}

// The value only: the general evaluator (every function of the language).
bool general_value(nl_run& r, const real* b, real& f) {
  if (!r.md.voskfunc.empty() && !r.numeric) {
    // The outside program answers with its gradient whenever NUMERIC is off.
    std::vector<real> g(static_cast<std::size_t>(r.K));
    return expr::run_outside_model(r.md.voskfunc, r.md.voskuser, b, r.K, f, g.data());
  }
  expr::model_setup ms = general_setup(r);
  std::vector<real> v = r.code.values;
  std::vector<real> s = r.md.sigma;
  if (s.size() < static_cast<std::size_t>(ms.m)) s.assign(static_cast<std::size_t>(ms.m), 0);
  const expr::func_result fr =
      expr::FUNC(ms, b, r.md.x.data(), r.N, r.eqcode, v, r.md.w.data(), s.data());
  if (!r.md.systems) r.md.sigma = s;
  if (!fr.valid || !vk::isfinite(fr.value)) return false;
  f = fr.value;
  r.md.sse = fr.sigma_det;
  return true;
}

void difference_columns(nl_run& r, const real* at);

// S/N, packed: the residual columns' cross products over the N rows.
std::vector<real> residual_moments(nl::model_data& md, int neq, int N) {
  std::vector<real> sn(static_cast<std::size_t>(neq) * (neq + 1) / 2, 0);
  for (int j = 1; j <= neq; ++j)
    for (int i = 1; i <= j; ++i) {
      real acc = 0;
      const real* ei = md.resid(i);
      const real* ej = md.resid(j);
      for (int t = 0; t < N; ++t) acc = radd_mul(acc, ei[t], ej[t]);
      sn[packed_at(i, j)] = acc / N;
    }
  return sn;
}

// The Gauss-Newton matrix of the concentrated likelihood from the residual
// and derivative columns at hand, C = sum_t D_t' W D_t, and its gradient
// g = sum_t D_t' W e_t, W the inverse of S/N. False when S/N is singular.
bool gauss_newton(nl_run& r, real* g, real* c) {
  nl::model_data& md = r.md;
  const int neq = r.neq, K = r.K, N = r.N;
  std::vector<real> w = residual_moments(md, neq, N);
  int fault = 0;
  if (PCHINV(w.data(), neq, fault) != 0) return false;
  std::fill(g, g + K, VK_R(0.0));
  std::fill(c, c + static_cast<std::size_t>(K) * (K + 1) / 2, VK_R(0.0));
  for (int i = 1; i <= neq; ++i)
    for (int j = 1; j <= neq; ++j) {
      const real wij = w[packed_at(std::min(i, j), std::max(i, j))];
      const real* ej = md.resid(j);
      for (int q = 1; q <= K; ++q) {
        const real* dq = md.deriv(q, j);
        const real* dqi = md.deriv(q, i);
        real sg = 0;
        for (int t = 0; t < N; ++t) sg = radd_mul(sg, dqi[t], ej[t]);
        g[q - 1] += wij * sg;
        for (int p = 1; p <= q; ++p) {
          const real* dp = md.deriv(p, i);
          real sc = 0;
          for (int t = 0; t < N; ++t) sc = radd_mul(sc, dp[t], dq[t]);
          c[packed_at(p, q)] += wij * sc;
        }
      }
    }
  for (int q = 0; q < K; ++q)
    if (!vk::isfinite(g[q])) return false;
  return true;
}

// Least squares by the concentrated likelihood (one equation or a system,
// no instruments, no criterion of the user's): the minimiser may check its
// stop and go on with damped Gauss-Newton steps.
bool least_squares_criterion(const nl_run& r) {
  const nl::model_data& md = r.md;
  return md.instruments == 0 && !md.solve && !md.minfunc && !md.maxfunc && !md.logdens &&
         !md.density && md.voskfunc.empty() && r.ar_count == 0;
}

nl::objective make_objective(nl_run& r, bool final_call) {
  nl::objective o;
  if (least_squares_criterion(r)) {
    o.curvature = [&r](const real* x, real& f, real* g, real* c) {
      if (r.numeric) {
        if (!general_value(r, x, f)) return false;
        difference_columns(r, x);
      } else if (!nl::FUNCNL(r.md, x, f, nullptr)) {
        // (gauss_newton forms the gradient itself)
        return false;
      }
      return gauss_newton(r, g, c);
    };
  }
  if (!r.numeric) {
    o.eval = [&r](const real* x, real& f, real* g) { return nl::FUNCNL(r.md, x, f, g); };
    if (final_call && r.md.instruments > 0)
      o.final_call = [&r](const real* x, real& f, real* g, real* h) {
        return nl::FUNCNL(r.md, x, f, g, h);
      };
    return o;
  }
  // Numeric derivatives: central differences with steps relative to each
  // coefficient.
  o.eval = [&r](const real* x, real& f, real* g) {
    if (!general_value(r, x, f)) return false;
    std::vector<real> p(x, x + r.K);
    for (int i = 0; i < r.K; ++i) {
      const real hstep = derivative_step(p[i]);
      const real xi = p[i];
      real fp = 0, fm = 0;
      p[i] = xi + hstep;
      const bool okp = general_value(r, p.data(), fp);
      p[i] = xi - hstep;
      const bool okm = general_value(r, p.data(), fm);
      p[i] = xi;
      if (!okp || !okm) return false;
      g[i] = (fp - fm) / (2 * hstep);
    }
    // The evaluations leave the columns of the last point: run x again.
    return general_value(r, x, f);
  };
  return o;
}

// ---------------------------------------------------------------------------
// Printing.

void print_starting_values(const nl_run& r) {
  print_line("");
  print_line(" COEFFICIENT STARTING VALUES");
  for (int k = 0; k < r.K; k += 3) {
    std::string line;
    for (int j = k; j < r.K && j < k + 3; ++j)
      line += (j > k ? "  " : " ") + ed::A(name8(r.names[j]), 8) + ed::G(r.b[j], 13, 5);
    print_line(line);
  }
}

void print_matrix(const nl_run& r, const std::vector<real>& V) {
  for (int k = 1; k <= r.K; ++k) {
    std::string line = name_field(r.names[k - 1]);
    for (int j = 1; j <= k; ++j) {
      if (j > 1 && (j - 1) % 8 == 0) {
        print_line(line);
        line = std::string(9, ' ');
      }
      line += ed::G(V[packed_at(k, j)], 13, 5);
    }
    print_line(line);
  }
  std::string foot = std::string(12, ' ');
  for (int k = 1; k <= r.K; ++k) {
    if (k > 1 && (k - 1) % 8 == 0) {
      print_line(foot);
      foot = std::string(12, ' ');
    }
    foot += ed::A(name8(r.names[k - 1]), 13);
  }
  print_line(foot);
}

// Under DUMP at the starting values: each observation's data row and then
// its derivative row (every coefficient, within it every equation), seven
// values a line.
void print_observation_rows(nl_run& r) {
  auto row = [](int obs, const std::vector<real>& values) {
    std::string line = ed::I(obs, 5);
    for (std::size_t j = 0; j < values.size(); ++j) {
      if (j > 0 && j % 7 == 0) {
        print_line(line);
        line = std::string(5, ' ');
      }
      line += ed::F(values[j], 10, 3);
    }
    print_line(line);
  };
  nl::model_data& md = r.md;
  for (int t = 0; t < r.N; ++t) {
    std::vector<real> data, derivs;
    for (int j = 1; j <= md.c; ++j) data.push_back(md.col(j)[t]);
    for (int k = 1; k <= r.K; ++k)
      for (int i = 1; i <= r.neq; ++i) derivs.push_back(md.deriv(k, i)[t]);
    const int obs = r.rows[static_cast<std::size_t>(t)];
    row(obs, data);
    row(obs, derivs);
  }
}

// ---------------------------------------------------------------------------
// Weighting matrices (instrumental variables and GMM).

// The starting W for the GMM word (blank: Z'Z; NONE: identity; kernel or
// IDENTITY: I (x) Z'Z; a variable: its values). False after the GMM= error.
bool starting_weights(nl_run& r) {
  nl::model_data& md = r.md;
  const int n1 = md.instruments, M = md.m();
  md.w.assign(static_cast<std::size_t>(M) * (M + 1) / 2, 0);
  auto gmm_error = [&]() {
    est::fail(
        " ...ERROR..GMM=" + ed::A(r.gmm, 8) + " IS INVALID OR WRONG DIMENSIONS " + ed::I(M, 8),
        err_gmm);
    return false;
  };
  if (r.gmm == "NONE") {
    for (int j = 1; j <= M; ++j) md.w[packed_at(j, j)] = 1;
    return true;
  }
  auto zz = [&](int block) {
    for (int b = 1; b <= n1; ++b)
      for (int a = 1; a <= b; ++a) {
        real s = 0;
        for (int t = 0; t < md.nobs; ++t) s += md.col(a)[t] * md.col(b)[t];
        md.w[packed_at(block * n1 + a, block * n1 + b)] = s;
      }
  };
  if (r.gmm.empty()) {
    zz(0);
    return true;
  }
  const int slot = NAMLOC(r.gmm);
  if (slot <= 0) {
    if (!est::is_hac_kernel(r.gmm) && r.gmm != "IDENTITY") return gmm_error();
    for (int i = 0; i < r.neq; ++i) zz(i);
    return true;
  }
  std::int64_t start = 0, spacing = 0, length = 0, cols = 0;
  int type = 0;
  std::int32_t sl = slot;
  INFO(sl, start, spacing, type, length, cols);
  if (type == vt_symmetric && cols == M) {
    for (int q = 1; q <= M * (M + 1) / 2; ++q) md.w[q - 1] = data_store::get(slot, q);
  } else if (type == vt_matrix && cols == M && length == std::int64_t(M) * M) {
    for (int c = 1; c <= M; ++c)
      for (int rr = 1; rr <= c; ++rr)
        md.w[packed_at(rr, c)] = data_store::get(slot, std::int64_t(c - 1) * M + rr);
  } else {
    return gmm_error();
  }
  r.user_w = true;
  r.robust0 = false;
  return true;
}

bool invert(std::vector<real>& a, int n, const char* note) {
  set_inversion_label(note);
  int fault = 0;
  if (PCHINV(a.data(), n, fault) != 0) {
    INVERR(fault);
    set_err(err_invert);
    return false;
  }
  set_inversion_label("");
  return true;
}

// The HAC estimate of the covariance of the moments, times N.
void hac_matrix(nl_run& r, int L) {
  nl::model_data& md = r.md;
  const int n1 = md.instruments, neq = r.neq, M = md.m(), N = md.nobs;
  std::vector<real> S(static_cast<std::size_t>(M) * (M + 1) / 2, 0);
  // The moments g_t = e_it z_at, equation by equation.
  std::vector<real> g(static_cast<std::size_t>(M) * N);
  for (int idx = 1; idx <= M; ++idx) {
    const int i = (idx - 1) / n1 + 1, a = (idx - 1) % n1 + 1;
    for (int t = 0; t < N; ++t)
      g[static_cast<std::size_t>(idx - 1) * N + t] = md.resid(i)[t] * md.col(a)[t];
  }
  if (!r.robust0) {
    // The homoskedastic lag-0 term weighs by S/N of the residuals of the
    // stage just run (sigma itself may hold the inverse a three-stage step
    // used).
    const std::vector<real> sn = residual_moments(md, neq, N);
    for (int t = 0; t < N; ++t)
      for (int c = 1; c <= M; ++c)
        for (int rr = 1; rr <= c; ++rr) {
          const int i = (c - 1) / n1 + 1, a = (c - 1) % n1 + 1;
          const int k = (rr - 1) / n1 + 1, bb = (rr - 1) % n1 + 1;
          S[packed_at(rr, c)] += vk::sqrt(sn[packed_at(i, i)]) * vk::sqrt(sn[packed_at(k, k)]) *
                                 md.col(a)[t] * md.col(bb)[t];
        }
  }
  est::add_hac_terms(S, g, N, M, r.robust0 ? 0 : 1, L, est::hac_kernel_weights(r.gmm, L, N));
  for (real& x : S) x /= N;
  md.w = S;
}

// ---------------------------------------------------------------------------
// One estimation stage: minimise, covariance, sigma and the table.

// The outer product of the residual derivatives weighted by the inverse of
// S/N of the current residuals: D'D/sigma^2 for one equation, and for a
// system the sum over observations of D_t' (S/N)^-1 D_t, so that each
// equation's derivatives are scaled by its own error variance. False when
// S/N cannot be inverted.
bool opg_matrix(nl_run& r, std::vector<real>& H) {
  nl::model_data& md = r.md;
  const int neq = r.neq;
  std::vector<real> w(static_cast<std::size_t>(neq) * (neq + 1) / 2, 0);
  for (int j = 1; j <= neq; ++j)
    for (int i = 1; i <= j; ++i) {
      real acc = 0;
      const real* ei = md.resid(i);
      const real* ej = md.resid(j);
      for (int t = 0; t < r.N; ++t) acc = radd_mul(acc, ei[t], ej[t]);
      w[packed_at(i, j)] = acc / r.N;
    }
  if (!invert(w, neq, " ...NOTE..ATTEMPTING INVERSION OF SIGMA MATRIX")) return false;
  H.assign(static_cast<std::size_t>(r.K) * (r.K + 1) / 2, 0);
  for (int t = 0; t < r.N; ++t)
    for (int i = 1; i <= neq; ++i)
      for (int j = 1; j <= neq; ++j) {
        const real wij = w[packed_at(std::min(i, j), std::max(i, j))];
        for (int q = 1; q <= r.K; ++q)
          for (int p = 1; p <= q; ++p)
            H[packed_at(p, q)] =
                radd_mul(H[packed_at(p, q)], rmul(md.deriv(p, i)[t], wij), md.deriv(q, j)[t]);
      }
  return true;
}

// Derivative columns by central differences of the residuals (numeric
// route and annealing alone), each step relative to its coefficient so that
// small coefficients are not swamped.
void difference_columns(nl_run& r, const real* at) {
  std::vector<real> p(at, at + r.K);
  std::vector<real> plus(static_cast<std::size_t>(r.N) * r.neq);
  real f = 0;
  for (int k = 1; k <= r.K; ++k) {
    const real bk = p[k - 1];
    const real h = derivative_step(bk);
    p[k - 1] = bk + h;
    general_value(r, p.data(), f);
    for (int i = 1; i <= r.neq; ++i)
      std::copy(r.md.resid(i), r.md.resid(i) + r.N,
                plus.begin() + static_cast<std::ptrdiff_t>(i - 1) * r.N);
    p[k - 1] = bk - h;
    general_value(r, p.data(), f);
    for (int i = 1; i <= r.neq; ++i)
      for (int t = 0; t < r.N; ++t)
        r.md.deriv(k, i)[t] =
            (plus[static_cast<std::size_t>(i - 1) * r.N + t] - r.md.resid(i)[t]) / (2 * h);
    p[k - 1] = bk;
  }
  general_value(r, at, f);
}

void difference_columns(nl_run& r) { difference_columns(r, r.b.data()); }

void run_annealing(nl_run& r, bool& stop) {
  const int K = r.K;
  if (r.method > 98) r.method = -1;
  real eps = ropt(r_saconv);
  if (eps > VK_R(1e19)) eps = r.method == -1 ? VK_R(0.0001) : VK_R(0.1);
  std::vector<real> lb(static_cast<std::size_t>(K)), ub(static_cast<std::size_t>(K));
  bool bounds_given = ropt(r_salowfac) != -10 && ropt(r_saupfac) != 10;
  auto bounds = [&](int n_opt, std::vector<real>& out, real fac, const char* word) -> bool {
    const std::string nm = nopt(n_opt);
    if (!nm.empty()) {
      const int slot = NAMLOC(nm);
      if (slot <= 0 || data_store::length_of(slot) != K) {
        est::fail(std::string(" ...ERROR..SA BOUNDS MATRIX...") + word + "HAS WRONG DIMENSIONS",
                  err_invert);
        return false;
      }
      for (int k = 1; k <= K; ++k) out[k - 1] = data_store::get(slot, k);
      bounds_given = true;
      return true;
    }
    for (int k = 0; k < K; ++k) out[k] = r.b[k] == 0 ? fac : r.b[k] * fac;
    return true;
  };
  if (!bounds(n_salower, lb, ropt(r_salowfac), "SALOWER ") ||
      !bounds(n_saupper, ub, ropt(r_saupfac), "SAUPPER ")) {
    stop = true;
    return;
  }
  if (!bounds_given) print_line(" ...WARNING..DEFAULT SA UPPER AND LOWER BOUNDS USED");
  const int neps = std::max(1, static_cast<int>(iopt(i_saneps)));
  std::vector<real> x = r.b, c(static_cast<std::size_t>(K), 2), vm(static_cast<std::size_t>(K)),
                    xopt(static_cast<std::size_t>(K), 0), xp(static_cast<std::size_t>(K), 0),
                    fstar(static_cast<std::size_t>(neps), 0);
  std::vector<int> nacp(static_cast<std::size_t>(K), 0);
  for (int k = 0; k < K; ++k) vm[k] = vk::fabs(ub[k] - lb[k]) * VK_R(0.5);
  sa_objective fcn = [&r](const real* p) {
    real f = 0;
    if (!general_value(r, p, f)) return static_cast<real>(std::numeric_limits<double>::infinity());
    return f;
  };
  real temp = 1, fopt = 0;
  int nacc = 0, nfev = 0, nobds = 0, ier = 0;
  sa_switches sws{sw(shared_opt::s_dump), r.print};
  auto start_error = [&]() {
    est::fail(" ...ERROR..SA INITIAL CONDITIONS INCONSISTENT WITH 'BOUNDS MATRIX..." +
                  ed::A(nopt(n_salower), 8),
              err_sa_start);
    stop = true;
  };
  SANNEA(K, x.data(), true, VK_R(1.5), eps, iopt(i_sans), iopt(i_sant), neps, iopt(i_saiter),
         lb.data(), ub.data(), c.data(), 1, 0, 0, temp, vm.data(), xopt.data(), fopt, nacc, nfev,
         nobds, ier, fstar.data(), xp.data(), nacp.data(), fcn, sws);
  if (ier == 2) return start_error();
  x = r.b;
  std::fill(nacp.begin(), nacp.end(), 0);
  for (int k = 0; k < K; ++k) vm[k] = vk::fabs(ub[k] - lb[k]) * VK_R(0.5);
  SANNEA(K, x.data(), true, ropt(r_satrf), eps, iopt(i_sans), iopt(i_sant), neps, iopt(i_saiter),
         lb.data(), ub.data(), c.data(), 1, 0, 0, temp, vm.data(), xopt.data(), fopt, nacc, nfev,
         nobds, ier, fstar.data(), xp.data(), nacp.data(), fcn, sws);
  if (ier == 2) return start_error();
  r.b = xopt;
  real f = 0;
  if (general_value(r, r.b.data(), f)) r.fvalue = -f;
}

// The nonlinear estimation record after a minimisation (DUMP NLCOM).
void record_nlcom(const nl_run& r, const nl::settings& st, int exit_code) {
  const real n = static_cast<real>(r.N), e = static_cast<real>(r.neq);
  NLCOM = nlcom_t{};
  NLCOM.R[0] = r.fvalue;
  NLCOM.R[1] = st.estfn;
  NLCOM.R[2] = st.stepsize;
  NLCOM.R[3] = st.converge;
  NLCOM.R[4] = n / 2 * (e * log(num::two_pi()) + e);
  NLCOM.R[5] = n / 2;
  NLCOM.I[0] = 1;
  NLCOM.I[1] = st.iter;
  NLCOM.I[2] = st.piter;
  NLCOM.I[3] = exit_code;
  NLCOM.I[4] = r.neq;
  NLCOM.I[6] = r.neq * (r.neq + 1) / 2;
  NLCOM.I[7] = r.ar_count;
  NLCOM.I[10] = r.md.c;
  NLCOM.I[11] = r.method;
}

// Minimisation, covariance matrix, sigma, the coefficient table of a stage.
void stage(nl_run& r, bool& stop) {
  const int K = r.K;
  const bool value_mode = sw(s_solve) || sw(s_minfunc) || sw(s_maxfunc);
  const bool instruments = r.md.instruments > 0;
  nl::settings st;
  st.converge = ropt(r_converge);
  st.stepsize = ropt(r_stepsize);
  st.estfn = 100;
  st.iter = iopt(i_iter);
  st.piter = iopt(i_piter);
  st.print = r.print;
  st.dfp = r.method == 2;
  st.bound_first = true;
  st.show_f = instruments || sw(s_solve) || sw(s_minfunc);
  st.function_label = st.show_f || sw(s_maxfunc) || r.ar_count > 0;
  st.nobs = static_cast<real>(r.N);
  st.elapsed = []() {
    std::int32_t ms = 0, cpu = 0;
    real t = 0;
    ELAPSE(1, 0, ms, cpu, t);
    return t * VK_R(0.001);
  };
  if (iopt(i_out) >= 1) {
    const int unit = iopt(i_out);
    const bool rewind_first = sw(s_rewind);
    st.write_iterate = [unit, rewind_first](const real* x, int n, real v) {
      nl::write_iterate(unit, rewind_first, x, n, v);
    };
  }
  static const char* const words[] = {"", "BFGS", "DFP", "GRADX", "GQOPT", "GQDFP"};
  st.method_word = r.method >= 1 && r.method <= 5 ? words[r.method] : "";
  const std::size_t np = static_cast<std::size_t>(K) * (K + 1) / 2;
  r.h.assign(np, 0);
  r.g.assign(static_cast<std::size_t>(K), 0);
  nl::objective obj = make_objective(r, true);

  if (sw(s_eval)) {
    real f = 0;
    if (obj.eval(r.b.data(), f, r.g.data())) {
      r.fvalue = -f;
      if (r.print && !r.numeric) {
        print_line(" GRADIENT");
        for (int k = 0; k < K; k += 5) {
          std::string line = " ";
          for (int j = k; j < K && j < k + 5; ++j) line += ed::G(r.g[j], 15, 7);
          print_line(line);
        }
      }
      if (r.print) print_line(" LOG-LIKELIHOOD FUNCTION=" + ed::G(r.fvalue, 15, 8));
      XLSCOM.XMAXL = r.fvalue;
      set_result(rs_llf, r.fvalue);
      if (sw(shared_opt::s_dump) && !r.numeric) print_observation_rows(r);
    }
  }
  bool numcov = sw(s_numcov);
  bool have_h = false;   // r.h holds a covariance basis (inverse) already
  bool factors = false;  // r.h holds NLFMIN's L D L' factors
  bool final_matrix = false;
  bool no_cov = false;
  if (iopt(i_iter) >= 1) {
    if (r.numeric && r.method >= 1 && r.method <= 5) {
      print_line(" ...ERROR..NUMERIC OPTION NOT ALLOWED WITH THIS METHOD");
      stop = true;
      return;
    }
    if (r.numeric && r.method == 99) {
      print_line(" ...ERROR..LOGDEN AND DENSITY NOT ALLOWED WITH SA");
      stop = true;
      return;
    }
    if (r.method == 99 || sw(s_hybrid)) {
      run_annealing(r, stop);
      if (stop) return;
    }
    std::vector<real> eps(static_cast<std::size_t>(K));
    for (int k = 0; k < K; ++k) eps[k] = scale_of(r.b[k]) * ropt(r_converge);
    nl::outcome out;
    if (r.method == 0 && r.numeric) {
      // Numerical derivatives: the finite-difference minimiser, with the
      // coefficients' starting sizes as its scales.
      std::vector<real> scales(static_cast<std::size_t>(K));
      for (int k = 0; k < K; ++k) scales[k] = scale_of(r.b[k]);
      st.auto_step = automatic_step;
      obj.value = [&r](const real* x, real& f) { return general_value(r, x, f); };
      out = nl::NLFLCH(obj, K, r.b.data(), r.h.data(), r.g.data(), scales.data(), st);
      factors = !out.final_matrix;
      final_matrix = out.final_matrix;
    } else if (r.method == 0) {
      out = nl::NLFMIN(obj, K, r.b.data(), r.h.data(), r.g.data(), eps.data(), st);
      factors = !out.final_matrix;
      final_matrix = out.final_matrix;
    } else if (r.method >= 1 && r.method <= 5) {
      out = nl::NLQN(obj, K, r.b.data(), r.h.data(), r.g.data(), st);
      have_h = out.h_inverse;
      final_matrix = out.final_matrix;
    }
    if (r.method >= 0) r.fvalue = st.show_f ? out.f : -out.f;
    record_nlcom(r, st, out.code);
    const bool nothing_minimised = out.code == nl::start_invalid;
    if (r.numeric && instruments)
      print_line(" ...NOTE..NUMERIC OPTION GIVES GARBAGE FOR COVARIANCES");
    if (out.updates == 0 && !out.final_matrix) {
      // No step changed the starting approximation (the identity): it is
      // no Hessian estimate.
      factors = have_h = false;
    }
    if (out.code == nl::start_invalid) {
      // Nothing was minimised: no covariance exists.
      set_err(err_start_value);
      factors = have_h = final_matrix = false;
      r.method = -1;
    }
    if (r.method == -1 && !numcov && !sw(s_opgcov)) {
      // Annealing alone builds no Hessian approximation.
    }
    if (nothing_minimised) {
      numcov = false;
      no_cov = true;
    }
  } else if (!sw(s_opgcov)) {
    numcov = true;
  }
  if (!no_cov) {
    // The residual and derivative columns (and sigma) of the final point.
    real f = 0;
    const bool ok =
        r.numeric ? general_value(r, r.b.data(), f) : nl::FUNCNL(r.md, r.b.data(), f, r.g.data());
    if (ok && iopt(i_iter) < 1) r.fvalue = r.md.instruments > 0 ? f : -f;
    if (sw(s_opgcov) && r.numeric) difference_columns(r);
  }

  // Covariance.
  if (sw(shared_opt::s_dump) && iopt(i_iter) >= 1) {
    std::vector<std::int32_t> none;
    est::MDUMP(r.h, K, est::mdump_plain, none, " DUMP OF L AND D");
  }
  std::vector<real> V(np, 0);
  r.have_cov = false;
  const bool pcov = sw(s_pcov) && r.print;
  if (no_cov) {
    // The table shows the starting values without standard errors.
  } else if (sw(s_opgcov)) {
    if (opg_matrix(r, r.h) &&
        invert(r.h, K, " ...NOTE..ATTEMPTING INVERSION OF HESSIAN FOR COVARIANCE MATRIX")) {
      V = r.h;
      r.have_cov = true;
      if (pcov) print_line(" OUTER-PRODUCT-GRADIENT");
    } else {
    }
  } else if (instruments && final_matrix) {
    V = r.h;
    // Single-equation nonlinear two-stage least squares: sigma squared
    // times the inverse of D'P D.
    if (r.gmm.empty() && r.neq == 1)
      for (real& x : V) x *= r.md.sse;
    r.have_cov = true;
  } else if (!numcov) {
    if (factors) {
      r.have_cov = nl::ldl_inverse(r.h.data(), K, V.data());
    } else if (have_h) {
      V = r.h;
      r.have_cov = true;
    }
    if (!r.have_cov && r.method != -1 && iopt(i_iter) >= 1) {
      if (r.print)
        print_line(
            " ...NOTE..NO HESSIAN APPROXIMATION WAS BUILT: STANDARD ERRORS ARE NOT AVAILABLE");
    }
    if (!r.have_cov && r.method == -1 && r.print)
      print_line(
          " ...NOTE..NO HESSIAN AFTER ANNEALING ALONE: USE NUMCOV OR OPGCOV FOR STANDARD ERRORS");
  }
  if (numcov) {
    if (iopt(i_iter) >= 1 && pcov && r.have_cov) {
      print_line("");
      print_line(" ASYMPTOTIC COVARIANCE MATRIX (DFP METHOD)");
      print_matrix(r, V);
    }
    nl::objective vo;
    vo.eval = [&r](const real* x, real& f, real*) { return general_value(r, x, f); };
    bool valid = true;
    std::vector<real> gg(static_cast<std::size_t>(K));
    nl::NLNUM(vo, r.b.data(), K, ropt(r_stepsize), gg.data(), r.h.data(), iopt(i_iter) >= 1 ? 3 : 2,
              valid);
    r.have_cov = false;
    if (!valid) {
      print_line(" ...ERROR..THE FUNCTION HAS NO VALUE NEAR THE ESTIMATES: NO NUMERIC HESSIAN");
      set_err(err_invert);
    } else if (invert(r.h, K, " ...NOTE..ATTEMPTING INVERSION OF HESSIAN FOR COVARIANCE MATRIX")) {
      V = r.h;
      r.have_cov = true;
      if (pcov) print_line(" NUMERIC");
    } else {
    }
  }
  if (r.have_cov) {
    r.h = V;
    if (pcov) {
      print_line(" ASYMPTOTIC COVARIANCE MATRIX");
      print_matrix(r, V);
    }
  }
  r.v = V;

  // Sigma.
  // An outside model leaves no residuals: no sigma.
  if (!value_mode && !r.gmm_at_entry && r.md.voskfunc.empty()) {
    if (r.neq == 1) {
      if (r.print && !sw(s_logdens) && !sw(s_density)) {
        print_line("");
        print_line(" MAXIMUM LIKELIHOOD ESTIMATE OF SIGMA-SQUARED =" + ed::G(r.md.sse, 13, 5));
        print_line("");
        print_line(" SUM OF SQUARED ERRORS =" + ed::G(r.md.sse * r.N, 13, 5));
      }
    } else {
      std::vector<real> S = r.md.sigma;
      if (r.md.systems) {
        // The S/N of the current residuals.
        for (int j = 1; j <= r.neq; ++j)
          for (int i = 1; i <= j; ++i) {
            real s = 0;
            for (int t = 0; t < r.N; ++t) s += r.md.resid(i)[t] * r.md.resid(j)[t];
            S[packed_at(i, j)] = s / r.N;
          }
      }
      // The objective weighs by the inverse of S/N; inverting that again
      // gives the SIGMA matrix, and fails where S/N is singular.
      std::vector<real> pre = S;
      int fault = 0;
      const bool have_inverse = PCHINV(pre.data(), r.neq, fault) == 0;
      if (have_inverse && sw(shared_opt::s_dump))
        est::MDUMP(pre, r.neq, est::mdump_plain, {}, " SIGMA MATRIX PREINVERSE");
      bool have_sigma = false;
      if (have_inverse) {
        have_sigma = invert(pre, r.neq, " ...NOTE..ATTEMPTING RE-INVERSION TO GET SIGMA MATRIX");
      } else {
        set_inversion_label(" ...NOTE..ATTEMPTING RE-INVERSION TO GET SIGMA MATRIX");
        INVERR(fault);
        set_err(err_invert);
      }
      if (have_sigma) {
        S = pre;
        if (r.print && sw(s_psigma)) est::MDUMP(S, r.neq, est::mdump_plain, {}, " SIGMA MATRIX");
        if (r.ksigma > 0)
          for (std::size_t q = 0; q < S.size(); ++q)
            data_store::set(r.ksigma, static_cast<std::int64_t>(q) + 1, S[q]);
      }
    }
    set_result(rs_sig2, r.md.sse);
    set_result(rs_k, K);
    if (r.have_cov) {
      real s = 0;
      for (int i = 1; i <= K; ++i)
        for (int j = 1; j <= K; ++j) s += r.g[i - 1] * V[packed_at(i, j)] * r.g[j - 1];
      if (r.print) print_line(" GTRANSPOSE*INVERSE(H)*G  STATISTIC  -  =" + ed::G(s, 13, 5));
    }
  }

  // Coefficient table.
  const bool solve_mode = sw(s_solve) || sw(s_minfunc);
  if (r.print) {
    if (solve_mode) {
      print_line("       COEFFICIENT");
    } else {
      print_line("");
      print_line("          COEFFICIENT STD ERROR   T-RATIO");
      print_line("");
    }
  }
  for (int k = 1; k <= K; ++k) {
    const std::string nm = name_field(r.names[k - 1]);
    if (solve_mode) {
      if (r.print) print_line(nm + ed::G(r.b[k - 1], 12, 5));
    } else if (r.have_cov) {
      const real vkk = V[packed_at(k, k)];
      real se = vkk > 0 ? vk::sqrt(vkk) : 0;
      if (!sw(s_dn) && r.N > K) se *= vk::sqrt(static_cast<real>(r.N) / (r.N - K));
      const real t = se != 0 ? r.b[k - 1] / se : 0;
      if (r.kstd > 0) data_store::set(r.kstd, k, se);
      if (r.ktrat > 0) data_store::set(r.ktrat, k, t);
      if (r.print) print_line(nm + ed::G(r.b[k - 1], 12, 5) + ed::G(se, 12, 5) + ed::G(t, 12, 5));
    } else {
      if (r.kstd > 0) data_store::set(r.kstd, k, XLSCOM.XMISS);
      if (r.ktrat > 0) data_store::set(r.ktrat, k, XLSCOM.XMISS);
      if (r.print)
        print_line(nm + ed::G(r.b[k - 1], 12, 5) + ed::A("N.A.", 12) + ed::A("N.A.", 12));
    }
    if (sw(s_genrvar)) {
      std::int32_t slot = 0;
      NEWVAR(r.names[k - 1], 1, vt_data, 1, 1, slot);
      if (slot > 0 && !on(OCOM.ODONT)) data_store::set(slot, 1, r.b[k - 1]);
    }
  }
}

// Decides after a stage whether another one follows (and prepares it).
bool next_stage(nl_run& r, bool& stop) {
  nl::model_data& md = r.md;
  if (r.gmm.empty() && r.neq == 1) return false;
  bool restored = false;
  if (sw(s_s3sls) && md.systems && r.gmm != r.gmm_saved) {
    r.gmm = r.gmm_saved;
    md.gmm = true;
    md.systems = false;
    restored = true;
  }
  if (md.systems) return false;
  if (r.gmm.empty()) {
    md.systems = true;
    if (r.print) {
      print_line("");
      print_line(" NONLINEAR THREE STAGE LEAST SQUARES ");
    }
  } else {
    md.systems = true;
    if (!est::is_hac_kernel(r.gmm)) {
      // Back from three-stage least squares, which ran on Z'Z: the GMM
      // word's own matrix now, over the moments of every equation (or the
      // GMM= error when the word names no matrix).
      if (restored && !starting_weights(r)) {
        stop = true;
        return false;
      }
      if (r.print && sw(s_pweight)) {
        std::vector<std::int32_t> none;
        est::MDUMP(md.w, md.m(), est::mdump_plain, none, " WEIGHTING MATRIX- INPUT");
      }
      if (!on(OSCOM.OZUL)) return false;
      r.hac_lag = 0;
    } else if (r.print) {
      print_line("");
      print_line(" GENERALIZED METHOD OF MOMENTS USING " + ed::A(r.gmm, 8));
    }
    int L = r.hac_lag;
    if (L == 999) L = est::hac_automatic_lag(r.gmm, r.N);
    if (r.print) print_line(" ...NOTE..USING AUTCOV LAG LENGTH=" + ed::I(L, 4));
    if (r.gmm == "NONE") {
      // The identity again: the stage repeats the first one's criterion.
      starting_weights(r);
    } else if (!r.user_w) {
      md.gmm = true;
      hac_matrix(r, L);
    }
    if (r.print && sw(s_pweight)) {
      std::vector<std::int32_t> none;
      est::MDUMP(md.w, md.m(), est::mdump_plain, none, " WEIGHTING MATRIX");
    }
    if (r.kgmmout > 0)
      for (std::size_t q = 0; q < md.w.size(); ++q)
        data_store::set(r.kgmmout, static_cast<std::int64_t>(q) + 1, md.w[q]);
    if (!invert(md.w, md.m(), " ...NOTE..ATTEMPTING INVERSION OF WEIGHTING MATRIX")) {
      stop = true;
      return false;
    }
    for (real& x : md.w) x /= r.N;
    md.sigma.assign(static_cast<std::size_t>(r.neq) * (r.neq + 1) / 2, 0);
    for (int j = 1; j <= r.neq; ++j) md.sigma[packed_at(j, j)] = 1;
    return true;
  }
  if (r.print && r.gmm_at_entry) {
    print_line("");
    print_line(" GENERALIZED METHOD OF MOMENTS USING 'ESTIMATED SIGMA MATRIX");
    print_line("      AND OPTIMAL WEIGHTING MATRIX=" + ed::A(r.gmm, 8));
  }
  if (sw(shared_opt::s_dump)) {
    std::vector<std::int32_t> none;
    est::MDUMP(md.sigma, r.neq, est::mdump_plain, none, " SIGMA MAT PRE INVERSION");
  }
  if (!invert(md.sigma, r.neq, " ...NOTE..ATTEMPTING INVERSION OF SIGMA MATRIX")) {
    stop = true;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Starting values from COEFFICI lines: pairs of a name and a value. The
// line that ends them is given back to the command loop.
void coefficient_lines(nl_run& r) {
  int count = 0;
  while (INPCOM.IKOD == cmd_coeffici) {
    // The words after the keyword, read from the line itself so that a
    // value keeps all its digits.
    const std::string_view line(VCOM.line, static_cast<std::size_t>(std::max(INPCOM.LENGTH, 0)));
    std::vector<std::string> words;
    std::size_t p = 0;
    bool keyword = true;
    while (p < line.size()) {
      while (p < line.size() && (line[p] == ' ' || line[p] == ',')) ++p;
      const std::size_t q = p;
      while (p < line.size() && line[p] != ' ' && line[p] != ',') ++p;
      if (p == q) break;
      if (!keyword) words.emplace_back(line.substr(q, p - q));
      keyword = false;
    }
    if (words.empty()) {
      // A bare COEFFICI: all K values from the input, after a prompt when
      // the user is at the keyboard.
      if (on(OSCOM.OTALK) && r.print) {
        print_line(" TYPE" + ed::I(r.K, 3) + " COEFFICIENT STARTING VALUES FOR");
        std::string names;
        for (int k = 0; k < r.K; ++k) {
          if (k > 0 && k % 8 == 0) {
            print_line(" " + names);
            names.clear();
          }
          names += ed::A(name8(r.names[k]), 10);
        }
        print_line(" " + names);
      }
      std::vector<char> text(256);
      std::vector<real> values(static_cast<std::size_t>(r.K));
      READIT_values(IOCOM.IN, text.data(), static_cast<int>(text.size()), values.data(), r.K);
      r.values_unread = on(OCOM.OEOF) || on(OCOM.OERR);
      OCOM.OEOF = OCOM.OERR = F_;
      if (!r.values_unread) r.b = values;
      return;
    }
    for (std::size_t w = 0; w + 1 < words.size(); w += 2) {
      std::string nm = words[w];
      for (char& c : nm) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      int found = 0;
      for (int k = 1; k <= r.K && found == 0; ++k)
        if (name8(r.names[k - 1]) == nm.substr(0, std::min<std::size_t>(nm.size(), 24))) found = k;
      real value = 0;
      std::size_t used = 0;
      if (found == 0 || !parse_real(words[w + 1], value, &used) || used != words[w + 1].size()) {
        est::fail(" ...ERROR..SYNTAX ERROR", err_coeffici);
        OCOM.ODONT = F_;
        break;
      }
      r.b[found - 1] = value;
      ++count;
      for (int k = found + 1; k <= r.K && name8(r.names[k - 1]) == name8(r.names[k - 2]); ++k) {
        r.b[k - 1] = value;
        ++count;
      }
    }
    if (count >= r.K) return;
    INPUT();
    if (on(OCOM.OEOF)) return;
  }
  give_back_line();
}

// Under DUMP: the compiled equations and then their derivative codes, one
// step (operation, two operands, result) a line.
void print_model_program(const nl_run& r) {
  print_line("");
  print_line(std::string(15, ' ') + "   EQ  CHART");
  print_line(" OP CODE" + std::string(5, ' ') + "A-VBL." + std::string(5, ' ') + "B-VBL." +
             std::string(8, ' ') + "RESULT");
  auto steps = [](const std::vector<std::int32_t>& code) {
    for (std::size_t i = 0; i + 3 < code.size(); i += 4)
      print_line(ed::I(code[i], 5) + ed::I(code[i + 1], 12) + ed::I(code[i + 2], 12) +
                 ed::I(code[i + 3], 12));
  };
  steps(r.eqcode);
  for (const auto& d : r.code.derivs) steps(d);
}

// The coefficients and their covariance for later commands and the COEF=
// and COV= variables.
void keep_estimates(const nl_run& r) {
  est::keep_coefficients(r.b, r.v);
  if (r.kcoef > 0)
    for (int k = 1; k <= r.K; ++k) data_store::set(r.kcoef, k, r.b[k - 1]);
  if (r.kcov > 0)
    for (std::size_t q = 0; q < r.v.size(); ++q)
      data_store::set(r.kcov, static_cast<std::int64_t>(q) + 1, r.v[q]);
}

// ---------------------------------------------------------------------------
// NLIN1: the estimation of a compiled and loaded model.
void NLIN1(nl_run& r) {
  trace_if("NLIN1");
  nl::model_data& md = r.md;
  const int K = r.K;
  // The GMM word and the HAC settings.
  r.gmm = nopt(n_gmm);
  for (char& c : r.gmm) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int autcov = iopt(i_autcov);
  r.robust0 = autcov >= 0;
  r.hac_lag = std::abs(autcov);
  if (r.gmm == "HETCOV") {
    r.hac_lag = 0;
    r.robust0 = true;
  } else if (r.gmm == "IDENTITY") {
    r.hac_lag = 0;
  }
  r.gmm_saved = r.gmm;
  XLSCOM.ZZ = static_cast<real>(r.N);
  XLSCOM.RHO = XLSCOM.RHO2 = 0;
  md.lscale = static_cast<real>(r.N) / 2;
  md.lconst = md.lscale * (r.neq * VK_R(1.8378770664093478) + r.neq);
  const bool value_mode = sw(s_solve) || sw(s_minfunc) || sw(s_maxfunc);
  if (value_mode && r.N != 1) {
    est::fail(" ...ERROR..SET SAMPLE COMMAND TO USE ONLY ONE OBSERVATION", err_sample);
    return;
  }
  std::string mword = nopt(n_method);
  for (char& c : mword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const char* const methods[] = {"BFGS", "DFP", "GRADX", "GQOPT", "GQDFP"};
  r.method = 0;
  for (int m = 0; m < 5; ++m)
    if (mword == methods[m]) r.method = m + 1;
  if (mword == "SA") r.method = 99;
  if (r.method == 0 && !mword.empty()) {
    print_line(" ...ERROR METHOD=" + ed::A(mword, 8));
    print_line("   NOT VALID FOR NL");
    return;
  }
  md.sigma.assign(static_cast<std::size_t>(r.neq) * (r.neq + 1) / 2, 0);
  if (sw(shared_opt::s_dump)) print_model_program(r);
  if (iopt(i_out) >= 1 && !nl::output_unit_usable(iopt(i_out), K)) return;

  // Starting values: ones (0 for the autoregressive coefficients), an
  // iterate record of IN=, STARTING=, COEFFICI lines.
  r.b.assign(static_cast<std::size_t>(K), 1);
  std::fill(r.b.end() - r.ar_count, r.b.end(), VK_R(0.0));
  if (iopt(i_in) >= 1 && !nl::read_iterate(iopt(i_in), K, r.b.data())) return;
  const std::string start = nopt(n_starting);
  if (!start.empty()) {
    const int slot = NAMLOC(start);
    const int len = data_store::length_of(slot);
    for (int k = 1; k <= std::min(K, len); ++k) r.b[k - 1] = data_store::get(slot, k);
  }
  if (r.coeffici_pending) {
    r.coeffici_pending = false;
    // A line read for more starting values may store a text (a FORMAT line,
    // a definition), which makes a variable in the space laid out for the
    // results above: the values are then not read and nothing is estimated,
    // so that the results never overwrite the new variable.
    const std::int64_t used = ADDCOM.LASADD;
    const std::int32_t count = DATCOM.NVARS;
    coefficient_lines(r);
    if (ADDCOM.LASADD != used || DATCOM.NVARS != count) r.values_unread = true;
    if (r.values_unread) {
      // No estimation without its starting values; said, not silent.
      est::fail(" ...ERROR..THE COEFFICIENT STARTING VALUES COULD NOT BE READ", err_coeffici);
      set_result(rs_llf, XLSCOM.XMAXL);
      return;
    }
  }
  if (r.print) {
    if (!on(OSCOM.OTALK)) print_starting_values(r);
    print_line(ed::I(iopt(i_iter), 10) +
               " MAXIMUM ITERATIONS, CONVERGENCE =" + ed::G(ropt(r_converge), 15, 6));
  }
  if (on(OCOM.ODONT)) return;

  md.systems = false;
  bool stop = false;
  bool failed_start_w = false;
  if (md.instruments > 0) {
    if (sw(s_s3sls) && !r.gmm.empty() && r.neq >= 2) r.gmm.clear();
    md.gmm = !r.gmm.empty();
    if (!starting_weights(r)) return;
    if (r.print && sw(s_pweight)) {
      std::vector<std::int32_t> none;
      est::MDUMP(md.w, md.m(), est::mdump_plain, none, " WEIGHTING MATRIX");
    }
    if (!invert(md.w, md.m(), " ...NOTE..ATTEMPTING INVERSION OF WEIGHTING MATRIX"))
      failed_start_w = true;
  }
  r.gmm_at_entry = !r.gmm.empty();
  if (failed_start_w) {
    // No stage can run: the starting values stand in the table.
    r.v.assign(static_cast<std::size_t>(K) * (K + 1) / 2, 0);
    r.have_cov = false;
    set_result(rs_sig2, md.sse);
    set_result(rs_k, K);
    if (r.print) {
      print_line("");
      print_line("          COEFFICIENT STD ERROR   T-RATIO");
      print_line("");
      for (int k = 1; k <= K; ++k)
        print_line(name_field(r.names[k - 1]) + ed::G(r.b[k - 1], 12, 5) + ed::A("N.A.", 12) +
                   ed::A("N.A.", 12));
    }
    return;
  }
  for (;;) {
    stage(r, stop);
    if (stop) return;
    if (md.instruments == 0) break;
    if (!next_stage(r, stop)) break;
    if (stop) return;
  }
  if (stop) return;
  if (r.print && r.neq >= 2 && !r.gmm.empty()) {
    print_line("");
    print_line(" TEST OF OVERIDENTIFYING RESTRICTIONS J=" + ed::G(r.fvalue, 13, 5) +
               " CHI-SQUARE WITH " + ed::I(md.m() - K, 4) + " D.F.");
  }
  XLSCOM.XMAXL = r.fvalue;
  set_result(rs_llf, r.fvalue);
  if (value_mode) return;
  if (!md.voskfunc.empty()) {
    // An outside model has no residuals for the result printer.
    set_result(rs_k, K);
    keep_estimates(r);
    return;
  }

  // The common printer for each equation.
  const bool lfunc = sw(s_lfunc) || sw(s_logdens) || sw(s_density);
  for (int i = 1; i <= r.neq; ++i) {
    std::vector<real> y(static_cast<std::size_t>(r.N)), e(static_cast<std::size_t>(r.N));
    real sy = 0, sy2 = 0, se2 = 0;
    for (int t = 0; t < r.N; ++t) {
      const real ei = md.resid(i)[t];
      const real yi = lfunc ? ei : (r.dep[i - 1] >= 1 ? md.col(r.dep[i - 1])[t] : ei);
      y[t] = yi;
      e[t] = ei;
      sy += yi;
      sy2 += yi * yi;
      se2 += ei * ei;
    }
    const real zz = static_cast<real>(r.N);
    XLSCOM.RAW = lfunc ? 0 : sy2;
    XLSCOM.SSE = lfunc ? 0 : se2;
    XLSCOM.SST = lfunc ? 0 : sy2 - sy * sy / zz;
    XLSCOM.SEPLOT = vk::sqrt(XLSCOM.SSE / zz);
    XLSCOM.ZZ = zz;
    const real sst = XLSCOM.SST, sse = XLSCOM.SSE;
    // Only the dependent variable has a mean: the coefficients are the
    // model's own, named below.
    std::vector<real> xbar(static_cast<std::size_t>(K) + 1, 0), xvar(xbar);
    xbar[static_cast<std::size_t>(K)] = sy / zz;
    xvar[static_cast<std::size_t>(K)] = sst;
    est::estimation_result res = est::result_of(cmd_nlinear, K,
                                                {.n = zz,
                                                 .df = zz - K,
                                                 .sse = sse,
                                                 .sst = sst,
                                                 .raw = XLSCOM.RAW,
                                                 .seplot = XLSCOM.SEPLOT,
                                                 .llf = r.fvalue,
                                                 .b = r.b,
                                                 .v = r.v,
                                                 .xbar = std::move(xbar),
                                                 .xvar = std::move(xvar),
                                                 .obs = r.rows,
                                                 .y = y,
                                                 .e = e});
    for (int k = 0; k <= K; ++k) est::name_entry(res, est::constant_code(), 0);
    res.names = r.names;
    XLSCOM.XMAXL = r.fvalue;
    for (int k2 : {oc_ut, oc_mulsig, oc_anova, oc_dlag, oc_lm, oc_pcov, oc_pcor}) OLSCOM(k2) = F_;
    // The correlation matrix of the coefficients, once for the model.
    OLSCOM(oc_pcor) = lg(i == 1 && r.have_cov && (sw(s_pcor) || sw(shared_opt::s_max)));
    OLSCOM(oc_probit) = T_;
    OLSCOM(oc_dn) = lg(sw(s_dn));
    if (lfunc) OLSCOM(oc_list) = OLSCOM(oc_rstat) = F_;
    const std::int32_t kstd = ADDCOM.KSTD, ktrat = ADDCOM.KTRAT;
    ADDCOM.KSTD = ADDCOM.KTRAT = 0;  // the table above wrote them
    est::publish(std::move(res));
    ADDCOM.KSTD = kstd;
    ADDCOM.KTRAT = ktrat;
    OLSOUT(est::last_estimation());
    OLSCOM(oc_probit) = F_;
    set_result(rs_sst, sst);
    set_result(rs_zsst, sy2);
    set_result(rs_ssr, sst - sse);
    set_result(rs_zssr, sy2 - sse);
    for (int t = 0; t < r.N; ++t) {
      const int obs = r.rows[static_cast<std::size_t>(t)];
      if (r.kres > 0) data_store::set(r.kres, std::int64_t(i - 1) * LODCOM.MEND + obs, e[t]);
      if (r.kpred > 0 && !lfunc)
        data_store::set(r.kpred, std::int64_t(i - 1) * LODCOM.MEND + obs, y[t] - e[t]);
    }
  }
  // ZMATRIX=: minus the derivatives of the equations, summed, one column a
  // coefficient.
  if (r.kzmat > 0) {
    if (r.numeric && !sw(s_opgcov)) difference_columns(r);
    for (int k = 1; k <= K - r.ar_count; ++k)
      for (int t = 0; t < r.N; ++t) {
        real sum = 0;
        for (int i = 1; i <= r.neq; ++i) sum += md.deriv(k, i)[t];
        data_store::set(
            r.kzmat, std::int64_t(k - 1) * LODCOM.MEND + r.rows[static_cast<std::size_t>(t)], -sum);
      }
  }
  keep_estimates(r);
  XLSCOM.XMAXL = r.fvalue;
  set_result(rs_llf, r.fvalue);
  set_result(rs_sig2, md.sse);
  set_result(rs_k, K);
  INPCOM.LKOD = cmd_nlinear;
}

// The equation count written after the command word (1 when absent).
int equation_count() {
  const std::string_view line(VCOM.line, static_cast<std::size_t>(std::max(INPCOM.LENGTH, 0)));
  std::size_t p = 0;
  while (p < line.size() && line[p] == ' ') ++p;
  while (p < line.size() && line[p] != ' ' && line[p] != '/') ++p;
  while (p < line.size() && line[p] == ' ') ++p;
  int n = 0;
  bool digits = false;
  while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p]))) {
    n = n * 10 + (line[p] - '0');
    digits = true;
    ++p;
    if (n > 100000) break;
  }
  return digits ? n : 1;
}

bool differentiable(const std::vector<std::int32_t>& code) {
  for (std::size_t i = 0; i < code.size(); i += 4)
    if (code[i] > expr::op_end) return false;
  return true;
}

// What NLIN reads before it estimates: the counts the options give, the
// model program and its data.
struct nl_setup {
  bool print = true, ar = false, outside = false;
  bool line_left = false;  // the line after the EQ lines is the current one
  int neq_given = 0, ninst = 0, K = 0, neq = 0, ncols_data = 0;
  expr::program prog;
  std::vector<est::list_ref> cols;
  est::data_matrix dm;
};

// The defaults and the options; the instruments and NCOEF=.
bool nl_options_read(nl_setup& su) {
  for (int s : {rs_r2, rs_sst, rs_ssr, rs_r2op, rs_adr2}) set_result(s, result_na);
  su.neq_given = equation_count();
  const bool print = su.print = on(OCOM.OPUT);

  opt::begin(nl_options);
  set_sw(shared_opt::s_max, on(OSCOM.OMXX));
  set_sw(shared_opt::s_dump, on(OSCOM.ODMMP));
  for (int s : {s_dn, s_s3sls, s_pweight, s_psigma, s_rewind, s_normaliz, shared_opt::s_constant,
                s_conexogs})
    set_sw(s, true);
  iopt(shared_opt::i_beg) = DATCOM.IBEG;
  iopt(shared_opt::i_end) = DATCOM.IEND;
  iopt(i_iter) = 100;
  iopt(i_piter) = print ? 15 : 0;
  iopt(i_autcov) = -999;
  iopt(i_qc) = 1;
  iopt(i_rmaliz) = 1;
  iopt(i_saneps) = 4;
  iopt(i_sans) = 20;
  iopt(i_sant) = 100;
  iopt(i_saiter) = 1000000;
  ropt(r_converge) = VK_R(0.00001);
  ropt(r_stepsize) = -1;  // not given (the preset 0.0001 is shown)
  ropt(r_estfn) = 100;
  ropt(r_delta) = VK_R(0.0001);
  ropt(r_archm) = -999;
  ropt(r_penlambd) = 1;
  ropt(r_penlow) = VK_R(-9e20);
  ropt(r_penhi) = VK_R(9e20);
  ropt(r_satrf) = VK_R(0.85);
  ropt(r_saupfac) = 10;
  ropt(r_salowfac) = -10;
  ropt(r_saconv) = VK_R(1e20);
  if (SCNCOM.NOPS > 0) {
    OPTION(nl_options);
    if (on(OCOM.ODONT)) return false;
  }
  automatic_step = ropt(r_stepsize) == -1;
  if (automatic_step) ropt(r_stepsize) = VK_R(0.0001);
  if (est::name_without_value(nl_options.names.words.data(), nl_options.n_name,
                              " ...ERROR..IN RIGHT HAND SIDE OF OPTION..", err_rhs))
    return false;
  if (sw(s_opgcov) && (sw(s_logdens) || sw(s_density))) {
    est::fail(" ...ERROR..OPGCOV OPTION NOT VALID WITH LOGDEN OR DENSITY OPTION", 0);
    return false;
  }
  // The developer switch ZUL keeps numeric derivatives apart from the
  // matrices built from analytic ones.
  if (sw(s_numeric) && on(OSCOM.OZUL) && given(n_zmatrix)) {
    print_line(" ...WARNING..ZMATRIX= OPTION NOT VALID WITH NUMERIC");
    set_text(OPTCOM.NOPT[n_zmatrix - 1], "");
    for (const int k : {s_opgstart, s_opgcov, s_opglm}) set_sw(k, false);
  }
  if (sw(s_same) && !last_model.present) {
    est::fail(" ...ERROR..SAME OPTION NEEDS PREVIOUS NL OR MLE COMMAND", err_same);
    return false;
  }
  const bool max = sw(shared_opt::s_max);
  copy_print_switches(max, sw(shared_opt::s_dump), sw(s_pcov), sw(s_pcor), sw(s_rstat),
                      sw(shared_opt::s_list));
  OLSCOM(oc_dn) = lg(sw(s_dn));
  if (max) {
    set_sw(s_pcov, true);
    set_sw(s_psigma, true);
  }
  LODCOM.MBEG = iopt(shared_opt::i_beg);
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) return false;
  // BEG + OBS - 1 in 64 bits, an end past the observation numbers held to
  // the largest.
  LODCOM.MEND = iopt(i_obs) > 0
                    ? static_cast<std::int32_t>(std::min<std::int64_t>(
                          std::int64_t(iopt(shared_opt::i_beg)) + iopt(i_obs) - 1, 2147483647))
                    : iopt(shared_opt::i_end);
  if (print)
    print_line(" ...NOTE..SAMPLE RANGE SET TO:" + ed::I(LODCOM.MBEG, 6) + "," +
               ed::I(LODCOM.MEND, 6));
  // Autoregressive errors: CRHO, ACROSS and DRHO ask for them as AUTO does,
  // AUTO with an order of at least 1; a positive ORDER alone as well. The
  // filtered residuals are differentiated numerically.
  const bool ar = su.ar =
      sw(s_auto) || sw(s_across) || sw(s_drho) || iopt(i_crho) > 0 || iopt(i_order) > 0;
  if (ar) {
    iopt(i_order) = std::max<std::int32_t>(iopt(i_order), 1);
    set_sw(s_numeric, true);
  }
  OLSCOM(oc_nof) = lg(ar);
  // The instruments: the list, with the constant under CONEXOGS.
  int& ninst = su.ninst;
  ninst = SCNCOM.NF;
  if (ninst > 0 && sw(s_conexogs)) {
    VLIST(ninst + 1) = est::constant_code();
    VLAG(ninst + 1) = 0;
    ++ninst;
  }
  const int K = su.K = iopt(i_ncoef);
  if (K <= 0) {
    est::fail(" ...ERROR..YOU FORGOT TO SPECIFY NCOEF=", err_ncoef);
    return false;
  }
  if (!nopt(n_starting).empty() && NAMLOC(nopt(n_starting)) <= 0) {
    est::fail(" ...ERROR..START= VARIABLE DOES NOT EXIST", err_start);
    return false;
  }
  // A bounds variable takes the place of its factor.
  if (!nopt(n_salower).empty()) {
    if (NAMLOC(nopt(n_salower)) <= 0) {
      est::fail(" ...ERROR..SALOWER= VARIABLE DOES NOT EXIST", err_start);
      return false;
    }
    if (ropt(r_salowfac) != -10) {
      print_line(" ...WARNING..LOWFAC INCOMPATIBLE WITH SALOWER");
      print_line(" ...WARNING..LOWFAC IGNORED");
    }
  }
  if (!nopt(n_saupper).empty()) {
    if (NAMLOC(nopt(n_saupper)) <= 0) {
      est::fail(" ...ERROR..SAUPPER= VARIABLE DOES NOT EXIST", err_start);
      return false;
    }
    if (ropt(r_saupfac) != 10) {
      print_line(" ...WARNING..UPFAC INCOMPATIBLE WITH SAUPPER");
      print_line(" ...WARNING..UPFAC IGNORED");
    }
  }

  return true;
}

// The EQ lines (or the model of the previous command under SAME), checked
// against NCOEF=.
bool nl_equations(nl_setup& su) {
  int& neq = su.neq;
  int& ninst = su.ninst;
  bool& line_left = su.line_left;
  expr::program& prog = su.prog;
  const int K = su.K;
  // The equations.
  std::string missing_dependent;
  if (sw(s_same)) {
    prog = last_model.prog;
    neq = last_model.neq;
  } else {
    prog.reset(DATCOM.MAXVAR);
    for (int j = 1; j <= ninst; ++j) prog.refs.push_back(VLIST(j));
    for (;;) {
      INPUT();
      if (on(OCOM.OEOF)) break;
      if (INPCOM.IKOD != cmd_eq) {
        line_left = true;
        break;
      }
      OCOM.OGENR = T_;
      const std::size_t code_before = prog.code.size();
      const bool ok = expr::GENR(
          prog, cmd_eq,
          std::string_view(VCOM.line, static_cast<std::size_t>(std::max(INPCOM.LENGTH, 0))),
          SCNCOM.ISTART);
      OCOM.OGENR = F_;
      OCOM.ODONT = F_;
      // An EQ line with nothing after the word compiles to no code: it is
      // no equation (counted, it made one more than the program holds).
      if (ok && prog.code.size() > code_before) ++neq;
      // The left side is the dependent variable: its data must exist (the
      // compiler only numbers the slot a new variable would take).
      if (ok && !prog.new_target.empty() && missing_dependent.empty())
        missing_dependent = prog.new_target;
    }
  }
  if (!missing_dependent.empty()) {
    est::fail(" ...ERROR..VARIABLE " + missing_dependent + " DOES NOT EXIST", err_no_data);
    return false;
  }
  const int nnames = static_cast<int>(prog.params.size());
  // An outside program computes the model: one equation of NCOEF
  // coefficients, named as far as EQ lines name them.
  const bool outside = su.outside = !nopt(n_voskfunc).empty();
  if (outside) {
    neq = 1;
    ninst = 0;
    // NCOEF up to 2147483647 is refused before a name is made for each.
    if (!results_fit(K)) return false;
    prog.params.resize(static_cast<std::size_t>(K));
    for (int k = 1; k <= K; ++k)
      if (prog.params[k - 1].empty()) prog.params[k - 1] = "B" + std::to_string(k);
  }
  // No EQ statement that compiled leaves nothing to estimate.
  if (!outside && (neq < 1 || (su.neq_given > 1 && su.neq_given != neq) || nnames != K)) {
    std::string line = " ...ERROR..CONFLICT.." + ed::I(neq, 3) + " EQ STATEMENTS AND" +
                       ed::I(nnames, 3) + " COEFFICIENTS FOUND";
    print_line(line);
    std::string names;
    for (int k = 0; k < nnames; ++k) {
      if (k > 0 && k % 7 == 0) {
        print_line(" " + names);
        names.clear();
      }
      names += ed::A(prog.params[k], 10);
    }
    if (!names.empty()) print_line(" " + names);
    OCOM.ODONT = T_;
    return false;
  }
  return true;
}

// The autoregressive coefficients, the equations' own programs and their
// derivatives.
bool nl_compile(nl_setup& su, nl_run& r) {
  const bool print = su.print, outside = su.outside;
  const int neq = su.neq, ninst = su.ninst, K = su.K;
  expr::program& prog = su.prog;
  // The autoregressive coefficients follow the model's own, all named RHO:
  // full matrices (ACROSS), one set per equation (DRHO), one common set, or
  // with CRHO two sets, the first for the first CRHO equations and the
  // second for the others.
  if (su.ar) {
    const int order = iopt(i_order), crho = iopt(i_crho);
    r.ar_order = order;
    // Counted in 64 bits: ORDER= may be as large as an option holds.
    std::int64_t ar_count = 0;
    if (crho > 0) {
      if (crho >= neq) {
        est::fail(" ...ERROR..CRHO= MUST BE BELOW THE NUMBER OF EQUATIONS", err_crho);
        return false;
      }
      ar_count = 2 * std::int64_t(order);
      r.ar_structure = crho + 3;
    } else if (sw(s_across)) {
      ar_count = std::int64_t(order) * neq * neq;
      r.ar_structure = 1;
    } else if (sw(s_drho)) {
      ar_count = std::int64_t(order) * neq;
      r.ar_structure = 2;
    } else {
      ar_count = order;
      r.ar_structure = 3;
    }
    // Refused before a name is made for each coefficient.
    if (!results_fit(K + ar_count)) return false;
    r.ar_count = static_cast<int>(ar_count);
  }
  r.K = K + r.ar_count;
  r.neq = neq;
  r.names = prog.params;
  r.names.resize(static_cast<std::size_t>(r.K), "RHO");
  r.code.n = prog.n;
  r.code.values = prog.v;
  // Split the program into its equations.
  {
    std::vector<std::int32_t> cur;
    for (std::size_t i = 0; i + 3 < prog.code.size(); i += 4) {
      cur.insert(cur.end(), prog.code.begin() + static_cast<std::ptrdiff_t>(i),
                 prog.code.begin() + static_cast<std::ptrdiff_t>(i + 4));
      if (prog.code[i] == expr::op_end) {
        const int d = prog.code[i + 2];
        r.dep.push_back(d >= 1 && d <= prog.ref_count() ? d : 0);
        r.code.equations.push_back(cur);
        cur.clear();
      }
    }
  }
  r.eqcode = prog.code;
  r.numeric = sw(s_numeric) || !differentiable(prog.code);
  const int ncols_data = su.ncols_data = outside ? 0 : prog.ref_count();
  if (print) {
    print_line(ed::I(ncols_data, 5) + " VARIABLES IN" + ed::I(neq, 3) + " EQUATIONS WITH" +
               ed::I(K, 4) + " COEFFICIENTS");
    if (r.ar_count > 0) print_line(" WITH" + ed::I(r.ar_count, 4) + " AUTOREGRESSIVE COEFFICIENTS");
    const std::string gmmw = nopt(n_gmm);
    if (ninst > 0 && gmmw.empty()) {
      print_line(" NONLINEAR TWO-STAGE LEAST SQUARES: USING" + ed::I(ninst, 4) +
                 " INSTRUMENTAL EXOGENOUS VARIABLES");
    } else if (ninst > 0) {
      print_line(" GENERALIZED METHOD OF MOMENTS ESTIMATION:");
      print_line(" USING" + ed::I(ninst, 4) +
                 " INSTRUMENTAL VARIABLES AND WEIGHT MATRIX=" + ed::A(gmmw, 8));
    } else if (!gmmw.empty()) {
      est::fail(" ...ERROR..GMM= OPTION REQUIRES LIST OF INSTRUMENTS", 0);
      return false;
    }
    if (r.numeric) print_line(" ..ALGORITHM USES NUMERIC DERIVATIVES");
  }
  if (!r.numeric && prog.highest_temp + 7 >= (16 * prog.n) / 10) {
    // No room for the temporaries of the derivative code.
    est::fail(" ...ERROR..INSUFFICIENT SPACE FOR THE DERIVATIVES..USE SIZE COMMAND", err_space);
    return false;
  }
  if (!r.numeric && !outside) {
    // The code goes above the variables, after the value table and the
    // instrument area, counted in integers; the derivatives take what the
    // equations and a margin leave.
    constexpr std::int64_t ints_per_word = static_cast<std::int64_t>(sizeof(real)) / 4;
    std::int64_t code_len = 0;
    for (const auto& eq : r.code.equations) code_len += static_cast<std::int64_t>(eq.size());
    const std::int64_t code_start = ADDCOM.LASADD + 2 * prog.n + 1 + 2 * ninst;
    std::int64_t free_ints = ints_per_word * (ADDCOM.MAXADD - code_start) - 2 * code_len - 100;
    const auto no_room = [] {
      est::fail(" ...ERROR..CALCULATION OF MEMORY REQUIREMENT NOT POSSIBLE", 0);
      return false;
    };
    if (ADDCOM.MAXADD < code_start || free_ints <= 0) return no_room();
    const bool listing = on(OSCOM.ODMMP);
    std::int64_t last_len = 0;
    r.code.derivs.resize(static_cast<std::size_t>(K) * neq);
    for (int k = 1; k <= K; ++k)
      for (int i = 1; i <= neq; ++i) {
        const auto& eq = r.code.equations[static_cast<std::size_t>(i - 1)];
        std::int64_t eq_at = 1;
        for (int q = 1; q < i; ++q)
          eq_at +=
              static_cast<std::int64_t>(r.code.equations[static_cast<std::size_t>(q - 1)].size());
        if (listing)
          print_line(ed::I(eq_at, 7) + ed::I(code_len, 7) + ed::I(code_len + 1, 7) +
                     ed::I(static_cast<std::int64_t>(eq.size()), 7) + ed::I(last_len, 7) +
                     ed::I(k, 7) + ed::I(code_len + free_ints, 7));
        expr::derivative_request dq;
        dq.source = eq.data();
        dq.source_len = static_cast<int>(eq.size());
        dq.var = prog.param_slot(k);
        dq.n = prog.n;
        dq.highest_temp = prog.highest_temp;
        dq.command = cmd_nlinear;
        int end = 0;
        auto& d = r.code.derivs[static_cast<std::size_t>((k - 1) * neq + i - 1)];
        expr::GENRDF(dq, d, end);
        last_len = static_cast<std::int64_t>(d.size());
        code_len += last_len;
        free_ints -= last_len;
        if (free_ints < 0) return no_room();
        if (listing) {
          // A long derivative is cut to what the output buffer holds.
          constexpr std::size_t shown_when_cut = 220;
          const std::size_t lines = (d.size() + 3) / 4;
          std::size_t shown = d.size();
          if (lines > static_cast<std::size_t>(IOCOM.MAXV6)) {
            print_line(" ..SHORTENED LISTING");
            shown = shown_when_cut;
          }
          for (std::size_t q = 0; q < shown; q += 4) {
            std::string line;
            for (std::size_t u = q; u < std::min(shown, q + 4); ++u) line += ed::I(d[u], 10);
            print_line(line);
          }
        }
      }
  }
  last_model.present = true;
  last_model.prog = prog;
  last_model.neq = neq;
  if (ropt(r_converge) <= 0 || ropt(r_saconv) <= 0) {
    est::fail(" ...ERROR..CONVERGENCE SET TO ZERO", err_converge);
    return false;
  }
  if (sw(s_loglog) || sw(s_loglin) || sw(s_linlog)) {
    est::fail(" ...ERROR..LOGLOG, LOGLIN, LINLOG OPTIONS NOT AVAILABLE", err_loglog);
    return false;
  }

  return true;
}

// The rows of the data, the output variables and the data matrix.
bool nl_load(nl_setup& su, nl_run& r) {
  const bool print = su.print;
  const int neq = su.neq, ninst = su.ninst, K = su.K, ncols_data = su.ncols_data, KT = r.K;
  const expr::program& prog = su.prog;
  std::vector<est::list_ref>& cols = su.cols;
  est::data_matrix& dm = su.dm;
  // The data: the instruments and the variables the equations use.
  for (int j = 1; j <= ncols_data; ++j) {
    const std::int64_t ref = prog.refs[static_cast<std::size_t>(j)];
    if (expr::is_column_ref(ref) || ref < 0) {
      est::fail(" ...ERROR..ONLY WHOLE SERIES CAN BE USED IN EQ STATEMENTS", err_no_data);
      return false;
    }
    VLIST(j) = static_cast<std::int32_t>(ref);
    VLAG(j) = 0;
  }
  SCNCOM.NF = ncols_data;
  // The range is checked against the data whatever line follows the EQ
  // lines, whose command code is the current one: after another NLINEAR the
  // check would be passed over, and the rows beyond the data estimated on.
  const int next_code = INPCOM.IKOD;
  INPCOM.IKOD = cmd_eq;
  const bool listed = est::checked_list(ncols_data, 0, err_no_data, cols);
  INPCOM.IKOD = next_code;
  if (!listed) return false;
  // Without data series nothing bounds the rows but the sample range
  // (SAMPLE 1 1000000000): the model data of every row must fit in the
  // work array before the rows are listed.
  if (ncols_data == 0) {
    const std::int64_t range = std::max<std::int64_t>(0, LODCOM.MEND - LODCOM.MBEG + 1);
    const std::int64_t per_row = std::max<std::int64_t>(1, std::int64_t(neq) * (2 + KT));
    const std::int64_t free_words = ADDCOM.MAXADD - ADDCOM.LASADD;
    if (range > free_words / per_row) {
      const std::int64_t cap = std::numeric_limits<std::int64_t>::max();
      ADDCOM.NEED = range > (cap - ADDCOM.LASADD) / per_row ? cap : ADDCOM.LASADD + range * per_row;
      NOCORE();
      return false;
    }
  }
  r.rows = est::rows_in_use(cols, LODCOM.MBEG, LODCOM.MEND).obs;
  r.N = static_cast<int>(r.rows.size());
  LODCOM.NOB = r.N;
  // Least squares with more coefficients than observations has no
  // estimate to report (a function minimised or a likelihood is the
  // user's own).
  if (!sw(s_logdens) && !sw(s_density) && !sw(s_minfunc) && !sw(s_maxfunc) && !sw(s_solve) &&
      static_cast<std::int64_t>(r.N) * neq < KT) {
    est::fail(" ...ERROR.." + ed::I(r.N, 5) + " OBSERVATIONS IS NOT ENOUGH FOR ESTIMATION",
              err_few);
    return false;
  }
  GENCOM.NPARM = KT;
  GENCOM.NR = 0;
  if (iopt(i_saiter) < 1000) {
    est::fail(" ... ERROR.. SAITER TOO SMALL MUST BE AT LEAST 1000", err_saiter);
    return false;
  }
  // Output variables.
  OCOM.ONVAR = T_;
  const std::int64_t mend = LODCOM.MEND;
  if (!sw(s_logdens) && !sw(s_density))
    r.kpred = est::make_output(shared_opt::n_predict, vt_matrix, mend * neq, neq);
  r.kres = est::make_output(shared_opt::n_resid, vt_matrix, mend * neq, neq);
  r.kcoef = est::make_output(shared_opt::n_coef, vt_matrix, KT, 1);
  r.kcov = est::make_output(shared_opt::n_cov, vt_symmetric, std::int64_t(KT) * (KT + 1) / 2, KT);
  r.ktrat = est::make_output(shared_opt::n_tratio, vt_matrix, KT, 1);
  r.kstd = est::make_output(shared_opt::n_stderr, vt_matrix, KT, 1);
  // STDERR2= takes the standard errors in STDERR='s place; both are made.
  const std::int32_t kstd2 = est::make_output(n_stderr2, vt_matrix, KT, 1);
  if (kstd2 > 0) r.kstd = kstd2;
  r.ksigma = est::make_output(n_sigma, vt_symmetric, std::int64_t(neq) * (neq + 1) / 2, neq);
  r.kzmat = est::make_output(n_zmatrix, vt_matrix, mend * K, K);
  const int M = nopt(n_gmm).empty() ? ninst : ninst * neq;
  r.kgmmout = est::make_output(n_gmmout, vt_symmetric, std::int64_t(M) * (M + 1) / 2, M);
  if (on(OCOM.ODONT)) {
    return false;
  }
  ADDCOM.KSTD = r.kstd;
  ADDCOM.KTRAT = r.ktrat;
  ADDCOM.KPRED = ADDCOM.KRES = 0;
  std::int64_t pos = ADDCOM.LASADD + 1;
  ADDCOM.KCOEF = pos;
  pos += KT;
  ADDCOM.KCOV = pos;
  pos += std::int64_t(KT) * (KT + 1) / 2;
  est::results_placed();
  ADDCOM.KTEST = pos;
  ADDCOM.NEED = ADDCOM.LASADD + 1 + results_words(KT);
  if (ADDCOM.NEED >= ADDCOM.MAXADD) {
    NOCORE();
    return false;
  }
  if (print) print_line(" " + ed::I(r.N, 10) + " OBSERVATIONS");
  if (!dm.LOADTT(cols, r.rows, 0)) {
    return false;
  }
  PARMSG();
  INPCOM.LKOD = cmd_nlinear;

  return true;
}

// The model data of the run and the record of the fitted model.
void nl_model_data(nl_setup& su, nl_run& r) {
  const int neq = su.neq, ninst = su.ninst, ncols_data = su.ncols_data, KT = r.K;
  const bool outside = su.outside, line_left = su.line_left;
  nl::model_data& md = r.md;
  md.code = &r.code;
  md.k = KT;
  md.neq = neq;
  md.c = ncols_data;
  md.nobs = r.N;
  md.instruments = ninst;
  md.solve = sw(s_solve);
  md.minfunc = sw(s_minfunc);
  md.maxfunc = sw(s_maxfunc);
  md.logdens = sw(s_logdens);
  md.density = sw(s_density);
  md.warn = on(OSCOM.OWARN);
  if (outside) {
    md.voskfunc = nopt(n_voskfunc);
    md.voskuser = nopt(n_voskuser);
    // Values that come back through the exchange file carry its digits
    // only: steps from the engine's precision would difference noise.
    automatic_step = false;
  }
  md.ar_copy = r.ar_count > 0 ? neq : 0;
  md.x.assign(static_cast<std::size_t>(r.N) * (ncols_data + neq + md.ar_copy + KT * neq), 0);
  su.dm.for_each_block([&](est::data_matrix& blk, std::int64_t first, std::int64_t n) {
    for (int j = 1; j <= ncols_data; ++j)
      for (std::int64_t t = 0; t < n; ++t) md.col(j)[first - 1 + t] = blk.at(t + 1, j);
  });
  if (!line_left) INPCOM.IKOD = 0;
  // The line after the EQ lines belongs to the command loop unless it holds
  // starting values.
  r.coeffici_pending = line_left && INPCOM.IKOD == cmd_coeffici;
  if (line_left && !r.coeffici_pending) give_back_line();
  {
    fitted_model& fm = fitted;
    fm = {};
    fm.code = r.code;
    for (int j = 1; j <= ncols_data; ++j) fm.refs.push_back(VLIST(j));
    fm.k = KT;
    fm.neq = neq;
    fm.dependent = r.dep.empty() ? 0 : r.dep.back();
    if (outside)
      fm.why = "AN OUTSIDE PROGRAM COMPUTES THE MODEL";
    else if (md.solve || md.minfunc || md.maxfunc || md.logdens || md.density)
      fm.why = "THE MODEL IS A FUNCTION, NOT AN EQUATION";
    else if (fm.dependent < 1)
      fm.why = "THE EQUATION HAS NO DEPENDENT VARIABLE";
  }
}

}  // namespace

void NLIN() {
  trace_if("NLIN");
  {
    std::int32_t ms = 0, cpu = 0;
    real t = 0;
    ELAPSE(0, 0, ms, cpu, t);
  }
  nl_setup su;
  if (!nl_options_read(su)) return;
  nl_run r;
  r.print = su.print;
  if (!nl_equations(su) || !nl_compile(su, r) || !nl_load(su, r)) {
    if (su.line_left) give_back_line();
    return;
  }
  nl_model_data(su, r);
  NLIN1(r);
  if (r.coeffici_pending) give_back_line();
}

namespace nl {

bool last_equations(std::vector<std::int32_t>& refs, int& dependent_column, std::string& why) {
  const fitted_model& fm = fitted;
  why = fm.refs.empty() && fm.why.empty() ? "NO NLINEAR MODEL WAS ESTIMATED" : fm.why;
  if (!why.empty()) return false;
  refs = fm.refs;
  dependent_column = fm.dependent;
  return true;
}

bool predict_equations(const std::vector<real>& data, int nobs, const std::vector<real>& b,
                       std::vector<real>& fit, std::vector<real>& grad) {
  const fitted_model& fm = fitted;
  const int c = static_cast<int>(fm.refs.size()), K = fm.k, neq = fm.neq;
  model_data md;
  md.code = &fm.code;
  md.k = K;
  md.neq = neq;
  md.c = c;
  md.nobs = nobs;
  md.warn = on(OSCOM.OWARN);
  md.x.assign(static_cast<std::size_t>(nobs) * (c + neq + K * neq), 0);
  std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(nobs) * c, md.x.begin());
  std::vector<real> bk(b.begin(), b.begin() + std::min<std::ptrdiff_t>(K, std::ssize(b)));
  bk.resize(static_cast<std::size_t>(K), 0);
  // The fitted value is the dependent variable less the residual; its
  // derivative the residual's, negated.
  auto fitted_values = [&](const std::vector<real>& at, std::vector<real>& f) {
    if (!run_equations(md, at.data())) return false;
    f.resize(static_cast<std::size_t>(nobs));
    for (int t = 0; t < nobs; ++t) f[t] = md.col(fm.dependent)[t] - md.resid(neq)[t];
    return true;
  };
  grad.assign(static_cast<std::size_t>(nobs) * K, 0);
  if (static_cast<int>(fm.code.derivs.size()) == K * neq) {
    if (!run_equations_and_derivatives(md, bk.data())) return false;
    fit.resize(static_cast<std::size_t>(nobs));
    for (int t = 0; t < nobs; ++t) fit[t] = md.col(fm.dependent)[t] - md.resid(neq)[t];
    for (int k = 1; k <= K; ++k)
      for (int t = 0; t < nobs; ++t)
        grad[static_cast<std::size_t>(k - 1) * nobs + t] = -md.deriv(k, neq)[t];
    return true;
  }
  if (!fitted_values(bk, fit)) return false;
  // Without derivative codes: central differences, steps the cube root of
  // the engine's precision relative to each coefficient.
  const real h0 = vk::cbrt(machine().epsilon);
  std::vector<real> up, down;
  for (int k = 0; k < K; ++k) {
    const real h = h0 * std::max(vk::fabs(bk[k]), VK_R(1.0));
    std::vector<real> bp = bk, bm = bk;
    bp[k] += h;
    bm[k] -= h;
    if (!fitted_values(bp, up) || !fitted_values(bm, down)) continue;
    for (int t = 0; t < nobs; ++t)
      grad[static_cast<std::size_t>(k) * nobs + t] = (up[t] - down[t]) / (2 * h);
  }
  return true;
}

}  // namespace nl

}  // namespace vk

// 2SLS, INSTRUME and SYSTEM: the equations of a system collected from the
// command (and, for SYSTEM, from the lines after it), then one estimator for
// all four models. Moments of the distinct variables about their means are
// formed once; the equation variables are projected on the exogenous ones
// when there are any; a first pass estimates each equation alone; further
// passes weight the stacked system with the inverse of the equations' error
// covariance (Sigma). Without exogenous variables this is the multivariate
// regression (seemingly unrelated regressions), with them three-stage least
// squares; one equation with instruments is two-stage least squares.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/commands/nonlin/iterate_records.hpp"
#include "engine/commands/systems/systems.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/dataio/sample_check.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/least_squares_core.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/report/fit_report.hpp"
#include "engine/estimation/result_filler.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/estimation/test_statistics.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/command_lines.hpp"
#include "engine/session/options.hpp"
#include "engine/session/scan_results.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

constexpr option_table<26, 6, 5, 12> sys_options{
    {{"MAX",   "CONSTANT", "DUMP",   "LIST", "RSTAT",    "PCOV",     "PCOR", "FM",       "IR",
      "DROP",  "AUTO",     "ANOVA",  "DN",   "FULL",     "GF",       "II",   "RESTRICT", "RM",
      "*FIML", "SIMULATE", "ADDLAG", "LM",   "CONEXOGS", "*HAUSMAN", "DLAG", "PSIGMA"}},
    {{"BEG", "END", "ITER", "IN", "OUT", "PITER"}},
    {{"CONV", "RHO", "RHOMIN", "RHOMAX", "RHOINC"}},
    {{"PREDICT", "RESID", "COEFFICI", "COVARIAN", "SIGMA", "COEFMATR", "STDERR", "TRATIO", "IDVAR",
      "XXXX", "XXXX", "XXXX"}}};
using shared_opt = est::shared_options<sys_options>;
constexpr int s_rstat = sys_options.switches.position("RSTAT"),
              s_pcov = sys_options.switches.position("PCOV"),
              s_pcor = sys_options.switches.position("PCOR"),
              s_fm = sys_options.switches.position("FM"),
              s_ir = sys_options.switches.position("IR"),
              s_drop = sys_options.switches.position("DROP"),
              s_auto = sys_options.switches.position("AUTO"),
              s_anova = sys_options.switches.position("ANOVA"),
              s_dn = sys_options.switches.position("DN"),
              s_full = sys_options.switches.position("FULL"),
              s_gf = sys_options.switches.position("GF"),
              s_restrict = sys_options.switches.position("RESTRICT"),
              s_rm = sys_options.switches.position("RM"),
              s_simulate = sys_options.switches.position("SIMULATE"),
              s_addlag = sys_options.switches.position("ADDLAG"),
              s_lm = sys_options.switches.position("LM"),
              s_conexogs = sys_options.switches.position("CONEXOGS"),
              s_dlag = sys_options.switches.position("DLAG"),
              s_psigma = sys_options.switches.position("PSIGMA");
constexpr int i_iter = sys_options.integers.position("ITER"),
              i_in = sys_options.integers.position("IN"),
              i_out = sys_options.integers.position("OUT"),
              i_piter = sys_options.integers.position("PITER");
constexpr int r_conv = sys_options.reals.position("CONV"),
              r_rho = sys_options.reals.position("RHO");
constexpr int n_coef = sys_options.names.position("COEFFICI"),
              n_covar = sys_options.names.position("COVARIAN"),
              n_sigma = sys_options.names.position("SIGMA"),
              n_coefmatr = sys_options.names.position("COEFMATR");

constexpr int err_rhs = 50010, err_no_m = 50011, err_line = 50012, err_unit = 50013,
              err_underid = 50015, err_sigma = 50016, err_system = 50017, err_exog_const = 50018,
              err_exog_inv = 50019, err_no_data = 50014, err_state = 50020;

using namespace est::controller_names;

// A list entry: its code and lag word.
struct entry {
  std::int32_t code = 0, lag = 0;
  bool operator==(const entry&) const = default;
};

struct equation {
  entry dep;
  std::vector<entry> rhs;
};

// Values, six or five to a line.
void value_lines(const std::vector<real>& x, int per, int w, int d, const std::string& lead) {
  std::string line = lead;
  for (std::size_t j = 0; j < x.size(); ++j) {
    line += ed::G(x[j], w, d);
    if ((j + 1) % per == 0 || j + 1 == x.size()) {
      print_line(line);
      line = lead;
    }
  }
}

// The packed symmetric matrix a of order n printed as its lower triangle.
void packed_lines(const std::string& title, const std::vector<real>& a, int n) {
  print_line("");
  print_line(title);
  for (int i = 1; i <= n; ++i) {
    std::vector<real> row;
    for (int j = 1; j <= i; ++j) row.push_back(a[packed_at(j, i)]);
    value_lines(row, 6, 13, 5, " ");
  }
}

// The leading integer after the command word of the current line (SYSTEM's
// number of equations); 0 when there is none.
int leading_count() {
  const std::string line(VCOM.line, static_cast<std::size_t>(std::max(INPCOM.LENGTH, 0)));
  std::size_t p = line.find_first_not_of(" =?");
  if (p == std::string::npos) return 0;
  p = line.find(' ', p);
  if (p == std::string::npos) return 0;
  p = line.find_first_not_of(' ', p);
  if (p == std::string::npos || line[p] < '0' || line[p] > '9') return 0;
  int m = 0;
  while (p < line.size() && line[p] >= '0' && line[p] <= '9' && m < 100000)
    m = m * 10 + (line[p++] - '0');
  if (p < line.size() && line[p] != ' ' && line[p] != '/') return 0;
  return m;
}

// The estimator's inputs, as the controller settles them.
struct system_input {
  int cmd = 0;
  bool single = false;  // 2SLS or INSTRUME
  std::vector<equation> eqs;
  std::vector<entry> exog;
  int n_endog = -1;    // from an ENDOGENO line, -1 without one
  int added_lags = 0;  // lagged instruments added by ADDLAG
  // RESTRICT: the restrictions on the stacked coefficients, read with the
  // coefficients at 0 (their values there are the constants).
  bool restricted = false;
  restriction_set rs;
};

class system_estimator {
 public:
  explicit system_estimator(system_input in) : in_(std::move(in)) {}
  void run(std::int32_t kpred, std::int32_t kres, std::int32_t ksig, std::int32_t kcoefv,
           std::int32_t kcovv, std::int32_t kcmat, std::int32_t kstd, std::int32_t ktrat);

 private:
  system_input in_;
  int M = 0, E = 0, KR = 0, KT = 0, NV = 0, N = 0;
  bool cons = true, conexogs = true;
  std::vector<entry> distinct;
  std::vector<int> col;       // KT equation variables: their distinct column (0-based)
  std::vector<int> eq_of;     // KR coefficients: their equation (0-based)
  std::vector<int> ecol;      // E exogenous variables: their distinct column
  std::vector<real> mean, S;  // means and the NV x NV moment matrix (full)
  std::vector<int> first;     // position of each equation's first coefficient (0-based)

  real Sm(int a, int b) const { return S[static_cast<std::size_t>(a) * NV + b]; }
  // Residual cross product of equations i and j at the coefficients b.
  real cross(int i, int j, const std::vector<real>& b) const;
  // The restrictions imposed on b and its covariance: the values are the
  // constants plus R b. False after a failure (message, flag, $ERR).
  bool impose(std::vector<real>& b, std::vector<real>& cov) const;
  // SIMULATE: the model solved observation by observation.
  void simulate(est::data_matrix& dm, const std::vector<real>& b, const std::vector<real>& a0,
                real conv) const;

  // The run, step by step (each returns false when the command ends).
  void list_variables();
  bool load_sample();
  void print_headings() const;
  bool load_moments();
  bool equation_block();
  void start_passes();
  bool ar1_passes();
  bool open_state();
  bool read_state(bool& resume);
  bool passes(bool resume);
  void finish_covariance();
  void print_summary() const;
  void publish(std::int32_t kpred, std::int32_t kres, std::int32_t ksig, std::int32_t kcoefv,
               std::int32_t kcovv, std::int32_t kcmat, std::int32_t kstd, std::int32_t ktrat);
  // The element (a, c) of the equation-variable block.
  real& Bm(int a, int c) { return B[static_cast<std::size_t>(a) * KT + c]; }
  real Bm(int a, int c) const { return B[static_cast<std::size_t>(a) * KT + c]; }
  // The stacked system matrix a (packed) and right-hand side r under the
  // weights w (packed M x M).
  void system_matrix(const std::vector<real>& w, std::vector<real>& a, std::vector<real>& r) const;
  std::vector<rt::item> state_items();
  void state_failure(int unit) const;
  void write_state();

  // Settings and data of the run.
  bool print = false, system = false, exog = false, sur = false, autoreg = false, dump = false;
  int n_endog = 0, c0 = 0, iter = 0, piter = 0;
  real conv = 0;
  std::vector<est::list_ref> cols;
  std::vector<int> rows;
  est::data_matrix dm;
  std::vector<real> dev;  // the variables' sums of squares about their means
  std::vector<real> P;    // plain moments used for the residuals (full)
  std::vector<real> B;    // the equation-variable block (KT x KT)
  // The passes: sinv the weights of the last solve, wsigma their inverse.
  std::size_t npk = 0, mpk = 0;
  std::vector<real> sinv, sigma, wsigma, A, b, bprev, cov;
  int count = 0, q = 0;
  real logdiag = 0, logdet = 0, rho = 0, df = 0, llf = 0;
  bool have_logdet = false;
  bool scaled = false;  // the covariance already carries its divisor
  // The estimation state of the IN and OUT units.
  int in_unit = 0, out_unit = 0, SR = 0;
  std::size_t ktp = 0, nvp = 0;
  std::vector<real> st_cmat, st_sigma, st_cov, st_block, st_b, st_mom;
  std::int32_t st_count = 0;
};

bool system_estimator::impose(std::vector<real>& b, std::vector<real>& cov) const {
  restriction_set r = in_.rs;
  for (int i = 0; i < r.q(); ++i)
    for (int k = 0; k < KR; ++k)
      r.c[static_cast<std::size_t>(i)] +=
          r.rows[static_cast<std::size_t>(i) * KR + k] * b[static_cast<std::size_t>(k)];
  if (TESTH(testh_impose, r, cov, b, true)) return true;
  set_err(err_system);
  OCOM.ODONT = T_;
  return false;
}

// Passes over the equations of one observation stop at this count when the
// fitted values have not settled; the last values stand.
constexpr int simulation_passes = 100;

void system_estimator::simulate(est::data_matrix& dm, const std::vector<real>& b,
                                const std::vector<real>& a0, real conv) const {
  print_line(std::string(on(OSCOM.OCC) ? "1" : " ") + "DANGEROUS SIMULATION OF MODEL");
  std::vector<real> x(static_cast<std::size_t>(NV)), yhat(static_cast<std::size_t>(M));
  dm.for_each_block([&](est::data_matrix& blk, std::int64_t row0, std::int64_t n) {
    for (std::int64_t t = 1; t <= n; ++t) {
      for (int j = 0; j < NV; ++j) x[j] = blk.at(t, j + 1);
      const int ob = static_cast<int>(row0 + t - 1);
      bool settled = false;
      int pass = 0;
      while (!settled && pass < simulation_passes) {
        ++pass;
        settled = true;
        real diff = 0;
        for (int i = 0; i < M; ++i) {
          const int ki = static_cast<int>(in_.eqs[i].rhs.size());
          real f = a0[static_cast<std::size_t>(i)];
          for (int a = 0; a < ki; ++a)
            f += b[static_cast<std::size_t>(first[i] + a)] * x[col[first[i] + a]];
          const int yc = col[KR + i];
          const real change = fabs(f - x[yc]);
          diff += change;
          if (change > conv) settled = false;
          x[yc] = f;
          yhat[i] = f;
        }
        print_line(" OB=" + ed::I(ob, 5) + " IT= " + ed::I(pass, 5) +
                   " DIFF=" + ed::G(diff, 13, 5) + " YHAT=" + ed::G(yhat[M - 1], 13, 5));
      }
      if (!settled)
        print_line(" ...WARNING..SIMULATION NOT SETTLED AFTER" + ed::I(simulation_passes, 5) +
                   " PASSES");
      value_lines(yhat, 8, 13, 5, "");
    }
  });
}

real system_estimator::cross(int i, int j, const std::vector<real>& b) const {
  const int yi = col[static_cast<std::size_t>(KR + i)], yj = col[static_cast<std::size_t>(KR + j)];
  real s = Sm(yi, yj);
  const int ki = static_cast<int>(in_.eqs[i].rhs.size()),
            kj = static_cast<int>(in_.eqs[j].rhs.size());
  for (int a = 0; a < ki; ++a) {
    const int ca = col[static_cast<std::size_t>(first[i] + a)];
    const real ba = b[static_cast<std::size_t>(first[i] + a)];
    s -= ba * Sm(ca, yj);
    for (int c = 0; c < kj; ++c)
      s += ba * b[static_cast<std::size_t>(first[j] + c)] *
           Sm(ca, col[static_cast<std::size_t>(first[j] + c)]);
  }
  for (int c = 0; c < kj; ++c)
    s -= b[static_cast<std::size_t>(first[j] + c)] *
         Sm(yi, col[static_cast<std::size_t>(first[j] + c)]);
  return s;
}

void system_estimator::run(std::int32_t kpred, std::int32_t kres, std::int32_t ksig,
                           std::int32_t kcoefv, std::int32_t kcovv, std::int32_t kcmat,
                           std::int32_t kstd, std::int32_t ktrat) {
  list_variables();
  if (!load_sample()) return;
  print_headings();
  if (!load_moments() || !equation_block()) return;
  start_passes();
  bool resume = false;
  if (!ar1_passes() || !open_state() || !read_state(resume) || !passes(resume)) return;
  finish_covariance();
  print_summary();
  publish(kpred, kres, ksig, kcoefv, kcovv, kcmat, kstd, ktrat);
}

// The distinct variables of the equations and the system's sizes.
void system_estimator::list_variables() {
  print = on(OCOM.OPUT);
  system = !in_.single;
  conexogs = sw(s_conexogs);
  cons = sw(shared_opt::s_constant) && conexogs;
  M = static_cast<int>(in_.eqs.size());
  E = static_cast<int>(in_.exog.size());
  exog = E > 0;
  sur = !exog;
  // Distinct variables in order of first appearance: right-hand sides, the
  // dependent variables, the exogenous variables.
  std::vector<entry> combined;
  for (const auto& e : in_.eqs) {
    combined.insert(combined.end(), e.rhs.begin(), e.rhs.end());
    first.push_back(KR);
    KR += static_cast<int>(e.rhs.size());
  }
  for (const auto& e : in_.eqs) combined.push_back(e.dep);
  combined.insert(combined.end(), in_.exog.begin(), in_.exog.end());
  KT = KR + M;
  std::vector<int> map;
  for (const entry& c : combined) {
    auto it = std::find(distinct.begin(), distinct.end(), c);
    if (it == distinct.end()) {
      distinct.push_back(c);
      map.push_back(static_cast<int>(distinct.size()) - 1);
    } else {
      map.push_back(static_cast<int>(it - distinct.begin()));
    }
  }
  NV = static_cast<int>(distinct.size());
  col.assign(map.begin(), map.begin() + KT);
  ecol.assign(map.begin() + KT, map.end());
  for (int i = 0; i < M; ++i)
    for (std::size_t a = 0; a < in_.eqs[i].rhs.size(); ++a) eq_of.push_back(i);
  n_endog = in_.n_endog >= 0 ? in_.n_endog : NV - E;
  {
    int kmax = 0;
    for (const auto& e : in_.eqs) kmax = std::max(kmax, static_cast<int>(e.rhs.size()));
    const std::int32_t w[11] = {
        E * (E + 1) / 2, kmax, kmax + 1, KT * (KT + 1) / 2, M * (M + 1) / 2, M, NV, E, KT,
        in_.added_lags,  0};
    std::copy(std::begin(w), std::end(w), SYSCOM.words);
    SYSCOM.OEXOG = lg(exog);
    SYSCOM.OSINGL = lg(in_.single);
  }
}

// The sample and the pass settings. False when the command ends here.
bool system_estimator::load_sample() {
  // Sample and data.
  for (int j = 1; j <= NV; ++j) {
    VLIST(j) = distinct[static_cast<std::size_t>(j - 1)].code;
    VLAG(j) = distinct[static_cast<std::size_t>(j - 1)].lag;
  }
  SCNCOM.NF = NV;
  if (!est::checked_list(NV, 0, err_no_data, cols)) return false;
  const est::sample_rows in_use = est::rows_in_use(cols, LODCOM.MBEG, LODCOM.MEND);
  rows = in_use.obs;
  N = static_cast<int>(rows.size());
  LODCOM.NOB = N;
  c0 = cons ? 1 : 0;
  if (N <= KR / std::max(M, 1) + c0) {
    fail(" ...ERROR.." + ed::I(N, 5) + " OBSERVATIONS IS NOT ENOUGH FOR ESTIMATION", err_no_data);
    return false;
  }
  iter = iopt(i_iter);
  conv = ropt(r_conv) > 0 ? ropt(r_conv) : VK_R(0.001);
  piter = print ? iopt(i_piter) : 0;
  autoreg = in_.single && sw(s_auto);
  INPCOM.LKOD = in_.single ? cmd_twosls : cmd_system;

  return true;
}

void system_estimator::print_headings() const {
  // Headings.
  if (print) {
    if (sur) {
      print_line("");
      print_line(" MULTIVARIATE REGRESSION--" + ed::I(M, 5) + " EQUATIONS");
    } else if (system) {
      print_line("");
      print_line(" THREE STAGE LEAST SQUARES--" + ed::I(M, 5) + " EQUATIONS");
    } else if (in_.cmd == cmd_instrume) {
      print_line(" INSTRUMENTAL VARIABLES REGRESSION - DEPENDENT VARIABLE =" +
                 ref_name8(in_.eqs[0].dep.code));
    } else {
      print_line("  TWO STAGE LEAST SQUARES - DEPENDENT VARIABLE = " +
                 ref_name8(in_.eqs[0].dep.code));
    }
    if (exog) {
      print_line(ed::I(E, 4) +
                 (in_.cmd == cmd_instrume ? " INSTRUMENTAL VARIABLES" : " EXOGENOUS VARIABLES"));
      print_line(ed::I(n_endog, 4) + " POSSIBLE ENDOGENOUS VARIABLES");
    }
    if (system) {
      print_line(" " + ed::I(KR, 4) + " RIGHT-HAND SIDE VARIABLES IN SYSTEM");
      if (!on(OSCOM.OFULL) && cons)
        print_line(" ...NOTE..INTERCEPTS ONLY PRINTED WITH FULL OPTION");
      print_line(" MAX ITERATIONS =" + ed::I(iter, 8) + std::string(9, ' ') +
                 "CONVERGENCE TOLERANCE =" + ed::G(conv, 14, 5));
    }
  }
  // With AR(1) errors the pass limit, the observations and the divisor are
  // reported even when printing is off.
  if (print || autoreg) {
    if (autoreg) {
      if (sw(s_drop) && print) print_line(" THE FIRST OBSERVATION WILL BE DROPPED");
      print_line(" MAX ITERATIONS =" + ed::I(iter, 8) + std::string(9, ' ') +
                 "CONVERGENCE TOLERANCE =" + ed::G(conv, 14, 5));
    }
    print_line(ed::I(N, 10) + " OBSERVATIONS");
    if (sw(s_dn)) print_line(" DN OPTION IN EFFECT - DIVISOR IS N");
    if (system && sw(s_ir) && in_.restricted && print)
      print_line(" IR OPTION IN EFFECT - ITERATIVE RESTRICTIONS");
    if (system && sw(s_fm) && print) print_line(" FM OPTION - SIGMA MATRIX FORCED TO BE DIAGONAL");
    if (autoreg && print) {
      print_line("");
      print_line(std::string(5, ' ') + "ITERATION" + std::string(10, ' ') + "RHO" +
                 std::string(15, ' ') + "SSE");
    }
  }
}

// The data and their moments about the means. False when they cannot be
// loaded.
bool system_estimator::load_moments() {
  // Moments about the means (raw cross products where there is no constant).
  if (!dm.LOADTT(cols, rows, 0)) return false;
  mean.assign(static_cast<std::size_t>(NV), 0);
  dev.assign(static_cast<std::size_t>(NV), 0);
  {
    std::vector<real> xbar, xvar;
    est::AVES(dm, NV, xbar, xvar);
    mean = xbar;
    dev = xvar;
  }
  S.assign(static_cast<std::size_t>(NV) * NV, 0);
  dm.for_each_block([&](est::data_matrix& blk, std::int64_t, std::int64_t n) {
    const std::int64_t ld = blk.block_rows();
    const real* x = blk.data();
    for (int a = 0; a < NV; ++a)
      for (int c = 0; c <= a; ++c) {
        real s = 0;
        const real ma = mean[a], mc = mean[c];
        const real* xa = x + a * ld;
        const real* xc = x + c * ld;
        for (std::int64_t t = 0; t < n; ++t) s += (xa[t] - ma) * (xc[t] - mc);
        S[static_cast<std::size_t>(a) * NV + c] += s;
      }
  });
  for (int a = 0; a < NV; ++a)
    for (int c = 0; c < a; ++c) S[static_cast<std::size_t>(c) * NV + a] = Sm(a, c);
  // The equation variables' own moments: raw when there is no intercept.
  P = S;  // plain moments used for the residuals
  if (!cons)
    for (int a = 0; a < NV; ++a)
      for (int c = 0; c < NV; ++c) P[static_cast<std::size_t>(a) * NV + c] += N * mean[a] * mean[c];
  return true;
}

// Identification and the block of the equation variables: their moments
// with the exogenous variables' projections where there are instruments.
// False after a failure.
bool system_estimator::equation_block() {
  // Identification.
  if (exog) {
    bool under = false;
    for (int i = 0; i < M; ++i) {
      const int ki = static_cast<int>(in_.eqs[i].rhs.size());
      if (on(LODCOM.OFORCE) ? ki >= E : ki > E) {
        print_line(" ...ERROR..EQUATION" + ed::I(i + 1, 3) + " IS UNDERIDENTIFIED");
        set_err(err_underid);
        under = true;
      }
    }
    if (under) return false;
    for (int i = 0; i < M; ++i)
      if (std::find(in_.exog.begin(), in_.exog.end(), in_.eqs[i].dep) != in_.exog.end()) {
        print_line("");
        print_line(" ...WARNING..DEPENDENT VARIABLE LISTED AS EXOGENOUS");
      }
  }
  dump = sw(shared_opt::s_dump);
  B.assign(static_cast<std::size_t>(KT) * KT, 0);
  if (exog) {
    if (conexogs)
      for (int z : ecol)
        if (!(dev[static_cast<std::size_t>(z)] > 0)) {
          fail(
              " ...ERROR..EXOG. VAR. " +
                  ed::A(distinct[static_cast<std::size_t>(z)].code > 0 ? ref_name8(distinct[z].code)
                                                                       : std::string("?"),
                        8) +
                  " IS A CONSTANT...A CONSTANT IS AUTOMATICALLY INCLUDED",
              err_exog_const);
          OCOM.ODONT = F_;
          return false;
        }
    // (Z'Z)^-1, raw without CONEXOGS.
    const auto& Zm = conexogs ? S : P;
    std::vector<real> zi(static_cast<std::size_t>(E) * (E + 1) / 2);
    for (int j = 1; j <= E; ++j)
      for (int i = 1; i <= j; ++i)
        zi[packed_at(i, j)] = Zm[static_cast<std::size_t>(ecol[i - 1]) * NV + ecol[j - 1]];
    int fault = 0;
    if (PCHINV(zi.data(), E, fault) != 0) {
      INVERR(std::max(1, std::abs(fault)));
      set_err(err_exog_inv);
      return false;
    }
    if (dump) packed_lines(" INVERSE OF EXOG. VARS. MAT.", zi, E);
    // Projection coefficients of each equation variable, then the block.
    std::vector<real> pc(static_cast<std::size_t>(KT) * E, 0);
    for (int a = 0; a < KT; ++a)
      for (int i = 1; i <= E; ++i) {
        real s = 0;
        for (int j = 1; j <= E; ++j)
          s += zi[packed_at(i, j)] * Zm[static_cast<std::size_t>(ecol[j - 1]) * NV + col[a]];
        pc[static_cast<std::size_t>(a) * E + i - 1] = s;
      }
    for (int a = 0; a < KT; ++a)
      for (int c = 0; c < KT; ++c) {
        if (a >= KR && c >= KR) {
          Bm(a, c) = Sm(col[a], col[c]);
          continue;
        }
        real s = 0;
        for (int i = 0; i < E; ++i)
          s += pc[static_cast<std::size_t>(a) * E + i] *
               Zm[static_cast<std::size_t>(ecol[i]) * NV + col[c]];
        Bm(a, c) = s;
      }
    if (!conexogs)
      for (int a = KR; a < KT; ++a)
        for (int c = KR; c < KT; ++c) Bm(a, c) = P[static_cast<std::size_t>(col[a]) * NV + col[c]];
    else if (!cons)
      for (int a = 0; a < KT; ++a)
        for (int c = 0; c < KT; ++c) Bm(a, c) += N * mean[col[a]] * mean[col[c]];
  } else {
    for (int a = 0; a < KT; ++a)
      for (int c = 0; c < KT; ++c) Bm(a, c) = P[static_cast<std::size_t>(col[a]) * NV + col[c]];
  }
  return true;
}

// The starting weights: Sigma the identity.
void system_estimator::start_passes() {
  npk = static_cast<std::size_t>(KR) * (KR + 1) / 2;
  mpk = static_cast<std::size_t>(M) * (M + 1) / 2;
  // sinv: the weights of the last solve; wsigma: their inverse.
  sinv.assign(mpk, 0);
  sigma.assign(mpk, 0);
  wsigma.assign(mpk, 0);
  b.assign(static_cast<std::size_t>(KR), 0);
  for (int i = 1; i <= M; ++i) sinv[packed_at(i, i)] = wsigma[packed_at(i, i)] = 1;
}

void system_estimator::system_matrix(const std::vector<real>& w, std::vector<real>& a,
                                     std::vector<real>& r) const {
  a.assign(npk, 0);
  r.assign(static_cast<std::size_t>(KR), 0);
  for (int k = 1; k <= KR; ++k) {
    for (int j = 1; j <= k; ++j)
      a[packed_at(j, k)] = w[packed_at(eq_of[j - 1] + 1, eq_of[k - 1] + 1)] * Bm(j - 1, k - 1);
    real s = 0;
    for (int m = 0; m < M; ++m) s += w[packed_at(eq_of[k - 1] + 1, m + 1)] * Bm(k - 1, KR + m);
    r[static_cast<std::size_t>(k - 1)] = s;
  }
}

// AUTO: the AR(1) passes of a single equation. False after a failure.
bool system_estimator::ar1_passes() {
  if (iopt(i_in) > 0 && autoreg) {
    // The saved state holds no RHO: an AR(1) estimate cannot resume from it.
    fail(" ...ERROR..OPTION IN CANNOT RESUME AN AUTO ESTIMATION", err_state);
    return false;
  }
  if (autoreg) {
    // AR(1) passes on the loaded columns: the right-hand side (the constant
    // explicit), the dependent variable, the instruments with the constant.
    ar1_problem ap;
    std::vector<std::vector<real>> data(static_cast<std::size_t>(NV), std::vector<real>(N));
    dm.for_each_block([&](est::data_matrix& blk, std::int64_t row0, std::int64_t n) {
      for (int j = 0; j < NV; ++j)
        for (std::int64_t t = 1; t <= n; ++t) data[j][row0 + t - 2] = blk.at(t, j + 1);
    });
    for (int a = 0; a < KR; ++a) ap.x.push_back(data[col[a]]);
    ap.y = data[col[KR]];
    if (conexogs) ap.w.emplace_back(N, 1);
    for (int z : ecol) ap.w.push_back(data[z]);
    ap.rho = ropt(r_rho);
    ap.iter = std::max(iter, 1);
    ap.conv = conv;
    ap.drop = sw(s_drop);
    ap.print = print;
    if (!ar1_two_stage(ap)) {
      set_err(err_system);
      OCOM.ODONT = T_;
      return false;
    }
    rho = ap.rho;
    b = ap.b;
    const int used = N - (ap.drop ? 1 : 0);
    sigma[0] = wsigma[0] = ap.sse / used;
    const real dfa = used - KR;
    cov = ap.xpx_inv;
    for (real& x : cov) x *= sigma[0] * (sw(s_dn) || !(dfa > 0) ? 1 : used / dfa);
    scaled = true;
    if (rho != 1 && print) {
      const real var = (1 - rho * rho) / N, se = sqrt(fabs(var));
      print_line("");
      print_line(std::string(19, ' ') + "  ASYMPTOTIC  ASYMPTOTIC  ASYMPTOTIC");
      print_line(std::string(19, ' ') + "  ESTIMATE    VARIANCE    ST.ERROR    T-RATIO");
      print_line(" RHO" + std::string(15, ' ') + ed::F(rho, 12, 5) + ed::F(var, 12, 5) +
                 ed::F(se, 12, 5) + ed::F(se > 0 ? rho / se : 0, 12, 5));
    }
    set_result(rs_rho, rho);
    XLSCOM.RHO = rho;
  }

  return true;
}

// The estimation state on the IN and OUT units: one record of the
// coefficient matrix (slopes, then the intercept from the means), Sigma,
// the coefficient covariance and the equation-variable block (KT(KT+1)/2
// each), the coefficients and their previous values, the moments and the
// pass count.
bool system_estimator::open_state() {
  in_unit = iopt(i_in);
  out_unit = iopt(i_out);
  int st_kmax = 0;
  for (const auto& e : in_.eqs) st_kmax = std::max(st_kmax, static_cast<int>(e.rhs.size()));
  SR = cons ? st_kmax + 1 : st_kmax;
  ktp = static_cast<std::size_t>(KT) * (KT + 1) / 2;
  nvp = static_cast<std::size_t>(NV) * (NV + 1) / 2;
  st_cmat.assign(static_cast<std::size_t>(SR) * M, 0);
  st_sigma.assign(mpk, 0);
  st_cov.assign(ktp, 0);
  st_block.assign(ktp, 0);
  st_b.assign(2 * static_cast<std::size_t>(KR), 0);
  st_mom.assign(nvp, 0);
  if (out_unit > 0 && !nl::iterate_unit(out_unit)) {
    state_failure(out_unit);
    return false;
  }

  return true;
}

std::vector<rt::item> system_estimator::state_items() {
  return {rt::item(std::span<real>(st_cmat)),
          rt::item(std::span<real>(st_sigma)),
          rt::item(std::span<real>(st_cov)),
          rt::item(std::span<real>(st_block)),
          rt::item(std::span<real>(st_b)),
          rt::item(std::span<real>(st_mom)),
          rt::item(st_count)};
}

void system_estimator::state_failure(int unit) const {
  fail(" ...ERROR..NO ESTIMATION STATE OF THIS SYSTEM ON UNIT" + ed::I(unit, 3), err_state);
}

void system_estimator::write_state() {
  std::fill(st_cmat.begin(), st_cmat.end(), 0);
  for (int i = 0; i < M; ++i) {
    const int ki = static_cast<int>(in_.eqs[i].rhs.size());
    real icpt = mean[static_cast<std::size_t>(col[KR + i])];
    for (int a = 0; a < ki; ++a) {
      const real v = b[static_cast<std::size_t>(first[i] + a)];
      st_cmat[static_cast<std::size_t>(i) * SR + a] = v;
      icpt -= v * mean[static_cast<std::size_t>(col[first[i] + a])];
    }
    if (cons) st_cmat[static_cast<std::size_t>(i) * SR + ki] = icpt;
  }
  st_sigma = sigma;
  std::fill(st_cov.begin(), st_cov.end(), 0);
  std::copy(cov.begin(), cov.begin() + static_cast<std::ptrdiff_t>(std::min(cov.size(), ktp)),
            st_cov.begin());
  for (int j = 1; j <= KT; ++j)
    for (int i = 1; i <= j; ++i) st_block[packed_at(i, j)] = Bm(i - 1, j - 1);
  std::fill(st_b.begin(), st_b.end(), 0);
  std::copy(b.begin(), b.end(), st_b.begin());
  std::copy(bprev.begin(), bprev.end(), st_b.begin() + KR);
  for (int j = 1; j <= NV; ++j)
    for (int i = 1; i <= j; ++i) st_mom[packed_at(i, j)] = Sm(i - 1, j - 1);
  st_count = count;
  rt::rewind(out_unit);
  auto items = state_items();
  rt::write_unformatted(out_unit, items);
  rt::flush(out_unit);
}

bool system_estimator::read_state(bool& resume) {
  // IN: the pass of the record resumes after its Sigma; the moments of the
  // record stand for those of the data, which must be the same.
  if (autoreg && out_unit > 0) write_state();
  if (in_unit > 0 && !autoreg) {
    auto items = state_items();
    if (!nl::iterate_unit(in_unit) || rt::rewind(in_unit) != 0 ||
        rt::read_unformatted(in_unit, items) != 0 || st_count < 0) {
      state_failure(in_unit);
      return false;
    }
    for (int j = 1; j <= NV; ++j)
      for (int i = 1; i <= j; ++i)
        S[static_cast<std::size_t>(i - 1) * NV + j - 1] =
            S[static_cast<std::size_t>(j - 1) * NV + i - 1] = st_mom[packed_at(i, j)];
    for (int j = 1; j <= KT; ++j)
      for (int i = 1; i <= j; ++i) Bm(i - 1, j - 1) = Bm(j - 1, i - 1) = st_block[packed_at(i, j)];
    b.assign(st_b.begin(), st_b.begin() + KR);
    bprev.assign(st_b.begin() + KR, st_b.end());
    sigma = st_sigma;
    cov.assign(st_cov.begin(), st_cov.begin() + static_cast<std::ptrdiff_t>(npk));
    count = st_count;
    resume = true;
    // The likelihood-ratio test compares with the Sigma of the equations
    // estimated one by one, which the record does not hold: formed again.
    if (M > 1 && count > 0) {
      std::vector<real> a0, r0, eye(mpk, 0);
      for (int i = 1; i <= M; ++i) eye[packed_at(i, i)] = 1;
      system_matrix(eye, a0, r0);
      int fault = 0;
      if (KR > 0 && PCHSLV(a0.data(), KR, r0.data(), fault) == 0)
        for (int i = 1; i <= M; ++i)
          logdiag += log(std::max(cross(i - 1, i - 1, r0) / N, VK_R(1e-300)));
    }
  }

  return true;
}

// The passes: solve with the weights, Sigma from the residuals, new
// weights, until the coefficients settle or the passes run out. False
// after a failure that ends the command.
bool system_estimator::passes(bool resume) {
  while (!autoreg) {
    int fault = 0;
    if (!resume) {
      std::vector<real> rhs;
      system_matrix(sinv, A, rhs);
      if (dump) packed_lines(" XWX MATRIX", A, KR);
      std::vector<real> a2(A);
      std::vector<real> sol(rhs);
      if (KR > 0 &&
          (PCHSLV(a2.data(), KR, sol.data(), fault) != 0 || PCHINV(a2.data(), -KR, fault) != 0)) {
        INVERR(std::max(1, std::abs(fault)));
        set_err(err_system);
        OCOM.ODONT = T_;
        return false;
      }
      bprev = b;
      b = sol;
      cov = a2;
      if (in_.restricted && (sw(s_ir) || count == iter) && !impose(b, cov)) return false;
      if (system && piter > 0 && count % piter == 0) {
        print_line("");
        print_line(" ITERATION" + ed::I(count, 6) + " COEFFICIENTS");
        value_lines(b, 6, 13, 5, " ");
        if (dump) packed_lines(" XWX INVERSE MATRIX", cov, KR);
      }
      for (int i = 1; i <= M; ++i)
        for (int j = i; j <= M; ++j) sigma[packed_at(i, j)] = cross(i - 1, j - 1, b) / N;
      if (out_unit > 0) write_state();
    }
    resume = false;
    const bool pflag = count == 0 || count == iter || sw(s_rm) || dump;
    if (sw(s_fm))
      for (int i = 1; i <= M; ++i)
        for (int j = i + 1; j <= M; ++j) sigma[packed_at(i, j)] = 0;
    if (sw(s_psigma) || (system && pflag && print)) packed_lines(" SIGMA", sigma, M);
    if (count == 0 && M > 1) {
      logdiag = 0;
      real bp = 0;
      bool ok = true;
      for (int i = 1; i <= M; ++i) logdiag += log(std::max(sigma[packed_at(i, i)], VK_R(1e-300)));
      for (int i = 2; i <= M; ++i)
        for (int j = 1; j < i; ++j) {
          const real d = sigma[packed_at(i, i)] * sigma[packed_at(j, j)];
          if (!(d > 0))
            ok = false;
          else
            bp += sigma[packed_at(j, i)] * sigma[packed_at(j, i)] / d;
        }
      if (ok && sur && print) {
        const int dfb = M * (M - 1) / 2;
        real cdf = 0;
        const real p = PCHI(N * bp, dfb, cdf);
        print_line("");
        print_line(" BREUSCH-PAGAN LM TEST FOR DIAGONAL COVARIANCE MATRIX");
        print_line(" =" + ed::G(N * bp, 13, 5) + " CHI-SQUARE WITH" + ed::I(dfb, 5) + " D.F." +
                   std::string(5, ' ') + "P-VALUE=" + ed::F(p, 8, 5));
        print_line("");
      }
    }
    if (iter == 0) {
      // The covariance of the estimates: the system matrix with the new Sigma.
      std::vector<real> w(sigma);
      if (PCHINV(w.data(), M, fault) != 0) {
        INVERR(std::max(1, std::abs(fault)));
        set_err(err_sigma);
        break;
      }
      wsigma = sigma;
      std::vector<real> r2;
      system_matrix(w, cov, r2);
      if (PCHINV(cov.data(), KR, fault) != 0) {
        INVERR(std::max(1, std::abs(fault)));
        set_err(err_system);
        OCOM.ODONT = T_;
        return false;
      }
      // The estimates already satisfy the restrictions; their covariance
      // is restricted again.
      if (in_.restricted && !impose(b, cov)) return false;
      break;
    }
    if (count >= iter) break;
    ++count;
    std::vector<real> w(sigma);
    if (PCHOL(w.data(), M, fault) != 0 || LDETPK(w.data(), M, logdet) != 0 ||
        PCHINV(w.data(), -M, fault) != 0) {
      INVERR(std::max(1, std::abs(fault)));
      set_err(err_sigma);
      break;
    }
    sinv = w;
    wsigma = sigma;
    if (system && piter > 0 && count % piter == 0) {
      print_line(" LOG OF DETERMINANT OF SIGMA=" + ed::G(logdet, 13, 5));
      if (sur) {
        const real llf =
            -N / VK_R(2.0) * M * (VK_R(1.8378770664093478) + 1) - N / VK_R(2.0) * logdet;
        set_result(rs_llf, llf);
        print_line(" LOG OF LIKELIHOOD FUNCTION =" + ed::G(llf, 14, 6));
      }
    }
    if (count >= 2) {
      bool small = true;
      for (int k = 0; k < KR && small; ++k) {
        const real d = fabs(b[k] - bprev[k]);
        small = fabs(bprev[k]) < VK_R(0.00001) ? d <= conv : d / fabs(bprev[k]) <= conv;
      }
      if (small) iter = count;
    }
    if (system && print && (count == 1 || count == iter || dump))
      packed_lines(" SIGMA INVERSE", sinv, M);
  }
  return true;
}

// The degrees of freedom, the scale of the covariance and the likelihood.
void system_estimator::finish_covariance() {
  if (out_unit > 0) rt::rewind(out_unit);
  // Finish: the degrees of freedom and the scale of the covariance.
  q = in_.restricted ? in_.rs.q() : 0;
  df = static_cast<real>(M) * (N - c0) - KR + q;
  if (!sw(s_dn) && df > 0 && !scaled)
    for (real& x : cov) x *= static_cast<real>(M) * N / df;
  if (system && sw(s_pcov)) packed_lines(" COVARIANCE MATRIX", cov, KR);
  {
    std::vector<real> w(sigma);
    int fault = 0;
    have_logdet = PCHOL(w.data(), M, fault) == 0 && LDETPK(w.data(), M, logdet) == 0;
  }
  llf = -N / VK_R(2.0) * M * (VK_R(1.8378770664093478) + 1) - N / VK_R(2.0) * logdet;
  if (have_logdet && system && piter > 0 && count % piter != 0) {
    print_line(" LOG OF DETERMINANT OF SIGMA=" + ed::G(logdet, 13, 5));
    if (sur) print_line(" LOG OF LIKELIHOOD FUNCTION =" + ed::G(llf, 14, 6));
  }
  if (have_logdet && sur) set_result(rs_llf, llf);
}

// The system's R-square, correlations, the likelihood-ratio test and the
// stacked coefficients.
void system_estimator::print_summary() const {
  if (system) {
    if (cons && have_logdet) {
      std::vector<real> yy(mpk);
      for (int i = 1; i <= M; ++i)
        for (int j = i; j <= M; ++j) yy[packed_at(i, j)] = Sm(col[KR + i - 1], col[KR + j - 1]);
      int fault = 0;
      real ldy = 0;
      if (PCHOL(yy.data(), M, fault) != 0 || LDETPK(yy.data(), M, ldy) != 0) {
        print_line(
            " ...WARNING..IMPOSSIBLE TO COMPUTE SYSTEM R-SQUARE DUE TO SINGULAR Y TRANSPOSE Y "
            "MATRIX");
      } else {
        const real r2 = 1 - exp(M * log(static_cast<real>(N)) + logdet - ldy);
        const real stat = r2 >= 1 ? VK_R(9e20) : -N * log(1 - r2);
        const int dfs = KR - q;
        if (print && r2 >= 0) {
          real cdf = 0;
          const real p = PCHI(stat, dfs, cdf);
          print_line("");
          print_line(" SYSTEM R-SQUARE =" + ed::F(r2, 8, 4));
          print_line("");
          print_line(" TEST OF THE OVERALL SIGNIFICANCE =" + ed::G(stat, 13, 5));
          print_line("");
          print_line(" CHI-SQUARE WITH" + ed::I(dfs, 5) + " D.F." + std::string(5, ' ') +
                     "P-VALUE=" + ed::F(p, 8, 5));
        }
      }
    }
    if (sw(s_pcor) && print) {
      std::vector<real> c(npk, 0);
      for (int j = 1; j <= KR; ++j)
        for (int i = 1; i <= j; ++i) {
          const real d = cov[packed_at(i, i)] * cov[packed_at(j, j)];
          c[packed_at(i, j)] = d > 0 ? cov[packed_at(i, j)] / sqrt(d) : 0;
        }
      packed_lines(" CORRELATION MATRIX", c, KR);
    }
    if (print) {
      if (sur && M > 1 && have_logdet) {
        const real lr = N * (logdiag - logdet);
        const int dfb = M * (M - 1) / 2;
        real cdf = 0;
        const real p = PCHI(lr, dfb, cdf);
        print_line("");
        print_line(" LIKELIHOOD RATIO TEST OF DIAGONAL COVARIANCE MATRIX");
        print_line(" =" + ed::G(lr, 13, 5));
        print_line("");
        print_line(" CHI-SQUARE WITH" + ed::I(dfb, 5) + " D.F." + std::string(5, ' ') +
                   "P-VALUE=" + ed::F(p, 8, 5));
      }
      print_line("");
      print_line(" VARIABLE       COEFFICIENT    ST.ERROR       T-RATIO");
      for (int k = 1; k <= KR; ++k) {
        const real vk = cov[packed_at(k, k)];
        if (vk == 0) continue;
        const real se = sqrt(fabs(vk));
        print_line(" " + ed::A(ref_name8(distinct[col[k - 1]].code), 8) + ed::G(b[k - 1], 15, 5) +
                   ed::G(se, 15, 5) + ed::G(b[k - 1] / se, 15, 5));
      }
    }
  }
}

// The output variables, each equation's result through the common printer
// and the stacked coefficients and covariance.
void system_estimator::publish(std::int32_t kpred, std::int32_t kres, std::int32_t ksig,
                               std::int32_t kcoefv, std::int32_t kcovv, std::int32_t kcmat,
                               std::int32_t kstd, std::int32_t ktrat) {
  // Output variables of the system.
  for (int i = 1; i <= M; ++i)
    for (int j = 1; j <= i; ++j) store(ksig, packed_at(j, i) + 1, sigma[packed_at(j, i)]);
  // Rows of the coefficient matrix: the longest right-hand side, then the
  // intercept.
  std::size_t kmax = 0;
  for (const auto& e : in_.eqs) kmax = std::max(kmax, e.rhs.size());
  const int R = static_cast<int>(kmax) + c0;

  // Per-equation results through the common printer: only with FULL for a
  // system.
  const logical saved_put = OCOM.OPUT;
  if (system && !on(OSCOM.OFULL)) OCOM.OPUT = F_;
  std::vector<real> coefs_out, se_out, t_out;
  std::vector<real> cov_single, intercepts;
  for (int i = 0; i < M; ++i) {
    const equation& e = in_.eqs[static_cast<std::size_t>(i)];
    const int ki = static_cast<int>(e.rhs.size());
    const int K = ki + c0;
    const int fi = first[static_cast<std::size_t>(i)];
    std::vector<real> bi(static_cast<std::size_t>(K)),
        vi(static_cast<std::size_t>(K) * (K + 1) / 2), xbar(static_cast<std::size_t>(K + 1)),
        xvar(static_cast<std::size_t>(K + 1));
    for (int a = 0; a < ki; ++a) {
      bi[static_cast<std::size_t>(a)] = b[static_cast<std::size_t>(fi + a)];
      xbar[static_cast<std::size_t>(a)] = mean[col[fi + a]];
      xvar[static_cast<std::size_t>(a)] = dev[col[fi + a]];
      for (int c = 0; c <= a; ++c)
        vi[packed_at(c + 1, a + 1)] = cov[packed_at(fi + c + 1, fi + a + 1)];
    }
    const int ycol = col[KR + i];
    real sigii = sigma[packed_at(i + 1, i + 1)];
    if (cons) {
      real a0 = mean[ycol];
      for (int a = 0; a < ki; ++a) a0 -= bi[a] * mean[col[fi + a]];
      bi[static_cast<std::size_t>(ki)] = a0;
      xbar[static_cast<std::size_t>(ki)] = 1;
      xvar[static_cast<std::size_t>(ki)] = 0;
      // The intercept's covariances from the means; its own variance adds
      // the weighting Sigma's element over N, on the same scale.
      real qd = 0;
      for (int a = 0; a < ki; ++a) {
        real s = 0;
        for (int c = 0; c < ki; ++c) s += vi[packed_at(a + 1, c + 1)] * mean[col[fi + c]];
        vi[packed_at(a + 1, K)] = -s;
        qd += mean[col[fi + a]] * s;
      }
      const real scale = sw(s_dn) || !(df > 0) ? 1 : static_cast<real>(M) * N / df;
      vi[packed_at(K, K)] = qd + wsigma[packed_at(i + 1, i + 1)] * scale / N;
    }
    xbar[static_cast<std::size_t>(K)] = mean[ycol];
    xvar[static_cast<std::size_t>(K)] = dev[ycol];
    // Fitted values and residuals of the rows used.
    std::vector<real> y(static_cast<std::size_t>(N)), r(static_cast<std::size_t>(N));
    {
      dm.for_each_block([&](est::data_matrix& blk, std::int64_t firstrow, std::int64_t n) {
        for (std::int64_t t = 1; t <= n; ++t) {
          real f = cons ? bi[static_cast<std::size_t>(ki)] : 0;
          for (int a = 0; a < ki; ++a) f += bi[a] * blk.at(t, col[fi + a] + 1);
          const real yt = blk.at(t, ycol + 1);
          y[static_cast<std::size_t>(firstrow + t - 2)] = yt;
          r[static_cast<std::size_t>(firstrow + t - 2)] = yt - f;
        }
      });
    }
    real raw = 0;
    for (real yt : y) raw += yt * yt;
    const real sse = sigii * N, dfi = sw(s_dn) ? N : df / M;
    est::estimation_result res = est::result_of(in_.single ? cmd_twosls : cmd_system, K,
                                                {.n = static_cast<real>(N),
                                                 .df = dfi,
                                                 .sse = sse,
                                                 .sst = dev[ycol],
                                                 .raw = raw,
                                                 .seplot = sse > 0 && dfi > 0 ? sqrt(sse / dfi) : 0,
                                                 .llf = static_cast<real>(exog ? 99999 : 0),
                                                 .b = bi,
                                                 .v = vi,
                                                 .xbar = xbar,
                                                 .xvar = xvar,
                                                 .obs = rows,
                                                 .y = y,
                                                 .e = r});
    for (const auto& x : e.rhs) est::name_entry(res, x.code, x.lag);
    if (cons) est::name_entry(res, est::constant_code(), 0);
    est::name_entry(res, e.dep.code, e.dep.lag);
    XLSCOM.XMAXL = exog ? 99999 : 0;
    ADDCOM.KSTD = 0;
    ADDCOM.KTRAT = 0;
    OLSCOM(oc_mulsig) = F_;
    OLSCOM(oc_llf) = lg(!exog);
    est::publish(std::move(res));
    if (system && on(OCOM.OPUT)) {
      print_line(std::string(on(OSCOM.OCC) ? "1" : " ") + " EQUATION" + ed::I(i + 1, 3) + " OF" +
                 ed::I(M, 3) + " EQUATIONS");
      print_line(" DEPENDENT VARIABLE = " + ed::A(ref_name8(e.dep.code), 8) + ed::I(N, 15) +
                 " OBSERVATIONS");
    }
    OLSOUT(est::last_estimation());
    for (int k = 1; k <= K; ++k) {
      const real vk = vi[packed_at(k, k)];
      const real se = vk > 0 ? sqrt(vk) : 0;
      se_out.push_back(se);
      t_out.push_back(se > 0 ? bi[k - 1] / se : 0);
    }
    for (int t = 0; t < N; ++t) {
      store(kres, static_cast<std::int64_t>(i) * LODCOM.MEND + rows[t], r[t]);
      store(kpred, static_cast<std::int64_t>(i) * LODCOM.MEND + rows[t], y[t] - r[t]);
    }
    for (int a = 0; a < K; ++a) store(kcmat, static_cast<std::int64_t>(i) * R + a + 1, bi[a]);
    if (M == 1) cov_single = vi;
    intercepts.push_back(cons ? bi[static_cast<std::size_t>(ki)] : 0);
  }
  OCOM.OPUT = saved_put;
  for (std::size_t k = 0; k < se_out.size(); ++k) {
    store(kstd, static_cast<std::int64_t>(k) + 1, se_out[k]);
    store(ktrat, static_cast<std::int64_t>(k) + 1, t_out[k]);
  }
  for (int k = 1; k <= KR; ++k) store(kcoefv, k, b[k - 1]);
  if (autoreg) store(kcoefv, KR + 1, rho);
  if (M == 1 && cons) {
    store(kcoefv, KR + 1, est::last_estimation().b.back());
    for (std::size_t k = 0; k < cov_single.size(); ++k)
      store(kcovv, static_cast<std::int64_t>(k) + 1, cov_single[k]);
  } else {
    for (std::size_t k = 0; k < npk; ++k) store(kcovv, static_cast<std::int64_t>(k) + 1, cov[k]);
  }
  if (M >= 2 && have_logdet) set_result(rs_sig2, logdet);
  if (sw(s_simulate) && M >= 2) simulate(dm, b, intercepts, conv);
  if (sur && have_logdet) set_result(rs_llf, llf);
  INPCOM.LKOD = in_.single ? cmd_twosls : cmd_system;
}

}  // namespace

void SYSCON() {
  trace_if("SYSCON");
  const int cmd = INPCOM.IKOD;
  const bool single = cmd != cmd_system;
  // The previous estimation is gone from here on; a command that ends
  // before publishing leaves none behind.
  est::withdraw();
  INPCOM.LKOD = cmd;
  opt::begin(sys_options);
  set_sw(shared_opt::s_max, on(OSCOM.OMXX));
  set_sw(shared_opt::s_constant, true);
  set_sw(shared_opt::s_dump, on(OSCOM.ODMMP));
  set_sw(s_ir, true);
  set_sw(s_anova, on(OSCOM.ODMMP));
  set_sw(s_full, !on(OSCOM.OTALK));
  set_sw(s_addlag, true);
  set_sw(s_conexogs, true);
  iopt(shared_opt::i_beg) = DATCOM.IBEG;
  iopt(shared_opt::i_end) = DATCOM.IEND;
  iopt(i_iter) = single ? 19 : 1;
  iopt(i_piter) = 1;
  // The option words and the list of the command line itself.
  const int nf_line = SCNCOM.NF;
  std::vector<entry> line_list;
  std::vector<bool> grouped;
  for (int i = 1; i <= nf_line; ++i) {
    line_list.push_back({VLIST(i), VLAG(i)});
    grouped.push_back(scanned_in_group(i));
  }
  const int m_given = single ? 1 : leading_count();
  if (SCNCOM.NOPS > 0) {
    OPTION(sys_options);
    if (on(OCOM.ODONT)) return;
  }
  if (est::refuse_missing_name(sys_options.names.words.data(), sys_options.n_name, err_rhs, true))
    return;
  if (!sw(s_conexogs)) set_sw(shared_opt::s_constant, false);
  LODCOM.OFORCE = lg(!sw(shared_opt::s_constant));
  LODCOM.MBEG = iopt(shared_opt::i_beg);
  LODCOM.MEND = iopt(shared_opt::i_end);
  if (ropt(r_rho) != 0) set_sw(s_auto, true);
  OSCOM.OFULL = lg(sw(s_full));
  OLSCOM(oc_lm) = lg(sw(s_lm));
  OLSCOM(oc_dlag) = lg(single && sw(s_dlag));
  OLSCOM(oc_gf) = lg(sw(s_gf));
  const bool max = sw(shared_opt::s_max);
  copy_print_switches(max, sw(shared_opt::s_dump), sw(s_pcov), sw(s_pcor), sw(s_rstat),
                      sw(shared_opt::s_list));
  if (max) {
    OSCOM.OFULL = T_;
    set_sw(s_pcov, true);
    set_sw(s_pcor, true);
  }
  OLSCOM(oc_anova) = lg(on(OSCOM.OZUL) && on(OSCOM.OBAT));
  OLSCOM(oc_dn) = lg(sw(s_dn));
  if (!single) set_sw(s_auto, false);
  // ADDLAG belongs to AUTO; one equation without AUTO is one pass.
  if (!sw(s_auto)) set_sw(s_addlag, false);
  if (single && !sw(s_auto)) iopt(i_iter) = 0;

  system_input in;
  in.cmd = cmd;
  in.single = single;
  if (single) {
    // Y X1 X2 (Z1 Z2 Z3): the parenthesised names are the exogenous list.
    equation e;
    bool have_dep = false;
    for (int i = 0; i < nf_line; ++i) {
      if (grouped[static_cast<std::size_t>(i)]) {
        in.exog.push_back(line_list[static_cast<std::size_t>(i)]);
      } else if (!have_dep) {
        e.dep = line_list[static_cast<std::size_t>(i)];
        have_dep = true;
      } else {
        e.rhs.push_back(line_list[static_cast<std::size_t>(i)]);
      }
    }
    if (!have_dep) return;  // every variable inside the parentheses
    if (sw(s_auto)) {
      // The lagged equation variables join the instruments; the constant
      // becomes an explicit regressor (it is transformed with the rest).
      if (sw(s_addlag) && !in.exog.empty()) {
        std::vector<entry> vars(e.rhs);
        vars.insert(vars.begin(), e.dep);
        const std::size_t before = in.exog.size();
        for (const entry& v : vars) {
          if (v.code > 0 && v.code <= DATCOM.MAXVAR)
            in.exog.push_back({est::lagged_code(v.code), 1});
          else if (est::is_lagged_code(v.code))
            in.exog.push_back({v.code, v.lag + 1});
        }
        in.added_lags = static_cast<int>(in.exog.size() - before);
      }
      if (sw(shared_opt::s_constant)) {
        e.rhs.push_back({est::constant_code(), 0});
        set_sw(shared_opt::s_constant, false);
        LODCOM.OFORCE = T_;
      }
    }
    in.eqs.push_back(e);
  } else {
    in.exog = line_list;
    if (m_given < 1) {
      fail(" ...ERROR..NO. OF EQUATIONS NOT GIVEN ON SYSTEM COMMAND", err_no_m);
      return;
    }
  }
  // OUT may not name one of the engine's own scratch units; the equation
  // lines are still taken off the input unless SET TALK is on.
  if (iopt(i_out) > 0)
    for (std::int32_t reserved : {IOCOM.L2, IOCOM.L3, IOCOM.L8, IOCOM.L10})
      if (iopt(i_out) == std::abs(reserved)) {
        print_line(" ...ERROR..UNIT" + ed::I(iopt(i_out), 3) + " IS RESERVED FOR INTERNAL USE");
        set_err(err_unit);
        OCOM.ODONT = T_;
        if (on(OSCOM.OTALK)) return;
        break;
      }
  // SYSTEM: the equation lines.
  if (!single) {
    const auto saved_list = WS.vlist;
    int lines = 0;
    while (lines < m_given) {
      INPUT();
      if (on(OCOM.OEOF)) break;
      const int k = INPCOM.IKOD;
      if (k == cmd_execute) {
        EXECUTE_block();
        continue;
      }
      if (k == cmd_endogeno) {
        INPCOM.IKOD = cmd_system;
        SCANIT();
        in.n_endog = SCNCOM.NF;
        continue;
      }
      ++lines;
      if (k != cmd_olsq && k != cmd_exogenou && k != cmd_lagged && k != cmd_identity) {
        print_line(" ...ERROR..ABOVE COMMAND IGNORED, IS NOT ALLOWED AT THIS TIME");
        set_err(err_line);
        OCOM.ODONT = T_;
        continue;
      }
      INPCOM.IKOD = cmd_system;
      SCANIT();
      if (SCNCOM.NOPS > 0) print_line(" ...WARNING..ALL OPTIONS MUST BE ON SYSTEM COMMAND");
      if (SCNCOM.NF < 1) continue;
      equation e;
      e.dep = {VLIST(1), VLAG(1)};
      for (int i = 2; i <= SCNCOM.NF; ++i) e.rhs.push_back({VLIST(i), VLAG(i)});
      in.eqs.push_back(e);
    }
    WS.vlist = saved_list;
    INPCOM.IKOD = cmd;
  }
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;
  const int M = static_cast<int>(in.eqs.size());
  if (M < 1) return;
  if (sw(s_restrict)) {
    // RESTRICT lines up to END, in the names of the right-hand-side
    // variables (a name stands for its first coefficient in the stack).
    std::vector<std::int32_t> refs;
    for (const auto& e : in.eqs)
      for (const entry& x : e.rhs) refs.push_back(x.code);
    if (on(OSCOM.OTALK)) print_line(" ENTER RESTRICT COMMANDS, THEN TYPE END");
    const auto saved_list = WS.vlist;
    const std::int32_t nf_saved = SCNCOM.NF;
    const bool ok = read_restrictions(refs, std::vector<real>(refs.size(), 0), false, in.rs);
    WS.vlist = saved_list;
    SCNCOM.NF = nf_saved;
    INPCOM.IKOD = cmd;
    if (!ok) return;
    in.restricted = in.rs.q() > 0;
  }
  int kr = 0, kmax = 0;
  for (const auto& e : in.eqs) {
    kr += static_cast<int>(e.rhs.size());
    kmax = std::max(kmax, static_cast<int>(e.rhs.size()));
  }
  const bool cons = sw(shared_opt::s_constant);
  const int KT = kr + M;
  // Output variables.
  OCOM.ONVAR = T_;
  const std::int64_t mend = LODCOM.MEND;
  const std::int32_t kres = make_output(shared_opt::n_resid, vt_matrix, M * mend, M);
  const std::int32_t kpred = make_output(shared_opt::n_predict, vt_matrix, M * mend, M);
  const std::int32_t ksig = make_output(n_sigma, vt_symmetric, M * (M + 1) / 2, M);
  const int R = cons ? kmax + 1 : kmax;
  const std::int32_t kcmat =
      make_output(n_coefmatr, vt_matrix, static_cast<std::int64_t>(R) * M, M);
  const int kprime = kr + (cons ? M : 0);
  const std::int32_t kstd = make_output(shared_opt::n_stderr, vt_matrix, kprime, 1);
  const std::int32_t ktrat = make_output(shared_opt::n_tratio, vt_matrix, kprime, 1);
  const int ncoef = kr + (M == 1 && cons ? 1 : 0) + (single && sw(s_auto) ? 1 : 0);
  const std::int32_t kcoefv = make_output(n_coef, vt_matrix, ncoef, 1);
  const std::int32_t kcovv =
      make_output(n_covar, vt_symmetric, static_cast<std::int64_t>(ncoef) * (ncoef + 1) / 2, ncoef);
  if (on(OCOM.ODONT) || !on(OCOM.ONVAR)) return;
  OCOM.OSYS = T_;
  // The sample check below makes SKIP$ under SKIPMISS: made now, it lies
  // before the room laid out here instead of in it.
  if (on(OSCOM.OSMISS) && data_store::skip_slot() == 0) {
    if (DATCOM.MAXOB < DATCOM.IEND) DATCOM.MAXOB = DATCOM.IEND;
    if (make_skip_flags() == 0) return;
  }
  // Work-array room for the published coefficients and covariance of one
  // equation (the largest), as every estimator lays them out.
  const int kbig = kmax + 1;
  ADDCOM.KCOEF = ADDCOM.LASADD + 1;
  ADDCOM.KCOV = ADDCOM.KCOEF + kbig;
  est::results_placed();
  ADDCOM.KTEST = ADDCOM.KCOV + static_cast<std::int64_t>(kbig) * (kbig + 1) / 2;
  ADDCOM.NEED = ADDCOM.KTEST + 2 * (KT + 1);
  ADDCOM.KPRED = 0;
  ADDCOM.KRES = 0;
  if (ADDCOM.NEED >= ADDCOM.MAXADD) {
    NOCORE();
    est::withdraw();
    return;
  }
  system_estimator est_run(std::move(in));
  est_run.run(kpred, kres, ksig, kcoefv, kcovv, kcmat, kstd, ktrat);
  if (est::last_estimation().command == 0) ADDCOM.KTEST = 0;
}

}  // namespace vk

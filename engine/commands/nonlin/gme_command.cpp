// GME: generalised maximum entropy (cross entropy with priors) estimation of
// a linear model, and the multinomial choice model by the same principle.
// The quasi-Newton optimiser minimises the dual criterion over the Lagrange
// multipliers from zero (or STARTING=); the coefficients, their
// probabilities and entropies follow from the multipliers, and the
// covariance of the coefficients from the inverse second derivatives of the
// dual. The result goes to the common printer.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/commands/nonlin/controller_options.hpp"
#include "engine/commands/nonlin/gme_objective.hpp"
#include "engine/commands/nonlin/nonlin.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/least_squares_core.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/report/fit_report.hpp"
#include "engine/estimation/result_filler.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/nl_minimisers.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/utilities.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

constexpr option_table<8, 7, 6, 9> gme_options{
    {{"BIGOUT", "DUMP", "PCOV", "PCOR", "CONSTANT", "DN", "SAME", "DEVIATIO"}},
    {{"BEG", "END", "ITER", "PITER", "QC", "RMALIZ", "PENTYPE"}},
    {{"CONVERGE", "DELTA", "LOGEPS", "PENLAMBD", "PENLOW", "PENHI"}},
    {{"ZENTROPY", "VENTROPY", "QPRIOR", "UPRIOR", "STARTING", "COEF", "COV", "METHOD", "WEIGHT"}}};
constexpr int s_bigout = gme_options.switches.position("BIGOUT");
constexpr int s_pcov = gme_options.switches.position("PCOV");
constexpr int s_pcor = gme_options.switches.position("PCOR");
constexpr int s_dn = gme_options.switches.position("DN");
constexpr int s_same = gme_options.switches.position("SAME");
constexpr int s_deviatio = gme_options.switches.position("DEVIATIO");
constexpr int i_iter = gme_options.integers.position("ITER");
constexpr int i_piter = gme_options.integers.position("PITER");
constexpr int i_qc = gme_options.integers.position("QC");
constexpr int i_rmaliz = gme_options.integers.position("RMALIZ");
constexpr int i_pentype = gme_options.integers.position("PENTYPE");
constexpr int r_converge = gme_options.reals.position("CONVERGE");
constexpr int r_delta = gme_options.reals.position("DELTA");
constexpr int r_logeps = gme_options.reals.position("LOGEPS");
constexpr int r_penlambd = gme_options.reals.position("PENLAMBD");
constexpr int r_penlow = gme_options.reals.position("PENLOW");
constexpr int r_penhi = gme_options.reals.position("PENHI");
constexpr int n_zentropy = gme_options.names.position("ZENTROPY");
constexpr int n_ventropy = gme_options.names.position("VENTROPY");
constexpr int n_qprior = gme_options.names.position("QPRIOR");
constexpr int n_uprior = gme_options.names.position("UPRIOR");
constexpr int n_starting = gme_options.names.position("STARTING");
constexpr int n_method = gme_options.names.position("METHOD");
constexpr int n_weight = gme_options.names.position("WEIGHT");
using shared_opt = est::shared_options<gme_options>;

constexpr int err_start = 52011, err_rhs = 52014, err_cov = 52025, err_range = 52026,
              err_no_value = 52037, err_list = 52040, err_no_data = 52034, err_shape = 52060,
              err_qc = 52061, err_penalty = 52062;

// Above this many multiply-adds the covariance product runs in parallel.
constexpr std::int64_t parallel_work = 200000;

using namespace est::controller_names;

// A support or prior matrix named by option n: rows x cols values read into
// out (column-major). cols 0: any number of columns (returned in cols).
// The message names the option and the shape it needs.
bool read_matrix(int n, int rows, int& cols, int min_cols, bool nonnegative, std::vector<real>& out,
                 const char* match = nullptr) {
  const std::string word = gme_options.names.words[static_cast<std::size_t>(n - 1)];
  const std::int32_t slot = NAMLOC(nopt(n));
  if (slot <= 0 || !data_store::has_storage(slot)) {
    est::fail(" ...ERROR..IN RIGHT HAND SIDE OF OPTION.." + word, err_rhs);
    return false;
  }
  const int len = data_store::length_of(slot);
  // A vector stands for a one-column matrix whichever way it lies.
  const int c = cols == 1 && len == rows ? 1 : std::max(1, data_store::columns_of(slot));
  if (len != rows * c) {
    est::fail(" WRONG LENGTH " + word, err_shape);
    return false;
  }
  if (cols > 0 && c != cols && match != nullptr) {
    est::fail(" " + word + " DIM DOES NOT MATCH " + match, err_shape);
    return false;
  }
  if ((cols > 0 && c != cols) || c < min_cols) {
    est::fail(" ...ERROR.." + word + "= NEEDS A MATRIX OF" + ed::I(rows, 6) + " ROWS AND" +
                  (cols > 0 ? ed::I(cols, 5) : " AT LEAST" + ed::I(min_cols, 2)) + " COLUMNS",
              err_shape);
    return false;
  }
  cols = c;
  out.resize(static_cast<std::size_t>(len));
  for (int i = 1; i <= len; ++i) {
    out[static_cast<std::size_t>(i - 1)] = data_store::get(slot, i);
    if (nonnegative && !(out[static_cast<std::size_t>(i - 1)] >= 0)) {
      est::fail(" ...ERROR.." + word + "= HOLDS A NEGATIVE PRIOR IN ELEMENT" + ed::I(i, 6),
                err_shape);
      return false;
    }
  }
  return true;
}

// One labelled line of values (probabilities of BIGOUT), through the
// buffer writer so that a long listing is delivered as it fills.
void value_lines(outbuf_writer& w, const std::string& label, const real* v, int n) {
  std::string line = label;
  for (int j = 0; j < n; ++j) {
    if (line.size() + 14 > 130) {
      w.add(line);
      line = std::string(label.size(), ' ');
    }
    line += ed::G(v[j], 14, 6);
  }
  w.add(line);
}

// -sum p ln p (0 ln 0 = 0).
real entropy(const real* p, int n) {
  real h = 0;
  for (int j = 0; j < n; ++j)
    if (p[j] > 0) h -= p[j] * log(p[j]);
  return h;
}

// Second derivatives of the dual by central differences; false when a
// point of the differences has no value.
bool dual_hessian(const nl::objective& obj, std::vector<real> b, real delta, std::vector<real>& H) {
  const int K = static_cast<int>(b.size());
  H.assign(static_cast<std::size_t>(K) * (K + 1) / 2, 0);
  std::vector<real> g(static_cast<std::size_t>(K));
  bool valid = true;
  nl::NLNUM(obj, b.data(), K, delta, g.data(), H.data(), 3, valid);
  return valid;
}

// The linear model from the multipliers b: the coefficients, their
// entropies, the covariance T'T (T = H^-1 Z, Hinv the inverse second
// derivatives of the dual) and the residuals. False when a support
// probability is not positive (the message printed, no result left).
bool linear_estimates(const nl::gme_problem& p, const std::vector<real>& b,
                      const std::vector<real>& Hinv, bool print, bool& cov_ok,
                      std::vector<real>& beta, std::vector<real>& V, std::vector<real>& e) {
  const int m = p.m, nob = p.nobs;
  const real zz = nob;
  // Coefficients and the derivative columns Z(i, k) = d beta_k / d(-s
  // lambda_i), from which the covariance follows.
  std::vector<real> Z(static_cast<std::size_t>(nob) * m);
  std::vector<real> tk(static_cast<std::size_t>(m));
  for (int k = 0; k < m; ++k) tk[k] = p.tau(b.data(), k);
  if (p.M == 0) {
    // A distribution over the regressors: beta_k = c_k exp(t_k) / sum,
    // taken relative to the largest exponent so that none overflows.
    const real tmax = *std::max_element(tk.begin(), tk.end());
    real sum = 0;
    for (int k = 0; k < m; ++k) {
      beta[k] = p.coef_prior(k, 0) * exp(tk[k] - tmax);
      sum += beta[k];
    }
    for (int k = 0; k < m; ++k) beta[k] /= sum;
    for (int i = 0; i < nob; ++i) {
      real xb = 0;
      for (int k = 0; k < m; ++k) xb += p.x[static_cast<std::size_t>(k) * nob + i] * beta[k];
      for (int k = 0; k < m; ++k)
        Z[static_cast<std::size_t>(k) * nob + i] =
            beta[k] * (p.x[static_cast<std::size_t>(k) * nob + i] - xb);
    }
  } else {
    std::vector<real> pk(static_cast<std::size_t>(p.M));
    std::vector<std::vector<real>> probs;
    real hsum = 0;
    for (int k = 0; k < m; ++k) {
      nl::gme_coefficient_probabilities(p, b.data(), k, pk.data());
      for (int l = 0; l < p.M; ++l)
        if (!(pk[l] > 0)) {
          print_line(" GME STOPPED BECAUSE P(" + ed::I(k + 1, 4) + ed::I(l + 1, 4) +
                     ") NOT POSITIVE:" + ed::G(pk[l], 13, 5));
          est::withdraw();
          return false;
        }
      real mean = 0, second = 0;
      for (int l = 0; l < p.M; ++l) {
        const real z = p.z[static_cast<std::size_t>(k) + static_cast<std::size_t>(l) * m];
        mean += z * pk[l];
        second += z * z * pk[l];
      }
      beta[k] = mean;
      const real s2 = second - mean * mean;
      const real hk = entropy(pk.data(), p.M);
      hsum += hk;
      if (print) {
        print_line(" NORMALIZED ENTROPY FOR COEFFICIENT " + ed::I(k + 1, 4) +
                   ed::G(hk / log(real(p.M)), 13, 5));
        if (sw(s_bigout)) print_line(" SIGMAZ FOR K=" + ed::I(k + 1, 4) + ed::G(s2, 13, 5));
      }
      for (int i = 0; i < nob; ++i)
        Z[static_cast<std::size_t>(k) * nob + i] = p.x[static_cast<std::size_t>(k) * nob + i] * s2;
      probs.push_back(pk);
    }
    if (print) {
      print_line(" NORMALIZED ENTROPY FOR P=" + ed::G(hsum / (m * log(real(p.M))), 13, 5));
      if (sw(s_bigout)) {
        outbuf_writer w;
        for (const auto& row : probs) value_lines(w, " P", row.data(), p.M);
      }
    }
  }
  if (p.J > 0) {
    std::vector<real> wt(static_cast<std::size_t>(p.J));
    real hw = 0;
    outbuf_writer w;
    for (int i = 0; i < nob; ++i) {
      nl::gme_error_probabilities(p, b.data(), i, wt.data());
      hw += entropy(wt.data(), p.J);
      if (print && sw(s_bigout)) value_lines(w, " W", wt.data(), p.J);
    }
    w.flush();
    if (print) print_line(" NORMALIZED ENTROPY FOR W=" + ed::G(hw / (zz * log(real(p.J))), 13, 5));
  }
  // Covariance of beta: T = H^-1 Z (rows in parallel above a work
  // threshold), then T'T, which the printer scales by the variance of the
  // estimate.
  if (on(OSCOM.OZUL)) cov_ok = false;
  if (cov_ok) {
    std::vector<real> T(static_cast<std::size_t>(nob) * m, 0);
    const real* h = Hinv.data();
    const real* zc = Z.data();
    real* tc = T.data();
    const std::int64_t work = std::int64_t(nob) * nob * m;
#pragma omp parallel for schedule(static) if (work > parallel_work)
    for (int r = 1; r <= nob; ++r)
      for (int k = 0; k < m; ++k) {
        real s = 0;
        for (int i = 1; i <= nob; ++i)
          s += h[packed_at(std::min(r, i), std::max(r, i))] *
               zc[static_cast<std::size_t>(k) * nob + (i - 1)];
        tc[static_cast<std::size_t>(k) * nob + (r - 1)] = s;
      }
    V.assign(static_cast<std::size_t>(m) * (m + 1) / 2, 0);
    for (int k2 = 1; k2 <= m; ++k2)
      for (int k1 = 1; k1 <= k2; ++k1) {
        real s = 0;
        for (int i = 0; i < nob; ++i)
          s += T[static_cast<std::size_t>(k1 - 1) * nob + i] *
               T[static_cast<std::size_t>(k2 - 1) * nob + i];
        V[packed_at(k1, k2)] = s;
      }
  }
  for (int i = 0; i < nob; ++i) {
    real fit = 0;
    for (int k = 0; k < m; ++k) fit += beta[k] * p.x[static_cast<std::size_t>(k) * nob + i];
    e[i] = p.y[i] - fit;
  }
  return true;
}

}  // namespace

void GME() {
  trace_if("NLMLE");
  const bool print = on(OCOM.OPUT);
  if (SCNCOM.NF < 1) return;
  if (!nl::read_controller_options<gme_options>(print, VK_R(1e-8), [] {
        iopt(i_qc) = 1;
        iopt(i_rmaliz) = 1;
        ropt(r_logeps) = 0;
        iopt(i_pentype) = 0;
        ropt(r_penlambd) = 1;
        ropt(r_penlow) = -1;
        ropt(r_penhi) = 1;
      }))
    return;
  std::string method;
  if (!nl::optimiser_method(n_method, method)) return;
  const int pentype = iopt(i_pentype);
  if (pentype >= 1 && pentype <= 3 &&
      (!(ropt(r_penlow) < ropt(r_penhi)) || ropt(r_penlambd) == 0)) {
    est::fail(" ...ERROR..THE PENALTY NEEDS PENLOW= BELOW PENHI= AND PENLAMBD= NOT 0", err_penalty);
    return;
  }
  const int qc = iopt(i_qc);
  const int left_out = iopt(i_rmaliz);
  if (qc >= 2 && (left_out < 0 || left_out > qc)) {
    est::fail(" ...ERROR..RMALIZ= MUST NAME A CATEGORY FROM 0 TO" + ed::I(qc, 4), err_qc);
    return;
  }
  if (qc >= 2 && !nopt(n_zentropy).empty()) {
    est::fail(" ...ERROR..ZENTROPY= IS NOT VALID WITH QC=" + ed::I(qc, 4), err_qc);
    return;
  }

  // The list: regressors, the constant, the dependent variable last.
  const std::int32_t dep = VLIST(1), deplag = VLAG(1);
  int nf = SCNCOM.NF;
  const bool deviations = sw(s_deviatio);
  if (deviations) set_sw(shared_opt::s_constant, false);
  const bool listed = est::dependent_last(sw(shared_opt::s_constant), nf);
  if (!listed || nf < 2) {
    est::fail(" ...ERROR..INVALID LIST OF INDEPENDENT VARIABLES", err_list);
    return;
  }
  SCNCOM.NF = nf;
  SCNCOM.ND = dep;
  const int m = nf - 1;
  // The weights are loaded with the data (an observation without one is
  // left out); the entropy criterion itself is unweighted.
  std::int32_t wslot = 0;
  if (!est::weight_slot(nopt(n_weight), err_rhs, wslot)) return;
  ADDCOM.KWT = wslot;
  copy_print_switches(false, sw(shared_opt::s_dump), sw(s_pcov), sw(s_pcor), false, false);
  LODCOM.MBEG = iopt(shared_opt::i_beg);
  LODCOM.MEND = iopt(shared_opt::i_end);
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) return;
  std::vector<est::list_ref> cols;
  if (!est::checked_list(nf, wslot, err_no_data, cols)) return;
  const std::vector<int> rows = est::rows_in_use(cols, LODCOM.MBEG, LODCOM.MEND).obs;
  const int nob = static_cast<int>(rows.size());
  LODCOM.NOB = nob;
  if (nob < 1) {
    est::fail(" ...ERROR.." + ed::I(nob, 5) + " OBSERVATIONS IS NOT ENOUGH FOR ESTIMATION",
              err_no_data);
    return;
  }

  // Supports and priors.
  nl::gme_problem p;
  p.m = m;
  p.nobs = nob;
  p.qc = qc;
  p.left_out = qc >= 2 ? left_out : 1;
  p.logeps = ropt(r_logeps);
  p.pentype = pentype;
  p.penlambda = ropt(r_penlambd);
  p.penlow = ropt(r_penlow);
  p.penhigh = ropt(r_penhi);
  p.small = XLSCOM.SMALL;
  if (!nopt(n_zentropy).empty()) {
    p.M = 0;
    if (!read_matrix(n_zentropy, m, p.M, 2, false, p.z)) return;
  }
  if (!nopt(n_ventropy).empty()) {
    p.J = 0;
    if (!read_matrix(n_ventropy, nob, p.J, 2, false, p.v)) return;
  }
  if (!nopt(n_qprior).empty()) {
    // Linear model: one prior per support point (per regressor without
    // supports); choice model: one per observation and category.
    int c = qc >= 2 ? qc : std::max(1, p.M);
    if (!read_matrix(n_qprior, qc >= 2 ? nob : m, c, 1, true, p.q,
                     qc < 2 && p.M > 0 ? "ZENTROPY" : nullptr))
      return;
    p.qprior = true;
  }
  if (!nopt(n_uprior).empty()) {
    if (p.J == 0) {
      est::fail(" ...ERROR..UPRIOR= NEEDS VENTROPY=", err_shape);
      return;
    }
    int c = p.J;
    if (!read_matrix(n_uprior, nob, c, 1, true, p.u, "VENTROPY")) return;
    p.uprior = true;
  }
  // The work space of the multipliers: their K x K second derivatives (at
  // the start and at the solution), the product T and the work vectors.
  const std::int64_t K64 =
      qc >= 2 ? std::int64_t(m) * (qc - 1 + (left_out == 0 ? 1 : 0)) : std::int64_t(nob);
  const std::int64_t work =
      K64 > 100000000 ? ADDCOM.MAXADD : K64 * (K64 + 1) + 2 * std::int64_t(nob) * m + 4 * K64;
  if (ADDCOM.LASADD + work >= ADDCOM.MAXADD) {
    ADDCOM.NEED = ADDCOM.LASADD + work;
    NOCORE();
    return;
  }
  const int K = p.parameters();
  const int kout = qc >= 2 ? K : m;
  std::int32_t kstart = 0;
  if (!nopt(n_starting).empty()) {
    kstart = NAMLOC(nopt(n_starting));
    if (kstart <= 0 || !data_store::has_storage(kstart)) {
      est::fail(" ...ERROR..START= VARIABLE DOES NOT EXIST", err_start);
      return;
    }
  }
  GENCOM.NPARM = kout;
  OCOM.ONVAR = T_;
  const std::int32_t kcoefv = est::make_output(shared_opt::n_coef, vt_matrix, kout, 1);
  const std::int32_t kcovv =
      est::make_output(shared_opt::n_cov, vt_symmetric, std::int64_t(kout) * (kout + 1) / 2, kout);
  if (on(OCOM.ODONT) || !on(OCOM.ONVAR)) return;
  ADDCOM.KSTD = ADDCOM.KTRAT = ADDCOM.KPRED = ADDCOM.KRES = 0;
  if (!est::coefficient_places(kout, kcoefv, kcovv)) return;
  est::data_matrix dm;
  if (!dm.LOADTT(cols, rows, 0)) return;
  ADDCOM.NEED += work;
  if (ADDCOM.NEED >= ADDCOM.MAXADD) {
    NOCORE();
    return;
  }
  PARMSG();
  p.x.resize(static_cast<std::size_t>(m) * nob);
  p.y.resize(static_cast<std::size_t>(nob));
  dm.for_each_block([&](est::data_matrix& blk, std::int64_t first, std::int64_t n) {
    for (std::int64_t t = 0; t < n; ++t) {
      const std::size_t i = static_cast<std::size_t>(first - 1 + t);
      for (int j = 1; j <= m; ++j)
        p.x[static_cast<std::size_t>(j - 1) * nob + i] = blk.at(t + 1, j);
      p.y[i] = blk.at(t + 1, nf);
    }
  });
  // DEVIATIO: every variable, the dependent one included, about its mean.
  if (deviations)
    for (int j = 1; j <= nf; ++j) {
      real* v = j <= m ? p.x.data() + static_cast<std::size_t>(j - 1) * nob : p.y.data();
      real mean = 0;
      for (int i = 0; i < nob; ++i) mean += v[i];
      mean /= nob;
      print_line(ed::list_int(j) + ed::G(mean, 25, 16));
      for (int i = 0; i < nob; ++i) v[i] -= mean;
    }
  if (qc >= 2) {
    // The chosen category is coded 0 .. QC-1.
    for (int i = 0; i < nob; ++i) {
      const real y = p.y[static_cast<std::size_t>(i)];
      if (!(y >= 0 && y <= qc - 1 && y == vk::trunc(y))) {
        est::fail(" ...ERROR..DEP VAR IN OB. NO. " + ed::I(rows[static_cast<std::size_t>(i)], 5) +
                      " OUT OF RANGE " + ed::G(y, 13, 5),
                  err_range);
        return;
      }
    }
  }

  // The multipliers from zero, or from STARTING=.
  std::vector<real> b(static_cast<std::size_t>(K), 0);
  if (kstart > 0) {
    const int len = data_store::length_of(kstart);
    for (int k = 1; k <= std::min(K, len); ++k)
      b[static_cast<std::size_t>(k - 1)] = data_store::get(kstart, k);
  }
  nl::objective obj;
  obj.eval = [&p](const real* lambda, real& f, real*) { return nl::gme_dual(p, lambda, f); };
  const real delta = ropt(r_delta);
  const bool minfunc = qc < 2;
  nl::settings st;
  st.converge = ropt(r_converge);
  st.stepsize = delta;
  st.iter = iopt(i_iter);
  st.piter = iopt(i_piter);
  st.print = print;
  st.dfp = method == "DFP";
  st.numeric = true;
  st.show_f = minfunc;
  st.function_label = minfunc;
  st.method_word = method == "DFP" ? "DFP" : "BFGS";
  st.criterion_line = qc > 1 || p.qprior || p.uprior ? " GENERALIZED CROSS ENTROPY"
                                                     : " GENERALIZED MAXIMUM ENTROPY";
  const std::size_t np = static_cast<std::size_t>(K) * (K + 1) / 2;
  std::vector<real> H(np), g(static_cast<std::size_t>(K));
  if (print || sw(s_same)) {
    // The second derivatives at the start: printed, and the optimiser's
    // starting matrix under SAME (the identity otherwise). Without either
    // use the K x K differences are not formed.
    const bool have = dual_hessian(obj, b, delta, H);
    if (have && print) est::MDUMP(H, K, est::mdump_plain, {}, "  SECOND DERIVATIVES    ");
    st.start_h = have && sw(s_same);
  }
  const nl::outcome out = nl::NLQN(obj, K, b.data(), H.data(), g.data(), st);
  if (out.code == nl::start_invalid) {
    OCOM.ODONT = T_;
    set_err(err_no_value);
    est::withdraw();
    return;
  }
  const real fval = out.f;

  // The inverse second derivatives of the dual at the solution.
  std::vector<real> Hinv;
  bool have_inv = dual_hessian(obj, b, delta, Hinv);
  if (have_inv) {
    if (print) est::MDUMP(Hinv, K, est::mdump_plain, {}, "  SECOND DERIVATIVES    ");
    int fault = 0;
    if (PCHINV(Hinv.data(), K, fault) != 0) {
      INVERR(std::max(1, std::abs(fault)));
      have_inv = false;
    } else if (print) {
      est::MDUMP(Hinv, K, est::mdump_plain, {}, " INV OF SECOND DERIVS   ");
    }
  }

  const real zz = nob;
  std::vector<real> beta(static_cast<std::size_t>(kout), 0), V;
  std::vector<real> e(static_cast<std::size_t>(nob), 0);
  bool cov_ok = have_inv;
  if (qc < 2) {
    if (!linear_estimates(p, b, Hinv, print, cov_ok, beta, V, e)) return;
  } else {
    // Choice model: the multipliers are the coefficients, their covariance
    // the inverse second derivatives; the residual of an observation is its
    // category code less the expected code.
    beta = b;
    if (cov_ok) V = Hinv;
    std::vector<real> pc(static_cast<std::size_t>(qc));
    outbuf_writer w;
    for (int i = 0; i < nob; ++i) {
      nl::gme_choice_probabilities(p, b.data(), i, pc.data());
      real expected = 0;
      for (int c = 0; c < qc; ++c) expected += c * pc[c];
      e[i] = p.y[i] - expected;
      if (print && sw(s_bigout)) value_lines(w, " P" + ed::I(rows[i], 6), pc.data(), qc);
    }
  }
  if (!cov_ok) {
    if (!on(OSCOM.OZUL)) {
      print_line(" ...WARNING..COVARIANCE MATRIX AND STD ERRORS ARE INCORRECT");
      set_err(err_cov);
    }
    V.assign(static_cast<std::size_t>(kout) * (kout + 1) / 2, 0);
  }
  real sse = 0, sume = 0;
  for (real r : e) {
    sse += r * r;
    sume += r;
  }

  // The result: published, then the common printer.
  std::vector<real> xbar, xvar;
  est::AVES(dm, nf, xbar, xvar);
  if (deviations) std::fill(xbar.begin(), xbar.end(), VK_R(0.0));
  const real sst = xvar[static_cast<std::size_t>(nf - 1)];
  if (print && sw(s_bigout))
    print_line(" RESIDUAL  SSE SUME SST" + ed::G(sse, 15, 7) + ed::G(sume, 15, 7) +
               ed::G(sst, 15, 7));
  est::estimation_result res = est::result_of(cmd_gme, kout,
                                              {.n = zz,
                                               .df = sw(s_dn) ? zz : zz - kout,
                                               .sse = sse,
                                               .sst = sst,
                                               .seplot = sqrt(sse / zz),
                                               .llf = fval,
                                               .b = beta,
                                               .v = V,
                                               .obs = rows,
                                               .y = p.y,
                                               .e = e});
  const int sets = qc >= 2 ? K / m : 1;
  for (int c = 0; c < sets; ++c)
    for (int j = 1; j <= m; ++j) {
      est::name_entry(res, VLIST(j), VLAG(j));
      res.xbar.push_back(xbar[static_cast<std::size_t>(j - 1)]);
      res.xvar.push_back(xvar[static_cast<std::size_t>(j - 1)]);
    }
  est::name_entry(res, dep, deplag);
  res.xbar.push_back(xbar[static_cast<std::size_t>(nf - 1)]);
  res.xvar.push_back(xvar[static_cast<std::size_t>(nf - 1)]);
  res.choice_model = sets > 1;
  XLSCOM.XMAXL = fval;
  OLSCOM(oc_dn) = sw(s_dn) ? T_ : F_;
  // The linear model's covariance is T'T per unit error variance; the
  // fit statistics scale it by the variance of the estimate.
  OLSCOM(oc_mulsig) = qc < 2 ? T_ : F_;
  for (int k2 : {oc_gf, oc_loglog, oc_loglin, oc_linlog, oc_llf, oc_lm, oc_probit, oc_ut, oc_blup,
                 oc_dlag, oc_anova})
    OLSCOM(k2) = F_;
  est::publish(std::move(res));
  OLSOUT(est::last_estimation());
  INPCOM.LKOD = cmd_gme;
}

}  // namespace vk

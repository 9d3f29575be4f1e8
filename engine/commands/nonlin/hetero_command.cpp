// HETERO: a linear regression with ARCH/GARCH errors, or with a variance
// proportional to the squared mean or a function of the regressors,
// estimated by maximum likelihood (the quasi-Newton optimiser on the negative normal
// log-likelihood, derivatives by central differences), with the covariance
// from the numeric second derivatives at the estimates.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/nonlin/nonlin.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/least_squares_core.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/nl_minimisers.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/utilities.hpp"
#include "engine/regress/estimation.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

constexpr option_table<5, 7, 3, 5> het_options{
    {{"PRESAMP", "CONSTANT", "DUMP", "NUMERIC", "LIST"}},
    {{"BEG", "END", "ITER", "PITER", "ARCH", "GARCH", "MACH"}},
    {{"CONVERGE", "DELTA", "ARCHM"}},
    {{"MODEL", "TYPE", "METHOD", "COEF", "STDRESID"}}};
constexpr int s_presamp = het_options.switches.position("PRESAMP");
constexpr int s_constant = het_options.switches.position("CONSTANT");
constexpr int s_dump = het_options.switches.position("DUMP");
constexpr int s_list = het_options.switches.position("LIST");
constexpr int i_beg = het_options.integers.position("BEG");
constexpr int i_end = het_options.integers.position("END");
constexpr int i_iter = het_options.integers.position("ITER");
constexpr int i_piter = het_options.integers.position("PITER");
constexpr int i_arch = het_options.integers.position("ARCH");
constexpr int i_garch = het_options.integers.position("GARCH");
constexpr int i_mach = het_options.integers.position("MACH");
constexpr int r_converge = het_options.reals.position("CONVERGE");
constexpr int r_delta = het_options.reals.position("DELTA");
constexpr int r_archm = het_options.reals.position("ARCHM");
constexpr int n_model = het_options.names.position("MODEL");
constexpr int n_type = het_options.names.position("TYPE");
constexpr int n_method = het_options.names.position("METHOD");
constexpr int n_coef = het_options.names.position("COEF");
constexpr int n_stdresid = het_options.names.position("STDRESID");

constexpr int err_rhs = 52014, err_model = 52018, err_type = 52019, err_list = 52040,
              err_no_data = 52034, err_few = 52041, err_start = 79001, err_missing = 52042,
              err_unavailable = 52043;

using opt::iopt;
using opt::nopt;
using opt::ropt;
using opt::set_sw;
using opt::sw;

// Variance models: the ARCH model's recursion or a function of variance
// variables z (the mean regressors without the constant, then ones).
enum het_code { h_arch = 0, h_depvar = 1, h_varlin = 2, h_stdlin = 3, h_mult = 4 };

// y_t = x_t'b + e_t with variance h_t. ARCH: h_t = a0 + sum a_j e_{t-j}^2 +
// sum g_j h_{t-j}, where e^2 before the sample is J (PRESAMP) or s^2 (the
// last parameter) and h is J. DEPVAR: h_t = (d x_t'b)^2. VARLIN, STDLIN,
// MULT: u = z_t'f and h_t = u, u^2, exp(u).
struct het_model {
  int code = h_arch, k = 0, q = 0, p = 0, v = 0, n = 0;
  bool presamp = false;
  real J = 0;
  std::vector<real> x, z, y;  // column-major, n rows
  std::vector<real> e, h;     // of the last evaluation

  int K() const {
    if (code == h_arch) return k + 1 + q + p + (presamp ? 0 : 1);
    return k + (code == h_depvar ? 1 : v);
  }

  // -log L at P. False where it does not exist: a variance below 1e-16 or
  // not finite, a residual beyond 1e14.
  bool value(const real* P, real& f) {
    e.assign(static_cast<std::size_t>(n), 0);
    h.assign(static_cast<std::size_t>(n), 0);
    const real* a = P + k;  // ARCH: a0, a1..aq; otherwise d or f
    const real* g = a + 1 + q;
    const real m = code != h_arch ? 0 : presamp ? J : P[K() - 1] * P[K() - 1];
    const real exlim = machine().exlim;
    real s = 0;
    for (int t = 0; t < n; ++t) {
      real et = y[t];
      for (int j = 0; j < k; ++j) et -= P[j] * x[static_cast<std::size_t>(j) * n + t];
      if (!(fabs(et) <= VK_R(1e14))) return false;
      real ht = 0;
      if (code == h_arch) {
        ht = a[0];
        for (int j = 1; j <= q; ++j) ht += a[j] * (t - j >= 0 ? e[t - j] * e[t - j] : m);
        for (int j = 1; j <= p; ++j) ht += g[j - 1] * (t - j >= 0 ? h[t - j] : J);
      } else if (code == h_depvar) {
        ht = (a[0] * (y[t] - et)) * (a[0] * (y[t] - et));
      } else {
        real u = 0;
        for (int j = 0; j < v; ++j) u += a[j] * z[static_cast<std::size_t>(j) * n + t];
        if (code == h_mult && u > exlim) return false;
        ht = code == h_varlin ? u : code == h_stdlin ? u * u : exp(u);
      }
      if (!(ht >= VK_R(1e-16)) || !vk::isfinite(ht)) return false;
      e[t] = et;
      h[t] = ht;
      s += (log(ht) + et * et / ht) / 2 + VK_R(0.9189385332046739);
    }
    f = s;
    return vk::isfinite(f);
  }
};

// Second derivatives of f at b by central differences, the step of each
// coefficient delta times its size (at least delta), so that large and
// small coefficients are differenced alike. False when a point has no value.
bool hessian(const nl::objective& obj, std::vector<real> b, real delta, std::vector<real>& H) {
  const int K = static_cast<int>(b.size());
  H.assign(static_cast<std::size_t>(K) * (K + 1) / 2, 0);
  std::vector<real> st(static_cast<std::size_t>(K));
  for (int i = 0; i < K; ++i) st[i] = delta * std::max(VK_R(1.0), fabs(b[i]));
  auto f = [&](real& v) { return obj.eval(b.data(), v, nullptr); };
  real f0 = 0;
  if (!f(f0)) return false;
  // f at b with coefficient i moved by di steps and j by dj steps.
  auto at = [&](int i, real di, int j, real dj, real& v) {
    const real bi = b[i], bj = b[j];
    b[i] += di * st[i];
    b[j] += dj * st[j];
    const bool ok = f(v);
    b[i] = bi;
    b[j] = bj;
    return ok;
  };
  for (int j = 0; j < K; ++j)
    for (int i = 0; i <= j; ++i) {
      real a = 0, c = 0, d = 0, e = 0;
      if (i == j) {
        if (!at(i, 1, i, 0, a) || !at(i, -1, i, 0, c)) return false;
        H[packed_at(i + 1, i + 1)] = (a - 2 * f0 + c) / (st[i] * st[i]);
      } else {
        if (!at(i, 1, j, 1, a) || !at(i, 1, j, -1, c) || !at(i, -1, j, 1, d) ||
            !at(i, -1, j, -1, e))
          return false;
        H[packed_at(i + 1, j + 1)] = (a - c - d + e) / (4 * st[i] * st[j]);
      }
    }
  return true;
}

}  // namespace

void HETERO() {
  trace_if("NLHET");
  const bool print = on(OCOM.OPUT);
  if (SCNCOM.NF < 1) return;
  opt::begin(het_options);
  set_sw(s_constant, true);
  set_sw(s_dump, on(OSCOM.ODMMP));
  iopt(i_beg) = DATCOM.IBEG;
  iopt(i_end) = DATCOM.IEND;
  iopt(i_iter) = 100;
  iopt(i_piter) = print ? 15 : 0;
  ropt(r_converge) = VK_R(0.00001);
  ropt(r_delta) = VK_R(0.0001);
  ropt(r_archm) = -999;
  if (SCNCOM.NOPS > 0) {
    OPTION(het_options);
    if (on(OCOM.ODONT)) return;
  }
  if (est::name_without_value(het_options.names.words.data(), het_options.n_name,
                              " ...ERROR..IN RIGHT HAND SIDE OF OPTION..", err_rhs))
    return;
  if (!nopt(n_type).empty()) {
    est::fail(" ...ERROR..TYPE= OPTION NOT ALLOWED", err_type);
    return;
  }
  const bool arch_given =
      iopt(i_arch) > 0 || iopt(i_garch) > 0 || iopt(i_mach) > 0 || ropt(r_archm) != -999;
  std::string model = nopt(n_model);
  if (model.empty()) model = arch_given ? "ARCH" : "DEPVAR";
  if (model != "ARCH" && model != "DEPVAR" && model != "VARLIN" && model != "STDLIN" &&
      model != "MULT") {
    est::fail(" ...ERROR..INVALID MODEL= OPTION", err_model);
    return;
  }
  if (model != "ARCH" && arch_given) {
    est::fail(" ...ERROR..ARCH ERRORS NOT ALLOWED", 52017);
    return;
  }
  if (iopt(i_mach) > 0 || ropt(r_archm) != -999) {
    est::fail(" ...ERROR..MACH= AND ARCHM= ARE NOT AVAILABLE IN THIS BUILD", err_unavailable);
    return;
  }
  const int code = model == "ARCH"     ? h_arch
                   : model == "DEPVAR" ? h_depvar
                   : model == "VARLIN" ? h_varlin
                   : model == "STDLIN" ? h_stdlin
                                       : h_mult;
  std::string method = nopt(n_method);
  if (method.empty()) method = "BFGS";
  if (method != "BFGS" && method != "DFP") {
    print_line(" ...ERROR..METHOD=" + method);
    print_line("   NOT VALID FOR HET");
    return;
  }

  // The list: regressors, the constant, the dependent variable last.
  const std::int32_t dep = VLIST(1), deplag = VLAG(1);
  int nf = SCNCOM.NF;
  const bool listed = est::dependent_last(sw(s_constant), nf);
  if (!listed) {
    est::fail(" ...ERROR..INVALID LIST OF INDEPENDENT VARIABLES", err_list);
    return;
  }
  SCNCOM.NF = nf;
  SCNCOM.ND = dep;
  het_model gm;
  gm.code = code;
  gm.k = nf - 1;
  if (code == h_arch) {
    gm.q = std::max<int>(1, iopt(i_arch));
    gm.p = std::max<int>(0, iopt(i_garch));
  }
  // The variance variables: the regressors other than the constant, and ones.
  std::vector<int> zcols;
  if (code >= h_varlin) {
    for (int j = 1; j < nf; ++j)
      if (VLIST(j) != est::constant_code()) zcols.push_back(j);
    gm.v = static_cast<int>(zcols.size()) + 1;
  }
  gm.presamp = sw(s_presamp);
  const int K = gm.K();
  LODCOM.MBEG = iopt(i_beg);
  LODCOM.MEND = iopt(i_end);
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) return;
  std::vector<est::list_ref> cols;
  if (!est::checked_list(nf, 0, err_no_data, cols)) return;
  est::sample_rows in_use = est::rows_in_use(cols, LODCOM.MBEG, LODCOM.MEND);
  const std::vector<int> rows = in_use.obs;
  const int N = static_cast<int>(rows.size());
  // The recursion runs over consecutive observations.
  if (N > 0 && rows.back() - rows.front() + 1 != N) {
    est::fail(" ...ERROR..MISSING VALUES INSIDE THE SAMPLE OF AN ARCH MODEL", err_missing);
    return;
  }
  LODCOM.NOB = N;
  GENCOM.NPARM = K;
  if (N <= K + gm.q) {
    est::fail(" ...ERROR.." + ed::I(N, 5) + " OBSERVATIONS IS NOT ENOUGH FOR ESTIMATION", err_few);
    return;
  }
  OCOM.ONVAR = T_;
  const std::int32_t kcoefv = est::make_output(n_coef, vt_matrix, K, 1);
  const std::int32_t kstdres = est::make_output(n_stdresid, vt_data, LODCOM.MEND, 1);
  if (on(OCOM.ODONT) || !on(OCOM.ONVAR)) return;
  ADDCOM.KSTD = ADDCOM.KTRAT = ADDCOM.KPRED = ADDCOM.KRES = 0;
  if (!est::coefficient_places(K, kcoefv, 0)) return;
  est::data_matrix dm;
  if (!dm.LOADTT(cols, rows, 0)) return;
  PARMSG();
  gm.n = N;
  gm.x.resize(static_cast<std::size_t>(gm.k) * N);
  gm.y.resize(static_cast<std::size_t>(N));
  dm.for_each_block([&](est::data_matrix& blk, std::int64_t first, std::int64_t n) {
    for (std::int64_t t = 0; t < n; ++t) {
      const std::size_t i = static_cast<std::size_t>(first - 1 + t);
      for (int j = 1; j <= gm.k; ++j)
        gm.x[static_cast<std::size_t>(j - 1) * N + i] = blk.at(t + 1, j);
      gm.y[i] = blk.at(t + 1, nf);
    }
  });
  if (code >= h_varlin) {
    gm.z.assign(static_cast<std::size_t>(gm.v) * N, 1);
    for (std::size_t c = 0; c < zcols.size(); ++c)
      for (int t = 0; t < N; ++t)
        gm.z[c * N + t] = gm.x[static_cast<std::size_t>(zcols[c] - 1) * N + t];
    if (print) {
      print_line(" ...NOTE..THE VARIANCE EQUATION EXOGENOUS VARIABLES");
      print_line(" ARE SET TO THE MEAN EQUATION EXOGENOUS VARIABLES");
    }
  }

  // Starting values: least squares for b, J = SSE/N, the ARCH terms from
  // the regression of e^2 on a constant and its q lags, GARCH terms 0.
  std::vector<real> P(static_cast<std::size_t>(K), 0);
  real sse = 0;
  {
    std::vector<int> xc(static_cast<std::size_t>(gm.k));
    for (int j = 1; j <= gm.k; ++j) xc[j - 1] = j;
    if (gm.k > 0) {
      est::ls_fit ls = est::LSREG(dm, xc, nf);
      if (ls.status == est::ls_status::ok)
        for (std::size_t j = 0; j < ls.kept.size(); ++j)
          P[static_cast<std::size_t>(ls.kept[j] - 1)] = ls.b[j];
    }
  }
  std::vector<real> e2(static_cast<std::size_t>(N));
  for (int t = 0; t < N; ++t) {
    real et = gm.y[t];
    for (int j = 0; j < gm.k; ++j) et -= P[j] * gm.x[static_cast<std::size_t>(j) * N + t];
    e2[t] = et * et;
    sse += e2[t];
  }
  gm.J = sse / N;
  real syy0 = 0;
  for (real yt : gm.y) syy0 += yt * yt;
  if (code == h_depvar) P[static_cast<std::size_t>(gm.k)] = sqrt(sse / syy0);
  if (code == h_varlin) P[static_cast<std::size_t>(K - 1)] = gm.J;
  if (code == h_stdlin) P[static_cast<std::size_t>(K - 1)] = sqrt(gm.J);
  if (code == h_mult) P[static_cast<std::size_t>(K - 1)] = log(gm.J);
  if (code == h_arch) {
    const int q = gm.q, o = q + 2;
    std::vector<real> A(static_cast<std::size_t>(o) * (o + 1) / 2, 0),
        r(static_cast<std::size_t>(o));
    for (int t = q; t < N; ++t) {
      r[0] = 1;
      for (int j = 1; j <= q; ++j) r[j] = e2[t - j];
      r[q + 1] = e2[t];
      for (int j = 1; j <= o; ++j)
        for (int i = 1; i <= j; ++i) A[packed_at(i, j)] += r[i - 1] * r[j - 1];
    }
    std::vector<real> rhs(static_cast<std::size_t>(q + 1));
    for (int i = 1; i <= q + 1; ++i) rhs[i - 1] = A[packed_at(i, o)];
    std::vector<real> M(static_cast<std::size_t>(q + 1) * (q + 2) / 2);
    for (int j = 1; j <= q + 1; ++j)
      for (int i = 1; i <= j; ++i) M[packed_at(i, j)] = A[packed_at(i, j)];
    int fault = 0;
    if (PCHSLV(M.data(), q + 1, rhs.data(), fault) == 0) {
      for (int j = 0; j <= q; ++j) P[static_cast<std::size_t>(gm.k + j)] = rhs[j];
    } else {
      print_line(" ...ERROR..SINGULAR MATRIX IN ARCH STARTING VALUES");
      P[static_cast<std::size_t>(gm.k)] = gm.J;
    }
  }
  if (code == h_arch && !gm.presamp) P[static_cast<std::size_t>(K - 1)] = sqrt(gm.J);

  if (print) {
    print_line("");
    print_line(" " + ed::A(model, 8) + " HETEROSKEDASTICITY MODEL" + ed::I(N, 8) + " OBSERVATIONS");
    print_line("          NUMERIC DERIVATIVES");
    if (code == h_arch && gm.presamp)
      print_line(" PRE-SAMPLE VARIANCE ESTIMATE = " + ed::G(gm.J, 12, 5));
  }
  nl::objective obj;
  obj.eval = [&gm, K](const real* b, real& f, real* g) {
    if (g != nullptr) std::fill(g, g + K, real(0));
    return gm.value(b, f);
  };
  real f0 = 0;
  if (!gm.value(P.data(), f0)) {
    print_line(" STARTING VALUES");
    std::string line;
    for (int j = 0; j < K; ++j) {
      line += ed::G(P[j], 15, 7);
      if ((j + 1) % 5 == 0 || j + 1 == K) {
        print_line(line);
        line.clear();
      }
    }
    print_line(" THE STARTING VALUES GIVE NEGATIVE VARIANCE OR OVERFLOWS");
    print_line(" RERUN WITH THE START= OPTION");
    OCOM.ODONT = T_;
    set_err(err_start);
    return;
  }
  const real delta = ropt(r_delta);
  const std::size_t np = static_cast<std::size_t>(K) * (K + 1) / 2;
  std::vector<real> H(np, 0), G(static_cast<std::size_t>(K)), V;
  if (!hessian(obj, P, delta, H)) H.assign(np, 0);
  nl::settings st;
  st.converge = ropt(r_converge);
  st.stepsize = delta;
  st.iter = iopt(i_iter);
  st.piter = iopt(i_piter);
  st.print = print;
  st.dfp = method == "DFP";
  st.numeric = true;
  st.start_h = true;
  st.method_word = method == "DFP" ? "DFP" : "BFGS";
  const nl::outcome out = nl::NLQN(obj, K, P.data(), H.data(), G.data(), st);
  const real llf = -out.f;
  // Covariance: numeric second derivatives at the estimates.
  bool cov_ok = false;
  {
    if (hessian(obj, P, delta, V)) {
      if (sw(s_dump) && print) est::MDUMP(V, K, est::mdump_plain, {}, " NUMERIC 2ND DERIVATIVES");
      set_inversion_label(" ...NOTE..ATTEMPTING INVERSION OF HESSIAN FOR COVARIANCE MATRIX");
      int fault = 0;
      cov_ok = PCHINV(V.data(), K, fault) == 0;
      if (!cov_ok) INVERR(std::max(1, std::abs(fault)));
      set_inversion_label("");
    }
  }
  if (!cov_ok) {
    print_line(" ...WARNING..COVARIANCE MATRIX AND STD ERRORS ARE INCORRECT");
    V.assign(np, 0);
  }
  real f1 = 0;
  gm.value(P.data(), f1);  // the residuals and variances of the estimates
  real persistence = 0;
  for (int j = 1; j <= gm.q + gm.p; ++j) persistence += P[static_cast<std::size_t>(gm.k + j)];
  if (code == h_arch && persistence >= 1)
    print_line(" ...WARNING..STATIONARITY CONSTRAINTS NOT SATISFIED");
  // Fit: squared correlation of y and x'b.
  real sy = 0, syy = 0, sf = 0, sff = 0, syf = 0, esse = 0;
  std::vector<real> e(static_cast<std::size_t>(N));
  for (int t = 0; t < N; ++t) {
    const real yt = gm.y[t], ft = yt - gm.e[t];
    sy += yt;
    syy += yt * yt;
    sf += ft;
    sff += ft * ft;
    syf += yt * ft;
    esse += gm.e[t] * gm.e[t];
    e[t] = gm.e[t];
  }
  const real n = N, den = (n * sff - sf * sf) * (n * syy - sy * sy);
  const real rsq = den > 0 ? (n * syf - sy * sf) * (n * syf - sy * sf) / den : 0;
  // The coefficient table: the mean coefficients by their variables, then
  // ARCH: ALPHA0..ALPHAq, GAMMA1..GAMMAp and, without PRESAMP, the
  // presample residual PRESAMP; DEPVAR: DELTA; the variance functions: the
  // variance variables' names.
  std::vector<std::string> names;
  for (int j = 1; j <= gm.k; ++j) names.push_back(ref_name8(VLIST(j)));
  if (code == h_arch) {
    for (int j = 0; j <= gm.q; ++j) names.push_back("ALPHA" + std::to_string(j));
    for (int j = 1; j <= gm.p; ++j) names.push_back("GAMMA" + std::to_string(j));
    if (!gm.presamp) names.push_back("PRESAMP");
  } else if (code == h_depvar) {
    names.push_back("DELTA");
  } else {
    for (int j : zcols) names.push_back(ref_name8(VLIST(j)));
    names.push_back(ref_name8(est::constant_code()));
  }
  if (print) {
    print_line("");
    print_line(" SQUARED CORR. COEF. BETWEEN OBSERVED AND PREDICTED" + ed::F(rsq, 10, 5));
    print_line("");
    print_line(" ASY. COVARIANCE MATRIX OF PARAMETER ESTIMATES IS ESTIMATED USING");
    print_line(" NUMERIC 2ND DERIVATIVES");
    print_line("");
    print_line(" VARIABLE   COEFFICIENT   STD ERROR     T-RATIO");
    for (int j = 1; j <= K; ++j) {
      const real vjj = V[packed_at(j, j)];
      const real se = vjj > 0 ? sqrt(vjj) : 0;
      print_line(" " + ed::A(names[static_cast<std::size_t>(j - 1)], 8) + ed::G(P[j - 1], 13, 5) +
                 ed::G(se, 13, 5) + ed::G(se > 0 ? P[j - 1] / se : 0, 13, 5));
    }
    print_line("");
    print_line(" LOG OF THE LIKELIHOOD FUNCTION =" + ed::G(llf, 13, 6));
  }
  if (sw(s_list) && print) {
    print_line("");
    print_line("     OBS.   CALCULATED  VARIANCE  STANDARDIZED");
    print_line("      NO.    RESIDUAL               RESIDUAL");
    for (int t = 0; t < N; ++t)
      print_line(" " + ed::I(rows[t], 7) + "   " + ed::G(gm.e[t], 12, 5) + ed::G(gm.h[t], 12, 5) +
                 ed::G(gm.e[t] / sqrt(gm.h[t]), 12, 5));
  }
  for (int t = 0; t < N; ++t) est::store(kstdres, rows[t], gm.e[t] / sqrt(gm.h[t]));

  // The result, published; the common printer in its limited mode stores
  // the standard errors and the $ results.
  est::estimation_result res;
  res.command = cmd_hetero;
  res.ncoef = K;
  res.nobs = N;
  res.zz = n;
  res.swt = n;
  res.df = n - K;
  res.sse = esse;
  res.sst = syy - sy * sy / n;
  res.raw = syy;
  res.seplot = sqrt(esse / n);
  res.xmaxl = llf;
  for (int j = 1; j <= K; ++j) {
    res.refs.push_back(j <= gm.k ? VLIST(j) : est::constant_code());
    res.lags.push_back(j <= gm.k ? VLAG(j) : 0);
  }
  res.refs.push_back(dep);
  res.lags.push_back(deplag);
  res.obs = rows;
  res.b = P;
  res.v = V;
  res.y = gm.y;
  res.e = e;
  est::publish(std::move(res));
  XLSCOM.XMAXL = llf;
  XLSCOM.RSQR = rsq;
  for (int k2 : {oc_ut, oc_mulsig, oc_anova, oc_dlag, oc_lm, oc_pcov, oc_pcor}) OLSCOM(k2) = F_;
  OLSCOM(oc_probit) = T_;
  OLSCOM(oc_dn) = T_;
  std::vector<real> bo = P, vo = V, xbar(static_cast<std::size_t>(K) + 1, 0),
                    xvar(static_cast<std::size_t>(K) + 1, 0);
  xbar[static_cast<std::size_t>(K)] = sy / n;
  xvar[static_cast<std::size_t>(K)] = syy - sy * sy / n;
  OLSOUT(bo, vo, xbar, xvar, gm.y, e);
  OLSCOM(oc_probit) = F_;
  set_result(rs_llf, llf);
  est::keep_coefficients(P, V);
  INPCOM.LKOD = cmd_hetero;
}

}  // namespace vk

// HETERO: a linear regression with ARCH/GARCH errors (optionally with
// moving-average errors and an ARCH-in-mean term), or with a variance
// proportional to the squared mean or a function of variance variables,
// estimated by maximum likelihood with the quasi-Newton optimiser on the
// negative normal log-likelihood. Derivatives are analytic unless NUMERIC
// (or ARCHM=) asks for central differences; the covariance comes from the
// information matrix, the outer product of the per-observation gradients
// (OPGCOV), numeric second derivatives (NUMCOV) or, under NUMERIC, the
// optimiser's own inverse Hessian.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/commands/nonlin/controller_options.hpp"
#include "engine/commands/nonlin/iterate_records.hpp"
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
#include "engine/session/scan_results.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

constexpr option_table<13, 9, 3, 9> het_options{
    {{"PRESAMP", "CONSTANT", "DUMP", "NUMERIC", "LIST", "NUMCOV", "OPGCOV", "NORMALIZ", "LOGLOG",
      "LOGLIN", "SAME", "OPGSTART", "REWIND"}},
    {{"BEG", "END", "ITER", "PITER", "ARCH", "GARCH", "MACH", "IN", "OUT"}},
    {{"CONVERGE", "DELTA", "ARCHM"}},
    {{"MODEL", "TYPE", "METHOD", "COEF", "STDRESID", "WEIGHT", "GMATRIX", "STARTING", "ZMATRIX"}}};
constexpr int s_presamp = het_options.switches.position("PRESAMP");
constexpr int s_numeric = het_options.switches.position("NUMERIC");
constexpr int s_numcov = het_options.switches.position("NUMCOV");
constexpr int s_opgcov = het_options.switches.position("OPGCOV");
constexpr int s_normaliz = het_options.switches.position("NORMALIZ");
constexpr int s_loglog = het_options.switches.position("LOGLOG");
constexpr int s_loglin = het_options.switches.position("LOGLIN");
constexpr int s_same = het_options.switches.position("SAME");
constexpr int s_opgstart = het_options.switches.position("OPGSTART");
constexpr int s_rewind = het_options.switches.position("REWIND");
constexpr int i_in = het_options.integers.position("IN");
constexpr int i_out = het_options.integers.position("OUT");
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
constexpr int n_stdresid = het_options.names.position("STDRESID");
constexpr int n_weight = het_options.names.position("WEIGHT");
constexpr int n_gmatrix = het_options.names.position("GMATRIX");
constexpr int n_starting = het_options.names.position("STARTING");
constexpr int n_zmatrix = het_options.names.position("ZMATRIX");
using shared_opt = est::shared_options<het_options>;

constexpr int err_rhs = 52014, err_exog = 52016, err_arch = 52017, err_model = 52018,
              err_type = 52019, err_list = 52040, err_no_data = 52034, err_few = 52041,
              err_start = 79001, err_weight = 79020, err_missing = 52042;

using namespace est::controller_names;

// Variance models: the ARCH model's recursion or a function of variance
// variables z (the last of them a column of ones).
enum het_code { h_arch = 0, h_depvar = 1, h_varlin = 2, h_stdlin = 3, h_mult = 4 };

// The curvature matrix wanted from derivatives(): none, the outer product
// of the per-observation gradients, or the information matrix.
enum curvature { c_none = 0, c_opg = 1, c_info = 2 };

// y_t = x_t'b + e_t with variance h_t.
// ARCH: h_t = a0 + sum a_j e_{t-j}^2 + sum g_j h_{t-j} + z_t'f, where e^2
// before the sample is J (PRESAMP) or s^2 (the last parameter) and h is J;
// e_t = y_t - x_t'b - d m(h_t) - sum th_j e_{t-j} (e before the sample 0),
// m(h) = ln h, h or h^power for the ARCH-in-mean term.
// DEPVAR: h_t = (d x_t'b)^2. VARLIN, STDLIN, MULT: u = z_t'f and h_t = u,
// u^2, exp(u).
// Parameters: b (k); ARCH: d (with ARCH-M), th (r), a0, a (q), g (p), f
// (v), s (without PRESAMP); DEPVAR: d; the others: f (v).
// Observation t counts w_t times in the likelihood (w empty: once).
struct het_model {
  int code = h_arch, k = 0, d = 0, r = 0, q = 0, p = 0, v = 0, n = 0;
  bool presamp = false;
  real J = 0, power = 0;
  std::vector<real> x, z, y, w;  // column-major, n rows
  std::vector<real> e, h;        // of the last evaluation
  std::vector<real> dh, de;      // derivatives of h_t and e_t, K per row

  int id() const { return k; }
  int ith() const { return k + d; }
  int ia0() const { return k + d + r; }
  int ig() const { return ia0() + 1 + q; }
  int iph() const { return code == h_arch ? ig() + p : k; }
  int is() const { return iph() + v; }
  // The parameter count in 64 bits: the ARCH, GARCH and MA orders run up
  // to 2147483647 each. K() and the positions above are used once the
  // count has been found below the number of observations.
  std::int64_t parameter_count() const {
    if (code == h_arch) return std::int64_t(k) + d + r + 1 + q + p + v + (presamp ? 0 : 1);
    return std::int64_t(k) + (code == h_depvar ? 1 : v);
  }
  int K() const { return static_cast<int>(parameter_count()); }
  real weight(int t) const { return w.empty() ? real(1) : w[static_cast<std::size_t>(t)]; }
  real xv(int j, int t) const { return x[static_cast<std::size_t>(j) * n + t]; }
  real zv(int j, int t) const { return z[static_cast<std::size_t>(j) * n + t]; }
  // The ARCH-in-mean function and its derivative.
  real mean_term(real ht) const { return power == 0 ? log(ht) : power == 1 ? ht : pow(ht, power); }
  real mean_slope(real ht) const {
    return power == 0 ? 1 / ht : power == 1 ? real(1) : power * pow(ht, power - 1);
  }

  // -log L at P. False where it does not exist: a variance below 1e-16 or
  // not finite, a residual beyond 1e14.
  bool value(const real* P, real& f) {
    e.assign(static_cast<std::size_t>(n), 0);
    h.assign(static_cast<std::size_t>(n), 0);
    const real m = code != h_arch ? 0 : presamp ? J : P[is()] * P[is()];
    const real exlim = machine().exlim;
    real s = 0;
    for (int t = 0; t < n; ++t) {
      real et = y[t];
      for (int j = 0; j < k; ++j) et -= P[j] * xv(j, t);
      real ht = 0;
      if (code == h_arch) {
        const real* a = P + ia0();
        const real* g = P + ig();
        ht = a[0];
        for (int j = 1; j <= q; ++j) ht += a[j] * (t - j >= 0 ? e[t - j] * e[t - j] : m);
        for (int j = 1; j <= p; ++j) ht += g[j - 1] * (t - j >= 0 ? h[t - j] : J);
        for (int j = 0; j < v; ++j) ht += P[iph() + j] * zv(j, t);
        if (!(ht >= VK_R(1e-16)) || !vk::isfinite(ht)) return false;
        if (d > 0) et -= P[id()] * mean_term(ht);
        for (int j = 1; j <= r && t - j >= 0; ++j) et -= P[ith() + j - 1] * e[t - j];
      } else if (code == h_depvar) {
        ht = (P[k] * (y[t] - et)) * (P[k] * (y[t] - et));
      } else {
        real u = 0;
        for (int j = 0; j < v; ++j) u += P[k + j] * zv(j, t);
        if (code == h_mult && u > exlim) return false;
        ht = code == h_varlin ? u : code == h_stdlin ? u * u : exp(u);
      }
      if (!(ht >= VK_R(1e-16)) || !vk::isfinite(ht)) return false;
      if (!(fabs(et) <= VK_R(1e14))) return false;
      e[t] = et;
      h[t] = ht;
      s += weight(t) * ((log(ht) + et * et / ht) / 2 + VK_R(0.9189385332046739));
    }
    f = s;
    return vk::isfinite(f);
  }

  // Analytic derivatives at P, after value(P) has filled e and h: the
  // gradient of -log L in grad; the curvature matrix c (packed, K(K+1)/2)
  // summed over the observations; the per-observation gradients of log L
  // (n rows, K columns, column-major) in gcols when it is not null.
  void derivatives(const real* P, real* grad, curvature c, real* H, std::vector<real>* gcols) {
    const int K = this->K();
    const std::size_t uK = static_cast<std::size_t>(K);
    dh.assign(static_cast<std::size_t>(n) * uK, 0);
    de.assign(static_cast<std::size_t>(n) * uK, 0);
    std::fill(grad, grad + K, real(0));
    if (c != c_none) std::fill(H, H + uK * (uK + 1) / 2, real(0));
    std::vector<real> gt(uK);
    const real m = code != h_arch ? 0 : presamp ? J : P[is()] * P[is()];
    for (int t = 0; t < n; ++t) {
      real* dht = dh.data() + static_cast<std::size_t>(t) * uK;
      real* det = de.data() + static_cast<std::size_t>(t) * uK;
      const real et = e[t], ht = h[t];
      if (code == h_arch) {
        auto dh_at = [&](int u) { return dh.data() + static_cast<std::size_t>(u) * uK; };
        auto de_at = [&](int u) { return de.data() + static_cast<std::size_t>(u) * uK; };
        const real* a = P + ia0();
        const real* g = P + ig();
        // h_t through the lagged squared residuals (the mean side), then
        // the variance coefficients' own terms.
        for (int l = 1; l <= q && t - l >= 0; ++l) {
          const real c2 = 2 * a[l] * e[t - l];
          const real* dep = de_at(t - l);
          for (int i = 0; i < K; ++i) dht[i] += c2 * dep[i];
        }
        dht[ia0()] += 1;
        for (int l = 1; l <= q; ++l) dht[ia0() + l] += t - l >= 0 ? e[t - l] * e[t - l] : m;
        for (int l = 1; l <= p; ++l) dht[ig() + l - 1] += t - l >= 0 ? h[t - l] : J;
        for (int j = 0; j < v; ++j) dht[iph() + j] += zv(j, t);
        if (!presamp)
          for (int l = t + 1; l <= q; ++l) dht[is()] += 2 * P[is()] * a[l];
        for (int l = 1; l <= p && t - l >= 0; ++l) {
          const real* dhp = dh_at(t - l);
          for (int i = 0; i < K; ++i) dht[i] += g[l - 1] * dhp[i];
        }
        // e_t: the regressors, the ARCH-in-mean term, the lagged residuals.
        for (int j = 0; j < k; ++j) det[j] = -xv(j, t);
        if (d > 0) {
          det[id()] -= mean_term(ht);
          const real sl = P[id()] * mean_slope(ht);
          for (int i = 0; i < K; ++i) det[i] -= sl * dht[i];
        }
        for (int l = 1; l <= r && t - l >= 0; ++l) {
          det[ith() + l - 1] -= e[t - l];
          const real* dep = de_at(t - l);
          for (int i = 0; i < K; ++i) det[i] -= P[ith() + l - 1] * dep[i];
        }
      } else {
        for (int j = 0; j < k; ++j) det[j] = -xv(j, t);
        if (code == h_depvar) {
          const real mu = y[t] - et;
          for (int j = 0; j < k; ++j) dht[j] = 2 * P[k] * P[k] * mu * xv(j, t);
          dht[k] = 2 * P[k] * mu * mu;
        } else {
          real u = 0;
          for (int j = 0; j < v; ++j) u += P[k + j] * zv(j, t);
          const real s = code == h_varlin ? real(1) : code == h_stdlin ? 2 * u : ht;
          for (int j = 0; j < v; ++j) dht[k + j] = s * zv(j, t);
        }
      }
      const real A = (et * et / ht - 1) / (2 * ht), B = et / ht, wt = weight(t);
      for (int i = 0; i < K; ++i) {
        gt[i] = A * dht[i] - B * det[i];
        grad[i] -= wt * gt[i];
      }
      if (gcols != nullptr)
        for (int i = 0; i < K; ++i) (*gcols)[static_cast<std::size_t>(i) * n + t] = gt[i];
      if (c == c_opg) {
        for (int j = 0; j < K; ++j)
          for (int i = 0; i <= j; ++i) H[packed_at(i + 1, j + 1)] += wt * gt[i] * gt[j];
      } else if (c == c_info) {
        const real hh = wt / (2 * ht * ht), he = wt / ht;
        for (int j = 0; j < K; ++j)
          for (int i = 0; i <= j; ++i)
            H[packed_at(i + 1, j + 1)] += hh * dht[i] * dht[j] + he * det[i] * det[j];
      }
    }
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

// One HETERO command between its steps.
struct het_run {
  bool print = false, archm = false, numeric = false, z_from_x = false, dump = false;
  std::string model, method;
  int code = h_arch, nf = 0, nz = 0, K = 0, N = 0, out_unit = 0;
  std::int32_t dep = 0, deplag = 0, sslot = 0, wslot = 0, kstdres = 0, kgmat = 0;
  het_model gm;
  std::vector<int> zcols, rows;  // variance variables' list places; observations
  est::data_matrix dm;
  // W: the observations the likelihood counts (the weights' sum when they
  // are not normalised); swt: the weights' sum.
  real W = 0, swt = 0;
  std::vector<real> P;  // the parameters
  nl::objective obj;
  real delta = 0, llf = 0;
  std::size_t np = 0;
  std::vector<real> H, V, gcols;  // the optimiser's matrix, the covariance, GMATRIX
  nl::outcome out;
  std::string cov_line;
  // The fit at the estimates.
  real sy = 0, syy = 0, esse = 0, wesse = 0, rsq = 0;
  std::vector<real> e;

  bool read_command();
  bool load_sample();
  bool starting_values();
  bool estimate();
  void covariance();
  void report();
  void publish();
};

// The options and the list: the model, the mean and variance variables,
// the STARTING and WEIGHT variables. False when the command ends here.
bool het_run::read_command() {
  print = on(OCOM.OPUT);
  if (!nl::read_controller_options<het_options>(print, VK_R(0.00001), [] {
        set_sw(s_normaliz, true);
        ropt(r_archm) = -999;
      }))
    return false;
  // The derivative matrix of HETERO is its GMATRIX=; under NUMERIC there
  // are no analytic derivatives to fill it or the outer products from.
  if (given(n_zmatrix)) {
    print_line(" ...WARNING..ZMATRIX= OPTION NOT AVAILABLE");
    set_text(OPTCOM.NOPT[n_zmatrix - 1], "");
  }
  if (sw(s_numeric) && given(n_gmatrix)) {
    print_line(" ...WARNING..GMATRIX= OPTION NOT VALID WITH NUMERIC");
    set_text(OPTCOM.NOPT[n_gmatrix - 1], "");
    set_sw(s_opgstart, false);
    set_sw(s_opgcov, false);
  }
  if (!nopt(n_type).empty()) {
    est::fail(" ...ERROR..TYPE= OPTION NOT ALLOWED", err_type);
    return false;
  }
  archm = ropt(r_archm) != -999;
  const bool arch_given = iopt(i_arch) > 0 || iopt(i_garch) > 0 || iopt(i_mach) > 0 || archm;
  // Names are compared in capitals, as typed in any case.
  const auto upper = [](std::string t) {
    for (char& ch : t) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return t;
  };
  model = upper(nopt(n_model));
  if (model.empty()) model = arch_given ? "ARCH" : "DEPVAR";
  if (model != "ARCH" && model != "DEPVAR" && model != "VARLIN" && model != "STDLIN" &&
      model != "MULT") {
    est::fail(" ...ERROR..INVALID MODEL= OPTION", err_model);
    return false;
  }
  code = model == "ARCH"     ? h_arch
         : model == "DEPVAR" ? h_depvar
         : model == "VARLIN" ? h_varlin
         : model == "STDLIN" ? h_stdlin
                             : h_mult;
  // The list: the dependent variable, then the mean regressors and, in
  // parentheses, the variance variables, in any order.
  if (scanned_in_group(1)) {
    est::fail(" ...ERROR..INVALID LIST OF INDEPENDENT VARIABLES", err_list);
    return false;
  }
  std::vector<std::int32_t> zref, zlag;
  {
    int m = 1;
    for (int i = 2; i <= SCNCOM.NF; ++i) {
      if (scanned_in_group(i)) {
        zref.push_back(VLIST(i));
        zlag.push_back(VLAG(i));
      } else {
        ++m;
        VLIST(m) = VLIST(i);
        VLAG(m) = VLAG(i);
      }
    }
    SCNCOM.NF = m;
  }
  if (code == h_depvar && !zref.empty()) {
    est::fail(" ...ERROR..EXOGENOUS VARIABLES NOT ALLOWED", err_exog);
    return false;
  }
  if (code != h_arch && arch_given) {
    est::fail(" ...ERROR..ARCH ERRORS NOT ALLOWED", err_arch);
    return false;
  }
  method = upper(nopt(n_method));
  if (method.empty()) method = "BFGS";
  if (method != "BFGS" && method != "DFP") {
    print_line(" ...ERROR..METHOD=" + method);
    print_line("   NOT VALID FOR HET");
    return false;
  }
  // The ARCH-in-mean term is differenced numerically.
  if (archm) set_sw(s_numeric, true);
  if (sw(s_numcov) && sw(s_opgcov)) {
    print_line(" ...WARNING..OPGCOV OPTION IGNORED");
    set_sw(s_opgcov, false);
  }

  dep = VLIST(1);
  deplag = VLAG(1);
  nf = SCNCOM.NF;
  const bool listed = est::dependent_last(sw(shared_opt::s_constant), nf);
  if (!listed) {
    est::fail(" ...ERROR..INVALID LIST OF INDEPENDENT VARIABLES", err_list);
    return false;
  }
  SCNCOM.NF = nf;
  SCNCOM.ND = dep;
  // The variance variables follow the dependent variable.
  for (std::size_t j = 0; j < zref.size(); ++j) {
    VLIST(nf + 1 + static_cast<int>(j)) = zref[j];
    VLAG(nf + 1 + static_cast<int>(j)) = zlag[j];
  }
  nz = static_cast<int>(zref.size());
  if (given(n_starting)) {
    sslot = NAMLOC(nopt(n_starting));
    if (sslot <= 0 || !data_store::has_storage(sslot)) {
      est::fail(" ...ERROR..IN RIGHT HAND SIDE OF OPTION..STARTING", err_rhs);
      return false;
    }
  }
  if (given(n_weight)) {
    wslot = NAMLOC(nopt(n_weight));
    if (wslot <= 0) {
      est::fail(" ...ERROR..IN RIGHT HAND SIDE OF OPTION..WEIGHT", err_rhs);
      return false;
    }
  }
  gm.code = code;
  gm.k = nf - 1;
  if (code == h_arch) {
    gm.q = std::max<int>(1, iopt(i_arch));
    gm.p = std::max<int>(0, iopt(i_garch));
    gm.r = std::max<int>(0, iopt(i_mach));
    gm.d = archm ? 1 : 0;
    gm.power = archm ? ropt(r_archm) : 0;
    gm.v = nz;
  }
  // The variance functions' variables: those listed, else the regressors
  // other than the constant; and ones.
  z_from_x = code >= h_varlin && nz == 0;
  if (code >= h_varlin) {
    if (z_from_x) {
      for (int j = 1; j < nf; ++j)
        if (VLIST(j) != est::constant_code()) zcols.push_back(j);
    } else {
      for (int j = 1; j <= nz; ++j) zcols.push_back(nf + j);
    }
    gm.v = static_cast<int>(zcols.size()) + 1;
  } else if (code == h_arch) {
    for (int j = 1; j <= nz; ++j) zcols.push_back(nf + j);
  }
  return true;
}

// The sample, the output variables and the model's data; the weights.
bool het_run::load_sample() {
  gm.presamp = sw(s_presamp);
  numeric = sw(s_numeric);
  // A count beyond the int range ends the command at the check on the
  // observations; K holds it only up to there.
  const std::int64_t count = gm.parameter_count();
  K = static_cast<int>(std::min<std::int64_t>(count, std::numeric_limits<int>::max()));
  LODCOM.MBEG = iopt(shared_opt::i_beg);
  LODCOM.MEND = iopt(shared_opt::i_end);
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) return false;
  std::vector<est::list_ref> cols;
  if (!est::checked_list(nf + nz, wslot, err_no_data, cols)) return false;
  est::sample_rows in_use = est::rows_in_use(cols, LODCOM.MBEG, LODCOM.MEND);
  rows = in_use.obs;
  N = static_cast<int>(rows.size());
  // The recursion runs over consecutive observations.
  if (N > 0 && rows.back() - rows.front() + 1 != N) {
    est::fail(" ...ERROR..MISSING VALUES INSIDE THE SAMPLE OF AN ARCH MODEL", err_missing);
    return false;
  }
  LODCOM.NOB = N;
  GENCOM.NPARM = K;
  if (N <= count + gm.q) {
    est::fail(" ...ERROR.." + ed::I(N, 5) + " OBSERVATIONS IS NOT ENOUGH FOR ESTIMATION", err_few);
    return false;
  }
  OCOM.ONVAR = T_;
  const std::int32_t kcoefv = est::make_output(shared_opt::n_coef, vt_matrix, K, 1);
  kstdres = est::make_output(n_stdresid, vt_data, LODCOM.MEND, 1);
  kgmat = est::make_output(n_gmatrix, vt_matrix, static_cast<std::int64_t>(N) * K, K);
  if (on(OCOM.ODONT) || !on(OCOM.ONVAR)) return false;
  ADDCOM.KSTD = ADDCOM.KTRAT = ADDCOM.KPRED = ADDCOM.KRES = 0;
  if (!est::coefficient_places(K, kcoefv, 0)) return false;
  if (!dm.LOADTT(cols, rows, 0)) return false;
  PARMSG();
  gm.n = N;
  gm.x.resize(static_cast<std::size_t>(gm.k) * N);
  gm.y.resize(static_cast<std::size_t>(N));
  gm.z.assign(static_cast<std::size_t>(gm.v) * N, 1);
  if (wslot > 0) gm.w.resize(static_cast<std::size_t>(N));
  dm.for_each_block([&](est::data_matrix& blk, std::int64_t first, std::int64_t n) {
    for (std::int64_t t = 0; t < n; ++t) {
      const std::size_t i = static_cast<std::size_t>(first - 1 + t);
      for (int j = 1; j <= gm.k; ++j)
        gm.x[static_cast<std::size_t>(j - 1) * N + i] = blk.at(t + 1, j);
      gm.y[i] = blk.at(t + 1, nf);
      for (std::size_t c = 0; c < zcols.size(); ++c) gm.z[c * N + i] = blk.at(t + 1, zcols[c]);
      if (wslot > 0) gm.w[i] = blk.at(t + 1, nf + nz + 1);
    }
  });
  if (z_from_x && print) {
    print_line(" ...NOTE..THE VARIANCE EQUATION EXOGENOUS VARIABLES");
    print_line(" ARE SET TO THE MEAN EQUATION EXOGENOUS VARIABLES");
  }
  // Weights: W is N, or their sum when it is not N and NORMALIZ is off
  // (NORMALIZ scales them to sum N).
  W = N;
  swt = N;
  // A negative weight has no meaning as a count of observations.
  for (std::size_t t = 0; t < gm.w.size(); ++t)
    if (gm.w[t] < 0) {
      est::fail(" ...ERROR..NEGATIVE WEIGHT IN OBSERVATION " + ed::I(rows[t], 5), err_weight);
      return false;
    }
  if (wslot > 0) {
    swt = 0;
    for (real wt : gm.w) swt += wt;
    if (static_cast<std::int64_t>(trunc(swt)) != N) {
      if (sw(s_normaliz)) {
        for (real& wt : gm.w) wt /= swt / N;
      } else {
        W = swt;
      }
    }
  }
  return true;
}

// Starting values: least squares for b, J = SSE/W, the ARCH terms from
// the regression of e^2 on a constant and its q lags; d, th and the
// GARCH terms 0.
bool het_run::starting_values() {
  P.assign(static_cast<std::size_t>(K), 0);
  real sse = 0, wsse = 0;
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
    for (int j = 0; j < gm.k; ++j) et -= P[j] * gm.xv(j, t);
    e2[t] = et * et;
    sse += e2[t];
    wsse += gm.weight(t) * e2[t];
  }
  // J is the mean squared residual, each observation counted by its weight.
  gm.J = wsse / W;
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
      for (int j = 0; j <= q; ++j) P[static_cast<std::size_t>(gm.ia0() + j)] = rhs[j];
    } else {
      // A constant variance J to start from: zero would give no variance.
      print_line(" ...ERROR..SINGULAR MATRIX IN ARCH STARTING VALUES");
      P[static_cast<std::size_t>(gm.ia0())] = gm.J;
    }
    if (!gm.presamp) P[static_cast<std::size_t>(gm.is())] = sqrt(gm.J);
  }

  // SAME starts from the last estimation's coefficients, IN= from the
  // unit's iterate record, STARTING= from a variable; each replaces the
  // computed values. For the ARCH model one value of STARTING= past the
  // parameters is J; otherwise J is the mean squared residual at the
  // starting values.
  out_unit = iopt(i_out);
  if (out_unit >= 1 && !nl::output_unit_usable(out_unit, K)) return false;
  bool given = false;
  if (sw(s_same)) {
    const std::vector<real>& last = est::last_estimation().b;
    for (std::size_t k = 0; k < std::min(P.size(), last.size()); ++k) P[k] = last[k];
    given = !last.empty();
  }
  if (iopt(i_in) >= 1) {
    if (!nl::read_iterate(iopt(i_in), K, P.data())) return false;
    given = true;
  }
  int len = 0;
  if (sslot > 0) {
    len = data_store::length_of(sslot);
    for (int j = 0; j < std::min(K, len); ++j)
      P[static_cast<std::size_t>(j)] = data_store::get(sslot, j + 1);
    given = true;
  }
  if (given) {
    if (code == h_arch) {
      real fs = 0;
      if (len > K) {
        gm.J = data_store::get(sslot, K + 1);
      } else if (gm.value(P.data(), fs)) {
        real s2 = 0;
        for (int t = 0; t < N; ++t) s2 += gm.weight(t) * gm.e[t] * gm.e[t];
        gm.J = s2 / W;
      }
    }
  }
  return true;
}

// The quasi-Newton iterations from the starting matrix.
bool het_run::estimate() {
  if (print) {
    print_line("");
    print_line(" " + ed::A(model, 8) + " HETEROSKEDASTICITY MODEL" + ed::I(N, 8) + " OBSERVATIONS");
    if (archm) {
      const std::string pad(10, ' ');
      if (gm.power == 0)
        print_line(pad + "ARCH-M TERM IS LOG(H(T))");
      else if (gm.power == 1)
        print_line(pad + "ARCH-M TERM IS H(T)");
      else
        print_line(pad + "ARCH-M TERM IS H(T)**" + ed::F(gm.power, 6, 3));
    }
    print_line(numeric ? "          NUMERIC DERIVATIVES" : "          ANALYTIC DERIVATIVES");
    if (code == h_arch && gm.presamp)
      print_line(" PRE-SAMPLE VARIANCE ESTIMATE = " + ed::G(gm.J, 12, 5));
    if (wslot > 0 && !sw(s_normaliz))
      print_line(" NUMBER OF REPLICATED OBSERVATIONS =" + ed::F(W, 8, 1));
  }
  obj.eval = [this](const real* b, real& f, real* g) {
    if (!gm.value(b, f)) return false;
    if (g != nullptr) {
      if (numeric)
        std::fill(g, g + K, real(0));
      else
        gm.derivatives(b, g, c_none, nullptr, nullptr);
    }
    return true;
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
    return false;
  }
  delta = ropt(r_delta);
  dump = sw(shared_opt::s_dump) && print;
  np = static_cast<std::size_t>(K) * (K + 1) / 2;
  H.assign(np, 0);
  std::vector<real> G(static_cast<std::size_t>(K));
  // The optimiser's starting matrix: numeric second derivatives, or the
  // outer product of the gradients (always under OPGSTART).
  if (numeric && !sw(s_opgstart)) {
    if (!hessian(obj, P, delta, H)) H.assign(np, 0);
    if (dump) est::MDUMP(H, K, est::mdump_plain, {}, " NUMERIC 2ND DERIVATIVES");
    // Away from the optimum the second derivatives need not be positive
    // definite; the outer product always is, and keeps the first steps
    // scaled where the identity would not.
    std::vector<real> trial = H;
    int fault = 0;
    if (PCHINV(trial.data(), K, fault) != 0) {
      gm.derivatives(P.data(), G.data(), c_opg, H.data(), nullptr);
      if (dump) est::MDUMP(H, K, est::mdump_plain, {}, " OUTER PRODUCT GRADIENT ");
    }
  } else {
    gm.derivatives(P.data(), G.data(), c_opg, H.data(), nullptr);
    if (dump) est::MDUMP(H, K, est::mdump_plain, {}, " OUTER PRODUCT GRADIENT ");
  }
  nl::settings st;
  st.converge = ropt(r_converge);
  st.stepsize = delta;
  st.iter = iopt(i_iter);
  st.piter = iopt(i_piter);
  st.print = print;
  st.dfp = method == "DFP";
  st.numeric = numeric;
  st.start_h = true;
  st.method_word = method == "DFP" ? "DFP" : "BFGS";
  out = nl::NLQN(obj, K, P.data(), H.data(), G.data(), st);
  if (out_unit >= 1) nl::write_iterate(out_unit, sw(s_rewind), P.data(), K, out.f);
  // LOGLOG, LOGLIN: y is the log of the variable the likelihood is meant
  // for, whose density carries the Jacobian exp(-y) at each observation.
  real sum_y = 0;
  for (int t = 0; t < N; ++t) sum_y += gm.weight(t) * gm.y[t];
  llf = sw(s_loglog) || sw(s_loglin) ? -out.f - sum_y : -out.f;
  return true;
}

// The residuals and variances at the estimates, GMATRIX and the covariance.
void het_run::covariance() {
  real f1 = 0;
  gm.value(P.data(), f1);  // the residuals and variances of the estimates
  if (kgmat > 0) gcols.assign(static_cast<std::size_t>(N) * K, 0);
  std::vector<real> gfin(static_cast<std::size_t>(K));
  // The covariance: numeric second derivatives (NUMCOV), the optimiser's
  // inverse Hessian (NUMERIC), the outer product of the gradients (OPGCOV)
  // or the information matrix.
  std::string cov_title;
  bool cov_ok = false, inverted = false;
  V.assign(np, 0);
  if (sw(s_numcov)) {
    cov_title = " NUMERIC 2ND DERIVATIVES";
    cov_line = " NUMERIC 2ND DERIVATIVES";
    if (!hessian(obj, P, delta, V)) V.assign(np, 0);
  } else if (numeric) {
    cov_title = " " + method;
    cov_line = " " + method + " ALGORITHM";
    if (out.h_inverse) {
      V = H;
      cov_ok = inverted = true;
    }
  } else if (sw(s_opgcov)) {
    cov_title = " OUTER PRODUCT GRADIENT ";
    cov_line = " THE OUTER PRODUCT OF THE GRADIENT";
    gm.derivatives(P.data(), gfin.data(), c_opg, V.data(), nullptr);
  } else {
    cov_title = " INFORMATION MATRIX     ";
    cov_line = " THE INFORMATION MATRIX";
    gm.derivatives(P.data(), gfin.data(), c_info, V.data(), nullptr);
  }
  if (kgmat > 0) gm.derivatives(P.data(), gfin.data(), c_none, nullptr, &gcols);
  if (dump && inverted) {
    // The optimiser hands back its inverse; the listing shows the matrix.
    std::vector<real> B = V;
    int fault = 0;
    if (PCHINV(B.data(), K, fault) == 0) est::MDUMP(B, K, est::mdump_plain, {}, cov_title);
  } else if (dump) {
    est::MDUMP(V, K, est::mdump_plain, {}, cov_title);
  }
  if (!inverted) {
    set_inversion_label(" ...NOTE..ATTEMPTING INVERSION OF HESSIAN FOR COVARIANCE MATRIX");
    int fault = 0;
    cov_ok = PCHINV(V.data(), K, fault) == 0;
    if (!cov_ok) INVERR(std::max(1, std::abs(fault)));
    set_inversion_label("");
  }
  if (!cov_ok) {
    print_line(" ...WARNING..COVARIANCE MATRIX AND STD ERRORS ARE INCORRECT");
    V.assign(np, 0);
  }
  real persistence = 0;
  if (code == h_arch)
    for (int j = 1; j <= gm.q + gm.p; ++j) persistence += P[static_cast<std::size_t>(gm.ia0() + j)];
  if (code == h_arch && persistence >= 1)
    print_line(" ...WARNING..STATIONARITY CONSTRAINTS NOT SATISFIED");
}

// The fit, the coefficient table, the residual listing and STDRESID.
void het_run::report() {
  // Fit: squared correlation of y and y - e.
  real sf = 0, sff = 0, syf = 0;
  e.assign(static_cast<std::size_t>(N), 0);
  for (int t = 0; t < N; ++t) {
    const real yt = gm.y[t], ft = yt - gm.e[t];
    sy += yt;
    syy += yt * yt;
    sf += ft;
    sff += ft * ft;
    syf += yt * ft;
    esse += gm.e[t] * gm.e[t];
    wesse += gm.weight(t) * gm.e[t] * gm.e[t];
    e[t] = gm.e[t];
  }
  // The sums are unweighted: their count is N, whatever the weights sum to.
  const real n = N;
  const real den = (n * sff - sf * sf) * (n * syy - sy * sy);
  rsq = den > 0 ? (n * syf - sy * sf) * (n * syf - sy * sf) / den : 0;
  // The coefficient table: the mean coefficients by their variables, then
  // ARCH: DELTA (ARCH-M), THETA1..THETAr, ALPHA0..ALPHAq, GAMMA1..GAMMAp,
  // the variance variables and, without PRESAMP, the presample residual
  // PRESAMP; DEPVAR: DELTA; the variance functions: the variance
  // variables' names and the constant.
  std::vector<std::string> names;
  for (int j = 1; j <= gm.k; ++j) names.push_back(ref_name8(VLIST(j)));
  if (code == h_arch) {
    if (gm.d > 0) names.push_back("DELTA");
    for (int j = 1; j <= gm.r; ++j) names.push_back("THETA" + std::to_string(j));
    for (int j = 0; j <= gm.q; ++j) names.push_back("ALPHA" + std::to_string(j));
    for (int j = 1; j <= gm.p; ++j) names.push_back("GAMMA" + std::to_string(j));
    for (int j : zcols) names.push_back(ref_name8(VLIST(j)));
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
    print_line(cov_line);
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
  if (sw(shared_opt::s_list) && print) {
    print_line("");
    print_line("     OBS.   CALCULATED  VARIANCE  STANDARDIZED");
    print_line("      NO.    RESIDUAL               RESIDUAL");
    for (int t = 0; t < N; ++t)
      print_line(" " + ed::I(rows[t], 7) + "   " + ed::G(gm.e[t], 12, 5) + ed::G(gm.h[t], 12, 5) +
                 ed::G(gm.e[t] / sqrt(gm.h[t]), 12, 5));
  }
  for (int t = 0; t < N; ++t) est::store(kstdres, rows[t], gm.e[t] / sqrt(gm.h[t]));
  for (std::size_t i = 0; i < gcols.size(); ++i)
    est::store(kgmat, static_cast<std::int64_t>(i) + 1, gcols[i]);
}

void het_run::publish() {
  // The result, published; the common printer in its limited mode stores
  // the standard errors and the $ results.
  std::vector<real> xbar(static_cast<std::size_t>(K) + 1, 0), xvar(xbar);
  xbar[static_cast<std::size_t>(K)] = sy / N;
  xvar[static_cast<std::size_t>(K)] = syy - sy * sy / N;
  est::estimation_result res = est::result_of(cmd_hetero, K,
                                              {.n = W,
                                               .swt = swt,
                                               .df = W - K,
                                               .sse = esse,
                                               .sst = syy - sy * sy / N,
                                               .raw = syy,
                                               .seplot = sqrt(wesse / W),
                                               .llf = llf,
                                               .b = P,
                                               .v = V,
                                               .xbar = std::move(xbar),
                                               .xvar = std::move(xvar),
                                               .obs = rows,
                                               .y = gm.y,
                                               .e = e});
  res.weighted = wslot > 0;
  for (int j = 1; j <= K; ++j)
    est::name_entry(res, j <= gm.k ? VLIST(j) : est::constant_code(), j <= gm.k ? VLAG(j) : 0);
  est::name_entry(res, dep, deplag);
  res.predictors = gm.k;  // FCAST predicts the mean equation
  XLSCOM.XMAXL = llf;
  XLSCOM.RSQR = rsq;
  for (int k2 : {oc_ut, oc_mulsig, oc_anova, oc_dlag, oc_lm, oc_pcov, oc_pcor}) OLSCOM(k2) = F_;
  OLSCOM(oc_probit) = T_;
  OLSCOM(oc_dn) = T_;
  est::publish(std::move(res));
  OLSOUT(est::last_estimation());
  OLSCOM(oc_probit) = F_;
  set_result(rs_llf, llf);
  INPCOM.LKOD = cmd_hetero;
}

}  // namespace

void HETERO() {
  trace_if("NLHET");
  if (SCNCOM.NF < 1) return;
  het_run run;
  if (!run.read_command() || !run.load_sample() || !run.starting_values() || !run.estimate())
    return;
  run.covariance();
  run.report();
  run.publish();
}

}  // namespace vk

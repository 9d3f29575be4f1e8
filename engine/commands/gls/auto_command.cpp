// AUTO: the controller (options, list, sample, output variables and work
// space) and the first-order autoregressive estimator: Cochrane-Orcutt
// type iteration, the maximum-likelihood cubic, a grid search or a given
// rho, each candidate evaluated by least squares on the transformed data
// with the first observation kept (Prais-Winsten scaling) or dropped.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/gls/auto_errors.hpp"
#include "engine/commands/gls/gls.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace gls {

// Places the AUTO codes in a block of their own, the command number times 1000, so a code stays
// distinct from another command's as long as it is below 1000.
std::int32_t auto_err(int code) { return cmd_auto * 1000 + code; }

// Turns the unrestricted solution b into the restricted one. It inverts a copy of the packed cross
// products into vr, then impose_at adjusts b and vr together. On success vr holds the unscaled
// restricted covariance that AUTO later takes as v; on false, b and vr must not be used, and the
// caller leaves its candidate with ok unset.
bool restrict_candidate(const auto_setup& s, const std::vector<real>& xtx, std::vector<real>& b,
                        std::vector<real>& vr) {
  vr = xtx;
  int fault = 0;
  if (PCHINV(vr.data(), static_cast<int>(b.size()), fault) != 0) {
    // A failure that came with no fault position is reported as position 1, so INVERR gets a
    // nonzero number. The other factorization failures here follow the same pattern.
    INVERR(fault == 0 ? 1 : fault);
    return false;
  }
  // In AUTO's iteration OSTOP is raised before the final run, so there this flag is on for the
  // candidate whose results are kept and off for the trial ones.
  OLSCOM(oc_rcov) = OCOM.OSTOP;
  return impose_at(s.rs, b, vr);
}

namespace {

// The four template counts are the lengths of the switch, integer, real and name lists and must
// change with them. The constants below look up each position by its word at compile time, so
// reordering the words needs no change there.
constexpr option_table<26, 8, 3, 10> auto_options{
    {{"MAX",  "CONSTANT", "DUMP",   "LIST",  "RSTAT", "LOGLOG", "LOGLIN",   "LINLOG",  "PCOV",
      "PCOR", "ANOVA",    "DN",     "DLAG",  "GF",    "ML",     "RESTRICT", "GS",      "DROP",
      "MISS", "II",       "PREPER", "PAGAN", "LM",    "PITER",  "LININVER", "LOGINVER"}},
    {{"BEG", "END", "OBS", "GAP", "NMISS", "ITER", "ORDER", "NUMARMA"}},
    {{"CONV", "RHO", "SRHO"}},
    {{"PREDICT", "RESID", "COEF", "COV", "TRATIO", "STDERR", "IDVAR", "XXX", "XXX", "XXX"}}};
using shared_opt = est::shared_options<auto_options>;
constexpr int s_rstat = auto_options.switches.position("RSTAT"),
              s_loglog = auto_options.switches.position("LOGLOG"),
              s_loglin = auto_options.switches.position("LOGLIN"),
              s_linlog = auto_options.switches.position("LINLOG"),
              s_pcov = auto_options.switches.position("PCOV"),
              s_pcor = auto_options.switches.position("PCOR"),
              s_anova = auto_options.switches.position("ANOVA"),
              s_dn = auto_options.switches.position("DN"),
              s_dlag = auto_options.switches.position("DLAG"),
              s_gf = auto_options.switches.position("GF"),
              s_ml = auto_options.switches.position("ML"),
              s_restrict = auto_options.switches.position("RESTRICT"),
              s_gs = auto_options.switches.position("GS"),
              s_drop = auto_options.switches.position("DROP"),
              s_miss = auto_options.switches.position("MISS"),
              s_preper = auto_options.switches.position("PREPER"),
              s_pagan = auto_options.switches.position("PAGAN"),
              s_lm = auto_options.switches.position("LM"),
              s_piter = auto_options.switches.position("PITER"),
              s_lininver = auto_options.switches.position("LININVER"),
              s_loginver = auto_options.switches.position("LOGINVER");
constexpr int i_gap = auto_options.integers.position("GAP"),
              i_nmiss = auto_options.integers.position("NMISS"),
              i_iter = auto_options.integers.position("ITER"),
              i_order = auto_options.integers.position("ORDER"),
              i_numarma = auto_options.integers.position("NUMARMA");
constexpr int r_conv = auto_options.reals.position("CONV"),
              r_rho = auto_options.reals.position("RHO"),
              r_srho = auto_options.reals.position("SRHO");
constexpr int n_idvar = auto_options.names.position("IDVAR");

using namespace est::controller_names;

void out(const std::string& s) {
  if (on(OCOM.OPUT)) print_line(s);
}

// 1 + ln(2 pi): the constant of the Gaussian log-likelihood per observation.
constexpr real one_plus_ln_2pi = VK_R(2.837877066409348);

// One candidate rho of the first-order estimator.
struct candidate {
  // Set as the last step of an evaluation. A candidate that failed to factor or to take the
  // restrictions returns with it false, and its sse and L of 0 mean nothing.
  bool ok = false;
  real rho = 0, sse = 0, L = 0;
  std::vector<real> b, xtx;  // coefficients; packed X*'X* of the regressors
  std::vector<real> vr;      // restricted covariance (unscaled), when restricted
};

struct first_order {
  explicit first_order(auto_setup& setup) : s(setup) {}
  auto_setup& s;
  // k counts the regressors. Column k + 1 of the data is the dependent variable, so the working
  // matrices have order m = k + 1 with the dependent variable last.
  int nob = 0, k = 0;
  std::vector<int> gap;  // observations missing just before each row (MISS)
  // Sum of the dependent variable when the model has it in logs, else 0. AUTO fills it before the
  // first evaluation, as each candidate's L subtracts it.
  real J = 0;            // log-Jacobian term
  bool eff_ml = false;

  // Lagged moments of the columns (regressors and dependent variable) over
  // rows 2..n: A0 = sum x_t x_t', A1 = sum x_t x_{t-1}'. The cross products
  // of the data transformed with any rho follow from them, so that the
  // search costs one pass over the rows; the final candidate is evaluated
  // on the transformed rows themselves.
  std::vector<real> A0, A1, x1, xn;

  // Observations that enter the sum of squares: under DROP one fewer, unless the caller asks for
  // all rows. With nob = 50 and DROP this gives 49, or 50 for the iteration's starting fit.
  real n(bool all_rows) const { return nob - (s.drop && !all_rows ? 1 : 0); }

  // Run on first use, when A0 is still empty, by from_moments or next_rho. The sums do not depend
  // on rho, so one pass serves the whole search, provided the data stay unchanged afterwards. With
  // one column holding 1, 2, 4: A0 = 4 + 16 = 20, A1 = 2*1 + 4*2 = 10, x1 = 1 and xn = 4.
  void make_moments() {
    const int m = k + 1;
    A0.assign(static_cast<std::size_t>(m) * m, 0);
    A1.assign(static_cast<std::size_t>(m) * m, 0);
    x1.assign(static_cast<std::size_t>(m), 0);
    xn.assign(static_cast<std::size_t>(m), 0);
    std::vector<real> cur(static_cast<std::size_t>(m)), prev(cur);
    for (int j = 1; j <= m; ++j) prev[static_cast<std::size_t>(j - 1)] = s.data.at(1, j);
    x1 = prev;
    for (int t = 2; t <= nob; ++t) {
      for (int j = 1; j <= m; ++j) cur[static_cast<std::size_t>(j - 1)] = s.data.at(t, j);
      for (int i = 0; i < m; ++i) {
        const real ci = cur[static_cast<std::size_t>(i)];
        real* a0 = &A0[static_cast<std::size_t>(i) * m];
        real* a1 = &A1[static_cast<std::size_t>(i) * m];
        for (int j = 0; j < m; ++j) {
          a0[j] += ci * cur[static_cast<std::size_t>(j)];
          a1[j] += ci * prev[static_cast<std::size_t>(j)];
        }
      }
      // The current row becomes the lagged one without a copy. After the last pass prev therefore
      // holds row n, which is what xn takes below.
      std::swap(cur, prev);
    }
    xn = prev;
  }

  // The candidate from the moments (no gaps): X*'X* = A0 - rho (A1 + A1')
  // + rho^2 A2 over rows 2..n, A2 = A0 - xn xn' + x1 x1', plus the first
  // row when it is kept.
  candidate from_moments(real rho, bool all_rows) {
    if (A0.empty()) make_moments();
    candidate c;
    c.rho = rho;
    const int m = k + 1;
    const real one_r2 = 1 - rho * rho;
    // D is the reciprocal of the product of the squared row scales. Without gaps only the first
    // row is scaled, so D = 1/|1 - rho^2|, and 1 under DROP.
    const real D = s.drop ? 1 : 1 / fabs(one_r2);
    const bool first_row = !s.drop || all_rows;
    const real w1 = s.drop ? 1 : fabs(one_r2);
    std::vector<real> Z(static_cast<std::size_t>(m) * m);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) {
        const std::size_t ij = static_cast<std::size_t>(i) * m + j,
                          ji = static_cast<std::size_t>(j) * m + i;
        // The lagged squares run over rows 1..n-1, so the last row leaves A0 and the first one
        // enters. For the column 1, 2, 4 this is 20 - 16 + 1 = 5 = 1 + 4.
        const real a2 = A0[ij] - xn[i] * xn[j] + x1[i] * x1[j];
        // Check with the column 1, 2, 4 and rho = 0.5: 20 - 0.5*(10 + 10) + 0.25*5 = 11.25, the
        // same as 1.5^2 + 3^2 from the transformed rows. A kept first row adds 0.75*1, giving 12.
        Z[ij] = A0[ij] - rho * (A1[ij] + A1[ji]) + rho * rho * a2 +
                (first_row ? w1 * x1[i] * x1[j] : 0);
      }
    c.xtx.assign(static_cast<std::size_t>(k) * (k + 1) / 2, 0);
    std::vector<real> b(static_cast<std::size_t>(k));
    for (int j = 1; j <= k; ++j) {
      for (int i = 1; i <= j; ++i) c.xtx[pk(i, j)] = Z[static_cast<std::size_t>(i - 1) * m + j - 1];
      b[static_cast<std::size_t>(j - 1)] = Z[static_cast<std::size_t>(j - 1) * m + k];
    }
    // The solver works on a copy, because c.xtx is needed intact for the restrictions and, in
    // AUTO, for the covariance matrix.
    std::vector<real> f = c.xtx;
    int fault = 0;
    if (PCHSLV(f.data(), k, b.data(), fault) != 0) {
      INVERR(fault == 0 ? 1 : fault);
      return c;
    }
    if (s.restricted && !restrict_candidate(s, c.xtx, b, c.vr)) return c;
    // SSE = w'Zw with w = (-b, 1).
    std::vector<real> w(static_cast<std::size_t>(m));
    // The full quadratic form is used because it holds for any b. The shorter y'y - b'X'y is right
    // only where b solves the normal equations, which restricted coefficients do not.
    for (int j = 0; j < k; ++j) w[static_cast<std::size_t>(j)] = -b[static_cast<std::size_t>(j)];
    w[static_cast<std::size_t>(k)] = 1;
    real sse = 0;
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) sse += w[i] * Z[static_cast<std::size_t>(i) * m + j] * w[j];
    c.b = std::move(b);
    // Cancellation between large terms can leave a near-perfect fit slightly below zero, which
    // would spoil the logarithm and the later square root.
    c.sse = std::max(sse, real(0));
    const real nn = n(all_rows);
    const real C0 = -J - one_plus_ln_2pi * nn / 2;
    // The concentrated Gaussian log-likelihood: the variance is replaced by sse/nn, and -log(D)/2
    // accounts for the scaling of the rows. A zero sse has no logarithm, so a large negative
    // number stands in for L.
    c.L = c.sse > 0 ? C0 - (nn / 2) * log(c.sse / nn) - log(D) / 2 : -10000;
    c.ok = true;
    return c;
  }

  // Transformed least squares at rho; all_rows keeps the first row under
  // DROP; rows: on the transformed rows (else from the moments, without
  // gaps).
  // Row t of the data transformed with rho (m = k + 1 values into out):
  // x_t - f x_{t-1}, scaled for a gap before the row; the first row scaled
  // by sqrt(|1 - rho^2|), or kept as it is under DROP.
  void row(int t, real rho, real* out) const {
    const int m = k + 1;
    if (t == 1) {
      const real s1 = s.drop ? 1 : sqrt(fabs(1 - rho * rho));
      for (int j = 1; j <= m; ++j) out[j - 1] = s.data.at(1, j) * s1;
      return;
    }
    const int g = s.miss ? gap[static_cast<std::size_t>(t - 1)] : 0;
    real f = rho, scale = 1;
    if (g > 0) {
      // With g observations missing the previous row lies g + 1 periods back, so the lag weight is
      // rho^(g+1). For rho = 0.5 and g = 1 it is 0.25, and the row is scaled by the square root of
      // 0.8.
      f = pow(rho, g + 1);
      scale = sqrt(fabs(gap_ratio(rho, g)));
    }
    for (int j = 1; j <= m; ++j) out[j - 1] = (s.data.at(t, j) - f * s.data.at(t - 1, j)) * scale;
  }

  // (1 - rho^2)/(1 - rho^(2g+2)) for a gap of g; at |rho| = 1 its limit
  // 1/(g + 1).
  static real gap_ratio(real rho, int g) {
    // Makes the variance of a row after a gap equal to that of the other rows, since a longer step
    // gathers more error. For rho = 0.5 and g = 1: 0.75/(1 - 0.0625) = 0.8. The zero tests avoid
    // 0/0 at |rho| = 1.
    const real one_r2 = 1 - rho * rho, q = 1 - pow(rho, 2 * g + 2);
    return q != 0 && one_r2 != 0 ? one_r2 / q : 1 / real(g + 1);
  }

  // Transformed least squares at rho; all_rows keeps the first row under
  // DROP; rows: on the transformed rows, formed one at a time (else from
  // the moments, without gaps).
  candidate evaluate(real rho, bool all_rows, bool rows) {
    // With gaps each row may need its own power of rho and its own scale, which the shared moments
    // cannot express, so MISS goes through the rows even when rows is false.
    if (!rows && !s.miss) return from_moments(rho, all_rows);
    candidate c;
    c.rho = rho;
    const int m = k + 1;
    real D = s.drop ? 1 : 1 / fabs(1 - rho * rho);
    if (s.miss)
      for (int t = nob; t >= 2; --t) {
        const int g = gap[static_cast<std::size_t>(t - 1)];
        if (g <= 0) continue;
        const real ratio = gap_ratio(rho, g);
        // Each gap scale multiplies the product whose reciprocal D is, hence the division. For rho
        // = 0.5 with the first row kept, one gap of 1 takes D from 1.3333 to 1.6667, that is
        // 1/(0.75*0.8).
        D /= ratio;
        if (on(OLSCOM(oc_dump)))
          out(" OB" + ed::I(t, 5) + " MISS=" + ed::I(g, 3) +
              " G=" + ed::G(sqrt(fabs(ratio)), 13, 5) + " DETV=" + ed::G(D, 13, 5));
      }
    // The first row is skipped under DROP, unless the caller asked for all rows. The same start
    // must serve both passes below, and it must agree with the count given by n(all_rows).
    const int first = s.drop && !all_rows ? 2 : 1;
    // One pass for the cross products of the transformed columns.
    std::vector<real> Z(static_cast<std::size_t>(m) * (m + 1) / 2, 0),
        r(static_cast<std::size_t>(m));
    for (int t = first; t <= nob; ++t) {
      row(t, rho, r.data());
      for (int j = 0; j < m; ++j)
        for (int i = 0; i <= j; ++i) Z[pk(i + 1, j + 1)] += r[i] * r[j];
    }
    c.xtx.assign(static_cast<std::size_t>(k) * (k + 1) / 2, 0);
    c.b.assign(static_cast<std::size_t>(k), 0);
    for (int j = 1; j <= k; ++j) {
      for (int i = 1; i <= j; ++i) c.xtx[pk(i, j)] = Z[pk(i, j)];
      c.b[static_cast<std::size_t>(j - 1)] = Z[pk(j, m)];
    }
    {
      std::vector<real> f = c.xtx;
      int fault = 0;
      if (PCHSLV(f.data(), k, c.b.data(), fault) != 0) {
        INVERR(fault == 0 ? 1 : fault);
        return c;
      }
    }
    if (s.restricted && !restrict_candidate(s, c.xtx, c.b, c.vr)) return c;
    real sse = 0;
    // The rows are formed a second time instead of being stored, which keeps the work space
    // independent of nob. Summing squared residuals cannot give a negative sse, so this path needs
    // no clamp.
    for (int t = first; t <= nob; ++t) {
      row(t, rho, r.data());
      real e = r[static_cast<std::size_t>(k)];
      for (int j = 0; j < k; ++j)
        e -= c.b[static_cast<std::size_t>(j)] * r[static_cast<std::size_t>(j)];
      sse += e * e;
    }
    c.sse = sse;
    const real nn = n(all_rows);
    const real C0 = -J - one_plus_ln_2pi * nn / 2;
    c.L = sse > 0 && D > 0 ? C0 - (nn / 2) * log(sse / nn) - log(D) / 2 : -10000;
    c.ok = true;
    return c;
  }

  // The next candidate of the iteration from the residuals of the
  // untransformed data at b; false when the cubic has no usable root.
  bool next_rho(const std::vector<real>& b, real& rho) {
    // S is the sum of squared residuals over all rows, P the sum of products of neighbouring
    // residuals, and S1 and Sn the squares of the first and last residual. Both branches must
    // deliver the same four sums for the formulas below.
    real S = 0, P = 0, S1 = 0, Sn = 0;
    if (!s.miss) {
      // From the moments: e = X w with w = (-b, 1).
      if (A0.empty()) make_moments();
      const int m = k + 1;
      std::vector<real> w(static_cast<std::size_t>(m));
      for (int j = 0; j < k; ++j) w[static_cast<std::size_t>(j)] = -b[static_cast<std::size_t>(j)];
      w[static_cast<std::size_t>(k)] = 1;
      real e1 = 0, en = 0;
      for (int i = 0; i < m; ++i) {
        e1 += w[i] * x1[i];
        en += w[i] * xn[i];
        for (int j = 0; j < m; ++j) {
          S += w[i] * A0[static_cast<std::size_t>(i) * m + j] * w[j];
          P += w[i] * A1[static_cast<std::size_t>(i) * m + j] * w[j];
        }
      }
      S1 = e1 * e1;
      Sn = en * en;
      // A0 starts at row 2, so the first residual's square is added to make S cover rows 1..n, as
      // it does in the branch for gaps.
      S += S1;
    } else {
      std::vector<real> e(static_cast<std::size_t>(nob));
      for (int t = 1; t <= nob; ++t) {
        real r = s.data.at(t, k + 1);
        for (int j = 1; j <= k; ++j) r -= b[static_cast<std::size_t>(j - 1)] * s.data.at(t, j);
        e[static_cast<std::size_t>(t - 1)] = r;
      }
      for (int t = 1; t <= nob; ++t) S += e[t - 1] * e[t - 1];
      for (int t = 2; t <= nob; ++t) P += e[t - 1] * e[t - 2];
      S1 = e[0] * e[0];
      Sn = e[static_cast<std::size_t>(nob - 1)] * e[nob - 1];
    }
    if (!eff_ml) {
      // S - Sn is the sum of the lagged squares, the denominator of the regression of e_t on
      // e_{t-1}. If it is zero there is no estimate; rho is left as it was and the caller finishes
      // at its present value.
      if (S - Sn == 0) return false;
      rho = P / (S - Sn);
      return true;
    }
    // The stationary point of the concentrated likelihood: the real root
    // of rho^3 + a rho^2 + b rho + c in (-1, 1).
    const real nn = nob;
    // S - Sn - S1 covers the interior residuals only. If they are all zero the cubic cannot be
    // divided through by its leading coefficient.
    const real Q = (nn - 1) * (S - Sn - S1);
    if (Q == 0) return false;
    const real a = (2 - nn) * P / Q;
    const real bb = ((nn - 1) * S1 - nn * (S - Sn) - (S - S1)) / Q;
    const real c = nn * P / Q;
    // Substituting rho = z - a/3 removes the squared term and leaves z^3 + p z + q = 0, which the
    // cosine formula below solves.
    const real p = bb - a * a / 3, q = c - a * bb / 3 + 2 * a * a * a / 27;
    // A negative p is needed for the square roots below. Written as a negation, the test also
    // turns away a NaN.
    if (!(p < 0)) return false;
    // The constant is 3 times the square root of 3. Rounding can push the ratio just past 1 in
    // size, where acos would return NaN, hence the clamp.
    const real arg = std::clamp(q * VK_R(5.1961524227066) / (2 * p * sqrt(-p)), real(-1), real(1));
    // Adding pi before dividing by 3 picks the middle one of the three roots, and - a/3 undoes the
    // shift. With P = 0, a, c and q vanish, the angle is (pi/2 + pi)/3 = pi/2, and rho comes out
    // as 0 up to rounding.
    rho = -2 * sqrt(-p / 3) * cos((acos(arg) + VK_R(3.1415926535898)) / 3) - a / 3;
    return true;
  }
};

}  // namespace

// Runs one of three searches (given rho, grid, iteration), each of which leaves its final
// candidate in last, evaluated on the transformed rows. Covariance, the rho table, residuals and
// the saved results all follow from last. Expects AUTC to have filled the setup: data, moments,
// restrictions and output areas.
void AUTO(auto_setup& s) {
  trace_if("AUTO");
  OCOM.OSTOP = F_;
  first_order fo(s);
  fo.nob = s.data.nob;
  fo.k = s.list.k;
  const int k = fo.k, nob = fo.nob;
  const bool print = on(OCOM.OPUT);
  // -99 is the value AUTC puts in RHO= before the options are read, so it means that no rho was
  // given.
  const bool rho_given = s.rho != -99;
  // First differences: RHO=1 needs DROP and no constant.
  if (rho_given && s.rho == 1) {
    if (!on(LODCOM.OFORCE)) {
      refuse(" ...ERROR..NOCONSTANT AND DROP MUST BE USED WITH RHO=1 ",
             auto_err(ae_first_difference));
      return;
    }
    s.drop = true;
  }
  // Without DROP the first row is scaled by sqrt(1 - rho^2): a rho on or
  // outside the unit circle is refused, given or reached.
  auto unstable = [&](real rho) {
    if (s.drop || fabs(rho) < 1) return false;
    refuse(" ...ERROR..UNSTABLE RHO =" + ed::G(rho, 13, 5) + " ..USE DROP OPTION",
           auto_err(ae_unstable));
    return true;
  };
  if (rho_given && unstable(s.rho)) return;
  // Upper limit on the evaluations of the iteration, counting the start at rho = 0. ITER=1 is
  // raised to 2 so that one estimated rho is reached; values outside 1 to 99 mean 99.
  int f = s.gs ? 19 : s.iter == 1 ? 2 : (s.iter <= 0 || s.iter >= 100) ? 99 : s.iter;
  if (s.conv <= 0) s.conv = VK_R(0.001);
  fo.gap.assign(static_cast<std::size_t>(nob), 0);
  if (s.miss) {
    int skipped = 0;
    for (int i = 2; i <= nob; ++i) {
      // Gaps come from the observation numbers of neighbouring rows: numbers 5 and 8 give 8 - 5 -
      // 1 = 2 missing observations.
      const int g = s.data.rows[i - 1] - s.data.rows[i - 2] - 1;
      fo.gap[static_cast<std::size_t>(i - 1)] = g;
      skipped += g;
    }
    out(" NUMBER OF SKIPPED OBSERVATIONS =" + ed::I(skipped, 5));
    if (s.gap > 0)
      for (int i = 2; i <= nob; ++i)
        if (s.data.rows[i - 1] == s.gap + 1) fo.gap[static_cast<std::size_t>(i - 1)] = s.nmiss;
  }
  // The likelihood needs the scaled first row, so under DROP the search falls back to least
  // squares even when ML is asked for.
  fo.eff_ml = s.ml && !s.drop;
  if (s.dlag) {
    s.dn = true;
    out(" DLAG OPTION IN EFFECT - FIRST INDEPENDENT VARIABLE MUST BE LAGGED DEP. VAR.");
    out("   VARIANCES COMPUTED USING DHRYMES THEOREM 7.1");
  } else if (fo.eff_ml) {
    s.dn = true;
  }
  OLSCOM(oc_dn) = lg(s.dn);
  if (s.dn) out(" DN OPTION IN EFFECT - DIVISOR IS N");
  if (s.logdep)
    for (int t = 1; t <= nob; ++t) fo.J += s.data.at(t, k + 1);
  const real n = nob - (s.drop ? 1 : 0);
  XLSCOM.ZZ = n;
  if (print) {
    if (s.gap > 0 && s.nmiss > 0)
      print_line(" ESTIMATES ADJUSTED FOR" + ed::I(s.nmiss, 3) + " MISSING OBS. AFTER OB. NO." +
                 ed::I(s.gap, 4));
    print_line("");
    print_line(
        std::string(fo.eff_ml ? " MAXIMUM LIKELIHOOD ESTIMATION" : " LEAST SQUARES ESTIMATION") +
        ed::I(static_cast<std::int64_t>(n), 15) + " OBSERVATIONS");
    if (s.gs)
      print_line(" BY GRID SEARCH TO ACCURACY OF .01");
    else
      print_line(" BY COCHRANE-ORCUTT TYPE PROCEDURE WITH CONVERGENCE =" + ed::F(s.conv, 8, 5));
  }
  const bool piter = s.piter && print;
  auto header = [&] {
    if (!piter) return;
    print_line("");
    print_line("     ITERATION          RHO               LOG L.F.            SSE");
  };
  header();
  int evals = 0;
  candidate best;
  best.L = -9000;
  best.sse = VK_R(9e20);
  // Maximum likelihood ranks by L and least squares by sse. On a tie the later candidate wins.
  auto better = [&](const candidate& c) { return fo.eff_ml ? c.L >= best.L : c.sse <= best.sse; };
  candidate last;
  // final: the candidate whose transformed rows are kept for the results.
  auto run = [&](real rho, bool all_rows, bool final = false) {
    candidate c = fo.evaluate(rho, all_rows, final);
    ++evals;
    if (piter && c.ok)
      print_line(ed::I(evals, 10) + ed::F(rho, 20, 5) + ed::G(c.L, 20, 6) + ed::G(c.sse, 20, 5));
    if (c.ok && better(c)) best = c;
    return c;
  };
  if (rho_given) {
    last = run(s.rho, false, true);
  } else if (s.gs) {
    // The coarse pass tries -0.9 to 0.9 in steps of 0.1.
    for (int j = 1; j <= 19; ++j) run(real(j - 10) / 10, false);
    const real centre = best.rho;
    header();
    // The fine pass covers 0.09 on either side of the coarse optimum in steps of 0.01; a centre of
    // 0.6 gives 0.51 to 0.69. A coarse optimum of 0.9 reaches 0.99 at most, so the grid stays
    // inside the unit circle.
    for (int j = 1; j <= 19; ++j) run(centre - VK_R(0.1) + j * VK_R(0.01), false);
    // The grid was ranked by the cheap evaluation where there are no gaps, so the winner is
    // evaluated again on the transformed rows for the results.
    last = run(best.rho, false, true);
  } else {
    real rho = 0;
    int count = 1;
    std::vector<real> b;
    for (;;) {
      // The first evaluation at rho = 0 is ordinary least squares on all rows, even under DROP.
      // The run after OSTOP is raised is the final one, on the transformed rows.
      last = run(rho, count == 1, OCOM.OSTOP == T_);
      // b keeps the last usable coefficients, so a failed candidate does not wipe them out. It is
      // empty only while no candidate has succeeded, and then there is nothing to iterate from.
      if (last.ok) b = last.b;
      if (b.empty()) break;
      if (OCOM.OSTOP == T_) break;
      real next = rho;
      if (!fo.next_rho(b, next)) {
        // No further candidate: the last one is evaluated once more as final.
        OCOM.OSTOP = T_;
        last = run(rho, false, true);
        break;
      }
      ++count;
      // OSTOP is raised before the last evaluation, not after it: the loop goes round once more at
      // the new rho. With CONV=0.001 a move from 0.6120 to 0.6125 stops the search, and the
      // results are those at 0.6125.
      if (fabs(next - rho) < s.conv || count >= f) OCOM.OSTOP = T_;
      if (unstable(next)) return;
      rho = next;
    }
  }
  if (!last.ok) {
    if (on(OCOM.ODONT)) return;
    refuse(" ...ERROR..ESTIMATION FAILED: SINGULAR MATRIX", auto_err(ae_singular));
    return;
  }
  const real rho = last.rho;
  const std::vector<real>& b = last.b;
  if (print) {
    print_line("");
    print_line("  LOG L.F. =" + ed::G(last.L, 15, 6) + "   AT RHO =" + ed::F(rho, 12, 5));
  }
  std::vector<real> v;
  // Asymptotic variance of rho; rho = 0.6 with n = 64 gives 0.64/64 = 0.01, so a standard error of
  // 0.1 and a t-ratio of 6. DLAG replaces it below.
  real varrho = (1 - rho * rho) / n;
  const real sigma2 = last.sse / n;
  if (s.dlag) {
    const real b1 = b[0];
    if (fabs(b1) >= 1 && print) {
      print_line("");
      print_line(" ...WARNING..COEFFICIENT ON LAGGED DEP. VAR IS OUTSIDE OF STABLE RANGE" +
                 ed::G(b1, 13, 6));
    }
    // The regressors' cross products bordered by rho's row.
    std::vector<real> m(static_cast<std::size_t>(k + 1) * (k + 2) / 2, 0);
    for (int j = 1; j <= k; ++j)
      for (int i = 1; i <= j; ++i) m[pk(i, j)] = last.xtx[pk(i, j)];
    // Only the first regressor is tied to rho, the other border entries staying zero, which is why
    // the lagged dependent variable must come first in the list. If this entry were zero too,
    // sigma2 times the inverse would give back (1 - rho^2)/n for rho.
    m[pk(1, k + 1)] = last.sse / (1 - rho * b1);
    m[pk(k + 1, k + 1)] = last.sse / (1 - rho * rho);
    int fault = 0;
    if (PCHINV(m.data(), k + 1, fault) != 0) {
      print_line(" ...ERROR..MATRIX INVERSION FAILED DURING DHRYMES");
      print_line(" ADJUSTMENT PROBABLY DUE TO CORRELATION BETWEEN RHO AND ");
      print_line(" COEFFICIENTS");
      INVERR(fault == 0 ? 1 : fault);
      refuse("", auto_err(ae_singular));
      return;
    }
    // The variance of the sum of the first coefficient and rho, from their two variances and twice
    // their covariance, before multiplying by sigma2.
    XLSCOM.DLAGV = m[pk(1, 1)] + 2 * m[pk(1, k + 1)] + m[pk(k + 1, k + 1)];
    varrho = sigma2 * m[pk(k + 1, k + 1)];
    if (print) {
      print_line(" THEORETICAL DIFFERENCE DUE TO DHRYMES ADJUSTMENT=" +
                 ed::G(sigma2 * (1 - rho * rho) / (1 - rho * rho * b1), 13, 6));
      print_line(" COVARIANCE BETWEEN RHO AND LAGGED DEPVAR=" +
                 ed::G(sigma2 * m[pk(1, k + 1)], 13, 6));
    }
    // Only the leading k by k block is handed on. It comes from the inverse of the bordered
    // matrix, so it already allows for rho having been estimated.
    v.assign(static_cast<std::size_t>(k) * (k + 1) / 2, 0);
    for (int j = 1; j <= k; ++j)
      for (int i = 1; i <= j; ++i) v[pk(i, j)] = m[pk(i, j)];
  } else if (s.restricted) {
    v = last.vr;
  } else {
    v = last.xtx;
    int fault = 0;
    if (PCHINV(v.data(), k, fault) != 0) {
      INVERR(fault == 0 ? 1 : fault);
      refuse("", auto_err(ae_singular));
      return;
    }
  }
  if (rho != 1 && print) {
    // Under DROP rho may exceed 1 in size, which makes 1 - rho^2 negative; the absolute value
    // keeps the root defined.
    const real se = sqrt(fabs(varrho));
    print_line("");
    print_line(std::string(19, ' ') + "  ASYMPTOTIC  ASYMPTOTIC  ASYMPTOTIC");
    print_line(std::string(11, ' ') + "ESTIMATE    VARIANCE    ST.ERROR     T-RATIO");
    print_line(" RHO   " + ed::F(rho, 12, 5) + ed::F(varrho, 12, 5) + ed::F(se, 12, 5) +
               ed::F(se > 0 ? rho / se : 0, 12, 5));
  }
  // Residuals of the transformed model; the dependent variable as observed.
  const int first = s.drop ? 2 : 1;
  const int nf = k + 1;
  const real sst = s.xvar[static_cast<std::size_t>(nf - 1)];
  const real ybar = s.xbar[static_cast<std::size_t>(nf - 1)];
  fit_sums fs;
  fs.sse = last.sse;
  fs.sst = sst;
  fs.raw = sst + n * ybar * ybar;
  // NR enters with a plus sign, offsetting coefficients: n = 20, k = 3 and NR = 1 leave 18. If df
  // is not positive, the standard error below is set to 0 instead of dividing by it.
  fs.df = n + GENCOM.NR - k;
  fs.seplot = last.sse >= 0 && fs.df > 0 ? sqrt(last.sse / fs.df) : 0;
  fs.n = n;
  est::estimation_result res = result_of(cmd_auto, k, nf, fs);
  res.e.reserve(static_cast<std::size_t>(nob));
  res.y.reserve(static_cast<std::size_t>(nob));
  res.obs.reserve(static_cast<std::size_t>(nob));
  std::vector<real> xr(static_cast<std::size_t>(nf));
  for (int t = first; t <= nob; ++t) {
    fo.row(t, rho, xr.data());
    real r = xr[static_cast<std::size_t>(k)];
    for (int j = 0; j < k; ++j)
      r -= b[static_cast<std::size_t>(j)] * xr[static_cast<std::size_t>(j)];
    // Undoes the scaling of the first row so that its residual is in the units of the data: with
    // rho = 0.6 a transformed 1.6 becomes 1.6/0.8 = 2. The squares of res.e therefore need not add
    // up to last.sse, which is passed on separately in fs.
    if (t == 1 && !s.drop) r /= sqrt(fabs(1 - rho * rho));
    res.e.push_back(r);
    res.y.push_back(s.data.at(t, nf));
    res.obs.push_back(s.data.rows[static_cast<std::size_t>(t - 1)]);
  }
  // The shared sample limits now leave out the dropped first row, in line with the residuals saved
  // above. s.data keeps its own count, so the loops before this point are not affected.
  if (s.drop) {
    LODCOM.MBEG += 1;
    LODCOM.NOB -= 1;
  }
  // rho follows the k coefficients, giving the k + 1 values that AUTC reserved as k + order for
  // this estimator. The covariance v stays k by k.
  std::vector<real> b_all = b;
  b_all.push_back(rho);
  OLSCOM(oc_llf) = F_;
  OLSCOM(oc_nof) = T_;
  GENCOM.NPARM = k;
  // L had J subtracted; adding it back gives the log-likelihood without the Jacobian term, while
  // the line printed earlier shows L with it.
  const real llf = last.L + fo.J;
  XLSCOM.XMAXL = llf;
  hand_over(std::move(res), b_all, v, s.xbar, s.xvar, s.out, s.mend);
  XLSCOM.RHO = rho;
  // Stored again after hand_over, so the value stands whatever that call leaves in the shared
  // block.
  XLSCOM.XMAXL = llf;
  set_result(rs_llf, llf);
  set_result(rs_rho, rho);
}

}  // namespace gls

// Sets defaults, reads options, checks them, loads the data, reserves outputs, collects
// restrictions and copies everything into the setup before choosing an estimator. The defaults
// must be set before OPTION runs, or they would overwrite what the user typed.
void AUTC() {
  using namespace gls;
  trace_if("AUTC");
  const estimation_guard guard;
  opt::begin(auto_options);
  set_sw(shared_opt::s_max, on(OSCOM.OMXX));
  set_sw(shared_opt::s_constant, true);
  set_sw(shared_opt::s_dump, on(OSCOM.ODMMP));
  set_sw(s_anova, on(OSCOM.OBAT));
  set_sw(s_piter, true);
  iopt(shared_opt::i_beg) = DATCOM.IBEG;
  iopt(shared_opt::i_end) = DATCOM.IEND;
  iopt(i_nmiss) = 1;
  iopt(i_iter) = 19;
  iopt(i_order) = 1;
  ropt(r_conv) = VK_R(0.001);
  ropt(r_rho) = -99;
  ropt(r_srho) = -99;
  GENCOM.NR = 0;
  ADDCOM.KWT = 0;
  ADDCOM.KID = 0;
  XLSCOM.RHO = XLSCOM.RHO2 = 0;
  LODCOM.MEND = -999;
  LODCOM.OFETCH = F_;
  LODCOM.OGCOV = T_;
  OCOM.OSYS = F_;
  if (SCNCOM.NF < 1) {
    print_line(" COMMAND STRUCTURE: AUTO depvar indeps / options");
    OPTION(auto_options);
    return;
  }
  if (SCNCOM.NOPS > 0) {
    OPTION(auto_options);
    if (on(OCOM.ODONT)) return;
  }
  auto option_error = [](const std::string& word) {
    refuse(" ...ERROR..IN RIGHT HAND SIDE OF OPTION.." + word, auto_err(ae_rhs));
    if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
  };
  if (const int u = est::missing_name_option(auto_options.n_name); u > 0) {
    option_error(auto_options.names.words[static_cast<std::size_t>(u - 1)]);
    return;
  }
  auto_setup s;
  if (!reorder_list(sw(shared_opt::s_constant), false, s.list)) {
    refuse(" ...ERROR..INVALID LIST OF INDEPENDENT VARIABLES", auto_err(ae_list));
    return;
  }
  // Lagged variables need earlier observations, so the start moves up by the longest lag: BEG=1
  // with a lag of 2 starts at 3. It has to happen before BEG is copied to MBEG.
  if (on(OSCOM.ODELL)) iopt(shared_opt::i_beg) += s.list.maxlag;
  const bool max = sw(shared_opt::s_max);
  OLSCOM(oc_pcov) = lg(max || sw(s_pcov));
  OLSCOM(oc_pcor) = lg(max || sw(s_pcor));
  OLSCOM(oc_anova) = lg(max || sw(s_anova));
  OLSCOM(oc_gf) = lg(max || sw(s_gf));
  OLSCOM(oc_rstat) = lg(max || sw(s_rstat));
  OLSCOM(oc_list) = lg(max || sw(shared_opt::s_list));
  OLSCOM(oc_dn) = lg(sw(s_dn));
  OLSCOM(oc_dlag) = lg(sw(s_dlag));
  OLSCOM(oc_lm) = lg(sw(s_lm));
  OLSCOM(oc_dump) = lg(sw(shared_opt::s_dump));
  OLSCOM(oc_ut) = F_;
  OLSCOM(oc_blup) = F_;
  OLSCOM(oc_llf) = T_;
  OLSCOM(oc_loglog) = lg(sw(s_loglog));
  OLSCOM(oc_loglin) = lg(sw(s_loglin));
  OLSCOM(oc_linlog) = lg(sw(s_linlog));
  OLSCOM(oc_lininv) = lg(sw(s_lininver));
  OLSCOM(oc_loginv) = lg(sw(s_loginver));
  OLSCOM(oc_mulsig) = T_;
  OLSCOM(oc_rsq) = T_;
  OLSCOM(oc_probit) = F_;
  OLSCOM(oc_max) = F_;
  const int order = iopt(i_order);
  // The lag-distribution codes of the list count only for orders 1 and 2. The flag is read again
  // below, where it brings in restrictions without the RESTRICT option.
  OLSCOM(oc_dlflag) = lg((order == 1 || order == 2) && s.list.dlflag);
  if ((sw(s_loglog) && (sw(s_loglin) || sw(s_linlog))) || (sw(s_loglin) && sw(s_linlog))) {
    refuse(" ...ERROR..INCOMPATIBLE OPTIONS ", auto_err(ae_incompatible));
    if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
    return;
  }
  // The gap array is consulted only when MISS is on, so GAP= has to switch it on.
  if (iopt(i_gap) >= 1) set_sw(s_miss, true);
  LODCOM.MBEG = iopt(shared_opt::i_beg);
  LODCOM.MEND = iopt(shared_opt::i_end);
  // With OSCAN on the command ends here: options and list have been checked, but no data are
  // loaded and no outputs reserved.
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) return;
  int nf = s.list.nf;
  if (!est::expand_list_columns(nf)) return;
  s.list.nf = nf;
  s.list.k = nf - 1;
  const int k = s.list.k;
  if (!load_model(nf, auto_err(ae_no_data), s.data)) return;
  const int nob = s.data.nob;
  LODCOM.NOB = nob;
  GENCOM.NPARM = k;
  // True for orders other than 1 and 2, and for PAGAN at any order. It decides the sizes reserved
  // below as well as the estimator called at the end, so both must use the same flag.
  const bool arcon = !((order == 1 || order == 2) && !sw(s_pagan));
  // Refuses only a negative count: 5 observations with 3 regressors and two dropped rows leave 0
  // and pass.
  if (std::int64_t(nob) - k - (sw(s_drop) ? std::abs(order) : 0) < 0) {
    refuse(" ...ERROR.." + ed::I(nob, 5) + " OBSERVATIONS IS NOT ENOUGH FOR ESTIMATION",
           auto_err(ae_too_few));
    return;
  }
  s.numarma = iopt(i_numarma);
  const int m = std::abs(order);
  const int p = s.numarma > 0 ? s.numarma : m;
  // The sizes in 64 bits: ORDER= and NUMARMA= may be as large as an option
  // holds, and the memory check below refuses what does not fit.
  const std::int64_t q = std::int64_t(k) + p + (sw(s_preper) ? m : 0);
  const std::int64_t ncoef_saved = arcon ? q : std::int64_t(k) + order;
  const std::int64_t kcov = arcon ? q : k;
  const output_names names = gls::shared_output_names<auto_options>();
  if (!nopt(n_idvar).empty()) {
    const int id = NAMLOC(nopt(n_idvar));
    // A name that is not found gives 0, the same as no IDVAR at all.
    ADDCOM.KID = id > 0 ? id : 0;
  }
  s.mend = LODCOM.MEND;
  // The any-order estimator also holds the error coefficients by lag, m of
  // them.
  const std::int64_t extra = std::int64_t(nob) * (k + (sw(s_miss) ? 4 : 3)) + 4 * (k + 1) + 102 +
                             std::int64_t(k) * (k + 1) + (arcon ? m : 0);
  if (!make_outputs(names, s.mend, ncoef_saved, kcov, k, extra, auto_err(ae_memory), s.out)) return;
  INPCOM.LKOD = cmd_auto;
  // Restrictions: RESTRICT lines read now, and those of the list's
  // lag-distribution codes; imposed on every candidate.
  if (sw(s_restrict) || on(OLSCOM(oc_dlflag))) {
    if (sw(s_restrict) && on(OSCOM.OTALK))
      print_line(" TYPE RESTRICT COMMANDS, WHEN FINISHED TYPE: END");
    if (!collect_restrictions(k, sw(s_restrict), s.rs)) return;
    s.restricted = true;
  }
  PARMSG();
  if (on(OCOM.OPUT)) {
    print_line("");
    print_line(" DEPENDENT VARIABLE =  " + ed::A(ref_name8(s.list.dep), 8));
    print_line(" ...NOTE..R-SQUARE,ANOVA,RESIDUALS DONE ON ORIGINAL VARS");
  }
  column_moments(s.data, s.xbar, s.xvar);
  s.iter = iopt(i_iter);
  s.order = order;
  s.gap = iopt(i_gap);
  s.nmiss = iopt(i_nmiss);
  s.conv = ropt(r_conv);
  s.rho = ropt(r_rho);
  s.srho = ropt(r_srho);
  s.ml = sw(s_ml);
  s.gs = sw(s_gs);
  s.drop = sw(s_drop);
  s.miss = sw(s_miss);
  s.dlag = sw(s_dlag);
  s.dn = sw(s_dn);
  s.preper = sw(s_preper);
  s.piter = sw(s_piter);
  s.dump = sw(shared_opt::s_dump);
  // LOGLOG and LOGLIN are the forms with the dependent variable in logs; LINLOG is not, so it adds
  // no Jacobian term.
  s.logdep = sw(s_loglog) || sw(s_loglin);
  if (arcon)
    ARCON(s);
  else if (order == 1)
    AUTO(s);
  else
    AUT2(s);
}

}  // namespace vk

// DLAGS: regressions with polynomial distributed lags (Almon lags). The lag
// coefficients of each distributed-lag variable lie on a polynomial in the
// lag, optionally tied to zero beyond the near end and the far end; the
// polynomial's coefficients are estimated on the transformed regressors and
// turned back into the lag coefficients with their full covariance.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/gls/family_common.hpp"
#include "engine/commands/gls/gls.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/least_squares_core.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/result_filler.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/estimation/test_statistics.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

using gls::refuse;

// The eight-letter forms such as COEFFICI and COVARIAN must match the strings passed to position()
// below, since every index used in this command is looked up by word.
constexpr option_table<14, 5, 2, 7> dlags_options{
    {{"MAX", "CONSTANT", "DUMP", "PCOV", "PCOR", "LIST", "RSTAT", "DN", "ANOVA", "GF", "LM",
      "RESTRICT", "TEXTBOOK", "II"}},
    {{"BEG", "END", "ORDER", "LAG", "ENDCONST"}},
    {{"XXXXXXX", "XXXXXX"}},
    {{"PREDICT", "RESIDUAL", "COEFFICI", "COVARIAN", "XXX", "XXX", "XXX"}}};
using shared_opt = est::shared_options<dlags_options>;
constexpr int s_pcov = dlags_options.switches.position("PCOV"),
              s_pcor = dlags_options.switches.position("PCOR"),
              s_rstat = dlags_options.switches.position("RSTAT"),
              s_dn = dlags_options.switches.position("DN"),
              s_anova = dlags_options.switches.position("ANOVA"),
              s_gf = dlags_options.switches.position("GF"),
              s_lm = dlags_options.switches.position("LM"),
              s_restrict = dlags_options.switches.position("RESTRICT"),
              s_textbook = dlags_options.switches.position("TEXTBOOK");
constexpr int i_order = dlags_options.integers.position("ORDER"),
              i_lag = dlags_options.integers.position("LAG"),
              i_endconst = dlags_options.integers.position("ENDCONST");
constexpr int n_resid = dlags_options.names.position("RESIDUAL"),
              n_coef = dlags_options.names.position("COEFFICI"),
              n_cov = dlags_options.names.position("COVARIAN");

using namespace est::controller_names;

enum dlags_error : int {
  de_rhs = 10,
  de_list = 12,
  de_too_few = 13,
  de_no_data = 14,
  de_cannot = 15,
  de_singular = 16,
  de_memory = 17,
  de_endconst = 18,
  de_lag_length = 19,
  de_restrict = 20
};
// Places the small codes above in this command's own block of a thousand numbers, so de_rhs
// becomes cmd_dlags * 1000 + 10.
std::int32_t dlags_err(int code) { return cmd_dlags * 1000 + code; }

// Integer power with 0^0 = 1.
real ipow(real w, int e) {
  // The product starts at one, so a zero or negative exponent returns 1 whatever the base. The
  // integer form relies on this at lag 0, where the polynomial's constant term must have weight 1
  // although w is 0.
  real r = 1;
  for (int i = 0; i < e; ++i) r *= w;
  return r;
}

// RESTRICT: the LAGS lines that give each distributed-lag variable its own
// lag length (at most LAG, which becomes the longest). Any other
// restriction is refused. False when the command ends here.
bool read_lag_lengths(int D, int& LAG, std::vector<int>& Lj) {
  // The first D entries of the list are the distributed-lag variables, so position j here, in Lj
  // and in the scratch area is the same variable.
  std::vector<std::int32_t> refs(&VLIST(1), &VLIST(1) + D);
  std::vector<real> dummy(static_cast<std::size_t>(D), 0);
  // The lag lengths come back through D words of scratch space just past the last used address, so
  // room for them is tested before anything is written there.
  ADDCOM.KPOW = ADDCOM.LASADD + 1;
  if (ADDCOM.KPOW + D >= ADDCOM.MAXADD) {
    ADDCOM.NEED = ADDCOM.KPOW + D;
    NOCORE();
    set_err(dlags_err(de_memory));
    return false;
  }
  if (on(OSCOM.OTALK)) print_line(" TYPE RESTRICT COMMANDS, WHEN FINISHED TYPE: END");
  restriction_set rs;
  // Reading further command lines can overwrite the list, its length and the command code. They
  // are saved here and put back before the result is tested, so that a failed read also leaves the
  // caller's values in place.
  const std::int32_t nf_saved = SCNCOM.NF, own = INPCOM.IKOD;
  const auto saved_list = WS.vlist;
  // 100 marks a variable for which no line was given. It lies above the longest length accepted,
  // 98, so it cannot be confused with a valid entry.
  for (int j = 0; j < D; ++j) WK(ADDCOM.KPOW + j) = 100;
  const bool ok = read_restrictions(refs, dummy, false, rs);
  WS.vlist = saved_list;
  SCNCOM.NF = nf_saved;
  INPCOM.IKOD = own;
  if (!ok) return false;
  if (rs.q() > 0) {
    refuse(" ...ERROR..DLAGS TAKES LAGS LINES ONLY", dlags_err(de_restrict));
    return false;
  }
  for (int j = 0; j < D; ++j) {
    const real v = WK(ADDCOM.KPOW + j);
    if (v >= 100) continue;  // not given
    if (v < 0 || v != floor(v) || v > 98) {
      refuse(" ...ERROR..INVALID LAG LENGTH" + ed::G(v, 13, 5), dlags_err(de_lag_length));
      return false;
    }
    // One given length is enough to set this flag, even if it equals LAG. DLCON then leaves its
    // shortcut of free lag coefficients and uses polynomial weights for every distributed-lag
    // variable.
    OCOM.OPOW = T_;
    Lj[static_cast<std::size_t>(j)] = static_cast<int>(v);
  }
  // Variables without a line keep the length passed in, and LAG can only grow. With LAG=4 and a
  // line giving the first of two variables 6, Lj is 6 and 4 and LAG becomes 6; with a line giving
  // 2 it stays 4.
  for (int L : Lj) LAG = std::max(LAG, L);
  return true;
}

}  // namespace

// Runs the command from options to published result. Each distributed-lag variable is replaced by
// a few weighted sums of its lags, least squares gives coefficients a on those sums, and the
// matrix G of the same weights turns them into lag coefficients G a with covariance G V G'. The
// column order set up in the list is shared by Z, G, beta, the means and the printed list, so a
// change to one must be made in the others.
void DLCON() {
  trace_if("DLCON");
  const gls::estimation_guard guard;
  INPCOM.LKOD = cmd_dlags;
  const int c_lagged = SCNCOM.NFPAR;  // ordinary regressors written with a lag
  opt::begin(dlags_options);
  set_sw(shared_opt::s_max, on(OSCOM.OMXX));
  set_sw(shared_opt::s_constant, true);
  set_sw(shared_opt::s_dump, on(OSCOM.ODMMP));
  set_sw(s_anova, on(OSCOM.OBAT));
  iopt(shared_opt::i_beg) = DATCOM.IBEG;
  iopt(shared_opt::i_end) = DATCOM.IEND;
  // A negative order stands for not given and is replaced by LAG below, which is why 0 remains a
  // usable order.
  iopt(i_order) = -1;
  LODCOM.OFETCH = F_;
  LODCOM.OGCOV = T_;
  LODCOM.MEND = -999;
  GENCOM.NR = 0;
  XLSCOM.RHO = XLSCOM.RHO2 = 0;
  ADDCOM.KID = ADDCOM.KCOV = ADDCOM.KTRAT = ADDCOM.KSTD = ADDCOM.KWT = 0;
  OCOM.OPOW = F_;
  if (SCNCOM.NOPS > 0) {
    OPTION(dlags_options);
    if (on(OCOM.ODONT)) return;
  }
  if (const int u = est::missing_name_option(dlags_options.n_name); u > 0) {
    refuse(std::string(" ...ERROR..IN RIGHT HAND SIDE OF OPTION..") +
               ed::A(dlags_options.names.words[static_cast<std::size_t>(u - 1)], 8),
           dlags_err(de_rhs));
    if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
    return;
  }
  gls::model_list ml;
  if (!gls::reorder_list(sw(shared_opt::s_constant), false, ml)) {
    refuse(" ...ERROR..INVALID LIST OF INDEPENDENT VARIABLES", dlags_err(de_list));
    return;
  }
  const bool constant = sw(shared_opt::s_constant);
  const int m = ml.nf - 1 - (constant ? 1 : 0);  // regressors
  // The list now holds the distributed-lag variables in 1 to D, the ordinary regressors in D + 1
  // to m, then the constant and the dependent variable. With two distributed-lag variables, one
  // lagged regressor and a constant, ml.nf is 5, m is 3 and D is 2.
  const int D = m - c_lagged;                    // distributed-lag variables
  int LAG = iopt(i_lag);
  // The default is taken from LAG= before any LAGS lines are read. If those lines later raise LAG
  // from 4 to 6, an order that was not given remains 4.
  int ORDER = iopt(i_order) < 0 ? LAG : iopt(i_order);
  const int endc = iopt(i_endconst);
  const bool textbook = sw(s_textbook);
  // End constraints: 0 none, 1 near end, 2 far end, 3 both; the integer
  // form has no consistent weights for them.
  if (endc < 0 || endc > 3 || (textbook && endc != 0)) {
    refuse(" ...ERROR..INVALID ENDCONST= OPTION", dlags_err(de_endconst));
    return;
  }
  if (D < 1 || LAG < 0) {
    refuse(" ...ERROR..EQUATION CANNOT BE ESTIMATED WITH ABOVE OPTIONS", dlags_err(de_cannot));
    return;
  }
  const bool max = sw(shared_opt::s_max);
  copy_print_switches(max, sw(shared_opt::s_dump), sw(s_pcov), sw(s_pcor), sw(s_rstat),
                      sw(shared_opt::s_list));
  // The correlations need more coefficients than the polynomial's degree.
  OLSCOM(oc_pcor) = lg((max || sw(s_pcor)) && m > D);
  OLSCOM(oc_lm) = lg(sw(s_lm));
  OLSCOM(oc_dn) = lg(sw(s_dn));
  OLSCOM(oc_anova) = lg(max || sw(s_anova));
  OLSCOM(oc_gf) = lg(max || sw(s_gf));
  OLSCOM(oc_llf) = T_;
  OLSCOM(20) = T_;
  for (int k : {oc_ut, oc_blup, oc_dlag, oc_max, oc_nof, oc_dlflag, oc_loglog, oc_loglin, oc_linlog,
                oc_lininv, oc_loginv, oc_probit})
    OLSCOM(k) = F_;
  OLSCOM(oc_mulsig) = T_;
  LODCOM.MBEG = iopt(shared_opt::i_beg);
  LODCOM.MEND = iopt(shared_opt::i_end);
  // Per-variable lag lengths from LAGS lines (RESTRICT); RESTRICT and TEST
  // lines are refused: the estimate imposes none.
  std::vector<int> Lj(static_cast<std::size_t>(D), LAG);
  if (sw(s_restrict) && !read_lag_lengths(D, LAG, Lj)) return;
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) return;
  int nf = ml.nf;
  gls::model_data d;
  if (!gls::load_model(nf, dlags_err(de_no_data), d)) return;
  const int N = d.nob;
  const int near = endc == 1 || endc == 3 ? 1 : 0, far = endc >= 2 ? 1 : 0;
  // The counts in 64 bits: LAG= and ORDER= may be as large as an option
  // holds; past the test of the observations they are below N.
  const std::int64_t P64 = std::int64_t(ORDER) - near - far + 1;
  // A polynomial of degree LAG passes through any LAG + 1 points, so it restricts nothing. The
  // lags themselves are then used as regressors, which gives the same fit without the nearly
  // collinear powers; P is LAG + 1 here too, so the counts agree.
  const bool unrestricted = !on(OCOM.OPOW) && ORDER == LAG && endc == 0;
  // K counts the coefficients estimated, Kp below those reported. With LAG=4, ORDER=2, no end
  // constraints, two distributed-lag variables, one ordinary regressor and a constant, K is 1 + 2
  // * 3 + 1 = 8 and Kp is 1 + 10 + 1 = 12.
  const std::int64_t K64 =
      (m - D) + D * (unrestricted ? std::int64_t(LAG) + 1 : P64) + (constant ? 1 : 0);
  std::int64_t KNUM = 0;
  for (int L : Lj) KNUM += std::int64_t(L) + 1;
  // The first LAG rows serve as lagged values and are lost to the regression, for variables with a
  // shorter length of their own as well.
  const int Neff = N - LAG;
  // This is Neff < K written in 64 bits. Equality passes and leaves no degrees of freedom, so the
  // divisions by df further on test for zero first.
  if (N < K64 + LAG) {
    refuse(" ...ERROR.." + ed::I(N, 5) + " OBSERVATIONS IS NOT ENOUGH FOR ESTIMATION",
           dlags_err(de_too_few));
    return;
  }
  const int P = static_cast<int>(P64), K = static_cast<int>(K64);
  const int Kp = static_cast<int>((m - D) + KNUM + (constant ? 1 : 0));
  gls::output_names names;
  names.predict = shared_opt::n_predict;
  names.resid = n_resid;
  names.coef = n_coef;
  names.cov = n_cov;
  gls::output_slots outs;
  // A count of words for the memory test in make_outputs, which compares it with the space left;
  // the arrays of this function are vectors of their own. N has already been shown to be at least
  // K + LAG, so the product stays moderate.
  const std::int64_t extra = std::int64_t(N) * (K + D + 2) + 4 * std::int64_t(Kp) + D;
  if (!gls::make_outputs(names, LODCOM.MEND, Kp, Kp, Kp, extra, dlags_err(de_memory), outs)) return;
  PARMSG();
  const bool print = on(OCOM.OPUT);
  if (print) {
    print_line("");
    print_line(" DISTRIBUTED LAGS - LAG=" + ed::I(LAG, 3) + " ORDER=" + ed::I(ORDER, 3));
    print_line(std::string(" ").append(ed::I(Neff, 5)) + " REMAINING OBS.");
    print_line(" DEPENDENT VARIABLE = " + ed::A(ref_name8(ml.dep), 8));
  }
  // P below 1 means the end constraints use up the whole polynomial, as ORDER=1 with ENDCONST=3
  // does. P above LAG + 1 asks for more terms than there are lags, so the columns would be
  // linearly dependent.
  if (P < 1 || P > LAG + 1 || Neff < K || LAG > 98) {
    refuse(" ...ERROR..EQUATION CANNOT BE ESTIMATED WITH ABOVE OPTIONS", dlags_err(de_cannot));
    return;
  }
  if (on(OCOM.OPOW) && print) {
    print_line(" LAG RESTRICTIONS");
    for (int j = 0; j < D; ++j)
      print_line(" " + ed::A(ref_name8(VLIST(j + 1)), 8) +
                 ed::F(Lj[static_cast<std::size_t>(j)], 6, 0));
  }
  // The weights of lag l of variable j on its polynomial coefficients.
  auto weights = [&](int j, int l) {
    const int L = Lj[static_cast<std::size_t>(j)];
    std::vector<real> g;
    // The shortcut excludes LAGS lines, so every length equals LAG here and l stays inside the
    // vector.
    if (unrestricted) {
      g.assign(static_cast<std::size_t>(LAG + 1), 0);
      g[static_cast<std::size_t>(l)] = 1;
      return g;
    }
    // w puts the near end, lag -1, at 0 and the far end, lag L + 1, at 1, using the variable's own
    // length. Starting at power 1 makes the weights vanish at 0, and subtracting w to the ORDER
    // makes them vanish at 1. With L=2, ORDER=3 and ENDCONST=3, P is 2 and lag 1 has w = 0.5,
    // giving 0.5 - 0.125 = 0.375 and 0.25 - 0.125 = 0.125.
    const real w = textbook ? real(l) : real(l + 1) / (L + 2);
    const real f = far ? ipow(w, ORDER) : 0;
    for (int k = 0; k < P; ++k) g.push_back(ipow(w, near + k) - f);
    return g;
  };
  // The regression's columns over rows LAG + 1 .. N: ordinary regressors,
  // the polynomial columns of each distributed-lag variable, the constant,
  // the dependent variable.
  const int pj = unrestricted ? LAG + 1 : P;
  // Stored by columns, with r from 0 and c from 1. The zero fill matters because the polynomial
  // columns are built up by addition.
  std::vector<real> Z(static_cast<std::size_t>(Neff) * (K + 1), 0);
  auto z = [&](int r, int c) -> real& { return Z[static_cast<std::size_t>(c - 1) * Neff + r]; };
  for (int r = 0; r < Neff; ++r) {
    // Starting at LAG + 1 keeps t - l at row 1 or later for every lag, since no length in Lj
    // exceeds LAG.
    const int t = LAG + 1 + r;  // row of the data matrix, 1-based
    int c = 1;
    for (int j = D + 1; j <= m; ++j) z(r, c++) = d.at(t, j);
    for (int j = 0; j < D; ++j) {
      for (int l = 0; l <= Lj[static_cast<std::size_t>(j)]; ++l) {
        const std::vector<real> g = weights(j, l);
        for (int k = 0; k < pj; ++k)
          z(r, c + k) += g[static_cast<std::size_t>(k)] * d.at(t - l, j + 1);
      }
      c += pj;
    }
    if (constant) z(r, c++) = 1;
    z(r, c) = d.at(t, ml.nf);
  }
  if (sw(shared_opt::s_dump)) est::dump_rows(Z.data(), Neff, K + 1, Neff, 10);
  std::vector<int> regs(static_cast<std::size_t>(K));
  for (int j = 1; j <= K; ++j) regs[static_cast<std::size_t>(j - 1)] = j;
  est::data_matrix view;
  // The view receives a copy because Z is read again below for the residuals and the dependent
  // variable.
  view.adopt(std::vector<real>(Z), Neff, K + 1);
  est::ls_fit fit = est::LSREG(view, regs, K + 1);
  if (fit.status != est::ls_status::ok) {
    INVERR(fit.status == est::ls_status::collinear ? fit.collinear : 1);
    refuse("", dlags_err(de_singular));
    return;
  }
  const std::vector<real>& a = fit.b;
  std::vector<real> resid(static_cast<std::size_t>(Neff)), yv(resid);
  real sse = 0;
  // The residuals need no lag coefficients: each polynomial column is already the weighted sum of
  // lags, so Z a equals the fit that G a gives on the lags themselves.
  for (int r = 0; r < Neff; ++r) {
    real s = z(r, K + 1);
    yv[static_cast<std::size_t>(r)] = s;
    for (int j = 1; j <= K; ++j) s -= a[static_cast<std::size_t>(j - 1)] * z(r, j);
    resid[static_cast<std::size_t>(r)] = s;
    sse += s * s;
  }
  // G maps the estimated coefficients to the reported ones: the lag
  // coefficients of each variable, the others unchanged.
  std::vector<real> G(static_cast<std::size_t>(Kp) * K, 0);
  auto g_at = [&](int i, int j) -> real& {
    return G[static_cast<std::size_t>(j - 1) * Kp + (i - 1)];
  };
  std::vector<std::int32_t> refs, lagw;
  {
    // Rows follow the reported coefficients and columns those of Z. In the case with K = 8 and Kp
    // = 12, the first distributed-lag variable fills rows 2 to 6 of columns 2 to 4 and the second
    // rows 7 to 11 of columns 5 to 7. The references are gathered in row order, one per lag, while
    // VLIST still holds the short list.
    int row = 1, col = 1;
    for (int j = D + 1; j <= m; ++j) {
      g_at(row++, col++) = 1;
      refs.push_back(VLIST(j));
      lagw.push_back(VLAG(j));
    }
    for (int j = 0; j < D; ++j) {
      for (int l = 0; l <= Lj[static_cast<std::size_t>(j)]; ++l) {
        const std::vector<real> g = weights(j, l);
        for (int k = 0; k < pj; ++k) g_at(row, col + k) = g[static_cast<std::size_t>(k)];
        ++row;
        refs.push_back(VLIST(j + 1));
        lagw.push_back(VLAG(j + 1));
      }
      col += pj;
    }
    if (constant) {
      g_at(row, col) = 1;
      refs.push_back(est::constant_code());
      lagw.push_back(0);
    }
    refs.push_back(ml.dep);
    lagw.push_back(ml.deplag);
  }
  std::vector<real> beta(static_cast<std::size_t>(Kp), 0),
      cov(static_cast<std::size_t>(Kp) * (Kp + 1) / 2, 0);
  for (int i = 1; i <= Kp; ++i)
    for (int j = 1; j <= K; ++j)
      beta[static_cast<std::size_t>(i - 1)] += g_at(i, j) * a[static_cast<std::size_t>(j - 1)];
  // G V G', the full covariance of the reported coefficients (unscaled).
  std::vector<real> GV(static_cast<std::size_t>(Kp) * K, 0);
  // The product is formed in two steps to avoid a fourfold loop. G has K columns, so the result
  // has rank K at most and cannot be inverted as a whole when Kp is larger.
  for (int i = 1; i <= Kp; ++i)
    for (int j = 1; j <= K; ++j) {
      real s = 0;
      for (int l = 1; l <= K; ++l) s += g_at(i, l) * fit.v[packed_at(l, j)];
      GV[static_cast<std::size_t>(j - 1) * Kp + (i - 1)] = s;
    }
  for (int j = 1; j <= Kp; ++j)
    for (int i = 1; i <= j; ++i) {
      real s = 0;
      for (int l = 1; l <= K; ++l)
        s += GV[static_cast<std::size_t>(l - 1) * Kp + (i - 1)] * g_at(j, l);
      cov[packed_at(i, j)] = s;
    }
  if (sw(shared_opt::s_dump) && print) {
    real ys = 0, yss = 0;
    for (const real y : yv) {
      ys += y;
      yss += y * y;
    }
    const int dfk = Neff - K;
    print_line(" SSE=" + ed::G(sse, 13, 5) + " RVAR=" + ed::G(dfk > 0 ? sse / dfk : 0, 13, 5) +
               " SY2=" + ed::G(yss - ys * ys / Neff, 13, 5));
    print_line(" SCRAMBLED COEFFICIENTS");
    est::dump_rows(a.data(), 1, K, 1, 10);
    if (sw(s_pcov)) est::MDUMP(fit.v, K, est::mdump_plain, {}, " SCRAMBLED INV. MATRIX  ");
    print_line(" UNSCRAMBLED COEFFICIENTS");
    est::dump_rows(beta.data(), 1, Kp, 1, 10);
    std::vector<real> diag(static_cast<std::size_t>(Kp)), roots(diag);
    for (int i = 1; i <= Kp; ++i) {
      diag[static_cast<std::size_t>(i - 1)] = cov[packed_at(i, i)];
      // Rounding can leave a variance that should be zero slightly negative, which the square root
      // would turn into NaN.
      roots[static_cast<std::size_t>(i - 1)] = vk::sqrt(vk::max(cov[packed_at(i, i)], real(0)));
    }
    print_line(" UNSCRAMBLED DIAGONAL");
    est::dump_rows(diag.data(), 1, Kp, 1, 10);
    print_line(" UNSCRAMBLED SQ. ROOTS");
    est::dump_rows(roots.data(), 1, Kp, 1, 10);
  }
  // Sum of lag coefficients and mean lag of each variable.
  if (print) {
    // Index of the first lag coefficient, counted from 0, after the m - D ordinary ones. Lag
    // coefficients 0.5, 0.3 and 0.2 sum to 1 and give a mean lag of 0.3 + 2 * 0.2 = 0.7; a sum of
    // exactly zero leaves the mean undefined.
    int at = m - D;
    for (int j = 0; j < D; ++j) {
      real sum = 0, wsum = 0;
      for (int l = 0; l <= Lj[static_cast<std::size_t>(j)]; ++l) {
        sum += beta[static_cast<std::size_t>(at + l)];
        wsum += l * beta[static_cast<std::size_t>(at + l)];
      }
      at += Lj[static_cast<std::size_t>(j)] + 1;
      print_line(" LAGGED VARIABLE =" + ed::A(ref_name8(VLIST(j + 1)), 8));
      print_line(" SUM OF LAG COEFFICIENTS =" + ed::G(sum, 13, 5));
      print_line(" MEAN LAG (SEE KMENTA(1986, P.527)) =" +
                 (sum != 0 ? ed::G(wsum / sum, 13, 5) : std::string(" UNDEFINED")));
    }
  }
  // Means and deviation sums for the printer: each lag coefficient takes
  // its variable's column over the effective sample.
  auto moments = [&](auto value, real& mean, real& dev) {
    real s = 0;
    for (int r = 0; r < Neff; ++r) s += value(r);
    mean = s / Neff;
    dev = 0;
    for (int r = 0; r < Neff; ++r) dev += (value(r) - mean) * (value(r) - mean);
  };
  std::vector<real> xbar(static_cast<std::size_t>(Kp + 2), 0), xvar(xbar);
  {
    // i runs through the reported order without a reset. The constant gets mean 1 and keeps its
    // deviation sum of 0, and the dependent variable ends at index Kp, where the total sum of
    // squares is read below.
    int i = 0;
    for (int j = D + 1; j <= m; ++j, ++i)
      moments([&](int r) { return d.at(LAG + 1 + r, j); }, xbar[static_cast<std::size_t>(i)],
              xvar[static_cast<std::size_t>(i)]);
    for (int j = 0; j < D; ++j)
      for (int l = 0; l <= Lj[static_cast<std::size_t>(j)]; ++l, ++i)
        moments([&](int r) { return d.at(LAG + 1 + r, j + 1); }, xbar[static_cast<std::size_t>(i)],
                xvar[static_cast<std::size_t>(i)]);
    if (constant) xbar[static_cast<std::size_t>(i++)] = 1;
    moments([&](int r) { return yv[static_cast<std::size_t>(r)]; },
            xbar[static_cast<std::size_t>(i)], xvar[static_cast<std::size_t>(i)]);
  }
  // The list the printer reads: the reported coefficients, then the
  // dependent variable; the polynomial restrictions count as restrictions.
  for (std::size_t j = 0; j < refs.size(); ++j) {
    // The short list is overwritten from here on, so anything that needs the original positions,
    // such as the names printed above, must come earlier.
    VLIST(static_cast<int>(j) + 1) = refs[j];
    VLAG(static_cast<int>(j) + 1) = lagw[j];
  }
  SCNCOM.NF = Kp + 1;
  // In the example of 12 reported and 8 estimated coefficients this is 4: each variable has five
  // lag coefficients on three polynomial terms, hence two restrictions.
  GENCOM.NR = Kp - K;
  LODCOM.NOB = Neff;
  // The sample now begins at the first row that has a full set of lags.
  LODCOM.MBEG = d.rows[static_cast<std::size_t>(LAG)];
  real tss = xvar[static_cast<std::size_t>(Kp)];
  if (!constant) {
    real s = 0, s2 = 0;
    for (real y : yv) {
      s += y;
      s2 += y * y;
    }
    // The sum about the mean again, from the raw sums: 1, 2 and 3 give 14 - 36 / 3 = 2.
    tss = s2 - s * s / Neff;
  }
  real ysum = 0;
  for (real y : yv) ysum += y;
  const real df = sw(s_dn) ? Neff : Neff - K;
  // The raw sum of squares is rebuilt as the mean part plus tss; for 1, 2 and 3 that is 12 + 2 =
  // 14. Dropping the first LAG entries of the rows keeps obs in step with y and e, which have Neff
  // values.
  est::estimation_result res =
      est::result_of(cmd_dlags, Kp,
                     {.n = static_cast<real>(Neff),
                      .df = df,
                      .sse = sse,
                      .sst = tss,
                      .raw = ysum * ysum / Neff + tss,
                      .seplot = df > 0 ? sqrt(sse / df) : 0,
                      .obs = std::vector<int>(d.rows.begin() + LAG, d.rows.end()),
                      .y = yv,
                      .e = resid});
  res.refs = refs;
  res.lags = lagw;
  res.dlag = LAG;
  gls::hand_over(std::move(res), beta, cov, xbar, xvar, outs, LODCOM.MEND);
}

}  // namespace vk

// GLS: generalised least squares with a weighting matrix the user gives as
// the error covariance Omega, its inverse, or a transformation P (band or
// full form). The matrix of the observations in use is built packed, turned
// into the triangular transformation, applied to the data, and the
// transformed regression is fitted, with the Buse goodness-of-fit sums, the
// log-likelihood, restrictions and the consistent covariance on request.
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
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/least_squares_core.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/sandwich.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/estimation/test_statistics.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

using gls::pk;
using gls::refuse;

// The template arguments give the sizes of the four groups: 23 switches, 3 integers, no reals and
// 14 names. A new option therefore needs both its string and a larger count. The positions below
// are looked up by the option's text at compile time, so they follow a change of order here.
constexpr option_table<23, 3, 0, 14> gls_options{
    {{"MAX",     "CONSTANT", "DUMP",     "LIST",     "RSTAT",    "LOGLOG",   "LOGLIN", "LINLOG",
      "FULLMAT", "PCOV",     "PCOR",     "ANOVA",    "DN",       "DLAG",     "GF",     "LM",
      "UT",      "BLUP",     "MULSIGSQ", "RESTRICT", "LININVER", "LOGINVER", "HETCOV"}},
    {{"BEG", "END", "OBS"}},
    {{}},
    {{"PREDICT", "RESID", "COEF", "COV", "TRATIO", "STDERR", "XXXXX", "XXXXXX", "IDVAR", "OMEGA",
      "OMINV", "PMATRIX", "XXX", "XXX"}}};
using shared_opt = est::shared_options<gls_options>;
constexpr int s_rstat = gls_options.switches.position("RSTAT"),
              s_loglog = gls_options.switches.position("LOGLOG"),
              s_loglin = gls_options.switches.position("LOGLIN"),
              s_linlog = gls_options.switches.position("LINLOG"),
              s_fullmat = gls_options.switches.position("FULLMAT"),
              s_pcov = gls_options.switches.position("PCOV"),
              s_pcor = gls_options.switches.position("PCOR"),
              s_anova = gls_options.switches.position("ANOVA"),
              s_dn = gls_options.switches.position("DN"),
              s_dlag = gls_options.switches.position("DLAG"),
              s_gf = gls_options.switches.position("GF"),
              s_lm = gls_options.switches.position("LM"),
              s_ut = gls_options.switches.position("UT"),
              s_blup = gls_options.switches.position("BLUP"),
              s_mulsig = gls_options.switches.position("MULSIGSQ"),
              s_restrict = gls_options.switches.position("RESTRICT"),
              s_lininver = gls_options.switches.position("LININVER"),
              s_loginver = gls_options.switches.position("LOGINVER"),
              s_hetcov = gls_options.switches.position("HETCOV");
constexpr int i_obs = gls_options.integers.position("OBS");
constexpr int n_idvar = gls_options.names.position("IDVAR"),
              n_omega = gls_options.names.position("OMEGA"),
              n_ominv = gls_options.names.position("OMINV"),
              n_pmatrix = gls_options.names.position("PMATRIX");

using namespace est::controller_names;

enum gls_error : int {
  ge_rhs = 10,
  ge_incompatible = 11,
  ge_list = 12,
  ge_too_few = 13,
  ge_no_data = 14,
  ge_no_matrix = 15,
  ge_not_found = 16,
  ge_fullmat = 17,
  ge_singular = 18,
  ge_short = 19,
  ge_memory = 20
};
// The code takes the last three digits of $ERR and the command number the ones before, so
// ge_singular gives a value ending in 018.
std::int32_t gls_err(int code) { return cmd_gls * 1000 + code; }

// The kind decides how much work the matrix needs before it can be applied: Omega is factored, its
// inverse is first inverted and then factored, and P is used as it stands.
enum matrix_kind : int { kind_omega = 10, kind_inverse = 11, kind_p = 12 };

// The weighting matrix as the user stored it.
struct weighting {
  // GLS fills these fields once from the variable table. For a symmetric matrix, rows must be
  // replaced by cols, because its packed length is not rows times columns.
  std::int32_t slot = 0;
  int type = 0;
  std::int64_t rows = 0, cols = 0;
  bool series = false;  // a DATA series: rows are observation numbers
  // Element (r, c), 1-based.
  real at(std::int64_t r, std::int64_t c) const {
    // A symmetric variable is stored as a packed triangle. The packed index counts from 0 and
    // data_store::get from 1, hence the added 1.
    if (type == vt_symmetric) {
      const std::size_t at = packed_at(static_cast<int>(r), static_cast<int>(c));
      return data_store::get(slot, static_cast<std::int64_t>(at) + 1);
    }
    // Other variables lie column by column: with 4 rows, element (2, 3) is item (3 - 1) * 4 + 2 =
    // 10.
    return data_store::get(slot, (c - 1) * rows + r);
  }
};

void dump_packed(const std::vector<real>& S, int n, const char* label) {
  est::MDUMP(S, n, est::mdump_plain, {}, label);
}

}  // namespace

// Runs the whole command in one pass: options and sample, the packed matrix S over the
// observations in use, its factorisation, the transformed regression, and the hand-over. Each
// failure gives its message and returns at once, so the steps after a check may rely on what it
// tested.
void GLS() {
  trace_if("GLS");
  const gls::estimation_guard guard;
  ADDCOM.KWT = 0;
  LODCOM.OFETCH = F_;
  OCOM.OSYS = F_;
  if (SCNCOM.NF < 1) {
    refuse(" ...ERROR..INVALID LIST OF EXOGENOUS VARIABLES", gls_err(ge_list));
    return;
  }
  // The defaults are set after begin and before OPTION reads the command line, so that what the
  // user writes overrides them.
  opt::begin(gls_options);
  set_sw(shared_opt::s_max, on(OSCOM.OMXX));
  set_sw(shared_opt::s_constant, true);
  set_sw(shared_opt::s_dump, on(OSCOM.ODMMP));
  set_sw(s_anova, on(OSCOM.OBAT));
  set_sw(s_mulsig, true);
  iopt(shared_opt::i_beg) = DATCOM.IBEG;
  iopt(shared_opt::i_end) = DATCOM.IEND;
  LODCOM.OGCOV = T_;
  OLSCOM(20) = F_;
  OLSCOM(oc_nof) = F_;
  LODCOM.MEND = -999;
  GENCOM.NR = 0;
  XLSCOM.RHO = XLSCOM.RHO2 = 0;
  if (SCNCOM.NOPS > 0) {
    OPTION(gls_options);
    if (on(OCOM.ODONT)) return;
  }
  if (est::missing_name_option(gls_options.n_name) > 0) {
    refuse(" ...ERROR..MISSING RIGHT HAND SIDE OF OPTION..********", gls_err(ge_rhs));
    return;
  }
  gls::model_list ml;
  // With any_lag true, the dependent variable is refused as a regressor at whatever lag, unlike in
  // POOL, which accepts it at another lag.
  if (!gls::reorder_list(sw(shared_opt::s_constant), true, ml)) {
    refuse(" ...ERROR..INVALID LIST OF EXOGENOUS VARIABLES", gls_err(ge_list));
    return;
  }
  std::int64_t first = iopt(shared_opt::i_beg);
  // Under SET DELETE the sample starts later by the longest lag: a range beginning at 1 with a
  // largest lag of 2 starts at observation 3.
  if (on(OSCOM.ODELL)) first += ml.maxlag;
  const bool max = sw(shared_opt::s_max);
  if (max) set_sw(shared_opt::s_list, true);
  // MAX stays the printer's own word here (every optional table).
  copy_print_switches(false, sw(shared_opt::s_dump), sw(s_pcov), sw(s_pcor), sw(s_rstat),
                      sw(shared_opt::s_list));
  OLSCOM(oc_max) = lg(max);
  OLSCOM(oc_anova) = lg(sw(s_anova));
  OLSCOM(oc_dn) = lg(sw(s_dn));
  OLSCOM(oc_dlag) = lg(sw(s_dlag));
  OLSCOM(oc_gf) = lg(sw(s_gf));
  OLSCOM(oc_lm) = lg(sw(s_lm));
  OLSCOM(oc_ut) = lg(sw(s_ut));
  OLSCOM(oc_blup) = lg(sw(s_blup));
  OLSCOM(oc_loglog) = lg(sw(s_loglog));
  OLSCOM(oc_loglin) = lg(sw(s_loglin));
  OLSCOM(oc_linlog) = lg(sw(s_linlog));
  OLSCOM(oc_mulsig) = lg(sw(s_mulsig));
  OLSCOM(oc_lininv) = lg(sw(s_lininver));
  OLSCOM(oc_loginv) = lg(sw(s_loginver));
  OLSCOM(oc_dlflag) = lg(ml.dlflag);
  OLSCOM(oc_probit) = F_;
  OLSCOM(oc_llf) = T_;
  LODCOM.MBEG = first;
  // An END= option is recognised by its differing from the session's end of sample, so one that
  // repeats the default value counts as not given.
  const bool explicit_end = iopt(shared_opt::i_end) != DATCOM.IEND;
  std::int64_t last = iopt(shared_opt::i_end);
  if (iopt(i_obs) > 0) {
    // OBS= counts from the start already moved by the lags: a start of 3 with OBS=10 ends at 12.
    // An explicit END= must name that same observation.
    last = first + iopt(i_obs) - 1;
    if (explicit_end && iopt(shared_opt::i_end) != last) {
      refuse(" ...ERROR..INCOMPATIBLE OPTIONS ", gls_err(ge_incompatible));
      return;
    }
  }
  LODCOM.MEND = last;
  // A scan stops here, after the options, list and sample limits have been handled and before data
  // are read.
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) return;
  int nf = ml.nf;
  if (!est::expand_list_columns(nf)) return;
  // Column V is the dependent variable and columns 1 to K are the regressors. Both numbers are
  // taken after the list columns were expanded.
  const int V = nf, K = V - 1;
  gls::model_data d;
  if (!gls::load_model(nf, gls_err(ge_no_data), d)) return;
  const int N = d.nob;
  LODCOM.NOB = N;
  GENCOM.NPARM = K;
  const gls::output_names names = gls::shared_output_names<gls_options>();
  ADDCOM.KID = 0;
  if (!nopt(n_idvar).empty()) ADDCOM.KID = std::max(0, NAMLOC(nopt(n_idvar)));
  // The weighting matrix: PMATRIX wins over OMINV, OMINV over OMEGA.
  int kind = 0, which = 0;
  // The order of the pairs is the order of precedence: each name that is given overwrites the one
  // before it, so a change of order here changes which matrix wins.
  for (auto [o, k] : {std::pair{n_omega, kind_omega}, {n_ominv, kind_inverse}, {n_pmatrix, kind_p}})
    if (!nopt(o).empty()) {
      kind = k;
      which = o;
    }
  if (kind == 0) {
    refuse(" ...ERROR..MUST SPECIFY OMEGA, OMINV, OR PMATRIX  ", gls_err(ge_no_matrix));
    return;
  }
  const std::string wname = nopt(which);
  weighting W;
  W.slot = NAMLOC(wname);
  if (W.slot <= 0 || !data_store::has_storage(W.slot)) {
    refuse(" ...ERROR..VARIABLE " + ed::A(wname, 8) + " DOES NOT EXIST ", gls_err(ge_not_found));
    return;
  }
  W.type = data_store::type_of(W.slot);
  W.cols = std::max(1, data_store::columns_of(W.slot));
  // The row count follows from the stored length: 12 values in 3 columns make 4 rows. For a packed
  // symmetric matrix this would be wrong (order 4 stores 10 values, and 10 / 4 gives 2), so the
  // next line takes the column count instead.
  W.rows = data_store::length_of(W.slot) / W.cols;
  if (W.type == vt_symmetric) W.rows = W.cols;
  W.series = W.type == vt_data;
  bool fullmat = sw(s_fullmat);
  // A symmetric variable has no band form, so it is read as the full matrix whether or not FULLMAT
  // was written.
  if (W.type == vt_symmetric) fullmat = true;
  if (on(OCOM.OPUT) && (W.rows != W.cols || !fullmat))
    print_line(" ...WARNING..ASSUMING " + ed::A(wname, 8) + " CONTAINS DIAGONALS");
  // Counted in 64 bits, because the packed size outgrows a 32-bit integer: 70000 observations need
  // 2,450,035,000 elements.
  const std::int64_t npk = std::int64_t(N) * (N + 1) / 2;
  gls::output_slots outs;
  const std::int64_t extra = std::int64_t(N + 1) * (V + 1) + 2 * V + npk;
  if (!gls::make_outputs(names, LODCOM.MEND, K, K, K, extra, gls_err(ge_memory), outs)) return;
  if (max && (on(OCOM.ODONT) || on(OSCOM.OSCAN))) return;
  INPCOM.LKOD = cmd_gls;
  const bool print = on(OCOM.OPUT);
  const bool ut = sw(s_ut), blup = sw(s_blup);

  // GLSEST.
  real DF = sw(s_dn) ? N : N - K;
  if (print) {
    print_line(" GLS ESTIMATION ");
    print_line(" " + ed::I(N, 7) + " OBSERVATIONS     DEPENDENT VARIABLE = " + ref_name8(ml.dep));
    print_line(" ...NOTE..SAMPLE RANGE SET TO" + ed::I(LODCOM.MBEG, 7) + "," +
               ed::I(LODCOM.MEND, 7));
  }
  // P is accepted in band form only. As fullmat is also set for a symmetric variable, such a
  // variable is refused as PMATRIX too.
  if (kind == kind_p && fullmat) {
    refuse(" ...ERROR..FULLMAT OPTION NOT ALLOWED WITH PMATRIX ", gls_err(ge_fullmat));
    return;
  }
  // Row of the weighting matrix for each observation in use: the
  // observation itself for a series, its place in the range otherwise.
  std::vector<std::int64_t> pos(static_cast<std::size_t>(N));
  std::int64_t need_rows = 0;
  for (int i = 0; i < N; ++i) {
    // With a range starting at 5 and observations 5, 6 and 8 in use, a matrix is read at rows 1, 2
    // and 4, and a series at rows 5, 6 and 8. Skipped observations thus leave out their rows
    // instead of shifting the later ones.
    pos[static_cast<std::size_t>(i)] = W.series
                                           ? d.rows[static_cast<std::size_t>(i)]
                                           : d.rows[static_cast<std::size_t>(i)] - LODCOM.MBEG + 1;
    need_rows = std::max(need_rows, pos[static_cast<std::size_t>(i)]);
  }
  // The band form needs enough rows only; the full form is also indexed by column and needs as
  // many columns. The reads below rely on this test.
  if (need_rows > W.rows || (fullmat && need_rows > W.cols)) {
    refuse(" ...ERROR..VARIABLE " + ed::A(wname, 8) + " HAS TOO FEW ROWS FOR THE SAMPLE",
           gls_err(ge_short));
    return;
  }
  // S: the packed matrix of the observations in use (the band or the full
  // matrix restricted to their rows and columns).
  std::vector<real> S(static_cast<std::size_t>(npk), 0);
  for (int b = 1; b <= N; ++b)
    for (int a = 1; a <= b; ++a) {
      const std::int64_t pa = pos[static_cast<std::size_t>(a - 1)],
                         pb = pos[static_cast<std::size_t>(b - 1)];
      if (fullmat) {
        // As pb is not below pa, a full matrix is read in its lower triangle and diagonal; the
        // upper triangle is not looked at.
        S[pk(a, b)] = W.at(pb, pa);
      } else {
        // In band form, column 1 is the diagonal and column c the element c - 1 places to its
        // right. Observations at rows 2 and 4 meet in row 2, column 3. Beyond the stored columns
        // the element stays 0.
        const std::int64_t c = pb - pa + 1;
        if (c <= W.cols) S[pk(a, b)] = W.at(pa, c);
      }
    }
  int fault = 0;
  if (kind == kind_inverse) {
    if (sw(shared_opt::s_dump)) dump_packed(S, N, " OMEGA INVERSE MATRIX   ");
    // The inverse is turned into Omega in place, after which both kinds share the factorisation
    // below. INVERR needs a row number, so row 1 is reported when none was given.
    if (PCHINV(S.data(), N, fault) != 0) {
      INVERR(fault == 0 ? 1 : fault);
      refuse("", gls_err(ge_singular));
      return;
    }
  }
  if (kind != kind_p) {
    if (sw(shared_opt::s_dump)) dump_packed(S, N, "  OMEGA                 ");
    // From here on S holds the upper triangular factor T and no longer Omega. Row r of the
    // transformed data combines rows 1 to r with the weights S(k, r).
    if (DSYMP(S.data(), N, fault) != 0) {
      INVERR(fault == 0 ? 1 : fault);
      refuse("", gls_err(ge_singular));
      return;
    }
  }
  if (sw(shared_opt::s_dump)) dump_packed(S, N, " P MATRIX               ");
  std::vector<real> xbar, xvar;
  gls::column_moments(d, xbar, xvar);
  const std::vector<real> y0 = [&] {
    std::vector<real> y(static_cast<std::size_t>(N));
    for (int r = 1; r <= N; ++r) y[static_cast<std::size_t>(r - 1)] = d.at(r, V);
    return y;
  }();
  // Buse's weighted mean of the dependent variable.
  real saa = 0, sab = 0;
  // Here a is the transformed constant and b the transformed dependent variable in row r. Their
  // regression through the origin gives the weighted mean; with S the identity it is the ordinary
  // mean. If the transformed constant vanishes, the mean is taken as 0.
  for (int r = 1; r <= N; ++r) {
    real a = 0, b = 0;
    for (int k = 1; k <= r; ++k) {
      a += S[pk(k, r)];
      b += S[pk(k, r)] * y0[static_cast<std::size_t>(k - 1)];
    }
    saa += a * a;
    sab += a * b;
  }
  const real ybuse = saa != 0 ? sab / saa : 0;
  // The transformed data X* = T'X, the raw and Buse sums, log |T|.
  std::vector<real> xs(static_cast<std::size_t>(N) * V, 0);
  real raw = 0, sst = 0, logdet = 0;
  bool has_det = true;
  // The result goes to separate storage because row r needs the untransformed rows 1 to r.
  auto transform = [&](const gls::model_data& src, int ncols, std::vector<real>& dst) {
    dst.assign(static_cast<std::size_t>(N) * ncols, 0);
    for (int r = 1; r <= N; ++r)
      for (int c = 1; c <= ncols; ++c) {
        real s = 0;
        for (int k = 1; k <= r; ++k) s += S[pk(k, r)] * src.at(k, c);
        dst[static_cast<std::size_t>(c - 1) * N + (r - 1)] = s;
      }
  };
  transform(d, V, xs);
  for (int r = 1; r <= N; ++r) {
    real ty = 0, td = 0;
    for (int k = 1; k <= r; ++k) {
      ty += S[pk(k, r)] * y0[static_cast<std::size_t>(k - 1)];
      td += S[pk(k, r)] * (y0[static_cast<std::size_t>(k - 1)] - ybuse);
    }
    raw += ty * ty;
    sst += td * td;
    // T is triangular, so log |T| is the sum of the logs of its diagonal. One zero there, possible
    // in a matrix given as P, switches the determinant off for good and the log is not taken.
    const real diag = S[pk(r, r)];
    if (diag == 0) has_det = false;
    if (has_det) logdet += log(fabs(diag));
  }
  auto Xs = [&](int r, int c) -> real& {
    return xs[static_cast<std::size_t>(c - 1) * N + (r - 1)];
  };
  if (sw(shared_opt::s_dump)) {
    print_line(" TRANSFORMED DATA MATRIX ");
    est::dump_rows(xs.data(), N, V, N, 10);
  }
  // The transformed regression.
  std::vector<int> regressors(static_cast<std::size_t>(K));
  for (int j = 1; j <= K; ++j) regressors[static_cast<std::size_t>(j - 1)] = j;
  est::data_matrix view;
  // LSREG gets a copy, since the transformed data are needed again for the reported values and the
  // HETCOV covariance.
  view.adopt(std::vector<real>(xs), N, V);
  est::ls_fit fit = est::LSREG(view, regressors, V);
  if (fit.status != est::ls_status::ok) {
    if (fit.status == est::ls_status::too_few_rows)
      refuse(" ...ERROR..FEWER OBSERVATIONS THAN VARIABLES:" + ed::I(N, 5) + ed::I(K, 5),
             gls_err(ge_too_few));
    else
      refuse(" ...ERROR..MATRIX INVERSION FAILED IN ROW" + ed::I(fit.collinear, 5),
             gls_err(ge_singular));
    return;
  }
  std::vector<real> b = fit.b, v = fit.v;
  // Restrictions: RESTRICT lines read now, and those of the lag-distribution
  // codes; imposed on b and its covariance.
  const bool restricted = sw(s_restrict) || ml.dlflag;
  if (restricted) {
    if (sw(s_restrict) && on(OSCOM.OTALK)) print_line(" ENTER RESTRICT COMMANDS, THEN TYPE END");
    OLSCOM(oc_rcov) = T_;
    if (!impose_restrictions(b, v, sw(s_restrict))) return;
  }
  // Transformed residuals e* = T'(y - Xb).
  std::vector<real> es(static_cast<std::size_t>(N));
  real sse = 0;
  {
    // The residuals are formed anew from the untransformed data and then transformed, because the
    // restrictions may have moved b away from the solution of LSREG.
    std::vector<real> e(static_cast<std::size_t>(N));
    for (int r = 1; r <= N; ++r) {
      real x = d.at(r, V);
      for (int j = 1; j <= K; ++j) x -= b[static_cast<std::size_t>(j - 1)] * d.at(r, j);
      e[static_cast<std::size_t>(r - 1)] = x;
    }
    for (int r = 1; r <= N; ++r) {
      real s = 0;
      for (int k = 1; k <= r; ++k) s += S[pk(k, r)] * e[static_cast<std::size_t>(k - 1)];
      es[static_cast<std::size_t>(r - 1)] = s;
      sse += s * s;
    }
  }
  // Residuals reported: transformed, or under UT back on the scale of the
  // data (R'e*), under BLUP each scaled by the factor's diagonal.
  std::vector<real> eout = es, yout(static_cast<std::size_t>(N));
  for (int r = 1; r <= N; ++r) yout[static_cast<std::size_t>(r - 1)] = Xs(r, V);
  if (ut || blup) {
    std::vector<real> R = S;
    for (int j = 1; j <= N; ++j) {
      // The diagonal is inverted before DSYMP is called with -N, so a zero must be refused here,
      // ahead of the division. The copy R leaves S as it was.
      if (R[pk(j, j)] == 0) {
        INVERR(j);
        refuse("", gls_err(ge_singular));
        return;
      }
      R[pk(j, j)] = 1 / R[pk(j, j)];
    }
    if (DSYMP(R.data(), -N, fault) != 0) {
      INVERR(fault == 0 ? 1 : fault);
      refuse("", gls_err(ge_singular));
      return;
    }
    if (sw(shared_opt::s_dump)) dump_packed(R, N, "  P INVERSE             ");
    for (int r = N; r >= 1; --r) {
      real s = 0;
      // UT sums over rows 1 to r, while BLUP starts at r and keeps the diagonal term alone: for
      // row 3, UT adds three products and BLUP takes R(3, 3) * es(3). With both options on, BLUP
      // decides.
      for (int k = blup ? r : 1; k <= r; ++k)
        s += R[pk(k, r)] * es[static_cast<std::size_t>(k - 1)];
      eout[static_cast<std::size_t>(r - 1)] = s;
    }
    yout = y0;
  }
  real se2 = 0;
  for (real x : eout) se2 += x * x;
  // Based on the residuals as reported, which under UT or BLUP differ from the transformed ones
  // behind sse. Without positive degrees of freedom it is 0.
  const real seplot = DF > 0 ? sqrt(se2 / DF) : 0;
  if (print) {
    print_line("");
    print_line(" R-SQUARE DEFINITIONS BASED ON BUSE, AMSTAT(1973)");
  }
  OLSCOM(oc_llf) = F_;
  // The log-likelihood needs a determinant and a positive SSE (a perfect
  // fit has none).
  real llf = result_na;
  const bool has_llf = has_det && sse > 0;
  if (has_llf) {
    // The normal likelihood with the variance replaced by SSE / N, plus log |T| for the
    // transformation. For N = 100 and SSE = 100 the first part is -50 * (1 + 1.8379) = -141.89.
    llf = -(real(N) / 2) * (1 + log(VK_R(6.2831853071796) * sse / N)) + logdet;
    if (print) {
      print_line("");
      print_line(" LOG-LIKELIHOOD FUNCTION =" + ed::G(llf, 15, 6));
    }
  }
  if (sw(s_hetcov)) {
    // A (sum of x*_i x*_i' e*_i^2) A from the transformed regressors.
    v = est::regression_sandwich(v, xs, N, N, K, es, 0);
    // The sandwich already contains the squared residuals, so the scaling word is turned off
    // together with the replaced covariance.
    OLSCOM(oc_mulsig) = F_;
  }
  gls::fit_sums fs;
  // The sums belong to the transformed regression even when the residuals handed on are those of
  // UT or BLUP.
  fs.sse = sse;
  fs.sst = sst;
  fs.raw = raw;
  fs.df = DF;
  fs.seplot = seplot;
  fs.n = N;
  est::estimation_result res = gls::result_of(cmd_gls, K, V, fs);
  res.obs = d.rows;
  res.y = yout;
  res.e = eout;
  // Set before and again after the hand-over, so that the value holds during the printing and at
  // the end whatever the call writes there. Without a likelihood it is the missing value.
  XLSCOM.XMAXL = llf;
  gls::hand_over(std::move(res), b, v, xbar, xvar, outs, LODCOM.MEND);
  XLSCOM.XMAXL = llf;
  if (has_llf) set_result(rs_llf, llf);
}

}  // namespace vk

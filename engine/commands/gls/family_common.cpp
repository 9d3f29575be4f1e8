/*
 * Supplies the steps that the estimation commands share, from arranging the variable list to
 * publishing a result. reorder_list moves the dependent variable to the end of the list,
 * load_model reads the columns in that order, make_outputs reserves the places for saved results,
 * and hand_over publishes the estimate and fills the series. Much of the state passes through
 * global records, so these calls depend on being made in that order. The columns of the last load
 * are kept as well, and reload works from them.
 */
#include "engine/commands/gls/family_common.hpp"

#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/report/fit_report.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk::gls {

estimation_guard::estimation_guard() { est::withdraw(); }

estimation_guard::~estimation_guard() {
  // A command number of 0 means that nothing was published while the guard lived. Since this is a
  // destructor, it covers every early return of the command that holds the guard.
  if (est::last_estimation().command == 0) est::withdraw();
}

bool reorder_list(bool constant, bool any_lag, model_list& m) {
  if (SCNCOM.NF < 1) return false;  // no dependent variable
  m.dep = VLIST(1);
  m.deplag = VLAG(1);
  const est::list_ref depref = est::decode_ref(m.dep, m.deplag);
  m.maxlag = static_cast<int>(depref.lag);
  m.dlflag = false;
  // Entries move down one place over the dependent variable, saved above. With a constant, Y X1 X2
  // becomes X1 X2 constant Y, so nf is 4 and k is 3. With any_lag a regressor in the dependent
  // variable's slot is refused at any lag; otherwise the same reference and lag must both match.
  for (int i = 2; i <= SCNCOM.NF; ++i) {
    const est::list_ref ri = est::decode_ref(VLIST(i), VLAG(i));
    const bool same = any_lag ? ri.slot == depref.slot && VLIST(i) != est::constant_code()
                              : VLIST(i) == m.dep && VLAG(i) == m.deplag;
    // Entries before this one have already moved while the list length is unchanged, so after a
    // false return the list must not be used as it stands.
    if (same) return false;
    m.maxlag = std::max(m.maxlag, static_cast<int>(ri.lag));
    if (ri.distribution != 0) m.dlflag = true;
    VLIST(i - 1) = VLIST(i);
    VLAG(i - 1) = VLAG(i);
  }
  int nf = SCNCOM.NF;
  if (constant) {
    VLIST(nf) = est::constant_code();
    VLAG(nf) = 0;
    ++nf;
  }
  VLIST(nf) = m.dep;
  VLAG(nf) = m.deplag;
  // Without a constant, a list holding just the dependent variable leaves nothing to estimate.
  if (nf < 2) return false;
  SCNCOM.NF = nf;
  SCNCOM.ND = m.dep;
  LODCOM.OFORCE = lg(!constant);
  m.nf = nf;
  m.k = nf - 1;
  return true;
}

void refuse(const std::string& line, std::int32_t err) { est::fail(line, err); }

namespace {
std::vector<est::list_ref> loaded_cols;
// Exists for its initializer, which registers the column list for resetting together with the
// records.
const bool cols_reset = reset_with_records(loaded_cols);
}  // namespace

bool load_model(int nf, std::int32_t err_no_data, model_data& d) {
  std::vector<est::list_ref> cols;
  if (!est::checked_list(nf, 0, err_no_data, cols)) return false;
  est::sample_rows in_use = est::rows_in_use(cols, LODCOM.MBEG, LODCOM.MEND);
  d.rows = std::move(in_use.obs);
  d.nob = static_cast<int>(d.rows.size());
  d.nf = nf;
  // Must be stored before reload, which takes the columns from here and not from its argument.
  loaded_cols = std::move(cols);
  reload(d);
  return true;
}

// Fills d.x afresh for the rows and columns already chosen, using the periods and first_period now
// in d. The rows, nob and nf must come from an earlier load_model.
void reload(model_data& d) {
  est::data_matrix dm;
  dm.within_sections(d.periods, d.first_period);
  dm.LOADTT(loaded_cols, d.rows, 0);
  // When one block holds all rows, its memory is taken over without copying and cut to nob * nf
  // values; otherwise the values are copied one by one into the same column layout.
  if (!dm.blocked() && dm.block_rows() == d.nob) {
    d.x = std::move(dm.memory());
    d.x.resize(static_cast<std::size_t>(d.nob) * d.nf);
  } else {
    d.x.assign(static_cast<std::size_t>(d.nob) * d.nf, 0);
    for (int j = 1; j <= d.nf; ++j)
      for (int i = 1; i <= d.nob; ++i) d.at(i, j) = dm.at(i, j);
  }
}

void column_moments(const model_data& d, std::vector<real>& xbar, std::vector<real>& xvar) {
  xbar.assign(static_cast<std::size_t>(d.nf + 1), 0);
  xvar.assign(static_cast<std::size_t>(d.nf + 1), 0);
  for (int j = 1; j <= d.nf; ++j) {
    real s = 0;
    for (int i = 1; i <= d.nob; ++i) s += d.at(i, j);
    // With no observations the mean and deviation sum are 0 instead of a division by zero.
    const real m = d.nob > 0 ? s / d.nob : 0;
    real q = 0;
    for (int i = 1; i <= d.nob; ++i) q += (d.at(i, j) - m) * (d.at(i, j) - m);
    xbar[static_cast<std::size_t>(j - 1)] = m;
    xvar[static_cast<std::size_t>(j - 1)] = q;
  }
}

bool make_outputs(const output_names& n, std::int64_t mend, std::int64_t ncoef_saved,
                  std::int64_t k_cov, int k_vectors, std::int64_t extra, std::int32_t err_memory,
                  output_slots& o) {
  OCOM.ONVAR = T_;
  // A position of 0 means the command does not offer that output, and the slot stays 0.
  o.res = n.resid > 0 ? est::make_output(n.resid, vt_data, mend, 1) : 0;
  o.pred = n.predict > 0 ? est::make_output(n.predict, vt_data, mend, 1) : 0;
  const std::int32_t ktrat = n.tratio > 0 ? est::make_output(n.tratio, vt_matrix, k_vectors, 1) : 0;
  const std::int32_t kstd =
      n.stderr_ > 0 ? est::make_output(n.stderr_, vt_matrix, k_vectors, 1) : 0;
  o.coef = n.coef > 0 ? est::make_output(n.coef, vt_matrix, ncoef_saved, 1) : 0;
  // A side from options near the 32-bit limit (AUTO's ORDER= with PREPER)
  // counts as 2^62 words, past any work array, instead of overflowing.
  const std::int64_t npk = k_cov <= 3'000'000'000 ? k_cov * (k_cov + 1) / 2 : std::int64_t(1) << 62;
  o.cov = n.cov > 0 ? est::make_output(n.cov, vt_symmetric, npk, k_cov) : 0;
  // Either flag stops the command, but the memory code is set just for ODONT.
  if (on(OCOM.ODONT) || !on(OCOM.ONVAR)) {
    if (on(OCOM.ODONT)) set_err(err_memory);
    return false;
  }
  ADDCOM.KRES = o.res;
  ADDCOM.KPRED = o.pred;
  ADDCOM.KTRAT = ktrat;
  ADDCOM.KSTD = kstd;
  // The coefficients and covariance are placed first; pos is the first word after them, from which
  // the extra work space is counted.
  std::int64_t pos = est::place_results(ADDCOM.LASADD + 1, ncoef_saved, npk, o.coef, o.cov);
  ADDCOM.KTEST = pos;
  ADDCOM.NEED = pos + extra;
  if (ADDCOM.NEED >= ADDCOM.MAXADD) {
    NOCORE();
    set_err(err_memory);
    ADDCOM.KTEST = 0;
    return false;
  }
  return true;
}

est::estimation_result result_of(int command, int k, int nf, const fit_sums& f) {
  est::estimation_result res = est::result_of(command, k, f, nf);
  res.idvar = static_cast<std::int32_t>(ADDCOM.KID);
  return res;
}

// The columns of x are the k regressors and then the dependent variable; rows first to last are
// used, both included and counted from 1. b holds the cross products with the dependent variable
// before the solver runs and the coefficients after it.
bool normal_solve(const real* x, int ld, int first, int last, int k, std::vector<real>& xtx,
                  std::vector<real>& b) {
  auto X = [&](int i, int j) { return x[static_cast<std::size_t>(j - 1) * ld + (i - 1)]; };
  xtx.assign(static_cast<std::size_t>(k) * (k + 1) / 2, 0);
  b.assign(static_cast<std::size_t>(k), 0);
  for (int j = 1; j <= k; ++j) {
    for (int i = 1; i <= j; ++i) {
      real a = 0;
      for (int t = first; t <= last; ++t) a += X(t, i) * X(t, j);
      xtx[pk(i, j)] = a;
    }
    real a = 0;
    for (int t = first; t <= last; ++t) a += X(t, j) * X(t, k + 1);
    b[static_cast<std::size_t>(j - 1)] = a;
  }
  // The solver works on a copy, so xtx returns to the caller as plain cross products.
  std::vector<real> f = xtx;
  int fault = 0;
  if (PCHSLV(f.data(), k, b.data(), fault) != 0) {
    INVERR(fault == 0 ? 1 : fault);
    return false;
  }
  return true;
}

void hand_over(est::estimation_result res, std::vector<real> b_all, std::vector<real> v,
               std::vector<real> xbar, std::vector<real> xvar, const output_slots& o,
               std::int64_t mend, bool rsquare) {
  // Read before res is moved away, because the command code is set again at the end.
  const int cmd = res.command;
  res.b = std::move(b_all);
  res.v = std::move(v);
  res.xbar = std::move(xbar);
  res.xvar = std::move(xvar);
  res.rsquare = rsquare;
  est::publish(std::move(res));
  // The observed values, residuals and rows as published.
  const std::vector<real>& y = est::last_estimation().y;
  const std::vector<real>& e = est::last_estimation().e;
  const std::vector<int>& rows = est::last_estimation().obs;
  OLSOUT(est::last_estimation());
  std::vector<real> fitted(y.size());
  // The fitted values follow from y = fitted + e, so they agree with the published residuals
  // whatever method produced the estimate.
  for (std::size_t i = 0; i < fitted.size(); ++i) fitted[i] = y[i] - e[i];
  est::store_series(o.res, mend, rows, e);
  est::store_series(o.pred, mend, rows, fitted);
  INPCOM.LKOD = cmd;
}

}  // namespace vk::gls

// ARIMA forecasting: the model expanded into one AR polynomial (the
// differencing included) and one MA polynomial, the residuals of the
// sample with back-forecast pre-sample values, forecasts from an origin
// with psi-weight standard errors and 95% limits (also in anti-log form
// under LOG), the mean times between upcrosses and peaks and the
// Beveridge-Nelson stochastic trend.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/commands/arima/arima_internal.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"

namespace vk::arima {
namespace {

using namespace est::controller_names;

// One limit serves the forecast horizon, the highest lag of the expanded polynomials and the cells
// kept ahead of observation 1. Because lags never exceed it, pos - j in the forecast recursion
// cannot fall below index 0.
constexpr int max_steps = 200;

// Multiplies polynomial a (1 - sum a_j B^j, a[0] unused) by (1 - sum t.coef B^t.lag).
std::vector<real> times(const std::vector<real>& a, const std::vector<term>& f) {
  // Work on the full polynomial 1 - sum a_j B^j.
  std::vector<real> full(a.size(), 0);
  // Both factors are handled with their signs written out, so the leading 1 takes part in the
  // product.
  full[0] = 1;
  for (std::size_t j = 1; j < a.size(); ++j) full[j] = -a[j];
  std::vector<real> out(full);
  // The products read full, not out, so all terms of f belong to one factor, and cross products
  // arise only between a and f. Powers past the end of a are dropped. Squaring 1 - B this way
  // gives 1 - 2B + B^2, returned as r[1] = 2 and r[2] = -1.
  for (const term& t : f)
    for (std::size_t j = 0; j + t.lag < out.size(); ++j) out[j + t.lag] -= t.coef * full[j];
  std::vector<real> r(a.size(), 0);
  for (std::size_t j = 1; j < a.size(); ++j) r[j] = -out[j];
  return r;
}

}  // namespace

// The steps depend on one another: coefficients are read and trimmed to their highest nonzero
// lags, the resulting lag lengths are checked, and only then are the polynomials, residuals and
// sigma computed. The forecast and psi_weights lambdas feed both the forecast table and the
// optional sections after it. A failed check reports through arima_fail and returns before
// anything is stored.
void BJFCAS(arima_run& run) {
  trace_if("BJFCAS");
  model_record& m = run.m;
  const bool print = on(OCOM.OPUT);
  if (sw(s_graphfor)) set_sw(s_gnuplot, true);
  if (print) print_line("     ARIMA FORECAST ");
  if (m.p > 20 || m.q > 20 || m.P > 10 || m.Q > 10) {
    arima_fail(run, " YOU ARE ALLOWED 20 AR OR MA AND 10 SAR OR SMA", e_forecast_orders);
    print_line("");
    return;
  }
  // The coefficients lie in b as AR, MA, seasonal AR, seasonal MA, then the constant, whichever
  // source they come from.
  const int k0 = run.k;
  std::vector<real> b(static_cast<std::size_t>(k0), 0);
  if (sw(s_instart)) {
    if (!typed_coefficients(m, "  PARAMETER VALUES NEEDED FOR:", sw(shared_opt::s_constant), b)) {
      arima_fail(run, " ...ERROR..INVALID PARAMETER LIST", e_parmlist);
      return;
    }
  } else {
    // A longer variable is accepted and only its first k0 values are read; a shorter one would
    // leave coefficients undefined.
    if (data_store::length_of(run.kcoef) < k0) {
      arima_fail(run, " ...ERROR..VARIABLE " + ed::A(opt::nopt(n_coef), 8) + " IS NOT VALID",
                 e_coefvar);
      return;
    }
    for (int j = 1; j <= k0; ++j)
      b[static_cast<std::size_t>(j - 1)] = data_store::get(run.kcoef, j);
  }
  // The coefficients as given.
  std::vector<real> ar(b.begin(), b.begin() + m.p), ma(b.begin() + m.p, b.begin() + m.p + m.q),
      sar(b.begin() + m.p + m.q, b.begin() + m.p + m.q + m.P),
      sma(b.begin() + m.p + m.q + m.P, b.begin() + m.p + m.q + m.P + m.Q);
  real c = sw(shared_opt::s_constant) ? b[static_cast<std::size_t>(m.p + m.q + m.P + m.Q)] : 0;
  if (print) {
    print_line("");
    print_line(std::string(11, ' ') + "PARAMETER VALUES ARE:");
    print_line("");
    auto show = [](const std::vector<real>& v, const char* name) {
      for (std::size_t i = 0; i < v.size(); ++i)
        print_line(std::string(16, ' ') + name + ed::I(static_cast<int>(i) + 1, 2) +
                   ")= " + ed::G(v[i], 13, 5));
    };
    show(ar, "AR(");
    show(ma, "MA(");
    show(sar, "SEAS AR(");
    show(sma, "SEAS MA(");
    if (sw(shared_opt::s_constant))
      print_line(std::string(16, ' ') + "CONSTANT = " + ed::G(c, 13, 5));
  }
  // Coefficients of exactly 0 are absent lags.
  int maxar = 0, maxma = 0, maxsar = 0, maxsma = 0, kept = 0;
  // Trailing zeros shorten the order, while inner zeros only lower the count of fitted
  // coefficients. AR values 0.5, 0, 0.3 give maxar = 3 and add 2 to kept.
  for (std::size_t i = 0; i < ar.size(); ++i)
    if (ar[i] != 0) maxar = static_cast<int>(i) + 1, ++kept;
  for (std::size_t i = 0; i < sar.size(); ++i)
    if (sar[i] != 0) maxsar = static_cast<int>(i) + 1, ++kept;
  for (std::size_t i = 0; i < ma.size(); ++i)
    if (ma[i] != 0) maxma = static_cast<int>(i) + 1, ++kept;
  for (std::size_t i = 0; i < sma.size(); ++i)
    if (sma[i] != 0) maxsma = static_cast<int>(i) + 1, ++kept;
  // A constant of exactly 0 is treated as absent and costs no degree of freedom in the variance
  // divisor.
  const int cflag = sw(shared_opt::s_constant) && c != 0 ? 1 : 0;
  const int k = kept + cflag;
  const int s = m.s, d = m.d, D = m.D;
  // In 64 bits until the lag check below bounds it by the step limit.
  const std::int64_t lost64 = differencing_loss(d, D, s);

  // The horizon counts the steps after the origin: FBEG 100 and FEND 112 give h = 12. With FEND
  // before BEG it is 0, and the forecast block runs only for h above 0.
  const int fbeg = iopt(i_fbeg), fend = iopt(i_fend);
  const int h = fend - iopt(shared_opt::i_beg) + 1 > 0 ? fend - fbeg : 0;
  // The origin position o counts the rows numbered FBEG or lower, which relies on rows being in
  // ascending order. Rows 5 to 50 with FBEG 20 give o = 16.
  const int N = run.nob();
  // The origin's position among the sample rows.
  const int o =
      static_cast<int>(std::upper_bound(run.rows.begin(), run.rows.end(), fbeg) - run.rows.begin());
  if (h > max_steps) {
    arima_fail(run, "  ...ERROR..SPECIFICATION ERROR, PLEASE CHANGE ", e_spec);
    return;
  }
  if (print) {
    print_line("");
    print_line(" FROM ORIGIN DATE" + ed::I(fbeg, 4) + ", FORECASTS ARE CALCULATED UP TO " +
               ed::I(h, 4) + " STEPS AHEAD");
  }
  // An origin past END is refused, except that an END of -999 skips this test.
  if (fbeg > iopt(shared_opt::i_end) && iopt(shared_opt::i_end) != -999) {
    arima_fail(run, "  ...ERROR..SPECIFICATION ERROR, PLEASE CHANGE ", e_spec);
    return;
  }
  // These are the degrees of the expanded AR polynomial, differencing included, and of the MA
  // polynomial. With d = 1, D = 1, s = 12, one AR, one MA and one seasonal MA lag, lost is 13,
  // Pstar 14 and Qstar 13.
  const std::int64_t Pstar64 = lost64 + maxar + std::int64_t{s} * maxsar;
  const std::int64_t Qstar64 = maxma + std::int64_t{s} * maxsma;
  const std::int64_t Lstar64 = std::max(Pstar64, Qstar64);
  const std::int64_t least = std::min({lost64, Pstar64, Qstar64});
  // A model with neither lags nor differencing has Lstar 0 and is refused. The test on least keeps
  // large negative values from wrapping when the lengths are narrowed to int below.
  if (Lstar64 < 1 || Lstar64 > max_steps || least < std::numeric_limits<int>::min()) {
    arima_fail(run, "  ...ERROR..SPECIFICATION ERROR, PLEASE CHANGE ", e_spec);
    return;
  }
  const int lost = static_cast<int>(lost64), Pstar = static_cast<int>(Pstar64),
            Qstar = static_cast<int>(Qstar64), Lstar = static_cast<int>(Lstar64);
  // The residual model works on the differenced series, so the lags due to differencing are taken
  // out: max(14 - 13, 13) = 13 in the example above.
  const int mlag = std::max(Pstar - lost, Qstar);
  // The series (logged under LOG).
  std::vector<real> y = run.series[0];
  if (sw(s_log) && !logged(run, y, " VALUE IS ")) return;
  // Expanded polynomials: (1 - B)^d (1 - B^s)^D phi(B) Phi(B^s) and
  // theta(B) Theta(B^s), in the convention 1 - sum c_j B^j.
  std::vector<real> phis(static_cast<std::size_t>(max_steps + 1), 0), thetas(phis);
  // Each difference is a factor with a single coefficient of 1. With d = 1, D = 1 and s = 12 the
  // result is phis[1] = 1, phis[12] = 1 and phis[13] = -1.
  for (int i = 0; i < d; ++i) phis = times(phis, {{1, 1}});
  for (int i = 0; i < D; ++i) phis = times(phis, {{s, 1}});
  // The list holds one factor at a time and is cleared between calls to times; regular and
  // seasonal terms put in together would lose their cross products. AR 0.5 with seasonal AR 0.3 at
  // lag 12 must also give phis[13] = -0.15.
  std::vector<term> f;
  for (int i = 0; i < maxar; ++i)
    if (ar[i] != 0) f.push_back({i + 1, ar[i]});
  phis = times(phis, f);
  f.clear();
  for (int j = 0; j < maxsar; ++j)
    if (sar[j] != 0) f.push_back({(j + 1) * s, sar[j]});
  phis = times(phis, f);
  f.clear();
  for (int i = 0; i < maxma; ++i)
    if (ma[i] != 0) f.push_back({i + 1, ma[i]});
  thetas = times(thetas, f);
  f.clear();
  for (int j = 0; j < maxsma; ++j)
    if (sma[j] != 0) f.push_back({(j + 1) * s, sma[j]});
  thetas = times(thetas, f);

  // Residuals of the sample: the differenced series through the residual
  // model (restriction flags mark the absent lags).
  model_record rmr;
  // p0 and q0 are the orders up to the highest nonzero lag, while p and q, set below, count just
  // the free coefficients.
  rmr.p0 = maxar;
  rmr.q0 = maxma;
  rmr.P = maxsar;
  rmr.Q = maxsma;
  rmr.s = s;
  rmr.c = cflag;
  std::vector<int> arflag(static_cast<std::size_t>(maxar), 1),
      maflag(static_cast<std::size_t>(maxma), 1);
  std::vector<real> coef;
  // Flags start at 1, meaning fixed at zero, and are cleared for the lags whose values enter coef.
  // AR values 0.5, 0, 0.3 give flags 0, 1, 0 and two entries.
  for (int i = 0; i < maxar; ++i)
    if (ar[i] != 0) arflag[i] = 0, coef.push_back(ar[i]);
  rmr.p = static_cast<int>(coef.size());
  for (int i = 0; i < maxma; ++i)
    if (ma[i] != 0) maflag[i] = 0, coef.push_back(ma[i]);
  rmr.q = static_cast<int>(coef.size()) - rmr.p;
  // Seasonal lags have no flags, so their inner zeros are passed along as values. The order free
  // AR, free MA, seasonal AR, seasonal MA, constant is the one residual_model expects.
  coef.insert(coef.end(), sar.begin(), sar.begin() + maxsar);
  coef.insert(coef.end(), sma.begin(), sma.begin() + maxsma);
  if (cflag == 1) coef.push_back(c);
  const std::vector<real> w = differenced(y, d, D, s);
  // Areas by position: index 200 + t - 1 (0-based) belongs to observation t.
  const int area = max_steps + N + std::max(h, sw(s_stochast) ? 100 : 0) + 1;
  std::vector<real> F1(static_cast<std::size_t>(area), 0), F3(F1);
  for (int t = 0; t < N; ++t) F3[static_cast<std::size_t>(max_steps + t)] = y[t];
  if (!w.empty()) {
    residual_model rm;
    rm.m = &rmr;
    rm.arflag = &arflag;
    rm.maflag = &maflag;
    rm.maxlag = mlag;
    rm.set_series(w);
    // The count includes residuals from the back-forecast span, so they are aligned from the end.
    // With N = 100, 13 observations lost and mlag 13, nres is 87 + 104 - 13 = 178 and the first
    // lands at index 122, observation -77.
    const int nres = rm.BJEARM(coef);
    // The last residual belongs to observation N.
    for (int i = 0; i < nres; ++i) {
      const int pos = max_steps + N - nres + i;
      if (pos >= 0) F1[static_cast<std::size_t>(pos)] = rm.res[static_cast<std::size_t>(i)];
    }
  }
  const std::vector<real> F2 = F1, F4 = F3;
  real SS = 0;
  // The sum starts at observation lost + 1, leaving out the residuals of the back-forecast span.
  for (int t = lost; t < N; ++t) SS += F1[max_steps + t] * F1[max_steps + t];
  // DN divides by the number of differenced observations; otherwise the k fitted coefficients are
  // taken off too. N = 100, lost = 13 and k = 2 give 87 or 85.
  const real divisor = sw(s_dn) ? static_cast<real>(N - lost) : static_cast<real>(N - k - lost);
  real sig2, sig;
  // A nonzero SIGMA replaces the estimate from the residuals, and with it the scale of all
  // standard errors and limits.
  if (ropt(r_sigma) != 0) {
    sig = ropt(r_sigma);
    sig2 = sig * sig;
  } else {
    sig2 = SS / divisor;
    sig = sqrt(sig2);
  }
  // Each weight is phi_j - theta_j plus the earlier weights times the AR coefficients. AR 0.5 with
  // MA 0.2 gives psi_1 = 0.3 and psi_2 = 0.3 * 0.5 = 0.15. With cut set, tiny values from j = 2 on
  // become 0. Lags past max_steps count as 0.
  auto psi_weights = [&](int count, bool cut) {
    std::vector<real> psi(static_cast<std::size_t>(count + 1), 0);
    psi[0] = 1;
    for (int j = 1; j <= count; ++j) {
      real v = (j <= max_steps ? phis[j] - thetas[j] : 0);
      if (cut && j >= 2 && fabs(v) < VK_R(0.0001)) v = 0;
      for (int i = 1; i < j; ++i) v += psi[i] * (j - i <= max_steps ? phis[j - i] : 0);
      if (cut && j >= 2 && fabs(v) < VK_R(1e-9)) v = 0;
      psi[j] = v;
    }
    return psi;
  };
  // Step h needs weights up to psi_(h-1); the floor of 0 keeps the count valid when there is no
  // horizon.
  const std::vector<real> psi = psi_weights(std::max(h - 1, 0), false);
  // Forecasts of H steps from origin position org (1-based in the sample).
  auto forecast = [&](int org, int H) {
    // Working copies keep the values written for one origin from reaching the next call, which
    // matters when the trend loop moves through the sample.
    std::vector<real> f1 = F2, f3 = F4, out(static_cast<std::size_t>(H));
    for (int kk = 1; kk <= H; ++kk) {
      const int pos = max_steps + org + kk - 1;
      // Shocks after the origin are set to their expected value of 0, even where the sample holds
      // a residual.
      f1[pos] = 0;
      real v = cflag == 1 ? c : VK_R(0.0);
      for (int j = 1; j <= Lstar; ++j) v += phis[j] * f3[pos - j];
      for (int j = 1; j <= Qstar; ++j) v -= thetas[j] * f1[pos - j];
      // The forecast overwrites any actual value here, so later steps build on forecasts alone.
      // For a random walk with constant 0.5 and last value 10, the steps give 10.5, then 11.
      f3[pos] = v;
      out[kk - 1] = v;
    }
    return out;
  };
  // An origin below Pstar would make the recursion read the zeros ahead of observation 1 as data.
  const bool can_forecast = o >= Pstar;
  if (!can_forecast) {
    print_line("");
    print_line("");
    arima_fail(run, " ...ERROR..ORIGIN DATE IS LESS THAN MAXIMUM AR LAG", e_origin);
    // The trend section chooses its own origins, so STOCHAST goes on despite the error.
    if (!sw(s_stochast)) return;
  }
  const std::string name = ref_name8(run.refs[0]);
  if (can_forecast && h > 0) {
    const std::vector<real> fc = forecast(o, h);
    std::vector<real> V(static_cast<std::size_t>(h)), se(V);
    V[0] = sig2;
    // The error variance grows by psi squared times sigma squared at each step. Sigma squared 4
    // and psi_1 = 0.5 give 4, then 5.
    for (int kk = 1; kk < h; ++kk) V[kk] = V[kk - 1] + psi[kk] * psi[kk] * sig2;
    for (int kk = 0; kk < h; ++kk) se[kk] = sqrt(V[kk]);
    const bool log = sw(s_log);
    std::vector<real> shown(fc), errors(static_cast<std::size_t>(h), 0);
    // Under LOG the second pass repeats the table in raw units; shown and errors keep the values
    // of the last pass.
    for (int pass = 0; pass <= (log ? 1 : 0); ++pass) {
      std::vector<real> lo(static_cast<std::size_t>(h)), hi(lo), fcp(lo), act(lo);
      for (int kk = 0; kk < h; ++kk) {
        lo[kk] = fc[kk] - VK_R(1.96) * se[kk];
        hi[kk] = fc[kk] + VK_R(1.96) * se[kk];
        fcp[kk] = fc[kk];
        if (pass == 1) {
          lo[kk] = exp(lo[kk]);
          hi[kk] = exp(hi[kk]);
          // The mean of a lognormal variable includes half the variance, while the limits are
          // transformed directly, so the forecast is not their geometric midpoint. A log forecast
          // of 2 with variance 0.5 gives exp(2.25), about 9.49, rather than 7.39.
          fcp[kk] = exp(fc[kk] + V[kk] / 2);
        }
      }
      if (print) {
        if (log) {
          print_line("");
          print_line("");
          print_line(std::string(10, ' ') +
                     (pass == 0 ? "FORECAST IN LOGS" : "FORECAST IN ANTI-LOG (RAW) FORM"));
        }
        print_line("");
        print_line(" FUTURE DATE   LOWER      FORECAST       UPPER       ACTUAL       ERROR");
      }
      for (int kk = 1; kk <= h; ++kk) {
        std::string row = "    " + ed::I(fbeg + kk, 4) + "    " + ed::G(lo[kk - 1], 13, 6) +
                          ed::G(fcp[kk - 1], 13, 6) + ed::G(hi[kk - 1], 13, 6);
        // Actual values exist only up to row N. The errors are computed even without printing
        // because they are stored later.
        if (o + kk <= N) {
          real a = F4[static_cast<std::size_t>(max_steps + o + kk - 1)];
          if (pass == 1) a = exp(a);
          errors[kk - 1] = a - fcp[kk - 1];
          row += ed::G(a, 13, 6) + ed::G(errors[kk - 1], 13, 6);
        }
        if (print) print_line(row);
      }
      shown = fcp;
      if (sw(s_plotforc) || sw(s_gnuplot)) {
        std::vector<real> series(F4.begin() + max_steps, F4.begin() + max_steps + N);
        if (pass == 1)
          for (real& v : series) v = exp(v);
        std::string title = name.substr(0, 13);
        if (pass == 0 && log) title = "LOG(" + std::string(trimmed(name)).substr(0, 9) + ")";
        title.resize(13, ' ');
        BJFPLO(fbeg, h, series, fcp, lo, hi, title, run);
      }
      if (pass == 0 && print) {
        print_line("");
        print_line("");
        print_line("      STEPS AHEAD    STD ERROR     PSI WT");
        for (int kk = 1; kk <= h; ++kk)
          print_line(std::string(9, ' ') + ed::I(kk, 4) + "      " + ed::G(se[kk - 1], 12, 4) +
                     "    " + Fz(psi[kk - 1], 6, 4));
        print_line("");
        print_line("");
        print_line(" VARIANCE OF ONE-STEP-AHEAD ERRORS-SIGMA**2 =" + ed::G(sig2, 12, 4));
        print_line(" STD.DEV. OF ONE-STEP-AHEAD ERRORS-SIGMA    =" + ed::G(sig, 12, 4));
      }
    }
    // Under LOG the stored forecasts and errors are in raw units, while the stored standard errors
    // stay on the log scale.
    for (int kk = 1; kk <= h; ++kk) {
      const int date = fbeg + kk;
      est::store(run.kpred, date, shown[kk - 1]);
      est::store(run.kstd, date, se[kk - 1]);
      est::store(run.kpsi, date, psi[kk - 1]);
      if (o + kk <= N) est::store(run.kres, date, errors[kk - 1]);
    }
  }
  // These times rest on autocorrelations of a stationary series, so any differencing rules them
  // out.
  if (can_forecast && d + D == 0 && sw(s_meandist) && print) {
    const std::vector<real> pw = psi_weights(200, true);
    real num = 0, den = 0;
    // The lag-1 autocorrelation is num / den, with sigma squared cancelling. For AR 0.5 it is 0.5,
    // whose arccos is pi / 3, giving a mean time of 6.
    for (int j = 0; j < 200; ++j) num += pw[j] * pw[j + 1];
    for (int j = 0; j <= 200; ++j) den += pw[j] * pw[j];
    // These are the psi weights of the first difference of the series, whose upcrosses stand for
    // peaks. Differencing 201 weights gives 202, the last being -pw[200].
    std::vector<real> e(202);
    e[0] = 1;
    for (int j = 1; j <= 200; ++j) e[j] = pw[j] - pw[j - 1];
    e[201] = -pw[200];
    real num2 = 0, den2 = 0;
    for (int j = 0; j <= 200; ++j) num2 += e[j] * e[j + 1];
    for (int j = 0; j <= 201; ++j) den2 += e[j] * e[j];
    const real twopi = VK_R(6.2831853071796);
    // The lag-1 autocorrelations lie in [-1, 1]; rounding must not take
    // them outside the domain of arccos.
    auto mean_time = [&](real rho) { return twopi / acos(std::clamp(rho, VK_R(-1.0), VK_R(1.0))); };
    print_line("");
    print_line(" MEAN TIME BETWEEN UPCROSSES =" + ed::G(mean_time(num / den), 12, 4));
    print_line(" MEAN TIME BETWEEN PEAKS =" + ed::G(mean_time(num2 / den2), 12, 4));
  }
  if (!sw(s_stochast)) return;
  if (d != 1 || D != 0) {
    if (print && !sw(shared_opt::s_max)) {
      print_line(" BEVERIDGE/NELSON STOCHASTIC TREND DEFINED ONLY FOR FIRST DIFFERENCED MODELS");
      print_line(" (BEVERIDGE AND NELSON, JOURNAL OF MONETARY ECONOMICS 7, 1981, 151-174)");
    }
    return;
  }
  const int t0 = std::max(m.p, m.P) + 2 + s * std::max(m.q, m.Q);
  if (t0 < Pstar) {
    // When can_forecast is false the same error has already been reported, so it is not repeated.
    if (can_forecast) {
      print_line("");
      print_line("");
      arima_fail(run, " ...ERROR..ORIGIN DATE IS LESS THAN MAXIMUM AR LAG", e_origin);
    }
    return;
  }
  real sa = 1, ssa = 1;
  for (real v : ar) sa -= v;
  for (real v : sar) ssa -= v;
  // The mean growth per step is c / (sa * ssa), here taken over 100 steps. A constant of 0.1 with
  // AR 0.5 gives 0.2 per step and a drift of 20.
  const real drift = cflag == 1 ? 100 * c / (sa * ssa) : 0;
  const bool log = sw(s_log);
  if (print) {
    print_line("");
    print_line("");
    if (log) {
      print_line(std::string(15, ' ') + "STOCHASTIC TREND UNDER LOG TRANSFORMATION");
      print_line("");
      print_line(" OBSERV #   ACTUAL LN Y   STOCHASTIC TREND LN YN   ACTUAL Y   ANTILOG TREND YN");
    } else {
      print_line(std::string(15, ' ') + "STOCHASTIC TREND");
      print_line("");
      print_line(" OBSERV #   ACTUAL Y          STOCHASTIC TREND YN");
      print_line("");
      print_line("");
    }
  }
  for (int t = t0; t <= N; ++t) {
    // The trend at t is the forecast 100 steps ahead less the deterministic growth over those
    // steps, leaving the level the series tends to from origin t.
    const real tau = forecast(t, 100)[99] - drift;
    const real yt = F4[static_cast<std::size_t>(max_steps + t - 1)];
    if (!print) continue;
    std::string row = std::string(" ").append(ed::I(run.rows[t - 1], 4)) + "   " +
                      ed::G(yt, 15, 5) + "   " + ed::G(tau, 15, 5);
    // The antilog trend is a plain exponential, without the half-variance term used for the
    // forecasts.
    if (log) row += "   " + ed::G(exp(yt), 15, 5) + "   " + ed::G(exp(tau), 15, 5);
    print_line(row);
  }
}

}  // namespace vk::arima

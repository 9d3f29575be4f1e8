// COINTEGR: Dickey-Fuller and Phillips-Perron unit-root tests of each
// listed series under three deterministic cases, and the residual-based
// cointegration tests (Engle-Granger) after a cointegrating regression with
// a constant and with a constant and trend; asymptotic critical values from
// the tables below.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/commands/arima/arima_internal.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/numlib/regression_kernels.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/non_finite.hpp"
#include "engine/output/outbuf.hpp"

namespace vk::arima {
namespace {

using namespace est::controller_names;

// Unit-root critical values, one block of nine per level (10%, 5%, 1%):
// Z and t without constant, with constant, with constant and trend, then
// the F values of A(0)=A(1)=0, A(0)=A(1)=A(2)=0 and A(1)=A(2)=0, as
// published (to two or three digits), held exactly as written.
const real unit_root_table[3][9] = {{VK_R(-5.7), VK_R(-1.62), VK_R(-11.2), VK_R(-2.57), VK_R(-18.2),
                                     VK_R(-3.13), VK_R(3.78), VK_R(4.03), VK_R(5.34)},
                                    {VK_R(-8.1), VK_R(-1.95), VK_R(-14.1), VK_R(-2.86), VK_R(-21.7),
                                     VK_R(-3.41), VK_R(4.59), VK_R(4.68), VK_R(6.25)},
                                    {VK_R(-13.8), VK_R(-2.58), VK_R(-20.6), VK_R(-3.43),
                                     VK_R(-29.4), VK_R(-3.96), VK_R(6.43), VK_R(6.09), VK_R(8.27)}};

// Residual-test critical values by level and M = 2..6 series: Z and t with
// a constant, then Z and t with a constant and trend.
const real cointegration_table[3][5][4] = {{{VK_R(-17.1), VK_R(-3.04), VK_R(-23.4), VK_R(-3.5)},
                                            {VK_R(-22.7), VK_R(-3.45), VK_R(-28.5), VK_R(-3.84)},
                                            {VK_R(-28.1), VK_R(-3.81), VK_R(-33.5), VK_R(-4.15)},
                                            {VK_R(-33.3), VK_R(-4.13), VK_R(-38.5), VK_R(-4.43)},
                                            {VK_R(-38.4), VK_R(-4.42), VK_R(-43.5), VK_R(-4.7)}},
                                           {{VK_R(-20.6), VK_R(-3.34), VK_R(-27.3), VK_R(-3.78)},
                                            {VK_R(-26.7), VK_R(-3.74), VK_R(-32.8), VK_R(-4.12)},
                                            {VK_R(-32.4), VK_R(-4.1), VK_R(-38.2), VK_R(-4.43)},
                                            {VK_R(-38.0), VK_R(-4.42), VK_R(-43.5), VK_R(-4.72)},
                                            {VK_R(-43.4), VK_R(-4.71), VK_R(-48.8), VK_R(-4.98)}},
                                           {{VK_R(-28.3), VK_R(-3.9), VK_R(-35.8), VK_R(-4.32)},
                                            {VK_R(-35.2), VK_R(-4.29), VK_R(-42.0), VK_R(-4.66)},
                                            {VK_R(-41.6), VK_R(-4.64), VK_R(-48.1), VK_R(-4.97)},
                                            {VK_R(-47.8), VK_R(-4.96), VK_R(-54.0), VK_R(-5.25)},
                                            {VK_R(-53.8), VK_R(-5.25), VK_R(-59.7), VK_R(-5.52)}}};

// Any code other than 10 or 5 selects the 1% block.
int level_block(int sigcode) { return sigcode == 10 ? 0 : (sigcode == 5 ? 1 : 2); }

std::string dashes() { return " " + std::string(75, '-'); }

// Sets the width exactly: a longer string is cut as well as a shorter one filled.
std::string padded(std::string s, std::size_t w) {
  s.resize(w, ' ');
  return s;
}

// A least-squares fit through GSREG: regressors are the columns of x
// (rows each), y the dependent variable.
struct gs_fit {
  std::vector<real> b, c, e;  // coefficients, diagonal of (X'X)^-1, residuals
  real ssr = 0;
};
// Builds the column-major array GSREG works on in place, with the regressors first, y last and one
// spare row at the bottom. No constant is added here, so a caller that wants one passes a column
// of ones.
gs_fit gs_regression(const std::vector<std::vector<real>>& x, const std::vector<real>& y) {
  const int T = static_cast<int>(y.size());
  const int ncol = static_cast<int>(x.size()) + 1;
  // The extra row below the T observations is where the sum of squared residuals is read from
  // afterwards.
  const int ld = T + 1;
  std::vector<real> block(static_cast<std::size_t>(ld) * ncol, 0);
  for (int j = 0; j < ncol - 1; ++j)
    std::copy(x[j].begin(), x[j].end(), block.begin() + static_cast<std::ptrdiff_t>(j) * ld);
  std::copy(y.begin(), y.end(), block.begin() + static_cast<std::ptrdiff_t>(ncol - 1) * ld);
  int coll = 0;
  GSREG(block.data(), ld, ncol, ld, true, coll);
  gs_fit f;
  // Reads the overwritten array with 1-based indices. Coefficients are in row T, the inverse's
  // diagonal in (j, j), residuals in the last column and their sum of squares below them. T must
  // exceed the number of regressors, or row T would run into the diagonal.
  auto X = [&](int i, int j) { return block[static_cast<std::size_t>(j - 1) * ld + (i - 1)]; };
  for (int j = 1; j < ncol; ++j) {
    f.b.push_back(X(T, j));
    f.c.push_back(X(j, j));
  }
  for (int i = 1; i <= T; ++i) f.e.push_back(X(i, ncol));
  f.ssr = X(T + 1, ncol);
  return f;
}

// The state of one COINTEGR command.
struct unit_root_run {
  // The members are filled by position in BJUNIT, so their order here must match the initializer
  // there.
  arima_run& run;
  std::vector<real> stats;  // the test-statistic area
  int rescol = 1;           // next column of the RESIDUAL matrix
  bool print, max, dump, dn;
  // Copies the whole area, critical values included, to the stored results. BJUNIT calls it at the
  // end and also before its "TOO FEW OBSERVATIONS" exits, so statistics already computed for
  // earlier series or regressions are kept.
  void flush() const {
    for (std::size_t i = 0; i < stats.size(); ++i) est::store(run.ktest, i + 1, stats[i]);
  }
};

// BJUTAB: the test regressions of one series y with p lagged differences
// (truncation lag L for the Phillips corrections), ntypes deterministic
// cases; statistics from place o of the area.
void BJUTAB(unit_root_run& u, const std::vector<real>& y, int p, int L, const real* crit,
            bool phillips, std::size_t o, int ntypes, std::vector<real>& lagb,
            std::vector<real>& lagse) {
  trace_if("BJUTAB");
  const int n = static_cast<int>(y.size());
  std::vector<real> dy(static_cast<std::size_t>(std::max(n - 1, 0)));
  for (int t = 0; t + 1 < n; ++t) dy[t] = y[t + 1] - y[t];
  // One observation goes to differencing and p to the lags. With n = 100 and p = 2, T is 97, and
  // the first row explains y(4) - y(3) by the level y(3) and the two differences before it.
  const int T = n - p - 1;
  auto DY = [&](int t) { return dy[static_cast<std::size_t>(t - 1)]; };  // 1-based
  auto Y = [&](int t) { return y[static_cast<std::size_t>(t - 1)]; };
  real S0 = 0;
  // The sum of squares of the dependent variable is the restricted residual sum for A(0)=A(1)=0
  // when there are no lags, so the F test can use it without another regression.
  for (int t = 1; t <= T; ++t) S0 += DY(p + t) * DY(p + t);
  real D[3] = {0, 0, 0};
  // These sums use Y(t) rather than Y(p + t) and so match the regression rows only for p = 0,
  // which BJUNIT sets for both Phillips tests.
  if (phillips) {
    real S1 = 0, S2 = 0, S3 = 0;
    for (int t = 1; t <= T; ++t) {
      S1 += Y(t);
      S2 += Y(t) * Y(t);
      S3 += t * Y(t);
    }
    const real TT = T, T2 = TT * TT;
    // Each D[i] is the level's sum of squares over T squared for case i: raw, about its mean, and
    // about a fitted trend. The third comes from the determinant of the cross products of
    // constant, trend and level, times 12 / T^6, and approaches that ratio as T grows.
    D[0] = S2 / T2;
    D[1] = (S2 - S1 * S1 / TT) / T2;
    D[2] = 12 *
           ((T2 - 1) * T2 * S2 / 12 - TT * S3 * S3 + (TT + T2) * S3 * S1 -
            (2 * TT + 1) * (TT + T2) * S1 * S1 / 6) /
           (T2 * T2 * T2);
  }
  const bool print = u.print;
  if (print) {
    if (ntypes == 3) {
      print_line("      NULL               TEST      ASY. CRITICAL");
      print_line("   HYPOTHESIS          STATISTIC     VALUE" + ed::I(u.run.sigcode, 3) + "%");
    } else {
      print_line(std::string(25, ' ') + "TEST      ASY. CRITICAL");
      print_line(std::string(23, ' ') + "STATISTIC     VALUE" + ed::I(u.run.sigcode, 3) + "%");
    }
  }
  static const char* const type_names[3] = {"NO CONSTANT, NO TREND", "CONSTANT, NO TREND",
                                            "CONSTANT, TREND"};
  // Gives the regressors left once the level and trend are removed, and the constant too unless it
  // is asked for. The main regression reuses the lag columns, and the F tests fit the set alone as
  // the restricted model.
  auto lags_only = [&](bool constant) {
    std::vector<std::vector<real>> x;
    if (constant) x.emplace_back(static_cast<std::size_t>(T), VK_R(1.0));
    for (int j = 1; j <= p; ++j) {
      std::vector<real> col(static_cast<std::size_t>(T));
      for (int t = 1; t <= T; ++t) col[t - 1] = DY(p + t - j);
      x.push_back(std::move(col));
    }
    return x;
  };
  std::vector<real> dep(static_cast<std::size_t>(T));
  for (int t = 1; t <= T; ++t) dep[t - 1] = DY(p + t);
  // Case 0 has neither constant nor trend, case 1 adds the constant and case 2 the trend. The
  // tests on cointegration residuals pass ntypes = 1 and stop after case 0.
  for (int i = 0; i < ntypes; ++i) {
    std::vector<std::vector<real>> x;
    {
      // The column order is fixed: level, lags 1 to p, constant, trend. The code below relies on
      // it, taking f.b[0] as the level's coefficient and f.b[j] as that of lag j.
      std::vector<real> lev(static_cast<std::size_t>(T));
      for (int t = 1; t <= T; ++t) lev[t - 1] = Y(p + t);
      x.push_back(std::move(lev));
    }
    for (auto& col : lags_only(false)) x.push_back(std::move(col));
    if (i >= 1) x.emplace_back(static_cast<std::size_t>(T), VK_R(1.0));
    if (i == 2) {
      std::vector<real> tr(static_cast<std::size_t>(T));
      for (int t = 1; t <= T; ++t) tr[t - 1] = t;
      x.push_back(std::move(tr));
    }
    const int ncol = static_cast<int>(x.size()) + 1;
    if (u.dump) {
      print_line("     DATA ARRAY BEFORE GSREG");
      for (int r = 1; r <= T; ++r) {
        std::string line = ed::I(r, 5);
        for (int j = 0; j < ncol; ++j) {
          if (j > 0 && j % 10 == 0) {
            print_line(line);
            line = std::string(5, ' ');
          }
          line += ed::G(j + 1 < ncol ? x[j][r - 1] : dep[r - 1], 12, 5);
        }
        print_line(line);
      }
    }
    const gs_fit f = gs_regression(x, dep);
    const real ssr = f.ssr;
    if (u.run.kres > 0 && i >= 1) {
      // Each stored column has E places and the T residuals fill its end, in line with the last
      // observations. With E = 100 and T = 97 the first goes to place 4 of its column. rescol
      // lives in the run state, so the columns continue from one series to the next, two for each.
      const int E = u.run.last;
      for (int r = 0; r < T; ++r)
        est::store(u.run.kres, std::int64_t(u.rescol - 1) * E + (E - T + 1 + r), f.e[r]);
      ++u.rescol;
    }
    // T less the number of regressors, as ncol also counts the dependent variable.
    const int df = T + 1 - ncol;
    // The dn switch makes T the divisor of the error variance in place of the degrees of freedom.
    // The F statistics below use df either way.
    const real N = u.dn ? static_cast<real>(T) : static_cast<real>(df);
    for (int j = 1; j <= p; ++j) {
      lagb[j - 1] = f.b[j];
      lagse[j - 1] = sqrt(f.c[j] * ssr / N);
    }
    // The dependent variable is the difference, so a unit root means a level coefficient of 0, and
    // b is tested without subtracting 1.
    const real b = f.b[0], se = sqrt(f.c[0] * ssr / N);
    real Z = T * b, tt = b / se, SL = ssr;
    // The Phillips tests correct for serial correlation in the errors through a long-run sum of
    // squares instead of adding lagged differences.
    if (phillips) {
      for (int j = 1; j <= L; ++j) {
        real g = 0;
        for (int s = 1; s <= T - j; ++s) g += f.e[s + j - 1] * f.e[s - 1];
        // The weights fall linearly with the lag: for L = 3 they are 0.75, 0.5 and 0.25. This
        // Bartlett pattern keeps SL from turning negative, which matters because its square root
        // is taken below.
        SL += 2 * (1 - static_cast<real>(j) / (L + 1)) * g;
      }
      const real R = D[i];
      // With no serial correlation SL equals ssr, both corrections vanish and the plain
      // Dickey-Fuller values remain.
      Z -= (SL - ssr) / (2 * T * R);
      tt = tt * sqrt(ssr / SL) - (SL - ssr) / (2 * sqrt(R * SL) * sqrt(static_cast<real>(T)));
    }
    // With three cases a series fills nine places: Z, t; Z, t, F; Z, t, F, F. BJUNIT spaces the
    // series by nine on this account.
    u.stats[o] = Z;
    u.stats[o + 1] = tt;
    o += 2;
    // The case without a constant is printed only under the max switch or when it is the only one,
    // but its statistics are stored regardless.
    const bool shown = print && (u.max || i > 0 || ntypes == 1);
    if (shown) {
      print_line(dashes());
      print_line("  " + padded(type_names[i], 25));
      const std::string zl = ntypes == 3 ? "A(1)=0  Z-TEST" : "        Z-TEST";
      const std::string tl = ntypes == 3 ? "A(1)=0  T-TEST" : "        T-TEST";
      // Z is printed only without lagged differences, though it is stored for any p.
      if (p == 0)
        print_line("  " + padded(zl, 16) + "    " + ed::G(Z, 12, 5) + ed::G(crit[2 * i], 10, 3));
      print_line("  " + padded(tl, 16) + "    " + ed::G(tt, 12, 5) + ed::G(crit[2 * i + 1], 10, 3));
    }
    const int k = ncol - 1;
    const real aic = log(ssr / T) + static_cast<real>(2 * k) / T;
    const real sc = log(ssr / T) + k * log(static_cast<real>(T)) / T;
    real C = 0;
    if (i >= 1) {
      // Number of coefficients set to zero: level and constant for case 1, and the trend too for
      // case 2.
      const int q = i + 1;
      real F;
      if (p == 0) {
        // Without lags the restricted model has no regressors at all, so S0 stands for its
        // residual sum. This equals ((S0 - ssr) / q) / (ssr / df).
        F = (1 - ssr / S0) * df / ((ssr / S0) * q);
        if (phillips) {
          // The correction is kept in C because the F for A(1)=A(2)=0 below uses it again.
          C = (SL - ssr) * (T * b - (SL - ssr) / (4 * T * D[i])) / (q * SL);
          F = F * ssr / SL - C;
        }
      } else {
        // With lags in the test, the restricted model still has to contain them, so it is fitted
        // separately.
        const real ssrr = gs_regression(lags_only(false), dep).ssr;
        F = (ssrr - ssr) * df / (q * ssr);
      }
      u.stats[o++] = F;
      if (print)
        print_line("  " + padded(i == 1 ? "A(0)=A(1)=0" : "A(0)=A(1)=A(2)=0", 16) + "    " +
                   ed::G(F, 12, 5) + ed::G(crit[i == 1 ? 6 : 7], 10, 3));
    }
    if (i == 2) {
      // This hypothesis leaves the constant free, so the restricted model has a constant and the
      // lags, and two coefficients are tested.
      const real ssrr2 = gs_regression(lags_only(true), dep).ssr;
      real F3 = (ssrr2 - ssr) * df / (2 * ssr);
      // C was divided by q = 3, while this test has two restrictions, so 3 / 2 = 1.5 rescales it.
      if (phillips) F3 = F3 * ssr / SL - VK_R(1.5) * C;
      u.stats[o++] = F3;
      if (print)
        print_line("  " + padded("A(1)=A(2)=0", 16) + "    " + ed::G(F3, 12, 5) +
                   ed::G(crit[8], 10, 3));
    }
    if (shown && !phillips) {
      print_line(std::string(47, ' ') + "AIC =" + ed::F(aic, 10, 3));
      print_line(std::string(47, ' ') + " SC =" + ed::F(sc, 10, 3));
    }
    if (p > 0 && u.max) {
      print_line("          ESTIMATE      STD.ERROR   T-RATIO");
      for (int j = 1; j <= p; ++j)
        print_line("  LAG" + ed::I(j, 3) + " " + ed::G(lagb[j - 1], 13, 5) +
                   ed::G(lagse[j - 1], 12, 5) + ed::G(lagb[j - 1] / lagse[j - 1], 13, 5));
    }
  }
  if (print) print_line(dashes());
}

// The correlogram of the first differences of z; returns the automatic lag
// order (the largest lag with a correlation outside its band).
int correlogram(unit_root_run& u, const std::vector<real>& z, const std::string& label,
                bool labelled_right) {
  // Differencing leaves one value fewer than z has; with none left the order is 0.
  const int m = static_cast<int>(z.size()) - 1;
  if (m < 1) return 0;
  std::vector<real> w(static_cast<std::size_t>(m));
  for (int t = 0; t < m; ++t) w[t] = z[t + 1] - z[t];
  real mean = 0;
  for (real v : w) mean += v / m;
  // K becomes the whole part of the square root of m: 99 differences give 9 lags and 100 give 10.
  int K = 0;
  while ((K + 1) * (K + 1) <= m) ++K;
  // Mode 0 keeps BJISER from printing its own tables, but it still stores the correlations and
  // partials, in the same places from 1 up on each call.
  const acf_result a = BJISER(w, mean, 0, K, 0, K, u.run);
  const real band = sqrt(1 / static_cast<real>(m));
  if (u.max && u.print) {
    const std::string lab = labelled_right ? ed::A(label, 20) : padded(label, 20);
    print_line("");
    if (iopt(i_ndiff) > 1) {
      print_line(std::string(41, ' ') + ed::I(iopt(i_ndiff), 2));
      print_line("  CORRELOGRAM - FIRST DIFFERENCES OF (1-B)  " + lab);
    } else {
      print_line("  CORRELOGRAM - FIRST DIFFERENCES OF " + lab);
    }
    print_line("  LAG    ACF        STD.ERROR        PACF       STD.ERROR");
    for (int k = 1; k <= K; ++k)
      print_line(ed::I(k, 5) + ed::G(a.r[k - 1], 13, 5) + ed::G(a.se[k - 1], 13, 5) + "  " +
                 ed::G(a.pacf[k - 1], 13, 5) + ed::G(band, 13, 5));
  }
  // Searching down from the longest lag, the first one found outside two standard errors is the
  // largest. Either kind of correlation is enough, and a value exactly on the limit does not
  // count. With m = 100 a partial must exceed 0.2 in size.
  for (int k = K; k >= 1; --k)
    if (fabs(a.pacf[k - 1]) > 2 * band || fabs(a.r[k - 1]) > 2 * a.se[k - 1]) return k;
  return 0;
}

// A series label of 20 columns: the name, with "(1-B) " before it after
// one difference and inside LOG( ) under LOG.
std::string unit_label(std::int32_t ref, bool log, int ndiff) {
  std::string name(trimmed(ref_name8(ref)));
  const bool diff = ndiff == 1;
  // The name is cut to leave room for its wrapping: "(1-B) " takes 6 columns and "LOG(" takes 4,
  // so 10 remain with both. Under LOG and one difference, GNP becomes "(1-B) LOG(GNP)". For higher
  // degrees the caller prints the operator itself.
  const std::size_t keep = log ? (diff ? 10 : 16) : (diff ? 14 : 20);
  if (name.size() > keep) name.resize(keep);
  std::string s = log ? "LOG(" + name + (4 + name.size() < 20 ? ")" : "") : name;
  if (diff) s = "(1-B) " + s;
  return padded(s, 20);
}

}  // namespace

void BJUNIT(arima_run& run) {
  trace_if("BJUNIT");
  const int nf = static_cast<int>(run.series.size());  // X2..Xn, constant, Y
  // The constant column is not counted, so this is the number of series tested, Y included.
  const int nser = nf - 1;
  int nob = run.nob();
  // The area has run.k places. The unit-root tests need 9 * nser + 9 of them, and the
  // cointegration tests use the first 8.
  unit_root_run u{run,
                  std::vector<real>(static_cast<std::size_t>(run.k), 0),
                  1,
                  on(OCOM.OPUT),
                  sw(shared_opt::s_max),
                  sw(shared_opt::s_dump),
                  sw(s_dn)};
  const bool log = sw(s_log);
  // The series in command-line order: Y, X2, ..., Xn.
  std::vector<int> order{nf - 1};
  // Stops before index nf - 2, the constant, which must not be tested, logged or differenced.
  for (int j = 0; j < nf - 2; ++j) order.push_back(j);
  std::vector<std::vector<real>>& data = run.series;
  // No observation, or an infinite or NaN one, leaves no statistic to test.
  if (nob < 1) {
    arima_fail(run, " ...ERROR.." + ed::I(nob, 5) + " OBSERVATIONS IS NOT ENOUGH FOR ESTIMATION",
               e_unit_few);
    return;
  }
  for (int j : order)
    for (int t = 0; t < nob && t < static_cast<int>(data[j].size()); ++t)
      if (!isfinite(data[j][t])) {
        arima_fail(run, non_finite_message(trimmed(ref_name8(run.refs[j]))), err_non_finite);
        return;
      }
  if (log)
    for (int j : order)
      if (!logged(run, data[j], " VALUE IS")) return;
  const int ndiff = iopt(i_ndiff);
  if (ndiff > 0) {
    // The series in run are overwritten, first by logs and then by differences, so nothing after
    // this sees the original values.
    for (int j : order) data[j] = differenced(data[j], ndiff, 0, 0);
    nob = std::max(nob - ndiff, 0);
  }
  const int nlag = iopt(i_nlag);
  if (nlag < 0 && u.print) print_line("  ...NOTE..TEST LAG ORDER AUTOMATICALLY SET");
  if (iopt(i_nspan) > 1) {
    arima_fail(run, " ...ERROR..SEASONAL TESTS NOT IMPLEMENTED", e_seasonal);
    return;
  }
  iopt(i_nspan) = 0;
  const int type = [&] {
    std::string t = opt::nopt(n_type);
    // toupper is defined only for values of unsigned char, so the cast is needed for characters
    // that are negative as plain char.
    for (char& ch : t) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Any other text, an empty one included, selects the Dickey-Fuller tests. Codes 2 and up are
    // the residual tests, and 1 and 3 use the Phillips corrections.
    return t == "PP" ? 1 : (t == "RESD" ? 2 : (t == "RESP" ? 3 : 0));
  }();
  const int blk = level_block(run.sigcode);
  // One place per observation is enough, because the checks on sample size below turn away any p
  // that comes near nob before BJUTAB fills these.
  std::vector<real> lagb(static_cast<std::size_t>(std::max(nob, 1)), 0), lagse(lagb);
  if (type >= 2) {
    if (nser == 1) {
      arima_fail(run, " ...ERROR..COINTEGRATION TESTS NEED MORE VARIABLES", e_morevars);
      return;
    }
    if (ndiff > 0) {
      arima_fail(run, " ...ERROR..NDIFF= OPTION NOT AVAILABLE", e_ndiff);
      return;
    }
    const std::vector<real>& y = data[nf - 1];
    real ymean = 0, sst = 0;
    for (int t = 0; t < nob; ++t) ymean += y[t] / nob;
    for (int t = 0; t < nob; ++t) sst += (y[t] - ymean) * (y[t] - ymean);
    const std::string ylabel = unit_label(run.refs[nf - 1], log, 0);
    for (int R = 1; R <= 2; ++R) {
      std::vector<std::vector<real>> x;
      std::vector<std::string> names;
      if (R == 2) {
        // The trend counts from 1 and goes in front of the regressors. names is extended in the
        // same steps as x so that each coefficient prints beside its own name.
        std::vector<real> tr(static_cast<std::size_t>(nob));
        for (int t = 0; t < nob; ++t) tr[t] = t + 1;
        x.push_back(std::move(tr));
        names.push_back("TREND   ");
      }
      // This range takes in the constant column, so both regressions have a constant without
      // adding one.
      for (int j = 0; j < nf - 1; ++j) {
        x.push_back(data[j]);
        names.push_back(padded(ref_name8(run.refs[j]), 8));
      }
      const gs_fit f = gs_regression(x, y);
      const int df = nob - static_cast<int>(x.size());
      if (u.print) {
        print_line("");
        print_line(" COINTEGRATING REGRESSION - " +
                   padded(R == 1 ? "CONSTANT, NO TREND" : "CONSTANT, TREND", 20) +
                   " NO.OBS =" + ed::I(nob, 5));
        print_line(" REGRESSAND : " + ylabel);
      }
      if (u.max && u.print) {
        if (log) print_line(" ...NOTE..REGRESSORS ARE LOG TRANSFORMED");
        print_line("");
        print_line(" VARIABLE    ESTIMATED   STANDARD   T-RATIO");
        print_line("   NAME     COEFFICIENT    ERROR");
        for (std::size_t j = 0; j < x.size(); ++j) {
          const real se = sqrt(f.c[j] * f.ssr / df);
          print_line(" " + names[j] + ed::G(f.b[j], 13, 5) + ed::G(se, 12, 5) +
                     ed::G(f.b[j] / se, 13, 5));
        }
      }
      if (u.print) {
        real dw = 0;
        for (int t = 1; t < nob; ++t) dw += (f.e[t] - f.e[t - 1]) * (f.e[t] - f.e[t - 1]);
        print_line("");
        print_line("  R-SQUARE =" + ed::G(1 - f.ssr / sst, 11, 4) +
                   "     DURBIN-WATSON =" + ed::G(dw / f.ssr, 11, 4));
      }
      int p = 0, L = 0;
      // The correlogram is computed for display under the max switch or to choose the lag, but its
      // answer replaces p only when NLAG is negative.
      if (u.max || nlag < 0) {
        const int a = correlogram(u, f.e, "RESIDUALS", true);
        if (nlag < 0) p = a;
      }
      const bool phillips = type == 3;
      if (phillips) {
        p = 0;
        // A zero or negative NLAG gives a truncation lag of 1, so the automatic order is not used
        // for the Phillips tests.
        L = nlag > 0 ? nlag : 1;
      } else if (nlag >= 0) {
        p = nlag;
      }
      // The test regression needs more observations than its regressors
      // (counted in 64 bits: NLAG= may be as large as an int).
      const std::int64_t left = std::int64_t{nob} - p;
      // The test regression has left - 1 rows and p + 1 regressors, and needs more rows than
      // regressors. With nob = 20, p = 8 leaves 11 rows for 9 regressors and passes, while p = 9
      // leaves 10 for 10 and is refused.
      if (left < std::int64_t{L} + 4 || left - 1 <= std::int64_t{p} + 1) {
        u.flush();
        arima_fail(run, " ...ERROR..TOO FEW OBSERVATIONS", e_unit_few);
        return;
      }
      const int M = nser;
      if (u.print) {
        print_line("");
        if (phillips)
          print_line("  PHILLIPS TESTS ON RESIDUALS - TRUNCATION LAG =" + ed::I(L, 3) +
                     "   M =" + ed::I(M, 3));
        else
          print_line("  DICKEY-FULLER TESTS ON RESIDUALS - NO.LAGS =" + ed::I(p, 3) +
                     "   M =" + ed::I(M, 3));
        print_line("");
        if (M > 6) print_line("   ...WARNING..CRITICAL VALUES ARE FOR M=6");
      }
      // The rows of the table stand for 2 to 6 series, hence the 2 taken off. More than 6 series
      // use the last row, with the printed warning.
      const auto& cv = cointegration_table[blk][std::min(M, 6) - 2];
      // Places 0 to 3 hold Z and t of the two regressions, and places 4 to 7 their critical values
      // in the same order.
      u.stats[2 * R + 2] = static_cast<real>(cv[2 * (R - 1)]);
      u.stats[2 * R + 3] = static_cast<real>(cv[2 * (R - 1) + 1]);
      const real crit[2] = {u.stats[2 * R + 2], u.stats[2 * R + 3]};
      const bool keep_max = u.max;
      // With the switch off BJUTAB leaves out its table of lag coefficients. The caller's setting
      // is put back for the next regression's own output.
      u.max = false;
      BJUTAB(u, f.e, p, L, crit, phillips, static_cast<std::size_t>(2 * R - 2), 1, lagb, lagse);
      u.max = keep_max;
    }
    u.flush();
    return;
  }
  if (u.print) {
    print_line("");
    print_line("  TOTAL NUMBER OF OBSERVATIONS =" + ed::I(nob, 5));
  }
  // Points into stats itself, at the nine places after the last series, so filling crit also
  // records the critical values. stats must not be resized while this pointer is in use.
  real* crit = u.stats.data() + 9 * nser;
  for (std::size_t s = 0; s < order.size(); ++s) {
    const int j = order[s];
    const std::string label = unit_label(run.refs[j], log, ndiff);
    int p = 0, L = 0;
    if (u.max || nlag < 0) {
      const int a = correlogram(u, data[j], label, false);
      if (nlag < 0) p = a;
    }
    const bool phillips = type == 1;
    if (phillips) {
      p = 0;
      L = nlag > 0 ? nlag : 1;
    } else if (nlag >= 0) {
      p = nlag;
    }
    // In 64 bits: NLAG= may be as large as an int.
    const std::int64_t T = std::int64_t{nob} - p - 1;
    // The largest of the three cases has the level, p lags, constant and trend, p + 3 regressors,
    // and T must exceed that. With nob = 20, p = 7 leaves T = 12 against 10, while p = 8 leaves 11
    // against 11 and is refused.
    if (T < std::int64_t{L} + 4 || T <= std::int64_t{p} + 3) {
      u.flush();
      arima_fail(run, " ...ERROR..TOO FEW OBSERVATIONS", e_unit_few);
      return;
    }
    for (int i = 0; i < 9; ++i) crit[i] = unit_root_table[blk][i];
    if (u.print) {
      print_line("");
      if (ndiff > 1) {
        print_line(std::string(18, ' ') + ed::I(ndiff, 2));
        print_line("  VARIABLE : (1-B)  " + label);
      } else {
        print_line("  VARIABLE : " + label);
      }
      if (phillips)
        print_line("  PHILLIPS-PERRON TESTS - TRUNCATION LAG =" + ed::I(L, 4));
      else
        print_line("  DICKEY-FULLER TESTS - NO.LAGS =" + ed::I(p, 4) + "   NO.OBS =" + ed::I(T, 5));
      print_line("");
    }
    BJUTAB(u, data[j], p, L, crit, phillips, 9 * s, 3, lagb, lagse);
  }
  // Critical values in the order of the statistics: F1 before the trend case.
  const real zct = crit[4], tct = crit[5];
  crit[4] = crit[6];
  crit[5] = zct;
  crit[6] = tct;
  u.flush();
}

}  // namespace vk::arima

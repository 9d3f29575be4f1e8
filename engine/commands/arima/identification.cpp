// ARIMA identification: the autocorrelations, their Bartlett standard
// errors, the Ljung-Box Q statistics and the partial autocorrelations of
// each listed series after differencing, with the inverse autocorrelations
// and the correlation plots on request.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/commands/arima/arima_internal.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"

namespace vk::arima {
namespace {

using namespace est::controller_names;

// A row of up to 12 correlations from lag `from`, the standard error
// written at a fixed column.
void correlation_rows(const std::vector<real>& v, const std::vector<real>& se, bool wide) {
  const int L = static_cast<int>(v.size());
  // With 30 lags the rows cover 1-12, 13-24 and 25-30. The last lag is passed as a negative number
  // so that its minus sign prints as the dash of the range.
  for (int u = 1; u <= L; u += 12) {
    const int to = std::min(u + 11, L);
    std::string line = wide ? "   " + ed::I(u, 3) + ed::I(-to, 4) + " "
                            : std::string(" ").append(ed::I(u, 3)) + ed::I(-to, 4) + "   ";
    for (int j = u; j <= to; ++j)
      line += std::string(" ").append(wide ? Fz(v[j - 1], 6, 3) : Fz(v[j - 1], 4, 2));
    const std::size_t col = wide ? 100 : 74;
    // A full row is shorter than this column (95 of 100 wide, 71 of 74 narrow), so padding also
    // lines up a short last row.
    if (line.size() < col) line.resize(col, ' ');
    // The one error shown belongs to the first lag of the row. Under Bartlett's formula the later
    // lags of the row have errors at least as large.
    line += wide ? Fz(se[u - 1], 5, 3) : Fz(se[u - 1], 4, 2);
    print_line(line);
  }
}

}  // namespace

// Durbin-Levinson recursion: cur holds the coefficients of the autoregression of order k, and the
// last of them is the partial autocorrelation at lag k. r must hold at least m values. For r =
// 0.5, 0.25 the second step gives (0.25 - 0.5 * 0.5) / 0.75 = 0, the pattern of a first-order
// autoregression.
std::vector<real> BJIPAR(const std::vector<real>& r, int m) {
  std::vector<real> out(static_cast<std::size_t>(std::max(m, 0)));
  if (m < 1) return out;
  std::vector<real> prev(static_cast<std::size_t>(m + 1)), cur(prev);
  cur[1] = r[0];
  out[0] = r[0];
  for (int k = 2; k <= m; ++k) {
    // The update below reads prev[j] and prev[k - j] together, so it needs the untouched
    // coefficients of the previous order; updating in place would mix the two orders.
    prev = cur;
    real num = r[k - 1], den = 1;
    for (int j = 1; j < k; ++j) {
      num -= prev[j] * r[k - j - 1];
      den -= prev[j] * r[j - 1];
    }
    const real pkk = num / den;
    for (int j = 1; j < k; ++j) cur[j] = prev[j] - pkk * prev[k - j];
    cur[k] = pkk;
    out[k - 1] = pkk;
  }
  return out;
}

// x is taken by value because it is centred in place. Mode 0 computes and stores the correlations
// and partials without printing, 1 prints narrow tables and 2 wide ones. m0 is subtracted from
// each lag to give the degrees of freedom of Q. m may not exceed L, since BJIPAR reads r up to lag
// m.
acf_result BJISER(std::vector<real> x, real mean, int m0, int L, int mode, int m,
                  const arima_run& run) {
  trace_if("BJISER");
  const int n = static_cast<int>(x.size());
  acf_result a;
  a.r.assign(static_cast<std::size_t>(std::max(L, 0)), 0);
  a.se.assign(a.r.size(), 0);
  a.q.assign(a.r.size(), 0);
  real c = 0;
  for (real& v : x) {
    v -= mean;
    c += v * v;
  }
  // A constant series has c = 0 and keeps zero correlations instead of dividing by zero.
  if (L >= 1 && c > 0)
    for (int k = 1; k <= L; ++k) {
      real s = 0;
      for (int t = 0; t + k < n; ++t) s += x[t] * x[t + k];
      // The full sum of squares is the divisor at each lag, although fewer products enter at
      // longer lags. For 1, 2, 3 with mean 2, c is 2 and lag 2 has the single product -1, giving
      // -0.5.
      a.r[k - 1] = s / c;
    }
  for (int k = 1; k <= L; ++k) est::store(run.kacf, k, a.r[k - 1]);
  real sum = 0;
  for (int k = 1; k <= L; ++k) {
    // The error at lag k uses the correlations of the lags before it, so the sum is extended
    // afterwards. With n = 100 and a first correlation of 0.5, the errors are 0.1 and then
    // sqrt(1.5 / 100) = 0.122.
    a.se[k - 1] = sqrt((1 + 2 * sum) / n);
    sum += a.r[k - 1] * a.r[k - 1];
  }
  if (m >= 1) {
    a.pacf = BJIPAR(a.r, m);
    for (int k = 1; k <= m; ++k) est::store(run.kpacf, k, a.pacf[k - 1]);
  }
  // In mode 0 the Q statistics are neither computed nor stored, and a.q stays zero.
  if (mode == 0) return a;
  const bool wide = mode == 2, print = on(OCOM.OPUT);
  if (print && L >= 1) {
    if (wide) {
      print_line("     LAGS" + std::string(35, ' ') + "AUTOCORRELATIONS" + std::string(36, ' ') +
                 "EST. STD ERROR");
      print_line(std::string(99, ' ') + "FOR ROW");
    } else {
      print_line("   LAGS" + std::string(22, ' ') + "AUTOCORRELATIONS" + std::string(26, ' ') +
                 "STD ERR");
    }
    correlation_rows(a.r, a.se, wide);
  }
  sum = 0;
  for (int k = 1; k <= L; ++k) {
    // Each squared correlation is weighted by 1 / (n - k), so k has to stay below n. With n = 100
    // and 0.2 at lag 1, Q is 100 * 102 * 0.04 / 99 = 4.12.
    sum += a.r[k - 1] * a.r[k - 1] / (n - k);
    a.q[k - 1] = static_cast<real>(n) * (n + 2) * sum;
    est::store(run.ktest, k, a.q[k - 1]);
  }
  // Lags up to m0 leave no degrees of freedom, so the table starts at m0 + 1.
  if (print && L > m0) {
    print_line("");
    print_line("  MODIFIED BOX-PIERCE (LJUNG-BOX-PIERCE) STATISTICS  (CHI-SQUARE)");
    print_line("     LAG    Q    DF  P-VALUE       LAG    Q    DF  P-VALUE");
    auto entry = [&](int lag) {
      real cdf = 0;
      const real pv = PCHI(a.q[lag - 1], static_cast<real>(lag - m0), cdf);
      return ed::I(lag, 2) + Fz(a.q[lag - 1], 8, 2) + "  " + ed::I(lag - m0, 2) + "  " +
             Fz(pv, 4, 3);
    };
    // The table reads down two columns. Seven lags with m0 = 0 give h = 3 and rows 1|4, 2|5, 3|6,
    // with lag 7 alone in the right column; 35 blanks match 5 + 20 + 10 of a full row.
    const int h = (L - m0) / 2;
    for (int i = 1; i <= h; ++i)
      print_line("     " + entry(m0 + i) + std::string(10, ' ') + entry(m0 + h + i));
    if ((L - m0) % 2 == 1) print_line(std::string(35, ' ') + entry(L));
  }
  if (print && m >= 1) {
    print_line("");
    if (wide) {
      print_line("");
      print_line("     LAGS" + std::string(31, ' ') + "PARTIAL AUTOCORRELATIONS" +
                 std::string(32, ' ') + "EST. STD ERROR");
      print_line(std::string(99, ' ') + "FOR ROW");
    } else {
      print_line("   LAGS" + std::string(18, ' ') + "PARTIAL AUTOCORRELATIONS" +
                 std::string(22, ' ') + "STD ERR");
    }
    // Every partial autocorrelation gets the same error, 1 / sqrt(n).
    correlation_rows(a.pacf, std::vector<real>(a.pacf.size(), 1 / sqrt(static_cast<real>(n))),
                     wide);
  }
  return a;
}

namespace {

// Inverse autocorrelations of the AR fits of orders 1..n (Levinson
// recursion on r), one row per order.
void BJINAC(const std::vector<real>& r, int n) {
  trace_if("BJINAC");
  if (n < 1) return;
  std::vector<std::vector<real>> a(static_cast<std::size_t>(n + 1),
                                   std::vector<real>(static_cast<std::size_t>(n + 1), 0));
  // The coefficients carry the opposite sign to those in BJIPAR: row k holds the polynomial 1 + a1
  // B + ... + ak B^k, whose constant term of 1 is not stored.
  a[1][1] = -r[0];
  // Order k is built from order k - 1, so this loop must run in sequence. All rows are kept
  // because the next loop needs the coefficients of each order.
  for (int k = 2; k <= n; ++k) {
    real num = r[k - 1], den = 1;
    for (int j = 1; j < k; ++j) {
      num += a[k - 1][j] * r[k - j - 1];
      den += a[k - 1][j] * r[j - 1];
    }
    a[k][k] = -num / den;
    for (int j = 1; j < k; ++j) a[k][j] = a[k - 1][j] + a[k][k] * a[k - 1][k - j];
  }
  std::vector<std::vector<real>> rho(static_cast<std::size_t>(n + 1));
#pragma omp parallel for schedule(static) if (static_cast <long long>(n) * n * n > parallel_work)
  // Each pass only reads a and writes its own rho[k], so the passes may run in parallel. Printing
  // waits for the serial loop below, which keeps the rows in order.
  for (int k = 1; k <= n; ++k) {
    std::vector<real> row(static_cast<std::size_t>(k));
    real den = 1;
    // The inverse autocorrelations are the autocorrelations of a moving average with these
    // coefficients. For order 1 with r = 0.5 the coefficient is -0.5, giving -0.5 / 1.25 = -0.4.
    for (int j = 1; j <= k; ++j) den += a[k][j] * a[k][j];
    for (int i = 1; i <= k; ++i) {
      real num = a[k][i];
      for (int j = 1; j <= k - i; ++j) num += a[k][j] * a[k][j + i];
      row[i - 1] = num / den;
    }
    rho[k] = std::move(row);
  }
  if (!on(OCOM.OPUT)) return;
  const bool wide = opt::sw(s_wide);
  const int per = wide ? 15 : 10;
  for (int k = 1; k <= n; ++k) {
    std::string line = wide ? std::string(8, ' ') + ed::I(k, 2) + "   "
                            : std::string(" ").append(ed::I(k, 2)) + "   ";
    for (int i = 1; i <= k; ++i) {
      // The line is broken once only, which is enough for the 20 orders BJIDEN allows at 10 or 15
      // values a line. A higher limit there would need further breaks here.
      if (i == per + 1) {
        print_line(line);
        line = std::string(wide ? 13 : 6, ' ');
      }
      line += ed::F(rho[k][i - 1], 7, 3);
    }
    print_line(line);
  }
}

}  // namespace

void BJIDEN(arima_run& run) {
  trace_if("BJIDEN");
  // This test must precede the loop over graph_of. GNUPLOT given by itself asks for all three
  // plots, while a single graph option turns gnuplot on for its own plot; in the other order, one
  // such option would bring in all three.
  if (sw(s_gnuplot))
    for (int k : {s_plotac, s_plotdata, s_plotpac}) set_sw(k, true);
  const std::pair<int, int> graph_of[] = {
      {s_graphac, s_plotac}, {s_graphdat, s_plotdata}, {s_graphpac, s_plotpac}};
  for (auto [g, plot] : graph_of)
    if (sw(g)) {
      set_sw(s_gnuplot, true);
      set_sw(plot, true);
    }
  OSCOM.OALL = lg(sw(s_all));
  const int mode = sw(s_wide) ? 2 : (sw(s_table) ? 1 : 0);
  const bool log = sw(s_log), print = run.print;
  model_record& m = run.m;
  const int d = m.d, D = m.D, s = m.s;
  const int nob = run.nob();
  int L = iopt(i_nlag), mp = iopt(i_nlagp);
  bool after_iac = false;
  for (std::size_t v = 0; v < run.series.size(); ++v) {
    // The loss is taken at the full degrees, the largest of the passes below, so all passes of a
    // series use the same number of lags.
    const std::int64_t neff = nob - differencing_loss(d, D, s);
    set_result(rs_n, static_cast<real>(neff));
    L = lags_within(L, neff);
    // The partials are computed from the autocorrelations, so their number cannot exceed L.
    mp = std::min(mp, L);
    const std::string name = ref_name8(run.refs[v]);
    const std::string label = series_label(run.refs[v], log);
    if (print) {
      // After inverse autocorrelations a new section starts a new page
      // under SET CC.
      const char cc = after_iac && on(OSCOM.OCC) ? '1' : ' ';
      print_line(std::string(1, cc) + "     IDENTIFICATION SECTION - VARIABLE=" + ed::A(name, 8));
      print_line(" NUMBER OF AUTOCORRELATIONS =" + ed::I(L, 4));
      print_line(" NUMBER OF PARTIAL AUTOCORRELATIONS =" + ed::I(mp, 4));
    }
    // The counters run in 64 bits: a degree may be the largest int.
    for (std::int64_t Dcount = sw(s_all) ? 0 : D; Dcount <= D; ++Dcount)
      for (std::int64_t dcount = sw(s_all) ? 0 : d; dcount <= d; ++dcount) {
        // Under ALL every combination from 0 up to the given degrees is visited: d = 1 and D = 1
        // give four passes, with d varying fastest. Otherwise there is one pass.
        const int dc = static_cast<int>(dcount), Dc = static_cast<int>(Dcount);
        // The model record carries the degrees of the current pass, so each way out of the loops
        // has to put back the requested d and D.
        m.d = dc;
        m.D = Dc;
        if (differencing_loss(dc, Dc, s) >= nob || dc < 0 || Dc < 0 || s < 0) {
          m.d = d;
          m.D = D;
          arima_fail(run, " ...ERROR..INCOMPATIBLE OPTIONS", e_incompatible);
          return;
        }
        // Each pass starts from a fresh copy of the series, so logs and differences do not pile up
        // from one pass to the next. Logs come before differencing, because differences may be
        // negative.
        std::vector<real> w = run.series[v];
        if (log && !logged(run, w, " VALUE IS")) {
          m.d = d;
          m.D = D;
          return;
        }
        w = differenced(w, dc, Dc, s);
        real mean, var;
        mean_variance(w, mean, var);
        if (sw(s_plotdata)) {
          const int code = dc == 0 && Dc == 0 ? 1 : (Dc == 0 ? 2 : (dc == 0 ? 3 : 4));
          BJEPLT(w, mean, 0, dc, Dc, s, label, code, run);
        }
        if (print) {
          print_line("");
          print_line(std::string(9, ' ') + "    " + ed::I(dc, 2) + "    " + ed::I(s, 2) +
                     ed::I(Dc, 2));
          print_line(" SERIES  (1-B) (1-B  )  " + label);
          print_line("");
          print_line("   NET NUMBER OF OBSERVATIONS = " + ed::I(static_cast<int>(w.size()), 4));
          print_line(" MEAN= " + ed::G(mean, 13, 5) + "   VARIANCE= " + ed::G(var, 13, 5) +
                     "   STANDARD DEV.= " + ed::G(sqrt(var), 13, 5));
          print_line("");
        }
        // No model has been fitted yet, so m0 is 0 and Q at lag k has k degrees of freedom.
        const acf_result a = BJISER(w, mean, 0, L, mode, mp, run);
        if (sw(s_plotac) && L > 0) {
          // The limits are two standard errors. They widen with the lag for the autocorrelations,
          // but are one constant for the partials, such as 0.2 for 100 observations.
          std::vector<real> band(a.se);
          for (real& b : band) b *= 2;
          BJIPLA(a.r, band, Dc, dc, s, label, 1);
        }
        if (sw(s_plotpac) && mp > 0)
          BJIPLA(a.pacf, std::vector<real>(a.pacf.size(), 2 / sqrt(static_cast<real>(w.size()))),
                 Dc, dc, s, label, 2);
        if (sw(s_iac)) {
          print_line("");
          print_line(" INVERSE AUTOCORRELATIONS");
          print_line("");
          print_line(" ORDER OF AR");
          BJINAC(a.r, std::min(L, 20));
          after_iac = true;
        }
      }
    m.d = d;
    m.D = D;
  }
}

}  // namespace vk::arima

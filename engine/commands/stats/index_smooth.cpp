/*
 * INDEXC serves two commands that share one option table: price and quantity indexes computed from
 * paired series, and smoothing of a single series by moving averages or a trend filter. It sets
 * defaults, parses options, fixes the sample, creates the named output variables and loads the
 * data into an index_run, which then goes to index_numbers or smooth. Both report through put,
 * where row t of the data is stored at observation obs[t] and a slot of 0 means the output was not
 * asked for. hp_trend stands apart as a plain solver that touches no shared state; the rest reads
 * and sets the common blocks.
 */
#include "engine/commands/stats/index_smooth.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

// Word order matters in the names row: its positions become indexes into slots, and the first
// eight must line up with the row array written at the end of index_numbers.
constexpr option_table<11, 5, 2, 13> index_options{
    {{"EXPENDIT", "ALTERN", "DUMP", "LIST", "CHAINED", "MAX", "QUANTITY", "ARITHMET", "CENTRAL",
      "ADDITIVE", "HPFILTER"}},
    {{"BEG", "END", "BASEYEAR", "NSPAN", "NMA"}},
    {{"WEIGHT", "LAMBDA"}},
    {{"DIVISIA", "PAASCHE", "LASPEYRE", "FISHER", "QDIVISIA", "QPAASCHE", "QLASPEYR", "QFISHER",
      "MAVE", "SAMAVE", "SFAC", "EMAVE", "TREND"}}};
// These lookups run at compile time and give 1-based positions, the numbering that sw, iopt and
// ropt are called with. Code that indexes slots or name_words directly subtracts 1.
consteval int sw_of(const char* w) { return index_options.switches.position(w); }
consteval int in_of(const char* w) { return index_options.integers.position(w); }
consteval int re_of(const char* w) { return index_options.reals.position(w); }
consteval int nm_of(const char* w) { return index_options.names.position(w); }

using opt::iopt;
using opt::ropt;
using opt::set_sw;
using opt::sw;

constexpr int n_names = index_options.n_name;
const auto& name_words = index_options.names.words;
// 0-based slots in OPTCOM.NOPT: the eight index outputs come first, then the
// outputs of SMOOTH.
constexpr int k_mave = nm_of("MAVE") - 1, k_samave = nm_of("SAMAVE") - 1,
              k_sfac = nm_of("SFAC") - 1, k_emave = nm_of("EMAVE") - 1,
              k_trend = nm_of("TREND") - 1;
// The loops over eight outputs in index_numbers and the split between the two commands in INDEXC
// both rely on this layout.
static_assert(k_mave == 8 && nm_of("QFISHER") == 8, "index outputs precede SMOOTH's");

// Callers write their outputs without testing which were requested; an unrequested one has slot 0
// and is dropped here. Observation numbers start at 1.
void put(std::int32_t slot, std::int64_t i, real x) {
  if (slot > 0 && i >= 1) data_store::set(slot, i, x);
}

// The series name right-aligned in w columns.
std::string name_in(const est::list_ref& r, std::size_t w) {
  std::string s(trimmed(r.name8()));
  // Cutting first keeps w - s.size() from wrapping around, since both are unsigned.
  if (s.size() > w) s.resize(w);
  return std::string(w - s.size(), ' ') + s;
}

// The eight index outputs, in option order.
struct index_run {
  std::vector<real> x;  // N rows by n columns, column-major
  std::int64_t N = 0, n = 0;
  // Descriptors of the columns of x, in the same order.
  std::vector<est::list_ref> cols;
  // Observation number of each row, ascending, with gaps where observations were skipped. Rows 0,
  // 1, 2 may stand for observations 1, 2, 4.
  std::vector<int> obs;
  // Both subscripts are 0-based and unchecked.
  real& at(std::int64_t t, std::int64_t j) { return x[static_cast<std::size_t>(j * N + t)]; }
};

// Works in three stages: a Divisia index built up from logs, Paasche and Laspeyres from value
// sums, then a common rescaling so that each index is 1 in the base row. Prices and quantities
// must come as pairs, hence the even column count.
void index_numbers(index_run& d, const std::int32_t* slots, std::int64_t base_obs) {
  const std::int64_t N = d.N, n = d.n;
  if (n % 2 != 0) {
    print_line("");
    report_error(" ...ERROR..AN ODD NUMBER OF VARIABLES IS GIVEN..." + ed::I(n, 5), 54004);
    return;
  }
  const std::int64_t k = n / 2;
  // Base row: the row of the base observation among the rows in use.
  std::int64_t b = 0;
  // If the base observation itself was skipped, the next one in use serves. With observations 1,
  // 2, 4 and base 3, b becomes 2, the row of observation 4.
  for (std::int64_t t = 0; t < N; ++t)
    if (d.obs[static_cast<std::size_t>(t)] >= base_obs) {
      b = t;
      break;
    }
  if (on(OCOM.OPUT)) print_line(" BASE PERIOD IS OBSERVATION" + ed::I(base_obs, 6));
  // The search leaves b at 0 when no row reaches the base, so that case must be caught here.
  // Testing N first keeps back() off an empty vector.
  if (N == 0 || d.obs.back() < base_obs) {
    report_error(" ...ERROR..INVALID BASE= OPTION", 54010);
    return;
  }
  const bool altern = sw(sw_of("ALTERN")), expend = sw(sw_of("EXPENDIT"));
  const bool quantity = sw(sw_of("QUANTITY")), chained = sw(sw_of("CHAINED"));
  const bool dump = sw(sw_of("DUMP"));
  // With ALTERN the columns run price, quantity, price, quantity; otherwise the k prices come
  // first and the k quantities after them. For k = 3, pair j = 1 is columns 2 and 3 in the first
  // layout, 1 and 4 in the second.
  auto pcol = [&](std::int64_t j) { return altern ? 2 * j : j; };
  auto qcol = [&](std::int64_t j) { return altern ? 2 * j + 1 : k + j; };
  if (on(OCOM.OPUT)) {
    if (chained) print_line(" ALL INDEXES ARE CHAINED");
    for (int m = 0; m < 8; ++m)
      if (slots[m] > 0) {
        std::string w(name_words[m]);
        w.resize(8, ' ');
        std::string v(vname_of(slots[m]).substr(0, 8));
        print_line(" " + w + " WILL BE STORED AS VARIABLE: " + v);
      }
    if (dump) print_line("     OBS.      WSUM      P         LOGP");
  }
  // Divisia: log prices and expenditure shares per row.
  std::vector<real> lp(static_cast<std::size_t>(N * k)), sh(static_cast<std::size_t>(N * k)),
      V(static_cast<std::size_t>(N));
  for (std::int64_t t = 0; t < N; ++t) {
    real total = 0;
    for (std::int64_t j = 0; j < k; ++j) {
      real p = d.at(t, pcol(j)), q = d.at(t, qcol(j));
      if (quantity) std::swap(p, q);
      // From here q is an expenditure: with EXPENDIT the column already holds one, otherwise it is
      // formed as price times quantity.
      if (!expend) q = p * q;
      const std::size_t s = static_cast<std::size_t>(t * k + j);
      // A price of zero or less has no logarithm. Its lp entry stays 0 but is never used, because
      // the zero share set below takes the good out of both links that touch this row.
      if (p > 0) {
        lp[s] = log(p);
        sh[s] = q;
        total += q;
      } else {
        if (on(OSCOM.OWARN))
          print_line(" ...WARNING..THE PRICE VARIABLE " +
                     [&] {
                       std::string s24 = d.cols[static_cast<std::size_t>(pcol(j))].name8();
                       s24.resize(24, ' ');
                       return s24;
                     }() +
                     " IS" + ed::G(p, 14, 5) + " IN OBS." + ed::I(t + 1, 6) +
                     " QUANTITY IS SET TO ZERO");
        sh[s] = 0;
      }
    }
    // Total expenditure is kept before the shares are scaled, since the implicit quantity indexes
    // divide it by the price indexes. Goods without a positive price are not in it.
    V[static_cast<std::size_t>(t)] = total;
    // Turns expenditures into shares that sum to 1; a row with a zero total keeps its zeros.
    for (std::int64_t j = 0; j < k; ++j)
      if (total != 0) sh[static_cast<std::size_t>(t * k + j)] /= total;
  }
  std::vector<real> D(static_cast<std::size_t>(N), 1);
  // Running log of the Divisia index. It accumulates link by link, so this index is chained
  // whether or not CHAINED is set.
  real G = 0;
  for (std::int64_t t = 1; t < N; ++t) {
    real S1 = 0, S0 = 0;
    std::vector<real> s1(static_cast<std::size_t>(k)), s0(static_cast<std::size_t>(k));
    for (std::int64_t j = 0; j < k; ++j) {
      s1[static_cast<std::size_t>(j)] = sh[static_cast<std::size_t>(t * k + j)];
      s0[static_cast<std::size_t>(j)] = sh[static_cast<std::size_t>((t - 1) * k + j)];
      // A good enters a link when its share is nonzero in both periods; otherwise it is removed
      // from both. With shares 0.5, 0.3, 0.2 now and 0.6, 0.4, 0 before, the third good drops out,
      // and S1 = 0.8 and S0 = 1 rescale the others.
      if (s1[static_cast<std::size_t>(j)] * s0[static_cast<std::size_t>(j)] == 0)
        s1[static_cast<std::size_t>(j)] = s0[static_cast<std::size_t>(j)] = 0;
      S1 += s1[static_cast<std::size_t>(j)];
      S0 += s0[static_cast<std::size_t>(j)];
    }
    for (std::int64_t j = 0; j < k; ++j) {
      // Besides skipping dropped goods, this avoids dividing by S1 or S0 when no good is left; G
      // then stays put and the index is flat over that link.
      if (s1[static_cast<std::size_t>(j)] == 0) continue;
      // Adds the log price change weighted by the average of the two periods' shares. With two
      // goods at share 0.5 in both periods, doubling one price adds 0.5 * 0.693 = 0.347, and
      // exp(G) grows by a factor of about 1.414.
      G +=
          VK_R(0.5) *
          (s1[static_cast<std::size_t>(j)] / S1 + s0[static_cast<std::size_t>(j)] / S0) *
          (lp[static_cast<std::size_t>(t * k + j)] - lp[static_cast<std::size_t>((t - 1) * k + j)]);
    }
    D[static_cast<std::size_t>(t)] = exp(G);
    if (dump)
      print_line(ed::I(t + 1, 10) + ed::F(S1, 10, 5) +
                 ed::F(D[static_cast<std::size_t>(t)], 10, 5) + ed::F(G, 10, 5));
  }
  // Paasche and Laspeyres from the prices and quantities as stored.
  auto qty = [&](std::int64_t t, std::int64_t j) {
    const real p = d.at(t, pcol(j)), q = d.at(t, qcol(j));
    // With EXPENDIT the quantity is recovered by dividing by the price; at a zero price the stored
    // value is returned instead of dividing.
    return expend ? (p != 0 ? q / p : q) : q;
  };
  std::vector<real> Pa(static_cast<std::size_t>(N)), La(static_cast<std::size_t>(N));
  for (std::int64_t t = 0; t < N; ++t) {
    // The comparison row is the previous one when chained and the base row otherwise. Chained row
    // 0 is compared with itself, which starts the chain at a ratio of 1.
    const std::int64_t r = chained ? std::max<std::int64_t>(t - 1, 0) : b;
    real vt = 0, vr = 0, prqt = 0, ptqr = 0;
    for (std::int64_t j = 0; j < k; ++j) {
      vt += d.at(t, pcol(j)) * qty(t, j);
      vr += d.at(r, pcol(j)) * qty(r, j);
      prqt += d.at(r, pcol(j)) * qty(t, j);
      ptqr += d.at(t, pcol(j)) * qty(r, j);
    }
    // Paasche weights by the current row's quantities, Laspeyres by the reference row's. With
    // reference prices 1, 1 and quantities 10, 10, and current prices 2, 1 and quantities 5, 10,
    // Paasche is 20 / 15 = 1.333 and Laspeyres 30 / 20 = 1.5.
    Pa[static_cast<std::size_t>(t)] = vt / prqt;
    La[static_cast<std::size_t>(t)] = ptqr / vr;
    // Each link is multiplied onto the row before it, so rows must be handled in ascending order.
    if (chained && t > 0) {
      Pa[static_cast<std::size_t>(t)] *= Pa[static_cast<std::size_t>(t - 1)];
      La[static_cast<std::size_t>(t)] *= La[static_cast<std::size_t>(t - 1)];
    }
  }
  const bool list = sw(sw_of("LIST")) && on(OCOM.OPUT);
  if (list) {
    if (quantity)
      print_line(std::string(21, ' ') + "QUANTITY INDEX" + std::string(23, ' ') + "PRICE");
    else
      print_line(std::string(21, ' ') + "PRICE INDEX" + std::string(26, ' ') + "QUANTITY");
    print_line("     DIVISIA PAASCHE LASPEYRES FISHER  DIVISIA    PAASCHE  LASPEYRES    FISHER");
  }
  // Observations of the range that SKIP$ leaves out get no index values.
  if (on(OSCOM.OWARN))
    for (std::int64_t o = d.obs.front(), i = 0; o <= d.obs.back(); ++o) {
      // Walks the full range of observation numbers beside obs; i moves on when the two agree, and
      // a number with no match was left out.
      if (i < N && d.obs[static_cast<std::size_t>(i)] == o) {
        ++i;
        continue;
      }
      print_line(" ...WARNING..OBSERVATION" + ed::I(o, 5) + " IS SKIPPED");
    }
  // Dividing by the base row's values sets each index to 1 there. Chained series need this because
  // their chain starts at row 0, not at the base.
  const real Db = D[static_cast<std::size_t>(b)], Pb = Pa[static_cast<std::size_t>(b)],
             Lb = La[static_cast<std::size_t>(b)];
  for (std::int64_t t = 0; t < N; ++t) {
    const real dv = D[static_cast<std::size_t>(t)] / Db, pv = Pa[static_cast<std::size_t>(t)] / Pb,
               lv = La[static_cast<std::size_t>(t)] / Lb, fv = sqrt(pv * lv);
    const real v = V[static_cast<std::size_t>(t)];
    // The order must match the first eight option names. The last four are implicit quantity
    // measures: expenditure divided by each price index, so that price index times quantity gives
    // back v.
    const real row[8] = {dv, pv, lv, fv, v / dv, v / pv, v / lv, v / fv};
    const std::int64_t o = d.obs[static_cast<std::size_t>(t)];
    for (int m = 0; m < 8; ++m) put(slots[m], o, row[m]);
    if (list)
      print_line(std::string(" ").append(ed::I(o, 3)) + ed::F(dv, 7, 3) + ed::F(pv, 7, 3) +
                 ed::F(lv, 7, 3) + ed::F(fv, 7, 3) + ed::G(row[4], 12, 4) + ed::G(row[5], 12, 4) +
                 ed::G(row[6], 12, 4) + ed::G(row[7], 12, 4));
  }
}

// Outputs of SMOOTH: a named variable or nothing.
void smooth(index_run& d, const std::int32_t* slots) {
  const std::int64_t N = d.N;
  // Just the first column of the list is smoothed. It is copied because missing values are filled
  // in place further down.
  std::vector<real> x(d.x.begin(), d.x.begin() + N);
  const std::string nm = name_in(d.cols.front(), 8);
  const std::int32_t s_mave = slots[k_mave], s_samave = slots[k_samave], s_sfac = slots[k_sfac],
                     s_emave = slots[k_emave], s_trend = slots[k_trend];
  auto obs_of = [&](std::int64_t t) {
    return static_cast<std::int64_t>(d.obs[static_cast<std::size_t>(t)]);
  };
  // The filter is a separate path that returns before the moving-average options are looked at.
  if (sw(sw_of("HPFILTER"))) {
    const real lambda = ropt(re_of("LAMBDA"));
    const std::string n24 = name_in(d.cols.front(), 24);
    if (on(OCOM.OPUT))
      print_line(" HODRICK-PRESCOTT FILTER FOR " + n24 + " LAMBDA=" + ed::G(lambda, 13, 5));
    const std::vector<real> T = hp_trend(x, lambda);
    if (on(OCOM.OPUT)) print_line(" OBSERVATION " + n24 + "     TREND      STATIONARY");
    for (std::int64_t t = 0; t < N; ++t) {
      const real tr = T[static_cast<std::size_t>(t)], c = x[static_cast<std::size_t>(t)] - tr;
      // The trend goes to both MAVE and TREND, and the deviation from it to SAMAVE.
      put(s_mave, obs_of(t), tr);
      put(s_trend, obs_of(t), tr);
      put(s_samave, obs_of(t), c);
      if (on(OCOM.OPUT))
        print_line(std::string(" ").append(ed::I(obs_of(t), 10)) +
                   ed::G(x[static_cast<std::size_t>(t)], 13, 5) + ed::G(tr, 13, 5) +
                   ed::G(c, 13, 5));
    }
    return;
  }
  const std::int64_t nspan = iopt(in_of("NSPAN"));
  // NMA falls back to NSPAN and then to 1, and the smoothing weight falls back to 2 / (P + 1).
  // With NSPAN=4 alone, P = 4 and w = 0.4.
  const std::int64_t P = iopt(in_of("NMA")) != 0 ? iopt(in_of("NMA")) : (nspan != 0 ? nspan : 1);
  const std::int64_t S = nspan != 0 ? nspan : 1;
  const real w = ropt(re_of("WEIGHT")) != 0 ? ropt(re_of("WEIGHT")) : real(2) / real(P + 1);
  const bool central = sw(sw_of("CENTRAL")), additive = sw(sw_of("ADDITIVE"));
  // ADDITIVE forces the arithmetic mean: additive factors are differences that can be negative,
  // and the geometric mean needs their logs.
  const bool arith = sw(sw_of("ARITHMET")) || additive;
  const real xmiss = XLSCOM.XMISS;
  if (on(OCOM.OPUT)) {
    print_line(std::string(" ") + (central ? "CENTRAL " : "        ") +
               "MOVING AVERAGES - PERIODS=" + ed::I(P, 3) + " NSPAN=" + ed::I(S, 3) +
               " WEIGHT=" + ed::F(w, 6, 3));
    print_line(" OBSERVATION  " + nm + " MOVING-AVE   SEAS&IRREG  SA(" + nm + ") EXP-MOV-AVE");
  }
  if (w < 0 || w > 1) {
    report_error(" ...ERROR..SMOOTHING WEIGHT MUST BE BETWEEN 0 AND 1", 110001);
    return;
  }
  if (P >= N || P < 1) {
    report_error(" ...ERROR..NMA= MUST BE POSITIVE AND LESS THAN " + ed::I(N, 6), 110002);
    return;
  }
  // The seasonal sums and factors take NSPAN words each: a span (up to
  // 2147483647) beyond the free work array ends with the memory message.
  ADDCOM.NEED = ADDCOM.LASADD + 2 * S;
  // Tested before the vectors of length S are allocated, so a huge span ends in a message and not
  // in a failed allocation.
  if (ADDCOM.NEED > ADDCOM.MAXADD) {
    NOCORE();
    set_err(cmd_smooth * 1000 + err_memory);
    return;
  }
  // MA and R start as the missing code, so rows without a full window keep it. sums has one cell
  // per season, starting at zero.
  std::vector<real> MA(static_cast<std::size_t>(N), xmiss), R(static_cast<std::size_t>(N), xmiss),
      E(static_cast<std::size_t>(N)), sums(static_cast<std::size_t>(S));
  // Starting e at x[0] makes the first exponential average equal to the first observation, since
  // (1 - w) * e + w * e = e.
  real count = 0, e = x[0];
  std::int64_t missing = 0;
  // Half width of the centred window. P = 5 gives h = 2 and five full points. P = 4 also gives h =
  // 2, but its two end points get weight 0.5, so the weights still add up to 4.
  const std::int64_t h = central ? (P % 2 == 1 ? (P - 1) / 2 : P / 2) : 0;
  for (std::int64_t t = 0; t < N; ++t) {
    const real xt = x[static_cast<std::size_t>(t)];
    e = (1 - w) * e + w * xt;
    E[static_cast<std::size_t>(t)] = e;
    // Rows whose window would run off the series are left undefined. For N = 10 and P = 4, the
    // centred average exists for t = 2 to 7 and the trailing one from t = 3.
    bool defined = central ? (t >= h && t < N - h) : (t >= P - 1);
    if (defined) {
      real s = 0;
      auto add = [&](std::int64_t u, real wt) {
        if (u < 0 || u >= N) return;
        const real v = x[static_cast<std::size_t>(u)];
        if (v != xmiss) s += wt * v;
      };
      if (!central)
        for (std::int64_t u = t - P + 1; u <= t; ++u) add(u, 1);
      else if (P % 2 == 1)
        for (std::int64_t u = t - h; u <= t + h; ++u) add(u, 1);
      else {
        for (std::int64_t u = t - h + 1; u <= t + h - 1; ++u) add(u, 1);
        add(t - h, VK_R(0.5));
        add(t + h, VK_R(0.5));
      }
      MA[static_cast<std::size_t>(t)] = s / real(P);
      const real m = MA[static_cast<std::size_t>(t)];
      R[static_cast<std::size_t>(t)] = additive ? xt - m : xt / m;
      // Residuals are pooled by season. With S = 4, rows 0, 4, 8 add to cell 1 and rows 3, 7 to
      // cell 0.
      sums[static_cast<std::size_t>((t + 1) % S)] += R[static_cast<std::size_t>(t)];
      count += 1;
    }
    // A missing next value takes this moving average.
    if (t + 1 < N && x[static_cast<std::size_t>(t + 1)] == xmiss) {
      ++missing;
      // Written into x itself, so the next pass feeds the filled value to the exponential average
      // and later windows include it.
      x[static_cast<std::size_t>(t + 1)] = MA[static_cast<std::size_t>(t)];
      if (on(OCOM.OPUT))
        print_line(" ...NOTE..MISSING OBSERVATION" + ed::I(t + 2, 5) + " REPLACED WITH MOVING" +
                   "  AVERAGE=" + ed::G(MA[static_cast<std::size_t>(t)], 13, 5));
    }
  }
  if (missing > 0 && on(OCOM.OPUT))
    print_line(" NUMBER OF MISSING OBSERVATIONS =" + ed::I(missing, 10));
  // Seasonal factors, normalised by their arithmetic or geometric mean.
  std::vector<real> F(static_cast<std::size_t>(S));
  // Average number of residuals per season, used as the common divisor for the seasonal sums.
  // Sixteen defined rows with S = 4 give c = 4.
  const real c = count / real(S);
  real mean = 0;
  for (std::int64_t s = 0; s < S; ++s) {
    F[static_cast<std::size_t>(s)] = c != 0 ? sums[static_cast<std::size_t>(s)] / c : 0;
    mean += arith ? F[static_cast<std::size_t>(s)] : log(F[static_cast<std::size_t>(s)]);
  }
  mean /= real(S);
  if (!arith) mean = exp(mean);
  // Additive factors now sum to zero and ratio factors average 1. Factors 1.2 and 1.0 with the
  // arithmetic mean 1.1 become about 1.091 and 0.909.
  for (real& f : F) f = additive ? f - mean : f / mean;
  // F is indexed by t modulo S (0 standing for S): slot 0 holds season S.
  auto season_slot = [&](std::int64_t s1) { return static_cast<std::size_t>(s1 % S); };
  const std::string dashes = "  -------    ";
  for (std::int64_t t = 0; t < N; ++t) {
    const real xt = x[static_cast<std::size_t>(t)];
    const real f = F[season_slot(t + 1)];
    real sa = xmiss;
    // Takes the seasonal factor out of the series; a value that is still missing stays missing.
    if (xt != xmiss) sa = additive ? xt - f : xt / f;
    put(s_mave, obs_of(t), MA[static_cast<std::size_t>(t)]);
    put(s_samave, obs_of(t), sa);
    put(s_emave, obs_of(t), E[static_cast<std::size_t>(t)]);
    if (on(OCOM.OPUT)) {
      // R is set in the same branch as MA, so one test covers both columns.
      const bool gap = MA[static_cast<std::size_t>(t)] == xmiss;
      print_line(std::string(" ").append(ed::I(obs_of(t), 10)) + ed::G(xt, 13, 5) +
                 (gap ? dashes : ed::G(MA[static_cast<std::size_t>(t)], 13, 5)) +
                 (gap ? dashes : ed::G(R[static_cast<std::size_t>(t)], 13, 5)) + ed::G(sa, 13, 5) +
                 ed::G(E[static_cast<std::size_t>(t)], 13, 5));
    }
  }
  // Stored by season number 1 to S and not by observation, which is why INDEXC creates this
  // variable with NSPAN values.
  for (std::int64_t s = 1; s <= S; ++s) put(s_sfac, s, F[season_slot(s)]);
  if (on(OCOM.OPUT)) {
    print_line(std::string(" ").append(ed::I(S, 10)) + " SEASONAL FACTORS");
    for (std::int64_t s = 1; s <= S; ++s)
      print_line(std::string(" ").append(ed::I(s, 10)) + ed::G(F[season_slot(s)], 13, 5));
  }
}

}  // namespace

// Returns the z that minimises the squared deviations from x plus lambda times the squared second
// differences of z, by solving (I + lambda D'D) z = x. Storing just the bands keeps time and
// memory proportional to n. Fewer than three points have no second difference, so the series is
// its own trend.
std::vector<real> hp_trend(const std::vector<real>& x, real lambda) {
  const std::size_t n = x.size();
  if (n < 3) return x;
  // A = I + lambda D'D is symmetric pentadiagonal: diagonal a, first
  // off-diagonal b, second off-diagonal c. LDL' factorisation, then the two
  // triangular solves.
  std::vector<real> a(n), b(n, 0), c(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    // Squared coefficients of the second differences touching i: 1 where
    // i starts or ends one, 4 where it is the middle.
    real dd = 0;
    if (i + 2 < n) dd += 1;
    if (i >= 2) dd += 1;
    if (i >= 1 && i + 1 < n) dd += 4;
    // For n = 5 and lambda = 1 the diagonal comes out as 2, 6, 7, 6, 2.
    a[i] = 1 + lambda * dd;
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    real dd = 0;              // rows r with both i, i+1 in {r, r+1, r+2}
    if (i + 2 < n) dd += -2;  // r = i: coefficients 1 (i), -2 (i+1)
    if (i >= 1) dd += -2;     // r = i-1: -2 (i), 1 (i+1)
    // For n = 5 and lambda = 1 this gives -2, -4, -4, -2: the two end pairs share one second
    // difference, the inner pairs two.
    b[i] = lambda * dd;
  }
  // Points i and i + 2 meet in a single second difference, with coefficients 1 and 1.
  for (std::size_t i = 0; i + 2 < n; ++i) c[i] = lambda;
  // d holds the pivots. l1[i] and l2[i] are the multipliers in column i of L for rows i + 1 and i
  // + 2.
  std::vector<real> d(n), l1(n, 0), l2(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    real di = a[i];
    // The pivot is the diagonal less what the two preceding columns contribute; earlier columns do
    // not reach row i.
    if (i >= 1) di -= l1[i - 1] * l1[i - 1] * d[i - 1];
    if (i >= 2) di -= l2[i - 2] * l2[i - 2] * d[i - 2];
    d[i] = di;
    if (i + 1 < n) {
      real v = b[i];
      // Column i - 1 reaches both row i and row i + 1, so its product must come off. The second
      // off-diagonal needs no such correction, because no column before i reaches row i + 2.
      if (i >= 1) v -= l1[i - 1] * l2[i - 1] * d[i - 1];
      l1[i] = v / di;
    }
    if (i + 2 < n) l2[i] = c[i] / di;
  }
  std::vector<real> z(x);
  // Forward solve with L, ascending because each entry uses the two already solved before it.
  for (std::size_t i = 0; i < n; ++i) {
    if (i >= 1) z[i] -= l1[i - 1] * z[i - 1];
    if (i >= 2) z[i] -= l2[i - 2] * z[i - 2];
  }
  for (std::size_t i = 0; i < n; ++i) z[i] /= d[i];
  // Backward solve with L transposed, from the last entry to the first. Decrementing inside the
  // test lets the unsigned index visit 0 and then stop.
  for (std::size_t i = n; i-- > 0;) {
    if (i + 1 < n) z[i] -= l1[i] * z[i + 1];
    if (i + 2 < n) z[i] -= l2[i] * z[i + 2];
  }
  return z;
}

void INDEXC() {
  trace_if("INDEXC");
  const bool is_smooth = INPCOM.IKOD == cmd_smooth;
  int nf = SCNCOM.NF;
  if (nf < 1) return;
  ADDCOM.KTEST = 0;
  if (nf == 2) {
    report_error(" ...ERROR..YOU CANNOT CREATE AN INDEX FROM ONLY 1 GOOD", 54001);
    return;
  }
  opt::begin(index_options);
  // Defaults go in ahead of OPTION so that what the user writes can replace them.
  set_sw(sw_of("ALTERN"), true);
  set_sw(sw_of("DUMP"), on(OSCOM.ODMMP));
  set_sw(sw_of("LIST"), on(OCOM.OPUT));
  set_sw(sw_of("MAX"), on(OSCOM.OMXX));
  set_sw(sw_of("CENTRAL"), true);
  iopt(in_of("BEG")) = DATCOM.IBEG;
  iopt(in_of("END")) = DATCOM.IEND;
  iopt(in_of("BASEYEAR")) = DATCOM.IBEG;
  ropt(re_of("LAMBDA")) = 1600;
  if (SCNCOM.NOPS > 0) OPTION(index_options);
  if (on(OCOM.ODONT)) return;
  const std::int64_t beg = iopt(in_of("BEG")), end = iopt(in_of("END"));
  // A BASEYEAR of zero or less passes this test and is replaced by the first observation of the
  // sample in the final call.
  if (iopt(in_of("BASEYEAR")) > 0 && iopt(in_of("BASEYEAR")) < beg) {
    report_error(" ...ERROR..BASEPERIOD=" + ed::I(iopt(in_of("BASEYEAR")), 5) +
                     " AND IS LESS THAN BEG=" + ed::I(beg, 5),
                 54002);
    return;
  }
  if (sw(sw_of("MAX"))) set_sw(sw_of("LIST"), true);
  // The result is a 1-based position in the names row, hence k - 1 for the word.
  if (const int k = est::missing_name_option(n_names); k > 0) {
    report_error(" ...ERROR..IN RIGHT HAND SIDE OF OPTION.." + std::string(name_words[k - 1]),
                 54003);
    return;
  }
  // A scan-only run ends here, after the options are checked and before the sample is set or an
  // output variable is created.
  if (on(OSCOM.OSCAN)) return;
  // Sample and list.
  if (!est::expand_list_columns(nf)) return;
  std::vector<std::int32_t> refs, lags;
  for (int i = 1; i <= nf; ++i) {
    refs.push_back(VLIST(i));
    lags.push_back(VLAG(i));
  }
  LODCOM.MBEG = static_cast<std::int32_t>(std::max<std::int64_t>(beg, 1));
  LODCOM.MEND = static_cast<std::int32_t>(end);
  if (!est::check_sample(refs)) return;
  index_run d;
  d.cols = est::decode_list(refs.data(), lags.data(), nf);
  d.n = nf;
  // Going upward through the sample gives obs the ascending order that the base search and the
  // back() test in index_numbers depend on.
  for (std::int64_t t = LODCOM.MBEG; t <= LODCOM.MEND; ++t)
    if (!est::skipped_observation(t)) d.obs.push_back(static_cast<int>(t));
  d.N = static_cast<std::int64_t>(d.obs.size());
  LODCOM.NOB = static_cast<std::int32_t>(d.N);
  // Outputs: data variables over the sample, SFAC of NSPAN values.
  std::int32_t slots[n_names] = {};
  // Each command creates its own outputs: slots 0 to 7 for the indexes, 8 to 12 for smoothing. The
  // others stay 0, so put ignores them.
  const int first = is_smooth ? k_mave : 0, last = is_smooth ? n_names : k_mave;
  for (int k = first; k < last; ++k) {
    const std::string name(trimmed(text_of(OPTCOM.NOPT[k])));
    if (name.empty()) continue;
    // Results are stored at their observation number, so an output must reach up to MEND even when
    // the sample starts later. SFAC is indexed by season instead.
    const std::int64_t len =
        k == k_sfac ? std::max<std::int64_t>(iopt(in_of("NSPAN")), 1) : std::int64_t(LODCOM.MEND);
    std::int32_t ref = 0;
    OCOM.ONVAR = T_;
    NEWVAR(name, 1, vt_data, len, 1, ref);
    // One failed creation ends the command before data are loaded or results written.
    if (on(OCOM.ODONT) || ref <= 0) return;
    slots[k] = ref;
  }
  // Both workers read the first row or first observation without a test of their own, so an empty
  // sample must stop here.
  if (d.N < 1) return;
  est::data_matrix dm;
  if (!dm.LOADTT(d.cols, d.obs, 0)) return;
  d.x.resize(static_cast<std::size_t>(d.N * d.n));
  // data_matrix counts rows and columns from 1, index_run from 0.
  for (std::int64_t j = 0; j < d.n; ++j)
    for (std::int64_t t = 0; t < d.N; ++t) d.at(t, j) = dm.at(t + 1, j + 1);
  if (is_smooth)
    smooth(d, slots);
  else
    index_numbers(d, slots, iopt(in_of("BASEYEAR")) > 0 ? iopt(in_of("BASEYEAR")) : LODCOM.MBEG);
}

}  // namespace vk

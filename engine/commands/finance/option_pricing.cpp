// CALLOPTION and PUTOPTION: options on the stock prices of the sample,
// priced by a binomial tree (multiplicative with given up and down factors,
// additive in the log price with a volatility) or by the Black-Scholes
// formula, with the implied volatility backed out of observed prices.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/finance/command_data.hpp"
#include "engine/commands/finance/finance.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/session/lexical.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

using finance::fail;
using opt::iopt;
using opt::set_sw;
using opt::sw;

// The x words hold their slots, so every option keeps its fixed place.
constexpr option_table<16, 5, 5, 17> pricing_options{
    {{"MAX", "CONSTANT", "DUMP", "EQUALJUM", "xxx", "AMERICAN", "ASIAN", "BLACKSCH", "IMPVOL",
      "xxxx", "DN", "LIST", "xxxxx", "xxxxxx", "xxxxxxx", "xxxxxxxx"}},
    {{"BEG", "END", "IOPT3", "IOPT4", "IOPT5"}},
    {{"XOPT1", "XOPT2", "XOPT3", "XOPT4", "XOPT5"}},
    {{"MODEL", "TIME", "xxxxxxxx", "RISKFREE", "NUMTIME", "UPWARD", "DOWNWARD", "STRIKEPR",
      "DIVIDEND", "SIGMA", "OPTIONPR", "PREDICTP", "PREDICTV", "BARRIER", "xxxxxxx", "xxxxxx",
      "xxxxx"}}};
constexpr int s_max = pricing_options.switches.position("MAX"),
              s_constant = pricing_options.switches.position("CONSTANT"),
              s_dump = pricing_options.switches.position("DUMP"),
              s_equaljum = pricing_options.switches.position("EQUALJUM"),
              s_american = pricing_options.switches.position("AMERICAN"),
              s_blacksch = pricing_options.switches.position("BLACKSCH"),
              s_impvol = pricing_options.switches.position("IMPVOL");
constexpr int i_beg = pricing_options.integers.position("BEG"),
              i_end = pricing_options.integers.position("END");
constexpr int n_time = pricing_options.names.position("TIME"),
              n_riskfree = pricing_options.names.position("RISKFREE"),
              n_numtime = pricing_options.names.position("NUMTIME"),
              n_upward = pricing_options.names.position("UPWARD"),
              n_downward = pricing_options.names.position("DOWNWARD"),
              n_strikepr = pricing_options.names.position("STRIKEPR"),
              n_dividend = pricing_options.names.position("DIVIDEND"),
              n_sigma = pricing_options.names.position("SIGMA"),
              n_optionpr = pricing_options.names.position("OPTIONPR"),
              n_predictp = pricing_options.names.position("PREDICTP"),
              n_predictv = pricing_options.names.position("PREDICTV"),
              n_barrier = pricing_options.names.position("BARRIER");
// Added to the command number times 1000, so a refused AMERICAN in command 103 gives 103004. Code
// 1 is taken by right_hand_sides_given.
enum : int { e_incompatible = 2, e_type = 3, e_american = 4, e_impvol = 5 };

// Stands in the volatility column and output when no implied volatility was worked out for the
// row.
const real not_computed = VK_R(-99999.0);

// A pricing input: a data series or one number.
struct input {
  bool given = false;
  std::int32_t slot = 0;
  real value = 0;
  // A slot wins over the number. An option that was not given has neither, so it reads as 0 for
  // every t.
  real at(std::int64_t t) const { return slot > 0 ? finance::element_or_last(slot, t) : value; }
};

// One row's inputs. r is a fraction (the option's percentage over 100), while q and sigma are used
// as entered. u and d serve the multiplicative tree, sigma the additive tree and the formula, and
// H counts only when barrier is set.
struct contract {
  real S, X, T, r, q, sigma, u, d, H;
  int n;
  bool call, american, barrier;
};

real payoff(const contract& c, real s) {
  const real v = c.call ? s - c.X : c.X - s;
  return v > 0 ? v : VK_R(0.0);
}

struct bs_result {
  real price, d1;
};
bs_result black_scholes(const contract& c, real sigma) {
  const real vt = sigma * sqrt(c.T);
  const real fq = exp(-c.q * c.T), fr = exp(-c.r * c.T);
  // Written as a negation so that a NaN also takes this branch; it keeps the division by vt below
  // away from zero.
  if (!(vt > 0)) {
    // No volatility: the discounted forward payoff.
    const real v = c.call ? c.S * fq - c.X * fr : c.X * fr - c.S * fq;
    return {v > 0 ? v : VK_R(0.0), 0};
  }
  // With S = X = 100, r = 0.05, q = 0, T = 1 and sigma = 0.2, d1 = (0 + 0.07) / 0.2 = 0.35 and d2
  // = 0.15, which prices the call at about 10.45.
  const real d1 = (log(c.S / c.X) + (c.r - c.q + sigma * sigma / 2) * c.T) / vt;
  const real d2 = d1 - vt;
  const real p = c.call ? c.S * fq * CDFNOR(d1) - c.X * fr * CDFNOR(d2)
                        : c.X * fr * CDFNOR(-d2) - c.S * fq * CDFNOR(-d1);
  return {p, d1};
}

// Newton steps on the Black-Scholes price; false after 20 steps without
// convergence (sigma then holds the last value).
bool implied_volatility(const contract& c, real c0, real& sigma) {
  // Starting value from the log moneyness and the rate: S = X, r = 0.05 and T = 1 give sqrt(0.1),
  // about 0.316. fabs keeps the root real when S lies well below X.
  sigma = sqrt(fabs(2 * (log(c.S / c.X) + c.r * c.T) / c.T));
  const real pi = VK_R(3.14159265358979323846264338327950288);
  for (int it = 0; it < 20; ++it) {
    const bs_result b = black_scholes(c, sigma);
    const real vega = c.S * sqrt(c.T) * exp(-b.d1 * b.d1 / 2) / sqrt(2 * pi);
    const real diff = b.price - c0;
    sigma -= diff / vega;
    // diff belongs to the sigma before this step, so on success the caller gets a value already
    // moved once more.
    if (fabs(diff) < VK_R(1e-5)) return true;
  }
  return false;
}

// Binomial tree. Multiplicative: up and down factors u and d; additive: a
// log-price step dx from the volatility. Each step discounts by e^(-r dt);
// the dividend yield enters the drift only.
real binomial(const contract& c, bool additive, bool dump_steps) {
  const int n = c.n;
  const real dt = c.T / n;
  real pu, up, down;
  if (additive) {
    const real nu = c.r - c.q - c.sigma * c.sigma / 2;
    // dx makes one step's mean nu * dt and its variance sigma^2 * dt. With dt = 1, sigma = 0.2 and
    // nu = 0.03, dx = sqrt(0.04 + 0.0009), about 0.2022, and pu is about 0.574. Any sigma above 0
    // keeps pu between 0 and 1.
    const real dx = sqrt(c.sigma * c.sigma * dt + (nu * dt) * (nu * dt));
    pu = VK_R(0.5) + nu * dt / (2 * dx);
    up = exp(dx);
    down = exp(-dx);
    if (dump_steps)
      for (int i = 0; i < n; ++i)
        print_line(" DXU DXD " + format_real(dx, 'g', 10) + " " + format_real(-dx, 'g', 10));
  } else {
    up = c.u;
    down = c.d;
    // Chosen so that the mean growth of a step equals e^((r - q) dt). Factors 1.1 and 0.9 with a
    // growth of 1.05 give 0.15 / 0.2 = 0.75. The factors must differ, and pu is a probability only
    // if the growth lies between them.
    pu = (exp((c.r - c.q) * dt) - down) / (up - down);
  }
  const real pd = 1 - pu;
  const real disc = exp(-c.r * dt);
  // j counts the up moves among level steps. Their order does not matter, so a level has just
  // level + 1 distinct prices.
  auto price_at = [&](int level, int j) {
    return c.S * pow(up, real(j)) * pow(down, real(level - j));
  };
  std::vector<real> v(static_cast<std::size_t>(n) + 1);
  for (int j = 0; j <= n; ++j) {
    const real st = price_at(n, j);
    // The option is worth nothing at expiry when the price is at or below the barrier: H = 90
    // wipes out a final price of 90 as well as 85.
    v[j] = c.barrier && c.H >= st ? VK_R(0.0) : payoff(c, st);
  }
  // Works back from expiry in one array. j must rise: v[j] is overwritten from v[j] and v[j + 1],
  // and v[j + 1] still has to hold the later level's value.
  for (int level = n - 1; level >= 0; --level)
    for (int j = 0; j <= level; ++j) {
      real val = disc * (pu * v[j + 1] + pd * v[j]);
      if (c.american) {
        const real s = price_at(level, j);
        // Early exercise needs no floor at 0, since a negative exercise value loses to a
        // continuation that is not negative. The barrier test comes after it, so a knocked-out
        // node stays at 0 even where exercise would pay.
        val = std::max(val, c.call ? s - c.X : c.X - s);
        if (c.barrier && c.H >= s) val = 0;
      }
      v[j] = val;
    }
  return v[0];
}

// Clears fields that number editing filled with stars because the value was too wide. not_computed
// needs ten characters with three decimals and its column has eight, so it shows as blank.
std::string blanks_for_stars(std::string s) {
  std::replace(s.begin(), s.end(), '*', ' ');
  return s;
}

}  // namespace

// Runs in stages that each stop the command on failure: options and their consistency, output
// variables, pricing inputs, the stock prices, then one contract built, priced, printed and stored
// per row.
void FINCON() {
  trace_if("FINCON");
  const int cmd = INPCOM.IKOD;
  const bool call = cmd != cmd_putoptio;
  INPCOM.LKOD = cmd;
  opt::begin(pricing_options);
  // Defaults go in after the option record is started and before OPTION reads the command, so that
  // what the user writes overrides them.
  set_sw(s_constant, true);
  set_sw(s_dump, on(OSCOM.ODMMP));
  iopt(i_beg) = DATCOM.IBEG;
  iopt(i_end) = DATCOM.IEND;
  if (SCNCOM.NOPS > 0) {
    OPTION(pricing_options);
    if (on(OCOM.ODONT)) return;
  }
  if (!finance::right_hand_sides_given(pricing_options.names.words.data(), cmd)) return;
  auto given = [](int k) { return !finance::name_option(k).empty(); };
  const bool impvol = sw(s_impvol);
  // IMPVOL needs observed prices in OPTIONPR. Besides that, the command needs SIGMA, or both
  // UPWARD and DOWNWARD, or IMPVOL without NUMTIME; one factor alone is not enough.
  if ((impvol && !given(n_optionpr)) || !(given(n_sigma) || (impvol && !given(n_numtime)) ||
                                          (given(n_upward) && given(n_downward)))) {
    fail(" ...ERROR..INCOMPATIBLE OPTIONS", cmd * 1000 + e_incompatible);
    return;
  }
  // The formula prices European options only.
  if (sw(s_blacksch) && sw(s_american)) {
    fail(" ...NOTE..BLACK-SCHOLES PRICES EUROPEAN OPTIONS ONLY; AMERICAN IS REFUSED",
         cmd * 1000 + e_american);
    return;
  }
  OLSCOM(oc_max) = lg(sw(s_max));
  OLSCOM(oc_dump) = lg(sw(s_dump));
  // A scan ends here with only the options checked, before any output variable is created or data
  // loaded.
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) return;

  const std::int64_t beg = std::max<std::int32_t>(1, iopt(i_beg));
  const std::int64_t end = iopt(i_end);
  // Outputs.
  std::int32_t out_price = 0, out_vol = 0;
  for (auto [k, slot] : {std::pair{n_predictp, &out_price}, std::pair{n_predictv, &out_vol}}) {
    if (!given(k)) continue;
    std::int32_t ref = 0;
    OCOM.ONVAR = T_;
    NEWVAR(finance::name_option(k), 1, vt_data, end, 1, ref);
    if (ref <= 0 || on(OCOM.ODONT) || data_store::type_of(ref) != vt_data) {
      fail(" ...ERROR..VARIABLE WRONG TYPE OR SIZE.." +
               std::string(pricing_options.names.words[std::size_t(k - 1)]),
           cmd * 1000 + e_type);
      return;
    }
    *slot = ref;
  }
  // Pricing inputs: a series named by a word starting with a letter, or a number.
  input in[pricing_options.n_name + 1];
  // Entries of in are indexed by option position, which counts from 1, hence the extra element in
  // the array.
  for (int k : {n_time, n_riskfree, n_numtime, n_upward, n_downward, n_barrier, n_strikepr,
                n_dividend, n_sigma, n_optionpr}) {
    const std::string text = finance::name_option(k);
    input& v = in[k];
    v.given = !text.empty();
    if (!v.given) continue;
    const std::string word(pricing_options.names.words[std::size_t(k - 1)]);
    if (NAMCHK(text[0]) == 1) {
      v.slot = finance::data_variable(text);
      if (v.slot <= 0) {
        fail(" ...ERROR..VARIABLE WRONG TYPE OR SIZE.." + word, cmd * 1000 + e_type);
        return;
      }
    } else {
      std::size_t used = 0;
      // The number must use up the whole text, so trailing characters are refused rather than
      // dropped.
      if (!parse_real(text, v.value, &used) || used != text.size()) {
        fail(" ...ERROR..NOT A NUMBER IN OPTION.." + word, cmd * 1000 + e_type);
        return;
      }
    }
  }
  finance::list_data data;
  if (!finance::load_list(beg, end, {}, data)) return;
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;

  // SIGMA decides the tree: when it is given along with UPWARD and DOWNWARD, the additive tree is
  // used and the two factors are only printed.
  const bool bs = sw(s_blacksch), american = sw(s_american), additive = in[n_sigma].given;
  const std::string kind = call ? "CALL" : "PUT ";
  if (on(OCOM.OPUT)) {
    if (bs) {
      print_line(" BLACK-SCHOLES MODEL-" + std::string(american ? "AMERICAN" : "EUROPEAN") + " " +
                 kind + "    ");
    } else {
      std::string tail = in[n_barrier].given ? "DOWNANDOUT" : sw(s_equaljum) ? "EQUAL JUMP" : "";
      tail.resize(16, ' ');
      print_line(std::string(" ") + (additive ? "GENERAL ADDITIVE" : "  MULTIPLICATIVE") +
                 " BINOMIAL TREE OF " + (american ? "AMERICAN" : "EUROPEAN") + " " + kind + " " +
                 tail);
    }
    print_line("  OBS TIME STOCK  STRIKE RATE  N  UP  DOWN   DIV   SIG    " + kind +
               "  IMPVOL   P" + kind);
  }
  if (data.m < 1 || data.n < 1) return;
  // t counts the loaded rows from 1 and also picks the element of each input series and of the
  // outputs. The first column of the list is the stock price.
  for (std::int64_t t = 1; t <= data.n; ++t) {
    contract c{};
    c.S = data.at(t - 1, 0);
    c.T = in[n_time].at(t);
    const real rate = in[n_riskfree].at(t);
    c.r = rate / 100;
    // Without STRIKEPR the option is struck at the row's own stock price.
    c.X = in[n_strikepr].given ? in[n_strikepr].at(t) : c.S;
    c.q = in[n_dividend].at(t);
    c.sigma = in[n_sigma].at(t);
    c.u = in[n_upward].at(t);
    c.d = in[n_downward].at(t);
    c.H = in[n_barrier].at(t);
    c.barrier = in[n_barrier].given;
    c.call = call;
    c.american = american;
    // The cap is applied before the conversion to int, so a huge NUMTIME cannot overflow it.
    // Fractions are cut: 12.7 gives 12 steps, and 250 gives 100.
    const real steps = std::min(in[n_numtime].at(t), VK_R(100.0));
    c.n = static_cast<int>(steps);
    const real c0 = in[n_optionpr].at(t);
    real price, vol = not_computed;
    if (bs) {
      price = black_scholes(c, c.sigma).price;
      // A failure here sets the error code but does not end the loop; the row is still printed and
      // stored with the last sigma reached.
      if (impvol && in[n_optionpr].given && !implied_volatility(c, c0, vol)) {
        print_line(" ...ERROR..IMPVOL FAILED");
        set_err(cmd * 1000 + e_impvol);
      }
    } else {
      // A tree needs at least one step.
      if (c.n < 1) c.n = 1;
      price = binomial(c, additive,
                       additive && !american && !sw(s_equaljum) && sw(s_dump) && on(OCOM.OPUT));
    }
    if (on(OCOM.OPUT))
      print_line(blanks_for_stars(std::string(" ").append(ed::I(t, 4)) + ed::F(c.T, 5, 2) +
                                  ed::F(c.S, 7, 2) + ed::F(c.X, 7, 2) + ed::F(rate, 6, 2) +
                                  ed::I(c.n, 3) + ed::F(c.u, 5, 2) + ed::F(c.d, 5, 2) +
                                  ed::F(c.q, 6, 2) + ed::F(c.sigma, 6, 2) + ed::F(c0, 8, 3) +
                                  ed::F(vol, 8, 3) + ed::F(price, 8, 3)));
    // The outputs were requested with end as their length, so t is checked against it before
    // storing.
    if (out_price > 0 && t <= end) data_store::set(out_price, t, price);
    if (out_vol > 0 && t <= end) data_store::set(out_vol, t, vol);
  }
}

}  // namespace vk

/*
 * Turns finished per-variable results into the further statistics, printing them and storing those
 * that were given a slot. run_table_tests needs only the summaries of each entry (size, mean,
 * variance) for the sample size table, the analysis of variance and Bartlett's test. run_further
 * goes back to the observations: it uses columns loaded by the caller or collects the rows common
 * to all entries, then forms one packed cross-product matrix from which the correlations,
 * covariances and raw products follow in a fixed order. Ranks come last and feed both the Spearman
 * matrix and, when asked for, the stem-and-leaf plots. Global switches decide part of the printing
 * and which observations are skipped.
 */
#include "engine/commands/stats/stats_stages.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/core/whole_part.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/least_squares_core.hpp"
#include "engine/files/order_statistics.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"

namespace vk::stats {
namespace {

// Place of element (i, j) of a symmetric matrix kept as one triangle, with i and j from 1 and i <=
// j. The cross-product loop relies on the elements 1..j of column j being adjacent.
inline std::size_t pk(std::int64_t i, std::int64_t j) {
  return static_cast<std::size_t>(packed_at64(i, j));
}

// Two-sided p-value of an F statistic: twice the smaller tail, at most 1.
real f_two_sided(real f, real a, real b) {
  // An upper tail of 0.98 leaves 0.02 below f, so the result is 0.04.
  const real up = FPROB(f, a, b);
  return std::min<real>(1, 2 * std::min<real>(up, 1 - up));
}

// Two sizes are printed per margin, the first for a proportion and the last for the variable's own
// mean, both corrected for a finite population. A population below 1 counts as not given and is
// taken as 1000000.
void sample_size(const std::vector<entry_result>& e, const table_tests& t) {
  const real npop = t.npop < 1 ? real(1000000) : real(t.npop);
  print_line(" SAMPLE SIZE ESTIMATION: NP=" + ed::I(static_cast<std::int64_t>(npop), 10));
  print_line(" VARIABLE   ERROR MARGIN(+-)  N(W REPL)     N(WO REPL)");
  for (const entry_result& x : e) {
    if (!x.has_scratch) continue;
    for (int j = 1; j <= 10; ++j) {
      // e = j/100; 0.9604/e^2 written as 9604/j^2 so that whole sample sizes
      // come out whole in every precision.
      const real m = real(j) / 100, m2 = real(j * j) / 10000;
      // For j = 5 this is 9604/25 = 384.16, printed as 384. With a population of 1000 the next
      // line gives 384.16/1.38416 = 277.5, cut to 277.
      const real np = real(9604) / real(j * j);
      const auto nq = static_cast<std::int64_t>(np / (np / npop + 1));
      // The squared standard error times the number of observations gives back the variance of a
      // single observation.
      const real sigma2 = real(t.nobs) * x.se2;
      // The margin for a mean is relative to the mean itself, so a zero mean has no coefficient of
      // variation; 0 is used and the size prints as 0.
      const real cv = x.mean != 0 ? sqrt(sigma2) / x.mean : 0;
      const real mc = VK_R(3.8416) * cv * cv;
      // The same correction as for np, with the uncorrected size mc/m2 multiplied through by m2.
      const auto nm = static_cast<std::int64_t>(mc / (m2 + mc / npop));
      print_line(" " + x.name + ed::F(m, 10, 5) + ed::I(static_cast<std::int64_t>(np), 10) +
                 ed::I(nq, 10) + ed::I(nm, 10) + ed::G(x.mean, 13, 5) + ed::G(sigma2, 13, 5));
    }
  }
}

}  // namespace

// Weighted mean of x - shift, summed with a running compensation so that long columns keep their
// low digits. The result is still less the shift, which the caller must add back. A null w means
// unit weights, and a total weight that is not positive gives 0.
real shifted_mean(const real* x, const real* w, std::int64_t n, real shift) {
  real s = 0, c = 0, W = 0, cw = 0;
  auto add = [](real& sum, real& comp, real v) {
    const real t = sum + v;
    // Recovers what the addition rounded away, taking the larger operand first because only then
    // is the difference exact. In double precision 1e16 + 1 stays 1e16, and the lost 1 goes into
    // comp.
    comp += vk::fabs(sum) >= vk::fabs(v) ? (sum - t) + v : (v - t) + sum;
    sum = t;
  };
  for (std::int64_t i = 0; i < n; ++i) {
    const real wi = w ? w[i] : 1;
    add(s, c, wi * (x[i] - shift));
    add(W, cw, wi);
  }
  // The compensation has to join the total before the test and the division; s gets its own in the
  // quotient.
  W += cw;
  return W > 0 ? (s + c) / W : 0;
}

// Works on means less the common shift, which cancels in every deviation, so data with a large
// level lose no digits in the sums of squares. The shift returns only in the overall mean M. At
// least one entry with a positive ne is needed, since T divides.
anova_table anova_of(const std::vector<entry_result>& e, const table_tests& t) {
  anova_table a;
  a.k = static_cast<real>(e.size());
  // Overall mean (less the shift), then the between-group sum of squares
  // from the deviations of the group means.
  real G = 0;
  for (const entry_result& x : e) {
    a.T += x.ne;
    G += x.ne * x.dmean;
    // A variance times its own divisor d restores the sum of squares within that entry.
    a.SW += x.var * x.d;
  }
  const real dM = G / a.T;
  a.M = t.shift + dM;
  // Two groups of 3 with shifted means 1 and 3 have dM = 2, so SSB = 3 + 3 = 6.
  for (const entry_result& x : e) a.SSB += x.ne * (x.dmean - dM) * (x.dmean - dM);
  a.SST = a.SW + a.SSB;
  const auto nb = static_cast<std::int64_t>(t.blocks.size());
  // Blocks are usable only when the design is complete: 3 entries over 10 blocks need T = 30, and
  // one missing value, T = 29, rules the two-way table out.
  a.two_way = nb >= 2 && static_cast<std::int64_t>(e.size()) * nb == static_cast<std::int64_t>(a.T);
  if (!a.two_way) return a;
  // Each block value is a total over the k entries, so b / k is the block mean, on the same
  // shifted scale as dM.
  for (real b : t.blocks) a.SSK += (b / a.k - dM) * (b / a.k - dM);
  a.SSK *= a.k;
  a.dfk = real(nb - 1);
  // Equals (k - 1)(nb - 1) for a complete design: with 3 entries and 10 blocks, 29 - 2 - 9 = 18.
  a.dfe = (a.T - 1) - (a.k - 1) - a.dfk;
  // The error sum is the within sum less the block sum; a difference
  // within their rounding (about T epsilon of the within sum) is exactly
  // additive data, and the error sum is 0.
  a.SSE = a.SW - a.SSK;
  // The test also catches a remainder that rounding made negative, so the callers only need to ask
  // whether the mean square is above 0.
  if (a.SSE <= 16 * a.T * machine().epsilon * a.SW) a.SSE = 0;
  return a;
}

namespace {

// Prints the two-sample tests when there are exactly two entries and output is on, then the
// one-way table, then the two-way table if anova_of found a complete design.
void anova(const std::vector<entry_result>& e, const table_tests& t) {
  const auto k = static_cast<real>(e.size());
  real T = 0;
  for (const entry_result& x : e) T += x.ne;
  if (e.size() == 2 && on(OCOM.OPUT)) {
    const entry_result &a = e[0], &b = e[1];
    // D is the second mean less the first, and both t statistics use -D, so a positive t means
    // that the first mean is larger.
    const real D = b.dmean - a.dmean, P = a.ne * b.ne;
    const real v1 = a.var / a.ne, v2 = b.var / b.ne, V = v1 + v2;
    // V2 is the denominator of the Welch-Satterthwaite degrees of freedom, V * V / V2, used when
    // the variances are not assumed equal. SP is the pooled sum of squares for the equal-variance
    // test.
    const real V2 = v1 * v1 / a.d + v2 * v2 / b.d, SP = a.d * a.var + b.d * b.var;
    // With both variances zero neither t statistic has a denominator, so the whole block is left
    // out.
    if (V > 0) {
      const real df = T - 2;
      // T / P equals 1/n1 + 1/n2: for sizes 4 and 6, 10/24 = 1/4 + 1/6.
      const real teq = -D / sqrt((SP / df) * T / P);
      // The square of a t with df degrees of freedom is an F with 1 and df, so the upper tail of F
      // is the two-sided p-value of t.
      const real peq = FPROB(teq * teq, 1, df);
      const real tap = -D / sqrt(V), dfa = V * V / V2;
      const real pap = FPROB(tap * tap, 1, dfa);
      const real R = a.var != 0 ? b.var / a.var : 0;
      real F = 0, num = 0, den = 0;
      // The larger variance goes on top, and the degrees of freedom must change places with it.
      // Variances 8 and 2 give R = 0.25 and F = 4 with the first sample's degrees on top; 2 and 8
      // give F = 4 with the second's. A zero variance on either side leaves F at 0 instead of
      // dividing by it.
      if (R <= 1) {
        F = R > 0 ? 1 / R : 0;
        num = df - b.d;
        den = b.d;
      } else {
        F = R;
        num = b.d;
        den = df - b.d;
      }
      const real pf = f_two_sided(F, num, den);
      // Degrees of freedom as whole numbers: those that are no number (an
      // overflowing variance gives inf/inf) print as 0.
      auto tr = [](real v) { return whole_part(v); };
      print_line("");
      print_line("   DIFFERENCE BETWEEN TWO SAMPLES TESTS:    STATISTIC          D.F.     P-VALUE");
      print_line(" APPROXIMATE    T-TEST OF EQUAL MEANS:" + ed::G(tap, 18, 5) + ed::I(tr(dfa), 13) +
                 ed::F(pap, 10, 4));
      print_line(" EQUAL VARIANCE T-TEST OF EQUAL MEANS:" + ed::G(teq, 18, 5) + ed::I(tr(df), 13) +
                 ed::F(peq, 10, 4));
      print_line(" F-TEST OF EQUAL VARIANCES:           " + ed::G(F, 18, 5) + ed::I(tr(num), 6) +
                 " " + ed::I(tr(den), 6) + ed::F(pf, 10, 4));
    }
  }
  const anova_table a = anova_of(e, t);
  const real M = a.M, SSB = a.SSB, SST = a.SST, SW = a.SW;
  const real MSB = SSB / (k - 1), MSW = SW / (T - k), MST = SST / (T - 1);
  // An F over a zero within or error sum of squares is no number: its
  // columns stay blank and a note says why.
  auto f_and_p = [](real f, real df1, real df2, real ms_err) {
    // The 25 blanks match the widths 18 and 7 of the two numbers they replace.
    if (!(ms_err > 0)) return std::string(25, ' ');
    return ed::G(f, 18, 5) + ed::F(FPROB(f, df1, df2), 7, 4);
  };
  const real F = MSW > 0 ? MSB / MSW : 0;
  print_line("");
  print_line(std::string(17, ' ') + "ANALYSIS OF VARIANCE - OVERALL MEAN=" + ed::G(M, 18, 5));
  print_line(std::string(23, ' ') + "SS" + std::string(9, ' ') + "DF" + std::string(13, ' ') +
             "MS" + std::string(17, ' ') + "F    P-VALUE");
  print_line(" BETWEEN   " + ed::G(SSB, 18, 5) + ed::F(k - 1, 8, 0) + ed::G(MSB, 18, 5) +
             f_and_p(F, k - 1, T - k, MSW));
  print_line(" WITHIN     " + ed::G(SW, 17, 5) + ed::F(T - k, 8, 0) + ed::G(MSW, 18, 5));
  print_line(" TOTAL" + ed::G(SST, 23, 5) + ed::F(T - 1, 8, 0) + ed::G(MST, 18, 5));
  if (!(MSW > 0)) print_line(" ...NOTE..THE WITHIN SUM OF SQUARES IS ZERO: NO F TEST");
  // Two-way table when every entry used every observation.
  if (!a.two_way) return;
  const real SSK = a.SSK, SSE = a.SSE, dfk = a.dfk, dfe = a.dfe;
  // The same between mean square is now tested against the error left after the blocks are
  // removed, not against the whole within sum.
  const real MSE = SSE / dfe, MSK = SSK / dfk;
  const real Fg = MSE > 0 ? MSB / MSE : 0, Fk = MSE > 0 ? MSK / MSE : 0;
  print_line("");
  print_line(std::string(12, ' ') +
             "TWO-WAY ANALYSIS OF VARIANCE - OVERALL MEAN=" + ed::G(M, 18, 5));
  print_line(std::string(23, ' ') + "SS" + std::string(9, ' ') + "DF" + std::string(13, ' ') +
             "MS" + std::string(17, ' ') + "F    P-VALUE");
  print_line(" GROUPS    " + ed::G(SSB, 18, 5) + ed::F(k - 1, 8, 0) + ed::G(MSB, 18, 5) +
             f_and_p(Fg, k - 1, dfe, MSE));
  print_line(" BLOCKS     " + ed::G(SSK, 17, 5) + ed::F(dfk, 8, 0) + ed::G(MSK, 18, 5) +
             f_and_p(Fk, dfk, dfe, MSE));
  print_line(" ERROR" + ed::G(SSE, 23, 5) + ed::F(dfe, 8, 0) + ed::G(MSE, 18, 5));
  print_line(" TOTAL" + ed::G(SST, 23, 5) + ed::F(T - 1, 8, 0) + ed::G(MST, 18, 5));
  if (!(MSE > 0)) print_line(" ...NOTE..THE ERROR SUM OF SQUARES IS ZERO: NO F TEST");
}

// Compares the log of the pooled variance with the logs of the separate ones, weighted by degrees
// of freedom. Entries with no positive variance are left out of every sum, because their log does
// not exist, and so b counts only those used.
void bartlett(const std::vector<entry_result>& e, const table_tests& t) {
  real b = 0, Fd = 0, F1 = 0, F4 = 0, L = 0, SB = 0;
  for (const entry_result& x : e) {
    if (x.var <= 0) continue;
    b += 1;
    Fd += x.d;
    F1 += 1 / x.d;
    F4 += x.d * x.var * x.var;
    L += x.d * log(x.var);
    SB += x.d * x.var;
  }
  // At least two usable variances are needed: one alone has nothing to be compared with and would
  // make 3b - 3 zero below.
  if (b == 0 || b == 1 || SB == 0 || Fd == 0) return;
  const real s2p = SB / Fd, A = Fd * log(s2p) - L;
  // Bartlett's correction, which brings the statistic nearer to chi-square. Two groups with 10
  // degrees each give 1 + (0.2 - 0.05)/3 = 1.05.
  const real C = 1 + (F1 - 1 / Fd) / (3 * b - 3);
  if (t.dump || on(OSCOM.ODMMP))
    print_line(" BARS BARL BARF BAR1F QTEST" + ed::G(A, 13, 5) + ed::G(C, 13, 5) +
               ed::G(Fd, 13, 5) + ed::G(F1, 13, 5) + ed::G((Fd / b) * F4 / (SB * SB), 13, 5));
  if (C == 0) return;
  real cdf = 0;
  const real p = PCHI(A / C, b - 1, cdf);
  print_line("");
  print_line("  BARTLETTS HOMOGENEITY OF VARIANCE TEST = " + ed::G(A / C, 14, 5) +
             "   P-VALUE=" + ed::F(p, 9, 5));
  print_line("     APPROXIMATELY CHI-SQUARE WITH " + ed::I(static_cast<std::int64_t>(b - 1), 4) +
             " DEGREES OF FREEDOM");
}

// Free-format number: an integer as it stands, else with its decimals.
std::string free_num(real x) {
  // The size limit keeps the conversion to a 64-bit integer in range. One decimal is enough for
  // averaged ranks, which end in .0 or .5: 3 prints as 3 and 2.5 as 2.5.
  if (x == floor(x) && fabs(x) < VK_R(1e15)) return std::to_string(static_cast<std::int64_t>(x));
  std::string s = ed::F(x, 20, 1);
  return s.substr(s.find_first_not_of(' '));
}

// X holds k columns of N values, one after the other. The sign test pairs the rows of two columns,
// while the rank tests pool all columns and treat them as independent groups.
void nonparametric(const real* X, std::int64_t N, std::int64_t k) {
  const real xmiss = XLSCOM.XMISS;
  if (k == 2) {
    std::int64_t P = 0, Z = 0, M = 0;
    for (std::int64_t t = 0; t < N; ++t) {
      const real d = X[static_cast<std::size_t>(t)] - X[static_cast<std::size_t>(N + t)];
      if (d > 0)
        ++P;
      else if (d < 0)
        ++M;
      else
        ++Z;
    }
    // Binomial on the non-zero differences: at most P positives of P + M.
    const std::int64_t nz = P + M;
    // The upper tail includes P itself, hence P - 1. With 2 positives and 8 negatives, lower is
    // 56/1024 = 0.0547 and upper 0.989, so the two-sided value is 0.109. With no non-zero
    // difference all three are 1.
    const real lower = binomial_half_cdf(P, nz), upper = 1 - binomial_half_cdf(P - 1, nz);
    const real two = std::min<real>(1, 2 * std::min(lower, upper));
    print_line(" NONPARAMETRIC SIGN TEST:");
    print_line("  DIFFERENCES: NEGATIVE=" + ed::I(M, 5) + " ZERO=" + ed::I(Z, 5) +
               " POSITIVE=" + ed::I(P, 5));
    print_line("  ONE-SIDED PVALUE=" + ed::F(lower, 8, 5) +
               " TWO-SIDED PVALUE=" + ed::F(two, 8, 5));
  }
  // Pooled ranks, ties averaged.
  const std::int64_t nk = N * k;
  // Two columns of nk rows: the value, and its place in X counted from 1. The sort moves them
  // together, so that each rank can be written back to where its value came from.
  std::vector<real> pool(static_cast<std::size_t>(2 * nk));
  for (std::int64_t i = 0; i < nk; ++i) {
    pool[static_cast<std::size_t>(i)] = X[static_cast<std::size_t>(i)];
    pool[static_cast<std::size_t>(nk + i)] = real(i + 1);
  }
  shell_sort_rows(pool.data(), nk, nk, 1, 2, 1);
  std::vector<real> rank(static_cast<std::size_t>(nk));
  std::int64_t m = 0, run = 0;
  for (std::int64_t i = 1; i <= nk; ++i) {
    const real v = pool[static_cast<std::size_t>(i - 1)];
    if (v == xmiss) ++m;
    if (i > 1 && v == pool[static_cast<std::size_t>(i - 2)])
      ++run;
    else
      run = 1;
    // The mean of the positions i - run + 1 to i. For a run of 3 ending at position 5 it is (10 -
    // 3 + 1)/2 = 4.
    const real r = real(2 * i - run + 1) / 2;
    // A run is seen to be longer only as it grows, so each new tie rewrites the rank of the whole
    // run so far; the last rewrite leaves the right average.
    for (std::int64_t j = i - run + 1; j <= i; ++j)
      rank[static_cast<std::size_t>(pool[static_cast<std::size_t>(nk + j - 1)] - 1)] = r;
    print_line(" ONE " + std::to_string(i) + " " + free_num(r) + " " +
               free_num(pool[static_cast<std::size_t>(nk + i - 1)]));
  }
  std::vector<real> R(static_cast<std::size_t>(k)), n(static_cast<std::size_t>(k));
  for (std::int64_t j = 0; j < k; ++j) {
    for (std::int64_t t = 0; t < N; ++t) {
      const std::int64_t place = j * N + t;
      // The m missing codes were ranked too. Taking m off makes the data ranks start at 1 and
      // brings the codes to 0 or below, where the test on r drops them. This needs a missing code
      // that sorts below every data value.
      const real r = rank[static_cast<std::size_t>(place)] - real(m);
      print_line(std::string(" ").append(std::to_string(j + 1)) + " " + std::to_string(t + 1) +
                 " " + free_num(r) + " " + std::to_string(place + 1));
      if (r > 0) {
        n[static_cast<std::size_t>(j)] += 1;
        R[static_cast<std::size_t>(j)] += r;
      }
    }
    print_line(" " + std::to_string(j + 1) +
               "  RANKSUM= " + free_num(R[static_cast<std::size_t>(j)]));
  }
  if (k == 2) {
    // With 3 values in each column and the first holding ranks 1 to 3, U = 9 + 6 - 6 = 9, the
    // largest possible.
    const real U = n[1] * n[0] + n[0] * (n[0] + 1) / 2 - R[0];
    print_line(" MANN-WHITNEY TEST U=" + ed::G(U, 13, 5) + " N1=" + ed::F(n[0], 6, 0) +
               " N2=" + ed::F(n[1], 6, 0));
  }
  const real Nn = real(nk - m);
  real s = 0;
  for (std::int64_t j = 0; j < k; ++j)
    if (n[static_cast<std::size_t>(j)] > 0)
      s += R[static_cast<std::size_t>(j)] * R[static_cast<std::size_t>(j)] /
           n[static_cast<std::size_t>(j)];
  // No correction for ties is made. Rank sums 6 and 15 from two columns of 3 give s = 87 and H =
  // 24.857 - 21 = 3.857.
  const real H = 12 / (Nn * (Nn + 1)) * s - 3 * (Nn + 1);
  real cdf = 0;
  // Rounding can bring H just below 0 when the groups agree, and chi-square has no such values.
  const real p = PCHI(std::max<real>(H, 0), real(k - 1), cdf);
  print_line(" KRUSKAL-WALLIS TEST:" + ed::G(H, 13, 5) + " IS CHI-SQUARE WITH " + ed::I(k - 1, 5) +
             " D.F. P-VALUE=" + ed::F(p, 7, 4));
}

void store_packed(std::int32_t slot, const std::vector<real>& a) {
  // A slot of 0 or less means that the result was not asked to be stored, so callers need no test
  // of their own.
  if (slot <= 0) return;
  for (std::size_t i = 0; i < a.size(); ++i)
    data_store::set(slot, static_cast<std::int64_t>(i + 1), a[i]);
}

}  // namespace

// Stems and leaves are whole numbers of the values' size in the unit of the
// largest value, taken by whole_part: a negative value of greater size, or a
// leaf unit beyond 10^18, would overflow them.

std::vector<std::string> stem_and_leaf(const std::vector<real>& x, std::int64_t digits,
                                       const std::string& name, bool print, bool dump) {
  // x must be in ascending order: the last value sets the scale, and equal stems have to be
  // neighbours to share a line.
  std::vector<std::string> out;
  const auto N = static_cast<std::int64_t>(x.size());
  if (N == 0) return out;
  std::int64_t k = 0;
  real p = 1;
  // Finds the smallest power of ten above the size of the last value; the limit on k ends the loop
  // for a value that is infinite or no number.
  while (k < 9998 && !(fabs(x.back()) < p)) {
    ++k;
    p *= 10;
  }
  // The stem counts units of 10^u and the leaf is the next digit. For a largest value of 347 with
  // one stem digit, k = 3 and u = 2, so 347 has stem 3 and leaf 4; with two digits it has stem 34
  // and leaf 7.
  const std::int64_t u = k - digits;
  // 10^e by products; past the largest real it stays infinite, so the
  // product ends there (STEMPLOT up to 2147483647 digits).
  auto pow10 = [](std::int64_t e) {
    real v = 1;
    for (std::int64_t i = 0; i < e && vk::isfinite(v); ++i) v *= 10;
    return v;
  };
  if (print) {
    std::string n24(trimmed(name));
    n24 = std::string(24 - std::min<std::size_t>(24, n24.size()), ' ') + n24;
    out.push_back("");
    out.push_back(" STEMPLOT: " + n24 + "STEM DIGITS=" + ed::I(digits, 6));
    out.push_back(" CUMUL-FREQ STEM   LEAF");
  }
  std::string leaves;
  bool have_stem = false, middle_done = false, stem_negative = false;
  std::int64_t stem = 0, C = 0;
  real before = 0;
  // Writes the finished stem line with its depth: the count from the low end up to the middle, the
  // middle stem's own count in brackets, and after it the count left to the high end. C must still
  // exclude this stem when the depth is chosen.
  auto flush = [&](bool last) {
    if (!print || !have_stem) return;
    const auto n = static_cast<std::int64_t>(leaves.size());
    std::int64_t shown = 0;
    if (last) {
      shown = N - C;
    } else if (C + n <= N / 2) {
      shown = C + n;
    } else if (!middle_done) {
      // The minus sign only marks the middle stem and is turned into brackets below.
      shown = -n;
      middle_done = true;
    } else {
      shown = N - C;
    }
    C += n;
    std::string line = " " + ed::I(shown, 8) + ed::I(stem, 6) + " " + leaves;
    if (!last) {
      // A stem of -0 is lost in an integer, so the sign is put by hand just before the 0 in column
      // 14.
      if (stem == 0 && stem_negative) line[13] = '-';
      const std::size_t dash = line.find('-');
      // Columns 1 to 8 hold the count, so a dash found further on belongs to a negative stem and
      // stays. A count of -7 becomes (7), its closing bracket taking the first column of the stem
      // field.
      if (dash != std::string::npos && dash >= 1 && dash <= 8) {
        line[dash] = '(';
        line[9] = ')';
      }
    }
    out.push_back(line);
  };
  for (std::int64_t i = 0; i < N; ++i) {
    const real v = x[static_cast<std::size_t>(i)], a = fabs(v);
    std::int64_t s = 0, leaf = 0;
    if (u < 1) {
      const real y = a * pow10(-u);
      // The small addition keeps a digit that arithmetic left just under its whole value from
      // being cut to the one below.
      s = whole_part(y);
      leaf = whole_part((y - real(s) + VK_R(0.005)) * 10);
    } else {
      const real pu = pow10(u), unit = pow10(u - 1);
      s = whole_part(a / pu);
      const real rest = a - real(s) * pu + VK_R(0.005);
      leaf = unit < VK_R(1e18) ? whole_part(rest) / static_cast<std::int64_t>(unit)
                               : whole_part(trunc(rest) / unit);
    }
    // A value of greater size than the largest has no one-digit leaf.
    leaf = std::clamp<std::int64_t>(leaf, 0, 10);
    if (v < 0) s = -s;
    // A line also ends after 60 leaves, and where the values pass from negative to non-negative:
    // -3 and 3 can both have stem 0 but belong on separate lines.
    const bool fresh =
        !have_stem || s != stem || leaves.size() >= 60 || (v >= 0 && i > 0 && before < 0);
    if (fresh) {
      flush(false);
      leaves.clear();
    }
    leaves.push_back(leaf >= 10 ? '*' : static_cast<char>('0' + leaf));
    stem = s;
    stem_negative = v < 0;
    have_stem = true;
    before = v;
    if (dump)
      out.push_back(" " + ed::I(i + 1, 6) + ed::G(v, 13, 5) + ed::I(leaf, 5) + ed::I(s, 5) + " " +
                    leaves);
  }
  if (print) {
    // The last stem has no successor to trigger flush, so it is written here with the count that
    // remains.
    const std::string line = " " + ed::I(N - C, 8) + ed::I(stem, 6) + " " + leaves;
    out.push_back(line);
  }
  return out;
}

// Probability of at most k successes in n fair trials. The terms are formed from logs of
// factorials, which would overflow themselves for large n. The two early returns cover k = -1,
// which the sign test passes when there are no positives, and n = 0.
real binomial_half_cdf(std::int64_t k, std::int64_t n) {
  if (k < 0) return 0;
  if (k >= n) return 1;
  real s = 0;
  const real ln2 = log(real(2));
  for (std::int64_t i = 0; i <= k; ++i)
    s += exp(GAMLN(real(n + 1)) - GAMLN(real(i + 1)) - GAMLN(real(n - i + 1)) - real(n) * ln2);
  return std::min<real>(s, 1);
}

void run_table_tests(const std::vector<entry_result>& e, const table_tests& t) {
  if (e.empty()) return;
  if (t.sampsize) sample_size(e, t);
  if (t.anova && e.size() > 1) anova(e, t);
  if (t.bartlett) bartlett(e, t);
}

// Frequencies, weights and the dump only alter other output, so they do not count as a request by
// themselves.
bool further_request::any() const {
  return pcorr || pcov || pcprod || pcpdev || prankcor || pmedian || nparam || sameobs ||
         correlat || covarian || rankcorr || cpdeviat || cproduct || modes || medians ||
         stemplot >= 1;
}

// When loaded is given, it must hold the entries' columns in the order of e, followed by the
// weight column if a weight is set. Otherwise the rows are selected and read here.
void run_further(const std::vector<entry_result>& e, const further_request& r,
                 const loaded_columns* loaded) {
  const auto nv = static_cast<std::int64_t>(e.size());
  if (nv == 0) return;
  // The observations common to all entries: every entry (and the weight)
  // has a value there, not the missing code under SET SKIPMISS, and SKIP$
  // does not flag it.
  std::vector<est::list_ref> cols;
  std::int64_t last = 0;
  for (const entry_result& x : e) {
    cols.push_back(x.ref);
    last = std::max(last, x.last);
  }
  if (r.weight != 0) {
    est::list_ref w = est::decode_ref(r.weight, 0);
    w.column = r.weight_col;
    cols.push_back(w);
  }
  const bool skipmiss = on(OSCOM.OSMISS);
  // own.col will point into the storage of dm, so both must live until the end of the function.
  est::data_matrix dm;
  loaded_columns own;
  if (!loaded) {
    std::vector<int> obs;
    // Without skipping and with every column covering the range, every row is
    // common.
    const bool skipping = (on(OSCOM.OSKIP) || on(OSCOM.OSMPL) || skipmiss) && DATCOM.LSKIP != 0;
    const bool covered = std::all_of(cols.begin(), cols.end(), [&](const est::list_ref& c) {
      // A lag or a short column could lack a value in some row, so either sends the selection to
      // the row-by-row check. A column with a single row is accepted for any range.
      return c.lag == 0 && (c.rows == 1 || c.rows >= last) && c.column <= c.columns;
    });
    if (!skipping && !skipmiss && covered) {
      for (std::int64_t t = r.beg; t <= last; ++t) obs.push_back(static_cast<int>(t));
    } else {
      for (std::int64_t t = r.beg; t <= last; ++t) {
        if (est::skipped_observation(t)) continue;
        bool ok = true;
        for (const est::list_ref& c : cols) {
          real x = 0;
          if (!c.value_at(t, x) || (skipmiss && x == XLSCOM.XMISS)) {
            ok = false;
            break;
          }
        }
        if (ok) obs.push_back(static_cast<int>(t));
      }
    }
    if (obs.empty()) return;
    if (!dm.LOADTT(cols, obs, 0)) return;
    own.rows = dm.rows();
    // Columns lie block_rows() apart, which need not equal the number of rows loaded.
    for (std::int64_t j = 0; j < dm.cols(); ++j) own.col.push_back(dm.data() + j * dm.block_rows());
    loaded = &own;
  }
  const std::int64_t N = loaded->rows;
  if (N < 1) return;
  // Column j (0-based), N values.
  auto X = [&](std::int64_t j) { return loaded->col[static_cast<std::size_t>(j)]; };
  std::vector<std::int32_t> codes;
  for (const entry_result& x : e) codes.push_back(x.code);

  if (r.nparam && nv >= 2) {
    // The columns one after the other.
    std::vector<real> all(static_cast<std::size_t>(N * nv));
    for (std::int64_t j = 0; j < nv; ++j) std::copy(X(j), X(j) + N, all.begin() + j * N);
    nonparametric(all.data(), N, nv);
  }

  // Moments, weighted when a weight is given.
  std::vector<real> w(static_cast<std::size_t>(N), 1);
  // The weight was appended after the nv entries, so it is column nv counted from 0.
  if (r.weight != 0) std::copy(X(nv), X(nv) + N, w.begin());
  real W = 0;
  for (real v : w) W += v;
  if (W <= 0) W = 1;
  std::vector<real> mean(static_cast<std::size_t>(nv)),
      cp(static_cast<std::size_t>(nv * (nv + 1) / 2));
  for (std::int64_t j = 0; j < nv; ++j) {
    real s = 0;
    for (std::int64_t i = 0; i < N; ++i) s += w[static_cast<std::size_t>(i)] * X(j)[i];
    mean[static_cast<std::size_t>(j)] = s / W;
  }
  // Cross-products in deviations: the deviations of a block of rows laid out
  // row by row, so that one pass over the rows feeds every pair (the inner
  // loop runs over independent sums). Each sum still adds its terms in row
  // order.
  {
    constexpr std::int64_t block = 512;
    const auto unv = static_cast<std::size_t>(nv);
    std::vector<real> dev(static_cast<std::size_t>(block) * unv);
    for (std::int64_t t0 = 0; t0 < N; t0 += block) {
      const std::int64_t nb = std::min(block, N - t0);
      for (std::int64_t j = 0; j < nv; ++j) {
        const real* xj = X(j) + t0;
        const real mj = mean[static_cast<std::size_t>(j)];
        for (std::int64_t t = 0; t < nb; ++t)
          dev[static_cast<std::size_t>(t) * unv + static_cast<std::size_t>(j)] = xj[t] - mj;
      }
      for (std::int64_t t = 0; t < nb; ++t) {
        const real wt = w[static_cast<std::size_t>(t0 + t)];
        const real* dt = &dev[static_cast<std::size_t>(t) * unv];
        for (std::int64_t j = 1; j <= nv; ++j) {
          const real dj = dt[j - 1];
          // Start of column j in the triangle; only i <= j is summed, since the matrix is
          // symmetric.
          real* c = &cp[pk(1, j)];
          for (std::int64_t i = 0; i < j; ++i) c[i] += wt * dt[i] * dj;
        }
      }
    }
  }
  const real Na = real(N);
  real ne = r.replicat ? r.wsum : Na;
  // The divisor is the count less 1, or the count itself under dn: 19 or 20 for 20 observations. A
  // single observation would give 0, so 1 is used.
  real d = r.dn ? ne : ne - 1;
  if (d <= 0) d = 1;
  const std::string head = " NAME        N    MEAN        ST. DEV      VARIANCE   ";
  if (r.sameobs && on(OCOM.OPUT)) {
    print_line("");
    print_line(head + "USING COMMON OBSERVATIONS");
    for (std::int64_t j = 0; j < nv; ++j) {
      const real dv = r.dn ? Na : Na - 1;
      const real var = cp[pk(j + 1, j + 1)] / (dv > 0 ? dv : 1);
      const real sd = var > 0 ? sqrt(var) : 0;
      print_line(" " + e[static_cast<std::size_t>(j)].name + ed::I(N, 7) +
                 ed::G(mean[static_cast<std::size_t>(j)], 13, 5) + ed::G(sd, 12, 5) +
                 ed::G(var, 12, 5));
    }
  }
  auto heading = [&](const std::string& text, const std::vector<real>& a, const std::string& t) {
    print_line("");
    print_line(text + ed::I(N, 9) + " OBSERVATIONS");
    est::MDUMP(a, static_cast<int>(nv), est::mdump_labelled, codes, t);
  };
  if (r.correlat || r.pcorr) {
    std::vector<real> c(cp.size());
    for (std::int64_t j = 1; j <= nv; ++j)
      for (std::int64_t i = 1; i <= j; ++i) {
        const real q = cp[pk(i, i)] * cp[pk(j, j)];
        // A constant column has no correlation, and its row and diagonal are set to 0 rather than
        // divided by zero.
        c[pk(i, j)] = q > 0 ? cp[pk(i, j)] / sqrt(q) : 0;
      }
    store_packed(r.correlat, c);
    if (r.pcorr) heading("  CORRELATION MATRIX OF VARIABLES -", c, "");
  }
  // Rescales the weights to sum to N: with 4 rows and weights totalling 8, every product is
  // halved. The correlations above are unaffected by a common factor, but everything below uses
  // the scaled values.
  if (r.weight != 0)
    for (real& v : cp) v /= W / Na;
  if (r.covarian || r.pcov) {
    std::vector<real> c(cp.size());
    for (std::size_t i = 0; i < cp.size(); ++i) c[i] = cp[i] / d;
    store_packed(r.covarian, c);
    if (r.pcov) heading("  COVARIANCE MATRIX OF VARIABLES -", c, "");
  }
  store_packed(r.cpdeviat, cp);
  if (r.pcpdev) heading(" CROSSPRODUCT MATRIX IN DEVIATIONS -", cp, "");
  if (r.cproduct || r.pcprod) {
    std::vector<real> c(cp.size());
    for (std::int64_t j = 1; j <= nv; ++j)
      for (std::int64_t i = 1; i <= j; ++i)
        c[pk(i, j)] = cp[pk(i, j)] + Na * mean[static_cast<std::size_t>(i - 1)] *
                                         mean[static_cast<std::size_t>(j - 1)];
    store_packed(r.cproduct, c);
    if (r.pcprod) heading(" CROSSPRODUCT MATRIX OF VARIABLES -", c, "");
  }
  const bool ranks = r.prankcor || r.rankcorr;
  if (!(ranks || r.pmedian || r.medians || r.modes || r.stemplot >= 1)) return;
  // Medians, modes and frequencies; the columns turn into ranks.
  std::vector<real> rk(static_cast<std::size_t>(N * nv));
  for (std::int64_t j = 0; j < nv; ++j) {
    const real* col = X(j);
    if (r.pmedian) {
      print_line("");
      print_line("  VARIABLE = " + e[static_cast<std::size_t>(j)].name);
    }
    if (r.pfreq)
      print_line("          VALUE       FREQUENCY      PERCENT   CUMULATIVE   REMAINING");
    const order_statistics os = order_statistics_of(col, N, skipmiss, XLSCOM.XMISS);
    print_lines(order_statistics_lines(os, r.pfreq, r.pmedian));
    if (r.medians) data_store::set(r.medians, j + 1, os.median);
    // A value that occurs once is no mode, so the missing code is stored instead.
    if (r.modes) data_store::set(r.modes, j + 1, os.mode_count >= 2 ? os.mode : XLSCOM.XMISS);
    if (!ranks) continue;
    // Sort a copy with the row positions, then average the ranks of ties.
    std::vector<real> s(static_cast<std::size_t>(2 * N));
    for (std::int64_t i = 0; i < N; ++i) {
      s[static_cast<std::size_t>(i)] = col[i];
      s[static_cast<std::size_t>(N + i)] = real(i);
    }
    shell_sort_rows(s.data(), N, N, 2, 2, 1);
    for (std::int64_t i = 0; i < N;) {
      std::int64_t L = 0;
      while (i + L + 1 < N &&
             s[static_cast<std::size_t>(i + L + 1)] == s[static_cast<std::size_t>(i)])
        ++L;
      // L counts the further ties after position i, which starts from 0. With i = 2 and L = 2 the
      // positions 3, 4 and 5 share 3 + 2/2 = 4.
      const real avg = real(i + 1) + real(L) / 2;
      for (std::int64_t q = i; q <= i + L; ++q)
        rk[static_cast<std::size_t>(
            j * N + static_cast<std::int64_t>(s[static_cast<std::size_t>(N + q)]))] = avg;
      i += L + 1;
    }
  }
  // Stem-and-leaf plots of the sorted columns (of the ranks when ranks are
  // asked for).
  if (r.stemplot >= 1) {
    for (std::int64_t j = 0; j < nv; ++j) {
      const real* col = ranks ? &rk[static_cast<std::size_t>(j * N)] : X(j);
      // A sorted copy is used because stem_and_leaf needs ascending values, while the ranks must
      // keep their row order for the correlations below.
      std::vector<real> v(col, col + N);
      std::sort(v.begin(), v.end());
      print_lines(
          stem_and_leaf(v, r.stemplot, e[static_cast<std::size_t>(j)].name, on(OCOM.OPUT), r.dump));
    }
  }
  if (!ranks) return;
  std::vector<real> rho(static_cast<std::size_t>(nv * (nv + 1) / 2));
  const real nn = real(N);
  for (std::int64_t j = 1; j <= nv; ++j)
    for (std::int64_t i = 1; i <= j; ++i) {
      real D = 0;
      for (std::int64_t t = 0; t < N; ++t) {
        const real q = rk[static_cast<std::size_t>((i - 1) * N + t)] -
                       rk[static_cast<std::size_t>((j - 1) * N + t)];
        D += q * q;
      }
      // Spearman's formula from squared rank differences. Five rows in opposite orders give D = 40
      // and 1 - 240/120 = -1. One row would make the denominator 0, so 1 is stored.
      rho[pk(i, j)] = N > 1 ? 1 - 6 * D / (nn * (nn * nn - 1)) : 1;
    }
  store_packed(r.rankcorr, rho);
  if (r.prankcor) heading(" SPEARMAN RANK CORRELATION MATRIX - ", rho, "");
}

}  // namespace vk::stats

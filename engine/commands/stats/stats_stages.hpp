// The stages of STATS after the table of descriptive statistics: sample
// size, the two-sample tests, analysis of variance and Bartlett's test from
// the per-entry results; then, over the observations common to all entries,
// the nonparametric tests, the moment matrices, medians, modes, frequency
// tables and the Spearman rank correlation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/real.hpp"
#include "engine/estimation/list_ref.hpp"

namespace vk::stats {

// One list entry as the table pass left it.
struct entry_result {
  std::string name;       // first 8 characters
  std::int32_t code = 0;  // the list code (labels of printed matrices)
  est::list_ref ref;      // where its values lie (column set)
  std::int64_t n = 0;
  std::int64_t last = 0;  // last observation read
  real ne = 0, d = 1, mean = 0, var = 0, se2 = 0;
  real dmean = 0;            // ANOVA: the mean less the common shift of table_tests
  bool has_scratch = false;  // first column of its entry: sample-size rows
};

struct table_tests {
  bool sampsize = false, anova = false, bartlett = false, dump = false, dn = false;
  std::int64_t npop = 0;
  std::int64_t nobs = 0;     // the command's observation count after skipping
  std::vector<real> blocks;  // block sums (ANOVA), of the values less shift
  real shift = 0;            // ANOVA: the common value the sums are taken from
  bool shift_set = false;
};

// Weighted mean of x[i] - shift (w null: weights 1), by a compensated sum.
real shifted_mean(const real* x, const real* w, std::int64_t n, real shift);

// The sums of squares of the one-way and two-way analyses of variance, each
// formed from deviations (never below 0). A sum of squares that is only
// rounding (the error sum of exactly additive data) is 0.
struct anova_table {
  real T = 0, k = 0, M = 0;  // observations, groups, overall mean
  real SSB = 0, SW = 0, SST = 0;
  bool two_way = false;
  real SSK = 0, SSE = 0, dfk = 0, dfe = 0;
};
anova_table anova_of(const std::vector<entry_result>& e, const table_tests& t);

// Sample size, ANOVA with the two-sample tests, Bartlett, in that order.
void run_table_tests(const std::vector<entry_result>& e, const table_tests& t);

struct further_request {
  bool nparam = false, sameobs = false, pcorr = false, pcov = false, pcprod = false, pcpdev = false,
       prankcor = false, pmedian = false, pfreq = false, dn = false, replicat = false, dump = false;
  std::int64_t stemplot = 0;  // stem digits (below 1: no plots)
  // Output variables (0: not named).
  std::int32_t correlat = 0, covarian = 0, cproduct = 0, cpdeviat = 0, rankcorr = 0, medians = 0,
               modes = 0;
  std::int32_t weight = 0;  // the weight's list code (0: none)
  std::int64_t weight_col = 1;
  real wsum = 0;  // W of the last list entry
  std::int64_t beg = 1, end = 0;
  bool any() const;
};

// The further reading of the data and everything computed from it.
// Values already at hand: column j holds entry j's values (the weight's
// last) at the observations beg..last that they all share.
struct loaded_columns {
  std::vector<const real*> col;
  std::int64_t rows = 0;
};
// loaded, when given, saves reading the values again.
void run_further(const std::vector<entry_result>& e, const further_request& r,
                 const loaded_columns* loaded = nullptr);

// The stem-and-leaf lines of the sorted values x (digits: the stem digits
// of the largest value); the per-value lines of DUMP when dump.
std::vector<std::string> stem_and_leaf(const std::vector<real>& x, std::int64_t digits,
                                       const std::string& name, bool print, bool dump);

// The binomial tail P(X <= k) for X ~ Bin(n, 1/2).
real binomial_half_cdf(std::int64_t k, std::int64_t n);

}  // namespace vk::stats

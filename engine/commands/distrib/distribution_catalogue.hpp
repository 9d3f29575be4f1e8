// The distributions of the DISTRIB command: for each TYPE= word its
// parameter checks and summary, and the density, distribution function,
// critical value and log-density of one value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/real.hpp"

namespace vk::distrib {

enum class kind {
  normal,
  t,
  f,
  chi,
  beta,
  gamma,
  ig2,
  gg,
  edge,
  binomial,
  imhof,
  binormal,
  weibull,
  extreme,
  logistic,
  lognormal,
  pareto,
  power,
  exponential,
  empir,
  sempir,
  davies,
  geometric,
  pascal,
  negbin,
  hypergeo,
  poisson,
  burr2,
  burr3,
  burr12,
};

// Table layouts of the rows.
enum class layout { normal, edge, general, cdf_only, binormal, inverse };

// A vector named by an option (EIGENVAL, DFVECTOR, LAMBDA, NCENTR): the
// option's word, and where its elements lie in the work array.
struct named_vector {
  std::string name;  // blank: not given
  std::int64_t first_word = 0;
  std::int64_t spacing = 1;
  std::int64_t length = 0;
};

// Parameters of one DISTRIB command after the options.
struct parameters {
  std::int32_t df = 0, df1 = 1, df2 = 0, n = 1, neigen = 0, bign = 0, bigx = 0, limit = 10000;
  real v = 0, s = 0, stdev = 1, skewness = 0, k = 0, p = 0, q = 0, c = 0, mean = 0, variance = 0,
       h = 1, accuracy = VK_R(0.000001), kurtosis = 0, x = 0;
  bool dump = false;
  bool inverse = false;
  bool output_on = true;
  std::string word;  // TYPE word after aliasing (8 characters at most)
  named_vector eigenval, dfvector, lambda, ncentr;
};

// Values of one row.
struct row_values {
  real pdf = 0, cdf = 0, upper = 0;  // upper = 1 - CDF
  bool upper_direct = false;         // upper computed on its own, not as 1 - CDF
  real cdf_nor = 0, pdf_nor = 0;     // EDGE: the normal values beside the series
  real lnf = 0;                      // log density (when has_lnf)
  bool has_lnf = false;
};

// How a set-up ended.
enum class setup_status {
  ok,
  failed,  // message printed, error flag set
  ended,   // message printed, the command ends without the error flag
};

// The message for missing or inconsistent parameters (error flag set).
void report_parameters();

// TYPE word (upper case, 8 characters at most) to its kind, after the
// aliases BERNOULL, ERLANG and CAUCHY (the caller sets DF=1 for CAUCHY).
bool lookup(const std::string& word, kind& k);

// One distribution with its constants, set up once per command.
class distribution {
 public:
  distribution(kind k, parameters& p) : k_(k), p_(p) {}

  // Checks, parameter summary and constants. The caller has applied the
  // location and scale rule; some types fix MEAN and STDEV here.
  setup_status setup();
  // Whether the type gives critical values.
  bool has_inverse() const;
  // Whether the rows are written in the standardised value z.
  bool standardised() const;
  // Whether rows add to the log-likelihood.
  bool likelihood() const { return likelihood_; }
  layout row_layout() const;
  // PDF, CDF and 1 - CDF of value x (z standardised); row is the row
  // number for the invalid-data messages.
  void row(real x, real z, std::int64_t row, row_values& out);
  // Critical value exceeded with probability prob (standardised types: in
  // z) and the PDF there.
  void inverse(real prob, real& crit, real& pdf);
  // Standard bivariate normal at (x, y) with correlation rho.
  static void binormal(real x, real y, real rho, row_values& out);
  // EMPIR and SEMPIR: the sample whose distribution the rows describe (one
  // column of the data, as the rows will use it); SEMPIR smooths it with a
  // normal kernel of the normal-reference bandwidth.
  void set_sample(std::vector<real> values);
  bool empirical() const { return k_ == kind::empir || k_ == kind::sempir; }

 private:
  setup_status parameter_message();
  void invalid_data(std::int64_t row, real x, row_values& out);
  // A noncentral series that cannot be summed within its term limit: the
  // term-limit line, $ERR, and the row's values left at 0.
  void series_limit(row_values& out);
  void pdf_from_log(real lnf, row_values& out, bool contributes = true);

  kind k_;
  parameters& p_;
  bool likelihood_ = true;
  real k_norm_ = 0;           // NORMAL and EDGE density constant
  real lnb_ = 0;              // BETA log beta function
  real a_ig2_ = 0;            // IG2 density constant
  real c_burr_ = 0;           // BURR shape after the sign of BURRIII
  std::vector<real> sample_;  // EMPIR and SEMPIR, sorted
  real bandwidth_ = 0;        // SEMPIR
  std::int64_t n_eigen_ = 0;
  std::vector<real> eigen_;
};

}  // namespace vk::distrib

// The distributions of the DISTRIB command: checks, parameter summaries and
// the row formulas. The numerical routines come from the numerical library.
#include "engine/commands/distrib/distribution_catalogue.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/commands.hpp"
#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/numlib/quadratic_form_distribution.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"

namespace vk::distrib {

namespace {

// The codes are the command number times 1000 plus a small offset; this one goes with the general
// complaint about missing or unusable parameters.
constexpr int err_parameters = cmd_distrib * 1000 + 2;
constexpr int err_noncentral = cmd_distrib * 1000 + 4;
// A value outside the distribution's support: the row is reported and the
// command goes on, but $ERR tells a script that a row was not computed.
constexpr int err_invalid_data = cmd_distrib * 1000 + 9;

std::string g(real x) { return ed::G(x, 13, 5); }

// Whole-number test of the counting types (a value within 1e-6 of an
// integer counts as that integer).
bool whole(real x) { return vk::fabs(x - vk::trunc(x)) <= VK_R(0.000001); }

// ln C(n, k) for 0 <= k <= n.
real ln_choose(real n, real k) {
  // With lgamma(n + 1) = ln n!, C(5, 2) comes out as ln 120 - ln 2 - ln 6 = ln 10. Working in logs
  // keeps large n from overflowing, and the callers exponentiate only the finished sum.
  return vk::lgamma(n + 1) - vk::lgamma(k + 1) - vk::lgamma(n - k + 1);
}

// Exponential of a log density kept inside the exponent range.
real exp_clamped(real lnf) {
  // A log density below -lim gives exp(-lim) rather than an underflow, and one above lim gives
  // exp(lim) rather than infinity.
  const real lim = XLSCOM.EXLIM;
  return vk::exp(std::clamp(lnf, -lim, lim));
}

// Binomial P(X <= k) and P(X > k) with n trials, each directly from the
// incomplete beta ratio: P(X > k) = I_p(k + 1, n - k).
void binomial_tails(real k, real n, real p, real& lower, real& upper) {
  // These starting values are already the answer for k < 0, and also for p >= 1 with k < n, where
  // all n trials succeed and X exceeds k. The k >= n test must come before the p >= 1 test, so
  // that k = n with p = 1 gives lower = 1.
  lower = 0;
  upper = 1;
  if (k < 0) return;
  if (k >= n || p <= 0) {
    lower = 1;
    upper = 0;
    return;
  }
  if (p >= 1) return;
  // The beta variable's lower tail is the binomial upper tail, so the two outputs are passed in
  // swapped order. The early returns leave k + 1 and n - k both positive here. Example: n = 2, k =
  // 0, p = 0.5 gives I_0.5(1, 2) = 0.75 = P(X > 0).
  beta_tails(p, 1 - p, k + 1, n - k, upper, lower);
}

// A row's two tails, each computed on its own.
void set_tails(row_values& out, real lower, real upper) {
  out.cdf = lower;
  out.upper = upper;
  // The flag keeps the common end of row() from replacing this tail with 1 - cdf, which would lose
  // the digits of a very small upper tail.
  out.upper_direct = true;
}

void summary(const std::vector<std::string>& lines) { print_lines(lines); }

}  // namespace

void report_parameters() {
  report_error(" ...YOU DID NOT SPECIFY THE DISTRIBUTION PARAMETERS PROPERLY", err_parameters);
}

// Matches exactly, case included. The table words have at most eight characters, so LOGNORMA,
// EXPONENT and GEOMETRI are found only in that cut form. Without a match k keeps the caller's
// value and the result is false.
bool lookup(const std::string& word, kind& k) {
  static const struct {
    const char* word;
    kind k;
  } words[] = {
      {"NORMAL", kind::normal},
      {"T", kind::t},
      {"F", kind::f},
      {"CHI", kind::chi},
      {"BETA", kind::beta},
      {"GAMMA", kind::gamma},
      {"IG2", kind::ig2},
      {"GG", kind::gg},
      {"EDGE", kind::edge},
      {"BINOMIAL", kind::binomial},
      {"IMHOF", kind::imhof},
      {"BINORMAL", kind::binormal},
      {"WEIBULL", kind::weibull},
      {"EXTREME", kind::extreme},
      {"LOGISTIC", kind::logistic},
      {"LOGNORMA", kind::lognormal},
      {"PARETO", kind::pareto},
      {"POWER", kind::power},
      {"EXPONENT", kind::exponential},
      {"EMPIR", kind::empir},
      {"SEMPIR", kind::sempir},
      {"DAVIES", kind::davies},
      {"GEOMETRI", kind::geometric},
      {"PASCAL", kind::pascal},
      {"NEGBIN", kind::negbin},
      {"HYPERGEO", kind::hypergeo},
      {"POISSON", kind::poisson},
      {"BURRII", kind::burr2},
      {"BURRIII", kind::burr3},
      {"BURRXII", kind::burr12},
  };
  for (const auto& w : words)
    if (word == w.word) {
      k = w.k;
      return true;
    }
  return false;
}

// The cases must stay in step with the switch in inverse(): a type listed here but not handled
// there would come back with a critical value and density of 0.
bool distribution::has_inverse() const {
  switch (k_) {
    case kind::normal:
    case kind::t:
    case kind::f:
    case kind::chi:
    case kind::gamma:
    case kind::beta:
    case kind::ig2:
    case kind::extreme:
    case kind::logistic:
    case kind::pareto:
    case kind::power:
    case kind::exponential:
    case kind::geometric:
      return true;
    default:
      return false;
  }
}

// Types whose formulas in row() work on z. inverse() solves for z directly in these cases, so its
// density lookup must not subtract the mean and divide by the standard deviation again.
bool distribution::standardised() const {
  switch (k_) {
    case kind::normal:
    case kind::edge:
    case kind::extreme:
    case kind::logistic:
    case kind::lognormal:
    case kind::pareto:
    case kind::power:
      return true;
    default:
      return false;
  }
}

layout distribution::row_layout() const {
  // An inverse request decides the layout before the type is looked at.
  if (p_.inverse) return layout::inverse;
  switch (k_) {
    case kind::normal:
      return layout::normal;
    case kind::edge:
      return layout::edge;
    case kind::imhof:
    case kind::davies:
      return layout::cdf_only;
    case kind::binormal:
      return layout::binormal;
    case kind::t:
    case kind::f:
    case kind::chi:
      // With C above 0, row() fills in no density for T, F and CHI, so only the distribution
      // function has something to show.
      return p_.c > 0 ? layout::cdf_only : layout::general;
    default:
      return layout::general;
  }
}

// Setup failures come in two kinds: failed goes with a report_error() call, as here, while ended
// follows a message written with print_line() alone.
setup_status distribution::parameter_message() {
  report_parameters();
  return setup_status::failed;
}

// Clears the row after the message, so nothing half computed is left in it. row() returns straight
// after this call, which skips its common end: no upper tail or log-likelihood term is derived
// from the cleared values.
void distribution::invalid_data(std::int64_t row, real x, row_values& out) {
  print_line(" ...ERROR..INVALID DATA IN ROW" + ed::I(row, 6) + " DATA=" + g(x));
  set_err(err_invalid_data);
  out = row_values{};
}

// Reached when a noncentral F or CHI routine returns false. The row is cleared and the error code
// is the one used for invalid data.
void distribution::series_limit(row_values& out) {
  print_line(" ...ERROR..STOP ERROR CODE =       10");
  set_err(err_invalid_data);
  out = row_values{};
}

// The density is clamped but the stored log density is not, so a far outlier still adds its true
// logarithm to the likelihood. Setting has_lnf also stops row() from taking the logarithm of the
// clamped density.
void distribution::pdf_from_log(real lnf, row_values& out, bool contributes) {
  out.pdf = exp_clamped(lnf);
  if (contributes) {
    out.lnf = lnf;
    out.has_lnf = true;
  }
}

// Checks the parameters, rewrites some of them in p_ and prepares the values that row() and
// inverse() read later, among them k_norm_, lnb_, a_ig2_ and eigen_. It must therefore return ok
// before either of them is called.
setup_status distribution::setup() {
  parameters& p = p_;
  const bool show = p.output_on;
  const real c = p.c;
  // C is a noncentrality for T, F and CHI; only T accepts it negative.
  if ((k_ == kind::f || k_ == kind::chi || k_ == kind::gamma) && c < 0) {
    report_error(" ...ERROR..NEGATIVE NON-CENTRALITY PARAMETER C= " + g(c), err_noncentral);
    return setup_status::failed;
  }
  // The noncentral branches of row() produce no density, so there is nothing to sum into a
  // log-likelihood.
  if ((k_ == kind::t || k_ == kind::f || k_ == kind::chi) && c != 0) likelihood_ = false;
  switch (k_) {
    case kind::normal:
    case kind::edge: {
      if (k_ == kind::normal && (p.df != 0 || p.df2 != 0)) {
        print_line(" ...ERROR..DF= NOT VALID WITH NORMAL DISTRIBUTION");
        return setup_status::ended;
      }
      // The factor 1 / stdev makes the density one of x although the exponent uses z. With a
      // standard deviation of 2 the peak is 1 / (2 * 2.50663) = 0.19947.
      k_norm_ = 1 / (p.stdev * num::sqrt_2pi());
      if (k_ == kind::normal && show)
        summary({" NORMAL DISTRIBUTION - MEAN=" + g(p.mean) + " VARIANCE=" + g(p.variance)});
      break;
    }
    case kind::t: {
      if (p.df <= 0) return parameter_message();
      p.df2 = p.df;
      // A mean of 0 and a standard deviation of 1 make z equal to x. row() needs that, since its T
      // tails use z while its T density uses x; the scale enters through H alone.
      p.mean = 0;
      p.stdev = 1;
      if (p.h <= 0) return parameter_message();
      const real df = p.df;
      // Zero is printed where the variance is not finite, at 2 degrees of freedom or fewer.
      // Example: DF = 5 and H = 2 give 5 / 3 / 2 = 0.83333.
      const real var = df > 2 ? df / (df - 2) / p.h : 0;
      if (show && c == 0) {
        std::string first = " T DISTRIBUTION DF=" + g(df);
        if (p.df == 1) {
          // Pads the line to 34 characters so that the remark starts at a fixed column whatever
          // the number looks like.
          first.resize(34, ' ');
          first += "ALSO A CAUCHY DISTRIBUTION";
        }
        summary({first, " VARIANCE=" + g(var) + "   H=" + g(p.h)});
      }
      break;
    }
    case kind::f: {
      if (p.df1 < 1 || p.df2 <= 0) return parameter_message();
      const real d1 = p.df1, d2 = p.df2;
      // The mean exists for DF2 above 2 and the variance for DF2 above 4; otherwise 0 is shown.
      // DF1 = 5 and DF2 = 10 give a mean of 1.25 and a variance of 2600 / 1920 = 1.35417.
      const real mean = d2 > 2 ? d2 / (d2 - 2) : 0;
      const real var =
          d2 > 4 ? 2 * d2 * d2 * (d1 + d2 - 2) / (d1 * (d2 - 2) * (d2 - 2) * (d2 - 4)) : 0;
      const real mode = d1 > 1 ? (d1 - 2) * d2 / ((d2 + 2) * d1) : 0;
      if (show && c == 0)
        summary({" F DISTRIBUTION- DF1=" + g(d1) + " DF2=" + g(d2),
                 " MEAN=" + g(mean) + " VARIANCE=" + g(var) + " MODE=" + g(mode)});
      break;
    }
    case kind::chi: {
      if (p.df <= 0) return parameter_message();
      p.df2 = p.df;
      const real df = p.df;
      // The moments printed here hold for the central distribution, so a nonzero C suppresses the
      // summary.
      if (show && c == 0)
        summary({" CHI-SQUARE PARAMETERS- DF=" + g(df),
                 " MEAN=" + g(df) + " VARIANCE=" + g(2 * df) + " MODE=" + g(df > 2 ? df - 2 : 0)});
      break;
    }
    case kind::gamma: {
      // P is the scale and Q the shape: P = 2 and Q = 3 give mean 6, variance 12 and mode 4. Both
      // must be positive because row() divides by P and takes the log gamma of Q.
      if (p.p <= 0 || p.q <= 0) return parameter_message();
      if (show)
        summary({" GAMMA PARAMETERS- P=" + g(p.p) + " Q=" + g(p.q),
                 " MEAN=" + g(p.q * p.p) + " VARIANCE=" + g(p.p * p.p * p.q) +
                     " MODE=" + g(p.q > 1 ? p.p * (p.q - 1) : 0)});
      break;
    }
    case kind::weibull: {
      if (p.p <= 0 || p.q <= 0) return parameter_message();
      // P is the scale and Q the shape. At Q = 1 this reduces to the exponential: mean P and
      // variance 2P^2 - P^2 = P^2.
      const real mean = p.p * GAMFN(1 + 1 / p.q);
      const real var = p.p * p.p * GAMFN(1 + 2 / p.q) - mean * mean;
      const real mode = p.q > 1 ? p.p * vk::pow(1 - 1 / p.q, 1 / p.q) : 0;
      // Printed whatever output_on says, as are the PARETO, BINORMAL, EMPIR and SEMPIR headings.
      summary({" WEIBULL PARAMETERS- P=" + g(p.p) + " Q=" + g(p.q),
               " MEAN=" + g(mean) + " VARIANCE=" + g(var) + " MODE=" + g(mode)});
      break;
    }
    case kind::gg:
      // C is the power applied to x / P in row(), which also takes its logarithm, so zero is
      // refused along with negative values.
      if (p.p <= 0 || p.q <= 0 || c <= 0) return parameter_message();
      break;
    case kind::beta: {
      if (p.p <= 0 || p.q <= 0) {
        const real m = p.mean, v = p.variance;
        if (v > 0) {
          // Without usable P and Q the method of moments derives them from MEAN and VARIANCE. A
          // mean of 0.5 and a variance of 0.05 give d = 0.25 / 0.05 - 1 = 4, hence P = Q = 2.
          const real d = m * (1 - m) / v - 1;
          p.q = (1 - m) * d;
          p.p = m * d;
        }
        // Catches a missing variance, and also one of m(1 - m) or more, which makes d zero or
        // negative.
        if (p.p <= 0 || p.q <= 0) return parameter_message();
      }
      // Must come after the moment estimate, which still needs the user's mean. From here on z
      // equals x.
      p.mean = 0;
      p.stdev = 1;
      // ln B(P, Q), computed once because row() subtracts it for each observation. For P = Q = 2
      // it is ln(1/6) = -1.79176.
      lnb_ = GAMLN(p.p) + GAMLN(p.q) - GAMLN(p.p + p.q);
      const real s = p.p + p.q;
      if (show)
        summary({" ESTIMATED BETA PARAMETERS- P=" + g(p.p) + " Q=" + g(p.q),
                 " MEAN=" + g(p.p / s) + " VARIANCE=" + g(p.p * p.q / (s * s * (s + 1))) +
                     " MODE=" + g(p.p > 1 && p.q > 1 ? (p.p - 1) / (s - 2) : 0),
                 " VALUE OF LOG BETA FUNCTION =" + g(lnb_)});
      break;
    }
    case kind::ig2: {
      const real nu = p.v, s2 = p.s * p.s;
      // With the summary on, V must exceed 3 so that GAMFN((V - 3) / 2) below gets a positive
      // argument; with it off, a positive V is enough.
      if (nu <= 0 || p.s <= 0 || (show && (nu - 3) / 2 <= 0)) {
        print_line(" ...ERROR..INVALID IG2 PARAMETERS");
        return setup_status::ended;
      }
      // Normalising constant of the density, which row() multiplies by exp(-V S^2 / (2 x^2)) /
      // x^(V + 1). V = 2 and S = 1 give 2.
      a_ig2_ = (2 / GAMFN(nu / 2)) * vk::pow(s2 * nu / 2, nu / 2);
      if (show) {
        const real g2 = GAMFN(nu / 2);
        real m1 = 0, raw2 = 0, mu2 = 0, raw3 = 0, mu3 = 0, raw4 = 0, mu4 = 0, pearson = 0;
        // The k-th moment exists only for V above k. The check above already guarantees V > 3 when
        // the summary is on, so in practice only the fourth moment can stay at 0.
        if (nu > 1) m1 = vk::sqrt(s2 * nu / 2) * GAMFN((nu - 1) / 2) / g2;
        if (nu > 2) {
          raw2 = s2 * nu / (nu - 2);
          mu2 = raw2 - m1 * m1;
        }
        if (nu > 3) {
          raw3 = GAMFN((nu - 3) / 2) / g2 * vk::pow(s2 * nu / 2, VK_R(1.5));
          // Central moments follow from the raw ones by expanding E[(m1 + d)^k]. Each uses the
          // lower central moments, so mu2, mu3 and mu4 have to be computed in that order.
          mu3 = raw3 - 3 * m1 * mu2 - m1 * m1 * m1;
        }
        if (nu > 4) {
          raw4 = nu * nu / ((nu - 2) * (nu - 4)) * s2 * s2;
          mu4 = raw4 - 4 * m1 * mu3 - 6 * m1 * m1 * mu2 - m1 * m1 * m1 * m1;
        }
        const real sd = mu2 > 0 ? vk::sqrt(mu2) : 0;
        const real mode = p.s * vk::sqrt(nu / (nu + 1));
        if (nu > 2 && sd > 0) pearson = (m1 - mode) / sd;
        summary({" INVERTED GAMMA PARAMETERS- V=" + g(nu) + " S=" + g(p.s),
                 " MEAN=" + g(m1) + " STANDARD DEVIATION=" + g(sd) + " MODE=" + g(mode),
                 " 2ND, 3RD, 4TH MOMENTS AROUND ZERO=" + g(raw2) + g(raw3) + g(raw4),
                 " VARIANCE, 3RD, 4TH MOMENTS AROUND MEAN=" + g(mu2) + g(mu3) + g(mu4),
                 " PEARSON MEASURE OF SKEWNESS =" + g(pearson)});
      }
      break;
    }
    case kind::pareto:
      if (c <= 0) {
        print_line(" ...ERROR..INVALID PARETO PARAMETER C=" + g(c));
        return setup_status::ended;
      }
      summary({" PARETO DISTRIBUTION WITH C=" + g(c)});
      break;
    case kind::power:
      // An unset C becomes 1, the uniform distribution on 0 to 1. The change goes into p_, where
      // row() reads it; the local copy c keeps the old 0.
      if (p.c == 0) p.c = 1;
      if (p.c < 0) return parameter_message();
      break;
    case kind::exponential:
      if (p.mean <= 0) return parameter_message();
      if (show)
        summary(
            {" EXPONENTIAL DISTRIBUTION WITH MEAN=" + g(p.mean) + " VARIANCE=" + g(p.mean * p.mean),
             " MEDIAN=" + g(p.mean * num::ln2()) + " SKEWNESS=2 KURTOSIS=9"});
      break;
    case kind::burr2:
    case kind::burr3:
    case kind::burr12: {
      // Type III is type XII with the sign of C reversed, so one pair of moment formulas serves
      // both. The summary still prints C as the user gave it.
      c_burr_ = k_ == kind::burr3 ? -c : c;
      const real cc = c_burr_, kk = p.k;
      // Each gamma function argument used below must be positive, and cc == 0 is tested first so
      // that 1 / cc is not evaluated for it. C = 2 with K = 1 is refused because K - 2 / C = 0:
      // the variance would be infinite.
      if (cc == 0 || kk <= 0 || 1 + 1 / cc <= 0 || kk - 1 / cc <= 0 || 1 + 2 / cc <= 0 ||
          kk - 2 / cc <= 0) {
        print_line(" ...ERROR..INVALID BURR PARAMETERS");
        return setup_status::ended;
      }
      const real mean = GAMFN(1 + 1 / cc) * GAMFN(kk - 1 / cc) / GAMFN(kk);
      const real var = GAMFN(1 + 2 / cc) * GAMFN(kk - 2 / cc) / GAMFN(kk) - mean * mean;
      if (show)
        summary({" BURR DISTRIBUTION TYPE=" + ed::A(p.word, 8),
                 "     C=" + ed::F(c, 12, 5) + " K=" + ed::F(kk, 12, 5) + " MEAN=" + g(mean) +
                     " VARIANCE=" + g(var)});
      break;
    }
    case kind::binomial: {
      if (p.p < 0 || p.p > 1 || p.n < 0) return parameter_message();
      const real n = p.n;
      if (show)
        summary({" BINOMIAL DISTRIBUTION WITH N=" + ed::I(p.n, 5) + " P=" + g(p.p),
                 "    MEAN=" + g(n * p.p) + " VARIANCE=" + g(n * p.p * (1 - p.p)) +
                     "  STD. DEV=" + g(vk::sqrt(n * p.p * (1 - p.p)))});
      break;
    }
    case kind::geometric:
    case kind::pascal:
    case kind::negbin: {
      // The geometric is the negative binomial with X = 1, so both share the summary formulas for
      // the number of failures before the X-th success. P = 0.25 gives mean 3 and variance 12.
      if (k_ == kind::geometric) p.x = 1;
      // PASCAL insists on a whole number of successes, while NEGBIN accepts any positive X.
      if (k_ == kind::pascal && !whole(p.x)) return parameter_message();
      if (p.p < 0 || p.p > 1 || p.x <= 0) return parameter_message();
      // P = 0 is refused here because row() divides by P and takes its logarithm for these two
      // types; its geometric branch does neither.
      if (k_ != kind::geometric && p.p == 0) return parameter_message();
      if (show) {
        const char* label =
            k_ == kind::geometric ? "GEOMETRIC" : (k_ == kind::pascal ? "   PASCAL" : "   NEGBIN");
        const real q = 1 - p.p;
        const real mean = p.p > 0 ? p.x * q / p.p : 0;
        const real var = p.p > 0 ? p.x * q / (p.p * p.p) : 0;
        std::vector<std::string> lines{
            std::string(" ") + label + " DISTRIBUTION WITH P=" + g(p.p),
            "    MEAN=" + g(mean) + " VARIANCE=" + g(var) + "  STD. DEV=" + g(vk::sqrt(var))};
        if (k_ != kind::geometric) lines.push_back("    X=" + g(p.x));
        summary(lines);
      }
      break;
    }
    case kind::hypergeo: {
      if (p.bign <= 0 || p.bigx <= 0 || p.n <= 0 || p.n > p.bign || p.bigx > p.bign)
        return parameter_message();
      const real N = p.bign, X = p.bigx, n = p.n;
      const real mean = X / N * n;
      // The guard avoids dividing by N - 1 = 0 for a population of one. BIGN = 10, BIGX = 5 and N
      // = 4 give mean 2 and variance 0.5 * 2 * 6 / 9 = 0.66667.
      const real var = N > 1 ? (N - X) / N * mean * (N - n) / (N - 1) : 0;
      if (show)
        summary(
            {" HYPERGEOMETRIC DISTRIBUTION WITH BIGN=" + ed::I(p.bign, 10) +
                 " BIGX=" + ed::I(p.bigx, 10) + " N=" + ed::I(p.n, 10),
             "    MEAN=" + g(mean) + "  VARIANCE=" + g(var) + "  STD. DEV=" + g(vk::sqrt(var))});
      break;
    }
    case kind::poisson:
      if (p.mean <= 0) return parameter_message();
      if (show) summary({" POISSON DISTRIBUTION WITH MEAN=" + g(p.mean) + "VARIANCE=" + g(p.mean)});
      break;
    case kind::imhof: {
      likelihood_ = false;
      if (p.eigenval.name.empty()) return parameter_message();
      // NEIGEN limits how many roots are used but cannot exceed the vector's length; 0 means all
      // of them.
      n_eigen_ =
          p.neigen != 0 ? std::min<std::int64_t>(p.neigen, p.eigenval.length) : p.eigenval.length;
      // Must come before the resize: a negative NEIGEN stops here instead of turning into a huge
      // unsigned size.
      if (n_eigen_ < 2) {
        print_line(" ...INSUFFICIENT NUMBER OF ROOTS TO COMPUTE IMHOF");
        return setup_status::ended;
      }
      // The roots are copied into a contiguous array because FQUAD receives only a pointer and a
      // count, with no spacing. Later changes to the source vector do not reach this copy.
      eigen_.resize(static_cast<std::size_t>(n_eigen_));
      for (std::int64_t i = 0; i < n_eigen_; ++i)
        eigen_[static_cast<std::size_t>(i)] = WK(p.eigenval.first_word + i * p.eigenval.spacing);
      break;
    }
    case kind::davies: {
      likelihood_ = false;
      if (p.dfvector.name.empty() || p.lambda.name.empty() || p.n < 1) return parameter_message();
      // NCENTR is optional, so a vector without a name is skipped; each one given must hold at
      // least N elements.
      for (const named_vector* v : {&p.dfvector, &p.lambda, &p.ncentr})
        if (!v->name.empty() && v->length < p.n) return parameter_message();
      if (show) {
        std::vector<std::string> lines{" DAVIES ALGORITHM N=" + ed::I(p.n, 4) +
                                       " ACCURACY=" + ed::G(p.accuracy, 15, 7) +
                                       " LIMIT=" + ed::I(p.limit, 6) + " S=" + g(p.s)};
        const struct {
          const char* word;
          const named_vector* v;
        } vectors[] = {{"DFVECTOR", &p.dfvector}, {"LAMBDA", &p.lambda}, {"NCENTR", &p.ncentr}};
        for (const auto& e : vectors) {
          if (e.v->name.empty()) continue;
          lines.push_back(" " + ed::A(e.v->name, 8));
          std::string l;
          for (std::int64_t i = 0; i < p.n; ++i) {
            l += g(WK(e.v->first_word + i * e.v->spacing));
            // Five values go on a line and the last line takes the remainder: N = 7 prints a line
            // of five and a line of two.
            if ((i + 1) % 5 == 0 || i + 1 == p.n) {
              lines.push_back(l);
              l.clear();
            }
          }
        }
        summary(lines);
      }
      break;
    }
    case kind::binormal:
      // The two-variable case is evaluated by binormal(), not row(), and adds no log-likelihood.
      likelihood_ = false;
      summary({" STANDARD BINORMAL DISTRIBUTION"});
      break;
    case kind::empir:
      summary({" EMPIRICAL DISTRIBUTION OF THE DATA"});
      break;
    case kind::sempir:
      summary({" SMOOTHED EMPIRICAL DISTRIBUTION OF THE DATA, NORMAL KERNEL"});
      break;
    case kind::extreme:
    case kind::logistic:
    case kind::lognormal:
      break;
  }
  return setup_status::ok;
}

// Evaluates one observation: x is the raw value, z the standardised one supplied by the caller,
// and row serves only the messages. Each case fills what it can compute; the common end then
// derives a missing upper tail as 1 - cdf and a missing log density as ln pdf. A case that returns
// instead of breaking skips that end and must leave the row complete.
void distribution::row(real x, real z, std::int64_t row, row_values& out) {
  out = row_values{};
  const parameters& p = p_;
  const real c = p.c;
  switch (k_) {
    case kind::normal:
      out.pdf = k_norm_ * vk::exp(-z * z / 2);
      // The upper tail is taken as the lower tail at -z, which keeps its digits where 1 - cdf
      // would round to 0.
      set_tails(out, CDFNOR(z), CDFNOR(-z));
      // Written out as a logarithm so that it stays finite for a z so large that the density
      // itself underflows.
      out.lnf = vk::log(k_norm_) - z * z / 2;
      out.has_lnf = true;
      break;
    case kind::edge: {
      const real g1 = p.skewness, g2 = p.kurtosis, a = g1 * g1 / 72;
      const real z2 = z * z;
      // Hermite polynomials of the Edgeworth expansion. The distribution function uses He2, He3
      // and He5, the density the next order of each (He3, He4, He6), because the derivative of phi
      // * He(n) is -phi * He(n + 1).
      const real he2 = z2 - 1, he3 = z2 * z - 3 * z, he4 = z2 * z2 - 6 * z2 + 3;
      const real he5 = z2 * z2 * z - 10 * z2 * z + 15 * z;
      const real he6 = z2 * z2 * z2 - 15 * z2 * z2 + 45 * z2 - 15;
      const real phi = k_norm_ * vk::exp(-z2 / 2);
      out.cdf_nor = CDFNOR(z);
      out.pdf_nor = phi;
      out.cdf = out.cdf_nor - phi * (g1 * he2 / 6 + g2 * he3 / 24 + a * he5);
      // The truncated series can leave the range 0 to 1. With the dump option on, the raw value is
      // kept.
      if (!p.dump) out.cdf = std::clamp(out.cdf, VK_R(0.0), VK_R(1.0));
      out.pdf = phi * (1 + g1 * he3 / 6 + g2 * he4 / 24 + a * he6);
      // The expansion can also turn the density negative; the logarithm then uses 1e-20 while the
      // density is reported as computed.
      out.lnf = vk::log(out.pdf > 0 ? out.pdf : VK_R(1e-20));
      out.has_lnf = true;
      break;
    }
    case kind::t: {
      const real df = p.df;
      // H acts as a precision: the value is multiplied by sqrt(H) before the standard T tails are
      // taken, and inverse() divides by the same factor.
      const real t = vk::sqrt(p.h) * z;
      int fault = 0;
      if (c == 0) {
        real lower, upper;
        t_tails(t, df, lower, upper);
        set_tails(out, lower, upper);
      } else {
        out.cdf = NCTPRB(t, df, c, fault);
      }
      // The central density in logs, including the ln sqrt(H) that the change of scale brings. DF
      // = 1, H = 1 and x = 0 give ln(1 / pi), the Cauchy peak.
      if (c == 0)
        pdf_from_log(vk::log(vk::sqrt(p.h)) + GAMLN((df + 1) / 2) - GAMLN(df / 2) -
                         vk::log(df * num::pi()) / 2 - (df + 1) / 2 * vk::log(1 + p.h * x * x / df),
                     out);
      break;
    }
    case kind::f: {
      if (x < 0) return invalid_data(row, x, out);
      const real d1 = p.df1, d2 = p.df2;
      if (c == 0) {
        real lower, upper;
        f_distribution_tails(x, d1, d2, lower, upper);
        set_tails(out, lower, upper);
        // At x = 0 the logarithm is undefined, so the tails are set but the density keeps its
        // cleared value.
        if (x != 0)
          pdf_from_log((d1 / 2 - 1) * vk::log(x) + GAMLN((d1 + d2) / 2) +
                           (d1 / 2) * vk::log(d1 / d2) - GAMLN(d1 / 2) - GAMLN(d2 / 2) -
                           ((d1 + d2) / 2) * vk::log(1 + (d1 / d2) * x),
                       out);
      } else {
        real lower, upper;
        // The routine is given half the noncentrality, and a false result turns the row into a
        // reported error.
        if (!noncentral_f_tails(x, d1, d2, c / 2, lower, upper)) return series_limit(out);
        set_tails(out, lower, upper);
      }
      break;
    }
    case kind::chi: {
      if (x < 0) return invalid_data(row, x, out);
      const real df = p.df;
      if (c == 0) {
        real cdf;
        // PCHI returns the upper tail and delivers the lower one through its last argument.
        const real upper = PCHI(x, df, cdf);
        set_tails(out, cdf, upper);
        if (x > 0)
          pdf_from_log((df / 2 - 1) * vk::log(x) - x / 2 - (df / 2) * num::ln2() - GAMLN(df / 2),
                       out);
      } else {
        real lower, upper;
        if (!noncentral_chi_tails(x, df, c / 2, lower, upper)) return series_limit(out);
        set_tails(out, lower, upper);
      }
      break;
    }
    case kind::gamma: {
      // Values at or below 0 are not reported as errors here: the row stays cleared and only the
      // common end is applied.
      if (x <= 0) break;
      const real u = x / p.p;
      pdf_from_log((p.q - 1) * vk::log(u) - u - vk::log(p.p) - GAMLN(p.q), out);
      real cdf;
      // If X is gamma with scale P and shape Q, then 2X / P is chi-square with 2Q degrees of
      // freedom. P = 2, Q = 1 and x = 2 give an upper tail of exp(-1) = 0.36788.
      const real upper = PCHI(2 * x / p.p, 2 * p.q, cdf);
      set_tails(out, cdf, upper);
      break;
    }
    case kind::weibull: {
      if (x < 0) return invalid_data(row, x, out);
      const real e = vk::pow(x / p.p, p.q);
      // expm1 keeps a small lower tail: for e = 1E-20, 1 - exp(-e) would round to 0, while this
      // returns 1E-20.
      set_tails(out, -vk::expm1(-e), vk::exp(-e));
      if (x == 0 && p.q < 1) {
        // The density has a pole at 0: marked, and no log-likelihood term.
        out.pdf = VK_R(999999.0);
        out.upper = 1 - out.cdf;
        return;
      }
      out.pdf = p.q * vk::pow(x, p.q - 1) / vk::pow(p.p, p.q) * vk::exp(-e);
      break;
    }
    case kind::gg: {
      if (x <= 0) return invalid_data(row, x, out);
      pdf_from_log(vk::log(c) + (c * p.q - 1) * vk::log(x) - c * p.q * vk::log(p.p) - GAMLN(p.q) -
                       vk::pow(x / p.p, c),
                   out);
      real lower, upper;
      // (x / P)^C follows a gamma distribution with shape Q, so both tails come from the
      // incomplete gamma function.
      incomplete_gamma(p.q, vk::pow(x / p.p, c), lower, upper);
      out.cdf = lower;
      out.upper = upper;
      return;
    }
    case kind::beta: {
      // The end points are excluded too, because the log density needs both ln x and ln(1 - x).
      if (x <= 0 || x >= 1) {
        print_line(" OBS. " + ed::I(row, 5) + " DATA IS NOT INSIDE OF 0-1 RANGE     " + g(x));
        out = row_values{};
        return;
      }
      real lower, upper;
      beta_tails(x, 1 - x, p.p, p.q, lower, upper);
      set_tails(out, lower, upper);
      pdf_from_log((p.p - 1) * vk::log(x) + (p.q - 1) * vk::log(1 - x) - lnb_, out);
      break;
    }
    case kind::ig2: {
      if (x < 0) return invalid_data(row, x, out);
      if (x == 0) break;
      const real nu = p.v, s2 = p.s * p.s;
      const real xp = vk::pow(x, nu + 1);
      // For a tiny x the power underflows to 0; the test then gives a density of 0 instead of 0 /
      // 0.
      out.pdf = xp != 0 ? a_ig2_ * vk::exp(-nu * s2 / (2 * x * x)) / xp : 0;
      real cdf;
      const real upper = PCHI(nu * s2 / (x * x), nu, cdf);
      // The tails change places because V S^2 / x^2 falls as x grows: a large x corresponds to a
      // small chi-square value.
      set_tails(out, upper, cdf);
      break;
    }
    case kind::extreme: {
      // One exponential of the sum, so that far in the lower tail the
      // density goes to 0 instead of infinity times 0.
      set_tails(out, vk::exp(-vk::exp(-z)), -vk::expm1(-vk::exp(-z)));
      out.pdf = vk::exp(-z - vk::exp(-z));
      break;
    }
    case kind::logistic: {
      // With the absolute value the exponential stays at or below 1, so a large negative z cannot
      // produce infinity over infinity.
      const real e = vk::exp(-vk::fabs(z));  // the density is even in z
      out.pdf = e / ((1 + e) * (1 + e));
      set_tails(out, 1 / (1 + vk::exp(-z)), 1 / (1 + vk::exp(z)));
      break;
    }
    case kind::lognormal:
      if (z < 0) return invalid_data(row, x, out);
      if (z == 0) break;
      out.pdf = vk::exp(-vk::log(z) * vk::log(z) / 2) / (z * num::sqrt_2pi());
      set_tails(out, CDFNOR(vk::log(z)), CDFNOR(-vk::log(z)));
      break;
    case kind::pareto:
      if (z < 1) return invalid_data(row, x, out);
      out.pdf = c * vk::pow(z, -c - 1);
      // The lower tail 1 - z^(-C) goes through expm1 to keep its digits near z = 1. C = 2 and z =
      // 2 give tails of 0.75 and 0.25.
      set_tails(out, -vk::expm1(-c * vk::log(z)), vk::pow(z, -c));
      break;
    case kind::power:
      if (z < 0 || z > 1) return invalid_data(row, x, out);
      out.cdf = vk::pow(z, c);
      out.pdf = c * vk::pow(z, c - 1);
      break;
    case kind::exponential: {
      if (x < 0) return invalid_data(row, x, out);
      const real e = vk::exp(-x / p.mean);
      out.pdf = e / p.mean;
      set_tails(out, -vk::expm1(-x / p.mean), e);
      break;
    }
    case kind::burr2: {
      const real e = vk::exp(-x);
      out.pdf = p.k * e / vk::pow(1 + e, p.k + 1);
      out.cdf = vk::pow(1 + e, -p.k);
      break;
    }
    case kind::burr3: {
      if (x < 0) return invalid_data(row, x, out);
      // x^(-C) is infinite at 0 for a positive C, so the row is left cleared there.
      if (x == 0) break;
      const real u = vk::pow(x, -c);
      out.cdf = vk::pow(1 + u, -p.k);
      out.pdf = p.k * c * u / x * vk::pow(1 + u, -p.k - 1);
      break;
    }
    case kind::burr12: {
      if (x < 0) return invalid_data(row, x, out);
      const real u = vk::pow(x, c);
      out.pdf = p.k * c * vk::pow(x, c - 1) / vk::pow(1 + u, p.k + 1);
      out.cdf = 1 - vk::pow(1 + u, -p.k);
      break;
    }
    case kind::binomial: {
      const real n = p.n;
      if (x > n || x < 0) return invalid_data(row, x, out);
      // The distribution function is a step function, so a fractional value counts as the integer
      // below it: 2.7 is treated as 2.
      const real k = vk::floor(x);
      real lower, upper;
      binomial_tails(k, n, p.p, lower, upper);
      set_tails(out, lower, upper);
      // The probability directly, so that it keeps its digits where the
      // distribution function is close to 1.
      if (p.p <= 0 || p.p >= 1)
        out.pdf = (p.p <= 0 ? k == 0 : k == n) ? 1 : 0;
      else
        out.pdf = vk::exp(ln_choose(n, k) + k * vk::log(p.p) + (n - k) * vk::log1p(-p.p));
      break;
    }
    case kind::geometric:
    case kind::pascal:
    case kind::negbin: {
      if (x < 0 || !whole(x)) return invalid_data(row, x, out);
      const real k = vk::round(x), q = 1 - p.p;
      if (k_ == kind::geometric) {
        out.pdf = p.p * vk::pow(q, k);
        // The upper tail is the chance that the first k + 1 trials all fail. P = 0.25 and k = 2
        // give 0.75^3 = 0.42188. The lower tail uses expm1 and log1p so that a small P loses no
        // digits.
        set_tails(out, -vk::expm1((k + 1) * vk::log1p(-p.p)), vk::pow(q, k + 1));
        break;
      }
      // At least X successes in X + k trials: I_P(X, k + 1).
      if (q <= 0) {
        out.cdf = 1;
      } else {
        real lower, upper;
        // The beta ratio is obtained as the upper tail of an F variable, hence the swap in
        // set_tails(). X = 1, k = 0 and P = 0.5 give F = 1 with 2 and 2 degrees of freedom, whose
        // upper tail is 0.5 = P.
        f_distribution_tails(q * p.x / (p.p * (k + 1)), 2 * (k + 1), 2 * p.x, lower, upper);
        set_tails(out, upper, lower);
      }
      out.pdf = q <= 0 ? (k == 0 ? 1 : 0)
                       : vk::exp(vk::lgamma(p.x + k) - vk::lgamma(p.x) - vk::lgamma(k + 1) +
                                 p.x * vk::log(p.p) + k * vk::log(q));
      break;
    }
    case kind::hypergeo: {
      const real N = p.bign, X = p.bigx, n = p.n;
      if (x > n || x < 0) return invalid_data(row, x, out);
      const std::int64_t k = static_cast<std::int64_t>(vk::trunc(x));
      const real lnall = ln_choose(N, n);
      real sum = 0, term = 0;
      // Adds the probabilities of 0 to k one by one. After the loop term still holds the one for
      // k, which becomes the density. BIGN = 10, BIGX = 5, N = 4 and k = 2 give (5 + 50 + 100) /
      // 210 = 0.73810, with density 100 / 210 = 0.47619.
      for (std::int64_t i = 0; i <= k; ++i) {
        const real ri = static_cast<real>(i);
        // Outside the support (more successes than the population holds,
        // or more failures) the probability is 0.
        if (ri > X || n - ri > N - X)
          term = 0;
        else
          term = vk::exp(ln_choose(X, ri) + ln_choose(N - X, n - ri) - lnall);
        sum += term;
      }
      // Rounding in the sum could push it slightly above 1.
      out.cdf = std::min(sum, VK_R(1.0));
      out.pdf = term;
      break;
    }
    case kind::poisson: {
      if (!(x >= 0)) return invalid_data(row, x, out);  // NaN too
      // Beyond the integer range (1E30, Infinity) every count lies below.
      if (x >= VK_R(4.0e18)) {
        out.pdf = 0;
        set_tails(out, 1, 0);
        break;
      }
      real lower, upper;
      poisson_tails(static_cast<long long>(vk::trunc(x)), p.mean, out.pdf, lower, upper);
      set_tails(out, lower, upper);
      break;
    }
    case kind::imhof: {
      real arg = x;
      out.cdf = FQUAD(arg, eigen_.data(), static_cast<int>(n_eigen_));
      break;
    }
    case kind::davies: {
      const qf_strides strides{static_cast<int>(p.dfvector.spacing),
                               static_cast<int>(p.lambda.spacing),
                               p.ncentr.name.empty() ? 0 : static_cast<int>(p.ncentr.spacing)};
      // Without NCENTR the pointer refers to this single zero and its stride is 0, so each element
      // read is the same 0.
      static const real no_delta = 0;
      const real* delta = p.ncentr.name.empty() ? &no_delta : &WK(p.ncentr.first_word);
      int lim = p.limit;
      real value = 0;
      QFDAV(&WK(p.dfvector.first_word), &WK(p.lambda.first_word), delta, p.n, p.s, value, x,
            p.accuracy, lim, strides, p.dump);
      out.cdf = value;
      break;
    }
    case kind::empir: {
      // The share of the sample at x and at or below it.
      const real n = static_cast<real>(sample_.size());
      if (n <= 0) break;
      // Both searches need the sorted order that set_sample() establishes. For the sample 1, 2, 2,
      // 5 and x = 2, below is at index 3 and at is at index 1, giving cdf 0.75, density 0.5 and
      // upper tail 0.25.
      const auto below = std::upper_bound(sample_.begin(), sample_.end(), x);
      const auto at = std::lower_bound(sample_.begin(), sample_.end(), x);
      out.cdf = static_cast<real>(below - sample_.begin()) / n;
      out.pdf = static_cast<real>(below - at) / n;
      out.upper = static_cast<real>(sample_.end() - below) / n;
      out.upper_direct = true;
      break;
    }
    case kind::sempir: {
      const real n = static_cast<real>(sample_.size());
      if (n <= 0) break;
      // The bandwidth is also 0 when all sample values are equal, so front() stands for the whole
      // sample and the result is a single step.
      if (!(bandwidth_ > 0)) {
        // A sample of one value: nothing to smooth.
        out.cdf = x >= sample_.front() ? 1 : 0;
        out.pdf = x == sample_.front() ? 1 : 0;
        break;
      }
      real f = 0, F = 0, U = 0;
      // Averages a normal curve centred on each observation, so every row costs a full pass over
      // the sample. The upper tail has its own sum to keep its digits far to the right.
      for (real v : sample_) {
        const real u = (x - v) / bandwidth_;
        f += VK_R(0.3989422804014327) * vk::exp(-u * u / 2);
        F += CDFNOR(u);
        U += CDFNOR(-u);
      }
      out.pdf = f / (n * bandwidth_);
      out.cdf = F / n;
      out.upper = U / n;
      out.upper_direct = true;
      break;
    }
    case kind::binormal:
      break;
  }
  if (!out.upper_direct) out.upper = 1 - out.cdf;
  // Types without a log density of their own add ln PDF where it is
  // positive.
  if (!out.has_lnf && out.pdf > 0 && likelihood_) {
    out.lnf = vk::log(out.pdf);
    out.has_lnf = true;
  }
}

// In the closed forms below prob is an upper-tail probability: an exponential with mean 2 and prob
// 0.05 gives 2 ln 20 = 5.99146. crit and pdf both stay 0 where no value is found.
void distribution::inverse(real prob, real& crit, real& pdf) {
  parameters& p = p_;
  row_values r;
  auto pdf_at = [&](real x) {
    // row() expects x and z together. The standardised types pass the solved value as z itself;
    // the others derive z from the mean and standard deviation.
    const real z = standardised() ? x : (x - p.mean) / p.stdev;
    row(x, z, 0, r);
    return r.pdf;
  };
  crit = 0;
  pdf = 0;
  switch (k_) {
    case kind::normal:
      crit = NORINV(prob);
      pdf = k_norm_ * vk::exp(-crit * crit / 2);
      return;
    case kind::t:
      crit = CRITAB(p.df, prob) / vk::sqrt(p.h);
      pdf = pdf_at(crit);
      return;
    case kind::f:
      crit = FINV(p.df1, p.df2, prob);
      // The density is looked up only below crit_high(); beyond it, or for a negative result, pdf
      // stays 0.
      if (crit >= 0 && crit < crit_high()) pdf = pdf_at(crit);
      return;
    case kind::chi:
    case kind::gamma: {
      // The gamma quantile is found on the chi-square scale with 2Q degrees of freedom and
      // converted back by P / 2 below, the reverse of the 2x / P used in row().
      const real df = k_ == kind::chi ? p.df : 2 * p.q;
      if (prob == 0 && k_ == kind::chi) {
        // An upper tail of 0 has no finite critical value, so this large number stands in its
        // place.
        crit = VK_R(99999.0);
      } else {
        int fault = 0;
        crit = CHIINV(prob, df, fault);
        if (fault > 0) {
          print_line(" ..UNABLE TO COMPUTE CRITICAL VALUE FOR " + g(prob) +
                     g(k_ == kind::chi ? df : p.q) + ed::I(fault, 3));
          crit = 0;
          return;
        }
        if (k_ == kind::gamma) crit = crit * p.p / 2;
      }
      pdf = pdf_at(crit);
      return;
    }
    case kind::beta: {
      int fault = 0;
      crit = BETINV(p.p, p.q, prob, fault);
      // Outside the open interval row() would print a range message, so the density is not looked
      // up there.
      if (crit > 0 && crit < 1) pdf = pdf_at(crit);
      return;
    }
    case kind::ig2: {
      if (prob == 0) return;
      // P(X > c) = P(chi2_v < v s^2 / c^2): the chi-square value whose lower
      // tail is prob, solved on prob itself.
      int fault = 0;
      // k equals 1 / c^2. With V = 4 and S = 1, a chi-square value of 1 gives k = 0.25 and a
      // critical value of 2.
      const real k = chi_square_lower_quantile(prob, p.v, fault) / (p.s * p.s * p.v);
      if (k > 0) {
        crit = 1 / vk::sqrt(k);
        pdf = pdf_at(crit);
      }
      return;
    }
    // ln(1 - prob) through log1p, so that a small prob keeps its digits.
    case kind::extreme:
      crit = -vk::log(-vk::log1p(-prob));
      break;
    case kind::logistic: {
      // This is ln((1 - prob) / prob); prob = 0.05 gives 2.94444.
      crit = vk::log1p(-prob) - vk::log(prob);
      break;
    }
    case kind::pareto:
      crit = vk::pow(prob, -1 / p.c);
      break;
    case kind::power:
      // Solves z^C = 1 - prob: C = 2 and prob = 0.75 give z = 0.5.
      crit = vk::exp(vk::log1p(-prob) / p.c);
      break;
    case kind::exponential:
      crit = p.mean * vk::log(1 / prob);
      pdf = vk::exp(-crit / p.mean) / p.mean;
      return;
    case kind::geometric:
      // Solves (1 - P)^(k + 1) = prob for k without rounding to an integer. P = 0.5 and prob =
      // 0.125 give 3 - 1 = 2.
      crit = vk::log(prob) / vk::log(1 - p.p) - 1;
      pdf = p.p * vk::pow(1 - p.p, crit);
      return;
    default:
      return;
  }
  // The standardised types: the density at z = crit.
  pdf = pdf_at(crit);
}

void distribution::binormal(real x, real y, real rho, row_values& out) {
  out = row_values{};
  out.cdf = BIVNOR(x, y, rho, out.pdf);
  // This is the complement of the joint lower probability, not the chance that both variables
  // exceed their limits.
  out.upper = 1 - out.cdf;
}

}  // namespace vk::distrib

namespace vk::distrib {

// Takes over the values and sorts them, which the binary searches and front() in row() depend on.
// EMPIR and SEMPIR rows need this call first; with an empty sample they are left without a
// computed probability.
void distribution::set_sample(std::vector<real> values) {
  std::sort(values.begin(), values.end());
  sample_ = std::move(values);
  bandwidth_ = 0;
  const std::size_t n = sample_.size();
  // Leaving the bandwidth at 0 sends a one-value SEMPIR sample to the step branch of row().
  if (k_ != kind::sempir || n < 2) return;
  // Normal-reference bandwidth: 0.9 min(s, IQR / 1.34) n^(-1/5), the
  // quartiles interpolated between order statistics; the standard
  // deviation alone when the quartiles coincide.
  real mean = 0;
  for (real v : sample_) mean += v / static_cast<real>(n);
  real ss = 0;
  for (real v : sample_) ss += (v - mean) * (v - mean);
  const real sd = vk::sqrt(ss / static_cast<real>(n - 1));
  auto quantile = [&](real q) {
    // The position may fall between two order statistics. For 1, 2, 3, 4 the upper quartile is at
    // 2.25, giving 3.25, and the lower at 0.75, giving 1.75. Capping hi at n - 1 keeps the last
    // position inside the sample.
    const real h = (static_cast<real>(n) - 1) * q;
    const std::size_t lo = static_cast<std::size_t>(h);
    const std::size_t hi = std::min(lo + 1, n - 1);
    return sample_[lo] + (h - static_cast<real>(lo)) * (sample_[hi] - sample_[lo]);
  };
  const real iqr = (quantile(VK_R(0.75)) - quantile(VK_R(0.25))) / VK_R(1.34);
  // In the same example iqr = 1.5 / 1.34 = 1.1194 is below sd = 1.2910, so it is used and the
  // bandwidth becomes 0.9 * 1.1194 * 4^(-0.2) = 0.7635.
  const real spread = iqr > 0 ? std::min(sd, iqr) : sd;
  bandwidth_ = VK_R(0.9) * spread * vk::pow(static_cast<real>(n), VK_R(-0.2));
}

}  // namespace vk::distrib

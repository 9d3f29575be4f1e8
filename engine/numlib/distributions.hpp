// Distribution functions of the numerical library: log-gamma, the normal,
// chi-square, F, Student t, beta and bivariate normal distributions, their
// inverses, the noncentral t and F distribution functions and a guarded
// exponential.
//
// Conventions: arguments by reference (scalars) or pointer, one real result.
// Routines that can fail write a fault word (0 success). Inverse routines
// return the value exceeded with the given (upper-tail) probability.
// Sentinels: 9.9999999999999e37 for log-gamma of x <= 0, +-1e38 for critical
// values outside the domain. Nothing here keeps state between calls.
#pragma once

#include "engine/core/real.hpp"

namespace vk {

// Sentinel values returned for impossible arguments.
real gamln_sentinel();  // 9.9999999999999e37
inline real crit_high() { return VK_R(1e38); }
inline real crit_low() { return VK_R(-1e38); }

// ln Gamma(x); 9.9999999999999e37 for x <= 0; exactly 0 at 1 and 2.
real GAMLN(const real& x);
// Gamma(x) = exp(GAMLN(x)).
real GAMFN(const real& x);

// Standard normal distribution function, kept inside [tiny, 1 - tiny].
real CDFNOR(const real& z);

// Upper tail P(chi2_df > x); cdf receives P(chi2_df <= x). Returns 1 with
// cdf = 0 (and prints " ...ERROR..IN PCHI") when df <= 0 or x < 0.
// Fault 3 from the incomplete gamma routine (no convergence) is reported
// through the same message.
real PCHI(const real& x, const real& df, real& cdf);

// Regularised incomplete beta I_x(p, q); lnbeta = ln B(p, q) supplied by the
// caller. fault 1: p <= 0 or q <= 0; 2: x outside [0, 1] (both return x);
// 3: the continued fraction did not converge (partial value returned).
real BETAIN(const real& x, const real& p, const real& q, const real& lnbeta, int& fault);

// Upper tail P(F > f) of the central F(df1, df2) distribution; 1 for f <= 0.
real FPROB(const real& f, const real& df1, const real& df2);

// Both tails of the incomplete beta ratio, each computed directly: lower =
// I_x(p, q), upper = 1 - I_x(p, q), with x and cx = 1 - x given by the
// caller (so that either can be exact). Returns 0, or 1 when the continued
// fraction reached its cap.
int beta_tails(const real& x, const real& cx, const real& p, const real& q, real& lower,
               real& upper);

// P(F <= f) and P(F > f) of the central F(df1, df2), each direct.
int f_distribution_tails(const real& f, const real& df1, const real& df2, real& lower, real& upper);

// P(T <= t) and P(T > t) of the central Student t with df > 0, each direct.
void t_tails(const real& t, const real& df, real& lower, real& upper);

// Chi-square value with upper-tail probability alpha, to the build's
// precision (the root of the smaller tail). fault 1: alpha <= 0 (999999.0
// returned) or alpha >= 1 (0); 2: df <= 0; 6: the root search reached its
// cap (the last value returned).
real CHIINV(const real& alpha, const real& df, int& fault);

// Chi-square value whose lower tail P(chi2_df <= x) is lower (0 < lower <
// 1), solved on lower itself so that a small one keeps its digits. fault as
// CHIINV's.
real chi_square_lower_quantile(const real& lower, const real& df, int& fault);

// x with I_x(p, q) = 1 - alpha. fault 1: p or q <= 0; 2: 1 - alpha outside
// [0, 1] (both return 1 - alpha); 4: the root search reached its cap.
real BETINV(const real& p, const real& q, const real& alpha, int& fault);

// F value with upper-tail probability alpha; 0 for alpha = 0, +1e38 for
// alpha = 1, -1e38 for other alpha outside (0, 1) or a df <= 0.
real FINV(const real& df1, const real& df2, const real& alpha);

// Student t value with upper-tail probability prob, to the build's
// precision; -1e38 for df < 1 or prob outside (0, 1], +1e38 for prob = 0.
real CRITAB(const real& df, const real& prob);

// Standard normal value z with P(Z > z) = p, to the build's precision;
// p = 0 and p = 1 stand for 1e-20 in that tail; -1e38 for p outside [0, 1].
real NORINV(const real& p);

// P(X <= x, Y <= y) of the standard bivariate normal with correlation rho
// (|rho| <= 1); dens receives the density at (x, y).
real BIVNOR(const real& x, const real& y, const real& rho, real& dens);

// exp(x); above ln(huge) it returns exp(x mod L) with n = int(x / L) factors
// exp(L) removed and prints the overflow line.
real EXPSAF(const real& x, int& n);

// Noncentral t: P(T <= t) with df degrees of freedom and noncentrality delta.
// fault 2: df <= 0 (result 0); 1: series not converged (partial sum).
real NCTPRB(const real& t, const real& df, const real& delta, int& fault);

// Noncentral F: P(F' <= f) with Poisson mean lambda (half the noncentrality),
// summing central F terms until the next term is below tol. Prints the stop
// error line 10 when 9999 terms do not reach tol.
real NCFPRB(const real& f, const real& df1, const real& df2, const real& lambda, const real& tol);

// Both tails of the noncentral chi-square (df degrees of freedom) and F
// (df1, df2) distributions with Poisson mean lambda (half the
// noncentrality), each summed directly as a Poisson mixture of central
// tails, outward from the Poisson mode, to the engine's precision, small
// tails included (a tail below the smallest normal number comes out 0). The
// weights spread over a few standard deviations, sqrt(lambda) terms each:
// at most a million terms are taken on either side of the mode, so a
// lambda beyond about 4e10 cannot be summed. Then both tails are 0 and the
// result is false.
bool noncentral_chi_tails(const real& x, const real& df, const real& lambda, real& lower,
                          real& upper);
bool noncentral_f_tails(const real& f, const real& df1, const real& df2, const real& lambda,
                        real& lower, real& upper);

// Poisson distribution function P(X <= k) with mean lambda > 0, summed by
// the term recurrence t_i = t_(i-1) lambda / i (no factorials, no overflow);
// pdf receives P(X = k). Returns 0 with pdf 0 for k < 0.
real poisson_cdf(long long k, const real& lambda, real& pdf);
// The same with both tails, P(X <= k) and P(X > k), each summed directly.
void poisson_tails(long long k, const real& lambda, real& pdf, real& lower, real& upper);

// Regularised incomplete gamma functions for a > 0, x >= 0: lower receives
// P(a, x), upper receives Q(a, x) = 1 - P(a, x), each computed directly so
// that small tails keep their relative accuracy. Returns 0, or 1 when a
// series or continued fraction reached its iteration cap.
int incomplete_gamma(real a, real x, real& lower, real& upper);

}  // namespace vk

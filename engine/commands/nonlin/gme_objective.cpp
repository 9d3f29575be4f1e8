// The dual criterion of generalised maximum entropy estimation.
#include "engine/commands/nonlin/gme_objective.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/core/real.hpp"

namespace vk::nl {
namespace {

std::size_t at(int i, int j, int ld) {
  return static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(ld);
}

// ln(sum_l prior_l exp(term_l) + eps) without overflow: the terms are
// taken relative to the largest ln prior + term, so that no exponential is
// cut and the value is the true one however far the multipliers go. A zero
// prior drops its point; an empty sum counts as small. The shifted
// exponentials exp(a_l - top) are left in e (n reals) when it is given.
template <class Prior, class Term>
real log_sum(int n, Prior prior, Term term, real eps, real small, real* e = nullptr) {
  real top = 0;
  bool any = false;
  for (int l = 0; l < n; ++l) {
    const real q = prior(l);
    if (!(q > 0)) continue;
    const real a = log(q) + term(l);
    if (!any || a > top) top = a;
    any = true;
  }
  if (!any) {
    if (e != nullptr)
      for (int l = 0; l < n; ++l) e[l] = 0;
    return log(small + eps);
  }
  real sum = 0;
  for (int l = 0; l < n; ++l) {
    const real q = prior(l);
    const real x = q > 0 ? exp(log(q) + term(l) - top) : real(0);
    if (e != nullptr) e[l] = x;
    sum += x;
  }
  return top + log(sum + (eps != 0 ? eps * exp(-top) : real(0)));
}

// Index a_tg = sum_k x_tk lambda_gk of category block c (0-based) of the
// choice model.
real choice_index(const gme_problem& p, const real* lambda, int t, int c) {
  real a = 0;
  for (int k = 0; k < p.m; ++k) a += p.x[at(t, k, p.nobs)] * lambda[c * p.m + k];
  return a;
}

// Category prior pi_tg (g 0-based) of the choice model.
real category_prior(const gme_problem& p, int t, int g) {
  return p.q.empty() ? real(1) / p.qc : p.q[at(t, g, p.nobs)];
}

// ln Psi_t of observation t of the linear model.
real error_term(const gme_problem& p, const real* lambda, int t, real* e = nullptr) {
  const real s = p.sign();
  return log_sum(
      p.J, [&](int l) { return p.error_prior(t, l); },
      [&](int l) { return -s * lambda[t] * p.v[at(t, l, p.nobs)]; }, p.logeps, p.small, e);
}

// ln Omega_k of coefficient k of the linear model (M > 0).
real coefficient_term(const gme_problem& p, real tk, int k, real* e = nullptr) {
  return log_sum(
      p.M, [&](int l) { return p.coef_prior(k, l); },
      [&](int l) { return tk * p.z[at(k, l, p.m)]; }, p.logeps, p.small, e);
}

bool choice_dual(const gme_problem& p, const real* lambda, real& f) {
  const int L = p.left_out;
  std::vector<real> a(static_cast<std::size_t>(p.qc), 0);
  real A = 0, R = 0, V = 0;
  for (int t = 0; t < p.nobs; ++t) {
    const int gt = static_cast<int>(p.y[t]) + 1;
    int c = 0;
    for (int g = 1; g <= p.qc; ++g) {
      if (g == L) continue;
      a[g - 1] = choice_index(p, lambda, t, c++);
      if (g == gt) A += a[g - 1];
      if (p.J > 0) {
        const real ag = a[g - 1];
        V += log_sum(
            p.J, [&](int l) { return p.error_prior(t, l); },
            [&](int l) { return ag * p.v[at(t, l, p.nobs)]; }, p.logeps, p.small);
      }
    }
    // D_t = sum_g pi_tg exp(a_tg), the left-out category's index 0.
    R += log_sum(
        p.qc, [&](int g) { return category_prior(p, t, g); },
        [&](int g) { return g + 1 == L ? real(0) : a[g]; }, 0, p.small);
  }
  f = -A + R + V;
  return isfinite(f);
}

}  // namespace

int gme_problem::parameters() const {
  if (qc < 2) return nobs;
  return m * (qc - 1 + (left_out == 0 ? 1 : 0));
}

real gme_problem::coef_prior(int k, int l) const {
  if (!qprior || qc >= 2) return 1;
  return q[at(k, l, m)];
}

real gme_problem::error_prior(int t, int l) const {
  if (uprior) return u[at(t, l, nobs)];
  return qc >= 2 ? real(1) / J : real(1);
}

real gme_problem::tau(const real* lambda, int k) const {
  real sum = 0;
  for (int t = 0; t < nobs; ++t) sum += x[at(t, k, nobs)] * lambda[t];
  return -sign() * sum;
}

namespace {
// The penalty on the first multipliers; false outside the barrier's band.
bool penalty(const gme_problem& p, const real* lambda, real& pen) {
  pen = 0;
  const int n = std::min(p.nobs, p.parameters());
  const real lo = p.penlow, hi = p.penhigh, rho = p.penlambda;
  for (int t = 0; t < n; ++t) {
    const real l = lambda[t];
    switch (p.pentype) {
      case 1:
        pen += exp((l - hi) * rho) + exp((lo - l) * rho);
        break;
      case 2:
        pen += (l - hi) * rho + (lo - l) * rho;
        break;
      case 3:
        if (!(l > lo && l < hi)) return false;
        pen += (1 / (hi - l) + 1 / (l - lo)) / (rho * rho);
        break;
      default:
        break;
    }
  }
  return isfinite(pen);
}
}  // namespace

bool gme_dual(const gme_problem& p, const real* lambda, real& f) {
  real pen = 0;
  if (!penalty(p, lambda, pen)) return false;
  if (p.qc >= 2) {
    if (!choice_dual(p, lambda, f)) return false;
    f += pen;
    return isfinite(f);
  }
  const real s = p.sign();
  real A = 0, R = 0, V = 0;
  for (int t = 0; t < p.nobs; ++t) A += p.y[t] * lambda[t];
  if (p.M == 0) {
    R = log_sum(
        p.m, [&](int k) { return p.coef_prior(k, 0); }, [&](int k) { return p.tau(lambda, k); },
        p.logeps, p.small);
  } else {
    for (int k = 0; k < p.m; ++k) R += coefficient_term(p, p.tau(lambda, k), k);
  }
  for (int t = 0; t < p.nobs && p.J > 0; ++t) V += error_term(p, lambda, t);
  // The penalty raises the minimised value whatever the sign.
  f = s * (A + s * R + s * V) + pen;
  return isfinite(f);
}

namespace {
// Normalises n shifted exponentials to probabilities.
void normalise(real* e, int n) {
  real sum = 0;
  for (int l = 0; l < n; ++l) sum += e[l];
  for (int l = 0; l < n; ++l) e[l] = sum > 0 ? e[l] / sum : 0;
}
}  // namespace

void gme_coefficient_probabilities(const gme_problem& p, const real* lambda, int k, real* pk) {
  coefficient_term(p, p.tau(lambda, k), k, pk);
  normalise(pk, p.M);
}

void gme_error_probabilities(const gme_problem& p, const real* lambda, int t, real* wt) {
  error_term(p, lambda, t, wt);
  normalise(wt, p.J);
}

void gme_choice_probabilities(const gme_problem& p, const real* lambda, int t, real* pc) {
  std::vector<real> a(static_cast<std::size_t>(p.qc), 0);
  int c = 0;
  for (int g = 1; g <= p.qc; ++g)
    if (g != p.left_out) a[g - 1] = choice_index(p, lambda, t, c++);
  log_sum(
      p.qc, [&](int g) { return category_prior(p, t, g); }, [&](int g) { return a[g]; }, 0, p.small,
      pc);
  normalise(pc, p.qc);
}

}  // namespace vk::nl

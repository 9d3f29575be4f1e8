/*
 * Evaluates a response curve that has shared coefficients and one level per group of observations.
 * A pass walks the observations in order, refits the level at each group start, stores it in the
 * data and in state kept between calls, and finally writes coefficients and levels to a temporary
 * file. A call with code 1000 takes the group count and that file, differentiates the likelihood
 * numerically over coefficients and levels together, and prints standard errors from the inverted
 * Hessian. It therefore has to follow a completed pass.
 */
#include "engine/expr/grouped_model.hpp"

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/packed_index.hpp"
#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/expr/messages.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/quasi_newton.hpp"
#include "engine/output/private_temp.hpp"
#include "engine/output/stops.hpp"

namespace vk::expr {

namespace {

// Survives between MINDRV calls. Levels are stored from index 1, hence the extra element; previous
// is the residual the rho term of the next observation needs.
struct group_state {
  int groups = 0;
  std::array<real, grouped_max_groups + 1> levels{};
  real previous = 0;
};
run_record<group_state> grouped;
group_state& state() { return grouped; }

// 2 pi as the model has always taken it.
const real two_pi = VK_R(6.2831853071796);

// Negative log likelihood of normal errors with the variance replaced by ssr / n, so smaller is
// better.
real likelihood(real ssr, int n) {
  const real nn = static_cast<real>(n);
  return VK_R(0.5) * nn * vk::log(two_pi * ssr / nn) + VK_R(0.5) * nn;
}

std::string parameter_file() { return private_temp_file("VOSK_11"); }

// The k0 coefficients come first, then the levels in group order; the code 1000 branch of MINDRV
// relies on this order. Values are rounded to the printed digits.
void write_parameters(const real* b, int k0) {
  std::ofstream out(parameter_file(), std::ios::trunc);
  std::vector<real> all(b, b + k0);
  for (int g = 1; g <= state().groups; ++g)
    all.push_back(state().levels[static_cast<std::size_t>(g)]);
  for (std::size_t i = 0; i < all.size(); ++i) {
    out << fortran_g(all[i], 13, 5);
    if (i % 5 == 4 || i + 1 == all.size()) out << "\n";
  }
}

}  // namespace

void grouped_model_reset() { state() = group_state{}; }

// Takes the levels as parameters instead of refitting them: p holds two coefficients, rho third
// when code is 4, then one level per group start in data order.
real MINCBK(const real* p, const real* data, int nobs, int code) {
  auto D = [&](int t, int c) { return data[static_cast<std::size_t>(c - 1) * nobs + (t - 1)]; };
  const bool ar = code == 4;
  const real rho = ar ? p[2] : 0;
  int next = ar ? 3 : 2;
  real level = 0;
  bool started = false;
  real f = 0, sum = 0;
  for (int t = 1; t <= nobs; ++t) {
    if (D(t, 5) < VK_R(1.5)) {
      level = p[next++];
      started = true;
      // A group's first residual has no predecessor, so nothing carries over from the group
      // before.
      f = 0;
    }
    const real lv = started ? level : D(t, 3);
    const real r = D(t, 1) - response_curve(D(t, 2), lv, p[0], p[1]);
    sum += ar ? (r - rho * f) * (r - rho * f) : r * r;
    f = r;
  }
  return likelihood(sum, nobs);
}

// Central differences; each parameter is put back before the next one moves, so p returns
// unchanged. last receives the value at the final upward-shifted point, not at p itself.
void MINOBJ(real* p, int k, real* grad, real* hess, const real* data, int nobs, real& last,
            int code) {
  auto f = [&]() { return MINCBK(p, data, nobs, code); };
  const real h1 = VK_R(0.00005), h2 = VK_R(0.0001);
  for (int i = 0; i < k; ++i) {
    const real keep = p[i];
    p[i] = keep + h1;
    const real fp = f();
    p[i] = keep - h1;
    const real fm = f();
    p[i] = keep;
    // 1 / (2 * h1) = 10000.
    grad[i] = (fp - fm) * 10000;
  }
  const real f0 = f();
  for (int j = 1; j <= k; ++j) {
    const real keep = p[j - 1];
    p[j - 1] = keep + h2;
    const real fp = f();
    if (k == 1) last = fp;
    p[j - 1] = keep - h2;
    const real fm = f();
    p[j - 1] = keep;
    hess[packed_at(j, j)] = (fp + fm - 2 * f0) * VK_R(1e8);
  }
  for (int j = 2; j <= k; ++j)
    for (int kk = 1; kk < j; ++kk) {
      const real pj = p[j - 1], pk = p[kk - 1];
      auto at = [&](real sj, real sk) {
        p[j - 1] = pj + sj * h1;
        p[kk - 1] = pk + sk * h1;
        const real v = f();
        p[j - 1] = pj;
        p[kk - 1] = pk;
        return v;
      };
      const real fpp = at(1, 1), fmm = at(-1, -1), fpm = at(1, -1), fmp = at(-1, 1);
      // The divisor is 4 * h1 * h1 = 1e-8, the same scale as h2 * h2 on the diagonal.
      hess[packed_at(kk, j)] = (fpp + fmm - fpm - fmp) * VK_R(1e8);
      last = fpp;
    }
}

// With obs 0 the whole sample is run, giving the likelihood and mean square; otherwise value is
// the fitted value of that one observation and msq stays 0.
void MINDRV(int code, int k0, const real* b, real* data, int nobs, int obs, real& value,
            real& msq) {
  auto D = [&](int t, int c) -> real& {
    return data[static_cast<std::size_t>(c - 1) * nobs + (t - 1)];
  };
  group_state& gs = state();
  msq = 0;
  if (code == 1000) {
    const int k = gs.groups + 2;
    // 67 parameters need 2278 elements and pass; 68 need 2346 and stop.
    if (k * (k + 1) / 2 > 2300) {
      put_line(" ...ERROR..IMAX3 MUST BE RAISED TO " + fmt_int(k * (k + 1) / 2, 10));
      XXIT(0);
    }
    // The exponent, the scale and the levels of the last evaluation, read
    // back from the parameter file (a rho in third place is passed over).
    std::vector<real> all;
    std::ifstream in(parameter_file());
    for (std::string w; in >> w;) {
      real x = 0;
      if (parse_real(w, x)) all.push_back(x);
    }
    std::vector<real> p(static_cast<std::size_t>(k), VK_R(0.0));
    for (int i = 0; i < k; ++i) {
      // With k0 = 3, parameter 2 (the first level) comes from element 3.
      const std::size_t from =
          i < 2 ? static_cast<std::size_t>(i) : static_cast<std::size_t>(k0 + i - 2);
      if (from < all.size()) p[static_cast<std::size_t>(i)] = all[from];
    }
    std::vector<real> grad(static_cast<std::size_t>(k)),
        hess(static_cast<std::size_t>(k * (k + 1) / 2));
    real last = 0;
    MINOBJ(p.data(), k, grad.data(), hess.data(), data, nobs, last, 1000);
    value = last;
    std::vector<std::string> lines{" LAST FUNCTION VALUE= " + format_roundtrip(last)};
    int fault = 0;
    if (PCHINV(hess.data(), k, fault) != 0) {
      put_lines(lines);
      INVERR(fault);
      return;
    }
    lines.push_back(" COVARIANCE MATRIX");
    lines.push_back(std::string(20, ' ') + "COEFFICIENT         STD.ERROR            TRATIO");
    for (int i = 1; i <= k; ++i) {
      const real var = hess[packed_at(i, i)];
      // A negative variance has no root; -1 marks it in the table.
      const real se = var < 0 ? VK_R(-1.0) : vk::sqrt(var);
      const real pi = p[static_cast<std::size_t>(i - 1)];
      lines.push_back(fmt_int(i, 8) + fortran_g(pi, 20, 8) + fortran_g(se, 20, 8) +
                      fortran_g(pi / se, 20, 8));
    }
    put_lines(lines);
    return;
  }
  const int c = code < 0 ? -code : code;
  // The group count restarts here, so single observations must be asked for in ascending order
  // from 1 for levels to land in their places.
  if (obs < 2) gs.groups = 0;
  const int first = obs == 0 ? 1 : obs, last = obs == 0 ? nobs : obs;
  const real rho = c == 4 && k0 >= 3 ? b[2] : 0;
  real ssr = 0, m = 0;
  minim_settings nl;
  for (int t = first; t <= last; ++t) {
    m = 0;
    if (c > 1) {
      if (D(t, 5) < VK_R(1.5)) {
        gs.groups += 1;
        gs.previous = 0;
        if (gs.groups > grouped_max_groups) {
          put_line(" ...ERROR..DIMENSIONS TOO SMALL FOR" + fmt_int(gs.groups, 10));
          XXIT(0);
        }
        // Column 4 is the group's length, kept within the sample: from t = 8 with length 5 and 10
        // observations, the end 12 becomes 10.
        int glast = t + static_cast<int>(vk::trunc(D(t, 4))) - 1;
        if (glast > nobs) glast = nobs;
        if (glast < t) glast = t;
        real v = D(t, 3);
        MINIM(data, nobs, &v, 1, code, t, glast, b, nl);
        // Later observations of the group read their level from column 3, also in later calls.
        for (int s = t; s <= glast; ++s) D(s, 3) = v;
        gs.levels[static_cast<std::size_t>(gs.groups)] = v;
      }
      m = response_curve(D(t, 2), D(t, 3), b[0], b[1]);
    }
    if (obs == 0) {
      // Must be taken before previous is overwritten with this observation's residual.
      const real u = c == 4 ? rho * gs.previous : 0;
      gs.previous = D(t, 1) - m;
      ssr += (D(t, 1) - m - u) * (D(t, 1) - m - u);
    }
  }
  if (obs == 0) {
    value = likelihood(ssr, nobs);
    msq = ssr / static_cast<real>(nobs);
  } else {
    value = m;
  }
  if (obs == 0 || obs == nobs) write_parameters(b, k0);
}

}  // namespace vk::expr

// 2SLS and INSTRUME with AR(1) errors (AUTO): repeated two-stage passes
// over the equation's columns transformed with the current AR(1)
// coefficient, x(t) - rho x(t-1), the first row scaled by sqrt(1 - rho^2)
// or dropped; rho re-estimated from the untransformed residuals after each
// pass until it settles or the pass limit is reached.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/commands/systems/systems.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"

namespace vk {
namespace {

using column = std::vector<real>;

// Raw cross product of two columns over rows first..n-1.
real dot(const column& a, const column& b, int first) {
  real s = 0;
  for (std::size_t t = static_cast<std::size_t>(first); t < a.size(); ++t) s += a[t] * b[t];
  return s;
}

// One two-stage pass: y on the columns x, instruments w (raw, the constant
// among them). False when a moment matrix cannot be inverted.
bool two_stage(const std::vector<column>& x, const column& y, const std::vector<column>& w,
               int first, std::vector<real>& b, std::vector<real>& xpx_inv) {
  const int K = static_cast<int>(x.size()), E = static_cast<int>(w.size());
  std::vector<real> wi(static_cast<std::size_t>(E) * (E + 1) / 2);
  for (int j = 1; j <= E; ++j)
    for (int i = 1; i <= j; ++i) wi[packed_at(i, j)] = dot(w[i - 1], w[j - 1], first);
  int fault = 0;
  if (PCHINV(wi.data(), E, fault) != 0) {
    INVERR(std::max(1, std::abs(fault)));
    return false;
  }
  // W'x for every column and for y.
  std::vector<std::vector<real>> wx(static_cast<std::size_t>(K + 1), std::vector<real>(E));
  for (int a = 0; a <= K; ++a)
    for (int e = 0; e < E; ++e) wx[a][e] = dot(w[e], a < K ? x[a] : y, first);
  auto projected = [&](int a, int c) {  // x_a' P x_c
    real s = 0;
    for (int i = 1; i <= E; ++i)
      for (int j = 1; j <= E; ++j) s += wx[a][i - 1] * wi[packed_at(i, j)] * wx[c][j - 1];
    return s;
  };
  xpx_inv.assign(static_cast<std::size_t>(K) * (K + 1) / 2, 0);
  b.assign(static_cast<std::size_t>(K), 0);
  for (int c = 1; c <= K; ++c) {
    for (int a = 1; a <= c; ++a) xpx_inv[packed_at(a, c)] = projected(a - 1, c - 1);
    b[c - 1] = projected(c - 1, K);
  }
  std::vector<real> f(xpx_inv);
  if (PCHSLV(f.data(), K, b.data(), fault) != 0 || PCHINV(f.data(), -K, fault) != 0) {
    INVERR(std::max(1, std::abs(fault)));
    return false;
  }
  xpx_inv = f;
  return true;
}

}  // namespace

bool ar1_two_stage(ar1_problem& p) {
  const int N = static_cast<int>(p.y.size()), K = static_cast<int>(p.x.size());
  const int first = p.drop ? 1 : 0;
  real rho = p.rho;
  int iter = p.iter;
  for (int pass = 0;;) {
    // The equation's columns, transformed when rho is set or after the
    // first pass; the instruments stay as they are.
    std::vector<column> xt(p.x);
    column yt(p.y);
    if (rho != 0 || pass > 0) {
      if (!p.drop && fabs(rho) >= 1 && p.print)
        print_line(" ...WARNING..UNSTABLE RHO..ERRORS BELOW..USE DROP OPTION");
      const real r0 = sqrt(fabs(1 - rho * rho));
      auto transform = [&](column& c) {
        for (int t = N - 1; t >= 1; --t) c[t] -= rho * c[t - 1];
        if (!p.drop) c[0] *= r0;
      };
      for (column& c : xt) transform(c);
      transform(yt);
    }
    if (!two_stage(xt, yt, p.w, first, p.b, p.xpx_inv)) return false;
    ++pass;
    // Residuals of the transformed rows (the fit) and of the data.
    real sse = 0;
    p.e.assign(static_cast<std::size_t>(N), 0);
    std::vector<real> u(static_cast<std::size_t>(N));
    for (int t = 0; t < N; ++t) {
      real ft = 0, fu = 0;
      for (int a = 0; a < K; ++a) {
        ft += p.b[a] * xt[a][t];
        fu += p.b[a] * p.x[a][t];
      }
      p.e[t] = yt[t] - ft;
      if (t >= first) sse += p.e[t] * p.e[t];
      u[t] = p.y[t] - fu;
    }
    p.sse = sse;
    if (p.print) print_line(ed::I(pass, 10) + ed::F(rho, 20, 5) + ed::G(sse, 20, 5));
    p.xt = xt;
    p.yt = yt;
    p.passes = pass;
    p.rho = rho;
    if (pass >= iter) break;
    real num = 0, den = 0;
    for (int t = 1; t < N; ++t) num += u[t] * u[t - 1];
    for (int t = 0; t < N - 1; ++t) den += u[t] * u[t];
    const real next = den != 0 ? num / den : 0;
    if (fabs(next - rho) < p.conv) iter = pass + 1;
    rho = next;
  }
  return true;
}

}  // namespace vk

// Modified Gram-Schmidt regression, moment-matrix transforms, cross products
// and the dot product.
#include "engine/numlib/regression_kernels.hpp"

#include <cstdio>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/real_arith.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"

namespace vk {

void GSREG(real* x, int b, int c, int lda, bool covariance, int& collinearity) {
  trace_if("GSREG");
  auto X = [&](int i, int j) -> real& { return x[static_cast<long>(j - 1) * lda + (i - 1)]; };
  const int nobs = b - 1;
  if (nobs < c - 1) {
    char line[80];
    std::snprintf(line, sizeof line, " ...ERROR..FEWER OBSERVATIONS THAN VARIABLES:%6d", nobs);
    print_line(line);
    collinearity = 999;
    return;
  }
  // The column norms d(j) live in work row b. With b = c that row is also
  // where r(j, c) belongs, so the norms are kept aside until the end.
  std::vector<real> dside;
  if (b <= c) dside.assign(static_cast<std::size_t>(c), VK_R(0.0));
  auto D = [&](int j) -> real& { return b <= c ? dside[j - 1] : X(b, j); };
  // A column is collinear with the earlier ones when what is left of its
  // squared norm after orthogonalisation is a few rounding units (squared,
  // since these are squared norms) of what it was: 20 eps^2 is the binary64
  // threshold of about 1e-30, and scales with the build's precision.
  const real collinear_ratio = 20 * machine().epsilon * machine().epsilon;
  int m = c;
  for (int j = 1; j <= c; ++j) {
    real d = 0;
    for (int i = 1; i <= nobs; ++i) d = radd_mul(d, X(i, j), X(i, j));
    D(j) = d;
    real v = d;
    for (int l = 1; l < j; ++l) v = radd_mul(v, rmul(X(j, l), X(j, l)), D(l));
    if (j == c) break;
    if (collinear_ratio * v >= d) {
      m = j;
      break;
    }
    const real inv = 1 / d;
    for (int p = j + 1; p <= c; ++p) {
      real s = 0;
      for (int i = 1; i <= nobs; ++i) s = radd_mul(s, X(i, p), X(i, j));
      const real r = rmul(s, inv);
      for (int i = 1; i <= nobs; ++i) X(i, p) = rsub_mul(X(i, p), r, X(i, j));
      X(b, p) = r;  // column j is still in use: park r(j, p) in the work row
    }
    for (int p = j + 1; p <= c; ++p) X(p, j) = X(b, p);  // r(j, p) below the diagonal
  }
  collinearity = m == c ? 0 : m;
  // Coefficients of column m on columns 1..m-1, into row b-1.
  if (m >= 2) {
    X(b - 1, m - 1) = X(m, m - 1);
    for (int p = m - 2; p >= 1; --p) {
      real s = X(m, p);
      for (int l = p + 1; l <= m - 1; ++l) s -= X(l, p) * X(b - 1, l);
      X(b - 1, p) = s;
    }
  }
  if (b <= c)
    for (int j = 1; j <= m; ++j) X(b, j) = dside[j - 1];
  if (covariance && nobs != m - 1) {
    // Upper triangle of (X'X)^-1 = R^-1 D^-1 R^-T, bottom row first.
    for (int i = m - 1; i >= 1; --i) {
      for (int j = m - 1; j >= i; --j) {
        real s = i == j ? 1 / X(b, i) : 0;
        for (int l = i + 1; l <= m - 1; ++l) s -= X(l, i) * (l <= j ? X(l, j) : X(j, l));
        X(i, j) = s;
      }
    }
  }
  if (covariance && collinearity != 0) INVERR(collinearity);
}

void MATMOM(const real* a, real* b, int n, real s, const real* x, const real* w, int mode) {
  trace_if("MATMOM");
  if (mode < 1 || mode > 7) mode = 1;
  auto weight = [&](int i) -> real {
    switch (mode) {
      case 5:
        return w[i - 1] + s * x[i - 1] * x[i - 1];
      case 7:
        return w[i - 1] + s;
      default:
        return w[i - 1];
    }
  };
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= j; ++i) {
      const std::size_t p = packed_at(i, j);
      const real v = a[p];
      switch (mode) {
        case 1:
          b[p] = v - s * x[i - 1] * x[j - 1];
          break;
        case 2:
          b[p] = v + s * x[i - 1] * x[j - 1];
          break;
        case 3:
          b[p] = v / s;
          break;
        case 6:
          b[p] = v + s;
          break;
        default: {  // 4, 5, 7: scaling by the weights
          real r;
          if (i == j) {
            const real wj = weight(j);
            if (wj == 0)
              r = v == 0 ? 1 : 0;
            else
              r = v / vk::fabs(wj);
          } else {
            const real ww = weight(i) * weight(j);
            r = ww > 0 ? v / vk::sqrt(ww) : 0;
          }
          if (mode == 4 && !(i == j && weight(j) == 0)) r /= s;
          b[p] = r;
        }
      }
    }
  }
}

void WCROSS(const real* x, const real* y, real* c, int k2, int k, int n) {
  for (int j = 1; j <= k; ++j) {
    const real* yj = y + static_cast<long>(j - 1) * n;
    for (int i = 1; i <= j; ++i) {
      const real* xi = x + static_cast<long>(i - 1) * n;
      real s = 0;
      for (int t = 0; t < n; ++t) s += xi[t] * yj[t];
      c[packed_at(i, j)] = s;
    }
  }
}

real DOTPR(int n, const real* x, const real* y) {
  real s = 0;
  for (int i = 0; i < n; ++i) s += x[i] * y[i];
  return s;
}

}  // namespace vk

// Householder tridiagonalisation of a symmetric matrix (tred2 with its
// tolerance argument) and the accumulation of the orthogonal matrix.
#include "engine/numlib/tridiagonal.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/real_arith.hpp"
#include "engine/numlib/matrix_kernels.hpp"

namespace vk {

real trihh_tolerance(int nm, int n, const real* z) {
  // A reflection is skipped when the part of the row it would annihilate is
  // below the rounding level of the whole matrix (squared, as the test is on
  // a sum of squares): the perturbation is then no larger than rounding, for
  // a matrix of any scale.
  real s = 0;
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= n; ++i) {
      const real v = z[static_cast<long>(j - 1) * nm + (i - 1)];
      s = radd(s, i == j ? rmul(v, v) : rmul(rmul(2, v), v));
    }
  const real eps = machine().epsilon;
  return eps * eps * s;
}

void TRIHH(int nm, int n, real tol, real* d, real* e, real* z, bool accumulate) {
  if (n < 1) return;
  auto Z = [&](int i, int j) -> real& { return z[static_cast<long>(j - 1) * nm + (i - 1)]; };
  auto D = [&](int i) -> real& { return d[i - 1]; };
  auto E = [&](int i) -> real& { return e[i - 1]; };
  if (n == 1) {
    D(1) = Z(1, 1);
    E(1) = 0;
    Z(1, 1) = 1;
    return;
  }
  if (n == 2) {
    D(1) = Z(1, 1);
    D(2) = Z(2, 2);
    E(1) = 0;
    E(2) = Z(2, 1);
    Z(1, 1) = 1;
    Z(2, 2) = 1;
    Z(1, 2) = 0;
    Z(2, 1) = 0;
    return;
  }
  // Row i of the lower triangle, copied out so that the loops below run
  // down columns; every sum still takes its terms in the order of the
  // row-by-row formulation, so the results are the same bits.
  std::vector<real> row(static_cast<std::size_t>(n) + 1), acc(static_cast<std::size_t>(n) + 1);
  for (int i = n; i >= 2; --i) {
    int l = i - 2;
    real f = Z(i, i - 1);
    real g = 0;
    for (int k = 1; k <= l; ++k) g = radd_mul(g, Z(i, k), Z(i, k));
    real h = g + f * f;
    if (g <= tol) {
      E(i) = f;
      h = 0;
    } else {
      l = l + 1;
      g = f >= 0 ? -vk::sqrt(h) : vk::sqrt(h);
      E(i) = g;
      h = h - f * g;
      Z(i, i - 1) = f - g;
      for (int k = 1; k <= l; ++k) row[k] = Z(i, k);
      // acc(j) = sum over k <= j of Z(j, k) Z(i, k), then over k > j of
      // Z(k, j) Z(i, k), each in ascending k.
      for (int j = 1; j <= l; ++j) {
        Z(j, i) = row[j] / h;
        acc[j] = 0;
      }
      for (int k = 1; k <= l; ++k) {
        const real* col = &Z(1, k);
        const real rk = row[k];
        for (int j = k; j <= l; ++j) acc[j] = radd_mul(acc[j], col[j - 1], rk);
      }
      f = 0;
      for (int j = 1; j <= l; ++j) {
        const real* col = &Z(1, j);
        real s = acc[j];
        for (int k = j + 1; k <= l; ++k) s = radd_mul(s, col[k - 1], row[k]);
        E(j) = s / h;
        f = radd_mul(f, s, Z(j, i));
      }
      const real hh = f / (h + h);
      for (int j = 1; j <= l; ++j) E(j) = rsub_mul(E(j), hh, row[j]);
      // Z(j, k) -= Z(i, j) E(k) + E(j) Z(i, k) for k <= j, down column k.
      for (int k = 1; k <= l; ++k) {
        real* col = &Z(1, k);
        const real ek = E(k), rk = row[k];
        for (int j = k; j <= l; ++j)
          col[j - 1] = rsub(col[j - 1], radd(rmul(row[j], ek), rmul(E(j), rk)));
      }
    }
    D(i) = h;
  }
  D(1) = 0;
  E(1) = 0;
  if (!accumulate) {
    // The diagonal of the reduced matrix; the accumulation below would
    // leave it in place before reading it.
    for (int i = 1; i <= n; ++i) D(i) = Z(i, i);
    return;
  }
  for (int i = 1; i <= n; ++i) {
    const int l = i - 1;
    if (D(i) != 0) {
      for (int k = 1; k <= l; ++k) row[k] = Z(i, k);
      const real* coli = &Z(1, i);
      for (int j = 1; j <= l; ++j) {
        real* colj = &Z(1, j);
        real g = 0;
        for (int k = 1; k <= l; ++k) g = radd_mul(g, row[k], colj[k - 1]);
        for (int k = 1; k <= l; ++k) colj[k - 1] = rsub_mul(colj[k - 1], g, coli[k - 1]);
      }
    }
    D(i) = Z(i, i);
    Z(i, i) = 1;
    for (int j = 1; j <= l; ++j) {
      Z(i, j) = 0;
      Z(j, i) = 0;
    }
  }
}

#if VK_HAVE_CBLAS && VK_QUAD

bool blocked_tridiagonal(int nm, int n, real tol, real* d, real* e, real* z) {
  if (n < 3 || nm < n) return false;
  // Columns of a panel; below the trailing order sliced_min the
  // matrix-vector products of a panel run as plain sums.
  constexpr int panel = 16, sliced_min = 48;
  // Columns of the rest updated by one product.
  constexpr int column_block = 128;
  const std::int64_t ld = nm;
  auto B = [&](int i, int j) -> real& { return z[j * ld + i]; };
  // The whole matrix from its lower triangle, then rows and columns in
  // reverse order: the steps from the first column onward then take the
  // rows of the matrix from the last one, as TRIHH does, and a matrix
  // graded towards its last rows keeps that grading for QL.
  for (int j = 0; j < n; ++j)
    for (int i = j + 1; i < n; ++i) B(j, i) = B(i, j);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int i2 = n - 1 - i, j2 = n - 1 - j;
      if (j * n + i < j2 * n + i2) std::swap(B(i, j), B(i2, j2));
    }
  const auto un = static_cast<std::size_t>(n);
  std::vector<real> w(un * panel), diag(un), sub(un), tmp(2 * panel), corr(un), col(un), left,
      right, lower, prod;
  sliced_matrix cut;
  // The panel's vectors v and w as they come, column 2q the step's v and
  // 2q + 1 its w (rows from the panel's first), cut for the corrections.
  sliced_columns vw;
  for (int p0 = 0; p0 < n; p0 += panel) {
    const int pb = std::min(panel, n - p0), m = n - p0;
    // W(r, q): row r (of the matrix) of the panel's q-th vector w; the
    // reflection of step q is I - v v' tau, v in column p0 + q below the
    // diagonal with its leading 1, and the panel's steps together change
    // the rest by - V W' - W V'.
    auto W = [&](int r, int q) -> real& {
      return w[static_cast<std::size_t>(q) * static_cast<std::size_t>(m) +
               static_cast<std::size_t>(r - p0)];
    };
    for (int j = p0; j < n; ++j)
      for (int i = j + 1; i < n; ++i) B(j, i) = B(i, j);
    // The products of a panel are all with its starting matrix, whose part
    // right of the current column the steps leave as it is.
    const bool sliced = m >= sliced_min && cut.cut(&B(p0, p0), m, m, ld);
    // The corrections by the panel's earlier steps go through the slices of
    // its vectors while every vector is taken.
    bool by_slices = sliced;
    if (by_slices) vw.reset(m, 2 * pb);
    // Step q's v and w join the slices, their rows p0 .. p0 + q as zeros.
    auto add_step = [&](int q) {
      if (!by_slices || q == pb - 1) return;
      const int c = p0 + q;
      std::fill(col.begin(), col.begin() + (c + 1 - p0), VK_R(0.0));
      std::copy(&B(c + 1, c), &B(0, c) + n, col.begin() + (c + 1 - p0));
      by_slices = vw.add(col.data());
      std::copy(&W(c + 1, q), &W(c + 1, q) + (n - c - 1), col.begin() + (c + 1 - p0));
      by_slices = by_slices && vw.add(col.data());
    };
    for (int q = 0; q < pb; ++q) {
      const int c = p0 + q;
      real* x = &B(0, c);
      if (by_slices && q > 0) {
        // x -= V W(c, :)' + W V(c, :)', each row's sum rounded once.
        for (int j = 0; j < q; ++j) {
          tmp[static_cast<std::size_t>(2 * j)] = W(c, j);
          tmp[static_cast<std::size_t>(2 * j + 1)] = B(c, p0 + j);
        }
        vw.rows_times(c - p0, n - c, 2 * q, tmp.data(), corr.data());
        for (int r = c; r < n; ++r) x[r] = rsub(x[r], corr[static_cast<std::size_t>(r - c)]);
      }
      for (int j = 0; j < q && !by_slices; ++j) {
        const real* v = &B(0, p0 + j);
        const real wc = W(c, j), vc = v[c];
        for (int r = c; r < n; ++r) x[r] = rsub_mul(rsub_mul(x[r], v[r], wc), W(r, j), vc);
      }
      diag[static_cast<std::size_t>(c)] = x[c];
      if (c == n - 1) break;
      const real alpha = x[c + 1];
      real ss = 0;
      for (int r = c + 2; r < n; ++r) ss = radd_mul(ss, x[r], x[r]);
      real tau = 0;
      if (ss <= tol) {
        // Below the rounding level of the matrix: left out, as TRIHH does.
        sub[static_cast<std::size_t>(c)] = alpha;
        for (int r = c + 2; r < n; ++r) x[r] = 0;
      } else {
        const real norm = vk::sqrt(alpha * alpha + ss);
        const real beta = alpha >= 0 ? -norm : norm;
        tau = (beta - alpha) / beta;
        const real scale = 1 / (alpha - beta);
        for (int r = c + 2; r < n; ++r) x[r] = rmul(x[r], scale);
        sub[static_cast<std::size_t>(c)] = beta;
      }
      x[c + 1] = 1;
      const int len = n - c - 1;
      const real* v = x + c + 1;
      real* y = &W(c + 1, q);
      if (tau == 0) {
        std::fill(y, y + len, VK_R(0.0));
        add_step(q);
        continue;
      }
      if (sliced) {
        // v's leading 1 apart, so that the rest of v, far below 1, sets
        // the grid of its slices; the matrix's column is added after.
        cut.multiply(c + 1 - p0, len, c + 2 - p0, len - 1, v + 1, y);
        const real* lead = &B(c + 1, c + 1);
        for (int r = 0; r < len; ++r) y[r] = radd(y[r], lead[r]);
      } else {
        std::fill(y, y + len, VK_R(0.0));
        for (int l = 0; l < len; ++l) {
          const real* col = &B(c + 1, c + 1 + l);
          const real vl = v[l];
          if (vl != 0)
            for (int r = 0; r < len; ++r) y[r] = radd_mul(y[r], col[r], vl);
        }
      }
      // The panel's earlier steps, not yet in the matrix: y -= V (W' v) + W (V' v).
      if (by_slices && q > 0) {
        // (V' v, W' v) by columns, then y -= [V W] (W' v, V' v) by rows.
        vw.columns_times(c + 1 - p0, len, 2 * q, v, corr.data());
        for (int j = 0; j < q; ++j) {
          tmp[static_cast<std::size_t>(2 * j)] = corr[static_cast<std::size_t>(2 * j + 1)];
          tmp[static_cast<std::size_t>(2 * j + 1)] = corr[static_cast<std::size_t>(2 * j)];
        }
        vw.rows_times(c + 1 - p0, len, 2 * q, tmp.data(), corr.data());
        for (int r = 0; r < len; ++r) y[r] = rsub(y[r], corr[static_cast<std::size_t>(r)]);
      }
      for (int j = 0; j < q && !by_slices; ++j) {
        const real* wj = &W(c + 1, j);
        real t = 0;
        for (int r = 0; r < len; ++r) t = radd_mul(t, wj[r], v[r]);
        tmp[static_cast<std::size_t>(j)] = t;
      }
      for (int j = 0; j < q && !by_slices; ++j) {
        const real* vj = &B(c + 1, p0 + j);
        const real t = tmp[static_cast<std::size_t>(j)];
        for (int r = 0; r < len; ++r) y[r] = rsub_mul(y[r], vj[r], t);
      }
      for (int j = 0; j < q && !by_slices; ++j) {
        const real* vj = &B(c + 1, p0 + j);
        real t = 0;
        for (int r = 0; r < len; ++r) t = radd_mul(t, vj[r], v[r]);
        tmp[static_cast<std::size_t>(j)] = t;
      }
      for (int j = 0; j < q && !by_slices; ++j) {
        const real* wj = &W(c + 1, j);
        const real t = tmp[static_cast<std::size_t>(j)];
        for (int r = 0; r < len; ++r) y[r] = rsub_mul(y[r], wj[r], t);
      }
      real dot = 0;
      for (int r = 0; r < len; ++r) {
        y[r] = rmul(tau, y[r]);
        dot = radd_mul(dot, y[r], v[r]);
      }
      const real half = -(VK_R(0.5) * tau * dot);
      for (int r = 0; r < len; ++r) y[r] = radd_mul(y[r], half, v[r]);
      add_step(q);
    }
    // The rest of the matrix, lower triangle: A -= [V W] [W V]'.
    const int t0 = p0 + pb, mt = n - t0, k = 2 * pb;
    if (mt < 1) continue;
    const auto smt = static_cast<std::size_t>(mt), sk = static_cast<std::size_t>(k);
    left.resize(smt * sk);
    right.resize(smt * sk);
    for (int q = 0; q < pb; ++q)
      for (int r = 0; r < mt; ++r) {
        const real v = B(t0 + r, p0 + q), wr = W(t0 + r, q);
        left[static_cast<std::size_t>(q) * smt + static_cast<std::size_t>(r)] = v;
        left[static_cast<std::size_t>(pb + q) * smt + static_cast<std::size_t>(r)] = wr;
        right[static_cast<std::size_t>(r) * sk + static_cast<std::size_t>(q)] = wr;
        right[static_cast<std::size_t>(r) * sk + static_cast<std::size_t>(pb + q)] = v;
      }
    // By blocks of columns, each from its diagonal down, so that the
    // products leave out most of the upper triangle.
    const int blocks = (mt + column_block - 1) / column_block;
    const int width = (mt + blocks - 1) / blocks;
    for (int j0 = 0; j0 < mt; j0 += width) {
      const int cw = std::min(width, mt - j0), rows = mt - j0;
      const auto srows = static_cast<std::size_t>(rows);
      lower.resize(srows * sk);
      for (int q = 0; q < k; ++q)
        std::copy_n(&left[static_cast<std::size_t>(q) * smt + static_cast<std::size_t>(j0)], rows,
                    &lower[static_cast<std::size_t>(q) * srows]);
      prod.resize(srows * static_cast<std::size_t>(cw));
      dense_product(lower.data(), &right[static_cast<std::size_t>(j0) * sk], prod.data(), rows, k,
                    cw);
      for (int j = 0; j < cw; ++j) {
        real* col = &B(t0 + j0, t0 + j0 + j);
        const real* pj = &prod[static_cast<std::size_t>(j) * srows];
        for (int i = j; i < rows; ++i) col[i] = rsub(col[i], pj[i]);
      }
    }
  }
  // Back to the order of the rows: the reversed tridiagonal matrix.
  for (int i = 0; i < n; ++i) {
    d[i] = diag[static_cast<std::size_t>(n - 1 - i)];
    e[i] = i == 0 ? VK_R(0.0) : sub[static_cast<std::size_t>(n - 1 - i)];
  }
  return true;
}

#else

bool blocked_tridiagonal(int, int, real, real*, real*, real*) { return false; }

#endif

}  // namespace vk

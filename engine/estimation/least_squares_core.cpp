#include "engine/estimation/least_squares_core.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <type_traits>

#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/real_arith.hpp"
#include "engine/core/records.hpp"
#include "engine/core/wide_clones.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/real_records.hpp"

namespace vk::est {
namespace {

// The triangular factor of [X y], built from rows by plane rotations (one
// row) or reflections (many rows).
struct triangle {
  int n = 0;  // columns, the dependent one last
  std::vector<real> r;
  explicit triangle(int cols) : n(cols), r(static_cast<std::size_t>(cols) * cols, 0) {}
  real& at(int i, int j) { return r[static_cast<std::size_t>(j) * n + i]; }  // 0-based
  // Folds one row z (n values, overwritten) into the factor.
  void fold(real* z) {
    for (int j = 0; j < n; ++j) {
      const real c0 = z[j];
      if (c0 == 0) continue;
      const real a = at(j, j);
      const real h = sqrt(a * a + c0 * c0);
      const real c = a / h, s = c0 / h;
      at(j, j) = h;
      for (int k = j + 1; k < n; ++k) {
        const real t = at(j, k);
        at(j, k) = c * t + s * z[k];
        z[k] = c * z[k] - s * t;
      }
    }
  }
#if VK_QUAD
  // Folds m rows at once (w: m by n, column-major, overwritten).
  void fold_rows(real* w, std::int64_t m);
#endif
};

#if VK_QUAD
// Columns c..c+G-1 of w (m rows, column-major) reflected by column j of the
// fold below (v0 and tau its reflection's); tri is the triangle's n x n
// column-major storage. When column c is the next one, its squared norm
// after the update goes to sig_next.
template <int G>
[[gnu::always_inline]] inline void reflect_columns(real* tri, int n, real* w, std::int64_t m, int j,
                                                   int c, real v0, real tau, real& sig_next,
                                                   bool& have_next) {
  auto at = [&](int i, int k) -> real& { return tri[static_cast<std::size_t>(k) * n + i]; };
  const real* bj = w + static_cast<std::size_t>(j) * m;
  real* bc[G];
  real s[G], f[G];
  for (int g = 0; g < G; ++g) {
    bc[g] = w + static_cast<std::size_t>(c + g) * m;
    s[g] = v0 * at(j, c + g);
  }
  for (std::int64_t i = 0; i < m; ++i)
    for (int g = 0; g < G; ++g) s[g] = radd_mul(s[g], bj[i], bc[g][i]);
  for (int g = 0; g < G; ++g) {
    f[g] = tau * s[g];
    at(j, c + g) -= f[g] * v0;
  }
  if (c == j + 1) {
    real q = 0;
    for (std::int64_t i = 0; i < m; ++i) {
      for (int g = 0; g < G; ++g) bc[g][i] = rsub_mul(bc[g][i], f[g], bj[i]);
      q = radd_mul(q, bc[0][i], bc[0][i]);
    }
    sig_next = q;
    have_next = true;
  } else {
    for (std::int64_t i = 0; i < m; ++i)
      for (int g = 0; g < G; ++g) bc[g][i] = rsub_mul(bc[g][i], f[g], bj[i]);
  }
}

// The fold of m rows into the triangle: one Householder reflection a column
// over the triangle's diagonal element and the m new values, applied to the
// columns after it. The sums over the rows use the inline arithmetic (the
// same bits as the operators). Four columns are updated side by side (their
// sums take integer registers), so that their sums, each taken over the
// rows in order, go on at once rather than one after another; the squared
// norm of the next column is summed as that column is updated.
void fold_block(real* tri, int n, real* w, std::int64_t m) {
  real sig_next = 0;
  bool have_next = false;
  for (int j = 0; j < n; ++j) {
    const real* bj = w + static_cast<std::size_t>(j) * m;
    real sig = sig_next;
    if (!have_next) {
      sig = 0;
      for (std::int64_t i = 0; i < m; ++i) sig = radd_mul(sig, bj[i], bj[i]);
    }
    have_next = false;
    if (sig == 0) continue;
    real& diagonal = tri[static_cast<std::size_t>(j) * n + j];
    const real a = diagonal;
    const real norm = sqrt(a * a + sig);
    const real alpha = a >= 0 ? -norm : norm;
    const real v0 = a - alpha;
    const real tau = 2 / (v0 * v0 + sig);
    int c = j + 1;
    for (; c + 4 <= n; c += 4) reflect_columns<4>(tri, n, w, m, j, c, v0, tau, sig_next, have_next);
    for (; c < n; ++c) reflect_columns<1>(tri, n, w, m, j, c, v0, tau, sig_next, have_next);
    diagonal = alpha;
  }
}

void triangle::fold_rows(real* w, std::int64_t m) { fold_block(r.data(), n, w, m); }

#else
// Binary64: the rows of a fold held row by row instead (row i at w + i ld,
// ld a multiple of four, the columns from n to ld zero), so that one pass
// over the rows takes the sums of all the columns at once in 256-bit
// vectors, each lane a column summed over the rows in order, and the
// update writes whole rows: the same operations as fold_block on the same
// values, in the same order for each column, so the same bits. Lanes of
// columns the reflection does not touch (those before it and the padding)
// get a multiplier of zero; their values are not read again.
// (A typedef: clang keeps the lowered alignment of a typedef's attribute but
// not of an alias declaration's.)
typedef double lane4 __attribute__((vector_size(32), aligned(8)));
constexpr int lanes = 4;
// Columns summed in one pass over the rows: four vectors of sums, enough
// to hide the latency of the additions.
constexpr int tile_vectors = 4;

// The four doubles from p on as one vector (vector types alias their
// elements; the type's alignment is a double's).
[[gnu::always_inline]] inline lane4& vec(double* p) { return *reinterpret_cast<lane4*>(p); }
[[gnu::always_inline]] inline const lane4& vec(const double* p) {
  return *reinterpret_cast<const lane4*>(p);
}

// The sums over the rows of column j times the columns of vectors t0 ..
// t0+NV-1, carried on from s (NV vectors), each in row order.
template <int NV>
[[gnu::always_inline]] inline void column_dots(const double* w, std::int64_t m, int ld, int j,
                                               int t0, double* s) {
  lane4 acc[NV];
  for (int k = 0; k < NV; ++k) acc[k] = vec(s + k * lanes);
  for (std::int64_t i = 0; i < m; ++i) {
    const double* row = w + i * ld;
    const lane4 b = {row[j], row[j], row[j], row[j]};
    for (int k = 0; k < NV; ++k) acc[k] = acc[k] + b * vec(row + (t0 + k) * lanes);
  }
  for (int k = 0; k < NV; ++k) vec(s + k * lanes) = acc[k];
}

// The squares of m rows of w (NV vectors of each, from w on) added to
// sums, each lane in row order.
template <int NV>
[[gnu::always_inline]] inline void add_squares(const double* w, std::int64_t m, int ld,
                                               double* sums) {
  lane4 acc[NV];
  for (int k = 0; k < NV; ++k) acc[k] = vec(sums + k * lanes);
  for (std::int64_t i = 0; i < m; ++i)
    for (int k = 0; k < NV; ++k) {
      const lane4 x = vec(w + i * ld + k * lanes);
      acc[k] = acc[k] + x * x;
    }
  for (int k = 0; k < NV; ++k) vec(sums + k * lanes) = acc[k];
}

// m rows of the columns src (width of them) into w by rows, padded with
// zeros to ld; the squares of each row added to sums (ld values, each lane
// in row order).
VK_WIDE_CLONES void take_rows(const double* const* src, int width, std::int64_t m, double* w,
                              int ld, double* sums) {
  // Column by column: each source is read in order, and the rows written
  // are a few kilobytes that stay in the cache.
  for (int j = 0; j < width; ++j) {
    const double* c = src[j];
    for (std::int64_t i = 0; i < m; ++i) w[i * ld + j] = c[i];
  }
  for (std::int64_t i = 0; i < m; ++i)
    for (int j = width; j < ld; ++j) w[i * ld + j] = 0;
  int k = 0;
  for (; k + tile_vectors <= ld / lanes; k += tile_vectors)
    add_squares<tile_vectors>(w + k * lanes, m, ld, sums + k * lanes);
  switch (ld / lanes - k) {
    case 1:
      add_squares<1>(w + k * lanes, m, ld, sums + k * lanes);
      break;
    case 2:
      add_squares<2>(w + k * lanes, m, ld, sums + k * lanes);
      break;
    case 3:
      add_squares<3>(w + k * lanes, m, ld, sums + k * lanes);
      break;
    default:
      break;
  }
}

VK_WIDE_CLONES void fold_block_by_rows(double* tri, int n, double* w, std::int64_t m, int ld,
                                       double* s, double* f) {
  auto at = [&](int i, int k) -> double& { return tri[static_cast<std::size_t>(k) * n + i]; };
  const int vectors = ld / lanes;
  double sig_next = 0;
  bool have_next = false;
  for (int j = 0; j < n; ++j) {
    double sig = sig_next;
    if (!have_next) {
      sig = 0;
      for (std::int64_t i = 0; i < m; ++i) sig = sig + w[i * ld + j] * w[i * ld + j];
    }
    have_next = false;
    if (sig == 0) continue;
    double& diagonal = at(j, j);
    const double a = diagonal;
    const double norm = std::sqrt(a * a + sig);
    const double alpha = a >= 0 ? -norm : norm;
    const double v0 = a - alpha;
    const double tau = 2 / (v0 * v0 + sig);
    const int c0 = j + 1;
    if (c0 == n) {
      diagonal = alpha;
      continue;
    }
    const int first = c0 / lanes;
    for (int c = first * lanes; c < ld; ++c) s[c] = c >= c0 && c < n ? v0 * at(j, c) : 0;
    for (int t0 = first; t0 < vectors; t0 += tile_vectors) {
      double* st = s + t0 * lanes;
      switch (std::min(tile_vectors, vectors - t0)) {
        case 1:
          column_dots<1>(w, m, ld, j, t0, st);
          break;
        case 2:
          column_dots<2>(w, m, ld, j, t0, st);
          break;
        case 3:
          column_dots<3>(w, m, ld, j, t0, st);
          break;
        default:
          column_dots<4>(w, m, ld, j, t0, st);
          break;
      }
    }
    for (int c = first * lanes; c < ld; ++c) {
      if (c >= c0 && c < n) {
        f[c] = tau * s[c];
        at(j, c) -= f[c] * v0;
      } else {
        f[c] = 0;
      }
    }
    // The update, row by row, with the squares of the vector holding the
    // next column (its norm for the next reflection).
    lane4 q = {0, 0, 0, 0};
    for (std::int64_t i = 0; i < m; ++i) {
      double* row = w + i * ld;
      const lane4 b = {row[j], row[j], row[j], row[j]};
      lane4 x = vec(row + first * lanes) - vec(f + first * lanes) * b;
      vec(row + first * lanes) = x;
      q = q + x * x;
      for (int k = first + 1; k < vectors; ++k)
        vec(row + k * lanes) = vec(row + k * lanes) - vec(f + k * lanes) * b;
    }
    sig_next = q[c0 % lanes];
    have_next = true;
    diagonal = alpha;
  }
}
#endif

// Rows folded into the triangle at once.
constexpr std::int64_t fold_rows_at_once = 256;

// A column is taken as dependent on the earlier ones when what is left of
// its squared norm after them is a few rounding units (squared) of the
// whole: 20 eps^2, about 1e-30 in binary64, scaling with the build's
// precision (the Gram-Schmidt rank test uses the same ratio).
real strict_ratio() { return 20 * machine().epsilon * machine().epsilon; }
// Auxiliary regressions drop a column whose remaining norm is below
// sqrt(eps) of its own (squared: eps): exact duplicates such as the square
// of a 0/1 dummy leave only rounding noise, far below this.
real drop_ratio() { return machine().epsilon; }

// Solves the triangle of m regressors and the dependent column m: b, the
// packed (R'R)^-1 and the sum of squares.
void solve(triangle& t, int m, ls_fit& fit) {
  fit.b.assign(static_cast<std::size_t>(m), 0);
  for (int i = m - 1; i >= 0; --i) {
    real s = t.at(i, m);
    for (int k = i + 1; k < m; ++k) s -= t.at(i, k) * fit.b[static_cast<std::size_t>(k)];
    fit.b[static_cast<std::size_t>(i)] = s / t.at(i, i);
  }
  const real rr = t.at(m, m);
  fit.sse = rr * rr;
  // Rinv (upper), then V = Rinv Rinv'.
  std::vector<real> ri(static_cast<std::size_t>(m) * m, 0);
  auto RI = [&](int i, int j) -> real& { return ri[static_cast<std::size_t>(j) * m + i]; };
  for (int j = 0; j < m; ++j) {
    RI(j, j) = 1 / t.at(j, j);
    for (int i = j - 1; i >= 0; --i) {
      real s = 0;
      for (int k = i + 1; k <= j; ++k) s += t.at(i, k) * RI(k, j);
      RI(i, j) = -s / t.at(i, i);
    }
  }
  fit.v.assign(static_cast<std::size_t>(m) * (m + 1) / 2, 0);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i <= j; ++i) {
      real s = 0;
      for (int k = j; k < m; ++k) s += RI(i, k) * RI(j, k);
      fit.v[packed_at(i + 1, j + 1)] = s;
    }
}

}  // namespace

ls_fit LSREG(data_matrix& X, const std::vector<int>& xcols, int ycol, bool drop_collinear,
             const data_matrix::block_visit& visit) {
  trace_if("LSREG");
  ls_fit fit;
  const int p = static_cast<int>(xcols.size());
  fit.rows = X.rows();
  triangle t(p + 1);
  std::vector<real> norm(static_cast<std::size_t>(p), 0);
  // Each group of rows is folded from the columns src: the regressors in
  // order, then the dependent variable.
  const int width = p + 1;
  std::vector<const real*> src(static_cast<std::size_t>(width));
#if !VK_QUAD
  // Binary64 folds rows held by rows (fold_block_by_rows), the columns
  // padded to a multiple of four with zeros; the squared norms of the
  // columns are summed a row at a time in the same vectors, each lane in
  // row order (the dependent column's lane is left out).
  const int ldw = (width + lanes - 1) / lanes * lanes;
  std::vector<double> w(static_cast<std::size_t>(fold_rows_at_once * ldw), 0);
  std::vector<double> sums(static_cast<std::size_t>(ldw), 0), scratch(2 * ldw, 0);
  auto fold_group = [&](std::int64_t m) {
    take_rows(src.data(), width, m, w.data(), ldw, sums.data());
    fold_block_by_rows(t.r.data(), t.n, w.data(), m, ldw, scratch.data(), scratch.data() + ldw);
  };
#else
  std::vector<real> w(static_cast<std::size_t>(fold_rows_at_once * width));
  auto fold_group = [&](std::int64_t m) {
    for (int j = 0; j < width; ++j)
      std::copy(src[static_cast<std::size_t>(j)], src[static_cast<std::size_t>(j)] + m,
                w.data() + static_cast<std::size_t>(j) * m);
    column_sums(src.data(), m, p, norm.data(),
                [](real s, int, std::int64_t, real x) { return radd_mul(s, x, x); });
    t.fold_rows(w.data(), m);
  };
#endif
  X.for_each_block([&](data_matrix& blk, std::int64_t first, std::int64_t n) {
    if (visit) visit(blk, first, n);
    for (std::int64_t i0 = 0; i0 < n; i0 += fold_rows_at_once) {
      for (int j = 0; j < width; ++j) {
        const int c = j < p ? xcols[static_cast<std::size_t>(j)] : ycol;
        src[static_cast<std::size_t>(j)] = blk.column(c - 1) + i0;
      }
      fold_group(std::min(fold_rows_at_once, n - i0));
    }
  });
#if !VK_QUAD
  for (int j = 0; j < p; ++j) norm[static_cast<std::size_t>(j)] = sums[static_cast<std::size_t>(j)];
#endif
  const real ratio = drop_collinear ? drop_ratio() : strict_ratio();
  for (int j = 0; j < p; ++j) {
    const real rjj = t.at(j, j);
    if (norm[static_cast<std::size_t>(j)] > 0 &&
        rjj * rjj > ratio * norm[static_cast<std::size_t>(j)]) {
      fit.kept.push_back(j);
      fit.condition = std::max(fit.condition, sqrt(norm[static_cast<std::size_t>(j)]) / fabs(rjj));
    } else if (!drop_collinear) {
      fit.status = ls_status::collinear;
      fit.collinear = j + 1;
      return fit;
    }
  }
  const int m = static_cast<int>(fit.kept.size());
  if (fit.rows < m) {
    fit.status = ls_status::too_few_rows;
    return fit;
  }
  if (m < p) {
    // Fold the rows of the factor, restricted to the kept columns, into a
    // triangle of their own.
    triangle u(m + 1);
    std::vector<real> w(static_cast<std::size_t>(m + 1));
    for (int i = 0; i <= p; ++i) {
      for (int k = 0; k < m; ++k)
        w[static_cast<std::size_t>(k)] = t.at(i, fit.kept[static_cast<std::size_t>(k)]);
      w[static_cast<std::size_t>(m)] = t.at(i, p);
      u.fold(w.data());
    }
    solve(u, m, fit);
  } else {
    solve(t, m, fit);
  }
  for (int& k : fit.kept) k = xcols[static_cast<std::size_t>(k)];
  return fit;
}

ls_fit LSREG_normal(data_matrix& X, const std::vector<int>& xcols, int ycol,
                    const normal_options& o) {
  trace_if("LSREG");
  ls_fit fit;
  fit.rows = X.rows();
  const int p_all = static_cast<int>(xcols.size());
  const bool centred = o.constant > 0 && o.means != nullptr;
  // The columns fitted (the constant left out in the centred mode), then y.
  std::vector<int> cols;
  std::vector<real> m;
  for (int j = 0; j < p_all; ++j) {
    if (centred && j + 1 == o.constant) continue;
    cols.push_back(xcols[static_cast<std::size_t>(j)]);
  }
  const int p = static_cast<int>(cols.size());
  cols.push_back(ycol);
  const int ccol = centred ? xcols[static_cast<std::size_t>(o.constant - 1)] : 0;
  for (int c : cols) m.push_back(centred ? (*o.means)[static_cast<std::size_t>(c - 1)] : VK_R(0.0));
  const int n = p + 1;
  std::vector<real> a(static_cast<std::size_t>(n) * n, 0);
  auto A = [&](int i, int j) -> real& { return a[static_cast<std::size_t>(j) * n + i]; };
  std::vector<real> dev;
  X.for_each_block([&](data_matrix& blk, std::int64_t, std::int64_t rows) {
    const std::int64_t ld = blk.block_rows();
    const real* d = blk.data();
    dev.assign(static_cast<std::size_t>(rows) * n, 0);
    for (int j = 0; j < n; ++j) {
      const real* cj = d + (cols[static_cast<std::size_t>(j)] - 1) * ld;
      const real* cc = centred ? d + (ccol - 1) * ld : nullptr;
      real* out = dev.data() + static_cast<std::size_t>(j) * rows;
      for (std::int64_t r = 0; r < rows; ++r)
        out[r] = centred ? cj[r] - m[static_cast<std::size_t>(j)] * cc[r] : cj[r];
    }
    for (int j = 0; j < n; ++j)
      for (int i = 0; i <= j; ++i) {
        const real* ci = dev.data() + static_cast<std::size_t>(i) * rows;
        const real* cj = dev.data() + static_cast<std::size_t>(j) * rows;
        real s = 0;
        for (std::int64_t r = 0; r < rows; ++r) s += ci[r] * cj[r];
        A(i, j) += s;
      }
  });
  // S: the unscaled cross products of the regressors.
  std::vector<real> S(static_cast<std::size_t>(p) * p);
  for (int j = 0; j < p; ++j)
    for (int i = 0; i < p; ++i) S[static_cast<std::size_t>(j) * p + i] = i <= j ? A(i, j) : A(j, i);
  for (int j = 0; j < p; ++j) A(j, j) *= 1 + o.ridge;
  // Cholesky factor U'U, in place in a triangle with y's column beside it.
  triangle t(n);
  for (int j = 0; j < p; ++j) {
    real d = A(j, j);
    for (int k = 0; k < j; ++k) d -= t.at(k, j) * t.at(k, j);
    if (!(A(j, j) > 0) || !(d > strict_ratio() * A(j, j))) {
      fit.status = ls_status::collinear;
      int at = 0;
      for (int c = 0; c < p_all; ++c)
        if (xcols[static_cast<std::size_t>(c)] == cols[static_cast<std::size_t>(j)]) at = c + 1;
      fit.collinear = at;
      return fit;
    }
    t.at(j, j) = sqrt(d);
    for (int i = j + 1; i <= p; ++i) {
      real s = A(j, i);
      for (int k = 0; k < j; ++k) s -= t.at(k, j) * t.at(k, i);
      t.at(j, i) = s / t.at(j, j);
    }
  }
  t.at(p, p) = 1;
  ls_fit core;
  solve(t, p, core);
  std::vector<real> b = core.b, v = core.v;  // v: the inverse of the (scaled) matrix
  auto V = [&](int i, int j) {
    return v[i <= j ? packed_at(i + 1, j + 1) : packed_at(j + 1, i + 1)];
  };
  if (o.ridge != 0) {
    std::vector<real> vsv(v.size());
    for (int j = 0; j < p; ++j)
      for (int i = 0; i <= j; ++i) {
        real s = 0;
        for (int k = 0; k < p; ++k)
          for (int l = 0; l < p; ++l)
            s += V(i, k) * S[static_cast<std::size_t>(l) * p + k] * V(l, j);
        vsv[packed_at(i + 1, j + 1)] = s;
      }
    v = std::move(vsv);
  }
  // The coefficients in the order of xcols.
  fit.b.assign(static_cast<std::size_t>(p_all), 0);
  fit.v.assign(static_cast<std::size_t>(p_all) * (p_all + 1) / 2, 0);
  std::vector<int> at(static_cast<std::size_t>(p_all), -1);  // position among the fitted columns
  for (int c = 0, q = 0; c < p_all; ++c)
    if (!(centred && c + 1 == o.constant)) at[static_cast<std::size_t>(c)] = q++;
  for (int c = 0; c < p_all; ++c) {
    const int q = at[static_cast<std::size_t>(c)];
    if (q >= 0) fit.b[static_cast<std::size_t>(c)] = b[static_cast<std::size_t>(q)];
  }
  if (o.fixed != nullptr)
    for (int c = 0; c < p_all && c < static_cast<int>(o.fixed->size()); ++c)
      fit.b[static_cast<std::size_t>(c)] = (*o.fixed)[static_cast<std::size_t>(c)];
  for (int c2 = 0; c2 < p_all; ++c2)
    for (int c1 = 0; c1 <= c2; ++c1) {
      const int q1 = at[static_cast<std::size_t>(c1)], q2 = at[static_cast<std::size_t>(c2)];
      if (q1 >= 0 && q2 >= 0) fit.v[packed_at(c1 + 1, c2 + 1)] = V(q1, q2);
    }
  if (centred) {
    // The intercept b0 = ybar - sum b_j xbar_j; its covariance column is
    // -V xbar and its variance xbar' V xbar + 1/n.
    std::vector<real> xb(static_cast<std::size_t>(p));
    for (int q = 0; q < p; ++q) xb[static_cast<std::size_t>(q)] = m[static_cast<std::size_t>(q)];
    const int c0 = o.constant - 1;
    if (o.fixed == nullptr) {
      real b0 = m[static_cast<std::size_t>(p)];
      for (int q = 0; q < p; ++q)
        b0 -= b[static_cast<std::size_t>(q)] * xb[static_cast<std::size_t>(q)];
      fit.b[static_cast<std::size_t>(c0)] = b0;
    }
    real quad = 0;
    for (int c = 0; c < p_all; ++c) {
      const int q = at[static_cast<std::size_t>(c)];
      if (q < 0) continue;
      real s = 0;
      for (int l = 0; l < p; ++l) s += V(q, l) * xb[static_cast<std::size_t>(l)];
      fit.v[c <= c0 ? packed_at(c + 1, c0 + 1) : packed_at(c0 + 1, c + 1)] = -s;
      quad += xb[static_cast<std::size_t>(q)] * s;
    }
    fit.v[packed_at(c0 + 1, c0 + 1)] = quad + (o.count > 0 ? 1 / o.count : VK_R(0.0));
  }
  for (int c : xcols) fit.kept.push_back(c);
  return fit;
}

void column_moments::add(const data_matrix& blk, std::int64_t first, std::int64_t n,
                         const std::vector<real>& w) {
  const std::int64_t ld = blk.block_rows();
  real wb = 0;
  for (std::int64_t i = 0; i < n; ++i)
    wb += w.empty() ? 1 : w[static_cast<std::size_t>(first - 1 + i)];
  if (wb == 0) return;
  for (std::size_t j = 0; j < xbar.size(); ++j) {
    const real* c = blk.data() + static_cast<std::int64_t>(j) * ld;
    real s = 0;
    for (std::int64_t i = 0; i < n; ++i)
      s += (w.empty() ? 1 : w[static_cast<std::size_t>(first - 1 + i)]) * c[i];
    const real m = s / wb;
    real d = 0;
    for (std::int64_t i = 0; i < n; ++i)
      d += (w.empty() ? 1 : w[static_cast<std::size_t>(first - 1 + i)]) * (c[i] - m) * (c[i] - m);
    const real delta = m - xbar[j];
    const real tot = wsum + wb;
    xvar[j] += d + delta * delta * wsum * wb / tot;
    xbar[j] += delta * wb / tot;
  }
  wsum += wb;
}

void AVES(data_matrix& X, int ncols, std::vector<real>& xbar, std::vector<real>& xvar,
          const std::vector<real>& w) {
  trace_if("AVES");
  // Blocks are combined by the pairwise update of means and deviation sums,
  // so a blocked matrix gives the values of one pass over all rows.
  column_moments m(ncols);
  X.for_each_block(
      [&](data_matrix& blk, std::int64_t first, std::int64_t n) { m.add(blk, first, n, w); });
  xbar = std::move(m.xbar);
  xvar = std::move(m.xvar);
}

real YHATS(data_matrix& X, const std::vector<int>& xcols, int ycol, const std::vector<real>& b,
           std::vector<real>& y, std::vector<real>& e) {
  trace_if("YHATS");
  y.assign(static_cast<std::size_t>(X.rows()), 0);
  e.assign(static_cast<std::size_t>(X.rows()), 0);
  real sse = 0;
  // Blocked data leave their observed values and residuals on "VOSK_3", one
  // record a block: the block's rows of y, then of e.
  const int unit = X.blocked() ? open_scratch(IOCOM.L3, "VOSK_3", vosk3_spare_unit) : 0;
  X.for_each_block([&](data_matrix& blk, std::int64_t first, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) {
      real p = 0;
      for (std::size_t j = 0; j < xcols.size(); ++j) p += b[j] * blk.column(xcols[j] - 1)[i];
      const real yi = blk.column(ycol - 1)[i];
      const std::size_t at = static_cast<std::size_t>(first - 1 + i);
      y[at] = yi;
      e[at] = yi - p;
      sse += e[at] * e[at];
    }
    if (unit != 0) {
      const std::size_t at = static_cast<std::size_t>(first - 1), len = static_cast<std::size_t>(n);
      rt::write_real_record(unit, std::span<const real>(y.data() + at, len),
                            std::span<const real>(e.data() + at, len));
    }
  });
  if (unit != 0) {
    rt::endfile(unit);
    rt::rewind(unit);
  }
  return sse;
}

void MDUMP(const std::vector<real>& a, int n, int mode, const std::vector<std::int32_t>& list,
           const std::string& title) {
  trace_if("MDUMP");
  const auto field24 = [](const std::string& t) {
    const std::string f = t.substr(0, 24);
    return std::string(24 - f.size(), ' ') + f;
  };
  print_line("");
  print_line(mode >= 0 ? " ITERATION" + ed::I(mode, 5) + field24(title) : field24(title));
  const bool wide = on(OSCOM.OWIDE), labelled = mode == mdump_labelled;
  const int per = labelled ? (wide ? 8 : 5) : (wide ? 10 : 5);
  bool names_line = labelled;
  for (int i = 1; i <= n; ++i) {
    std::string label;
    if (labelled) {
      const std::int32_t code =
          i <= static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i - 1)] : 0;
      const list_ref r = decode_ref(code, 0);
      if (r.kind == ref_kind::lagged || r.kind == ref_kind::column) names_line = false;
      label = std::string(" ").append(r.name8());
    }
    std::string line = labelled ? label : (wide ? "" : " ");
    for (int j = 1; j <= i; ++j) {
      line += ed::G(a[packed_at(j, i)], 13, 5);
      if (j % per == 0 && j < i) {
        print_line(line);
        line = labelled ? std::string(9, ' ') : (wide ? "" : " ");
      }
    }
    print_line(line);
  }
  if (names_line && n > 0) {
    std::string line(9, ' ');
    for (int i = 1; i <= n; ++i) {
      line += "     " + decode_ref(list[static_cast<std::size_t>(i - 1)], 0).name8();
      if (i % per == 0 && i < n) {
        print_line(line);
        line = std::string(9, ' ');
      }
    }
    print_line(line);
  }
}

void dump_rows(const real* x, std::int64_t rows, std::int64_t cols, std::int64_t ld, int per) {
  if (on(OCOM.OCRY)) return;
  for (std::int64_t i = 0; i < rows; ++i) {
    std::string line = " ";
    for (std::int64_t j = 0; j < cols; ++j) {
      line += ed::G(x[j * ld + i], 13, 5);
      if ((j + 1) % per == 0 || j + 1 == cols) {
        print_line(line);
        line.assign(1, ' ');
      }
    }
  }
}

}  // namespace vk::est

// The least-squares core every estimator shares: LSREG solves on the data
// matrix block by block, AVES gives the means and sums of squared deviations
// of its columns, YHATS the fitted values and residuals, MDUMP lists a
// matrix under SET DUMP.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/real.hpp"
#include "engine/estimation/data_matrix.hpp"

namespace vk::est {

// For columns j .. j + G - 1 of n rows (column j's values from cols[j] on),
// side by side: see column_sums.
template <int G, class Add>
[[gnu::always_inline]] inline void column_group_sums(const real* const* cols, int j, std::int64_t n,
                                                     real* sum, Add& add) {
  const real* c[G];
  real s[G];
  for (int g = 0; g < G; ++g) {
    c[g] = cols[j + g];
    s[g] = sum[j + g];
  }
  for (std::int64_t i = 0; i < n; ++i)
    for (int g = 0; g < G; ++g) s[g] = add(s[g], j + g, i, c[g][i]);
  for (int g = 0; g < G; ++g) sum[j + g] = s[g];
}

// The last `left` columns from j on (fewer than eight), side by side.
template <int G, class Add>
[[gnu::always_inline]] inline void column_tail_sums(const real* const* cols, int j, int left,
                                                    std::int64_t n, real* sum, Add& add) {
  if constexpr (G > 0) {
    if (left == G)
      column_group_sums<G>(cols, j, n, sum, add);
    else
      column_tail_sums<G - 1>(cols, j, left, n, sum, add);
  }
}

// For each column j < nc of n rows (column j's values from cols[j] on),
// sum[j] = add(sum[j], j, x) for its values x in row order, where add
// returns the new sum (it may read the row index i as well). Up to eight
// columns go side by side, so that their sums, each still in row order, go
// on at once rather than one after another.
template <class Add>
void column_sums(const real* const* cols, std::int64_t n, int nc, real* sum, Add add) {
  int j = 0;
  for (; j + 8 <= nc; j += 8) column_group_sums<8>(cols, j, n, sum, add);
  column_tail_sums<7>(cols, j, nc - j, n, sum, add);
}

// How a least-squares solve ended.
enum class ls_status { ok, collinear, too_few_rows };

struct ls_fit {
  ls_status status = ls_status::ok;
  std::vector<real> b;    // one per kept column, in the order of the columns asked for
  std::vector<real> v;    // packed upper triangle of (X'X)^-1 of the kept columns (unscaled)
  std::vector<int> kept;  // the columns (1-based, of the data matrix) kept
  real sse = 0;           // sum of squared residuals
  int collinear = 0;      // position (1-based in the columns asked for) of the first dependent one
  std::int64_t rows = 0;
  // Condition estimate of the kept columns: the largest ratio of a column's
  // norm to what is left of it after the columns before it (1 for
  // orthogonal columns; it grows as a column nears the span of the others).
  real condition = 1;
};

// LSREG: least squares of column ycol on columns xcols of X, read block by
// block (LOADZ) and folded into a triangular factor by reflections, so
// that the solve needs room for one block only. A column whose remaining
// norm is rounding noise beside its own norm depends on the earlier ones:
// with drop_collinear it is left out of the fit (as auxiliary regressions
// do), otherwise the solve ends with status collinear and its position.
// ridge > 0 adds ridge to each diagonal element of X'X of the standardised
// columns (the ridge regression of the normal equations).
// Each block is shown to visit (as data_matrix::LOADTT shows it) before its
// rows are folded, so that a caller's own pass over the rows can go along.
ls_fit LSREG(data_matrix& X, const std::vector<int>& xcols, int ycol, bool drop_collinear = false,
             const data_matrix::block_visit& visit = {});

// Options of the normal-equations fit.
struct normal_options {
  real ridge = 0;    // the diagonal of X'X is multiplied by 1 + ridge
  int constant = 0;  // centred mode: the constant's column (1-based in xcols), 0 for none
  const std::vector<real>* means = nullptr;  // centred mode: means of the columns of X
  real count = 0;  // centred mode: the number of observations (weights summed)
  const std::vector<real>* fixed = nullptr;  // coefficients given, not estimated
};

// The normal equations of the same problem: X'X accumulated block by block
// and solved through its Cholesky factor. In the centred mode the constant
// is left out, the other columns are taken as deviations from their means
// (X(i, j) - mean_j X(i, constant), which also holds for weighted rows) and
// the intercept and its covariance are recovered afterwards. With a ridge
// the covariance is V S V (V the inverse of the scaled matrix, S the
// unscaled one). With fixed coefficients only the covariance is computed.
// sse is not computed here: the caller forms the residuals (YHATS).
ls_fit LSREG_normal(data_matrix& X, const std::vector<int>& xcols, int ycol,
                    const normal_options& o = {});

// AVES: means and sums of squared deviations from the means of the first
// ncols columns of X, block by block (weights w per row when not empty).
void AVES(data_matrix& X, int ncols, std::vector<real>& xbar, std::vector<real>& xvar,
          const std::vector<real>& w = {});

// The step of AVES for one block (rows first..first+n-1 of the matrix, in
// the block's buffer), for a caller that has the blocks in hand already:
// blocks added in order give AVES's values bit for bit.
struct column_moments {
  std::vector<real> xbar, xvar;
  real wsum = 0;
  explicit column_moments(int ncols)
      : xbar(static_cast<std::size_t>(ncols), 0), xvar(static_cast<std::size_t>(ncols), 0) {}
  void add(const data_matrix& blk, std::int64_t first, std::int64_t n,
           const std::vector<real>& w = {});
};

// YHATS: observed values y (column ycol) and residuals e = y - sum b_j x_j
// over the columns xcols, for every row of X; returns the sum of squared
// residuals.
real YHATS(data_matrix& X, const std::vector<int>& xcols, int ycol, const std::vector<real>& b,
           std::vector<real>& y, std::vector<real>& e);

// MDUMP: a packed symmetric matrix of order n (upper triangle by columns)
// as its lower triangle, row by row, under a heading. mode >= 0: an
// iteration number in the heading; -1: no labels; -2: the rows labelled with
// the names of the list entries, and a closing line of names under the
// columns.
inline constexpr int mdump_plain = -1, mdump_labelled = -2;
void MDUMP(const std::vector<real>& a, int n, int mode, const std::vector<std::int32_t>& list,
           const std::string& title);

// The rows of a column-major matrix (leading dimension ld), each on its own
// lines, values in G13.5, per values to a line: the data-matrix listings of
// SET DUMP and of an estimation's DUMP option.
void dump_rows(const real* x, std::int64_t rows, std::int64_t cols, std::int64_t ld, int per);

}  // namespace vk::est

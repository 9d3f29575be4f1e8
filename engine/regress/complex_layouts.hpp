// Alternative layouts of the OLSQ data matrix: the real representation of a
// regression in complex numbers, the polynomial inverse lags of a lag group
// and the map back to the coefficients of the list, and the stacked rows of
// two regressor sets that share their coefficients.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/real.hpp"

namespace vk {

// Real representation of a complex regression. Columns 1..ncols of X
// (leading dimension ld >= 2n) hold rows 1..n; each pair (c, c + 1) is a
// complex series, real part first. With polar the pair is given as modulus
// and angle and is first turned into real and imaginary parts. A coupled
// pair becomes (Re, -Im) on top of (Im, Re), so that real least squares on
// the 2n rows gives the real and imaginary parts of a complex coefficient;
// with realimag the pairs before column coupled_from become (Re, 0) on top
// of (0, Im), two separate real coefficients.
void complex_layout(std::vector<real>& X, int ld, int n, int ncols, bool realimag, bool polar,
                    int coupled_from);

// The inverse-lag layout of a data matrix. Source columns 1..nf of W
// (rows 1..nob, leading dimension nob + 1) are the list entries in order,
// the dependent variable last. Each plain entry gives one column; the first
// entry of a lag group of degree p > 1 gives p - 1 columns
//   z_d(t) = sum_{j=0}^{t-1} x(t - j) / (j + 1)^(d + 2),  d = 0..p-2,
// the further entries of the group and lagged entries of degree 0 or 1 give
// none. The first `skip` observations are dropped from the result.
struct inverse_lag_layout {
  int rows = 0;         // observations in the new matrix
  int cols = 0;         // new columns, the dependent variable last
  std::vector<real> X;  // rows x cols, leading dimension rows + 1
  // Row i of T (list entry i + 1, i < nf - 1) maps the new coefficients to
  // the list's: beta = T b; held row by row, nf - 1 rows of cols - 1.
  std::vector<real> T;
};

// The list's variable codes and lag words of entries 1..nf.
// Returns false when the layout would need more than `room` words (the
// caller reports the memory failure); `need` is then the words required.
bool build_inverse_lags(const std::vector<real>& W, int nob, int nf,
                        const std::vector<std::int32_t>& refs,
                        const std::vector<std::int32_t>& lagwords, int skip, std::int64_t room,
                        inverse_lag_layout& out, std::int64_t& need);

// beta = T b and the packed covariance T V T' (packed upper triangles,
// element (i, j), i <= j, at j(j-1)/2 + i - 1).
void inverse_lags_back(const inverse_lag_layout& lay, int nlist, const std::vector<real>& b,
                       const std::vector<real>& v, std::vector<real>& beta,
                       std::vector<real>& vbeta);

// Stacked rows. Columns 1..ncols of X (leading dimension ld) hold rows
// 1..h: first the nplain plain regressors, then the npar parenthesised
// items, then the columns that follow the regressors (the constant term and
// the dependent variable). The stacked layout has ncols - npar columns over
// 2h rows: column j <= npar holds plain regressor j in rows 1..h and
// parenthesised item j in rows h + 1..2h; every other column repeats its
// rows 1..h in rows h + 1..2h. Only the loaded rows 1..h of the loaded
// columns are read, and every write stays inside rows 1..2h of the kept
// columns.
// `need` receives the words of the stacked matrix with its copy of the
// dependent column, (2h + 1)(ncols - npar + 1). Returns false, with X left
// as it was, when that exceeds `room`, when npar > nplain or when X is too
// small for the layout.
bool stack_rows(std::vector<real>& X, int ld, int h, int ncols, int nplain, int npar,
                std::int64_t room, std::int64_t& need);

}  // namespace vk

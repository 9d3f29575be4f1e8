// The real representation of a complex regression, the polynomial inverse
// lags of the OLSQ data matrix with the back transformation of their
// coefficients to the lags of the list, and the stacked rows of two
// regressor sets.
#include "engine/regress/complex_layouts.hpp"

#include <algorithm>

#include "engine/core/packed_index.hpp"
#include "engine/estimation/list_ref.hpp"

namespace vk {
namespace {

// A lagged variable's lag word carries the
// polynomial degree in its middle digits.
bool lagged(std::int32_t ref) { return est::is_lagged_code(ref); }
int degree_of(std::int32_t lagword) { return est::split_lag_word(lagword).degree; }

}  // namespace

void complex_layout(std::vector<real>& X, int ld, int n, int ncols, bool realimag, bool polar,
                    int coupled_from) {
  const auto at = [&](int r, int c) -> real& {
    return X[static_cast<std::size_t>(c - 1) * ld + (r - 1)];
  };
  for (int c = 1; c + 1 <= ncols; c += 2)
    for (int r = 1; r <= n; ++r) {
      if (polar) {
        const real m = at(r, c), a = at(r, c + 1);
        at(r, c) = m * cos(a);
        at(r, c + 1) = m * sin(a);
      }
      if (realimag && c < coupled_from) {
        at(n + r, c) = 0;
        at(n + r, c + 1) = at(r, c + 1);
        at(r, c + 1) = 0;
      } else {
        at(n + r, c) = at(r, c + 1);
        at(n + r, c + 1) = at(r, c);
        at(r, c + 1) = -at(r, c + 1);
      }
    }
}

bool build_inverse_lags(const std::vector<real>& W, int nob, int nf,
                        const std::vector<std::int32_t>& refs,
                        const std::vector<std::int32_t>& lagwords, int skip, std::int64_t room,
                        inverse_lag_layout& out, std::int64_t& need) {
  const auto w = [&](int i, int j) {
    return W[static_cast<std::size_t>(j - 1) * (nob + 1) + (i - 1)];
  };
  // Source of each new column: list entry and power offset (-1 for plain).
  struct source {
    int entry;
    int d;
  };
  std::vector<source> src;
  // First new column of each entry's group and the group's width; the
  // offset of the entry within its group.
  std::vector<int> first(nf, 0), width(nf, 0), offset(nf, 0);
  for (int j = 1; j <= nf - 1; ++j) {
    if (!lagged(refs[j - 1])) {
      first[j - 1] = static_cast<int>(src.size());
      width[j - 1] = 1;
      src.push_back({j, -1});
      continue;
    }
    int g = j;  // first entry of the group
    while (g > 1 && refs[g - 2] == refs[j - 1]) --g;
    if (g < j) {
      first[j - 1] = first[g - 1];
      width[j - 1] = width[g - 1];
      offset[j - 1] = j - g;
      continue;
    }
    const int p = degree_of(lagwords[j - 1]);
    first[j - 1] = static_cast<int>(src.size());
    width[j - 1] = p > 1 ? p - 1 : 0;
    for (int d = 0; d <= p - 2; ++d) src.push_back({j, d});
  }
  src.push_back({nf, -1});  // the dependent variable
  const int cols = static_cast<int>(src.size());
  const int rows = std::max(0, nob - skip);
  need = static_cast<std::int64_t>(rows + 1) * cols +
         static_cast<std::int64_t>(nf - 1) * std::max(1, cols - 1);
  if (need > room) return false;
  out.rows = rows;
  out.cols = cols;
  out.X.assign(static_cast<std::size_t>(rows + 1) * cols, 0);
  for (int c = 1; c <= cols; ++c) {
    const auto [e, d] = src[c - 1];
    real* col = out.X.data() + static_cast<std::size_t>(c - 1) * (rows + 1);
    for (int r = 1; r <= rows; ++r) {
      const int t = r + skip;
      if (d < 0) {
        col[r - 1] = w(t, e);
        continue;
      }
      real s = 0;
      for (int j = 0; j < t; ++j) s += w(t - j, e) / pow(real(j + 1), real(d + 2));
      col[r - 1] = s;
    }
  }
  const int k = cols - 1;
  out.T.assign(static_cast<std::size_t>(nf - 1) * std::max(1, k), 0);
  for (int j = 1; j <= nf - 1; ++j) {
    real* row = out.T.data() + static_cast<std::size_t>(j - 1) * std::max(1, k);
    if (!lagged(refs[j - 1])) {
      row[first[j - 1]] = 1;
      continue;
    }
    for (int d = 0; d < width[j - 1]; ++d)
      row[first[j - 1] + d] = 1 / pow(real(offset[j - 1] + 1), real(d + 2));
  }
  return true;
}

void inverse_lags_back(const inverse_lag_layout& lay, int nlist, const std::vector<real>& b,
                       const std::vector<real>& v, std::vector<real>& beta,
                       std::vector<real>& vbeta) {
  const int k = lay.cols - 1;
  const int ld = std::max(1, k);
  const auto T = [&](int i, int c) { return lay.T[static_cast<std::size_t>(i - 1) * ld + c - 1]; };
  const auto V = [&](int i, int j) { return v[packed_at(i, j)]; };
  beta.assign(nlist, 0);
  vbeta.assign(static_cast<std::size_t>(nlist) * (nlist + 1) / 2, 0);
  for (int i = 1; i <= nlist; ++i)
    for (int c = 1; c <= k; ++c) beta[i - 1] += T(i, c) * b[c - 1];
  // TV, then (TV) T'.
  std::vector<real> tv(static_cast<std::size_t>(nlist) * ld, 0);
  for (int i = 1; i <= nlist; ++i)
    for (int c = 1; c <= k; ++c) {
      real s = 0;
      for (int l = 1; l <= k; ++l) s += T(i, l) * V(l, c);
      tv[static_cast<std::size_t>(i - 1) * ld + c - 1] = s;
    }
  for (int j = 1; j <= nlist; ++j)
    for (int i = 1; i <= j; ++i) {
      real s = 0;
      for (int c = 1; c <= k; ++c) s += tv[static_cast<std::size_t>(i - 1) * ld + c - 1] * T(j, c);
      vbeta[packed_at(i, j)] = s;
    }
}

bool stack_rows(std::vector<real>& X, int ld, int h, int ncols, int nplain, int npar,
                std::int64_t room, std::int64_t& need) {
  const int kept = ncols - npar;
  need = (2 * static_cast<std::int64_t>(h) + 1) * (kept + 1);
  if (h < 0 || npar < 0 || nplain < npar || nplain + npar > ncols || need > room ||
      static_cast<std::int64_t>(ld) < 2 * static_cast<std::int64_t>(h) ||
      X.size() < static_cast<std::size_t>(ld) * static_cast<std::size_t>(ncols))
    return false;
  const auto col = [&](int c) { return X.begin() + static_cast<std::ptrdiff_t>(c - 1) * ld; };
  // Bottom halves first, while every source column is still in place.
  for (int c = 1; c <= ncols; ++c) {
    if (c > nplain && c <= nplain + npar) continue;
    const int from = c <= npar ? nplain + c : c;
    std::copy(col(from), col(from) + h, col(c) + h);
  }
  // Close the gap left by the parenthesised items.
  for (int c = nplain + npar + 1; npar > 0 && c <= ncols; ++c)
    std::copy(col(c), col(c) + 2 * static_cast<std::ptrdiff_t>(h), col(c - npar));
  X.resize(static_cast<std::size_t>(ld) * static_cast<std::size_t>(kept));
  return true;
}

}  // namespace vk

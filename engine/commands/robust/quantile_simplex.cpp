/*
 * Finds the coefficients that minimise an asymmetrically weighted sum of absolute residuals, by
 * pivoting on one dense tableau. RQ loads the data with a signed label on each row and column,
 * then loops: pick an entering column, rank the possible leaving rows in the ratio list, flip rows
 * while that still pays, and pivot. The first stage brings coefficients into the basis or sets
 * their columns aside; the second exchanges residuals until no reduced cost improves the fit. The
 * labels carry variable number and sign through every exchange, and the results are read back from
 * them.
 */
#include "engine/commands/robust/quantile_simplex.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/output/messages.hpp"

namespace vk {
namespace {

// Zero counts as positive, so a zero residual gets the weight theta.
real sgn(real x) { return x < 0 ? -1 : 1; }

// The condensed tableau: rows 1..N the transformed design, its right-hand
// side (column K+1) and row labels (column K+2); row N+1 the reduced costs,
// N+2 and N+3 their theta-free and theta parts, N+4 the column labels and
// N+5 the column means.
class tableau {
 public:
  tableau(std::int64_t n, int k) : ld_(n + 5), t_(static_cast<std::size_t>((n + 5) * (k + 2)), 0) {}
  real& operator()(std::int64_t i, std::int64_t j) {
    return t_[static_cast<std::size_t>((j - 1) * ld_ + (i - 1))];
  }
  real* column(std::int64_t j) { return &t_[static_cast<std::size_t>((j - 1) * ld_)]; }
  // Callers pass N+4 as the last row, so the label changes sign with the column while the mean in
  // row N+5 stays put.
  void negate_column(std::int64_t j, std::int64_t last_row) {
    real* c = column(j);
    for (std::int64_t i = 0; i < last_row; ++i) c[i] = -c[i];
  }
  void swap_columns(std::int64_t a, std::int64_t b, std::int64_t last_row) {
    real* ca = column(a);
    real* cb = column(b);
    for (std::int64_t i = 0; i < last_row; ++i) std::swap(ca[i], cb[i]);
  }

 private:
  std::int64_t ld_;
  std::vector<real> t_;
};

// The ratio list of a leaving-row search: entries in list order, the
// smallest ratio taken first (the first in list order among equal ones),
// and a taken entry replaced by the last one. A tournament tree over the
// positions makes each step logarithmic instead of a scan of the list.
class ratio_list {
 public:
  void clear() {
    ratio_.clear();
    row_.clear();
  }
  void push(real ratio, std::int64_t row) {
    ratio_.push_back(ratio);
    row_.push_back(row);
  }
  // Reads the size set by start, so pushed entries do not show until start has run.
  bool empty() const { return size_ == 0; }
  // Builds the tree once the list is complete.
  void start() {
    size_ = ratio_.size();
    cap_ = 1;
    while (cap_ < std::max<std::size_t>(size_, 1)) cap_ *= 2;
    // Leaves sit at cap_ and up, unused ones npos: 5 entries give cap_ 8, leaves 8 to 12 filled
    // and 13 to 15 empty. With one entry the leaf is itself the root, tree_[1].
    tree_.assign(2 * cap_, npos);
    for (std::size_t i = 0; i < size_; ++i) tree_[cap_ + i] = i;
    for (std::size_t v = cap_ - 1; v >= 1; --v) tree_[v] = better(tree_[2 * v], tree_[2 * v + 1]);
  }
  // Takes the entry with the smallest ratio; its row.
  std::int64_t take() {
    const std::size_t at = tree_[1];
    const std::int64_t row = row_[at];
    const std::size_t last = size_ - 1;
    ratio_[at] = ratio_[last];
    row_[at] = row_[last];
    --size_;
    set(last, npos);
    if (at != last) set(at, at);
    return row;
  }

 private:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::vector<real> ratio_;
  std::vector<std::int64_t> row_;
  std::vector<std::size_t> tree_;
  std::size_t size_ = 0, cap_ = 1;

  std::size_t better(std::size_t a, std::size_t b) const {
    if (a == npos) return b;
    if (b == npos) return a;
    if (ratio_[b] < ratio_[a]) return b;
    if (ratio_[a] < ratio_[b]) return a;
    return a < b ? a : b;
  }
  void set(std::size_t i, std::size_t v) {
    std::size_t n = cap_ + i;
    tree_[n] = v;
    for (n /= 2; n >= 1; n /= 2) tree_[n] = better(tree_[2 * n], tree_[2 * n + 1]);
  }
};

}  // namespace

quantile_fit RQ(std::int64_t n, int k, const real* x, std::int64_t ldx, const real* y, real theta,
                real tol, std::int64_t max_pivots) {
  trace_if("RQ");
  quantile_fit f;
  if (n <= 0 || k <= 0) {
    f.exit_code = 5;
    return f;
  }
  const std::int64_t N = n;
  const int K = k;
  tableau T(N, K);
  f.beta.assign(static_cast<std::size_t>(K), 0);
  f.res.assign(static_cast<std::size_t>(N), 0);
  for (int j = 1; j <= K; ++j) {
    real s = 0;
    real* c = T.column(j);
    const real* xj = x + static_cast<std::int64_t>(j - 1) * ldx;
    for (std::int64_t i = 0; i < N; ++i) {
      c[i] = xj[i];
      s += xj[i];
    }
    T(N + 5, j) = s / static_cast<real>(N);
    T(N + 4, j) = j;
  }
  for (std::int64_t i = 1; i <= N; ++i) {
    T(i, K + 2) = static_cast<real>(K + i);
    T(i, K + 1) = y[i - 1];
    // Keeps the starting right-hand sides nonnegative. With K = 2 and y[2] = -4, row 3 holds 4 and
    // label -5.
    if (!(y[i - 1] >= 0))
      for (int j = 1; j <= K + 2; ++j) T(i, j) = -T(i, j);
  }
  for (int j = 1; j <= K; ++j) {
    const real lambda = sgn(T(N + 4, j));
    real a = 0, g = 0;
    const real* c = T.column(j);
    const real* labels = T.column(K + 2);
    for (std::int64_t i = 0; i < N; ++i) {
      // A negated row adds twice its entry to the theta-free part. For a column of ones, y = (3,
      // -1) and theta 0.5: a = -2, g = 2, so the reduced cost is -2 + 0.5 * 4 = 0.
      const real s = sgn(labels[i]);
      a += lambda * c[i] * (1 - s);
      g += lambda * c[i] * s;
    }
    T(N + 2, j) = a;
    T(N + 3, j) = 2 * g;
  }
  for (int j = 1; j <= K; ++j) T(N + 1, j) = T(N + 2, j) + theta * T(N + 3, j);

  std::int64_t c = 1, r = 1, P = 0;
  ratio_list list;
  bool stage1 = true;
  bool optimal = false;
  for (;;) {
    std::int64_t q = 0;
    // c - 1 columns set aside plus P pivots account for all K columns.
    if (stage1 && c + P == K + 1) stage1 = false;
    if (stage1) {
      real best = -1;
      for (std::int64_t j = c; j <= K; ++j) {
        if (fabs(T(N + 4, j)) > K) continue;
        const real d = fabs(T(N + 1, j));
        if (d > best) {
          best = d;
          q = j;
        }
      }
      if (T(N + 1, q) < 0) T.negate_column(q, N + 4);
    } else {
      real best = VK_R(-1e37);
      for (std::int64_t j = c; j <= K; ++j) {
        const real d = T(N + 1, j);
        real v;
        // Costs from -2 to 0 cannot improve in either direction. Below -2 the opposite sign of the
        // residual enters: -3 scores 1, and the flip below turns the cost into 3 - 2 = 1.
        if (d >= 0)
          v = d;
        else if (d > -2)
          continue;
        else
          v = -(d + 2);
        if (v > best) {
          best = v;
          q = j;
        }
      }
      if (best <= tol) {
        optimal = true;
        break;
      }
      if (T(N + 1, q) <= 0) {
        T.negate_column(q, N + 4);
        T(N + 1, q) -= 2;
        T(N + 2, q) -= 2;
      }
    }
    // Tested after the optimum, so a solution reached in exactly max_pivots pivots still counts.
    if (P >= max_pivots) {
      f.exit_code = 6;
      break;
    }
    // Leaving row: the ratio list over the rows not yet holding a
    // coefficient.
    list.clear();
    {
      const real* cq = T.column(q);
      const real* rhs = T.column(K + 1);
      // Rows before r hold coefficients, which are free in sign and so never limit the step.
      for (std::int64_t i = r; i <= N; ++i)
        if (cq[i - 1] > tol) list.push(rhs[i - 1] / cq[i - 1], i);
    }
    list.start();
    bool pivoted = false, dependent = false, premature = false;
    while (!pivoted) {
      if (list.empty()) {
        if (stage1)
          dependent = true;
        else
          premature = true;
        break;
      }
      const std::int64_t o = list.take();
      const real p = T(o, q);
      // Flipping a row lowers the cost by 2p. From cost 5, an entry of 1 leaves 3 and is passed; a
      // following entry of 2 would give -1, so that row is the pivot.
      if (T(N + 1, q) - 2 * p > tol) {
        // Through the vertex: the residual changes sides without a pivot.
        for (std::int64_t j = c; j <= K + 1; ++j) {
          const real v = T(o, j);
          T(N + 1, j) -= 2 * v;
          T(N + 2, j) -= 2 * v;
          T(o, j) = -v;
        }
        T(o, K + 2) = -T(o, K + 2);
        continue;
      }
      // Pivot on (o, q) over rows 1..N+3 and columns c..K+1.
      const std::int64_t last = N + 3;
      real* cq = T.column(q);
      // The other columns go first because they need the pivot column's old values, which are
      // overwritten afterwards.
      for (std::int64_t j = c; j <= K + 1; ++j) {
        if (j == q) continue;
        real* cj = T.column(j);
        const real v = cj[o - 1] / p;
        cj[o - 1] = v;
        if (v == 0) continue;
        for (std::int64_t h = 0; h < last; ++h)
          if (h != o - 1) cj[h] -= cq[h] * v;
      }
      for (std::int64_t h = 0; h < last; ++h)
        if (h != o - 1) cq[h] = -cq[h] / p;
      cq[o - 1] = 1 / p;
      std::swap(T(o, K + 2), T(N + 4, q));
      ++P;
      pivoted = true;
      if (stage1) {
        ++r;
        // Gathers the coefficient rows in 1..r-1; in this stage P equals r - 1.
        if (o != P)
          for (std::int64_t j = c; j <= K + 2; ++j) std::swap(T(o, j), T(P, j));
      }
    }
    if (premature) {
      f.exit_code = 2;
      break;
    }
    if (dependent) {
      // Columns before c drop out of all later searches and updates, and their coefficients stay
      // 0.
      T.swap_columns(q, c, N + 4);
      ++c;
    }
  }
  if (optimal) {
    for (std::int64_t h = 1; h <= r - 1; ++h) {
      const real lab = T(h, K + 2);
      f.beta[static_cast<std::size_t>(static_cast<std::int64_t>(fabs(lab)) - 1)] =
          sgn(lab) * T(h, K + 1);
    }
    real m = 0;
    for (int j = 1; j <= K; ++j) m += f.beta[j - 1] * T(N + 5, j);
    f.at_means = m;
    for (std::int64_t h = 1; h <= r - 1; ++h)
      if (T(h, K + 1) < 0)
        for (std::int64_t j = c; j <= K + 2; ++j) T(h, j) = -T(h, j);
    if (c != 1) {
      f.exit_code = 0;
    } else {
      f.exit_code = 1;
      for (int j = 1; j <= K; ++j) {
        const real d = fabs(T(N + 1, j));
        // Unique only if every cost lies strictly inside the band, more than tol from both 0 and 2
        // in magnitude.
        if (!(tol < d && tol < 2 - d)) {
          f.exit_code = 0;
          break;
        }
      }
    }
  }
  // Runs after every way out of the loop. Residuals labelling a column are outside the basis and
  // keep their 0.
  for (std::int64_t h = r; h <= N; ++h) {
    const real lab = T(h, K + 2);
    const std::int64_t i = static_cast<std::int64_t>(fabs(lab)) - K;
    if (i >= 1 && i <= N) f.res[static_cast<std::size_t>(i - 1)] = sgn(lab) * T(h, K + 1);
  }
  real obj = 0;
  // The weight is theta for e >= 0 and 1 - theta below: theta 0.25 and e = -2 add 1.5.
  for (real e : f.res) obj += fabs(e) * (sgn(e) * (theta - VK_R(0.5)) + VK_R(0.5));
  f.objective = obj;
  f.pivots = P;
  f.rank = static_cast<int>(K + 1 - c);
  return f;
}

}  // namespace vk

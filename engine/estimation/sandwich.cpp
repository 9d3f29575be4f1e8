/*
 * Builds covariance matrices of the form bread * meat * bread for estimators. regression_sandwich
 * drives the least-squares path: regression_scores forms the scores, stacked blocks are folded
 * into one score per observation, add_hac_terms accumulates the weighted meat, and sandwich
 * multiplies it out. Symmetric matrices are packed upper triangles with 1-based indices, while
 * scores are column-major with 0-based rows.
 */
#include "engine/estimation/sandwich.hpp"

#include <algorithm>
#include <cstddef>

#include "engine/core/packed_index.hpp"
#include "engine/core/parallel_work.hpp"
#include "engine/core/real_arith.hpp"

namespace vk::est {

void add_hac_terms(std::vector<real>& meat, const std::vector<real>& scores, int n, int m,
                   int first_lag, int last_lag, const std::vector<real>& weights) {
  auto g = [&](int t, int a) { return scores[static_cast<std::size_t>(a - 1) * n + t]; };
  for (int l = first_lag; l <= last_lag && l < n; ++l) {
    const real wl = l == 0 ? 1 : weights[static_cast<std::size_t>(l)];
    // Starting at t = l keeps t - l from going below row 0.
    for (int t = l; t < n; ++t)
      for (int c = 1; c <= m; ++c)
        for (int a = 1; a <= c; ++a) {
          // Adding both orders of the lagged product makes the sum symmetric, so the triangle a <=
          // c is enough. At lag 0 the two orders coincide and would count twice.
          const real add =
              l == 0 ? g(t, c) * g(t, a) : wl * (g(t, c) * g(t - l, a) + g(t - l, c) * g(t, a));
          meat[packed_at(a, c)] += add;
        }
  }
}

std::vector<real> regression_scores(const std::vector<real>& X, int ld, int n, int k,
                                    const std::vector<real>& e) {
  std::vector<real> g(static_cast<std::size_t>(n) * k);
  for (int a = 1; a <= k; ++a)
    for (int t = 0; t < n; ++t)
      g[static_cast<std::size_t>(a - 1) * n + t] =
          X[static_cast<std::size_t>(a - 1) * ld + t] * e[static_cast<std::size_t>(t)];
  return g;
}

bool is_hac_kernel(const std::string& name) {
  return name == "TRUNC" || name == "BARTLETT" || name == "QS" || name == "PARZEN" ||
         name == "TUKEY" || name == "HETCOV";
}

real hac_kernel_weight(const std::string& name, int j, int L) {
  const real pi = 4 * vk::atan(VK_R(1.0));
  // Dividing by L + 1 keeps the last lag's weight above zero: with L = 3, lag 1 has x = 0.25 and a
  // BARTLETT weight of 0.75, and lag 3 still gets 0.25.
  const real x = static_cast<real>(j) / (static_cast<real>(L) + 1);
  if (name == "BARTLETT") return 1 - x;
  // This formula divides by x, so j must be at least 1; hac_kernel_weights starts there.
  if (name == "QS") {
    const real z = 6 * pi * x / 5;
    return 25 / (12 * pi * pi * x * x) * (vk::sin(z) / z - vk::cos(z));
  }
  if (name == "TUKEY") return (1 + vk::cos(pi * x)) / 2;
  // The two pieces meet at x = 0.5, where both give 0.25.
  if (name == "PARZEN")
    return x <= VK_R(0.5) ? 1 - 6 * x * x + 6 * x * x * x : 2 * vk::pow(1 - x, 3);
  return 1;
}

std::vector<real> hac_kernel_weights(const std::string& name, int L, int n) {
  // Only the table length is capped, not the kernel: L = 10 with n = 5 stores lags up to 4, still
  // weighted with L = 10. A negative L leaves just index 0.
  const int last = std::max(0, std::min(L, n - 1));
  std::vector<real> w(static_cast<std::size_t>(last) + 1, 1);
  for (int j = 1; j <= last; ++j) w[static_cast<std::size_t>(j)] = hac_kernel_weight(name, j, L);
  return w;
}

int hac_automatic_lag(const std::string& name, int n) {
  real rr = VK_R(0.25);
  if (name == "BARTLETT") rr = VK_R(2.0) / 9;
  if (name == "PARZEN") rr = VK_R(0.16);
  if (name == "QS") rr = VK_R(0.08);
  // Adding 0.5 before truncation rounds to the nearest lag. For BARTLETT, n = 200 gives about 4.67
  // and so 5 lags.
  return static_cast<int>(4 * vk::pow(static_cast<real>(n) / 100, rr) + VK_R(0.5));
}

std::vector<real> sandwich(const std::vector<real>& bread, const std::vector<real>& meat, int k) {
  // AM column by column (one column per thread), then the upper triangle of
  // (AM) A.
  std::vector<real> am(static_cast<std::size_t>(k) * k, 0);
#pragma omp parallel for schedule(static) if (static_cast <long long>(k) * k * k > parallel_work)
  for (int c = 1; c <= k; ++c)
    for (int a = 1; a <= k; ++a) {
      real s = 0;
      for (int l = 1; l <= k; ++l) s += bread[packed_at(a, l)] * meat[packed_at(l, c)];
      // Each c writes its own column of am, so the threads never share an element.
      am[static_cast<std::size_t>(c - 1) * k + a - 1] = s;
    }
  std::vector<real> h(static_cast<std::size_t>(k) * (k + 1) / 2, 0);
  for (int j = 1; j <= k; ++j)
    for (int i = 1; i <= j; ++i) {
      real s = 0;
      for (int l = 1; l <= k; ++l)
        s += am[static_cast<std::size_t>(l - 1) * k + i - 1] * bread[packed_at(l, j)];
      h[packed_at(i, j)] = s;
    }
  return h;
}

std::vector<real> regression_sandwich(const std::vector<real>& v, const std::vector<real>& X,
                                      int ld, int n, int k, const std::vector<real>& e, int lags,
                                      int stacked) {
  std::vector<real> g = regression_scores(X, ld, n, k, e);
  int nobs = n;
  if (stacked > 1) {
    nobs = n / stacked;
    std::vector<real> folded(static_cast<std::size_t>(nobs) * k, 0);
    for (int a = 0; a < k; ++a)
      for (int t = 0; t < nobs; ++t) {
        real s = 0;
        for (int b = 0; b < stacked; ++b)
          s += g[static_cast<std::size_t>(a) * n + static_cast<std::size_t>(b) * nobs + t];
        folded[static_cast<std::size_t>(a) * nobs + t] = s;
      }
    g = std::move(folded);
  }
  std::vector<real> meat(static_cast<std::size_t>(k) * (k + 1) / 2, 0);
  add_hac_terms(meat, g, nobs, k, 0, lags, hac_kernel_weights("BARTLETT", lags, nobs));
  return sandwich(v, meat, k);
}

}  // namespace vk::est

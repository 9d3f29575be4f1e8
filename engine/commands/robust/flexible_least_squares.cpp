// ROBFLS: flexible least squares, a coefficient vector for every
// observation minimising the measurement errors plus mu times the dynamic
// errors, by the forward recursion of Kalaba and Tesfatsion and a backward
// pass; the fit, summaries of the paths and the least-squares estimate
// recovered as a matrix average of the paths.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/robust/robust_internal.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/matrix_kernels.hpp"
#include "engine/output/gnuplot_files.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"

namespace vk::robust {
namespace {

// The full (24-character) name of a list reference.
std::string ref_name24(std::int32_t ref) {
  // The constant is tested first because it is named through its own code, not through a slot. A
  // result reference or a slot of zero or less gives name_len blanks, so callers still get a
  // string they can pad or join.
  const est::list_ref r = est::decode_ref(ref, 0);
  if (r.kind == est::ref_kind::constant) return std::string(vname_of(est::constant_code()));
  if (r.slot <= 0 || r.kind == est::ref_kind::result) return std::string(name_len, ' ');
  return std::string(vname_of(r.slot));
}

constexpr int err_singular = 99017;

// G := W^-1 (K by K, symmetric positive semi-definite) through the packed
// Cholesky factor; false, with the inversion's message, when W is singular
// or its pivots are lost to rounding.
bool inverse(const std::vector<real>& W, std::vector<real>& G, int K) {
  // The upper triangle is copied from W, K(K+1)/2 values (6 for K = 3), so W must be symmetric:
  // what stands below its diagonal is not read.
  std::vector<real> a(static_cast<std::size_t>(K) * (K + 1) / 2);
  for (int j = 1; j <= K; ++j)
    for (int i = 1; i <= j; ++i)
      a[packed_at(i, j)] = W[static_cast<std::size_t>((j - 1) * K + i - 1)];
  int fault = 0;
  if (PCHINV(a.data(), K, fault) != 0) {
    // INVERR gets a positive number whatever the fault code was: -3 is passed as 3 and 0 as 1.
    INVERR(std::max(1, std::abs(fault)));
    return false;
  }
  // Both triangles of G are filled from the single packed one, because the callers multiply with
  // full rows. G must already have room for K * K values.
  for (int j = 1; j <= K; ++j)
    for (int i = 1; i <= K; ++i)
      G[static_cast<std::size_t>((j - 1) * K + i - 1)] = a[packed_at(i, j)];
  return true;
}

// The 12 blanks stand over the observation number (10 columns and 2 blanks), and a name takes 2 +
// 8 + 3 = 13 columns, the width of the G fields below it. The bounds from and to are 1-based and
// inclusive.
std::string names_line(const std::vector<std::string>& names, int from, int to) {
  std::string line(12, ' ');
  for (int k = from; k <= to; ++k) line += "  " + ed::A(names[k - 1], 8) + "   ";
  return line;
}

}  // namespace

// A small case to check changes with: K = 1, N = 2, x = 1, 1, y = 1, 2 and delta = 0.5. The
// forward pass gives e_1 = 0.5 and M_1 = 0.5, the terminal step b_2 = 2.5 / 1.5 = 1.667, and the
// backward pass b_1 = 0.5 + 0.5 * 1.667 = 1.333.
void ROBFLS(sample& s, const outputs& o, real delta) {
  trace_if("ROBFLS");
  const std::int64_t N = s.N;
  const int K = s.K;
  const bool print = on(OCOM.OPUT);
  set_result(rs_k, K);
  const bool paths = opt::sw(s_max) || opt::sw(s_pcoef);
  // The weight of the dynamic errors grows with delta: 0.5 gives mu = 1 and 0.9 gives mu = 9. The
  // formula needs delta below 1.
  const real mu = delta / (1 - delta);
  const real* y = s.col(K + 1);
  auto x = [&](std::int64_t t, int k) { return s.at(t, k); };
  const std::size_t KK = static_cast<std::size_t>(K) * K;
  // W and G are K by K, stored by columns, and are overwritten at each step. M keeps one K by K
  // block and E one K-vector per observation, since the backward pass needs them all again.
  std::vector<real> W(KK, 0), G(KK), M(KK * static_cast<std::size_t>(N)),
      E(static_cast<std::size_t>(K) * N, 0), p(static_cast<std::size_t>(K));
  auto w = [&](int i, int j) -> real& { return W[static_cast<std::size_t>((j - 1) * K + i - 1)]; };
  auto g = [&](int i, int j) { return G[static_cast<std::size_t>((j - 1) * K + i - 1)]; };
  auto fail_singular = [&] {
    est::fail(" ...ERROR..FLEXIBLE LEAST SQUARES MATRIX IS SINGULAR", err_singular);
  };
  // On entry to step t, W holds Q_(t-1) + mu I. With Q_0 = 0 that is mu I, so the first step needs
  // no special case.
  for (int i = 1; i <= K; ++i) w(i, i) = mu;
  // Forward pass.
  for (std::int64_t t = 1; t <= N - 1; ++t) {
    for (int j = 1; j <= K; ++j)
      for (int i = 1; i <= K; ++i) w(i, j) += x(t, i) * x(t, j);
    if (!inverse(W, G, K)) {
      fail_singular();
      return;
    }
    // M_t = mu G is saved now, because the next inversion overwrites G.
    real* Mt = &M[static_cast<std::size_t>(t - 1) * KK];
    for (std::size_t q = 0; q < KK; ++q) Mt[q] = mu * G[q];
    // The right-hand side is y_t x_t + mu e_(t-1). The first observation has no predecessor, and
    // the test on t also keeps the index into E from going negative.
    for (int i = 1; i <= K; ++i)
      p[i - 1] = y[t - 1] * x(t, i) +
                 (t > 1 ? mu * E[static_cast<std::size_t>((t - 2) * K + i - 1)] : real(0));
    real* et = &E[static_cast<std::size_t>((t - 1) * K)];
// Rows in parallel only where they outweigh the cost of a thread team.
#pragma omp parallel for schedule(static) if (K >= 64)
    for (int i = 1; i <= K; ++i) {
      // Row i writes its own element of et and its own row of W, and reads g and p, which stay
      // fixed during the loop. This independence is what allows the rows to run in parallel.
      real v = 0;
      for (int j = 1; j <= K; ++j) v += g(i, j) * p[j - 1];
      et[i - 1] = v;
      for (int j = 1; j <= K; ++j)
        W[static_cast<std::size_t>((j - 1) * K + i - 1)] =
            (i == j ? 2 * mu : real(0)) - mu * mu * g(i, j);
    }
  }
  // Terminal step: Q_N = W - mu I + x_N x_N'.
  for (int j = 1; j <= K; ++j)
    for (int i = 1; i <= K; ++i) w(i, j) += x(N, i) * x(N, j) - (i == j ? mu : real(0));
  // G now yields b_N directly, without an M_N. With N = 1 the forward loop is skipped and W is x_1
  // x_1' alone, which has rank one and so can be inverted just for K = 1.
  if (!inverse(W, G, K)) {
    fail_singular();
    return;
  }
  std::vector<real> B(static_cast<std::size_t>(N) * K);  // row t is b_t
  // B is stored by coefficient, so a path is contiguous, while E is stored by observation. Mixing
  // up the two index formulas would transpose the result.
  auto b = [&](std::int64_t t, int k) -> real& {
    return B[static_cast<std::size_t>((k - 1) * N + t - 1)];
  };
  for (int i = 1; i <= K; ++i)
    p[i - 1] = (N > 1 ? mu * E[static_cast<std::size_t>((N - 2) * K + i - 1)] : real(0)) +
               y[N - 1] * x(N, i);
  for (int i = 1; i <= K; ++i) {
    real v = 0;
    for (int j = 1; j <= K; ++j) v += g(i, j) * p[j - 1];
    b(N, i) = v;
  }
  // Backward pass.
  for (std::int64_t t = N - 1; t >= 1; --t) {
    // The recursion is b_t = e_t + M_t b_(t+1), so t must run downwards: b_(t+1) has to be final
    // before b_t is formed.
    const real* Mt = &M[static_cast<std::size_t>(t - 1) * KK];
    for (int i = 1; i <= K; ++i) {
      real v = E[static_cast<std::size_t>((t - 1) * K + i - 1)];
      for (int j = 1; j <= K; ++j) v += Mt[(j - 1) * K + i - 1] * b(t + 1, j);
      b(t, i) = v;
    }
  }
  std::vector<std::string> names;
  for (int k = 1; k <= K; ++k) names.push_back(ref_name8(VLIST(k)));
  if (paths) {
    // The paths are listed in blocks of five coefficients, each block over the whole sample: K = 7
    // prints coefficients 1 to 5, then 6 and 7.
    for (int first = 1; first <= K; first += 5) {
      const int last = std::min(K, first + 4);
      print_line("  FLEXIBLE LEAST SQUARES ESTIMATES");
      print_line(names_line(names, first, last));
      for (std::int64_t t = 1; t <= N; ++t) {
        std::string line = ed::I(t, 10) + "  ";
        for (int k = first; k <= last; ++k) line += ed::G(b(t, k), 13, 5);
        print_line(line);
      }
    }
  }
  // The fit.
  std::vector<real> fitted(static_cast<std::size_t>(N)), resid(fitted);
  real ybar = 0;
  for (std::int64_t t = 0; t < N; ++t) ybar += y[t];
  ybar /= static_cast<real>(N);
  real rm = 0, sst = 0, rd = 0;
  for (std::int64_t t = 1; t <= N; ++t) {
    real f = 0;
    for (int k = 1; k <= K; ++k) f += x(t, k) * b(t, k);
    fitted[static_cast<std::size_t>(t - 1)] = f;
    const real u = y[t - 1] - f;
    resid[static_cast<std::size_t>(t - 1)] = u;
    rm += u * u;
    sst += (y[t - 1] - ybar) * (y[t - 1] - ybar);
  }
  for (std::int64_t t = 1; t <= N - 1; ++t)
    for (int k = 1; k <= K; ++k) rd += (b(t + 1, k) - b(t, k)) * (b(t + 1, k) - b(t, k));
  // In the small case rm = 0.222, rd = 0.111 and sst = 0.5, so the cost is 0.333 and R-square is
  // 0.556.
  const real r2 = 1 - rm / sst, cost = mu * rd + rm;
  set_result(rs_r2, r2);
  set_result(rs_sse, rm);
  // The slots rs_ssr and rs_llf carry the dynamic error sum and the incompatibility cost here,
  // whatever their names suggest.
  set_result(rs_ssr, rd);
  set_result(rs_llf, cost);
  store_fit(s, o, fitted, resid);
  if (o.coef > 0) {
    // A single coefficient is stored at its observation numbers like a variable. Several form an N
    // by K matrix stored by columns, indexed by position in the sample: with N = 100 the first
    // value of coefficient 2 goes to element 101.
    const bool vector = K == 1;
    for (std::size_t i = 0; i < s.obs.size(); ++i)
      for (int k = 1; k <= K; ++k)
        est::store(o.coef,
                   vector ? s.obs[i]
                          : static_cast<std::int64_t>(k - 1) * N + static_cast<std::int64_t>(i) + 1,
                   b(static_cast<std::int64_t>(i) + 1, k));
  }
  if (print) {
    print_line("");
    print_line(" SUM OF SQUARED RESIDUAL MEASUREMENT ERRORS =" + ed::G(rm, 13, 5));
    print_line(" SUM OF SQUARED RESIDUAL DYNAMIC ERRORS =" + std::string(4, ' ') +
               ed::G(rd, 13, 5));
    print_line(" THE INCOMPATIBILITY COST =" + std::string(18, ' ') + ed::G(cost, 13, 5));
    print_line("");
    print_line(" R-SQUARE =" + ed::G(r2, 13, 5));
    print_line("");
    print_line("   SUMMARY STATISTICS FOR THE FLS ESTIMATES");
    print_line(" VARIABLE   MEAN        STDEV         STDEV       COEFFICIENT");
    print_line("   NAME" + std::string(31, ' ') + "OF MEAN     OF VARIATION");
    const real n = static_cast<real>(N);
    for (int k = 1; k <= K; ++k) {
      real sum = 0, sq = 0;
      for (std::int64_t t = 1; t <= N; ++t) {
        sum += b(t, k);
        sq += b(t, k) * b(t, k);
      }
      const real m = sum / n;
      // The deviation is that of the path over time, with divisor n - 1, and not a sampling error
      // of the estimate. The paths 1.333 and 1.667 give m = 1.5 and sd = 0.236.
      const real sd = sqrt((sq - n * m * m) / (n - 1));
      print_line(" " + ed::A(names[k - 1], 8) + ed::G(m, 13, 5) + ed::G(sd, 13, 5) +
                 ed::G(sd / sqrt(n), 13, 5) + ed::G(sd / m, 13, 5));
    }
  }
  if (opt::sw(s_gnu)) {
    // The residuals, actual against fitted values and the path of each of
    // the first 15 coefficients.
    const int kp = std::min(K, 15);
    // The caption of each graph on the page of recent plots: the dependent
    // variable's name and what the graph shows, in 60 characters.
    std::vector<std::string> names24;
    for (int k = 1; k <= K; ++k) names24.push_back(ref_name24(VLIST(k)));
    const std::string dep24 = ed::A(ref_name24(SCNCOM.ND), 24);
    auto caption = [&](const std::string& what) { return (dep24 + what).substr(0, 60); };
    gnuplot_graphs gp;
    gp.open();
    for (std::int64_t t = 1; t <= N; ++t) {
      // Columns 1 to 4 of the data file are time, residual, actual and fitted; coefficient k
      // follows in column 4 + k. The "using" clauses below depend on this order.
      std::string line = ed::I(t, 6) + ed::G(resid[t - 1], 13, 5) + ed::G(y[t - 1], 13, 5) +
                         ed::G(fitted[t - 1], 13, 5);
      for (int k = 1; k <= kp; ++k) line += ed::G(b(t, k), 13, 5);
      gp.data(line);
    }
    // The later graphs open files of their own but plot from this same data file, so d must stay
    // valid through the last of them.
    const std::string d = gp.end_data();
    gp.line(" set samples " + ed::I(N, 8));
    gp.line(" set key off");
    gp.line(" set ylabel ");
    gp.line(" set xlabel \"Time\"");
    gp.line(" set title \"Residual Plot\"");
    gp.line(" plot " + d + " using 1:2 lw 2 w line");
    gp.finish(caption(" Residual Plot"));
    gp.open();
    gp.line(" set ylabel ");
    gp.line(" set xlabel \"Time\"");
    gp.line(" set key");
    gp.line(" set title \"Actual versus Fitted\"");
    gp.line(" plot " + d + " using 1:3 lw 2 w line title \"Actual\", " + d +
            " using 1:4 lw 2 w line title \"Predicted\" ");
    gp.line(" set key off");
    gp.finish(caption(" Actual versus Fitted"));
    for (int k = 1; k <= kp; ++k) {
      gp.open();
      gp.line(" set ylabel ");
      gp.line(" set xlabel \"Time\"");
      gp.line(" set title " +
              gnuplot_quoted("Time path of the coefficient of " + ed::A(names[k - 1], 8) +
                             " for DELTA=" + ed::G(delta, 10, 3)));
      gp.line(" plot " + d + " using 1:" + ed::I(4 + k, 2) + " lw 2 w line ");
      gp.finish(caption(" Time Path of the Coefficients " + ed::A(names24[k - 1], 24)));
    }
  }
  // The least-squares estimate as a matrix average of the paths:
  // (sum x_t x_t')^-1 sum x_t x_t' b_t.
  std::vector<real> V(static_cast<std::size_t>(K), 0);
  // W still holds the matrix of the terminal step and has to be cleared before the cross products
  // are summed into it.
  std::fill(W.begin(), W.end(), 0);
// Rows in parallel only where they outweigh the cost of a thread team.
#pragma omp parallel for schedule(static) if (K >= 64)
  for (int i = 1; i <= K; ++i) {
    real v = 0;
    // Since fitted_t = x_t' b_t, summing x_t * fitted_t gives sum x_t x_t' b_t without forming the
    // matrices. Summed over t, the first-order conditions lose their mu terms, so this equals sum
    // x_t y_t and the result is the least-squares estimate: 3 / 2 = 1.5 in the small case.
    for (std::int64_t t = 1; t <= N; ++t) v += x(t, i) * fitted[static_cast<std::size_t>(t - 1)];
    V[i - 1] = v;
  }
  for (std::int64_t t = 1; t <= N; ++t)
    for (int j = 1; j <= K; ++j)
      for (int i = 1; i <= K; ++i) w(i, j) += x(t, i) * x(t, j);
  // A failure here comes after the paths and the fit have been stored and printed; just the
  // least-squares block and the conditions are lost.
  if (!inverse(W, G, K)) {
    fail_singular();
    return;
  }
  if (K > 200) {
    dense_product(G.data(), V.data(), p.data(), K, K, 1);
  } else {
    for (int i = 1; i <= K; ++i) {
      real v = 0;
      for (int j = 1; j <= K; ++j) v += g(i, j) * V[j - 1];
      p[i - 1] = v;
    }
  }
  if (print) {
    print_line("");
    print_line(" OLS ESTIMATES CALCULATED FROM A MATRIX AVERAGE OF FLS ESTIMATES");
    std::string line = " ";
    for (int k = 1; k <= K; ++k) {
      line += ed::G(p[k - 1], 13, 5);
      if (k % 5 == 0 || k == K) {
        print_line(line);
        line = " ";
      }
    }
  }
  if (print && opt::sw(s_max)) {
    print_line("");
    print_line(" THE FIRST-ORDER CONDITIONS");
    for (int first = 1; first <= K; first += 5)
      print_line(names_line(names, first, std::min(K, first + 4)));
    for (std::int64_t t = 1; t <= N; ++t) {
      std::string line = ed::I(t, 10) + "  ";
      for (int k = 1; k <= K; ++k) {
        // This is half the derivative of the cost with respect to b(t, k), so it should be zero
        // apart from rounding. The first and last observations lack one neighbour and drop that
        // term. In the small case t = 1 gives (1.333 - 1) - (1.667 - 1.333) = 0.
        real gk = x(t, k) * (fitted[static_cast<std::size_t>(t - 1)] - y[t - 1]);
        if (t < N) gk -= mu * (b(t + 1, k) - b(t, k));
        if (t > 1) gk += mu * (b(t, k) - b(t - 1, k));
        // The line is broken before the 6th, 11th and later values, to match the heading lines of
        // five names printed above.
        if (k > 1 && (k - 1) % 5 == 0) {
          print_line(line);
          line = std::string(12, ' ');
        }
        line += ed::G(gk, 13, 5);
      }
      print_line(line);
    }
  }
}

}  // namespace vk::robust

// LOWESS: the worker of NONPAR. Kernel regression (Nadaraya-Watson at every
// sample point, with slopes, local error estimates and the smoother
// matrix), kernel density estimation, and the LOWESS smoother of one
// regressor (local linear fits with tricube weights over the nearest
// neighbours, with robustness iterations). Both regressions end in one
// summary built from the smoother matrix.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "engine/commands/robust/robust_internal.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/report/fit_report.hpp"
#include "engine/estimation/result_filler.hpp"
#include "engine/numlib/cholesky_packed.hpp"
#include "engine/output/gnuplot_files.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"

namespace vk::robust {
namespace {

using namespace est::controller_names;

constexpr int err_method = 96020, err_divide = 96021;
// Result slots addressed by number: summary() puts the lookup degrees of freedom and the
// cross-validation error there.
constexpr int res_df1 = 4, res_cv = 70;

void out(const std::string& line) {
  // Lines sent through out() vanish when OPUT is off. Warnings and the lists asked for by a switch
  // call print_line directly and so appear regardless.
  if (on(OCOM.OPUT)) print_line(line);
}

struct kernel_kind {
  const char* word;
  int code;
};
// Three words share the normal kernel. MULTI differs from the other two not by its code but by
// kernel_path testing the word itself and using a full covariance matrix. No entry has code 0,
// which LOWESS uses for "not found".
constexpr kernel_kind kernels[] = {{"NORMAL", 1},  {"GAUSS", 1},  {"MULTI", 1},  {"EPAN", 2},
                                   {"QUARTIC", 3}, {"TRIANG", 4}, {"UNIFORM", 5}};

// Unnormalised kernel, its normalising constant and the integral of its
// square.
real kernel(int code, real u) {
  // Apart from the normal, the kernels vanish beyond |u| = 1. At u = 0.5, codes 2 to 5 give 0.75,
  // 0.5625, 0.5 and 0.5.
  const real a = fabs(u);
  switch (code) {
    case 1:
      return exp(-u * u / 2);
    case 2:
      return a <= 1 ? 1 - u * u : 0;
    case 3:
      return a <= 1 ? (1 - u * u) * (1 - u * u) : 0;
    case 4:
      return a <= 1 ? 1 - a : 0;
    default:
      return a <= 1 ? VK_R(0.5) : 0;
  }
}
// The factor that makes the kernel integrate to 1. For code 2 the integral of 1 - u^2 over [-1, 1]
// is 4/3, hence 0.75; codes 4 and 5 already integrate to 1. A new kernel needs matching entries in
// all three functions.
real kernel_constant(int code) {
  switch (code) {
    case 1:
      return VK_R(0.3989422804014327);
    case 2:
      return VK_R(0.75);
    case 3:
      return VK_R(0.9375);
    default:
      return 1;
  }
}
// The integral is that of the normalised kernel squared, so the constant is already inside: for
// code 2, 0.75^2 * 16/15 = 0.6.
real kernel_square(int code) {
  switch (code) {
    case 1:
      return VK_R(0.2820947917738781);
    case 2:
      return VK_R(0.6);
    case 3:
      return real(5) / 7;
    case 4:
      return real(2) / 3;
    default:
      return VK_R(0.5);
  }
}

// The smoother matrix's diagnostics, accumulated row by row.
struct smoother_sums {
  real k2 = 0, k3 = 0, df = 0;
  // Over all rows k2 is the sum of squares of L, k3 its trace and df the sum of squares of I - L,
  // so df = n - 2 k3 + k2. The row (0.5, 0.5) with i = 0 adds 0.5, 0.5 and 0.5. The index i is
  // 0-based, and a row must be added once.
  void add_row(const std::vector<real>& row, std::size_t i) {
    for (std::size_t j = 0; j < row.size(); ++j) {
      k2 += row[j] * row[j];
      const real d = (i == j ? 1 : 0) - row[j];
      df += d * d;
    }
    k3 += row[i];
  }
};

// The slopes block: heading, then one line per observation.
void slope_heading(const std::vector<std::string>& names) {
  print_line("");
  print_line(" ESTIMATED SLOPE COEFFICIENTS");
  print_line("");
  std::string line(13, ' ');
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0 && k % 5 == 0) {
      print_line(line);
      line = std::string(13, ' ');
    }
    line += ed::A(names[k], 8) + "     ";
  }
  print_line(line);
}
void slope_line(std::int64_t obs, const std::vector<real>& slopes) {
  std::string line = std::string(" ").append(ed::I(obs, 8)) + "  ";
  for (std::size_t k = 0; k < slopes.size(); ++k) {
    if (k > 0 && k % 5 == 0) {
      print_line(line);
      line = std::string(13, ' ');
    }
    line += ed::G(slopes[k], 13, 5);
  }
  print_line(line);
}

// LOWFIT: the local linear fit at xs over the x-sorted data, weights of the
// window nleft..nright (and the ties beyond it). w receives the row of
// smoother weights (0 outside the window).
bool LOWFIT(const std::vector<real>& x, const std::vector<real>& y, real xs, real& ys, real& slope,
            std::int64_t nleft, std::int64_t nright, std::vector<real>& w, bool userw,
            const std::vector<real>& rw) {
  // The data must be sorted on x, and nleft and nright are 1-based. On false, ys is left as it
  // was, so the caller has to supply a value.
  const std::int64_t n = static_cast<std::int64_t>(x.size());
  const real range = x[n - 1] - x[0];
  // The bandwidth is the distance to the farther end of the window: with the window 1, 2, 3, 4 and
  // xs = 2 it is 2. It is 0 when the whole window is tied with xs.
  const real h = std::max(xs - x[nleft - 1], x[nright - 1] - xs);
  std::fill(w.begin(), w.end(), 0);
  real a = 0;
  std::int64_t j = nleft;
  // The loop runs on to n, not nright, so that points tied with the right end are treated like it.
  // It stops at the first point too far to the right of xs; points too far to the left are passed
  // over with weight 0.
  for (; j <= n; ++j) {
    const real r = fabs(x[j - 1] - xs);
    if (r > VK_R(0.999) * h) {
      if (x[j - 1] > xs) break;
      continue;
    }
    real wj = 1;
    // Points very close to xs get weight 1 directly, which also avoids dividing by h when h is 0.
    // Otherwise the weight is tricube: r / h = 0.5 gives (1 - 0.125)^3 = 0.67.
    if (r > VK_R(0.001) * h) {
      const real q = r / h;
      const real c = 1 - q * q * q;
      wj = c * c * c;
    }
    if (userw) wj *= rw[j - 1];
    w[j - 1] = wj;
    a += wj;
  }
  const std::int64_t nrt = j - 1;
  slope = 0;
  // The sum can be zero when the robustness weights cancel every point in reach. Returning here
  // avoids dividing by it.
  if (a <= 0) return false;
  for (std::int64_t k = nleft; k <= nrt; ++k) w[k - 1] /= a;
  // With h = 0 there is no spread in x to fit a line to, and the fit is the weighted mean of the
  // tied points.
  if (h > 0) {
    real xbar = 0, ybar = 0;
    for (std::int64_t k = nleft; k <= nrt; ++k) {
      xbar += w[k - 1] * x[k - 1];
      ybar += w[k - 1] * y[k - 1];
    }
    real c = 0, sxy = 0;
    for (std::int64_t k = nleft; k <= nrt; ++k) {
      c += w[k - 1] * (x[k - 1] - xbar) * (x[k - 1] - xbar);
      sxy += w[k - 1] * (x[k - 1] - xbar) * (y[k - 1] - ybar);
    }
    // When the weighted spread of x is negligible against the range of the data, the weights are
    // left untilted and the fit stays a local mean, as dividing by c would be unstable.
    if (sqrt(c) <= VK_R(0.001) * range) {
      slope = sxy;
    } else {
      slope = sxy / c;
      const real b = (xs - xbar) / c;
      // Tilting the weights puts the line into the row itself: the sum of w * y becomes ybar +
      // slope * (xs - xbar), and the weights still sum to 1. With x = 0, 1, equal weights and xs =
      // 1, b is 2 and the weights become 0 and 1.
      for (std::int64_t k = nleft; k <= nrt; ++k) w[k - 1] *= 1 + b * (x[k - 1] - xbar);
    }
  }
  real v = 0;
  for (std::int64_t k = nleft; k <= nrt; ++k) v += w[k - 1] * y[k - 1];
  ys = v;
  return true;
}

// One object serves one command. A regression path fills the fit, residuals, hat diagonal and
// sums, then calls summary() and finish(); the density path stores its own result and calls
// neither. The sample and outputs are held by reference and must outlive the object, and
// kernel_path overwrites the regressor columns of the sample.
class smoother {
 public:
  smoother(sample& s, const outputs& o) : s_(s), o_(o), N_(s.N) {}
  void kernel_path(const std::string& method, int code, real h, const std::vector<real>& incovar,
                   bool density);
  void lowess_path(real f);

 private:
  sample& s_;
  const outputs& o_;
  std::int64_t N_;
  std::vector<real> fitted_, resid_, hat_;
  std::vector<real> L_;  // smoother matrix by rows (row i: the fit at i), when kept
  smoother_sums sums_;
  // Set when the final LOWESS pass filled a point by interpolation. Such a point has no smoother
  // row, so the sums are incomplete and summary() must stop early.
  bool interpolated_ = false;
  bool fcse_ = false;

  real& L(std::int64_t i, std::int64_t j) {
    // The indices are 1-based and the storage is by rows. L_ stays empty unless an output needs
    // it, so callers test that before using it.
    return L_[static_cast<std::size_t>((i - 1) * N_ + (j - 1))];
  }
  void summary(const std::vector<real>& y, const std::vector<real>& w2, bool lowess);
  void density_plot(const std::string& name);
  void finish(const std::vector<real>& y);
};

// Stores the fit and residuals, the smoother matrix and hat diagonal (rows
// in sample order), and lists the residuals under RSTAT.
void smoother::finish(const std::vector<real>& y) {
  store_fit(s_, o_, fitted_, resid_);
  for (std::int64_t i = 0; i < N_; ++i) est::store(o_.hatdiag, s_.obs[i], hat_[i]);
  if (o_.smatrix > 0 && !L_.empty())
    for (std::int64_t i = 1; i <= N_; ++i)
      for (std::int64_t j = 1; j <= N_; ++j) est::store(o_.smatrix, (i - 1) * N_ + j, L(i, j));
  if (oc(oc_rstat)) {
    est::estimation_result r = est::result_of(s_.cmd, 0,
                                              {.n = static_cast<real>(N_),
                                               .swt = 0,
                                               .df = static_cast<real>(N_),
                                               .obs = s_.obs,
                                               .y = y,
                                               .e = resid_},
                                              s_.nf);
    r.common_fit = false;  // the smoother's fit is reported above
    r.gnuplot_names = n_output;
    // OLSRES runs between publish and withdraw, so the result is in place just for this listing. r
    // has been moved from and must not be used afterwards.
    est::publish(std::move(r));
    const est::residual_rows rows = est::rows_in_memory(y, resid_);
    OLSRES(rows, est::residual_statistics_of(rows, false, ESTINFO.ncoef - GENCOM.NR));
    est::withdraw();
  }
}

// The density of one variable against its values, drawn as a line.
void smoother::density_plot(const std::string& name) {
  std::vector<std::int64_t> order(static_cast<std::size_t>(N_));
  std::iota(order.begin(), order.end(), 0);
  std::vector<real> x;
  for (const est::list_ref& c : s_.cols) {
    // The values are read through the list reference instead of s_.col, because kernel_path has
    // centred and scaled that column by now. The break takes the first variable alone.
    for (int t : s_.obs) {
      real v = 0;
      c.value_at(t, v);
      x.push_back(v);
    }
    break;
  }
  // The points are sorted so that the plotted line runs from left to right instead of jumping back
  // in sample order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::int64_t a, std::int64_t b) { return x[a] < x[b]; });
  gnuplot_graphs g;
  g.open();
  for (std::int64_t i : order) g.data(ed::G(x[i], 20, 10) + ed::G(fitted_[i], 20, 10));
  const std::string d = g.end_data();
  g.line(" set samples " + ed::I(N_, 8));
  g.line(" set key off");
  g.line(" set title \"Density Estimate\"");
  g.line(" set ylabel \"Density Estimate\"");
  g.line(" set xlabel " + gnuplot_quoted(name));
  g.line(" plot " + d + " using 1:2 lw 2 w line");
  g.finish();
}

void smoother::summary(const std::vector<real>& y, const std::vector<real>& w2, bool lowess) {
  const real n = static_cast<real>(N_);
  real ybar = 0;
  for (real v : y) ybar += v;
  ybar /= n;
  real sse = 0, sst = 0;
  for (std::int64_t i = 0; i < N_; ++i) {
    sse += resid_[i] * resid_[i];
    sst += (y[i] - ybar) * (y[i] - ybar);
  }
  XLSCOM.SSE = sse;
  set_result(rs_sse, sse);
  const real r2 = 1 - sse / sst;
  set_result(rs_r2, r2);
  // With interpolated points or robustness iterations the diagnostics built from the smoother
  // matrix are not given. Just R-square and SSE are reported, and the variance, degrees of freedom
  // and cross-validation slots are not set here.
  if (interpolated_ || iopt(i_iteratio) >= 1) {
    OLSCOM(oc_anova) = F_;
    out("");
    out("  R-SQUARE =" + ed::F(r2, 9, 4));
    out(" SUM OF SQUARED ERRORS  SSE =" + ed::G(sse, 13, 5));
    out("");
    out(" FURTHER MODEL DIAGNOSTICS NOT AVAILABLE");
    return;
  }
  const real df = sums_.df;
  const real sig2 = sse / df;
  // The equivalent number of parameters is whatever the residual degrees of freedom leave over: n
  // = 10 and df = 7.5 give k1 = 2.5. Therefore n - k1 in the next line is df again.
  const real k1 = n - df;
  const real adr2 = 1 - (1 - r2) * (n - 1) / (n - k1);
  real cv = 0;
  for (std::int64_t i = 0; i < N_; ++i) {
    const real d = 1 - hat_[i];
    // Dividing by 1 - hat turns a residual into a leave-one-out one without refitting: 0.2 with
    // hat 0.5 becomes 0.4. A point with hat 1 is left out of the sum, as it would divide by zero,
    // but still counts in n.
    if (fabs(d) > VK_R(1e-16)) cv += (resid_[i] / d) * (resid_[i] / d);
  }
  cv /= n;
  XLSCOM.DF = df;
  set_result(rs_sig2, sig2);
  set_result(rs_k, k1);
  set_result(rs_df, df);
  set_result(rs_adr2, adr2);
  set_result(res_cv, cv);
  out("");
  out("  R-SQUARE =" + ed::F(r2, 9, 4) + "     R-SQUARE ADJUSTED =" + ed::F(adr2, 9, 4));
  out(" ERROR VARIANCE         SIGMA**2 =     " + ed::G(sig2, 13, 5));
  out(" STANDARD ERROR         SIGMA =" + std::string(8, ' ') + ed::G(sqrt(sig2), 13, 5));
  out(" SUM OF SQUARED ERRORS  SSE =" + std::string(10, ' ') + ed::G(sse, 13, 5));
  out(" EQUIVALENT NUMBER OF PARAMETERS - K1 =" + ed::G(k1, 13, 5));
  out(std::string(33, ' ') + "- K2 =" + ed::G(sums_.k2, 13, 5));
  out(std::string(33, ' ') + "- K3 =" + ed::G(sums_.k3, 13, 5));
  out("");
  out(" CROSS-VALIDATION MEAN SQUARE ERROR =  " + ed::G(cv, 13, 5));
  if (lowess && fcse_ && !L_.empty()) {
    for (std::int64_t i = 0; i < N_; ++i) est::store(o_.fcse, s_.obs[i], sqrt(sig2 * w2[i]));
    // R = (I - L)'(I - L); the lookup degrees of freedom DF^2 / sum R(i,j)^2.
    std::vector<real> A(static_cast<std::size_t>(N_ * N_));
    for (std::int64_t i = 1; i <= N_; ++i)
      for (std::int64_t j = 1; j <= N_; ++j)
        A[static_cast<std::size_t>((i - 1) * N_ + j - 1)] = (i == j ? 1 : 0) - L(i, j);
    real ss = 0;
    // Each of the N^2 elements of R takes a sum over N rows, so the work grows with the cube of
    // the sample size: about 10^9 products for N = 1000. It is done just when FCSE= was asked for.
    for (std::int64_t a = 0; a < N_; ++a)
      for (std::int64_t b = 0; b < N_; ++b) {
        real r = 0;
        for (std::int64_t i = 0; i < N_; ++i)
          r += A[static_cast<std::size_t>(i * N_ + a)] * A[static_cast<std::size_t>(i * N_ + b)];
        ss += r * r;
      }
    const real df1 = df * df / ss;
    set_result(res_df1, df1);
    out("");
    out(" T-DISTRIBUTION LOOKUP DEGREES OF FREEDOM =" + ed::G(df1, 13, 5));
  }
}

void smoother::lowess_path(real f) {
  const std::int64_t N = N_;
  const int iterations = iopt(i_iteratio);
  fcse_ = o_.fcse > 0;
  // The standard errors rest on a smoother that is linear in y, which reweighting by residuals
  // breaks, so the request is dropped before the matrix is allocated.
  if (iterations > 0 && fcse_) {
    print_line(" FCSE= OPTION NOT AVAILABLE WITH ROBUST ESTIMATION");
    fcse_ = false;
  }
  // Rows sorted on the regressor; ties keep their order of observation.
  std::vector<std::int64_t> order(static_cast<std::size_t>(N));
  std::iota(order.begin(), order.end(), 0);
  const real* xc = s_.col(1);
  const real* yc = s_.col(2);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::int64_t a, std::int64_t b) { return xc[a] < xc[b]; });
  // These arrays are in sorted order, unlike the members, which end in sample order. The
  // robustness weights start at 1, so they are also right when no iteration is made.
  std::vector<real> x(static_cast<std::size_t>(N)), y(x), ys(x), res(x), rw(x.size(), 1), w(x),
      slope(x), hat(x), w2(x);
  for (std::int64_t i = 0; i < N; ++i) {
    x[i] = xc[order[i]];
    y[i] = yc[order[i]];
  }
  const real missing = XLSCOM.XMISS;
  const bool keep_matrix = o_.smatrix > 0 || fcse_;
  if (keep_matrix) L_.assign(static_cast<std::size_t>(N * N), 0);
  // The missing value marks points without a fit of their own; the hat values are tested against
  // it after the passes to find the interpolated ones.
  std::fill(slope.begin(), slope.end(), missing);
  std::fill(hat.begin(), hat.end(), missing);
  std::fill(w2.begin(), w2.end(), missing);
  // A single observation is its own fit with residual 0, and no summary is made. Returning here
  // also ensures N >= 2, which the clamp below needs for its bounds to be in order.
  if (N < 2) {
    ys[0] = y[0];
    fitted_ = ys;
    resid_.assign(1, 0);
    hat_ = hat;
    finish(y);
    return;
  }
  // The product is truncated: N = 9 and f = 0.5 give 4 neighbours. At least 2 are kept, since a
  // line needs two points.
  std::int64_t r = static_cast<std::int64_t>(static_cast<real>(N) * f);
  r = std::clamp<std::int64_t>(r, 2, N);
  out(" NUMBER OF NEAREST NEIGHBORS - R = " + ed::I(r, 6));
  const real delta = ropt(r_delta);
  // Rows of the final pass in sorted order: row i of the smoother and the
  // diagnostics of the point.
  auto keep_row = [&](std::int64_t i, const std::vector<real>& row, real sl) {
    slope[i - 1] = sl;
    hat[i - 1] = row[i - 1];
    // The sum of squares of the row is the variance of the fit per unit of error variance;
    // summary() multiplies it by sigma squared for FCSE=.
    real s2 = 0;
    for (real v : row) s2 += v * v;
    w2[i - 1] = s2;
    sums_.add_row(row, static_cast<std::size_t>(i - 1));
    if (keep_matrix)
      for (std::int64_t j = 1; j <= N; ++j)
        L_[static_cast<std::size_t>((i - 1) * N + j - 1)] = row[j - 1];
  };
  for (int iter = 1; iter <= iterations + 1; ++iter) {
    // There is one more pass than iterations. Rows are kept in the last pass alone, because
    // earlier ones belong to fits that are replaced, and adding them would count points twice in
    // the sums.
    const bool final_pass = iter > iterations;
    std::int64_t nleft = 1, nright = r, last = 0, i = 1;
    for (;;) {
      // x[nright] is 0-based and so is the point just after the window. The window moves right
      // while that point is nearer than the left end. With x = 1, 2, 3, 7, r = 2 and i = 3 it
      // moves from points 1..2 to 2..3 and stops, as 1 is not more than 4.
      while (nright < N && x[i - 1] - x[nleft - 1] > x[nright] - x[i - 1]) {
        ++nleft;
        ++nright;
      }
      real sl = 0;
      const bool ok = LOWFIT(x, y, x[i - 1], ys[i - 1], sl, nleft, nright, w, iter > 1, rw);
      if (!ok) {
        // Without usable weights the point is fitted by its own value, and the row is the matching
        // unit row, so that the fit still equals row times y.
        ys[i - 1] = y[i - 1];
        std::fill(w.begin(), w.end(), 0);
        w[i - 1] = 1;
      }
      if (last < i - 1) {
        // The denominator is positive: points tied with the last fitted one have already advanced
        // last, so x[i - 1] lies strictly above x[last - 1].
        const real denom = x[i - 1] - x[last - 1];
        for (std::int64_t j = last + 1; j < i; ++j) {
          // Skipped points lie on the line between the two fits: with fits at x = 1 and x = 3, the
          // point x = 1.5 takes a quarter of the second and three quarters of the first.
          const real alpha = (x[j - 1] - x[last - 1]) / denom;
          ys[j - 1] = alpha * ys[i - 1] + (1 - alpha) * ys[last - 1];
          if (final_pass) interpolated_ = true;
        }
      }
      if (final_pass) keep_row(i, w, sl);
      last = i;
      const real cut = x[last - 1] + delta;
      std::int64_t k = last + 1;
      for (; k <= N; ++k) {
        if (x[k - 1] > cut) break;
        if (x[k - 1] == x[last - 1]) {
          // A tied point takes the fit, and the smoother row, of the point
          // it copies.
          ys[k - 1] = ys[last - 1];
          if (final_pass) keep_row(k, w, sl);
          last = k;
        }
      }
      // The next fit is at the farthest point within delta, but at least one point on. With x = 1,
      // 1.4, 1.9, 2.5, delta = 1 and last = 1, i becomes 3 and point 2 is interpolated. If the
      // search runs off the end, i is N, so the last point gets a fit.
      i = std::max(last + 1, k - 1);
      if (last >= N) break;
    }
    for (std::int64_t j = 0; j < N; ++j) res[j] = y[j] - ys[j];
    // Leaving before the weights are updated keeps rw as the weights the final fit used, which is
    // what is stored for RWEIGHTS=.
    if (final_pass) break;
    std::vector<real> a(static_cast<std::size_t>(N));
    for (std::int64_t j = 0; j < N; ++j) a[j] = fabs(res[j]);
    std::sort(a.begin(), a.end());
    const std::int64_t m = N / 2;
    // The two elements are the middle ones, or the same one twice when N is odd, so cmad is six
    // times the median absolute residual.
    const real cmad = 3 * (a[m] + a[N - m - 1]);
    const real c9 = VK_R(0.999) * cmad, c1 = VK_R(0.001) * cmad;
    for (std::int64_t j = 0; j < N; ++j) {
      const real q = fabs(res[j]);
      // Bisquare weights: a residual of half cmad gets (1 - 0.25)^2 = 0.5625. The two outer cases
      // also cover cmad = 0, where zero residuals get 1, others 0, and no division takes place.
      if (q <= c1)
        rw[j] = 1;
      else if (q <= c9) {
        const real u = q / cmad;
        rw[j] = (1 - u * u) * (1 - u * u);
      } else
        rw[j] = 0;
    }
  }
  // Back to the order of observation.
  fitted_.assign(static_cast<std::size_t>(N), 0);
  resid_ = fitted_;
  hat_ = fitted_;
  std::vector<real> rws(fitted_), slopes(fitted_), w2s(fitted_);
  for (std::int64_t i = 0; i < N; ++i) {
    // order[i] is the sample position of sorted point i, so values are scattered to it, not
    // gathered from it.
    const std::int64_t o = order[i];
    fitted_[o] = ys[i];
    resid_[o] = res[i];
    rws[o] = rw[i];
    hat_[o] = hat[i];
    slopes[o] = slope[i];
    w2s[o] = w2[i];
  }
  if (keep_matrix) {
    // Both rows and columns are permuted, because a column belongs to an observation's y just as a
    // row belongs to its fit. A second matrix is needed, as the scatter would overwrite elements
    // not yet moved.
    std::vector<real> Ls(L_.size());
    for (std::int64_t i = 0; i < N; ++i)
      for (std::int64_t j = 0; j < N; ++j)
        Ls[static_cast<std::size_t>(order[i] * N + order[j])] =
            L_[static_cast<std::size_t>(i * N + j)];
    L_ = std::move(Ls);
  }
  // Interpolated points have no smoother row.
  if (interpolated_) {
    std::vector<bool> filled(static_cast<std::size_t>(N), false);
    for (std::int64_t i = 0; i < N; ++i) filled[order[i]] = hat[i] != missing;
    for (std::int64_t i = 0; i < N; ++i)
      if (!filled[i] && !L_.empty())
        for (std::int64_t j = 0; j < N; ++j) L_[static_cast<std::size_t>(i * N + j)] = missing;
  }
  for (std::int64_t i = 0; i < N; ++i) est::store(o_.rweights, s_.obs[i], rws[i]);
  if (o_.coef > 0 || sw(s_pcoef)) {
    for (std::int64_t i = 0; i < N; ++i) est::store(o_.coef, s_.obs[i], slopes[i]);
    if (sw(s_pcoef)) {
      slope_heading({ref_name8(VLIST(1))});
      for (std::int64_t i = 0; i < N; ++i) slope_line(s_.obs[i], {slopes[i]});
    }
  }
  // y was sorted with x, so the dependent variable is taken afresh in sample order to match
  // fitted_ and resid_.
  std::vector<real> yo(yc, yc + N);
  // Without a full summary there is no error variance to scale them by.
  if (!fcse_ || interpolated_)
    for (std::int64_t i = 0; i < N; ++i) est::store(o_.fcse, s_.obs[i], missing);
  summary(yo, w2s, true);
  finish(yo);
}

void smoother::kernel_path(const std::string& method, int code, real h,
                           const std::vector<real>& incovar, bool density) {
  const std::int64_t N = N_;
  // For a density all columns are variables; for a regression the last one is the dependent
  // variable and is not scaled below.
  const int q = density ? s_.nf : s_.nf - 1;
  const bool multi = method == "MULTI";
  const real n = static_cast<real>(N);
  bool slopes = sw(s_pcoef) || o_.coef > 0;
  // The slope formula uses the derivative of the normal kernel, -u times the kernel, so it holds
  // for code 1 alone.
  if (code != 1 && slopes) {
    print_line(" ...WARNING..SLOPE ESTIMATES NOT AVAILABLE");
    print_line(" FOR KERNEL SELECTED");
    slopes = false;
  }
  const bool pcoef = slopes && sw(s_pcoef);
  if (h <= 0) {
    // The default shrinks slowly with the sample: q = 1 and n = 100 give (4 / 300)^(1/5) = 0.42.
    // It is written back to the option so that the value used can be read there.
    h = pow(4 / ((2 * q + 1) * n), real(1) / (q + 4));
    ropt(r_smooth) = h;
    out(" THE BANDWIDTH/SMOOTHING PARAMETER IS SET BY DEFAULT");
  }
  out(std::string(density ? " DENSITY ESTIMATION USING KERNEL="
                          : " NONPARAMETRIC REGRESSION USING KERNEL=") +
      ed::A(method, 8));
  out(" NUMBER OF VARIABLES=" + ed::I(q, 4) + "     NUMBER OF OBSERVATIONS=" + ed::I(N, 5));
  out("");
  out(std::string(10, ' ') + "BANDWIDTH PARAMETER = " + ed::G(h, 13, 5));
  if (!multi) {
    out("");
    out(" VARIABLE     MEAN         VARIANCE");
  }
  std::vector<std::string> names;
  for (int k = 1; k <= q; ++k) names.push_back(ref_name8(VLIST(k)));
  std::vector<real> hk(static_cast<std::size_t>(q), h);
  for (int k = 1; k <= q; ++k) {
    // The column is centred in place. The covariance sums for MULTI and the distance from the mean
    // in the boundary test both rely on this.
    real* c = s_.col(k);
    real m = 0;
    for (std::int64_t t = 0; t < N; ++t) m += c[t];
    m /= n;
    real ss = 0;
    for (std::int64_t t = 0; t < N; ++t) {
      c[t] -= m;
      ss += c[t] * c[t];
    }
    if (!multi) {
      real var = ss / n;
      // A given covariance replaces the computed variance. Without MULTI its first q values are
      // read as the variances of the variables; with MULTI, below, it is the packed upper triangle
      // of q(q+1)/2 values.
      if (!incovar.empty()) var = incovar[static_cast<std::size_t>(k - 1)];
      hk[k - 1] = h * sqrt(var);
      out(std::string(" ").append(ed::A(names[k - 1], 8)) + "  " + ed::G(m, 13, 5) + "  " +
          ed::G(var, 13, 5));
    }
  }
  std::vector<real> T;  // inverse Cholesky factor of the covariance (MULTI)
  auto Tat = [&](int i, int j) { return T[packed_at(i, j)]; };
  real det = 1;
  if (multi) {
    const std::size_t np = static_cast<std::size_t>(q) * (q + 1) / 2;
    T.assign(np, 0);
    if (!incovar.empty()) {
      std::copy(incovar.begin(), incovar.begin() + static_cast<std::ptrdiff_t>(np), T.begin());
    } else {
      for (int j = 1; j <= q; ++j)
        for (int i = 1; i <= j; ++i) {
          real v = 0;
          for (std::int64_t t = 0; t < N; ++t) v += s_.col(i)[t] * s_.col(j)[t];
          T[packed_at(i, j)] = v / n;
        }
    }
    out("");
    out(" COVARIANCE MATRIX OF VARIABLES");
    const int per = on(OSCOM.OWIDE) ? 8 : 5;
    for (int j = 1; j <= q; ++j) {
      std::string line = std::string(" ").append(ed::A(names[j - 1], 8));
      for (int i = 1; i <= j; ++i) {
        if (i > 1 && (i - 1) % per == 0) {
          out(line);
          line = std::string(9, ' ');
        }
        line += ed::G(Tat(i, j), 13, 5);
      }
      out(line);
    }
    int fault = 0;
    // T is overwritten here, which is why the covariance matrix is printed first. On failure
    // nothing has been stored yet, and ODONT is set.
    if (DSYMP(T.data(), q, fault) != 0) {
      INVERR(std::max(1, std::abs(fault)));
      OCOM.ODONT = T_;
      return;
    }
    // The product of the diagonal is the determinant of the factor, the scale correction the
    // density needs later: one variable with variance 4 gives 0.5.
    for (int j = 1; j <= q; ++j) det *= Tat(j, j);
    std::vector<real> z(static_cast<std::size_t>(q));
    for (std::int64_t t = 0; t < N; ++t) {
      for (int j = 1; j <= q; ++j) {
        real v = 0;
        for (int k = 1; k <= j; ++k) v += Tat(k, j) * s_.col(k)[t];
        // Component j uses columns 1 to j, so the transformed row is built in z and copied back
        // afterwards; writing it straight into the columns would spoil the later components.
        z[j - 1] = v / h;
      }
      for (int j = 1; j <= q; ++j) s_.col(j)[t] = z[j - 1];
    }
  } else {
    // All scales are checked before a column is divided. A variable with zero variance ends up
    // here.
    for (int k = 1; k <= q; ++k)
      if (hk[k - 1] == 0) {
        est::fail(" ...ERROR..DIVIDE BY ZERO", err_divide);
        return;
      }
    for (int k = 1; k <= q; ++k) {
      real* c = s_.col(k);
      for (std::int64_t t = 0; t < N; ++t) c[t] /= hk[k - 1];
    }
  }
  // Boundary modification: near the edge of the data the estimate is
  // combined with one at the wider scale 2 - rho.
  real rho = ropt(r_brho), gamma = 0;
  // A negative rho means no boundary modification. It is switched off for code 2 and for
  // densities, and the rest of the routine then runs as if it had not been asked for.
  if (rho >= 0 && (code == 2 || density)) {
    print_line(" BRHO= OPTION NOT AVAILABLE");
    rho = -1;
  }
  const bool boundary = rho >= 0;
  if (boundary) {
    rho = std::min(rho, VK_R(0.99));
    if (code == 1 || code == 4) {
      static const real normal_gamma[10] = {
          VK_R(1.0),      VK_R(1.016811), VK_R(1.034231), VK_R(1.051495), VK_R(1.067501),
          VK_R(1.080688), VK_R(1.088884), VK_R(1.08914),  VK_R(1.077615), VK_R(1.049611)};
      static const real triangular_gamma[10] = {
          VK_R(1.0),       VK_R(0.9149706), VK_R(0.8469727), VK_R(0.7855122), VK_R(0.7262388),
          VK_R(0.6666353), VK_R(0.6053511), VK_R(0.5416977), VK_R(0.4752907), VK_R(0.4058314)};
      // The tables hold gamma at steps of 0.1, so rho is cut down to a tabulated value: 0.57 uses
      // entry 5 and becomes 0.5. The small addition keeps 0.3 from falling to entry 2 through
      // rounding, and min keeps 0.99 inside the table.
      const int index = std::min(9, static_cast<int>((rho + VK_R(0.01)) * 10));
      rho = static_cast<real>(index) / 10;
      gamma = code == 1 ? normal_gamma[index] : triangular_gamma[index];
    } else {
      // The kernel's mass A(r) and first moment B(r) up to r.
      auto A = [&](real r) {
        return code == 3 ? r * (3 * pow(r, 4) + 15 - 10 * r * r) * VK_R(0.0625) + VK_R(0.5)
                         : VK_R(0.5) * r + VK_R(0.5);
      };
      auto B = [&](real r) {
        return code == 3 ? r * r * (1 + pow(r, 4) / 3 - r * r) * 15 * VK_R(0.03125) - VK_R(0.15625)
                         : VK_R(0.25) * r * r - VK_R(0.25);
      };
      const real g1 = B(rho) / A(rho), r2 = rho / (2 - rho);
      // For the uniform kernel and rho = 0, A is 0.5 and B is -0.25, so g1 = -0.5 and gamma = -0.5
      // / (-1 + 0.5) = 1, the same value both tables start with.
      gamma = g1 / ((2 - rho) * B(r2) / A(r2) - g1);
    }
    if (o_.fcse > 0) print_line(" FCSE= OPTION NOT AVAILABLE WITH BRHO= OPTION");
  }
  // The estimate at every sample point.
  const real* y = density ? nullptr : s_.col(q + 1);
  std::vector<real> Ssum(static_cast<std::size_t>(N)), row(static_cast<std::size_t>(N)),
      u(static_cast<std::size_t>(q)), A(u), B(u), sl(u), row2(row), sl2(u);
  fitted_.assign(static_cast<std::size_t>(N), 0);
  hat_ = fitted_;
  const bool keep_matrix =
      !density && (o_.smatrix > 0 || o_.rweights > 0 || (o_.fcse > 0 && !boundary));
  if (keep_matrix) L_.assign(static_cast<std::size_t>(N * N), 0);
  if (pcoef) slope_heading(names);
  // The estimate at point i with the distances divided by scale: the fit,
  // the kernel sum, the smoother row (normalised) and the slopes.
  auto estimate = [&](std::int64_t i, real scale, real& m, real& S, std::vector<real>& w,
                      std::vector<real>& slope) {
    real Tsum = 0;
    S = 0;
    std::fill(A.begin(), A.end(), 0);
    std::fill(B.begin(), B.end(), 0);
    for (std::int64_t j = 0; j < N; ++j) {
      real kij = 1;
      for (int k = 0; k < q; ++k) {
        // The columns are already in bandwidth units, so scale is 1 for the ordinary estimate and
        // above 1 for the wider one.
        u[k] = (s_.col(k + 1)[i] - s_.col(k + 1)[j]) / scale;
        kij *= kernel(code, u[k]);
      }
      w[j] = kij;
      S += kij;
      // A density needs nothing but the kernel sum S; y is null in that case and must not be
      // touched.
      if (density) continue;
      Tsum += kij * y[j];
      if (slopes) {
        for (int k = 0; k < q; ++k) {
          real up = u[k];
          if (multi) {
            // With MULTI, u is in transformed coordinates, and this product with T carries the
            // derivative back to the original variables.
            up = 0;
            for (int l = k + 1; l <= q; ++l) up += Tat(k + 1, l) * u[l - 1];
          }
          B[k] += kij * up;
          A[k] += kij * up * y[j];
        }
      }
    }
    if (density) return;
    m = fabs(S) > VK_R(1e-21) ? Tsum / S : 0;
    // This is the derivative of Tsum / S for the normal kernel; dividing by hk and scale turns it
    // from bandwidth units into units of the variable.
    if (slopes)
      for (int k = 0; k < q; ++k) slope[k] = -((A[k] - m * B[k]) / (S * hk[k])) / scale;
    for (std::int64_t j = 0; j < N; ++j) w[j] /= S;
  };
  std::int64_t near = 0;
  for (std::int64_t i = 0; i < N; ++i) {
    real m = 0, S = 0;
    estimate(i, 1, m, S, row, sl);
    Ssum[i] = S;
    if (density) continue;
    if (boundary) {
      real d = 0;
      for (int k = 1; k <= q; ++k) d += s_.col(k)[i] * s_.col(k)[i];
      // The root mean square of the coordinates measures the distance from the means in
      // bandwidths: one variable 1.2 above its mean with bandwidth 0.4 is at 3 and gets the
      // modification.
      if (sqrt(d / q) >= VK_R(2.5)) {
        ++near;
        real m2 = 0, S2 = 0;
        estimate(i, 2 - rho, m2, S2, row2, sl2);
        // With gamma = 1, fits of 2 and 1.5 combine to 2.5. The row gets the same combination, so
        // it still reproduces the fit and sums to 1, and the hat value and sums taken from it
        // below stay consistent.
        m += gamma * (m - m2);
        for (int k = 0; k < q; ++k) sl[k] += gamma * (sl[k] - sl2[k]);
        for (std::int64_t j = 0; j < N; ++j) row[j] += gamma * (row[j] - row2[j]);
      }
    }
    fitted_[i] = m;
    if (slopes) {
      if (pcoef) slope_line(s_.obs[i], sl);
      if (o_.coef > 0) {
        for (int k = 0; k < q; ++k)
          est::store(o_.coef, q == 1 ? s_.obs[i] : static_cast<std::int64_t>(k) * N + i + 1, sl[k]);
      }
    }
    hat_[i] = row[i];
    sums_.add_row(row, static_cast<std::size_t>(i));
    if (keep_matrix) std::copy(row.begin(), row.end(), L_.begin() + i * N);
  }
  if (boundary) {
    out("");
    out(" BOUNDARY MODIFICATION USES RHO =" + ed::G(rho, 13, 5));
    out(std::string(26, ' ') + "GAMMA =" + ed::G(gamma, 13, 5));
    out(" NO. OBS NEAR BOUNDARY =" + ed::I(near, 8));
  }
  const real c = kernel_constant(code);
  if (density) {
    real C = 1;
    // The product rescales the kernel sum to a density in the original units: one variable with
    // the normal kernel and hk = 0.5 gives 0.399 / 0.5 = 0.798. With MULTI, hk is h throughout and
    // the determinant supplies the rest.
    for (int k = 0; k < q; ++k) C *= c / hk[k];
    if (multi) C *= det;
    for (std::int64_t i = 0; i < N; ++i) fitted_[i] = C * Ssum[i] / n;
    for (std::int64_t i = 0; i < N; ++i) est::store(o_.pred, s_.obs[i], fitted_[i]);
    if (sw(s_list)) {
      print_line("");
      print_line("  OBS. NO.     DENSITY EST.");
      for (std::int64_t i = 0; i < N; ++i)
        print_line(" " + ed::I(s_.obs[i], 6) + std::string(6, ' ') + ed::G(fitted_[i], 13, 5));
    }
    if (sw(s_gnu) && q == 1) density_plot(names[0]);
    return;
  }
  resid_.assign(static_cast<std::size_t>(N), 0);
  for (std::int64_t i = 0; i < N; ++i) resid_[i] = y[i] - fitted_[i];
  if (keep_matrix && (o_.rweights > 0 || (o_.fcse > 0 && !boundary))) {
    for (std::int64_t i = 0; i < N; ++i) {
      real v = 0;
      for (std::int64_t j = 0; j < N; ++j) v += L(i + 1, j + 1) * resid_[j] * resid_[j];
      // The local variance averages the squared residuals with the smoother's weights. The
      // boundary modification can make weights negative, so the absolute value is taken before the
      // root.
      const real sigma = sqrt(fabs(v));
      est::store(o_.rweights, s_.obs[i], sigma);
      if (!boundary)
        est::store(o_.fcse, s_.obs[i],
                   sigma * sqrt(kernel_square(code)) / sqrt(pow(c, q)) * sqrt(1 / Ssum[i]));
    }
  }
  std::vector<real> yo(y, y + N);
  summary(yo, {}, false);
  finish(yo);
}

}  // namespace

// The meaning of smooth depends on the method: the fraction of the sample used as neighbours for
// LOWESS, the bandwidth for the kernels, where zero or less asks for the default.
void LOWESS(sample& s, const outputs& o, const std::string& method, real smooth,
            const std::vector<real>& incovar) {
  trace_if("LOWESS");
  XLSCOM.ZZ = static_cast<real>(s.N);
  // DF is cleared first, because several paths end without setting it and would otherwise leave
  // the value of an earlier command.
  XLSCOM.DF = 0;
  smoother sm(s, o);
  if (method == "LOWESS") {
    sm.lowess_path(smooth);
    return;
  }
  int code = 0;
  for (const kernel_kind& k : kernels)
    if (method == k.word) code = k.code;
  if (code == 0) {
    print_line(" INVALID METHOD= OPTION");
    set_err(err_method);
    OCOM.ODONT = T_;
    return;
  }
  sm.kernel_path(method, code, smooth, incovar, sw(s_density));
}

}  // namespace vk::robust

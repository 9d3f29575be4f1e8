// Householder least squares: NIST StRD certified values, exact rational
// problems (tests/data/numlib_linalg/make_exact.py) and the Durbin-Watson,
// LUSH and singular-value outputs.
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/core/edit_format.hpp"
#include "engine/numlib/householder_ls.hpp"
#include "linalg_support.hpp"

using namespace linalg_test;

namespace {

struct ls_result {
  bool ok = false;
  std::vector<real> b, r, covp, w, s;
  std::vector<int> pivot;
  real dw = 0, sse = 0;
  int status = 0;
};

// Runs HHLSM on the n by k design x (column-major) with kt columns of room.
ls_result run_hhlsm(const std::vector<real>& x, const std::vector<real>& y, int n, int k, int kt,
                    const vk::hh_options& opt = {}) {
  ls_result out;
  std::vector<real> a(static_cast<std::size_t>(n) * kt, VK_R(0.0));
  std::copy(x.begin(), x.end(), a.begin());
  const int big = n > kt ? n : kt;
  out.r.assign(big, 0);
  out.w.assign(big, 0);
  out.b.assign(k, 0);
  out.covp.assign(k * (k + 1) / 2, 0);
  out.pivot.assign(k, 0);
  std::vector<real> alpha(k), wk(k), e(big);
  out.status = vk::HHLSM(a.data(), n, k, kt, y.data(), out.r.data(), out.ok, out.w.data(), out.dw,
                         alpha.data(), out.b.data(), wk.data(), out.pivot.data(), out.covp.data(),
                         e.data(), opt, out.sse);
  return out;
}

// ---- NIST StRD linear regressions ----------------------------------------

struct nist_problem {
  std::string file;
  bool polynomial;  // y on powers of x; otherwise y on an intercept and x1..xp
};

struct nist_data {
  std::vector<real> certified, x, y;
  int n = 0, k = 0;
};

nist_data load_nist(const nist_problem& p) {
  nist_data d;
  std::ifstream in("/usr/share/gretl/data/nist/" + p.file);
  EXPECT_TRUE(in.good()) << p.file;
  std::string line;
  const std::regex param(R"(^\s*B(\d+)\s+(\S+)\s+\S+)");
  bool data = false;
  std::vector<std::vector<real>> rows;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!data && std::regex_search(line, m, param)) {
      real v = 0;
      EXPECT_TRUE(vk::parse_real(m[2].str(), v));
      d.certified.push_back(v);
    } else if (line.rfind("Data:", 0) == 0 && line.find('y') != std::string::npos &&
               line.find("Response") == std::string::npos) {
      data = true;
    } else if (data) {
      std::istringstream ls(line);
      std::string tok;
      std::vector<real> row;
      while (ls >> tok) {
        real v = 0;
        EXPECT_TRUE(vk::parse_real(tok, v)) << tok;
        row.push_back(v);
      }
      if (!row.empty()) rows.push_back(row);
    }
  }
  d.n = static_cast<int>(rows.size());
  d.k = static_cast<int>(d.certified.size());
  d.x.assign(static_cast<std::size_t>(d.n) * d.k, 0);
  for (int i = 0; i < d.n; ++i) {
    d.y.push_back(rows[i][0]);
    for (int j = 0; j < d.k; ++j) {
      real v;
      if (p.polynomial)
        v = j == 0 ? 1 : vk::pow(rows[i][1], j);
      else
        v = j == 0 ? 1 : rows[i][j];
      d.x[static_cast<std::size_t>(j) * d.n + i] = v;
    }
  }
  return d;
}

// Log relative error (digits of agreement), capped at the 15 digits the
// certified values carry.
real lre(real got, real want) {
  const real err = want != 0 ? vk::fabs(got - want) / vk::fabs(want) : vk::fabs(got);
  if (err == 0) return 15;
  return vk::min(VK_R(15.0), -vk::log10(err));
}

TEST(HouseholderLeastSquares, ReachesNistCertifiedValues) {
  // Floors: 7 digits in binary64 (Filip is the hard case), 13 in binary128.
  const real floor = vk::quad_build ? 13 : 7;
  const std::vector<nist_problem> problems = {
      {"Longley.dat", false}, {"Wampler1.dat", true}, {"Wampler2.dat", true},
      {"Wampler3.dat", true}, {"Wampler4.dat", true}, {"Wampler5.dat", true},
      {"Filip.dat", true},
  };
  for (const auto& p : problems) {
    SCOPED_TRACE(p.file);
    nist_data d = load_nist(p);
    ASSERT_GT(d.n, d.k);
    ASSERT_GE(d.k, 2);
    ls_result r = run_hhlsm(d.x, d.y, d.n, d.k, d.k);
    ASSERT_TRUE(r.ok);
    real worst = 15;
    for (int j = 0; j < d.k; ++j) worst = vk::min(worst, lre(r.b[j], d.certified[j]));
    EXPECT_GE(worst, floor) << "fewest digits " << show(worst);
  }
}

// ---- exact rational problems ---------------------------------------------

// Relative errors within C eps cond(X'X); binary128 reaches 25 digits here.
TEST(HouseholderLeastSquares, MatchesExactRationalSolutions) {
  for (const auto& c : cases_of("exact_systems.txt", "ls")) {
    SCOPED_TRACE(c.name);
    const int n = c.dims[0], k = c.dims[1];
    std::vector<real> xtx(k * k);
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j) {
        real s = 0;
        for (int t = 0; t < n; ++t) s += c["x"][i * n + t] * c["x"][j * n + t];
        xtx[j * k + i] = s;
      }
    const real tol = 100 * eps() * condition(xtx, c["cov"], k);
    if (vk::quad_build) {
      EXPECT_LT(tol, VK_R(1e-25));
    }
    ls_result r = run_hhlsm(c["x"], c["y"], n, k, k);
    ASSERT_TRUE(r.ok);
    EXPECT_LT(rel_error(r.b.data(), c["beta"]), tol);
    EXPECT_LT(rel_error(r.r.data(), c["resid"]), tol);
    EXPECT_LT(vk::fabs(r.sse - c["sse"][0]) / c["sse"][0], tol);
    EXPECT_LT(rel_error(r.covp.data(), packed(c["cov"], k)), tol);
    // Ordinary Durbin-Watson statistic of the residuals.
    real num = 0;
    for (int t = 1; t < n; ++t)
      num += (c["resid"][t] - c["resid"][t - 1]) * (c["resid"][t] - c["resid"][t - 1]);
    EXPECT_LT(vk::fabs(r.dw - num / c["sse"][0]), tol);
  }
}

TEST(HouseholderLeastSquares, RankDeficiencyPivotTiesAndExactFit) {
  // Identical columns whose remainder is exactly zero: OK false.
  ls_result dup = run_hhlsm({1, 2, 2, 1, 2, 2}, {1, 2, 3}, 3, 2, 2);
  EXPECT_FALSE(dup.ok);
  // Equal norms: the lower-numbered column is taken first.
  ls_result tie = run_hhlsm({1, 0, 1, 0, 1, 1}, {1, 2, 4}, 3, 2, 2);
  ASSERT_TRUE(tie.ok);
  EXPECT_EQ(tie.pivot[0], 1);
  // Larger norm first: column 2 leads.
  ls_result piv = run_hhlsm({1, 0, 0, 3, 1, 1}, {1, 2, 4}, 3, 2, 2);
  ASSERT_TRUE(piv.ok);
  EXPECT_EQ(piv.pivot[0], 2);
  // Exact fit: SSE 0 and DW 0.
  ls_result fit = run_hhlsm({1, 1, 1, 1, 1, 2, 3, 4}, {3, 5, 7, 9}, 4, 2, 2);
  ASSERT_TRUE(fit.ok);
  EXPECT_LT(fit.sse, 64 * eps() * eps() * 164);
  EXPECT_LT(vk::fabs(fit.b[0] - 1) + vk::fabs(fit.b[1] - 2), 64 * eps());
}

TEST(HouseholderLeastSquares, DurbinWatsonSkipsTheGap) {
  // ORDER 4, GAP 20, NMISS 1, N 40: 32 difference columns; the differences
  // whose later observation is 21..24 are left out.
  const int n = 40, k = 2;
  std::vector<real> x(n * k), y(n);
  for (int t = 0; t < n; ++t) {
    x[t] = 1;
    x[n + t] = t + 1;
    y[t] = vk::sin(VK_R(0.7) * t) + VK_R(0.1) * t;
  }
  vk::hh_options opt;
  opt.order = 4;
  opt.gap = 20;
  opt.nmiss = 1;
  opt.dump = true;
  ls_result r;
  const std::string out = capture([&] { r = run_hhlsm(x, y, n, k, k + 32, opt); });
  ASSERT_TRUE(r.ok);
  EXPECT_NE(out.find(" DUMP OF 40 BY 32 F MATRIX"), std::string::npos);
  real num = 0;
  for (int j = 5; j <= n; ++j)
    if (j <= 20 || j > 24) num += (r.r[j - 1] - r.r[j - 5]) * (r.r[j - 1] - r.r[j - 5]);
  EXPECT_LT(vk::fabs(r.dw - num / r.sse), 1000 * eps());
}

TEST(HouseholderLeastSquares, DifferenceColumnsFollowTheStatistic) {
  // One column per difference the statistic includes, whatever the gap and
  // the missing count. With only a constant, M D' = D' (each difference
  // sums to 0), so the squared singular values sum to ||D||^2 = 2 v and
  // exactly v of them are non-zero.
  struct gap_case {
    int order, gap, nmiss, v;
  };
  const int n = 12;
  const gap_case cases[] = {
      {1, 5, 2, 10},   // two missing: still only the difference into 6 is left out
      {3, 2, 1, 7},    // gap inside the first order: differences into 4, 5 left out
      {2, 0, 1, 10},   // missing count without a gap: nothing left out
      {2, 15, 1, 10},  // gap beyond the data: nothing left out
      {2, 6, 1, 8},    // differences into 7, 8 left out
  };
  for (const gap_case& c : cases) {
    std::vector<real> x(n, 1), y(n);
    for (int t = 0; t < n; ++t) y[t] = (t * 7) % 5 + VK_R(0.25) * t;
    vk::hh_options opt;
    opt.order = c.order;
    opt.gap = c.gap;
    opt.nmiss = c.nmiss;
    opt.dwpvalue = true;
    opt.dump = true;
    ls_result r;
    const std::string out = capture([&] { r = run_hhlsm(x, y, n, 1, 1 + n - c.order, opt); });
    ASSERT_TRUE(r.ok) << c.order << " " << c.gap;
    EXPECT_NE(out.find(" DUMP OF 12 BY" + vk::ed::I(c.v, 3) + " F MATRIX"), std::string::npos)
        << c.order << " " << c.gap;
    real sum = 0;
    int nonzero = 0;
    for (int i = 0; i < n - 1; ++i) {
      sum += r.w[i] * r.w[i];
      if (r.w[i] > 1000 * eps()) ++nonzero;
    }
    EXPECT_LT(vk::fabs(sum - 2 * c.v), 1000 * eps()) << c.order << " " << c.gap;
    EXPECT_EQ(nonzero, c.v) << c.order << " " << c.gap;
    real num = 0;
    for (int j = c.order + 1; j <= n; ++j)
      if (j <= c.gap || j > c.gap + c.order)
        num += (r.r[j - 1] - r.r[j - 1 - c.order]) * (r.r[j - 1] - r.r[j - 1 - c.order]);
    EXPECT_LT(vk::fabs(r.dw - num / r.sse), 1000 * eps()) << c.order << " " << c.gap;
  }
}

TEST(HouseholderLeastSquares, SingularValuesOfProjectedDifferences) {
  // With only a constant, the residual space holds every difference column,
  // so the values are those of the N by N-1 difference matrix:
  // 2 sin(k pi / 2N), k = N-1 .. 1.
  const int n = 8;
  std::vector<real> x(n, 1), y(n);
  for (int t = 0; t < n; ++t) y[t] = t * t % 5;
  vk::hh_options opt;
  opt.dwpvalue = true;
  ls_result r = run_hhlsm(x, y, n, 1, n, opt);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.status, 0);
  for (int i = 1; i <= n - 1; ++i)
    EXPECT_LT(vk::fabs(r.w[i - 1] - 2 * vk::sin((n - i) * vk::num::pi() / (2 * n))), 64 * eps())
        << i;
}

TEST(HouseholderLeastSquares, LushRootsAndStatistics) {
  struct lush_case {
    int n, k, gap;
    std::vector<real> roots;
  };
  const real r2 = vk::num::sqrt_2();
  const std::vector<lush_case> cases = {
      {5, 1, 0, {0, 2 - r2, 2, 2 + r2}},
      {6, 1, 4, {0, 1, 3, 0, 2}},
  };
  for (const auto& c : cases) {
    std::vector<real> x(c.n, 1), y(c.n);
    for (int t = 0; t < c.n; ++t) y[t] = (t * 3) % 4;
    vk::hh_options opt;
    opt.plush = true;
    opt.gap = c.gap;
    ls_result r;
    const std::string out = capture([&] { r = run_hhlsm(x, y, c.n, c.k, c.k, opt); });
    ASSERT_TRUE(r.ok);
    for (std::size_t i = 0; i < c.roots.size(); ++i)
      EXPECT_LT(vk::fabs(r.w[i] - c.roots[i]), 8 * eps()) << i;
    EXPECT_NE(out.find(" LUSH RESIDUALS"), std::string::npos);
    EXPECT_NE(out.find(" DURBIN-WATSON LUSH STATISTIC ="), std::string::npos);
    const std::size_t at = out.find(" DURBIN-WATSON LUSH P-VALUE =");
    ASSERT_NE(at, std::string::npos);
    real p = -1;
    ASSERT_TRUE(vk::parse_real(out.substr(at + 29, 10), p));
    EXPECT_GE(p, 0);
    EXPECT_LE(p, 1);
  }
}

}  // namespace

// Simulated annealing and the quasi-Newton minimiser.
#include "engine/numlib/quasi_newton.hpp"
#include "engine/numlib/simulated_annealing.hpp"
#include "linalg_support.hpp"

using namespace linalg_test;

namespace {

// Holds the inputs and results of one annealing run. A test fills x, lb and ub with equal lengths,
// overrides any default it needs, calls go() and reads the results from the same object. ier
// starts at -1, a value no test here expects, so a call that left it alone would show up.
struct sa_run {
  std::vector<real> x, lb, ub, vm, xopt;
  real t = 5, fopt = 0, rt = VK_R(0.85);
  int maxevl = 100000, nacc = 0, nfcnev = 0, nobds = 0, ier = -1, seed1 = 1, seed2 = 2;
  bool sign = true;
  std::vector<std::vector<real>> trials;
  std::string out;

  // Takes the dimension from x, so x must be filled first. Only vm, xopt, trials and out are
  // renewed here. The temperature, fopt and the counters carry over from the object, which is why
  // the tests use a fresh sa_run for each run.
  void go(const std::function<real(const real*)>& f) {
    const int n = static_cast<int>(x.size());
    vm.assign(n, 1);
    xopt.assign(n, 0);
    std::vector<real> c(n, 2), xp(n), fstar(4);
    std::vector<int> nacp(n);
    trials.clear();
    // Copies each point before evaluating it, because p is only a pointer and its contents may
    // differ at the next call. trials is thus the full path of the search in order.
    vk::sa_objective obj = [&](const real* p) {
      trials.emplace_back(p, p + n);
      return f(p);
    };
    out = capture([&] {
      vk::SANNEA(n, x.data(), sign, rt, VK_R(1e-6), 20, 5, 4, maxevl, lb.data(), ub.data(),
                 c.data(), 0, seed1, seed2, t, vm.data(), xopt.data(), fopt, nacc, nfcnev, nobds,
                 ier, fstar.data(), xp.data(), nacp.data(), obj);
    });
  }
};

real parabola(const real* p) { return (p[0] - 3) * (p[0] - 3); }

TEST(SimulatedAnnealing, MinimisesAndReportsTheNegatedObjective) {
  sa_run r;
  r.x = {8};
  r.lb = {0};
  r.ub = {10};
  r.go(parabola);
  EXPECT_EQ(r.ier, 0);
  // The two tolerances agree: a distance below 0.01 from 3 means an objective below 0.01 * 0.01 =
  // 1e-4.
  EXPECT_LT(vk::fabs(r.x[0] - 3), VK_R(0.01));
  EXPECT_LE(r.fopt, 0);
  EXPECT_GT(r.fopt, VK_R(-1e-4));
  EXPECT_EQ(r.nfcnev, static_cast<int>(r.trials.size()));
  EXPECT_NE(r.out.find(" NUMBER OF TRIALS"), std::string::npos);
  // Maximising the negated parabola finds the same point; fopt is reported
  // as the negative of the objective's value there.
  sa_run m;
  m.x = {8};
  m.lb = {0};
  m.ub = {10};
  m.sign = false;
  m.go([](const real* p) { return -parabola(p); });
  EXPECT_EQ(m.ier, 0);
  EXPECT_LT(vk::fabs(m.x[0] - 3), VK_R(0.01));
  EXPECT_GE(m.fopt, 0);
  EXPECT_LT(m.fopt, VK_R(1e-4));
}

TEST(SimulatedAnnealing, RepeatableForGivenSeeds) {
  sa_run a, b, c;
  for (sa_run* r : {&a, &b, &c}) {
    r->x = {1, 1};
    r->lb = {-5, -5};
    r->ub = {5, 5};
    r->maxevl = 500;
  }
  c.seed1 = 77;
  auto f = [](const real* p) { return p[0] * p[0] + 3 * p[1] * p[1]; };
  a.go(f);
  b.go(f);
  c.go(f);
  // Compares every visited point exactly, so one differing random draw anywhere in the run would
  // fail it.
  EXPECT_EQ(a.trials, b.trials);
  EXPECT_NE(a.trials, c.trials);
  EXPECT_EQ(a.ier, 1);  // 500 evaluations are not enough
  EXPECT_NE(a.out.find("...WARNING..TOO MANY FUNCTION EVALUATIONS"), std::string::npos);
}

TEST(SimulatedAnnealing, InvalidSettingsAndBounds) {
  // Temperature not positive: no evaluation.
  sa_run cold;
  cold.x = {1};
  cold.lb = {0};
  cold.ub = {2};
  cold.t = 0;
  cold.go(parabola);
  EXPECT_EQ(cold.ier, 3);
  EXPECT_TRUE(cold.trials.empty());
  EXPECT_NE(cold.out.find("THE INITIAL TEMPERATURE IS NOT POSITIVE."), std::string::npos);
  // Start outside the bounds.
  sa_run out;
  out.x = {11};
  out.lb = {0};
  out.ub = {10};
  out.go(parabola);
  EXPECT_EQ(out.ier, 2);
  EXPECT_TRUE(out.trials.empty());
  // Swapped bounds are exchanged with a warning and the run continues.
  sa_run swapped;
  swapped.x = {8};
  swapped.lb = {10};
  swapped.ub = {0};
  swapped.go(parabola);
  // The exchange is made in the caller's own arrays, so it is visible here after the run.
  EXPECT_EQ(swapped.lb[0], 0);
  EXPECT_EQ(swapped.ub[0], 10);
  EXPECT_NE(swapped.out.find("..WARNING UPPER AND LOWER BOUNDS SWAPPED"), std::string::npos);
  EXPECT_EQ(swapped.ier, 0);
  // One evaluation allowed: the first trial triggers the warning.
  sa_run one;
  one.x = {8};
  one.lb = {0};
  one.ub = {10};
  one.maxevl = 1;
  one.go(parabola);
  EXPECT_EQ(one.ier, 1);
  // The starting point and the first trial are both evaluated before the run stops, so a limit of
  // 1 leaves two points.
  EXPECT_EQ(one.trials.size(), 2u);
  // Seeds out of range.
  sa_run seeds;
  seeds.x = {8};
  seeds.lb = {0};
  seeds.ub = {10};
  seeds.seed1 = 40000;
  seeds.go(parabola);
  EXPECT_EQ(seeds.ier, 4);
  EXPECT_NE(seeds.out.find("SEED MUST HAVE A VALUEBETWEEN 0 AND 31328"), std::string::npos);
  // Heating: ends once the step lengths cover the interval.
  sa_run hot;
  hot.x = {8};
  hot.lb = {0};
  hot.ub = {10};
  hot.rt = VK_R(1.5);
  hot.go(parabola);
  EXPECT_EQ(hot.ier, 0);
  // Far below the default maxevl of 100000, so the run ended by its own rule and not by the
  // evaluation limit.
  EXPECT_LE(hot.nfcnev, 5000);
}

// ---- quasi-Newton minimiser ----------------------------------------------

struct group_data {
  std::vector<real> data;  // y then z, 10 rows
  real coef[2] = {VK_R(0.5), 2};
};

// Builds noise-free data: z runs 10, 20, ..., 100 and y lies on the curve for the given level, so
// that level fits exactly. Both columns share one array, with y in elements 0 to 9 and z in 10 to
// 19.
group_data curve_data(real level) {
  group_data g;
  const int n = 10;
  g.data.resize(2 * n);
  for (int t = 0; t < n; ++t) {
    const real z = 10 * (t + 1);
    g.data[n + t] = z;
    g.data[t] = vk::response_curve(z, level, g.coef[0], g.coef[1]);
  }
  return g;
}

TEST(QuasiNewton, FindsTheGroupLevel) {
  group_data g = curve_data(5);
  // At z = 50 the curve returns the level itself, here 5, up to rounding.
  EXPECT_LT(vk::fabs(vk::response_curve(50, 5, g.coef[0], g.coef[1]) - 5), 8 * eps());
  // The temporary vector lives until the end of the full expression, so its pointer stays valid
  // during the call.
  EXPECT_EQ(vk::MINHLP(std::vector<real>{4}.data(), g.data.data(), 10, 1, 3, 2, g.coef), 0);
  vk::minim_settings nl;
  // Step, convergence limit and the tolerance below all scale with eps(), so the test follows the
  // precision of real.
  nl.stepsize = vk::sqrt(eps());
  nl.converge = VK_R(1e-3) * vk::sqrt(eps());
  // One start lies below the true level of 5 and one above, so the search has to work in both
  // directions.
  for (real start : {VK_R(4.0), VK_R(7.5)}) {
    SCOPED_TRACE(show(start));
    real x = start;
    const int code = vk::MINIM(g.data.data(), 10, &x, 1, 0, 1, 10, g.coef, nl);
    EXPECT_TRUE(code == 1 || code == 2) << code;
    EXPECT_LT(vk::fabs(x - 5), 1e3 * vk::sqrt(eps()));
  }
}

TEST(QuasiNewton, StartAtMinimumCapacityAndPrinting) {
  group_data g = curve_data(5);
  vk::minim_settings nl;
  nl.stepsize = VK_R(1e-6);
  nl.converge = VK_R(1e-8);
  real x = 5;
  std::string out =
      capture([&] { EXPECT_EQ(vk::MINIM(g.data.data(), 10, &x, 1, 3, 1, 10, g.coef, nl), 1); });
  // Exact equality: a start that is already the minimum must come back unchanged, not merely
  // close.
  EXPECT_EQ(x, 5);
  // Print level 3: the block at count 0 without the header, and the final block.
  EXPECT_EQ(out.find(" ITER=    0 FUNCT EVALUATIONS="), out.find(" ITER="));
  EXPECT_EQ(out.find(" INTERMEDIATE STATISTICS :"), std::string::npos);
  EXPECT_NE(out.find(" FINALCODE= 1"), std::string::npos);
  EXPECT_NE(out.find(" COEFFICIENTS"), std::string::npos);
  // Silent below print level 3.
  x = 5;
  out = capture([&] { vk::MINIM(g.data.data(), 10, &x, 1, 1, 1, 10, g.coef, nl); });
  EXPECT_EQ(out, "");
  // More than ten parameters: message and x untouched.
  std::vector<real> many(11, 1);
  // Eleven parameters are one over the limit. The return value 0 differs from the codes 1 and 2
  // accepted for finished runs above.
  out = capture(
      [&] { EXPECT_EQ(vk::MINIM(g.data.data(), 10, many.data(), 11, 0, 1, 10, g.coef, nl), 0); });
  EXPECT_NE(out.find("..RAISE DIMENSIONS IN MINIM"), std::string::npos);
  EXPECT_EQ(many, std::vector<real>(11, 1));
}

}  // namespace

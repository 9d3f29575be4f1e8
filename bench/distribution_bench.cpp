// Cost of the distribution functions that estimators call once per
// coefficient or per observation, and of the two quadratic-form methods.
#include <benchmark/benchmark.h>

#include "engine/numlib/distributions.hpp"
#include "engine/numlib/quadratic_form_distribution.hpp"
#include "engine/numlib/random_numbers.hpp"

using namespace vk;

static void BM_CDFNOR(benchmark::State& state) {
  real z = VK_R(-1.3);
  // DoNotOptimize keeps the result in use; without it the compiler could drop the call and time an
  // empty loop.
  for (auto _ : state) benchmark::DoNotOptimize(CDFNOR(z));
}
BENCHMARK(BM_CDFNOR);

static void BM_FPROB(benchmark::State& state) {
  // The benchmark argument sets d2 alone, so the three runs show how the cost moves with it.
  const real f = VK_R(2.7), d1 = 4, d2 = static_cast<real>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(FPROB(f, d1, d2));
}
BENCHMARK(BM_FPROB)->Arg(20)->Arg(1000)->Arg(100000);

static void BM_PCHI(benchmark::State& state) {
  // x scales with df to stay near the distribution's mean, which is df: 500 gives x = 550.
  const real df = static_cast<real>(state.range(0)), x = df * VK_R(1.1);
  real cdf;
  for (auto _ : state) benchmark::DoNotOptimize(PCHI(x, df, cdf));
}
BENCHMARK(BM_PCHI)->Arg(5)->Arg(500)->Arg(50000);

static void BM_CHIINV(benchmark::State& state) {
  int fault;
  for (auto _ : state) benchmark::DoNotOptimize(CHIINV(VK_R(0.05), VK_R(12.0), fault));
}
BENCHMARK(BM_CHIINV);

static void BM_FINV(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FINV(VK_R(3.0), VK_R(40.0), VK_R(0.05)));
}
BENCHMARK(BM_FINV);

static void BM_FRANDN(benchmark::State& state) {
  rancom_reset();
  // The reset and the call with 1.0 stay outside the loop, so only calls with 0.0 are timed.
  FRANDN(VK_R(1.0));
  for (auto _ : state) benchmark::DoNotOptimize(FRANDN(VK_R(0.0)));
}
BENCHMARK(BM_FRANDN);

static void BM_FQUAD(benchmark::State& state) {
  const real lambda[] = {VK_R(0.3), VK_R(0.9), VK_R(1.7), VK_R(2.2), VK_R(3.1), VK_R(3.8)};
  for (auto _ : state) {
    // Set anew in each pass, so a call starts from 1.9 whatever the one before did to x.
    real x = VK_R(1.9);
    benchmark::DoNotOptimize(FQUAD(x, lambda, 6));
  }
}
BENCHMARK(BM_FQUAD);

static void BM_QFDAV(benchmark::State& state) {
  const real w[] = {6, 3, 1}, n[] = {1, 1, 1};
  for (auto _ : state) {
    // lim is a variable handed to QFDAV, so it goes back to 100000 before each call.
    int lim = 100000;
    real qf;
    QFDAV(n, w, nullptr, 3, VK_R(0.0), qf, VK_R(10.0), VK_R(1e-6), lim, qf_strides{1, 1, 0}, false);
    benchmark::DoNotOptimize(qf);
  }
}
BENCHMARK(BM_QFDAV);
BENCHMARK_MAIN();

// Timings of the packed Cholesky factor and inverse, Gram-Schmidt
// regression and the symmetric and general eigen routines for orders up to
// 1,000, in the precision of the engine it is linked with.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/numlib/cholesky_packed.hpp"
#include "engine/numlib/eigen_general.hpp"
#include "engine/numlib/eigen_symmetric.hpp"
#include "engine/numlib/regression_kernels.hpp"

namespace {

using vk::real;

// Deterministic pseudo-random entries in (-1, 1).
struct lcg {
  unsigned long long s = 12345;
  real next() {
    // The product wraps modulo 2^64, which unsigned arithmetic defines. The shift leaves 53 bits,
    // so the signed value is not negative and the remainder lies in 0 to 2000000; less 1000000 and
    // divided, that gives -1 to 1 in steps of 0.000001.
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<real>(static_cast<long long>(s >> 11) % 2000001 - 1000000) / 1000000;
  }
};

// Packed symmetric positive-definite matrix: random symmetric part plus n on
// the diagonal.
std::vector<real> packed_spd(int n) {
  lcg g;
  std::vector<real> a(static_cast<std::size_t>(n) * (n + 1) / 2);
  // Stores the upper triangle column by column, i and j counted from 1: for n = 3, element (2, 3)
  // goes to index 3 * 2 / 2 + 2 - 1 = 4 of 0 to 5.
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) a[j * (j - 1) / 2 + i - 1] = g.next() + (i == j ? n : 0);
  return a;
}

void BM_PCHOL(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const std::vector<real> a0 = packed_spd(n);
  for (auto _ : st) {
    // PCHOL gets a writable matrix, so each pass works on a fresh copy; the time of copying counts
    // in the result.
    std::vector<real> a = a0;
    int fault = 0;
    benchmark::DoNotOptimize(vk::PCHOL(a.data(), n, fault));
  }
}

void BM_PCHINV(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const std::vector<real> a0 = packed_spd(n);
  for (auto _ : st) {
    std::vector<real> a = a0;
    int fault = 0;
    // Takes the matrix itself, not a factor left by PCHOL.
    benchmark::DoNotOptimize(vk::PCHINV(a.data(), n, fault));
  }
}

// Regression of one column on n regressors over 4n observations.
void BM_GSREG(benchmark::State& st) {
  const int k = static_cast<int>(st.range(0));
  // With k = 100 this gives 400 observations, b = 401 and c = 101: one row more than the
  // observations and one column more than the regressors.
  const int nobs = 4 * k, b = nobs + 1, c = k + 1;
  lcg g;
  std::vector<real> x0(static_cast<std::size_t>(b) * c);
  for (auto& v : x0) v = g.next();
  for (auto _ : st) {
    std::vector<real> x = x0;
    int collin = 0;
    vk::GSREG(x.data(), b, c, b, true, collin);
    benchmark::DoNotOptimize(collin);
  }
}

void BM_SYMEIG(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  std::vector<real> a0 = packed_spd(n);
  // The packed values stay at the front and zeros fill the rest: for n = 100, 5050 values in a
  // buffer of 10000.
  a0.resize(static_cast<std::size_t>(n) * n);
  for (auto _ : st) {
    std::vector<real> a = a0, d(2 * n);
    int fault = 0;
    benchmark::DoNotOptimize(vk::SYMEIG(a.data(), n, d.data(), fault, 0, true));
  }
}

void general_matrix(int n, std::vector<real>& a) {
  lcg g;
  a.resize(static_cast<std::size_t>(n) * n);
  for (auto& v : a) v = g.next();
}

void BM_general_values(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  std::vector<real> a0;
  general_matrix(n, a0);
  for (auto _ : st) {
    std::vector<real> a = a0, wr(n), wi(n);
    int ierr = 0;
    vk::EIGPRE(n, n, 1, n, a.data(), wi.data());
    vk::HQRVAL(n, n, 1, n, a.data(), wr.data(), wi.data(), ierr);
    benchmark::DoNotOptimize(ierr);
  }
}

void BM_general_vectors(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  std::vector<real> a0;
  general_matrix(n, a0);
  for (auto _ : st) {
    std::vector<real> a = a0, wr(n), wi(n), z(static_cast<std::size_t>(n) * n);
    int ierr = 0;
    // The order matters because the calls share buffers: HESACC gets a and wi straight after
    // EIGPRE, before HQRVEC is handed both along with z.
    vk::EIGPRE(n, n, 1, n, a.data(), wi.data());
    vk::HESACC(n, n, 1, n, a.data(), wi.data(), z.data());
    vk::HQRVEC(n, n, 1, n, a.data(), wr.data(), wi.data(), z.data(), ierr);
    benchmark::DoNotOptimize(ierr);
  }
}

#define VK_SIZES ->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_PCHOL) VK_SIZES;
BENCHMARK(BM_PCHINV) VK_SIZES;
BENCHMARK(BM_GSREG) VK_SIZES;
BENCHMARK(BM_SYMEIG) VK_SIZES;
BENCHMARK(BM_general_values) VK_SIZES;
BENCHMARK(BM_general_vectors) VK_SIZES;

}  // namespace

// Stands outside the unnamed namespace because it defines main.
BENCHMARK_MAIN();

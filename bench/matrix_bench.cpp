// MATRIX product and inverse of order-n random matrices (n = 1000 unless
// given) through a whole engine run, side by side with R's %*% and solve()
// on matrices of the same order. Each statement runs three times and the
// best wall time counts; the engine's times are its own per-command timer
// lines (SET TIMER), R's come from system.time. Never run by the tests.
//
//   matrix_bench_dp [n]      (matrix_bench_qp for the binary128 engine)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

#include "bench/engine_script_run.hpp"
#include "engine/core/real.hpp"

namespace {

constexpr int repeats = 3;

struct timings {
  double product = std::numeric_limits<double>::infinity();
  double inverse = std::numeric_limits<double>::infinity();
};

// Runs the engine on the MATRIX script and reads back the timer line that
// follows each timed statement.
timings run_engine(int n) {
  timings t;
  // Room for A, B and a few results of n^2 words each.
  const long par_kb = 8L * n * n * static_cast<long>(sizeof(vk::real)) / 1024 + 20480;
  std::ostringstream s;
  s << "PARM " << par_kb << "\nMATRIX A = NOR(" << n << "," << n << ")\nMATRIX B = NOR(" << n << ","
    << n << ")\nSET TIMER\n";
  for (int i = 0; i < repeats; ++i) s << "MATRIX C = A*B\nMATRIX D = INV(A)\n";
  s << "STOP\n";
  const vk::bench::script_run r = vk::bench::run_engine_script("vk_matrix_bench", s.str());
  double* pending = nullptr;
  for (const std::string& line : r.listing) {
    if (line.find("MATRIX C = A*B") != std::string::npos) pending = &t.product;
    if (line.find("MATRIX D = INV(A)") != std::string::npos) pending = &t.inverse;
    if (line.find("ERROR") != std::string::npos) std::cout << "  engine:" << line << "\n";
    const std::size_t at = line.find("SEC. ACTUAL TIME");
    if (at != std::string::npos && pending != nullptr) {
      *pending = std::min(*pending, std::stod(line.substr(0, at)));
      pending = nullptr;
    }
  }
  return t;
}

// R's best of three elapsed times for A %*% B and solve(A); false when R is
// not installed.
bool run_r(int n, timings& t) {
  if (std::system("command -v Rscript > /dev/null 2>&1") != 0) return false;
  std::ostringstream cmd;
  cmd << "Rscript -e 'set.seed(1); n <- " << n
      << "; A <- matrix(rnorm(n*n), n); B <- matrix(rnorm(n*n), n); "
         "p <- min(sapply(1:"
      << repeats << ", function(i) system.time(A %*% B)[3])); "
      << "s <- min(sapply(1:" << repeats
      << ", function(i) system.time(solve(A))[3])); cat(p, s, \"\\n\")' 2>/dev/null";
  FILE* pipe = ::popen(cmd.str().c_str(), "r");
  if (pipe == nullptr) return false;
  double p = 0, s = 0;
  const bool ok = std::fscanf(pipe, "%lf %lf", &p, &s) == 2;
  ::pclose(pipe);
  if (!ok) return false;
  t.product = p;
  t.inverse = s;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
  const timings e = run_engine(n);
  timings r;
  const bool have_r = run_r(n, r);
  std::cout << "order " << n << ", " << (vk::quad_build ? "binary128" : "binary64")
            << " engine, best of " << repeats << " (seconds)\n";
  std::cout << std::fixed << std::setprecision(3);
  auto row = [&](const char* what, const char* rname, double ours, double theirs) {
    std::cout << "  " << std::left << std::setw(10) << what << std::right << std::setw(10) << ours;
    if (have_r) {
      std::cout << "   R " << std::left << std::setw(9) << rname << std::right << std::setw(8)
                << theirs << "   ratio " << std::setprecision(2) << ours / theirs
                << std::setprecision(3);
    }
    std::cout << "\n";
  };
  row("A*B", "%*%", e.product, r.product);
  row("INV(A)", "solve", e.inverse, r.inverse);
  if (!have_r) std::cout << "  (Rscript not found: no comparison)\n";
  return 0;
}

// MATRIX product, inverse and symmetric eigenvalues of order-n random
// matrices (n = 1000 unless given) through a whole engine run of each
// precision, side by side with R's %*%, solve() and eigen(symmetric,
// only.values) on matrices of the same order. The engine's times are its
// own per-command timer lines (SET TIMER), R's come from system.time; the
// best of three runs counts (one run in binary128, whose times are long
// and steady). Never run by the tests.
//
//   matrix_bench_dp [n]      (matrix_bench_qp runs the same comparison)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

#include "bench/engine_script_run.hpp"
#include "engine/core/real.hpp"

namespace {

constexpr double none = std::numeric_limits<double>::infinity();

struct timings {
  double product = none;
  double inverse = none;
  double eigen = none;
};

// Runs this program's engine on the MATRIX script, each statement `repeats`
// times, and reads back the timer line that follows each timed statement.
timings run_engine(int n, int repeats) {
  timings t;
  // Room for A, B, S and the results and work areas of n^2 words each.
  const long par_kb = 14L * n * n * static_cast<long>(sizeof(vk::real)) / 1024 + 20480;
  std::ostringstream s;
  s << "PARM " << par_kb << "\nMATRIX A = NOR(" << n << "," << n << ")\nMATRIX B = NOR(" << n << ","
    << n << ")\nMATRIX S = A+A'\nSET TIMER\n";
  for (int i = 0; i < repeats; ++i)
    s << "MATRIX C = A*B\nMATRIX D = INV(A)\nMATRIX E = EIGVAL(S)\n";
  s << "STOP\n";
  const vk::bench::script_run r = vk::bench::run_engine_script("vk_matrix_bench", s.str());
  double* pending = nullptr;
  for (const std::string& line : r.listing) {
    if (line.find("MATRIX C = A*B") != std::string::npos) pending = &t.product;
    if (line.find("MATRIX D = INV(A)") != std::string::npos) pending = &t.inverse;
    if (line.find("MATRIX E = EIGVAL(S)") != std::string::npos) pending = &t.eigen;
    if (line.find("ERROR") != std::string::npos) std::cerr << "  engine:" << line << "\n";
    const std::size_t at = line.find("SEC. ACTUAL TIME");
    if (at != std::string::npos && pending != nullptr) {
      *pending = std::min(*pending, std::stod(line.substr(0, at)));
      pending = nullptr;
    }
  }
  return t;
}

// The engine of the other precision: this program's sibling run with
// --engine; false when it is not built.
bool run_sibling(int n, timings& t) {
  namespace fs = std::filesystem;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  std::string other = self.filename().string();
  if (other.size() < 3) return false;
  other.replace(other.size() - 3, 3, vk::quad_build ? "_dp" : "_qp");
  const fs::path exe = self.parent_path() / other;
  if (!fs::exists(exe)) return false;
  const std::string cmd = exe.string() + " --engine " + std::to_string(n);
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (pipe == nullptr) return false;
  const bool ok = std::fscanf(pipe, "%lf %lf %lf", &t.product, &t.inverse, &t.eigen) == 3;
  ::pclose(pipe);
  return ok;
}

// R's best of three elapsed times for A %*% B, solve(A) and the eigenvalues
// of S = A + t(A); false when R is not installed.
bool run_r(int n, timings& t) {
  if (std::system("command -v Rscript > /dev/null 2>&1") != 0) return false;
  std::ostringstream cmd;
  cmd << "Rscript -e 'set.seed(1); n <- " << n
      << "; A <- matrix(rnorm(n*n), n); B <- matrix(rnorm(n*n), n); S <- A + t(A); "
         "best <- function(f) min(sapply(1:3, function(i) system.time(f())[3])); "
         "cat(best(function() A %*% B), best(function() solve(A)), "
         "best(function() eigen(S, symmetric = TRUE, only.values = TRUE)), \"\\n\")' "
         "2>/dev/null";
  FILE* pipe = ::popen(cmd.str().c_str(), "r");
  if (pipe == nullptr) return false;
  const bool ok = std::fscanf(pipe, "%lf %lf %lf", &t.product, &t.inverse, &t.eigen) == 3;
  ::pclose(pipe);
  return ok;
}

int repeats_of(bool quad) { return quad ? 1 : 3; }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--engine") {
    const timings t = run_engine(std::atoi(argv[2]), repeats_of(vk::quad_build));
    std::cout << std::setprecision(9) << t.product << " " << t.inverse << " " << t.eigen << "\n";
    return 0;
  }
  const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
  timings dp, qp, r;
  (vk::quad_build ? qp : dp) = run_engine(n, repeats_of(vk::quad_build));
  const bool have_other = run_sibling(n, vk::quad_build ? dp : qp);
  const bool have_r = run_r(n, r);
  std::cout << "order " << n << ", seconds (binary64 and R best of 3, binary128 one run)\n";
  if (!have_other) std::cout << "  (the other precision's program is not built)\n";
  if (!have_r) std::cout << "  (Rscript not found: no comparison)\n";
  std::cout << "  " << std::left << std::setw(11) << "statement" << std::right << std::setw(10)
            << "binary64" << std::setw(11) << "binary128" << std::setw(10) << "R" << std::setw(10)
            << "qp/dp" << std::setw(10) << "dp/R"
            << "\n";
  auto row = [&](const char* what, double d, double q, double rr) {
    std::cout << "  " << std::left << std::setw(11) << what << std::right << std::fixed
              << std::setprecision(3) << std::setw(10) << d << std::setw(11) << q << std::setw(10)
              << rr << std::setprecision(2) << std::setw(10) << q / d << std::setw(10) << d / rr
              << "\n";
  };
  row("A*B", dp.product, qp.product, r.product);
  row("INV(A)", dp.inverse, qp.inverse, r.inverse);
  row("EIGVAL(S)", dp.eigen, qp.eigen, r.eigen);
  return 0;
}

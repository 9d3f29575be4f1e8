// LP with 200 constraints by 200 variables and QP with 100 variables and 50
// inequality constraints through a whole engine run, side by side with R's
// lpSolve::lp and quadprog::solve.QP on random problems of the same shape
// and distribution. Each command runs three times and the best wall time
// counts; the engine's times are its per-command timer lines (SET TIMER),
// R's come from system.time. The engine's times include printing the
// solutions. Never run by the tests.
//
//   optim_bench_dp [lp size] [qp variables]   (optim_bench_qp for binary128)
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
  double lp = std::numeric_limits<double>::infinity();
  double qp = std::numeric_limits<double>::infinity();
};

timings run_engine(int n, int k) {
  timings t;
  const int m = k / 2;
  std::ostringstream s;
  s << "SET NOWARN\nMATRIX C = UNI(" << n << ",1)\nMATRIX A = UNI(" << n << "," << n
    << ")\nMATRIX B = UNI(" << n << ",1)+1\n"
    << "MATRIX X = NOR(" << 2 * k << "," << k << ")\nMATRIX Q = X'*X/" << 2 * k << "+IDEN(" << k
    << ")\nMATRIX Q = (Q+Q')/2\nMATRIX QC = NOR(" << k << ",1)\nMATRIX QA = UNI(" << m << "," << k
    << ")\nMATRIX QB = UNI(" << m << ",1)-3\nSET TIMER\n";
  for (int i = 0; i < repeats; ++i) s << "LP C A B / ITER=1000000\nQP QC Q QA QB / MIN NOPDUAL\n";
  s << "STOP\n";
  const vk::bench::script_run r = vk::bench::run_engine_script("vk_optim_bench", s.str());
  double* pending = nullptr;
  for (const std::string& line : r.listing) {
    if (line.find("LP C A B") != std::string::npos) pending = &t.lp;
    if (line.find("QP QC Q") != std::string::npos) pending = &t.qp;
    if (line.find("ERROR") != std::string::npos) std::cout << "  engine:" << line << "\n";
    const std::size_t at = line.find("SEC. ACTUAL TIME");
    if (at != std::string::npos && pending != nullptr) {
      *pending = std::min(*pending, std::stod(line.substr(0, at)));
      pending = nullptr;
    }
  }
  return t;
}

// R's best of three elapsed times; false without Rscript or the packages.
bool run_r(int n, int k, timings& t) {
  if (std::system("command -v Rscript > /dev/null 2>&1") != 0) return false;
  const int m = k / 2;
  std::ostringstream cmd;
  cmd << "Rscript -e 'suppressMessages({library(lpSolve); library(quadprog)}); set.seed(1); n <- "
      << n << "; k <- " << k << "; m <- " << m
      << "; C <- runif(n); A <- matrix(runif(n*n), n); B <- runif(n) + 1; "
         "X <- matrix(rnorm(2*k*k), 2*k); Q <- crossprod(X)/(2*k) + diag(k); QC <- rnorm(k); "
         "QA <- matrix(runif(m*k), m); QB <- runif(m) - 3; "
         "l <- min(sapply(1:"
      << repeats
      << ", function(i) system.time(lp(\"max\", C, A, rep(\"<=\", n), B))[3])); "
         "q <- min(sapply(1:"
      << repeats
      << ", function(i) system.time(solve.QP(2*Q, -QC, -t(QA), -QB))[3])); "
         "cat(l, q, \"\\n\")' 2>/dev/null";
  FILE* pipe = ::popen(cmd.str().c_str(), "r");
  if (pipe == nullptr) return false;
  double l = 0, q = 0;
  const bool ok = std::fscanf(pipe, "%lf %lf", &l, &q) == 2;
  ::pclose(pipe);
  if (!ok) return false;
  t.lp = l;
  t.qp = q;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 200;
  const int k = argc > 2 ? std::atoi(argv[2]) : 100;
  const timings e = run_engine(n, k);
  timings r;
  const bool have_r = run_r(n, k, r);
  std::cout << "LP " << n << " by " << n << ", QP " << k << " variables and " << k / 2
            << " constraints, " << (vk::quad_build ? "binary128" : "binary64")
            << " engine, best of " << repeats << " (seconds)\n";
  std::cout << std::fixed << std::setprecision(4);
  auto row = [&](const char* what, const char* rname, double ours, double theirs) {
    std::cout << "  " << std::left << std::setw(6) << what << std::right << std::setw(10) << ours;
    if (have_r) {
      std::cout << "   R " << std::left << std::setw(10) << rname << std::right << std::setw(9)
                << theirs << "   ratio " << std::setprecision(2) << ours / theirs
                << std::setprecision(4);
    }
    std::cout << "\n";
  };
  row("LP", "lp", e.lp, r.lp);
  row("QP", "solve.QP", e.qp, r.qp);
  if (!have_r) std::cout << "  (Rscript or its packages not found: no comparison)\n";
  return 0;
}

// READ / NAMES EOF of a large text file (1,000,000 rows, 11 columns, 10
// significant digits, about 173 MB) through a whole engine run, in both
// engines and in gretlcli, side by side in one run: wall time, peak memory,
// the size of the values read and the ratios. Never run by the tests.
//
// Each run is a fresh child process (this program started again, its
// sibling program of the other precision, or gretlcli), and its peak memory
// is the high-water mark of that child's resident set (ru_maxrss from
// wait4): everything the run touched, the program itself included.
//
//   read_names_bench_dp [rows]      (the file is kept in $TMPDIR for reuse)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/engine_script_run.hpp"
#include "engine/core/entry.hpp"
#include "engine/core/real.hpp"
#include "platform/voskextern/voskextern.h"

namespace fs = std::filesystem;

namespace {

constexpr int columns = 11;

fs::path make_file(long rows) {
  const char* tmp = std::getenv("TMPDIR");
  fs::path p =
      fs::path(tmp && *tmp ? tmp : "/tmp") / ("vk_read_bench_" + std::to_string(rows) + ".txt");
  if (fs::exists(p)) return p;
  std::ofstream f(p);
  f << "Y";
  for (int c = 1; c < columns; ++c) f << " X" << c;
  f << "\n";
  std::mt19937_64 gen(12345);
  std::uniform_real_distribution<double> u(-1000.0, 1000.0);
  char buf[32];
  for (long r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      std::snprintf(buf, sizeof buf, "%.9e", u(gen));
      f << (c ? " " : "") << buf;
    }
    f << "\n";
  }
  return p;
}

// The engine run itself (in the child): returns the wall time.
double run_engine(const fs::path& data, long rows) {
  // Work array for 11 series in either precision, with room to spare.
  long par_kb =
      static_cast<long>(rows) * columns * static_cast<long>(sizeof(vk::real)) * 2 / 1024 + 20480;
  std::ostringstream script;
  script << "PARM " << par_kb << "\nREAD(" << data.string() << ") / NAMES EOF\nSTOP\n";
  const vk::bench::script_run r = vk::bench::run_engine_script("vk_read_bench_run", script.str());
  for (const std::string& line : r.listing)
    if (line.find("SAMPLE RANGE") != std::string::npos || line.find("ERROR") != std::string::npos)
      std::cout << "  " << (vk::quad_build ? "binary128" : "binary64") << " engine:" << line
                << "\n";
  return r.seconds;
}

struct figures {
  bool ran = false;
  double seconds = 0;
  double peak_mib = 0;
};

// Runs argv as a child with the given output; wall time and peak memory.
figures run_child(const std::vector<std::string>& args, bool quiet, const fs::path& result) {
  figures f;
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::cout.flush();
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (quiet) {
      int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid < 0) return f;
  int st = 0;
  rusage ru{};
  ::wait4(pid, &st, 0, &ru);
  auto t1 = std::chrono::steady_clock::now();
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return f;
  f.ran = true;
  f.seconds = std::chrono::duration<double>(t1 - t0).count();
  f.peak_mib = static_cast<double>(ru.ru_maxrss) / 1024;
  // An engine child reports the time of the READ run alone.
  if (!result.empty()) {
    std::ifstream in(result);
    if (!(in >> f.seconds)) f.ran = false;
    fs::remove(result);
  }
  return f;
}

figures run_gretl(const fs::path& data) {
  if (::access("/usr/bin/gretlcli", X_OK) != 0) return {};
  fs::path script =
      fs::temp_directory_path() / ("vk_read_bench_" + std::to_string(::getpid()) + ".inp");
  std::ofstream(script) << "open \"" << data.string() << "\" --quiet\n";
  figures f = run_child({"/usr/bin/gretlcli", "-b", script.string()}, true, {});
  fs::remove(script);
  return f;
}

void print_row(const std::string& what, const figures& f, double values_mib, const figures& gretl) {
  std::cout << std::left << std::setw(11) << what << std::right << std::fixed;
  if (!f.ran) {
    std::cout << "  not run\n";
    return;
  }
  std::cout << std::setprecision(2) << std::setw(8) << f.seconds << " s" << std::setprecision(1)
            << std::setw(10) << f.peak_mib << " MiB";
  if (values_mib > 0)
    std::cout << std::setw(10) << values_mib << " MiB" << std::setprecision(2) << std::setw(10)
              << f.peak_mib / values_mib;
  else
    std::cout << std::setw(24) << "";
  if (values_mib > 0 && gretl.ran) std::cout << std::setw(12) << f.seconds / gretl.seconds;
  std::cout << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  // Child mode: --engine rows file result
  if (argc == 5 && std::string(argv[1]) == "--engine") {
    double t = run_engine(argv[3], std::atol(argv[2]));
    std::ofstream(argv[4]) << std::setprecision(9) << t << "\n";
    return 0;
  }
  long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  if (rows < 1) rows = 1000000;
  fs::path data = make_file(rows);
  std::cout << "file: " << data << " (" << fs::file_size(data) / (1024 * 1024) << " MB), " << rows
            << " rows, " << columns << " columns\n";
  // This program and its sibling of the other precision.
  fs::path self = fs::read_symlink("/proc/self/exe");
  std::string name = self.filename().string();
  std::string other = name;
  if (name.size() > 3) other.replace(name.size() - 3, 3, vk::quad_build ? "_dp" : "_qp");
  fs::path dp_exe = vk::quad_build ? self.parent_path() / other : self;
  fs::path qp_exe = vk::quad_build ? self : self.parent_path() / other;
  fs::path result =
      fs::temp_directory_path() / ("vk_read_bench_" + std::to_string(::getpid()) + ".time");
  const std::string r = std::to_string(rows);
  figures dp, qp;
  if (fs::exists(dp_exe))
    dp = run_child({dp_exe.string(), "--engine", r, data.string(), result.string()}, false, result);
  if (fs::exists(qp_exe))
    qp = run_child({qp_exe.string(), "--engine", r, data.string(), result.string()}, false, result);
  figures gretl = run_gretl(data);
  const double values = static_cast<double>(rows) * columns / (1024 * 1024);
  std::cout << "\n"
            << std::left << std::setw(11) << "READ" << std::right << std::setw(10) << "time"
            << std::setw(14) << "peak memory" << std::setw(14) << "values" << std::setw(10)
            << "peak/vals" << std::setw(12) << "time/gretl"
            << "\n";
  // A binary64 value takes 8 bytes, a binary128 one 16.
  print_row("binary64", dp, values * 8, gretl);
  print_row("binary128", qp, values * 16, gretl);
  print_row("gretlcli", gretl, 0, gretl);
  return 0;
}

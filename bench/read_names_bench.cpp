// READ / NAMES EOF of a large text file (1,000,000 rows, 11 columns, 10
// significant digits, about 144 MB) through a whole engine run: wall time
// and peak memory, the latter also as a multiple of the size of the values
// read. When gretlcli is installed, the same file is opened there too and
// the time ratio printed. Never run by the tests.
//
// Peak memory is the high-water mark of the resident set of this process
// (getrusage ru_maxrss): everything the run touched, the program itself
// included. Writing the data file beforehand touches nothing lasting (the
// file goes through a small stream buffer).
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
#include <iostream>
#include <random>
#include <string>

#include "engine/core/entry.hpp"
#include "engine/core/real.hpp"
#include "platform/voskextern/voskextern.h"

namespace fs = std::filesystem;

namespace {

constexpr int columns = 11;

fs::path make_file(long rows) {
  const char* tmp = std::getenv("TMPDIR");
  fs::path p = fs::path(tmp && *tmp ? tmp : "/tmp") / ("vk_read_bench_" + std::to_string(rows) + ".txt");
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

double run_engine(const fs::path& data, long rows) {
  fs::path dir = fs::temp_directory_path() / ("vk_read_bench_run_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Work array for 11 series in either precision, with room to spare.
  long par_kb = static_cast<long>(rows) * columns * static_cast<long>(sizeof(vk::real)) * 2 / 1024 + 20480;
  std::ofstream(dir / "b.vka") << "PARM " << par_kb << "\nREAD(" << data.string()
                               << ") / NAMES EOF\nSTOP\n";
  fs::path old = fs::current_path();
  fs::current_path(dir);
  VoskSetCommandLine("b.vka out.lst");
  int saved = ::dup(1);
  int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(out, 1);
  auto t0 = std::chrono::steady_clock::now();
  std::int32_t code = 167, handle = 0, size = 64;
  vk::engine_entry(&code, &handle, &size);
  auto t1 = std::chrono::steady_clock::now();
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(out);
  ::close(saved);
  std::ifstream lst("out.lst");
  std::string line;
  while (std::getline(lst, line))
    if (line.find("SAMPLE RANGE") != std::string::npos || line.find("ERROR") != std::string::npos)
      std::cout << "  engine:" << line << "\n";
  fs::current_path(old);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return std::chrono::duration<double>(t1 - t0).count();
}

double run_gretl(const fs::path& data) {
  if (::access("/usr/bin/gretlcli", X_OK) != 0) return -1;
  fs::path script = fs::temp_directory_path() / ("vk_read_bench_" + std::to_string(::getpid()) + ".inp");
  std::ofstream(script) << "open \"" << data.string() << "\" --quiet\n";
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    ::execl("/usr/bin/gretlcli", "gretlcli", "-b", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  auto t1 = std::chrono::steady_clock::now();
  fs::remove(script);
  return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  fs::path data = make_file(rows);
  std::cout << "file: " << data << " (" << fs::file_size(data) / (1024 * 1024) << " MB), "
            << (vk::quad_build ? "binary128" : "binary64") << " engine\n";
  std::cout.flush();
  double t = run_engine(data, rows);
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  const double peak_mb = static_cast<double>(ru.ru_maxrss) / 1024;
  const double values_mb = static_cast<double>(rows) * columns * sizeof(vk::real) / (1024 * 1024);
  std::cout << "READ / NAMES EOF: " << t << " s, peak memory " << peak_mb << " MB, values " << values_mb
            << " MB, ratio peak/values " << peak_mb / values_mb << "\n";
  double g = run_gretl(data);
  if (g > 0) std::cout << "gretlcli open: " << g << " s, ratio engine/gretl " << t / g << "\n";
  return 0;
}

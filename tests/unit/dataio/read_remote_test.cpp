// READ of a file named by an http address, through a whole engine run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/entry.hpp"
#include "loopback_server.hpp"
#include "platform/voskextern/voskextern.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs script text in a fresh folder and returns the output file.
std::string run_engine(const std::string& script) {
  char tmpl[] = "/tmp/vk_remote_test_XXXXXX";
  if (!::mkdtemp(tmpl)) return {};
  fs::path dir = tmpl;
  fs::path old = fs::current_path();
  std::ofstream(dir / "s.vka") << script;
  fs::current_path(dir);
  VoskSetCommandLine("s.vka out.lst");
  std::fflush(stdout);
  int saved_out = ::dup(1), saved_in = ::dup(0);
  int null_in = ::open("/dev/null", O_RDONLY);
  int out_fd = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(null_in, 0);
  ::dup2(out_fd, 1);
  std::int32_t code = 167, handle = 0, size = 64;
  vk::engine_entry(&code, &handle, &size);
  std::fflush(stdout);
  ::dup2(saved_out, 1);
  ::dup2(saved_in, 0);
  ::close(out_fd);
  ::close(null_in);
  ::close(saved_out);
  ::close(saved_in);
  std::string text = slurp("out.lst");
  fs::current_path(old);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return text;
}

TEST(ReadRemote, ServedFileIsReadAndAFailedFetchIsAnError) {
  vk_test::loopback_server server("X Y\n1 2\n3 4.5\n5 6\n");
  std::string out = run_engine("READ(" + server.url("/data.txt") + ") / NAMES EOF\n" +
                               "PRINT X Y\n"
                               "READ(" +
                               server.url("/missing.txt") +
                               ") Z\n"
                               "PRINT $ERR\n"
                               "STOP\n");
  EXPECT_NE(out.find(" ...NOTE..SAMPLE RANGE IS NOW SET TO:         1         3"),
            std::string::npos)
      << out;
  EXPECT_NE(
      out.find(
          "    1.000000       2.000000\n    3.000000       4.500000\n    5.000000       6.000000"),
      std::string::npos)
      << out;
  EXPECT_NE(out.find(" ...ERROR..REMOTE FILE NOT FETCHED:"), std::string::npos) << out;
  EXPECT_NE(out.find("    $ERR      3017.000"), std::string::npos) << out;
}

}  // namespace

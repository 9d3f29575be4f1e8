// The saved-variables file through whole engine runs: the four reserved
// integers of a variable record are carried from the record RESTORE read to
// the records SAVE writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/entry.hpp"
#include "engine/core/real.hpp"
#include "platform/voskextern/voskextern.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

struct run_result {
  std::string listing, saved;
};

// Runs script text in a fresh folder that holds the given VOSK_10 file;
// returns the output file and the VOSK_10 file after the run.
run_result run_engine(const std::string& script, const std::string& vosk10) {
  char tmpl[] = "/tmp/vk_save_test_XXXXXX";
  if (!::mkdtemp(tmpl)) return {};
  fs::path dir = tmpl;
  fs::path old = fs::current_path();
  std::ofstream(dir / "s.vka") << script;
  std::ofstream(dir / "VOSK_10", std::ios::binary) << vosk10;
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
  run_result r{slurp("out.lst"), slurp("VOSK_10")};
  fs::current_path(old);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return r;
}

void put32(std::string& s, std::int32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  s.append(b, 4);
}

// One record of the sequential unformatted form: length, bytes, length.
void frame(std::string& file, const std::string& bytes) {
  put32(file, static_cast<std::int32_t>(bytes.size()));
  file += bytes;
  put32(file, static_cast<std::int32_t>(bytes.size()));
}

std::string variable_record(const std::string& name, std::int32_t n, const std::int32_t (&reserved)[4]) {
  std::string r = name;
  r.resize(24, ' ');
  put32(r, 1);
  put32(r, n);
  put32(r, 1);
  for (std::int32_t w : reserved) put32(r, w);
  return r;
}

std::string data_record(const std::vector<vk::real>& v) {
  return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(vk::real));
}

TEST(SaveRestore, ReservedWordsOfTheRecordReadAreWrittenBack) {
  const std::int32_t reserved[4] = {11, -22, 33, 44};
  const std::vector<vk::real> values = {VK_R(1.5), VK_R(-2.25)};
  std::string file;
  frame(file, variable_record("X", 2, reserved));
  frame(file, data_record(values));
  run_result r = run_engine("RESTORE / ALL\nPRINT X\nSAVE X\nSTOP\n", file);
  EXPECT_NE(r.listing.find(" VARIABLE X                        HAS BEEN RESTORED"), std::string::npos) << r.listing;
  EXPECT_NE(r.listing.find("    1.500000      -2.250000"), std::string::npos) << r.listing;
  // The file now holds the record read and, after it, the same record again.
  std::string want = file + file;
  EXPECT_EQ(r.saved.size(), want.size());
  EXPECT_TRUE(r.saved == want);
}

}  // namespace

// Whole engine runs through the entry in a private folder that is also the
// working directory and configuration home; standard input from a file,
// standard output captured.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/entry.hpp"
#include "engine/runtime/units.hpp"
#include "platform/voskextern/voskextern.h"

namespace vk_test {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class EntryRunBase : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vkentry.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    fs::create_directories(dir_ / "cfg" / "vosket");
    fs::permissions(dir_ / "cfg" / "vosket", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_CONFIG_HOME", (dir_ / "cfg").c_str(), 1);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  // Runs the entry with the call code, the command line and the standard
  // input read from input; returns the standard output.
  std::string run_entry(std::int32_t& code, const std::string& line,
                        const std::string& input = "/dev/null") {
    VoskSetCommandLine(line.c_str());
    std::fflush(stdout);
    int saved_out = ::dup(1), saved_in = ::dup(0);
    int in = ::open(input.c_str(), O_RDONLY);
    int out = ::open((dir_ / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    std::int32_t handle = 0, size = 64;
    vk::engine_entry(&code, &handle, &size);
    std::fflush(stdout);
    // The preconnected units remember the file identity of the redirected
    // streams; detach them so the next run connects afresh.
    vk::rt::close(5);
    vk::rt::close(6);
    ::dup2(saved_out, 1);
    ::dup2(saved_in, 0);
    ::close(in);
    ::close(out);
    ::close(saved_out);
    ::close(saved_in);
    return slurp(dir_ / "stdout.txt");
  }
  void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
  fs::path dir_;
  fs::path old_cwd_;
};

}  // namespace vk_test

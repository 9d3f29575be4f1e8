// Shared set-up of the output tests: clean records, a private configuration
// home and scratch folder, and readers for unit files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/records.hpp"
#include "engine/output/callbacks.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/units.hpp"

namespace vk_test {

inline std::vector<std::string> file_lines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vk::reset_records();
    vk::outbuf_clear();
    vk::set_callback_handle(0);
    char tmpl[] = "/tmp/vk-output-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    old_cwd_ = std::filesystem::current_path();
  }
  void TearDown() override {
    std::filesystem::current_path(old_cwd_);
    vk::rt::close_all();
    vk::rt::close(6);  // back to standard output for the next test
    vk::reset_records();
    vk::set_callback_handle(0);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Opens unit on a new file in the scratch folder.
  std::filesystem::path open_unit(int unit, const std::string& name) {
    std::filesystem::path p = dir_ / name;
    vk::rt::open_options o;
    o.status = vk::rt::file_status::unknown;
    EXPECT_EQ(vk::rt::open(unit, p.string(), o), 0);
    return p;
  }
  std::vector<std::string> unit_lines(int unit, const std::filesystem::path& p) {
    vk::rt::flush(unit);
    return file_lines(p);
  }

  std::filesystem::path dir_;
  std::filesystem::path old_cwd_;
};

}  // namespace vk_test

// A whole windowed run in a private folder: the engine entry is called in
// the windowed mode with a test front end answering its requests; the run
// ends when the front end's queued lines do.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/entry.hpp"
#include "engine/core/records.hpp"
#include "engine/output/callbacks.hpp"
#include "engine/runtime/units.hpp"
#include "front_end_double.hpp"

namespace vk_test {

class windowed_run : public ::testing::Test {
 protected:
  // handle: the window handle the test's front end registers.
  explicit windowed_run(std::int32_t handle) : handle_(handle) {}
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vk-windowed-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    vk::rt::close_all();
    vk::reset_records();
    vk::set_callback_handle(0);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void run(front_end& fe) {
    fe.stop_when_empty = true;
    std::int32_t code = 337, h = handle_, word_size = 64;
    vk::engine_entry(&code, &h, &word_size);
  }
  std::int32_t handle_;
  std::filesystem::path dir_, old_;
};

}  // namespace vk_test

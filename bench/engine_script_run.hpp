// Runs one script through the engine entry of the program's own precision
// (console mode), in a private folder under the temporary directory, with
// standard output set aside: gives the wall time of the run and the lines
// of its listing file.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/entry.hpp"
#include "platform/voskextern/voskextern.h"

namespace vk::bench {

struct script_run {
  double seconds = 0;
  std::vector<std::string> listing;
};

inline script_run run_engine_script(const std::string& tag, const std::string& script) {
  namespace fs = std::filesystem;
  script_run r;
  const fs::path dir = fs::temp_directory_path() / (tag + "_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "b.vka") << script;
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  VoskSetCommandLine("b.vka out.lst");
  const int saved = ::dup(1);
  const int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(out, 1);
  const auto t0 = std::chrono::steady_clock::now();
  std::int32_t code = 167, handle = 0, size = 64;
  vk::engine_entry(&code, &handle, &size);
  const auto t1 = std::chrono::steady_clock::now();
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(out);
  ::close(saved);
  std::ifstream lst("out.lst");
  for (std::string line; std::getline(lst, line);) r.listing.push_back(line);
  fs::current_path(old);
  std::error_code ec;
  fs::remove_all(dir, ec);
  r.seconds = std::chrono::duration<double>(t1 - t0).count();
  return r;
}

}  // namespace vk::bench

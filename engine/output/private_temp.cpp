// The engine run's private scratch folder.
#include "engine/output/private_temp.hpp"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vk {

namespace {
// Not reset with the run records: every run removes and forgets the folder
// as it ends (remove_private_temp_dir), and a folder left by a run that
// stopped before that step is still removed by the next one.
std::string folder;
}  // namespace

const std::string& private_temp_dir() {
  if (!folder.empty() && std::filesystem::is_directory(folder)) return folder;
  folder.clear();
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
  std::string pattern = base + "/vosket-XXXXXX";
  // mkdtemp creates the folder with mode 0700.
  if (mkdtemp(pattern.data()) != nullptr) folder = pattern;
  return folder;
}

std::string private_temp_file(const std::string& name) {
  const std::string& dir = private_temp_dir();
  return dir.empty() ? name : dir + "/" + name;
}

void remove_private_temp_dir() {
  if (folder.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  folder.clear();
}

}  // namespace vk

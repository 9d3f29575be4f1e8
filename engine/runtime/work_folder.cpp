#include "engine/runtime/work_folder.hpp"

#include <filesystem>
#include <system_error>

#include "engine/core/run_record.hpp"

namespace vk::rt {

namespace fs = std::filesystem;

namespace {
// Empty until FILE CD chooses a folder: the run starts in the process's
// directory.
struct folder_state {
  std::string chosen;
};
run_record<folder_state> folder_run;
}  // namespace

std::string work_folder() {
  if (!folder_run.chosen.empty()) return folder_run.chosen;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? std::string() : cwd.string();
}

bool change_work_folder(std::string_view dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  fs::path target(in_work_folder(dir));
  if (!fs::is_directory(target, ec)) return false;
  fs::path full = fs::weakly_canonical(fs::absolute(target, ec), ec);
  if (ec || full.empty()) return false;
  folder_run.chosen = full.string();
  return true;
}

std::string in_work_folder(std::string_view name) {
  if (name.empty() || name.front() == '/' || folder_run.chosen.empty()) return std::string(name);
  return (fs::path(folder_run.chosen) / fs::path(name)).string();
}

}  // namespace vk::rt

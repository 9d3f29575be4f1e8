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
  std::vector<fs::path> confined_to;  // empty: names are not confined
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

namespace {
// True when path lies in folder (both absolute and lexically normal).
bool inside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // the trailing separator of "dir/"
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}
}  // namespace

std::string in_work_folder(std::string_view name) {
  std::string resolved;
  if (name.empty() || name.front() == '/' || folder_run.chosen.empty())
    resolved = std::string(name);
  else
    resolved = (fs::path(folder_run.chosen) / fs::path(name)).string();
  if (folder_run.confined_to.empty() || resolved.empty()) return resolved;
  const fs::path full = fs::absolute(fs::path(resolved)).lexically_normal();
  for (const fs::path& folder : folder_run.confined_to)
    if (inside(full, folder)) return full.string();
  return std::string();
}

void confine_names(std::vector<std::string> folders) {
  folder_run.confined_to.clear();
  for (const std::string& f : folders)
    if (!f.empty()) folder_run.confined_to.push_back(fs::absolute(fs::path(f)).lexically_normal());
}

}  // namespace vk::rt

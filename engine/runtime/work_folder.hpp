// The engine's own current folder. FILE CD changes it instead of the
// process's directory (the windowed program shares the process), and the
// relative names the engine opens, lists or removes resolve against it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vk::rt {

// The folder as an absolute path: the one FILE CD last chose, otherwise
// the process's directory.
std::string work_folder();
// Makes dir (relative names from the current work folder) the work folder;
// false, and nothing changed, when it is not a folder.
bool change_work_folder(std::string_view dir);
// name resolved against the work folder; unchanged when it is empty or
// absolute, or while FILE CD has not chosen a folder in this run. While
// names are confined, a name that resolves outside every allowed folder
// gives "" (which no open, listing or removal accepts).
std::string in_work_folder(std::string_view name);
// Confines the names of the rest of the run to the given folders (a web
// request's commands: its client folder and the run's private folder).
void confine_names(std::vector<std::string> folders);

}  // namespace vk::rt

// One private folder (mode 0700) per engine run for the engine's scratch
// files.
#pragma once

#include <string>

namespace vk {

// Path of the folder, created on first use (mkdtemp under $TMPDIR or /tmp).
// Returns "" when it cannot be created.
const std::string& private_temp_dir();
// Full name of a scratch file inside it.
std::string private_temp_file(const std::string& name);
// Removes the folder and everything in it (the engine entry calls this at the
// end of every run); the next use creates a new one.
void remove_private_temp_dir();

}  // namespace vk

// Finding a file by name in a folder whatever the case of its letters, as
// names written for a case-blind file system expect.
#pragma once

#include <string>

namespace vk::rt {

// Path of name in folder: the exact name, else a case-insensitive match in
// the same folder; "" when there is none.
std::string find_file_nocase(const std::string& folder, const std::string& name);

}  // namespace vk::rt

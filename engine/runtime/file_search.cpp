/*
 * Looks for the exact spelling in the folder first, then scans the directory for a name differing
 * only in case; an empty result means neither matched.
 */
#include "engine/runtime/file_search.hpp"

#include <dirent.h>

#include <cctype>
#include <string>

#include "engine/runtime/units.hpp"
#include "engine/runtime/work_folder.hpp"

namespace vk::rt {

namespace {

std::string upper_name(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string find_file_nocase(const std::string& folder, const std::string& name) {
  // Folder "/" with name "a" gives "/a", not "//a".
  std::string exact = (folder == "/" ? "" : folder) + "/" + name;
  inquiry q;
  if (inquire(exact, q) == io_ok && q.exists) return exact;
  DIR* d = ::opendir(in_work_folder(folder).c_str());
  if (d == nullptr) return "";
  std::string found;
  std::string want = upper_name(name);
  while (dirent* e = ::readdir(d)) {
    // When several entries differ only in case, the first in readdir's unspecified order wins.
    if (upper_name(e->d_name) == want) {
      found = (folder == "/" ? "" : folder) + "/" + e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace vk::rt

// What a document window needs of the workspace to add its file as an item:
// whether the workspace has a file, saving it under a name the user gives,
// the item lookups and adding an item. The program fills these in; a window
// whose hooks are unset cannot add to the workspace.
#pragma once

#include <QString>
#include <functional>

namespace vk::fe {

struct WorkspaceItems {
  std::function<bool()> has_file;
  // Asks for a workspace file and saves; false when that did not happen.
  std::function<bool()> save_workspace;
  std::function<bool(const QString& location)> contains_location;
  // Ignoring case.
  std::function<bool(const QString& title)> contains_title;
  // Adds an item (type "Data", "Graph" ...); the workspace shows its own
  // message when it refuses.
  std::function<void(const QString& location, const QString& title, const QString& type,
                     int auto_read)>
      add_item;

  bool usable() const {
    return has_file && save_workspace && contains_location && contains_title && add_item;
  }
  // Makes sure the workspace has a file, asking for one when it has none.
  bool ensureFile() const { return usable() && (has_file() || save_workspace()); }
};

}  // namespace vk::fe

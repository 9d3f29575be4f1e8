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
  // Adds an item without asking for a workspace file first: an untitled
  // workspace keeps it and asks for a name when it is saved or closed.
  std::function<void(const QString& location, const QString& title, const QString& type,
                     int auto_read)>
      add_item_unasked;
  // A Connection item: its data file, its title, and the connection string
  // (without its password), display name and SQL statement behind it; a
  // title in use is replaced by a free one.
  std::function<void(const QString& location, const QString& title, const QString& connection,
                     const QString& display_name, const QString& sql)>
      add_connection;
  // A data file for an item named name in the workspace's folder, with the
  // extension .vkd, made unique when an item or a file already has it.
  std::function<QString(const QString& name)> item_location;

  bool usable() const {
    return has_file && save_workspace && contains_location && contains_title && add_item;
  }
  // Makes sure the workspace has a file, asking for one when it has none.
  bool ensureFile() const { return usable() && (has_file() || save_workspace()); }
};

}  // namespace vk::fe

// What the workspace pane shows and allows, without widgets: the tree built
// from the workspace text, the rules that enable the workspace and item
// commands, the checks of a label edit, the way an item is opened and the
// script of a saved analysis. The pane (files_pane.hpp) only draws these.
#pragma once

#include <string>
#include <vector>

namespace vk::fe {
struct RunState;
}

namespace vk::fe::ws {

class Workspace;

// Images of the tree beyond the items' own (workspace.hpp).
inline constexpr int kImageRoot = 1;
inline constexpr int kImageFolder = 2;
inline constexpr int kImageFolderOpen = 3;
inline constexpr int kImageInvalid = 12;
inline constexpr const char* kInvalidWorkspace = "Invalid workspace file, recreate.";

struct TreeEntry {
  std::string text;
  int image = 0;
  int parent = -1;  // index of the parent entry; -1 at the top level
  bool bold = false;
};

// The tree of a workspace text: the root, a node per folder ("Other" has none:
// its items hang under the root) and an entry per item, in document order. A
// text without folders gives the single invalid-file entry and marks invalid.
struct WorkspaceTree {
  std::vector<TreeEntry> entries;
  bool invalid = false;
};
WorkspaceTree BuildWorkspaceTree(const std::string& text, const std::string& root_text);
// The image of an item of folder with the given type, location and input.
int ItemImage(const std::string& folder, const std::string& type, const std::string& location,
              const std::string& input);

// The selection the rules look at: the selected entry's text and its
// parent's text (empty at the top level); none when nothing is selected.
struct Selection {
  bool none = true;
  std::string text, parent;
};

// The enable rules of the workspace commands.
bool Idle(const RunState& st);
bool Usable(const RunState& st);  // idle and no invalid workspace loaded
bool ItemSelected(const RunState& st, const Selection& sel);
bool Renamable(const RunState& st, const Selection& sel);  // not during a demonstration
bool DataItemSelected(const RunState& st, const Selection& sel);
bool AnalyticsItemSelected(const Selection& sel);
bool WorkspacePresent(const RunState& st, const std::string& workspace_text);

// Whether a label edit may start on an entry with this text.
bool CanEditLabel(const std::string& text, int startup_mode);

inline constexpr const char* kExtensionQuestion =
    "Changing the file extension may prevent VOSKET opening the file.  Are you sure you wish to "
    "continue?.";
inline constexpr const char* kDuplicateTitle =
    "An item with this name already exists.  Please use a unique name for the Workspace item.";

// The steps of the end of a label edit: what to ask, what to refuse, and
// whether the item is a file (renamed on disk) or only an entry.
struct RenamePlan {
  bool ask_extension = false;  // ask kExtensionQuestion first; No ends the rename
  bool duplicate = false;      // refuse with kDuplicateTitle
  bool blank = false;          // a name of blanks only: nothing changes
  bool file_item = false;
  std::string folder;  // the workspace file's folder
};
RenamePlan PlanRename(const Workspace& ws, const std::string& old_name,
                      const std::string& new_name);

// How an item of the tree opens.
struct OpenPlan {
  enum Action { Nothing, Connection, Analytics, Missing, Unreadable, OpenFile } action = Nothing;
  std::string location;  // a bare file name lies in the workspace's folder
  // The message to show: Missing (exclamation icon), Unreadable (a data item
  // or .xls workbook that cannot be opened for reading; stop icon).
  std::string message;
  std::string type;
};
OpenPlan PlanOpenItem(const Workspace& ws, const Selection& sel, bool has_children);

// A saved analysis: the parts of the item titled title.
struct AnalyticsItem {
  std::string param1, param2, script;  // script: "* " + title, then the stored command text
};
AnalyticsItem GetAnalyticsItem(const Workspace& ws, const std::string& title);
// The text Create Script puts into a new script window.
std::string AnalyticsScriptText(const std::string& script);

// Files dropped on the tree or chosen in Add Files: the ones the workspace
// takes (a workspace file is never an item).
std::vector<std::string> FilesToAdd(const std::vector<std::string>& paths);

}  // namespace vk::fe::ws

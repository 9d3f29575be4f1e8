/*
 * Works out what the workspace pane shows and allows, and leaves the acting to its caller.
 * BuildWorkspaceTree flattens the workspace text into a list of entries linked by parent index,
 * with ItemImage choosing the pictures. The predicates combine run state and selection, while
 * PlanRename and PlanOpenItem describe what an edit or an open would involve. The remaining
 * functions prepare analysis scripts and filter files to be added. Nothing is kept between calls,
 * so a plan holds only for the workspace as it was when asked.
 */
#include "frontend/workspace/workspace_tree.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "frontend/base/callback_messages.hpp"
#include "frontend/base/file_types.hpp"
#include "frontend/workspace/workspace.hpp"
#include "frontend/workspace/workspace_xml.hpp"

namespace vk::fe::ws {

namespace {

// "Other" is absent because BuildWorkspaceTree gives that folder no node; its items hang directly
// on the root.
bool is_folder_name(const std::string& text) {
  return EqualsNoCase(text, "Data") || EqualsNoCase(text, "Graphs") ||
         EqualsNoCase(text, "Analytics");
}

bool is_root_text(const std::string& text) { return text.find("Workspace:") != std::string::npos; }

// A file that opens for reading: a folder of the name does not.
bool can_open_for_reading(const std::string& path) {
  std::error_code ec;
  // On some platforms fopen succeeds on a directory, so the open alone would not tell a folder
  // from a file.
  if (std::filesystem::is_directory(path, ec)) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// A single pass: replaced text is not searched again. from must not be empty, as an empty match
// would never move pos forward.
void replace_all(std::string& s, const std::string& from, const std::string& to) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size())
    out += s.substr(pos, hit - pos) + to;
  s = out + s.substr(pos);
}

}  // namespace

int ItemImage(const std::string& folder, const std::string& type, const std::string& location,
              const std::string& input) {
  const std::string ext = PathExtension(location);
  // The type decides before folder and extension do. Among data items a Connection is told apart
  // before its location is looked at, and input "1" selects the "on" picture of the same kind.
  if (IsDataItemType(type)) {
    if (input == "1")
      return type == "Connection"    ? kImageConnectionOn
             : IsExcelExtension(ext) ? kImageSheetOn
                                     : kImageDataOn;
    return type == "Connection"    ? kImageConnection
           : IsExcelExtension(ext) ? kImageSheet
                                   : kImageData;
  }
  if (folder == "Analytics") return kImageAnalytics;
  if (folder == "Graphs") return kImageGraph;
  if (IsScriptExtension(ext)) return kImageInput;
  if (IsProcedureExtension(ext)) return kImageProcedure;
  // Whatever no earlier test claimed, a missing or unknown extension included, is shown as output.
  return kImageOutput;
}

WorkspaceTree BuildWorkspaceTree(const std::string& text, const std::string& root_text) {
  WorkspaceTree tree;
  const Strings folders = GetFolderTitles(text);
  // A text without folders yields one entry and the invalid flag, so the list is never empty.
  if (folders.empty()) {
    tree.invalid = true;
    tree.entries.push_back({kInvalidWorkspace, kImageInvalid, -1, false});
    return tree;
  }
  // The root has to be entry 0, since folders and the items of "Other" name 0 as their parent.
  // Each parent is pushed before its children, so one forward pass can create the nodes.
  tree.entries.push_back({root_text, kImageRoot, -1, true});
  for (const std::string& folder : folders) {
    int parent = 0;
    if (folder != "Other") {
      tree.entries.push_back({folder, kImageFolder, 0, true});
      parent = static_cast<int>(tree.entries.size()) - 1;
    }
    // The four lists run in parallel: index i is the same item in each, and titles sets the count.
    const Strings titles = GetFolderItemAttributes(text, folder, "title");
    const Strings locations = GetFolderItemAttributes(text, folder, "location");
    const Strings types = GetFolderItemAttributes(text, folder, "type");
    const Strings inputs = GetFolderItemAttributes(text, folder, "input");
    for (std::size_t i = 0; i < titles.size(); ++i) {
      // A list shorter than titles gives a blank attribute instead of a read past its end.
      auto at = [&](const Strings& v) { return i < v.size() ? v[i] : std::string(); };
      tree.entries.push_back(
          {titles[i], ItemImage(folder, at(types), at(locations), at(inputs)), parent, false});
    }
  }
  return tree;
}

bool Idle(const RunState& st) { return st.EngineState == EngineState::Idle; }
// Startup mode 3 rules out item commands even while the engine is idle.
bool Usable(const RunState& st) { return Idle(st) && st.StartupMode != 3; }

bool ItemSelected(const RunState& st, const Selection& sel) {
  return !sel.none && !is_folder_name(sel.text) && !is_root_text(sel.text) && Usable(st);
}

// Stricter than ItemSelected: modes 4 and 5 still allow a selected item to be used, but not
// renamed.
bool Renamable(const RunState& st, const Selection& sel) {
  return ItemSelected(st, sel) && st.StartupMode != 4 && st.StartupMode != 5;
}

bool DataItemSelected(const RunState& st, const Selection& sel) {
  return !sel.none && sel.parent == "Data" && Usable(st);
}

// Unlike DataItemSelected this ignores the run state, so it also holds while the engine is busy.
bool AnalyticsItemSelected(const Selection& sel) { return !sel.none && sel.parent == "Analytics"; }

bool WorkspacePresent(const RunState& st, const std::string& workspace_text) {
  return !workspace_text.empty() && st.StartupMode != 3;
}

// Judges the node's text alone, without the engine state that Renamable takes into account. The
// invalid workspace entry is neither folder nor root text and has to be excluded by name.
bool CanEditLabel(const std::string& text, int startup_mode) {
  return !is_folder_name(text) && !is_root_text(text) && text != kInvalidWorkspace &&
         startup_mode != 4 && startup_mode != 5;
}

RenamePlan PlanRename(const Workspace& ws, const std::string& old_name,
                      const std::string& new_name) {
  RenamePlan plan;
  // A name of blanks only names no file: the edit is dropped.
  if (std::all_of(new_name.begin(), new_name.end(),
                  [](unsigned char c) { return std::isspace(c); })) {
    // An empty name ends here as well, since all_of holds for an empty range.
    plan.blank = true;
    return plan;
  }
  // Case does not count: a.dat to a.DAT raises no question, a.dat to a.txt does.
  plan.ask_extension = !EqualsNoCase(PathExtension(old_name), PathExtension(new_name));
  plan.duplicate = ws.ContainsTitle(new_name) != 0;
  plan.folder = ws.GetWorkspaceFolder();
  const std::string type = ws.GetItemType(old_name);
  // Tested by exclusion, so an item with an unknown or blank type is treated as a file.
  plan.file_item = type != "DataLink" && type != "Analytics" && type != "SQL" &&
                   type != "ExcelLink" && type != "Connection";
  return plan;
}

OpenPlan PlanOpenItem(const Workspace& ws, const Selection& sel, bool has_children) {
  OpenPlan plan;
  if (sel.none || has_children) return plan;
  // An empty folder has no children and gets past the test above. The root parent is required so
  // that an ordinary item titled "Data" inside a folder can still be opened.
  if ((sel.text == "Data" || sel.text == "Graphs" || sel.text == "Analytics") &&
      is_root_text(sel.parent))
    return plan;
  plan.type = FindItemAttribute(ws.WorkspaceText, sel.text, "type");
  // Connection and Analytics items return before any file check, so a blank or stale location does
  // not get in their way.
  if (plan.type == "Connection") {
    plan.action = OpenPlan::Connection;
    return plan;
  }
  if (plan.type == "Analytics") {
    plan.action = OpenPlan::Analytics;
    return plan;
  }
  std::string location = FindItemAttribute(ws.WorkspaceText, sel.text, "location");
  // A bare file name is taken to lie in the workspace's folder. The lambda below refers to
  // location, so its message shows the completed path.
  if (SplitPath(location).dir.empty()) location = ws.GetWorkspaceFolder() + location;
  plan.location = location;
  const bool readable = can_open_for_reading(location);
  const auto refuse = [&plan, &location] {
    plan.action = OpenPlan::Unreadable;
    plan.message =
        "Internal Error: File Access error. (File is in use by another program or file is "
        "empty).  File name: " +
        location;
    return plan;
  };
  // A workbook of the old kind is read only when it opens; the newer kinds
  // take the checks of every other file.
  if (EqualsNoCase(PathExtension(location), ".xls") && !readable) return refuse();
  std::error_code ec;
  // With an error code exists does not throw; a path that cannot be examined counts as missing.
  if (!std::filesystem::exists(location, ec)) {
    plan.action = OpenPlan::Missing;
    plan.message = "The file '" + location + "' could not be found.";
    return plan;
  }
  // Only Data items are refused here. Any other file that exists is passed on to be opened even if
  // the trial open failed.
  if (plan.type == "Data" && !readable) return refuse();
  plan.action = OpenPlan::OpenFile;
  return plan;
}

AnalyticsItem GetAnalyticsItem(const Workspace& ws, const std::string& title) {
  AnalyticsItem item;
  item.param1 = FindItemAttribute(ws.WorkspaceText, title, "param1");
  item.param2 = FindItemAttribute(ws.WorkspaceText, title, "param2");
  // The title becomes a first line starting with an asterisk: title T with param3 x gives "* T", a
  // line end, then x.
  item.script = "* " + title + "\r\n" + FindItemAttribute(ws.WorkspaceText, title, "param3");
  return item;
}

std::string AnalyticsScriptText(const std::string& script) {
  std::string s = script;
  // The order matters: "a@@=b" first becomes two lines, and only then does the = stand at a line
  // start where the next step can drop it. An = at the very start of the script stays, having no
  // line end before it.
  replace_all(s, "@@", "\r\n");
  replace_all(s, "\r\n=", "\r\n");
  replace_all(s, "\r\n\r\n", "\r\n");
  return s + "\r\n";
}

// Keeps the order and any duplicates; only empty names and workspace files are dropped.
std::vector<std::string> FilesToAdd(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& p : paths)
    if (!p.empty() && !IsWorkspaceExtension(PathExtension(p))) out.push_back(p);
  return out;
}

}  // namespace vk::fe::ws

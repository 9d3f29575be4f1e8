// The workspace document: the one collection of the user's scripts, data,
// connections, graphs, outputs and saved analyses, held as one XML text and
// stored in one .vkw file. Every change rewrites the text through the
// operations of workspace_xml, tells the view (the workspace pane's tree) what
// changed, and marks the document modified, which saves the file at once
// unless the user turned that off. No widgets: the pane and the message boxes
// come in through WorkspaceView.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontend/workspace/auto_read.hpp"

namespace vk::fe {
class Profile;
class RunController;
}  // namespace vk::fe

namespace vk::fe::ws {

inline constexpr int kVersionMajor = 11;
inline constexpr int kVersionMinor = 5;

// Tree images of the items (the pane's image list).
enum ItemImage : int {
  kImageInput = 5,
  kImageData = 6,
  kImageGraph = 7,
  kImageOutput = 9,
  kImageDataOn = 10,
  kImageProcedure = 13,
  kImageSheet = 14,
  kImageConnection = 15,
  kImageSheetOn = 16,
  kImageConnectionOn = 17,
  kImageAnalytics = 19,
};

struct ReuseAnswer {
  bool yes = false;
  bool ticked = false;  // "Always reuse last saved dataset when connection fails."
};

// What the document asks of the windows; the defaults do nothing and answer no.
class WorkspaceView {
 public:
  virtual ~WorkspaceView() = default;
  virtual void messageBox(int icon, const std::string& text) {}
  virtual bool askYesNo(const std::string& question) { return false; }
  virtual ReuseAnswer askReuseDataset(const std::string& text) { return {}; }
  virtual void beep() {}
  // The pane's Save Workspace command: asks for a file name when the
  // workspace is untitled, saves, and reports a failure itself.
  virtual bool saveWorkspaceCommand() { return false; }
  // The tree: filled anew from the text, an item node added (parent is the
  // folder's title, or empty for the root), an item's image, the root's text.
  virtual void treeReloaded(const std::string& root_text) {}
  virtual void itemAdded(const std::string& parent, const std::string& title, int image) {}
  virtual void itemImageChanged(const std::string& title, int image) {}
  virtual void rootTextChanged(const std::string& root_text) {}
};

// The query behind a Connection item.
struct ConnectionQuery {
  std::string connection, display_name, sql;
};
// Fetches a connection's dataset into a data file; false when it failed (it
// has told the user why).
using ConnectionReader = std::function<bool(const ConnectionQuery&, const std::string& path)>;

// A recordset as a data file the engine's READ / NAMES takes: the field names
// each followed by a blank, then one line per record, values separated by a
// blank, a NULL written "-99999"; lines end with CR LF. False when the file
// could not be written (an earlier file then stays).
bool WriteDatasetFile(const std::string& path, const std::vector<std::string>& names,
                      const std::vector<std::vector<std::optional<std::string>>>& records);

class Workspace {
 public:
  // profile (AutoloadPath, the save and connection options, the key, recent
  // files) and state (the run state) may be null.
  Workspace(Profile* profile, RunController* run, WorkspaceView* view = nullptr);

  void setView(WorkspaceView* view) { view_ = view; }
  void setConnectionReader(ConnectionReader reader) { connection_reader_ = std::move(reader); }
  bool hasConnectionReader() const { return bool(connection_reader_); }

  // The document's fields, read by the pane and the windows.
  std::string WorkspacePath;  // empty while the workspace has never been saved
  std::string WorkspaceText;  // empty while no workspace is loaded
  bool isModified() const { return modified_; }
  const std::string& rootText() const { return root_text_; }

  int OpenWorkspace(const std::string& path, const std::string& root_text);
  int SaveWorkspace(const std::string& path);
  void NewWorkspace(const std::string& path, const std::string& name);
  int ConvertOldProject(const std::string& path);
  int ExportWorkspace(const std::string& export_path);

  // A data file the engine wrote during a run joins the Data folder. An
  // untitled workspace does not stop the run to ask for its name: it stays
  // modified and is asked about when it is saved or closed.
  void AddWrittenFile(const std::string& path, const std::string& title, int auto_read = 0);
  void AddItem(const std::string& location, const std::string& title, const std::string& type,
               int quiet, int auto_read, const std::string& param1 = {},
               const std::string& param2 = {}, const std::string& param3 = {});
  void UpdateItem(const std::string& location, const std::string& title, const std::string& type,
                  const std::string& param1, const std::string& param2, const std::string& param3);
  int RemoveItem(const std::string& title, const std::string& folder_text);
  int RenameItem(const std::string& old_name, const std::string& new_name,
                 const std::string& old_folder, const std::string& new_folder);
  // The item node title under the parent node text: 1 turned on, 0 off, -1
  // not a data item.
  int ToggleAutoRead(const std::string& title, const std::string& parent_text);
  void AddFileAsItem(const std::string& path, int auto_read);
  // A wizard's command text kept as an Analytics item. fields: the group, the
  // title and, when the analysis came from an item, that item's title, cut at
  // the '|' and '?' characters; with an item's title that item is rewritten,
  // otherwise a new item (its title made unique) is added. An analysis that
  // is being run (quiet) never stops to ask for a file for an untitled
  // workspace: it stays modified until the user saves it.
  void AddWizardItem(const std::string& command, const std::string& fields, bool quiet = false);
  // The files the user chose to add (an untitled workspace is saved first).
  void AddFilesToWorkspace(const std::vector<std::string>& chosen, int auto_read);
  void AddAnalyticsFolder();

  // AutoREAD (see auto_read.hpp); the messages have been shown.
  AutoReadResult AutoReadData();
  std::string GetAutoReadDataList() const;
  std::string GetAutoReadMatrixList() const;
  std::string GetConnectionDataset(const std::string& title, const std::string& location);
  std::optional<std::string> FetchConnectionDataset(const std::string& title);

  std::string GetItemPath(const std::string& title) const;
  std::string GetItemType(const std::string& title) const;
  int ContainsTitle(const std::string& title) const;
  int ContainsLocation(const std::string& path) const;
  std::string GetItemLocation(const std::string& title) const;
  std::string MakeUniqueTitle(const std::string& title) const;
  std::string GetWorkspaceFolder() const;

  void SetModifiedFlag(bool modified);
  int SaveModified();
  void PromptSave() { SaveModified(); }

  static std::string ItemTypeOfFile(const std::string& path);

 private:
  void message(int icon, const std::string& text) const;
  void writeAutoloadPath(const std::string& path);
  void setRootText(const std::string& text);
  std::string key() const;

  Profile* profile_;
  RunController* run_;
  WorkspaceView* view_;
  ConnectionReader connection_reader_;
  bool modified_ = false;
  bool quiet_change_ = false;  // a change that must not ask for a name
  std::string root_text_;
};

}  // namespace vk::fe::ws

// The tree of available variables on the variable pages: a bold node for
// each workspace dataset set for automatic READ with the variables it holds,
// then the node "System" with the variables in memory; every name shows
// once, under the first node that has it, whatever its case. And what "Add"
// takes from the tree's selected item into a page's lists. No widgets.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vk::fe::wiz {

// Tree images of the launcher's strip.
inline constexpr int kImageSystem = 6, kImageDataset = 10, kImageVariable = 11;

struct VariableTreeNode {
  std::string text;  // a dataset's file name, or "System"
  int image = kImageDataset;
  std::vector<std::string> children;
};

// Where the tree's names come from, and the "Get Data..." menu's actions.
struct VariableSource {
  std::string datasets = "|";  // locations of the automatic-READ datasets, bar list
  // A dataset's variable names as a bar list, "|" when it cannot be read;
  // never shows a message.
  std::function<std::string(const std::string& location)> read_names;
  std::string memory = "|";  // the variables in memory, bar list
  // "From a file...": adds files to the workspace (marked for automatic
  // READ) and gives the workspace's dataset locations afterwards.
  std::function<std::string()> add_files;
  // "Connect (Datalink)...": true when a data connection was opened.
  std::function<bool()> connect;
};

// A source that offers only the given names in memory.
VariableSource memory_source(const std::vector<std::string>& names);

std::vector<VariableTreeNode> FillVariableTree(const VariableSource& source);

// True when some entry equals name, case ignored.
bool IsInList(const std::vector<std::string>& list, const std::string& name);

// The tree's selected item: its text, whether it has a parent, and its
// children's texts (a dataset node or "System").
struct TreeItem {
  std::string text;
  bool has_parent = false;
  std::vector<std::string> children;
};

// "A&dd >>": a variable item replaces the dependent variable.
void AddDependent(std::vector<std::string>& dependent, const TreeItem& item);
// "&Add >>": a node adds its variables, a variable itself, each name only
// when the list does not hold it yet; entries left blank are dropped.
void AddVariables(std::vector<std::string>& list, const TreeItem& item);
// "&Add >>" of the single-variable page: a variable item not listed yet
// replaces the entry; a node adds nothing.
void AddOneVariable(std::vector<std::string>& list, const TreeItem& item);

}  // namespace vk::fe::wiz

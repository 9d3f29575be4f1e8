/*
 * Turns bar lists of names into the tree's nodes and moves the selected item's names into a page's
 * lists. FillVariableTree splits the dataset locations, asks the source's reader for the names of
 * each one and puts the memory names last; a single string of names already shown is shared by all
 * nodes. The Add functions change the caller's list in place and leave it alone when the item does
 * not qualify. Where names are compared case is ignored, but they are stored as spelled.
 */
#include "frontend/wizards/variable_tree.hpp"

#include <algorithm>
#include <cctype>

namespace vk::fe::wiz {
namespace {

std::string lower_name(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative char values.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Empty pieces are skipped, so "|a||b|" gives a and b, and "|" gives nothing.
std::vector<std::string> bar_pieces(const std::string& list) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t bar; (bar = list.find('|', from)) != std::string::npos; from = bar + 1)
    if (bar > from) out.push_back(list.substr(from, bar - from));
  if (from < list.size()) out.push_back(list.substr(from));
  return out;
}

}  // namespace

VariableSource memory_source(const std::vector<std::string>& names) {
  VariableSource s;
  for (const std::string& n : names) s.memory += n + "|";
  return s;
}

std::vector<VariableTreeNode> FillVariableTree(const VariableSource& source) {
  std::vector<VariableTreeNode> tree;
  // Lower-case names with a bar on both sides, so a search for "|x|" does not hit inside "|xy|".
  std::string shown = "|";
  auto add_new = [&shown](VariableTreeNode& node, const std::string& names) {
    if (names == "|") return;
    for (const std::string& n : bar_pieces(names)) {
      if (shown.find(lower_name("|" + n + "|")) != std::string::npos) continue;
      shown += lower_name(n) + "|";
      node.children.push_back(n);
    }
  };
  for (const std::string& location : bar_pieces(source.datasets)) {
    VariableTreeNode node;
    const auto slash = location.find_last_of("/\\");
    node.text = slash == std::string::npos ? location : location.substr(slash + 1);
    // Without a reader the dataset still gets its node, just with no children.
    add_new(node, source.read_names ? source.read_names(location) : std::string("|"));
    tree.push_back(std::move(node));
  }
  VariableTreeNode system{"System", kImageSystem, {}};
  add_new(system, source.memory);
  tree.push_back(std::move(system));
  return tree;
}

bool IsInList(const std::vector<std::string>& list, const std::string& name) {
  const std::string key = lower_name(name);
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& e) { return lower_name(e) == key; });
}

void AddDependent(std::vector<std::string>& dependent, const TreeItem& item) {
  if (!item.children.empty() || !item.has_parent || item.text == "System") return;
  if (!dependent.empty()) dependent.erase(dependent.begin());
  dependent.push_back(item.text);
}

void AddVariables(std::vector<std::string>& list, const TreeItem& item) {
  if (!item.children.empty()) {
    for (const std::string& c : item.children)
      if (!IsInList(list, c)) list.push_back(c);
  } else if (item.has_parent) {
    // This return also skips the removal of blank entries below.
    if (item.text == "System") return;
    if (!IsInList(list, item.text)) list.push_back(item.text);
  }
  std::erase_if(list,
                [](const std::string& e) { return e.find_last_not_of(' ') == std::string::npos; });
}

void AddOneVariable(std::vector<std::string>& list, const TreeItem& item) {
  if (!item.children.empty() || !item.has_parent || item.text == "System") return;
  if (IsInList(list, item.text)) return;
  // Only the first entry makes room; the duplicate test above must come first, or a name already
  // listed would push it out.
  if (!list.empty()) list.erase(list.begin());
  list.push_back(item.text);
}

}  // namespace vk::fe::wiz

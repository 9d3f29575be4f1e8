// The workspace as one XML text: folders (VOSKET:Folder) holding items
// (VOSKET:Item) under the root VOSKET:Workspace. Every operation parses the
// whole text and, where it changes something, returns the whole document
// printed again (four blanks a level, one node a line). Folders and items are
// found by their title, letter case ignored, first match; a text without the
// root comes back printed but unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vk::fe::ws {

using Strings = std::vector<std::string>;

inline constexpr const char* kRootName = "VOSKET:Workspace";
inline constexpr const char* kFolderName = "VOSKET:Folder";
inline constexpr const char* kItemName = "VOSKET:Item";
inline constexpr const char* kNamespaceUri = "http://www.vosket.org/workspace/";

// A new workspace text for the program version major.minor: declaration, the
// version comment, " Here begins the XML data ", the root, and below version
// 12 the folders Analytics, Data, Graphs and Other.
std::string CreateWorkspaceXml(int major, int minor);
// The text re-printed; empty when it does not parse or has no root.
std::string NormaliseWorkspaceXml(const std::string& text);
bool IsWorkspaceText(std::string_view text);

// True when both texts are equal with every byte upper-cased.
bool TitlesMatch(std::string_view a, std::string_view b);

Strings GetFolderTitles(const std::string& text);
Strings GetFolderItemAttributes(const std::string& text, std::string_view folder,
                                const char* attribute);
std::string GetItemAttribute(const std::string& text, std::string_view folder,
                             std::string_view title, const char* attribute);
// Over all folders; line breaks of the value come back as CR LF.
std::string FindItemAttribute(const std::string& text, std::string_view title,
                              const char* attribute);
std::string GetItemFolder(const std::string& text, std::string_view title);
bool HasItemTitle(const std::string& text, std::string_view title);
// Some item of the folder has attribute == value, or prefix + attribute ==
// value (letter case ignored).
bool HasFolderItemValue(const std::string& text, std::string_view folder, const char* attribute,
                        std::string_view value, std::string_view prefix);

std::string AddWorkspaceFolder(const std::string& text, const std::string& title, bool at_front);
std::string AddWorkspaceItem(const std::string& text, std::string_view folder, const Strings& names,
                             const Strings& values);
std::string RemoveWorkspaceItem(const std::string& text, std::string_view folder,
                                std::string_view title);
std::string SetItemAttribute(const std::string& text, std::string_view folder,
                             std::string_view title, const char* attribute,
                             const std::string& value);
// Value k to the k-th item of the folder (as many values as items).
std::string SetFolderItemAttributes(const std::string& text, std::string_view folder,
                                    const char* attribute, const Strings& values);
// Items whose location lies directly in folder (ending in '/') keep only the
// file name.
std::string MakeLocationsRelative(const std::string& text, const std::string& folder);

// The locations whose type is "Data" or "Matrix".
Strings SelectDataLocations(const Strings& locations, const Strings& types);
// Bare file names (no folder) put behind prefix.
void PrefixBareFileNames(const std::string& prefix, Strings& paths);
// Paths with a folder cut to their file names.
void ReduceToFileNames(Strings& paths);

}  // namespace vk::fe::ws

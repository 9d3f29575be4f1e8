// The help resources without widgets: the tree of books, sections, help
// pages, example scripts and procedures read from the resource index
// (help/resources.xml under the program folder), the look-up of a leaf's
// file, and the link rule of the help viewer.
#pragma once

#include <string>
#include <vector>

namespace vk::fe::ws {

// The images of the resources tree.
enum ResourceImage {
  kResFolder = 0,
  kResFolderOpen = 1,
  kResError = 2,
  kResBook = 3,
  kResBookOpen = 4,
  kResSection = 5,
  kResSectionOpen = 6,
  kResPage = 7,
  kResInput = 8,
  kResProcedure = 9,
};

struct ResourceNode {
  std::string title;
  int image = kResPage;
  int selected_image = kResPage;
  bool bold = false;
  std::vector<ResourceNode> children;
};

inline constexpr const char* kResourceIndexFile = "help/resources.xml";
inline constexpr const char* kHelpHomePage = "help/index.html";
inline constexpr const char* kWebAddress = "www.vosket.org";

// The message of a help resource whose file is not there.
std::string ResourceMissingMessage();

// The top-level items of the tree: books (bold), sections inside them, and
// the page, example script and procedure leaves, in document order. A text
// that does not parse gives the single item "Failed to Load Resource Index,
// ErrorID: n"; one without a "VOSKET:Help" element gives no items.
std::vector<ResourceNode> BuildResourceTree(const std::string& index_text);

struct ResourceLookup {
  enum Kind { None, Page, Input, Procedure, Corrupt } kind = None;
  std::string location;  // relative to the program folder, as written
  std::string message;   // for Corrupt
};

// The file of the leaf titled title under the book or section titled parent
// (empty parent: a page at the top level), found in the index text after its
// parent's start tag.
ResourceLookup FindResource(const std::string& index_text, const std::string& parent,
                            const std::string& title);

// What the help viewer does with a link.
struct HelpLink {
  enum Action { Go, Missing, OpenInProgram } action = Go;
  std::string path;  // the local file the link names
};
// Web links go ahead; a local link names the file without "file:///", with
// "%20" read as a blank and without its anchor. A missing file is refused, a
// file of the program's own kinds opens in the program, anything else shows.
HelpLink DecideHelpLink(const std::string& url);

}  // namespace vk::fe::ws
